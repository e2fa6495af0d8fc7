// A view holding other views, drawn over its background in the order they
// were added (the last on top). Children are placed in frame space. Adding
// a view takes over the creator's reference; removing with forget, removeAll
// with forget and the container's destruction release it.
// User-interface thread only.
#pragma once

#include "CView.h"

#include <vector>

class CViewContainer : public CView
{
public:
    // Keeps a reference to the background.
    CViewContainer(const CRect& size, CFrame* frame, CBitmap* background = nullptr);
    // Releases every child and the background.
    ~CViewContainer() override;

    virtual void addView(CView* view);
    void addView(CView* view, const CRect& mouseableArea, bool mouseEnabled = true);
    // Takes every entry of the view out; with forget, releases it once.
    virtual void removeView(CView* view, bool withForget = true);
    // Takes all views out; with forget, releases each distinct view once.
    virtual void removeAll(bool withForget = true);
    virtual bool isChild(CView* view) const;
    long getNbViews() const { return static_cast<long>(children.size()); }
    CView* getView(long index) const;
    // The topmost mouse-enabled child whose mouseable area holds the point.
    CView* getViewAt(const CPoint& where) const;

    // Background, then every child clipped to its own rectangle.
    void draw(CDrawContext* context) override;
    // Draws the whole container when any child is dirty.
    void update(CDrawContext* context) override;
    bool isDirty() const override;
    // Passes the press to the view under the mouse.
    void mouse(CDrawContext* context, CPoint& where) override;
    bool isContainer() const override { return true; }

    void setBackground(CBitmap* bitmap) override { CView::setBackground(bitmap); }

protected:
    // Draws one child clipped to its rectangle and the context's clip.
    static void drawChild(CDrawContext* context, CView* view);

    std::vector<CView*> children;
};
