// The state changes and bad inputs a host can send while notes sound: every
// note-on keeps exactly one note-off, bands recover from non-finite input,
// and sample-rate changes leave the filters as a fresh plug-in has them.
#include "FakeHost.h"
#include "QzDrumSignal.h"
#include "QzNoteLedger.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace
{

// Used both to generate the signals and to set the plug-in's rate, so the hit frequencies reach
// the filters unshifted.
constexpr float cRate = 44100.0f;
// Block length of run. It is also the margin within which a note-off counts as sent at once.
constexpr int cBlock = 256;

// Converts a value in real units, such as Hz or dB, to the 0 to 1 range that setParameter takes,
// using the engine's own mapping for that parameter.
float normalised(const QzTympora& plugin, std::int32_t index, float real)
{
    return plugin.getEngine().normalize(index, real);
}

// The hit frequencies the three bands are tuned to.
const std::vector<double> cBandFrequencies = {100.0, 2000.0, 6000.0};

// A plug-in with bands 1 to 3 on, each on a note of its own and tuned to one
// of the test's hit frequencies, run block by block with every event going
// through a ledger.
class StateChangeTest : public testing::Test
{
protected:
    // Members are built from top to bottom and destroyed in reverse, so the plug-in lives wholly
    // inside the host's scope. Keep host and scope ahead of plugin.
    FakeHost host;
    ScopedHost scope{host};
    std::unique_ptr<QzTympora> plugin = std::make_unique<QzTympora>(&FakeHost::callback);
    QzNoteLedger ledger;
    // Samples run so far. It is the time base of the ledger and advances after a whole signal, not
    // after each block.
    long position = 0;
    // How many of the host's sent blocks the ledger has already taken, so that no event is entered
    // twice.
    std::size_t seenBlocks = 0;
    // First output channel of the latest run; each run replaces it.
    std::vector<float> lastOutput;

    void SetUp() override
    {
        // The rate is set before the parameters and resume comes last, so processing starts with
        // the complete setup.
        plugin->setSampleRate(cRate);
        for (int b = 0; b < 3; ++b)
        {
            // A fresh plug-in has band 1 alone switched on, so band, MIDI and audio states are set
            // for the three bands explicitly.
            setReal(par_BandXState + b, 1.0f);
            setReal(par_MIDIXState + b, 1.0f);
            setReal(par_AudioXState + b, 1.0f);
            // Gives notes 36, 38 and 40. Distinct notes let the ledger pair each note-off with the
            // band that started it.
            setReal(par_DrumXMIDINoteNumber + b, 36.0f + 2.0f * b);
            setReal(par_FilterXType + b, 2.0f);
            setReal(par_FilterXCutoff + b, static_cast<float>(cBandFrequencies[b]));
            setReal(par_FilterXQ + b, 4.0f);
            // Far below the default of -6 dB, so that the test hits cross it.
            setReal(par_TriggerXThreshold + b, -30.0f);
            setReal(par_TriggerXMinimumIOT + b, 0.05f);
        }
        plugin->resume();
    }

    void setReal(std::int32_t index, float real)
    {
        plugin->setParameter(index, normalised(*plugin, index, real));
    }

    // Runs the signal in blocks; returns the events sent meanwhile.
    void run(const std::vector<float>& signal)
    {
        // The copy is needed because the plug-in takes writable input pointers.
        std::vector<float> in = signal;
        lastOutput.assign(signal.size(), 0.0f);
        std::vector<float> out1(signal.size(), 0.0f);
        for (std::size_t start = 0; start < signal.size(); start += cBlock)
        {
            // The last block may be shorter: 441 samples are run as 256 and then 185.
            const int frames =
                static_cast<int>(std::min<std::size_t>(cBlock, signal.size() - start));
            // Both inputs get the same samples, as a mono signal would arrive on a stereo pair.
            float* inputs[2] = {in.data() + start, in.data() + start};
            float* outputs[2] = {lastOutput.data() + start, out1.data() + start};
            plugin->processReplacing(inputs, outputs, frames);
            // Must run before position is advanced, since position still marks the start of the
            // signal and the block start is added to it.
            takeEvents(static_cast<long>(start));
        }
        position += static_cast<long>(signal.size());
    }

    // Events sent outside a block (suspend) count at the current position.
    void takeEvents(long blockStart = 0)
    {
        // Turns offsets within a block into absolute sample positions. With position 1000, a block
        // starting at 256 and an offset of 10, the event is entered at 1266. Called without an
        // argument, the offset counts from position itself.
        for (; seenBlocks < host.sentBlocks.size(); ++seenBlocks)
            for (const VstMidiEvent& e : host.sentBlocks[seenBlocks])
                ledger.take(e, position + blockStart + e.deltaFrames);
    }

    std::vector<float> silence(double seconds) const
    {
        return std::vector<float>(static_cast<std::size_t>(seconds * cRate), 0.0f);
    }
};

// One long hit in band 1 (100 Hz) that keeps its note sounding for a while.
std::vector<float> longHit()
{
    return qzToneHits(cRate, {{0.01, 0.9f, 100.0, 0.25}}, 0.1);
}

// One thing a host may do between two blocks while a note sounds.
struct ActionCase
{
    // Also the last part of the test's name, so it must be unique and made of letters and digits.
    const char* name;
    // Gets the bare plug-in and may process blocks itself. Those blocks do not advance the
    // fixture's position.
    std::function<void(QzTympora&)> action;
    // The note ends in the first block after the action, not at its release.
    bool endsAtOnce;
};

// Joins the fixture with the action cases, so each action starts from a newly built plug-in.
class ActionWhileSounding : public StateChangeTest, public testing::WithParamInterface<ActionCase>
{
};

// Starts a note, performs the action while it sounds, and then lets enough silence pass for the
// note to end. The ledger must show one note-off for the note-on, and a second hit must start a
// note again.
TEST_P(ActionWhileSounding, KeepsExactlyOneNoteOffPerNoteOn)
{
    run(longHit());
    // Without a sounding note the action would have nothing to disturb and the rest would pass for
    // no reason, so the test stops here.
    ASSERT_EQ(ledger.noteOns, 1) << "the hit must start a note";
    ASSERT_EQ(ledger.soundingCount(), 1u) << "and it must still sound";

    const long actionAt = position;
    GetParam().action(*plugin);
    // Collects what the action itself sent, for instance from suspend or from a block it
    // processed, before new blocks move the position on.
    takeEvents();
    // About 441 samples, so at least one full block follows the action.
    run(silence(0.01));
    if (GetParam().endsAtOnce)
    {
        EXPECT_EQ(ledger.soundingCount(), 0u) << "the note-off is due at once";
        // Bounds when the note-off came as well as that it came: no later than one block length
        // after the action.
        EXPECT_LE(ledger.lastOffAt, actionAt + cBlock);
    }
    // Long enough for the normal release, for the actions that let the note sound on.
    run(silence(2.0));
    EXPECT_EQ(ledger.firstFault(), "");
    EXPECT_EQ(ledger.soundingCount(), 0u);
    EXPECT_EQ(ledger.noteOffs, ledger.noteOns);

    // And the band still works afterwards.
    const long onsBefore = ledger.noteOns;
    // Shows that the action left the band able to trigger and not stuck in its sounding state.
    run(longHit());
    run(silence(2.0));
    EXPECT_GT(ledger.noteOns, onsBefore) << "the band must trigger again";
    EXPECT_EQ(ledger.firstFault(), "");
    EXPECT_EQ(ledger.noteOffs, ledger.noteOns);
}

// Switches band 1 off in program 1 and returns to program 0, which keeps its band on. No block
// runs in between. The plug-in is returned as a pointer so the next call can be chained to it.
QzTympora* withProgramOneBandOff(QzTympora& p)
{
    p.setProgram(1);
    p.setParameter(par_BandXState, 0.0f);
    p.setProgram(0);
    return &p;
}

// The flag at the end of each case is true where a block is processed with the band off, or where
// resume or a rate change interrupts the processing. It is false where the change is undone before
// the next block, or where it leaves the band on, as the filter type and scan time do.
INSTANTIATE_TEST_SUITE_P(
    Actions, ActionWhileSounding,
    testing::Values(ActionCase{"BandOffAndOnBetweenBlocks",
                               [](QzTympora& p)
                               {
                                   // No block runs between the two calls, so the audio processing
                                   // does not meet the band in its off state.
                                   p.setParameter(par_BandXState, 0.0f);
                                   p.setParameter(par_BandXState, 1.0f);
                               },
                               false},
                    ActionCase{"BandOffForABlockThenOn",
                               [](QzTympora& p)
                               {
                                   p.setParameter(par_BandXState, 0.0f);
                                   // The input is silent. The output needs no initial values
                                   // because processReplacing overwrites it.
                                   float in[cBlock] = {}, out[cBlock];
                                   float* ins[2] = {in, in};
                                   float* outs[2] = {out, out};
                                   // This block is the difference from the case before: it runs
                                   // while the band is off, so the note has to end in it.
                                   p.processReplacing(ins, outs, cBlock);
                                   p.setParameter(par_BandXState, 1.0f);
                               },
                               true},
                    ActionCase{"MidiOffAndOn",
                               [](QzTympora& p)
                               {
                                   p.setParameter(par_MIDIXState, 0.0f);
                                   p.setParameter(par_MIDIXState, 1.0f);
                               },
                               false},
                    ActionCase{"ProgramWithTheBandOffAndBack",
                               [](QzTympora& p)
                               {
                                   // Program 1 starts with band 1 on, as every fresh program does,
                                   // so it has to be switched off before the block.
                                   p.setProgram(1);
                                   p.setParameter(par_BandXState, 0.0f);
                                   float in[cBlock] = {}, out[cBlock];
                                   float* ins[2] = {in, in};
                                   float* outs[2] = {out, out};
                                   p.processReplacing(ins, outs, cBlock);
                                   p.setProgram(0);
                               },
                               true},
                    ActionCase{"ProgramWithTheBandOffAndBackBetweenBlocks",
                               [](QzTympora& p)
                               {
                                   // Program 1 is entered and left again with no block between, so
                                   // its switched-off band must not end the note.
                                   withProgramOneBandOff(p)->setProgram(1);
                                   p.setProgram(0);
                               },
                               false},
                    ActionCase{"BankSaveWhileAnotherProgramHasTheBandOff",
                               [](QzTympora& p)
                               {
                                   // A save that selected each program in order to read it would
                                   // pass through program 1 and its switched-off band. The
                                   // sounding note must not notice the save.
                                   void* data = nullptr;
                                   withProgramOneBandOff(p)->getChunk(&data, false);
                               },
                               false},
                    ActionCase{"BankRestore",
                               [](QzTympora& p)
                               {
                                   void* data = nullptr;
                                   const VstInt32 size = p.getChunk(&data, false);
                                   // The bank is copied first, so the plug-in does not restore
                                   // from the buffer it handed out itself.
                                   std::vector<unsigned char> bank(
                                       static_cast<unsigned char*>(data),
                                       static_cast<unsigned char*>(data) + size);
                                   p.setChunk(bank.data(), size, false);
                               },
                               false},
                    ActionCase{"ResumeWithoutSuspend", [](QzTympora& p) { p.resume(); }, true},
                    ActionCase{"SuspendAndResume",
                               [](QzTympora& p)
                               {
                                   // Any note-off sent here comes outside a block, and takeEvents
                                   // enters it at the current position.
                                   p.suspend();
                                   p.resume();
                               },
                               true},
                    ActionCase{"SampleRateChangeAndBack",
                               [](QzTympora& p)
                               {
                                   // The rate ends where it began, yet the note is expected to end
                                   // at once, as the change itself interrupts the processing.
                                   p.setSampleRate(48000.0f);
                                   p.setSampleRate(cRate);
                               },
                               true},
                    ActionCase{"FilterTypeChange",
                               [](QzTympora& p) { p.setParameter(par_FilterXType, 0.0f); }, false},
                    ActionCase{"ScanTimeJump",
                               [](QzTympora& p) { p.setParameter(par_VelocityScanTime, 1.0f); },
                               false}),
    [](const testing::TestParamInfo<ActionCase>& info) { return std::string(info.param.name); });

// Runs hits for all three bands while bands and their MIDI output are switched in a repeatable
// pseudo-random pattern, and ends with suspend. However the switching falls, the ledger must
// balance.
TEST_F(StateChangeTest, BandTogglingDuringHitsNeverLeavesANoteWithoutItsNoteOff)
{
    const std::vector<float> hits = qzHitTrain(cRate, 4.0, 0.02, 0.03, cBandFrequencies);
    std::vector<float> in = hits;
    std::vector<float> out(hits.size());
    unsigned toggle = 1;
    // Blocks of 64 samples instead of 256 give four times as many points at which a switch can
    // meet a sounding note.
    for (std::size_t start = 0; start < hits.size(); start += 64)
    {
        const int frames = static_cast<int>(std::min<std::size_t>(64, hits.size() - start));
        float* inputs[2] = {in.data() + start, in.data() + start};
        // Both outputs share one buffer because this test looks at the events and not at the
        // sound.
        float* outputs[2] = {out.data() + start, out.data() + start};
        plugin->processReplacing(inputs, outputs, frames);
        takeEvents(static_cast<long>(start));
        // A band switched on or off between most blocks, or off and on again.
        toggle = toggle * 1103515245u + 12345u;
        // Different bits of one number make the separate choices. The first step gives 1103527590:
        // shifted by 16 it is 16838, which modulo 3 picks band index 2; bits 20 and 21 are zero,
        // so the band is switched off first; bit 8 is zero, so it stays off.
        const int b = static_cast<int>(toggle >> 16) % 3;
        // True for one in four bit patterns. When the next call then switches the band on, it goes
        // off and on within one gap between blocks.
        if ((toggle >> 20 & 3) == 0)
            plugin->setParameter(par_BandXState + b, 0.0f);
        plugin->setParameter(par_BandXState + b, (toggle >> 8 & 1) != 0 ? 1.0f : 0.0f);
        // True for one in eight bit patterns, so MIDI output changes less often than the band
        // state.
        if ((toggle >> 4 & 7) == 0)
            plugin->setParameter(par_MIDIXState + b, (toggle >> 12 & 1) != 0 ? 1.0f : 0.0f);
    }
    position += static_cast<long>(hits.size());
    // Ends the notes still sounding. As position has already moved past the signal, their
    // note-offs are entered at its end.
    plugin->suspend();
    takeEvents();
    // Guards against a pattern that keeps the bands off so much that hardly any notes are tested.
    EXPECT_GT(ledger.noteOns, 20);
    EXPECT_EQ(ledger.firstFault(), "");
    EXPECT_EQ(ledger.soundingCount(), 0u);
}

// A constant input value and how long it lasts.
struct BadInputCase
{
    const char* name;
    float value;
    // Zero means a single sample, because the test adds one to the computed length.
    double seconds;
};

class BadInput : public StateChangeTest, public testing::WithParamInterface<BadInputCase>
{
};

// Runs good hits, then the bad value, then good hits again. The output must stay finite
// throughout, and both triggering and filtered sound must come back, which they would not if a
// non-finite value stayed in a filter's or envelope's memory.
TEST_P(BadInput, IsSilenceAndTheBandsRecover)
{
    run(qzHitTrain(cRate, 0.5, 0.05, 0.12, {cBandFrequencies[0], cBandFrequencies[1]}));
    const long onsBefore = ledger.noteOns;
    // Proves that the setup triggers at all, so that a later failure can be put down to the bad
    // input.
    ASSERT_GT(onsBefore, 2);

    // The extra sample keeps the length above zero: 0 seconds gives 1 sample, 1 second gives
    // 44101.
    std::vector<float> bad(static_cast<std::size_t>(GetParam().seconds * cRate) + 1,
                           GetParam().value);
    run(bad);
    for (float y : lastOutput)
        ASSERT_TRUE(std::isfinite(y)) << "the output stays finite";

    // Within the envelope's release time after the bad samples end (and the
    // scan length), detection is back.
    run(silence(0.2));
    // Counted after the silence, so note-ons caused by the bad samples themselves do not add to
    // the six expected below.
    const long onsAfterBad = ledger.noteOns;
    run(qzHitTrain(cRate, 1.0, 0.05, 0.12, {cBandFrequencies[0], cBandFrequencies[1]}));
    for (float y : lastOutput)
        ASSERT_TRUE(std::isfinite(y));
    EXPECT_GE(ledger.noteOns - onsAfterBad, 6) << "every hit after the bad input is caught";
    float peak = 0.0f;
    for (float y : lastOutput)
        peak = std::max(peak, std::fabs(y));
    EXPECT_GT(peak, 0.01f) << "the filtered output is back";
    run(silence(1.0));
    EXPECT_EQ(ledger.firstFault(), "");
    EXPECT_EQ(ledger.soundingCount(), 0u);
}

// FLT_MAX is finite, so a test for NaN and infinity does not catch it, but multiplying it by
// anything above one overflows to infinity inside the processing.
INSTANTIATE_TEST_SUITE_P(
    Values, BadInput,
    testing::Values(BadInputCase{"OneNaN", std::numeric_limits<float>::quiet_NaN(), 0.0},
                    BadInputCase{"OneInfinity", std::numeric_limits<float>::infinity(), 0.0},
                    BadInputCase{"MinusInfinityForASecond", -std::numeric_limits<float>::infinity(),
                                 1.0},
                    BadInputCase{"FloatMaxForHalfASecond", FLT_MAX, 0.5}),
    [](const testing::TestParamInfo<BadInputCase>& info) { return std::string(info.param.name); });

// The coefficients of band 1's first section, to compare filters exactly.
std::vector<double> coefficientsOf(const QzTympora& plugin)
{
    const QzBiquad s = plugin.getEngine().getBandFilter(0);
    // The frequency is included so that a differing clamp shows up as well as differing
    // coefficients.
    return {s.nb0, s.nb1, s.nb2, s.na1, s.na2, static_cast<double>(s.frequency)};
}

// A filter cannot run above half the sample rate, so a low rate forces the frequency down. The
// test makes sure this affects the running filter and not the stored cutoff, which would otherwise
// stay low after the rate returns.
TEST(SampleRateChange, RoundTripGivesTheFiltersOfAFreshPlugin)
{
    FakeHost host;
    ScopedHost scope(host);
    // The detours cover both sides of the limit. Half of 8000 and of 4000 lies below the cutoff of
    // about 10743 Hz and clamps it; half of 22050 is 11025 and leaves it alone.
    for (float detour : {8000.0f, 22050.0f, 4000.0f})
    {
        QzTympora fresh(&FakeHost::callback);
        QzTympora tripped(&FakeHost::callback);
        for (QzTympora* p : {&fresh, &tripped})
        {
            p->setSampleRate(cRate);
            p->setParameter(par_FilterXCutoff, normalised(*p, par_FilterXCutoff, 10743.0f));
            p->resume();
        }
        // Read back from the engine because normalising 10743 and converting it back need not give
        // exactly that number.
        const float cutoff = fresh.getEngine().getValue(par_FilterXCutoff);
        tripped.setSampleRate(detour);
        tripped.resume();
        EXPECT_EQ(tripped.getEngine().getBandFilter(0).frequency, std::min(cutoff, detour * 0.5f));
        tripped.setSampleRate(cRate);
        tripped.resume();
        // Exact equality is intended: computing from the same cutoff and rate must give the same
        // bits.
        EXPECT_EQ(coefficientsOf(tripped), coefficientsOf(fresh)) << "via " << detour << " Hz";
        EXPECT_EQ(tripped.getEngine().getValue(par_FilterXCutoff), cutoff);
    }
}

TEST(SampleRateChange, RatesOutsideTheRangeAreRefusedAndChangeNothing)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setSampleRate(48000.0f);
    // The default scan time of 0.02 s at 48000 Hz.
    ASSERT_EQ(plugin.getAeffect()->initialDelay, 960);
    // Includes values just outside the range, 3999 and 768001, beside plainly unusable ones.
    for (float rate :
         {1.0f, 1e-30f, 0.0f, -44100.0f, 3999.0f, 768001.0f, 1e9f,
          std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()})
    {
        plugin.setSampleRate(rate);
        EXPECT_EQ(plugin.getSampleRate(), 48000.0f) << rate;
        // The plug-in and its engine each report a rate, so both are checked for staying at the
        // old value.
        EXPECT_EQ(plugin.getEngine().getSampleRate(), 48000.0f) << rate;
        EXPECT_EQ(plugin.getAeffect()->initialDelay, 960) << rate;
    }
    // The lower bound itself is accepted.
    plugin.setSampleRate(QzTriggerEngine::cMinimumSampleRate);
    EXPECT_EQ(plugin.getEngine().getSampleRate(), QzTriggerEngine::cMinimumSampleRate);
    plugin.setSampleRate(44100.0f);
    // A valid rate still works after the refusals: 0.02 s at 44100 Hz is 882 samples.
    EXPECT_EQ(plugin.getAeffect()->initialDelay, 882);
}

// In MIDI a note-on with velocity 0 means note-off. A factor of zero must therefore stop at
// velocity 1, or the note would end as it starts.
TEST(VelocityZero, NoteOnsKeepVelocityOneWhenTheFactorIsZero)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setParameter(par_MIDIOutputGainFactor, 0.0f);
    plugin.resume();
    // Generated at 44100 Hz, the rate a fresh plug-in starts with, as this test sets none.
    std::vector<float> in = qzToneHits(cRate, {{0.01, 1.0f, 100.0, 0.2}}, 1.5);
    std::vector<float> out(in.size());
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out.data(), out.data()};
    // The whole signal goes through as one block, so hit and release fall into the same call.
    plugin.processReplacing(inputs, outputs, static_cast<VstInt32>(in.size()));
    const std::vector<VstMidiEvent> events = host.allEvents();
    // One note-on and one note-off. The checks below index the list, so a different count has to
    // stop the test.
    ASSERT_EQ(events.size(), 2u);
    // The mask drops the channel: a note-on on channel 10 has the status 0x99, which leaves 0x90.
    EXPECT_EQ(static_cast<unsigned char>(events[0].midiData[0]) & 0xf0, 0x90);
    EXPECT_EQ(events[0].midiData[2], 1);
}

} // namespace
