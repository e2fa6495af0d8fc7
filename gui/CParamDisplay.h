// The stock value display: shows the control's value as text, made by a
// string converter (or "%2.2f"). With a background bitmap it shows the
// bitmap from the background offset behind the text; without one it fills
// the back colour and, unless the style says kNoFrame, k3DIn or k3DOut,
// outlines itself in the frame colour.
// User-interface thread; setValue as CControl.
#pragma once

#include "CControl.h"

#include <cstddef>

class CParamDisplay : public CControl
{
public:
    typedef void (*StringConvert)(float value, char* text);
    typedef void (*StringConvertWithData)(float value, char* text, void* userData);

    explicit CParamDisplay(const CRect& size, CBitmap* background = nullptr, long style = 0);

    void draw(CDrawContext* context) override;
    // A left double click is passed on to the listener
    // (controlDoubleClicked); other presses do nothing.
    void mouse(CDrawContext* context, CPoint& where) override;

    void setFont(int font) { fontId = font; }
    int getFont() const { return fontId; }
    void setTxtFace(int face) { fontFace = face; }
    int getTxtFace() const { return fontFace; }
    void setFontColor(CColor c) { fontColour = c; }
    CColor getFontColor() const { return fontColour; }
    void setBackColor(CColor c) { backColour = c; }
    CColor getBackColor() const { return backColour; }
    void setFrameColor(CColor c) { frameColour = c; }
    CColor getFrameColor() const { return frameColour; }
    void setHoriAlign(CHoriTxtAlign align) { horiAlign = align; }
    CHoriTxtAlign getHoriAlign() const { return horiAlign; }
    void setBackOffset(const CPoint& offset) { backOffset = offset; }
    const CPoint& getBackOffset() const { return backOffset; }
    // Space kept free of text at the left and the right edge, so that a
    // glyph reaching past its advance is not cut at the edge.
    void setTextInset(CCoord inset) { textInset = inset > 0 ? inset : 0; }
    CCoord getTextInset() const { return textInset; }
    void setStyle(long s) { style = s; }
    long getStyle() const { return style; }
    // The converter fills text (256 bytes) for the value.
    void setStringConvert(StringConvert convert);
    void setStringConvert(StringConvertWithData convert, void* userData);

    // The text the display shows for its current value.
    void getText(char* text, size_t capacity) const;

private:
    long style;
    int fontId = kNormalFontSmall;
    int fontFace = kNormalFace;
    CColor fontColour = kWhiteCColor;
    CColor backColour = kBlackCColor;
    CColor frameColour = kBlackCColor;
    CHoriTxtAlign horiAlign = kCenterText;
    CCoord textInset = 0;
    CPoint backOffset;
    StringConvert stringConvert = nullptr;
    StringConvertWithData stringConvertWithData = nullptr;
    void* userData = nullptr;
};
