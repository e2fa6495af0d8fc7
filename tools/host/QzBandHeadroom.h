// How close the bands of a hosted plug-in came to their thresholds: the
// plug-in's own engine, set up with every parameter value the hosted
// instance holds, hears the recording as the instance heard it (both inputs
// averaged, after the converter's level gain) and keeps each band's
// loudest envelope. A band that sent no note never reached its trigger
// level; this tells the user by how many dB it stayed below.
//
// One thread. Only the bands asked for run, since a band's envelope depends
// on nothing but the input and its own and the global settings.
#pragma once

#include <memory>
#include <vector>

class QzTriggerEngine;

class QzBandHeadroom
{
public:
    // values: the normalised value of every parameter, as the hosted
    // plug-in holds them; bands: 0..23, those to measure.
    QzBandHeadroom(const std::vector<float>& values, float sampleRateHz,
                   const std::vector<int>& bands);
    ~QzBandHeadroom();
    QzBandHeadroom(const QzBandHeadroom&) = delete;
    QzBandHeadroom& operator=(const QzBandHeadroom&) = delete;

    // Frames of the plug-in's two inputs, as they were fed to it.
    void add(const float* left, const float* right, long frames);

    // The loudest envelope of band (0..23) so far over its trigger level, in
    // dB: below 0 for a band that never triggered; minus infinity for one
    // that heard nothing (or was not measured).
    double peakOverThresholdDb(int band) const;
    // The band's threshold in dB, as its detector has it.
    double thresholdDb(int band) const;

private:
    std::unique_ptr<QzTriggerEngine> engine;
    std::vector<int> bands;
    std::vector<float> peaks;      // per band 0..23, linear
    std::vector<float> thresholds; // per band 0..23, linear trigger levels
    std::vector<float> mono;
};
