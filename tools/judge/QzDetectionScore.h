// How well a converter's notes of one note number match the true hits of
// one or more recordings: counts at two tolerances, timing and velocities.
#pragma once

#include "QzNoteMatch.h"

#include <vector>

struct QzDetectionScore
{
    QzMatchCounts narrow; // at +-20 ms
    QzMatchCounts wide;   // at +-50 ms
    // Note time minus hit time of the pairs at +-50 ms, seconds.
    std::vector<double> offsets;
    // (hit velocity, note velocity) of the pairs at +-50 ms.
    std::vector<std::pair<double, double>> velocities;

    static constexpr double cNarrowSeconds = 0.020;
    static constexpr double cWideSeconds = 0.050;
    static constexpr double cCloseSeconds = 0.005;

    // Adds the notes of one recording against its hits (both in time order).
    void add(const std::vector<QzDetectedNote>& notes, const std::vector<QzTruthHit>& hits);

    // Median of the offsets, seconds (0 without pairs).
    double medianOffset() const;
    // Share of the pairs within cCloseSeconds of their hit (0 without pairs).
    double closeShare() const;
    // Rank correlation of the note velocities with the hit velocities, ties
    // taking their mean rank; 0 with fewer than two pairs or no spread.
    double velocitySpearman() const;
};

// Spearman's rank correlation of the pairs.
double spearman(const std::vector<std::pair<double, double>>& pairs);

// How well open hi-hats are told from closed ones: the true open and closed
// hits and the open and closed notes are paired as one hi-hat (within the
// wide tolerance, in time order as the note matching pairs), and each pair
// counts by the hit's kind and the note's.
struct QzHiHatConfusion
{
    long openHits = 0, closedHits = 0;
    long openAsOpen = 0, openAsClosed = 0;     // paired open hits, by their note
    long closedAsClosed = 0, closedAsOpen = 0; // paired closed hits, by their note

    // Adds one recording's hits and notes of each kind, all in time order.
    void add(const std::vector<QzTruthHit>& openHits, const std::vector<QzTruthHit>& closedHits,
             const std::vector<QzDetectedNote>& openNotes,
             const std::vector<QzDetectedNote>& closedNotes);

    // Share of the paired hits whose note has their kind (1 without pairs).
    double toldApart() const;
};
