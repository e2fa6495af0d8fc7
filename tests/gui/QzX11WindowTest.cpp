// The X11 window on a real X server (run-with-xvfb.sh starts one): a frame
// with a few controls inside a parent window, a slider dragged through XTest,
// and the window's pixels read back against the headless render.
#include "QzTestScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

namespace
{

class X11WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (std::getenv("DISPLAY") == nullptr)
            GTEST_SKIP() << "no X server";
        display = XOpenDisplay(nullptr);
        ASSERT_NE(display, nullptr);
        int eventBase, errorBase, major, minor;
        ASSERT_TRUE(XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor));
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, cSceneWidth + 40,
                                     cSceneHeight + 40, 0, 0, 0xFFFFFF);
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
        const Window child =
            reinterpret_cast<uintptr_t>(editor.getFrame()->getNativeWindow()->getHandle());
        XSync(display, False);
        XImage* image =
            XGetImage(display, child, 0, 0, cSceneWidth, cSceneHeight, AllPlanes, ZPixmap);
        QzPixelSurface surface(cSceneWidth, cSceneHeight);
        if (image == nullptr)
            return QzPixelSurface();
        for (int y = 0; y < cSceneHeight; ++y)
            for (int x = 0; x < cSceneWidth; ++x)
                surface.at(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return surface;
    }

    FakeHost host;
    ScopedHost scoped{host};
    QzTestEffect effect;
    QzTestEditor editor{&effect, CRect(0, 0, cSceneWidth, cSceneHeight)};
    QzRecordingListener listener;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(X11WindowTest, ShowsTheHeadlessPixelsAndDragsTheSliderWithEditGestures)
{
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))));
    CHorizontalSlider* slider = buildTestScene(editor.getFrame(), &listener);
    idleFor(300);
    EXPECT_EQ(differingPixels(readWindow(), headlessTestScene(0.0f)), 0);

    // Drag the handle from its grab point 3 pixels in to x = 100 of the
    // frame, in a thread of its own, while the editor tracks the mouse.
    const Window child =
        reinterpret_cast<uintptr_t>(editor.getFrame()->getNativeWindow()->getHandle());
    int rootX = 0, rootY = 0;
    Window unused;
    XTranslateCoordinates(display, child, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &unused);
    std::atomic<bool> released{false};
    std::thread user(
        [rootX, rootY, &released]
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
            released = true;
        });
    while (!released)
        idleFor(10);
    user.join();
    idleFor(200);

    const float expected = (100 - 3 - 10) / 174.0f;
    EXPECT_FLOAT_EQ(slider->getValue(), expected);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_FLOAT_EQ(listener.values.back(), expected);
    EXPECT_EQ(host.editGestures, (std::vector<int>{cSceneSliderTag, -(cSceneSliderTag + 1)}));
    EXPECT_EQ(differingPixels(readWindow(), headlessTestScene(expected)), 0);
}

TEST_F(X11WindowTest, ExposureShowsTheWindowAgain)
{
    ASSERT_TRUE(editor.open(reinterpret_cast<void*>(static_cast<uintptr_t>(parent))));
    buildTestScene(editor.getFrame(), &listener);
    idleFor(200);
    // Covering and uncovering the window clears it on the server; the
    // exposure brings the picture back.
    Window cover = XCreateSimpleWindow(display, parent, 0, 0, cSceneWidth, cSceneHeight, 0, 0, 0);
    XMapWindow(display, cover);
    XSync(display, False);
    idleFor(50);
    XDestroyWindow(display, cover);
    XSync(display, False);
    idleFor(200);
    EXPECT_EQ(differingPixels(readWindow(), headlessTestScene(0.0f)), 0);
}

TEST_F(X11WindowTest, ABadParentWindowOpensNothing)
{
    EXPECT_FALSE(editor.open(reinterpret_cast<void*>(uintptr_t(0x7fffff0))));
}

} // namespace
