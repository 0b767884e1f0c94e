// The polar kind: each row a point at angle x (radians) and radius y about
// the middle of a square plot area, dataset by dataset as a line, markers
// or markers joined; its own axes (two straight axes through the middle,
// circles and radii), division and angle labels, and overlays turned into
// arcs and polar segments.

#include "grkind.h"

#include "gopolgeo.h"
#include "goskel.h"

#include "goaxes.h"
#include "gocolbar.h"
#include "goover.h"
#include "seams.h"

#include "dsmgr.h"
#include "gsformat.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr double PI = std::numbers::pi;

// ---- labels ------------------------------------------------------------------------------------

void label_text_modes(GoGraph *g)
{
    GTextModes t{};
    t.font = gk_iprop(g, GP_LABELFONT);
    gomain_go_get_colour(g, &t.colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    t.scale = gk_dprop(g, GP_LABELSIZE);
    GSetTextModes(g->canvas, GTM_FONT | GTM_COLOUR | GTM_SCALE, &t);
}

// Texts that stand fewer device units than this from a line or another
// text meet it.
constexpr double CLEARANCE = 3;

// The circles, the straight axes and the radial lines in device units,
// which the labels keep off.
struct DeviceLines {
    double cx = 0, cy = 0;
    std::vector<double> circles;
    std::vector<std::array<double, 4>> straight;
};

bool to_device(GCanvasRecord *c, const double *world, int count, double *device)
{
    std::vector<double> p(world, world + 2 * count);
    GVector in{GV_DOUBLE, 0, 2, count, {p.data(), nullptr, nullptr}}, out{};
    const bool ok = GTransformPoints(c, GCS_WC, GCS_DC, &in, &out) == 0 && out.data[0] && out.count == count;
    for (int i = 0; ok && i < count; i++) {
        device[2 * i] = gvector_GGetValue(&out, i, 0);
        device[2 * i + 1] = gvector_GGetValue(&out, i, 1);
    }
    gvector_GFreeVectorData(&out);
    return ok;
}

DeviceLines device_lines(GoGraph *g, const GkPolar &p)
{
    DeviceLines d;
    const GkPolarLines l = gk_polar_lines(g, p, false);
    const double outer = gk_polar_outer(g);
    double centre[4] = {0, 0, outer, 0}, at[4];
    if (!(outer > 0) || !to_device(g->canvas, centre, 2, at))
        return d;
    d.cx = at[0];
    d.cy = at[1];
    // The window is isotropic: a world length is as long either way.
    const double unit = std::hypot(at[2] - at[0], at[3] - at[1]) / outer;
    for (double r : l.circles)
        d.circles.push_back(r * unit);
    d.circles.push_back(outer * unit);  // the frame's circle
    for (const auto *set : {&l.axes, &l.radii})
        for (const auto &s : *set) {
            std::array<double, 4> e{};
            if (to_device(g->canvas, s.data(), 2, e.data()))
                d.straight.push_back(e);
        }
    return d;
}

// The titles placed after the labels keep off the same lines: the
// circles as polygons of 128 sides, less than a device unit inside a
// circle of 700.
void keep_titles_off(GCanvasRecord *c, const DeviceLines &d)
{
    for (const auto &e : d.straight)
        goaxes_keep_off_line(c, e.data(), e.data() + 2, -1);
    constexpr int SIDES = 128;
    for (double r : d.circles)
        for (int i = 0; i < SIDES; i++) {
            const double a = 2 * PI * i / SIDES, b = 2 * PI * (i + 1) / SIDES;
            const double from[2] = {d.cx + r * std::cos(a), d.cy + r * std::sin(a)},
                         to[2] = {d.cx + r * std::cos(b), d.cy + r * std::sin(b)};
            goaxes_keep_off_line(c, from, to, -1);
        }
}

// Whether a text's box (device units) keeps its clearance from every
// line and text drawn so far and lies on the canvas.
bool box_fits(GCanvasRecord *c, const DeviceLines &d, const double box[4])
{
    const double b[4] = {box[0] - CLEARANCE, box[1] - CLEARANCE, box[2] + CLEARANCE, box[3] + CLEARANCE};
    double edge[4];
    if (!goaxes_canvas_box(c, edge) || box[0] < edge[0] || box[1] < edge[1] || box[2] > edge[2] || box[3] > edge[3])
        return false;
    // A circle meets the box when its radius lies between the box's
    // nearest and farthest distance from the middle.
    const double nx = std::clamp(d.cx, b[0], b[2]), ny = std::clamp(d.cy, b[1], b[3]);
    const double near = std::hypot(nx - d.cx, ny - d.cy);
    const double far = std::hypot(std::max(std::fabs(b[0] - d.cx), std::fabs(b[2] - d.cx)),
                                  std::max(std::fabs(b[1] - d.cy), std::fabs(b[3] - d.cy)));
    for (double r : d.circles)
        if (near <= r && r <= far)
            return false;
    for (const auto &l : d.straight)
        if (goaxes_line_meets_box(l.data(), l.data() + 2, box))
            return false;
    return goaxes_box_is_clear(c, b);
}

// Puts a label at (x, y) world, or as near it as it keeps off the lines
// and the texts: moved along (ax, ay) either way and away along (px, py)
// (world lengths of a step of two device units), along at most `steps`
// steps or as far as takes it wholly beside the point (a label beside the
// outer circle), away at most `away_steps`.  A label that fits nowhere is
// left out.
void put_off_lines(GCanvasRecord *c, const DeviceLines &d, double x, double y, const char *text, double ax, double ay,
                   double px, double py, int steps, int away_steps)
{
    double box[4];
    if (!goaxes_text_box(c, x, y, text, box))
        return;
    const double extent = ay != 0 ? box[3] - box[1] : box[2] - box[0];
    if (ax != 0 || ay != 0)
        steps = std::max(steps, static_cast<int>(std::ceil((extent / 2 + CLEARANCE + 1) / 2)));
    steps = std::min(steps, 200);
    for (int away = 0; away <= away_steps; away++)
        for (int k = 0; k <= 2 * steps; k++) {
            const int along = (k + 1) / 2 * (k % 2 ? 1 : -1);
            const double tx = x + along * ax + away * px, ty = y + along * ay + away * py;
            if (goaxes_text_box(c, tx, ty, text, box) && box_fits(c, d, box)) {
                goaxes_put_if_clear(c, tx, ty, text, GO_PUT_ON_CANVAS);
                return;
            }
        }
}

// The world length of `units` device units (the window is isotropic),
// measured over the outer radius: device points are whole units.
double world_length(GoGraph *g, double units)
{
    const double outer = gk_polar_outer(g);
    double w[4] = {0, 0, outer, 0}, at[4];
    if (!(outer > 0) || !to_device(g->canvas, w, 2, at))
        return 0;
    const double across = std::hypot(at[2] - at[0], at[3] - at[1]);
    return across > 0 ? units * outer / across : 0;
}

// The labels of one straight axis at its divisions: x below the
// horizontal one, y beside the vertical one, each where it meets neither
// a circle, a radial line, an axis nor a label put before it: moved along
// its axis into the ring between two circles, or further out, or left
// out.
void axis_labels(GoGraph *g, const DeviceLines &d, bool vertical, const DozColDesc *type)
{
    GCanvasRecord *c = g->canvas;
    ScaleRec *s = vertical ? &g->yblock.scale : &g->xblock.scale;
    const char *fmt = static_cast<const char *>(goprop_go_property(g, vertical ? GP_YLABELFORMAT : GP_XLABELFORMAT, 0, 0));
    if (!fmt || !*fmt)
        fmt = "%v";
    if (vertical)
        go_set_label_angle_and_org(g, 90, 1, -1);
    else
        go_set_label_angle_and_org(g, 0, 0, -1);
    const double gap = GTransformLength(c, 6, vertical ? 0 : 1, std::trunc(double(gk_iprop(g, GP_TICKSPACE))));
    // Steps of two device units along the axis, up to half a division
    // either way (at most 40), and up to 8 away from it.
    const double step = world_length(g, 2);
    const double division = std::fabs(scale_GetDivSize(s));
    const int steps = step > 0 ? static_cast<int>(std::clamp(division / 2 / step, 4.0, 40.0)) : 0;
    double v = 0;
    int guard = 0;
    char text[GO_LABEL_TEXT];
    if (scale_GetFirstDiv(s, &v) >= 0)
        do {
            gostd_std_get_label(g, fmt, type, v, 0, text);
            if (vertical)
                put_off_lines(c, d, -gap, v, text, 0, step, -step, 0, steps, 8);
            else
                put_off_lines(c, d, v, -gap, text, step, 0, 0, -step, steps, 8);
        } while (++guard < 100000 && scale_GetNextDiv(s, &v) >= 0);
}

// Five angle labels around the outer circle, one small division of the
// radius scale outside it, each its data angle in degrees, moved further
// out where a line or a text stands there.
void angle_labels(GoGraph *g, const DeviceLines &d, const GkPolar &p)
{
    GCanvasRecord *c = g->canvas;
    ScaleRec copy = g->yblock.scale;
    const double n = copy.nsdivs > 0 ? copy.nsdivs : 1;
    const double out = gk_polar_outer(g) + scale_GetDivSize(&copy) / n;
    const double step = world_length(g, 2);
    GTextModes t{};
    t.alignment = 4;  // centred
    GSetTextModes(c, GTM_ALIGNMENT, &t);
    for (int deg = 0; deg < 360; deg += 72) {
        double x, y, ox, oy;
        from_polar(p, deg * PI / 180.0, out + p.centre, &x, &y);
        from_polar(p, deg * PI / 180.0, out + p.centre + step, &ox, &oy);
        char text[16];
        snprintf(text, sizeof text, "%d", deg);
        put_off_lines(c, d, x, y, text, 0, 0, ox - x, oy - y, 0, 50);
    }
}

void draw_polar_division_labels(GoGraph *g, const GkPolar &p)
{
    GCanvasRecord *c = g->canvas;
    label_text_modes(g);
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, &zt);
    DozColDesc fallback{};
    fallback.type = DOZ_T_REAL;
    fallback.width = 10;
    fallback.precision = -1;
    // Both axes measure radii: printed as the radius column prints.
    const DozColDesc *type = yt && format_GIsScalar(yt->type) ? yt : &fallback;
    // The angle labels first: a division label gives way to them.
    goaxes_forget_text_boxes(c);
    const DeviceLines d = device_lines(g, p);
    if (p.label_theta)
        angle_labels(g, d, p);
    label_text_modes(g);
    GCommentOutput(c, "Drawing X Axis Division Labels");
    if (gk_iprop(g, GP_DRAWAXES, 0))
        axis_labels(g, d, false, type);
    GCommentOutput(c, "Drawing Y Axis Division Labels");
    if (gk_iprop(g, GP_DRAWAXES, 1))
        axis_labels(g, d, true, type);
    keep_titles_off(c, d);
}

// ---- overlays ----------------------------------------------------------------------------------

void overlay_segment(GoGraph *g, double a1, double r1, double a2, double r2)
{
    const GkPolar p = gk_polar_state(g);
    double x1, y1, x2, y2;
    from_polar(p, a1, r1, &x1, &y1);
    from_polar(p, a2, r2, &x2, &y2);
    gk_line(g->canvas, x1, y1, x2, y2);
}

void overlay_constant(GoGraph *g, double a1, double a2, double r)
{
    const GkPolar p = gk_polar_state(g);
    double from = (a1 + p.start) * p.direct, to = (a2 + p.start) * p.direct;
    if (to < from)
        std::swap(from, to);
    const double radius = r - p.centre;
    if (radius < 0) {
        // A radius below the offset lies on the opposite side.
        from += PI;
        to += PI;
    }
    goaxes_go_draw_circular_arc(g->canvas, 0, 0, std::fabs(radius), from, to);
}

void overlay_curve(GoGraph *g, double a1, double r1, double a2, double r2)
{
    const GkPolar p = gk_polar_state(g);
    double px = 0, py = 0;
    for (int i = 0; i < GO_OVERLAY_POINTS; i++) {
        const double f = double(i) / (GO_OVERLAY_POINTS - 1);
        double x, y;
        from_polar(p, a1 + (a2 - a1) * f, r1 + (r2 - r1) * f, &x, &y);
        if (i)
            gk_line(g->canvas, px, py, x, y);
        px = x;
        py = y;
    }
}

// ---- the datasets --------------------------------------------------------------------------------

struct Walk {
    GoGraph *g;
    GCanvasRecord *c;
    GoTupleReader reader;
    GkPolar p;
    bool mgaps, agaps;
    bool any_map = false;
    bool by_distance = false;  // the dataset's colours by distance from the middle
};

// Line and marker modes, the surface style from `linescat_opt` and, when
// markers show, the colour map of the dataset.
void dataset_modes(Walk &w, int d, int q)
{
    GoGraph *g = w.g;
    GLineModes lm{};
    lm.style = gk_iprop(g, GP_LINESTYLE, q);
    lm.colour = gk_iprop(g, GP_COLOUR, q);
    GSetLineModes(w.c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    GMarkerModes mm{};
    mm.index = gk_iprop(g, GP_MARKERSTYLE);
    mm.scale = gk_dprop(g, GP_MARKERSIZE);
    GSetMarkerModes(w.c, GMM_INDEX | GMM_SCALE, &mm);
    const int opt = gk_iprop(g, GP_LINESCAT_OPT);
    GSurfaceModes sm{};
    sm.style = opt == 1 ? 1 : opt == 2 ? 0 : 4;
    gsurf_GSetSurfaceModes(w.c, GSUM_STYLE, &sm);
    if (opt != 0 && gofill_go_get_colourmap(g, &g->yblock, d, 1)) {
        w.any_map = true;
        w.by_distance = true;
        GThresholdModes th{};
        th.selector = 2;  // by the distance from the middle
        gthresh_GSetThresholdModes(w.c, GTHM_SELECTOR, &th);
    }
}

// One dataset as a point surface; false when no surface could be made.
bool draw_dataset(Walk &w, int d, bool spread)
{
    GSurface *surface = gsurf_GCreateSurface(-1, GV_DOUBLE);
    if (!surface)
        return false;
    double spread_start = 0, spread_step = 0;
    if (spread)
        goover_go_calculate_overlay_spread(w.g, d, &spread_start, &spread_step);
    GoTuple t{};
    t.dataset = d;
    double last[3] = {0, 0, 0};
    long column = 0, points = 0;
    for (;;) {
        w.reader(&t);
        if (t.status & GT_S_END)
            break;
        goprop_go_next_point(&t);
        if (goprop_null_tuple(&t)) {
            if (w.mgaps && column > 0) {
                gsurf_GAddSurfacePoint(surface, last, column, GSURF_ROW);
                column = 0;
            }
            continue;
        }
        const double angle = spread ? spread_start + double(points) * spread_step : (t.x ? *t.x : 0);
        from_polar(w.p, angle, t.y ? *t.y : 0, &last[0], &last[1]);
        points++;
        if ((t.status & GT_S_ROW_END) && w.agaps) {
            gsurf_GAddSurfacePoint(surface, last, column, GSURF_ROW);
            column = 0;
        } else {
            gsurf_GAddSurfacePoint(surface, last, column, GSURF_POINT);
            column++;
        }
    }
    gsurf_GDraw2DMarkerSurface(w.c, surface);
    gsurf_GDestroySurface(surface);
    gofill_go_forget_colourmap(w.g);
    if (w.by_distance) {
        GThresholdModes th{};
        th.selector = 1;  // by y again, as other kinds expect
        gthresh_GSetThresholdModes(w.c, GTHM_SELECTOR, &th);
        w.by_distance = false;
    }
    return true;
}

// After the datasets of a full draw: the outer circle, the overlays with
// the polar procedures, the titles.
void frame_after(Walk &w)
{
    GoGraph *g = w.g;
    gk_clip_selector(w.c, 1);
    GLineModes lm{};
    lm.colour = gk_iprop(g, GP_AXISCOLOUR);
    GSetLineModes(w.c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    gofill_go_setup_fill_modes(w.c, 0, 0);
    GCommentOutput(w.c, "Drawing Outer Circle");
    goaxes_go_draw_circular_arc(w.c, 0, 0, gk_polar_outer(g), 0, 2 * PI);
    goover_go_set_overlay_drawing_procs(overlay_segment, overlay_constant, overlay_curve);
    goover_go_draw_all_overlays(g, g->first, GO_AXES_SCALAR);
    goover_go_set_overlay_drawing_procs(nullptr, nullptr, nullptr);
    gk_clip_selector(w.c, 0);
    goaxes_go_draw_all_titles(g);
}

}  // namespace

int gopolar_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    int has_data = 0, character = 0;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_SCALAR, polar_auto_scale,
                            set_polar_coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    // A graph whose scales were never made has no coordinates to draw in.
    if (!has_data || !graph->canvas || graph->first < 0 || !gk_polar_scaled(graph))
        return 0;
    // One value drawn as a line alone is one pixel; as a marker it is seen.
    if (gk_iprop(graph, GP_LINESCAT_OPT) == 0 && gk_refuse_lone_point(graph, true, reason, *flags))
        return 0;
    const bool partial = reason == GO_NEW_DATA && *flags != 0;
    const GoClass *cls = gomain_go_class(graph);
    Walk w{graph, graph->canvas, nullptr, gk_polar_state(graph), gk_iprop(graph, GP_MDATA_GAPS) != 0,
           gk_iprop(graph, GP_AEND_GAPS) != 0};
    w.reader = reinterpret_cast<GoTupleReader>(
        goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 1));
    if (!w.reader)
        w.reader = goprop_triple_reader;
    gomain_go_use_world_coordinates(w.c);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    if (!partial) {
        gk_clip_selector(w.c, 1);
        draw_polar_axes(graph, w.p, false);
        draw_polar_division_labels(graph, w.p);
    }
    gk_clip_selector(w.c, 2);
    const int first_character = dsmgr_ds_character(graph->first);
    for (int d = partial ? graph->last : graph->first; d <= graph->last; d++) {
        const int ch = dsmgr_ds_character(d);
        if (ch <= 0)
            break;
        dataset_modes(w, d, d - graph->first);
        if (!draw_dataset(w, d, ch != first_character))
            break;
    }
    if (!partial)
        frame_after(w);
    goleg_go_draw_legend(graph, GO_LEGEND_LINES);
    goprop_go_tuple_autoinc(was_autoinc);
    if (w.any_map)
        gocolbar_go_draw_colourbar(graph, graph->first, nullptr);
    gk_clip_selector(w.c, 0);
    return 0;
}

int gopolar_setdata(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_scalar_graph(graph, dataset, polar_auto_scale);
}
