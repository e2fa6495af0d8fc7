// The parameters as rows: each row is either a band kind (one parameter per
// band, cNumOfBands consecutive indices) or one global parameter, and holds
// every fact about it: name, unit, range, mapping, default, and how its value
// is written as text. The indices follow the rows' order: a row's first index
// is the number of parameters in the rows before it, so a row appended at
// the end takes the indices after all others and moves none of them.
//
// Everything here is constant and reads nothing but the rows: any thread,
// no allocation except in readValue.
#pragma once

#include "QzParameter.h"
#include "QzParameterValue.h"

#include <cstdint>
#include <string>

constexpr int cNumOfBands = 24;

// How a real value is written (the plug-in's value text).
enum class QzValueText
{
    Decimal,             // "%.3f" of the value
    WholeNumber,         // "%d" of the value rounded to a whole number
    OnOff,               // "On" unless the rounded value is 0, then "Off"
    Gain,                // "-oo" at the minimum exactly (the audio mutes there), else "%+.2f"
    DecimalOffAtMinimum, // "Off" at the minimum exactly (the setting is off there), else "%.3f"
    Named                // the row's value name for the rounded value (from 0), empty beyond them
};

struct QzParameterRow
{
    bool perBand;
    // A band kind's name holds one "%i" for the band number counted from 1.
    const char* namePattern;
    const char* unit;
    float minimum;
    float maximum;
    float defaultValue;
    // Band 1's default (a global's is defaultValue).
    float firstBandDefault;
    std::int32_t mapping;
    QzValueText text;
    // QzValueText::Named only: the names of the values 0, 1, ...
    const char* const* valueNames;
    int valueNameCount;
};

class QzParameterTable
{
public:
    // The longest value text: it fits the host's 24-byte buffers.
    static constexpr int cValueTextSize = 24;

    constexpr QzParameterTable(const QzParameterRow* rows, int rowCount)
        : rows(rows), rowCount(rowCount), parameterCount(firstIndexOfRow(rowCount))
    {
    }

    constexpr int getRowCount() const { return rowCount; }
    constexpr const QzParameterRow& getRow(int row) const { return rows[row]; }
    constexpr std::int32_t getParameterCount() const { return parameterCount; }
    constexpr bool isValidIndex(std::int32_t index) const
    {
        return index >= 0 && index < parameterCount;
    }

    // The index of band 1 of a band kind's row, or of a global's row; for
    // rowCount, the parameter count.
    constexpr std::int32_t firstIndexOfRow(int row) const
    {
        std::int32_t first = 0;
        for (int r = 0; r < row && r < rowCount; ++r)
            first += rows[r].perBand ? cNumOfBands : 1;
        return first;
    }
    // The row of a parameter; -1 outside the table.
    constexpr int rowOf(std::int32_t index) const
    {
        if (index < 0)
            return -1;
        std::int32_t first = 0;
        for (int r = 0; r < rowCount; ++r)
        {
            first += rows[r].perBand ? cNumOfBands : 1;
            if (index < first)
                return r;
        }
        return -1;
    }
    // The first index of the parameter's row: the par_ enumerator of its
    // band kind, or the global's own index; -1 outside the table.
    constexpr std::int32_t groupOf(std::int32_t index) const
    {
        const int row = rowOf(index);
        return row < 0 ? -1 : firstIndexOfRow(row);
    }
    // The band (0..cNumOfBands - 1) of a band kind's parameter; -1 for a
    // global or outside the table.
    constexpr int bandOf(std::int32_t index) const
    {
        const int row = rowOf(index);
        return row >= 0 && rows[row].perBand ? index - firstIndexOfRow(row) : -1;
    }

    // Whether a row named namePattern begins at firstIndex: the check that a
    // par_ enumerator names its row.
    constexpr bool isRowAt(std::int32_t firstIndex, const char* namePattern) const
    {
        const int row = rowOf(firstIndex);
        if (row < 0 || firstIndexOfRow(row) != firstIndex)
            return false;
        const char* a = rows[row].namePattern;
        const char* b = namePattern;
        for (; *a != 0 && *a == *b; ++a, ++b)
        {
        }
        return *a == *b;
    }

    // The descriptor of a parameter, with its band number in the name and
    // its band's default; a default descriptor outside the table.
    QzParameter descriptor(std::int32_t index) const;
    // Whole steps of an integer parameter (maximum - minimum); 0 for a
    // continuous one or outside the table.
    int steps(std::int32_t index) const;
    // A real value as the parameter takes it: clamped into the range (a value
    // that is not a number becomes the minimum), whole steps for integers.
    float conform(std::int32_t index, float real) const;
    // The real value a normalised value sets: conform of denormalize.
    float realValueOf(std::int32_t index, float normalised) const;
    // The value text of the real value (at most cValueTextSize - 1
    // characters and the end); empty outside the table.
    void formatValue(std::int32_t index, float real, char* text) const;
    std::string formatValue(std::int32_t index, float real) const;
    // Reads a value as a user writes it (see QzParameterValue.h: a
    // normalised number, a real value with the unit or after '#', one of the
    // value texts) into the normalised value that sets it. False with a
    // reason when it cannot be read or the index is outside the table.
    bool readValue(std::int32_t index, const std::string& written, const QzValueReading& reading,
                   float& normalised, std::string& error) const;

private:
    const QzParameterRow* rows;
    int rowCount;
    std::int32_t parameterCount;
};
