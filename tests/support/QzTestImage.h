// The test image that qz_resgen makes and the toolkit's tests embed as
// bitmap cTestImageId: 24 x 16 pixels; the left half is white (the
// transparent colour) with a red square at x 2..9, y 4..11; the right half
// is a grey ramp whose pixel (12 + i, y) is 10 * i + y in every channel.
#pragma once

#include <cstdint>

constexpr long cTestImageId = 900;
constexpr int cTestImageWidth = 24;
constexpr int cTestImageHeight = 16;

inline uint32_t testImagePixel(int x, int y)
{
    if (x >= 12)
    {
        const uint32_t v = uint32_t(10 * (x - 12) + y);
        return 0xFF000000u | (v << 16) | (v << 8) | v;
    }
    return (x >= 2 && x < 10 && y >= 4 && y < 12) ? 0xFFFF0000u : 0xFFFFFFFFu;
}
