// Numbering of the parameters, as the rows of QzParameterRows.h give it: the
// 19 specified band kinds, each a group of 24 consecutive indices (kind * 24 +
// band - 1), then the 5 globals; parameters appended later follow them, a
// band kind again as a group of 24. Each enumerator names the first index of
// its row (band 1 of a band kind).
#pragma once

#include "QzParameterRows.h"

#include <cstdint>

// The band kinds before the globals; appended kinds are not counted here.
constexpr int cNumOfBandParams = 19;

enum QzParameterIndex : std::int32_t
{
    par_FilterXType = 0 * cNumOfBands,
    par_FilterXCutoff = 1 * cNumOfBands,
    par_FilterXQ = 2 * cNumOfBands,
    par_FilterXGain = 3 * cNumOfBands,
    par_EnvFollowerXAttack = 4 * cNumOfBands,
    par_EnvFollowerXRelease = 5 * cNumOfBands,
    par_TriggerXThreshold = 6 * cNumOfBands,
    par_TriggerXHysteresis = 7 * cNumOfBands,
    par_TriggerXMinimumIOT = 8 * cNumOfBands,
    par_DrumXMIDINoteNumber = 9 * cNumOfBands,
    par_DrumXMIDIChannel = 10 * cNumOfBands,
    par_DrumXUseMIDIVelocity = 11 * cNumOfBands,
    par_MIDIXCompanderRatio = 12 * cNumOfBands,
    par_MIDIXCompanderThreshold = 13 * cNumOfBands,
    par_MIDIXCompanderGain = 14 * cNumOfBands,
    par_MIDIXState = 15 * cNumOfBands,
    par_AudioXState = 16 * cNumOfBands,
    par_AudioXOutputGain = 17 * cNumOfBands,
    par_BandXState = 18 * cNumOfBands,
    par_AudioInputGain = cNumOfBandParams * cNumOfBands,
    par_AudioOutputGain,
    par_AudioOutputMode,
    par_MIDIOutputGainFactor,
    par_VelocityScanTime,
    // Appended parameters: the first index of each new row, in the rows'
    // order (a band kind's next row starts cNumOfBands further on).
    // Notes sent on the attack of their hits: how far before its trigger a
    // hit's rise is looked for, in milliseconds; less than a sample sends
    // notes at the trigger.
    par_AttackWindow,
    // Velocities from the band's loudest level over this many milliseconds
    // from the hit's rise rather than over the scan window; less than a
    // sample for the scan window.
    par_VelocityAttackTime,
    // The detector extensions, each off at its default.
    par_RetriggerXFall,
    par_RetriggerXDrop = par_RetriggerXFall + cNumOfBands,
    par_RearmXRise = par_RetriggerXDrop + cNumOfBands,
    par_RearmXTime = par_RearmXRise + cNumOfBands,
    par_CrosstalkXGroup = par_RearmXTime + cNumOfBands,
    par_CrosstalkXRatio = par_CrosstalkXGroup + cNumOfBands,
    par_CrosstalkXWindow = par_CrosstalkXRatio + cNumOfBands,
    // The ring note: judged this long after the trigger (0 is off), sent
    // when the envelope has fallen less than the fall below the hit's peak.
    par_RingXTime = par_CrosstalkXWindow + cNumOfBands,
    par_RingXFall = par_RingXTime + cNumOfBands,
    par_RingXNote = par_RingXFall + cNumOfBands,

    // The parameter count follows the rows.
    par_NumOfParams = cParameterTable.getParameterCount()
};

// The detector extensions' band kinds, after the attack globals, the ring
// note's last: a chunk saved without them turns them off.
constexpr int cFirstExtensionIndex = par_RetriggerXFall;
constexpr int cNumOfExtensionKinds = 10;
static_assert(cParameterTable.firstIndexOfRow(cNumOfBandParams + 7) == par_RetriggerXFall &&
                  cParameterTable.groupOf(par_CrosstalkXWindow) == par_CrosstalkXWindow &&
                  cParameterTable.bandOf(par_CrosstalkXWindow + cNumOfBands - 1) == cNumOfBands - 1,
              "the rows give the detector extensions' numbering");
static_assert(par_RingXNote == cFirstExtensionIndex + (cNumOfExtensionKinds - 1) * cNumOfBands,
              "the ring note's kinds end the extensions");

static_assert(par_AudioInputGain == 456 && par_VelocityScanTime == 460,
              "the specified parameters keep their indices");
// Each enumerator names the first index of its row; an appended one gets
// its line here too.
static_assert(cParameterTable.isRowAt(par_FilterXType, "Filter%iType") &&
                  cParameterTable.isRowAt(par_FilterXCutoff, "Filter%iCutoff") &&
                  cParameterTable.isRowAt(par_FilterXQ, "Filter%iQ") &&
                  cParameterTable.isRowAt(par_FilterXGain, "Filter%iGain") &&
                  cParameterTable.isRowAt(par_EnvFollowerXAttack, "EnvFollower%iAttack") &&
                  cParameterTable.isRowAt(par_EnvFollowerXRelease, "EnvFollower%iRelease") &&
                  cParameterTable.isRowAt(par_TriggerXThreshold, "Trigger%iThreshold") &&
                  cParameterTable.isRowAt(par_TriggerXHysteresis, "Trigger%iHysteresis") &&
                  cParameterTable.isRowAt(par_TriggerXMinimumIOT, "Trigger%iMinimumIOT") &&
                  cParameterTable.isRowAt(par_DrumXMIDINoteNumber, "Drum%iMIDINoteNumber") &&
                  cParameterTable.isRowAt(par_DrumXMIDIChannel, "Drum%iMIDIChannel") &&
                  cParameterTable.isRowAt(par_DrumXUseMIDIVelocity, "Drum%iUseMIDIVelocity") &&
                  cParameterTable.isRowAt(par_MIDIXCompanderRatio, "MIDI%iCompanderRatio") &&
                  cParameterTable.isRowAt(par_MIDIXCompanderThreshold,
                                          "MIDI%iCompanderThreshold") &&
                  cParameterTable.isRowAt(par_MIDIXCompanderGain, "MIDI%iCompanderGain") &&
                  cParameterTable.isRowAt(par_MIDIXState, "MIDI%iState") &&
                  cParameterTable.isRowAt(par_AudioXState, "Audio%iState") &&
                  cParameterTable.isRowAt(par_AudioXOutputGain, "Audio%iOutputGain") &&
                  cParameterTable.isRowAt(par_BandXState, "Band%iState"),
              "the band kinds' enumerators name their rows");
static_assert(cParameterTable.isRowAt(par_AudioInputGain, "AudioInputGain") &&
                  cParameterTable.isRowAt(par_AudioOutputGain, "AudioOutputGain") &&
                  cParameterTable.isRowAt(par_AudioOutputMode, "AudioOutputMode") &&
                  cParameterTable.isRowAt(par_MIDIOutputGainFactor, "MIDIOutputGainFactor") &&
                  cParameterTable.isRowAt(par_VelocityScanTime, "VelocityScanTime"),
              "the globals' enumerators name their rows");
static_assert(cParameterTable.isRowAt(par_AttackWindow, "AttackWindow") &&
                  cParameterTable.isRowAt(par_VelocityAttackTime, "VelocityAttackTime") &&
                  cParameterTable.isRowAt(par_RingXTime, "Ring%iTime") &&
                  cParameterTable.isRowAt(par_RingXFall, "Ring%iFall") &&
                  cParameterTable.isRowAt(par_RingXNote, "Ring%iNote"),
              "the appended rows' enumerators name their rows");
