// Where a text's pixels are: the text drawn alone in black on white, placed
// as CDrawContext::drawString places it in a rectangle, either cut at a clip
// rectangle as a view draws it or with nothing cutting it. Comparing the two
// tells whether the text is cut; the uncut box tells what it must not touch.
#pragma once

#include "QzFont.h"
#include "QzGuiTypes.h"
#include "QzPixelSurface.h"

#include <algorithm>
#include <ostream>

// The bounding box of the pixels that differ from white; empty for none.
inline CRect qzInkBox(const QzPixelSurface& surface)
{
    CRect box(surface.width, surface.height, 0, 0);
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            if (surface.at(x, y) != 0xFFFFFFFFu)
            {
                box.left = std::min<CCoord>(box.left, x);
                box.top = std::min<CCoord>(box.top, y);
                box.right = std::max<CCoord>(box.right, x + 1);
                box.bottom = std::max<CCoord>(box.bottom, y + 1);
            }
    return box.isEmpty() ? CRect() : box;
}

// The ink of text in font (a kit font id) and face, placed in place with
// align, on a surface of width x height, cut at clip (null: only at the
// surface's edges).
inline CRect qzTextInk(const char* text, int font, int face, const CRect& place,
                       CHoriTxtAlign align, const CRect* clip, int width, int height)
{
    QzPixelSurface surface(width, height, 0xFFFFFFFFu);
    const QzFont f(qzStandardFontSize(font), face);
    const int textWidth = f.getStringWidth(text);
    int x = place.left;
    if (align == kCenterText)
        x = place.left + (place.width() - textWidth) / 2;
    else if (align == kRightText)
        x = place.right - textWidth;
    const int textHeight = f.getAscent() + f.getDescent();
    const int baseline = place.top + (place.height() - textHeight) / 2 + f.getAscent();
    CRect cut = clip != nullptr ? *clip : surface.bounds();
    cut.bound(surface.bounds());
    f.drawString(surface, cut, x, baseline, text, kBlackCColor);
    return qzInkBox(surface);
}

inline bool qzIntersects(CRect a, const CRect& b)
{
    return !a.bound(b).isEmpty();
}

inline CRect qzGrown(const CRect& r, CCoord by)
{
    return CRect(r.left - by, r.top - by, r.right + by, r.bottom + by);
}
