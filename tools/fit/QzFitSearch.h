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
