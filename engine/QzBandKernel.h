// The vector form of the band chains over a run of samples, shared by the
// kernels of QzBandBank. Included only by the kernel source files; each
// instantiates processBands with its own policy for four doubles (type V;
// load, store, set1, add, sub, mul, andNot, lessThan, absolute, select,
// maskLoad, fromFloats, toFloats). Everything here has internal linkage: each
// kernel file compiles it for its own instruction set, and no copy may stand
// in for another.
//
// The float and integer parts use SSE2 in every kernel; the sections, which
// hold most of the work, use four doubles per step. All loads and stores are
// unaligned ones, so no alignment is assumed.
#pragma once

#include "QzBandBank.h"
#include "QzFlushLevels.h"

#include <emmintrin.h>
#include <xmmintrin.h>

namespace
{

inline __m128 selectFloats(__m128 mask, __m128 ifSet, __m128 ifClear)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

inline __m128i selectInts(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// One section's coefficients and state over the four lanes of a group, held
// in values so that a run over many samples can keep them in registers.
// step(): y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right,
// then flushed to 0 below 1e-12 in magnitude. With `Partial`, lanes whose
// mask is clear keep their state.
template <typename Doubles, bool Partial> struct SectionRun
{
    using V = typename Doubles::V;

    explicit SectionRun(const QzBandBank::Section& s)
        : b0(Doubles::load(s.b0)), b1(Doubles::load(s.b1)), b2(Doubles::load(s.b2)),
          a1(Doubles::load(s.a1)), a2(Doubles::load(s.a2)), x1(Doubles::load(s.x1)),
          x2(Doubles::load(s.x2)), y1(Doubles::load(s.y1)), y2(Doubles::load(s.y2))
    {
    }

    V step(V x, V on)
    {
        V y = Doubles::mul(b0, x);
        y = Doubles::add(y, Doubles::mul(b1, x1));
        y = Doubles::add(y, Doubles::mul(b2, x2));
        y = Doubles::sub(y, Doubles::mul(a1, y1));
        y = Doubles::sub(y, Doubles::mul(a2, y2));
        y = Doubles::andNot(
            Doubles::lessThan(Doubles::absolute(y), Doubles::set1(cSectionFlushLevel)), y);
        if (Partial)
        {
            x2 = Doubles::select(on, x1, x2);
            x1 = Doubles::select(on, x, x1);
            y2 = Doubles::select(on, y1, y2);
            y1 = Doubles::select(on, y, y1);
        }
        else
        {
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
        }
        return y;
    }

    void store(QzBandBank::Section& s) const
    {
        Doubles::store(s.x1, x1);
        Doubles::store(s.x2, x2);
        Doubles::store(s.y1, y1);
        Doubles::store(s.y2, y2);
    }

    V b0, b1, b2, a1, a2;
    V x1, x2, y1, y2;
};

// The follower, the detector and the mix product over the four lanes of a
// group, held in values like SectionRun.
template <bool Partial> struct FinishRun
{
    static __m128i loadInts(const void* p)
    {
        return _mm_loadu_si128(static_cast<const __m128i*>(p));
    }
    static void storeInts(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

    explicit FinishRun(const QzBandBank::Group& g)
        : on(loadInts(g.laneOn)), attack(_mm_loadu_ps(g.attackCoefficient)),
          release(_mm_loadu_ps(g.releaseCoefficient)), envelope(_mm_loadu_ps(g.envelope)),
          triggerLevel(_mm_loadu_ps(g.triggerLevel)), rearmLevel(_mm_loadu_ps(g.rearmLevel)),
          mixGain(_mm_loadu_ps(g.mixGain)), mixMask(_mm_castsi128_ps(loadInts(g.mixMask))),
          minimumSamples(loadInts(g.minimumSamples)), countdown(loadInts(g.countdown)),
          armed(loadInts(g.armed))
    {
    }

    // One filtered sample per lane in; the lanes' outputs to
    // outputs[firstBand..firstBand + 3].
    void step(__m128 filtered, QzBandBank::Outputs& outputs, int firstBand)
    {
        // Follower: the attack coefficient while the rectified input is at
        // or above the envelope, the release coefficient otherwise.
        const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 r = _mm_and_ps(filtered, absMask);
        const __m128 rising = _mm_cmpge_ps(r, envelope);
        const __m128 coefficient = selectFloats(rising, attack, release);
        __m128 e = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(envelope, r), coefficient));
        e = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(e, absMask), _mm_set1_ps(cEnvelopeFlushLevel)),
                          e);
        envelope = Partial ? selectFloats(_mm_castsi128_ps(on), e, envelope) : e;
        _mm_storeu_ps(outputs.envelope + firstBand, e);

        // Detector: fires while armed, at or above the trigger level, with
        // the countdown run out; re-arms while disarmed at or below the
        // re-arm level.
        const __m128i zero = _mm_setzero_si128();
        const __m128i one = _mm_set1_epi32(1);
        const __m128i reached = _mm_castps_si128(_mm_cmpge_ps(e, triggerLevel));
        const __m128i fallen = _mm_castps_si128(_mm_cmple_ps(e, rearmLevel));
        const __m128i fire =
            _mm_and_si128(armed, _mm_and_si128(reached, _mm_cmpeq_epi32(countdown, zero)));
        const __m128i rearm = _mm_andnot_si128(armed, fallen);
        const __m128i nowArmed = _mm_or_si128(_mm_andnot_si128(fire, armed), rearm);
        __m128i running = selectInts(fire, minimumSamples, countdown);
        // Down by one unless already 0: the comparison adds back the 1 at 0.
        running = _mm_sub_epi32(_mm_sub_epi32(running, one), _mm_cmpeq_epi32(running, zero));
        armed = Partial ? selectInts(on, nowArmed, armed) : nowArmed;
        countdown = Partial ? selectInts(on, running, countdown) : running;
        storeInts(outputs.detection + firstBand, _mm_or_si128(_mm_and_si128(fire, one), rearm));
        _mm_storeu_ps(outputs.mixProduct + firstBand,
                      _mm_and_ps(mixMask, _mm_mul_ps(mixGain, filtered)));
    }

    void store(QzBandBank::Group& g) const
    {
        _mm_storeu_ps(g.envelope, envelope);
        storeInts(g.countdown, countdown);
        storeInts(g.armed, armed);
    }

    __m128i on;
    __m128 attack, release, envelope, triggerLevel, rearmLevel, mixGain, mixMask;
    __m128i minimumSamples, countdown, armed;
};

// The whole chain of one group over the block, sample by sample, with its
// state in values throughout. The stages' feedback loops are independent
// of each other, so the processor overlaps consecutive samples.
template <typename Doubles, bool Partial>
inline void runGroup(QzBandBank::Group& group, int firstBand, const float* input, int count,
                     QzBandBank::Outputs* outputs)
{
    using V = typename Doubles::V;
    const V on = Partial ? Doubles::maskLoad(group.laneOnWide) : V();
    SectionRun<Doubles, Partial> first(group.sections[0]);
    SectionRun<Doubles, Partial> second(group.sections[1]);
    FinishRun<Partial> finish(group);
    for (int j = 0; j < count; ++j)
    {
        // The sections pass float samples: each output is rounded to float.
        const __m128 filtered1 =
            Doubles::toFloats(first.step(Doubles::set1(static_cast<double>(input[j])), on));
        const __m128 filtered = Doubles::toFloats(second.step(Doubles::fromFloats(filtered1), on));
        finish.step(filtered, outputs[j], firstBand);
    }
    first.store(group.sections[0]);
    second.store(group.sections[1]);
    finish.store(group);
}

// One stage of one group for one sample, with its state in the group.
template <typename Doubles, bool Partial>
inline __m128 filterGroup(QzBandBank::Group& group, int stage, typename Doubles::V x)
{
    using V = typename Doubles::V;
    const V on = Partial ? Doubles::maskLoad(group.laneOnWide) : V();
    SectionRun<Doubles, Partial> section(group.sections[stage]);
    const __m128 y = Doubles::toFloats(section.step(x, on));
    section.store(group.sections[stage]);
    return y;
}

template <bool Partial>
inline void finishGroup(QzBandBank::Group& group, __m128 filtered, QzBandBank::Outputs& outputs,
                        int firstBand)
{
    FinishRun<Partial> finish(group);
    finish.step(filtered, outputs, firstBand);
    finish.store(group);
}

// mix[j] for the run: the bands' mix products of each sample summed in band
// order, four samples at a time. Lanes of bands that are off add +0, which
// changes no sum (a sum from +0 is never -0).
inline void sumMixes(QzBandBank& bank, int count)
{
    if (count < 4)
    {
        // Fewer samples than a step: band by band.
        bank.sumMixes(count);
        return;
    }
    float* const mix = bank.mix;
    for (int j = 0; j < count; j += 4)
        _mm_storeu_ps(mix + j, _mm_setzero_ps());
    for (std::uint32_t rest = bank.groupsOn(); rest != 0; rest &= rest - 1)
    {
        const int g = __builtin_ctz(rest);
        const int firstBand = g * QzBandBank::cLanes;
        const __m128 on = _mm_castsi128_ps(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(bank.groups[g].laneOn)));
        // Whole steps of four: the buffers hold cBlockSize samples, a
        // multiple of four, and the samples beyond the run are not used.
        for (int j = 0; j < count; j += 4)
        {
            const QzBandBank::Outputs* const o = bank.outputs + j;
            __m128 s0 = _mm_and_ps(on, _mm_loadu_ps(o[0].mixProduct + firstBand));
            __m128 s1 = _mm_and_ps(on, _mm_loadu_ps(o[1].mixProduct + firstBand));
            __m128 s2 = _mm_and_ps(on, _mm_loadu_ps(o[2].mixProduct + firstBand));
            __m128 s3 = _mm_and_ps(on, _mm_loadu_ps(o[3].mixProduct + firstBand));
            // Now sK holds sample j + K; after the transposition lane K of
            // each holds sample j + K, and vector l band firstBand + l.
            _MM_TRANSPOSE4_PS(s0, s1, s2, s3);
            __m128 m = _mm_loadu_ps(mix + j);
            m = _mm_add_ps(m, s0);
            m = _mm_add_ps(m, s1);
            m = _mm_add_ps(m, s2);
            m = _mm_add_ps(m, s3);
            _mm_storeu_ps(mix + j, m);
        }
    }
}

// With this many groups on or fewer, each group runs through the block on its own
// (its feedback loops then set the pace); beyond it, stage by stage over
// all groups (the processor's throughput does).
constexpr int cMaximumGroupsOnTheirOwn = 1;

template <typename Doubles>
inline void processBands(QzBandBank& bank, const float* input, int count)
{
    QzBandBank::Group* groups[QzBandBank::cGroups];
    int firstBands[QzBandBank::cGroups];
    bool partial[QzBandBank::cGroups];
    int used = 0;
    const std::uint32_t full = bank.groupsFull();
    for (std::uint32_t rest = bank.groupsOn(); rest != 0; rest &= rest - 1)
    {
        const int g = __builtin_ctz(rest);
        const std::uint32_t lanes = bank.bandsOn >> (g * QzBandBank::cLanes) & 0xf;
        if ((lanes & (lanes - 1)) == 0)
        {
            // A group with one band on: that band alone is cheaper.
            bank.processBand(g * QzBandBank::cLanes + __builtin_ctz(lanes), input, count);
            continue;
        }
        groups[used] = &bank.groups[g];
        firstBands[used] = g * QzBandBank::cLanes;
        partial[used] = (full >> g & 1) == 0;
        ++used;
    }

    if (used <= cMaximumGroupsOnTheirOwn)
    {
        for (int k = 0; k < used; ++k)
        {
            if (partial[k])
                runGroup<Doubles, true>(*groups[k], firstBands[k], input, count, bank.outputs);
            else
                runGroup<Doubles, false>(*groups[k], firstBands[k], input, count, bank.outputs);
        }
        sumMixes(bank, count);
        return;
    }

    // Stage by stage over the block, and within a stage sample by sample
    // over the groups: each stage of one group is a long chain of dependent
    // operations, while the groups' chains are independent of each other and
    // a stage depends on its last sample only through its own state. So the
    // processor has many short independent chains in view at once.
    __m128 samples[QzBandBank::cBlockSize][QzBandBank::cGroups];
    for (int j = 0; j < count; ++j)
    {
        const typename Doubles::V x = Doubles::set1(static_cast<double>(input[j]));
        for (int k = 0; k < used; ++k)
            samples[j][k] = partial[k] ? filterGroup<Doubles, true>(*groups[k], 0, x)
                                       : filterGroup<Doubles, false>(*groups[k], 0, x);
    }
    for (int j = 0; j < count; ++j)
    {
        for (int k = 0; k < used; ++k)
        {
            const typename Doubles::V x = Doubles::fromFloats(samples[j][k]);
            samples[j][k] = partial[k] ? filterGroup<Doubles, true>(*groups[k], 1, x)
                                       : filterGroup<Doubles, false>(*groups[k], 1, x);
        }
    }
    for (int j = 0; j < count; ++j)
    {
        for (int k = 0; k < used; ++k)
        {
            if (partial[k])
                finishGroup<true>(*groups[k], samples[j][k], bank.outputs[j], firstBands[k]);
            else
                finishGroup<false>(*groups[k], samples[j][k], bank.outputs[j], firstBands[k]);
        }
    }
    sumMixes(bank, count);
}

} // namespace
