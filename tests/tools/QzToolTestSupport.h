// Helpers of the tools' tests: a private temporary folder, running a program
// with captured output and its peak memory, and readers of the files the
// converter writes (MIDI, CSV) that check their structure independently.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QzTempDir
{
public:
    QzTempDir();
    ~QzTempDir();
    QzTempDir(const QzTempDir&) = delete;
    QzTempDir& operator=(const QzTempDir&) = delete;

    const std::string& path() const { return dir; }
    std::string file(const std::string& name) const { return dir + "/" + name; }
    // Names of everything in the folder, sorted.
    std::vector<std::string> list() const;

private:
    std::string dir;
};

struct QzRunResult
{
    int exitCode = -1;
    std::string out;
    std::string err;
    long peakRssKilobytes = 0;
};

// Runs program with args (no shell), standard input from /dev/null.
QzRunResult runProgram(const std::string& program, const std::vector<std::string>& args);

std::vector<std::uint8_t> readBytes(const std::string& path);
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes);
bool fileExists(const std::string& path);

struct QzMidiFileEvent
{
    std::uint64_t tick = 0;
    std::uint8_t status = 0;
    std::uint8_t data1 = 0;
    std::uint8_t data2 = 0;
};

struct QzMidiFile
{
    int format = -1;
    int tracks = 0;
    int division = 0;
    long tempo = -1;                 // microseconds per quarter from the first tempo event
    std::string trackName;           // of the first track-name event
    int timeSignature[2] = {-1, -1}; // of the first: beats, note value
    bool endOfTrack = false;
    std::uint64_t endTick = 0;
    std::vector<QzMidiFileEvent> events; // channel messages, in file order
};

// Parses a Standard MIDI File. Returns false with a reason when the structure
// is broken: wrong magic or lengths, a bad delta time, bytes after the end of
// track, or no end of track.
bool parseMidiFile(const std::vector<std::uint8_t>& bytes, QzMidiFile& file, std::string& error);

// Rows of a comma-separated file without its header line.
std::vector<std::vector<std::string>> readCsvRows(const std::string& path);
