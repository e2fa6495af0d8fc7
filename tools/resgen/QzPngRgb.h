// PNG files as 8-bit RGB pixels, read and written with libpng: the
// resource compiler embeds images read so, and the tests and tools that
// show or compare what the toolkit renders read and write their pictures
// through it. Nothing here depends on the toolkit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct QzPngRgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> rgb; // 0x00RRGGBB, row by row from the top
};

enum class QzPngRead
{
    ok,
    cannotOpen, // the file cannot be opened
    cannotRead  // it is no PNG libpng can read, or it ends early
};

// Any PNG as RGB: palettes and grey expanded, 16 bits a channel stripped to
// 8, alpha dropped. On failure `image` is left as it was.
QzPngRead qzReadPngRgb(const std::string& path, QzPngRgbImage& image);

// Writes an 8-bit RGB PNG from `rgb` (3 bytes a pixel, row by row from the
// top); false if the file cannot be written.
bool qzWritePngRgb(const std::string& path, int width, int height, const std::uint8_t* rgb);
