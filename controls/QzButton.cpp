/*
 * Paints a framed box with a centred caption and passes a left press straight to the listener,
 * without following the mouse until release.
 */
#include "QzButton.h"

#include "CDrawContext.h"

namespace
{

constexpr CColor cFaceColour = {246, 247, 251, 255};
constexpr CColor cRimColour = {120, 120, 160, 255};

} // namespace

QzButton::QzButton(const CRect& size, CControlListener* listener, int32_t tag, const char* caption)
    : CControl(size, listener, tag, nullptr), caption(caption)
{
}

QzButton::~QzButton() = default;

CRect QzButton::getCaptionRect() const
{
    // One pixel in on each side keeps the caption clear of the rim that draw puts on the edge.
    return CRect(size.left + 1, size.top + 1, size.right - 1, size.bottom - 1);
}

void QzButton::draw(CDrawContext* context)
{
    context->setFillColor(cFaceColour);
    context->fillRect(size);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(cRimColour);
    context->drawRect(size);
    context->setFont(kNormalFont, 0, kBoldFace);
    context->setFontColor(kBlackCColor);
    context->drawString(caption.c_str(), getCaptionRect(), false, kCenterText);
    setDirty(false);
}

void QzButton::mouse(CDrawContext* context, CPoint& /*where*/)
{
    // The report is sent on the press itself, and neither the value nor the dirty state changes.
    if (getMouseEnabled() && (context->getMouseButtons() & kLButton) && listener != nullptr)
        listener->valueChanged(context, this);
}
