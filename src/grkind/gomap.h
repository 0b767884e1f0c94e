// The map kind's draw, which the wafer-map kind runs with hooks of its own.
#pragma once

#include "gozgrid.h"

struct GzMapKind;

// The state of one map draw, seen by the hooks.
struct GzMapDraw {
    GoGraph *graph = nullptr;
    const GzMapKind *kind = nullptr;
    void *own = nullptr;
    int reason = 0;
    bool full = true;
    GoTupleReader reader = nullptr;
    long nx = 0, nz = 0;          // the grid's nodes
    int method = 0, aggregation = 0;
    GGrid *grid = nullptr;        // the first dataset's grid once drawn
};

struct GzMapKind {
    GoAutoScaleProc auto_scale;
    GoCoordinateProc coordinates;
    int method;  // the grid's method, -1 for `binmethod`
    // All optional.  `prepare` runs once the preamble has drawn the frame's
    // ground; `extent` gives the grid's extent (default: the data's; given,
    // points outside it are left out); `may_reuse` allows the cached grid;
    // `special` gives the colour of empty cells the grid's mask keeps;
    // `filled` sees a new grid filled with the first dataset before it is
    // completed; `completed` runs on the first dataset's grid before the
    // mesh map,
    // `first_drawn` after it; `walked` after the last dataset; `finish` at
    // every exit after the preamble.
    void (*prepare)(GzMapDraw &s);
    GzExtent (*extent)(GzMapDraw &s);
    bool (*may_reuse)(GzMapDraw &s);
    int64_t (*special)(GzMapDraw &s);
    void (*filled)(GzMapDraw &s, const GGrid *grid);
    void (*completed)(GzMapDraw &s);
    void (*first_drawn)(GzMapDraw &s);
    void (*walked)(GzMapDraw &s);
    void (*finish)(GzMapDraw &s);
};

int gz_map_draw(GoGraph *graph, int reason, uint64_t *flags, const GzMapKind &kind, void *own);
