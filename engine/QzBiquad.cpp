/*
 * Turns the filter settings into normalised coefficients for process(), and tabulates the
 * unit-circle points at which a response can be evaluated. Each coefficient pass goes from the
 * settings to shared intermediates, then to raw coefficients by type, then through a division by
 * a0. The grid depends on its arguments and sampleRate but not on the filter settings, so a new
 * sampleRate needs both methods called, a new q only computeCoefficients().
 */
#include "QzBiquad.h"

#include <cmath>

QzBiquad::QzBiquad()
{
    // Makes the default settings usable at once: 11025 Hz at 44100 gives omega = pi/2, and q = 0.1
    // gives alpha = 5, so a0 = 6.
    computeCoefficients();
}

void QzBiquad::computeCoefficients()
{
    omega = frequency * 6.283185307179586 / sampleRate;
    sinOmega = std::sin(omega);
    cosOmega = std::cos(omega);
    alpha = sinOmega / (2.0 * q);
    linearGain = std::pow(10.0, gain * 0.05);
    // Peaking and shelf types apply this factor twice, once in the numerator and once inversely in
    // the denominator, so their full gain is its square, linearGain.
    amplitude = std::sqrt(linearGain);
    shelfTerm = std::sqrt(amplitude) / q;

    const double g = linearGain;
    const double a = amplitude;
    const double cs = cosOmega;
    const double s = shelfTerm * sinOmega;

    switch (type)
    {
    case cLowPass:
        b0 = g * (1.0 - cs) / 2.0;
        b1 = g * (1.0 - cs);
        b2 = g * (1.0 - cs) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha;
        break;
    case cHighPass:
        b0 = g * (1.0 + cs) / 2.0;
        b1 = -g * (1.0 + cs);
        b2 = g * (1.0 + cs) / 2.0;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha;
        break;
    case cBandPass:
        b0 = g * q * alpha;
        b1 = 0.0;
        b2 = -g * q * alpha;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha;
        break;
    case cNotch:
        b0 = g;
        b1 = -2.0 * g * cs;
        b2 = g;
        a0 = 1.0 + alpha;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha;
        break;
    case cAllPass:
        b0 = g * (1.0 - alpha);
        b1 = -2.0 * g * cs;
        b2 = g * (1.0 + alpha);
        a0 = 1.0 + alpha;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha;
        break;
    case cPeaking:
        b0 = 1.0 + alpha * a;
        b1 = -2.0 * cs;
        b2 = 1.0 - alpha * a;
        a0 = 1.0 + alpha / a;
        a1 = -2.0 * cs;
        a2 = 1.0 - alpha / a;
        break;
    case cLowShelf:
        b0 = a * ((a + 1.0) - (a - 1.0) * cs + s);
        b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cs);
        b2 = a * ((a + 1.0) - (a - 1.0) * cs - s);
        a0 = (a + 1.0) + (a - 1.0) * cs + s;
        a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cs);
        a2 = (a + 1.0) + (a - 1.0) * cs - s;
        break;
    case cHighShelf:
        b0 = a * ((a + 1.0) + (a - 1.0) * cs + s);
        b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cs);
        b2 = a * ((a + 1.0) + (a - 1.0) * cs - s);
        a0 = (a + 1.0) - (a - 1.0) * cs + s;
        a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cs);
        a2 = (a + 1.0) - (a - 1.0) * cs - s;
        break;
    default:
        break;
    }

    // The raw values stay undivided, so a pass with an unknown type repeats the same quotients
    // instead of dividing by a0 twice.
    nb0 = b0 / a0;
    nb1 = b1 / a0;
    nb2 = b2 / a0;
    na1 = a1 / a0;
    na2 = a2 / a0;
}

void QzBiquad::prepareResponseGrid(std::uint32_t count, float lowHz, float highHz, bool logarithmic)
{
    // Exact comparison is enough, since the previous arguments were stored unchanged.
    if (count == gridCount && lowHz == gridLow && highHz == gridHigh &&
        logarithmic == gridLogarithmic && sampleRate == gridSampleRate)
        return;

    gridCount = count;
    gridLow = lowHz;
    gridHigh = highHz;
    gridLogarithmic = logarithmic;
    gridSampleRate = sampleRate;
    gridFrequencies.assign(count, 0.0f);
    gridZ1.assign(count, std::complex<double>());
    gridZ2.assign(count, std::complex<double>());

    // A single point sits at lowHz.
    const double intervals = count > 1 ? static_cast<double>(count - 1) : 1.0;
    // Logarithmic spacing needs both limits above 0. With 20 to 20000 Hz and 4 points, step is
    // ln(1000) / 3, giving 20, 200, 2000 and 20000.
    const double step =
        logarithmic
            ? (std::log(static_cast<double>(highHz)) - std::log(static_cast<double>(lowHz))) /
                  intervals
            : (static_cast<double>(highHz) - lowHz) / intervals;
    const double radiansPerHz = 3.141592653589793 / (0.5 * sampleRate);
    for (std::uint32_t i = 0; i < count; ++i)
    {
        const double f = logarithmic ? lowHz * std::exp(i * step) : lowHz + i * step;
        gridFrequencies[i] = static_cast<float>(f);
        // Uses the double f, not the rounded float stored for the grid.
        const double w = f * radiansPerHz;
        gridZ1[i] = std::complex<double>(std::cos(w), std::sin(w));
        gridZ2[i] = std::complex<double>(std::cos(2.0 * w), std::sin(2.0 * w));
    }
}
