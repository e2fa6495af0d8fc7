/*
 * Derives the values process() uses per sample from the settings; the constructor does so too, so
 * none starts unset.
 */
#include "QzAttackRearm.h"

#include "QzDecibels.h"

#include <cmath>

QzAttackRearm::QzAttackRearm()
{
    updateCoefficients();
}

void QzAttackRearm::updateCoefficients()
{
    on = isOn();
    riseGain = qzDecibelsToGain(riseDecibels);
    const double samples = static_cast<double>(riseSeconds) * sampleRate;
    // With 0 the follower takes on the envelope's value at each sample.
    slowCoefficient = samples > 0.0 ? static_cast<float>(std::exp2(-1.0 / samples)) : 0.0f;
}
