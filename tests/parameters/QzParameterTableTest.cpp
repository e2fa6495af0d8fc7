/*
 * Checks the parameter table from two sides: as shipped in cParameterTable, and as built from the
 * shipped rows with two more appended. checkTable walks rows and indices in step and holds the
 * checks that need no knowledge of particular rows; the tests after it pin exact indices, names
 * and texts. Written values make a round trip: readValue turns text into a normalised number,
 * realValueOf turns that into a real value, and formatValue writes it out again for comparison.
 * The texts are compared rather than the numbers, because a shown text keeps only a few decimals.
 */
#include "QzParameterTable.h"
#include "QzParameterIndex.h"
#include "QzParameterRows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace
{

using QzParameterRows::band;
using QzParameterRows::global;
using QzParameterRows::named;

// The shipped rows with a band kind and a named global appended, as a later
// build would append them: the mechanism is proved on it without shipping
// either parameter.
const char* const cTestModeNames[] = {"Slow", "Fast", "Both"};
// The order of the two appended rows fixes the indices the tests expect: the band row takes the
// first 24 indices after the shipped ones and TestMode the one after them.
std::vector<QzParameterRow> appendedRows()
{
    std::vector<QzParameterRow> rows(std::begin(QzParameterRows::cRows),
                                     std::end(QzParameterRows::cRows));
    // The range is -60 to 0 and the default -20, while the last argument, -10, is the default of
    // the first band alone.
    rows.push_back(band("Test%iLevel", "dB", -60.0f, 0.0f, -20.0f, QzParameterRows::cLinear,
                        QzValueText::Gain, -10.0f));
    // The range 0 to 2 has two steps and so three values, which must match the three names in
    // cTestModeNames; the default 1 is "Fast".
    rows.push_back(named(
        global("TestMode", "", 0.0f, 2.0f, 1.0f, QzParameterRows::cInteger, QzValueText::Named),
        cTestModeNames));
    return rows;
}

std::string nameOf(const QzParameterTable& table, std::int32_t index)
{
    // The std::string keeps the name after the descriptor is gone, and makes callers compare
    // characters rather than pointers.
    return table.descriptor(index).name;
}

// The same text, or the same number ("-0.000" is 0 as "0.000" is: the value
// read back may lie just below 0).
void expectShowsTheSame(const std::string& shown, const std::string& expected)
{
    double number = 0.0;
    double expectedNumber = 0.0;
    int decimals = 0;
    // "-oo" goes straight to the exact comparison of texts, as does a pair of which either text
    // does not parse as a number. The counts of decimals are needed for the calls but are not
    // compared.
    if (expected != "-oo" && parseDisplayNumber(expected, expectedNumber, decimals) &&
        parseDisplayNumber(shown, number, decimals))
        EXPECT_EQ(number, expectedNumber) << shown << " for " << expected;
    else
        EXPECT_EQ(shown, expected);
}

// Every check of a table's rows that does not depend on what the rows are:
// the numbering follows the rows, names are whole and distinct (also as the
// host's 23 characters show them), defaults lie in the range, and every
// default's value text reads back as a value showing the same text.
void checkTable(const QzParameterTable& table)
{
    // Both sets span the whole table, so a name that two different rows produce is found as well
    // as a repeat within one row.
    std::set<std::string> names;
    std::set<std::string> shownNames;
    // Runs on over all rows without being reset, so it is the expected index at every step and the
    // expected parameter count at the end.
    std::int32_t index = 0;
    for (int row = 0; row < table.getRowCount(); ++row)
    {
        const QzParameterRow& r = table.getRow(row);
        SCOPED_TRACE(r.namePattern);
        // A failed ASSERT leaves checkTable only, not the test that called it. Going on would be
        // pointless here, since every later check of the row uses this index.
        ASSERT_EQ(table.firstIndexOfRow(row), index);
        const char* const percent = std::strstr(r.namePattern, "%i");
        // A band number belongs in the pattern exactly when the row is repeated per band: without
        // it the bands would share one name.
        EXPECT_EQ(percent != nullptr, r.perBand);
        if (percent != nullptr)
        {
            // The search starts just after the first '%', so it finds only a second one; for
            // "Test%iLevel" it looks through "iLevel".
            EXPECT_EQ(std::strchr(percent + 1, '%'), nullptr) << "one band number";
        }
        const int count = r.perBand ? cNumOfBands : 1;
        // A row that is not per band makes one pass with b at 0, and both counters advance
        // together.
        for (int b = 0; b < count; ++b, ++index)
        {
            const QzParameter p = table.descriptor(index);
            SCOPED_TRACE(p.name);
            EXPECT_EQ(table.rowOf(index), row);
            EXPECT_EQ(table.groupOf(index), table.firstIndexOfRow(row));
            // Bands count from 0, and -1 marks a parameter that belongs to no band.
            EXPECT_EQ(table.bandOf(index), r.perBand ? b : -1);
            // Stricter than merely fitting: a name of cNameSize - 1 characters would fill the
            // array up to its terminator and could not be told from one that was cut, so it fails
            // too.
            EXPECT_LT(std::strlen(p.name), static_cast<std::size_t>(QzParameter::cNameSize - 1));
            EXPECT_TRUE(names.insert(p.name).second) << "a second parameter of this name";
            // A name shorter than 23 characters goes in whole; two names that differ only from
            // their 24th character on fail here.
            EXPECT_TRUE(shownNames.insert(std::string(p.name).substr(0, 23)).second)
                << "the host's cut name is another parameter's";
            // A row that is not per band also has b at 0, so its firstBandDefault has to hold its
            // one default.
            EXPECT_EQ(p.defaultValue, b == 0 ? r.firstBandDefault : r.defaultValue);
            EXPECT_GE(p.defaultValue, r.minimum);
            EXPECT_LE(p.defaultValue, r.maximum);
            // Compared exactly: a default must already be a value that conform leaves alone.
            EXPECT_EQ(table.conform(index, p.defaultValue), p.defaultValue);
            if (r.text == QzValueText::Named)
            {
                // Steps lie between values, so the names number one more: 0 to 2 has two steps and
                // needs three names.
                EXPECT_EQ(r.valueNameCount, table.steps(index) + 1);
            }

            const std::string shown = table.formatValue(index, p.defaultValue);
            EXPECT_FALSE(shown.empty());
            QzValueReading reading;
            // The shown text carries no unit, and a plain number is otherwise read as normalised.
            // Without this, a default shown as "-20.00" would not be read as the real value -20.
            reading.plainNumberIsReal = true;
            float normalised = -1.0f;
            std::string error;
            ASSERT_TRUE(table.readValue(index, shown, reading, normalised, error)) << error;
            // Rounding in the text means the value read back may differ slightly from the default,
            // so what must agree is what the two show.
            expectShowsTheSame(table.formatValue(index, table.realValueOf(index, normalised)),
                               shown);
        }
    }
    // Here index is one past the last parameter, which makes it the count and also the first
    // invalid index for the checks below. Invalid indices must give -1 or empty text.
    EXPECT_EQ(table.getParameterCount(), index);
    EXPECT_EQ(table.rowOf(index), -1);
    EXPECT_EQ(table.rowOf(-1), -1);
    EXPECT_EQ(table.bandOf(index), -1);
    EXPECT_STREQ(table.descriptor(index).name, "");
    EXPECT_EQ(table.formatValue(index, 0.0f), "");
}

TEST(QzParameterTable, TheShippedRowsAreWholeAndConsistent)
{
    checkTable(cParameterTable);
    // Code that uses the par_ constants and code that asks the table must agree on where the
    // parameters end.
    EXPECT_EQ(par_NumOfParams, cParameterTable.getParameterCount());
}

TEST(QzParameterTable, AppendedRowsTakeTheIndicesAfterAllOthers)
{
    // The vector is declared before the table and so outlives it; the table is given a pointer
    // into the vector's storage.
    const std::vector<QzParameterRow> rows = appendedRows();
    const QzParameterTable table(rows.data(), static_cast<int>(rows.size()));
    checkTable(table);

    const std::int32_t shipped = cParameterTable.getParameterCount();
    EXPECT_EQ(table.getParameterCount(), shipped + cNumOfBands + 1);
    // Appending must not move or change a shipped parameter, so the old indices keep their names
    // and defaults.
    for (std::int32_t i = 0; i < shipped; ++i)
    {
        const QzParameter before = cParameterTable.descriptor(i);
        const QzParameter after = table.descriptor(i);
        ASSERT_STREQ(after.name, before.name) << i;
        ASSERT_EQ(after.defaultValue, before.defaultValue) << i;
    }
    // Names count bands from 1 while indices count from 0, so shipped + 9 is "Test10Level". Only
    // the first band has the default -10, and the 24 bands share the group shipped.
    const struct
    {
        std::int32_t index;
        const char* name;
        int band;
        std::int32_t group;
        float defaultValue;
    } cases[] = {
        {shipped, "Test1Level", 0, shipped, -10.0f},
        {shipped + 9, "Test10Level", 9, shipped, -20.0f},
        {shipped + 23, "Test24Level", 23, shipped, -20.0f},
        {shipped + 24, "TestMode", -1, shipped + 24, 1.0f},
    };
    // isRowAt compares the pattern, not a finished name, and must match it in full: one character
    // fewer or more is refused, as is an index inside the row.
    EXPECT_TRUE(table.isRowAt(shipped, "Test%iLevel"));
    EXPECT_TRUE(table.isRowAt(shipped + 24, "TestMode"));
    EXPECT_FALSE(table.isRowAt(shipped + 1, "Test%iLevel")) << "not the row's first index";
    EXPECT_FALSE(table.isRowAt(shipped, "Test%iLeve"));
    EXPECT_FALSE(table.isRowAt(shipped, "Test%iLevels"));
    EXPECT_FALSE(table.isRowAt(shipped + 25, "TestMode")) << "beyond the rows";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nameOf(table, c.index), c.name);
        EXPECT_EQ(table.bandOf(c.index), c.band);
        EXPECT_EQ(table.groupOf(c.index), c.group);
        EXPECT_EQ(table.descriptor(c.index).defaultValue, c.defaultValue);
    }
}

TEST(QzParameterTable, AppendedRowsWriteAndReadTheirValues)
{
    const std::vector<QzParameterRow> rows = appendedRows();
    const QzParameterTable table(rows.data(), static_cast<int>(rows.size()));
    // The fifth band of the appended row, so the cases also show that a band other than the first
    // reads and writes values.
    const std::int32_t level = cParameterTable.getParameterCount() + 4;
    // Taking the 4 off again gives the row's first index, and the 24 bands after it lead to
    // TestMode.
    const std::int32_t mode = level - 4 + cNumOfBands;
    // A plain number is a fraction of the range: "0.5" gives -60 + 0.5 * 60 = -30, and "1" gives
    // the last mode, "Both". With '#' or a unit it is the real value, so "#-6" is -6. The bottom
    // of the gain range shows as "-oo".
    const struct
    {
        std::int32_t index;
        const char* written;
        const char* shown;
    } cases[] = {
        {level, "-60dB", "-oo"}, {level, "-30dB", "-30.00"}, {level, "0.5", "-30.00"},
        {level, "#-6", "-6.00"}, {mode, "fast", "Fast"},     {mode, "1", "Both"},
        {mode, "0", "Slow"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        float normalised = -1.0f;
        std::string error;
        ASSERT_TRUE(table.readValue(c.index, c.written, QzValueReading(), normalised, error))
            << error;
        EXPECT_EQ(table.formatValue(c.index, table.realValueOf(c.index, normalised)), c.shown);
    }
    float normalised = 0.0f;
    std::string error;
    EXPECT_FALSE(table.readValue(mode, "Medium", QzValueReading(), normalised, error));
    // The refusal has to list the accepted names in their order, so that a user can correct the
    // input.
    EXPECT_NE(error.find("Slow, Fast, Both"), std::string::npos) << error;
    EXPECT_FALSE(table.readValue(level, "3Hz", QzValueReading(), normalised, error));
    // One past the last parameter: readValue must refuse the index even though "0" is a readable
    // value.
    EXPECT_FALSE(table.readValue(mode + 1, "0", QzValueReading(), normalised, error));
}

// The detector extensions' rows: names and numbering after the globals,
// "Off" at their off values, and values written as users write them.
TEST(QzParameterTable, TheDetectorExtensionsShowTheirOffValuesAndReadNumbersAndOff)
{
    EXPECT_EQ(nameOf(cParameterTable, par_RetriggerXFall), "Retrigger1Fall");
    // A literal on purpose: a parameter put in before the extensions would shift this index and
    // fail here.
    EXPECT_EQ(par_RetriggerXFall, 463);
    EXPECT_EQ(nameOf(cParameterTable, par_CrosstalkXWindow + 23), "Crosstalk24Window");
    EXPECT_EQ(nameOf(cParameterTable, par_RingXTime), "Ring1Time");
    EXPECT_EQ(nameOf(cParameterTable, par_RingXNote + 23), "Ring24Note");
    // Ten kinds of 24 bands follow index 463, so the total is 463 + 240 = 703.
    EXPECT_EQ(par_NumOfParams, 463 + 10 * cNumOfBands);
    // "Off", a plain 0 and "#0" all lead to the off value. "#0.5" is a real 0.5, not half the
    // range, while a plain "0.125" for the group is an eighth of 0 to 8 and shows "1". Times are
    // held in seconds, so "4ms" shows "0.004".
    const struct
    {
        std::int32_t index;
        const char* written;
        const char* shown;
    } cases[] = {
        {par_RetriggerXFall + 2, "Off", "Off"},    {par_RetriggerXFall + 2, "0", "Off"},
        {par_RetriggerXFall + 2, "#0", "Off"},     {par_RetriggerXFall + 2, "120dB/s", "120.000"},
        {par_RetriggerXFall + 2, "#0.5", "0.500"}, {par_RearmXRise, "off", "Off"},
        {par_RearmXRise, "3dB", "3.000"},          {par_RearmXTime + 4, "4ms", "0.004"},
        {par_CrosstalkXGroup + 5, "Off", "Off"},   {par_CrosstalkXGroup + 5, "#3", "3"},
        {par_CrosstalkXGroup + 5, "#8", "8"},      {par_CrosstalkXGroup + 5, "0.125", "1"},
        {par_CrosstalkXRatio, "-6dB", "-6.000"},   {par_RingXTime, "Off", "Off"},
        {par_RingXTime + 1, "60ms", "0.060"},      {par_RingXTime + 1, "#0", "Off"},
        {par_RingXFall + 7, "9dB", "9.000"},       {par_RingXNote + 3, "#46", "46"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.written);
        float normalised = -1.0f;
        std::string error;
        ASSERT_TRUE(
            cParameterTable.readValue(c.index, c.written, QzValueReading(), normalised, error))
            << error;
        EXPECT_EQ(
            cParameterTable.formatValue(c.index, cParameterTable.realValueOf(c.index, normalised)),
            c.shown);
    }
    // Every extension is off at its default.
    for (int b = 0; b < cNumOfBands; ++b)
        for (const std::int32_t kind : {par_RetriggerXFall, par_RearmXRise, par_CrosstalkXGroup})
            EXPECT_EQ(cParameterTable.formatValue(
                          kind + b, cParameterTable.descriptor(kind + b).defaultValue),
                      "Off");
    float normalised = 0.0f;
    std::string error;
    // One above the highest group, 8, which the cases accept: a number beyond the range is
    // refused, not pulled back to the end.
    EXPECT_FALSE(
        cParameterTable.readValue(par_CrosstalkXGroup, "#9", QzValueReading(), normalised, error));
}

// The value texts of the shipped rows, as hosts and the editor show them.
TEST(QzParameterTable, WritesTheValueTextsOfEveryStyle)
{
    // Only the very bottom of an output gain shows "-oo": -24 does, -23.99 does not.
    // par_FilterXGain shows the same -24 as a number, so the text depends on the row's style and
    // not on the value alone.
    const struct
    {
        std::int32_t index;
        float real;
        const char* text;
    } cases[] = {
        {par_FilterXType + 3, 0.0f, "Low pass"},       {par_FilterXType, 3.0f, "Notch"},
        {par_FilterXCutoff + 7, 894.427f, "894.427"},  {par_DrumXMIDINoteNumber, 36.0f, "36"},
        {par_MIDIXCompanderGain, -400.0f, "-400"},     {par_BandXState + 23, 1.0f, "On"},
        {par_DrumXUseMIDIVelocity, 0.0f, "Off"},       {par_AudioXOutputGain + 1, -24.0f, "-oo"},
        {par_AudioXOutputGain + 1, -23.99f, "-23.99"}, {par_AudioInputGain, 12.0f, "+12.00"},
        {par_AudioOutputGain, 0.0f, "+0.00"},          {par_AudioOutputMode, 0.0f, "Mute"},
        {par_AudioOutputMode, 2.0f, "Filtered"},       {par_FilterXGain, -24.0f, "-24.000"},
        {par_VelocityScanTime, 0.02f, "0.020"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        // This form of formatValue writes into the caller's array, which must hold cValueTextSize
        // characters; the other tests use the form that returns a string.
        char text[QzParameterTable::cValueTextSize];
        cParameterTable.formatValue(c.index, c.real, text);
        EXPECT_STREQ(text, c.text);
    }
}

} // namespace
