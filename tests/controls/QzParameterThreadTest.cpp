// Values stored from the host's parameter thread while the user-interface
// thread idles and draws: each store is one atomic 32-bit word, and what is
// drawn at the end is the last value stored.
#include "CHorizontalSlider.h"
#include "QzMultiControl.h"
#include "QzTestEditor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{

// One thread stores values into a slider and a three-entry control and posts an update after each
// pair, while the main thread idles, which draws them. Once the storing thread has been joined, a
// last idle draws the final state. The slider's value and the pixels of both controls are then
// compared with the values of the last pass.
class Strip : public QzMultiControl
{
public:
    explicit Strip(const CRect& size) : QzMultiControl(size, nullptr, 3, nullptr, nullptr) {}
    void draw(CDrawContext* context) override
    {
        // A bar as long as entry 2's value.
        context->setFillColor(kWhiteCColor);
        context->fillRect(size);
        context->setFillColor(kBlackCColor);
        context->fillRect(CRect(size.left, size.top,
                                size.left + static_cast<int>(getValueAt(2) * size.width()),
                                size.bottom));
        setDirty(false);
    }
};

TEST(ParameterThread, StoresWhileTheInterfaceDrawsEndInTheLastValue)
{
    FakeHost host;
    ScopedHost scoped(host);
    QzTestEffect effect;
    struct Editor : QzTestEditor
    {
        using QzTestEditor::QzTestEditor;
        void update() override { ++updates; }
        std::atomic<int> updates{0};
    } editor(&effect, CRect(0, 0, 200, 40));
    QzHeadlessWindow* window = editor.openHeadless();
    auto* handle = new CBitmap(6, 12, kBlackCColor);
    auto* track = new CBitmap(180, 12, kGreyCColor);
    auto* slider = new CHorizontalSlider(CRect(10, 0, 190, 12), nullptr, 1, 10, 184, handle, track,
                                         CPoint(0, 0), kLeft);
    // The slider holds its own references to the bitmaps, so the creator's can go.
    handle->forget();
    track->forget();
    auto* strip = new Strip(CRect(0, 20, 100, 30));
    editor.getFrame()->addView(slider);
    editor.getFrame()->addView(strip);

    std::atomic<bool> done{false};
    std::thread parameterThread(
        [&]
        {
            for (int i = 0; i <= 20000; ++i)
            {
                slider->setValue((i % 101) / 100.0f);
                strip->setValueAt(2, (i % 51) / 50.0f);
                editor.postUpdate();
            }
            done = true;
        });
    while (!done)
        editor.idle();
    parameterThread.join();
    // The last stores may come after the loop's final idle, so one more is needed before the
    // picture is read.
    editor.idle();

    // i = 20000: 20000 % 101 = 2, 20000 % 51 = 8.
    EXPECT_FLOAT_EQ(slider->getValue(), 0.02f);
    // The handle can travel 184 - 10 = 174 pixels; 0.02 of that is 3.48, cut to 3, so its left
    // edge is at 13.
    EXPECT_EQ(slider->getHandleRect().left, 10 + static_cast<int>(0.02f * 174));
    const QzPixelSurface& screen = window->getScreen();
    EXPECT_EQ(screen.at(slider->getHandleRect().left, 5), 0xFF000000u);
    // 8 / 50 of a width of 100 is 16: column 15 is the bar's last black one and column 16 is
    // white.
    const int bar = static_cast<int>(8 / 50.0f * 100);
    EXPECT_EQ(screen.at(bar - 1, 25), 0xFF000000u);
    EXPECT_EQ(screen.at(bar, 25), 0xFFFFFFFFu);
    // Only a lower bound, since the number of updates depends on how the threads interleave.
    EXPECT_GE(editor.updates, 1);
}

} // namespace
