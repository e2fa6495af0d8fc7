/*
 * Converts a parameter between its real value and the 0 to 1 scale. The constructor orders the
 * range and puts the default inside it, and both conversions rely on that order when they clamp.
 * They compute in double and round to float only on return; a mapping that is neither logarithmic
 * nor integer is treated as linear.
 */
#include "QzParameter.h"

#include <cmath>
#include <cstring>

namespace
{

void copyCut(char* destination, const char* source, std::size_t size)
{
    std::size_t length = source != nullptr ? std::strlen(source) : 0;
    // One place is kept for the end, so a 40-character name in a field of 33 keeps 32. The size
    // must be at least 1.
    if (length > size - 1)
        length = size - 1;
    std::memset(destination, 0, size);
    if (length > 0)
        std::memcpy(destination, source, length);
}

} // namespace

QzParameter::QzParameter()
    : minimum(0.0f), maximum(1.0f), defaultValue(0.0f), mapping(cMappingLinear)
{
    std::memset(name, 0, sizeof(name));
    std::memset(unit, 0, sizeof(unit));
}

QzParameter::QzParameter(float minimum, float maximum, float defaultValue, const char* name,
                         const char* unit, std::int32_t mapping)
    : minimum(minimum), maximum(maximum), defaultValue(defaultValue), mapping(mapping)
{
    // The parameters hide the members of the same name, hence this->. The swap must come before
    // the default is clamped against the range.
    if (this->minimum > this->maximum)
    {
        const float swapped = this->minimum;
        this->minimum = this->maximum;
        this->maximum = swapped;
    }
    if (this->defaultValue < this->minimum)
        this->defaultValue = this->minimum;
    else if (this->defaultValue >= this->maximum)
        this->defaultValue = this->maximum;
    copyCut(this->name, name, sizeof(this->name));
    copyCut(this->unit, unit, sizeof(this->unit));
}

float QzParameter::normalize(float value) const
{
    double v = value;
    if (!(v >= minimum)) // also catches a value that is not a number
        v = minimum;
    else if (v >= maximum)
        v = maximum;

    if (mapping == cMappingLogarithmic)
    {
        // Equal ratios take equal distances: in 40 to 20000, the value 2000 gives log(50) /
        // log(500), about 0.63.
        if (minimum != 0.0f)
            return static_cast<float>(std::log(v / minimum) /
                                      std::log(static_cast<double>(maximum) / minimum));
        return static_cast<float>(std::log(v) / std::log(static_cast<double>(maximum)));
    }
    if (mapping == cMappingInteger)
        v = std::floor(v + 0.5);
    // A range of a single value would divide by zero below.
    if (maximum == minimum)
        return 0.0f;
    return static_cast<float>((v - minimum) / (static_cast<double>(maximum) - minimum));
}

float QzParameter::denormalize(float normalised) const
{
    double n = normalised;
    if (!(n >= 0.0)) // also catches a value that is not a number
        n = 0.0;
    else if (n >= 1.0)
        n = 1.0;

    if (mapping == cMappingLogarithmic)
    {
        // The inverse of the logarithm in normalize: 0.5 in 40 to 20000 gives 40 * sqrt(500),
        // about 894.
        if (minimum != 0.0f)
            return static_cast<float>(minimum *
                                      std::pow(static_cast<double>(maximum) / minimum, n));
        return static_cast<float>(std::pow(static_cast<double>(maximum), n));
    }
    double real = minimum + n * (static_cast<double>(maximum) - minimum);
    // Halves go up: 0.5 in 0 to 3 is 1.5 and becomes 2, which normalize turns into about 0.667,
    // not back into 0.5.
    if (mapping == cMappingInteger)
        real = std::floor(real + 0.5);
    return static_cast<float>(real);
}
