/*
 * Checks the engine's audio output by exact float comparison. An EngineFixture starts from the
 * defaults, gets a few parameters changed, runs a test signal and collects the output, which is
 * compared with silence, the raw input or a mix of ReferenceBand outputs, delayed by the scan
 * length. The defaults matter: tests that set no output mode expect the filtered mix, and 882
 * samples is the default scan length at 44100 Hz.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace engine_test;

namespace
{

// Normalised values, to be passed to EngineFixture::set and not to setReal.
const float cModeMute = 0.0f;
const float cModeThrough = 0.5f;
const float cModeFiltered = 1.0f;

// The first hit peaks well above 1, so clamping on the way would break the exact comparisons. The
// 1000 Hz high pass of the mix test lies between the two hit frequencies.
std::vector<float> testSignal()
{
    return drumSignal(44100.0f, {{0.01, 2.5f, 180.0, 0.03}, {0.05, 0.4f, 2500.0, 0.02}}, 0.1);
}

std::vector<float> delayed(const std::vector<float>& x, std::uint32_t delay)
{
    std::vector<float> y(x.size(), 0.0f);
    // Starting at delay keeps the unsigned n - delay from wrapping; a signal no longer than the
    // delay gives all zeros.
    for (std::size_t n = delay; n < x.size(); ++n)
        y[n] = x[n - delay];
    return y;
}

TEST(AudioOutput, ThroughIsTheRawInputDelayedWhileSilencedBandsTriggerNothing)
{
    EngineFixture f;
    f.set(par_AudioOutputMode, cModeThrough);
    f.set(par_AudioInputGain, 0.0f);
    f.set(par_AudioOutputGain, 0.3f);
    const std::vector<float> input = testSignal();
    std::vector<float> output;
    EXPECT_TRUE(f.run(input, &output).empty());
    EXPECT_EQ(output, delayed(input, 882));
    // The input gain acts ahead of the bands, so their envelope is 0, while the through path takes
    // the sample before that gain.
    EXPECT_EQ(f.engine.getEnvelopeHistory(0).get(0), 0.0f);
}

struct SilentCase
{
    const char* what;
    std::int32_t index;
    float normalised;
};

class SilentFilteredTest : public testing::TestWithParam<SilentCase>
{
};

TEST_P(SilentFilteredTest, FilteredOutputIsZero)
{
    EngineFixture f;
    f.set(GetParam().index, GetParam().normalised);
    std::vector<float> output;
    f.run(testSignal(), &output);
    // EngineFixture::run presets each sample to -1, so an output the engine leaves unwritten fails
    // here too.
    EXPECT_EQ(output, std::vector<float>(output.size(), 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Cases, SilentFilteredTest,
                         testing::Values(SilentCase{"every band off", par_BandXState, 0.0f},
                                         SilentCase{"output gain off", par_AudioOutputGain, 0.0f},
                                         SilentCase{"band audio off", par_AudioXState, 0.0f},
                                         SilentCase{"band gain off", par_AudioXOutputGain, 0.0f},
                                         SilentCase{"input gain off", par_AudioInputGain, 0.0f},
                                         SilentCase{"mute", par_AudioOutputMode, cModeMute}));

TEST(AudioOutput, MixAddsBandsInOrderWithTheirGainsThenTheOutputGain)
{
    EngineFixture f;
    // Band 1: low pass at 20000 Hz, 0 dB; band 2: high pass at 1000 Hz at
    // -23.9 dB (just above off); band 3 on but at -24 dB (off); band 4 on
    // without audio.
    f.setReal(par_FilterXCutoff, 20000.0f);
    f.set(par_BandXState + 1, 1.0f);
    f.set(par_AudioXState + 1, 1.0f);
    f.setReal(par_FilterXType + 1, 1.0f);
    f.setReal(par_FilterXCutoff + 1, 1000.0f);
    f.setReal(par_AudioXOutputGain + 1, -23.9f);
    f.set(par_BandXState + 2, 1.0f);
    f.set(par_AudioXState + 2, 1.0f);
    f.set(par_AudioXOutputGain + 2, 0.0f);
    f.set(par_BandXState + 3, 1.0f);
    f.setReal(par_AudioOutputGain, 5.0f);

    const std::vector<float> input = testSignal();
    // The constructor copies the engine's current values, so the references must be built after
    // the last setting.
    ReferenceBand low(f.engine, 0);
    ReferenceBand high(f.engine, 1);
    low.run(input);
    high.run(input);
    std::vector<float> output;
    f.run(input, &output);

    const float quietGain = qzDecibelsToGain(-23.9f);
    EXPECT_NEAR(quietGain, 0.0638, 1e-4);
    // Float results depend on the order of operations: the bands are summed first and the output
    // gain comes last, or the exact comparison could fail in the last bits.
    std::vector<float> mix(input.size());
    for (std::size_t n = 0; n < input.size(); ++n)
        mix[n] = (low.filtered[n] + quietGain * high.filtered[n]) * qzDecibelsToGain(5.0f);
    EXPECT_EQ(output, delayed(mix, 882));
}

TEST(AudioOutput, ModeSwitchShowsThePreviousModesLastScanLength)
{
    EngineFixture f;
    f.set(par_AudioOutputMode, cModeMute);
    const std::vector<float> input = testSignal();
    f.run(input);
    f.set(par_AudioOutputMode, cModeThrough);
    std::vector<float> output;
    f.run(input, &output);
    // The 882 leading zeros expected here are what mute left in the delay.
    EXPECT_EQ(output, delayed(input, 882));

    // Back to mute: the through samples still in the delay come out first.
    f.set(par_AudioOutputMode, cModeMute);
    // run appends to the vector, so the earlier samples must go before indexing from 0.
    output.clear();
    f.run(std::vector<float>(1000, 0.0f), &output);
    for (std::size_t n = 0; n < 882; ++n)
        ASSERT_EQ(output[n], input[input.size() - 882 + n]) << n;
    for (std::size_t n = 882; n < output.size(); ++n)
        ASSERT_EQ(output[n], 0.0f) << n;
}

TEST(AudioOutput, ScanLengthChangeMovesTheDelayAtOnce)
{
    EngineFixture f;
    f.set(par_AudioOutputMode, cModeThrough);
    std::vector<float> ramp(2000);
    for (std::size_t n = 0; n < ramp.size(); ++n)
        ramp[n] = static_cast<float>(n);
    f.run(ramp);
    f.setReal(par_VelocityScanTime, 0.001f);
    // 0.001 s * 44100 Hz = 44.1, cut to 44.
    ASSERT_EQ(f.engine.getScanLength(), 44u);
    float out = 0.0f;
    f.engine.processSample(2000.0f, &out);
    // Each ramp value is its own sample index, so the output reveals the delay: 1956 here, where
    // the old length would give 1118 and an emptied delay 0.
    EXPECT_EQ(out, 2000.0f - 44.0f);
}

} // namespace
