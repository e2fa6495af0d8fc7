// Values of the tools' options as users write them: whole numbers in a
// range, and quantities with their units ("8ms", "6dB"). Each reader checks
// the whole text; the option's own message says what it needs.
#pragma once

#include <string>
#include <vector>

// A unit a quantity may be written in, and its factor to the option's base
// unit ("ms" 0.001 for an option in seconds).
struct QzUnit
{
    const char* text;
    double factor;
};

class QzOptionValue
{
public:
    // The units of one kind of quantity. Where a unit may be left out, a
    // plain number is in the base unit.
    struct Units
    {
        std::vector<QzUnit> units;
        bool required = false;
    };

    enum class Quantity
    {
        Read,
        NotANumber, // not a finite number, or a unit of another kind
        WithoutUnit // a number where its unit is required
    };

    static const Units& seconds();  // ms or s, a plain number in seconds
    static const Units& decibels(); // dB, a plain number in dB

    // A whole number from low to high; else error is "OPTION needs a whole
    // number from LOW to HIGH, got 'TEXT'".
    static bool readWhole(const std::string& option, const std::string& text, long low, long high,
                          long& value, std::string& error);

    // A number followed by one of the units (or none, where that is
    // allowed), in the base unit.
    static Quantity readQuantity(const std::string& text, const Units& units, double& value);

    // The one-line reason for a number without its unit: "OPTION: 'TEXT'
    // is a number without its unit (ms or s)".
    static std::string withoutUnit(const std::string& option, const std::string& text,
                                   const Units& units);
};
