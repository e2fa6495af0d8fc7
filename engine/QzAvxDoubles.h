// Four doubles in one AVX register, as the band kernels' policy (load, store,
// set1, add, sub, mul, andNot, lessThan, absolute, select, maskLoad,
// fromFloats, toFloats). Included only by the kernel files compiled for AVX
// or AVX2; internal linkage, so that each keeps its own copy.
#pragma once

#include <cstdint>
#include <immintrin.h>

namespace
{

struct AvxDoubles
{
    using V = __m256d;

    static V load(const double* p) { return _mm256_loadu_pd(p); }
    static void store(double* p, V v) { _mm256_storeu_pd(p, v); }
    static V maskLoad(const std::int64_t* p)
    {
        return _mm256_castsi256_pd(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)));
    }
    static V set1(double d) { return _mm256_set1_pd(d); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V andNot(V mask, V v) { return _mm256_andnot_pd(mask, v); }
    static V lessThan(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V absolute(V v)
    {
        return _mm256_and_pd(v, _mm256_castsi256_pd(_mm256_set1_epi64x(0x7fffffffffffffffLL)));
    }
    // Bitwise rather than with blendv, which the compiler may turn into
    // branches on each lane's sign.
    static V select(V mask, V ifSet, V ifClear)
    {
        return _mm256_or_pd(_mm256_and_pd(mask, ifSet), _mm256_andnot_pd(mask, ifClear));
    }
    static V fromFloats(__m128 f) { return _mm256_cvtps_pd(f); }
    static __m128 toFloats(V v) { return _mm256_cvtpd_ps(v); }
};

} // namespace
