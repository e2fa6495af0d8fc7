/*
 * Streams a single-track MIDI file, writing each event as it arrives instead of holding the track
 * in memory. The constructor writes the header, a zero track length and the opening meta events,
 * and finish seeks back to fill in the length. The tempo can be patched in the same way until the
 * first event. The stream therefore has to be seekable, and trackBytes has to count exactly what
 * drain wrote after the length field.
 */
#include "QzMidiFileWriter.h"

#include <algorithm>

namespace
{

constexpr std::size_t cMaxTrackNameLength = 127; // a one-byte length

} // namespace

// The tempo is cut to the three bytes its meta event holds. The division keeps 15 bits, because a
// set top bit would mean SMPTE time.
QzMidiFileWriter::QzMidiFileWriter(std::ostream& out, std::uint32_t tempoMicroseconds,
                                   const std::string& trackName, int ticksPerQuarter)
    : out(out), tempoMicroseconds(tempoMicroseconds & 0xFFFFFFu),
      ticksPerQuarter(ticksPerQuarter & 0x7FFF)
{
    std::vector<std::uint8_t> header;
    QzMidiTrackEncoder::putFileHeader(header, 0, 1, this->ticksPerQuarter); // a single track
    header.insert(header.end(), {'M', 'T', 'r', 'k'});
    out.write(reinterpret_cast<const char*>(header.data()),
              static_cast<std::streamsize>(header.size()));
    trackLengthPosition = out.tellp();
    out.write("\0\0\0\0", 4);

    const std::size_t nameLength = std::min<std::size_t>(trackName.size(), cMaxTrackNameLength);
    track.addMeta(0, QzMidiTrackEncoder::cMetaTrackName,
                  reinterpret_cast<const std::uint8_t*>(trackName.data()), nameLength);
    // 4/4: numerator 4, denominator 2^2, a click every 24 MIDI clocks, eight
    // 32nd notes to the quarter.
    const std::uint8_t fourFour[4] = {4, 2, 24, 8};
    track.addMeta(0, QzMidiTrackEncoder::cMetaTimeSignature, fourFour, 4);
    // High byte first: 500000 microseconds, or 120 quarters a minute, is 0x07A120 and gives 07 A1
    // 20.
    const std::uint8_t tempo[3] = {static_cast<std::uint8_t>(this->tempoMicroseconds >> 16),
                                   static_cast<std::uint8_t>(this->tempoMicroseconds >> 8),
                                   static_cast<std::uint8_t>(this->tempoMicroseconds)};
    track.addMeta(0, QzMidiTrackEncoder::cMetaTempo, tempo, 3);
    drain();
    // The tempo's bytes are the last written.
    tempoPosition = out.tellp() - std::streamoff(3);
}

bool QzMidiFileWriter::setTempo(std::uint32_t microseconds)
{
    // Ticks already written were placed under the old tempo, so a change now would shift them in
    // time.
    if (anyEvent || finished)
        return false;
    tempoMicroseconds = microseconds & 0xFFFFFFu;
    const std::uint8_t tempo[3] = {static_cast<std::uint8_t>(tempoMicroseconds >> 16),
                                   static_cast<std::uint8_t>(tempoMicroseconds >> 8),
                                   static_cast<std::uint8_t>(tempoMicroseconds)};
    const std::streampos end = out.tellp();
    out.seekp(tempoPosition);
    // Three bytes replace three, so trackBytes stays right; the seek after it returns to the end
    // for the next event.
    out.write(reinterpret_cast<const char*>(tempo), 3);
    out.seekp(end);
    return static_cast<bool>(out);
}

void QzMidiFileWriter::drain()
{
    std::vector<std::uint8_t>& bytes = track.bytes();
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    trackBytes += bytes.size();
    bytes.clear();
}

void QzMidiFileWriter::addEvent(std::uint64_t tick, const std::uint8_t* bytes, int count)
{
    // A refused event leaves anyEvent alone, so the tempo can still be set.
    if (finished || bytes == nullptr || count < 1 || count > 3)
        return;
    anyEvent = true;
    track.addEvent(tick, bytes, count);
    drain();
}

bool QzMidiFileWriter::finish(std::uint64_t endTick)
{
    if (!finished)
    {
        // Setting this first lets a second call only report the result again, without another end
        // of track.
        finished = true;
        track.addEndOfTrack(endTick);
        // The end-of-track event belongs to the track length, so it has to be drained before the
        // length is written.
        drain();
        const std::streampos end = out.tellp();
        out.seekp(trackLengthPosition);
        std::vector<std::uint8_t> length;
        QzMidiTrackEncoder::putBigEndian(length, static_cast<std::uint32_t>(trackBytes), 4);
        out.write(reinterpret_cast<const char*>(length.data()), 4);
        out.seekp(end);
        out.flush();
    }
    // The length field has 32 bits; a longer track is reported as a failure although its bytes
    // were written.
    return static_cast<bool>(out) && trackBytes <= 0xFFFFFFFFu;
}

// Uses the tempo now in force, so ticks worked out before a setTempo call no longer fit after it.
std::uint64_t QzMidiFileWriter::ticksForSeconds(double seconds) const
{
    return QzMidiTrackEncoder::ticksForSeconds(seconds, tempoMicroseconds, ticksPerQuarter);
}
