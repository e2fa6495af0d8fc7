#include "QzEnvelopeFollower.h"

namespace
{

// 2^(-1 / (seconds * fs)): after `seconds` the distance to a constant input
// has halved. A time of 0 follows the input at once.
float halfLifeCoefficient(float seconds, float fs)
{
    if (seconds == 0.0f)
        return 0.0f;
    return static_cast<float>(std::pow(2.0, -1.0 / (static_cast<double>(seconds) * fs)));
}

} // namespace

QzEnvelopeFollower::QzEnvelopeFollower()
{
    updateCoefficients();
}

void QzEnvelopeFollower::updateCoefficients()
{
    attackCoefficient = halfLifeCoefficient(attackSeconds, sampleRate);
    releaseCoefficient = halfLifeCoefficient(releaseSeconds, sampleRate);
    coefficientWhenRising[0] = releaseCoefficient;
    coefficientWhenRising[1] = attackCoefficient;
}
