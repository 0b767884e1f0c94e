// The frame of a graph: canvas and plot borders, the 2-D axes (also with z
// as the vertical axis, and the stacks of secondary y axes), long and
// small ticks, grid lines, division labels and titles; the helpers the
// 3-D box axes (goaxes3d) share.

#include "goaxes.h"
#include "goaxesint.h"
#include "gocateg.h"
#include "gomain.h"
#include "gsformat.h"
#include "seams.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <functional>
#include <iterator>
#include <numbers>
#include <string>
#include <vector>

using namespace goaxes_detail;

namespace goaxes_detail {

int iprop(GoGraph *g, int p, int q, int fallback)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, p, q, 0));
    return v ? *v : fallback;
}

double dprop(GoGraph *g, int p, int q = 0, double fallback = 0)
{
    const double *v = static_cast<const double *>(goprop_go_property(g, p, q, 0));
    return v ? *v : fallback;
}

// A limit text's value (division counts come as integers).
double limit(GoGraph *g, int p, double fallback)
{
    const double *v = static_cast<const double *>(goprop_go_property(g, p, 0, 1));
    return v ? *v : fallback;
}

double forward(GoAxisBlock *b, double v)
{
    const ScaleProc p = b ? scale_GGetForwardScaleProc(&b->scale) : nullptr;
    return p ? p(v) : v;
}

// A billionth of an axis's span: positions closer than it are one.  Of
// the span itself, however small (an axis 0 to 1e-300 has all its
// divisions within 1e-9 of each other); a span past the largest double
// counts as the largest.
double tolerance(double span) { return 1e-9 * (std::isfinite(span) ? std::fabs(span) : DBL_MAX); }

bool same(double a, double b, double span) { return std::fabs(a - b) <= tolerance(span); }

bool within(double v, double lo, double hi, double span)
{
    if (lo > hi)
        std::swap(lo, hi);
    const double e = tolerance(span);
    return v >= lo - e && v <= hi + e;
}

// The division positions of a scale (data units): at most count + 1 of them.
std::vector<double> divisions(ScaleRec *s, int count)
{
    std::vector<double> out;
    double v = 0;
    if (scale_GetFirstDiv(s, &v) < 0)
        return out;
    out.push_back(v);
    while (static_cast<int>(out.size()) <= count && out.size() < 100000) {
        if (scale_GetNextDiv(s, &v) < 0)
            break;
        out.push_back(v);
    }
    return out;
}

// The small divisions of a scale that are not divisions.
std::vector<double> small_divisions(ScaleRec *s, const std::vector<double> &divs)
{
    std::vector<double> out;
    double v = 0;
    if (scale_GetNumSDivs(s) <= 0 || divs.empty() || scale_GetFirstSDiv(s, &v) < 0)
        return out;
    const double span = divs.back() - divs.front();
    do {
        bool on_division = false;
        for (double d : divs)
            on_division = on_division || same(d, v, span);
        if (!on_division)
            out.push_back(v);
    } while (out.size() < 1000000 && scale_GetNextSDiv(s, &v) >= 0);
    return out;
}

GVector point2(double *p) { return GVector{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}; }

void set_selector(GCanvasRecord *c, int selector, int *was)
{
    GCanvasModes m{};
    GGetCanvasModes(c, &m);
    if (was)
        *was = m.coords;
    m.coords = static_cast<unsigned char>(selector);
    GSetCanvasModes(c, GCM_COORDS, &m);
}

void line_style(GCanvasRecord *c, long style)
{
    GLineModes l{};
    l.style = style;
    l.width = 0;
    GSetLineModes(c, GLM_STYLE | GLM_WIDTH, &l);
}

void grid_line(GoGraph *g, double x1, double y1, double x2, double y2)
{
    line_style(g->canvas, iprop(g, GP_LONGTICKSTYLE));
    goaxes_go_draw_line(g->canvas, x1, y1, x2, y2, GCS_WC);
    line_style(g->canvas, iprop(g, GP_AXISSTYLE));
}

void label_text_modes(GoGraph *g)
{
    GTextModes t{};
    t.font = iprop(g, GP_LABELFONT);
    gomain_go_get_colour(g, &t.colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    t.scale = dprop(g, GP_LABELSIZE, 0, 1);
    GSetTextModes(g->canvas, GTM_FONT | GTM_COLOUR | GTM_SCALE, &t);
}

int reduce360(long a)
{
    long r = a % 360;
    return static_cast<int>(r < 0 ? r + 360 : r);
}

Frame frame_of(GoGraph *g, GoAxisBlock *v)
{
    Frame f{};
    f.h = &g->xblock;
    f.v = v;
    f.zoomed = g->zoomed && !g->multiy && g->zoom;
    if (f.zoomed) {
        f.hf = f.horg = g->zoom->xmin;
        f.hl = g->zoom->xmax;
        f.vf = f.vorg = g->zoom->ymin;
        f.vl = g->zoom->ymax;
    } else {
        scale_GetFirstDiv(&f.h->scale, &f.hf);
        scale_GetLastDiv(&f.h->scale, &f.hl);
        scale_GetOrg(&f.h->scale, &f.horg);
        scale_GetFirstDiv(&v->scale, &f.vf);
        scale_GetLastDiv(&v->scale, &f.vl);
        scale_GetOrg(&v->scale, &f.vorg);
    }
    f.hf = forward(f.h, f.hf);
    f.hl = forward(f.h, f.hl);
    f.horg = forward(f.h, f.horg);
    f.vf = forward(v, f.vf);
    f.vl = forward(v, f.vl);
    f.vorg = forward(v, f.vorg);
    return f;
}

}  // namespace goaxes_detail

namespace {

// One axis of a 2-D frame.  `vertical` draws the y (or z) axis.
struct AxisJob {
    GoGraph *g;
    Frame f;
    int axis_mode;
    int axis;        // -1 the main axis, else the secondary axis index
    bool twodz;
    bool vertical;
};

void draw_axis(const AxisJob &j)
{
    GoGraph *g = j.g;
    GCanvasRecord *c = g->canvas;
    const Frame &f = j.f;
    GoAxisBlock *own = j.vertical ? f.v : f.h;
    const bool draw_x = iprop(g, GP_DRAWAXES, 0, 1) != 0, draw_y = iprop(g, GP_DRAWAXES, 1, 1) != 0;
    const bool drawn = j.vertical ? draw_y : draw_x;

    int ndivs = scale_GetNumDivs(&own->scale);
    if (!j.vertical && j.axis_mode == GO_AXES_CATEGORY_X && g->kind != GK_TRENDBAR)
        ndivs--;
    if (j.vertical && j.axis_mode == GO_AXES_CATEGORY_Y)
        ndivs--;
    double xs = 0, ys = 0;
    gostat_go_get_non_scalar_shift(g, f.h, f.v, j.axis_mode, &xs, &ys, nullptr, nullptr);
    const double shift = j.vertical ? ys : xs;

    int long_prop, log_prop, q = 0;
    if (!j.vertical) {
        long_prop = GP_XLONGTICKS;
        log_prop = GP_XLOGARITHMIC;
    } else if (j.twodz) {
        long_prop = GP_ZLONGTICKS;
        log_prop = GP_ZLOGARITHMIC;
    } else if (j.axis >= 0) {
        long_prop = GP_SYLONGTICKS;
        log_prop = GP_SYLOGARITHMIC;
        q = j.axis;
    } else {
        long_prop = GP_YLONGTICKS;
        log_prop = GP_YLOGARITHMIC;
    }
    const bool grid = iprop(g, long_prop, q) != 0, logarithmic = iprop(g, log_prop, q) != 0;

    bool outward;
    double at;        // where the axis line stands across its own direction
    double crossing;  // the division whose tick is left out (NaN none)
    const double nan = std::nan("");
    if (!j.vertical) {
        outward = j.axis_mode == 1 || j.axis_mode == 3 || j.axis_mode == 4 || j.axis_mode == 5;
        at = f.vorg;
        if (!draw_y) {
            crossing = f.hl;
        } else if (g->multiy) {
            int left = 0, right = 0;
            gomy_go_multiy_is_first(g, j.axis, &left, &right);
            crossing = left ? f.hf : f.hl;
        } else {
            crossing = f.horg;
        }
    } else {
        if (g->multiy) {
            const bool left = gomy_go_multiy_axis_on_left(g, j.axis) != 0;
            const double offset = gomy_go_multiy_axis_spacing(g, j.axis, 1, 0);
            at = left ? f.hf - offset : f.hl + offset;
            outward = !left;
        } else {
            at = f.horg;
            outward = j.axis_mode == 2 || j.axis_mode == 4 || j.axis_mode == 5;
        }
        const bool has_x = (!g->multiy || gomy_go_multiy_has_x(g, j.axis)) && draw_x;
        crossing = has_x ? f.vorg : nan;
    }
    const double lo = j.vertical ? f.vf : f.hf, hi = j.vertical ? f.vl : f.hl;
    const double span = hi - lo;
    const int direction = j.vertical ? 1 : 0;
    const double longlen = iprop(g, GP_LONGTICKLEN), smalllen = iprop(g, GP_SMALLTICKLEN);
    auto across = [&](double pos, double a, double b) {
        if (j.vertical)
            grid_line(g, a, pos, b, pos);
        else
            grid_line(g, pos, a, pos, b);
    };
    auto tick = [&](double pos, double len) {
        if (j.vertical)
            goaxes_go_draw_tick(c, at, pos, len, direction, outward);
        else
            goaxes_go_draw_tick(c, pos, at, len, direction, outward);
    };

    const char *name = j.vertical ? (j.twodz ? "Z" : "Y") : "X";
    char text[64];
    if (drawn) {
        snprintf(text, sizeof text, "Drawing %s Axis", name);
        GCommentOutput(c, text);
        if (j.vertical)
            goaxes_go_draw_line(c, at, lo, at, hi, GCS_WC);
        else
            goaxes_go_draw_line(c, lo, at, hi, at, GCS_WC);
        snprintf(text, sizeof text, "Drawing %s Axis Ticks", name);
        GCommentOutput(c, text);
    }
    const std::vector<double> divs = divisions(&own->scale, ndivs);
    const double glo = j.vertical ? f.hf : f.vf, ghi = j.vertical ? f.hl : f.vl;
    for (double d : divs) {
        const double pos = forward(own, d + shift);
        if (!within(pos, lo, hi, span))
            continue;
        const bool at_crossing = !std::isnan(crossing) && same(pos, crossing, span);
        if (grid && !at_crossing)
            across(pos, glo, ghi);
        if (drawn && (!at_crossing || outward))
            tick(pos, longlen);
    }
    if (drawn && f.zoomed)
        tick(lo, longlen);
    const std::vector<double> smalls = small_divisions(&own->scale, divs);
    for (double d : smalls) {
        const double pos = forward(own, d + shift);
        if (!within(pos, lo, hi, span))
            continue;
        if (drawn)
            tick(pos, smalllen);
        if (grid && logarithmic)
            across(pos, glo, ghi);
    }
}

GoAxisBlock *dataset_axis(GoGraph *g, int dataset, int *axis)
{
    *axis = g->multiy ? gomy_go_multiy_for_dataset(g, dataset) : -1;
    if (!gomy_go_multiy_axis_enabled(g, *axis))
        return nullptr;
    return gomy_go_multiy_axis(g, *axis);
}

void draw_pair(GoGraph *g, int dataset, int axis_mode, bool twodz)
{
    if (!g || !g->canvas)
        return;
    goaxes_go_draw_borders_modes(g);
    int axis = -1;
    GoAxisBlock *v = twodz ? &g->zblock : dataset_axis(g, dataset, &axis);
    if (!v)
        return;
    if (g->multiy)
        gomy_go_set_myaxis_coord(g, axis);
    const Frame f = frame_of(g, v);
    draw_axis(AxisJob{g, f, axis_mode, axis, twodz, true});
    if (twodz || !g->multiy || gomy_go_multiy_is_first(g, axis, nullptr, nullptr))
        draw_axis(AxisJob{g, f, axis_mode, axis, twodz, false});
}

// ---- division labels -------------------------------------------------------------------

struct LabelJob {
    GoGraph *g;
    int dataset, axis_mode, axis;
    bool twodz, vertical;
};

// A division label, its place on the axis and the span of device units it
// covers along the axis (lo > hi when the device cannot say).
struct Placed {
    double pos;
    std::string text;
    double lo = 0, hi = -1, line = 0;
    double left = 0, right = -1;  // device x
    bool empty = false;           // a category no series draws a bar in
};

// Measures a label put at (x, y) with the text modes set.
void measure(GCanvasRecord *c, double x, double y, bool vertical, Placed &l)
{
    double p[2] = {x, y};
    GVector v = point2(p);
    short k[8];
    if (GGetTextLimits(c, l.text.c_str(), &v, k) != 0)
        return;
    const int a = vertical ? 1 : 0;
    auto span = [&k](int axis, double &lo, double &hi) {
        lo = hi = k[axis];
        for (int i = 1; i < 4; i++) {
            lo = std::min<double>(lo, k[2 * i + axis]);
            hi = std::max<double>(hi, k[2 * i + axis]);
        }
    };
    double alo, ahi;
    span(a, l.lo, l.hi);
    span(1 - a, alo, ahi);
    // A line's height: the box's smaller side, however the text is turned.
    l.line = std::min(ahi - alo, l.hi - l.lo);
    span(0, l.left, l.right);
}

// The device x of canvas x `cc` (0 the canvas's left side, its extent
// the right).
bool canvas_x(GCanvasRecord *c, double cc, double &edge)
{
    double p[2] = {cc, 0};
    GVector in = point2(p), out{};
    const bool ok = GTransformPoints(c, GCS_CC, GCS_DC, &in, &out) == 0 && out.data[0];
    if (ok)
        edge = static_cast<const short *>(out.data[0])[0];
    gvector_GFreeVectorData(&out);
    return ok;
}

// Makes the label text f times its size (by 0.95 f, a quarter at the
// least) where f is below 1, and measures the labels again.
void shrink_labels(GCanvasRecord *c, std::vector<Placed> &labels, double f,
                   const std::function<void(Placed &)> &remeasure)
{
    if (f >= 1)
        return;
    GTextModes t{};
    GGetTextModes(c, &t);
    t.scale *= std::max(0.95 * f, 0.25);
    GSetTextModes(c, GTM_SCALE, &t);
    for (Placed &l : labels)
        remeasure(l);
}

// Labels left of a y axis wider than the margin: their text is made
// smaller until the widest ends at the canvas's left edge, rather than run
// off it (eight-digit values in the default margin lost their first
// digits).  The labels are measured again at the new size.
void fit_left(GCanvasRecord *c, std::vector<Placed> &labels, const std::function<void(Placed &)> &remeasure)
{
    double edge = 0;
    if (!canvas_x(c, 0, edge))
        return;
    double f = 1;
    for (const Placed &l : labels)
        if (l.left <= l.right && l.left < edge && l.right > edge)
            f = std::min(f, (l.right - edge) / (l.right - l.left));
    shrink_labels(c, labels, f, remeasure);
}

// Labels under an x axis centred on a division near the canvas's left
// side: where one would run off the canvas (the first label of an axis
// from -1.7e308 at the left edge of a plot whose y labels stand at its
// right lost its sign), the text is made smaller until it ends at the
// edge.  The labels are measured again at the new size.
void fit_across(GCanvasRecord *c, std::vector<Placed> &labels, const std::function<void(Placed &)> &remeasure)
{
    double edge = 0;
    if (!canvas_x(c, 0, edge))
        return;
    double f = 1;
    for (const Placed &l : labels) {
        const double middle = 0.5 * (l.left + l.right), half = 0.5 * (l.right - l.left);
        if (l.left <= l.right && l.left < edge && middle > edge)
            f = std::min(f, (middle - edge) / half);
    }
    shrink_labels(c, labels, f, remeasure);
}

// Whether two labels stand half a line clear of each other along the axis
// (a label not measured stands clear of any).
bool apart(const Placed &a, const Placed &b)
{
    if (a.lo > a.hi || b.lo > b.hi)
        return true;
    const double gap = std::max(a.lo, b.lo) - std::min(a.hi, b.hi);
    return gap >= 0.5 * std::max(a.line, b.line);
}

// Whether every step-th label from the first stands half a line clear of
// the one before it along the axis.
bool stand_apart(const std::vector<Placed> &labels, size_t step)
{
    for (size_t i = step; i < labels.size(); i += step)
        if (!apart(labels[i - step], labels[i]))
            return false;
    return true;
}

// Whether the labels' divisions are (nearly) evenly spaced.
bool evenly_spaced(const std::vector<Placed> &labels)
{
    for (size_t i = 2; i < labels.size(); i++) {
        const double first = labels[1].pos - labels[0].pos, gap = labels[i].pos - labels[i - 1].pos;
        if (std::fabs(gap - first) > 0.15 * std::fabs(first))
            return false;
    }
    return true;
}

// The smallest step whose labels stand apart, for evenly spaced ones.
size_t even_step(const std::vector<Placed> &labels)
{
    for (size_t step = 1; step < labels.size(); step++)
        if (stand_apart(labels, step))
            return step;
    return 1;
}

// Which labels an axis prints: on evenly spaced divisions every step-th
// from the first, the smallest step whose labels stand half a line apart
// along the axis, so that labels too many for the axis's length are
// thinned rather than printed over each other (months of a time axis,
// categories); on uneven ones that crowd (a probability paper's
// ends), the first and the last, then the one nearest the axis's middle,
// then outwards from it, each kept where it stands clear of every label
// kept before it.  Uneven labels with room are all kept.
std::vector<bool> kept_labels(const std::vector<Placed> &labels)
{
    const size_t n = labels.size();
    std::vector<bool> keep(n, false);
    const bool even = evenly_spaced(labels);
    if (even || stand_apart(labels, 1)) {
        const size_t step = even ? even_step(labels) : 1;
        for (size_t i = 0; i < n; i += step)
            keep[i] = true;
        return keep;
    }
    const double middle = 0.5 * (labels.front().pos + labels.back().pos);
    size_t centre = 0;
    for (size_t i = 1; i < n; i++)
        if (std::fabs(labels[i].pos - middle) < std::fabs(labels[centre].pos - middle))
            centre = i;
    std::vector<size_t> order = {0, n - 1, centre};
    for (size_t d = 1; d < n; d++) {
        if (centre + d < n)
            order.push_back(centre + d);
        if (d <= centre)
            order.push_back(centre - d);
    }
    std::vector<size_t> kept;
    for (size_t i : order) {
        if (keep[i])
            continue;
        if (std::all_of(kept.begin(), kept.end(), [&](size_t k) { return apart(labels[i], labels[k]); })) {
            keep[i] = true;
            kept.push_back(i);
        }
    }
    return keep;
}

// Category labels wider than their slots (amounts of seven digits and two
// decimals under narrow bars, long names) are written smaller, down to
// seven tenths of their size, until each stands clear of the next; past
// that kept_labels thins them.  The labels are measured again at each size.
void fit_categories(GCanvasRecord *c, std::vector<Placed> &labels, const std::function<void(Placed &)> &remeasure)
{
    if (labels.size() < 2 || stand_apart(labels, 1))
        return;
    GTextModes t{};
    GGetTextModes(c, &t);
    const double size = t.scale;
    for (double f = 0.9; f > 0.65; f -= 0.1) {
        t.scale = size * f;
        GSetTextModes(c, GTM_SCALE, &t);
        for (Placed &l : labels)
            remeasure(l);
        if (stand_apart(labels, 1))
            return;
    }
}

// A category axis's labels: the data's own texts (or values) in the middle
// of their slots, every n-th as `xdivision` (`ydivision`) asks.
void category_labels(const LabelJob &j, GoAxisBlock *own, const DozColDesc *type, double shift, double lo, double hi,
                     std::vector<Placed> &labels)
{
    GoGraph *g = j.g;
    const double span = hi - lo;
    char label[96];
    const double n = limit(g, j.vertical ? GP_YDIVISION : GP_XDIVISION, 1);
    int every = std::isfinite(n) ? static_cast<int>(std::clamp(n, 1.0, 1e9)) : 1;
    every = std::max(every, 1);
    if (gocateg_used(g)) {
        // Bars: every series' categories, each label where its bars stand.
        const GoCategories cats = gocateg_of(g, j.vertical, own->scale.type == SCALE_LOG);
        std::vector<bool> drawn(cats.list.size(), false);
        for (const std::vector<int> &of : cats.of)
            for (int k : of)
                if (k >= 0 && static_cast<size_t>(k) < drawn.size())
                    drawn[static_cast<size_t>(k)] = true;
        for (size_t i = 0; i < cats.list.size(); i += static_cast<size_t>(every)) {
            double a = 0, b = 0;
            if (!gocateg_slot(cats, i, own, shift, &a, &b) || !within(0.5 * (a + b), lo, hi, span))
                continue;
            const GoCategory &k = cats.list[i];
            if (k.is_text)
                format_GFormatLabel(label, k.text.c_str(), DOZ_T_STRING);
            else
                format_GFormatLabel(label, &k.value, type->type);
            labels.push_back({0.5 * (a + b), label});
            labels.back().empty = !drawn[i];
        }
        return;
    }
    double first = 0;
    scale_GetFirstDiv(&own->scale, &first);
    const double size = scale_GetDivSize(&own->scale);
    const GoTupleReader reader =
        reinterpret_cast<GoTupleReader>(goprop_go_property(g, GP_DATAFUNC, GO_READER_TRIPLE, 0));
    GoTuple t{};
    t.dataset = j.dataset;
    int index = 0;
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    for (; reader; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        if (goprop_null_tuple(&t))
            continue;
        const double *val = j.vertical ? t.y : t.x;
        const char *txt = j.vertical ? t.ytext : t.xtext;
        if (index % every == 0) {
            // Horizontal bars stand at their rows' numbers, 0 for the first
            // row drawn (as a text's rows are counted), whatever the scale.
            const double slot = j.vertical ? index : first + index * size;
            const double pos = forward(own, slot + shift);
            if (within(pos, lo, hi, span)) {
                if (txt)
                    format_GFormatLabel(label, txt, DOZ_T_STRING);
                else if (val)
                    format_GFormatLabel(label, val, type->type);
                else
                    label[0] = '\0';
                labels.push_back({pos, label});
            }
        }
        index++;
    }
    goprop_go_tuple_autoinc(was_autoinc);
}

void draw_labels(const LabelJob &j)
{
    GoGraph *g = j.g;
    GCanvasRecord *c = g->canvas;
    if (!iprop(g, GP_DRAWAXES, j.vertical ? 1 : 0, 1))
        return;
    GoAxisBlock *v = j.twodz ? &g->zblock : gomy_go_multiy_axis(g, j.axis);
    if (!v)
        return;
    const Frame f = frame_of(g, v);
    GoAxisBlock *own = j.vertical ? v : &g->xblock;

    label_text_modes(g);
    int16_t dirs[3] = {0, 0, 0};
    GGetAxisOrientations(c, &dirs[0], &dirs[1], &dirs[2]);
    int was = 0;
    set_selector(c, GCS_WC, &was);

    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, j.dataset, &xt, &yt, &zt);
    const char *name = j.vertical ? (j.twodz ? "Z" : "Y") : "X";
    char text[96];
    snprintf(text, sizeof text, "Drawing %s Axis Division Labels", name);
    GCommentOutput(c, text);

    // The format and the column the labels print as.
    int fprop = GP_XLABELFORMAT, q = 0;
    if (j.vertical)
        fprop = j.twodz ? GP_ZLABELFORMAT : j.axis >= 0 ? GP_SYLABELFORMAT : GP_YLABELFORMAT;
    if (j.vertical && j.axis >= 0)
        q = j.axis;
    const char *fmt = static_cast<const char *>(goprop_go_property(g, fprop, q, 0));
    const DozColDesc *type = j.vertical ? (j.twodz ? zt : yt) : (j.axis_mode == GO_AXES_BINS ? yt : xt);
    DozColDesc fallback{};
    fallback.type = DOZ_T_REAL;
    fallback.width = 10;
    if (!type)
        type = &fallback;
    // A histogram's frequency axis: counts or per cents, not the values.
    DozColDesc frequency{};
    if (j.vertical && j.axis_mode == GO_AXES_BINS) {
        frequency = gostat_go_frequency_format(&own->scale);
        type = &frequency;
    }
    int time_unit = -1;
    if (!j.vertical && (j.axis_mode == GO_AXES_TIME || g->kind == GK_TRENDBAR))
        time_unit = scale_GetTDUnits(&own->scale);
    const bool trendbar = !j.vertical && g->kind == GK_TRENDBAR;
    format_GSetupLabelFormat(trendbar ? "%v" : fmt ? fmt : "", type->type, 80, type->width, type->precision,
                             time_unit);
    if (f.zoomed) {
        const double lo = j.vertical ? g->zoom->ymin : g->zoom->xmin, hi = j.vertical ? g->zoom->ymax : g->zoom->xmax;
        const int extent = determine_zoom_extent(&own->scale, hi - lo);
        (j.vertical ? g->zoom->yextent : g->zoom->xextent) = extent;
        format_GSetupZoomLabelAdjustment(extent);
    } else {
        format_GSetupZoomLabelAdjustment(0);
    }

    const bool right = j.vertical && j.axis >= 0 && !gomy_go_multiy_axis_on_left(g, j.axis);
    const int axis_type = j.vertical ? (j.twodz ? 2 : 1) : 0;
    // The vertical axis of a 2-D graph lies along the canvas's second
    // axis, the z data's too (a 2-D canvas gives its z axis no direction:
    // the z labels were centred on their axis line).
    go_set_label_angle_and_org(g, dirs[j.vertical ? 1 : 0] / 64, axis_type, j.vertical ? j.axis : -1);
    bool outward;
    if (!j.vertical)
        outward = j.axis_mode == 1 || j.axis_mode == 3 || j.axis_mode == 4 || j.axis_mode == 5;
    else if (g->multiy)
        outward = false;  // a stack's ticks point towards the plot
    else
        outward = j.axis_mode == 2 || j.axis_mode == 4 || j.axis_mode == 5;
    double gap = iprop(g, GP_TICKSPACE) + (outward ? iprop(g, GP_LONGTICKLEN) : 0);
    gap = GTransformLength(c, 6, j.vertical ? 0 : 1, std::trunc(gap));
    double at;
    if (!j.vertical) {
        at = f.vorg - gap;
    } else if (g->multiy) {
        const double offset = gomy_go_multiy_axis_spacing(g, j.axis, 1, 0);
        at = right ? f.hl + offset + gap : f.hf - offset - gap;
    } else {
        at = f.horg - gap;
    }
    if (f.zoomed && !j.vertical)
        at = forward(v, g->zoom->ymin) - gap;
    if (f.zoomed && j.vertical && !g->multiy)
        at = forward(&g->xblock, g->zoom->xmin) - gap;

    const double lo = j.vertical ? f.vf : f.hf, hi = j.vertical ? f.vl : f.hl, span = hi - lo;
    double xs = 0, ys = 0;
    gostat_go_get_non_scalar_shift(g, &g->xblock, v, j.axis_mode, &xs, &ys, nullptr, nullptr);
    const double shift = j.vertical ? ys : xs;
    auto put = [&](double pos, const char *label) {
        if (j.vertical)
            goaxes_put_clear(c, at, pos, label, true);
        else
            goaxes_put_clear(c, pos, at, label, false);
    };
    // The trend bar's x axis is one of time: labelled by its divisions.
    const bool category = (!j.vertical && j.axis_mode == GO_AXES_CATEGORY_X && g->kind != GK_TRENDBAR) ||
                          (j.vertical && j.axis_mode == GO_AXES_CATEGORY_Y);
    const bool skip_top = j.vertical && g->multiy && j.axis >= 0 && gomy_go_multiy_axis_above(g, j.axis);
    char label[96];
    auto place = [&](Placed &l) {
        if (j.vertical)
            measure(c, at, l.pos, true, l);
        else
            measure(c, l.pos, at, false, l);
    };
    if (category) {
        std::vector<Placed> labels;
        category_labels(j, own, type, shift, lo, hi, labels);
        for (Placed &l : labels)
            place(l);
        if (j.vertical && !right)
            fit_left(c, labels, place);
        fit_categories(c, labels, place);
        // Where the labels crowd, those of empty slots give way first, so
        // that every bar keeps its own.
        if (!stand_apart(labels, 1)) {
            std::vector<Placed> of_bars;
            std::copy_if(labels.begin(), labels.end(), std::back_inserter(of_bars),
                         [](const Placed &l) { return !l.empty; });
            if (of_bars.size() < labels.size() && stand_apart(of_bars, 1))
                labels = std::move(of_bars);
        }
        // Evenly spaced, every step-th; uneven (bars on a logarithmic
        // axis) those that stand clear of each other.
        const std::vector<bool> keep = kept_labels(labels);
        for (size_t i = 0; i < labels.size(); i++)
            if (keep[i])
                put(labels[i].pos, labels[i].text.c_str());
    } else {
        const std::vector<double> divs = divisions(&own->scale, scale_GetNumDivs(&own->scale));
        // Where the other axis crosses inside the plot (axes through the
        // middle of the data) its line runs through the label there.
        double crossing = std::nan("");
        if (!g->multiy && !f.zoomed && iprop(g, GP_DRAWAXES, j.vertical ? 0 : 1, 1)) {
            const double across_first = j.vertical ? f.hf : f.vf, across_last = j.vertical ? f.hl : f.vl;
            const double across_org = j.vertical ? f.horg : f.vorg, own_org = j.vertical ? f.vorg : f.horg;
            if (std::min(across_first, across_last) < across_org && !same(across_org, across_first, span))
                crossing = own_org;
        }
        std::vector<Placed> labels;
        for (size_t i = 0; i < divs.size(); i++) {
            const double pos = forward(own, divs[i] + shift);
            if (!within(pos, lo, hi, span))
                continue;
            if (skip_top && i + 1 == divs.size())
                continue;
            if (!std::isnan(crossing) && same(pos, crossing, span))
                continue;
            double value = divs[i];
            format_GFormatLabel(label, &value, type->type);
            labels.push_back({pos, label});
            if (j.vertical)
                measure(c, at, pos, true, labels.back());
            else
                measure(c, pos, at, false, labels.back());
        }
        if (j.vertical && !right)
            fit_left(c, labels, [&](Placed &l) { measure(c, at, l.pos, true, l); });
        if (!j.vertical)
            fit_across(c, labels, [&](Placed &l) { measure(c, l.pos, at, false, l); });
        const std::vector<bool> keep = kept_labels(labels);
        for (size_t i = 0; i < labels.size(); i++)
            if (keep[i])
                put(labels[i].pos, labels[i].text.c_str());
    }
    set_selector(c, was, nullptr);
    format_GSetupZoomLabelAdjustment(0);
}

void label_pair(GoGraph *g, int dataset, int axis_mode, bool twodz, bool keep_texts = false)
{
    if (!g || !g->canvas || dataset < 0)
        return;
    int axis = -1;
    if (!twodz && !dataset_axis(g, dataset, &axis))
        return;
    if (!twodz && g->multiy)
        gomy_go_set_myaxis_coord(g, axis);
    // The main axes' labels begin the frame's labels; an extra y axis's
    // labels keep clear of them.
    if (twodz || axis == -1) {
        if (!keep_texts)
            goaxes_forget_text_boxes(g->canvas);
        draw_labels(LabelJob{g, dataset, axis_mode, axis, twodz, false});
    }
    draw_labels(LabelJob{g, dataset, axis_mode, axis, twodz, true});
}

}  // namespace

// ---- primitives -------------------------------------------------------------------------

void goaxes_go_draw_line(GCanvasRecord *canvas, double x1, double y1, double x2, double y2, int selector)
{
    if (!canvas)
        return;
    int was = 0;
    set_selector(canvas, selector, &was);
    double a[2] = {x1, y1}, b[2] = {x2, y2};
    GVector v1 = point2(a), v2 = point2(b);
    gdraw_GDrawLine(canvas, &v1, &v2);
    set_selector(canvas, was, nullptr);
}

void goaxes_go_draw_tick(GCanvasRecord *canvas, double x, double y, double length, int direction, int outward)
{
    if (!canvas)
        return;
    double l = GTransformLength(canvas, 6, direction == 1 ? 0 : 1, std::trunc(length));
    if (outward)
        l = -l;
    if (direction == 1)
        goaxes_go_draw_line(canvas, x, y, x + l, y, GCS_WC);
    else
        goaxes_go_draw_line(canvas, x, y, x, y + l, GCS_WC);
}

void goaxes_go_draw_circular_arc(GCanvasRecord *canvas, double cx, double cy, double radius, double start,
                                 double end)
{
    if (!canvas || !(radius > 0) || !std::isfinite(start) || !std::isfinite(end))
        return;
    const double turn = 2 * std::numbers::pi;
    if (std::fabs(start) > turn) {
        // The end turns with the start, so the arc keeps its extent.
        const double turns = std::trunc(start / turn) * turn;
        start -= turns;
        end -= turns;
    }
    if (end > start + turn)
        end = start + turn;
    const double k = 11520 / std::numbers::pi;
    const long a = static_cast<long>(std::trunc(start * k));
    const long b = static_cast<long>(std::trunc((end - start) * k));
    double p[2] = {cx - radius, cy - radius}, q[2] = {cx + radius, cy + radius};
    GVector v1 = point2(p), v2 = point2(q);
    gdraw_GDrawArc(canvas, &v1, &v2, a, b);
}

namespace goaxes_detail {

// The origin table: labels on the clockwise side of the axis direction
// (below a rightward x axis, right of an upward y axis) are not reversed.
int text_org(int axis_direction, int angle, bool reversed)
{
    const int r = reduce360(static_cast<long>(angle) - axis_direction);
    const int q = r / 90;
    const bool exact = r % 90 == 0;
    static const int table[4][2][2] = {
        // not reversed (exact, otherwise), reversed (exact, otherwise)
        {{1, 2}, {7, 6}},
        {{5, 8}, {3, 0}},
        {{7, 6}, {1, 2}},
        {{3, 0}, {5, 8}},
    };
    return table[q][reversed ? 1 : 0][exact ? 0 : 1];
}

void set_label_modes(GoGraph *graph, int axis_direction, int axis_type, int y_axis, bool reversed)
{
    int style, degrees;
    if (axis_type == 0) {
        style = iprop(graph, GP_XLABELANGLE);
        degrees = iprop(graph, GP_XANGLEDEGS);
    } else if (axis_type == 1) {
        style = y_axis >= 0 ? iprop(graph, GP_SYLABELANGLE, y_axis) : iprop(graph, GP_YLABELANGLE);
        degrees = iprop(graph, GP_YANGLEDEGS);
    } else {
        style = iprop(graph, GP_ZLABELANGLE);
        degrees = iprop(graph, GP_ZANGLEDEGS);
    }
    int angle = style == 0 ? (axis_type == 0 ? 270 : 90) : style == 1 ? 0 : degrees;
    angle = reduce360(angle);
    GTextModes t{};
    t.angle = static_cast<int64_t>(angle) * 64;
    t.alignment = text_org(axis_direction, angle, reversed);
    GSetTextModes(graph->canvas, GTM_ANGLE | GTM_ALIGNMENT, &t);
}

// A y axis's labels stand on its left unless it is a right-hand axis: the
// left is the reversed side of an upward axis.  Other axes carry their
// labels below, which is the reversed side when they point left.
bool labels_reversed(int axis_direction, int axis_type, int right_side)
{
    const int d = reduce360(axis_direction);
    return axis_type == 1 ? right_side == 0 : d >= 90 && d <= 270;
}

}  // namespace goaxes_detail

int go_pick_text_org(int axis_direction, int angle, int axis_type, int right_side)
{
    return text_org(axis_direction, angle, labels_reversed(axis_direction, axis_type, right_side));
}

void go_set_label_angle_and_org(GoGraph *graph, int axis_direction, int axis_type, int y_axis)
{
    if (!graph || !graph->canvas)
        return;
    const int right = axis_type == 1 && y_axis >= 0 && !gomy_go_multiy_axis_on_left(graph, y_axis);
    set_label_modes(graph, axis_direction, axis_type, y_axis, labels_reversed(axis_direction, axis_type, right));
}

int determine_zoom_extent(ScaleRec *scale, double zoomed_range)
{
    double first = 0, last = 0;
    if (!scale || scale_GetFirstDiv(scale, &first) < 0 || scale_GetLastDiv(scale, &last) < 0)
        return 0;
    if (!(std::fabs(zoomed_range) > 0))
        return 6;
    double g = std::fabs((last - first) / zoomed_range);
    int n = 0;
    while (g > 1 && n < 6) {
        g /= 10;
        n++;
    }
    return n;
}

// ---- borders, axes and labels ---------------------------------------------------------------


void goaxes_go_draw_borders_modes(GoGraph *graph)
{
    GLineModes l{};
    l.style = iprop(graph, GP_AXISSTYLE);
    l.colour = iprop(graph, GP_AXISCOLOUR);
    l.width = 0;
    GSetLineModes(graph->canvas, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &l);
}

void goaxes_go_draw_borders(GoGraph *graph)
{
    if (!graph || !graph->canvas)
        return;
    goaxes_go_draw_borders_modes(graph);
    if (iprop(graph, GP_CANVASBORDER))
        GDrawCanvasBorder(graph->canvas);
    if (iprop(graph, GP_PLOTBORDER))
        GDrawPlotSpaceBorder(graph->canvas);
}

void goaxes_go_draw_2d_axes(GoGraph *graph, int axis_mode)
{
    if (graph)
        draw_pair(graph, graph->first, axis_mode, false);
}

void go_draw_2dz_axes(GoGraph *graph, int axis_mode)
{
    if (graph)
        draw_pair(graph, graph->first, axis_mode, true);
}

void goaxes_go_draw_2d_multiy_axes(GoGraph *graph, int dataset, int axis_mode)
{
    draw_pair(graph, dataset, axis_mode, false);
}

void goaxes_go_draw_division_labels(GoGraph *graph, int axis_mode)
{
    if (graph)
        label_pair(graph, graph->first, axis_mode, false);
}

void go_draw_2dz_division_labels(GoGraph *graph, int axis_mode)
{
    if (graph)
        label_pair(graph, graph->first, axis_mode, true);
}

void go_draw_2dz_division_labels_after_texts(GoGraph *graph, int axis_mode)
{
    if (graph)
        label_pair(graph, graph->first, axis_mode, true, true);
}

void goaxes_go_draw_multiy_division_labels(GoGraph *graph, int dataset, int axis_mode)
{
    label_pair(graph, dataset, axis_mode, false);
}

void go_draw_2d_y_division_labels(GoGraph *graph, int axis_mode)
{
    if (!graph || !graph->canvas || graph->first < 0)
        return;
    int axis = -1;
    if (!dataset_axis(graph, graph->first, &axis))
        return;
    if (graph->multiy)
        gomy_go_set_myaxis_coord(graph, axis);
    draw_labels(LabelJob{graph, graph->first, axis_mode, axis, false, true});
}

// ---- titles ---------------------------------------------------------------------------------------

void goaxes_go_draw_all_titles(GoGraph *graph)
{
    gobj_go_draw_title_objects(graph, 1, 0);
    gobj_go_draw_arrows(graph, 0);
}

void goaxes_go_draw_2dz_titles(GoGraph *graph)
{
    gobj_go_draw_title_objects(graph, 1, 1);
    gobj_go_draw_arrows(graph, 1);
}

void goaxes_go_draw_y_axis_title(GoGraph *graph, int axis)
{
    if (graph && gomy_go_multiy_axis_enabled(graph, axis))
        gobj_go_draw_my_objects(graph, axis);
}
