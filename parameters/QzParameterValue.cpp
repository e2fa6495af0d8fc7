#include "QzParameterValue.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <vector>

namespace
{

// Probes of the normalised range when looking for a text: integer parameters
// of up to a few hundred steps show every step at least once.
constexpr int cTextProbes = 2000;
constexpr int cMaxListedTexts = 8;

std::string trim(const std::string& s)
{
    std::string::size_type begin = 0;
    std::string::size_type end = s.size();
    while (begin < end && std::isspace(static_cast<unsigned char>(s[begin])))
        ++begin;
    while (end > begin && std::isspace(static_cast<unsigned char>(s[end - 1])))
        --end;
    return s.substr(begin, end - begin);
}

std::string lower(const std::string& s)
{
    std::string out(s);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool sameIgnoringCase(const std::string& a, const std::string& b)
{
    return lower(a) == lower(b);
}

// A number at the start of text; rest is what follows it. Only finite
// numbers count.
bool leadingNumber(const std::string& text, double& number, std::string& rest)
{
    if (text.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (end == text.c_str() || errno == ERANGE || !std::isfinite(v))
        return false;
    number = v;
    rest = text.substr(static_cast<std::string::size_type>(end - text.c_str()));
    return true;
}

std::string numberText(double v)
{
    if (std::isinf(v))
        return v < 0 ? "-oo" : "oo";
    char text[64];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}

} // namespace

bool parseParameterValue(const std::string& written, QzParameterValue& value, std::string& error)
{
    const std::string text = trim(written);
    QzParameterValue parsed;
    if (text.empty())
    {
        error = "the value is empty";
        return false;
    }
    double number = 0.0;
    std::string rest;
    if (text[0] == '#')
    {
        if (!leadingNumber(text.substr(1), number, rest))
        {
            error = "'" + text + "' has no number after '#'";
            return false;
        }
        parsed.kind = QzParameterValue::Real;
        parsed.number = number;
        parsed.unit = trim(rest);
    }
    else if (leadingNumber(text, number, rest))
    {
        parsed.number = number;
        parsed.unit = trim(rest);
        parsed.kind = parsed.unit.empty() ? QzParameterValue::Normalised : QzParameterValue::Real;
    }
    else
    {
        parsed.kind = QzParameterValue::Text;
        parsed.text = text;
    }
    value = parsed;
    return true;
}

bool realValueInUnit(const QzParameterValue& value, const std::string& label, double& real,
                     std::string& error)
{
    const std::string& unit = value.unit;
    if (unit.empty() || sameIgnoringCase(unit, label))
    {
        real = value.number;
        return true;
    }
    if (!label.empty() && unit.size() == label.size() + 1 &&
        sameIgnoringCase(unit.substr(1), label) && (unit[0] == 'k' || unit[0] == 'm'))
    {
        // Dividing keeps 5ms exactly the double that "0.005" parses to.
        real = unit[0] == 'k' ? value.number * 1000.0 : value.number / 1000.0;
        return true;
    }
    if (label.empty())
        error = "unit '" + unit + "' does not fit a parameter without a unit (write #" +
                numberText(value.number) + " for a real value)";
    else
        error = "unit '" + unit + "' does not fit a parameter in '" + label + "'";
    return false;
}

bool parseDisplayNumber(const std::string& text, double& number, int& decimals)
{
    const std::string t = trim(text);
    if (t == "-oo" || t == "-inf" || t == "-Inf")
    {
        number = -std::numeric_limits<double>::infinity();
        decimals = 0;
        return true;
    }
    double v = 0.0;
    std::string rest;
    if (!leadingNumber(t, v, rest))
        return false;
    const std::string numberPart = t.substr(0, t.size() - rest.size());
    const std::string::size_type point = numberPart.find('.');
    int digits = 0;
    if (point != std::string::npos)
        for (std::string::size_type i = point + 1;
             i < numberPart.size() && std::isdigit(static_cast<unsigned char>(numberPart[i])); ++i)
            ++digits;
    number = v;
    decimals = digits;
    return true;
}

// The normalised value in [0, 1] whose shown number is target, found by
// bisection over the value texts (which rise with the value when `rising`,
// else fall); where no value shows target exactly, the neighbour that shows
// the nearer number. An infinite end (infiniteEnd 0 or 1, else -1) is shown
// as "-oo" or as a word and stands for infinity of infiniteSign's sign.
bool searchShownValue(const QzTextAtValue& textAt, double target, bool rising, int infiniteEnd,
                      double infiniteSign, float& normalised, std::string& error)
{
    const float ends[2] = {0.0f, 1.0f};
    // s(n) rises with n; compare with a tolerance well below any shown digit.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(target));
    bool numeric = true;
    auto compareAt = [&](float n) -> int
    {
        double v = 0.0;
        int d = 0;
        if (infiniteEnd >= 0 && n == ends[infiniteEnd])
        {
            // The infinite end, shown as "-oo" or as a word.
            v = infiniteSign * std::numeric_limits<double>::infinity();
        }
        else if (!parseDisplayNumber(textAt(n), v, d))
        {
            numeric = false;
            return 0;
        }
        if (!rising)
            v = -v;
        const double t = rising ? target : -target;
        if (std::fabs(v - t) <= tolerance)
            return 0;
        return v < t ? -1 : 1;
    };
    // Smallest n in [0, 1] with s(n) >= t (atLeast) or largest with s(n) <= t.
    auto edge = [&](bool atLeast) -> float
    {
        float lo = 0.0f;
        float hi = 1.0f;
        if (atLeast ? compareAt(0.0f) >= 0 : compareAt(1.0f) <= 0)
            return atLeast ? 0.0f : 1.0f;
        for (int i = 0; i < 64; ++i)
        {
            const float mid = static_cast<float>((static_cast<double>(lo) + hi) * 0.5);
            if (mid <= lo || mid >= hi)
                break;
            const int c = compareAt(mid);
            if (atLeast ? c >= 0 : c > 0)
                hi = mid;
            else
                lo = mid;
        }
        return atLeast ? hi : lo;
    };
    const float lowerEdge = edge(true);
    const float upperEdge = edge(false);
    if (!numeric)
    {
        error = "its value texts are not all numbers: give one of them or a normalised value";
        return false;
    }
    if (lowerEdge <= upperEdge)
    {
        normalised = static_cast<float>((static_cast<double>(lowerEdge) + upperEdge) * 0.5);
        return true;
    }
    // No value shows target exactly: take the neighbour that shows the nearer
    // number.
    double below = 0.0;
    double above = 0.0;
    int d = 0;
    parseDisplayNumber(textAt(upperEdge), below, d);
    parseDisplayNumber(textAt(lowerEdge), above, d);
    const bool takeAbove =
        std::fabs(above - target) <= std::fabs(below - target) || std::isinf(below);
    normalised = takeAbove ? lowerEdge : upperEdge;
    return true;
}

bool findNormalisedForReal(const QzTextAtValue& textAt, double target, const std::string& unitLabel,
                           float& normalised, std::string& error, bool clampToRange)
{
    int decimals = 0;
    int endDecimals = 0;
    double first = 0.0;
    double last = 0.0;
    std::string firstText = textAt(0.0f);
    std::string lastText = textAt(1.0f);
    bool firstIsNumber = parseDisplayNumber(firstText, first, decimals);
    bool lastIsNumber = parseDisplayNumber(lastText, last, endDecimals);
    int wordEnd = -1;
    // An end shown as a word beside numbers ("Off" where a setting is off at
    // its minimum) is taken as an infinite end, below: the number shown right
    // beside it stands for it.
    if (!firstIsNumber && lastIsNumber)
    {
        double beside = 0.0;
        int d = 0;
        if (parseDisplayNumber(textAt(1e-6f), beside, d) && !std::isinf(beside))
        {
            first = (beside <= last ? -1.0 : 1.0) * std::numeric_limits<double>::infinity();
            firstIsNumber = true;
            wordEnd = 0;
        }
    }
    else if (firstIsNumber && !lastIsNumber)
    {
        double beside = 0.0;
        int d = 0;
        if (parseDisplayNumber(textAt(1.0f - 1e-6f), beside, d) && !std::isinf(beside))
        {
            last = (beside >= first ? 1.0 : -1.0) * std::numeric_limits<double>::infinity();
            lastIsNumber = true;
            wordEnd = 1;
        }
    }
    if (!firstIsNumber || !lastIsNumber)
    {
        error = "its values are texts ('" + trim(firstText) + "' ... '" + trim(lastText) +
                "'), not numbers: give one of them or a normalised value";
        return false;
    }
    // An end shown as infinite ("-oo" for a gain that mutes) stands for the
    // number shown right beside it: a target at or beyond that number is the
    // end itself.
    const float ends[2] = {0.0f, 1.0f};
    const float besideEnds[2] = {1e-6f, 1.0f - 1e-6f};
    double* endValues[2] = {&first, &last};
    int infiniteEnd = -1;
    double infiniteSign = 0.0;
    for (int e = 0; e < 2; ++e)
    {
        if (!std::isinf(*endValues[e]))
            continue;
        int d = 0;
        double beside = 0.0;
        if (!parseDisplayNumber(textAt(besideEnds[e]), beside, d) || std::isinf(beside))
        {
            error = "its values are not shown as numbers";
            return false;
        }
        infiniteEnd = e;
        infiniteSign = *endValues[e] < 0 ? -1.0 : 1.0;
        *endValues[e] = beside;
    }
    if (endDecimals > decimals)
        decimals = endDecimals;
    const bool rising = last >= first;
    const double low = rising ? first : last;
    const double high = rising ? last : first;
    const double halfDigit = 0.5 * std::pow(10.0, -decimals);
    const std::string unit = unitLabel.empty() ? "" : " " + unitLabel;
    // Beyond a word end ("Off") lies only that end: the setting is off there,
    // whatever number is written for it.
    const bool beyondWordEnd = wordEnd >= 0 && (target - *endValues[wordEnd]) * infiniteSign >= 0.0;
    if (!clampToRange && !beyondWordEnd && (target < low - halfDigit || target > high + halfDigit))
    {
        error = "value " + numberText(target) + unit + " is outside its range " +
                trim(rising ? firstText : lastText) + " to " + trim(rising ? lastText : firstText) +
                unit;
        return false;
    }
    if (infiniteEnd >= 0 && (target - *endValues[infiniteEnd]) * infiniteSign >= 0.0)
    {
        normalised = ends[infiniteEnd];
        return true;
    }
    // Beyond the first or last shown number, within its rounding, lies only
    // that end of the range.
    if (target < low)
    {
        normalised = rising ? 0.0f : 1.0f;
        return true;
    }
    if (target > high)
    {
        normalised = rising ? 1.0f : 0.0f;
        return true;
    }

    return searchShownValue(textAt, target, rising, infiniteEnd, infiniteSign, normalised, error);
}

bool findNormalisedForText(const QzTextAtValue& textAt, const std::string& text, float& normalised,
                           std::string& error)
{
    const std::string wanted = lower(trim(text));
    std::vector<std::string> seen;
    bool tooMany = false;
    int runStart = -1;
    int runEnd = -1;
    for (int k = 0; k <= cTextProbes; ++k)
    {
        const float n = static_cast<float>(static_cast<double>(k) / cTextProbes);
        const std::string shown = trim(textAt(n));
        if (lower(shown) == wanted)
        {
            if (runStart < 0)
                runStart = k;
            runEnd = k;
        }
        else if (runStart >= 0)
        {
            break;
        }
        if (seen.empty() || seen.back() != shown)
        {
            if (static_cast<int>(seen.size()) < cMaxListedTexts)
                seen.push_back(shown);
            else
                tooMany = true;
        }
    }
    if (runStart >= 0)
    {
        normalised = static_cast<float>(static_cast<double>(runStart + runEnd) * 0.5 / cTextProbes);
        return true;
    }
    if (tooMany)
    {
        error = "no value shows '" + trim(text) +
                "': give a normalised value 0..1 or a real value with its unit";
        return false;
    }
    std::string list;
    for (const std::string& s : seen)
        list += (list.empty() ? "" : ", ") + s;
    error = "no value shows '" + trim(text) + "' (its values: " + list + ")";
    return false;
}

bool findNormalisedForWritten(const std::string& written, const std::string& label,
                              const QzTextAtValue& textAt, const QzValueReading& reading,
                              float& normalised, std::string& error)
{
    QzParameterValue value;
    if (!parseParameterValue(written, value, error))
        return false;
    if (value.kind == QzParameterValue::Normalised && reading.plainNumberIsReal)
        value.kind = QzParameterValue::Real;
    switch (value.kind)
    {
    case QzParameterValue::Normalised:
        if (reading.clampToRange || (value.number >= 0.0 && value.number <= 1.0))
        {
            normalised = static_cast<float>(std::min(1.0, std::max(0.0, value.number)));
            return true;
        }
        error = "normalised values lie in 0..1; write a real value with its unit" +
                (label.empty() ? std::string(" or after '#'") : " '" + label + "'");
        return false;
    case QzParameterValue::Real:
    {
        double real = 0.0;
        if (!realValueInUnit(value, label, real, error))
            return false;
        if (findNormalisedForReal(textAt, real, label, normalised, error, reading.clampToRange))
            return true;
        // A number among word texts ("Off", "1", "2", ...) is one of them.
        const std::string t = trim(written);
        std::string textError;
        return !t.empty() && findNormalisedForText(textAt, t[0] == '#' ? trim(t.substr(1)) : t,
                                                   normalised, textError);
    }
    case QzParameterValue::Text:
        return findNormalisedForText(textAt, value.text, normalised, error);
    }
    return false;
}
