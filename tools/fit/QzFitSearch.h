// The search of band settings: for several notes at once, each note's
// candidates share the 24 bands of a pass; rounds of random candidates, then
// of mutants of the best so far (and, if asked, sweeps of single settings),
// each candidate scored by how its notes match the true hits. Deterministic
// for a seed: the random numbers are the tool's own.
#pragma once

#include "QzBandPlan.h"
#include "QzFitInstances.h"
#include "QzFitOptions.h"
#include "QzProgressBar.h"
#include "QzRandom.h"
#include "QzRecording.h"

#include <map>
#include <vector>

// Standard normal numbers from the search's own generator (Box-Muller), so
// the search is the same everywhere.
double qzGaussian(QzRandom& random);

// What the search maximises for a band: F at +-50 ms plus F at +-20 ms, plus
// a small share of the velocity correlation, which picks among settings that
// catch the hits equally well those that measure their loudness best.
struct QzFitScore
{
    QzMatchCounts tight, loose;
    std::vector<std::pair<double, double>> velocities;
    // One recording's notes against its true hits.
    void add(const std::vector<QzDetectedNote>& notes, const std::vector<QzTruthHit>& hits,
             bool withVelocities);
    double value(double velocityWeight) const
    {
        return loose.fMeasure() + tight.fMeasure() + velocityWeight * correlation(velocities);
    }
};

class QzFitSearch
{
public:
    // velocityWeight is the share of the velocity correlation in the score.
    QzFitSearch(const QzFitOptions& options, const std::vector<QzRecording>& train,
                QzFitInstancePool& instances, const QzFitLayout& layout,
                const std::map<int, double>& shifts, const QzFixedValues& fixedValues,
                double velocityWeight);

    // Searches one band for each of notes at once, slots of the 24 each, and
    // returns the best settings of each. starts (null: none) are tried
    // first; base, when given, holds each recording's notes of the bands
    // already fixed, which count with the candidates' notes. The progress
    // bar counts totalRounds, of which roundsBefore were done before.
    std::vector<QzCandidate> search(const std::vector<int>& notes,
                                    const std::vector<const QzCandidate*>& starts,
                                    const std::vector<QzPassNotes>* base, QzProgressBar& progress,
                                    int roundsBefore, int totalRounds);
    // The same with rounds of its own instead of the options'.
    std::vector<QzCandidate> search(const std::vector<int>& notes,
                                    const std::vector<const QzCandidate*>& starts,
                                    const std::vector<QzPassNotes>* base, QzProgressBar& progress,
                                    int roundsBefore, int totalRounds, int exploreRounds,
                                    int refineRounds);

private:
    QzCandidate randomCandidate(int count);
    QzCandidate mutate(const QzCandidate& parent, double sigma);

    const QzFitOptions& options;
    const std::vector<QzRecording>& train;
    QzFitInstancePool& instances;
    const QzFitLayout& layout;
    const std::map<int, double>& shifts;
    const QzFixedValues& fixedValues;
    double velocityWeight;
    QzRandom random;
    int sweepCount = 0;
};
