// The histogram kind on the recording driver: the bins of the values, the
// frequency axis, bin sizes it cannot use, the overlays, a later dataset
// drawn as a line, and data it refuses.

#include "kindworld.h"

#include "gotvar.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

using gokit::col;
using gokit::none;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;
using kindworld::W;

constexpr int SERIES = 5;
const double inf = std::numeric_limits<double>::infinity();

// A dataset of one value column, as DISPLAY TEMP FROM SENSOR makes.
int values(const std::vector<gokit::Cell> &v)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (const gokit::Cell &c : v)
        rows.push_back({c});
    return gokit::load({col(DOZ_T_REAL)}, rows, 3);
}

struct Hist : Made {
    Hist(int first, int last) : Made(14, first, last)
    {
        set(GP_COLOUR, SERIES, 0);
        set(GP_HATCHSTYLE, 1, 0);
    }
    void text(int property, const char *value) { goprop_go_set_property(g, property, 0, value); }
    void redraw()
    {
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        draw(GO_PROPERTIES);
    }
    std::vector<double> bins(double *first = nullptr, double *size = nullptr)
    {
        return gohist_bins(g, first, size);
    }
    std::string named(const char *name)
    {
        skip_text_eval_errors = 1;
        std::string v = goprop_eval_text(g, (std::string("[") + name + "]").c_str());
        skip_text_eval_errors = 0;
        return v;
    }
    // The divisions of an axis.
    static std::pair<double, double> span(GoAxisBlock &b)
    {
        double a = 0, z = 0;
        scale_GetFirstDiv(&b.scale, &a);
        scale_GetLastDiv(&b.scale, &z);
        return {a, z};
    }
};

bool has_box(const char *prefix)
{
    for (const std::string &b : gokit::boxes())
        if (b.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST_F(Kinds, HistogramBinsTheValues)
{
    // Bins of 2 over 0..10: values left of 0 in the first, at 10 or past
    // it in the last; not a number is not counted, infinities go to the end
    // bins, missing values are left out.
    const int d = values({num(-5), num(0.5), num(1.9), num(3), num(10), num(25), num(NAN), num(inf), num(-inf),
                          none()});
    struct Case {
        const char *what;
        bool limits;
        std::vector<double> bins;
    } cases[] = {
        {"axis 0 to 10, bins of 2", true, {4, 1, 0, 0, 3}},
        {"the axis from the values", false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Hist m(d, d);
        if (c.limits) {
            m.text(GP_XMINIMUM, "0");
            m.text(GP_XMAXIMUM, "10");
            m.text(GP_HBINSIZE, "2");
        }
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        const std::vector<double> bins = m.bins(&first, &size);
        ASSERT_FALSE(bins.empty());
        EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0.0), 8) << "every value that is a number";
        const auto [x0, x1] = Hist::span(m.g->xblock);
        if (!c.limits) {
            EXPECT_LE(x0, -5) << "the value axis reaches the values";
            EXPECT_GE(x1, 25);
        }
        EXPECT_EQ(m.g->yblock.count, 9) << "the y statistics as the data had them";
        if (!c.limits) {
            EXPECT_GE(bins.front(), 2) << "-5 and -infinity";
            EXPECT_GE(bins.back(), 2) << "25 and infinity";
            continue;
        }
        EXPECT_EQ(bins, c.bins);
        EXPECT_EQ(first, 0);
        EXPECT_EQ(size, 2);
        // The bars: the empty bins draw nothing.
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        ASSERT_EQ(bars.size(), 3u);
        const W u = kindworld::unit(m.g);
        const double at[3][3] = {{0, 2, 4}, {2, 4, 1}, {8, 10, 3}};
        for (size_t i = 0; i < 3; i++) {
            EXPECT_NEAR(bars[i].lo.x, at[i][0], 2 * u.x);
            EXPECT_NEAR(bars[i].hi.x, at[i][1], 2 * u.x);
            EXPECT_NEAR(bars[i].lo.y, 0, 2 * u.y);
            EXPECT_NEAR(bars[i].hi.y, at[i][2], 2 * u.y);
        }
    }
}

// A decimal written as text, read as the interpreter reads a literal.
double decimal(double v, int places)
{
    char s[40];
    snprintf(s, sizeof s, "%.*f", places, v);
    return std::strtod(s, nullptr);
}

TEST_F(Kinds, HistogramValuesOnDecimalEdges)
{
    // A value on an edge belongs to the bin that starts there: 0.3 over
    // bins of 0.1 is in [0.3, 0.4), though 0.3 / 0.1 lies just under 3;
    // from a negative first edge, 0 is in [0, 0.1), though -0.3 + 3 x 0.1
    // lies 5.55e-17 off 0, and -0.05 in [-0.05, 0) on an axis from -1.
    struct Case {
        const char *size;
        double step;
        int places;
        const char *from, *to;  // the axis's limits; null: automatic
        double first;           // the first edge the axis gives
        int bins;
    } cases[] = {
        {"0.1", 0.1, 1, "0", "1", 0, 10},
        {"0.05", 0.05, 2, "0", "1", 0, 20},
        {"0.25", 0.25, 2, "0", "1", 0, 4},
        {"0.1", 0.1, 1, "-0.3", "0.3", -0.3, 6},
        {"0.2", 0.2, 1, "-0.6", "0.6", -0.6, 6},
        {"0.05", 0.05, 2, nullptr, nullptr, -1, 40},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("bins of ") + c.size + " from " + std::to_string(c.first));
        const int n = c.bins;
        // Every edge, and the middle of every third bin.
        std::vector<gokit::Cell> cells;
        std::vector<double> written;
        for (int k = 0; k <= n; k++) {
            written.push_back(decimal(c.first + k * c.step, c.places));
            if (k % 3 == 1 && k < n)
                written.push_back(decimal(c.first + k * c.step + c.step / 2, c.places + 1));
        }
        for (double v : written)
            cells.push_back(num(v));
        const int d = values(cells);
        Hist m(d, d);
        if (c.from) {
            m.text(GP_XMINIMUM, c.from);
            m.text(GP_XMAXIMUM, c.to);
        }
        m.text(GP_HBINSIZE, c.size);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        const std::vector<double> bins = m.bins(&first, &size);
        ASSERT_EQ(bins.size(), static_cast<size_t>(n));
        ASSERT_NEAR(first, c.first, 1e-12);
        // value >= lo AND value < hi, the edges written as decimals; the
        // last edge's value falls into the last bin.
        for (int i = 0; i < n; i++) {
            const double lo = decimal(c.first + i * c.step, c.places),
                         hi = decimal(c.first + (i + 1) * c.step, c.places);
            const auto count = std::count_if(written.begin(), written.end(), [&](double v) {
                return v >= lo && (v < hi || i == n - 1);
            });
            EXPECT_EQ(bins[static_cast<size_t>(i)], static_cast<double>(count)) << "bin [" << lo << ", " << hi << ")";
        }
        // The bars stand on 0 and reach their counts, at the edges written.
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        ASSERT_EQ(bars.size(), static_cast<size_t>(n));
        const W u = kindworld::unit(m.g);
        for (int i = 0; i < n; i++) {
            EXPECT_NEAR(bars[static_cast<size_t>(i)].lo.x, decimal(c.first + i * c.step, c.places), 2 * u.x);
            EXPECT_NEAR(bars[static_cast<size_t>(i)].lo.y, 0, 2 * u.y);
            EXPECT_NEAR(bars[static_cast<size_t>(i)].hi.y, bins[static_cast<size_t>(i)], 2 * u.y);
        }
    }
}

// A number m x 10^e as text, as a user types it: the mantissa's
// trailing zeros moved into the exponent (10e-1 is 1e0).
std::string typed(long long m, int e)
{
    while (m != 0 && m % 10 == 0) {
        m /= 10;
        e++;
    }
    return std::to_string(m) + "e" + std::to_string(e);
}

// The double a literal reads as, as the interpreter reads the edges of a
// COUNT ... WHERE V >= lo AND V < hi.
double literal(long long m, int e) { return std::strtod(typed(m, e).c_str(), nullptr); }

// Layouts a user types: the axis from `first` to `last` in bins of `size`,
// each an integer number of units of 10^e.  The expected bins come from
// integer arithmetic on those units alone: ceil((last - first) / size)
// bins; a value v (in tenths of a unit) in bin floor((v - first) / size),
// one left of the axis in the first and one at its end in the last.
struct Layout {
    long long first, last, size;
    int e;
};

const Layout layouts[] = {
    // Widths that are a whole number of bins, whose difference in binary
    // gives one bin more: 1 - 0.7 is 0.30000000000000004.
    {7, 10, 1, -1},
    {24, 30, 1, -1},
    {-30, -24, 1, -1},
    {-299, -199, 10, -2},
    {-123456, -123446, 1, -3},
    {0, 3, 1, -1},
    {-3, 3, 1, -1},
    {-6, 6, 2, -1},
    {-100, 0, 5, -2},
    {-300, -240, 2, -2},
    {-270, -150, 5, -2},
    {-13, -10, 1, -1},
    {-2990, -1990, 250, -3},
    {-1000, -700, 300, -3},
    {-111, -108, 1, -2},
    {-30, 20, 5, -1},
    {-295, -145, 50, -2},
    {-37, 113, 30, -2},
    // Eight significant digits kept as typed.
    {0, 100000000, 33333333, -8},
    {-30000001, 30000001, 10000000, -8},
    {0, 100000000, 12345678, -8},
    {-30000001, -1, 10000000, -8},
    // A width that is no whole number of bins: the last bin reaches past
    // the axis and holds its end.
    {0, 10, 3, -1},
    {-25, 0, 10, -2},
    // From 1e-21 down: no edge rounded away.
    {0, 9, 3, -23},
    {0, 5, 1, -25},
    {3, 12, 3, -24},
    {-7, 7, 2, -22},
    {1, 4, 1, -21},
    {100, 130, 1, -28},
    // Large values.
    {100000, 100010, 3, 10},
    {0, 5, 1, 15},
    {-12, 12, 3, 14},
    {2, 8, 1, 9},
};

// Every edge of the layout, the middle of every bin, a value left of the
// axis and one at its end, in tenths of a unit.
std::vector<long long> values_on(const Layout &l, long long bins)
{
    std::vector<long long> v{10 * l.first - 5, 10 * l.last};
    for (long long i = 0; i <= bins; i++) {
        const long long edge = 10 * (l.first + i * l.size);
        if (edge <= 10 * l.last)
            v.push_back(edge);
        if (i < bins && edge + 5 * l.size < 10 * l.last)
            v.push_back(edge + 5 * l.size);
    }
    return v;
}

TEST_F(Kinds, HistogramLayoutsCountEveryValueInItsBin)
{
    for (const Layout &l : layouts) {
        const std::string from = typed(l.first, l.e), to = typed(l.last, l.e), size = typed(l.size, l.e);
        SCOPED_TRACE(from + " to " + to + " by " + size);
        const long long n = (l.last - l.first + l.size - 1) / l.size;
        const std::vector<long long> tenths = values_on(l, n);
        std::vector<double> expected(static_cast<size_t>(n), 0);
        std::vector<gokit::Cell> cells;
        for (long long v : tenths) {
            const long long at = v < 10 * l.first ? 0 : std::min((v - 10 * l.first) / (10 * l.size), n - 1);
            expected[static_cast<size_t>(at)]++;
            cells.push_back(num(literal(v, l.e - 1)));
        }
        const int d = values(cells);
        Hist m(d, d);
        m.text(GP_XMINIMUM, from.c_str());
        m.text(GP_XMAXIMUM, to.c_str());
        m.text(GP_HBINSIZE, size.c_str());
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, step = 0;
        EXPECT_EQ(m.bins(&first, &step), expected);
        EXPECT_EQ(first, literal(l.first, l.e));
        EXPECT_EQ(step, literal(l.size, l.e));
        // Every bin holds a value, so each draws one bar, at the edges
        // typed; the last ends at the axis's end.
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        EXPECT_EQ(bars.size(), static_cast<size_t>(n));
        if (bars.size() != static_cast<size_t>(n))
            continue;
        const W u = kindworld::unit(m.g);
        const double end = literal(l.last, l.e);
        for (long long i = 0; i < n; i++) {
            const kindworld::Box &b = bars[static_cast<size_t>(i)];
            SCOPED_TRACE("bar " + std::to_string(i));
            EXPECT_NEAR(b.lo.x, literal(l.first + i * l.size, l.e), 2 * u.x);
            EXPECT_NEAR(b.hi.x, std::min(literal(l.first + (i + 1) * l.size, l.e), end), 2 * u.x);
            EXPECT_LT(b.lo.x, end) << "no bar past the axis";
            EXPECT_NEAR(b.hi.y, expected[static_cast<size_t>(i)], 2 * u.y);
        }
    }
}

TEST_F(Kinds, HistogramBinCountOverManyTypedLayouts)
{
    // Sizes a user types, first edges from -3 to 0 by 0.03 and widths
    // from 0.3 to 5, in hundredths and thousandths: as many bins as
    // integer arithmetic on the typed digits says, no more.
    const long long sizes[] = {100, 200, 50, 10, 250, 500, 300, 20};
    const long long widths[] = {300, 600, 1000, 2400, 3000, 5000};
    int layouts_seen = 0;
    for (long long size : sizes)
        for (long long first = -3000; first <= 0; first += 30)
            for (long long width : widths) {
                const std::string from = typed(first, -3), to = typed(first + width, -3), by = typed(size, -3);
                SCOPED_TRACE(from + " to " + to + " by " + by);
                {
                    const int d = values({num(literal(first, -3)), num(literal(first + width, -3))});
                    Made m(14, d, d);
                    goprop_go_set_property(m.g, GP_XMINIMUM, 0, from.c_str());
                    goprop_go_set_property(m.g, GP_XMAXIMUM, 0, to.c_str());
                    goprop_go_set_property(m.g, GP_HBINSIZE, 0, by.c_str());
                    gomain_graph_class[14]->setdata(m.g, d);
                    const std::vector<double> bins = gohist_bins(m.g, nullptr, nullptr);
                    const long long n = (width + size - 1) / size;
                    ASSERT_EQ(bins.size(), static_cast<size_t>(n));
                    ASSERT_EQ(bins.back(), n == 1 ? 2 : 1) << "the end in the last bin";
                }
                layouts_seen++;
                dsmgr_ds_init(nullptr, nullptr);
            }
    EXPECT_GT(layouts_seen, 4000);
}

// Axes a user types with the bin size left automatic: the bins are the
// axis's five divisions, first + k x (last - first) / 5.  In units of
// 10^(e-2) every edge is the integer 100 first + 20 k (last - first), and
// every value below is such an integer too: no arithmetic of the program's.
struct TypedAxis {
    long long first, last;
    int e;
    const char *from = nullptr, *to = nullptr;  // as typed, where not the digits (a limit holds 11 characters)
};

const TypedAxis typed_axes[] = {
    {1, 12, -1},       // 0.1 to 1.2: five bins, not a sixth of no width
    {-30, -27, -1},    // -3 to -2.7
    {-28, -18, -1},    // -2.8 to -1.8
    {1, 9, -15},       // 1E-15 to 9E-15
    {-192, 96, -2},    // -1.92 to 0.96, the y axis inside
    {7, 10, -1},       {0, 3, -1},   {-3, 3, -1}, {-111, -108, -2}, {-300, 200, -2}, {123, 456, -30},
    {1, 2, 15},        {-1234567, -1234560, -6},
    {-1000000000000000, -999999999999999, 0, "-1e15", "TOP"},  // a few units of the last place
};

// The edges of such an axis as the literals a user (or the interpreter's
// COUNT ... WHERE V >= lo AND V < hi) writes, and the bin each value
// belongs to by comparing it with them alone.
struct Expected {
    std::vector<double> edges;
    std::vector<double> counts;
};

Expected expected_bins(const TypedAxis &a, const std::vector<double> &values)
{
    Expected x;
    const long long step = 20 * (a.last - a.first);
    for (long long k = 0; k <= 5; k++)
        x.edges.push_back(literal(100 * a.first + k * step, a.e - 2));
    x.counts.assign(5, 0);
    for (double v : values) {
        size_t at = 0;
        while (at + 1 < 5 && v >= x.edges[at + 1])
            at++;
        x.counts[at]++;
    }
    return x;
}

TEST_F(Kinds, HistogramAutomaticBinsOfTypedAxes)
{
    for (const TypedAxis &a : typed_axes) {
        const std::string from = a.from ? a.from : typed(a.first, a.e), to = a.to ? a.to : typed(a.last, a.e);
        SCOPED_TRACE(from + " to " + to);
        const long long step = 20 * (a.last - a.first), e0 = 100 * a.first;
        // Every edge, a unit of 10^(e-2) and one double either side of it,
        // the middle of every bin, one left of the axis and one past it.
        std::vector<double> v{literal(e0 - 7, a.e - 2), literal(100 * a.last + 3, a.e - 2)};
        for (long long k = 0; k <= 5; k++) {
            const long long edge = e0 + k * step;
            const double at = literal(edge, a.e - 2);
            for (double x : {literal(edge - 1, a.e - 2), std::nextafter(at, -HUGE_VAL), at,
                             std::nextafter(at, HUGE_VAL), literal(edge + 1, a.e - 2)})
                v.push_back(x);
            if (k < 5)
                v.push_back(literal(edge + step / 2, a.e - 2));
        }
        const Expected x = expected_bins(a, v);
        std::vector<gokit::Cell> cells;
        for (double d : v)
            cells.push_back(num(d));
        const int d = values(cells);
        Hist m(d, d);
        // A limit holds 11 characters: a longer one is a named value.
        gotvar_go_set_name_value(m.g, "TOP", "-999999999999999");
        m.text(GP_XMINIMUM, from.c_str());
        m.text(GP_XMAXIMUM, to.c_str());
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        EXPECT_EQ(m.bins(&first, &size), x.counts);
        EXPECT_EQ(first, x.edges[0]);
        EXPECT_EQ(size, literal(step, a.e - 2));
        // The axis's divisions are the edges, the decimals they stand for.
        double div = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &div);
        for (size_t k = 0; k <= 5; k++) {
            EXPECT_EQ(div, x.edges[k]) << "division " << k;
            if (scale_GetNextDiv(&m.g->xblock.scale, &div) < 0) {
                EXPECT_EQ(k, 5u) << "five divisions";
            }
        }
        // Every bin holds values: five bars at the edges, none of no
        // width, none past the axis.
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        ASSERT_EQ(bars.size(), 5u);
        const W u = kindworld::unit(m.g);
        // Turned back from the device, a point is a device unit off, or
        // where the doubles lie farther apart than that, two of them.
        const double ulp = std::nextafter(std::fabs(x.edges[0]), HUGE_VAL) - std::fabs(x.edges[0]);
        const double near = std::max(2 * u.x, 2 * ulp);
        for (size_t i = 0; i < 5; i++) {
            SCOPED_TRACE("bar " + std::to_string(i));
            EXPECT_NEAR(bars[i].lo.x, x.edges[i], near);
            EXPECT_NEAR(bars[i].hi.x, x.edges[i + 1], near);
            EXPECT_GT(bars[i].hi.x - bars[i].lo.x, 0);
            EXPECT_LE(bars[i].hi.x, x.edges[5] + near);
            EXPECT_NEAR(bars[i].hi.y, x.counts[i], 2 * u.y);
        }
    }
}

TEST_F(Kinds, HistogramAutomaticBinsOverManyTypedAxes)
{
    // First ends from -3.00 to 3.00 by 0.01 and nine widths from 0.3 to 5,
    // at scale 1 and at 1e-15: five bins, the end in the last, no more.
    const long long widths[] = {30, 70, 110, 130, 170, 230, 290, 310, 500};
    int axes = 0;
    for (int e : {-2, -17})
        for (long long first = -300; first <= 300; first++)
            for (long long width : widths) {
                const std::string from = typed(first, e), to = typed(first + width, e);
                SCOPED_TRACE(from + " to " + to);
                {
                    const int d = values({num(literal(first, e)), num(literal(first + width, e))});
                    Made m(14, d, d);
                    goprop_go_set_property(m.g, GP_XMINIMUM, 0, from.c_str());
                    goprop_go_set_property(m.g, GP_XMAXIMUM, 0, to.c_str());
                    gomain_graph_class[14]->setdata(m.g, d);
                    const std::vector<double> bins = gohist_bins(m.g, nullptr, nullptr);
                    ASSERT_EQ(bins.size(), 5u);
                    ASSERT_EQ(bins.front(), 1);
                    ASSERT_EQ(bins.back(), 1) << "the end in the last bin";
                }
                axes++;
                dsmgr_ds_init(nullptr, nullptr);
            }
    EXPECT_EQ(axes, 2 * 601 * 9);
}

TEST_F(Kinds, HistogramBinsFinerThanTheValuesCanBeToldApart)
{
    // -1e15 to -1e15 + 1 by 0.1: the doubles there lie 0.125 apart, so
    // the typed edges fall on nine different doubles.  The two ends are
    // never taken for one (which made one bar of all the values): the bins
    // between the edges that differ are drawn, with a word, and each
    // holds what COUNT ... WHERE V >= lo AND V < hi finds between them.
    std::vector<double> v;
    for (long long k = 0; k <= 41; k++)
        v.push_back(literal(-1000000000000000000 + 25 * k, -3));  // -1e15 + k x 0.025
    std::vector<double> edges;
    for (long long k = 0; k <= 10; k++) {
        const double e = literal(-10000000000000000 + k, -1);
        if (edges.empty() || e > edges.back())
            edges.push_back(e);
    }
    ASSERT_GT(edges.size(), 2u);
    ASSERT_LT(edges.size(), 11u) << "some typed edges are one double";
    std::vector<double> expected(edges.size() - 1, 0);
    for (double x : v) {
        size_t at = 0;
        while (at + 2 < edges.size() && x >= edges[at + 1])
            at++;
        expected[at]++;
    }
    std::vector<gokit::Cell> cells;
    for (double x : v)
        cells.push_back(num(x));
    const int d = values(cells);
    Hist m(d, d);
    // A limit holds 11 characters: the end is a named value.
    gotvar_go_set_name_value(m.g, "TOP", "-999999999999999");
    m.text(GP_XMINIMUM, "-1e15");
    m.text(GP_XMAXIMUM, "TOP");
    m.text(GP_HBINSIZE, "0.1");
    m.redraw();
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_EQ(gokit::boxes()[0].substr(0, 6), "67/42:") << gokit::boxes()[0];
    EXPECT_NE(gokit::boxes()[0].find("of the 10 bins asked for, " + std::to_string(edges.size() - 1) + " are drawn"),
              std::string::npos)
        << gokit::boxes()[0];
    EXPECT_EQ(m.bins(), expected);
    const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
    const auto nonempty = std::count_if(expected.begin(), expected.end(), [](double c) { return c > 0; });
    ASSERT_EQ(bars.size(), static_cast<size_t>(nonempty));
    EXPECT_GT(bars.size(), 1u) << "not one bar of every value";
    for (const kindworld::Box &b : bars)
        EXPECT_GT(b.hi.x - b.lo.x, 0);
}

TEST_F(Kinds, HistogramFrequencyAxisLabelledAsCounts)
{
    // A REAL(20,15) column: the value axis keeps its fifteen places, the
    // frequency axis reads counts (or per cents) with the places its
    // divisions need.
    DozColDesc c = gokit::col(DOZ_T_REAL, 0, 20);
    c.precision = 15;
    std::vector<std::vector<gokit::Cell>> rows;
    for (double x : {1.0, 1.5, 1.5, 1.5, 1.5, 1.5, 1.5, 2.5, 3.5, 3.5})
        rows.push_back({num(x)});
    const int d = gokit::load({c}, rows, 3);
    struct Case {
        bool relative;
        std::vector<std::string> labels;  // the frequency axis's, from the bottom (0 where the x axis meets it)
    } cases[] = {
        {false, {"1", "2", "3", "4", "5", "6", "7"}},
        {true, {"10", "20", "30", "40", "50", "60", "70"}},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.relative ? "per cent" : "counts");
        Hist m(d, d);
        m.text(GP_XMINIMUM, "1");
        m.text(GP_XMAXIMUM, "4");
        m.text(GP_HBINSIZE, "1");
        m.set(GP_HRELFREQ, k.relative ? 1 : 0);
        m.set(GP_LABELFONT, 0);  // a device font: the recorder sees the texts
        m.redraw();
        ASSERT_EQ(m.bins(), k.relative ? (std::vector<double>{70, 10, 20}) : (std::vector<double>{7, 1, 2}));
        double x0 = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &x0);
        std::vector<std::pair<double, std::string>> left, below;
        for (const grec::Call &t : grec::of(GEP_PUT_TEXT)) {
            const W w = kindworld::world(m.g, t.points[0].at(0, 0), t.points[0].at(0, 1));
            const W u = kindworld::unit(m.g);
            (w.x < x0 - u.x && w.y > -2 * u.y ? left : below).push_back({w.y, t.text});
        }
        std::sort(left.begin(), left.end());
        std::vector<std::string> frequency;
        for (const auto &l : left)
            frequency.push_back(l.second);
        EXPECT_EQ(frequency, k.labels);
        bool value_label = false;
        for (const auto &b : below) {
            const size_t point = b.second.find('.');
            value_label = value_label || (point != std::string::npos && b.second.size() - point - 1 == 15);
        }
        EXPECT_TRUE(value_label) << "the value axis in the column's format";
    }
}

TEST_F(Kinds, HistogramYAxisInsideThePlotKeepsItsLabelsOverTheBars)
{
    // From -1.92 to 0.96 the y axis stands at 0, inside the plot, where
    // the bars are: its line and labels are drawn after them.
    std::vector<gokit::Cell> cells;
    for (double x : {-1.9, -1.5, -1.0, -0.5, -0.4, -0.1, -0.05, 0.1, 0.2, 0.5, 0.9, 0.2, 0.3})
        cells.push_back(num(x));
    const int d = values(cells);
    Hist m(d, d);
    m.text(GP_XMINIMUM, "-1.92");
    m.text(GP_XMAXIMUM, "0.96");
    m.set(GP_AXISCOLOUR, 12);
    m.set(GP_LABELFONT, 0);
    m.redraw();
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    const std::vector<grec::Call> &calls = grec::calls();
    size_t last_bar = 0, labels = 0;
    for (size_t i = 0; i < calls.size(); i++)
        if (calls[i].slot == GEP_DRAW_RECTANGLE && calls[i].fill.colour == SERIES)
            last_bar = i;
    ASSERT_GT(last_bar, 0u);
    const W u = kindworld::unit(m.g);
    for (size_t i = 0; i < calls.size(); i++) {
        if (calls[i].slot != GEP_PUT_TEXT)
            continue;
        const W w = kindworld::world(m.g, calls[i].points[0].at(0, 0), calls[i].points[0].at(0, 1));
        // A label of the y axis: beside x = 0, inside the bars' span.
        if (std::fabs(w.x) < 60 * u.x && w.y > 0.5 * u.y) {
            labels++;
            EXPECT_GT(i, last_bar) << "label \"" << calls[i].text << "\" under the bars";
        }
    }
    EXPECT_GE(labels, 2u);
}

TEST_F(Kinds, HistogramOfTinyValuesOnAnAutomaticAxis)
{
    // Every value counted in the drawn bar whose edges hold it, and the
    // bars of width: at 1e-24 and 1e-25 no edge is rounded away.
    for (int e : {-24, -25, -30, 12}) {
        SCOPED_TRACE("values of 1e" + std::to_string(e));
        std::vector<double> v;
        std::vector<gokit::Cell> cells;
        for (long long k : {1, 2, 2, 3, 3, 3, 5, 7, 8, 9}) {
            v.push_back(literal(k, e));
            cells.push_back(num(v.back()));
        }
        const int d = values(cells);
        Hist m(d, d);
        m.redraw();
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        const std::vector<double> bins = m.bins(&first, &size);
        ASSERT_GE(bins.size(), 2u);
        EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0.0), 10);
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        ASSERT_GE(bars.size(), 2u);
        double counted = 0;
        for (size_t i = 0; i < bars.size(); i++) {
            const kindworld::Box &b = bars[i];
            EXPECT_GT(b.hi.x - b.lo.x, 0) << "bar " << i;
            // Between the edges drawn (each a device unit off at most); the
            // axis's end is in the last bar.
            const double unit = kindworld::unit(m.g).x;
            const bool last = i + 1 == bars.size();
            const auto in = std::count_if(v.begin(), v.end(), [&](double x) {
                return x >= b.lo.x - unit && (x < b.hi.x - unit || last);
            });
            EXPECT_NEAR(b.hi.y, static_cast<double>(in), 2 * kindworld::unit(m.g).y) << "bar " << i;
            counted += static_cast<double>(in);
        }
        EXPECT_EQ(counted, 10);
    }
}

TEST_F(Kinds, HistogramSmallestBinDrawsABar)
{
    // Bins of 1 from 1: counts 1 2 3 2 1.  A frequency axis starting at
    // the smallest count would draw the two single values as nothing.
    const int d = values({num(1), num(2), num(2), num(3), num(3), num(3), num(4), num(4), num(5)});
    Hist m(d, d);
    m.text(GP_XMINIMUM, "1");
    m.text(GP_XMAXIMUM, "6");
    m.text(GP_HBINSIZE, "1");
    m.redraw();
    const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
    ASSERT_EQ(bars.size(), 5u);
    const W u = kindworld::unit(m.g);
    const double counts[5] = {1, 2, 3, 2, 1};
    for (size_t i = 0; i < 5; i++) {
        EXPECT_NEAR(bars[i].lo.y, 0, 2 * u.y) << "bar " << i;
        EXPECT_NEAR(bars[i].hi.y, counts[i], 2 * u.y) << "bar " << i;
    }
    EXPECT_LE(Hist::span(m.g->yblock).first, 0);
}

TEST_F(Kinds, HistogramRelativeFrequencyOfTheValuesCounted)
{
    const int d = values({num(1), num(2), num(2.5), num(3), none(), num(NAN)});
    Hist m(d, d);
    m.text(GP_XMINIMUM, "0");
    m.text(GP_XMAXIMUM, "4");
    m.text(GP_HBINSIZE, "1");
    m.set(GP_HRELFREQ, 1);
    m.redraw();
    EXPECT_EQ(m.bins(), (std::vector<double>{0, 25, 50, 25})) << "per cent of the four numbers";
    const auto [y0, y1] = Hist::span(m.g->yblock);
    EXPECT_GE(y1, 50) << "the frequency axis reaches the largest bin";
    EXPECT_LT(y1, 100);
}

TEST_F(Kinds, HistogramFrequencyAxisAndBarsAtTheOrigin)
{
    struct Case {
        const char *what;
        std::vector<gokit::Cell> values;
        const char *yorigin;
        double lowest, highest;  // the frequency axis's data range
        size_t bars;
    } cases[] = {
        // No value is a number: every bin empty.
        {"all bins empty", {num(NAN), num(NAN), num(NAN)}, nullptr, -1, 0, 0},
        {"equal bins", {num(1), num(3), num(5), num(7), num(9)}, nullptr, 0, 1, 5},
        {"equal bins at the origin", {num(1), num(3), num(5), num(7), num(9)}, "1", 0, 1, 0},
        // Bins 2, 1, 2, 0, 0 from 1: the empty ones reach down to 0.
        {"a bin at the origin", {num(1), num(1), num(3), num(5), num(5)}, "1", 0, 2, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const int d = values(c.values);
        Hist m(d, d);
        m.text(GP_XMINIMUM, "0");
        m.text(GP_XMAXIMUM, "10");
        m.text(GP_HBINSIZE, "2");
        if (c.yorigin)
            m.text(GP_YORIGIN, c.yorigin);
        m.redraw();
        const auto [y0, y1] = Hist::span(m.g->yblock);
        EXPECT_LE(y0, c.lowest);
        EXPECT_GE(y1, c.highest);
        EXPECT_LT(y1 - y0, 2.5 * (c.highest - c.lowest)) << y0 << " .. " << y1;
        EXPECT_EQ(kindworld::boxes(m.g, SERIES).size(), c.bars);
    }
}

TEST_F(Kinds, HistogramBinSizesItCannotUse)
{
    const int d = values({num(1), num(2), num(2.5), num(7), num(9.5)});
    struct Case {
        const char *size;
        const char *box;  // the message, or null when the size is used
    } cases[] = {
        {"0", "67/12:"}, {"-2", "67/12:"}, {"1e-9", "67/12:"}, {"10 apples", "67/4:"}, {"0.5", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.size);
        Hist m(d, d);
        m.text(GP_HBINSIZE, c.size);
        m.redraw();
        double first = 0, size = 0, next = 0, a = 0;
        const std::vector<double> bins = m.bins(&first, &size);
        scale_GetFirstDiv(&m.g->xblock.scale, &a);
        scale_GetNextDiv(&m.g->xblock.scale, &next);
        if (!c.box) {
            EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
            EXPECT_EQ(size, 0.5);
            continue;
        }
        EXPECT_TRUE(has_box(c.box)) << (gokit::boxes().empty() ? "no message" : gokit::boxes().front());
        EXPECT_DOUBLE_EQ(size, next - a) << "the division step";
        EXPECT_LT(bins.size(), 100u);
        EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0.0), 5);
        EXPECT_FALSE(kindworld::boxes(m.g, SERIES).empty()) << "drawn all the same";
    }
}

TEST_F(Kinds, HistogramOverlays)
{
    const int colours[8] = {0, 0, 7, 8, 9, 10, 0, 11};
    auto with_overlays = [&](Hist &m) {
        for (int k : {2, 3, 4, 5, 7}) {
            m.set(GP_OVERLAYON, 1, k);
            m.set(GP_OVLCOLOUR, colours[k], k);
        }
    };
    {
        SCOPED_TRACE("mean 5, standard deviation 2");
        const int d = values({num(2), num(4), num(4), num(4), num(5), num(5), num(7), num(9)});
        Hist m(d, d);
        m.text(GP_XMINIMUM, "-2");
        m.text(GP_XMAXIMUM, "12");
        m.text(GP_HBINSIZE, "1");
        with_overlays(m);
        m.redraw();
        const W u = kindworld::unit(m.g);
        struct Lines {
            int colour;
            std::vector<double> at;
        } verticals[] = {{7, {5}}, {8, {1, 9}}, {9, {-1, 11}}};
        for (const Lines &l : verticals) {
            const std::vector<kindworld::Seg> s = kindworld::lines(m.g, l.colour);
            ASSERT_EQ(s.size(), l.at.size()) << "colour " << l.colour;
            for (size_t i = 0; i < s.size(); i++) {
                EXPECT_NEAR(s[i].a.x, l.at[i], 2 * u.x);
                EXPECT_NEAR(s[i].b.x, l.at[i], 2 * u.x);
            }
        }
        EXPECT_NEAR(std::stod(m.named("%MEAN")), 5, 1e-5);
        EXPECT_NEAR(std::stod(m.named("%SD")), 2, 1e-5);
        // The normal curve of the bars' area (8 values in bins of 1).
        const std::vector<kindworld::Seg> curve = kindworld::lines(m.g, 10);
        ASSERT_EQ(curve.size(), 511u);
        double top = 0, top_x = 0;
        for (const kindworld::Seg &s : curve)
            if (s.b.y > top) {
                top = s.b.y;
                top_x = s.b.x;
            }
        EXPECT_NEAR(top, 8 / (2 * std::sqrt(2 * M_PI)), 2 * u.y);
        EXPECT_NEAR(top_x, 5, 0.3);
        // The cumulative polygon rises to the number of values.
        const std::vector<kindworld::Seg> cumulative = kindworld::lines(m.g, 11);
        ASSERT_EQ(cumulative.size(), 14u) << "one step a bin";
        EXPECT_NEAR(cumulative.back().b.y, 8, 2 * u.y);
        EXPECT_NEAR(cumulative.back().b.x, 12, 2 * u.x);
    }
    {
        SCOPED_TRACE("values all alike");
        const int d = values({num(3), num(3), num(3)});
        Hist m(d, d);
        m.text(GP_XMINIMUM, "0");
        m.text(GP_XMAXIMUM, "6");
        with_overlays(m);
        m.redraw();
        EXPECT_TRUE(kindworld::lines(m.g, 10).empty()) << "no normal curve";
        const W u = kindworld::unit(m.g);
        for (int colour : {7, 8, 9})
            for (const kindworld::Seg &s : kindworld::lines(m.g, colour))
                EXPECT_NEAR(s.a.x, 3, 2 * u.x) << "the lines together, colour " << colour;
        EXPECT_EQ(kindworld::lines(m.g, 9).size(), 2u);
        EXPECT_NEAR(std::stod(m.named("%SD")), 0, 1e-12);
    }
}

TEST_F(Kinds, HistogramLaterDatasetAsALine)
{
    const int d = values({num(0), num(4), num(6), num(8)});
    ASSERT_EQ(values({num(1), num(2), num(3)}), d + 1);
    ASSERT_EQ(values({num(1.5)}), d + 2);
    Hist m(d, d + 2);
    m.set(GP_COLOUR, 6, 1);
    m.set(GP_COLOUR, 8, 2);
    m.set(GP_ASLINE, 1, 2);
    m.redraw();
    const W u = kindworld::unit(m.g);
    // Spread along the value range 0 .. 8.
    const std::vector<kindworld::Seg> line = kindworld::lines(m.g, 6);
    ASSERT_EQ(line.size(), 2u);
    const W at[3] = {{0, 1}, {4, 2}, {8, 3}};
    for (size_t i = 0; i < 2; i++) {
        EXPECT_NEAR(line[i].a.x, at[i].x, 2 * u.x);
        EXPECT_NEAR(line[i].a.y, at[i].y, 2 * u.y);
        EXPECT_NEAR(line[i].b.x, at[i + 1].x, 2 * u.x);
        EXPECT_NEAR(line[i].b.y, at[i + 1].y, 2 * u.y);
    }
    // A lone value drawn as a line across the value axis.
    const std::vector<kindworld::Seg> lone = kindworld::lines(m.g, 8);
    ASSERT_EQ(lone.size(), 1u);
    const auto [x0, x1] = Hist::span(m.g->xblock);
    EXPECT_NEAR(lone[0].a.x, x0, 2 * u.x);
    EXPECT_NEAR(lone[0].b.x, x1, 2 * u.x);
    EXPECT_NEAR(lone[0].a.y, 1.5, 2 * u.y);
    // New data over what stands: the newest dataset alone, no overlays.
    m.set(GP_OVERLAYON, 1, 2);
    m.set(GP_OVLCOLOUR, 7, 2);
    grec::clear();
    m.draw(GO_NEW_DATA, 1);
    EXPECT_EQ(grec::count(GEP_DRAW_RECTANGLE), 0);
    EXPECT_TRUE(kindworld::lines(m.g, 6).empty());
    EXPECT_EQ(kindworld::lines(m.g, 8).size(), 1u);
    EXPECT_TRUE(kindworld::lines(m.g, 7).empty());
}

TEST_F(Kinds, HistogramRefusesWhatItCannotDraw)
{
    const int d = values({num(5), num(1), num(4)});
    struct Case {
        const char *what;
        int log_property;
        std::vector<gokit::Cell> data;
        const char *box;
    } cases[] = {
        {"logarithmic x", GP_XLOGARITHMIC, {}, "67/16:"},
        {"logarithmic y", GP_YLOGARITHMIC, {}, "67/16:"},
        {"every value missing", 0, {none(), none()}, "67/1:"},
        {"one value", 0, {num(4)}, "67/30:"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        const int data = c.data.empty() ? d : values(c.data);
        Made m(14, -1, -1);
        m.set(GP_COLOUR, SERIES, 0);
        if (c.log_property)
            m.set(c.log_property, 1);
        m.g->first = m.g->last = data;
        gomain_graph_class[14]->setdata(m.g, data);
        grec::clear();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(has_box(c.box)) << (gokit::boxes().empty() ? "no message" : gokit::boxes().front());
        EXPECT_TRUE(kindworld::boxes(m.g, SERIES).empty()) << "no bars";
        EXPECT_EQ(grec::count(GEP_DRAW_RECTANGLE), 0);
    }
    {
        SCOPED_TRACE("a drawn histogram made logarithmic");
        Hist m(d, d);
        m.redraw();
        ASSERT_FALSE(kindworld::boxes(m.g, SERIES).empty());
        m.set(GP_XLOGARITHMIC, 1);
        m.redraw();
        EXPECT_TRUE(has_box("67/16:"));
        EXPECT_EQ(grec::count(GEP_DRAW_RECTANGLE), 0) << "nothing drawn";
    }
}

}  // namespace
