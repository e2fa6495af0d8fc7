/*
 * Gives the tools' tests a scratch folder that deletes itself, a way to run a program and collect
 * what it printed, and readers for the files it wrote. runProgram builds on the folder: the
 * child's two output streams go to files in a QzTempDir of its own, which are read back after the
 * child has been waited for and vanish with the folder on return. Files are handled as whole byte
 * vectors, so parseMidiFile works by index in memory. The folder's constructor throws on failure,
 * runProgram leaves the exit code at -1, and parseMidiFile returns false with a reason.
 */
#include "QzToolTestSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace
{

// Works depth first, because rmdir takes only an empty folder.
void removeTree(const std::string& path)
{
    DIR* dir = opendir(path.c_str());
    if (dir != nullptr)
    {
        while (dirent* entry = readdir(dir))
        {
            const std::string name = entry->d_name;
            if (name == "." || name == "..")
                continue;
            const std::string child = path + "/" + name;
            struct stat status;
            // lstat and not stat: a link to a folder is then unlinked itself, and the folder it
            // points to keeps its contents.
            if (lstat(child.c_str(), &status) == 0 && S_ISDIR(status.st_mode))
                removeTree(child);
            else
                unlink(child.c_str());
        }
        closedir(dir);
    }
    rmdir(path.c_str());
}

std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

QzTempDir::QzTempDir()
{
    // mkdtemp writes the final name over the six X's, so this has to be a writable array.
    char pattern[] = "/tmp/qz-tools-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr)
        throw std::runtime_error("cannot create a temporary folder");
    dir = pattern;
}

QzTempDir::~QzTempDir()
{
    removeTree(dir);
}

std::vector<std::string> QzTempDir::list() const
{
    std::vector<std::string> names;
    DIR* d = opendir(dir.c_str());
    if (d == nullptr)
        return names;
    while (dirent* entry = readdir(d))
    {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(d);
    // readdir promises no order; sorting lets a test compare the list directly.
    std::sort(names.begin(), names.end());
    return names;
}

// The program path is taken as it stands, without a search of PATH. An exit code of -1 means that
// the program could not be started or did not exit by itself, for instance because a signal ended
// it.
QzRunResult runProgram(const std::string& program, const std::vector<std::string>& args)
{
    QzTempDir capture;
    const std::string outPath = capture.file("stdout");
    const std::string errPath = capture.file("stderr");

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of all, so all must not change between here and the spawn.
    for (std::string& a : all)
        argv.push_back(&a[0]);
    argv.push_back(nullptr);

    QzRunResult result;
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the resource use of this one child along with its status; on Linux ru_maxrss
    // is in kilobytes.
    if (wait4(pid, &status, 0, &usage) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.peakRssKilobytes = usage.ru_maxrss;
    result.out = readText(outPath);
    result.err = readText(errPath);
    return result;
}

std::vector<std::uint8_t> readBytes(const std::string& path)
{
    // In blocks: a character at a time is slow in the sanitizer build.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes;
    char buffer[65536];
    // A short last block makes read fail but still leaves its size in gcount. For 70000 bytes the
    // first pass takes 65536, the second fails with 4464 to add, and the third gets 0 and ends the
    // loop.
    while (in.read(buffer, sizeof(buffer)) || in.gcount() > 0)
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    return bytes;
}

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path)
{
    // stat follows links, so a link whose target is gone counts as not existing.
    struct stat status;
    return stat(path.c_str(), &status) == 0;
}

// Results go into file as they are read, so after a false return it holds what came before the
// error. Pass a fresh QzMidiFile: the "first event wins" checks rely on its initial -1 and empty
// values, and a set endOfTrack would end the parse with an error.
bool parseMidiFile(const std::vector<std::uint8_t>& bytes, QzMidiFile& file, std::string& error)
{
    // MIDI files store numbers with the high byte first. Neither reader checks bounds; the size
    // test below covers the fixed header fields they are used on.
    auto u32 = [&](std::size_t at)
    {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    auto u16 = [&](std::size_t at) { return (int(bytes[at]) << 8) | int(bytes[at + 1]); };
    // 22 bytes are the 14 of the header chunk plus the 8 that open the track chunk. The size is
    // tested first, so the reads after it stay inside the vector.
    if (bytes.size() < 22 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" || u32(4) != 6)
    {
        error = "no MThd header of length 6";
        return false;
    }
    file.format = u16(8);
    file.tracks = u16(10);
    file.division = u16(12);
    if (std::string(bytes.begin() + 14, bytes.begin() + 18) != "MTrk")
    {
        error = "no MTrk after the header";
        return false;
    }
    const std::size_t trackLength = u32(18);
    // The one track has to fill the rest of the file exactly, so a second track chunk is refused
    // here too.
    if (22 + trackLength != bytes.size())
    {
        error = "track length " + std::to_string(trackLength) + " does not match the file";
        return false;
    }
    std::size_t at = 22;
    const std::size_t end = bytes.size();
    std::uint64_t tick = 0;
    while (at < end)
    {
        if (file.endOfTrack)
        {
            error = "bytes after the end of track";
            return false;
        }
        std::uint32_t delta = 0;
        int count = 0;
        for (;;)
        {
            if (at >= end || count == 4)
            {
                error = "bad delta time";
                return false;
            }
            const std::uint8_t b = bytes[at++];
            // Each byte adds seven bits, and its high bit says that another follows. 0x83 0x60
            // gives (3 << 7) | 0x60 = 480. The format allows four bytes at most, which the count
            // above enforces.
            delta = (delta << 7) | (b & 0x7F);
            ++count;
            if ((b & 0x80) == 0)
                break;
        }
        tick += delta;
        if (at >= end)
        {
            error = "delta time without an event";
            return false;
        }
        const std::uint8_t status = bytes[at++];
        if (status == 0xFF)
        {
            if (at + 2 > end)
            {
                error = "truncated meta event";
                return false;
            }
            const std::uint8_t type = bytes[at++];
            const std::uint8_t length = bytes[at++];
            if (at + length > end)
            {
                error = "truncated meta event";
                return false;
            }
            // Three bytes, high byte first: 07 A1 20 is 500000 microseconds per quarter, or 120
            // BPM.
            if (type == 0x51 && length == 3 && file.tempo < 0)
                file.tempo = (long(bytes[at]) << 16) | (long(bytes[at + 1]) << 8) | bytes[at + 2];
            if (type == 0x03 && file.trackName.empty())
                file.trackName.assign(bytes.begin() + at, bytes.begin() + at + length);
            if (type == 0x58 && length == 4 && file.timeSignature[0] < 0)
            {
                file.timeSignature[0] = bytes[at];
                // The note value is stored as a power of two: the bytes 6 and 3 mean 6/8.
                file.timeSignature[1] = 1 << bytes[at + 1];
            }
            if (type == 0x2F && length == 0)
            {
                file.endOfTrack = true;
                file.endTick = tick;
            }
            at += length;
        }
        else if (status >= 0x80 && status < 0xF0)
        {
            // Program change (0xC0) and channel pressure (0xD0) carry one data byte, the other
            // channel messages two.
            const int dataBytes = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
            if (at + dataBytes > end)
            {
                error = "truncated channel message";
                return false;
            }
            QzMidiFileEvent event;
            event.tick = tick;
            event.status = status;
            event.data1 = bytes[at];
            event.data2 = dataBytes == 2 ? bytes[at + 1] : 0;
            at += dataBytes;
            file.events.push_back(event);
        }
        else
        {
            // Running status ends up here as well: a data byte below 0x80 where a status byte is
            // due is refused, as are system messages from 0xF0 to 0xFE.
            error = "unexpected status byte " + std::to_string(status);
            return false;
        }
    }
    if (!file.endOfTrack)
    {
        error = "no end of track";
        return false;
    }
    return true;
}

std::vector<std::vector<std::string>> readCsvRows(const std::string& path)
{
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    bool header = true;
    while (std::getline(in, line))
    {
        if (header)
        {
            header = false;
            continue;
        }
        std::vector<std::string> fields;
        std::stringstream stream(line);
        std::string field;
        // Splits at each comma without regard to quotes. An empty field at the end of a line is
        // not kept: "a,b," gives two fields.
        while (std::getline(stream, field, ','))
            fields.push_back(field);
        rows.push_back(fields);
    }
    return rows;
}
