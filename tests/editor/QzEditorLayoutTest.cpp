// Nothing in the editor is clipped or overprinted: with bands 1, 10 and 22
// shown and every parameter at the value whose text is widest, each text of
// the main page (cell labels and values, strip titles, the channel cell) and
// of the help page lies whole inside its own view, no other view paints over
// it, no two texts touch, and no artwork lies under a text. The displays'
// axis numbers are checked in the artwork's own test.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CParamDisplay.h"
#include "FakeHost.h"
#include "QzHeadlessWindow.h"
#include "QzHotSpot.h"
#include "QzPage.h"
#include "QzTestEditor.h"
#include "QzTextInk.h"
#include "QzTextLink.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Editor = QzTymporaEditor;

struct ShownText
{
    const CView* view;
    std::string text;
    int font;
    int face;
    CHoriTxtAlign align;
    CRect textRect; // where the view places the text
    CRect ink;      // where its pixels are when nothing cuts them
    CRect drawnInk; // where they are when drawn in its own view
};

constexpr uint32_t cWhitePixel = 0xFFFFFFFFu;

// The text's ink, placed in its text rectangle: cut at the view's edges as
// the view draws it, or with nothing cutting it.
CRect inkOfText(const ShownText& t, bool uncut, int width, int height)
{
    const CRect& viewSize = t.view->getViewSize();
    return qzTextInk(t.text.c_str(), t.font, t.face, t.textRect, t.align,
                     uncut ? nullptr : &viewSize, width, height);
}

std::string describe(const ShownText& t)
{
    std::ostringstream out;
    out << '"' << t.text << "\" ink " << t.ink << " (drawn " << t.drawnInk << ") in "
        << t.view->getViewSize();
    return out.str();
}

// Every text a page shows, with its ink.
std::vector<ShownText> textsOf(const QzPage* page, int width, int height)
{
    std::vector<ShownText> texts;
    for (const CView* view : page->getPageViews())
    {
        ShownText t{view, "", 0, 0, kLeftText, view->getViewSize(), CRect(), CRect()};
        if (const auto* label = dynamic_cast<const QzTextLink*>(view))
        {
            t.text = label->getText();
            t.font = label->getFont();
            t.face = label->getFontFace();
            t.align = static_cast<CHoriTxtAlign>(label->getAlignment());
        }
        else if (const auto* display = dynamic_cast<const CParamDisplay*>(view))
        {
            char text[256];
            display->getText(text, sizeof text);
            t.text = text;
            t.font = display->getFont();
            t.face = display->getTxtFace();
            t.align = display->getHoriAlign();
            t.textRect.left += display->getTextInset();
            t.textRect.right -= display->getTextInset();
        }
        else
            continue;
        // Trailing blanks draw nothing.
        while (!t.text.empty() && t.text.back() == ' ')
            t.text.pop_back();
        if (t.text.empty())
            continue;
        t.ink = inkOfText(t, true, width, height);
        t.drawnInk = inkOfText(t, false, width, height);
        texts.push_back(t);
    }
    return texts;
}

// Views that paint nothing where they lie.
bool paintsNothing(const CView* view)
{
    return dynamic_cast<const QzHotSpot*>(view) != nullptr || view->getViewSize().isEmpty();
}

void expectWholeAndApart(const QzPage* page, const CBitmap* background, int width, int height,
                         const std::string& where)
{
    const std::vector<ShownText> texts = textsOf(page, width, height);
    ASSERT_FALSE(texts.empty());
    for (const ShownText& t : texts)
    {
        EXPECT_EQ(t.drawnInk, t.ink) << where << ": cut: " << describe(t);
        for (const CView* other : page->getPageViews())
        {
            const bool paints = other != t.view && !paintsNothing(other) &&
                                dynamic_cast<const QzTextLink*>(other) == nullptr;
            EXPECT_FALSE(paints && qzIntersects(t.ink, other->getViewSize()))
                << where << ": covered: " << describe(t) << " by a view at "
                << other->getViewSize();
        }
        for (const ShownText& u : texts)
        {
            EXPECT_FALSE(&u < &t && qzIntersects(qzGrown(t.ink, 1), u.ink))
                << where << ": touching: " << describe(t) << " and " << describe(u);
        }
        // The page's artwork is plain under and around the text: each row
        // of the box is one colour (the main page is a vertical gradient).
        if (background != nullptr)
        {
            const CRect box = qzGrown(t.ink, 1);
            CBitmap* bitmap = const_cast<CBitmap*>(background);
            QzPixelSurface art(width, height, cWhitePixel);
            CDrawContext context(nullptr, &art);
            bitmap->draw(&context, CRect(0, 0, width, height), CPoint(0, 0));
            bool plain = true;
            for (CCoord y = std::max<CCoord>(box.top, 0); y < std::min<CCoord>(box.bottom, height);
                 ++y)
                for (CCoord x = std::max<CCoord>(box.left, 0);
                     x < std::min<CCoord>(box.right, width); ++x)
                    plain = plain && art.at(x, y) == art.at(std::max<CCoord>(box.left, 0), y);
            EXPECT_TRUE(plain) << where << ": artwork under " << describe(t);
        }
    }
}

class EditorLayoutTest : public ::testing::TestWithParam<int>
{
protected:
    EditorLayoutTest() : scoped(host)
    {
        plugin = std::make_unique<QzTympora>(FakeHost::callback, qzCreateTymporaEditor);
        editor = static_cast<Editor*>(plugin->getEditorLink());
    }

    // The normalised value at which the parameter's text is widest in the
    // value displays' font.
    float widestValue(std::int32_t index)
    {
        QzPixelSurface scratch(1, 1);
        CDrawContext context(nullptr, &scratch);
        context.setFont(kNormalFontVerySmall);
        float widest = 0.0f;
        long widestWidth = -1;
        for (int k = 0; k <= 2000; ++k)
        {
            const float n = static_cast<float>(k) / 2000.0f;
            char text[64] = {};
            plugin->getParameterDisplayAt(index, n, text);
            const long w = context.getStringWidth(text);
            if (w > widestWidth)
            {
                widestWidth = w;
                widest = n;
            }
        }
        return widest;
    }

    FakeHost host;
    ScopedHost scoped;
    std::unique_ptr<QzTympora> plugin;
    Editor* editor = nullptr;
};

TEST_P(EditorLayoutTest, EveryTextIsWholeAndApartAtTheWidestValues)
{
    const int band = GetParam();
    // The bands are chosen after the first drawing, as a user does.
    QzHeadlessWindow* window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    editor->idle();
    const int last = QzTymporaEditor::cNumOfShownChannels - 1;
    editor->setFirstShownChannel(std::min(band - 1, cNumOfBands - 1 - last));
    for (int j = 0; j < Editor::cNumOfGridCells; ++j)
    {
        const std::int32_t index = editor->getGridMapEntry(j);
        plugin->setParameter(index, widestValue(index));
    }
    editor->idle();
    editor->idle();
    const int width = window->getScreen().width, height = window->getScreen().height;
    expectWholeAndApart(editor->getMainPage(), editor->getBackgroundBitmap(), width, height,
                        "main page, band " + std::to_string(band));

    editor->setHelpAddresses("https://www.qztympora-drum-triggers.test/", "author@qztympora.test");
    editor->close();
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    window->press(CPoint(20, 870), kLButton);
    editor->idle();
    ASSERT_TRUE(editor->getHelpPage()->isShown());
    expectWholeAndApart(editor->getHelpPage(), editor->getHelpPage()->getBackground(), width,
                        height, "help page");
}

INSTANTIATE_TEST_SUITE_P(Bands, EditorLayoutTest, ::testing::Values(1, 10, 22),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Band" + std::to_string(info.param); });

} // namespace
