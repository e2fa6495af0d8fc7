// The converter's instances' note events as one stream. The bands are
// shared out over several plug-in instances ("lanes") converting at once;
// their events are merged in stream order, events of one sample in the
// order of the instances' bands. Each instance pairs the notes of its own
// bands; bands of several instances sharing a channel and note are paired
// here the way one instance pairs its bands: a note-on for a note another
// instance holds ends it first (or joins a note-on of the same sample,
// keeping the louder velocity), and a note-off goes out only when no other
// instance holds the note. At most 64 instances.
#pragma once

#include "QzPluginHost.h"

#include <cstdint>
#include <vector>

class QzLaneMerge
{
public:
    // One block's events of every instance, laneEvents[l] those of instance
    // l, into merged (cleared first). Which instance holds which note
    // carries over from block to block.
    void merge(const std::vector<std::vector<QzHostMidiEvent>>& laneEvents,
               std::vector<QzHostMidiEvent>& merged);

private:
    static constexpr int cMidiNotes = 128;
    // Bit l of entry channel * 128 + note (channel 0 to 15): instance l
    // holds that note.
    std::vector<std::uint64_t> noteHolders;
};
