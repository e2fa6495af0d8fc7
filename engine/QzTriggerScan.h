// The scan of QzBandTriggerBank with vector instructions, one lane per band,
// written once for a policy F of float vectors: V, cWidth lanes, load,
// store, set1, add, sub, mul, maximum (a > b ? a : b), bitAnd, bitOr, andNot
// (~mask & v), select (mask ? ifSet : ifClear), the comparisons greaterEqual,
// greater, lessEqual, less and equal (all bits set for true), and signs (the
// sign bits as an integer, lane 0 lowest). Each lane performs exactly the
// operations of the portable scan, in the same order and precision.
//
// Included only by the scan files; internal linkage, so that each file's
// copy is compiled for its own instructions.
#pragma once

#include "QzBandTriggerBank.h"

#include <cstdint>
#include <cstring>

namespace
{

using TriggerLanes = QzBandTriggerBank::Lanes;
using TriggerMarks = QzBandTriggerBank::Marks;
using BandOutputs = QzBandBank::Outputs;

// The K vectors of lanes first[0..K-1] (their first lanes) over the run,
// with their running state in values throughout. The vectors' chains are
// independent of each other and interleaved sample by sample, so that their
// latencies overlap. on[k] has all bits set in the selected lanes. Dense:
// the vectors are all there are, first[k] = k cWidth, which the compiler
// then knows; Full: and every lane is selected (firstLanes and on are not
// read).
template <typename F, int K, bool Dense, bool Full = false>
void scanVectors(TriggerLanes& lanes, TriggerMarks& marks, BandOutputs* outputs, int count,
                 const int* firstLanes, const typename F::V* on)
{
    int first[K];
    for (int k = 0; k < K; ++k)
        first[k] = Dense ? k * F::cWidth : firstLanes[k];
    using V = typename F::V;
    const V tiny = F::set1(1e-12f);
    const V zero = F::set1(0.0f);
    V level[K], slow[K], peak[K];
    for (int k = 0; k < K; ++k)
    {
        level[k] = F::load(lanes.level + first[k]);
        slow[k] = F::load(lanes.slow + first[k]);
        peak[k] = zero;
    }
    for (int j = 0; j < count; ++j)
    {
        std::uint32_t gate = 0, attack = 0, rearm = 0;
        BandOutputs& sample = outputs[j];
        for (int k = 0; k < K; ++k)
        {
            const int q = first[k];
            const V e = F::load(sample.envelope + q);
            peak[k] = F::maximum(e, peak[k]);
            const V s = slow[k];
            attack |= F::signs(F::greaterEqual(e, F::mul(s, F::load(lanes.riseGain + q)))) << q;
            const V nextSlow = F::add(e, F::mul(F::sub(s, e), F::load(lanes.slowCoefficient + q)));
            slow[k] = F::andNot(F::less(nextSlow, tiny), nextSlow);
            const V trigger = F::load(lanes.triggerLevel + q);
            const V l = level[k];
            gate |= F::signs(F::greaterEqual(e, F::maximum(l, trigger))) << q;
            rearm |= F::signs(F::lessEqual(e, F::load(lanes.rearmLevel + q))) << q;
            const V decayed = F::mul(l, F::load(lanes.decayFactor + q));
            const V followed = F::mul(e, F::load(lanes.dropGain + q));
            // followed > decayed ? followed : (decayed >= trigger ? decayed : 0),
            // as the larger of the two where either holds (maximum gives
            // decayed where followed > decayed does not hold, NaNs too).
            const V next = F::bitAnd(
                F::bitOr(F::greater(followed, decayed), F::greaterEqual(decayed, trigger)),
                F::maximum(followed, decayed));
            level[k] = F::select(F::equal(l, zero), l, next);
            // The detection results of the selected lanes start as 0; the
            // bits of the others stay (they are moved, not computed with).
            float* const detection = reinterpret_cast<float*>(sample.detection + q);
            if constexpr (Full)
                F::store(detection, zero);
            else
                F::store(detection, F::andNot(on[k], F::load(detection)));
        }
        marks.gate[j] = gate;
        marks.attack[j] = attack;
        marks.rearm[j] = rearm;
    }
    for (int k = 0; k < K; ++k)
    {
        const int q = first[k];
        if constexpr (Full)
        {
            F::store(lanes.level + q, level[k]);
            F::store(lanes.slow + q, slow[k]);
        }
        else
        {
            F::store(lanes.level + q, F::select(on[k], level[k], F::load(lanes.level + q)));
            F::store(lanes.slow + q, F::select(on[k], slow[k], F::load(lanes.slow + q)));
        }
        F::store(marks.maxima + q, peak[k]);
    }
}

// scanVectors() for the first `used` (1..K) of the vectors.
template <typename F, int K>
void scanUsed(TriggerLanes& lanes, TriggerMarks& marks, BandOutputs* outputs, int count,
              const int* first, const typename F::V* on, int used)
{
    if (used == K)
        scanVectors<F, K, false>(lanes, marks, outputs, count, first, on);
    else if constexpr (K > 1)
        scanUsed<F, K - 1>(lanes, marks, outputs, count, first, on, used);
}

// The scan over the vectors with a lane of `bands`, skipping the others.
template <typename F, int MaxK>
void scanBands(TriggerLanes& lanes, TriggerMarks& marks, BandOutputs* outputs, int count,
               std::uint32_t bands)
{
    using V = typename F::V;
    constexpr int cWidth = F::cWidth;
    static_assert(cNumOfBands == MaxK * cWidth, "whole vectors of lanes");
    // Every lane selected (the usual case), without the masks.
    if (bands == (std::uint32_t(1) << cNumOfBands) - 1)
    {
        scanVectors<F, MaxK, true, true>(lanes, marks, outputs, count, nullptr, nullptr);
        return;
    }
    int first[MaxK];
    V on[MaxK];
    int used = 0;
    for (int k = 0; k < MaxK; ++k)
    {
        const std::uint32_t selected = bands >> (k * cWidth) & ((1u << cWidth) - 1);
        if (selected == 0)
            continue;
        std::int32_t masks[cWidth];
        for (int i = 0; i < cWidth; ++i)
            masks[i] = -static_cast<std::int32_t>(selected >> i & 1);
        float bits[cWidth];
        std::memcpy(bits, masks, sizeof(bits));
        on[used] = F::load(bits);
        first[used++] = k * cWidth;
    }
    if (used == MaxK)
        scanVectors<F, MaxK, true>(lanes, marks, outputs, count, first, on);
    else if (used > 0)
        scanUsed<F, MaxK - 1>(lanes, marks, outputs, count, first, on, used);
    else
        for (int j = 0; j < count; ++j)
            marks.gate[j] = marks.attack[j] = marks.rearm[j] = 0;
}

} // namespace
