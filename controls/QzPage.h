// One page of an editor: a container holding the page's views, which it
// moves into the frame as a whole (show) and out of it (hide), giving the
// frame the page's background. It passes every notification of its controls
// on to the outer listener. The page is never added to the frame itself;
// its views are its children (released by removeAll(true) and by the page's
// destruction) and, while shown, are listed by the frame as well, without a
// reference. Views the frame has released must first be taken out of the
// page with removeAll(false).
// User-interface thread only.
#pragma once

#include "CControlListener.h"
#include "CViewContainer.h"

#include <vector>

class QzPage : public CViewContainer, public CControlListener
{
public:
    QzPage(const CRect& size, CFrame* frame, CBitmap* background, CControlListener* outerListener);
    ~QzPage() override;

    using CViewContainer::addView;
    void addView(CView* view) override;
    void removeView(CView* view, bool withForget = true) override;
    void removeAll(bool withForget = true) override;

    void show();
    void hide();
    bool isShown() const { return shown; }

    // The views of the page in order of addition, each once.
    const std::vector<CView*>& getPageViews() const { return pageViews; }

    // Both passed on to the outer listener.
    void valueChanged(CDrawContext* context, CControl* control) override;
    bool controlDoubleClicked(CDrawContext* context, CControl* control) override;

private:
    CControlListener* outerListener;
    std::vector<CView*> pageViews;
    bool shown = false;
};
