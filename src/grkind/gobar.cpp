// The bar kinds: vertical bars over categorical x positions and horizontal
// bars over categorical y positions, several datasets side by side,
// stacked or overlaid; each bar's value can be written beside it.  Every
// series' bar stands in its own category's slot, the categories of all
// series merged (gocateg), where the axis writes the category's label.
// Both run on the skeleton (goskel).

#include "goaxes.h"
#include "gocateg.h"
#include "grkind.h"

#include "goskel.h"
#include "gotime.h"

#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

struct Bars {
    int type = 0;                   // `bartype`
    bool stacked = false;
    int n = 0;                      // the datasets drawn as bars
    double shift = 0;               // S, half a category slot
    bool centred = false;           // C: the group centred in its slot
    bool labels = false;
    double label_gap = 0;
    double fraction = 1;            // `barwidth`: the group's part of a slot
    // Side by side, the group's columns: a bar dataset's as many as it has
    // rows in one category (one but for a number twice on a logarithmic
    // axis), and the first of the dataset being drawn.
    int columns = 0, column = 0;
    GoCategories cats;              // every series' categories, merged
    bool asline = false, first = true;
    double px = 0, py = 0;          // as a line: the previous point
    double base = 0;
    ScaleProc ry = nullptr;         // the y axis's reverse procedure
    const DozColDesc *type_of_value = nullptr;
    // Stacking, one pile a stack of y axes (one without extra axes): slot
    // centres and their positive and negative totals, the pile's first
    // dataset (drawn from the axis origin) and the y axis's reverse
    // procedure of the last one drawn.
    struct Pile {
        double *slots = nullptr, *above = nullptr, *below = nullptr;
        std::vector<char> taken;  // the slots a bar stands in already
        int capacity = 0, count = 0;
        int first = -1, last = -1;
        ScaleProc ry = nullptr;
    };
    std::vector<Pile> piles;
    // Horizontal bars stacked: each category's totals right and left of 0.
    std::vector<double> right, left;
};

Bars &own(GkDraw &s) { return *static_cast<Bars *>(s.own); }

// The reader of a graph's data, as its class names it.
GoTupleReader reader_of(GoGraph *graph)
{
    const GoClass *cls = gomain_go_class(graph);
    auto reader = reinterpret_cast<GoTupleReader>(
        goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 0));
    return reader ? reader : goprop_triple_reader;
}

// Hands `row` each tuple of dataset d (the graph's first by default) in
// the reader's steps, the reader's own step setting kept.
template <typename Row> void each_first_row(GoGraph *graph, Row row, int d = -1)
{
    const GoTupleReader reader = reader_of(graph);
    GoTuple t{};
    t.dataset = d >= 0 ? d : graph->first;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        row(t);
    }
    goprop_go_tuple_autoinc(was);
}

bool as_line(GoGraph *g, int d) { return gk_iprop(g, GP_ASLINE, d - g->first) != 0; }

// The columns of the bar datasets side by side, and the first column of
// the dataset being drawn (the bar datasets before it counted).
void count_columns(GkDraw &s, bool (*is_bar)(GoGraph *, int))
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    b.columns = 0;
    for (int d = g->first; d >= 0 && d <= g->last; d++)
        if (is_bar(g, d))
            b.columns += gocateg_most(b.cats, g, d);
}

void first_column(GkDraw &s, bool (*is_bar)(GoGraph *, int))
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    b.column = 0;
    for (int d = g->first; d >= 0 && d < s.d; d++)
        if (is_bar(g, d))
            b.column += gocateg_most(b.cats, g, d);
}

bool vertical_bar(GoGraph *g, int d) { return !as_line(g, d); }
bool any_dataset(GoGraph *, int) { return true; }

// The text modes of the values written beside the bars.
void label_modes(GkDraw &s, int alignment)
{
    GTextModes t{};
    t.font = gk_iprop(s.graph, GP_LABELFONT);
    long colour = 0;
    gomain_go_get_colour(s.graph, &colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    t.colour = colour;
    t.scale = gk_dprop(s.graph, GP_LABELSIZE);
    t.angle = 0;
    t.alignment = alignment;
    GSetTextModes(s.canvas, GTM_FONT | GTM_COLOUR | GTM_SCALE | GTM_ANGLE | GTM_ALIGNMENT, &t);
}

// The world box of `text` written at (x, y) in the text modes set (lower
// left, upper right); false when the device cannot say.
bool text_box(GCanvasRecord *c, const char *text, double x, double y, double lo[2], double hi[2])
{
    double at[2] = {x, y};
    const GVector where{GV_DOUBLE, 0, 2, 1, {at, nullptr, nullptr}};
    short k[8];
    if (GGetTextLimits(c, text, &where, k) != 0)
        return false;
    double corners[8];
    for (int i = 0; i < 8; i++)
        corners[i] = k[i];
    const GVector in{GV_DOUBLE, 0, 2, 4, {corners, nullptr, nullptr}};
    GVector out{};
    const bool ok = GTransformPoints(c, GCS_DC, GCS_WC, &in, &out) == 0 && out.type == GV_DOUBLE && out.data[0] &&
                    !out.separate && out.count == 4;
    if (ok) {
        const double *w = static_cast<const double *>(out.data[0]);
        for (int a = 0; a < 2; a++) {
            lo[a] = hi[a] = w[a];
            for (int i = 1; i < 4; i++) {
                lo[a] = std::min(lo[a], w[2 * i + a]);
                hi[a] = std::max(hi[a], w[2 * i + a]);
            }
        }
    }
    gvector_GFreeVectorData(&out);
    return ok;
}

// A value written at (x, y) in the label format of `property`.  With
// `keep_inside` a label that would stand out of an edge of the plot is
// moved in by as much: the tallest bar's value is written just under the
// top edge, over its bar, the longest horizontal bar's just inside the
// right edge, and a wide value over the first bar just right of the left
// edge, rather than cut by the frame.
void label(GkDraw &s, int property, double value, double x, double y, bool keep_inside = false)
{
    const char *format = static_cast<const char *>(goprop_go_property(s.graph, property, 0, 0));
    char text[GO_LABEL_TEXT] = {}, trimmed[GO_LABEL_TEXT] = {};
    gostd_std_get_label(s.graph, format, own(s).type_of_value, value, 0, text);
    strbtrim(trimmed, text);
    double lo[2], hi[2];
    if (keep_inside && text_box(s.canvas, trimmed, x, y, lo, hi)) {
        const double *world = s.canvas->modes.world;
        double *at[2] = {&x, &y};
        for (int a = 0; a < 2; a++) {
            const double first = std::min(world[a], world[a + 3]), last = std::max(world[a], world[a + 3]);
            if (hi[a] > last)
                *at[a] -= hi[a] - last;
            else if (lo[a] < first)
                *at[a] += first - lo[a];
        }
    }
    // Left out where it would meet a text put before it (a division label,
    // a neighbour's value) or reach out of the plot.
    goaxes_put_if_clear(s.canvas, x, y, trimmed, GO_PUT_MOVED_INTO_PLOT);
}

// A dataset drawn as a line through its values.
bool line_point(GkDraw &s, double x, double y)
{
    Bars &b = own(s);
    if (!b.first)
        gk_line(s.canvas, b.px, b.py, x, y);
    b.px = x;
    b.py = y;
    b.first = false;
    return true;
}

void line_end(GkDraw &s)
{
    Bars &b = own(s);
    if (b.asline && s.points == 1 && s.d != s.graph->first)
        gk_line(s.canvas, b.px, b.py, gk_through(s.fx, s.graph->xblock.max), b.py);
}

// ---- bars ------------------------------------------------------------------------------

// The stacks the bars of dataset d share in multi-y mode.
int stack_of(GoGraph *g, int d) { return gomy_stack_position(g, gomy_go_multiy_for_dataset(g, d)); }

// Whether the bars are stacked, and how many datasets are drawn as bars.
// Stacked when two bar datasets share a stack of y axes (any two without
// extra axes).  Counting the sharing datasets of every dataset into one
// sum stacked any two bars, each on a stack of its own.
bool stacked_bars(GoGraph *g, int *count)
{
    int bars = 0;
    bool shared = false;
    for (int d = g->first; d >= 0 && d <= g->last; d++) {
        if (as_line(g, d))
            continue;
        bars++;
        int sharing = 0;
        for (int e = g->first; g->multiy && e <= g->last; e++)
            sharing += !as_line(g, e) && stack_of(g, e) == stack_of(g, d);
        shared = shared || sharing > 1;
    }
    if (count)
        *count = bars;
    return gk_iprop(g, GP_BARTYPE) == 1 && (g->multiy ? shared : bars > 1);
}

void bar_prepare(GkDraw &s)
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    b.type = gk_iprop(g, GP_BARTYPE);
    b.stacked = stacked_bars(g, &b.n);
    if (b.stacked)
        g->statopts |= GO_STAT_STACKED;
}

void bar_prepared(GkDraw &s)
{
    GoGraph *g = s.graph;
    g->statopts &= ~GO_STAT_STACKED;
    // A graph whose categories were never scaled, or are more than the
    // scales take, has no coordinates to draw in.
    if (g->xblock.scale.ndivs <= 0 || g->xblock.changes > 1000)
        s.has_data = false;
    if (!s.has_data || !g->canvas || s.partial || (s.reason == GO_REOPEN && (*s.flags & GO_PREAMBLE_ONLY)))
        return;
    if (g->yblock.count == 1)
        vbar_auto_scale(g, GO_AXES_CATEGORY_X);
    gostat_go_correct_y_origin(g);
    gostat_go_set_2d_coordinates(g);
}

void bar_begin(GkDraw &s)
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    double used = 0;
    gostat_go_get_non_scalar_shift(g, &g->xblock, &g->yblock, GO_AXES_CATEGORY_X, &b.shift, nullptr, &used, nullptr);
    b.centred = used != 0.0;
    b.fraction = gk_dprop(g, GP_BARWIDTH);
    b.cats = gocateg_of(g, false, g->xblock.scale.type == SCALE_LOG);
    count_columns(s, vertical_bar);
    b.labels = gk_iprop(g, GP_LABELBARS) != 0;
    if (b.labels) {
        label_modes(s, 7);
        const double gap = GTransformLength(s.canvas, 6, 1, 2);
        b.label_gap = gap > 0 ? gap : 0;
    }
    b.piles.assign(b.stacked ? static_cast<size_t>(g->multiy ? gomy_stack_count(g) : 1) : 0, Bars::Pile{});
    for (Bars::Pile &p : b.piles) {
        p.capacity = 1024;
        for (double **t : {&p.slots, &p.above, &p.below})
            *t = static_cast<double *>(vx_malloc(static_cast<long>(sizeof(double)) * p.capacity, 1));
        std::fill(p.above, p.above + p.capacity, 0.0);
        std::fill(p.below, p.below + p.capacity, 0.0);
    }
}

bool bar_start(GkDraw &s)
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    b.asline = as_line(g, s.d);
    b.first = true;
    first_column(s, vertical_bar);
    const int colour = gk_iprop(g, GP_COLOUR, s.q);
    gk_line_modes(s, 0x13, gk_iprop(g, GP_LINESTYLE, s.q), colour);
    gofill_go_setup_fill_modes(s.canvas, gk_iprop(g, GP_HATCHSTYLE, s.q), colour);
    b.ry = scale_GGetReverseScaleProc(&s.yb->scale);
    b.base = gk_origin(s.yb);
    const DozColDesc *xt = nullptr, *zt = nullptr;
    b.type_of_value = nullptr;
    gostat_go_get_tinfos(g, s.d, &xt, &b.type_of_value, &zt);
    const int map = gofill_go_get_colourmap(g, s.yb, s.d, 1);
    s.any_map = s.any_map || map;
    return true;
}

// The slot of a point along the category axis in world coordinates: its
// category's, or its spread x's for a dataset of another shape.  False for
// a point without a place.
bool slot_of(GkDraw &s, const GkPoint &p, GoAxisBlock *axis, ScaleProc forward, double *lo, double *hi)
{
    Bars &b = own(s);
    const int cat = gocateg_of_point(b.cats, s.graph, s.d, p.index);
    if (cat >= 0)
        return gocateg_slot(b.cats, static_cast<size_t>(cat), axis, b.shift, lo, hi);
    if (!s.spread)
        return false;
    *lo = gk_through(forward, p.rawx);
    *hi = gk_through(forward, p.rawx + 2 * b.shift);
    return std::isfinite(*lo) && std::isfinite(*hi);
}

// The lower and upper ends of a bar within a slot: the group `barwidth`
// of the slot, centred in it or at its lower end; side by side the bar in
// its column (the dataset's first, or the `nth` after it for a dataset's
// `nth` row in one category), else the whole group wide.
void bar_ends(const Bars &b, int nth, double slot_lo, double slot_hi, double *lo, double *hi)
{
    const double slot = slot_hi - slot_lo, group = slot * b.fraction, gap = (slot - group) * 0.5;
    const bool side_by_side = b.type == 0 && b.columns > 0;
    const double width = side_by_side ? group / b.columns : group;
    *lo = slot_lo + (b.centred ? gap : 0) + (side_by_side ? (b.column + nth) * width : 0);
    *hi = *lo + width;
}

bool bar_point(GkDraw &s, const GkPoint &p)
{
    Bars &b = own(s);
    // The slot of the row's category, where the axis writes its label.
    double slot_lo = 0, slot_hi = 0;
    if (!slot_of(s, p, &s.graph->xblock, s.fx, &slot_lo, &slot_hi))
        return true;
    if (b.asline)
        return line_point(s, 0.5 * (slot_lo + slot_hi), p.y);
    double left = 0, right = 0;
    bar_ends(b, gocateg_nth_of_point(b.cats, s.graph, s.d, p.index), slot_lo, slot_hi, &left, &right);
    double base = b.base, top = p.y;
    const size_t at = s.graph->multiy ? static_cast<size_t>(std::max(0, stack_of(s.graph, s.d))) : 0;
    if (b.stacked && at < b.piles.size()) {
        Bars::Pile &k = b.piles[at];
        const int i = where_is_xval(0.5 * (left + right), &k.slots, &k.capacity, &k.count, &k.above, &k.below);
        if (k.first < 0)
            k.first = s.d;
        k.last = s.d;
        k.ry = b.ry;
        if (k.taken.size() < static_cast<size_t>(k.count))
            k.taken.resize(static_cast<size_t>(k.count), 0);
        // Values pile up from 0, whatever the origin the axis shows; the
        // first dataset's rows too where one of its numbers comes twice
        // (one category on a logarithmic axis).
        const bool taken = i >= 0 && static_cast<size_t>(i) < k.taken.size() && k.taken[static_cast<size_t>(i)];
        if (i >= 0 && static_cast<size_t>(i) < k.taken.size())
            k.taken[static_cast<size_t>(i)] = 1;
        if (s.d != k.first || taken) {
            base = p.y > 0 ? k.above[i] : k.below[i];
            top = base + p.y;
        }
        if (top > 0)
            k.above[i] = top;
        else
            k.below[i] = top;
    }
    if (top == base)
        return true;
    gk_rectangle(s.canvas, left, base, right, top);
    if (b.labels && !b.stacked)
        label(s, GP_YLABELFORMAT, p.tuple->y ? *p.tuple->y : 0, 0.5 * (left + right), top + b.label_gap, true);
    return true;
}

void bar_end_dataset(GkDraw &s)
{
    line_end(s);
    gofill_go_forget_colourmap(s.graph);
}

// Each slot's totals above and below it.
void bar_after(GkDraw &s)
{
    Bars &b = own(s);
    for (const Bars::Pile &k : b.piles) {
        if (!b.labels || k.last < 0)
            continue;
        // In the coordinates of the pile's axes.
        if (s.graph->multiy)
            gomy_go_set_multiy_coord(s.graph, k.last);
        for (int i = 0; i < k.count; i++) {
            if (k.above[i] != 0) {
                label_modes(s, 7);
                label(s, GP_YLABELFORMAT, gk_through(k.ry, k.above[i]), k.slots[i], k.above[i] + b.label_gap, true);
            }
            if (k.below[i] != 0) {
                label_modes(s, 1);
                label(s, GP_YLABELFORMAT, gk_through(k.ry, k.below[i]), k.slots[i], k.below[i] - b.label_gap, true);
            }
        }
    }
    gofill_go_setup_fill_modes(s.canvas, 0, 0);
}

void bar_end(GkDraw &s)
{
    Bars &b = own(s);
    s.graph->statopts &= ~GO_STAT_STACKED;
    for (Bars::Pile &p : b.piles)
        for (double **t : {&p.slots, &p.above, &p.below}) {
            vx_free(*t);
            *t = nullptr;
        }
    b.piles.clear();
}

// ---- horizontal bars --------------------------------------------------------------------

// The bar datasets of horizontal bars: every dataset of the graph.
int hbar_count(GoGraph *g) { return g->first >= 0 && g->last >= g->first ? g->last - g->first + 1 : 0; }

bool hbar_stacked(GoGraph *g) { return gk_iprop(g, GP_BARTYPE) == 1 && hbar_count(g) > 1; }

void hbar_begin(GkDraw &s)
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    double used = 0;
    gostat_go_get_non_scalar_shift(g, &g->xblock, &g->yblock, GO_AXES_CATEGORY_Y, nullptr, &b.shift, nullptr, &used);
    b.centred = used != 0.0;
    b.fraction = gk_dprop(g, GP_BARWIDTH);
    b.type = gk_iprop(g, GP_BARTYPE);
    b.n = hbar_count(g);
    b.stacked = hbar_stacked(g);
    b.cats = gocateg_of(g, true, g->yblock.scale.type == SCALE_LOG);
    count_columns(s, any_dataset);
    b.right.assign(b.cats.list.size(), NAN);
    b.left.assign(b.cats.list.size(), NAN);
    b.labels = gk_iprop(g, GP_LABELBARS) != 0;
    if (b.labels) {
        label_modes(s, 3);
        const double gap = GTransformLength(s.canvas, 6, 0, 5);
        b.label_gap = gap > 0 ? gap : 0;
    }
}

bool hbar_start(GkDraw &s)
{
    Bars &b = own(s);
    GoGraph *g = s.graph;
    const int colour = gk_iprop(g, GP_COLOUR, s.q);
    gk_line_modes(s, 0x13, gk_iprop(g, GP_LINESTYLE, s.q), colour);
    gofill_go_setup_fill_modes(s.canvas, gk_iprop(g, GP_HATCHSTYLE, s.q), colour);
    b.base = gk_origin(&g->xblock);
    const DozColDesc *yt = nullptr, *zt = nullptr;
    b.type_of_value = nullptr;
    gostat_go_get_tinfos(g, s.d, &b.type_of_value, &yt, &zt);
    first_column(s, any_dataset);
    const int map = gofill_go_get_colourmap_x(g, &g->xblock, s.d, 1);
    s.any_map = s.any_map || map;
    return true;
}

// A stacked horizontal bar's ends: the first bar of its category from the
// origin, later ones from its category's total of their sign (values pile
// up from 0, whatever the origin the axis shows).
void hbar_pile(GkDraw &s, size_t cat, double raw, double *base, double *end)
{
    Bars &b = own(s);
    if (cat >= b.right.size())
        return;
    double &total = raw > 0 ? b.right[cat] : b.left[cat];
    const bool first = std::isnan(b.right[cat]) && std::isnan(b.left[cat]);
    const double from = std::isnan(total) ? 0 : total;
    total = from + raw;
    if (!first) {
        *base = gk_through(s.fx, from);
        *end = gk_through(s.fx, total);
    }
    // The other side's total starts at 0.
    double &other = raw > 0 ? b.left[cat] : b.right[cat];
    if (std::isnan(other))
        other = 0;
}

bool hbar_point(GkDraw &s, const GkPoint &p)
{
    Bars &b = own(s);
    const double raw = p.tuple->x ? *p.tuple->x : 0;
    double base = b.base, end = p.x;
    // The slot of the row's category (of every series' categories merged),
    // where the axis writes its label.
    double slot_lo = 0, slot_hi = 0;
    if (!slot_of(s, p, &s.graph->yblock, s.fy, &slot_lo, &slot_hi))
        return true;
    double bottom = 0, top = 0;
    bar_ends(b, gocateg_nth_of_point(b.cats, s.graph, s.d, p.index), slot_lo, slot_hi, &bottom, &top);
    const int cat = gocateg_of_point(b.cats, s.graph, s.d, p.index);
    if (b.stacked && cat >= 0)
        hbar_pile(s, static_cast<size_t>(cat), raw, &base, &end);
    // The bar takes the colour of its value.
    GColourMapModes cm{};
    cm.fixed = 1;
    cm.fixed_value = raw;
    gcolval_GSetColourMapModes(s.canvas, GCMM_FIXED | GCMM_FIXEDVALUE, &cm);
    if (end == base)
        return true;
    gk_rectangle(s.canvas, base, bottom, end, top);
    if (b.labels && !b.stacked) {
        // Beyond the end: right of a bar to the right, left of one to the left.
        const bool right = end > base;
        label_modes(s, right ? 3 : 5);
        label(s, GP_XLABELFORMAT, raw, right ? end + b.label_gap : end - b.label_gap, 0.5 * (bottom + top), true);
    }
    return true;
}

void hbar_end_dataset(GkDraw &s)
{
    gofill_go_forget_colourmap(s.graph);
}

// Stacked, each category's totals beyond its pile's ends.
void hbar_after(GkDraw &s)
{
    Bars &b = own(s);
    for (size_t i = 0; b.labels && b.stacked && !s.partial && i < b.cats.list.size(); i++) {
        double lo = 0, hi = 0;
        if (!gocateg_slot(b.cats, i, &s.graph->yblock, b.shift, &lo, &hi))
            continue;
        const double y = 0.5 * (lo + hi);
        for (const bool right : {true, false}) {
            const double total = right ? b.right[i] : b.left[i];
            if (std::isnan(total) || total == 0)
                continue;
            const double end = gk_through(s.fx, total);
            label_modes(s, right ? 3 : 5);
            label(s, GP_XLABELFORMAT, total, right ? end + b.label_gap : end - b.label_gap, y, true);
        }
    }
    gofill_go_setup_fill_modes(s.canvas, 0, 0);
}

const GkKind bar_kind = {
    .axis_mode = GO_AXES_CATEGORY_X,
    .auto_scale = vbar_auto_scale,
    .coordinates = gostat_go_set_2d_coordinates,
    .walks_extra_axes = true,
    .legend_kind = GO_LEGEND_LINES,
    .overlay_flag = 1,
    .prepare = bar_prepare,
    .prepared = bar_prepared,
    .begin = bar_begin,
    .dataset_start = bar_start,
    .point = bar_point,
    .missing = nullptr,
    .dataset_end = bar_end_dataset,
    .after_walk = bar_after,
    .end = bar_end,
};

int hbar_auto_scale(GoGraph *graph, int axis_mode);

const GkKind hbar_kind = {
    .axis_mode = GO_AXES_CATEGORY_Y,
    .auto_scale = hbar_auto_scale,
    .coordinates = gostat_go_set_2d_coordinates,
    .walks_extra_axes = false,
    .legend_kind = GO_LEGEND_HATCHES,
    .overlay_flag = 1,
    .prepare = nullptr,
    .prepared = nullptr,
    .begin = hbar_begin,
    .dataset_start = hbar_start,
    .point = hbar_point,
    .missing = nullptr,
    .dataset_end = hbar_end_dataset,
    .after_walk = hbar_after,
    .end = nullptr,
};

// The settings of an axis: `properties` lists the logarithmic, origin,
// maximum, minimum, division, divisions and ticks properties.
struct Settings {
    int log = 0, ndivs = 0, nticks = 0;
    double origin = 0, max = 0, min = 0, div = 0;
    const int *plog = nullptr, *pndivs = nullptr, *pnticks = nullptr;
    const double *porigin = nullptr, *pmax = nullptr, *pmin = nullptr, *pdiv = nullptr;
    Settings(GoGraph *g, const int properties[7], int q)
    {
        auto i = [&](int p, int &v, const int *&ptr) {
            if (const int *r = static_cast<const int *>(goprop_go_property(g, p, q, 1))) {
                v = *r;
                ptr = &v;
            }
        };
        auto d = [&](int p, double &v, const double *&ptr) {
            if (const double *r = static_cast<const double *>(goprop_go_property(g, p, q, 1))) {
                v = *r;
                ptr = &v;
            }
        };
        i(properties[0], log, plog);
        d(properties[1], origin, porigin);
        d(properties[2], max, pmax);
        d(properties[3], min, pmin);
        d(properties[4], div, pdiv);
        i(properties[5], ndivs, pndivs);
        i(properties[6], nticks, pnticks);
    }
    int scale(const DozColDesc *type, GoAxisBlock *b) const
    {
        return gostat_go_auto_scale(plog, porigin, pmax, pmin, pdiv, pndivs, pnticks, type, b);
    }
};

const int xprops[7] = {GP_XLOGARITHMIC, GP_XORIGIN, GP_XMAXIMUM, GP_XMINIMUM, GP_XDIVISION, GP_XNUMDIVS, GP_XNUMTICKS};
const int yprops[7] = {GP_YLOGARITHMIC, GP_YORIGIN, GP_YMAXIMUM, GP_YMINIMUM, GP_YDIVISION, GP_YNUMDIVS, GP_YNUMTICKS};
const int sprops[7] = {GP_SYLOGARITHMIC, GP_SYORIGIN, GP_SYMAXIMUM, GP_SYMINIMUM, GP_SYDIVISION, GP_SYNUMDIVS,
                       GP_SYNUMTICKS};

// A block's data range set for the while a scaling takes it; the range
// comes back after.
class RangeFor {
public:
    RangeFor(GoAxisBlock &b, double lo, double hi) : b_(b), min_(b.min), max_(b.max)
    {
        b.min = lo;
        b.max = hi;
    }
    RangeFor(const RangeFor &) = delete;
    RangeFor &operator=(const RangeFor &) = delete;
    ~RangeFor()
    {
        b_.min = min_;
        b_.max = max_;
    }

private:
    GoAxisBlock &b_;
    double min_, max_;
};

// The range of the bars' values over every series that `use` takes: each
// value alone, or stacked each category's totals of either sign, summed
// per category (never per row: a series in another row order piles on its
// own categories).  False when no series has a value, or one is not a
// number (infinite, not a number: the statistics' range stays, and says so).
template <typename Use>
bool value_range(GoGraph *graph, const GoCategories &cats, bool values_on_x, bool stacked, Use use, double *lo,
                 double *hi)
{
    std::vector<double> above(cats.list.size(), NAN), below(cats.list.size(), NAN);
    double a = HUGE_VAL, b = -HUGE_VAL;
    bool bad = false;  // a value that is no number: the statistics say so
    for (int d = graph->first; d >= 0 && d <= graph->last; d++) {
        if (!use(d))
            continue;
        long i = 0;
        each_first_row(
            graph,
            [&](GoTuple &t) {
                if (goprop_null_tuple(&t))
                    return;
                const int c = gocateg_of_point(cats, graph, d, i++);
                const double *v = values_on_x ? t.x : t.y;
                if (!v)
                    return;
                bad = bad || !std::isfinite(*v);
                if (bad)
                    return;
                if (stacked && c >= 0) {
                    double &total = *v > 0 ? above[static_cast<size_t>(c)] : below[static_cast<size_t>(c)];
                    total = (std::isnan(total) ? 0 : total) + *v;
                } else {
                    a = std::min(a, *v);
                    b = std::max(b, *v);
                }
            },
            d);
    }
    for (const std::vector<double> *totals : {&above, &below})
        for (double t : *totals)
            if (!std::isnan(t)) {
                a = std::min(a, t);
                b = std::max(b, t);
            }
    if (bad || !(a <= b) || !std::isfinite(a) || !std::isfinite(b))
        return false;
    *lo = a;
    *hi = b;
    return true;
}

// The x axis of vertical bars from every series' categories: a slot each,
// or their numbers (rising by one step) with one slot past the last, or on
// a logarithmic axis their numbers with half a slot either side.
int scale_category_x(GoGraph *graph, const GoCategories &cats, const DozColDesc *xt)
{
    GoAxisBlock &x = graph->xblock;
    const size_t count = cats.list.size();
    double lo = x.min, hi = x.max, xmin = 0, xmax = 0;
    int n = static_cast<int>(std::clamp(std::isfinite(x.changes) ? x.changes : 0, 0.0, 2147483647.0));
    if (count > 0 && cats.place == GoCategories::SLOTS) {
        lo = 0;
        hi = static_cast<double>(count - 1);
        n = static_cast<int>(std::min<size_t>(count, 2147483647));
        xmin = 0;
        xmax = static_cast<double>(count);
    } else if (count > 0) {
        lo = cats.list.front().value;
        hi = cats.list.back().value;
        n = static_cast<int>(std::min<size_t>(count, 2147483647));
    }
    const bool logarithmic = count > 0 && cats.place == GoCategories::LOG_NUMBERS;
    if (logarithmic) {
        const double widen = std::pow(10.0, cats.log_half);
        lo /= widen;
        hi *= widen;
        xmin = lo;
        xmax = hi;
    } else if (!(count > 0 && cats.place == GoCategories::SLOTS)) {
        xmin = lo;
        xmax = n == 1 ? gostat_one_category_end(hi) : hi + (hi - lo) / (n - 1);
    }
    // The scales take at most 1000 divisions, one a category.
    if (n > 1000 && !logarithmic) {
        gostat_go_show_autoscale_error(SCERR_TOO_MANY);
        return 0;
    }
    const Settings xs(graph, xprops, 0);
    const int no_ticks = 0;
    // The scaling takes limits within the block's data range (and one past
    // it): the range with the empty slots for the while.
    const RangeFor range(x, lo, hi);
    // The y axis stands at the first category unless the user set the x
    // origin: numbers as categories around 0 put it through the bars.
    return gostat_go_auto_scale(xs.plog, xs.porigin ? xs.porigin : &xmin, &xmax, &xmin, xs.pdiv,
                                logarithmic ? nullptr : &n,
                                logarithmic ? nullptr : &no_ticks, xt, &x);
}

}  // namespace

int vbar_auto_scale(GoGraph *graph, int)
{
    if (!graph)
        return 0;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    const GoCategories cats = gocateg_of(graph, false, gk_iprop(graph, GP_XLOGARITHMIC) != 0);
    if (!scale_category_x(graph, cats, xt))
        return 0;
    // Stacked on one y axis: the piles are each category's totals, whatever
    // the rows' order in each series.
    GoAxisBlock &y = graph->yblock;
    double lo = y.min, hi = y.max;
    if ((graph->statopts & GO_STAT_STACKED) && !graph->multiy)
        value_range(graph, cats, false, true, [&](int d) { return !as_line(graph, d); }, &lo, &hi);
    const RangeFor range(y, lo, hi);
    GkReachZero from_origin;
    from_origin.add_y_axes(graph);
    if (!Settings(graph, yprops, 0).scale(yt, &y))
        return 0;
    if (graph->multiy) {
        for (int d = graph->first + 1; d <= graph->last && d >= 0; d++) {
            const int axis = gomy_go_multiy_for_dataset(graph, d);
            if (axis < 0 || axis >= GO_SECY || !gomy_go_multiy_axis_enabled(graph, axis))
                continue;
            gostat_go_get_tinfos(graph, d, &xt, &yt, &zt);
            if (!Settings(graph, sprops, axis).scale(yt, gomy_go_multiy_axis(graph, axis)))
                return 0;
        }
    }
    return 1;
}

namespace {

// The value axis (x) of horizontal bars reaches the series' values (every
// series' totals when stacked) and 0, as the bars' y axis does.  The category axis
// (y) has a slot for each category of every series, in their order (0 to
// the number of categories less one, as a text's rows are counted),
// whatever the y values are: numbers are the rows' labels.  On a
// logarithmic axis the categories stand at their numbers instead.
int hbar_auto_scale(GoGraph *graph, int axis_mode)
{
    if (!graph)
        return 0;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    const GoCategories cats = gocateg_of(graph, true, gk_iprop(graph, GP_YLOGARITHMIC) != 0);
    GoAxisBlock &x = graph->xblock, &y = graph->yblock;
    double xlo = x.min, xhi = x.max;
    // Stacked, the piles of every series; else every series' values when
    // the x axis is to take all (`xallscale`), the first's alone otherwise.
    const bool stacked = hbar_stacked(graph), all = stacked || gk_iprop(graph, GP_XALLSCALE) != 0;
    value_range(graph, cats, true, stacked, [&](int d) { return all || d == graph->first; }, &xlo, &xhi);
    const RangeFor values(x, xlo, xhi);
    GkReachZero from_origin;
    from_origin.add(graph, GK_X_PROPS, 0, xt, &x);
    const size_t count = cats.list.size();
    if (count == 0)
        return std_auto_scale(graph, axis_mode);
    if (cats.place == GoCategories::LOG_NUMBERS) {
        const double widen = std::pow(10.0, cats.log_half);
        const double lo = cats.list.front().value / widen, hi = cats.list.back().value * widen;
        if (!Settings(graph, xprops, 0).scale(xt, &x))
            return 0;
        const Settings ys(graph, yprops, 0);
        const RangeFor range(y, lo, hi);
        return gostat_go_auto_scale(ys.plog, ys.porigin, &hi, &lo, ys.pdiv, nullptr, nullptr, yt, &y);
    }
    const double kept = y.changes;
    const RangeFor range(y, 0, static_cast<double>(count - 1));
    y.changes = static_cast<double>(count);
    const int done = std_auto_scale(graph, axis_mode);
    y.changes = kept;
    return done;
}

}  // namespace

// New data scales the axes as a draw does, stacked totals and all, so
// that a graph given its data after its kind (a procedure's, a format's)
// has the axes of one whose kind was set over its data.
int gobar_bar_setdata(GoGraph *graph, int dataset)
{
    if (!graph)
        return 0;
    const bool stacked = stacked_bars(graph, nullptr);
    if (stacked)
        graph->statopts |= GO_STAT_STACKED;
    const int done = gostd_std_parmsetdata_x_nonscalar_graph(graph, dataset, vbar_auto_scale);
    if (stacked)
        graph->statopts &= ~GO_STAT_STACKED;
    return done;
}

int gobar_hbar_setdata(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_y_nonscalar_graph(graph, dataset, hbar_auto_scale);
}

int gobar_bar_draw(GoGraph *graph, int reason, uint64_t *flags)
{
    Bars b;
    return goskel_draw(graph, reason, flags, bar_kind, &b);
}

int gobar_hbar_draw(GoGraph *graph, int reason, uint64_t *flags)
{
    Bars b;
    return goskel_draw(graph, reason, flags, hbar_kind, &b);
}
