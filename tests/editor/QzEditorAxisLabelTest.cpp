// The band displays' label areas against the artwork they keep readable:
// every axis number drawn inside a display's plot has all its ink inside one
// of the display's label areas, and no area holds a line of the artwork (so
// what a display clears there is never part of its grid or frame).
#include "FakeHost.h"
#include "QzArtworkDrawing.h"
#include "QzEnvelopeDisplay.h"
#include "QzFilterDisplay.h"
#include "QzHeadlessWindow.h"
#include "QzTextInk.h"
#include "QzTympora.h"
#include "QzTymporaEditor.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace
{

struct LabelCase
{
    const char* name;
    bool envelope; // the envelope display, else the filter display
    std::function<QzPixelSurface(QzArtworkTexts*)> draw;
};

class AxisLabelAreaTest : public ::testing::TestWithParam<LabelCase>
{
};

bool contains(const CRect& outer, const CRect& inner)
{
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TEST_P(AxisLabelAreaTest, CoverEveryNumberInThePlotAndNoLine)
{
    const LabelCase& c = GetParam();
    FakeHost host;
    ScopedHost scoped(host);
    QzTympora plugin(FakeHost::callback, qzCreateTymporaEditor);
    auto* editor = static_cast<QzTymporaEditor*>(plugin.getEditorLink());
    ASSERT_NE(editor->openHeadless(), nullptr);
    const QzBandDisplay* display =
        c.envelope ? static_cast<const QzBandDisplay*>(editor->getEnvelopeDisplay(0))
                   : editor->getFilterDisplay(0);
    const CRect size = display->getViewSize();
    const CRect plot = display->getPlotRect();
    // Inside the plot's frame, relative to the display.
    const CRect inner(plot.left - size.left + 1, plot.top - size.top + 1, plot.right - size.left,
                      plot.bottom - size.top);
    const std::vector<CRect>& areas = display->getLabelAreas();

    QzArtworkTexts record;
    const QzPixelSurface drawn = c.draw(&record);
    QzArtworkTexts linesOnly;
    linesOnly.drawTexts = false;
    const QzPixelSurface lines = c.draw(&linesOnly);
    int inPlot = 0;
    for (const QzArtworkText& t : record.texts)
    {
        const CRect ink = qzTextInk(t.text.c_str(), t.font, t.face, t.rect, t.align, nullptr,
                                    drawn.width, drawn.height);
        if (!qzIntersects(ink, inner))
            continue;
        ++inPlot;
        bool covered = false;
        for (const CRect& area : areas)
            covered = covered || contains(area, ink);
        EXPECT_TRUE(covered) << "'" << t.text << "' has ink outside every label area";
    }
    EXPECT_GE(inPlot, 3);
    for (const CRect& area : areas)
    {
        EXPECT_TRUE(contains(inner, area));
        int linePixels = 0;
        for (CCoord y = area.top; y < area.bottom; ++y)
            for (CCoord x = area.left; x < area.right; ++x)
                linePixels += lines.at(x, y) != 0xFFFFFFFFu ? 1 : 0;
        EXPECT_EQ(linePixels, 0) << "a label area holds a line";
    }
    editor->close();
}

INSTANTIATE_TEST_SUITE_P(Displays, AxisLabelAreaTest,
                         ::testing::Values(LabelCase{"Filter", false, qzDrawFilterAxes},
                                           LabelCase{"Envelope", true, qzDrawEnvelopeAxes}),
                         [](const ::testing::TestParamInfo<LabelCase>& info)
                         { return std::string(info.param.name); });

} // namespace
