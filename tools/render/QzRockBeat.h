// A rock beat written as a General MIDI drum track, to hear how detection
// copes with what drummers play rather than with the generator's grooves:
// 16 bars of 4/4 at 100 BPM, closed hi-hats (42) in eighths, the kick (36)
// on beat 1 and on the "and" of 3 together with a hi-hat, the snare (38)
// accented (velocity 100 to 127) on 2 and 4 with two ghost notes
// (velocity 25 to 40) a bar on sixteenths between, and an open hi-hat (46)
// on the "and" of 4 of every fourth bar, closed by the next bar's hi-hat.
// The velocities vary from hit to hit but the beat is the same every time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QzBeatNote
{
    std::uint64_t tick = 0; // note-on, from the start of the file
    int note = 0;
    int velocity = 0;
};

class QzRockBeat
{
public:
    static constexpr int cBars = 16;
    static constexpr int cTempoBpm = 100;
    static constexpr int cTicksPerQuarter = 480;
    static constexpr int cGhostsPerBar = 2;

    // The beat's note-ons in time order; it starts after one beat of rest.
    static std::vector<QzBeatNote> notes();

    // The beat as a type-0 Standard MIDI File on channel 10, every note held
    // for a sixteenth. false with a one-line reason when it cannot be
    // written.
    static bool writeMidiFile(const std::string& path, std::string& error);
};
