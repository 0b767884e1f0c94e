#include "xwait.h"

#include "vxproc.h"

#include <algorithm>
#include <poll.h>

bool xwait_gesture_event(Display *d, long mask, XEvent *ev, std::chrono::milliseconds idle,
                         bool (*still_held)(Display *d))
{
    const auto deadline = std::chrono::steady_clock::now() + idle;
    for (;;) {
        if (signal_exit_pending())
            return false;
        if (XCheckMaskEvent(d, mask, ev))
            return true;
        // The pointer's answer comes after any event sent before it, so a
        // release on its way is in the queue by now.
        if (still_held && !still_held(d))
            return XCheckMaskEvent(d, mask, ev) != 0;
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return false;
        // Slices of at most a quarter second: a signal that lands between
        // the checks above and the poll is seen at the next slice.
        const long long left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count() + 1;
        pollfd p{ConnectionNumber(d), POLLIN, 0};
        poll(&p, 1, static_cast<int>(std::min<long long>(250, left)));
    }
}
