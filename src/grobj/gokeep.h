// The graphs' device-ready points: the point surface a kind built from a
// dataset (values read and put through the axes' forward procedures, in
// world coordinates), kept so that a redraw that changes neither the data
// nor the scales (a resize, an expose, a move) draws it again without
// reading the points.  What is kept is bounded (GO_KEEP_POINTS points in
// all, 32 bytes a point); the line through a larger dataset is read again
// at each draw, by blocks, straight into device points (gostream.h).
#pragma once

#include "gomain.h"

#include <cstdint>
#include <cstring>

inline constexpr long GO_KEEP_POINTS = 262144;

// Everything the kept points were made from: a surface is drawn again only
// under an equal key.
struct GoKeepKey {
    uint64_t changes = 0;        // dsmgr_ds_changes
    uint64_t reader_state = 0;   // goprop_go_reader_state
    int current = -1;            // dsmgr_ds_current
    int dataset = -1;
    GoTupleReader reader = nullptr;
    ScaleProc fx = nullptr, fy = nullptr, fz = nullptr;
    int options = 0;             // the kind's own switches (gaps, ...)
    bool operator==(const GoKeepKey &o) const
    {
        return changes == o.changes && reader_state == o.reader_state && current == o.current &&
               dataset == o.dataset && reader == o.reader && fx == o.fx && fy == o.fy && fz == o.fz &&
               options == o.options;
    }
};

// What a kind keeps beside the surface: the state its walk ended in.
struct GoKeepState {
    double last[3] = {0, 0, 0};
    long count = 0, added = 0, points = 0;
    bool open = false;
};

// The surface kept for the graph's dataset `key.dataset` under an equal key
// (still owned by the store), with the walk's state; null when none.
GSurface *gokeep_go_find(const GoGraph *graph, const GoKeepKey &key, GoKeepState *state);
// Hands the store a surface just drawn for the graph; true when it took it
// (the caller must not free it then), false when it was too large to keep.
bool gokeep_go_keep(const GoGraph *graph, const GoKeepKey &key, GSurface *surface, const GoKeepState &state);
// Drops what the graph kept of a dataset (drawn now without keeping).
void gokeep_go_drop(const GoGraph *graph, int dataset);
// Drops what is kept for the graph (a graph going away), or for every
// graph when `graph` is null.
void gokeep_go_forget(const GoGraph *graph);
