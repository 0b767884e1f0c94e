// Where dialogs open: over or beside the window that asked, wholly on the
// screen, clear of the control kept in view, and again where the user left
// them; a shell's place followed from its own notices.

#include "dlmain.h"
#include "xtrap.h"

#include <Xm/BulletinB.h>

#include <algorithm>
#include <map>
#include <set>

static struct {
    int mode = 0;
    int x = 0, y = 0;
} popup_info;

// The root rectangle of a shell on the screen; false when it is not shown.
static bool shown_rect(Widget shell, XRectangle &r)
{
    if (!shell || !XtIsRealized(shell))
        return false;
    Display *d = XtDisplay(shell);
    XWindowAttributes a{};
    if (!XGetWindowAttributes(d, XtWindow(shell), &a) || a.map_state != IsViewable)
        return false;
    int rx = 0, ry = 0;
    Window child = 0;
    XTranslateCoordinates(d, XtWindow(shell), a.root, 0, 0, &rx, &ry, &child);
    r = {static_cast<short>(rx), static_cast<short>(ry), static_cast<unsigned short>(a.width),
         static_cast<unsigned short>(a.height)};
    return true;
}

static Widget window_shell_of(Widget w)
{
    // Menu shells are not window-manager shells: a menu item leads to the
    // window whose menu it is.
    while (w && !(XtIsWMShell(w)))
        w = XtParent(w);
    return w;
}

bool dlmain_root_place(Widget w, int x, int y, int *root_x, int *root_y)
{
    Widget at = w;
    if (w && !XtIsWidget(w)) {
        // A gadget's place is a place in its parent's window.
        Position gx = 0, gy = 0;
        XtVaGetValues(w, XmNx, &gx, XmNy, &gy, nullptr);
        x += gx;
        y += gy;
        at = XtParent(w);
    }
    if (!at || !XtIsRealized(at))
        return false;
    Display *d = XtDisplay(at);
    Window child = 0;
    return XTranslateCoordinates(d, XtWindow(at), RootWindowOfScreen(XtScreen(at)), x, y, root_x, root_y, &child);
}

bool dlmain_centre_of(Widget w, int *x, int *y)
{
    XRectangle r{};
    if (!shown_rect(window_shell_of(w), r))
        return false;
    *x = r.x + r.width / 2;
    *y = r.y + r.height / 2;
    return true;
}

// The window that asked for a dialog: the one the user's last key or
// button went to (not the dialog itself), else the dialog's parent's.
static Widget asking_window(Widget dialog)
{
    Widget own = dlmain_dialog_shell(dialog);
    XRectangle r{};
    if (const XEvent *e = XtLastEventProcessed(XtDisplay(dialog))) {
        if (e->type == KeyPress || e->type == KeyRelease || e->type == ButtonPress || e->type == ButtonRelease) {
            Widget shell = window_shell_of(XtWindowToWidget(e->xany.display, e->xany.window));
            if (shell && shell != own && shown_rect(shell, r))
                return shell;
        }
    }
    Widget parent = window_shell_of(own ? XtParent(own) : XtParent(dialog));
    return shown_rect(parent, r) ? parent : nullptr;
}

// Where each dialog's shell was when it last went down, as an offset from
// the window that asked for it then: a dialog that the toolkit would place
// (position mode 0) opens there again when the same window asks, following
// the window when it has moved.
// How far a window manager's frame reaches out of a shell on each side.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};
// The last frame measured round any dialog: what a dialog not yet framed
// will most likely get.
static FrameExtents last_frame;

struct KeptPlace {
    Widget asker = nullptr;  // null: dx, dy are root coordinates
    int dx = 0, dy = 0;
    bool down = false;       // the dialog went down since it was mapped
    // Where a position asked for again puts the shell where it stands now,
    // followed from the shell's own notices while it is shown.
    bool known = false;
    int x = 0, y = 0;
    FrameExtents frame;  // its last frame (none without a window manager)
    bool framed = false;
};
static std::map<Widget, KeptPlace> kept_places;

static void forget_place_cb(Widget shell, XtPointer, XtPointer) { kept_places.erase(shell); }
static std::set<Widget> watched_askers;
static void forget_asker_cb(Widget asker, XtPointer, XtPointer)
{
    watched_askers.erase(asker);
    for (auto &[shell, kept] : kept_places)
        if (kept.asker == asker) {
            kept.asker = nullptr;
            kept.down = false;
        }
}

// The frame a window manager put a shell in, measured from the shell: the
// frame belongs to the window manager, which may destroy it at any moment
// (it does as the dialog goes down), so it is read under an error trap and
// a frame gone meanwhile measures nothing, as does a shell put back on the
// root as it goes down.
static bool frame_around(Widget shell, FrameExtents &f)
{
    Display *d = XtDisplay(shell);
    XErrorTrap trap(d);
    Window w = XtWindow(shell), top = w;
    for (int depth = 0; depth < 16; depth++) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, top, &root, &parent, &children, &n))
            return false;
        if (children)
            XFree(children);
        if (!parent || parent == root)
            break;
        top = parent;
    }
    if (top == w)
        return false;
    Window root = 0, child = 0;
    int fx = 0, fy = 0, sx = 0, sy = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    XWindowAttributes a{};
    if (!XGetGeometry(d, top, &root, &fx, &fy, &width, &height, &border, &depth) ||
        !XTranslateCoordinates(d, w, root, 0, 0, &sx, &sy, &child) || !XGetWindowAttributes(d, w, &a) ||
        trap.lost())
        return false;
    const int outer_w = static_cast<int>(width + 2 * border), outer_h = static_cast<int>(height + 2 * border);
    f = {sx - fx, sy - fy, fx + outer_w - (sx + a.width), fy + outer_h - (sy + a.height)};
    return true;
}

static bool last_frame_known = false;

static void measure_frame(Widget shell, KeptPlace &kept)
{
    if (!frame_around(shell, kept.frame))
        return;
    kept.framed = true;
    last_frame = kept.frame;
    last_frame_known = true;
}

// Follows where a dialog's shell stands: the user (through a window manager)
// or another client may move it, and a shell the toolkit has not moved
// itself keeps its old place in its own resources.  The place kept is that
// of the frame, when there is one, which is what a position asked for again
// places; it is taken while the shell is shown, so nothing need be asked of
// the server as it goes down.
static void follow_place(Widget shell, XtPointer, XEvent *event, Boolean *)
{
    auto found = kept_places.find(shell);
    if (found == kept_places.end() || !XtIsRealized(shell) || event->xany.window != XtWindow(shell))
        return;
    KeptPlace &kept = found->second;
    switch (event->type) {
    case MapNotify:
    case ReparentNotify:
        measure_frame(shell, kept);
        break;
    case ConfigureNotify:
        break;
    default:
        return;
    }
    // (The shell's own window, asked of the server: the toolkit's idea of
    // its place may wait for a notice still to come.)
    XRectangle r{};
    if (event->type == ReparentNotify || !shown_rect(shell, r))
        return;
    kept.x = r.x - kept.frame.left;
    kept.y = r.y - kept.frame.top;
    kept.known = true;
}

static void note_asker(Widget shell, Widget asker)
{
    auto found = kept_places.find(shell);
    if (found == kept_places.end()) {
        XtAddCallback(shell, XtNdestroyCallback, forget_place_cb, nullptr);
        XtAddEventHandler(shell, StructureNotifyMask, False, follow_place, nullptr);
        found = kept_places.emplace(shell, KeptPlace{}).first;
    }
    if (asker && watched_askers.insert(asker).second)
        XtAddCallback(asker, XtNdestroyCallback, forget_asker_cb, nullptr);
    found->second.asker = asker;
    found->second.down = false;
    found->second.known = false;
}

static void keep_place_cb(Widget w, XtPointer, XtPointer)
{
    Widget shell = dlmain_dialog_shell(w);
    auto found = shell ? kept_places.find(shell) : kept_places.end();
    if (found == kept_places.end() || !found->second.known)
        return;
    KeptPlace &kept = found->second;
    XRectangle r{};
    if (!kept.asker || !shown_rect(kept.asker, r)) {
        kept.asker = nullptr;
        r = XRectangle{};
    }
    kept.dx = kept.x - r.x;
    kept.dy = kept.y - r.y;
    kept.down = true;
}

// A control that dialogs asked for by other windows leave in view.
static Widget keep_clear = nullptr;
static void keep_clear_destroyed_cb(Widget, XtPointer, XtPointer) { keep_clear = nullptr; }

void dlmain_set_keep_clear(Widget w)
{
    if (keep_clear)
        XtRemoveCallback(keep_clear, XtNdestroyCallback, keep_clear_destroyed_cb, nullptr);
    keep_clear = w;
    if (w)
        XtAddCallback(w, XtNdestroyCallback, keep_clear_destroyed_cb, nullptr);
}

int dlmain_clear_of(int x, int y, int width, int height, const XRectangle &keep, int screen_width,
                    int screen_height, int *out_x, int *out_y)
{
    *out_x = x;
    *out_y = y;
    auto meets = [&](int ax, int ay) {
        return ax < keep.x + keep.width && keep.x < ax + width && ay < keep.y + keep.height && keep.y < ay + height;
    };
    if (!meets(x, y))
        return 1;
    // Below the control, else above it, else to its right, else its left.
    const int tries[4][2] = {{x, keep.y + keep.height + 1},
                             {x, keep.y - height - 1},
                             {keep.x + keep.width + 1, y},
                             {keep.x - width - 1, y}};
    for (const auto &t : tries)
        if (t[0] >= 0 && t[1] >= 0 && t[0] + width <= screen_width && t[1] + height <= screen_height) {
            *out_x = t[0];
            *out_y = t[1];
            return 1;
        }
    return 0;
}

int dlmain_place_dialog(int mode, int x, int y, int width, int height, int screen_width, int screen_height,
                        int *out_x, int *out_y)
{
    if (mode < 1 || mode > 3)
        return 0;
    if (mode == 2) {
        x -= width / 2;
        y -= height / 2;
    } else if (mode == 3) {
        x -= width / 2;
        y = std::max(0, y - height);
    }
    // The whole dialog stays on the screen: centred on a point near an
    // edge it would hang over it, its buttons out of reach when no window
    // manager moves it back.
    *out_x = std::clamp(x, 0, std::max(0, screen_width - width));
    *out_y = std::clamp(y, 0, std::max(0, screen_height - height));
    return 1;
}

DlFit dlmain_fit_on_screen(int x, int y, int width, int height, int screen_width, int screen_height)
{
    DlFit f{x, y, std::min(width, screen_width), std::min(height, screen_height)};
    f.x = std::clamp(x, 0, screen_width - f.width);
    f.y = std::clamp(y, 0, screen_height - f.height);
    return f;
}

// Shells kept on the screen: a top-level window at its first showing only
// (`once`); a dialog each time it is shown and each time it changes size
// while shown (a dialog that fills itself once up may grow past the edge
// it was placed by).  A move alone is the user's and is left alone.
struct OnScreenWatch {
    bool once = false;
    int width = 0, height = 0;  // the size last seen shown
};
static std::map<Widget, OnScreenWatch> on_screen_watches;

// Brings the shell's frame wholly onto the screen.
static void fit_on_screen(Widget shell, const XRectangle &r)
{
    FrameExtents f;
    frame_around(shell, f);
    Screen *screen = XtScreen(shell);
    const int outer_w = r.width + f.left + f.right, outer_h = r.height + f.top + f.bottom;
    const DlFit fit = dlmain_fit_on_screen(r.x - f.left, r.y - f.top, outer_w, outer_h, WidthOfScreen(screen),
                                           HeightOfScreen(screen));
    if (fit.width != outer_w || fit.height != outer_h)
        XtVaSetValues(shell, XmNwidth, static_cast<Dimension>(fit.width - f.left - f.right), XmNheight,
                      static_cast<Dimension>(fit.height - f.top - f.bottom), nullptr);
    // (A place asked for is the frame's.)
    if (fit.x != r.x - f.left || fit.y != r.y - f.top)
        XtVaSetValues(shell, XmNx, static_cast<Position>(fit.x), XmNy, static_cast<Position>(fit.y), nullptr);
}

static void keep_on_screen_handler(Widget shell, XtPointer, XEvent *event, Boolean *)
{
    auto found = on_screen_watches.find(shell);
    if (found == on_screen_watches.end() || event->xany.window != XtWindow(shell))
        return;
    OnScreenWatch &watch = found->second;
    if (event->type == ConfigureNotify) {
        if (watch.once || (event->xconfigure.width == watch.width && event->xconfigure.height == watch.height))
            return;
    } else if (event->type != MapNotify) {
        return;
    }
    XRectangle r{};
    if (!shown_rect(shell, r))
        return;
    watch.width = r.width;
    watch.height = r.height;
    if (watch.once) {
        on_screen_watches.erase(found);
        XtRemoveEventHandler(shell, StructureNotifyMask, False, keep_on_screen_handler, nullptr);
    }
    fit_on_screen(shell, r);
}

static void forget_watch_cb(Widget shell, XtPointer, XtPointer) { on_screen_watches.erase(shell); }

static void watch_on_screen(Widget shell, bool once)
{
    if (!shell || on_screen_watches.count(shell))
        return;
    on_screen_watches[shell].once = once;
    XtAddEventHandler(shell, StructureNotifyMask, False, keep_on_screen_handler, nullptr);
    XtAddCallback(shell, XtNdestroyCallback, forget_watch_cb, nullptr);
}

void dlmain_keep_on_screen(Widget shell) { watch_on_screen(shell, true); }

// The boxes placed at a control (dlmain_place_at), which open there rather
// than clear of the kept control.
static std::set<Widget> placed_at_control;
static void forget_placed_cb(Widget w, XtPointer, XtPointer) { placed_at_control.erase(w); }

// Puts a dialog of the size given (its shell's, without a frame) in a
// position mode at (x, y): its frame wholly on the screen, clear of the kept
// control when another window asked.
static void place_shell(Widget w, Widget shell, Widget asking, int mode, int x, int y, Dimension width,
                        Dimension height)
{
    // Under a window manager the place asked for is that of the frame, and
    // the frame too must lie on the screen.
    auto kept = shell ? kept_places.find(shell) : kept_places.end();
    // (Before any dialog was framed, the asking window's frame is the best
    // guess: one window manager frames them alike.)
    FrameExtents f = kept != kept_places.end() && kept->second.framed ? kept->second.frame : last_frame;
    if ((kept == kept_places.end() || !kept->second.framed) && !last_frame_known && asking)
        frame_around(asking, f);
    width = static_cast<Dimension>(width + std::max(0, f.left) + std::max(0, f.right));
    height = static_cast<Dimension>(height + std::max(0, f.top) + std::max(0, f.bottom));
    Screen *screen = XtScreen(w);
    if (!dlmain_place_dialog(mode, x, y, width, height, WidthOfScreen(screen), HeightOfScreen(screen), &x, &y))
        return;
    // Asked for by another window, the dialog leaves the kept control (the
    // query window's Run and Stop button) where a click on it would land;
    // a box placed at its control stays there.
    XRectangle keep{};
    if (keep_clear && !placed_at_control.count(w) && asking != window_shell_of(keep_clear) &&
        XtIsRealized(keep_clear) &&
        shown_rect(window_shell_of(keep_clear), keep)) {
        int kx = 0, ky = 0;
        Dimension kw = 0, kh = 0;
        dlmain_root_place(keep_clear, 0, 0, &kx, &ky);
        XtVaGetValues(keep_clear, XmNwidth, &kw, XmNheight, &kh, nullptr);
        XRectangle button{static_cast<short>(kx), static_cast<short>(ky), kw, kh};
        dlmain_clear_of(x, y, width, height, button, WidthOfScreen(screen), HeightOfScreen(screen), &x, &y);
    }
    XtVaSetValues(w, XmNx, static_cast<Position>(x), XmNy, static_cast<Position>(y), nullptr);
}

static void position_map_cb(Widget w, XtPointer, XtPointer)
{
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    int mode = popup_info.mode, x = popup_info.x, y = popup_info.y;
    Widget shell = dlmain_dialog_shell(w);
    Widget asking = asking_window(w);
    auto kept = shell ? kept_places.find(shell) : kept_places.end();
    if (mode < 1 || mode > 3) {
        // Toolkit placement: where the dialog was when the same window
        // asked before, else centred over the window that asks (the toolkit
        // would centre it over its parent, which need not be on the screen).
        XRectangle r{};
        if (kept != kept_places.end() && kept->second.down && kept->second.asker == asking &&
            (!asking || shown_rect(asking, r))) {
            mode = 1;
            x = r.x + kept->second.dx;
            y = r.y + kept->second.dy;
        } else if (asking && dlmain_centre_of(asking, &x, &y)) {
            mode = 2;
        } else {
            mode = 0;
        }
    }
    if (shell)
        note_asker(shell, asking);
    if (mode == 0)
        return;
    place_shell(w, shell, asking, mode, x, y, width, height);
}

void dlmain_place_at(Widget w, int x, int y)
{
    if (w && placed_at_control.insert(w).second)
        XtAddCallback(w, XtNdestroyCallback, forget_placed_cb, nullptr);
    Widget shell = dlmain_dialog_shell(w);
    if (!shell || !XtIsManaged(w)) {
        dlmain_setup_popup_position(w, x, y, 1);
        return;
    }
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    Widget asking = asking_window(w);
    note_asker(shell, asking);
    place_shell(w, shell, asking, 1, x, y, width, height);
}

void dlmain_setup_popup_position(Widget w, int x, int y, int mode)
{
    popup_info.mode = mode;
    popup_info.x = x;
    popup_info.y = y;
    if (!w)
        return;
    if (XmIsBulletinBoard(w))
        XtVaSetValues(w, XmNdefaultPosition, mode < 1 || mode > 3 ? True : False, nullptr);
    XtRemoveCallback(w, XmNmapCallback, position_map_cb, nullptr);
    XtAddCallback(w, XmNmapCallback, position_map_cb, nullptr);
    watch_on_screen(dlmain_dialog_shell(w), false);
    XtRemoveCallback(w, XmNunmapCallback, keep_place_cb, nullptr);
    XtAddCallback(w, XmNunmapCallback, keep_place_cb, nullptr);
}
