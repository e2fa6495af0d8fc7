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

    // The five operations on one array of entries, for Name: set<Name>ByTag,
    // set<Name>At, getFirst<Name>, get<Name>ByTag and get<Name>At.
    // clang-format off
#define QZ_MULTI_CONTROL_ENTRIES(Name, entries)                                                    \
    virtual void set##Name##ByTag(int32_t tag, float value) { entries[indexOfTag(tag)] = value; }  \
    virtual void set##Name##At(int32_t index, float value) { entries[index] = value; }             \
    virtual float getFirst##Name() const { return entries[0]; }                                    \
    virtual float get##Name##ByTag(int32_t tag) const { return entries[indexOfTag(tag)]; }         \
    virtual float get##Name##At(int32_t index) const { return entries[index]; }
    // clang-format on
    QZ_MULTI_CONTROL_ENTRIES(Value, values)
    QZ_MULTI_CONTROL_ENTRIES(Min, minValues)
    QZ_MULTI_CONTROL_ENTRIES(Max, maxValues)
    QZ_MULTI_CONTROL_ENTRIES(OldValue, oldValues)
    QZ_MULTI_CONTROL_ENTRIES(DefaultValue, defaultValues)
#undef QZ_MULTI_CONTROL_ENTRIES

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
