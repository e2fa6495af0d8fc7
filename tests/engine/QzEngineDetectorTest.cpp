// The detector extensions inside the engine: retrigger cancel, re-arm on a
// new attack and crosstalk cancel, on generated drum signals, in runs of any
// length and with the extensions switched while the engine runs.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace
{

using namespace engine_test;

const float cRate = 44100.0f;

// A band listening for one drum: low pass for a kick, band pass for the rest.
void listen(EngineFixture& f, int b, std::int32_t type, float cutoffHz, float thresholdDb,
            float note)
{
    f.setReal(par_BandXState + b, 1.0f);
    f.setReal(par_MIDIXState + b, 1.0f);
    f.setReal(par_FilterXType + b, static_cast<float>(type));
    f.setReal(par_FilterXCutoff + b, cutoffHz);
    f.setReal(par_TriggerXThreshold + b, thresholdDb);
    f.setReal(par_TriggerXMinimumIOT + b, 0.03f);
    f.setReal(par_DrumXMIDINoteNumber + b, note);
    f.setReal(par_DrumXUseMIDIVelocity + b, 1.0f);
}

// The note-ons of one note number, as times in seconds of their hits (the
// notes come a scan length later).
std::vector<double> hitsOf(const EngineFixture& f, const std::vector<Note>& notes, int note)
{
    std::vector<double> at;
    for (const Note& n : notes)
        if (n.event.isNoteOn != 0 && n.event.note == note)
            at.push_back(static_cast<double>(n.sample - f.engine.getScanLength()) / cRate);
    return at;
}

void expectHitsNear(const std::vector<double>& found, const std::vector<double>& expected)
{
    ASSERT_EQ(found.size(), expected.size());
    for (std::size_t i = 0; i < found.size(); ++i)
        EXPECT_NEAR(found[i], expected[i], 0.01) << "hit " << i;
}

TEST(QzEngineDetector, RetriggerCancelDropsTheReboundOfAKickAndKeepsTheNextHit)
{
    // A kick at 0.1 s rings down, swells again at 0.25 s (-11 dB) and is hit
    // again, loud, at 0.5 s.
    const std::vector<float> input = drumSignal(
        cRate, {{0.1, 0.9f, 60.0, 0.03}, {0.25, 0.25f, 60.0, 0.03}, {0.5, 0.8f, 60.0, 0.03}}, 0.8);
    EngineFixture plain;
    listen(plain, 0, 0, 150.0f, -24.0f, 36.0f);
    plain.engine.reset();
    expectHitsNear(hitsOf(plain, plain.run(input), 36), {0.1, 0.25, 0.5});

    EngineFixture cancelled;
    listen(cancelled, 0, 0, 150.0f, -24.0f, 36.0f);
    cancelled.setReal(par_RetriggerXFall, 40.0f);
    cancelled.setReal(par_RetriggerXDrop, 3.0f);
    cancelled.engine.reset();
    expectHitsNear(hitsOf(cancelled, cancelled.run(input), 36), {0.1, 0.5});
}

TEST(QzEngineDetector, RearmOnAnAttackFindsASecondSnareOnTheRingOfTheFirst)
{
    // A snare ringing for a long time, hit again at 0.3 s.
    const std::vector<float> input =
        drumSignal(cRate, {{0.05, 0.8f, 1000.0, 0.3}, {0.3, 0.7f, 1000.0, 0.3}}, 0.5);
    EngineFixture plain;
    listen(plain, 1, 2, 1000.0f, -20.0f, 38.0f);
    plain.engine.reset();
    expectHitsNear(hitsOf(plain, plain.run(input), 38), {0.05});

    EngineFixture rearmed;
    listen(rearmed, 1, 2, 1000.0f, -20.0f, 38.0f);
    rearmed.setReal(par_RearmXRise + 1, 4.0f);
    rearmed.setReal(par_RearmXTime + 1, 0.01f);
    rearmed.engine.reset();
    const std::vector<Note> notes = rearmed.run(input);
    expectHitsNear(hitsOf(rearmed, notes, 38), {0.05, 0.3});
    // The first note ends where the second begins (band 1, on by default,
    // sends its own note 35 beside).
    std::vector<Note> snare;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(snare),
                 [](const Note& n) { return n.event.note == 38; });
    ASSERT_EQ(snare.size(), 3u) << testing::PrintToString(notes);
    EXPECT_EQ(snare[1].event.isNoteOn, 0);
    EXPECT_EQ(snare[2].event.isNoteOn, 1);
    EXPECT_EQ(snare[1].sample, snare[2].sample);
}

TEST(QzEngineDetector, AGuardBandCancelsTheBleedOfItsDrumAndKeepsTheRealHit)
{
    // A kick at 0.1 s, loud enough to leak into the snare band, and a snare
    // alone at 0.4 s.
    const std::vector<float> input =
        drumSignal(cRate, {{0.1, 0.9f, 80.0, 0.05}, {0.4, 0.3f, 1000.0, 0.04}}, 0.7);
    auto setUp = [](EngineFixture& f, bool guarded)
    {
        // Band 1 the kick's guard: it sends no notes.
        listen(f, 0, 0, 100.0f, -20.0f, 36.0f);
        f.setReal(par_MIDIXState, 0.0f);
        // Band 2 the snare, high pass at 150 Hz: it hears the kick about 19
        // dB below the kick's band.
        listen(f, 1, 1, 150.0f, -30.0f, 38.0f);
        if (guarded)
        {
            f.setReal(par_CrosstalkXGroup, 1.0f);
            f.setReal(par_CrosstalkXGroup + 1, 1.0f);
            f.setReal(par_CrosstalkXRatio + 1, 12.0f);
            f.setReal(par_CrosstalkXWindow + 1, 0.01f);
        }
        f.engine.reset();
    };
    EngineFixture plain;
    setUp(plain, false);
    const std::vector<Note> plainNotes = plain.run(input);
    expectHitsNear(hitsOf(plain, plainNotes, 38), {0.1, 0.4});
    EXPECT_TRUE(hitsOf(plain, plainNotes, 36).empty());

    EngineFixture guarded;
    setUp(guarded, true);
    const std::vector<Note> notes = guarded.run(input);
    expectHitsNear(hitsOf(guarded, notes, 38), {0.4});
    // Nothing of the cancelled hit goes out, not even a note-off.
    EXPECT_EQ(notes.size(), 2u);
}

// Eight bands, some with extensions, run sample by sample and in blocks of
// every length, with the extensions switched while running.
void configure(EngineFixture& f)
{
    for (int b = 0; b < 8; ++b)
    {
        listen(f, b, b % 4, 80.0f * static_cast<float>(1 << b), -30.0f + 2.0f * b, 36.0f + b);
        f.setReal(par_CrosstalkXGroup + b, b < 6 ? 1.0f + static_cast<float>(b % 2) : 0.0f);
        f.setReal(par_CrosstalkXRatio + b, 3.0f);
        f.setReal(par_CrosstalkXWindow + b, 0.005f);
    }
    f.setReal(par_RetriggerXFall + 1, 60.0f);
    f.setReal(par_RetriggerXFall + 2, 30.0f);
    f.setReal(par_RearmXRise + 2, 3.0f);
    f.setReal(par_RearmXRise + 5, 6.0f);
    f.setReal(par_MIDIXState + 4, 0.0f);
    f.engine.reset();
}

struct Change
{
    long sample;
    std::int32_t index;
    float real;
};

const std::vector<Change> cChanges = {
    {20000, par_RetriggerXFall + 1, 0.0f},      {25000, par_RearmXRise + 6, 2.0f},
    {30000, par_TriggerXMinimumIOT + 2, 0.01f}, {40000, par_RetriggerXFall + 1, 200.0f},
    {50000, par_BandXState + 2, 0.0f},          {60001, par_BandXState + 2, 1.0f},
    {70000, par_VelocityScanTime, 0.04f},       {80000, par_CrosstalkXGroup + 3, 0.0f},
};

std::vector<float> testInput()
{
    std::vector<Hit> hits;
    for (int k = 0; k < 50; ++k)
        hits.push_back({0.03 + 0.041 * k, 0.3f + 0.02f * static_cast<float>(k % 30),
                        60.0 * std::pow(1.6, k % 11), 0.02 + 0.03 * (k % 5)});
    return drumSignal(cRate, hits, 2.2);
}

TEST(QzEngineDetector, RunsOfAnyLengthGiveWhatSampleBySampleGives)
{
    const std::vector<float> input = testInput();
    auto run = [&](EngineFixture& f, const std::uint32_t* lengths, int lengthCount)
    {
        std::vector<Note> notes;
        long done = 0;
        int next = 0;
        for (std::size_t c = 0; c <= cChanges.size(); ++c)
        {
            const long end =
                c < cChanges.size() ? cChanges[c].sample : static_cast<long>(input.size());
            f.runBlocks(input, done, end, lengths, lengthCount, next, notes);
            if (c < cChanges.size())
                f.setReal(cChanges[c].index, cChanges[c].real);
        }
        return notes;
    };
    EngineFixture single;
    configure(single);
    const std::uint32_t one[] = {1};
    const std::vector<Note> expected = run(single, one, 1);
    ASSERT_GT(expected.size(), 60u);

    QzBandBank::KernelChoice kernels[8];
    const int kernelCount = QzBandBank::getKernels(kernels, 8);
    for (int k = 0; k < kernelCount; ++k)
    {
        SCOPED_TRACE(kernels[k].name);
        EngineFixture blocks;
        blocks.engine.setBandKernel(kernels[k].kernel);
        configure(blocks);
        const std::uint32_t lengths[] = {512, 1, 64, 65, 1000, 17, 128, 63};
        EXPECT_EQ(run(blocks, lengths, 8), expected);
    }
}

TEST(QzEngineDetector, ExtensionsSwitchedOnAndOffAgainLeaveThePlainDetection)
{
    const std::vector<float> input = testInput();
    EngineFixture plain;
    configure(plain);
    EngineFixture switched;
    configure(switched);
    for (EngineFixture* f : {&plain, &switched})
        for (int b = 0; b < 8; ++b)
            for (std::int32_t kind : {par_RetriggerXFall, par_RearmXRise, par_CrosstalkXGroup})
                f->setReal(kind + b, 0.0f);
    // One switched on for a stretch of silence and off again.
    const std::vector<float> silence(3000, 0.0f);
    plain.run(silence);
    switched.setReal(par_RetriggerXFall + 2, 100.0f);
    switched.setReal(par_RearmXRise + 2, 6.0f);
    switched.run(silence);
    switched.setReal(par_RetriggerXFall + 2, 0.0f);
    switched.setReal(par_RearmXRise + 2, 0.0f);
    const std::vector<Note> expected = plain.run(input);
    ASSERT_GT(expected.size(), 30u);
    EXPECT_EQ(switched.run(input), expected);
}

} // namespace
