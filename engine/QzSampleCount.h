// Sample counts from durations: truncated toward zero and held within the
// 32-bit range, so that an absurd rate or time cannot make the conversion
// undefined; 0 for anything not above 0, NaN included.
#pragma once

#include <cstdint>
#include <limits>

inline std::uint32_t qzTruncatedCount(double samples)
{
    if (!(samples > 0.0))
        return 0;
    if (samples >= 4294967295.0)
        return std::numeric_limits<std::uint32_t>::max();
    return static_cast<std::uint32_t>(samples);
}
