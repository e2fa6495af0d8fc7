/*
 * Runs a child window over a private X connection, with libX11 looked up at run time instead of
 * linked. open builds the connection and the window, present copies pixels to it, and
 * processEvents turns queued X events into client calls while keeping the press history that
 * double clicks and getMouseButtons depend on. A null display marks the closed state. Calls that
 * may read the connection of an open window run under ErrorGuard, because Xlib's error handler is
 * shared by the whole process.
 */
#include "QzX11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <dlfcn.h>
#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <type_traits>

// The libX11 functions the window uses, looked up when it is first needed.
struct QzX11Functions
{
    // Each pointer takes its type from the Xlib header, so calls are checked as if made directly.
    // decltype does not evaluate its operand, so naming the functions here creates no link-time
    // need for libX11. A function added here also needs its own lookup in loadX11.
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
    decltype(&::XLookupString) lookupString;
    decltype(&::XSetInputFocus) setInputFocus;
    decltype(&::XGetInputFocus) getInputFocus;
};

namespace
{

// Xlib ignores the returned value. Returning at all is what matters, since the default handler
// ends the process.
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
    // Installing a handler returns the one it replaces, which the destructor puts back. Guards may
    // therefore nest, as long as they end in reverse order, which block scope ensures.
    explicit ErrorGuard(const QzX11Functions* x) : x(x), previous(x->setErrorHandler(ignoreErrors))
    {
    }
    ~ErrorGuard() { x->setErrorHandler(previous); }
    // A copy would restore the previous handler a second time, possibly while another guard is
    // active.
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
    // The outcome of the first call is final: a failed load is remembered too, so later calls
    // return null without searching again.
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
    // Stores one symbol in the pointer passed by reference, cast to that pointer's own type. One
    // missing symbol makes the whole load fail, so callers need no null check on single functions.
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
    get(functions.lookupString, "XLookupString");
    get(functions.setInputFocus, "XSetInputFocus");
    get(functions.getInputFocus, "XGetInputFocus");
    loaded = complete;
    return loaded ? &functions : nullptr;
}

// Zero means a button the toolkit does not track. processEvents skips such a press, and on a
// release the zero clears nothing, so the releases of wheel buttons 4 and 5 leave the held buttons
// alone.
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

// The same three modifiers as modifierBits, but in the bits that VstKeyCode carries rather than
// those of getMouseButtons.
unsigned char keyModifiers(unsigned state)
{
    unsigned char bits = 0;
    if (state & ShiftMask)
        bits |= MODIFIER_SHIFT;
    if (state & ControlMask)
        bits |= MODIFIER_CONTROL;
    if (state & Mod1Mask)
        bits |= MODIFIER_ALTERNATE;
    return bits;
}

// The virtual key of a key without a printable character; 0 for others.
unsigned char virtualKey(KeySym symbol)
{
    // The two Enter keys stay distinct, while both Delete keys give the same code. A printable key
    // yields 0, which tells processEvents to look at the typed character instead.
    switch (symbol)
    {
    case XK_BackSpace:
        return VKEY_BACK;
    case XK_Tab:
        return VKEY_TAB;
    case XK_Return:
        return VKEY_RETURN;
    case XK_KP_Enter:
        return VKEY_ENTER;
    case XK_Escape:
        return VKEY_ESCAPE;
    case XK_Delete:
    case XK_KP_Delete:
        return VKEY_DELETE;
    case XK_Home:
        return VKEY_HOME;
    case XK_End:
        return VKEY_END;
    case XK_Left:
        return VKEY_LEFT;
    case XK_Right:
        return VKEY_RIGHT;
    case XK_Up:
        return VKEY_UP;
    case XK_Down:
        return VKEY_DOWN;
    default:
        return 0;
    }
}

// Presses of the same button this close in time (ms) and place (pixels)
// make a double click.
constexpr Time cDoubleClickTime = 400;
constexpr int cDoubleClickDistance = 4;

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
    // A trial connection to the default display, closed again at once; open makes its own.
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
    // Opening an open window replaces it, so the old connection is not leaked.
    close();
    x = loadX11();
    if (x == nullptr || width <= 0 || height <= 0)
        return false;
    display = x->openDisplay(nullptr);
    if (display == nullptr)
        return false;
    ErrorGuard guard(x);
    // The host passes the parent's X window id in the pointer's value; it is never dereferenced.
    const Window parentWindow = static_cast<Window>(reinterpret_cast<uintptr_t>(parent));
    window = x->createSimpleWindow(display, parentWindow, 0, 0, static_cast<unsigned>(width),
                                   static_cast<unsigned>(height), 0, 0, 0);
    XWindowAttributes attributes;
    // Window creation is only queued and its id is chosen on the client side, so a bad parent
    // still gives a nonzero window. The sync brings any error in while the guard is active, and
    // the attribute query then shows whether the window really exists.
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
    // Kept for present, whose images must match the window's visual and depth. Only depths 24 and
    // 32 get this far, as the surface has 32 bits per pixel.
    visual = attributes.visual;
    depth = attributes.depth;
    // Events are selected before the window is mapped, so that its first exposure is not missed.
    x->selectInput(display, window,
                   ExposureMask | ButtonPressMask | ButtonReleaseMask | KeyPressMask |
                       KeyReleaseMask);
    gc = x->createGC(display, window, 0, nullptr);
    x->mapWindow(display, window);
    // Nothing after this waits for a reply, so the queued requests must be pushed out here.
    x->flush(display);
    client = c;
    pressedButtons = 0;
    lastPressTime = 0;
    // No real button has number 0, so the first press cannot count as a double click and its test
    // stops before it compares positions.
    lastPressButton = 0;
    focusBefore = 0;
    hasFocus = false;
    return true;
}

void QzX11Window::close()
{
    if (display == nullptr)
        return;
    // Must come first, as giving the focus back needs both the connection and the window.
    releaseKeyboardFocus();
    ErrorGuard guard(x);
    if (gc != nullptr)
        x->freeGC(display, gc);
    if (window != 0)
        x->destroyWindow(display, window);
    // Closing also syncs the connection, so errors about a window the host has already destroyed
    // arrive while the guard still swallows them.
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
    // The image borrows the surface's pixels without copying them. It describes the whole surface,
    // with rows of width times 4 bytes, so the same r.left and r.top serve as source and target
    // position.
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
    // The first byte of the number 1 is 1 on a little-endian machine and 0 on a big-endian one.
    // With the order stated, Xlib swaps bytes itself if the server's order differs.
    image->byte_order = first == 1 ? LSBFirst : MSBFirst;
    x->putImage(display, window, gc, image, r.left, r.top, r.left, r.top,
                static_cast<unsigned>(r.width()), static_cast<unsigned>(r.height()));
    image->data = nullptr; // the surface's pixels are not the image's to free
    // A macro that calls through the image's own function pointer, which is why the function table
    // has no entry for it. With data null it frees only the image structure.
    XDestroyImage(image);
    x->flush(display);
}

void QzX11Window::processEvents()
{
    CRect exposed;
    // Tested again on each pass because a client call may close the window, which sets display to
    // null.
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
            // Exposures are merged and reported once after the loop. Areas 0,0,10,10 and
            // 20,0,30,10 give one call with 0,0,30,10, which includes the gap between them.
            exposed.unite(CRect(event.xexpose.x, event.xexpose.y,
                                event.xexpose.x + event.xexpose.width,
                                event.xexpose.y + event.xexpose.height));
        }
        else if (event.type == ButtonPress)
        {
            const XButtonEvent& b = event.xbutton;
            // Buttons 4 and 5 are the wheel's notches up and down.
            if (b.button == Button4 || b.button == Button5)
            {
                if (client != nullptr)
                    client->onMouseWheel(CPoint(b.x, b.y), b.button == Button4 ? 1.0f : -1.0f,
                                         modifierBits(b.state));
                continue;
            }
            const long bit = buttonBit(b.button);
            if (bit == 0)
                continue;
            // Button and press history are updated before the client is told, since its handler
            // may track the mouse and call processEvents again from inside onMouseDown.
            pressedButtons |= bit;
            // Presses of one button at 1000, 1200 and 1400 ms in the same place count as single,
            // double and single: the second is 200 ms after the first, and it then clears the
            // stored button so that the third finds no match.
            const bool doubleClick = b.button == lastPressButton &&
                                     b.time - lastPressTime <= cDoubleClickTime &&
                                     std::abs(b.x - lastPressX) <= cDoubleClickDistance &&
                                     std::abs(b.y - lastPressY) <= cDoubleClickDistance;
            // A third press starts a new double click.
            lastPressButton = doubleClick ? 0 : b.button;
            lastPressTime = b.time;
            lastPressX = b.x;
            lastPressY = b.y;
            if (client != nullptr)
                client->onMouseDown(CPoint(b.x, b.y), doubleClick);
        }
        else if (event.type == KeyPress || event.type == KeyRelease)
        {
            char typed[8] = {};
            KeySym symbol = 0;
            int length = 0;
            {
                ErrorGuard guard(x);
                // One byte is held back so that the text stays zero-terminated.
                length = x->lookupString(&event.xkey, typed, sizeof typed - 1, &symbol, nullptr);
            }
            // Virtual keys win over text: Return also types a control code, but goes out with its
            // virtual key alone. A key with neither, such as Control with a letter, whose code
            // lies below 32, is not reported.
            VstKeyCode key{0, virtualKey(symbol), keyModifiers(event.xkey.state)};
            // Only plain characters are typed; others pass as virtual keys.
            if (key.virt == 0 && length == 1 && static_cast<unsigned char>(typed[0]) >= 32 &&
                static_cast<unsigned char>(typed[0]) < 127)
                key.character = static_cast<unsigned char>(typed[0]);
            if ((key.character != 0 || key.virt != 0) && client != nullptr)
                client->onKey(key, event.type == KeyPress);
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
    // Wakes on incoming data or when the time is up; reading the events is left to processEvents.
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
    // Asked before the pending check, because the reply brings in the events sent ahead of it. An
    // empty queue afterwards means that the recorded presses and this state agree in time.
    x->queryPointer(display, window, &root, &child, &rootX, &rootY, &windowX, &windowY, &state);
    // A press handled at idle may come after its release already happened:
    // the buttons are those the events have told so far, and the pointer's
    // own state only once every event has been read.
    if (x->pending(display) == 0)
        pressedButtons &= buttonBits(state);
    // After a quick click whose release is still queued, the state shows no button but the
    // recorded left button is kept, giving 1 until processEvents reads the release. Modifiers come
    // from the current state directly.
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
    // Relative to the window's top-left corner, so a drag that leaves the window can give negative
    // values or values beyond its size.
    return CPoint(windowX, windowY);
}

void QzX11Window::takeKeyboardFocus()
{
    if (display == nullptr || hasFocus)
        return;
    ErrorGuard guard(x);
    int revert = 0;
    Window before = 0;
    // Remembers who had the keys so that releaseKeyboardFocus can return them. The hasFocus test
    // above keeps a second call from storing this window as its own predecessor.
    x->getInputFocus(display, &before, &revert);
    focusBefore = before;
    x->setInputFocus(display, window, RevertToParent, CurrentTime);
    x->flush(display);
    hasFocus = true;
}

void QzX11Window::releaseKeyboardFocus()
{
    if (display == nullptr || !hasFocus)
        return;
    hasFocus = false;
    ErrorGuard guard(x);
    int revert = 0;
    Window now = 0;
    // A focusBefore of 0 means that no window had the focus, and the keys then go to whichever
    // window is under the pointer.
    x->getInputFocus(display, &now, &revert);
    // Only while the keys still come here: the user may have moved on.
    if (now == window)
        x->setInputFocus(display, focusBefore != 0 ? focusBefore : PointerRoot, RevertToParent,
                         CurrentTime);
    // The earlier focus window may be gone by now. Waiting here lets that error arrive under the
    // guard, and False keeps the queued events for processEvents.
    x->sync(display, False);
}
