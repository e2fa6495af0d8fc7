#include "QzOnsetDetector.h"

#include "QzDecibels.h"

#include <cmath>
#include <limits>

namespace
{

// Truncated toward zero and held within the 32-bit range, so that an absurd
// rate or time cannot make the conversion undefined.
std::uint32_t truncatedCount(double samples)
{
    if (!(samples > 0.0))
        return 0;
    if (samples >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(samples);
}

} // namespace

QzOnsetDetector::QzOnsetDetector()
    : triggerLevel(qzDecibelsToGain(threshold)),
      rearmLevel(qzDecibelsToGain(threshold - hysteresis)),
      minimumSamples(truncatedCount(static_cast<double>(minimumTime) * sampleRate))
{
}

void QzOnsetDetector::setThreshold(float thresholdDb)
{
    threshold = thresholdDb;
    triggerLevel = qzDecibelsToGain(thresholdDb);
    rearmLevel = qzDecibelsToGain(thresholdDb - hysteresis);
}

void QzOnsetDetector::setHysteresis(float hysteresisDb)
{
    hysteresis = hysteresisDb;
    rearmLevel = qzDecibelsToGain(threshold - hysteresisDb);
}

void QzOnsetDetector::setMinimumTime(float seconds)
{
    const std::uint32_t n = truncatedCount(static_cast<double>(seconds) * sampleRate);
    // Unsigned on purpose: after a sample-rate change the countdown may exceed
    // the count by one, and the wrapped difference then ends the countdown.
    const std::uint32_t elapsed = minimumSamples - countdown;
    countdown = elapsed > n ? 0 : n - elapsed;
    minimumTime = seconds;
    minimumSamples = n;
}

void QzOnsetDetector::setSampleRate(float fs)
{
    countdown =
        sampleRate > 0.0f ? truncatedCount(static_cast<double>(countdown) * fs / sampleRate) : 0;
    sampleRate = fs;
    minimumSamples = truncatedCount(static_cast<double>(minimumTime) * fs);
}
