/*
 * Stands in for a real window in memory: pixels handed to present are copied into the screen
 * image, and scripted mouse and key input goes straight to the client. A press runs the client's
 * handler inside the call, and each processEvents made from within it takes one step of the
 * script. Without a client no input is reported, though present still copies and counts.
 */
#include "QzHeadlessWindow.h"

bool QzHeadlessWindow::open(void* /*parent*/, int width, int height, QzNativeWindowClient* c)
{
    client = c;
    screen = QzPixelSurface(width, height, 0xFF000000u);
    return true;
}

void QzHeadlessWindow::close()
{
    client = nullptr;
}

void QzHeadlessWindow::present(const QzPixelSurface& surface, const CRect& area)
{
    // Clipped to both images, since either may be smaller than the area asked for.
    CRect r = area;
    r.bound(surface.bounds());
    r.bound(screen.bounds());
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            screen.at(x, y) = surface.at(x, y);
    ++presents;
}

void QzHeadlessWindow::processEvents()
{
    // After the last step the buttons stay down for one more pass, so that
    // a tracking loop reads the last position before the release.
    if (script.empty())
    {
        // With a drag of one step, the first pass takes it, the second only arms the flag and the
        // third lifts the buttons.
        if (releasePending)
            mouse.buttons = 0;
        releasePending = true;
        return;
    }
    releasePending = false;
    mouse = script.front();
    script.pop_front();
}

void QzHeadlessWindow::press(const CPoint& where, long buttons, std::deque<MouseStep> drag)
{
    mouse = MouseStep{where, buttons};
    script = std::move(drag);
    releasePending = false;
    if (client != nullptr)
        client->onMouseDown(where, (buttons & kDoubleClick) != 0);
    mouse.buttons = 0;
    script.clear();
}

void QzHeadlessWindow::expose()
{
    if (client != nullptr)
        client->onExpose(screen.bounds());
}

void QzHeadlessWindow::wheel(const CPoint& where, float distance, long modifiers)
{
    mouse = MouseStep{where, modifiers};
    if (client != nullptr)
        client->onMouseWheel(where, distance, modifiers);
    mouse.buttons = 0;
}

bool QzHeadlessWindow::key(VstInt32 character, unsigned char virt, unsigned char modifier)
{
    if (client == nullptr)
        return false;
    VstKeyCode down{character, virt, modifier};
    const bool used = client->onKey(down, true);
    // A fresh copy, because onKey takes the key by reference and may have changed the first.
    VstKeyCode up{character, virt, modifier};
    client->onKey(up, false);
    return used;
}

void QzHeadlessWindow::type(const char* text)
{
    for (; text != nullptr && *text != 0; ++text)
        key(static_cast<unsigned char>(*text));
}
