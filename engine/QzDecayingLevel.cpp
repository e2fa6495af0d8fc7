/*
 * Turns the decibel settings into the linear factors that start() and follow() multiply by.
 */
#include "QzDecayingLevel.h"

#include "QzDecibels.h"

#include <cmath>

QzDecayingLevel::QzDecayingLevel()
{
    updateCoefficients();
}

void QzDecayingLevel::updateCoefficients()
{
    dropGain = qzDecibelsToGain(-dropDecibels);
    // A rate of 441 dB/s at 44100 Hz gives 10^(-0.0005), 0.01 dB per sample; without a positive
    // sample rate, 1 means no decay.
    decayFactor =
        sampleRate > 0.0f
            ? static_cast<float>(std::pow(10.0, -static_cast<double>(decayDecibelsPerSecond) /
                                                    (20.0 * static_cast<double>(sampleRate))))
            : 1.0f;
}
