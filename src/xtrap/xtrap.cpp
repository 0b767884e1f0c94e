// The scoped X error trap (xtrap.h).

#include "xtrap.h"

namespace {
XErrorTrap *innermost = nullptr;
}

XErrorTrap::XErrorTrap(Display *display) : display_(display), outer_(innermost)
{
    // What was asked before the trap meets its errors under the handler
    // that was in place (or of the trap around this one): they are told
    // apart by their serials, without waiting for them here.
    first_ = NextRequest(display_);
    previous_ = XSetErrorHandler(on_error);
    innermost = this;
}

XErrorTrap::~XErrorTrap()
{
    // Requests made under the trap since the last answer may still meet
    // their errors.
    const unsigned long last = NextRequest(display_) - 1;
    if (last >= first_ && last != LastKnownRequestProcessed(display_))
        XSync(display_, False);
    innermost = outer_;
    XSetErrorHandler(previous_);
}

bool XErrorTrap::lost()
{
    XSync(display_, False);
    return lost_;
}

int XErrorTrap::on_error(Display *display, XErrorEvent *event)
{
    // The innermost trap of the display that had begun when the request
    // was made.
    for (XErrorTrap *t = innermost; t; t = t->outer_) {
        if (t->display_ != display || event->serial < t->first_)
            continue;
        if (event->error_code == BadWindow || event->error_code == BadDrawable) {
            t->lost_ = true;
            return 0;
        }
        break;
    }
    // Not ours to pass over: the handler in place before the outermost trap.
    XErrorTrap *outermost = innermost;
    while (outermost && outermost->outer_)
        outermost = outermost->outer_;
    return outermost && outermost->previous_ ? outermost->previous_(display, event) : 0;
}
