// Text measurement and drawing with the embedded glyph table. A string is
// laid out glyph by glyph at whole-pixel pen positions, so its width is the
// sum of its advances and is exactly the extent drawString uses.
#pragma once

#include "QzFontTable.h"
#include "QzPixelSurface.h"

class QzFont
{
public:
    // The face nearest to the size in pixels with the given face bits
    // (kBoldFace selects bold; kUnderlineFace draws a line under the text;
    // italic has no face of its own and is drawn upright).
    QzFont(int sizePixels, int faceBits);

    int getSize() const { return face->size; }
    int getAscent() const { return face->ascent; }
    int getDescent() const { return face->descent; }
    int getStringWidth(const char* text) const;

    // Draws the text with its pen starting at x and its baseline at y,
    // blending the colour by the glyph coverage, inside the clip rectangle.
    void drawString(QzPixelSurface& surface, const CRect& clip, int x, int baselineY,
                    const char* text, CColor colour) const;

private:
    const QzGlyph& glyphOf(char c) const;

    const QzFontFace* face;
    bool underline;
};

// Blends a colour of the given coverage (0..255, times the colour's alpha)
// over a pixel.
void qzBlendPixel(uint32_t& pixel, CColor colour, unsigned coverage);
