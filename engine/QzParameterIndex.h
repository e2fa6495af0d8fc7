// Numbering of the parameters: 19 per-band kinds, each a group of 24
// consecutive indices (kind * 24 + band - 1), then the 5 globals, then the
// band kinds appended later, again a group of 24 each.
#pragma once

#include <cstdint>

// Fixes the parameter numbers at compile time, with each per-band group starting at a multiple of
// the band count, so band 3 of par_FilterXCutoff is 24 + 3 - 1 = 26.
constexpr int cNumOfBands = 24;
// Must equal the number of groups below: the globals start at this count times 24, so a group
// added without raising it would share indices with them.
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
    // The detector extensions, each off at its default.
    par_RetriggerXDecay,
    par_RetriggerXDrop = par_RetriggerXDecay + cNumOfBands,
    par_RearmXRise = par_RetriggerXDrop + cNumOfBands,
    par_RearmXTime = par_RearmXRise + cNumOfBands,
    par_CrosstalkXGroup = par_RearmXTime + cNumOfBands,
    par_CrosstalkXRatio = par_CrosstalkXGroup + cNumOfBands,
    par_CrosstalkXWindow = par_CrosstalkXRatio + cNumOfBands,
    par_NumOfParams = par_CrosstalkXWindow + cNumOfBands
};

// The first index after the globals and the band kinds from there on.
constexpr int cFirstAppendedIndex = par_RetriggerXDecay;
constexpr int cNumOfAppendedBandKinds = (par_NumOfParams - cFirstAppendedIndex) / cNumOfBands;

static_assert(par_AudioInputGain == 456 && par_VelocityScanTime == 460 &&
                  par_RetriggerXDecay == 461,
              "parameter numbering");
