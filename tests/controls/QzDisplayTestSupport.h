// A headless editor for the band displays: a frame with a plain background
// colour, a listener that records every report with all entries of the
// control, the editor's colours, and pixel reads of what the window shows.
#pragma once

#include "CBitmap.h"
#include "CFrame.h"
#include "QzMultiControl.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <vector>

constexpr CColor cCurveColour = {230, 230, 255, 255};
constexpr CColor cMarkerColour = {120, 120, 160, 255};
constexpr uint32_t cFrameBackground = 0xFF204060u;
constexpr uint32_t cCurvePixel = 0xFFE6E6FFu;
constexpr uint32_t cMarkerPixel = 0xFF7878A0u;

struct QzEntryRecorder : CControlListener
{
    void valueChanged(CDrawContext*, CControl* control) override
    {
        auto* multi = static_cast<QzMultiControl*>(control);
        std::vector<float> entries;
        for (uint32_t i = 0; i < multi->getNumValues(); ++i)
            entries.push_back(multi->getValueAt(static_cast<int32_t>(i)));
        reports.push_back(entries);
        tags.push_back(control->getTag());
    }
    std::vector<std::vector<float>> reports;
    std::vector<long> tags;
};

class QzDisplayTest : public testing::Test
{
protected:
    static constexpr int cWidth = 160;
    static constexpr int cHeight = 110;

    QzDisplayTest() : scoped(host), editor(&effect, CRect(0, 0, cWidth, cHeight))
    {
        window = editor.openHeadless();
        frame = editor.getFrame();
        auto* background = new CBitmap(cWidth, cHeight);
        background->getSurface().pixels.assign(background->getSurface().pixels.size(),
                                               cFrameBackground);
        frame->setBackground(background);
        background->forget();
    }

    uint32_t pixel(int x, int y) const { return window->getScreen().at(x, y); }

    // The host's view of the edit gestures: +index at a start, -(index + 1)
    // at an end.
    const std::vector<int>& gestures() const { return host.editGestures; }

    FakeHost host;
    ScopedHost scoped;
    QzTestEffect effect;
    QzTestEditor editor;
    QzHeadlessWindow* window;
    CFrame* frame;
    QzEntryRecorder listener;
};
