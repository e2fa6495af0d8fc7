/*
 * Runs the editor's window: it builds the main and help pages, routes control reports to the
 * plug-in and brings parameter changes back to the controls. A control's tag is turned into a
 * parameter index through maps that follow the first shown channel. Changes come back as marks:
 * setParameter sets a bit, and showChangedParameters, called from idle and after an edit, reads
 * the current values and updates cells and strips. The constructor computes the bindings before
 * there are controls; openOn creates the controls and close releases them, while the background
 * and the bindings last as long as the editor.
 */
#include "QzTymporaEditor.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "QzButton.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzFont.h"
#include "QzHeadlessWindow.h"
#include "QzHelpPage.h"
#include "QzHotSpot.h"
#include "QzPage.h"
#include "QzTextLink.h"

#include <new>

// The author's addresses are build settings; without them the help page
// shows no address and no link.
#ifndef QZ_WEB_ADDRESS
#define QZ_WEB_ADDRESS ""
#endif
#ifndef QZ_EMAIL_ADDRESS
#define QZ_EMAIL_ADDRESS ""
#endif

namespace
{

// Height of the title bar along the bottom of the background.
constexpr CCoord cTitleBarHeight = 36;
// The page buttons, centred in the title bar, clear of the effect's name at
// its left and the maker's credit at its right.
constexpr CCoord cPageButtonWidth = 64;
constexpr CCoord cPageButtonHeight = 22;
// Gaps of the column layout: margins left and right, between columns.
constexpr CCoord cColumnMargin = 8;
constexpr CCoord cColumnGap = 10;
constexpr CCoord cFilterStripTop = 5;
// Space between the strips, and between the trigger strip and the grid.
constexpr CCoord cStripGap = 4;

// With three strips and seven entries these tags are 0, 18 and 21. A new row in cEntries moves
// tag_FirstShownChannel, so the tags have to grow by a group of three with it.
static_assert(QzTymporaEditor::tag_FilterType == QzBandStrip::tagOf(0, 0) &&
                  QzTymporaEditor::tag_TriggerMinimumIOT ==
                      QzBandStrip::tagOf(QzBandStrip::cNumOfEntries - 1, 0) &&
                  QzTymporaEditor::tag_FirstShownChannel ==
                      QzBandStrip::tagOf(QzBandStrip::cNumOfEntries, 0),
              "the display tags are the strips' tag groups");

void loadBitmap(CBitmap*& bitmap, long id)
{
    if (bitmap == nullptr)
        bitmap = new CBitmap(id);
}

void releaseBitmap(CBitmap*& bitmap)
{
    if (bitmap != nullptr)
        bitmap->forget();
    bitmap = nullptr;
}

} // namespace

// A bitmap that is not loaded counts as height 0, so positions worked out with this are right only
// after openOn has loaded the artwork.
CCoord QzTymporaEditor::bitmapHeightOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getHeight()) : 0;
}

QzTymporaEditor::QzTymporaEditor(QzEditedPlugin* plugin)
    : AEffGUIEditor(plugin->getHostEffect()), plugin(plugin), grid(plugin),
      valueField(plugin, this), webAddress(QZ_WEB_ADDRESS), emailAddress(QZ_EMAIL_ADDRESS)
{
    // The window takes its size from this picture, so it is loaded before anything opens and stays
    // until the destructor.
    background = new CBitmap(cBitmapBackground);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(background->getHeight());
    rect.right = static_cast<VstInt16>(background->getWidth());
    for (auto& entry : displayTagMap)
        entry.store(-1);
    // setFirstShownChannel returns early for the channel it already has. Starting from 1 makes the
    // call with 0 count as a change, so the bindings are computed.
    firstShownChannel.store(1);
    setFirstShownChannel(0);
}

QzTymporaEditor::~QzTymporaEditor()
{
    if (frame != nullptr)
        close();
    releaseBitmap(background);
}

QzEditorLink* qzCreateTymporaEditor(QzEditedPlugin* plugin)
{
    // Neither a failed allocation nor an exception from the constructor reaches the caller; both
    // give a null editor.
    try
    {
        return new (std::nothrow) QzTymporaEditor(plugin);
    }
    catch (...)
    {
        return nullptr;
    }
}

CCoord QzTymporaEditor::columnLeft(int column) const
{
    // A window 786 wide gives columns of (786 - 16 - 20) / 3 = 250 at 8, 268 and 528, which leaves
    // the margin of 8 at the right.
    const CCoord width = rect.right - rect.left;
    const CCoord columnWidth = (width - 2 * cColumnMargin - 2 * cColumnGap) / cNumOfShownChannels;
    return cColumnMargin + column * (columnWidth + cColumnGap);
}

CPoint QzTymporaEditor::cellOrigin(int cell) const
{
    // The grid starts below both displays of the strips, with a gap under each. Cell 4 lies in
    // column 1, row 1; the channel cell follows as cell 92 in column 2, row 30.
    const CCoord gridTop = bitmapHeightOf(filterAxesBitmap) + bitmapHeightOf(envelopeAxesBitmap) +
                           cFilterStripTop + 2 * cStripGap;
    const CCoord rowPitch = bitmapHeightOf(sliderTrackBitmap) + qzStandardFontSize(kNormalFont);
    return CPoint(columnLeft(cell % cNumOfShownChannels),
                  gridTop + rowPitch * (cell / cNumOfShownChannels));
}

void QzTymporaEditor::computeBindings()
{
    const std::int32_t c = firstShownChannel.load();
    // With first channel 4, strip 2 and entry 1 the tag is 1 * 3 + 2 = 5 and maps to
    // par_FilterXCutoff + 6.
    for (int i = 0; i < cNumOfShownChannels; ++i)
        for (int g = 0; g < QzBandStrip::cNumOfEntries; ++g)
            displayTagMap[QzBandStrip::tagOf(g, i)].store(QzBandStrip::cEntries[g].firstIndex + c +
                                                          i);
    // These tags edit no parameter; -1 keeps beginEdit and endEdit from reporting them to the
    // host.
    for (int t = tag_FirstShownChannel; t < cNumOfDisplayTags; ++t)
        displayTagMap[t].store(-1);
    grid.bind(c);
}

bool QzTymporaEditor::setFirstShownChannel(std::int32_t channel)
{
    // The channel must be 0..21, which is not tested here: the third band shown is channel + 2,
    // and the bands end at 23.
    if (channel == firstShownChannel.load())
        return false;
    // The order matters: the bindings are computed from the stored channel, and rebindControls
    // reads those bindings.
    firstShownChannel.store(channel);
    computeBindings();
    // Also behind the help page: the controls must show the bands the
    // bindings name when the main page comes back.
    if (mainPage != nullptr)
        rebindControls();
    return true;
}

// Undoes the tag numbering of the strips and the grid. Other tags, such as those of the page
// buttons, give -1.
std::int32_t QzTymporaEditor::parameterOfTag(std::int32_t tag) const
{
    if (tag >= 0 && tag < cNumOfDisplayTags)
        return displayTagMap[tag].load();
    if (tag >= tag_FirstGridCell && tag < tag_FirstGridCell + cNumOfGridCells)
        return grid.getIndexOfCell(tag - tag_FirstGridCell);
    return -1;
}

CRect QzTymporaEditor::pageButtonRect() const
{
    // Both pages use this rectangle, so Help and Back appear at the same place. In the title bar,
    // 36 high, the button keeps (36 - 22) / 2 = 7 above and below.
    const CCoord left = (rect.right - rect.left - cPageButtonWidth) / 2;
    const CCoord top = rect.bottom - cTitleBarHeight + (cTitleBarHeight - cPageButtonHeight) / 2;
    return CRect(left, top, left + cPageButtonWidth, top + cPageButtonHeight);
}

QzButton* QzTymporaEditor::getBackButton() const
{
    return helpPage != nullptr ? helpPage->getBackButton() : nullptr;
}

QzPage* QzTymporaEditor::getHelpPage() const
{
    return helpPage;
}

QzHotSpot* QzTymporaEditor::getHideHelpSpot() const
{
    return helpPage != nullptr ? helpPage->getHideSpot() : nullptr;
}

QzTextLink* QzTymporaEditor::getHelpText(int i) const
{
    return helpPage != nullptr ? helpPage->getText(i) : nullptr;
}

bool QzTymporaEditor::open(void* parentWindow)
{
    if (!AEffGUIEditor::open(parentWindow))
        return false;
    return openOn(QzNativeWindow::create(), parentWindow);
}

QzHeadlessWindow* QzTymporaEditor::openHeadless()
{
    auto window = std::make_unique<QzHeadlessWindow>();
    QzHeadlessWindow* headless = window.get();
    return openOn(std::move(window), nullptr) ? headless : nullptr;
}

bool QzTymporaEditor::openOn(std::unique_ptr<QzNativeWindow> window, void* parentWindow)
{
    if (frame != nullptr)
        return true;
    AEffEditor::open(parentWindow);
    const CRect size(0, 0, rect.right, rect.bottom);
    frame = new CFrame(size, std::move(window), parentWindow, this);
    frame->setBackground(background);

    loadBitmap(helpBitmap, cBitmapHelp);
    loadBitmap(filterAxesBitmap, cBitmapFilterAxes);
    loadBitmap(envelopeAxesBitmap, cBitmapEnvelopeAxes);
    loadBitmap(largeMarkerBitmap, cBitmapLargeMarker);
    loadBitmap(smallMarkerBitmap, cBitmapSmallMarker);
    loadBitmap(sliderHandleBitmap, cBitmapSliderHandle);
    loadBitmap(sliderTrackBitmap, cBitmapSliderTrack);
    for (CBitmap* bitmap :
         {filterAxesBitmap, envelopeAxesBitmap, largeMarkerBitmap, smallMarkerBitmap})
        bitmap->setTransparentColor(kWhiteCColor);

    // Cleared before the strips are built, so a rate change during the build sets it again and the
    // next idle recomputes the layouts.
    layoutStale.store(false);
    mainPage = new QzPage(size, frame, background, this);
    const QzBandStrip::Artwork stripArtwork{filterAxesBitmap, envelopeAxesBitmap, largeMarkerBitmap,
                                            smallMarkerBitmap};
    const CCoord columnWidth = columnLeft(1) - columnLeft(0) - cColumnGap;
    const CCoord triggerTop = bitmapHeightOf(filterAxesBitmap) + cFilterStripTop + cStripGap;
    for (int i = 0; i < cNumOfShownChannels; ++i)
        strips[i].create(mainPage, stripArtwork, plugin, i, firstShownChannel.load() + i,
                         columnLeft(i), cFilterStripTop, triggerTop, columnWidth);
    const QzParameterCell::Artwork cellArtwork{background, sliderHandleBitmap, sliderTrackBitmap};
    for (int j = 0; j < cNumOfGridCells; ++j)
        grid.createCell(j, mainPage, cellArtwork, tag_FirstGridCell, cellOrigin(j));
    grid.getChannelCell().create(mainPage, cellArtwork, tag_FirstShownChannel,
                                 cellOrigin(cNumOfGridCells), firstShownChannel.load());
    showHelpSpot = new QzHotSpot(CRect(0, size.bottom - cTitleBarHeight, size.right, size.bottom),
                                 this, tag_ShowHelp);
    mainPage->addView(showHelpSpot);
    helpButton = new QzButton(pageButtonRect(), this, tag_ShowHelp, "Help");
    mainPage->addView(helpButton);
    valueField.create(mainPage, this);
    mainPage->show();

    helpPage = new QzHelpPage(size, frame, helpBitmap, this, *plugin, webAddress, emailAddress,
                              tag_HideHelp, pageButtonRect());

    // close releases everything built above, so a failed open leaves the editor closed and ready
    // for another try.
    if (!frame->isOpen())
    {
        close();
        return false;
    }
    // Every value as it is now, also those changed while the editor was
    // closed or while it was being built.
    for (std::int32_t index = 0; index < par_NumOfParams; ++index)
        setParameter(index, plugin->getParameterValue(index));
    showChangedParameters();
    return true;
}

void QzTymporaEditor::close()
{
    // Closing the window drops an open value field unapplied.
    valueField.forget();
    // The hidden page's controls are not in the frame: they go with the
    // page. The frame destroys those of the shown page, which then lets
    // them go without releasing them again.
    const auto releaseHidden = [](auto*& page)
    {
        if (page != nullptr && !page->isShown())
        {
            page->removeAll(true);
            page->forget();
            page = nullptr;
        }
    };
    releaseHidden(mainPage);
    releaseHidden(helpPage);
    delete frame;
    frame = nullptr;
    const auto releaseShown = [](auto*& page)
    {
        if (page != nullptr)
        {
            page->removeAll(false);
            page->forget();
            page = nullptr;
        }
    };
    releaseShown(mainPage);
    releaseShown(helpPage);
    showHelpSpot = nullptr;
    helpButton = nullptr;
    for (QzBandStrip& strip : strips)
        strip.forget();
    grid.forget();
    // The artwork goes after the controls that draw with it. The background stays, since the next
    // open uses it again.
    releaseBitmaps();
    AEffGUIEditor::close();
}

void QzTymporaEditor::releaseBitmaps()
{
    releaseBitmap(helpBitmap);
    releaseBitmap(filterAxesBitmap);
    releaseBitmap(envelopeAxesBitmap);
    releaseBitmap(largeMarkerBitmap);
    releaseBitmap(smallMarkerBitmap);
    releaseBitmap(sliderTrackBitmap);
    releaseBitmap(sliderHandleBitmap);
}

void QzTymporaEditor::rebindControls()
{
    grid.rebind();
    for (int i = 0; i < cNumOfShownChannels; ++i)
        strips[i].rebind(firstShownChannel.load() + i);
}

// Only marks the parameter and ignores the value, so it touches no control; the value is read from
// the plug-in when the mark is taken. Index 37 sets bit 5 of word 1.
void QzTymporaEditor::setParameter(VstInt32 index, float /*value*/)
{
    if (index < 0 || index >= par_NumOfParams)
        return;
    // Release: the idle that takes the mark reads the plug-in's value as it
    // was stored before this call, or a newer one.
    changedParameters[index / 32].fetch_or(std::uint32_t(1) << (index % 32),
                                           std::memory_order_acq_rel);
}

bool QzTymporaEditor::isParameterPending(std::int32_t index) const
{
    if (index < 0 || index >= par_NumOfParams)
        return false;
    return (changedParameters[index / 32].load(std::memory_order_acquire) >> (index % 32) & 1u) !=
           0;
}

void QzTymporaEditor::showChangedParameters()
{
    // Closed: the marks stay, and open shows every value anyway.
    if (mainPage == nullptr)
        return;
    bool shown = false;
    for (int w = 0; w < cChangedWords; ++w)
    {
        if (changedParameters[w].load(std::memory_order_relaxed) == 0)
            continue;
        // The exchange takes the whole word at once, so a mark set afterwards is kept for the next
        // call. Each pass handles the lowest set bit and clears it: 0x22 gives index w * 32 + 1,
        // then w * 32 + 5.
        for (std::uint32_t bits = changedParameters[w].exchange(0, std::memory_order_acq_rel);
             bits != 0; bits &= bits - 1)
            shown |= showParameter(w * 32 + __builtin_ctz(bits));
    }
    if (shown)
        postUpdate();
}

bool QzTymporaEditor::showParameter(std::int32_t index)
{
    // A parameter no cell shows needs no drawing; rebind reads its value when it comes into view.
    const std::int32_t j = grid.findCell(index);
    if (j == cNumOfGridCells)
        return false;
    const float v = plugin->getParameterValue(index);
    grid.getCell(j).showValue(v);
    // The remainder is the band of a per-band parameter: with 24 bands, remainder 6 and first
    // channel 4 give strip 2. A global parameter can yield a matching strip number too, hence the
    // test against par_AudioInputGain.
    const int strip = index % cNumOfBands - firstShownChannel.load();
    if (index < par_AudioInputGain && strip >= 0 && strip < cNumOfShownChannels)
        strips[strip].showValue(index, v);
    return true;
}

void QzTymporaEditor::valueChanged(CDrawContext* context, CControl* control)
{
    if (control != nullptr && control == valueField.getEntry())
    {
        if (valueField.finish(frame) == QzValueField::cApplied)
            showChangedParameters();
        return;
    }
    const long t = control->getTag();
    if (t < 0)
        return;
    if (t >= tag_FirstGridCell && t < tag_FirstGridCell + cNumOfGridCells)
    {
        plugin->editParameter(grid.getIndexOfCell(t - tag_FirstGridCell), control->getValue());
        // The control takes the value as the plug-in stored it (snapped to
        // its step) at once, not only at the next idle.
        showChangedParameters();
        return;
    }
    // Of the filter tag groups only the cutoff tags are handled here: one report stands for the
    // whole display, and sendValues passes on all the values it edits. The threshold tags below do
    // the same for the envelope display.
    if (t >= tag_FilterCutoff && t < tag_FilterCutoff + cNumOfShownChannels)
    {
        strips[t - tag_FilterCutoff].sendValues(QzBandStrip::cFilterDisplay);
        showChangedParameters();
        return;
    }
    if (t >= tag_TriggerThreshold && t < tag_TriggerThreshold + cNumOfShownChannels)
    {
        strips[t - tag_TriggerThreshold].sendValues(QzBandStrip::cEnvelopeDisplay);
        showChangedParameters();
        return;
    }
    switch (t)
    {
    case tag_FirstShownChannel:
    {
        QzChannelCell& cell = grid.getChannelCell();
        const std::int32_t n = cell.channelOfValue(control->getValue());
        // Done even for an unchanged channel, so that a slider dragged between two steps goes back
        // to its step.
        cell.showChannel(n);
        if (setFirstShownChannel(n))
            mainPage->update(context);
        break;
    }
    case tag_ShowHelp:
        showHelpPage();
        plugin->dumpProgramsInDebugBuild();
        break;
    case tag_HideHelp:
        showMainPage();
        break;
    default:
        break;
    }
}

bool QzTymporaEditor::controlDoubleClicked(CDrawContext* /*context*/, CControl* control)
{
    const int cell = grid.cellOfValueDisplay(control);
    if (cell < 0)
        return false;
    openValueEntry(cell);
    return true;
}

void QzTymporaEditor::openValueEntry(int cell)
{
    // In a closed editor the cell has no slider to take the rectangle from, and the field belongs
    // to the main page, so it does not open behind the help page.
    if (valueField.getEntry() == nullptr || frame == nullptr || cell < 0 ||
        cell >= cNumOfGridCells || mainPage == nullptr || !mainPage->isShown())
        return;
    valueField.open(frame, cell, grid.getIndexOfCell(cell),
                    grid.getCell(cell).getSlider()->getViewSize());
}

// The result is false only for a refused text; whether the value was clamped, and the reason for a
// refusal, are not passed on.
bool QzTymporaEditor::applyTypedValue(std::int32_t index, const std::string& text)
{
    bool clamped = false;
    std::string reason;
    const QzValueField::Outcome outcome = valueField.apply(index, text, clamped, reason);
    // The cell shows the value at once, not only at the next idle.
    if (outcome == QzValueField::cApplied)
        showChangedParameters();
    return outcome != QzValueField::cRefused;
}

void QzTymporaEditor::showHelpPage()
{
    mainPage->hide();
    helpPage->show();
}

void QzTymporaEditor::showMainPage()
{
    helpPage->hide();
    mainPage->show();
}

void QzTymporaEditor::idle()
{
    // Not while a display tracks the mouse (a host may idle the editor from
    // inside the tracking loop's own idle).
    if (!inIdleStuff)
        updateDisplayLayouts();
    valueField.idle(frame);
    showChangedParameters();
    AEffGUIEditor::idle();
    // The envelopes move with the audio, without a parameter change, so each idle marks them;
    // behind the help page there is nothing to draw.
    if (mainPage != nullptr && mainPage->isShown())
        markEnvelopeDisplaysDirty();
}

void QzTymporaEditor::doIdleStuff()
{
    // Keeps parameter changes showing while mouse tracking runs its own idle; a nested call leaves
    // them to the outer one.
    if (!inIdleStuff)
        showChangedParameters();
    AEffGUIEditor::doIdleStuff();
}

void QzTymporaEditor::markEnvelopeDisplaysDirty()
{
    for (QzBandStrip& strip : strips)
        strip.markEnvelopeDirty();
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
    // The exchange comes first, so a closed editor drops the mark too; openOn builds new displays
    // anyway.
    if (!layoutStale.exchange(false) || mainPage == nullptr)
        return;
    for (QzBandStrip& strip : strips)
        strip.updateLayouts();
}

bool QzTymporaEditor::beginEdit(VstInt32 tag)
{
    // The host knows parameter indices, not tags: with first channel 4 the first grid cell is
    // reported as par_FilterXType + 4. A tag without a parameter is not passed on.
    const std::int32_t index = parameterOfTag(tag);
    return index >= 0 && AEffGUIEditor::beginEdit(index);
}

bool QzTymporaEditor::endEdit(VstInt32 tag)
{
    // The tag is looked up again, so the bindings must not change between beginEdit and endEdit,
    // or the host would see the end of another parameter's edit.
    const std::int32_t index = parameterOfTag(tag);
    return index >= 0 && AEffGUIEditor::endEdit(index);
}
