// A program holding the whole toolkit with its platform window, as the
// plug-in will: the load-time check reads its needed libraries, and running
// it without a display shows that it starts and finds no window to open.
#include "AEffGUIEditor.h"
#include "CFrame.h"
#include "QzTextLink.h"

#include <cstdio>

int main()
{
    const bool available = QzNativeWindow::isAvailable();
    CFrame frame(CRect(0, 0, 10, 10), nullptr, nullptr);
    frame.addView(new QzTextLink(CRect(0, 0, 0, -2), "probe", kNormalFont, kBlackCColor,
                                 kNormalFace, kLeftText, true));
    frame.drawAll();
    std::printf("windows %s, frame %s\n", available ? "available" : "not available",
                frame.isOpen() ? "open" : "not open");
    return frame.isOpen() ? 1 : 0;
}
