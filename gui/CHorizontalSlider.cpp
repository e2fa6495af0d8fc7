/*
 * Maps the control's value to a handle position and back. getHandleRect turns the value into
 * pixels for drawing and for finding the grab point; mouse loops until the left button is up,
 * turning the pointer's x into a value, telling the listener and idling so that the frame can
 * redraw. Both directions use handleOffset, range and the kRight reversal, so a change to one must
 * be matched in the other.
 */
#include "CHorizontalSlider.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

// minPos and maxPos are kept relative: with left 10, minPos 14 and maxPos 114, handleOffset.x is 4
// and range is 100.
CHorizontalSlider::CHorizontalSlider(const CRect& size, CControlListener* listener, long tag,
                                     long minPos, long maxPos, CBitmap* handleBitmap,
                                     CBitmap* background, const CPoint& backgroundOffset,
                                     long style)
    : CControl(size, listener, tag, background), backgroundOffset(backgroundOffset),
      handleOffset(static_cast<CCoord>(minPos - size.left), 0), style(style),
      range(static_cast<int>(maxPos - minPos))
{
    setHandle(handleBitmap);
}

CHorizontalSlider::~CHorizontalSlider()
{
    setHandle(nullptr);
}

void CHorizontalSlider::setHandle(CBitmap* bitmap)
{
    // The new bitmap is remembered before the old one is forgotten, so setting the same bitmap
    // again cannot delete it.
    if (bitmap != nullptr)
        bitmap->remember();
    if (handle != nullptr)
        handle->forget();
    handle = bitmap;
}

float CHorizontalSlider::normalisedValue() const
{
    const float span = vmax - vmin;
    // A zero span counts as 0, which avoids the division; kRight then makes it 1.
    float v = span != 0.0f ? (value - vmin) / span : 0.0f;
    if (v < 0.0f)
        v = 0.0f;
    if (v > 1.0f)
        v = 1.0f;
    return (style & kRight) ? 1.0f - v : v;
}

CRect CHorizontalSlider::getHandleRect() const
{
    const int w = handle != nullptr ? static_cast<int>(handle->getWidth()) : 0;
    const int h = handle != nullptr ? static_cast<int>(handle->getHeight()) : 0;
    // With left 10, offset 4 and range 100, a normalised 0.25 gives x 39.
    const int x = size.left + handleOffset.x + static_cast<int>(normalisedValue() * range);
    const int y = size.top + handleOffset.y;
    return CRect(x, y, x + w, y + h);
}

void CHorizontalSlider::draw(CDrawContext* context)
{
    if (bTransparencyEnabled && getFrame() != nullptr && getFrame()->getBackground() != nullptr)
        getFrame()->getBackground()->draw(context, size, CPoint(size.left, size.top));
    if (pBackground != nullptr)
    {
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, size, backgroundOffset);
        else
            pBackground->draw(context, size, backgroundOffset);
    }
    if (handle != nullptr)
    {
        if (drawTransparentHandle)
            handle->drawTransparent(context, getHandleRect());
        else
            handle->draw(context, getHandleRect());
    }
    setDirty(false);
}

void CHorizontalSlider::mouse(CDrawContext* context, CPoint& where)
{
    if (!bMouseEnabled)
        return;
    long buttons = context->getMouseButtons();
    if ((buttons & kLButton) && (buttons & kControl))
    {
        value = defaultValue;
        if (isDirty() && listener != nullptr)
            listener->valueChanged(context, this);
        return;
    }
    // The loop divides by range, so a slider without travel takes no drag.
    if (!(buttons & kLButton) || range <= 0)
        return;

    // Grabbing the handle keeps the grab point under the mouse; a press
    // beside it centres the handle under the mouse.
    const CRect handleRect = getHandleRect();
    // The handle's own top stands in for the pointer's y, so only x decides whether the handle was
    // grabbed.
    const int grab = handleRect.pointInside(CPoint(where.x, handleRect.top))
                         ? where.x - handleRect.left
                         : handleRect.width() / 2;
    const int start = size.left + handleOffset.x;
    const float span = vmax - vmin;
    float fineStartValue = value;
    int fineStartX = where.x;
    bool fine = false;

    beginEdit();
    while (true)
    {
        buttons = context->getMouseButtons();
        if (!(buttons & kLButton))
            break;
        if (buttons & kShift)
        {
            // The reference point is taken afresh whenever kShift goes down, so the value does not
            // jump. With span 1, range 100 and zoomFactor 10, 20 pixels then move it by 0.02
            // instead of 0.2.
            if (!fine)
            {
                fine = true;
                fineStartValue = value;
                fineStartX = where.x;
            }
            float delta = span * (where.x - fineStartX) / (range * zoomFactor);
            value = fineStartValue + ((style & kRight) ? -delta : delta);
        }
        else
        {
            fine = false;
            // With start 14 and grab 5, a pointer at 44 gives 25 / 100 = 0.25.
            float v = static_cast<float>(where.x - grab - start) / range;
            if (style & kRight)
                v = 1.0f - v;
            value = vmin + v * span;
        }
        bounceValue();
        if (isDirty() && listener != nullptr)
            listener->valueChanged(context, this);
        // The pointer is read after the value is set, so the first pass uses the press position
        // itself.
        context->getMouseLocation(where);
        doIdleStuff();
    }
    endEdit();
}
