// Memory a draw used for a while and freed stays with the C library, which
// keeps it for the next draw: a graph of more points than the graph model
// keeps ready (gokeep.h) builds tens of megabytes of points at each draw.
// Redraws in quick succession (a resize being dragged, a zoom) reuse it;
// once the graph view has drawn nothing for a while, what the C library
// holds free is given back to the system.  The next large draw then makes
// its pages again, a fault each (dear on a virtual machine), hence the
// wait rather than a give-back after every draw.
#pragma once

#include <X11/Intrinsic.h>

#include <cstddef>

// Given back only when the C library holds at least this much free after a
// draw (a small graph's draws leave it alone), and only after this many
// milliseconds without a draw.
inline constexpr size_t DY_GIVE_BACK_FROM = 8UL * 1024 * 1024;
inline constexpr unsigned long DY_GIVE_BACK_DELAY = 5000;

// How the free memory is measured and given back (the C library's by
// default); tests put in their own.
struct DyHeapHooks {
    size_t (*free_bytes)();
    void (*give_back)();
    unsigned long delay;  // milliseconds
};
extern DyHeapHooks dyheap_hooks;

// After a draw: (re)starts the wait on `app` when there is enough to give
// back, so that a run of draws gives back once, after the last.
void dyheap_dy_after_draw(XtAppContext app);
// True while a give-back is waiting.
bool dyheap_dy_waiting();
