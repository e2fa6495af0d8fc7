/*
 * Reads option values on top of the number parsers in QzNumberText.h. readWhole words its own
 * error, whereas readQuantity only returns a result code and leaves the message to the caller, who
 * can get the one for a missing unit from withoutUnit.
 */
#include "QzOptionValue.h"

#include "QzNumberText.h"

const QzOptionValue::Units& QzOptionValue::seconds()
{
    static const Units units{{{"ms", 0.001}, {"s", 1.0}}, false};
    return units;
}

const QzOptionValue::Units& QzOptionValue::decibels()
{
    static const Units units{{{"dB", 1.0}}, false};
    return units;
}

bool QzOptionValue::readWhole(const std::string& option, const std::string& text, long low,
                              long high, long& value, std::string& error)
{
    if (qzParseInteger(text, low, high, value))
        return true;
    error = option + " needs a whole number from " + std::to_string(low) + " to " +
            std::to_string(high) + ", got '" + text + "'";
    return false;
}

QzOptionValue::Quantity QzOptionValue::readQuantity(const std::string& text, const Units& units,
                                                    double& value)
{
    // The longest unit that ends the text, so that "ms" is not read as "s".
    const QzUnit* unit = nullptr;
    // Zero stands for no unit found; the whole text then goes to the number parser, which is how a
    // unit of another kind is refused.
    std::size_t unitLength = 0;
    for (const QzUnit& candidate : units.units)
    {
        const std::string name = candidate.text;
        // The text must be longer than the unit, so that something is left to be the number.
        if (name.size() > unitLength && text.size() > name.size() &&
            text.compare(text.size() - name.size(), name.size(), name) == 0)
        {
            unit = &candidate;
            unitLength = name.size();
        }
    }
    double number = 0.0;
    if (!qzParseNumber(text.substr(0, text.size() - unitLength), number))
        return Quantity::NotANumber;
    if (unit == nullptr && units.required)
        return Quantity::WithoutUnit;
    // "8ms" gives 8 * 0.001 = 0.008. On the other results value is left untouched.
    value = number * (unit != nullptr ? unit->factor : 1.0);
    return Quantity::Read;
}

std::string QzOptionValue::withoutUnit(const std::string& option, const std::string& text,
                                       const Units& units)
{
    std::string names;
    // Two units are joined as "ms or s", three as "a, b or c".
    for (std::size_t u = 0; u < units.units.size(); ++u)
        names += std::string(u == 0                        ? ""
                             : u + 1 == units.units.size() ? " or "
                                                           : ", ") +
                 units.units[u].text;
    return option + ": '" + text + "' is a number without its unit (" + names + ")";
}
