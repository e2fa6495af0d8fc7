// A small random generator of the drum generators' own keeps every recording
// identical on every machine: the standard distributions are not specified
// bit for bit.
#pragma once

#include <cstdint>

class QzRandom
{
public:
    explicit QzRandom(std::uint64_t seed) : state(seed) {}

    std::uint64_t next()
    {
        // splitmix64
        std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [low, high).
    double uniform(double low, double high)
    {
        return low + (high - low) * static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0);
    }

    // Uniform whole number in [low, high].
    int integer(int low, int high)
    {
        return low + static_cast<int>(next() % static_cast<std::uint64_t>(high - low + 1));
    }

    bool chance(double probability) { return uniform(0.0, 1.0) < probability; }

private:
    std::uint64_t state;
};
