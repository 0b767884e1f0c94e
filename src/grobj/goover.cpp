// Overlays of a graph: statistical lines drawn over one dataset and their
// statistics published as named values.  One pass over the dataset's
// non-null points gives the count, extremes and sums (and keeps the values
// when a curve needs them); the lines run across the x data range.

#include "goover.h"

#include "gomain.h"
#include "gotvar.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// The drawing procedures installed by goover_go_set_overlay_drawing_procs; a null one means the
// matching default below is used. segment_proc draws the spline, cumulative and polynomial curves,
// constant_proc the level lines, non_constant_proc the regression line.
GoOverlaySegmentProc segment_proc = nullptr, non_constant_proc = nullptr;
GoOverlayConstantProc constant_proc = nullptr;

// What the default procedures need of the dataset being drawn.
struct Drawing {
    // Set by goover_go_draw_all_overlays just before it draws and cleared just after, so
    // default_line can use the dataset's y axis block and x shift while one graph is being drawn.
    GoGraph *graph = nullptr;
    GoAxisBlock *yblock = nullptr;
    double xshift = 0;
};
Drawing drawing;

// A property that cannot be read counts as 0.
int iprop(GoGraph *g, int p, int q = 0)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, p, q, 0));
    return v ? *v : 0;
}

// A null scale procedure leaves the value unchanged.
double through(ScaleProc p, double v) { return p ? p(v) : v; }

// The graph's class may name its own tuple reader through GP_DATAFUNC; without one the triple
// reader is used.
GoTupleReader reader_of(GoGraph *graph)
{
    const GoClass *cls = gomain_go_class(graph);
    auto reader = reinterpret_cast<GoTupleReader>(
        goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 1));
    return reader ? reader : goprop_triple_reader;
}

// Maps both ends from data values to world coordinates through the forward scales of the x axis
// and the chosen y block. A segment with any end the scales cannot map to a finite value is
// dropped whole.
void default_line(GoGraph *graph, double x1, double y1, double x2, double y2)
{
    if (!graph || !graph->canvas)
        return;
    // The y block and x shift of the current dataset apply only when this graph is the one being
    // drawn; otherwise the graph's own y block is used with no shift.
    const bool current = drawing.graph == graph;
    GoAxisBlock *yb = current && drawing.yblock ? drawing.yblock : &graph->yblock;
    const double shift = current ? drawing.xshift : 0;
    const ScaleProc fx = scale_GGetForwardScaleProc(&graph->xblock.scale);
    const ScaleProc fy = scale_GGetForwardScaleProc(&yb->scale);
    double a[2] = {through(fx, x1 + shift), through(fy, y1)};
    double b[2] = {through(fx, x2 + shift), through(fy, y2)};
    if (!std::isfinite(a[0]) || !std::isfinite(a[1]) || !std::isfinite(b[0]) || !std::isfinite(b[1]))
        return;
    GVector va{GV_DOUBLE, 0, 2, 1, {a, nullptr, nullptr}}, vb{GV_DOUBLE, 0, 2, 1, {b, nullptr, nullptr}};
    gdraw_GDrawLine(graph->canvas, &va, &vb);
}

void default_constant(GoGraph *graph, double x0, double x1, double y) { default_line(graph, x0, y, x1, y); }

void segment(GoGraph *g, double x1, double y1, double x2, double y2)
{
    (segment_proc ? segment_proc : default_line)(g, x1, y1, x2, y2);
}
void constant(GoGraph *g, double x0, double x1, double y) { (constant_proc ? constant_proc : default_constant)(g, x0, x1, y); }
void straight(GoGraph *g, double x1, double y1, double x2, double y2)
{
    (non_constant_proc ? non_constant_proc : default_line)(g, x1, y1, x2, y2);
}

// The dataset's non-null points: count, extremes, and sums of the values
// less the first point's (which keeps the sums of squares exact enough for
// large values such as dates); the values themselves when asked for.
struct Pass {
    // n counts only finite points; min and max are of y. kx and ky hold the first point, and the
    // five sums are taken of offsets from it.
    long n = 0;
    double min = 0, max = 0;
    double kx = 0, ky = 0;
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    std::vector<double> xs, ys;

    // Only meaningful for n above 0; goover_go_draw_all_overlays returns before any mean is taken
    // when n is 0.
    double mean_x() const { return kx + sx / static_cast<double>(n); }
    double mean_y() const { return ky + sy / static_cast<double>(n); }
};

// Adds a point to the pass.
inline void add_point(Pass &p, bool keep, double x, double y)
{
    // A point with a non-finite coordinate is neither counted nor kept.
    if (!std::isfinite(x) || !std::isfinite(y))
        return;
    // The first point becomes the reference. For example, with points (1000, 5) and (1002, 7), kx
    // is 1000, sx ends at 2, and mean_x gives 1000 + 2 / 2 = 1001.
    if (p.n == 0) {
        p.kx = x;
        p.ky = y;
        p.min = p.max = y;
    }
    p.n++;
    p.min = std::min(p.min, y);
    p.max = std::max(p.max, y);
    const double dx = x - p.kx, dy = y - p.ky;
    p.sx += dx;
    p.sy += dy;
    p.sxx += dx * dx;
    p.syy += dy * dy;
    p.sxy += dx * dy;
    if (keep) {
        p.xs.push_back(x);
        p.ys.push_back(y);
    }
}

// Only points that are not null and have a y value are added; keep fills xs and ys in read order.
void read_dataset(GoGraph *graph, int dataset, bool keep, Pass &p)
{
    const GoTupleReader reader = reader_of(graph);
    GoTuple t{};
    t.dataset = dataset;
    auto run = std::make_unique<GoPointRun>();
    while (goprop_go_read_run(&t, reader, run.get()) > 0)
        for (int i = 0; i < run->count; i++)
            if (!run->null[i] && run->has[1][i])
                add_point(p, keep, run->value[0][i], run->value[1][i]);
}

// Turns off overlays from through to, both included, then resets the format dialogs so their state
// matches.
void switch_off(GoGraph *graph, int from, int to)
{
    const int zero = 0;
    for (int k = from; k <= to; k++)
        goprop_go_set_property(graph, GP_OVERLAYON, k, &zero);
    go_mn_reset_format_dialogs();
}

// Each overlay k has its own style and colour; the width is always set to 0.
void line_modes(GoGraph *graph, int k)
{
    if (!graph->canvas)
        return;
    GLineModes lm{};
    lm.style = iprop(graph, GP_OVLSTYLE, k);
    lm.colour = iprop(graph, GP_OVLCOLOUR, k);
    lm.width = 0;
    GSetLineModes(graph->canvas, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
}

// ---- the natural cubic spline ------------------------------------------------------------

// Second derivatives by the tridiagonal method, 0 at both ends.  The x
// values rise strictly.
std::vector<double> spline_second_derivatives(const std::vector<double> &x, const std::vector<double> &y)
{
    // Forward sweep of the tridiagonal system with y2[0] and u[0] left at 0, then back
    // substitution; y2[n - 1] set to 0 makes the spline natural at both ends. Needs at least two
    // points.
    const size_t n = x.size();
    std::vector<double> y2(n, 0.0), u(n, 0.0);
    for (size_t i = 1; i + 1 < n; i++) {
        const double sig = (x[i] - x[i - 1]) / (x[i + 1] - x[i - 1]);
        const double p = sig * y2[i - 1] + 2.0;
        y2[i] = (sig - 1.0) / p;
        const double d = (y[i + 1] - y[i]) / (x[i + 1] - x[i]) - (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
        u[i] = (6.0 * d / (x[i + 1] - x[i - 1]) - sig * u[i - 1]) / p;
    }
    y2[n - 1] = 0;
    // Runs k from n - 2 down to 0; y2[0] stays 0 because both of its terms start at 0.
    for (size_t k = n - 1; k-- > 0;)
        y2[k] = y2[k] * y2[k + 1] + u[k];
    return y2;
}

// Keeps the last interval [x[lo], x[hi]] so that rising arguments, as draw_curve gives them,
// search only forwards. Needs at least two knots.
struct SplineEval {
    const std::vector<double> &x, &y, &y2;
    size_t lo = 0, hi = 1;

    double at(double v)
    {
        // An argument before x[0] stops the search at i = 1 and one after the last knot stops it
        // at the last interval, so the end intervals' cubics extrapolate. For x = {0, 1, 2, 3} and
        // v = 2.5 from [0, 1], i steps from 1 to 3, giving lo 2 and hi 3.
        if (v < x[lo] || v > x[hi]) {
            // Forwards from the interval kept, or from the start for an x
            // before it.
            size_t i = v > x[hi] ? hi : 1;
            while (i + 1 < x.size() && !(x[i] > v))
                i++;
            lo = i - 1;
            hi = i;
        }
        // The usual cubic spline form: a and b are the linear weights of the two knots, and the
        // terms in y2 bend the line between them.
        const double h = x[hi] - x[lo];
        const double a = (x[hi] - v) / h, b = (v - x[lo]) / h;
        return a * y[lo] + b * y[hi] + ((a * a * a - a) * y2[lo] + (b * b * b - b) * y2[hi]) * h * h / 6.0;
    }
};

// Repeated or falling x values fail; the spline needs distinct x values in read order.
bool strictly_rising(const std::vector<double> &x)
{
    for (size_t i = 1; i < x.size(); i++)
        if (!(x[i] > x[i - 1]))
            return false;
    return true;
}

// Samples the curve at GO_OVERLAY_POINTS evenly spaced x values and joins them with segments. The
// last sample is set to x1 exactly, so rounding in i * step cannot end the curve short of the
// axis.
template <class F>
void draw_curve(GoGraph *graph, double x0, double x1, F &&f)
{
    const double step = (x1 - x0) / (GO_OVERLAY_POINTS - 1);
    double px = x0, py = f(x0);
    for (int i = 1; i < GO_OVERLAY_POINTS; i++) {
        const double x = i == GO_OVERLAY_POINTS - 1 ? x1 : x0 + i * step;
        const double y = f(x);
        segment(graph, px, py, x, y);
        px = x;
        py = y;
    }
}

// ---- the least-squares polynomial -----------------------------------------------------------

// The polynomial of order p, computed in u = (x - centre) / spread and
// given back in both forms.
struct Polynomial {
    // d holds the coefficients in u and c those in x, each indexed by power; at evaluates in u by
    // Horner's rule.
    int order = 0;
    double centre = 0, spread = 1;
    std::array<double, GO_POLY_MAX_ORDER + 1> d{};  // in u
    std::array<double, GO_POLY_MAX_ORDER + 1> c{};  // in x

    double at(double x) const
    {
        const double u = (x - centre) / spread;
        double v = 0;
        for (int i = order; i >= 0; i--)
            v = v * u + d[static_cast<size_t>(i)];
        return v;
    }
};

using Matrix = std::array<std::array<double, GO_POLY_MAX_ORDER + 1>, GO_POLY_MAX_ORDER + 1>;

// Column k of the inverse of the p x p matrix a (1-based) by Gaussian
// elimination without pivoting; false when a pivot is zero.
bool inverse_column(const Matrix &a, int p, int k, std::array<double, GO_POLY_MAX_ORDER + 1> &z)
{
    // Rows and columns run from 1 to p; index 0 is unused. Solves a z = e_k by elimination, then
    // back substitution into z.
    Matrix m = a;
    std::array<double, GO_POLY_MAX_ORDER + 1> e{};
    e[static_cast<size_t>(k)] = 1;
    double scale = 0;
    for (int i = 1; i <= p; i++)
        for (int j = 1; j <= p; j++)
            scale = std::max(scale, std::fabs(a[i][j]));
    for (int col = 1; col <= p; col++) {
        const double pivot = m[col][col];
        // A pivot is rejected when it is not above 1e-12 times the largest entry of a; an all-zero
        // matrix fails at the first pivot.
        if (!(std::fabs(pivot) > 1e-12 * scale))
            return false;
        for (int r = col + 1; r <= p; r++) {
            const double f = m[r][col] / pivot;
            for (int j = col; j <= p; j++)
                m[r][j] -= f * m[col][j];
            e[r] -= f * e[col];
        }
    }
    for (int r = p; r >= 1; r--) {
        double s = e[r];
        for (int j = r + 1; j <= p; j++)
            s -= m[r][j] * z[j];
        z[r] = s / m[r][r];
    }
    return true;
}

// Shifting x by its mean and dividing by the largest distance from it keeps u within [-1, 1], so
// the power sums up to u^(2p) stay moderate. Needs xs and ys kept by the pass.
Polynomial fit_polynomial(const Pass &pass, int p)
{
    Polynomial poly;
    poly.order = p;
    const double n = static_cast<double>(pass.n);
    poly.centre = pass.mean_x();
    double far = 0;
    for (double x : pass.xs)
        far = std::max(far, std::fabs(x - poly.centre));
    poly.spread = far > 0 ? far : 1;
    // Power sums of u and of u times y, up to u^(2p).
    std::array<double, 2 * GO_POLY_MAX_ORDER + 1> s{};
    std::array<double, GO_POLY_MAX_ORDER + 1> t{};
    for (size_t i = 0; i < pass.xs.size(); i++) {
        const double u = (pass.xs[i] - poly.centre) / poly.spread, y = pass.ys[i];
        double w = 1;
        for (int k = 0; k <= 2 * p; k++) {
            s[static_cast<size_t>(k)] += w;
            if (k <= p)
                t[static_cast<size_t>(k)] += w * y;
            w *= u;
        }
    }
    Matrix a{};
    std::array<double, GO_POLY_MAX_ORDER + 1> r{};
    // The constant term is eliminated: a[i][j] is n times the covariance of u^i and u^j, and r[i]
    // is n times the covariance of u^i and y.
    for (int i = 1; i <= p; i++) {
        for (int j = 1; j <= p; j++)
            a[i][j] = s[static_cast<size_t>(i + j)] - s[static_cast<size_t>(i)] * s[static_cast<size_t>(j)] / n;
        r[i] = t[static_cast<size_t>(i)] - s[static_cast<size_t>(i)] * t[0] / n;
    }
    Matrix inv{};
    // When a column cannot be solved, that column of inv stays 0, which drops its share from every
    // coefficient.
    for (int k = 1; k <= p; k++) {
        std::array<double, GO_POLY_MAX_ORDER + 1> z{};
        if (inverse_column(a, p, k, z))
            for (int i = 1; i <= p; i++)
                inv[i][k] = z[i];
    }
    // d0 is the mean of y less each d_i times the mean of u^i; for order 0 it is just the mean of
    // y.
    double d0 = t[0] / n;
    for (int i = 1; i <= p; i++) {
        double v = 0;
        for (int j = 1; j <= p; j++)
            v += inv[i][j] * r[j];
        poly.d[static_cast<size_t>(i)] = v;
        d0 -= v * s[static_cast<size_t>(i)] / n;
    }
    poly.d[0] = d0;
    // The coefficients in x: expand d_i ((x - centre) / spread)^i.
    for (int i = 0; i <= p; i++) {
        const double di = poly.d[static_cast<size_t>(i)] / std::pow(poly.spread, i);
        // The binomial coefficient is stepped along j; for i = 2 it goes 1, 2, 1, so d_2 (x -
        // centre)^2 adds d_2 centre^2, -2 d_2 centre and d_2 to c0, c1 and c2.
        double binom = 1;  // C(i, j)
        for (int j = 0; j <= i; j++) {
            poly.c[static_cast<size_t>(j)] += di * binom * std::pow(-poly.centre, i - j);
            binom = binom * (i - j) / (j + 1);
        }
    }
    return poly;
}

// ---- one dataset's overlays ------------------------------------------------------------------

struct Job {
    // on holds one flag per overlay; vars asks for the values to be published even for overlays
    // that are off. x0 and x1 are the x axis range; width and precision come from the dataset's y
    // column.
    GoGraph *graph;
    bool on[GO_OVERLAYS];
    bool vars;
    double x0, x1;
    int width, precision;
};

// extra widens both the field and the decimals; see goover_go_set_overlay_var.
void publish(const Job &j, const char *name, double value, int extra)
{
    goover_go_set_overlay_var(j.graph, name, value, j.width, j.precision, extra);
}

// Overlays 0 to 5 are the minimum, maximum, mean, mean plus and minus 2 and 3 standard deviations,
// and the least-squares line. Each value is published when its overlay is on or vars is set.
void draw_levels(const Job &j, const Pass &p)
{
    GoGraph *g = j.graph;
    if (j.on[0]) {
        line_modes(g, 0);
        constant(g, j.x0, j.x1, p.min);
    }
    if (j.on[0] || j.vars)
        publish(j, "%MINIMUM", p.min, 1);
    if (j.on[1]) {
        line_modes(g, 1);
        constant(g, j.x0, j.x1, p.max);
    }
    if (j.on[1] || j.vars)
        publish(j, "%MAXIMUM", p.max, 1);
    const double n = static_cast<double>(p.n), m = p.mean_y();
    if (j.on[2]) {
        line_modes(g, 2);
        constant(g, j.x0, j.x1, m);
    }
    if (j.on[2] || j.vars)
        publish(j, "%MEAN", m, 2);
    // The population variance of the offsets, which equals that of y. For ys 5 and 7: sy 2, syy 4,
    // n 2, dm 1, v = 2 - 1 = 1, and s is 1. A slightly negative v from rounding gives s = 0.
    const double dm = p.sy / n, v = p.syy / n - dm * dm;
    const double s = v > 0 ? std::sqrt(v) : 0;
    for (int k = 3; k <= 4; k++) {
        if (!j.on[k])
            continue;
        const double f = k == 3 ? 2 : 3;
        line_modes(g, k);
        constant(g, j.x0, j.x1, m + f * s);
        constant(g, j.x0, j.x1, m - f * s);
    }
    if (j.on[3] || j.on[4] || j.vars)
        publish(j, "%SD", s, 2);
    if (j.on[5] || j.vars) {
        // Centred sums: n Sxx = n sum x^2 - (sum x)^2, and so on.
        const double sxx = p.sxx - p.sx * p.sx / n, sxy = p.sxy - p.sx * p.sy / n;
        // When every x is nearly equal the centred sum vanishes against the raw one, and neither a
        // line nor the gradient and intercept is given. For (1000, 5) and (1002, 7): sxx 2, sxy 2,
        // so a = 1 and b = 6 - 1001 = -995.
        if (sxx > 1e-12 * p.sxx) {
            const double a = sxy / sxx, b = m - a * p.mean_x();
            if (j.on[5]) {
                line_modes(g, 5);
                straight(g, j.x0, a * j.x0 + b, j.x1, a * j.x1 + b);
            }
            publish(j, "%GRADIENT", a, 2);
            publish(j, "%INTERCEPT", b, 2);
        }
    }
}

void draw_spline(const Job &j, const Pass &p)
{
    // Fewer than three points or x values that do not rise show an error and turn the spline off.
    if (p.n <= 2 || !strictly_rising(p.xs)) {
        go_show_error(GO_OVERLAY_SPLINE);
        switch_off(j.graph, 6, 6);
        return;
    }
    const std::vector<double> y2 = spline_second_derivatives(p.xs, p.ys);
    SplineEval e{p.xs, p.ys, y2};
    line_modes(j.graph, 6);
    draw_curve(j.graph, j.x0, j.x1, [&e](double x) { return e.at(x); });
}

// Draws the running total of y in read order, with the n totals evenly spaced from x0 to x1. For
// ys 1, 2, 3 over 0 to 10: (0, 1) to (5, 3), then to (10, 6).
void draw_cumulative(const Job &j, const Pass &p)
{
    if (p.n <= 1)
        return;
    line_modes(j.graph, 7);
    const double dx = (j.x1 - j.x0) / static_cast<double>(p.n - 1);
    double y = p.ys[0];
    for (long k = 1; k < p.n; k++) {
        const double next = y + p.ys[static_cast<size_t>(k)];
        segment(j.graph, j.x0 + static_cast<double>(k - 1) * dx, y, j.x0 + static_cast<double>(k) * dx, next);
        y = next;
    }
}

void draw_polynomial(const Job &j, const Pass &p)
{
    // The order is the value of overlay 8. An order out of range, or one above the point count,
    // shows an error and turns the overlay off only when it is on; with only vars set it returns
    // silently.
    const int order = iprop(j.graph, GP_OVLVAL, 8);
    if (order < 0 || order > GO_POLY_MAX_ORDER || p.n < order) {
        if (j.on[8]) {
            go_show_error(GO_OVERLAY_POLYNOMIAL);
            switch_off(j.graph, 8, 8);
        }
        return;
    }
    const Polynomial poly = fit_polynomial(p, order);
    if (j.on[8]) {
        line_modes(j.graph, 8);
        draw_curve(j.graph, j.x0, j.x1, [&poly](double x) { return poly.at(x); });
    }
    // All coefficients up to GO_POLY_MAX_ORDER are published; those above the fitted order are 0.
    for (int k = 0; k <= GO_POLY_MAX_ORDER; k++) {
        char name[32];
        snprintf(name, sizeof name, "%s%d", "%POLYCOEF_", k);
        publish(j, name, poly.c[static_cast<size_t>(k)], 2);
    }
}

}  // namespace

void goover_go_set_overlay_drawing_procs(GoOverlaySegmentProc segment, GoOverlayConstantProc constant,
                                         GoOverlaySegmentProc non_constant)
{
    // Passing null for a procedure restores its default.
    segment_proc = segment;
    constant_proc = constant;
    non_constant_proc = non_constant;
}

void goover_go_set_overlay_var(GoGraph *graph, const char *name, double value, int width, int precision,
                               int extra)
{
    if (!name)
        return;
    // Column widths and decimals come from outside: the text stays bounded.
    char text[512];
    // A precision of -1 selects exponent form with the width alone. Otherwise extra is added to
    // both, so width 8, precision 2 and extra 2 give a field of 10 with 4 decimals.
    if (precision == -1) {
        snprintf(text, sizeof text, "%*e", std::clamp(width, 0, 64), value);
    } else {
        snprintf(text, sizeof text, "%*.*f", std::clamp(width + extra, 0, 64), std::clamp(precision + extra, 0, 30),
                 value);
    }
    gotvar_go_set_name_value(graph, name, text);
}

void goover_go_draw_all_overlays(GoGraph *graph, int dataset, int axis_mode)
{
    if (!graph || !graph->format)
        return;
    Job j{};
    j.graph = graph;
    bool any = false;
    // The assignment comes first in the condition so that every flag is set even once any is true.
    for (int k = 0; k < GO_OVERLAYS; k++)
        any = (j.on[k] = iprop(graph, GP_OVERLAYON, k) != 0) || any;
    j.vars = iprop(graph, GP_OVERLAY_VARS) != 0;
    if (!any && !j.vars)
        return;
    const GoClass *cls = gomain_go_class(graph);
    // A class that holds a single dataset cannot have overlays: the error shows once and every
    // overlay is turned off.
    if (cls && !cls->multi_dataset) {
        go_show_error_once(GO_OVERLAYS_ONE_DATASET);
        switch_off(graph, 0, GO_OVERLAYS - 1);
        return;
    }
    Pass p;
    // The values are kept only for the spline, cumulative and polynomial overlays and for
    // published values.
    read_dataset(graph, dataset, j.on[6] || j.on[7] || j.on[8] || j.vars, p);
    // With no points nothing is drawn or published; this also keeps every division by n away from
    // 0.
    if (p.n == 0)
        return;

    GoAxisBlock *yb = &graph->yblock;
    if (graph->multiy)
        if (GoAxisBlock *b = gomy_go_multiy_axis(graph, gomy_go_multiy_for_dataset(graph, dataset)))
            yb = b;
    j.x0 = graph->xblock.min;
    j.x1 = graph->xblock.max;
    double xshift = 0;
    // The shift is added to each x by default_line.
    gostat_go_get_non_scalar_shift(graph, &graph->xblock, yb, axis_mode, &xshift, nullptr, nullptr, nullptr);
    const DozColDesc *yt = nullptr;
    gostat_go_get_tinfos(graph, dataset, nullptr, &yt, nullptr);
    j.width = yt ? yt->width : 0;
    j.precision = yt ? yt->precision : 0;

    GCanvasRecord *c = graph->canvas;
    GCanvasModes saved_canvas{};
    GLineModes saved_line{};
    if (c) {
        GGetCanvasModes(c, &saved_canvas);
        GGetLineModes(c, &saved_line);
        gomain_go_use_world_coordinates(c);
    }
    // Cleared after drawing, so default_line outside this call uses the graph's own y block with
    // no shift.
    drawing = Drawing{graph, yb, xshift};
    draw_levels(j, p);
    if (j.on[6])
        draw_spline(j, p);
    if (j.on[7])
        draw_cumulative(j, p);
    if (j.on[8] || j.vars)
        draw_polynomial(j, p);
    drawing = Drawing{};
    if (c) {
        GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &saved_line);
        GSetCanvasModes(c, GCM_COORDS, &saved_canvas);
    }
}

// Counts every point that is not null, whether or not it has a y value. The count is raised to at
// least 2, so the division is by at least 1; x from 0 to 10 with 6 points gives spread 2. A null
// graph gives start 0 and spread 0.
void goover_go_calculate_overlay_spread(GoGraph *graph, int dataset, double *start, double *spread)
{
    double x0 = 0, x1 = 0, m = 0;
    if (graph) {
        x0 = graph->xblock.min;
        x1 = graph->xblock.max;
        GoTuple t{};
        t.dataset = dataset;
        const GoTupleReader reader = reader_of(graph);
        auto run = std::make_unique<GoPointRun>();
        while (goprop_go_read_run(&t, reader, run.get()) > 0)
            for (int i = 0; i < run->count; i++)
                m += run->null[i] ? 0 : 1;
    }
    if (m < 2)
        m = 2;
    if (start)
        *start = x0;
    if (spread)
        *spread = std::fabs(x1 - x0) / (m - 1);
}
