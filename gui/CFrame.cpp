/*
 * Connects the native window to the views: input goes to the view concerned, views draw into
 * surface through context, and showDrawn presents the extent drawn. Redrawing has to come before
 * showDrawn, which shows only what context has recorded since it was last asked. During a mouse
 * press doIdleStuff keeps the display going by way of the editor, while trackingMouse turns away
 * further presses and wheel moves. The window may be null; drawing into the surface then goes on
 * without being shown.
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
    // A window that fails to open is dropped, so the other methods need only test for null.
    if (window != nullptr && !window->open(systemWindow, surface.width, surface.height, this))
        window.reset();
}

CFrame::~CFrame()
{
    // The views go with the frame: none is told that it loses the focus.
    focusView = nullptr;
    CViewContainer::removeAll(true);
    if (window != nullptr)
        window->close();
}

void CFrame::setBackground(CBitmap* bitmap)
{
    CViewContainer::setBackground(bitmap);
}

void CFrame::removeView(CView* view, bool withForget)
{
    // Done before the removal, which may release the view, because setFocusView still calls its
    // looseFocus.
    if (view != nullptr && view == focusView && isChild(view))
        setFocusView(nullptr);
    CViewContainer::removeView(view, withForget);
}

void CFrame::removeAll(bool withForget)
{
    setFocusView(nullptr);
    CViewContainer::removeAll(withForget);
}

void CFrame::setFocusView(CView* view)
{
    if (view == focusView)
        return;
    CView* old = focusView;
    // Stored before looseFocus runs, so that a nested setFocusView from there works on the new
    // state and the test below notices its choice.
    focusView = view;
    if (old != nullptr)
        old->looseFocus();
    // The old view's looseFocus may have chosen another focus already.
    if (focusView != view)
        return;
    if (view != nullptr)
        view->takeFocus();
    // Decided by focusView, not view, since takeFocus may have moved the focus again.
    if (window != nullptr)
    {
        if (focusView != nullptr)
            window->takeKeyboardFocus();
        else
            window->releaseKeyboardFocus();
    }
}

bool CFrame::onKeyDown(VstKeyCode& key)
{
    if (focusView == nullptr)
        return false;
    const bool used = focusView->onKeyDown(&context, key);
    redrawDirty();
    showDrawn();
    return used;
}

bool CFrame::onKeyUp(VstKeyCode& key)
{
    return focusView != nullptr && focusView->onKeyUp(&context, key);
}

void CFrame::setDirty(bool dirty)
{
    bDirty = dirty;
}

void CFrame::drawAll()
{
    // A clip rectangle left by earlier drawing would cut the full redraw.
    context.resetClipRect();
    draw(&context);
}

void CFrame::redrawDirty()
{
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
    // Taken even without a window, because asking also empties the extent, which would otherwise
    // keep growing.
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
    // The editor's version lets the host idle and then calls this frame's idle itself, so only a
    // frame without an editor calls it directly.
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
    const long buttons = window != nullptr ? window->getMouseButtons() : 0;
    return doubleClickPress ? buttons | kDoubleClick : buttons;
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
    // The exposed area is added even if no view was dirty: the window lost those pixels, but the
    // surface still holds them.
    shown.unite(CRect(area).bound(surface.bounds()));
    if (window != nullptr && !shown.isEmpty())
        window->present(surface, shown);
}

void CFrame::onMouseDown(const CPoint& where, bool doubleClick)
{
    if (trackingMouse)
        return;
    if (focusView != nullptr && !focusView->getMouseableArea().pointInside(where))
        setFocusView(nullptr);
    // Set for as long as mouse runs, since a tracking loop in there processes window events
    // through idle and could deliver another press. getMouseButtons reports kDoubleClick for the
    // same span.
    trackingMouse = true;
    doubleClickPress = doubleClick;
    if (window != nullptr)
        window->beginMouseCapture();
    CPoint at = where;
    mouse(&context, at);
    if (window != nullptr)
        window->endMouseCapture();
    trackingMouse = false;
    doubleClickPress = false;
    redrawDirty();
    showDrawn();
}

void CFrame::onMouseWheel(const CPoint& where, float distance, long modifiers)
{
    if (trackingMouse)
        return;
    CView* view = getViewAt(where);
    if (view != nullptr && !view->isContainer())
        view->onWheel(&context, where, distance, modifiers);
    redrawDirty();
    showDrawn();
}

bool CFrame::onKey(VstKeyCode& key, bool down)
{
    return down ? onKeyDown(key) : onKeyUp(key);
}
