// Decibels to linear gain, 10^(dB/20), computed as e^(dB * k) with the factor
// k = ln 10 * 0.05 held as a 32-bit float, so every caller gets the same
// rounding.
#pragma once

#include <cmath>

extern const float cDecibelFactor;

inline float qzDecibelsToGain(float decibels)
{
    return std::exp(decibels * cDecibelFactor);
}
