#include "QzLevelCalibration.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr double cWindowSeconds = 0.05;
constexpr double cPercentile = 0.95;

} // namespace

QzLevelCalibration::QzLevelCalibration(float sampleRateHz)
    : windowFrames(std::max(1L, std::lround(sampleRateHz * cWindowSeconds)))
{
}

void QzLevelCalibration::add(const float* left, const float* right, long frames)
{
    for (long f = 0; f < frames; ++f)
    {
        // The plug-in's own mix of two inputs, in the same float arithmetic.
        const float x = right == nullptr || right == left ? left[f] : (left[f] + right[f]) * 0.5f;
        // A sample that is no number or infinite (a damaged file) is no
        // level: it counts as silence.
        if (std::isfinite(x))
            windowPeak = std::max(windowPeak, std::fabs(x));
        if (++inWindow == windowFrames)
            closeWindow();
    }
}

void QzLevelCalibration::closeWindow()
{
    peaks.push_back(windowPeak);
    windowPeak = 0.0f;
    inWindow = 0;
}

bool QzLevelCalibration::heardSound() const
{
    return getLevelDb() > -HUGE_VAL;
}

double QzLevelCalibration::getLevelDb() const
{
    std::vector<float> all(peaks);
    // A last window cut short by the end still counts: it may hold a hit.
    if (inWindow > 0)
        all.push_back(windowPeak);
    if (all.empty())
        return -HUGE_VAL;
    const std::size_t rank =
        std::min(all.size() - 1, static_cast<std::size_t>(cPercentile * all.size()));
    std::nth_element(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(rank), all.end());
    const float peak = all[rank];
    return peak > 0.0f ? 20.0 * std::log10(static_cast<double>(peak)) : -HUGE_VAL;
}

double QzLevelCalibration::gainDbFor(double referenceDb) const
{
    const double level = getLevelDb();
    if (!(level > -HUGE_VAL))
        return 0.0;
    return std::clamp(referenceDb - level, -cMaxGainDb, cMaxGainDb);
}

float qzGainFactor(double db)
{
    return static_cast<float>(std::pow(10.0, db / 20.0));
}
