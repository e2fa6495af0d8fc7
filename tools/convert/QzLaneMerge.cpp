/*
 * Tags the lanes' events with their lane, sorts them by time and passes the notes through
 * noteHolders, one bit mask per channel and note. The masks outlive the call, so blocks have to
 * come in stream order and a lane has to keep its index. A single lane is copied through and
 * leaves the masks untouched.
 */
#include "QzLaneMerge.h"

#include <algorithm>
#include <utility>

void QzLaneMerge::merge(const std::vector<std::vector<QzHostMidiEvent>>& laneEvents,
                        std::vector<QzHostMidiEvent>& merged)
{
    merged.clear();
    if (laneEvents.size() == 1)
    {
        merged = laneEvents[0];
        return;
    }
    std::vector<std::pair<QzHostMidiEvent, std::size_t>> tagged;
    for (std::size_t lane = 0; lane < laneEvents.size(); ++lane)
        for (const QzHostMidiEvent& event : laneEvents[lane])
            tagged.emplace_back(event, lane);
    const auto timeOf = [](const QzHostMidiEvent& e) { return e.blockStart + e.deltaFrames; };
    // A stable sort keeps a lane's own order within one sample, so a note-off stays ahead of the
    // note-on that follows it.
    std::stable_sort(tagged.begin(), tagged.end(),
                     [&](const auto& a, const auto& b)
                     { return timeOf(a.first) < timeOf(b.first); });
    if (noteHolders.empty())
        noteHolders.assign(16 * cMidiNotes, 0);
    for (const auto& [event, lane] : tagged)
    {
        const int status = event.data[0] & 0xF0;
        if (status != 0x80 && status != 0x90)
        {
            merged.push_back(event);
            continue;
        }
        const std::uint64_t bit = std::uint64_t(1) << lane;
        std::uint64_t& holders = noteHolders[static_cast<std::size_t>(
            (event.data[0] & 0x0F) * cMidiNotes + (event.data[1] & 0x7F))];
        if (status == 0x80)
        {
            const bool held = (holders & bit) != 0;
            holders &= ~bit;
            // A note-off from a lane that does not hold the note is dropped. If lanes 0 and 1 both
            // hold it (mask 3), lane 0's note-off leaves 2 and is swallowed, and lane 1's leaves 0
            // and goes out.
            if (held && holders == 0)
                merged.push_back(event);
            continue;
        }
        if (holders != 0)
        {
            // Since merged is in time order, the backward search can stop at the first earlier
            // event.
            auto joined =
                std::find_if(merged.rbegin(), merged.rend(),
                             [&](const QzHostMidiEvent& e)
                             {
                                 return timeOf(e) < timeOf(event) ||
                                        (e.data[0] == event.data[0] && e.data[1] == event.data[1]);
                             });
            if (joined != merged.rend() && timeOf(*joined) == timeOf(event))
            {
                joined->data[2] = std::max(joined->data[2], event.data[2]);
                holders |= bit;
                continue;
            }
            QzHostMidiEvent off = event;
            off.data[0] = static_cast<std::uint8_t>(0x80 | (event.data[0] & 0x0F));
            off.data[2] = 127;
            merged.push_back(off);
        }
        // Earlier holders keep their bits after a retrigger, so their later note-offs cannot cut
        // this note short.
        holders |= bit;
        merged.push_back(event);
    }
}
