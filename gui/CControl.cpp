/*
 * Ties a control's value to its drawn state and its edit gestures: a changed value alone makes the
 * control dirty, and a wheel move that changes the value runs a whole gesture from beginEdit to
 * endEdit.
 */
#include "CControl.h"

#include "CFrame.h"

CControl::CControl(const CRect& size, CControlListener* listener, long tag, CBitmap* background)
    : CView(size), listener(listener), tag(tag)
{
    setBackground(background);
}

CControl::~CControl() = default;

bool CControl::isDirty() const
{
    return CView::isDirty() || oldValue != value;
}

void CControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    // A value of 0.5 gets the old value -1 and a value of -1 gets 0, so isDirty finds a difference
    // in either case.
    if (dirty)
        oldValue = value != -1.0f ? -1.0f : 0.0f;
    else
        oldValue = value;
}

void CControl::bounceValue()
{
    if (value > vmax)
        value = vmax;
    else if (value < vmin)
        value = vmin;
}

void CControl::beginEdit()
{
    if (getFrame() != nullptr)
        getFrame()->beginEdit(tag);
}

void CControl::endEdit()
{
    if (getFrame() != nullptr)
        getFrame()->endEdit(tag);
}

bool CControl::onWheel(CDrawContext* context, const CPoint& /*where*/, float distance, long buttons)
{
    const float step = (buttons & kShift) ? fineWheelInc : wheelInc;
    // A NaN distance is refused here, as it would pass both comparisons of the clamp below.
    if (!bMouseEnabled || listener == nullptr || !(step > 0.0f) || !(distance == distance))
        return false;
    float v = getValue() + distance * step;
    if (v > vmax)
        v = vmax;
    else if (v < vmin)
        v = vmin;
    // At an end of the range the wheel changes nothing and tells no one.
    if (v == getValue())
        return true;
    beginEdit();
    setValue(v);
    listener->valueChanged(context, this);
    endEdit();
    return true;
}
