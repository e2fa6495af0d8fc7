// Finds the editor in a host's window on the X server of DISPLAY and
// compares it with a reference picture:
//
//   qz_editor_window_check [--lv2] TITLE REFERENCE.png [OUT.png]
//
// The host's editor window is the top-level window whose name starts with
// TITLE and contains "[VST]" ("[LV2]" with --lv2, for the LV2 bundle's
// editor UI); the editor is the viewable window of the
// reference's size inside it (the host's frame around it does not count).
// Prints what it found and the number of differing pixels; writes what it
// read to OUT.png. Exit status 0 when every pixel matches, 1 when they
// differ, 2 when no such window exists (yet).
#include "QzPngFile.h"

#include <cstdio>
#include <cstring>
#include <string>

// After everything else: Xlib defines macros such as None and Bool.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace
{

std::string windowName(Display* display, Window window)
{
    char* name = nullptr;
    std::string result;
    if (XFetchName(display, window, &name) && name != nullptr)
    {
        result = name;
        XFree(name);
    }
    return result;
}

// Depth-first: the first window for which match is true.
template <typename Match> Window findWindow(Display* display, Window from, const Match& match)
{
    if (match(from))
        return from;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, from, &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && found == 0; ++i)
        found = findWindow(display, children[i], match);
    if (children != nullptr)
        XFree(children);
    return found;
}

} // namespace

int main(int argc, char** argv)
{
    const bool lv2 = argc > 1 && std::strcmp(argv[1], "--lv2") == 0;
    if (lv2)
    {
        --argc;
        ++argv;
    }
    if (argc < 3 || argc > 4)
    {
        std::fprintf(stderr,
                     "usage: qz_editor_window_check [--lv2] TITLE REFERENCE.png [OUT.png]\n");
        return 2;
    }
    const char* const kind = lv2 ? "[LV2]" : "[VST]";
    const std::string title = argv[1];
    QzPixelSurface reference;
    if (!qzReadPng(argv[2], reference))
    {
        std::fprintf(stderr, "qz_editor_window_check: cannot read %s\n", argv[2]);
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
    {
        std::fprintf(stderr, "qz_editor_window_check: no X server\n");
        return 2;
    }
    const Window host = findWindow(display, DefaultRootWindow(display),
                                   [&](Window w)
                                   {
                                       const std::string name = windowName(display, w);
                                       return name.compare(0, title.size(), title) == 0 &&
                                              name.find(kind) != std::string::npos;
                                   });
    if (host == 0)
    {
        std::printf("no window named '%s...%s...'\n", title.c_str(), kind);
        XCloseDisplay(display);
        return 2;
    }
    const Window editor =
        findWindow(display, host,
                   [&](Window w)
                   {
                       XWindowAttributes a;
                       return XGetWindowAttributes(display, w, &a) && a.map_state == IsViewable &&
                              a.width == reference.width && a.height == reference.height;
                   });
    if (editor == 0)
    {
        std::printf("window '%s' holds no viewable %d x %d window\n",
                    windowName(display, host).c_str(), reference.width, reference.height);
        XCloseDisplay(display);
        return 2;
    }
    XImage* image = XGetImage(display, editor, 0, 0, static_cast<unsigned>(reference.width),
                              static_cast<unsigned>(reference.height), AllPlanes, ZPixmap);
    if (image == nullptr)
    {
        std::printf("the editor's window cannot be read\n");
        XCloseDisplay(display);
        return 2;
    }
    QzPixelSurface shown(reference.width, reference.height);
    int differing = 0;
    for (int y = 0; y < reference.height; ++y)
        for (int x = 0; x < reference.width; ++x)
        {
            shown.at(x, y) = 0xFF000000u | (XGetPixel(image, x, y) & 0xFFFFFFu);
            differing += shown.at(x, y) != reference.at(x, y);
        }
    XDestroyImage(image);
    XCloseDisplay(display);
    if (argc == 4)
        qzWritePng(argv[3], shown);
    std::printf("editor window 0x%lx in '%s': %d of %d pixels differ from %s\n",
                static_cast<unsigned long>(editor), title.c_str(), differing,
                reference.width * reference.height, argv[2]);
    return differing == 0 ? 0 : 1;
}
