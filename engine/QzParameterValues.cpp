/*
 * Fills the value tables with their defaults and brings a real value into its parameter's range
 * and step.
 */
#include "QzParameterValues.h"

#include "QzParameterRows.h"

#include <cmath>

QzParameterValues::QzParameterValues()
{
    for (std::int32_t i = 0; i < par_NumOfParams; ++i)
    {
        parameters[i] = cParameterTable.descriptor(i);
        stored[i].store(parameters[i].defaultValue, std::memory_order_relaxed);
        applied[i] = parameters[i].defaultValue;
    }
    for (std::atomic<std::uint32_t>& word : pending)
        word.store(0, std::memory_order_relaxed);
}

float QzParameterValues::conform(std::int32_t index, float real) const
{
    const QzParameter& p = parameters[index];
    // NaN fails every comparison, so the negated test sends it to the minimum.
    double v = real;
    if (!(v >= p.minimum))
        v = p.minimum;
    else if (v > p.maximum)
        v = p.maximum;
    // Halves round up: 2.5 gives 3, -2.5 gives -2.
    if (p.mapping == QzParameter::cMappingInteger)
        v = std::floor(v + 0.5);
    return static_cast<float>(v);
}
