// A drawing context: the software renderer over a pixel surface. Lines,
// rectangles, text and bitmap copies all honour the clip rectangle. The
// context remembers the extent it has drawn into since it was last asked,
// so the frame shows only what changed.
// User-interface thread only.
#pragma once

#include "CReferenceCounter.h"
#include "QzFont.h"
#include "QzPixelSurface.h"

class CFrame;

class CDrawContext : public CReferenceCounter
{
public:
    // Draws into the surface, which must outlive the context; the frame may
    // be null (a context without a window reports no mouse buttons).
    CDrawContext(CFrame* frame, QzPixelSurface* surface);

    void moveTo(const CPoint& point) { pen = point; }
    // A line from the pen to the point, both end pixels included; the pen
    // moves to the point. Lines wider than one pixel are centred on the path.
    void lineTo(const CPoint& point);
    void drawRect(const CRect& rect); // outline in the frame colour, inside rect
    void fillRect(const CRect& rect); // the fill colour over rect

    void setLineStyle(CLineStyle style) { lineStyle = style; }
    CLineStyle getLineStyle() const { return lineStyle; }
    void setLineWidth(int width) { lineWidth = width < 1 ? 1 : width; }
    int getLineWidth() const { return lineWidth; }
    void setFrameColor(CColor colour) { frameColour = colour; }
    CColor getFrameColor() const { return frameColour; }
    void setFillColor(CColor colour) { fillColour = colour; }
    CColor getFillColor() const { return fillColour; }
    void setFontColor(CColor colour) { fontColour = colour; }
    CColor getFontColor() const { return fontColour; }

    // Size 0 is the font's standard size (the font-size table); face bits as
    // kBoldFace, kUnderlineFace.
    void setFont(int fontId, int size = 0, int face = kNormalFace);
    int getFont() const { return fontId; }
    int getFontSize() const { return font.getSize(); }

    long getStringWidth(const char* text) const;
    // One line in the font colour, aligned horizontally and centred
    // vertically in rect, cut at rect's edges. An opaque string first fills
    // rect with the fill colour.
    void drawString(const char* text, const CRect& rect, short opaque = false,
                    CHoriTxtAlign align = kCenterText);

    void setClipRect(const CRect& clip);
    void getClipRect(CRect& clip) const { clip = clipRect; }
    void resetClipRect();

    // Buttons and modifiers held now, and the pointer now in frame space.
    long getMouseButtons();
    void getMouseLocation(CPoint& point);

    CFrame* getFrame() const { return frame; }
    QzPixelSurface& getSurface() { return *surface; }

    // Renderer primitives used by bitmaps and offscreen contexts: copy the
    // rect-sized block at source (offset) into rect, clipped; with a key
    // colour, source pixels of that colour are skipped.
    void copyPixels(const QzPixelSurface& source, const CRect& rect, const CPoint& offset,
                    const uint32_t* keyColour);
    // The extent drawn into since the last call; then empty again.
    CRect takeDrawnArea();

private:
    void plot(int x, int y);
    void markDrawn(const CRect& rect);

    CFrame* frame;
    QzPixelSurface* surface;
    CRect clipRect;
    CRect drawnArea;
    CPoint pen;
    CLineStyle lineStyle = kLineSolid;
    int lineWidth = 1;
    CColor frameColour = kBlackCColor;
    CColor fillColour = kWhiteCColor;
    CColor fontColour = kBlackCColor;
    int fontId = kNormalFont;
    QzFont font;
};
