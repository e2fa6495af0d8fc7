// The tools never lose a file the user gave them: an output that is an input
// or another output, however its path is spelled, is refused before anything
// is read; a run's outputs appear together or not at all, also when a signal
// ends it.
#include "QzUserFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// One spelling of an output that is an input or another output. "@" in an
// argument stands for the folder's absolute path. --force lets a MIDI file
// be named like audio (or a CSV like MIDI), which is otherwise refused as a
// slip before any file is looked at.
struct QzClash
{
    const char* name;
    // True runs the fitting tool. When false, the test picks the program from the start of name,
    // so renaming a case can change which tool it runs.
    bool fit;
    std::vector<std::string> args;
    // Both files the one line names, as given.
    const char* output;
    // Matched with a quote on both sides, so it must be the exact spelling the message uses, while
    // output is matched by its ending and may be just the tail of a path.
    const char* other;
};

// GoogleTest prints a failing case's parameter through this operator; without it the struct would
// be shown as raw bytes.
std::ostream& operator<<(std::ostream& out, const QzClash& clash)
{
    return out << clash.name;
}

// Each name becomes part of a test's name, so it must be unique and hold only letters, digits and
// underscores. The "@" cases give output as "/in.wav" because the folder's path is known only at
// run time.
const QzClash cClashes[] = {
    {"ConvertOutputWithDotSlash",
     false,
     {"in.wav", "-o", "./in.wav", "--force"},
     "./in.wav",
     "in.wav"},
    {"ConvertOutputAbsolute", false, {"in.wav", "-o", "@/in.wav", "--force"}, "/in.wav", "in.wav"},
    {"ConvertOutputThroughParent",
     false,
     {"in.wav", "-o", "sub/../in.wav", "--force"},
     "sub/../in.wav",
     "in.wav"},
    {"ConvertOutputALinkToTheInput",
     false,
     {"in.wav", "-o", "link.wav", "--force"},
     "link.wav",
     "in.wav"},
    {"ConvertAudioOutALinkToTheInput",
     false,
     {"in.wav", "-o", "x.mid", "--audio-out", "link.wav"},
     "link.wav",
     "in.wav"},
    {"ConvertOutputIsTheBank",
     false,
     {"--bank", "bank.fxb", "in.wav", "-o", "bank.fxb"},
     "bank.fxb",
     "bank.fxb"},
    {"ConvertOutputIsTheBanksOffsets",
     false,
     {"--bank", "bank.fxb", "in.wav", "-o", "bank.fxb.offsets"},
     "bank.fxb.offsets",
     "bank.fxb.offsets"},
    {"ConvertCsvALinkToTheBank",
     false,
     {"--bank", "bank.fxb", "in.wav", "-o", "x.mid", "--csv", "banklink"},
     "banklink",
     "bank.fxb"},
    {"ConvertSavedBankIsTheInput",
     false,
     {"in.wav", "-o", "x.mid", "--save-bank", "./in.wav"},
     "./in.wav",
     "in.wav"},
    {"ConvertTwoNewOutputsOneFile",
     false,
     {"in.wav", "-o", "new.mid", "--csv", "sub/../new.mid", "--force"},
     "sub/../new.mid",
     "new.mid"},
    {"ConvertSessionOutputIsATrack",
     false,
     {"--track", "in.wav=0", "--track", "truth.csv=1", "-o", "./in.wav", "--force"},
     "./in.wav",
     "in.wav"},
    {"FitSavedBankIsTheRecording",
     true,
     {"in.wav", "truth.csv", "--save-bank", "in.wav"},
     "in.wav",
     "in.wav"},
    {"FitSavedBankIsTheTruth",
     true,
     {"in.wav", "truth.csv", "--save-bank", "./truth.csv"},
     "./truth.csv",
     "truth.csv"},
    {"FitSavedPresetIsTheRecording",
     true,
     {"in.wav", "truth.csv", "--save-preset", "link.wav"},
     "link.wav",
     "in.wav"},
    {"FitJudgedRecording",
     true,
     {"in.wav", "truth.csv", "--judge", "sub/../in.wav", "truth.csv", "--save-bank", "@/in.wav"},
     "/in.wav",
     "in.wav"},
    {"FitSessionTrack",
     true,
     {"--bank", "bank.fxb", "--track", "in.wav=0", "truth.csv", "--save-bank", "./in.wav"},
     "./in.wav",
     "in.wav"},
    {"FitBankAndPresetOneFile",
     true,
     {"in.wav", "truth.csv", "--save-bank", "x.fxb", "--save-preset", "./x.fxb"},
     "./x.fxb",
     "x.fxb"},
    {"FitPresetIsTheSavedBanksOffsets",
     true,
     {"in.wav", "truth.csv", "--save-bank", "x.fxb", "--save-preset", "x.fxb.offsets"},
     "x.fxb.offsets",
     "x.fxb.offsets"},
    {"FitSavedPresetIsTheStartingBank",
     true,
     {"in.wav", "truth.csv", "--bank", "bank.fxb", "--save-preset", "banklink"},
     "banklink",
     "bank.fxb"},
    {"ConvertSavedPresetIsTheBank",
     false,
     {"--bank", "bank.fxb", "--save-preset", "./bank.fxb"},
     "./bank.fxb",
     "bank.fxb"},
    {"DrumgenRecordingAndTruthOneFile",
     false,
     {"song.wav", "./song.wav"},
     "./song.wav",
     "song.wav"},
    {"JudgeScaledCopyIsTheInput",
     false,
     {"--scale-peak", "-6", "in.wav", "link.wav"},
     "link.wav",
     "in.wav"},
};

class QzOutputClash : public testing::TestWithParam<QzClash>
{
};

TEST_P(QzOutputClash, IsRefusedInOneLineWithNothingWritten)
{
    const QzClash& clash = GetParam();
    // Built anew for each case, so a tool that does overwrite something cannot disturb the next
    // case.
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    std::vector<std::string> args;
    // Taken by copy because the "@" is replaced in it while the shared table stays as it is. With
    // a folder at /tmp/a, "@/in.wav" becomes "/tmp/a/in.wav".
    for (std::string arg : clash.args)
    {
        if (!arg.empty() && arg[0] == '@')
            arg = folder.path() + arg.substr(1);
        args.push_back(arg);
    }
    const std::string name = clash.name;
    // The order matters: fit is looked at first, so "FitJudgedRecording" runs the fitting tool,
    // and the prefixes choose among the rest. "JudgeScaledCopyIsTheInput" gets the judge, and a
    // name with neither prefix gets the converter. The numbers 7 and 5 are the prefixes' lengths
    // and must change with them.
    const std::string program = clash.fit                            ? cFit
                                : name.compare(0, 7, "Drumgen") == 0 ? cDrumgen
                                : name.compare(0, 5, "Judge") == 0   ? cJudge
                                                                     : cConvert;
    if (clash.fit)
        args.insert(args.end(), cQuickFit.begin(), cQuickFit.end());
    // Taken once the folder is filled and before the tool starts. Two maps are equal only if their
    // keys and values agree, so an added or missing entry fails the comparison as a changed one
    // does.
    const std::map<std::string, std::string> before = snapshot(folder.path());
    const QzChildResult result = runIn(folder.path(), program, args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(linesOf(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("is the same file as"), std::string::npos) << result.err;
    // Only the closing quote is asked for, so that "/in.wav" matches the end of an absolute path
    // whose beginning differs from run to run.
    EXPECT_NE(result.err.find(std::string(clash.output) + "'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("'" + std::string(clash.other) + "'"), std::string::npos)
        << result.err;
    EXPECT_EQ(snapshot(folder.path()), before) << "nothing written, nothing changed";
}

// The last argument names each test after its case instead of its index, so a failure can be found
// in the table and run alone by that name.
INSTANTIATE_TEST_SUITE_P(EverySpelling, QzOutputClash, testing::ValuesIn(cClashes),
                         [](const testing::TestParamInfo<QzClash>& info)
                         { return std::string(info.param.name); });

// A bank is a settings file read whole before anything is written: saving
// into it (through any spelling) edits it in place, as the bank remake does.
TEST(QzOutputClash, BankSavedIntoItselfIsEditedInPlace)
{
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    // Both files are read before the first run, as the two runs treat them differently: the
    // converter changes the bank and leaves the offsets, then the fitting tool changes the
    // offsets.
    const std::string bank = readText(folder.file("bank.fxb"));
    const std::string offsets = readText(folder.file("bank.fxb.offsets"));
    QzChildResult result = runIn(folder.path(), cConvert,
                                 {"-q", "--bank", "bank.fxb", "--program", "5", "--name", "Edited",
                                  "--save-bank", "banklink"});
    // Stops here on failure, since the fit below starts from the bank this run edited.
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(readText(folder.file("bank.fxb")), bank);
    EXPECT_NE(readText(folder.file("bank.fxb")).find("Edited"), std::string::npos);
    EXPECT_EQ(readText(folder.file("bank.fxb.offsets")), offsets) << "the converter keeps them";

    // Fits into the bank just edited, this time named as "./bank.fxb" rather than through the
    // link. The offsets read at the start still serve for comparison because the check above found
    // them unchanged.
    std::vector<std::string> fit{"in.wav",    "truth.csv", "--bank",      "bank.fxb",
                                 "--program", "5",         "--save-bank", "./bank.fxb"};
    fit.insert(fit.end(), cQuickFit.begin(), cQuickFit.end());
    result = runIn(folder.path(), cFit, fit);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string fitted = readText(folder.file("bank.fxb.offsets"));
    EXPECT_NE(fitted, offsets) << "program 5's offsets written in";
    EXPECT_NE(fitted.find("program 1"), std::string::npos) << "the other programs' kept";
}

// The fitting tool's outputs, one of which cannot be written: none appears.
struct QzFitFailure
{
    const char* name;
    // Just the options that name outputs; the test puts the recording and truth before them and
    // the quick search settings after.
    std::vector<std::string> outputs;
    // Text looked for within the single error line, so it can be a fragment of the message.
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const QzFitFailure& failure)
{
    return out << failure.name;
}

class QzFitOutputsTogether : public testing::TestWithParam<QzFitFailure>
{
};

TEST_P(QzFitOutputsTogether, AppearAllOrNone)
{
    const QzFitFailure& failure = GetParam();
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    // Made before the snapshot, so it counts as part of the folder's first state. It stands where
    // the offsets of a bank saved as x.fxb would go; the /dev/full case saves no such bank.
    mkdir(folder.file("x.fxb.offsets").c_str(), 0755);
    std::vector<std::string> args{"in.wav", "truth.csv"};
    args.insert(args.end(), failure.outputs.begin(), failure.outputs.end());
    args.insert(args.end(), cQuickFit.begin(), cQuickFit.end());
    const std::map<std::string, std::string> before = snapshot(folder.path());
    const QzChildResult result = runIn(folder.path(), cFit, args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(linesOf(result.err), 1) << result.err;
    EXPECT_NE(result.err.find(failure.reason), std::string::npos) << result.err;
    EXPECT_EQ(snapshot(folder.path()), before) << "no output, no temporary file";
}

// In both cases p.fxp could be written by itself, so it would be left over if outputs were put in
// place one at a time. Writes to /dev/full fail with ENOSPC; in the second case x.fxb is free too,
// and only its offsets are blocked.
INSTANTIATE_TEST_SUITE_P(
    OneCannotBeWritten, QzFitOutputsTogether,
    testing::Values(QzFitFailure{"BankOnAFullDevice",
                                 {"--save-preset", "p.fxp", "--save-bank", "/dev/full"},
                                 "No space left on device"},
                    QzFitFailure{"OffsetsWhereAFolderIs",
                                 {"--save-preset", "p.fxp", "--save-bank", "x.fxb"},
                                 "is a directory"}),
    [](const testing::TestParamInfo<QzFitFailure>& info) { return std::string(info.param.name); });

// The generator's recording and truth: when the truth cannot be written,
// the recording does not appear either (the demo and a song alike).
TEST(QzOutputsTogether, GeneratedRecordingNeedsItsTruth)
{
    // The empty list runs the generator without options, for the demo; the other asks for a song.
    // Each turn gets a folder of its own, so leftovers of one mode cannot show up in the other.
    for (const std::vector<std::string>& mode :
         {std::vector<std::string>{}, std::vector<std::string>{"--kit", "0", "--seconds", "3"}})
    {
        QzTempDir dir;
        mkdir(dir.file("truth.csv").c_str(), 0755);
        std::vector<std::string> args{"song.wav", "truth.csv"};
        args.insert(args.end(), mode.begin(), mode.end());
        const QzChildResult result = runIn(dir.path(), cDrumgen, args);
        EXPECT_EQ(result.exitCode, 1) << result.err;
        EXPECT_NE(result.err.find("'truth.csv': it is a directory"), std::string::npos)
            << result.err;
        // Compares the whole listing, so song.wav or a temporary file under any listed name would
        // fail it.
        EXPECT_EQ(dir.list(), std::vector<std::string>{"truth.csv"}) << "nothing else appeared";
    }
}

// A WAV header for a stream of mono float samples of unknown length.
std::vector<std::uint8_t> streamingWavHeader()
{
    std::vector<std::uint8_t> header;
    // Copies exactly four characters, so each tag must have four; "fmt " needs its trailing space.
    const auto text = [&](const char* t) { header.insert(header.end(), t, t + 4); };
    // Writes the lowest byte first, as WAV requires, whatever the host's byte order: 44100 is
    // 0xAC44 and comes out as 44 AC 00 00.
    const auto u32 = [&](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v)
    {
        header.push_back(static_cast<std::uint8_t>(v));
        header.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // The largest value stands in for a length not known in advance, here and for the data chunk,
    // so that the reader goes on until the stream ends.
    u32(0xFFFFFFFFu);
    text("WAVE");
    text("fmt ");
    // Size of the format fields that follow: 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes.
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(44100);
    // Bytes per second: 44100 frames of one 4-byte sample, 176400. The next two fields must agree
    // with it: 4 bytes a frame, 32 bits a sample.
    u32(44100 * 4);
    u16(4);
    u16(32);
    text("data");
    u32(0xFFFFFFFFu);
    return header;
}

// Sets found to the first match and leaves it alone when there is none, so the caller's string is
// meaningful only after true.
bool anyTemporary(const std::string& folder, std::string& found)
{
    for (const auto& entry : snapshot(folder))
        if (entry.first.find(".partial-") != std::string::npos)
        {
            found = entry.first;
            return true;
        }
    return false;
}

class QzInterruptedRun : public testing::TestWithParam<int>
{
};

// The converter reads its recording from a pipe the test holds open, so that
// the signal comes while every output is being written.
TEST_P(QzInterruptedRun, LeavesNoTemporaryFileAndThePreviousOutputs)
{
    const int signal = GetParam();
    QzTempDir dir;
    // Known old contents let the end of the test tell a kept output from one that was replaced,
    // cut short or removed.
    for (const char* name : {"out.mid", "out.csv", "out.wav"})
        writeBytes(dir.file(name), {'o', 'l', 'd'});
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    QzChild child(dir.path(), cConvert,
                  {"-", "-o", "out.mid", "--csv", "out.csv", "--audio-out", "out.wav"},
                  pipeEnds[0]);
    // With the test's own copy of the read end closed, a child that dies early makes the write
    // below fail instead of blocking for good on a full pipe.
    close(pipeEnds[0]);
    std::vector<std::uint8_t> audio = streamingWavHeader();
    // The added bytes are zero, which as floats is 0.0. With the 44-byte header this makes 176444
    // bytes, more than a Linux pipe holds by default (65536), so the write returns only after the
    // child has read a good part.
    audio.resize(audio.size() + 44100 * 4); // a second of silence
    ASSERT_EQ(write(pipeEnds[1], audio.data(), audio.size()), static_cast<ssize_t>(audio.size()));
    // Every output's temporary file is there before the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int temporaries = 0;
    // Polls, since the child gives no sign when its files are open. The count starts again from
    // zero each turn, and the deadline keeps a child that never makes three from hanging the test.
    while (temporaries < 3 && std::chrono::steady_clock::now() < deadline)
    {
        temporaries = 0;
        for (const auto& entry : snapshot(dir.path()))
            temporaries += entry.first.find(".partial-") != std::string::npos ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Does not stop the test on failure, so the child is still signalled and waited for.
    EXPECT_EQ(temporaries, 3);
    // Never kill(-1): a failed fork signals no one.
    ASSERT_GT(child.getPid(), 0);
    ASSERT_EQ(kill(child.getPid(), signal), 0);
    const QzChildResult result = child.wait();
    // Closed only after the child has ended. Closing it sooner would give the converter its end of
    // input, and it could finish normally and replace the outputs before the signal took effect.
    close(pipeEnds[1]);
    EXPECT_EQ(result.signal, signal) << "ends as the signal ends a program: " << result.err;
    std::string left;
    EXPECT_FALSE(anyTemporary(dir.path(), left)) << "left behind: " << left;
    for (const char* name : {"out.mid", "out.csv", "out.wav"})
        EXPECT_EQ(readText(dir.file(name)), "old") << name;
}

INSTANTIATE_TEST_SUITE_P(EachEndingSignal, QzInterruptedRun,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const testing::TestParamInfo<int>& info)
                         {
                             // A signal without a branch here falls through to "Pipe", so one
                             // added to the list above needs its own name or it would clash with
                             // SIGPIPE's.
                             return std::string(info.param == SIGINT    ? "Int"
                                                : info.param == SIGTERM ? "Term"
                                                : info.param == SIGHUP  ? "Hup"
                                                : info.param == SIGQUIT ? "Quit"
                                                                        : "Pipe");
                         });

} // namespace
