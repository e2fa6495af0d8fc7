// The editor's keyboard and wheel editing: the value field opened by a
// double click on a cell's value, and the wheel steps of the cells.
#include "QzTymporaEditor.h"

#include "CFrame.h"
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "QzPage.h"
#include "QzParameterRows.h"
#include "QzTympora.h"

#include <string>

namespace
{

// The value field reaches left over the end of the cell's label, which it
// covers while it is open.
constexpr CCoord cValueEntryWidth = 96;
constexpr float cWheelFraction = 0.01f;
constexpr float cFineWheelFraction = 0.001f;
constexpr int cTextSize = 64;

} // namespace

void QzTymporaEditor::setWheelSteps(int cell, std::int32_t index)
{
    float step = cWheelFraction;
    float fineStep = cFineWheelFraction;
    // An integer parameter moves by whole steps.
    const int steps = cParameterTable.steps(index);
    if (steps > 0)
        step = fineStep = 1.0f / static_cast<float>(steps);
    cellSliders[cell]->setWheelInc(step, fineStep);
    cellDisplays[cell]->setWheelInc(step, fineStep);
}

void QzTymporaEditor::addValueEntry()
{
    valueEntry = new CTextEdit(CRect(0, 0, 0, 0), this, -1);
    valueEntry->setMouseableArea(CRect(0, 0, 0, 0));
    mainPage->addView(valueEntry);
    valueEntryCell = -1;
}

bool QzTymporaEditor::controlDoubleClicked(CDrawContext* /*context*/, CControl* control)
{
    for (int j = 0; j < cNumOfGridCells; ++j)
        if (control != nullptr && control == cellDisplays[j])
        {
            openValueEntry(j);
            return true;
        }
    return false;
}

void QzTymporaEditor::openValueEntry(int cell)
{
    if (valueEntry == nullptr || frame == nullptr || cell < 0 || cell >= cNumOfGridCells ||
        mainPage == nullptr || !mainPage->isShown())
        return;
    if (valueEntryCell >= 0)
        closeValueEntry();
    const CRect display = cellDisplays[cell]->getViewSize();
    const CRect r(display.right - cValueEntryWidth, display.top - 1, display.right,
                  display.bottom + 1);
    char text[cTextSize] = {};
    valueEntryIndex = gridMap[cell].load();
    plugin->getParameterDisplay(valueEntryIndex, text);
    valueEntryCell = cell;
    valueEntry->setViewSize(r);
    valueEntry->setMouseableArea(r);
    valueEntry->setText(text);
    frame->setFocusView(valueEntry);
}

void QzTymporaEditor::finishValueEntry()
{
    if (valueEntryCell < 0)
        return;
    const std::int32_t index = valueEntryIndex;
    const bool entered = valueEntry->getOutcome() == CTextEdit::kEntered;
    const std::string text = valueEntry->getText();
    closeValueEntry();
    if (entered)
        applyTypedValue(index, text);
}

void QzTymporaEditor::closeValueEntry()
{
    valueEntryCell = -1;
    if (valueEntry == nullptr)
        return;
    valueEntry->setViewSize(CRect(0, 0, 0, 0));
    valueEntry->setMouseableArea(CRect(0, 0, 0, 0));
    if (frame != nullptr)
    {
        if (frame->getFocusView() == valueEntry)
            frame->setFocusView(nullptr);
        // What the field covered is drawn again.
        frame->setDirty(true);
    }
}

bool QzTymporaEditor::applyTypedValue(std::int32_t index, const std::string& text)
{
    if (index < 0 || index >= par_NumOfParams)
        return false;
    QzValueReading reading;
    reading.plainNumberIsReal = true;
    reading.clampToRange = true;
    float normalised = 0.0f;
    std::string error;
    if (!cParameterTable.readValue(index, text, reading, normalised, error))
        return false;
    // The host records the value the parameter takes (whole steps stay
    // whole), and hears nothing when the value stays as it is.
    normalised = plugin->getEngine().renormalize(index, normalised);
    if (normalised == plugin->getParameter(index))
        return true;
    AEffGUIEditor::beginEdit(index);
    plugin->setParameterAutomated(index, normalised);
    AEffGUIEditor::endEdit(index);
    // The cell shows the value at once, not only at the next idle.
    showChangedParameters();
    return true;
}
