// The bar and horizontal bar kinds on the recording driver: the bars'
// rectangles and labels read back in world coordinates.

#include "kindkit.h"

#include <algorithm>
#include <cmath>
#include <unistd.h>

namespace {

using gokit::col;
using gokit::none;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;
using kindkit::xy;

// A device point back in world coordinates.
std::pair<double, double> world(GoGraph *g, double dx, double dy)
{
    double p[2] = {dx, dy};
    GVector in{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}, out{};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_DC, GCS_WC, &in, &out), 0);
    std::pair<double, double> w{NAN, NAN};
    if (out.type == GV_DOUBLE && out.data[0]) {
        const double *o = static_cast<const double *>(out.data[0]);
        w = {o[0], o[1]};
    }
    gvector_GFreeVectorData(&out);
    return w;
}

// A rectangle in world coordinates, its fill colour and fixed colour value.
struct Box {
    double x0, y0, x1, y1;
    long colour;
};

std::vector<Box> boxes(GoGraph *g, long colour)
{
    std::vector<Box> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_RECTANGLE)) {
        if (c.fill.colour != colour)
            continue;
        const grec::Points &corner = c.points[0], &size = c.points[1];
        const auto a = world(g, corner.at(0, 0), corner.at(0, 1));
        const auto b = world(g, corner.at(0, 0) + size.at(0, 0), corner.at(0, 1) + size.at(0, 1));
        out.push_back({std::min(a.first, b.first), std::min(a.second, b.second), std::max(a.first, b.first),
                       std::max(a.second, b.second), c.fill.colour});
    }
    return out;
}

struct Text {
    std::string text;
    double x, y;
    long alignment;
};

std::vector<Text> texts(GoGraph *g)
{
    std::vector<Text> out;
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT)) {
        const auto w = world(g, c.points[0].at(0, 0), c.points[0].at(0, 1));
        out.push_back({c.text, w.first, w.second, c.text_modes.alignment});
    }
    return out;
}

// The world size of one device unit along x and y.
std::pair<double, double> unit(GoGraph *g)
{
    const auto a = world(g, 100, 100), b = world(g, 101, 101);
    return {std::fabs(b.first - a.first), std::fabs(b.second - a.second)};
}

// A graph without axes, its datasets in colours 5, 6, 7..., labels in a
// device font so the recorder sees their texts.
struct Plain : Made {
    Plain(int kind, int first, int last) : Made(kind, first, last)
    {
        set(GP_DRAWAXES, 0, 0);
        set(GP_DRAWAXES, 0, 1);
        for (int q = 0; q <= last - first; q++) {
            set(GP_ASLINE, 0, q);
            set(GP_COLOUR, 5 + q, q);
            set(GP_HATCHSTYLE, 1, q);
        }
        set(GP_LABELFONT, 0);
        goprop_go_set_property(g, GP_YORIGIN, 0, "0");
    }
    void redraw()
    {
        grec::clear();
        draw(GO_PROPERTIES);
    }
    void width(double w) { goprop_go_set_property(g, GP_BARWIDTH, 0, &w); }
};

double slot_half(GoGraph *g, int mode)
{
    double xs = 0, ys = 0;
    gostat_go_get_non_scalar_shift(g, &g->xblock, &g->yblock, mode, &xs, &ys, nullptr, nullptr);
    return mode == GO_AXES_CATEGORY_X ? xs : ys;
}

TEST_F(Kinds, OneCategoryDoublesTheXRange)
{
    const int d = xy({{num(3), num(5)}});
    Plain m(5, d, d);
    m.redraw();
    EXPECT_LE(m.g->xblock.scale.min, 3);
    EXPECT_GE(m.g->xblock.scale.max, 6) << "to twice the maximum";
    EXPECT_LT(m.g->xblock.scale.max, 7);
    const std::vector<Box> b = boxes(m.g, 5);
    ASSERT_EQ(b.size(), 1u) << "one bar";
    EXPECT_GE(b[0].x0, m.g->xblock.scale.min);
    EXPECT_LE(b[0].x1, m.g->xblock.scale.max) << "inside the plot";
    EXPECT_NEAR(b[0].y1, 5, 0.1);
}

TEST_F(Kinds, BarsSideBySide)
{
    const int a = xy({{num(1), num(3)}, {num(2), num(4)}, {num(3), num(2)}});
    ASSERT_EQ(xy({{num(1), num(1)}, {num(2), num(2)}, {num(3), num(3)}}), a + 1);
    const int c = xy({{num(1), num(5)}, {num(2), num(1)}, {num(3), num(4)}});
    Plain m(5, a, c);
    m.width(0.8);
    for (int centred : {1, 0}) {
        SCOPED_TRACE("barcentred " + std::to_string(centred));
        m.set(GP_BARCENTRED, centred);
        m.redraw();
        const double s = slot_half(m.g, GO_AXES_CATEGORY_X), slot = 2 * s, width = 0.8 * slot / 3,
                     gap = (slot - 0.8 * slot) / 2;
        ASSERT_GT(s, 0);
        const double u = unit(m.g).first;
        for (int k = 0; k < 3; k++) {
            SCOPED_TRACE("dataset " + std::to_string(k));
            const std::vector<Box> bars = boxes(m.g, 5 + k);
            ASSERT_EQ(bars.size(), 3u);
            for (int i = 0; i < 3; i++) {
                const double left = (i + 1) + (centred ? gap : 0) + k * width;
                EXPECT_NEAR(bars[i].x0, left, 2 * u) << "bar " << i;
                EXPECT_NEAR(bars[i].x1 - bars[i].x0, width, 2 * u) << "bar " << i;
                EXPECT_NEAR(bars[i].y0, 0, 0.05) << "from the origin";
            }
        }
    }
}

TEST_F(Kinds, StackedBarsWithMixedSignsAndTheirTotals)
{
    const int a = xy({{num(1), num(3)}, {num(2), num(-2)}, {num(3), num(0)}});
    ASSERT_EQ(xy({{num(1), num(2)}, {num(2), num(-1)}, {num(3), num(4)}}), a + 1);
    const int c = xy({{num(1), num(-1)}, {num(2), num(3)}, {num(3), num(0)}});
    Plain m(5, a, c);
    m.set(GP_BARTYPE, 1);
    m.set(GP_LABELBARS, 1);
    m.redraw();
    EXPECT_EQ(m.g->statopts & GO_STAT_STACKED, 0) << "cleared after the preamble";
    EXPECT_LE(m.g->yblock.scale.min, -3) << "scaled on the stacks";
    EXPECT_GE(m.g->yblock.scale.max, 5);
    const double v = unit(m.g).second;
    // Per slot: the parts as (base, top), in the datasets' order.
    struct Part {
        double base, top;
    };
    const std::vector<std::vector<Part>> parts = {
        {{0, 3}, {0, -2}},            // dataset 0: slot 3 at the origin draws nothing
        {{3, 5}, {-2, -3}, {0, 4}},   // dataset 1 stacks on the totals of its sign
        {{0, -1}, {0, 3}},            // dataset 2: slot 3 at the origin draws nothing
    };
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE("dataset " + std::to_string(k));
        const std::vector<Box> bars = boxes(m.g, 5 + k);
        ASSERT_EQ(bars.size(), parts[k].size());
        for (size_t i = 0; i < bars.size(); i++) {
            EXPECT_NEAR(bars[i].y0, std::min(parts[k][i].base, parts[k][i].top), 2 * v) << "part " << i;
            EXPECT_NEAR(bars[i].y1, std::max(parts[k][i].base, parts[k][i].top), 2 * v) << "part " << i;
        }
    }
    // The totals: above 5, 3, 4; below -1, -3.
    std::vector<Text> t = texts(m.g);
    std::vector<std::string> above, below;
    for (const Text &x : t) {
        if (x.alignment == 7)
            above.push_back(x.text);
        else if (x.alignment == 1)
            below.push_back(x.text);
    }
    EXPECT_EQ(above, (std::vector<std::string>{"5.00", "3.00", "4.00"}));
    EXPECT_EQ(below, (std::vector<std::string>{"-1.00", "-3.00"}));
}

// Stacked bars on a multi-y graph pile up within a stack of y axes: two
// bar datasets whose axes share a stack are stacked, the second on the
// first's tops; each on a stack of its own, both stand on their origins
// (counting the sharing datasets of every dataset into one sum stacked
// these too, the second dataset's bars raised by the first's values on
// another axis).
TEST_F(Kinds, StackedBarsPileWithinAStackOfYAxes)
{
    const int a = xy({{num(1), num(3)}, {num(2), num(1)}, {num(3), num(2)}});
    ASSERT_EQ(xy({{num(1), num(2)}, {num(2), num(2)}, {num(3), num(2)}}), a + 1);
    struct Case {
        const char *what;
        int sytype;  // of the second dataset's axis: 0 continues the stack, 2 starts one
        bool stacked;
    } cases[] = {{"one stack", 0, true}, {"a stack each", 2, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Plain m(5, a, a + 1);
        m.set(GP_BARTYPE, 1);
        m.set(GP_SECYAXIS, 1, 0);
        m.set(GP_SYTYPE, k.sytype, 0);
        goprop_go_set_property(m.g, GP_SYORIGIN, 0, "0");
        m.redraw();
        ASSERT_TRUE(m.g->multiy);
        ASSERT_EQ(boxes(m.g, 5).size(), 3u);
        const std::vector<Box> second = boxes(m.g, 6);
        ASSERT_EQ(second.size(), 3u);
        const double v = unit(m.g).second;
        const bool same_bottoms = std::fabs(second[0].y0 - second[1].y0) < v && std::fabs(second[1].y0 - second[2].y0) < v;
        EXPECT_EQ(same_bottoms, !k.stacked) << second[0].y0 << " " << second[1].y0 << " " << second[2].y0;
    }
}

TEST_F(Kinds, UnstackedLabelsAndValuesAtTheOrigin)
{
    const int a = xy({{num(1), num(3)}, {num(2), num(0)}, {num(3), num(2)}});
    Plain m(5, a, a);
    m.set(GP_LABELBARS, 1);
    m.redraw();
    const std::vector<Box> bars = boxes(m.g, 5);
    ASSERT_EQ(bars.size(), 2u) << "nothing at the origin";
    const std::vector<Text> t = texts(m.g);
    ASSERT_EQ(t.size(), 2u) << "no label at the origin";
    const double gap = GTransformLength(m.g->canvas, 6, 1, 2), v = unit(m.g).second;
    EXPECT_EQ(t[0].text, "3.00");
    EXPECT_EQ(t[1].text, "2.00");
    // The y axis ends at the tallest value, 3: its label stands just
    // inside the plot's top edge (the recorder's text box is 10 device
    // units tall), where a label gap above its bar the frame cut it.
    const double top = std::max(m.g->canvas->modes.world[1], m.g->canvas->modes.world[4]);
    ASSERT_NEAR(top, bars[0].y1, 2 * v);
    for (size_t i = 0; i < 2; i++) {
        // The recorder gets the text's corner: the label stands centred
        // above the top, a label gap higher.
        EXPECT_EQ(t[i].alignment, 7);
        EXPECT_GT(t[i].x, bars[i].x0);
        EXPECT_LT(t[i].x, (bars[i].x0 + bars[i].x1) / 2);
        if (i == 0) {
            EXPECT_NEAR(t[i].y + 10 * v, top, 3 * v) << "just inside the top edge";
        } else {
            EXPECT_NEAR(t[i].y, bars[i].y1 + gap, 2 * v) << "a label gap above the top";
        }
    }
}

// A value label that would stand out of the plot is moved in by as much:
// the tallest bar's, whose bar reaches the top of the axis, is written just
// under the top edge, over its bar (above it the frame cut it off), and a
// stack's total below the axis's bottom just above the bottom edge.  The
// other labels stand a label gap beyond their bars, as before.
TEST_F(Kinds, ValueLabelsStayInsideThePlot)
{
    const int a = xy({{num(1), num(3)}, {num(2), num(5)}, {num(3), num(2)}});
    ASSERT_EQ(xy({{num(1), num(-1)}, {num(2), num(-4)}, {num(3), num(1)}}), a + 1);
    struct Case {
        const char *what;
        int last, bartype;
        const char *ymin, *ymax;
        const char *at_top, *at_bottom;  // the label moved in at each edge
    } cases[] = {
        {"one dataset", a, 0, "0", "5", "5.00", nullptr},
        {"stacked, totals at both edges", a + 1, 1, "-4", "5", "5.00", "-4.00"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Plain m(5, a, k.last);
        m.set(GP_BARTYPE, k.bartype);
        m.set(GP_LABELBARS, 1);
        goprop_go_set_property(m.g, GP_YMINIMUM, 0, k.ymin);
        goprop_go_set_property(m.g, GP_YMAXIMUM, 0, k.ymax);
        m.redraw();
        const double *w = m.g->canvas->modes.world;
        const double top = std::max(w[1], w[4]), bottom = std::min(w[1], w[4]);
        EXPECT_NEAR(top, atof(k.ymax), 1e-9);
        const double left = std::min(w[0], w[3]), right = std::max(w[0], w[3]);
        const double u = unit(m.g).first, v = unit(m.g).second, gap = GTransformLength(m.g->canvas, 6, 1, 2);
        // The recorder's text box is 40 by 10 device units; it gets the
        // box's lower left corner.
        const double height = 10 * v;
        int moved = 0;
        for (const Text &t : texts(m.g)) {
            SCOPED_TRACE(t.text);
            EXPECT_LE(t.y + height, top + 2 * v) << "inside at the top";
            EXPECT_GE(t.y, bottom - 2 * v) << "inside at the bottom";
            EXPECT_GE(t.x, left - 2 * u) << "inside at the left";
            EXPECT_LE(t.x + 40 * u, right + 2 * u) << "inside at the right";
            if (t.text == k.at_top) {
                EXPECT_NEAR(t.y + height, top, 3 * v) << "just under the top edge";
                moved++;
            } else if (k.at_bottom && t.text == k.at_bottom) {
                EXPECT_NEAR(t.y, bottom, 3 * v) << "just above the bottom edge";
                moved++;
            } else if (t.alignment == 7) {
                const double value = atof(t.text.c_str());
                EXPECT_NEAR(t.y, value + gap, 2 * v) << "a label gap above its bar";
            }
        }
        EXPECT_EQ(moved, k.at_bottom ? 2 : 1);
    }

    // The longest horizontal bar reaching the right edge: its value just
    // inside it, the others a label gap beyond their ends.
    const int h = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(4), num(1)}, {num(6), num(2)}, {num(3), num(3)}}, 1);
    Plain m(6, h, h);
    m.set(GP_LABELBARS, 1);
    goprop_go_set_property(m.g, GP_XORIGIN, 0, "0");
    goprop_go_set_property(m.g, GP_XMINIMUM, 0, "0");
    goprop_go_set_property(m.g, GP_XMAXIMUM, 0, "6");
    m.redraw();
    const double *w = m.g->canvas->modes.world;
    const double right = std::max(w[0], w[3]), u = unit(m.g).first;
    EXPECT_NEAR(right, 6, 1e-9);
    const double gap = GTransformLength(m.g->canvas, 6, 0, 5);
    const std::vector<Text> t = texts(m.g);
    ASSERT_EQ(t.size(), 3u);
    for (const Text &l : t) {
        SCOPED_TRACE(l.text);
        EXPECT_LE(l.x + 40 * u, right + 2 * u) << "inside at the right";
        if (l.text == "6.00") {
            EXPECT_NEAR(l.x + 40 * u, right, 3 * u) << "just inside the right edge";
        } else {
            EXPECT_NEAR(l.x, atof(l.text.c_str()) + gap, 2 * u) << "a label gap beyond its end";
        }
    }
}

TEST_F(Kinds, BarsStandOnZeroUnlessTheUserSetTheAxis)
{
    // Budgets far from 0: an axis scaled to the data alone would start
    // near the smallest and draw it as a sliver.
    struct Case {
        const char *what;
        int kind;
        bool value_on_x;
        double sign;
        const char *minimum;  // the value axis's minimum set by the user
    } cases[] = {
        {"bars", 5, false, 1, nullptr},
        {"bars below 0", 5, false, -1, nullptr},
        {"horizontal bars", 6, true, 1, nullptr},
        {"trend bars", 20, false, 1, nullptr},
        {"bars, the minimum set", 5, false, 1, "400000"},
        {"horizontal bars, the minimum set", 6, true, 1, "400000"},
        {"trend bars, the minimum set", 20, false, 1, "400000"},
    };
    const double budgets[3] = {520000, 910000, 1500000};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<gokit::Cell>> rows;
        for (int i = 0; i < 3; i++) {
            const double at = c.kind == 20 ? 1704067200.0 + i * 86400.0 : i + 1.0;
            const double v = c.sign * budgets[i];
            rows.push_back(c.value_on_x ? std::vector<gokit::Cell>{num(v), num(at)}
                                        : std::vector<gokit::Cell>{num(at), num(v)});
        }
        const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 1);
        Made m(c.kind, d, d);
        m.set(GP_COLOUR, 5, 0);
        m.set(GP_HATCHSTYLE, 1, 0);
        m.set(GP_ASLINE, 0, 0);
        if (c.minimum)
            goprop_go_set_property(m.g, c.value_on_x ? GP_XMINIMUM : GP_YMINIMUM, 0, c.minimum);
        grec::clear();
        m.draw(GO_PROPERTIES);
        const auto u = unit(m.g);
        const double du = c.value_on_x ? u.first : u.second;
        GoAxisBlock &axis = c.value_on_x ? m.g->xblock : m.g->yblock;
        double first = 0;
        scale_GetFirstDiv(&axis.scale, &first);
        if (c.minimum) {
            EXPECT_EQ(first, 400000) << "the user's minimum";
            continue;
        }
        const std::vector<Box> bars = boxes(m.g, 5);
        ASSERT_EQ(bars.size(), 3u);
        for (int i = 0; i < 3; i++) {
            const Box &b = bars[static_cast<size_t>(i)];
            const double lo = c.value_on_x ? b.x0 : b.y0, hi = c.value_on_x ? b.x1 : b.y1;
            const double v = c.sign * budgets[i];
            EXPECT_NEAR(lo, std::min(0.0, v), 2 * du) << "bar " << i << " from 0";
            EXPECT_NEAR(hi, std::max(0.0, v), 2 * du) << "bar " << i << " to its value";
        }
    }
}

TEST_F(Kinds, HorizontalBars)
{
    // Values against categories 1 to 3 on the y axis, in the rows' order.
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(4), num(1)}, {num(-2), num(2)}, {num(6), num(3)}}, 1);
    Plain m(6, d, d);
    m.width(0.6);
    m.set(GP_BARCENTRED, 1);
    m.set(GP_LABELBARS, 1);
    goprop_go_set_property(m.g, GP_XORIGIN, 0, "0");
    m.redraw();
    const double s = slot_half(m.g, GO_AXES_CATEGORY_Y), t = 2 * s * 0.6, gap = (2 * s - t) / 2;
    ASSERT_GT(s, 0);
    const auto u = unit(m.g);
    const std::vector<Box> bars = boxes(m.g, 5);
    ASSERT_EQ(bars.size(), 3u);
    const double values[3] = {4, -2, 6};
    const std::vector<grec::Call> calls = grec::of(GEP_DRAW_RECTANGLE);
    const std::vector<Text> labels = texts(m.g);
    ASSERT_EQ(labels.size(), 3u);
    const double label_gap = GTransformLength(m.g->canvas, 6, 0, 5);
    const double *w = m.g->canvas->modes.world;
    const double left = std::min(w[0], w[3]), right = std::max(w[0], w[3]);
    ASSERT_NEAR(left, -2, 2 * u.first);
    ASSERT_NEAR(right, 6, 2 * u.first);
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("bar " + std::to_string(i));
        EXPECT_NEAR(bars[i].x0, std::min(0.0, values[i]), 2 * u.first);
        EXPECT_NEAR(bars[i].x1, std::max(0.0, values[i]), 2 * u.first);
        // Categories in the rows' order, counted from 0.
        EXPECT_NEAR(bars[i].y0, i + gap, 2 * u.second) << "the side gap";
        EXPECT_NEAR(bars[i].y1 - bars[i].y0, t, 2 * u.second) << "the thickness";
        EXPECT_EQ(labels[i].text, values[i] > 0 ? std::to_string(static_cast<int>(values[i])) + ".00" : "-2.00");
        // Beyond the end: left-aligned right of it, right-aligned left of
        // it; the axis ends at -2 and 6, so those two labels stand just
        // inside the plot's edges (the recorder's text box is 40 device
        // units wide) rather than cut by them.
        EXPECT_EQ(labels[i].alignment, values[i] > 0 ? 3 : 5);
        if (values[i] == 4) {
            EXPECT_NEAR(labels[i].x, values[i] + label_gap, 2 * u.first) << "beyond the end";
        } else if (values[i] > 0) {
            EXPECT_NEAR(labels[i].x + 40 * u.first, right, 3 * u.first) << "just inside the right edge";
        } else {
            EXPECT_NEAR(labels[i].x, left, 3 * u.first) << "just inside the left edge";
        }
        EXPECT_GT(labels[i].y, bars[i].y0);
        EXPECT_LT(labels[i].y, (bars[i].y0 + bars[i].y1) / 2);
    }
    // Each bar coloured by its own value through the colour map.
    m.set(GP_COLOUR, -1);
    m.redraw();
    std::vector<long> fills;
    for (const grec::Call &c : grec::of(GEP_DRAW_RECTANGLE))
        fills.push_back(c.fill.colour);
    ASSERT_EQ(fills.size(), 3u);
}

// Each horizontal bar coloured by its own value through the colour map: on
// a device with a colour map (EPS here, the recorder standing in for its
// driver) the bars' fill colours are the map's entries in the order of
// their values.
TEST_F(Kinds, HorizontalBarsColouredByValue)
{
    GoPrintSettings ps{};
    ps.kind = 2;
    ps.destination = 1;
    snprintf(ps.filename, sizeof ps.filename, "/tmp/vx-hbar-colours-%d.eps", static_cast<int>(getpid()));
    ps.page_width = 8.5;
    ps.page_height = 11;
    ps.left = ps.right = ps.top = ps.bottom = -1;
    ASSERT_EQ(gomain_go_set_device_type(2, &ps, 1), 1);
    {
        const int d =
            gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(4), num(1)}, {num(-2), num(2)}, {num(6), num(3)}}, 1);
        Plain m(6, d, d);
        goprop_go_set_property(m.g, GP_XORIGIN, 0, "0");
        m.set(GP_COLOUR, -1);
        m.redraw();
        std::vector<long> fills;
        for (const grec::Call &c : grec::of(GEP_DRAW_RECTANGLE))
            fills.push_back(c.fill.colour);
        ASSERT_EQ(fills.size(), 3u);
        EXPECT_LT(fills[1], fills[0]) << "-2 below 4";
        EXPECT_LT(fills[0], fills[2]) << "4 below 6";
        EXPECT_GE(fills[1], 0);
    }
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    unlink(ps.filename);
}

TEST_F(Kinds, BarKindsOnBadData)
{
    struct Case {
        const char *what;
        int kind;
        std::vector<std::vector<gokit::Cell>> rows;
        std::string box;
    } cases[] = {
        {"bars of nulls", 5, {{num(1), none()}, {num(2), none()}}, "67/1: There is no y data to draw."},
        {"horizontal bars of nulls", 6, {{none(), num(1)}, {none(), num(2)}}, "67/1: There is no y data to draw."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int d = xy(c.rows);
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Plain m(c.kind, d, d);
        m.redraw();
        EXPECT_EQ(gokit::boxes(), std::vector<std::string>{c.box});
        EXPECT_TRUE(boxes(m.g, 5).empty());
    }
    for (int kind : {5, 6}) {
        SCOPED_TRACE("values that are not numbers, kind " + std::to_string(kind));
        std::vector<std::vector<gokit::Cell>> rows = {{num(1), num(NAN)}, {num(2), num(INFINITY)}, {num(3), num(2)}};
        if (kind == 6)
            for (auto &r : rows)
                std::swap(r[0], r[1]);
        const int d = xy(rows);
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Plain m(kind, d, d);
        gokit::stderr_of([&] { m.redraw(); });
        ASSERT_FALSE(gokit::boxes().empty());
        for (const grec::Call &c : grec::calls())
            for (const grec::Points &p : c.points)
                for (double v : p.values)
                    ASSERT_TRUE(std::isfinite(v)) << grec::slot_names[c.slot];
    }
    {
        SCOPED_TRACE("1001 categories");
        std::vector<std::vector<gokit::Cell>> rows;
        for (int i = 0; i < 1001; i++)
            rows.push_back({num(i), num(1 + i % 7)});
        const int d = xy(rows);
        Plain m(5, d, d);
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.redraw();
        EXPECT_EQ(gokit::boxes(), std::vector<std::string>{"67/20: The axis would need too many divisions."});
        EXPECT_TRUE(boxes(m.g, 5).empty()) << "never scaled: no bars";
    }
}

// One row draws one bar, upright or lying, without a word: from 0 to its
// value, beside its category's label (the recorder's text box is 40 by 10
// device units: its middle half of that past the corner it gets).
TEST_F(Kinds, OneRowDrawsOneBarBesideItsLabel)
{
    for (const int kind : {GK_BAR, GK_HBAR}) {
        SCOPED_TRACE(gokind_name(kind));
        const bool lying = kind == GK_HBAR;
        // Category 3, value 4: vertical bars take the category as x,
        // horizontal ones as y.
        const int d = lying ? xy({{num(4), num(3)}}) : xy({{num(3), num(4)}});
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Made m(kind, d, d);
        m.set(GP_COLOUR, 5, 0);
        m.set(GP_HATCHSTYLE, 1, 0);
        m.set(GP_LABELFONT, 0);
        grec::clear();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<Box> bars = boxes(m.g, 5);
        ASSERT_EQ(bars.size(), 1u);
        const Box &b = bars[0];
        const auto [ux, uy] = unit(m.g);
        const double value_lo = lying ? b.x0 : b.y0, value_hi = lying ? b.x1 : b.y1;
        const double along_lo = lying ? b.y0 : b.x0, along_hi = lying ? b.y1 : b.x1;
        EXPECT_NEAR(value_lo, 0, 1.5 * (lying ? ux : uy)) << "from 0";
        EXPECT_NEAR(value_hi, 4, 1.5 * (lying ? ux : uy)) << "to its value";
        const std::vector<Text> all = texts(m.g);
        // The category axis's label stands before the value axis's 0 (the
        // value axis has a label 3.00 too).
        const auto label = std::find_if(all.begin(), all.end(), [&](const Text &t) {
            return t.text == "3.00" && (lying ? t.x : t.y) < 0;
        });
        ASSERT_NE(label, all.end()) << "its category's label";
        const double middle = lying ? label->y + 5 * uy : label->x + 20 * ux;
        EXPECT_GE(middle, along_lo) << "beside its bar";
        EXPECT_LE(middle, along_hi) << "beside its bar";
    }
}

}  // namespace

namespace {

TEST_F(Kinds, HorizontalBarsRefuseANumberBesideATextWithItsCause)
{
    // DISPLAY BUDGET, DNAME: the names are x, the budgets y.  The bars
    // stand one a name; horizontal bars take their categories from y, so
    // the graph does not become one (the budgets would be the categories
    // and the names the lengths), and the box says why.
    const int d = gokit::load({col(DOZ_T_REAL, 0, 10, "BUDGET"), col(DOZ_T_STRING, 0, 8, "DNAME")},
                              {{num(500), gokit::txt("SALES")}, {num(300), gokit::txt("PLANT")},
                               {num(800), gokit::txt("ADMIN")}});
    ASSERT_EQ(dsmgr_ds_character(d), DS_CH_Y_XOTHER);
    Plain m(5, d, d);
    m.redraw();
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    EXPECT_EQ(boxes(m.g, 5).size(), 3u) << "a bar for each name";
    gokit::boxes().clear();
    dlmess_reset_error_suppression();
    EXPECT_EQ(gostd_std_may_become(m.g, GK_HBAR, 1), 0);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    const std::string &box = gokit::boxes()[0];
    EXPECT_EQ(box.substr(0, 6), "67/40:") << box;
    EXPECT_NE(box.find("\"Horizontal bar\": its data is a number y beside a text or other non-number x"), std::string::npos)
        << box;
    // Dates and times count as numbers: the box names no shape with them,
    // and a number beside a date is drawn, not refused (the box once said
    // horizontal bars refused "a number y beside a text, date or time x").
    EXPECT_EQ(box.find("date"), std::string::npos) << box;
    EXPECT_EQ(box.find("time"), std::string::npos) << box;
    const int dated = gokit::load({col(DOZ_T_REAL, 0, 10, "BUDGET"), col(DOZ_T_DATE, 0, 10, "OPENED")},
                                  {{num(500), gokit::ymd(2001, 3, 1)}, {num(300), gokit::ymd(2002, 5, 9)},
                                   {num(800), gokit::ymd(2003, 7, 4)}});
    EXPECT_NE(dsmgr_ds_character(dated), DS_CH_Y_XOTHER);
    {
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Plain h(5, dated, dated);
        h.redraw();
        EXPECT_EQ(gostd_std_may_become(h.g, GK_HBAR, 1), 1) << (gokit::boxes().empty() ? "" : gokit::boxes()[0]);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    }
    // Names as y beside budgets as x are what horizontal bars draw.
    const int names_y = gokit::load({col(DOZ_T_STRING, 0, 8, "DNAME"), col(DOZ_T_REAL, 0, 10, "BUDGET")},
                                    {{gokit::txt("SALES"), num(500)}, {gokit::txt("PLANT"), num(300)}});
    ASSERT_EQ(dsmgr_ds_character(names_y), DS_CH_YOTHER_X);
    EXPECT_NE(gomain_graph_class[GK_HBAR]->character_mask & DS_CH_YOTHER_X, 0);
}

}  // namespace

namespace {

// Horizontal bars of five kinds of category column, as the graph view
// takes two columns (the first y, the categories, the second x, the
// values): one bar a row, in the rows' order from the bottom, each where
// the y axis writes its row's category, as long as its value.  Budgets as
// categories beside an index stood at their amounts, away from their
// labels, over each other.
TEST_F(Kinds, HorizontalBarsStandAtTheirOwnCategoryLabels)
{
    struct Case {
        const char *what;
        std::vector<gokit::Cell> categories;
        std::vector<double> values;
        std::vector<std::string> labels;  // the y axis's text of each row
        bool text;
    } cases[] = {
        {"budgets beside an index",
         {num(880000), num(640000), num(3100000), num(2400000), num(1250000)},
         {1, 2, 3, 4, 5},
         {"880000.00", "640000.00", "3100000.00", "2400000.00", "1250000.00"},
         false},
        {"an index beside budgets",
         {num(1), num(2), num(3), num(4), num(5)},
         {880000, 640000, 3100000, 2400000, 1250000},
         {"1.00", "2.00", "3.00", "4.00", "5.00"},
         false},
        {"numbers falling", {num(50), num(40), num(30), num(20)}, {1, 2, 3, 4},
         {"50.00", "40.00", "30.00", "20.00"}, false},
        {"a number twice", {num(7), num(7), num(3)}, {5, 6, 7}, {"7.00", "7.00", "3.00"}, false},
        {"names", {gokit::txt("SALES"), gokit::txt("PLANT"), gokit::txt("ADMIN")}, {500, 300, 800},
         {"SALES", "PLANT", "ADMIN"}, true},
        // A row without its value has no bar and no label: the next row's
        // stands where it would have.
        {"names, one without its value",
         {gokit::txt("SALES"), gokit::txt("PLANT"), gokit::txt("ADMIN"), gokit::txt("STORE")},
         {500, NAN, 800, 200},
         {"SALES", "ADMIN", "STORE"},
         true},
        {"names, the last without its value", {gokit::txt("SALES"), gokit::txt("PLANT"), gokit::txt("ADMIN")},
         {500, 300, NAN}, {"SALES", "PLANT"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<gokit::Cell>> rows;
        std::vector<double> drawn;  // the values of the rows that have one
        for (size_t i = 0; i < c.values.size(); i++) {
            rows.push_back({c.categories[i], std::isnan(c.values[i]) ? none() : num(c.values[i])});
            if (!std::isnan(c.values[i]))
                drawn.push_back(c.values[i]);
        }
        const int d = gokit::load({c.text ? col(DOZ_T_STRING, 0, 8) : col(DOZ_T_REAL, 0, 12), col(DOZ_T_REAL, 0, 12)},
                                  rows);
        Made m(GK_HBAR, d, d);
        m.set(GP_COLOUR, 5);
        m.set(GP_HATCHSTYLE, 1);
        m.set(GP_LABELFONT, 0);
        grec::clear();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<Box> bars = boxes(m.g, 5);
        ASSERT_EQ(bars.size(), drawn.size()) << "a bar a row";
        const double s = slot_half(m.g, GO_AXES_CATEGORY_Y);
        ASSERT_GT(s, 0);
        const auto u = unit(m.g);
        const std::vector<Text> written = texts(m.g);
        for (size_t i = 0; i < bars.size(); i++) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            // From 0 to the row's value, above the bar before it.
            EXPECT_NEAR(bars[i].x0, 0, 2 * u.first);
            EXPECT_NEAR(bars[i].x1, drawn[i], 2 * u.first);
            if (i > 0) {
                EXPECT_GE(bars[i].y0, bars[i - 1].y1 - 2 * u.second) << "over the bar before it";
            }
            // The text the axis wrote nearest the bar's middle is its row's,
            // within a quarter of a slot.
            const double middle = (bars[i].y0 + bars[i].y1) / 2;
            const Text *nearest = nullptr;
            for (const Text &t : written)
                if (t.x < bars[i].x0 && (!nearest || std::fabs(t.y - middle) < std::fabs(nearest->y - middle)))
                    nearest = &t;
            ASSERT_NE(nearest, nullptr) << "no label left of the bars";
            EXPECT_EQ(nearest->text, c.labels[i]);
            EXPECT_LT(std::fabs(nearest->y - middle), s / 2);
        }
    }
}

// Vertical bars over number categories: one bar a row, each over the
// label of its own row's number, none over another, as tall as its value.
// Numbers rising by one step stand at their numbers on the axis; others
// (budgets in any order, steps of differing size, a number twice) take a
// slot each in the rows' order, as texts do.
TEST_F(Kinds, BarsStandOverTheirOwnNumberLabels)
{
    struct Case {
        const char *what;
        std::vector<double> x, y;
        std::vector<std::string> labels;
        bool at_numbers;  // each bar at its x on the axis
    } cases[] = {
        {"budgets in the demo's order",
         {880000, 640000, 3100000, 2400000, 1250000},
         {1, 2, 3, 4, 5},
         {"880000.00", "640000.00", "3100000.00", "2400000.00", "1250000.00"},
         false},
        {"rising by steps of differing size", {1, 2, 10}, {4, 5, 6}, {"1.00", "2.00", "10.00"}, false},
        {"falling", {50, 40, 30, 20}, {1, 2, 3, 4}, {"50.00", "40.00", "30.00", "20.00"}, false},
        {"a number twice", {7, 7, 3}, {5, 6, 7}, {"7.00", "7.00", "3.00"}, false},
        {"rising by one step", {1, 2, 3, 4, 5}, {3, 1, 4, 1, 5}, {"1.00", "2.00", "3.00", "4.00", "5.00"}, true},
        {"years", {2001, 2002, 2003}, {7, 8, 9}, {"2001.00", "2002.00", "2003.00"}, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::vector<gokit::Cell>> rows;
        for (size_t i = 0; i < c.x.size(); i++)
            rows.push_back({num(c.y[i]), num(c.x[i])});
        const int d = gokit::load({col(DOZ_T_REAL, 0, 12), col(DOZ_T_REAL, 0, 12)}, rows);
        Made m(GK_BAR, d, d);
        m.set(GP_COLOUR, 5);
        m.set(GP_HATCHSTYLE, 1);
        m.set(GP_LABELFONT, 0);
        goprop_go_set_property(m.g, GP_YORIGIN, 0, "0");
        grec::clear();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<Box> bars = boxes(m.g, 5);
        ASSERT_EQ(bars.size(), c.x.size()) << "a bar a row";
        const double s = slot_half(m.g, GO_AXES_CATEGORY_X);
        ASSERT_GT(s, 0);
        const auto u = unit(m.g);
        const std::vector<Text> written = texts(m.g);
        for (size_t i = 0; i < bars.size(); i++) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            EXPECT_NEAR(bars[i].y0, 0, 2 * u.second);
            EXPECT_NEAR(bars[i].y1, c.y[i], 2 * u.second) << "as tall as its value";
            if (i > 0) {
                EXPECT_GE(bars[i].x0, bars[i - 1].x1 - 2 * u.first) << "right of the bar before it";
            }
            const double middle = (bars[i].x0 + bars[i].x1) / 2;
            if (c.at_numbers) {
                EXPECT_NEAR(middle, c.x[i] + s, s) << "at its number";
            }
            // The text the axis wrote under the bars nearest the bar's
            // middle is its row's, within a quarter of a slot.
            const Text *nearest = nullptr;
            for (const Text &t : written)
                if (t.y < bars[i].y0 && (!nearest || std::fabs(t.x - middle) < std::fabs(nearest->x - middle)))
                    nearest = &t;
            ASSERT_NE(nearest, nullptr) << "no label under the bars";
            EXPECT_EQ(nearest->text, c.labels[i]);
            EXPECT_LT(std::fabs(nearest->x - middle), s / 2);
        }
    }
}

}  // namespace
