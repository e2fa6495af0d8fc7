// Loads the built library as a host does and drives it only through the
// binary interface: the entry point, the AEffect record and the dispatcher.
#include "QzParameterIndex.h"
#include "QzPluginModule.h"
#include "VstTypes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{

typedef QzPluginEntry EntryPoint;

// One test's host: the answers the callback gives and the record of what the plug-in asked for.
// The fixture holds a fresh one for each test.
struct HostState
{
    // Answered whenever the plug-in asks for the host's version. A test that wants a refusal
    // changes it before calling the entry point.
    VstIntPtr version = 2400;
    int ioChanged = 0;
    int wantMidi = 0;
    std::vector<VstMidiEvent> events;
    std::vector<int> blockSizes;
};

// The callback is a plain function and gets no pointer to the test's state, so it finds it here.
// It does not check for null: the plug-in may call back only between SetUp and TearDown.
HostState* gHost = nullptr;

VstIntPtr VSTCALLBACK hostCallback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    switch (opcode)
    {
    case audioMasterVersion:
        return gHost->version;
    case audioMasterIOChanged:
        ++gHost->ioChanged;
        return 1;
    case audioMasterWantMidi:
        ++gHost->wantMidi;
        return 1;
    case audioMasterProcessEvents:
    {
        const VstEvents* block = static_cast<const VstEvents*>(ptr);
        // One entry per call, so the grouping of events into blocks stays visible beside the flat
        // list in events.
        gHost->blockSizes.push_back(block->numEvents);
        for (VstInt32 i = 0; i < block->numEvents; ++i)
        {
            EXPECT_EQ(block->events[i]->type, kVstMidiType);
            EXPECT_EQ(block->events[i]->byteSize, 24);
            // The block holds pointers to the generic event type, hence the cast. The event is
            // copied, so the record does not depend on the plug-in's buffer after this call
            // returns.
            gHost->events.push_back(*reinterpret_cast<const VstMidiEvent*>(block->events[i]));
        }
        return 1;
    }
    default:
        return 0; // pins connected, everything else unknown
    }
}

class LoadedPlugin : public testing::Test
{
protected:
    void SetUp() override
    {
        gHost = &host;
        std::string error;
        ASSERT_TRUE(module.open(QZ_PLUGIN_PATH, error)) << error;
        entry = module.findEntry("VSTPluginMain");
        ASSERT_NE(entry, nullptr);
    }
    void TearDown() override
    {
        // Unloading comes first, so a callback made while the library goes away still finds its
        // host.
        module.close();
        gHost = nullptr;
    }

    VstIntPtr dispatch(AEffect* e, VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr, float opt = 0.0f)
    {
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }

    std::string text(AEffect* e, VstInt32 opcode, VstInt32 index = 0)
    {
        // Zeroed first, so an opcode that writes nothing reads as an empty string.
        char buffer[256];
        std::memset(buffer, 0, sizeof(buffer));
        dispatch(e, opcode, index, 0, buffer);
        return buffer;
    }

    HostState host;
    QzPluginModule module;
    EntryPoint entry = nullptr;
};

TEST_F(LoadedPlugin, ExportsMainAsTheSameEntryPoint)
{
    void* mainSymbol = module.findSymbol("main");
    EXPECT_EQ(mainSymbol, reinterpret_cast<void*>(entry));
    EXPECT_EQ(module.findSymbol("qzCreateEffect"), nullptr);
    EXPECT_EQ(module.findSymbol("gVersion"), nullptr);
}

TEST_F(LoadedPlugin, RefusesAHostWithoutVersion)
{
    host.version = 0;
    EXPECT_EQ(entry(hostCallback), nullptr);
}

TEST_F(LoadedPlugin, AnswersItsIdentityThroughTheDispatcher)
{
    AEffect* e = entry(hostCallback);
    ASSERT_NE(e, nullptr);
    dispatch(e, effOpen);
    EXPECT_EQ(e->magic, vstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->numParams, par_NumOfParams);
    EXPECT_EQ(e->numPrograms, 16);
    EXPECT_EQ(e->uniqueID, vstFourCC('Q', 'Z', 'Y', 'M'));
    EXPECT_NE(e->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(e->flags & effFlagsCanMono, 0);
    EXPECT_NE(e->flags & effFlagsProgramChunks, 0);
    EXPECT_EQ(text(e, effGetEffectName), "QzTympora");
    EXPECT_EQ(text(e, effGetProductString), "QzTympora 1.0b5");
    EXPECT_EQ(dispatch(e, effGetVendorVersion), 10000105);
    EXPECT_EQ(dispatch(e, effGetPlugCategory), kPlugCategAnalysis);
    char sendEvents[] = "sendVstEvents";
    char receiveEvents[] = "receiveVstMidiEvent";
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, sendEvents), 1);
    EXPECT_EQ(dispatch(e, effCanDo, 0, 0, receiveEvents), 0);
    EXPECT_EQ(text(e, effGetParamName, 460), "VelocityScanTime");
    EXPECT_EQ(text(e, effGetParamLabel, 24), "Hz");
    EXPECT_EQ(text(e, effGetParamDisplay, 24), "2000.000");
    EXPECT_EQ(text(e, effGetProgramName), "Default");

    // The delay is the velocity scan time in samples: 882 is 20 ms at 44100 Hz, and 960 is the
    // same 20 ms at 48000 Hz.
    EXPECT_EQ(e->initialDelay, 882);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    EXPECT_EQ(e->initialDelay, 960);
    // Taken after the rate change, so the comparison below counts only the report caused by the
    // parameter. Full scale makes the scan 80 ms, or 3840 samples at 48000 Hz.
    const int before = host.ioChanged;
    e->setParameter(e, 460, 1.0f);
    EXPECT_EQ(e->initialDelay, 3840);
    EXPECT_EQ(host.ioChanged, before + 1);
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 0.0f);
    // A stepped parameter reads back the step it snapped to: with four steps 0 to 3, 0.4 * 3 = 1.2
    // rounds to 1, which is 1/3 normalised.
    e->setParameter(e, 0, 0.4f);
    EXPECT_FLOAT_EQ(e->getParameter(e, 0), 1.0f / 3.0f);
    EXPECT_EQ(e->getParameter(e, par_NumOfParams), 0.0f);
    // An index below the range has no result to compare; the step passes if the call returns and
    // the effect still closes properly.
    e->setParameter(e, -5, 1.0f);

    EXPECT_EQ(dispatch(e, effClose), 1);
}

TEST_F(LoadedPlugin, SendsDelayedNotesForHitsInTheInput)
{
    AEffect* e = entry(hostCallback);
    ASSERT_NE(e, nullptr);
    dispatch(e, effOpen);
    dispatch(e, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch(e, effSetBlockSize, 0, 512);
    dispatch(e, effMainsChanged, 0, 1);
    EXPECT_EQ(host.wantMidi, 1);

    // One loud low burst at sample 1000 in silence; the default program
    // listens on band 1 (low pass at 2000 Hz, threshold -6 dB).
    const int length = 44100;
    std::vector<float> input(length, 0.0f);
    for (int i = 0; i < 2000; ++i)
        input[1000 + i] = static_cast<float>(std::sin(2.0 * M_PI * 100.0 * i / 44100.0));
    std::vector<float> left(512), right(512), out0(512), out1(512);
    for (int start = 0; start < length; start += 512)
    {
        // 44100 is not a multiple of 512: after 86 full blocks the last one has 68 frames.
        const int frames = std::min(512, length - start);
        std::copy(input.begin() + start, input.begin() + start + frames, left.begin());
        std::copy(input.begin() + start, input.begin() + start + frames, right.begin());
        float* inputs[2] = {left.data(), right.data()};
        float* outputs[2] = {out0.data(), out1.data()};
        const std::size_t before = host.events.size();
        e->processReplacing(e, inputs, outputs, frames);
        // Event times count from the start of their block. Only the events added by this call are
        // shifted, so each is shifted once: 346 in the block starting at 1536 becomes 1882.
        for (std::size_t n = before; n < host.events.size(); ++n)
            host.events[n].deltaFrames += start;
    }
    dispatch(e, effMainsChanged, 0, 0);

    // Fatal on a mismatch because both events are indexed below. Notes sent while switching off
    // would be counted here too.
    ASSERT_EQ(host.events.size(), 2u);
    const VstMidiEvent& on = host.events[0];
    // 0x99 is a note-on on MIDI channel 10. The cast matters where char is signed, as the byte
    // would otherwise compare as negative.
    EXPECT_EQ(static_cast<unsigned char>(on.midiData[0]), 0x99);
    EXPECT_EQ(on.midiData[1], 35);
    EXPECT_EQ(on.midiData[2], 100);
    EXPECT_GE(on.deltaFrames, 1000 + 882);
    EXPECT_LT(on.deltaFrames, 1000 + 882 + 441); // the envelope crosses within 10 ms
    const VstMidiEvent& off = host.events[1];
    EXPECT_EQ(static_cast<unsigned char>(off.midiData[0]), 0x89);
    EXPECT_EQ(off.midiData[1], 35);
    EXPECT_GT(off.deltaFrames, on.deltaFrames);
    dispatch(e, effClose);
}

} // namespace
