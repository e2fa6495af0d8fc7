/*
 * Turns the plug-in's raw note messages into a list of events with corrected sample positions,
 * then hands that list on. collect may be called block after block; it moves each event in time
 * and remembers where notes ended, so blocks must come in order. noteOns and levelVelocities work
 * on what is held at that moment and so belong before write or takeTrackEvents, which sort the
 * list, pass it on and empty it. The counts per note number grow in write alone.
 */
#include "QzNoteStream.h"

#include "QzVelocityLevel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

void QzNoteStream::collect(const std::vector<QzHostMidiEvent>& events, float sampleRate,
                           bool latencyCompensation, const QzOnsetRefiner* refiner,
                           const std::map<int, QzOnsetBand>& attackBands,
                           const std::map<int, double>& shifts, long ringWait)
{
    for (const QzHostMidiEvent& event : events)
    {
        const int status = event.data[0] & 0xF0;
        // Keeps note-offs (0x80) and note-ons (0x90) of any channel; the low four bits hold the
        // channel.
        if (status != 0x80 && status != 0x90)
            continue;
        QzTimedEvent timed;
        timed.sample = event.blockStart + event.deltaFrames;
        if (latencyCompensation)
            timed.sample -= event.latency;
        const int channel = event.data[0] & 0x0F;
        const int note = event.data[1] & 0x7F;
        if (refiner && status == 0x90 && event.data[2] != 0)
        {
            // The hit of a note is one latency before the note came out.
            // A note moved back never passes the note-off of the one
            // before it, so that each note-off still ends its own note.
            const std::int64_t hit = event.blockStart + event.deltaFrames - event.latency;
            const auto band = attackBands.find(note);
            // Never negative, even when the ring wait is longer than the latency.
            const long window = std::max<long>(event.latency - ringWait, 0);
            const std::int64_t attack =
                band == attackBands.end()
                    ? (ringWait > 0 ? refiner->attackOf(hit, window) : refiner->attackOf(hit))
                    : refiner->attackOf(hit, window, band->second);
            // The larger of two moves wins: to the attack, or to the last note-off of this channel
            // and note. With the note at 1000, the attack 60 samples earlier and the note-off at
            // 960, the moves are -60 and -40, so it lands on 960. The move is relative, so it also
            // fits a position that was not compensated for latency.
            timed.sample += std::max(attack - hit, lastNoteOff[channel][note] - timed.sample);
        }
        else if (status == 0x80 || event.data[2] == 0)
            lastNoteOff[channel][note] = std::max(lastNoteOff[channel][note], timed.sample);
        // Applied to note-ons and note-offs alike, so a shifted note keeps its length. It comes
        // after lastNoteOff is used and set, which keeps both sides of that comparison unshifted.
        // A shift of -0.005 s at 48000 Hz is -240 samples.
        const auto shift = shifts.find(event.data[1] & 0x7F);
        if (shift != shifts.end())
            timed.sample += std::llround(shift->second * sampleRate);
        std::memcpy(timed.data, event.data, sizeof(timed.data));
        timed.order = collected.size();
        collected.push_back(timed);
    }
}

void QzNoteStream::sortByTime()
{
    // A stable sort, so events at the same sample stay in the order taken: a note-on moved back
    // onto the previous note-off still follows it.
    std::stable_sort(collected.begin(), collected.end(),
                     [](const QzTimedEvent& a, const QzTimedEvent& b)
                     { return a.sample < b.sample; });
}

void QzNoteStream::levelVelocities(const std::map<int, double>& levels)
{
    const auto isNoteOn = [](const QzTimedEvent& e)
    { return (e.data[0] & 0xF0) == 0x90 && e.data[2] != 0; };
    for (const auto& level : levels)
    {
        std::vector<int> velocities;
        for (const QzTimedEvent& event : collected)
            if (isNoteOn(event) && event.data[1] == level.first)
                velocities.push_back(event.data[2]);
        // One shift is found from all velocities of the note and added to each of them, so it has
        // to be known before the first is changed.
        const int shift = QzVelocityLevel::shiftFor(velocities, level.second);
        if (shift == 0)
            continue;
        for (QzTimedEvent& event : collected)
            if (isNoteOn(event) && event.data[1] == level.first)
                event.data[2] =
                    static_cast<std::uint8_t>(QzVelocityLevel::shifted(event.data[2], shift));
    }
}

void QzNoteStream::takeTrackEvents(std::vector<QzTrackConversion::Event>& events)
{
    sortByTime();
    events.clear();
    for (const QzTimedEvent& event : collected)
    {
        QzTrackConversion::Event kept;
        kept.sample = event.sample;
        std::memcpy(kept.data, event.data, sizeof(kept.data));
        events.push_back(kept);
    }
    collected.clear();
}

void QzNoteStream::write(QzMidiFileWriter& midi, std::ofstream& csv, float sampleRate)
{
    sortByTime();
    std::int64_t lastEventSample = 0;
    for (const QzTimedEvent& event : collected)
    {
        const int status = event.data[0] & 0xF0;
        // An event cannot precede the start.
        const std::int64_t sample = std::max<std::int64_t>(event.sample, lastEventSample);
        // Later events are held to this position, so the CSV and the MIDI file never step back in
        // time.
        lastEventSample = sample;

        const double seconds = sample / static_cast<double>(sampleRate);
        midi.addEvent(midi.ticksForSeconds(seconds), event.data, 3);
        const bool noteOn = status == 0x90 && event.data[2] != 0;
        if (noteOn)
            ++notesPerNumber[event.data[1] & 0x7F];
        if (csv.is_open())
        {
            char line[128];
            std::snprintf(line, sizeof(line), "%.6f,%lld,%s,%d,%d,%d\n", seconds,
                          static_cast<long long>(sample), noteOn ? "on" : "off",
                          (event.data[0] & 0x0F) + 1, event.data[1] & 0x7F, event.data[2] & 0x7F);
            csv << line;
        }
    }
    collected.clear();
}

std::vector<QzTempoEstimator::Note> QzNoteStream::noteOns(float sampleRate) const
{
    std::vector<QzTempoEstimator::Note> notes;
    for (const QzTimedEvent& event : collected)
        if ((event.data[0] & 0xF0) == 0x90 && event.data[2] != 0)
            notes.push_back(
                {std::max<std::int64_t>(event.sample, 0) / static_cast<double>(sampleRate),
                 event.data[1] & 0x7F, event.data[2] & 0x7F});
    return notes;
}
