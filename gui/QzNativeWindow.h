// The toolkit's one door to the operating system's windows. Each platform
// implements it in its own file pair (X11, Win32); QzHeadlessWindow keeps
// everything in memory for tests. Nothing else in the toolkit includes a
// platform header.
// User-interface thread only.
#pragma once

#include "QzPixelSurface.h"

#include <memory>

// What a window reports to the frame it belongs to.
class QzNativeWindowClient
{
public:
    virtual ~QzNativeWindowClient() = default;
    // Part of the window must be shown again.
    virtual void onExpose(const CRect& area) = 0;
    // A mouse button went down at where (window space = frame space).
    virtual void onMouseDown(const CPoint& where) = 0;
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
    // Handles what is pending: exposures and, unless the frame tracks the
    // mouse already, button presses, reported to the client.
    virtual void processEvents() = 0;
    // Waits up to the given time for something to happen (the pause of a
    // mouse-tracking loop).
    virtual void waitForEvents(int milliseconds) = 0;

    // Buttons and modifier bits held now (kLButton, kShift, ...).
    virtual long getMouseButtons() = 0;
    // The pointer now, in window space.
    virtual CPoint getMouseLocation() = 0;
    // Keeps the mouse reported to this window while a button is held.
    virtual void beginMouseCapture() = 0;
    virtual void endMouseCapture() = 0;
};
