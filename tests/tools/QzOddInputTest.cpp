// Files that are damaged, endless or odd give one line that names the file
// and the reason, or the documented warning, and lose nothing.
#include "QzUserFolder.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <limits>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

// One row of the table: a command line, and the exit code and standard error expected of it. The
// row also decides which odd files are made, because its arguments go to makeOddFiles as well as
// to the tool.
struct QzOddInput
{
    // Becomes the last part of the test's name, so GoogleTest needs it unique and made of letters,
    // digits and underscores.
    const char* name;
    // True runs cFit, false runs cConvert.
    bool fit;
    // A file is made only when an argument is exactly its name. A name inside a longer argument,
    // such as 'x.wav=1', does not count.
    std::vector<std::string> args;
    // Any value but 0 also turns on the checks that the error is one line and that no o.mid is
    // left.
    int exitCode;
    const char* says;      // in the standard error
    const char* neverSays; // nor this (empty: no check)
    // 0 sets no limit.
    long maxErrBytes;      // the message's length at most
};

// GoogleTest prints a parameter through this operator; without it a failure would show the struct
// as raw bytes.
std::ostream& operator<<(std::ostream& out, const QzOddInput& input)
{
    return out << input.name;
}

// The odd files of the table, made in the user's folder: those the
// arguments name (a bank with the offsets beside it), or all.
void makeOddFiles(const QzUserFolder& folder, const std::vector<std::string>& args = {})
{
    // Compares whole names, and an empty list asks for every file.
    const auto wanted = [&](const std::string& name)
    { return args.empty() || std::find(args.begin(), args.end(), name) != args.end(); };
    // The common source of the audio files below, nan.wav excepted. It must stay finite, so the
    // infinite sample goes into a copy.
    std::vector<float> samples = demoSamples(cRecording);
    // The sample the damaged copy replaces is silence in the clean one.
    samples[1] = 0.0f;
    if (wanted("clean.wav"))
        writeFloatAudio(folder.file("clean.wav"), samples, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    if (wanted("inf.wav"))
    {
        std::vector<float> inf = samples;
        // The same index that was silenced above. Once the tool feeds this sample as silence,
        // inf.wav and clean.wav hold equal audio, which the comparison of their notes relies on.
        inf[1] = std::numeric_limits<float>::infinity();
        writeFloatAudio(folder.file("inf.wav"), inf, SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    }
    if (wanted("nan.wav"))
        writeFloatAudio(folder.file("nan.wav"),
                        std::vector<float>(44100, std::numeric_limits<float>::quiet_NaN()),
                        SF_FORMAT_WAV | SF_FORMAT_FLOAT);
    // Cut to a tenth: the header still gives the whole length.
    for (const std::string type : {"wav", "aiff", "flac", "ogg"})
    {
        // short.flac is made in the flac pass, so either name starts that pass. With only
        // short.flac asked for, wav, aiff and ogg are skipped and the flac pass writes whole.flac,
        // cut.flac and short.flac.
        if (!wanted("cut." + type) && !(type == "flac" && wanted("short.flac")))
            continue;
        const std::string whole = folder.file("whole." + type);
        // FLAC holds whole-number samples only, so it gets 16 bits where WAV and AIFF get floats.
        writeFloatAudio(whole, samples,
                        type == "wav"    ? SF_FORMAT_WAV | SF_FORMAT_FLOAT
                        : type == "aiff" ? SF_FORMAT_AIFF | SF_FORMAT_FLOAT
                        : type == "flac" ? SF_FORMAT_FLAC | SF_FORMAT_PCM_16
                                         : SF_FORMAT_OGG | SF_FORMAT_VORBIS);
        std::vector<std::uint8_t> bytes = readBytes(whole);
        // An Ogg file cut within its headers, which libsndfile cannot open.
        bytes.resize(type == "ogg" ? 2000 : bytes.size() / 10);
        writeBytes(folder.file("cut." + type), bytes);
        // A FLAC file without its last bytes: what is there still decodes.
        if (type == "flac")
        {
            // Read again, because bytes was already cut to a tenth for cut.flac.
            bytes = readBytes(whole);
            bytes.resize(bytes.size() - 100);
            writeBytes(folder.file("short.flac"), bytes);
        }
    }
    // Offsets beside a bank: a line of 100 KB with an escape and a NUL.
    if (wanted("odd.fxb"))
    {
        // The bank is an unchanged copy, so whatever the tool reports comes from the offsets file
        // beside it.
        writeBytes(folder.file("odd.fxb"), readBytes(cDrumBank));
        std::string line = "program 0\n36 \x1b[31m";
        line += std::string(100000, 'x');
        // Appended as a single char: appending the literal "\0" would add nothing, since a C
        // string ends at its first NUL.
        line += '\0';
        line += "tail\n";
        // Built from the iterators, so the NUL and the tail after it reach the file.
        writeBytes(folder.file("odd.fxb.offsets"),
                   std::vector<std::uint8_t>(line.begin(), line.end()));
    }
    if (wanted("dir.fxb"))
    {
        writeBytes(folder.file("dir.fxb"), readBytes(cDrumBank));
        // A folder stands where the offsets file is looked for: the path exists but cannot be read
        // as a file.
        mkdir(folder.file("dir.fxb.offsets").c_str(), 0755);
    }
    if (wanted("endless.fxb"))
    {
        writeBytes(folder.file("endless.fxb"), readBytes(cDrumBank));
        // Reading through this link never comes to an end, so the tool has to stop at its own size
        // limit instead of waiting for the end of the file.
        symlink("/dev/zero", folder.file("endless.fxb.offsets").c_str());
    }
    // Made whatever the arguments name, as are the two banks and odd.csv below; tests may use
    // these without asking for them.
    symlink("/dev/zero", folder.file("zero.mid").c_str());
    // A bank whose header counts one program, and one that counts 1000.
    std::vector<std::uint8_t> bank = readBytes(cDrumBank);
    for (const auto& counted : {std::make_pair("one.fxb", 1u), std::make_pair("many.fxb", 1000u)})
    {
        // The count is stored with its highest byte first: 1000 is 0x3E8, so bytes 24 to 27 become
        // 0, 0, 3 and 232.
        for (int i = 0; i < 4; ++i)
            bank[24 + i] = static_cast<std::uint8_t>(counted.second >> (8 * (3 - i)));
        // With one program counted, 0 is the only index in range.
        for (int i = 0; i < 4; ++i)
            bank[28 + i] = 0; // its current program
        writeBytes(folder.file(counted.first), bank);
    }
    // Truth with a byte-order mark, a row given twice and a hit past the end.
    const std::string truth = readText(cGroundTruth);
    // The length runs from the first line break to the second, so the row keeps its own line
    // break. With breaks at 10 and 30 it takes 20 bytes, 11 to 30. Without that break the next row
    // would be glued to this one.
    const std::string firstRow = truth.substr(
        truth.find('\n') + 1, truth.find('\n', truth.find('\n') + 1) - truth.find('\n'));
    writeBytes(folder.file("odd.csv"), {});
    std::ofstream odd(folder.file("odd.csv"), std::ios::binary);
    // The last hit is at 100 s, frame 4410000 at 44100 Hz, far beyond the 9.5 s of the recording.
    odd << "\xEF\xBB\xBF" << truth << firstRow << "100.0,4410000,kick,36,0.8\n";
}

// The expected texts are matched as parts of the output, so they stop before digits that could
// vary. The numbers agree with each other: 9.5 s at 44100 Hz are 418950 samples, and a tenth of
// the bytes, less the header, leaves a little under 0.95 s, hence "0.9". Where a name holds an
// escape or a byte that is not UTF-8, the row expects it spelled out, as \x1B, and the raw byte
// absent.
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
    {"ConvertShortFlac",
     false,
     {"short.flac", "-o", "o.mid"},
     0,
     "'short.flac' ended early: its header says 9.500 s, it held 8.731 s",
     "",
     0},
    {"FitShortFlac",
     true,
     {"short.flac", "truth.csv", "--evaluate", "--bank", "bank.fxb", "--program", "1"},
     0,
     "'short.flac' ended early: its header says 9.500 s, it held 8.731 s",
     "",
     0},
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
    {"ConvertNameNotUtf8",
     false,
     {"\xFFx\x1B.wav", "-o", "o.mid"},
     1,
     "cannot read audio file '\\xFFx\\x1B.wav'",
     "\xFF",
     0},
    {"FitNameWithAnEscape",
     true,
     {"in.wav", "t\x1B[2J.csv", "--evaluate"},
     1,
     "ground truth 't\\x1B[2J.csv'",
     "\x1B",
     0},
    {"ConvertOptionWithAnEscape",
     false,
     {"--x\x1B[31m"},
     2,
     "unknown option '--x\\x1B[31m'",
     "\x1B",
     0},
    {"ConvertCsvToAFullDevice",
     false,
     {"in.wav", "-o", "o.mid", "--csv", "/dev/full"},
     1,
     "cannot write '/dev/full': No space left on device",
     "",
     0},
};

// Holds no state: each test builds its own folder, so rows can run alone or in any order.
class QzOddInputs : public testing::TestWithParam<QzOddInput>
{
};

TEST_P(QzOddInputs, GiveOneLineOrTheWarning)
{
    const QzOddInput& input = GetParam();
    // A new folder for each row, so an o.mid from another row cannot disturb the check below.
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    makeOddFiles(folder, input.args);
    // Run inside the folder, so the short names in the arguments work and the messages show them
    // without a path.
    const QzChildResult result = runIn(folder.path(), input.fit ? cFit : cConvert, input.args);
    EXPECT_EQ(result.exitCode, input.exitCode) << result.err;
    EXPECT_NE(result.err.find(input.says), std::string::npos) << result.err;
    // An empty text is found in every string, so this check would always fail without the
    // condition.
    if (*input.neverSays != '\0')
    {
        EXPECT_EQ(result.err.find(input.neverSays), std::string::npos) << result.err;
    }
    if (input.exitCode != 0)
    {
        // Counts from the last place the tools' name prefix appears, so warnings printed earlier
        // do not add to the one line. If the prefix is absent, substr throws and the test fails.
        EXPECT_EQ(linesOf(result.err.substr(result.err.rfind("qztympora-"))), 1) << result.err;
        // Holds also when something other than the MIDI file failed: the row that writes its CSV
        // to /dev/full must leave no o.mid either.
        EXPECT_FALSE(fileExists(folder.file("o.mid")));
    }
    if (input.maxErrBytes > 0)
    {
        // The offsets row is the one that sets this: a line of 100 KB must be shortened to a
        // message of 400 bytes at most.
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
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    // odd.csv is not listed because makeOddFiles writes it on every call.
    makeOddFiles(folder, {"clean.wav", "inf.wav"});
    const std::vector<std::string> program{"--evaluate", "--bank", "bank.fxb", "--program", "1"};
    // Runs cFit on one pair of files and returns its standard output without the part that depends
    // on timing.
    const auto report = [&](const std::string& audio, const std::string& truth)
    {
        std::vector<std::string> args{audio, truth};
        args.insert(args.end(), program.begin(), program.end());
        const QzChildResult result = runIn(folder.path(), cFit, args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        std::string text = result.out;
        // The speed line differs from run to run.
        const std::string::size_type speed = text.find("real time");
        // Cuts at the line break before the speed line, which drops that line and all after it.
        return speed == std::string::npos ? text : text.substr(0, text.rfind('\n', speed));
    };
    const std::string clean = report("clean.wav", "truth.csv");
    // Makes sure the reference holds a real score; otherwise two equally useless reports would
    // compare as equal.
    ASSERT_NE(clean.find("+-20 ms"), std::string::npos) << clean;
    EXPECT_EQ(report("clean.wav", "odd.csv"), clean);
    // Keeps what convert prints before the arrow, so the output's name stays out of the
    // comparison.
    const auto notes = [&](const std::string& audio)
    {
        const QzChildResult result = runIn(folder.path(), cConvert, {audio, "-o", "o.mid"});
        return result.out.substr(0, result.out.find(" -> "));
    };
    // The two lines start with different file names, so 3 characters ("inf") and 5 ("clean") are
    // dropped before the rest is compared.
    EXPECT_EQ(notes("inf.wav").substr(3), notes("clean.wav").substr(5));
}

// The judge's scaled copy: its peak where asked, a sample that is no number
// left out of the peak, so the rest is not scaled to nothing.
TEST(QzUserFiles, ScaledCopyPeaksWhereAskedDespiteAnInfiniteSample)
{
    QzUserFolder folder(cRecording, cGroundTruth, cDrumBank);
    makeOddFiles(folder, {"clean.wav", "inf.wav"});
    for (const char* input : {"clean.wav", "inf.wav"})
    {
        const QzChildResult result =
            runIn(folder.path(), cJudge, {"--scale-peak", "-6", input, "scaled.wav"});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // Stays 0 if everything was scaled to nothing. The logarithm is then minus infinity and
        // the check below fails, as it should.
        float peak = 0.0f;
        for (float sample : demoSamples(folder.file("scaled.wav")))
            if (std::isfinite(sample))
                peak = std::max(peak, std::fabs(sample));
        // -6 dB is a peak of about 0.5012 of full scale.
        EXPECT_NEAR(20.0 * std::log10(peak), -6.0, 1e-4) << input;
    }
}

// The name given is 25 bytes long. A plain cut at 24 would keep the first byte of the two-byte
// character and leave broken UTF-8, so the whole character has to go and 23 bytes remain.
TEST(QzUserFiles, ProgramNameIsCutAtACharacter)
{
    QzTempDir dir;
    // 23 bytes, then a character of two: the name holds 24 bytes at most.
    const std::string name = std::string(23, 'a') + "\xC3\xA9";
    const QzChildResult result =
        runIn(dir.path(), cConvert, {"--name", name, "--save-preset", "p.fxp", "-q"});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::vector<std::uint8_t> preset = readBytes(dir.file("p.fxp"));
    // The name field read below covers bytes 28 to 55, so a shorter file must stop the test here.
    ASSERT_GE(preset.size(), 56u);
    // strnlen stops at the first NUL, or after 28 bytes if the field has none, and so never reads
    // past the field.
    const std::string stored(reinterpret_cast<const char*>(&preset[28]),
                             strnlen(reinterpret_cast<const char*>(&preset[28]), 28));
    EXPECT_EQ(stored, std::string(23, 'a'));
}

TEST(QzUserFiles, FlacFromAPipeIsRefusedAsSuch)
{
    QzTempDir dir;
    writeFloatAudio(dir.file("d.flac"), demoSamples(cRecording), SF_FORMAT_FLAC | SF_FORMAT_PCM_16);
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    QzChild child(dir.path(), cConvert, {"-", "-o", "p.mid"}, pipeEnds[0]);
    // The child must hold the only read end. Once it exits, a write then fails at once; with this
    // copy open, the feeder could block for good on a full pipe.
    close(pipeEnds[0]);
    // A thread of its own, because a write larger than the pipe's buffer blocks until someone
    // reads, and this thread has to wait for the child.
    std::thread feeder(
        [&]
        {
            const std::vector<std::uint8_t> flac = readBytes(dir.file("d.flac"));
            // The tool may quit before it has read everything. Writing to a pipe without a reader
            // raises SIGPIPE, which would end the whole test program; ignored, it becomes a failed
            // write.
            std::signal(SIGPIPE, SIG_IGN);
            if (write(pipeEnds[1], flac.data(), flac.size()) < 0)
                return;
        });
    // The write end is still open here, so the tool has to refuse from the bytes it sees, without
    // waiting for the end of the input.
    const QzChildResult result = child.wait();
    close(pipeEnds[1]);
    // The thread uses dir and pipeEnds by reference, so it must end before they go. Destroying a
    // thread that was not joined would also terminate the program.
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
    // Five levels of 201 bytes, slash included, add 1005 bytes to the path. Each folder is made
    // before the one inside it.
    for (int level = 0; level < 5; ++level)
    {
        deep += "/" + std::string(200, static_cast<char>('d' + level));
        ASSERT_EQ(mkdir(deep.c_str(), 0755), 0);
    }
    const std::string input = deep + "/in.wav";
    // The length depends on where the temporary folder lies: 1012 bytes are added here, so its own
    // path needs at least 15. If it is shorter, the test stops instead of passing without a long
    // path.
    ASSERT_GT(input.size(), 1026u);
    writeBytes(input, readBytes(cRecording));
    // 255 bytes: the longest name a folder holds.
    const std::string longName = std::string(251, 'n') + ".mid";
    const QzChildResult result = runIn(dir.path(), cConvert, {"-q", input, "-o", longName});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // A MIDI file's header chunk takes 14 bytes, so more than that means something follows the
    // header.
    EXPECT_GT(readBytes(dir.file(longName)).size(), 14u);
}

} // namespace
