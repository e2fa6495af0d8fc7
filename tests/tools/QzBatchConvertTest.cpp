// Several recordings in one run of the converter: each converted as alone,
// into a folder, with a summary line each; failures stop no other file.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <string>
#include <vector>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cDrumgen = QZ_DRUMGEN_PROGRAM;

std::string joined(const std::vector<std::string>& args)
{
    std::string text;
    for (const std::string& a : args)
        text += a + " ";
    return text;
}

long linesOf(const std::string& text, const std::string& with)
{
    long count = 0;
    for (std::string::size_type at = text.find(with); at != std::string::npos;
         at = text.find(with, at + 1))
        ++count;
    return count;
}

// Short songs of the generator, each on a kit and groove of its own.
std::vector<std::string> makeSongs(const QzTempDir& dir, int count)
{
    std::vector<std::string> songs;
    for (int k = 0; k < count; ++k)
    {
        const std::string wav = dir.file("in/song" + std::to_string(k) + ".wav");
        const QzRunResult made =
            runProgram(cDrumgen, {wav, dir.file("truth.csv"), "--kit", std::to_string(20 + k),
                                  "--seed", std::to_string(k + 1), "--seconds", "3"});
        EXPECT_EQ(made.exitCode, 0) << made.err;
        songs.push_back(wav);
    }
    return songs;
}

// Twenty files in one run give the MIDI files and CSVs of twenty runs.
TEST(QzBatchConvert, TwentyFilesAsTwentySingleConversions)
{
    QzTempDir dir;
    ASSERT_EQ(runProgram("/bin/mkdir", {dir.file("in")}).exitCode, 0);
    // Five songs, each under four names: twenty files.
    std::vector<std::string> songs;
    for (const std::string& song : makeSongs(dir, 5))
        for (int copy = 0; copy < 4; ++copy)
        {
            songs.push_back(song.substr(0, song.size() - 4) + "-" + std::to_string(copy) + ".wav");
            writeBytes(songs.back(), readBytes(song));
        }
    {
        const std::string folder = dir.file("out/");
        std::vector<std::string> args = songs;
        args.insert(args.end(), {"-o", folder, "--csv-dir", dir.file("csv"), "--threads", "3"});
        const QzRunResult batch = runProgram(cConvert, args);
        ASSERT_EQ(batch.exitCode, 0) << batch.err;
        EXPECT_EQ(linesOf(batch.out, " real time\n"), 20) << batch.out;
        for (std::size_t k = 0; k < songs.size(); ++k)
        {
            std::string name = songs[k].substr(songs[k].find_last_of('/') + 1);
            name.resize(name.size() - 4);
            EXPECT_EQ(linesOf(batch.out, name + ".wav: "), 1) << batch.out;
            const QzRunResult single =
                runProgram(cConvert, {songs[k], "-o", dir.file("single.mid"), "--csv",
                                      dir.file("single.csv"), "-q"});
            ASSERT_EQ(single.exitCode, 0) << single.err;
            EXPECT_EQ(readBytes(folder + name + ".mid"), readBytes(dir.file("single.mid"))) << name;
            EXPECT_EQ(readBytes(dir.file("csv/" + name + ".csv")),
                      readBytes(dir.file("single.csv")))
                << name;
        }
    }
}

// A file that cannot be converted gets its line and leaves nothing; the
// others are written all the same, and the run says that some failed.
TEST(QzBatchConvert, AFailingFileStopsNoOther)
{
    QzTempDir dir;
    ASSERT_EQ(runProgram("/bin/mkdir", {dir.file("in")}).exitCode, 0);
    const std::vector<std::string> songs = makeSongs(dir, 2);
    writeBytes(dir.file("in/noise.wav"), std::vector<std::uint8_t>(100, 'x'));
    const QzRunResult run =
        runProgram(cConvert, {songs[0], dir.file("in/noise.wav"), dir.file("in/gone.wav"), songs[1],
                              "-o", dir.file("out/"), "-q"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find("'" + dir.file("in/noise.wav") + "'"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(dir.file("in/gone.wav")), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("2 of 4 files failed; the others are written"), std::string::npos)
        << run.err;
    EXPECT_EQ(linesOf(run.out, " real time\n"), 2) << run.out;
    EXPECT_TRUE(fileExists(dir.file("out/song0.mid")));
    EXPECT_TRUE(fileExists(dir.file("out/song1.mid")));
    EXPECT_FALSE(fileExists(dir.file("out/noise.mid")));
    EXPECT_FALSE(fileExists(dir.file("out/gone.mid")));
}

// On a terminal one bar counts all files (none of its own for each), and
// each summary line takes the bar's place.
TEST(QzBatchConvert, OneProgressBarForAllFiles)
{
    const std::string script = "/usr/bin/script";
    if (!fileExists(script))
        GTEST_SKIP() << "no " << script << " to give the converter a terminal";
    QzTempDir dir;
    ASSERT_EQ(runProgram("/bin/mkdir", {dir.file("in")}).exitCode, 0);
    const std::vector<std::string> songs = makeSongs(dir, 3);
    std::string command = cConvert;
    for (const std::string& song : songs)
        command += " '" + song + "'";
    command += " -o '" + dir.file("out/") + "'";
    const QzRunResult run = runProgram(script, {"-qec", command, "/dev/null"});
    ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("] 100%  3 of 3 files"), std::string::npos) << run.out;
    EXPECT_FALSE(std::regex_search(run.out, std::regex("[0-9.]+ of [0-9.]+ s ")))
        << "a bar of one file's seconds\n"
        << run.out;
    // Only the last bar stays on the screen as a line of its own.
    EXPECT_EQ(linesOf(run.out, "files\033[K\r\n"), 1) << run.out;
    // Each summary begins a line, or the bar's line once the bar is erased.
    for (int k = 0; k < 3; ++k)
    {
        const std::string::size_type at = run.out.find("song" + std::to_string(k) + ".wav: ");
        ASSERT_NE(at, std::string::npos) << run.out;
        EXPECT_TRUE(at == 0 || run.out[at - 1] == '\n' ||
                    (at >= 4 && run.out.compare(at - 4, 4, "\r\033[K") == 0))
            << "the summary in the bar's place\n"
            << run.out;
    }
}

TEST(QzBatchConvert, RefusesWhatCannotBeDoneForSeveralFiles)
{
    QzTempDir dir;
    ASSERT_EQ(runProgram("/bin/mkdir", {dir.file("in")}).exitCode, 0);
    const std::vector<std::string> songs = makeSongs(dir, 2);
    const std::string other = dir.file("song0.flac");
    writeBytes(other, readBytes(songs[0]));
    struct Case
    {
        std::vector<std::string> args;
        std::string said;
    };
    const std::string out = dir.file("out/");
    const std::vector<Case> cases = {
        {{songs[0], songs[1], "-o", dir.file("x.mid")},
         "several inputs need a folder for their MIDI files: give -o OUTDIR/"},
        {{songs[0], other, "-o", out},
         "'" + songs[0] + "' and '" + other + "' would both write '" + out + "song0.mid'"},
        {{songs[0], songs[1], "-o", out, "--csv", dir.file("x.csv")}, "--csv (give --csv-dir DIR)"},
        {{songs[0], songs[1], "-o", out, "--audio-out", dir.file("x.wav")}, "--audio-out works"},
        {{songs[0], "-", "-o", out}, "standard input ('-') cannot be one of several inputs"},
        {{songs[0], "-o", dir.file("x.mid"), "--csv-dir", dir.file("csv")},
         "no MIDI file to write"},
        {{songs[0], "--csv-dir", dir.file("csv")}, "no MIDI file to write"},
    };
    for (const Case& c : cases)
    {
        const QzRunResult run = runProgram(cConvert, c.args);
        EXPECT_EQ(run.exitCode, 2) << joined(c.args) << run.err;
        EXPECT_NE(run.err.find(c.said), std::string::npos) << joined(c.args) << run.err;
    }
    EXPECT_FALSE(fileExists(out)) << "nothing is made for a refused command line";

    // One input into a folder is a batch of one.
    const QzRunResult one = runProgram(cConvert, {songs[1], "-o", out, "-q"});
    ASSERT_EQ(one.exitCode, 0) << one.err;
    EXPECT_TRUE(fileExists(out + "song1.mid"));
}

} // namespace
