// The displays' axis artwork: every axis number and unit lies whole inside
// its bitmap, apart from the others, and no line of the artwork (the plot's
// frame, the grid, the ticks) crosses or touches it. The help page's
// captions are whole and end before the texts the editor puts beside them.
#include "QzArtworkDrawing.h"
#include "QzTextInk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

// Draws each axis bitmap twice, once with its numbers and once with the lines alone, and measures
// every recorded text's ink against both its own rectangle and the line drawing. The help page's
// captions get the same cut check, then a limit on how far right they may reach. Both tests depend
// on the text record that the drawing function fills while it draws.
struct AxesCase
{
    const char* name;
    std::function<QzPixelSurface(QzArtworkTexts*)> draw;
};

class ArtworkAxesTest : public ::testing::TestWithParam<AxesCase>
{
};

TEST_P(ArtworkAxesTest, NumbersAreWholeApartAndClearOfTheLines)
{
    QzArtworkTexts record;
    const QzPixelSurface drawn = GetParam().draw(&record);
    // With the texts left out, any pixel that is not white belongs to a line, so ink and lines can
    // be told apart.
    QzArtworkTexts linesOnly;
    linesOnly.drawTexts = false;
    const QzPixelSurface lines = GetParam().draw(&linesOnly);
    // Without a minimum count, an empty record would skip the loop and pass.
    ASSERT_GE(record.texts.size(), 6u);
    const int w = drawn.width, h = drawn.height;
    std::vector<CRect> inks;
    for (const QzArtworkText& t : record.texts)
    {
        // Measured unclipped on a surface 200 pixels larger each way, so ink past the right or
        // bottom edge still shows up.
        const CRect ink =
            qzTextInk(t.text.c_str(), t.font, t.face, t.rect, t.align, nullptr, w + 200, h + 200);
        const CRect cut =
            qzTextInk(t.text.c_str(), t.font, t.face, t.rect, t.align, &t.rect, w + 200, h + 200);
        // An empty ink would pass the comparisons below without proving anything.
        ASSERT_FALSE(ink.isEmpty()) << t.text;
        EXPECT_EQ(cut, ink) << '"' << t.text << "\" is cut by its rectangle";
        EXPECT_TRUE(ink.left >= 0 && ink.top >= 0 && ink.right <= w && ink.bottom <= h)
            << '"' << t.text << "\" reaches out of the bitmap";
        // One pixel of margin makes a line directly beside the ink count as touching; the loops
        // clamp it to the bitmap before reading pixels.
        const CRect around = qzGrown(ink, 1);
        int crossings = 0;
        for (CCoord y = std::max<CCoord>(around.top, 0); y < std::min<CCoord>(around.bottom, h);
             ++y)
            for (CCoord x = std::max<CCoord>(around.left, 0); x < std::min<CCoord>(around.right, w);
                 ++x)
                crossings += lines.at(x, y) != 0xFFFFFFFFu;
        EXPECT_EQ(crossings, 0) << '"' << t.text << "\" is touched by the lines";
        for (size_t i = 0; i < inks.size(); ++i)
            EXPECT_FALSE(qzIntersects(around, inks[i]))
                << '"' << t.text << "\" touches \"" << record.texts[i].text << '"';
        // Added only after the comparison, so a text never meets itself and inks[i] stays in step
        // with record.texts[i].
        inks.push_back(ink);
    }
}

INSTANTIATE_TEST_SUITE_P(Displays, ArtworkAxesTest,
                         ::testing::Values(AxesCase{"FilterAxes", [](QzArtworkTexts* r)
                                                    { return qzDrawFilterAxes(r); }},
                                           AxesCase{"EnvelopeAxes", [](QzArtworkTexts* r)
                                                    { return qzDrawEnvelopeAxes(r); }}),
                         [](const ::testing::TestParamInfo<AxesCase>& info)
                         { return std::string(info.param.name); });

TEST(ArtworkHelpPage, CaptionsAreWholeAndEndBeforeTheEditorsTexts)
{
    QzArtworkTexts record;
    const QzPixelSurface page = qzDrawHelpPage(&record);
    // Must stop here on a mismatch, since textLeft below has exactly four entries indexed by
    // caption.
    ASSERT_EQ(record.texts.size(), 4u);
    // The editor's texts start at x = 66 (name, version) and 217 (web, mail).
    const CCoord textLeft[4] = {66, 66, 217, 217};
    for (size_t i = 0; i < record.texts.size(); ++i)
    {
        const QzArtworkText& t = record.texts[i];
        const CRect ink = qzTextInk(t.text.c_str(), t.font, t.face, t.rect, t.align, nullptr,
                                    page.width, page.height);
        const CRect cut = qzTextInk(t.text.c_str(), t.font, t.face, t.rect, t.align, &t.rect,
                                    page.width, page.height);
        EXPECT_EQ(cut, ink) << '"' << t.text << "\" is cut";
        EXPECT_GE(ink.left, 0) << t.text;
        // For a text at 66, ink.right may be 63 at most.
        EXPECT_LT(ink.right + 2, textLeft[i]) << t.text;
    }
}

} // namespace
