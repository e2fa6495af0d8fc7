// What the converter tells a user about the settings it ran and about the
// notes it did not find: the built program on the demo recording and on
// generated files, command line by command line.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cFit = QZ_FIT_PROGRAM;
const std::string cDrumgen = QZ_DRUMGEN_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;
const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;

void writeMonoFile(const std::string& path, const std::vector<float>& samples)
{
    SF_INFO info = {};
    info.samplerate = 44100;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    ASSERT_NE(file, nullptr) << path;
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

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
// plug-in's defaults. The settings report (--verbose) names the program.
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
        {{"--set", "Trigger1Threshold=-22dB"},
         notesOf(plain),
         "set Trigger1Threshold to -22.000 dB in program 0 \"Drum kit\""},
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
        // A setting shown as a word has no unit; one shown as a number has.
        {{"--set", "Retrigger1Fall=0dB/s"},
         notesOf(plain),
         "set Retrigger1Fall to Off in program 0 \"Drum kit\""},
        {{"--set", "Retrigger1Fall=500dB/s"},
         notesOf(plain),
         "set Retrigger1Fall to 500.000 dB/s in program 0 \"Drum kit\""},
    };
    for (const Case& c : cases)
    {
        // The settings report is --verbose's.
        std::vector<std::string> args = c.args;
        args.push_back("--verbose");
        const QzRunResult run = convertDemo(dir, args);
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
    writeMonoFile(silence, std::vector<float>(44100, 0.0f));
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

// Times and levels need their units; the MIDI file and the CSV are not
// written under the names of other formats unless --force says so; counts
// are in the singular for one.
TEST(QzConvertReport, RefusesWhatIsMostLikelyASlip)
{
    QzTempDir dir;
    // One kick-like hit: a conversion of one note.
    std::vector<float> hit(44100, 0.0f);
    for (std::size_t n = 4410; n < 4410 + 8000; ++n)
    {
        const double t = static_cast<double>(n - 4410) / 44100.0;
        hit[n] = static_cast<float>(0.5 * std::exp(-t / 0.05) * std::sin(2.0 * M_PI * 60.0 * t));
    }
    const std::string one = dir.file("one.wav");
    writeMonoFile(one, hit);
    const std::vector<std::string> oneKick = {
        one,     "--no-bank",           "--set", "Filter1Type=Low pass",
        "--set", "Filter1Cutoff=100Hz", "--set", "Trigger1Threshold=-24dB"};

    struct Case
    {
        std::string program;
        std::vector<std::string> args;
        int exitCode;
        std::string said; // on standard error, or standard output for 0
    };
    const std::string mid = dir.file("x.mid");
    std::vector<std::string> oneNote = oneKick;
    oneNote.insert(oneNote.end(), {"-o", mid});
    const std::vector<Case> cases = {
        {cConvert,
         {cRecording, "-o", mid, "--shift", "36=8"},
         2,
         "--shift 36=8: '8' has no unit: write the time in ms or s (8ms)"},
        {cConvert, {cRecording, "-o", mid, "--shift", "36=8ms", "-q"}, 0, "50 notes"},
        {cConvert, {cRecording, "-o", mid, "--shift", "36=+0.008s", "-q"}, 0, "50 notes"},
        {cConvert,
         {cRecording, "-o", mid, "--shift", "36=8 ms"},
         2,
         "write a number and its unit, ms or s"},
        {cConvert,
         {"--track", cRecording + "=0", "-o", mid, "--bleed-margin", "6"},
         2,
         "--bleed-margin: '6' has no unit: write the level in dB (6dB)"},
        {cConvert,
         {"--track", cRecording + "=0", "-o", mid, "--bleed-margin", "6 dB"},
         2,
         "write a number and its unit, dB"},
        {cConvert,
         {"--track", cRecording + "=0", "-o", mid, "--bleed-margin", "6dB", "-q"},
         0,
         "1 track: 50 notes"},
        {cFit,
         {cRecording, cGroundTruth, "--note", "36", "--scan-times", "10,20ms"},
         2,
         "--scan-times: '10' has no unit: write the time in ms or s (10ms)"},
        {cFit, {cRecording, cGroundTruth, "--evaluate", "--shift", "36=-3"}, 2, "'-3' has no unit"},
        {cConvert,
         {cRecording, "-o", dir.file("x.wav")},
         2,
         "-o " + dir.file("x.wav") + ": the MIDI file would get an audio file's name (.wav)"},
        {cConvert, {cRecording, "-o", dir.file("x.FLAC")}, 2, "audio file's name (.flac)"},
        {cConvert, {cRecording, "-o", dir.file("x.wav"), "--force", "-q"}, 0, "50 notes"},
        {cConvert,
         {cRecording, "-o", mid, "--csv", dir.file("y.mid")},
         2,
         "--csv " + dir.file("y.mid") + ": the CSV text would get a MIDI file's name (.mid)"},
        {cConvert,
         {cRecording, "-o", mid, "--csv", dir.file("y.mid"), "--force", "-q"},
         0,
         "50 notes"},
        {cConvert, oneNote, 0, "one.wav: 1 note in 1.000 s"},
    };
    for (const Case& c : cases)
    {
        const QzRunResult run = runProgram(c.program, c.args);
        EXPECT_EQ(run.exitCode, c.exitCode) << joined(c.args) << run.err;
        const std::string& said = c.exitCode == 0 ? run.out : run.err;
        EXPECT_NE(said.find(c.said), std::string::npos) << joined(c.args) << "\n" << said;
    }
    // What --force let through is a MIDI file and a CSV all the same.
    const std::vector<std::uint8_t> forced = readBytes(dir.file("x.wav"));
    EXPECT_EQ(std::string(forced.begin(), forced.begin() + std::min<std::size_t>(4, forced.size())),
              "MThd");
    ASSERT_FALSE(readCsvRows(dir.file("y.mid")).empty());
}

// The fitting tool judges the program the converter would run: the shipped
// bank's unless told otherwise; a note without hits in the truth gets no
// score.
TEST(QzConvertReport, FittingToolJudgesWhatTheConverterRuns)
{
    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::vector<std::string> rows; // starts of the table rows, in order
        std::string said;              // on standard error
    };
    const std::vector<Case> cases = {
        {{"--evaluate"},
         0,
         {"36   fit          10  1.000", "38   fit           8  1.000",
          "42   fit          32  1.000"},
         "loaded the shipped drum bank "},
        {{"--evaluate", "--no-bank"},
         0,
         {"35   fit           0  no hits of note 35 in the truth (0 notes sent)"},
         ""},
        // The hi-hat close mic's program, with the truth's hi-hats counted
        // as another note: its notes have no hit to be scored against.
        {{"--evaluate", "--program", "4", "--alias", "42=99"},
         0,
         {"42   fit           0  no hits of note 42 in the truth ("},
         ""},
        {{"--evaluate", "--no-bank", "--bank", QZ_DRUM_BANK},
         2,
         {},
         "--bank and --no-bank exclude each other"},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {cRecording, cGroundTruth};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const QzRunResult run = runProgram(cFit, args);
        ASSERT_EQ(run.exitCode, c.exitCode) << joined(args) << run.err;
        std::string::size_type from = 0;
        for (const std::string& row : c.rows)
        {
            const std::string::size_type at = run.out.find("\n" + row, from);
            EXPECT_NE(at, std::string::npos) << joined(args) << ": " << row << "\n" << run.out;
            from = at == std::string::npos ? from : at + 1;
        }
        EXPECT_NE(run.err.find(c.said), std::string::npos) << joined(args) << run.err;
    }
}

// --tempo auto writes the tempo the notes keep and tells it with the first
// downbeat; generated songs of known tempo, straight and swung, alone and
// as a session's track.
TEST(QzConvertReport, TempoAutoWritesTheTempoOfTheNotes)
{
    QzTempDir dir;
    struct Song
    {
        std::string tempo;
        std::string swing;
        int kit;
    };
    const std::vector<Song> songs = {{"137.5", "0.1667", 13}, {"96.4", "0", 17}};
    for (const Song& song : songs)
    {
        const std::string wav = dir.file("song-" + song.tempo + ".wav");
        const QzRunResult made = runProgram(
            cDrumgen, {wav, dir.file("truth.csv"), "--kit", std::to_string(song.kit), "--seed", "3",
                       "--seconds", "12", "--tempo", song.tempo, "--swing", song.swing});
        ASSERT_EQ(made.exitCode, 0) << made.err;
        for (const bool session : {false, true})
        {
            const std::string mid = dir.file("song.mid");
            std::vector<std::string> args = {"-o", mid, "--tempo", "auto", "-q"};
            if (session)
                args.insert(args.begin(), {"--track", wav + "=0"});
            else
                args.insert(args.begin(), wav);
            const QzRunResult run = runProgram(cConvert, args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::string::size_type at = run.out.find(" at ");
            ASSERT_NE(at, std::string::npos) << run.out;
            const double bpm = std::atof(run.out.c_str() + at + 4);
            EXPECT_NEAR(bpm, std::atof(song.tempo.c_str()), 0.01 * std::atof(song.tempo.c_str()))
                << run.out;
            // The song's first bar begins at 0.5 s; of beats 1 and 3, which
            // only the kicks tell apart, the downbeat told is one.
            const std::string::size_type downbeatAt = run.out.find("first downbeat at ");
            ASSERT_NE(downbeatAt, std::string::npos) << run.out;
            const double twoBeats = 120.0 / std::atof(song.tempo.c_str());
            const double offBy = std::fmod(
                std::atof(run.out.c_str() + downbeatAt + 18) - 0.5 + 4.0 * twoBeats, twoBeats);
            EXPECT_LT(std::min(offBy, twoBeats - offBy), 0.03) << run.out;
            if (session)
                continue;
            QzMidiFile file;
            std::string error;
            ASSERT_TRUE(parseMidiFile(readBytes(mid), file, error)) << error;
            EXPECT_NEAR(60.0e6 / file.tempo, bpm, 0.05) << "the tempo written is the one told";
        }
    }

    // Too few notes for a tempo: 120 BPM, or the --tempo given before.
    const std::string one = dir.file("one.wav");
    writeMonoFile(one, std::vector<float>(44100, 0.0f));
    const QzRunResult silent =
        runProgram(cConvert, {one, "-o", dir.file("one.mid"), "--tempo", "auto", "-q"});
    ASSERT_EQ(silent.exitCode, 0) << silent.err;
    EXPECT_NE(silent.out.find(" at 120.0 BPM (too few notes to find a tempo)"), std::string::npos)
        << silent.out;
    const QzRunResult typo =
        runProgram(cConvert, {cRecording, "-o", dir.file("x.mid"), "--tempo", "automatic"});
    EXPECT_EQ(typo.exitCode, 2);
    EXPECT_NE(typo.err.find("--tempo needs beats per minute from 4 to 1000 or 'auto'"),
              std::string::npos)
        << typo.err;
}

// --list-parameters: every parameter once, in full, band by band and then
// the globals, with its unit and value; --list-programs: the programs with
// the notes their bands send.
TEST(QzConvertReport, ListsParametersByBandAndTheProgramsOfTheBank)
{
    const QzRunResult listed =
        runProgram(cConvert, {"--program", "2", "--set", "Trigger1Threshold=-30dB",
                              "--list-parameters", "-q"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::string line;
    std::getline(lines, line);
    const std::string::size_type nameAt = line.find("name");
    const std::string::size_type valueAt = line.find("value");
    ASSERT_NE(valueAt, std::string::npos) << line;
    std::vector<std::string> groups;
    // The 461 of the plug-in's table and any appended after them.
    std::map<int, int> seen;
    std::map<std::string, std::string> lineOf;
    while (std::getline(lines, line))
    {
        if (line.compare(0, 5, "band ") == 0 || line == "globals")
        {
            groups.push_back(line);
            continue;
        }
        const int index = std::atoi(line.substr(0, nameAt).c_str());
        ASSERT_TRUE(index >= 0) << line;
        ++seen[index];
        ASSERT_FALSE(groups.empty()) << line;
        std::string name = line.substr(nameAt, line.find(' ', nameAt) - nameAt);
        // A band's parameters, whose names hold its number (the appended
        // band kinds' too), are that band's; the globals come last.
        const std::string::size_type digit = name.find_first_of("0123456789");
        const std::string expected = digit != std::string::npos
                                         ? "band " + std::to_string(std::atoi(name.c_str() + digit))
                                         : std::string("globals");
        EXPECT_EQ(groups.back(), expected) << line;
        if (index < 456)
        {
            EXPECT_EQ(expected, "band " + std::to_string(index % 24 + 1)) << line;
        }
        lineOf[name] = line;
    }
    EXPECT_EQ(groups.size(), 25u);
    ASSERT_GE(seen.size(), 461u);
    EXPECT_EQ(seen.rbegin()->first + 1, static_cast<int>(seen.size())) << "indices 0 to N - 1";
    for (const auto& count : seen)
        EXPECT_EQ(count.second, 1) << "parameter " << count.first << " listed once";
    // Names in full, longer than the 23 characters a host's buffer keeps.
    ASSERT_EQ(lineOf.count("MIDI10CompanderThreshold"), 1u) << listed.out;
    EXPECT_EQ(lineOf.count("MIDI10CompanderThreshol"), 0u);
    EXPECT_EQ(lineOf["Trigger1Threshold"].substr(valueAt), "-30.000");
    EXPECT_NE(lineOf["Trigger1Threshold"].find(" dB "), std::string::npos);
    EXPECT_NE(lineOf["Filter1Cutoff"].find(" Hz "), std::string::npos);
    EXPECT_EQ(lineOf["Drum1MIDINoteNumber"].substr(valueAt), "36") << "the kick close mic's note";

    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{"--list-programs"},
         {"*     0  \"Drum kit\"               3 bands, notes 36, 38, 42",
          "      2  \"Kick close mic\"         1 band, note 36",
          "      5  \"Hi-hat open and closed\" 1 band, note 42 (46 ringing)",
          "      6  \"Default\"                1 band, note 35"}},
        {{"--list-programs", "--program", "Snare close mic"},
         {"      0  \"Drum kit\"", "*     3  \"Snare close mic\"        1 band, note 38"}},
        {{"--list-programs", "--set", "Band2State=On"},
         {"*     0  \"Drum kit\"               3 bands, notes 36, 38, 42"}},
        {{"--list-programs", "--set", "MIDI2State=Off"},
         {"*     0  \"Drum kit\"               2 bands, notes 36, 42"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = c.args;
        args.push_back("-q");
        const QzRunResult run = runProgram(cConvert, args);
        ASSERT_EQ(run.exitCode, 0) << joined(args) << run.err;
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 17) << run.out;
        for (const std::string& expected : c.lines)
            EXPECT_NE(run.out.find("\n" + expected), std::string::npos)
                << joined(args) << ": " << expected << "\n"
                << run.out;
    }
}

} // namespace
