/*
 * Checks how the engine takes in parameter values and passes them on to its filters, onset
 * detectors, scan length and notes. Values go in through f.set, normalised to 0 to 1, or through
 * f.setReal, in the parameter's own unit; both report the touched index in f.changed, and getValue
 * reads back what was stored. The first tests cover the table of values alone, the middle ones the
 * components behind it, and the last ones play a generated hit and look at the notes.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace engine_test;

namespace
{

std::vector<float> allValues(const QzTriggerEngine& engine)
{
    std::vector<float> v;
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
        v.push_back(engine.getValue(i));
    return v;
}

TEST(EngineParameters, ChangedListHoldsExactlyTheIndexGiven)
{
    EngineFixture f;
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
    {
        // Stale entries go in first, so the check also fails if the list is appended to instead of
        // replaced. The factor 37 spreads the inputs over 0 to 1 in steps of 0.01 and gives
        // neighbours different values: index 3 gets 111 % 101 = 10, so 0.10.
        f.changed.assign(3, -7);
        const float n = static_cast<float>((i * 37) % 101) / 100.0f;
        f.set(i, n);
        ASSERT_EQ(f.changed, std::vector<std::int32_t>{i}) << i;
        ASSERT_EQ(f.engine.getValue(i), f.engine.getParameterInfo(i).denormalize(n)) << i;
    }
}

TEST(EngineParameters, IndicesOutsideTheTableChangeNothing)
{
    EngineFixture f;
    const std::vector<float> before = allValues(f.engine);
    for (std::int32_t index : {-1, std::int32_t{par_NumOfParams}, 100000, -100000})
    {
        // Filled beforehand, so an empty list afterwards proves that the call cleared it and did
        // not just return.
        f.changed.assign(2, 5);
        f.set(index, 0.7f);
        EXPECT_TRUE(f.changed.empty());
        f.changed.assign(2, 5);
        f.setReal(index, 3.0f);
        EXPECT_TRUE(f.changed.empty());
        EXPECT_EQ(f.engine.getValue(index), 0.0f);
        EXPECT_EQ(f.engine.normalize(index, 1.0f), 0.0f);
    }
    EXPECT_EQ(allValues(f.engine), before);
}

struct ClampCase
{
    std::int32_t index;
    float normalised;
    float expectedReal;
};

class ClampTest : public testing::TestWithParam<ClampCase>
{
};

TEST_P(ClampTest, NormalisedValuesOutsideZeroToOneAreClamped)
{
    EngineFixture f;
    f.set(GetParam().index, GetParam().normalised);
    EXPECT_EQ(f.engine.getValue(GetParam().index), GetParam().expectedReal);
}

// Both ends of the range are tried, also on the last of the 24 bands (offset 23). NaN has to end
// at a defined value too, here 0, the same as for an input below the range.
INSTANTIATE_TEST_SUITE_P(Cases, ClampTest,
                         testing::Values(ClampCase{par_FilterXType + 3, 1.5f, 3.0f},
                                         ClampCase{par_FilterXType + 3, -0.2f, 0.0f},
                                         ClampCase{par_FilterXCutoff, 1.5f, 20000.0f},
                                         ClampCase{par_FilterXCutoff, -0.2f, 40.0f},
                                         ClampCase{par_TriggerXThreshold + 23, 1.7f, 0.0f},
                                         ClampCase{par_MIDIXCompanderRatio, -0.2f, 0.125f},
                                         ClampCase{par_VelocityScanTime, 1.5f, 0.08f},
                                         ClampCase{par_AudioOutputMode, -0.2f, 0.0f},
                                         ClampCase{par_AudioOutputMode, std::nanf(""), 0.0f}));

struct RealCase
{
    std::int32_t index;
    float real;
    float expectedReal;
};

class RealValueTest : public testing::TestWithParam<RealCase>
{
};

TEST_P(RealValueTest, RealValuesAreBroughtIntoTheParametersDomain)
{
    EngineFixture f;
    f.setReal(GetParam().index, GetParam().real);
    EXPECT_EQ(f.engine.getValue(GetParam().index), GetParam().expectedReal);
}

// Besides clamping, switches and note numbers are rounded to whole values: 40.6 becomes 41 and a
// state of 0.5 becomes 1. A cutoff within its range is kept exactly as given.
INSTANTIATE_TEST_SUITE_P(Cases, RealValueTest,
                         testing::Values(RealCase{par_VelocityScanTime, 10.0f, 0.08f},
                                         RealCase{par_VelocityScanTime, -1.0f, 0.001f},
                                         RealCase{par_MIDIXCompanderRatio + 2, 0.0f, 0.125f},
                                         RealCase{par_DrumXMIDINoteNumber, 300.0f, 127.0f},
                                         RealCase{par_DrumXMIDINoteNumber, 40.6f, 41.0f},
                                         RealCase{par_MIDIXState, 0.5f, 1.0f},
                                         RealCase{par_FilterXCutoff, 1234.5f, 1234.5f},
                                         RealCase{par_AudioInputGain, std::nanf(""), -24.0f}));

TEST(EngineParameters, FilterTypeChangeClearsOnlyChangedSections)
{
    EngineFixture f;
    f.set(par_BandXState + 2, 1.0f);
    const std::vector<float> input = drumSignal(44100.0f, {{0.0, 2.5f, 180.0, 0.2}}, 0.05);
    f.run(input);
    // The filter must hold some state here, or the zeros expected after the type change would
    // prove nothing.
    ASSERT_NE(f.engine.getBandFilter(2).y1, 0.0);

    f.set(par_FilterXType + 2, 1.0f);
    const QzBiquad filter = f.engine.getBandFilter(2);
    EXPECT_EQ(filter.type, QzBiquad::cNotch);
    EXPECT_EQ(filter.x1, 0.0);
    EXPECT_EQ(filter.y1, 0.0);
    EXPECT_EQ(filter.y2, 0.0);
    // A filter set up by hand with the band's expected frequency and Q shows that the coefficients
    // were recomputed along with the type.
    QzBiquad notch;
    notch.type = QzBiquad::cNotch;
    notch.frequency = 2000.0f;
    notch.q = 1.0f;
    notch.computeCoefficients();
    EXPECT_EQ(filter.nb1, notch.nb1);

    f.run(input);
    // The accessor shows the state the band has reached.
    const double y1 = f.engine.getBandFilter(2).y1;
    ASSERT_NE(y1, 0.0);
    // Setting the type it already has must not clear the running state, which would put a jump
    // into the signal.
    f.set(par_FilterXType + 2, 1.0f);
    EXPECT_EQ(f.engine.getBandFilter(2).y1, y1);
}

TEST(EngineParameters, FilterGainIsSplitOverBothSections)
{
    EngineFixture f;
    f.set(par_FilterXGain, 1.0f);
    EXPECT_EQ(f.engine.getValue(par_FilterXGain), 12.0f);
    EXPECT_EQ(f.engine.getBandFilter(0).gain, 6.0f);
    // The cascade's DC gain of a low pass is the full 12 dB.
    std::vector<float> output;
    // A constant input long enough for the filters to settle: two sections of 6 dB each bring 0.1
    // up to about 0.398.
    f.run(std::vector<float>(20000, 0.1f), &output);
    EXPECT_NEAR(output.back(), 0.1 * std::pow(10.0, 12.0 / 20.0), 1e-5);
}

TEST(EngineParameters, CutoffAboveHalfTheRateIsUsedUnchanged)
{
    EngineFixture f(32000.0f);
    f.set(par_FilterXCutoff, 1.0f);
    // Half the rate is 16000 Hz, so omega comes out near 3.93, above pi, and must not be limited.
    EXPECT_EQ(f.engine.getBandFilter(0).frequency, 20000.0f);
    EXPECT_NEAR(f.engine.getBandFilter(0).omega, 20000.0 * 6.283185307179586 / 32000.0, 1e-12);
}

TEST(EngineParameters, ComponentsFollowTheirParameters)
{
    EngineFixture f;
    f.set(par_TriggerXThreshold + 7, 0.5f);
    f.set(par_TriggerXHysteresis + 7, 0.25f);
    f.set(par_TriggerXMinimumIOT + 7, 0.0f);
    f.set(par_FilterXQ + 7, 1.0f);
    f.set(par_FilterXCutoff + 7, 0.5f);
    const QzOnsetDetector d = f.engine.getOnsetDetector(7);
    EXPECT_EQ(d.threshold, -24.0f);
    EXPECT_EQ(d.hysteresis, 6.0f);
    EXPECT_EQ(d.triggerLevel, qzDecibelsToGain(-24.0f));
    // The rearm level lies the hysteresis below the threshold: -24 - 6 = -30 dB.
    EXPECT_EQ(d.rearmLevel, qzDecibelsToGain(-30.0f));
    EXPECT_EQ(d.minimumTime, 0.005f);
    // 0.005 s at 44100 Hz is about 220.5 samples, of which 220 are expected.
    EXPECT_EQ(d.minimumSamples, 220u);
    EXPECT_EQ(f.engine.getBandFilter(7).q, 20.0f);
    // The cutoff scale is logarithmic, so its middle is the geometric mean of 40 and 20000 Hz,
    // about 894 Hz, and not 10020 Hz.
    EXPECT_NEAR(f.engine.getBandFilter(7).frequency, std::sqrt(40.0 * 20000.0), 1e-2);
    // Band 9 is untouched.
    EXPECT_EQ(f.engine.getOnsetDetector(8).threshold, -6.0f);
}

TEST(EngineParameters, ScanTimeSetsTheScanLength)
{
    EngineFixture f;
    // The default of 0.02 s at 44100 Hz.
    EXPECT_EQ(f.engine.getScanLength(), 882u);
    for (float n : {0.0f, 0.13f, 0.5f, 0.77f, 1.0f})
    {
        f.set(par_VelocityScanTime, n);
        const double real = f.engine.getValue(par_VelocityScanTime);
        EXPECT_EQ(f.engine.getScanLength(),
                  static_cast<std::uint32_t>(std::floor(real * 44100.0 + 0.5)));
    }
    // The loop ended on 1.0, the longest scan time: 0.08 s at 44100 Hz.
    EXPECT_EQ(f.engine.getScanLength(), 3528u);
}

// Runs one hit on band 1 and returns its notes.
std::vector<Note> hitNotes(EngineFixture& f)
{
    // 0.2 s is long enough for the hit's note-on and its note-off to both come out.
    return f.run(drumSignal(44100.0f, {{0.01, 2.5f, 180.0, 0.03}}, 0.2));
}

TEST(EngineParameters, SwitchingMidiOffAndOnWhileSilentOwesNothing)
{
    EngineFixture reference;
    const std::vector<Note> expected = hitNotes(reference);
    ASSERT_EQ(expected.size(), 2u);

    EngineFixture f;
    f.set(par_MIDIXState, 0.0f);
    f.set(par_MIDIXState, 1.0f);
    // Whole note lists are compared, so a leftover note-off from the switching would show up as an
    // extra or shifted note.
    EXPECT_EQ(hitNotes(f), expected);
}

TEST(EngineParameters, BandStateToTheSameValueOnlyStores)
{
    EngineFixture f;
    const std::vector<float> input = drumSignal(44100.0f, {{0.01, 2.5f, 180.0, 0.2}}, 0.05);
    // The input stops while the hit still rings, so only the note-on has come out and the note is
    // held during the rest of the test.
    ASSERT_EQ(f.run(input).size(), 1u);
    const std::uint32_t position = f.engine.getEnvelopeHistory(0).getPosition();
    f.set(par_BandXState, 1.0f);
    f.set(par_BandXState + 1, 0.0f);
    EXPECT_EQ(f.engine.getEnvelopeHistory(0).getPosition(), position);
    float out = 0.0f;
    EXPECT_FALSE(f.engine.processSample(0.0f, &out));
    // Has to come last, as it ends the held note. True means there was still a note to release, so
    // setting the same state again had neither ended nor forgotten it.
    EXPECT_TRUE(f.engine.releaseAllNotes());
}

TEST(EngineParameters, CompanderAndVelocityParametersActAtTheNextNoteOn)
{
    struct Case
    {
        std::int32_t index;
        float real;
        std::uint8_t expectedVelocity;
    };
    // With threshold 64 and ratio 2 set below, the velocity before the change under test is 82.
    // The factor scales it, 82 * 0.5 = 41, and the gain is added to it, 82 + 13 = 95. Results are
    // held within 1 to 127: 82 * 2 = 164 gives 127, and a large negative gain gives 1, because
    // MIDI reads a note-on with velocity 0 as a note-off.
    const Case cases[] = {
        {par_MIDIXCompanderThreshold, 64.0f, 82}, // 64 + (100 - 64) / 2
        {par_MIDIOutputGainFactor, 0.5f, 41},     {par_MIDIOutputGainFactor, 2.0f, 127},
        {par_MIDIXCompanderGain, -400.0f, 1},     {par_MIDIXCompanderGain, 13.0f, 95},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EngineFixture f;
        f.setReal(par_MIDIXCompanderThreshold, 64.0f);
        f.setReal(par_MIDIXCompanderRatio, 2.0f);
        // Set after the common values so that a case may override one of them.
        f.setReal(c.index, c.real);
        const std::vector<Note> notes = hitNotes(f);
        ASSERT_FALSE(notes.empty());
        EXPECT_EQ(notes[0].event.velocity, c.expectedVelocity);
    }
}

} // namespace
