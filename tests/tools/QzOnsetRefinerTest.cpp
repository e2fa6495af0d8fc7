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

namespace
{

struct BandHit
{
    const char* name;
    std::vector<QzToneHit> others; // louder transients before the hit
    QzToneHit hit;
    int type; // the band's filter
    double frequency;
    double q;
};

std::string nameOfBand(const testing::TestParamInfo<BandHit>& info)
{
    return info.param.name;
}

class QzOnsetRefinerBand : public testing::TestWithParam<BandHit>
{
};

} // namespace

TEST_P(QzOnsetRefinerBand, FindsTheAttackOfTheNotesOwnBand)
{
    // A quiet hit, and inside the window before its note louder transients
    // outside its band: in the whole signal the rise is theirs, in the band
    // it is the hit's.
    const BandHit& c = GetParam();
    std::vector<QzToneHit> hits = c.others;
    hits.push_back(c.hit);
    const std::vector<float> signal = qzToneHits(cRate, hits, 1.0);
    QzOnsetRefiner refiner(cRate, cWindow, 44100);
    refiner.add(signal.data(), nullptr, static_cast<long>(signal.size()));
    const std::int64_t attack = static_cast<std::int64_t>(c.hit.seconds * cRate);
    const std::int64_t note = attack + 400;
    const std::int64_t whole = refiner.attackOf(note);
    EXPECT_LT(whole, attack - 44) << "the whole signal's loudest rise should be another's";
    const QzOnsetBand band(cRate, c.type, c.frequency, c.q, 0.0);
    const std::int64_t refined = refiner.attackOf(note, cWindow, band);
    // At most 0.5 ms early; a low tone that starts at a zero crossing,
    // without a click, takes up to 3 ms to rise in its band.
    EXPECT_GE(refined, attack - 22);
    EXPECT_LE(refined, attack + 132);
}

INSTANTIATE_TEST_SUITE_P(Bands, QzOnsetRefinerBand,
                         testing::Values(
                             // A kick under a hi-hat struck 8 ms before it.
                             BandHit{"KickAfterHihat",
                                     {{0.492, 0.8f, 7000.0, 0.004}},
                                     {0.5, 0.3f, 60.0, 0.15},
                                     0 /* low pass */,
                                     150.0,
                                     0.7},
                             // A snare's body after a kick's click and boom.
                             BandHit{"SnareAfterKick",
                                     {{0.490, 0.9f, 55.0, 0.2}, {0.490, 0.6f, 4000.0, 0.002}},
                                     {0.5, 0.2f, 900.0, 0.05},
                                     2 /* band pass */,
                                     900.0,
                                     2.0},
                             // A hi-hat after a snare's crack.
                             BandHit{"HihatAfterSnare",
                                     {{0.492, 0.9f, 1200.0, 0.03}},
                                     {0.5, 0.08f, 9000.0, 0.01},
                                     1 /* high pass */,
                                     6000.0,
                                     0.7}),
                         nameOfBand);

TEST(QzOnsetBand, AClickRisesLaterInALowNarrowBandThanInAHighOne)
{
    const QzOnsetBand low(cRate, 2, 60.0, 4.0, 0.0);
    const QzOnsetBand high(cRate, 1, 5000.0, 0.7, 0.0);
    EXPECT_GT(low.getRiseDelay(), high.getRiseDelay());
    EXPECT_LE(high.getRiseDelay(), 2);
    // Well within the warm-up before a window.
    EXPECT_LT(low.getRiseDelay(), low.getWarmUp() / 4);
}
