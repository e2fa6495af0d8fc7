// The stock horizontal slider: a handle bitmap moving over a background
// bitmap. The value runs from the bounds' minimum with the handle's left edge
// at minPos to the maximum at maxPos (frame x, style kLeft; kRight reverses).
// A left-button drag moves the handle, with kShift finer by the zoom factor;
// kControl with the left button resets to the default. Every drag is one edit
// gesture of the control's tag (beginEdit/endEdit of the frame).
// User-interface thread only.
#pragma once

#include "CControl.h"

class CHorizontalSlider : public CControl
{
public:
    // backgroundOffset is the source offset of the background bitmap.
    CHorizontalSlider(const CRect& size, CControlListener* listener, long tag, long minPos,
                      long maxPos, CBitmap* handle, CBitmap* background,
                      const CPoint& backgroundOffset = CPoint(0, 0), long style = kLeft);
    ~CHorizontalSlider() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    // Where the handle stands at the minimum, relative to the slider's
    // top-left (its x is taken from minPos at construction).
    void setOffsetHandle(const CPoint& offset) { handleOffset = offset; }
    void setDrawTransparentHandle(bool transparent) { drawTransparentHandle = transparent; }
    // With kShift, the mouse moves the value this many times slower.
    void setZoomFactor(float factor) { zoomFactor = factor > 0.0f ? factor : 1.0f; }
    float getZoomFactor() const { return zoomFactor; }
    void setHandle(CBitmap* bitmap);
    CBitmap* getHandle() const { return handle; }

    // The handle's rectangle for the current value.
    CRect getHandleRect() const;

private:
    float normalisedValue() const;

    CBitmap* handle = nullptr;
    CPoint backgroundOffset;
    CPoint handleOffset;
    long style;
    int range;
    float zoomFactor = 10.0f;
    bool drawTransparentHandle = true;
};
