/*
 * Turns a left press into a valueChanged call while the mouse is enabled and a listener is set;
 * draw paints nothing and just clears the dirty flag.
 */
#include "QzHotSpot.h"

#include "CDrawContext.h"

QzHotSpot::QzHotSpot(const CRect& size, CControlListener* listener, int32_t tag)
    : CControl(size, listener, tag, nullptr)
{
}

QzHotSpot::~QzHotSpot() = default;

void QzHotSpot::draw(CDrawContext* /*context*/)
{
    setDirty(false);
}

void QzHotSpot::mouse(CDrawContext* context, CPoint& /*where*/)
{
    if (getMouseEnabled() && (context->getMouseButtons() & kLButton) && listener != nullptr)
        listener->valueChanged(context, this);
}
