// What the converter tells a user about the settings it ran and about the
// notes it did not find: the built program on the demo recording and on
// generated files, command line by command line.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;

QzRunResult convertDemo(const QzTempDir& dir, std::vector<std::string> args)
{
    args.insert(args.begin(), {cRecording, "-o", dir.file("x.mid")});
    return runProgram(cConvert, args);
}

// "(note 36: 10, note 38: 8, ...)" or "(no notes)" of the summary line.
std::string notesOf(const QzRunResult& run)
{
    const std::string::size_type open = run.out.find(" (");
    const std::string::size_type close = run.out.find(") -> ");
    if (open == std::string::npos || close == std::string::npos)
        return "no summary: " + run.out;
    return run.out.substr(open + 2, close - open - 2);
}

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += a + " ";
    return text;
}

// --set changes the program that would run without it: the shipped bank's
// program 0, or the one --program chooses; --no-bank starts from the
// plug-in's defaults. The settings report names the program.
TEST(QzConvertReport, SetChangesTheProgramThatWouldOtherwiseRun)
{
    QzTempDir dir;
    const QzRunResult plain = convertDemo(dir, {});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const QzRunResult fullMix = convertDemo(dir, {"--program", "1"});
    ASSERT_EQ(fullMix.exitCode, 0) << fullMix.err;
    ASSERT_NE(notesOf(plain), notesOf(fullMix)) << "the two programs must tell apart";

    struct Case
    {
        std::vector<std::string> args;
        std::string notes;  // the summary's notes
        std::string report; // a line of the settings report
    };
    const std::vector<Case> cases = {
        // Program 0's own threshold: the kit as it runs without options.
        {{"--set", "Trigger1Threshold=-19dB"},
         notesOf(plain),
         "set Trigger1Threshold to -19.000 dB in program 0 \"Drum kit\""},
        // A threshold no kick reaches: the kit's other bands still play.
        {{"--set", "Trigger1Threshold=-3dB"},
         "note 38: 8, note 42: 32",
         "set Trigger1Threshold to -3.000 dB in program 0 \"Drum kit\""},
        {{"--program", "Full mix", "--set", "MIDIOutputGainFactor=1"},
         notesOf(fullMix),
         "in program 1 \"Full mix\""},
        {{"--no-bank", "--set", "Trigger1Threshold=-6dB"},
         "no notes",
         "set Trigger1Threshold to -6.000 dB in program 0 \"Default\""},
    };
    for (const Case& c : cases)
    {
        const QzRunResult run = convertDemo(dir, c.args);
        ASSERT_EQ(run.exitCode, 0) << joined(c.args) << run.err;
        EXPECT_EQ(notesOf(run), c.notes) << joined(c.args);
        EXPECT_NE(run.err.find(c.report), std::string::npos) << joined(c.args) << run.err;
    }
}

// The band lines of a run: band number -> the rest of its line.
std::map<int, std::string> silentBandLines(const std::string& err)
{
    std::map<int, std::string> lines;
    const std::regex line("band ([0-9]+) \\(note [0-9]+\\) sent no notes: ([^\n]*)");
    for (std::sregex_iterator m(err.begin(), err.end(), line), end; m != end; ++m)
        lines[std::atoi((*m)[1].str().c_str())] = (*m)[2].str();
    return lines;
}

// A band that sends notes and gives none gets one line with how far below
// its threshold its loudest moment stayed; a program of the plug-in's
// defaults is named as such.
TEST(QzConvertReport, SilentBandsSayHowFarBelowTheirThresholdsTheyStayed)
{
    QzTempDir dir;
    const std::string silence = dir.file("silence.wav");
    {
        SF_INFO info = {};
        info.samplerate = 44100;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
        SNDFILE* file = sf_open(silence.c_str(), SFM_WRITE, &info);
        ASSERT_NE(file, nullptr);
        const std::vector<float> zeros(44100, 0.0f);
        sf_writef_float(file, zeros.data(), 44100);
        sf_close(file);
    }
    struct Case
    {
        std::vector<std::string> args;
        std::vector<int> silentBands;
        std::string text; // in every band line
        bool defaults;    // the line naming the plug-in's defaults
    };
    const std::vector<Case> cases = {
        {{}, {}, "", false},
        {{"--set", "Trigger2Threshold=0dB"}, {2}, "dB below its threshold of 0.0 dB", false},
        {{"--set", "Trigger2Threshold=0dB", "--set", "Trigger3Threshold=0dB"},
         {2, 3},
         "dB below its threshold of 0.0 dB",
         false},
        {{"--program", "7"}, {1}, "dB below its threshold of -6.0 dB", true},
        {{"--no-bank"}, {1}, "dB below its threshold of -6.0 dB", true},
        // Several instances share the bands: the measure is of all of them.
        {{"--threads", "3", "--set", "Trigger3Threshold=0dB"}, {3}, "dB below", false},
        // A quiet run reports nothing.
        {{"--set", "Trigger2Threshold=0dB", "-q"}, {}, "", false},
    };
    for (const Case& c : cases)
    {
        const QzRunResult run = convertDemo(dir, c.args);
        ASSERT_EQ(run.exitCode, 0) << joined(c.args) << run.err;
        const std::map<int, std::string> lines = silentBandLines(run.err);
        std::vector<int> bands;
        for (const auto& line : lines)
        {
            bands.push_back(line.first);
            EXPECT_NE(line.second.find(c.text), std::string::npos) << joined(c.args) << run.err;
        }
        EXPECT_EQ(bands, c.silentBands) << joined(c.args) << run.err;
        EXPECT_EQ(run.err.find("holds the plug-in's defaults") != std::string::npos, c.defaults)
            << joined(c.args) << run.err;
    }

    const QzRunResult quiet =
        runProgram(cConvert, {silence, "-o", dir.file("s.mid"), "--no-bank", "--no-level"});
    ASSERT_EQ(quiet.exitCode, 0) << quiet.err;
    EXPECT_EQ(silentBandLines(quiet.err)[1], "it heard nothing at all") << quiet.err;
}

// The number told is the one to go by: a threshold a little lower than the
// band's loudest moment gives notes, a little higher gives none.
TEST(QzConvertReport, TheDistanceToTheThresholdIsWhereTheBandStartsToPlay)
{
    QzTempDir dir;
    const QzRunResult deaf = convertDemo(dir, {"--set", "Trigger2Threshold=0dB"});
    ASSERT_EQ(deaf.exitCode, 0) << deaf.err;
    const std::string line = silentBandLines(deaf.err)[2];
    const std::string::size_type at = line.find("stayed ");
    ASSERT_NE(at, std::string::npos) << deaf.err;
    const double below = std::atof(line.c_str() + at + 7);
    ASSERT_GT(below, 1.0) << line;
    for (const double margin : {-0.2, 0.2})
    {
        char threshold[64];
        std::snprintf(threshold, sizeof(threshold), "Trigger2Threshold=%.2fdB", margin - below);
        const QzRunResult run = convertDemo(dir, {"--set", threshold});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(notesOf(run).find("note 38") != std::string::npos, margin < 0.0)
            << threshold << ": " << notesOf(run);
    }
}

} // namespace
