/*
 * Draws the text and opens the link on a left press. The first draw with autoSize measures the
 * text, sets the view and mouse rectangles once and records that in sized, so later text changes
 * keep that size.
 */
#include "QzTextLink.h"

#include "CDrawContext.h"
#include "QzShell.h"

QzTextLink::QzTextLink(const CRect& size, const char* text, int32_t font, CColor colour,
                       int32_t face, int32_t alignment, bool autoSize)
    : CView(size), text(text != nullptr ? text : ""), font(font), fontFace(face),
      fontColour(colour), alignment(alignment), autoSize(autoSize)
{
}

QzTextLink::~QzTextLink() = default;

void QzTextLink::setText(const char* newText)
{
    text = newText != nullptr ? newText : "";
}

void QzTextLink::setLink(const char* target)
{
    if (target != nullptr)
    {
        link = target;
        setMouseEnabled(true);
    }
    else
    {
        link.clear();
        setMouseEnabled(false);
    }
}

void QzTextLink::fitSize(CDrawContext* context)
{
    // The rectangle may come with a negative right or bottom edge: its
    // magnitude is added to the width or height that the text needs.
    const CRect s = size;
    const int fontSize = qzStandardFontSize(font);
    int h = s.bottom - s.top;
    // A rectangle from 2 to -2 has height -4; with a font size of 12 it becomes 12 + 2 = 14.
    if (h < fontSize)
        h = fontSize + (s.bottom < 0 ? -s.bottom : 0);
    int left = s.left;
    int w = s.right - s.left;
    const int tw = static_cast<int>(context->getStringWidth(text.c_str()));
    if (w < tw)
    {
        // Growing keeps the anchor of the alignment: for a rectangle from 100 to 140 and a text 60
        // wide, right alignment moves left to 80 and centring moves it to 90.
        const int widened = w + (s.right < 0 ? -s.right : 0);
        if (alignment == kCenterText)
            left -= (tw - widened) / 2;
        else if (alignment == kRightText)
            left += widened - tw;
        w = tw;
    }
    const CRect fitted(left, s.top, left + w + 1, s.top + h + 1);
    setViewSize(fitted);
    setMouseableArea(fitted);
    sized = true;
}

void QzTextLink::draw(CDrawContext* context)
{
    // Set before fitSize, which measures the text with the context's current font.
    context->setFont(font, 0, fontFace);
    context->setFontColor(fontColour);
    if (autoSize && !sized)
    {
        fitSize(context);
        // The clip rectangle was set for the old size.
        CRect clip;
        context->getClipRect(clip);
        clip.unite(size);
        context->setClipRect(clip);
    }
    context->drawString(text.c_str(), size, false, static_cast<CHoriTxtAlign>(alignment));
    setDirty(false);
}

void QzTextLink::mouse(CDrawContext* context, CPoint& /*where*/)
{
    // An empty target leaves the mouse enabled, so the link is tested as well.
    if (!getMouseEnabled() || !(context->getMouseButtons() & kLButton) || link.empty())
        return;
    qzOpenLink(link.c_str());
}
