// Axes at the ends of the doubles on the recording driver and on paper:
// spans past the largest double, spans of subnormal numbers, and a
// histogram's bins below the normal doubles, against exact arithmetic
// done here; an axis too short to be drawn is refused with a box and
// draws nothing.

#include "kindworld.h"

#include "gpinit.h"
#include "vxtest.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

namespace {

using gokit::col;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;

constexpr int SERIES = 5;

// A decimal m x 10^e as its literal reads.
double literal(long long m, int e) { return std::strtod((std::to_string(m) + "e" + std::to_string(e)).c_str(), nullptr); }

// The division labels the device font put on the canvas, with their
// device x, in drawing order.
struct Label {
    std::string text;
    double x, y;
};
std::vector<Label> labels(const char *section = nullptr)
{
    std::vector<Label> out;
    bool in = section == nullptr;
    for (const grec::Call &c : grec::calls()) {
        if (c.slot == GEP_COMMENT_OUTPUT && section)
            in = c.text == section;
        else if (in && c.slot == GEP_PUT_TEXT)
            out.push_back({c.text, c.points[0].at(0, 0), c.points[0].at(0, 1)});
    }
    return out;
}

// A label's value; one rounded past the largest double reads as it.
double value_of(const std::string &text)
{
    const double v = std::strtod(text.c_str(), nullptr);
    return std::isinf(v) ? std::copysign(DBL_MAX, v) : v;
}

// The fraction of first..last at which v lies, worked out on halves so
// that nothing overflows.
double fraction(double v, double first, double last) { return (v / 2 - first / 2) / (last / 2 - first / 2); }

// Where world x lies across the device, by the canvas's world x range
// and its plot space alone (fractions on halves, as above): the plot's
// own place, which no arithmetic of the world-to-device transform enters.
double plot_device_x(GoGraph *g, double x)
{
    const GCanvasModes &cm = g->canvas->modes;
    double p[2] = {fraction(x, cm.world[0], cm.world[3]) * cm.psextent[0], 0};
    GVector in{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}, out{};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_PS, GCS_DC, &in, &out), 0);
    const double d = out.data[0] ? gvector_GGetValue(&out, 0, 0) : NAN;
    gvector_GFreeVectorData(&out);
    return d;
}

struct LineCase {
    const char *what;
    double lo, hi;
    bool drawn;              // else refused with 67/47
    bool labels_tell = true;  // else the label format's digits cannot tell the divisions apart
};

const LineCase line_cases[] = {
    {"huge, symmetric", -1.7e308, 1.7e308, true},
    {"the whole of the doubles", -DBL_MAX, DBL_MAX, true},
    {"huge, one-sided", 0, 1.7e308, true},
    {"huge, one-sided below", -DBL_MAX, 0, true},
    {"huge, far from 0", 1e308, 1.7e308, true},
    {"0 to 1e-300", 0, 1e-300, true},
    {"tiny, 1e-306", 0, 1e-306, false},
    {"subnormal", 5e-324, 1e-310, false},
    {"subnormal across 0", -1e-310, 1e-310, false},
    {"one subnormal step", 0, 5e-324, false},
    // Spans of a few units in the last place, where the world's first
    // value is many times its span.
    {"a unit either side of 1", 1 - 0x1p-53, 1 + 0x1p-52, true, false},
    {"one unit wide at -1e15", -1e15, -1e15 + 1, true, false},
    {"two units in the last place below 1", 1 - 0x1p-52, 1, true, false},
    {"four units at 1e300", 1e300, 1e300 + 4 * (std::nextafter(1e300, 2e300) - 1e300), true, false},
};

// The line kind over five points spread evenly over lo..hi (halves
// again): every point where the axis's span puts it, the x labels the
// divisions' values, from left to right; or, for an axis too short, a
// box and nothing drawn.
TEST_F(Kinds, LineAxesAtTheEndsOfTheDoubles)
{
    for (const LineCase &c : line_cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> xs;
        for (int k = 0; k <= 4; k++)
            xs.push_back(c.lo / 4 * (4 - k) + c.hi / 4 * k);
        xs.front() = c.lo;
        xs.back() = c.hi;
        std::vector<std::vector<gokit::Cell>> rows;
        for (size_t k = 0; k < xs.size(); k++)
            rows.push_back({num(xs[k]), num(static_cast<double>(k))});
        const int d = kindkit::xy(rows);
        Made m(0, d, d);
        m.set(GP_LABELFONT, 0);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        const std::vector<grec::Points> lines = kindkit::polylines();
        if (!c.drawn) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_EQ(gokit::boxes()[0].substr(0, 6), "67/47:") << gokit::boxes()[0];
            EXPECT_TRUE(lines.empty()) << "nothing drawn";
            EXPECT_TRUE(labels().empty()) << "nothing drawn";
            EXPECT_EQ(grec::count(GEP_DRAW_LINE) + grec::count(GEP_DRAW_RECTANGLE), 0);
            // A redraw draws nothing either.
            grec::clear();
            m.draw(GO_REDRAW);
            EXPECT_TRUE(kindkit::polylines().empty());
            continue;
        }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, last = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &first);
        scale_GetLastDiv(&m.g->xblock.scale, &last);
        ASSERT_TRUE(std::isfinite(first) && std::isfinite(last));
        EXPECT_LE(first, c.lo);
        EXPECT_GE(last, c.hi);
        // The line: five points, each where its fraction of the axis puts it.
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].count(), 5);
        const double a = plot_device_x(m.g, first), b = plot_device_x(m.g, last);
        ASSERT_GT(b - a, 100) << "an axis of width";
        // The axis's ends where the world route puts them, too.
        EXPECT_NEAR(kindworld::device(m.g, first, 0)[0], a, 1.5);
        EXPECT_NEAR(kindworld::device(m.g, last, 0)[0], b, 1.5);
        for (long k = 0; k < 5; k++) {
            const double want = a + fraction(xs[static_cast<size_t>(k)], first, last) * (b - a);
            EXPECT_NEAR(lines[0].at(k, 0), want, 1.5) << "point " << k;
            // (Over a few units in the last place some of the five
            // values are one double.)
            const size_t i = static_cast<size_t>(k);
            if (k > 0 && xs[i] > xs[i - 1]) {
                EXPECT_GT(lines[0].at(k, 0), lines[0].at(k - 1, 0)) << "point " << k;
            }
        }
        // The x labels: one for each division, their values the
        // divisions' (to the format's four digits where they cannot tell
        // them apart), left to right and apart.  The divisions are
        // doubles apart.
        std::vector<double> divs;
        double v = first;
        scale_GetFirstDiv(&m.g->xblock.scale, &v);
        divs.push_back(v);
        while (scale_GetNextDiv(&m.g->xblock.scale, &v) >= 0 && divs.size() < 100)
            divs.push_back(v);
        const std::vector<Label> xl = labels("Drawing X Axis Division Labels");
        ASSERT_EQ(xl.size(), divs.size());
        for (size_t k = 0; k < xl.size(); k++) {
            SCOPED_TRACE("label " + xl[k].text);
            const double read = value_of(xl[k].text);
            EXPECT_NEAR(read, divs[k], c.labels_tell ? std::fabs(last / 2 - first / 2) * 2e-3 : std::fabs(divs[k]) * 5e-4);
            if (k > 0) {
                EXPECT_GT(divs[k], divs[k - 1]);
                EXPECT_GT(xl[k].x, xl[k - 1].x + 10);
                if (c.labels_tell) {
                    EXPECT_GT(read, value_of(xl[k - 1].text));
                }
            }
        }
    }
}

// A logarithmic x axis, as the line kind allows: the points stand at
// their logarithms, left to right; or, where the ratio of the ends passes
// the doubles, the scaling's arithmetic error is said in a box and
// nothing is drawn (no line on an axis left from an earlier scaling).
TEST_F(Kinds, LogarithmicAxesAtTheEndsOfTheDoubles)
{
    const struct {
        std::vector<double> xs;
        bool drawn;
    } cases[] = {
        {{1e-300, 1e-295, 1e-290}, true},
        {{1e290, 1e295, 1e300}, true},
        {{1e-300, 1e-100, 1, 1e100, 1e300}, false},
        {{1e300, 1e305, 1.7e308}, false},
        {{5e-324, 1e-315, 1e-310}, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(std::log10(c.xs.front())) + " to " + std::to_string(std::log10(c.xs.back())));
        std::vector<std::vector<gokit::Cell>> rows;
        for (size_t k = 0; k < c.xs.size(); k++)
            rows.push_back({num(c.xs[k]), num(static_cast<double>(k))});
        const int d = kindkit::xy(rows);
        Made m(0, d, d);
        m.set(GP_XLOGARITHMIC, 1);
        m.set(GP_LABELFONT, 0);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        const std::vector<grec::Points> lines = kindkit::polylines();
        if (!c.drawn) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_EQ(gokit::boxes()[0].substr(0, 6), "67/23:") << gokit::boxes()[0];
            EXPECT_TRUE(lines.empty()) << "nothing drawn";
            EXPECT_TRUE(labels().empty()) << "nothing drawn";
            continue;
        }
        for (const std::string &box : gokit::boxes())
            ADD_FAILURE() << box;
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].count(), static_cast<long>(c.xs.size()));
        double first = 0, last = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &first);
        scale_GetLastDiv(&m.g->xblock.scale, &last);
        ASSERT_GT(first, 0);
        ASSERT_TRUE(std::isfinite(last));
        const double l0 = std::log10(first), l1 = std::log10(last);
        const std::array<int, 2> a = kindworld::device(m.g, l0, 0), b = kindworld::device(m.g, l1, 0);
        ASSERT_GT(b[0] - a[0], 100);
        for (long k = 0; k < lines[0].count(); k++) {
            const double want = a[0] + (std::log10(c.xs[static_cast<size_t>(k)]) - l0) / (l1 - l0) * (b[0] - a[0]);
            EXPECT_NEAR(lines[0].at(k, 0), want, 1.5) << "point " << k;
        }
    }
}

// A histogram of one value column.
int values(const std::vector<double> &v)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (double x : v)
        rows.push_back({num(x)});
    return gokit::load({col(DOZ_T_REAL)}, rows, 3);
}

struct HistCase {
    const char *from, *to;  // typed
    long long first, last;  // the same in units of 10^e
    int e;
    bool drawn;
};

const HistCase hist_cases[] = {
    {"0", "1e-300", 0, 10, -301, true},
    {"-1e-300", "1e-300", -10, 10, -301, true},
    {"0", "5e-301", 0, 5, -301, true},
    {"-1.7e308", "1.7e308", -17, 17, 307, true},
    {"0", "1e-306", 0, 1, -306, false},
    {"0", "1e-310", 0, 1, -310, false},
};

// Typed axes with the bin size automatic: five bins, their edges the
// literals first + k x (last - first) / 5, and every value counted in the
// bin whose edges hold it by comparisons with those literals alone.
TEST_F(Kinds, HistogramAxesAtTheEndsOfTheDoubles)
{
    for (const HistCase &c : hist_cases) {
        SCOPED_TRACE(std::string(c.from) + " to " + c.to);
        // Edges in units of 10^(e-2): 100 first + 20 k (last - first).
        const long long step = 20 * (c.last - c.first), e0 = 100 * c.first;
        std::vector<double> edges;
        for (long long k = 0; k <= 5; k++)
            edges.push_back(literal(e0 + k * step, c.e - 2));
        std::vector<double> v;
        for (long long k = 0; k < 5; k++) {
            // Counts 2 1 1 0 2 in the first case: each bin's share.
            const int n[5] = {2, 1, 1, 0, 2};
            for (int i = 0; i < n[k]; i++)
                v.push_back(literal(e0 + k * step + (i + 1) * step / 4, c.e - 2));
        }
        v.push_back(edges[1]);                               // on an edge: the bin it starts
        v.push_back(std::nextafter(edges[1], -HUGE_VAL));    // just below it
        v.push_back(edges[5]);                               // the end: the last bin
        std::vector<double> expected(5, 0);
        for (double x : v) {
            size_t at = 0;
            while (at + 1 < 5 && x >= edges[at + 1])
                at++;
            expected[at]++;
        }
        const int d = values(v);
        Made m(14, d, d);
        m.set(GP_COLOUR, SERIES, 0);
        m.set(GP_HATCHSTYLE, 1, 0);
        goprop_go_set_property(m.g, GP_XMINIMUM, 0, c.from);
        goprop_go_set_property(m.g, GP_XMAXIMUM, 0, c.to);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        if (!c.drawn) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_EQ(gokit::boxes()[0].substr(0, 6), "67/47:") << gokit::boxes()[0];
            EXPECT_TRUE(bars.empty());
            continue;
        }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        EXPECT_EQ(gohist_bins(m.g, &first, &size), expected);
        EXPECT_EQ(first, edges[0]);
        // One bar for each bin that holds values, between its edges'
        // device points, each of width and left of the next.
        const auto nonempty = std::count_if(expected.begin(), expected.end(), [](double n) { return n > 0; });
        ASSERT_EQ(bars.size(), static_cast<size_t>(nonempty));
        std::vector<grec::Call> rects;
        for (const grec::Call &k : grec::of(GEP_DRAW_RECTANGLE))
            if (k.fill.colour == SERIES)
                rects.push_back(k);
        size_t r = 0;
        for (size_t i = 0; i < 5; i++) {
            if (expected[i] == 0)
                continue;
            SCOPED_TRACE("bin " + std::to_string(i));
            const std::array<int, 2> lo = kindworld::device(m.g, edges[i], 0), hi = kindworld::device(m.g, edges[i + 1], 0);
            const double x0 = rects[r].points[0].at(0, 0), w = rects[r].points[1].at(0, 0);
            EXPECT_NEAR(x0, lo[0], 1.5);
            EXPECT_NEAR(x0 + w, hi[0], 1.5);
            EXPECT_GT(w, 10);
            r++;
        }
    }
}

// The span that drew no labels and no line before, printed as EPS: the
// file holds every division label and draws the line across the plot.
TEST_F(Kinds, HugeAxisPrintedAsEps)
{
    const std::string dir = vxtest::temp_dir("ends");
    const std::string eps = dir + "/huge.eps";
    static std::string prolog;
    prolog = gokit::build_dir() + "/etc/prolog.ps";
    GoDisplayHooks h{};
    h.show_error = gokit::record_box;
    h.ps_prolog = [] { return prolog.c_str(); };
    go_set_display_hooks(&h);
    // The real PostScript driver in place of the recorder.
    grec::remove();
    gpinit_GInstallDriver();
    GoPrintSettings s{};
    s.kind = 2;
    s.destination = 1;
    snprintf(s.filename, sizeof s.filename, "%s", eps.c_str());
    s.page_width = 6;
    s.page_height = 8;
    s.left = s.right = s.top = s.bottom = 1;
    s.image_option = 1;
    ASSERT_EQ(gomain_go_set_device_type(2, &s, 0), 1);
    {
        const int d = kindkit::xy({{num(-1.7e308), num(0)}, {num(0), num(1)}, {num(1.7e308), num(2)}});
        Made m(0, d, d);
        m.set(GP_LABELFONT, 0);
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    }
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    std::ifstream in(eps);
    std::stringstream all;
    all << in.rdbuf();
    const std::string text = all.str();
    ASSERT_FALSE(text.empty());
    for (const char *label : {"-1.700e+308", "-1.020e+308", "-3.400e+307", "3.400e+307", "1.020e+308", "1.700e+308"})
        EXPECT_NE(text.find(std::string("(") + label + ")"), std::string::npos) << label;
    // Ghostscript reads it without an error.
    const vxtest::Result r = vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                          "-r72", "-dEPSCrop", "-sOutputFile=" + dir + "/huge.png", eps});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ((r.out + r.err).find("Error"), std::string::npos) << r.out << r.err;
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace {

// The bins of a histogram whose axis runs over the whole of the doubles
// (rows at -1.7976931348623157e308 and at 1.7976931348623157e308), with
// typed bin sizes: their edges the literals -17976931348623157e292 + k x
// size (the last at the largest double, the doubles ending there), and
// every row counted in the bin whose edges hold it by comparisons alone.
TEST_F(Kinds, TypedBinsOverTheWholeDoubles)
{
    const long long lowest = -17976931348623157;  // in units of 1e292
    const struct {
        const char *typed;
        long long size;  // in units of 1e292
    } cases[] = {{"9e307", 9000000000000000}, {"6e307", 6000000000000000}, {"1e308", 10000000000000000},
                 {"5e307", 5000000000000000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        std::vector<double> edges;
        for (long long m = lowest;; m += c.size) {
            const double e = literal(m, 292);
            edges.push_back(std::isinf(e) ? DBL_MAX : e);
            if (m >= -lowest)
                break;
        }
        const size_t n = edges.size() - 1;
        std::vector<double> v = {-DBL_MAX, DBL_MAX, -1.6e308, -1e308, -5e307, 5e307, 1e308, 1.6e308, 0};
        for (size_t k = 1; k < n; k++) {
            v.push_back(edges[k]);
            v.push_back(std::nextafter(edges[k], -HUGE_VAL));
        }
        std::vector<double> expected(n, 0);
        for (double x : v) {
            size_t at = 0;
            while (at + 1 < n && x >= edges[at + 1])
                at++;
            expected[at]++;
        }
        const int d = values(v);
        Made m(14, d, d);
        goprop_go_set_property(m.g, GP_HBINSIZE, 0, c.typed);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, size = 0;
        EXPECT_EQ(gohist_bins(m.g, &first, &size), expected);
        EXPECT_EQ(first, -DBL_MAX);
        EXPECT_EQ(size, literal(c.size, 292));
    }
}

// One value, perhaps several times, at the ends of the doubles: its axis
// widened to the side that stays inside them, the value on it, no box; a
// histogram counts every row in the bin holding it, a line draws every
// point where the axis puts it.
TEST_F(Kinds, OneValueAtTheEndsOfTheDoubles)
{
    for (const double value : {DBL_MAX, -DBL_MAX, 1.7e308, -1.7e308}) {
        SCOPED_TRACE(value);
        {
            const int d = values({value, value, value});
            Made m(14, d, d);
            grec::clear();
            gokit::boxes().clear();
            dlmess_reset_error_suppression();
            m.draw(GO_PROPERTIES);
            EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
            const std::vector<double> bins = gohist_bins(m.g, nullptr, nullptr);
            ASSERT_FALSE(bins.empty());
            EXPECT_EQ(value > 0 ? bins.back() : bins.front(), 3);
            EXPECT_EQ(std::accumulate(bins.begin(), bins.end(), 0.0), 3);
        }
        const int d = kindkit::xy({{num(value), num(0)}, {num(value), num(1)}, {num(value), num(2)}});
        Made m(0, d, d);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        double first = 0, last = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &first);
        scale_GetLastDiv(&m.g->xblock.scale, &last);
        EXPECT_LE(first, value);
        EXPECT_GE(last, value);
        EXPECT_LT(first, last);
        const std::vector<grec::Points> lines = kindkit::polylines();
        ASSERT_EQ(lines.size(), 1u);
        ASSERT_EQ(lines[0].count(), 3);
        const std::array<int, 2> a = kindworld::device(m.g, first, 0), b = kindworld::device(m.g, last, 0);
        ASSERT_GT(b[0] - a[0], 100);
        for (long k = 0; k < 3; k++)
            EXPECT_NEAR(lines[0].at(k, 0), a[0] + fraction(value, first, last) * (b[0] - a[0]), 1.5) << k;
    }
}

// One bar at one number: a slot from it away from 0, the bar in it and
// the number's label under the bar; no box.
TEST_F(Kinds, OneBarAtANumber)
{
    const struct {
        double category;
        const char *label;
    } cases[] = {{-3, "-3.00"}, {-0.5, "-0.50"}, {3, "3.00"}, {0, "0.00"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const int d = kindkit::xy({{num(c.category), num(5)}});
        Made m(GK_BAR, d, d);
        m.set(GP_COLOUR, SERIES);
        m.set(GP_HATCHSTYLE, 1);
        m.set(GP_LABELFONT, 0);
        grec::clear();
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        m.draw(GO_PROPERTIES);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        const std::vector<kindworld::Box> bars = kindworld::boxes(m.g, SERIES);
        ASSERT_EQ(bars.size(), 1u);
        EXPECT_NEAR(std::fabs(bars[0].hi.y - bars[0].lo.y), 5, 0.1) << "as tall as its value";
        const std::array<int, 2> lo = kindworld::device(m.g, bars[0].lo.x, 0),
                                 hi = kindworld::device(m.g, bars[0].hi.x, 0);
        EXPECT_GT(std::abs(hi[0] - lo[0]), 10) << "a bar of width";
        const std::vector<Label> under = labels("Drawing X Axis Division Labels");
        ASSERT_EQ(under.size(), 1u);
        EXPECT_EQ(under[0].text, c.label);
        // The label (put at its left end) is centred under the bar.
        const double middle = (lo[0] + hi[0]) / 2.0;
        EXPECT_LT(under[0].x, middle);
        EXPECT_GT(under[0].x + 8.0 * static_cast<double>(under[0].text.size()), middle);
    }
}

}  // namespace

namespace {

// Draws m's graph with every text `wide` device units long (the driver's
// answer) and gives the x division labels it put, in drawing order.
std::vector<grec::Call> x_labels_at_width(Made &m, short wide)
{
    const short limits[8] = {0, 0, 0, 10, wide, 10, wide, 0};
    std::copy(limits, limits + 8, grec::answers().text_limits);
    m.set(GP_LABELFONT, 0);
    grec::clear();
    gokit::boxes().clear();
    m.draw(GO_PROPERTIES);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    std::vector<grec::Call> texts;
    bool in = false;
    for (const grec::Call &k : grec::calls()) {
        if (k.slot == GEP_COMMENT_OUTPUT)
            in = k.text == "Drawing X Axis Division Labels";
        else if (in && k.slot == GEP_PUT_TEXT)
            texts.push_back(k);
    }
    return texts;
}

// X labels wider than the room beside the plot (a driver whose text runs
// 200 units long): the first label of an axis from -1.7e308, centred on
// the plot's left edge, and the last, on its right edge, are made smaller
// until they end on the canvas, read whole with their signs; labels with
// room keep their size.
TEST_F(Kinds, XLabelsKeptOnTheCanvas)
{
    const struct {
        double lo, hi;
        const char *first;
    } cases[] = {{-1.7e308, 1, "-1.700e+308"}, {-1.7e308, -1e308, "-1.700e+308"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        for (const short wide : {40, 200}) {
            // The y values as the x: the y labels stand right of the plot.
            const int d = kindkit::xy({{num(c.lo), num(c.lo)}, {num(c.hi), num(c.hi)}});
            Made m(0, d, d);
            const std::vector<grec::Call> texts = x_labels_at_width(m, wide);
            ASSERT_GE(texts.size(), 2u);
            EXPECT_EQ(texts.front().text, c.first);
            double first = 0;
            scale_GetFirstDiv(&m.g->xblock.scale, &first);
            if (c.lo < -1) {
                EXPECT_NEAR(texts.front().points[0].at(0, 0) + wide / 2.0, kindworld::device(m.g, first, 0)[0], 1)
                    << "centred on the plot's left edge";
            }
            // The driver measures at the label size set (0.2), the text
            // put at its left end: a label drawn smaller is as much
            // narrower about its middle.
            for (const grec::Call &t : texts) {
                const double half = wide / 2.0 * t.text_modes.scale / 0.2, middle = t.points[0].at(0, 0) + wide / 2.0;
                EXPECT_GE(middle - half, -0.5) << t.text;
                if (wide == 40) {
                    EXPECT_DOUBLE_EQ(t.text_modes.scale, 0.2) << "room enough";
                } else {
                    EXPECT_LT(t.text_modes.scale, 0.2) << "made smaller";
                }
            }
        }
    }
    const short limits[8] = {0, 0, 0, 10, 40, 10, 40, 0};
    std::copy(limits, limits + 8, grec::answers().text_limits);
}

// The mirror: axes to 1.7e308 whose last label, centred on the plot's
// right edge, would run past the canvas's right side.  Every label drawn
// lies whole on the canvas at its size, clear of the one before it: the
// last is moved in where it has room there, else left out, never cut.
TEST_F(Kinds, LastXLabelKeptOnTheCanvas)
{
    for (const double lo : {-1.0, 1e308}) {
        SCOPED_TRACE(lo);
        // Texts 90 units long overhang the right side, not the left.
        for (const short wide : {40, 90}) {
            const int d = kindkit::xy({{num(lo), num(1)}, {num(1.7e308), num(2)}});
            Made m(0, d, d);
            const std::vector<grec::Call> texts = x_labels_at_width(m, wide);
            ASSERT_GE(texts.size(), 5u);
            const kindworld::TextBox canvas = kindworld::canvas_box(m.g);
            for (const grec::Call &t : texts) {
                const double half = wide / 2.0 * t.text_modes.scale / 0.2, middle = t.points[0].at(0, 0) + wide / 2.0;
                EXPECT_GE(middle - half, canvas.x0) << t.text;
                EXPECT_LE(middle + half, canvas.x1) << t.text;
                EXPECT_DOUBLE_EQ(t.text_modes.scale, 0.2) << "at its size";
            }
            for (size_t k = 1; k < texts.size(); k++)
                EXPECT_GE(texts[k].points[0].at(0, 0) - texts[k - 1].points[0].at(0, 0), wide) << texts[k].text;
        }
    }
    const short limits[8] = {0, 0, 0, 10, 40, 10, 40, 0};
    std::copy(limits, limits + 8, grec::answers().text_limits);
}

}  // namespace
