// The drum notes of a MIDI file played on a sampled kit at any sample rate:
// every note-on is the kit's sound of that General MIDI drum note at its
// velocity, its first audible sample on the note's time (rounded to the
// nearest frame), summed into one mono recording; a hi-hat sound is choked
// within 8 ms by the next hi-hat note (42, 44 or 46), as a foot closing the
// hats does. The hits, with the frames they start on, are the recording's
// ground truth.
#pragma once

#include "QzGroundTruth.h"

#include <cstdint>
#include <string>
#include <vector>

class QzSoundFontKit;

struct QzRenderedHit
{
    std::int64_t sample = 0;
    int note = 0;
    int velocity = 0;
};

class QzNoteRender
{
public:
    // notes as readGroundTruth reads a MIDI file: hits by note number.
    // tailSeconds of the last sound's ring follow the last note (the
    // recording ends there or where the last sound does, if earlier).
    QzNoteRender(const QzGroundTruth& notes, QzSoundFontKit& kit, int sampleRate,
                 double tailSeconds = 2.0);

    // In time order (by note number where two start together).
    const std::vector<QzRenderedHit>& getHits() const { return hits; }
    const std::vector<float>& getSamples() const { return samples; }
    std::vector<float>& getSamples() { return samples; }

    // The truth as the renders' CSV files give it: time_s,sample,
    // instrument,note,velocity.
    bool writeTruth(const std::string& path, std::string& error) const;

private:
    int rate;
    std::vector<QzRenderedHit> hits;
    std::vector<float> samples;
};
