// The benchmarks' input: one second of a generated drum pattern at 44100 Hz
// (noise and tone bursts of several pitches and loudnesses), and the band
// setup they run with, so every band filters, follows and triggers.
#pragma once

#include "QzParameterIndex.h"

#include <cmath>
#include <cstdint>
#include <vector>

namespace qz_bench
{

constexpr float cSampleRate = 44100.0f;

inline std::vector<float> drumPattern()
{
    std::vector<float> x(static_cast<std::size_t>(cSampleRate), 0.0f);
    std::uint32_t noise = 12345;
    for (int hit = 0; hit < 16; ++hit)
    {
        const std::size_t start = static_cast<std::size_t>(hit * cSampleRate / 16);
        const double amplitude = 0.3 + 0.7 * ((hit * 7) % 5) / 4.0;
        const double pitchHz = 60.0 * (1 + hit % 6);
        const double decaySeconds = 0.02 + 0.01 * (hit % 4);
        for (std::size_t n = start; n < x.size(); ++n)
        {
            const double t = (n - start) / static_cast<double>(cSampleRate);
            noise = noise * 1664525u + 1013904223u;
            const double white = static_cast<double>(noise >> 8) / 8388608.0 - 1.0;
            const double tone = std::sin(6.283185307179586 * pitchHz * t);
            x[n] += static_cast<float>(amplitude * std::exp(-t / decaySeconds) *
                                       (hit % 2 == 0 ? tone : 0.5 * tone + 0.5 * white));
        }
    }
    return x;
}

// Real value of band b's parameter for a realistic multi-band setup: cutoffs
// spread from 60 Hz to 12 kHz, all four filter types, measured velocities.
inline bool bandSetupValue(std::int32_t kindIndex, int b, float& real)
{
    switch (kindIndex)
    {
    case par_FilterXType:
        real = static_cast<float>(b % 4);
        return true;
    case par_FilterXCutoff:
        real = static_cast<float>(60.0 * std::pow(200.0, b / 23.0));
        return true;
    case par_FilterXQ:
        real = 0.7f + 0.1f * (b % 5);
        return true;
    case par_TriggerXThreshold:
        real = -18.0f - (b % 3) * 6.0f;
        return true;
    case par_DrumXUseMIDIVelocity:
    case par_MIDIXState:
    case par_AudioXState:
        real = 1.0f;
        return true;
    case par_DrumXMIDINoteNumber:
        real = static_cast<float>(35 + b);
        return true;
    default:
        return false;
    }
}

// The detector extensions the "extended" benchmarks switch on in every band
// b: retrigger cancel, re-arm on an attack and crosstalk cancel in two
// groups (real values).
struct ExtensionValue
{
    std::int32_t kind;
    float real;
};
inline std::vector<ExtensionValue> extensionSetup(int b)
{
    return {{par_RetriggerXFall, 60.0f},
            {par_RetriggerXDrop, 6.0f},
            {par_RearmXRise, 6.0f},
            {par_RearmXTime, 0.01f},
            {par_CrosstalkXGroup, 1.0f + static_cast<float>(b % 2)},
            {par_CrosstalkXRatio, 12.0f},
            {par_CrosstalkXWindow, 0.01f}};
}

} // namespace qz_bench
