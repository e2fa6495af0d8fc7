#include "QzBandBank.h"
#include "QzBiquad.h"
#include "QzEnvelopeFollower.h"
#include "QzOnsetDetector.h"

#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace
{

using engine_test::drumSignal;

// The same value to the bit, with any two NaNs the same: which NaN an
// operation on two of them gives depends on the compiler's operand order.
template <typename T> bool same(T a, T b)
{
    if (std::isnan(a) && std::isnan(b))
        return true;
    typename std::conditional<sizeof(T) == 8, std::uint64_t, std::uint32_t>::type x, y;
    std::memcpy(&x, &a, sizeof(x));
    std::memcpy(&y, &b, sizeof(y));
    return x == y;
}

// Band b's chain from the components, with settings that differ from band to
// band: all eight section types, attack time 0 on one band, a hysteresis of
// 0, a minimum time too long to count.
struct ComponentBand
{
    explicit ComponentBand(int b)
    {
        for (QzBiquad* s : {&first, &second})
        {
            s->sampleRate = 44100.0f;
            s->type = b % 8;
            s->frequency = std::min(60.0f * std::pow(1.35f, static_cast<float>(b)), 20000.0f);
            s->q = 0.3f + 0.4f * static_cast<float>(b % 5);
            s->gain = -6.0f + 4.0f * static_cast<float>(b % 4);
            s->computeCoefficients();
        }
        follower.attackSeconds = b == 5 ? 0.0f : 0.0005f * static_cast<float>(b + 1);
        follower.releaseSeconds = 0.002f * static_cast<float>(b % 7 + 1);
        follower.updateCoefficients();
        detector.setThreshold(-36.0f + 1.5f * static_cast<float>(b));
        detector.setHysteresis(3.0f * static_cast<float>(b % 3));
        detector.setMinimumTime(b == 9 ? 1e6f : 0.005f * static_cast<float>(b % 4 + 1));
        detector.reset();
        // Two groups with three bands on, one with one band on, one off.
        on = (b < 16 && b != 2 && b != 13) || b == 17;
        inMix = b % 2 == 0;
        mixGain = 0.5f + 0.1f * static_cast<float>(b);
    }

    void loadInto(QzBandBank& bank, int b) const
    {
        const QzBiquad* sections[] = {&first, &second};
        for (int stage = 0; stage < 2; ++stage)
        {
            const QzBiquad& s = *sections[stage];
            bank.setSectionCoefficients(stage, b, s.nb0, s.nb1, s.nb2, s.na1, s.na2);
        }
        bank.setFollowerCoefficients(b, follower.attackCoefficient, follower.releaseCoefficient);
        bank.setDetectorLevels(b, detector.triggerLevel, detector.rearmLevel,
                               detector.minimumSamples);
        bank.setDetectorState(b, detector.countdown, detector.armed);
        bank.setBandOn(b, on);
        bank.setMixEntry(b, inMix, mixGain);
    }

    QzBiquad first, second;
    QzEnvelopeFollower follower;
    QzOnsetDetector detector;
    bool on;
    bool inMix;
    float mixGain;
};

// Hits, a long silence in which every flush to zero happens, then values
// far out of range and finally ones that are not numbers.
std::vector<float> testSignal()
{
    std::vector<float> x = drumSignal(44100.0f,
                                      {{0.01, 0.9f, 90.0, 0.15},
                                       {0.2, 0.5f, 2500.0, 0.03},
                                       {0.35, 1.0f, 7000.0, 0.02},
                                       {0.5, 0.2f, 400.0, 0.05}},
                                      2.5);
    for (float v : {1e30f, -1e30f, 1e-40f, 0.0f, -0.0f, 3e38f, 1e-45f, 0.5f})
        x.push_back(v);
    for (int k = 0; k < 100; ++k)
        x.push_back(0.25f);
    for (float v : {std::numeric_limits<float>::infinity(), 0.5f,
                    std::numeric_limits<float>::quiet_NaN(), 0.5f})
        x.push_back(v);
    return x;
}

TEST(QzBandBank, EveryKernelComputesWhatTheComponentsCompute)
{
    QzBandBank::KernelChoice kernels[8];
    const int count = QzBandBank::getKernels(kernels, 8);
    ASSERT_GE(count, 1);
    EXPECT_STREQ(kernels[count - 1].name, "portable");
    const std::vector<float> x = testSignal();

    // The bands of ComponentBand on (groups partly on, one off), and all
    // 24 on and in the mix (whole octets, which some kernels take another
    // way); then that again with the detectors of band 3 and of the octet of
    // bands 8 to 15 decided elsewhere: the kernels may leave those, but must
    // compute everything else as before.
    for (int k = 0; k < 3 * count; ++k)
    {
        const bool allOn = k >= count;
        const std::uint32_t detectorsOff = k >= 2 * count ? 0xff00u | 1u << 3 : 0u;
        SCOPED_TRACE(kernels[k % count].name);
        SCOPED_TRACE(allOn ? "all bands on" : "some bands on");
        SCOPED_TRACE(detectorsOff != 0 ? "some detectors off" : "all detectors on");
        std::vector<ComponentBand> bands;
        QzBandBank bank;
        bank.kernel = kernels[k % count].kernel;
        bank.detectorsOff = detectorsOff;
        for (int b = 0; b < cNumOfBands; ++b)
        {
            bands.emplace_back(b);
            bands.back().on = bands.back().on || allOn;
            bands.back().inMix = bands.back().inMix || allOn;
            bands.back().loadInto(bank, b);
        }

        // Runs of every length from 1 to the block size.
        const int lengths[] = {1, QzBandBank::cBlockSize, 7, 33, 2, QzBandBank::cBlockSize - 1};
        std::size_t n = 0;
        long mismatches = 0;
        long hits = 0;
        for (int run = 0; n < x.size(); ++run)
        {
            const int length =
                static_cast<int>(std::min<std::size_t>(lengths[run % 6], x.size() - n));
            bank.process(x.data() + n, length);
            for (int j = 0; j < length; ++j, ++n)
            {
                const QzBandBank::Outputs& o = bank.outputs[j];
                float mix = 0.0f;
                for (int b = 0; b < cNumOfBands; ++b)
                {
                    ComponentBand& c = bands[static_cast<std::size_t>(b)];
                    if (!c.on)
                        continue;
                    const float y = c.second.process(c.first.process(x[n]));
                    const float e = c.follower.process(y);
                    const std::int32_t r = c.detector.process(e);
                    const float product = c.inMix ? c.mixGain * y : 0.0f;
                    mix = mix + product;
                    hits += r == 1;
                    const bool detected = (detectorsOff >> b & 1) == 0;
                    if (!same(o.envelope[b], e) || (detected && o.detection[b] != r) ||
                        !same(o.mixProduct[b], product))
                    {
                        if (++mismatches < 5)
                            ADD_FAILURE()
                                << "band " << b << " sample " << n << ": envelope " << o.envelope[b]
                                << " vs " << e << ", result " << o.detection[b] << " vs " << r
                                << ", mix " << o.mixProduct[b] << " vs " << product;
                    }
                }
                if (!same(bank.mix[j], mix) && ++mismatches < 5)
                    ADD_FAILURE() << "sample " << n << ": mix " << bank.mix[j] << " vs " << mix;
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(hits, 20);

        // The running state ends the same, and bands that are off kept theirs.
        for (int b = 0; b < cNumOfBands; ++b)
        {
            const ComponentBand& c = bands[static_cast<std::size_t>(b)];
            const QzBiquad* sections[] = {&c.first, &c.second};
            for (int stage = 0; stage < 2; ++stage)
            {
                const QzBandBank::SectionState s = bank.getSectionState(stage, b);
                EXPECT_TRUE(same(s.x1, sections[stage]->x1)) << "band " << b;
                EXPECT_TRUE(same(s.x2, sections[stage]->x2)) << "band " << b;
                EXPECT_TRUE(same(s.y1, sections[stage]->y1)) << "band " << b;
                EXPECT_TRUE(same(s.y2, sections[stage]->y2)) << "band " << b;
            }
            EXPECT_TRUE(same(bank.getEnvelope(b), c.follower.envelope)) << "band " << b;
            if ((detectorsOff >> b & 1) != 0)
                continue;
            EXPECT_EQ(bank.getCountdown(b), c.detector.countdown) << "band " << b;
            EXPECT_EQ(bank.isArmed(b), c.detector.armed) << "band " << b;
        }
        // The signal ends in NaN, which the sections of every band that is
        // on carry on; the bands that are off never saw it.
        EXPECT_TRUE(std::isnan(bank.getSectionState(0, 0).y1));
        EXPECT_TRUE(std::isnan(bank.getSectionState(1, 17).y1));
        if (allOn)
        {
            EXPECT_TRUE(std::isnan(bank.getSectionState(0, 2).y1));
            EXPECT_TRUE(std::isnan(bank.getSectionState(1, 22).x1));
        }
        else
        {
            EXPECT_EQ(bank.getSectionState(0, 2).y1, 0.0);
            EXPECT_EQ(bank.getSectionState(1, 22).x1, 0.0);
            EXPECT_EQ(bank.getSectionState(1, 18).y1, 0.0);
        }
    }
}

#if defined(__i386__) || defined(__x86_64__)
TEST(QzBandBank, OffersEveryVectorKernelTheProcessorRuns)
{
    // Also on Windows: the AVX kernels rely on the build's unaligned moves.
    QzBandBank::KernelChoice kernels[8];
    const int count = QzBandBank::getKernels(kernels, 8);
    std::vector<std::string> names;
    for (int k = 0; k < count; ++k)
        names.push_back(kernels[k].name);
    std::vector<std::string> expected;
    __builtin_cpu_init();
    if (__builtin_cpu_supports("avx2"))
        expected.push_back("avx2");
    if (__builtin_cpu_supports("avx"))
        expected.push_back("avx");
    expected.push_back("sse2");
    expected.push_back("portable");
    EXPECT_EQ(names, expected);
}
#endif

TEST(QzBandBank, SwitchesKeepTrackOfPartialAndFullGroups)
{
    QzBandBank bank;
    EXPECT_EQ(bank.groupsOn(), 0u);
    bank.setBandOn(5, true);
    EXPECT_EQ(bank.groupsOn(), 0b10u);
    EXPECT_EQ(bank.groupsFull(), 0u);
    for (int b = 4; b < 8; ++b)
        bank.setBandOn(b, true);
    EXPECT_EQ(bank.groupsFull(), 0b10u);
    bank.setBandOn(23, true);
    bank.setBandOn(6, false);
    EXPECT_EQ(bank.groupsOn(), 0b100010u);
    EXPECT_EQ(bank.groupsFull(), 0u);

    bank.setDetectorState(23, 17, false);
    bank.clearBand(23);
    EXPECT_EQ(bank.getCountdown(23), 0u);
    EXPECT_TRUE(bank.isArmed(23));
}

} // namespace
