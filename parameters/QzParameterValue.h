// What a user writes for a parameter (on the converter's command line, in
// the editor's value field), and how it is turned into the normalised value
// the plug-in takes. The plug-in's value texts are the only knowledge of its
// scales: a real value is found by searching the normalised range for the
// text that shows it, so the tools work with the plug-in's own mapping and
// need no copy of it.
#pragma once

#include <functional>
#include <string>

struct QzParameterValue
{
    enum Kind
    {
        Normalised, // a plain number, 0 to 1
        Real,       // a number in the parameter's unit: with the unit, or after '#'
        Text        // anything else: one of the parameter's value texts
    };
    Kind kind = Normalised;
    double number = 0.0;
    // The unit the user wrote after the number, as written; empty after '#'.
    std::string unit;
    std::string text;
};

// Splits a value as written. Returns false with a reason for a value that is
// empty or a '#' without a number.
bool parseParameterValue(const std::string& written, QzParameterValue& value, std::string& error);

// The real value in the parameter's own unit: the number scaled by a k or m
// prefix when the written unit is the label with that prefix. Returns false
// with a reason when the unit does not belong to the parameter.
bool realValueInUnit(const QzParameterValue& value, const std::string& label, double& real,
                     std::string& error);

// Reads the number a value text shows, ignoring trailing text; "-oo" is minus
// infinity. decimals receives the digits after the decimal point. False for a
// text that shows no number.
bool parseDisplayNumber(const std::string& text, double& number, int& decimals);

// Sets the parameter to a normalised value and returns its value text.
typedef std::function<std::string(float)> QzTextAtValue;

// The normalised value whose text shows the real value target, for a
// parameter whose texts rise or fall monotonically with the value: the middle
// of the values showing target exactly, else the value showing the nearest
// number. An end shown as infinite (a gain's "-oo") counts as the number shown
// beside it, and a target there gives that end. A target beyond the first or
// last shown number by less than half its last digit gives that end too (the
// texts can tell no more); further beyond it is refused. unitLabel is only
// used in messages.
// With clampToRange, a target beyond the range by any amount gives the
// nearer end instead of a refusal.
bool findNormalisedForReal(const QzTextAtValue& textAt, double target, const std::string& unitLabel,
                           float& normalised, std::string& error, bool clampToRange = false);

// The normalised value showing text (compared without regard to case and
// surrounding blanks): the middle of the first run of values that show it.
bool findNormalisedForText(const QzTextAtValue& textAt, const std::string& text, float& normalised,
                           std::string& error);

// How a written value is read beyond parseParameterValue's forms.
struct QzValueReading
{
    // A plain number is a real value in the parameter's unit (as after '#'),
    // not a normalised one: in a field that shows the value in its unit.
    bool plainNumberIsReal = false;
    // Values beyond the range give its nearer end instead of a refusal.
    bool clampToRange = false;
};

// The normalised value for a written value of a parameter whose unit label
// is label and whose texts textAt gives: a normalised number as it is, a
// real value through findNormalisedForReal, a text through
// findNormalisedForText. False with a reason when it cannot be read.
bool findNormalisedForWritten(const std::string& written, const std::string& label,
                              const QzTextAtValue& textAt, const QzValueReading& reading,
                              float& normalised, std::string& error);
