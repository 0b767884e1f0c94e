// Shaded rendering of grids and surfaces: the patches, in depth-list order,
// clipped to the world volume and rasterised with their vertex shades
// interpolated across them (Gouraud shading) into a raster image of the
// plot area, which the device then draws.

#include "ggridhook.h"
#include "gimagehook.h"
#include "grenderhook.h"
#include "vxutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <vector>

int grender_widest_fill = 2;

namespace {

// A vertex: world x, y, z and its shade (a colour index, or a value).
using V4 = std::array<double, 4>;

constexpr int ROOM = 100;      // points a clipped patch may grow to
constexpr int MAX_VERTICES = 16;  // a longer clipped outline is skipped
constexpr int MAX_ACTIVE = 20;    // crossings of one scanline

bool takes_images(const GDeviceRecord *d)
{
    unsigned char p = d->modes.protocol;
    return p != GP_HPGL && p != GP_HPGL2 && p <= GP_IMAGE;
}

bool tenth(const GDeviceRecord *d) { return d->modes.protocol == GP_POSTSCRIPT || d->modes.protocol == GP_EPS; }

// ceil(v) as a whole number, inline (the library's call was a good part of
// each row's set-up); v is held within +-1e15 first, so that a far vertex
// cannot overflow the conversion.
inline long ceil_long(double v)
{
    v = v < -1e15 ? -1e15 : v > 1e15 ? 1e15 : v;
    const long t = static_cast<long>(v);
    return t + (static_cast<double>(t) < v);
}

// ceil_long for |v| at most 1e15, where its hold changes nothing.
inline long ceil_near(double v)
{
    const long t = static_cast<long>(v);
    return t + (static_cast<double>(t) < v);
}

bool volume_clipping(const GCanvasRecord *c) { return c->modes.clip == 3 && c->modes.flag3d == 1; }

// Whether the volume clipper would leave a point where it is: on or inside
// every plane of the world box (a NaN is outside).
bool in_volume(const GCanvasRecord *c, const V4 &p)
{
    const double *w = c->modes.world;
    for (size_t axis = 0; axis < 3; axis++) {
        const double v = p[axis];
        if (!(v == w[axis + 3] || v < w[axis + 3]) || !(v == w[axis] || v > w[axis]))
            return false;
    }
    return true;
}

// The six planes of the world box, in the order the volume clipper takes
// them, each cutting the outline with the shades carried along its edges.
// 0 whole or cut, -1 outside (or too many points).
int clip(const GCanvasRecord *c, std::vector<V4> &pts)
{
    if (!volume_clipping(c))
        return 0;
    const double *w = c->modes.world;
    static const struct {
        int axis;
        bool upper;
    } planes[6] = {{1, true}, {1, false}, {0, true}, {0, false}, {2, true}, {2, false}};
    std::vector<V4> out;
    for (const auto &pl : planes) {
        double bound = pl.upper ? w[pl.axis + 3] : w[pl.axis];
        auto side = [&](const V4 &p) {
            double v = p[static_cast<size_t>(pl.axis)];
            return v == bound ? 0 : (pl.upper ? v < bound : v > bound) ? 1 : -1;
        };
        size_t n = pts.size();
        bool any_out = false, all_out = n > 0;
        for (const V4 &p : pts) {
            any_out |= side(p) < 0;
            all_out &= side(p) < 0;
        }
        if (all_out)
            return -1;
        if (!any_out)
            continue;
        out.clear();
        for (size_t k = 0; k < n; k++) {
            const V4 &s = pts[(k + n - 1) % n], &e = pts[k];
            int cs = side(s), ce = side(e);
            if (cs >= 0)
                out.push_back(s);
            double d = e[static_cast<size_t>(pl.axis)] - s[static_cast<size_t>(pl.axis)];
            if (cs * ce == -1 && std::fabs(d) > 1e-6) {
                double t = (bound - s[static_cast<size_t>(pl.axis)]) / d;
                V4 x;
                for (size_t i = 0; i < 4; i++)
                    x[i] = s[i] + t * (e[i] - s[i]);
                out.push_back(x);
            }
        }
        pts.swap(out);
        if (pts.size() < 3 || pts.size() > static_cast<size_t>(ROOM))
            return -1;
    }
    return 0;
}

// An edge from its lower end: x and shade there, and their change per unit
// of y.
struct Line {
    double y, x, dx, s, ds;
};

// A grid node in image pixels, its shade and the first row whose centre is
// at or above it (Raster::first_row).
struct GridNode {
    double px, py, shade;
    long row;
    bool whole;   // finite, and left where it is by the volume clipper
    bool near;    // whole, and within reach of the direct fill's arithmetic
    unsigned char edges;  // 1, 2: its edge along the grid's x, z is made
    // IN_MAP: a shade within the colour map (Raster::in_map); INSIDE: a
    // pixel's width or more from the image's sides (Raster::inside).
    unsigned char flags;
    static constexpr unsigned char IN_MAP = 1, INSIDE = 2;
};

// ---- the direct fill of whole grid patches ----------------------------------------
//
// Free functions, so that they are built twice: for any processor of the
// architecture, and for those with the wider instruction set (a ceiling in
// one instruction, three-operand arithmetic), chosen once at run time.  No
// fused multiply-add in either: the pixels are the same.

// 32-bit pixels of colour indices.
struct Direct {
    uint32_t *data;
    long width, height;
    const long *pixels;
    long colours;
};

// ceil(v) as a double (a whole number within reach of a long).
template <bool Round> [[gnu::always_inline]] inline double ceil_of(double v)
{
    if constexpr (Round)
        return __builtin_ceil(v);
    else
        return static_cast<double>(ceil_near(v));
}

// The pixels of a row once its set-up is made: its first pixel and how
// many (at least one), the shade at the first and its step.
template <bool InMap>
[[gnu::always_inline]] inline void row_pixels(const Direct &im, uint32_t *p, const long count, double s,
                                              const double step)
{
    uint32_t *const end = p + count;
    const long *const pixels = im.pixels;
    auto pixel = [&](double v) {
        if constexpr (InMap)
            return static_cast<uint32_t>(pixels[static_cast<long>(v)]);
        else
            return static_cast<uint32_t>(pixels[gimage_GClampIndex(v, im.colours)]);
    };
    // The odd pixel and pair, then fours.
    if (count & 1) {
        *p++ = pixel(s);
        s += step;
    }
    if (count & 2) {
        p[0] = pixel(s);
        s += step;
        p[1] = pixel(s);
        s += step;
        p += 2;
    }
    for (; p != end; p += 4) {
        p[0] = pixel(s);
        s += step;
        p[1] = pixel(s);
        s += step;
        p[2] = pixel(s);
        s += step;
        p[3] = pixel(s);
        s += step;
    }
}

// run_rows() in the AVX-512 build: eight rows' set-up at once, a row in
// each lane, with the same arithmetic as one row at a time (so the same
// pixels); a patch's run is most often eight rows or fewer, so its set-up
// is made once, with one division where a row at a time makes one a row.
// ceil() is taken as round-to-nearest by adding and taking away 1.5 * 2^52,
// then up by one where that fell below: exact for magnitudes below 2^51,
// and the direct fill's crossings stay within 1e14.  Lanes past the run's
// last row are computed and left unread; their crossings may lie anywhere,
// so no lane's pixel is converted from a double that may be out of an
// int's range: a patch a pixel's width inside the image takes the whole
// number from the rounding's bits, any other holds its pixels to the image
// first.
template <bool InMap, bool Inside>
[[gnu::always_inline]] inline bool run_rows_eight(const Direct &im, const Line &a, const Line &b, long from, long to)
{
    using Eight = double __attribute__((vector_size(64)));
    using EightInt = int __attribute__((vector_size(32)));
    using EightLong = long __attribute__((vector_size(64)));
    const long width = im.width;
    const Eight magic = Eight{} + 6755399441055744.0, one = Eight{} + 1.0;
    const Eight zero = Eight{}, right = Eight{} + static_cast<double>(width);
    Eight yc = Eight{0.5, 1.5, 2.5, 3.5, 4.5, 5.5, 6.5, 7.5} + static_cast<double>(from);
    uint32_t *out = im.data + from * width;
    bool painted = false;
    alignas(64) double s_at[8], step_at[8];
    alignas(32) int first_at[8], past_at[8];
    for (long r = from; r <= to; r += 8, yc += 8.0) {
        const Eight ta = yc - a.y, tb = yc - b.y;
        const Eight ax = a.x + ta * a.dx, as = a.s + ta * a.ds;
        const Eight bx = b.x + tb * b.dx, bs = b.s + tb * b.ds;
        const auto swap = ax > bx;
        const Eight lx = swap ? bx : ax, rx = swap ? ax : bx, ls = swap ? bs : as, rs = swap ? as : bs;
        const Eight u0 = lx - 0.5, u1 = rx - 0.5;
        const Eight t0 = u0 + magic, t1 = u1 + magic;
        const Eight n0 = t0 - magic, n1 = t1 - magic;
        const auto up0 = n0 < u0, up1 = n1 < u1;
        Eight f0 = n0 + (up0 ? one : zero), f1 = n1 + (up1 ? one : zero);
        EightInt first, past;
        if constexpr (Inside) {
            // The low 32 bits of t hold round(u) as a whole number (up is
            // -1 where one is added).
            first = __builtin_convertvector(__builtin_bit_cast(EightLong, t0), EightInt) -
                    __builtin_convertvector(up0, EightInt);
            past = __builtin_convertvector(__builtin_bit_cast(EightLong, t1), EightInt) -
                   __builtin_convertvector(up1, EightInt);
        } else {
            f0 = zero < f0 ? f0 : zero;
            f0 = f0 < right ? f0 : right;
            f1 = f1 < right ? f1 : right;
            f1 = zero < f1 ? f1 : zero;
            first = __builtin_convertvector(f0, EightInt);
            past = __builtin_convertvector(f1, EightInt);
        }
        const Eight step = (rs - ls) / (rx - lx);
        const Eight s = ls + (f0 + 0.5 - lx) * step;
        __builtin_memcpy(s_at, &s, sizeof s_at);
        __builtin_memcpy(step_at, &step, sizeof step_at);
        __builtin_memcpy(first_at, &first, sizeof first_at);
        __builtin_memcpy(past_at, &past, sizeof past_at);
        const long n = std::min(8L, to - r + 1);
        for (long j = 0; j < n; j++, out += width) {
            if (past_at[j] <= first_at[j])
                continue;
            painted = true;
            row_pixels<InMap>(im, out + first_at[j], past_at[j] - first_at[j], s_at[j], step_at[j]);
        }
    }
    return painted;
}

// Rows from .. to crossed by edges a and b alone, as Raster::pair() fills
// them: InMap when every shade is within the colour map (see there),
// Inside when the patch keeps a pixel's width from the image's sides (no
// span to hold to them).  Where a pixel is painted its row's crossings
// differ, so the shade's step needs no test against a zero width.  True
// when a pixel was painted.
template <int Build, bool InMap, bool Inside>
[[gnu::always_inline]] inline bool run_rows(const Direct &im, const Line &a, const Line &b, long from, long to)
{
    if constexpr (Build == 2)
        return run_rows_eight<InMap, Inside>(im, a, b, from, to);
    // Both edges' crossings and shades at a row, side by side: each the
    // same arithmetic as one at a time.
    using Four = double __attribute__((vector_size(32)));
    const Four y0 = {a.y, a.y, b.y, b.y}, at = {a.x, a.s, b.x, b.s}, per = {a.dx, a.ds, b.dx, b.ds};
    const long width = im.width;
    const double right = static_cast<double>(width);
    uint32_t *out = im.data + from * width;
    Four yc = (static_cast<double>(from) + 0.5) - Four{};
    bool painted = false;
    for (long r = from; r <= to; r++, out += width, yc += 1.0) {
        const Four t = yc - y0, v = at + t * per;
        double lx = v[0], ls = v[1], rx = v[2], rs = v[3];
        if (lx > rx) {
            std::swap(lx, rx);
            std::swap(ls, rs);
        }
        // The first pixel and the one past the last, as doubles and whole.
        double f0 = ceil_of<(Build >= 1)>(lx - 0.5), f1 = ceil_of<(Build >= 1)>(rx - 0.5);
        if constexpr (!Inside) {
            f0 = std::max(0.0, f0);
            f1 = std::min(right, f1);
        }
        const long c0 = static_cast<long>(f0), c1 = static_cast<long>(f1);
        if (c1 <= c0)
            continue;
        painted = true;
        const double step = (rs - ls) / (rx - lx);
        row_pixels<InMap>(im, out + c0, c1 - c0, ls + (f0 + 0.5 - lx) * step, step);
    }
    return painted;
}

// A run of a patch's rows between the same two edges (a on the way round
// from the patch's lowest node to its highest that starts with the edge
// from it, b on the other), up to its last row.
struct Run {
    const Line *a, *b;
    long last;
};

// Rows from .. to of a patch, taken in its three runs in turn (the last
// run's last row is at or past to; a run that ends before its first row is
// empty).
template <int Build, bool InMap, bool Inside>
[[gnu::always_inline]] inline bool runs(const Direct &im, const Run (&run)[3], long from, long to)
{
    bool painted = false;
    for (const Run &r : run) {
        const long end = std::min(r.last, to);
        if (from > end)
            continue;
        painted |= run_rows<Build, InMap, Inside>(im, *r.a, *r.b, from, end);
        from = end + 1;
    }
    return painted;
}

// patch_rows() once its lowest node (the first of the lowest) is known to
// be Lo, so that its other nodes are at fixed places.
template <int Build, int Lo>
[[gnu::always_inline]] inline int patch_from(const Direct &im, const GridNode *const q[4], const Line *const e[4],
                                             int hi)
{
    constexpr int v1 = (Lo + 1) & 3, v2 = (Lo + 2) & 3, v3 = (Lo + 3) & 3;
    const long from = std::max(q[Lo]->row, 0L);
    const long to = std::min(q[hi]->row - 1, im.height - 1);
    if (from > to)
        return 0;  // no row's centre within both the patch and the image
    const int way = (hi - Lo) & 3;
    // The last row below each other node.
    const long r1 = q[v1]->row - 1, r2 = q[v2]->row - 1, r3 = q[v3]->row - 1;
    Run run[3];
    if (way == 2) {
        // One way round by edges Lo and v1, the other by v3 and v2.
        if (r1 <= r3)
            run[0] = Run{e[Lo], e[v3], r1}, run[1] = Run{e[v1], e[v3], r3}, run[2] = Run{e[v1], e[v2], to};
        else
            run[0] = Run{e[Lo], e[v3], r3}, run[1] = Run{e[Lo], e[v2], r1}, run[2] = Run{e[v1], e[v2], to};
    } else if (way == 1 && q[v3]->py <= q[v2]->py) {
        // Edge Lo straight to the highest; v3, v2 and v1 the other way.
        run[0] = Run{e[Lo], e[v3], r3}, run[1] = Run{e[Lo], e[v2], r2}, run[2] = Run{e[Lo], e[v1], to};
    } else if (way == 3 && q[v1]->py <= q[v2]->py) {
        // Edges Lo, v1 and v2 to the highest; v3 straight there.
        run[0] = Run{e[Lo], e[v3], r1}, run[1] = Run{e[v1], e[v3], r2}, run[2] = Run{e[v2], e[v3], to};
    } else {
        return -1;
    }
    const unsigned flags = q[0]->flags & q[1]->flags & q[2]->flags & q[3]->flags;
    const bool in_map = flags & GridNode::IN_MAP, inside = flags & GridNode::INSIDE;
    bool painted;
    if (in_map)
        painted = inside ? runs<Build, true, true>(im, run, from, to) : runs<Build, true, false>(im, run, from, to);
    else
        painted = inside ? runs<Build, false, true>(im, run, from, to) : runs<Build, false, false>(im, run, from, to);
    return painted ? 1 : 0;
}

// A patch of four whole nodes and its edges (edge j from node j to node
// j + 1).  Where its outline rises monotonically from its lowest node to
// its highest along both ways round (any patch whose lowest and highest
// nodes are opposite, convex or not, and most others), every row between
// them crosses one edge of each way: the rows are taken in runs between
// the same two edges, one of each way.  1 when a pixel was painted, 0 when
// none, -1 for a patch the general fill must take.  The pixels are those
// of the general fill: the edges are made from their lower ends as it
// makes them, and a row between two edges is filled by the same
// arithmetic, whichever of the two comes first (a tie of their crossings
// paints nothing).
template <int Build>
[[gnu::always_inline]] inline int patch_rows(const Direct &im, const GridNode *const q[4], const Line *const e[4])
{
    // The first of the lowest nodes and the first of the highest.
    const double y0 = q[0]->py, y1 = q[1]->py, y2 = q[2]->py, y3 = q[3]->py;
    int lo = 0, hi = 0;
    double low = y0, high = y0;
    if (y1 < low)
        lo = 1, low = y1;
    if (y1 > high)
        hi = 1, high = y1;
    if (y2 < low)
        lo = 2, low = y2;
    if (y2 > high)
        hi = 2, high = y2;
    if (y3 < low)
        lo = 3;
    if (y3 > high)
        hi = 3;
    switch (lo) {
    case 0:
        return patch_from<Build, 0>(im, q, e, hi);
    case 1:
        return patch_from<Build, 1>(im, q, e, hi);
    case 2:
        return patch_from<Build, 2>(im, q, e, hi);
    default:
        return patch_from<Build, 3>(im, q, e, hi);
    }
}

// A grid's patches as the direct fill takes them: the depth list, the
// nodes, and the edges from each node to the next along the grid's x and
// along its z.
struct GridPatches {
    const GDepthEntry *list;
    long count, nx, nz;
    const GridNode *nodes;
    const Line *along_x, *along_z;
};

// The fill of a patch that the direct fill leaves (by its column and row
// in the grid), with what it needs.
using OtherPatch = void (*)(void *, long i, long k);

// Every patch of the depth list in its order: those of four whole nodes
// with usable edges filled here, the others handed to other().  True when
// a pixel was painted here.
template <int Build>
[[gnu::always_inline]] inline bool grid_rows(const Direct &im, const GridPatches &g, OtherPatch other, void *with)
{
    bool painted = false;
    const long nz = g.nz;
    for (long e = 0; e < g.count; e++) {
        const long i = g.list[e].column, k = g.list[e].row;
        if (i < 0 || k < 0 || i > g.nx - 2 || k > nz - 2)
            continue;
        const size_t at = static_cast<size_t>(i * nz + k), up = at + static_cast<size_t>(nz);
        const GridNode *const q[4] = {&g.nodes[at], &g.nodes[at + 1], &g.nodes[up + 1], &g.nodes[up]};
        if (q[0]->edges == 3 && (q[1]->edges & 1) && (q[3]->edges & 2)) {
            const Line *const edges[4] = {&g.along_z[at], &g.along_x[at + 1], &g.along_z[up], &g.along_x[at]};
            const int r = patch_rows<Build>(im, q, edges);
            if (r >= 0) {
                painted |= r > 0;
                continue;
            }
        }
        other(with, i, k);
    }
    return painted;
}

using GridRows = bool (*)(const Direct &, const GridPatches &, OtherPatch, void *);

// GCC would gather each four pixels into one vector store, a longer road
// through the processor's shuffle units than four plain stores.
#if defined(__clang__)
#define VX_PIXEL_STORES
#else
#define VX_PIXEL_STORES gnu::optimize("no-tree-slp-vectorize")
#endif

[[VX_PIXEL_STORES]] bool grid_rows_plain(const Direct &im, const GridPatches &g, OtherPatch other, void *with)
{
    return grid_rows<0>(im, g, other, with);
}

[[gnu::target("avx"), VX_PIXEL_STORES]] bool grid_rows_wide(const Direct &im, const GridPatches &g, OtherPatch other,
                                                            void *with)
{
    return grid_rows<1>(im, g, other, with);
}

[[gnu::target("avx512f"), VX_PIXEL_STORES]] bool grid_rows_x512(const Direct &im, const GridPatches &g,
                                                                 OtherPatch other, void *with)
{
    return grid_rows<2>(im, g, other, with);
}

// The widest build of the direct fill the processor has, within the
// tests' limit: 0 plain, 1 AVX, 2 AVX-512.
int fill_build()
{
    __builtin_cpu_init();
    const int has = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx") ? 1 : 0;
    return std::clamp(grender_widest_fill, 0, has);
}

constexpr GridRows grid_rows_builds[3] = {grid_rows_plain, grid_rows_wide, grid_rows_x512};

// The way from world coordinates into image pixels (the canvas's current
// transform into device coordinates, then pixel = (device - origin) *
// scale), and the image's bounds the fills ask about, held apart from the
// canvas and the image so that a loop over many vertices keeps them at hand.
struct ToPixels {
    double m[6], offset[2], origin[3];
    double x0, y0, sx, sy;
    double top;    // the last colour index of the colour map
    double inner;  // the image's width less one pixel
    // A vertex in image pixels: false when it is not finite.
    bool vertex(const V4 &p, double &px, double &py) const
    {
        const double x = p[0] - origin[0], y = p[1] - origin[1], z = p[2] - origin[2];
        double dx = m[0] * x + m[1] * y + m[2] * z + offset[0];
        double dy = m[3] * x + m[4] * y + m[5] * z + offset[1];
        px = (dx - x0) * sx;
        py = (dy - y0) * sy;
        return std::isfinite(px) && std::isfinite(py) && std::isfinite(p[3]);
    }
    bool in_map(double shade) const { return shade >= 0 && shade <= top; }
    bool inside(double px) const { return px >= 1 && px <= inner; }
};

// A grid's nodes to be made (GridNode), and the edges between them for the
// direct fill (along_x, along_z) when it is taken.
struct GridNodes {
    const GCanvasRecord *canvas;
    const GGrid *grid;
    const unsigned char *colours;
    GridNode *nodes;
    Line *along_x, *along_z;
    bool clipping, direct;
};

// The image of the plot area and the way from device coordinates into its
// pixels.
class Raster {
public:
    explicit Raster(GCanvasRecord *canvas) : c_(canvas) {}
    ~Raster() { GDestroyImage(image_); }
    Raster(const Raster &) = delete;
    Raster &operator=(const Raster &) = delete;

    // The image of the plot area, cleared: false when it cannot be made.
    bool begin(bool indices);
    // One patch, clipped and rasterised; false when it was skipped.
    bool patch(std::vector<V4> &pts);
    // A vertex in image pixels: false when it is not finite.
    bool vertex(const V4 &p, double &px, double &py) const { return to_pixels_.vertex(p, px, py); }
    const ToPixels &to_pixels() const { return to_pixels_; }
    using Node = GridNode;
    // An edge between two whole nodes as the fill makes it, from its lower
    // end: false when it is too steep or too far for the direct fill
    // (grid()).  A level edge crosses no row and is left zero.
    bool line(const Node &n, const Node &m, Line &e) const;
    // Whether grid() may fill the patches directly: colour indices
    // into 32-bit pixels.
    bool direct() const { return direct_; }
    // Whether a shade is within the colour map, so that a pixel's index
    // needs no holding (pair()).
    bool in_map(double shade) const { return to_pixels_.in_map(shade); }
    // Whether a node is a pixel's width or more from the image's sides, so
    // that a patch of such nodes fills no span to hold to them.
    bool inside(double px) const { return to_pixels_.inside(px); }
    // The grid's nodes in image pixels and, for the direct fill, its edges.
    void nodes(const GridNodes &g) const;
    // The grid's patches through the direct fill (direct()), in the depth
    // list's order, those it leaves through other().
    void grid(const GridPatches &g, OtherPatch other, void *with)
    {
        painted_ |= grid_rows_builds[build_](direct_pixels_, g, other, with);
    }
    // A patch of four nodes that the clipper would leave whole, through the
    // general fill.
    void quad_general(const Node *const q[4]);
    static long first_row(double py) { return ceil_long(py - 0.5); }
    int finish()
    {
        int r = painted_ ? GDrawImage(c_, image_) : 0;
        return r < 0 ? -1 : 0;
    }

private:
    struct Edge : Line {
        long first, last;  // rows whose centres it spans
    };
    void fill(const double *px, const double *py, const double *sh, int n, const long *rows = nullptr);
    bool rows(const Edge *edges, int ne, long from, long to);
    void pair(const Edge &a, const Edge &b, long from, long to, bool in_map);
    void span(long r, long c0, long c1, double s, double step);

    GCanvasRecord *c_;
    GRasterImage *image_ = nullptr;
    ToPixels to_pixels_{};
    bool painted_ = false;
    bool direct_ = false;  // colour indices into 32-bit pixels
    Direct direct_pixels_{};
    int build_ = fill_build();  // the nodes and edges take the AVX build from 1
};

bool Raster::begin(bool indices)
{
    GDeviceRecord *d = c_->device;
    const GCanvasModes &m = c_->modes;
    // The plot area's corners on the device.
    double lo[3] = {static_cast<double>(m.psorigin[0]), static_cast<double>(m.psorigin[1]), 0}, dc[3];
    double hi[3] = {lo[0] + m.pssize[0], lo[1] + m.pssize[1], 0}, dc_hi[3];
    gcoords_GApplyPart(&c_->xf[GX_CC].forward, lo, dc);
    gcoords_GApplyPart(&c_->xf[GX_CC].forward, hi, dc_hi);
    double sw = std::fabs(dc_hi[0] - dc[0]), sh = std::fabs(dc_hi[1] - dc[1]);
    double div = tenth(d) ? 10.0 : 1.0;
    long w = std::lround(sw / div), h = std::lround(sh / div);
    if (w < 1 || h < 1)
        return false;
    const GColourMapModes &cm = c_->colourmap;
    double range[2] = {cm.range == 1 ? cm.lower : cm.datamin, cm.range == 1 ? cm.upper : cm.datamax};
    double zero[2] = {0, 0};
    GVector at{GV_DOUBLE, 0, 2, 1, {zero, nullptr, nullptr}};
    image_ = gimage_GCreateImageToClear(c_, w, h, &at, range, indices ? GIMG_INDEX : GIMG_DOUBLE);
    if (!image_)
        return false;
    image_->x = static_cast<int16_t>(std::clamp(std::lround(dc[0]), -32768L, 32767L));
    image_->y = static_cast<int16_t>(std::clamp(std::lround(dc[1]), -32768L, 32767L));
    const GXformPart &f = c_->current->forward;
    ToPixels &t = to_pixels_;
    std::copy(f.m, f.m + 6, t.m);
    std::copy(f.offset, f.offset + 2, t.offset);
    std::copy(f.origin, f.origin + 3, t.origin);
    t.x0 = image_->x;
    t.y0 = image_->y;
    t.sx = static_cast<double>(w) / sw;
    // Rows count upwards from the lower edge, on a device whose y runs
    // down as well.
    t.sy = (image_->invert_y ? -1.0 : 1.0) * static_cast<double>(h) / sh;
    t.top = static_cast<double>(std::min<long>(image_->colours, 256) - 1);
    t.inner = static_cast<double>(image_->width - 1);
    direct_ = image_->indices && image_->bits == 32 && image_->data;
    direct_pixels_ = Direct{static_cast<uint32_t *>(image_->data), image_->width, image_->height, image_->pixels,
                            image_->colours};
    return GClearImageData(c_, image_) == 0;
}

bool Raster::patch(std::vector<V4> &pts)
{
    if (clip(c_, pts) != 0 || pts.size() > static_cast<size_t>(MAX_VERTICES))
        return false;
    double px[MAX_VERTICES], py[MAX_VERTICES], sh[MAX_VERTICES];  // the first n are set below
    int n = static_cast<int>(pts.size());
    if (n < 3)
        return false;
    for (int i = 0; i < n; i++) {
        const V4 &p = pts[static_cast<size_t>(i)];
        sh[i] = p[3];
        if (!vertex(p, px[i], py[i]))
            return false;
    }
    fill(px, py, sh, n);
    return true;
}

// The scanline fill: a pixel is painted when its centre lies inside the
// outline (crossings counted in pairs along each row), its shade
// interpolated along the edges and then across the span.  Every edge is
// computed from its lower end, so that two patches sharing it split the
// pixels along it exactly.  The rows are taken in runs over which the same
// edges cross them: a run crossed by two edges (most of a patch) is
// filled between them without the general sorting of crossings.
void Raster::fill(const double *px, const double *py, const double *sh, int n, const long *vrows)
{
    Edge edges[MAX_VERTICES];
    int ne = 0;
    long top = image_->height - 1, rows_first = top + 1, rows_last = -1;
    bool near = true;  // every crossing within reach of ceil_near
    for (int i = 0; i < n; i++) {
        int a = i, b = (i + 1) % n;
        near &= std::fabs(px[i]) <= 1e14;
        if (py[b] < py[a] || (py[b] == py[a] && px[b] < px[a]))
            std::swap(a, b);
        if (py[b] == py[a])
            continue;
        double h = py[b] - py[a];
        Edge e{{py[a], px[a], (px[b] - px[a]) / h, sh[a], (sh[b] - sh[a]) / h},
               vrows ? vrows[a] : first_row(py[a]),
               (vrows ? vrows[b] : first_row(py[b])) - 1};
        e.first = std::max(e.first, 0L);
        e.last = std::min(e.last, top);
        if (e.first > e.last)
            continue;
        // A crossing lies between its edge's ends, unless a step too
        // steep for the arithmetic throws it off.
        near &= std::fabs(e.dx) <= 1e14;
        rows_first = std::min(rows_first, e.first);
        rows_last = std::max(rows_last, e.last);
        edges[ne++] = e;
    }
    if (ne == 0)
        return;
    if (!near) {
        rows(edges, ne, rows_first, rows_last);
        return;
    }
    const double last = static_cast<double>(std::min<long>(image_->colours, 256) - 1);
    bool in_map = true;
    for (int i = 0; i < n; i++)
        in_map &= sh[i] >= 0 && sh[i] <= last;
    // The rows where an edge begins or ends cut the runs.
    long cuts[2 * MAX_VERTICES];
    int nc = 0;
    for (int i = 0; i < ne; i++)
        for (long cut : {edges[i].first, edges[i].last + 1}) {
            int at = nc++;
            while (at > 0 && cuts[at - 1] > cut) {
                cuts[at] = cuts[at - 1];
                at--;
            }
            cuts[at] = cut;
        }
    for (int j = 0; j + 1 < nc; j++) {
        const long from = cuts[j], to = cuts[j + 1] - 1;
        if (from > to)
            continue;
        int crossing[MAX_VERTICES], na = 0;
        for (int i = 0; i < ne; i++)
            if (edges[i].first <= from && from <= edges[i].last)
                crossing[na++] = i;
        if (na == 2)
            pair(edges[crossing[0]], edges[crossing[1]], from, to, in_map);
        else if (na > 0 && !rows(edges, ne, from, to))
            return;
    }
}

inline bool Raster::line(const Node &n, const Node &m, Line &e) const
{
    if (!n.near || !m.near)
        return false;
    const bool up = m.py > n.py;
    const Node &a = up ? n : m, &b = up ? m : n;
    if (a.py == b.py) {
        e = Line{};
        return true;
    }
    const double h = b.py - a.py;
    e = Line{a.py, a.px, (b.px - a.px) / h, a.shade, (b.shade - a.shade) / h};
    return std::fabs(e.dx) <= 1e14;
}

// A patch of four nodes that the clipper would leave whole, through the
// general fill.
void Raster::quad_general(const Node *const q[4])
{
    double px[4], py[4], sh[4];
    long vr[4];
    for (int i = 0; i < 4; i++) {
        px[i] = q[i]->px;
        py[i] = q[i]->py;
        sh[i] = q[i]->shade;
        vr[i] = q[i]->row;
    }
    fill(px, py, sh, 4, vr);
}

// Rows from .. to crossed by edges a and b alone (a first in the outline's
// order, which a tie of the two crossings keeps), as rows() fills them.
// Colour indices into 32-bit pixels (lit shading, the common case) are
// written here; where every vertex's index is within the colour map the
// shades between them are too, so they need no holding (a shade only
// interpolates the vertices' and is truncated, so one a rounding below 0
// or above the top still lands on the end entry).
void Raster::pair(const Edge &a, const Edge &b, long from, long to, bool in_map)
{
    const double ay = a.y, ax = a.x, adx = a.dx, as = a.s, ads = a.ds;
    const double by = b.y, bx = b.x, bdx = b.dx, bs = b.s, bds = b.ds;
    const long width = image_->width;
    const bool direct = image_->indices && image_->bits == 32 && image_->data;
    uint32_t *const data = static_cast<uint32_t *>(image_->data);
    const long *const pixels = image_->pixels;
    const long colours = image_->colours;
    for (long r = from; r <= to; r++) {
        const double yc = static_cast<double>(r) + 0.5;
        const double ta = yc - ay, tb = yc - by;
        double lx = ax + ta * adx, ls = as + ta * ads;
        double rx = bx + tb * bdx, rs = bs + tb * bds;
        if (lx > rx) {
            std::swap(lx, rx);
            std::swap(ls, rs);
        }
        const long c0 = std::max(0L, ceil_near(lx - 0.5));
        const long c1 = std::min(width, ceil_near(rx - 0.5));
        if (c1 <= c0)
            continue;
        const double step = rx > lx ? (rs - ls) / (rx - lx) : 0.0;
        double s = ls + (static_cast<double>(c0) + 0.5 - lx) * step;
        if (!direct) {
            span(r, c0, c1, s, step);
            continue;
        }
        painted_ = true;
        uint32_t *out = data + r * width;
        if (in_map) {
            for (long col = c0; col < c1; col++, s += step)
                out[col] = static_cast<uint32_t>(pixels[static_cast<long>(s)]);
        } else {
            for (long col = c0; col < c1; col++, s += step)
                out[col] = static_cast<uint32_t>(pixels[gimage_GClampIndex(s, colours)]);
        }
    }
}

// Rows from .. to with every crossing of every edge, sorted along the row
// and taken in pairs: false when a row has more crossings than an outline
// of patches can have.
bool Raster::rows(const Edge *edges, int ne, long from, long to)
{
    struct Crossing {
        double x, shade;
    };
    Crossing row[MAX_ACTIVE];
    const long width = image_->width;
    for (long r = from; r <= to; r++) {
        double yc = static_cast<double>(r) + 0.5;
        int count = 0;
        for (int i = 0; i < ne; i++) {
            const Edge &e = edges[i];
            if (r < e.first || r > e.last)
                continue;
            if (count == MAX_ACTIVE)
                return false;
            double t = yc - e.y;
            Crossing c{e.x + t * e.dx, e.s + t * e.ds};
            int at = count++;
            while (at > 0 && row[at - 1].x > c.x) {
                row[at] = row[at - 1];
                at--;
            }
            row[at] = c;
        }
        for (int k = 0; k + 1 < count; k += 2) {
            const Crossing &l = row[k], &rt = row[k + 1];
            long c0 = std::max(0L, ceil_long(l.x - 0.5));
            long c1 = std::min(width, ceil_long(rt.x - 0.5));
            if (c1 <= c0)
                continue;
            double step = rt.x > l.x ? (rt.shade - l.shade) / (rt.x - l.x) : 0.0;
            span(r, c0, c1, l.shade + (static_cast<double>(c0) + 0.5 - l.x) * step, step);
        }
    }
    return true;
}

// Pixels c0 .. c1 - 1 of row r, the shade s at the first and growing by
// step.
void Raster::span(long r, long c0, long c1, double s, double step)
{
    painted_ = true;
    if (image_->indices && image_->bits == 32 && image_->data) {
        // Colour indices into 32-bit pixels, the common case, inline.
        uint32_t *out = static_cast<uint32_t *>(image_->data) + r * image_->width;
        const long *pixels = image_->pixels;
        const long colours = image_->colours;
        for (long col = c0; col < c1; col++, s += step)
            out[col] = static_cast<uint32_t>(pixels[gimage_GClampIndex(s, colours)]);
    } else {
        for (long col = c0; col < c1; col++, s += step)
            GDoubleToPixel(c_, image_, col, r, s);
    }
}

// Node (a, b) of a grid: world x, height and z, and its shade (its colour
// index, or its height).
struct GridPoints {
    GGridCell *const *values;
    double x0, dx, z0, dz;
    long nx;
    const unsigned char *colours;
    V4 operator()(long a, long b) const
    {
        const double v = values[a][b].value;
        return {x0 + static_cast<double>(a) * dx, v, z0 + static_cast<double>(b) * dz,
                colours ? static_cast<double>(colours[b * nx + a]) : v};
    }
};

V4 grid_point(const GGrid *grid, const unsigned char *colours, long a, long b)
{
    return GridPoints{grid->values, grid->x0, grid->dx, grid->z0, grid->dz, grid->nx, colours}(a, b);
}

// Each node of a grid transformed once, and for the direct fill the edge
// from each node to the next along the grid's x and along its z; the nodes
// taken from the last, so that both ends of a node's edges are made by then.
// Built twice, as the direct fill is (the same arithmetic in both).
[[gnu::always_inline]] inline void grid_nodes(const Raster &raster, const GridNodes &g)
{
    using Node = Raster::Node;
    const long nx = g.grid->nx, nz = g.grid->nz;
    const ToPixels to = raster.to_pixels();
    const GridPoints point{g.grid->values, g.grid->x0, g.grid->dx, g.grid->z0, g.grid->dz, nx, g.colours};
    for (long a = nx - 1; a >= 0; a--)
        for (long b = nz - 1; b >= 0; b--) {
            const size_t at = static_cast<size_t>(a * nz + b);
            Node &n = g.nodes[at];
            const V4 p = point(a, b);
            n.shade = p[3];
            n.whole = to.vertex(p, n.px, n.py) && (!g.clipping || in_volume(g.canvas, p));
            n.near = n.whole && std::fabs(n.px) <= 1e14;
            n.row = n.whole ? Raster::first_row(n.py) : 0;
            n.flags = static_cast<unsigned char>((to.in_map(n.shade) ? Node::IN_MAP : 0) |
                                                 (n.whole && to.inside(n.px) ? Node::INSIDE : 0));
            n.edges = 0;
            if (!g.direct || !n.near)
                continue;
            if (a + 1 < nx && raster.line(n, g.nodes[at + static_cast<size_t>(nz)], g.along_x[at]))
                n.edges |= 1;
            if (b + 1 < nz && raster.line(n, g.nodes[at + 1], g.along_z[at]))
                n.edges |= 2;
        }
}

void grid_nodes_plain(const Raster &raster, const GridNodes &g) { grid_nodes(raster, g); }

[[gnu::target("avx")]] void grid_nodes_wide(const Raster &raster, const GridNodes &g) { grid_nodes(raster, g); }

void Raster::nodes(const GridNodes &g) const
{
    if (build_ >= 1)
        grid_nodes_wide(*this, g);
    else
        grid_nodes_plain(*this, g);
}

// The device takes raster images: -1 (and error (4, 21)) when it cannot.
bool device_ok(GCanvasRecord *canvas)
{
    if (takes_images(canvas->device))
        return true;
    gerror_GRegisterError(4, 21, 0, nullptr);
    return false;
}

}  // namespace

int grender_GRenderGridData(GCanvasRecord *canvas, GGrid *grid, const unsigned char *colours, const GDepthEntry *list,
                            long count)
{
    if (!canvas || !device_ok(canvas))
        return -1;
    if (!grid || !grid->values || !list || count <= 0)
        return 0;
    Raster raster(canvas);
    if (!raster.begin(colours != nullptr))
        return -1;
    // Each node transformed once.  A patch whose four nodes are finite and
    // inside the world volume (which the clipper would leave whole) is
    // filled from them, any other goes through the clipper.  Each edge
    // between two such nodes is made once for the two patches it bounds.
    const long nx = grid->nx, nz = grid->nz;
    const size_t n_nodes = static_cast<size_t>(nx * nz);
    using Node = Raster::Node;
    std::unique_ptr<Node[]> nodes(new Node[n_nodes]);
    const bool clipping = volume_clipping(canvas);
    const bool direct = raster.direct();
    std::unique_ptr<Line[]> along_x(new Line[direct ? n_nodes : 0]), along_z(new Line[direct ? n_nodes : 0]);
    raster.nodes(GridNodes{canvas, grid, colours, nodes.get(), along_x.get(), along_z.get(), clipping, direct});
    std::vector<V4> pts;
    pts.reserve(ROOM);
    // A patch the direct fill does not take: whole, through the general
    // fill; else through the clipper.
    auto other = [&](long i, long k) {
        const size_t at = static_cast<size_t>(i * nz + k), up = at + static_cast<size_t>(nz);
        const Node *q[4] = {&nodes[at], &nodes[at + 1], &nodes[up + 1], &nodes[up]};
        if (q[0]->whole && q[1]->whole && q[2]->whole && q[3]->whole) {
            raster.quad_general(q);
            return;
        }
        const long di[4] = {0, 0, 1, 1}, dk[4] = {0, 1, 1, 0};
        pts.clear();
        for (int c = 0; c < 4; c++)
            pts.push_back(grid_point(grid, colours, i + di[c], k + dk[c]));
        raster.patch(pts);
    };
    auto other_patch = [](void *with, long i, long k) { (*static_cast<decltype(other) *>(with))(i, k); };
    if (direct) {
        raster.grid(GridPatches{list, count, nx, nz, nodes.get(), along_x.get(), along_z.get()}, other_patch, &other);
    } else {
        for (long e = 0; e < count; e++) {
            const long i = list[e].column, k = list[e].row;
            if (i >= 0 && k >= 0 && i <= nx - 2 && k <= nz - 2)
                other(i, k);
        }
    }
    return raster.finish();
}

int grender_GRenderSurfaceData(GCanvasRecord *canvas, GSurface *surface, const unsigned char *colours,
                               const GDepthEntry *list, long count)
{
    if (!canvas || !device_ok(canvas))
        return -1;
    if (!surface || !list || count <= 0)
        return 0;
    std::vector<const GSurface *> arrays;
    for (const GSurface *a = surface; a; a = a->next)
        arrays.push_back(a);
    long per_array = static_cast<long>(surface->points.count);
    Raster raster(canvas);
    if (!raster.begin(colours != nullptr))
        return -1;
    std::vector<V4> pts;
    pts.reserve(ROOM);
    for (long e = 0; e < count; e++) {
        long g = list[e].column, n = list[e].row;
        if (g < 0 || n < 0 || n + 1 >= static_cast<long>(arrays.size()))
            continue;
        const GVector *a = &arrays[static_cast<size_t>(n)]->points, *b = &arrays[static_cast<size_t>(n + 1)]->points;
        if (g + 1 >= a->count || g + 1 >= b->count || g + 1 >= per_array)
            continue;
        const GVector *rows[4] = {a, b, b, a};
        const long at[4] = {g, g, g + 1, g + 1}, array[4] = {n, n + 1, n + 1, n};
        pts.clear();
        for (int c = 0; c < 4; c++) {
            double y = gvector_GGetValue(rows[c], at[c], 1);
            pts.push_back({gvector_GGetValue(rows[c], at[c], 0), y, gvector_GGetValue(rows[c], at[c], 2),
                           colours ? static_cast<double>(colours[array[c] * per_array + at[c]]) : y});
        }
        raster.patch(pts);
    }
    return raster.finish();
}
