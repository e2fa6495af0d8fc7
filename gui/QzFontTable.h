// The embedded glyph table: DejaVu Sans regular and bold rasterised at build
// time (by qz_resgen) at the standard font sizes, printable ASCII only.
#pragma once

#include <cstdint>

struct QzGlyph
{
    int16_t advance; // pen advance in pixels
    int16_t left;    // left edge of the coverage bitmap from the pen
    int16_t top;     // top edge of the coverage bitmap above the baseline
    uint16_t width;
    uint16_t height;
    uint32_t offset; // first coverage byte in qzFontCoverage
};

struct QzFontFace
{
    int size;
    bool bold;
    int ascent;
    int descent;
    const QzGlyph* glyphs; // characters 32 to 126
};

constexpr int cQzFirstGlyph = 32;
constexpr int cQzLastGlyph = 126;

extern const uint8_t* const qzFontCoverage;
extern const QzFontFace qzFontFaces[];
extern const int qzNumFontFaces;
