/*
 * Places a plot inside the control, maps dB levels to pixel rows in it, repaints the background
 * around what a derived display draws, and runs each mouse press as one loop that returns when the
 * buttons are up. The derived display's trackMouse changes entry values; the loop turns the dirty
 * state that results into listener reports, bracketed by the begin and end announcements.
 */
#include "QzBandDisplay.h"

#include "CBitmap.h"
#include "CFrame.h"

QzBandDisplay::QzBandDisplay(const CRect& size, CControlListener* listener, uint32_t numValues,
                             int32_t editedEntries, CColor curveColour, CColor markerColour,
                             const CRect& plotArea, uint16_t lineWidth, float axisDbMin,
                             float axisDbMax, CBitmap* background)
    : QzMultiControl(size, listener, numValues, nullptr, background), curveColour(curveColour),
      markerColour(markerColour), plotArea(plotArea), lineWidth(lineWidth), axisDbMin(axisDbMin),
      axisDbMax(axisDbMax), editedEntries(editedEntries)
{
}

CRect QzBandDisplay::getPlotRect() const
{
    return CRect(size.left + plotArea.left, size.top + plotArea.top, size.left + plotArea.right,
                 size.top + plotArea.bottom);
}

double QzBandDisplay::levelToY(double db) const
{
    const CRect p = getPlotRect();
    // Linear in dB, with y growing downward. For an axis of -60 to 0 dB and a plot from y 10 to
    // 110, -30 dB gives 110 + 0.5 * (10 - 110) = 60. Levels off the axis give rows outside the
    // plot, and the two axis ends must differ.
    return p.bottom + (db - axisDbMin) / (axisDbMax - axisDbMin) * (p.top - p.bottom);
}

void QzBandDisplay::drawBackground(CDrawContext* surface)
{
    if (pBackground == nullptr)
        return;
    if (getTransparency())
        pBackground->drawTransparent(surface, size, CPoint(0, 0));
    else
        pBackground->draw(surface, size, CPoint(0, 0));
}

void QzBandDisplay::drawLabelAreas(CDrawContext* surface)
{
    if (pBackground == nullptr)
        return;
    CBitmap* under = getFrame() != nullptr ? getFrame()->getBackground() : nullptr;
    for (const CRect& area : labelAreas)
    {
        const CRect r(size.left + area.left, size.top + area.top, size.left + area.right,
                      size.top + area.bottom);
        // The background starts at the control's corner, so an area's relative position is also
        // its offset in the bitmap.
        const CPoint offset(area.left, area.top);
        if (!getTransparency())
        {
            pBackground->draw(surface, r, offset);
            continue;
        }
        // A transparent draw leaves some pixels untouched, so the curve would show through there
        // unless the frame's bitmap is put back first.
        if (under != nullptr && under->isLoaded())
            under->draw(surface, r, CPoint(r.left, r.top));
        pBackground->drawTransparent(surface, r, offset);
    }
}

void QzBandDisplay::mouse(CDrawContext* context, CPoint& where)
{
    if (!getMouseEnabled())
        return;
    long buttons = context->getMouseButtons();
    if (!(buttons & (kLButton | kRButton)))
        return;
    const CRect p = getPlotRect();
    if (where.x < p.left || where.x > p.right || where.y < p.top || where.y > p.bottom)
        return;

    if (buttons & kControl)
    {
        // Covers all entries, including those beyond editedEntries that dragging does not change.
        for (uint32_t i = 0; i < numValues; ++i)
            setValueAt(static_cast<int32_t>(i), getDefaultValueAt(static_cast<int32_t>(i)));
        if (isDirty() && listener != nullptr)
            listener->valueChanged(context, this);
        return;
    }

    qzAnnounceEdits(getFrame(), parameterOfTag, tags, editedEntries, true);
    while (buttons & (kLButton | kRButton))
    {
        // Only the press was tested against the plot; a drag may leave it, so trackMouse has to
        // cope with positions outside.
        trackMouse(buttons, where);
        if (isDirty() && listener != nullptr)
            listener->valueChanged(context, this);
        context->getMouseLocation(where);
        doIdleStuff();
        buttons = context->getMouseButtons();
    }
    qzAnnounceEdits(getFrame(), parameterOfTag, tags, editedEntries, false);
}
