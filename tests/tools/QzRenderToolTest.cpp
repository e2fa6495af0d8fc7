// The sampled-kit renderer as the fitting scripts run it: one short song on
// the smallest kit (TimGM6mb), rendered twice.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{

// Drives the built renderer through runProgram into temporary folders and checks what it leaves
// there: stems as WAV files and the played notes as a truth CSV. The truth gives the times at
// which the audio is then measured. render and songFile belong together, since both rest on the
// same kit and seed; the whole-kit test builds its own arguments and names. That test also passes
// stems on to the judge and converter programs and compares the notes that come back with the
// truth.
const std::string cRender = QZ_RENDER_PROGRAM;
const std::string cKit = "timgm6mb-standard";
// The seed reappears in the file names, so songFile's fixed "-s3" has to change along with it.
const std::vector<std::string> cSong = {"--kit", cKit, "--seed", "3", "--seconds", "8"};
// These five stems and the truth CSV make the six files the first test expects.
const char* const cKinds[] = {"mix", "kick", "snare", "hihat", "toms"};
constexpr int cRate = 44100;

// A file that won't open fails the running test and comes back as an empty vector. The checks are
// EXPECT because googletest's ASSERT macros return without a value and don't compile in a function
// that returns one.
std::vector<float> readWav(const std::string& path)
{
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    EXPECT_NE(file, nullptr) << path;
    if (file == nullptr)
        return {};
    EXPECT_EQ(info.channels, 1);
    EXPECT_EQ(info.samplerate, cRate);
    // One float per frame is enough for the mono files expected here; sf_readf_float counts in
    // frames.
    std::vector<float> samples(static_cast<std::size_t>(info.frames));
    sf_readf_float(file, samples.data(), info.frames);
    sf_close(file);
    return samples;
}

std::string songFile(const QzTempDir& dir, const std::string& kind, const char* extension = "wav")
{
    return dir.file(kind + "-" + cKit + "-s3." + extension);
}

QzRunResult render(const QzTempDir& dir)
{
    std::vector<std::string> args = cSong;
    args.push_back(dir.path());
    return runProgram(cRender, args);
}

// Loudest sample within 30 ms after each given time.
std::vector<double> peaksAfter(const std::vector<float>& signal, const std::vector<double>& times)
{
    std::vector<double> peaks;
    for (double t : times)
    {
        const std::size_t start = static_cast<std::size_t>(t * cRate);
        // 44100 * 30 / 1000 is 1323 samples, cut at the end of the signal. A time past the end
        // gives a peak of 0, so the result keeps one entry for each time.
        const std::size_t end = std::min(signal.size(), start + cRate * 30 / 1000);
        float peak = 0.0f;
        for (std::size_t n = start; n < end; ++n)
            peak = std::max(peak, std::fabs(signal[n]));
        peaks.push_back(peak);
    }
    return peaks;
}

// Sorts a copy, so the caller's order stays. With an even count the upper middle value is taken:
// 1, 2, 3, 4 gives index 2 and so 3. An empty list gives 0, which would spoil a ratio as its
// divisor, so callers check their counts first.
double medianOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

TEST(QzRenderTool, SameSongGivesTheSameBytes)
{
    QzTempDir first, second;
    const QzRunResult a = render(first);
    const QzRunResult b = render(second);
    ASSERT_EQ(a.exitCode, 0) << a.err;
    ASSERT_EQ(b.exitCode, 0) << b.err;
    ASSERT_EQ(first.list().size(), 6u);
    ASSERT_EQ(first.list(), second.list());
    for (const std::string& name : first.list())
        EXPECT_TRUE(readBytes(first.file(name)) == readBytes(second.file(name))) << name;

    // Another seed is another song.
    QzTempDir other;
    // songFile can't name these files, because seed 4 puts "-s4" in them.
    ASSERT_EQ(runProgram(cRender, {"--kit", cKit, "--seed", "4", "--seconds", "8", other.path()})
                  .exitCode,
              0);
    EXPECT_FALSE(readBytes(other.file("mix-" + cKit + "-s4.wav")) ==
                 readBytes(songFile(first, "mix")));
}

// Every stem hears its own drum well above the bleed of the others, and
// every recording peaks within the renderer's range of levels.
TEST(QzRenderTool, StemsHoldTheirDrumAboveTheBleed)
{
    QzTempDir dir;
    const QzRunResult result = render(dir);
    ASSERT_EQ(result.exitCode, 0) << result.err;

    std::vector<double> kicks, snares;
    for (const std::vector<std::string>& row : readCsvRows(songFile(dir, "truth", "csv")))
    {
        // Column 0 is the time in seconds, 3 the note number and 4 the velocity; the ASSERT keeps
        // the indexing below inside the row.
        ASSERT_EQ(row.size(), 5u);
        const int note = std::atoi(row[3].c_str());
        const int velocity = std::atoi(row[4].c_str());
        ASSERT_GE(velocity, 1);
        ASSERT_LE(velocity, 127);
        if (note == 36)
            kicks.push_back(std::atof(row[0].c_str()));
        // Softer snare hits are left out, as they would pull the snare medians down towards the
        // bleed.
        if (note == 38 && velocity >= 90)
            snares.push_back(std::atof(row[0].c_str()));
    }
    ASSERT_GE(kicks.size(), 3u);
    ASSERT_GE(snares.size(), 2u);

    for (const char* kind : cKinds)
    {
        const std::vector<float> samples = readWav(songFile(dir, kind));
        float peak = 0.0f;
        for (float s : samples)
            peak = std::max(peak, std::fabs(s));
        // The accepted range is -12 to -1 dB, or peaks of about 0.251 to 0.891, with 0.01 dB to
        // spare. A silent or empty stem has a peak of 0, whose logarithm is minus infinity, and
        // fails the lower bound.
        const double peakDb = 20.0 * std::log10(peak);
        EXPECT_GE(peakDb, -12.01) << kind;
        EXPECT_LE(peakDb, -0.99) << kind;
    }
    // Each drum reaches the other's microphone at least 10 dB down, so the
    // kick-to-snare ratio of the kick microphone exceeds that of the snare
    // microphone by 20 dB, less what the drums' rings add (12 dB is kept).
    const std::vector<float> kick = readWav(songFile(dir, "kick"));
    const std::vector<float> snare = readWav(songFile(dir, "snare"));
    // Both medians of a ratio come from the same recording, so the level it was scaled to cancels
    // out. The factor 4 below is the 12 dB, as 20 * log10(4) is 12.04: if the snare microphone
    // gives 0.5, the kick microphone has to give more than 2.
    const double kickMicRatio =
        medianOf(peaksAfter(kick, kicks)) / medianOf(peaksAfter(kick, snares));
    const double snareMicRatio =
        medianOf(peaksAfter(snare, kicks)) / medianOf(peaksAfter(snare, snares));
    EXPECT_GT(kickMicRatio, 4.0 * snareMicRatio)
        << "kick microphone " << kickMicRatio << ", snare microphone " << snareMicRatio;
}

TEST(QzRenderTool, RefusesAnUnknownKit)
{
    QzTempDir dir;
    const QzRunResult result =
        runProgram(cRender, {"--kit", "no-such-kit", "--seed", "1", dir.path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("unknown kit 'no-such-kit'"), std::string::npos) << result.err;
    // The kit has to be looked up before the first file is created.
    EXPECT_TRUE(dir.list().empty());
}

namespace
{

const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cJudge = QZ_JUDGE_PROGRAM;
const std::string cWholeKit = "fluidr3-standard";

// The numbers are listed one by one because 42, 44 and 46, the General MIDI hi-hats, lie between
// them and a plain range would take them for toms.
bool isTom(int note)
{
    return note == 41 || note == 43 || note == 45 || note == 47 || note == 48;
}

// Note-on times of the converter's --csv.
std::vector<double> noteOnTimes(const std::string& csv)
{
    std::vector<double> times;
    for (const std::vector<std::string>& row : readCsvRows(csv))
        if (row.size() >= 3 && row[2] == "on")
            times.push_back(std::atof(row[0].c_str()));
    return times;
}

// How many of times have a note within 50 ms.
std::size_t foundWithin50ms(const std::vector<double>& times, const std::vector<double>& notes)
{
    // Each time is looked up by itself, so one note can serve two times: 1.00 and 1.04 are both
    // found by a note at 1.02. Stray notes don't lower the count, which is why the tom check calls
    // this in both directions.
    std::size_t found = 0;
    for (double t : times)
        found += std::any_of(notes.begin(), notes.end(),
                             [t](double n) { return std::fabs(n - t) <= 0.05; })
                     ? 1
                     : 0;
    return found;
}

} // namespace

// A whole-kit song through the converter: its tom fills are notes of a tom
// band on the toms microphone, the kicks under its crashes are found by the
// shipped kick program on the kick microphone, and every crash rings on the
// overhead pair.
TEST(QzRenderTool, WholeKitSongsFillsAndCrashAccentsReachTheConverter)
{
    QzTempDir dir;
    const QzRunResult rendered =
        runProgram(cRender, {"--kit", cWholeKit, "--seed", "1", "--seconds", "20", "--style", "kit",
                             dir.path()});
    ASSERT_EQ(rendered.exitCode, 0) << rendered.err;
    const auto file = [&dir](const std::string& kind, const char* extension = "wav")
    { return dir.file(kind + "-" + cWholeKit + "-s1." + extension); };
    for (const char* kind : {"mix", "kick", "snare", "hihat", "toms", "overheads"})
        EXPECT_FALSE(readWav(file(kind)).empty()) << kind;

    std::vector<double> toms, crashes, kicks;
    std::vector<int> notes;
    for (const std::vector<std::string>& row : readCsvRows(file("truth", "csv")))
    {
        ASSERT_EQ(row.size(), 5u);
        const double t = std::atof(row[0].c_str());
        const int note = std::atoi(row[3].c_str());
        // Notes of every kind are kept here for the checks on the kit; the lists of times hold
        // just the three kinds measured later.
        notes.push_back(note);
        if (isTom(note))
            toms.push_back(t);
        else if (note == 49)
            crashes.push_back(t);
        else if (note == 36)
            kicks.push_back(t);
    }
    // The whole kit plays: pedal, open and closed hats, ride and bell, and
    // fills over at least three toms.
    for (int note : {36, 38, 42, 44, 46, 49, 51, 53})
        EXPECT_NE(std::count(notes.begin(), notes.end(), note), 0) << note;
    EXPECT_GE(std::count_if(notes.begin(), notes.end(), isTom), 8);
    std::vector<int> tomNotes;
    std::copy_if(notes.begin(), notes.end(), std::back_inserter(tomNotes), isTom);
    // std::unique drops only neighbouring duplicates, so sorting comes first: 45, 48, 45 becomes
    // 45, 45, 48 and counts as two toms.
    std::sort(tomNotes.begin(), tomNotes.end());
    EXPECT_GE(std::unique(tomNotes.begin(), tomNotes.end()) - tomNotes.begin(), 3);
    // Every crash comes with a kick.
    ASSERT_GE(crashes.size(), 3u);
    // The kicks' own times are kept, as they are looked up in the kick microphone's notes below. A
    // crash without a kick makes the list too short, and a second kick within 10 ms makes it too
    // long.
    std::vector<double> crashKicks;
    for (double c : crashes)
        for (double k : kicks)
            if (std::fabs(k - c) <= 0.01)
                crashKicks.push_back(k);
    EXPECT_EQ(crashKicks.size(), crashes.size());

    // The toms microphone at a known peak, through one high-passed band
    // above the kick's bleed.
    ASSERT_EQ(
        runProgram(cJudge, {"--scale-peak", "-3", file("toms"), dir.file("toms-3.wav")}).exitCode,
        0);
    // With the peak at -3 dB, the -20 dB threshold sits 17 dB under the input's loudest sample,
    // whatever level the renderer chose. The toms share note 45, so just their times are compared
    // with the truth.
    const QzRunResult tomNotesRun = runProgram(cConvert, {"--quiet",
                                                          "--no-level",
                                                          "--no-bank",
                                                          "--set",
                                                          "Band1State=On",
                                                          "--set",
                                                          "MIDI1State=On",
                                                          "--set",
                                                          "Filter1Type=High pass",
                                                          "--set",
                                                          "Filter1Cutoff=200Hz",
                                                          "--set",
                                                          "Filter1Q=#0.7",
                                                          "--set",
                                                          "EnvFollower1Attack=1ms",
                                                          "--set",
                                                          "EnvFollower1Release=30ms",
                                                          "--set",
                                                          "Trigger1Threshold=-20dB",
                                                          "--set",
                                                          "Trigger1Hysteresis=9dB",
                                                          "--set",
                                                          "Trigger1MinimumIOT=60ms",
                                                          "--set",
                                                          "Drum1MIDINoteNumber=#45",
                                                          "--set",
                                                          "Drum1MIDIChannel=#10",
                                                          dir.file("toms-3.wav"),
                                                          "-o",
                                                          dir.file("toms.mid"),
                                                          "--csv",
                                                          dir.file("toms.csv")});
    ASSERT_EQ(tomNotesRun.exitCode, 0) << tomNotesRun.err;
    const std::vector<double> tomFound = noteOnTimes(dir.file("toms.csv"));
    // Nine tenths of the played toms must be found, then nine tenths of the found notes must be
    // played toms. The division rounds down: 8 toms need 72 / 10, so 7. With no notes found the
    // second check passes on 0 >= 0, but the first one fails.
    EXPECT_GE(foundWithin50ms(toms, tomFound), toms.size() * 9 / 10);
    EXPECT_GE(foundWithin50ms(tomFound, toms), tomFound.size() * 9 / 10);

    const QzRunResult kickRun = runProgram(
        cConvert, {"--quiet", "--bank", QZ_DRUM_BANK, "--program", "Kick close mic", file("kick"),
                   "-o", dir.file("kick.mid"), "--csv", dir.file("kick.csv")});
    ASSERT_EQ(kickRun.exitCode, 0) << kickRun.err;
    EXPECT_EQ(foundWithin50ms(crashKicks, noteOnTimes(dir.file("kick.csv"))), crashKicks.size());

    // A crash rings on: the overheads are clearly louder over the half second after
    // one than after a kick with no crash for a second and a half before it.
    const std::vector<float> overheads = readWav(file("overheads"));
    // Root mean square from 50 to 550 ms after t, which skips the attack and measures what rings
    // on. The divisor is at least 1, so a window left empty by the end of the recording doesn't
    // divide by zero.
    const auto rmsAfter = [&overheads](double t)
    {
        const std::size_t a = static_cast<std::size_t>((t + 0.05) * cRate);
        const std::size_t b =
            std::min(overheads.size(), static_cast<std::size_t>((t + 0.55) * cRate));
        double sum = 0.0;
        for (std::size_t n = a; n < b; ++n)
            sum += static_cast<double>(overheads[n]) * overheads[n];
        return std::sqrt(sum / std::max<std::size_t>(1, b - a));
    };
    std::vector<double> ringing, plain;
    for (double c : crashes)
        ringing.push_back(rmsAfter(c));
    // A kick is plain when no crash can colour its window. The limit of -0.6 covers crashes that
    // follow it: a kick at 10.0 is measured up to 10.55, so a crash at 10.5 (k - c = -0.5) rules
    // it out.
    for (double k : kicks)
        if (std::none_of(crashes.begin(), crashes.end(),
                         [k](double c) { return k - c > -0.6 && k - c < 1.5; }))
            plain.push_back(rmsAfter(k));
    ASSERT_GE(plain.size(), 3u);
    EXPECT_GT(medianOf(ringing), 1.5 * medianOf(plain));
}
