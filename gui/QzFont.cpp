/*
 * Picks an embedded face once, at construction, then measures and draws strings with it. Both
 * walks over a string go through the same glyph lookup, which replaces characters the table lacks.
 * Drawing clips pixel by pixel and mixes each glyph's coverage into the surface.
 */
#include "QzFont.h"

#include <cstdlib>

int qzStandardFontSize(int font)
{
    static const int sizes[kNumStandardFonts] = {12, 18, 14, 12, 11, 10, 9, 13};
    return font >= 0 && font < kNumStandardFonts ? sizes[font] : sizes[kNormalFont];
}

// Starts on the first face so that the pointer stays valid even when no face has the wanted
// weight. On equal distances the earlier face wins.
QzFont::QzFont(int sizePixels, int faceBits)
    : face(&qzFontFaces[0]), underline(faceBits & kUnderlineFace)
{
    const bool bold = (faceBits & kBoldFace) != 0;
    int best = -1;
    for (int i = 0; i < qzNumFontFaces; ++i)
    {
        if (qzFontFaces[i].bold != bold)
            continue;
        const int distance = std::abs(qzFontFaces[i].size - sizePixels);
        if (best < 0 || distance < best)
        {
            best = distance;
            face = &qzFontFaces[i];
        }
    }
}

const QzGlyph& QzFont::glyphOf(char c) const
{
    // Plain char may be signed; the cast keeps bytes above 127 from becoming negative. Each such
    // byte draws one '?', so a two-byte UTF-8 character shows two.
    const unsigned char u = static_cast<unsigned char>(c);
    if (u < cQzFirstGlyph || u > cQzLastGlyph)
        return face->glyphs['?' - cQzFirstGlyph];
    return face->glyphs[u - cQzFirstGlyph];
}

int QzFont::getStringWidth(const char* text) const
{
    int width = 0;
    for (const char* c = text; *c != 0; ++c)
        width += glyphOf(*c).advance;
    return width;
}

void qzBlendPixel(uint32_t& pixel, CColor colour, unsigned coverage)
{
    const unsigned a = coverage * colour.alpha / 255;
    if (a == 0)
        return;
    const unsigned r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    // Adding 127 rounds to nearest. Black with coverage 128 and alpha 128 gives a = 64, turning a
    // white channel into 191.
    const unsigned nr = (colour.red * a + r * (255 - a) + 127) / 255;
    const unsigned ng = (colour.green * a + g * (255 - a) + 127) / 255;
    const unsigned nb = (colour.blue * a + b * (255 - a) + 127) / 255;
    pixel = 0xFF000000u | (nr << 16) | (ng << 8) | nb;
}

void QzFont::drawString(QzPixelSurface& surface, const CRect& clipRect, int x, int baselineY,
                        const char* text, CColor colour) const
{
    CRect clip = clipRect;
    // The surface's at() checks no bounds, so this intersection is what keeps writes inside the
    // buffer.
    clip.bound(surface.bounds());
    int pen = x;
    for (const char* c = text; *c != 0; ++c)
    {
        const QzGlyph& g = glyphOf(*c);
        const uint8_t* coverage = qzFontCoverage + g.offset;
        const int left = pen + g.left, top = baselineY - g.top;
        for (int row = 0; row < g.height; ++row)
        {
            const int y = top + row;
            if (y < clip.top || y >= clip.bottom)
                continue;
            for (int col = 0; col < g.width; ++col)
            {
                const int px = left + col;
                if (px >= clip.left && px < clip.right)
                    qzBlendPixel(surface.at(px, y), colour, coverage[row * g.width + col]);
            }
        }
        pen += g.advance;
    }
    if (underline)
    {
        // Runs from the start to the final pen position, spaces included.
        const int y = baselineY + 1;
        if (y >= clip.top && y < clip.bottom)
            for (int px = x; px < pen; ++px)
                if (px >= clip.left && px < clip.right)
                    qzBlendPixel(surface.at(px, y), colour, 255);
    }
}
