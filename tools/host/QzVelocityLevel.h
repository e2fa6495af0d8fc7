// The velocities of one note of a recording brought to the level its
// program was fitted at. The level calibration brings a recording's loudness
// to the reference, but a drum's attack in its band does not stand in one
// ratio to the loudness of the whole recording: kits, microphones and mixes
// differ, and so velocities of the same playing come out a few steps higher
// or lower from one recording to the next. Within one recording they follow
// the playing closely. So each note's velocities are moved, all by the same
// number of steps, until their level lies on the level the fitted
// recordings' notes had: the spread and the order of the hits stay as the
// program measured them.
//
// A recording's level of a note is the upper quartile of its velocities:
// a snare's ghost notes and the quiet notes of bleed come and go from one
// song to the next, and would move a median from the loud hits to the
// quiet ones; the upper quartile stays among the loud hits while those are
// at least a quarter of the notes.
//
// A note with fewer than cMinimumNotes notes in a recording keeps its
// velocities: the level of a few hits says little about the recording.
#pragma once

#include <cstddef>
#include <vector>

class QzVelocityLevel
{
public:
    static constexpr std::size_t cMinimumNotes = 8;

    // The upper quartile of the velocities (between the two nearest when
    // it falls between them; 0 for none).
    static double levelOf(std::vector<int> velocities);

    // The steps to add to every one of velocities so that their level
    // comes to level (rounded to a whole step); 0 for fewer than
    // cMinimumNotes velocities or a level outside 1 to 127.
    static int shiftFor(const std::vector<int>& velocities, double level);

    // velocity + shift within 1 to 127: a note-on never becomes a note-off.
    static int shifted(int velocity, int shift);
};
