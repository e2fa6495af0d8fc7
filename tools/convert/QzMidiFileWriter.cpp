#include "QzMidiFileWriter.h"

#include <algorithm>
#include <cmath>

namespace
{

void writeU32(std::ostream& out, std::uint32_t v)
{
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16),
                           static_cast<char>(v >> 8), static_cast<char>(v)};
    out.write(bytes, 4);
}

void writeU16(std::ostream& out, std::uint32_t v)
{
    const char bytes[2] = {static_cast<char>(v >> 8), static_cast<char>(v)};
    out.write(bytes, 2);
}

constexpr std::uint32_t cMaxVariableLength = 0x0FFFFFFF;
constexpr std::size_t cMaxTrackNameLength = 127; // a one-byte length
constexpr std::uint8_t cMetaEvent = 0xFF;
constexpr std::uint8_t cMetaText = 0x01;
constexpr std::uint8_t cMetaTrackName = 0x03;
constexpr std::uint8_t cMetaEndOfTrack = 0x2F;
constexpr std::uint8_t cMetaTempo = 0x51;
constexpr std::uint8_t cMetaTimeSignature = 0x58;

} // namespace

QzMidiFileWriter::QzMidiFileWriter(std::ostream& out, std::uint32_t tempoMicroseconds,
                                   const std::string& trackName, int ticksPerQuarter)
    : out(out), tempoMicroseconds(tempoMicroseconds & 0xFFFFFFu),
      ticksPerQuarter(ticksPerQuarter & 0x7FFF)
{
    out.write("MThd", 4);
    writeU32(out, 6);
    writeU16(out, 0); // format 0: a single track
    writeU16(out, 1);
    writeU16(out, static_cast<std::uint32_t>(this->ticksPerQuarter));
    out.write("MTrk", 4);
    trackLengthPosition = out.tellp();
    writeU32(out, 0);

    const std::size_t nameLength = std::min<std::size_t>(trackName.size(), cMaxTrackNameLength);
    writeMeta(cMetaTrackName, reinterpret_cast<const std::uint8_t*>(trackName.data()),
              static_cast<std::uint8_t>(nameLength));
    // 4/4: numerator 4, denominator 2^2, a click every 24 MIDI clocks, eight
    // 32nd notes to the quarter.
    const std::uint8_t fourFour[4] = {4, 2, 24, 8};
    writeMeta(cMetaTimeSignature, fourFour, 4);
    const std::uint8_t tempo[3] = {static_cast<std::uint8_t>(this->tempoMicroseconds >> 16),
                                   static_cast<std::uint8_t>(this->tempoMicroseconds >> 8),
                                   static_cast<std::uint8_t>(this->tempoMicroseconds)};
    writeMeta(cMetaTempo, tempo, 3);
}

void QzMidiFileWriter::writeMeta(std::uint8_t type, const std::uint8_t* data, std::uint8_t length)
{
    writeDelta(lastTick);
    const std::uint8_t head[3] = {cMetaEvent, type, length};
    out.write(reinterpret_cast<const char*>(head), 3);
    if (length > 0)
        out.write(reinterpret_cast<const char*>(data), length);
    trackBytes += 3u + length;
}

int QzMidiFileWriter::encodeVariableLength(std::uint32_t value, std::uint8_t bytes[4])
{
    if (value > cMaxVariableLength)
        value = cMaxVariableLength;
    int count = 1;
    while (count < 4 && (value >> (7 * count)) != 0)
        ++count;
    for (int i = 0; i < count; ++i)
    {
        const int shift = 7 * (count - 1 - i);
        bytes[i] =
            static_cast<std::uint8_t>(((value >> shift) & 0x7Fu) | (i + 1 < count ? 0x80u : 0u));
    }
    return count;
}

void QzMidiFileWriter::writeDelta(std::uint64_t tick)
{
    if (tick < lastTick)
        tick = lastTick;
    std::uint64_t delta = tick - lastTick;
    // A gap longer than one delta can hold is bridged with empty text events,
    // which every reader skips.
    while (delta > cMaxVariableLength)
    {
        std::uint8_t bytes[4];
        const int count = encodeVariableLength(cMaxVariableLength, bytes);
        out.write(reinterpret_cast<const char*>(bytes), count);
        const std::uint8_t emptyText[3] = {cMetaEvent, cMetaText, 0x00};
        out.write(reinterpret_cast<const char*>(emptyText), 3);
        trackBytes += static_cast<std::uint64_t>(count) + 3;
        delta -= cMaxVariableLength;
    }
    std::uint8_t bytes[4];
    const int count = encodeVariableLength(static_cast<std::uint32_t>(delta), bytes);
    out.write(reinterpret_cast<const char*>(bytes), count);
    trackBytes += static_cast<std::uint64_t>(count);
    lastTick = tick;
}

void QzMidiFileWriter::addEvent(std::uint64_t tick, const std::uint8_t* bytes, int count)
{
    if (finished || bytes == nullptr || count < 1 || count > 3)
        return;
    writeDelta(tick);
    out.write(reinterpret_cast<const char*>(bytes), count);
    trackBytes += static_cast<std::uint64_t>(count);
}

bool QzMidiFileWriter::finish(std::uint64_t endTick)
{
    if (!finished)
    {
        finished = true;
        writeDelta(std::max(endTick, lastTick));
        const std::uint8_t endOfTrack[3] = {cMetaEvent, cMetaEndOfTrack, 0x00};
        out.write(reinterpret_cast<const char*>(endOfTrack), 3);
        trackBytes += 3;
        const std::streampos end = out.tellp();
        out.seekp(trackLengthPosition);
        writeU32(out, static_cast<std::uint32_t>(trackBytes));
        out.seekp(end);
        out.flush();
    }
    return static_cast<bool>(out) && trackBytes <= 0xFFFFFFFFu;
}

std::uint64_t QzMidiFileWriter::ticksForSeconds(double seconds) const
{
    if (!(seconds > 0.0))
        return 0;
    return static_cast<std::uint64_t>(
        std::llround(seconds * 1e6 / tempoMicroseconds * ticksPerQuarter));
}
