// The stages of notes on the attack, each on hand-made histories: the
// look-back for a hit's rise, the peak of its attack, and the per-band note
// delay that sends the notes in order.
#include "QzAttackFinder.h"
#include "QzAttackPeak.h"
#include "QzNoteDelay.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace
{

// A band's history as the finder reads it: index i is i samples before the
// trigger (i = 0 the trigger's own sample).
struct BackHistory
{
    std::vector<float> envelope;
    std::vector<std::int32_t> results;

    // Oldest first, as the samples came: the last one is the trigger's.
    static BackHistory fromSamples(const std::vector<float>& samples,
                                   const std::vector<std::int32_t>& resultSamples)
    {
        BackHistory h;
        h.envelope.assign(samples.rbegin(), samples.rend());
        h.results.assign(resultSamples.rbegin(), resultSamples.rend());
        return h;
    }
};

std::uint32_t findIn(const BackHistory& h, std::uint32_t spanSamples)
{
    QzAttackFinder finder;
    finder.sampleRate = 1000.0f;
    finder.spanSeconds = spanSamples / 1000.0f;
    finder.updateCoefficients();
    EXPECT_EQ(finder.spanSamples, spanSamples);
    return finder.samplesBeforeTrigger([&](std::uint32_t i) { return h.envelope.at(i); },
                                       [&](std::uint32_t i) { return h.results.at(i); },
                                       static_cast<std::uint32_t>(h.envelope.size()) - 1);
}

struct RiseCase
{
    std::string name;
    // Samples of a floor, then of a straight rise to the trigger, whose
    // own sample ends the rise.
    int floorSamples;
    float floor;
    int riseSamples;
    float top;
    // A detector result this many samples before the trigger (0: none).
    int earlierResultAt;
    std::uint32_t span;
    std::uint32_t expected;
};

void PrintTo(const RiseCase& c, std::ostream* os)
{
    *os << c.name;
}

class RiseStart : public testing::TestWithParam<RiseCase>
{
};

TEST_P(RiseStart, IsFoundBeforeTheTrigger)
{
    const RiseCase& c = GetParam();
    std::vector<float> samples(static_cast<std::size_t>(c.floorSamples), c.floor);
    for (int i = 1; i <= c.riseSamples; ++i)
        samples.push_back(c.floor + (c.top - c.floor) * i / c.riseSamples);
    std::vector<std::int32_t> results(samples.size(), 0);
    results.back() = 1;
    if (c.earlierResultAt > 0)
        results[results.size() - 1 - static_cast<std::size_t>(c.earlierResultAt)] = -1;
    EXPECT_EQ(findIn(BackHistory::fromSamples(samples, results), c.span), c.expected);
}

// A rise of n samples from the floor to the trigger: the start found is its
// first sample above three tenths of the way up, n - (floor(0.3 n) + 1)
// before the trigger. A span that ends within the rise, or a result that
// ends it there, has its floor at its oldest sample: the start then lies
// where the rise from that sample is three tenths of the way up. (No case
// puts a sample exactly on that level.)
INSTANTIATE_TEST_SUITE_P(
    Envelopes, RiseStart,
    testing::Values(RiseCase{"RiseWithinTheSpan", 50, 0.01f, 25, 0.5f, 0, 40, 17},
                    RiseCase{"SilenceBeforeTheRise", 50, 0.0f, 12, 1.0f, 0, 40, 8},
                    // The span's oldest sample is the 32nd of 60: 0.533, so
                    // the level is 0.673, which the 41st passes.
                    RiseCase{"RiseLongerThanTheSpanStartsNearItsEnd", 50, 0.0f, 60, 1.0f, 0, 28,
                             19},
                    // The result 5 samples back leaves the 16th of 20 (0.8)
                    // as the floor: the level is 0.86, which the 18th passes.
                    RiseCase{"EarlierResultBoundsTheSearch", 50, 0.0f, 20, 1.0f, 5, 40, 2},
                    RiseCase{"FlatEnvelopeHasNoRise", 50, 0.25f, 0, 0.25f, 0, 40, 0},
                    RiseCase{"ZeroSpanLooksNowhere", 50, 0.0f, 10, 1.0f, 0, 0, 0}),
    [](const testing::TestParamInfo<RiseCase>& info) { return info.param.name; });

TEST(AttackFinder, ReadsNoFurtherThanTheHistoryHolds)
{
    // Three samples of history behind the trigger, all rising.
    const BackHistory h = BackHistory::fromSamples({0.1f, 0.2f, 0.3f, 0.4f}, {0, 0, 0, 1});
    EXPECT_EQ(findIn(h, 100), 2u);
}

TEST(AttackFinder, FallingEnvelopeBeforeTheTriggerLeavesTheNoteAtIt)
{
    // The envelope only falls towards the trigger: nothing lies below it.
    const BackHistory h = BackHistory::fromSamples({0.9f, 0.8f, 0.7f, 0.6f, 0.5f}, {0, 0, 0, 0, 1});
    EXPECT_EQ(findIn(h, 10), 0u);
}

// The attack peak reads forwards from the rise's start.
float attackPeakOf(const std::vector<float>& envelope, const std::vector<std::int32_t>& results,
                   float lengthSeconds)
{
    QzAttackPeak peak;
    peak.sampleRate = 1000.0f;
    peak.lengthSeconds = lengthSeconds;
    peak.updateCoefficients();
    return peak.peakOf([&](std::uint32_t i) { return envelope.at(i); },
                       [&](std::uint32_t i) { return results.at(i); },
                       static_cast<std::uint32_t>(envelope.size()) - 1);
}

TEST(AttackPeak, CountsTheAttackAndNotTheRingOrBleedAfterIt)
{
    struct Case
    {
        const char* name;
        std::vector<float> envelope;
        std::vector<std::int32_t> results;
        float lengthSeconds;
        float expected;
    };
    const std::vector<Case> cases = {
        {"attack then a louder bleed",
         {0.1f, 0.3f, 0.4f, 0.2f, 0.9f, 0.9f},
         {0, 1, 0, 0, 0, 0},
         0.004f,
         0.4f},
        {"the whole length",
         {0.1f, 0.3f, 0.4f, 0.2f, 0.9f, 0.9f},
         {0, 1, 0, 0, 0, 0},
         0.005f,
         0.9f},
        {"a re-arm ends it and counts", {0.1f, 0.5f, 0.2f, 0.9f}, {0, 1, -1, 0}, 0.004f, 0.5f},
        {"shorter than a sample reads one", {0.3f, 0.5f}, {0, 1}, 0.0001f, 0.3f},
        {"the history ends first", {0.1f, 0.6f}, {0, 1}, 0.01f, 0.6f},
    };
    for (const Case& c : cases)
        EXPECT_EQ(attackPeakOf(c.envelope, c.results, c.lengthSeconds), c.expected) << c.name;
}

std::string sent(QzNoteDelay& delay, std::uint64_t now)
{
    std::string text;
    delay.sendDue(now,
                  [&](int b, const QzNoteDelay::Note& n)
                  {
                      text += std::to_string(b) + (n.isNoteOn != 0 ? "+" : "-") +
                              std::to_string(n.note) + "@" + std::to_string(n.due) + " ";
                  });
    return text;
}

TEST(NoteDelay, SendsEachBandsNotesInOrderWhenDue)
{
    QzNoteDelay delay;
    EXPECT_TRUE(delay.isEmpty());
    ASSERT_TRUE(delay.holdOn(3, 110, 38, 10, 90));
    ASSERT_TRUE(delay.holdOn(1, 105, 36, 10, 80));
    EXPECT_FALSE(delay.isEmpty());
    EXPECT_EQ(delay.earliestDue(), 105u);
    EXPECT_EQ(sent(delay, 104), "");
    EXPECT_EQ(sent(delay, 105), "1+36@105 ");
    EXPECT_EQ(delay.earliestDue(), 110u);
    // A note-off asked for before its note-on goes with it, after it.
    delay.holdOff(3, 100, 38, 10);
    EXPECT_EQ(sent(delay, 200), "3+38@110 ");
    EXPECT_EQ(sent(delay, 200), "3-38@110 ");
    EXPECT_TRUE(delay.isEmpty());
}

TEST(NoteDelay, SendsAtMostOneNoteOnOfABandAtATime)
{
    QzNoteDelay delay;
    delay.holdOff(0, 10, 36, 10);
    ASSERT_TRUE(delay.holdOn(0, 10, 36, 10, 100));
    delay.holdOff(0, 12, 36, 10);
    ASSERT_TRUE(delay.holdOn(0, 12, 36, 10, 100));
    EXPECT_EQ(sent(delay, 20), "0-36@10 0+36@10 ");
    EXPECT_EQ(sent(delay, 20), "0-36@12 0+36@12 ");
    EXPECT_TRUE(delay.isEmpty());
}

TEST(NoteDelay, AFullQueueRefusesNoteOnsButNeverTheirNoteOffs)
{
    QzNoteDelay delay;
    int taken = 0;
    for (int k = 0; k < QzNoteDelay::cCapacity; ++k)
    {
        if (delay.holdOn(5, 100 + k, 40, 1, 64))
        {
            ++taken;
            delay.holdOff(5, 100 + k, 40, 1);
        }
    }
    EXPECT_EQ(taken, QzNoteDelay::cCapacity / 2);
    EXPECT_EQ(delay.countOf(5), QzNoteDelay::cCapacity);
    EXPECT_FALSE(delay.holdOn(5, 200, 40, 1, 64));
    // Other bands have queues of their own.
    EXPECT_TRUE(delay.holdOn(6, 200, 40, 1, 64));
    EXPECT_FALSE(delay.holdOn(-1, 0, 40, 1, 64));
    EXPECT_FALSE(delay.holdOn(QzNoteDelay::cBands, 0, 40, 1, 64));
    int ons = 0, offs = 0;
    while (!delay.isEmpty())
        delay.sendDue(1000, [&](int, const QzNoteDelay::Note& n) { ++(n.isNoteOn ? ons : offs); });
    EXPECT_EQ(ons, taken + 1);
    EXPECT_EQ(offs, taken);
}

TEST(NoteDelay, ClearForgetsEveryNote)
{
    QzNoteDelay delay;
    ASSERT_TRUE(delay.holdOn(2, 500, 42, 10, 70));
    delay.holdOff(2, 600, 42, 10);
    delay.clear();
    EXPECT_TRUE(delay.isEmpty());
    EXPECT_EQ(delay.countOf(2), 0);
    EXPECT_EQ(sent(delay, 1000), "");
    // A band's order starts afresh after a clear.
    ASSERT_TRUE(delay.holdOn(2, 50, 42, 10, 70));
    EXPECT_EQ(sent(delay, 50), "2+42@50 ");
}

} // namespace
