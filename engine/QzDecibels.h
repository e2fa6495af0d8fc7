// Decibels to linear gain, 10^(dB/20), computed as e^(dB * k) with the factor
// k = ln 10 * 0.05 held as a 32-bit float, so every caller gets the same
// rounding. The exponential itself is taken in double precision and rounded
// once to float: the float exponentials of the C libraries on Linux and on
// Windows round some results differently, the double one does not.
#pragma once

#include <cmath>

extern const float cDecibelFactor;

inline float qzDecibelsToGain(float decibels)
{
    return static_cast<float>(std::exp(static_cast<double>(decibels * cDecibelFactor)));
}
