// The polar kind on the recording driver: angles by start and orientation,
// the centre offset, the read-out and output in degrees and radians, the
// circles clipped to a zoomed window, the radii, the axes' comments, two
// graphs that each keep their own angles, and bad input.

#include "kindworld.h"

#include "gopolgeo.h"

#include <cmath>
#include <numbers>
#include <string>

namespace {

using gokit::col;
using gokit::none;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;
using kindworld::W;

constexpr double PI = std::numbers::pi;
constexpr int SERIES = 5;
constexpr int AXES = 1;  // the default axis colour

// Rows of (angle in radians, radius).
int polar(const std::vector<std::pair<double, double>> &points)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (const auto &[a, r] : points)
        rows.push_back({num(a), num(r)});
    return kindkit::xy(rows);
}

struct Polar : Made {
    Polar(int first, int last) : Made(7, first, last) { set(GP_COLOUR, SERIES, 0); }
    void redraw()
    {
        grec::clear();
        draw(GO_PROPERTIES);
    }
    void text(int property, const char *value) { goprop_go_set_property(g, property, 0, value); }
    // The read-out at a world point.
    std::string read_at(double x, double y, double out[2])
    {
        const std::array<int, 2> d = kindworld::device(g, x, y);
        const int point[2] = {d[0], d[1]};
        double *values = nullptr;
        char text[GO_LABEL_TEXT] = {};
        EXPECT_EQ(gomain_graph_class[7]->input(g, point, 1, &values, nullptr, nullptr, text), 1);
        EXPECT_NE(values, nullptr);
        if (values) {
            out[0] = values[0];
            out[1] = values[1];
        }
        return text;
    }
};

TEST_F(Kinds, PolarAnglesByStartAndOrientation)
{
    const int d = polar({{0.5, 2}, {2.0, 3}});
    const struct {
        int orient;
        const char *start;
        double start_radians, direct;
    } cases[] = {
        {1, nullptr, 0, 1},
        {0, nullptr, 0, -1},
        {1, "90", PI / 2, 1},
        {0, "90", PI / 2, -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string("theta_orient ") + std::to_string(c.orient) + ", theta_start " +
                     (c.start ? c.start : "unset"));
        Polar m(d, d);
        m.set(GP_THETA_ORIENT, c.orient);
        if (c.start)
            m.text(GP_THETA_START, c.start);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<W> p = kindworld::polyline_points(m.g, SERIES);
        ASSERT_EQ(p.size(), 2u) << "the points drawn as one line";
        const W u = kindworld::unit(m.g);
        const double data[2][2] = {{0.5, 2}, {2.0, 3}};
        for (int i = 0; i < 2; i++) {
            const double a = (data[i][0] + c.start_radians) * c.direct;
            EXPECT_NEAR(p[i].x, data[i][1] * std::cos(a), 2 * u.x) << "point " << i;
            EXPECT_NEAR(p[i].y, data[i][1] * std::sin(a), 2 * u.y) << "point " << i;
        }
    }
}

TEST_F(Kinds, PolarLinesAndMarkers)
{
    const int d = polar({{0, 1}, {1, 2}, {2, 3}});
    const struct {
        int opt;
        size_t polyline, markers, joins;
    } cases[] = {
        {0, 3, 0, 0},  // a line through the points
        {1, 0, 3, 2},  // markers joined by straight lines
        {2, 0, 3, 0},  // markers alone
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opt);
        Polar m(d, d);
        m.set(GP_LINESCAT_OPT, c.opt);
        m.set(GP_MARKERSTYLE, 1);
        m.redraw();
        EXPECT_EQ(kindworld::polyline_points(m.g, SERIES).size(), c.polyline);
        EXPECT_EQ(kindworld::markers(SERIES).size(), c.markers);
        EXPECT_EQ(kindworld::lines(m.g, SERIES).size(), c.joins);
    }
}

TEST_F(Kinds, PolarAngleLabels)
{
    // Five angle labels, each its data angle in degrees, outside the outer
    // circle where that angle points; only for a start angle other than 0
    // or a clockwise orientation (in degrees).
    const int d = polar({{0, 1}, {1, 4}});
    const struct {
        int orient;
        const char *start;
        int radians;
        bool labels;
    } cases[] = {
        {1, nullptr, 0, false}, {1, "0", 0, false}, {1, "90", 0, true}, {0, nullptr, 0, true}, {0, nullptr, 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.orient) + " " + (c.start ? c.start : "unset") + " " + std::to_string(c.radians));
        Polar m(d, d);
        m.set(GP_LABELFONT, 0);  // a device font: the recorder sees the texts
        m.set(GP_THETA_ORIENT, c.orient);
        m.set(GP_POLAR_OUTPUT, c.radians);
        if (c.start)
            m.text(GP_THETA_START, c.start);
        m.redraw();
        const GkPolar p = gk_polar_state(m.g);
        const double outer = gk_polar_outer(m.g);
        int found = 0;
        for (const grec::Call &t : grec::of(GEP_PUT_TEXT)) {
            for (int deg = 0; deg < 360; deg += 72) {
                if (t.text != std::to_string(deg))
                    continue;
                const W at = kindworld::world(m.g, t.points[0].at(0, 0), t.points[0].at(0, 1));
                double x, y;
                from_polar(p, deg * PI / 180, 1, &x, &y);
                // Out at the outer circle, towards its angle (the text's
                // corner sits half a text box beside the point).
                const W u = kindworld::unit(m.g);
                if (std::hypot(at.x, at.y) > outer - 25 * u.x && (at.x * x + at.y * y) / std::hypot(at.x, at.y) > 0.6)
                    found++;
            }
        }
        EXPECT_EQ(found, c.labels ? 5 : 0);
    }
}

// The division and angle labels in the stroke font, with the radius's
// labels wide, at the default size and 1280 x 1024: no two labels meet
// (the x and y labels crowded the centre, both zeros over each other) and
// every label lies inside the canvas.  The box of each label is the bounds
// of its own strokes.
TEST_F(Kinds, PolarLabelsKeepClearOfEachOther)
{
    const int d = polar({{0, 1000}, {1, 4000}, {2, 2500}});
    struct Case {
        const char *what;
        int w, h;
        const char *format;
    } cases[] = {{"600 x 450", 600, 450, "%.2v"}, {"1280 x 1024", 1280, 1024, "%.2v"}, {"whole", 600, 450, "%.0v"}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Polar m(d, d);
        m.g->width = k.w;
        m.g->height = k.h;
        GCloseCanvas(m.g->canvas);
        const int placement[4] = {0, 0, k.w, k.h};
        m.g->canvas = go_open_canvas(nullptr, placement);
        ASSERT_NE(m.g->canvas, nullptr);
        m.set(GP_LABELFONT, 1);
        m.set(GP_THETA_ORIENT, 0);  // clockwise: the angle labels too
        m.text(GP_XLABELFORMAT, k.format);
        m.text(GP_YLABELFORMAT, k.format);
        m.redraw();
        using Box = kindworld::TextBox;
        const std::vector<Box> boxes = kindworld::text_boxes();
        ASSERT_GE(boxes.size(), 8u) << "most labels stay";
        const Box canvas = kindworld::canvas_box(m.g);
        const double cx0 = canvas.x0, cx1 = canvas.x1, cy0 = canvas.y0, cy1 = canvas.y1;
        for (size_t i = 0; i < boxes.size(); i++) {
            const Box &a = boxes[i];
            EXPECT_TRUE(a.x0 >= cx0 && a.x1 <= cx1 && a.y0 >= cy0 && a.y1 <= cy1) << "label " << i << " leaves the canvas";
            for (size_t j = 0; j < i; j++) {
                const Box &b = boxes[j];
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                    << "labels " << j << " and " << i << " meet";
            }
        }
    }
}

TEST_F(Kinds, PolarCentreOffset)
{
    // Radius 2 with an offset of 2 is the middle; radius 1 lies opposite,
    // one unit out; radius 5 three units out on its own side.
    const int d = polar({{0, 2}, {0, 1}, {PI / 2, 5}});
    Polar m(d, d);
    m.text(GP_CENTRE_OFFSET, "2");
    m.redraw();
    const std::vector<W> p = kindworld::polyline_points(m.g, SERIES);
    ASSERT_EQ(p.size(), 3u);
    const W u = kindworld::unit(m.g);
    const W want[3] = {{0, 0}, {-1, 0}, {0, 3}};
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(p[i].x, want[i].x, 2 * u.x) << "point " << i;
        EXPECT_NEAR(p[i].y, want[i].y, 2 * u.y) << "point " << i;
    }
    double v[2];
    const std::string t = m.read_at(0, 3, v);
    EXPECT_NEAR(v[1], 5, 3 * u.y) << "the read-out adds the offset back: " << t;
}

// The device point nearest to the polar point (angle, radius) whose own
// angle lies within 0.3 degrees of `angle`: its world coordinates.
W pixel_near(GoGraph *g, double angle, double radius)
{
    const std::array<int, 2> d = kindworld::device(g, radius * std::cos(angle), radius * std::sin(angle));
    W best{NAN, NAN};
    double off = 1;
    for (int dy = -4; dy <= 4; dy++)
        for (int dx = -4; dx <= 4; dx++) {
            const W w = kindworld::world(g, d[0] + dx, d[1] + dy);
            const double o = std::fabs(std::atan2(w.y, w.x) - angle);
            if (o < off && o < 0.3 * PI / 180) {
                off = o;
                best = w;
            }
        }
    return best;
}

TEST_F(Kinds, PolarReadOutInDegreesAndRadians)
{
    const int d = polar({{0, 1}, {1, 4}});
    Polar m(d, d);
    m.redraw();
    // A point at -0.5 rad, radius about 3.
    const W w = pixel_near(m.g, -0.5, 3);
    ASSERT_FALSE(std::isnan(w.x));
    const double radius = std::hypot(w.x, w.y), angle = std::atan2(w.y, w.x) + 2 * PI;
    for (int radians : {0, 1}) {
        SCOPED_TRACE(radians ? "radians" : "degrees");
        m.set(GP_POLAR_OUTPUT, radians);
        double v[2];
        const std::string t = m.read_at(w.x, w.y, v);
        EXPECT_NEAR(v[0], angle, 1e-3) << "the angle made positive: 2 pi - 0.5";
        EXPECT_NEAR(v[1], radius, 1e-3);
        if (radians) {
            EXPECT_NE(t.find("angle 5.78"), std::string::npos) << t;
            EXPECT_NE(t.find("radians"), std::string::npos) << t;
        } else {
            EXPECT_NE(t.find("angle 331 degrees"), std::string::npos) << t;
        }
        double said = 0;
        ASSERT_EQ(sscanf(t.c_str(), "radius %lf,", &said), 1) << "the radius first: " << t;
        EXPECT_NEAR(said, radius, 0.001);
    }
}

TEST_F(Kinds, PolarOutputFoldsTheAngle)
{
    const int d = polar({{0, 1}, {1, 4}});
    Polar m(d, d);
    m.redraw();
    const struct {
        double angle;
        const char *text;
    } cases[] = {
        {PI, "180"}, {3.5, "-159"}, {-PI / 2, "-90"}, {7.0, "41"}, {0, "0"}, {2 * PI - 0.5, "-29"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.angle);
        double v[3] = {c.angle, 2, 0};
        GoReadout r{0, 0, 0, v};
        char xt[GO_LABEL_TEXT], yt[GO_LABEL_TEXT], zt[GO_LABEL_TEXT];
        ASSERT_EQ(gomain_graph_class[7]->output(m.g, &r, d, xt, yt, zt), 1);
        EXPECT_STREQ(xt, c.text);
        EXPECT_NEAR(v[0], 2 * std::cos(c.angle), 1e-9);
        EXPECT_NEAR(v[1], 2 * std::sin(c.angle), 1e-9);
        EXPECT_EQ(r.count, 2);
    }
}

// The diameters drawn in the axis colour through the middle, reaching the
// outer circle on both sides.
size_t diameters(GoGraph *g, double outer)
{
    const W u = kindworld::unit(g);
    size_t n = 0;
    for (const kindworld::Seg &s : kindworld::lines(g, AXES)) {
        const double ra = std::hypot(s.a.x, s.a.y), rb = std::hypot(s.b.x, s.b.y);
        if (std::fabs(ra - outer) < 3 * u.x && std::fabs(rb - outer) < 3 * u.x &&
            std::fabs(s.a.x + s.b.x) < 3 * u.x && std::fabs(s.a.y + s.b.y) < 3 * u.y)
            n++;
    }
    return n;
}

TEST_F(Kinds, PolarRadialDivisions)
{
    const int d = polar({{0, 1}, {1, 4}});
    for (int n : {1, 3}) {
        SCOPED_TRACE(n);
        Polar m(d, d);
        m.set(GP_NUMRADIALDIVS, n);
        m.set(GP_DRAWAXES, 0, 0);
        m.set(GP_DRAWAXES, 0, 1);
        m.redraw();
        EXPECT_EQ(2 * diameters(m.g, gk_polar_outer(m.g)), static_cast<size_t>(4 * n)) << "4n radii";
    }
}

TEST_F(Kinds, PolarAxesCommentsInOrder)
{
    const int d = polar({{0, 1}, {1, 4}});
    Polar m(d, d);
    m.redraw();
    std::vector<std::string> said;
    for (const grec::Call &c : grec::of(GEP_COMMENT_OUTPUT))
        said.push_back(c.text);
    const std::vector<std::string> want = {"Drawing line Theta=0",       "Drawing line Theta=90",
                                           "Drawing Circular Divisions", "Drawing X Axis Ticks",
                                           "Drawing Y Axis Ticks",       "Drawing Radial Divisions"};
    ASSERT_GE(said.size(), want.size());
    EXPECT_EQ(std::vector<std::string>(said.begin(), said.begin() + 6), want);
}

struct Arc {
    double cx, cy, r, from, extent;  // world centre and radius; degrees
};

std::vector<Arc> arcs(GoGraph *g, bool filled)
{
    std::vector<Arc> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_ARC)) {
        if ((c.fill.style != 0) != filled)
            continue;
        const W a = kindworld::world(g, c.points[0].at(0, 0), c.points[0].at(0, 1)),
                b = kindworld::world(g, c.points[1].at(0, 0), c.points[1].at(0, 1));
        out.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, std::fabs(b.x - a.x) / 2, c.ints[0] / 64.0,
                       c.ints[1] / 64.0});
    }
    return out;
}

TEST_F(Kinds, PolarCirclesClippedToAZoomedWindow)
{
    const int d = polar({{0, 1}, {1, 4}});
    Polar m(d, d);
    m.text(GP_YDIVISION, "1");
    m.redraw();
    // A window from -1 to 5 both ways: circles of radius 1 whole in every
    // quadrant it reaches, radius 2 cut on the left and at the bottom.
    const double c1[2] = {-1, 5}, c2[2] = {5, -1};
    ASSERT_EQ(gomain_graph_class[7]->zoom(m.g, c1, c2, nullptr, 1), 1);
    m.g->zoomed = 1;
    grec::clear();
    m.draw(GO_ZOOM);
    struct Want {
        double r, from, extent;
    } want[] = {
        {1, 0, 90}, {1, 90, 90}, {1, 180, 90}, {1, 270, 90},  // radius 1 within the window
        {2, 0, 90}, {2, 90, 30}, {2, 330, 30},  // 2: cut at x = -1 and y = -1, none between
    };
    const std::vector<Arc> got = arcs(m.g, false);
    for (const Want &w : want) {
        bool found = false;
        for (const Arc &a : got)
            found = found || (std::fabs(a.r - w.r) < 0.05 && std::fabs(a.from - w.from) < 0.1 &&
                              std::fabs(a.extent - w.extent) < 0.1);
        EXPECT_TRUE(found) << "radius " << w.r << " from " << w.from << " over " << w.extent;
    }
    for (const Arc &a : got)
        if (std::fabs(a.r - 2) < 0.05) {
            EXPECT_FALSE(a.from < 180 && a.from + a.extent > 120.1) << "no arc of radius 2 past x = -1";
            EXPECT_FALSE(a.from >= 180 && a.from < 330 - 0.1) << "nor below y = -1";
        }
}

TEST_F(Kinds, PolarOverlaysAreArcsAndTheDefaultsComeBack)
{
    const int d = polar({{0, 1}, {1, 4}, {2, 2}});
    {
        Polar m(d, d);
        m.set(GP_OVERLAYON, 1, 0);  // the minimum: radius 1 from angle 0 to 2
        m.redraw();
        bool found = false;
        for (const Arc &a : arcs(m.g, false))
            found = found || (std::fabs(a.r - 1) < 0.05 && std::fabs(a.from) < 0.1 &&
                              std::fabs(a.extent - 2 * 180 / PI) < 0.1);
        EXPECT_TRUE(found) << "the constant overlay as an arc";
    }
    // A line graph afterwards draws its overlays as straight lines again.
    kindkit::Made line(0, d, d);
    line.set(GP_OVERLAYON, 1, 0);
    grec::clear();
    line.draw(GO_PROPERTIES);
    EXPECT_EQ(grec::count(GEP_DRAW_ARC), 0);
    const std::vector<kindworld::Seg> l = kindworld::lines(line.g, 4);  // the first overlay's colour
    ASSERT_FALSE(l.empty());
    EXPECT_NEAR(l.front().a.y, 1, 0.05);
    EXPECT_NEAR(l.front().b.y, 1, 0.05);
}

TEST_F(Kinds, TwoPolarGraphsEachReadOutTheirOwn)
{
    const int d = polar({{0, 1}, {1, 4}});
    Polar a(d, d), b(d, d);
    b.text(GP_THETA_START, "90");
    b.set(GP_THETA_ORIENT, 0);
    b.text(GP_CENTRE_OFFSET, "1");
    a.redraw();
    b.redraw();  // drawn last
    const W u = kindworld::unit(a.g);
    double v[2];
    // Angle 1 rad, radius 3 on graph a: at (3 cos 1, 3 sin 1).
    a.read_at(3 * std::cos(1.0), 3 * std::sin(1.0), v);
    EXPECT_NEAR(v[0], 1.0, 0.02);
    EXPECT_NEAR(v[1], 3.0, 3 * u.x);
    double out[3] = {1.0, 3.0, 0};
    GoReadout r{0, 0, 0, out};
    char xt[GO_LABEL_TEXT], yt[GO_LABEL_TEXT], zt[GO_LABEL_TEXT];
    ASSERT_EQ(gomain_graph_class[7]->output(a.g, &r, d, xt, yt, zt), 1);
    EXPECT_NEAR(out[0], 3 * std::cos(1.0), 1e-9) << "graph a's own start, orientation and offset";
    EXPECT_NEAR(out[1], 3 * std::sin(1.0), 1e-9);
    // The same point on graph b: its own angle (clockwise from 90 degrees)
    // and radius (offset 1).
    b.read_at(2 * std::cos(-(1.0 + PI / 2)), 2 * std::sin(-(1.0 + PI / 2)), v);
    EXPECT_NEAR(v[1], 3.0, 3 * u.x);
    EXPECT_NEAR(std::fmod(v[0] + 2 * PI, 2 * PI), 1.0, 0.02);
}

TEST_F(Kinds, PolarBadInput)
{
    {
        SCOPED_TRACE("all values missing");
        const int nulls = kindkit::xy({{num(1), none()}, {num(2), none()}});
        Polar m(nulls, nulls);
        m.redraw();
        ASSERT_FALSE(gokit::boxes().empty());
        EXPECT_EQ(gokit::boxes().front().rfind("67/1:", 0), 0u) << gokit::boxes().front();
        EXPECT_TRUE(kindworld::polyline_points(m.g, SERIES).empty());
    }
    gokit::boxes().clear();
    {
        SCOPED_TRACE("one row: one point");
        const int d = polar({{1, 2}});
        Polar m(d, d);
        m.set(GP_LINESCAT_OPT, 2);  // markers
        m.set(GP_MARKERSTYLE, 1);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        EXPECT_EQ(kindworld::markers(SERIES).size(), 1u);
    }
    {
        SCOPED_TRACE("logarithmic axes: said, and drawn linear");
        const int d = polar({{0, 1}, {1, 4}});
        for (int p : {GP_YLOGARITHMIC, GP_XLOGARITHMIC}) {
            gokit::boxes().clear();
            Polar m(d, d);
            m.set(p, 1);
            m.redraw();
            ASSERT_FALSE(gokit::boxes().empty());
            EXPECT_EQ(gokit::boxes().front().rfind("67/16:", 0), 0u) << gokit::boxes().front();
            EXPECT_EQ(m.g->yblock.scale.type, SCALE_LINEAR);
            EXPECT_EQ(kindworld::polyline_points(m.g, SERIES).size(), 2u);
        }
    }
}

}  // namespace
