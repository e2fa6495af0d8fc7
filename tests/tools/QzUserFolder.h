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

// The built tools and the files the tests start from.
inline const std::string cConvert = QZ_CONVERT_PROGRAM;
inline const std::string cFit = QZ_FIT_PROGRAM;
inline const std::string cDrumgen = QZ_DRUMGEN_PROGRAM;
inline const std::string cJudge = QZ_JUDGE_PROGRAM;
inline const std::string cRecording = QZ_DEMO_RECORDING;
inline const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;
inline const std::string cDrumBank = QZ_DRUM_BANK;

// The fitting tool's shortest search.
inline const std::vector<std::string> cQuickFit = {
    "--note", "36", "--explore", "1", "--rounds", "1", "--passes", "1", "-q"};

struct QzChildResult
{
    int exitCode = -1; // -1 when ended by a signal
    int signal = 0;
    std::string err;
    std::string out;
};

// A tool run in folder; input (when not -1) is its standard input, else
// /dev/null. Started by the constructor, waited for by wait; getPid is 0 or
// less when it could not be started.
class QzChild
{
public:
    QzChild(const std::string& folder, const std::string& program,
            const std::vector<std::string>& args, int input = -1);
    // A child not waited for (a test that stopped early) is ended.
    ~QzChild();
    QzChild(const QzChild&) = delete;
    QzChild& operator=(const QzChild&) = delete;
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
