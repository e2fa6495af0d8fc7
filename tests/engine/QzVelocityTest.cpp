/*
 * Pins down how a note's velocity is derived from recent envelope and trigger values. Histories
 * fills two ring buffers in step, so that one age addresses the same moment in both, and hands
 * them to QzTriggerEngine::velocityFromHistories. The expected results follow one path: take the
 * peak in the scan window, turn it into a level on a decibel scale (or take a fixed 100 when not
 * measured), apply the compander, raise to at least 1, multiply by the factor, then limit to 1 to
 * 127 and cut the fraction. The compander is also tested alone, because its result feeds straight
 * into that path.
 */
#include "QzCompander.h"
#include "QzException.h"
#include "QzTriggerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

// Histories whose newest entries (index 0 = newest) are the given values;
// older slots hold 0.
struct Histories
{
    Histories(const std::vector<float>& envelopeNewestFirst,
              const std::vector<std::int32_t>& triggersNewestFirst = {})
    {
        envelopes.resize(100);
        envelopes.setClearValue(0.0f);
        envelopes.clear();
        triggers.resize(100);
        triggers.setClearValue(0);
        triggers.clear();
        // The ring buffer's last write is its newest entry, so the vector is written back to
        // front. The test k-- > 0 compares before decrementing, which lets the unsigned k reach 0
        // and end the loop, also for an empty vector.
        for (std::size_t k = envelopeNewestFirst.size(); k-- > 0;)
        {
            envelopes.write(envelopeNewestFirst[k]);
            // A trigger is written for each envelope value even when the trigger list is shorter.
            // Skipping it would shift the ages of the two buffers against each other.
            triggers.write(k < triggersNewestFirst.size() ? triggersNewestFirst[k] : 0);
        }
    }

    std::int32_t velocity(std::uint32_t scanLength, bool measured = true,
                          const QzCompander& compander = QzCompander(), float factor = 1.0f) const
    {
        return QzTriggerEngine::velocityFromHistories(envelopes, triggers, scanLength, measured,
                                                      compander, factor);
    }

    QzRingBuffer<float> envelopes;
    QzRingBuffer<std::int32_t> triggers;
};

QzCompander makeCompander(float threshold, float ratio, float gain)
{
    QzCompander c;
    c.setThreshold(threshold);
    c.setRatio(ratio);
    c.setGain(gain);
    return c;
}

TEST(QzCompander, AppliesGainBelowAndRatioAboveTheThreshold)
{
    const QzCompander c = makeCompander(64.0f, 2.0f, 10.0f);
    // Only the part above the threshold is divided by the ratio: 64 + 36 / 2 + 10 = 92. At exactly
    // 64 both branches agree on 74, so the curve has no step there.
    EXPECT_EQ(c.apply(100.0), 64.0 + 36.0 / 2.0 + 10.0);
    EXPECT_EQ(c.apply(64.0), 74.0);
    EXPECT_EQ(c.apply(20.0), 30.0);
    EXPECT_EQ(QzCompander().apply(55.5), 55.5);
}

TEST(QzCompander, ZeroRatioIsRefusedAndChangesNothing)
{
    QzCompander c = makeCompander(0.0f, 4.0f, 0.0f);
    try
    {
        c.setRatio(0.0f);
        FAIL() << "no exception";
    }
    catch (const QzException& e)
    {
        EXPECT_STREQ(e.what(), "Compander ratio can not be zero!");
    }
    // The ratio is stored together with its inverse. A refused value must leave both as they were,
    // or the pair would disagree.
    EXPECT_EQ(c.ratio, 4.0f);
    EXPECT_EQ(c.inverseRatio, 0.25f);
}

struct VelocityCase
{
    const char* what;
    float peak;
    bool measured;
    float companderThreshold, companderRatio, companderGain;
    float factor;
    std::int32_t expected;
};

class VelocityTest : public testing::TestWithParam<VelocityCase>
{
};

TEST_P(VelocityTest, FromPeakCompanderAndFactor)
{
    const VelocityCase& c = GetParam();
    SCOPED_TRACE(c.what);
    // The peak sits in the middle of a window of ten samples.
    const Histories h({0.0001f, 0.0002f, 0.0001f, 0.0f, c.peak, 0.0003f, 0.0f, 0.0f, 0.0f, 0.0f});
    EXPECT_EQ(h.velocity(10, c.measured,
                         makeCompander(c.companderThreshold, c.companderRatio, c.companderGain),
                         c.factor),
              c.expected);
}

const float cMinus60Db = 0.001f;

// Threshold 0, ratio 1 and gain 0 leave the level unchanged. "Compressed" gives 64 + 36 / 2 = 82
// from the fixed 100; "expanded" gives 64 + 36 / 0.5 = 136, limited to 127. Gain -400 with factor
// 2 gives 2, which shows that the lower limit of 1 applies before the factor, while factor 0 shows
// that it applies again afterwards. "Factor lifts" needs the fraction kept until the end: 72.99 *
// 1.5 is cut to 109, whereas 72 * 1.5 would be 108.
INSTANTIATE_TEST_SUITE_P(
    Cases, VelocityTest,
    testing::Values(VelocityCase{"fixed", 0.5f, false, 0, 1, 0, 1.0f, 100},
                    VelocityCase{"fixed, half factor", 0.5f, false, 0, 1, 0, 0.5f, 50},
                    VelocityCase{"fixed, double factor", 0.5f, false, 0, 1, 0, 2.0f, 127},
                    VelocityCase{"0 dB", 1.0f, true, 0, 1, 0, 1.0f, 108},
                    VelocityCase{"-20 dB", 0.1f, true, 0, 1, 0, 1.0f, 72},
                    VelocityCase{"-60 dB", cMinus60Db, true, 0, 1, 0, 1.0f, 1},
                    VelocityCase{"+10 dB", 3.1622777f, true, 0, 1, 0, 1.0f, 126},
                    VelocityCase{"compressed", 0.5f, false, 64, 2, 0, 1.0f, 82},
                    VelocityCase{"expanded", 0.5f, false, 64, 0.5f, 0, 1.0f, 127},
                    VelocityCase{"gain -400", 1.0f, true, 0, 1, -400, 1.0f, 1},
                    VelocityCase{"gain -400, double factor", 1.0f, true, 0, 1, -400, 2.0f, 2},
                    VelocityCase{"gain +400", 0.001f, true, 0, 1, 400, 1.0f, 127},
                    VelocityCase{"factor 0 keeps note-ons at 1", 1.0f, true, 0, 1, 0, 0.0f, 1},
                    VelocityCase{"factor lifts", 0.1f, true, 0, 1, 0, 1.5f, 109}));

TEST(Velocity, DoubleEvaluationKeepsTheFractionBelowTheNextWholeNumber)
{
    // (0 + 60) * 1.8f + 1 lies 2.9e-6 below 109; rounded to a 32-bit float it
    // would be 109 exactly.
    const double v = (20.0 * std::log10(1.0) + 60.0) * 1.8f + 1.0;
    EXPECT_NEAR(v, 108.999997, 1e-6);
    // Neighbouring floats near 109 lie about 7.6e-6 apart, so a value 2.9e-6 below it rounds up.
    // Evaluating in float would therefore raise the velocity at 0 dB from 108 to 109.
    EXPECT_EQ(static_cast<float>(v), 109.0f);
    EXPECT_EQ(Histories({1.0f}).velocity(1), 108);
}

TEST(Velocity, ZeroPeakOrZeroScanLengthGivesOne)
{
    EXPECT_EQ(Histories({0.0f, 0.0f, 0.0f}).velocity(3), 1);
    EXPECT_EQ(Histories({1.0f, 1.0f}).velocity(0), 1);
    // The minimum of 1 is a level like any other to the factor, so doubling it gives 2.
    EXPECT_EQ(Histories({1.0f, 1.0f}).velocity(0, true, QzCompander(), 2.0f), 2);
}

TEST(Velocity, RearmInTheWindowLimitsTheScan)
{
    // Newest first: the -1 at age 3 still counts, the louder value at age 4
    // does not.
    const Histories h({0.01f, 0.02f, 0.01f, 0.1f, 1.0f, 1.0f}, {0, 0, 0, -1, 1, 0});
    // The scan runs from new to old and includes the entry with the -1 before it stops. The peak
    // is thus 0.1, or -20 dB: (-20 + 60) * 1.8f + 1 falls just short of 73 and is cut to 72.
    EXPECT_EQ(h.velocity(6), 72);
    // Without the -1 the whole window counts.
    EXPECT_EQ(Histories({0.01f, 0.02f, 0.01f, 0.1f, 1.0f, 1.0f}).velocity(6), 108);
    // The window ends before the older loud value.
    EXPECT_EQ(Histories({0.01f, 0.02f, 0.01f, 0.1f, 1.0f}).velocity(4), 72);
}

TEST(Velocity, WindowEndingEarlierSkipsTheNewerEntries)
{
    // Newest first. Ending the window two writes back leaves out the loud
    // newest values and keeps the -1 at age 5 as the window's stop.
    const Histories h({1.0f, 1.0f, 0.01f, 0.1f, 0.02f, 0.01f, 1.0f}, {0, 0, 0, 0, 0, -1, 0});
    const auto at = [&](std::uint32_t scanLength, std::uint32_t newestAge)
    {
        return QzTriggerEngine::velocityFromHistories(h.envelopes, h.triggers, scanLength, true,
                                                      QzCompander(), 1.0f, newestAge);
    };
    EXPECT_EQ(at(4, 0), 108);
    EXPECT_EQ(at(4, 2), 72);
    // Ten entries from age 2 would take in the 1.0 at age 6 and give 108; the -1 at age 5 prevents
    // that.
    EXPECT_EQ(at(10, 2), 72);
    // A window reaching past the oldest slot reads only what is there, and
    // one that starts beyond it reads nothing.
    EXPECT_EQ(at(1000, 99), 1);
    EXPECT_EQ(at(1000, 100), 1);
    // The largest 32-bit age guards against wrap-around: adding the scan length of 1000 to it in
    // 32 bits would give 999, which looks like an ordinary position.
    EXPECT_EQ(at(1000, 4294967295u), 1);
}

TEST(Velocity, ScanLengthBeyondTheHistoriesReadsOnlyWhatIsThere)
{
    const Histories h({0.1f});
    EXPECT_EQ(h.velocity(1000), 72);
    // These buffers have not been through the resize and clear that Histories performs, and must
    // still give the minimum.
    EXPECT_EQ(QzTriggerEngine::velocityFromHistories(QzRingBuffer<float>(),
                                                     QzRingBuffer<std::int32_t>(), 10, true,
                                                     QzCompander(), 1.0f),
              1);
}

} // namespace
