// The contour kind: each dataset's (x, value, z) rows gathered into a grid
// over the x-z plane and drawn as contour lines of the value at the
// divisions of the value axis, with the points as markers or lines and
// the statistical contours of the overlays.  The first dataset's grid
// stays cached on the canvas for the read-out and for a redraw, a zoom or
// a re-position; later datasets' grids live for one draw.

#include "gozgrid.h"

#include "grkind.h"

#include "goaxes.h"
#include "seams.h"

#include "dsmgr.h"
#include "dsput.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

// The overlays' mask bits by overlay number.
constexpr int OVERLAY_BITS[5] = {0x2, 0x4, 0x8, 0x10, 0x20};

struct Contour {
    GoGraph *g = nullptr;
    GCanvasRecord *c = nullptr;
    GoTupleReader reader = nullptr;
    int reason = 0;
    int mask = 0;             // the overlays on
    int method = 0, aggregation = 0;
    GGrid *first_grid = nullptr;
    GzSums sums;              // the first dataset's values
    double minimum = 0, maximum = 0;
    bool any_map = false;
};

int overlay_mask(GoGraph *g)
{
    int mask = 0;
    for (int o = 0; o < 5; o++)
        if (gk_iprop(g, GP_OVERLAYON, o))
            mask |= OVERLAY_BITS[o];
    return mask;
}

// The value axis's label of a level, its format set up for the value's
// column (80 characters at most, trimmed: a format of blanks gives none).
std::string level_label(GoGraph *g, double level)
{
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, &zt);
    const char *format = static_cast<const char *>(goprop_go_property(g, GP_YLABELFORMAT, 0, 0));
    char text[GO_LABEL_TEXT] = "";
    gostd_std_get_label(g, format ? format : "", yt, level, 0, text);
    std::string s = text;
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    s = a == std::string::npos ? std::string() : s.substr(a, std::min<size_t>(b - a + 1, 80));
    return s;
}

// The dataset's line, marker, text and contour modes; true when its points
// are drawn as markers.
bool dataset_modes(Contour &s, int q)
{
    GoGraph *g = s.g;
    GLineModes lm{};
    lm.colour = gk_iprop(g, GP_COLOUR, q);
    lm.style = gk_iprop(g, GP_LINESTYLE, q);
    GSetLineModes(s.c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    GGridModes gm{};
    ggrid_GGetGridModes(s.c, &gm);
    gz_grid_modes(g, s.c, 0x19, -1, &s.method, &s.aggregation);
    // The tracer runs through the patch centres.
    gm.patch_centres = 1;
    ggrid_GSetGridModes(s.c, GGM_CENTRES, &gm);
    const bool markers = gz_series_modes(g, s.c, q);
    GTextModes t{};
    t.font = gk_iprop(g, GP_LABELFONT);
    t.colour = gk_iprop(g, GP_LABELCOLOUR);
    t.scale = gk_dprop(g, GP_LABELSIZE);
    GSetTextModes(s.c, GTM_FONT | GTM_COLOUR | GTM_SCALE, &t);
    GContourModes cm{};
    cm.labels = level_label(g, 0).empty() ? 0 : 1;
    GSetContourModes(s.c, GCTM_LABELS, &cm);
    return markers;
}

// The levels: the value axis's divisions from the first, one per division
// (at least one).
std::vector<double> levels(GoGraph *g)
{
    std::vector<double> out;
    ScaleRec *s = &g->yblock.scale;
    double v = 0;
    if (scale_GetFirstDiv(s, &v) < 0)
        return out;
    out.push_back(v);
    const int count = std::clamp(scale_GetNumDivs(s), 1, 10000);
    while (static_cast<int>(out.size()) < count && scale_GetNextDiv(s, &v) >= 0)
        out.push_back(v);
    return out;
}

void draw_contours(Contour &s, GGrid *grid, bool first)
{
    GoGraph *g = s.g;
    const ScaleProc fy = scale_GGetForwardScaleProc(&g->yblock.scale);
    GLineModes own{};
    GGetLineModes(s.c, &own);
    const int64_t style = gk_iprop(g, GP_LINESTYLE, 0);
    const bool alternate = first && style != 0;
    long n = 0;
    for (double level : levels(g)) {
        if (alternate) {
            // Style 0 first, then the dataset's, in turn.
            GLineModes lm = own;
            lm.style = n % 2 == 0 ? 0 : style;
            GSetLineModes(s.c, GLM_STYLE | GLM_WIDTH, &lm);
        }
        GDrawContour(s.c, grid, gk_through(fy, level), level_label(g, level).c_str());
        n++;
    }
    if (alternate)
        GSetLineModes(s.c, GLM_STYLE | GLM_WIDTH, &own);
}

// The dataset's grid: the cached one for a repeated picture of the first
// dataset, else a new one filled with its points.  Null ends the draw.
GGrid *dataset_grid(Contour &s, int d, bool first, bool &made)
{
    GoGraph *g = s.g;
    const GzExtent e = gz_data_extent(g, gz_nodes(g, GP_GRIDX), gz_nodes(g, GP_GRIDZ));
    made = false;
    if (first && s.mask == 0 &&
        (s.reason == GO_REDRAW || s.reason == GO_ZOOM || s.reason == GO_REPOSITION))
        if (GGrid *cached = gz_cached_grid(s.c, e, s.method, s.aggregation))
            return cached;
    if (first)
        ggrid_GDestroyCanvasGrid(s.c);
    GGrid *grid = gz_create_grid(e.x0, e.x1, e.z0, e.z1, e.nx, e.nz);
    if (!grid)
        return nullptr;
    const ScaleProc fx = scale_GGetForwardScaleProc(&g->xblock.scale);
    const ScaleProc fy = scale_GGetForwardScaleProc(&g->yblock.scale);
    const ScaleProc fz = scale_GGetForwardScaleProc(&g->zblock.scale);
    GzSums sums;
    if (GzRefused refused; !gz_fill_grid(g, s.c, s.reader, d, grid, fx, fy, fz, &sums, nullptr, &refused)) {
        gz_show_refused(refused);
        ggrid_GDestroyGrid(grid);
        return nullptr;
    }
    if (first) {
        s.sums = sums;
        s.minimum = sums.minimum;
        s.maximum = sums.maximum;
    }
    made = true;
    return grid;
}

// One dataset; false ends the draw.
bool draw_dataset(Contour &s, int d)
{
    GoGraph *g = s.g;
    const bool first = d == g->first;
    const bool markers = dataset_modes(s, d - g->first);
    bool made = false;
    GGrid *grid = dataset_grid(s, d, first, made);
    if (!grid)
        return false;
    s.any_map = gofill_go_get_colourmap(g, &g->yblock, d, 1) || s.any_map;
    if (made) {
        unsigned char changed = 0;
        if (ggrid_GCompleteGrid(s.c, grid, &changed) == -2) {
            go_show_error(GK_GRID_INCOMPLETE);
            ggrid_GDestroyGrid(grid);
            gofill_go_forget_colourmap(g);
            return false;
        }
        if (changed)
            gofill_go_reset_y_axis_scaling(g, GO_AXES_SCALAR, gostd_std_3d_auto_scale, gostat_go_set_2dz_coordinates);
    }
    draw_contours(s, grid, first);
    if (first) {
        if (made)
            gz_cache_grid(s.c, grid, s.method, s.aggregation);
        s.first_grid = grid;
    } else {
        ggrid_GDestroyGrid(grid);
    }
    const ScaleProc fx = scale_GGetForwardScaleProc(&g->xblock.scale);
    const ScaleProc fy = scale_GGetForwardScaleProc(&g->yblock.scale);
    const ScaleProc fz = scale_GGetForwardScaleProc(&g->zblock.scale);
    gz_draw_surface(s.c, gz_surface(g, s.reader, d, fx, fy, fz), markers);
    gofill_go_forget_colourmap(g);
    return true;
}

void set_overlay_modes(GoGraph *g, GCanvasRecord *c, int overlay)
{
    GLineModes lm{};
    lm.colour = gk_iprop(g, GP_OVLCOLOUR, overlay);
    lm.style = gk_iprop(g, GP_OVLSTYLE, overlay);
    GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    GTextModes t{};
    t.colour = lm.colour;
    GSetTextModes(c, GTM_COLOUR, &t);
}

void draw_contour_overlays(Contour &s)
{
    GoGraph *g = s.g;
    if (!s.first_grid || s.sums.n == 0)
        return;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, &zt);
    const int width = yt ? yt->width : 10, precision = yt ? yt->precision : 2;
    const double n = static_cast<double>(s.sums.n), mean = s.sums.sum / n;
    const double variance = s.sums.squares / n - mean * mean;
    const double sd = variance > 0 ? std::sqrt(variance) : 0;
    const ScaleProc back = scale_GGetReverseScaleProc(&g->yblock.scale);
    auto draw = [&](int overlay, double level) {
        set_overlay_modes(g, s.c, overlay);
        const double raw = gk_through(back, level);
        GDrawContour(s.c, s.first_grid, level, level_label(g, raw).c_str());
        return raw;
    };
    struct One {
        int overlay;
        const char *name;
        double level;
    };
    const One singles[3] = {{1, "%MAXIMUM", s.maximum}, {0, "%MINIMUM", s.minimum}, {2, "%MEAN", mean}};
    for (const One &o : singles)
        if (s.mask & OVERLAY_BITS[o.overlay])
            goover_go_set_overlay_var(g, o.name, draw(o.overlay, o.level), width, precision, 1);
    for (int o : {3, 4}) {
        if (!(s.mask & OVERLAY_BITS[o]))
            continue;
        const double k = o == 3 ? 2.0 : 3.0;
        draw(o, mean + k * sd);
        draw(o, mean - k * sd);
        goover_go_set_overlay_var(g, "%SD", gk_through(back, sd), width, precision, 2);
    }
}

}  // namespace

int gocont_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    graph->kind2dz = 1;
    int has_data = 0, character = 0;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_SCALAR, gostd_std_3d_auto_scale,
                            gostat_go_set_2dz_coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    GCanvasRecord *c = graph->canvas;
    if (!has_data || !c || graph->first < 0)
        return 0;
    const bool full = !(reason == GO_NEW_DATA && *flags != 0);
    Contour s;
    s.g = graph;
    s.c = c;
    s.reader = gz_reader(graph);
    s.reason = reason;
    gomain_go_use_world_coordinates(c);
    if (full) {
        gk_clip_selector(c, 1);
        goaxes_go_draw_borders(graph);
        go_draw_2dz_axes(graph, GO_AXES_SCALAR);
        go_draw_2dz_division_labels(graph, GO_AXES_SCALAR);
    }
    s.mask = overlay_mask(graph);
    // The overlays need the data's sums: the grid is made afresh.
    if (s.mask)
        ggrid_GDestroyCanvasGrid(c);
    GGridModes kept{};
    ggrid_GGetGridModes(c, &kept);
    gk_clip_selector(c, 1);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    bool drawn = true;
    for (int d = full ? graph->first : graph->last; d <= graph->last && drawn; d++) {
        // A dataset outside the archive has character 0: the walk ends.
        if (dsmgr_ds_character(d) <= 0)
            break;
        drawn = draw_dataset(s, d);
    }
    goprop_go_tuple_autoinc(was_autoinc);
    ggrid_GSetGridModes(c, GGM_CENTRES, &kept);
    // A grid that refused a point or could not be completed drew no
    // contours of its dataset: the data was not shown as asked.
    if (!drawn)
        gomain_go_note_draw_refused(graph);
    if (drawn) {
        if (full && s.mask)
            draw_contour_overlays(s);
        gk_clip_selector(c, 0);
        if (full)
            goaxes_go_draw_2dz_titles(graph);
        goleg_go_draw_legend(graph, GO_LEGEND_CONTOURS);
        if (s.any_map)
            gocolbar_go_draw_colourbar(graph, graph->first, nullptr);
    }
    gk_clip_selector(c, 0);
    return 0;
}

int gocont_setdata_graph(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_scalar_graph(graph, dataset, gostd_std_3d_auto_scale);
}

namespace {

// One value of the read-out as its column prints (trimmed).
std::string printed(const DozColDesc *type, double value)
{
    const int width = type && type->width > 0 ? std::min<int>(type->width + 1, GO_LABEL_TEXT - 1) : 12;
    int precision = type && (type->type == DOZ_T_REAL || type->type == DOZ_T_SREAL) ? type->precision + 1 : 1;
    if (precision == 0)
        precision = -1;
    const char *p = dsprint_ds_sprint(&value, width, precision, DOZ_T_REAL);
    std::string s = p ? p : "";
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

}  // namespace

int gocont_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                       const DozColDesc **ytype, char *text)
{
    static double triple[3];
    if (values)
        *values = nullptr;
    if (!graph || !graph->canvas || clamp == -1)
        return 0;
    GGrid *grid = ggrid_GGetCachedGrid(graph->canvas);
    if (!grid)
        return 0;
    double *pair = nullptr;
    if (!gostd_std_input_graph(graph, point, clamp, &pair, xtype, ytype, text) || !text || !point)
        return 0;
    double w[2];
    gofill_go_map_to_world(graph->canvas, point, w);
    double x = w[0], z = w[1], y = 0;
    const double xlast = grid->x0 + grid->dx * (grid->nx - 1), zlast = grid->z0 + grid->dz * (grid->nz - 1);
    // Inclusive: the data ranges themselves, without a last cell.
    if (!(x >= grid->x0 && x <= xlast && z >= grid->z0 && z <= zlast) ||
        GGridGetYValue(graph->canvas, grid, &x, &z, &y, 0) != 0) {
        strcpy(text, "  ");
        return 1;
    }
    x = gk_through(scale_GGetReverseScaleProc(&graph->xblock.scale), x);
    y = gk_through(scale_GGetReverseScaleProc(&graph->yblock.scale), y);
    z = gk_through(scale_GGetReverseScaleProc(&graph->zblock.scale), z);
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    strcpy(text, gz_readout(printed(yt, y), printed(xt, x), printed(zt, z)).c_str());
    triple[0] = x;
    triple[1] = y;
    triple[2] = z;
    if (values)
        *values = triple;
    return 1;
}
