// The software renderer: lines, clipping, bitmap copies and text, checked
// pixel by pixel on small surfaces.
#include "CBitmap.h"
#include "COffscreenContext.h"
#include "QzTestImage.h"

#include <gtest/gtest.h>

#include <ostream>

#include <string>
#include <vector>

namespace
{

constexpr uint32_t cWhite = 0xFFFFFFFFu;
constexpr uint32_t cBlack = 0xFF000000u;
constexpr uint32_t cBlue = 0xFF0000FFu;

// The pixels of the surface that are not the background, as a rectangle.
CRect inkExtent(const QzPixelSurface& s, uint32_t background)
{
    // If no pixel differs, the rectangle stays default constructed. The tests compare with CRect()
    // to say that nothing was drawn.
    CRect extent;
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.at(x, y) != background)
                extent.unite(CRect(x, y, x + 1, y + 1));
    return extent;
}

TEST(QzRenderer, LinesAreCutAtTheClipRectangle)
{
    QzPixelSurface surface(20, 20, cWhite);
    CDrawContext context(nullptr, &surface);
    context.setClipRect(CRect(5, 5, 15, 15));
    context.setFrameColor(kBlackCColor);
    context.moveTo(CPoint(0, 10));
    context.lineTo(CPoint(19, 10));
    // The first line was drawn one pixel wide, on row 10. This one is three wide and centred on x
    // 8, so it covers columns 7 to 9.
    context.setLineWidth(3);
    context.moveTo(CPoint(8, 0));
    context.lineTo(CPoint(8, 19));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            const bool inClip = x >= 5 && x < 15 && y >= 5 && y < 15;
            const bool onLine = y == 10 || (x >= 7 && x <= 9);
            EXPECT_EQ(surface.at(x, y), inClip && onLine ? cBlack : cWhite) << x << "," << y;
        }
    // Neither line fills the clip rectangle, but the area that encloses both does: the first spans
    // it from left to right, the second from top to bottom.
    EXPECT_EQ(context.takeDrawnArea(), CRect(5, 5, 15, 15));
}

TEST(QzRenderer, LinesIncludeBothEndsAndMoveThePen)
{
    QzPixelSurface surface(10, 10, cWhite);
    CDrawContext context(nullptr, &surface);
    context.setFrameColor(kBlueCColor);
    context.moveTo(CPoint(1, 1));
    context.lineTo(CPoint(6, 6));
    // No moveTo comes before this line. It can start at (6, 6) only because the previous lineTo
    // left the pen at its end point.
    context.lineTo(CPoint(6, 8));
    for (int i = 1; i <= 6; ++i)
        EXPECT_EQ(surface.at(i, i), cBlue) << i;
    EXPECT_EQ(surface.at(6, 7), cBlue);
    EXPECT_EQ(surface.at(6, 8), cBlue);
    // The last pixel is (6, 8), so the extent ends at (7, 9). It also shows that nothing was drawn
    // before the start or past the end.
    EXPECT_EQ(inkExtent(surface, cWhite), CRect(1, 1, 7, 9));
}

TEST(QzRenderer, EmbeddedBitmapLoadsByResourceNumber)
{
    CBitmap bitmap(cTestImageId);
    ASSERT_TRUE(bitmap.isLoaded());
    ASSERT_EQ(bitmap.getWidth(), cTestImageWidth);
    ASSERT_EQ(bitmap.getHeight(), cTestImageHeight);
    for (int y = 0; y < cTestImageHeight; ++y)
        for (int x = 0; x < cTestImageWidth; ++x)
            ASSERT_EQ(bitmap.getSurface().at(x, y), testImagePixel(x, y)) << x << "," << y;

    // One negative side empties the whole bitmap: the height becomes 0 as well, although 10 alone
    // would be valid.
    CBitmap negative(-4, 10);
    EXPECT_EQ(negative.getWidth(), 0);
    EXPECT_EQ(negative.getHeight(), 0);

    CBitmap missing(12345);
    EXPECT_FALSE(missing.isLoaded());
    QzPixelSurface surface(4, 4, cBlue);
    CDrawContext context(nullptr, &surface);
    // Drawing a bitmap that failed to load must be harmless and leave the target as it was.
    missing.draw(&context, CRect(0, 0, 4, 4));
    EXPECT_EQ(inkExtent(surface, cBlue), CRect());
}

TEST(QzRenderer, OpaqueCopyTakesTheSourceOffsetAndStopsAtTheImage)
{
    CBitmap bitmap(cTestImageId);
    QzPixelSurface surface(30, 30, cBlue);
    CDrawContext context(nullptr, &surface);
    // The rectangle reaches past the image's right edge by 5 pixels.
    bitmap.draw(&context, CRect(3, 7, 3 + 14, 7 + 5), CPoint(15, 2));
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
        {
            // The image has 24 columns and the copy starts at source column 15, so 24 - 15 = 9 of
            // the 14 requested columns exist. The remaining 5 keep the blue of the target instead
            // of repeating or reading past the row.
            const bool inside = x >= 3 && x < 3 + 9 && y >= 7 && y < 12;
            EXPECT_EQ(surface.at(x, y), inside ? testImagePixel(x - 3 + 15, y - 7 + 2) : cBlue)
                << x << "," << y;
        }
}

TEST(QzRenderer, TransparentCopySkipsTheTransparentColour)
{
    CBitmap bitmap(cTestImageId);
    QzPixelSurface surface(20, 20, cBlue);
    CDrawContext context(nullptr, &surface);
    context.setClipRect(CRect(0, 0, 20, 9)); // cuts the square's lower rows
    // Source offset (1, 2): image pixel (1 + i, 2 + j) lands at (5 + i, 5 + j).
    bitmap.drawTransparent(&context, CRect(5, 5, 16, 19), CPoint(1, 2));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
        {
            // This inverts the copy to find the image pixel behind a screen pixel: screen (6, 7)
            // comes from image (2, 4), the red square's first corner.
            const int ix = x - 5 + 1, iy = y - 5 + 2;
            // The square covers image columns 2 to 9 and rows 4 to 11, which land at x 6 to 13 and
            // y 7 to 14. The clip ends at y 9, so two rows remain, 7 and 8.
            const bool red = x >= 5 && x < 16 && y < 9 && ix >= 2 && ix < 10 && iy >= 4 && iy < 12;
            EXPECT_EQ(surface.at(x, y), red ? 0xFFFF0000u : cBlue) << x << "," << y;
        }

    // Another transparent colour: now the red is skipped and white is drawn.
    QzPixelSurface second(12, 16, cBlue);
    CDrawContext secondContext(nullptr, &second);
    // The first half relied on the bitmap's initial transparent colour, under which white was
    // skipped. Swapping the colour proves that the value is looked up at drawing time and not
    // fixed when the bitmap is loaded.
    bitmap.setTransparentColor(kRedCColor);
    bitmap.drawTransparent(&secondContext, CRect(0, 0, 12, 16));
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 12; ++x)
            EXPECT_EQ(second.at(x, y), testImagePixel(x, y) == 0xFFFF0000u ? cBlue : cWhite);
}

TEST(QzRenderer, OffscreenStartsWithTheBitmapAndCopiesWithAnOffset)
{
    CBitmap bitmap(cTestImageId);
    // The context works on its own copy of the bitmap's pixels. The check below relies on this:
    // the black line must appear in the offscreen but not in the bitmap.
    COffscreenContext offscreen(nullptr, &bitmap);
    ASSERT_EQ(offscreen.getWidth(), cTestImageWidth);
    offscreen.setFrameColor(kBlackCColor);
    offscreen.moveTo(CPoint(12, 0));
    offscreen.lineTo(CPoint(12, 15));
    EXPECT_EQ(bitmap.getSurface().at(12, 3), testImagePixel(12, 3)) << "the bitmap is unchanged";

    QzPixelSurface window(10, 10, cWhite);
    CDrawContext context(nullptr, &window);
    // Source pixel (11, 3) lands at (2, 2), so the window column is the image column minus 9 and
    // the row is the image row minus 1. The black line at column 12 thus appears at x 3.
    offscreen.copyFrom(&context, CRect(2, 2, 6, 6), CPoint(11, 3));
    for (int y = 2; y < 6; ++y)
    {
        EXPECT_EQ(window.at(2, y), testImagePixel(11, y + 1));
        EXPECT_EQ(window.at(3, y), cBlack);
        EXPECT_EQ(window.at(4, y), testImagePixel(13, y + 1));
    }
    // The copy starts at x 2, but the extent starts at 3 because a white pixel on a white window
    // does not count as ink. The right edge of 6 requires ink in column 5, which is not compared
    // in the loop.
    EXPECT_EQ(inkExtent(window, cWhite), CRect(3, 2, 6, 6)) << "pixel (11, y) is white";
}

TEST(QzRenderer, CorruptImageDataLoadsNothing)
{
    const std::vector<std::vector<uint8_t>> cases = {
        {},
        {'Q', 'Z', 'B', 'X', 1, 0, 1, 0, 0, 1, 2, 3},
        {'Q', 'Z', 'B', 'M', 2, 0, 1, 0, 0, 1, 2, 3},   // one pixel short
        {'Q', 'Z', 'B', 'M', 1, 0, 1, 0, 0, 1, 2},      // cut inside a pixel
        {'Q', 'Z', 'B', 'M', 1, 0, 1, 0, 129, 1, 2, 3}, // a run past the end
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        // The target starts with a size of its own, so the width check afterwards can tell whether
        // a failed decode had already resized it.
        QzPixelSurface image(3, 3, cBlue);
        EXPECT_FALSE(qzDecodeBitmap(cases[i].data(), cases[i].size(), image)) << i;
        EXPECT_EQ(image.width, 3) << i;
    }
    const std::vector<uint8_t> good = {'Q', 'Z', 'B', 'M', 3, 0, 1, 0, 129, 1, 2, 3};
    QzPixelSurface image;
    // ASSERT is needed because the pixel comparison has no meaning after a failed decode. The
    // target starts out default constructed, so the decoder has to set its size itself.
    ASSERT_TRUE(qzDecodeBitmap(good.data(), good.size(), image));
    EXPECT_EQ(image.pixels, std::vector<uint32_t>(3, 0xFF010203u));
}

// The name becomes part of the test's name in the listing, so it must be unique and made of
// letters and digits, which the text itself often is not.
struct TextCase
{
    const char* name;
    int font;
    int face;
    const char* text;
};

// Test listings show the case by its name.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << c.name;
}

class QzRendererText : public testing::TestWithParam<TextCase>
{
};

// Every inked pixel lies within the width that getStringWidth reports,
// whatever the alignment, and the width is not larger than the ink by more
// than the side bearings of the first and last glyph.
TEST_P(QzRendererText, StringWidthIsTheExtentDrawn)
{
    const TextCase& c = GetParam();
    for (CHoriTxtAlign align : {kLeftText, kCenterText, kRightText})
    {
        // A fresh surface for each alignment keeps the ink of the previous pass out of the extent.
        QzPixelSurface surface(300, 40, cWhite);
        CDrawContext context(nullptr, &surface);
        context.setFont(c.font, 0, c.face);
        context.setFontColor(kBlackCColor);
        const CRect rect(20, 5, 280, 35);
        // The width is taken after the font is set and before drawing, since it depends on the
        // current font and face.
        const int width = static_cast<int>(context.getStringWidth(c.text));
        context.drawString(c.text, rect, false, align);
        // The rectangle is 260 pixels wide. For a text of width 60 the left edge would be 20 when
        // left aligned, 280 - 60 = 220 when right aligned, and 20 + 200 / 2 = 120 when centred.
        const int left = align == kLeftText    ? rect.left
                         : align == kRightText ? rect.right - width
                                               : rect.left + (rect.width() - width) / 2;
        const CRect ink = inkExtent(surface, cWhite);
        EXPECT_GE(ink.left, left) << align;
        EXPECT_LE(ink.right, left + width) << align;
        EXPECT_LE(width - ink.width(), 4) << align;
        // Vertically centred: the ink sits in the rectangle's middle third
        // plus the font's size.
        EXPECT_GE(ink.top, rect.top + (rect.height() - context.getFontSize()) / 2 - 2);
        EXPECT_LE(ink.bottom, rect.top + (rect.height() + context.getFontSize()) / 2 + 3);
    }
}

// The last case holds a byte above 127, which is negative where char is signed, and a control
// character. Measuring and drawing must treat both alike, or the ink would leave the reported
// width.
INSTANTIATE_TEST_SUITE_P(
    Fonts, QzRendererText,
    testing::Values(TextCase{"NormalFont", kNormalFont, kNormalFace, "QzTympora 1.0b5"},
                    TextCase{"SmallerBold", kNormalFontSmaller, kBoldFace, "Filter1Cutoff (Hz)"},
                    TextCase{"VerySmall", kNormalFontVerySmall, kNormalFace, "-12.50 dB"},
                    TextCase{"VeryBig", kNormalFontVeryBig, kBoldFace, "Wide MMM text"},
                    TextCase{"NonAscii", kNormalFont, kNormalFace, "caf\xe9 \x01"}),
    [](const testing::TestParamInfo<TextCase>& info) { return std::string(info.param.name); });

TEST(QzRenderer, TextIsAntialiasedProportionalAndCutAtItsRectangle)
{
    QzPixelSurface surface(200, 20, cWhite);
    CDrawContext context(nullptr, &surface);
    context.setFont(kNormalFont);
    EXPECT_EQ(context.getFontSize(), 12);
    // In a font with equal advances both strings would be the same width. The factor of 2 leaves
    // no doubt that the glyphs have widths of their own.
    EXPECT_GT(context.getStringWidth("MMMM"), context.getStringWidth("iiii") * 2);
    const long regular = context.getStringWidth("Threshold");
    context.setFont(kNormalFont, 0, kBoldFace);
    EXPECT_GT(context.getStringWidth("Threshold"), regular);
    context.setFont(kNormalFont);

    // The rectangle is 50 pixels wide, too narrow for the two words. The ink must reach its right
    // edge exactly and go no further.
    context.drawString("Threshold Threshold", CRect(10, 0, 60, 20), false, kLeftText);
    const CRect ink = inkExtent(surface, cWhite);
    EXPECT_GE(ink.left, 10);
    EXPECT_EQ(ink.right, 60) << "a longer text is cut at the rectangle's right edge";
    int partial = 0, full = 0;
    for (uint32_t p : surface.pixels)
    {
        // Each comparison adds 0 or 1. Pixels between black and white are the softened glyph
        // edges, so their number shows that antialiasing is at work; the full ones show that
        // strokes still reach the solid text colour.
        partial += p != cWhite && p != cBlack;
        full += p == cBlack;
    }
    EXPECT_GT(partial, 20);
    EXPECT_GT(full, 5);

    // An opaque string fills its rectangle first.
    context.setFillColor(kBlueCColor);
    context.drawString("", CRect(100, 0, 110, 5), true);
    EXPECT_EQ(surface.at(100, 0), cBlue);
    // (109, 4) is the last pixel inside the rectangle, whose right and bottom edges are excluded.
    EXPECT_EQ(surface.at(109, 4), cBlue);
}

} // namespace

#ifdef QZ_TEST_PNG
#include "QzPngFile.h"

namespace
{

// A headless render written as a PNG file reads back as the same pixels.
TEST(QzRenderer, HeadlessRenderRoundTripsThroughAPngFile)
{
    CBitmap bitmap(cTestImageId);
    QzPixelSurface surface(40, 20, 0xFF336699u);
    CDrawContext context(nullptr, &surface);
    // The transparent copy leaves parts of the base colour visible, and the text adds blended
    // shades, so the file has to carry more than a few flat colours.
    bitmap.drawTransparent(&context, CRect(0, 0, 24, 16));
    context.setFont(kNormalFont, 0, kBoldFace);
    context.drawString("Qz", CRect(20, 0, 40, 20));
    const std::string path = std::string(QZ_TEST_OUTPUT_DIR) + "/QzRendererRoundTrip.png";
    // Reading makes sense only once the file has been written, so a failure here ends the test.
    ASSERT_TRUE(qzWritePng(path, surface));
    QzPixelSurface read;
    ASSERT_TRUE(qzReadPng(path, read));
    EXPECT_EQ(read.width, 40);
    // With the width known to be 40, equal pixel vectors also prove the height: 800 pixels make 20
    // rows. The comparison includes the alpha byte.
    EXPECT_EQ(read.pixels, surface.pixels);
}

} // namespace
#endif
