// Pieces the drum synthesis of the demo recording and of the songs share: a
// cookbook biquad section for shaping noise and bleed, and the attack ramp.
#pragma once

#include <algorithm>
#include <cmath>

class QzDrumFilter
{
public:
    static constexpr double cSampleRate = 44100.0;

    enum Type
    {
        LowPass,
        HighPass,
        BandPass
    };

    // Frequencies above 0.45 times the rate are taken as that.
    static QzDrumFilter make(Type type, double frequency, double q)
    {
        constexpr double cPi = 3.14159265358979323846;
        frequency = std::min(frequency, 0.45 * cSampleRate);
        const double w = 2.0 * cPi * frequency / cSampleRate;
        const double cs = std::cos(w);
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        QzDrumFilter f;
        switch (type)
        {
        case LowPass:
            f.b0 = (1.0 - cs) / 2.0 / a0;
            f.b1 = (1.0 - cs) / a0;
            f.b2 = f.b0;
            break;
        case HighPass:
            f.b0 = (1.0 + cs) / 2.0 / a0;
            f.b1 = -(1.0 + cs) / a0;
            f.b2 = f.b0;
            break;
        case BandPass:
            f.b0 = alpha / a0;
            f.b1 = 0.0;
            f.b2 = -alpha / a0;
            break;
        }
        f.a1 = -2.0 * cs / a0;
        f.a2 = (1.0 - alpha) / a0;
        return f;
    }

    double process(double x)
    {
        const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

private:
    double b0 = 1, b1 = 0, b2 = 0, a1 = 0, a2 = 0;
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
};

// Rises from 0 to 1 over the first rampSeconds, as half a cosine, so that no
// hit begins with a click that would reach every band.
inline double qzDrumRamp(double t, double rampSeconds)
{
    constexpr double cPi = 3.14159265358979323846;
    return t >= rampSeconds ? 1.0 : 0.5 - 0.5 * std::cos(cPi * t / rampSeconds);
}
