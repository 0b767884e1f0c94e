// The line through a dataset too large to keep, drawn from its rows by
// runs (see gostream.h).  The walk is the line kind's: each point not
// missing joins the line; with gaps, a missing point after one that joined
// ends the line on that point once more and starts another; a line of a
// single point goes on to the end given.

#include "gostream.h"

#include "dsmgr.h"
#include "gdriver.h"
#include "vxutil.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

namespace {

inline double through(ScaleProc p, double v) { return p ? p(v) : v; }

// Points in world coordinates for the sink, x, y and z apart, and the
// places where a line ends among them (the count of points before each
// end).  Either gathered point by point or a run's own arrays.
struct Gathered {
    static constexpr int ROOM = 2 * GO_RUN_POINTS + 2;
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

// Walks the line's points a run at a time, handing the sink (`take`,
// false: stop) the points of each run and the line ends among them.
template <typename Take>
bool walk(GoStreamLine &line, Take take)
{
    auto g = std::make_unique<Gathered>();
    auto run = std::make_unique<GoPointRun>();
    GoTuple t{};
    t.dataset = line.dataset;
    double last[3] = {0, 0, 0};
    bool open = false;
    long added = 0;
    while (goprop_go_read_run(&t, line.reader, run.get()) > 0) {
        const int n = run->count;
        const unsigned char *null = run->null;
        if (std::none_of(null, null + n, [](unsigned char m) { return m != 0; })) {
            // Every point joins the line: the run's own arrays.
            double *v[3] = {run->value[0], run->value[1], run->value[2]};
            through_all(line.fx, v[0], n);
            through_all(line.fy, v[1], n);
            through_all(line.fz, v[2], n);
            for (int c = 0; c < 3; c++)
                last[c] = v[c][n - 1];
            open = true;
            added += n;
            g->ends.clear();
            if (!take(Points{v[0], v[1], v[2], n, g->ends}))
                return false;
            continue;
        }
        g->count = 0;
        g->ends.clear();
        for (int r = 0; r < n; r++) {
            if (null[r]) {
                if (line.gaps && open) {
                    put(*g, last);
                    g->ends.push_back(g->count);
                    open = false;
                }
                continue;
            }
            last[0] = through(line.fx, run->value[0][r]);
            last[1] = through(line.fy, run->value[1][r]);
            last[2] = through(line.fz, run->value[2][r]);
            put(*g, last);
            open = true;
            added++;
        }
        if (!take(Points{g->x, g->y, g->z, g->count, g->ends}))
            return false;
    }
    if (added == 1 && line.end_point) {
        const double end[3] = {line.end_x, last[1], last[2]};
        g->count = 0;
        g->ends.clear();
        put(*g, end);
        return take(Points{g->x, g->y, g->z, g->count, g->ends});
    }
    return true;
}

}  // namespace

bool gostream_go_start(GoTupleReader reader, int dataset, GoStreamLine *line)
{
    if (reader != goprop_triple_reader && reader != goprop_multiy_reader)
        return false;
    // The first read sets the tuple up: whether the y column holds arrays
    // (their row ends are the walk's).
    GoTuple t{};
    t.dataset = dataset;
    reader(&t);
    if (t.ytype && t.ytype->count != 0)
        return false;
    line->reader = reader;
    line->dataset = dataset;
    line->rows = dsmgr_ds_rows(dataset);
    return true;
}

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
        dc.reserve(2 * (static_cast<size_t>(std::max(line.rows, 0L)) + 2));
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
    GSurface *surface = gsurf_GCreateSurface(line.rows > 0 ? line.rows : -1, GV_DOUBLE);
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
    bool read = false;
    try {
        read = walk(line, take);
    } catch (const std::bad_alloc &) {
    }
    if (!read) {
        gsurf_GDestroySurface(surface);
        return nullptr;
    }
    return surface;
}
