// The loudness of a hit's attack: the band's loudest level over the first
// `lengthSamples` samples from the start of its rise (QzAttackFinder). The
// ring of the drum and the bleed of other drums that follow the attack do not
// count, as they do in the peak over the whole scan window.
//
// The owner sets sampleRate and lengthSeconds and calls updateCoefficients().
#pragma once

#include <cstdint>

class QzAttackPeak
{
public:
    virtual ~QzAttackPeak() = default;

    // Any thread, never concurrently with peakOf(): lengthSamples from the
    // rate and length, rounded to the nearest sample, at least 1.
    void updateCoefficients();

    // Audio thread; allocates nothing. envelopeAfter(i) and resultAfter(i)
    // give the band's level and detector result i samples after the rise's
    // start, for i up to `available`, each asked for once and in order. The peak stops after the
    // band's re-arm (a result of -1, which still counts), as the scan window does.
    template <typename EnvelopeAfter, typename ResultAfter>
    float peakOf(EnvelopeAfter envelopeAfter, ResultAfter resultAfter,
                 std::uint32_t available) const
    {
        const std::uint32_t n = lengthSamples - 1 < available ? lengthSamples - 1 : available;
        float peak = 0.0f;
        for (std::uint32_t i = 0; i <= n; ++i)
        {
            const float e = envelopeAfter(i);
            if (e > peak)
                peak = e;
            if (resultAfter(i) == -1)
                break;
        }
        return peak;
    }

    float sampleRate = 44100.0f;
    float lengthSeconds = 0.003f;
    std::uint32_t lengthSamples = 1;
};
