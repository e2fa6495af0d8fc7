/*
 * Checks a level that starts a fixed number of decibels below a hit's peak and then falls at a
 * steady rate in decibels per second. makeLevel sets the fields and then derives the coefficients,
 * start places the level, and each call of follow moves it on by one sample, given the envelope
 * and a floor. A level of 0 means idle, and follow alone does not leave that state.
 */
#include "QzDecayingLevel.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

QzDecayingLevel makeLevel(float dropDb, float decayDbPerSecond, float fs = 44100.0f)
{
    QzDecayingLevel level;
    level.sampleRate = fs;
    level.dropDecibels = dropDb;
    level.decayDecibelsPerSecond = decayDbPerSecond;
    level.updateCoefficients();
    return level;
}

double toDb(float gain)
{
    // Only for gains above 0: the logarithm of 0 is minus infinity, so the tests compare an idle
    // level with 0 directly.
    return 20.0 * std::log10(static_cast<double>(gain));
}

TEST(QzDecayingLevel, OffNeverStarts)
{
    QzDecayingLevel level = makeLevel(6.0f, 0.0f);
    EXPECT_FALSE(level.isOn());
    level.start(1.0f);
    level.follow(1.0f, 0.01f);
    EXPECT_EQ(level.getLevel(), 0.0f);
}

struct DecayCase
{
    float dropDb;
    float decayDbPerSecond;
    float fs;
    double seconds;    // after the start, on a silent envelope
    double expectedDb; // relative to the hit's peak of 0 dB
};

class DecayingLevelFalls : public testing::TestWithParam<DecayCase>
{
};

TEST_P(DecayingLevelFalls, FromTheDropBelowThePeakAtItsRate)
{
    const DecayCase& c = GetParam();
    QzDecayingLevel level = makeLevel(c.dropDb, c.decayDbPerSecond, c.fs);
    level.start(1.0f);
    EXPECT_NEAR(toDb(level.getLevel()), -c.dropDb, 1e-4);
    // In the first case 0.5 s is 22050 steps, which at 60 dB/s take 30 dB off the start at -12 dB
    // and give -42 dB. The floor of 1e-6 is -120 dB, below the lowest expected level of -74 dB, so
    // no case goes idle early.
    const long samples = std::lround(c.seconds * c.fs);
    for (long n = 0; n < samples; ++n)
        level.follow(0.0f, 1e-6f);
    EXPECT_NEAR(toDb(level.getLevel()), c.expectedDb, 0.01);
}

INSTANTIATE_TEST_SUITE_P(Rates, DecayingLevelFalls,
                         testing::Values(DecayCase{12.0f, 60.0f, 44100.0f, 0.5, -42.0},
                                         DecayCase{3.0f, 30.0f, 44100.0f, 0.2, -9.0},
                                         DecayCase{0.0f, 100.0f, 96000.0f, 0.25, -25.0},
                                         DecayCase{24.0f, 1000.0f, 8000.0f, 0.05, -74.0}),
                         [](const testing::TestParamInfo<DecayCase>& info)
                         {
                             const DecayCase& c = info.param;
                             return "Drop" + std::to_string(static_cast<int>(c.dropDb)) + "Rate" +
                                    std::to_string(static_cast<int>(c.decayDbPerSecond)) + "At" +
                                    std::to_string(static_cast<int>(c.fs));
                         });

TEST(QzDecayingLevel, FollowsAHitThatStillRises)
{
    QzDecayingLevel level = makeLevel(6.0f, 40.0f);
    // Triggered on the way up at 0.2; the hit peaks at 0.8.
    level.start(0.2f);
    for (float e : {0.4f, 0.6f, 0.8f})
        level.follow(e, 0.01f);
    EXPECT_NEAR(toDb(level.getLevel()), toDb(0.8f) - 6.0, 1e-3);
    // A ring below the level leaves it falling.
    const float before = level.getLevel();
    // 0.5 less the drop of 6 dB is about 0.25, under the level of about 0.4, so it does not lift
    // it.
    level.follow(0.5f, 0.01f);
    EXPECT_LT(level.getLevel(), before);
}

TEST(QzDecayingLevel, GoesIdleWhereItMeetsTheFloorAndStaysIdle)
{
    QzDecayingLevel level = makeLevel(0.0f, 100.0f, 1000.0f);
    level.start(1.0f);
    // 0.1 dB a sample: the floor of -20 dB is passed after 200 samples.
    int n = 0;
    while (level.getLevel() != 0.0f && n < 1000)
    {
        level.follow(0.0f, 0.1f);
        ++n;
    }
    EXPECT_NEAR(n, 201, 1);
    // Even a full-scale envelope must leave an idle level at 0.
    level.follow(1.0f, 0.1f);
    EXPECT_EQ(level.getLevel(), 0.0f);
}

} // namespace
