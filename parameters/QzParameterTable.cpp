/*
 * Answers questions about a parameter by finding its row with rowOf and reading the facts there;
 * an index without a row gets a neutral result or, in readValue, an error. A normalised value
 * passes through realValueOf, which denormalises and conforms it, and then formatValue, which
 * writes it as text. readValue goes the other way by searching over that same path, so reading and
 * writing share one mapping.
 */
#include "QzParameterTable.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace
{

// Copies at most QzParameterTable::cValueTextSize - 1 characters and ends
// the text.
void copyValueText(char* destination, const char* source)
{
    std::size_t length = std::strlen(source);
    // A 30-character source is cut to 23, which leaves the last of the 24 bytes for the
    // terminator.
    if (length > QzParameterTable::cValueTextSize - 1)
        length = QzParameterTable::cValueTextSize - 1;
    std::memcpy(destination, source, length);
    destination[length] = 0;
}

} // namespace

QzParameter QzParameterTable::descriptor(std::int32_t index) const
{
    const int row = rowOf(index);
    if (row < 0)
        return QzParameter();
    const QzParameterRow& r = rows[row];
    if (!r.perBand)
        return QzParameter(r.minimum, r.maximum, r.defaultValue, r.namePattern, r.unit, r.mapping);
    // Counted from 1 for the name: in a band row whose first index is 24, index 26 is band 3.
    const int band = index - firstIndexOfRow(row) + 1;
    char name[QzParameter::cNameSize];
    std::snprintf(name, sizeof(name), r.namePattern, band);
    return QzParameter(r.minimum, r.maximum, band == 1 ? r.firstBandDefault : r.defaultValue, name,
                       r.unit, r.mapping);
}

int QzParameterTable::steps(std::int32_t index) const
{
    const int row = rowOf(index);
    if (row < 0 || rows[row].mapping != QzParameter::cMappingInteger)
        return 0;
    // Counts the steps between values, not the values: a range of 0 to 4 gives 4 steps but five
    // values.
    return static_cast<int>(rows[row].maximum - rows[row].minimum);
}

float QzParameterTable::conform(std::int32_t index, float real) const
{
    const int row = rowOf(index);
    if (row < 0)
        return 0.0f;
    const QzParameterRow& r = rows[row];
    double v = real;
    // The negated test also catches NaN, for which every comparison is false; v < r.minimum would
    // let it through.
    if (!(v >= r.minimum))
        v = r.minimum;
    else if (v > r.maximum)
        v = r.maximum;
    // Halves round up: 2.5 becomes 3 and -2.5 becomes -2.
    if (r.mapping == QzParameter::cMappingInteger)
        v = std::floor(v + 0.5);
    return static_cast<float>(v);
}

float QzParameterTable::realValueOf(std::int32_t index, float normalised) const
{
    const int row = rowOf(index);
    if (row < 0)
        return 0.0f;
    // Only the range and the mapping take part in the conversion.
    const QzParameterRow& r = rows[row];
    const QzParameter range(r.minimum, r.maximum, r.defaultValue, "", "", r.mapping);
    return conform(index, range.denormalize(normalised));
}

void QzParameterTable::formatValue(std::int32_t index, float v, char* text) const
{
    *text = 0;
    const int row = rowOf(index);
    if (row < 0)
        return;
    const QzParameterRow& r = rows[row];
    const int whole = static_cast<int>(std::floor(v + 0.5));
    char buffer[32];
    switch (r.text)
    {
    case QzValueText::Named:
        std::snprintf(buffer, sizeof(buffer), "%s",
                      whole >= 0 && whole < r.valueNameCount ? r.valueNames[whole] : "");
        break;
    case QzValueText::WholeNumber:
        std::snprintf(buffer, sizeof(buffer), "%d", whole);
        break;
    case QzValueText::OnOff:
        std::snprintf(buffer, sizeof(buffer), "%s", whole != 0 ? "On" : "Off");
        break;
    case QzValueText::Gain:
        // Exact equality works because conform returns a continuous row's minimum unchanged when
        // it clamps to it.
        if (v == r.minimum)
            std::snprintf(buffer, sizeof(buffer), "-oo");
        else
            std::snprintf(buffer, sizeof(buffer), "%+.2f", v);
        break;
    case QzValueText::DecimalOffAtMinimum:
        if (v == r.minimum)
            std::snprintf(buffer, sizeof(buffer), "Off");
        else
            std::snprintf(buffer, sizeof(buffer), "%.3f", v);
        break;
    case QzValueText::Decimal:
    default:
        std::snprintf(buffer, sizeof(buffer), "%.3f", v);
        break;
    }
    copyValueText(text, buffer);
}

std::string QzParameterTable::formatValue(std::int32_t index, float real) const
{
    char text[cValueTextSize];
    formatValue(index, real, text);
    return text;
}

bool QzParameterTable::readValue(std::int32_t index, const std::string& written,
                                 const QzValueReading& reading, float& normalised,
                                 std::string& error) const
{
    // Must come before rows[rowOf(index)] below, since rowOf gives -1 for such an index.
    if (!isValidIndex(index))
    {
        error = "there is no parameter " + std::to_string(index);
        return false;
    }
    // The search sees only finished texts: for a Decimal row in "s", "5ms" becomes 0.005 and
    // matches values shown as "0.005".
    const QzTextAtValue textAt = [this, index](float n)
    { return formatValue(index, realValueOf(index, n)); };
    return findNormalisedForWritten(written, rows[rowOf(index)].unit, textAt, reading, normalised,
                                    error);
}
