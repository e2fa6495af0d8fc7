/*
 * Checks how a written value becomes a normalised number when a parameter can only be asked for
 * its text at a given position. parseParameterValue first sorts the input into a normalised
 * number, a real number or a text, and realValueInUnit scales a real number to the parameter's
 * unit. findNormalisedForReal and findNormalisedForText then search for a position whose shown
 * text fits, calling back through QzTextAtValue. FakeParameter supplies those callbacks from small
 * formulas, so a test can check the position found both by its text and by the formula.
 */
#include "QzParameterValue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

namespace
{

TEST(QzParameterValue, ParsesTheWrittenForms)
{
    struct Case
    {
        const char* written;
        QzParameterValue::Kind kind;
        double number;
        const char* unit;
        const char* text;
    };
    // A bare number is normalised; a unit or a leading '#' makes it real. "inf" must stay a text
    // although strtod would accept it as a number.
    const Case cases[] = {
        {"0.5", QzParameterValue::Normalised, 0.5, "", ""},
        {" 1 ", QzParameterValue::Normalised, 1.0, "", ""},
        {"120Hz", QzParameterValue::Real, 120.0, "Hz", ""},
        {"120 Hz", QzParameterValue::Real, 120.0, "Hz", ""},
        {"-18dB", QzParameterValue::Real, -18.0, "dB", ""},
        {"7kHz", QzParameterValue::Real, 7.0, "kHz", ""},
        {"#36", QzParameterValue::Real, 36.0, "", ""},
        {"#-50", QzParameterValue::Real, -50.0, "", ""},
        {"High pass", QzParameterValue::Text, 0.0, "", "High pass"},
        {"-oo", QzParameterValue::Text, 0.0, "", "-oo"},
        {"inf", QzParameterValue::Text, 0.0, "", "inf"},
    };
    for (const Case& c : cases)
    {
        QzParameterValue value;
        std::string error;
        ASSERT_TRUE(parseParameterValue(c.written, value, error)) << c.written;
        EXPECT_EQ(value.kind, c.kind) << c.written;
        // Fields that a form does not use must come back as 0 or empty, not just the ones it
        // fills.
        EXPECT_EQ(value.number, c.number) << c.written;
        EXPECT_EQ(value.unit, c.unit) << c.written;
        EXPECT_EQ(value.text, c.text) << c.written;
    }
    QzParameterValue value;
    std::string error;
    EXPECT_FALSE(parseParameterValue("  ", value, error));
    // '#' promises a number, so "#x" is an error rather than a text.
    EXPECT_FALSE(parseParameterValue("#x", value, error));
    EXPECT_NE(error.find("no number after '#'"), std::string::npos) << error;
}

TEST(QzParameterValue, UnitsScaleOrAreRefused)
{
    struct Case
    {
        const char* written;
        const char* label;
        bool fits;
        double real;
    };
    // The case of the unit itself is ignored ("120hz"), but that of the prefix counts: "5ms" is
    // 0.005 s and "5Ms" is refused. A '#' number has no unit and fits whatever the label is, while
    // "3Hz" does not fit a parameter without a unit.
    const Case cases[] = {
        {"120Hz", "Hz", true, 120.0}, {"120hz", "Hz", true, 120.0}, {"7kHz", "Hz", true, 7000.0},
        {"5ms", "s", true, 0.005},    {"0.05s", "s", true, 0.05},   {"#0.7", "", true, 0.7},
        {"#120", "Hz", true, 120.0},  {"-18dB", "Hz", false, 0.0},  {"3Hz", "", false, 0.0},
        {"5Ms", "s", false, 0.0},
    };
    for (const Case& c : cases)
    {
        QzParameterValue value;
        std::string error;
        ASSERT_TRUE(parseParameterValue(c.written, value, error));
        double real = -1.0;
        EXPECT_EQ(realValueInUnit(value, c.label, real, error), c.fits) << c.written;
        if (c.fits)
            EXPECT_EQ(real, c.real) << c.written;
        else
            EXPECT_NE(error.find("does not fit"), std::string::npos) << error;
    }
}

// Stand-ins for a plug-in's texts: the value is shown like the plug-in shows
// its cutoff, its note number and its filter type.
struct FakeParameter
{
    float normalised = 0.0f;
    int calls = 0;
    std::function<std::string(float)> show;

    // The callback holds a pointer to this object, so the object must outlive it and stay where it
    // is. show must be set before the first call, since calling an empty std::function throws.
    QzTextAtValue textAt()
    {
        return [this](float n)
        {
            ++calls;
            normalised = n;
            return show(n);
        };
    }
};

std::string format(const char* pattern, double v)
{
    char text[64];
    // snprintf cuts the text at the size of the array and still terminates it.
    std::snprintf(text, sizeof(text), pattern, v);
    return text;
}

double logCutoff(float n)
{
    // Equal steps of n multiply the cutoff by equal factors: 0 gives 40, 0.5 about 894.427 and 1
    // gives 20000.
    return 40.0 * std::pow(500.0, static_cast<double>(n));
}

TEST(QzParameterValue, FindsRealValuesThroughTheTexts)
{
    FakeParameter cutoff;
    cutoff.show = [](float n) { return format("%.3f", logCutoff(n)); };
    float n = -1.0f;
    std::string error;
    ASSERT_TRUE(findNormalisedForReal(cutoff.textAt(), 120.0, "Hz", n, error)) << error;
    EXPECT_EQ(cutoff.show(n), "120.000");
    // Half of the last shown digit: the closest that a search through texts of three decimals can
    // be held to. The position is about 0.177.
    EXPECT_NEAR(logCutoff(n), 120.0, 0.0005);

    // A note number: the middle of the step, not its edge.
    FakeParameter note;
    note.show = [](float v) { return format("%.0f", std::floor(v * 127.0 + 0.5)); };
    ASSERT_TRUE(findNormalisedForReal(note.textAt(), 36.0, "", n, error)) << error;
    // All of 35.5 to 36.5 on this scale shows "36", so a result at an edge would show the right
    // text and still fail this tolerance.
    EXPECT_NEAR(n * 127.0, 36.0, 0.05);

    // A falling scale and a value between two shown steps.
    FakeParameter falling;
    // The text falls from 10.0 to 0.0 as v rises, so the search may not assume a rising scale.
    // 2.53 is never shown, and the nearest text is "2.5".
    falling.show = [](float v) { return format("%.1f", 10.0 - 10.0 * v); };
    ASSERT_TRUE(findNormalisedForReal(falling.textAt(), 2.53, "", n, error)) << error;
    EXPECT_EQ(falling.show(n), "2.5");

    // A gain whose bottom is shown as minus infinity.
    FakeParameter gain;
    gain.show = [](float v)
    { return v == 0.0f ? std::string("-oo") : format("%+.2f", -24.0 + 36.0 * v); };
    // Here -24 + 36 * 0.5 = -6; the "-oo" at the bottom must not stop the search from finding
    // ordinary numbers.
    ASSERT_TRUE(findNormalisedForReal(gain.textAt(), -6.0, "dB", n, error)) << error;
    EXPECT_EQ(gain.show(n), "-6.00");
    // Positions just above 0 show "-24.00", yet the result must be exactly 0, where the text is
    // "-oo".
    ASSERT_TRUE(findNormalisedForReal(gain.textAt(), -24.0, "dB", n, error)) << error;
    EXPECT_EQ(n, 0.0f) << "the bottom of the range is the muting end";
    // A bottom shown as minus infinity does not make the range endless: -30 is still refused, and
    // the message quotes the texts at the two ends.
    EXPECT_FALSE(findNormalisedForReal(gain.textAt(), -30.0, "dB", n, error));
    EXPECT_NE(error.find("outside its range -oo to +12.00 dB"), std::string::npos) << error;
}

TEST(QzParameterValue, RefusesValuesOutsideTheShownRangeOrWithoutNumbers)
{
    FakeParameter cutoff;
    cutoff.show = [](float n) { return format("%.3f", logCutoff(n)); };
    float n = -1.0f;
    std::string error;
    EXPECT_FALSE(findNormalisedForReal(cutoff.textAt(), 30.0, "Hz", n, error));
    EXPECT_NE(error.find("outside its range 40.000 to 20000.000 Hz"), std::string::npos) << error;
    // Within half a shown digit beyond an end it is that end.
    EXPECT_TRUE(findNormalisedForReal(cutoff.textAt(), 20000.0004, "Hz", n, error)) << error;
    // 20000.0004 is less than 0.0005 beyond the top, so it counts as the top itself and gives
    // exactly 1.
    EXPECT_EQ(n, 1.0f);
    FakeParameter attack; // 0.0005 to 0.1 s, shown in milliseconds' steps
    attack.show = [](float v) { return format("%.3f", 0.0005 * std::pow(200.0, double(v))); };
    // The true bottom, 0.0005, is rounded up in the text, so the number asked for below is smaller
    // than any number shown.
    EXPECT_EQ(attack.show(0.0f), "0.001");
    EXPECT_TRUE(findNormalisedForReal(attack.textAt(), 0.0005, "s", n, error)) << error;
    EXPECT_EQ(n, 0.0f) << "the bottom, not the middle of the values shown as 0.001";

    FakeParameter type;
    type.show = [](float v)
    {
        const char* names[] = {"Low pass", "High pass", "Band pass", "Notch"};
        // Rounds v * 3 to the nearest of 0 to 3, so the names change at 1/6, 1/2 and 5/6, and v =
        // 1 still gives the last name.
        return std::string(names[static_cast<int>(std::floor(v * 3.0 + 0.5))]);
    };
    // A value that no search has produced, so the check at the end can tell whether the refused
    // call wrote to n.
    n = 0.25f;
    EXPECT_FALSE(findNormalisedForReal(type.textAt(), 1.0, "", n, error));
    EXPECT_NE(error.find("texts"), std::string::npos) << error;
    EXPECT_EQ(n, 0.25f) << "unchanged on refusal";
}

TEST(QzParameterValue, FindsTextsWithoutRegardToCase)
{
    FakeParameter type;
    type.show = [](float v)
    {
        const char* names[] = {"Low pass", "High pass", "Band pass", "Notch"};
        return std::string(names[static_cast<int>(std::floor(v * 3.0 + 0.5))]);
    };
    float n = -1.0f;
    std::string error;
    ASSERT_TRUE(findNormalisedForText(type.textAt(), "band PASS", n, error)) << error;
    EXPECT_EQ(type.show(n), "Band pass");
    // "Band pass" is shown from 1/2 up to 5/6, and the middle of that is 2/3; the text alone would
    // also accept an edge.
    EXPECT_NEAR(n, 2.0 / 3.0, 0.01);
    ASSERT_TRUE(findNormalisedForText(type.textAt(), "Notch", n, error)) << error;
    EXPECT_EQ(type.show(n), "Notch");

    EXPECT_FALSE(findNormalisedForText(type.textAt(), "Comb", n, error));
    // The message lists the distinct texts in the order in which they appear along the scale.
    EXPECT_NE(error.find("(its values: Low pass, High pass, Band pass, Notch)"), std::string::npos)
        << error;
}

} // namespace
