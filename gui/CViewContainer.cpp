/*
 * Keeps an ordered list of child views and runs drawing, hit testing and release over it. Drawing
 * walks the list forwards and hit testing backwards, so of overlapping views the one painted last
 * is asked first. One dirty child makes the container dirty, and update then repaints the
 * background and all children. A view listed twice still stands for a single reference.
 */
#include "CViewContainer.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <algorithm>

CViewContainer::CViewContainer(const CRect& size, CFrame* frame, CBitmap* background) : CView(size)
{
    pParentFrame = frame;
    setBackground(background);
}

CViewContainer::~CViewContainer()
{
    // Inside a destructor the call reaches this class's removeAll, not an override in a derived
    // class.
    removeAll(true);
}

void CViewContainer::addView(CView* view)
{
    if (view == nullptr)
        return;
    children.push_back(view);
    if (pParentFrame != nullptr)
        view->setFrame(pParentFrame);
}

void CViewContainer::addView(CView* view, const CRect& mouseableArea, bool mouseEnabled)
{
    if (view == nullptr)
        return;
    view->setMouseableArea(mouseableArea);
    view->setMouseEnabled(mouseEnabled);
    addView(view);
}

void CViewContainer::removeView(CView* view, bool withForget)
{
    const auto end = std::remove(children.begin(), children.end(), view);
    // A view that is not listed returns here, so no reference is dropped for it.
    if (end == children.end())
        return;
    children.erase(end, children.end());
    if (withForget)
        view->forget();
}

void CViewContainer::removeAll(bool withForget)
{
    std::vector<CView*> views;
    // The list is emptied before the first forget, so code run by a view's destructor finds no
    // released view in it.
    views.swap(children);
    if (!withForget)
        return;
    std::vector<CView*> released;
    // For the entries A, B, A, both A and B are forgotten once. The search compares pointers only
    // and never reads a view that may already be deleted.
    for (CView* view : views)
        if (std::find(released.begin(), released.end(), view) == released.end())
        {
            released.push_back(view);
            view->forget();
        }
}

bool CViewContainer::isChild(CView* view) const
{
    return std::find(children.begin(), children.end(), view) != children.end();
}

CView* CViewContainer::getView(long index) const
{
    return index >= 0 && index < getNbViews() ? children[static_cast<size_t>(index)] : nullptr;
}

CView* CViewContainer::getViewAt(const CPoint& where) const
{
    for (auto it = children.rbegin(); it != children.rend(); ++it)
        if ((*it)->getMouseEnabled() && (*it)->getMouseableArea().pointInside(where))
            return *it;
    return nullptr;
}

void CViewContainer::drawChild(CDrawContext* context, CView* view)
{
    CRect saved;
    context->getClipRect(saved);
    CRect clip = view->getViewSize();
    // Narrows the child's rectangle to the current clip, so nested containers cannot draw outside
    // their parents' area.
    clip.bound(saved);
    context->setClipRect(clip);
    view->draw(context);
    context->setClipRect(saved);
}

void CViewContainer::draw(CDrawContext* context)
{
    if (pBackground != nullptr)
    {
        CRect saved;
        context->getClipRect(saved);
        CRect clip = size;
        clip.bound(saved);
        context->setClipRect(clip);
        pBackground->draw(context, size, CPoint(0, 0));
        context->setClipRect(saved);
    }
    for (CView* view : children)
        drawChild(context, view);
    // Clears the container's own flag without going through an override. Children clear theirs in
    // draw; one that does not keeps isDirty true and is drawn again at the next update.
    CView::setDirty(false);
}

void CViewContainer::update(CDrawContext* context)
{
    if (isDirty())
        draw(context);
}

bool CViewContainer::isDirty() const
{
    if (CView::isDirty())
        return true;
    return std::any_of(children.begin(), children.end(), [](CView* v) { return v->isDirty(); });
}

void CViewContainer::mouse(CDrawContext* context, CPoint& where)
{
    if (CView* view = getViewAt(where))
        view->mouse(context, where);
}
