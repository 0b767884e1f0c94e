// The box kind: box-and-whisker plots.  A dataset's values are cut into
// groups by runs of equal x (numbers compared as numbers, texts as texts;
// equal x apart make separate groups); each group gets a box between two
// limits, a line at its mean, tails to two further limits with caps, and
// optionally markers at the values beyond the tails, a line through the
// group means and a colour by its mean, range or spread.  Overlays run
// over the group means.  The x axis has one slot a group: group i's slot
// is [i, i + 1], its box centred on i + 0.5 (a later stack of y axes one
// box width further right).
//
// A value that is not a number is left out like a missing one: it would
// break the order the sort relies on.

#include "grkind.h"

#include "goaxes.h"
#include "goskel.h"
#include "seams.h"

#include "dsmgr.h"
#include "gsformat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

// Ascending order of two doubles, for qsort.
int do_sort(const void *a, const void *b)
{
    const double d = *static_cast<const double *>(a) - *static_cast<const double *>(b);
    return d < 0 ? -1 : d > 0 ? 1 : 0;
}

namespace {

// What the last auto-scale came to: -1 not run since the draw began.
int scaled = -1;

GoTupleReader reader_of(GoGraph *g, int evaluate)
{
    const GoClass *cls = gomain_go_class(g);
    auto r = reinterpret_cast<GoTupleReader>(goprop_go_property(g, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0,
                                                                evaluate));
    return r ? r : goprop_triple_reader;
}

// The groups of a dataset with their statistics.
std::vector<GoBoxGroup> statistics(GoGraph *g, int dataset)
{
    std::vector<GoBoxGroup> groups;
    const GoTupleReader reader = reader_of(g, 0);
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    GoTuple t{};
    t.dataset = dataset;
    bool open = false;
    double sum = 0, squares = 0;
    auto close = [&] {
        if (!open)
            return;
        GoBoxGroup &b = groups.back();
        const double n = static_cast<double>(b.values.size());
        b.count = static_cast<int>(b.values.size());
        b.mean = sum / n;
        const double variance = squares / n - b.mean * b.mean;
        b.sd = variance > 0 ? std::sqrt(variance) : 0;
        b.se = b.sd / std::sqrt(n);
        qsort(b.values.data(), b.values.size(), sizeof(double), do_sort);
        open = false;
    };
    for (;; goprop_go_next_point(&t)) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        if (goprop_null_tuple(&t) || !t.y || std::isnan(*t.y) || !t.x)
            continue;
        const bool scalar = !t.xtype || format_GIsScalar(t.xtype->type);
        const char *text = !scalar && t.xtext ? t.xtext : "";
        bool same = false;
        if (open)
            same = scalar ? groups.back().x == *t.x : groups.back().label == text;
        if (!same) {
            close();
            groups.emplace_back();
            GoBoxGroup &b = groups.back();
            b.x = *t.x;
            b.label = text;
            b.minimum = DBL_MAX;
            b.maximum = -DBL_MAX;
            sum = squares = 0;
            open = true;
        }
        GoBoxGroup &b = groups.back();
        const double y = *t.y;
        b.minimum = std::min(b.minimum, y);
        b.maximum = std::max(b.maximum, y);
        sum += y;
        squares += y * y;
        b.values.push_back(y);
    }
    close();
    goprop_go_tuple_autoinc(was);
    return groups;
}

// An axis's settings from its seven properties (logarithmic, origin,
// maximum, minimum, division, divisions, ticks) and qualifier, scaled
// into `block`; never logarithmic.
int scale_block(GoGraph *g, const int props[7], int q, const DozColDesc *type, GoAxisBlock *block)
{
    int ints[2] = {0, 0};
    double doubles[4] = {0, 0, 0, 0};
    const int *pi[2] = {nullptr, nullptr};
    const double *pd[4] = {nullptr, nullptr, nullptr, nullptr};
    for (int k = 0; k < 2; k++)
        if (const int *v = static_cast<const int *>(goprop_go_property(g, props[5 + k], q, 1))) {
            ints[k] = *v;
            pi[k] = &ints[k];
        }
    for (int k = 0; k < 4; k++)
        if (const double *v = static_cast<const double *>(goprop_go_property(g, props[1 + k], q, 1))) {
            doubles[k] = *v;
            pd[k] = &doubles[k];
        }
    return gostat_go_auto_scale(nullptr, pd[0], pd[1], pd[2], pd[3], pi[0], pi[1], type, block);
}

const int yprops[7] = {GP_YLOGARITHMIC, GP_YORIGIN, GP_YMAXIMUM, GP_YMINIMUM, GP_YDIVISION, GP_YNUMDIVS,
                       GP_YNUMTICKS};
const int syprops[7] = {GP_SYLOGARITHMIC, GP_SYORIGIN, GP_SYMAXIMUM, GP_SYMINIMUM, GP_SYDIVISION, GP_SYNUMDIVS,
                        GP_SYNUMTICKS};

int scale_boxes(GoGraph *graph)
{
    if (gk_iprop(graph, GP_XLOGARITHMIC) || gk_iprop(graph, GP_YLOGARITHMIC)) {
        go_show_error(GK_LOG_REFUSED);
        return 0;
    }
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    if (!scale_block(graph, yprops, 0, yt, &graph->yblock))
        return 0;
    if (graph->multiy) {
        for (int d = graph->first + 1; d >= 0 && d <= graph->last; d++) {
            const int axis = gomy_go_multiy_for_dataset(graph, d);
            if (axis < 0 || axis >= GO_SECY || !gomy_go_multiy_axis_enabled(graph, axis))
                continue;
            gostat_go_get_tinfos(graph, d, &xt, &yt, &zt);
            if (!scale_block(graph, syprops, axis, yt, gomy_go_multiy_axis(graph, axis)))
                return 0;
        }
    }
    // One slot a group: 0 to the number of groups in as many divisions.
    // `xdivision` picks the texts labelled (every k-th group): as the
    // division size of this axis it would never fit and only be refused.
    const int groups = static_cast<int>(std::min<size_t>(statistics(graph, graph->first).size(), 2147483647));
    const double lo = 0, hi = std::max(groups, 1);
    const int ndivs = std::max(groups, 1);
    double origin = 0;
    const double *porigin = nullptr;
    if (const double *v = static_cast<const double *>(goprop_go_property(graph, GP_XORIGIN, 0, 1))) {
        origin = *v;
        porigin = &origin;
    }
    return gostat_go_auto_scale(nullptr, porigin, &hi, &lo, nullptr, &ndivs, nullptr, nullptr, &graph->xblock);
}

int box_auto_scale(GoGraph *graph, int)
{
    scaled = graph ? scale_boxes(graph) : 0;
    return scaled;
}

// A line of overlay `overlay` in its colour and style.
void draw_line(GoGraph *g, double x0, double y0, double x1, double y1, int overlay)
{
    GLineModes lm{};
    lm.colour = gk_iprop(g, GP_OVLCOLOUR, overlay);
    lm.style = gk_iprop(g, GP_OVLSTYLE, overlay);
    lm.width = 0;
    GSetLineModes(g->canvas, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    goaxes_go_draw_line(g->canvas, x0, y0, x1, y1, GCS_WC);
}

// The overlays over the group means, from the first group's centre to
// the last one's, on the y axis `yb`.
void draw_box_overlays(GoGraph *g, const std::vector<GoBoxGroup> &groups, GoAxisBlock *yb)
{
    const auto n = static_cast<double>(groups.size());
    if (groups.empty())
        return;
    auto on = [&](int k) { return gk_iprop(g, GP_OVERLAYON, k) != 0; };
    const ScaleProc fy = scale_GGetForwardScaleProc(&yb->scale);
    const double x0 = 0.5, x1 = n - 0.5;
    auto across = [&](double y, int overlay) {
        const double w = gk_through(fy, y);
        draw_line(g, x0, w, x1, w, overlay);
    };
    double sum = 0, squares = 0, si = 0, sii = 0, sim = 0;
    for (size_t i = 0; i < groups.size(); i++) {
        const double m = groups[i].mean, k = static_cast<double>(i);
        sum += m;
        squares += m * m;
        si += k;
        sii += k * k;
        sim += k * m;
    }
    const double mean = sum / n, variance = squares / n - mean * mean, s = variance > 0 ? std::sqrt(variance) : 0;
    if (on(0)) {
        across(yb->min, 0);
        goover_go_set_overlay_var(g, "%MINIMUM", yb->min, 12, -1, 0);
    }
    if (on(1)) {
        across(yb->max, 1);
        goover_go_set_overlay_var(g, "%MAXIMUM", yb->max, 12, -1, 0);
    }
    if (on(2)) {
        across(mean, 2);
        goover_go_set_overlay_var(g, "%MEAN", mean, 12, -1, 0);
    }
    if (on(3)) {
        across(mean - 2 * s, 3);
        across(mean + 2 * s, 3);
    }
    if (on(4)) {
        across(mean - 3 * s, 4);
        across(mean + 3 * s, 4);
    }
    if (on(3) || on(4))
        goover_go_set_overlay_var(g, "%SD", s, 12, -1, 0);
    const double den = n * sii - si * si;
    if (on(5) && den != 0 && std::isfinite(den)) {
        const double gradient = (n * sim - si * sum) / den, intercept = (sum - gradient * si) / n;
        draw_line(g, x0, gk_through(fy, intercept), x1, gk_through(fy, gradient * (n - 1) + intercept), 5);
        goover_go_set_overlay_var(g, "%GRADIENT", gradient, 12, -1, 0);
        goover_go_set_overlay_var(g, "%INTERCEPT", intercept, 12, -1, 0);
    }
}

// The groups' x labels below the axis origin: every group's value for a
// numeric x, else every k-th group's text (k = `xdivision`, 1 when unset);
// a label that would meet the one before it is left out.
void draw_x_box_labels(GoGraph *g, int dataset, const std::vector<GoBoxGroup> &groups)
{
    GCanvasRecord *c = g->canvas;
    if (!gk_iprop(g, GP_DRAWAXES, 0) || (g->multiy && gomy_go_multiy_for_dataset(g, dataset) >= 0))
        return;
    GTextModes t{};
    t.font = gk_iprop(g, GP_LABELFONT);
    gomain_go_get_colour(g, &t.colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    t.scale = gk_dprop(g, GP_LABELSIZE);
    GSetTextModes(c, GTM_FONT | GTM_COLOUR | GTM_SCALE, &t);
    int16_t dirs[3] = {0, 0, 0};
    GGetAxisOrientations(c, &dirs[0], &dirs[1], &dirs[2]);
    go_set_label_angle_and_org(g, dirs[0] / 64, 0, -1);
    GCommentOutput(c, "Drawing X Axis Division Labels");
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, dataset, &xt, &yt, &zt);
    DozColDesc fallback{};
    fallback.type = DOZ_T_REAL;
    fallback.width = 10;
    if (!xt)
        xt = &fallback;
    const bool scalar = format_GIsScalar(xt->type);
    const char *format = static_cast<const char *>(goprop_go_property(g, GP_XLABELFORMAT, 0, 0));
    format_GSetupLabelFormat(format ? format : "", xt->type, 80, xt->width, xt->precision, -1);
    int every = 1;
    if (!scalar)
        if (const double *k = static_cast<const double *>(goprop_go_property(g, GP_XDIVISION, 0, 1)))
            if (std::isfinite(*k) && *k >= 1)
                every = static_cast<int>(std::min(*k, 2147483647.0));
    double origin = 0;
    scale_GetOrg(&g->yblock.scale, &origin);
    const double gap = GTransformLength(c, 6, 1, gk_iprop(g, GP_LONGTICKLEN) + gk_iprop(g, GP_TICKSPACE));
    const double at = gk_through(scale_GGetForwardScaleProc(&g->yblock.scale), origin) - gap;
    // Inside the axis, or inside the zoom window of a zoomed graph.
    double lo = 0, hi = static_cast<double>(groups.size());
    if (g->zoomed && !g->multiy && g->zoom) {
        lo = g->zoom->xmin;
        hi = g->zoom->xmax;
    }
    char label[96];
    for (size_t i = 0; i < groups.size(); i++) {
        if (!scalar && i % static_cast<size_t>(every) != 0)
            continue;
        const double x = static_cast<double>(i) + 0.5;
        if (x < lo || x > hi)
            continue;
        if (scalar)
            format_GFormatLabel(label, &groups[i].x, xt->type);
        else
            format_GFormatLabel(label, groups[i].label.c_str(), DOZ_T_STRING);
        // Moved inside the canvas, or left out where it would run over
        // the label before it (names wider than their groups).
        goaxes_put_clear(c, x, at, label, false);
    }
}

double limit_of(GoGraph *g, int property)
{
    const double *v = static_cast<const double *>(goprop_go_property(g, property, 0, 1));
    return v && std::isfinite(*v) ? *v : 0;
}

// One draw's settings.
struct Settings {
    int threshold_by = 0, limit_type = 0, tailtype = 0, drawbox = 0;
    bool connect = false;
    double box_limit = 0, tail_limit = 0, width = 0.5;
    explicit Settings(GoGraph *g)
    {
        threshold_by = gk_iprop(g, GP_THRESHOLD_BY);
        connect = gk_iprop(g, GP_CONNECT_MEANS) != 0;
        limit_type = gk_iprop(g, GP_LIMIT_TYPE);
        box_limit = limit_of(g, GP_BOX_LIMIT);
        tailtype = gk_iprop(g, GP_TAILTYPE);
        tail_limit = limit_of(g, GP_TAIL_LIMIT);
        drawbox = gk_iprop(g, GP_DRAWBOX);
        width = gk_dprop(g, GP_BOXSDX);
        if (!std::isfinite(width))
            width = 0;
    }
};

void marker_modes(GoGraph *g, int q)
{
    GMarkerModes mm{};
    mm.index = gk_iprop(g, GP_MARKERSTYLE, q);
    mm.scale = gk_dprop(g, GP_MARKERSIZE);
    GSetMarkerModes(g->canvas, GMM_INDEX | GMM_SCALE, &mm);
}

// The lower and upper values of a limit: 0 the mean -+ L standard
// deviations, 1 the percentiles of rank L, 2 the mean -+ L standard errors
// (tails; boxes take -+ L itself).
void limits(const GoBoxGroup &b, int type, double l, double spread, double &lower, double &upper)
{
    if (type == 1) {
        gobox_get_percentiles(b, l, &lower, &upper);
        return;
    }
    lower = b.mean - l * spread;
    upper = b.mean + l * spread;
}

// One dataset's boxes; adds its means and outliers to the surfaces.
void draw_boxes(GoGraph *g, const Settings &s, const std::vector<GoBoxGroup> &groups, GoAxisBlock *yb, double left0,
                bool map, GSurface *means, GSurface *outliers)
{
    GCanvasRecord *c = g->canvas;
    const ScaleProc fy = scale_GGetForwardScaleProc(&yb->scale);
    auto line = [&](double x0, double y0, double x1, double y1) {
        gk_line(c, x0, gk_through(fy, y0), x1, gk_through(fy, y1));
    };
    long nmeans = 0, nout = 0;
    for (size_t i = 0; i < groups.size(); i++) {
        const GoBoxGroup &b = groups[i];
        double lower = 0, upper = 0, tlo = 0, thi = 0;
        limits(b, s.limit_type, s.box_limit, s.limit_type == 2 ? 1 : b.sd, lower, upper);
        limits(b, s.tailtype, s.tail_limit, s.tailtype == 2 ? b.se : b.sd, tlo, thi);
        const double left = static_cast<double>(i) + left0, right = left + s.width, centre = left + s.width / 2;
        if (map) {
            GColourMapModes cm{};
            cm.fixed = 1;
            cm.fixed_value = s.threshold_by == 1 ? b.maximum - b.minimum : s.threshold_by == 2 ? b.sd : b.mean;
            gcolval_GSetColourMapModes(c, GCMM_FIXED | GCMM_FIXEDVALUE, &cm);
            GThresholdModes th{};
            th.selector = 5;
            gthresh_GSetThresholdModes(c, GTHM_SELECTOR, &th);
        }
        if (s.connect) {
            const double p[3] = {centre, gk_through(fy, b.mean), 0};
            gsurf_GAddSurfacePoint(means, p, nmeans++, GSURF_POINT);
        }
        if (s.drawbox != 3) {
            line(left, lower, right, lower);
            line(right, lower, right, upper);
            line(right, upper, left, upper);
            line(left, upper, left, lower);
            line(left, b.mean, right, b.mean);
            line(left, tlo, right, tlo);
            line(left, thi, right, thi);
            if (tlo < lower)
                line(centre, lower, centre, tlo);
            if (thi > upper)
                line(centre, upper, centre, thi);
        }
        if (s.drawbox != 0)
            for (double v : b.values)
                if (v < tlo || v > thi) {
                    const double p[3] = {centre, gk_through(fy, v), 0};
                    gsurf_GAddSurfacePoint(outliers, p, nout++, GSURF_POINT);
                }
    }
}

// The frame before a dataset: for the first the axes and labels, for a
// later one with an extra y axis that axis and its labels.
void frame_for(GoGraph *g, int d, const std::vector<GoBoxGroup> &groups, bool extra)
{
    gk_clip_selector(g->canvas, 1);
    if (d == g->first) {
        goaxes_go_draw_2d_axes(g, GO_AXES_CATEGORY_X);
        // The frame's labels begin here: the y labels keep clear of the
        // groups' labels.
        goaxes_forget_text_boxes(g->canvas);
        draw_x_box_labels(g, d, groups);
        go_draw_2d_y_division_labels(g, GO_AXES_CATEGORY_X);
    } else if (extra) {
        goaxes_go_draw_2d_multiy_axes(g, d, GO_AXES_CATEGORY_X);
        draw_x_box_labels(g, d, groups);
        goaxes_go_draw_multiy_division_labels(g, d, GO_AXES_CATEGORY_X);
    }
}

}  // namespace

void gobox_get_percentiles(const GoBoxGroup &b, double p, double *lower, double *upper)
{
    const auto n = static_cast<long>(b.values.size());
    if (n == 0) {
        *lower = *upper = 0;
        return;
    }
    const double *v = b.values.data();
    if (!(p > 0)) {
        *lower = b.minimum;
        *upper = b.maximum;
    } else if (p < 50) {
        // The lower edge is the k-th value from below and the upper the
        // k-th from above, so the box of -y is -(the box of y) and the two
        // edges lie either side of the median.  A rank below 1 takes the
        // first value.
        const long k = std::clamp(static_cast<long>(p * static_cast<double>(n) / 100 + 0.5), 1L, n);
        *lower = v[k - 1];
        *upper = v[n - k];
    } else {
        *lower = *upper = n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
    }
}

std::vector<GoBoxGroup> gobox_statistics(GoGraph *graph, int dataset)
{
    return graph ? statistics(graph, dataset) : std::vector<GoBoxGroup>{};
}

int gobox_setdata(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_x_nonscalar_graph(graph, dataset, box_auto_scale);
}

int gobox_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    int has_data = 0, character = 0;
    scaled = -1;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_CATEGORY_X, box_auto_scale,
                            gostat_go_set_2d_coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    GCanvasRecord *c = graph->canvas;
    // A graph never scaled has no coordinates to draw in; one that was
    // keeps them when a scaling fails.
    if (!has_data || !c || graph->first < 0 || graph->xblock.scale.ndivs <= 0)
        return 0;
    gomain_go_use_world_coordinates(c);
    gk_clip_selector(c, 1);
    if (scaled != 0)
        gostat_go_set_2d_coordinates(graph);
    goaxes_go_draw_borders(graph);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    const Settings s(graph);
    if (s.drawbox)
        marker_modes(graph, 0);
    GSurfaceModes sm{};
    sm.style = 0;  // markers alone; the means as one line
    gsurf_GSetSurfaceModes(c, GSUM_STYLE, &sm);
    const bool full = !(reason == GO_NEW_DATA && *flags != 0);
    for (int d = graph->first; d <= graph->last; d++) {
        if (dsmgr_ds_character(d) <= 0)
            break;
        const int q = d - graph->first;
        const std::vector<GoBoxGroup> groups = statistics(graph, d);
        marker_modes(graph, q);
        GoAxisBlock *yb = &graph->yblock;
        int axis = -1;
        bool extra = false;
        if (graph->multiy) {
            axis = gomy_go_multiy_for_dataset(graph, d);
            if (gomy_go_multiy_axis_enabled(graph, axis))
                if (GoAxisBlock *b = gomy_go_multiy_axis(graph, axis)) {
                    yb = b;
                    extra = axis >= 0 && d != graph->first;
                }
            gomy_go_set_multiy_coord(graph, d);
        }
        frame_for(graph, d, groups, extra);
        gk_clip_selector(c, 2);
        const int stack = graph->multiy ? gomy_stack_position(graph, axis) : 0;
        const double left0 = 0.5 - s.width / 2 + stack * s.width;
        GLineModes lm{};
        lm.colour = gk_iprop(graph, GP_COLOUR, q);
        lm.style = gk_iprop(graph, GP_LINESTYLE, q);
        lm.width = 0;
        GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
        const bool map = gofill_go_get_colourmap(graph, yb, d, 1) != 0;
        GSurface *means = gsurf_GCreateSurface(-1, GV_DOUBLE), *outliers = gsurf_GCreateSurface(-1, GV_DOUBLE);
        if (means && outliers) {
            draw_boxes(graph, s, groups, yb, left0, map, means, outliers);
            gsurf_GDraw2DMarkerSurface(c, outliers);
            gsurf_GDrawSurface(c, means);
        }
        if (means)
            gsurf_GDestroySurface(means);
        if (outliers)
            gsurf_GDestroySurface(outliers);
        gofill_go_forget_colourmap(graph);
        gk_clip_selector(c, 1);
        if (full && (d == graph->first || extra))
            draw_box_overlays(graph, groups, yb);
    }
    gk_clip_selector(c, 0);
    goaxes_go_draw_all_titles(graph);
    for (int d = graph->first + 1; graph->multiy && d <= graph->last; d++) {
        const int axis = gomy_go_multiy_for_dataset(graph, d);
        if (axis >= 0 && gomy_go_multiy_axis_enabled(graph, axis))
            goaxes_go_draw_y_axis_title(graph, axis);
    }
    goleg_go_draw_legend(graph, GO_LEGEND_LINES);
    gocolbar_go_draw_colourbar(graph, graph->first, nullptr);
    if (graph->multiy)
        gomy_go_set_multiy_coord(graph, graph->first);
    goprop_go_tuple_autoinc(was_autoinc);
    gk_clip_selector(c, 0);
    return 0;
}
