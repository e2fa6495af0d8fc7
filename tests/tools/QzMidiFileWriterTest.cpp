/*
 * Checks the bytes of a written MIDI file in two ways. One test compares a whole small file with
 * bytes laid out by hand; another reads the output back with parseMidiFile to see which ticks,
 * name and tempo survive odd input. Events go in with absolute ticks and come out as deltas, and
 * finish must come last, since it places the end of the track. The delta encoding and the
 * conversion from seconds to ticks are tested by themselves.
 */
#include "QzMidiFileWriter.h"
#include "QzToolTestSupport.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{

std::vector<std::uint8_t> bytesOf(const std::stringstream& stream)
{
    const std::string s = stream.str();
    return std::vector<std::uint8_t>(s.begin(), s.end());
}

TEST(QzMidiTrackEncoder, VariableLengthQuantities)
{
    struct Case
    {
        std::uint32_t value;
        std::vector<std::uint8_t> bytes;
    };
    // The values sit on both sides of each change in length. Every byte carries seven bits,
    // highest first, and all but the last have the top bit set: 0x2000 is 64 * 128 + 0, so it
    // becomes 0x40 | 0x80 = 0xC0, then 0x00.
    const Case cases[] = {
        {0x00, {0x00}},
        {0x40, {0x40}},
        {0x7F, {0x7F}},
        {0x80, {0x81, 0x00}},
        {0x2000, {0xC0, 0x00}},
        {0x3FFF, {0xFF, 0x7F}},
        {0x4000, {0x81, 0x80, 0x00}},
        {0x1FFFFF, {0xFF, 0xFF, 0x7F}},
        {0x200000, {0x81, 0x80, 0x80, 0x00}},
        {0x0FFFFFFF, {0xFF, 0xFF, 0xFF, 0x7F}},
    };
    for (const Case& c : cases)
    {
        // Four bytes hold 4 * 7 = 28 bits, which is why the table ends at 0x0FFFFFFF.
        std::uint8_t out[4] = {};
        const int count = QzMidiTrackEncoder::encodeVariableLength(c.value, out);
        EXPECT_EQ(std::vector<std::uint8_t>(out, out + count), c.bytes) << "value " << c.value;
    }
}

TEST(QzMidiFileWriter, WritesHeaderTrackNameMeterTempoDeltasAndEndOfTrack)
{
    std::stringstream stream;
    QzMidiFileWriter writer(stream, 500000, "kit");
    const std::uint8_t on36[3] = {0x99, 36, 100};
    const std::uint8_t off36[3] = {0x89, 36, 127};
    const std::uint8_t on38[3] = {0x99, 38, 80};
    writer.addEvent(0, on36, 3);
    writer.addEvent(960, off36, 3);
    writer.addEvent(1000, on38, 3);
    // The end of the audio, after the last note.
    ASSERT_TRUE(writer.finish(1960));

    // The track length counts what follows it: 7 + 8 + 7 for name, meter and tempo, 4 + 5 + 4 for
    // the notes and 5 for the end, 40 in all. A delta of 960 is 7 * 128 + 64, hence 0x87 0x40.
    const std::vector<std::uint8_t> expected = {
        'M',  'T',  'h',  'd',  0,    0,    0,    6,
        0,    0,    0,    1,    0x03, 0xC0,           // format 0, 1 track, 960
        'M',  'T',  'r',  'k',  0,    0,    0,    40, // track length
        0x00, 0xFF, 0x03, 0x03, 'k',  'i',  't',      // track name
        0x00, 0xFF, 0x58, 0x04, 4,    2,    24,   8,  // 4/4
        0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20,     // tempo 500000 us
        0x00, 0x99, 36,   100,                        // delta 0
        0x87, 0x40, 0x89, 36,   127,                  // delta 960
        0x28, 0x99, 38,   80,                         // delta 40
        0x87, 0x40, 0xFF, 0x2F, 0x00,                 // end of track, delta 960
    };
    EXPECT_EQ(bytesOf(stream), expected);
}

TEST(QzMidiFileWriter, EmptyTrackAndOutOfOrderEventsStayValid)
{
    std::stringstream empty;
    QzMidiFileWriter none(empty, 600000, "");
    ASSERT_TRUE(none.finish());
    QzMidiFile parsed;
    std::string error;
    ASSERT_TRUE(parseMidiFile(bytesOf(empty), parsed, error)) << error;
    EXPECT_EQ(parsed.tempo, 600000);
    EXPECT_TRUE(parsed.events.empty());
    EXPECT_EQ(parsed.endTick, 0u);

    // An event stamped before its predecessor is written at the predecessor's
    // tick: the file never holds a negative delta.
    std::stringstream stream;
    QzMidiFileWriter writer(stream, 500000, std::string(200, 'x'));
    const std::uint8_t on[3] = {0x90, 60, 90};
    const std::uint8_t off[3] = {0x80, 60, 0};
    writer.addEvent(5000, on, 3);
    writer.addEvent(4000, off, 3);
    // The gap to the event before is 0x10000000, one more than the largest delta. The tick must
    // still read back exactly, with no extra event reported.
    writer.addEvent(0x10000000ull + 5000, on, 3); // beyond one delta time
    ASSERT_TRUE(writer.finish(100));              // an end before the last event ends there
    // Starts afresh, so that nothing read from the empty file can satisfy the checks below.
    parsed = QzMidiFile();
    ASSERT_TRUE(parseMidiFile(bytesOf(stream), parsed, error)) << error;
    EXPECT_EQ(parsed.trackName, std::string(127, 'x')) << "a name longer than 127 bytes is cut";
    EXPECT_EQ(parsed.endTick, 0x10000000ull + 5000);
    ASSERT_EQ(parsed.events.size(), 3u);
    EXPECT_EQ(parsed.events[0].tick, 5000u);
    EXPECT_EQ(parsed.events[1].tick, 5000u);
    EXPECT_EQ(parsed.events[2].tick, 0x10000000ull + 5000);
}

// At 500000 us a quarter of 960 ticks there are 1920 ticks a second. 0.00026 s is 0.499 ticks and
// gives 0, 0.00027 s is 0.518 and gives 1; a time before the start is held at 0.
TEST(QzMidiFileWriter, SecondsToTicksFollowTheTempo)
{
    std::stringstream stream;
    const QzMidiFileWriter at120(stream, 500000, "");
    EXPECT_EQ(at120.ticksForSeconds(0.5), 960u);
    EXPECT_EQ(at120.ticksForSeconds(10.0), 19200u);
    EXPECT_EQ(at120.ticksForSeconds(0.00026), 0u); // half a tick rounds down
    EXPECT_EQ(at120.ticksForSeconds(0.00027), 1u);
    EXPECT_EQ(at120.ticksForSeconds(-1.0), 0u);
    std::stringstream other;
    // With 480 ticks to the quarter, 0.6 s at 600000 us is just one quarter.
    const QzMidiFileWriter at100(other, 600000, "", 480);
    EXPECT_EQ(at100.ticksForSeconds(0.6), 480u);
}

} // namespace
