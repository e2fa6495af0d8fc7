// A recording the fitting tool fits on or judges by: its audio in memory,
// both channels (a mono file on both), and its ground truth; and the
// tolerances by which detected notes are matched to the true hits.
#pragma once

#include "QzFitOptions.h"
#include "QzGroundTruth.h"

#include "QzOnsetRefiner.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

constexpr double cTightTolerance = 0.020;
constexpr double cLooseTolerance = 0.050;

struct QzRecording
{
    std::string audioPath;
    float sampleRate = 0;
    std::vector<float> left, right;
    QzGroundTruth truth;
    // The recording's transients, to move notes onto the attacks; null
    // with --no-attack.
    std::shared_ptr<QzOnsetRefiner> attacks;
    // A session's track: which of a pass's notes of a note number (seconds
    // ascending) its bleed rejection keeps; empty otherwise. Called from the
    // passes' threads at once.
    std::function<std::vector<bool>(int note, const std::vector<double>& seconds)> bleed;
    // The level its loudest hits reach as the program hears it (dB; see
    // QzLevelCalibration.h), -HUGE_VAL when it is silent or not scaled.
    double loudHitsDb = -HUGE_VAL;
};

// The level a recording is brought to before the program hears it, and how
// that level is measured.
struct QzLevelTarget
{
    double db = QzLevelCalibration::cReferenceLevelDb;
    QzLevelMeasure measure = QzLevelMeasure::Windows;
};

// Reads the audio and the truth (with the options' aliases and minimum
// velocity), the audio brought to the target unless the options say
// --no-level; QzToolError when either cannot be used. Samples that are NaN or
// infinite are taken as silence, and hits after the recording's end and hits
// given twice are left out, each with a warning on err.
QzRecording readRecording(const QzFitRecording& files, const QzFitOptions& options, std::FILE* err,
                          const QzLevelTarget& target = QzLevelTarget());

// The warning of a truth file's hits given twice, unless quiet.
void warnDuplicates(const std::string& path, const QzGroundTruth& truth, bool quiet,
                    std::FILE* err);

// The recording's true hits of note (none when it has no such note).
const std::vector<QzTruthHit>& hitsOf(const QzRecording& recording, int note);
