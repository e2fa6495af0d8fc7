// The fitting tool's second stage, the detector extensions, on small
// recordings made here whose right answer is known: a ringing drum whose
// swells only retrigger cancel tells from quiet hits and fast repeats, and a
// hi-hat stem whose snare bleed only a guard band tells from quiet hi-hats.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

namespace
{

const std::string cFit = QZ_FIT_PROGRAM;
const std::string cConvert = QZ_CONVERT_PROGRAM;
constexpr int cRate = 44100;

const std::vector<std::string> cSmallSearch = {"--explore", "2", "--rounds", "6", "--passes", "2",
                                               "--threads", "3", "--quiet"};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more)
{
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A mono 32-bit float WAV file.
void writeWav(const std::string& path, const std::vector<float>& samples)
{
    std::vector<std::uint8_t> bytes;
    const auto text = [&](const char* t) { bytes.insert(bytes.end(), t, t + 4); };
    const auto u32 = [&](std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
    };
    const auto u16 = [&](std::uint16_t v)
    {
        bytes.push_back(static_cast<std::uint8_t>(v));
        bytes.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    const std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 4);
    text("RIFF");
    u32(36 + data);
    text("WAVE");
    text("fmt ");
    u32(16);
    u16(3); // IEEE float
    u16(1);
    u32(cRate);
    u32(cRate * 4);
    u16(4);
    u16(32);
    text("data");
    u32(data);
    for (float s : samples)
    {
        std::uint32_t v = 0;
        std::memcpy(&v, &s, 4);
        u32(v);
    }
    writeBytes(path, bytes);
}

// A sound added at a time: a decaying sine, or decaying noise from a fixed
// generator (the same on every run).
struct QzSound
{
    double seconds, amplitude, frequency, decay;
    bool noise = false;
};

std::vector<float> render(const std::vector<QzSound>& sounds, double length)
{
    std::vector<float> out(static_cast<std::size_t>(length * cRate), 0.0f);
    std::uint32_t state = 12345;
    for (const QzSound& s : sounds)
    {
        const std::size_t start = static_cast<std::size_t>(s.seconds * cRate);
        for (std::size_t i = start; i < out.size() && i - start < 8 * s.decay * cRate; ++i)
        {
            const double t = static_cast<double>(i - start) / cRate;
            state = state * 1664525u + 1013904223u;
            const double wave = s.noise ? static_cast<double>(state >> 8) / 8388608.0 - 1.0
                                        : std::sin(2.0 * M_PI * s.frequency * t);
            out[i] += static_cast<float>(s.amplitude * std::exp(-t / s.decay) * wave);
        }
    }
    return out;
}

struct QzTruthRow
{
    double seconds;
    int note, velocity;
};

void writeTruth(const std::string& path, const std::vector<QzTruthRow>& rows)
{
    std::ofstream out(path);
    out << "time_s,note,velocity\n";
    for (const QzTruthRow& r : rows)
        out << r.seconds << "," << r.note << "," << r.velocity << "\n";
}

// A kick that swells again 130 ms after every hit, 8 dB below it. Each bar
// has a loud hit and quiet ones 12 dB down, below the loud hit's swell: one
// alone and a double stroke 100 ms apart (whose swells stay below every
// threshold that finds them). The plain detector lets the loud hit's swell
// through or loses the second stroke to its minimum time; a level that
// follows each hit down drops the swell and keeps the strokes.
void ringingKick(const std::string& audio, const std::string& truth)
{
    std::vector<QzSound> sounds;
    std::vector<QzTruthRow> rows;
    const auto hit = [&](double t, double a)
    {
        sounds.push_back({t, a, 55.0, 0.025});
        sounds.push_back({t + 0.13, a * 0.4, 55.0, 0.025});
        rows.push_back({t, 36, static_cast<int>(std::lround(127 * a))});
    };
    for (int bar = 0; bar < 5; ++bar)
    {
        const double t = 0.25 + 1.5 * bar;
        hit(t, 0.9);
        hit(t + 0.5, 0.225);
        hit(t + 1.0, 0.225);
        hit(t + 1.1, 0.225);
    }
    writeWav(audio, render(sounds, 7.75));
    writeTruth(truth, rows);
}

// A hi-hat stem (bursts of noise at three levels, sixteenths among the
// eighths) with a snare's bleed 150 ms after a hi-hat: loud at 180 Hz, and
// noise louder than the quiet hi-hats, which no filter tells from theirs,
// and nearer the hi-hat before than any minimum time that keeps the
// sixteenths can stop.
void hihatWithSnareBleed(const std::string& audio, const std::string& truth)
{
    std::vector<QzSound> sounds;
    std::vector<QzTruthRow> rows;
    const double hats[][2] = {{0.0, 0.8}, {0.125, 0.25}, {0.25, 0.5}, {0.5, 0.25}, {0.75, 0.5}};
    for (int bar = 0; bar < 8; ++bar)
    {
        const double t = 0.25 + bar;
        for (const auto& hat : hats)
        {
            sounds.push_back({t + hat[0], hat[1], 0.0, 0.02, true});
            rows.push_back({t + hat[0], 42, static_cast<int>(std::lround(127 * hat[1]))});
        }
        sounds.push_back({t + 0.65, 0.9, 180.0, 0.05});
        sounds.push_back({t + 0.65, 0.6, 0.0, 0.03, true});
        rows.push_back({t + 0.65, 38, 100});
    }
    writeWav(audio, render(sounds, 8.5));
    writeTruth(truth, rows);
}

// The numbers of the table line of a note and set: hits, then F, P, R at
// +-20 ms and at +-50 ms.
std::vector<double> tableRow(const std::string& out, int note, const std::string& set)
{
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        int n = -1;
        std::string s;
        if (!(fields >> n >> s) || n != note || s != set)
            continue;
        std::vector<double> values(7);
        for (double& v : values)
            fields >> v;
        return values;
    }
    ADD_FAILURE() << "no table line for note " << note << " " << set << " in\n" << out;
    return std::vector<double>(7, -1.0);
}

// "band B note N P -> F" of the detector search's line: the plain band's
// F and the one kept.
std::pair<double, double> improvement(const std::string& out, int note)
{
    const std::string key = " note " + std::to_string(note) + " ";
    const std::string::size_type line = out.find("detector search, F at +-50 ms");
    const std::string::size_type at = out.find(key, line);
    std::pair<double, double> f(-1.0, -1.0);
    if (line == std::string::npos || at == std::string::npos ||
        std::sscanf(out.c_str() + at + key.size(), "%lf -> %lf", &f.first, &f.second) != 2)
        ADD_FAILURE() << "no detector search result for note " << note << " in\n" << out;
    return f;
}

// The value text of a parameter in the converter's list of a bank's
// current program.
std::string listedValue(const std::string& bank, const std::string& name)
{
    const QzRunResult listed = runProgram(cConvert, {"--bank", bank, "--list-parameters", "-q"});
    EXPECT_EQ(listed.exitCode, 0) << listed.err;
    std::istringstream lines(listed.out);
    std::string line;
    while (std::getline(lines, line))
    {
        std::istringstream fields(line);
        std::string index, found;
        if (fields >> index >> found && found == name)
        {
            const std::string::size_type last = line.find_last_of(' ');
            return line.substr(last + 1);
        }
    }
    ADD_FAILURE() << name << " not listed";
    return "";
}

TEST(QzFitDetector, FindsTheRetriggerCancelThatDropsARingingDrumsSwells)
{
    QzTempDir dir;
    const std::string audio = dir.file("kick.wav"), truth = dir.file("kick.csv");
    ringingKick(audio, truth);
    const std::string bank = dir.file("kick.fxb");
    const QzRunResult fit = runProgram(
        cFit, with({audio, truth, "--no-bank", "--note", "36", "--retrigger", "--save-bank", bank},
                   cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const std::pair<double, double> f = improvement(fit.out, 36);
    EXPECT_LT(f.first, 0.95) << "the plain detector cannot tell the swells\n" << fit.out;
    EXPECT_EQ(f.second, 1.0) << fit.out;
    EXPECT_EQ(tableRow(fit.out, 36, "fit")[4], 1.0) << fit.out;
    EXPECT_NE(listedValue(bank, "Retrigger1Fall"), "Off");
    // Only what was asked for is searched.
    EXPECT_EQ(listedValue(bank, "Rearm1Rise"), "Off");
    EXPECT_EQ(listedValue(bank, "Crosstalk1Group"), "Off");
    // The second stage too is the same with any number of threads.
    const std::string single = dir.file("single.fxb");
    std::vector<std::string> oneThread = cSmallSearch;
    oneThread[7] = "1";
    const QzRunResult again = runProgram(cFit, with({audio, truth, "--no-bank", "--note", "36",
                                                     "--retrigger", "--save-bank", single},
                                                    oneThread));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_TRUE(readBytes(bank) == readBytes(single));
    // The converter gives the bank's notes as the table judged them.
    const QzRunResult judged =
        runProgram(cFit, {audio, truth, "--evaluate", "--bank", bank, "--program", "0", "--quiet"});
    ASSERT_EQ(judged.exitCode, 0) << judged.err;
    EXPECT_EQ(tableRow(judged.out, 36, "fit")[4], 1.0) << judged.out;
}

TEST(QzFitDetector, FindsAGuardBandThatCancelsTheSnaresBleed)
{
    QzTempDir dir;
    const std::string audio = dir.file("hihat.wav"), truth = dir.file("hihat.csv");
    hihatWithSnareBleed(audio, truth);
    const std::string bank = dir.file("hihat.fxb");
    const QzRunResult fit = runProgram(cFit, with({audio, truth, "--no-bank", "--note", "42",
                                                   "--guard", "38", "--save-bank", bank},
                                                  cSmallSearch));
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    const std::pair<double, double> f = improvement(fit.out, 42);
    EXPECT_LT(f.first, 0.95) << "the plain band hears the snare\n" << fit.out;
    EXPECT_EQ(f.second, 1.0) << fit.out;
    EXPECT_EQ(tableRow(fit.out, 42, "fit")[4], 1.0) << fit.out;
    EXPECT_NE(fit.out.find("band 2 guard 38:"), std::string::npos) << fit.out;
    // The guard is in the hi-hat band's group and sends nothing.
    for (const auto& [name, value] :
         std::vector<std::pair<std::string, std::string>>{{"Crosstalk1Group", "1"},
                                                          {"Crosstalk2Group", "1"},
                                                          {"MIDI2State", "Off"},
                                                          {"Band2State", "On"},
                                                          {"Drum2MIDINoteNumber", "38"}})
        EXPECT_EQ(listedValue(bank, name), value) << name;
    const QzRunResult run = runProgram(
        cConvert, {audio, "-o", dir.file("hihat.mid"), "--bank", bank, "--program", "0", "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("(note 42: 40)"), std::string::npos) << run.out;

    // Without the guard the band has no other in its group to cancel it.
    const QzRunResult alone =
        runProgram(cFit, with({audio, truth, "--no-bank", "--note", "42", "--crosstalk",
                               "--save-bank", dir.file("alone.fxb")},
                              cSmallSearch));
    ASSERT_EQ(alone.exitCode, 0) << alone.err;
    EXPECT_EQ(improvement(alone.out, 42).second, f.first) << alone.out;
}

TEST(QzFitDetector, RefusesWhatItCannotSearch)
{
    QzTempDir dir;
    const std::string audio = dir.file("kick.wav"), truth = dir.file("kick.csv");
    ringingKick(audio, truth);
    const struct
    {
        std::vector<std::string> args;
        std::string message;
    } cases[] = {
        {{"--note", "36", "--guard", "36", "--save-bank", dir.file("a.fxb")},
         "--guard 36: the program plays that note"},
        {{"--note", "36", "--guard", "38", "--guard", "38", "--save-bank", dir.file("a.fxb")},
         "--guard 38 is given twice"},
        {{"--note", "36", "--guard", "38", "--save-bank", dir.file("a.fxb")},
         "--guard 38: no ground truth of the recordings to fit on lists a hit of note 38"},
        {{"--evaluate", "--retrigger"}, "not with --evaluate"},
    };
    for (const auto& c : cases)
    {
        const QzRunResult run =
            runProgram(cFit, with({audio, truth, "--no-bank", "--quiet"}, c.args));
        EXPECT_NE(run.exitCode, 0) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
}

} // namespace
