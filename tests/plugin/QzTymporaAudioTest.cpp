/*
 * Feeds synthetic sine bursts through the plug-in's audio path against a fake host and checks both
 * results: the MIDI events handed to the host and the samples written to the two outputs. The
 * fixture's run() cuts a signal into blocks as a host would, and the tests then read the host's
 * recorded event blocks and the returned output. The plug-in is resumed before each test, and
 * again where a second run has to start from the same state. Expected positions are input
 * positions moved back by the plug-in's delay.
 */
#include "FakeHost.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace
{

constexpr int cDelay = 882; // scan length at 44100 Hz and 0.02 s

// A 100 Hz burst of the given amplitude starting at `start`.
void addBurst(std::vector<float>& signal, int start, int length, float amplitude)
{
    // The phase starts at 0 with the burst, not with the signal, so a burst has the same shape
    // wherever it is placed. One period is 441 samples. A burst that would run past the end of the
    // signal is cut off there.
    for (int i = 0; i < length && start + i < static_cast<int>(signal.size()); ++i)
        signal[start + i] +=
            amplitude * static_cast<float>(std::sin(2.0 * M_PI * 100.0 * i / 44100.0));
}

class AudioTest : public testing::Test
{
protected:
    // The order of these members matters: the plug-in is built after the host and its scope, and
    // destroyed before them.
    FakeHost host;
    ScopedHost scope{host};
    std::unique_ptr<QzTympora> plugin = std::make_unique<QzTympora>(&FakeHost::callback);

    void SetUp() override { plugin->resume(); }

    // Runs both channels through the plug-in in blocks; returns output 0.
    std::vector<float> run(const std::vector<float>& left, const std::vector<float>& right,
                           bool accumulate = false, float outputStart = 0.0f, int blockSize = 512)
    {
        // Both outputs are filled with outputStart beforehand, so a test can tell samples that
        // were overwritten, added to or left alone.
        std::vector<float> out0(left.size(), outputStart), out1(left.size(), outputStart);
        // The process calls take non-const pointers, so they get copies and the caller's signals
        // can be used again for comparison.
        std::vector<float> in0 = left, in1 = right;
        for (std::size_t start = 0; start < left.size(); start += blockSize)
        {
            // The last block is shorter when the length is no multiple of blockSize: 20000 samples
            // in blocks of 512 end with one of 32.
            const int frames =
                static_cast<int>(std::min<std::size_t>(blockSize, left.size() - start));
            float* inputs[2] = {in0.data() + start, in1.data() + start};
            float* outputs[2] = {out0.data() + start, out1.data() + start};
            const std::size_t before = host.sentBlocks.size();
            if (accumulate)
                plugin->process(inputs, outputs, frames);
            else
                plugin->processReplacing(inputs, outputs, frames);
            // Event stamps count from the start of their block. Adding the block's start turns
            // them into positions in the whole signal: a stamp of 10 in the third block of 512
            // becomes 1034. Starting at `before` keeps events of earlier blocks from being shifted
            // twice.
            for (std::size_t b = before; b < host.sentBlocks.size(); ++b)
                for (VstMidiEvent& e : host.sentBlocks[b])
                    e.deltaFrames += static_cast<VstInt32>(start);
        }
        lastOutput1 = out1;
        return out0;
    }

    std::vector<float> lastOutput1;
};

TEST_F(AudioTest, SendsNoteOnAndOffWithTheExactBytes)
{
    plugin->setParameter(par_DrumXMIDINoteNumber, 36.0f / 127.0f);
    std::vector<float> signal(20000, 0.0f);
    addBurst(signal, 1000, 2000, 1.0f);
    run(signal, signal);

    const std::vector<VstMidiEvent> events = host.allEvents();
    ASSERT_EQ(events.size(), 2u);
    const VstMidiEvent& on = events[0];
    EXPECT_EQ(on.type, kVstMidiType);
    EXPECT_EQ(on.byteSize, 24);
    // 0x99 is a note-on and 0x89 a note-off, both on MIDI channel 10, which is 9 in the low four
    // bits. The cast is needed where char is signed, since the byte would then compare as
    // negative.
    EXPECT_EQ(static_cast<unsigned char>(on.midiData[0]), 0x99);
    EXPECT_EQ(on.midiData[1], 36);
    EXPECT_EQ(on.midiData[2], 100);
    EXPECT_EQ(on.midiData[3], 0);
    EXPECT_EQ(on.flags, 0);
    EXPECT_EQ(on.noteLength, 0);
    EXPECT_EQ(on.noteOffset, 0);
    EXPECT_EQ(on.detune, 0);
    EXPECT_EQ(on.noteOffVelocity, 0);
    // The burst starts at 1000 and leaves the delay at 1882. The note-on must follow within one
    // period of the sine, so before 2323. The note-off cannot come until the burst, over at 3000,
    // has also passed the delay.
    EXPECT_GT(on.deltaFrames, 1000 + cDelay);
    EXPECT_LT(on.deltaFrames, 1000 + cDelay + 441);

    const VstMidiEvent& off = events[1];
    EXPECT_EQ(static_cast<unsigned char>(off.midiData[0]), 0x89);
    EXPECT_EQ(off.midiData[1], 36);
    EXPECT_EQ(off.midiData[2], 127);
    EXPECT_GT(off.deltaFrames, 3000 + cDelay);
}

TEST_F(AudioTest, StampsEachEventWithItsSampleInTheBlock)
{
    // One block holds the whole signal, so the stamps are absolute as they stand and give the
    // reference for the run in small blocks.
    std::vector<float> signal(44100, 0.0f);
    addBurst(signal, 100, 1000, 1.0f);
    const std::vector<float> out = run(signal, signal, false, 0.0f, 44100);
    ASSERT_EQ(host.sentBlocks.size(), 1u);
    ASSERT_EQ(host.sentBlocks[0].size(), 2u);
    const int onAt = host.sentBlocks[0][0].deltaFrames;
    const int offAt = host.sentBlocks[0][1].deltaFrames;

    // The same signal in blocks of 64 gives the same absolute positions.
    host.sentBlocks.clear();
    plugin->resume();
    run(signal, signal, false, 0.0f, 64);
    const std::vector<VstMidiEvent> events = host.allEvents();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].deltaFrames, onAt);
    EXPECT_EQ(events[1].deltaFrames, offAt);
    EXPECT_EQ(host.sentBlocks.size(), 2u); // one call per block that has events
}

struct MaskCase
{
    const char* what;
    bool input0, input1;
    float left, right;
    bool expectNote;
};

TEST_F(AudioTest, ListensToTheConnectedInputs)
{
    // The default threshold is -6 dB, an amplitude of about 0.5. With both inputs connected, 0 and
    // 0.8 average to 0.4 and stay below it, where a plain sum of 0.8 would trigger. Two channels
    // of 0.8 average to 0.8 and do trigger.
    const MaskCase cases[] = {
        {"input 1 alone is heard", false, true, 0.0f, 0.8f, true},
        {"input 0 alone ignores input 1", true, false, 0.0f, 0.8f, false},
        {"both are averaged", true, true, 0.0f, 0.8f, false},
        {"both are averaged and add up", true, true, 0.8f, 0.8f, true},
    };
    for (const MaskCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        host.sentBlocks.clear();
        host.input0 = c.input0;
        host.input1 = c.input1;
        plugin->resume();
        std::vector<float> left(8000, 0.0f), right(8000, 0.0f);
        addBurst(left, 500, 2000, c.left);
        addBurst(right, 500, 2000, c.right);
        run(left, right);
        EXPECT_EQ(!host.allEvents().empty(), c.expectNote);
    }
}

TEST_F(AudioTest, LeavesOutputsAloneWithoutConnectedInputsOrOutputs)
{
    std::vector<float> signal(8000, 0.0f);
    addBurst(signal, 500, 2000, 1.0f);
    for (int which = 0; which < 2; ++which)
    {
        // The first pass has outputs but no inputs, the second inputs but no outputs. Either way
        // no note may be sent and the 7.0 put into the output must survive.
        host.input0 = host.input1 = which != 0;
        host.output0 = host.output1 = which == 0;
        const std::vector<float> out = run(signal, signal, false, 7.0f);
        EXPECT_TRUE(host.sentBlocks.empty());
        for (std::size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], 7.0f) << i;
    }
}

TEST_F(AudioTest, WritesOnlyTheConnectedOutput)
{
    plugin->setParameter(par_AudioOutputMode, 0.5f); // through
    host.output0 = false;
    std::vector<float> signal(4000, 0.25f);
    const std::vector<float> out0 = run(signal, signal, false, 7.0f);
    EXPECT_EQ(out0[3000], 7.0f);
    // Sample 10 still lies within the first 882 samples, where the empty delay gives silence. By
    // sample 3000 the constant input has come through.
    EXPECT_EQ(lastOutput1[10], 0.0f);
    EXPECT_EQ(lastOutput1[3000], 0.25f);
}

TEST_F(AudioTest, ProcessAddsAndProcessReplacingOverwrites)
{
    plugin->setParameter(par_AudioOutputMode, 0.5f); // through: the input, delayed
    std::vector<float> signal(4000);
    // The ramp repeats every 100 samples and 882 is no multiple of that, so output taken without
    // the delay would not match. Sample 1000, for example, must equal input sample 118, which is
    // 0.18.
    for (std::size_t i = 0; i < signal.size(); ++i)
        signal[i] = static_cast<float>(i % 100) / 100.0f;

    const std::vector<float> replaced = run(signal, signal, false, 3.0f);
    // Without this the delay would still hold the end of the first run, and the second would not
    // begin with 882 samples of silence.
    plugin->resume();
    const std::vector<float> added = run(signal, signal, true, 3.0f);
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        const float expected = i < cDelay ? 0.0f : signal[i - cDelay];
        ASSERT_EQ(replaced[i], expected) << i;
        ASSERT_EQ(added[i], 3.0f + expected) << i;
        ASSERT_EQ(lastOutput1[i], 3.0f + expected) << i;
    }
}

TEST_F(AudioTest, SuspendReleasesSoundingNotesAtTheBlockStart)
{
    std::vector<float> signal(3000, 0.0f);
    // The burst lasts to the end of the signal, so its end never gets through the delay and the
    // note is still on when run() returns.
    addBurst(signal, 0, 3000, 1.0f);
    run(signal, signal);
    ASSERT_EQ(host.allEvents().size(), 1u); // the note-on; the burst still sounds
    host.sentBlocks.clear();

    plugin->suspend();
    ASSERT_EQ(host.sentBlocks.size(), 1u);
    ASSERT_EQ(host.sentBlocks[0].size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(host.sentBlocks[0][0].midiData[0]), 0x89);
    EXPECT_EQ(host.sentBlocks[0][0].midiData[1], 35);
    EXPECT_EQ(host.sentBlocks[0][0].deltaFrames, 0);

    // The note was already released, so a second suspend has nothing to send.
    plugin->suspend();
    EXPECT_EQ(host.sentBlocks.size(), 1u);
    plugin->resume();
    // One call comes from the resume in SetUp and one from the resume above; suspending adds none.
    EXPECT_EQ(host.wantEventsCalls, 2);
}

TEST_F(AudioTest, ABlockWithMoreEventsThanRecordsIsSentInSeveralCalls)
{
    // All 24 bands listen with a low threshold and short times, so a burst
    // every 10 ms gives 24 note-ons and 24 note-offs (a note of each band's
    // own: bands sharing a note would share one note-on).
    for (int b = 0; b < cNumOfBands; ++b)
    {
        plugin->setParameter(par_DrumXMIDINoteNumber + b, static_cast<float>(36 + b) / 127.0f);
        plugin->setParameter(par_BandXState + b, 1.0f);
        plugin->setParameter(par_MIDIXState + b, 1.0f);
        plugin->setParameter(par_TriggerXThreshold + b, 0.5f);
        plugin->setParameter(par_TriggerXMinimumIOT + b, 0.0f);
        plugin->setParameter(par_EnvFollowerXRelease + b, 0.0f);
        // Low pass at the top cutoff of 20000 Hz lets the 100 Hz bursts through in every band.
        plugin->setParameter(par_FilterXType + b, 0.0f);
        plugin->setParameter(par_FilterXCutoff + b, 1.0f);
    }
    const int length = 44100;
    std::vector<float> signal(length, 0.0f);
    for (int start = 0; start < length - 441; start += 441)
        addBurst(signal, start, 100, 1.0f);
    run(signal, signal, false, 0.0f, length);

    ASSERT_GE(host.sentBlocks.size(), 2u);
    std::size_t total = 0;
    // Carried over from one call to the next, so the order is checked across the calls too. The
    // signal is a single block, so run() has shifted nothing.
    int lastDelta = 0;
    for (const auto& block : host.sentBlocks)
    {
        EXPECT_LE(block.size(), 1024u);
        total += block.size();
        for (const VstMidiEvent& e : block)
        {
            EXPECT_GE(e.deltaFrames, lastDelta); // still in order
            lastDelta = e.deltaFrames;
        }
    }
    EXPECT_GT(total, 1024u);
    int ons = 0, offs = 0;
    for (const VstMidiEvent& e : host.allEvents())
        (static_cast<unsigned char>(e.midiData[0]) == 0x99 ? ons : offs)++;
    EXPECT_EQ(ons, offs);
}

} // namespace
