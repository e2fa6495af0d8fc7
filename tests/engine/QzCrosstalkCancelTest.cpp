#include "QzCrosstalkCancel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace
{

// Histories of three bands over time, read by age from the last sample.
struct FakeHistory
{
    std::vector<float> envelopes[3];
    std::vector<std::int32_t> triggers[3];

    std::uint32_t size() const { return static_cast<std::uint32_t>(envelopes[0].size()); }
    float envelope(int band, std::uint32_t age) const
    {
        return envelopes[band][envelopes[band].size() - 1 - age];
    }
    std::int32_t trigger(int band, std::uint32_t age) const
    {
        return triggers[band][triggers[band].size() - 1 - age];
    }

    // A hit of `band` at sample `at`, falling 1 dB per sample after its peak.
    void hit(int band, int at, float peak)
    {
        triggers[band][at] = 1;
        for (std::size_t n = at; n < envelopes[band].size(); ++n)
            envelopes[band][n] +=
                peak * static_cast<float>(std::pow(10.0, -static_cast<double>(n - at) / 20.0));
    }
};

FakeHistory makeHistory(int length)
{
    FakeHistory h;
    for (int band = 0; band < 3; ++band)
    {
        h.envelopes[band].assign(length, 0.001f);
        h.triggers[band].assign(length, 0);
    }
    return h;
}

// Band 0 a snare (group 1, 12 dB, 10 samples), band 1 a kick guard, band 2
// a hi-hat (group 2). The snare hits at sample 100; its note is due a scan
// length of 20 samples later.
struct CrosstalkCase
{
    const char* name;
    float snarePeak;
    float kickPeak;
    int kickOffset; // samples after the snare's hit
    std::int32_t kickGroup;
    bool kickOn;
    std::int32_t snareGroup;
    std::uint32_t windowSamples;
    bool cancelled;
};

class CrosstalkCancel : public testing::TestWithParam<CrosstalkCase>
{
};

TEST_P(CrosstalkCancel, DropsAHitThatAnotherBandExplains)
{
    const CrosstalkCase& c = GetParam();
    const std::uint32_t scanLength = 20;
    // Ten samples beyond the one the note is due on, as when a block is
    // analysed before its notes go out: those are not looked at.
    FakeHistory h = makeHistory(131);
    h.hit(0, 100, c.snarePeak);
    h.hit(1, 100 + c.kickOffset, c.kickPeak);
    h.hit(2, 60, 1.0f);
    QzCrosstalkCancel cancel;
    cancel.setBand(0, c.snareGroup, 12.0f, c.windowSamples);
    cancel.setBand(1, c.kickGroup, 12.0f, c.windowSamples);
    cancel.setBand(2, 2, 0.0f, 100);
    const std::uint32_t on = c.kickOn ? 0x7 : 0x5;
    EXPECT_EQ(cancel.isCrosstalk(0, h, 10, scanLength, on), c.cancelled);
}

INSTANTIATE_TEST_SUITE_P(
    Hits, CrosstalkCancel,
    testing::Values(CrosstalkCase{"BleedOfAKickAfter", 0.1f, 1.0f, 3, 1, true, 1, 10, true},
                    CrosstalkCase{"BleedOfAKickBefore", 0.1f, 1.0f, -8, 1, true, 1, 10, true},
                    CrosstalkCase{"RealSnareWithAKick", 0.5f, 1.0f, 0, 1, true, 1, 10, false},
                    CrosstalkCase{"KickJustLoudEnough", 0.2f, 0.8f, 0, 1, true, 1, 10, true},
                    CrosstalkCase{"KickTooEarly", 0.1f, 1.0f, -15, 1, true, 1, 10, false},
                    CrosstalkCase{"KickTooLate", 0.1f, 1.0f, 15, 1, true, 1, 10, false},
                    // The window reaches no further ahead than the scan length.
                    CrosstalkCase{"KickBeyondTheScan", 0.1f, 1.0f, 25, 1, true, 1, 30, false},
                    CrosstalkCase{"KickInAnotherGroup", 0.1f, 1.0f, 0, 2, true, 1, 10, false},
                    CrosstalkCase{"KickBandOff", 0.1f, 1.0f, 0, 1, false, 1, 10, false},
                    CrosstalkCase{"SnareInNoGroup", 0.1f, 1.0f, 0, 1, true, 0, 10, false}),
    [](const testing::TestParamInfo<CrosstalkCase>& info) { return std::string(info.param.name); });

TEST(QzCrosstalkCancel, TheLouderBandIsNotCancelledByTheBleed)
{
    FakeHistory h = makeHistory(121);
    h.hit(0, 100, 0.1f);
    h.hit(1, 100, 1.0f);
    QzCrosstalkCancel cancel;
    cancel.setBand(0, 1, 12.0f, 10);
    cancel.setBand(1, 1, 12.0f, 10);
    EXPECT_TRUE(cancel.isCrosstalk(0, h, 0, 20, 0x3));
    EXPECT_FALSE(cancel.isCrosstalk(1, h, 0, 20, 0x3));
    // A negative ratio lets a quieter band cancel a louder one.
    cancel.setBand(1, 1, -24.0f, 10);
    EXPECT_TRUE(cancel.isCrosstalk(1, h, 0, 20, 0x3));
}

TEST(QzCrosstalkCancel, GroupedBandsAndTheirMask)
{
    QzCrosstalkCancel cancel;
    EXPECT_EQ(cancel.getGroupedBands(), 0u);
    cancel.setBand(3, 2, 6.0f, 10);
    cancel.setBand(23, 1, 6.0f, 10);
    EXPECT_EQ(cancel.getGroupedBands(), (1u << 3) | (1u << 23));
    EXPECT_EQ(cancel.getGroup(3), 2);
    cancel.setBand(3, QzCrosstalkCancel::cNoGroup, 6.0f, 10);
    EXPECT_EQ(cancel.getGroupedBands(), 1u << 23);
    cancel.setBand(24, 1, 6.0f, 10);
    EXPECT_EQ(cancel.getGroupedBands(), 1u << 23);
}

} // namespace
