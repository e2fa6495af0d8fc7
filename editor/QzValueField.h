// The editor's value field: a text field over a cell's value display that
// takes a typed value. A double click on the value opens it with the value
// text; Return or Enter applies what was typed as one edit gesture, Escape
// or a click elsewhere closes it without a change. The field is one control
// of the main page, empty and out of reach while it is closed.
// User-interface thread.
#pragma once

#include "QzGuiTypes.h"

#include <cstdint>
#include <string>

class AEffGUIEditor;
class CControlListener;
class CFrame;
class CTextEdit;
class QzEditedPlugin;
class QzPage;

class QzValueField
{
public:
    // What applying a text did.
    enum Outcome
    {
        cRefused,   // unreadable: nothing changed
        cUnchanged, // readable, and the parameter has that value already
        cApplied    // the parameter took the value, inside one edit gesture
    };

    // The field tells listener when an entry ends; edit gestures go to the
    // host through editor's own (not translated) gesture calls.
    QzValueField(QzEditedPlugin* plugin, AEffGUIEditor* editor);

    // Adds the closed field to the page.
    void create(QzPage* page, CControlListener* listener);
    // Opens the field over the value display (display rectangle) of cell
    // showing parameter index, with the value text, and gives it the keys.
    void open(CFrame* frame, int cell, std::int32_t index, const CRect& display);
    // The entry ended: closes the field and applies what was entered, not
    // what was cancelled.
    Outcome finish(CFrame* frame);
    // Closes the field without a change and has what it covered redrawn.
    void close(CFrame* frame);
    // The editor closed: the page released the field.
    void forget();

    // Reads text as a value of the parameter, as the converter's --set reads
    // it except that a plain number is in the parameter's unit ("120Hz",
    // "120", "-18dB", "5ms", "High pass"), clamped into the range.
    Outcome apply(std::int32_t index, const std::string& text);

    CTextEdit* getEntry() const { return entry; }
    // The cell the open field belongs to, or -1.
    int getCell() const { return cell; }

private:
    QzEditedPlugin* plugin;
    AEffGUIEditor* editor;
    CTextEdit* entry = nullptr;
    int cell = -1;
    std::int32_t index = -1;
};
