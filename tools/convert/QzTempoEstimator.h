// The tempo and the first downbeat of a drum performance, from its notes.
//
// Beats are found where the notes line up best: for a beat period P, every
// note is a unit vector at its phase t / P around a circle, weighted by its
// velocity, and the length of their sum tells how firmly the notes keep to
// a grid of that period (a circular mean, as a phase-locked comb filter
// over the whole performance: it is sharp enough to tell 1 % of tempo over
// a few bars). Notes on the offbeats cancel those on the beats, notes on a
// finer grid do not, so the grid alone prefers the fastest pulse. The beat
// among the pulses is told by the backbeat: kicks on beats 1 and 3 and
// snares on 2 and 4 lie opposite each other at the period of two beats, at
// half and at double the tempo they do not. A performance without both
// kicks and snares is measured on its strongest pulse between 80 and 160
// BPM. The bar's first beat is the beat of the kicks, the one of its two
// that the kicks favour over a whole bar.
//
// Pure computation; one thread.
#pragma once

#include <string>
#include <vector>

class QzTempoEstimator
{
public:
    // The tempi the estimate lies in, beats per minute.
    static constexpr double cMinimumBpm = 60.0;
    static constexpr double cMaximumBpm = 240.0;

    struct Note
    {
        double seconds = 0.0;
        int note = 0;       // General MIDI drum note: 35, 36 kick; 37 to 40 snare
        int velocity = 100; // 1 to 127
    };

    struct Estimate
    {
        bool found = false; // false: too few notes to tell a tempo
        double bpm = 120.0;
        // The first bar's first beat at or after 0 s.
        double firstDownbeatSeconds = 0.0;
        // How firmly the notes keep to the beat grid, 0 to 1.
        double confidence = 0.0;
    };

    // notes in any order.
    static Estimate estimate(const std::vector<Note>& notes);

    // For a summary line: " at 97.3 BPM found from the notes, first
    // downbeat at 0.512 s", or with the tempo written instead when none was
    // found.
    static std::string summaryText(const Estimate& estimate, double writtenBpm);
};
