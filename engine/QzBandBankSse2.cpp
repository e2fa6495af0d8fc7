// The band kernel for every x86 processor with SSE2: the four doubles of a
// group as two registers of two.
#include "QzBandKernel.h"

namespace
{

// Each operation works on the two halves separately, so lanes never mix and every result keeps
// lane order.
struct Sse2Doubles
{
    // Lanes 0 and 1 of a group sit in low, lanes 2 and 3 in high.
    struct V
    {
        __m128d low;
        __m128d high;
    };

    static V load(const double* p) { return {_mm_loadu_pd(p), _mm_loadu_pd(p + 2)}; }
    static void store(double* p, V v)
    {
        _mm_storeu_pd(p, v.low);
        _mm_storeu_pd(p + 2, v.high);
    }
    // The integers are reinterpreted, not converted: select needs each lane all ones or all zeros.
    static V maskLoad(const std::int64_t* p)
    {
        return {_mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))),
                _mm_castsi128_pd(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2)))};
    }
    static V set1(double d) { return {_mm_set1_pd(d), _mm_set1_pd(d)}; }
    static V add(V a, V b) { return {_mm_add_pd(a.low, b.low), _mm_add_pd(a.high, b.high)}; }
    static V sub(V a, V b) { return {_mm_sub_pd(a.low, b.low), _mm_sub_pd(a.high, b.high)}; }
    static V mul(V a, V b) { return {_mm_mul_pd(a.low, b.low), _mm_mul_pd(a.high, b.high)}; }
    // The mask comes first and is the inverted operand: lanes where it is set become +0, which is
    // how SectionRun::step flushes.
    static V andNot(V mask, V v)
    {
        return {_mm_andnot_pd(mask.low, v.low), _mm_andnot_pd(mask.high, v.high)};
    }
    // A NaN compares false, so the flush leaves it in place.
    static V lessThan(V a, V b)
    {
        return {_mm_cmplt_pd(a.low, b.low), _mm_cmplt_pd(a.high, b.high)};
    }
    static V absolute(V v)
    {
        const __m128d magnitude = _mm_castsi128_pd(_mm_set1_epi64x(0x7fffffffffffffffLL));
        return {_mm_and_pd(v.low, magnitude), _mm_and_pd(v.high, magnitude)};
    }
    static V select(V mask, V ifSet, V ifClear)
    {
        return {
            _mm_or_pd(_mm_and_pd(mask.low, ifSet.low), _mm_andnot_pd(mask.low, ifClear.low)),
            _mm_or_pd(_mm_and_pd(mask.high, ifSet.high), _mm_andnot_pd(mask.high, ifClear.high))};
    }
    // The conversion reads just the lower two floats, so movehl first brings floats 2 and 3 down.
    static V fromFloats(__m128 f) { return {_mm_cvtps_pd(f), _mm_cvtps_pd(_mm_movehl_ps(f, f))}; }
    // Each conversion rounds two doubles into the lower half of its result; movelh joins these
    // halves as lanes 0 to 3.
    static __m128 toFloats(V v) { return _mm_movelh_ps(_mm_cvtpd_ps(v.low), _mm_cvtpd_ps(v.high)); }
};

} // namespace

// The count must not exceed cBlockSize, the length of the sample array in processBands.
void qzBandKernelSse2(QzBandBank& bank, const float* x, int count)
{
    processBands<Sse2Doubles>(bank, x, count);
}
