// A view: a rectangle of the frame that draws itself and may take mouse
// presses. Views are reference counted; the container a view is added to
// holds the creator's reference and releases it when the view is removed
// with forget or the container goes.
// User-interface thread only.
#pragma once

#include "CReferenceCounter.h"
#include "QzGuiTypes.h"
#include "VstTypes.h"

class CBitmap;
class CDrawContext;
class CFrame;

class CView : public CReferenceCounter
{
public:
    explicit CView(const CRect& size);
    ~CView() override;

    // Draws the view into the context; derived views end with setDirty(false).
    virtual void draw(CDrawContext* context);
    // A mouse press at where (frame space); the view may track the mouse
    // with the context's getMouseButtons, getMouseLocation and doIdleStuff.
    virtual void mouse(CDrawContext* context, CPoint& where);
    // Draws the view if it is dirty.
    virtual void update(CDrawContext* context);
    // The mouse wheel turned by distance notches (up positive) with the
    // pointer at where and the modifiers in buttons; true when the view
    // used it.
    virtual bool onWheel(CDrawContext* /*context*/, const CPoint& /*where*/, float /*distance*/,
                         long /*buttons*/)
    {
        return false;
    }
    // Keys reach the frame's focus view only; true when the view used it.
    virtual bool onKeyDown(CDrawContext* /*context*/, VstKeyCode& /*key*/) { return false; }
    virtual bool onKeyUp(CDrawContext* /*context*/, VstKeyCode& /*key*/) { return false; }
    // The frame made the view its focus view, or took that away (a click
    // elsewhere, the view leaving the frame, setFocusView of another).
    virtual void takeFocus() {}
    virtual void looseFocus() {}

    virtual bool isDirty() const { return bDirty; }
    virtual void setDirty(bool dirty = true) { bDirty = dirty; }

    virtual void setViewSize(const CRect& rect) { size = rect; }
    void getViewSize(CRect& rect) const { rect = size; }
    const CRect& getViewSize() const { return size; }
    virtual void setMouseableArea(const CRect& rect) { mouseableArea = rect; }
    void getMouseableArea(CRect& rect) const { rect = mouseableArea; }
    const CRect& getMouseableArea() const { return mouseableArea; }
    virtual void setMouseEnabled(bool enabled) { bMouseEnabled = enabled; }
    bool getMouseEnabled() const { return bMouseEnabled; }
    virtual void setTransparency(bool transparent) { bTransparencyEnabled = transparent; }
    bool getTransparency() const { return bTransparencyEnabled; }

    // The background bitmap; the view keeps a reference to it.
    virtual void setBackground(CBitmap* bitmap);
    CBitmap* getBackground() const { return pBackground; }

    CCoord getWidth() const { return size.width(); }
    CCoord getHeight() const { return size.height(); }

    virtual void setFrame(CFrame* frame) { pParentFrame = frame; }
    CFrame* getFrame() const { return pParentFrame; }
    virtual bool isContainer() const { return false; }

    // Lets the frame redraw dirty views and the host idle; called in every
    // mouse-tracking loop.
    void doIdleStuff();

protected:
    CRect size;
    CRect mouseableArea;
    CFrame* pParentFrame = nullptr;
    CBitmap* pBackground = nullptr;
    bool bDirty = false;
    bool bMouseEnabled = true;
    bool bTransparencyEnabled = false;
};
