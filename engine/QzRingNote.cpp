#include "QzRingNote.h"

#include "QzDecibels.h"
#include "QzSampleCount.h"

#include <cmath>

namespace
{

// The span the judgement's level is the loudest of: long enough to ride
// over the envelope's ripple on a noisy band, short against the decay.
constexpr double cSpanSeconds = 0.001;

} // namespace

QzRingNote::QzRingNote()
{
    updateCoefficients();
}

void QzRingNote::updateCoefficients()
{
    const double fs = sampleRate > 0.0f ? static_cast<double>(sampleRate) : 0.0;
    judgeSamples = qzTruncatedCount(std::floor(static_cast<double>(timeSeconds) * fs + 0.5));
    spanSamples = qzTruncatedCount(std::floor(cSpanSeconds * fs + 0.5));
    fallGain = qzDecibelsToGain(-fallDecibels);
}
