// The editor's value field: a text field over a cell's slider that takes a
// typed value, leaving the cell's label and value text in view. A double
// click on the value opens it with the value text; Return or Enter applies
// what was typed as one edit gesture and closes it, Escape or a click
// elsewhere (or Return on an emptied field) closes it without a change.
// Text it cannot read keeps it open, the text marked (the next key replaces
// it) and a short reason at its right end. A value beyond the parameter's
// range is taken at the nearer end, and the field then says so ("clamped to
// -48.000 dB") for a moment, without taking keys or clicks.
// The field is one control of the main page, empty and out of reach while
// it is closed.
// User-interface thread.
#pragma once

#include "QzGuiTypes.h"

#include <cstdint>
#include <functional>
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
    // How long the note of a clamped value stays, in seconds.
    static constexpr double cNoticeSeconds = 2.0;

    // The field tells listener when an entry ends; edit gestures go to the
    // host through editor's own (not translated) gesture calls.
    QzValueField(QzEditedPlugin* plugin, AEffGUIEditor* editor);

    // Adds the closed field to the page.
    void create(QzPage* page, CControlListener* listener);
    // Opens the field over the slider (slider rectangle) of cell showing
    // parameter index, with the value text, and gives it the keys.
    void open(CFrame* frame, int cell, std::int32_t index, const CRect& slider);
    // The entry ended: applies what was entered, as the field's description
    // says, and closes the field unless the text was unreadable.
    Outcome finish(CFrame* frame);
    // Closes the field (or its note) without a change and has what it
    // covered redrawn.
    void close(CFrame* frame);
    // At every idle: the note of a clamped value goes when its moment is
    // over.
    void idle(CFrame* frame);
    // The editor closed: the page released the field.
    void forget();

    // Reads text as a value of the parameter, as the converter's --set reads
    // it except that a plain number is in the parameter's unit ("120Hz",
    // "120", "-18dB", "5ms", "High pass"), clamped into the range; clamped
    // tells whether it was, reason why a refused text cannot be read.
    Outcome apply(std::int32_t index, const std::string& text, bool& clamped, std::string& reason);

    CTextEdit* getEntry() const { return entry; }
    // The cell the open field belongs to, or -1 (also while the note of a
    // clamped value shows).
    int getCell() const { return cell; }
    // Whether the note of a clamped value shows; the entry holds its text.
    bool isShowingNotice() const { return noticeEnd >= 0.0; }
    // The clock of the notes, in seconds (a steady clock by default).
    void setClock(std::function<double()> secondsNow) { clock = std::move(secondsNow); }

private:
    // Why text is no value of the parameter, in a few words.
    std::string reasonFor(std::int32_t index, const std::string& text) const;
    void showNotice(CFrame* frame, const CRect& where, const std::string& text);

    QzEditedPlugin* plugin;
    AEffGUIEditor* editor;
    CTextEdit* entry = nullptr;
    int cell = -1;
    std::int32_t index = -1;
    // When the shown note goes, on clock's scale; negative: no note.
    double noticeEnd = -1.0;
    std::function<double()> clock;
};
