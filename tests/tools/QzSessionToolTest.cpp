// Multitrack sessions as a user runs them: the built converter with
// --track on the generator's close-microphone stems (each with the bleed of
// the other drums), checked against converting every file alone.
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <cstdlib>
#include <map>

namespace
{

// Converts stems of one generated song as a session and compares the MIDI file, CSV and printed
// report with single-file conversions and with the song's truth. The fixture QzSessionTool
// generates the recordings once per suite into a folder its tests share. Session files are decoded
// by readTracks, a strict reader of its own, while single-file results go through parseMidiFile;
// both end as QzTrackEvent lists that can be compared one by one. The fitting program is then run
// on the same stems, and the last suite gives the converter command lines that must fail.
const std::string cConvert = QZ_CONVERT_PROGRAM;
const std::string cDrumgen = QZ_DRUMGEN_PROGRAM;
const std::string cFit = QZ_FIT_PROGRAM;
const std::string cDrumBank = QZ_DRUM_BANK;

// A type-1 file read track by track, independently of the converter's
// writer: every chunk's length, delta times and running status checked.
struct QzTrackEvent
{
    // Counted from the start of the track, not from the event before it.
    std::uint64_t tick;
    // Status first, then the data; the third byte is 0 for messages with a single data byte, so
    // that whole arrays can be compared.
    std::uint8_t bytes[3];
};

// What one MTrk chunk held. Meta events fill the named fields and events receives the channel
// messages alone, so a pure tempo track has an empty list.
struct QzReadTrack
{
    std::string name;
    // Microseconds per quarter note; -1 as long as no tempo event was met.
    long tempo = -1;
    // Set for 4/4. Another signature leaves it false, just as none at all does.
    bool timeSignature = false;
    std::uint64_t endTick = 0;
    std::vector<QzTrackEvent> events;
};

// Walks the file with one position, at, and stops at the first fault with a message in error.
// Tracks read before the fault stay in tracks, and format and division are set once the header has
// passed, so the results count only when true is returned.
bool readTracks(const std::vector<std::uint8_t>& bytes, int& format, int& division,
                std::vector<QzReadTrack>& tracks, std::string& error)
{
    // Big-endian, as MIDI files store their numbers. Neither this helper nor u16 checks bounds, so
    // the caller has to know that the bytes exist.
    auto u32 = [&](std::size_t at)
    {
        return (std::uint32_t(bytes[at]) << 24) | (std::uint32_t(bytes[at + 1]) << 16) |
               (std::uint32_t(bytes[at + 2]) << 8) | std::uint32_t(bytes[at + 3]);
    };
    auto u16 = [&](std::size_t at) { return (int(bytes[at]) << 8) | int(bytes[at + 1]); };
    // The size is tested first because the other two conditions read bytes 0 to 7. The header's
    // length must be exactly 6, which puts the first track at byte 14.
    if (bytes.size() < 14 || std::string(bytes.begin(), bytes.begin() + 4) != "MThd" || u32(4) != 6)
    {
        error = "no MThd header";
        return false;
    }
    format = u16(8);
    const int count = u16(10);
    division = u16(12);
    std::size_t at = 14;
    for (int t = 0; t < count; ++t)
    {
        if (at + 8 > bytes.size() ||
            std::string(bytes.begin() + at, bytes.begin() + at + 4) != "MTrk")
        {
            error = "track " + std::to_string(t) + " has no MTrk";
            return false;
        }
        // The stored length leaves out the 8 bytes of tag and length: a chunk at byte 14 with a
        // length of 4 ends at 26.
        const std::size_t end = at + 8 + u32(at + 4);
        if (end > bytes.size())
        {
            error = "track " + std::to_string(t) + " runs past the file";
            return false;
        }
        at += 8;
        QzReadTrack track;
        std::uint64_t tick = 0;
        std::uint8_t running = 0;
        bool ended = false;
        while (at < end)
        {
            if (ended)
            {
                error = "bytes after the end of track " + std::to_string(t);
                return false;
            }
            std::uint32_t delta = 0;
            // Seven bits per byte, highest first, with the top bit set on each byte but the last:
            // 0x87 0x40 gives 7 * 128 + 64 = 960, a quarter note in these files. A fifth byte is
            // refused, as the format allows four at most.
            for (int n = 0;; ++n)
            {
                if (at >= end || n == 4)
                {
                    error = "bad delta time";
                    return false;
                }
                const std::uint8_t b = bytes[at++];
                delta = (delta << 7) | (b & 0x7F);
                if ((b & 0x80) == 0)
                    break;
            }
            // Deltas before meta events count too, so the sum is made before the branch on the
            // status byte.
            tick += delta;
            if (at >= end)
            {
                error = "delta without event";
                return false;
            }
            std::uint8_t status = bytes[at];
            if (status == 0xFF)
            {
                const std::uint8_t type = bytes[at + 1];
                const std::uint8_t length = bytes[at + 2]; // short meta events only
                at += 3;
                if (at + length > end)
                {
                    error = "truncated meta event";
                    return false;
                }
                if (type == 0x03)
                    track.name.assign(bytes.begin() + at, bytes.begin() + at + length);
                // Three bytes, highest first: 07 A1 20 is 500000, or 120 beats a minute.
                if (type == 0x51 && length == 3)
                    track.tempo =
                        (long(bytes[at]) << 16) | (long(bytes[at + 1]) << 8) | bytes[at + 2];
                // The second byte is the denominator as a power of two, so 4 and 2 mean 4/4.
                if (type == 0x58)
                    track.timeSignature = length == 4 && bytes[at] == 4 && bytes[at + 1] == 2;
                if (type == 0x2F)
                {
                    // A byte left in the chunk after this makes the next pass fail, and a chunk
                    // that runs out without this event fails below the loop.
                    ended = true;
                    track.endTick = tick;
                }
                at += length;
                continue;
            }
            // Running status: a byte without the top bit is already the first data byte of a
            // message that repeats the last status, so the position must not move past it.
            if (status & 0x80)
                ++at;
            else
                status = running;
            running = status;
            // Program change (0xCn) and channel pressure (0xDn) carry one data byte; the mask 0xE0
            // turns both into 0xC0.
            const int dataBytes = (status & 0xE0) == 0xC0 ? 1 : 2;
            // The top bit is still missing when a track begins with a data byte, because running
            // is 0 until a first status byte has come.
            if ((status & 0x80) == 0 || at + dataBytes > end)
            {
                error = "bad channel message";
                return false;
            }
            QzTrackEvent event = {
                tick, {status, bytes[at], dataBytes == 2 ? bytes[at + 1] : std::uint8_t(0)}};
            at += dataBytes;
            track.events.push_back(event);
        }
        if (!ended)
        {
            error = "track " + std::to_string(t) + " has no end of track";
            return false;
        }
        // Here at equals end, since no event may cross it, so the next pass looks for its tag
        // right behind this chunk.
        tracks.push_back(track);
    }
    if (at != bytes.size())
    {
        error = "bytes after the last track";
        return false;
    }
    return true;
}

// Failures are recorded without stopping, and a broken file comes back with the tracks read so
// far. Callers therefore check the number of tracks before they index.
std::vector<QzReadTrack> readSession(const std::string& path)
{
    int format = 0, division = 0;
    std::vector<QzReadTrack> tracks;
    std::string error;
    EXPECT_TRUE(readTracks(readBytes(path), format, division, tracks, error)) << error;
    EXPECT_EQ(format, 1);
    EXPECT_EQ(division, 960);
    return tracks;
}

// The channel messages of a type-0 file, with their ticks.
std::vector<QzTrackEvent> readAlone(const std::string& path)
{
    QzMidiFile file;
    std::string error;
    EXPECT_TRUE(parseMidiFile(readBytes(path), file, error)) << error;
    std::vector<QzTrackEvent> events;
    // Brought into the three-byte layout of readTracks, so that expectSameEvents can compare the
    // two readers' results.
    for (const QzMidiFileEvent& e : file.events)
        events.push_back({e.tick, {e.status, e.data1, e.data2}});
    return events;
}

// The ASSERT leaves just this function, not the calling test, and keeps the loop from running past
// the shorter list. The bytes go through vector<int> so that a failure prints them as numbers.
void expectSameEvents(const std::vector<QzTrackEvent>& a, const std::vector<QzTrackEvent>& b)
{
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        EXPECT_EQ(a[i].tick, b[i].tick) << "event " << i;
        EXPECT_EQ(std::vector<int>(a[i].bytes, a[i].bytes + 3),
                  std::vector<int>(b[i].bytes, b[i].bytes + 3))
            << "event " << i;
    }
}

// A note-on with velocity 0 is a note-off in MIDI and isn't counted: 90 24 64 adds one, 90 24 00
// adds none.
long noteOns(const std::vector<QzTrackEvent>& events)
{
    long count = 0;
    for (const QzTrackEvent& e : events)
        count += (e.bytes[0] & 0xF0) == 0x90 && e.bytes[2] != 0;
    return count;
}

// Kick, snare and hi-hat microphones of one generated song of 20 s, and the
// snare's recording cut to 12 s.
class QzSessionTool : public ::testing::Test
{
protected:
    // googletest calls this once before the first test of a suite, and again for QzSessionErrors,
    // which inherits it. Each test gets a fresh fixture object, so what the tests share has to be
    // static.
    static void SetUpTestSuite()
    {
        dir = new QzTempDir();
        for (const char* stem : {"kick", "snare", "hihat"})
        {
            // Kit, seed and length are the same in the three runs and the stem alone differs, so
            // one truth.csv serves them all.
            const QzRunResult run =
                runProgram(cDrumgen, {file(std::string(stem) + ".wav"), file("truth.csv"), "--kit",
                                      "3", "--seed", "7", "--seconds", "20", "--stem", stem});
            ASSERT_EQ(run.exitCode, 0) << run.err;
        }
        SF_INFO info = {};
        SNDFILE* in = sf_open(file("snare.wav").c_str(), SFM_READ, &info);
        ASSERT_NE(in, nullptr);
        // The uncut snare stands for the longest recording, as the stems are asked for at one
        // length.
        longestFrames = info.frames;
        std::vector<float> samples(static_cast<std::size_t>(info.frames));
        sf_readf_float(in, samples.data(), info.frames);
        sf_close(in);
        // Rate, channels and format stay as they were read, so the copy differs from the recording
        // in length alone.
        info.frames = 0;
        SNDFILE* out = sf_open(file("snare-short.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        // 529200 frames, which the 20 s read above have to cover.
        sf_writef_float(out, samples.data(), 12 * 44100);
        sf_close(out);
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    // Goes through dir, so it can be called only between SetUpTestSuite and TearDownTestSuite.
    static std::string file(const std::string& name) { return dir->file(name); }

    // The order given here is the order the tests expect in the MIDI file, after the tempo track.
    // The snare's program goes by name and the others by number, so both ways of choosing one are
    // used.
    static std::vector<std::string> threeTracks(const std::string& snare = "snare")
    {
        return {"--bank",  cDrumBank,
                "--track", file("kick.wav") + "=2",
                "--track", file(snare + ".wav") + "=Snare close mic",
                "--track", file("hihat.wav") + "=4"};
    }

    static QzTempDir* dir;
    static long longestFrames;
};

QzTempDir* QzSessionTool::dir = nullptr;
long QzSessionTool::longestFrames = 0;

TEST_F(QzSessionTool, ThreeTracksGiveATempoTrackAndEachFilesOwnNotes)
{
    // The short snare shows whether tracks are extended to a common end. Rejection is turned off
    // because a file converted alone has no other tracks to be weighed against, so its notes could
    // differ.
    std::vector<std::string> args = threeTracks("snare-short");
    args.insert(args.end(),
                {"-o", file("session.mid"), "--csv", file("session.csv"), "--no-bleed-rejection"});
    const QzRunResult session = runProgram(cConvert, args);
    ASSERT_EQ(session.exitCode, 0) << session.err;
    EXPECT_NE(session.err.find("bleed rejection off"), std::string::npos) << session.err;

    const std::vector<QzReadTrack> tracks = readSession(file("session.mid"));
    ASSERT_EQ(tracks.size(), 4u);
    EXPECT_EQ(tracks[0].tempo, 500000);
    EXPECT_TRUE(tracks[0].timeSignature);
    EXPECT_TRUE(tracks[0].events.empty());
    const char* const names[] = {"kick.wav (Kick close mic)", "snare-short.wav (Snare close mic)",
                                 "hihat.wav (Hi-hat close mic)"};
    // The programs of threeTracks again, here all by number: 3 is the one called "Snare close mic"
    // there.
    const char* const programs[] = {"2", "3", "4"};
    const char* const stems[] = {"kick", "snare-short", "hihat"};
    long total = 0;
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE(stems[t]);
        EXPECT_EQ(tracks[t + 1].name, names[t]);
        const std::string alone = file(std::string(stems[t]) + "-alone.mid");
        const QzRunResult run =
            runProgram(cConvert, {file(std::string(stems[t]) + ".wav"), "-o", alone, "--bank",
                                  cDrumBank, "--program", programs[t], "-q"});
        ASSERT_EQ(run.exitCode, 0) << run.err;
        // Ticks are compared as well as bytes, so a track may be neither shifted nor thinned by
        // its neighbours.
        expectSameEvents(tracks[t + 1].events, readAlone(alone));
        EXPECT_GT(noteOns(tracks[t + 1].events), 5);
        total += noteOns(tracks[t + 1].events);
    }
    // Every track ends with the longest recording (1920 ticks a second at
    // 120 BPM).
    const std::uint64_t end =
        static_cast<std::uint64_t>(std::llround(longestFrames / 44100.0 * 1920));
    // The tempo track is held to this too. For 20 s the end is 882000 / 44100 * 1920 = 38400, also
    // for the snare cut to 12 s, whose own end would be 23040.
    for (const QzReadTrack& track : tracks)
        EXPECT_EQ(track.endTick, end) << track.name;

    // The CSV: every event once, in time order, with the track it is on.
    const auto rows = readCsvRows(file("session.csv"));
    std::map<std::string, long> onsPerTrack;
    double last = 0.0;
    for (const auto& row : rows)
    {
        ASSERT_EQ(row.size(), 7u);
        // Equal times pass, as two tracks can have a hit at the same moment.
        EXPECT_GE(std::atof(row[0].c_str()), last);
        last = std::atof(row[0].c_str());
        if (row[2] == "on")
            ++onsPerTrack[row[6]];
    }
    // Column 6 numbers the tracks as the MIDI file does, so "1" is the kick. A track missing from
    // the CSV reads as 0 from the map and fails here.
    EXPECT_EQ(onsPerTrack["1"], noteOns(tracks[1].events));
    EXPECT_EQ(onsPerTrack["2"], noteOns(tracks[2].events));
    EXPECT_EQ(onsPerTrack["3"], noteOns(tracks[3].events));
    EXPECT_NE(session.out.find("3 tracks: " + std::to_string(total) + " notes"), std::string::npos)
        << session.out;
}

// With bleed rejection (the default) a track keeps some of its notes whole,
// each with its note-off, and the report says how many per track.
TEST_F(QzSessionTool, BleedRejectionKeepsWholeNotesAndReportsThem)
{
    // This first run, written to kept.mid, is the full set of notes that the run with rejection is
    // compared with.
    std::vector<std::string> args = threeTracks();
    args.insert(args.end(), {"-o", file("kept.mid"), "--no-bleed-rejection", "-q"});
    ASSERT_EQ(runProgram(cConvert, args).exitCode, 0);
    const std::vector<QzReadTrack> all = readSession(file("kept.mid"));
    // Built afresh, because the options of the first run were appended to args.
    args = threeTracks();
    args.insert(args.end(), {"-o", file("rejected.mid"), "--bleed-margin", "20dB"});
    const QzRunResult run = runProgram(cConvert, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<QzReadTrack> tracks = readSession(file("rejected.mid"));
    ASSERT_EQ(tracks.size(), 4u);
    ASSERT_EQ(all.size(), 4u);
    const char* const stems[] = {"kick.wav", "snare.wav", "hihat.wav"};
    long dropped = 0;
    for (int t = 0; t < 3; ++t)
    {
        SCOPED_TRACE(stems[t]);
        long ons = 0, offs = 0;
        // Both lists are in order, so one pass is enough: next moves forward to the event that
        // equals e and then past it, so no event can stand for two. If e isn't found, next stops
        // at the list's size and the check after the loop fails.
        std::size_t next = 0;
        const std::vector<QzTrackEvent>& every = all[t + 1].events;
        for (const QzTrackEvent& e : tracks[t + 1].events)
        {
            ((e.bytes[0] & 0xF0) == 0x90 ? ons : offs) += 1;
            // What is kept is kept as it was.
            while (next < every.size() && (every[next].tick != e.tick ||
                                           !std::equal(e.bytes, e.bytes + 3, every[next].bytes)))
                ++next;
            EXPECT_LT(next, every.size()) << "an event that converting without rejection lacks";
            ++next;
        }
        // A note-on kept without its note-off would leave a note sounding, so the two counts have
        // to agree.
        EXPECT_EQ(ons, offs);
        // "NAME K kept, D dropped" for every track.
        const std::string kept = std::string(stems[t]) + " " + std::to_string(ons) + " kept, ";
        // With 31 note-ons on the kick the text sought is "kick.wav 31 kept, ", so the report has
        // to agree with the file itself. atol then reads the number behind it and stops at the
        // blank.
        const std::size_t at = run.err.find(kept);
        ASSERT_NE(at, std::string::npos) << run.err;
        dropped += std::atol(run.err.c_str() + at + kept.size());
    }
    // A margin of 20 dB drops the copies of the other drums' hits and more.
    EXPECT_GT(dropped, 0);
    // The summary on standard output must give the sum of the per-track numbers read from standard
    // error.
    EXPECT_NE(run.out.find(std::to_string(dropped) + " dropped as bleed"), std::string::npos)
        << run.out;
}

// The fitting tool judges the session's programs as the converter converts
// it: a row per track, on the one truth of the session.
TEST_F(QzSessionTool, FittingToolJudgesASession)
{
    std::vector<std::string> args = threeTracks();
    args.insert(args.end(), {file("truth.csv"), "--evaluate", "--alias", "46=42"});
    const QzRunResult run = runProgram(cFit, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<int, long> hits;
    for (const auto& row : readCsvRows(file("truth.csv")))
    {
        const int note = std::atoi(row.at(3).c_str());
        // Folds open hi-hats into closed ones as the tool's --alias does: 50 hits on 42 and 6 on
        // 46 make 56 for note 42.
        ++hits[note == 46 ? 42 : note];
    }
    const std::pair<const char*, int> rows[] = {
        {"2 Kick close mic", 36}, {"3 Snare close mic", 38}, {"4 Hi-hat close mic", 42}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE(row.first);
        // The newline ties the search to the start of a row; the + 1 below steps over it before
        // the columns are counted.
        const std::size_t at = run.out.find(std::string("\n") + row.first + " ");
        ASSERT_NE(at, std::string::npos) << run.out;
        int note = 0;
        long count = 0;
        double f20 = 0, p20 = 0, r20 = 0, f50 = 0, p50 = 0, r50 = 0;
        // The program's name fills the first 24 columns.
        ASSERT_EQ(std::sscanf(run.out.c_str() + at + 1 + 24, "%d %ld %lf %lf %lf %lf %lf %lf",
                              &note, &count, &f20, &p20, &r20, &f50, &p50, &r50),
                  8);
        EXPECT_EQ(note, row.second);
        EXPECT_EQ(count, hits[row.second]);
        // The shipped programs were fitted on such stems (among others): each
        // track was converted with its own.
        EXPECT_GT(f50, 0.7);
    }
    EXPECT_NE(run.out.find("bleed rejection on"), std::string::npos);

    // Program 7 is on none of the three tracks, so the tool has nothing to fit and must stop
    // without writing a bank.
    args = threeTracks();
    args.insert(args.end(), {file("truth.csv"), "--program", "7", "--note", "38", "--save-bank",
                             file("x.fxb")});
    const QzRunResult none = runProgram(cFit, args);
    EXPECT_EQ(none.exitCode, 2);
    EXPECT_NE(none.err.find("no track has program 7"), std::string::npos) << none.err;
    EXPECT_FALSE(fileExists(file("x.fxb")));
}

// A track whose program judges its hits' ring sends two notes from one band:
// the session is judged on both (closed and open hi-hats apart), each with
// the band's own level for bleed rejection.
TEST_F(QzSessionTool, ATrackJudgingItsHitsRingIsJudgedOnBothItsNotes)
{
    std::vector<std::string> args = {
        "--bank",          cDrumBank,
        "--track",         file("kick.wav") + "=2",
        "--track",         file("hihat.wav") + "=Hi-hat open and closed",
        file("truth.csv"), "--evaluate"};
    const QzRunResult run = runProgram(cFit, args);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    std::map<int, long> hits;
    for (const auto& row : readCsvRows(file("truth.csv")))
        ++hits[std::atoi(row.at(3).c_str())];
    // Without open hi-hats in the song the row for note 46 would have nothing to be measured on.
    // No alias is passed here, so 42 and 46 are counted apart.
    ASSERT_GT(hits[46], 0) << "the song has open hi-hats";
    for (const int expected : {42, 46})
    {
        SCOPED_TRACE(expected);
        // The name is cut to fit its column: "5 Hi-hat open and close" is 23 characters and lacks
        // the last letter. Offset 24 from the start of the row is then the second blank, which %d
        // skips before it reads the note.
        const std::string name = "\n5 Hi-hat open and close  " + std::to_string(expected) + " ";
        const std::size_t at = run.out.find(name);
        ASSERT_NE(at, std::string::npos) << run.out;
        int note = 0;
        long count = 0;
        double f20 = 0, p20 = 0, r20 = 0, f50 = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str() + at + 1 + 24, "%d %ld %lf %lf %lf %lf", &note,
                              &count, &f20, &p20, &r20, &f50),
                  6);
        EXPECT_EQ(count, hits[expected]);
        EXPECT_GT(f50, 0.5);
    }
}

// Fitting a track's program within its session: the candidates' notes go
// through the session's bleed rejection, so that the fitted score is the one
// judging the written program in the session gives (up to what the new
// program's own notes change in the leakage learned). The search is kept to
// a few passes: what is checked is the plumbing, not the fit.
TEST_F(QzSessionTool, FittingToolFitsATrackWithinItsSession)
{
    std::vector<std::string> args = threeTracks();
    // Alias and margin must be the same here and in the judging below, or the two scores would
    // differ for reasons other than the fit.
    args.insert(args.end(), {file("truth.csv"), "--alias", "46=42", "--program", "4", "--note",
                             "42", "--explore", "1", "--rounds", "1", "--passes", "1",
                             "--bleed-margin", "20dB", "--save-bank", file("fitted.fxb"), "-q"});
    const QzRunResult fit = runProgram(cFit, args);
    ASSERT_EQ(fit.exitCode, 0) << fit.err;
    double f50 = 0.0;
    const std::size_t at = fit.out.find("\n42   fit");
    ASSERT_NE(at, std::string::npos) << fit.out;
    double f20 = 0, p20 = 0, r20 = 0;
    long hits = 0;
    // The text found is 9 characters long with its newline, so an offset of 10 starts one
    // character behind it, at the numbers.
    ASSERT_EQ(std::sscanf(fit.out.c_str() + at + 10, "%ld %lf %lf %lf %lf", &hits, &f20, &p20, &r20,
                          &f50),
              5)
        << fit.out;

    const auto judged = [&](bool rejection) -> double
    {
        std::vector<std::string> evaluate = {"--bank",  cDrumBank,
                                             "--track", file("kick.wav") + "=2",
                                             "--track", file("snare.wav") + "=3",
                                             "--track", file("hihat.wav") + "=4"};
        // Element 1 is the path after "--bank", so the fitted bank replaces the shipped one for
        // all three tracks. This relies on the order of the list above.
        evaluate[1] = file("fitted.fxb");
        evaluate.insert(evaluate.end(), {file("truth.csv"), "--evaluate", "--alias", "46=42",
                                         "--bleed-margin", "20dB"});
        if (!rejection)
            evaluate.push_back("--no-bleed-rejection");
        const QzRunResult run = runProgram(cFit, evaluate);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::size_t row = run.out.find("4 Hi-hat close mic");
        EXPECT_NE(row, std::string::npos) << run.out;
        double values[7] = {};
        long count = 0;
        int note = 0;
        std::sscanf(run.out.c_str() + row + 24, "%d %ld %lf %lf %lf %lf %lf %lf", &note, &count,
                    &values[0], &values[1], &values[2], &values[3], &values[4], &values[5]);
        // count stays 0 when the row can't be parsed, so a changed layout shows up here as well.
        EXPECT_EQ(count, hits);
        // The fourth score of the row, the one the other tests read into f50.
        return values[3];
    };
    EXPECT_NEAR(f50, judged(true), 0.02);
}

// One command line that must fail, with the exit code and the message it must give.
struct QzSessionError
{
    // Becomes the end of the test's name, so googletest needs it to be unique and made of letters,
    // digits or underscores.
    const char* name;
    std::vector<std::string> args; // "@" stands for the test's folder
    int exitCode;
    // Looked for anywhere in standard error, so a part of the line is enough.
    const char* message;
};

// googletest finds this by its name and argument type; without it a failing case would be printed
// as raw bytes.
void PrintTo(const QzSessionError& e, std::ostream* os)
{
    *os << e.name;
}

// A suite of its own, so the inherited set-up generates the stems again in a new folder, apart
// from the files the other tests wrote.
class QzSessionErrors : public QzSessionTool, public ::testing::WithParamInterface<QzSessionError>
{
};

// Each failure is one line, and nothing is written.
TEST_P(QzSessionErrors, FailWithOneLineAndNoOutput)
{
    // A recording at another sample rate.
    if (!fileExists(file("rate48k.wav")))
    {
        // The first case to run writes the file and the later ones find it in the shared folder.
        // One second of silence will do, since the sample rate is what must be refused.
        SF_INFO info = {};
        info.samplerate = 48000;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE* out = sf_open(file("rate48k.wav").c_str(), SFM_WRITE, &info);
        ASSERT_NE(out, nullptr);
        std::vector<float> silence(48000, 0.0f);
        sf_writef_float(out, silence.data(), 48000);
        sf_close(out);
    }
    std::vector<std::string> args;
    // "@kick.wav=2" becomes the file's path in the folder with "=2" still attached, while "-=2"
    // goes through unchanged.
    for (const std::string& arg : GetParam().args)
        args.push_back(arg[0] == '@' ? file(arg.substr(1)) : arg);
    // Each case gets an output path and the shipped bank, so that the failure comes from the
    // case's own arguments and not from these being absent.
    args.insert(args.end(), {"-o", file("never.mid"), "--bank", cDrumBank});
    const QzRunResult run = runProgram(cConvert, args);
    EXPECT_EQ(run.exitCode, GetParam().exitCode);
    EXPECT_NE(run.err.find(GetParam().message), std::string::npos) << run.err;
    // Exactly one newline, so no second message and no usage text may follow.
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    // The cases share this name, so if one of them wrote the file, those after it would fail as
    // well.
    EXPECT_FALSE(fileExists(file("never.mid")));
}

// Exit code 2 goes with a command line that can't be used, 1 with a file, program or sample rate
// that turns out not to fit. The prefix is left empty, and the lambda at the end names each test
// after its case.
INSTANTIATE_TEST_SUITE_P(
    , QzSessionErrors,
    ::testing::Values(
        QzSessionError{"MissingFile",
                       {"--track", "@kick.wav=2", "--track", "@nothing.wav=3"},
                       1,
                       "nothing.wav=3: "},
        QzSessionError{"UnknownProgramName",
                       {"--track", "@kick.wav=2", "--track", "@snare.wav=Cowbell"},
                       1,
                       "Cowbell: no program has that name"},
        QzSessionError{"ProgramOutOfRange",
                       {"--track", "@kick.wav=2", "--track", "@snare.wav=99"},
                       1,
                       "program 99 does not exist"},
        QzSessionError{"WithAPlainInput",
                       {"@kick.wav", "--track", "@snare.wav=3"},
                       2,
                       "--track and a plain input"},
        QzSessionError{"StandardInput", {"--track", "-=2"}, 2, "--track needs a file"},
        QzSessionError{
            "WithoutAProgram", {"--track", "@snare.wav"}, 2, "--track needs FILE=PROGRAM"},
        QzSessionError{"OtherSampleRate",
                       {"--track", "@kick.wav=2", "--track", "@rate48k.wav=3"},
                       1,
                       "need one sample rate"}),
    [](const ::testing::TestParamInfo<QzSessionError>& info)
    { return std::string(info.param.name); });

} // namespace
