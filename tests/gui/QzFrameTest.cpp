// The frame on a headless window: redraw at idle, reference counting of
// views and bitmaps, mouse dispatch, and edit gestures reaching the host.
#include "CBitmap.h"
#include "CControl.h"
#include "COffscreenContext.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{

// A view that fills its rectangle with a colour and counts draws and its
// destruction.
class ProbeView : public CView
{
public:
    // The counter behind destroyed is written from the destructor, so it has to outlive the view.
    // Passing null turns the counting off.
    ProbeView(const CRect& size, CColor colour, int* destroyed = nullptr)
        : CView(size), colour(colour), destroyed(destroyed)
    {
    }
    ~ProbeView() override
    {
        if (destroyed != nullptr)
            ++*destroyed;
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(colour);
        context->fillRect(size);
        // Clearing the flag is what makes the draw counts meaningful: a view left dirty would be
        // drawn again at the next idle.
        setDirty(false);
    }
    void mouse(CDrawContext* context, CPoint& where) override
    {
        presses.push_back(where);
        // Presses accumulate, but buttons holds just the state of the latest one.
        buttons = context->getMouseButtons();
    }

    CColor colour;
    int* destroyed;
    int draws = 0;
    long buttons = 0;
    std::vector<CPoint> presses;
};

class FrameTest : public testing::Test
{
protected:
    // The members are built in declaration order, so the host is in place before the effect and
    // the editor are created, and it outlives both on the way down.
    FrameTest() : scoped(host), editor(&effect, CRect(0, 0, 64, 48))
    {
        window = editor.openHeadless();
        frame = editor.getFrame();
    }

    FakeHost host;
    ScopedHost scoped;
    QzTestEffect effect;
    QzTestEditor editor;
    // Both pointers are borrowed from the opened editor. A test that closes the editor must not
    // use them afterwards.
    QzHeadlessWindow* window;
    CFrame* frame;
};

TEST_F(FrameTest, FirstIdleShowsBackgroundAndViewsThenOnlyWhatIsDirty)
{
    auto* background = new CBitmap(64, 48, kGreyCColor);
    frame->setBackground(background);
    // The frame took its own reference in setBackground, so the creator's one is given back here
    // and the bitmap then lives as long as the frame keeps it.
    background->forget();
    auto* a = new ProbeView(CRect(4, 4, 20, 20), kRedCColor);
    auto* b = new ProbeView(CRect(30, 4, 50, 20), kBlueCColor);
    // Unlike setBackground, addView takes over the creator's reference. The views are therefore
    // not forgotten here, and doing so would release them while the frame still holds them.
    frame->addView(a);
    frame->addView(b);

    editor.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 1);
    const QzPixelSurface& screen = window->getScreen();
    EXPECT_EQ(screen.at(0, 0), qzPixelOf(kGreyCColor));
    EXPECT_EQ(screen.at(4, 4), qzPixelOf(kRedCColor));
    // Rectangles exclude their right and bottom edges, so (49, 19) is the last pixel of a view
    // that ends at (50, 20).
    EXPECT_EQ(screen.at(49, 19), qzPixelOf(kBlueCColor));

    const int presents = window->getPresentCount();
    editor.idle();
    EXPECT_EQ(window->getPresentCount(), presents) << "nothing dirty, nothing shown";

    // Assigning the colour directly marks nothing, so the flag has to be set by hand for the next
    // idle to pick up the change. View a keeps its count of 1, which shows that idle redraws views
    // singly.
    b->colour = kGreenCColor;
    b->setDirty(true);
    editor.idle();
    EXPECT_EQ(a->draws, 1);
    EXPECT_EQ(b->draws, 2);
    EXPECT_EQ(screen.at(30, 4), qzPixelOf(kGreenCColor));

    // A dirty frame redraws its children too, even though neither view is dirty itself.
    frame->setDirty(true);
    editor.idle();
    EXPECT_EQ(a->draws, 2);
    EXPECT_EQ(b->draws, 3);
}

TEST_F(FrameTest, ViewsAndBitmapsAreReleasedOnceWhenTheFrameGoes)
{
    int destroyed = 0;
    auto* background = new CBitmap(8, 8);
    auto* other = new CBitmap(8, 8);
    frame->setBackground(background);
    // One reference belongs to the test and one to the frame.
    EXPECT_EQ(background->getNbReference(), 2);
    frame->setBackground(other);
    EXPECT_EQ(background->getNbReference(), 1) << "the old background is forgotten";
    EXPECT_EQ(other->getNbReference(), 2);

    auto* kept = new ProbeView(CRect(0, 0, 4, 4), kRedCColor, &destroyed);
    auto* removed = new ProbeView(CRect(0, 0, 4, 4), kRedCColor, &destroyed);
    frame->addView(kept);
    frame->addView(removed);
    EXPECT_TRUE(frame->isChild(removed));
    // This raises the count to 2: one for the frame, one for the test. Closing the editor then
    // takes away just the frame's share.
    kept->remember(); // kept alive past the frame
    // With true as the second argument, the frame also drops the reference it took over in
    // addView. It was the last one, so the view is destroyed at once.
    frame->removeView(removed, true);
    EXPECT_EQ(destroyed, 1);
    EXPECT_FALSE(frame->isChild(removed));

    editor.close();
    // The count is still 1 because the extra reference holds the kept view. Its destructor runs at
    // the forget below, which brings the count to 2.
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(kept->getNbReference(), 1);
    EXPECT_EQ(other->getNbReference(), 1);
    kept->forget();
    EXPECT_EQ(destroyed, 2);
    background->forget();
    other->forget();
}

TEST_F(FrameTest, PressGoesToTheTopmostMouseEnabledViewUnderIt)
{
    auto* below = new ProbeView(CRect(0, 0, 40, 40), kRedCColor);
    auto* above = new ProbeView(CRect(10, 10, 30, 30), kBlueCColor);
    auto* disabled = new ProbeView(CRect(20, 20, 40, 40), kBlueCColor);
    disabled->setMouseEnabled(false);
    frame->addView(below);
    frame->addView(above);
    frame->addView(disabled);

    // The point lies inside all three views. A view added later lies on top, so the disabled one
    // would come first; it is passed over and the press goes to the next one down.
    window->press(CPoint(25, 25), kLButton | kShift);
    window->press(CPoint(5, 5), kRButton);
    // No view covers this point, so the press must leave all the recorded lists as they are.
    window->press(CPoint(50, 45), kLButton);
    ASSERT_EQ(above->presses.size(), 1u);
    EXPECT_EQ(above->presses[0], CPoint(25, 25));
    EXPECT_EQ(above->buttons, kLButton | kShift);
    ASSERT_EQ(below->presses.size(), 1u);
    EXPECT_EQ(below->buttons, kRButton);
    EXPECT_TRUE(disabled->presses.empty());

    // The mouseable area decides, not the view's rectangle.
    above->setMouseableArea(CRect(0, 0, 0, 0));
    // The point is still inside the rectangle of the upper view, but its mouseable area is now
    // empty. The press falls through to the view below, whose count goes from 1 to 2.
    window->press(CPoint(25, 25), kLButton);
    EXPECT_EQ(above->presses.size(), 1u);
    EXPECT_EQ(below->presses.size(), 2u);
}

TEST_F(FrameTest, EditGesturesAndIdleReachTheHost)
{
    EXPECT_TRUE(frame->beginEdit(3));
    EXPECT_TRUE(frame->endEdit(3));
    // The fake host records a begin as the index and an end as -(index + 1), so 3 ends as -4. The
    // extra 1 keeps an end of parameter 0 distinct from its begin.
    EXPECT_EQ(host.editGestures, (std::vector<int>{3, -4}));
    editor.doIdleStuff();
    EXPECT_EQ(host.idleCalls, 1);
}

TEST(AEffGUIEditor, ReportsItsRectangleAndAnswersItsUpdateFlag)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    // The editor is not opened in this test, so the rectangle and the update flag have to work
    // without a window.
    struct CountingEditor : QzTestEditor
    {
        using QzTestEditor::QzTestEditor;
        void update() override { ++updates; }
        int updates = 0;
    } editor(&effect, CRect(0, 0, 580, 720));
    ERect* rect = nullptr;
    ASSERT_TRUE(editor.getRect(&rect));
    EXPECT_EQ(rect->right, 580);
    EXPECT_EQ(rect->bottom, 720);
    editor.idle();
    EXPECT_EQ(editor.updates, 0);
    editor.postUpdate();
    editor.idle();
    // The second idle checks that the request was used up by the first. One postUpdate leads to
    // one update, however many idles follow.
    editor.idle();
    EXPECT_EQ(editor.updates, 1);
}

} // namespace

namespace
{

#ifndef _WIN32
// Without a display the editor does not open and the host hears 0.
TEST(AEffGUIEditor, OpenAnswersZeroWhenNoWindowCanBeHad)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    auto* editor = new QzTestEditor(&effect, CRect(0, 0, 50, 50));
    effect.setEditor(editor);
    const char* display = std::getenv("DISPLAY");
    // The text is copied because changing the environment may invalidate the pointer that getenv
    // returned.
    const std::string saved = display != nullptr ? display : "";
    setenv("DISPLAY", ":31999", 1);
    EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(1), 0.0f), 0);
    EXPECT_EQ(editor->getFrame(), nullptr);
    // The second attempt covers a variable that is absent, as opposed to one naming a display that
    // cannot be reached.
    unsetenv("DISPLAY");
    EXPECT_EQ(effect.dispatcher(effEditOpen, 0, 0, reinterpret_cast<void*>(1), 0.0f), 0);
    // A host may go on sending idle and close after a failed open, so both have to cope with an
    // editor that has no frame.
    effect.dispatcher(effEditIdle, 0, 0, nullptr, 0.0f);
    effect.dispatcher(effEditClose, 0, 0, nullptr, 0.0f);
    // The variable is put back only if it existed; otherwise it stays unset, as it was at the
    // start. The checks above are EXPECTs, so a failure does not skip this step.
    if (display != nullptr)
        setenv("DISPLAY", saved.c_str(), 1);
}
#endif

} // namespace

namespace
{

// A control drawing the way the editor's displays do: into an offscreen
// surface made from the frame's background, its own background bitmap on top
// (transparently), a clipped curve, then its rectangle copied to the window.
class OffscreenControl : public CControl
{
public:
    OffscreenControl(const CRect& size, CBitmap* background)
        : CControl(size, nullptr, 0, background)
    {
    }
    void draw(CDrawContext* context) override
    {
        // The offscreen surface has the size of the frame's background and shares its coordinates,
        // which is why size is used below without moving it to the origin.
        COffscreenContext offscreen(context, getFrame()->getBackground(), false);
        pBackground->drawTransparent(&offscreen, size, CPoint(0, 0));
        offscreen.setClipRect(CRect(size.left + 2, size.top + 2, size.right - 2, size.bottom - 2));
        offscreen.setLineStyle(kLineSolid);
        offscreen.setLineWidth(1);
        offscreen.setFrameColor(kRedCColor);
        // The line starts and ends 10 pixels outside the control on purpose, so that its visible
        // ends are set by the clip rectangle alone.
        offscreen.moveTo(CPoint(size.left - 10, size.top + 5));
        offscreen.lineTo(CPoint(size.right + 10, size.top + 5));
        // The source point equals the control's own corner because both surfaces use window
        // coordinates. An offset of (0, 0) would copy the window's top left part here.
        offscreen.copyFrom(context, size, CPoint(size.left, size.top));
        setDirty(false);
    }
};

TEST_F(FrameTest, ControlsCanDrawThroughAnOffscreenOfTheWindowBackground)
{
    auto* background = new CBitmap(64, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            background->getSurface().at(x, y) = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
    frame->setBackground(background);
    background->forget();
    // The control's background: white (transparent) with a blue column at x 3.
    auto* axes = new CBitmap(20, 10, kWhiteCColor);
    for (int y = 0; y < 10; ++y)
        axes->getSurface().at(3, y) = 0xFF0000FFu;
    axes->setTransparentColor(kWhiteCColor);
    frame->addView(new OffscreenControl(CRect(30, 20, 50, 30), axes));
    axes->forget();
    editor.idle();

    const QzPixelSurface& screen = window->getScreen();
    for (int y = 20; y < 30; ++y)
        for (int x = 30; x < 50; ++x)
        {
            // The later tests override the earlier ones in drawing order: background, blue column,
            // red line. Column 3 of the control lands at 30 + 3 = 33. The clip leaves x 32 to 47
            // of the line at y 20 + 5 = 25, so pixel (33, 25) ends up red.
            uint32_t expected = 0xFF000000u | uint32_t(x << 8) | uint32_t(y);
            if (x == 33)
                expected = 0xFF0000FFu;
            if (y == 25 && x >= 32 && x < 48)
                expected = 0xFFFF0000u;
            EXPECT_EQ(screen.at(x, y), expected) << x << "," << y;
        }
}

} // namespace
