// Bars of several series over the same categories, on the recording driver
// and in a printed EPS file read back: each series' bar stands in its own
// category's slot, beside that category's label, whatever the order of the
// series' rows and the categories a series lacks, side by side or stacked,
// vertical or horizontal, on a linear or a logarithmic category axis; each
// stacked pile is its category's total.  Each graph is made by two roads:
// the whole graph at once with its value axis scaled on every series, and
// the graph a user has, its scaling switches at their defaults, the first
// series drawn and each later one added as the display adds kept data (a
// procedure's later query, a client's kept data).  The totals and the
// categories are worked out here from the test's own rows.

#include "kindkit.h"

#include "gpinit.h"
#include "vxtest.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace {

using gokit::col;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;

struct Series {
    std::vector<std::string> categories;  // numbers written out, or texts
    std::vector<double> values;           // in the rows' order
};

struct Case {
    const char *what;
    bool texts;
    bool logarithmic;
    std::vector<Series> series;
};

const Case cases[] = {
    {"two series in the same order",
     false,
     false,
     {{{"880000", "640000", "3100000", "2400000", "1250000"}, {1, 2, 3, 4, 5}},
      {{"880000", "640000", "3100000", "2400000", "1250000"}, {10, 20, 30, 40, 50}}}},
    {"two series, the second in another order",
     false,
     false,
     {{{"880000", "640000", "3100000", "2400000", "1250000"}, {1, 2, 3, 4, 5}},
      {{"640000", "880000", "1250000", "2400000", "3100000"}, {10, 20, 30, 40, 50}}}},
    {"three series in three orders, categories missing from two",
     false,
     false,
     {{{"1", "2", "4", "5"}, {3, 1, 4, 1}},
      {{"5", "4", "3", "2", "1"}, {9, 2, 6, 5, 3}},
      {{"3", "6"}, {5, 8}}}},
    {"numbers in step, one missing from the first series",
     false,
     false,
     {{{"1", "2", "4", "5"}, {2, 3, 4, 5}}, {{"1", "2", "3", "4", "5"}, {1, 1, 1, 1, 1}}}},
    {"years, the second series in another order and with one more",
     false,
     false,
     {{{"2001", "2002", "2003"}, {7, 8, 9}}, {{"2004", "2003", "2001", "2002"}, {1, 2, 3, 4}}}},
    {"a number twice in one series", false, false, {{{"7", "7", "3"}, {1, 2, 3}}, {{"3", "7"}, {4, 5}}}},
    {"negative numbers and values of both signs",
     false,
     false,
     {{{"-2", "-1", "0", "1"}, {3, -2, 4, -1}}, {{"1", "0", "-1", "-2"}, {2, 2, -3, 1}}}},
    {"names in other orders",
     true,
     false,
     {{{"SALES", "PLANT", "ADMIN"}, {5, 3, 8}}, {{"ADMIN", "STORE", "SALES"}, {2, 7, 1}}}},
    // A row without its value draws no bar; on vertical bars its category
    // keeps its slot and label, left empty (the demo's department with no
    // budget), on horizontal ones it has none unless another series has it.
    {"names, values missing",
     true,
     false,
     {{{"SALES", "ADMIN", "PLANT", "STORE"}, {5, NAN, 3, 4}}, {{"PLANT", "OFFICE", "SALES"}, {2, NAN, 6}}}},
    {"numbers, values missing",
     false,
     false,
     {{{"880000", "640000", "3100000"}, {1, NAN, 3}}, {{"3100000", "640000", "2400000"}, {4, 5, NAN}}}},
    {"a logarithmic axis, two series in other orders",
     false,
     true,
     {{{"1", "3", "10", "30", "100"}, {1, 2, 3, 4, 5}}, {{"100", "10", "1", "1000"}, {5, 6, 7, 8}}}},
    {"a logarithmic axis, three series, one category each alone",
     false,
     true,
     {{{"2", "20", "200"}, {4, 5, 6}}, {{"200", "2"}, {1, 2}}, {{"20", "2000"}, {3, 3}}}},
    // Categories only a later series has: added to a graph drawn with the
    // first series they lost their bars and labels.
    {"numbers, the second series with one more between",
     false,
     false,
     {{{"1", "2", "10", "30"}, {4, 3, 2, 4}}, {{"1", "2", "10", "11", "30"}, {1, 2, 3, 4, 1}}}},
    {"numbers, the third series with one more between",
     false,
     false,
     {{{"1", "2", "10", "30"}, {4, 3, 2, 4}},
      {{"1", "2", "10", "30"}, {2, 2, 2, 2}},
      {{"1", "2", "10", "11", "30"}, {1, 2, 3, 4, 1}}}},
    {"years, the second series with one more after",
     false,
     false,
     {{{"2001", "2002"}, {5, 6}}, {{"2001", "2002", "2003"}, {2, 3, 4}}}},
    {"names, the second series with one more after",
     true,
     false,
     {{{"SALES", "ADMIN"}, {5, 6}}, {{"SALES", "ADMIN", "QUALITY"}, {2, 3, 4}}}},
    // A category that is no number (NaN, an infinity) stands nowhere: its
    // row is left out and every other row keeps its own category.
    {"categories that are no number among the rows",
     false,
     false,
     {{{"1", "nan", "2", "inf", "3", "-inf", "4"}, {4, 5, 3, 6, 2, 7, 1}}, {{"4", "nan", "2"}, {2, 1, 3}}}},
    // A number twice in a series is one category on a logarithmic axis:
    // side by side neither of its bars hides the other, stacked they pile.
    {"a logarithmic axis, a number twice in one series",
     false,
     true,
     {{{"10", "10", "3", "100"}, {3, 5, 2, 4}}, {{"3", "10"}, {1, 2}}}},
};

// Whether row j of series k stands on the axis: its value there, and its
// category a text or a finite number.
bool stands(const Case &c, size_t k, size_t j)
{
    const Series &s = c.series[k];
    return !std::isnan(s.values[j]) && (c.texts || std::isfinite(std::stod(s.categories[j])));
}

// A category as the test names it: its label and the how-manieth time the
// series has it (a number twice in one series is two categories, but for a
// logarithmic axis, where a number stands once).
using Key = std::pair<std::string, int>;

// The text the axis writes for a category: numbers in the default label
// format (two decimals), texts as they are.
std::string label_of(const Case &c, const std::string &category)
{
    if (c.texts)
        return category;
    char text[64];
    snprintf(text, sizeof text, "%.2f", std::stod(category));
    return text;
}

// Each row's category key, series by series.
std::vector<std::vector<Key>> keys_of(const Case &c)
{
    std::vector<std::vector<Key>> out;
    for (const Series &s : c.series) {
        std::map<std::string, int> seen;
        std::vector<Key> k;
        for (const std::string &cat : s.categories)
            k.push_back({label_of(c, cat), c.logarithmic ? 0 : seen[cat]++});
        out.push_back(k);
    }
    return out;
}

// Each category's totals above and below 0 over every series (0 for one
// whose values are all missing).
struct Totals {
    double above = 0, below = 0;
};
std::map<Key, Totals> totals_of(const Case &c)
{
    std::map<Key, Totals> t;
    const std::vector<std::vector<Key>> keys = keys_of(c);
    for (size_t k = 0; k < c.series.size(); k++)
        for (size_t j = 0; j < c.series[k].values.size(); j++) {
            if (!c.texts && !std::isfinite(std::stod(c.series[k].categories[j])))
                continue;
            const double v = c.series[k].values[j];
            Totals &of = t[keys[k][j]];
            if (!std::isnan(v))
                (v > 0 ? of.above : of.below) += v;
        }
    return t;
}

// The datasets of a case: consecutive, as a graph's range takes them.
// Vertical bars take (value, category) rows, horizontal ones (category,
// value), as the graph view takes two columns.
std::pair<int, int> load(const Case &c, bool horizontal)
{
    int first = -1, last = -1;
    for (const Series &s : c.series) {
        std::vector<std::vector<gokit::Cell>> rows;
        for (size_t j = 0; j < s.values.size(); j++) {
            const gokit::Cell cat = c.texts ? gokit::txt(s.categories[j]) : num(std::stod(s.categories[j]));
            const gokit::Cell value = std::isnan(s.values[j]) ? gokit::none() : num(s.values[j]);
            rows.push_back(horizontal ? std::vector<gokit::Cell>{cat, value} : std::vector<gokit::Cell>{value, cat});
        }
        const DozColDesc category = c.texts ? col(DOZ_T_STRING, 0, 8) : col(DOZ_T_REAL, 0, 12);
        const DozColDesc value = col(DOZ_T_REAL, 0, 12);
        last = gokit::load(horizontal ? std::vector<DozColDesc>{category, value} : std::vector<DozColDesc>{value, category},
                           rows);
        if (first < 0)
            first = last;
        EXPECT_EQ(last, first + static_cast<int>(&s - c.series.data())) << "consecutive datasets";
    }
    return {first, last};
}

// How a graph gets its series: all at once, its value axis scaled on
// every series; or as a user's, its scaling switches at their defaults,
// the first series drawn and each later one added after it.
enum class Road { whole, added };

// A bar graph of the case: series k in colour 5 + k, no legend (whose
// swatches are rectangles too), the value axis from 0.
struct BarGraph : Made {
    Road road;
    int last;
    BarGraph(const Case &c, bool horizontal, bool stacked, std::pair<int, int> range, Road road = Road::whole)
        : Made(horizontal ? GK_HBAR : GK_BAR, range.first, road == Road::whole ? range.second : range.first),
          road(road), last(range.second)
    {
        for (size_t k = 0; k < c.series.size(); k++) {
            set(GP_COLOUR, 5 + static_cast<int>(k), static_cast<int>(k));
            set(GP_HATCHSTYLE, 1, static_cast<int>(k));
            set(GP_ASLINE, 0, static_cast<int>(k));
        }
        set(GP_LGENABLE, 0);
        set(GP_LABELFONT, 0);
        set(GP_BARTYPE, stacked ? 1 : 0);
        if (road == Road::whole)
            set(horizontal ? GP_XALLSCALE : GP_YALLSCALE, 1);
        set(horizontal ? GP_YLOGARITHMIC : GP_XLOGARITHMIC, c.logarithmic ? 1 : 0);
        goprop_go_set_property(g, horizontal ? GP_XORIGIN : GP_YORIGIN, 0, "0");
        // The kind set after the data (a format's, a procedure's road) and
        // then the properties: scaled again as a draw does.
        for (int d = range.first; d <= g->last; d++)
            gomain_graph_class[g->kind]->setdata(g, d);
    }
    // Drawn as the kind dialog draws it; on the user's road each later
    // series then comes as the display takes new data its graph keeps: the
    // data kept, the new dataset set, and the graph drawn for new data.
    void show()
    {
        draw(GO_PROPERTIES);
        for (int d = g->last + 1; road == Road::added && d <= last; d++) {
            g->kept = g->last;
            g->last = d;
            gomain_graph_class[g->kind]->setdata(g, d);
            draw(GO_NEW_DATA, 1);
        }
    }
};

// One bar as read back: its ends along the category axis (c0, c1) and
// along the value axis (v0, v1), in one coordinate system.
struct Bar {
    double c0, c1, v0, v1;
};
// A category label as read back: its text and where along the category
// axis it stands.
struct Label {
    std::string text;
    double at;
};

// What a picture shows, read back from the recorder or from the EPS file:
// each series' bars in the order drawn, the category axis's labels, and the
// value axis as a line from values to the same coordinates.
struct Picture {
    std::vector<std::vector<Bar>> bars;
    std::vector<Label> labels;
    double scale = 1, offset = 0;  // value = (coordinate - offset) / scale
    double unit = 0;               // one device unit along the value axis
    double slot_unit = 0;          // one device unit along the category axis
    double value(double v) const { return (v - offset) / scale; }
};

std::string labels_text(const std::vector<Label> &labels)
{
    std::ostringstream o;
    for (const Label &l : labels)
        o << l.text << " at " << l.at << "; ";
    return o.str();
}

// The checks of the table on one picture: each bar's nearest category
// label is its own category's; side by side each bar runs from 0 to its
// value and none stands over another, stacked each category's pile runs
// from its total below 0 to its total above it.  `first_axis`: the value
// axis reaches the first series' values only (its scaling switches at their
// defaults), and a bar past them is cut by the plot's edge.
void check(const Case &c, bool stacked, const Picture &p, bool horizontal, bool first_axis)
{
    double reach_lo = 0, reach_hi = 0;  // what the first series' values reach, from 0
    for (double v : c.series[0].values)
        if (!std::isnan(v)) {
            reach_lo = std::min(reach_lo, v);
            reach_hi = std::max(reach_hi, v);
        }
    const std::vector<std::vector<Key>> keys = keys_of(c);
    const std::map<Key, Totals> totals = totals_of(c);
    ASSERT_EQ(p.bars.size(), c.series.size());
    ASSERT_FALSE(p.labels.empty()) << "no category labels";
    std::map<Key, std::pair<double, double>> piles;  // the lowest and highest ends of each category's bars
    const double tolerance = 2.5 * p.unit / std::fabs(p.scale);
    for (size_t k = 0; k < c.series.size(); k++) {
        SCOPED_TRACE("series " + std::to_string(k + 1));
        // The rows with a value and a category, each drawing a bar.
        std::vector<size_t> drawn;
        for (size_t j = 0; j < c.series[k].values.size(); j++)
            if (stands(c, k, j))
                drawn.push_back(j);
        ASSERT_EQ(p.bars[k].size(), drawn.size()) << "a bar a row with a value";
        for (size_t i = 0; i < p.bars[k].size(); i++) {
            const size_t j = drawn[i];
            const Bar &b = p.bars[k][i];
            const Key &key = keys[k][j];
            SCOPED_TRACE("row " + std::to_string(j + 1) + ", " + key.first);
            const double middle = 0.5 * (b.c0 + b.c1);
            const Label *nearest = nullptr;
            for (const Label &l : p.labels)
                if (!nearest || std::fabs(l.at - middle) < std::fabs(nearest->at - middle))
                    nearest = &l;
            EXPECT_EQ(nearest->text, key.first) << "the nearest label is another category's; bar " << b.c0 << " to "
                                                 << b.c1 << ", labels " << labels_text(p.labels);
            const double lo = p.value(std::min(b.v0, b.v1)), hi = p.value(std::max(b.v0, b.v1));
            const double v = c.series[k].values[j];
            if (!stacked && (!first_axis || (v >= reach_lo && v <= reach_hi))) {
                EXPECT_NEAR(lo, std::min(0.0, v), tolerance) << "from 0";
                EXPECT_NEAR(hi, std::max(0.0, v), tolerance) << "to its value";
            }
            auto [at, fresh] = piles.try_emplace(key, lo, hi);
            if (!fresh)
                at->second = {std::min(at->second.first, lo), std::max(at->second.second, hi)};
        }
    }
    // Every category has its label on vertical bars, one without a value
    // among them; on horizontal bars only those with a bar.
    for (const auto &category : totals) {
        const std::string &text = category.first.first;
        const bool has_bar = piles.count(category.first) != 0;
        const auto labelled =
            std::count_if(p.labels.begin(), p.labels.end(), [&](const Label &l) { return l.text == text; });
        EXPECT_EQ(labelled > 0, has_bar || !horizontal) << text;
    }
    if (!stacked) {
        // Along the category axis no bar reaches into another (but for a
        // device unit's rounding).
        std::vector<std::pair<double, double>> along;
        for (const std::vector<Bar> &series : p.bars)
            for (const Bar &b : series)
                along.push_back({std::min(b.c0, b.c1), std::max(b.c0, b.c1)});
        std::sort(along.begin(), along.end());
        for (size_t i = 1; i < along.size(); i++)
            EXPECT_LE(along[i - 1].second, along[i].first + 1.5 * p.slot_unit)
                << "one bar over another at " << along[i].first;
        return;
    }
    for (const auto &[key, ends] : piles) {
        SCOPED_TRACE("the pile of " + key.first);
        const Totals &t = totals.at(key);
        EXPECT_NEAR(ends.second, t.above, tolerance) << "its total above 0";
        EXPECT_NEAR(ends.first, t.below, tolerance) << "its total below 0";
    }
}

// ---- the recording driver --------------------------------------------------------------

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

// What the canvas shows: the calls since it was last cleared.
std::vector<grec::Call> shown(int slot)
{
    const std::vector<grec::Call> &all = grec::calls();
    size_t from = 0;
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].slot == GEP_CLEAR_CANVAS)
            from = i + 1;
    std::vector<grec::Call> out;
    for (size_t i = from; i < all.size(); i++)
        if (all[i].slot == slot)
            out.push_back(all[i]);
    return out;
}

// `inside`: every bar within the plot along the value axis (a value axis
// scaled on every series, or stacked).
Picture recorded(GoGraph *g, const Case &c, bool horizontal, bool inside = true)
{
    Picture p;
    p.bars.resize(c.series.size());
    for (const grec::Call &call : shown(GEP_DRAW_RECTANGLE)) {
        const long k = call.fill.colour - 5;
        if (k < 0 || k >= static_cast<long>(c.series.size()))
            continue;
        const grec::Points &corner = call.points[0], &size = call.points[1];
        const auto a = world(g, corner.at(0, 0), corner.at(0, 1));
        const auto b = world(g, corner.at(0, 0) + size.at(0, 0), corner.at(0, 1) + size.at(0, 1));
        p.bars[static_cast<size_t>(k)].push_back(horizontal ? Bar{a.second, b.second, a.first, b.first}
                                                            : Bar{a.first, b.first, a.second, b.second});
    }
    // The category labels stand along the plot (beside the category axis,
    // wherever the value axis's 0 puts it); the value axis's labels stand
    // before the plot's start.
    const double *w = g->canvas->modes.world;
    const double left = std::min(w[0], w[3]), bottom = std::min(w[1], w[4]);
    for (const grec::Call &call : shown(GEP_PUT_TEXT)) {
        // The recorder gets a text's lower left corner, its box 40 by 10
        // device units: the middle is half of that further.
        const auto at = world(g, call.points[0].at(0, 0) + 20, call.points[0].at(0, 1) + 5);
        if (horizontal ? at.second >= bottom : at.first >= left)
            p.labels.push_back({call.text, horizontal ? at.second : at.first});
    }
    const auto u0 = world(g, 100, 100), u1 = world(g, 101, 101);
    p.unit = horizontal ? std::fabs(u1.first - u0.first) : std::fabs(u1.second - u0.second);
    p.slot_unit = horizontal ? std::fabs(u1.second - u0.second) : std::fabs(u1.first - u0.first);
    // Every bar inside the plot along the value axis: none cut by its edge
    // (but for a device unit's rounding).
    const double right = std::max(w[0], w[3]), top = std::max(w[1], w[4]);
    const double lowest = horizontal ? left : bottom, highest = horizontal ? right : top;
    const double slack = 1.5 * p.unit;
    for (const std::vector<Bar> &series : inside ? p.bars : std::vector<std::vector<Bar>>{})
        for (const Bar &b : series) {
            EXPECT_GE(std::min(b.v0, b.v1), lowest - slack) << "a bar out of the plot";
            EXPECT_LE(std::max(b.v0, b.v1), highest + slack) << "a bar out of the plot";
        }
    return p;
}

TEST_F(Kinds, EverySeriesBarStandsAtItsOwnCategoryOnTheRecorder)
{
    for (const Case &c : cases)
        for (const bool horizontal : {false, true}) {
            const std::pair<int, int> range = load(c, horizontal);
            for (const bool stacked : {false, true})
                for (const Road road : {Road::whole, Road::added}) {
                    SCOPED_TRACE(std::string(c.what) + (horizontal ? ", horizontal" : ", vertical") +
                                 (stacked ? ", stacked" : ", side by side") +
                                 (road == Road::whole ? ", whole" : ", series added"));
                    gokit::boxes().clear();
                    dlmess_reset_error_suppression();
                    BarGraph m(c, horizontal, stacked, range, road);
                    grec::clear();
                    m.show();
                    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
                    GoAxisBlock &axis = horizontal ? m.g->yblock : m.g->xblock;
                    EXPECT_EQ(axis.scale.type == SCALE_LOG, c.logarithmic) << "the category axis as asked";
                    // The user's value axis is the first series' (stacked:
                    // the piles'): a later series' bar may reach past it.
                    const bool first_axis = !stacked && road == Road::added;
                    check(c, stacked, recorded(m.g, c, horizontal, !first_axis), horizontal, first_axis);
                }
        }
}

// A logarithmic category axis speaks only of numbers at or below 0: over
// numbers of 1 and above it is logarithmic and silent (horizontal bars
// counted their slots from 0 and said the data was not above 0), over a 0
// or a negative number it says so once and is linear, every bar still at
// its own label.
TEST_F(Kinds, ALogarithmicCategoryAxisSpeaksOnlyOfNumbersAtOrBelowZero)
{
    const std::string box = "67/21: A logarithmic axis needs data above 0: the axis is linear.";
    const Case above{"1 to 10000", false, true, {{{"1", "10", "100", "1000", "10000"}, {5, 4, 3, 2, 1}}}};
    const Case zero{"0 to 3", false, true, {{{"0", "1", "2", "3"}, {5, 4, 3, 2}}}};
    const Case negative{"-5 to 40", false, true, {{{"-5", "10", "40"}, {1, 2, 3}}, {{"40", "10"}, {4, 5}}}};
    for (const Case *c : {&above, &zero, &negative})
        for (const bool horizontal : {false, true}) {
            SCOPED_TRACE(std::string(c->what) + (horizontal ? ", horizontal" : ", vertical"));
            const std::pair<int, int> range = load(*c, horizontal);
            gokit::boxes().clear();
            dlmess_reset_error_suppression();
            BarGraph m(*c, horizontal, false, range);
            grec::clear();
            m.draw(GO_PROPERTIES);
            const bool logarithmic = c == &above;
            EXPECT_EQ((horizontal ? m.g->yblock : m.g->xblock).scale.type == SCALE_LOG, logarithmic);
            if (logarithmic) {
                EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
            } else {
                ASSERT_FALSE(gokit::boxes().empty());
                EXPECT_EQ(gokit::boxes()[0], box);
            }
            check(*c, false, recorded(m.g, *c, horizontal), horizontal, false);
        }
}

}  // namespace

namespace {

// ---- a printed EPS file ----------------------------------------------------------------

// The picture in an EPS file the driver wrote, in its device units (a
// tenth of a point): the category axis's labels (the x axis's, the y
// axis's for horizontal bars) at their anchors, the value axis from its
// labels' anchors, and the filled
// rectangles after the labels, a series for each fill colour in the order
// the colours come.
Picture printed(const std::string &path, bool horizontal)
{
    Picture p;
    std::ifstream in(path);
    EXPECT_TRUE(in.good()) << path;
    static const std::regex text(R"re(^\s*\((.*)\) (-?\d+) (-?\d+) (\w\w)show$)re");
    static const std::regex first(R"re(^\s*(-?\d+) (-?\d+) (-?\d+) (-?\d+) DL$)re");
    static const std::regex corner(R"re(^\s*(-?\d+) (-?\d+) LT$)re");
    static const std::regex colour(R"re(^\s*([0-9.]+ [0-9.]+ [0-9.]+) setrgbcolor$)re");
    std::vector<std::pair<double, double>> values;  // (value, position) of the value axis's labels
    std::vector<std::string> colours;
    int section = 0;  // 1 the x axis's labels, 2 the y axis's, 3 after them
    size_t series = 0;
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    for (size_t i = 0; i < lines.size(); i++) {
        const std::string &line = lines[i];
        std::smatch m;
        if (line.rfind("% Drawing X Axis Division Labels", 0) == 0) {
            section = 1;
        } else if (line.rfind("% Drawing Y Axis Division Labels", 0) == 0) {
            section = 2;
        } else if (section > 0 && line.rfind("% ", 0) == 0) {
            section = 3;
        } else if (section == 1 || section == 2) {
            if (std::regex_match(line, m, text)) {
                const bool category = (section == 2) == horizontal;
                const double along = std::stod(m[section == 1 ? 2 : 3].str());
                if (category)
                    p.labels.push_back({m[1].str(), along});
                else
                    values.push_back({std::stod(m[1].str()), along});
            } else if (line.find("unsetclippath") != std::string::npos) {
                section = 3;
            }
        }
        if (section < 3)
            continue;
        if (std::regex_match(line, m, colour)) {
            const auto at = std::find(colours.begin(), colours.end(), m[1].str());
            series = static_cast<size_t>(at - colours.begin());
            if (at == colours.end())
                colours.push_back(m[1].str());
        } else if (std::regex_match(line, m, first) && i + 2 < lines.size()) {
            std::smatch a, b;
            if (!std::regex_match(lines[i + 1], a, corner) || !std::regex_match(lines[i + 2], b, corner))
                continue;
            const double x0 = std::stod(m[3].str()), x1 = std::stod(m[1].str()), y0 = std::stod(m[2].str()),
                         y1 = std::stod(a[2].str());
            if (p.bars.size() <= series)
                p.bars.resize(series + 1);
            p.bars[series].push_back(horizontal ? Bar{y0, y1, x0, x1} : Bar{x0, x1, y0, y1});
        }
    }
    // The labels at the axis's ends may be moved in to stay inside the
    // picture: the scale from two within.
    EXPECT_GE(values.size(), 4u) << "the value axis's labels";
    if (values.size() >= 4) {
        const auto &[v0, at0] = values[1];
        const auto &[v1, at1] = values[values.size() - 2];
        p.scale = (at1 - at0) / (v1 - v0);
        p.offset = at0 - p.scale * v0;
    }
    p.unit = p.slot_unit = 1;
    return p;
}

TEST_F(Kinds, EverySeriesBarStandsAtItsOwnCategoryInAnEpsFile)
{
    char tmpl[] = "/tmp/vx-bars-series-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // Gone however the test ends.
    struct Gone {
        std::string dir;
        ~Gone() { std::filesystem::remove_all(dir); }
    } gone{dir};
    static std::string prolog;
    prolog = gokit::build_dir() + "/etc/prolog.ps";
    GoDisplayHooks h{};
    h.show_error = gokit::record_box;
    h.ps_prolog = [] { return prolog.c_str(); };
    go_set_display_hooks(&h);
    grec::remove();
    gpinit_GInstallDriver();
    for (const Case &c : cases)
        for (const bool horizontal : {false, true}) {
            const std::pair<int, int> range = load(c, horizontal);
            for (const bool stacked : {false, true})
                for (const Road road : {Road::whole, Road::added}) {
                    const std::string what = std::string(c.what) + (horizontal ? ", horizontal" : ", vertical") +
                                             (stacked ? ", stacked" : ", side by side") +
                                             (road == Road::whole ? ", whole" : ", series added");
                    SCOPED_TRACE(what);
                    gokit::boxes().clear();
                    dlmess_reset_error_suppression();
                    GoPrintSettings ps{};
                    ps.kind = 2;
                    ps.destination = 1;
                    snprintf(ps.filename, sizeof ps.filename, "%s/bars.eps", dir.c_str());
                    ps.page_width = 8.5;
                    ps.page_height = 11;
                    ps.left = ps.right = ps.top = ps.bottom = -1;
                    {
                        // Made on the screen, then printed: drawn again on
                        // the file's device, and back on the screen.
                        gomain_go_set_device_type(0, nullptr, 0);
                        BarGraph m(c, horizontal, stacked, range, road);
                        m.show();
                        gomain_go_set_device_type(2, &ps, 0);
                        m.draw(GO_REOPEN);
                        EXPECT_EQ(gomain_go_close_device(), 1);
                        gomain_go_set_device_type(0, nullptr, 0);
                        m.draw(GO_REOPEN, GO_PREAMBLE_ONLY);
                    }
                    gomain_go_close_device();
                    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
                    check(c, stacked, printed(ps.filename, horizontal), horizontal, !stacked && road == Road::added);
                    // A document Ghostscript reads to its end.
                    if (!stacked || road != Road::whole)
                        continue;
                    const vxtest::Result r = vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE",
                                                          "-sDEVICE=nullpage", ps.filename});
                    EXPECT_EQ(r.status, 0) << r.out << r.err;
                    EXPECT_EQ((r.out + r.err).find("Error"), std::string::npos) << r.out << r.err;
                }
        }
}

}  // namespace
