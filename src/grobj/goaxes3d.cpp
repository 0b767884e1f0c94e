// The 3-D box axes of a graph: their edges on the back planes, long and
// small ticks, grid lines, the line of an axis on the canvas, and the
// division labels along the edges, kept inside the canvas.

#include "goaxes.h"
#include "goaxesint.h"
#include "gomain.h"
#include "gsformat.h"
#include "seams.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <vector>

using namespace goaxes_detail;

namespace {

GVector point3(double *p) { return GVector{GV_DOUBLE, 0, 3, 1, {p, nullptr, nullptr}}; }

void draw_3d_line(GCanvasRecord *c, const double a[3], const double b[3])
{
    int was = 0;
    set_selector(c, GCS_WC, &was);
    double p[3] = {a[0], a[1], a[2]}, q[3] = {b[0], b[1], b[2]};
    GVector v1 = point3(p), v2 = point3(q);
    gdraw_GDrawLine(c, &v1, &v2);
    set_selector(c, was, nullptr);
}

void grid_line_3d(GoGraph *g, const double a[3], const double b[3])
{
    line_style(g->canvas, iprop(g, GP_LONGTICKSTYLE));
    draw_3d_line(g->canvas, a, b);
    line_style(g->canvas, iprop(g, GP_AXISSTYLE));
}

// A tick from p along axis `along` (0 x, 1 y, 2 z), towards `sign`.
void draw_3d_tick(GCanvasRecord *c, const double p[3], double length, int along, double sign)
{
    double q[3] = {p[0], p[1], p[2]};
    q[along] += sign * GTransformLength(c, 6, along, std::trunc(length));
    draw_3d_line(c, p, q);
}

}  // namespace

// ---- 3-D axes ----------------------------------------------------------------------------------

namespace {

struct Box3 {
    GoAxisBlock *b[3];
    double first[3], last[3];
    int back[3];  // 1: the back plane is at the first division
};

Box3 box_of(GoGraph *g)
{
    Box3 k{};
    k.b[0] = &g->xblock;
    k.b[1] = &g->yblock;
    k.b[2] = &g->zblock;
    for (int a = 0; a < 3; a++) {
        scale_GetFirstDiv(&k.b[a]->scale, &k.first[a]);
        scale_GetLastDiv(&k.b[a]->scale, &k.last[a]);
    }
    if (g->zoomed && !g->multiy && g->zoom) {
        k.first[0] = g->zoom->xmin;
        k.last[0] = g->zoom->xmax;
        k.first[1] = g->zoom->ymin;
        k.last[1] = g->zoom->ymax;
    }
    for (int a = 0; a < 3; a++) {
        k.first[a] = forward(k.b[a], k.first[a]);
        k.last[a] = forward(k.b[a], k.last[a]);
    }
    GGet3dBackPlanes(g->canvas, &k.back[0], &k.back[1], &k.back[2]);
    return k;
}

// The other two coordinates of each axis's edge; `along` names the axis
// each tick of it moves along.
void edge_of(const Box3 &k, int axis, double p[3], int *along)
{
    auto pick = [&](int a, bool first) { return first ? k.first[a] : k.last[a]; };
    switch (axis) {
    case 0:
        p[1] = k.first[1];
        p[2] = pick(2, k.back[1] != k.back[2]);
        *along = 1;
        break;
    case 1:
        p[0] = pick(0, k.back[2] != 0);
        p[2] = pick(2, k.back[0] == 0);
        *along = 0;
        break;
    default:
        p[1] = k.first[1];
        p[0] = go_pick_zlabel_xypos(k.back[2], k.first[0], k.last[0]);
        *along = 0;
        break;
    }
}

// +1 when the edge stands at the first value of `along` (ticks point into
// the box), -1 otherwise.
double inward_sign(const Box3 &k, const double p[3], int along)
{
    return same(p[along], k.first[along], k.last[along] - k.first[along]) ? 1 : -1;
}

// Whether the labels, moved from the edge point `edge` to `label`, stand on
// the anticlockwise side of the axis as the canvas shows it (left of an
// upward axis): the reversed side of the origin table.
bool offset_anticlockwise(GCanvasRecord *c, int axis_direction, const double edge[3], const double label[3])
{
    double e[3] = {edge[0], edge[1], edge[2]}, l[3] = {label[0], label[1], label[2]};
    GVector ve = point3(e), vl = point3(l), ce{}, cl{};
    const bool ok = GTransformPoints(c, GCS_WC, GCS_CC, &ve, &ce) == 0 && GTransformPoints(c, GCS_WC, GCS_CC, &vl, &cl) == 0;
    double ox = 0, oy = 0;
    if (ok) {
        ox = gvector_GGetValue(&cl, 0, 0) - gvector_GGetValue(&ce, 0, 0);
        oy = gvector_GGetValue(&cl, 0, 1) - gvector_GGetValue(&ce, 0, 1);
    }
    gvector_GFreeVectorData(&ce);
    gvector_GFreeVectorData(&cl);
    const double d = axis_direction * std::numbers::pi / 180;
    return std::cos(d) * oy - std::sin(d) * ox > 0;
}

}  // namespace

// ---- the line of an axis ------------------------------------------------------------------

namespace {

bool world_to_canvas(GCanvasRecord *c, const double *w, int dims, double out[2])
{
    double p[3] = {w[0], w[1], dims == 3 ? w[2] : 0};
    GVector in{GV_DOUBLE, 0, static_cast<unsigned char>(dims), 1, {p, nullptr, nullptr}}, o{};
    if (GTransformPoints(c, GCS_WC, GCS_CC, &in, &o) != 0)
        return false;
    out[0] = gvector_GGetValue(&o, 0, 0);
    out[1] = gvector_GGetValue(&o, 0, 1);
    gvector_GFreeVectorData(&o);
    return std::isfinite(out[0]) && std::isfinite(out[1]);
}

bool line_3d(GoGraph *g, int axis, double from[2], double to[2], double away[2])
{
    const Box3 k = box_of(g);
    double p[3] = {0, 0, 0}, q[3], centre[3];
    int along = 0;
    edge_of(k, axis, p, &along);
    p[axis] = k.first[axis];
    std::copy(p, p + 3, q);
    q[axis] = k.last[axis];
    for (int a = 0; a < 3; a++)
        centre[a] = (k.first[a] + k.last[a]) / 2;
    double mid[2];
    if (!world_to_canvas(g->canvas, p, 3, from) || !world_to_canvas(g->canvas, q, 3, to) ||
        !world_to_canvas(g->canvas, centre, 3, mid))
        return false;
    // Across the line, on the side away from the middle of the box.
    double n[2] = {from[1] - to[1], to[0] - from[0]};
    const double len = std::hypot(n[0], n[1]);
    if (len == 0)
        return false;
    const double side = n[0] * ((from[0] + to[0]) / 2 - mid[0]) + n[1] * ((from[1] + to[1]) / 2 - mid[1]);
    away[0] = (side < 0 ? -n[0] : n[0]) / len;
    away[1] = (side < 0 ? -n[1] : n[1]) / len;
    return true;
}

bool line_2d(GoGraph *g, int axis, double from[2], double to[2], double away[2])
{
    const bool twodz = g->coords2dz != 0;
    int secondary = -1;
    GoAxisBlock *v = nullptr;
    if (axis == 0 || (axis == 1 && !twodz) || (axis == 2 && twodz)) {
        v = twodz ? &g->zblock : &g->yblock;
    } else if (axis >= 3 && !twodz && g->multiy && gomy_go_multiy_axis_enabled(g, axis - 3)) {
        secondary = axis - 3;
        v = gomy_go_multiy_axis(g, secondary);
    }
    if (!v)
        return false;
    const bool stacked = g->multiy && !twodz;
    if (stacked)
        gomy_go_set_myaxis_coord(g, secondary);
    const Frame f = frame_of(g, v);
    double p[2], q[2];
    if (axis == 0) {
        p[0] = f.hf;
        q[0] = f.hl;
        p[1] = q[1] = f.vorg;
        away[0] = 0;
        away[1] = -1;
    } else {
        double at = f.horg;
        bool left = true;
        if (stacked) {
            left = gomy_go_multiy_axis_on_left(g, secondary) != 0;
            const double offset = gomy_go_multiy_axis_spacing(g, secondary, 1, 0);
            at = left ? f.hf - offset : f.hl + offset;
        }
        p[0] = q[0] = at;
        p[1] = f.vf;
        q[1] = f.vl;
        away[0] = left ? -1 : 1;
        away[1] = 0;
    }
    return world_to_canvas(g->canvas, p, 2, from) && world_to_canvas(g->canvas, q, 2, to);
}

}  // namespace

int go_axis_line(GoGraph *graph, int axis, double from[2], double to[2], double away[2])
{
    if (!graph || !graph->canvas || axis < 0 || axis >= 3 + GO_SECY)
        return 0;
    GCanvasModes saved{};
    GGetCanvasModes(graph->canvas, &saved);
    bool ok;
    if (saved.dimension == 3)
        ok = axis < 3 && line_3d(graph, axis, from, to, away);
    else
        ok = line_2d(graph, axis, from, to, away);
    GCanvasModes now{};
    GGetCanvasModes(graph->canvas, &now);
    if (memcmp(now.world, saved.world, sizeof now.world) != 0 || now.psorigin[1] != saved.psorigin[1] ||
        now.pssize[1] != saved.pssize[1] || now.coords != saved.coords)
        GSetCanvasModes(graph->canvas, GCM_COORDS | GCM_PSORIGIN | GCM_PSSIZE | GCM_WORLD, &saved);
    return ok ? 1 : 0;
}

double go_pick_zlabel_xypos(int z_back_first, double xfirst, double xlast)
{
    return z_back_first ? xfirst : xlast;
}

void go_draw_3d_axes_supp(GoGraph *graph, int axis_mode, int draw_axes, int draw_long_ticks)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasRecord *c = graph->canvas;
    int on[3] = {0, 0, 0};
    if (draw_axes)
        for (int a = 0; a < 3; a++)
            on[a] = iprop(graph, GP_DRAWAXES, a, 1);
    goaxes_go_draw_borders_modes(graph);
    const Box3 k = box_of(graph);
    double xs = 0, ys = 0;
    gostat_go_get_non_scalar_shift(graph, k.b[0], k.b[1], axis_mode, &xs, &ys, nullptr, nullptr);
    const double shift[3] = {xs, ys, 0};
    static const int long_props[3] = {GP_XLONGTICKS, GP_YLONGTICKS, GP_ZLONGTICKS};
    static const char *const names[3] = {"X", "Y", "Z"};
    const double longlen = iprop(graph, GP_LONGTICKLEN), smalllen = iprop(graph, GP_SMALLTICKLEN);
    for (int a = 0; a < 3; a++) {
        const double span = k.last[a] - k.first[a];
        const std::vector<double> divs = divisions(&k.b[a]->scale, scale_GetNumDivs(&k.b[a]->scale));
        // Grid lines on the two back planes that contain this axis.
        if (draw_long_ticks && iprop(graph, long_props[a])) {
            for (double d : divs) {
                const double pos = forward(k.b[a], d + shift[a]);
                if (!within(pos, k.first[a], k.last[a], span))
                    continue;
                for (int plane = 0; plane < 3; plane++) {
                    if (plane == a)
                        continue;
                    const int other = 3 - a - plane;
                    double p[3], q[3];
                    p[a] = q[a] = pos;
                    p[plane] = q[plane] = k.back[plane] ? k.first[plane] : k.last[plane];
                    p[other] = k.first[other];
                    q[other] = k.last[other];
                    grid_line_3d(graph, p, q);
                }
            }
        }
        if (!on[a])
            continue;
        double p[3] = {0, 0, 0}, q[3];
        int along = 0;
        edge_of(k, a, p, &along);
        p[a] = k.first[a];
        std::copy(p, p + 3, q);
        q[a] = k.last[a];
        char text[64];
        snprintf(text, sizeof text, "Drawing %s Axis", names[a]);
        GCommentOutput(c, text);
        draw_3d_line(c, p, q);
        snprintf(text, sizeof text, "Drawing %s Axis Ticks", names[a]);
        GCommentOutput(c, text);
        const bool outward = a == 0 && (axis_mode == 1 || axis_mode == 3 || axis_mode == 4 || axis_mode == 5);
        const double sign = inward_sign(k, p, along) * (outward ? -1 : 1);
        for (double d : divs) {
            p[a] = forward(k.b[a], d + shift[a]);
            if (within(p[a], k.first[a], k.last[a], span))
                draw_3d_tick(c, p, longlen, along, sign);
        }
        for (double d : small_divisions(&k.b[a]->scale, divs)) {
            p[a] = forward(k.b[a], d + shift[a]);
            if (within(p[a], k.first[a], k.last[a], span))
                draw_3d_tick(c, p, smalllen, along, sign);
        }
    }
}

void goaxes_go_draw_3d_axes(GoGraph *graph, int axis_mode) { go_draw_3d_axes_supp(graph, axis_mode, 1, 1); }
void goaxes_go_draw_3d_axes_only(GoGraph *graph, int axis_mode) { go_draw_3d_axes_supp(graph, axis_mode, 1, 0); }
void goaxes_go_draw_3d_axes_long_ticks(GoGraph *graph, int axis_mode)
{
    go_draw_3d_axes_supp(graph, axis_mode, 0, 1);
}

namespace {

struct Label3 {
    std::array<double, 3> at;
    std::string text;
};

// The step at which a 3-D axis's labels are thinned, as a 2-D axis's
// evenly spaced ones are (kept_labels); its labels may run any way across
// the canvas: labels of one size, put alike, overlap when their anchors
// stand closer than a label's width across and its height up (with half a
// line between); every step-th label is kept from the first.
size_t label_step_3d(GCanvasRecord *c, const std::vector<Label3> &labels)
{
    if (labels.size() < 2)
        return 1;
    std::vector<std::array<double, 2>> anchors;
    double w = 0, h = 0;
    for (const Label3 &l : labels) {
        double q[3] = {l.at[0], l.at[1], l.at[2]};
        GVector in{GV_DOUBLE, 0, 3, 1, {q, nullptr, nullptr}}, out{};
        if (GTransformPoints(c, GCS_WC, GCS_DC, &in, &out) != 0 || !out.data[0]) {
            gvector_GFreeVectorData(&out);
            return 1;
        }
        const short *o = static_cast<const short *>(out.data[0]);
        anchors.push_back({static_cast<double>(o[0]), static_cast<double>(o[1])});
        gvector_GFreeVectorData(&out);
        double p[2] = {l.at[0], l.at[1]};
        GVector v = point2(p);
        short k[8];
        if (GGetTextLimits(c, l.text.c_str(), &v, k) != 0)
            return 1;
        const auto [xlo, xhi] = std::minmax({k[0], k[2], k[4], k[6]});
        const auto [ylo, yhi] = std::minmax({k[1], k[3], k[5], k[7]});
        w = std::max<double>(w, xhi - xlo);
        h = std::max<double>(h, yhi - ylo);
    }
    const double half_line = 0.5 * std::min(w, h);
    for (size_t step = 1; step < labels.size(); step++) {
        bool apart = true;
        for (size_t i = step; i < labels.size() && apart; i += step) {
            const double dx = std::fabs(anchors[i][0] - anchors[i - step][0]),
                         dy = std::fabs(anchors[i][1] - anchors[i - step][1]);
            apart = dx >= w + half_line || dy >= h + half_line;
        }
        if (apart)
            return step;
    }
    return 1;
}

// Moves the label point `p` (on the edge of axis `axis`) `step` along the
// world axis `along`, to the side of the axis's line away from the box's
// middle as the canvas shows it: the world's outside (away from the first
// value's plane) unless the view turns that inside the box's outline.
void label_offset_3d(GCanvasRecord *c, const Box3 &k, int axis, int along, double p[3], double step)
{
    const double outward = -inward_sign(k, p, along) * step;
    double from[3] = {p[0], p[1], p[2]}, to[3] = {p[0], p[1], p[2]}, middle[3], a[2], b[2], m[2];
    from[axis] = k.first[axis];
    to[axis] = k.last[axis];
    for (int i = 0; i < 3; i++)
        middle[i] = (k.first[i] + k.last[i]) / 2;
    if (!world_to_canvas(c, from, 3, a) || !world_to_canvas(c, to, 3, b) || !world_to_canvas(c, middle, 3, m)) {
        p[along] += outward;
        return;
    }
    const double n[2] = {a[1] - b[1], b[0] - a[0]};
    const double inside = n[0] * (m[0] - a[0]) + n[1] * (m[1] - a[1]);
    auto away = [&](double d) {
        double q[3] = {p[0], p[1], p[2]}, cq[2];
        q[along] += d;
        return world_to_canvas(c, q, 3, cq) && (n[0] * (cq[0] - a[0]) + n[1] * (cq[1] - a[1])) * inside < 0;
    };
    p[along] += !away(outward) && away(-outward) ? -outward : outward;
}

}  // namespace

namespace {

// What the division labels of a 3-D graph's axes are put with: the box, the
// axes' directions and the columns' types.
struct Labels3d {
    Box3 k;
    int16_t dirs[3] = {0, 0, 0};
    const DozColDesc *types[3] = {nullptr, nullptr, nullptr};
    double gap = 0;
};

Labels3d labels_3d_setup(GoGraph *graph)
{
    Labels3d s;
    GCanvasRecord *c = graph->canvas;
    s.k = box_of(graph);
    label_text_modes(graph);
    GGetAxisOrientations(c, &s.dirs[0], &s.dirs[1], &s.dirs[2]);
    gostat_go_get_tinfos(graph, graph->first, &s.types[0], &s.types[1], &s.types[2]);
    s.gap = iprop(graph, GP_TICKSPACE) + iprop(graph, GP_LONGTICKLEN);
    return s;
}

// The labels of axis `a` that are drawn (every step-th of its divisions),
// with the text modes set for them; none when the axis is not drawn.
std::vector<Label3> labels_3d(GoGraph *graph, const Labels3d &s, int a)
{
    static const int formats[3] = {GP_XLABELFORMAT, GP_YLABELFORMAT, GP_ZLABELFORMAT};
    std::vector<Label3> labels;
    if (!iprop(graph, GP_DRAWAXES, a, 1))
        return labels;
    GCanvasRecord *c = graph->canvas;
    const Box3 &k = s.k;
    DozColDesc fallback{};
    fallback.type = DOZ_T_REAL;
    fallback.width = 10;
    const DozColDesc *t = s.types[a] ? s.types[a] : &fallback;
    const char *fmt = static_cast<const char *>(goprop_go_property(graph, formats[a], 0, 0));
    format_GSetupLabelFormat(fmt ? fmt : "", t->type, 80, t->width, t->precision, -1);
    double p[3] = {0, 0, 0};
    int along = 0;
    edge_of(k, a, p, &along);
    p[a] = k.first[a];
    const std::array<double, 3> edge{p[0], p[1], p[2]};
    // Beyond the edge, away from the box as the canvas shows it.
    label_offset_3d(c, k, a, along, p, GTransformLength(c, 6, along, std::trunc(s.gap)));
    set_label_modes(graph, s.dirs[a] / 64, a, -1, offset_anticlockwise(c, s.dirs[a] / 64, edge.data(), p));
    const double span = k.last[a] - k.first[a];
    for (double d : divisions(&k.b[a]->scale, scale_GetNumDivs(&k.b[a]->scale))) {
        p[a] = forward(k.b[a], d);
        if (!within(p[a], k.first[a], k.last[a], span))
            continue;
        char label[96];
        format_GFormatLabel(label, &d, t->type);
        labels.push_back({{p[0], p[1], p[2]}, label});
    }
    int was = 0;
    set_selector(c, GCS_WC, &was);
    const size_t step = label_step_3d(c, labels);
    set_selector(c, was, nullptr);
    std::vector<Label3> kept;
    for (size_t i = 0; i < labels.size(); i += step)
        kept.push_back(labels[i]);
    return kept;
}

// Widens `over` (left, right, bottom, top) by how far the text box of
// `label` reaches beyond the canvas less a hundredth of its size on each
// side (a label's ink may stand a pixel off its measured box), in canvas
// units.
void reach_beyond_canvas(GCanvasRecord *c, const Label3 &label, double over[4])
{
    double p[3] = {label.at[0], label.at[1], label.at[2]};
    GVector v = point3(p);
    short k[8];
    if (GGetTextLimits(c, label.text.c_str(), &v, k) != 0)
        return;
    double corners[8];
    for (int i = 0; i < 8; i++)
        corners[i] = k[i];
    GVector dc{GV_DOUBLE, 0, 2, 4, {corners, nullptr, nullptr}}, cc{};
    if (GTransformPoints(c, GCS_DC, GCS_CC, &dc, &cc) == 0 && cc.data[0]) {
        for (long i = 0; i < 4; i++) {
            const double x = gvector_GGetValue(&cc, i, 0), y = gvector_GGetValue(&cc, i, 1);
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            const double w = c->modes.ccextent[0], h = c->modes.ccextent[1], px = w / 100, py = h / 100;
            over[0] = std::max(over[0], px - x);
            over[1] = std::max(over[1], x - (w - px));
            over[2] = std::max(over[2], py - y);
            over[3] = std::max(over[3], y - (h - py));
        }
    }
    gvector_GFreeVectorData(&cc);
}

}  // namespace

void goaxes_go_draw_3d_division_labels(GoGraph *graph)
{
    if (!graph || !graph->canvas || graph->first < 0)
        return;
    GCanvasRecord *c = graph->canvas;
    const Labels3d s = labels_3d_setup(graph);
    goaxes_forget_text_boxes(c);
    // The labels keep off the box's axis edges (a z label stood on the y
    // axis where the two meet).
    for (int a = 0; a < 3; a++) {
        double p[3] = {0, 0, 0}, q[3], dc[4];
        int along = 0;
        edge_of(s.k, a, p, &along);
        std::copy(p, p + 3, q);
        p[a] = s.k.first[a];
        q[a] = s.k.last[a];
        double both[6] = {p[0], p[1], p[2], q[0], q[1], q[2]};
        GVector in{GV_DOUBLE, 0, 3, 2, {both, nullptr, nullptr}}, out{};
        if (iprop(graph, GP_DRAWAXES, a, 1) && GTransformPoints(c, GCS_WC, GCS_DC, &in, &out) == 0 && out.data[0] &&
            out.count == 2) {
            for (int i = 0; i < 4; i++)
                dc[i] = gvector_GGetValue(&out, i / 2, i % 2);
            goaxes_keep_off_line(c, dc, dc + 2, a);
        }
        gvector_GFreeVectorData(&out);
    }
    static const char *const names[3] = {"X", "Y", "Z"};
    for (int a = 0; a < 3; a++) {
        char text[96];
        snprintf(text, sizeof text, "Drawing %s Axis Division Labels", names[a]);
        GCommentOutput(c, text);
        const std::vector<Label3> labels = labels_3d(graph, s, a);
        int was = 0;
        set_selector(c, GCS_WC, &was);
        for (size_t i = 0; i < labels.size(); i++) {
            // An end label meeting another axis's at their corner (the
            // lowest y label lost to the first x or z label) is tried
            // again moved inwards, up to half way to its neighbour.
            const bool end = labels.size() > 1 && (i == 0 || i + 1 == labels.size());
            const double towards = end ? labels[i == 0 ? 1 : i - 1].at[a] - labels[i].at[a] : 0;
            std::array<double, 3> p = labels[i].at;
            for (int step = 0; step <= (end ? 5 : 0); step++) {
                p[a] = labels[i].at[a] + 0.1 * step * towards;
                // A label reaching beyond the canvas, where the box could
                // not be made small enough for the labels (a picture too
                // narrow or too low for them), is left out: it would be
                // cut at the frame, or printed off the paper.
                // (The reach counts from a hundredth of the canvas in
                // from its edges.)
                double over[4] = {0, 0, 0, 0};
                reach_beyond_canvas(c, {p, labels[i].text}, over);
                const double px = c->modes.ccextent[0] / 100.0 + 1, py = c->modes.ccextent[1] / 100.0 + 1;
                if (over[0] > px || over[1] > px || over[2] > py || over[3] > py)
                    continue;
                if (goaxes_put_if_clear_3d(c, p.data(), labels[i].text.c_str(), a))
                    break;
            }
        }
        set_selector(c, was, nullptr);
    }
}

int go_3d_labels_beyond_canvas(GoGraph *graph, double over[4])
{
    std::fill(over, over + 4, 0.0);
    if (!graph || !graph->canvas || graph->first < 0)
        return 0;
    GCanvasRecord *c = graph->canvas;
    GTextModes saved{};
    GGetTextModes(c, &saved);
    const Labels3d s = labels_3d_setup(graph);
    for (int a = 0; a < 3; a++) {
        const std::vector<Label3> labels = labels_3d(graph, s, a);
        int was = 0;
        set_selector(c, GCS_WC, &was);
        for (const Label3 &l : labels)
            reach_beyond_canvas(c, l, over);
        set_selector(c, was, nullptr);
    }
    GSetTextModes(c, GMASK_ALL, &saved);
    return 1;
}

