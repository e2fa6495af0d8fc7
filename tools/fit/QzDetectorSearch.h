// The second stage of a fit: the detector extensions of the fitted bands
// (retrigger cancel, re-arm on a new attack, crosstalk cancel), searched on
// top of their fitted filters and envelopes, with each band's threshold,
// hysteresis and minimum time free to move with them. A pass holds groups of
// the whole program, one candidate of every band in each group, so that
// bands that cancel each other's crosstalk are judged together (each group
// a crosstalk group of its own); each band keeps its own best. A band's
// first candidate is its plain fitted self, so the stage never keeps
// settings that score worse on the fitted recordings. Deterministic for a
// seed, whatever the number of threads.
#pragma once

#include "QzBandPlan.h"
#include "QzFitInstances.h"
#include "QzFitOptions.h"
#include "QzProgressBar.h"
#include "QzRandom.h"
#include "QzRecording.h"

#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A band of the program as the first stage fitted it.
struct QzDetectorBand
{
    QzBandPlan fitted;
    int note = 0;       // the truth note it finds
    bool guard = false; // sends no notes; only cancels the others' crosstalk
};

class QzDetectorSearch
{
public:
    // The normalised value at which a parameter shows a real value, or
    // with asText the whole number as its text ("1" of "Off", "1", ...).
    typedef std::function<float(VstInt32 index, double real, bool asText)> Normaliser;

    // The search's coordinates of one band: switches (0 or 1) and settings
    // in [0, 1] over the ranges the search tries, then the plain detector's
    // threshold, hysteresis and minimum time as normalised values.
    enum Dimension
    {
        dRetrigger,
        dFall,
        dDrop,
        dRearm,
        dRise,
        dRiseTime,
        dCrosstalk,
        dRatio,
        dWindow,
        dThreshold,
        dHysteresis,
        dMinimumIot,
        cDimensions
    };
    typedef std::array<float, cDimensions> Candidate;

    QzDetectorSearch(const QzFitOptions& options, const std::vector<QzRecording>& train,
                     QzFitInstancePool& instances, const QzFitLayout& layout,
                     const std::map<int, double>& shifts, const QzFixedValues& fixedValues,
                     double velocityWeight, const Normaliser& normalisedFor);

    // The bands with the settings found, in the same order: each with its
    // detector settings written, in crosstalk group 1 with --crosstalk.
    std::vector<QzBandPlan> search(const std::vector<QzDetectorBand>& bands,
                                   QzProgressBar& progress);

    // After search: per band that is no guard, F at +-50 ms on the fitted
    // recordings of its plain self and of the settings kept.
    const std::vector<std::pair<double, double>>& getImprovement() const { return improvement; }

private:
    struct Mapped
    {
        int kind;                // DetectorKind of the setting
        double low, high;        // the range searched, as the plug-in shows it
        bool logarithmic;        // evenly spaced in the logarithm
        std::vector<float> grid; // normalised values at evenly spaced points
    };

    bool active(int dimension, bool guard) const;
    Candidate plainCandidate(const QzBandPlan& fitted) const;
    Candidate typicalCandidate(const QzBandPlan& fitted) const;
    Candidate randomCandidate(const QzBandPlan& fitted, bool guard);
    Candidate mutate(const Candidate& parent, double sigma, bool guard);
    float normalised(int dimension, float u) const;
    QzBandPlan planOf(const QzBandPlan& fitted, const Candidate& c, int group, bool guard,
                      bool cancelling) const;

    const QzFitOptions& options;
    const std::vector<QzRecording>& train;
    QzFitInstancePool& instances;
    const QzFitLayout& layout;
    const std::map<int, double>& shifts;
    const QzFixedValues& fixedValues;
    double velocityWeight;
    QzRandom random;
    std::map<int, Mapped> mapped;                    // by Dimension
    std::array<float, cDetectorKinds> defaults = {}; // the plug-in's, normalised
    std::array<float, 9> groupValues = {};           // crosstalk groups 0 (off) to 8
    std::vector<std::pair<double, double>> improvement;
};
