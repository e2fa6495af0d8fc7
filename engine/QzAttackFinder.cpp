/*
 * Sets how far back samplesBeforeTrigger() looks: 720 samples for 0.015 s at 48000 Hz.
 */
#include "QzAttackFinder.h"

#include "QzSampleCount.h"

#include <cmath>

void QzAttackFinder::updateCoefficients()
{
    spanSamples = qzTruncatedCount(std::floor(static_cast<double>(spanSeconds) * sampleRate + 0.5));
}
