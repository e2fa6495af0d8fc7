/*
 * Converts the attack's length into the sample count that peakOf() reads.
 */
#include "QzAttackPeak.h"

#include "QzSampleCount.h"

#include <cmath>

void QzAttackPeak::updateCoefficients()
{
    const std::uint32_t n =
        qzTruncatedCount(std::floor(static_cast<double>(lengthSeconds) * sampleRate + 0.5));
    // At 0, the unsigned lengthSamples - 1 in peakOf() would wrap around.
    lengthSamples = n > 0 ? n : 1;
}
