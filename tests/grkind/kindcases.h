// The chart kinds' shared cases: per kind the demo database's query, the
// properties it is shown with, and where its figure must show the data
// (probes in world coordinates) for the pictures of the display window,
// paper and image files to be checked alike.
#pragma once

#include "gomain.h"
#include "gopolgeo.h"
#include "grkind.h"
#include "goprop.h"
#include "gsscale.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <functional>
#include <vector>

namespace kindcase {

inline double forward(GoAxisBlock &b, double v)
{
    const ScaleProc p = scale_GGetForwardScaleProc(&b.scale);
    return p ? p(v) : v;
}

inline double origin(GoAxisBlock &b)
{
    double o = 0;
    scale_GetOrg(&b.scale, &o);
    return forward(b, o);
}

// One row of the data as the kind reads it: x, y and z in world
// coordinates, with the missing values marked.
struct Row {
    double x = 0, y = 0, z = 0;
    bool missing = false;
};

inline std::vector<Row> rows_of(GoGraph *g)
{
    const GoClass *c = gomain_go_class(g);
    auto reader = reinterpret_cast<GoTupleReader>(goprop_go_property(g, GP_DATAFUNC, c->datafunc_qualifier, 1));
    std::vector<Row> out;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    GoTuple t{};
    t.dataset = g->first;
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        Row r;
        r.missing = goprop_null_tuple(&t) != 0;
        r.x = t.x ? forward(g->xblock, *t.x) : 0;
        r.y = t.y ? forward(g->yblock, *t.y) : 0;
        r.z = t.z ? forward(g->yblock, *t.z) : 0;
        out.push_back(r);
    }
    goprop_go_tuple_autoinc(was);
    return out;
}

inline double half_slot(GoGraph *g, int mode)
{
    double xs = 0, ys = 0;
    gostat_go_get_non_scalar_shift(g, &g->xblock, &g->yblock, mode, &xs, &ys, nullptr, nullptr);
    return mode == GO_AXES_CATEGORY_X ? xs : ys;
}

// What a probe must find: the series colour, any colour but the
// background (a shaded surface, lit), or a colour given as 0xRRGGBB.
constexpr long SERIES_COLOUR = -1, PAINTED = -2;

// Where a row's figure must show the series colour (and, for a missing
// value of a bar, the background).  A 3-D graph's probe is a point of its
// world volume: z set (y is the vertical).
struct Probe {
    double x, y;
    bool data;
    double z = NAN;
    long colour = SERIES_COLOUR;
    bool mapped = false;  // the data in a colour of the colour map, not the series colour
};

// A probe's place on the graph's canvas in device units, through the 3-D
// view for a point of the world volume.
inline std::array<int, 2> device(GoGraph *g, const Probe &p)
{
    double w[3] = {p.x, p.y, p.z};
    const bool volume = !std::isnan(p.z);
    GVector in{GV_DOUBLE, 0, static_cast<unsigned char>(volume ? 3 : 2), 1, {w, nullptr, nullptr}}, out{};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_WC, GCS_DC, &in, &out), 0);
    std::array<int, 2> at{-1, -1};
    if (out.type == GV_SHORT && out.data[0]) {
        const short *o = static_cast<const short *>(out.data[0]);
        at = {o[0], o[1]};
    }
    gvector_GFreeVectorData(&out);
    return at;
}

// The colour (0xRRGGBB) the device's colour map gives a value of the range
// [lo, hi], as an image of values maps it: colour k of n for the whole
// part of (v - lo) (n - 1) / (hi - lo).  The fraction left over goes to
// `edge` (near 0 or 1: a value at a step between two colours).
inline long map_colour(GoGraph *g, double v, double lo, double hi, double *edge = nullptr)
{
    const GColourMap *map = gstyle_GGetColourMap(g->canvas->device->tables[GT_COLOURMAPS], 0);
    const long n = map ? std::min<long>(glist_GGetListLen(map->colours), 256) : 0;
    if (n < 2 || !(hi > lo))
        return -1;
    const double at = (v - lo) * static_cast<double>(n - 1) / (hi - lo);
    const long k = std::clamp(static_cast<long>(std::floor(at)), 0L, n - 1);
    if (edge)
        *edge = at - std::floor(at);
    const GColour *c = gcolour_GGetColour(map->colours, k);
    return long(c->red >> 8) << 16 | long(c->green >> 8) << 8 | long(c->blue >> 8);
}

// The colours of the colour map in use (colour map 0), as 8-bit RGB.
inline std::vector<std::array<int, 3>> map_colours()
{
    std::vector<std::array<int, 3>> out;
    GColourMap *map = gstyle_GGetColourMap(nullptr, 0);
    if (!map || !map->colours)
        return out;
    for (long i = 0; i < GGetNumColoursIn(map->colours); i++)
        if (const GColour *k = gcolour_GGetColour(map->colours, i))
            out.push_back({k->red >> 8, k->green >> 8, k->blue >> 8});
    return out;
}

inline void set_limit(GoGraph *g, int property, const char *text) { goprop_go_set_property(g, property, 0, text); }

// A colour of the device's table (0xRRGGBB), -1 when it has none.
inline long device_colour(GoGraph *g, long index)
{
    const GColour *c = gcolour_GGetColour(g->canvas->device->tables[GT_COLOURS], index);
    if (!c)
        return -1;
    GColour copy = *c;
    if (copy.name[0])
        gcolour_GLookupColour(&copy, copy.name);
    return long(copy.red >> 8) << 16 | long(copy.green >> 8) << 8 | long(copy.blue >> 8);
}

// Whether two world points are at least `apart` device units from each
// other along x or y.
inline bool apart(GoGraph *g, double x1, double y1, double x2, double y2, int apart)
{
    const auto a = device(g, Probe{x1, y1, true}), b = device(g, Probe{x2, y2, true});
    return std::max(std::abs(a[0] - b[0]), std::abs(a[1] - b[1])) >= apart;
}

// The contour kind's probes over rows of values at whole x and z (the
// grid's nodes, one a point): at each level of the value axis the line
// crosses an edge between two neighbouring nodes whose values straddle the
// level where the values' straight interpolation reaches it.  Edges of the
// last row and column of cells are left out (no contour starts there), and
// crossings near a node (where its marker stands) too.
inline std::vector<Probe> crossing_probes(GoGraph *g, const std::vector<Row> &rows)
{
    std::vector<Probe> out;
    double nx = 0, nz = 0;
    for (const Row &r : rows) {
        nx = std::max(nx, r.x + 1);
        nz = std::max(nz, r.z + 1);
    }
    const long w = static_cast<long>(nx), h = static_cast<long>(nz);
    std::vector<double> v(static_cast<size_t>(w * h), NAN);
    for (const Row &r : rows)
        if (!r.missing && r.x >= 0 && r.z >= 0)
            v[static_cast<size_t>(std::lround(r.z) * w + std::lround(r.x))] = r.y;
    auto value = [&](long x, long z) { return v[static_cast<size_t>(z * w + x)]; };
    ScaleRec *s = &g->yblock.scale;
    double level = 0;
    if (scale_GetFirstDiv(s, &level) < 0)
        return out;
    const ScaleProc fy = scale_GGetForwardScaleProc(s);
    for (int n = 0; n <= scale_GetNumDivs(s); n++) {
        const double l = fy ? fy(level) : level;
        for (long z = 0; z + 1 < h; z++)
            for (long x = 0; x + 1 < w; x++)
                for (const auto [ex, ez] : {std::array<long, 2>{1, 0}, std::array<long, 2>{0, 1}}) {
                    if (x + ex > w - 2 || z + ez > h - 2)
                        continue;
                    const double a = value(x, z), b = value(x + ex, z + ez);
                    if (!((a <= l && l < b) || (b <= l && l < a)))
                        continue;
                    const double f = (l - a) / (b - a);
                    const double px = forward(g->xblock, static_cast<double>(x) + f * static_cast<double>(ex));
                    const double pz = forward(g->zblock, static_cast<double>(z) + f * static_cast<double>(ez));
                    if (apart(g, px, pz, forward(g->xblock, x), forward(g->zblock, z), 4) &&
                        apart(g, px, pz, forward(g->xblock, x + ex), forward(g->zblock, z + ez), 4))
                        out.push_back({px, pz, true});
                }
        if (scale_GetNextDiv(s, &level) < 0)
            break;
    }
    // A few dozen of them, spread over the levels.
    std::vector<Probe> some;
    const size_t step = std::max<size_t>(1, out.size() / 60);
    for (size_t i = 0; i < out.size(); i += step)
        some.push_back(out[i]);
    return some;
}

// The wafer-map case's wafer: centre (10, 10), diameter 20, the flat at
// the bottom (270 degrees, 20 either side), over dies of 1 x 1 whose cells
// reach from their node one step up and right.
constexpr double WAFER_CX = 10, WAFER_CZ = 10, WAFER_R = 10, FLAT_MIDDLE = 270, FLAT_HALF = 20;

// The wafer map's probes over the dies of the rows (x and z whole, y the
// value): each die's cell in the colour map's colour of its value (over
// the data's range), low in the cell, clear of its label; the label at
// the cell's centre in the label colour; an empty die whose cell lies
// wholly inside the circle in `wfmisscolour`; the background outside the
// circle where no die's cell or label reaches; the outline in the axis
// colour round the circle at every 15 degrees but across the flat, where
// no label (in the axis colour too, and wider than a die) reaches.  The
// flat's chord runs through the labels of the bottom row.
inline std::vector<Probe> wafer_probes(GoGraph *g, const std::vector<Row> &rows)
{
    std::vector<Probe> out;
    const double lo = g->yblock.min, hi = g->yblock.max;
    std::vector<std::array<double, 2>> dies;
    for (const Row &r : rows)
        if (!r.missing)
            dies.push_back({r.x, r.z});
    // Within a die's cell, or `margin` round it; beside a die's label.
    auto in_cell = [&](double x, double z, double margin) {
        return std::any_of(dies.begin(), dies.end(), [&](const auto &d) {
            return x > d[0] - margin && x < d[0] + 1 + margin && z > d[1] - margin && z < d[1] + 1 + margin;
        });
    };
    auto by_label = [&](double x, double z) {
        return std::any_of(dies.begin(), dies.end(), [&](const auto &d) {
            return std::fabs(x - d[0] - 0.5) < 1.8 && std::fabs(z - d[1] - 0.5) < 0.45;
        });
    };
    auto inside = [](double x, double z) { return std::hypot(x - WAFER_CX, z - WAFER_CZ) <= WAFER_R; };
    // The wafer's axes are linear: world coordinates are the data's.
    auto world = [](double x, double z, long colour) {
        Probe p{x, z, true};
        p.colour = colour;
        return p;
    };
    auto index = [g](int property) {
        const int *v = static_cast<const int *>(goprop_go_property(g, property, 0, 0));
        return v ? *v : 1;
    };
    const long miss = device_colour(g, index(GP_WFMISSCOLOUR)), axis = device_colour(g, index(GP_AXISCOLOUR));
    const long label = device_colour(g, index(GP_LABELCOLOUR) == -1 ? index(GP_AXISCOLOUR) : index(GP_LABELCOLOUR));
    for (const Row &r : rows) {
        double edge = 0;
        const long colour = map_colour(g, r.y, lo, hi, &edge);
        if (!r.missing && colour >= 0 && edge > 0.15 && edge < 0.85)
            out.push_back(world(r.x + 0.5, r.z + 0.2, colour));
    }
    for (const auto &d : dies)
        out.push_back(world(d[0] + 0.5, d[1] + 0.5, label));
    for (int x = 0; x < 20; x++)
        for (int z = 0; z < 20; z++)
            if (!in_cell(x + 0.5, z + 0.5, 0) && inside(x, z) && inside(x + 1, z) && inside(x, z + 1) &&
                inside(x + 1, z + 1))
                out.push_back(world(x + 0.5, z + 0.2, miss));
    // Outside the circle, clear of the outline, the dies' cells and labels.
    for (double x = 0.25; x < 20; x += 0.5)
        for (double z = 0.25; z < 20; z += 0.5)
            if (std::hypot(x - WAFER_CX, z - WAFER_CZ) > WAFER_R + 0.4 && !in_cell(x, z, 0.3) && !by_label(x, z)) {
                Probe p = world(x, z, SERIES_COLOUR);
                p.data = false;
                out.push_back(p);
            }
    auto at_angle = [](double degrees) {
        const double a = degrees / 180 * std::numbers::pi;
        return std::array<double, 2>{WAFER_CX + WAFER_R * std::cos(a), WAFER_CZ + WAFER_R * std::sin(a)};
    };
    for (double a = 0; a < 360; a += 15) {
        const auto p = at_angle(a);
        if (std::fabs(a - FLAT_MIDDLE) > FLAT_HALF && !by_label(p[0], p[1]))
            out.push_back(world(p[0], p[1], axis));
    }
    return out;
}

struct Case {
    const char *before;  // a query run first, or null
    const char *query;
    int kind;
    std::function<void(GoGraph *)> properties;
    std::function<std::vector<Probe>(GoGraph *, const std::vector<Row> &)> probes;
    int rows;  // at least (table rows: an array row is one)
    const char *overlay = nullptr;  // a second query whose result joins the graph
};

inline std::vector<Probe> every(const std::vector<Row> &rows, size_t most,
                         const std::function<bool(const Row &, Probe &)> &probe)
{
    std::vector<Probe> out;
    const size_t step = std::max<size_t>(1, rows.size() / most);
    for (size_t i = 0; i < rows.size(); i += step) {
        Probe p{};
        if (probe(rows[i], p))
            out.push_back(p);
    }
    return out;
}

inline void set_int(GoGraph *g, int property, int value, int q = 0) { goprop_go_set_property(g, property, q, &value); }

inline const Case cases[] = {
    {nullptr, "DISPLAY SALARY, AGE FROM STAFF", 1, [](GoGraph *g) { set_int(g, GP_MARKERSTYLE, 1); },
     [](GoGraph *, const std::vector<Row> &rows) {
         return every(rows, 20, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true};
             return !r.missing;
         });
     },
     100},
    {nullptr, "DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=10 AND SDATE<STRTODATE('01/01/24')+42", 2, nullptr,
     [](GoGraph *g, const std::vector<Row> &rows) {
         const double o = origin(g->yblock);
         return every(rows, 20, [o](const Row &r, Probe &p) {
             p = {r.x, (r.y + o) / 2, true};
             return !r.missing && r.y != o;
         });
     },
     42},
    {nullptr, "DISPLAY GY-20, GX-20 FROM SENSOR WHERE GX-(GX/8)*8=4 AND GY-(GY/8)*8=4", 4, nullptr,
     [](GoGraph *g, const std::vector<Row> &rows) {
         const double ox = origin(g->xblock), oy = origin(g->yblock);
         return every(rows, 20, [=](const Row &r, Probe &p) {
             p = {(r.x + ox) / 2, (r.y + oy) / 2, true};
             return !r.missing && (r.x != ox || r.y != oy);
         });
     },
     10},
    {"GROUP SALES BY SDATE MAXIMUM REVENUE AS HI, MINIMUM REVENUE AS LO WHERE SDATE<STRTODATE('01/01/24')+60",
     "DISPLAY HI, LO, SDATE FROM RSLT", 3, nullptr,
     [](GoGraph *, const std::vector<Row> &rows) {
         return every(rows, 20, [](const Row &r, Probe &p) {
             p = {r.x, (r.y + r.z) / 2, true};
             return !r.missing && r.y != r.z;
         });
     },
     60},
    {nullptr, "DISPLAY BUDGET, DNAME FROM DEPT", 5, [](GoGraph *g) { set_int(g, GP_LABELBARS, 1); },
     [](GoGraph *g, const std::vector<Row> &rows) {
         const double s = half_slot(g, GO_AXES_CATEGORY_X), o = origin(g->yblock);
         double top = o;
         for (const Row &r : rows)
             top = r.missing ? top : std::max(top, r.y);
         return every(rows, 20, [=](const Row &r, Probe &p) {
             // An empty slot where the budget is missing.
             p = r.missing ? Probe{r.x + s, (o + top) / 2, false} : Probe{r.x + s, (o + r.y) / 2, true};
             return true;
         });
     },
     6},
    {nullptr, "DISPLAY DNAME, BUDGET FROM DEPT", 6, [](GoGraph *g) { set_int(g, GP_LABELBARS, 1); },
     [](GoGraph *g, const std::vector<Row> &rows) {
         const double s = half_slot(g, GO_AXES_CATEGORY_Y), o = origin(g->xblock);
         return every(rows, 20, [=](const Row &r, Probe &p) {
             p = {(o + r.x) / 2, r.y + s, true};
             return !r.missing;
         });
     },
     6},
    {nullptr,
     "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=30 AND SDATE<STRTODATE('01/01/24')+91 SEQUENCE BY SDATE", 11,
     [](GoGraph *g) {
         set_int(g, GP_USEMARKERS, 1);
         set_int(g, GP_MARKERJOIN, 1);
         set_int(g, GP_MARKERSTYLE, 1);
     },
     [](GoGraph *, const std::vector<Row> &rows) {
         return every(rows, 20, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true};
             return !r.missing;
         });
     },
     91},
    {nullptr, "DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=20 AND SDATE<STRTODATE('01/01/24')+28", 20,
     [](GoGraph *g) {
         set_int(g, GP_LABELBARS, 1);
         set_int(g, GP_ASLINE, 0);
         goprop_go_set_property(g, GP_YORIGIN, 0, "0");
     },
     [](GoGraph *g, const std::vector<Row> &rows) {
         // The middle of each bar: its slot's centre, half its height.
         const double s = half_slot(g, GO_AXES_CATEGORY_X), o = origin(g->yblock);
         return every(rows, 20, [=](const Row &r, Probe &p) {
             p = {r.x + s, (o + r.y) / 2, true};
             return !r.missing && r.y != o;
         });
     },
     28},
    {nullptr, "DISPLAY THICK FROM WAFERS WHERE WAFER=1", 13,
     [](GoGraph *g) {
         for (int k = 2; k <= 5; k++)
             set_int(g, GP_OVERLAYON, 1, k);
         // Markers joined by lines: the points stand out of the overlays.
         set_int(g, GP_LINESCAT_OPT, 1);
         set_int(g, GP_MARKERSTYLE, 1);
     },
     [](GoGraph *g, const std::vector<Row> &rows) {
         // The sorted values at their plotting positions on normal paper.
         std::vector<double> v;
         for (const Row &r : rows)
             if (!r.missing)
                 v.push_back(r.y);
         std::sort(v.begin(), v.end());
         std::vector<Row> at;
         const long n = static_cast<long>(v.size());
         for (long i = 0; i < n; i++)
             at.push_back({forward(g->xblock, ranked_cdf(i, n, 0)), v[static_cast<size_t>(i)], 0, false});
         return every(at, 20, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true};
             return true;
         });
     },
     100},
    {nullptr,
     "DISPLAY UNITS, FLOAT(SDATE-STRTODATE('01/01/24'))*0.0171672 FROM SALES WHERE DEPTNO=10 AND "
     "SDATE<STRTODATE('01/01/24')+366",
     7, nullptr,
     [](GoGraph *g, const std::vector<Row> &rows) {
         // A year once round: each day's units at its angle.
         const GkPolar p = gk_polar_state(g);
         return every(rows, 20, [&p](const Row &r, Probe &q) {
             q.data = true;
             from_polar(p, r.x, r.y, &q.x, &q.y);
             return !r.missing;
         });
     },
     300},
    {nullptr, "DISPLAY BUDGET, DNAME FROM DEPT", 21, [](GoGraph *g) { set_int(g, GP_PIE_LABEL, 5); },
     [](GoGraph *g, const std::vector<Row> &rows) {
         // Inside the first slice (the series colour) along its middle.
         double total = 0, first = -1;
         for (const Row &r : rows)
             if (!r.missing && r.y >= 0) {
                 total += r.y;
                 first = first < 0 ? r.y : first;
             }
         std::vector<Probe> out;
         if (!(total > 0))
             return out;
         const double middle = 2 * std::numbers::pi * (1 - first / total / 2), outer = gk_polar_outer(g);
         for (double f : {0.1, 0.2, 0.3, 0.4, 0.5})
             out.push_back({f * outer * std::cos(middle), f * outer * std::sin(middle), true});
         return out;
     },
     6},
    {nullptr, "DISPLAY TEMP FROM SENSOR", 14,
     [](GoGraph *g) {
         goprop_go_set_property(g, GP_HBINSIZE, 0, "1");
         for (int k : {2, 5})
             set_int(g, GP_OVERLAYON, 1, k);
     },
     [](GoGraph *g, const std::vector<Row> &) {
         // The middle of each bar that stands out of the axis.
         double first = 0, size = 0;
         const std::vector<double> bins = gohist_bins(g, &first, &size);
         const double top = bins.empty() ? 0 : *std::max_element(bins.begin(), bins.end());
         std::vector<Row> at;
         for (size_t i = 0; i < bins.size(); i++)
             if (bins[i] >= top / 10)
                 at.push_back(
                     {forward(g->xblock, first + (static_cast<double>(i) + 0.5) * size), bins[i] / 2, 0, false});
         return every(at, 20, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true};
             return true;
         });
     },
     1000},
    {nullptr, "DISPLAY SALARY, JOB FROM STAFF SEQUENCE BY JOB", 18,
     [](GoGraph *g) {
         // The quartiles' boxes, tails to the extremes.
         set_int(g, GP_CONNECT_MEANS, 1);
         set_int(g, GP_LIMIT_TYPE, 1);
         goprop_go_set_property(g, GP_BOX_LIMIT, 0, "25");
     },
     [](GoGraph *g, const std::vector<Row> &) {
         // Each box's sides half-way up and its mean line.
         std::vector<Probe> out;
         const std::vector<GoBoxGroup> groups = gobox_statistics(g, g->first);
         const double *w = static_cast<const double *>(goprop_go_property(g, GP_BOXSDX, 0, 0));
         const double half = (w ? *w : 0.5) / 2;
         for (size_t i = 0; i < groups.size(); i++) {
             double lower = 0, upper = 0;
             gobox_get_percentiles(groups[i], 25, &lower, &upper);
             const double centre = static_cast<double>(i) + 0.5, m = forward(g->yblock, groups[i].mean);
             const double mid = forward(g->yblock, (lower + upper) / 2);
             out.push_back({centre - half, mid, true});
             out.push_back({centre + half, mid, true});
             out.push_back({centre - half / 2, m, true});
         }
         return out;
     },
     100},
    // The 3-D kinds: probes are points of the world volume.  An array
    // column gives one row of the surface a table row: x the element,
    // y its value, z the row.
    {nullptr, "DISPLAY SAMPLES FROM SPECTRA", 8, nullptr,
     [](GoGraph *, const std::vector<Row> &rows) {
         return every(rows, 40, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true, r.z};
             return !r.missing;
         });
     },
     64},
    {nullptr, "DISPLAY SAMPLES FROM SPECTRA", 9, nullptr,
     [](GoGraph *g, const std::vector<Row> &rows) {
         // Half way up each impulse, which stands on the y origin.
         const double o = origin(g->yblock);
         return every(rows, 40, [o](const Row &r, Probe &p) {
             p = {r.x, (r.y + o) / 2, true, r.z};
             return !r.missing && std::fabs(r.y - o) > 1;
         });
     },
     64},
    {nullptr, "DISPLAY TEMP, GX, GY FROM SENSOR WHERE GY=10 SEQUENCE BY GX", 10, nullptr,
     [](GoGraph *, const std::vector<Row> &rows) {
         return every(rows, 20, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true, r.z};
             return !r.missing;
         });
     },
     40},
    {nullptr, "DISPLAY TEMP, GX, GY FROM SENSOR", 15,
     [](GoGraph *g) {
         set_int(g, GP_COLOUR, -1);
         set_int(g, GP_COLOURSURF, 2);
         set_int(g, GP_SHADEMETHOD, 1);
         set_int(g, GP_BINMETHOD, 2);
         set_int(g, GP_GRIDX, 40);
         set_int(g, GP_GRIDZ, 40);
     },
     [](GoGraph *g, const std::vector<Row> &rows) {
         // Humidity colours the surface of temperature: the y axis stays
         // temperature's (under 35 degrees; humidity reads 35 and more).
         double top = -HUGE_VAL;
         for (const Row &r : rows)
             top = r.missing ? top : std::max(top, r.y);
         EXPECT_LT(top, 35);
         EXPECT_LT(g->yblock.scale.max, 40) << "the y axis of the first dataset";
         // Lit and coloured by value: the surface covers its points where
         // it is nearly flat, in the middle of the saddle (towards its
         // edges the binned grid's cells stand apart from single points);
         // a step of 17 rows walks across the 40 x 40 grid.
         return every(rows, 94, [](const Row &r, Probe &p) {
             p = {r.x, r.y, true, r.z, PAINTED};
             return !r.missing && std::fabs(r.x - 20) <= 8 && std::fabs(r.z - 20) <= 8;
         });
     },
     1600, "DISPLAY HUMID, GX, GY FROM SENSOR"},
    // The image: one device pixel a cell, x the element, z the scan line;
    // each cell in the colour map's colour of its value over the data's
    // range.
    {nullptr, "DISPLAY LEVELS FROM RASTER", 17, nullptr,
     [](GoGraph *g, const std::vector<Row> &rows) {
         const double lo = g->yblock.min, hi = g->yblock.max;
         std::vector<Probe> out = every(rows, 60, [&](const Row &r, Probe &p) {
             double edge = 0;
             const long colour = map_colour(g, r.y, lo, hi, &edge);
             p = {r.x + 0.5, r.z + 0.5, true, NAN, colour};
             // Cells the axes show, away from a step between two colours.
             return !r.missing && colour >= 0 && r.x + 1 <= g->xblock.scale.max &&
                    r.z + 1 <= g->zblock.scale.max && edge > 0.1 && edge < 0.9;
         });
         return out;
     },
     200},
    // The sensor grid's temperature: a saddle with noise, its nodes the
    // readings themselves.
    {nullptr, "DISPLAY TEMP, GX, GY FROM SENSOR", 12,
     [](GoGraph *g) {
         set_int(g, GP_GRIDX, 40);
         set_int(g, GP_GRIDZ, 40);
         // Labels off (a format of blanks): the probes may fall where a
         // label's gap would be.
         set_limit(g, GP_YLABELFORMAT, " ");
     },
     [](GoGraph *g, const std::vector<Row> &rows) { return crossing_probes(g, rows); }, 1600},
    {nullptr, "DISPLAY HUMID, GX, GY FROM SENSOR", 16,
     [](GoGraph *g) {
         set_int(g, GP_GRIDX, 40);
         set_int(g, GP_GRIDZ, 40);
         set_int(g, GP_COLOUR, -1);
     },
     [](GoGraph *g, const std::vector<Row> &rows) {
         // Every cell in a colour of the map, the missing values' too.
         return every(rows, 40, [g](const Row &r, Probe &p) {
             p = {r.x + 0.5, forward(g->zblock, r.z) + 0.5, true};
             p.mapped = true;
             return true;
         });
     },
     1600},
    {nullptr, "DISPLAY THICK, DIEX, DIEY FROM WAFERS WHERE WAFER=1 AND BIN<>3", 19,
     [](GoGraph *g) {
         set_int(g, GP_GRIDX, 21);
         set_int(g, GP_GRIDZ, 21);
         // Binning on the nodes only: the dies left out stay missing.
         set_int(g, GP_BINMETHOD, 0);
         set_int(g, GP_COLOUR, -1);
         set_limit(g, GP_WFDIAMETER, "20");
         set_limit(g, GP_WFCENTRE_X, "10");
         set_limit(g, GP_WFCENTRE_Y, "10");
         set_int(g, GP_WFOUTLINE, 1);
         set_int(g, GP_WFFSPOT, 2);
         set_int(g, GP_WFMISSCOLOUR, 1);
         set_int(g, GP_LABELDIE, 1);
         const double small = 0.12;
         goprop_go_set_property(g, GP_LABELSIZE, 0, &small);
     },
     [](GoGraph *g, const std::vector<Row> &rows) { return wafer_probes(g, rows); },
     250},
};

}  // namespace kindcase
