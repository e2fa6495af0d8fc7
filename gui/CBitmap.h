// A bitmap: an image loaded from the module's embedded resources by number,
// or a blank one of a given size. Reference counted; whoever keeps a pointer
// to a bitmap it did not create remembers it.
// User-interface thread only.
#pragma once

#include "CReferenceCounter.h"
#include "QzPixelSurface.h"

#include <cstddef>

class CDrawContext;

class CBitmap : public CReferenceCounter
{
public:
    // Loads resource resourceId; when there is none or it cannot be decoded,
    // the bitmap is empty (0 x 0, isLoaded false) and draws nothing.
    explicit CBitmap(long resourceId);
    CBitmap(int width, int height, CColor fill = kWhiteCColor);

    long getResourceID() const { return resourceId; }
    bool isLoaded() const { return image.width > 0; }
    long getWidth() const { return image.width; }
    long getHeight() const { return image.height; }

    // Copies the image opaquely into rect: rect's top-left shows the image
    // pixel at offset; cut at rect, the image and the clip rectangle.
    void draw(CDrawContext* context, const CRect& rect, const CPoint& offset = CPoint(0, 0));
    // The same, skipping the pixels of the transparent colour.
    void drawTransparent(CDrawContext* context, const CRect& rect,
                         const CPoint& offset = CPoint(0, 0));

    void setTransparentColor(CColor colour) { transparentColour = colour; }
    CColor getTransparentColor() const { return transparentColour; }

    const QzPixelSurface& getSurface() const { return image; }
    QzPixelSurface& getSurface() { return image; }

private:
    long resourceId;
    QzPixelSurface image;
    CColor transparentColour = kWhiteCColor;
};

// Decodes an embedded image (the resource compiler's compressed format).
// False, leaving the surface alone, for data that is not such an image.
bool qzDecodeBitmap(const uint8_t* data, size_t size, QzPixelSurface& image);
