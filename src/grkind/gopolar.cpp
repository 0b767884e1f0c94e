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

#include <cmath>
#include <cstdio>
#include <numbers>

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

// The labels of one straight axis at its divisions: x below the
// horizontal one, y beside the vertical one.  The labels of both axes meet
// at the centre: one that would stand over another is moved clear or left
// out, as is one the canvas would cut.
void axis_labels(GoGraph *g, bool vertical, const DozColDesc *type)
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
    double v = 0;
    int guard = 0;
    char text[GO_LABEL_TEXT];
    if (scale_GetFirstDiv(s, &v) >= 0)
        do {
            gostd_std_get_label(g, fmt, type, v, 0, text);
            if (vertical)
                goaxes_put_clear(c, -gap, v, text, true);
            else
                goaxes_put_clear(c, v, -gap, text, false);
        } while (++guard < 100000 && scale_GetNextDiv(s, &v) >= 0);
}

// Five angle labels around the outer circle, one small division of the
// radius scale outside it, each its data angle in degrees.
void angle_labels(GoGraph *g, const GkPolar &p)
{
    GCanvasRecord *c = g->canvas;
    ScaleRec copy = g->yblock.scale;
    const double n = copy.nsdivs > 0 ? copy.nsdivs : 1;
    const double out = gk_polar_outer(g) + scale_GetDivSize(&copy) / n;
    GTextModes t{};
    t.alignment = 4;  // centred
    GSetTextModes(c, GTM_ALIGNMENT, &t);
    for (int deg = 0; deg < 360; deg += 72) {
        double x, y;
        from_polar(p, deg * PI / 180.0, out + p.centre, &x, &y);
        char text[16];
        snprintf(text, sizeof text, "%d", deg);
        goaxes_put_clear(c, x, y, text, false);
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
    if (p.label_theta)
        angle_labels(g, p);
    label_text_modes(g);
    GCommentOutput(c, "Drawing X Axis Division Labels");
    if (gk_iprop(g, GP_DRAWAXES, 0))
        axis_labels(g, false, type);
    GCommentOutput(c, "Drawing Y Axis Division Labels");
    if (gk_iprop(g, GP_DRAWAXES, 1))
        axis_labels(g, true, type);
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
