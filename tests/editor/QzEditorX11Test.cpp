// The built plug-in module's editor on a real X server (run-with-xvfb.sh
// starts one), reached as a host reaches it: the module is loaded, the
// editor opened with effEditOpen inside a parent window, audio with hits
// processed and idle sent; the window's pixels must equal the headless
// render of an in-process plug-in given the same calls, and a mouse drag on
// a cell slider must reach the host as an automated change between a begin
// and an end of edit. A double click on a value, keys typed on the window
// and a wheel notch over a slider each reach the host as one gesture.
#include "FakeHost.h"
#include "QzEditorRender.h"
#include "QzPluginModule.h"
#include "QzTestScene.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace
{

constexpr int cWidth = 580;
constexpr int cHeight = 960;

class LoadedEditorTest : public testing::Test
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
        std::string error;
        ASSERT_TRUE(module.open(QZ_PLUGIN_PATH, error)) << error;
        const QzPluginEntry entry = module.findEntry("VSTPluginMain");
        ASSERT_NE(entry, nullptr);
        FakeHost::current() = &host;
        effect = entry(FakeHost::callback);
        ASSERT_NE(effect, nullptr);
        parent = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, cWidth, cHeight, 0,
                                     0, 0xFFFFFF);
        XSelectInput(display, parent, StructureNotifyMask);
        XMapWindow(display, parent);
        XEvent event;
        do
            XNextEvent(display, &event);
        while (event.type != MapNotify);
    }
    void TearDown() override
    {
        if (effect != nullptr)
        {
            dispatch(effEditClose);
            dispatch(effMainsChanged, 0, 0);
            dispatch(effClose);
        }
        FakeHost::current() = nullptr;
        module.close();
        if (display != nullptr)
        {
            XDestroyWindow(display, parent);
            XCloseDisplay(display);
        }
    }

    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0,
                       void* ptr = nullptr)
    {
        return effect->dispatcher(effect, opcode, index, value, ptr, 0.0f);
    }

    void idleFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end)
        {
            dispatch(effEditIdle);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }

    // The editor's window: the parent's one child.
    Window editorWindow()
    {
        Window root = 0, parentOfParent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, parent, &root, &parentOfParent, &children, &count);
        const Window child = count > 0 ? children[0] : 0;
        if (children != nullptr)
            XFree(children);
        return child;
    }

    QzPixelSurface readWindow(Window window)
    {
        XSync(display, False);
        XImage* image = XGetImage(display, window, 0, 0, cWidth, cHeight, AllPlanes, ZPixmap);
        if (image == nullptr)
            return QzPixelSurface();
        QzPixelSurface surface(cWidth, cHeight);
        for (int y = 0; y < cHeight; ++y)
            for (int x = 0; x < cWidth; ++x)
                surface.at(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
        XDestroyImage(image);
        return surface;
    }

    // Runs the user's input on a connection of its own while the host idles
    // the editor, then idles a little more.
    void asUser(const std::function<void(Display*)>& input)
    {
        std::atomic<bool> done{false};
        std::thread user(
            [&]
            {
                Display* d = XOpenDisplay(nullptr);
                input(d);
                XCloseDisplay(d);
                done = true;
            });
        while (!done)
            idleFor(10);
        user.join();
        idleFor(200);
    }

    static void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(60)); }

    static void click(Display* d, unsigned button)
    {
        XTestFakeButtonEvent(d, button, True, 0);
        XFlush(d);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        XTestFakeButtonEvent(d, button, False, 0);
        XFlush(d);
    }

    static void key(Display* d, KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(d, symbol);
        XTestFakeKeyEvent(d, code, True, 0);
        XTestFakeKeyEvent(d, code, False, 0);
        XFlush(d);
        pause();
    }

    CPoint windowOrigin(Window window)
    {
        int rootX = 0, rootY = 0;
        Window unused;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                              &unused);
        return CPoint(rootX, rootY);
    }

    void clearHost()
    {
        host.editGestures.clear();
        host.automated.clear();
        host.gesturesBeforeAutomated.clear();
    }

    FakeHost host;
    QzPluginModule module;
    AEffect* effect = nullptr;
    Display* display = nullptr;
    Window parent = 0;
};

TEST_F(LoadedEditorTest, OpensInTheHostsWindowShowsTheRenderAndSendsEdits)
{
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->right - rect->left, cWidth);
    EXPECT_EQ(rect->bottom - rect->top, cHeight);

    feedEditorHits(effect);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))),
              1);
    idleFor(400);
    const Window window = editorWindow();
    ASSERT_NE(window, 0u);
    const QzPixelSurface reference = renderEditorAfterHits();
    // The reference had a host of its own.
    FakeHost::current() = &host;
    ASSERT_EQ(reference.width, cWidth);
    EXPECT_EQ(differingPixels(readWindow(window), reference), 0);

    // Drag the slider of cell 3 (band 1's cutoff, row 1 column 0: slider at
    // 8..188, 209..221) from its handle to x = 60.
    int rootX = 0, rootY = 0;
    Window unused;
    XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY,
                          &unused);
    const float before = effect->getParameter(effect, 24);
    const int handleX = 8 + static_cast<int>(before * 174.0f) + 3;
    host.editGestures.clear();
    host.automated.clear();
    host.gesturesBeforeAutomated.clear();
    std::atomic<bool> released{false};
    std::thread user(
        [rootX, rootY, handleX, &released]
        {
            Display* input = XOpenDisplay(nullptr);
            auto pause = [] { std::this_thread::sleep_for(std::chrono::milliseconds(60)); };
            XTestFakeMotionEvent(input, -1, rootX + handleX, rootY + 215, 0);
            XFlush(input);
            pause();
            XTestFakeButtonEvent(input, 1, True, 0);
            XFlush(input);
            for (int x = handleX - 10; x >= 60; x -= 10)
            {
                pause();
                XTestFakeMotionEvent(input, -1, rootX + x, rootY + 215, 0);
                XFlush(input);
            }
            pause();
            XTestFakeMotionEvent(input, -1, rootX + 60, rootY + 215, 0);
            XFlush(input);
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

    EXPECT_EQ(host.editGestures, (std::vector<int>{24, -25}));
    ASSERT_FALSE(host.automated.empty());
    for (const auto& change : host.automated)
        EXPECT_EQ(change.first, 24);
    // Every change came between the begin and the end of the edit.
    for (size_t before : host.gesturesBeforeAutomated)
        EXPECT_EQ(before, 1u);
    EXPECT_FLOAT_EQ(host.automated.back().second, effect->getParameter(effect, 24));
    EXPECT_LT(effect->getParameter(effect, 24), before);
    EXPECT_NEAR(effect->getParameter(effect, 24), (60.0f - 3.0f - 8.0f) / 174.0f, 1e-4f);
}

TEST_F(LoadedEditorTest, TypedValueAndWheelReachTheHostAsOneGestureEach)
{
    feedEditorHits(effect);
    ASSERT_EQ(dispatch(effEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<uintptr_t>(parent))),
              1);
    idleFor(300);
    const Window window = editorWindow();
    ASSERT_NE(window, 0u);
    const CPoint origin = windowOrigin(window);

    // Double click on cell 3's value (band 1's cutoff: the value display
    // ends at x = 188 on the line y = 198..209), type 120hz, Return.
    clearHost();
    asUser(
        [origin](Display* d)
        {
            XTestFakeMotionEvent(d, -1, origin.x + 180, origin.y + 203, 0);
            XFlush(d);
            pause();
            click(d, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(40));
            click(d, 1);
            pause();
            for (KeySym symbol : {XK_1, XK_2, XK_0, XK_h, XK_z})
                key(d, symbol);
            key(d, XK_Return);
        });
    EXPECT_EQ(host.editGestures, (std::vector<int>{24, -25}));
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].first, 24);
    EXPECT_EQ(host.gesturesBeforeAutomated, (std::vector<size_t>{1}));
    char shown[64] = {};
    dispatch(effGetParamDisplay, 24, 0, shown);
    EXPECT_STREQ(shown, "120.000");
    EXPECT_FLOAT_EQ(host.automated[0].second, effect->getParameter(effect, 24));

    // One wheel notch up over cell 4's slider (band 2's cutoff, row 1
    // column 1: x 199..379, y 209..221): a hundredth of the range.
    const float before = effect->getParameter(effect, 25);
    clearHost();
    asUser(
        [origin](Display* d)
        {
            XTestFakeMotionEvent(d, -1, origin.x + 300, origin.y + 215, 0);
            XFlush(d);
            pause();
            click(d, 4);
        });
    EXPECT_EQ(host.editGestures, (std::vector<int>{25, -26}));
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].first, 25);
    EXPECT_NEAR(effect->getParameter(effect, 25) - before, 0.01f, 1e-5f);
}

} // namespace
