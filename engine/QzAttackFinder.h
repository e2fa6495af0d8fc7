// Where a hit's rise starts, looked for in the band's own envelope history.
//
// A band's detector fires when its envelope crosses the trigger level, some
// way into the hit (the more so the slower the envelope and the higher the
// level), so a note sent at the trigger comes a few milliseconds after the
// hit began. At the trigger the envelope of the samples before it already
// lies in the history: the rise that crossed the level starts at the
// earliest sample before the trigger from which the envelope stays above
// three tenths of the way from its floor (the lowest envelope in the span
// looked at) to its level at the trigger. Lower, the rise of a hi-hat or
// snare band in a mix is often traced back into the tail of the drum that
// played just before it, which its envelope had not yet left.
//
// The span looked back over is `spanSamples` long and ends early at the
// band's previous detector result (its last re-arm or hit): a rise never
// starts before the band was ready for it, and the notes of one band stay
// in order. The work per hit is two passes over at most the span.
//
// The owner sets sampleRate and spanSeconds and calls updateCoefficients().
#pragma once

#include <cstdint>

class QzAttackFinder
{
public:
    // How far from the floor to the trigger level a rise must have come.
    static constexpr float cRiseFraction = 0.3f;

    virtual ~QzAttackFinder() = default;

    // Any thread, never concurrently with find(): spanSamples from the rate
    // and span, rounded to the nearest sample.
    void updateCoefficients();

    // Audio thread; allocates nothing. envelopeAt(i) and resultAt(i) give
    // the band's envelope and detector result i samples before the trigger
    // (i = 0 is the trigger's own sample), for i up to `available` (at
    // most the span is read). Returns the number of samples from the
    // rise's start to the trigger: 0 when the envelope does not rise within
    // the span.
    template <typename EnvelopeAt, typename ResultAt>
    std::uint32_t samplesBeforeTrigger(EnvelopeAt envelopeAt, ResultAt resultAt,
                                       std::uint32_t available) const
    {
        std::uint32_t n = spanSamples < available ? spanSamples : available;
        // The span ends after the band's previous result.
        for (std::uint32_t i = 1; i <= n; ++i)
            if (resultAt(i) != 0)
            {
                n = i - 1;
                break;
            }
        const float top = envelopeAt(0);
        float floor = top;
        for (std::uint32_t i = 1; i <= n; ++i)
        {
            const float e = envelopeAt(i);
            if (e < floor)
                floor = e;
        }
        if (!(top > floor))
            return 0;
        const float level = floor + cRiseFraction * (top - floor);
        std::uint32_t start = 0;
        while (start < n && envelopeAt(start + 1) > level)
            ++start;
        return start;
    }

    float sampleRate = 44100.0f;
    float spanSeconds = 0.015f;
    std::uint32_t spanSamples = 0;
};
