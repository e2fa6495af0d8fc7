/*
 * Feeds synthetic drum hits to the trigger engine and checks its notes, audio output, histories
 * and internal state. The parameterized chain test compares a whole run with a reference band
 * computed from the same parameter values; the other tests use fixed figures for switching, reset,
 * sample-rate changes and display reads. Samples go in one after another, and queued note events
 * are collected as they appear. Notes and audio come out one scan length late, so many expected
 * positions and sizes follow from scan time times sample rate.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace
{

// One band configured through setParameter with non-default values of every
// per-band kind, checked note by note and sample by sample against the
// reference chain built from the same values.
struct BandSetup
{
    const char* what;
    float fs;
    // These are real units, passed on through setReal. In the setups below, type 0 is low pass, 1
    // high pass, 2 band pass and 3 notch.
    float type, cutoffHz, q, gainDb, attackSeconds, releaseSeconds;
    float thresholdDb, hysteresisDb, minimumSeconds;
    float scanSeconds;
    VelocitySettings velocity;
    float inputGainDb;
};

// A hit that keeps its note sounding for a quarter of a second.
const Hit cLongHit = {0.1, 2.5f, 180.0, 0.2};

// The hits at 0.35 and 0.38 are closer together than the minimum interval of some setups (0.1 s
// and 0.2 s) but farther apart than that of others (0.02 s and 0.005 s), so both sides of the
// re-arm rule are exercised.
const std::vector<Hit> cHits = {
    {0.10, 2.7f, 180.0, 0.030},  {0.35, 1.5f, 150.0, 0.050}, {0.38, 2.4f, 200.0, 0.020},
    {0.70, 0.75f, 120.0, 0.080}, {1.10, 3.0f, 90.0, 0.010},  {1.40, 1.8f, 300.0, 0.040},
};

class BandChainTest : public testing::TestWithParam<BandSetup>
{
};

// The engine is configured first, then reset, and only then are the scan length and the reference
// values read from it. Both chains thus start from silence with identical settings, which is what
// allows exact comparison instead of tolerances.
TEST_P(BandChainTest, NotesAndAudioFollowTheChainOneScanLengthLater)
{
    const BandSetup& c = GetParam();
    EngineFixture f(c.fs);
    QzTriggerEngine& engine = f.engine;
    const int b = 0;
    // Parameters of one kind lie next to each other, one for each band, so adding b to the first
    // index addresses band b.
    f.setReal(par_FilterXType + b, c.type);
    f.setReal(par_FilterXCutoff + b, c.cutoffHz);
    f.setReal(par_FilterXQ + b, c.q);
    f.setReal(par_FilterXGain + b, c.gainDb);
    f.setReal(par_EnvFollowerXAttack + b, c.attackSeconds);
    f.setReal(par_EnvFollowerXRelease + b, c.releaseSeconds);
    f.setReal(par_TriggerXThreshold + b, c.thresholdDb);
    f.setReal(par_TriggerXHysteresis + b, c.hysteresisDb);
    f.setReal(par_TriggerXMinimumIOT + b, c.minimumSeconds);
    f.setReal(par_DrumXMIDINoteNumber + b, 38.0f);
    f.setReal(par_DrumXMIDIChannel + b, 3.0f);
    f.setReal(par_DrumXUseMIDIVelocity + b, c.velocity.measured ? 1.0f : 0.0f);
    f.setReal(par_MIDIXCompanderThreshold + b, c.velocity.companderThreshold);
    f.setReal(par_MIDIXCompanderRatio + b, c.velocity.companderRatio);
    f.setReal(par_MIDIXCompanderGain + b, c.velocity.companderGain);
    f.setReal(par_MIDIOutputGainFactor, c.velocity.factor);
    f.setReal(par_VelocityScanTime, c.scanSeconds);
    f.setReal(par_AudioInputGain, c.inputGainDb);
    // Clears whatever state built up while the parameters were changing, since the reference
    // starts with none.
    engine.reset();
    const std::uint32_t scanLength = engine.getScanLength();
    // The scan time is rounded to the nearest sample: 0.02 s at 44100 Hz gives 882. It is read
    // back from the engine because the stored value can differ slightly from the one requested.
    ASSERT_EQ(scanLength, static_cast<std::uint32_t>(std::floor(
                              engine.getValue(par_VelocityScanTime) * double(c.fs) + 0.5)));

    const std::vector<float> input = drumSignal(c.fs, cHits, 1.8);
    // The reference band has no input gain of its own, so it receives a signal already scaled by
    // the gain the engine holds.
    std::vector<float> scaled(input);
    for (float& v : scaled)
        v *= qzDecibelsToGain(engine.getValue(par_AudioInputGain));
    ReferenceBand reference(engine, b);
    reference.run(scaled);

    std::vector<float> output;
    const std::vector<Note> notes = f.run(input, &output);
    const std::vector<Note> expected = referenceNotes(reference, scanLength, 38, 3, c.velocity);
    // Without this guard, a setup that triggers nothing would pass by comparing two empty lists.
    ASSERT_GE(expected.size(), 6u) << "the signal must trigger several notes";
    EXPECT_EQ(notes, expected);

    // Filtered mode with one band at 0 dB: the band's own output, delayed.
    for (std::size_t n = 0; n < output.size(); ++n)
    {
        // The first scanLength outputs come from the still empty delay and must be exactly 0.
        const float delayed = n >= scanLength ? reference.filtered[n - scanLength] : 0.0f;
        ASSERT_EQ(output[n], delayed) << "sample " << n;
    }
}

// The scan window is longer than the minimum interval in the third setup (0.08 s against 0.02 s)
// and the fifth (0.01 s against 0.005 s), and shorter in the others. Input gain is raised, lowered
// and left at 0 dB, and velocity is measured in all but the first.
INSTANTIATE_TEST_SUITE_P(
    Setups, BandChainTest,
    testing::Values(
        BandSetup{"defaults", 44100.0f, 0, 2000, 1, 0, 0.005f, 0.005f, -6, 6, 0.1f, 0.02f, {}, 0},
        BandSetup{"low pass, measured",
                  44100.0f,
                  0,
                  800,
                  0.7f,
                  3,
                  0.001f,
                  0.02f,
                  -10,
                  9,
                  0.05f,
                  0.02f,
                  {true, 0, 1, 0, 1},
                  0},
        // Notes shorter than the scan window: the re-arm limits the scan.
        BandSetup{"high pass, compander, long scan",
                  48000.0f,
                  1,
                  60,
                  2,
                  -3,
                  0.0005f,
                  0.001f,
                  -14,
                  3,
                  0.02f,
                  0.08f,
                  {true, 70, 2, -5, 0.8f},
                  4},
        BandSetup{"band pass, expander, short scan",
                  96000.0f,
                  2,
                  180,
                  1.5f,
                  6,
                  0.002f,
                  0.03f,
                  -8,
                  12,
                  0.2f,
                  0.001f,
                  {true, 110, 0.5f, -10, 0.9f},
                  -3},
        BandSetup{"notch",
                  44100.0f,
                  3,
                  5000,
                  0.5f,
                  0,
                  0.003f,
                  0.003f,
                  -6,
                  6,
                  0.005f,
                  0.01f,
                  {true, 0, 1, 0, 1},
                  0}));

TEST(QzTriggerEngine, FreshEngineHasNoStorageAndProcessesToSilence)
{
    QzTriggerEngine engine;
    EXPECT_EQ(engine.getSampleRate(), 0.0f);
    EXPECT_EQ(engine.getScanLength(), 0u);
    EXPECT_EQ(engine.getEnvelopeHistory(0).getSize(), 0u);
    // The output and the count start at -1, so the zeros checked afterwards must have been written
    // by the engine.
    float out = -1.0f;
    EXPECT_FALSE(engine.processSample(1.0f, &out));
    EXPECT_EQ(out, 0.0f);
    std::int32_t count = -1;
    engine.getNoteEvents(count);
    EXPECT_EQ(count, 0);
}

// With its MIDI switch off, a band still filters, follows and detects. The histories therefore
// show the hit although no event is queued.
TEST(QzTriggerEngine, MidiOffStillAnalysesButQueuesNothing)
{
    EngineFixture f;
    f.set(par_MIDIXState, 0.0f);
    const std::vector<float> input = drumSignal(44100.0f, cHits, 0.3);
    EXPECT_TRUE(f.run(input).empty());

    const QzHistoryColumn<float> envelopes = f.engine.getEnvelopeHistory(0);
    const QzHistoryColumn<std::int32_t> triggers = f.engine.getTriggerHistory(0);
    float peak = 0.0f;
    int hits = 0;
    // The input is shorter than the history, so these ages cover exactly the samples just run.
    for (std::uint32_t i = 0; i < input.size(); ++i)
    {
        peak = std::max(peak, envelopes.get(i));
        hits += triggers.get(i) == 1;
    }
    EXPECT_GT(peak, f.engine.getOnsetDetector(0).triggerLevel);
    EXPECT_EQ(hits, 1);
}

// Runs the default band 1 until its first note-on and returns that sample.
long runToFirstNoteOn(EngineFixture& f, const std::vector<float>& input, std::size_t& n)
{
    // The caller's n is left one past the note-on sample, so the rest of the input can be fed
    // without repeating or skipping a sample. If no note-on comes, n equals the input size and the
    // result is -1.
    for (n = 0; n < input.size(); ++n)
    {
        if (f.engine.processSample(input[n], nullptr))
        {
            std::int32_t count = 0;
            const QzNoteEvent* events = f.engine.getNoteEvents(count);
            if (count == 1 && events[0].isNoteOn == 1)
                return static_cast<long>(n++);
        }
    }
    return -1;
}

struct SwitchOff
{
    const char* what;
    // The parameter that is set to 0 while the note sounds.
    std::int32_t index;
};

class SwitchOffTest : public testing::TestWithParam<SwitchOff>
{
};

// Either switch has to end a sounding note at once, because a note left on would hang in the
// receiver. The note-off must carry the values of the note-on, not the settings in force when it
// is sent.
TEST_P(SwitchOffTest, SoundingNoteEndsOnTheNextSampleWithItsOldNote)
{
    EngineFixture f;
    const std::vector<float> input = drumSignal(44100.0f, cHits, 0.6);
    std::size_t n = 0;
    ASSERT_GE(runToFirstNoteOn(f, input, n), 0);

    // Note and channel are changed before the switch, so a note-off built from current settings
    // would carry 60 instead of 35.
    f.set(par_DrumXMIDINoteNumber, 60.0f / 127.0f);
    f.set(par_DrumXMIDIChannel, 0.0f);
    f.set(GetParam().index, 0.0f);
    // Passing n as the first sample number keeps the reported positions on the same count as the
    // whole input.
    std::vector<Note> notes =
        f.run(std::vector<float>(input.begin() + n, input.end()), nullptr, static_cast<long>(n));
    ASSERT_FALSE(notes.empty());
    EXPECT_EQ(notes.front(), (Note{static_cast<long>(n), {0, 35, 127, 10}}));
    // Nothing more: the band is silent for MIDI, its re-arm owes nothing.
    EXPECT_EQ(notes.size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Switches, SwitchOffTest,
                         testing::Values(SwitchOff{"MIDI", par_MIDIXState},
                                         SwitchOff{"band", par_BandXState}));

// A note number changed in mid-note applies from the next note-on. The sequence is therefore off
// 35, on 60, off 60; using 60 for the first note-off would leave 35 sounding.
TEST(QzTriggerEngine, NoteOffOfARunningNoteKeepsItsNoteAndTheNextNoteTakesTheNewOne)
{
    EngineFixture f;
    const std::vector<float> input =
        drumSignal(44100.0f, {cHits[0], {0.5, 2.7f, 180.0, 0.03}}, 0.8);
    std::size_t n = 0;
    ASSERT_GE(runToFirstNoteOn(f, input, n), 0);
    f.set(par_DrumXMIDINoteNumber, 60.0f / 127.0f);
    const std::vector<Note> notes =
        f.run(std::vector<float>(input.begin() + n, input.end()), nullptr, long(n));
    ASSERT_EQ(notes.size(), 3u);
    EXPECT_EQ(notes[0].event.isNoteOn, 0);
    EXPECT_EQ(notes[0].event.note, 35);
    EXPECT_EQ(notes[1].event.isNoteOn, 1);
    EXPECT_EQ(notes[1].event.note, 60);
    EXPECT_EQ(notes[2].event.note, 60);
}

TEST(QzTriggerEngine, BandBackOnIsReset)
{
    EngineFixture f;
    const std::vector<float> input = drumSignal(44100.0f, {cLongHit}, 0.15);
    f.run(input);
    f.set(par_BandXState, 0.0f);
    const QzHistoryColumn<float> envelopes = f.engine.getEnvelopeHistory(0);
    // These three checks make sure that there is state to lose: a filter with memory, a non-zero
    // envelope and a detector waiting for its re-arm. Otherwise the reset checks below would prove
    // nothing.
    ASSERT_NE(f.engine.getBandFilter(0).y1, 0.0);
    ASSERT_NE(envelopes.get(0), 0.0f);
    ASSERT_FALSE(f.engine.getOnsetDetector(0).armed);

    // While off the band is skipped: its state stays as it was.
    const double y1 = f.engine.getBandFilter(0).y1;
    f.run(input);
    EXPECT_EQ(f.engine.getBandFilter(0).y1, y1);

    // The reset belongs to switching on: it is already complete here, before another sample has
    // been processed.
    f.set(par_BandXState, 1.0f);
    const QzBiquad filter = f.engine.getBandFilter(0);
    EXPECT_EQ(filter.x1, 0.0);
    EXPECT_EQ(filter.y1, 0.0);
    EXPECT_EQ(filter.y2, 0.0);
    EXPECT_EQ(envelopes.getPosition(), 0u);
    // Looking at each 97th age samples the whole history without tens of thousands of checks.
    for (std::uint32_t i = 0; i < envelopes.getSize(); i += 97)
    {
        ASSERT_EQ(envelopes.get(i), 0.0f);
        ASSERT_EQ(f.engine.getTriggerHistory(0).get(i), 0);
    }
    EXPECT_TRUE(f.engine.getOnsetDetector(0).armed);
    EXPECT_EQ(f.engine.getOnsetDetector(0).countdown, 0u);
    // The first sample after the reset starts from a silent follower.
    float out = 0.0f;
    // With silent input, a follower that had kept its old level would write a decaying, non-zero
    // envelope.
    f.engine.processSample(0.0f, &out);
    EXPECT_EQ(envelopes.get(0), 0.0f);
}

// Bands 1 to 3 on with the same chain and notes 36, 38, 42.
EngineFixture& threeBands(EngineFixture& f)
{
    const float notes[] = {36.0f, 38.0f, 42.0f};
    for (int b = 0; b < 3; ++b)
    {
        // set takes a normalized value, where 1 means on, while setReal takes the parameter's own
        // unit, here a note number.
        f.set(par_BandXState + b, 1.0f);
        f.set(par_MIDIXState + b, 1.0f);
        f.setReal(par_DrumXMIDINoteNumber + b, notes[b]);
    }
    return f;
}

// The three bands share one chain and so fire on the same sample, which leaves band order as the
// only thing that can order the queue. The signal ends while the notes still sound, so
// releaseAllNotes has three note-offs to queue.
TEST(QzTriggerEngine, BandsTriggeringTogetherQueueInBandOrderAndReleaseTogether)
{
    EngineFixture f;
    threeBands(f);
    const std::vector<float> input = drumSignal(44100.0f, {cLongHit}, 0.2);
    const std::vector<Note> notes = f.run(input);
    ASSERT_EQ(notes.size(), 3u);
    for (int b = 0; b < 3; ++b)
    {
        EXPECT_EQ(notes[b].sample, notes[0].sample);
        EXPECT_EQ(notes[b].event.isNoteOn, 1);
    }
    EXPECT_EQ(notes[0].event.note, 36);
    EXPECT_EQ(notes[1].event.note, 38);
    EXPECT_EQ(notes[2].event.note, 42);

    EXPECT_TRUE(f.engine.releaseAllNotes());
    std::vector<Note> released;
    f.collect(released, 0);
    EXPECT_EQ(released, (std::vector<Note>{
                            {0, {0, 36, 127, 10}}, {0, {0, 38, 127, 10}}, {0, {0, 42, 127, 10}}}));
    // The second call finds nothing sounding, returns false and also leaves no old events in the
    // queue.
    EXPECT_FALSE(f.engine.releaseAllNotes());
    released.clear();
    f.collect(released, 0);
    EXPECT_TRUE(released.empty());

    // Released notes owe nothing at their re-arm.
    EXPECT_TRUE(f.run(std::vector<float>(44100, 0.0f)).empty());
}

// A reset must drop the audio still waiting in the output delay as well as events and histories,
// or the tail of the old hit would be heard after it.
TEST(QzTriggerEngine, ResetClearsQueueHistoriesAndOutputDelay)
{
    EngineFixture f;
    f.set(par_AudioOutputMode, 0.5f); // through
    const std::vector<float> input = drumSignal(44100.0f, {cLongHit}, 0.2);
    ASSERT_EQ(f.run(input).size(), 1u);
    f.engine.reset();
    std::int32_t count = -1;
    f.engine.getNoteEvents(count);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(f.engine.getEnvelopeHistory(0).get(0), 0.0f);
    EXPECT_TRUE(f.engine.getOnsetDetector(0).armed);
    std::vector<float> output;
    // 882 samples is the scan length at 44100 Hz. The first 0.5 would come out at index 882, just
    // past this run, so the whole output has to be silence.
    f.run(std::vector<float>(882, 0.5f), &output);
    EXPECT_EQ(output, std::vector<float>(882, 0.0f));
    // The note of the hit was forgotten without a note-off.
    EXPECT_FALSE(f.engine.releaseAllNotes());
}

TEST(QzTriggerEngine, SampleRateSizesHistoriesAndDelayAndLowersOnlyTheSections)
{
    EngineFixture f(96000.0f);
    for (int b = 0; b < cNumOfBands; b += 11)
    {
        // A history holds one second of samples plus one, so the value exactly one second old can
        // still be read.
        EXPECT_EQ(f.engine.getEnvelopeHistory(b).getSize(), 96001u);
        EXPECT_EQ(f.engine.getTriggerHistory(b).getSize(), 96001u);
        EXPECT_EQ(f.engine.getOnsetDetector(b).sampleRate, 96000.0f);
    }
    // The default scan time of 0.02 s gives 0.02 * 96000 = 1920 samples.
    EXPECT_EQ(f.engine.getScanLength(), 1920u);

    // The longest scan time fills the output delay of 7681 slots exactly.
    f.set(par_VelocityScanTime, 1.0f);
    f.set(par_AudioOutputMode, 0.5f);
    ASSERT_EQ(f.engine.getScanLength(), 7680u);
    // At 0.08 s the delay is 7680 samples, and the impulse at 3 must return at 7683, inside the
    // 7700 samples run. A delay line one slot too short would move or lose it.
    std::vector<float> impulse(7700, 0.0f);
    impulse[3] = 1.0f;
    std::vector<float> output;
    f.run(impulse, &output);
    for (std::size_t n = 0; n < output.size(); ++n)
        ASSERT_EQ(output[n], n == 3 + 7680 ? 1.0f : 0.0f) << n;

    f.set(par_FilterXCutoff + 4, 1.0f);
    f.engine.setSampleRate(32000.0f);
    // The section is held at half the sample rate, 16000 Hz, while the parameter keeps its 20000
    // Hz and can apply in full again at a higher rate. Band 5, at 2000 Hz, lies below the limit
    // and is not touched.
    EXPECT_EQ(f.engine.getBandFilter(4).frequency, 16000.0f);
    EXPECT_EQ(f.engine.getBandFilter(4).sampleRate, 32000.0f);
    EXPECT_EQ(f.engine.getValue(par_FilterXCutoff + 4), 20000.0f);
    EXPECT_EQ(f.engine.getBandFilter(5).frequency, 2000.0f);
    EXPECT_EQ(f.engine.getEnvelopeHistory(4).getSize(), 32001u);
    // The scan time stays at 0.08 s and is only converted anew: 0.08 * 32000 = 2560.
    EXPECT_EQ(f.engine.getScanLength(), 2560u);
}

// Setting the rate already in use must be a no-op, so that a repeated call cannot cut off a
// running hold or blank the histories.
TEST(QzTriggerEngine, UnchangedSampleRateKeepsAllState)
{
    EngineFixture f;
    f.run(drumSignal(44100.0f, {cHits[0]}, 0.11));
    const QzHistoryColumn<float> envelopes = f.engine.getEnvelopeHistory(0);
    const std::uint32_t countdown = f.engine.getOnsetDetector(0).countdown;
    // The run stops shortly after the hit, while the hold is still counting. A countdown of 0
    // would make the comparisons below meaningless.
    ASSERT_GT(countdown, 0u);
    const std::uint32_t position = envelopes.getPosition();
    const float newest = envelopes.get(0);
    const double y1 = f.engine.getBandFilter(0).y1;

    f.engine.setSampleRate(44100.0f);
    EXPECT_EQ(f.engine.getOnsetDetector(0).countdown, countdown);
    EXPECT_EQ(envelopes.getPosition(), position);
    EXPECT_EQ(envelopes.get(0), newest);
    EXPECT_EQ(f.engine.getBandFilter(0).y1, y1);

    // A new rate replaces the histories: references into the old ones are
    // not held across it.
    f.engine.setSampleRate(88200.0f);
    // The countdown is in samples, so doubling the rate doubles it and the remaining time stays
    // the same.
    EXPECT_EQ(f.engine.getOnsetDetector(0).countdown, 2 * countdown);
    EXPECT_EQ(f.engine.getEnvelopeHistory(0).get(0), 0.0f);
}

// A band index below or above the range yields empty or neutral results, so display code can ask
// without checking the index first.
TEST(QzTriggerEngine, DisplayAccessorsOutsideTheBandsAreIdle)
{
    EngineFixture f;
    for (int b : {-1, 24, 1000})
    {
        EXPECT_EQ(f.engine.getEnvelopeHistory(b).getSize(), 0u);
        EXPECT_EQ(f.engine.getTriggerHistory(b).getSize(), 0u);
        EXPECT_EQ(f.engine.getBandFilter(b).gridCount, 0u);
        EXPECT_TRUE(f.engine.getOnsetDetector(b).armed);
        EXPECT_EQ(f.engine.computeVelocity(b), 0);
        // Nothing is compared here; the call only has to return without touching memory outside
        // the bands.
        f.engine.resetBand(b);
    }
}

} // namespace

namespace
{

// The view has to agree with the engine's own columns at each age. Unlike the ring buffer, which
// throws, it answers an age past the end with 0.
TEST(QzHistoryView, ReadsTheBandsHistoriesByAge)
{
    EngineFixture f;
    f.run(drumSignal(44100.0f, {cHits[0], cHits[1]}, 0.5));
    const QzHistoryView view(f.engine, 0);
    const QzHistoryColumn<float> envelopes = f.engine.getEnvelopeHistory(0);
    const QzHistoryColumn<std::int32_t> triggers = f.engine.getTriggerHistory(0);
    ASSERT_EQ(view.getSize(), 44101u);
    int marks = 0;
    for (std::uint32_t age = 0; age < view.getSize(); ++age)
    {
        ASSERT_EQ(view.getEnvelope(age), envelopes.get(age));
        ASSERT_EQ(view.getTrigger(age), triggers.get(age));
        marks += view.getTrigger(age) != 0 ? 1 : 0;
    }
    EXPECT_GE(marks, 2);
    // The size itself is the first age out of range, and 1u << 31 tests an age far beyond it.
    EXPECT_EQ(view.getEnvelope(view.getSize()), 0.0f);
    EXPECT_EQ(view.getTrigger(1u << 31), 0);

    for (int b : {-1, 24})
        EXPECT_EQ(QzHistoryView(f.engine, b).getSize(), 0u);
    // Before a sample rate is set there are no histories, so even a valid band gives an empty
    // view.
    QzTriggerEngine withoutRate;
    EXPECT_EQ(QzHistoryView(withoutRate, 0).getSize(), 0u);
}

// A view shares ownership of the histories it reads. A rate change gives the engine new ones,
// while the old view keeps its size of 44101 and its values.
TEST(QzHistoryView, KeepsItsStorageAcrossASampleRateChange)
{
    EngineFixture f;
    f.run(drumSignal(44100.0f, {cHits[0]}, 0.2));
    const QzHistoryView old(f.engine, 0);
    const float newest = old.getEnvelope(0);
    // A zero here would make the later comparison pass on cleared storage too.
    ASSERT_NE(newest, 0.0f);
    ASSERT_TRUE(f.engine.setSampleRate(96000.0f));
    // The old view still reads the old histories (the sanitizer build shows
    // that nothing it reads was freed); a new view sees the new ones.
    EXPECT_EQ(old.getSize(), 44101u);
    EXPECT_EQ(old.getEnvelope(0), newest);
    EXPECT_EQ(QzHistoryView(f.engine, 0).getSize(), 96001u);
    // Without a reader, the next change frees what was kept.
    ASSERT_TRUE(f.engine.setSampleRate(48000.0f));
    EXPECT_EQ(QzHistoryView(f.engine, 0).getSize(), 48001u);
}

TEST(QzTriggerEngine, DisplayReadsShowSetValuesAndWriteNothing)
{
    EngineFixture f(48000.0f);
    std::vector<std::int32_t> changed;
    changed.reserve(1);
    // The engine is called directly, so the new values stay pending until the audio side next
    // processes a sample.
    f.engine.setParameter(par_FilterXCutoff + 4, 1.0f, changed);
    f.engine.setParameter(par_TriggerXThreshold + 4, 0.5f, changed);
    QzBiquad section;
    // The section gets its own response grid first, to show that readFilter fills in the filter
    // settings without replacing the grid.
    section.prepareResponseGrid(8, 20.0f, 20000.0f, true);
    f.engine.readFilter(4, section);
    EXPECT_EQ(section.frequency, 20000.0f);
    EXPECT_EQ(section.sampleRate, 48000.0f);
    EXPECT_EQ(section.gridCount, 8u) << "the caller's grid stays";
    QzOnsetDetector detector;
    f.engine.readDetector(4, detector);
    EXPECT_EQ(detector.threshold, -24.0f);
    EXPECT_EQ(detector.sampleRate, 48000.0f);
    // The audio side takes the values at its next run, not from the reads.
    EXPECT_EQ(f.engine.getBandFilter(4).frequency, 2000.0f);
    float out = 0.0f;
    // Processing one sample is what carries the pending cutoff and threshold into the band.
    f.engine.processSample(0.0f, &out);
    EXPECT_EQ(f.engine.getBandFilter(4).frequency, 20000.0f);
    EXPECT_EQ(f.engine.getOnsetDetector(4).threshold, -24.0f);
}

} // namespace
