// Where the fitting tool finds the plug-in's parameters: the band parameters
// it touches and two globals, by the plug-in's own names, so that the tool
// depends on the names only and not on the order of the parameter table.
#pragma once

#include "QzPluginHost.h"

constexpr int cBands = 24;
constexpr int cMidiNotes = 128;

// The band parameters the tool touches; the first cSearched are the ones
// the search varies.
enum Kind
{
    kType,
    kCutoff,
    kQ,
    kGain,
    kAttack,
    kRelease,
    kThreshold,
    kHysteresis,
    kMinimumIot,
    kNote,
    kChannel,
    kUseVelocity,
    kRatio,
    kCompanderThreshold,
    kCompanderGain,
    kMidiState,
    kAudioState,
    kBandState,
    cKinds
};
constexpr int cSearched = 9;
// The searched settings as the report names them.
extern const char* const cKindTitles[cSearched];
constexpr int cFilterTypes = 4;

// The band parameters of the detector extensions, which a second stage of
// the search sets: retrigger cancel, re-arm on a new attack and crosstalk
// cancel.
enum DetectorKind
{
    kRetriggerFall,
    kRetriggerDrop,
    kRearmRise,
    kRearmTime,
    kCrosstalkGroup,
    kCrosstalkRatio,
    kCrosstalkWindow,
    cDetectorKinds
};
// The detector settings as the report names them.
extern const char* const cDetectorKindTitles[cDetectorKinds];

struct QzFitLayout
{
    VstInt32 band[cKinds][cBands];
    VstInt32 outputMode = -1;
    VstInt32 scanTime = -1;
    // Settings a plug-in may lack (one built before them): -1 then.
    VstInt32 attackWindow = -1;
    VstInt32 velocityAttackTime = -1;
    // The detector extensions of every band; all -1 for a plug-in without
    // them.
    VstInt32 detector[cDetectorKinds][cBands];
    bool hasDetector() const { return detector[0][0] >= 0; }

    // Finds every index by name in the hosted plug-in; a plug-in without
    // one of them is not QzTympora (QzToolError).
    static QzFitLayout find(QzPluginHost& host);
};
