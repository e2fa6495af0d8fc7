// Bleed rejection on a synthetic session: three close microphones, each
// hearing its own drum and the other two at known ratios, a few ms late.
#include "QzBleedRejection.h"
#include "QzBandLevel.h"
#include "QzDrumSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{

constexpr float cFs = 44100.0f;
constexpr double cLength = 20.0;
constexpr double cBleedDelay = 0.002;

enum Drum
{
    Kick,
    Snare,
    HiHat,
    cDrums
};

const double cFrequency[cDrums] = {60.0, 200.0, 8000.0};
const double cDecay[cDrums] = {0.04, 0.05, 0.02};
// Level of each drum in every microphone, in dB relative to its own.
const double cBleedDb[cDrums][cDrums] = {
    {0.0, -18.0, -24.0}, // kick into kick, snare, hi-hat microphones
    {-20.0, 0.0, -12.0}, // snare
    {-30.0, -16.0, 0.0}, // hi-hat
};

double gainOf(double db)
{
    return std::pow(10.0, db / 20.0);
}

struct Hit
{
    Drum drum;
    double seconds;
    float amplitude;
};

// Notes of one microphone's band at the given times (a note lies on its
// hit's start, as the converter places it).
struct NoteAt
{
    Drum microphone;
    double seconds;
};

// One bar a second: kick, hi-hat, snare, hi-hat, each caught alone, with
// some bars changed by the cases below.
std::vector<Hit> sessionHits()
{
    std::vector<Hit> hits;
    for (int k = 0; k < static_cast<int>(cLength) - 1; ++k)
    {
        hits.push_back({Kick, 0.25 + k, 0.9f});
        hits.push_back({HiHat, 0.5 + k, 0.6f});
        hits.push_back({Snare, 0.75 + k, 0.8f});
        hits.push_back({HiHat, 1.0 + k, 0.5f});
    }
    // Snare ghost notes with a loud kick: 8 dB above its leakage.
    for (int k : {5, 13})
        hits.push_back({Snare, 0.25 + k, 0.3f});
    // Snare ghost notes alone, softer than the kick's leakage.
    for (int k : {2, 9})
        hits.push_back({Snare, 1.15 + k, 0.08f});
    return hits;
}

class QzBleedSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::vector<Hit> hits = sessionHits();
        for (int mic = 0; mic < cDrums; ++mic)
        {
            std::vector<QzToneHit> heard;
            for (const Hit& hit : hits)
            {
                const bool own = hit.drum == mic;
                heard.push_back(
                    {hit.seconds + (own ? 0.0 : cBleedDelay),
                     static_cast<float>(hit.amplitude * gainOf(cBleedDb[hit.drum][mic])),
                     cFrequency[hit.drum], cDecay[hit.drum]});
            }
            const std::vector<float> signal = qzToneHits(cFs, heard, cLength);
            QzBandLevel level(cFs, {});
            level.process(signal.data(), static_cast<long>(signal.size()));
            level.finish();
            QzBleedChannel channel;
            channel.microphone = mic;
            channel.levels = level.takeLevels();
            for (const Hit& hit : hits)
                if (hit.drum == mic)
                    channel.noteSeconds.push_back(hit.seconds);
            channels.push_back(channel);
            rejection.framesPerSecond = level.getFramesPerSecond();
        }
        // Bands that fire on bleed: the snare's on loud kicks, the kick's on
        // a snare.
        for (int k : {3, 7, 11, 15})
            addNote(Snare, 0.25 + k + cBleedDelay);
        addNote(Kick, 0.75 + 4 + cBleedDelay);
        for (QzBleedChannel& channel : channels)
            std::sort(channel.noteSeconds.begin(), channel.noteSeconds.end());
        rejection.run(channels);
    }

    void addNote(Drum mic, double seconds) { channels[mic].noteSeconds.push_back(seconds); }

    const QzBleedRejection::Verdict& verdictAt(Drum mic, double seconds) const
    {
        const std::vector<double>& times = channels[mic].noteSeconds;
        for (std::size_t n = 0; n < times.size(); ++n)
            if (std::fabs(times[n] - seconds) < 1e-9)
                return rejection.verdicts(mic)[n];
        ADD_FAILURE() << "no note at " << seconds;
        static const QzBleedRejection::Verdict none;
        return none;
    }

    std::vector<QzBleedChannel> channels;
    QzBleedRejection rejection;
};

TEST_F(QzBleedSession, LearnsTheLeakageOfEveryPairFromHitsCaughtAlone)
{
    for (int from = 0; from < cDrums; ++from)
        for (int to = 0; to < cDrums; ++to)
        {
            if (from == to)
                continue;
            SCOPED_TRACE("from " + std::to_string(from) + " to " + std::to_string(to));
            const double learnedDb = 20.0 * std::log10(rejection.leakageRatio(from, to));
            EXPECT_NEAR(learnedDb, cBleedDb[from][to], 1.0);
            EXPECT_TRUE(rejection.leakageFromAloneNotes(from, to));
            EXPECT_GE(rejection.leakageSamples(from, to), 15);
        }
}

TEST_F(QzBleedSession, DropsExactlyTheBleedCopies)
{
    EXPECT_EQ(rejection.droppedCount(Snare), 4u);
    EXPECT_EQ(rejection.droppedCount(Kick), 1u);
    EXPECT_EQ(rejection.droppedCount(HiHat), 0u);
    const QzBleedRejection::Verdict& copy = verdictAt(Snare, 7.25 + cBleedDelay);
    EXPECT_FALSE(copy.kept);
    EXPECT_EQ(copy.causeChannel, Kick);
    EXPECT_NEAR(channels[Kick].noteSeconds[copy.causeNote], 7.25, 1e-9);
    EXPECT_FALSE(verdictAt(Kick, 4.75 + cBleedDelay).kept);
    // The hits that caused them stay.
    EXPECT_TRUE(verdictAt(Kick, 7.25).kept);
    EXPECT_TRUE(verdictAt(Snare, 4.75).kept);
}

// Other notes of the snare's band in place of its own (a fitting
// candidate's) are judged by the same leakage: a copy of a kick goes, a
// ghost note under a kick and one alone stay.
TEST_F(QzBleedSession, JudgesACandidatesNotesByTheLeakageLearned)
{
    const std::vector<bool> kept =
        rejection.keepsInstead(channels, Snare, {3.15, 5.25, 9.25 + cBleedDelay});
    EXPECT_EQ(kept, (std::vector<bool>{true, true, false}));
}

struct QzGhostCase
{
    const char* name;
    double seconds;
};

void PrintTo(const QzGhostCase& c, std::ostream* os)
{
    *os << c.name;
}

class QzBleedGhostNote : public QzBleedSession, public ::testing::WithParamInterface<QzGhostCase>
{
};

// Soft snare hits stay: under a loud kick when they stand out from its
// leakage, and alone even when they are softer than that leakage.
TEST_P(QzBleedGhostNote, IsKept)
{
    const QzBleedRejection::Verdict& ghost = verdictAt(Snare, GetParam().seconds);
    EXPECT_TRUE(ghost.kept);
    EXPECT_EQ(ghost.causeChannel, -1);
}

INSTANTIATE_TEST_SUITE_P(
    , QzBleedGhostNote,
    ::testing::Values(QzGhostCase{"UnderKick5", 5.25}, QzGhostCase{"UnderKick13", 13.25},
                      QzGhostCase{"Alone2", 3.15}, QzGhostCase{"Alone9", 10.15}),
    [](const ::testing::TestParamInfo<QzGhostCase>& info) { return std::string(info.param.name); });

// The margin is how far above the leakage a simultaneous hit must stand:
// the ghost notes 8 dB above the kick's leakage stay with less, go with
// more; a ghost note alone stays with any.
TEST_F(QzBleedSession, TheMarginDecidesHowFarAboveTheLeakageAHitMustStand)
{
    rejection.marginDb = 7.0;
    rejection.run(channels);
    EXPECT_TRUE(verdictAt(Snare, 5.25).kept);
    rejection.marginDb = 12.0;
    rejection.run(channels);
    EXPECT_FALSE(verdictAt(Snare, 5.25).kept);
    EXPECT_TRUE(verdictAt(Snare, 3.15).kept);
}

// A microphone's levels, silent for frames frames (a millisecond each in the
// hand-made sessions below), and no notes yet.
QzBleedChannel silentChannel(int microphone, std::size_t frames)
{
    QzBleedChannel channel;
    channel.microphone = microphone;
    channel.levels.assign(frames, 0.0f);
    return channel;
}

// A shorter recording ends in silence: its channel leaks nothing after its
// end and hears nothing there, and notes of the others still get judged.
TEST(QzBleedRejection, ChannelsOfDifferentLengths)
{
    QzBleedChannel longer = silentChannel(0, 5000), shorter = silentChannel(1, 1000);
    for (int k = 0; k < 10; ++k)
    {
        const std::size_t frame = 50 + 400 * static_cast<std::size_t>(k);
        longer.levels[frame] = 1.0f;
        longer.noteSeconds.push_back(frame / 1000.0);
        if (frame < shorter.levels.size())
            shorter.levels[frame + 2] = 0.1f;
    }
    // The shorter microphone's own drum, twice.
    shorter.levels[250] = shorter.levels[650] = 1.0f;
    longer.levels[252] = longer.levels[652] = 0.05f;
    shorter.noteSeconds = {0.25, 0.452, 0.65, 3.0};
    QzBleedRejection rejection;
    rejection.minAloneNotes = 2;
    rejection.run({longer, shorter});
    EXPECT_NEAR(rejection.leakageRatio(0, 1), 0.1, 1e-6);
    // Only the three hits the shorter recording hears teach.
    EXPECT_EQ(rejection.leakageSamples(0, 1), 3);
    EXPECT_NEAR(rejection.leakageRatio(1, 0), 0.05, 1e-6);
    // The note at 0.452 s is the copy of the hit at 0.45 s; the one at 3 s
    // lies beyond the shorter recording and has no simultaneous hit.
    ASSERT_EQ(rejection.verdicts(1).size(), 4u);
    EXPECT_FALSE(rejection.verdicts(1)[1].kept);
    EXPECT_TRUE(rejection.verdicts(1)[3].kept);
    EXPECT_EQ(rejection.verdicts(1)[3].ownLevel, 0.0);
    EXPECT_EQ(rejection.droppedCount(1), 1u);
    EXPECT_EQ(rejection.keptCount(0), 10u);
}

// With a margin this wide each of two simultaneous notes lies within it of
// the other's leakage; only the one nearer to it goes.
TEST(QzBleedRejection, OfAHitAndItsCopyOnlyTheCopyGoes)
{
    QzBleedChannel a = silentChannel(0, 4000), b = silentChannel(1, 4000);
    // Hits caught alone: each heard in the other at 0.4 of its level.
    for (int k = 0; k < 10; ++k)
    {
        const std::size_t atA = 100 + 200 * static_cast<std::size_t>(k);
        const std::size_t atB = atA + 100;
        a.levels[atA] = 1.0f;
        b.levels[atA + 2] = 0.4f;
        b.levels[atB] = 1.0f;
        a.levels[atB + 2] = 0.4f;
        a.noteSeconds.push_back(atA / 1000.0);
        b.noteSeconds.push_back(atB / 1000.0);
    }
    // b's band fires on a's hit at 3 s.
    a.levels[3000] = 1.0f;
    b.levels[3002] = 0.4f;
    a.noteSeconds.push_back(3.0);
    b.noteSeconds.push_back(3.002);
    QzBleedRejection rejection;
    rejection.marginDb = 18.0;
    rejection.run({a, b});
    ASSERT_NEAR(rejection.leakageRatio(0, 1), 0.4, 1e-6);
    ASSERT_NEAR(rejection.leakageRatio(1, 0), 0.4, 1e-6);
    EXPECT_TRUE(rejection.verdicts(0).back().kept);
    EXPECT_FALSE(rejection.verdicts(1).back().kept);
    EXPECT_EQ(rejection.droppedCount(0) + rejection.droppedCount(1), 1u);
}

// What a microphone hears while it still sounds from before, or as loud as
// its own hits, is its own: it teaches no leakage, and so drops nothing.
TEST(QzBleedRejection, OwnSoundIsNotTakenForLeakage)
{
    QzBleedChannel a = silentChannel(0, 6000), b = silentChannel(1, 6000);
    for (int k = 0; k < 20; ++k)
    {
        const std::size_t at = 100 + 250 * static_cast<std::size_t>(k);
        a.levels[at] = 1.0f;
        a.noteSeconds.push_back(at / 1000.0);
        if (k % 2 == 0)
            // b rings (an open hi-hat) through a's hit...
            std::fill(b.levels.begin() + static_cast<long>(at) - 40,
                      b.levels.begin() + static_cast<long>(at) + 40, 0.3f);
        else
            // ...or is hit itself at the moment, its band missing it.
            b.levels[at + 1] = 1.0f;
    }
    // A soft hit of b's own drum with a's next hit.
    a.levels[5200] = 1.0f;
    a.noteSeconds.push_back(5.2);
    b.levels[5201] = 0.3f;
    b.noteSeconds.push_back(5.201);
    QzBleedRejection rejection;
    rejection.run({a, b});
    EXPECT_EQ(rejection.leakageRatio(0, 1), 0.0);
    EXPECT_TRUE(rejection.verdicts(1).back().kept);
}

// Two bands of one microphone are never each other's bleed.
TEST(QzBleedRejection, BandsOfOneMicrophoneAreNotCompared)
{
    QzBleedChannel low, high;
    low.levels.assign(1000, 0.0f);
    low.levels[100] = 1.0f;
    high.levels = low.levels;
    low.noteSeconds = high.noteSeconds = {0.1};
    QzBleedRejection rejection;
    rejection.run({low, high});
    EXPECT_EQ(rejection.keptCount(0) + rejection.keptCount(1), 2u);
    EXPECT_EQ(rejection.leakageRatio(0, 1), 0.0);
}

TEST(QzBandLevel, HearsItsBandAndNotTheOthers)
{
    const std::vector<float> low = qzToneHits(cFs, {{0.1, 0.5f, 200.0, 0.2}}, 0.5);
    const std::vector<float> high = qzToneHits(cFs, {{0.1, 0.5f, 8000.0, 0.2}}, 0.5);
    const auto peakOf = [](const std::vector<float>& signal)
    {
        QzBandLevel level(cFs, {{QzBandLevel::BandPass, 200.0, 1.0}});
        level.process(signal.data(), static_cast<long>(signal.size()));
        level.finish();
        const std::vector<float>& levels = level.getLevels();
        EXPECT_EQ(levels.size(), (signal.size() + 43) / 44);
        return *std::max_element(levels.begin(), levels.end());
    };
    EXPECT_NEAR(peakOf(low), 0.5f, 0.05f);
    EXPECT_LT(peakOf(high), 0.5f * 0.01f);
}

} // namespace
