// The band strips of the editor: each column's filter and trigger strip,
// their titles and the bindings to the band the column shows.
#include "QzTymporaEditor.h"

#include "QzPage.h"
#include "QzTextLink.h"

#include <cstdio>

namespace
{

// The titles stand left of their displays, level with their top edges.
constexpr CCoord cTitleWidth = 71;

QzTextLink* makeTitle(const CPoint& origin, const char* format, int band)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, band);
    return new QzTextLink(CRect(origin.x, origin.y, origin.x + cTitleWidth, origin.y), text,
                          kNormalFont, kBlackCColor, kBoldFace, kLeftText, true);
}

void retitle(QzTextLink* title, const char* format, int band)
{
    char text[32];
    std::snprintf(text, sizeof(text), format, band);
    title->setText(text);
    title->setDirty(true);
}

} // namespace

void QzTymporaEditor::addFilterStrip(int strip, const CPoint& origin)
{
    filterTitles[strip] = makeTitle(origin, "Filter%i", firstShownChannel.load() + strip + 1);
    mainPage->addView(filterTitles[strip]);
}

void QzTymporaEditor::addTriggerStrip(int strip, const CPoint& origin)
{
    triggerTitles[strip] = makeTitle(origin, "Trigger%i", firstShownChannel.load() + strip + 1);
    mainPage->addView(triggerTitles[strip]);
}

void QzTymporaEditor::rebindStrip(int strip)
{
    const int band = firstShownChannel.load() + strip;
    retitle(filterTitles[strip], "Filter%i", band + 1);
    retitle(triggerTitles[strip], "Trigger%i", band + 1);
}

void QzTymporaEditor::setFilterDisplayEntry(int /*strip*/, int /*entry*/, float /*value*/) {}

void QzTymporaEditor::setEnvelopeDisplayEntry(int /*strip*/, int /*entry*/, float /*value*/) {}

void QzTymporaEditor::markEnvelopeDisplaysDirty() {}

void QzTymporaEditor::sendFilterDisplay(int /*strip*/) {}

void QzTymporaEditor::sendEnvelopeDisplay(int /*strip*/) {}

void QzTymporaEditor::refreshDisplays() {}
