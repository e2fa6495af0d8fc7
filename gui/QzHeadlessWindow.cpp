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
        client->onMouseDown(where);
    mouse.buttons = 0;
    script.clear();
}

void QzHeadlessWindow::expose()
{
    if (client != nullptr)
        client->onExpose(screen.bounds());
}
