// How well detected notes of one note number match the true hits: each
// detected note pairs with at most one hit and each hit with at most one
// note, when they lie within the tolerance of each other. Pairing goes in
// time order, a note taking the earliest unpaired hit in reach, which for
// points on a line pairs as many as any assignment can. A note paired with
// an optional hit counts neither as found nor as false, and an optional hit
// left alone is not missed.
#pragma once

#include "QzGroundTruth.h"

#include <vector>

struct QzDetectedNote
{
    double seconds = 0.0;
    int velocity = 0;
    // Where the band triggered, when seconds is the note moved onto its
    // hit's attack; otherwise the same as seconds.
    double triggerSeconds = 0.0;
};

struct QzMatchCounts
{
    long truePositives = 0;
    long falsePositives = 0;
    long falseNegatives = 0;

    void add(const QzMatchCounts& other);
    double precision() const;
    double recall() const;
    // 2PR/(P+R); 1 when there are neither hits nor notes.
    double fMeasure() const;
};

struct QzMatchResult
{
    QzMatchCounts counts;
    // Note time minus hit time of every pair, seconds.
    std::vector<double> offsets;
    // (hit velocity, note velocity) of every pair.
    std::vector<std::pair<double, double>> velocities;
};

// notes and hits in time order; shiftSeconds is added to every note first.
QzMatchResult matchNotes(const std::vector<QzDetectedNote>& notes,
                         const std::vector<QzTruthHit>& hits, double toleranceSeconds,
                         double shiftSeconds = 0.0);

// Median of values (0 for none); the values are reordered.
double median(std::vector<double>& values);
// Pearson correlation of the pairs; 0 with fewer than two or no spread.
double correlation(const std::vector<std::pair<double, double>>& pairs);
