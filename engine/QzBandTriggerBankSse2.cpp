// The scan of the trigger bank for every x86 processor with SSE2: four lanes
// to a register.
#include "QzTriggerScan.h"

#include <emmintrin.h>

namespace
{

// The operations scanBands() is instantiated with, under the same names as the AVX version's, so
// one scan source serves both widths.
struct Sse2Floats
{
    using V = __m128;
    static constexpr int cWidth = 4;

    // The unaligned load and store ask no 16-byte alignment of the arrays.
    static V load(const float* p) { return _mm_loadu_ps(p); }
    static void store(float* p, V v) { _mm_storeu_ps(p, v); }
    static V set1(float f) { return _mm_set1_ps(f); }
    static V add(V a, V b) { return _mm_add_ps(a, b); }
    static V sub(V a, V b) { return _mm_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm_mul_ps(a, b); }
    static V maximum(V a, V b) { return _mm_max_ps(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_ps(a, b); }
    static V bitOr(V a, V b) { return _mm_or_ps(a, b); }
    static V andNot(V mask, V v) { return _mm_andnot_ps(mask, v); }
    // Expects each lane of mask to be all ones or all zeros, as the comparisons below give;
    // anything else would mix bits of both values.
    static V select(V mask, V ifSet, V ifClear)
    {
        return _mm_or_ps(_mm_and_ps(mask, ifSet), _mm_andnot_ps(mask, ifClear));
    }
    static V greaterEqual(V a, V b) { return _mm_cmpge_ps(a, b); }
    static V greater(V a, V b) { return _mm_cmpgt_ps(a, b); }
    static V lessEqual(V a, V b) { return _mm_cmple_ps(a, b); }
    static V less(V a, V b) { return _mm_cmplt_ps(a, b); }
    static V equal(V a, V b) { return _mm_cmpeq_ps(a, b); }
    // Bit i is the sign bit of lane i, so a comparison result becomes a number from 0 to 15.
    static std::uint32_t signs(V v) { return static_cast<std::uint32_t>(_mm_movemask_ps(v)); }
};

} // namespace

void qzTriggerScanSse2(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                       QzBandBank::Outputs* outputs, int count, std::uint32_t bands)
{
    // With 24 bands, 24 / 4 gives 6 registers.
    scanBands<Sse2Floats, cNumOfBands / Sse2Floats::cWidth>(lanes, marks, outputs, count, bands);
}
