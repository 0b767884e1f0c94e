// Test support for Motif test programs: the toolkit started and the test
// X server opened as the application "vostrelane" of class "Vostrelane".
#pragma once

#include <X11/Intrinsic.h>
#include <X11/Shell.h>
#include <X11/StringDefs.h>
#include <X11/Xresource.h>
#include <X11/Xutil.h>

#include "vxtest.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace vxtest {

// True when a window manager has put `w` into a frame of its own.
inline bool framed(Display *dpy, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
        return false;
    if (children)
        XFree(children);
    return parent != 0 && parent != root;
}

// Null when the display cannot be opened.
inline Display *open_app_display(XtAppContext *app)
{
    XtSetLanguageProc(nullptr, nullptr, nullptr);
    XtToolkitInitialize();
    *app = XtCreateApplicationContext();
    int argc = 1;
    char name[] = "vostrelane";
    char *argv[] = {name, nullptr};
    return XtOpenDisplay(*app, nullptr, "vostrelane", "Vostrelane", nullptr, 0, &argc, argv);
}

// An application shell of a size, realised on the test X server, for the
// fixtures that draw into a window of their own; closing destroys the
// shell, then the connection and the context.
struct AppShell {
    XtAppContext app = nullptr;
    Display *dpy = nullptr;
    Widget shell = nullptr;
    // False when the display cannot be opened.
    bool open_shell(Dimension width, Dimension height)
    {
        dpy = open_app_display(&app);
        if (!dpy)
            return false;
        shell = XtVaAppCreateShell("vostrelane", "Vostrelane", applicationShellWidgetClass, dpy, XtNwidth, width,
                                   XtNheight, height, nullptr);
        XtRealizeWidget(shell);
        return true;
    }
    void close_shell()
    {
        if (shell)
            XtDestroyWidget(shell);
        if (dpy)
            XtCloseDisplay(dpy);
        if (app)
            XtDestroyApplicationContext(app);
        shell = nullptr;
        dpy = nullptr;
        app = nullptr;
    }
};

// A widget's bindings as an application defaults file gives them (the
// test process reads no resource files): the translation table of the
// resource `name`, of class `cls`, over the widget's own.  False when the
// file or the resource is missing.
inline bool override_translations(Widget w, const std::string &defaults, const char *name, const char *cls)
{
    XrmDatabase db = XrmGetFileDatabase(defaults.c_str());
    if (!db)
        return false;
    char *type = nullptr;
    XrmValue v{};
    const bool found = XrmGetResource(db, name, cls, &type, &v) && v.addr;
    if (found) {
        // The directive is for the resource converter; the table follows it.
        std::string table = static_cast<char *>(v.addr);
        if (table.rfind("#override", 0) == 0)
            table.erase(0, table.find('\n') + 1);
        XtOverrideTranslations(w, XtParseTranslationTable(table.c_str()));
    }
    XrmDestroyDatabase(db);
    return found;
}

// Each pixel of an image, row by row, as XGetPixel gives it.  A 32-bit
// image's rows are read directly: a poll of a window's pixels would spend
// most of its time in a call a pixel.
inline std::vector<unsigned long> image_pixels(XImage *im)
{
    std::vector<unsigned long> out;
    out.reserve(static_cast<size_t>(im->width) * static_cast<size_t>(im->height));
    if (im->format == ZPixmap && im->bits_per_pixel == 32 && im->byte_order == LSBFirst &&
        std::endian::native == std::endian::little) {
        const uint32_t mask = im->depth >= 32 ? 0xffffffffu : (1u << im->depth) - 1;
        for (int y = 0; y < im->height; y++) {
            const char *row = im->data + static_cast<ptrdiff_t>(y) * im->bytes_per_line;
            for (int x = 0; x < im->width; x++) {
                uint32_t p;
                std::memcpy(&p, row + 4 * x, 4);
                out.push_back(p & mask);
            }
        }
        return out;
    }
    for (int y = 0; y < im->height; y++)
        for (int x = 0; x < im->width; x++)
            out.push_back(XGetPixel(im, x, y));
    return out;
}

// Moves the pointer to (x, y) of window `w` (of the screen when `w` is 0)
// with xdotool, which returns once it is there.  Where the pointer is there
// already xdotool is not run: no motion would come, and it would wait for
// one until its own limit, about 15 seconds.  (The pointer is looked up on
// a connection of its own, so that any helper can move it.)
inline void pointer_to(Window w, int x, int y)
{
    static Display *const dpy = XOpenDisplay(nullptr);
    if (dpy) {
        Window root = 0, child = 0;
        int rx = 0, ry = 0, wx = 0, wy = 0;
        unsigned mask = 0;
        if (XQueryPointer(dpy, w ? w : DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask) &&
            wx == x && wy == y)
            return;
    }
    std::vector<std::string> argv = {xdotool, "mousemove", "--sync"};
    if (w) {
        argv.push_back("--window");
        argv.push_back(std::to_string(w));
    }
    argv.push_back(std::to_string(x));
    argv.push_back(std::to_string(y));
    run(argv);
}

}  // namespace vxtest
