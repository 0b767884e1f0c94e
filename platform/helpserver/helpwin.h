// What the help server asks the X server about windows: the help window's
// and the asking window's places and frames, and the other windows shown.
// All but the help window belong to other clients (a window manager's
// frames, the asking program's windows), which may be destroyed at any
// moment, between two requests of a walk as well: every request about one
// is made under an error trap, and a window gone answers "not known".
#pragma once

#include <X11/Xlib.h>

#include <vector>

struct HelpRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool operator==(const HelpRect &) const = default;
};

// How far a window manager's frame reaches out of a window on each side:
// nothing when it has none.
struct HelpExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// A window's place in root coordinates and its size; false when it is gone.
bool helpwin_root_rect(Display *d, Window w, HelpRect &r);

// The child of the root that holds a window: the window itself, or the
// window manager's frame around it; 0 when the window (or a frame on the
// way up) is gone.
Window helpwin_frame_of(Display *d, Window w);

// The frame's extents round a window; false when the window or its frame
// is gone.
bool helpwin_frame_extents(Display *d, Window w, HelpExtents &e);

// The state a window manager gives a window in its WM_STATE (NormalState,
// IconicState, WithdrawnState), -1 when it has none.
long helpwin_wm_state(Display *d, Window w);

// The viewable top-level windows (or their frames) other than the asking
// window's and the help window's own, as outer rectangles.
std::vector<HelpRect> helpwin_shown_windows(Display *d, Window asker, Window own);
