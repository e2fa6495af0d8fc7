/*
 * Keeps parallel arrays of tags, values, old values, defaults and bounds, in which one index
 * describes one entry. The single-value operations inherited from CControl are routed to entry 0,
 * and the by-tag ones find their index through indexOfTag. Redrawing rests on comparing values
 * with old values: a setter only stores, isDirty notices the difference, and setDirty(false) after
 * a draw removes it.
 */
#include "QzMultiControl.h"

QzMultiControl::QzMultiControl(const CRect& size, CControlListener* listener, uint32_t n,
                               const int32_t* tagArray, CBitmap* background)
    : CControl(size, listener, 0, background), numValues(n), tags(new int32_t[n]),
      oldValues(new float[n]), values(new float[n]), defaultValues(new float[n]),
      minValues(new float[n]), maxValues(new float[n])
{
    for (uint32_t i = 0; i < n; ++i)
    {
        tags[i] = tagArray != nullptr ? tagArray[i] : 0;
        // Differs from the initial value of 0, so a new control counts as dirty until its first
        // draw.
        oldValues[i] = 1.0f;
        values[i] = 0.0f;
        defaultValues[i] = 0.5f;
        minValues[i] = 0.0f;
        maxValues[i] = 1.0f;
    }
    if (tagArray != nullptr && n > 0)
        CControl::setTag(tags[0]);
}

// The arrays belong to this object alone; a copy sharing the pointers would free them twice, which
// is why copying is deleted.
QzMultiControl::~QzMultiControl()
{
    delete[] tags;
    delete[] oldValues;
    delete[] values;
    delete[] defaultValues;
    delete[] minValues;
    delete[] maxValues;
}

int32_t QzMultiControl::indexOfTag(int32_t tag) const
{
    for (uint32_t i = 0; i < numValues; ++i)
        if (tags[i] == tag)
            return static_cast<int32_t>(i);
    return 0;
}

bool QzMultiControl::isDirty() const
{
    // Asks CView directly, because the comparison below covers every entry.
    if (CView::isDirty())
        return true;
    for (uint32_t i = 0; i < numValues; ++i)
        if (values[i] != oldValues[i])
            return true;
    return false;
}

void QzMultiControl::setDirty(bool dirty)
{
    CView::setDirty(dirty);
    for (uint32_t i = 0; i < numValues; ++i)
    {
        // The old value only has to differ from the value. -1 lies outside the default bounds and
        // serves unless the value is itself -1, when 0 is used.
        if (dirty)
            oldValues[i] = values[i] == -1.0f ? 0.0f : -1.0f;
        else
            oldValues[i] = values[i];
    }
}

void QzMultiControl::setValue(float value)
{
    // Goes through the virtual indexed setter, so a derived class overriding that one also catches
    // this call.
    setValueAt(0, value);
}
void QzMultiControl::setMin(float value)
{
    setMinAt(0, value);
}
void QzMultiControl::setMax(float value)
{
    setMaxAt(0, value);
}
void QzMultiControl::setOldValue(float value)
{
    setOldValueAt(0, value);
}
void QzMultiControl::setDefaultValue(float value)
{
    setDefaultValueAt(0, value);
}
void QzMultiControl::setTag(long tag)
{
    setTagAt(0, static_cast<int32_t>(tag));
}
void QzMultiControl::bounceValue()
{
    bounceValueAt(0);
}

void QzMultiControl::setTagByTag(int32_t oldTag, int32_t newTag)
{
    tags[indexOfTag(oldTag)] = newTag;
}

void QzMultiControl::setTagAt(int32_t index, int32_t tag)
{
    tags[index] = tag;
    // The qualified call is needed: this class's own setTag calls setTagAt(0), and the two would
    // recurse without end.
    if (index == 0)
        CControl::setTag(tag);
}

int32_t QzMultiControl::getTagAt(int32_t index) const
{
    return tags[index];
}

const int32_t* QzMultiControl::getTags() const
{
    return tags;
}

uint32_t QzMultiControl::getNumValues() const
{
    return numValues;
}

void QzMultiControl::bounceValueByTag(int32_t tag)
{
    bounceValueAt(indexOfTag(tag));
}

void QzMultiControl::bounceValueAt(int32_t index)
{
    // Setters do not clamp, so callers bounce after storing. Only the value changes, not the old
    // value.
    if (values[index] > maxValues[index])
        values[index] = maxValues[index];
    else if (values[index] < minValues[index])
        values[index] = minValues[index];
}
