// The map kind: the first dataset gathered into a grid of `gridx` x
// `gridz` nodes over the x-z plane and drawn as a coloured mesh map, each
// node's cell reaching one step towards the next; later datasets drawn
// over it as markers or lines.  The grid stays cached on the canvas for a
// redraw, a zoom or a re-position.  The wafer-map kind draws through the
// same walk with its hooks.

#include "gomap.h"

#include "grkind.h"

#include "goaxes.h"
#include "seams.h"

#include "dsmgr.h"
#include "vxutil.h"

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

bool reuses_grid(int reason) { return reason == GO_REDRAW || reason == GO_ZOOM || reason == GO_REPOSITION; }

// The first dataset's grid: the cached one when the draw only repeats the
// picture, else a new one filled with the dataset.  Null ends the draw.
GGrid *first_grid(GzMapDraw &s, int d, ScaleProc fx, ScaleProc fy, ScaleProc fz, bool &made)
{
    GoGraph *g = s.graph;
    GCanvasRecord *c = g->canvas;
    const GzExtent e = s.kind->extent ? s.kind->extent(s) : gz_data_extent(g, s.nx, s.nz);
    made = false;
    if (reuses_grid(s.reason) && (!s.kind->may_reuse || s.kind->may_reuse(s)))
        if (GGrid *cached = gz_cached_grid(c, e, s.method, s.aggregation))
            return cached;
    ggrid_GDestroyCanvasGrid(c);
    GGrid *grid = gz_create_grid(e.x0, e.x1, e.z0, e.z1, e.nx, e.nz);
    if (!grid)
        return nullptr;
    const GzExtent *only = s.kind->extent ? &e : nullptr;
    if (GzRefused refused; !gz_fill_grid(g, c, s.reader, d, grid, fx, fy, fz, nullptr, only, &refused)) {
        gz_show_refused(refused);
        ggrid_GDestroyGrid(grid);
        return nullptr;
    }
    made = true;
    return grid;
}

// Draws the first dataset's grid; false ends the draw.
bool draw_first(GzMapDraw &s, int d, ScaleProc fx, ScaleProc fy, ScaleProc fz)
{
    GoGraph *g = s.graph;
    GCanvasRecord *c = g->canvas;
    bool made = false;
    GGrid *grid = first_grid(s, d, fx, fy, fz, made);
    if (!grid)
        return false;
    if (made) {
        if (s.kind->filled)
            s.kind->filled(s, grid);
        unsigned char changed = 0;
        ggrid_GCompleteGrid(c, grid, &changed);
        if (changed)
            gofill_go_reset_y_axis_scaling(g, GO_AXES_BLOCK, s.kind->auto_scale, s.kind->coordinates);
    }
    s.grid = grid;
    if (s.kind->completed)
        s.kind->completed(s);
    gmesh_GDrawMeshMap(c, grid);
    gofill_go_setup_fill_modes(c, 0, 0);
    if (made)
        gz_cache_grid(c, grid, s.method, s.aggregation);
    if (s.kind->first_drawn)
        s.kind->first_drawn(s);
    return true;
}

// Every dataset in turn; false when the draw must end at once.
bool walk(GzMapDraw &s, bool full)
{
    GoGraph *g = s.graph;
    GCanvasRecord *c = g->canvas;
    for (int d = full ? g->first : g->last; d <= g->last; d++) {
        // A dataset outside the archive has character 0: the walk ends.
        if (dsmgr_ds_character(d) <= 0)
            break;
        const int q = d - g->first;
        gz_grid_modes(g, c, 0x1b, s.kind->method, &s.method, &s.aggregation);
        const bool markers = gz_series_modes(g, c, q);
        const ScaleProc fx = scale_GGetForwardScaleProc(&g->xblock.scale);
        const ScaleProc fy = scale_GGetForwardScaleProc(&g->yblock.scale);
        const ScaleProc fz = scale_GGetForwardScaleProc(&g->zblock.scale);
        GSurface *surface = d == g->first ? nullptr : gz_surface(g, s.reader, d, fx, fy, fz);
        gofill_go_get_colourmap(g, &g->yblock, d, 1);
        GColourMapModes cm{};
        cm.special = s.kind->special ? s.kind->special(s) : 0;
        gcolval_GSetColourMapModes(c, GCMM_SPECIAL, &cm);
        if (d == g->first) {
            if (!draw_first(s, d, fx, fy, fz)) {
                gofill_go_forget_colourmap(g);
                return false;
            }
        } else {
            gz_draw_surface(c, surface, markers);
        }
        gofill_go_forget_colourmap(g);
    }
    return true;
}

}  // namespace

int gz_map_draw(GoGraph *graph, int reason, uint64_t *flags, const GzMapKind &kind, void *own)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    GzMapDraw s;
    s.graph = graph;
    s.kind = &kind;
    s.own = own;
    s.reason = reason;
    s.nx = gz_nodes(graph, GP_GRIDX);
    s.nz = gz_nodes(graph, GP_GRIDZ);
    graph->kind2dz = 1;
    int has_data = 0, character = 0;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_BLOCK, kind.auto_scale,
                            kind.coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    GCanvasRecord *c = graph->canvas;
    if (!has_data || !c || graph->first < 0)
        return 0;
    const bool full = !(reason == GO_NEW_DATA && *flags != 0);
    s.full = full;
    s.reader = gz_reader(graph);
    gomain_go_use_world_coordinates(c);
    gk_clip_selector(c, 1);
    if (kind.prepare)
        kind.prepare(s);
    // The texts of this drawing begin with the values on its cells.
    if (full)
        goaxes_forget_text_boxes(c);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    const bool drawn = walk(s, full);
    goprop_go_tuple_autoinc(was_autoinc);
    if (!drawn) {
        gk_clip_selector(c, 0);
        if (kind.finish)
            kind.finish(s);
        return 0;
    }
    if (kind.walked)
        kind.walked(s);
    gofill_go_setup_fill_modes(c, 0, 0);
    GLineModes lm{};
    GSetLineModes(c, GLM_CLOSE, &lm);
    gk_clip_selector(c, 1);
    if (full) {
        goaxes_go_draw_borders(graph);
        go_draw_2dz_axes(graph, GO_AXES_BLOCK);
        go_draw_2dz_division_labels_after_texts(graph, GO_AXES_BLOCK);
    }
    gk_clip_selector(c, 0);
    if (full)
        goaxes_go_draw_2dz_titles(graph);
    goleg_go_draw_legend(graph, GO_LEGEND_MAP);
    gocolbar_go_draw_colourbar(graph, graph->first, nullptr);
    if (kind.finish)
        kind.finish(s);
    return 0;
}

namespace {

const GzMapKind map_kind = {gostd_std_3d_auto_scale, gostat_go_set_2dz_coordinates, -1, nullptr, nullptr, nullptr,
                            nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

int gomap_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    return gz_map_draw(graph, reason, flags, map_kind, nullptr);
}

int gomap_setdata_graph(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_block_graph(graph, dataset, gostd_std_3d_auto_scale);
}

int gomap_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                      const DozColDesc **ytype, char *text)
{
    return gz_input_graph(graph, point, clamp, values, xtype, ytype, text);
}
