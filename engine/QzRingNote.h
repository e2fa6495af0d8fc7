// The ring note of a band: a hit that still rings a set time after its
// trigger sends a second note instead of the band's own, so that one band
// tells an open hi-hat (which rings on) from a closed one (which falls
// silent within a few tens of milliseconds) by its decay, whatever its
// level.
//
// The hit's peak is the loudest envelope value from the trigger over the
// scan window (or up to the judgement, when that comes first); at
// `timeSeconds` after the trigger the loudest envelope value of the last
// millisecond up to it is compared with the peak: a hit that has fallen
// less than `fallDecibels` below it rings. A time of 0 is off. A later hit
// of the band before the judgement moves the judgement to just before that
// hit, the fall asked for shrunk in proportion to the time (the same rate of
// decay).
//
// Settings on any thread, never concurrently with the audio thread's use;
// the judgements (const) on the audio thread. Nothing allocates.
#pragma once

#include <cstdint>

class QzRingNote
{
public:
    QzRingNote();
    virtual ~QzRingNote() = default;

    // After a change of the settings below.
    void updateCoefficients();
    bool isOn() const { return judgeSamples > 0; }
    // Samples from the trigger to the judgement; 0 while off.
    std::uint32_t getJudgeSamples() const { return judgeSamples; }
    // How far before a later hit's trigger the judgement of the hit before
    // it ends, so that the later hit's rise is not taken for ringing: twice
    // the judgement's span.
    std::uint32_t getGuardSamples() const { return 2 * spanSamples; }
    // The level the envelope must stay above to ring, for a hit of `peak`.
    float ringLevelOf(float peak) const { return peak * fallGain; }

    // The hit's peak: the loudest of envelopeAt(k), the envelope k samples
    // after the trigger, for k from 0 to the scan window or the judgement,
    // whichever comes first.
    template <typename EnvelopeAt>
    float peakOf(EnvelopeAt envelopeAt, std::uint32_t scanLength) const
    {
        const std::uint32_t last = scanLength < judgeSamples ? scanLength : judgeSamples;
        float peak = 0.0f;
        for (std::uint32_t k = 0; k <= last; ++k)
        {
            const float e = envelopeAt(k);
            if (e > peak)
                peak = e;
        }
        return peak;
    }
    // Whether the hit still rings at its judgement: the loudest of
    // envelopeBefore(k), the envelope k samples before the judgement's
    // sample, over the last millisecond, lies above ringLevel. The span
    // never reaches back to the trigger (and is one sample while off: a
    // note held before the judgement was switched off is still judged).
    template <typename EnvelopeBefore>
    bool rings(EnvelopeBefore envelopeBefore, float ringLevel) const
    {
        std::uint32_t span = spanSamples;
        if (span >= judgeSamples)
            span = judgeSamples > 0 ? judgeSamples - 1 : 0;
        float level = 0.0f;
        for (std::uint32_t k = 0; k <= span; ++k)
        {
            const float e = envelopeBefore(k);
            if (e > level)
                level = e;
        }
        return level > ringLevel;
    }

    float sampleRate = 44100.0f;
    float timeSeconds = 0.0f;   // trigger to judgement; 0: off
    float fallDecibels = 12.0f; // below the peak, 0 or more

private:
    std::uint32_t judgeSamples = 0;
    std::uint32_t spanSamples = 0;
    float fallGain = 1.0f;
};
