/*
 * Supplies a view's default behaviour: draw paints just the background and clears the dirty flag,
 * mouse ignores the press, and doIdleStuff goes to the frame if there is one.
 */
#include "CView.h"

#include "CBitmap.h"
#include "CFrame.h"

CView::CView(const CRect& size) : size(size), mouseableArea(size) {}

CView::~CView()
{
    if (pBackground != nullptr)
        pBackground->forget();
}

void CView::draw(CDrawContext* context)
{
    if (pBackground != nullptr)
    {
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, size);
        else
            pBackground->draw(context, size);
    }
    setDirty(false);
}

void CView::mouse(CDrawContext* /*context*/, CPoint& /*where*/) {}

void CView::update(CDrawContext* context)
{
    if (isDirty())
        draw(context);
}

void CView::setBackground(CBitmap* bitmap)
{
    // Remembering first keeps the bitmap alive when the same one is set again and this view is its
    // only holder.
    if (bitmap != nullptr)
        bitmap->remember();
    if (pBackground != nullptr)
        pBackground->forget();
    pBackground = bitmap;
}

void CView::doIdleStuff()
{
    if (pParentFrame != nullptr)
        pParentFrame->doIdleStuff();
}
