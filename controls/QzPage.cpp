/*
 * Keeps an ordered list of a page's views beside the container's own child list, and uses it to
 * move them into and out of the frame. The adding and removing methods must keep both lists in
 * step, as show and hide walk only this one.
 */
#include "QzPage.h"

#include "CFrame.h"

#include <algorithm>

QzPage::QzPage(const CRect& size, CFrame* frame, CBitmap* background,
               CControlListener* outerListener)
    : CViewContainer(size, frame, background), outerListener(outerListener)
{
}

QzPage::~QzPage()
{
    pageViews.clear();
}

void QzPage::addView(CView* view)
{
    // Tested before the base call, after which the view would already be a child and never be
    // listed.
    if (!isChild(view))
        pageViews.push_back(view);
    CViewContainer::addView(view);
}

void QzPage::removeView(CView* view, bool withForget)
{
    // Unlisted first, since the base call may release the view.
    if (isChild(view))
        pageViews.erase(std::remove(pageViews.begin(), pageViews.end(), view), pageViews.end());
    CViewContainer::removeView(view, withForget);
}

void QzPage::removeAll(bool withForget)
{
    pageViews.clear();
    CViewContainer::removeAll(withForget);
}

void QzPage::show()
{
    CFrame* frame = getFrame();
    if (frame != nullptr)
    {
        frame->setBackground(getBackground());
        for (CView* view : pageViews)
            if (!frame->isChild(view))
                frame->addView(view);
    }
    shown = true;
    if (frame != nullptr)
        frame->setDirty(true);
}

void QzPage::hide()
{
    CFrame* frame = getFrame();
    if (frame != nullptr)
        for (CView* view : pageViews)
            if (frame->isChild(view))
                frame->removeView(view, false);
    shown = false;
}

void QzPage::valueChanged(CDrawContext* context, CControl* control)
{
    if (outerListener != nullptr)
        outerListener->valueChanged(context, control);
}

bool QzPage::controlDoubleClicked(CDrawContext* context, CControl* control)
{
    return outerListener != nullptr && outerListener->controlDoubleClicked(context, control);
}
