// The pie kind on the recording driver: which rows make slices, their
// angles, colours and labels, the room the labels take, pulled-out
// slices, invalid settings and values that cannot be slices.

#include "kindworld.h"

#include "gopolgeo.h"

#include <cmath>
#include <numbers>
#include <set>
#include <string>

namespace {

using gokit::col;
using gokit::none;
using gokit::num;
using gokit::txt;
using kindkit::Kinds;
using kindkit::Made;
using kindworld::W;

constexpr double PI = std::numbers::pi;

// Rows of (label, value); a missing value as NAN.
int slices(const std::vector<std::pair<std::string, double>> &rows)
{
    std::vector<std::vector<gokit::Cell>> cells;
    for (const auto &[label, v] : rows)
        cells.push_back({txt(label), std::isnan(v) ? none() : num(v)});
    return gokit::load({col(DOZ_T_STRING, 0, 16), col(DOZ_T_REAL, 0, 14)}, cells, 1);
}

int values(const std::vector<double> &v)
{
    std::vector<std::pair<std::string, double>> rows;
    for (size_t i = 0; i < v.size(); i++)
        rows.push_back({"S" + std::to_string(i), v[i]});
    return slices(rows);
}

struct Pie : Made {
    explicit Pie(int d) : Made(21, d, d)
    {
        set(GP_PIE_LABEL, 0);
        set(GP_LABELFONT, 0);  // a device font: the recorder sees the texts
    }
    void redraw()
    {
        grec::clear();
        draw(GO_PROPERTIES);
    }
    double outer() { return gk_polar_outer(g); }
};

struct Arc {
    double cx, cy, r, from, extent;  // world centre and radius; degrees
    long colour, style, hatch;
};

// The slices drawn: the filled arcs.
std::vector<Arc> filled(GoGraph *g)
{
    std::vector<Arc> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_ARC)) {
        if (c.fill.style == 0)
            continue;
        const W a = kindworld::world(g, c.points[0].at(0, 0), c.points[0].at(0, 1)),
                b = kindworld::world(g, c.points[1].at(0, 0), c.points[1].at(0, 1));
        out.push_back({(a.x + b.x) / 2, (a.y + b.y) / 2, std::fabs(b.x - a.x) / 2, c.ints[0] / 64.0,
                       c.ints[1] / 64.0, c.fill.colour, c.fill.style, c.fill.hatch});
    }
    return out;
}

std::vector<grec::Call> texts()
{
    std::vector<grec::Call> out;
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT))
        if (!c.text.empty())
            out.push_back(c);
    return out;
}

TEST_F(Kinds, PieSlicesOfTheFirstHundredRows)
{
    // 104 rows, two of them missing within the first hundred: the first
    // hundred present ones make the slices.
    std::vector<double> v(104, 1.0);
    v[3] = NAN;
    v[50] = NAN;
    v[103] = 1000;  // past the hundredth slice: not in the total
    Pie m(values(v));
    m.redraw();
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const std::vector<Arc> a = filled(m.g);
    ASSERT_EQ(a.size(), 100u);
    double from = 360;
    for (const Arc &s : a) {
        EXPECT_NEAR(s.extent, 3.6, 0.05) << "one hundredth of the turn each";
        EXPECT_NEAR(s.from + s.extent, from, 0.05) << "clockwise, each from the last one's end";
        from = s.from;
    }
    EXPECT_NEAR(from, 0, 0.05);
}

TEST_F(Kinds, PieOfOneRowIsAWholeCircle)
{
    Pie m(slices({{"Alone", 7}}));
    m.set(GP_PIE_LABEL, 4);
    m.redraw();
    const std::vector<Arc> a = filled(m.g);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_NEAR(a[0].extent, 360, 0.05);
    const W u = kindworld::unit(m.g);
    EXPECT_NEAR(a[0].cx, 0, 2 * u.x);
    EXPECT_NEAR(a[0].cy, 0, 2 * u.y);
    EXPECT_TRUE(kindworld::lines(m.g, a[0].colour).empty()) << "no radii on a whole circle";
    const std::vector<grec::Call> t = texts();
    ASSERT_EQ(t.size(), 1u);
    EXPECT_EQ(t[0].text, "Alone");
    const W at = kindworld::world(m.g, t[0].points[0].at(0, 0), t[0].points[0].at(0, 1));
    EXPECT_NEAR(std::atan2(at.y, at.x), PI / 4, 0.02) << "labelled at 45 degrees";
    EXPECT_NEAR(std::hypot(at.x, at.y), 1.1 * a[0].r, 0.02 * a[0].r);
}

TEST_F(Kinds, PieColoursSkipMultiplesOfTwenty)
{
    Pie m(values(std::vector<double>(40, 1.0)));
    m.set(GP_COLOUR, 0, 0);  // the cycle starts on colour 0: moved on to 1
    m.redraw();
    const std::vector<Arc> a = filled(m.g);
    ASSERT_EQ(a.size(), 40u);
    EXPECT_EQ(a[0].colour, 1);
    std::set<long> used;
    for (size_t i = 0; i < a.size(); i++) {
        EXPECT_NE(a[i].colour % 20, 0) << "slice " << i;
        if (i > 0) {
            EXPECT_NE(a[i].colour, 1) << "the start colour once only, slice " << i;
            EXPECT_NE(a[i].colour, a[i - 1].colour) << "slice " << i;
        }
        used.insert(a[i].colour);
    }
    EXPECT_GT(used.size(), 10u);
    // One colour for all, and hatches in turn.
    m.set(GP_PIE_COLOUR, 0);
    m.set(GP_PIE_STYLE, 1);
    m.set(GP_COLOUR, 4, 0);
    m.redraw();
    std::set<long> hatches;
    for (const Arc &s : filled(m.g)) {
        EXPECT_EQ(s.colour, 4);
        EXPECT_EQ(s.style, 2) << "hatched";
        hatches.insert(s.hatch);
    }
    EXPECT_GT(hatches.size(), 1u);
}

TEST_F(Kinds, PieLabelTexts)
{
    const int d = slices({{"A", 1}, {"B", 3}});
    const char *want[8][2] = {
        {nullptr, nullptr},          {"25.00%", "75.00%"},         {"1.0", "3.0"},
        {"1.0   25.00%", "3.0   75.00%"}, {"A", "B"},               {"A   25.00%", "B   75.00%"},
        {"A 1.0", "B 3.0"},          {"A 1.0   25.00%", "B 3.0   75.00%"},
    };
    for (int label = 0; label < 8; label++) {
        SCOPED_TRACE(label);
        Pie m(d);
        m.set(GP_PIE_LABEL, label);
        goprop_go_set_property(m.g, GP_XLABELFORMAT, 0, "%4.1v");
        m.redraw();
        const std::vector<grec::Call> t = texts();
        if (!want[label][0]) {
            EXPECT_TRUE(t.empty());
            continue;
        }
        ASSERT_EQ(t.size(), 2u);
        EXPECT_EQ(t[0].text, want[label][0]);
        EXPECT_EQ(t[1].text, want[label][1]);
    }
}

TEST_F(Kinds, PieLabelsKeepTheirFormats)
{
    // The value by the x label format, the text by the y one.
    Pie m(slices({{"A", 1}, {"B", 3}}));
    m.set(GP_PIE_LABEL, 6);
    goprop_go_set_property(m.g, GP_XLABELFORMAT, 0, "%6.2v");
    goprop_go_set_property(m.g, GP_YLABELFORMAT, 0, "<%v>");
    m.redraw();
    const std::vector<grec::Call> t = texts();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "<A> 1.00");
    EXPECT_EQ(t[1].text, "<B> 3.00");
}

TEST_F(Kinds, PieLabelRoomAndAlignment)
{
    // The pie's radius against the outer one by the room of the labels.
    const struct {
        int label;
        double value, ratio;
    } cases[] = {
        {0, 1, 0.95},
        {1, 123456789012.5, 0.60},
        {2, 1, 0.60},
        {2, 123456789012.5, 0.56},  // "%f" of it is 19 wide
        {3, 123456789012.5, 0.51},  // and 5 more with the percentage
        {4, 1, 0.60},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.label) + " " + std::to_string(c.value));
        Pie m(values({c.value}));
        m.set(GP_PIE_LABEL, c.label);
        m.redraw();
        const std::vector<Arc> a = filled(m.g);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_NEAR(a[0].r / m.outer(), c.ratio, 0.005);
    }
    {
        // Labels wider than the room: the pie keeps a tenth of the radius.
        const std::string wide(90, 'W');
        const int d = gokit::load({col(DOZ_T_STRING, 0, 100), col(DOZ_T_REAL, 0, 14)}, {{txt(wide), num(2)}}, 1);
        Pie m(d);
        m.set(GP_PIE_LABEL, 4);
        m.redraw();
        const std::vector<Arc> a = filled(m.g);
        ASSERT_EQ(a.size(), 1u);
        EXPECT_NEAR(a[0].r / m.outer(), 0.1, 0.005);
        ASSERT_EQ(texts().size(), 1u);
        const std::string shown = texts()[0].text;
        EXPECT_LE(shown.size(), 80u) << "a label of 80 characters at most";
        EXPECT_GE(shown.size(), 70u);
        EXPECT_EQ(wide.compare(0, shown.size(), shown), 0) << shown;
    }
    // Twelve equal slices, one middle in each 30-degree sector (345, 315,
    // ... 15 degrees): each label aligned to lie away from the pie, those
    // straight up and down centred and further out.
    Pie m(values(std::vector<double>(12, 1.0)));
    m.set(GP_PIE_LABEL, 1);
    m.redraw();
    const std::vector<grec::Call> t = texts();
    ASSERT_EQ(t.size(), 12u);
    const int alignment[12] = {0, 0, 0, 4, 2, 2, 8, 8, 8, 4, 6, 6};
    const double r = filled(m.g).at(0).r;
    for (int i = 0; i < 12; i++) {
        const double middle = 345 - 30 * i;
        SCOPED_TRACE(middle);
        EXPECT_EQ(t[i].text_modes.alignment, alignment[i]);
        const W at = kindworld::world(m.g, t[i].points[0].at(0, 0), t[i].points[0].at(0, 1));
        double deg = std::atan2(at.y, at.x) * 180 / PI;
        deg = deg < 0 ? deg + 360 : deg;
        EXPECT_NEAR(deg, middle, 20) << "the text's corner beside its point";
        EXPECT_GT(std::hypot(at.x, at.y), r) << "outside the pie";
    }
    // The labels come after every slice: none is painted over.
    const std::vector<grec::Call> &all = grec::calls();
    size_t last_arc = 0, first_text = all.size();
    for (size_t i = 0; i < all.size(); i++) {
        if (all[i].slot == GEP_DRAW_ARC && all[i].fill.style != 0)
            last_arc = i;
        if (all[i].slot == GEP_PUT_TEXT && first_text == all.size())
            first_text = i;
    }
    EXPECT_LT(last_arc, first_text);
}

// Narrow slices side by side with long labels in the stroke font, on
// canvases of 640 x 480 and 1280 x 1024, plain and pulled out: no label
// meets another or the pie, and every label lies inside the canvas (the
// labels of neighbouring narrow slices ran into each other and into the
// slices).  The box of each label is the bounds of its own strokes.
TEST_F(Kinds, PieLabelsMeetNeitherEachOtherNorThePie)
{
    const int d = slices({{"Administration", 40}, {"Quality", 1}, {"Research", 1}, {"Sales", 1},
                          {"Marketing", 1}, {"Support", 30}, {"Legal", 1}, {"Facilities", 1}, {"Training", 24}});
    struct Case {
        const char *what;
        int w, h, explode;
    } cases[] = {{"640 x 480", 640, 480, 0},
                 {"640 x 480, pulled out", 640, 480, 1},
                 {"1280 x 1024", 1280, 1024, 0}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        Pie m(d);
        m.g->width = k.w;
        m.g->height = k.h;
        GCloseCanvas(m.g->canvas);
        const int placement[4] = {0, 0, k.w, k.h};
        m.g->canvas = go_open_canvas(nullptr, placement);
        ASSERT_NE(m.g->canvas, nullptr);
        m.set(GP_LABELFONT, 1);
        m.set(GP_PIE_LABEL, 7);
        m.set(GP_PIE_EXPLODE, k.explode);
        m.redraw();
        const double r = filled(m.g).at(0).r;
        using Box = kindworld::TextBox;
        const std::vector<Box> boxes = kindworld::text_boxes();
        ASSERT_GE(boxes.size(), 3u) << "the wide slices keep their labels";
        const Box canvas = kindworld::canvas_box(m.g);
        const double cx0 = canvas.x0, cx1 = canvas.x1, cy0 = canvas.y0, cy1 = canvas.y1;
        for (size_t i = 0; i < boxes.size(); i++) {
            const Box &a = boxes[i];
            EXPECT_TRUE(a.x0 >= cx0 && a.x1 <= cx1 && a.y0 >= cy0 && a.y1 <= cy1) << "label " << i << " leaves the canvas";
            // The box's nearest point to the pie's centre, in world units.
            const W p = kindworld::world(m.g, a.x0, a.y0), q = kindworld::world(m.g, a.x1, a.y1);
            const double nx = std::clamp(0.0, std::min(p.x, q.x), std::max(p.x, q.x)),
                         ny = std::clamp(0.0, std::min(p.y, q.y), std::max(p.y, q.y));
            EXPECT_GT(std::hypot(nx, ny), r) << "label " << i << " runs into the pie";
            for (size_t j = 0; j < i; j++) {
                const Box &b = boxes[j];
                EXPECT_FALSE(a.x0 < b.x1 && b.x0 < a.x1 && a.y0 < b.y1 && b.y0 < a.y1)
                    << "labels " << j << " and " << i << " meet";
            }
        }
    }
}

TEST_F(Kinds, PieSlicesPulledOut)
{
    Pie m(values({1, 3}));
    m.set(GP_PIE_EXPLODE, 1);
    m.redraw();
    const std::vector<Arc> a = filled(m.g);
    ASSERT_EQ(a.size(), 2u);
    const double r = m.outer();  // no labels: r is the outer radius
    // The middles 315 and 135 degrees turned by 10 towards the horizontal.
    const double apex[2] = {325, 125};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(a[i].r, 0.9 * r, 0.01 * r);
        EXPECT_NEAR(a[i].cx, 0.1 * r * std::cos(apex[i] * PI / 180), 0.01 * r);
        EXPECT_NEAR(a[i].cy, 0.1 * r * std::sin(apex[i] * PI / 180), 0.01 * r);
        // Its two radii from the apex.
        const std::vector<kindworld::Seg> l = kindworld::lines(m.g, a[i].colour);
        ASSERT_EQ(l.size(), 2u);
        for (const kindworld::Seg &s : l) {
            EXPECT_NEAR(s.a.x, a[i].cx, 0.01 * r);
            EXPECT_NEAR(std::hypot(s.b.x - s.a.x, s.b.y - s.a.y), 0.9 * r, 0.01 * r);
        }
    }
}

TEST_F(Kinds, PieInvalidSettingsAreSaidAndDrawn)
{
    const int d = values({1, 3});
    Pie m(d);
    // Past the checks, as a format file of another version may hold them.
    m.format.pie_explode = 2;
    m.format.pie_colour = 5;
    m.format.pie_style = 7;
    m.format.pie_label = 9;
    const std::string err = gokit::stderr_of([&] { m.redraw(); });
    for (const char *line : {"Error! GoPie. Invalid pie_slice value 2\n", "Error! GoPie. Invalid pie_colour value 5\n",
                             "Error! GoPie. Invalid pie_style value 7\n", "Error! GoPie. Invalid pie_label value 9\n"})
        EXPECT_NE(err.find(line), std::string::npos) << line << err;
    const std::vector<Arc> a = filled(m.g);
    ASSERT_EQ(a.size(), 2u) << "drawn as with each setting 0";
    EXPECT_NEAR(a[0].extent, 90, 0.05);
    EXPECT_NEAR(a[0].r, 0.95 * m.outer(), 0.01 * m.outer());
    EXPECT_EQ(a[0].colour, a[1].colour);
    EXPECT_EQ(a[0].style, 1) << "solid";
    EXPECT_TRUE(texts().empty());
    // Explosion 2 and 3 pass the check; the values still make the total.
    m.format.pie_colour = m.format.pie_style = m.format.pie_label = 0;
    for (int explode : {2, 3}) {
        m.set(GP_PIE_EXPLODE, explode);
        EXPECT_EQ(m.format.pie_explode, explode);
        gokit::stderr_of([&] { m.redraw(); });
        EXPECT_EQ(filled(m.g).size(), 2u) << explode;
    }
}

TEST_F(Kinds, PieValuesThatCannotBeSlices)
{
    {
        SCOPED_TRACE("negative values left out, said once");
        Pie m(values({-5, 1, -1, 3}));
        m.redraw();
        ASSERT_EQ(gokit::boxes().size(), 1u);
        EXPECT_EQ(gokit::boxes().front().rfind("67/28:", 0), 0u) << gokit::boxes().front();
        const std::vector<Arc> a = filled(m.g);
        ASSERT_EQ(a.size(), 2u);
        EXPECT_NEAR(a[0].extent, 90, 0.05);
        EXPECT_NEAR(a[1].extent, 270, 0.05);
    }
    gokit::boxes().clear();
    {
        SCOPED_TRACE("all values 0: nothing drawn");
        Pie m(values({0, 0, 0}));
        m.redraw();
        EXPECT_TRUE(filled(m.g).empty());
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    }
    {
        SCOPED_TRACE("all values missing");
        Pie m(values({NAN, NAN}));
        m.redraw();
        ASSERT_FALSE(gokit::boxes().empty());
        EXPECT_EQ(gokit::boxes().front().rfind("67/1:", 0), 0u) << gokit::boxes().front();
        EXPECT_TRUE(filled(m.g).empty());
    }
}

TEST_F(Kinds, PieReadOut)
{
    Pie m(values({1, 3}));
    m.redraw();
    const double r = m.outer() / 2;
    const std::array<int, 2> at = kindworld::device(m.g, r * std::cos(-0.5), r * std::sin(-0.5));
    const W w = kindworld::world(m.g, at[0], at[1]);
    const int point[2] = {at[0], at[1]};
    double *v = nullptr;
    char text[GO_LABEL_TEXT] = {};
    ASSERT_EQ(gomain_graph_class[21]->input(m.g, point, 1, &v, nullptr, nullptr, text), 1);
    ASSERT_NE(v, nullptr);
    const double angle = std::atan2(w.y, w.x) + 2 * PI;
    EXPECT_NEAR(v[0], angle, 1e-3);
    EXPECT_NEAR(v[1], std::hypot(w.x, w.y), 1e-3);
    char degrees[32];
    snprintf(degrees, sizeof degrees, "angle %ld degrees", gk_whole_degrees(angle));
    EXPECT_NE(std::string(text).find(degrees), std::string::npos) << text;
}

}  // namespace
