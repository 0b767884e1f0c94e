// The line kind: each dataset as a line through its points, broken at
// missing values or array row ends when asked, coloured by the colour map
// when the series colour asks for it.  It runs on the skeleton (goskel)
// with a point surface per dataset; a dataset's surface is kept for the
// next draw (gokeep) while its data, reader and scales stay the same; one
// too large to keep is drawn straight from its rows (gostream).

#include "grkind.h"

#include "gokeep.h"
#include "gostream.h"
#include "goskel.h"

#include "dsmgr.h"

#include <algorithm>

namespace {

struct Line {
    GSurface *surface = nullptr;
    bool mgaps = false, agaps = false;
    double last[3] = {0, 0, 0};
    long count = 0, added = 0;
    bool open = false;  // a point since the last break
    bool kept = false;  // the surface is the store's
    bool keepable = false;
    bool streamed = false;  // too large to keep: drawn from its rows at the end
    GoKeepKey key;
    GoStreamLine stream;
};

// What the dataset's surface is made from; false when it cannot be kept
// (a reader of the graph's own, spread x positions).
bool keep_key(GkDraw &s, const Line &l, GoKeepKey &k)
{
    if ((s.reader != goprop_triple_reader && s.reader != goprop_multiy_reader) || s.spread)
        return false;
    k.changes = dsmgr_ds_changes();
    k.reader_state = goprop_go_reader_state();
    k.current = dsmgr_ds_current();
    k.dataset = s.d;
    k.reader = s.reader;
    k.fx = s.fx;
    k.fy = s.fy;
    k.fz = s.fz;
    k.options = (l.mgaps ? 1 : 0) | (l.agaps ? 2 : 0) | (s.d == s.graph->first ? 4 : 0);
    return true;
}

bool start(GkDraw &s)
{
    auto &l = *static_cast<Line *>(s.own);
    GoGraph *g = s.graph;
    gk_line_modes(s, 0x13, gk_iprop(g, GP_LINESTYLE, s.q), gk_iprop(g, GP_COLOUR, s.q));
    GSurfaceModes sm{};
    sm.style = 0;
    gsurf_GSetSurfaceModes(s.canvas, GSUM_STYLE, &sm);
    l.mgaps = gk_iprop(g, GP_MDATA_GAPS) != 0;
    l.agaps = gk_iprop(g, GP_AEND_GAPS) != 0;
    l.kept = false;
    l.keepable = keep_key(s, l, l.key);
    GoKeepState state;
    if (l.keepable) {
        if (GSurface *kept = gokeep_go_find(g, l.key, &state)) {
            l.surface = kept;
            l.kept = s.kept = true;
            std::copy_n(state.last, 3, l.last);
            l.count = state.count;
            l.added = state.added;
            l.open = state.open;
            s.points = state.points;
            return true;
        }
    }
    l.streamed = false;
    if (l.keepable && dsmgr_ds_rows(s.d) > GO_KEEP_POINTS && gostream_go_start(s.reader, s.d, &l.stream)) {
        // No walk: the rows are read when the dataset ends; what was kept
        // of the dataset is out of date.
        gokeep_go_drop(g, s.d);
        l.count = l.added = 0;
        l.open = false;
        l.streamed = s.kept = true;
        l.stream.fx = s.fx;
        l.stream.fy = s.fy;
        l.stream.fz = s.fz;
        l.stream.gaps = l.mgaps;
        l.stream.end_point = s.d != g->first;
        l.stream.end_x = gk_through(s.fx, g->xblock.max);
        return true;
    }
    const double size = s.d == g->first ? g->xblock.count : -1;
    l.surface = gsurf_GCreateSurface(size > 0 && size < 1e9 ? static_cast<long>(size) : -1, GV_DOUBLE);
    if (!l.surface)
        return false;
    l.count = l.added = 0;
    l.open = false;
    return true;
}

void missing(GkDraw &s)
{
    auto &l = *static_cast<Line *>(s.own);
    if (l.mgaps && l.open) {
        gsurf_GAddSurfacePoint(l.surface, l.last, l.count, GSURF_ROW);
        l.count = 0;
        l.open = false;
    }
}

bool point(GkDraw &s, const GkPoint &p)
{
    auto &l = *static_cast<Line *>(s.own);
    l.last[0] = p.x;
    l.last[1] = p.y;
    l.last[2] = p.z;
    if ((p.status & GT_S_ROW_END) && l.agaps) {
        gsurf_GAddSurfacePoint(l.surface, l.last, l.count, GSURF_ROW);
        l.count = 0;
        l.open = false;
    } else {
        gsurf_GAddSurfacePoint(l.surface, l.last, l.count, GSURF_POINT);
        l.count++;
        l.open = true;
    }
    l.added++;
    return true;
}

void finish(GkDraw &s)
{
    auto &l = *static_cast<Line *>(s.own);
    GoGraph *g = s.graph;
    // A later dataset of one point: a line to the x maximum (which is not
    // the data's: such a surface is not kept).
    if (l.added == 1 && s.d != g->first) {
        double end[3] = {gk_through(s.fx, g->xblock.max), l.last[1], l.last[2]};
        gsurf_GAddSurfacePoint(l.surface, end, l.count, GSURF_POINT);
        l.keepable = false;
    }
    const int map = s.has_z ? gofill_go_get_colourmap_for_axis(g, nullptr, s.d, 1, 2)
                            : gofill_go_get_colourmap(g, s.yb, s.d, 1);
    s.any_map = s.any_map || map;
    if (l.streamed) {
        l.streamed = false;
        if (gostream_go_direct(s.canvas)) {
            gostream_go_draw(s.canvas, l.stream);
        } else if (GSurface *surface = gostream_go_surface(l.stream)) {
            gsurf_GDrawSurface(s.canvas, surface);
            gsurf_GDestroySurface(surface);
        }
        gofill_go_forget_colourmap(g);
        return;
    }
    gsurf_GDrawSurface(s.canvas, l.surface);
    if (!l.kept) {
        GoKeepState state;
        std::copy_n(l.last, 3, state.last);
        state.count = l.count;
        state.added = l.added;
        state.points = s.points;
        state.open = l.open;
        if (!l.keepable || !gokeep_go_keep(g, l.key, l.surface, state))
            gsurf_GDestroySurface(l.surface);
    }
    l.surface = nullptr;
    gofill_go_forget_colourmap(g);
}

// A first dataset of one row is a single point: alone on the graph, it
// would be one pixel.
void prepared(GkDraw &s)
{
    if (gk_refuse_lone_point(s.graph, s.has_data, s.reason, *s.flags))
        s.has_data = false;
}

const GkKind line_kind = {
    .axis_mode = GO_AXES_SCALAR,
    .auto_scale = std_auto_scale,
    .coordinates = gostat_go_set_2d_coordinates,
    .walks_extra_axes = true,
    .legend_kind = GO_LEGEND_LINES,
    .overlay_flag = 0,
    .prepare = nullptr,
    .prepared = prepared,
    .begin = nullptr,
    .dataset_start = start,
    .point = point,
    .missing = missing,
    .dataset_end = finish,
    .after_walk = nullptr,
    .end = nullptr,
};

}  // namespace

int goline_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    Line l;
    return goskel_draw(graph, reason, flags, line_kind, &l);
}
