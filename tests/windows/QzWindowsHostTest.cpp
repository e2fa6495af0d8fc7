// A Windows host in miniature: loads the built DLL through the tools' module
// loader (LoadLibrary, GetProcAddress) and drives the plug-in only through the
// AEffect record and the dispatcher. The test runs with the DLL's folder as
// its working directory.
#include "QzParameterIndex.h"
#include "QzPluginModule.h"
#include "VstTypes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{

// Plays the host for the built DLL: the fixture loads it, finds its entry point and makes
// instances that are driven through their AEffect records. The callback has no parameter for the
// host's own data, so gHost leads it to the running fixture, where events are filed under the
// instance that sent them. process notes the start and length of a block in that record before
// handing the block over, and the callback uses both to check an event and to place it in the
// whole signal. Instances have to be closed before TearDown unloads the code they run.
typedef QzPluginEntry EntryPoint;

const int cSampleRate = 44100;
const int cScanLength = 882; // the default scan time of 0.02 s at 44100 Hz
const int cBlockSize = 512;

// What the host saw of one plug-in instance; event positions are absolute
// sample indices from the start of processing.
struct InstanceRecord
{
    std::vector<VstMidiEvent> events;
    // Zero until the first block, so an event sent before any audio counts as misplaced.
    int blockFrames = 0;
    int blockStart = 0;
    // Events whose offset lies outside 0 to blockFrames - 1; counted in the callback and checked
    // by the test after processing.
    int badDeltaFrames = 0;
};

struct HostState
{
    // The answer to audioMasterVersion; a test sets it to 0 before calling the entry point.
    VstIntPtr version = 2400;
    std::map<const AEffect*, InstanceRecord> instances;
};

// Set in SetUp before the DLL is loaded and cleared after it is unloaded, so a callback during
// either still finds its host.
HostState* gHost = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect* effect, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr,
                                   float)
{
    if (gHost == nullptr)
        return 0;
    switch (opcode)
    {
    case audioMasterVersion:
        return gHost->version;
    case audioMasterProcessEvents:
    {
        InstanceRecord& record = gHost->instances[effect];
        const VstEvents* block = static_cast<const VstEvents*>(ptr);
        for (VstInt32 i = 0; i < block->numEvents; ++i)
        {
            // Works on a copy, so shifting the position below leaves the plug-in's own event as it
            // was.
            VstMidiEvent event = *reinterpret_cast<const VstMidiEvent*>(block->events[i]);
            if (event.deltaFrames < 0 || event.deltaFrames >= record.blockFrames)
                ++record.badDeltaFrames;
            // The range check above needs the offset within the block, so the shift comes after
            // it. An event at 346 in the block starting at 1536 is stored as 1882.
            event.deltaFrames += record.blockStart;
            record.events.push_back(event);
        }
        return 1;
    }
    default:
        return 0; // pins connected, everything else unknown
    }
}

std::string windowsError()
{
    // Has to be read soon after the failure, since later Windows calls may overwrite the code.
    return "Windows error " + std::to_string(GetLastError());
}

class WindowsHost : public testing::Test
{
protected:
    void SetUp() override
    {
        gHost = &host;
        char directory[MAX_PATH];
        // Returns 0 on failure and, if the buffer is too small, the size needed, which is above
        // MAX_PATH; the two checks below cover both cases.
        const DWORD length = GetCurrentDirectoryA(MAX_PATH, directory);
        ASSERT_GT(length, 0u);
        ASSERT_LT(length, static_cast<DWORD>(MAX_PATH));
        const std::string path = std::string(directory) + "\\" + QZ_PLUGIN_FILE_NAME;
        std::string error;
        ASSERT_TRUE(module.open(path, error)) << error;
        entry = module.findEntry("main");
        ASSERT_NE(entry, nullptr) << windowsError();
    }

    void TearDown() override
    {
        EXPECT_TRUE(module.close());
        gHost = nullptr;
    }

    AEffect* open()
    {
        // The entry point may refuse and return null; that is passed on for the test to assert,
        // and effOpen is not sent.
        AEffect* effect = entry(hostCallback);
        if (effect != nullptr)
            effect->dispatcher(effect, effOpen, 0, 0, nullptr, 0.0f);
        return effect;
    }

    static VstIntPtr dispatch(AEffect* effect, VstInt32 opcode, VstInt32 index = 0,
                              VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, opt);
    }

    static std::string text(AEffect* effect, VstInt32 opcode)
    {
        char buffer[256];
        // Cleared so that an opcode which writes nothing reads back as an empty string.
        std::memset(buffer, 0, sizeof(buffer));
        dispatch(effect, opcode, 0, 0, buffer);
        return buffer;
    }

    // Runs a mono signal through processReplacing in host-sized blocks, the
    // same samples on both inputs; returns output channel 0 and checks that
    // channel 1 carries the same samples.
    std::vector<float> process(AEffect* effect, const std::vector<float>& input)
    {
        // Creates the record even if no event ever comes. The reference stays valid while the
        // callback adds others, because a std::map does not move its entries.
        InstanceRecord& record = host.instances[effect];
        std::vector<float> output(input.size());
        std::vector<float> left(cBlockSize), right(cBlockSize), out0(cBlockSize), out1(cBlockSize);
        for (std::size_t start = 0; start < input.size(); start += cBlockSize)
        {
            // The last block may be shorter: 66150 samples make 129 blocks of 512 and one of 102.
            const int frames =
                static_cast<int>(std::min<std::size_t>(cBlockSize, input.size() - start));
            std::copy(input.begin() + start, input.begin() + start + frames, left.begin());
            std::copy(input.begin() + start, input.begin() + start + frames, right.begin());
            float* inputs[2] = {left.data(), right.data()};
            float* outputs[2] = {out0.data(), out1.data()};
            // Both values must be in place before processReplacing, because the callback reads
            // them when events arrive during that call.
            record.blockFrames = frames;
            record.blockStart = static_cast<int>(start);
            effect->processReplacing(effect, inputs, outputs, frames);
            // Stops at frames, since after a short block the rest of the buffers still holds
            // samples of the block before.
            for (int i = 0; i < frames; ++i)
            {
                output[start + i] = out0[i];
                if (out1[i] != out0[i])
                    ADD_FAILURE() << "output channels differ at sample " << start + i;
            }
        }
        return output;
    }

    HostState host;
    QzPluginModule module;
    EntryPoint entry = nullptr;
};

// SetUp has already found main; here three other names must be absent.
TEST_F(WindowsHost, FindsOnlyMainAmongTheExports)
{
    EXPECT_EQ(module.findSymbol("VSTPluginMain"), nullptr);
    EXPECT_EQ(module.findSymbol("DllMain"), nullptr);
    EXPECT_EQ(module.findSymbol("qzCreateEffect"), nullptr);
}

TEST_F(WindowsHost, RefusesAHostWithoutVersion)
{
    host.version = 0;
    // Calls the entry point directly, since a refused host gets no effect to open or close.
    EXPECT_EQ(entry(hostCallback), nullptr);
}

TEST_F(WindowsHost, AnswersItsIdentityThroughTheDispatcher)
{
    AEffect* effect = open();
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->magic, kEffectMagic);
    EXPECT_EQ(effect->uniqueID, vstFourCC('Q', 'Z', 'Y', 'M'));
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 16);
    EXPECT_EQ(effect->numParams, par_NumOfParams);
    EXPECT_NE(effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & effFlagsCanMono, 0);
    EXPECT_NE(effect->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(text(effect, effGetEffectName), "QzTympora");
    EXPECT_EQ(text(effect, effGetProductString), "QzTympora 1.0b5");
    EXPECT_EQ(text(effect, effGetProgramName), "Default");
    EXPECT_EQ(dispatch(effect, effGetVendorVersion), 10000105);
    EXPECT_EQ(dispatch(effect, effGetPlugCategory), kPlugCategAnalysis);
    // The dispatcher takes a plain void pointer, so the names are kept in writable arrays instead
    // of literals.
    char sendEvents[] = "sendVstEvents";
    char receiveEvents[] = "receiveVstMidiEvent";
    EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, sendEvents), 1);
    EXPECT_EQ(dispatch(effect, effCanDo, 0, 0, receiveEvents), 0);

    EXPECT_EQ(effect->initialDelay, cScanLength);
    dispatch(effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    // The delay follows the sample rate: 0.02 s at 48000 Hz is 960 samples.
    EXPECT_EQ(effect->initialDelay, 960);
    EXPECT_EQ(dispatch(effect, effClose), 1);
}

// Four identical low bursts, 0.3 s apart, in silence. The default program
// listens on band 1 (low pass at 2000 Hz, threshold -6 dB, note 35 on
// channel 10, fixed velocity 100) and mixes band 1 into the output.
TEST_F(WindowsHost, SendsOneDelayedNoteForEachHit)
{
    AEffect* effect = open();
    AEffect* other = open();
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(other, nullptr);
    // Rate and block size are set before processing is switched on. Both instances get the same
    // setup, so their input is the only difference between them.
    for (AEffect* e : {effect, other})
    {
        dispatch(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(cSampleRate));
        dispatch(e, effSetBlockSize, 0, cBlockSize);
        dispatch(e, effMainsChanged, 0, 1);
    }

    // The hits begin 488, 406, 324 and 242 samples into their blocks, so equal delays also show
    // that note positions do not depend on the block division.
    const int hits[] = {1000, 14230, 27460, 40690};
    const int hitLength = 2000;
    std::vector<float> input(66150, 0.0f); // 1.5 s: the last block is a partial one
    // The half-sample offset keeps a hit's first sample from being zero; with sin(0) the sound
    // would seem to start one sample late in the check further down.
    for (int hit : hits)
        for (int i = 0; i < hitLength; ++i)
            input[hit + i] =
                static_cast<float>(std::sin(2.0 * M_PI * 100.0 * (i + 0.5) / cSampleRate));

    const std::vector<float> output = process(effect, input);
    // Runs after the first instance has heard all its hits, so any state shared between them could
    // show up here as sound or notes.
    const std::vector<float> silentOutput = process(other, std::vector<float>(input.size(), 0.0f));
    for (AEffect* e : {effect, other})
    {
        dispatch(e, effMainsChanged, 0, 0);
        dispatch(e, effClose);
    }

    // Both effects are closed by now; their pointers serve just as keys into the host's records.
    const InstanceRecord& record = host.instances[effect];
    EXPECT_EQ(record.badDeltaFrames, 0);
    // Four hits give eight events, on and off in turn. This is an assertion because the indexing
    // below relies on the count.
    ASSERT_EQ(record.events.size(), 2 * std::size(hits));
    const int firstDelay = record.events[0].deltaFrames - hits[0];
    EXPECT_GE(firstDelay, cScanLength);
    EXPECT_LT(firstDelay, cScanLength + 441); // the envelope crosses within 10 ms
    for (std::size_t n = 0; n < std::size(hits); ++n)
    {
        SCOPED_TRACE("hit " + std::to_string(n));
        const VstMidiEvent& on = record.events[2 * n];
        const VstMidiEvent& off = record.events[2 * n + 1];
        for (const VstMidiEvent& event : {on, off})
        {
            EXPECT_EQ(event.type, kVstMidiType);
            EXPECT_EQ(event.byteSize, 24);
            EXPECT_EQ(event.flags, 0);
            EXPECT_EQ(event.midiData[1], 35);
            EXPECT_EQ(event.midiData[3], 0);
        }
        // 0x90 is note on and the low digit 9 is channel 10. The cast matters where char is
        // signed, as the byte would otherwise compare as negative.
        EXPECT_EQ(static_cast<unsigned char>(on.midiData[0]), 0x99);
        EXPECT_EQ(on.midiData[2], 100);
        EXPECT_EQ(on.deltaFrames - hits[n], firstDelay); // identical hits, identical timing
        EXPECT_EQ(static_cast<unsigned char>(off.midiData[0]), 0x89);
        EXPECT_EQ(off.midiData[2], 127);
        EXPECT_GT(off.deltaFrames, on.deltaFrames);
        if (n + 1 < std::size(hits))
        {
            // The note must end before the next one can start: the first one before 14230 + 882 =
            // 15112.
            EXPECT_LT(off.deltaFrames, hits[n + 1] + cScanLength);
        }
    }

    // The filtered audio is delayed by the scan length, like the notes.
    int firstSound = -1;
    for (std::size_t i = 0; i < output.size() && firstSound < 0; ++i)
        if (output[i] != 0.0f)
            firstSound = static_cast<int>(i);
    EXPECT_EQ(firstSound, hits[0] + cScanLength);

    // The second instance heard only silence: nothing is shared between the two.
    EXPECT_TRUE(host.instances[other].events.empty());
    // Asserts instead of expecting, so a fault is reported once and not for thousands of samples.
    for (float sample : silentOutput)
        ASSERT_EQ(sample, 0.0f);
}

} // namespace
