// The X11 window: a child of the host's window, opened on a display
// connection of its own. libX11 is loaded when the first window opens, so
// the plug-in loads and runs on machines without it.
#pragma once

#include "QzNativeWindow.h"

struct QzX11Functions;
struct _XDisplay;
struct _XGC;
struct _XImage;

class QzX11Window : public QzNativeWindow
{
public:
    ~QzX11Window() override;

    bool open(void* parent, int width, int height, QzNativeWindowClient* client) override;
    void close() override;
    bool isOpen() const override { return window != 0; }
    void* getHandle() const override { return reinterpret_cast<void*>(window); }
    void present(const QzPixelSurface& surface, const CRect& area) override;
    void processEvents() override;
    void waitForEvents(int milliseconds) override;
    long getMouseButtons() override;
    CPoint getMouseLocation() override;
    void beginMouseCapture() override {}
    void endMouseCapture() override {}
    void takeKeyboardFocus() override;
    void releaseKeyboardFocus() override;

private:
    const QzX11Functions* x = nullptr;
    _XDisplay* display = nullptr;
    unsigned long window = 0;
    _XGC* gc = nullptr;
    QzNativeWindowClient* client = nullptr;
    void* visual = nullptr;
    int depth = 0;
    // Buttons as the press and release events seen so far tell.
    long pressedButtons = 0;
    // The last press, for telling double clicks.
    unsigned long lastPressTime = 0;
    unsigned lastPressButton = 0;
    int lastPressX = 0;
    int lastPressY = 0;
    // Where the keys went before the window took them.
    unsigned long focusBefore = 0;
    bool hasFocus = false;
};
