// The Win32 window under Wine on an X server: a frame with a few controls in
// a parent window, a slider dragged with SendInput, and the window's pixels
// read back through GDI against the headless render.
#include "QzTestScene.h"
#include "QzWin32Mouse.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <thread>

namespace
{

// Puts an editor into a real parent window and checks what the user would see and do there. SetUp
// makes the parent and the tests open the editor in it, so the child window and its handle exist
// only after a successful open. Painting, input and idle work happen while pump runs on the test
// thread, which is why the drag is sent from a second thread while the first one pumps. The drag
// is then checked in the slider, the listener, the host's gestures and the pixels. TearDown closes
// the editor before its parent is destroyed.
class Win32WindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        WNDCLASSA c{};
        c.lpfnWndProc = DefWindowProcA;
        c.hInstance = GetModuleHandleA(nullptr);
        c.lpszClassName = "QzTestParentWindow";
        c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
        // The fixture runs once per test, so a later registration of this name fails and the class
        // from the first one stays in use.
        RegisterClassA(&c);
        parent = CreateWindowExA(0, "QzTestParentWindow", "QzTympora test", WS_POPUP | WS_VISIBLE,
                                 40, 40, cSceneWidth + 40, cSceneHeight + 40, nullptr, nullptr,
                                 GetModuleHandleA(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
        SetForegroundWindow(parent);
        pump(100);
    }
    void TearDown() override
    {
        editor.close();
        if (parent != nullptr)
            DestroyWindow(parent);
    }

    // Dispatches messages and lets the editor idle, as a host does.
    void pump(int milliseconds)
    {
        // The loop compares the signed difference to the end time, so it also ends correctly when
        // the tick count wraps past zero.
        const DWORD end = GetTickCount() + static_cast<DWORD>(milliseconds);
        do
        {
            MSG message;
            while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&message);
                DispatchMessageA(&message);
            }
            editor.idle();
            Sleep(5);
        } while (static_cast<int>(end - GetTickCount()) > 0);
    }

    HWND child() const
    {
        return static_cast<HWND>(editor.getFrame()->getNativeWindow()->getHandle());
    }

    // The child window's pixels as GDI reads them.
    QzPixelSurface readWindow()
    {
        HDC windowDc = GetDC(child());
        HDC memory = CreateCompatibleDC(windowDc);
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof info.bmiHeader;
        info.bmiHeader.biWidth = cSceneWidth;
        // A negative height makes the bitmap top-down, so row 0 is the top row, as in the surface
        // it is compared with.
        info.bmiHeader.biHeight = -cSceneHeight;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(memory, bitmap);
        BitBlt(memory, 0, 0, cSceneWidth, cSceneHeight, windowDc, 0, 0, SRCCOPY);
        // GDI may still hold the copy in its batch; it must be done before the bits are read
        // directly.
        GdiFlush();
        QzPixelSurface surface(cSceneWidth, cSceneHeight);
        const auto* pixels = static_cast<const uint32_t*>(bits);
        // The top byte of a 32-bit GDI pixel carries no colour, so it is set to FF to keep it out
        // of the comparison.
        for (size_t i = 0; i < surface.pixels.size(); ++i)
            surface.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
        // A bitmap cannot be deleted while it is selected into a device context, so the old one
        // goes back first.
        SelectObject(memory, old);
        DeleteObject(bitmap);
        DeleteDC(memory);
        ReleaseDC(child(), windowDc);
        return surface;
    }

    FakeHost host;
    // Members are built in this order and destroyed in reverse: the scope refers to host, and the
    // editor takes the address of effect.
    ScopedHost scoped{host};
    QzTestEffect effect;
    QzTestEditor editor{&effect, CRect(0, 0, cSceneWidth, cSceneHeight)};
    QzRecordingListener listener;
    HWND parent = nullptr;
};

TEST_F(Win32WindowTest, ShowsTheHeadlessPixelsAndDragsTheSliderWithEditGestures)
{
    ASSERT_TRUE(editor.open(parent));
    CHorizontalSlider* slider = buildTestScene(editor.getFrame(), &listener);
    pump(300);
    EXPECT_EQ(differingPixels(readWindow(), headlessTestScene(0.0f)), 0);

    POINT origin{0, 0};
    ClientToScreen(child(), &origin);
    std::atomic<bool> released{false};
    std::thread user(
        [origin, &released]
        {
            // The pause gives the pumping thread time to take each position; Windows merges mouse
            // moves that are still waiting.
            auto pause = [] { Sleep(60); };
            qzSendMouse(origin.x + 13, origin.y + 26, 0);
            pause();
            qzSendMouse(origin.x + 13, origin.y + 26, MOUSEEVENTF_LEFTDOWN);
            for (int x = 20; x <= 100; x += 20)
            {
                pause();
                qzSendMouse(origin.x + x, origin.y + 28, 0);
            }
            pause();
            pause();
            qzSendMouse(origin.x + 100, origin.y + 28, MOUSEEVENTF_LEFTUP);
            released = true;
        });
    while (!released)
        pump(10);
    user.join();
    pump(200);

    // The press at x = 13 and the release at x = 100 are 87 pixels apart, and 87 / 174 gives 0.5.
    const float expected = (100 - 3 - 10) / 174.0f;
    EXPECT_FLOAT_EQ(slider->getValue(), expected);
    ASSERT_FALSE(listener.values.empty());
    EXPECT_FLOAT_EQ(listener.values.back(), expected);
    // A gesture's end is recorded as -(tag + 1), so it differs from its begin even for tag 0. The
    // five moves must still make one pair.
    EXPECT_EQ(host.editGestures, (std::vector<int>{cSceneSliderTag, -(cSceneSliderTag + 1)}));
    const QzPixelSurface shown = readWindow(), reference = headlessTestScene(expected);
    CRect box;
    for (int y = 0; y < cSceneHeight; ++y)
        for (int x = 0; x < cSceneWidth; ++x)
            if (shown.at(x, y) != reference.at(x, y))
                box.unite(CRect(x, y, x + 1, y + 1));
    EXPECT_EQ(differingPixels(shown, reference), 0) << "differing pixels within " << box;
}

TEST_F(Win32WindowTest, ANonWindowParentOpensNothing)
{
    EXPECT_FALSE(editor.open(reinterpret_cast<void*>(uintptr_t(0x12345678))));
}

} // namespace
