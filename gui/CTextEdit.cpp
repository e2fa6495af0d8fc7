/*
 * Keeps a one-line entry and its state from focus to outcome. takeFocus opens the entry, keys
 * change the text, and Return, Enter, Escape or a lost focus all finish through end, which tells
 * the listener. setText prepares text and selection but does not open the entry; keys are refused
 * until takeFocus or resumeEditing has set editing. The selection covers the whole text or
 * nothing, and the caret is drawn only without it.
 */
#include "CTextEdit.h"

#include "CDrawContext.h"

CTextEdit::CTextEdit(const CRect& size, CControlListener* listener, long tag)
    : CControl(size, listener, tag)
{
}

void CTextEdit::setText(const std::string& newText)
{
    text = newText.substr(0, cMaxLength);
    note.clear();
    selected = !text.empty();
    outcome = kNotEnded;
    setDirty(true);
}

void CTextEdit::resumeEditing()
{
    // end changes no state after calling the listener, so a call made from inside valueChanged
    // lasts.
    editing = true;
    selected = !text.empty();
    outcome = kNotEnded;
    setDirty(true);
}

void CTextEdit::setNote(const std::string& newNote)
{
    note = newNote;
    setDirty(true);
}

void CTextEdit::takeFocus()
{
    editing = true;
    outcome = kNotEnded;
    setDirty(true);
}

void CTextEdit::looseFocus()
{
    // An entry already ended by Return or Escape is not reported a second time when the focus
    // goes.
    if (editing)
        end(nullptr, kCancelled);
}

void CTextEdit::end(CDrawContext* context, Outcome how)
{
    // The state is complete before the listener runs, since it may read the outcome or resume the
    // entry. After a lost focus the context it receives is null.
    editing = false;
    outcome = how;
    setDirty(true);
    if (listener != nullptr)
        listener->valueChanged(context, this);
}

bool CTextEdit::onKeyDown(CDrawContext* context, VstKeyCode& key)
{
    if (!editing)
        return false;
    if (key.virt == VKEY_RETURN || key.virt == VKEY_ENTER)
        end(context, kEntered);
    else if (key.virt == VKEY_ESCAPE)
        end(context, kCancelled);
    else if (key.virt == VKEY_BACK)
    {
        if (selected)
            text.clear();
        else if (!text.empty())
            text.pop_back();
        selected = false;
        note.clear();
        setDirty(true);
    }
    else if (key.virt == 0 && key.character >= 32 && key.character < 127 &&
             !(key.modifier & (MODIFIER_CONTROL | MODIFIER_COMMAND)))
    {
        if (selected)
            text.clear();
        selected = false;
        // At 31 characters a further one is dropped, though the key still counts as used and
        // clears the note.
        if (text.size() < cMaxLength)
            text.push_back(static_cast<char>(key.character));
        note.clear();
        setDirty(true);
    }
    // Keys that change nothing count as used too.
    return true;
}

bool CTextEdit::onKeyUp(CDrawContext* /*context*/, VstKeyCode& /*key*/)
{
    return editing;
}

void CTextEdit::draw(CDrawContext* context)
{
    if (size.isEmpty())
    {
        setDirty(false);
        return;
    }
    context->setFillColor(backColour);
    context->fillRect(size);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(frameColour);
    context->drawRect(size);
    const CRect inner(size.left + 2, size.top + 1, size.right - 2, size.bottom - 1);
    context->setFont(fontId, 0, kNormalFace);
    context->setFontColor(fontColour);
    // The end of a text longer than the field stays in view.
    const CCoord width = static_cast<CCoord>(context->getStringWidth(text.c_str()));
    CRect textRect = inner;
    // Shifts a long text left so that its end shows. With inner from 10 to 60 and a width of 70,
    // left becomes -12, the text ends at 58 and the caret stands at 59.
    if (width > inner.width() - 2)
        textRect.left = inner.right - 2 - width;
    CRect savedClip;
    context->getClipRect(savedClip);
    // Keeps shifted text off the frame and within the clip the caller had set, which is put back
    // at the end.
    CRect clip = inner;
    clip.bound(savedClip);
    context->setClipRect(clip);
    if (selected && editing)
    {
        context->setFillColor(selectionColour);
        context->fillRect(CRect(textRect.left, inner.top, textRect.left + width + 1, inner.bottom));
    }
    context->drawString(text.c_str(), textRect, false, kLeftText);
    if (editing && !note.empty())
    {
        context->setFontColor(noteColour);
        context->drawString(note.c_str(),
                            CRect(inner.left, inner.top, inner.right - 1, inner.bottom), false,
                            kRightText);
    }
    if (editing && !selected)
    {
        const CCoord caret = textRect.left + width + 1;
        context->setFrameColor(fontColour);
        context->moveTo(CPoint(caret, inner.top + 1));
        context->lineTo(CPoint(caret, inner.bottom - 1));
    }
    context->setClipRect(savedClip);
    setDirty(false);
}
