// The ring note: a band that tells a hit which still rings (an open hi-hat)
// from one that has fallen silent (a closed one) by its decay. The judgement
// on made-up envelopes with a known decay, then the engine's notes on
// generated hi-hat hits: which note each hit sends, that each note keeps
// its place, the latency that grows by the judgement's time only while it
// is on, and every note-on paired with a note-off of its own note.
#include "QzRingNote.h"
#include "EngineTestSupport.h"
#include "QzSyntheticEnvelope.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace
{

using namespace engine_test;

const float cRate = 44100.0f;

struct JudgementCase
{
    const char* name;
    double decayDbPerSecond;
    double peak;
    float timeSeconds;
    float fallDecibels;
    double rippleDb;
    bool rings;
};

class RingJudgement : public testing::TestWithParam<JudgementCase>
{
};

TEST_P(RingJudgement, FollowsTheFallSinceThePeak)
{
    const JudgementCase& c = GetParam();
    const std::vector<float> envelope = qzSyntheticEnvelope(
        cRate, 0.3, {{0.0, c.peak, c.decayDbPerSecond, 0.001, c.rippleDb, 900.0}});
    QzRingNote ring;
    ring.sampleRate = cRate;
    ring.timeSeconds = c.timeSeconds;
    ring.fallDecibels = c.fallDecibels;
    ring.updateCoefficients();
    ASSERT_TRUE(ring.isOn());
    const std::uint32_t scan = 882;
    const float peak = ring.peakOf([&](std::uint32_t k) { return envelope[k]; }, scan);
    // The peak of the rise, raised by the ripple's crest.
    EXPECT_GE(peak, c.peak * 0.97);
    EXPECT_LE(peak, c.peak * std::pow(10.0, c.rippleDb / 20.0) * 1.01);
    const std::uint32_t at = ring.getJudgeSamples();
    EXPECT_EQ(ring.rings([&](std::uint32_t k) { return envelope[at - k]; }, ring.ringLevelOf(peak)),
              c.rings);
}

// Fall since the peak at the judgement: the rate times the time after the
// millisecond's rise.
INSTANTIATE_TEST_SUITE_P(
    Hits, RingJudgement,
    testing::Values(
        JudgementCase{"ClosedHatFallsTwentyFourDecibels", 400.0, 0.5, 0.061f, 12.0f, 0.0, false},
        JudgementCase{"OpenHatFallsTwoDecibels", 40.0, 0.5, 0.061f, 12.0f, 0.0, true},
        JudgementCase{"QuietOpenHatRingsAsALoudOne", 40.0, 0.0005, 0.061f, 12.0f, 0.0, true},
        JudgementCase{"QuietClosedHatFallsAsALoudOne", 400.0, 0.0005, 0.061f, 12.0f, 0.0, false},
        JudgementCase{"JustLessThanTheFallRings", 100.0, 0.5, 0.101f, 10.5f, 0.0, true},
        JudgementCase{"JustMoreThanTheFallDoesNot", 100.0, 0.5, 0.101f, 9.5f, 0.0, false},
        JudgementCase{"JudgedWithinTheScanWindow", 400.0, 0.5, 0.011f, 3.0f, 0.0, false},
        JudgementCase{"RippleOnAnOpenHatStillRings", 40.0, 0.5, 0.061f, 6.0f, 3.0, true},
        JudgementCase{"RippleOnAClosedHatStillFalls", 400.0, 0.5, 0.061f, 12.0f, 3.0, false}),
    [](const testing::TestParamInfo<JudgementCase>& info) { return info.param.name; });

TEST(QzRingNote, IsOffAtATimeOfZeroOrWithoutARate)
{
    QzRingNote ring;
    EXPECT_FALSE(ring.isOn());
    ring.timeSeconds = 0.05f;
    ring.sampleRate = 0.0f;
    ring.updateCoefficients();
    EXPECT_FALSE(ring.isOn());
    ring.sampleRate = 48000.0f;
    ring.updateCoefficients();
    EXPECT_EQ(ring.getJudgeSamples(), 2400u);
}

// A hi-hat band: a band pass high up, hits of a high sine burst; a closed
// hat dies within 10 ms (65 dB down at 60 ms), an open one rings on (5 dB
// down at 60 ms) and has died away before the next hit.
constexpr double cClosed = 0.008;
constexpr double cOpen = 0.1;

void listenToHats(EngineFixture& f, int b)
{
    f.setReal(par_BandXState + b, 1.0f);
    f.setReal(par_MIDIXState + b, 1.0f);
    f.setReal(par_FilterXType + b, 2.0f);
    f.setReal(par_FilterXCutoff + b, 7000.0f);
    f.setReal(par_FilterXQ + b, 0.7f);
    f.setReal(par_TriggerXThreshold + b, -30.0f);
    f.setReal(par_TriggerXMinimumIOT + b, 0.04f);
    f.setReal(par_EnvFollowerXRelease + b, 0.01f);
    f.setReal(par_DrumXMIDINoteNumber + b, 42.0f);
    f.setReal(par_DrumXUseMIDIVelocity + b, 1.0f);
}

void ringOn(EngineFixture& f, int b, float seconds)
{
    f.setReal(par_RingXTime + b, seconds);
    f.setReal(par_RingXFall + b, 12.0f);
    f.setReal(par_RingXNote + b, 46.0f);
}

// Hits at these times (s) with these decays, as hi-hat bursts.
std::vector<float> hats(const std::vector<std::pair<double, double>>& hits, float amplitude,
                        double seconds)
{
    std::vector<Hit> bursts;
    for (const auto& h : hits)
        bursts.push_back({h.first, amplitude, 7000.0, h.second});
    return drumSignal(cRate, bursts, seconds);
}

std::vector<Note> onsOf(const std::vector<Note>& notes)
{
    std::vector<Note> ons;
    for (const Note& n : notes)
        if (n.event.isNoteOn != 0)
            ons.push_back(n);
    return ons;
}

// Every note-on is ended by a note-off of its own note, none of a note
// that does not sound.
void expectPaired(const std::vector<Note>& notes)
{
    std::map<int, int> sounding;
    for (const Note& n : notes)
    {
        int& count = sounding[n.event.note];
        if (n.event.isNoteOn != 0)
            ++count;
        else
        {
            EXPECT_GT(count, 0) << "note-off without its note-on: " << n;
            --count;
        }
    }
    for (const auto& s : sounding)
        EXPECT_EQ(s.second, 0) << "note " << s.first << " left sounding";
}

TEST(QzEngineRingNote, OpenHatsSendTheRingNoteClosedOnesTheBandsNote)
{
    const std::vector<std::pair<double, double>> figure = {
        {0.05, cClosed}, {0.30, cOpen}, {0.80, cClosed}, {1.05, cClosed}, {1.30, cOpen}};
    for (const float amplitude : {0.9f, 0.3f})
    {
        const std::vector<float> input = hats(figure, amplitude, 2.0);
        EngineFixture plain;
        listenToHats(plain, 3);
        plain.engine.reset();
        const std::vector<Note> plainNotes = plain.run(input);
        EngineFixture judged;
        listenToHats(judged, 3);
        ringOn(judged, 3, 0.06f);
        judged.engine.reset();
        const std::vector<Note> notes = judged.run(input);

        const std::vector<Note> plainOns = onsOf(plainNotes), ons = onsOf(notes);
        ASSERT_EQ(plainOns.size(), figure.size()) << amplitude;
        ASSERT_EQ(ons.size(), figure.size()) << amplitude;
        const long wait = static_cast<long>(0.06f * cRate + 0.5f);
        EXPECT_EQ(judged.engine.getLatency(), plain.engine.getLatency() + wait);
        for (std::size_t i = 0; i < figure.size(); ++i)
        {
            EXPECT_EQ(ons[i].event.note, figure[i].second == cOpen ? 46 : 42)
                << "hit " << i << " at " << amplitude;
            // The same hit, as loud, a judgement's time later.
            EXPECT_EQ(ons[i].sample, plainOns[i].sample + wait) << "hit " << i;
            EXPECT_EQ(ons[i].event.velocity, plainOns[i].event.velocity) << "hit " << i;
        }
        expectPaired(notes);
    }
}

TEST(QzEngineRingNote, OtherBandsWaitForTheJudgementToo)
{
    // A kick band beside the hat band: its notes move by the ring window,
    // so that all notes keep their places against each other.
    std::vector<float> input = hats({{0.1, cOpen}, {0.6, cClosed}}, 0.5f, 1.0);
    const std::vector<float> kick = drumSignal(cRate, {{0.35, 0.8f, 60.0, 0.05}}, 1.0);
    for (std::size_t n = 0; n < input.size(); ++n)
        input[n] += kick[n];
    std::vector<Note> results[2];
    for (int judged = 0; judged < 2; ++judged)
    {
        EngineFixture f;
        listenToHats(f, 3);
        f.setReal(par_BandXState + 0, 1.0f);
        f.setReal(par_MIDIXState + 0, 1.0f);
        f.setReal(par_FilterXType + 0, 0.0f);
        f.setReal(par_FilterXCutoff + 0, 150.0f);
        f.setReal(par_TriggerXThreshold + 0, -24.0f);
        f.setReal(par_DrumXMIDINoteNumber + 0, 36.0f);
        if (judged != 0)
            ringOn(f, 3, 0.08f);
        f.engine.reset();
        results[judged] = onsOf(f.run(input));
    }
    const long wait = static_cast<long>(0.08f * cRate + 0.5f);
    ASSERT_EQ(results[0].size(), 3u);
    ASSERT_EQ(results[1].size(), 3u);
    const int expectedNotes[] = {46, 36, 42};
    for (std::size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(results[1][i].sample, results[0][i].sample + wait) << i;
        EXPECT_EQ(results[1][i].event.note, expectedNotes[i]) << i;
    }
}

TEST(QzEngineRingNote, ANoteSoundingWhenTheJudgementIsSwitchedEndsAsItWasSent)
{
    // Open hats one after another; the judgement goes on and off between
    // them, also while a judged note still sounds or waits.
    std::vector<std::pair<double, double>> figure;
    for (int k = 0; k < 12; ++k)
        figure.push_back({0.02 + 0.35 * k, k % 3 == 0 ? cClosed : cOpen});
    const std::vector<float> input = hats(figure, 0.6f, 4.4);
    EngineFixture f;
    listenToHats(f, 3);
    f.setReal(par_RingXNote + 3, 46.0f);
    f.engine.reset();
    std::vector<Note> notes;
    const float times[] = {0.06f, 0.0f, 0.12f, 0.0f, 0.03f, 0.2f, 0.0f};
    std::size_t step = 0;
    for (std::size_t n = 0; n < input.size(); ++n)
    {
        if (n % 9000 == 3000)
            f.setReal(par_RingXTime + 3, times[step++ % (sizeof times / sizeof times[0])]);
        float y = 0.0f;
        if (f.engine.processSample(input[n], &y))
            f.collect(notes, static_cast<long>(n));
    }
    // The last notes end.
    if (f.engine.releaseAllNotes())
        f.collect(notes, static_cast<long>(input.size()));
    EXPECT_GE(onsOf(notes).size(), figure.size() - 2);
    expectPaired(notes);
    std::size_t rings = 0;
    for (const Note& n : onsOf(notes))
        rings += n.event.note == 46 ? 1 : 0;
    EXPECT_GT(rings, 0u);
}

TEST(QzEngineRingNote, LatencyGrowsByTheLongestJudgementOnly)
{
    EngineFixture f;
    const std::uint32_t plain = f.engine.getLatency();
    f.setReal(par_RingXTime + 5, 0.05f);
    f.setReal(par_RingXTime + 9, 0.1f);
    EXPECT_EQ(f.engine.getLatency(), plain + 4410u);
    f.setReal(par_RingXTime + 9, 0.0f);
    EXPECT_EQ(f.engine.getLatency(), plain + 2205u);
    f.setReal(par_RingXTime + 5, 0.0f);
    EXPECT_EQ(f.engine.getLatency(), plain);
    // The audio output keeps to the latency.
    f.setReal(par_AudioOutputMode, 1.0f);
    f.setReal(par_RingXTime + 9, 0.1f);
    std::vector<float> click(8000, 0.0f), out;
    click[100] = 0.5f;
    f.run(click, &out);
    EXPECT_EQ(out[100 + plain + 4410], 0.5f);
    EXPECT_TRUE(QzTriggerEngine::affectsLatency(par_RingXTime + 23));
    EXPECT_FALSE(QzTriggerEngine::affectsLatency(par_RingXFall));
    EXPECT_FALSE(QzTriggerEngine::affectsLatency(par_RingXNote + 3));
}

} // namespace
