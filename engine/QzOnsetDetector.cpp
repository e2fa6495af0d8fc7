/*
 * Turns settings in decibels and seconds into the linear levels and sample counts that step()
 * compares with, so the per-sample path converts nothing.
 */
#include "QzOnsetDetector.h"

#include "QzDecibels.h"
#include "QzSampleCount.h"

QzOnsetDetector::QzOnsetDetector()
    : triggerLevel(qzDecibelsToGain(threshold)),
      rearmLevel(qzDecibelsToGain(threshold - hysteresis)),
      minimumSamples(qzTruncatedCount(static_cast<double>(minimumTime) * sampleRate))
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
    const std::uint32_t n = qzTruncatedCount(static_cast<double>(seconds) * sampleRate);
    // Unsigned on purpose: after a sample-rate change the countdown may exceed
    // the count by one, and the wrapped difference then ends the countdown.
    const std::uint32_t elapsed = minimumSamples - countdown;
    // Keeps the elapsed part of the wait: with 2000 samples required and 500 left, 1500 have
    // passed, so a new count of 3000 leaves 1500 and one of 1000 leaves 0.
    countdown = elapsed > n ? 0 : n - elapsed;
    minimumTime = seconds;
    minimumSamples = n;
}

void QzOnsetDetector::setSampleRate(float fs)
{
    // Must come before the new rate is stored, since the countdown is scaled by new rate over old.
    countdown =
        sampleRate > 0.0f ? qzTruncatedCount(static_cast<double>(countdown) * fs / sampleRate) : 0;
    sampleRate = fs;
    minimumSamples = qzTruncatedCount(static_cast<double>(minimumTime) * fs);
}
