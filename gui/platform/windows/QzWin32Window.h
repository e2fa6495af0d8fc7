// The Win32 window: a child of the host's window. The pixel buffer is shown
// on paint and whenever the frame presents; presses, the wheel and keys
// come through the window procedure, and the tracking loop reads the mouse
// directly.
#pragma once

#include "QzNativeWindow.h"

#include <windows.h>

class QzWin32Window : public QzNativeWindow
{
public:
    ~QzWin32Window() override;

    bool open(void* parent, int width, int height, QzNativeWindowClient* client) override;
    void close() override;
    bool isOpen() const override { return window != nullptr; }
    void* getHandle() const override { return window; }
    void present(const QzPixelSurface& surface, const CRect& area) override;
    void processEvents() override;
    void waitForEvents(int milliseconds) override;
    long getMouseButtons() override;
    CPoint getMouseLocation() override;
    void beginMouseCapture() override;
    void endMouseCapture() override;
    void takeKeyboardFocus() override;
    void releaseKeyboardFocus() override;

private:
    static LRESULT CALLBACK windowProcedure(HWND window, UINT message, WPARAM wParam,
                                            LPARAM lParam);
    LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);

    HWND window = nullptr;
    QzNativeWindowClient* client = nullptr;
    // Buttons pressed by a message but not yet seen held by the tracking
    // loop: a quick click still counts as a press once.
    long pendingButtons = 0;
    // Where the keys went before the window took them.
    HWND focusBefore = nullptr;
};
