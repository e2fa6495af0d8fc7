// The text label: fitting its size to the text at the first draw, drawing,
// and opening its link on a left click.
#include "QzTextLink.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <ostream>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace
{

// Measures a text on a one-pixel surface, without a window, to give the widths the label tests
// expect. The fixture adds each label to a white 300 by 60 frame and idles once, which draws it
// and fits its size; a pixel that is not white then counts as ink. The link tests put a script in
// place of the system's opener and wait for the file in which it records its arguments.
long widthOf(const char* text, int font, int face)
{
    QzPixelSurface surface(1, 1);
    CDrawContext context(nullptr, &surface);
    context.setFont(font, 0, face);
    return context.getStringWidth(text);
}

class TextLinkTest : public testing::Test
{
protected:
    TextLinkTest() : scoped(host), editor(&effect, CRect(0, 0, 300, 60))
    {
        window = editor.openHeadless();
        auto* background = new CBitmap(300, 60, kWhiteCColor);
        editor.getFrame()->setBackground(background);
        background->forget();
    }
    // The frame takes over the label; the returned pointer is for use while the editor lives. The
    // idle is part of the job, because the size is fitted only when the label is drawn.
    QzTextLink* add(QzTextLink* link)
    {
        editor.getFrame()->addView(link);
        editor.idle();
        return link;
    }

    FakeHost host;
    ScopedHost scoped;
    QzTestEffect effect;
    QzTestEditor editor;
    QzHeadlessWindow* window;
};

TEST_F(TextLinkTest, CornerOnlyLabelTakesTheTextsSizePlusOnePixel)
{
    ASSERT_EQ(widthOf("Settings", kNormalFont, kNormalFace), 50) << "the font's own width";
    // The right and bottom edges lie before the left and top ones, so the rectangle gives only a
    // corner. The width comes from the text: 66 + 50 + 1 = 117.
    QzTextLink* label = add(new QzTextLink(CRect(66, 2, 0, -2), "Settings", kNormalFont,
                                           kBlackCColor, kNormalFace, kLeftText, true));
    EXPECT_EQ(label->getViewSize(), CRect(66, 2, 117, 17));
    EXPECT_EQ(label->getMouseableArea(), CRect(66, 2, 117, 17));

    // The text is drawn within the fitted rectangle.
    const QzPixelSurface& screen = window->getScreen();
    int ink = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            if (screen.at(x, y) != 0xFFFFFFFFu)
            {
                ++ink;
                EXPECT_TRUE(CRect(66, 2, 117, 17).pointInside(CPoint(x, y))) << x << "," << y;
            }
    // Keeps a label that drew nothing from passing, as the loop above would then have checked no
    // pixel.
    EXPECT_GT(ink, 30);
}

struct FitCase
{
    const char* name;
    CRect size;
    int font;
    int alignment;
    const char* text;
    // Expected rectangle from the text's width tw.
    CRect (*expected)(int tw);
};

// Test listings show the case by its name.
void PrintTo(const FitCase& c, std::ostream* out)
{
    *out << c.name;
}

class TextLinkFit : public TextLinkTest, public testing::WithParamInterface<FitCase>
{
};

TEST_P(TextLinkFit, FitsItsSizeAtTheFirstDraw)
{
    const FitCase& c = GetParam();
    // Measured with the same font and bold face as the label below; another face could give
    // another width and a wrong expected rectangle.
    const int tw = static_cast<int>(widthOf(c.text, c.font, kBoldFace));
    QzTextLink* label =
        add(new QzTextLink(c.size, c.text, c.font, kBlackCColor, kBoldFace, c.alignment, true));
    EXPECT_EQ(label->getViewSize(), c.expected(tw)) << "text width " << tw;
}

// With a text 30 wide, CentredTooNarrow lacks 20 pixels in its box of 10: the left edge moves by
// half of that to 90, and the right one becomes 90 + 30 + 1 = 121. RightTooNarrow keeps its right
// side and moves the left edge to 110 - 30 = 80. CentredNegativeRight expects the result for a
// right edge of 0, not -4: a width of 40 gives 100 - 140 / 2 = 30.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextLinkFit,
    testing::Values(
        // The editor's cell label: (x - 1, y, x, y + 12), smaller font.
        FitCase{"CellLabel", CRect(7, 173, 8, 185), kNormalFontSmaller, kLeftText,
                "Filter1Cutoff (Hz)  ", [](int tw) { return CRect(7, 173, 7 + tw + 1, 186); }},
        FitCase{"WiderThanText", CRect(10, 10, 250, 40), kNormalFont, kLeftText, "Hi",
                [](int) { return CRect(10, 10, 251, 41); }},
        FitCase{"LowerThanFont", CRect(10, 10, 250, 15), kNormalFont, kLeftText, "Hi",
                [](int) { return CRect(10, 10, 251, 23); }},
        FitCase{"LowerThanSmallerFont", CRect(10, 10, 250, 15), kNormalFontSmaller, kLeftText, "Hi",
                [](int) { return CRect(10, 10, 251, 21); }},
        FitCase{
            "CentredTooNarrow", CRect(100, 5, 110, 25), kNormalFont, kCenterText, "Centred text",
            [](int tw) { return CRect(100 - (tw - 10) / 2, 5, 100 - (tw - 10) / 2 + tw + 1, 26); }},
        FitCase{"RightTooNarrow", CRect(100, 5, 110, 25), kNormalFont, kRightText, "Right text",
                [](int tw) { return CRect(110 - tw, 5, 111, 26); }},
        FitCase{"CentredNegativeRight", CRect(100, 5, -4, 25), kNormalFont, kCenterText, "Centred",
                [](int tw)
                { return CRect(100 - (tw + 100) / 2, 5, 100 - (tw + 100) / 2 + tw + 1, 26); }}),
    [](const testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

TEST_F(TextLinkTest, LaterTextKeepsTheFirstSizeAndIsCutAtItsEdge)
{
    QzTextLink* label = add(new QzTextLink(CRect(10, 10, 0, -2), "Short", kNormalFont, kBlackCColor,
                                           kNormalFace, kLeftText, true));
    const CRect fitted = label->getViewSize();
    label->setText("A much longer text than before");
    EXPECT_FALSE(label->isDirty()) << "setText does not redraw by itself";
    // The new text reaches the screen only once the label is marked dirty. This second draw must
    // not fit the size again.
    label->setDirty(true);
    editor.idle();
    EXPECT_EQ(label->getViewSize(), fitted);
    const QzPixelSurface& screen = window->getScreen();
    // Both flags are needed: ink inside shows that the text was drawn at all, no ink beyond shows
    // that it was cut.
    bool inkBeyond = false, inkInside = false;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 300; ++x)
            if (screen.at(x, y) != 0xFFFFFFFFu)
                (fitted.pointInside(CPoint(x, y)) ? inkInside : inkBeyond) = true;
    EXPECT_TRUE(inkInside);
    EXPECT_FALSE(inkBeyond);
}

TEST_F(TextLinkTest, WithoutAutoSizeKeepsItsRectangle)
{
    QzTextLink* label = add(new QzTextLink(CRect(10, 10, 20, 20), "Settings", kNormalFont,
                                           kBlackCColor, kNormalFace, kLeftText, false));
    // The text is wider than this box of 10 pixels, yet the box stays as given.
    EXPECT_EQ(label->getViewSize(), CRect(10, 10, 20, 20));
}

#ifndef _WIN32
// A stand-in for xdg-open early on PATH records the arguments it got.
class LinkOpenTest : public TextLinkTest
{
protected:
    LinkOpenTest()
    {
        // An array and not a pointer to a literal, because mkdtemp writes the unique name over the
        // X characters.
        char pattern[] = "/tmp/qz-link-XXXXXX";
        folder = mkdtemp(pattern);
        record = folder + "/arguments";
        std::ofstream script(folder + "/xdg-open");
        // The script writes the number of arguments and then each one on its own line. It writes
        // to a .part file and renames it at the end, so a reader that finds the record finds it
        // complete.
        script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > '" << record << ".part'\nmv '"
               << record << ".part' '" << record << "'\n";
        // Closed before it is run, so that the whole text is written out and the file is no longer
        // open for writing.
        script.close();
        chmod((folder + "/xdg-open").c_str(), 0755);
        oldPath = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        // The folder goes in front, so a search of PATH finds the script before an installed
        // xdg-open.
        setenv("PATH", (folder + ":" + oldPath).c_str(), 1);
    }
    ~LinkOpenTest() override
    {
        setenv("PATH", oldPath.c_str(), 1);
        std::remove(record.c_str());
        // Both files have to go first, as rmdir removes only an empty folder.
        std::remove((folder + "/xdg-open").c_str());
        rmdir(folder.c_str());
    }
    // What the stand-in was given, waiting up to five seconds for it.
    std::string recorded(bool wait = true)
    {
        // 500 tries of 10 ms make the five seconds. Without wait it is 20 tries, about 200 ms, for
        // tests that expect no record; the result is empty when none appears.
        for (int i = 0; i < (wait ? 500 : 20); ++i)
        {
            std::ifstream in(record);
            if (in)
            {
                std::stringstream text;
                text << in.rdbuf();
                return text.str();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return "";
    }

    std::string folder, record, oldPath;
};

TEST_F(LinkOpenTest, LeftClickOpensTheTargetAsOneArgument)
{
    // Holds a space and characters a shell would act on. If a shell read it, the count would not
    // be 1 or the text would come back changed.
    const char* target =
        "mailto:someone@example.org?subject=QzTympora%201.0b5 $(touch x); `id` & ok";
    QzTextLink* link = add(new QzTextLink(CRect(10, 10, 0, -2), "mail", kNormalFont, kBlackCColor,
                                          kNormalFace, kLeftText, true));
    link->setLink(target);
    window->press(CPoint(12, 15), kLButton);
    EXPECT_EQ(recorded(), "1\n" + std::string(target) + "\n");
}

TEST_F(LinkOpenTest, OnlyALeftClickOnALinkOpensIt)
{
    QzTextLink* label = add(new QzTextLink(CRect(10, 10, 0, -2), "label", kNormalFont, kBlackCColor,
                                           kNormalFace, kLeftText, true));
    window->press(CPoint(12, 15), kLButton); // no link
    label->setLink("https://example.org/");
    window->press(CPoint(12, 15), kRButton);
    // An empty link leaves the mouse enabled, while the null link further down turns it off and
    // reads back as empty.
    label->setLink("");
    EXPECT_TRUE(label->getMouseEnabled());
    window->press(CPoint(12, 15), kLButton); // empty link
    label->setLink("-help");
    window->press(CPoint(12, 15), kLButton); // would be an option of xdg-open
    label->setLink(nullptr);
    EXPECT_FALSE(label->getMouseEnabled());
    EXPECT_EQ(label->getLink(), "");
    CPoint where(12, 15);
    window->setMouse(where, kLButton);
    label->mouse(editor.getFrame()->getDrawContext(), where);
    // One check covers all the clicks above, since a single opening would have left a record.
    EXPECT_EQ(recorded(false), "");
}
#endif

} // namespace
