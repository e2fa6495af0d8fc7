/*
 * Moves pictures between PNG files and 8-bit RGB through libpng, one row at a time. Both functions
 * set a jump point before any file access by libpng; an error in a later call lands there, where
 * the libpng structures and the file are released and failure is returned.
 */
#include "QzPngRgb.h"

#include <png.h>

#include <cstddef>
#include <cstdio>

QzPngRead qzReadPngRgb(const std::string& path, QzPngRgbImage& image)
{
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return QzPngRead::cannotOpen;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(file);
        return QzPngRead::cannotRead;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    // The conversions must be requested before png_read_update_info, which makes png_get_rowbytes
    // report the converted row size: three bytes a pixel.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_strip_alpha(png);
    png_read_update_info(png, info);
    QzPngRgbImage read;
    read.width = static_cast<int>(png_get_image_width(png, info));
    read.height = static_cast<int>(png_get_image_height(png, info));
    std::vector<png_byte> row(png_get_rowbytes(png, info));
    for (int y = 0; y < read.height; ++y)
    {
        png_read_row(png, row.data(), nullptr);
        // Bytes 0x12, 0x34, 0x56 become 0x00123456.
        for (int x = 0; x < read.width; ++x)
            read.rgb.push_back((std::uint32_t(row[x * 3]) << 16) |
                               (std::uint32_t(row[x * 3 + 1]) << 8) | row[x * 3 + 2]);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    // Handed over only after the last row, so a failure midway leaves the caller's image alone.
    image = std::move(read);
    return QzPngRead::ok;
}

bool qzWritePngRgb(const std::string& path, int width, int height, const std::uint8_t* rgb)
{
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)))
    {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The offset is computed in size_t, as 30000 x 30000 x 3 exceeds a 32-bit int.
    for (int y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<std::size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered data may reach the disk only at fclose, so its result counts as well.
    return std::fclose(file) == 0;
}
