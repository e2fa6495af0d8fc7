/*
 * Checks how the plug-in's state leaves and enters it as bytes, and how incoming MIDI reaches its
 * parameters. Most tests put one plug-in into a known state, take its chunk with chunkOf(), and
 * compare it byte for byte with the chunk of a second plug-in, with a later save or with records
 * built by hand. The host's count of I/O change calls shows whether a save or restore disturbed
 * the running plug-in. The remaining tests cover controller assignments and the MIDI options that
 * environment variables might otherwise alter.
 */
#include "FakeHost.h"
#include "QzSettingsChunk.h"
#include "QzTympora.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace
{

// A chunk of n parameters: a bank of 16 programs and the assignments, or a
// preset of one program (48488 and 3752 bytes for the 461 first ones).
constexpr std::size_t cParameters = par_NumOfParams;
// The terms in order: a 32-byte header, 4 bytes for each parameter, 16 program records of a
// 32-byte name and 4 bytes for each parameter, and 36 bytes for each parameter's assignment. For
// 461 parameters that is 1876 + 16 * 1876 + 16596 = 48488.
constexpr std::size_t cBankChunkBytes =
    32 + 4 * cParameters + 16 * (32 + 4 * cParameters) + 36 * cParameters;
// A preset has the same leading part and a single program record but no assignments, so 2 * 1876 =
// 3752 for 461 parameters.
constexpr std::size_t cPresetChunkBytes = 32 + 4 * cParameters + 32 + 4 * cParameters;
static_assert(32 + 4 * 461 + 16 * (32 + 4 * 461) + 36 * 461 == 48488, "the bank's form");

// Returns a copy of the bytes, so a chunk can still be compared after the plug-in has changed or
// saved again.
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
    // The changes are spread over programs 4 and 7 and the assignments, so a restore that covered
    // just the selected program would fail.
    source.setProgram(4);
    char name[] = "Kick and snare";
    source.setProgramName(name);
    source.setParameter(par_FilterXCutoff + 1, 0.25f);
    source.setProgram(7);
    source.setParameter(par_VelocityScanTime, 1.0f);
    source.getSettings()->assign(par_TriggerXThreshold, QzSettingsChunk::cEventTypeController, 0, 7,
                                 0, 0, 0, 0, 0.0f, 0.0f);
    const std::vector<unsigned char> bank = chunkOf(source, false);
    EXPECT_EQ(bank.size(), cBankChunkBytes);
    EXPECT_EQ(source.getProgram(), 7);

    QzTympora target(&FakeHost::callback);
    target.setProgram(2);
    // setChunk takes a non-const pointer, so it gets a copy and `bank` stays as the reference for
    // the comparison at the end.
    std::vector<unsigned char> copy = bank;
    EXPECT_EQ(target.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false), 1);
    // The bank was saved with program 7 selected, yet loading it leaves the target on its own
    // program.
    EXPECT_EQ(target.getProgram(), 2);
    char restored[24];
    EXPECT_TRUE(target.getProgramNameIndexed(0, 4, restored));
    EXPECT_STREQ(restored, "Kick and snare");
    target.setProgram(4);
    EXPECT_NEAR(target.getParameter(par_FilterXCutoff + 1), 0.25f, 1e-6);
    target.setProgram(7);
    // A full scan time is 0.08 s, which is 3528 samples at 44100 Hz. The restored value has
    // therefore reached the engine's delay, not just the stored program.
    EXPECT_EQ(target.getAeffect()->initialDelay, 3528);
    EXPECT_EQ(target.getSettings()->getAssignment(par_TriggerXThreshold).number, 7);
    EXPECT_EQ(chunkOf(target, false), bank);
}

TEST(PluginChunk, RefusesAForeignOrTruncatedChunkAndKeepsEverything)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    // A value other than the default, so that a refused chunk which reset the plug-in would show
    // in the final comparison.
    plugin.setParameter(par_DrumXMIDINoteNumber, 40.0f / 127.0f);
    std::vector<unsigned char> preset = chunkOf(plugin, true);
    EXPECT_EQ(preset.size(), cPresetChunkBytes);
    const std::vector<unsigned char> before = chunkOf(plugin, false);

    std::vector<unsigned char> foreign = preset;
    foreign[0] ^= 0xff;
    EXPECT_EQ(plugin.setChunk(foreign.data(), static_cast<VstInt32>(foreign.size()), true), 0);
    // 20 bytes do not even hold the 32-byte header.
    EXPECT_EQ(plugin.setChunk(preset.data(), 20, true), 0);
    // Goes through the dispatcher as a host would: index 1 selects a preset, and the value
    // argument is the byte count, here negative.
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

    // The arguments after the type are the channel, counted from 0, and the controller number.
    // They match the 0xb9 and 7 of the event below; its 127 is the top controller value and so
    // gives the parameter's full 1.0.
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

// A null value removes the variable. On Windows an empty string passed to _putenv_s does the same.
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
    // Each variable asks for the opposite of what is expected at the end. They have to be set
    // before the plug-in is constructed, and are removed straight afterwards so that other tests
    // in the process do not see them.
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

namespace
{

// What a bank save wrote when it selected each program in turn and read its
// values back: the program records as the plug-in's own operations give them.
std::vector<unsigned char> programRecordsBySelecting(QzTympora& plugin)
{
    std::vector<unsigned char> records;
    const VstInt32 current = plugin.getProgram();
    for (VstInt32 p = 0; p < QzTympora::cNumOfPrograms; ++p)
    {
        plugin.setProgram(p);
        // Zeroed first, so the bytes after the name's end are 0 and the record can be compared as
        // a whole.
        unsigned char name[32] = {};
        char text[24];
        plugin.getProgramName(text);
        std::memcpy(name, text, std::strlen(text));
        records.insert(records.end(), name, name + 32);
        for (int i = 0; i < par_NumOfParams; ++i)
        {
            const float v = plugin.getParameter(i);
            unsigned char bytes[4];
            std::memcpy(bytes, &v, 4);
            records.insert(records.end(), bytes, bytes + 4);
        }
    }
    plugin.setProgram(current);
    return records;
}

// Two plug-ins brought into the same state: programs with their own names,
// values of every mapping, some bands off, other scan times.
void giveProgramsTheirOwnState(QzTympora& plugin)
{
    // A fixed seed makes the sequence the same on each call, which is what gives two plug-ins
    // equal state. The unsigned arithmetic simply wraps around.
    unsigned seed = 3;
    for (VstInt32 p = QzTympora::cNumOfPrograms - 1; p >= 0; --p)
    {
        plugin.setProgram(p);
        char name[24];
        std::snprintf(name, sizeof(name), "Program %d", static_cast<int>(p));
        plugin.setProgramName(name);
        for (int k = 0; k < 60; ++k)
        {
            seed = seed * 1103515245u + 12345u;
            // Shifted right by 8, the seed stays below 2^24, so the cast cannot turn negative and
            // the index lies within the table. The value comes from 12 bits, 0 to 4095, and so
            // covers 0 to 1 with both ends.
            plugin.setParameter(static_cast<VstInt32>(seed >> 8) % par_NumOfParams,
                                static_cast<float>(seed >> 12 & 0xfff) / 4095.0f);
        }
    }
    plugin.setProgram(6);
}

TEST(PluginChunk, BankSaveReadsTheProgramStoreAndWritesWhatSelectingWrote)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora saved(&FakeHost::callback);
    QzTympora selected(&FakeHost::callback);
    giveProgramsTheirOwnState(saved);
    giveProgramsTheirOwnState(selected);
    float before[par_NumOfParams];
    for (int i = 0; i < par_NumOfParams; ++i)
        before[i] = saved.getParameter(i);
    const VstInt32 delay = saved.getAeffect()->initialDelay;
    const int ioChanged = host.ioChangedCalls;

    const std::vector<unsigned char> bank = chunkOf(saved, false);
    // Taken before the next call, because both plug-ins share this host and selecting programs on
    // the other one may add to the count.
    const int ioChangedBySave = host.ioChangedCalls - ioChanged;
    const std::vector<unsigned char> expected = programRecordsBySelecting(selected);
    // Skips the header and the block of 4 bytes for each parameter that precede the program
    // records.
    const std::size_t programArea = 32 + 4 * par_NumOfParams;
    ASSERT_EQ(bank.size(), cBankChunkBytes);
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bank.begin() + programArea));

    // Nothing of the running plug-in changed.
    EXPECT_EQ(saved.getProgram(), 6);
    EXPECT_EQ(ioChangedBySave, 0);
    EXPECT_EQ(saved.getAeffect()->initialDelay, delay);
    for (int i = 0; i < par_NumOfParams; ++i)
        ASSERT_EQ(saved.getParameter(i), before[i]) << i;
    // A second save writes the same bytes.
    EXPECT_EQ(chunkOf(saved, false), bank);
}

TEST(PluginChunk, RestoreReportsALatencyChangeOnceAndOnlyWhenTheDelayChanges)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora source(&FakeHost::callback);
    for (VstInt32 p = 0; p < QzTympora::cNumOfPrograms; ++p)
    {
        // Each program gets a scan time of its own, from 0 to 1 in steps of 1/15, so a restore
        // that reported every program it passed through would be counted more than once.
        source.setProgram(p);
        source.setParameter(par_VelocityScanTime, static_cast<float>(p) / 15.0f);
    }
    source.setProgram(3);
    const std::vector<unsigned char> bank = chunkOf(source, false);
    const VstInt32 delayOfProgram3 = source.getAeffect()->initialDelay;

    QzTympora target(&FakeHost::callback);
    target.setProgram(3);
    std::vector<unsigned char> copy = bank;
    int before = host.ioChangedCalls;
    ASSERT_EQ(target.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false), 1);
    EXPECT_EQ(host.ioChangedCalls - before, 1);
    EXPECT_EQ(target.getAeffect()->initialDelay, delayOfProgram3);

    before = host.ioChangedCalls;
    copy = bank;
    ASSERT_EQ(target.setChunk(copy.data(), static_cast<VstInt32>(copy.size()), false), 1);
    EXPECT_EQ(host.ioChangedCalls - before, 0) << "the same delay again is no change";
    // Setting the scan time to its own value reports nothing either.
    target.setParameter(par_VelocityScanTime, target.getParameter(par_VelocityScanTime));
    EXPECT_EQ(host.ioChangedCalls - before, 0);
}

} // namespace
