/*
 * Checks how a parameter maps between its normalised form, 0 to 1, and its real value, and then
 * the table of parameters the trigger engine offers. The conversion cases run in both directions
 * for the logarithmic, linear and integer mappings, and separate tests take rounding, clamping and
 * the constructor's corrections. The table tests walk one row per kind over its bands, comparing a
 * fresh engine's values with the defaults, and finish with indices outside the table.
 */
#include "QzParameter.h"
#include "QzParameterIndex.h"
#include "QzTriggerEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace
{

// A pair that must hold in both directions, so a case with integer mapping needs a value on a
// whole step; one between steps would not come back unchanged.
struct ConversionCase
{
    const char* what;
    QzParameter parameter;
    float normalised;
    float real;
};

class ParameterConversion : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(ParameterConversion, MapsBothWays)
{
    const ConversionCase& c = GetParam();
    // The tolerance grows with the value, about 0.02 at 20000, and the added 1e-6 keeps it above
    // zero when the expected value is 0.
    EXPECT_NEAR(c.parameter.denormalize(c.normalised), c.real, std::fabs(c.real) * 1e-6 + 1e-6);
    EXPECT_NEAR(c.parameter.normalize(c.real), c.normalised, 1e-6);
}

// The logarithmic mapping is minimum * (maximum / minimum)^n: at n = 0.5 this gives 40 *
// sqrt(500), about 894.43.
const QzParameter cutoff(40.0f, 20000.0f, 2000.0f, "Cutoff", "Hz",
                         QzParameter::cMappingLogarithmic);
// A minimum of 0 allows no ratio of the bounds, so the mapping is maximum^n instead: 100^0.5 = 10.
const QzParameter fromZeroLog(0.0f, 100.0f, 1.0f, "ZeroLog", "", QzParameter::cMappingLogarithmic);
const QzParameter gain(-24.0f, 12.0f, 0.0f, "Gain", "dB", QzParameter::cMappingLinear);
const QzParameter type(0.0f, 3.0f, 0.0f, "Type", "", QzParameter::cMappingInteger);
// The bounds are reciprocal, which puts 1 in the middle: 1/8 * 64^0.5 = 1.
const QzParameter ratio(1.0f / 8.0f, 8.0f, 1.0f, "Ratio", "", QzParameter::cMappingLogarithmic);

INSTANTIATE_TEST_SUITE_P(
    Mappings, ParameterConversion,
    testing::Values(ConversionCase{"log middle is geometric middle", cutoff, 0.5f, 894.427191f},
                    ConversionCase{"log bottom", cutoff, 0.0f, 40.0f},
                    ConversionCase{"log top", cutoff, 1.0f, 20000.0f},
                    ConversionCase{"log from zero minimum uses max^n", fromZeroLog, 0.5f, 10.0f},
                    ConversionCase{"linear", gain, 0.75f, 3.0f},
                    ConversionCase{"linear bottom", gain, 0.0f, -24.0f},
                    ConversionCase{"integer whole step", type, 1.0f / 3.0f, 1.0f},
                    ConversionCase{"compander ratio middle is 1", ratio, 0.5f, 1.0f}));

TEST(QzParameter, IntegerMappingSnapsToWholeSteps)
{
    // The range is 0 to 3, so 0.4 stands for 1.2, which rounds to 1.
    EXPECT_EQ(type.denormalize(0.4f), 1.0f);
    EXPECT_EQ(type.denormalize(0.5f), 2.0f); // 1.5 rounds half up
    // Normalising snaps first as well: 1.4 becomes 1 and then 1/3, while 2.5 becomes 3 and then 1.
    EXPECT_FLOAT_EQ(type.normalize(1.4f), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(type.normalize(2.5f), 1.0f);
}

TEST(QzParameter, ClampsOutOfRangeAndNotANumber)
{
    for (const QzParameter& p : {cutoff, gain, type, ratio})
    {
        EXPECT_EQ(p.denormalize(1.7f), p.maximum);
        EXPECT_EQ(p.denormalize(-0.2f), p.minimum);
        // Every ordered comparison with NaN is false, so a clamp made of plain comparisons could
        // let it through; the minimum is expected.
        EXPECT_EQ(p.denormalize(std::nanf("")), p.minimum);
        EXPECT_EQ(p.normalize(p.maximum * 4.0f + 1.0f), 1.0f);
        // For the ratio this is -0.875, which has no real logarithm, so the clamp must come before
        // the mapping.
        EXPECT_EQ(p.normalize(p.minimum - 1.0f), 0.0f);
    }
}

TEST(QzParameter, ConstructorSwapsBoundsClampsDefaultAndCutsTexts)
{
    // The bounds come in the wrong order and are swapped to 2 and 10; the default of 50 is then
    // clamped to 10.
    const QzParameter swapped(10.0f, 2.0f, 50.0f,
                              "An extremely long parameter name of many letters",
                              "a unit label too long", QzParameter::cMappingLinear);
    EXPECT_EQ(swapped.minimum, 2.0f);
    EXPECT_EQ(swapped.maximum, 10.0f);
    EXPECT_EQ(swapped.defaultValue, 10.0f);
    // This string constructor takes the first 32 characters, the longest name kept; units are cut
    // to 16.
    EXPECT_EQ(std::string(swapped.name),
              std::string("An extremely long parameter name of many letters", 32));
    EXPECT_EQ(std::string(swapped.unit), std::string("a unit label too long", 16));

    const QzParameter below(0.0f, 1.0f, -3.0f, "x", "", QzParameter::cMappingLinear);
    EXPECT_EQ(below.defaultValue, 0.0f);

    const QzParameter plain;
    EXPECT_EQ(plain.minimum, 0.0f);
    EXPECT_EQ(plain.maximum, 1.0f);
    EXPECT_EQ(plain.defaultValue, 0.0f);
    EXPECT_STREQ(plain.name, "");
    EXPECT_EQ(plain.mapping, QzParameter::cMappingLinear);

    // With equal bounds the linear formula would divide by zero, so the result is fixed at 0.
    const QzParameter flat(5.0f, 5.0f, 5.0f, "flat", "", QzParameter::cMappingLinear);
    EXPECT_EQ(flat.normalize(5.0f), 0.0f);
}

// One row of expectations for a kind of parameter. A kind kept per band takes consecutive indices
// from first, so band 3 is at first + 2; for a global kind the name is that of its single
// parameter.
struct KindCase
{
    int first;
    const char* nameOfBand3;
    const char* unit;
    // Band 1 has its own default because the three state switches start on there and off in the
    // other bands.
    float minimum, maximum, defaultOfBand1, defaultOfOthers;
    int mapping;
};

TEST(ParameterTable, EveryKindHasItsNameUnitRangeAndDefaults)
{
    constexpr int lin = QzParameter::cMappingLinear, log = QzParameter::cMappingLogarithmic,
                  integer = QzParameter::cMappingInteger;
    const KindCase kinds[] = {
        {par_FilterXType, "Filter3Type", "", 0, 3, 0, 0, integer},
        {par_FilterXCutoff, "Filter3Cutoff", "Hz", 40, 20000, 2000, 2000, log},
        {par_FilterXQ, "Filter3Q", "", 0.05f, 20, 1, 1, log},
        {par_FilterXGain, "Filter3Gain", "dB", -24, 12, 0, 0, lin},
        {par_EnvFollowerXAttack, "EnvFollower3Attack", "s", 0.0005f, 0.1f, 0.005f, 0.005f, log},
        {par_EnvFollowerXRelease, "EnvFollower3Release", "s", 0.0005f, 0.1f, 0.005f, 0.005f, log},
        {par_TriggerXThreshold, "Trigger3Threshold", "dB", -48, 0, -6, -6, lin},
        {par_TriggerXHysteresis, "Trigger3Hysteresis", "dB", 0, 24, 6, 6, lin},
        {par_TriggerXMinimumIOT, "Trigger3MinimumIOT", "s", 0.005f, 1, 0.1f, 0.1f, log},
        {par_DrumXMIDINoteNumber, "Drum3MIDINoteNumber", "", 0, 127, 35, 35, integer},
        {par_DrumXMIDIChannel, "Drum3MIDIChannel", "", 1, 16, 10, 10, integer},
        {par_DrumXUseMIDIVelocity, "Drum3UseMIDIVelocity", "", 0, 1, 0, 0, integer},
        {par_MIDIXCompanderRatio, "MIDI3CompanderRatio", "", 0.125f, 8, 1, 1, log},
        {par_MIDIXCompanderThreshold, "MIDI3CompanderThreshold", "", 0, 127, 0, 0, integer},
        {par_MIDIXCompanderGain, "MIDI3CompanderGain", "", -400, 400, 0, 0, integer},
        {par_MIDIXState, "MIDI3State", "", 0, 1, 1, 0, integer},
        {par_AudioXState, "Audio3State", "", 0, 1, 1, 0, integer},
        {par_AudioXOutputGain, "Audio3OutputGain", "dB", -24, 12, 0, 0, lin},
        {par_BandXState, "Band3State", "", 0, 1, 1, 0, integer},
        {par_AudioInputGain, "AudioInputGain", "dB", -24, 12, 0, 0, lin},
        {par_AudioOutputGain, "AudioOutputGain", "dB", -24, 12, 0, 0, lin},
        {par_AudioOutputMode, "AudioOutputMode", "", 0, 2, 2, 2, integer},
        {par_MIDIOutputGainFactor, "MIDIOutputGainFactor", "", 0, 2, 1, 1, lin},
        {par_VelocityScanTime, "VelocityScanTime", "s", 0.001f, 0.08f, 0.02f, 0.02f, lin},
    };
    const QzTriggerEngine engine;
    for (const KindCase& k : kinds)
    {
        // In this list the kinds kept per band have indices below par_AudioInputGain, and the
        // global ones start there; a row that breaks this order would be checked over the wrong
        // number of indices.
        const bool perBand = k.first < par_AudioInputGain;
        const int bands = perBand ? cNumOfBands : 1;
        for (int b = 0; b < bands; ++b)
        {
            const QzParameter& p = engine.getParameterInfo(k.first + b);
            SCOPED_TRACE(p.name);
            EXPECT_STREQ(p.unit, k.unit);
            EXPECT_EQ(p.minimum, k.minimum);
            EXPECT_EQ(p.maximum, k.maximum);
            EXPECT_EQ(p.mapping, k.mapping);
            EXPECT_EQ(p.defaultValue, b == 0 ? k.defaultOfBand1 : k.defaultOfOthers);
            // Nothing has been set on this engine, so its current value must still be the default.
            EXPECT_EQ(engine.getValue(k.first + b), p.defaultValue);
        }
        const int band3 = perBand ? k.first + 2 : k.first;
        EXPECT_STREQ(engine.getParameterInfo(band3).name, k.nameOfBand3);
    }
    // Offset 23 is band 24, which shows that band numbers in names count from 1 and may have two
    // digits.
    EXPECT_STREQ(engine.getParameterInfo(par_MIDIXCompanderThreshold + 23).name,
                 "MIDI24CompanderThreshold");
}

TEST(ParameterTable, IndicesOutsideTheTableAreHarmless)
{
    QzTriggerEngine engine;
    // Starts with an entry, so that finding it empty proves setParameter clears the list even when
    // it rejects the index.
    std::vector<std::int32_t> changed{7};
    // Takes the nearest index on either side of the table and two far ones; INT32_MIN cannot be
    // negated without overflow.
    for (const std::int32_t index : {-1, std::int32_t{par_NumOfParams}, 1000000, INT32_MIN})
    {
        engine.setParameter(index, 0.5f, changed);
        EXPECT_TRUE(changed.empty());
        EXPECT_EQ(engine.getValue(index), 0.0f);
        EXPECT_STREQ(engine.getParameterInfo(index).name, "");
    }
}

} // namespace
