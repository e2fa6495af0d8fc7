// One cell of the editor's parameter grid: the parameter's name and unit,
// its value text at the right and a slider below, all three on the main
// page. The cell shows whichever parameter its text binding names; the
// editor rewrites the binding when other bands are shown and then rebinds
// the cell. The controls exist between the editor's open and close; the
// cell only addresses them, the page owns them.
// User-interface thread, except the value display's text conversion, which
// reads the binding.
#pragma once

#include "QzGuiTypes.h"

#include <atomic>
#include <cstdint>

class CBitmap;
class CControl;
class CHorizontalSlider;
class CParamDisplay;
class QzEditedPlugin;
class QzPage;
class QzParameter;
class QzTextLink;

class QzParameterCell
{
public:
    // What a cell's value display shows: the plug-in's text for the current
    // value of the parameter index. The index is rewritten on the
    // user-interface thread and read by the display.
    struct TextBinding
    {
        QzEditedPlugin* plugin = nullptr;
        std::atomic<std::int32_t> index{0};
    };

    // The artwork every cell is drawn with: the window background (behind
    // the value text) and the slider's handle and track.
    struct Artwork
    {
        CBitmap* background;
        CBitmap* sliderHandle;
        CBitmap* sliderTrack;
    };

    // The value display, the label and the slider, added to the page in this
    // order at the cell's origin (the label's top-left). Slider and display
    // report to the page with tag.
    void create(QzPage* page, const Artwork& artwork, TextBinding* binding, long tag,
                const CPoint& origin);
    // After the binding changed: label, defaults, values and wheel steps of
    // the parameter it names now.
    void rebind();
    // The normalised value to the slider and the value display.
    void showValue(float value);
    // The editor closed: the page released the controls.
    void forget();

    CHorizontalSlider* getSlider() const { return slider; }
    CParamDisplay* getDisplay() const { return display; }
    QzTextLink* getLabel() const { return label; }

    // The value display's text conversion: the plug-in's text of the bound
    // parameter's current value (the value passed is not used).
    static void paramStringConvert(float value, char* text, void* binding);
    // The label of a parameter: its name, its unit in parentheses if it has
    // one, and (withSpaces) two blanks after it.
    static void labelText(const QzParameter& facts, char* text, bool withSpaces);

private:
    // One step of a whole-number parameter, else a hundredth of the range (a
    // thousandth with Shift).
    void setWheelSteps(const QzParameter& facts);
    // As wide as the parameter's widest value text and the text inset on
    // both sides, so that the label has all the room left of it.
    CCoord valueDisplayWidth(std::int32_t index) const;
    float normalisedDefault(std::int32_t index) const;

    TextBinding* binding = nullptr;
    CParamDisplay* display = nullptr;
    QzTextLink* label = nullptr;
    CHorizontalSlider* slider = nullptr;
};
