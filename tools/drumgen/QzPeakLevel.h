// A generated recording brought to the peak level it is to have, shared by
// the songs of the drum generator and their renders on sampled kits.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

// Scales signal so that its largest magnitude is peakDb dBFS; silence stays.
inline void qzScaleToPeak(std::vector<float>& signal, double peakDb)
{
    float peak = 0.0f;
    for (float s : signal)
        peak = std::max(peak, std::fabs(s));
    if (peak <= 0.0f)
        return;
    const double gain = std::pow(10.0, peakDb / 20.0) / peak;
    for (float& s : signal)
        s = static_cast<float>(s * gain);
}
