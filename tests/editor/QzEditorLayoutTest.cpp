// Nothing in the editor is clipped or overprinted: with bands 1, 10 and 22
// shown and every parameter at the value whose text is widest, each text of
// the main page (cell labels and values, strip titles, the channel cell) and
// of the help page lies whole inside its own view, no other view paints over
// it, no two texts touch, and no artwork lies under a text. The value field,
// open over any cell, covers no text; the "Help" and "Back" buttons lie in
// the title bar on plain artwork. The displays' axis numbers are checked in
// the artwork's own test, and here that no live curve runs through them.
#include "CBitmap.h"
#include "CDrawContext.h"
#include "CParamDisplay.h"
#include "CTextEdit.h"
#include "FakeHost.h"
#include "QzButton.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzHotSpot.h"
#include "QzPage.h"
#include "QzParameterIndex.h"
#include "QzTestEditor.h"
#include "QzTextInk.h"
#include "QzTextLink.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace
{

using Editor = QzTymporaEditor;

// One second of a 200 Hz tone with its peak at levelDb, at 44100 Hz,
// through the effect's interface.
void feedEditorTone(AEffect* effect, float levelDb)
{
    constexpr int cBlock = 512;
    const float peak = std::pow(10.0f, levelDb / 20.0f);
    std::vector<float> in(cBlock), out0(cBlock), out1(cBlock);
    float* inputs[2] = {in.data(), in.data()};
    float* outputs[2] = {out0.data(), out1.data()};
    effect->dispatcher(effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    effect->dispatcher(effect, effSetBlockSize, 0, cBlock, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    for (int n = 0; n < 44100; n += cBlock)
    {
        for (int i = 0; i < cBlock; ++i)
            in[i] = peak * std::sin(6.283185307f * 200.0f * static_cast<float>(n + i) / 44100.0f);
        effect->processReplacing(effect, inputs, outputs, cBlock);
    }
}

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
        else if (const auto* button = dynamic_cast<const QzButton*>(view))
        {
            t.text = button->getCaption();
            t.font = kNormalFont;
            t.face = kBoldFace;
            t.align = kCenterText;
            t.textRect = button->getCaptionRect();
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

// The page's texts go to shown when it is given.
void expectWholeAndApart(const QzPage* page, const CBitmap* background, int width, int height,
                         const std::string& where, std::vector<ShownText>* shown = nullptr)
{
    const std::vector<ShownText> texts = textsOf(page, width, height);
    if (shown != nullptr)
        *shown = texts;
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

// Whether the page's artwork is one colour along each row of r.
bool plainRows(const CBitmap* background, const CRect& r, int width, int height)
{
    CBitmap* bitmap = const_cast<CBitmap*>(background);
    QzPixelSurface art(width, height, cWhitePixel);
    CDrawContext context(nullptr, &art);
    bitmap->draw(&context, CRect(0, 0, width, height), CPoint(0, 0));
    for (CCoord y = std::max<CCoord>(r.top, 0); y < std::min<CCoord>(r.bottom, height); ++y)
        for (CCoord x = std::max<CCoord>(r.left, 0); x < std::min<CCoord>(r.right, width); ++x)
            if (art.at(x, y) != art.at(std::max<CCoord>(r.left, 0), y))
                return false;
    return true;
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
    std::vector<ShownText> texts;
    expectWholeAndApart(editor->getMainPage(), editor->getBackgroundBitmap(), width, height,
                        "main page, band " + std::to_string(band), &texts);
    // The value field over each cell leaves every text in view.
    for (int j = 0; j < Editor::cNumOfGridCells; ++j)
    {
        editor->openValueEntry(j);
        ASSERT_EQ(editor->getValueEntryCell(), j);
        const CRect field = editor->getValueEntry()->getViewSize();
        for (const ShownText& t : texts)
            EXPECT_FALSE(qzIntersects(t.ink, field))
                << "the field of cell " << j << " at " << field << " covers " << describe(t);
        editor->getValueField().close(editor->getFrame());
    }
    // The "Help" button in the title bar, clear of its artwork.
    const CRect titleBar(0, height - 36, width, height);
    const CRect help = editor->getHelpButton()->getViewSize();
    CRect inBar = help;
    inBar.bound(titleBar);
    EXPECT_EQ(inBar, help);
    EXPECT_TRUE(plainRows(editor->getBackgroundBitmap(), qzGrown(help, 2), width, height)) << help;

    editor->setHelpAddresses("https://www.qztympora-drum-triggers.test/", "author@qztympora.test");
    editor->close();
    window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    window->press(CPoint(20, 942), kLButton);
    editor->idle();
    ASSERT_TRUE(editor->getHelpPage()->isShown());
    expectWholeAndApart(editor->getHelpPage(), editor->getHelpPage()->getBackground(), width,
                        height, "help page");
    // "Back" where "Help" was, on plain artwork.
    const CRect back = editor->getBackButton()->getViewSize();
    EXPECT_EQ(back, help);
    EXPECT_TRUE(plainRows(editor->getHelpPage()->getBackground(), qzGrown(back, 2), width, height))
        << back;
}

INSTANTIATE_TEST_SUITE_P(Bands, EditorLayoutTest, ::testing::Values(1, 10, 22),
                         [](const ::testing::TestParamInfo<int>& info)
                         { return "Band" + std::to_string(info.param); });

// A steady tone at inputDb puts the envelope curves at about that level, a
// filter gain the filter curves at twice it (two sections) where they are
// flat; each case runs them through the rows of the axis number named.
struct TraceCase
{
    const char* name;
    float inputDb;
    float filterGainDb;
    bool onEnvelope; // the curve to check: the envelope's, else the filter's
    int labelArea;   // the number whose rows it runs through
};

class AxisNumberTest : public ::testing::TestWithParam<TraceCase>
{
};

constexpr uint32_t cCurvePixel = 0xFFE6E6FFu;

// In each label area of the display, the screen shows the background's
// number over what lies under the display, and nothing else.
int pixelsOverNumbers(const QzBandDisplay* display, const QzPixelSurface& under,
                      const QzPixelSurface& screen)
{
    const QzPixelSurface& axes = display->getBackground()->getSurface();
    const CRect size = display->getViewSize();
    int wrong = 0;
    for (const CRect& area : display->getLabelAreas())
        for (CCoord y = area.top; y < area.bottom; ++y)
            for (CCoord x = area.left; x < area.right; ++x)
            {
                const uint32_t art = axes.at(x, y);
                const CCoord sx = size.left + x, sy = size.top + y;
                const uint32_t expected = art != cWhitePixel ? art : under.at(sx, sy);
                wrong += screen.at(sx, sy) != expected ? 1 : 0;
            }
    return wrong;
}

// Curve pixels in the plot's rows of the label area, left and right of it.
int curveBeside(const QzBandDisplay* display, int labelArea, const QzPixelSurface& screen)
{
    const CRect size = display->getViewSize();
    const CRect plot = display->getPlotRect();
    const CRect& area = display->getLabelAreas()[labelArea];
    int found = 0;
    for (CCoord y = size.top + area.top; y < size.top + area.bottom; ++y)
        for (CCoord x = plot.left + 1; x < plot.right; ++x)
            found += screen.at(x, y) == cCurvePixel ? 1 : 0;
    return found;
}

TEST_P(AxisNumberTest, NoCurveRunsThroughAnAxisNumber)
{
    const TraceCase& c = GetParam();
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    for (int b = 0; b < 3; ++b)
    {
        plugin.setParameter(par_BandXState + b, 1.0f);
        const QzParameter& gain = plugin.getEngine().getParameterInfo(par_FilterXGain + b);
        plugin.setParameter(par_FilterXGain + b, gain.normalize(c.filterGainDb));
    }
    feedEditorTone(plugin.getAeffect(), c.inputDb);
    auto* editor = static_cast<Editor*>(plugin.getEditorLink());
    QzHeadlessWindow* window = editor->openHeadless();
    ASSERT_NE(window, nullptr);
    for (int i = 0; i < 3; ++i)
        editor->idle();
    const QzPixelSurface& screen = window->getScreen();
    const QzPixelSurface& under = editor->getBackgroundBitmap()->getSurface();
    int crossing = 0;
    for (int i = 0; i < Editor::cNumOfShownChannels; ++i)
    {
        const QzBandDisplay* displays[2] = {editor->getFilterDisplay(i),
                                            editor->getEnvelopeDisplay(i)};
        for (const QzBandDisplay* display : displays)
        {
            ASSERT_FALSE(display->getLabelAreas().empty());
            EXPECT_EQ(pixelsOverNumbers(display, under, screen), 0)
                << "strip " << i << ", display at " << display->getViewSize();
        }
        crossing += curveBeside(displays[c.onEnvelope ? 1 : 0], c.labelArea, screen);
    }
    // The curves do run where the numbers stand.
    EXPECT_GT(crossing, 0);
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(
    Levels, AxisNumberTest,
    ::testing::Values(TraceCase{"EnvelopeThroughMinus72dB", -66.0f, 0.0f, true, 2},
                      TraceCase{"EnvelopeThroughMinus48", -42.0f, 0.0f, true, 1},
                      TraceCase{"EnvelopeThroughMinus24", -18.0f, 0.0f, true, 0},
                      TraceCase{"FilterThrough0", -40.0f, 5.0f, false, 1},
                      TraceCase{"FilterThroughMinus24", -40.0f, -9.0f, false, 2}),
    [](const ::testing::TestParamInfo<TraceCase>& info) { return std::string(info.param.name); });

} // namespace
