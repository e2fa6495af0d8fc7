// The converter as a user runs it: the built program hosting the built
// plug-in, on generated recordings.
#include "QzDrumSignal.h"
#include "QzToolTestSupport.h"
#include "QzVelocityLevel.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cRecording = QZ_DEMO_RECORDING;
const std::string cGroundTruth = QZ_DEMO_GROUND_TRUTH;
const std::string cDrumBank = QZ_DRUM_BANK;
// Rate of the synthesised mono files and the divisor for turning a CSV sample position into
// seconds in the demo tests. Offsets in milliseconds become samples through it: 10 ms is 441
// samples and 1 ms is 44.1, which the expected values round to 44.
constexpr double cSampleRate = 44100.0;
// The plug-in's latency at 44100 Hz with the drum bank's program 0: its
// scan time of 0.02 s and its attack window of 0.01 s, within which it puts
// each note on its hit's attack.
constexpr long cLatency = 1323;

// Runs the converter and hands back whatever happened, failures included. The exit code is not
// checked here, because several tests want a failing run, so a caller that needs success has to
// assert it before trusting any output file.
QzRunResult convert(const std::vector<std::string>& args)
{
    return runProgram(cConvert, args);
}

// A failed parse is recorded with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller therefore goes on with whatever was parsed, and its own checks on the events
// add to the first message.
QzMidiFile readMidi(const std::string& path)
{
    QzMidiFile file;
    std::string error;
    EXPECT_TRUE(parseMidiFile(readBytes(path), file, error)) << path << ": " << error;
    return file;
}

// Tempo is in microseconds per quarter note and division in ticks per quarter note. With tempo
// 500000 and division 960, tick 960 gives 960 * 500000 / 960 * 1e-6 = 0.5 s. The cast comes first
// so that the product is formed in floating point and cannot overflow an integer. One tempo is
// taken to hold for the whole file.
double secondsOf(const QzMidiFile& file, std::uint64_t tick)
{
    return static_cast<double>(tick) * file.tempo / file.division * 1e-6;
}

struct Hit
{
    double seconds;
    int note;
    double level;
};

// Takes the time from column 0, the note from column 3 and the level from column 4. at() throws on
// a row that is too short, so a malformed truth file stops the test instead of giving wrong hits.
std::vector<Hit> groundTruth()
{
    std::vector<Hit> hits;
    for (const auto& row : readCsvRows(cGroundTruth))
        hits.push_back({std::atof(row.at(0).c_str()), std::atoi(row.at(3).c_str()),
                        std::atof(row.at(4).c_str())});
    return hits;
}

// Writes a file in blocks; sample(frame, channel) gives each sample.
template <typename Sample>
void writeAudio(const std::string& path, long frames, int channels, int rate, int format,
                Sample sample)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(path.c_str(), SFM_WRITE, &info);
    // Returns from this function only: the calling test keeps running without its file, and the
    // converter's exit code then fails as well. sf_strerror(nullptr) gives the reason for the last
    // failed open, as there is no handle to ask.
    ASSERT_NE(file, nullptr) << sf_strerror(nullptr);
    // The block bounds the memory used by the test itself, which matters for the ten-minute file
    // of 26,460,000 frames. With frames at 0 the loop below does not run and the file holds a
    // header without audio, which is how the empty input of the failure test is made.
    const long blockFrames = 16384;
    std::vector<float> block(static_cast<std::size_t>(blockFrames * channels));
    for (long start = 0; start < frames; start += blockFrames)
    {
        // The last block is cut to what is left: 44100 frames are written as 16384, 16384 and
        // 11332.
        const long count = std::min(blockFrames, frames - start);
        for (long i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c)
                block[static_cast<std::size_t>(i * channels + c)] = sample(start + i, c);
        // sf_writef_float counts frames, not single values, so the comparison holds for any number
        // of channels.
        ASSERT_EQ(sf_writef_float(file, block.data(), count), count);
    }
    sf_close(file);
}

// Adapts a generator that takes only the frame number to writeAudio, whose generator also gets the
// channel. The rate is fixed at cSampleRate; a test that needs another rate calls writeAudio
// itself.
template <typename Sample>
void writeMono(const std::string& path, long frames, int format, Sample sample)
{
    writeAudio(path, frames, 1, static_cast<int>(cSampleRate), format,
               [&](long n, int) { return sample(n); });
}

// Returns the samples frame by frame, so channel c of frame f lies at f * channels + c. The caller
// needs info for that and may pass it uninitialised. When the file cannot be opened the failure is
// recorded and the result is empty.
std::vector<float> readInterleaved(const std::string& path, SF_INFO& info)
{
    // libsndfile wants the format field at 0 when it opens a file for reading, so the structure is
    // cleared before the call.
    info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return {};
    std::vector<float> samples(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

// A decaying 55 Hz tone, kick-like, every half second.
float pulseTrainAt(double rate, long n)
{
    // The modulo below restarts the tone at each multiple of half the rate, 22050 frames at 44100
    // Hz, so pulse k starts at 0.5 * k seconds. The period is a whole number of frames only for
    // even rates, which the rates used here are.
    const long period = static_cast<long>(rate / 2);
    const double t = static_cast<double>(n % period) / rate;
    // The last factor ramps the level up over the first 3 ms, so a pulse begins without a click.
    // By the end of its half second the exponential has fallen to about 0.0002, so the restart
    // leaves no audible step either.
    return static_cast<float>(0.4 * std::exp(-t / 0.06) * std::sin(2.0 * M_PI * 55.0 * t) *
                              std::min(1.0, t / 0.003));
}

// Gives the pulse train the one-argument form that writeMono expects, at the rate writeMono
// writes.
float pulseTrain(long n)
{
    return pulseTrainAt(cSampleRate, n);
}

// name -> value text, from --list-parameters: the columns where the title
// line puts them; the lines naming a group (a band, the globals) skipped.
std::map<std::string, std::string> listedValues(const std::string& listing)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(listing);
    std::string titles;
    std::getline(lines, titles);
    const std::string::size_type nameAt = titles.find("name");
    const std::string::size_type unitAt = titles.find("unit");
    const std::string::size_type valueAt = titles.find("value");
    EXPECT_TRUE(nameAt != std::string::npos && unitAt > nameAt && valueAt > unitAt) << titles;
    // The EXPECT above only records the failure. Without this return, substr would be called with
    // npos as its start and throw.
    if (nameAt == std::string::npos || unitAt == std::string::npos || valueAt == std::string::npos)
        return values;
    std::string line;
    while (std::getline(lines, line))
    {
        // The length is tested first, so that line[4] exists. A parameter line has a digit of its
        // index in column 4, while "band 12" has a blank there and "globals" a letter, so group
        // lines drop out.
        if (line.size() <= valueAt || std::isdigit(static_cast<unsigned char>(line[4])) == 0)
            continue;
        // The name column is padded with blanks up to the unit column. Erasing after the last
        // non-blank leaves the bare name; for a field of blanks alone, npos + 1 wraps to 0 and the
        // whole string goes.
        std::string name = line.substr(nameAt, unitAt - nameAt);
        name.erase(name.find_last_not_of(' ') + 1);
        values[name] = line.substr(valueAt);
        // Stores the value a second time under the index, such as "#321", so that a test can look
        // a parameter up without relying on its name. atoi skips the padding before the number,
        // which keeps the key free of blanks.
        values["#" + std::to_string(std::atoi(line.substr(0, nameAt).c_str()))] =
            line.substr(valueAt);
    }
    return values;
}

// Converts the demo and pairs the note-ons of the MIDI file with the ground truth one to one,
// within 10 ms. Both directions are checked: a note without a free hit is an extra, and a hit left
// unmatched is a miss. The same pass checks that note-ons and note-offs alternate for each note
// number.
TEST(QzConvertTool, DrumRecordingGivesEveryHitAndNothingElse)
{
    QzTempDir dir;
    const std::string mid = dir.file("drums.mid");
    const QzRunResult run = convert({cRecording, "-o", mid, "--bank", cDrumBank});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.out.find("50 notes in 9.500 s of audio (note 36: 10, note 38: 8, note 42: 32)"),
              std::string::npos)
        << run.out;

    // Without --tempo the file carries 500000 microseconds per quarter note, which is 120 BPM. The
    // times computed below depend on this tempo and on the division, so both are pinned before the
    // events are read.
    const QzMidiFile file = readMidi(mid);
    EXPECT_EQ(file.format, 0);
    EXPECT_EQ(file.tracks, 1);
    EXPECT_EQ(file.division, 960);
    EXPECT_EQ(file.tempo, 500000);

    std::vector<Hit> hits = groundTruth();
    ASSERT_EQ(hits.size(), 50u);
    // A hit can be claimed once only. If the converter sent the same stroke twice, the second note
    // would find its hit taken and be reported as extra.
    std::vector<bool> matched(hits.size(), false);
    // A velocity of 0 marks an entry as not filled yet, which is unambiguous because only events
    // with a velocity above 0 reach the code that fills them.
    std::map<int, std::pair<double, int>> loudest, quietest; // note -> (level, velocity)
    std::map<int, int> sounding;                             // note -> open note-ons
    int noteOns = 0;
    for (const QzMidiFileEvent& event : file.events)
    {
        // In MIDI a note-on with velocity 0 means note-off, so both forms of ending a note take
        // the branch below.
        const bool on = (event.status & 0xF0) == 0x90 && event.data2 > 0;
        EXPECT_EQ(event.status & 0x0F, 9) << "drums play on MIDI channel 10";
        if (!on)
        {
            // The map creates a missing entry as 0, so a note-off without a note-on before it
            // fails here as well as a second note-off for the same note.
            EXPECT_EQ(sounding[event.data1], 1) << "a note-off closes one note-on";
            sounding[event.data1] = 0;
            continue;
        }
        ++noteOns;
        EXPECT_EQ(sounding[event.data1], 0) << "note " << int(event.data1) << " still sounding";
        sounding[event.data1] = 1;
        const double at = secondsOf(file, event.tick);
        bool found = false;
        // The search stops at the first free hit of the same note within the tolerance, and found
        // ends the loop once a hit is claimed.
        for (std::size_t h = 0; h < hits.size() && !found; ++h)
            if (!matched[h] && hits[h].note == event.data1 &&
                std::fabs(at - hits[h].seconds) <= 0.010)
            {
                matched[h] = found = true;
                auto& low = quietest[hits[h].note];
                auto& high = loudest[hits[h].note];
                // Keeps the velocity together with the level from the truth, so the final
                // comparison asks whether velocities follow the real loudness. Comparing the
                // highest and lowest velocity alone would hold for random velocities too.
                if (low.second == 0 || hits[h].level < low.first)
                    low = {hits[h].level, event.data2};
                if (hits[h].level > high.first)
                    high = {hits[h].level, event.data2};
            }
        EXPECT_TRUE(found) << "extra note " << int(event.data1) << " at " << at << " s";
    }
    EXPECT_EQ(noteOns, 50);
    for (std::size_t h = 0; h < hits.size(); ++h)
        EXPECT_TRUE(matched[h]) << "missed note " << hits[h].note << " at " << hits[h].seconds;
    for (const auto& s : sounding)
        EXPECT_EQ(s.second, 0) << "note " << s.first << " never ends";
    // Velocities are measured: each instrument's loudest hit is louder in MIDI
    // than its quietest.
    for (int note : {36, 38, 42})
        EXPECT_GT(loudest[note].second, quietest[note].second) << "note " << note;
}

// Without --bank the shipped drum bank is loaded, also for --program,
// --preset and --set, which choose from it or change its program; --no-bank
// leaves the plug-in's own defaults.
TEST(QzConvertTool, LoadsTheShippedDrumBankUnlessSettingsAreChosen)
{
    QzTempDir dir;
    // Returns the complete text of --list-parameters, so comparing two results compares every
    // listed value at once. No audio is involved, which makes it a cheap way to see which settings
    // a set of options leads to.
    auto listing = [&](std::vector<std::string> args)
    {
        args.push_back("--list-parameters");
        const QzRunResult run = convert(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return run.out;
    };
    const std::string bank = listing({"--bank", cDrumBank});
    const std::string defaults = listing({"--no-bank"});
    // Guards the table below: if bank and defaults listed the same text, each case would pass
    // whichever of the two had been loaded.
    ASSERT_NE(bank, defaults) << "the drum bank changes the plug-in's settings";
    // Writes the plug-in's defaults to a program file. Its use in the last case shows that
    // --preset replaces the settings of the program chosen from the shipped bank, which is why
    // that case expects the defaults.
    const QzRunResult save = convert({"--no-bank", "--save-preset", dir.file("defaults.fxp")});
    ASSERT_EQ(save.exitCode, 0) << save.err;

    struct Case
    {
        std::vector<std::string> args;
        bool drumBank;
    };
    const std::vector<Case> cases = {
        {{}, true},
        {{"-q"}, true},
        {{"--plugin", QZ_PLUGIN_BINARY}, true},
        {{"--block-size", "64"}, true},
        {{"--program", "0"}, true},
        {{"--no-bank", "--program", "0"}, false},
        // The value the bank's program 0 has, and the default value: each
        // changes nothing of the settings it is applied to.
        {{"--set", "Filter1Cutoff=100Hz"}, true},
        {{"--no-bank", "--set", "Filter1Cutoff=2000Hz"}, false},
        // The defaults as a program file give the defaults in the bank's
        // current program.
        {{"--preset", dir.file("defaults.fxp")}, false},
    };
    for (const Case& c : cases)
    {
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        EXPECT_EQ(listing(c.args), c.drumBank ? bank : defaults) << what;
    }

    // The settings report names the bank it loaded, and how to do without.
    const std::string mid = dir.file("drums.mid");
    const QzRunResult loud = convert({cRecording, "-o", mid, "--verbose"});
    ASSERT_EQ(loud.exitCode, 0) << loud.err;
    EXPECT_NE(loud.err.find("loaded the shipped drum bank " + std::string(QZ_BUILD_DRUM_BANK) +
                            " (--no-bank for the plug-in's own defaults)\n"),
              std::string::npos)
        << loud.err;
    const QzRunResult explicitBank = convert({cRecording, "-o", mid, "--bank", cDrumBank, "-v"});
    ASSERT_EQ(explicitBank.exitCode, 0) << explicitBank.err;
    EXPECT_NE(explicitBank.err.find("loaded bank " + cDrumBank + "\n"), std::string::npos)
        << explicitBank.err;
    // Two ways in which --verbose reports no loaded bank: -q silences the report, and --no-bank
    // leaves nothing to load.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{cRecording, "-o", mid, "--verbose", "-q"},
          std::vector<std::string>{cRecording, "-o", mid, "--verbose", "--no-bank"}})
    {
        const QzRunResult run = convert(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.err.find("loaded"), std::string::npos) << args.back() << ": " << run.err;
    }
}

// A conversion says its one summary line; the settings report and the
// level's gain only when asked for, and nothing then says the shipped
// files lack anything.
TEST(QzConvertTool, ADefaultConversionPrintsItsSummaryLineAlone)
{
    QzTempDir dir;
    const std::string mid = dir.file("drums.mid");
    // The summary up to the point where the speed follows. That last part differs between runs, so
    // it is left out here and only its ending is checked.
    const std::string summary = "drums.wav: 50 notes in 9.500 s of audio (note 36: 10, note 38: 8, "
                                "note 42: 32) -> " +
                                mid + ", ";
    struct Case
    {
        std::vector<std::string> args;
        std::vector<std::string> reported; // on standard error, in order
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"--program", "1"}, {}},
        {{"--program", "4"}, {}},
        {{"--bank", cDrumBank}, {}},
        {{"--verbose"},
         {"loaded the shipped drum bank ",
          "level: the recording's hits at -5.1 dB, lowered by 0.9 dB to the -6.0 dB program 0 "
          "was fitted at (--no-level to feed it as it is)\n"}},
        {{"-v", "--no-level"}, {"loaded the shipped drum bank ", "level: the recording as it is"}},
    };
    for (const Case& c : cases)
    {
        std::vector<std::string> args = {cRecording, "-o", mid};
        args.insert(args.end(), c.args.begin(), c.args.end());
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        const QzRunResult run = convert(args);
        ASSERT_EQ(run.exitCode, 0) << what << run.err;
        // Only the cases that run program 0 with the bank's usual settings are held to the exact
        // counts. Programs 1 and 4 may find other notes, and they are checked for the form of the
        // output alone.
        if (c.args.empty() || c.args[0] == "--bank" || c.args[0] == "--verbose")
        {
            EXPECT_EQ(run.out.rfind(summary, 0), 0u) << what << run.out;
        }
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << what << run.out;
        EXPECT_NE(run.out.find("x real time\n"), std::string::npos) << what << run.out;
        // Each search starts where the previous text was found, so the reported lines must come in
        // the listed order and not merely be present.
        std::size_t at = 0;
        for (const std::string& line : c.reported)
        {
            at = run.err.find(line, at);
            ASSERT_NE(at, std::string::npos) << what << ": no '" << line << "' in " << run.err;
        }
        if (c.reported.empty())
        {
            EXPECT_EQ(run.err, "") << what;
        }
        EXPECT_EQ(run.err.find("assuming"), std::string::npos) << what << run.err;
    }

    // The README shows the line that scripts/convert-demo.sh prints, up to
    // the machine's speed, which it says varies.
    const std::string readmePath = cDrumBank.substr(0, cDrumBank.rfind("/presets/")) + "/README.md";
    std::ifstream readme(readmePath);
    std::string text((std::istreambuf_iterator<char>(readme)), std::istreambuf_iterator<char>());
    const std::size_t start = text.find("`drums.wav: ");
    ASSERT_NE(start, std::string::npos) << readmePath;
    // Takes the text between the two backticks. start is the opening one, so the text begins at
    // start + 1 and its length is the distance to the closing one.
    const std::string shown = text.substr(start + 1, text.find('`', start + 1) - start - 1);
    const QzRunResult demo = convert({cRecording, "-o", mid, "--bank", cDrumBank});
    ASSERT_EQ(demo.exitCode, 0) << demo.err;
    std::string printed = demo.out.substr(0, demo.out.find('\n'));
    // The run wrote to a temporary directory, while the README shows the path used by the demo
    // script. Swapping the path in makes the two lines comparable.
    printed.replace(printed.find(mid), mid.size(), "build/demo/drums.mid");
    // The speed begins after the last ", ". The line is compared up to there, and again from the
    // 'x' that follows the number, so only the digits of the speed may differ from the README.
    const std::size_t speed = printed.rfind(", ") + 2;
    const std::size_t shownSpeed = shown.rfind(", ") + 2;
    EXPECT_EQ(printed.substr(0, speed), shown.substr(0, shownSpeed));
    EXPECT_EQ(printed.substr(printed.find('x', speed)), shown.substr(shown.find('x', shownSpeed)));
}

// Out of the box the recording gives the drum bank's notes, event for event.
TEST(QzConvertTool, ConvertsWithTheDrumBankByDefault)
{
    QzTempDir dir;
    const QzRunResult byDefault =
        convert({cRecording, "-o", dir.file("a.mid"), "--csv", dir.file("a.csv"), "-q"});
    ASSERT_EQ(byDefault.exitCode, 0) << byDefault.err;
    const QzRunResult withBank = convert({cRecording, "-o", dir.file("b.mid"), "--csv",
                                          dir.file("b.csv"), "-q", "--bank", cDrumBank});
    ASSERT_EQ(withBank.exitCode, 0) << withBank.err;
    const QzRunResult plain = convert(
        {cRecording, "-o", dir.file("c.mid"), "--csv", dir.file("c.csv"), "-q", "--no-bank"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;

    const auto rows = readCsvRows(dir.file("a.csv"));
    EXPECT_EQ(rows, readCsvRows(dir.file("b.csv")));
    EXPECT_EQ(readBytes(dir.file("a.mid")), readBytes(dir.file("b.mid")));
    // Guards the equality checks above, which two empty results would also pass: 50 hits must give
    // 100 rows.
    EXPECT_EQ(rows.size(), 2 * groundTruth().size()) << "every hit, on and off";
    EXPECT_NE(rows, readCsvRows(dir.file("c.csv"))) << "--no-bank converts with other settings";
}

TEST(QzConvertTool, LatencyCompensationMovesEveryEventByTheReportedDelay)
{
    QzTempDir dir;
    const QzRunResult compensated = convert({cRecording, "-o", dir.file("a.mid"), "--csv",
                                             dir.file("a.csv"), "--bank", cDrumBank, "-q"});
    ASSERT_EQ(compensated.exitCode, 0) << compensated.err;
    // Uses another tempo as well as raw times. The CSV holds samples and seconds, so its rows may
    // differ from the first run only by the latency; the tempo shows in the MIDI file alone.
    const QzRunResult raw =
        convert({cRecording, "-o", dir.file("b.mid"), "--csv", dir.file("b.csv"), "--bank",
                 cDrumBank, "-q", "--no-latency-compensation", "--tempo", "90"});
    ASSERT_EQ(raw.exitCode, 0) << raw.err;

    const auto a = readCsvRows(dir.file("a.csv"));
    const auto b = readCsvRows(dir.file("b.csv"));
    ASSERT_EQ(a.size(), 100u) << "50 note-ons and their note-offs";
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        ASSERT_EQ(a[i].size(), 6u);
        // Both runs list the events in the same order, because a common delay cannot reorder them,
        // so row i is the same event in both. The difference is (0.02 + 0.01) * 44100 = 1323
        // samples for note-ons and note-offs alike.
        EXPECT_EQ(std::atol(b[i][1].c_str()) - std::atol(a[i][1].c_str()), cLatency) << "row " << i;
        EXPECT_NEAR(std::atof(a[i][0].c_str()), std::atol(a[i][1].c_str()) / cSampleRate, 1e-6);
        // The remaining columns are on or off, the channel, the note and the velocity.
        // Compensation must leave them untouched.
        for (int field = 2; field < 6; ++field)
            EXPECT_EQ(a[i][field], b[i][field]) << "row " << i;
    }

    // The MIDI file carries the same events, at the same times in its tempo.
    const QzMidiFile midi = readMidi(dir.file("b.mid"));
    // 90 BPM is 60,000,000 / 90 = 666666.67 microseconds per quarter note, rounded to a whole
    // number.
    EXPECT_EQ(midi.tempo, 666667);
    ASSERT_EQ(midi.events.size(), b.size());
    for (std::size_t i = 0; i < b.size(); ++i)
    {
        // At this tempo a tick lasts 666667 / 960 = 694 microseconds. Rounding an event to the
        // nearest tick moves it by up to 347 microseconds, which the tolerance of 0.0004 s just
        // admits.
        EXPECT_NEAR(secondsOf(midi, midi.events[i].tick), std::atof(b[i][0].c_str()), 0.0004);
        EXPECT_EQ(midi.events[i].data1, std::atoi(b[i][4].c_str()));
        EXPECT_EQ(b[i][2] == "on", (midi.events[i].status & 0xF0) == 0x90);
    }
}

TEST(QzConvertTool, ShiftMovesEachNotesEventsByItsOwnOffset)
{
    QzTempDir dir;
    const QzRunResult plain = convert({cRecording, "-o", dir.file("a.mid"), "--csv",
                                       dir.file("a.csv"), "--bank", cDrumBank, "-q"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    const QzRunResult shifted =
        convert({cRecording, "-o", dir.file("b.mid"), "--csv", dir.file("b.csv"), "--bank",
                 cDrumBank, "-q", "--shift", "36=-10ms", "--shift", "42=+0.003s"});
    ASSERT_EQ(shifted.exitCode, 0) << shifted.err;

    // Each event of the plain run, moved by its note's offset in samples.
    std::multiset<std::string> expected, got;
    // The offsets in samples at 44100 Hz: -10 ms is -441 exactly, and +3 ms is 132.3, rounded to
    // 132. Note 38 has no entry and must stay where it is.
    const std::map<int, long> moves = {{36, -441}, {42, 132}};
    for (const auto& row : readCsvRows(dir.file("a.csv")))
    {
        const int note = std::atoi(row.at(4).c_str());
        const long move = moves.count(note) != 0 ? moves.at(note) : 0;
        expected.insert(std::to_string(std::atol(row.at(1).c_str()) + move) + " " + row[2] + " " +
                        row[4] + " " + row[5]);
    }
    long last = 0;
    for (const auto& row : readCsvRows(dir.file("b.csv")))
    {
        const long sample = std::atol(row.at(1).c_str());
        // The comparison of multisets says nothing about order, so it is checked here: the
        // converter must sort again after shifting. Starting from 0 also rules out a negative
        // position for the first event.
        EXPECT_GE(sample, last) << "events in time order";
        last = sample;
        got.insert(row[1] + " " + row[2] + " " + row[4] + " " + row[5]);
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(readMidi(dir.file("b.mid")).events.size(), got.size());

    // In turn: no '=', a time that is not a number, a note above MIDI's limit of 127, an offset of
    // two whole seconds, and no note. Each must end with exit code 2 and a message naming the
    // option.
    for (const char* bad : {"36", "36=soon", "200=1ms", "36=2s", "=5ms"})
    {
        const QzRunResult run =
            convert({cRecording, "-o", dir.file("c.mid"), "--shift", bad, "-q"});
        EXPECT_EQ(run.exitCode, 2) << bad;
        EXPECT_NE(run.err.find("--shift"), std::string::npos) << run.err;
    }
}

// Settings for all 24 bands: band b and band b + 12 hear the same but play
// other notes, so that every note of one has a twin in the same sample.
std::vector<std::string> twinBandSettings()
{
    std::vector<std::string> args = {"--no-bank", "--no-level", "-q"};
    const auto set = [&](const std::string& setting) {
        args.insert(args.end(), {"--set", setting});
    };
    for (int b = 1; b <= 24; ++b)
    {
        // Bands 1 and 13 both get shape 0, bands 12 and 24 both get shape 11. The shape alone sets
        // the filter and the threshold: 50 Hz and -48 dB for shape 0, up to 50 * 1.5^11 = 4324 Hz
        // and -37 dB for shape 11. The note comes from the band number instead, running from 36 to
        // 59, so twins can be told apart.
        const int shape = (b - 1) % 12;
        const std::string n = std::to_string(b);
        set("Band" + n + "State=1");
        // Band 7 filters audio but sends no notes.
        set("MIDI" + n + "State=" + (b == 7 ? "0" : "1"));
        set("Drum" + n + "MIDINoteNumber=#" + std::to_string(35 + b));
        set("Filter" + n + "Type=Band pass");
        set("Filter" + n + "Cutoff=" + std::to_string(static_cast<int>(50 * std::pow(1.5, shape))) +
            "Hz");
        set("Trigger" + n + "Threshold=" + std::to_string(-48 + shape) + "dB");
    }
    return args;
}

TEST(QzConvertTool, BandsThatCancelEachOthersCrosstalkConvertInOneInstance)
{
    // "Full mix" groups its bands: a snare note that its kick and hi-hat
    // bands explain is dropped. Shared out over instances, the bands could
    // not see each other and the demo gave two snare notes more.
    QzTempDir dir;
    std::vector<std::uint8_t> expectedMidi, expectedCsv;
    for (const char* threads : {"1", "3"})
    {
        const QzRunResult run =
            convert({cRecording, "-o", dir.file("t.mid"), "--csv", dir.file("t.csv"), "--program",
                     "Full mix", "--threads", threads});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The run with one thread comes first and becomes the reference. The later run must
        // reproduce it byte for byte in both files, which covers the order of events as well as
        // their content.
        if (expectedMidi.empty())
        {
            expectedMidi = readBytes(dir.file("t.mid"));
            expectedCsv = readBytes(dir.file("t.csv"));
            continue;
        }
        EXPECT_EQ(readBytes(dir.file("t.mid")), expectedMidi) << threads << " threads";
        EXPECT_EQ(readBytes(dir.file("t.csv")), expectedCsv) << threads << " threads";
    }
}

// Converts the demo with 24 bands shared out over different numbers of instances and demands the
// same bytes as from one. Twin bands add a check that needs no reference: what two bands hear
// alike must appear as pairs of notes in the same sample.
TEST(QzConvertTool, InstancesConvertingAtOnceGiveTheNotesOfOne)
{
    QzTempDir dir;
    const std::vector<std::string> settings = twinBandSettings();
    // Shifts and raw times change the order of the events that are written.
    for (const std::vector<std::string>& extra :
         {std::vector<std::string>{},
          std::vector<std::string>{"--no-latency-compensation", "--shift", "50=-3ms"}})
    {
        // Cleared for each set of extra options, since shifts and raw times give other files. The
        // first thread count in the list, 1, fills them again.
        std::vector<std::uint8_t> expectedMidi, expectedCsv;
        // 24 can be shared evenly by 2, 3 and 24 but not by 5, so uneven shares are covered too.
        for (const char* threads : {"1", "2", "3", "5", "24"})
        {
            std::vector<std::string> args = {
                cRecording,  "-o",   dir.file("t.mid"), "--csv", dir.file("t.csv"),
                "--threads", threads};
            args.insert(args.end(), settings.begin(), settings.end());
            args.insert(args.end(), extra.begin(), extra.end());
            const QzRunResult run = convert(args);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const std::vector<std::uint8_t> midi = readBytes(dir.file("t.mid"));
            const std::vector<std::uint8_t> csv = readBytes(dir.file("t.csv"));
            if (expectedMidi.empty())
            {
                expectedMidi = midi;
                expectedCsv = csv;
                // The twin check holds only without extra options: shifting note 50 by -3 ms moves
                // band 15 away from its twin, band 3 on note 38, and their notes no longer share a
                // sample.
                if (!extra.empty())
                    continue;
                // Twins: the same samples, note for note (band 7's twin,
                // band 19 on note 54, has none).
                std::map<long, int> onsPerSample;
                std::set<std::string> notes;
                for (const auto& row : readCsvRows(dir.file("t.csv")))
                    if (row.at(2) == "on")
                    {
                        notes.insert(row.at(4));
                        // Note 54 is left out of the count because its twin is silent; its single
                        // notes would make the number in a sample odd.
                        if (row.at(4) != "54")
                            ++onsPerSample[std::atol(row.at(1).c_str())];
                    }
                EXPECT_EQ(notes.count("42"), 0u) << "band 7 sends no notes";
                // Bands 1 to 24 play notes 36 to 59 and only band 7 is muted, which leaves 23.
                // This also shows that the pairs below are formed by bands that really played.
                EXPECT_EQ(notes.size(), 23u) << "every other band plays the demo's hits";
                for (const auto& entry : onsPerSample)
                    EXPECT_EQ(entry.second % 2, 0) << "sample " << entry.first;
                continue;
            }
            EXPECT_EQ(midi, expectedMidi) << threads << " instances";
            EXPECT_EQ(csv, expectedCsv) << threads << " instances";
        }
    }
}

// Bands b and b + 12 send the same note but trigger apart (the twin's
// threshold and hysteresis differ), so their notes overlap: the MIDI file is
// paired per channel and note, and the same whether the bands run in one
// instance or each in its own.
TEST(QzConvertTool, BandsSharingANoteStayPairedInOneInstanceAndAcrossSeveral)
{
    QzTempDir dir;
    std::vector<std::string> settings = {"--no-bank", "--no-level", "-q"};
    const auto set = [&](const std::string& setting) {
        settings.insert(settings.end(), {"--set", setting});
    };
    for (int b = 1; b <= 24; ++b)
    {
        // Bands b and b + 12 share the note 36 + shape and the filter. The twin's threshold lies 9
        // dB higher and its hysteresis is 2 dB instead of 12, so for shape 0 band 1 works at -48
        // dB and band 13 at -39 dB. The twin thus starts later and ends differently, and that
        // makes the notes overlap.
        const int shape = (b - 1) % 12;
        const std::string n = std::to_string(b);
        set("Band" + n + "State=1");
        set("MIDI" + n + "State=1");
        set("Drum" + n + "MIDINoteNumber=#" + std::to_string(36 + shape));
        set("Filter" + n + "Type=Band pass");
        set("Filter" + n + "Cutoff=" + std::to_string(static_cast<int>(50 * std::pow(1.5, shape))) +
            "Hz");
        set("Trigger" + n + "Threshold=" + std::to_string(-48 + shape + (b > 12 ? 9 : 0)) + "dB");
        set("Trigger" + n + "Hysteresis=" + (b > 12 ? "2" : "12") + "dB");
    }
    std::vector<std::uint8_t> expectedMidi;
    for (const char* threads : {"1", "2", "24"})
    {
        std::vector<std::string> args = {
            cRecording, "-o", dir.file("s.mid"), "--csv", dir.file("s.csv"), "--threads", threads};
        args.insert(args.end(), settings.begin(), settings.end());
        const QzRunResult run = convert(args);
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // The notes sounding at this point of the file, by channel and note. An overlap passed
        // through unpaired would show as a second note-on for a key that is already present.
        std::set<std::pair<std::string, std::string>> sounding;
        long ons = 0;
        for (const auto& row : readCsvRows(dir.file("s.csv")))
        {
            const std::pair<std::string, std::string> key{row.at(3), row.at(4)};
            if (row.at(2) == "on")
            {
                // insert reports false in second when the key was already there, that is, when the
                // note had not ended yet.
                EXPECT_TRUE(sounding.insert(key).second)
                    << threads << " instances: note-on for a sounding note at " << row.at(1);
                ++ons;
            }
            else
            {
                // erase returns the number of keys removed, so 0 means that the note-off had
                // nothing to end.
                EXPECT_EQ(sounding.erase(key), 1u)
                    << threads << " instances: note-off for a silent note at " << row.at(1);
            }
        }
        EXPECT_TRUE(sounding.empty()) << threads << " instances";
        // The demo has 50 hits, so more note-ons than that show that the bands really played. An
        // empty file would pass the pairing checks without testing anything.
        EXPECT_GT(ons, 50) << threads << " instances";
        const std::vector<std::uint8_t> midi = readBytes(dir.file("s.mid"));
        if (expectedMidi.empty())
            expectedMidi = midi;
        else
            EXPECT_EQ(midi, expectedMidi) << threads << " instances";
    }
}

// The events of a conversion as "sample on/off note velocity", each moved
// by its note's move in samples.
std::multiset<std::string> movedEvents(const std::string& csv, const std::map<int, long>& moves)
{
    // With an empty map of moves it returns the events as they stand, so the same function serves
    // for the run under test and, with the expected moves, for the run it is compared with. The
    // seconds and the channel are left out of the text, so a move has to be applied to the sample
    // alone.
    std::multiset<std::string> events;
    for (const auto& row : readCsvRows(csv))
    {
        const int note = std::atoi(row.at(4).c_str());
        const long move = moves.count(note) != 0 ? moves.at(note) : 0;
        events.insert(std::to_string(std::atol(row.at(1).c_str()) + move) + " " + row[2] + " " +
                      row[4] + " " + row[5]);
    }
    return events;
}

TEST(QzConvertTool, AlignShiftsEachNoteByMinusTheOffsetBesideTheBank)
{
    QzTempDir dir;
    const std::string bank = dir.file("drums.fxb");
    // The offsets are looked up beside the bank, under the bank's name with ".offsets" added. A
    // copy in the temporary directory lets the test write that file itself, without touching the
    // shipped one.
    writeBytes(bank, readBytes(cDrumBank));
    // Program 0 is the bank's current one; program 1's offsets must not count.
    std::ofstream(bank + ".offsets") << "# test\nprogram 1\n38 +20ms\nprogram 0\n"
                                        "36 +10ms attack +2ms\n42 -3ms attack -1ms\n";
    const auto run = [&](const std::string& name, std::vector<std::string> extra)
    {
        std::vector<std::string> args = {
            cRecording, "-o", dir.file(name + ".mid"), "--csv", dir.file(name + ".csv"), "--bank",
            bank,       "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        const QzRunResult result = convert(args);
        EXPECT_EQ(result.exitCode, 0) << result.err;
        return dir.file(name + ".csv");
    };
    // Notes on the attacks take the offsets on the attacks, notes at the
    // triggers the others.
    const std::string plain = run("a", {});
    // An offset says how late a note is, so aligning moves it the other way. For notes on the
    // attacks the value after "attack" counts: +2 ms gives -88.2, rounded to -88 samples, and -1
    // ms gives +44.
    EXPECT_EQ(movedEvents(run("b", {"--align"}), {}), movedEvents(plain, {{36, -88}, {42, 44}}));
    const std::string triggers = run("t", {"--no-attack"});
    // With --no-attack the first value of each line counts: +10 ms moves note 36 by -441 samples
    // and -3 ms moves note 42 by +132. The base is the run at the triggers, since the notes start
    // from other places there.
    EXPECT_EQ(movedEvents(run("u", {"--no-attack", "--align"}), {}),
              movedEvents(triggers, {{36, -441}, {42, 132}}));
    // --shift wins for its own note; the others keep their offsets.
    EXPECT_EQ(movedEvents(run("c", {"--align", "--shift", "36=+1ms"}), {}),
              movedEvents(plain, {{36, 44}, {42, 44}}));
    // A file written before notes were on the attacks moves none of them,
    // and says so.
    std::ofstream(bank + ".offsets") << "program 0\n36 +10ms\n";
    // Runs without -q, because the notice that the offsets do not apply is part of what is
    // checked. The run still succeeds and the events are those of the plain run.
    const QzRunResult old = convert({cRecording, "-o", dir.file("o.mid"), "--csv",
                                     dir.file("o.csv"), "--bank", bank, "--align"});
    ASSERT_EQ(old.exitCode, 0) << old.err;
    EXPECT_EQ(movedEvents(dir.file("o.csv"), {}), movedEvents(plain, {}));
    EXPECT_NE(old.err.find("has offsets for program 0 only for notes at the triggers"),
              std::string::npos)
        << old.err;
    // A program without offsets keeps its notes where they are, and says so.
    const QzRunResult other =
        convert({cRecording, "-o", dir.file("d.mid"), "--csv", dir.file("d.csv"), "--bank", bank,
                 "--program", "2", "--align"});
    ASSERT_EQ(other.exitCode, 0) << other.err;
    EXPECT_NE(other.err.find("has no offsets for program 2: its notes stay"), std::string::npos)
        << other.err;

    // Files it cannot use stop it before any output appears.
    const std::string damaged = dir.file("damaged.fxb");
    writeBytes(damaged, readBytes(cDrumBank));
    std::ofstream(damaged + ".offsets") << "program 0\n36 -4.1\n";
    // The exit codes tell two kinds of failure apart: 1 for an offsets file that cannot be parsed,
    // 2 for a command line whose options contradict each other. The damaged line lacks the unit
    // after its number.
    const struct
    {
        std::vector<std::string> args;
        int exitCode;
        const char* message;
    } cases[] = {
        {{"--bank", damaged}, 1, "damaged.fxb.offsets' line 2: expected 'program N', 'level L'"},
        {{"--no-bank"}, 2, "--align uses the note offsets beside a bank"},
    };
    writeBytes(dir.file("nooffsets.fxb"), readBytes(cDrumBank));
    const QzRunResult missing = convert({cRecording, "-o", dir.file("e.mid"), "--bank",
                                         dir.file("nooffsets.fxb"), "--align", "-q"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.err.find("--align: cannot read note offsets '" + dir.file("nooffsets.fxb") +
                               ".offsets'"),
              std::string::npos)
        << missing.err;
    EXPECT_FALSE(fileExists(dir.file("e.mid")));
    for (const auto& c : cases)
    {
        std::vector<std::string> args = {cRecording, "-o", dir.file("f.mid"), "--align", "-q"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const QzRunResult run = convert(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // The MIDI file must not exist at all after a failure, not even empty, so the offsets have
        // to be checked before the output is created.
        EXPECT_FALSE(fileExists(dir.file("f.mid"))) << run.err;
    }
}

TEST(QzConvertTool, AudioOutputIsCompensatedLikeTheNotes)
{
    QzTempDir dir;
    // --no-level keeps the converter from changing the gain, without which the samples could not
    // be equal. A block size of 300 makes the delay of 1323 samples end inside a block and not at
    // its edge, so the compensation has to work to the sample.
    const QzRunResult run =
        convert({cRecording, "-o", dir.file("x.mid"), "--audio-out", dir.file("through.wav"),
                 "--set", "AudioOutputMode=Through", "-q", "--block-size", "300", "--no-level"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    SF_INFO inInfo, outInfo;
    const std::vector<float> input = readInterleaved(cRecording, inInfo);
    const std::vector<float> output = readInterleaved(dir.file("through.wav"), outInfo);
    ASSERT_EQ(outInfo.channels, 2);
    // The delay must not show in the length: the start is cut off and the end that comes out late
    // is still written, so input and output have the same number of frames.
    ASSERT_EQ(outInfo.frames, inInfo.frames);
    EXPECT_EQ(outInfo.samplerate, 44100);
    long differing = 0;
    // Both output channels must carry the mono input. The floats are compared exactly, as passing
    // through without a gain leaves their bits alone; a shift by a single frame would make
    // differing large.
    for (sf_count_t f = 0; f < inInfo.frames; ++f)
        for (int c = 0; c < 2; ++c)
            differing += output[static_cast<std::size_t>(f * 2 + c)] != input[f] ? 1 : 0;
    EXPECT_EQ(differing, 0) << "the passed-through input is back in place, sample for sample";
}

TEST(QzConvertTool, ReadsOtherFormatsAndUsesTheFirstTwoChannels)
{
    QzTempDir dir;
    SF_INFO info;
    const std::vector<float> drums = readInterleaved(cRecording, info);
    // The generators below index the samples by frame number alone, which is right only for a mono
    // recording.
    ASSERT_EQ(info.channels, 1);
    const long frames = static_cast<long>(info.frames);
    // Stereo FLAC carrying the recording on both sides, and a third channel
    // of loud noise that must not reach the plug-in.
    writeAudio(dir.file("drums.flac"), frames, 2, 44100, SF_FORMAT_FLAC | SF_FORMAT_PCM_24,
               [&](long n, int) { return drums[static_cast<std::size_t>(n)]; });
    writeAudio(dir.file("three.wav"), frames, 3, 44100, SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               [&](long n, int c) {
                   // The remainder runs from 0 to 200, so the third channel lies between -0.91 and
                   // +0.91. It changes from frame to frame, and mixed into the first two it would
                   // upset the counts expected below.
                   return c < 2 ? drums[static_cast<std::size_t>(n)]
                                : ((n * 7919) % 201 - 100) / 110.0f;
               });
    for (const char* name : {"drums.flac", "three.wav"})
    {
        const QzRunResult run =
            convert({dir.file(name), "-o", dir.file("out.mid"), "--bank", cDrumBank, "-q"});
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err;
        EXPECT_NE(
            run.out.find("50 notes in 9.500 s of audio (note 36: 10, note 38: 8, note 42: 32)"),
            std::string::npos)
            << name << ": " << run.out;
    }
}

TEST(QzConvertTool, FollowsTheFilesSampleRate)
{
    QzTempDir dir;
    // At 48000 Hz a converter that kept 44100 Hz would misplace the notes: pulse 9 at 4.5 s would
    // be written at about 4.9 s, far outside the tolerance of 10 ms.
    const double rate = 48000.0;
    writeAudio(dir.file("pulses.wav"), static_cast<long>(5 * rate), 1, 48000,
               SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               [&](long n, int) { return pulseTrainAt(rate, n); });
    const QzRunResult run = convert({dir.file("pulses.wav"), "-o", dir.file("a.mid"), "--csv",
                                     dir.file("a.csv"), "--bank", cDrumBank, "-q"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QzRunResult late =
        convert({dir.file("pulses.wav"), "-o", dir.file("b.mid"), "--csv", dir.file("b.csv"),
                 "--bank", cDrumBank, "-q", "--no-latency-compensation"});
    ASSERT_EQ(late.exitCode, 0) << late.err;

    const auto a = readCsvRows(dir.file("a.csv"));
    const auto b = readCsvRows(dir.file("b.csv"));
    ASSERT_EQ(a.size(), 20u) << "ten pulses, each a note-on and a note-off";
    ASSERT_EQ(b.size(), a.size());
    int pulse = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        // 0.02 s of scan time and 0.01 s of attack window at 48000 Hz.
        EXPECT_EQ(std::atol(b[i][1].c_str()) - std::atol(a[i][1].c_str()), 1440) << "row " << i;
        // Only note-ons advance the pulse counter. The note-offs have been checked for the delay
        // above, and their times depend on how long the band stays open.
        if (a[i][2] != "on")
            continue;
        const double seconds = std::atof(a[i][0].c_str());
        EXPECT_NEAR(seconds, std::atol(a[i][1].c_str()) / rate, 1e-6);
        // Pulse k begins at 0.5 * k seconds, so the notes are checked against the generator itself
        // and not just against the other run.
        EXPECT_NEAR(seconds, 0.5 * pulse, 0.010) << "pulse " << pulse;
        ++pulse;
    }
}

TEST(QzConvertTool, SavedBankLoadsBackToTheSameState)
{
    QzTempDir dir;
    const std::string bank = dir.file("mine.fxb");
    const std::string preset = dir.file("mine.fxp");
    // Changes four settings and the name of program 3 on top of the plug-in's defaults, then saves
    // both the whole bank and that one program. The settings cover a value with a unit, a level, a
    // number after '#' and a word.
    const QzRunResult save =
        convert({"--no-bank", "--program", "3", "--set", "Filter1Cutoff=120Hz", "--set",
                 "Trigger2Threshold=-18dB", "--set", "Drum3MIDINoteNumber=#40", "--set",
                 "Filter2Type=Band pass", "--name", "Mine", "--save-bank", bank, "--save-preset",
                 preset, "--verbose"});
    ASSERT_EQ(save.exitCode, 0) << save.err;
    EXPECT_NE(save.err.find("set Filter1Cutoff to 120.000 Hz"), std::string::npos) << save.err;

    const std::vector<std::uint8_t> bytes = readBytes(bank);
    // A chunk's stored parameter count n, at byte 16 of the chunk (after the
    // 160-byte bank header), sets its sizes: a bank of 16 programs is
    // 32 + 4n + 16 (32 + 4n) + 36n bytes, a preset 32 + 4n + 32 + 4n.
    const auto countAt = [](const std::vector<std::uint8_t>& file, std::size_t at)
    {
        // The count is stored with its lowest byte first. Each byte is widened before it is
        // shifted, because a byte shifted by 24 as an int could run into the sign bit.
        return std::size_t(file[at]) | std::size_t(file[at + 1]) << 8 |
               std::size_t(file[at + 2]) << 16 | std::size_t(file[at + 3]) << 24;
    };
    // Must come before the count is read, as it makes sure that bytes 176 to 179 exist.
    ASSERT_GE(bytes.size(), 160u + 32u);
    const std::size_t n = countAt(bytes, 160 + 16);
    EXPECT_GE(n, 461u);
    // With n = 461 a block of 32 + 4n is 1876 bytes, so the file has 160 + 1876 + 16 * 1876 + 36 *
    // 461 = 48648 bytes. The size is worked out from the stored count, so the check still holds
    // when parameters are appended.
    ASSERT_EQ(bytes.size(), 160u + 32 + 4 * n + 16 * (32 + 4 * n) + 36 * n);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "CcnK");
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 12), "FBCh");
    EXPECT_EQ(std::string(bytes.begin() + 16, bytes.begin() + 20), "QZYM");
    // The header, unlike the chunk, stores its numbers with the highest byte first. The current
    // program occupies bytes 28 to 31, so a small number sits in the last one.
    EXPECT_EQ(bytes[31], 3) << "program 3 was current";
    // The chunk after the 160-byte bank header: its ID table, then program
    // records of a 32-byte name and n values; program 3 carries the name.
    const std::size_t record = 32 + 4 * n;
    // Skips the header, the ID table and the records of programs 0 to 2. With n = 461 that is 160
    // + 1876 + 3 * 1876 = 7664.
    const std::size_t nameAt = 160 + 32 + 4 * n + 3 * record;
    // The string is read up to its first zero byte, so this also relies on the name being
    // terminated within its field.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + nameAt)), "Mine");
    // Program 2 is the plug-in's own: the shipped bank's program 1.
    const std::vector<std::uint8_t> shipped = readBytes(cDrumBank);
    ASSERT_GE(shipped.size(), 160u + 32u);
    // The shipped bank has its own stored count, which may differ from that of the bank just
    // saved. Its offsets are therefore worked out separately and not taken from n.
    const std::size_t shippedCount = countAt(shipped, 160 + 16);
    const std::size_t shippedRecord = 32 + 4 * shippedCount;
    const std::size_t shippedNameAt = 160 + 32 + 4 * shippedCount + shippedRecord;
    ASSERT_GE(shipped.size(), shippedNameAt + 32);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data() + nameAt - record)),
              std::string(reinterpret_cast<const char*>(shipped.data() + shippedNameAt)));
    EXPECT_EQ(readBytes(preset).size(), 60u + 32 + 4 * n + 32 + 4 * n);

    struct Expectation
    {
        const char* name;
        const char* text;
    };
    const Expectation changed[] = {{"Filter1Cutoff", "120.000"},
                                   {"Trigger2Threshold", "-18.000"},
                                   {"Drum3MIDINoteNumber", "40"},
                                   {"Filter2Type", "Band pass"}};
    // No --program is given, so the values must come from the program that was current when the
    // bank was saved. A bank that reopened at program 0 would show the defaults and fail.
    const QzRunResult load = convert({"--bank", bank, "--list-parameters"});
    ASSERT_EQ(load.exitCode, 0) << load.err;
    auto values = listedValues(load.out);
    for (const Expectation& e : changed)
        EXPECT_EQ(values[e.name], e.text) << e.name;

    // Program 0 of the same bank still holds the defaults.
    const QzRunResult first = convert({"--bank", bank, "--program", "0", "--list-parameters"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    values = listedValues(first.out);
    EXPECT_EQ(values["Filter1Cutoff"], "2000.000");
    EXPECT_EQ(values["Filter2Type"], "Low pass");

    // The program file carries the same settings into whatever program is current.
    const QzRunResult fromPreset = convert({"--preset", preset, "--list-parameters"});
    ASSERT_EQ(fromPreset.exitCode, 0) << fromPreset.err;
    values = listedValues(fromPreset.out);
    for (const Expectation& e : changed)
        EXPECT_EQ(values[e.name], e.text) << e.name;

    // Loading and saving again gives the very same file.
    const std::string again = dir.file("again.fxb");
    const QzRunResult resave = convert({"--bank", bank, "--save-bank", again});
    ASSERT_EQ(resave.exitCode, 0) << resave.err;
    // Equality of the bytes covers what the listings cannot show: the names, the other programs,
    // the current program and the header.
    EXPECT_EQ(readBytes(again), bytes);
}

TEST(QzConvertTool, SetsRealValuesUnitsAndTexts)
{
    struct Case
    {
        const char* setting;
        const char* parameter; // a name, or "#index"
        const char* text;
    };
    // Each entry gives a setting as typed and the text the listing must show. A plain number
    // without a unit is a normalised value from 0 to 1, so MIDI2State=0.2 is Off; '#' introduces a
    // real value without a unit. Units are converted to the parameter's own, as 2ms to 0.002 and
    // 7kHz to 7000. Names and words match in any case, and an index such as 460 can stand for the
    // name.
    const Case cases[] = {
        {"Filter1Cutoff=120Hz", "Filter1Cutoff", "120.000"},
        {"Filter2Cutoff=7kHz", "Filter2Cutoff", "7000.000"},
        {"Filter3Cutoff=#333.5", "Filter3Cutoff", "333.500"},
        {"Trigger1Threshold=-18dB", "Trigger1Threshold", "-18.000"},
        {"EnvFollower1Attack=2ms", "EnvFollower1Attack", "0.002"},
        {"EnvFollower1Release=0.05s", "EnvFollower1Release", "0.050"},
        {"Filter1Q=#0.7", "Filter1Q", "0.700"},
        {"Drum1MIDINoteNumber=#36", "Drum1MIDINoteNumber", "36"},
        {"Drum1MIDIChannel=#1", "Drum1MIDIChannel", "1"},
        {"MIDI1CompanderGain=#-50", "MIDI1CompanderGain", "-50"},
        {"MIDI10CompanderThreshold=#64", "#321", "64"},
        {"Audio1OutputGain=-24dB", "Audio1OutputGain", "-oo"},
        {"Audio2OutputGain=+3dB", "Audio2OutputGain", "+3.00"},
        {"AudioOutputMode=Through", "AudioOutputMode", "Through"},
        {"Filter3Type=high pass", "Filter3Type", "High pass"},
        {"Band2State=1", "Band2State", "On"},
        {"MIDI2State=0.2", "MIDI2State", "Off"},
        {"filter4gain=-3dB", "Filter4Gain", "-3.000"},
        {"460=50ms", "VelocityScanTime", "0.050"},
    };
    std::vector<std::string> args;
    // All settings go into one command line, so the test also shows that they do not disturb each
    // other.
    for (const Case& c : cases)
    {
        args.push_back("--set");
        args.push_back(c.setting);
    }
    args.push_back("--list-parameters");
    const QzRunResult run = convert(args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    auto values = listedValues(run.out);
    for (const Case& c : cases)
        EXPECT_EQ(values[c.parameter], c.text) << c.setting;
}

TEST(QzConvertTool, BadInputFailsWithOneLineAndNoOutput)
{
    QzTempDir dir;
    const std::string text = dir.file("notes.wav");
    writeBytes(text, std::vector<std::uint8_t>(200, 'x'));
    const std::string empty = dir.file("empty.wav");
    // A valid header without a single frame. Together with the file of 0 bytes below it covers two
    // kinds of empty input, which are told apart by their messages.
    writeMono(empty, 0, SF_FORMAT_WAV | SF_FORMAT_FLOAT, [](long) { return 0.0f; });
    const std::string zeroBytes = dir.file("zero.wav");
    writeBytes(zeroBytes, {});
    // The plug-in refuses rates below 4 kHz.
    const std::string twoKilohertz = dir.file("2k.wav");
    writeAudio(twoKilohertz, 2000, 1, 2000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               [](long n, int) { return pulseTrainAt(2000.0, n); });
    const std::string bogusPlugin = dir.file("bogus.so");
    writeBytes(bogusPlugin, std::vector<std::uint8_t>(100, 0));

    const std::vector<std::uint8_t> goodBank = readBytes(cDrumBank);
    ASSERT_GT(goodBank.size(), 160u);
    // Damages a fresh copy of the shipped bank and returns its path. Each case thus differs from a
    // loadable bank in one respect only, and the message can be traced to that one change.
    auto bankWith = [&](const std::string& name, auto damage)
    {
        std::vector<std::uint8_t> bytes = goodBank;
        damage(bytes);
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    };
    const std::string truncated =
        bankWith("truncated.fxb", [](auto& b) { b.resize(b.size() / 2); });
    const std::string badMagic = bankWith("magic.fxb", [](auto& b) { b[1] = 'X'; });
    // Byte 16 begins the plug-in's ID in the header, so the bank still has the right format but
    // names another plug-in.
    const std::string foreign = bankWith("foreign.fxb", [](auto& b) { b[16] = 'A'; });
    const std::string longer = bankWith("longer.fxb", [](auto& b) { b.push_back(1); });
    // Byte 160 is the first after the header. The header stays valid, so the converter passes the
    // chunk on and the refusal has to come from the plug-in.
    const std::string badChunk = bankWith("chunk.fxb", [](auto& b) { b[160] ^= 0xFF; });
    // The bytes are unchanged and only the name claims a program file, so the kind must be
    // recognised from the content.
    const std::string asPreset = bankWith("bank-as.fxp", [](auto&) {});
    const std::string noEntry = QZ_NO_ENTRY_MODULE;

    struct Case
    {
        std::vector<std::string> args;
        int exitCode;
        std::string message;
    };
    const std::string out = dir.file("out.mid");
    const std::string in = cRecording;
    // Exit code 2 marks a command line that is wrong in itself; 1 marks a file, plug-in, program
    // or value that turned out to be unusable. Some cases carry -q or --no-bank to keep other
    // reports off standard error, since one line is demanded below.
    const std::vector<Case> cases = {
        {{dir.file("missing.wav"), "-o", out},
         1,
         "cannot read audio file '" + dir.file("missing.wav") + "': No such file or directory\n"},
        {{dir.path(), "-o", out}, 1, "is a directory"},
        {{text, "-o", out}, 1, "cannot read audio file '" + text + "': not an audio format"},
        {{empty, "-o", out}, 1, "is empty"},
        {{zeroBytes, "-o", out}, 1, "audio file '" + zeroBytes + "' is empty (0 bytes)"},
        {{twoKilohertz, "-o", out}, 1, "(2000 Hz): it refuses that rate"},
        {{in, "-o", out, "--plugin", dir.file("none.so")}, 1, "cannot load plug-in"},
        {{in, "-o", out, "--plugin", bogusPlugin}, 1, "cannot load plug-in"},
        {{in, "-o", out, "--plugin", noEntry}, 1, "has no entry point VSTPluginMain or main"},
        {{in, "-o", out, "--bank", truncated}, 1, "is truncated"},
        {{in, "-o", out, "--bank", badMagic}, 1, "does not begin with 'CcnK'"},
        {{in, "-o", out, "--bank", foreign}, 1, "belongs to another plug-in"},
        {{in, "-o", out, "--bank", longer}, 1, "after the end its header states"},
        {{in, "-o", out, "--bank", badChunk}, 1, "the plug-in refused the settings"},
        {{in, "-o", out, "--preset", asPreset, "-q"}, 1, "is a bank file, not a program"},
        {{in, "-o", out, "--bank", dir.file("none.fxb")}, 1, "cannot read bank"},
        {{in, "-o", out, "--program", "16", "-q"}, 1, "program 16 does not exist"},
        {{in, "-o", out, "--program", "Jazz brushes", "-q"},
         1,
         "--program Jazz brushes: no program has that name (the programs are 0 \"Drum kit\", 1 "
         "\"Full mix\""},
        {{in, "-o", out, "--set", "Filter99Cutoff=100Hz"},
         1,
         "no parameter named 'Filter99Cutoff'"},
        {{in, "-o", out, "--set", "Filter1Cutoff=abc"}, 1, "no value shows 'abc'"},
        {{in, "-o", out, "--set", "Filter1Cutoff=12parsecs"}, 1, "unit 'parsecs' does not fit"},
        {{in, "-o", out, "--set", "Filter1Cutoff=5Hz"}, 1, "outside its range 40.000 to 20000.000"},
        {{in, "-o", out, "--set", "Band2State=3"}, 1, "normalised values lie in 0..1"},
        {{in, "-o", out, "--set", "Drum1MIDINoteNumber=#x"}, 1, "no number after '#'"},
        {{in, "-o", out, "--set", "Drum1MIDINoteNumber=36"}, 1, "or after '#'"},
        // Without --no-bank these would report the shipped bank before failing.
        {{in, "-o", out, "--no-bank", "--audio-out", dir.file("out.xyz")},
         1,
         "cannot tell the audio format"},
        {{in, "-o", dir.file("no/such/dir/out.mid"), "--no-bank"}, 1, "cannot write"},
        {{in, "-o", out, "--frobnicate"}, 2, "unknown option '--frobnicate'"},
        {{in}, 2, "give -o OUTPUT.mid"},
        {{in, "-o", out, "--tempo", "0"}, 2, "--tempo needs beats per minute"},
        {{in, "-o", out, "--block-size", "0"}, 2, "--block-size needs a whole number"},
        {{in, "-o", out, "--threads", "0"}, 2, "--threads needs a whole number from 1 to 64"},
        {{in, "-o", out, "--set", "Filter1Cutoff"}, 2, "--set needs NAME=VALUE"},
        {{in, "-o", out, "--no-bank", "--bank", cDrumBank}, 2, "--bank and --no-bank exclude"},
        {{}, 2, "nothing to do"},
    };
    // Taken after all damaged inputs have been written, so any difference later on is something a
    // run left behind.
    const std::vector<std::string> before = dir.list();
    for (const Case& c : cases)
    {
        std::vector<std::string> args = c.args;
        // Further outputs that must not appear either.
        args.insert(args.end(), {"--csv", dir.file("out.csv"), "--save-bank", dir.file("out.fxb")});
        // The cases without options test what is said when nothing or only an input is given. The
        // further outputs would give the converter something to do and change the message, so
        // these run as listed.
        if (c.args.empty() || c.args.size() == 1)
            args = c.args;
        const QzRunResult run = convert(args);
        std::string what;
        for (const std::string& a : c.args)
            what += a + " ";
        EXPECT_EQ(run.exitCode, c.exitCode) << what << "\n" << run.err;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << what << "\n" << run.err;
        // Position 0 means that the line begins with the program's name. With the check for a
        // single newline it rules out anything printed before or after the message.
        EXPECT_EQ(run.err.find("qztympora-convert: "), 0u) << run.err;
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        // Matches "Error :" and "error :" alike, the form in which libsndfile words its own
        // messages. Such text must not be passed on to the user as it is.
        EXPECT_EQ(run.err.find("rror :"), std::string::npos) << "in the converter's words";
        EXPECT_TRUE(run.out.empty()) << run.out;
        // Compares the whole directory and not just the named outputs, so a temporary file left by
        // an interrupted write would be noticed too.
        EXPECT_EQ(dir.list(), before) << what << "left files behind";
    }
}

// A program by its number in the shipped bank, or by its name in any case;
// --list-parameters beside a conversion does both.
TEST(QzConvertTool, SelectsTheBanksProgramsByNumberOrName)
{
    QzTempDir dir;
    const QzRunResult byNumber = convert(
        {cRecording, "-o", dir.file("a.mid"), "--csv", dir.file("a.csv"), "-q", "--program", "1"});
    ASSERT_EQ(byNumber.exitCode, 0) << byNumber.err;
    const QzRunResult withBank =
        convert({cRecording, "-o", dir.file("b.mid"), "--csv", dir.file("b.csv"), "-q", "--bank",
                 cDrumBank, "--program", "1"});
    ASSERT_EQ(withBank.exitCode, 0) << withBank.err;
    // Three things in one run: the name is given in other letter case than the bank's, no --bank
    // is given, and --list-parameters must not replace the conversion that is also asked for.
    const QzRunResult byName =
        convert({cRecording, "-o", dir.file("c.mid"), "--csv", dir.file("c.csv"), "-q", "--program",
                 "full MIX", "--list-parameters"});
    ASSERT_EQ(byName.exitCode, 0) << byName.err;

    const auto rows = readCsvRows(dir.file("a.csv"));
    EXPECT_FALSE(rows.empty()) << "program 1 of the shipped bank finds the hits";
    EXPECT_EQ(rows, readCsvRows(dir.file("b.csv")));
    EXPECT_EQ(rows, readCsvRows(dir.file("c.csv"))) << "\"Full mix\" is program 1";
    EXPECT_EQ(readBytes(dir.file("a.mid")), readBytes(dir.file("c.mid")));
    EXPECT_NE(byName.out.find("VelocityScanTime"), std::string::npos) << "and lists";
    EXPECT_NE(byName.out.find(" notes in 9.500 s of audio"), std::string::npos) << byName.out;
}

// The file lasts as long as the audio, is named after it, and carries the
// meter and tempo a sequencer needs to lay it on a bar grid.
TEST(QzConvertTool, MidiFileSpansTheAudioWithNameMeterAndTempo)
{
    QzTempDir dir;
    const std::string mid = dir.file("drums.mid");
    const QzRunResult run = convert({cRecording, "-o", mid, "-q", "--tempo", "96"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const QzMidiFile file = readMidi(mid);
    EXPECT_EQ(file.trackName, "drums");
    EXPECT_EQ(file.timeSignature[0], 4);
    EXPECT_EQ(file.timeSignature[1], 4);
    // 96 BPM is 60,000,000 / 96 = 625000 microseconds per quarter note, with no rounding.
    EXPECT_EQ(file.tempo, 625000);
    ASSERT_FALSE(file.events.empty());
    // The last event must lie clearly before the end. Otherwise a file that simply stopped at its
    // last note could pass the next check by chance.
    EXPECT_LT(secondsOf(file, file.events.back().tick), 9.4);
    EXPECT_NEAR(secondsOf(file, file.endTick), 9.5, 0.001) << "the end of the audio";
}

// At 8 kHz the drum bank's hi-hat band (7 kHz) lies above half the rate: the
// report says so for that band alone.
TEST(QzConvertTool, WarnsOfEachBandTheRateLowers)
{
    QzTempDir dir;
    // Half of 8000 Hz is 4000 Hz. The hi-hat band's 7000 Hz lies above it and is lowered, while
    // the cutoffs of the other two bands lie below and give no warning.
    const std::string low = dir.file("low.wav");
    writeAudio(low, 16000, 1, 8000, SF_FORMAT_WAV | SF_FORMAT_PCM_16,
               [](long n, int) { return pulseTrainAt(8000.0, n); });
    const QzRunResult run = convert({low, "-o", dir.file("low.mid"), "--program", "0"});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_NE(run.err.find("warning: band 3's filter cutoff 7000 Hz lies above half the rate of "
                           "low.wav (8000 Hz): the plug-in lowers it to 4000 Hz\n"),
              std::string::npos)
        << run.err;
    std::size_t warnings = 0;
    // Counts the occurrences by resuming one character after the last match. Exactly one shows
    // that unaffected bands stay silent, which finding the expected text alone would not.
    for (std::size_t at = run.err.find("warning:"); at != std::string::npos;
         at = run.err.find("warning:", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 1u) << run.err;
    const QzRunResult quiet = convert({low, "-o", dir.file("low.mid"), "-q"});
    EXPECT_EQ(quiet.err, "");
}

TEST(QzConvertTool, VersionIsThePackages)
{
    const QzRunResult run = convert({"--version"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "qztympora-convert " QZ_VERSION_TEXT "\n");
}

TEST(QzConvertTool, HelpListsEveryOption)
{
    const QzRunResult run = convert({"--help"});
    ASSERT_EQ(run.exitCode, 0);
    // Searches for plain text, so entries need not be options: "--tempo BPM|auto" pins the form of
    // the argument and "Examples:" the section at the end.
    for (const char* option : {"-o, --output",     "--plugin",      "--csv",
                               "--audio-out",      "--tempo",       "--no-latency-compensation",
                               "--block-size",     "--threads",     "--bank",
                               "--program",        "--preset",      "--set",
                               "--save-bank",      "--save-preset", "--list-parameters",
                               "--quiet",          "--help",        "--version",
                               "--no-bank",        "--force",       "--csv-dir",
                               "--tempo BPM|auto", "Examples:"})
        EXPECT_NE(run.out.find(option), std::string::npos) << option;
    // The paths of the plug-in and the bank are those set when the program was built, so the help
    // tells a user what runs without --plugin and --bank.
    EXPECT_NE(run.out.find(QZ_PLUGIN_BINARY), std::string::npos) << "shows the default plug-in";
    EXPECT_NE(run.out.find("shipped drum bank is loaded:\n                           " +
                           std::string(QZ_BUILD_DRUM_BANK) + "\n"),
              std::string::npos)
        << "shows the default bank\n"
        << run.out;
}

TEST(QzConvertTool, TenMinutesRunInTheMemoryOfTenSeconds)
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer's allocator keeps freed memory in quarantine, so its
    // resident size says nothing about the converter's, and ten minutes of
    // audio take minutes to run under it. The Release build runs this test.
    GTEST_SKIP() << "memory use is not measurable under AddressSanitizer";
#endif
    QzTempDir dir;
    // Compares the peak memory of two runs that differ only in the length of their input. The
    // short run measures the fixed cost of program, plug-in and bank, so the limit applies to
    // growth alone and does not depend on the machine's libraries.
    const long shortFrames = static_cast<long>(10 * cSampleRate);
    const long longFrames = static_cast<long>(600 * cSampleRate);
    writeMono(dir.file("short.wav"), shortFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16, pulseTrain);
    writeMono(dir.file("long.wav"), longFrames, SF_FORMAT_WAV | SF_FORMAT_PCM_16, pulseTrain);

    const std::vector<std::string> settings = {"--bank", cDrumBank, "-q"};
    std::vector<std::string> args = {dir.file("short.wav"), "-o", dir.file("short.mid")};
    args.insert(args.end(), settings.begin(), settings.end());
    const QzRunResult brief = convert(args);
    ASSERT_EQ(brief.exitCode, 0) << brief.err;
    args = {dir.file("long.wav"), "-o", dir.file("long.mid")};
    args.insert(args.end(), settings.begin(), settings.end());
    const QzRunResult full = convert(args);
    ASSERT_EQ(full.exitCode, 0) << full.err;

    // One kick note per pulse, all 1200 of them.
    const QzMidiFile midi = readMidi(dir.file("long.mid"));
    // At two pulses per second 600 s hold 1200. The count shows that the long run processed its
    // input to the end; a run that stopped early would use little memory as well.
    long kicks = 0;
    for (const QzMidiFileEvent& e : midi.events)
        kicks += (e.status & 0xF0) == 0x90 && e.data1 == 36 ? 1 : 0;
    EXPECT_EQ(kicks, 1200);

    // The long file holds 53 MB of samples (106 MB as floats); reading it
    // whole would show. What grows is only the output file's writer.
    const long growthKilobytes = full.peakRssKilobytes - brief.peakRssKilobytes;
    EXPECT_LT(growthKilobytes, 8 * 1024) << "short run " << brief.peakRssKilobytes
                                         << " kB, long run " << full.peakRssKilobytes << " kB";
}

} // namespace

namespace
{

// Note-ons of a CSV file as (sample, note, velocity).
std::vector<std::array<long, 3>> noteOnsOf(const std::string& csv)
{
    // Keeps the order of the file, so entry i of two runs can be compared directly as long as the
    // runs give the same number of notes.
    std::vector<std::array<long, 3>> ons;
    for (const auto& row : readCsvRows(csv))
        if (row.at(2) == "on")
            ons.push_back({std::atol(row.at(1).c_str()), std::atol(row.at(4).c_str()),
                           std::atol(row.at(5).c_str())});
    return ons;
}

} // namespace

TEST(QzConvertTool, ARecordingAndItsCopyTwentyDecibelsQuieterGiveTheSameNotes)
{
    QzTempDir dir;
    SF_INFO info;
    const std::vector<float> drums = readInterleaved(cRecording, info);
    const int channels = info.channels;
    const std::string quiet = dir.file("quiet.wav");
    // A factor of 0.1 is -20 dB. The file is written as floats, so the quiet copy loses no
    // resolution and differs from the recording in level alone.
    writeAudio(quiet, static_cast<long>(info.frames), channels, info.samplerate,
               SF_FORMAT_WAV | SF_FORMAT_FLOAT,
               [&](long n, int c)
               { return drums[static_cast<std::size_t>(n * channels + c)] * 0.1f; });
    // Both inputs are converted to the same x.csv, which is read before the next run overwrites
    // it. Element 0 of the result belongs to the recording and element 1 to the quiet copy.
    const auto convertBoth = [&](const std::vector<std::string>& extra)
    {
        std::vector<std::vector<std::array<long, 3>>> both;
        for (const std::string& input : {cRecording, quiet})
        {
            std::vector<std::string> args = {
                input,    "-o",      dir.file("x.mid"), "--csv", dir.file("x.csv"),
                "--bank", cDrumBank, "--verbose"};
            args.insert(args.end(), extra.begin(), extra.end());
            const QzRunResult run = convert(args);
            EXPECT_EQ(run.exitCode, 0) << run.err;
            // Confirms that the level was really measured in this run. The later comparison
            // depends on the calibration and would otherwise not say why it failed.
            EXPECT_NE(run.err.find("level: the recording's hits at "), std::string::npos)
                << run.err;
            both.push_back(noteOnsOf(dir.file("x.csv")));
        }
        return both;
    };
    for (const std::vector<std::string>& program :
         {std::vector<std::string>{}, std::vector<std::string>{"--program", "1"}})
    {
        const auto both = convertBoth(program);
        // Makes sure that there is something to compare: two runs without notes would agree as
        // well.
        ASSERT_GT(both[0].size(), 30u);
        ASSERT_EQ(both[0].size(), both[1].size()) << "program " << program.size();
        // The same up to the float rounding of the gains: a sample's
        // difference in a note's place or a step in its velocity.
        for (std::size_t i = 0; i < both[0].size(); ++i)
        {
            EXPECT_NEAR(both[0][i][0], both[1][i][0], 1) << "note-on " << i;
            EXPECT_EQ(both[0][i][1], both[1][i][1]) << "note-on " << i;
            EXPECT_NEAR(both[0][i][2], both[1][i][2], 1) << "note-on " << i;
        }
    }
    // Without the calibration the quiet copy loses its hits.
    const QzRunResult loud = convert({cRecording, "-o", dir.file("l.mid"), "--csv",
                                      dir.file("l.csv"), "--no-level", "-q", "--bank", cDrumBank});
    const QzRunResult asItIs = convert({quiet, "-o", dir.file("q.mid"), "--csv", dir.file("q.csv"),
                                        "--no-level", "-q", "--bank", cDrumBank});
    ASSERT_EQ(asItIs.exitCode, 0) << asItIs.err;
    EXPECT_LT(noteOnsOf(dir.file("q.csv")).size(), noteOnsOf(dir.file("l.csv")).size() / 2);
}

TEST(QzConvertTool, NotesLandOnTheAttacksOfTheirHits)
{
    // Hits of known attack samples, a snare-like 200 Hz tone over a hum,
    // found by a band whose slow envelope crosses its threshold late.
    QzTempDir dir;
    const std::vector<long> attacks = {22050, 41000, 66150, 90001};
    // The first entry is the hum: a quiet 50 Hz tone from the start of the signal, with a decay of
    // 100.0 against the 0.08 of the hits, so it hardly fades within the 2.5 s.
    std::vector<QzToneHit> hits = {{0.0, 0.01f, 50.0, 100.0}};
    for (long a : attacks)
        hits.push_back({a / static_cast<double>(cSampleRate), 0.7f, 200.0, 0.08});
    const std::vector<float> signal = qzToneHits(cSampleRate, hits, 2.5);
    writeMono(dir.file("hits.wav"), static_cast<long>(signal.size()),
              SF_FORMAT_WAV | SF_FORMAT_FLOAT,
              [&](long n) { return signal[static_cast<std::size_t>(n)]; });
    const std::vector<std::string> settings = {"--no-bank", "-q",
                                               "--set",     "Filter1Type=Band pass",
                                               "--set",     "Filter1Cutoff=200Hz",
                                               "--set",     "EnvFollower1Attack=5ms",
                                               "--set",     "Trigger1Threshold=-12dB",
                                               "--set",     "Drum1MIDINoteNumber=#38"};
    // Converts the same signal with the common settings plus a few more and returns the note-ons.
    // Each call overwrites x.csv, which is harmless because the result has been read by then.
    const auto notesWith = [&](const std::vector<std::string>& extra)
    {
        std::vector<std::string> args = {dir.file("hits.wav"), "-o", dir.file("x.mid"), "--csv",
                                         dir.file("x.csv")};
        args.insert(args.end(), settings.begin(), settings.end());
        args.insert(args.end(), extra.begin(), extra.end());
        const QzRunResult run = convert(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return noteOnsOf(dir.file("x.csv"));
    };
    const auto atTriggers = notesWith({"--no-attack"});
    const auto onAttacks = notesWith({});
    ASSERT_EQ(atTriggers.size(), attacks.size());
    ASSERT_EQ(onAttacks.size(), attacks.size());
    for (std::size_t i = 0; i < attacks.size(); ++i)
    {
        // 44 samples are 1 ms at this rate. This proves that the band really triggers late,
        // without which the checks on the attacks below would show nothing.
        EXPECT_GT(atTriggers[i][0], attacks[i] + 44) << "the trigger is more than 1 ms late";
        // The note may lie at most 1 sample before and 4 samples after the true attack, less than
        // 0.1 ms.
        EXPECT_GE(onAttacks[i][0], attacks[i] - 1) << i;
        EXPECT_LE(onAttacks[i][0], attacks[i] + 4) << i;
        EXPECT_EQ(onAttacks[i][2], atTriggers[i][2]) << "the velocity stays";
    }
    // --shift still works on top.
    const auto shifted = notesWith({"--shift", "38=+2ms"});
    ASSERT_EQ(shifted.size(), attacks.size());
    // 2 ms are 88.2 samples, rounded to 88. The shift starts from the position on the attack and
    // not from the trigger.
    for (std::size_t i = 0; i < attacks.size(); ++i)
        EXPECT_EQ(shifted[i][0], onAttacks[i][0] + 88) << i;

    // A plug-in that sends its notes on the attacks itself: the converter
    // leaves them where the plug-in put them, with or without --no-attack.
    // (At the recording's own level each trigger lies within the plug-in's
    // 15 ms window after its attack.)
    const auto fromPlugin = notesWith({"--set", "AttackWindow=15ms", "--no-level"});
    // With the plug-in's own attack window set, --no-attack must change nothing: it turns off only
    // the converter's step, which is not applied here in the first place.
    EXPECT_EQ(notesWith({"--set", "AttackWindow=15ms", "--no-level", "--no-attack"}), fromPlugin);
    // The base for comparing velocities has to use --no-level too, as the plug-in run does.
    // Another input level would change the velocities by itself.
    const auto atOwnLevel = notesWith({"--no-level", "--no-attack"});
    ASSERT_EQ(fromPlugin.size(), attacks.size());
    ASSERT_EQ(atOwnLevel.size(), attacks.size());
    for (std::size_t i = 0; i < attacks.size(); ++i)
    {
        EXPECT_LE(std::labs(fromPlugin[i][0] - attacks[i]), 22) << i << ": within 0.5 ms";
        EXPECT_GT(atOwnLevel[i][0], attacks[i] + 44) << i;
        EXPECT_EQ(fromPlugin[i][2], atOwnLevel[i][2]) << "the velocity stays";
    }
}

// A program whose level is measured on the hits hears a stem whose drum
// plays sparsely at its hits' level, not raised until the bleed triggers.
TEST(QzConvertTool, AProgramFittedOnTheHitsHearsASparseStemAtItsHitsLevel)
{
    QzTempDir dir;
    // Eight kick strokes in 32 s over a busy snare and hi-hat 12 dB down.
    std::vector<QzToneHit> hits;
    // Strokes at 0.5, 4.5 and so on up to 28.5 s, in turn at 0.8 and 0.6. The long gaps are what
    // makes the stem sparse, and they leave the bleed alone in most of the signal.
    for (int i = 0; i < 8; ++i)
        hits.push_back({0.5 + 4.0 * i, i % 2 == 0 ? 0.8f : 0.6f, 55.0, 0.12});
    // The bleed has a hit every 125 ms. Each eighth one is the snare at 190 Hz and 0.2, a quarter
    // of the louder kick and so 12 dB below it; the others are hi-hats at 7000 Hz and 0.08.
    for (int i = 0; i < 256; ++i)
        hits.push_back({0.25 + 0.125 * i, i % 8 == 4 ? 0.2f : 0.08f, i % 8 == 4 ? 190.0 : 7000.0,
                        i % 8 == 4 ? 0.08 : 0.02});
    const std::vector<float> stem = qzToneHits(cSampleRate, hits, 32.0);
    writeMono(dir.file("kick.wav"), static_cast<long>(stem.size()), SF_FORMAT_WAV | SF_FORMAT_FLOAT,
              [&](long n) { return stem[static_cast<std::size_t>(n)] * 0.5f; });
    const std::string bank = dir.file("bank.fxb");
    {
        const std::vector<std::uint8_t> bytes = readBytes(cDrumBank);
        std::ofstream(bank, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    struct Case
    {
        const char* level;
        const char* reported;
    };
    // Kick notes counted by the level line that was in force, so that both ways of measuring can
    // be compared after the loop.
    std::map<std::string, long> kicks;
    for (const Case& c : {Case{"level -6.0dB", "level: the recording's hits at "},
                          Case{"level -6.0dB hits", "level: the recording's loudest hits at "}})
    {
        // Replaces the offsets file before each run. The two versions differ only in the word
        // "hits", which switches from the level over all hits to the level of the loudest ones.
        std::ofstream(bank + ".offsets") << "program 2\n" << c.level << "\n";
        const QzRunResult run =
            convert({dir.file("kick.wav"), "-o", dir.file("k.mid"), "--csv", dir.file("k.csv"),
                     "--bank", bank, "--program", "2", "--verbose"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        EXPECT_NE(run.err.find(c.reported), std::string::npos) << c.level << ": " << run.err;
        for (const auto& on : noteOnsOf(dir.file("k.csv")))
            kicks[c.level] += on[1] == 36 ? 1 : 0;
    }
    // Exactly the eight strokes that were synthesised. Measured over all hits instead, the many
    // quiet bleed hits pull the level down, the stem is raised further, and the count goes above
    // eight.
    EXPECT_EQ(kicks["level -6.0dB hits"], 8);
    EXPECT_GT(kicks["level -6.0dB"], 8) << "the bleed between the strokes triggers";
}

// A program with a velocity level beside its bank brings each recording's
// velocities of the note there, all by the same steps: the order and spread
// of the hits stay, and --no-velocity-level keeps them as measured.
TEST(QzConvertTool, VelocitiesComeToTheLevelBesideTheBank)
{
    QzTempDir dir;
    // Twelve kick strokes at three levels.
    std::vector<QzToneHit> hits;
    // Strokes every half second from 0.5 to 6.0 s, cycling through 0.8, 0.6 and 0.45. The three
    // strengths give a spread of velocities that has to survive the move.
    for (int i = 0; i < 12; ++i)
        hits.push_back({0.5 + 0.5 * i, i % 3 == 0 ? 0.8f : i % 3 == 1 ? 0.6f : 0.45f, 55.0, 0.06});
    const std::vector<float> stem = qzToneHits(cSampleRate, hits, 7.0);
    writeMono(dir.file("kick.wav"), static_cast<long>(stem.size()), SF_FORMAT_WAV | SF_FORMAT_FLOAT,
              [&](long n) { return stem[static_cast<std::size_t>(n)]; });
    const std::string bank = dir.file("bank.fxb");
    writeBytes(bank, readBytes(cDrumBank));
    // Writes the offsets file first and then converts, so each call is independent of the one
    // before. The result lists the velocities in the order of the strokes, which lets entry i be
    // compared between calls.
    const auto velocities = [&](const std::string& offsets, std::vector<std::string> extra)
    {
        std::ofstream(bank + ".offsets") << offsets;
        std::vector<std::string> args = {dir.file("kick.wav"),
                                         "-o",
                                         dir.file("k.mid"),
                                         "--csv",
                                         dir.file("k.csv"),
                                         "--bank",
                                         bank,
                                         "--program",
                                         "2",
                                         "-q"};
        args.insert(args.end(), extra.begin(), extra.end());
        const QzRunResult run = convert(args);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        std::vector<int> found;
        for (const auto& on : noteOnsOf(dir.file("k.csv")))
            found.push_back(static_cast<int>(on[2]));
        return found;
    };
    // The same text as for the measured run, plus a line that gives note 36 a velocity level of
    // 40. Its offset in time is zero, and --align is not passed, so only the velocities can
    // differ.
    const std::string levelled = "program 2\nlevel -6.0dB hits\n36 +0.0ms velocity 40.0\n";
    const std::vector<int> measured = velocities("program 2\nlevel -6.0dB hits\n", {});
    ASSERT_EQ(measured.size(), hits.size());
    EXPECT_EQ(velocities(levelled, {"--no-velocity-level"}), measured);
    // Only the number of notes is checked here: without the level calibration the measured
    // velocities themselves differ from those of the other runs.
    EXPECT_EQ(velocities(levelled, {"--no-level"}).size(), hits.size());
    const std::vector<int> moved = velocities(levelled, {});
    ASSERT_EQ(moved.size(), measured.size());
    // Velocities move by whole steps, so the level reached can miss the wanted 40 by up to half a
    // step.
    EXPECT_NEAR(QzVelocityLevel::levelOf(moved), 40.0, 0.5);
    // The first stroke is one of the loudest, so the limit at 1 does not touch it and its move is
    // the full shift that the others must share.
    const int shift = moved[0] - measured[0];
    EXPECT_LT(shift, 0) << "the measured level lies above 40";
    // Velocities stop at 1, because a note-on with velocity 0 would be read as a note-off. With a
    // shift of -30, for example, a measured 25 would become 1 and not -5.
    for (std::size_t i = 0; i < moved.size(); ++i)
        EXPECT_EQ(moved[i], std::max(1, measured[i] + shift)) << i;
}
