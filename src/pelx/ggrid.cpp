// Grids from scattered data: the grid modes of a canvas and its cached
// grid, creating a grid and gathering points on its nodes, completing it
// by one of five methods, and reading values back.

#include "ggridhook.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The default block allocator; ggrid_block_alloc starts out pointing here.
void *default_alloc(long size) { return vx_malloc(size, 0); }

// Points and completion work on the overlay rows when the overlay flag is set and those rows
// exist, otherwise on values.
GGridCell **working(const GGrid *g) { return g->overlay_flag && g->overlay ? g->overlay : g->values; }

// A node counts as filled when its weight is nonzero; gathered and completed nodes carry weight 1.
bool filled(const GGridCell &c) { return c.weight != 0.0; }

// Node index of a position under method 0: the position must lie on a
// node to within a hundred-thousandth of a step.
bool on_node(double a, long *node)
{
    // For a = 3.000004 the fraction truncates to 0 and the node is 3. For a = 2.999995 it
    // truncates to 99999 and the node is again 3. For a = 2.5 it is 50000, and the position is
    // rejected.
    double t = std::trunc(a);
    double f = std::trunc((a - t) * 100000.0);
    if (f == 0.0)
        *node = static_cast<long>(t);
    else if (f == 99999.0)
        *node = static_cast<long>(t) + 1;
    else
        return false;
    return true;
}

// floor(v + 0.5) for a position already known to lie within a grid's band.
long nearest(double v)
{
    double h = v + 0.5;
    long t = static_cast<long>(h);
    // The cast truncates toward zero, so negative values are corrected downward: v = -0.8 gives h
    // = -0.3 and t = 0, so the result is -1, which the caller then rejects.
    return static_cast<double>(t) > h ? t - 1 : t;
}

// A bilinear share's fraction, snapped to the patch's corners.
double snap(double f) { return f > 0.99999 ? 1.0 : f < 0.00001 ? 0.0 : f; }

void spread(const GGrid *g, GGridCell **w, long i, long k, double x, double z, double v)
{
    // A point rounded to the last node uses the patch before it, so i + 1 and k + 1 stay inside
    // the grid.
    if (i == g->nx - 1)
        i--;
    if (k == g->nz - 1)
        k--;
    double fx = snap((x - (g->x0 + static_cast<double>(i) * g->dx)) / g->dx);
    double fz = snap((z - (g->z0 + static_cast<double>(k) * g->dz)) / g->dz);
    const struct {
        long di, dk;
        double share;
    } corners[4] = {{0, 0, (1 - fx) * (1 - fz)}, {1, 0, fx * (1 - fz)}, {1, 1, fx * fz}, {0, 1, (1 - fx) * fz}};
    for (const auto &c : corners) {
        GGridCell &cell = w[i + c.di][k + c.dk];
        cell.value += c.share * v;
        cell.weight += c.share;
    }
}

// The working counts of aggregations 4 and 5, made when the grid has none.
bool counts(GGrid *g)
{
    // A masked grid refuses these aggregations with error 3, 22. aux is allocated only when it is
    // missing, and a failed allocation yields false.
    if (g->mask_flag) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return false;
    }
    if (!g->aux)
        g->aux = ggrid_GAllocRows(g->nx, g->nz);
    return g->aux != nullptr;
}

void gather(GGrid *g, GGridCell **w, long i, long k, double v, int aggregation)
{
    GGridCell &c = w[i][k];
    switch (aggregation) {
    case GAGG_MIN:
    case GAGG_MAX:
        // Weight 1 marks a node that already holds a value. The first point therefore replaces
        // whatever was there, and later points keep the minimum or maximum.
        if (c.weight != 1.0)
            c = GGridCell{v, 1.0};
        else
            c.value = aggregation == GAGG_MIN ? std::min(c.value, v) : std::max(c.value, v);
        break;
    case GAGG_MEAN:
        c.value += v;
        c.weight += 1.0;
        break;
    case GAGG_RANGE: {
        // Until the grid is finalised, value holds the maximum and weight holds the minimum, with
        // an aux value of 1 marking the node as seen.
        GGridCell &n = g->aux[i][k];
        if (n.value != 1.0) {
            c = GGridCell{v, v};
            n.value = 1.0;
        } else {
            c.value = std::max(c.value, v);
            c.weight = std::min(c.weight, v);
        }
        break;
    }
    case GAGG_VARIANCE:
        // Value sums the squares, weight sums the values, and aux counts the points.
        c.value += v * v;
        c.weight += v;
        g->aux[i][k].value += 1.0;
        break;
    case GAGG_COUNT:
        // Count and sum fix the weight at 1 so that the node counts as filled.
        c.value += 1.0;
        c.weight = 1.0;
        break;
    case GAGG_SUM:
        c.value += v;
        c.weight = 1.0;
        break;
    default: break;
    }
}

// Gathered sums into values.  Ranges and variances read their counts from
// aux, which a grid completed before no longer has for them.
void finalise(const GGrid *g, GGridCell **w, int aggregation)
{
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++) {
            GGridCell &c = w[i][k];
            switch (aggregation) {
            case GAGG_SPREAD:
            case GAGG_MEAN:
                // Spread and mean become a weighted average; a node with no weight stays empty.
                if (c.weight != 0.0)
                    c.value /= c.weight;
                break;
            case GAGG_RANGE:
                if (g->aux && g->aux[i][k].value != 0.0)
                    c = GGridCell{c.value - c.weight, 1.0};
                break;
            case GAGG_VARIANCE:
                if (g->aux && g->aux[i][k].value != 0.0) {
                    double n = g->aux[i][k].value, mean = c.weight / n;
                    // Population variance: values 1, 2 and 3 give 14 / 3 - 2 * 2, about 0.667.
                    c = GGridCell{c.value / n - mean * mean, 1.0};
                }
                break;
            default: break;
            }
        }
}

short empty_left(const GGrid *g)
{
    // Returns -2 as soon as one node is found empty, and 0 when all nodes are filled.
    GGridCell **w = working(g);
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++)
            if (!filled(w[i][k]))
                return -2;
    return 0;
}

bool any_filled(const GGrid *g)
{
    GGridCell **w = working(g);
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++)
            if (filled(w[i][k]))
                return true;
    return false;
}

// The square ring of index distance e around (i, k), walked from
// (i-e, k+e) along rising x, falling z, falling x and rising z back to the
// start, which is visited twice.  Positions outside the grid are skipped.
template <class Visit> void ring(const GGrid *g, long i, long k, long e, Visit visit)
{
    // Only nodes inside the grid are visited, so rings near an edge are partial. Around (5, 5) at
    // e = 1 the walk makes nine visits, with (4, 6) visited twice.
    auto at = [&](long a, long b) {
        if (a >= 0 && a < g->nx && b >= 0 && b < g->nz)
            visit(a, b);
    };
    for (long a = i - e; a <= i + e; a++)
        at(a, k + e);
    for (long b = k + e - 1; b >= k - e; b--)
        at(i + e, b);
    for (long a = i + e - 1; a >= i - e; a--)
        at(a, k - e);
    for (long b = k - e + 1; b <= k + e; b++)
        at(i - e, b);
}

// The last ring a search looks at: the first distance beyond both sizes.
bool last_ring(const GGrid *g, long e) { return e > g->nx && e > g->nz; }

int complete_check(GGrid *g) { return empty_left(g); }

int complete_nearest(GGrid *g)
{
    if (!any_filled(g))
        return -2;
    GGridCell **w = working(g);
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++) {
            if (filled(w[i][k]))
                continue;
            // Nodes filled earlier in the scan count as filled for later ones, so the result
            // depends on the order of i and then k.
            for (long e = 1;; e++) {
                double sum = 0.0;
                long n = 0;
                ring(g, i, k, e, [&](long a, long b) {
                    if (filled(w[a][b])) {
                        sum += w[a][b].value;
                        n++;
                    }
                });
                // The node takes the mean of the filled nodes on the nearest ring that holds any.
                // A filled start node of that ring counts twice.
                if (n > 0) {
                    w[i][k] = GGridCell{sum / static_cast<double>(n), 1.0};
                    break;
                }
                // On a 10 by 4 grid the search stops after e = 11, by which point the rings have
                // reached every node.
                if (last_ring(g, e))
                    break;
            }
        }
    return empty_left(g);
}

int complete_propagate(GGrid *g)
{
    if (!any_filled(g))
        return -2;
    GGridCell **w = working(g);
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++) {
            if (filled(w[i][k]))
                continue;
            double W = 0.0, T = 0.0;
            for (long e = 1;; e++) {
                bool small = false;
                ring(g, i, k, e, [&](long a, long b) {
                    if (!filled(w[a][b]))
                        return;
                    double di = static_cast<double>(a - i), dk = static_cast<double>(b - k);
                    // Shares fall with the fourth power of the index offsets: a neighbour at (1,
                    // 0) gets 1, and one at (2, 1) gets 1/17. The small constant keeps the
                    // denominator nonzero.
                    double share = 1.0 / (1e-30 + di * di * di * di + dk * dk * dk * dk);
                    W += share;
                    T += share * w[a][b].value;
                    // W and T carry over from ring to ring. The search ends after the ring in
                    // which some share falls below 1% of the running W.
                    if (share / W < 0.01)
                        small = true;
                });
                if (small || last_ring(g, e))
                    break;
            }
            // A node with no filled neighbour within reach stays empty, and empty_left reports it.
            if (W > 0.0)
                w[i][k] = GGridCell{T / W, 1.0};
        }
    return empty_left(g);
}

// Completes one line of nodes (a column when along_x is false) through
// its filled nodes when it has three or more; 1 when it had fewer, -1 when
// memory ran out.
int complete_line(GGrid *g, long line, bool along_x, bool spline, double *in, GVector *out)
{
    // Each filled node becomes a triple (position, value, 0) in in. out receives n triples, one
    // per node, whose second entry is the new value.
    GGridCell **w = working(g);
    long n = along_x ? g->nx : g->nz;
    double origin = along_x ? g->x0 : g->z0, step = along_x ? g->dx : g->dz;
    long m = 0;
    for (long j = 0; j < n; j++) {
        const GGridCell &c = along_x ? w[j][line] : w[line][j];
        if (!filled(c))
            continue;
        in[3 * m] = origin + static_cast<double>(j) * step;
        in[3 * m + 1] = c.value;
        in[3 * m + 2] = 0.0;
        m++;
    }
    // Fewer than three filled nodes leave the line untouched.
    if (m < 3)
        return 1;
    GVector input{GV_DOUBLE, 0, 3, m, {in, nullptr, nullptr}};
    int r = spline ? ginterp_GSplineComplete(&input, origin, 0.0, step, n, out)
                   : ginterp_GLinearComplete(&input, origin, 0.0, step, n, out);
    if (r != 0)
        return -1;
    const double *p = static_cast<const double *>(out->data[0]);
    // Every node of the line is overwritten with weight 1, filled nodes included.
    for (long j = 0; j < n; j++)
        (along_x ? w[j][line] : w[line][j]) = GGridCell{p[3 * j + 1], 1.0};
    return 0;
}

// Columns first; rows only when a column had too few filled nodes.
int complete_lines(GGrid *g, bool spline)
{
    long n = std::max(g->nx, g->nz);
    // Both buffers hold three doubles per node of the longer axis, which is enough for any line; a
    // failed allocation returns -1.
    GBlock<double> in(3 * n), result(3 * n);
    if (!in || !result)
        return -1;
    GVector out{GV_DOUBLE, 0, 3, 0, {result.get(), nullptr, nullptr}};
    bool rows = false;
    for (long i = 0; i < g->nx; i++) {
        int r = complete_line(g, i, false, spline, in.get(), &out);
        if (r < 0)
            return -1;
        rows = rows || r == 1;
    }
    // The row pass sees the values that the column pass wrote.
    for (long k = 0; rows && k < g->nz; k++)
        if (complete_line(g, k, true, spline, in.get(), &out) < 0)
            return -1;
    return empty_left(g);
}

int complete_bilinear(GGrid *g) { return complete_lines(g, false); }
int complete_bicubic(GGrid *g) { return complete_lines(g, true); }

// The discrete flag is ignored, so bicubic reads are always continuous.
int bicubic_reader(const GGrid *g, double x, double z, double *y, int) { return ggrid_GBicubicValue(g, x, z, y); }

// Cell of a position along one axis: within the nodes (the last node
// taking the last patch with fraction 1), or, for a discrete read, up to
// the far edge of the last node's cell.
bool locate(double origin, double step, long n, double v, bool discrete, long *index, double *fraction)
{
    if (!std::isfinite(v))
        return false;
    // With origin 0, step 2 and n 5, continuous reads accept 0 to 8 and discrete reads accept 0 to
    // 10. A continuous v = 8 gives index 3 with fraction 1, and a discrete v = 9.5 gives index 4.
    double last = origin + static_cast<double>(discrete ? n : n - 1) * step;
    if (v < origin || v > last)
        return false;
    double a = (v - origin) / step;
    if (discrete) {
        *index = std::min(static_cast<long>(std::floor(a)), n - 1);
        *fraction = 0.0;
    } else {
        a = std::min(a, static_cast<double>(n - 1));
        *index = std::min(static_cast<long>(std::floor(a)), n - 2);
        *fraction = a - static_cast<double>(*index);
    }
    return true;
}

// The colour-map range of a grid's own values, when it has any.
void own_range(GCanvasRecord *canvas, const GGrid *g)
{
    GGridCell **w = working(g);
    double lo = INFINITY, hi = -INFINITY;
    for (long i = 0; i < g->nx; i++)
        for (long k = 0; k < g->nz; k++)
            if (filled(w[i][k])) {
                lo = std::fmin(lo, w[i][k].value);
                hi = std::fmax(hi, w[i][k].value);
            }
    // lo above hi means no node was filled, so the colour map is left alone.
    if (lo > hi)
        return;
    GColourMapModes m = canvas->colourmap;
    m.datamin = lo;
    m.datamax = hi;
    // Only datamin and datamax are set; the other modes come from the canvas copy.
    gcolval_GSetColourMapModes(canvas, GCMM_DATAMIN | GCMM_DATAMAX, &m);
}

// Patch centres into aux where it has no weight, or aux released.
int patch_centres(GCanvasRecord *canvas, GGrid *g)
{
    // Without patch centres, or with an overlay, aux is released and mask_flag is cleared.
    if (!canvas->grid.patch_centres || g->overlay_flag) {
        ggrid_GFreeRows(g->aux);
        g->aux = nullptr;
        g->mask_flag = 0;
        return 0;
    }
    if (!g->aux && !(g->aux = ggrid_GAllocRows(g->nx, g->nz)))
        return -1;
    GGridCell **v = g->values;
    // Each of the (nx - 1)(nz - 1) patches whose aux weight is zero gets the mean of its four
    // corner values: corners 1, 2, 3 and 6 give 3.
    for (long i = 0; i + 1 < g->nx; i++)
        for (long k = 0; k + 1 < g->nz; k++)
            if (g->aux[i][k].weight == 0.0)
                g->aux[i][k].value = 0.25 * (v[i][k].value + v[i + 1][k].value + v[i][k + 1].value + v[i + 1][k + 1].value);
    return 0;
}

}  // namespace

// Grid records and row blocks come from this pointer and are released with vx_free, so a
// replacement must hand out memory that vx_free accepts.
void *(*ggrid_block_alloc)(long size) = default_alloc;

// Indexed by the canvas grid method: check, nearest, propagate, bilinear lines and bicubic lines,
// each pairing a reader with a completion.
const GGridMethod GridMethods[GGRID_METHODS] = {
    {ggrid_GBilinearValue, complete_check},    {ggrid_GBilinearValue, complete_nearest},
    {ggrid_GBilinearValue, complete_propagate}, {ggrid_GBilinearValue, complete_bilinear},
    {bicubic_reader, complete_bicubic},
};

GGridCell **ggrid_GAllocRows(long nx, long nz)
{
    // Allocates one pointer array and one contiguous block. Row i starts at i * nz, so rows[0] is
    // the block, which ggrid_GFreeRows relies on.
    auto **rows = static_cast<GGridCell **>(ggrid_block_alloc(nx * static_cast<long>(sizeof(GGridCell *))));
    auto *block = rows ? static_cast<GGridCell *>(ggrid_block_alloc(nx * nz * static_cast<long>(sizeof(GGridCell))))
                       : nullptr;
    if (!rows || !block) {
        vx_free(rows);
        // A failed allocation registers error 4, 3.
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    // Zeroed cells have weight 0, so every node starts empty.
    memset(static_cast<void *>(block), 0, static_cast<size_t>(nx * nz) * sizeof(GGridCell));
    for (long i = 0; i < nx; i++)
        rows[i] = block + i * nz;
    return rows;
}

void ggrid_GFreeRows(GGridCell **rows)
{
    if (!rows)
        return;
    vx_free(rows[0]);
    vx_free(rows);
}

// ---- grid modes and the cached grid --------------------------------------

int ggrid_GSetGridModes(GCanvasRecord *canvas, uint64_t mask, const GGridModes *modes)
{
    // Only fields whose mask bit is set change. Setting the cached grid replaces the pointer
    // without destroying the old grid.
    if (!canvas || !modes)
        return -1;
    GGridModes &g = canvas->grid;
    if (mask & GGM_METHOD) g.method = modes->method;
    if (mask & GGM_LOCK) g.line_colour_lock = modes->line_colour_lock;
    if (mask & GGM_CACHED) g.cached = modes->cached;
    if (mask & GGM_CENTRES) g.patch_centres = modes->patch_centres;
    if (mask & GGM_AGGREGATION) g.aggregation = modes->aggregation;
    return 0;
}

int ggrid_GGetGridModes(GCanvasRecord *canvas, GGridModes *modes)
{
    if (!canvas || !modes)
        return -1;
    *modes = canvas->grid;
    return 0;
}

int ggrid_GSetDefaultGridModes(GCanvasRecord *canvas)
{
    if (!canvas)
        return -1;
    // The cached grid is destroyed before the modes are reset, because the reset clears its
    // pointer.
    ggrid_GDestroyCanvasGrid(canvas);
    canvas->grid = GGridModes{0, 0, GGRID_PROPAGATE, GAGG_SPREAD, nullptr};
    return 0;
}

int ggrid_GCacheGrid(GCanvasRecord *canvas, GGrid *grid)
{
    if (!canvas)
        return -1;
    // A grid already cached here is not destroyed.
    canvas->grid.cached = grid;
    return 0;
}

GGrid *ggrid_GGetCachedGrid(GCanvasRecord *canvas) { return canvas ? canvas->grid.cached : nullptr; }

int ggrid_GDestroyCanvasGrid(GCanvasRecord *canvas)
{
    if (!canvas)
        return -1;
    ggrid_GDestroyGrid(canvas->grid.cached);
    canvas->grid.cached = nullptr;
    return 0;
}

// ---- life of a grid --------------------------------------------------------

GGrid *ggrid_GCreateGrid(double x0, double dx, long nx, double z0, double dz, long nz)
{
    // Checks the point one step beyond the last node on each axis, as well as both origins.
    bool finite = std::isfinite(x0 + static_cast<double>(nx) * dx) && std::isfinite(z0 + static_cast<double>(nz) * dz) &&
                  std::isfinite(x0) && std::isfinite(z0);
    // Sizes run from 2 to INT16_MAX because they are stored in 16 bits. Steps are tested as !(d >
    // 0) so that NaN fails, and bad arguments register error 3, 22.
    if (nx < 2 || nz < 2 || nx > INT16_MAX || nz > INT16_MAX || !(dx > 0.0) || !(dz > 0.0) || !finite) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return nullptr;
    }
    auto *g = static_cast<GGrid *>(ggrid_block_alloc(static_cast<long>(sizeof(GGrid))));
    if (!g) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    *g = GGrid{static_cast<int16_t>(nx), static_cast<int16_t>(nz), x0, dx, z0, dz, nullptr, nullptr, nullptr, 0, 0, 0};
    g->values = ggrid_GAllocRows(nx, nz);
    // aux is made together with the grid, so counts for range and variance are ready. If either
    // set of rows fails, everything allocated so far is freed.
    g->aux = g->values ? ggrid_GAllocRows(nx, nz) : nullptr;
    if (!g->aux) {
        ggrid_GFreeRows(g->values);
        vx_free(g);
        return nullptr;
    }
    return g;
}

int ggrid_GDestroyGrid(GGrid *grid)
{
    if (!grid)
        return -1;
    ggrid_GFreeRows(grid->aux);
    ggrid_GFreeRows(grid->values);
    // The overlay rows are freed only when the flag says the grid holds them.
    if (grid->overlay_flag)
        ggrid_GFreeRows(grid->overlay);
    vx_free(grid);
    return 0;
}

int ggrid_GAddGridPoint(GCanvasRecord *canvas, GGrid *grid, double x, double y, double z)
{
    if (!canvas || !grid || !grid->values || !std::isfinite(y))
        return -1;
    // A band one step wide around the nodes; written so that NaN and
    // infinite positions fail it too.
    const GGrid &g = *grid;
    if (!(x >= g.x0 - g.dx && x <= g.x0 + (g.nx - 1) * g.dx + g.dx && z >= g.z0 - g.dz &&
          z <= g.z0 + (g.nz - 1) * g.dz + g.dz))
        return -1;
    // a and b are positions measured in steps from the origin.
    double a = (x - g.x0) / g.dx, b = (z - g.z0) / g.dz;
    long i, k;
    if (canvas->grid.method == GGRID_CHECK) {
        // Under the check method an off-node position returns -2; the other methods snap the
        // position to the nearest node.
        if (!on_node(a, &i) || !on_node(b, &k))
            return -2;
    } else {
        i = nearest(a);
        k = nearest(b);
    }
    // Rounding in the outer band can give -1 or nx, and these are rejected here.
    if (i < 0 || i >= g.nx || k < 0 || k >= g.nz)
        return -1;
    int aggregation = canvas->grid.aggregation;
    if ((aggregation == GAGG_RANGE || aggregation == GAGG_VARIANCE) && !counts(grid))
        return -1;
    GGridCell **w = working(grid);
    if (aggregation == GAGG_SPREAD)
        spread(grid, w, i, k, x, z, y);
    else
        gather(grid, w, i, k, y, aggregation);
    // Clearing finished makes the next completion finalise the gathered sums.
    grid->finished = 0;
    return 0;
}

short ggrid_GCompleteGrid(GCanvasRecord *canvas, GGrid *grid, unsigned char *range_changed)
{
    unsigned char ignored;
    unsigned char &changed = range_changed ? *range_changed : ignored;
    // Starts at 1, so an early failure reports the range as changed.
    changed = 1;
    if (!canvas || !grid || !grid->values)
        return -1;
    const GGridModes m = canvas->grid;
    if (m.method >= GGRID_METHODS) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return -1;
    }
    // A grid completed before keeps its values: completing it again (after
    // a change of colour map) only fills and measures it.
    if (!grid->finished)
        finalise(grid, working(grid), m.aggregation);
    grid->finished = 1;
    // For aggregations from GAGG_RANGE through GAGG_SUM in enum order, the colour-map range is set
    // from the grid's own values below.
    changed = m.aggregation >= GAGG_RANGE && m.aggregation <= GAGG_SUM ? 1 : 0;
    int r = GridMethods[m.method].complete(grid);
    // Only -1 from the completion counts as a failure. A -2 (nodes left empty) is returned after
    // the centres and range have been updated.
    if (r == -1 || patch_centres(canvas, grid) != 0)
        return -1;
    if (changed)
        own_range(canvas, grid);
    return static_cast<short>(r);
}

int ggrid_GGetGridSize(const GGrid *grid, long *nx, long *nz)
{
    if (!grid)
        return -1;
    *nx = grid->nx;
    *nz = grid->nz;
    return 0;
}

// ---- reading ---------------------------------------------------------------

int ggrid_GBilinearValue(const GGrid *g, double x, double z, double *y, int discrete)
{
    long i, k;
    double fx, fz;
    if (!g || !g->values || !locate(g->x0, g->dx, g->nx, x, discrete, &i, &fx) ||
        !locate(g->z0, g->dz, g->nz, z, discrete, &k, &fz))
        return -1;
    GGridCell **v = g->values;
    // Reads values, never the overlay. A discrete read returns the node at the cell's low corner.
    if (discrete) {
        *y = v[i][k].value;
        return 0;
    }
    *y = (1 - fx) * (1 - fz) * v[i][k].value + fx * (1 - fz) * v[i + 1][k].value + fx * fz * v[i + 1][k + 1].value +
         (1 - fx) * fz * v[i][k + 1].value;
    return 0;
}

int ggrid_GBicubicValue(const GGrid *g, double x, double z, double *y)
{
    long i, k;
    double fx, fz;
    // locate serves only as a range check here; the spline evaluation writes y into point[1].
    if (!g || !locate(g->x0, g->dx, g->nx, x, false, &i, &fx) || !locate(g->z0, g->dz, g->nz, z, false, &k, &fz))
        return -1;
    double point[3] = {x, 0.0, z};
    GVector v{GV_DOUBLE, 0, 3, 1, {point, nullptr, nullptr}};
    if (ginterp_GEvaluateWithSpline(g, &v) != 0)
        return -1;
    *y = point[1];
    return 0;
}

int GGridGetYValue(GCanvasRecord *canvas, const GGrid *grid, double *x, double *z, double *y, int discrete)
{
    // Returns 1 on failure and 0 on success.
    if (!canvas || !grid || !x || !z || !y)
        return 1;
    if (!discrete) {
        int method = canvas->grid.method;
        if (method >= GGRID_METHODS)
            return 1;
        return GridMethods[method].reader(grid, *x, *z, y, 0) == 0 ? 0 : 1;
    }
    if (ggrid_GBilinearValue(grid, *x, *z, y, 1) != 0)
        return 1;
    // After a discrete read, x and z move to the cell's low node: with x0 0 and dx 2, x = 5.3
    // becomes 4.
    long i = std::min(static_cast<long>(std::floor((*x - grid->x0) / grid->dx)), grid->nx - 1L);
    long k = std::min(static_cast<long>(std::floor((*z - grid->z0) / grid->dz)), grid->nz - 1L);
    *x = grid->x0 + static_cast<double>(i) * grid->dx;
    *z = grid->z0 + static_cast<double>(k) * grid->dz;
    return 0;
}
