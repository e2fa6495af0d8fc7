// The band strips of the editor: each column's filter strip (the band's
// filter response display and its title) and trigger strip (the band's
// envelope display and its title), and their bindings to the band the
// column shows. The displays read the band through the engine's display
// view, so they draw while the audio thread processes.
#include "QzTymporaEditor.h"

#include "CBitmap.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzPage.h"
#include "QzTextLink.h"
#include "QzTympora.h"

#include <cstdio>

namespace
{

constexpr CColor cCurveColour = {230, 230, 255, 255};
constexpr CColor cMarkerColour = {120, 120, 160, 255};
// The plots inside the display backgrounds, relative to their top-left.
const CRect cFilterPlotArea(12, 6, 103, 68);
const CRect cEnvelopePlotArea(7, 7, 98, 68);
constexpr uint16_t cLineWidth = 1;
// The band filters with two equal sections in cascade.
constexpr uint32_t cNumOfFilterStages = 2;
// The filter display's axes: from 22.05 Hz to half the sample rate, and a
// level range wide enough for the cascade's gain and its stop band.
constexpr float cAxisFrequencyMinimum = 22.05f;
constexpr float cFilterAxisDbMinimum = -54.0f;
constexpr float cFilterAxisDbMaximum = 42.0f;
// The envelope display shows a little more than the longest minimum time,
// and 5 dB of margin around the threshold range and the re-arm level below.
constexpr float cEnvelopeAxisTimeMargin = 0.05f;
constexpr float cEnvelopeAxisDbMargin = 5.0f;

QzTextLink* makeTitle(const CPoint& origin, CCoord width, const char* format, int band)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, band);
    // The bottom edge of -2 gives the fitted height two pixels more than
    // the font's size, room for the descender of "Trigger".
    return new QzTextLink(CRect(origin.x, origin.y, origin.x + width, -2), text, kNormalFont,
                          kBlackCColor, kBoldFace, kLeftText, true);
}

void retitle(QzTextLink* title, const char* format, int band)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, band);
    title->setText(text);
    // setText leaves the title clean; the page's update must draw it.
    title->setDirty(true);
}

} // namespace

void QzTymporaEditor::addFilterStrip(int strip, const CPoint& origin)
{
    const QzTriggerEngine& engine = plugin->getEngine();
    const int band = firstShownChannel.load() + strip;
    const QzParameter& cutoff = engine.getParameterInfo(parameterOfTag(tag_FilterCutoff + strip));
    const QzParameter& gain = engine.getParameterInfo(parameterOfTag(tag_FilterGain + strip));
    const CCoord columnWidth = columnLeft(1) - columnLeft(0) - 10;
    const CCoord w = bitmapWidthOf(filterAxesBitmap), h = bitmapHeightOf(filterAxesBitmap);
    const CRect size(origin.x + columnWidth - w, origin.y, origin.x + columnWidth, origin.y + h);

    auto* display = new QzFilterDisplay(
        size, mainPage, tag_FilterCutoff + strip, tag_FilterGain + strip, tag_FilterQ + strip,
        tag_FilterType + strip, cCurveColour, cMarkerColour, cFilterPlotArea, cLineWidth,
        cutoff.minimum, cutoff.maximum, gain.minimum, gain.maximum, cAxisFrequencyMinimum,
        plugin->getSampleRate() / 2.0f, cFilterAxisDbMinimum, cFilterAxisDbMaximum, true, &engine,
        band, cNumOfFilterStages, filterAxesBitmap);
    for (int group : {tag_FilterCutoff, tag_FilterGain, tag_FilterQ, tag_FilterType})
    {
        const std::int32_t tag = group + strip;
        const std::int32_t index = parameterOfTag(tag);
        const QzParameter& info = engine.getParameterInfo(index);
        display->setDefaultValueByTag(tag, info.normalize(info.defaultValue));
        display->setValueByTag(tag, info.normalize(engine.getValue(index)));
    }
    display->setTransparency(true);
    mainPage->addView(display);
    filterDisplays[strip] = display;

    filterTitles[strip] = makeTitle(origin, size.left - origin.x, "Filter%i", band + 1);
    mainPage->addView(filterTitles[strip]);
}

void QzTymporaEditor::addTriggerStrip(int strip, const CPoint& origin)
{
    const QzTriggerEngine& engine = plugin->getEngine();
    const int band = firstShownChannel.load() + strip;
    const QzParameter& threshold =
        engine.getParameterInfo(parameterOfTag(tag_TriggerThreshold + strip));
    const QzParameter& hysteresis =
        engine.getParameterInfo(parameterOfTag(tag_TriggerHysteresis + strip));
    const QzParameter& iot = engine.getParameterInfo(parameterOfTag(tag_TriggerMinimumIOT + strip));
    const CCoord columnWidth = columnLeft(1) - columnLeft(0) - 10;
    const CCoord w = bitmapWidthOf(envelopeAxesBitmap), h = bitmapHeightOf(envelopeAxesBitmap);
    const CRect size(origin.x + columnWidth - w, origin.y, origin.x + columnWidth, origin.y + h);

    auto* display = new QzEnvelopeDisplay(
        size, mainPage, tag_TriggerThreshold + strip, tag_TriggerHysteresis + strip,
        tag_TriggerMinimumIOT + strip, cCurveColour, cMarkerColour, cEnvelopePlotArea, cLineWidth,
        iot.minimum, iot.maximum, threshold.minimum, threshold.maximum, hysteresis.maximum, 0.0f,
        iot.maximum + cEnvelopeAxisTimeMargin,
        threshold.minimum - hysteresis.maximum - cEnvelopeAxisDbMargin,
        threshold.maximum + cEnvelopeAxisDbMargin, &engine, band, envelopeAxesBitmap,
        largeMarkerBitmap, smallMarkerBitmap);
    for (int group : {tag_TriggerThreshold, tag_TriggerHysteresis, tag_TriggerMinimumIOT})
    {
        const std::int32_t tag = group + strip;
        const std::int32_t index = parameterOfTag(tag);
        const QzParameter& info = engine.getParameterInfo(index);
        display->setDefaultValueByTag(tag, info.normalize(info.defaultValue));
        display->setValueByTag(tag, info.normalize(engine.getValue(index)));
    }
    display->setTransparency(true);
    mainPage->addView(display);
    envelopeDisplays[strip] = display;

    triggerTitles[strip] = makeTitle(origin, size.left - origin.x, "Trigger%i", band + 1);
    mainPage->addView(triggerTitles[strip]);
}

void QzTymporaEditor::rebindStrip(int strip)
{
    const QzTriggerEngine& engine = plugin->getEngine();
    const int band = firstShownChannel.load() + strip;
    retitle(filterTitles[strip], "Filter%i", band + 1);
    QzFilterDisplay* filter = filterDisplays[strip];
    for (int group : {tag_FilterType, tag_FilterCutoff, tag_FilterQ, tag_FilterGain})
    {
        const std::int32_t tag = group + strip;
        const std::int32_t index = parameterOfTag(tag);
        const QzParameter& info = engine.getParameterInfo(index);
        filter->setDefaultValueByTag(tag, info.normalize(info.defaultValue));
        filter->setValueByTag(tag, plugin->getParameter(index));
    }
    filter->setFilter(&engine, band);
    filter->updateLayout();
    // The response may change even where every value is the same.
    filter->setDirty(true);

    retitle(triggerTitles[strip], "Trigger%i", band + 1);
    QzEnvelopeDisplay* envelope = envelopeDisplays[strip];
    for (int group : {tag_TriggerThreshold, tag_TriggerHysteresis, tag_TriggerMinimumIOT})
    {
        const std::int32_t tag = group + strip;
        const std::int32_t index = parameterOfTag(tag);
        const QzParameter& info = engine.getParameterInfo(index);
        envelope->setDefaultValueByTag(tag, info.normalize(info.defaultValue));
        envelope->setValueByTag(tag, plugin->getParameter(index));
    }
    envelope->setBand(&engine, band);
    envelope->updateLayout();
    envelope->setDirty(true);
}

void QzTymporaEditor::setFilterDisplayEntry(int strip, QzFilterDisplayEntry entry, float value)
{
    filterDisplays[strip]->setValueAt(entry, value);
}

void QzTymporaEditor::setEnvelopeDisplayEntry(int strip, QzEnvelopeDisplayEntry entry, float value)
{
    envelopeDisplays[strip]->setValueAt(entry, value);
}

void QzTymporaEditor::markEnvelopeDisplaysDirty()
{
    for (QzEnvelopeDisplay* display : envelopeDisplays)
        display->setDirty(true);
}

void QzTymporaEditor::sendFilterDisplay(int strip)
{
    // All four parameters on every report, whichever of them changed.
    QzFilterDisplay* display = filterDisplays[strip];
    for (int group : {tag_FilterType, tag_FilterCutoff, tag_FilterQ, tag_FilterGain})
    {
        const std::int32_t tag = group + strip;
        plugin->setParameterAutomated(parameterOfTag(tag), display->getValueByTag(tag));
    }
}

void QzTymporaEditor::sendEnvelopeDisplay(int strip)
{
    QzEnvelopeDisplay* display = envelopeDisplays[strip];
    for (int group : {tag_TriggerThreshold, tag_TriggerHysteresis, tag_TriggerMinimumIOT})
    {
        const std::int32_t tag = group + strip;
        plugin->setParameterAutomated(parameterOfTag(tag), display->getValueByTag(tag));
    }
}

void QzTymporaEditor::refreshDisplays()
{
    // The host may change the rate on a thread other than the one drawing,
    // and a display must not recompute its layout while it draws: the next
    // idle does it, before it draws.
    layoutStale.store(true);
}

void QzTymporaEditor::updateDisplayLayouts()
{
    if (!layoutStale.exchange(false) || mainPage == nullptr)
        return;
    for (int i = 0; i < cNumOfShownChannels; ++i)
    {
        filterDisplays[i]->updateLayout();
        filterDisplays[i]->setDirty(true);
        envelopeDisplays[i]->updateLayout();
        envelopeDisplays[i]->setDirty(true);
    }
}
