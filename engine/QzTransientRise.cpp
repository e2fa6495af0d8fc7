/*
 * Converts the search's durations into the sample counts and decay factor that startOf() works
 * with.
 */
#include "QzTransientRise.h"

#include "QzSampleCount.h"

#include <cmath>

namespace
{

std::uint32_t samplesOf(float seconds, float fs)
{
    return qzTruncatedCount(std::floor(static_cast<double>(seconds) * fs + 0.5));
}

} // namespace

void QzTransientRise::updateCoefficients()
{
    nearSamples = samplesOf(cNearSeconds, sampleRate);
    aheadSamples = samplesOf(cAheadSeconds, sampleRate);
    warmUpSamples = samplesOf(cWarmUpSeconds, sampleRate);
    const double halfLife = static_cast<double>(cReleaseHalfLifeSeconds) * sampleRate;
    // At 48000 Hz this is 2^(-1/48), about 0.9857 per sample; holding the half-life at one sample
    // or more prevents a division by zero.
    releaseCoefficient =
        static_cast<float>(std::pow(2.0, -1.0 / (halfLife > 1.0 ? halfLife : 1.0)));
}
