// The tempo and first downbeat found from drum notes: generated grooves of
// known tempo, straight and swung, with the timing, the missed hits and the
// false notes of a real detection.
#include "QzTempoEstimator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace
{

struct Groove
{
    double bpm;
    double swing;    // share of a beat the offbeat eighths come late
    double downbeat; // seconds of the first bar's first beat
    double missed;   // share of the hits without a note
    double extra;    // false notes per hit, anywhere
    bool kicksAndSnares;
    unsigned seed;
    double kickOnThree = 0.75; // how often beat 3 has a kick (beat 1 always)
};

// Bars of kick on 1 and mostly on 3 (now and then on the eighth after 3),
// snare on 2 and 4, hi-hat eighths; every note a few ms off its time.
std::vector<QzTempoEstimator::Note> play(const Groove& g, double seconds)
{
    std::mt19937 random(g.seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::normal_distribution<double> jitter(0.0, 0.004);
    const double beat = 60.0 / g.bpm;
    std::vector<QzTempoEstimator::Note> notes;
    const auto add = [&](double beats, int note, int velocity)
    {
        const double whole = std::floor(beats);
        const double part = beats - whole;
        const double swung = part == 0.5 ? 0.5 + g.swing : part;
        const double t = g.downbeat + (whole + swung) * beat + jitter(random);
        if (t >= 0.0 && t < seconds && unit(random) >= g.missed)
            notes.push_back({t, note, velocity});
    };
    for (int bar = -1; g.downbeat + bar * 4 * beat < seconds; ++bar)
        for (int eighth = 0; eighth < 8; ++eighth)
        {
            const double beats = bar * 4 + eighth * 0.5;
            add(beats, 42, eighth % 2 == 0 ? 100 : 70);
            if (!g.kicksAndSnares)
                continue;
            if (eighth == 0 || (eighth == 4 && unit(random) < g.kickOnThree) ||
                (eighth == 5 && unit(random) < 0.25))
                add(beats, 36, 110);
            if (eighth == 2 || eighth == 6)
                add(beats, 38, 115);
        }
    const std::size_t hits = notes.size();
    for (std::size_t k = 0; k < static_cast<std::size_t>(g.extra * hits); ++k)
        notes.push_back({unit(random) * seconds, unit(random) < 0.5 ? 38 : 42, 60});
    return notes;
}

std::string nameOf(const Groove& g)
{
    return std::to_string(g.bpm) + " BPM, swing " + std::to_string(g.swing) + ", downbeat " +
           std::to_string(g.downbeat) + ", seed " + std::to_string(g.seed);
}

TEST(QzTempoEstimator, FindsTheTempoAndTheFirstDownbeatOfGrooves)
{
    const std::vector<Groove> grooves = {
        {90.0, 0.0, 0.5, 0.0, 0.0, true, 1},         {97.3, 1.0 / 6.0, 0.21, 0.1, 0.05, true, 2},
        {120.0, 0.0, 1.3, 0.1, 0.05, true, 3},       {133.7, 0.1, 0.05, 0.15, 0.1, true, 4},
        {151.1, 1.0 / 6.0, 0.8, 0.1, 0.05, true, 5}, {179.5, 0.0, 0.33, 0.1, 0.05, true, 6},
        {104.2, 0.0, 0.4, 0.2, 0.1, true, 7},        {168.0, 0.1, 0.6, 0.1, 0.1, true, 8},
    };
    for (const Groove& g : grooves)
    {
        const QzTempoEstimator::Estimate e = QzTempoEstimator::estimate(play(g, 30.0));
        ASSERT_TRUE(e.found) << nameOf(g);
        EXPECT_NEAR(e.bpm, g.bpm, 0.005 * g.bpm) << nameOf(g);
        // The first downbeat at or after 0 s: of the kicks' beats 1 and 3,
        // which only the kicks tell apart, the estimate is one.
        const double beat = 60.0 / g.bpm;
        const double offBy =
            std::fmod(e.firstDownbeatSeconds - g.downbeat + 16.0 * beat, 2.0 * beat);
        EXPECT_LT(std::min(offBy, 2.0 * beat - offBy), 0.02) << nameOf(g);
        EXPECT_GE(e.firstDownbeatSeconds, 0.0) << nameOf(g);
        EXPECT_LT(e.firstDownbeatSeconds, 4.0 * beat) << nameOf(g);
        EXPECT_GT(e.confidence, 0.0) << nameOf(g);
        EXPECT_LE(e.confidence, 1.0) << nameOf(g);
    }
}

// Where beat 1 has a kick in every bar and beat 3 in few, the bar's first
// beat is the first kick's.
TEST(QzTempoEstimator, TheBarBeginsOnTheBeatOfTheKicks)
{
    for (const double downbeat : {0.1, 0.6, 1.4, 2.2})
    {
        Groove g = {110.0, 0.0, downbeat, 0.05, 0.05, true, 31};
        g.kickOnThree = 0.3;
        const QzTempoEstimator::Estimate e = QzTempoEstimator::estimate(play(g, 30.0));
        ASSERT_TRUE(e.found);
        EXPECT_NEAR(e.firstDownbeatSeconds, std::fmod(downbeat, 4.0 * 60.0 / 110.0), 0.02)
            << downbeat;
    }
}

// A hi-hat alone tells its pulse but not which of its levels the beat is:
// the estimate is the pulse between 80 and 160 BPM, exact.
TEST(QzTempoEstimator, WithoutKicksAndSnaresTakesThePulseBetween80And160Bpm)
{
    const struct
    {
        double bpm;
        double expected;
    } cases[] = {{90.0, 90.0}, {120.0, 120.0}, {70.0, 140.0}, {150.0, 150.0}};
    for (const auto& c : cases)
    {
        const Groove g = {c.bpm, 0.0, 0.3, 0.05, 0.0, false, 11};
        // The offbeat eighths are quieter, so the pulse is the beat.
        const QzTempoEstimator::Estimate e = QzTempoEstimator::estimate(play(g, 30.0));
        ASSERT_TRUE(e.found);
        EXPECT_NEAR(e.bpm, c.expected, 0.005 * c.expected) << c.bpm;
    }
}

TEST(QzTempoEstimator, TooFewNotesTellNoTempo)
{
    std::vector<QzTempoEstimator::Note> notes;
    for (int k = 0; k < 7; ++k)
        notes.push_back({0.5 * k, 36, 100});
    EXPECT_FALSE(QzTempoEstimator::estimate(notes).found);
    EXPECT_FALSE(QzTempoEstimator::estimate({}).found);
    notes.push_back({3.5, 38, 100});
    EXPECT_TRUE(QzTempoEstimator::estimate(notes).found);
}

// A long recording: the tempo over ten minutes is found as exactly as over
// half a minute, in the order the notes come or any other.
TEST(QzTempoEstimator, LongRecordingsInAnyOrder)
{
    const Groove g = {123.4, 0.0, 0.7, 0.1, 0.05, true, 21};
    std::vector<QzTempoEstimator::Note> notes = play(g, 600.0);
    std::reverse(notes.begin(), notes.end());
    const QzTempoEstimator::Estimate e = QzTempoEstimator::estimate(notes);
    ASSERT_TRUE(e.found);
    EXPECT_NEAR(e.bpm, g.bpm, 0.001 * g.bpm);
}

} // namespace
