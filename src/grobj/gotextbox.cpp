// The text boxes of one drawing of a canvas: a division label is put
// where it lies over no label put before it and inside the canvas, moved
// or left out where it would not; titles and a kind's own labels measure
// themselves against the same boxes and add theirs.

#include "goaxes.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace {

GVector point2(double *p) { return GVector{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}; }

void put_text(GCanvasRecord *c, double x, double y, const char *text)
{
    double p[2] = {x, y};
    GVector v = point2(p);
    GPutText(c, &v, text);
}

// Texts whose boxes stand fewer device units apart than this meet: two
// that touch read as one, and a stroke text's ink may stand a unit off its
// measured box.
constexpr double CLEARANCE = 3;

// A text's box in device units.
struct TextBox {
    double x0, y0, x1, y1;
    bool meets(const TextBox &o, double clear = CLEARANCE) const
    {
        return x0 < o.x1 + clear && o.x0 < x1 + clear && y0 < o.y1 + clear && o.y0 < y1 + clear;
    }
};

// The boxes of the labels put on each canvas since its drawing began, so
// that no label is put over another.
std::vector<std::pair<const GCanvasRecord *, std::vector<TextBox>>> &drawn_boxes()
{
    static std::vector<std::pair<const GCanvasRecord *, std::vector<TextBox>>> all;
    return all;
}

// Lines of this drawing that texts keep off (device points a to b): the
// box axes of a 3-D graph, each with its axis.
struct Line {
    double ax, ay, bx, by;
    int axis;
    // Whether the line reaches into the box widened by the clearance
    // (clipped against it).
    bool crosses(const TextBox &b) const
    {
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        const double p[4] = {-dx, dx, -dy, dy};
        const double q[4] = {ax - (b.x0 - CLEARANCE), b.x1 + CLEARANCE - ax, ay - (b.y0 - CLEARANCE),
                             b.y1 + CLEARANCE - ay};
        for (int e = 0; e < 4; e++) {
            if (p[e] == 0) {
                if (q[e] < 0)
                    return false;
                continue;
            }
            const double t = q[e] / p[e];
            if (p[e] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        return t0 <= t1;
    }
};

std::vector<std::pair<const GCanvasRecord *, std::vector<Line>>> &kept_off_lines()
{
    static std::vector<std::pair<const GCanvasRecord *, std::vector<Line>>> all;
    return all;
}

std::vector<Line> &lines_of(const GCanvasRecord *c)
{
    auto &all = kept_off_lines();
    for (auto &[canvas, lines] : all)
        if (canvas == c)
            return lines;
    all.push_back({c, {}});
    return all.back().second;
}

std::vector<TextBox> &boxes_of(const GCanvasRecord *c)
{
    auto &all = drawn_boxes();
    for (auto &[canvas, boxes] : all)
        if (canvas == c)
            return boxes;
    all.push_back({c, {}});
    return all.back().second;
}

// The box of `text` put at (x, y) in the current coordinates with the text
// modes set; false when the device cannot say.
bool text_box(GCanvasRecord *c, double x, double y, const char *text, TextBox &b)
{
    double p[2] = {x, y};
    GVector v = point2(p);
    short k[8];
    if (GGetTextLimits(c, text, &v, k) != 0)
        return false;
    const double kx = k[0], ky = k[1];
    b = {kx, ky, kx, ky};
    for (int i = 1; i < 4; i++) {
        b.x0 = std::min<double>(b.x0, k[2 * i]);
        b.x1 = std::max<double>(b.x1, k[2 * i]);
        b.y0 = std::min<double>(b.y0, k[2 * i + 1]);
        b.y1 = std::max<double>(b.y1, k[2 * i + 1]);
    }
    return b.x0 < b.x1 || b.y0 < b.y1;
}

// The canvas in device units.
bool canvas_box(GCanvasRecord *c, TextBox &b)
{
    double p[4] = {0, 0, static_cast<double>(c->modes.ccextent[0]), static_cast<double>(c->modes.ccextent[1])};
    GVector in{GV_DOUBLE, 0, 2, 2, {p, nullptr, nullptr}}, out{};
    // Device points come as shorts or, on a device of finer units, doubles.
    bool ok = GTransformPoints(c, GCS_CC, GCS_DC, &in, &out) == 0 && out.data[0] && out.count == 2;
    if (ok) {
        const double x0 = gvector_GGetValue(&out, 0, 0), y0 = gvector_GGetValue(&out, 0, 1),
                     x1 = gvector_GGetValue(&out, 1, 0), y1 = gvector_GGetValue(&out, 1, 1);
        b = {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
    }
    gvector_GFreeVectorData(&out);
    return ok && b.x0 < b.x1 && b.y0 < b.y1;
}

// Moves a label `move` device units along axis `a` (x 0, y 1): (x, y) and
// its box come back moved.  Device y may run downwards, so the direction
// in the current coordinates is found by moving and measuring.
void move_label(GCanvasRecord *c, int a, double move, const char *text, double &x, double &y, TextBox &b)
{
    if (move == 0)
        return;
    const double d = GTransformLength(c, 6, a, std::fabs(move)) * (move > 0 ? 1 : -1);
    const double was = a ? b.y0 : b.x0;
    TextBox t{};
    double nx = x + (a ? 0 : d), ny = y + (a ? d : 0);
    if (!text_box(c, nx, ny, text, t))
        return;
    if (((a ? t.y0 : t.x0) - was) * move < 0) {
        nx = x - (a ? 0 : d);
        ny = y - (a ? d : 0);
        if (!text_box(c, nx, ny, text, t))
            return;
    }
    // A device whose units are not the canvas's moves the box by another
    // amount: the step is scaled by what it did.
    const double moved = (a ? t.y0 : t.x0) - was;
    if (std::fabs(moved) > 0.01 && std::fabs(moved - move) >= 0.5) {
        const double sx = nx - x, sy = ny - y, k = move / moved;
        TextBox u{};
        if (text_box(c, x + sx * k, y + sy * k, text, u)) {
            nx = x + sx * k;
            ny = y + sy * k;
            t = u;
        }
    }
    x = nx;
    y = ny;
    b = t;
}

}  // namespace

// A label the canvas's edge would cut is moved along its axis (x for the
// labels of a horizontal axis, y for a vertical one) to lie inside; one
// that meets a label before it by less than half its own extent along the
// axis is moved clear of it (the lowest y label beside the first x label);
// any other is left out.  The box taken is kept for the labels after it.
void goaxes_put_clear(GCanvasRecord *c, double x, double y, const char *text, bool vertical)
{
    TextBox b{}, edge{};
    if (!text_box(c, x, y, text, b) || !canvas_box(c, edge)) {
        put_text(c, x, y, text);
        return;
    }
    const int a = vertical ? 1 : 0;
    auto lo = [a](const TextBox &t) { return a ? t.y0 : t.x0; };
    auto hi = [a](const TextBox &t) { return a ? t.y1 : t.x1; };
    const double extent = hi(b) - lo(b);
    if (extent <= hi(edge) - lo(edge)) {
        if (hi(b) > hi(edge))
            move_label(c, a, hi(edge) - hi(b), text, x, y, b);
        else if (lo(b) < lo(edge))
            move_label(c, a, lo(edge) - lo(b), text, x, y, b);
    }
    std::vector<TextBox> &taken = boxes_of(c);
    auto clear_of_all = [&] {
        return std::none_of(taken.begin(), taken.end(), [&](const TextBox &o) { return b.meets(o); });
    };
    if (!clear_of_all()) {
        bool moved = false;
        for (const TextBox &o : taken) {
            if (!b.meets(o))
                continue;
            // Up (or right) past the other's top, or down past its bottom,
            // and the clearance beyond: two that only touch move apart too.
            const double up = hi(o) - lo(b), down = lo(o) - hi(b);
            const bool go_up = std::fabs(up) <= std::fabs(down);
            const double move = go_up ? up : down;
            if (std::fabs(move) > 0.5 * extent || moved)
                return;
            move_label(c, a, go_up ? move + CLEARANCE : move - CLEARANCE, text, x, y, b);
            moved = true;
            break;
        }
        if (!clear_of_all() || lo(b) < lo(edge) || hi(b) > hi(edge))
            return;
    }
    put_text(c, x, y, text);
    taken.push_back(b);
}

bool goaxes_put_if_clear(GCanvasRecord *c, double x, double y, const char *text, GoPutWithin where)
{
    TextBox b{}, edge{};
    if (!text || !*text || !text_box(c, x, y, text, b) || !canvas_box(c, edge))
        return false;
    auto within = [&b](const TextBox &e) { return b.x0 >= e.x0 && b.x1 <= e.x1 && b.y0 >= e.y0 && b.y1 <= e.y1; };
    if (where != GO_PUT_ON_CANVAS) {
        const double *w = c->modes.world;
        double p[4] = {w[0], w[1], w[3], w[4]};
        GVector in{GV_DOUBLE, 0, 2, 2, {p, nullptr, nullptr}}, out{};
        bool ok = GTransformPoints(c, GCS_WC, GCS_DC, &in, &out) == 0 && out.data[0] && out.count == 2;
        TextBox plot{};
        if (ok) {
            const double x0 = gvector_GGetValue(&out, 0, 0), y0 = gvector_GGetValue(&out, 0, 1),
                         x1 = gvector_GGetValue(&out, 1, 0), y1 = gvector_GGetValue(&out, 1, 1);
            // Two device units inside the frame: a value on the frame's
            // line (or the axis line there) would touch it, and a stroke
            // text's ink may stand a unit off its measure.
            plot = {std::min(x0, x1) + 2, std::min(y0, y1) + 2, std::max(x0, x1) - 2, std::max(y0, y1) - 2};
        }
        gvector_GFreeVectorData(&out);
        if (!ok)
            return false;
        // Moved into the plot where it fits there (a value over a bar up
        // to the frame stands just inside it).
        const double lo[2] = {plot.x0 - b.x0, plot.y0 - b.y0}, hi[2] = {plot.x1 - b.x1, plot.y1 - b.y1};
        for (int a = 0; a < 2 && where == GO_PUT_MOVED_INTO_PLOT; a++)
            if (lo[a] > 0 && hi[a] >= lo[a])
                move_label(c, a, lo[a], text, x, y, b);
            else if (hi[a] < 0 && lo[a] <= hi[a])
                move_label(c, a, hi[a], text, x, y, b);
        if (!within(plot))
            return false;
    }
    if (!within(edge))
        return false;
    std::vector<TextBox> &taken = boxes_of(c);
    if (std::any_of(taken.begin(), taken.end(), [&](const TextBox &o) { return b.meets(o); }))
        return false;
    put_text(c, x, y, text);
    taken.push_back(b);
    return true;
}

bool goaxes_put_if_clear_3d(GCanvasRecord *c, const double at[3], const char *text, int axis)
{
    double p[3] = {at[0], at[1], at[2]};
    GVector v{GV_DOUBLE, 0, 3, 1, {p, nullptr, nullptr}};
    short k[8];
    if (GGetTextLimits(c, text, &v, k) == 0) {
        const auto [x0, x1] = std::minmax({k[0], k[2], k[4], k[6]});
        const auto [y0, y1] = std::minmax({k[1], k[3], k[5], k[7]});
        const TextBox b{double(x0), double(y0), double(x1), double(y1)};
        const std::vector<TextBox> &taken = boxes_of(c);
        const std::vector<Line> &lines = lines_of(c);
        // Its own axis's line is left out: turned labels' boxes reach
        // back over it where their ink does not.
        if (std::any_of(taken.begin(), taken.end(), [&](const TextBox &o) { return b.meets(o); }) ||
            std::any_of(lines.begin(), lines.end(), [&](const Line &l) { return l.axis != axis && l.crosses(b); }))
            return false;
        boxes_of(c).push_back(b);
    }
    GPutText(c, &v, text);
    return true;
}

bool goaxes_box_is_clear(const GCanvasRecord *canvas, const double box[4])
{
    // The caller's box carries its own margin (a title's).
    const TextBox b{box[0], box[1], box[2], box[3]};
    const std::vector<TextBox> &taken = boxes_of(canvas);
    const std::vector<Line> &lines = lines_of(canvas);
    return std::none_of(taken.begin(), taken.end(), [&](const TextBox &o) { return b.meets(o, 0); }) &&
           std::none_of(lines.begin(), lines.end(), [&](const Line &l) { return l.crosses(b); });
}

bool goaxes_line_meets_box(const double from[2], const double to[2], const double box[4])
{
    return Line{from[0], from[1], to[0], to[1], -1}.crosses(TextBox{box[0], box[1], box[2], box[3]});
}

void goaxes_keep_off_line(const GCanvasRecord *canvas, const double from[2], const double to[2], int axis)
{
    lines_of(canvas).push_back(Line{from[0], from[1], to[0], to[1], axis});
}

bool goaxes_canvas_box(GCanvasRecord *canvas, double box[4])
{
    TextBox edge{};
    if (!canvas_box(canvas, edge))
        return false;
    box[0] = edge.x0;
    box[1] = edge.y0;
    box[2] = edge.x1;
    box[3] = edge.y1;
    return true;
}

bool goaxes_text_box(GCanvasRecord *canvas, double x, double y, const char *text, double box[4])
{
    TextBox b{};
    if (!text_box(canvas, x, y, text, b))
        return false;
    box[0] = b.x0;
    box[1] = b.y0;
    box[2] = b.x1;
    box[3] = b.y1;
    return true;
}

void goaxes_take_box(const GCanvasRecord *canvas, const double box[4])
{
    boxes_of(canvas).push_back(TextBox{box[0], box[1], box[2], box[3]});
}

void goaxes_forget_text_boxes(const GCanvasRecord *canvas)
{
    auto &all = drawn_boxes();
    std::erase_if(all, [canvas](const auto &entry) { return entry.first == canvas; });
    std::erase_if(kept_off_lines(), [canvas](const auto &entry) { return entry.first == canvas; });
}
