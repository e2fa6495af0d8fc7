// The band kernel for processors with AVX2: the four doubles of a group in
// one register for the filter sections, and the follower, the detector and
// the mix product of eight bands (two groups) in one register of floats or
// 32-bit integers. Chosen at run time; the rest of the plug-in needs only
// SSE2.
//
// With more than one group on, the run goes stage by stage: the first
// sections of every group on over the run, then the second sections, then
// the followers, detectors and mix products, eight bands at a time. Within a
// stage the groups' (or octets') feedback loops are independent of each
// other and are interleaved sample by sample, with their state in values
// throughout the run. Lanes of bands that are off are computed like the
// others and then given back their state from before the run: lanes never
// mix, so this equals leaving them alone, without a select per operation.
//
// This file alone is compiled for AVX2. It must not use any function with
// external linkage that other files also compile inline (from a header):
// the linker could pick its AVX2 copy for them. Everything it defines beyond
// its entry point has internal linkage.
#include "QzAvxDoubles.h"
#include "QzBandKernel.h"

#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

namespace
{

// AVX's policy with the blend instruction for select.
struct Avx2Doubles : AvxDoubles
{
    static V select(V mask, V ifSet, V ifClear) { return _mm256_blendv_pd(ifClear, ifSet, mask); }
};

// Runs shorter than this take the four-lane way of the AVX kernel.
constexpr int cShortestStagedRun = 16;

using Group = QzBandBank::Group;
using Section = QzBandBank::Section;
constexpr int cLanes = QzBandBank::cLanes;
constexpr int cGroups = QzBandBank::cGroups;
constexpr int cOctets = cGroups / 2;
constexpr int cBlockSize = QzBandBank::cBlockSize;
static_assert(cGroups % 2 == 0, "whole octets of bands");

// One stage of K groups over the run: y = b0 x + b1 x1 + b2 x2 - a1 y1 -
// a2 y2, summed left to right and flushed to 0 below 1e-12 in magnitude.
// input(j, k) gives group k's input of sample j, read from memory for each
// use (the inputs before the run come from the sections); emit(j, k, y)
// passes each output on. The K groups' chains are independent of each
// other and interleaved sample by sample, so that their latencies overlap.
//
// The chain from one output to the next is shortened by taking the flush
// out of it: the next sample uses the unflushed value r, and a1 y1 is
// a1 r where r is not flushed and a1 times +0 where it is, which is a1 times
// the flushed value exactly. The flush itself, and a2 times the flushed
// value, run beside the chain. (A section's stored y1 is always a flushed
// value, which is its own unflushed one.)
template <int K, typename Input, typename Emit>
inline void runSections(Section* const* sections, Input input, Emit emit, int count)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d flushLevel = _mm256_set1_pd(cSectionFlushLevel);
    const auto flushed = [magnitude, flushLevel](__m256d y)
    { return _mm256_cmp_pd(_mm256_and_pd(y, magnitude), flushLevel, _CMP_LT_OQ); };
    // Per group: the coefficients, a1 times +0, the last output unflushed
    // (r) with its flush mask (m), and a2 times the output before it (q).
    __m256d b0[K], b1[K], b2[K], a1[K], a2[K], a1Zero[K], r[K], m[K], q[K];
    for (int k = 0; k < K; ++k)
    {
        const Section& s = *sections[k];
        b0[k] = _mm256_loadu_pd(s.b0);
        b1[k] = _mm256_loadu_pd(s.b1);
        b2[k] = _mm256_loadu_pd(s.b2);
        a1[k] = _mm256_loadu_pd(s.a1);
        a2[k] = _mm256_loadu_pd(s.a2);
        a1Zero[k] = _mm256_mul_pd(a1[k], _mm256_setzero_pd());
        r[k] = _mm256_loadu_pd(s.y1);
        m[k] = flushed(r[k]);
        q[k] = _mm256_mul_pd(a2[k], _mm256_loadu_pd(s.y2));
    }
    // Sample j of group k from its inputs; returns the output of sample
    // j - 1, flushed.
    const auto step = [&](int k, __m256d x, __m256d x1, __m256d x2)
    {
        __m256d y = _mm256_mul_pd(b0[k], x);
        y = _mm256_add_pd(y, _mm256_mul_pd(b1[k], x1));
        y = _mm256_add_pd(y, _mm256_mul_pd(b2[k], x2));
        y = _mm256_sub_pd(y, _mm256_blendv_pd(_mm256_mul_pd(a1[k], r[k]), a1Zero[k], m[k]));
        y = _mm256_sub_pd(y, q[k]);
        const __m256d previous = _mm256_andnot_pd(m[k], r[k]);
        q[k] = _mm256_mul_pd(a2[k], previous);
        r[k] = y;
        m[k] = flushed(y);
        return previous;
    };
    // The first two samples, with the inputs before the run.
    for (int k = 0; k < K; ++k)
    {
        const Section& s = *sections[k];
        const __m256d x1 = _mm256_loadu_pd(s.x1);
        step(k, input(0, k), x1, _mm256_loadu_pd(s.x2));
        emit(0, k, step(k, input(1, k), input(0, k), x1));
    }
    for (int j = 2; j < count - 1; ++j)
    {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k)
            emit(j - 1, k, step(k, input(j, k), input(j - 1, k), input(j - 2, k)));
    }
    const int j = count - 1;
    for (int k = 0; k < K; ++k)
    {
        Section& s = *sections[k];
        const __m256d y2 = step(k, input(j, k), input(j - 1, k), input(j - 2, k));
        emit(j - 1, k, y2);
        const __m256d y1 = _mm256_andnot_pd(m[k], r[k]);
        emit(j, k, y1);
        _mm256_storeu_pd(s.x1, input(j, k));
        _mm256_storeu_pd(s.x2, input(j - 1, k));
        _mm256_storeu_pd(s.y1, y1);
        _mm256_storeu_pd(s.y2, y2);
    }
}

// How the unflushed pass below fits the registers. With sixteen (64-bit
// targets) it takes two samples per step and keeps each group's smallest
// output magnitude in a register beside the chain. With eight (32-bit
// targets) the chains' state alone nearly fills them: there it takes one
// sample per step and looks at the outputs after the run instead, as the
// floats it passed on (an output below the flush level rounds to a float at
// or below the flush level rounded to float, so every run that needs the
// flush is still found; a few that do not are computed again, which gives
// the same values). Together with two groups per batch this made the
// 32-bit kernel about 10 % faster than the 64-bit arrangement (measured
// under Wine, 24 bands).
#if defined(__i386__)
constexpr bool cTwoSampleSteps = false;
constexpr bool cSmallestInRegisters = false;
#else
constexpr bool cTwoSampleSteps = true;
constexpr bool cSmallestInRegisters = true;
#endif

// runSections() without the flush, for runs in which it changes nothing:
// where no output of a band that is on (bit l of lanesOn[k]: lane l of
// group k) comes below 1e-12 in magnitude, the flush leaves every value as
// it is, and this computes the same with a shorter chain and fewer
// operations. Returns false, leaving the sections as they were, where some
// output did; runSections() then computes the run again, and its outputs
// replace those emitted here. Lanes of bands that are off are not looked at.
// A run that starts from a flushed output (a lane of y1 or y2 at 0: the
// section is silent or decays) is not tried, so that silence costs no more
// than the flushed computation. At least three samples.
template <int K, typename Input, typename Emit, typename Emitted>
inline bool runSectionsUnflushed(Section* const* sections, const std::uint32_t* lanesOn,
                                 Input input, Emit emit, Emitted emitted, int count)
{
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL));
    const __m256d flushLevel = _mm256_set1_pd(cSectionFlushLevel);
    const auto flushedLanes = [magnitude, flushLevel](__m256d v)
    {
        return static_cast<std::uint32_t>(
            _mm256_movemask_pd(_mm256_cmp_pd(_mm256_and_pd(v, magnitude), flushLevel, _CMP_LT_OQ)));
    };
    for (int k = 0; k < K; ++k)
    {
        const Section& s = *sections[k];
        if (((flushedLanes(_mm256_loadu_pd(s.y1)) | flushedLanes(_mm256_loadu_pd(s.y2))) &
             lanesOn[k]) != 0)
            return false;
    }
    // Per group: the coefficients, the last two outputs, and the smallest
    // magnitude of an output so far (a NaN output is never flushed, and the
    // minimum passes over it).
    __m256d b0[K], b1[K], b2[K], a1[K], a2[K], y1[K], y2[K], smallest[K];
    for (int k = 0; k < K; ++k)
    {
        const Section& s = *sections[k];
        b0[k] = _mm256_loadu_pd(s.b0);
        b1[k] = _mm256_loadu_pd(s.b1);
        b2[k] = _mm256_loadu_pd(s.b2);
        a1[k] = _mm256_loadu_pd(s.a1);
        a2[k] = _mm256_loadu_pd(s.a2);
        y1[k] = _mm256_loadu_pd(s.y1);
        y2[k] = _mm256_loadu_pd(s.y2);
        smallest[k] = _mm256_set1_pd(std::numeric_limits<double>::infinity());
    }
    const auto step = [&](int k, __m256d x, __m256d x1, __m256d x2, __m256d y1, __m256d y2)
    {
        __m256d y = _mm256_mul_pd(b0[k], x);
        y = _mm256_add_pd(y, _mm256_mul_pd(b1[k], x1));
        y = _mm256_add_pd(y, _mm256_mul_pd(b2[k], x2));
        y = _mm256_sub_pd(y, _mm256_mul_pd(a1[k], y1));
        y = _mm256_sub_pd(y, _mm256_mul_pd(a2[k], y2));
        if (cSmallestInRegisters)
            smallest[k] = _mm256_min_pd(_mm256_and_pd(y, magnitude), smallest[k]);
        return y;
    };
    // The first two samples, with the inputs before the run.
    for (int k = 0; k < K; ++k)
    {
        const Section& s = *sections[k];
        const __m256d x1 = _mm256_loadu_pd(s.x1);
        const __m256d ya = step(k, input(0, k), x1, _mm256_loadu_pd(s.x2), y1[k], y2[k]);
        emit(0, k, ya);
        const __m256d yb = step(k, input(1, k), input(0, k), x1, ya, y1[k]);
        emit(1, k, yb);
        y2[k] = ya;
        y1[k] = yb;
    }
    // Two samples per step where the registers allow, so that the state
    // moves along by renaming rather than by copies.
    int j = 2;
    for (; cTwoSampleSteps && j + 2 <= count; j += 2)
    {
        // The outputs go on after both samples of every group: no store
        // comes between the reads of one input, which the groups of the
        // first stage share and consecutive samples reuse.
        __m256d ya[K], yb[K];
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k)
            ya[k] = step(k, input(j, k), input(j - 1, k), input(j - 2, k), y1[k], y2[k]);
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k)
            yb[k] = step(k, input(j + 1, k), input(j, k), input(j - 1, k), ya[k], y1[k]);
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k)
        {
            emit(j, k, ya[k]);
            emit(j + 1, k, yb[k]);
            y2[k] = ya[k];
            y1[k] = yb[k];
        }
    }
    for (; j < count; ++j)
    {
#pragma GCC unroll 8
        for (int k = 0; k < K; ++k)
        {
            const __m256d y = step(k, input(j, k), input(j - 1, k), input(j - 2, k), y1[k], y2[k]);
            emit(j, k, y);
            y2[k] = y1[k];
            y1[k] = y;
        }
    }
    if (cSmallestInRegisters)
    {
        for (int k = 0; k < K; ++k)
        {
            const std::uint32_t below = static_cast<std::uint32_t>(
                _mm256_movemask_pd(_mm256_cmp_pd(smallest[k], flushLevel, _CMP_LT_OQ)));
            if ((below & lanesOn[k]) != 0)
                return false;
        }
    }
    else
    {
        // The floats passed on (see cSmallestInRegisters): their smallest
        // magnitude, in two minimums that run side by side. Each starts
        // from infinity and passes over NaN values (the minimum keeps its
        // second operand then), so that it is never NaN itself: a NaN is
        // never at or below the level.
        const __m128 floatMagnitude = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
        const __m128 floatFlushLevel = _mm_set1_ps(static_cast<float>(cSectionFlushLevel));
        for (int k = 0; k < K; ++k)
        {
            __m128 smallest = _mm_set1_ps(std::numeric_limits<float>::infinity());
            __m128 other = smallest;
            int j = 0;
            for (; j + 2 <= count; j += 2)
            {
                smallest = _mm_min_ps(_mm_and_ps(emitted(j, k), floatMagnitude), smallest);
                other = _mm_min_ps(_mm_and_ps(emitted(j + 1, k), floatMagnitude), other);
            }
            if (j < count)
                smallest = _mm_min_ps(_mm_and_ps(emitted(j, k), floatMagnitude), smallest);
            const __m128 atOrBelow = _mm_cmple_ps(_mm_min_ps(smallest, other), floatFlushLevel);
            if ((static_cast<std::uint32_t>(_mm_movemask_ps(atOrBelow)) & lanesOn[k]) != 0)
                return false;
        }
    }
    for (int k = 0; k < K; ++k)
    {
        Section& s = *sections[k];
        _mm256_storeu_pd(s.x1, input(count - 1, k));
        _mm256_storeu_pd(s.x2, input(count - 2, k));
        _mm256_storeu_pd(s.y1, y1[k]);
        _mm256_storeu_pd(s.y2, y2[k]);
    }
    return true;
}

// Eight lanes of floats or integers from the two groups of an octet.
inline __m256 joinFloats(const float* low, const float* high)
{
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(low)), _mm_loadu_ps(high), 1);
}

inline __m256i joinInts(const void* low, const void* high)
{
    return _mm256_castps_si256(
        joinFloats(static_cast<const float*>(low), static_cast<const float*>(high)));
}

inline void splitFloats(float* low, float* high, __m256 v)
{
    _mm_storeu_ps(low, _mm256_castps256_ps128(v));
    _mm_storeu_ps(high, _mm256_extractf128_ps(v, 1));
}

inline void splitInts(void* low, void* high, __m256i v)
{
    splitFloats(static_cast<float*>(low), static_cast<float*>(high), _mm256_castsi256_ps(v));
}

// The followers, detectors and mix products of K octets over the run, from
// the second sections' outputs; filtered(j, k) gives octet k's eight
// filtered samples of sample j. The outputs go to outputs[j] at the octets'
// first bands. Octets whose detect[k] is clear leave their detectors and
// detection outputs alone.
template <int K, typename Filtered>
inline void runFinish(Group* const (*octets)[2], const int* firstBands, const bool* detect,
                      Filtered filtered, QzBandBank::Outputs* outputs, int count)
{
    __m256 attack[K], release[K], envelope[K], triggerLevel[K], rearmLevel[K], mixGain[K],
        mixMask[K];
    __m256i minimumSamples[K], countdown[K], armed[K];
    for (int k = 0; k < K; ++k)
    {
        const Group& l = *octets[k][0];
        const Group& h = *octets[k][1];
        attack[k] = joinFloats(l.attackCoefficient, h.attackCoefficient);
        release[k] = joinFloats(l.releaseCoefficient, h.releaseCoefficient);
        envelope[k] = joinFloats(l.envelope, h.envelope);
        triggerLevel[k] = joinFloats(l.triggerLevel, h.triggerLevel);
        rearmLevel[k] = joinFloats(l.rearmLevel, h.rearmLevel);
        mixGain[k] = joinFloats(l.mixGain, h.mixGain);
        mixMask[k] = _mm256_castsi256_ps(joinInts(l.mixMask, h.mixMask));
        minimumSamples[k] = joinInts(l.minimumSamples, h.minimumSamples);
        countdown[k] = joinInts(l.countdown, h.countdown);
        armed[k] = joinInts(l.armed, h.armed);
    }
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 flushLevel = _mm256_set1_ps(cEnvelopeFlushLevel);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi32(1);
    for (int j = 0; j < count; ++j)
    {
        QzBandBank::Outputs& o = outputs[j];
        for (int k = 0; k < K; ++k)
        {
            const __m256 y = filtered(j, k);
            // Follower: the attack coefficient while the rectified input is
            // at or above the envelope, the release coefficient otherwise.
            const __m256 r = _mm256_and_ps(y, magnitude);
            const __m256 coefficient =
                _mm256_blendv_ps(release[k], attack[k], _mm256_cmp_ps(r, envelope[k], _CMP_GE_OQ));
            __m256 e = _mm256_add_ps(r, _mm256_mul_ps(_mm256_sub_ps(envelope[k], r), coefficient));
            // The envelope is never negative (r >= 0 and, with a coefficient
            // below 1, r + (envelope - r) c lies between r and the old
            // envelope), so its magnitude is itself.
            e = _mm256_andnot_ps(_mm256_cmp_ps(e, flushLevel, _CMP_LT_OQ), e);
            envelope[k] = e;
            _mm256_storeu_ps(o.envelope + firstBands[k], e);
            _mm256_storeu_ps(o.mixProduct + firstBands[k],
                             _mm256_and_ps(mixMask[k], _mm256_mul_ps(mixGain[k], y)));
            if (!detect[k])
                continue;

            // Detector: fires while armed, at or above the trigger level,
            // with the countdown run out; re-arms while disarmed at or below
            // the re-arm level.
            const __m256i reached =
                _mm256_castps_si256(_mm256_cmp_ps(e, triggerLevel[k], _CMP_GE_OQ));
            const __m256i fallen = _mm256_castps_si256(_mm256_cmp_ps(e, rearmLevel[k], _CMP_LE_OQ));
            const __m256i fire = _mm256_and_si256(
                armed[k], _mm256_and_si256(reached, _mm256_cmpeq_epi32(countdown[k], zero)));
            const __m256i rearm = _mm256_andnot_si256(armed[k], fallen);
            // Firing lanes were armed, re-arming ones were not: each flips.
            armed[k] = _mm256_xor_si256(armed[k], _mm256_or_si256(fire, rearm));
            const __m256i running = _mm256_blendv_epi8(countdown[k], minimumSamples[k], fire);
            // Down by one unless already 0.
            countdown[k] = _mm256_sub_epi32(_mm256_max_epu32(running, one), one);
            // +1 where it fires (0 - -1), -1 where it re-arms (-1 - 0).
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(o.detection + firstBands[k]),
                                _mm256_sub_epi32(rearm, fire));
        }
    }
    for (int k = 0; k < K; ++k)
    {
        Group& l = *octets[k][0];
        Group& h = *octets[k][1];
        splitFloats(l.envelope, h.envelope, envelope[k]);
        splitInts(l.countdown, h.countdown, countdown[k]);
        splitInts(l.armed, h.armed, armed[k]);
    }
}

// The running state of a group's lanes, to give lanes of bands that are off
// their state back after the run.
struct LaneState
{
    double x1[2][cLanes], x2[2][cLanes], y1[2][cLanes], y2[2][cLanes];
    float envelope[cLanes];
    std::uint32_t countdown[cLanes];
    std::int32_t armed[cLanes];
};

void saveState(const Group& g, LaneState& s)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        std::memcpy(s.x1[stage], g.sections[stage].x1, sizeof(s.x1[stage]));
        std::memcpy(s.x2[stage], g.sections[stage].x2, sizeof(s.x2[stage]));
        std::memcpy(s.y1[stage], g.sections[stage].y1, sizeof(s.y1[stage]));
        std::memcpy(s.y2[stage], g.sections[stage].y2, sizeof(s.y2[stage]));
    }
    std::memcpy(s.envelope, g.envelope, sizeof(s.envelope));
    std::memcpy(s.countdown, g.countdown, sizeof(s.countdown));
    std::memcpy(s.armed, g.armed, sizeof(s.armed));
}

void restoreLane(Group& g, const LaneState& s, int l)
{
    for (int stage = 0; stage < 2; ++stage)
    {
        g.sections[stage].x1[l] = s.x1[stage][l];
        g.sections[stage].x2[l] = s.x2[stage][l];
        g.sections[stage].y1[l] = s.y1[stage][l];
        g.sections[stage].y2[l] = s.y2[stage][l];
    }
    g.envelope[l] = s.envelope[l];
    g.countdown[l] = s.countdown[l];
    g.armed[l] = s.armed[l];
}

// Groups per batch of a section stage: enough independent chains to keep
// the processor busy, few enough for their state to stay in registers.
// With eight vector registers only (32-bit targets) part of a batch's state
// goes to the stack: there two groups per batch and three octets were the
// fastest (measured under Wine, 24 bands), once the stack is aligned for it
// (cFrameAlignment).
#ifndef QZ_AVX2_GROUPS_TOGETHER
#if defined(__i386__)
#define QZ_AVX2_GROUPS_TOGETHER 2
#else
#define QZ_AVX2_GROUPS_TOGETHER 3
#endif
#endif
#ifndef QZ_AVX2_OCTETS_TOGETHER
#define QZ_AVX2_OCTETS_TOGETHER 3
#endif
constexpr int cGroupsTogether = QZ_AVX2_GROUPS_TOGETHER;
constexpr int cOctetsTogether = QZ_AVX2_OCTETS_TOGETHER;

// Alignment of the kernel's sample buffer, and so of its stack frame. On
// 32-bit targets the state of a batch does not fit the eight vector
// registers and goes to the stack. The Windows compiler aligns the frame for
// those 32-byte values only when a local asks for it (Windows stacks are
// aligned to 16 bytes or 4); unaligned, many spill slots straddle two cache
// lines, which slows every access to them (measured under Wine: the kernel
// ran about 10 % slower).
#if defined(__i386__)
constexpr std::size_t cFrameAlignment = 32;
#else
constexpr std::size_t cFrameAlignment = alignof(__m128);
#endif

inline int batchSize(int rest)
{
    if (rest <= cGroupsTogether)
        return rest;
    // Four groups in batches of three at most: two and two.
    return cGroupsTogether == 3 && rest == 4 ? 2 : cGroupsTogether;
}

// The 32-bit parts written in assembly: finishThreeOctets() and
// sumThreeFullOctets().
#include "QzBandBankAvx2Assembly.h"

template <int K>
void finishStage(Group* const (*octets)[2], const int* firstBands, const bool* detect,
                 __m128 (*samples)[cGroups], QzBandBank::Outputs* outputs, int count)
{
#if defined(__i386__)
    if constexpr (K == 3)
    {
        if (firstBands[1] == firstBands[0] + 2 * cLanes &&
            firstBands[2] == firstBands[1] + 2 * cLanes)
        {
            finishThreeOctets(octets, firstBands[0], &samples[0][firstBands[0] / cLanes], outputs,
                              count);
            return;
        }
    }
#endif
    runFinish<K>(
        octets, firstBands, detect,
        [samples, firstBands](int j, int k) {
            return _mm256_loadu_ps(
                reinterpret_cast<const float*>(&samples[j][firstBands[k] / cLanes]));
        },
        outputs, count);
}

// mix[j] for the run from the octets computed: the mix products of each
// sample summed in band order from +0, eight samples at a time. Bands that
// are off add +0, which changes no sum (a sum from +0 is never -0).
inline void sumOctetMixes(QzBandBank& bank, Group* const (*octets)[2], const int* firstBands,
                          int octetCount, int count)
{
#if defined(__i386__)
    if (octetCount == 3 && firstBands[1] == firstBands[0] + 2 * cLanes &&
        firstBands[2] == firstBands[1] + 2 * cLanes &&
        (bank.bandsOn >> firstBands[0] & 0xffffff) == 0xffffff)
    {
        sumThreeFullOctets(bank, firstBands[0], count);
        return;
    }
#endif
    __m256 on[cOctets];
    bool full[cOctets];
    for (int k = 0; k < octetCount; ++k)
    {
        on[k] = _mm256_castsi256_ps(joinInts(octets[k][0]->laneOn, octets[k][1]->laneOn));
        full[k] = (bank.bandsOn >> firstBands[k] & 0xff) == 0xff;
    }
    float* const mix = bank.mix;
    // Whole steps of eight: the buffers hold cBlockSize samples, a
    // multiple of eight, and the samples beyond the run are not used.
    static_assert(cBlockSize % 8 == 0, "whole steps of eight samples");
    for (int j = 0; j < count; j += 8)
    {
        const QzBandBank::Outputs* const o = bank.outputs + j;
        __m256 m = _mm256_setzero_ps();
        for (int k = 0; k < octetCount; ++k)
        {
            // Row i: sample j + i, lane l band firstBands[k] + l.
            __m256 r[8];
            for (int i = 0; i < 8; ++i)
            {
                r[i] = _mm256_loadu_ps(o[i].mixProduct + firstBands[k]);
                if (!full[k])
                    r[i] = _mm256_and_ps(on[k], r[i]);
            }
            // Transposed: lane i of c[l] holds band firstBands[k] + l of
            // sample j + i.
            const __m256 t0 = _mm256_unpacklo_ps(r[0], r[1]);
            const __m256 t1 = _mm256_unpackhi_ps(r[0], r[1]);
            const __m256 t2 = _mm256_unpacklo_ps(r[2], r[3]);
            const __m256 t3 = _mm256_unpackhi_ps(r[2], r[3]);
            const __m256 t4 = _mm256_unpacklo_ps(r[4], r[5]);
            const __m256 t5 = _mm256_unpackhi_ps(r[4], r[5]);
            const __m256 t6 = _mm256_unpacklo_ps(r[6], r[7]);
            const __m256 t7 = _mm256_unpackhi_ps(r[6], r[7]);
            const __m256 u0 = _mm256_shuffle_ps(t0, t2, 0x44);
            const __m256 u1 = _mm256_shuffle_ps(t0, t2, 0xee);
            const __m256 u2 = _mm256_shuffle_ps(t1, t3, 0x44);
            const __m256 u3 = _mm256_shuffle_ps(t1, t3, 0xee);
            const __m256 u4 = _mm256_shuffle_ps(t4, t6, 0x44);
            const __m256 u5 = _mm256_shuffle_ps(t4, t6, 0xee);
            const __m256 u6 = _mm256_shuffle_ps(t5, t7, 0x44);
            const __m256 u7 = _mm256_shuffle_ps(t5, t7, 0xee);
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u0, u4, 0x20));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u1, u5, 0x20));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u2, u6, 0x20));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u3, u7, 0x20));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u0, u4, 0x31));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u1, u5, 0x31));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u2, u6, 0x31));
            m = _mm256_add_ps(m, _mm256_permute2f128_ps(u3, u7, 0x31));
        }
        _mm256_storeu_ps(mix + j, m);
    }
}

// f(std::integral_constant<int, k>()) for k = 1 to Max.
template <int Max, typename F> void dispatch(int k, F f)
{
    if constexpr (Max > 1)
    {
        if (k < Max)
        {
            dispatch<Max - 1>(k, f);
            return;
        }
    }
    f(std::integral_constant<int, Max>());
}

// The first stage of K groups, from the run's input as doubles: each
// output goes on rounded to float, as the second stage takes it, to
// between[j][first + k].
template <int K>
void firstStage(Section* const* sections, const std::uint32_t* lanesOn, const double* wide,
                __m128 (*between)[cGroups], int first, int count)
{
    const auto input = [wide](int j, int) { return _mm256_broadcast_sd(&wide[j]); };
    const auto emit = [between, first](int j, int k, __m256d y)
    { between[j][first + k] = _mm256_cvtpd_ps(y); };
    const auto emitted = [between, first](int j, int k) { return between[j][first + k]; };
    if (!runSectionsUnflushed<K>(sections, lanesOn, input, emit, emitted, count))
        runSections<K>(sections, input, emit, count);
}

// The second stage of K groups from the first stage's outputs; its outputs
// go on rounded to float to out[j][columns[k]].
template <int K>
void secondStage(Section* const* sections, const std::uint32_t* lanesOn,
                 const __m128 (*between)[cGroups], int first, const int* columns,
                 __m128 (*out)[cGroups], int count)
{
    int column[K];
    for (int k = 0; k < K; ++k)
        column[k] = columns[k];
    // Floats rather than doubles between the stages: the run's values then
    // stay in the first-level cache together with the outputs.
    const auto input = [between, first](int j, int k)
    { return _mm256_cvtps_pd(between[j][first + k]); };
    const auto emit = [out, &column](int j, int k, __m256d y)
    { out[j][column[k]] = _mm256_cvtpd_ps(y); };
    const auto emitted = [out, &column](int j, int k) { return out[j][column[k]]; };
    if (!runSectionsUnflushed<K>(sections, lanesOn, input, emit, emitted, count))
        runSections<K>(sections, input, emit, count);
}

} // namespace

void qzBandKernelAvx2(QzBandBank& bank, const float* x, int count)
{
    const std::uint32_t on = bank.groupsOn();
    if ((on & (on - 1)) == 0 || count < cShortestStagedRun)
    {
        // One group at most: its chains run one after the other anyway.
        // Short runs do not repay the set-up of the stages.
        processBands<Avx2Doubles>(bank, x, count);
        return;
    }

    // The groups on, the octets they lie in, and the state of lanes that
    // are off. Each group's samples are in its own column of `samples`, so
    // that an octet's two groups are side by side.
    Section* firstSections[cGroups];
    Section* secondSections[cGroups];
    int columns[cGroups];
    std::uint32_t lanesOn[cGroups];
    LaneState saved[cGroups];
    alignas(cFrameAlignment) __m128 samples[cBlockSize][cGroups];
    int used = 0;
    for (int g = 0; g < cGroups; ++g)
    {
        const std::uint32_t lanes = bank.bandsOn >> (g * cLanes) & 0xf;
        const std::uint32_t octetLanes = bank.bandsOn >> (g / 2 * 2 * cLanes) & 0xff;
        // A group that is off but shares its octet with one that is on
        // runs through the follower and detector stage on silence.
        if (lanes != 0xf && octetLanes != 0)
            saveState(bank.groups[g], saved[g]);
        if (lanes == 0)
        {
            if (octetLanes != 0)
                for (int j = 0; j < count; ++j)
                    samples[j][g] = _mm_setzero_ps();
            continue;
        }
        firstSections[used] = &bank.groups[g].sections[0];
        secondSections[used] = &bank.groups[g].sections[1];
        columns[used] = g;
        lanesOn[used] = lanes;
        ++used;
    }
    Group* octets[cOctets][2];
    int firstBands[cOctets];
    bool detect[cOctets];
    int octetCount = 0;
    for (int o = 0; o < cOctets; ++o)
    {
        const std::uint32_t octetOn = bank.bandsOn >> (2 * o * cLanes) & 0xff;
        if (octetOn == 0)
            continue;
        octets[octetCount][0] = &bank.groups[2 * o];
        octets[octetCount][1] = &bank.groups[2 * o + 1];
        firstBands[octetCount] = 2 * o * cLanes;
        detect[octetCount] = (octetOn & ~(bank.detectorsOff >> (2 * o * cLanes))) != 0;
        ++octetCount;
    }

    double wide[cBlockSize];
    for (int j = 0; j < count; ++j)
        wide[j] = static_cast<double>(x[j]);
    __m128 between[cBlockSize][cGroups];
    for (int first = 0; first < used;)
    {
        const int k = batchSize(used - first);
        dispatch<cGroupsTogether>(k,
                                  [&](auto n)
                                  {
                                      firstStage<decltype(n)::value>(firstSections + first,
                                                                     lanesOn + first, wide, between,
                                                                     first, count);
                                  });
        first += k;
    }
    for (int first = 0; first < used;)
    {
        const int k = batchSize(used - first);
        dispatch<cGroupsTogether>(k,
                                  [&](auto n)
                                  {
                                      secondStage<decltype(n)::value>(
                                          secondSections + first, lanesOn + first, between, first,
                                          columns + first, samples, count);
                                  });
        first += k;
    }
    for (int first = 0; first < octetCount; first += cOctetsTogether)
    {
        const int k = octetCount - first < cOctetsTogether ? octetCount - first : cOctetsTogether;
        dispatch<cOctetsTogether>(k,
                                  [&](auto n)
                                  {
                                      finishStage<decltype(n)::value>(
                                          octets + first, firstBands + first, detect + first,
                                          samples, bank.outputs, count);
                                  });
    }

    // Lanes of bands that are off, also in octets whose other group alone
    // was on, are left as they were.
    for (int g = 0; g < cGroups; ++g)
    {
        const std::uint32_t lanes = bank.bandsOn >> (g * cLanes) & 0xf;
        const std::uint32_t octetLanes = bank.bandsOn >> (g / 2 * 2 * cLanes) & 0xff;
        if (lanes == 0xf || octetLanes == 0)
            continue;
        for (int l = 0; l < cLanes; ++l)
            if ((lanes >> l & 1) == 0)
                restoreLane(bank.groups[g], saved[g], l);
    }
    sumOctetMixes(bank, octets, firstBands, octetCount, count);
}
