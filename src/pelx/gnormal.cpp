// Vertex colours of lit surfaces and grids: each patch's normal in the
// world box scaled to a unit cube, averaged at the vertices, and turned into
// a colour index by the light (ambient plus diffuse term).  The patches'
// depth list comes with the colours.

#include "ggridhook.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// The sum of the normals of the patches that touch one vertex, and how many were added. The
// callers zero it with memset, so a vertex that no patch reaches keeps count 0.
struct Accumulator {
    double n[3];
    int32_t count;
};

struct Vec {
    double x, y, z;
};
Vec operator-(const Vec &a, const Vec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec cross(const Vec &a, const Vec &b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(const Vec &a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

// The world box's ranges; a range of 0 counts as 1.
struct Scale {
    double x, y, z;
    // world[0..2] are the box's low x, y, z and world[3..5] its high ones. A range that is zero or
    // not finite becomes 1, so dividing by it gives neither an infinity nor a NaN.
    explicit Scale(const GCanvasRecord *c)
    {
        const double *w = c->modes.world;
        auto range = [](double r) { return r == 0.0 || !std::isfinite(r) ? 1.0 : r; };
        x = range(w[3] - w[0]);
        y = range(w[4] - w[1]);
        z = range(w[5] - w[2]);
    }
    // Dividing by the ranges gives the box's axes equal weight in the normals. For example, with
    // world x from 0 to 10, a point at x = 5 becomes 0.5.
    Vec of(double px, double py, double pz) const { return {px / x, py / y, pz / z}; }
};

// The colours of the colour map in use, at most 256 (indices are bytes).
long map_colours(GCanvasRecord *canvas)
{
    long n = 0, pixels[256];
    // The map's pixels go into a local 256-entry array and are not used. Only the count is kept,
    // capped at 256.
    gcolval_GColourMapInfo(canvas, &n, pixels, nullptr, nullptr);
    return std::min(n, 256L);
}

// The colour index of a vertex whose normal meets the light at d; a shade
// that is not a number (a vertex no patch touched) gives 255.
unsigned char shade(long colours, const GLightSource *l, double d)
{
    // This is the ambient share plus the diffuse share times d, spread over indices 0 to colours -
    // 1. For example, with 256 colours, source = intensity = 1, ambient 0.2 and d 0.5, v = 255 ×
    // (0.8 × 0.5 + 0.2) = 153.
    double v = static_cast<double>(colours - 1) *
               (l->source * l->intensity * (1 - l->ambient) * d + l->source * l->ambient);
    // A NaN, an infinity or a magnitude of 1e15 or more gives 255 before the conversion to long,
    // which keeps the conversion within range.
    if (std::isnan(v) || !(std::fabs(v) < 1e15))
        return 255;
    return static_cast<unsigned char>(static_cast<long>(v) & 0xFF);
}

double facing(const Accumulator &a, const GLightSource *l, bool at_most_one)
{
    // The summed normal is averaged. With count 0 every component is NaN, the NaN passes through d
    // (both comparisons below are false) and shade() then gives 255.
    Vec n{a.n[0] / a.count, a.n[1] / a.count, a.n[2] / a.count};
    double len = length(n);
    // Dividing by the normal's length leaves only its direction. The light's direction is used as
    // stored.
    double d = (n.x * l->direction[0] + n.y * l->direction[1] + n.z * l->direction[2]) / len;
    // A vertex facing away from the light gets d = 0 and so only the ambient share.
    if (d < 0)
        d = 0;
    // The grid passes false, so its d is not capped at 1. Surfaces and polygons pass true.
    if (at_most_one && d > 1)
        d = 1;
    return d;
}

void add(Accumulator &a, const Vec &n)
{
    a.n[0] += n.x;
    a.n[1] += n.y;
    a.n[2] += n.z;
    a.count++;
}

// This sets *colours as a side effect, which every caller then passes on to shade().
bool usable(GCanvasRecord *canvas, const GLightSource *light, long *colours)
{
    if (!canvas || !light)
        return false;
    *colours = map_colours(canvas);
    // Fewer than two colours leave nothing to shade with.
    if (*colours < 2) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return false;
    }
    return true;
}

}  // namespace

unsigned char *gnormal_GGridSetVertexNormalColours(GCanvasRecord *canvas, const GGrid *grid, const GLightSource *light,
                                                   GDepthEntry **list, long *count)
{
    // The outputs are cleared first, so every early return leaves the caller with a null list and
    // a count of 0.
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    long colours = 0;
    if (!grid || !grid->values || !list || !count || !usable(canvas, light, &colours))
        return nullptr;
    long nx = grid->nx, nz = grid->nz;
    // There is one accumulator per grid node, indexed k × nx + i, with x varying fastest.
    GBlock<Accumulator> acc(nx * nz);
    if (!acc)
        return nullptr;
    memset(acc.get(), 0, static_cast<size_t>(nx * nz) * sizeof(Accumulator));
    GBlock<unsigned char> bytes(nx * nz);
    if (!bytes)
        return nullptr;
    Scale s(canvas);
    GGridCell **v = grid->values;
    // Node (i, k) becomes world x = x0 + i·dx, its cell's value as y, and z = z0 + k·dz, then
    // scaled to the box.
    auto at = [&](long i, long k) {
        return s.of(grid->x0 + static_cast<double>(i) * grid->dx, v[i][k].value,
                    grid->z0 + static_cast<double>(k) * grid->dz);
    };
    for (long i = 0; i + 1 < nx; i++)
        for (long k = 0; k + 1 < nz; k++) {
            Vec p0 = at(i, k), p1 = at(i, k + 1), p2 = at(i + 1, k + 1);
            // The normal is the edge along z (p0 to p1) crossed with the edge along x (p1 to p2).
            // It is made unit length, so every grid patch weighs the same at its corners.
            Vec n = cross(p1 - p0, p2 - p1);
            double len = length(n);
            n = {n.x / len, n.y / len, n.z / len};
            // Each patch's normal goes to all four of its corner nodes.
            add(acc[k * nx + i], n);
            add(acc[(k + 1) * nx + i], n);
            add(acc[(k + 1) * nx + i + 1], n);
            add(acc[k * nx + i + 1], n);
        }
    for (long e = 0; e < nx * nz; e++)
        bytes[e] = shade(colours, light, facing(acc[e], light, false));
    // The colours are returned only together with their depth list. If the list cannot be made,
    // the result is null and the count is 0.
    GDepthEntry *made = ggrid_GGridCreateDepthList(canvas, grid, count);
    if (!made) {
        *count = 0;
        return nullptr;
    }
    *list = made;
    // release() hands the byte block to the caller, who owns it from here on.
    return bytes.release();
}

namespace {

// The arrays of a surface, the empty one a surface ends with included.
std::vector<const GSurface *> arrays_of(const GSurface *surface)
{
    std::vector<const GSurface *> out;
    // The walk follows the next links to the end of the chain, so every array of the surface
    // becomes a row of vertices.
    for (const GSurface *a = surface; a; a = a->next)
        out.push_back(a);
    return out;
}

}  // namespace

unsigned char *gnormal_GSurfaceSetVertexNormalColours(GCanvasRecord *canvas, GSurface *surface,
                                                      const GLightSource *light, GDepthEntry **list, long *count)
{
    if (list)
        *list = nullptr;
    if (count)
        *count = 0;
    long colours = 0;
    if (!surface || !list || !count || !usable(canvas, light, &colours))
        return nullptr;
    std::vector<const GSurface *> arrays = arrays_of(surface);
    // The row width is taken from the first array only, and vertex (n, g) sits at n × per_array +
    // g.
    long per_array = static_cast<long>(surface->points.count), rows = static_cast<long>(arrays.size());
    if (per_array < 1) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return nullptr;
    }
    long vertices = per_array * rows;
    GBlock<Accumulator> acc(vertices);
    if (!acc)
        return nullptr;
    memset(acc.get(), 0, static_cast<size_t>(vertices) * sizeof(Accumulator));
    GBlock<unsigned char> bytes(vertices);
    if (!bytes)
        return nullptr;
    Scale s(canvas);
    auto at = [&](long n, long g) {
        const GVector *p = &arrays[static_cast<size_t>(n)]->points;
        return s.of(gvector_GGetValue(p, g, 0), gvector_GGetValue(p, g, 1), gvector_GGetValue(p, g, 2));
    };
    for (long n = 0; n + 1 < rows; n++) {
        // Patches run only as far as both neighbouring arrays have points and never past
        // per_array, so g + 1 stays inside row n's slot.
        long points = std::min({static_cast<long>(arrays[static_cast<size_t>(n)]->points.count),
                                static_cast<long>(arrays[static_cast<size_t>(n + 1)]->points.count), per_array});
        for (long g = 0; g + 1 < points; g++) {
            // Not made unit length: a larger patch weighs more.
            Vec normal = cross(at(n + 1, g) - at(n, g), at(n + 1, g + 1) - at(n + 1, g));
            add(acc[n * per_array + g], normal);
            add(acc[(n + 1) * per_array + g], normal);
            add(acc[(n + 1) * per_array + g + 1], normal);
            add(acc[n * per_array + g + 1], normal);
        }
    }
    for (long e = 0; e < vertices; e++)
        bytes[e] = shade(colours, light, facing(acc[e], light, true));
    GDepthEntry *made = gsurf_GSurfaceCreateDepthList(canvas, surface, count);
    if (!made) {
        *count = 0;
        return nullptr;
    }
    *list = made;
    return bytes.release();
}

GCanvasRecord *gnormal_GSetVertexNormalColours(GCanvasRecord *canvas, const GVector *polygon,
                                               const GLightSource *light, unsigned char *colours)
{
    long n = 0;
    // The canvas is returned unchanged when the polygon has fewer than three points, or when
    // colours, the light or the colour map are unusable.
    if (!polygon || polygon->count < 3 || !colours || !usable(canvas, light, &n))
        return canvas;
    Scale s(canvas);
    auto at = [&](long i) {
        return s.of(gvector_GGetValue(polygon, i, 0), gvector_GGetValue(polygon, i, 1),
                    polygon->dims > 2 ? gvector_GGetValue(polygon, i, 2) : 0.0);
    };
    Accumulator a{};
    // The normal comes from the first three points only, so every vertex gets the same index.
    add(a, cross(at(1) - at(0), at(2) - at(1)));
    unsigned char index = shade(n, light, facing(a, light, true));
    // The colours array must hold polygon->count bytes.
    for (long i = 0; i < polygon->count; i++)
        colours[i] = index;
    return canvas;
}
