// The X11 window on a real X server (run-with-xvfb.sh starts one): a frame
// with a few controls inside a parent window, a slider dragged through XTest,
// and the window's pixels read back against the headless render.
#include "CHorizontalSlider.h"
#include "CParamDisplay.h"
#include "QzTestEditor.h"
#include "QzTextLink.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{

constexpr int cWidth = 240;
constexpr int cHeight = 60;
constexpr long cSliderTag = 3;

struct RecordingListener : CControlListener
{
    void valueChanged(CDrawContext*, CControl* control) override
    {
        values.push_back(control->getValue());
    }
    std::vector<float> values;
};

// The same views in any frame: a gradient background, a label, a value
// display and a slider.
CHorizontalSlider* buildScene(CFrame* frame, CControlListener* listener)
{
    auto* background = new CBitmap(cWidth, cHeight);
    for (int y = 0; y < cHeight; ++y)
        for (int x = 0; x < cWidth; ++x)
            background->getSurface().at(x, y) =
                0xFF000000u | uint32_t((x * 255 / cWidth) << 16) | uint32_t((y * 4) << 8) | 0x80u;
    frame->setBackground(background);
    auto* handle = new CBitmap(6, 12, kBlackCColor);
    auto* track = new CBitmap(180, 12, kGreyCColor);
    auto* label = new QzTextLink(CRect(9, 8, 10, 20), "Filter1Cutoff (Hz)  ", kNormalFontSmaller,
                                 kBlackCColor, kBoldFace, kLeftText, true);
    auto* display = new CParamDisplay(CRect(145, 9, 190, 20), background, 0);
    display->setFont(kNormalFontVerySmall);
    display->setFontColor(kBlackCColor);
    display->setHoriAlign(kRightText);
    display->setBackOffset(CPoint(145, 9));
    auto* slider = new CHorizontalSlider(CRect(10, 20, 190, 32), listener, cSliderTag, 10, 184,
                                         handle, track, CPoint(0, 0), kLeft);
    slider->setTransparency(true);
    slider->setDefaultValue(0.5f);
    frame->addView(label);
    frame->addView(display);
    frame->addView(slider);
    background->forget();
    handle->forget();
    track->forget();
    return slider;
}

class X11WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        display = XOpenDisplay(nullptr);
        if (display == nullptr)
            GTEST_SKIP() << "no X server";
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, cWidth + 40,
                                     cHeight + 40, 0, 0, 0xFFFFFF);
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
        host.editGestures.clear();
    }
    void TearDown() override
    {
        if (display == nullptr)
            return;
        editor.close();
        XDestroyWindow(display, parent);
        XCloseDisplay(display);
    }

    // Lets the editor idle for a while, as a host does.
    void idleFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            editor.idle();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // The frame's child window as the X server shows it.
    QzPixelSurface readWindow()
    {
        const Window child = reinterpret_cast<uintptr_t>(
            editor.getFrame()->getNativeWindow()->getHandle());
        XSync(display, False);
        XImage* image = XGetImage(display, child, 0, 0, cWidth, cHeight, AllPlanes, ZPixmap);
        QzPixelSurface surface(cWidth, cHeight);
        if (image == nullptr)
            return QzPixelSurface();
        for (int y = 0; y < cHeight; ++y)
            for (int x = 0; x < cWidth; ++x)
                surface.at(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return surface;
    }

    // The same scene drawn headlessly with the slider at the value.
    static QzPixelSurface headlessRender(float sliderValue)
    {
        FakeHost otherHost;
        QzTestEffect otherEffect;
        QzTestEditor other(&otherEffect, CRect(0, 0, cWidth, cHeight));
        QzHeadlessWindow* window = other.openHeadless();
        RecordingListener listener;
        buildScene(other.getFrame(), &listener)->setValue(sliderValue);
        other.idle();
        return window->getScreen();
    }

    static int differingPixels(const QzPixelSurface& a, const QzPixelSurface& b)
    {
        if (a.width != b.width || a.height != b.height)
            return -1;
        int count = 0;
        for (size_t i = 0; i < a.pixels.size(); ++i)
            count += a.pixels[i] != b.pixels[i];
        return count;
    }

    FakeHost host;
    ScopedHost scoped{host};
    QzTestEffect effect;
    QzTestEditor editor{&effect, CRect(0, 0, cWidth, cHeight)};
    RecordingListener listener;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(X11WindowTest, ShowsTheHeadlessPixelsAndDragsTheSliderWithEditGestures)
{
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))));
    CHorizontalSlider* slider = buildScene(editor.getFrame(), &listener);
    idleFor(300);
    EXPECT_EQ(differingPixels(readWindow(), headlessRender(0.0f)), 0);

    // Drag the handle from its grab point 3 pixels in to x = 100 of the
    // frame, in a thread of its own, while the editor tracks the mouse.
    const Window child = reinterpret_cast<uintptr_t>(
        editor.getFrame()->getNativeWindow()->getHandle());
    int rootX = 0, rootY = 0;
    Window unused;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &unused);
    std::thread user(
        [rootX, rootY]
        {
            Display* input = XOpenDisplay(nullptr);
            auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
            XTestFakeMotionEvent(input, -1, rootX + 13, rootY + 26, 0);
            XFlush(input);
            pause();
            XTestFakeButtonEvent(input, 1, True, 0);
            XFlush(input);
            for (int x = 20; x <= 100; x += 20)
            {
                pause();
                XTestFakeMotionEvent(input, -1, rootX + x, rootY + 28, 0);
                XFlush(input);
            }
            pause();
            pause();
            XTestFakeButtonEvent(input, 1, False, 0);
            XFlush(input);
            XCloseDisplay(input);
        });
    idleFor(800);
    user.join();
    idleFor(100);

    const float expected = (100 - 3 - 10) / 174.0f;
    EXPECT_FLOAT_EQ(slider->getValue(), expected);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_FLOAT_EQ(listener.values.back(), expected);
    EXPECT_EQ(host.editGestures, (std::vector<int>{cSliderTag, -(cSliderTag + 1)}));
    EXPECT_EQ(differingPixels(readWindow(), headlessRender(expected)), 0);
}

TEST_F(X11WindowTest, ExposureShowsTheWindowAgain)
{
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))));
    buildScene(editor.getFrame(), &listener);
    idleFor(200);
    // Covering and uncovering the window clears it on the server; the
    // exposure brings the picture back.
    Window cover = XCreateSimpleWindow(display, parent, 0, 0, cWidth, cHeight, 0, 0, 0);
    XMapWindow(display, cover);
    XSync(display, False);
    idleFor(50);
    XDestroyWindow(display, cover);
    XSync(display, False);
    idleFor(200);
    EXPECT_EQ(differingPixels(readWindow(), headlessRender(0.0f)), 0);
}

TEST_F(X11WindowTest, ABadParentWindowOpensNothing)
{
    EXPECT_FALSE(editor.open(reinterpret_cast<void*>(uintptr_t(0x7fffff0))));
}

} // namespace
