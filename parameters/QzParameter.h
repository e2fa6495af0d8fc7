// Descriptor of one automatable parameter: range and default in real units,
// name, unit label and the mapping between the real value and the normalised
// 0..1 value that hosts see.
#pragma once

#include <cstdint>

class QzParameter
{
public:
    static constexpr std::int32_t cMappingLinear = 0;
    static constexpr std::int32_t cMappingLogarithmic = 1;
    static constexpr std::int32_t cMappingInteger = 2;

    static constexpr int cNameSize = 33;
    static constexpr int cUnitSize = 17;

    QzParameter();
    // A minimum above the maximum is swapped with it; the default is clamped
    // into the range; name and unit are cut to their field sizes.
    QzParameter(float minimum, float maximum, float defaultValue, const char* name,
                const char* unit, std::int32_t mapping);
    virtual ~QzParameter() = default;

    QzParameter(const QzParameter&) = default;
    QzParameter& operator=(const QzParameter&) = default;

    // Real value (clamped into the range) to 0..1.
    float normalize(float value) const;
    // 0..1 (clamped) to the real value; integer mappings snap to whole steps.
    float denormalize(float normalised) const;

    float minimum;
    float maximum;
    float defaultValue;
    char name[cNameSize];
    char unit[cUnitSize];
    std::int32_t mapping;
};
