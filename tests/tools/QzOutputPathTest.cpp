// Every output option of both tools against what may already stand at its
// path: a regular file is replaced whole, a symbolic link is followed (its
// target replaced or made, the link kept), a pipe or device is written
// straight through, and nothing that is not a regular file is ever replaced.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cFit = QZ_FIT_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;
const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;

struct Output
{
    const char* name;      // for the test's name
    bool fit;              // qztympora-fit, else qztympora-convert
    const char* option;    // the option that names the output
    const char* extension; // of the output's file name
    bool needsInput;       // the converter writes it only when converting
    bool writesPipes;      // a format that can be written to a pipe
};

const Output cOutputs[] = {
    {"ConvertMidi", false, "-o", ".mid", true, true},
    {"ConvertCsv", false, "--csv", ".csv", true, true},
    // libsndfile seeks back into every audio format it writes.
    {"ConvertAudio", false, "--audio-out", ".wav", true, false},
    {"ConvertBank", false, "--save-bank", ".fxb", false, true},
    {"ConvertPreset", false, "--save-preset", ".fxp", false, true},
    {"FitBank", true, "--save-bank", ".fxb", false, true},
    {"FitPreset", true, "--save-preset", ".fxp", false, true},
};

enum class Existing
{
    RegularFile,
    LinkToFile,
    DanglingLink,
    Fifo,
    CharacterDevice,
    Directory,
    UnwritableFolder
};

const Existing cExisting[] = {
    Existing::RegularFile,     Existing::LinkToFile, Existing::DanglingLink,    Existing::Fifo,
    Existing::CharacterDevice, Existing::Directory,  Existing::UnwritableFolder};

const char* nameOf(Existing e)
{
    switch (e)
    {
    case Existing::RegularFile:
        return "RegularFile";
    case Existing::LinkToFile:
        return "LinkToFile";
    case Existing::DanglingLink:
        return "DanglingLink";
    case Existing::Fifo:
        return "Fifo";
    case Existing::CharacterDevice:
        return "CharacterDevice";
    case Existing::Directory:
        return "Directory";
    case Existing::UnwritableFolder:
        return "UnwritableFolder";
    }
    return "";
}

const std::vector<std::uint8_t> cOld = {'o', 'l', 'd'};

mode_t typeOf(const std::string& path)
{
    struct stat status;
    return lstat(path.c_str(), &status) == 0 ? (status.st_mode & S_IFMT) : 0;
}

std::string linkText(const std::string& path)
{
    char text[4096];
    const ssize_t length = readlink(path.c_str(), text, sizeof(text));
    return length < 0 ? std::string() : std::string(text, static_cast<std::size_t>(length));
}

// The converter writes its MIDI file (into folder) beside an output that
// needs a conversion; the fitting tool runs a search of one pass.
QzRunResult run(const Output& output, const std::string& path, const std::string& folder)
{
    if (output.fit)
        return runProgram(cFit, {cRecording, cGroundTruth, "--note", "36", "--explore", "1",
                                 "--rounds", "1", "--passes", "1", "-q", output.option, path});
    std::vector<std::string> args{"-q"};
    if (output.needsInput)
        args.push_back(cRecording);
    if (output.needsInput && output.option != std::string("-o"))
        args.insert(args.end(), {"-o", folder + "/notes.mid"});
    args.insert(args.end(), {output.option, path});
    return runProgram(cConvert, args);
}

// Reads a pipe on a thread of its own, as a program at its other end would.
class QzPipeReader
{
public:
    explicit QzPipeReader(const std::string& path) : path(path), thread([this] { readAll(); }) {}
    // Waits for the writer to finish; a writer that never came is stood in
    // for, so that the reader's open returns.
    std::vector<std::uint8_t> finish()
    {
        const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
        thread.join();
        return bytes;
    }

private:
    void readAll()
    {
        const int fd = open(path.c_str(), O_RDONLY);
        if (fd < 0)
            return;
        std::uint8_t buffer[65536];
        for (;;)
        {
            const ssize_t got = read(fd, buffer, sizeof(buffer));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            bytes.insert(bytes.end(), buffer, buffer + got);
        }
        close(fd);
    }

    std::string path;
    std::vector<std::uint8_t> bytes;
    std::thread thread;
};

class QzOutputPath : public testing::TestWithParam<std::tuple<Output, Existing>>
{
};

TEST_P(QzOutputPath, ReplacesOnlyARegularFile)
{
    const Output& output = std::get<0>(GetParam());
    const Existing existing = std::get<1>(GetParam());
    QzTempDir dir;
    const std::string path = dir.file(std::string("out") + output.extension);
    const std::string target = dir.file(std::string("target") + output.extension);
    // The fitting tool writes the note offsets beside the bank it saves.
    const bool offsets = output.fit && output.option == std::string("--save-bank");
    QzRunResult result;

    switch (existing)
    {
    case Existing::RegularFile:
    {
        writeBytes(path, cOld);
        result = run(output, path, dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(typeOf(path), S_IFREG);
        const std::vector<std::uint8_t> now = readBytes(path);
        EXPECT_GT(now.size(), cOld.size()) << "replaced whole";
        break;
    }
    case Existing::LinkToFile:
    case Existing::DanglingLink:
    {
        if (existing == Existing::LinkToFile)
            writeBytes(target, cOld);
        ASSERT_EQ(symlink(("target" + std::string(output.extension)).c_str(), path.c_str()), 0);
        result = run(output, path, dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(typeOf(path), S_IFLNK) << "the link stays a link";
        EXPECT_EQ(linkText(path), "target" + std::string(output.extension));
        EXPECT_EQ(typeOf(target), S_IFREG) << "its target is written";
        EXPECT_GT(readBytes(target).size(), cOld.size());
        break;
    }
    case Existing::Fifo:
    {
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        QzPipeReader reader(path);
        result = run(output, path, dir.path());
        const std::vector<std::uint8_t> read = reader.finish();
        EXPECT_EQ(typeOf(path), S_IFIFO) << "the pipe stays a pipe";
        if (output.writesPipes)
        {
            ASSERT_EQ(result.exitCode, 0) << result.err;
            EXPECT_GT(read.size(), cOld.size()) << "written straight through";
        }
        else
        {
            EXPECT_EQ(result.exitCode, 1);
            EXPECT_NE(result.err.find("pipe"), std::string::npos) << result.err;
            EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        }
        break;
    }
    case Existing::CharacterDevice:
    {
        // Through a link, so that the name still tells the audio format.
        ASSERT_EQ(symlink("/dev/null", path.c_str()), 0);
        result = run(output, path, dir.path());
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(typeOf("/dev/null"), S_IFCHR) << "the device stays a device";
        EXPECT_EQ(typeOf(path), S_IFLNK);
        break;
    }
    case Existing::Directory:
    {
        ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
        result = run(output, path, dir.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("is a directory"), std::string::npos) << result.err;
        EXPECT_EQ(typeOf(path), S_IFDIR);
        break;
    }
    case Existing::UnwritableFolder:
    {
        // Permission bits do not hold the superuser back; sysfs does.
        std::string folder = "/sys";
        if (geteuid() != 0)
        {
            folder = dir.file("locked");
            ASSERT_EQ(mkdir(folder.c_str(), 0555), 0);
        }
        const std::string inside = folder + "/out" + output.extension;
        result = run(output, inside, dir.path());
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.err.find("cannot write '" + inside + "'"), std::string::npos)
            << result.err;
        EXPECT_EQ(typeOf(inside), 0u);
        if (geteuid() != 0)
            chmod(folder.c_str(), 0755);
        break;
    }
    }

    // Nothing else is left behind: no temporary file, and the other outputs
    // only when the run succeeded.
    const std::string out = std::string("out") + output.extension;
    for (const std::string& name : dir.list())
    {
        const bool own = name == out || name == std::string("target") + output.extension ||
                         name == "locked" ||
                         (result.exitCode == 0 && offsets && name == out + ".offsets" &&
                          existing != Existing::CharacterDevice && existing != Existing::Fifo) ||
                         (result.exitCode == 0 && name == "notes.mid");
        EXPECT_TRUE(own) << "left behind: " << name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryOutputOfBothTools, QzOutputPath,
    testing::Combine(testing::ValuesIn(cOutputs), testing::ValuesIn(cExisting)),
    [](const testing::TestParamInfo<std::tuple<Output, Existing>>& info)
    { return std::string(std::get<0>(info.param).name) + nameOf(std::get<1>(info.param)); });

} // namespace
