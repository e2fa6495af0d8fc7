/*
 * Renders the views into one pixel surface and presents the parts that were drawn or exposed. idle
 * runs the cycle: window events first, then redrawDirty, then showDrawn. A press enters through
 * onMouseDown, and a view that tracks the mouse comes back to idle by way of doIdleStuff. If the
 * window is null or fails to open, drawing into the surface still works and the mouse queries do
 * without it.
 */
#include "CFrame.h"

#include "AEffGUIEditor.h"
#include "CBitmap.h"

CFrame::CFrame(const CRect& size, void* systemWindow, AEffGUIEditor* editor)
    : CFrame(size, QzNativeWindow::create(), systemWindow, editor)
{
}

CFrame::CFrame(const CRect& size, std::unique_ptr<QzNativeWindow> nativeWindow, void* systemWindow,
               AEffGUIEditor* editor)
    : CViewContainer(size, nullptr), window(std::move(nativeWindow)), systemWindow(systemWindow),
      editor(editor), surface(size.width() > 0 ? size.width() : 0,
                              size.height() > 0 ? size.height() : 0, 0xFF000000u),
      context(this, &surface)
{
    pParentFrame = this;
    bDirty = true;
    if (window != nullptr && !window->open(systemWindow, surface.width, surface.height, this))
        window.reset();
}

CFrame::~CFrame()
{
    // Children are released while the surface and context still exist. The base destructor's own
    // removeAll runs after those members are gone and finds an empty list.
    removeAll(true);
    if (window != nullptr)
        window->close();
}

void CFrame::setBackground(CBitmap* bitmap)
{
    CViewContainer::setBackground(bitmap);
}

void CFrame::setDirty(bool dirty)
{
    bDirty = dirty;
}

void CFrame::drawAll()
{
    context.resetClipRect();
    draw(&context);
}

void CFrame::redrawDirty()
{
    // bDirty is tested directly because isDirty() is also true for a dirty child, which would turn
    // a small change into a full redraw.
    if (bDirty)
    {
        drawAll();
        return;
    }
    for (CView* view : children)
        if (view->isDirty())
        {
            if (view->isContainer())
                view->update(&context);
            else
                drawChild(&context, view);
        }
}

void CFrame::showDrawn()
{
    const CRect drawn = context.takeDrawnArea();
    if (window != nullptr && !drawn.isEmpty())
        window->present(surface, drawn);
}

void CFrame::idle()
{
    if (window != nullptr)
        window->processEvents();
    redrawDirty();
    showDrawn();
}

void CFrame::doIdleStuff()
{
    if (editor != nullptr)
        editor->doIdleStuff();
    else
        idle();
}

bool CFrame::beginEdit(long index)
{
    return editor != nullptr && editor->beginEdit(static_cast<int>(index));
}

bool CFrame::endEdit(long index)
{
    return editor != nullptr && editor->endEdit(static_cast<int>(index));
}

long CFrame::getMouseButtons()
{
    return window != nullptr ? window->getMouseButtons() : 0;
}

void CFrame::getMouseLocation(CPoint& where)
{
    if (window != nullptr)
        where = window->getMouseLocation();
}

void CFrame::onExpose(const CRect& area)
{
    redrawDirty();
    CRect shown = context.takeDrawnArea();
    // The surface still holds the exposed pixels, so they are shown again without drawing, cut to
    // the surface's bounds.
    shown.unite(CRect(area).bound(surface.bounds()));
    if (window != nullptr && !shown.isEmpty())
        window->present(surface, shown);
}

void CFrame::onMouseDown(const CPoint& where)
{
    // A tracking view handles window events through doIdleStuff, so a second press can arrive
    // before the first returns; it is dropped.
    if (trackingMouse)
        return;
    trackingMouse = true;
    if (window != nullptr)
        window->beginMouseCapture();
    CPoint at = where;
    mouse(&context, at);
    if (window != nullptr)
        window->endMouseCapture();
    trackingMouse = false;
    redrawDirty();
    showDrawn();
}
