// The histogram kind: the values of the graph's first dataset counted into
// bins along the value axis (x) and drawn as bars on a frequency axis (y),
// with the mean, the mean -+ 2 and 3 standard deviations, a normal curve of
// the bars' area and the cumulative polygon as overlays.  Later datasets
// are drawn over it as lines at evenly spread x.
//
// The value counted is the tuple's y: a histogram's dataset has one value
// column, and the reader makes x from its point counter.  So the x axis is
// scaled from the y block's statistics and the y column's type, after
// which the x block holds the value range (later datasets spread along
// it); the frequency axis is scaled in a block of its own, and the y block
// keeps the dataset's statistics, which tell whether there is data.
//
// A bin size that is not a number above 0, or that would need more than
// MOST_BINS bins, is not used: the division step serves.  A value that is
// not a number is not counted; infinities fall into the end bins.

#include "grkind.h"

#include "goaxes.h"
#include "goskel.h"
#include "gotime.h"
#include "seams.h"

#include "dsmgr.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

constexpr double MOST_BINS = 100000;
constexpr int SCALE_DIVISION_REFUSED = 12;  // the scaling error that says a division size was not used

// What the last auto-scale came to: -1 not run since the draw began.
int scaled = -1;

GoTupleReader reader_of(GoGraph *g, int evaluate)
{
    const GoClass *cls = gomain_go_class(g);
    auto r = reinterpret_cast<GoTupleReader>(goprop_go_property(g, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0,
                                                                evaluate));
    return r ? r : goprop_triple_reader;
}

// Calls f(value) for each value of the dataset that is a number.
template <class F>
void each_value(GoGraph *g, int dataset, F f)
{
    const GoTupleReader reader = reader_of(g, 0);
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    GoTuple t{};
    t.dataset = dataset;
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        if (goprop_null_tuple(&t) || !t.y || std::isnan(*t.y))
            continue;
        f(*t.y);
    }
    goprop_go_tuple_autoinc(was);
}

// The bins of an x scale: the first and last divisions, the bin size and
// the number of bins.
struct Layout {
    double first = 0, last = 1, size = 1;
    long count = 1;
    std::vector<double> edges;  // count + 1 edges, the bars' and the counting's
};

// The bins are counted and their edges placed in decimal (the numbers a
// user types and the scale's divisions are decimals) rather than in
// binary, where 1 - 0.7 is 0.30000000000000004 (four bins of 0.1 for
// three) and -0.3 + 3 x 0.1 lies 5.55e-17 off 0.  A value's decimal is
// what a user typed (of at most 15 digits); an edge is the double its
// decimal's literal reads as, as the interpreter reads the edges of a
// COUNT ... WHERE V >= lo AND V < hi.
//
// Bins of `size` from `first` to `last` in decimal: their number and
// their edges.  False when one of them is no finite decimal or the
// exponents lie too far apart to be aligned, or the bins would be more
// than MOST_BINS.  Two different limits never become one: where the
// reading of a binary sum would make them equal, both are taken exactly.
bool decimal_bins(double first, double last, double size, long *count, std::vector<double> *edges)
{
    GsDecimal f, l, s;
    if (!scalsup_DecimalOf(first, &f, false) || !scalsup_DecimalOf(last, &l, false) ||
        !scalsup_DecimalOf(size, &s, false) || s.m <= 0)
        return false;
    if (scalsup_DecimalToDouble(f) == scalsup_DecimalToDouble(l) && first != last) {
        scalsup_DecimalOf(first, &f, true);
        scalsup_DecimalOf(last, &l, true);
    }
    if (!scalsup_AlignDecimals(f, l) || !scalsup_AlignDecimals(f, s) || !scalsup_AlignDecimals(l, s))
        return false;
    const __int128 range = l.m > f.m ? l.m - f.m : f.m - l.m;
    const __int128 n = std::max<__int128>((range + s.m - 1) / s.m, 1);
    if (n > static_cast<__int128>(MOST_BINS))
        return false;
    *count = static_cast<long>(n);
    if (edges) {
        edges->resize(static_cast<size_t>(n) + 1);
        for (long i = 0; i <= *count; i++)
            (*edges)[static_cast<size_t>(i)] = scalsup_DecimalToDouble(GsDecimal{f.m + i * s.m, f.e});
    }
    return true;
}

// The number of bins of `size` over the range in binary, for sizes that
// are no decimal to align.
double binary_bins(double first, double last, double size)
{
    return std::ceil(std::fabs(last - first) / size);
}

// The division step of the x scale: next division minus first, in
// decimal where both are, so that 0.8 - 0.7 is 0.1.
double division_step(ScaleRec *x, double first, double last)
{
    double next = 0;
    const double range = std::fabs(last - first);
    // The walk of the divisions begins at the first.
    scale_GetFirstDiv(x, &next);
    if (scale_GetNextDiv(x, &next) >= 0) {
        GsDecimal a, b;
        if (scalsup_DecimalOf(first, &a, false) && scalsup_DecimalOf(next, &b, false) && scalsup_AlignDecimals(a, b) &&
            b.m > a.m)
            return scalsup_DecimalToDouble(GsDecimal{b.m - a.m, a.e});
        if (std::isfinite(next - first) && next - first > 0)
            return next - first;
    }
    return range > 0 && std::isfinite(range) ? range : 1;
}

// The divisions of a linear scale as the bins: ndivs of them, each edge
// the decimal the division stands for, the last on the axis's end.
bool division_bins(ScaleRec *x, Layout *l)
{
    const int n = scale_GetNumDivs(x);
    if (x->type != SCALE_LINEAR || n <= 0 || n > MOST_BINS)
        return false;
    std::vector<double> edges;
    double v = 0;
    scale_GetFirstDiv(x, &v);
    edges.push_back(v);
    while (static_cast<int>(edges.size()) <= n && scale_GetNextDiv(x, &v) >= 0)
        edges.push_back(v);
    if (edges.size() != static_cast<size_t>(n) + 1)
        return false;
    l->count = n;
    l->edges = std::move(edges);
    return true;
}

// Edges that are one double make one: a bin of no width holds nothing and
// draws nothing, and a value on it belongs to the bin that starts there.
// True when some were joined.
bool join_equal_edges(Layout &l)
{
    const auto end = std::unique(l.edges.begin(), l.edges.end(), [](double kept, double next) { return next <= kept; });
    if (end == l.edges.end())
        return false;
    l.edges.erase(end, l.edges.end());
    if (l.edges.size() < 2)
        l.edges.push_back(l.last);
    l.count = static_cast<long>(l.edges.size()) - 1;
    return true;
}

Layout layout_of(GoGraph *g, ScaleRec *x, bool say)
{
    Layout l;
    scale_GetFirstDiv(x, &l.first);
    scale_GetLastDiv(x, &l.last);
    auto usable = [&l](double size) {
        long n = 0;
        return decimal_bins(l.first, l.last, size, &n, nullptr) || binary_bins(l.first, l.last, size) <= MOST_BINS;
    };
    l.size = division_step(x, l.first, l.last);
    bool typed = false;
    if (const double *h = static_cast<const double *>(goprop_go_property(g, GP_HBINSIZE, 0, 1))) {
        if (std::isfinite(*h) && *h > 0 && usable(*h)) {
            l.size = *h;
            typed = true;
        } else if (say)
            gostat_go_show_autoscale_error(SCALE_DIVISION_REFUSED);
    }
    const long asked = [&] {
        if (!typed && division_bins(x, &l)) {
            l.size = scale_GetDivSize(x);
            return l.count;
        }
        if (decimal_bins(l.first, l.last, l.size, &l.count, &l.edges))
            return l.count;
        // Past what the decimals hold: the edges in binary.
        const double n = binary_bins(l.first, l.last, l.size);
        l.count = std::isfinite(n) ? std::clamp(static_cast<long>(n), 1L, static_cast<long>(MOST_BINS)) : 1;
        l.edges.resize(static_cast<size_t>(l.count) + 1);
        for (long i = 0; i <= l.count; i++)
            l.edges[static_cast<size_t>(i)] = l.first + static_cast<double>(i) * l.size;
        return l.count;
    }();
    if (join_equal_edges(l) && say)
        go_show_error(GK_HIST_BINS_JOINED, static_cast<int>(asked), static_cast<int>(l.count));
    return l;
}

// The bin whose edges hold v: [edges[i], edges[i + 1]).
long bin_of(const Layout &l, double v)
{
    if (v < l.first)
        return 0;
    if (v >= l.last)
        return l.count - 1;
    const auto inner = std::upper_bound(l.edges.begin() + 1, l.edges.end() - 1, v);
    return std::min(static_cast<long>(inner - (l.edges.begin() + 1)), l.count - 1);
}

// Counts the first dataset's values into the bins of the layout; with
// `hrelfreq` each bin in per cent of the values counted.
std::vector<double> freqhist(GoGraph *g, const Layout &l)
{
    std::vector<double> bins(static_cast<size_t>(l.count), 0.0);
    double counted = 0;
    each_value(g, g->first, [&](double v) {
        bins[static_cast<size_t>(bin_of(l, v))] += 1.0;
        counted++;
    });
    if (gk_iprop(g, GP_HRELFREQ) && counted > 0)
        for (double &b : bins)
            b = b / counted * 100;
    return bins;
}

int scale_histogram(GoGraph *graph)
{
    if (gk_iprop(graph, GP_XLOGARITHMIC) || gk_iprop(graph, GP_YLOGARITHMIC)) {
        go_show_error(GK_LOG_REFUSED);
        return 0;
    }
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    // The value axis from the values' statistics; infinities, which fall
    // into the end bins, stay out of its range.
    GoAxisBlock values = graph->yblock;
    double vmin = HUGE_VAL, vmax = -HUGE_VAL;
    each_value(graph, graph->first, [&](double v) {
        if (std::isfinite(v)) {
            vmin = std::min(vmin, v);
            vmax = std::max(vmax, v);
        }
    });
    if (vmin > vmax)
        vmin = vmax = 0;
    values.min = vmin;
    values.max = vmax;
    if (!gk_scale_axis(graph, GK_X_PROPS, 0, yt, &values))
        return 0;
    const Layout l = layout_of(graph, &values.scale, true);
    const std::vector<double> bins = freqhist(graph, l);
    // The bars stand on 0, so the frequency axis reaches it: a bar's
    // height is its count, and the smallest bin draws a bar too.
    double lo = std::min(0.0, *std::min_element(bins.begin(), bins.end()));
    const double hi = *std::max_element(bins.begin(), bins.end());
    if (lo == hi)
        lo = hi - 1;
    GoAxisBlock frequency = graph->yblock;
    frequency.min = lo;
    frequency.max = hi;
    frequency.count = static_cast<double>(bins.size());
    frequency.changes = 0;
    if (!gk_scale_axis(graph, GK_Y_PROPS, 0, nullptr, &frequency))
        return 0;
    graph->xblock.scale = values.scale;
    graph->xblock.min = vmin;
    graph->xblock.max = vmax;
    graph->xblock.count = graph->yblock.count;
    graph->yblock.scale = frequency.scale;
    return 1;
}

int hist_auto_scale(GoGraph *graph, int)
{
    scaled = graph ? scale_histogram(graph) : 0;
    return scaled;
}

// A line of overlay `overlay`; its colour and style are set first when
// `set_style` is.
void draw_line(GoGraph *g, double x0, double y0, double x1, double y1, int overlay, bool set_style)
{
    if (set_style) {
        GLineModes lm{};
        lm.colour = gk_iprop(g, GP_OVLCOLOUR, overlay);
        lm.style = gk_iprop(g, GP_OVLSTYLE, overlay);
        lm.width = 0;
        GSetLineModes(g->canvas, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    }
    goaxes_go_draw_line(g->canvas, x0, y0, x1, y1, GCS_WC);
}

void draw_hist_overlays(GoGraph *g, const std::vector<double> &bins, const Layout &l)
{
    auto on = [&](int k) { return gk_iprop(g, GP_OVERLAYON, k) != 0; };
    double yfirst = 0, ylast = 1;
    scale_GetFirstDiv(&g->yblock.scale, &yfirst);
    scale_GetLastDiv(&g->yblock.scale, &ylast);
    double sum = 0, squares = 0, n = 0;
    each_value(g, g->first, [&](double v) {
        sum += v;
        squares += v * v;
        n++;
    });
    if (n <= 0)
        return;
    const double m = sum / n, variance = squares / n - m * m;
    const double s = variance > 0 ? std::sqrt(variance) : 0;
    auto vertical = [&](double x, int overlay) { draw_line(g, x, yfirst, x, ylast, overlay, true); };
    if (on(2)) {
        vertical(m, 2);
        goover_go_set_overlay_var(g, "%MEAN", m, 12, -1, 0);
    }
    if (on(3)) {
        vertical(m - 2 * s, 3);
        vertical(m + 2 * s, 3);
    }
    if (on(4)) {
        vertical(m - 3 * s, 4);
        vertical(m + 3 * s, 4);
        goover_go_set_overlay_var(g, "%SD", s, 12, -1, 0);
    }
    // The normal curve of the bars' area; none for values all alike.
    if (on(5) && s > 0) {
        double area = 0;
        for (double b : bins)
            area += l.size * b;
        const double scale = area / (s * std::sqrt(2 * M_PI));
        double px = 0, py = 0;
        for (int i = 0; i < GO_OVERLAY_POINTS; i++) {
            const double x = l.first + i * (l.last - l.first) / GO_OVERLAY_POINTS;
            const double y = scale * std::exp(-0.5 * ((x - m) / s) * ((x - m) / s));
            if (i > 0)
                draw_line(g, px, py, x, y, 5, i == 1);
            px = x;
            py = y;
        }
    }
    if (on(7)) {
        double px = 0, py = 0, total = 0;
        const auto count = static_cast<long>(bins.size());
        for (long j = 0; j <= count; j++) {
            const double x = l.first + static_cast<double>(j) * (l.last - l.first) / static_cast<double>(count);
            if (j > 0) {
                total += bins[static_cast<size_t>(j - 1)];
                draw_line(g, px, py, x, total, 7, j == 1);
            }
            px = x;
            py = total;
        }
    }
}

// A later dataset: its values joined at evenly spread x; a lone value
// with `asline` across the value axis.
void draw_overlay_dataset(GoGraph *g, int d, GoTupleReader reader)
{
    double start = 0, spread = 0;
    goover_go_calculate_overlay_spread(g, d, &start, &spread);
    GoTuple t{};
    t.dataset = d;
    long k = 0;
    double px = 0, py = 0;
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        if (goprop_null_tuple(&t) || !t.y)
            continue;
        const double x = static_cast<double>(k) * spread + start, y = *t.y;
        if (k > 0)
            gk_line(g->canvas, px, py, x, y);
        px = x;
        py = y;
        k++;
    }
    if (k == 1 && gk_iprop(g, GP_ASLINE, d - g->first)) {
        double first = 0, last = 1;
        scale_GetFirstDiv(&g->xblock.scale, &first);
        scale_GetLastDiv(&g->xblock.scale, &last);
        gk_line(g->canvas, first, py, last, py);
    }
}

}  // namespace

int gohist_setdata(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_scalar_graph(graph, dataset, hist_auto_scale);
}

std::vector<double> gohist_bins(GoGraph *graph, double *first, double *size)
{
    if (!graph || graph->first < 0)
        return {};
    const Layout l = layout_of(graph, &graph->xblock.scale, false);
    if (first)
        *first = l.first;
    if (size)
        *size = l.size;
    return freqhist(graph, l);
}

int gohist_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    int has_data = 0, character = 0;
    scaled = -1;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_BINS, hist_auto_scale,
                            gostat_go_set_2d_coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    const bool partial = reason == GO_NEW_DATA && *flags != 0;
    GCanvasRecord *c = graph->canvas;
    // A failed scaling, or a graph never scaled, has nothing to draw in.
    if (!has_data || !c || graph->first < 0 || scaled == 0 || graph->xblock.scale.ndivs <= 0 ||
        graph->yblock.scale.ndivs <= 0)
        return 0;
    const GoTupleReader reader = reader_of(graph, 1);
    gomain_go_use_world_coordinates(c);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    gk_clip_selector(c, 1);
    if (!partial)
        goaxes_go_draw_borders(graph);
    const Layout l = layout_of(graph, &graph->xblock.scale, false);
    gk_clip_selector(c, 2);
    std::vector<double> bins;
    bool drew_bins = false, any_map = false;
    for (int d = partial ? graph->last : graph->first; d >= 0 && d <= graph->last; d++) {
        if (dsmgr_ds_character(d) <= 0)
            continue;
        const int q = d - graph->first;
        GLineModes lm{};
        lm.colour = gk_iprop(graph, GP_COLOUR, q);
        lm.style = gk_iprop(graph, GP_LINESTYLE, q);
        lm.width = 0;
        GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
        if (d != graph->first) {
            draw_overlay_dataset(graph, d, reader);
            continue;
        }
        gofill_go_setup_fill_modes(c, gk_iprop(graph, GP_HATCHSTYLE, q), gk_iprop(graph, GP_COLOUR, q));
        const ScaleProc fx = scale_GGetForwardScaleProc(&graph->xblock.scale),
                        fy = scale_GGetForwardScaleProc(&graph->yblock.scale);
        const double base = gk_origin(&graph->yblock);
        any_map = gofill_go_get_colourmap(graph, &graph->yblock, graph->first, 1) || any_map;
        bins = freqhist(graph, l);
        drew_bins = true;
        for (size_t i = 0; i < bins.size(); i++) {
            const double top = gk_through(fy, bins[i]);
            if (top == base)
                continue;
            // A last bin that reaches past the axis ends with it.
            const double right = std::min(l.edges[i + 1], std::max(l.edges[i], l.last));
            gk_rectangle(c, gk_through(fx, l.edges[i]), base, gk_through(fx, right), top);
        }
    }
    gk_clip_selector(c, 1);
    // The axes after the bars: a y axis that stands inside the plot (the
    // values on both sides of 0) keeps its line and labels over them.
    if (!partial) {
        goaxes_go_draw_2d_axes(graph, GO_AXES_BINS);
        goaxes_go_draw_division_labels(graph, GO_AXES_BINS);
    }
    if (!partial && drew_bins)
        draw_hist_overlays(graph, bins, l);
    gofill_go_setup_fill_modes(c, 0, 0);
    gk_clip_selector(c, 0);
    gofill_go_forget_colourmap(graph);
    if (!partial)
        goaxes_go_draw_all_titles(graph);
    goleg_go_draw_legend(graph, GO_LEGEND_HATCHES);
    if (any_map)
        gocolbar_go_draw_colourbar(graph, graph->first, nullptr);
    goprop_go_tuple_autoinc(was_autoinc);
    gk_clip_selector(c, 0);
    return 0;
}
