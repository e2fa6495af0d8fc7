/*
 * Gives CDrawContext a surface to draw into: the bitmap's own, a copy of it, or a blank one in the
 * background colour. Both helpers run while the arguments for the CDrawContext base are evaluated,
 * which works because QzOffscreenStorage comes first among the bases and so already exists.
 */
#include "COffscreenContext.h"

namespace
{
QzPixelSurface* surfaceFor(CBitmap* bitmap, bool drawInBitmap, QzOffscreenStorage& storage)
{
    // Here own stays null and the bitmap keeps its surface, so the bitmap must outlive the
    // context.
    if (drawInBitmap && bitmap != nullptr)
        return &bitmap->getSurface();
    storage.own = std::make_unique<QzPixelSurface>();
    if (bitmap != nullptr)
        *storage.own = bitmap->getSurface();
    return storage.own.get();
}

QzPixelSurface* blankSurface(int width, int height, CColor background, QzOffscreenStorage& storage)
{
    storage.own = std::make_unique<QzPixelSurface>(width, height, qzPixelOf(background));
    return storage.own.get();
}
} // namespace

COffscreenContext::COffscreenContext(CDrawContext* context, CBitmap* bitmap, bool drawInBitmap)
    : CDrawContext(context != nullptr ? context->getFrame() : nullptr,
                   surfaceFor(bitmap, drawInBitmap, *this))
{
}

COffscreenContext::COffscreenContext(CFrame* frame, int width, int height, CColor background)
    : CDrawContext(frame, blankSurface(width, height, background, *this))
{
}

void COffscreenContext::copyFrom(CDrawContext* destination, const CRect& rect, const CPoint& offset)
{
    if (destination != nullptr)
        destination->copyPixels(getSurface(), rect, offset, nullptr);
}
