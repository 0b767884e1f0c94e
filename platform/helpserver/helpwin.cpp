// The help server's questions about windows, each under an error trap.

#include "helpwin.h"

#include "xtrap.h"

bool helpwin_root_rect(Display *d, Window w, HelpRect &r)
{
    XErrorTrap trap(d);
    XWindowAttributes attr;
    Window child = 0;
    int x = 0, y = 0;
    // The size comes from the attributes, and the place from translating the window's origin (0,0)
    // into root coordinates; a trapped error after the first request stops the second from being
    // made.
    bool ok = XGetWindowAttributes(d, w, &attr) && !trap.lost() &&
              XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
    if (!ok || trap.lost())
        return false;
    r = {x, y, attr.width, attr.height};
    return true;
}

Window helpwin_frame_of(Display *d, Window w)
{
    XErrorTrap trap(d);
    const Window root = DefaultRootWindow(d);
    // Climbs one parent per step, for at most 64 steps, and ends with 0 when that bound is
    // reached.
    for (int depth = 0; w && depth < 64; depth++) {
        Window r = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        const Status ok = XQueryTree(d, w, &r, &parent, &children, &n);
        if (children)
            XFree(children);
        if (!ok)
            return 0;
        // The window whose parent is the root is the top-level one; a parent of 0 also ends the
        // climb.
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
    return 0;
}

bool helpwin_frame_extents(Display *d, Window w, HelpExtents &e)
{
    XErrorTrap trap(d);
    const Window f = helpwin_frame_of(d, w);
    HelpRect in;
    if (!f || !helpwin_root_rect(d, w, in))
        return false;
    // A window that is its own top-level holder has no frame, so all four extents stay zero.
    if (f == w) {
        e = {};
        return true;
    }
    XWindowAttributes a;
    if (!XGetWindowAttributes(d, f, &a) || trap.lost())
        return false;
    const int outer_w = a.width + 2 * a.border_width, outer_h = a.height + 2 * a.border_width;
    // For example, a frame at x=100 with width 500 and no border around a window at root x=105,
    // width 490 gives left 5 and right 100+500-(105+490)=5.
    e = {in.x - a.x, in.y - a.y, a.x + outer_w - (in.x + in.w), a.y + outer_h - (in.y + in.h)};
    return true;
}

long helpwin_wm_state(Display *d, Window w)
{
    XErrorTrap trap(d);
    const Atom wm_state = XInternAtom(d, "WM_STATE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char *data = nullptr;
    long state = -1;
    // Only a single 32-bit item of type WM_STATE counts; Xlib hands format-32 data back as longs.
    if (XGetWindowProperty(d, w, wm_state, 0, 1, False, wm_state, &type, &format, &count, &after, &data) ==
            Success &&
        !trap.lost() && type == wm_state && format == 32 && count == 1 && data)
        state = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return state;
}

std::vector<HelpRect> helpwin_shown_windows(Display *d, Window asker, Window own)
{
    std::vector<HelpRect> out;
    XErrorTrap trap(d);
    const Window asker_frame = asker ? helpwin_frame_of(d, asker) : 0;
    Window r = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &r, &parent, &children, &n))
        return out;
    for (unsigned i = 0; i < n; i++) {
        // (A window gone meanwhile fails its own request and is passed over.)
        XWindowAttributes a;
        // Override-redirect and input-only windows are passed over, since neither is a managed
        // window shown on the screen.
        if ((asker_frame && children[i] == asker_frame) || children[i] == own ||
            !XGetWindowAttributes(d, children[i], &a) || a.map_state != IsViewable || a.override_redirect ||
            a.c_class == InputOnly)
            continue;
        // Outer size adds the border on both sides: width 300, border 2 gives 304.
        out.push_back({a.x, a.y, a.width + 2 * a.border_width, a.height + 2 * a.border_width});
    }
    if (children)
        XFree(children);
    return out;
}
