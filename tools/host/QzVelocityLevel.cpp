#include "QzVelocityLevel.h"

#include <algorithm>
#include <cmath>

double QzVelocityLevel::levelOf(std::vector<int> velocities)
{
    if (velocities.empty())
        return 0.0;
    std::sort(velocities.begin(), velocities.end());
    // Three quarters of the way from the lowest to the highest, in steps
    // of one velocity: from 4 (n - 1) / 4 whole quarters, and the rest.
    const std::size_t quarters = 3 * (velocities.size() - 1);
    const std::size_t below = quarters / 4;
    const double fraction = static_cast<double>(quarters % 4) / 4.0;
    if (fraction == 0.0)
        return velocities[below];
    return velocities[below] + fraction * (velocities[below + 1] - velocities[below]);
}

int QzVelocityLevel::shiftFor(const std::vector<int>& velocities, double level)
{
    if (velocities.size() < cMinimumNotes || !(level >= 1.0 && level <= 127.0))
        return 0;
    return static_cast<int>(std::lround(level - levelOf(velocities)));
}

int QzVelocityLevel::shifted(int velocity, int shift)
{
    return std::min(127, std::max(1, velocity + shift));
}
