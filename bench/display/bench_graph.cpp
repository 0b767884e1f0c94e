// A line graph of 100,000 points in the display window's graph view: the
// time to lay it out and draw it again after the canvas changed size (the
// graph view's resize, through the graph model and the X11 driver, to the
// server's reply), beside the floor: the same points, already in window
// pixels, drawn with XDrawLines into the same window in requests of the
// size the view's own driver sends (the server's request size, each
// request starting on the last point of the one before): one XDrawLines
// of all the points goes as one big request, which the server draws
// several times slower a point once it passes some 300,000 points, and
// would flatter the view.  Both start with
// the server idle (XSync), clear the canvas and wait for the server
// (XSync) before the clock stops; they run in turn, many times, the one
// that goes first alternating, since the server's own time for the lines
// swings from run to run.  Medians, with the spread and the median of the
// pairs' ratios.  Then the same graph carrying its titles, notes and axis
// titles and ten user texts: its redraw beside the bare graph's, in the
// same sitting.  Memory: the process's resident size with the graph just
// drawn and its peak since the view's first draw (the peak of making the
// points apart); then with the view left idle until it gave the C
// library's free memory back, and the redraw after that.
//
// Usage: bench_graph [--points N] [--runs N] [--out FILE]   (DISPLAY must name a server)

#include "dyheap.h"
#include "goobj.h"
#include "goprop.h"
#include "graphview.h"
#include "grkind.h"
#include "vxbench.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using Clock = std::chrono::steady_clock;

namespace {

// The graph's points in window pixels.
std::vector<XPoint> window_points(GoGraph *g, long n)
{
    std::vector<double> xy;
    xy.reserve(2 * static_cast<size_t>(n));
    GoTuple t{};
    t.dataset = g->first;
    for (long i = 0; i < n; i++, goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        xy.push_back(t.x ? *t.x : 0);
        xy.push_back(t.y ? *t.y : 0);
    }
    GVector in{GV_DOUBLE, 0, 2, n, {xy.data(), nullptr, nullptr}}, out{};
    std::vector<XPoint> points;
    if (GTransformPoints(g->canvas, GCS_WC, GCS_DC, &in, &out) == 0 && out.type == GV_SHORT && out.data[0]) {
        const short *o = static_cast<const short *>(out.data[0]);
        for (long i = 0; i < out.count; i++)
            points.push_back(XPoint{o[2 * i], o[2 * i + 1]});
    }
    gvector_GFreeVectorData(&out);
    return points;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double lowest(const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); }
double highest(const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); }

// Leaves the graph view idle until it has given the C library's free
// memory back (dyheap.h), at most ten seconds past its delay; false when
// no give-back was waiting or it did not come.
bool idle(XtAppContext app)
{
    if (!dyheap_dy_waiting())
        return false;
    const auto end = Clock::now() + std::chrono::milliseconds(DY_GIVE_BACK_DELAY + 10000);
    while (dyheap_dy_waiting() && Clock::now() < end)
        XtAppProcessEvent(app, XtIMAll);
    return !dyheap_dy_waiting();
}

std::string load_average()
{
    double l[3] = {0, 0, 0};
    if (getloadavg(l, 3) != 3)
        return "unknown";
    char text[64];
    snprintf(text, sizeof text, "%.2f %.2f %.2f", l[0], l[1], l[2]);
    return text;
}

// Titles 0-4, notes 5-9, the x and y titles, and ten user texts spread over
// the graph area, each a line or two.
void annotate(GoGraph *g)
{
    for (int id = 0; id < 10; id++) {
        const std::string t = (id < 5 ? "Title " : "Note ") + std::to_string(id) + (id % 2 ? "\nsecond line" : "");
        goprop_go_set_property(g, GP_TITLE, id, t.c_str());
    }
    goprop_go_set_property(g, GP_XTITLE, 0, "x values");
    goprop_go_set_property(g, GP_YTITLE, 0, "y values");
    for (int k = 0; k < 10; k++) {
        const int id = gobj_go_set_text_object(g, -1, ("user text " + std::to_string(k)).c_str(), nullptr);
        const double h = 10 + 8 * k, v = 20 + 6 * k;
        goprop_go_set_property(g, GP_HOFFSET, id, &h);
        goprop_go_set_property(g, GP_VOFFSET, id, &v);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    std::string out = std::string(VX_RESULTS_DIR) + "/display-graph.txt";
    long points = 100000;
    int runs = 31;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else if (!strcmp(argv[i], "--points") && i + 1 < argc)
            points = atol(argv[++i]);
        else if (!strcmp(argv[i], "--runs") && i + 1 < argc)
            runs = atoi(argv[++i]);
        else {
            fprintf(stderr, "usage: %s [--points N] [--runs N] [--out FILE]\n", argv[0]);
            return 2;
        }
    }
    if (points < 2 || points > 30000000 || runs < 1) {
        fprintf(stderr, "usage: %s [--points N] [--runs N] [--out FILE]\n", argv[0]);
        return 2;
    }

    vxbench::GraphView gv;
    if (!vxbench::open_graph_view(gv, "bench_graph", points, [] {}))
        return 1;
    Display *d = gv.display;
    const Window w = XtWindow(gv.canvas);
    GoGraph *g = gv.graph;
    const int cw = gv.width, ch = gv.height;

    // The canvas as it was and somewhat smaller, in turn: each resize lays
    // the graph out and draws all its points again.  The floor's points are
    // the window pixels of the size the view was just drawn at.
    std::vector<double> view, floor, ratio, annotated;
    const int sizes[2][2] = {{cw - 40, ch - 30}, {cw, ch}};
    GC gc = dymain_dy_graph_gc();
    std::vector<XPoint> px;
    auto time_view = [&](const int *s) {
        XSync(d, False);
        const auto t0 = Clock::now();
        XClearArea(d, w, 0, 0, 0, 0, False);
        dygrph_dy_resize(s[0], s[1]);
        XSync(d, False);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    const long cap = std::max(static_cast<long>(XMaxRequestSize(d)) - 3, 2L);
    auto time_floor = [&] {
        XSync(d, False);
        const auto t0 = Clock::now();
        XClearArea(d, w, 0, 0, 0, 0, False);
        const long n = static_cast<long>(px.size());
        for (long start = 0; start < n - 1; start += cap - 1)
            XDrawLines(d, w, gc, px.data() + start, static_cast<int>(std::min(cap, n - start)), CoordModeOrigin);
        XSync(d, False);
        return std::chrono::duration<double>(Clock::now() - t0).count();
    };
    for (int r = 0; r < runs; r++) {
        const int *s = sizes[r % 2];
        double v = 0, f = 0;
        if (r % 4 < 2) {
            v = time_view(s);
            px = window_points(g, points);
            f = time_floor();
        } else {
            // The floor first, at the size the view is about to take.
            dygrph_dy_resize(s[0], s[1]);
            XSync(d, False);
            px = window_points(g, points);
            f = time_floor();
            v = time_view(s);
        }
        view.push_back(v);
        floor.push_back(f);
        ratio.push_back(v / f);
    }
    // What the process holds with the graph drawn, and its peak since the
    // view first drew; the floor's window points are the benchmark's own.
    std::vector<XPoint>().swap(px);
    const long resident = vxbench::status_mb("VmRSS"), peak = vxbench::status_mb("VmHWM");
    // Then with the view left idle, and the first redraw after that.
    const bool gave_back = idle(gv.app);
    const long idle_resident = vxbench::status_mb("VmRSS");
    const double after_idle = time_view(sizes[runs % 2]);
    annotate(g);
    for (int r = 0; r < runs; r++)
        annotated.push_back(time_view(sizes[r % 2]));
    const double v = median(view), f = median(floor), a = median(annotated);
    char line[1536];
    snprintf(line, sizeof line,
             "A line graph of %ld points in the graph view (%d x %d canvas, X server %s), medians of %d runs in "
             "turn, load average %s\n\n"
             "    redraw after a resize %.1f ms [%.1f-%.1f]; XDrawLines of the same points in requests of %ld "
             "points, the view's own, %.1f ms [%.1f-%.1f] (floor); %.2f x floor (median of the pairs' ratios "
             "%.2f [%.2f-%.2f])\n"
             "    with its titles, notes, axis titles and ten user texts %.1f ms; %.2f x the bare graph\n"
             "    the process resident with the graph drawn %ld MB, at its peak %ld MB%s (%ld MB with the points "
             "made, before the view drew them); the view idle %ld MB%s, its first redraw then %.1f ms\n",
             points, cw, ch, ServerVendor(d), runs, load_average().c_str(), v * 1000, lowest(view) * 1000,
             highest(view) * 1000, cap, f * 1000, lowest(floor) * 1000, highest(floor) * 1000, v / f, median(ratio),
             lowest(ratio), highest(ratio), a * 1000, a / v, resident, peak,
             gv.peak_restarted ? " since the view's first draw" : "", gv.input_peak, idle_resident,
             gave_back ? " (the C library's free memory given back)" : "", after_idle * 1000);
    fputs(line, stdout);
    vxbench::write_report(out, line);
    return 0;
}
