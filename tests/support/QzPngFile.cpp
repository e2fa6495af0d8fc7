/*
 * Converts between surfaces of 32-bit pixels and 8-bit RGB PNG files through libpng, one row at a
 * time. Writing drops the top byte of each pixel and reading sets it to 0xFF, so a round trip
 * keeps the colours but not the alpha. libpng reports errors by jumping back to the setjmp point,
 * which frees its structs, closes the file and returns false.
 */
#include "QzPngFile.h"

#include <png.h>

#include <cstdio>
#include <vector>

bool qzWritePng(const std::string& path, const QzPixelSurface& surface)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_byte> row(static_cast<size_t>(surface.width) * 3);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, surface.width, surface.height, 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < surface.height; ++y)
    {
        for (int x = 0; x < surface.width; ++x)
        {
            const uint32_t p = surface.at(x, y);
            row[x * 3] = png_byte(p >> 16);
            row[x * 3 + 1] = png_byte(p >> 8);
            row[x * 3 + 2] = png_byte(p);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only now, so a failing close also counts as a failed write.
    return std::fclose(file) == 0;
}

bool qzReadPng(const std::string& path, QzPixelSurface& surface)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // These four conversions reduce palette, grey, 16-bit and alpha images to three bytes per
    // pixel, which the loop below relies on. They must precede png_read_update_info, so that the
    // row size asked for later is that of the converted rows.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    const int width = static_cast<int>(png_get_image_width(png, info));
    const int height = static_cast<int>(png_get_image_height(png, info));
    QzPixelSurface image(width, height);
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (int y = 0; y < height; ++y)
    {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x)
            image.at(x, y) = 0xFF000000u | (uint32_t(row[x * 3]) << 16) |
                             (uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // The caller's surface is replaced only after the last row, so a failed read leaves it as it
    // was.
    surface = std::move(image);
    return true;
}
