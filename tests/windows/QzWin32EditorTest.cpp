// The DLL's editor under Wine on an X server, reached as a Windows host
// reaches it: the DLL is loaded, audio with hits processed, the editor
// opened with effEditOpen in a parent window and idled; the window's pixels,
// read back through GDI, must equal the headless render of an in-process
// plug-in given the same calls.
#include "FakeHost.h"
#include "QzEditorRender.h"
#include "QzPluginModule.h"
#include "QzTestScene.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace
{

constexpr int cWidth = 580;
constexpr int cHeight = 720;

QzPixelSurface readWindow(HWND window)
{
    HDC windowDc = GetDC(window);
    HDC memory = CreateCompatibleDC(windowDc);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = cWidth;
    info.bmiHeader.biHeight = -cHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BitBlt(memory, 0, 0, cWidth, cHeight, windowDc, 0, 0, SRCCOPY);
    GdiFlush();
    QzPixelSurface surface(cWidth, cHeight);
    const auto* pixels = static_cast<const uint32_t*>(bits);
    for (size_t i = 0; i < surface.pixels.size(); ++i)
        surface.pixels[i] = 0xFF000000u | (pixels[i] & 0xFFFFFFu);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(window, windowDc);
    return surface;
}

TEST(Win32Editor, TheDllsEditorShowsTheHeadlessRender)
{
    const QzPixelSurface reference = renderEditorAfterHits();
    ASSERT_EQ(reference.width, cWidth);

    FakeHost host;
    ScopedHost scoped(host);
    QzPluginModule module;
    std::string error;
    ASSERT_TRUE(module.open(QZ_PLUGIN_FILE_NAME, error)) << error;
    const QzPluginEntry entry = module.findEntry("main");
    ASSERT_NE(entry, nullptr);
    AEffect* effect = entry(FakeHost::callback);
    ASSERT_NE(effect, nullptr);
    ASSERT_TRUE(effect->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_EQ(effect->dispatcher(effect, effEditGetRect, 0, 0, &rect, 0.0f), 1);
    EXPECT_EQ(rect->right - rect->left, cWidth);
    EXPECT_EQ(rect->bottom - rect->top, cHeight);
    feedEditorHits(effect);

    WNDCLASSA c{};
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = GetModuleHandleA(nullptr);
    c.lpszClassName = "QzTestHostWindow";
    c.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RegisterClassA(&c);
    HWND parent =
        CreateWindowExA(0, "QzTestHostWindow", "QzTympora editor test", WS_POPUP | WS_VISIBLE, 0, 0,
                        cWidth, cHeight, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(parent, nullptr);
    ASSERT_EQ(effect->dispatcher(effect, effEditOpen, 0, 0, parent, 0.0f), 1);
    const DWORD end = GetTickCount() + 600;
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
    HWND child = GetWindow(parent, GW_CHILD);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(differingPixels(readWindow(child), reference), 0);

    effect->dispatcher(effect, effEditClose, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
    DestroyWindow(parent);
    module.close();
}

} // namespace
