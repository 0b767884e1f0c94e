// The frame of a graph on the recording driver: axes, ticks, grid lines,
// division labels, arcs, text origins and zoom extents.

#include "gographkit.h"

#include "goaxes.h"
#include "gpinit.h"
#include "gsformat.h"
#include "vxdate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <unistd.h>

namespace {

using gokit::CanvasGraph;
using gokit::col;
using gokit::num;
using gokit::txt;

class Axes : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        gomain_graph_class[0] = &gokit::fake_class();
        gomain_go_set_run_mode(0);
        gomain_go_set_wid(0);
    }
    void TearDown() override
    {
        gomain_graph_class[0] = nullptr;
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }
};

// A linear scale first..last by `div`, `steps` small steps per division.
void linear(GoAxisBlock &b, double first, double last, double div, int steps, double origin)
{
    ScaleRec &r = b.scale;
    scale_ClearScaleStuff(&r);
    scale_SetScaleType(&r, SCALE_LINEAR);
    scale_SetScaleMin(&r, first, 2);
    scale_SetScaleMax(&r, last, 2);
    scale_SetScaleDiv(&r, div, 2);
    scale_SetScaleNumSmallDivs(&r, steps, 2);
    (void)origin;  // the first division serves
    int code = 0;
    ASSERT_LT(scale_ScaleAxis(&r, &code), 2) << code;
}

// The graph of the frame tests: x and y both 0..10 by 2, one small tick
// between divisions, world window 0..10 square.
struct Frame : CanvasGraph {
    explicit Frame(int first = -1, int width = 600) : CanvasGraph(first, first, 0, 0, width)
    {
        linear(g.xblock, 0, 10, 2, 2, 0);
        linear(g.yblock, 0, 10, 2, 2, 0);
        linear(g.zblock, 0, 10, 2, 2, 0);
        gostat_go_set_2d_coordinates(&g);
        set(GP_LABELFONT, 0);  // the device font: labels reach the driver as texts
    }
    void set(int p, int v, int q = 0) { goprop_go_set_property(&g, p, q, &v); }
};

// A world point in device coordinates.
void device(GCanvasRecord *c, double x, double y, double out[2])
{
    double p[2] = {x, y};
    GVector in{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}, o{};
    ASSERT_EQ(GTransformPoints(c, GCS_WC, GCS_DC, &in, &o), 0);
    out[0] = gvector_GGetValue(&o, 0, 0);
    out[1] = gvector_GGetValue(&o, 0, 1);
    gvector_GFreeVectorData(&o);
}

std::vector<std::string> comments()
{
    std::vector<std::string> out;
    for (const grec::Call &c : grec::of(GEP_COMMENT_OUTPUT))
        out.push_back(c.text);
    return out;
}

// The lines drawn after the comment `from` and before the next comment.
std::vector<grec::Call> lines_after(const std::string &from)
{
    std::vector<grec::Call> out;
    bool in = from.empty();
    for (const grec::Call &c : grec::calls()) {
        if (c.slot == GEP_COMMENT_OUTPUT) {
            in = c.text == from;
            continue;
        }
        if (in && c.slot == GEP_DRAW_LINE)
            out.push_back(c);
    }
    return out;
}

TEST_F(Axes, TheFrameOfA2DGraph)
{
    Frame f;
    ASSERT_NE(f.g.canvas, nullptr);
    double origin[2], top[2];
    device(f.g.canvas, 0, 0, origin);
    device(f.g.canvas, 0, 10, top);

    struct Case {
        const char *what;
        int axis_mode, drawx, xgrid, zoomed;
        std::vector<std::string> comments;
        int xticks;        // lines after "Drawing X Axis Ticks" (ticks and grid lines)
        int long_ticks;    // of them with the long tick length
        int down;          // x ticks pointing below the axis (outward)
        int grid;          // vertical lines spanning the plot
    } cases[] = {
        {"scalar axes", 0, 1, 0, 0,
         {"Drawing Y Axis", "Drawing Y Axis Ticks", "Drawing X Axis", "Drawing X Axis Ticks"}, 10, 5, 0, 0},
        {"bars: outward, crossing tick kept", 1, 1, 0, 0,
         {"Drawing Y Axis", "Drawing Y Axis Ticks", "Drawing X Axis", "Drawing X Axis Ticks"}, 10, 5, 10, 0},
        {"grid lines", 0, 1, 1, 0,
         {"Drawing Y Axis", "Drawing Y Axis Ticks", "Drawing X Axis", "Drawing X Axis Ticks"}, 15, 5, 0, 5},
        {"x axis off: grid lines only", 0, 0, 1, 0, {"Drawing Y Axis", "Drawing Y Axis Ticks"}, -1, 0, 0, 5},
        {"zoomed: a tick at the first x", 0, 1, 0, 1,
         {"Drawing Y Axis", "Drawing Y Axis Ticks", "Drawing X Axis", "Drawing X Axis Ticks"}, 11, 6, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        f.set(GP_DRAWAXES, c.drawx, 0);
        f.set(GP_XLONGTICKS, c.xgrid);
        f.set(GP_LONGTICKLEN, 20);
        f.set(GP_SMALLTICKLEN, 10);
        GoZoomWindow z{10, 1, 9, 1, 0, 0};
        f.g.zoomed = c.zoomed;
        f.g.zoom = c.zoomed ? &z : nullptr;
        if (c.zoomed) {
            f.g.zoom->xmin = 1;  // not on a division
            f.g.zoom->xmax = 10;
            f.g.zoom->ymin = 0;
            f.g.zoom->ymax = 10;
        }
        grec::clear();
        goaxes_go_draw_2d_axes(&f.g, c.axis_mode);
        f.g.zoom = nullptr;
        f.g.zoomed = 0;
        EXPECT_EQ(comments(), c.comments);
        if (c.xticks >= 0) {
            const std::vector<grec::Call> ticks = lines_after("Drawing X Axis Ticks");
            EXPECT_EQ(static_cast<int>(ticks.size()), c.xticks);
            int longs = 0, down = 0;
            const double longlen = std::fabs(GTransformLength(f.g.canvas, 6, 1, 20));
            for (const grec::Call &t : ticks) {
                const double y0 = t.points[0].at(0, 1), y1 = t.points[1].at(0, 1);
                const double x0 = t.points[0].at(0, 0), x1 = t.points[1].at(0, 0);
                if (std::fabs(y1 - y0) >= std::fabs(top[1] - origin[1]) - 1)
                    continue;  // a grid line
                EXPECT_NEAR(x0, x1, 0.5) << "ticks of the x axis are vertical";
                EXPECT_NEAR(y0, origin[1], 1) << "ticks start on the axis";
                // World length of the long tick in device units, roughly.
                double tip[2];
                device(f.g.canvas, 0, longlen, tip);
                if (std::fabs(std::fabs(y1 - y0) - std::fabs(tip[1] - origin[1])) <= 1)
                    longs++;
                const bool towards_top = (y1 - y0) * (top[1] - origin[1]) > 0;
                down += towards_top ? 0 : 1;
                EXPECT_TRUE(c.axis_mode != 0 || std::fabs(x0 - origin[0]) > 0.5 || c.zoomed)
                    << "no inward tick at the crossing";
            }
            EXPECT_EQ(longs, c.long_ticks);
            EXPECT_EQ(down, c.down);
        }
        int grid = 0;
        const std::vector<grec::Call> yaxis = lines_after("Drawing Y Axis");
        for (const grec::Call &l : grec::of(GEP_DRAW_LINE))
            if (yaxis.empty() || l.points[0].values != yaxis[0].points[0].values)
            if (std::fabs(l.points[0].at(0, 0) - l.points[1].at(0, 0)) < 0.5 &&
                std::fabs(l.points[0].at(0, 0) - origin[0]) > 0.5 &&
                std::fabs(l.points[1].at(0, 1) - l.points[0].at(0, 1)) >= std::fabs(top[1] - origin[1]) - 1)
                grid++;
        EXPECT_EQ(grid, c.grid);
    }
}

TEST_F(Axes, BordersAndTheAxisLine)
{
    Frame f;
    f.set(GP_CANVASBORDER, 1);
    f.set(GP_PLOTBORDER, 0);
    f.set(GP_AXISCOLOUR, 4);
    const int style = *static_cast<const int *>(goprop_go_property(&f.g, GP_AXISSTYLE, 0, 0)) == 0 ? 1 : 0;
    f.set(GP_AXISSTYLE, style);
    const int selector = f.g.canvas->modes.coords;
    grec::clear();
    goaxes_go_draw_borders(&f.g);
    goaxes_go_draw_2d_axes(&f.g, 0);
    const std::vector<grec::Call> axis = lines_after("Drawing X Axis");
    ASSERT_EQ(axis.size(), 1u);
    EXPECT_EQ(axis[0].line.colour, 4);
    EXPECT_EQ(axis[0].line.style, style - 1) << "the kernel keeps styles from 0";
    double a[2], b[2];
    device(f.g.canvas, 0, 0, a);
    device(f.g.canvas, 10, 0, b);
    EXPECT_NEAR(axis[0].points[0].at(0, 0), a[0], 1);
    EXPECT_NEAR(axis[0].points[1].at(0, 0), b[0], 1);
    EXPECT_EQ(f.g.canvas->modes.coords, selector) << "the selector is put back";
}

TEST_F(Axes, TextOriginsAndLabelAngles)
{
    // q = 0..3; not reversed and reversed; exact and otherwise.
    const int want[4][2][2] = {{{1, 2}, {7, 6}}, {{5, 8}, {3, 0}}, {{7, 6}, {1, 2}}, {{3, 0}, {5, 8}}};
    for (int q = 0; q < 4; q++)
        for (int rev = 0; rev < 2; rev++)
            for (int exact = 0; exact < 2; exact++) {
                SCOPED_TRACE(testing::Message() << "q " << q << " reversed " << rev << " exact " << exact);
                const int angle = q * 90 + (exact ? 0 : 30);
                // An x axis pointing left (180) is reversed; a y axis by its
                // side: the labels of a left-hand axis (right side 0) stand
                // left of it, the reversed side of an upward axis.  (Taking
                // the right side as reversed ran the main axis's labels over
                // the axis.)
                EXPECT_EQ(go_pick_text_org(rev ? 180 : 0, angle + (rev ? 180 : 0), 0, 0), want[q][rev][exact ? 0 : 1]);
                EXPECT_EQ(go_pick_text_org(90, angle + 90, 1, rev ? 0 : 1), want[q][rev][exact ? 0 : 1]);
            }
    EXPECT_EQ(go_pick_text_org(270, 270 + 360, 0, 0), 7) << "270 lies in the reversed half; angles reduce";

    Frame f;
    struct Case {
        int style, degrees, axis_type, direction;
        long angle, origin;
    } cases[] = {
        {0, 0, 0, 0, 270, 3},   // vertical x labels
        {0, 0, 1, 90, 90, 7},   // vertical y labels, their foot towards the axis
        {1, 0, 0, 0, 0, 1},     // horizontal
        {1, 0, 1, 90, 0, 5},    // ending left of the axis
        {2, 45, 0, 0, 45, 2},   // by the degrees property
        {2, 400, 0, 0, 40, 2},  // reduced into 0..359
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " axis " << c.axis_type);
        f.set(c.axis_type == 0 ? GP_XLABELANGLE : GP_YLABELANGLE, c.style);
        f.set(c.axis_type == 0 ? GP_XANGLEDEGS : GP_YANGLEDEGS, c.degrees);
        go_set_label_angle_and_org(&f.g, c.direction, c.axis_type, -1);
        GTextModes t{};
        GGetTextModes(f.g.canvas, &t);
        EXPECT_EQ(t.angle, c.angle * 64);
        EXPECT_EQ(t.alignment, c.origin);
    }
}

TEST_F(Axes, ZoomExtents)
{
    GoAxisBlock b{};
    linear(b, 0, 1, 0.2, 1, 0);
    EXPECT_EQ(determine_zoom_extent(&b.scale, 1), 0);
    EXPECT_EQ(determine_zoom_extent(&b.scale, 1e-3), 3);
    EXPECT_EQ(determine_zoom_extent(&b.scale, 1e-8), 6);
    EXPECT_EQ(determine_zoom_extent(&b.scale, 0.05), 2);
    EXPECT_EQ(determine_zoom_extent(&b.scale, 0), 6) << "a zero range is as fine as it gets";
}

TEST_F(Axes, Arcs)
{
    Frame f;
    const double pi = std::numbers::pi;
    struct Case {
        const char *what;
        double radius, start, end;
        long a, b;  // -1: nothing drawn
    } cases[] = {
        {"radius 0", 0, 0, pi, -1, -1},
        {"negative radius", -1, 0, pi, -1, -1},
        {"a quarter", 2, 0, pi / 2, 0, 5760},
        {"start past a turn", 2, 2 * pi + pi / 2, 2 * pi + pi, 5760, 5760},
        {"start past a turn backwards", 2, -2 * pi - pi / 2, -2 * pi, -5760, 5760},
        {"more than a turn", 2, 0, 3 * pi, 0, 23040},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grec::clear();
        goaxes_go_draw_circular_arc(f.g.canvas, 5, 5, c.radius, c.start, c.end);
        const std::vector<grec::Call> arcs = grec::of(GEP_DRAW_ARC);
        if (c.a == -1) {
            EXPECT_TRUE(arcs.empty());
            continue;
        }
        ASSERT_EQ(arcs.size(), 1u);
        EXPECT_EQ(arcs[0].ints, (std::vector<long>{c.a, c.b}));
    }
}

int categories()
{
    std::vector<std::vector<gokit::Cell>> rows = {
        {txt("A"), num(1)}, {gokit::none(), num(2)}, {txt("B"), num(3)}, {txt("C"), num(4)}, {txt("D"), num(5)}};
    return gokit::load({col(DOZ_T_STRING), col(DOZ_T_REAL)}, rows, 1);
}

std::vector<std::string> texts_after(const std::string &from)
{
    std::vector<std::string> out;
    bool in = false;
    for (const grec::Call &c : grec::calls()) {
        if (c.slot == GEP_COMMENT_OUTPUT)
            in = c.text == from;
        else if (in && c.slot == GEP_PUT_TEXT)
            out.push_back(c.text);
    }
    return out;
}

TEST_F(Axes, DivisionLabels)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(10)}}, 1);
    Frame f(d);
    goprop_go_set_property(&f.g, GP_XLABELFORMAT, 0, "%.1v");
    f.set(GP_LONGTICKLEN, 20);
    grec::clear();
    goaxes_go_draw_division_labels(&f.g, 0);
    EXPECT_EQ(comments(), (std::vector<std::string>{"Drawing X Axis Division Labels", "Drawing Y Axis Division Labels"}));
    const std::vector<std::string> x = texts_after("Drawing X Axis Division Labels");
    EXPECT_EQ(x, (std::vector<std::string>{"0.0", "2.0", "4.0", "6.0", "8.0", "10.0"}));
    EXPECT_EQ(texts_after("Drawing Y Axis Division Labels").size(), 6u);

    // The gap below the axis: the tick space, and the long ticks too when
    // they point outward.
    auto label_y = [&](int mode) {
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, mode);
        for (const grec::Call &c : grec::calls())
            if (c.slot == GEP_PUT_TEXT)
                return c.points[0].at(0, 1);
        return std::nan("");
    };
    double origin[2];
    device(f.g.canvas, 0, 0, origin);
    double tick[2];
    device(f.g.canvas, 0, GTransformLength(f.g.canvas, 6, 1, 20), tick);
    const double inward = label_y(0), outward = label_y(3);
    EXPECT_GT(std::fabs(inward - origin[1]), 0.5) << "the tick space";
    EXPECT_NEAR(std::fabs(outward - inward), std::fabs(tick[1] - origin[1]), 1) << "and the long tick";
    EXPECT_GT((outward - inward) * (origin[1] - tick[1]), 0) << "further below";

    f.set(GP_DRAWAXES, 0, 0);
    grec::clear();
    goaxes_go_draw_division_labels(&f.g, 0);
    EXPECT_TRUE(texts_after("Drawing X Axis Division Labels").empty()) << "no x axis, no x labels";
}

// The points of the stroke text each label drew after the comment `from`.
std::vector<grec::Points> strokes_after(const std::string &from)
{
    std::vector<grec::Points> out;
    bool in = false;
    for (const grec::Call &c : grec::calls()) {
        if (c.slot == GEP_COMMENT_OUTPUT)
            in = c.text == from;
        else if (in && c.slot == GEP_DRAW_TEXT_LINES)
            out.push_back(c.points.at(0));
    }
    return out;
}

// The division labels of both axes in the stroke font, each label's box
// the bounds of its own strokes: on canvases of 640 x 480 and 1280 x 1024,
// with wide values on both axes, no two boxes meet and every
// box lies inside the canvas (the lowest y label stood over the first x
// label, and the last x label ran past the canvas's edge).
TEST_F(Axes, DivisionLabelsNeitherMeetNorLeaveTheCanvas)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(10)}}, 1);
    struct Case {
        const char *what;
        int w, h;
        double ytop, ystep;
        const char *yformat;
    } cases[] = {
        {"budgets, 640 x 480", 640, 480, 3500000, 500000, "%.0v"},
        {"budgets, 1280 x 1024", 1280, 1024, 3500000, 500000, "%.0v"},
        {"money, 640 x 480", 640, 480, 350, 50, "%.2v"},
        {"money, 1280 x 1024", 1280, 1024, 350, 50, "%.2v"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        CanvasGraph f(d, d, 0, 0, k.w, k.h);
        linear(f.g.xblock, 0, 35, 5, 1, 0);
        goprop_go_set_property(&f.g, GP_XLABELFORMAT, 0, "%.2v");
        linear(f.g.yblock, k.ytop - 7 * k.ystep, k.ytop, k.ystep, 1, 0);
        goprop_go_set_property(&f.g, GP_YLABELFORMAT, 0, k.yformat);
        gostat_go_set_2d_coordinates(&f.g);
        const int stroke = 1, upright = 1;
        goprop_go_set_property(&f.g, GP_LABELFONT, 0, &stroke);
        goprop_go_set_property(&f.g, GP_XLABELANGLE, 0, &upright);
        goprop_go_set_property(&f.g, GP_YLABELANGLE, 0, &upright);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        struct Box {
            double x0, y0, x1, y1;
        };
        std::vector<Box> boxes;
        for (const char *axis : {"Drawing X Axis Division Labels", "Drawing Y Axis Division Labels"})
            for (const grec::Points &p : strokes_after(axis)) {
                Box b{1e9, 1e9, -1e9, -1e9};
                for (long i = 0; i < p.count(); i++) {
                    b.x0 = std::min(b.x0, p.at(i, 0));
                    b.x1 = std::max(b.x1, p.at(i, 0));
                    b.y0 = std::min(b.y0, p.at(i, 1));
                    b.y1 = std::max(b.y1, p.at(i, 1));
                }
                boxes.push_back(b);
            }
        ASSERT_GE(boxes.size(), 8u);
        double corners[4] = {0, 0, static_cast<double>(f.g.canvas->modes.ccextent[0]),
                             static_cast<double>(f.g.canvas->modes.ccextent[1])};
        GVector in{GV_DOUBLE, 0, 2, 2, {corners, nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(f.g.canvas, GCS_CC, GCS_DC, &in, &out), 0);
        const double cx0 = std::min(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)),
                     cx1 = std::max(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)),
                     cy0 = std::min(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)),
                     cy1 = std::max(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1));
        gvector_GFreeVectorData(&out);
        for (size_t i = 0; i < boxes.size(); i++) {
            const Box &a = boxes[i];
            EXPECT_TRUE(a.x0 >= cx0 - 1 && a.x1 <= cx1 + 1 && a.y0 >= cy0 - 1 && a.y1 <= cy1 + 1)
                << "label " << i << " leaves the canvas: " << a.x0 << ".." << a.x1 << ", " << a.y0 << ".." << a.y1;
            for (size_t j = 0; j < i; j++) {
                const Box &b = boxes[j];
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                    << "labels " << j << " and " << i << " meet";
            }
        }
    }
}

// The box of each stroke text drawn since the recording began, device units.
struct StrokeBox {
    double x0, y0, x1, y1;
    bool meets(const StrokeBox &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
};
std::vector<StrokeBox> stroke_boxes()
{
    std::vector<StrokeBox> out;
    for (const grec::Call &c : grec::calls()) {
        if (c.slot != GEP_DRAW_TEXT_LINES || c.points.empty())
            continue;
        StrokeBox b{1e9, 1e9, -1e9, -1e9};
        for (const grec::Points &p : c.points)
            for (long i = 0; i < p.count(); i++) {
                b.x0 = std::min(b.x0, p.at(i, 0));
                b.x1 = std::max(b.x1, p.at(i, 0));
                b.y0 = std::min(b.y0, p.at(i, 1));
                b.y1 = std::max(b.y1, p.at(i, 1));
            }
        out.push_back(b);
    }
    return out;
}

// The axis titles at their own places beside division labels in the
// stroke font on a 640 x 480 canvas: no title meets a label or the other
// title, none crosses its axis line, and all stay inside the canvas (the y
// title stood over the y labels and the axis line).  A title the user
// placed stays where it was put.
TEST_F(Axes, AxisTitlesStandClearOfTheirAxisAndLabels)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(10)}}, 1);
    struct Case {
        const char *what;
        int w, h;
        int yangle;  // the y title: 0 along its axis, 1 level
        double ytop;
    } cases[] = {
        {"budgets, y title level", 640, 480, 1, 3500000},
        {"counts, y title level", 640, 480, 1, 350},
        {"counts, y title along its axis", 640, 480, 0, 350},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        CanvasGraph f(d, d, 0, 0, k.w, k.h);
        linear(f.g.xblock, 0, 35, 5, 1, 0);
        goprop_go_set_property(&f.g, GP_XLABELFORMAT, 0, "%.2v");
        linear(f.g.yblock, 0, k.ytop, k.ytop / 7, 1, 0);
        goprop_go_set_property(&f.g, GP_YLABELFORMAT, 0, "%.0v");
        gostat_go_set_2d_coordinates(&f.g);
        const int stroke = 1, upright = 1;
        goprop_go_set_property(&f.g, GP_LABELFONT, 0, &stroke);
        goprop_go_set_property(&f.g, GP_TITLEFONT, 0, &stroke);
        goprop_go_set_property(&f.g, GP_XLABELANGLE, 0, &upright);
        goprop_go_set_property(&f.g, GP_YLABELANGLE, 0, &upright);
        goprop_go_set_property(&f.g, GP_XTITLE, 0, "Week of the year");
        goprop_go_set_property(&f.g, GP_YTITLE, 0, "Budget");
        goprop_go_set_property(&f.g, GP_YANGLE, 0, &k.yangle);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        const size_t labels = stroke_boxes().size();
        goaxes_go_draw_all_titles(&f.g);
        const std::vector<StrokeBox> boxes = stroke_boxes();
        ASSERT_GE(labels, 8u);
        ASSERT_EQ(boxes.size(), labels + 2) << "both titles drawn";
        double origin[2], corner[2];
        device(f.g.canvas, 0, 0, origin);
        device(f.g.canvas, 35, k.ytop, corner);
        const StrokeBox plot{std::min(origin[0], corner[0]), std::min(origin[1], corner[1]),
                             std::max(origin[0], corner[0]), std::max(origin[1], corner[1])};
        const StrokeBox &xt = boxes[labels], &yt = boxes[labels + 1];
        EXPECT_TRUE(yt.x1 < plot.x0) << "the y title left of the y axis line: " << yt.x1 << " vs " << plot.x0;
        const bool y_down = corner[1] < origin[1];
        EXPECT_TRUE(y_down ? xt.y0 > plot.y1 : xt.y1 < plot.y0) << "the x title below the x axis line";
        double cc[4] = {0, 0, static_cast<double>(f.g.canvas->modes.ccextent[0]),
                        static_cast<double>(f.g.canvas->modes.ccextent[1])};
        GVector in{GV_DOUBLE, 0, 2, 2, {cc, nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(f.g.canvas, GCS_CC, GCS_DC, &in, &out), 0);
        const StrokeBox canvas{std::min(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)) - 1,
                               std::min(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)) - 1,
                               std::max(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)) + 1,
                               std::max(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)) + 1};
        gvector_GFreeVectorData(&out);
        for (size_t i = 0; i < boxes.size(); i++) {
            const StrokeBox &a = boxes[i];
            EXPECT_TRUE(a.x0 >= canvas.x0 && a.x1 <= canvas.x1 && a.y0 >= canvas.y0 && a.y1 <= canvas.y1)
                << "text " << i << " leaves the canvas";
            for (size_t j = 0; j < i; j++)
                EXPECT_FALSE(a.meets(boxes[j])) << "texts " << j << " and " << i << " meet";
        }

        // A y title the user placed over the labels stays there.
        const double placed = 4000;
        goprop_go_set_property(&f.g, GP_YTITLEY, 0, &placed);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        goaxes_go_draw_all_titles(&f.g);
        const std::vector<StrokeBox> again = stroke_boxes();
        ASSERT_EQ(again.size(), labels + 2);
        EXPECT_GT(again.back().x1, yt.x1) << "the placed title nearer its axis than the one moved clear";
    }
}

// Division labels in the stroke font at the default label size: digits
// stand 2.5 to 3.5% of the canvas height (they stood 0.7% and could not be
// read), x labels below the x axis and y labels left of the y axis, upright
// or turned (the y labels used to start at the axis and run over it).
TEST_F(Axes, StrokeLabelsAreReadableAndStandClearOfTheirAxes)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(10)}}, 1);
    Frame f(d);
    f.set(GP_LABELFONT, 1);
    GCanvasRecord *c = f.g.canvas;
    double origin[2], top[2];
    device(c, 0, 0, origin);
    device(c, 0, 10, top);
    const double up = top[1] > origin[1] ? 1 : -1;  // device y may grow downwards
    const double canvas_height = GTransformLength(c, 4, 1, c->modes.ccextent[1] + 1);
    ASSERT_GT(canvas_height, 100);
    struct Case {
        const char *what;
        int style;  // label angle style: 1 horizontal, 0 along the axis
    } cases[] = {{"horizontal", 1}, {"turned", 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        f.set(GP_XLABELANGLE, k.style);
        f.set(GP_YLABELANGLE, k.style);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        const std::vector<grec::Points> xs = strokes_after("Drawing X Axis Division Labels"),
                                        ys = strokes_after("Drawing Y Axis Division Labels");
        ASSERT_EQ(xs.size(), 6u);
        ASSERT_EQ(ys.size(), 6u);
        for (const grec::Points &p : xs)
            for (long i = 0; i < p.count(); i++)
                ASSERT_LT((p.at(i, 1) - origin[1]) * up, -1) << "an x label reaches the x axis";
        for (const grec::Points &p : ys) {
            double lo = 1e9, hi = -1e9, lx = 1e9, hx = -1e9;
            for (long i = 0; i < p.count(); i++) {
                ASSERT_LT(p.at(i, 0), origin[0] - 1) << "a y label reaches the y axis";
                lo = std::min(lo, p.at(i, 1));
                hi = std::max(hi, p.at(i, 1));
                lx = std::min(lx, p.at(i, 0));
                hx = std::max(hx, p.at(i, 0));
            }
            // The digits' height: upright along y, turned along x.
            const double h = k.style == 1 ? hi - lo : hx - lx;
            EXPECT_GE(h / canvas_height, 0.025);
            EXPECT_LE(h / canvas_height, 0.035);
        }
    }
}

// Y labels wider than the left margin are written smaller, to end at the
// canvas's left edge (eight-digit values in the default margin lost their
// first digits there), still left of the axis; labels with room keep their
// size (StrokeLabelsAreReadableAndStandClearOfTheirAxes).
TEST_F(Axes, WideYLabelsStayOnTheCanvas)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(12000)}}, 1);
    struct Case {
        const char *what;
        double top, step;
    } cases[] = {{"room", 10, 2}, {"too wide", 12000, 2000}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Frame f(d);
        f.set(GP_LABELFONT, 1);
        f.set(GP_YLABELANGLE, 1);  // upright
        linear(f.g.yblock, 0, k.top, k.step, 1, 0);
        gostat_go_set_2d_coordinates(&f.g);
        goprop_go_set_property(&f.g, GP_YLABELFORMAT, 0, "%.2v");
        double corner[2] = {0, 0}, origin[2];
        GVector in{GV_DOUBLE, 0, 2, 1, {corner, nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(f.g.canvas, GCS_CC, GCS_DC, &in, &out), 0);
        const double canvas_left = gvector_GGetValue(&out, 0, 0);
        gvector_GFreeVectorData(&out);
        device(f.g.canvas, 0, 0, origin);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        const std::vector<grec::Points> ys = strokes_after("Drawing Y Axis Division Labels");
        ASSERT_EQ(ys.size(), static_cast<size_t>(k.top / k.step) + 1);
        for (const grec::Points &p : ys)
            for (long i = 0; i < p.count(); i++) {
                ASSERT_GE(p.at(i, 0), canvas_left - 1) << "a y label runs off the canvas";
                ASSERT_LT(p.at(i, 0), origin[0]) << "a y label reaches the y axis";
            }
    }
}

// Secondary y axes stacked without a gap: the lower axis's top label would
// sit on the bottom label of the axis continuing it, so it is left out.
// An axis whose next stack keeps a gap keeps all its labels.
TEST_F(Axes, AStackedAxisLeavesItsTopLabelToTheAxisAbove)
{
    auto series = [](std::vector<double> ys) {
        std::vector<std::vector<gokit::Cell>> rows;
        for (double y : ys)
            rows.push_back({num(y)});
        return gokit::load({col(DOZ_T_REAL)}, rows, 3);
    };
    const int a = series({1, 2}), b = series({0, 10}), c = series({20, 40});
    struct Case {
        const char *what;
        int spacing;  // of the axis stacked above
        bool top_left_out;
    } cases[] = {{"no gap: continued", 0, true}, {"a gap: not continued", 12, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        CanvasGraph g(a, c);
        const int zero = 0;
        goprop_go_set_property(&g.g, GP_LABELFONT, 0, &zero);
        const struct {
            int type, spacing;
        } axes[] = {{1, 5}, {3, k.spacing}};
        for (int i = 0; i < 2; i++) {
            const int on = 1;
            goprop_go_set_property(&g.g, GP_SECYAXIS, i, &on);
            goprop_go_set_property(&g.g, GP_SYTYPE, i, &axes[i].type);
            goprop_go_set_property(&g.g, GP_SYSPACING, i, &axes[i].spacing);
        }
        ASSERT_EQ(std_dataset_stats(&g.g, a, &g.g.xblock, &g.g.yblock, &g.g.zblock, 1), 1);
        g.g.multiy = 1;
        gomy_init_multiy(&g.g);
        multiy_dataset_stats(&g.g);
        ASSERT_EQ(std_auto_scale(&g.g, GO_AXES_SCALAR), 1);
        ASSERT_EQ(gomy_go_multiy_for_dataset(&g.g, b), 0);
        ASSERT_EQ(gomy_go_multiy_axis_above(&g.g, 0), k.top_left_out ? 1 : 0);

        auto labels = [&](int dataset) {
            grec::clear();
            goaxes_go_draw_multiy_division_labels(&g.g, dataset, 0);
            return texts_after("Drawing Y Axis Division Labels");
        };
        const std::vector<std::string> lower = labels(b), upper = labels(c);
        const size_t divs = size_t(scale_GetNumDivs(&g.g.secy[0].scale)) + 1;
        ASSERT_GE(divs, 3u);
        EXPECT_EQ(lower.size(), k.top_left_out ? divs - 1 : divs);
        ASSERT_FALSE(lower.empty());
        double top = 0;
        scale_GetLastDiv(&g.g.secy[0].scale, &top);
        char text[96];
        format_GFormatLabel(text, &top, DOZ_T_REAL);
        EXPECT_EQ(lower.back() == text, !k.top_left_out) << lower.back();
        EXPECT_EQ(upper.size(), size_t(scale_GetNumDivs(&g.g.secy[1].scale)) + 1) << "the top axis keeps all";
    }
}

// Date divisions go through the label formats as dates.
TEST_F(Axes, DateLabels)
{
    const int d = gokit::load({col(DOZ_T_DATE), col(DOZ_T_REAL)},
                              {{gokit::ymd(2024, 2, 27), num(0)}, {gokit::ymd(2024, 3, 2), num(10)}}, 1);
    Frame f(d);
    const double day = 86400, first = double(un_ctime(2024, 2, 27, 0, 0, 0, 2));
    linear(f.g.xblock, first, first + 4 * day, day, 1, first);
    gostat_go_set_2d_coordinates(&f.g);
    goprop_go_set_property(&f.g, GP_XLABELFORMAT, 0, "%d/%m/%Y");
    grec::clear();
    goaxes_go_draw_division_labels(&f.g, 0);
    EXPECT_EQ(texts_after("Drawing X Axis Division Labels"),
              (std::vector<std::string>{"27/02/2024", "28/02/2024", "29/02/2024", "01/03/2024", "02/03/2024"}));
}

// Labels too wide for the space between divisions are thinned: every k-th
// is drawn from the first, evenly, none touching the next (six weeks of
// dates on a narrow graph were printed over each other).  Labels with room
// between them are all shown.
TEST_F(Axes, LabelsTooManyForTheirAxisAreThinned)
{
    const double day = 86400, first = double(un_ctime(2024, 1, 1, 0, 0, 0, 2));
    const int d = gokit::load({col(DOZ_T_DATE), col(DOZ_T_REAL)},
                              {{gokit::ymd(2024, 1, 1), num(0)}, {gokit::ymd(2024, 2, 12), num(10)}}, 1);
    struct Case {
        const char *what;
        int width, days;  // a division
        bool all;
    } cases[] = {{"room for each", 600, 14, true}, {"narrow", 240, 6, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Frame f(d, k.width);
        f.set(GP_LABELFONT, 1);  // a stroke font: each label's strokes are recorded
        f.set(GP_XLABELANGLE, 1);
        linear(f.g.xblock, first, first + 42 * day, k.days * day, 1, first);
        gostat_go_set_2d_coordinates(&f.g);
        goprop_go_set_property(&f.g, GP_XLABELFORMAT, 0, "%d %b %y");
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        const std::vector<grec::Points> xs = strokes_after("Drawing X Axis Division Labels");
        const size_t divisions = size_t(42 / k.days) + 1;
        if (k.all) {
            EXPECT_EQ(xs.size(), divisions);
        } else {
            EXPECT_GE(xs.size(), 2u);
            EXPECT_LT(xs.size(), divisions);
        }
        // Each label's left and right; then the labels apart and evenly spaced.
        std::vector<std::pair<double, double>> spans;
        for (const grec::Points &p : xs) {
            double lo = 1e9, hi = -1e9;
            for (long i = 0; i < p.count(); i++) {
                lo = std::min(lo, p.at(i, 0));
                hi = std::max(hi, p.at(i, 0));
            }
            spans.push_back({lo, hi});
        }
        for (size_t i = 1; i < spans.size(); i++)
            EXPECT_LT(spans[i - 1].second, spans[i].first) << "label " << i << " touches the one before";
        // Evenly spaced, but for the last, which moves in from the canvas's
        // right edge rather than be cut by it.
        for (size_t i = 2; i + 1 < spans.size(); i++)
            EXPECT_NEAR(spans[i].first - spans[i - 1].first, spans[1].first - spans[0].first, 4) << i;
        if (spans.size() > 2) {
            EXPECT_LE(spans.back().first - spans[spans.size() - 2].first, spans[1].first - spans[0].first + 4);
        }
        // The first division keeps its label: centred on it, or moved in
        // no further than the canvas's left edge when that would cut it.
        double at0[2];
        device(f.g.canvas, first, 0, at0);
        double corner[2] = {0, 0};
        GVector in{GV_DOUBLE, 0, 2, 1, {corner, nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(f.g.canvas, GCS_CC, GCS_DC, &in, &out), 0);
        const double canvas_left = gvector_GGetValue(&out, 0, 0);
        gvector_GFreeVectorData(&out);
        ASSERT_FALSE(spans.empty());
        EXPECT_GE(spans[0].first, canvas_left - 1) << "inside the canvas";
        EXPECT_TRUE(spans[0].first <= at0[0] + 1 || spans[0].first <= canvas_left + 1) << spans[0].first;
        EXPECT_GE(spans[0].second, at0[0]);
    }
}

// The uneven divisions of a probability paper crowd at its ends.  Where
// their labels would touch (the gallery's 640-pixel probability graph
// printed "0.010.10 1.005.00" over each other) they are thinned: the ends
// first, then the middle and outwards from it, each kept where it stands
// clear of those kept.  With room all eleven are shown.
TEST_F(Axes, CrowdedProbabilityLabelsKeepTheEndsAndTheMiddle)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(1), num(0)}, {num(2), num(10)}}, 1);
    struct Case {
        const char *what;
        int width;
        double size;  // of the labels
        bool all;
    } cases[] = {{"room for each", 600, 0.05, true}, {"narrow", 600, 0.2, false}, {"narrower", 300, 0.2, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Frame f(d, k.width);
        f.set(GP_LABELFONT, 1);  // a stroke font: each label's strokes are recorded
        goprop_go_set_property(&f.g, GP_LABELSIZE, 0, &k.size);
        ScaleRec &r = f.g.xblock.scale;
        scale_ClearScaleStuff(&r);
        scale_SetScaleType(&r, SCALE_NORMAL);
        scale_SetScaleMin(&r, 0, 1);
        scale_SetScaleMax(&r, 1, 1);
        int code = 0;
        ASSERT_LT(scale_ScaleAxis(&r, &code), 2) << code;
        gostat_go_set_2d_coordinates(&f.g);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, 0);
        std::vector<std::pair<double, double>> spans;
        for (const grec::Points &p : strokes_after("Drawing X Axis Division Labels")) {
            double lo = 1e9, hi = -1e9;
            for (long i = 0; i < p.count(); i++) {
                lo = std::min(lo, p.at(i, 0));
                hi = std::max(hi, p.at(i, 0));
            }
            spans.push_back({lo, hi});
        }
        std::sort(spans.begin(), spans.end());
        if (k.all)
            EXPECT_EQ(spans.size(), 11u);
        else
            EXPECT_LT(spans.size(), 11u);
        ASSERT_GE(spans.size(), 3u);
        for (size_t i = 1; i < spans.size(); i++)
            EXPECT_LT(spans[i - 1].second, spans[i].first) << "label " << i << " touches the one before";
        // The labels of 0.01, 50 and 99.99 per cent are among them.
        const ScaleProc forward = scale_GGetForwardScaleProc(&r);
        for (double percent : {0.01, 50.0, 99.99}) {
            double at[2];
            device(f.g.canvas, forward(percent), 0, at);
            bool labelled = false;
            for (const auto &span : spans)
                labelled = labelled || (span.first <= at[0] + 1 && span.second >= at[0] - 1);
            EXPECT_TRUE(labelled) << percent << " per cent at " << at[0];
        }
    }
}

TEST_F(Axes, CategoryLabelsEveryNth)
{
    const int d = categories();
    Frame f(d);
    linear(f.g.xblock, 0, 4, 1, 1, 0);
    gostat_go_set_2d_coordinates(&f.g);
    goprop_go_set_property(&f.g, GP_XDIVISION, 0, "2");
    grec::clear();
    goaxes_go_draw_division_labels(&f.g, GO_AXES_CATEGORY_X);
    EXPECT_EQ(texts_after("Drawing X Axis Division Labels"), (std::vector<std::string>{"A", "C"}));
    goprop_go_set_property(&f.g, GP_XDIVISION, 0, "0");
    grec::clear();
    goaxes_go_draw_division_labels(&f.g, GO_AXES_CATEGORY_X);
    EXPECT_EQ(texts_after("Drawing X Axis Division Labels"), (std::vector<std::string>{"A", "B", "C", "D"}))
        << "below 1 labels every category";
}

// Category labels wider than their slots (the seven-digit amounts under a
// narrow bar graph were printed over each other) are written smaller until
// each stands clear of the next, down to seven tenths of their size, and
// past that thinned, every k-th from the first.  Labels with room keep
// their size and all show.
TEST_F(Axes, CategoryLabelsTooWideForTheirSlotsStandApart)
{
    const char *amounts[] = {"1250000.00", "2400000.00", "3100000.00", "640000.00", "880000.00", "1500000.00"};
    // Each label's left and right along the axis, and the tallest's height,
    // for n categories labelled by `text`.
    struct Drawn {
        std::vector<std::pair<double, double>> spans;
        double height = 0;
    };
    auto draw = [](int n, const std::function<std::string(int)> &text) {
        std::vector<std::vector<gokit::Cell>> rows;
        for (int i = 0; i < n; i++)
            rows.push_back({txt(text(i).c_str()), num(i + 1)});
        const int d = gokit::load({col(DOZ_T_STRING), col(DOZ_T_REAL)}, rows, 1);
        Frame f(d);
        f.set(GP_LABELFONT, 1);  // a stroke font: each label's strokes are recorded
        linear(f.g.xblock, 0, n, 1, 1, 0);
        gostat_go_set_2d_coordinates(&f.g);
        grec::clear();
        goaxes_go_draw_division_labels(&f.g, GO_AXES_CATEGORY_X);
        Drawn out;
        for (const grec::Points &p : strokes_after("Drawing X Axis Division Labels")) {
            double lo = 1e9, hi = -1e9, bottom = 1e9, top = -1e9;
            for (long i = 0; i < p.count(); i++) {
                lo = std::min(lo, p.at(i, 0));
                hi = std::max(hi, p.at(i, 0));
                bottom = std::min(bottom, p.at(i, 1));
                top = std::max(top, p.at(i, 1));
            }
            out.spans.push_back({lo, hi});
            out.height = std::max(out.height, top - bottom);
        }
        return out;
    };
    // The digits' height at their full size: one-digit labels have room.
    const double full = draw(4, [](int i) { return std::to_string(i + 1); }).height;
    ASSERT_GT(full, 0);
    struct Case {
        const char *what;
        int categories;
        bool all, smaller;
    } cases[] = {{"room for each", 4, true, false}, {"a little tight", 6, true, true}, {"narrow", 12, false, true}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        const Drawn labels = draw(k.categories, [&](int i) { return std::string(amounts[i % 6]); });
        if (k.all) {
            EXPECT_EQ(labels.spans.size(), static_cast<size_t>(k.categories));
        } else {
            EXPECT_GE(labels.spans.size(), 2u);
            EXPECT_LT(labels.spans.size(), static_cast<size_t>(k.categories));
        }
        for (size_t i = 1; i < labels.spans.size(); i++)
            EXPECT_LT(labels.spans[i - 1].second, labels.spans[i].first) << "label " << i << " touches the one before";
        if (!k.smaller) {
            EXPECT_NEAR(labels.height, full, 1) << "full size";
        } else {
            EXPECT_LT(labels.height, 0.95 * full) << "written smaller";
            EXPECT_GT(labels.height, 0.6 * full) << "not below seven tenths";
        }
    }
}

TEST_F(Axes, ThreeDAxes)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)},
                              {{num(0), num(0), num(0)}, {num(10), num(10), num(10)}}, 1);
    Frame f(d);
    gostat_go_set_3d_coordinates(&f.g);
    f.set(GP_XLONGTICKS, 1);
    grec::clear();
    goaxes_go_draw_3d_axes(&f.g, 0);
    EXPECT_EQ(comments(), (std::vector<std::string>{"Drawing X Axis", "Drawing X Axis Ticks", "Drawing Y Axis",
                                                    "Drawing Y Axis Ticks", "Drawing Z Axis", "Drawing Z Axis Ticks"}));
    // Each axis: its edge, 6 long and 5 small ticks; x also has grid lines
    // on two back planes (6 divisions each), drawn before its edge.
    EXPECT_EQ(lines_after("").size(), 12u);
    EXPECT_EQ(lines_after("Drawing X Axis").size(), 1u);
    EXPECT_EQ(lines_after("Drawing Y Axis Ticks").size(), 11u);
    grec::clear();
    goaxes_go_draw_3d_axes_long_ticks(&f.g, 0);
    EXPECT_TRUE(comments().empty());
    EXPECT_EQ(grec::count(GEP_DRAW_LINE), 12);
    grec::clear();
    goaxes_go_draw_3d_division_labels(&f.g);
    EXPECT_EQ(comments(), (std::vector<std::string>{"Drawing X Axis Division Labels", "Drawing Y Axis Division Labels",
                                                    "Drawing Z Axis Division Labels"}));
    EXPECT_EQ(grec::count(GEP_PUT_TEXT), 18);
}

// A 3-D axis with more labels than its length holds keeps every k-th from
// the first, evenly (the y labels of the demo's spectra stood on each
// other); the x and z axes with room keep all theirs.
TEST_F(Axes, ThreeDLabelsTooManyForTheirAxisAreThinned)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)},
                              {{num(0), num(0), num(0)}, {num(10), num(10000), num(10)}}, 1);
    Frame f(d);
    linear(f.g.yblock, 0, 10000, 250, 1, 0);
    gostat_go_set_3d_coordinates(&f.g);
    goprop_go_set_property(&f.g, GP_YLABELFORMAT, 0, "%.0v");
    grec::clear();
    goaxes_go_draw_3d_division_labels(&f.g);
    EXPECT_EQ(texts_after("Drawing X Axis Division Labels").size(), 6u);
    EXPECT_EQ(texts_after("Drawing Z Axis Division Labels").size(), 6u);
    const std::vector<std::string> y = texts_after("Drawing Y Axis Division Labels");
    ASSERT_GE(y.size(), 2u);
    EXPECT_LT(y.size(), 41u);
    EXPECT_EQ(y[0], "0");
    const double step = std::atof(y[1].c_str());
    EXPECT_GT(step, 250);
    for (size_t i = 1; i < y.size(); i++)
        EXPECT_DOUBLE_EQ(std::atof(y[i].c_str()) - std::atof(y[i - 1].c_str()), step) << y[i];
}

// A world point of a 3-D graph in device coordinates.
void device3(GCanvasRecord *c, double x, double y, double z, double out[2])
{
    out[0] = out[1] = 0;
    double p[3] = {x, y, z};
    GVector in{GV_DOUBLE, 0, 3, 1, {p, nullptr, nullptr}}, o{};
    ASSERT_EQ(GTransformPoints(c, GCS_WC, GCS_DC, &in, &o), 0);
    out[0] = gvector_GGetValue(&o, 0, 0);
    out[1] = gvector_GGetValue(&o, 0, 1);
    gvector_GFreeVectorData(&o);
}

// 3-D division labels follow the side rule of the 2-D axes: each axis's
// labels stand wholly on the side of its line away from the box, whatever
// the view and the label angle.  They stood on the box's z = 0 plane (the
// text position lost its z) and, in views that turn the world's outside
// inward, across their axis.
TEST_F(Axes, ThreeDLabelsStandOnTheOuterSideOfTheirAxes)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)},
                              {{num(0), num(0), num(0)}, {num(10), num(10), num(10)}}, 1);
    Frame f(d);
    f.set(GP_LABELFONT, 1);  // stroke labels: their ink reaches the driver
    struct View {
        int xrot, yrot;
    } views[] = {{30, 30}, {-30, 30}, {60, 20}, {150, 30}, {-120, 45}, {30, -30}, {100, 10}};
    struct Angle {
        const char *what;
        int style;  // 1 horizontal, 0 along the axis, 2 at the angle in degrees
    } angles[] = {{"horizontal", 1}, {"along", 0}, {"315 degrees", 2}};
    static const char *const comments3[3] = {"Drawing X Axis Division Labels", "Drawing Y Axis Division Labels",
                                             "Drawing Z Axis Division Labels"};
    for (const View &v : views)
        for (const Angle &k : angles) {
            SCOPED_TRACE(testing::Message() << "view " << v.xrot << "," << v.yrot << ", labels " << k.what);
            f.set(GP_XROTATION, v.xrot);
            f.set(GP_YROTATION, v.yrot);
            for (int p : {GP_XLABELANGLE, GP_YLABELANGLE, GP_ZLABELANGLE})
                f.set(p, k.style);
            gostat_go_set_3d_coordinates(&f.g);
            GCanvasRecord *c = f.g.canvas;
            const double canvas_height = GTransformLength(c, 4, 1, c->modes.ccextent[1] + 1);
            // Each axis's line as drawn, and the box's middle.
            grec::clear();
            goaxes_go_draw_3d_axes_only(&f.g, 0);
            static const char *const axes3[3] = {"Drawing X Axis", "Drawing Y Axis", "Drawing Z Axis"};
            double line[3][4] = {};
            for (int a = 0; a < 3; a++) {
                const std::vector<grec::Call> l = lines_after(axes3[a]);
                ASSERT_EQ(l.size(), 1u) << axes3[a];
                line[a][0] = l[0].points[0].at(0, 0);
                line[a][1] = l[0].points[0].at(0, 1);
                line[a][2] = l[0].points[1].at(0, 0);
                line[a][3] = l[0].points[1].at(0, 1);
            }
            double middle[2] = {0, 0};
            device3(c, 5, 5, 5, middle);
            grec::clear();
            goaxes_go_draw_3d_division_labels(&f.g);
            for (int a = 0; a < 3; a++) {
                SCOPED_TRACE(comments3[a]);
                // Across the line, towards the side away from the middle.
                const double df[2] = {line[a][0], line[a][1]};
                double n[2] = {line[a][1] - line[a][3], line[a][2] - line[a][0]};
                const double len = std::hypot(n[0], n[1]);
                ASSERT_GT(len, 0);
                const double side = n[0] * ((line[a][0] + line[a][2]) / 2 - middle[0]) +
                                    n[1] * ((line[a][1] + line[a][3]) / 2 - middle[1]);
                n[0] /= side < 0 ? -len : len;
                n[1] /= side < 0 ? -len : len;
                const std::vector<grec::Points> labels = strokes_after(comments3[a]);
                ASSERT_GE(labels.size(), 2u);
                for (const grec::Points &p : labels) {
                    double near_side = 1e9, far_side = -1e9;
                    for (long i = 0; i < p.count(); i++) {
                        const double s = (p.at(i, 0) - df[0]) * n[0] + (p.at(i, 1) - df[1]) * n[1];
                        near_side = std::min(near_side, s);
                        far_side = std::max(far_side, s);
                    }
                    EXPECT_GT(near_side, 0) << "a label crosses its axis";
                    EXPECT_LT(far_side, canvas_height / 4) << "a label far from its axis";
                }
            }
        }
}

// 3-D division labels stay on the canvas: the view's box was fitted into
// the plot frame whatever its labels' width, so long y labels ("10000.000")
// on a 640 x 480 graph ran off its left edge.  The box is now fitted into
// a smaller frame; labels that fit leave the frame as it was.
TEST_F(Axes, ThreeDLabelsStayOnTheCanvas)
{
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)},
                              {{num(0), num(0), num(0)}, {num(10), num(10000), num(10)}}, 1);
    struct Case {
        int xrot, yrot;
        double ytop;
        const char *yformat;
        bool fits;  // the labels fit the margins as they are
    } cases[] = {
        {30, 30, 10, "%.0v", true},        {30, 30, 10000, "%.3v", false},  {-30, 30, 10000, "%.3v", false},
        {60, 20, 10000, "%.3v", false},    {30, -30, 10000, "%.3v", false}, {150, 30, 10000, "%.3v", false},
    };
    static const char *const comments3[3] = {"Drawing X Axis Division Labels", "Drawing Y Axis Division Labels",
                                             "Drawing Z Axis Division Labels"};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "view " << k.xrot << "," << k.yrot << ", y labels " << k.yformat);
        Frame f(d, 640);
        ASSERT_NE(f.g.canvas, nullptr);
        GCanvasRecord *c = f.g.canvas;
        {
            const int place[4] = {0, 0, 640, 480};
            f.g.height = 480;
            gomain_go_position_canvas(c, place);
        }
        linear(f.g.yblock, 0, k.ytop, k.ytop / 5, 1, 0);
        f.set(GP_LABELFONT, 1);  // stroke labels: their ink reaches the driver
        f.set(GP_XROTATION, k.xrot);
        f.set(GP_YROTATION, k.yrot);
        goprop_go_set_property(&f.g, GP_YLABELFORMAT, 0, k.yformat);
        gostat_go_set_3d_coordinates(&f.g);
        GCanvasModes m{};
        GGetCanvasModes(c, &m);
        if (k.fits) {
            EXPECT_EQ(m.fit[0], m.pssize[0]) << "the frame kept";
            EXPECT_EQ(m.fit[1], m.pssize[1]) << "the frame kept";
        } else {
            EXPECT_LT(m.fit[0], m.pssize[0]) << "the labels' room taken from the frame";
            EXPECT_GE(m.fit[0], m.pssize[0] / 2);
        }
        // The canvas in device units.
        double cc[4] = {0, 0, double(m.ccextent[0]), double(m.ccextent[1])};
        GVector in{GV_DOUBLE, 0, 2, 2, {cc, nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(c, GCS_CC, GCS_DC, &in, &out), 0);
        const double left = std::min(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)),
                     right = std::max(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)),
                     low = std::min(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)),
                     high = std::max(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1));
        gvector_GFreeVectorData(&out);
        grec::clear();
        goaxes_go_draw_3d_division_labels(&f.g);
        for (int a = 0; a < 3; a++) {
            SCOPED_TRACE(comments3[a]);
            const std::vector<grec::Points> labels = strokes_after(comments3[a]);
            ASSERT_GE(labels.size(), 2u);
            double ink[4] = {1e9, -1e9, 1e9, -1e9};
            for (const grec::Points &p : labels)
                for (long i = 0; i < p.count(); i++) {
                    ink[0] = std::min<double>(ink[0], p.at(i, 0));
                    ink[1] = std::max<double>(ink[1], p.at(i, 0));
                    ink[2] = std::min<double>(ink[2], p.at(i, 1));
                    ink[3] = std::max<double>(ink[3], p.at(i, 1));
                }
            EXPECT_GE(ink[0], left) << "a label off the canvas's left";
            EXPECT_LE(ink[1], right) << "a label off the canvas's right";
            EXPECT_GE(ink[2], low) << "a label off the canvas";
            EXPECT_LE(ink[3], high) << "a label off the canvas";
        }
    }
}

TEST_F(Axes, TheFrameInAnEpsFile)
{
    const std::string dir = testing::TempDir() + "/vx-axes-eps-" + std::to_string(getpid());
    std::filesystem::create_directories(dir);
    GoPrintSettings s{};
    s.kind = 2;
    s.destination = 1;
    snprintf(s.filename, sizeof s.filename, "%s/frame.eps", dir.c_str());
    s.page_width = 8.5;
    s.page_height = 11;
    s.left = -1;
    static std::string prolog;
    prolog = gokit::build_dir() + "/etc/prolog.ps";
    GoDisplayHooks h{};
    h.show_error = gokit::record_box;
    h.ps_prolog = [] { return prolog.c_str(); };
    go_set_display_hooks(&h);
    grec::remove();
    gpinit_GInstallDriver();
    ASSERT_EQ(gomain_go_set_device_type(2, &s, 0), 1);
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(0), num(0)}, {num(10), num(10)}}, 1);
    {
        Frame f(d);
        ASSERT_NE(f.g.canvas, nullptr);
        goaxes_go_draw_borders(&f.g);
        goaxes_go_draw_2d_axes(&f.g, 0);
        goaxes_go_draw_division_labels(&f.g, 0);
        GCloseCanvas(f.g.canvas);
        f.g.canvas = nullptr;
    }
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    std::ifstream in(s.filename);
    ASSERT_TRUE(in.good());
    std::vector<std::string> seen;
    for (std::string line; std::getline(in, line);)
        if (line.find("Drawing") != std::string::npos)
            seen.push_back(line);
    // Each a PostScript comment line of its own, in the order drawn.
    EXPECT_EQ(seen, (std::vector<std::string>{"% Drawing Y Axis", "% Drawing Y Axis Ticks", "% Drawing X Axis",
                                              "% Drawing X Axis Ticks", "% Drawing X Axis Division Labels",
                                              "% Drawing Y Axis Division Labels"}));
    std::filesystem::remove_all(dir);
}

}  // namespace
