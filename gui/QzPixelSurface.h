// A 32-bit pixel buffer, 0xAARRGGBB per pixel (alpha 0xFF), rows top to
// bottom. The renderer draws into it on every platform; the native windows
// show it as it is.
#pragma once

#include "QzGuiTypes.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct QzPixelSurface
{
    QzPixelSurface() = default;
    // A negative size counts as 0.
    QzPixelSurface(int width, int height, uint32_t fill = 0xFFFFFFFFu)
        : width(width > 0 && height > 0 ? width : 0), height(width > 0 && height > 0 ? height : 0),
          pixels(static_cast<size_t>(this->width) * static_cast<size_t>(this->height), fill)
    {
    }
    uint32_t& at(int x, int y) { return pixels[static_cast<size_t>(y) * width + x]; }
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
    CRect bounds() const { return CRect(0, 0, width, height); }

    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;
};

inline uint32_t qzPixelOf(const CColor& c)
{
    return 0xFF000000u | (uint32_t(c.red) << 16) | (uint32_t(c.green) << 8) | c.blue;
}
