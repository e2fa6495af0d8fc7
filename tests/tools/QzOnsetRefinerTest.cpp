#include "QzOnsetRefiner.h"

#include "QzDrumSignal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

constexpr float cRate = 44100.0f;
constexpr long cWindow = 882; // 20 ms

struct RefinedHit
{
    const char* name;
    QzToneHit hit;
    std::int64_t noteAfterAttack; // where the detector might fire
};

std::string nameOf(const testing::TestParamInfo<RefinedHit>& info)
{
    return info.param.name;
}

class QzOnsetRefinerHit : public testing::TestWithParam<RefinedHit>
{
};

} // namespace

TEST_P(QzOnsetRefinerHit, MovesTheNoteBackToTheAttack)
{
    const RefinedHit& c = GetParam();
    // A quiet bed of hum and noise under the hit, as in a mix.
    std::vector<QzToneHit> hits = {{0.0, 0.01f, 60.0, 100.0}, c.hit};
    std::vector<float> signal = qzToneHits(cRate, hits, 1.0);
    std::uint32_t seed = 1;
    for (float& x : signal)
    {
        seed = seed * 1664525u + 1013904223u;
        x += 0.0005f * (static_cast<float>(seed >> 8) / 16777216.0f - 0.5f);
    }
    const std::int64_t attack = static_cast<std::int64_t>(c.hit.seconds * cRate);
    QzOnsetRefiner refiner(cRate, cWindow, 44100);
    // Fed in blocks that do not line up with anything.
    for (std::size_t at = 0; at < signal.size(); at += 300)
        refiner.add(&signal[at], nullptr,
                    static_cast<long>(std::min<std::size_t>(300, signal.size() - at)));
    const std::int64_t refined = refiner.attackOf(attack + c.noteAfterAttack);
    EXPECT_GE(refined, attack - 1);
    EXPECT_LE(refined, attack + 4); // within 0.1 ms
}

INSTANTIATE_TEST_SUITE_P(
    Hits, QzOnsetRefinerHit,
    testing::Values(RefinedHit{"KickLate", {0.5, 0.8f, 60.0, 0.15}, 600},
                    RefinedHit{"SnareQuiet", {0.3, 0.05f, 220.0, 0.05}, 300},
                    RefinedHit{"HihatJustAfter", {0.7, 0.2f, 7000.0, 0.01}, 20},
                    RefinedHit{"AtTheTrigger", {0.4, 0.5f, 1000.0, 0.03}, 0},
                    RefinedHit{"WholeWindowLate", {0.6, 0.5f, 400.0, 0.03}, cWindow}),
    nameOf);

TEST(QzOnsetRefiner, TakesTheRiseOfTheNoteAndNotThatOfTheHitBefore)
{
    // A loud hit, then 15 ms later a quieter one while the first still
    // rings: a note on the second lands on the second.
    const std::vector<float> signal =
        qzToneHits(cRate, {{0.2, 0.9f, 150.0, 0.2}, {0.215, 0.6f, 5000.0, 0.02}}, 0.5);
    QzOnsetRefiner refiner(cRate, cWindow, 44100);
    refiner.add(signal.data(), signal.data(), static_cast<long>(signal.size()));
    const std::int64_t second = static_cast<std::int64_t>(0.215 * cRate);
    const std::int64_t refined = refiner.attackOf(second + 200);
    EXPECT_GE(refined, second - 1);
    EXPECT_LE(refined, second + 4);
}

TEST(QzOnsetRefiner, LeavesNotesItCannotSeeAndNeverMovesPastTheWindow)
{
    const std::vector<float> signal = qzToneHits(cRate, {{0.1, 0.9f, 300.0, 0.05}}, 0.5);
    QzOnsetRefiner refiner(cRate, cWindow, 2000);
    refiner.add(signal.data(), nullptr, static_cast<long>(signal.size()));
    ASSERT_EQ(refiner.getFramesAdded(), static_cast<std::int64_t>(signal.size()));
    // Out of the history, before the start, after the end.
    EXPECT_EQ(refiner.attackOf(4410 + 100), 4410 + 100);
    EXPECT_EQ(refiner.attackOf(-5), -5);
    EXPECT_EQ(refiner.attackOf(1000000), 1000000);
    // In silence there is no rise: the note stays.
    const std::vector<float> silence(5000, 0.0f);
    QzOnsetRefiner quiet(cRate, cWindow, 10000);
    quiet.add(silence.data(), nullptr, 5000);
    EXPECT_EQ(quiet.attackOf(3000), 3000);
    // A note long after the hit moves at most one window back.
    QzOnsetRefiner late(cRate, cWindow, 44100);
    late.add(signal.data(), nullptr, static_cast<long>(signal.size()));
    const std::int64_t note = 4410 + 5000;
    EXPECT_GE(late.attackOf(note), note - cWindow);
}
