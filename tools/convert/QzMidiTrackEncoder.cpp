/*
 * Builds a track's bytes in memory, keeping just the bytes so far and the tick of the last event.
 * Each added event goes through addDelta, which writes the distance from that tick ahead of the
 * event's own bytes and then moves the tick forward. Events must therefore be added in the order
 * they are to stand in, with the end of track last. The static functions keep no state and serve
 * the file header and the tick arithmetic.
 */
#include "QzMidiTrackEncoder.h"

#include <algorithm>
#include <cmath>

namespace
{

constexpr std::uint32_t cMaxVariableLength = 0x0FFFFFFF;
constexpr std::uint8_t cMetaEvent = 0xFF;
constexpr std::uint8_t cMetaText = 0x01;
constexpr std::uint8_t cMetaEndOfTrack = 0x2F;

} // namespace

int QzMidiTrackEncoder::encodeVariableLength(std::uint32_t value, std::uint8_t bytes[4])
{
    if (value > cMaxVariableLength)
        value = cMaxVariableLength;
    int count = 1;
    // Counts the groups of seven bits the value needs; zero still takes one byte. 960 is 7 * 128 +
    // 64, so it takes two and becomes 0x87 0x40.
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

void QzMidiTrackEncoder::putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value,
                                      int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

void QzMidiTrackEncoder::putFileHeader(std::vector<std::uint8_t>& out, int format, int trackCount,
                                       int ticksPerQuarter)
{
    out.insert(out.end(), {'M', 'T', 'h', 'd'});
    // The chunk's length: three fields of two bytes follow.
    putBigEndian(out, 6, 4);
    putBigEndian(out, static_cast<std::uint32_t>(format), 2);
    putBigEndian(out, static_cast<std::uint32_t>(trackCount), 2);
    putBigEndian(out, static_cast<std::uint32_t>(ticksPerQuarter), 2);
}

std::uint64_t QzMidiTrackEncoder::ticksForSeconds(double seconds, std::uint32_t tempoMicroseconds,
                                                  int ticksPerQuarter)
{
    // Written as a negated comparison so that NaN gives tick 0 too, as negative times do.
    if (!(seconds > 0.0))
        return 0;
    // One second at 500000 microseconds a quarter and 960 ticks a quarter is 1920 ticks.
    return static_cast<std::uint64_t>(
        std::llround(seconds * 1e6 / tempoMicroseconds * ticksPerQuarter));
}

void QzMidiTrackEncoder::addDelta(std::uint64_t tick)
{
    // Without this an earlier tick would wrap the unsigned subtraction into a huge delta.
    tick = std::max(tick, lastTick);
    std::uint64_t delta = tick - lastTick;
    std::uint8_t length[4];
    // A gap longer than one delta can hold (some 38 hours at 120 BPM) is
    // bridged with empty text events, which every reader skips.
    while (delta > cMaxVariableLength)
    {
        const int n = encodeVariableLength(cMaxVariableLength, length);
        encoded.insert(encoded.end(), length, length + n);
        encoded.insert(encoded.end(), {cMetaEvent, cMetaText, 0x00});
        delta -= cMaxVariableLength;
    }
    const int n = encodeVariableLength(static_cast<std::uint32_t>(delta), length);
    encoded.insert(encoded.end(), length, length + n);
    lastTick = tick;
}

void QzMidiTrackEncoder::addMeta(std::uint64_t tick, std::uint8_t type, const std::uint8_t* data,
                                 std::size_t length)
{
    addDelta(tick);
    encoded.push_back(cMetaEvent);
    encoded.push_back(type);
    std::uint8_t lengthBytes[4];
    const int n = encodeVariableLength(static_cast<std::uint32_t>(length), lengthBytes);
    encoded.insert(encoded.end(), lengthBytes, lengthBytes + n);
    // addEndOfTrack passes a null pointer with length 0.
    if (length > 0)
        encoded.insert(encoded.end(), data, data + length);
}

void QzMidiTrackEncoder::addEvent(std::uint64_t tick, const std::uint8_t* data, int count)
{
    addDelta(tick);
    encoded.insert(encoded.end(), data, data + count);
}

void QzMidiTrackEncoder::addEndOfTrack(std::uint64_t endTick)
{
    addMeta(std::max(endTick, lastTick), cMetaEndOfTrack, nullptr, 0);
}
