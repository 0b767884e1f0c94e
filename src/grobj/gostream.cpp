// The line through a dataset too large to keep, drawn from its rows by
// blocks (see gostream.h).  The walk is the line kind's: each point not
// missing joins the line; with gaps, a missing point after one that joined
// ends the line on that point once more and starts another; a line of a
// single point goes on to the end given.

#include "gostream.h"

#include "gdriver.h"
#include "vxutil.h"

#include <new>
#include <vector>

namespace {

inline double through(ScaleProc p, double v) { return p ? p(v) : v; }

// Points in world coordinates for the sink, x, y and z apart, and the
// places where a line ends among them (the count of points before each
// end).  Either gathered point by point or a block's own arrays.
struct Gathered {
    static constexpr int ROOM = 2 * GO_BLOCK_POINTS + 2;
    double x[ROOM], y[ROOM], z[ROOM];
    int count = 0;
    std::vector<int> ends;
};

struct Points {
    const double *x, *y, *z;
    int count;
    const std::vector<int> &ends;
};

void put(Gathered &g, const double p[3])
{
    g.x[g.count] = p[0];
    g.y[g.count] = p[1];
    g.z[g.count] = p[2];
    g.count++;
}

void through_all(ScaleProc p, double *v, int n)
{
    if (p)
        for (int i = 0; i < n; i++)
            v[i] = p(v[i]);
}

// Walks the line's rows, handing the sink (`take`, false: stop) the
// points of each block and the line ends among them.
template <typename Take>
bool walk(GoStreamLine &line, Take take)
{
    Gathered g;
    GoPointBlock b;
    double last[3] = {0, 0, 0};
    bool open = false;
    long added = 0;
    while (goprop_go_read_block(&line.read, &b)) {
        if (b.count == 0)
            continue;
        if (b.missing == 0) {
            // Every row a point: the block's own arrays.
            through_all(line.fx, b.x, b.count);
            through_all(line.fy, b.y, b.count);
            through_all(line.fz, b.z, b.count);
            const int n = b.count;
            last[0] = b.x[n - 1];
            last[1] = b.y[n - 1];
            last[2] = b.z[n - 1];
            open = true;
            added += n;
            g.ends.clear();
            if (!take(Points{b.x, b.y, b.z, n, g.ends}))
                return false;
            continue;
        }
        g.count = 0;
        g.ends.clear();
        for (int r = 0; r < b.count; r++) {
            if (b.null[r]) {
                if (line.gaps && open) {
                    put(g, last);
                    g.ends.push_back(g.count);
                    open = false;
                }
                continue;
            }
            last[0] = through(line.fx, b.x[r]);
            last[1] = through(line.fy, b.y[r]);
            last[2] = through(line.fz, b.z[r]);
            put(g, last);
            open = true;
            added++;
        }
        if (!take(Points{g.x, g.y, g.z, g.count, g.ends}))
            return false;
    }
    if (line.read.row < line.read.rows)
        return false;  // the rows went away
    if (added == 1 && line.end_point) {
        const double end[3] = {line.end_x, last[1], last[2]};
        g.count = 0;
        g.ends.clear();
        put(g, end);
        return take(Points{g.x, g.y, g.z, g.count, g.ends});
    }
    return true;
}

}  // namespace

bool gostream_go_direct(const GCanvasRecord *canvas)
{
    return canvas && canvas->colourmap.mode != 1 && canvas->modes.clip != 3 && canvas->modes.clip != 4;
}

bool gostream_go_draw(GCanvasRecord *canvas, GoStreamLine &line)
{
    if (!canvas)
        return false;
    // The device points of every line, one after the other, and where
    // each line ends.
    std::vector<short> dc;
    std::vector<long> ends;
    try {
        dc.reserve(2 * (static_cast<size_t>(line.read.rows) + 2));
    } catch (const std::bad_alloc &) {
        return false;
    }
    const GXform *xf = canvas->current;
    auto take = [&](const Points &p) {
        if (p.count <= 0)
            return true;
        GVector in{GV_DOUBLE, 1, 3, p.count, {const_cast<double *>(p.x), const_cast<double *>(p.y),
                                               const_cast<double *>(p.z)}},
            out{};
        if (gcoords_GTransformVector(&out, &in, xf, 0, GV_SHORT, 2) != 0)
            return false;
        const long before = static_cast<long>(dc.size() / 2);
        const short *o = static_cast<const short *>(out.data[0]);
        dc.insert(dc.end(), o, o + 2 * out.count);
        gvector_GFreeVectorData(&out);
        for (int e : p.ends)
            ends.push_back(before + e);
        return true;
    };
    bool read = false;
    try {
        read = walk(line, take);
    } catch (const std::bad_alloc &) {
        return false;
    }
    if (!read)
        return false;
    ends.push_back(static_cast<long>(dc.size() / 2));
    const GEntryPoints *ep = gep_GCanvasEntryPoints(canvas);
    long start = 0;
    for (long end : ends) {
        if (end > start) {
            GVector piece{GV_SHORT, 0, 2, end - start, {dc.data() + 2 * start, nullptr, nullptr}};
            ep->DrawPolyLine(canvas, &piece);
        }
        start = end;
    }
    return true;
}

GSurface *gostream_go_surface(GoStreamLine &line)
{
    GSurface *surface = gsurf_GCreateSurface(line.read.rows > 0 ? line.read.rows : -1, GV_DOUBLE);
    if (!surface)
        return nullptr;
    long column = 0;
    auto take = [&](const Points &p) {
        size_t e = 0;
        for (int i = 0; i < p.count; i++) {
            const double point[3] = {p.x[i], p.y[i], p.z[i]};
            const bool end = e < p.ends.size() && p.ends[e] == i + 1;
            if (gsurf_GAddSurfacePoint(surface, point, column, end ? GSURF_ROW : GSURF_POINT) != 0)
                return false;
            column = end ? 0 : column + 1;
            e += end ? 1 : 0;
        }
        return true;
    };
    if (!walk(line, take)) {
        gsurf_GDestroySurface(surface);
        return nullptr;
    }
    return surface;
}
