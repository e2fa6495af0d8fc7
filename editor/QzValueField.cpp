/*
 * Turns typed text into a parameter edit with one text control, moved over a slider to open and
 * shrunk to an empty rectangle to close. create() has to run before open(); finish() then passes
 * the entered text to apply(), which resolves it against the plugin's own value texts and makes
 * the edit. Two members hold the state: cell is 0 or more while an entry runs, noticeEnd is 0 or
 * more while a notice shows, and close() resets both. idle() has to be called regularly for a
 * notice to go away.
 */
#include "QzValueField.h"

#include "AEffGUIEditor.h"
#include "CFrame.h"
#include "CTextEdit.h"
#include "QzEditedPlugin.h"
#include "QzPage.h"
#include "QzParameter.h"
#include "QzParameterIndex.h"
#include "QzParameterValue.h"

#include <chrono>

namespace
{

constexpr int cTextSize = 64;

double steadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool isBlank(const std::string& text)
{
    return text.find_first_not_of(" \t") == std::string::npos;
}

} // namespace

QzValueField::QzValueField(QzEditedPlugin* plugin, AEffGUIEditor* editor)
    : plugin(plugin), editor(editor), clock(steadySeconds)
{
}

void QzValueField::create(QzPage* page, CControlListener* listener)
{
    entry = new CTextEdit(CRect(0, 0, 0, 0), listener, -1);
    entry->setMouseableArea(CRect(0, 0, 0, 0));
    page->addView(entry);
    cell = -1;
    noticeEnd = -1.0;
}

void QzValueField::open(CFrame* frame, int shownCell, std::int32_t shownIndex, const CRect& slider)
{
    // Also clears noticeEnd; left over from an earlier notice, it would make idle() close the new
    // entry when that time ran out.
    if (cell >= 0 || isShowingNotice())
        close(frame);
    char text[cTextSize] = {};
    index = shownIndex;
    plugin->getValueText(index, text);
    cell = shownCell;
    entry->setViewSize(slider);
    entry->setMouseableArea(slider);
    entry->setText(text);
    frame->setFocusView(entry);
}

QzValueField::Outcome QzValueField::finish(CFrame* frame)
{
    // Without an open cell, as during a notice, there is nothing to apply.
    if (cell < 0)
        return cRefused;
    const std::string text = entry->getText();
    if (entry->getOutcome() != CTextEdit::kEntered || isBlank(text))
    {
        // A cancelled or blank entry gives cRefused as unreadable text does, but with the field
        // closed; getCell() tells the two apart.
        close(frame);
        return cRefused;
    }
    bool clamped = false;
    std::string reason;
    // Taken before close() empties the rectangle, since the notice goes in the same place.
    const CRect where = entry->getViewSize();
    const Outcome outcome = apply(index, text, clamped, reason);
    if (outcome == cRefused)
    {
        // The entry goes on while the field has the keys; a click elsewhere
        // took them and ends it.
        if (frame != nullptr && frame->getFocusView() == entry)
        {
            entry->resumeEditing();
            entry->setNote(reason);
        }
        else
            close(frame);
        return outcome;
    }
    close(frame);
    // Follows close(), which would wipe the notice, and also runs for cUnchanged, when the
    // parameter already stood at that end. index outlives close(), so the text read here is the
    // value after the edit.
    if (clamped)
    {
        char shown[cTextSize] = {};
        plugin->getValueText(index, shown);
        const char* unit = plugin->getParameterFacts(index).unit;
        showNotice(frame, where,
                   std::string("clamped to ") + shown + (unit[0] != 0 ? " " : "") + unit);
    }
    return outcome;
}

void QzValueField::showNotice(CFrame* frame, const CRect& where, const std::string& text)
{
    if (frame == nullptr)
        return;
    // The mouseable area stays empty from close(), and cell stays -1.
    entry->setViewSize(where);
    entry->setText(text);
    noticeEnd = clock() + cNoticeSeconds;
}

void QzValueField::close(CFrame* frame)
{
    // Reset before the focus is dropped, so that a finish() called during that finds no open cell
    // and returns.
    cell = -1;
    noticeEnd = -1.0;
    if (entry == nullptr)
        return;
    entry->setViewSize(CRect(0, 0, 0, 0));
    entry->setMouseableArea(CRect(0, 0, 0, 0));
    if (frame != nullptr)
    {
        if (frame->getFocusView() == entry)
            frame->setFocusView(nullptr);
        // What the field covered is drawn again.
        frame->setDirty(true);
    }
}

void QzValueField::idle(CFrame* frame)
{
    // A notice shown at 10.0 s ends at 12.0 s, and an idle at exactly 12.0 already closes it.
    if (isShowingNotice() && !(clock() < noticeEnd))
        close(frame);
}

void QzValueField::forget()
{
    cell = -1;
    noticeEnd = -1.0;
    // A later close() stops at its null check instead of touching the released control.
    entry = nullptr;
}

QzValueField::Outcome QzValueField::apply(std::int32_t parameter, const std::string& text,
                                          bool& clamped, std::string& reason)
{
    clamped = false;
    if (parameter < 0 || parameter >= par_NumOfParams)
    {
        reason = "no parameter";
        return cRefused;
    }
    const QzParameter& facts = plugin->getParameterFacts(parameter);
    const QzTextAtValue textAt = [this, parameter](float n)
    {
        char shown[cTextSize] = {};
        plugin->getValueTextAt(parameter, n, shown);
        return std::string(shown);
    };
    QzValueReading reading;
    reading.plainNumberIsReal = true;
    float normalised = 0.0f;
    std::string error;
    if (!findNormalisedForWritten(text, facts.unit, textAt, reading, normalised, error))
    {
        // Readable only as a value beyond the range: its nearer end.
        reading.clampToRange = true;
        // Tried only after the strict reading failed, so clamped is never set for a value within
        // the range.
        if (!findNormalisedForWritten(text, facts.unit, textAt, reading, normalised, error))
        {
            reason = reasonFor(parameter, text);
            return cRefused;
        }
        clamped = true;
    }
    // The host records the value the parameter takes (whole steps stay
    // whole), and hears nothing when the value stays as it is.
    normalised = plugin->renormalizeParameter(parameter, normalised);
    if (normalised == plugin->getParameterValue(parameter))
        return cUnchanged;
    // The qualified name calls the base class's version even where the editor's class overrides
    // it.
    editor->AEffGUIEditor::beginEdit(parameter);
    plugin->editParameter(parameter, normalised);
    editor->AEffGUIEditor::endEdit(parameter);
    return cApplied;
}

std::string QzValueField::reasonFor(std::int32_t parameter, const std::string& text) const
{
    const std::string unit = plugin->getParameterFacts(parameter).unit;
    char first[cTextSize] = {};
    // The text at the range's lower end stands for the others: if it does not parse as a number,
    // the parameter counts as one shown in texts.
    plugin->getValueTextAt(parameter, 0.0f, first);
    double number = 0.0;
    int decimals = 0;
    // Parameters shown as texts (types, modes, states) take one of them.
    if (!parseDisplayNumber(first, number, decimals))
        return "not one of its values";
    QzParameterValue value;
    std::string error;
    if (!parseParameterValue(text, value, error) || value.kind == QzParameterValue::Text)
        return unit.empty() ? "not a number" : "not a number in " + unit;
    double real = 0.0;
    if (!value.unit.empty() && !realValueInUnit(value, unit, real, error))
        return unit.empty() ? "no unit here" : "give it in " + unit;
    return "not readable";
}
