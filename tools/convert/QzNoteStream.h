// The converter's notes on their way out: the merged events of the plug-in
// taken in as they come, compensated for its latency, moved to the attacks
// of their hits and shifted per note, then written in time order to the
// MIDI file and the CSV, or kept as a session's track.
#pragma once

#include "QzMidiFileWriter.h"
#include "QzOnsetBand.h"
#include "QzOnsetRefiner.h"
#include "QzPluginHost.h"
#include "QzTempoEstimator.h"
#include "QzTrackConversion.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <map>
#include <vector>

class QzNoteStream
{
public:
    // Takes the plug-in's note events (others are left out). A note's
    // shift can move it before events already taken, so they are kept and
    // put in time order at the end. refiner, when given, moves each note-on
    // to its hit's attack, found in the note's band of attackBands where it
    // has one, within the latency less ringWait frames (the wait for ring
    // notes, which lies after the scan window); shifts are seconds per note
    // number.
    void collect(const std::vector<QzHostMidiEvent>& events, float sampleRate,
                 bool latencyCompensation, const QzOnsetRefiner* refiner,
                 const std::map<int, QzOnsetBand>& attackBands, const std::map<int, double>& shifts,
                 long ringWait = 0);

    // Moves the velocities of the note-ons taken so far of each note that
    // levels has (velocity levels by note number) so that their level comes
    // to its level (QzVelocityLevel.h); other notes keep theirs.
    void levelVelocities(const std::map<int, double>& levels);

    // Everything taken, in time order, as a session's track's events.
    void takeTrackEvents(std::vector<QzTrackConversion::Event>& events);

    // Everything taken, in time order, to the MIDI file and to the CSV when
    // it is open; counts the note-ons per note number.
    void write(QzMidiFileWriter& midi, std::ofstream& csv, float sampleRate);

    long notesOf(int note) const { return notesPerNumber[note]; }

    // The note-ons taken so far, for finding the tempo (in the order taken;
    // those a shift moved before the start at 0 s).
    std::vector<QzTempoEstimator::Note> noteOns(float sampleRate) const;

private:
    static constexpr int cMidiNotes = 128;
    struct QzTimedEvent
    {
        std::int64_t sample = 0;
        std::size_t order = 0;
        std::uint8_t data[3] = {0, 0, 0};
    };
    void sortByTime();

    std::vector<QzTimedEvent> collected;
    // Where each channel's note last ended, before the shifts.
    std::int64_t lastNoteOff[16][cMidiNotes] = {};
    long notesPerNumber[cMidiNotes] = {};
};
