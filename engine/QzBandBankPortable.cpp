// The band chains in plain C++, one band after the other, with the
// components' own arithmetic: the kernel for processors without the vector
// kernels and their reference in the tests, and the vector kernels' way with
// a group that has one band on.
#include "QzBandBank.h"
#include "QzBiquad.h"
#include "QzEnvelopeFollower.h"
#include "QzOnsetDetector.h"

void QzBandBank::processBand(int b, const float* input, int count)
{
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
    const float coefficientWhenRising[2] = {g.releaseCoefficient[l], g.attackCoefficient[l]};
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
        // The sections pass float samples: each output is rounded to float.
        float sample = input[j];
        for (SectionState& s : sectionStates)
            sample = static_cast<float>(
                QzBiquad::step(sample, s.b0, s.b1, s.b2, s.a1, s.a2, s.x1, s.x2, s.y1, s.y2));
        const float e = QzEnvelopeFollower::step(sample, coefficientWhenRising, envelope);
        Outputs& o = outputs[j];
        o.envelope[b] = e;
        o.detection[b] =
            QzOnsetDetector::step(e, triggerLevel, rearmLevel, minimumSamples, armed, countdown);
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

void QzBandBank::sumMixes(int count)
{
    for (int j = 0; j < count; ++j)
    {
        float sum = 0.0f;
        for (std::uint32_t rest = bandsOn; rest != 0; rest &= rest - 1)
            sum = sum + outputs[j].mixProduct[__builtin_ctz(rest)];
        mix[j] = sum;
    }
}

void qzBandKernelPortable(QzBandBank& bank, const float* input, int count)
{
    for (std::uint32_t rest = bank.bandsOn; rest != 0; rest &= rest - 1)
        bank.processBand(__builtin_ctz(rest), input, count);
    bank.sumMixes(count);
}
