// The plug-in's editor: a 580 x 960 window with two pages. The main page
// shows three of the 24 bands side by side (QzBandStrip: a filter display
// and an envelope display each, with their titles), the parameter grid
// (QzParameterGrid: 62 cells for the 19 per-band parameters of the three
// bands shown and the 5 globals, and the "First shown channel" cell
// choosing the bands), the value field for typed values (QzValueField) and
// the title bar, whose "Help" button (and every click on the bar) opens the
// help page (QzHelpPage), which documents every parameter, carries the
// name, version, web and e-mail texts, and returns to the main page with
// its "Back" button or a click below its top texts. The editor holds the panels, the tag plan and
// the bindings, and passes values between the controls and the plug-in.
//
// The editor knows the plug-in only through QzEditedPlugin. The plug-in
// owns every parameter value; the editor keeps none except the first shown
// channel. Changes reach the editor through setParameter, which only marks
// the parameter changed; idle reads the marked values from the plug-in and
// shows them. User edits leave it through the plug-in's editParameter and
// the edit gestures.
//
// Threads: open, close, idle, valueChanged, drawing and everything that
// touches a control run on the host's user-interface thread. setParameter
// and refreshDisplays may come from any thread, also the host's audio
// thread while the editor draws or closes: they only set atomic flags.
#pragma once

#include "AEffGUIEditor.h"
#include "CControlListener.h"
#include "QzBandStrip.h"
#include "QzEditedPlugin.h"
#include "QzEditorLink.h"
#include "QzNativeWindow.h"
#include "QzParameterGrid.h"
#include "QzParameterIndex.h"
#include "QzValueField.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

class CBitmap;
class CHorizontalSlider;
class CParamDisplay;
class CTextEdit;
class QzButton;
class QzEnvelopeDisplay;
class QzFilterDisplay;
class QzHeadlessWindow;
class QzHelpPage;
class QzHotSpot;
class QzPage;
class QzTextLink;

class QzTymporaEditor : public AEffGUIEditor, public CControlListener, public QzEditorLink
{
public:
    static constexpr int cNumOfShownChannels = QzBandStrip::cNumOfStrips;
    static constexpr int cNumOfGridCells = QzParameterGrid::cNumOfCells;
    static constexpr int cNumOfDisplayTags = 24;
    static constexpr int cNumOfChannelSteps = QzChannelCell::cNumOfChannelSteps;

    // Resource numbers of the artwork.
    enum
    {
        cBitmapHelp = 101,
        cBitmapBackground = 102,
        cBitmapFilterAxes = 103,
        cBitmapEnvelopeAxes = 104,
        cBitmapLargeMarker = 106,
        cBitmapSliderHandle = 107,
        cBitmapSliderTrack = 108,
        cBitmapSmallMarker = 109
    };

    // The tag plan: display tags are group + strip (QzBandStrip::tagOf).
    enum
    {
        tag_FilterType = 0,
        tag_FilterCutoff = 3,
        tag_FilterQ = 6,
        tag_FilterGain = 9,
        tag_TriggerThreshold = 12,
        tag_TriggerHysteresis = 15,
        tag_TriggerMinimumIOT = 18,
        tag_FirstShownChannel = 21,
        tag_ShowHelp = 22,
        tag_HideHelp = 23,
        tag_FirstGridCell = 24
    };

    // The texts of a cell: the plug-in and the parameter shown.
    using CellTextBinding = QzParameterCell::TextBinding;

    explicit QzTymporaEditor(QzEditedPlugin* plugin);
    ~QzTymporaEditor() override;

    // Builds the window in the host's parent window; false when this machine
    // cannot show one.
    bool open(void* parentWindow) override;
    // Builds the window on the given native window instead (tests and
    // offscreen renders); parentWindow is handed to it.
    bool openOn(std::unique_ptr<QzNativeWindow> window, void* parentWindow);
    // openOn with a headless window; returns that window.
    QzHeadlessWindow* openHeadless();
    void close() override;
    void idle() override;
    // The tracking loop's idle: changes from the host also reach the
    // controls while the user drags one.
    void doIdleStuff() override;

    // Any thread, also while the editor opens or closes: marks the index
    // changed. The next idle on the user-interface thread (or open) reads
    // the plug-in's value and updates the controls showing it; value is not
    // kept, the plug-in's current value is what is shown.
    void setParameter(VstInt32 index, float value) override;
    // Any thread: the displays recompute their layouts for the engine's new
    // sample rate at the next idle, on the user-interface thread.
    void refreshDisplays() override;
    AEffEditor* getHostEditor() override { return this; }

    void valueChanged(CDrawContext* context, CControl* control) override;
    // A double click on a cell's value display opens the value field there.
    bool controlDoubleClicked(CDrawContext* context, CControl* control) override;

    // The value field (QzValueField) over cell j's value display, holding
    // the value text, that takes the keys (from the host or the window).
    // User-interface thread.
    void openValueEntry(int cell);
    CTextEdit* getValueEntry() const { return valueField.getEntry(); }
    // The cell the open value field belongs to, or -1.
    int getValueEntryCell() const { return valueField.getCell(); }
    // Reads text as a value of the parameter (QzValueField::apply); true
    // when it could be read, with one edit gesture for the new value unless
    // the parameter has it already; false and no change otherwise.
    bool applyTypedValue(std::int32_t index, const std::string& text);
    QzValueField& getValueField() { return valueField; }

    // Edit gestures arrive with control tags and reach the host for the
    // parameter behind the tag; tags without a parameter send nothing.
    bool beginEdit(VstInt32 tag) override;
    bool endEdit(VstInt32 tag) override;

    // The web and e-mail addresses of the help page, by default the build
    // settings; an empty one is neither shown nor linked. Taken at the next
    // open.
    void setHelpAddresses(const std::string& web, const std::string& email)
    {
        webAddress = web;
        emailAddress = email;
    }

    // User-interface thread. True when the value changed: every binding and,
    // while the editor is open (on either page), every control is re-bound.
    bool setFirstShownChannel(std::int32_t channel);
    std::int32_t getFirstShownChannel() const { return firstShownChannel.load(); }
    // The first grid cell showing the index, or 62.
    std::int32_t findShownParameter(std::int32_t index) const { return grid.findCell(index); }
    // The parameter behind a tag, or -1.
    std::int32_t parameterOfTag(std::int32_t tag) const;
    std::int32_t getGridMapEntry(int cell) const { return grid.getIndexOfCell(cell); }
    std::int32_t getDisplayTagMapEntry(int tag) const { return displayTagMap[tag].load(); }
    const CellTextBinding& getCellTextBinding(int cell) const { return grid.getTextBinding(cell); }

    // The controls, for tests and tools; null while the editor is closed.
    QzPage* getMainPage() const { return mainPage; }
    QzPage* getHelpPage() const;
    QzHotSpot* getShowHelpSpot() const { return showHelpSpot; }
    QzHotSpot* getHideHelpSpot() const;
    QzButton* getHelpButton() const { return helpButton; }
    QzButton* getBackButton() const;
    CHorizontalSlider* getCellSlider(int cell) const { return grid.getCell(cell).getSlider(); }
    CParamDisplay* getCellDisplay(int cell) const { return grid.getCell(cell).getDisplay(); }
    QzTextLink* getCellLabel(int cell) const { return grid.getCell(cell).getLabel(); }
    CHorizontalSlider* getChannelSlider() const { return grid.getChannelCell().getSlider(); }
    CParamDisplay* getChannelDisplay() const { return grid.getChannelCell().getDisplay(); }
    QzTextLink* getChannelLabel() const { return grid.getChannelCell().getLabel(); }
    QzFilterDisplay* getFilterDisplay(int strip) const { return strips[strip].getFilterDisplay(); }
    QzEnvelopeDisplay* getEnvelopeDisplay(int strip) const
    {
        return strips[strip].getEnvelopeDisplay();
    }
    QzTextLink* getFilterTitle(int strip) const { return strips[strip].getFilterTitle(); }
    QzTextLink* getTriggerTitle(int strip) const { return strips[strip].getTriggerTitle(); }
    QzTextLink* getHelpText(int i) const;
    CBitmap* getBackgroundBitmap() const { return background; }
    bool isUpdatePending() const { return updateFlag.load(); }
    // Any thread. Whether setParameter marked the index and no idle took it.
    bool isParameterPending(std::int32_t index) const;

    // The grid cell's origin (column j mod 3, row j div 3); cell 62 is the
    // "First shown channel" cell.
    CPoint cellOrigin(int cell) const;
    // The left edge of column c.
    CCoord columnLeft(int column) const;
    // Where the "Help" button lies in the title bar, and "Back" on the help
    // page.
    CRect pageButtonRect() const;

    static void paramStringConvert(float value, char* text, void* binding)
    {
        QzParameterCell::paramStringConvert(value, text, binding);
    }

    // The parameter kind shown by grid row r (0..18).
    static std::int32_t kindOfRow(int row) { return QzParameterGrid::kindOfRow(row); }

private:
    void computeBindings();
    void rebindControls();
    // User-interface thread: the marked parameters to the controls.
    void showChangedParameters();
    // User-interface thread: one parameter's value to the controls showing
    // it; false when no control shows it.
    bool showParameter(std::int32_t index);
    void releaseBitmaps();
    void showMainPage();
    void showHelpPage();
    void markEnvelopeDisplaysDirty();
    // Recomputes the displays' layouts when the sample rate changed.
    void updateDisplayLayouts();
    static CCoord bitmapHeightOf(const CBitmap* bitmap);

    QzEditedPlugin* plugin;

    CBitmap* background = nullptr;
    CBitmap* helpBitmap = nullptr;
    CBitmap* filterAxesBitmap = nullptr;
    CBitmap* envelopeAxesBitmap = nullptr;
    CBitmap* largeMarkerBitmap = nullptr;
    CBitmap* smallMarkerBitmap = nullptr;
    CBitmap* sliderHandleBitmap = nullptr;
    CBitmap* sliderTrackBitmap = nullptr;
    QzHotSpot* showHelpSpot = nullptr;
    QzButton* helpButton = nullptr;
    // The panels of the main page.
    QzBandStrip strips[cNumOfShownChannels];
    QzParameterGrid grid;
    QzValueField valueField;
    QzHelpPage* helpPage = nullptr;
    QzPage* mainPage = nullptr;
    // The bindings, of the user-interface thread.
    std::atomic<std::int32_t> firstShownChannel{0};
    std::atomic<std::int32_t> displayTagMap[cNumOfDisplayTags];
    // Bit i % 32 of word i / 32: parameter i changed since an idle showed
    // it. Set by setParameter from any thread, taken on the user-interface
    // thread.
    static constexpr int cChangedWords = (par_NumOfParams + 31) / 32;
    std::atomic<std::uint32_t> changedParameters[cChangedWords] = {};
    // Set by refreshDisplays, taken by the next idle.
    std::atomic<bool> layoutStale{false};
    std::string webAddress;
    std::string emailAddress;
};

// The editor factory the plug-in's entry point hands the plug-in; null when
// the editor cannot be made.
QzEditorLink* qzCreateTymporaEditor(QzEditedPlugin* plugin);
