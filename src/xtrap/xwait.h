// The bounded wait of a pointer gesture (a drag, a rubber band) that holds
// the pointer and perhaps the server: a press whose release never comes
// (input gone to another client, a synthetic drag) must not keep the
// display frozen, and an ending signal must still end the program.
#pragma once

#include <X11/Xlib.h>

#include <chrono>

// How long a gesture may go without a pointer event before it is given up.
constexpr std::chrono::milliseconds xwait_gesture_idle_limit = std::chrono::seconds(10);

// The next event of `mask`.  False when an ending signal asked for the
// end, when `still_held` (if given) says the button is up and no event of
// `mask` came before that answer, or when none came within `idle`.  The
// caller then lets go of what it holds and gives the gesture up.
bool xwait_gesture_event(Display *d, long mask, XEvent *ev,
                         std::chrono::milliseconds idle = xwait_gesture_idle_limit,
                         bool (*still_held)(Display *d) = nullptr);
