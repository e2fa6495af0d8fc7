// One second-order filter section with the Audio EQ Cookbook's coefficients,
// direct form I in double precision, and a frequency grid on which a display
// evaluates the section's response.
//
// The owner sets sampleRate, type, frequency, q and gain directly and then
// calls computeCoefficients(); nothing is recomputed on its own. q and
// sampleRate must be greater than 0.
#pragma once

#include "QzFlushLevels.h"

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

class QzBiquad
{
public:
    static constexpr std::int32_t cLowPass = 0;
    static constexpr std::int32_t cHighPass = 1;
    static constexpr std::int32_t cBandPass = 2; // constant skirt gain: peak gain equals q
    static constexpr std::int32_t cNotch = 3;
    static constexpr std::int32_t cAllPass = 4;
    static constexpr std::int32_t cPeaking = 5;
    static constexpr std::int32_t cLowShelf = 6;
    static constexpr std::int32_t cHighShelf = 7;

    QzBiquad();
    virtual ~QzBiquad() = default;

    // Recomputes every derived field from the five settings. A type outside
    // 0..7 keeps the previous raw coefficients (and so the previous response).
    // Any thread, never concurrently with process().
    void computeCoefficients();

    // Audio thread. Outputs below 1e-12 in magnitude become 0, so a decaying
    // section never reaches denormal numbers.
    float process(float x)
    {
        return static_cast<float>(step(x, nb0, nb1, nb2, na1, na2, x1, x2, y1, y2));
    }

    // The arithmetic of process() on normalised coefficients and a running
    // state that the caller keeps.
    static double step(double x, double b0, double b1, double b2, double a1, double a2, double& x1,
                       double& x2, double& y1, double& y2)
    {
        double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        y = std::abs(y) < cSectionFlushLevel ? 0.0 : y;
        x2 = x1;
        x1 = x;
        y2 = y1;
        y1 = y;
        return y;
    }

    void clearState() { x1 = x2 = y1 = y2 = 0.0; }

    // Builds count grid frequencies from lowHz to highHz (linear or
    // logarithmic spacing) with e^(jw) and e^(j2w) of each for the current
    // sample rate. Does nothing when the arguments and the sample rate equal
    // those of the last build. User-interface thread; allocates.
    void prepareResponseGrid(std::uint32_t count, float lowHz, float highHz, bool logarithmic);

    // Settings.
    float sampleRate = 44100.0f;
    std::int32_t type = cLowPass;
    float frequency = 0.25f * 44100.0f; // Hz
    float q = 0.1f;
    float gain = 0.0f; // dB

    // Derived by computeCoefficients().
    double linearGain = 1.0;
    double amplitude = 1.0;
    double omega = 0.0;
    double sinOmega = 0.0;
    double cosOmega = 1.0;
    double alpha = 0.0;
    double shelfTerm = 0.0;
    double a0 = 1.0, a1 = 0.0, a2 = 0.0;
    double b0 = 1.0, b1 = 0.0, b2 = 0.0;
    double nb0 = 1.0, nb1 = 0.0, nb2 = 0.0, na1 = 0.0, na2 = 0.0;

    // Running state.
    double x1 = 0.0, x2 = 0.0;
    double y1 = 0.0, y2 = 0.0;

    // Response grid.
    std::uint32_t gridCount = 0;
    float gridLow = 0.0f;
    float gridHigh = 0.0f;
    bool gridLogarithmic = true;
    float gridSampleRate = 0.0f;
    std::vector<float> gridFrequencies;
    std::vector<std::complex<double>> gridZ1;
    std::vector<std::complex<double>> gridZ2;
};
