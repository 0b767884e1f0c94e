// The C library's free memory given back once the graph view is idle
// (see dyheap.h).

#include "dyheap.h"

#include <malloc.h>

namespace {

size_t c_library_free() { return mallinfo2().fordblks; }

// Returns every whole free page of the C library's arenas to the system.
void c_library_give_back() { malloc_trim(0); }

XtIntervalId waiting = 0;

void fired(XtPointer, XtIntervalId *)
{
    waiting = 0;
    dyheap_hooks.give_back();
}

}  // namespace

DyHeapHooks dyheap_hooks = {c_library_free, c_library_give_back, DY_GIVE_BACK_DELAY};

void dyheap_dy_after_draw(XtAppContext app)
{
    if (!app)
        return;
    if (waiting) {
        XtRemoveTimeOut(waiting);
        waiting = 0;
    }
    if (dyheap_hooks.free_bytes() >= DY_GIVE_BACK_FROM)
        waiting = XtAppAddTimeOut(app, dyheap_hooks.delay, fired, nullptr);
}

bool dyheap_dy_waiting() { return waiting != 0; }
