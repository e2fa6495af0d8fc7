/*
 * Saves and loads pixel surfaces as PNG without alpha: writing drops it, reading makes every pixel
 * opaque.
 */
#include "QzPngFile.h"

#include "QzPngRgb.h"

#include <vector>

bool qzWritePng(const std::string& path, const QzPixelSurface& surface)
{
    std::vector<std::uint8_t> rgb;
    rgb.reserve(surface.pixels.size() * 3);
    // Red goes first: 0xFF102030 gives bytes 0x10, 0x20, 0x30.
    for (const std::uint32_t p : surface.pixels)
        rgb.insert(rgb.end(), {std::uint8_t(p >> 16), std::uint8_t(p >> 8), std::uint8_t(p)});
    return qzWritePngRgb(path, surface.width, surface.height, rgb.data());
}

bool qzReadPng(const std::string& path, QzPixelSurface& surface)
{
    QzPngRgbImage image;
    // Failing here leaves the caller's surface untouched, since it is replaced only at the end.
    if (qzReadPngRgb(path, image) != QzPngRead::ok)
        return false;
    QzPixelSurface read(image.width, image.height);
    for (std::size_t i = 0; i < image.rgb.size(); ++i)
        read.pixels[i] = 0xFF000000u | image.rgb[i];
    surface = std::move(read);
    return true;
}
