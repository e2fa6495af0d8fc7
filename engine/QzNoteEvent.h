// One queued note record of the trigger engine, turned into a host MIDI event
// by the plug-in.
#pragma once

#include <cstdint>

struct QzNoteEvent
{
    std::uint8_t isNoteOn; // 1 for a note-on, 0 for a note-off
    std::uint8_t note;     // MIDI note number 0..127
    std::uint8_t velocity; // note-on: 0..127; note-off: always 127
    std::uint8_t channel;  // MIDI channel counted from 1 (1..16)
};

static_assert(sizeof(QzNoteEvent) == 4, "a note record is four bytes");
