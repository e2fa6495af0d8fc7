// Test signals with known hits: decaying tone bursts at given times.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

struct QzToneHit
{
    double seconds;   // start of the hit
    float amplitude;  // peak level
    double frequency; // Hz
    double decay;     // seconds for the level to fall by e
};

// `length` seconds at `fs` with the given hits added up.
inline std::vector<float> qzToneHits(float fs, const std::vector<QzToneHit>& hits, double length)
{
    std::vector<float> signal(static_cast<std::size_t>(length * fs), 0.0f);
    for (const QzToneHit& hit : hits)
    {
        const std::size_t start = static_cast<std::size_t>(hit.seconds * fs);
        for (std::size_t i = start; i < signal.size(); ++i)
        {
            const double t = static_cast<double>(i - start) / fs;
            if (t > 8.0 * hit.decay)
                break;
            signal[i] += static_cast<float>(hit.amplitude * std::exp(-t / hit.decay) *
                                            std::sin(2.0 * M_PI * hit.frequency * t));
        }
    }
    return signal;
}

// Hits every `spacing` seconds from `first` on, cycling through the given
// frequencies, for `length` seconds.
inline std::vector<float> qzHitTrain(float fs, double length, double first, double spacing,
                                     const std::vector<double>& frequencies, float amplitude = 0.9f,
                                     double decay = 0.03)
{
    std::vector<QzToneHit> hits;
    std::size_t k = 0;
    for (double t = first; t < length; t += spacing, ++k)
        hits.push_back({t, amplitude, frequencies[k % frequencies.size()], decay});
    return qzToneHits(fs, hits, length);
}
