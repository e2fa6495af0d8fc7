/*
 * Turns a Standard MIDI File or a CSV list into hits grouped by note number, each with a time in
 * seconds and a velocity. The file's first bytes choose the reader, and both readers apply the
 * aliases, sort each note's hits by time and then drop repeats. MIDI tracks are first collected in
 * ticks and converted to seconds only once the tempo changes of all tracks are known. Results are
 * built in a local object and assigned at the end, so a failed read leaves the caller's truth as
 * it was. A successful read replaces it whole, so the minimum velocity and the time cut have to be
 * applied afterwards.
 */
#include "QzGroundTruth.h"

#include "QzBoundedFile.h"
#include "QzMessageText.h"
#include "QzNumberText.h"
#include "QzToolError.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

std::size_t QzGroundTruth::countHits() const
{
    std::size_t count = 0;
    for (const auto& note : notes)
        count += note.second.size();
    return count;
}

// Marks quiet hits rather than removing them. Each call recomputes the mark of every hit, so a
// later call with a lower limit clears earlier marks. A hit exactly at the limit is not optional.
void QzGroundTruth::setMinimumVelocity(double velocity)
{
    for (auto& note : notes)
        for (QzTruthHit& hit : note.second)
            hit.optional = hit.velocity < velocity;
}

namespace
{

// The largest truth file read: a MIDI file or a CSV list of hits (some
// thirty bytes a hit, so a couple of million hits).
constexpr std::size_t cMaxTruthBytes = std::size_t(64) << 20;
// Standard MIDI File bytes.
constexpr unsigned cStatusBit = 0x80;
// The channel statuses are compared with their low four bits, the channel, masked off; those from
// 0xF0 up are compared whole.
constexpr unsigned cNoteOn = 0x90;
constexpr unsigned cProgramChange = 0xC0;
constexpr unsigned cChannelPressure = 0xD0;
constexpr unsigned cSystemExclusive = 0xF0;
constexpr unsigned cSystemExclusiveContinued = 0xF7;
constexpr unsigned cMetaEvent = 0xFF;
constexpr unsigned cMetaTempo = 0x51;
constexpr int cDropFrame = 29; // 29.97 frames per second

// Cuts at every comma, even between quotes, then trims blanks, quotes and the carriage return of a
// CRLF line from both ends of each field. A last field that is empty yields no entry, so a row can
// have fewer fields than the header.
std::vector<std::string> splitLine(const std::string& line)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream stream(line);
    while (std::getline(stream, field, ','))
    {
        const std::string::size_type first = field.find_first_not_of(" \t\r\"");
        const std::string::size_type last = field.find_last_not_of(" \t\r\"");
        fields.push_back(first == std::string::npos ? std::string()
                                                    : field.substr(first, last - first + 1));
    }
    return fields;
}

// The order of names is the order of preference, whatever the order in the header. The match is
// exact and case-sensitive; -1 means no such column.
int column(const std::vector<std::string>& header, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        for (std::size_t i = 0; i < header.size(); ++i)
            if (header[i] == name)
                return static_cast<int>(i);
    return -1;
}

struct QzMidiTempo
{
    std::uint64_t tick;
    double microsecondsPerQuarter;
};

struct QzMidiNote
{
    std::uint64_t tick;
    int note, velocity;
};

// A variable-length quantity of at most four bytes in bytes[at, end).
bool readVariableLength(const std::vector<std::uint8_t>& bytes, std::size_t& at, std::size_t end,
                        std::uint64_t& value)
{
    // Seven bits a byte, highest first, with the top bit set on all but the last: 0x81 0x48 gives
    // 1 * 128 + 72 = 200. On success at is left just past the quantity.
    value = 0;
    int digits = 0;
    do
    {
        // Tested before the byte is read, so neither the end of the track nor a fifth byte is
        // passed. Four bytes hold at most 28 bits.
        if (at >= end || ++digits > 4)
            return false;
        value = value << 7 | (bytes[at] & 0x7F);
    } while (bytes[at++] & 0x80);
    return true;
}

// The tempo changes and note-ons of the track in bytes[at, end), whose
// number is track (from 1); false with what is wrong with it in why.
bool readMidiTrack(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t end,
                   unsigned track, std::vector<QzMidiTempo>& tempi, std::vector<QzMidiNote>& notes,
                   std::string& why)
{
    const std::string number = std::to_string(track);
    // Delta times are relative to the previous event in the same track, so each track counts up
    // from 0, and events that are otherwise skipped still move the time on.
    std::uint64_t tick = 0;
    unsigned status = 0;
    // The length of a meta or system exclusive event's data, which must lie
    // inside the track.
    const auto dataLength = [&](std::uint64_t& length)
    { return readVariableLength(bytes, at, end, length) && at + length <= end; };
    while (at < end)
    {
        std::uint64_t delta = 0;
        if (!readVariableLength(bytes, at, end, delta))
        {
            why = "bad delta time in track " + number;
            return false;
        }
        tick += delta;
        if (at >= end)
        {
            why = "event cut short in track " + number;
            return false;
        }
        // A byte with its top bit clear is already data: the previous status still holds and the
        // byte is left unread. After 0x90 36 100, the bytes 0 38 80 are a delta of 0 and another
        // note-on, for note 38.
        if (bytes[at] & cStatusBit)
            status = bytes[at++];
        else if (status == 0)
        {
            why = "running status without a status in track " + number;
            return false;
        }
        std::uint64_t length = 0;
        if (status == cMetaEvent)
        {
            if (at >= end)
            {
                why = "meta event cut short";
                return false;
            }
            const unsigned type = bytes[at++];
            if (!dataLength(length))
            {
                why = "meta event cut short";
                return false;
            }
            // The tempo is a big-endian 24-bit count of microseconds per quarter note: 0x07 0xA1
            // 0x20 is 500000, or 120 quarters a minute.
            if (type == cMetaTempo && length == 3)
                tempi.push_back({tick, static_cast<double>(bytes[at] << 16 | bytes[at + 1] << 8 |
                                                           bytes[at + 2])});
            at += length;
            // Meta and system exclusive events end running status, so the next event must bring
            // its own status byte.
            status = 0;
        }
        else if (status == cSystemExclusive || status == cSystemExclusiveContinued)
        {
            if (!dataLength(length))
            {
                why = "system exclusive event cut short";
                return false;
            }
            at += length;
            status = 0;
        }
        else
        {
            const unsigned kind = status & 0xF0;
            // The data size has to be right even for events that are ignored, or the next delta
            // time would be read from the wrong byte.
            const std::size_t data = kind == cProgramChange || kind == cChannelPressure ? 1 : 2;
            // The system statuses left over here are refused, since the sizes above hold only for
            // channel events.
            if (status >= cSystemExclusive || at + data > end)
            {
                why = "bad event in track " + number;
                return false;
            }
            // By MIDI convention a note-on with velocity 0 is a note-off, so it is no hit. Notes
            // are taken from every channel.
            if (kind == cNoteOn && bytes[at + 1] > 0)
                notes.push_back({tick, bytes[at] & 0x7F, bytes[at + 1] & 0x7F});
            at += data;
        }
    }
    return true;
}

// A tick's time in seconds: through the tempo map of all tracks (sorted by
// tick), or for a division with its top bit set, which counts frames per
// second (negated) and ticks per frame, from the frame rate.
double secondsOfTick(std::uint64_t tick, unsigned division, const std::vector<QzMidiTempo>& tempi)
{
    if ((division & 0x8000) != 0)
    {
        // The high byte is a negative signed number: a division of 0xE728 is -25 and 40, so 25
        // frames of 40 ticks and 1 ms a tick. The tempo map plays no part here.
        const int framesPerSecond = -static_cast<std::int8_t>(division >> 8);
        const double smpteTickSeconds =
            1.0 / ((framesPerSecond == cDropFrame ? 29.97 : framesPerSecond) *
                   static_cast<double>(division & 0xFF));
        return tick * smpteTickSeconds;
    }
    // Adds up the stretches between tempo changes, starting at MIDI's default of 500000
    // microseconds a quarter. With a division of 480 and a change to 250000 at tick 960, tick 1440
    // is 1.0 + 0.25 = 1.25 s. The map must be sorted, because the unsigned difference of ticks
    // would wrap if a change came before the last one.
    double seconds = 0.0;
    std::uint64_t from = 0;
    double tempo = 500000.0;
    for (const QzMidiTempo& change : tempi)
    {
        if (change.tick >= tick)
            break;
        seconds += (change.tick - from) * tempo * 1e-6 / division;
        from = change.tick;
        tempo = change.microsecondsPerQuarter;
    }
    return seconds + (tick - from) * tempo * 1e-6 / division;
}

bool readMidiTruth(const std::string& path, const std::vector<std::uint8_t>& bytes,
                   const std::map<int, int>& aliases, QzGroundTruth& truth, std::string& error)
{
    std::size_t at = 0;
    auto need = [&](std::size_t n) { return at + n <= bytes.size(); };
    // This and u32 don't check the size themselves; need() has to have succeeded for the bytes
    // they take.
    auto u16 = [&]()
    {
        const unsigned v = bytes[at] << 8 | bytes[at + 1];
        at += 2;
        return v;
    };
    auto u32 = [&]()
    {
        const std::uint32_t v = static_cast<std::uint32_t>(bytes[at]) << 24 |
                                static_cast<std::uint32_t>(bytes[at + 1]) << 16 |
                                static_cast<std::uint32_t>(bytes[at + 2]) << 8 | bytes[at + 3];
        at += 4;
        return v;
    };
    auto fail = [&](const std::string& why)
    {
        error = "ground truth '" + path + "' is not a valid MIDI file: " + why;
        return false;
    };
    // 14 bytes are the tag, the length field and the six bytes of the shortest header.
    if (!need(14) || std::memcmp(&bytes[0], "MThd", 4) != 0)
        return fail("no MThd header");
    at = 4;
    const std::uint32_t headerLength = u32();
    if (headerLength < 6 || !need(headerLength))
        return fail("short header");
    u16(); // format: every track is read, whatever it is
    const unsigned tracks = u16();
    const unsigned division = u16();
    // Steps by the stated length, so a header longer than six bytes is skipped correctly.
    at = 8 + headerLength;
    // Either form would make secondsOfTick divide by zero: no ticks per quarter, or no ticks per
    // frame.
    if ((division & 0x7FFF) == 0 || ((division & 0x8000) != 0 && (division & 0xFF) == 0))
        return fail("a division of 0 ticks");

    // Gathered from all tracks before any time is worked out, since a tempo change in one track
    // also times the notes of the others.
    std::vector<QzMidiTempo> tempi;
    std::vector<QzMidiNote> notes;
    for (unsigned t = 0; t < tracks; ++t)
    {
        if (!need(8) || std::memcmp(&bytes[at], "MTrk", 4) != 0)
            return fail("track " + std::to_string(t + 1) + " has no MTrk header");
        at += 4;
        const std::uint32_t length = u32();
        if (!need(length))
            return fail("track " + std::to_string(t + 1) + " is cut short");
        std::string why;
        if (!readMidiTrack(bytes, at, at + length, t + 1, tempi, notes, why))
            return fail(why);
        at += length;
    }

    // Stable, so of several changes at one tick the last one read takes effect: the stretch
    // between them is zero ticks long.
    std::stable_sort(tempi.begin(), tempi.end(),
                     [](const QzMidiTempo& a, const QzMidiTempo& b) { return a.tick < b.tick; });
    QzGroundTruth read;
    read.hasVelocity = true;
    for (const QzMidiNote& n : notes)
    {
        int note = n.note;
        // Looked up once, not followed further: with 40 to 38 and 38 to 36, note 40 becomes 38.
        const auto alias = aliases.find(note);
        if (alias != aliases.end())
            note = alias->second;
        read.notes[note].push_back(
            {secondsOfTick(n.tick, division, tempi), static_cast<double>(n.velocity)});
    }
    if (read.countHits() == 0)
    {
        error = "ground truth '" + path + "' lists no hits: it has no note-ons";
        return false;
    }
    for (auto& note : read.notes)
        std::stable_sort(note.second.begin(), note.second.end(),
                         [](const QzTruthHit& a, const QzTruthHit& b)
                         { return a.seconds < b.seconds; });
    truth = read;
    return true;
}

// Leaves one of each run of hits of a note at the same time (a row given
// twice, the same note-on in two tracks); the hits are in time order. Gives
// how many were left out.
std::size_t removeDuplicates(QzGroundTruth& truth)
{
    std::size_t removed = 0;
    for (auto& note : truth.notes)
    {
        std::vector<QzTruthHit>& hits = note.second;
        // std::unique compares neighbours only, hence the sorting beforehand. As that sort is
        // stable, the hit kept is the first one read, with its velocity. Times must be exactly
        // equal: 1.0, 1.0, 1.5 loses one hit.
        const auto end = std::unique(hits.begin(), hits.end(),
                                     [](const QzTruthHit& a, const QzTruthHit& b)
                                     { return a.seconds == b.seconds; });
        removed += static_cast<std::size_t>(hits.end() - end);
        hits.erase(end, hits.end());
    }
    return removed;
}

} // namespace

// A hit exactly at the given time stays. The remaining hits keep their order, and a note that
// loses all its hits stays in the map with an empty list.
std::size_t QzGroundTruth::dropHitsAfter(double seconds)
{
    std::size_t dropped = 0;
    for (auto& note : notes)
    {
        std::vector<QzTruthHit>& hits = note.second;
        const auto end = std::remove_if(
            hits.begin(), hits.end(), [&](const QzTruthHit& hit) { return hit.seconds > seconds; });
        dropped += static_cast<std::size_t>(hits.end() - end);
        hits.erase(end, hits.end());
    }
    return dropped;
}

bool readGroundTruth(const std::string& path, const std::map<int, int>& aliases,
                     QzGroundTruth& truth, std::string& error)
{
    std::string contents;
    try
    {
        contents = QzBoundedFile::read(path, "ground truth", cMaxTruthBytes);
    }
    catch (const QzToolError& failure)
    {
        error = failure.what();
        return false;
    }
    if (contents.compare(0, 4, "MThd") == 0)
    {
        // Unsigned bytes, because char may be signed and the shifts and comparisons of the MIDI
        // reader need values from 0 to 255.
        const std::vector<std::uint8_t> bytes(contents.begin(), contents.end());
        if (!readMidiTruth(path, bytes, aliases, truth, error))
            return false;
        truth.duplicates = removeDuplicates(truth);
        return true;
    }
    // A byte-order mark, as some editors begin a UTF-8 file with.
    if (contents.compare(0, 3, "\xEF\xBB\xBF") == 0)
        contents.erase(0, 3);
    std::istringstream file(contents);
    std::string line;
    if (!std::getline(file, line))
    {
        error = "ground truth '" + path + "' is empty: it needs a header line and one line per hit";
        return false;
    }
    const std::vector<std::string> header = splitLine(line);
    const int timeColumn = column(header, {"time_s", "time"});
    const int noteColumn = column(header, {"note"});
    const int velocityColumn = column(header, {"velocity"});
    const int levelColumn = column(header, {"level"});
    const int eventColumn = column(header, {"event"});
    if (timeColumn < 0 || noteColumn < 0)
    {
        error = "ground truth '" + path +
                "' has no 'time_s' (or 'time') and 'note' columns in its header line";
        return false;
    }

    QzGroundTruth read;
    read.hasVelocity = velocityColumn >= 0 || levelColumn >= 0;
    long lineNumber = 1;
    while (std::getline(file, line))
    {
        ++lineNumber;
        if (line.find_first_not_of(" \t\r") == std::string::npos)
            continue;
        const std::vector<std::string> fields = splitLine(line);
        // A column the header lacks and a field missing from a short row both read as an empty
        // string.
        auto field = [&](int c)
        { return c >= 0 && c < static_cast<int>(fields.size()) ? fields[c] : std::string(); };
        // Comes before the number checks, so rows of other events may hold anything in their
        // remaining fields.
        if (eventColumn >= 0 && field(eventColumn) != "on")
            continue;
        double seconds = 0.0, note = 0.0, velocity = 0.0;
        // The range and whole-number tests make the later cast to int exact; a note of 36.5 is
        // refused.
        const bool good = qzParseNumber(field(timeColumn), seconds) && seconds >= 0.0 &&
                          qzParseNumber(field(noteColumn), note) && note >= 0.0 && note <= 127.0 &&
                          note == std::floor(note);
        bool goodVelocity = true;
        // The velocity column wins when both are present. With neither, every hit gets velocity 0
        // and hasVelocity is false.
        if (velocityColumn >= 0)
            goodVelocity = qzParseNumber(field(velocityColumn), velocity) && velocity >= 0.0 &&
                           velocity <= 127.0;
        else if (levelColumn >= 0)
        {
            goodVelocity =
                qzParseNumber(field(levelColumn), velocity) && velocity >= 0.0 && velocity <= 1.0;
            // Brings a level to the velocity scale without rounding: 0.5 becomes 63.5.
            velocity *= 127.0;
        }
        // One bad row fails the whole file instead of being skipped.
        if (!good || !goodVelocity)
        {
            error = "ground truth '" + path + "' line " + std::to_string(lineNumber) +
                    ": needs a time of 0 s or more, a note 0 to 127" +
                    (read.hasVelocity ? " and a velocity 0 to 127 (level 0 to 1)" : "") +
                    ", got '" + qzExcerpt(line) + "'";
            return false;
        }
        int n = static_cast<int>(note);
        const auto alias = aliases.find(n);
        if (alias != aliases.end())
            n = alias->second;
        read.notes[n].push_back({seconds, velocity});
    }
    if (read.countHits() == 0)
    {
        error = "ground truth '" + path + "' lists no hits";
        return false;
    }
    // Rows may come in any order, and aliases can merge several notes into one list.
    for (auto& note : read.notes)
        std::stable_sort(note.second.begin(), note.second.end(),
                         [](const QzTruthHit& a, const QzTruthHit& b)
                         { return a.seconds < b.seconds; });
    read.duplicates = removeDuplicates(read);
    truth = read;
    return true;
}
