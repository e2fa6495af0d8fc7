// One column's band strip in the editor: the filter response display of the
// band shown with its title "Filter<n>" above the envelope display with its
// title "Trigger<n>". The displays edit several parameters of the band at
// once; cEntries says which, with which entry of which display and in
// which tag group (the tag plan: group g of strip s has the tag
// g * cNumOfStrips + s).
//
// The displays read the band through the plug-in's display view, so they
// draw while the audio thread processes. The controls exist between the
// editor's open and close; the strip only addresses them, the page owns
// them.
//
// A new parameter a display edits: an entry of that display (its
// QzDisplayEntries enumerator and its mouse handling) and a row here, at
// the end of the tag groups.
// User-interface thread.
#pragma once

#include "QzDisplayEntries.h"
#include "QzGuiTypes.h"
#include "QzParameterIndex.h"

#include <cstdint>

class CBitmap;
class QzEditedPlugin;
class QzEnvelopeDisplay;
class QzFilterDisplay;
class QzMultiControl;
class QzPage;
class QzTextLink;

class QzBandStrip
{
public:
    static constexpr int cNumOfStrips = 3;

    enum Display
    {
        cFilterDisplay,
        cEnvelopeDisplay
    };
    // A parameter kind (its first index) a display edits, as its entry.
    struct Entry
    {
        std::int32_t firstIndex;
        Display display;
        std::int32_t entry;
    };
    // In the order of the tag groups, which is also the order in which the
    // values of an edit reach the plug-in.
    static constexpr Entry cEntries[] = {
        {par_FilterXType, cFilterDisplay, cFilterEntryType},
        {par_FilterXCutoff, cFilterDisplay, cFilterEntryCutoff},
        {par_FilterXQ, cFilterDisplay, cFilterEntryQ},
        {par_FilterXGain, cFilterDisplay, cFilterEntryGain},
        {par_TriggerXThreshold, cEnvelopeDisplay, cEnvelopeEntryThreshold},
        {par_TriggerXHysteresis, cEnvelopeDisplay, cEnvelopeEntryHysteresis},
        {par_TriggerXMinimumIOT, cEnvelopeDisplay, cEnvelopeEntryMinimumIot}};
    static constexpr int cNumOfEntries = sizeof(cEntries) / sizeof(cEntries[0]);
    static constexpr std::int32_t tagOf(int group, int strip)
    {
        return group * cNumOfStrips + strip;
    }

    // The displays' artwork: their backgrounds and the trigger marks.
    struct Artwork
    {
        CBitmap* filterAxes;
        CBitmap* envelopeAxes;
        CBitmap* onsetMark;
        CBitmap* releaseMark;
    };

    // Adds the filter display, its title, the envelope display and its title
    // (in this order) for band 0..23 in the column at left, columnWidth
    // wide; each display at the column's right end, its title at the left,
    // level with its top.
    void create(QzPage* page, const Artwork& artwork, QzEditedPlugin* plugin, int strip, int band,
                CCoord left, CCoord filterTop, CCoord triggerTop, CCoord columnWidth);
    // Shows band 0..23 instead: titles, defaults, values, bindings and
    // layouts.
    void rebind(int band);
    // The normalised value of parameter index of the strip's band to the
    // display entry that shows it; nothing for a parameter no display shows.
    void showValue(std::int32_t index, float value);
    // After the user edited the display: every value it edits to the
    // plug-in, whichever of them changed.
    void sendValues(Display display);
    // Recomputes the displays' layouts for the engine's sample rate.
    void updateLayouts();
    void markEnvelopeDirty();
    // The editor closed: the page released the controls.
    void forget();

    QzFilterDisplay* getFilterDisplay() const { return filterDisplay; }
    QzEnvelopeDisplay* getEnvelopeDisplay() const { return envelopeDisplay; }
    QzTextLink* getFilterTitle() const { return filterTitle; }
    QzTextLink* getTriggerTitle() const { return triggerTitle; }

private:
    QzMultiControl* displayOf(Display display) const;
    // Defaults of every entry of the display, and values from value(index).
    template <typename Value> void setEntries(Display display, Value value);
    std::int32_t indexOf(const Entry& entry) const { return entry.firstIndex + band; }
    // The strip's tag for the kind with first index firstIndex.
    std::int32_t tagOfKind(std::int32_t firstIndex) const;

    QzEditedPlugin* plugin = nullptr;
    int strip = 0;
    int band = 0;
    QzFilterDisplay* filterDisplay = nullptr;
    QzTextLink* filterTitle = nullptr;
    QzEnvelopeDisplay* envelopeDisplay = nullptr;
    QzTextLink* triggerTitle = nullptr;
};
