// A drawing context over a surface of its own: built from a bitmap, it has
// the bitmap's size and starts with its image (or, with drawInBitmap, draws
// into the bitmap itself). copyFrom shows a part of it in another context.
// User-interface thread only.
#pragma once

#include "CBitmap.h"
#include "CDrawContext.h"

#include <memory>

// Holds the offscreen surface; a base so that it exists before the context
// that draws into it.
struct QzOffscreenStorage
{
    std::unique_ptr<QzPixelSurface> own;
};

class COffscreenContext : private QzOffscreenStorage, public CDrawContext
{
public:
    COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap = false);
    COffscreenContext(CFrame* frame, int width, int height, CColor background = kWhiteCColor);

    long getWidth() { return getSurface().width; }
    long getHeight() { return getSurface().height; }

    // Copies into destination's rect, whose top-left takes this surface's
    // pixel at offset.
    void copyFrom(CDrawContext* destination, const CRect& rect,
                  const CPoint& offset = CPoint(0, 0));
};
