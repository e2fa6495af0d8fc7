#include "QzTymporaEditor.h"

#include "CBitmap.h"
#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "QzFont.h"
#include "QzHeadlessWindow.h"
#include "QzHotSpot.h"
#include "QzPage.h"
#include "QzTextLink.h"
#include "QzTympora.h"
#include "QzVersion.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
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

// Height of the title bar along the bottom of the background; the help page's
// return spot leaves out the strip of this height at the top.
constexpr CCoord cTitleBarHeight = 36;
constexpr CCoord cHelpTopStrip = 35;
// Gaps of the column layout: margins left and right, between columns.
constexpr CCoord cColumnMargin = 8;
constexpr CCoord cColumnGap = 10;
constexpr CCoord cFilterStripTop = 5;
// Space between the strips, and between the trigger strip and the grid.
constexpr CCoord cStripGap = 4;
// The value display of a cell: its right end flush with the slider's, and as
// wide as the parameter's widest value text and the text inset on both
// sides, so that the label has all the room left of it. The channel cell's
// keeps the standard width.
constexpr CCoord cValueDisplayWidth = 45;
constexpr CCoord cValueTextInset = 1;
// Probes of the normalised range for the widest value text.
constexpr int cValueTextProbes = 1000;
constexpr float cSliderZoomFactor = 10.0f;
constexpr int cNumOfGlobalCells = 5;
const std::int32_t cGlobalCells[cNumOfGlobalCells] = {par_AudioInputGain, par_AudioOutputGain,
                                                      par_VelocityScanTime, par_AudioOutputMode,
                                                      par_MIDIOutputGainFactor};
// Display tag groups in tag order, with the parameter kind each shows.
constexpr int cNumOfDisplayGroups = 7;
const std::int32_t cDisplayGroupKinds[cNumOfDisplayGroups] = {
    par_FilterXType,       par_FilterXCutoff,      par_FilterXQ,          par_FilterXGain,
    par_TriggerXThreshold, par_TriggerXHysteresis, par_TriggerXMinimumIOT};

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

CCoord QzTymporaEditor::bitmapWidthOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getWidth()) : 0;
}

CCoord QzTymporaEditor::bitmapHeightOf(const CBitmap* bitmap)
{
    return bitmap != nullptr ? static_cast<CCoord>(bitmap->getHeight()) : 0;
}

QzTymporaEditor::QzTymporaEditor(QzTympora* plugin)
    : AEffGUIEditor(plugin), plugin(plugin),
      channelParameter(0.0f, static_cast<float>(cNumOfChannelSteps), 0.0f, "First shown channel",
                       "", QzParameter::cMappingInteger),
      webAddress(QZ_WEB_ADDRESS), emailAddress(QZ_EMAIL_ADDRESS)
{
    background = new CBitmap(cBitmapBackground);
    rect.top = 0;
    rect.left = 0;
    rect.bottom = static_cast<VstInt16>(background->getHeight());
    rect.right = static_cast<VstInt16>(background->getWidth());
    for (CellTextBinding& binding : cellTextBindings)
        binding.plugin = plugin;
    for (auto& entry : gridMap)
        entry.store(0);
    for (auto& entry : displayTagMap)
        entry.store(-1);
    firstShownChannel.store(1);
    setFirstShownChannel(0);
}

QzTymporaEditor::~QzTymporaEditor()
{
    if (frame != nullptr)
        close();
    releaseBitmap(background);
}

QzEditorLink* qzCreateTymporaEditor(QzTympora* plugin)
{
    try
    {
        return new (std::nothrow) QzTymporaEditor(plugin);
    }
    catch (...)
    {
        return nullptr;
    }
}

std::int32_t QzTymporaEditor::kindOfRow(int row)
{
    // The audio output gain comes before the audio state, as on the help page.
    if (row == 16)
        return par_AudioXOutputGain / cNumOfBands;
    if (row == 17)
        return par_AudioXState / cNumOfBands;
    return row;
}

CCoord QzTymporaEditor::columnLeft(int column) const
{
    const CCoord width = rect.right - rect.left;
    const CCoord columnWidth = (width - 2 * cColumnMargin - 2 * cColumnGap) / cNumOfShownChannels;
    return cColumnMargin + column * (columnWidth + cColumnGap);
}

CPoint QzTymporaEditor::cellOrigin(int cell) const
{
    const CCoord gridTop = bitmapHeightOf(filterAxesBitmap) + bitmapHeightOf(envelopeAxesBitmap) +
                           cFilterStripTop + 2 * cStripGap;
    const CCoord rowPitch = bitmapHeightOf(sliderTrackBitmap) + qzStandardFontSize(kNormalFont);
    return CPoint(columnLeft(cell % cNumOfShownChannels),
                  gridTop + rowPitch * (cell / cNumOfShownChannels));
}

void QzTymporaEditor::computeBindings()
{
    const std::int32_t c = firstShownChannel.load();
    for (int i = 0; i < cNumOfShownChannels; ++i)
        for (int g = 0; g < cNumOfDisplayGroups; ++g)
            displayTagMap[g * cNumOfShownChannels + i].store(cDisplayGroupKinds[g] + c + i);
    for (int t = tag_FirstShownChannel; t < cNumOfDisplayTags; ++t)
        displayTagMap[t].store(-1);
    const int perBandCells = cNumOfBandParams * cNumOfShownChannels;
    for (int j = 0; j < cNumOfGridCells; ++j)
    {
        const std::int32_t index =
            j < perBandCells
                ? kindOfRow(j / cNumOfShownChannels) * cNumOfBands + c + j % cNumOfShownChannels
                : cGlobalCells[j - perBandCells];
        gridMap[j].store(index);
        cellTextBindings[j].index.store(index);
    }
}

bool QzTymporaEditor::setFirstShownChannel(std::int32_t channel)
{
    if (channel == firstShownChannel.load())
        return false;
    firstShownChannel.store(channel);
    computeBindings();
    // Also behind the help page: the controls must show the bands the
    // bindings name when the main page comes back.
    if (mainPage != nullptr)
        rebindControls();
    return true;
}

std::int32_t QzTymporaEditor::findShownParameter(std::int32_t index) const
{
    for (int j = 0; j < cNumOfGridCells; ++j)
        if (gridMap[j].load(std::memory_order_relaxed) == index)
            return j;
    return cNumOfGridCells;
}

std::int32_t QzTymporaEditor::parameterOfTag(std::int32_t tag) const
{
    if (tag >= 0 && tag < cNumOfDisplayTags)
        return displayTagMap[tag].load();
    if (tag >= tag_FirstGridCell && tag < tag_FirstGridCell + cNumOfGridCells)
        return gridMap[tag - tag_FirstGridCell].load();
    return -1;
}

float QzTymporaEditor::normalisedDefault(std::int32_t index) const
{
    const QzParameter& info = plugin->getEngine().getParameterInfo(index);
    return info.normalize(info.defaultValue);
}

void QzTymporaEditor::cellLabelText(std::int32_t index, char* text, bool withSpaces) const
{
    const QzParameter& info = plugin->getEngine().getParameterInfo(index);
    if (info.unit[0] != 0)
        std::snprintf(text, 64, "%s (%s)%s", info.name, info.unit, withSpaces ? "  " : "");
    else
        std::snprintf(text, 64, "%s%s", info.name, withSpaces ? "  " : "");
}

void QzTymporaEditor::paramStringConvert(float /*value*/, char* text, void* binding)
{
    const auto* cell = static_cast<const CellTextBinding*>(binding);
    cell->plugin->getParameterDisplay(cell->index.load(), text);
}

std::int32_t QzTymporaEditor::channelOfValue(float value) const
{
    if (!(value > 0.0f))
        value = 0.0f;
    else if (value >= 1.0f)
        value = 1.0f;
    return static_cast<std::int32_t>(channelParameter.denormalize(value));
}

void QzTymporaEditor::channelStringConvert(float value, char* text, void* editor)
{
    std::snprintf(text, 256, "%i",
                  static_cast<const QzTymporaEditor*>(editor)->channelOfValue(value) + 1);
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

    layoutStale.store(false);
    mainPage = new QzPage(size, frame, background, this);
    const CCoord trigger = bitmapHeightOf(filterAxesBitmap) + cFilterStripTop + cStripGap;
    for (int i = 0; i < cNumOfShownChannels; ++i)
    {
        addFilterStrip(i, CPoint(columnLeft(i), cFilterStripTop));
        addTriggerStrip(i, CPoint(columnLeft(i), trigger));
    }
    for (int j = 0; j < cNumOfGridCells; ++j)
        addParameterCell(j, gridMap[j].load(), cellOrigin(j));
    addChannelCell(cellOrigin(cNumOfGridCells));
    showHelpSpot = new QzHotSpot(CRect(0, size.bottom - cTitleBarHeight, size.right, size.bottom),
                                 this, tag_ShowHelp);
    mainPage->addView(showHelpSpot);
    addValueEntry();
    mainPage->show();

    helpPage = new QzPage(size, frame, helpBitmap, this);
    addHelpTexts();
    hideHelpSpot =
        new QzHotSpot(CRect(0, cHelpTopStrip, size.right, size.bottom), this, tag_HideHelp);
    helpPage->addView(hideHelpSpot);

    if (!frame->isOpen())
    {
        close();
        return false;
    }
    // Every value as it is now, also those changed while the editor was
    // closed or while it was being built.
    for (std::int32_t index = 0; index < par_NumOfParams; ++index)
        setParameter(index, plugin->getParameter(index));
    showChangedParameters();
    return true;
}

CCoord QzTymporaEditor::valueDisplayWidth(std::int32_t index) const
{
    const QzFont font(qzStandardFontSize(kNormalFontVerySmall), kNormalFace);
    int widest = 0;
    for (int k = 0; k <= cValueTextProbes; ++k)
    {
        char text[64] = {};
        plugin->getParameterDisplayAt(index, static_cast<float>(k) / cValueTextProbes, text);
        widest = std::max(widest, font.getStringWidth(text));
    }
    // One pixel more for a glyph reaching past its advance.
    return widest + 1 + 2 * cValueTextInset;
}

void QzTymporaEditor::addParameterCell(int cell, std::int32_t index, const CPoint& origin)
{
    const CCoord x = origin.x, y = origin.y;
    const CCoord trackWidth = bitmapWidthOf(sliderTrackBitmap);
    const CCoord sliderTop = y + qzStandardFontSize(kNormalFont);
    const float defaultValue = normalisedDefault(index);
    const float value = plugin->getParameter(index);

    const CRect displayRect(x + trackWidth - valueDisplayWidth(index), y + 1, x + trackWidth,
                            y + qzStandardFontSize(kNormalFontSmaller) + 2);
    auto* display = new CParamDisplay(displayRect, background, 0);
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setBackColor(kWhiteCColor);
    display->setHoriAlign(kRightText);
    display->setTextInset(cValueTextInset);
    display->setBackOffset(CPoint(displayRect.left, displayRect.top));
    display->setDefaultValue(defaultValue);
    display->setValue(value);
    display->setStringConvert(paramStringConvert, &cellTextBindings[cell]);
    // The value display takes the wheel and double clicks for the cell.
    display->setListener(mainPage);
    display->setTag(tag_FirstGridCell + cell);
    mainPage->addView(display);

    char text[64];
    cellLabelText(index, text, true);
    auto* label = new QzTextLink(CRect(x - 1, y, x, sliderTop), text, kNormalFontSmaller,
                                 kBlackCColor, kBoldFace, kLeftText, true);
    mainPage->addView(label);

    auto* slider = new CHorizontalSlider(
        CRect(x, sliderTop, x + trackWidth, sliderTop + bitmapHeightOf(sliderTrackBitmap)),
        mainPage, tag_FirstGridCell + cell, x, x + trackWidth - bitmapWidthOf(sliderHandleBitmap),
        sliderHandleBitmap, sliderTrackBitmap, CPoint(0, 0), kLeft);
    slider->setTransparency(true);
    slider->setDrawTransparentHandle(true);
    slider->setDefaultValue(defaultValue);
    slider->setValue(value);
    slider->setZoomFactor(cSliderZoomFactor);
    mainPage->addView(slider);

    cellDisplays[cell] = display;
    cellLabels[cell] = label;
    cellSliders[cell] = slider;
    setWheelSteps(cell, index);
}

void QzTymporaEditor::addChannelCell(const CPoint& origin)
{
    const CCoord x = origin.x, y = origin.y;
    const CCoord trackWidth = bitmapWidthOf(sliderTrackBitmap);
    const CCoord sliderTop = y + qzStandardFontSize(kNormalFont);
    const float defaultValue = channelParameter.normalize(channelParameter.defaultValue);
    const float value = channelParameter.normalize(static_cast<float>(firstShownChannel.load()));

    channelLabel = new QzTextLink(CRect(x - 1, y, x, sliderTop), channelParameter.name,
                                  kNormalFontSmaller, kBlackCColor, kBoldFace, kLeftText, true);
    mainPage->addView(channelLabel);

    const CRect displayRect(x + trackWidth - cValueDisplayWidth, y + 1, x + trackWidth,
                            y + qzStandardFontSize(kNormalFontSmaller) + 2);
    channelDisplay = new CParamDisplay(displayRect, background, 0);
    channelDisplay->setFont(kNormalFontVerySmall);
    channelDisplay->setFontColor(kBlackCColor);
    channelDisplay->setBackColor(kWhiteCColor);
    channelDisplay->setHoriAlign(kRightText);
    channelDisplay->setBackOffset(CPoint(displayRect.left, displayRect.top));
    channelDisplay->setDefaultValue(defaultValue);
    channelDisplay->setValue(value);
    channelDisplay->setStringConvert(channelStringConvert, this);
    mainPage->addView(channelDisplay);

    channelSlider = new CHorizontalSlider(
        CRect(x, sliderTop, x + trackWidth, sliderTop + bitmapHeightOf(sliderTrackBitmap)),
        mainPage, tag_FirstShownChannel, x, x + trackWidth - bitmapWidthOf(sliderHandleBitmap),
        sliderHandleBitmap, sliderTrackBitmap, CPoint(0, 0), kLeft);
    channelSlider->setTransparency(true);
    channelSlider->setDrawTransparentHandle(true);
    channelSlider->setDefaultValue(defaultValue);
    channelSlider->setValue(value);
    channelSlider->setZoomFactor(cSliderZoomFactor);
    const float channelStep = 1.0f / static_cast<float>(cNumOfChannelSteps);
    channelSlider->setWheelInc(channelStep, channelStep);
    mainPage->addView(channelSlider);
}

void QzTymporaEditor::addHelpTexts()
{
    char name[64] = {};
    plugin->getEffectName(name);
    char version[48] = {};
    gVersion.format(version);
    if (isDebugBuild())
        std::strcat(version, " (debug)");
    char mail[512] = {};
    if (!emailAddress.empty())
        std::snprintf(mail, sizeof(mail), "mailto:%s?subject=%s%%20%s", emailAddress.c_str(), name,
                      version);

    struct HelpText
    {
        CCoord left, top;
        const char* text;
        const char* link;
    };
    const HelpText texts[4] = {{66, 2, name, nullptr},
                               {66, 17, version, nullptr},
                               {217, 2, webAddress.c_str(), webAddress.c_str()},
                               {217, 17, emailAddress.c_str(), mail}};
    for (int i = 0; i < 4; ++i)
    {
        helpTexts[i] = new QzTextLink(CRect(texts[i].left, texts[i].top, 0, -2), texts[i].text,
                                      kNormalFont, kBlackCColor, kNormalFace, kLeftText, true);
        if (texts[i].link != nullptr && texts[i].link[0] != 0)
            helpTexts[i]->setLink(texts[i].link);
        helpPage->addView(helpTexts[i]);
    }
}

void QzTymporaEditor::close()
{
    // Closing the window drops an open value field unapplied.
    valueEntryCell = -1;
    for (QzPage** page : {&mainPage, &helpPage})
        if (*page != nullptr && !(*page)->isShown())
        {
            (*page)->removeAll(true);
            (*page)->forget();
            *page = nullptr;
        }
    delete frame;
    frame = nullptr;
    for (QzPage** page : {&mainPage, &helpPage})
        if (*page != nullptr)
        {
            (*page)->removeAll(false);
            (*page)->forget();
            *page = nullptr;
        }
    showHelpSpot = hideHelpSpot = nullptr;
    for (int i = 0; i < cNumOfShownChannels; ++i)
    {
        filterDisplays[i] = nullptr;
        envelopeDisplays[i] = nullptr;
        filterTitles[i] = nullptr;
        triggerTitles[i] = nullptr;
    }
    for (int j = 0; j < cNumOfGridCells; ++j)
    {
        cellSliders[j] = nullptr;
        cellDisplays[j] = nullptr;
        cellLabels[j] = nullptr;
    }
    for (QzTextLink*& text : helpTexts)
        text = nullptr;
    channelSlider = nullptr;
    channelDisplay = nullptr;
    channelLabel = nullptr;
    valueEntry = nullptr;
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
    char text[64];
    for (int j = 0; j < cNumOfGridCells; ++j)
    {
        const std::int32_t index = gridMap[j].load();
        const float defaultValue = normalisedDefault(index);
        const float value = plugin->getParameter(index);
        cellLabelText(index, text, false);
        cellLabels[j]->setText(text);
        // setText leaves the label clean; values that happen to be equal
        // would not redraw it otherwise.
        cellLabels[j]->setDirty(true);
        cellSliders[j]->setDefaultValue(defaultValue);
        cellDisplays[j]->setDefaultValue(defaultValue);
        cellSliders[j]->setValue(value);
        cellDisplays[j]->setValue(value);
        setWheelSteps(j, index);
        // The text comes from the new parameter even when the value is equal.
        cellDisplays[j]->setDirty(true);
    }
    for (int i = 0; i < cNumOfShownChannels; ++i)
        rebindStrip(i);
}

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
        for (std::uint32_t bits = changedParameters[w].exchange(0, std::memory_order_acq_rel);
             bits != 0; bits &= bits - 1)
            shown |= showParameter(w * 32 + __builtin_ctz(bits));
    }
    if (shown)
        postUpdate();
}

bool QzTymporaEditor::showParameter(std::int32_t index)
{
    const std::int32_t j = findShownParameter(index);
    if (j == cNumOfGridCells)
        return false;
    const float v = plugin->getParameter(index);
    cellSliders[j]->setValue(v);
    cellDisplays[j]->setValue(v);
    const int strip = index % cNumOfBands - firstShownChannel.load();
    if (index < par_AudioInputGain && strip >= 0 && strip < cNumOfShownChannels)
    {
        if (index >= par_FilterXType && index < par_FilterXCutoff)
            setFilterDisplayEntry(strip, cFilterEntryType, v);
        else if (index >= par_FilterXCutoff && index < par_FilterXQ)
            setFilterDisplayEntry(strip, cFilterEntryCutoff, v);
        else if (index >= par_FilterXQ && index < par_FilterXGain)
            setFilterDisplayEntry(strip, cFilterEntryQ, v);
        else if (index >= par_FilterXGain && index < par_EnvFollowerXAttack)
            setFilterDisplayEntry(strip, cFilterEntryGain, v);
        else if (index >= par_TriggerXThreshold && index < par_TriggerXHysteresis)
            setEnvelopeDisplayEntry(strip, cEnvelopeEntryThreshold, v);
        else if (index >= par_TriggerXHysteresis && index < par_TriggerXMinimumIOT)
            setEnvelopeDisplayEntry(strip, cEnvelopeEntryHysteresis, v);
        else if (index >= par_TriggerXMinimumIOT && index < par_DrumXMIDINoteNumber)
            setEnvelopeDisplayEntry(strip, cEnvelopeEntryMinimumIot, v);
    }
    return true;
}

void QzTymporaEditor::valueChanged(CDrawContext* context, CControl* control)
{
    if (control == valueEntry && valueEntry != nullptr)
    {
        finishValueEntry();
        return;
    }
    const long t = control->getTag();
    if (t < 0)
        return;
    if (t >= tag_FirstGridCell && t < tag_FirstGridCell + cNumOfGridCells)
    {
        plugin->setParameterAutomated(gridMap[t - tag_FirstGridCell].load(), control->getValue());
        // The control takes the value as the plug-in stored it (snapped to
        // its step) at once, not only at the next idle.
        showChangedParameters();
        return;
    }
    if (t >= tag_FilterCutoff && t < tag_FilterCutoff + cNumOfShownChannels)
    {
        sendFilterDisplay(static_cast<int>(t - tag_FilterCutoff));
        showChangedParameters();
        return;
    }
    if (t >= tag_TriggerThreshold && t < tag_TriggerThreshold + cNumOfShownChannels)
    {
        sendEnvelopeDisplay(static_cast<int>(t - tag_TriggerThreshold));
        showChangedParameters();
        return;
    }
    switch (t)
    {
    case tag_FirstShownChannel:
    {
        const std::int32_t n = channelOfValue(control->getValue());
        const float m = channelParameter.normalize(static_cast<float>(n));
        channelDisplay->setValue(m);
        channelSlider->setValue(m);
        if (setFirstShownChannel(n))
            mainPage->update(context);
        break;
    }
    case tag_ShowHelp:
        showHelpPage();
        if (isDebugBuild())
            plugin->dumpPrograms();
        break;
    case tag_HideHelp:
        showMainPage();
        break;
    default:
        break;
    }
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
    showChangedParameters();
    AEffGUIEditor::idle();
    if (mainPage != nullptr && mainPage->isShown())
        markEnvelopeDisplaysDirty();
}

void QzTymporaEditor::doIdleStuff()
{
    if (!inIdleStuff)
        showChangedParameters();
    AEffGUIEditor::doIdleStuff();
}

bool QzTymporaEditor::beginEdit(VstInt32 tag)
{
    const std::int32_t index = parameterOfTag(tag);
    return index >= 0 && AEffGUIEditor::beginEdit(index);
}

bool QzTymporaEditor::endEdit(VstInt32 tag)
{
    const std::int32_t index = parameterOfTag(tag);
    return index >= 0 && AEffGUIEditor::endEdit(index);
}
