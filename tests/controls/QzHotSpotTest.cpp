// The hot spot: an invisible control that reports left clicks.
#include "QzHotSpot.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

// Presses a hot spot through a headless editor window while a listener records the context and tag
// of each report. The spot covers the lower half of a 40 by 40 frame, so a press at y 25 hits it
// and one at y 5 misses it.
struct Listener : CControlListener
{
    void valueChanged(CDrawContext* context, CControl* control) override
    {
        contexts.push_back(context);
        tags.push_back(control->getTag());
    }
    std::vector<CDrawContext*> contexts;
    std::vector<long> tags;
};

TEST(QzHotSpot, ReportsLeftClicksOnlyAndDrawsNothing)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    QzTestEditor editor(&effect, CRect(0, 0, 40, 40));
    QzHeadlessWindow* window = editor.openHeadless();
    Listener listener;
    auto* spot = new QzHotSpot(CRect(0, 20, 40, 40), &listener, 22);
    editor.getFrame()->addView(spot);
    editor.idle();
    EXPECT_FALSE(spot->isDirty());
    for (int y = 20; y < 40; ++y)
        EXPECT_EQ(window->getScreen().at(5, y), 0xFF000000u) << "nothing drawn over the frame";

    window->press(CPoint(5, 25), kLButton);
    window->press(CPoint(5, 25), kRButton);
    window->press(CPoint(5, 25), kLButton | kShift);
    window->press(CPoint(5, 5), kLButton);
    // The plain left press and the one with shift report; the right button and the press outside
    // add nothing.
    ASSERT_EQ(listener.tags, (std::vector<long>{22, 22}));
    EXPECT_EQ(listener.contexts[0], editor.getFrame()->getDrawContext());
    EXPECT_EQ(spot->getValue(), 0.0f);
    EXPECT_TRUE(host.editGestures.empty());

    spot->setMouseEnabled(false);
    CPoint where(5, 25);
    window->press(where, kLButton);
    window->setMouse(where, kLButton);
    // Called directly, past the window, so mouse itself has to respect the disabled state.
    spot->mouse(editor.getFrame()->getDrawContext(), where);
    EXPECT_EQ(listener.tags.size(), 2u);
}

} // namespace
