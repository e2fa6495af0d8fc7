#include "QzX11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstring>
#include <type_traits>

// The libX11 functions the window uses, looked up when it is first needed.
struct QzX11Functions
{
    decltype(&::XOpenDisplay) openDisplay;
    decltype(&::XCloseDisplay) closeDisplay;
    decltype(&::XCreateSimpleWindow) createSimpleWindow;
    decltype(&::XDestroyWindow) destroyWindow;
    decltype(&::XMapWindow) mapWindow;
    decltype(&::XSelectInput) selectInput;
    decltype(&::XGetWindowAttributes) getWindowAttributes;
    decltype(&::XCreateGC) createGC;
    decltype(&::XFreeGC) freeGC;
    decltype(&::XCreateImage) createImage;
    decltype(&::XPutImage) putImage;
    decltype(&::XPending) pending;
    decltype(&::XNextEvent) nextEvent;
    decltype(&::XQueryPointer) queryPointer;
    decltype(&::XFlush) flush;
    decltype(&::XSync) sync;
    decltype(&::XConnectionNumber) connectionNumber;
    decltype(&::XSetErrorHandler) setErrorHandler;
};

namespace
{

int ignoreErrors(Display*, XErrorEvent*)
{
    return 0;
}

// X errors of the window's own connection (a host that destroyed its parent
// window first, a bad parent id) must not end the host, while the host's own
// error handler stays in place for everything else: errors are reported
// while a display is read, so the window's handler is installed only while
// it reads its own connection.
class ErrorGuard
{
public:
    explicit ErrorGuard(const QzX11Functions* x) : x(x), previous(x->setErrorHandler(ignoreErrors))
    {
    }
    ~ErrorGuard() { x->setErrorHandler(previous); }
    ErrorGuard(const ErrorGuard&) = delete;
    ErrorGuard& operator=(const ErrorGuard&) = delete;

private:
    const QzX11Functions* x;
    XErrorHandler previous;
};

// Loads libX11 once per process; null when it cannot be had. The library
// stays loaded until the process ends, as unloading Xlib is not safe.
const QzX11Functions* loadX11()
{
    static bool tried = false;
    static QzX11Functions functions;
    static bool loaded = false;
    if (tried)
        return loaded ? &functions : nullptr;
    tried = true;
    void* library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
        return nullptr;
    bool complete = true;
    auto get = [&](auto& pointer, const char* name)
    {
        void* symbol = dlsym(library, name);
        complete = complete && symbol != nullptr;
        pointer = reinterpret_cast<std::remove_reference_t<decltype(pointer)>>(symbol);
    };
    get(functions.openDisplay, "XOpenDisplay");
    get(functions.closeDisplay, "XCloseDisplay");
    get(functions.createSimpleWindow, "XCreateSimpleWindow");
    get(functions.destroyWindow, "XDestroyWindow");
    get(functions.mapWindow, "XMapWindow");
    get(functions.selectInput, "XSelectInput");
    get(functions.getWindowAttributes, "XGetWindowAttributes");
    get(functions.createGC, "XCreateGC");
    get(functions.freeGC, "XFreeGC");
    get(functions.createImage, "XCreateImage");
    get(functions.putImage, "XPutImage");
    get(functions.pending, "XPending");
    get(functions.nextEvent, "XNextEvent");
    get(functions.queryPointer, "XQueryPointer");
    get(functions.flush, "XFlush");
    get(functions.sync, "XSync");
    get(functions.connectionNumber, "XConnectionNumber");
    get(functions.setErrorHandler, "XSetErrorHandler");
    loaded = complete;
    return loaded ? &functions : nullptr;
}

long buttonBit(unsigned button)
{
    switch (button)
    {
    case Button1:
        return kLButton;
    case Button2:
        return kMButton;
    case Button3:
        return kRButton;
    default:
        return 0;
    }
}

long modifierBits(unsigned state)
{
    long bits = 0;
    if (state & ShiftMask)
        bits |= kShift;
    if (state & ControlMask)
        bits |= kControl;
    if (state & Mod1Mask)
        bits |= kAlt;
    return bits;
}

long buttonBits(unsigned state)
{
    long bits = 0;
    if (state & Button1Mask)
        bits |= kLButton;
    if (state & Button2Mask)
        bits |= kMButton;
    if (state & Button3Mask)
        bits |= kRButton;
    return bits;
}

} // namespace

bool QzNativeWindow::isAvailable()
{
    const QzX11Functions* x = loadX11();
    if (x == nullptr)
        return false;
    Display* display = x->openDisplay(nullptr);
    if (display == nullptr)
        return false;
    x->closeDisplay(display);
    return true;
}

std::unique_ptr<QzNativeWindow> QzNativeWindow::create()
{
    return std::make_unique<QzX11Window>();
}

QzX11Window::~QzX11Window()
{
    close();
}

bool QzX11Window::open(void* parent, int width, int height, QzNativeWindowClient* c)
{
    close();
    x = loadX11();
    if (x == nullptr || width <= 0 || height <= 0)
        return false;
    display = x->openDisplay(nullptr);
    if (display == nullptr)
        return false;
    ErrorGuard guard(x);
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    window = x->createSimpleWindow(display, parentWindow, 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0);
    XWindowAttributes attributes;
    x->sync(display, False);
    if (window == 0 || x->getWindowAttributes(display, window, &attributes) == 0 ||
        (attributes.depth != 24 && attributes.depth != 32))
    {
        if (window != 0)
            x->destroyWindow(display, window);
        window = 0;
        x->closeDisplay(display);
        display = nullptr;
        return false;
    }
    visual = attributes.visual;
    depth = attributes.depth;
    x->selectInput(display, window, ExposureMask | ButtonPressMask | ButtonReleaseMask);
    gc = x->createGC(display, window, 0, nullptr);
    x->mapWindow(display, window);
    x->flush(display);
    client = c;
    pressedButtons = 0;
    return true;
}

void QzX11Window::close()
{
    if (display == nullptr)
        return;
    ErrorGuard guard(x);
    if (gc != nullptr)
        x->freeGC(display, gc);
    if (window != 0)
        x->destroyWindow(display, window);
    x->closeDisplay(display);
    display = nullptr;
    gc = nullptr;
    window = 0;
    client = nullptr;
}

void QzX11Window::present(const QzPixelSurface& surface, const CRect& area)
{
    if (window == 0 || surface.width <= 0 || surface.height <= 0)
        return;
    CRect r = area;
    r.bound(surface.bounds());
    if (r.isEmpty())
        return;
    XImage* image =
        x->createImage(display, static_cast<Visual*>(visual), static_cast<unsigned>(depth), ZPixmap,
                       0, reinterpret_cast<char*>(const_cast<uint32_t*>(surface.pixels.data())),
                       static_cast<unsigned>(surface.width), static_cast<unsigned>(surface.height),
                       32, surface.width * 4);
    if (image == nullptr)
        return;
    ErrorGuard guard(x);
    // The surface holds 0xAARRGGBB words in the machine's byte order.
    const uint32_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    image->byte_order = first == 1 ? LSBFirst : MSBFirst;
    x->putImage(display, window, gc, image, r.left, r.top, r.left, r.top,
                static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
    image->data = nullptr; // the surface's pixels are not the image's to free
    XDestroyImage(image);
    x->flush(display);
}

void QzX11Window::processEvents()
{
    CRect exposed;
    while (display != nullptr)
    {
        XEvent event;
        {
            // Not held while the frame handles a press: the host's own X
            // calls from there keep the host's error handler.
            ErrorGuard guard(x);
            if (x->pending(display) <= 0)
                break;
            x->nextEvent(display, &event);
        }
        if (event.type == Expose)
        {
            exposed.unite(CRect(event.xexpose.x, event.xexpose.y,
                                event.xexpose.x + event.xexpose.width,
                                event.xexpose.y + event.xexpose.height));
        }
        else if (event.type == ButtonPress)
        {
            const long bit = buttonBit(event.xbutton.button);
            if (bit == 0)
                continue;
            pressedButtons |= bit;
            if (client != nullptr)
                client->onMouseDown(CPoint(event.xbutton.x, event.xbutton.y));
        }
        else if (event.type == ButtonRelease)
            pressedButtons &= ~buttonBit(event.xbutton.button);
    }
    if (!exposed.isEmpty() && client != nullptr)
        client->onExpose(exposed);
}

void QzX11Window::waitForEvents(int milliseconds)
{
    if (display == nullptr)
        return;
    pollfd descriptor{x->connectionNumber(display), POLLIN, 0};
    poll(&descriptor, 1, milliseconds);
}

long QzX11Window::getMouseButtons()
{
    if (display == nullptr)
        return 0;
    ErrorGuard guard(x);
    Window root, child;
    int rootX, rootY, windowX, windowY;
    unsigned state = 0;
    x->queryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &state);
    // A press handled at idle may come after its release already happened:
    // the buttons are those the events have told so far, and the pointer's
    // own state only once every event has been read.
    if (x->pending(display) == 0)
        pressedButtons &= buttonBits(state);
    return pressedButtons | modifierBits(state);
}

CPoint QzX11Window::getMouseLocation()
{
    if (display == nullptr)
        return CPoint();
    ErrorGuard guard(x);
    Window root, child;
    int rootX, rootY, windowX, windowY;
    unsigned state = 0;
    x->queryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &state);
    return CPoint(windowX, windowY);
}
