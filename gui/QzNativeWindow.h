// The toolkit's one door to the operating system's windows. Each platform
// implements it in its own file pair (X11, Win32); QzHeadlessWindow keeps
// everything in memory for tests. Nothing else in the toolkit includes a
// platform header.
//
// Events reach the client in two ways. On X11 the window has a display
// connection of its own, which the host's loop never reads: the toolkit
// reads it in processEvents(), at every idle. On Win32 the host's message
// loop dispatches the child window's messages to its window procedure,
// which reports presses, the wheel, keys and exposures to the client as they
// come; there processEvents() only hands on paints that are due while the
// toolkit runs a loop of its own (a mouse-tracking loop).
// User-interface thread only.
#pragma once

#include "QzPixelSurface.h"
#include "VstTypes.h"

#include <memory>

// What a window reports to the frame it belongs to.
class QzNativeWindowClient
{
public:
    virtual ~QzNativeWindowClient() = default;
    // Part of the window must be shown again.
    virtual void onExpose(const CRect& area) = 0;
    // A mouse button went down at where (window space = frame space); the
    // second press of a double click says so.
    virtual void onMouseDown(const CPoint& where, bool doubleClick) = 0;
    // The wheel turned by distance notches (away from the user positive)
    // with the pointer at where; modifiers as getMouseButtons has them.
    virtual void onMouseWheel(const CPoint& where, float distance, long modifiers) = 0;
    // A key of the window's own keyboard events went down or up; true when
    // the frame used it.
    virtual bool onKey(VstKeyCode& key, bool down) = 0;
};

class QzNativeWindow
{
public:
    virtual ~QzNativeWindow() = default;

    // Whether this platform's windows can be had now (on Linux: libX11 can
    // be loaded and a display opened).
    static bool isAvailable();
    // A window of this platform; not open yet.
    static std::unique_ptr<QzNativeWindow> create();

    // Opens a child window of the given size in the host's parent window.
    virtual bool open(void* parent, int width, int height, QzNativeWindowClient* client) = 0;
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // The platform's handle of the child window (X11 window id, HWND).
    virtual void* getHandle() const = 0;

    // Shows the area of the surface (the window's whole content) now.
    virtual void present(const QzPixelSurface& surface, const CRect& area) = 0;
    // Handles what is pending, reporting it to the client. X11: every
    // event of the connection, exposures and button presses (a press while
    // the frame tracks the mouse is ignored by the frame). Win32: the
    // window's paint messages only; presses came through the window
    // procedure already. Headless: the scripted mouse's next step.
    virtual void processEvents() = 0;
    // The pause of a mouse-tracking loop, up to the given time. X11: returns
    // early when the connection has an event to read. Win32: sleeps the
    // whole time, since the tracking loop reads the mouse directly rather
    // than waiting for messages. Headless: returns at once.
    virtual void waitForEvents(int milliseconds) = 0;

    // Buttons and modifier bits held now (kLButton, kShift, ...).
    virtual long getMouseButtons() = 0;
    // The pointer now, in window space.
    virtual CPoint getMouseLocation() = 0;
    // Keeps the mouse reported to this window while a button is held.
    virtual void beginMouseCapture() = 0;
    virtual void endMouseCapture() = 0;
    // Keys go to this window while the frame has a focus view (a text
    // field), and back to where they went before when it has none.
    virtual void takeKeyboardFocus() = 0;
    virtual void releaseKeyboardFocus() = 0;
};
