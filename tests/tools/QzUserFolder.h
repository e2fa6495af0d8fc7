// The user's folder of the tests of the tools' file handling: a tool run in
// it (relative paths spelled from there, standard input from a descriptor,
// the signals as a shell leaves them), everything the folder holds, and the
// audio files those tests make.
#pragma once

#include "QzToolTestSupport.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

struct QzChildResult
{
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string err;
    std::string out;
};

// A tool run in folder; input (when not -1) is its standard input, else
// /dev/null. Started by the constructor, waited for by wait.
class QzChild
{
public:
    QzChild(const std::string& folder, const std::string& program,
            const std::vector<std::string>& args, int input = -1);
    pid_t getPid() const { return pid; }
    QzChildResult wait();

private:
    QzTempDir capture;
    pid_t pid = -1;
};

QzChildResult runIn(const std::string& folder, const std::string& program,
                    const std::vector<std::string>& args);

std::string readText(const std::string& path);
long linesOf(const std::string& text);

// Every name in a folder tree with what it holds: a file's bytes, a link's
// text, a folder's mark.
std::map<std::string, std::string> snapshot(const std::string& folder);

// Mono audio of samples in the libsndfile format given.
void writeFloatAudio(const std::string& path, const std::vector<float>& samples, int format,
                     int rate = 44100);
// The demo recording's samples (its first channel).
std::vector<float> demoSamples(const std::string& recording);

// A folder with the user's files: in.wav (the recording), truth.csv,
// bank.fxb with the offsets beside it, a folder sub, and the links link.wav
// to in.wav and banklink to bank.fxb.
class QzUserFolder
{
public:
    QzUserFolder(const std::string& recording, const std::string& truth, const std::string& bank);
    const std::string& path() const { return dir.path(); }
    std::string file(const std::string& name) const { return dir.file(name); }

private:
    QzTempDir dir;
};
