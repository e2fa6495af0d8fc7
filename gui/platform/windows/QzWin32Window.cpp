/*
 * Puts a pixel surface on screen in a child of the host's window and turns Windows messages into
 * client calls. Once open has tied the window to its object, windowProcedure finds the object
 * through the window's user data, and handle passes paints, presses, the wheel and keys to the
 * client. Drawing goes the other way, through present. Mouse moves and button releases have no
 * case in handle: they are polled with getMouseButtons and getMouseLocation, and pendingButtons
 * carries a press from its message to the first poll.
 */
#include "QzWin32Window.h"

#include "QzToolkitModule.h"

#include <windowsx.h>

namespace
{

const char cClassName[] = "QzTymporaFrameWindow";

// The class stays registered after a window closes, and registering the same name again for the
// module would fail, so an existing class counts as success.
bool registerClass()
{
    WNDCLASSEXA existing{};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(qzToolkitModule(), cClassName, &existing))
        return true;
    WNDCLASSEXA c{};
    c.cbSize = sizeof c;
    // Without this style Windows sends a second plain press instead of the double-click messages
    // that handle looks for.
    c.style = CS_DBLCLKS;
    // Messages sent while the window is being created get default handling, as no object is
    // attached yet; open puts windowProcedure in place afterwards.
    c.lpfnWndProc = DefWindowProcA;
    c.hInstance = qzToolkitModule();
    c.hCursor = LoadCursor(nullptr, IDC_ARROW);
    c.lpszClassName = cClassName;
    return RegisterClassExA(&c) != 0;
}

bool held(int key)
{
    // The top bit tells whether the key is down at this moment, whatever messages are still
    // queued. The low bit is masked out, as it doesn't tell that.
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The modifiers as the message being handled saw them.
unsigned char keyModifiers()
{
    unsigned char bits = 0;
    if (GetKeyState(VK_SHIFT) & 0x8000)
        bits |= MODIFIER_SHIFT;
    if (GetKeyState(VK_CONTROL) & 0x8000)
        bits |= MODIFIER_CONTROL;
    if (GetKeyState(VK_MENU) & 0x8000)
        bits |= MODIFIER_ALTERNATE;
    return bits;
}

// A wheel message carries Shift and Control in its key flags but has no flag for Alt, which is
// therefore read from the key state.
long modifierButtons(WPARAM keys)
{
    long bits = 0;
    if (keys & MK_SHIFT)
        bits |= kShift;
    if (keys & MK_CONTROL)
        bits |= kControl;
    if (GetKeyState(VK_MENU) & 0x8000)
        bits |= kAlt;
    return bits;
}

// The virtual key of a key without a typed character; 0 for others (they
// arrive as WM_CHAR).
unsigned char virtualKey(WPARAM key)
{
    switch (key)
    {
    case VK_BACK:
        return VKEY_BACK;
    case VK_TAB:
        return VKEY_TAB;
    case VK_RETURN:
        return VKEY_RETURN;
    case VK_ESCAPE:
        return VKEY_ESCAPE;
    case VK_DELETE:
        return VKEY_DELETE;
    case VK_HOME:
        return VKEY_HOME;
    case VK_END:
        return VKEY_END;
    case VK_LEFT:
        return VKEY_LEFT;
    case VK_RIGHT:
        return VKEY_RIGHT;
    case VK_UP:
        return VKEY_UP;
    case VK_DOWN:
        return VKEY_DOWN;
    default:
        return 0;
    }
}

} // namespace

bool QzNativeWindow::isAvailable()
{
    return true;
}

std::unique_ptr<QzNativeWindow> QzNativeWindow::create()
{
    return std::make_unique<QzWin32Window>();
}

QzWin32Window::~QzWin32Window()
{
    close();
}

bool QzWin32Window::open(void* parent, int width, int height, QzNativeWindowClient* c)
{
    // Opening again replaces the earlier window, and a failure below leaves the object closed.
    close();
    if (parent == nullptr || !IsWindow(static_cast<HWND>(parent)) || !registerClass())
        return false;
    window =
        CreateWindowExA(0, cClassName, "", WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0, width,
                        height, static_cast<HWND>(parent), nullptr, qzToolkitModule(), nullptr);
    if (window == nullptr)
        return false;
    // The user data must be set before the procedure is swapped, so that windowProcedure finds the
    // object from its first message on.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&windowProcedure));
    client = c;
    pendingButtons = 0;
    return true;
}

void QzWin32Window::close()
{
    if (window == nullptr)
        return;
    // The focus goes back while the window still exists, since releaseKeyboardFocus compares
    // against its handle. The default procedure is then restored before DestroyWindow, whose
    // messages would otherwise reach handle during the teardown.
    releaseKeyboardFocus();
    SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(DefWindowProcA));
    SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    DestroyWindow(window);
    window = nullptr;
    client = nullptr;
}

LRESULT CALLBACK QzWin32Window::windowProcedure(HWND hwnd, UINT message, WPARAM wParam,
                                                LPARAM lParam)
{
    auto* self = reinterpret_cast<QzWin32Window*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return self->handle(message, wParam, lParam);
}

LRESULT QzWin32Window::handle(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
    {
        PAINTSTRUCT paint;
        // BeginPaint marks the damaged region as valid; without it Windows would keep sending
        // WM_PAINT. The pair is closed before the client is told, so a present made from onExpose
        // draws through its own device context, not clipped to this paint.
        BeginPaint(window, &paint);
        const RECT r = paint.rcPaint;
        EndPaint(window, &paint);
        if (client != nullptr)
            client->onExpose(CRect(r.left, r.top, r.right, r.bottom));
        return 0;
    }
    case WM_ERASEBKGND:
        // Claims the background as erased, so no blank fill flashes up before the pixels are
        // drawn.
        return 1;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDBLCLK:
    {
        // The messages name logical buttons, as the frame does.
        if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)
            pendingButtons |= kLButton;
        else if (message == WM_RBUTTONDOWN || message == WM_RBUTTONDBLCLK)
            pendingButtons |= kRButton;
        else
            pendingButtons |= kMButton;
        const bool doubleClick = message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK ||
                                 message == WM_MBUTTONDBLCLK;
        // The client may run its tracking loop inside this call, so the pending bit has to be set
        // before it. Clearing it afterwards keeps a press that nobody polled from turning up in a
        // later poll.
        if (client != nullptr)
            client->onMouseDown(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), doubleClick);
        pendingButtons = 0;
        return 0;
    }
    case WM_MOUSEWHEEL:
    {
        // The position comes in screen coordinates.
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ScreenToClient(window, &p);
        // One notch is a delta of 120, so 120 gives 1.0 and -60 from a finer wheel gives -0.5.
        const float notches =
            static_cast<float>(GET_WHEEL_DELTA_WPARAM(wParam)) / static_cast<float>(WHEEL_DELTA);
        if (client != nullptr)
            client->onMouseWheel(CPoint(p.x, p.y), notches,
                                 modifierButtons(GET_KEYSTATE_WPARAM(wParam)));
        return 0;
    }
    case WM_KEYDOWN:
    case WM_KEYUP:
    {
        VstKeyCode key{0, virtualKey(wParam), keyModifiers()};
        // A letter key maps to 0 here and goes to default handling; its character arrives
        // separately as WM_CHAR.
        if (key.virt == 0 || client == nullptr)
            return DefWindowProcA(window, message, wParam, lParam);
        client->onKey(key, message == WM_KEYDOWN);
        return 0;
    }
    case WM_CHAR:
    {
        // Control characters came as virtual keys already.
        if (wParam < 32 || wParam >= 127 || client == nullptr)
            return DefWindowProcA(window, message, wParam, lParam);
        VstKeyCode key{static_cast<VstInt32>(wParam), 0, keyModifiers()};
        // Characters are reported as presses only; no release follows for them.
        client->onKey(key, true);
        return 0;
    }
    default:
        return DefWindowProcA(window, message, wParam, lParam);
    }
}

void QzWin32Window::present(const QzPixelSurface& surface, const CRect& area)
{
    if (window == nullptr || surface.width <= 0 || surface.height <= 0)
        return;
    // Clipping to the surface keeps the row offset and the copied rows inside the pixel buffer.
    CRect r = area;
    r.bound(surface.bounds());
    if (r.isEmpty())
        return;
    // The image handed over starts at the area's first row and is exactly
    // as high as the area, so the source rectangle starts at row 0 whichever
    // way a GDI counts rows of a top-down image.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = surface.width;
    info.bmiHeader.biHeight = -r.height();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    HDC dc = GetDC(window);
    // The pointer skips the rows above the area, but each row keeps the surface's full width, so
    // the left edge stays a source coordinate. For an area from row 10 to row 30, the pointer
    // starts at row 10 and biHeight is -20, the minus sign meaning top-down rows.
    StretchDIBits(dc, r.left, r.top, r.width(), r.height(), r.left, 0, r.width(), r.height(),
                  surface.pixels.data() + static_cast<size_t>(r.top) * surface.width, &info,
                  DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(window, dc);
}

void QzWin32Window::processEvents()
{
    if (window == nullptr)
        return;
    MSG message;
    // Only paints are taken; input stays queued for the host's message loop. PM_REMOVE doesn't
    // remove a WM_PAINT, so the loop ends because handling it validates the window.
    while (PeekMessageA(&message, window, WM_PAINT, WM_PAINT, PM_REMOVE))
        DispatchMessageA(&message);
}

void QzWin32Window::waitForEvents(int milliseconds)
{
    // Sleeps the whole time; an arriving message doesn't cut it short.
    Sleep(static_cast<DWORD>(milliseconds));
}

long QzWin32Window::getMouseButtons()
{
    // GetAsyncKeyState reads the physical buttons; with swapped buttons the
    // physical right one is the logical left one.
    const bool swapped = GetSystemMetrics(SM_SWAPBUTTON) != 0;
    long buttons = 0;
    if (held(swapped ? VK_RBUTTON : VK_LBUTTON))
        buttons |= kLButton;
    if (held(swapped ? VK_LBUTTON : VK_RBUTTON))
        buttons |= kRButton;
    if (held(VK_MBUTTON))
        buttons |= kMButton;
    // If the button was released before this poll, the press is still reported, once. With
    // kLButton pending and nothing held, this call returns kLButton and the next one doesn't. A
    // button still held is already in the result and just loses its pending bit.
    const long pending = pendingButtons & ~buttons;
    pendingButtons = 0;
    buttons |= pending;
    if (held(VK_SHIFT))
        buttons |= kShift;
    if (held(VK_CONTROL))
        buttons |= kControl;
    if (held(VK_MENU))
        buttons |= kAlt;
    return buttons;
}

// In window coordinates, which can be negative or beyond the size when the pointer is outside;
// without a window they stay screen coordinates.
CPoint QzWin32Window::getMouseLocation()
{
    POINT p{};
    GetCursorPos(&p);
    if (window != nullptr)
        ScreenToClient(window, &p);
    return CPoint(p.x, p.y);
}

void QzWin32Window::beginMouseCapture()
{
    if (window != nullptr)
        SetCapture(window);
}

void QzWin32Window::takeKeyboardFocus()
{
    // Returning early when the focus is already here keeps focusBefore from being overwritten with
    // this window itself.
    if (window == nullptr || GetFocus() == window)
        return;
    focusBefore = SetFocus(window);
}

void QzWin32Window::releaseKeyboardFocus()
{
    if (window == nullptr)
        return;
    // Cleared before SetFocus, which sends messages at once, so the old focus is handed back at
    // most one time.
    const HWND before = focusBefore;
    focusBefore = nullptr;
    // Only while the keys still come here: the user may have moved on.
    if (GetFocus() == window && before != nullptr && IsWindow(before))
        SetFocus(before);
}

void QzWin32Window::endMouseCapture()
{
    // Another window may have taken the capture meanwhile, and it must keep it.
    if (window != nullptr && GetCapture() == window)
        ReleaseCapture();
}
