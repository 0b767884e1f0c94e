// Zoom, pan, value cursor and measuring line of the graph view.

#include "dyzoom.h"

#include "dlmess.h"
#include "dozvalue.h"
#include "dygrph.h"
#include "dymain.h"
#include "dymsgs.h"
#include "goshell.h"
#include "vxutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

// Zero-initialised, so every hook starts null; zoom_values_changed tests each hook before calling
// it.
DyZoomHooks dyzoom_hooks{};

namespace {

const GoClass *class_of(const GoGraph *g) { return gomain_go_class(g); }

// What a graph allows: its class permits it, its first dataset suits it,
// and it has no several y axes.
enum class Use { zoom, cursor, measure };
bool allows(GoGraph *g, Use use)
{
    const GoClass *c = class_of(g);
    // The graph is refused when it or its class is missing, when it has several y axes, when it
    // has no first dataset (first below 0), or when that first dataset fails the compatibility
    // check.
    if (!g || !c || g->multiy || g->first < 0 || !dygrph_dy_graph_dataset_compatible(g, g->first, 0))
        return false;
    // Each use also needs the class method that serves it: zooming needs zoom_allowed and the zoom
    // method, while cursor and measure need the input method and their own mode bit.
    switch (use) {
    case Use::zoom: return c->zoom_allowed != 0 && c->zoom != nullptr;
    case Use::cursor: return (c->modes & GO_MODE_READOUT) != 0 && c->input != nullptr;
    case Use::measure: return (c->modes & GO_MODE_MEASURE) != 0 && c->input != nullptr;
    }
    return false;
}

void bell()
{
    if (Widget canvas = dymain_dy_canvas())
        XBell(XtDisplay(canvas), 0);
}

// The zoom tool's values and the View items that follow the zoom.
void zoom_values_changed()
{
    if (dygrph_hooks.dview_sensitivity)
        dygrph_hooks.dview_sensitivity();
    if (dyzoom_hooks.zoom_values_changed)
        dyzoom_hooks.zoom_values_changed();
}

// The data values of a canvas point (zoom form clamps to the world);
// false when the graph gives none.
bool values_at(GoGraph *g, int x, int y, int form, double out[2], const DozColDesc **xt = nullptr,
               const DozColDesc **yt = nullptr, char *text = nullptr)
{
    // The input method hands back a pointer to two values, x then y. The point counts only when
    // both values are finite, so a NaN or an infinity makes the caller ring the bell.
    const int point[2] = {x, y};
    double *v = nullptr;
    const DozColDesc *xd = nullptr, *yd = nullptr;
    if (!class_of(g)->input(g, point, form, &v, &xd, &yd, text) || !v || !std::isfinite(v[0]) ||
        !std::isfinite(v[1]))
        return false;
    out[0] = v[0];
    out[1] = v[1];
    // The column descriptions are optional. read_point and the first end of a measuring line ask
    // for them; the zoom path passes none.
    if (xt)
        *xt = xd;
    if (yt)
        *yt = yd;
    return true;
}

// The graph becomes the selected one (a maximised other graph restored).
void select_graph(GoGraph *g)
{
    // Nothing is done for a graph that is already selected. Otherwise any maximised graph is
    // restored, the box is switched off, the selection changes, and the box is switched on again.
    if (g == dygrph_dy_selected_graph())
        return;
    dygrph_dy_restore_graph(1);
    dygrph_dy_select_box(0);
    dygraph_dy_select_graph(g, 1);
    dygrph_dy_select_box(1);
}

// The zoom method with the window's corners, the graph marked zoomed and
// drawn for the zoom.
void apply_window(GoGraph *g, const GoZoomWindow &w, int mode)
{
    // The zoom method takes the corner (xmin, ymax) and then (xmax, ymin). For example, x 0..10
    // and y 0..5 give (0, 5) and (10, 0).
    const double corner1[2] = {w.xmin, w.ymax}, corner2[2] = {w.xmax, w.ymin};
    class_of(g)->zoom(g, corner1, corner2, nullptr, mode);
    // Setting zoomed here is what lets popzoom, unzoom, pan and zoom_box accept the graph
    // afterwards.
    g->zoomed = 1;
    dygrph_dy_draw_graph(g, GO_ZOOM, 0);
}

int zoom_selected_to(const GoZoomWindow &window, int mode)
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (!allows(g, Use::zoom)) {
        go_show_error(DY_ZOOM_REFUSED);
        return 0;
    }
    // The window is copied because clipping may change it. A graph without a canvas, or a window
    // the clip rejects, only rings the bell; a graph that is not allowed to zoom shows an error
    // box.
    GoZoomWindow w = window;
    if (!g->canvas || !gofill_go_clip_zoom_to_world(g->canvas, &w)) {
        bell();
        return 0;
    }
    apply_window(g, w, mode);
    zoom_values_changed();
    return 1;
}

// A value as a real for the column, trimmed.
std::string real_text(double v, int width, int precision)
{
    // The width is at least 1, so a zero or negative column width still formats. A null result
    // gives empty text.
    const char *t = sprint_data(&v, std::max(width, 1), precision, DOZ_T_REAL);
    std::string s = t ? t : "";
    // Spaces are trimmed at both ends, so "  3.50 " becomes "3.50". A text that is all spaces
    // becomes empty.
    const size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

bool is_real(const DozColDesc *c) { return c && (c->type == DOZ_T_REAL || c->type == DOZ_T_SREAL); }
// A missing column description formats with width 10, and a negative width counts as 0.
int width_of(const DozColDesc *c) { return c ? std::max<int>(c->width, 0) : 10; }

}  // namespace

// ---- zoom ----------------------------------------------------------------------

int dyzoom_dy_zoom_graph()
{
    // Without a graph there is nothing to mark a rectangle on.
    int count = 0;
    dygraph_dy_get_graph_state(&count, nullptr, nullptr, nullptr);
    // Zooming needs at least one graph and graph mode.
    if (count == 0 || !dygrph_dy_graph_mode()) {
        bell();
        return 0;
    }
    XRectangle r{};
    if (!dymain_dy_get_rectangle(&r, 1)) {
        // When the rectangle is abandoned, the zoom tool's values are still refreshed.
        zoom_values_changed();
        return 0;
    }
    // The opposite corners of the band are used. For example, a band at (10, 20) of size 30x40
    // gives (10, 20) and (40, 60), and both corners must lie on the same graph.
    const int x1 = r.x, y1 = r.y, x2 = r.x + r.width, y2 = r.y + r.height;
    GoGraph *g = dygrph_dy_pick_graph(x1, y1);
    if (!g || g != dygrph_dy_pick_graph(x2, y2) || !allows(g, Use::zoom)) {
        go_show_error(DY_ZOOM_REFUSED);
        return 0;
    }
    double a[2], b[2];
    if (!values_at(g, x1, y1, 1, a) || !values_at(g, x2, y2, 1, b)) {
        bell();
        gofill_go_set_world_clip(1);
        return 0;
    }
    int done = 0;
    // A band whose corners share an x or a y data value has no area to zoom to, so it only rings
    // the bell.
    if (a[0] != b[0] && a[1] != b[1]) {
        select_graph(g);
        // Each axis is sorted into its larger and smaller value, so the band may be dragged in any
        // direction.
        const GoZoomWindow w{std::max(a[1], b[1]), std::min(a[1], b[1]), std::max(a[0], b[0]),
                             std::min(a[0], b[0]), 0, 0};
        apply_window(g, w, 1);
        done = 1;
    } else {
        bell();
    }
    zoom_values_changed();
    return done;
}

// A null window does nothing and returns 0.
int dy_zoom_graph_absolute(const GoZoomWindow *window) { return window ? zoom_selected_to(*window, 1) : 0; }

int dyzoom_dy_popzoom_graph()
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (!g || !g->zoomed || !class_of(g)) {
        bell();
        return 0;
    }
    // Mode 3 with no corners goes back one zoom. zoomed stays set, unlike unzoom, so further pops
    // remain possible.
    class_of(g)->zoom(g, nullptr, nullptr, nullptr, 3);
    dygrph_dy_draw_graph(g, GO_ZOOM, 0);
    zoom_values_changed();
    return 1;
}

int dyzoom_dy_unzoom_graph(int redraw)
{
    GoGraph *g = dygrph_dy_selected_graph();
    // Unlike popzoom, a graph that is not zoomed returns 0 without the bell.
    if (!g || !g->zoomed || !class_of(g))
        return 0;
    class_of(g)->zoom(g, nullptr, nullptr, nullptr, 1);
    g->zoomed = 0;
    if (redraw)
        dygrph_dy_draw_graph(g, GO_ZOOM, 0);
    zoom_values_changed();
    return 1;
}

int dyzoom_dy_is_multi_zoomed()
{
    GoGraph *g = dygrph_dy_selected_graph();
    return g && g->zoomed && gostd_graph_multi_zoomed(g) ? 1 : 0;
}

int dyzoom_dy_zoom_box(GoZoomWindow *box)
{
    const GoGraph *g = dygrph_dy_selected_graph();
    // A graph with several y axes has no single window to report, and a null zoom pointer could
    // not be copied.
    if (!g || !g->zoomed || g->multiy || !g->zoom)
        return 0;
    if (box)
        *box = *g->zoom;
    return 1;
}

int dyzoom_dy_get_zoom_limits(char *xmin, char *xmax, char *ymin, char *ymax)
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (!g || !g->zoomed)
        return 0;
    // The class writes texts of its read-out size; the caller's hold 80.
    std::array<std::array<char, GO_LABEL_TEXT>, 4> t{};
    if (!gomain_go_get_zoom_limits(g, t[0].data(), t[1].data(), t[2].data(), t[3].data()))
        return 0;
    char *out[4] = {xmin, xmax, ymin, ymax};
    // Null outputs are skipped. Each of the others receives at most 79 characters.
    for (int i = 0; i < 4; i++)
        if (out[i])
            safe_strcpy(out[i], t[i].data(), 79);
    return 1;
}

// ---- pan ----------------------------------------------------------------------

GoZoomWindow dyzoom_pan_window(const GoZoomWindow &window, int direction, int percent)
{
    GoZoomWindow w = window;
    // The shift is a share of the window's extent. For example, x 0..10 at 20 percent gives a
    // shift of 2, and a left pan makes it -2..8. An unknown direction returns the window
    // unchanged.
    const double across = (w.xmax - w.xmin) * percent / 100, up = (w.ymax - w.ymin) * percent / 100;
    switch (direction) {
    case DY_PAN_LEFT: w.xmax -= across, w.xmin -= across; break;
    case DY_PAN_RIGHT: w.xmax += across, w.xmin += across; break;
    case DY_PAN_UP: w.ymax += up, w.ymin += up; break;
    case DY_PAN_DOWN: w.ymax -= up, w.ymin -= up; break;
    default: break;
    }
    return w;
}

int dyzoom_dy_zoom_pan(int direction)
{
    // The selected graph's own window moves, whichever graph was zoomed last.
    const GoGraph *g = dygrph_dy_selected_graph();
    if (!g || !g->zoomed || g->multiy || !g->zoom)
        return 0;
    // A pan percentage that is not positive falls back to 100, one whole window.
    const int percent = dymain_resources().percentage_pan > 0 ? dymain_resources().percentage_pan : 100;
    // Mode 2 marks a pan. The moved window is clipped to the world, and a window the clip rejects
    // only rings the bell.
    return zoom_selected_to(dyzoom_pan_window(*g->zoom, direction, percent), 2);
}

void dyzoom_dy_zoom_pan_left_action(Widget, XEvent *, String *, Cardinal *) { dyzoom_dy_zoom_pan(DY_PAN_LEFT); }
void dyzoom_dy_zoom_pan_right_action(Widget, XEvent *, String *, Cardinal *) { dyzoom_dy_zoom_pan(DY_PAN_RIGHT); }
void dyzoom_dy_zoom_pan_up_action(Widget, XEvent *, String *, Cardinal *) { dyzoom_dy_zoom_pan(DY_PAN_UP); }
void dyzoom_dy_zoom_pan_down_action(Widget, XEvent *, String *, Cardinal *) { dyzoom_dy_zoom_pan(DY_PAN_DOWN); }

// ---- texts ----------------------------------------------------------------------

DyCursorTexts dyzoom_cursor_texts(double x, double y, const DozColDesc *xtype, const DozColDesc *ytype)
{
    // A real column uses its precision plus 1, any other column uses 1. A column precision of -1
    // yields 0, which is turned back into -1.
    auto precision = [](const DozColDesc *c) {
        const int p = is_real(c) ? c->precision + 1 : 1;
        return p == 0 ? -1 : p;
    };
    return {real_text(x, width_of(xtype) + 1, precision(xtype)), real_text(y, width_of(ytype) + 1, precision(ytype))};
}

DyMeasureTexts dyzoom_measure_texts(double x1, double y1, double x2, double y2, const DozColDesc *xtype,
                                    const DozColDesc *ytype)
{
    // The same rule with 2: a column precision of -1 yields 1, which becomes -1.
    auto precision = [](const DozColDesc *c) {
        const int p = is_real(c) ? c->precision + 2 : 2;
        return p == 1 ? -1 : p;
    };
    const double dx = x2 - x1, dy = y2 - y1;
    const int px = precision(xtype), py = precision(ytype);
    const int wx = width_of(xtype) + 2, wy = width_of(ytype) + 2;
    DyMeasureTexts t{real_text(dx, wx, px), real_text(dy, wy, py), "???", "???"};
    if (dx == 0)
        return t;
    // For example, dx 2 and dy 6 take the second branch, giving 1/(2/6) = 3. A dy of 0 gives slope
    // 0.
    const double slope = dy == 0 ? 0 : std::fabs(dy) < std::fabs(dx) ? dy / dx : 1 / (dx / dy);
    // The slope uses the larger of the two precisions, or -1 when either one is -1.
    const int ps = px == -1 || py == -1 ? -1 : std::max(px, py);
    t.slope = real_text(slope, std::max(wx, wy), ps);
    // For example, from (1, 2) to (3, 8) the slope is 3 and the intercept is 2 - 1·3 = -1.
    t.intercept = real_text(y1 - x1 * slope, wy, py);
    return t;
}

// ---- value cursor ----------------------------------------------------------------

namespace {

// Shows the values of the point in the footer and marks it: 0 shown, 1 no
// values, 2 refused.
int read_point(GoGraph *g, XPoint p, double values[2])
{
    // A refusal returns 2, which ends dyzoom_dy_use_cursor with 0.
    if (!allows(g, Use::cursor)) {
        go_show_error(DY_CURSOR_REFUSED);
        return 2;
    }
    char text[GO_LABEL_TEXT] = "";
    const DozColDesc *xt = nullptr, *yt = nullptr;
    if (!values_at(g, p.x, p.y, 0, values, &xt, &yt, text)) {
        bell();
        return 1;
    }
    // A text written by the input method is shown in place of the formatted values. Note that the
    // message takes y before x.
    if (!text[0]) {
        const DyCursorTexts t = dyzoom_cursor_texts(values[0], values[1], xt, yt);
        const std::string line = vx_msgf(go_dy_nlsfd(), DY_CURSOR_VALUES, t.y.c_str(), t.x.c_str());
        dymain_dy_show_raw_message(line.c_str());
    } else {
        dymain_dy_show_raw_message(text);
    }
    dymain_dy_set_point(p.x, p.y);
    return 0;
}

}  // namespace

int dyzoom_dy_use_cursor()
{
    if (!dygrph_dy_selected_graph() || !dygrph_dy_graph_mode()) {
        bell();
        return 1;
    }
    // Only the first wait passes 1 to dymain_dy_get_point. The loop ends when a wait fails
    // (returning 1) or a graph refuses (returning 0). Points off every graph are skipped, and
    // points without values ring the bell and carry on.
    for (bool first = true;; first = false) {
        XPoint p{};
        if (!dymain_dy_get_point(&p, first ? 1 : 0))
            return 1;
        GoGraph *g = dygrph_dy_pick_graph(p.x, p.y);
        if (!g)
            continue;
        double v[2];
        if (read_point(g, p, v) == 2)
            return 0;
    }
}

int dygraph_dy_use_cursor_once(GoGraph *graph, double *x, double *y, double *z)
{
    XPoint p{};
    if (!dymain_dy_get_point(&p, 0))
        return 1;
    // The wait ran the event loop, in which the graph may have gone (a new
    // view): it is read only while it is still among the display's graphs.
    if (graph && !dygraph_dy_select_graph(graph, 0))
        return 1;
    GoGraph *g = graph;
    // When no graph is given, the graph under the point is read and becomes the selected one.
    if (!g) {
        g = dygrph_dy_pick_graph(p.x, p.y);
        if (!g)
            return 1;
        select_graph(g);
    }
    double v[2];
    const int r = read_point(g, p, v);
    if (r != 0)
        return r;
    if (x)
        *x = v[0];
    if (y)
        *y = v[1];
    // Only two values are read, so z is always 0.
    if (z)
        *z = 0;
    return 0;
}

// ---- measuring line ----------------------------------------------------------------

int dyzoom_dy_use_measure(int type)
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (!allows(g, Use::measure)) {
        // The box shows whatever the error mode; the mode is then as before.
        const int mode = dlmess_dialog_get_error_mode();
        dlmess_dialog_set_error_mode(1);
        go_show_error(DY_MEASURE_REFUSED);
        dlmess_dialog_set_error_mode(mode);
        return 0;
    }
    XPoint a{}, b{};
    // The line type is passed through to the drawing of the line.
    if (!dymain_dy_get_line(&a, &b, type))
        return 0;
    GoGraph *ga = dygrph_dy_pick_graph(a.x, a.y);
    double p[2], q[2];
    const DozColDesc *xt = nullptr, *yt = nullptr;
    // The graph is picked again under both ends, because it may differ from the selected graph
    // that was checked above. The column descriptions come from the first end only.
    if (!ga || ga != dygrph_dy_pick_graph(b.x, b.y) || !allows(ga, Use::measure) ||
        !values_at(ga, a.x, a.y, 0, p, &xt, &yt) || !values_at(ga, b.x, b.y, 0, q)) {
        bell();
        return 0;
    }
    const DyMeasureTexts t = dyzoom_measure_texts(p[0], p[1], q[0], q[1], xt, yt);
    const std::string line = vx_msgf(go_dy_nlsfd(), DY_MEASURE_VALUES, t.dx.c_str(), t.dy.c_str(), t.slope.c_str(),
                                     t.intercept.c_str());
    dymain_dy_show_raw_message(line.c_str());
    // The line stays marked after its values are shown.
    dymain_dy_set_line(a, b);
    return 1;
}
