// The polar machinery of the polar and pie kinds: state, conversions,
// scaling, the isotropic window, the circles and radii, and the read-out.

#include "gopolgeo.h"

#include "goaxes.h"
#include "goskel.h"

#include "dsput.h"
#include "gsformat.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

// Each entry of grkind_msgs.def becomes a named VxMsg constant holding its set, number and
// fallback text, with the entry's trailing arguments as the template arguments; the macro is
// undefined straight after so the name is free again.
#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

constexpr double PI = std::numbers::pi;

// Reads a setting as a double through goprop_go_property; every caller here treats a null result
// as "not set" and falls back to its own default.
const double *real_setting(GoGraph *g, int p, int q = 0)
{
    return static_cast<const double *>(goprop_go_property(g, p, q, 1));
}
const int *int_setting(GoGraph *g, int p, int q = 0) { return static_cast<const int *>(goprop_go_property(g, p, q, 1)); }

}  // namespace

// ---- state and conversions ------------------------------------------------------------------

GkPolar gk_polar_state(GoGraph *graph)
{
    // A null graph gets the defaults: no offset, start 0, anticlockwise, degrees, no angle labels
    // and no circle limit.
    GkPolar p;
    if (!graph)
        return p;
    p.radians = gk_iprop(graph, GP_POLAR_OUTPUT) == 1;
    // A centre offset that is not finite is ignored, leaving 0.
    if (const double *c = real_setting(graph, GP_CENTRE_OFFSET); c && std::isfinite(*c))
        p.centre = *c;
    const double *s = real_setting(graph, GP_THETA_START);
    if (s && std::isfinite(*s))
        p.startdeg = *s;
    // In radians mode the start setting is used as radians as it stands; otherwise it is
    // converted, so a start of 90 becomes π/2.
    p.start = p.radians ? p.startdeg : p.startdeg / 360.0 * 2.0 * PI;
    const int orient = gk_iprop(graph, GP_THETA_ORIENT);
    // Only an orientation of 1 is anticlockwise; every other value, 0 included, gives -1
    // (clockwise).
    p.direct = orient == 1 ? 1.0 : -1.0;
    // The flag is only ever set in degrees mode: either a non-zero start was set or the
    // orientation is 0.
    if (!p.radians)
        p.label_theta = (s && *s != 0) || orient == 0;
    // A division size of the user's own with a number of divisions: no
    // more circles than that number.
    const int *n = int_setting(graph, GP_YNUMDIVS);
    // The division size only has to be present; its value is not read. The max with -2147483647
    // keeps abs from overflowing on the most negative int, and a setting of -5 gives a limit of 5.
    if (real_setting(graph, GP_YDIVISION) && n && *n != 0)
        p.max_circles = std::abs(std::max(*n, -2147483647));
    return p;
}

// The pie uses every default, so its angles start at 0, run anticlockwise and have no offset.
GkPolar gk_pie_state() { return GkPolar{}; }

void from_polar(const GkPolar &p, double angle, double radius, double *x, double *y)
{
    // The start is added before the direction is applied, so clockwise mirrors the whole shifted
    // angle. With start π/2, direct 1, angle 0 and radius 2, the point is (≈0, 2). A radius below
    // the centre gives a negative length, which lands on the opposite side.
    const double a = (angle + p.start) * p.direct;
    *x = (radius - p.centre) * std::cos(a);
    *y = (radius - p.centre) * std::sin(a);
}

// This inverts from_polar. The radius is never below the centre, and for direct -1 the angle is
// -(t + start). The result is not wrapped, so callers bring it into range themselves.
void to_polar(const GkPolar &p, double *radius, double *angle, double x, double y)
{
    *radius = p.centre + std::hypot(x, y);
    const double t = std::atan2(y, x);
    *angle = p.direct == 1 ? t - p.start * p.direct : -(t - p.start * p.direct);
}

long gk_whole_degrees(double radians)
{
    // For example π/4 gives 45, and 44.5° rounds to 45 while -44.5° rounds to -45. A non-finite
    // result reads as 0.
    const double d = radians * 180.0 / PI;
    return std::isfinite(d) ? std::lround(std::clamp(d, -1e15, 1e15)) : 0;
}

// ---- scaling ----------------------------------------------------------------------------------

namespace {

// Runs a scale; a failure is shown and, where it can be, repaired once.
int run_scale(ScaleRec *s)
{
    int code = 0;
    // The failure code is collected but not examined here; only a done or a repaired outcome
    // counts as success, and any other outcome returns 0.
    const GoScaleRun r = gostat_run_scale(s, &code);
    return r == GO_SCALED_DONE || r == GO_SCALED_REPAIRED ? 1 : 0;
}

// These are the property ids of one plane direction, so that request serves both y and x.
struct PlaneAxis {
    int origin, max, min, div, ndivs, nticks;
};
constexpr PlaneAxis Y_AXIS = {GP_YORIGIN, GP_YMAXIMUM, GP_YMINIMUM, GP_YDIVISION, GP_YNUMDIVS, GP_YNUMTICKS};
constexpr PlaneAxis X_AXIS = {GP_XORIGIN, GP_XMAXIMUM, GP_XMINIMUM, GP_XDIVISION, GP_XNUMDIVS, GP_XNUMTICKS};

// Guards abs against the most negative int; for example -7 becomes 7.
int absolute(int v) { return std::abs(std::max(v, -2147483647)); }

// One linear scale of the plane from `lo` to `hi` (the settings' limits
// shifted by the centre offset); `like` gives the division size and the
// small divisions of the radius scale to the other.
void request(GoGraph *g, const PlaneAxis &a, ScaleRec *s, double lo, double hi, double centre, const ScaleRec *like)
{
    scale_ClearScaleStuff(s);
    scale_SetScaleType(s, SCALE_LINEAR);
    // A user limit is moved toward the middle by the centre offset: a maximum of 10 and a minimum
    // of -10 with centre 2 become 8 and -8. The last argument is 1 when an origin is set and 2
    // otherwise. Without a user limit, the symmetric bound is passed with 1.
    const double *origin = real_setting(g, a.origin);
    if (const double *v = real_setting(g, a.max))
        scale_SetScaleMax(s, *v - centre, origin ? 1 : 2);
    else
        scale_SetScaleMax(s, hi, 1);
    if (const double *v = real_setting(g, a.min))
        scale_SetScaleMin(s, *v + centre, origin ? 1 : 2);
    else
        scale_SetScaleMin(s, lo, 1);
    if (origin)
        scale_SetScaleOrg(s, *origin, 1, 0);
    else
        scale_SetScaleOrg(s, 0, 0, 1);
    // For x, the division size and the small divisions are taken from the finished y scale, and
    // the division size is read from a copy so `like` is not passed to a non-const call. The early
    // return means x's own division size and tick count are never applied.
    if (like) {
        ScaleRec r = *like;
        const double div = scale_GetDivSize(&r);
        if (div > 0 && std::isfinite(div))
            scale_SetScaleDiv(s, div, 2);
        if (const int *n = int_setting(g, a.ndivs))
            scale_SetScaleNdivs(s, absolute(*n), 2);
        if (like->nsdivs > 0)
            scale_SetScaleNumSmallDivs(s, like->nsdivs, 2);
        return;
    }
    // A division size takes precedence over a number of divisions, and its sign is dropped.
    if (const double *v = real_setting(g, a.div))
        scale_SetScaleDiv(s, std::fabs(*v), 2);
    else if (const int *n = int_setting(g, a.ndivs))
        scale_SetScaleNdivs(s, absolute(*n), 2);
    // n ticks become n + 1 small divisions, so 4 ticks give 5. The min keeps the +1 from
    // overflowing.
    if (const int *n = int_setting(g, a.nticks))
        scale_SetScaleNumSmallDivs(s, std::min(absolute(*n), 2147483646) + 1, 2);
}

int scale_plane(GoGraph *graph, bool pie)
{
    if (!graph)
        return 0;
    // A logarithmic setting is reported, but scaling still goes on, linear.
    if (gk_iprop(graph, GP_YLOGARITHMIC) || gk_iprop(graph, GP_XLOGARITHMIC))
        go_show_error(GK_LOG_REFUSED);
    const double centre = pie ? 0 : gk_polar_state(graph).centre;
    // Both scales are requested from -a to a, so the plane is symmetric about the middle. Data
    // from -3 to 2 gives a = 3.
    double a = std::max(std::fabs(graph->yblock.min), std::fabs(graph->yblock.max));
    if (!(a > 0) || !std::isfinite(a))
        a = 1;  // all values 0 (or none): a unit circle
    else if (!pie && graph->yblock.min == graph->yblock.max)
        a *= 1.25;  // one value (one row): its point inside the outer ring, not on it
    ScaleRec *y = &graph->yblock.scale, *x = &graph->xblock.scale;
    request(graph, Y_AXIS, y, -a, a, centre, nullptr);
    // y must be scaled first because the x request copies its division size and small divisions.
    if (!run_scale(y))
        return 0;
    request(graph, X_AXIS, x, -a, a, centre, y);
    return run_scale(x);
}

}  // namespace

// The axis-mode argument is not used by either kind.
int polar_auto_scale(GoGraph *graph, int) { return scale_plane(graph, false); }
int pie_auto_scale(GoGraph *graph, int) { return scale_plane(graph, true); }

// Both scales must be linear and have at least one division.
bool gk_polar_scaled(GoGraph *graph)
{
    return graph && graph->yblock.scale.type == SCALE_LINEAR && graph->yblock.scale.ndivs > 0 &&
           graph->xblock.scale.type == SCALE_LINEAR && graph->xblock.scale.ndivs > 0;
}

namespace {

void first_last(ScaleRec *s, double *first, double *last)
{
    *first = 0;
    *last = 1;
    scale_GetFirstDiv(s, first);
    scale_GetLastDiv(s, last);
}

// Saturates to the int16 range, so 40000 becomes 32767.
int16_t clamp16(double v) { return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0)); }

}  // namespace

// The graph must not be null. For example, x divisions -4..4 and y divisions -5..5 give 5.
double gk_polar_outer(GoGraph *graph)
{
    double xf, xl, yf, yl;
    first_last(&graph->xblock.scale, &xf, &xl);
    first_last(&graph->yblock.scale, &yf, &yl);
    return std::max({std::fabs(xf), std::fabs(xl), std::fabs(yf), std::fabs(yl)});
}

void set_polar_coordinates(GoGraph *graph)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasModes m{};
    GGetCanvasModes(graph->canvas, &m);
    int64_t margin[4];
    gomain_go_process_margins(graph, &m, margin);
    // The plot area is the canvas extent less the margins; margin[0] and margin[2] also give its
    // left and top edges.
    double width = double(m.ccextent[0] - margin[0] - margin[1]);
    double height = double(m.ccextent[1] - margin[2] - margin[3]);
    double left = double(margin[0]), top = double(margin[2]);
    double xf, xl, yf, yl;
    first_last(&graph->xblock.scale, &xf, &xl);
    first_last(&graph->yblock.scale, &yf, &yl);
    // A zoom window replaces the scale ends as it is and gets no padding.
    if (graph->zoomed && !graph->multiy && graph->zoom) {
        xf = graph->zoom->xmin;
        xl = graph->zoom->xmax;
        yf = graph->zoom->ymin;
        yl = graph->zoom->ymax;
    } else {
        // Half a small division of the radius scale on every side.
        const ScaleRec &r = graph->yblock.scale;
        const double n = r.nsdivs > 0 ? r.nsdivs : 1;
        ScaleRec copy = r;
        // For a division of 2 with 4 small divisions, the pad is 0.25 on each side.
        const double half = scale_GetDivSize(&copy) / (2 * n);
        if (std::isfinite(half) && half > 0) {
            xf -= half;
            xl += half;
            yf -= half;
            yl += half;
        }
    }
    // Empty or reversed ranges are widened to 1 so the scale factors below never divide by zero.
    if (!(xl > xf))
        xl = xf + 1;
    if (!(yl > yf))
        yl = yf + 1;
    if (width > 0 && height > 0) {
        const double sx = width / (xl - xf), sy = height / (yl - yf);
        // The smaller scale factor wins, and the other dimension is shrunk and centred. For an
        // 800×400 area and ranges of 10 on both axes, sx = 80 and sy = 40, so the ratio is 0.5,
        // left moves by 200 and width becomes 400.
        if (sx > sy) {
            const double ratio = sy / sx;
            left += std::floor((1 - ratio) * width * 0.5 + 0.5);
            width = std::floor(ratio * width + 0.5);
        } else if (sy > sx) {
            const double ratio = sx / sy;
            top += std::floor((1 - ratio) * height * 0.5 + 0.5);
            height = std::floor(ratio * height + 0.5);
        }
    }
    // Only world and axisbox entries 0, 1 (lower) and 3, 4 (upper) are written; pssize[2] also
    // takes the width.
    m.dimension = 2;
    m.psorigin[0] = clamp16(left);
    m.psorigin[1] = clamp16(top);
    m.pssize[0] = clamp16(width);
    m.pssize[1] = clamp16(height);
    m.pssize[2] = clamp16(width);
    m.angle1 = m.angle2 = 0;
    m.fit[0] = m.fit[1] = -1;
    m.world[0] = xf;
    m.world[1] = yf;
    m.world[3] = xl;
    m.world[4] = yl;
    m.axisbox[0] = xf;
    m.axisbox[1] = yf;
    m.axisbox[3] = xl;
    m.axisbox[4] = yl;
    GSetCanvasModes(graph->canvas, GCM_DIMENSION | GCM_PSORIGIN | GCM_PSSIZE | GCM_ANGLE1 | GCM_ANGLE2 | GCM_FIT |
                    GCM_WORLD | GCM_AXISBOX, &m);
}

// ---- circles and radii ------------------------------------------------------------------------

namespace {

// The circle of radius r about the middle within the window, quadrant by
// quadrant: each quadrant's arc ends where it leaves the window.
void draw_circular_division(GCanvasRecord *c, double r, double left, double bottom, double right, double top)
{
    // If the window edge lies at or beyond r, the circle never reaches it, so the arc runs to the
    // axis. For r = 5 and an edge at 3, acos(0.6) ≈ 0.93.
    auto from_edge = [r](double edge) { return edge >= r ? 0.0 : std::acos(edge / r); };   // along the x edge
    auto to_edge = [r](double edge) { return edge >= r ? PI / 2 : std::asin(edge / r); };  // along the y edge
    struct Quadrant {
        bool in;
        double from, to;
    };
    // The left and bottom edges are negated so that all four edges become distances from the
    // middle.
    const double l = -left, b = -bottom;
    const Quadrant q[4] = {
        {right > 0 && top > 0, from_edge(right), to_edge(top)},
        {l > 0 && top > 0, PI - to_edge(top), PI - from_edge(l)},
        {l > 0 && b > 0, PI + from_edge(l), PI + to_edge(b)},
        {right > 0 && b > 0, 2 * PI - to_edge(b), 2 * PI - from_edge(right)},
    };
    // When a circle leaves a corner, `to` falls below `from` and that quadrant is skipped. With r
    // = 5, right = 3 and top = 3, from ≈ 0.93 and to ≈ 0.64, so nothing is drawn there.
    for (const Quadrant &k : q)
        if (k.in && k.to > k.from)
            goaxes_go_draw_circular_arc(c, 0, 0, r, k.from, k.to);
}

// The width is flagged as set and keeps its zero from value-initialisation.
void axis_line_modes(GoGraph *g, int64_t style)
{
    GLineModes lm{};
    lm.style = style;
    lm.colour = gk_iprop(g, GP_AXISCOLOUR);
    GSetLineModes(g->canvas, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
}

// A non-zero direction puts ticks on the vertical line at (0, v); zero puts them on the horizontal
// one. Small ticks are drawn before long ones, and each loop stops after 100000 steps.
void ticks(GoGraph *g, ScaleRec *s, int direction)
{
    const double lng = gk_iprop(g, GP_LONGTICKLEN), sml = gk_iprop(g, GP_SMALLTICKLEN);
    GCanvasRecord *c = g->canvas;
    double v = 0;
    int guard = 0;
    if (scale_GetFirstSDiv(s, &v) >= 0)
        do {
            if (direction)
                goaxes_go_draw_tick(c, 0, v, sml, 1, 0);
            else
                goaxes_go_draw_tick(c, v, 0, sml, 0, 0);
        } while (++guard < 100000 && scale_GetNextSDiv(s, &v) >= 0);
    guard = 0;
    if (scale_GetFirstDiv(s, &v) >= 0)
        do {
            if (direction)
                goaxes_go_draw_tick(c, 0, v, lng, 1, 0);
            else
                goaxes_go_draw_tick(c, v, 0, lng, 0, 0);
        } while (++guard < 100000 && scale_GetNextDiv(s, &v) >= 0);
}

}  // namespace

GkPolarLines gk_polar_lines(GoGraph *graph, const GkPolar &p, bool pie)
{
    GkPolarLines l;
    ScaleRec *xs = &graph->xblock.scale, *ys = &graph->yblock.scale;
    double xf, xl, yf, yl;
    first_last(xs, &xf, &xl);
    first_last(ys, &yf, &yl);
    // The straight axes are collected for the polar kind only, x before y.
    if (!pie && gk_iprop(graph, GP_DRAWAXES, 0))
        l.axes.push_back({xf, 0, xl, 0});
    if (!pie && gk_iprop(graph, GP_DRAWAXES, 1))
        l.axes.push_back({0, yf, 0, yl});
    double r = 0;
    int guard = 0;
    // Only positive divisions become circles, and only circles that are kept count toward the
    // limit. With divisions -4..8 in steps of 2 and a limit of 3, the circles are 2, 4 and 6.
    if (scale_GetFirstDiv(ys, &r) >= 0)
        do {
            if (p.max_circles >= 0 && static_cast<int>(l.circles.size()) >= p.max_circles)
                break;
            if (r > 0)
                l.circles.push_back(r);
        } while (++guard < 100000 && scale_GetNextDiv(ys, &r) >= 0);
    const int n = gk_iprop(graph, GP_NUMRADIALDIVS);
    const double outer = gk_polar_outer(graph);
    // Each step adds two diameters a quarter turn apart. With n = 2, the lines lie at 0, π/2, π/4
    // and 3π/4. Adding the centre to the radius cancels from_polar's offset, so every line reaches
    // the outer radius. With n ≤ 0 there are none.
    for (int i = 0; i < n; i++) {
        const double t = i * PI / (2 * n);
        for (double a : {t, t + PI * 0.5}) {
            double x0, y0, x1, y1;
            from_polar(p, a, outer + p.centre, &x0, &y0);
            from_polar(p, a + PI, outer + p.centre, &x1, &y1);
            l.radii.push_back({x0, y0, x1, y1});
        }
    }
    return l;
}

void draw_polar_axes(GoGraph *graph, const GkPolar &p, bool pie)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasRecord *c = graph->canvas;
    GCanvasModes m{};
    GGetCanvasModes(c, &m);
    // These are the window bounds written by set_polar_coordinates, used to cut the circles at the
    // window edges.
    const double left = m.world[0], bottom = m.world[1], right = m.world[3], top = m.world[4];
    const GkPolarLines l = gk_polar_lines(graph, p, pie);
    const int64_t style = gk_iprop(graph, GP_LONGTICKSTYLE);
    gofill_go_setup_fill_modes(c, 0, 0);
    axis_line_modes(graph, 0);
    if (!pie) {
        GCommentOutput(c, "Drawing line Theta=0");
        // axes[0] is the x line only because the same property check put it there. back() is the y
        // line because y is pushed last.
        if (gk_iprop(graph, GP_DRAWAXES, 0))
            goaxes_go_draw_line(c, l.axes[0][0], 0, l.axes[0][2], 0, GCS_WC);
        GCommentOutput(c, "Drawing line Theta=90");
        if (gk_iprop(graph, GP_DRAWAXES, 1))
            goaxes_go_draw_line(c, 0, l.axes.back()[1], 0, l.axes.back()[3], GCS_WC);
    }
    GCommentOutput(c, "Drawing Circular Divisions");
    // Circles and radial lines use the long-tick style; the straight axes and the ticks use style
    // 0.
    axis_line_modes(graph, style);
    for (double r : l.circles)
        draw_circular_division(c, r, left, bottom, right, top);
    axis_line_modes(graph, 0);
    if (!pie) {
        GCommentOutput(c, "Drawing X Axis Ticks");
        ticks(graph, &graph->xblock.scale, 0);
        GCommentOutput(c, "Drawing Y Axis Ticks");
        ticks(graph, &graph->yblock.scale, 1);
    }
    GCommentOutput(c, "Drawing Radial Divisions");
    axis_line_modes(graph, style);
    for (const auto &r : l.radii)
        goaxes_go_draw_line(c, r[0], r[1], r[2], r[3], GCS_WC);
    axis_line_modes(graph, 0);
    gk_clip_selector(c, 1);
    if (gk_iprop(graph, GP_PLOTBORDER))
        GDrawPlotSpaceBorder(c);
}

// ---- read-out and output ------------------------------------------------------------------------

namespace {

// A number at the column's width + 1 with one decimal more (for a real
// column), trimmed.
std::string number_text(const DozColDesc *type, double v)
{
    // With no column type the width is 11. Precision stays 1 for a non-real column, -1 stays -1,
    // and otherwise it is raised by one, so 2 becomes 3. Text longer than the buffer is cut.
    const int width = std::clamp((type ? type->width : 10) + 1, 1, 60);
    int precision = 1;
    if (type && format_GIsReal(type->type))
        precision = type->precision == -1 ? -1 : type->precision + 1;
    const char *printed = dsprint_ds_sprint(&v, width, precision, DOZ_T_REAL);
    char out[96] = {}, in[96] = {};
    snprintf(in, sizeof in, "%s", printed ? printed : "");
    strbtrim(out, in);
    return out;
}

std::string angle_text(const GkPolar &p, const DozColDesc *type, double angle)
{
    if (p.radians)
        return number_text(type, angle);
    char out[32];
    snprintf(out, sizeof out, "%3ld", gk_whole_degrees(angle));
    char trimmed[32];
    strbtrim(trimmed, out);
    return trimmed;
}

int input(GoGraph *graph, const GkPolar &p, const int point[2], int clamp, double **values,
          const DozColDesc **xtype, const DozColDesc **ytype, char *text)
{
    // The values handed back point at this static pair, which the next read-out from any graph
    // overwrites.
    static double pair[2];
    GoInputRead got;
    const int r = gostd_std_input_kept(graph, point, clamp, values, xtype, ytype, text, got);
    const double *found = got.values;
    const DozColDesc *yt = got.ytype;
    if (!r || !found)
        return r;
    double radius = 0, angle = 0;
    to_polar(p, &radius, &angle, found[0], found[1]);
    // A negative angle is lifted by one turn. The pair is (angle, radius), and both numbers in the
    // text are formatted with the y column's type.
    if (angle < 0)
        angle += 2 * PI;
    pair[0] = angle;
    pair[1] = radius;
    if (values)
        *values = pair;
    if (!text)
        return r;
    const std::string rt = number_text(yt, radius), at = p.radians ? number_text(yt, angle) : angle_text(p, yt, angle);
    const std::string line = p.radians ? vx_msgf(go_dy_nlsfd(), GK_POLAR_READOUT_RADIANS, rt.c_str(), at.c_str())
                                       : vx_msgf(go_dy_nlsfd(), GK_POLAR_READOUT_DEGREES, rt.c_str(), at.c_str());
    snprintf(text, GO_LABEL_TEXT, "%s", line.c_str());
    return r;
}

void put(char *to, const std::string &s)
{
    // A null target is skipped.
    if (to)
        snprintf(to, GO_LABEL_TEXT, "%s", s.c_str());
}

int output(GoGraph *graph, const GkPolar &p, GoReadout *r, int dataset, char *xtext, char *ytext, char *ztext)
{
    // Only mode 0 with request 0 and a values array is handled, and the graph must have data
    // (first ≥ 0).
    if (!graph || !r || r->mode != 0 || r->request != 0 || !r->values || graph->first < 0)
        return 0;
    double *v = r->values;
    const double angle = v[0], radius = v[1];
    // The angle and radius are replaced in place by x and y.
    from_polar(p, angle, radius, &v[0], &v[1]);
    r->count = 2;
    if (!xtext)
        return 1;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, dataset, &xt, &yt, &zt);
    std::string at;
    if (p.radians) {
        at = number_text(yt, angle);
    } else {
        // The angle is wrapped to [0, 2π) and then to whole degrees in (-180, 180], so 270° reads
        // as -90 and 180 stays 180.
        double a = std::fmod(angle, 2 * PI);
        if (a < 0)
            a += 2 * PI;
        long d = gk_whole_degrees(a);
        if (d > 180)
            d -= 360;
        at = std::to_string(d);
    }
    put(xtext, at);
    put(ytext, number_text(yt, radius));
    put(ztext, "");
    return 1;
}

}  // namespace

int gopolar_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                        const DozColDesc **ytype, char *text)
{
    // The state is rebuilt from this graph's settings on every call.
    return input(graph, gk_polar_state(graph), point, clamp, values, xtype, ytype, text);
}

int gopolar_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext)
{
    return output(graph, gk_polar_state(graph), request, dataset, xtext, ytext, ztext);
}

int gopie_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                      const DozColDesc **ytype, char *text)
{
    GkPolar p = gk_pie_state();
    // The pie keeps its fixed geometry and takes only the radians choice from the graph; a null
    // graph reads in degrees.
    p.radians = graph && gk_iprop(graph, GP_POLAR_OUTPUT) == 1;
    return input(graph, p, point, clamp, values, xtype, ytype, text);
}

int gopie_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext)
{
    GkPolar p = gk_pie_state();
    p.radians = graph && gk_iprop(graph, GP_POLAR_OUTPUT) == 1;
    return output(graph, p, request, dataset, xtext, ytext, ztext);
}
