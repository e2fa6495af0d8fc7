// The DLL's editor under Wine on an X server, reached as a Windows host
// reaches it: the DLL is loaded, audio with hits processed, the editor
// opened with effEditOpen in a parent window and idled; the window's pixels,
// read back through GDI, must equal the headless render of an in-process
// plug-in given the same calls. A double click on a cell's value, keys
// posted to the window and a wheel notch over a slider each reach the host
// as one gesture. The editor opened, idled and closed over and over while
// another thread processes and automates the bands shown stays whole.
#include "FakeHost.h"
#include "QzEditorRender.h"
#include "QzPluginModule.h"
#include "QzTestScene.h"
#include "QzWin32Mouse.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace
{

constexpr int cWidth = 580;
constexpr int cHeight = 960;

QzPixelSurface readWindow(HWND window)
{
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cWidth;
    // A negative height puts the top row first; a positive one would turn the picture upside down.
    info.bmiHeader.biHeight = -cHeight;
    info.bmiHeader.biPlanes = 1;
    // At 32 bits a row is 580 * 4 = 2320 bytes without padding, so the pixels can be read as one
    // run.
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, cWidth, cHeight, windowDc, 0, 0, SRCCOPY);
    // GDI may queue drawing calls, so the copy must be finished before the memory is read
    // directly.
    GdiFlush();
    QzPixelSurface surface(cWidth, cHeight);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    // The top byte of a BI_RGB pixel carries no colour, so it is set to opaque before the
    // comparison.
    for (size_t i = 0; i < surface.pixels.size(); ++i)
        surface.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
    // A bitmap cannot be deleted properly while it is selected, so the old one goes back first.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return surface;
}

void pump(AEffect* effect, DWORD milliseconds)
{
    const DWORD end = GetTickCount() + milliseconds;
    do
    {
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
        effect->dispatcher(effect, effEditIdle, 0, 0, nullptr, 0.0f);
        Sleep(10);
    } while (static_cast<int>(end - GetTickCount()) > 0);
}

// The DLL loaded and one plug-in made from it, as a host does; closed,
// with its parent window destroyed, when the test ends.
class Win32Editor : public ::testing::Test
{
protected:
    // Not in SetUp: a headless reference render sets a host of its own and
    // clears it when done, so it comes first.
    void loadPlugin()
    {
        scoped.emplace(host);
        std::string error;
        ASSERT_TRUE(module.open(QZ_PLUGIN_FILE_NAME, error)) << error;
        const QzPluginEntry entry = module.findEntry("main");
        ASSERT_NE(entry, nullptr);
        effect = entry(FakeHost::callback);
        ASSERT_NE(effect, nullptr);
    }

    void TearDown() override
    {
        if (effect != nullptr)
        {
            effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        }
        if (parent != nullptr)
            DestroyWindow(parent);
        module.close();
    }

    // The host's window of the editor's size, visible, for effEditOpen.
    void openParent(const char* className, const char* title, bool whiteBackground)
    {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = className;
        if (whiteBackground)
            c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        RegisterClassA(&c);
        parent = CreateWindowExA(0, className, title, WS_POPUP | WS_VISIBLE, 0, 0, cWidth, cHeight,
                                 nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }

    FakeHost host;
    std::optional<ScopedHost> scoped;
    QzPluginModule module;
    AEffect* effect = nullptr;
    HWND parent = nullptr;
};

TEST_F(Win32Editor, TheDllsEditorShowsTheHeadlessRender)
{
    const QzPixelSurface reference = renderEditorAfterHits();
    ASSERT_EQ(reference.width, cWidth);

    ASSERT_NO_FATAL_FAILURE(loadPlugin());
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->right - rect->left, cWidth);
    EXPECT_EQ(rect->bottom - rect->top, cHeight);
    feedEditorHits(effect);

    ASSERT_NO_FATAL_FAILURE(openParent("QzTestHostWindow", "QzTympora editor test", true));
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1);
    pump(effect, 600);
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(differingPixels(readWindow(child), reference), 0);
}

TEST_F(Win32Editor, TypedValueAndWheelReachTheHostAsOneGestureEach)
{
    ASSERT_NO_FATAL_FAILURE(loadPlugin());
    feedEditorHits(effect);
    ASSERT_NO_FATAL_FAILURE(openParent("QzTestHostWindow", "QzTympora editor test", true));
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1);
    pump(effect, 300);
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr);
    POINT origin{0, 0};
    ClientToScreen(child, &origin);

    // A double click on cell 3's value (band 1's cutoff, the value display
    // ending at x = 188 on y = 198..209) with real input; the typed keys and
    // Return posted to the window as a keyboard would send them.
    std::atomic<bool> clicked{false};
    std::thread user(
        [&]
        {
            const int x = origin.x + 180, y = origin.y + 203;
            qzSendMouse(x, y, 0);
            Sleep(60);
            for (int i = 0; i < 2; ++i)
            {
                qzSendMouse(x, y, MOUSEEVENTF_LEFTDOWN);
                Sleep(20);
                qzSendMouse(x, y, MOUSEEVENTF_LEFTUP);
                Sleep(40);
            }
            clicked = true;
        });
    while (!clicked)
        pump(effect, 10);
    user.join();
    pump(effect, 200);
    host.editGestures.clear();
    host.automated.clear();
    host.gesturesBeforeAutomated.clear();
    for (char ch : std::string("120hz"))
        PostMessageA(child, WM_CHAR, static_cast<WPARAM>(ch), 1);
    PostMessageA(child, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageA(child, WM_KEYUP, VK_RETURN, 1);
    pump(effect, 200);
    EXPECT_EQ(host.editGestures, (std::vector<int>{24, -25}));
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_EQ(host.automated[0].first, 24);
    EXPECT_EQ(host.gesturesBeforeAutomated, (std::vector<size_t>{1}));
    char shown[64] = {};
    effect->dispatcher(effect, effGetParamDisplay, 24, 0, shown, 0.0f);
    EXPECT_STREQ(shown, "120.000");

    // One wheel notch up over cell 4's slider (band 2's cutoff: x 199..379,
    // y 209..221), the position in screen coordinates as Windows gives it.
    const float before = effect->getParameter(effect, 25);
    host.editGestures.clear();
    host.automated.clear();
    PostMessageA(child, WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA),
                 MAKELPARAM(origin.x + 300, origin.y + 215));
    pump(effect, 200);
    EXPECT_EQ(host.editGestures, (std::vector<int>{25, -26}));
    ASSERT_EQ(host.automated.size(), 1u);
    EXPECT_NEAR(effect->getParameter(effect, 25) - before, 0.01f, 1e-5f);
}

TEST_F(Win32Editor, OpenIdleAndCloseWhileAnotherThreadAutomatesTheShownBands)
{
    ASSERT_NO_FATAL_FAILURE(loadPlugin());
    feedEditorHits(effect);

    ASSERT_NO_FATAL_FAILURE(openParent("QzTestLoopWindow", "QzTympora editor loop", false));

    std::atomic<bool> done{false};
    std::atomic<int> blocks{0};
    std::thread audio(
        [&]
        {
            constexpr int cBlock = 512;
            std::vector<float> in(cBlock), out0(cBlock), out1(cBlock);
            float* inputs[2] = {in.data(), in.data()};
            float* outputs[2] = {out0.data(), out1.data()};
            unsigned seed = 5;
            for (int b = 0; !done.load(); ++b)
            {
                for (int i = 0; i < cBlock; ++i)
                    in[i] = (b * cBlock + i) % 4410 < 30 ? 0.9f : 0.0f;
                // Bands 1 to 3, those the editor shows, and the globals.
                seed = seed * 1103515245u + 12345u;
                const int kind = static_cast<int>(seed >> 16) % 18;
                const VstInt32 index = (seed & 8u) != 0
                                           ? kind * 24 + static_cast<int>(seed >> 24) % 3
                                           : 456 + static_cast<int>(seed >> 24) % 5;
                effect->setParameter(effect, index, static_cast<float>(seed >> 4 & 0xff) / 255.0f);
                effect->processReplacing(effect, inputs, outputs, cBlock);
                blocks.fetch_add(1);
            }
        });
    for (int round = 0; round < 12; ++round)
    {
        ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1) << round;
        pump(effect, 60);
        effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    }
    done.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    // Still whole: the editor opens once more and shows the last values.
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1);
    pump(effect, 60);
    EXPECT_NE(GetWindow(parent, GW_CHILD), nullptr);
}

} // namespace
