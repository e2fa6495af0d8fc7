// The editor's grid of parameter cells: for each of the three bands shown
// one column of the per-band parameters, one row a kind, then the global
// parameters and the "First shown channel" cell. Cell j lies in column
// j mod 3 and row j div 3.
//
// The grid map (which parameter each cell shows) follows the first shown
// channel and lives as long as the editor; the cells' controls exist
// between open and close.
//
// A new row: append its kind to cRowKinds (the grid grows by three cells;
// the window must have room for the row).
// User-interface thread, except where a member says otherwise.
#pragma once

#include "QzChannelCell.h"
#include "QzParameterCell.h"
#include "QzParameterIndex.h"

#include <atomic>
#include <cstdint>

class CControl;

class QzParameterGrid
{
public:
    static constexpr int cNumOfColumns = 3;
    // The per-band kinds by row (first index of the kind): the audio output
    // gain comes before the audio state, as on the help page; the detector
    // extensions last.
    static constexpr std::int32_t cRowKinds[] = {par_FilterXType,
                                                 par_FilterXCutoff,
                                                 par_FilterXQ,
                                                 par_FilterXGain,
                                                 par_EnvFollowerXAttack,
                                                 par_EnvFollowerXRelease,
                                                 par_TriggerXThreshold,
                                                 par_TriggerXHysteresis,
                                                 par_TriggerXMinimumIOT,
                                                 par_DrumXMIDINoteNumber,
                                                 par_DrumXMIDIChannel,
                                                 par_DrumXUseMIDIVelocity,
                                                 par_MIDIXCompanderRatio,
                                                 par_MIDIXCompanderThreshold,
                                                 par_MIDIXCompanderGain,
                                                 par_MIDIXState,
                                                 par_AudioXOutputGain,
                                                 par_AudioXState,
                                                 par_BandXState,
                                                 par_RetriggerXFall,
                                                 par_RetriggerXDrop,
                                                 par_RearmXRise,
                                                 par_RearmXTime,
                                                 par_CrosstalkXGroup,
                                                 par_CrosstalkXRatio,
                                                 par_CrosstalkXWindow,
                                                 par_RingXTime,
                                                 par_RingXFall,
                                                 par_RingXNote};
    static constexpr int cNumOfRows = sizeof(cRowKinds) / sizeof(cRowKinds[0]);
    // The global cells after the per-band rows, in cell order.
    static constexpr std::int32_t cGlobalCells[] = {par_AudioInputGain, par_AudioOutputGain,
                                                    par_VelocityScanTime, par_AudioOutputMode,
                                                    par_MIDIOutputGainFactor};
    static constexpr int cNumOfGlobalCells = sizeof(cGlobalCells) / sizeof(cGlobalCells[0]);
    static constexpr int cNumOfCells = cNumOfRows * cNumOfColumns + cNumOfGlobalCells;

    // Every cell's text binding names plugin.
    explicit QzParameterGrid(QzEditedPlugin* plugin);

    // The grid map for the bands firstChannel + 0, 1, 2.
    void bind(std::int32_t firstChannel);
    // Any thread. The parameter cell shows.
    std::int32_t getIndexOfCell(int cell) const { return gridMap[cell].load(); }
    // Any thread. The first cell showing the index, or cNumOfCells.
    std::int32_t findCell(std::int32_t index) const;

    // The cells at their origins on the page; slider and value display of
    // cell j report with firstTag + j.
    void createCell(int cell, QzPage* page, const QzParameterCell::Artwork& artwork, long firstTag,
                    const CPoint& origin);
    // Every cell to the parameter the grid map names now.
    void rebind();
    // The editor closed.
    void forget();

    QzParameterCell& getCell(int cell) { return cells[cell]; }
    const QzParameterCell& getCell(int cell) const { return cells[cell]; }
    const QzParameterCell::TextBinding& getTextBinding(int cell) const
    {
        return textBindings[cell];
    }
    QzChannelCell& getChannelCell() { return channelCell; }
    const QzChannelCell& getChannelCell() const { return channelCell; }
    // The cell whose value display control is, or -1.
    int cellOfValueDisplay(const CControl* control) const;

    // The parameter kind shown by grid row r: its row of the parameter
    // table.
    static std::int32_t kindOfRow(int row) { return cParameterTable.rowOf(cRowKinds[row]); }

private:
    QzParameterCell cells[cNumOfCells];
    QzParameterCell::TextBinding textBindings[cNumOfCells];
    // Written on the user-interface thread, read from any.
    std::atomic<std::int32_t> gridMap[cNumOfCells];
    QzChannelCell channelCell;
};
