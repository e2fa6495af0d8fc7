// Where a rise to a peak starts: the earliest frame before the peak from
// which the level stays above a fraction (a tenth, unless said otherwise) of
// the way from the floor (the lowest level between the first frame and the
// peak) to the peak.
#pragma once

#include <algorithm>
#include <cstdint>

// How far from the floor to the peak a rise must have come.
constexpr float cRiseFraction = 0.1f;

// level(f) gives the level at frame f for f in [first, peak]. Returns the
// start of the rise, or first - 1 when the level never rises above its floor.
template <class Level>
std::int64_t qzRiseStart(const Level& level, std::int64_t first, std::int64_t peak,
                         float fraction = cRiseFraction)
{
    const float top = level(peak);
    float floor = top;
    for (std::int64_t f = first; f <= peak; ++f)
        floor = std::min(floor, level(f));
    if (!(top > floor))
        return first - 1;
    const float threshold = floor + fraction * (top - floor);
    std::int64_t start = peak;
    while (start > first && level(start - 1) > threshold)
        --start;
    return start;
}

inline long qzRiseStartOf(const float* level, long first, long peak, float fraction = cRiseFraction)
{
    return static_cast<long>(
        qzRiseStart([level](std::int64_t f) { return level[f]; }, first, peak, fraction));
}
