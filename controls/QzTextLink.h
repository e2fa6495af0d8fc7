// One line of text, optionally a link that a left click opens in the user's
// default handler. With autoSize the view fits its size to its text at its
// first draw, so that only its top-left corner needs to be given.
// User-interface thread only.
#pragma once

#include "CView.h"

#include <string>

class QzTextLink : public CView
{
public:
    QzTextLink(const CRect& size, const char* text, int32_t font, CColor colour, int32_t face,
               int32_t alignment, bool autoSize);
    ~QzTextLink() override;

    void draw(CDrawContext* context) override;
    void mouse(CDrawContext* context, CPoint& where) override;

    // Replaces the text; neither redraws nor fits the size again.
    void setText(const char* newText);
    const std::string& getText() const { return text; }
    // A target (also an empty one) enables the mouse; null empties the link
    // and disables it.
    void setLink(const char* target);
    const std::string& getLink() const { return link; }
    int32_t getFont() const { return font; }
    int32_t getFontFace() const { return fontFace; }
    int32_t getAlignment() const { return alignment; }

private:
    void fitSize(CDrawContext* context);

    std::string text;
    int32_t font;
    int32_t fontFace;
    CColor fontColour;
    int32_t alignment;
    bool sized = false;
    bool autoSize;
    std::string link;
};
