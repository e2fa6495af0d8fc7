// The fitting tool as a user runs it: the built program hosting the built
// plug-in, on the demo recording and notes a known bank made from it.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>

namespace
{

// Runs the fitting program and the converter on the demo recording and checks their exit codes,
// printed tables and written files. Data passes between the runs as files: a test makes truth
// notes and perhaps a bank, has the fit write a new bank with an ".offsets" text beside it, then
// hands that bank to the converter or back to the fitting program with --evaluate. Tests that
// write files do so in a QzTempDir of their own, so they share only the constant paths and options
// below. The order of runs inside a test matters, because later runs read what earlier ones wrote.
const std::string cFit = QZ_FIT_PROGRAM;
const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;
const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;
const std::string cDrumBank = QZ_DRUM_BANK;

// A small search: enough for the demo's clear kicks.
const std::vector<std::string> cSmallSearch = {"--explore", "2", "--rounds", "4",
                                               "--passes",  "2", "--quiet"};

// Takes args by value, so the caller's list stays as it was; the extra options land after the
// test's own.
std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The first `count` numbers of the table line of a note and set: hits,
// then F, P, R at +-20 ms and at +-50 ms, then the offset in ms.
std::vector<double> tableFields(const std::string& out, int note, const std::string& set,
                                std::size_t count)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        // A fresh stream for each line keeps a failed parse from spoiling the next one. Headings
        // and messages drop out because they do not start with a whole number followed by a word;
        // the first line that fits is used.
        std::istringstream fields(line);
        int n = -1;
        std::string s;
        if (!(fields >> n >> s) || n != note || s != set)
            continue;
        // The values start at 0 and a failed read leaves 0, so a line with too few columns gives
        // zeros at its end rather than an error.
        std::vector<double> values(count);
        for (double& v : values)
            fields >> v;
        return values;
    }
    ADD_FAILURE() << "no table line for note " << note << " " << set << " in\n" << out;
    // ADD_FAILURE marks the test failed but lets it run on, so the result still needs `count`
    // elements: callers index it straight away.
    return std::vector<double>(count, -1.0);
}

// Hits, then F, P, R at +-20 ms and at +-50 ms.
std::vector<double> tableRow(const std::string& out, int note, const std::string& set)
{
    // Callers use index 0 for the hits, 1 for F at +-20 ms and 4 for F at +-50 ms.
    return tableFields(out, note, set, 7);
}

// The notes a bank of one known kick band gives on the demo recording: the
// truth the fit must find settings for.
std::string knownNotes(const QzTempDir& dir)
{
    // Two converter runs: the first has no recording and only saves a bank from the settings, the
    // second plays the recording through that bank. The second also leaves known.mid in the
    // directory, which a caller may use as truth in place of the returned CSV.
    const std::string bank = dir.file("known.fxb");
    const QzRunResult made = runProgram(cConvert, {"--quiet",     "--no-bank",
                                                   "--set",       "Filter1Type=Low pass",
                                                   "--set",       "Filter1Cutoff=90Hz",
                                                   "--set",       "EnvFollower1Attack=1ms",
                                                   "--set",       "EnvFollower1Release=25ms",
                                                   "--set",       "Trigger1Threshold=-20dB",
                                                   "--set",       "Trigger1Hysteresis=9dB",
                                                   "--set",       "Drum1MIDINoteNumber=#36",
                                                   "--set",       "Drum1UseMIDIVelocity=On",
                                                   "--save-bank", bank});
    // EXPECT rather than ASSERT, since the fatal kind can only be used in functions that return
    // void.
    EXPECT_EQ(made.exitCode, 0) << made.err;
    const std::string csv = dir.file("known.csv");
    const QzRunResult run = runProgram(
        cConvert, {cRecording, "-o", dir.file("known.mid"), "--csv", csv, "--bank", bank, "-q"});
    EXPECT_EQ(run.exitCode, 0) << run.err;
    // Fixes the number of truth notes; the first test counts on 10 hits in its table.
    EXPECT_NE(run.out.find("10 notes"), std::string::npos) << run.out;
    return csv;
}

// The truth comes from the plug-in itself, so settings that reach a perfect score are known to
// exist. A lower score therefore points at the search or the judging, not at a recording that is
// too hard.
TEST(QzFitTool, FindsSettingsThatGiveAKnownBanksNotesBack)
{
    QzTempDir dir;
    const std::string truth = knownNotes(dir);
    const std::string fitted = dir.file("fitted.fxb");
    const QzRunResult fit = runProgram(
        cFit, with({cRecording, truth, "--note", "36", "--save-bank", fitted}, cSmallSearch));
    // Fatal, because the checks that follow read the table and the bank of this run.
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const std::vector<double> row = tableRow(fit.out, 36, "fit");
    EXPECT_EQ(row[0], 10);
    // Exact comparison is sound here: a printed 1 parses to exactly 1.0. F reaches 1 only when
    // both P and R do, so there is neither a missed hit nor an extra note.
    EXPECT_EQ(row[1], 1.0) << fit.out;
    EXPECT_EQ(row[4], 1.0) << fit.out;
    EXPECT_NE(fit.out.find("band 1 note 36:"), std::string::npos) << fit.out;

    // The written bank gives the notes in the converter, and the judgement of
    // it as it is agrees.
    const QzRunResult run =
        runProgram(cConvert, {cRecording, "-o", dir.file("fitted.mid"), "--bank", fitted, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("10 notes in 9.500 s of audio (note 36: 10)"), std::string::npos)
        << run.out;
    const QzRunResult judged =
        runProgram(cFit, {cRecording, truth, "--evaluate", "--bank", fitted, "--quiet"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    EXPECT_EQ(tableRow(judged.out, 36, "fit")[4], 1.0) << judged.out;
    // The converter's MIDI file serves as truth as well as its CSV.
    const QzRunResult fromMidi = runProgram(
        cFit, {cRecording, dir.file("known.mid"), "--evaluate", "--bank", fitted, "--quiet"});
    ASSERT_EQ(fromMidi.exitCode, 0) << fromMidi.err;
    EXPECT_EQ(tableRow(fromMidi.out, 36, "fit")[1], 1.0) << fromMidi.out;
}

// The offset column (ms) of a table line of note and set.
double tableOffset(const std::string& out, int note, const std::string& set)
{
    // Eight numbers are read so that index 7, the one after the seven scores, is the offset.
    return tableFields(out, note, set, 8)[7];
}

std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Follows one set of offsets through its life: measured against truth moved early, written beside
// the bank, used by --align, then carried along unchanged when another program of the same bank is
// fitted.
TEST(QzFitTool, WritesTheNoteOffsetsBesideTheBankForAlign)
{
    QzTempDir dir;
    // Hits 6 ms before the known bank's notes: its notes are 6 ms late.
    std::ofstream truth(dir.file("early.csv"));
    truth << "time_s,note,velocity\n";
    // In the converter's CSV the columns used are 0 for the time, 2 for the kind of event, 4 for
    // the note and 5 for the velocity. Rows that are not "on" are left out, so a note counts as
    // one hit.
    for (const auto& row : readCsvRows(knownNotes(dir)))
        if (row.at(2) == "on")
            truth << std::atof(row.at(0).c_str()) - 0.006 << "," << row.at(4) << "," << row.at(5)
                  << "\n";
    // Closing flushes the file; the fitting program opens it next and would otherwise find it
    // short or empty.
    truth.close();
    const std::string fitted = dir.file("fitted.fxb");
    const QzRunResult fit = runProgram(
        cFit, with({cRecording, dir.file("early.csv"), "--note", "36", "--save-bank", fitted},
                   cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const double offset = tableOffset(fit.out, 36, "fit");
    // A positive offset means notes later than the hits. Only the direction is checked, not 6 ms,
    // because the fit picks its own settings and need not have the known bank's delay.
    EXPECT_GT(offset, 1.0) << fit.out;
    // Fitted at the reference level; the table's offset is that of the
    // notes on the attacks, as the converter places them, written beside
    // the offset at the trigger.
    const std::string written = readText(fitted + ".offsets");
    const std::string::size_type program = written.find("program 0\nlevel -6.0dB\n36 +");
    ASSERT_NE(program, std::string::npos) << written;
    char line[48];
    // Rebuilds the end of the note's line from the table's number, with a sign and one decimal: an
    // offset of 2.3 gives "ms attack +2.3ms" and a newline.
    std::snprintf(line, sizeof(line), "ms attack %+.1fms\n", offset);
    const std::string::size_type attack = written.find(line);
    EXPECT_NE(attack, std::string::npos) << written;
    // Shows that the attack text ends the very line that starts with "36 +". The searched head is
    // 27 characters long and its last four are "36 +", so program + 25 is the blank after 36, and
    // the next newline is that line's end. It must be the last character of `line`.
    EXPECT_EQ(written.find('\n', program + 25), attack + std::strlen(line) - 1) << written;
    // The whole block of program 0 with its closing newline, kept to be looked for byte for byte
    // in the files of later fits.
    const std::string programZero = written.substr(program, attack + std::strlen(line) - program);

    // Judged with the offsets, the notes sit on the hits.
    const QzRunResult aligned = runProgram(cFit, {cRecording, dir.file("early.csv"), "--evaluate",
                                                  "--bank", fitted, "--align", "--quiet"});
    ASSERT_EQ(aligned.exitCode, 0) << aligned.err;
    // The file holds tenths of a millisecond, so rounding alone can leave up to 0.05 ms.
    EXPECT_LE(std::abs(tableOffset(aligned.out, 36, "fit")), 0.1) << aligned.out;

    // A fit of another program from that bank keeps program 0's offsets.
    const std::string second = dir.file("second.fxb");
    // Reads one bank and writes another, so program 0's offsets can reach second.fxb.offsets only
    // by being carried over from the file beside the first bank.
    const QzRunResult again =
        runProgram(cFit, with({cRecording, cGroundTruth, "--note", "42", "--bank", fitted,
                               "--program", "1", "--save-bank", second},
                              cSmallSearch));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    const std::string text = readText(second + ".offsets");
    EXPECT_NE(text.find(programZero), std::string::npos) << text;
    EXPECT_NE(text.find("program 1\nlevel -6.0dB\n42 "), std::string::npos) << text;

    // Fitted with its level on the loudest hits, program 1 is the same, and
    // says at which level the loudest hits of the recording were heard; the
    // others stay as they were.
    const std::string third = dir.file("third.fxb");
    const QzRunResult onHits =
        runProgram(cFit, with({cRecording, cGroundTruth, "--note", "42", "--bank", fitted,
                               "--program", "1", "--level-on", "hits", "--save-bank", third},
                              cSmallSearch));
    ASSERT_EQ(onHits.exitCode, 0) << onHits.err;
    // The way the level is taken may change only the text beside the bank: the settings found, and
    // so the bank's bytes, must be the same as in the fit before.
    EXPECT_EQ(readBytes(third), readBytes(second));
    const std::string hitsText = readText(third + ".offsets");
    EXPECT_NE(hitsText.find(programZero), std::string::npos) << hitsText;
    // The match holds iterators into hitsText, so that string must stay alive and unchanged until
    // level[1] has been read below.
    std::smatch level;
    ASSERT_TRUE(std::regex_search(hitsText, level,
                                  std::regex("program 1\nlevel ([-+][0-9]+\\.[0-9])dB hits\n42 ")))
        << hitsText;
    // The demo's windows, at -5.1 dB, are brought to -6 dB; its loudest hits
    // stand a few dB above them.
    const double db = std::stod(level[1].str());
    EXPECT_GT(db, -6.0) << hitsText;
    EXPECT_LT(db, 0.0) << hitsText;

    // Judged with --evaluate, the program hears the recording at that level
    // of its loudest hits, as the converter does: the same table as the fit.
    const QzRunResult judged = runProgram(
        cFit, {cRecording, cGroundTruth, "--evaluate", "--bank", third, "--program", "1", "-q"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    // Compares all seven numbers at once. They are parsed from printed text on both sides, so
    // equal tables give exactly equal values.
    EXPECT_EQ(tableRow(judged.out, 42, "fit"), tableRow(onHits.out, 42, "fit")) << judged.out;
    // Its loudest hits said to be heard 24 dB lower, the recording is turned
    // down so far that the hi-hat's hits are lost.
    const std::string quieter = dir.file("quieter.fxb");
    // A copy under a new name, since the offsets are looked up by the bank's file name plus
    // ".offsets" and third's own file should stay as it is.
    writeBytes(quieter, readBytes(third));
    // The unnamed stream closes at the end of the statement, so the file is complete before the
    // next run. With a level of -2.5 dB, the line written says -26.5 dB.
    std::ofstream(quieter + ".offsets") << "program 1\nlevel " << db - 24.0 << "dB hits\n";
    const QzRunResult turnedDown = runProgram(
        cFit, {cRecording, cGroundTruth, "--evaluate", "--bank", quieter, "--program", "1", "-q"});
    ASSERT_EQ(turnedDown.exitCode, 0) << turnedDown.err;
    // Index 4 is F at +-50 ms, so the wider window cannot be blamed for lost hits; the score must
    // fall below half of the fit's.
    EXPECT_LT(tableRow(turnedDown.out, 42, "fit")[4], 0.5 * tableRow(onHits.out, 42, "fit")[4])
        << turnedDown.out;
}

TEST(QzFitTool, ANoteGivenTwiceGetsTwoBandsWhoseNotesCountTogether)
{
    // Kicks and hi-hats of the demo as one note: no one band catches both
    // (the best of the small search finds 76 % of them), two bands do.
    QzTempDir dir;
    std::ofstream truth(dir.file("both.csv"));
    truth << "time_s,note,velocity\n";
    int hits = 0;
    // The ground truth has its note in column 3, unlike the converter's CSV with its note in
    // column 4. Both notes are written as 36 with one velocity, and `hits` counts them for the
    // converter check at the end.
    for (const auto& row : readCsvRows(cGroundTruth))
        if (row.at(3) == "36" || row.at(3) == "42")
        {
            truth << row.at(0) << ",36,100\n";
            ++hits;
        }
    truth.close();
    const std::string one = dir.file("one.fxb");
    const QzRunResult single = runProgram(cFit, with({cRecording, dir.file("both.csv"), "--note",
                                                      "36", "--no-bank", "--save-bank", one},
                                                     cSmallSearch));
    ASSERT_EQ(single.exitCode, 0) << single.err;
    // Shows that the task does need two bands. If one band could reach the full score, the check
    // of two bands below would prove nothing.
    EXPECT_LT(tableRow(single.out, 36, "fit")[4], 0.9) << single.out;

    const std::string two = dir.file("two.fxb");
    const QzRunResult fit = runProgram(cFit, with({cRecording, dir.file("both.csv"), "--note", "36",
                                                   "--note", "36", "--no-bank", "--save-bank", two},
                                                  cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    EXPECT_EQ(tableRow(fit.out, 36, "fit")[4], 1.0) << fit.out;
    EXPECT_NE(fit.out.find("band 1 note 36:"), std::string::npos) << fit.out;
    EXPECT_NE(fit.out.find("band 2 note 36:"), std::string::npos) << fit.out;
    // One offset for the note, and one shift.
    const std::string offsets = readText(two + ".offsets");
    // The first and the last place of "36 " are the same only if it does not occur twice, so a
    // second line for the note's second band would fail here.
    EXPECT_EQ(offsets.find("36 "), offsets.rfind("36 ")) << offsets;

    // The bank sends the union: every hit once, in the converter as judged.
    const QzRunResult run =
        runProgram(cConvert, {cRecording, "-o", dir.file("two.mid"), "--bank", two, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The total and the count for note 36 must both equal the number of truth hits. A hit caught
    // by both bands and sent twice would raise them.
    EXPECT_NE(run.out.find(std::to_string(hits) +
                           " notes in 9.500 s of audio (note 36: " + std::to_string(hits) + ")"),
              std::string::npos)
        << run.out;
    const QzRunResult judged =
        runProgram(cFit, {cRecording, dir.file("both.csv"), "--evaluate", "--bank", two, "-q"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    EXPECT_EQ(tableRow(judged.out, 36, "fit")[4], 1.0) << judged.out;
}

// Does not fix which time wins: it reads the printed r of each candidate, works out the best
// itself and then expects that one both in the message and in the saved program.
TEST(QzFitTool, KeepsTheScanTimeWhoseVelocitiesMatchBest)
{
    QzTempDir dir;
    const std::string bank = dir.file("scan.fxb");
    const QzRunResult fit =
        runProgram(cFit, with({cRecording, cGroundTruth, "--note", "42", "--scan-times",
                               "2ms,20ms,0.08s", "--save-bank", bank},
                              cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // "velocity scan time: 2 ms r R, 20 ms r R, 80 ms r R; kept S s"
    const std::string::size_type at = fit.out.find("velocity scan time: ");
    ASSERT_NE(at, std::string::npos) << fit.out;
    // Cuts out the text between the label, which is 20 characters long, and the end of its line.
    std::istringstream line(fit.out.substr(at + 20, fit.out.find('\n', at) - at - 20));
    // Starting at -2 lets the first candidate become the best, and the strict comparison below
    // keeps the earlier time when two print the same r.
    double bestR = -2.0, bestMs = 0.0;
    for (int i = 0; i < 3; ++i)
    {
        double ms = 0.0, r = 0.0;
        std::string unit, name;
        char separator = 0;
        ASSERT_TRUE(line >> ms >> unit >> name >> r) << fit.out;
        // Only the first two entries are followed by a comma. The semicolon after the third is
        // left in the stream, so that `rest` begins with "; kept".
        if (i < 2)
            line >> separator;
        // Times are printed in milliseconds in the order given, whatever unit they were given in:
        // 0.08s comes back as 80.
        EXPECT_EQ(ms, (std::vector<double>{2, 20, 80})[static_cast<std::size_t>(i)]);
        if (r > bestR)
        {
            bestR = r;
            bestMs = ms;
        }
    }
    std::string rest;
    std::getline(line, rest);
    char kept[32];
    // The kept time is printed in seconds with three decimals, so 20 ms becomes "; kept 0.020 s".
    std::snprintf(kept, sizeof(kept), "; kept %.3f s", bestMs / 1000.0);
    EXPECT_EQ(rest, kept) << fit.out;
    // The program keeps it.
    const QzRunResult listed = runProgram(cConvert, {"--bank", bank, "--list-parameters", "-q"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    std::snprintf(kept, sizeof(kept), "%.3f", bestMs / 1000.0);
    const std::string::size_type row = listed.out.find("VelocityScanTime");
    ASSERT_NE(row, std::string::npos) << listed.out;
    const std::string text = listed.out.substr(row, listed.out.find('\n', row) - row);
    // With three decimals a time below 10 s is five characters long, such as "0.020", so the last
    // five characters of the parameter's line are its value.
    EXPECT_EQ(text.substr(text.size() - 5), kept) << text;
}

// One fit sets a single attack window and chooses among two velocity attack times; both must end
// up in the bank, the first as given and the second by the better r.
TEST(QzFitTool, KeepsTheVelocityAttackTimeWhoseVelocitiesMatchBestAndTheAttackWindow)
{
    QzTempDir dir;
    const std::string bank = dir.file("attack.fxb");
    const QzRunResult fit =
        runProgram(cFit, with({cRecording, cGroundTruth, "--note", "36", "--attack-window", "15ms",
                               "--velocity-attack-times", "0ms,3ms", "--save-bank", bank},
                              cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    // "velocity attack time: 0 ms r R, 3 ms r R; kept S s"
    const std::string::size_type at = fit.out.find("velocity attack time: ");
    ASSERT_NE(at, std::string::npos) << fit.out;
    double r[2] = {0.0, 0.0};
    // The literal text in the pattern also checks the times and their order; the result is 2 only
    // when both r values were read.
    ASSERT_EQ(std::sscanf(fit.out.c_str() + at, "velocity attack time: 0 ms r %lf, 3 ms r %lf",
                          &r[0], &r[1]),
              2)
        << fit.out;
    // With equal values the next check could not tell a real choice from a default.
    EXPECT_NE(r[0], r[1]) << "the two measure differently";
    const char* kept = r[1] > r[0] ? "kept 3.000 ms" : "kept 0.000 ms";
    EXPECT_NE(fit.out.find(kept, at), std::string::npos) << fit.out;
    // The program keeps both settings.
    const QzRunResult listed = runProgram(cConvert, {"--bank", bank, "--list-parameters", "-q"});
    ASSERT_EQ(listed.exitCode, 0) << listed.err;
    for (const auto& [name, value] : std::vector<std::pair<std::string, std::string>>{
             {"AttackWindow", "15.000"}, {"VelocityAttackTime", r[1] > r[0] ? "3.000" : "0.000"}})
    {
        // The blank after the name keeps it from matching a longer parameter name that starts the
        // same way.
        const std::string::size_type row = listed.out.find(name + " ");
        ASSERT_NE(row, std::string::npos) << listed.out;
        const std::string text = listed.out.substr(row, listed.out.find('\n', row) - row);
        // Compares as many characters from the line's end as the value has: six for "15.000", five
        // for "3.000".
        EXPECT_EQ(text.substr(text.size() - value.size()), value) << text;
    }
}

TEST(QzFitTool, StoresEachNotesVelocityLevelWhichTheEvaluationApplies)
{
    QzTempDir dir;
    const std::string bank = dir.file("levelled.fxb");
    const QzRunResult fit =
        runProgram(cFit, with({cRecording, cGroundTruth, "--note", "36", "--note", "38",
                               "--velocity-level", "--save-bank", bank},
                              cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const std::vector<std::uint8_t> bytes = readBytes(bank + ".offsets");
    const std::string offsets(bytes.begin(), bytes.end());
    // The leading newline ties the number to the start of a line, so 36 inside another value does
    // not match; `line + 1` is then the line's first character.
    for (const char* note : {"\n36 ", "\n38 "})
    {
        const std::string::size_type line = offsets.find(note);
        ASSERT_NE(line, std::string::npos) << offsets;
        const std::string text = offsets.substr(line + 1, offsets.find('\n', line + 1) - line - 1);
        const std::string::size_type at = text.find(" velocity ");
        ASSERT_NE(at, std::string::npos) << text;
        // Skips the 10 characters of " velocity "; atof stops by itself at whatever follows the
        // number.
        const double level = std::atof(text.c_str() + at + 10);
        // The range of a MIDI note-on velocity, where 0 would mean note off.
        EXPECT_GE(level, 1.0) << text;
        EXPECT_LE(level, 127.0) << text;
    }
    // Judged again from the bank, the velocities are levelled as in the fit.
    const QzRunResult judged = runProgram(
        cFit, {cRecording, cGroundTruth, "--evaluate", "--bank", bank, "--program", "0", "-q"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    for (const char* row : {"36   fit ", "38   fit "})
    {
        const std::string::size_type a = fit.out.find(row), b = judged.out.find(row);
        ASSERT_NE(a, std::string::npos) << fit.out;
        ASSERT_NE(b, std::string::npos) << judged.out;
        // Compares the printed lines from the note number to the newline, so whatever stands after
        // the offset column, which tableFields does not return, has to agree too.
        EXPECT_EQ(fit.out.substr(a, fit.out.find('\n', a) - a),
                  judged.out.substr(b, judged.out.find('\n', b) - b));
    }
}

// The result must not depend on how the work is split or which thread ends first: one thread and
// three have to write the same bytes.
TEST(QzFitTool, SameBankWithAnyNumberOfThreads)
{
    QzTempDir dir;
    std::vector<std::uint8_t> banks[2];
    for (int i = 0; i < 2; ++i)
    {
        const std::string bank = dir.file("bank" + std::to_string(i) + ".fxb");
        const QzRunResult fit =
            runProgram(cFit, with({cRecording, cGroundTruth, "--note", "36", "--note", "42",
                                   "--threads", i == 0 ? "1" : "3", "--save-bank", bank},
                                  cSmallSearch));
        ASSERT_EQ(fit.exitCode, 0) << fit.err;
        banks[i] = readBytes(bank);
    }
    // Two empty results would also be equal, so the comparison counts only with something in the
    // bank.
    EXPECT_FALSE(banks[0].empty());
    EXPECT_TRUE(banks[0] == banks[1]);
}

TEST(QzFitTool, ShippedBankJudgedOnTheDemo)
{
    const QzRunResult judged =
        runProgram(cFit, {cRecording, cGroundTruth, "--evaluate", "--bank", cDrumBank, "--quiet"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    // Without --program it is program 0 that is judged. The bound on F at +-50 ms leaves room for
    // a few misses or extra notes.
    for (int note : {36, 38, 42})
        EXPECT_GE(tableRow(judged.out, note, "fit")[4], 0.95) << judged.out;
}

// The shipped program 5 is program 4's hi-hat band judging its hits' ring:
// its ring note is one of the notes it sends, program 4's band sends none.
TEST(QzFitTool, JudgesABandsRingNoteAsANoteItsProgramSends)
{
    const QzRunResult ringing =
        runProgram(cFit, {cRecording, cGroundTruth, "--evaluate", "--bank", cDrumBank, "--program",
                          "5", "--note", "46", "-q"});
    ASSERT_EQ(ringing.exitCode, 0) << ringing.err;
    // Looks for a table line that starts with 46; the newline keeps other numbers from matching.
    EXPECT_NE(ringing.out.find("\n46 "), std::string::npos) << ringing.out;
    const QzRunResult plain = runProgram(cFit, {cRecording, cGroundTruth, "--evaluate", "--bank",
                                                cDrumBank, "--program", "4", "--note", "46", "-q"});
    EXPECT_EQ(plain.exitCode, 1);
    EXPECT_NE(plain.err.find("no band of program 4 plays it"), std::string::npos) << plain.err;
}

TEST(QzFitTool, VersionIsThePackages)
{
    const QzRunResult run = runProgram(cFit, {"--version"});
    EXPECT_EQ(run.exitCode, 0);
    // Compares the whole output, so nothing else may be printed. The version macro must be a
    // string literal to be joined with the text around it.
    EXPECT_EQ(run.out, "qztympora-fit " QZ_VERSION_TEXT "\n");
}

// Makes the unusable inputs first, then runs a table of command lines. Exit code 1 stands for
// inputs that cannot be used, such as files, rates or notes, and 2 for options that are missing,
// out of range or do not go together.
TEST(QzFitTool, ClearMessagesForWhatItCannotUse)
{
    QzTempDir dir;
    std::ofstream(dir.file("header.csv")) << "time_s,sample,instrument,note,velocity\n";
    writeBytes(dir.file("p3.fxb"), readBytes(cDrumBank));
    // Valid offsets, but for program 3 only, so --align with program 0 finds none.
    std::ofstream(dir.file("p3.fxb.offsets")) << "program 3\n36 +1.0ms\n";
    writeBytes(dir.file("bad.fxb"), readBytes(cDrumBank));
    std::ofstream(dir.file("bad.fxb.offsets")) << "program 3\n36 +1.0\n";
    // The demo recording's header saying 2000 Hz, a rate the plug-in refuses.
    std::vector<std::uint8_t> slow = readBytes(cRecording);
    // The fixed positions below hold only if the "fmt " chunk comes first in the WAV file. The
    // sample rate is then at byte 24 and the bytes per second at byte 28.
    ASSERT_EQ(std::string(slow.begin() + 12, slow.begin() + 16), "fmt ");
    for (int i = 0; i < 4; ++i)
    {
        // Writes the numbers lowest byte first, as WAV has them: 2000 is 0x07D0 and becomes D0 07
        // 00 00. The 8000 beside it is 2000 frames of 4 bytes.
        slow[static_cast<std::size_t>(24 + i)] = static_cast<std::uint8_t>(2000 >> (8 * i));
        slow[static_cast<std::size_t>(28 + i)] = static_cast<std::uint8_t>(8000 >> (8 * i));
    }
    writeBytes(dir.file("2k.wav"), slow);
    // Shared by the cases that name a bank to write, so it must not exist after any of them.
    const std::string out = dir.file("out.fxb");
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        // A part of the expected error text, looked for literally and not as a pattern.
        const char* message;
    } cases[] = {
        {{dir.file("2k.wav"), cGroundTruth, "--note", "36", "--save-bank", out},
         1,
         "(2000 Hz): it refuses that rate"},
        {{cRecording, dir.file("none.csv"), "--note", "36", "--save-bank", out},
         1,
         "cannot read ground truth"},
        {{cRecording, dir.file("header.csv"), "--note", "36", "--save-bank", out},
         1,
         "lists no hits"},
        {{cRecording, cGroundTruth, "--note", "40", "--save-bank", out},
         1,
         "lists a hit of note 40"},
        {{cRecording, cGroundTruth, "--evaluate", "--bank", cDrumBank, "--note", "40"},
         1,
         "no band of program 0 plays it"},
        {{cRecording, "--note", "36", "--save-bank", out}, 2, "has no ground truth"},
        {{cRecording, cGroundTruth, "--save-bank", out}, 2, "no notes to fit"},
        {{cRecording, cGroundTruth, "--note", "36"}, 2, "nothing to write"},
        {{cRecording, cGroundTruth, "--evaluate", "--align", "--no-bank"},
         2,
         "--align uses the note offsets"},
        {{cRecording, cGroundTruth, "--note", "36", "--bank", dir.file("bad.fxb"), "--save-bank",
          out},
         1,
         "bad.fxb.offsets' line 2: expected 'program N', 'level L' or a note"},
        {{cRecording, cGroundTruth, "--evaluate", "--scan-times", "20ms"},
         2,
         "--scan-times chooses among scan times when fitting"},
        {{cRecording, cGroundTruth, "--note", "36", "--scan-times", "20ms,90ms", "--save-bank",
          out},
         2,
         "--scan-times needs times from 1 to 80 ms"},
        {{cRecording, cGroundTruth, "--note", "36", "--velocity-attack-times", "0ms,20ms",
          "--save-bank", out},
         2,
         "--velocity-attack-times needs times from 0 to 10 ms"},
        {{cRecording, cGroundTruth, "--evaluate", "--velocity-level"},
         2,
         "--velocity-level set the fitted program, not with --evaluate"},
        {{cRecording, cGroundTruth, "--note", "36", "--velocity-level", "--no-level", "--save-bank",
          out},
         2,
         "--velocity-level brings the velocities to a level at the recordings' reference level: "
         "not with --no-level"},
        {{cRecording, cGroundTruth, "--note", "36", "--attack-window", "20ms", "--save-bank", out},
         2,
         "--attack-window needs times from 0 to 15 ms"},
        {{cRecording, cGroundTruth, "--note", "36", "--attack-window", "5ms,15ms", "--save-bank",
          out},
         2,
         "--attack-window needs one time from 0 to 15 ms"},
        {{cRecording, cGroundTruth, "--evaluate", "--attack-window", "15ms"},
         2,
         "not with --evaluate"},
        {{cRecording, cGroundTruth, "--evaluate", "--align", "--bank", dir.file("p3.fxb")},
         1,
         "p3.fxb.offsets has no offsets for program 0"},
        {{cRecording, cGroundTruth, "--evaluate", "--align", "--bank", cDrumBank + ".copy"},
         1,
         "cannot read bank"},
        {{dir.file("none.wav"), cGroundTruth, "--note", "36", "--save-bank", out}, 1, "none.wav"},
        {{cRecording, cGroundTruth, "--note", "36", "--level-on", "peaks", "--save-bank", out},
         2,
         "--level-on needs 'windows' or 'hits', got 'peaks'"},
    };
    for (const auto& c : cases)
    {
        const QzRunResult run = runProgram(cFit, with(c.args, {"--quiet"}));
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // A refused command must leave no bank behind. A file left by one case would make the
        // later ones fail here as well, so look at the first failure.
        EXPECT_FALSE(fileExists(out)) << c.message;
    }
}

} // namespace
