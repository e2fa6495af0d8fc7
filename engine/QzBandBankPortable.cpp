// The band chains in plain C++, one band after the other: the kernel for
// processors without the vector kernels and their reference in the tests,
// and the vector kernels' way with a group that has one band on.
#include "QzBandBank.h"

#include <cmath>

void QzBandBank::processBand(int b, const float* input, int count)
{
    constexpr float cEnvelopeFlushLevel = 0x1.19799ap-40f;
    Group& g = groups[b / cLanes];
    const int l = b % cLanes;

    // The state in locals over the whole run.
    struct SectionState
    {
        double b0, b1, b2, a1, a2, x1, x2, y1, y2;
    } sectionStates[2];
    for (int stage = 0; stage < 2; ++stage)
    {
        const Section& s = g.sections[stage];
        sectionStates[stage] = {s.b0[l], s.b1[l], s.b2[l], s.a1[l], s.a2[l],
                                s.x1[l], s.x2[l], s.y1[l], s.y2[l]};
    }
    const float attack = g.attackCoefficient[l];
    const float release = g.releaseCoefficient[l];
    const float triggerLevel = g.triggerLevel[l];
    const float rearmLevel = g.rearmLevel[l];
    const std::uint32_t minimumSamples = g.minimumSamples[l];
    const bool inMix = g.mixMask[l] != 0;
    const float mixGain = g.mixGain[l];
    float envelope = g.envelope[l];
    std::uint32_t countdown = g.countdown[l];
    bool armed = g.armed[l] != 0;

    for (int j = 0; j < count; ++j)
    {
        float sample = input[j];
        for (SectionState& s : sectionStates)
        {
            const double x = sample;
            double y = s.b0 * x + s.b1 * s.x1 + s.b2 * s.x2 - s.a1 * s.y1 - s.a2 * s.y2;
            y = std::abs(y) < 1e-12 ? 0.0 : y;
            s.x2 = s.x1;
            s.x1 = x;
            s.y2 = s.y1;
            s.y1 = y;
            sample = static_cast<float>(y);
        }

        const float r = std::abs(sample);
        const float coefficient = r >= envelope ? attack : release;
        float e = r + (envelope - r) * coefficient;
        e = std::abs(e) < cEnvelopeFlushLevel ? 0.0f : e;
        envelope = e;

        std::int32_t result = 0;
        if (armed)
        {
            if (e >= triggerLevel && countdown == 0)
            {
                armed = false;
                countdown = minimumSamples;
                result = 1;
            }
        }
        else if (e <= rearmLevel)
        {
            armed = true;
            result = -1;
        }
        countdown -= countdown != 0 ? 1 : 0;

        Outputs& o = outputs[j];
        o.envelope[b] = e;
        o.detection[b] = result;
        o.mixProduct[b] = inMix ? mixGain * sample : 0.0f;
    }

    for (int stage = 0; stage < 2; ++stage)
    {
        Section& s = g.sections[stage];
        s.x1[l] = sectionStates[stage].x1;
        s.x2[l] = sectionStates[stage].x2;
        s.y1[l] = sectionStates[stage].y1;
        s.y2[l] = sectionStates[stage].y2;
    }
    g.envelope[l] = envelope;
    g.countdown[l] = countdown;
    g.armed[l] = armed ? -1 : 0;
}

void qzBandKernelPortable(QzBandBank& bank, const float* input, int count)
{
    for (std::uint32_t rest = bank.bandsOn; rest != 0; rest &= rest - 1)
        bank.processBand(__builtin_ctz(rest), input, count);
}
