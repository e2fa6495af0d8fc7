// Checks the MIDI a plug-in sends: every note-on gets exactly one note-off,
// no note starts again while it sounds, and no note-off comes for a note
// that is not sounding. Notes are told apart by channel and note number,
// whichever bands send them.
#pragma once

#include "VstTypes.h"

#include <cstdint>
#include <set>
#include <string>
#include <utility>

class QzNoteLedger
{
public:
    // `at` is the event's position in the whole run, for the messages.
    void take(const VstMidiEvent& event, long at)
    {
        const int status = static_cast<unsigned char>(event.midiData[0]);
        const int kind = status & 0xf0;
        const std::pair<int, int> key{status & 0x0f, event.midiData[1] & 0x7f};
        if (kind == 0x90)
        {
            ++noteOns;
            if (event.midiData[2] == 0)
                record("note-on of velocity 0", at);
            if (!sounding.insert(key).second)
                record("note-on for a note already sounding", at);
            lastOnAt = at;
        }
        else if (kind == 0x80)
        {
            ++noteOffs;
            if (sounding.erase(key) == 0)
                record("note-off for a note not sounding", at);
            lastOffAt = at;
        }
    }

    std::size_t soundingCount() const { return sounding.size(); }
    // The first fault seen, or empty.
    const std::string& firstFault() const { return fault; }

    long noteOns = 0;
    long noteOffs = 0;
    long lastOnAt = -1;
    long lastOffAt = -1;

private:
    void record(const char* what, long at)
    {
        if (fault.empty())
            fault = std::string(what) + " at sample " + std::to_string(at);
    }

    std::set<std::pair<int, int>> sounding;
    std::string fault;
};
