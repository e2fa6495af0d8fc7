// The tools never lose a file the user gave them: an output that is an input
// or another output, however its path is spelled, is refused before anything
// is read; a run's outputs appear together or not at all, also when a signal
// ends it; and files that are damaged, endless or odd get one line that
// names the file and the reason, or the documented warning.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <limits>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace
{

// QzChild changes folder before it calls execv, so a relative program path would be looked up from
// the tool's folder and not from the one the tests were started in.
const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cFit = QZ_FIT_PROGRAM;
const std::string cDrumgen = QZ_DRUMGEN_PROGRAM;
const std::string cJudge = QZ_JUDGE_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;
const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;
const std::string cDrumBank = QZ_DRUM_BANK;

// The fitting tool's shortest search.
const std::vector<std::string> cQuickFit = {"--note", "36",       "--explore", "1", "--rounds",
                                            "1",      "--passes", "1",         "-q"};

// How a tool ended and what it printed. Either exitCode is set and signal is 0, or signal is set
// and exitCode stays -1; if the child could not be forked or waited for, both keep their defaults.
struct QzChildResult
{
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string err;
    std::string out;
};

// A file that cannot be opened reads as empty text, so a test that expects contents also fails
// when the file is gone.
std::string readText(const std::string& path)
{
    const std::vector<std::uint8_t> bytes = readBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// A tool run in a folder of its own, so that relative paths are spelled from
// there; standard input from a descriptor (or /dev/null).
class QzChild
{
public:
    // In the parent this returns right after the fork, so a test can feed or signal the tool while
    // it runs; wait() then collects it. If the fork fails, pid is -1 and wait() returns a result
    // with the defaults.
    QzChild(const std::string& folder, const std::string& program,
            const std::vector<std::string>& args, int input = -1)
    {
        // The strings and the argument array are built before the fork, which leaves the child
        // with little more than system calls before execv. argv points into the strings of all, so
        // all must stay unchanged after the loop.
        const std::string outPath = capture.file("out"), errPath = capture.file("err");
        std::vector<std::string> all{program};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all)
            argv.push_back(&a[0]);
        argv.push_back(nullptr);
        pid = fork();
        if (pid != 0)
            return;
        // The child: no core file from SIGQUIT, the signals as a shell
        // leaves them.
        const struct rlimit noCore = {0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        // An ignored signal stays ignored across execv, and FlacFromAPipeIsRefusedAsSuch ignores
        // SIGPIPE in this process. Without the reset a tool started later would inherit that.
        for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
            std::signal(s, SIG_DFL);
        const int in = input >= 0 ? input : open("/dev/null", O_RDONLY);
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // Any failed step ends the child with 127, the code a shell uses for a command it cannot
        // start, which is none of the codes the tests expect. _exit skips the exit handlers and
        // stream buffers copied from the test process.
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 ||
            dup2(err, 2) < 0 || chdir(folder.c_str()) != 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        _exit(127);
    }

    // Usable only until wait(), which sets it to -1: kill with -1 would signal every process the
    // user may reach.
    pid_t getPid() const { return pid; }

    QzChildResult wait()
    {
        QzChildResult result;
        int status = 0;
        // The test for a positive pid matters after a failed fork or a second wait(): waitpid with
        // -1 would wait for any child of the test process.
        if (pid > 0 && waitpid(pid, &status, 0) == pid)
        {
            if (WIFEXITED(status))
                result.exitCode = WEXITSTATUS(status);
            // The signal is kept apart from the exit code, so a tool that catches a signal and
            // then exits normally can be told from one that the signal ended.
            if (WIFSIGNALED(status))
                result.signal = WTERMSIG(status);
        }
        pid = -1;
        result.out = readText(capture.file("out"));
        result.err = readText(capture.file("err"));
        return result;
    }

private:
    // Apart from the folder the tool runs in, so the captured streams never show up in a snapshot
    // of that folder.
    QzTempDir capture;
    pid_t pid = -1;
};

// Runs a tool to its end with nothing on standard input. The temporary QzChild, and the capture
// folder with it, lives until the result has been copied out.
QzChildResult runIn(const std::string& folder, const std::string& program,
                    const std::vector<std::string>& args)
{
    return QzChild(folder, program, args).wait();
}

// Counts newline characters, so a message counts as one line only if it ends in a newline, and an
// unfinished last line is not counted.
long linesOf(const std::string& text)
{
    return static_cast<long>(std::count(text.begin(), text.end(), '\n'));
}

// Every name in a folder tree with what it holds: a file's bytes, a link's
// text, a folder's mark.
std::map<std::string, std::string> snapshot(const std::string& folder)
{
    std::map<std::string, std::string> all;
    const std::string listing = folder + "/";
    // Folders still to visit, relative to the top and ending in a slash, so that a name can simply
    // be appended: "sub/" and "a" give the key "sub/a". The empty string is the top folder itself.
    std::vector<std::string> pending{""};
    while (!pending.empty())
    {
        const std::string relative = pending.back();
        pending.pop_back();
        DIR* d = opendir((listing + relative).c_str());
        if (d == nullptr)
            continue;
        while (dirent* entry = readdir(d))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string path = relative + name;
            struct stat status;
            // lstat describes the link and not its target, so a link that was replaced by a plain
            // file shows as a change. A name that has vanished since readdir is passed over, which
            // happens when the folder is looked at while a tool is working in it.
            if (lstat((listing + path).c_str(), &status) != 0)
                continue;
            if (S_ISDIR(status.st_mode))
            {
                all[path] = "<folder>";
                pending.push_back(path + "/");
            }
            else if (S_ISLNK(status.st_mode))
            {
                char text[4096];
                const ssize_t length = readlink((listing + path).c_str(), text, sizeof(text));
                // readlink adds no terminating NUL, so the text is built from the length it
                // returns; a failure, -1, gives an empty text.
                all[path] = "<link>" + std::string(text, length > 0 ? length : 0);
            }
            else
                all[path] = readText(listing + path);
        }
        closedir(d);
    }
    return all;
}

// Writes mono 32-bit float audio.
void writeFloatAudio(const std::string& path, const std::vector<float>& samples, int format,
                     int rate = 44100)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = 1;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // A fatal assertion leaves only this function, so the test goes on without the file but is
    // marked as failed.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // By default libsndfile adds a PEAK chunk to float WAV and AIFF files. It would hold a maximum
    // taken over samples that some tests make infinite or NaN.
    sf_command(file, SFC_SET_ADD_PEAK_CHUNK, nullptr, SF_FALSE);
    sf_writef_float(file, samples.data(), static_cast<sf_count_t>(samples.size()));
    sf_close(file);
}

// The demo recording as mono samples. A stereo file is reduced to its left channel.
std::vector<float> demoSamples()
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(cRecording.c_str(), SFM_READ, &info);
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    if (file != nullptr)
    {
        sf_readf_float(file, samples.data(), info.frames);
        sf_close(file);
    }
    // Works in place: sample f is taken from 2 * f, which never lies before f, so no value is read
    // after it was overwritten. Samples 0, 1 and 2 come from 0, 2 and 4; the resize below drops
    // the leftover second half.
    if (info.channels == 2)
        for (std::size_t f = 0; f < samples.size() / 2; ++f)
            samples[f] = samples[2 * f];
    samples.resize(static_cast<std::size_t>(info.frames));
    return samples;
}

// A folder with the user's files: the recording, its truth, a bank with the
// offsets beside it, a subfolder and links to the recording and the bank.
class QzUserFolder
{
public:
    // The tools get copies, so a run that does overwrite an input damages the copy and not the
    // demo file that the other tests need.
    QzUserFolder()
    {
        writeBytes(dir.file("in.wav"), readBytes(cRecording));
        writeBytes(dir.file("truth.csv"), readBytes(cGroundTruth));
        writeBytes(dir.file("bank.fxb"), readBytes(cDrumBank));
        writeBytes(dir.file("bank.fxb.offsets"), readBytes(cDrumBank + ".offsets"));
        mkdir(dir.file("sub").c_str(), 0755);
        // The link texts are relative and resolve from the folder that holds the links, so they
        // lead to the copies beside them.
        symlink("in.wav", dir.file("link.wav").c_str());
        symlink("bank.fxb", dir.file("banklink").c_str());
    }
    const std::string& path() const { return dir.path(); }
    std::string file(const std::string& name) const { return dir.file(name); }

private:
    QzTempDir dir;
};

// One spelling of an output that is an input or another output. "@" in an
// argument stands for the folder's absolute path.
struct QzClash
{
    // Also the name of the generated test, so it has to be unique and made of letters, digits and
    // underscores. When fit is false, its beginning chooses the program: "Drumgen", "Judge", or
    // anything else for the converter.
    const char* name;
    bool fit;
    std::vector<std::string> args;
    // Both files the one line names, as given.
    const char* output;
    const char* other;
};

// GoogleTest prints a parameter through this operator; without it a failure would show the raw
// bytes of the struct.
std::ostream& operator<<(std::ostream& out, const QzClash& clash)
{
    return out << clash.name;
}

// The pairs differ in what gives them away. Most name an existing file by another path or through
// a link; some outputs hit the offsets file that belongs to a bank without being named on the
// command line; and some, such as new.mid and sub/../new.mid, do not exist yet, so there is no
// file on disk to compare.
const QzClash cClashes[] = {
    {"ConvertOutputWithDotSlash", false, {"in.wav", "-o", "./in.wav"}, "./in.wav", "in.wav"},
    {"ConvertOutputAbsolute", false, {"in.wav", "-o", "@/in.wav"}, "/in.wav", "in.wav"},
    {"ConvertOutputThroughParent",
     false,
     {"in.wav", "-o", "sub/../in.wav"},
     "sub/../in.wav",
     "in.wav"},
    {"ConvertOutputALinkToTheInput", false, {"in.wav", "-o", "link.wav"}, "link.wav", "in.wav"},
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
     {"in.wav", "-o", "new.mid", "--csv", "sub/../new.mid"},
     "sub/../new.mid",
     "new.mid"},
    {"ConvertSessionOutputIsATrack",
     false,
     {"--track", "in.wav=0", "--track", "truth.csv=1", "-o", "./in.wav"},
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
    {"FitSavedBankIsTheStartingBank",
     true,
     {"in.wav", "truth.csv", "--bank", "bank.fxb", "--save-bank", "banklink"},
     "banklink",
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

// Runs one clash in a fresh user folder and expects exit code 1, a single line that names both
// paths, and a folder that is the same before and after.
TEST_P(QzOutputClash, IsRefusedInOneLineWithNothingWritten)
{
    const QzClash& clash = GetParam();
    QzUserFolder folder;
    std::vector<std::string> args;
    // Each argument is copied because "@" is replaced by a path known only now: "@/in.wav" becomes
    // the temporary folder's path followed by "/in.wav".
    for (std::string arg : clash.args)
    {
        if (!arg.empty() && arg[0] == '@')
            arg = folder.path() + arg.substr(1);
        args.push_back(arg);
    }
    const std::string name = clash.name;
    const std::string program = clash.fit                            ? cFit
                                : name.compare(0, 7, "Drumgen") == 0 ? cDrumgen
                                : name.compare(0, 5, "Judge") == 0   ? cJudge
                                                                     : cConvert;
    // Should a clash go unnoticed, the tool would start fitting; the shortest search keeps such a
    // failing case brief.
    if (clash.fit)
        args.insert(args.end(), cQuickFit.begin(), cQuickFit.end());
    const std::map<std::string, std::string> before = snapshot(folder.path());
    const QzChildResult result = runIn(folder.path(), program, args);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(linesOf(result.err), 1) << result.err;
    EXPECT_NE(result.err.find("is the same file as"), std::string::npos) << result.err;
    // Only the closing quote is part of the search, so "/in.wav" also matches the end of the
    // absolute path that "@" produced. The other file is matched with both quotes and therefore
    // has to appear exactly as it was given.
    EXPECT_NE(result.err.find(std::string(clash.output) + "'"), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("'" + std::string(clash.other) + "'"), std::string::npos)
        << result.err;
    // The comparison covers names, file bytes and link texts, so it notices a new file, a changed
    // input and a link that was replaced.
    EXPECT_EQ(snapshot(folder.path()), before) << "nothing written, nothing changed";
}

// Test names may hold only letters, digits and underscores, so the generator uses the name field
// and not a path or an argument.
INSTANTIATE_TEST_SUITE_P(EverySpelling, QzOutputClash, testing::ValuesIn(cClashes),
                         [](const testing::TestParamInfo<QzClash>& info)
                         { return std::string(info.param.name); });

// The fitting tool's outputs, one of which cannot be written: none appears.
struct QzFitFailure
{
    const char* name;
    // Output options and their paths, placed between the two input files and the quick search
    // options.
    std::vector<std::string> outputs;
    // Part of the error line that tells why the output could not be written.
    const char* reason;
};

std::ostream& operator<<(std::ostream& out, const QzFitFailure& failure)
{
    return out << failure.name;
}

class QzFitOutputsTogether : public testing::TestWithParam<QzFitFailure>
{
};

// In both cases the preset p.fxp could be written by itself. That it is missing afterwards shows
// that one failed output holds back the others too.
TEST_P(QzFitOutputsTogether, AppearAllOrNone)
{
    const QzFitFailure& failure = GetParam();
    QzUserFolder folder;
    // Saving a bank as x.fxb also needs x.fxb.offsets, and a folder of that name stands in the
    // way. It is made before the snapshot, so it counts as part of the untouched state; the case
    // with /dev/full does not use it.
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

// On Linux /dev/full can be opened, but every write to it fails with "No space left on device".
// That case therefore fails while writing, the other because of what already stands at the path.
INSTANTIATE_TEST_SUITE_P(
    OneCannotBeWritten, QzFitOutputsTogether,
    testing::Values(QzFitFailure{"BankOnAFullDevice",
                                 {"--save-preset", "p.fxp", "--save-bank", "/dev/full"},
                                 "No space left on device"},
                    QzFitFailure{"OffsetsWhereAFolderIs",
                                 {"--save-preset", "p.fxp", "--save-bank", "x.fxb"},
                                 "is a directory"}),
    [](const testing::TestParamInfo<QzFitFailure>& info) { return std::string(info.param.name); });

// A WAV header for a stream of mono float samples of unknown length.
std::vector<std::uint8_t> streamingWavHeader()
{
    std::vector<std::uint8_t> header;
    const auto text = [&](const char* t) { header.insert(header.end(), t, t + 4); };
    const auto u32 = [&](std::uint32_t v)
    {
        // WAV numbers have the low byte first: 44100 is 0xAC44 and is stored as 44 AC 00 00.
        for (int i = 0; i < 4; ++i)
            header.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v)
    {
        header.push_back(static_cast<std::uint8_t>(v));
        header.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    text("RIFF");
    // A writer that streams cannot go back to fill in the sizes, so this field and the data
    // chunk's length both hold the largest value.
    u32(0xFFFFFFFFu);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(44100);
    // Bytes per second, then bytes per frame, then bits per sample: one channel of 4-byte floats
    // makes 176400, 4 and 32. These fields have to agree with the format, channels and rate above
    // them.
    u32(44100 * 4);
    u16(4);
    u16(32);
    text("data");
    u32(0xFFFFFFFFu);
    return header;
}

// Looks through the whole tree for a name with ".partial-" in it. found is set only when the
// result is true.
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
    // Known old contents let the end of the test tell an output that was left alone from one that
    // was replaced, emptied or deleted.
    for (const char* name : {"out.mid", "out.csv", "out.wav"})
        writeBytes(dir.file(name), {'o', 'l', 'd'});
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    QzChild child(dir.path(), cConvert,
                  {"-", "-o", "out.mid", "--csv", "out.csv", "--audio-out", "out.wav"},
                  pipeEnds[0]);
    // From here on the tool alone holds the read end, so a write after its death fails at once and
    // cannot block for good.
    close(pipeEnds[0]);
    std::vector<std::uint8_t> audio = streamingWavHeader();
    audio.resize(audio.size() + 44100 * 4); // a second of silence
    // With the usual Linux pipe capacity of 65536 bytes, these 176444 bytes do not fit at once:
    // write returns only after the tool has read at least 110908 of them, so by then it is well
    // into its input.
    ASSERT_EQ(write(pipeEnds[1], audio.data(), audio.size()), static_cast<ssize_t>(audio.size()));
    // Every output's temporary file is there before the signal.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int temporaries = 0;
    while (temporaries < 3 && std::chrono::steady_clock::now() < deadline)
    {
        // Counted afresh on each pass, as the three files need not appear at the same moment. The
        // deadline ends the loop if they never do.
        temporaries = 0;
        for (const auto& entry : snapshot(dir.path()))
            temporaries += entry.first.find(".partial-") != std::string::npos ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Not a fatal check, so that the child is still signalled and waited for when the count is
    // wrong.
    EXPECT_EQ(temporaries, 3);
    // The write end of the pipe is still open here, so the tool has not reached the end of its
    // input and does not finish by itself before the signal.
    ASSERT_EQ(kill(child.getPid(), signal), 0);
    const QzChildResult result = child.wait();
    close(pipeEnds[1]);
    // The tool has to die of the signal itself, as the caller's shell would expect. Cleaning up
    // and then exiting with a code would leave result.signal at 0 and fail here.
    EXPECT_EQ(result.signal, signal) << "ends as the signal ends a program: " << result.err;
    std::string left;
    EXPECT_FALSE(anyTemporary(dir.path(), left)) << "left behind: " << left;
    // All three outputs must still be the earlier ones: a mix of old and new files would mean that
    // the run's outputs had not appeared together.
    for (const char* name : {"out.mid", "out.csv", "out.wav"})
        EXPECT_EQ(readText(dir.file(name)), "old") << name;
}

// These are signals a program can catch and so clean up after. SIGPIPE is sent with kill like the
// others, not caused by a broken pipe.
INSTANTIATE_TEST_SUITE_P(EachEndingSignal, QzInterruptedRun,
                         testing::Values(SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE),
                         [](const testing::TestParamInfo<int>& info)
                         {
                             return std::string(info.param == SIGINT    ? "Int"
                                                : info.param == SIGTERM ? "Term"
                                                : info.param == SIGHUP  ? "Hup"
                                                : info.param == SIGQUIT ? "Quit"
                                                                        : "Pipe");
                         });

// A damaged or odd input, and the one line (or warning) it gives.
struct QzOddInput
{
    // Also the name of the generated test: unique, and made of letters, digits and underscores.
    const char* name;
    // True runs the fitting tool, false the converter.
    bool fit;
    std::vector<std::string> args;
    // 0 where the tool warns and goes on, 1 where it refuses.
    int exitCode;
    const char* says;      // in the standard error
    const char* neverSays; // nor this (empty: no check)
    // 0 means no limit.
    long maxErrBytes;      // the message's length at most
};

std::ostream& operator<<(std::ostream& out, const QzOddInput& input)
{
    return out << input.name;
}

// The odd files of the table, made in the user's folder.
void makeOddFiles(const QzUserFolder& folder)
{
    // clean.wav is built from the same samples as the damaged copies, not copied from the
    // recording, so that the two differ in nothing but the damage.
    std::vector<float> samples = demoSamples();
    // The sample the damaged copy replaces is silence in the clean one.
    samples[1] = 0.0f;
    writeFloatAudio(folder.file("clean.wav"), samples, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    std::vector<float> inf = samples;
    inf[1] = std::numeric_limits<float>::infinity();
    writeFloatAudio(folder.file("inf.wav"), inf, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    writeFloatAudio(folder.file("nan.wav"),
                    std::vector<float>(44100, std::numeric_limits<float>::quiet_NaN()),
                    SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Cut to a tenth: the header still gives the whole length.
    for (const char* kind : {"wav", "aiff", "flac", "ogg"})
    {
        const std::string whole = folder.file(std::string("whole.") + kind);
        const std::string type = kind;
        // FLAC stores integers only and Ogg takes Vorbis here, so just the WAV and AIFF files hold
        // the float samples unchanged.
        writeFloatAudio(whole, samples,
                        type == "wav"    ? SF_FORMAT_WAV | SF_FORMAT_FLOAT
                        : type == "aiff" ? SF_FORMAT_AIFF | SF_FORMAT_FLOAT
                        : type == "flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                         : SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        // The recording lasts 9.5 s, so a tenth of the bytes of a float file holds about 0.95 s.
        // The table expects "it holds 0.9" and leaves the further digits open.
        std::vector<std::uint8_t> bytes = readBytes(whole);
        // An Ogg file cut within its headers, which libsndfile cannot open.
        bytes.resize(type == "ogg" ? 2000 : bytes.size() / 10);
        writeBytes(folder.file(std::string("cut.") + kind), bytes);
    }
    // Offsets beside a bank: a line of 100 KB with an escape and a NUL.
    writeBytes(folder.file("odd.fxb"), readBytes(cDrumBank));
    std::string line = "program 0\n36 \x1b[31m";
    // Long enough to flood the terminal if it were quoted in full, yet far below the 1 MiB limit
    // on offsets files, so the tool has to complain about the line and not about the size.
    line += std::string(100000, 'x');
    // Added as a single character, because a string literal would end at the NUL and add nothing.
    line += '\0';
    line += "tail\n";
    writeBytes(folder.file("odd.fxb.offsets"), std::vector<std::uint8_t>(line.begin(), line.end()));
    writeBytes(folder.file("dir.fxb"), readBytes(cDrumBank));
    mkdir(folder.file("dir.fxb.offsets").c_str(), 0755);
    writeBytes(folder.file("endless.fxb"), readBytes(cDrumBank));
    // /dev/zero never ends and has no useful size to ask for beforehand, so a reader has to stop
    // by itself at its limit.
    symlink("/dev/zero", folder.file("endless.fxb.offsets").c_str());
    symlink("/dev/zero", folder.file("zero.mid").c_str());
    // A bank whose header counts one program, and one that counts 1000.
    std::vector<std::uint8_t> bank = readBytes(cDrumBank);
    for (const auto& counted : {std::make_pair("one.fxb", 1u), std::make_pair("many.fxb", 1000u)})
    {
        // The count is stored with the high byte first: 1000 becomes 00 00 03 E8. Only header
        // bytes change; no program data is added or removed.
        for (int i = 0; i < 4; ++i)
            bank[24 + i] = static_cast<std::uint8_t>(counted.second >> (8 * (3 - i)));
        // Program 0 exists under either count, so the current program cannot be what the tool
        // objects to.
        for (int i = 0; i < 4; ++i)
            bank[28 + i] = 0; // its current program
        writeBytes(folder.file(counted.first), bank);
    }
    // Truth with a byte-order mark, a row given twice and a hit past the end.
    const std::string truth = readText(cGroundTruth);
    // The first data row with its own newline. For "t\nab\ncd\n" the newlines are at 1 and 4, so
    // the row starts at 2, is 3 long and reads "ab\n".
    const std::string firstRow = truth.substr(
        truth.find('\n') + 1, truth.find('\n', truth.find('\n') + 1) - truth.find('\n'));
    writeBytes(folder.file("odd.csv"), {});
    std::ofstream odd(folder.file("odd.csv"), std::ios::binary);
    // The truth has to end in a newline, or the repeated row would run into the last one. The
    // added hit lies at 100 s, which is sample 4410000 at 44100 Hz and far beyond the 9.5 s of the
    // recording. The stream is flushed when it is destroyed at the end of the function, before a
    // tool reads the file.
    odd << "\xEF\xBB\xBF" << truth << firstRow << "100.0,4410000,kick,36,0.8\n";
}

// 418950 samples are 9.5 s at 44100 Hz. In the case of the long odd line, the expected text holds
// a backslash followed by x1B, four printable characters, while the forbidden text is the raw
// escape byte itself: the message may show the escape but must not send it to the terminal.
const QzOddInput cOddInputs[] = {
    {"ConvertInfiniteSample",
     false,
     {"inf.wav", "-o", "o.mid"},
     0,
     "1 of the 418950 samples of 'inf.wav' is NaN or infinite: fed as silence",
     "inf dB",
     0},
    {"ConvertAllNaN",
     false,
     {"nan.wav", "-o", "o.mid"},
     0,
     "every sample of the recording is NaN or infinite",
     "is silent",
     0},
    {"FitInfiniteSample",
     true,
     {"inf.wav", "truth.csv", "--evaluate", "--bank", "bank.fxb", "--program", "1"},
     0,
     "1 of its 418950 samples is NaN or infinite",
     "",
     0},
    {"FitAllNaN",
     true,
     {"nan.wav", "truth.csv", "--evaluate"},
     1,
     "'nan.wav' holds no numbers: every sample is NaN or infinite",
     "",
     0},
    {"ConvertCutWav",
     false,
     {"cut.wav", "-o", "o.mid"},
     0,
     "'cut.wav' is cut short: its header says 9.500 s, it holds 0.9",
     "",
     0},
    {"ConvertCutAiff",
     false,
     {"cut.aiff", "-o", "o.mid"},
     0,
     "'cut.aiff' is cut short: its header says 9.500 s, it holds 0.9",
     "",
     0},
    {"FitCutWav",
     true,
     {"cut.wav", "truth.csv", "--evaluate", "--bank", "bank.fxb", "--program", "1"},
     0,
     "'cut.wav' is cut short: its header says 9.500 s",
     "",
     0},
    {"ConvertCutFlac", false, {"cut.flac", "-o", "o.mid"}, 1, "cut.flac", "psf_fseek", 0},
    {"ConvertCutOgg",
     false,
     {"cut.ogg", "-o", "o.mid"},
     1,
     "cannot read audio file 'cut.ogg': its audio data is damaged or incomplete",
     "",
     0},
    {"FitCutOgg",
     true,
     {"cut.ogg", "truth.csv", "--evaluate"},
     1,
     "cannot read audio file 'cut.ogg': its audio data is damaged or incomplete",
     "",
     0},
    {"FitEndlessTruth",
     true,
     {"in.wav", "/dev/zero", "--evaluate"},
     1,
     "ground truth '/dev/zero' is larger than 64 MiB",
     "",
     0},
    {"FitEndlessMidiTruth",
     true,
     {"in.wav", "zero.mid", "--evaluate"},
     1,
     "ground truth 'zero.mid' is larger than 64 MiB",
     "",
     0},
    {"FitEndlessSessionTruth",
     true,
     {"--bank", "bank.fxb", "--track", "in.wav=1", "/dev/zero", "--evaluate"},
     1,
     "ground truth '/dev/zero' is larger than 64 MiB",
     "",
     0},
    {"ConvertEndlessOffsets",
     false,
     {"--bank", "endless.fxb", "--align", "in.wav", "-o", "o.mid"},
     1,
     "note offsets 'endless.fxb.offsets' is larger than 1 MiB",
     "",
     0},
    {"ConvertOffsetsAFolder",
     false,
     {"--bank", "dir.fxb", "--align", "in.wav", "-o", "o.mid"},
     1,
     "'dir.fxb.offsets': it is a directory",
     "",
     0},
    {"ConvertOffsetsLineLongAndOdd",
     false,
     {"--bank", "odd.fxb", "--align", "in.wav", "-o", "o.mid"},
     1,
     "got '36 \\x1B[31mxxxx",
     "\x1b",
     400},
    {"ConvertManyProgramsInABank",
     false,
     {"--bank", "many.fxb", "--save-bank", "saved.fxb"},
     0,
     "bank 'many.fxb' holds 1000 programs, the plug-in 16: programs 0 to 15 loaded, programs 16 "
     "to 999 dropped",
     "",
     0},
    {"ConvertProgramNotInTheBank",
     false,
     {"--bank", "one.fxb", "--program", "1", "--save-bank", "saved.fxb"},
     1,
     "program 1 is not in bank 'one.fxb': it holds program 0 only",
     "",
     0},
    {"ConvertProgramNameNotInTheBank",
     false,
     {"--bank", "one.fxb", "--program", "Full mix", "--save-bank", "saved.fxb"},
     1,
     "--program Full mix: no program has that name (the programs are 0 \"Drum kit\")",
     "",
     0},
    {"FitProgramNotInTheBank",
     true,
     {"in.wav", "truth.csv", "--bank", "one.fxb", "--program", "1", "--evaluate"},
     1,
     "program 1 is not in bank 'one.fxb'",
     "",
     0},
    {"FitTruthWithMarkTwiceAndPastTheEnd",
     true,
     {"in.wav", "odd.csv", "--evaluate", "--bank", "bank.fxb", "--program", "1"},
     0,
     "ground truth 'odd.csv': 1 hit given twice",
     "",
     0},
    {"FitTruthPastTheEnd",
     true,
     {"in.wav", "odd.csv", "--evaluate", "--bank", "bank.fxb", "--program", "1"},
     0,
     "ground truth 'odd.csv': 1 hit after the end of 'in.wav' (9.500 s) left out",
     "",
     0},
    {"SessionTrackProgramNegative",
     false,
     {"--track", "in.wav=-1", "-o", "o.mid"},
     1,
     "in.wav=-1: program -1: no program has that name",
     "--program",
     0},
    {"ConvertCsvToAFullDevice",
     false,
     {"in.wav", "-o", "o.mid", "--csv", "/dev/full"},
     1,
     "cannot write '/dev/full': No space left on device",
     "",
     0},
};

class QzOddInputs : public testing::TestWithParam<QzOddInput>
{
};

// Every case gets a new folder with the whole set of odd files, so no case sees what another one
// wrote.
TEST_P(QzOddInputs, GiveOneLineOrTheWarning)
{
    const QzOddInput& input = GetParam();
    QzUserFolder folder;
    makeOddFiles(folder);
    const QzChildResult result = runIn(folder.path(), input.fit ? cFit : cConvert, input.args);
    EXPECT_EQ(result.exitCode, input.exitCode) << result.err;
    EXPECT_NE(result.err.find(input.says), std::string::npos) << result.err;
    // Searching for an empty text succeeds at position 0, so without this test a case with nothing
    // to forbid would fail.
    if (*input.neverSays != '\0')
    {
        EXPECT_EQ(result.err.find(input.neverSays), std::string::npos) << result.err;
    }
    if (input.exitCode != 0)
    {
        // Counted from the last message that begins with the tools' common prefix, so warnings
        // printed before the error do not count. What remains has to be the one line of the
        // refusal.
        EXPECT_EQ(linesOf(result.err.substr(result.err.rfind("qztympora-"))), 1) << result.err;
        EXPECT_FALSE(fileExists(folder.file("o.mid")));
    }
    if (input.maxErrBytes > 0)
    {
        // Keeps a quoted input line from being repeated at full length: 400 bytes are allowed
        // where the odd line has more than 100000.
        EXPECT_LE(static_cast<long>(result.err.size()), input.maxErrBytes) << result.err;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCase, QzOddInputs, testing::ValuesIn(cOddInputs),
                         [](const testing::TestParamInfo<QzOddInput>& info)
                         { return std::string(info.param.name); });

// What is left out is left out of the score too: the report of the damaged
// file or truth is the report of the clean one.
TEST(QzUserFiles, LeftOutSamplesAndHitsScoreAsTheCleanFiles)
{
    QzUserFolder folder;
    makeOddFiles(folder);
    const std::vector<std::string> program{"--evaluate", "--bank", "bank.fxb", "--program", "1"};
    const auto report = [&](const std::string& audio, const std::string& truth)
    {
        // The same bank and program are used for each report, so the reports can differ only
        // through the audio or the truth.
        std::vector<std::string> args{audio, truth};
        args.insert(args.end(), program.begin(), program.end());
        const QzChildResult result = runIn(folder.path(), cFit, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string text = result.out;
        // The speed line differs from run to run.
        const std::string::size_type speed = text.find("real time");
        // Cuts at the newline before the line with "real time", so that line and whatever follows
        // it stay out of the comparison.
        return speed == std::string::npos ? text : text.substr(0, text.rfind('\n', speed));
    };
    const std::string clean = report("clean.wav", "truth.csv");
    // Makes sure that the clean report really holds a score; otherwise two equally useless texts
    // would pass as equal.
    ASSERT_NE(clean.find("+-20 ms"), std::string::npos) << clean;
    // The byte-order mark, the repeated row and the hit past the end must leave no trace in the
    // score. Their warnings go to standard error, which is not part of the report.
    EXPECT_EQ(report("clean.wav", "odd.csv"), clean);
    const auto notes = [&](const std::string& audio)
    {
        const QzChildResult result = runIn(folder.path(), cConvert, {audio, "-o", "o.mid"});
        return result.out.substr(0, result.out.find(" -> "));
    };
    // The converter's line starts with the name of its input, so "inf" (3 characters) and "clean"
    // (5) are cut off and both texts go on from ".wav". The part from " -> " on is already
    // dropped. What is left has to be equal.
    EXPECT_EQ(notes("inf.wav").substr(3), notes("clean.wav").substr(5));
}

TEST(QzUserFiles, ProgramNameIsCutAtACharacter)
{
    QzTempDir dir;
    // 23 bytes, then a character of two: the name holds 24 bytes at most.
    const std::string name = std::string(23, 'a') + "\xC3\xA9";
    const QzChildResult result =
        runIn(dir.path(), cConvert, {"--name", name, "--save-preset", "p.fxp", "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::uint8_t> preset = readBytes(dir.file("p.fxp"));
    // In a preset file the name field starts at byte 28 and is 28 bytes long. The check is fatal
    // because the lines below read up to byte 56.
    ASSERT_GE(preset.size(), 56u);
    // strnlen stops at the end of the field, even if no NUL ends the name there.
    const std::string stored(reinterpret_cast<const char*>(&preset[28]),
                             strnlen(reinterpret_cast<const char*>(&preset[28]), 28));
    // A plain cut at 24 bytes would keep the first byte of the two-byte character, 0xC3, which is
    // not valid UTF-8 by itself. The whole character has to go, which leaves 23 bytes.
    EXPECT_EQ(stored, std::string(23, 'a'));
}

TEST(QzUserFiles, FlacFromAPipeIsRefusedAsSuch)
{
    QzTempDir dir;
    writeFloatAudio(dir.file("d.flac"), demoSamples(), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    QzChild child(dir.path(), cConvert, {"-", "-o", "p.mid"}, pipeEnds[0]);
    // The parent's copy has to be closed: while it is open the pipe still has a reader after the
    // tool has ended, and the feeder could block in write for good.
    close(pipeEnds[0]);
    // A thread of its own does the writing, because the tool may refuse the stream without reading
    // all of it. A write that blocks on a full pipe then does not keep the test from waiting for
    // the tool.
    std::thread feeder(
        [&]
        {
            const std::vector<std::uint8_t> flac = readBytes(dir.file("d.flac"));
            // When the tool leaves with data unread, the write raises SIGPIPE, which would end the
            // whole test process. Ignored, it becomes an error that write returns. The setting
            // holds for the process and is not put back; QzChild resets it for the tools it
            // starts.
            std::signal(SIGPIPE, SIG_IGN);
            if (write(pipeEnds[1], flac.data(), flac.size()) < 0)
                return;
        });
    const QzChildResult result = child.wait();
    close(pipeEnds[1]);
    // With the tool gone the pipe has no reader left, so a write that was still blocked fails and
    // the thread comes to its end.
    feeder.join();
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(result.err.find("FLAC cannot be read from a pipe"), std::string::npos) << result.err;
    EXPECT_EQ(linesOf(result.err), 1) << result.err;
}

// Paths as long as the system takes them: an input deep in folders, past
// the length libsndfile takes, and an output whose name is nearly the
// longest a name can be.
TEST(QzUserFiles, LongPathsWork)
{
    QzTempDir dir;
    std::string deep = dir.path();
    for (int level = 0; level < 5; ++level)
    {
        // Each level is 200 characters of one letter, from 'd' to 'h', within the 255 bytes a
        // single name may have on Linux. Five levels with their slashes add 1005 characters.
        deep += "/" + std::string(200, static_cast<char>('d' + level));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    const std::string input = deep + "/in.wav";
    // The 25 characters of the temporary folder, 1005 of the levels and 7 of "/in.wav" make 1037.
    // If a change made the path shorter, the test would no longer show what it is meant to, so
    // this is checked first.
    ASSERT_GT(input.size(), 1026u);
    writeBytes(input, readBytes(cRecording));
    // 254 bytes, one below the limit for a name. A temporary name made by adding ".partial-" to it
    // would be too long, so the tool cannot just append to the output's name.
    const std::string longName = std::string(250, 'n') + ".mid";
    const QzChildResult result = runIn(dir.path(), cConvert, {"-q", input, "-o", longName});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The header chunk of a MIDI file takes 14 bytes, so more than that means something was
    // written after it.
    EXPECT_GT(readBytes(dir.file(longName)).size(), 14u);
}

} // namespace
