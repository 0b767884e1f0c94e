// The pieces the contour, map and wafer-map kinds share: their grid, the
// canvas's cached grid, later datasets as point surfaces and the cell
// read-out.

#include "gozgrid.h"

#include "grkind.h"

#include "dsmgr.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

// Each VXMSG entry of the included definitions file becomes an inline constexpr VxMsg, typed by
// its trailing arguments and built from its set, number and fallback arguments; the macro is
// undefined right after so the name does not leak.
#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

// What a cached grid was made under, per canvas: the canvas owns the grid,
// this remembers its method and aggregation.
struct CacheKey {
    // Used only as an identity to find the canvas's key, never dereferenced here.
    const GCanvasRecord *canvas;
    // Compared with the canvas's cached grid, so a grid cached by other code than gz_cache_grid no
    // longer matches its key.
    const GGrid *grid;
    int method, aggregation;
};
// One process-wide list; gz_cache_grid keeps at most one key per canvas.
std::vector<CacheKey> &keys()
{
    static std::vector<CacheKey> k;
    return k;
}

// Relative tolerance of 1e-12 of the larger magnitude, with exact equality first so that two zeros
// match; 0 and 1e-20 do not, since 1e-20 exceeds 1e-32.
bool same(double a, double b) { return a == b || std::fabs(a - b) <= 1e-12 * std::max(std::fabs(a), std::fabs(b)); }

// Forces a usable range: a non-finite end gives [0, 1], and an empty or reversed range is made one
// unit wide from lo, so (5, 5) and (5, 3) both become (5, 6).
void widen(double &lo, double &hi)
{
    if (!std::isfinite(lo) || !std::isfinite(hi)) {
        lo = 0;
        hi = 1;
    }
    if (!(hi > lo))
        hi = lo + 1.0;
}

}  // namespace

// Node counts read from a property are held to 3 .. 512.
long gz_nodes(GoGraph *graph, int property) { return std::clamp(gk_iprop(graph, property), 3, 512); }

GGrid *gz_create_grid(double x0, double x1, double z0, double z1, long nx, long nz)
{
    widen(x0, x1);
    widen(z0, z1);
    // At least 2 nodes so that nx - 1 is never zero in the step; for example x0 0, x1 10, nx 11
    // gives dx 1.
    nx = std::clamp(nx, 2L, 32767L);
    nz = std::clamp(nz, 2L, 32767L);
    return ggrid_GCreateGrid(x0, (x1 - x0) / static_cast<double>(nx - 1), nx, z0,
                             (z1 - z0) / static_cast<double>(nz - 1), nz);
}

// The extent in world coordinates: the data ranges passed through the forward scale procedures,
// widened so they are never empty; the node counts pass through unchanged.
GzExtent gz_data_extent(GoGraph *graph, long nx, long nz)
{
    const ScaleProc fx = scale_GGetForwardScaleProc(&graph->xblock.scale);
    const ScaleProc fz = scale_GGetForwardScaleProc(&graph->zblock.scale);
    GzExtent e{gk_through(fx, graph->xblock.min), gk_through(fx, graph->xblock.max), gk_through(fz, graph->zblock.min),
               gk_through(fz, graph->zblock.max), nx, nz};
    widen(e.x0, e.x1);
    widen(e.z0, e.z1);
    return e;
}

// Returns the canvas's cached grid only when its key matches this canvas, grid, method and
// aggregation and the grid has the same node counts and both ends match under same(); otherwise
// null, and the caller must build a new grid.
GGrid *gz_cached_grid(GCanvasRecord *canvas, const GzExtent &e, int method, int aggregation)
{
    GGrid *g = ggrid_GGetCachedGrid(canvas);
    if (!g)
        return nullptr;
    const CacheKey *key = nullptr;
    for (const CacheKey &k : keys())
        if (k.canvas == canvas)
            key = &k;
    if (!key || key->grid != g || key->method != method || key->aggregation != aggregation)
        return nullptr;
    if (g->nx != e.nx || g->nz != e.nz || !same(g->x0, e.x0) || !same(g->z0, e.z0) ||
        !same(g->x0 + g->dx * (g->nx - 1), e.x1) || !same(g->z0 + g->dz * (g->nz - 1), e.z1))
        return nullptr;
    return g;
}

// Drops any earlier key for this canvas before adding the new one, so the lookup in gz_cached_grid
// finds at most one.
void gz_cache_grid(GCanvasRecord *canvas, GGrid *grid, int method, int aggregation)
{
    ggrid_GCacheGrid(canvas, grid);
    std::vector<CacheKey> &k = keys();
    k.erase(std::remove_if(k.begin(), k.end(), [canvas](const CacheKey &c) { return c.canvas == canvas; }), k.end());
    k.push_back({canvas, grid, method, aggregation});
}

// A negative method means the format's binning method, held to 0 .. 4; aggregation is held to 0 ..
// 7. The used values are reported so that the caller can key the cache on what was really set.
void gz_grid_modes(GoGraph *graph, GCanvasRecord *canvas, uint64_t mask, int method, int *used_method,
                   int *used_aggregation)
{
    GGridModes gm{};
    ggrid_GGetGridModes(canvas, &gm);
    gm.method = static_cast<unsigned char>(method >= 0 ? method : std::clamp(gk_iprop(graph, GP_BINMETHOD), 0, 4));
    gm.aggregation = static_cast<unsigned char>(std::clamp(gk_iprop(graph, GP_AGGREGATION), 0, 7));
    gm.line_colour_lock = 0;
    gm.patch_centres = 0;
    ggrid_GSetGridModes(canvas, mask, &gm);
    if (used_method)
        *used_method = gm.method;
    if (used_aggregation)
        *used_aggregation = gm.aggregation;
}

// Returns true when the series is drawn as markers (its as-line property is 0); marker modes are
// set only in that case, the line colour always.
bool gz_series_modes(GoGraph *graph, GCanvasRecord *canvas, int q)
{
    GLineModes lm{};
    lm.colour = gk_iprop(graph, GP_COLOUR, q);
    GSetLineModes(canvas, GLM_COLOUR, &lm);
    const bool markers = gk_iprop(graph, GP_ASLINE, q) == 0;
    if (markers) {
        GMarkerModes mm{};
        mm.index = gk_iprop(graph, GP_MARKERSTYLE, q);
        mm.scale = gk_dprop(graph, GP_MARKERSIZE);
        GSetMarkerModes(canvas, GMM_INDEX | GMM_SCALE, &mm);
    }
    return markers;
}

// Builds a point surface of the dataset in the map's plane; the caller owns it, and
// gz_draw_surface destroys it.
GSurface *gz_surface(GoGraph *graph, GoTupleReader reader, int dataset, ScaleProc fx, ScaleProc fy, ScaleProc fz)
{
    GSurface *surface = gsurf_GCreateSurface(-1, GV_DOUBLE);
    if (!surface)
        return nullptr;
    const bool mgaps = gk_iprop(graph, GP_MDATA_GAPS) != 0, agaps = gk_iprop(graph, GP_AEND_GAPS) != 0;
    GoTuple t{};
    t.dataset = dataset;
    double last[3] = {0, 0, 0};
    long count = 0;
    bool open = false;
    for (;;) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        goprop_go_next_point(&t);
        if (goprop_null_tuple(&t) || !t.x || !t.y || !t.z) {
            // With missing-data gaps on, a skipped point closes the open row by passing the last
            // good point with GSURF_ROW; with no open row nothing is added.
            if (mgaps && open) {
                gsurf_GAddSurfacePoint(surface, last, count, GSURF_ROW);
                count = 0;
                open = false;
            }
            continue;
        }
        // In the plane of the map: x across, z up, the value last.
        last[0] = gk_through(fx, *t.x);
        last[1] = gk_through(fz, *t.z);
        last[2] = gk_through(fy, *t.y);
        // With end gaps on, a point that ends a row is added as the row mark rather than as a
        // point, and the count restarts.
        if ((t.status & GT_S_ROW_END) && agaps) {
            gsurf_GAddSurfacePoint(surface, last, count, GSURF_ROW);
            count = 0;
            open = false;
        } else {
            gsurf_GAddSurfacePoint(surface, last, count, GSURF_POINT);
            count++;
            open = true;
        }
    }
    return surface;
}

// Destroys the surface after drawing, so it must not be used afterwards.
void gz_draw_surface(GCanvasRecord *canvas, GSurface *surface, bool markers)
{
    if (!surface)
        return;
    GSurfaceModes sm{};
    sm.style = 0;
    gsurf_GSetSurfaceModes(canvas, GSUM_STYLE, &sm);
    if (markers)
        gsurf_GDraw2DMarkerSurface(canvas, surface);
    else
        gsurf_GDrawSurface(canvas, surface);
    gsurf_GDestroySurface(surface);
}

namespace {

// Calls f(x, y, z, tuple) for each point of the dataset with all three
// values, in world coordinates, within `only` when given.
template <class F>
void each_point(GoTupleReader reader, int dataset, ScaleProc fx, ScaleProc fy, ScaleProc fz, const GzExtent *only,
                F f)
{
    GoTuple t{};
    t.dataset = dataset;
    for (;;) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        goprop_go_next_point(&t);
        if (goprop_null_tuple(&t) || !t.x || !t.y || !t.z)
            continue;
        const double x = gk_through(fx, *t.x), y = gk_through(fy, *t.y), z = gk_through(fz, *t.z);
        // Bounds are inclusive; the test is written negated so that a NaN position is also
        // skipped.
        if (only && !(x >= only->x0 && x <= only->x1 && z >= only->z0 && z <= only->z1))
            continue;
        // A callback that returns false ends the walk early.
        if (!f(x, y, z, t))
            break;
    }
}

constexpr long MOST_NODES = 512;

// The fewest nodes (3 .. MOST_NODES) over [from, from + span] that put every
// position on a node, as binning method 0 reads a node; 0 when none do.
long fitting_nodes(std::vector<double> at, double from, double span)
{
    // Sorted and deduplicated so that each distinct position is tested once per count.
    std::sort(at.begin(), at.end());
    at.erase(std::unique(at.begin(), at.end()), at.end());
    for (long n = 3; n <= MOST_NODES; n++) {
        const double step = span / static_cast<double>(n - 1);
        const bool all = std::all_of(at.begin(), at.end(), [&](double p) {
            const double a = (p - from) / step;
            // The tolerance is in steps: positions 0, 2.5 and 5 over span 10 from 0 fail n 3 (0.5
            // step) and n 4 (0.75 step) and fit n 5 (step 2.5), so 5 is returned.
            return std::fabs(a - std::round(a)) < 1e-5;
        });
        if (all)
            return n;
    }
    return 0;
}

}  // namespace

bool gz_fill_grid(GoGraph *, GCanvasRecord *canvas, GoTupleReader reader, int dataset, GGrid *grid, ScaleProc fx,
                  ScaleProc fy, ScaleProc fz, GzSums *sums, const GzExtent *only,
                  GzRefused *refused)
{
    int code = 0;
    GzRefused why;
    // Adding stops at the first point the grid refuses; sums cover only the points added before
    // it, the first of them seeding minimum and maximum.
    each_point(reader, dataset, fx, fy, fz, only, [&](double x, double y, double z, const GoTuple &t) {
        code = ggrid_GAddGridPoint(canvas, grid, x, y, z);
        if (code != 0) {
            // Any refusal other than -2 is reported as -1; the position is the point's own, before
            // the scale procedures.
            why = GzRefused{code == -2 ? -2 : -1, *t.x, *t.z, grid->nx, grid->nz, 0, 0};
            return false;
        }
        if (sums) {
            sums->minimum = sums->n == 0 ? y : std::min(sums->minimum, y);
            sums->maximum = sums->n == 0 ? y : std::max(sums->maximum, y);
            sums->sum += y;
            sums->squares += y * y;
            sums->n++;
        }
        return true;
    });
    if (code == 0)
        return true;
    // Only for a refusal of -2 is the dataset read a second time, with the same extent filter, to
    // find node counts that would place every point.
    if (why.code == -2) {
        // The node counts over the same extent that would take every point.
        std::vector<double> xs, zs;
        each_point(reader, dataset, fx, fy, fz, only, [&](double x, double, double z, const GoTuple &) {
            xs.push_back(x);
            zs.push_back(z);
            return true;
        });
        why.fit_nx = fitting_nodes(xs, grid->x0, grid->dx * (grid->nx - 1));
        why.fit_nz = fitting_nodes(zs, grid->z0, grid->dz * (grid->nz - 1));
    }
    if (refused)
        *refused = why;
    return false;
}

void gz_show_refused(const GzRefused &refused)
{
    char x[40], z[40];
    snprintf(x, sizeof x, "%.6g", refused.x);
    snprintf(z, sizeof z, "%.6g", refused.z);
    char grid[48], fit[48];
    snprintf(grid, sizeof grid, "%ld x %ld", refused.nx, refused.nz);
    snprintf(fit, sizeof fit, "%ld x %ld", refused.fit_nx, refused.fit_nz);
    // A refusal other than -2 names only the point; a -2 names the grid and the fitting counts
    // when both axes have one, else only the grid.
    if (refused.code != -2)
        go_show_error(GK_GRID_OUTSIDE, x, z);
    else if (refused.fit_nx > 0 && refused.fit_nz > 0)
        go_show_error(GK_GRID_REFUSED, x, z, grid, fit);
    else
        go_show_error(GK_GRID_FITS_NONE, x, z, grid);
}

bool gz_check_in_range(double minimum, double maximum, double value, long cells)
{
    cells = std::max(cells, 2L);
    // Accepts values up to one step past the last node, the last cell; with minimum 0, maximum 10
    // and 11 cells, values up to 11 pass. Fewer than 2 cells are taken as 2.
    return minimum <= value && value <= maximum + (maximum - minimum) / static_cast<double>(cells - 1);
}

GoTupleReader gz_reader(GoGraph *graph)
{
    const GoClass *cls = gomain_go_class(graph);
    auto reader =
        reinterpret_cast<GoTupleReader>(goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 1));
    // Falls back to goprop_triple_reader when the format sets no data procedure.
    return reader ? reader : goprop_triple_reader;
}

std::string gz_readout(const std::string &y, const std::string &x, const std::string &z)
{
    std::string out = vx_msgf(go_dy_nlsfd(), GK_XYZ_READOUT, y.c_str(), x.c_str(), z.c_str());
    // The read-out is cut to 80 characters.
    if (out.size() > 80)
        out.resize(80);
    return out;
}

namespace {

// A label of one read-out value under the axis's label format; a
// non-scalar x takes the dataset's text at that position (60 at most).
std::string label(GoGraph *g, int format_property, const DozColDesc *type, double value)
{
    const char *format = static_cast<const char *>(goprop_go_property(g, format_property, 0, 0));
    char text[GO_LABEL_TEXT] = "";
    gostd_std_get_label(g, format ? format : "", type, value, 0, text);
    return text;
}

}  // namespace

int gz_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                   const DozColDesc **ytype, char *text)
{
    // Static, so each call overwrites the values handed out by the one before.
    static double triple[3];
    if (values)
        *values = nullptr;
    if (!graph || !graph->canvas)
        return 0;
    GGrid *grid = ggrid_GGetCachedGrid(graph->canvas);
    // Without a cached grid there is nothing to read out, and a clamp of -1 is refused outright.
    if (!grid || clamp == -1)
        return 0;
    double *pair = nullptr;
    if (!gostd_std_input_graph(graph, point, clamp, &pair, xtype, ytype, text) || !text || !point)
        return 0;
    double w[2];
    gofill_go_map_to_world(graph->canvas, point, w);
    double x = w[0], z = w[1], y = 0;
    const double xlast = grid->x0 + grid->dx * (grid->nx - 1), zlast = grid->z0 + grid->dz * (grid->nz - 1);
    if (!gz_check_in_range(grid->x0, xlast, x, grid->nx) || !gz_check_in_range(grid->z0, zlast, z, grid->nz) ||
        GGridGetYValue(graph->canvas, grid, &x, &z, &y, 1) != 0) {
        // Outside the grid, or where the grid gives no value, the text is blanked but the call
        // still returns 1.
        strcpy(text, "  ");
        return 1;
    }
    // The cell's node, back through the axes' reverse procedures.
    x = gk_through(scale_GGetReverseScaleProc(&graph->xblock.scale), x);
    y = gk_through(scale_GGetReverseScaleProc(&graph->yblock.scale), y);
    z = gk_through(scale_GGetReverseScaleProc(&graph->zblock.scale), z);
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    const std::string out = gz_readout(label(graph, GP_YLABELFORMAT, yt, y), label(graph, GP_XLABELFORMAT, xt, x),
                                       label(graph, GP_ZLABELFORMAT, zt, z));
    strcpy(text, out.c_str());
    triple[0] = x;
    triple[1] = y;
    triple[2] = z;
    if (values)
        *values = triple;
    return 1;
}
