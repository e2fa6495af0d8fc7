/*
 * Reads numbers that must carry a unit. Both parsers first try the whole text as a plain number,
 * only to give a missing unit its own message, then cut the unit off and parse the rest. The
 * result is written only on success, the reason only on failure.
 */
#include "QzUnitNumber.h"

#include "QzNumberText.h"

namespace
{

// True only when something stands before the end, so a bare "dB" is not a number with a unit.
bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() > end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

} // namespace

bool qzParseTime(const std::string& text, double& seconds, std::string& reason)
{
    double value = 0.0;
    if (qzParseNumber(text, value))
    {
        reason = "'" + text + "' has no unit: write the time in ms or s (" + text + "ms)";
        return false;
    }
    double scale = 1.0;
    std::string number = text;
    // "ms" is tested before "s", as "8ms" ends in both: it becomes 8 times 0.001, or 0.008
    // seconds.
    if (endsWith(text, "ms"))
    {
        scale = 0.001;
        number.resize(text.size() - 2);
    }
    else if (endsWith(text, "s"))
        number.resize(text.size() - 1);
    else
        number.clear();
    if (!qzParseNumber(number, value))
    {
        reason = "'" + text + "' is no time: write a number and its unit, ms or s (8ms, 0.5s)";
        return false;
    }
    seconds = value * scale;
    return true;
}

bool qzParseLevel(const std::string& text, double& decibels, std::string& reason)
{
    double value = 0.0;
    if (qzParseNumber(text, value))
    {
        reason = "'" + text + "' has no unit: write the level in dB (" + text + "dB)";
        return false;
    }
    if (!endsWith(text, "dB") || !qzParseNumber(text.substr(0, text.size() - 2), value))
    {
        reason = "'" + text + "' is no level: write a number and its unit, dB (6dB)";
        return false;
    }
    decibels = value;
    return true;
}
