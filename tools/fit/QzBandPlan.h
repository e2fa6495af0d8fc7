// What the fitting tool sets in the plug-in: a band's searched settings with
// its fixed ones, and a plan for all 24 bands of one pass.
#pragma once

#include "QzFitLayout.h"
#include "QzPluginHost.h"

#include <array>

typedef std::array<float, cSearched> QzCandidate;

struct QzBandPlan
{
    bool on = false;
    QzCandidate settings = {};
    // Normalised values of the fixed settings.
    float note = 0, channel = 0, ratio = 0, companderThreshold = 0, companderGain = 0;
    // The note number the band sends (-1: not known), and the note whose
    // bleed rejection in a multitrack session judges its notes (-1: the note
    // it sends).
    int noteNumber = -1;
    int bleedNote = -1;
    // A guard band sends no notes: it only cancels crosstalk in its group.
    bool midi = true;
    // Whether the detector settings below are written with the band;
    // otherwise the band keeps those it has.
    bool detector = false;
    std::array<float, cDetectorKinds> detectorSettings = {};
};
typedef std::array<QzBandPlan, cBands> QzPassPlan;

// The normalised values of the settings a band's search keeps fixed: its
// note, the channel, and a compander that passes velocities unchanged.
struct QzFixedValues
{
    std::array<float, cMidiNotes> noteValue = {};
    float channel = 0, neutralRatio = 0, neutralCompanderThreshold = 0, neutralCompanderGain = 0;

    // A band that is on, with the candidate's settings, on note.
    QzBandPlan bandPlan(const QzCandidate& candidate, int note) const;
};

// Whether the bands of a written plan also sound in the plug-in's audio
// output: not while searching (only notes count), yes in the program the
// tool saves, whose filtered bands a user hears beside the notes.
enum class QzPlanAudio
{
    Silent,
    Mixed
};

// Sets every band to the plan (a band that is off sends nothing and mixes
// nothing) and the output mode to match.
void writeBandPlan(QzPluginHost& host, const QzFitLayout& layout, const QzPassPlan& plan,
                   QzPlanAudio audio);
