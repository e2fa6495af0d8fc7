// A short drum recording with known content, for trying and testing the
// converter: kick, snare and hi-hat hits of a 120 BPM groove, synthesised so
// that band filters can tell them apart. Kick: a sine sweeping from 80 Hz
// down to 50 Hz. Snare: a 200 Hz tone with noise between 1.5 and 4 kHz.
// Hi-hat: noise above 8 kHz. Everything is derived from the seed.
#pragma once

#include <cstdint>
#include <vector>

struct QzDrumHit
{
    enum Instrument
    {
        Kick,
        Snare,
        HiHat
    };
    Instrument instrument = Kick;
    std::int64_t sample = 0; // onset: the first sample of the hit
    double level = 1.0;      // linear, 0 to 1, of the instrument's full hit
};

class QzDrumRecording
{
public:
    static constexpr int cSampleRate = 44100;

    explicit QzDrumRecording(std::uint64_t seed);

    // In time order; hits of several instruments may share a sample.
    const std::vector<QzDrumHit>& getHits() const { return hits; }
    std::int64_t getLengthFrames() const { return lengthFrames; }

    // The mono recording of all hits, lengthFrames samples.
    std::vector<float> render() const;

    // The note a drum-to-MIDI converter should give each instrument.
    static int noteFor(QzDrumHit::Instrument instrument);
    static const char* nameOf(QzDrumHit::Instrument instrument);

private:
    std::uint64_t seed;
    std::vector<QzDrumHit> hits;
    std::int64_t lengthFrames = 0;
};
