/*
 * Checks what a host sees of the plug-in apart from its audio: identity, capabilities, parameters
 * with their texts, programs, the reported delay and the dump of all programs to a source file.
 * The tests call the plug-in directly and read back its getters, its AEffect record and the fake
 * host's counters. Text buffers are mostly filled with 'x' beforehand, which shows how far a call
 * wrote. The dump goes to the current directory, so those tests move into a scratch directory
 * first.
 */
#include "QzTympora.h"
#include "FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace
{

// A fresh, empty current directory for the lifetime of a test.
class ScratchDirectory
{
public:
    // The old directory is read before anything changes, as `previous` is declared first. The
    // random number keeps parallel runs apart, and anything left under the same name is deleted so
    // that the directory starts empty.
    ScratchDirectory()
        : previous(std::filesystem::current_path()),
          path(std::filesystem::temp_directory_path() /
               ("qztympora-" + std::to_string(std::random_device{}())))
    {
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
        std::filesystem::current_path(path);
    }
    ~ScratchDirectory()
    {
        // The process has to leave the directory before it is removed, as some systems refuse to
        // delete a current directory.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }

private:
    std::filesystem::path previous;
    std::filesystem::path path;
};

// Unlike a host about to play, the fixture does not resume the plug-in; these tests need no audio.
// `effect` belongs to the plug-in and is valid only as long as it lives.
class PluginTest : public testing::Test
{
protected:
    FakeHost host;
    ScopedHost scope{host};
    std::unique_ptr<QzTympora> plugin = std::make_unique<QzTympora>(&FakeHost::callback);
    AEffect* effect = plugin->getAeffect();

    // Returns the value text up to its terminator. With the buffer full of 'x', that terminator
    // must have come from the plug-in and cannot be a leftover zero.
    std::string display(int index)
    {
        char text[64];
        std::memset(text, 'x', sizeof(text));
        plugin->getParameterDisplay(index, text);
        return text;
    }
};

TEST_F(PluginTest, DeclaresItselfToTheHost)
{
    EXPECT_EQ(effect->magic, vstFourCC('V', 's', 't', 'P'));
    EXPECT_EQ(effect->numInputs, 2);
    EXPECT_EQ(effect->numOutputs, 2);
    EXPECT_EQ(effect->numPrograms, 16);
    EXPECT_EQ(effect->numParams, par_NumOfParams);
    // Hosts recognise a VST 2 plug-in by this ID, so projects saved with one ID will not find the
    // plug-in under another.
    EXPECT_EQ(effect->uniqueID, vstFourCC('Q', 'Z', 'Y', 'M'));
    EXPECT_EQ(effect->version, 1);
    EXPECT_NE(effect->flags & effFlagsCanReplacing, 0);
    EXPECT_NE(effect->flags & effFlagsCanMono, 0);
    EXPECT_EQ(effect->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(plugin->getPlugCategory(), kPlugCategAnalysis);
    EXPECT_EQ(plugin->getVendorVersion(), 10000105);
}

TEST_F(PluginTest, IdentityTextsFillTheirWholeFields)
{
    char name[40];
    std::memset(name, 'x', sizeof(name));
    EXPECT_TRUE(plugin->getEffectName(name));
    EXPECT_STREQ(name, "QzTympora");
    // The name takes 9 characters and the field is 32 bytes. The rest of the field must be zeroed,
    // while the byte just behind it stays untouched. Product and vendor are checked the same way
    // at 64 bytes.
    for (int i = 9; i < 32; ++i)
        EXPECT_EQ(name[i], 0);
    EXPECT_EQ(name[32], 'x');

    char product[80];
    std::memset(product, 'x', sizeof(product));
    EXPECT_TRUE(plugin->getProductString(product));
    EXPECT_STREQ(product, "QzTympora 1.0b5");
    EXPECT_EQ(product[63], 0);
    EXPECT_EQ(product[64], 'x');

    char vendor[80];
    std::memset(vendor, 'x', sizeof(vendor));
    EXPECT_TRUE(plugin->getVendorString(vendor));
    EXPECT_GT(std::strlen(vendor), 0u);
    EXPECT_EQ(vendor[63], 0);
    EXPECT_EQ(vendor[64], 'x');
}

TEST_F(PluginTest, CanDoAnswersOnlyTheExactTexts)
{
    // The match is on the whole text, including case and trailing blanks. The plug-in accepts
    // event blocks but answers 0 for receiving MIDI events.
    const std::pair<const char*, VstInt32> cases[] = {
        {"sendVstEvents", 1},    {"receiveVstEvents", 1},
        {"sendVstMidiEvent", 1}, {"receiveVstMidiEvent", 0},
        {"SendVstEvents", 0},    {"sendvstmidievent", 0},
        {"sendVstEvents ", 0},   {"", 0},
    };
    for (const auto& c : cases)
    {
        // canDo takes a non-const pointer, which a string literal cannot supply.
        std::string text = c.first;
        EXPECT_EQ(plugin->canDo(text.data()), c.second) << c.first;
    }
}

TEST_F(PluginTest, ReportsTheScanLengthAsInitialDelay)
{
    // The default scan time of 0.02 s gives 882 samples at 44100 Hz and 960 at 48000 Hz. The full
    // 0.08 s gives 3840 and 3528.
    EXPECT_EQ(effect->initialDelay, 882);
    plugin->setSampleRate(48000.0f);
    EXPECT_EQ(effect->initialDelay, 960);
    const int before = host.ioChangedCalls;
    plugin->setParameter(par_VelocityScanTime, 1.0f);
    EXPECT_EQ(effect->initialDelay, 3840);
    plugin->setSampleRate(44100.0f);
    EXPECT_EQ(effect->initialDelay, 3528);
    // Only the scan time change counts as an I/O change. The new rate set after it alters the
    // delay too, but the host chose that rate and is not called back.
    EXPECT_EQ(host.ioChangedCalls, before + 1);
}

TEST_F(PluginTest, IgnoresSampleRatesThatAreNotPositiveFiniteNumbers)
{
    plugin->setSampleRate(48000.0f);
    for (const float rate : {0.0f, -44100.0f, std::nanf(""), INFINITY})
    {
        plugin->setSampleRate(rate);
        // The plug-in, its engine and the reported delay must all keep the last good rate; if they
        // disagreed, times and samples would no longer match.
        EXPECT_EQ(plugin->getSampleRate(), 48000.0f);
        EXPECT_EQ(plugin->getEngine().getSampleRate(), 48000.0f);
        EXPECT_EQ(effect->initialDelay, 960);
    }
}

TEST_F(PluginTest, StoresSnappedValuesInTheCurrentProgram)
{
    plugin->setParameter(par_FilterXType, 0.4f);
    // The filter type has four values, 0 to 3, and 0.4 lands on 1. Reading the parameter gives the
    // snapped position 1/3, not the 0.4 that was passed in.
    EXPECT_EQ(plugin->getEngine().getValue(par_FilterXType), 1.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_FilterXType), 1.0f / 3.0f);

    plugin->setProgram(2);
    plugin->setParameter(par_FilterXType, 0.4f);
    plugin->setProgram(0);
    // Program 0 gets a different type from program 2, so the check after switching back shows that
    // each program holds its own value. Program 1 was never touched and still has the default.
    plugin->setParameter(par_FilterXType, 0.0f);
    plugin->setProgram(2);
    EXPECT_EQ(display(par_FilterXType), "High pass");
    plugin->setProgram(1);
    EXPECT_EQ(display(par_FilterXType), "Low pass");
}

TEST_F(PluginTest, ClampsValuesAndIgnoresIndicesOutsideTheTable)
{
    plugin->setParameter(par_FilterXGain, 1.7f);
    EXPECT_EQ(plugin->getParameter(par_FilterXGain), 1.0f);
    plugin->setParameter(par_FilterXGain, -0.2f);
    EXPECT_EQ(plugin->getParameter(par_FilterXGain), 0.0f);

    // Just below the table, the first index behind it, and one far outside. Writing to them does
    // nothing, reading gives 0 and their texts are empty.
    for (const VstInt32 index : {-1, VstInt32{par_NumOfParams}, 100000})
    {
        plugin->setParameter(index, 0.5f);
        EXPECT_EQ(plugin->getParameter(index), 0.0f);
        char text[24];
        std::memset(text, 'x', sizeof(text));
        plugin->getParameterName(index, text);
        EXPECT_STREQ(text, "");
        plugin->getParameterLabel(index, text);
        EXPECT_STREQ(text, "");
        plugin->getParameterDisplay(index, text);
        EXPECT_STREQ(text, "");
    }
}

TEST_F(PluginTest, StartsWithBandOneOnAndTheFilteredOutput)
{
    // The parameters of a kind lie next to each other, one for each band, so kind + b is the value
    // of band b counted from 0.
    for (const int kind : {par_BandXState, par_MIDIXState, par_AudioXState})
    {
        EXPECT_EQ(plugin->getParameter(kind), 1.0f);
        for (int b = 1; b < cNumOfBands; ++b)
            EXPECT_EQ(plugin->getParameter(kind + b), 0.0f);
    }
    EXPECT_EQ(plugin->getParameter(par_AudioOutputMode), 1.0f);
    EXPECT_FLOAT_EQ(plugin->getParameter(par_MIDIXCompanderRatio), 0.5f);
}

// One parameter with the texts expected for it while its value is still the default. An empty unit
// means the parameter has none.
struct TextCase
{
    int index;
    const char* name;
    const char* unit;
    const char* value;
};

// Names are cut to 23 characters plus the terminator. MIDI1CompanderThreshold has exactly 23 and
// fits, while a band number of two digits costs the final "d". Band numbers in the names count
// from 1, so an offset of 9 gives MIDI10.
TEST_F(PluginTest, ShowsNameUnitAndDefaultTextOfEveryKind)
{
    const TextCase cases[] = {
        {par_FilterXType, "Filter1Type", "", "Low pass"},
        {par_FilterXCutoff + 1, "Filter2Cutoff", "Hz", "2000.000"},
        {par_FilterXQ, "Filter1Q", "", "1.000"},
        {par_FilterXGain, "Filter1Gain", "dB", "0.000"},
        {par_EnvFollowerXAttack, "EnvFollower1Attack", "s", "0.005"},
        {par_EnvFollowerXRelease, "EnvFollower1Release", "s", "0.005"},
        {par_TriggerXThreshold, "Trigger1Threshold", "dB", "-6.000"},
        {par_TriggerXHysteresis, "Trigger1Hysteresis", "dB", "6.000"},
        {par_TriggerXMinimumIOT, "Trigger1MinimumIOT", "s", "0.100"},
        {par_DrumXMIDINoteNumber, "Drum1MIDINoteNumber", "", "35"},
        {par_DrumXMIDIChannel, "Drum1MIDIChannel", "", "10"},
        {par_DrumXUseMIDIVelocity, "Drum1UseMIDIVelocity", "", "Off"},
        {par_MIDIXCompanderRatio, "MIDI1CompanderRatio", "", "1.000"},
        {par_MIDIXCompanderThreshold, "MIDI1CompanderThreshold", "", "0"},
        {par_MIDIXCompanderThreshold + 9, "MIDI10CompanderThreshol", "", "0"},
        {par_MIDIXCompanderThreshold + 23, "MIDI24CompanderThreshol", "", "0"},
        {par_MIDIXCompanderGain, "MIDI1CompanderGain", "", "0"},
        {par_MIDIXState, "MIDI1State", "", "On"},
        {par_MIDIXState + 1, "MIDI2State", "", "Off"},
        {par_AudioXState, "Audio1State", "", "On"},
        {par_AudioXState + 23, "Audio24State", "", "Off"},
        {par_AudioXOutputGain, "Audio1OutputGain", "dB", "+0.00"},
        {par_BandXState, "Band1State", "", "On"},
        {par_BandXState + 5, "Band6State", "", "Off"},
        {par_AudioInputGain, "AudioInputGain", "dB", "+0.00"},
        {par_AudioOutputGain, "AudioOutputGain", "dB", "+0.00"},
        {par_AudioOutputMode, "AudioOutputMode", "", "Filtered"},
        {par_MIDIOutputGainFactor, "MIDIOutputGainFactor", "", "1.000"},
        {par_VelocityScanTime, "VelocityScanTime", "s", "0.020"},
    };
    for (const TextCase& c : cases)
    {
        char text[64];
        std::memset(text, 'x', sizeof(text));
        plugin->getParameterName(c.index, text);
        EXPECT_STREQ(text, c.name);
        std::memset(text, 'x', sizeof(text));
        plugin->getParameterLabel(c.index, text);
        EXPECT_STREQ(text, c.unit) << c.name;
        EXPECT_EQ(display(c.index), c.value) << c.name;
    }
}

TEST_F(PluginTest, GainTextsShowMinusInfinityOnlyForTheThreeGainGroups)
{
    // Value 0 means silence for the output gain of a band and for the overall input and output
    // gains, hence "-oo". Filter gain and trigger threshold are in dB as well, but their ranges
    // end at the finite -24 and -48.
    const std::pair<int, const char*> atZero[] = {
        {par_AudioXOutputGain + 4, "-oo"},  {par_AudioInputGain, "-oo"},
        {par_AudioOutputGain, "-oo"},       {par_FilterXGain, "-24.000"},
        {par_TriggerXThreshold, "-48.000"}, {par_AudioOutputMode, "Mute"},
        {par_FilterXType, "Low pass"},      {par_MIDIXCompanderGain, "-400"},
    };
    for (const auto& c : atZero)
    {
        plugin->setParameter(c.first, 0.0f);
        EXPECT_EQ(display(c.first), c.second);
    }
    const std::pair<int, const char*> atOne[] = {
        {par_AudioXOutputGain + 4, "+12.00"}, {par_AudioOutputGain, "+12.00"},
        {par_FilterXType, "Notch"},           {par_AudioOutputMode, "Filtered"},
        {par_FilterXCutoff, "20000.000"},     {par_MIDIXCompanderGain, "400"},
    };
    for (const auto& c : atOne)
    {
        plugin->setParameter(c.first, 1.0f);
        EXPECT_EQ(display(c.first), c.second);
    }
    plugin->setParameter(par_AudioOutputMode, 0.5f);
    EXPECT_EQ(display(par_AudioOutputMode), "Through");
}

TEST_F(PluginTest, EveryValueTextFitsTenBytes)
{
    for (int index = 0; index < par_NumOfParams; ++index)
        for (const float value : {0.0f, 0.013f, 0.25f, 0.5f, 0.999f, 1.0f})
        {
            plugin->setParameter(index, value);
            char text[32];
            std::memset(text, 'x', sizeof(text));
            plugin->getParameterDisplay(index, text);
            // Nine characters and the terminator make ten bytes, and the longest texts, such as
            // "20000.000", use all of them. The 'x' at index 10 shows that nothing was written
            // behind them.
            EXPECT_LE(std::strlen(text), 9u) << index << " " << text;
            EXPECT_EQ(text[10], 'x');
        }
}

TEST_F(PluginTest, ProgramsAreSelectedAndNamedWithinTheirRange)
{
    char name[32];
    plugin->getProgramName(name);
    EXPECT_STREQ(name, "Default");

    plugin->setProgram(3);
    plugin->setParameter(par_DrumXMIDINoteNumber, 36.0f / 127.0f);
    // 16 is the first number past the last program. A refused selection must leave both the
    // current program and its values in place.
    for (const VstInt32 outside : {16, -1, 1000})
    {
        plugin->setProgram(outside);
        EXPECT_EQ(plugin->getProgram(), 3);
        EXPECT_EQ(display(par_DrumXMIDINoteNumber), "36");
    }

    // Of these 30 characters the first 23, A to W, are kept, which with the terminator fill a
    // 24-byte name.
    std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    plugin->setProgramName(thirty.data());
    std::memset(name, 'x', sizeof(name));
    plugin->getProgramName(name);
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVW");

    std::memset(name, 'x', sizeof(name));
    EXPECT_TRUE(plugin->getProgramNameIndexed(0, 3, name));
    EXPECT_STREQ(name, "ABCDEFGHIJKLMNOPQRSTUVW");
    // Only the current program, 3, was renamed; the last one still has its default name.
    EXPECT_TRUE(plugin->getProgramNameIndexed(0, 15, name));
    EXPECT_STREQ(name, "Default");
    // A failed query must not write to the caller's buffer.
    std::strcpy(name, "untouched");
    EXPECT_FALSE(plugin->getProgramNameIndexed(0, 16, name));
    EXPECT_FALSE(plugin->getProgramNameIndexed(0, -1, name));
    EXPECT_STREQ(name, "untouched");
}

TEST_F(PluginTest, DumpWritesAllProgramsAsASourceHeader)
{
    std::string contents;
    {
        // The inner block closes the file before the scratch directory is removed, because objects
        // are destroyed in reverse order. The text is copied out first and checked afterwards.
        ScratchDirectory scratch;
        plugin->dumpPrograms();
        std::ifstream file("QzVSTTymporaProgramDump.h");
        std::stringstream read;
        read << file.rdbuf();
        contents = read.str();
    }

    std::istringstream lines(contents);
    std::string line;
    const char* const head[] = {
        "static const long cNumOfFactoryPrograms = 16;",
        "static const char* cFactoryProgramNames[cNumOfFactoryPrograms] =",
        "{",
        "\t/*01*/\t\"Default\",",
    };
    for (const char* expected : head)
    {
        std::getline(lines, line);
        EXPECT_EQ(line, expected);
    }
    // Reads on to the entry of the 16th program, the only one that must not end in a comma.
    for (int i = 2; i <= 16; ++i)
        std::getline(lines, line);
    EXPECT_EQ(line, "\t/*16*/\t\"Default\"");
    std::getline(lines, line);
    EXPECT_EQ(line, "};");
    std::getline(lines, line);
    EXPECT_EQ(line, "static const double "
                    "cFactoryProgramValues[cNumOfFactoryPrograms][QzTympora::par_NumOfParams] =");
    std::getline(lines, line);
    EXPECT_EQ(line, "{");
    std::getline(lines, line);
    // An 11-character name, four blanks and one more make 16 columns, the same width as a value
    // cell with its ", ", so names stand above their values.
    const std::string pad4(4, ' ');
    EXPECT_EQ(line.rfind("\t/*    \t  Filter1Type" + pad4 + " Filter2Type" + pad4 + " ", 0), 0u)
        << line;

    // "%- 14.7g" gives a blank before positive numbers and pads to 14 columns;
    // every value but the last is followed by ", ".
    auto cell = [](const char* number)
    {
        std::string text = number;
        return text + std::string(14 - text.size(), ' ');
    };
    const std::string prefix = "\t/*01*/\t{ ";
    std::string row;
    std::getline(lines, row);
    EXPECT_EQ(row.rfind(prefix + cell(" 0") + ", " + cell(" 0") + ", ", 0), 0u) << row;
    // Each value takes 14 columns plus ", ", so parameter n starts 16 * n characters after the
    // prefix.
    const std::size_t noteColumn = prefix.size() + par_DrumXMIDINoteNumber * 16;
    EXPECT_EQ(row.substr(noteColumn, 16), cell(" 35") + ", ");
    const std::size_t scanColumn = prefix.size() + par_VelocityScanTime * 16;
    EXPECT_EQ(row.substr(scanColumn, 16), cell(" 0.02") + ", ");
    // The last value is the last appended band kind's default.
    EXPECT_EQ(row.substr(row.size() - 17), cell(" 46") + " },");
    for (int p = 2; p <= 16; ++p)
        std::getline(lines, row);
    // The last row ends with the brace itself, without the comma that the earlier rows have.
    EXPECT_EQ(row.back(), '}');
    std::getline(lines, line);
    EXPECT_EQ(line, "};");
    // Nothing may follow the closing line.
    EXPECT_FALSE(std::getline(lines, line));
}

TEST_F(PluginTest, DumpThatCannotCreateItsFileDoesNothing)
{
    ScratchDirectory scratch;
    // A directory of the file's name makes the file impossible to create.
    std::filesystem::create_directory("QzVSTTymporaProgramDump.h");
    plugin->dumpPrograms();
    EXPECT_TRUE(std::filesystem::is_directory("QzVSTTymporaProgramDump.h"));
    // The failed dump must leave the selected program and its values as they were.
    EXPECT_EQ(plugin->getProgram(), 0);
    EXPECT_EQ(display(par_FilterXType), "Low pass");
}

} // namespace
