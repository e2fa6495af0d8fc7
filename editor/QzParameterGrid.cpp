/*
 * Decides which parameter each grid cell shows and passes creation, rebinding and release on to
 * the cells. bind writes the indices and rebind then brings existing controls to them, so bind has
 * to come first.
 */
#include "QzParameterGrid.h"

#include "CParamDisplay.h"

QzParameterGrid::QzParameterGrid(QzEditedPlugin* plugin)
{
    for (QzParameterCell::TextBinding& binding : textBindings)
        binding.plugin = plugin;
    for (auto& entry : gridMap)
        entry.store(0);
}

void QzParameterGrid::bind(std::int32_t firstChannel)
{
    const int perBandCells = cNumOfRows * cNumOfColumns;
    for (int j = 0; j < cNumOfCells; ++j)
    {
        // With firstChannel 4, cell 5 is row 1, column 2 and shows par_FilterXCutoff + 6. Cells
        // from 87 on take cGlobalCells and ignore firstChannel.
        const std::int32_t index =
            j < perBandCells ? cRowKinds[j / cNumOfColumns] + firstChannel + j % cNumOfColumns
                             : cGlobalCells[j - perBandCells];
        // Both copies must agree: the map serves lookups by tag and by parameter, the binding the
        // cell's own text and values.
        gridMap[j].store(index);
        textBindings[j].index.store(index);
    }
}

std::int32_t QzParameterGrid::findCell(std::int32_t index) const
{
    for (int j = 0; j < cNumOfCells; ++j)
        if (gridMap[j].load(std::memory_order_relaxed) == index)
            return j;
    return cNumOfCells;
}

void QzParameterGrid::createCell(int cell, QzPage* page, const QzParameterCell::Artwork& artwork,
                                 long firstTag, const CPoint& origin)
{
    cells[cell].create(page, artwork, &textBindings[cell], firstTag + cell, origin);
}

void QzParameterGrid::rebind()
{
    for (QzParameterCell& cell : cells)
        cell.rebind();
}

void QzParameterGrid::forget()
{
    for (QzParameterCell& cell : cells)
        cell.forget();
    channelCell.forget();
}

int QzParameterGrid::cellOfValueDisplay(const CControl* control) const
{
    // Without the null test, a null control would match the cleared display pointers of a closed
    // editor.
    for (int j = 0; j < cNumOfCells; ++j)
        if (control != nullptr && control == cells[j].getDisplay())
            return j;
    return -1;
}
