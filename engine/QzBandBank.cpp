/*
 * Keeps the filter, envelope follower, trigger detector and mix data of a bank of bands, arranged
 * so that one kernel call can work on several bands side by side. Band b occupies lane b % cLanes
 * of group b / cLanes, and the per-band methods translate b that way, so b must be a valid band
 * number. Construction puts each lane in a neutral state with its band off, then picks the kernel
 * for this processor. The coefficient and level setters leave the running state alone;
 * clearSection, clearBand and setDetectorState overwrite it.
 */
#include "QzBandBank.h"

#include <cmath>
#include <new>

void qzBandKernelPortable(QzBandBank& bank, const float* x, int count);
#if QZ_BAND_KERNEL_SSE2
void qzBandKernelSse2(QzBandBank& bank, const float* x, int count);
#endif
#if QZ_BAND_KERNEL_AVX2
void qzBandKernelAvx2(QzBandBank& bank, const float* x, int count);
#endif
#if QZ_BAND_KERNEL_AVX
void qzBandKernelAvx(QzBandBank& bank, const float* x, int count);
#endif

// Offers the kernels in order of preference, the portable one last and unconditionally, so the
// result is at least 1. The constructor relies on this order when it asks for one entry and takes
// it as the fastest.
int QzBandBank::getKernels(KernelChoice* choices, int capacity)
{
    int count = 0;
    const auto offer = [&](const char* name, Kernel kernel)
    {
        if (count < capacity)
            choices[count] = {name, kernel};
        // Counts offers beyond capacity too, so the result may exceed the number of entries
        // written.
        ++count;
    };
#if QZ_BAND_KERNEL_AVX || QZ_BAND_KERNEL_AVX2
    // A bank may be constructed during static initialisation, before the processor data read by
    // __builtin_cpu_supports has been filled in.
    __builtin_cpu_init();
#endif
#if QZ_BAND_KERNEL_AVX2
    if (__builtin_cpu_supports("avx2"))
        offer("avx2", qzBandKernelAvx2);
#endif
#if QZ_BAND_KERNEL_AVX
    if (__builtin_cpu_supports("avx"))
        offer("avx", qzBandKernelAvx);
#endif
#if QZ_BAND_KERNEL_SSE2
    offer("sse2", qzBandKernelSse2);
#endif
    offer("portable", qzBandKernelPortable);
    return count;
}

QzBandBank::QzBandBank()
{
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(groupStorage);
    // Skips to the next line boundary: with 64-byte lines, an address 16 past a boundary moves on
    // by 48. The outer remainder turns a full line's skip into 0 when the storage is already
    // aligned.
    unsigned char* const first = groupStorage + (cLineSize - address % cLineSize) % cLineSize;
    for (int g = 0; g < cGroups; ++g)
        new (first + g * sizeof(Group)) Group;
    groups = std::launder(reinterpret_cast<Group*>(first));
    for (int g = 0; g < cGroups; ++g)
    {
        Group& group = groups[g];
        for (int l = 0; l < cLanes; ++l)
        {
            for (Section& s : group.sections)
            {
                // With b0 at 1 and the rest at 0, a section passes its input through unchanged.
                s.b0[l] = 1.0;
                s.b1[l] = s.b2[l] = s.a1[l] = s.a2[l] = 0.0;
                s.x1[l] = s.x2[l] = s.y1[l] = s.y2[l] = 0.0;
            }
            group.laneOnWide[l] = 0;
            group.attackCoefficient[l] = group.releaseCoefficient[l] = 0.0f;
            group.envelope[l] = 0.0f;
            group.triggerLevel[l] = group.rearmLevel[l] = 0.0f;
            group.mixGain[l] = 0.0f;
            group.minimumSamples[l] = group.countdown[l] = 0;
            // Masks use -1, all bits set, for true, so that kernels can combine them bitwise.
            group.armed[l] = -1;
            group.laneOn[l] = 0;
            group.mixMask[l] = 0;
        }
    }
    for (Outputs& o : outputs)
    {
        for (int b = 0; b < cNumOfBands; ++b)
        {
            o.envelope[b] = o.mixProduct[b] = 0.0f;
            o.detection[b] = 0;
        }
    }
    for (float& m : mix)
        m = 0.0f;
    KernelChoice fastest;
    getKernels(&fastest, 1);
    kernel = fastest.kernel;
}

void QzBandBank::setBandOn(int b, bool on)
{
    Group& group = groups[b / cLanes];
    group.laneOn[b % cLanes] = on ? -1 : 0;
    group.laneOnWide[b % cLanes] = on ? -1 : 0;
    const std::uint32_t band = std::uint32_t(1) << b;
    bandsOn = on ? bandsOn | band : bandsOn & ~band;
    // Both masks are rebuilt from bandsOn. With bands 0 to 3 and 5 on, bandsOn is 0x2f: group 0
    // yields 0xf and group 1 yields 0x2, so groupsOnMask is 3 and groupsFullMask is 1.
    groupsOnMask = 0;
    groupsFullMask = 0;
    for (int g = 0; g < cGroups; ++g)
    {
        const std::uint32_t lanes = bandsOn >> (g * cLanes) & 0xf;
        groupsOnMask |= lanes != 0 ? std::uint32_t(1) << g : 0;
        groupsFullMask |= lanes == 0xf ? std::uint32_t(1) << g : 0;
    }
}

void QzBandBank::setMixEntry(int b, bool inMix, float gain)
{
    Group& group = groups[b / cLanes];
    group.mixMask[b % cLanes] = inMix ? -1 : 0;
    group.mixGain[b % cLanes] = gain;
}

// The section's history stays, so a running filter carries on from its past samples with the new
// coefficients.
void QzBandBank::setSectionCoefficients(int stage, int b, double nb0, double nb1, double nb2,
                                        double na1, double na2)
{
    Section& s = groups[b / cLanes].sections[stage];
    const int l = b % cLanes;
    s.b0[l] = nb0;
    s.b1[l] = nb1;
    s.b2[l] = nb2;
    s.a1[l] = na1;
    s.a2[l] = na2;
}

void QzBandBank::setFollowerCoefficients(int b, float attack, float release)
{
    Group& group = groups[b / cLanes];
    group.attackCoefficient[b % cLanes] = attack;
    group.releaseCoefficient[b % cLanes] = release;
}

void QzBandBank::setDetectorLevels(int b, float triggerLevel, float rearmLevel,
                                   std::uint32_t minimumSamples)
{
    Group& group = groups[b / cLanes];
    group.triggerLevel[b % cLanes] = triggerLevel;
    group.rearmLevel[b % cLanes] = rearmLevel;
    group.minimumSamples[b % cLanes] = minimumSamples;
}

void QzBandBank::setDetectorState(int b, std::uint32_t countdown, bool armed)
{
    Group& group = groups[b / cLanes];
    group.countdown[b % cLanes] = countdown;
    group.armed[b % cLanes] = armed ? -1 : 0;
}

void QzBandBank::clearSection(int stage, int b)
{
    Section& s = groups[b / cLanes].sections[stage];
    const int l = b % cLanes;
    s.x1[l] = s.x2[l] = s.y1[l] = s.y2[l] = 0.0;
}

// Returns the band to silence, armed and with no countdown pending; its coefficients, levels and
// on state remain.
void QzBandBank::clearBand(int b)
{
    for (int stage = 0; stage < 2; ++stage)
        clearSection(stage, b);
    groups[b / cLanes].envelope[b % cLanes] = 0.0f;
    setDetectorState(b, 0, true);
}

QzBandBank::SectionState QzBandBank::getSectionState(int stage, int b) const
{
    const Section& s = groups[b / cLanes].sections[stage];
    const int l = b % cLanes;
    return {s.x1[l], s.x2[l], s.y1[l], s.y2[l]};
}

bool QzBandBank::isBandFinite(int b) const
{
    const Group& g = groups[b / cLanes];
    const int l = b % cLanes;
    // A sum of the magnitudes is finite only when every term is.
    double sum = std::fabs(static_cast<double>(g.envelope[l]));
    for (const Section& s : g.sections)
        sum += std::fabs(s.x1[l]) + std::fabs(s.x2[l]) + std::fabs(s.y1[l]) + std::fabs(s.y2[l]);
    return std::isfinite(sum);
}

bool QzBandBank::envelopesFinite() const
{
    // Envelopes are never negative; a sum is finite only when every term is.
    float sum = 0.0f;
    for (int g = 0; g < cGroups; ++g)
        for (int l = 0; l < cLanes; ++l)
            sum += groups[g].envelope[l] * 0.0f;
    return sum == 0.0f;
}
