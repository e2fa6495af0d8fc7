// A control carrying several tagged normalised values at once, each with
// its own default, bounds and last drawn value, so that one control can edit
// several parameters together. The control's own tag is that of entry 0.
// The by-tag operations address the first entry with the tag, and entry 0
// when no entry has it; the by-index operations expect an index below
// getNumValues(). Derived controls draw and end every draw with
// setDirty(false).
// User-interface thread only.
#pragma once

#include "CControl.h"
#include <cstdint>

class QzMultiControl : public CControl
{
public:
    // With a tag array, its n tags are copied and the control's tag is the
    // first; without one every tag is 0.
    QzMultiControl(const CRect& size, CControlListener* listener, uint32_t numValues,
                   const int32_t* tags, CBitmap* background);
    ~QzMultiControl() override;

    QzMultiControl(const QzMultiControl&) = delete;
    QzMultiControl& operator=(const QzMultiControl&) = delete;

    void draw(CDrawContext* context) override = 0;

    // Dirty while the view's flag is set or any value differs from the value
    // it had at the last draw.
    bool isDirty() const override;
    // true: every old value is made to differ from its value; false: every
    // old value becomes its value.
    void setDirty(bool dirty = true) override;
    // These act on entry 0.
    void setValue(float value) override;
    void setMin(float value) override;
    void setMax(float value) override;
    void setOldValue(float value) override;
    void setDefaultValue(float value) override;
    void setTag(long tag) override;
    void bounceValue() override;

    virtual void setValueByTag(int32_t tag, float value);
    virtual void setValueAt(int32_t index, float value);
    virtual float getFirstValue() const;
    virtual float getValueByTag(int32_t tag) const;
    virtual float getValueAt(int32_t index) const;
    virtual void setMinByTag(int32_t tag, float value);
    virtual void setMinAt(int32_t index, float value);
    virtual float getFirstMin() const;
    virtual float getMinByTag(int32_t tag) const;
    virtual float getMinAt(int32_t index) const;
    virtual void setMaxByTag(int32_t tag, float value);
    virtual void setMaxAt(int32_t index, float value);
    virtual float getFirstMax() const;
    virtual float getMaxByTag(int32_t tag) const;
    virtual float getMaxAt(int32_t index) const;
    virtual void setOldValueByTag(int32_t tag, float value);
    virtual void setOldValueAt(int32_t index, float value);
    virtual float getFirstOldValue() const;
    virtual float getOldValueByTag(int32_t tag) const;
    virtual float getOldValueAt(int32_t index) const;
    virtual void setDefaultValueByTag(int32_t tag, float value);
    virtual void setDefaultValueAt(int32_t index, float value);
    virtual float getFirstDefaultValue() const;
    virtual float getDefaultValueByTag(int32_t tag) const;
    virtual float getDefaultValueAt(int32_t index) const;
    // Changes the entry's tag only, never the control's own tag.
    virtual void setTagByTag(int32_t oldTag, int32_t newTag);
    // Index 0 changes the control's own tag too.
    virtual void setTagAt(int32_t index, int32_t tag);
    virtual int32_t getTagAt(int32_t index) const;
    virtual const int32_t* getTags() const;
    virtual uint32_t getNumValues() const;
    // Clamp an entry's value to its bounds.
    virtual void bounceValueByTag(int32_t tag);
    virtual void bounceValueAt(int32_t index);

protected:
    int32_t indexOfTag(int32_t tag) const;

    uint32_t numValues;
    int32_t* tags;
    float* oldValues;
    float* values;
    float* defaultValues;
    float* minValues;
    float* maxValues;
};
