// Streams a type-0 Standard MIDI File: one track that starts with its name,
// a 4/4 time signature and the tempo, then the events in time order with
// variable-length delta times, and the end of track. The track length is patched in when the file
// is finished, so the writer holds no events in memory and long conversions stay small.
#pragma once

#include "QzMidiTrackEncoder.h"

#include <cstdint>
#include <ostream>
#include <string>

class QzMidiFileWriter
{
public:
    static constexpr int cDefaultTicksPerQuarter = 960;

    // The stream must be seekable (a file or string stream) and stay alive
    // until finish. tempoMicroseconds is the length of a quarter note, 1 to
    // 0xFFFFFF; ticksPerQuarter 1 to 0x7FFF; trackName is cut to 127 bytes.
    QzMidiFileWriter(std::ostream& out, std::uint32_t tempoMicroseconds,
                     const std::string& trackName, int ticksPerQuarter = cDefaultTicksPerQuarter);

    // A channel message of one to three bytes at an absolute tick. Ticks
    // earlier than the previous event's are written at the previous tick,
    // so the track stays in order.
    void addEvent(std::uint64_t tick, const std::uint8_t* bytes, int count);

    // Writes the end of track at endTick, or at the last event's tick when
    // that is later, and the track length. Returns whether every write
    // reached the stream.
    bool finish(std::uint64_t endTick = 0);

    // Replaces the tempo written at the start (a tempo found from the notes
    // themselves). Only before the first event, whose tick the old tempo
    // gave: false, changing nothing, after it.
    bool setTempo(std::uint32_t tempoMicroseconds);

    // Seconds to ticks at this file's tempo, rounded to the nearest tick.
    std::uint64_t ticksForSeconds(double seconds) const;

private:
    // Moves what the encoder holds to the stream.
    void drain();

    std::ostream& out;
    QzMidiTrackEncoder track;
    std::uint32_t tempoMicroseconds;
    int ticksPerQuarter;
    std::streampos trackLengthPosition;
    std::streampos tempoPosition; // of the tempo event's three bytes
    bool anyEvent = false;
    std::uint64_t trackBytes = 0;
    bool finished = false;
};
