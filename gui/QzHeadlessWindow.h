// A window that exists only in memory, for tests and tools: what the frame
// presents is copied to a screen image, and the mouse follows a script. A
// press runs the frame's mouse handling at once; each processEvents (one
// pass of a tracking loop's doIdleStuff) moves the mouse to the script's next
// step; one pass after the last step every button is up.
#pragma once

#include "QzNativeWindow.h"

#include <deque>

class QzHeadlessWindow : public QzNativeWindow
{
public:
    struct MouseStep
    {
        CPoint where;
        long buttons;
    };

    bool open(void* parent, int width, int height, QzNativeWindowClient* client) override;
    void close() override;
    bool isOpen() const override { return client != nullptr; }
    void* getHandle() const override { return const_cast<QzHeadlessWindow*>(this); }
    void present(const QzPixelSurface& surface, const CRect& area) override;
    void processEvents() override;
    void waitForEvents(int /*milliseconds*/) override {}
    long getMouseButtons() override { return mouse.buttons; }
    CPoint getMouseLocation() override { return mouse.where; }
    void beginMouseCapture() override {}
    void endMouseCapture() override {}
    void takeKeyboardFocus() override { keyboardFocus = true; }
    void releaseKeyboardFocus() override { keyboardFocus = false; }

    // A press at where with the buttons (and modifiers) given, then the
    // steps of the drag; returns when the frame has handled it. With
    // kDoubleClick among the buttons it is the second press of a double
    // click.
    void press(const CPoint& where, long buttons, std::deque<MouseStep> drag = {});
    // Sets the mouse as the next getMouseButtons and getMouseLocation read
    // it, for calling a view's mouse handling directly.
    void setMouse(const CPoint& where, long buttons) { mouse = MouseStep{where, buttons}; }
    // Asks the frame to show the whole window again.
    void expose();
    // The wheel turned at where by distance notches with the modifiers.
    void wheel(const CPoint& where, float distance, long modifiers = 0);
    // A key pressed and released on the window's own keyboard; returns
    // whether the frame used the press.
    bool key(VstInt32 character, unsigned char virt = 0, unsigned char modifier = 0);
    // Each character of text as a key.
    void type(const char* text);
    // Whether the frame asked for the keys.
    bool hasKeyboardFocus() const { return keyboardFocus; }

    // The image shown so far, and how many times something was shown.
    const QzPixelSurface& getScreen() const { return screen; }
    int getPresentCount() const { return presents; }

private:
    QzNativeWindowClient* client = nullptr;
    QzPixelSurface screen;
    MouseStep mouse{CPoint(0, 0), 0};
    std::deque<MouseStep> script;
    int presents = 0;
    bool releasePending = false;
    bool keyboardFocus = false;
};
