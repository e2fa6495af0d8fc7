/*
 * Steps an envelope follower sample by sample and checks it against closed formulas. The follower
 * moves its envelope towards the input's magnitude, with one coefficient for rising and one for
 * falling, both derived from a time in seconds and the sample rate. The times are plain fields, so
 * updateCoefficients() has to run after they are set and before process() can use them.
 */
#include "QzEnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

QzEnvelopeFollower makeFollower(float attackSeconds, float releaseSeconds, float fs = 44100.0f)
{
    QzEnvelopeFollower f;
    f.attackSeconds = attackSeconds;
    f.releaseSeconds = releaseSeconds;
    f.sampleRate = fs;
    f.updateCoefficients();
    return f;
}

TEST(QzEnvelopeFollower, CoefficientsAreHalfLives)
{
    const QzEnvelopeFollower f = makeFollower(0.005f, 0.01f);
    // A half-life of t seconds means a factor of 2^(-1 / (t * rate)) per sample: 0.005 * 44100 =
    // 220.5 samples for the attack and 0.01 * 44100 = 441 for the release.
    EXPECT_NEAR(f.attackCoefficient, std::pow(2.0, -1.0 / 220.5), 1e-7);
    EXPECT_NEAR(f.attackCoefficient, 0.99686, 1e-5);
    EXPECT_NEAR(f.releaseCoefficient, std::pow(2.0, -1.0 / 441.0), 1e-7);
}

TEST(QzEnvelopeFollower, StepReachesHalfAfterTheAttackTimeAndFallsWithTheRelease)
{
    QzEnvelopeFollower f = makeFollower(0.01f, 0.002f);
    float e = 0.0f;
    for (int n = 0; n < 441; ++n)
        e = f.process(1.0f);
    EXPECT_NEAR(e, 0.5f, 1e-4);

    for (int n = 0; n < 44100; ++n)
        e = f.process(1.0f);
    // 88.2 samples halve the distance to silence.
    for (int n = 0; n < 882; ++n)
        e = f.process(0.0f);
    // 882 / 88.2 = 10 halvings, from about 1 after the long hold down to 2^-10.
    EXPECT_NEAR(e, 1.0 / 1024.0, 1e-5);
}

TEST(QzEnvelopeFollower, ZeroTimeFollowsAtOnceInThatDirection)
{
    QzEnvelopeFollower f = makeFollower(0.0f, 0.0f);
    EXPECT_EQ(f.attackCoefficient, 0.0f);
    EXPECT_EQ(f.releaseCoefficient, 0.0f);
    EXPECT_EQ(f.process(0.75f), 0.75f);
    EXPECT_EQ(f.process(0.25f), 0.25f);

    QzEnvelopeFollower fastAttack = makeFollower(0.0f, 0.01f);
    EXPECT_EQ(fastAttack.process(0.75f), 0.75f);
    // One sample of release takes 0.75 only to about 0.749.
    EXPECT_GT(fastAttack.process(0.0f), 0.7f);
}

TEST(QzEnvelopeFollower, NegativeInputDrivesLikeItsAbsoluteValue)
{
    QzEnvelopeFollower positive = makeFollower(0.001f, 0.003f);
    QzEnvelopeFollower negative = makeFollower(0.001f, 0.003f);
    for (int n = 0; n < 500; ++n)
    {
        // The drop to a tenth at sample 250 makes sure that the release is compared as well as the
        // attack.
        const float x = static_cast<float>(std::sin(n * 0.05) * (n < 250 ? 1.0 : 0.1));
        ASSERT_EQ(positive.process(std::fabs(x)), negative.process(-std::fabs(x))) << n;
    }
}

TEST(QzEnvelopeFollower, DecayBecomesExactlyZeroBelowTheFlushLevel)
{
    QzEnvelopeFollower f = makeFollower(0.0005f, 0.0005f);
    f.process(1.0f);
    float previous = f.envelope;
    int n = 0;
    for (; n < 100000 && f.envelope != 0.0f; ++n)
    {
        // Saved before the step, so after the loop it holds the last value that was not yet zero.
        previous = f.envelope;
        f.process(0.0f);
    }
    EXPECT_EQ(f.envelope, 0.0f);
    // The last value before the flush was still above the level, the next
    // one would have been below it.
    EXPECT_GE(previous, 1e-12f);
    EXPECT_LT(previous * f.releaseCoefficient, 1e-12f);
}

TEST(QzEnvelopeFollower, FlushLevelIsExactlyOneTimesTenToTheMinusTwelve)
{
    // With zero times the envelope is the input's magnitude, flushed.
    QzEnvelopeFollower f = makeFollower(0.0f, 0.0f);
    // The steps go from four floats below this value to three above it. The expectation compares
    // as double, since 1e-12f is only the float nearest to 1e-12 and may lie on either side of it.
    float v = 1e-12f;
    for (int step = 0; step < 4; ++step)
        v = std::nextafter(v, 0.0f);
    for (int step = 0; step < 8; ++step, v = std::nextafter(v, 1.0f))
    {
        const float expected = static_cast<double>(v) < 1e-12 ? 0.0f : v;
        EXPECT_EQ(f.process(v), expected) << std::hexfloat << v;
        EXPECT_EQ(f.process(-v), expected) << std::hexfloat << v;
    }
}

TEST(QzEnvelopeFollower, TimeChangeKeepsTheEnvelope)
{
    QzEnvelopeFollower f = makeFollower(0.001f, 0.001f);
    for (int n = 0; n < 100; ++n)
        f.process(0.5f);
    const float e = f.envelope;
    f.attackSeconds = 0.05f;
    f.sampleRate = 96000.0f;
    f.updateCoefficients();
    EXPECT_EQ(f.envelope, e);
}

} // namespace
