// The written rock beat and MIDI files played on a sampled kit: the beat is
// the one its comment describes, and a render at any rate puts every hit's
// sound on the frame its truth names, at the level asked for.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace
{

const std::string cRender = QZ_RENDER_PROGRAM;
const std::string cKit = "timgm6mb-standard";
constexpr int cTicksPerQuarter = 480;
// Must agree with the tempo the beat file states: 600000 microseconds a quarter is 0.6 s, so 480
// ticks last 0.6 s.
constexpr double cSecondsPerQuarter = 0.6; // 100 BPM
constexpr int cBarTicks = 4 * cTicksPerQuarter;

// A decoded WAV file, channels interleaved. A rate of 0 with no samples means the file could not
// be opened.
struct Sound
{
    int rate = 0;
    int channels = 0;
    std::vector<float> samples;
};

// A file that does not open gives the empty Sound instead of a failure here, so callers have to
// check that samples is not empty before they index it.
Sound readSound(const std::string& path)
{
    Sound sound;
    SF_INFO info = {};
    SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
    if (file == nullptr)
        return sound;
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    // The buffer is sized in samples (frames times channels), while sf_readf_float below counts in
    // frames. Passing it the sample count would overrun the buffer for a file of more than one
    // channel.
    sound.samples.resize(static_cast<std::size_t>(info.frames * info.channels));
    sf_readf_float(file, sound.samples.data(), info.frames);
    sf_close(file);
    return sound;
}

// Leaves beat.mid in dir for later render runs and returns it parsed. Failures are recorded with
// EXPECT because gtest's ASSERT macros need a function returning void, so after a failed run the
// caller still goes on with whatever was parsed.
QzMidiFile writeBeat(const QzTempDir& dir)
{
    const QzRunResult written = runProgram(cRender, {"--write-beat", dir.file("beat.mid")});
    EXPECT_EQ(written.exitCode, 0) << written.err;
    QzMidiFile midi;
    std::string error;
    EXPECT_TRUE(parseMidiFile(readBytes(dir.file("beat.mid")), midi, error)) << error;
    return midi;
}

} // namespace

TEST(QzBeatRender, TheRockBeatPlaysWhatItSays)
{
    // Two directories, so that two separate runs can be compared byte for byte: writing the beat
    // must give the same file each time.
    QzTempDir dir, again;
    const QzMidiFile midi = writeBeat(dir);
    writeBeat(again);
    EXPECT_TRUE(readBytes(dir.file("beat.mid")) == readBytes(again.file("beat.mid")));
    EXPECT_EQ(midi.format, 0);
    EXPECT_EQ(midi.division, cTicksPerQuarter);
    EXPECT_EQ(midi.tempo, 600000);

    // Note-ons by note; every one on channel 10 and ended by a note-off of
    // its note on that channel after it.
    std::map<int, std::vector<QzMidiFileEvent>> ons;
    // Notes now sounding, by note number. The post-increment and post-decrement below compare the
    // count before the event: 0 before a note-on, 1 before a note-off. A second note-on without a
    // note-off between them would read 1 and fail.
    std::map<int, int> open;
    for (const QzMidiFileEvent& event : midi.events)
    {
        // The low four bits hold the channel counted from 0, so 9 is channel 10; the high four
        // bits are 9 for note-on and 8 for note-off. An event of another kind in the list ends the
        // test.
        ASSERT_TRUE(event.status == 0x99 || event.status == 0x89) << int(event.status);
        if (event.status == 0x99)
        {
            ons[event.data1].push_back(event);
            EXPECT_EQ(open[event.data1]++, 0) << "note " << int(event.data1) << " held twice";
        }
        else
            EXPECT_EQ(open[event.data1]--, 1) << "note " << int(event.data1) << " not held";
    }
    for (const auto& entry : open)
        EXPECT_EQ(entry.second, 0) << "note " << entry.first << " never ended";

    // Two kicks in each of 16 bars. This is an ASSERT because the bar loop below indexes up to
    // element 31.
    ASSERT_EQ(ons[36].size(), 32u);
    EXPECT_EQ(ons[42].size() + ons[46].size(), 16u * 8u);
    EXPECT_EQ(ons[46].size(), 4u);
    ASSERT_EQ(ons[38].size(), 64u);
    const auto velocities = [&ons](int note, int low, int high)
    {
        return std::count_if(ons[note].begin(), ons[note].end(),
                             [low, high](const QzMidiFileEvent& e)
                             { return e.data2 >= low && e.data2 <= high; });
    };
    // The two snare ranges do not overlap, so 32 in each accounts for all 64 snare notes. The
    // check on places below can therefore tell accent from ghost by velocity 100 alone.
    EXPECT_EQ(velocities(38, 25, 40), 32) << "ghost notes";
    EXPECT_EQ(velocities(38, 100, 127), 32) << "accents";
    EXPECT_EQ(velocities(36, 95, 114), 32);

    // Every bar: kick and a hi-hat together on 1 and on the "and" of 3,
    // accents on 2 and 4, the ghosts on sixteenths no hi-hat plays.
    const auto hatAt = [&ons](std::uint64_t tick)
    {
        for (int note : {42, 46})
            for (const QzMidiFileEvent& e : ons[note])
                if (e.tick == tick)
                    return true;
        return false;
    };
    for (int bar = 0; bar < 16; ++bar)
    {
        // The first bar starts one quarter in, which leaves 0.6 s of silence before the first hit.
        // Bar 1 starts at 480 + 1920 = 2400, and its second kick is due 5 * 480 / 2 = 1200 ticks
        // later, at 3600.
        const std::uint64_t start = cTicksPerQuarter + static_cast<std::uint64_t>(bar) * cBarTicks;
        EXPECT_EQ(ons[36][2 * bar].tick, start) << bar;
        EXPECT_EQ(ons[36][2 * bar + 1].tick, start + 5 * cTicksPerQuarter / 2) << bar;
        EXPECT_TRUE(hatAt(start) && hatAt(start + 5 * cTicksPerQuarter / 2)) << bar;
    }
    for (const QzMidiFileEvent& e : ons[38])
    {
        // Takes off the lead-in quarter before wrapping to the bar: an accent at tick 2880 gives
        // 2400 % 1920 = 480, beat 2. Ghosts must miss the multiples of 240, the eighths.
        const std::uint64_t inBar = (e.tick - cTicksPerQuarter) % cBarTicks;
        if (e.data2 >= 100)
            EXPECT_TRUE(inBar == cTicksPerQuarter || inBar == 3 * cTicksPerQuarter) << e.tick;
        else
            EXPECT_FALSE(inBar % (cTicksPerQuarter / 2) == 0 || hatAt(e.tick)) << e.tick;
    }
}

// The beat at each rate and level: the recording at that rate, peaking at
// that level, silent before the first hit and sounding from its frame on;
// the truth lists the MIDI file's notes on their frames.
TEST(QzBeatRender, RendersAtTheRateAndLevelAskedFor)
{
    QzTempDir dir;
    const QzMidiFile midi = writeBeat(dir);
    std::vector<std::pair<double, int>> notes; // seconds, note
    for (const QzMidiFileEvent& e : midi.events)
        if (e.status == 0x99)
            notes.emplace_back(e.tick * cSecondsPerQuarter / cTicksPerQuarter, e.data1);
    // Sorting pairs orders hits at the same time by note number. The truth rows are sorted the
    // same way below, so a kick and hi-hat struck together pair up index by index whatever order
    // the files list them in.
    std::sort(notes.begin(), notes.end());

    struct Case
    {
        const char* rate;
        const char* peak;
    };
    for (const Case& c : {Case{"44100", "-1"}, Case{"48000", "-20"}, Case{"96000", "-6.5"}})
    {
        // Named by rate alone, so two cases at one rate would write to the same files.
        const std::string name = std::string("beat-") + c.rate;
        const QzRunResult run = runProgram(
            cRender, {"--midi", dir.file("beat.mid"), "--kit", cKit, "--rate", c.rate, "--peak",
                      c.peak, dir.file(name + ".wav"), dir.file(name + ".csv")});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        const int rate = std::atoi(c.rate);
        const Sound sound = readSound(dir.file(name + ".wav"));
        EXPECT_EQ(sound.rate, rate);
        EXPECT_EQ(sound.channels, 1);
        ASSERT_FALSE(sound.samples.empty());
        float peak = 0.0f;
        for (float s : sound.samples)
            peak = std::max(peak, std::fabs(s));
        // The largest absolute sample in dB relative to full scale: a level of -20 asks for a peak
        // of 0.1.
        EXPECT_NEAR(20.0 * std::log10(peak), std::atof(c.peak), 0.01) << c.rate;

        const std::vector<std::vector<std::string>> rows = readCsvRows(dir.file(name + ".csv"));
        ASSERT_EQ(rows.size(), notes.size()) << c.rate;
        std::vector<std::pair<double, int>> truth;
        for (const std::vector<std::string>& row : rows)
        {
            // The columns read below are 0 for seconds, 1 for the frame and 3 for the note.
            ASSERT_EQ(row.size(), 5u);
            const double seconds = std::atof(row[0].c_str());
            const long long frame = std::atoll(row[1].c_str());
            EXPECT_EQ(frame, std::llround(seconds * rate)) << row[0];
            truth.emplace_back(seconds, std::atoi(row[3].c_str()));
        }
        std::sort(truth.begin(), truth.end());
        for (std::size_t i = 0; i < notes.size(); ++i)
        {
            // Half a frame is the most that rounding a time to the nearest frame can move it,
            // about 0.011 ms at 44.1 kHz.
            EXPECT_NEAR(truth[i].first, notes[i].first, 0.5 / rate) << c.rate << " hit " << i;
            EXPECT_EQ(truth[i].second, notes[i].second) << c.rate << " hit " << i;
        }
        // With the first hit at 0.6 s this is frame 26460 at 44.1 kHz and 57600 at 96 kHz. It
        // serves directly as a sample index because the recording has one channel.
        const std::size_t first = static_cast<std::size_t>(std::llround(notes[0].first * rate));
        ASSERT_LT(first, sound.samples.size());
        // Compared with exact zero, so even faint noise before the hit fails. Together with the
        // non-zero sample required at first, this pins the start of the sound to a single frame.
        EXPECT_TRUE(std::all_of(sound.samples.begin(), sound.samples.begin() + first,
                                [](float s) { return s == 0.0f; }))
            << c.rate;
        EXPECT_NE(sound.samples[first], 0.0f) << c.rate;
    }
}

TEST(QzBeatRender, RefusesWhatItCannotRender)
{
    QzTempDir dir;
    writeBeat(dir);
    const std::string beat = dir.file("beat.mid");
    const std::string wav = dir.file("out.wav"), csv = dir.file("out.csv");
    struct Case
    {
        // The whole command line after the program name; message is a fragment that must appear in
        // its error output.
        std::vector<std::string> args;
        const char* message;
    };
    // 96001 lies one above the highest rate rendered in the test above, so it checks the edge of
    // the range.
    const Case cases[] = {
        {{"--midi", beat, "--kit", cKit, "--rate", "8000", wav, csv}, "--rate needs a sample rate"},
        {{"--midi", beat, "--kit", cKit, "--rate", "96001", wav, csv},
         "--rate needs a sample rate"},
        {{"--midi", beat, "--kit", cKit, "--peak", "3", wav, csv}, "--peak needs a level"},
        {{"--midi", beat, wav, csv}, "needs --kit NAME"},
        {{"--midi", beat, "--kit", "no-such-kit", wav, csv}, "unknown kit 'no-such-kit'"},
        {{"--midi", beat, "--kit", cKit, wav}, "takes an output WAV file and a truth CSV file"},
        {{"--midi", beat, "--kit", cKit, "--seed", "2", wav, csv}, "--midi takes no"},
        {{"--midi", dir.file("missing.mid"), "--kit", cKit, wav, csv}, "missing.mid"},
        {{"--kit", cKit, "--seed", "1", "--peak", "-6", dir.path()}, "go with --midi"},
        {{"--write-beat", dir.file("other.mid"), "--kit", cKit}, "takes nothing else"},
    };
    for (const Case& c : cases)
    {
        const QzRunResult run = runProgram(cRender, c.args);
        EXPECT_EQ(run.exitCode, 1) << c.message;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    }
    // Checked once after all the cases: a refused run must leave no WAV, CSV or MIDI file behind,
    // not even a partial one.
    EXPECT_EQ(dir.list(), std::vector<std::string>{"beat.mid"});
}
