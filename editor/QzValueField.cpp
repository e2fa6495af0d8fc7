#include "QzValueField.h"

#include "AEffGUIEditor.h"
#include "CFrame.h"
#include "CTextEdit.h"
#include "QzEditedPlugin.h"
#include "QzPage.h"
#include "QzParameter.h"
#include "QzParameterIndex.h"
#include "QzParameterValue.h"

namespace
{

// The field reaches left over the end of the cell's label, which it covers
// while it is open.
constexpr CCoord cFieldWidth = 96;
constexpr int cTextSize = 64;

} // namespace

QzValueField::QzValueField(QzEditedPlugin* plugin, AEffGUIEditor* editor)
    : plugin(plugin), editor(editor)
{
}

void QzValueField::create(QzPage* page, CControlListener* listener)
{
    entry = new CTextEdit(CRect(0, 0, 0, 0), listener, -1);
    entry->setMouseableArea(CRect(0, 0, 0, 0));
    page->addView(entry);
    cell = -1;
}

void QzValueField::open(CFrame* frame, int shownCell, std::int32_t shownIndex, const CRect& display)
{
    if (cell >= 0)
        close(frame);
    const CRect r(display.right - cFieldWidth, display.top - 1, display.right, display.bottom + 1);
    char text[cTextSize] = {};
    index = shownIndex;
    plugin->getValueText(index, text);
    cell = shownCell;
    entry->setViewSize(r);
    entry->setMouseableArea(r);
    entry->setText(text);
    frame->setFocusView(entry);
}

QzValueField::Outcome QzValueField::finish(CFrame* frame)
{
    if (cell < 0)
        return cRefused;
    const std::int32_t edited = index;
    const bool entered = entry->getOutcome() == CTextEdit::kEntered;
    const std::string text = entry->getText();
    close(frame);
    return entered ? apply(edited, text) : cRefused;
}

void QzValueField::close(CFrame* frame)
{
    cell = -1;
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

void QzValueField::forget()
{
    cell = -1;
    entry = nullptr;
}

QzValueField::Outcome QzValueField::apply(std::int32_t parameter, const std::string& text)
{
    if (parameter < 0 || parameter >= par_NumOfParams)
        return cRefused;
    const QzParameter& facts = plugin->getParameterFacts(parameter);
    const QzTextAtValue textAt = [this, parameter](float n)
    {
        char shown[cTextSize] = {};
        plugin->getValueTextAt(parameter, n, shown);
        return std::string(shown);
    };
    QzValueReading reading;
    reading.plainNumberIsReal = true;
    reading.clampToRange = true;
    float normalised = 0.0f;
    std::string error;
    if (!findNormalisedForWritten(text, facts.unit, textAt, reading, normalised, error))
        return cRefused;
    // The host records the value the parameter takes (whole steps stay
    // whole), and hears nothing when the value stays as it is.
    normalised = plugin->renormalizeParameter(parameter, normalised);
    if (normalised == plugin->getParameterValue(parameter))
        return cUnchanged;
    editor->AEffGUIEditor::beginEdit(parameter);
    plugin->editParameter(parameter, normalised);
    editor->AEffGUIEditor::endEdit(parameter);
    return cApplied;
}
