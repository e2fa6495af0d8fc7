// The band a note comes from, as the plug-in filters it, for finding the
// note's attack in that band's own signal rather than in the whole
// recording. In a mix the loudest transient before a kick note is often a
// hi-hat or a snare, and the kick's own rise is slow in a broadband signal;
// in its band the hit the note belongs to is the one that rises.
//
// The band's signal is the recording through two sections of the band's
// filter settings (the plug-in's two cascaded sections, half the band's
// gain each), run from rest over a warm-up before the frames looked at
// (long enough for the band to settle, at most 30 ms).
// Its envelope is the peak of the rectified signal over the last half
// period of the band's frequency (of 40 Hz for a low pass, whose signal
// reaches down to a kick's fundamental), so that it follows the band's
// level without dipping between the cycles of a low drum, and rises as
// soon as the signal does. A filter rises later than its input, the more
// so the lower and narrower the band; the rise delay is that of the
// band's response to a click, to be taken off the rise found in the band.
#pragma once

#include <vector>

class QzOnsetBand
{
public:
    // How far from the band's floor to its peak a rise must have come: a
    // band's floor is that of the bleed and the noise in it, which a tenth
    // of the way would often reach.
    static constexpr float cRiseFraction = 0.2f;

    // type: QzBiquad's filter types (0 low pass ... 7 high shelf); q above 0.
    QzOnsetBand(float sampleRateHz, int type, double frequencyHz, double q, double gainDb);

    // The band's envelope of frames of the recording, run from rest.
    void envelopeOf(const float* frames, long count, std::vector<float>& envelope) const;

    // Frames run before those looked at, for the filter to settle.
    long getWarmUp() const { return warmUp; }
    // Frames from a click to the rise of the band's envelope.
    long getRiseDelay() const { return riseDelay; }

private:
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    long hold = 1;
    long warmUp = 0;
    long riseDelay = 0;
};
