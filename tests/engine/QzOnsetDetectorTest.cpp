/*
 * Feeds envelopes to an onset detector that returns 1 on a trigger, -1 on a re-arm and 0
 * otherwise. A trigger needs an armed detector, a countdown at zero and an envelope at or above
 * the trigger level; it disarms the detector and starts the countdown. Re-arming needs only an
 * envelope at or below the lower level, even while the countdown runs. A new minimum time or
 * sample rate adjusts the countdown instead of restarting it.
 */
#include "QzOnsetDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

QzOnsetDetector makeDetector(float thresholdDb, float hysteresisDb, float minimumSeconds,
                             float fs = 44100.0f)
{
    QzOnsetDetector d;
    d.setSampleRate(fs);
    d.setHysteresis(hysteresisDb);
    d.setThreshold(thresholdDb);
    d.setMinimumTime(minimumSeconds);
    // Has to come last: raising the minimum time on an idle detector starts a countdown, so going
    // from the default 0.05 s to 0.1 s would otherwise block the first 2205 samples.
    d.reset();
    return d;
}

// Sample indices of the non-zero results, signed: +n for a trigger, -n for a
// re-arm (n counted from 1 so that sample 0 keeps its sign).
std::vector<long> run(QzOnsetDetector& d, const std::vector<float>& envelope)
{
    std::vector<long> marks;
    for (std::size_t n = 0; n < envelope.size(); ++n)
    {
        const std::int32_t r = d.process(envelope[n]);
        if (r != 0)
            marks.push_back(r * static_cast<long>(n + 1));
    }
    return marks;
}

TEST(QzOnsetDetector, LevelsFollowThresholdAndHysteresis)
{
    QzOnsetDetector d;
    EXPECT_NEAR(d.triggerLevel, std::pow(10.0, -6.0 / 20.0), 1e-6);
    EXPECT_NEAR(d.rearmLevel, std::pow(10.0, -9.0 / 20.0), 1e-6);
    EXPECT_EQ(d.minimumSamples, 2205u);

    d.setHysteresis(6.0f);
    EXPECT_NEAR(d.rearmLevel, 0.251189, 1e-6);
    const float trigger = d.triggerLevel;
    d.setHysteresis(12.0f);
    EXPECT_EQ(d.triggerLevel, trigger);
    d.setThreshold(-20.0f);
    EXPECT_NEAR(d.triggerLevel, 0.1, 1e-7);
    EXPECT_NEAR(d.rearmLevel, std::pow(10.0, -32.0 / 20.0), 1e-7);
}

TEST(QzOnsetDetector, TriggersAndRearmsAlternately)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.0f);
    // Above the trigger level from the first sample on, then a dip that stays
    // above the re-arm level, then below it, then up again.
    std::vector<float> e = {0.9f, 0.9f, 0.3f, 0.9f, 0.2f, 0.2f, 0.6f, 0.1f};
    // The levels are about 0.501 and 0.251. The dip to 0.3 does not re-arm, so the 0.9 after it
    // gives nothing; the first 0.2 re-arms and the second is ignored.
    EXPECT_EQ(run(d, e), (std::vector<long>{1, -5, 7, -8}));
}

TEST(QzOnsetDetector, EnvelopeThatStaysAboveNeverRearms)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.001f);
    // 0.3 lies between the two levels, so the detector stays disarmed long after its countdown of
    // 44 samples.
    std::vector<float> e(10000, 0.3f);
    e[0] = 1.0f;
    EXPECT_EQ(run(d, e), (std::vector<long>{1}));
}

TEST(QzOnsetDetector, ZeroHysteresisRetriggersOnceTheCountdownHasRunOut)
{
    QzOnsetDetector d = makeDetector(-6.0f, 0.0f, 0.0001f); // 4 samples
    ASSERT_EQ(d.minimumSamples, 4u);
    EXPECT_EQ(d.triggerLevel, d.rearmLevel);
    // The envelope equals both levels, and both comparisons include equality: trigger at mark 1,
    // re-arm at 2, then the countdown holds the next trigger back until 5.
    const std::vector<float> e(10, d.triggerLevel);
    EXPECT_EQ(run(d, e), (std::vector<long>{1, -2, 5, -6, 9, -10}));
}

TEST(QzOnsetDetector, TriggersAreAtLeastTheMinimumTimeApart)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.1f);
    EXPECT_EQ(d.minimumSamples, 4410u);
    // Alternating loud and silent samples: re-armed at once, held off by the
    // countdown until 4410 samples after each trigger.
    std::vector<float> e(20000);
    // 4410 is even, so the countdown runs out on a loud sample. Triggers fall on samples 0, 4410,
    // 8820, 13230 and 17640, each with a re-arm one sample later, which makes ten marks.
    for (std::size_t n = 0; n < e.size(); ++n)
        e[n] = n % 2 == 0 ? 1.0f : 0.0f;
    const std::vector<long> marks = run(d, e);
    ASSERT_EQ(marks.size(), 10u);
    for (std::size_t k = 0; k < marks.size(); k += 2)
    {
        EXPECT_EQ(marks[k], static_cast<long>(1 + 4410 * (k / 2)));
        EXPECT_EQ(marks[k + 1], -(marks[k] + 1));
    }
}

struct MinimumTimeChange
{
    int samplesAfterTrigger;
    std::uint32_t expectedCountdown;
};

class MinimumTimeChangeTest : public testing::TestWithParam<MinimumTimeChange>
{
};

TEST_P(MinimumTimeChangeTest, KeepsTheTimeAlreadyPassed)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.1f);
    d.process(1.0f); // the trigger sample counts as the first one passed
    for (int n = 1; n < GetParam().samplesAfterTrigger; ++n)
        d.process(0.0f);
    d.setMinimumTime(0.05f);
    EXPECT_EQ(d.minimumSamples, 2205u);
    // What remains is the new length less the samples passed, as in 2205 - 1000 = 1205. After 3000
    // samples it must stop at 0, where a plain unsigned subtraction would wrap.
    EXPECT_EQ(d.countdown, GetParam().expectedCountdown);
}

INSTANTIATE_TEST_SUITE_P(Cases, MinimumTimeChangeTest,
                         testing::Values(MinimumTimeChange{1000, 1205}, MinimumTimeChange{3000, 0},
                                         MinimumTimeChange{2205, 0}, MinimumTimeChange{2204, 1}));

TEST(QzOnsetDetector, RaisingTheMinimumTimeWhileIdleBlocksTheDifference)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.05f);
    // An idle detector is treated as if the old time had just passed, even though nothing has
    // triggered yet.
    d.setMinimumTime(0.1f);
    EXPECT_EQ(d.countdown, 4410u - 2205u);
}

TEST(QzOnsetDetector, DoubledSampleRateDoublesTheCountdown)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.1f);
    d.process(1.0f);
    for (int n = 0; n < 999; ++n)
        d.process(0.0f);
    // The trigger and 999 more samples have passed: 4410 - 1000. The rest scales with the rate, so
    // the later step from 88200 to 66150 takes 6820 * 0.75 = 5115.
    ASSERT_EQ(d.countdown, 3410u);
    d.setSampleRate(88200.0f);
    EXPECT_EQ(d.countdown, 6820u);
    EXPECT_EQ(d.minimumSamples, 8820u);

    d.setSampleRate(44100.0f * 1.5f);
    EXPECT_EQ(d.countdown, 5115u);
}

TEST(QzOnsetDetector, ResetArmsAndClearsTheCountdown)
{
    QzOnsetDetector d = makeDetector(-6.0f, 6.0f, 0.1f);
    d.process(1.0f);
    ASSERT_FALSE(d.armed);
    // Here the detector is disarmed with 4409 samples left to count; either one alone would hold
    // back the trigger expected below.
    d.reset();
    EXPECT_TRUE(d.armed);
    EXPECT_EQ(d.countdown, 0u);
    EXPECT_EQ(d.process(1.0f), 1);
}

} // namespace
