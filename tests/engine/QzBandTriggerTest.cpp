#include "QzBandTrigger.h"
#include "QzOnsetDetector.h"
#include "QzSyntheticEnvelope.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace
{

const float cRate = 44100.0f;

struct Extensions
{
    float dropDb = 12.0f;
    float decayDbPerSecond = 0.0f; // retrigger cancel off
    float riseDb = 0.0f;           // re-arm on attack off
    float riseSeconds = 0.01f;
};

QzBandTrigger makeTrigger(float thresholdDb, float hysteresisDb, float minimumSeconds,
                          const Extensions& x)
{
    QzOnsetDetector d;
    d.setSampleRate(cRate);
    d.setHysteresis(hysteresisDb);
    d.setThreshold(thresholdDb);
    d.setMinimumTime(minimumSeconds);
    QzBandTrigger t;
    t.setLevels(d.triggerLevel, d.rearmLevel, d.minimumSamples);
    t.retrigger.sampleRate = cRate;
    t.retrigger.dropDecibels = x.dropDb;
    t.retrigger.decayDecibelsPerSecond = x.decayDbPerSecond;
    t.retrigger.updateCoefficients();
    t.attack.sampleRate = cRate;
    t.attack.riseDecibels = x.riseDb;
    t.attack.riseSeconds = x.riseSeconds;
    t.attack.updateCoefficients();
    return t;
}

std::vector<double> triggerSeconds(QzBandTrigger& t, const std::vector<float>& envelope)
{
    std::vector<double> at;
    for (std::size_t n = 0; n < envelope.size(); ++n)
        if (t.process(envelope[n]) == 1)
            at.push_back(static_cast<double>(n) / cRate);
    return at;
}

struct TriggerCase
{
    const char* name;
    std::vector<QzEnvelopeHit> hits;
    Extensions extensions;
    std::vector<double> expected; // trigger times, seconds
};

class BandTriggerOn : public testing::TestWithParam<TriggerCase>
{
};

// Threshold -20 dB, hysteresis 6 dB (re-arm at -26 dB), 50 ms minimum time.
TEST_P(BandTriggerOn, SyntheticEnvelopes)
{
    const TriggerCase& c = GetParam();
    QzBandTrigger t = makeTrigger(-20.0f, 6.0f, 0.05f, c.extensions);
    const std::vector<double> found = triggerSeconds(t, qzSyntheticEnvelope(cRate, 0.8, c.hits));
    ASSERT_EQ(found.size(), c.expected.size()) << (found.empty() ? 0.0 : found.back());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], c.expected[i], 0.0015) << "trigger " << i;
}

// A kick falling 120 dB/s passes the re-arm level after about 0.22 s and
// rises again to -14 dB at 0.25 s.
const std::vector<QzEnvelopeHit> cKickRebound = {{0.01, 1.0, 120.0}, {0.25, 0.2, 200.0}};
// A kick hit again, loud, at 0.3 s.
const std::vector<QzEnvelopeHit> cKickTwice = {{0.01, 1.0, 120.0}, {0.3, 0.9, 120.0}};
// A snare ringing at 20 dB/s (above the re-arm level for over a second), hit
// again at 0.2 s.
const std::vector<QzEnvelopeHit> cSnareOnRing = {{0.01, 1.0, 20.0}, {0.2, 0.8, 60.0}};
// An open hi-hat with a ripple, a closed one struck on it at 0.15 s.
const std::vector<QzEnvelopeHit> cClosedOnOpen = {{0.01, 0.5, 8.0, 0.001, 1.5, 30.0},
                                                  {0.15, 0.5, 150.0, 0.0005}};

Extensions retrigger(float dropDb, float rate)
{
    Extensions x;
    x.dropDb = dropDb;
    x.decayDbPerSecond = rate;
    return x;
}

Extensions rearm(float riseDb, float seconds)
{
    Extensions x;
    x.riseDb = riseDb;
    x.riseSeconds = seconds;
    return x;
}

Extensions both(float dropDb, float rate, float riseDb, float seconds)
{
    Extensions x = retrigger(dropDb, rate);
    x.riseDb = riseDb;
    x.riseSeconds = seconds;
    return x;
}

INSTANTIATE_TEST_SUITE_P(
    Hits, BandTriggerOn,
    testing::Values(
        // The plain detector takes the rebound for a hit...
        TriggerCase{"ReboundPlain", cKickRebound, Extensions{}, {0.0102, 0.2508}},
        // ...the decaying level (-3 dB, 30 dB/s: about -10 dB at 0.25 s) not.
        TriggerCase{"ReboundCancelled", cKickRebound, retrigger(3.0f, 30.0f), {0.0102}},
        // Falling faster, the level is below the rebound by then.
        TriggerCase{
            "ReboundThroughAFastLevel", cKickRebound, retrigger(3.0f, 60.0f), {0.0102, 0.2508}},
        // A loud hit rises through the decaying level.
        TriggerCase{"LoudHitThroughTheLevel", cKickTwice, retrigger(3.0f, 30.0f), {0.0102, 0.3001}},
        // The ring holds the plain detector disarmed: the second snare is
        // lost...
        TriggerCase{"SnareOnRingPlain", cSnareOnRing, Extensions{}, {0.0102}},
        // ...and found as a new attack.
        TriggerCase{"SnareOnRingRearmed", cSnareOnRing, rearm(4.0f, 0.01f), {0.0102, 0.2002}},
        // Both extensions: the second snare is also above the decaying level.
        TriggerCase{
            "SnareOnRingBoth", cSnareOnRing, both(3.0f, 30.0f, 4.0f, 0.01f), {0.0102, 0.2002}},
        // A soft second snare, a new attack of 3 dB on the ring (2 dB needed): the
        // decaying level holds it where it is still above...
        TriggerCase{"SoftSnareBelowTheLevel",
                    {{0.01, 1.0, 20.0}, {0.2, 0.3, 60.0}},
                    both(0.0f, 1.0f, 2.0f, 0.01f),
                    {0.0102}},
        // ...and lets it through where it has fallen below.
        TriggerCase{"SoftSnareAboveTheLevel",
                    {{0.01, 1.0, 20.0}, {0.2, 0.3, 60.0}},
                    both(3.0f, 30.0f, 2.0f, 0.01f),
                    {0.0102, 0.2002}},
        TriggerCase{"ClosedOnOpenPlain", cClosedOnOpen, Extensions{}, {0.0104}},
        TriggerCase{"ClosedOnOpenRearmed", cClosedOnOpen, rearm(3.0f, 0.01f), {0.0104, 0.15}},
        // A new attack within the minimum time is not a hit.
        TriggerCase{"AttackWithinTheMinimumTime",
                    {{0.01, 1.0, 20.0}, {0.04, 0.8, 60.0}},
                    rearm(4.0f, 0.01f),
                    {0.0102}}),
    [](const testing::TestParamInfo<TriggerCase>& info) { return std::string(info.param.name); });

TEST(QzBandTrigger, WithBothOffGivesThePlainDetectorsResults)
{
    // An envelope that crosses every level in every way: hits of all sizes,
    // decays and ripples.
    std::vector<QzEnvelopeHit> hits;
    for (int k = 0; k < 20; ++k)
        hits.push_back({0.01 + 0.25 * k, 0.05 + 0.05 * k, 200.0 + 20.0 * (k % 7),
                        0.001 * (1 + k % 3), k % 4 == 0 ? 3.0 : 0.0, 80.0});
    // Two hits closer than some of the minimum times.
    hits.push_back({2.02, 0.8, 300.0});
    const std::vector<float> envelope = qzSyntheticEnvelope(cRate, 5.0, hits);
    for (float threshold : {-30.0f, -20.0f, -6.0f})
        for (float hysteresis : {0.0f, 3.0f, 12.0f})
            for (float minimum : {0.005f, 0.03f, 0.2f})
            {
                QzBandTrigger t = makeTrigger(threshold, hysteresis, minimum, Extensions{});
                ASSERT_FALSE(t.isOn());
                QzOnsetDetector d;
                d.setSampleRate(cRate);
                d.setHysteresis(hysteresis);
                d.setThreshold(threshold);
                d.setMinimumTime(minimum);
                d.reset();
                int triggers = 0;
                for (std::size_t n = 0; n < envelope.size(); ++n)
                {
                    const std::int32_t r = d.process(envelope[n]);
                    ASSERT_EQ(t.process(envelope[n]), r)
                        << "sample " << n << " threshold " << threshold << " hysteresis "
                        << hysteresis << " minimum " << minimum;
                    triggers += r == 1 ? 1 : 0;
                }
                EXPECT_GT(triggers, 1);
            }
}

TEST(QzBandTrigger, TwoTriggersWithoutARearmBetweenWhenRearmedOnAnAttack)
{
    QzBandTrigger t = makeTrigger(-20.0f, 6.0f, 0.05f, rearm(4.0f, 0.01f));
    const std::vector<float> envelope = qzSyntheticEnvelope(cRate, 0.4, cSnareOnRing);
    std::vector<std::int32_t> marks;
    for (float e : envelope)
        if (const std::int32_t r = t.process(e))
            marks.push_back(r);
    EXPECT_EQ(marks, (std::vector<std::int32_t>{1, 1}));
    EXPECT_FALSE(t.armed);
    t.reset();
    EXPECT_TRUE(t.armed);
    EXPECT_EQ(t.countdown, 0u);
    EXPECT_EQ(t.retrigger.getLevel(), 0.0f);
}

TEST(QzBandTrigger, ProcessRunWritesEveryStrideth)
{
    QzBandTrigger t = makeTrigger(-6.0f, 6.0f, 0.0f, Extensions{});
    // Envelope in column 1 of rows of three; results in column 2.
    const float rows[] = {0, 0.9f, 0, 0, 0.1f, 0, 0, 0.9f, 0};
    std::int32_t results[9] = {};
    t.processRun(rows + 1, results + 2, 3, 3);
    EXPECT_EQ(results[2], 1);
    EXPECT_EQ(results[5], -1);
    EXPECT_EQ(results[8], 1);
    EXPECT_EQ(results[0] | results[1] | results[3] | results[4] | results[6] | results[7], 0);
}

} // namespace
