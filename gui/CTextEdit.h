// The stock text field: one line of text typed from the keys while it is
// the frame's focus view, shown on the back colour inside a frame with a
// caret at its end. The text it starts with is shown selected: the first
// typed character replaces it, Backspace empties it. Printable characters
// are appended (up to a maximum length), Backspace takes the last one away; Return or Enter ends
// the entry as entered, Escape or losing the focus (a click elsewhere) as cancelled. Either way the
// listener hears valueChanged once and reads getOutcome and getText. While focused the field uses
// every key, so that typing does not reach the host's shortcuts. A listener that cannot take
// what was entered may let the entry go on (resumeEditing) with a note that says why.
// User-interface thread only.
#pragma once

#include "CControl.h"

#include <string>

class CTextEdit : public CControl
{
public:
    enum Outcome
    {
        kNotEnded,
        kEntered,
        kCancelled
    };

    static constexpr size_t cMaxLength = 31;

    CTextEdit(const CRect& size, CControlListener* listener, long tag);

    void draw(CDrawContext* context) override;
    // Presses inside the field keep it as it is.
    void mouse(CDrawContext* /*context*/, CPoint& /*where*/) override {}
    bool onKeyDown(CDrawContext* context, VstKeyCode& key) override;
    bool onKeyUp(CDrawContext* context, VstKeyCode& key) override;
    void takeFocus() override;
    void looseFocus() override;

    // Starts an entry with text; the outcome is kNotEnded until it ends.
    // Also clears the note.
    void setText(const std::string& text);
    // After an entry ended: the entry goes on with the same text, shown
    // selected (the first typed character replaces it), if the field still
    // has the focus.
    void resumeEditing();
    // A short note drawn at the field's right end while it is edited, until
    // the next key changes the text; empty for none.
    void setNote(const std::string& note);
    const std::string& getNote() const { return note; }
    // Whether the text is shown selected.
    bool isSelected() const { return selected; }
    const std::string& getText() const { return text; }
    Outcome getOutcome() const { return outcome; }
    bool isEditing() const { return editing; }

    void setFont(int font) { fontId = font; }
    void setFontColor(CColor c) { fontColour = c; }
    void setBackColor(CColor c) { backColour = c; }
    void setFrameColor(CColor c) { frameColour = c; }
    void setNoteColor(CColor c) { noteColour = c; }

private:
    void end(CDrawContext* context, Outcome how);

    std::string text;
    std::string note;
    Outcome outcome = kNotEnded;
    bool editing = false;
    bool selected = false;
    int fontId = kNormalFontVerySmall;
    CColor fontColour = kBlackCColor;
    CColor backColour = kWhiteCColor;
    CColor frameColour = kBlackCColor;
    CColor selectionColour = {180, 200, 240, 255};
    CColor noteColour = {170, 40, 40, 255};
};
