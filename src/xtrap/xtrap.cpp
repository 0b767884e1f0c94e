// The scoped X error trap (xtrap.h).

#include "xtrap.h"

namespace {
XErrorTrap *innermost = nullptr;
}

XErrorTrap::XErrorTrap(Display *display) : display_(display), outer_(innermost)
{
    // What was asked before the trap meets its errors under the handler
    // that was in place.
    XSync(display_, False);
    first_ = NextRequest(display_);
    previous_ = XSetErrorHandler(on_error);
    innermost = this;
}

XErrorTrap::~XErrorTrap()
{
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
    for (XErrorTrap *t = innermost; t; t = t->outer_) {
        if (t->display_ != display)
            continue;
        if ((event->error_code == BadWindow || event->error_code == BadDrawable) && event->serial >= t->first_) {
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
