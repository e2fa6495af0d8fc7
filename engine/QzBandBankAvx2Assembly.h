// The parts of the AVX2 band kernel that 32-bit x86 builds run as assembly:
// the followers, detectors and mix products of three octets side by side
// (finishThreeOctets()) and the mix sums of three full octets
// (sumThreeFullOctets()). Each does what the C++ of QzBandBankAvx2.cpp does
// for the same run, operation for operation, with the eight vector registers
// of those targets in mind.
//
// Part of QzBandBankAvx2.cpp, which alone includes it, inside its unnamed
// namespace and after the helpers it uses (Group, cLanes, cGroups,
// joinFloats(), joinInts(), splitFloats(), splitInts()): it is compiled for
// AVX2 with that file and has internal linkage like everything there.
#pragma once

#if defined(__i386__)
// On 32-bit x86 the followers, detectors and mix products of three octets
// side by side are written out in assembly. Their state and settings are
// thirty vectors; with eight registers GCC stores and reloads the running
// state several times within each sample, and the loop was bound by those
// moves. Here the three envelopes stay in registers, the settings are
// memory operands and each octet's countdown and armed lanes go to memory
// once per sample. Each operation is the one runFinish() performs, with
// the same operands in the same order; the "or" of the fire and re-arm
// lanes, which are disjoint, is made as two exclusive ors, which is the
// same. With the mix sums below this made the 32-bit DLL about 9 % faster
// at 24 bands (measured under Wine).

// An octet's settings and detector state, at the offsets the code below
// uses (octet k from byte 288 k on).
struct FinishOctet
{
    __m256 attack, release, triggerLevel, rearmLevel, mixGain, mixMask;
    __m256i minimumSamples, countdown, armed;
};
static_assert(sizeof(FinishOctet) == 288 && sizeof(__m128[cGroups]) == 96,
              "the offsets written out below");
static_assert(offsetof(QzBandBank::Outputs, detection) == 96 &&
                  offsetof(QzBandBank::Outputs, mixProduct) == 192 &&
                  sizeof(QzBandBank::Outputs) == 288,
              "the offsets written out below");

// Sample j of octet K (its envelope in register E): the filtered samples
// from in (32 bytes an octet, 96 a sample), the outputs to out (at the
// first octet's first band, 288 bytes a sample). ymm7 holds the magnitude
// mask.
#define QZ_FINISH_OCTET(K, E)                                                                      \
    "vmovups " #K "*32(%[in]), %%ymm0\n\t" /* Mix product: mixMask & (mixGain y). */               \
    "vmulps " #K "*288+128+%[st], %%ymm0, %%ymm1\n\t"                                              \
    "vandps " #K "*288+160+%[st], %%ymm1, %%ymm1\n\t"                                              \
    "vmovups %%ymm1, 192+" #K                                                                      \
    "*32(%[out])\n\t" /* Follower: r = |y|, the attack or release coefficient c, */ /* r +         \
                                                                                       (envelope - \
                                                                                       r) c,       \
                                                                                       flushed     \
                                                                                       below the   \
                                                                                       level. */   \
    "vandps %%ymm7, %%ymm0, %%ymm0\n\t"                                                            \
    "vcmpps $0x1d, %[" E "], %%ymm0, %%ymm1\n\t"                                                   \
    "vmovups " #K "*288+32+%[st], %%ymm2\n\t"                                                      \
    "vblendvps %%ymm1, " #K "*288+%[st], %%ymm2, %%ymm1\n\t"                                       \
    "vsubps %%ymm0, %[" E "], %%ymm2\n\t"                                                          \
    "vmulps %%ymm1, %%ymm2, %%ymm2\n\t"                                                            \
    "vaddps %%ymm2, %%ymm0, %%ymm2\n\t"                                                            \
    "vcmpps $0x11, %[flush], %%ymm2, %%ymm1\n\t"                                                   \
    "vandnps %%ymm2, %%ymm1, %[" E "]\n\t"                                                         \
    "vmovups %[" E "], " #K "*32(%[out])\n\t" /* Detector: reached, fallen, fire, re-arm. */       \
    "vcmpps $0x1d, " #K "*288+64+%[st], %[" E "], %%ymm0\n\t"                                      \
    "vcmpps $0x12, " #K "*288+96+%[st], %[" E "], %%ymm1\n\t"                                      \
    "vmovdqu " #K "*288+224+%[st], %%ymm2\n\t"                                                     \
    "vpxor %%ymm3, %%ymm3, %%ymm3\n\t"                                                             \
    "vpcmpeqd %%ymm3, %%ymm2, %%ymm3\n\t"                                                          \
    "vpand %%ymm3, %%ymm0, %%ymm0\n\t"                                                             \
    "vmovdqu " #K "*288+256+%[st], %%ymm3\n\t"                                                     \
    "vpand %%ymm0, %%ymm3, %%ymm0\n\t"                                                             \
    "vpandn %%ymm1, %%ymm3, %%ymm1\n\t"                                                            \
    "vpxor %%ymm0, %%ymm3, %%ymm3\n\t"                                                             \
    "vpxor %%ymm1, %%ymm3, %%ymm3\n\t"                                                             \
    "vmovdqu %%ymm3, " #K                                                                          \
    "*288+256+%[st]\n\t" /* Countdown: the minimum where it fires, then down by one unless 0. */   \
    "vpblendvb %%ymm0, " #K "*288+192+%[st], %%ymm2, %%ymm2\n\t"                                   \
    "vpmaxud %[one], %%ymm2, %%ymm2\n\t"                                                           \
    "vpsubd %[one], %%ymm2, %%ymm2\n\t"                                                            \
    "vmovdqu %%ymm2, " #K                                                                          \
    "*288+224+%[st]\n\t" /* Detection: +1 where it fires, -1 where it re-arms. */                  \
    "vpsubd %%ymm0, %%ymm1, %%ymm1\n\t"                                                            \
    "vmovdqu %%ymm1, 96+" #K "*32(%[out])\n\t"

// runFinish() for three octets whose groups' samples lie side by side in
// the rows of samples from column `column` on and whose first bands are
// consecutive from firstBand.
inline void finishThreeOctets(Group* const (*octets)[2], int firstBand, const __m128* column,
                              QzBandBank::Outputs* outputs, int count)
{
    FinishOctet st[3];
    __m256 envelope[3];
    for (int k = 0; k < 3; ++k)
    {
        const Group& l = *octets[k][0];
        const Group& h = *octets[k][1];
        st[k].attack = joinFloats(l.attackCoefficient, h.attackCoefficient);
        st[k].release = joinFloats(l.releaseCoefficient, h.releaseCoefficient);
        st[k].triggerLevel = joinFloats(l.triggerLevel, h.triggerLevel);
        st[k].rearmLevel = joinFloats(l.rearmLevel, h.rearmLevel);
        st[k].mixGain = joinFloats(l.mixGain, h.mixGain);
        st[k].mixMask = _mm256_castsi256_ps(joinInts(l.mixMask, h.mixMask));
        st[k].minimumSamples = joinInts(l.minimumSamples, h.minimumSamples);
        st[k].countdown = joinInts(l.countdown, h.countdown);
        st[k].armed = joinInts(l.armed, h.armed);
        envelope[k] = joinFloats(l.envelope, h.envelope);
    }
    const __m256 magnitude = _mm256_castsi256_ps(_mm256_set1_epi32(0x7fffffff));
    const __m256 flush = _mm256_set1_ps(cEnvelopeFlushLevel);
    const __m256i one = _mm256_set1_epi32(1);
    const char* in = reinterpret_cast<const char*>(column);
    char* out = reinterpret_cast<char*>(outputs[0].envelope + firstBand);
    const char* const end = in + std::size_t(count) * 96;
    __asm__ volatile(
        "vmovups %[magnitude], %%ymm7\n\t"
        "1:\n\t" QZ_FINISH_OCTET(0, "e0") QZ_FINISH_OCTET(1, "e1")
            QZ_FINISH_OCTET(2, "e2") "add $96, %[in]\n\t"
                                     "add $288, %[out]\n\t"
                                     "cmp %[end], %[in]\n\t"
                                     "jne 1b\n\t"
        : [e0] "+x"(envelope[0]), [e1] "+x"(envelope[1]), [e2] "+x"(envelope[2]), [in] "+r"(in),
          [out] "+r"(out), [st] "+m"(st)
        : [end] "r"(end), [magnitude] "m"(magnitude), [flush] "m"(flush), [one] "m"(one)
        : "xmm0", "xmm1", "xmm2", "xmm3", "xmm7", "memory", "cc");
    for (int k = 0; k < 3; ++k)
    {
        Group& l = *octets[k][0];
        Group& h = *octets[k][1];
        splitFloats(l.envelope, h.envelope, envelope[k]);
        splitInts(l.countdown, h.countdown, st[k].countdown);
        splitInts(l.armed, h.armed, st[k].armed);
    }
}
#undef QZ_FINISH_OCTET

// One octet's part of eight samples' mixes (sumOctetMixes() for a full
// octet) on 32-bit x86, written out in assembly so that the transpose fits
// the eight registers (GCC's version of it moved most values through the
// stack): rows 4 to 7 first, their four columns kept in ymm6, ymm7 and two
// memory slots, then rows 0 to 3 and the eight sums into the mix (ymm5),
// the same operations in the same order. The rows of octet K at byte K*32
// of each sample's products (from %[o], 288 bytes a sample).
#define QZ_ROW_OF(I, K) #I "*288+" #K "*32(%[o])"
// Rows I to I + 3 of octet K interleaved in pairs: ymm1 and ymm2 the low
// and high of rows I and I + 1, ymm3 and ymm4 those of rows I + 2 and I + 3.
#define QZ_UNPACK_ROWS(I0, I1, I2, I3, K)                                                          \
    "vmovups " QZ_ROW_OF(                                                                          \
        I0, K) ", %%ymm0\n\t"                                                                      \
               "vunpcklps " QZ_ROW_OF(                                                             \
                   I1, K) ", %%ymm0, %%ymm1\n\t"                                                   \
                          "vunpckhps " QZ_ROW_OF(                                                  \
                              I1, K) ", %%ymm0, %%ymm2\n\t"                                        \
                                     "vmovups " QZ_ROW_OF(                                         \
                                         I2, K) ", %%ymm0\n\t"                                     \
                                                "vunpcklps " QZ_ROW_OF(                            \
                                                    I3, K) ", %%ymm0, %%ymm3\n\t"                  \
                                                           "vunpckhps " QZ_ROW_OF(                 \
                                                               I3, K) ", %%ymm0, %%ymm4\n\t"
// Halves HALVES of LOW and HIGH (those of LOW in the low half) added to
// the mix.
#define QZ_ADD_COLUMN(HALVES, HIGH, LOW)                                                           \
    "vperm2f128 $" HALVES ", " HIGH ", " LOW ", %%ymm4\n\t"                                        \
    "vaddps %%ymm4, %%ymm5, %%ymm5\n\t"
#define QZ_MIX_OCTET(K)                                                                            \
    QZ_UNPACK_ROWS(4, 5, 6, 7, K)                                                                  \
    "vshufps $0x44, %%ymm3, %%ymm1, %%ymm6\n\t"                                                    \
    "vshufps $0xee, %%ymm3, %%ymm1, %%ymm7\n\t"                                                    \
    "vshufps $0x44, %%ymm4, %%ymm2, %%ymm0\n\t"                                                    \
    "vmovups %%ymm0, %[u6]\n\t"                                                                    \
    "vshufps $0xee, %%ymm4, %%ymm2, %%ymm0\n\t"                                                    \
    "vmovups %%ymm0, %[u7]\n\t" QZ_UNPACK_ROWS(                                                    \
        0, 1, 2, 3, K) /* u0 in ymm0, u1 in ymm1, u2 in ymm3, u3 in ymm2. */                       \
        "vshufps $0x44, %%ymm3, %%ymm1, %%ymm0\n\t"                                                \
        "vshufps $0xee, %%ymm3, %%ymm1, %%ymm1\n\t"                                                \
        "vshufps $0x44, %%ymm4, %%ymm2, %%ymm3\n\t"                                                \
        "vshufps $0xee, %%ymm4, %%ymm2, %%ymm2\n\t" QZ_ADD_COLUMN("0x20", "%%ymm6", "%%ymm0")      \
            QZ_ADD_COLUMN("0x20", "%%ymm7", "%%ymm1") QZ_ADD_COLUMN("0x20", "%[u6]", "%%ymm3")     \
                QZ_ADD_COLUMN("0x20", "%[u7]", "%%ymm2") QZ_ADD_COLUMN("0x31", "%%ymm6", "%%ymm0") \
                    QZ_ADD_COLUMN("0x31", "%%ymm7", "%%ymm1")                                      \
                        QZ_ADD_COLUMN("0x31", "%[u6]", "%%ymm3")                                   \
                            QZ_ADD_COLUMN("0x31", "%[u7]", "%%ymm2")

// sumOctetMixes() for three full octets whose first bands are consecutive
// from firstBand.
inline void sumThreeFullOctets(QzBandBank& bank, int firstBand, int count)
{
    static_assert(offsetof(QzBandBank::Outputs, mixProduct) == 192 &&
                      sizeof(QzBandBank::Outputs) == 288,
                  "the offsets written out above");
    const char* o = reinterpret_cast<const char*>(bank.outputs[0].mixProduct + firstBand);
    float* mix = bank.mix;
    float* const end = mix + (count + 7) / 8 * 8;
    __m256 u6, u7;
    __asm__ volatile("1:\n\t"
                     "vxorps %%ymm5, %%ymm5, %%ymm5\n\t" QZ_MIX_OCTET(0) QZ_MIX_OCTET(1)
                         QZ_MIX_OCTET(2) "vmovups %%ymm5, (%[mix])\n\t"
                                         "add $8*288, %[o]\n\t"
                                         "add $32, %[mix]\n\t"
                                         "cmp %[end], %[mix]\n\t"
                                         "jne 1b\n\t"
                     : [o] "+r"(o), [mix] "+r"(mix), [u6] "=m"(u6), [u7] "=m"(u7)
                     : [end] "r"(end)
                     : "xmm0", "xmm1", "xmm2", "xmm3", "xmm4", "xmm5", "xmm6", "xmm7", "memory",
                       "cc");
}
#undef QZ_ROW_OF
#undef QZ_UNPACK_ROWS
#undef QZ_ADD_COLUMN
#undef QZ_MIX_OCTET
#endif
