// Whole numbers and numbers from command-line and file texts: the whole text
// must be the number, without range errors.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

// A whole number from low to high.
inline bool qzParseInteger(const std::string& text, long low, long high, long& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || end == text.c_str() || *end != '\0' || v < low || v > high)
        return false;
    value = v;
    return true;
}

// A finite number.
inline bool qzParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (errno != 0 || end == text.c_str() || *end != '\0' || !std::isfinite(v))
        return false;
    value = v;
    return true;
}
