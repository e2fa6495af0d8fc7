// What the notes of a drum beat show beyond the per-note scores: snare
// notes where the kick and a hi-hat strike together (the snare band hearing
// their sum), ghost snares found, and whether the velocities of ghost notes
// and accents follow the playing.
//
// A strike is a kick hit (36) with a hi-hat hit (42 or 46) within
// cTogetherSeconds and no snare hit (38) within cWideSeconds; a snare note
// counts on it when it lies within cStrikeSeconds of the kick and at least
// cWideSeconds from every snare hit. Ghosts are snare hits below velocity
// cGhostVelocity, accents those of cAccentVelocity and above; they are found
// when a snare note pairs with them at cWideSeconds as the per-note scores
// pair notes and hits (in time order, so a note between a ghost and an
// accent close together pairs with the earlier).
#pragma once

#include "QzGroundTruth.h"

#include <vector>

struct QzBeatScore
{
    long strikes = 0;
    long snareOnStrikes = 0;
    long ghosts = 0, ghostsFound = 0;
    long accents = 0, accentsFound = 0;
    // Note velocity minus hit velocity of the ghosts and accents found.
    std::vector<double> ghostVelocityOffsets, accentVelocityOffsets;

    static constexpr int cKick = 36, cSnare = 38, cClosedHiHat = 42, cOpenHiHat = 46;
    static constexpr double cTogetherSeconds = 0.005;
    static constexpr double cStrikeSeconds = 0.030;
    static constexpr double cWideSeconds = 0.050;
    static constexpr double cGhostVelocity = 50.0;
    static constexpr double cAccentVelocity = 100.0;

    // Adds one recording's notes against its true hits.
    void add(const QzGroundTruth& truth, const QzGroundTruth& notes);

    // Medians of the velocity offsets (0 without any).
    double ghostVelocityOffset() const;
    double accentVelocityOffset() const;
};
