// A control: a view with a normalised value, bounds, a default, a tag by
// which its listener knows it, and the value it had when last drawn. It is
// dirty while its value differs from that one.
// User-interface thread only: an editor hands values that arrive on other
// threads over to its own idle.
#pragma once

#include "CControlListener.h"
#include "CView.h"

class CControl : public CView
{
public:
    CControl(const CRect& size, CControlListener* listener = nullptr, long tag = 0,
             CBitmap* background = nullptr);
    ~CControl() override;

    void draw(CDrawContext* context) override = 0;

    bool isDirty() const override;
    // true: the old value becomes one that differs from the value, so the
    // control is drawn at the next idle; false: the old value is the value.
    void setDirty(bool dirty = true) override;

    virtual void setValue(float v) { value = v; }
    virtual float getValue() const { return value; }
    virtual void setMin(float v) { vmin = v; }
    virtual float getMin() const { return vmin; }
    virtual void setMax(float v) { vmax = v; }
    virtual float getMax() const { return vmax; }
    virtual void setOldValue(float v) { oldValue = v; }
    virtual float getOldValue() const { return oldValue; }
    virtual void setDefaultValue(float v) { defaultValue = v; }
    virtual float getDefaultValue() const { return defaultValue; }
    virtual void setTag(long t) { tag = t; }
    long getTag() const { return tag; }
    // Clamps the value to the bounds.
    virtual void bounceValue();

    // The wheel moves the value by this much per notch, with kShift by the
    // fine step; a change is one edit gesture, reported to the listener.
    // Without a listener, or with a step of 0 (the default), the wheel is
    // not used.
    void setWheelInc(float step, float fineStep)
    {
        wheelInc = step;
        fineWheelInc = fineStep;
    }
    float getWheelInc() const { return wheelInc; }
    float getFineWheelInc() const { return fineWheelInc; }
    bool onWheel(CDrawContext* context, const CPoint& where, float distance, long buttons) override;

    void setListener(CControlListener* l) { listener = l; }
    CControlListener* getListener() const { return listener; }

    // The start and end of a user's edit, for the frame to tell the host
    // (with the control's tag as the index).
    virtual void beginEdit();
    virtual void endEdit();

protected:
    CControlListener* listener;
    long tag;
    float oldValue = 1.0f;
    float defaultValue = 0.5f;
    float value = 0.0f;
    float vmin = 0.0f;
    float vmax = 1.0f;
    // No wheel until the owner gives the steps.
    float wheelInc = 0.0f;
    float fineWheelInc = 0.0f;
};
