/*
 * Draws lines, rectangles, text and bitmap pixels straight into a QzPixelSurface. Output is cut at
 * clipRect, and the area it covered is united into drawnArea until takeDrawnArea hands that over
 * and empties it. Lines run from the pen to a point and leave the pen there; drawRect is built
 * from four of them.
 */
#include "CDrawContext.h"

#include "CFrame.h"

#include <cstdlib>

CDrawContext::CDrawContext(CFrame* frame, QzPixelSurface* surface)
    : frame(frame), surface(surface), clipRect(surface->bounds()),
      font(qzStandardFontSize(kNormalFont), kNormalFace)
{
}

void CDrawContext::setClipRect(const CRect& clip)
{
    clipRect = clip;
    // Keeping the clip inside the surface is what lets the pixel loops index it without checks of
    // their own.
    clipRect.bound(surface->bounds());
}

void CDrawContext::resetClipRect()
{
    clipRect = surface->bounds();
}

void CDrawContext::markDrawn(const CRect& rect)
{
    CRect r = rect;
    r.bound(clipRect);
    drawnArea.unite(r);
}

CRect CDrawContext::takeDrawnArea()
{
    const CRect area = drawnArea;
    drawnArea = CRect();
    return area;
}

void CDrawContext::plot(int x, int y)
{
    // A pixel square of the line width centred on (x, y).
    const int before = (lineWidth - 1) / 2;
    // An even width reaches one pixel further right and down: at x = 5, width 2 covers 5 and 6,
    // width 3 covers 4 to 6.
    const CRect dot(x - before, y - before, x - before + lineWidth, y - before + lineWidth);
    CRect r = dot;
    r.bound(clipRect);
    const uint32_t p = qzPixelOf(frameColour);
    for (int py = r.top; py < r.bottom; ++py)
        for (int px = r.left; px < r.right; ++px)
            surface->at(px, py) = p;
    drawnArea.unite(r);
}

void CDrawContext::lineTo(const CPoint& point)
{
    int x0 = pen.x, y0 = pen.y;
    const int x1 = point.x, y1 = point.y;
    const int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Bresenham's line, with dy held negative so that one loop serves all directions. From (0, 0)
    // to (4, 2) the error starts at 4 - 2 = 2 and the points are (0, 0), (1, 1), (2, 1), (3, 2),
    // (4, 2).
    int error = dx + dy;
    int step = 0;
    while (true)
    {
        // Dashes of four pixels on, four off.
        if (lineStyle == kLineSolid || (step / 4) % 2 == 0)
            plot(x0, y0);
        ++step;
        // Tested after plotting, so the end point belongs to the line and a line of no length
        // still gives one dot.
        if (x0 == x1 && y0 == y1)
            break;
        // Taken once, so that both tests see the error from before this step; a diagonal move
        // passes both.
        const int e2 = 2 * error;
        if (e2 >= dy)
        {
            error += dy;
            x0 += sx;
        }
        if (e2 <= dx)
        {
            error += dx;
            y0 += sy;
        }
    }
    pen = point;
}

void CDrawContext::drawRect(const CRect& rect)
{
    if (rect.isEmpty())
        return;
    const CPoint saved = pen;
    // Right and bottom are exclusive, hence the - 1: a rectangle from 0 to 10 has its sides at x =
    // 0 and x = 9.
    moveTo(CPoint(rect.left, rect.top));
    lineTo(CPoint(rect.right - 1, rect.top));
    lineTo(CPoint(rect.right - 1, rect.bottom - 1));
    lineTo(CPoint(rect.left, rect.bottom - 1));
    lineTo(CPoint(rect.left, rect.top));
    pen = saved;
}

void CDrawContext::fillRect(const CRect& rect)
{
    CRect r = rect;
    r.bound(clipRect);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            qzBlendPixel(surface->at(x, y), fillColour, 255);
    drawnArea.unite(r);
}

void CDrawContext::setFont(int id, int size, int face)
{
    fontId = id;
    font = QzFont(size > 0 ? size : qzStandardFontSize(id), face);
}

long CDrawContext::getStringWidth(const char* text) const
{
    return text != nullptr ? font.getStringWidth(text) : 0;
}

void CDrawContext::drawString(const char* text, const CRect& rect, short opaque,
                              CHoriTxtAlign align)
{
    if (text == nullptr)
        return;
    if (opaque)
        fillRect(rect);
    const int width = font.getStringWidth(text);
    int x = rect.left;
    // Text wider than rect starts left of it and loses both ends to the clip: width 40 in a rect
    // of 30 starts 5 pixels early.
    if (align == kCenterText)
        x = rect.left + (rect.width() - width) / 2;
    else if (align == kRightText)
        x = rect.right - width;
    const int textHeight = font.getAscent() + font.getDescent();
    // Centres the text height, then goes down by the ascent: ascent 9 and descent 3 in a height of
    // 20 put the baseline 4 + 9 = 13 below the top.
    const int baseline = rect.top + (rect.height() - textHeight) / 2 + font.getAscent();
    CRect clip = rect;
    clip.bound(clipRect);
    font.drawString(*surface, clip, x, baseline, text, fontColour);
    markDrawn(clip);
}

long CDrawContext::getMouseButtons()
{
    return frame != nullptr ? frame->getMouseButtons() : 0;
}

void CDrawContext::getMouseLocation(CPoint& point)
{
    if (frame != nullptr)
        frame->getMouseLocation(point);
}

void CDrawContext::copyPixels(const QzPixelSurface& source, const CRect& rect, const CPoint& offset,
                              const uint32_t* keyColour)
{
    // Destination pixel (x, y) takes source pixel (x - rect.left + offset.x,
    // y - rect.top + offset.y); both surfaces bound the copy.
    CRect r = rect;
    r.bound(clipRect);
    const int dx = offset.x - rect.left, dy = offset.y - rect.top;
    // The source's rectangle in destination coordinates. With rect.left 100 and offset.x 20, dx is
    // -80, so source column 0 lies at x = 80 and x = 100 shows column 20.
    CRect inSource(-dx, -dy, source.width - dx, source.height - dy);
    r.bound(inSource);
    if (r.isEmpty())
        return;
    // Row by row through pointers, so that the copies vectorise: displays
    // copy their whole rectangle several times per drawing.
    const int width = r.width();
    for (int y = r.top; y < r.bottom; ++y)
    {
        // After both bounds, y + dy and r.left + dx lie inside the source, even where dx or dy is
        // negative.
        const uint32_t* from =
            &source.pixels[static_cast<size_t>(y + dy) * source.width + r.left + dx];
        uint32_t* to = &surface->pixels[static_cast<size_t>(y) * surface->width + r.left];
        if (keyColour == nullptr)
        {
            for (int i = 0; i < width; ++i)
                to[i] = from[i] | 0xFF000000u;
        }
        else
        {
            const uint32_t key = *keyColour;
            for (int i = 0; i < width; ++i)
            {
                // The source's alpha is overwritten before the comparison, so a key matches only
                // if its own top byte is 0xFF.
                const uint32_t p = from[i] | 0xFF000000u;
                // Writing the old pixel back instead of skipping it keeps the loop free of a
                // conditional store.
                to[i] = p != key ? p : to[i];
            }
        }
    }
    // Counts the whole copied rectangle as drawn, including pixels the key left alone.
    drawnArea.unite(r);
}
