// The bytes of one Standard MIDI File track, shared by the type-0 writer
// (which streams them out as they come) and the type-1 writer (which keeps
// a track per recording): delta times as variable-length quantities, long
// gaps bridged, meta events and channel messages. Also the file's header
// chunk and the tick arithmetic both writers use.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class QzMidiTrackEncoder
{
public:
    // The encoding used for delta times and meta lengths: 1 to 4 bytes,
    // seven bits each, most significant first, the high bit set on all but
    // the last. Values are limited to 0x0FFFFFFF. Returns the number of
    // bytes written to out.
    static int encodeVariableLength(std::uint32_t value, std::uint8_t out[4]);

    // value's low `bytes` bytes, most significant first.
    static void putBigEndian(std::vector<std::uint8_t>& out, std::uint32_t value, int bytes);

    // The header chunk: format 0 or 1, the number of tracks, the division.
    static void putFileHeader(std::vector<std::uint8_t>& out, int format, int trackCount,
                              int ticksPerQuarter);

    // Seconds to ticks at a tempo, rounded to the nearest tick.
    static std::uint64_t ticksForSeconds(double seconds, std::uint32_t tempoMicroseconds,
                                         int ticksPerQuarter);

    // Appends to bytes(). Ticks earlier than the previous event's are
    // written at the previous tick, so the track stays in order.
    void addMeta(std::uint64_t tick, std::uint8_t type, const std::uint8_t* data,
                 std::size_t length);
    void addEvent(std::uint64_t tick, const std::uint8_t* data, int count);
    // The end of track at endTick, or at the last event's tick when later.
    void addEndOfTrack(std::uint64_t endTick);

    std::vector<std::uint8_t>& bytes() { return encoded; }
    const std::vector<std::uint8_t>& bytes() const { return encoded; }
    std::uint64_t getLastTick() const { return lastTick; }

    static constexpr std::uint8_t cMetaTrackName = 0x03;
    static constexpr std::uint8_t cMetaTempo = 0x51;
    static constexpr std::uint8_t cMetaTimeSignature = 0x58;

private:
    void addDelta(std::uint64_t tick);

    std::vector<std::uint8_t> encoded;
    std::uint64_t lastTick = 0;
};
