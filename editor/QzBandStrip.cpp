#include "QzBandStrip.h"

#include "CBitmap.h"
#include "QzEditedPlugin.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzPage.h"
#include "QzParameter.h"
#include "QzTextLink.h"
#include "QzTriggerEngine.h"

#include <cstdio>
#include <iterator>
#include <vector>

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
// Where the axis numbers of the two display backgrounds lie (the level
// numbers inside the plots, with a pixel around their ink), relative to a
// display's top-left: the displays keep them readable over their plots.
const CRect cFilterLabelAreas[] = {
    {13, 7, 27, 16}, {13, 23, 21, 32}, {13, 38, 30, 47}, {13, 54, 30, 63}};
const CRect cEnvelopeLabelAreas[] = {{12, 18, 29, 27}, {12, 36, 29, 45}, {12, 53, 44, 63}};
constexpr const char* cFilterTitle = "Filter%i";
constexpr const char* cTriggerTitle = "Trigger%i";

CCoord widthOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getWidth()) : 0;
}

CCoord heightOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getHeight()) : 0;
}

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

QzMultiControl* QzBandStrip::displayOf(Display display) const
{
    if (display == cFilterDisplay)
        return filterDisplay;
    return envelopeDisplay;
}

std::int32_t QzBandStrip::tagOfKind(std::int32_t firstIndex) const
{
    int g = 0;
    while (g + 1 < cNumOfEntries && cEntries[g].firstIndex != firstIndex)
        ++g;
    return tagOf(g, strip);
}

template <typename Value> void QzBandStrip::setEntries(Display display, Value value)
{
    QzMultiControl* control = displayOf(display);
    for (int g = 0; g < cNumOfEntries; ++g)
        if (cEntries[g].display == display)
        {
            const std::int32_t tag = tagOf(g, strip);
            const std::int32_t index = indexOf(cEntries[g]);
            const QzParameter& facts = plugin->getParameterFacts(index);
            control->setDefaultValueByTag(tag, facts.normalize(facts.defaultValue));
            control->setValueByTag(tag, value(index));
        }
}

void QzBandStrip::create(QzPage* page, const Artwork& artwork, QzEditedPlugin* editedPlugin,
                         int stripIndex, int bandIndex, CCoord left, CCoord filterTop,
                         CCoord triggerTop, CCoord columnWidth)
{
    plugin = editedPlugin;
    strip = stripIndex;
    band = bandIndex;
    const QzTriggerEngine& view = plugin->getDisplayView();
    const auto facts = [this](std::int32_t firstIndex) -> const QzParameter&
    { return plugin->getParameterFacts(firstIndex + band); };
    // At open the displays start from the engine's real values.
    const auto realValue = [this, &view](std::int32_t index)
    { return plugin->getParameterFacts(index).normalize(view.getValue(index)); };
    const CCoord right = left + columnWidth;

    const QzParameter& cutoff = facts(par_FilterXCutoff);
    const QzParameter& gain = facts(par_FilterXGain);
    const CRect filterSize(right - widthOf(artwork.filterAxes), filterTop, right,
                           filterTop + heightOf(artwork.filterAxes));
    filterDisplay = new QzFilterDisplay(
        filterSize, page, tagOfKind(par_FilterXCutoff), tagOfKind(par_FilterXGain),
        tagOfKind(par_FilterXQ), tagOfKind(par_FilterXType), cCurveColour, cMarkerColour,
        cFilterPlotArea, cLineWidth, cutoff.minimum, cutoff.maximum, gain.minimum, gain.maximum,
        cAxisFrequencyMinimum, plugin->getDisplaySampleRate() / 2.0f, cFilterAxisDbMinimum,
        cFilterAxisDbMaximum, true, &view, band, cNumOfFilterStages, artwork.filterAxes);
    setEntries(cFilterDisplay, realValue);
    filterDisplay->setLabelAreas(
        std::vector<CRect>(std::begin(cFilterLabelAreas), std::end(cFilterLabelAreas)));
    filterDisplay->setTransparency(true);
    page->addView(filterDisplay);
    filterTitle =
        makeTitle(CPoint(left, filterTop), filterSize.left - left, cFilterTitle, band + 1);
    page->addView(filterTitle);

    const QzParameter& threshold = facts(par_TriggerXThreshold);
    const QzParameter& hysteresis = facts(par_TriggerXHysteresis);
    const QzParameter& iot = facts(par_TriggerXMinimumIOT);
    const CRect envelopeSize(right - widthOf(artwork.envelopeAxes), triggerTop, right,
                             triggerTop + heightOf(artwork.envelopeAxes));
    envelopeDisplay = new QzEnvelopeDisplay(
        envelopeSize, page, tagOfKind(par_TriggerXThreshold), tagOfKind(par_TriggerXHysteresis),
        tagOfKind(par_TriggerXMinimumIOT), cCurveColour, cMarkerColour, cEnvelopePlotArea,
        cLineWidth, iot.minimum, iot.maximum, threshold.minimum, threshold.maximum,
        hysteresis.maximum, 0.0f, iot.maximum + cEnvelopeAxisTimeMargin,
        threshold.minimum - hysteresis.maximum - cEnvelopeAxisDbMargin,
        threshold.maximum + cEnvelopeAxisDbMargin, &view, band, artwork.envelopeAxes,
        artwork.onsetMark, artwork.releaseMark);
    setEntries(cEnvelopeDisplay, realValue);
    envelopeDisplay->setLabelAreas(
        std::vector<CRect>(std::begin(cEnvelopeLabelAreas), std::end(cEnvelopeLabelAreas)));
    envelopeDisplay->setTransparency(true);
    page->addView(envelopeDisplay);
    triggerTitle =
        makeTitle(CPoint(left, triggerTop), envelopeSize.left - left, cTriggerTitle, band + 1);
    page->addView(triggerTitle);
}

void QzBandStrip::rebind(int bandIndex)
{
    band = bandIndex;
    const QzTriggerEngine& view = plugin->getDisplayView();
    const auto storedValue = [this](std::int32_t index)
    { return plugin->getParameterValue(index); };

    retitle(filterTitle, cFilterTitle, band + 1);
    setEntries(cFilterDisplay, storedValue);
    filterDisplay->setFilter(&view, band);
    filterDisplay->updateLayout();
    // The response may change even where every value is the same.
    filterDisplay->setDirty(true);

    retitle(triggerTitle, cTriggerTitle, band + 1);
    setEntries(cEnvelopeDisplay, storedValue);
    envelopeDisplay->setBand(&view, band);
    envelopeDisplay->updateLayout();
    envelopeDisplay->setDirty(true);
}

void QzBandStrip::showValue(std::int32_t index, float value)
{
    for (const Entry& entry : cEntries)
        if (indexOf(entry) == index)
            displayOf(entry.display)->setValueAt(entry.entry, value);
}

void QzBandStrip::sendValues(Display display)
{
    const QzMultiControl* control = displayOf(display);
    for (int g = 0; g < cNumOfEntries; ++g)
        if (cEntries[g].display == display)
            plugin->editParameter(indexOf(cEntries[g]), control->getValueByTag(tagOf(g, strip)));
}

void QzBandStrip::updateLayouts()
{
    filterDisplay->updateLayout();
    filterDisplay->setDirty(true);
    envelopeDisplay->updateLayout();
    envelopeDisplay->setDirty(true);
}

void QzBandStrip::markEnvelopeDirty()
{
    envelopeDisplay->setDirty(true);
}

void QzBandStrip::forget()
{
    filterDisplay = nullptr;
    filterTitle = nullptr;
    envelopeDisplay = nullptr;
    triggerTitle = nullptr;
}
