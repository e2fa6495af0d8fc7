// The vector form of one sample of the band chains, shared by the kernels of
// QzBandBank. Included only by the kernel source files, each of which first
// defines `Doubles`, its policy for four doubles (type V; load, store, set1,
// add, sub, mul, andNot, lessThan, absolute, select, maskLoad, fromFloats,
// toFloats). Everything here has internal linkage: each kernel file compiles
// it for its own instruction set, and no copy may stand in for another.
//
// The float and integer parts use SSE2 in every kernel; the sections, which
// hold most of the work, use four doubles per step.
#pragma once

#include "QzBandBank.h"

#include <emmintrin.h>

namespace
{

// The smallest float above 1e-12, as the envelope follower flushes with it.
constexpr float cEnvelopeFlushLevel = 0x1.19799ap-40f;
constexpr double cSectionFlushLevel = 1e-12;

inline __m128 selectFloats(__m128 mask, __m128 ifSet, __m128 ifClear)
{
    return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
}

inline __m128i selectInts(__m128i mask, __m128i ifSet, __m128i ifClear)
{
    return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, ifClear));
}

// One section over four lanes:
// y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2, summed left to right, then
// flushed to 0 below 1e-12 in magnitude. With `Partial`, lanes whose mask
// is clear keep their state.
template <typename Doubles, bool Partial>
inline typename Doubles::V processSection(QzBandBank::Section& s, typename Doubles::V x,
                                          typename Doubles::V on)
{
    using V = typename Doubles::V;
    const V x1 = Doubles::load(s.x1);
    const V x2 = Doubles::load(s.x2);
    const V y1 = Doubles::load(s.y1);
    const V y2 = Doubles::load(s.y2);
    V y = Doubles::mul(Doubles::load(s.b0), x);
    y = Doubles::add(y, Doubles::mul(Doubles::load(s.b1), x1));
    y = Doubles::add(y, Doubles::mul(Doubles::load(s.b2), x2));
    y = Doubles::sub(y, Doubles::mul(Doubles::load(s.a1), y1));
    y = Doubles::sub(y, Doubles::mul(Doubles::load(s.a2), y2));
    y = Doubles::andNot(Doubles::lessThan(Doubles::absolute(y), Doubles::set1(cSectionFlushLevel)),
                        y);
    if (Partial)
    {
        Doubles::store(s.x2, Doubles::select(on, x1, x2));
        Doubles::store(s.x1, Doubles::select(on, x, x1));
        Doubles::store(s.y2, Doubles::select(on, y1, y2));
        Doubles::store(s.y1, Doubles::select(on, y, y1));
    }
    else
    {
        Doubles::store(s.x2, x1);
        Doubles::store(s.x1, x);
        Doubles::store(s.y2, y1);
        Doubles::store(s.y1, y);
    }
    return y;
}

// One section over the four bands of a group, to float samples: the
// sections pass each output rounded to float.
template <typename Doubles, bool Partial>
inline __m128 filterGroup(QzBandBank::Group& group, int stage, typename Doubles::V x)
{
    using V = typename Doubles::V;
    const V on = Partial ? Doubles::maskLoad(group.laneOnWide) : V();
    return Doubles::toFloats(processSection<Doubles, Partial>(group.sections[stage], x, on));
}

// The follower, the detector and the mix product of the four bands of a
// group, from their filtered samples.
template <bool Partial>
inline void finishGroup(QzBandBank::Group& group, __m128 filtered, QzBandBank::Outputs& outputs,
                        int firstBand)
{
    const __m128i on = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.laneOn));
    const __m128 onFloats = _mm_castsi128_ps(on);

    // Follower: the attack coefficient while the rectified input is at or
    // above the envelope, the release coefficient otherwise.
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
    const __m128 r = _mm_and_ps(filtered, absMask);
    const __m128 previous = _mm_loadu_ps(group.envelope);
    const __m128 rising = _mm_cmpge_ps(r, previous);
    const __m128 coefficient = selectFloats(rising, _mm_loadu_ps(group.attackCoefficient),
                                            _mm_loadu_ps(group.releaseCoefficient));
    __m128 e = _mm_add_ps(r, _mm_mul_ps(_mm_sub_ps(previous, r), coefficient));
    e = _mm_andnot_ps(_mm_cmplt_ps(_mm_and_ps(e, absMask), _mm_set1_ps(cEnvelopeFlushLevel)), e);
    _mm_storeu_ps(group.envelope, Partial ? selectFloats(onFloats, e, previous) : e);
    _mm_storeu_ps(outputs.envelope + firstBand, e);

    // Detector: fires while armed, at or above the trigger level, with the
    // countdown run out; re-arms while disarmed at or below the re-arm level.
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi32(1);
    const __m128i armed = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.armed));
    const __m128i countdown = _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.countdown));
    const __m128i reached = _mm_castps_si128(_mm_cmpge_ps(e, _mm_loadu_ps(group.triggerLevel)));
    const __m128i fallen = _mm_castps_si128(_mm_cmple_ps(e, _mm_loadu_ps(group.rearmLevel)));
    const __m128i fire =
        _mm_and_si128(armed, _mm_and_si128(reached, _mm_cmpeq_epi32(countdown, zero)));
    const __m128i rearm = _mm_andnot_si128(armed, fallen);
    const __m128i nowArmed = _mm_or_si128(_mm_andnot_si128(fire, armed), rearm);
    __m128i running = selectInts(
        fire, _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.minimumSamples)), countdown);
    // Down by one unless already 0: the comparison adds back the 1 at 0.
    running = _mm_sub_epi32(_mm_sub_epi32(running, one), _mm_cmpeq_epi32(running, zero));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group.armed),
                     Partial ? selectInts(on, nowArmed, armed) : nowArmed);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(group.countdown),
                     Partial ? selectInts(on, running, countdown) : running);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(outputs.detection + firstBand),
                     _mm_or_si128(_mm_and_si128(fire, one), rearm));

    const __m128 product = _mm_mul_ps(_mm_loadu_ps(group.mixGain), filtered);
    _mm_storeu_ps(outputs.mixProduct + firstBand,
                  _mm_and_ps(_mm_castsi128_ps(
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(group.mixMask))),
                             product));
}

template <typename Doubles>
inline void processBands(QzBandBank& bank, const float* input, int count)
{
    QzBandBank::Group* groups[QzBandBank::cGroups];
    int firstBands[QzBandBank::cGroups];
    bool partial[QzBandBank::cGroups];
    int used = 0;
    for (std::uint32_t rest = bank.groupsOn; rest != 0; rest &= rest - 1)
    {
        const int g = __builtin_ctz(rest);
        groups[used] = &bank.groups[g];
        firstBands[used] = g * QzBandBank::cLanes;
        partial[used] = (bank.groupsFull >> g & 1) == 0;
        ++used;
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
}

} // namespace
