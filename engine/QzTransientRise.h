// Where a hit starts in the input itself, near the rise found in its band.
//
// A band's envelope rises later than its hit: its filter takes time to ring
// up (the more so the lower and narrower the band) and the envelope follower
// after it more. The band tells which hit it is; the input's transients (its
// first difference, which keeps the sharp start of a hit and leaves out a
// bass line's slow swing) tell where it starts. Their envelope rises at once
// and falls with a half-life of 1 ms; the start is the earliest sample
// before its loudest transient, within cNearSeconds before the band's rise
// (and cAheadSeconds after it), from which it stays above a tenth of the
// way from its floor there to that peak. A low band's envelope rises the
// latest: a kick's first milliseconds are mostly click, its boom builds up
// after them, so the span reaches 12 ms back from the band's rise.
//
// The owner sets sampleRate and calls updateCoefficients(). The work per
// hit is two passes over the span and a warm-up before it; nothing is
// stored or allocated.
#pragma once

#include <cstdint>

class QzTransientRise
{
public:
    static constexpr float cNearSeconds = 0.012f;
    static constexpr float cAheadSeconds = 0.001f;
    static constexpr float cWarmUpSeconds = 0.005f;
    static constexpr float cReleaseHalfLifeSeconds = 0.001f;
    static constexpr float cRiseFraction = 0.1f;

    virtual ~QzTransientRise() = default;

    // Any thread, never concurrently with startOf().
    void updateCoefficients();

    // Audio thread. inputAt(age) is the input `age` samples before the
    // newest, for ages up to oldestAge. bandRiseAge is the age of the rise
    // found in the band, youngestAge the youngest age the start may have.
    // Returns the start's age, or bandRiseAge when the input has no rise
    // there.
    template <typename InputAt>
    std::uint32_t startOf(InputAt inputAt, std::uint32_t bandRiseAge, std::uint32_t youngestAge,
                          std::uint32_t oldestAge) const
    {
        // Ages from `from` (the oldest looked at) down to `to`.
        const std::uint32_t limit =
            oldestAge > warmUpSamples + 1 ? oldestAge - warmUpSamples - 1 : 0;
        std::uint32_t from = bandRiseAge + nearSamples;
        if (from > limit)
            from = limit;
        std::uint32_t to = bandRiseAge > aheadSamples ? bandRiseAge - aheadSamples : 0;
        if (to < youngestAge)
            to = youngestAge;
        if (from <= to)
            return bandRiseAge;
        const std::uint32_t first = from + warmUpSamples;

        // First pass: the loudest transient and the floor before it.
        float previous = inputAt(first + 1);
        float envelope = 0.0f;
        float peak = -1.0f;
        float floor = 0.0f;
        float lowest = 0.0f;
        std::uint32_t peakAge = from;
        for (std::uint32_t age = first + 1; age-- > to;)
        {
            envelope = next(inputAt(age), previous, envelope);
            if (age > from)
                continue;
            if (age == from || envelope < lowest)
                lowest = envelope;
            if (envelope > peak)
            {
                peak = envelope;
                peakAge = age;
                floor = lowest;
            }
        }
        if (!(peak > floor))
            return bandRiseAge;
        // Second pass: the last sample at or below the level before the peak.
        const float level = floor + cRiseFraction * (peak - floor);
        previous = inputAt(first + 1);
        envelope = 0.0f;
        std::uint32_t below = from + 1;
        for (std::uint32_t age = first + 1; age-- > peakAge;)
        {
            envelope = next(inputAt(age), previous, envelope);
            if (age <= from && !(envelope > level))
                below = age;
        }
        // No rise within the span (it was rising from its start on).
        if (below > from)
            return bandRiseAge;
        return below - 1;
    }

    float sampleRate = 44100.0f;
    std::uint32_t nearSamples = 0;
    std::uint32_t aheadSamples = 0;
    std::uint32_t warmUpSamples = 0;
    float releaseCoefficient = 0.0f;

private:
    float next(float x, float& previous, float envelope) const
    {
        const float d = x - previous;
        const float transient = d < 0.0f ? -d : d;
        previous = x;
        return transient >= envelope ? transient
                                     : transient + (envelope - transient) * releaseCoefficient;
    }
};
