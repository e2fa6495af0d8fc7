// States saved by an earlier build (tests/plugin/saved, see its README): a
// host's bank and preset chunks with learned assignments, and the
// converter's bank and program files. Each must still load and give the
// notes it gave when it was saved, to the sample and velocity.
#include "QzSavedStateRun.h"
#include "QzSettingsChunk.h"
#include "QzVstFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace
{

// Reads the whole file into memory. A file that can't be opened gives an empty vector and a
// recorded failure, not an abort: googletest's ASSERT macros need a void function, so a caller
// that relies on content has to check for it.
std::vector<std::uint8_t> readSaved(const std::string& name)
{
    // Binary mode keeps every byte as stored; newline translation would damage chunks and could
    // shift the recorded notes away from the generated text.
    std::ifstream file(std::string(QZ_SAVED_STATE_DIR) + "/" + name, std::ios::binary);
    EXPECT_TRUE(file.good()) << name;
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(file)),
                                     std::istreambuf_iterator<char>());
}

// The host forms are raw chunks that go to setChunk as they are; the file forms wrap a chunk that
// has to be parsed out first.
enum class SavedForm
{
    HostBank,
    HostPreset,
    BankFile,
    ProgramFile
};

struct SavedCase
{
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char* label;
    SavedForm form;
    const char* file;
    // File with the expected event text; loadSaved never opens it, so a case used only for loading
    // can leave it empty.
    const char* notes;
    // The program a host selects after loading a bank; -1 for a preset.
    int program;
};

// Loads the saved state into the plug-in as a host would.
bool loadSaved(QzTympora& plugin, const SavedCase& c)
{
    std::vector<std::uint8_t> bytes = readSaved(c.file);
    std::string error;
    std::vector<std::uint8_t> chunk;
    bool preset = false;
    int program = c.program;
    switch (c.form)
    {
    case SavedForm::HostBank:
        chunk = bytes;
        break;
    case SavedForm::HostPreset:
        chunk = bytes;
        preset = true;
        break;
    case SavedForm::BankFile:
    {
        QzVstFile::Bank bank;
        if (!QzVstFile::parseBank(bytes.data(), bytes.size(), QzTympora::cUniqueId, bank, error))
            return false;
        chunk = bank.chunk;
        // The bank file names its own current program, which replaces the -1 of the ConverterBank
        // case, so the selection below uses the file's value.
        program = bank.currentProgram;
        break;
    }
    case SavedForm::ProgramFile:
    {
        QzVstFile::Program file;
        if (!QzVstFile::parseProgram(bytes.data(), bytes.size(), QzTympora::cUniqueId, file, error))
            return false;
        chunk = file.chunk;
        preset = true;
        break;
    }
    }
    if (plugin.setChunk(chunk.data(), static_cast<VstInt32>(chunk.size()), preset) != 1)
        return false;
    // Selecting comes after setChunk so that it acts on the loaded bank; with -1 the program that
    // was current before the load stays current.
    if (program >= 0)
        plugin.setProgram(program);
    return true;
}

class SavedState : public testing::TestWithParam<SavedCase>
{
};

TEST_P(SavedState, LoadsAndGivesTheNotesItGaveWhenSaved)
{
    const SavedCase& c = GetParam();
    FakeHost host;
    // The plug-in is declared after the host, so it is destroyed first and its callback still has
    // a host to reach.
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    ASSERT_TRUE(loadSaved(plugin, c));
    const std::vector<std::uint8_t> expected = readSaved(c.notes);
    // Without this, a missing notes file would compare equal to a run that sent no events at all.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(qzSavedStateNotes(plugin, host), std::string(expected.begin(), expected.end()));
}

// An earlier build's state turns off what it did not know of: loaded into
// a plug-in whose programs all have the detector extensions on, it gives the
// same notes.
TEST_P(SavedState, LoadedOverTheDetectorExtensionsGivesTheSameNotes)
{
    const SavedCase& c = GetParam();
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    const QzTriggerEngine& engine = plugin.getEngine();
    for (int p = 0; p < QzTympora::cNumOfPrograms; ++p)
    {
        plugin.setProgram(p);
        for (int b = 0; b < 4; ++b)
        {
            // A band parameter's index is its kind plus the zero-based band, so b from 0 to 3
            // covers bands 1 to 4.
            const std::pair<std::int32_t, float> on[] = {{par_RetriggerXFall + b, 20.0f},
                                                         {par_RearmXRise + b, 1.0f},
                                                         {par_CrosstalkXGroup + b, 1.0f},
                                                         {par_CrosstalkXRatio + b, -24.0f}};
            for (const auto& x : on)
                plugin.setParameter(x.first, engine.normalize(x.first, x.second));
        }
    }
    // The loop leaves program 0 or the last one it visited selected, so the starting program is
    // set explicitly: a preset case loads with program 0 current.
    plugin.setProgram(c.program >= 0 ? c.program : 0);
    ASSERT_TRUE(loadSaved(plugin, c));
    // Band 2 was given 20 above, so reading exactly 0 shows that the load itself reset the value.
    EXPECT_EQ(engine.getValue(par_RetriggerXFall + 1), 0.0f);
    const std::vector<std::uint8_t> expected = readSaved(c.notes);
    EXPECT_EQ(qzSavedStateNotes(plugin, host), std::string(expected.begin(), expected.end()));
}

// Four cases run through both parameterized tests, giving eight tests with names such as
// EarlierBuild/SavedState.LoadsAndGivesTheNotesItGaveWhenSaved/HostBank.
INSTANTIATE_TEST_SUITE_P(EarlierBuild, SavedState,
                         testing::Values(SavedCase{"HostBank", SavedForm::HostBank,
                                                   "host-bank.chunk", "host-bank.notes", 3},
                                         SavedCase{"HostPreset", SavedForm::HostPreset,
                                                   "host-preset.chunk", "host-preset.notes", -1},
                                         SavedCase{"ConverterBank", SavedForm::BankFile,
                                                   "converter.fxb", "converter-bank.notes", -1},
                                         SavedCase{"ConverterProgram", SavedForm::ProgramFile,
                                                   "converter.fxp", "converter-preset.notes", -1}),
                         [](const testing::TestParamInfo<SavedCase>& info)
                         { return std::string(info.param.label); });

TEST(SavedState, AHostBankKeepsItsProgramsNamesAndLearnedAssignments)
{
    FakeHost host;
    ScopedHost scope(host);
    QzTympora plugin(&FakeHost::callback);
    ASSERT_TRUE(loadSaved(plugin, {"HostBank", SavedForm::HostBank, "host-bank.chunk", "", 3}));
    char name[24];
    ASSERT_TRUE(plugin.getProgramNameIndexed(0, 3, name));
    EXPECT_STREQ(name, "Saved kit");
    // Channel 9 counts from zero: it is the low half of the status byte 0xb9 that
    // qzSavedStateNotes sends with controller 7, so this assignment is the one the note runs
    // exercise.
    const QzMidiAssignment threshold = plugin.getSettings()->getAssignment(par_TriggerXThreshold);
    EXPECT_EQ(threshold.eventType, QzSettingsChunk::cEventTypeController);
    EXPECT_EQ(threshold.channel, 9);
    EXPECT_EQ(threshold.number, 7);
    const QzMidiAssignment midiState = plugin.getSettings()->getAssignment(par_MIDIXState + 1);
    EXPECT_EQ(midiState.eventType, QzSettingsChunk::cEventTypeNote);
    EXPECT_EQ(midiState.number, 60);
    // Program 5 holds its own cutoff; program 3's band 2 its note.
    plugin.setProgram(5);
    EXPECT_NEAR(plugin.getEngine().getValue(par_FilterXCutoff), 300.0f, 0.01f);
    // The engine gives the values of the selected program, so program 3 has to be selected again
    // before its note is read.
    plugin.setProgram(3);
    EXPECT_EQ(plugin.getEngine().getValue(par_DrumXMIDINoteNumber + 1), 38.0f);
}

} // namespace
