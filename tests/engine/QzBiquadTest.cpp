/*
 * Checks a filter section in two independent ways: from its raw coefficients evaluated on the
 * response grid, and from the samples that process returns. The tests write the section's fields
 * directly and then call computeCoefficients to bring the coefficients in line, or
 * prepareResponseGrid for the grid. Further tests cover a new section, a type out of range, the
 * decay to exact zero and the conditions for rebuilding the grid.
 */
#include "QzBiquad.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{

const double cPi = 3.141592653589793;

// |H| at a grid point from the raw coefficients, as a response display
// evaluates it.
double gridMagnitude(const QzBiquad& s, std::uint32_t i)
{
    // gridZ1 holds z = e^(jw) and gridZ2 its square, so numerator and denominator are both
    // multiplied by z^2, which leaves the magnitude unchanged. The coefficients and the grid must
    // be up to date before the call.
    const std::complex<double> z1 = s.gridZ1[i];
    const std::complex<double> z2 = s.gridZ2[i];
    return std::abs((s.b0 * z2 + s.b1 * z1 + s.b2) / (s.a0 * z2 + s.a1 * z1 + s.a2));
}

// Steady-state amplitude of the section's output for a unit cosine at
// frequencyHz, by projection over whole periods after the transient.
double filteredAmplitude(QzBiquad& s, double frequencyHz)
{
    // One section is measured at several frequencies in turn, so the state left by the previous
    // one has to go.
    s.clearState();
    const bool edge = frequencyHz == 0.0 || frequencyHz == 0.5 * s.sampleRate;
    // At DC and Nyquist the cosine must start at its peak to carry its
    // amplitude; elsewhere any phase does.
    const double phase = edge ? 0.0 : 0.3;
    const double w = 2.0 * cPi * frequencyHz / s.sampleRate;
    const int settle = 40000;
    // At 48000 Hz a 3000 Hz period is 16 samples, which makes 300 periods; a partial period would
    // leave a remainder in the sum.
    const int measured = 4800; // whole periods of every test frequency
    std::complex<double> sum;
    for (int n = 0; n < settle + measured; ++n)
    {
        const double y = s.process(static_cast<float>(std::cos(w * n + phase)));
        if (n >= settle)
            sum += y * std::exp(std::complex<double>(0.0, -(w * n + phase)));
    }
    // A cosine of amplitude A averages A / 2 in the projection, hence the factor 2. At DC and
    // Nyquist it is just 1 or -1, the average is already A and nothing is doubled.
    return std::abs(sum) / measured * (edge ? 1.0 : 2.0);
}

struct CookbookCase
{
    std::int32_t type;
    float gainDb;
    // Expected magnitudes at DC, at the centre frequency and at Nyquist, as
    // functions of G = 10^(gain/20), A = sqrt(G) and q.
    double (*dc)(double g, double a, double q);
    double (*centre)(double g, double a, double q);
    double (*nyquist)(double g, double a, double q);
};

// The expectation functions share one signature to fit the pointers in CookbookCase, whichever
// arguments they use.
double zero(double, double, double)
{
    return 0.0;
}
double one(double, double, double)
{
    return 1.0;
}
double linearG(double g, double, double)
{
    return g;
}
double gTimesQ(double g, double, double q)
{
    return g * q;
}
// A shelf has half its decibels at the centre frequency: 9 dB gives 4.5 dB there, A = 1.679.
double halfDb(double, double a, double)
{
    return a;
}

// For the pass, notch and all-pass types the gain scales the whole response; peaking and shelves
// leave the rest at 1. At -6 dB and q = 2 the low pass has G = 0.5012 at DC and G * q = 1.0024 at
// the centre.
const CookbookCase cCookbookCases[] = {
    {QzBiquad::cLowPass, -6.0f, linearG, gTimesQ, zero},
    {QzBiquad::cHighPass, -6.0f, zero, gTimesQ, linearG},
    {QzBiquad::cBandPass, -6.0f, zero, gTimesQ, zero},
    {QzBiquad::cNotch, -6.0f, linearG, zero, linearG},
    {QzBiquad::cAllPass, -6.0f, linearG, linearG, linearG},
    {QzBiquad::cPeaking, 9.0f, one, linearG, one},
    {QzBiquad::cLowShelf, 9.0f, linearG, halfDb, one},
    {QzBiquad::cHighShelf, 9.0f, one, halfDb, linearG},
    // Gain 0: the plain cookbook filters.
    {QzBiquad::cLowPass, 0.0f, linearG, gTimesQ, zero},
    {QzBiquad::cBandPass, 0.0f, zero, gTimesQ, zero},
};

class CookbookTest : public testing::TestWithParam<CookbookCase>
{
};

TEST_P(CookbookTest, MagnitudesFromGridAndFromFilteringMatchTheCookbook)
{
    const CookbookCase& c = GetParam();
    QzBiquad s;
    s.sampleRate = 48000.0f;
    s.type = c.type;
    s.frequency = 3000.0f;
    s.q = 2.0f;
    s.gain = c.gainDb;
    s.computeCoefficients();

    const double g = std::pow(10.0, c.gainDb / 20.0);
    const double a = std::sqrt(g);
    const double expected[] = {c.dc(g, a, 2.0), c.centre(g, a, 2.0), c.nyquist(g, a, 2.0)};

    // 1000 Hz spacing: DC at 0, the centre at 3, Nyquist at 24.
    s.prepareResponseGrid(25, 0.0f, 24000.0f, false);
    const std::uint32_t points[] = {0, 3, 24};
    const double frequencies[] = {0.0, 3000.0, 24000.0};
    for (int k = 0; k < 3; ++k)
    {
        SCOPED_TRACE(frequencies[k]);
        EXPECT_FLOAT_EQ(s.gridFrequencies[points[k]], frequencies[k]);
        EXPECT_NEAR(gridMagnitude(s, points[k]), expected[k], 1e-9);
        // The tolerance is wider than for the grid because process takes and returns float
        // samples.
        EXPECT_NEAR(filteredAmplitude(s, frequencies[k]), expected[k], 1e-5);
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, CookbookTest, testing::ValuesIn(cCookbookCases));

TEST(QzBiquad, FreshSectionIsAQuarterRateLowPassWithZeroState)
{
    const QzBiquad s;
    EXPECT_EQ(s.type, QzBiquad::cLowPass);
    EXPECT_EQ(s.sampleRate, 44100.0f);
    EXPECT_EQ(s.frequency, 11025.0f);
    EXPECT_EQ(s.q, 0.1f);
    EXPECT_EQ(s.gain, 0.0f);
    EXPECT_EQ(s.linearGain, 1.0);
    EXPECT_EQ(s.amplitude, 1.0);
    EXPECT_EQ(s.x1, 0.0);
    EXPECT_EQ(s.x2, 0.0);
    EXPECT_EQ(s.y1, 0.0);
    EXPECT_EQ(s.y2, 0.0);
    // Low pass: b0 = (1 - cos w0) / 2 with cos w0 = cos(pi / 2).
    EXPECT_NEAR(s.b0, 0.5, 1e-15);
    // With sin w0 = 1, alpha = 1 / (2 * 0.1) = 5 and a0 = 6, so nb0 = 0.5 / 6 = 0.0833. The
    // tolerance allows for 0.1f not being exactly 0.1.
    EXPECT_NEAR(s.nb0, 0.5 / (1.0 + 1.0 / 0.2), 1e-8);
}

TEST(QzBiquad, MinusSixDecibelsHalvesTheLowPassAtDc)
{
    QzBiquad s;
    s.frequency = 1000.0f;
    s.q = 0.707f;
    s.gain = -6.0f;
    s.computeCoefficients();
    float y = 0.0f;
    // A constant input settles at the DC gain, 10^(-6 / 20) = 0.501187, so the half is
    // approximate.
    for (int n = 0; n < 20000; ++n)
        y = s.process(1.0f);
    EXPECT_NEAR(y, 0.501187, 1e-5);
}

TEST(QzBiquad, OutOfRangeTypeKeepsThePreviousResponse)
{
    for (std::int32_t badType : {8, -1, 100})
    {
        SCOPED_TRACE(badType);
        QzBiquad s;
        // A high pass differs from the low pass of a new section, so a fallback to the default
        // response would show.
        s.type = QzBiquad::cHighPass;
        s.frequency = 500.0f;
        s.computeCoefficients();
        const double before[] = {s.nb0, s.nb1, s.nb2, s.na1, s.na2};
        s.type = badType;
        s.computeCoefficients();
        const double after[] = {s.nb0, s.nb1, s.nb2, s.na1, s.na2};
        for (int k = 0; k < 5; ++k)
            EXPECT_EQ(after[k], before[k]);
    }
}

TEST(QzBiquad, DecayingImpulseReachesExactlyZeroWithoutDenormals)
{
    QzBiquad s;
    s.type = QzBiquad::cBandPass;
    s.frequency = 1000.0f;
    s.q = 20.0f;
    s.computeCoefficients();
    float y = s.process(1.0f);
    int n = 1;
    // A single output can be 0 while the section still rings, so y1 and y2 must be 0 as well. The
    // sample limit ends a decay that never gets there, and the checks after the loop then fail.
    for (; n < 2000000 && !(y == 0.0f && s.y1 == 0.0 && s.y2 == 0.0); ++n)
    {
        y = s.process(0.0f);
        // Outputs must drop from 1e-12 straight to 0, far above the subnormal floats below about
        // 1.2e-38.
        ASSERT_TRUE(y == 0.0f || std::fabs(y) >= 1e-12f) << "sample " << n;
        ASSERT_NE(std::fpclassify(s.y1), FP_SUBNORMAL) << "sample " << n;
    }
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(s.y1, 0.0);
    EXPECT_EQ(s.y2, 0.0);
    EXPECT_EQ(s.process(0.0f), 0.0f);
}

TEST(QzBiquad, UnchangedGridRequestDoesNotRebuildButANewSampleRateDoes)
{
    QzBiquad s;
    s.prepareResponseGrid(64, 20.0f, 20000.0f, true);
    ASSERT_EQ(s.gridFrequencies.size(), 64u);
    EXPECT_FLOAT_EQ(s.gridFrequencies[0], 20.0f);
    EXPECT_FLOAT_EQ(s.gridFrequencies[63], 20000.0f);
    // 63 equal ratios span a factor of 1000, so each step is about 1.116.
    EXPECT_NEAR(s.gridFrequencies[1] / s.gridFrequencies[0], std::pow(1000.0, 1.0 / 63.0), 1e-5);

    // A mark in the grid survives a request that changes nothing.
    s.gridZ1[5] = std::complex<double>(42.0, 0.0);
    // Grid points lie on the unit circle, so a rebuild could not produce 42.
    s.prepareResponseGrid(64, 20.0f, 20000.0f, true);
    EXPECT_EQ(s.gridZ1[5], std::complex<double>(42.0, 0.0));

    // The arguments stay the same, so the rebuild has to come from the changed field alone.
    s.sampleRate = 96000.0f;
    s.prepareResponseGrid(64, 20.0f, 20000.0f, true);
    EXPECT_EQ(s.gridSampleRate, 96000.0f);
    const double w = s.gridFrequencies[5] * cPi / 48000.0;
    EXPECT_NEAR(s.gridZ1[5].real(), std::cos(w), 1e-9);
    EXPECT_NEAR(s.gridZ2[5].imag(), std::sin(2.0 * w), 1e-9);

    // Each argument on its own also rebuilds.
    s.gridZ1[5] = std::complex<double>(42.0, 0.0);
    s.prepareResponseGrid(64, 20.0f, 20000.0f, false);
    EXPECT_FALSE(s.gridLogarithmic);
    EXPECT_NE(s.gridZ1[5], std::complex<double>(42.0, 0.0));
    // Linear steps are 19980 / 63 = 317.1 Hz, where the first logarithmic step was about 2.3 Hz.
    EXPECT_FLOAT_EQ(s.gridFrequencies[1] - s.gridFrequencies[0], 19980.0f / 63.0f);
}

} // namespace
