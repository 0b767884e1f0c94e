// A window that belongs to another client (a window manager's frame, the
// help server's window) may be destroyed between the moment the program
// learns of it and the moment it asks about it; the error that request
// then meets would end the program under Xlib's default handler.  A
// request about such a window is made under an XErrorTrap: from its
// construction to its end, BadWindow and BadDrawable errors of the
// requests made on its display are noted instead (`lost()`), while every
// other error, and every error of a request made before the trap, goes to
// the handler that was in place.  Traps nest; they are for the main
// thread of a display's connection.
#pragma once

#include <X11/Xlib.h>

class XErrorTrap {
public:
    explicit XErrorTrap(Display *display);
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap &) = delete;
    XErrorTrap &operator=(const XErrorTrap &) = delete;

    // True when a request made under the trap met BadWindow or BadDrawable
    // (the requests are waited for first).
    bool lost();

private:
    static int on_error(Display *display, XErrorEvent *event);

    Display *display_;
    XErrorHandler previous_;
    XErrorTrap *outer_;
    unsigned long first_;  // the serial of the first request under the trap
    bool lost_ = false;
};
