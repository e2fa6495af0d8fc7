// What the two band displays share: a plot inside their background with a
// level axis, the colours and line width they draw with, and the mouse
// handling around their own edits. A press inside the plot with the left
// or right button either resets every entry to its default (with Ctrl) and
// reports once, or announces edit gestures for the edited entries, tracks
// the mouse (trackMouse at every pass, a report whenever an entry changed)
// until the buttons are up, and announces the gestures' ends.
//
// The axis numbers of the background stay readable over the plot: after
// the plot is drawn, each label area is cleared to what lies under the
// display and the background is drawn there again, so no curve, line or
// mark runs through a number.
// User-interface thread only, like every control.
#pragma once

#include "QzDisplaySupport.h"
#include "QzMultiControl.h"

#include <cstdint>
#include <utility>
#include <vector>

class QzBandDisplay : public QzMultiControl
{
public:
    // plotArea is relative to size's top-left corner; levels in dB. The
    // edit gestures cover the entries 0 .. editedEntries - 1.
    QzBandDisplay(const CRect& size, CControlListener* listener, uint32_t numValues,
                  int32_t editedEntries, CColor curveColour, CColor markerColour,
                  const CRect& plotArea, uint16_t lineWidth, float axisDbMin, float axisDbMax,
                  CBitmap* background);

    // The edit gestures name parameterOfTag(tag); without a translation
    // they name the tag itself, as the stock controls do.
    void setParameterOfTag(QzParameterOfTag translation)
    {
        parameterOfTag = std::move(translation);
    }

    void mouse(CDrawContext* context, CPoint& where) override;

    // The areas of the background's axis numbers, relative to the
    // display's top-left; none by default.
    void setLabelAreas(std::vector<CRect> areas) { labelAreas = std::move(areas); }
    const std::vector<CRect>& getLabelAreas() const { return labelAreas; }

    // The plot in frame coordinates (L, T, R, B) and the level axis on it.
    CRect getPlotRect() const;
    double levelToY(double db) const;

protected:
    // One pass of the tracking loop: the entries for the mouse at where
    // with buttons (and modifiers) held.
    virtual void trackMouse(long buttons, const CPoint& where) = 0;
    // The background bitmap (if any) onto the surface, as the transparency
    // setting asks.
    void drawBackground(CDrawContext* surface);
    // The label areas over what the display drew (last step of a drawing).
    void drawLabelAreas(CDrawContext* surface);

    CColor curveColour;
    CColor markerColour;
    CRect plotArea;
    uint16_t lineWidth;
    float axisDbMin, axisDbMax;
    int32_t editedEntries;
    QzParameterOfTag parameterOfTag;
    std::vector<CRect> labelAreas;
};
