/*
 * Turns the control's value into text and paints it over a bitmap or over a filled, outlined
 * rectangle. draw asks getText for the string on every pass, so nothing is cached between draws.
 * At most one of the two converter pointers is set, because each setStringConvert clears the
 * other. Neither overload marks the view dirty, so a new converter shows only at the next draw.
 */
#include "CParamDisplay.h"

#include "CBitmap.h"
#include "CDrawContext.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace
{
constexpr size_t cTextCapacity = 256;
}

CParamDisplay::CParamDisplay(const CRect& size, CBitmap* background, long style)
    : CControl(size, nullptr, 0, background), style(style)
{
}

void CParamDisplay::setStringConvert(StringConvert convert)
{
    stringConvert = convert;
    stringConvertWithData = nullptr;
    userData = nullptr;
}

void CParamDisplay::setStringConvert(StringConvertWithData convert, void* data)
{
    stringConvertWithData = convert;
    stringConvert = nullptr;
    userData = data;
}

void CParamDisplay::getText(char* text, size_t capacity) const
{
    // A converter is told no capacity, so it must keep to these 256 bytes, terminator included.
    char buffer[cTextCapacity] = {0};
    const float v = value;
    if (stringConvertWithData != nullptr)
        stringConvertWithData(v, buffer, userData);
    else if (stringConvert != nullptr)
        stringConvert(v, buffer);
    else
        std::snprintf(buffer, sizeof buffer, "%2.2f", static_cast<double>(v));
    // Ends the string even when a converter filled the buffer without a terminator, which strlen
    // below relies on.
    buffer[cTextCapacity - 1] = 0;
    // Without this return, capacity - 1 would wrap round to a huge size.
    if (capacity == 0)
        return;
    // Cuts the text to fit: "12.50" with capacity 4 gives "12." and the terminator.
    const size_t length = std::min(std::strlen(buffer), capacity - 1);
    std::memcpy(text, buffer, length);
    text[length] = 0;
}

void CParamDisplay::mouse(CDrawContext* context, CPoint& /*where*/)
{
    const long buttons = context->getMouseButtons();
    if (bMouseEnabled && listener != nullptr && (buttons & kLButton) && (buttons & kDoubleClick))
        listener->controlDoubleClicked(context, this);
}

void CParamDisplay::draw(CDrawContext* context)
{
    if (style & kNoDrawStyle)
    {
        // A flag left set would keep the parent container dirty and redrawing.
        setDirty(false);
        return;
    }
    CRect textRect = size;
    if (pBackground != nullptr)
    {
        if (bTransparencyEnabled)
            pBackground->drawTransparent(context, size, backOffset);
        else
            pBackground->draw(context, size, backOffset);
    }
    else
    {
        if (!bTransparencyEnabled)
        {
            context->setFillColor(backColour);
            context->fillRect(size);
        }
        if (!(style & (k3DIn | k3DOut | kNoFrame)))
        {
            context->setLineWidth(1);
            context->setLineStyle(kLineSolid);
            context->setFrameColor(frameColour);
            context->drawRect(size);
            textRect = CRect(size.left + 1, size.top + 1, size.right - 1, size.bottom - 1);
        }
    }
    if (!(style & kNoTextStyle))
    {
        char text[cTextCapacity];
        getText(text, sizeof text);
        context->setFont(fontId, 0, fontFace);
        context->setFontColor(fontColour);
        // With the outline and an inset of 3, text runs from left + 4 to right - 4.
        textRect.left += textInset;
        textRect.right -= textInset;
        context->drawString(text, textRect, false, horiAlign);
    }
    setDirty(false);
}
