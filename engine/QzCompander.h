// Velocity compander of one band, in velocity units: below the threshold only
// the gain acts; above it the excess is divided by the ratio (a ratio below 1
// expands). Keeps no running state.
#pragma once

class QzCompander
{
public:
    virtual ~QzCompander() = default;

    // Throws QzException("Compander ratio can not be zero!") for 0 and then
    // changes nothing.
    void setRatio(float r);
    void setThreshold(float t) { threshold = t; }
    void setGain(float g) { gain = g; }

    // In double precision: the velocity keeps the fraction its dB mapping
    // gives (108.999997 for a peak of 1) until it is finally truncated.
    double apply(double v) const
    {
        if (v > threshold)
            return (v - threshold) * inverseRatio + gain + threshold;
        return v + gain;
    }

    float gain = 0.0f;
    float threshold = 0.0f;
    float ratio = 1.0f;
    float inverseRatio = 1.0f;
};
