// The fitting tool's judgement of notes against the truth, and its reading
// of ground-truth files.
#include "QzGroundTruth.h"
#include "QzNoteMatch.h"
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <fstream>

namespace
{

// One row of the matching table. Rows fill it by position, so the field order matters, and
// optionalHits stands last with a default so that rows without such hits can leave it out.
struct MatchCase
{
    // Becomes the suffix of the GoogleTest test name, so it must be unique and hold only letters,
    // digits and underscores.
    const char* name;
    std::vector<double> notes;
    std::vector<double> hits;
    double tolerance;
    // Added to the note times before comparing: a note at 1.03 with a shift of -0.03 lands on the
    // hit at 1.0.
    double shift;
    long truePositives, falsePositives, falseNegatives;
    std::vector<double> optionalHits = {};
};

class QzNoteMatchTest : public ::testing::TestWithParam<MatchCase>
{
};

TEST_P(QzNoteMatchTest, PairsEachNoteWithAtMostOneHit)
{
    const MatchCase& c = GetParam();
    std::vector<QzDetectedNote> notes;
    for (double t : c.notes)
        notes.push_back({t, 100});
    std::vector<QzTruthHit> hits;
    for (double t : c.hits)
        hits.push_back({t, 90, false});
    // The true flag marks a hit that need not be found. These are appended after the required
    // hits, so the list can be out of time order until it is sorted below.
    for (double t : c.optionalHits)
        hits.push_back({t, 20, true});
    std::sort(hits.begin(), hits.end(),
              [](const QzTruthHit& a, const QzTruthHit& b) { return a.seconds < b.seconds; });
    const QzMatchResult result = matchNotes(notes, hits, c.tolerance, c.shift);
    EXPECT_EQ(result.counts.truePositives, c.truePositives);
    EXPECT_EQ(result.counts.falsePositives, c.falsePositives);
    EXPECT_EQ(result.counts.falseNegatives, c.falseNegatives);
    // Offsets and velocities hold one entry per true positive. A note paired with an optional hit
    // adds none, as in OptionalHitsFoundOrNot, where two notes find hits but only one is counted.
    EXPECT_EQ(result.offsets.size(), static_cast<std::size_t>(c.truePositives));
    EXPECT_EQ(result.velocities.size(), static_cast<std::size_t>(c.truePositives));
}

// A miss counts on both sides: a note 0.03 from the only hit, with tolerance 0.02, is one false
// positive and one false negative. AtTheTolerance allows 0.0201 because 1.02 - 1.0 in doubles
// comes out slightly above 0.02. In OptionalHitKeepsItsNote the note at 1.0 could reach the
// required hit at 1.04, but that would rob the note at 1.043, only 0.003 away from it.
INSTANTIATE_TEST_SUITE_P(
    Cases, QzNoteMatchTest,
    ::testing::Values(
        MatchCase{"Exact", {1.0, 2.0}, {1.0, 2.0}, 0.02, 0.0, 2, 0, 0},
        MatchCase{"AtTheTolerance", {1.02}, {1.0}, 0.0201, 0.0, 1, 0, 0},
        MatchCase{"BeyondTheTolerance", {1.03}, {1.0}, 0.02, 0.0, 0, 1, 1},
        MatchCase{"TwoNotesOneHit", {1.0, 1.01}, {1.0}, 0.05, 0.0, 1, 1, 0},
        MatchCase{"OneNoteTwoHits", {1.0}, {0.99, 1.01}, 0.05, 0.0, 1, 0, 1},
        // The first note must not take the second note's only hit.
        MatchCase{"ChainOfNeighbours", {0.96, 1.0}, {0.95, 0.99}, 0.05, 0.0, 2, 0, 0},
        MatchCase{"NoNotes", {}, {1.0, 2.0}, 0.05, 0.0, 0, 0, 2},
        MatchCase{"NoHits", {1.0}, {}, 0.05, 0.0, 0, 1, 0},
        MatchCase{"LateNotesShiftedOntoTheHits", {1.03, 2.03}, {1.0, 2.0}, 0.02, -0.03, 2, 0, 0},
        // A quiet hit that need not be found counts neither way.
        MatchCase{"OptionalHitsFoundOrNot", {1.0, 2.0}, {1.0}, 0.02, 0.0, 1, 0, 0, {2.0, 3.0}},
        // The flam's quiet first stroke must not take the note of its main one.
        MatchCase{"OptionalHitGivesWay", {1.005}, {1.0}, 0.05, 0.0, 1, 0, 0, {0.98}},
        // ... but a note on an optional hit keeps it, leaving the next hit to
        // its own note.
        MatchCase{"OptionalHitKeepsItsNote", {1.0, 1.043}, {1.04}, 0.05, 0.0, 1, 0, 0, {0.995}}),
    [](const ::testing::TestParamInfo<MatchCase>& info) { return info.param.name; });

TEST(QzNoteMatch, MeasuresAndOffsets)
{
    QzMatchCounts counts;
    counts.truePositives = 8;
    counts.falsePositives = 2;
    counts.falseNegatives = 8;
    // Precision is 8 / (8 + 2) and recall 8 / (8 + 8); the F-measure is their harmonic mean, about
    // 0.615.
    EXPECT_DOUBLE_EQ(counts.precision(), 0.8);
    EXPECT_DOUBLE_EQ(counts.recall(), 0.5);
    EXPECT_DOUBLE_EQ(counts.fMeasure(), 2 * 0.8 * 0.5 / 1.3);
    // With nothing to find and nothing found the result is perfect, not 0 / 0.
    EXPECT_DOUBLE_EQ(QzMatchCounts().fMeasure(), 1.0);

    // The notes lie 12, 8 and 10 ms after their hits, so the median offset is +10 ms; a late note
    // gives a positive offset.
    const QzMatchResult late = matchNotes({{1.012, 10}, {2.008, 20}, {3.010, 30}},
                                          {{1.0, 11}, {2.0, 19}, {3.0, 33}}, 0.05);
    std::vector<double> offsets = late.offsets;
    EXPECT_NEAR(median(offsets), 0.010, 1e-9);
    EXPECT_GT(correlation(late.velocities), 0.95);
    // A single pair has no spread to correlate, and the answer must be 0 and not NaN.
    EXPECT_DOUBLE_EQ(correlation({{1, 5}}), 0.0);
}

// The temporary stream is destroyed at the end of its statement, so the text is flushed and the
// file closed before the path reaches the reader.
std::string writeTruth(const QzTempDir& dir, const std::string& name, const std::string& text)
{
    const std::string path = dir.file(name);
    std::ofstream(path) << text;
    return path;
}

TEST(QzGroundTruth, ReadsTheGeneratorsAndTheConvertersFiles)
{
    QzTempDir dir;
    QzGroundTruth truth;
    std::string error;
    // The map folds note 46 into 42, so the open hi-hat joins the closed one and three rows give
    // two notes. The rows run backwards in time to exercise the sorting.
    ASSERT_TRUE(readGroundTruth(writeTruth(dir, "song.csv",
                                           "time_s,sample,instrument,note,velocity\n"
                                           "0.500000,22050,kick,36,110\n"
                                           "0.250000,11025,hihat-open,46,64\n"
                                           "0.125000,5512,hihat,42,40\n"),
                                {{46, 42}}, truth, error))
        << error;
    ASSERT_EQ(truth.notes.size(), 2u);
    ASSERT_EQ(truth.notes[42].size(), 2u);
    EXPECT_DOUBLE_EQ(truth.notes[42][0].seconds, 0.125); // sorted by time
    EXPECT_DOUBLE_EQ(truth.notes[42][1].velocity, 64.0);
    EXPECT_TRUE(truth.hasVelocity);

    ASSERT_TRUE(readGroundTruth(writeTruth(dir, "demo.csv",
                                           "time_s,sample,instrument,note,level\n"
                                           "0.5,22050,kick,36,0.5\n"),
                                {}, truth, error));
    // A level column runs from 0 to 1 and is scaled to MIDI velocity: 0.5 * 127 = 63.5.
    EXPECT_DOUBLE_EQ(truth.notes[36][0].velocity, 63.5);

    ASSERT_TRUE(readGroundTruth(writeTruth(dir, "notes.csv",
                                           "time_s,sample,event,channel,note,velocity\n"
                                           "0.5,22050,on,10,36,90\n"
                                           "0.6,26460,off,10,36,127\n"),
                                {}, truth, error));
    // The off row is no hit despite its velocity of 127, and the hits of the earlier reads into
    // the same object are gone.
    EXPECT_EQ(truth.countHits(), 1u);
}

// Delta times are variable-length: 0x83 0x60 is 3 * 128 + 96 = 480 ticks. Each track's length
// field must equal its byte count, 19 and 26 here, so change both together. The SysEx event
// cancels running status, which is why the hi-hat repeats the status byte 0x99.
TEST(QzGroundTruth, ReadsMidiFilesThroughTheirTempoMap)
{
    QzTempDir dir;
    // Format 1, 480 ticks per quarter. Track 1: 120 BPM, then 240 BPM from
    // tick 960. Track 2: kick at tick 480, snare at 960 (running status),
    // its note-off as a note-on of velocity 0, hi-hat at 1440.
    // clang-format off
    const std::vector<std::uint8_t> file = {
        'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 2, 0x01, 0xE0,
        'M', 'T', 'r', 'k', 0, 0, 0, 19,
        0x00, 0xFF, 0x51, 3, 0x07, 0xA1, 0x20,
        0x87, 0x40, 0xFF, 0x51, 3, 0x03, 0xD0, 0x90,
        0x00, 0xFF, 0x2F, 0,
        'M', 'T', 'r', 'k', 0, 0, 0, 26,
        0x83, 0x60, 0x99, 36, 100,
        0x83, 0x60, 38, 90,
        0x10, 38, 0,
        0x00, 0xF0, 2, 0x01, 0xF7,
        0x83, 0x50, 0x99, 42, 70,
        0x00, 0xFF, 0x2F, 0};
    // clang-format on
    writeBytes(dir.file("hits.mid"), file);
    QzGroundTruth truth;
    std::string error;
    ASSERT_TRUE(readGroundTruth(dir.file("hits.mid"), {}, truth, error)) << error;
    ASSERT_EQ(truth.countHits(), 3u);
    EXPECT_DOUBLE_EQ(truth.notes[36][0].seconds, 0.5);
    EXPECT_DOUBLE_EQ(truth.notes[38][0].seconds, 1.0);
    EXPECT_DOUBLE_EQ(truth.notes[38][0].velocity, 90.0);
    // The first 960 ticks take 1.0 s at 120 BPM and the next 480 take 0.25 s at 240 BPM. The tempo
    // changes of track 1 must therefore apply to track 2.
    EXPECT_DOUBLE_EQ(truth.notes[42][0].seconds, 1.25);

    // Dropping 12 bytes ends the file inside the SysEx event, short of the track's declared 26
    // bytes.
    std::vector<std::uint8_t> cut(file.begin(), file.end() - 12);
    writeBytes(dir.file("cut.mid"), cut);
    EXPECT_FALSE(readGroundTruth(dir.file("cut.mid"), {}, truth, error));
    EXPECT_NE(error.find("is not a valid MIDI file"), std::string::npos) << error;
    EXPECT_EQ(truth.countHits(), 3u) << "a refused file changes nothing";
}

TEST(QzGroundTruth, RefusesFilesItCannotUse)
{
    QzTempDir dir;
    const struct
    {
        std::string path;
        const char* message;
    } cases[] = {
        {dir.file("missing.csv"), "cannot read ground truth"},
        {writeTruth(dir, "empty.csv", ""), "is empty"},
        {writeTruth(dir, "header.csv", "time_s,note,velocity\n"), "lists no hits"},
        {writeTruth(dir, "columns.csv", "when,pitch\n1,36\n"), "no 'time_s'"},
        {writeTruth(dir, "note.csv", "time_s,note\n1.0,200\n"), "line 2"},
        {writeTruth(dir, "velocity.csv", "time_s,note,velocity\n1.0,36,loud\n"), "line 2"},
    };
    for (const auto& c : cases)
    {
        QzGroundTruth truth;
        // A hit planted beforehand shows whether a failed read touched the result: clearing it
        // would make the count 0.
        truth.notes[1].push_back({});
        std::string error;
        EXPECT_FALSE(readGroundTruth(c.path, {}, truth, error)) << c.path;
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(truth.countHits(), 1u) << "a refused file changes nothing";
    }
}

} // namespace
