// Basic value types and constants of the user-interface toolkit. Coordinates
// are integer pixels in frame space (the editor window's top-left is 0, 0).
#pragma once

#include <cstdint>

typedef int32_t CCoord;

struct CPoint
{
    CPoint() = default;
    CPoint(CCoord x, CCoord y) : x(x), y(y) {}
    bool operator==(const CPoint& other) const { return x == other.x && y == other.y; }
    bool operator!=(const CPoint& other) const { return !(*this == other); }
    CCoord x = 0;
    CCoord y = 0;
};

// Left, top, right, bottom; right and bottom lie outside the rectangle.
struct CRect
{
    CRect() = default;
    CRect(CCoord left, CCoord top, CCoord right, CCoord bottom)
        : left(left), top(top), right(right), bottom(bottom)
    {
    }
    CCoord width() const { return right - left; }
    CCoord height() const { return bottom - top; }
    bool isEmpty() const { return right <= left || bottom <= top; }
    bool pointInside(const CPoint& p) const
    {
        return p.x >= left && p.x < right && p.y >= top && p.y < bottom;
    }
    CRect& offset(CCoord dx, CCoord dy)
    {
        left += dx;
        right += dx;
        top += dy;
        bottom += dy;
        return *this;
    }
    // Intersection with another rectangle; empty rectangles stay empty.
    CRect& bound(const CRect& other)
    {
        if (left < other.left)
            left = other.left;
        if (top < other.top)
            top = other.top;
        if (right > other.right)
            right = other.right;
        if (bottom > other.bottom)
            bottom = other.bottom;
        if (right < left)
            right = left;
        if (bottom < top)
            bottom = top;
        return *this;
    }
    // Smallest rectangle holding both; an empty one adds nothing.
    CRect& unite(const CRect& other)
    {
        if (other.isEmpty())
            return *this;
        if (isEmpty())
            return *this = other;
        if (other.left < left)
            left = other.left;
        if (other.top < top)
            top = other.top;
        if (other.right > right)
            right = other.right;
        if (other.bottom > bottom)
            bottom = other.bottom;
        return *this;
    }
    bool operator==(const CRect& o) const
    {
        return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
    }
    bool operator!=(const CRect& o) const { return !(*this == o); }
    CCoord left = 0;
    CCoord top = 0;
    CCoord right = 0;
    CCoord bottom = 0;
};

// Red, green, blue and alpha (255 = opaque), passed by value.
struct CColor
{
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    uint8_t alpha;
    bool operator==(const CColor& o) const
    {
        return red == o.red && green == o.green && blue == o.blue && alpha == o.alpha;
    }
    bool operator!=(const CColor& o) const { return !(*this == o); }
};

constexpr CColor kTransparentCColor = {255, 255, 255, 0};
constexpr CColor kBlackCColor = {0, 0, 0, 255};
constexpr CColor kWhiteCColor = {255, 255, 255, 255};
constexpr CColor kGreyCColor = {127, 127, 127, 255};
constexpr CColor kRedCColor = {255, 0, 0, 255};
constexpr CColor kGreenCColor = {0, 255, 0, 255};
constexpr CColor kBlueCColor = {0, 0, 255, 255};
constexpr CColor kYellowCColor = {255, 255, 0, 255};
constexpr CColor kCyanCColor = {0, 255, 255, 255};
constexpr CColor kMagentaCColor = {255, 0, 255, 255};

// Mouse buttons and modifier keys as getMouseButtons reports them. With the
// mouse buttons swapped in the system settings, left and right are swapped.
enum
{
    kLButton = 1,
    kMButton = 2,
    kRButton = 4,
    kShift = 8,
    kControl = 16,
    kAlt = 32,
    kApple = 64,
    // Set while the frame handles the second press of a double click.
    kDoubleClick = 1 << 22
};

// Standard fonts; their standard sizes are those of the font-size table.
enum CFont
{
    kSystemFont = 0,
    kNormalFontVeryBig,
    kNormalFontBig,
    kNormalFont,
    kNormalFontSmall,
    kNormalFontSmaller,
    kNormalFontVerySmall,
    kSymbolFont,
    kNumStandardFonts
};

// Font face bits.
enum
{
    kNormalFace = 0,
    kBoldFace = 1,
    kItalicFace = 2,
    kUnderlineFace = 4
};

enum CHoriTxtAlign
{
    kLeftText = 0,
    kCenterText = 1,
    kRightText = 2
};

enum CLineStyle
{
    kLineSolid = 0,
    kLineOnOffDash
};

// Control styles: the slider's handle start and the value display's frame.
enum
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
    kShadowText = 1 << 2,
    kLeft = 1 << 3,
    kRight = 1 << 4,
    kTop = 1 << 5,
    kBottom = 1 << 6,
    k3DIn = 1 << 7,
    k3DOut = 1 << 8,
    kNoTextStyle = 1 << 11,
    kNoDrawStyle = 1 << 12,
    kNoFrame = 1 << 14
};

// The standard size of a font in pixels; unknown fonts get kNormalFont's.
int qzStandardFontSize(int font);
