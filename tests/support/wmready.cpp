// vx_wm_ready: waits, bounded, until a window manager has taken the screen
// of DISPLAY.  A small window of its own is mapped; a reparenting window
// manager that runs (or starts later and adopts the windows it finds) puts
// it into a frame of its own.  Exit 0 once it is framed, 1 when the bound
// (the first argument, in seconds; 30 by default) passes first.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 30;
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        std::fprintf(stderr, "vx_wm_ready: cannot open the display\n");
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    const Window probe = XCreateSimpleWindow(dpy, root, 0, 0, 8, 8, 0, 0, 0);
    XStoreName(dpy, probe, "vx_wm_ready");
    XMapWindow(dpy, probe);
    XSync(dpy, False);
    bool framed = false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!framed && std::chrono::steady_clock::now() < until) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (XQueryTree(dpy, probe, &r, &parent, &children, &n)) {
            if (children)
                XFree(children);
            framed = parent != 0 && parent != root;
        }
        if (!framed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    XDestroyWindow(dpy, probe);
    XCloseDisplay(dpy);
    if (!framed)
        std::fprintf(stderr, "vx_wm_ready: no window manager framed a window within %d s\n", seconds);
    return framed ? 0 : 1;
}
