// The box kind on the recording driver: groups of equal x, the box limits
// and percentiles, the tails, outliers, the boxes' places, x labels, the
// line through the means, overlays, and data it refuses.

#include "kindworld.h"

#include "gotvar.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <unistd.h>

namespace {

using gokit::col;
using gokit::none;
using gokit::num;
using gokit::txt;
using kindkit::Kinds;
using kindkit::Made;
using kindworld::W;

// The colour of series 0 in every graph here; Drawn, kindworld::lines and kindworld::markers pick
// out that series' calls by this colour.
constexpr int SERIES = 5;

// (x, y) rows with numeric x, x first.
int pairs(const std::vector<std::pair<double, double>> &rows)
{
    // Every row is two reals, x first, so each distinct run of equal x becomes one group. The
    // dataset number returned is what the tests pass to a graph as its first and last dataset.
    std::vector<std::vector<gokit::Cell>> r;
    for (const auto &[x, y] : rows)
        r.push_back({num(x), num(y)});
    return gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, r, 1);
}

// (text, y) rows, as DISPLAY SALARY, JOB makes.
int named(const std::vector<std::pair<std::string, double>> &rows)
{
    // The x column is a text of width 12, so groups form on equal texts just as they do on equal
    // numbers.
    std::vector<std::vector<gokit::Cell>> r;
    for (const auto &[x, y] : rows)
        r.push_back({txt(x), num(y)});
    return gokit::load({col(DOZ_T_STRING, 0, 12), col(DOZ_T_REAL)}, r, 1);
}

// One group of the values 1..n at x = 1.
int one_group(std::vector<double> v)
{
    // All rows sit at x = 1, so the box kind sees a single run and one group holding every value
    // of v in the given order.
    std::vector<std::pair<double, double>> rows;
    for (double y : v)
        rows.push_back({1, y});
    return pairs(rows);
}

// A graph of kind 18, series 0 in colour SERIES, and its labels in a device font so that
// GEP_PUT_TEXT calls carry the label texts.
struct Boxes : Made {
    Boxes(int first, int last) : Made(18, first, last)
    {
        set(GP_COLOUR, SERIES, 0);
        set(GP_LABELFONT, 0);  // a device font: the recorder sees the texts
    }
    // Sets property 0 of the graph from a text, for the properties given as expressions, such as
    // limits and axis ends.
    void text(int property, const char *value) { goprop_go_set_property(g, property, 0, value); }
    void redraw()
    {
        // The recorder, the message boxes and the error suppression are cleared before the draw,
        // so the reads that follow see only this draw's calls and messages, and a message already
        // shown is not held back.
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        draw(GO_PROPERTIES);
    }
    std::string value_of(const char *name)
    {
        // skip_text_eval_errors is raised only around the evaluation of "[name]" and is lowered
        // right after it.
        skip_text_eval_errors = 1;
        std::string v = goprop_eval_text(g, (std::string("[") + name + "]").c_str());
        skip_text_eval_errors = 0;
        return v;
    }
};

// The series' lines read back: horizontal ones (x from, x to, y) and
// vertical ones (x, y from, y to), rounded to the device's precision.
struct Drawn {
    struct H {
        double x0, x1, y;
    };
    struct V {
        double x, y0, y1;
    };
    std::vector<H> across;
    std::vector<V> up;
    // One device unit in world coordinates, read once from the graph; every match below allows two
    // of these units.
    W unit{};
    explicit Drawn(GoGraph *g, int colour = SERIES)
    {
        unit = kindworld::unit(g);
        for (const kindworld::Seg &s : kindworld::lines(g, colour)) {
            // A segment whose ends differ in y by one unit or less counts as across and keeps the
            // y of its first end. Any other segment counts as up. The ends are sorted, so the
            // drawing direction does not matter.
            if (std::fabs(s.a.y - s.b.y) <= unit.y)
                across.push_back({std::min(s.a.x, s.b.x), std::max(s.a.x, s.b.x), s.a.y});
            else
                up.push_back({s.a.x, std::min(s.a.y, s.b.y), std::max(s.a.y, s.b.y)});
        }
    }
    bool has_across(double x0, double x1, double y) const
    {
        // Both ends are compared, not just overlap, so a longer line at the same height is not
        // mistaken for a box edge.
        return std::any_of(across.begin(), across.end(), [&](const H &h) {
            return std::fabs(h.x0 - x0) <= 2 * unit.x && std::fabs(h.x1 - x1) <= 2 * unit.x &&
                   std::fabs(h.y - y) <= 2 * unit.y;
        });
    }
    bool has_up(double x, double y0, double y1) const
    {
        return std::any_of(up.begin(), up.end(), [&](const V &v) {
            return std::fabs(v.x - x) <= 2 * unit.x && std::fabs(v.y0 - y0) <= 2 * unit.y &&
                   std::fabs(v.y1 - y1) <= 2 * unit.y;
        });
    }
};

TEST_F(Kinds, BoxGroupsAreRunsOfEqualX)
{
    struct Case {
        const char *what;
        int dataset;
        std::vector<size_t> counts;
    } cases[] = {
        {"numbers", pairs({{1, 5}, {1, 6}, {2, 7}, {2, 8}, {1, 9}}), {2, 2, 1}},
        {"texts", named({{"a", 5}, {"a", 6}, {"b", 7}, {"a", 8}}), {2, 1, 1}},
        {"missing and not-a-number values left out", pairs({{1, 5}, {1, NAN}, {2, 7}, {2, -9999}, {3, 1}}),
         {1, 1, 1}},
    };
    // Runs are not merged: in "numbers" x goes 1,1,2,2,1, which gives groups of 2, 2 and 1. In the
    // third case the NaN and the -9999 rows are dropped, leaving one value at each of x = 1, 2, 3.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Boxes m(c.dataset, c.dataset);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<GoBoxGroup> groups = gobox_statistics(m.g, c.dataset);
        ASSERT_EQ(groups.size(), c.counts.size());
        for (size_t i = 0; i < groups.size(); i++)
            EXPECT_EQ(groups[i].values.size(), c.counts[i]) << "group " << i;
        // The x axis is counted in group slots, from 0 to the number of groups, whatever the x
        // values are.
        double x0 = 0, x1 = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &x0);
        scale_GetLastDiv(&m.g->xblock.scale, &x1);
        EXPECT_EQ(x0, 0);
        EXPECT_EQ(x1, static_cast<double>(groups.size())) << "one slot a group";
    }
    // Statistics of one group.
    const int d = one_group({2, 4, 4, 4, 5, 5, 7, 9});
    Boxes m(d, d);
    const std::vector<GoBoxGroup> g = gobox_statistics(m.g, d);
    ASSERT_EQ(g.size(), 1u);
    EXPECT_EQ(g[0].mean, 5);
    EXPECT_EQ(g[0].sd, 2);
    EXPECT_EQ(g[0].se, 2 / std::sqrt(8.0));
    EXPECT_EQ(g[0].minimum, 2);
    EXPECT_EQ(g[0].maximum, 9);
    EXPECT_TRUE(std::is_sorted(g[0].values.begin(), g[0].values.end()));
}

TEST_F(Kinds, BoxPercentiles)
{
    struct Case {
        std::vector<double> values;
        double p, lower, upper;
    } cases[] = {
        {{8, 1, 7, 2, 6, 3, 5, 4}, 25, 2, 7},     // the second value from each end
        {{3, 1, 2}, 25, 1, 3},                    // three values: not minimum to median
        {{1, 2}, 37.5, 1, 2},                     // the edges either side of the median
        {{8, 1, 7, 2, 6, 3, 5, 4}, 50, 4.5, 4.5}, // an even group's median
        {{8, 1, 7, 2, 6, 3, 5, 4}, 75, 4.5, 4.5}, // 50 or more: the median
        {{5, 1, 4, 2, 3}, 60, 3, 3},
        {{8, 1, 7, 2, 6, 3, 5, 4}, 0, 1, 8},      // the minimum and maximum
        {{5, 1, 4, 2, 3}, 5, 1, 5},               // a rank below 1: the first value
        {{7}, 10, 7, 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("p " + std::to_string(c.p) + " of " + std::to_string(c.values.size()));
        const int d = one_group(c.values);
        // The statistics come straight from the data, with no draw. The expected edges do not
        // depend on input order, since each group's values come back sorted.
        Made m(18, d, d);
        const std::vector<GoBoxGroup> g = gobox_statistics(m.g, d);
        ASSERT_EQ(g.size(), 1u);
        double lower = -1, upper = -1;
        gobox_get_percentiles(g[0], c.p, &lower, &upper);
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
}

TEST_F(Kinds, BoxPercentilesAreSymmetricAboutTheMedian)
{
    // Uneven gaps, so that a box off by one rank on either side shows.
    for (int n = 1; n <= 20; n++) {
        std::vector<double> y;
        for (int i = 0; i < n; i++)
            y.push_back((i * 7) % n + 0.001 * i * i);
        std::vector<double> minus;
        for (double v : y)
            minus.push_back(-v);
        std::vector<double> sorted = y;
        std::sort(sorted.begin(), sorted.end());
        // The median is the middle value for odd n and the mean of the two middle values for even
        // n.
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        // The same values negated make a mirrored group. If the box is off by one rank on one side
        // only, that shows up as lo ≠ -mhi.
        const int dy = one_group(y), dm = one_group(minus);
        Made my(18, dy, dy), mm(18, dm, dm);
        const std::vector<GoBoxGroup> gy = gobox_statistics(my.g, dy), gm = gobox_statistics(mm.g, dm);
        ASSERT_EQ(gy.size(), 1u);
        ASSERT_EQ(gm.size(), 1u);
        for (double p : {5.0, 10.0, 25.0, 37.5}) {
            SCOPED_TRACE("p " + std::to_string(p) + " of " + std::to_string(n));
            double lo = 0, hi = 0, mlo = 0, mhi = 0;
            gobox_get_percentiles(gy[0], p, &lo, &hi);
            gobox_get_percentiles(gm[0], p, &mlo, &mhi);
            EXPECT_EQ(mlo, -hi) << "the box of -y is -(the box of y)";
            EXPECT_EQ(mhi, -lo);
            EXPECT_LE(lo, median);
            EXPECT_GE(hi, median);
            // As many values lie below the lower edge as above the upper.
            const auto below = std::count_if(sorted.begin(), sorted.end(), [&](double v) { return v < lo; });
            const auto above = std::count_if(sorted.begin(), sorted.end(), [&](double v) { return v > hi; });
            EXPECT_EQ(below, above);
        }
    }
}

TEST_F(Kinds, BoxLimitsAndTails)
{
    // Values 1..8 and two far ones: mean 5.1, the quartiles 2 and 8 of ten.
    const std::vector<double> v = {1, 2, 3, 4, 5, 6, 7, 8, -10, 25};
    // Sum 51 gives mean 5.1. The squared deviations sum to 668.9, and 668.9/10 = 66.89, whose root
    // 8.1786… is the sd used below. Sorted, the ten values run -10,1,…,8,25.
    const int d = one_group(v);
    struct Case {
        const char *what;
        int limit_type;
        const char *box_limit;
        const char *tail_limit;
        double lower, upper, tlo, thi;
        bool tails;  // tail lines beyond the box
        bool sides;  // a box of some height
    } cases[] = {
        {"the interquartile box, tails at the extremes", 1, "25", "0", 2, 7, -10, 25, true, true},
        {"box at the extremes: no tail line", 1, "0", "0", -10, 25, -10, 25, false, true},
        {"box at the median", 1, "50", "0", 4.5, 4.5, -10, 25, true, false},
        {"box of the mean -+ 1, tails at the quartiles", 2, "1", "25", 4.1, 6.1, 2, 7, true, true},
        {"box of the mean -+ 3 standard deviations", 0, "3", "25", 5.1 - 3 * 8.178630692236935,
         5.1 + 3 * 8.178630692236935, 2, 7, false, true},
    };
    // Limit type 1 reads the box limit as a percentile (0 is the extremes, 50 the median), type 2
    // as mean ± that value, and type 0 as mean ± that many sds. In every case the tail limit is a
    // percentile.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Boxes m(d, d);
        m.set(GP_LIMIT_TYPE, c.limit_type);
        m.text(GP_BOX_LIMIT, c.box_limit);
        m.set(GP_TAILTYPE, 1);
        m.text(GP_TAIL_LIMIT, c.tail_limit);
        // y runs from -20 to 30 so that the widest box, 5.1 ± 24.54, or -19.4 to 29.6, fits inside
        // the plot.
        m.text(GP_YMINIMUM, "-20");
        m.text(GP_YMAXIMUM, "30");
        m.redraw();
        const Drawn k(m.g);
        // A single group fills the slot from 0 to 1. Its box spans the middle half, and the tails
        // run up its centre.
        const double l = 0.25, r = 0.75, centre = 0.5;
        EXPECT_TRUE(k.has_across(l, r, c.lower)) << "lower edge";
        EXPECT_TRUE(k.has_across(l, r, c.upper)) << "upper edge";
        EXPECT_TRUE(k.has_across(l, r, 5.1)) << "the mean";
        EXPECT_TRUE(k.has_across(l, r, c.tlo)) << "lower cap";
        EXPECT_TRUE(k.has_across(l, r, c.thi)) << "upper cap";
        EXPECT_EQ(k.has_up(l, c.lower, c.upper), c.sides);
        EXPECT_EQ(k.has_up(r, c.lower, c.upper), c.sides);
        EXPECT_EQ(k.has_up(centre, c.tlo, c.lower), c.tails) << "lower tail";
        EXPECT_EQ(k.has_up(centre, c.upper, c.thi), c.tails) << "upper tail";
        // Each tail and each box side is one vertical line, so no other vertical line is drawn in
        // this colour.
        EXPECT_EQ(k.up.size(), (c.tails ? 2u : 0u) + (c.sides ? 2u : 0u));
    }
}

TEST_F(Kinds, BoxOutliersOnBothSides)
{
    // With the tail limit at 25 the tails end at 2 and 7, so markers fall on -10, 1, 8 and 25.
    const int d = one_group({1, 2, 3, 4, 5, 6, 7, 8, -10, 25});
    for (int drawbox : {0, 1, 2, 3}) {
        SCOPED_TRACE("drawbox " + std::to_string(drawbox));
        Boxes m(d, d);
        m.set(GP_DRAWBOX, drawbox);
        m.set(GP_MARKERSTYLE, 1);
        m.set(GP_TAILTYPE, 1);
        m.text(GP_TAIL_LIMIT, "25");  // tails at 2 and 7
        m.redraw();
        const std::vector<grec::Call> marks = kindworld::markers(SERIES);
        std::set<double> at;
        // Marker heights are rounded to whole values so that device rounding cannot split one
        // value into two set entries.
        for (const grec::Call &c : marks)
            at.insert(std::round(kindworld::world(m.g, c.points[0].at(0, 0), c.points[0].at(0, 1)).y));
        if (drawbox == 0) {
            EXPECT_TRUE(marks.empty());
        } else {
            EXPECT_EQ(at, (std::set<double>{-10, 1, 8, 25})) << "below 2 and above 7";
        }
        EXPECT_EQ(Drawn(m.g).across.empty(), drawbox == 3) << "no outline with drawbox 3";
    }
}

TEST_F(Kinds, BoxPlacesAndTheLineThroughTheMeans)
{
    // The worked example: three groups, boxes half a slot wide.
    const int d = pairs({{10, 1}, {10, 3}, {20, 4}, {20, 6}, {30, 2}, {30, 4}});
    Boxes m(d, d);
    m.set(GP_CONNECT_MEANS, 1);
    m.set(GP_LIMIT_TYPE, 1);
    m.text(GP_BOX_LIMIT, "0");
    m.redraw();
    const Drawn k(m.g);
    const double edges[3][2] = {{0.25, 0.75}, {1.25, 1.75}, {2.25, 2.75}};
    const double lo[3] = {1, 4, 2}, hi[3] = {3, 6, 4}, mean[3] = {2, 5, 3};
    for (int i = 0; i < 3; i++) {
        SCOPED_TRACE("group " + std::to_string(i));
        EXPECT_TRUE(k.has_up(edges[i][0], lo[i], hi[i]));
        EXPECT_TRUE(k.has_up(edges[i][1], lo[i], hi[i]));
        EXPECT_TRUE(k.has_across(edges[i][0], edges[i][1], mean[i]));
    }
    // The line through the means is one polyline with a point at each slot's centre, i + 0.5.
    const std::vector<W> means = kindworld::polyline_points(m.g, SERIES);
    ASSERT_EQ(means.size(), 3u);
    for (int i = 0; i < 3; i++) {
        EXPECT_NEAR(means[i].x, i + 0.5, 2 * k.unit.x);
        EXPECT_NEAR(means[i].y, mean[i], 2 * k.unit.y);
    }
    // One group spans the x axis from 0 to 1.
    const int one = one_group({1, 2, 3});
    // One group: the axis runs from 0 to 1 and the box side stands at 0.25.
    Boxes n(one, one);
    n.set(GP_LIMIT_TYPE, 1);
    n.text(GP_BOX_LIMIT, "0");
    n.redraw();
    double x0 = -1, x1 = -1;
    scale_GetFirstDiv(&n.g->xblock.scale, &x0);
    scale_GetLastDiv(&n.g->xblock.scale, &x1);
    EXPECT_EQ(x0, 0);
    EXPECT_EQ(x1, 1);
    EXPECT_TRUE(Drawn(n.g).has_up(0.25, 1, 3));
}

TEST_F(Kinds, BoxLabels)
{
    // Letters a to g, each with two rows, give seven groups in seven slots.
    std::vector<std::pair<std::string, double>> rows;
    for (char c = 'a'; c <= 'g'; c++)
        for (double y : {1.0, 2.0})
            rows.push_back({std::string(1, c), y});
    const int texts = named(rows);
    const int numbers = pairs({{10, 1}, {20, 2}, {30, 3}, {40, 4}});
    struct Case {
        const char *what;
        int dataset;
        const char *xdivision;
        std::vector<std::string> labels;
    } cases[] = {
        {"every text", texts, nullptr, {"a", "b", "c", "d", "e", "f", "g"}},
        {"every third text", texts, "3", {"a", "d", "g"}},
        {"every number", numbers, "3", {"10.00", "20.00", "30.00", "40.00"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Boxes m(c.dataset, c.dataset);
        if (c.xdivision)
            m.text(GP_XDIVISION, c.xdivision);
        m.redraw();
        std::vector<std::string> xs;
        std::vector<double> places;
        const W u = kindworld::unit(m.g);
        double origin = 0;
        scale_GetOrg(&m.g->yblock.scale, &origin);
        for (const grec::Call &t : grec::of(GEP_PUT_TEXT)) {
            const W at = kindworld::world(m.g, t.points[0].at(0, 0), t.points[0].at(0, 1));
            // The x labels are the texts below the y origin by more than a unit and right of x =
            // 0; the second test leaves out the y axis's own labels.
            if (at.y < origin - u.y && at.x > 0) {
                // The label texts may be padded, so they are trimmed at both ends before they are
                // compared.
                std::string s = t.text;
                s.erase(s.find_last_not_of(' ') + 1);
                s.erase(0, s.find_first_not_of(' '));
                xs.push_back(s);
                places.push_back(at.x);
            }
        }
        EXPECT_EQ(xs, c.labels);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        // Each in its group's slot: every k-th slot for every k-th text.
        const size_t every = c.xdivision && c.dataset == texts ? 3 : 1;
        for (size_t i = 0; i < places.size(); i++)
            EXPECT_NEAR(places[i], static_cast<double>(i * every) + 0.5, 0.5) << xs[i];
    }
}

TEST_F(Kinds, BoxOverlaysOverTheGroupMeans)
{
    // Group means 2, 4, 9: M = 5, the least-squares line 3.5 i + 1.5.
    const int d = pairs({{1, 1}, {1, 3}, {2, 4}, {3, 8}, {3, 10}});
    Boxes m(d, d);
    const int colours[6] = {7, 8, 9, 10, 11, 12};
    // Each of overlays 0 to 5 is turned on in a colour of its own, so that each line can be picked
    // out by colour.
    for (int k = 0; k <= 5; k++) {
        m.set(GP_OVERLAYON, 1, k);
        m.set(GP_OVLCOLOUR, colours[k], k);
    }
    // y from -10 to 20 holds the widest overlay, 5 ± 3s, about -3.8 to 13.8.
    m.text(GP_YMINIMUM, "-10");
    m.text(GP_YMAXIMUM, "20");
    m.redraw();
    EXPECT_NEAR(std::stod(m.value_of("%MINIMUM")), 1, 1e-5);
    EXPECT_NEAR(std::stod(m.value_of("%MAXIMUM")), 10, 1e-5);
    EXPECT_NEAR(std::stod(m.value_of("%MEAN")), 5, 1e-5);
    // The sd is taken over the three group means and divided by 3, not 2: √(101/3 - 25) ≈ 2.94.
    const double s = std::sqrt((4 + 16 + 81) / 3.0 - 25);
    EXPECT_NEAR(std::stod(m.value_of("%SD")), s, 1e-5);
    EXPECT_NEAR(std::stod(m.value_of("%GRADIENT")), 3.5, 1e-5);
    EXPECT_NEAR(std::stod(m.value_of("%INTERCEPT")), 1.5, 1e-5);
    const W u = kindworld::unit(m.g);
    // The expected heights of overlays 0 to 4: minimum 1, maximum 10, mean 5, then mean ± 2s and
    // mean ± 3s, which are drawn as two lines each.
    const double at[5][2] = {{1, 1}, {10, 10}, {5, 5}, {5 - 2 * s, 5 + 2 * s}, {5 - 3 * s, 5 + 3 * s}};
    for (int k = 0; k <= 4; k++) {
        SCOPED_TRACE("overlay " + std::to_string(k));
        const std::vector<kindworld::Seg> lines = kindworld::lines(m.g, colours[k]);
        ASSERT_EQ(lines.size(), k >= 3 ? 2u : 1u);
        for (size_t i = 0; i < lines.size(); i++) {
            EXPECT_NEAR(lines[i].a.x, 0.5, 2 * u.x) << "from the first group's centre";
            EXPECT_NEAR(lines[i].b.x, 2.5, 2 * u.x) << "to the last one's";
            EXPECT_NEAR(lines[i].a.y, at[k][i], 2 * u.y);
        }
    }
    const std::vector<kindworld::Seg> fit = kindworld::lines(m.g, colours[5]);
    ASSERT_EQ(fit.size(), 1u);
    // The fit is drawn from the first group's centre to the last group's centre, at i = 0 and i =
    // 2: 1.5 and 3.5·2 + 1.5 = 8.5.
    EXPECT_NEAR(fit[0].a.y, 1.5, 2 * u.y);
    EXPECT_NEAR(fit[0].b.y, 8.5, 2 * u.y);
}

TEST_F(Kinds, BoxRefusesWhatItCannotDraw)
{
    const int d = pairs({{1, 5}, {1, 6}, {2, 7}});
    struct Case {
        const char *what;
        int log_property;
        int data;
        const char *box;
    } cases[] = {
        {"logarithmic x", GP_XLOGARITHMIC, d, "67/16:"},
        {"logarithmic y", GP_YLOGARITHMIC, d, "67/16:"},
        {"every value missing", 0, pairs({{1, -9999}, {2, -9999}}), "67/1:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        // The graph is made with no data, then given its dataset through setdata directly, so the
        // refusal comes from the draw itself.
        Made m(18, -1, -1);
        m.set(GP_COLOUR, SERIES, 0);
        if (c.log_property)
            m.set(c.log_property, 1);
        m.g->first = m.g->last = c.data;
        gomain_graph_class[18]->setdata(m.g, c.data);
        grec::clear();
        m.draw(GO_PROPERTIES);
        ASSERT_FALSE(gokit::boxes().empty());
        EXPECT_EQ(gokit::boxes().front().substr(0, std::string(c.box).size()), c.box) << gokit::boxes().front();
        // A refused draw leaves no line in the series' colour.
        EXPECT_TRUE(kindworld::lines(m.g, SERIES).empty()) << "nothing drawn";
    }
    {
        SCOPED_TRACE("a drawn graph made logarithmic keeps its coordinates");
        Boxes m(d, d);
        m.set(GP_LIMIT_TYPE, 1);
        m.text(GP_BOX_LIMIT, "0");
        // With box limit 0, group 0 (values 5 and 6) has its upper edge at 6. After the y axis is
        // made logarithmic the draw refuses, and the boxes stay at their earlier coordinates.
        m.redraw();
        ASSERT_TRUE(Drawn(m.g).has_across(0.25, 0.75, 6));
        m.set(GP_YLOGARITHMIC, 1);
        m.redraw();
        ASSERT_FALSE(gokit::boxes().empty());
        EXPECT_EQ(gokit::boxes().front().substr(0, 6), "67/16:");
        const Drawn k(m.g);
        EXPECT_TRUE(k.has_across(0.25, 0.75, 5));
        EXPECT_TRUE(k.has_across(1.25, 1.75, 7)) << "the boxes where they were";
    }
    {
        SCOPED_TRACE("one row: a box over 0 .. 1");
        gokit::boxes().clear();
        // A single row still makes a box: one division, and at 4 a line across the middle half of
        // the slot.
        const int one = pairs({{3, 4}});
        Boxes m(one, one);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        EXPECT_EQ(m.g->xblock.scale.ndivs, 1);
        EXPECT_TRUE(Drawn(m.g).has_across(0.25, 0.75, 4));
    }
}

}  // namespace

namespace {

// Coloured by the colour map (on the image device, whose colours are the
// colour map's): each box takes the colour of its group's mean, range or
// standard deviation, as `threshold_by` says.
TEST_F(Kinds, BoxColouredByItsMeanRangeOrSpread)
{
    GoPrintSettings s{};
    s.kind = 5;
    s.destination = 1;
    // The process id goes into the file name so that concurrent runs do not share one image. The
    // file is removed at the end.
    snprintf(s.filename, sizeof s.filename, "/tmp/vx-box-kind-%d.png", static_cast<int>(getpid()));
    s.page_width = 8.5;
    s.page_height = 11;
    s.left = s.right = s.top = s.bottom = -1;
    s.image_option = 1;
    // The image device stays current for every case and is closed, and the screen device restored,
    // only after the loop.
    ASSERT_EQ(gomain_go_set_device_type(5, &s, 1), 1);
    // Means 2, 5, 5; ranges 2, 2, 10; standard deviations 1, 1, 5.
    const int d = pairs({{1, 1}, {1, 3}, {2, 4}, {2, 6}, {3, 0}, {3, 10}});
    struct Case {
        int by;
        bool first_two_alike, last_two_alike;
    } cases[] = {{0, false, true}, {1, true, false}, {2, true, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE("threshold_by " + std::to_string(c.by));
        Boxes m(d, d);
        m.set(GP_COLOUR, -1, 0);
        m.set(GP_THRESHOLD_BY, c.by);
        m.redraw();
        // The colours of the lines across each box.
        std::set<long> colours[3];
        for (const grec::Call &k : grec::of(GEP_DRAW_LINE)) {
            const W a = kindworld::world(m.g, k.points[0].at(0, 0), k.points[0].at(0, 1)),
                    b = kindworld::world(m.g, k.points[1].at(0, 0), k.points[1].at(0, 1));
            const double x = (a.x + b.x) / 2;
            // Only lines about half a slot long whose middle lies inside slot i count: that box's
            // edges, mean and caps.
            for (int i = 0; i < 3; i++)
                if (x > i + 0.2 && x < i + 0.8 && std::fabs(std::fabs(a.x - b.x) - 0.5) < 0.1)
                    colours[i].insert(static_cast<long>(k.line.colour));
        }
        for (const std::set<long> &one : colours)
            ASSERT_EQ(one.size(), 1u) << "one colour a box";
        EXPECT_EQ(*colours[0].begin() == *colours[1].begin(), c.first_two_alike);
        EXPECT_EQ(*colours[1].begin() == *colours[2].begin(), c.last_two_alike);
    }
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    unlink(s.filename);
}

}  // namespace

namespace {

// A later dataset on an extra y axis: scaled on its own axis and, on a
// stack of its own, its boxes one box width further right.
TEST_F(Kinds, BoxesOnAnExtraYAxis)
{
    const int a = pairs({{1, 1}, {1, 3}, {2, 2}, {2, 4}});
    // The second dataset must come right after the first, since the graph takes the range a..a+1.
    ASSERT_EQ(pairs({{1, 100}, {1, 300}, {2, 200}, {2, 400}}), a + 1);
    for (int type : {0, 2}) {
        SCOPED_TRACE("sytype " + std::to_string(type));
        Boxes m(a, a + 1);
        m.set(GP_COLOUR, 6, 1);
        m.set(GP_SECYAXIS, 1, 0);
        m.set(GP_SYTYPE, type, 0);
        m.set(GP_LIMIT_TYPE, 1);
        m.text(GP_BOX_LIMIT, "0");
        m.redraw();
        ASSERT_EQ(m.g->multiy, 1);
        GoAxisBlock *extra = gomy_go_multiy_axis(m.g, 0);
        ASSERT_NE(extra, nullptr);
        EXPECT_GE(extra->scale.max, 400) << "its own axis";
        EXPECT_LE(m.g->yblock.scale.max, 10) << "the first dataset's axis";
        // With sytype 2 the second dataset's boxes move half a slot, one box width, to the right;
        // with sytype 0 they stay in place.
        const double shift = type == 2 ? 0.5 : 0;
        const Drawn first(m.g, SERIES), second(m.g, 6);
        ASSERT_FALSE(second.across.empty());
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(first.has_across(i + 0.25, i + 0.75, i + 1)) << "group " << i;
            // For the second dataset only the x ends are checked, since its heights are on the
            // extra axis.
            const bool found = std::any_of(second.across.begin(), second.across.end(), [&](const Drawn::H &h) {
                return std::fabs(h.x0 - (i + 0.25 + shift)) <= 2 * second.unit.x &&
                       std::fabs(h.x1 - (i + 0.75 + shift)) <= 2 * second.unit.x;
            });
            EXPECT_TRUE(found) << "the second dataset's box " << i;
        }
    }
}

}  // namespace
