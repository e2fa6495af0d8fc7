// A type-1 Standard MIDI File of a multitrack session, built in memory: a
// tempo track (tempo and a 4/4 time signature) and one named track per
// recording, every track ending at the end of the audio.
#pragma once

#include "QzMidiTrackEncoder.h"

#include <cstdint>
#include <string>
#include <vector>

class QzMidiTracksWriter
{
public:
    static constexpr int cDefaultTicksPerQuarter = 960;

    // tempoMicroseconds 1 to 0xFFFFFF; ticksPerQuarter 1 to 0x7FFF.
    explicit QzMidiTracksWriter(std::uint32_t tempoMicroseconds,
                                int ticksPerQuarter = cDefaultTicksPerQuarter);

    // Adds a note track after the others and returns its number (0 for the
    // first). The name is written as the track's name meta event.
    int addTrack(const std::string& name);

    // A channel message of one to three bytes at an absolute tick. Ticks
    // earlier than the track's previous event are written at that event's
    // tick, so each track stays in order.
    void addEvent(int track, std::uint64_t tick, const std::uint8_t* bytes, int count);

    // Every track ends here, or at its last event if that is later.
    void setEndTick(std::uint64_t tick) { endTick = tick; }

    // The whole file.
    std::vector<std::uint8_t> finish() const;

    std::uint64_t ticksForSeconds(double seconds) const;

private:
    std::uint32_t tempoMicroseconds;
    int ticksPerQuarter;
    std::vector<QzMidiTrackEncoder> tracks;
    std::uint64_t endTick = 0;
};
