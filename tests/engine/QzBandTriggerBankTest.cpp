#include "QzBandTriggerBank.h"
#include "QzOnsetDetector.h"
#include "QzSyntheticEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

// A scan shown by its name in the test's messages.
void PrintTo(const QzBandTriggerBank::ScanChoice& choice, std::ostream* os)
{
    *os << choice.name;
}

namespace
{

const float cRate = 44100.0f;

// Band b's trigger: its own levels and minimum time, and extensions that
// differ from lane to lane, some off.
QzBandTrigger triggerOfBand(int b)
{
    QzOnsetDetector d;
    d.setSampleRate(cRate);
    d.setHysteresis(static_cast<float>(b % 4) * 3.0f);
    d.setThreshold(-36.0f + static_cast<float>(b));
    // Band 11 has no minimum time: it may trigger on consecutive samples.
    d.setMinimumTime(b == 11 ? 0.0f : 0.005f + 0.01f * static_cast<float>(b % 5));
    QzBandTrigger t;
    t.setLevels(d.triggerLevel, d.rearmLevel, d.minimumSamples);
    t.retrigger.sampleRate = cRate;
    t.retrigger.dropDecibels = static_cast<float>(b % 3) * 4.0f;
    t.retrigger.decayDecibelsPerSecond = b % 4 == 1 ? 0.0f : 20.0f + 15.0f * static_cast<float>(b);
    t.retrigger.updateCoefficients();
    t.attack.sampleRate = cRate;
    t.attack.riseDecibels = b % 3 == 2 ? 0.0f : 2.0f + static_cast<float>(b % 5);
    t.attack.riseSeconds = 0.002f + 0.004f * static_cast<float>(b % 4);
    t.attack.updateCoefficients();
    return t;
}

// Hits of every size on every band, rings and ripples, and a NaN.
std::vector<float> envelopeOfBand(int b)
{
    std::vector<QzEnvelopeHit> hits;
    for (int k = 0; k < 12; ++k)
        hits.push_back({0.01 + 0.043 * k + 0.002 * b, 0.05 + 0.08 * ((k + b) % 12),
                        10.0 + 40.0 * ((k * 7 + b) % 9), 0.0005 + 0.001 * (k % 3),
                        k % 3 == 0 ? 2.0 : 0.0, 50.0 + b});
    std::vector<float> e = qzSyntheticEnvelope(cRate, 0.6, hits);
    if (b == 7)
        e[9000] = std::numeric_limits<float>::quiet_NaN();
    return e;
}

bool sameBits(float a, float b)
{
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Every scan this processor runs.
std::vector<QzBandTriggerBank::ScanChoice> scans()
{
    std::vector<QzBandTriggerBank::ScanChoice> choices(QzBandTriggerBank::getScans(nullptr, 0));
    QzBandTriggerBank::getScans(choices.data(), static_cast<int>(choices.size()));
    return choices;
}

class QzBandTriggerBankScan : public ::testing::TestWithParam<QzBandTriggerBank::ScanChoice>
{
};

// Runs every band's envelope through a bank with the scan under test and
// through the band's own QzBandTrigger, `selected` bands only, in runs of
// many lengths. A third of the way through, band 2's retrigger cancel is switched off
// with its level still falling and band 6's re-arm on an attack on, as a
// host's automation would. The envelopes trigger the selected bands more
// than minimumTriggers times.
void expectBankEqualsTriggers(QzBandTriggerBank::Scan scan, std::uint32_t selected,
                              long minimumTriggers)
{
    std::vector<QzBandTrigger> triggers;
    std::vector<std::vector<float>> envelopes;
    QzBandTriggerBank bank;
    bank.setScan(scan);
    for (int b = 0; b < cNumOfBands; ++b)
    {
        triggers.push_back(triggerOfBand(b));
        envelopes.push_back(envelopeOfBand(b));
        bank.setBand(b, triggers[b]);
    }
    const std::size_t length = envelopes[0].size();
    const int runs[] = {64, 1, 17, 64, 3, 40};
    std::vector<QzBandBank::Outputs> outputs(QzBandBank::cBlockSize);
    int next = 0;
    long triggersSeen = 0;
    bool changed = false;
    for (std::size_t done = 0; done < length;)
    {
        if (!changed && done >= length / 3 && triggers[2].retrigger.getLevel() != 0.0f)
        {
            changed = true;
            triggers[2].retrigger.decayDecibelsPerSecond = 0.0f;
            triggers[2].retrigger.updateCoefficients();
            triggers[6].attack.riseDecibels = 3.0f;
            triggers[6].attack.updateCoefficients();
            for (int b : {2, 6})
                bank.setBand(b, triggers[b]);
        }
        const int n = static_cast<int>(std::min<std::size_t>(runs[next++ % 6], length - done));
        for (int j = 0; j < n; ++j)
            for (int b = 0; b < cNumOfBands; ++b)
            {
                outputs[j].envelope[b] = envelopes[b][done + j];
                outputs[j].detection[b] = 7;
            }
        bank.process(outputs.data(), n, selected);
        for (int j = 0; j < n; ++j)
            for (int b = 0; b < cNumOfBands; ++b)
            {
                const bool on = (selected >> b & 1) != 0;
                const std::int32_t expected = on ? triggers[b].process(envelopes[b][done + j]) : 7;
                ASSERT_EQ(outputs[j].detection[b], expected)
                    << "band " << b << " sample " << done + j;
                triggersSeen += expected == 1;
            }
        // The run's triggers as listed for the crosstalk index, and each
        // band's loudest envelope value (a greater value replaces the peak).
        const QzBandTriggerBank::Marks& marks = bank.getMarks();
        std::vector<std::uint32_t> fired(static_cast<std::size_t>(n), 0);
        for (int i = 0; i < marks.fires; ++i)
        {
            ASSERT_TRUE(i == 0 || marks.fireSample[i] > marks.fireSample[i - 1]);
            fired[static_cast<std::size_t>(marks.fireSample[i])] = marks.fireBands[i];
        }
        for (int b = 0; b < cNumOfBands; ++b)
        {
            if ((selected >> b & 1) == 0)
                continue;
            float loudest = 0.0f;
            for (int j = 0; j < n; ++j)
            {
                const float e = envelopes[b][done + j];
                loudest = e > loudest ? e : loudest;
                ASSERT_EQ((fired[j] >> b & 1) != 0, outputs[j].detection[b] == 1)
                    << "band " << b << " sample " << done + j;
            }
            ASSERT_TRUE(sameBits(marks.maxima[b], loudest)) << "band " << b << " at " << done;
        }
        done += static_cast<std::size_t>(n);
    }
    EXPECT_TRUE(changed || (selected >> 2 & 1) == 0);
    EXPECT_GT(triggersSeen, minimumTriggers);
    for (int b = 0; b < cNumOfBands; ++b)
    {
        const bool on = (selected >> b & 1) != 0;
        QzBandTrigger state = triggerOfBand(b);
        bank.getState(b, state);
        const QzBandTrigger& expected = on ? triggers[b] : triggerOfBand(b);
        EXPECT_EQ(state.countdown, expected.countdown) << b;
        EXPECT_EQ(state.armed, expected.armed) << b;
        // Bit for bit, a NaN (band 8's follower) too.
        EXPECT_TRUE(sameBits(state.retrigger.getLevel(), expected.retrigger.getLevel())) << b;
        EXPECT_TRUE(sameBits(state.attack.getSlowLevel(), expected.attack.getSlowLevel())) << b;
    }
}

TEST_P(QzBandTriggerBankScan, EveryLaneGivesItsBandTriggersResultsInRunsOfAnyLength)
{
    const std::uint32_t all = (std::uint32_t(1) << cNumOfBands) - 1;
    // Every band, which the scans take their shortest way.
    expectBankEqualsTriggers(GetParam().scan, all, 100);
    // Bands 5 and 17 are not selected: their outputs and state stay.
    expectBankEqualsTriggers(GetParam().scan, all & ~(1u << 5 | 1u << 17), 100);
    // Whole vectors of lanes without a selected band (bands 8 to 15), for
    // scans that skip them.
    expectBankEqualsTriggers(GetParam().scan, all & ~(0xffu << 8 | 1u << 5), 50);
}

INSTANTIATE_TEST_SUITE_P(Scans, QzBandTriggerBankScan, ::testing::ValuesIn(scans()),
                         [](const ::testing::TestParamInfo<QzBandTriggerBank::ScanChoice>& info)
                         { return std::string(info.param.name); });

TEST(QzBandTriggerBank, StateGoesInAndOutWholeAndClearsToArmedAndIdle)
{
    QzBandTriggerBank bank;
    QzBandTrigger t = triggerOfBand(3);
    t.countdown = 17;
    t.armed = false;
    t.retrigger.setLevel(0.25f);
    t.attack.setSlowLevel(0.125f);
    bank.setState(3, t);
    EXPECT_EQ(bank.getCountdown(3), 17u);
    EXPECT_FALSE(bank.isArmed(3));
    QzBandTrigger back;
    bank.getState(3, back);
    EXPECT_EQ(back.retrigger.getLevel(), 0.25f);
    EXPECT_EQ(back.attack.getSlowLevel(), 0.125f);
    bank.clearBand(3);
    bank.getState(3, back);
    EXPECT_EQ(back.countdown, 0u);
    EXPECT_TRUE(back.armed);
    EXPECT_EQ(back.retrigger.getLevel(), 0.0f);
    EXPECT_EQ(back.attack.getSlowLevel(), 0.0f);
}

} // namespace
