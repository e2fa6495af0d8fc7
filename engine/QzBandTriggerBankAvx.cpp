// The scan of the trigger bank for processors with AVX: eight lanes to a
// register. Chosen at run time; the rest of the plug-in needs only SSE2.
//
// This file alone is compiled for AVX. It must not use any function with
// external linkage that other files also compile inline (from a header):
// the linker could pick its AVX copy for them. Everything it defines beyond
// its entry point has internal linkage.
#include "QzTriggerScan.h"

#include <immintrin.h>

namespace
{

struct AvxFloats
{
    using V = __m256;
    static constexpr int cWidth = 8;

    static V load(const float* p) { return _mm256_loadu_ps(p); }
    static void store(float* p, V v) { _mm256_storeu_ps(p, v); }
    static V set1(float f) { return _mm256_set1_ps(f); }
    static V add(V a, V b) { return _mm256_add_ps(a, b); }
    static V sub(V a, V b) { return _mm256_sub_ps(a, b); }
    static V mul(V a, V b) { return _mm256_mul_ps(a, b); }
    static V maximum(V a, V b) { return _mm256_max_ps(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_ps(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_ps(a, b); }
    static V andNot(V mask, V v) { return _mm256_andnot_ps(mask, v); }
    // With the bitwise operations: GCC takes the blend instruction on apart
    // into lanes of scalar branches.
    static V select(V mask, V ifSet, V ifClear)
    {
        return _mm256_or_ps(_mm256_and_ps(mask, ifSet), _mm256_andnot_ps(mask, ifClear));
    }
    static V greaterEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GE_OQ); }
    static V greater(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_GT_OQ); }
    static V lessEqual(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LE_OQ); }
    static V less(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_LT_OQ); }
    static V equal(V a, V b) { return _mm256_cmp_ps(a, b, _CMP_EQ_OQ); }
    static std::uint32_t signs(V v) { return static_cast<std::uint32_t>(_mm256_movemask_ps(v)); }
};

} // namespace

void qzTriggerScanAvx(QzBandTriggerBank::Lanes& lanes, QzBandTriggerBank::Marks& marks,
                      QzBandBank::Outputs* outputs, int count, std::uint32_t bands)
{
    scanBands<AvxFloats, cNumOfBands / AvxFloats::cWidth>(lanes, marks, outputs, count, bands);
}
