#include "FakeHost.h"
#include "QzSettingsChunk.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

std::vector<unsigned char> chunkOf(QzTympora& plugin, bool isPreset)
{
    void* data = nullptr;
    const VstInt32 size = plugin.getChunk(&data, isPreset);
    const unsigned char* bytes = static_cast<const unsigned char*>(data);
    return std::vector<unsigned char>(bytes, bytes + size);
}

TEST(PluginChunk, BankRoundTripRestoresProgramsNamesAndAssignments)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora source(&FakeHost::callback);
    EXPECT_NE(source.getAeffect()->flags & effFlagsProgramChunks, 0);
    source.setProgram(4);
    char name[] = "Kick and snare";
    source.setProgramName(name);
    source.setParameter(par_FilterXCutoff + 1, 0.25f);
    source.setProgram(7);
    source.setParameter(par_VelocityScanTime, 1.0f);
    source.getSettings()->assign(par_TriggerXThreshold, QzSettingsChunk::cEventTypeController, 0, 7,
                                 0, 0, 0, 0, 0.0f, 0.0f);
    const std::vector<unsigned char> bank = chunkOf(source, false);
    EXPECT_EQ(bank.size(), 48488u);
    EXPECT_EQ(source.getProgram(), 7);

    QzTympora target(&FakeHost::callback);
    target.setProgram(2);
    std::vector<unsigned char> copy = bank;
    EXPECT_EQ(target.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false), 1);
    EXPECT_EQ(target.getProgram(), 2);
    char restored[24];
    EXPECT_TRUE(target.getProgramNameIndexed(0, 4, restored));
    EXPECT_STREQ(restored, "Kick and snare");
    target.setProgram(4);
    EXPECT_NEAR(target.getParameter(par_FilterXCutoff + 1), 0.25f, 1e-6);
    target.setProgram(7);
    EXPECT_EQ(target.getAeffect()->initialDelay, 3528);
    EXPECT_EQ(target.getSettings()->getAssignment(par_TriggerXThreshold).number, 7);
    EXPECT_EQ(chunkOf(target, false), bank);
}

TEST(PluginChunk, RefusesAForeignOrTruncatedChunkAndKeepsEverything)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    plugin.setParameter(par_DrumXMIDINoteNumber, 40.0f / 127.0f);
    std::vector<unsigned char> preset = chunkOf(plugin, true);
    EXPECT_EQ(preset.size(), 3752u);
    const std::vector<unsigned char> before = chunkOf(plugin, false);

    std::vector<unsigned char> foreign = preset;
    foreign[0] ^= 0xff;
    EXPECT_EQ(plugin.setChunk(foreign.data(), static_cast<VstInt32>(foreign.size()), true), 0);
    EXPECT_EQ(plugin.setChunk(preset.data(), 20, true), 0);
    EXPECT_EQ(plugin.getAeffect()->dispatcher(plugin.getAeffect(), effSetChunk, 1, -5,
                                              preset.data(), 0.0f),
              0);
    EXPECT_EQ(chunkOf(plugin, false), before);
}

TEST(PluginChunk, AssignedControllersDriveParametersThroughProcessEvents)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    QzSettingsChunk& settings = *plugin.getSettings();
    EXPECT_FALSE(settings.getStealAssignments());
    EXPECT_TRUE(settings.getUseChannel());
    EXPECT_TRUE(settings.getAllowPitchBend());
    EXPECT_TRUE(settings.getAllowNotes());

    settings.assign(par_AudioOutputGain, QzSettingsChunk::cEventTypeController, 9, 7, 0, 0, 0, 0,
                    0.0f, 0.0f);
    VstMidiEvent controller{};
    controller.type = kVstMidiType;
    controller.byteSize = 24;
    controller.midiData[0] = static_cast<char>(0xb9);
    controller.midiData[1] = 7;
    controller.midiData[2] = 127;
    VstEventBlock<1> block{};
    block.numEvents = 1;
    block.events[0] = reinterpret_cast<VstEvent*>(&controller);
    EXPECT_EQ(plugin.processEvents(block.asVstEvents()), 1);
    EXPECT_EQ(plugin.getParameter(par_AudioOutputGain), 1.0f);
    char text[24];
    plugin.getParameterDisplay(par_AudioOutputGain, text);
    EXPECT_STREQ(text, "+12.00");
}

void setEnvironment(const char* name, const char* value)
{
#if defined(_WIN32)
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

TEST(PluginChunk, ThePlugInsOwnMidiOptionsOverrideTheEnvironment)
{
    setEnvironment("ZRX_PARAM_STEALMIDI", "1");
    setEnvironment("ZRX_PARAM_USECHANNEL", "false");
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    setEnvironment("ZRX_PARAM_STEALMIDI", nullptr);
    setEnvironment("ZRX_PARAM_USECHANNEL", nullptr);
    EXPECT_FALSE(plugin.getSettings()->getStealAssignments());
    EXPECT_TRUE(plugin.getSettings()->getUseChannel());
}

} // namespace
