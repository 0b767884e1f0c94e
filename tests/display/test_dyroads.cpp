// The roads that give a graph its kind, without a window: the kind chosen
// over data the graph shows, a format file loaded over it, and a graph a
// procedure makes from its format before its data comes.  Each road gives
// the same axes and the same bars.

#include "goformat.h"
#include "kindkit.h"

#include "dlmess.h"
#include "dygrph.h"
#include "grkind.h"
#include "prexec.h"
#include "prgraph.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using gokit::col;
using gokit::num;

// The kinds' fixture with the graph view's canvas.
class KindRoads : public kindkit::Kinds {
protected:
    void SetUp() override
    {
        Kinds::SetUp();
        dygrph_dy_resize(600, 450);
    }
    void TearDown() override
    {
        dygrph_dy_clear_graph(0, 0);
        Kinds::TearDown();
    }
};

// Budgets of 500,000 to 3,500,000 by department, as the graph view takes
// them (the first column y, the second x): a dataset just arrived.  The
// horizontal bars' values are their x.
void budgets(int kind)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (auto [dept, budget] : {std::pair{10, 500000}, {20, 1200000}, {30, 2000000}, {40, 3500000}})
        rows.push_back(kind == GK_HBAR ? std::vector{num(dept), num(budget)} : std::vector{num(budget), num(dept)});
    dsmgr_archive.current = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 3);
}

// The same budgets as the categories (y) beside an index (x) of the
// departments, in the demo's order: the horizontal bars' values are the
// index, their labels the budgets.
void budgets_by_index(int)
{
    std::vector<std::vector<gokit::Cell>> rows;
    int index = 1;
    for (double budget : {880000, 640000, 3100000, 2400000, 1250000})
        rows.push_back({num(budget), num(index++)});
    dsmgr_archive.current = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 3);
}

// Budgets (y) beside department names (x): a shape horizontal bars do not
// draw.
void budgets_by_name(int)
{
    dsmgr_archive.current = gokit::load({col(DOZ_T_REAL, 0, 10, "BUDGET"), col(DOZ_T_STRING, 0, 8, "DNAME")},
                                        {{num(500000), gokit::txt("SALES")}, {num(300000), gokit::txt("PLANT")},
                                         {num(800000), gokit::txt("ADMIN")}},
                                        3);
}

// Highs of 50 to 80 and lows of 5 to 20 by day (y, x, z).
void highs_and_lows(int)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (auto [day, high, low] : {std::array{1, 50, 20}, {2, 80, 5}, {3, 60, 10}})
        rows.push_back({num(high), num(day), num(low)});
    dsmgr_archive.current = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 3);
}

// What a road's last step drew (the recording cleared before it): the
// value axis's first and last division, and every filled rectangle and
// line in device points.
struct Picture {
    double first = -1, last = -1;
    std::vector<std::vector<int>> bars, lines;
};

Picture picture(GoGraph *g, int kind)
{
    Picture p;
    GoAxisBlock &value = kind == GK_HBAR ? g->xblock : g->yblock;
    scale_GetFirstDiv(&value.scale, &p.first);
    scale_GetLastDiv(&value.scale, &p.last);
    for (const grec::Call &c : grec::calls()) {
        if (c.slot != GEP_DRAW_RECTANGLE && c.slot != GEP_DRAW_LINE && c.slot != GEP_DRAW_LINES &&
            c.slot != GEP_DRAW_POLYLINE)
            continue;
        std::vector<int> points;
        for (const grec::Points &pts : c.points)
            for (double v : pts.values)
                points.push_back(static_cast<int>(v));
        (c.slot == GEP_DRAW_RECTANGLE ? p.bars : p.lines).push_back(points);
    }
    return p;
}

FILE *reading(std::string &text) { return fmemopen(text.data(), text.size(), "r"); }

// The pictures of a graph of `kind` over the data `arrive` brings, by the
// three roads: the kind dialog over a line graph of the data, Graph, Load
// of the format that made over a line graph of the data, and a
// procedure's graph made from that format before its data comes.
std::array<Picture, 3> by_every_road(int kind, void (*arrive)(int))
{
    const int rect[4] = {5, 5, 590, 440};
    std::array<Picture, 3> p;
    GoGraph *g = dygrph_dy_new_graph(0, 0, 0, rect);
    EXPECT_NE(g, nullptr);
    if (!g)
        return p;
    arrive(kind);
    dygrph_dy_new_data(1);
    g->format->graphtype = kind;
    int changed = 0;
    grec::clear();
    EXPECT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    EXPECT_EQ(changed, 1);
    p[0] = picture(g, kind);
    std::string format = gofmt::written(g);
    dygrph_dy_clear_graph(0, 0);

    g = dygrph_dy_new_graph(0, 0, 0, rect);
    arrive(kind);
    dygrph_dy_new_data(1);
    EXPECT_EQ(gofmt::read_into(g, format), 1);
    grec::clear();
    EXPECT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    p[1] = picture(g, kind);
    dygrph_dy_clear_graph(0, 0);

    FILE *f = reading(format);
    EXPECT_EQ(prgraph_create_graph(rect[0], rect[1], rect[2], rect[3], f), 1);
    fclose(f);
    g = dygrph_dy_focussed_graph();
    EXPECT_NE(g, nullptr);
    if (!g)
        return p;
    EXPECT_EQ(g->kind, kind);
    arrive(kind);
    grec::clear();
    dygrph_dy_new_data(1);
    p[2] = picture(g, kind);
    dygrph_dy_clear_graph(0, 0);
    return p;
}

TEST_F(KindRoads, BarsFromTheDialogAFormatAndAProcedureAlike)
{
    for (int kind : {GK_BAR, GK_HBAR}) {
        SCOPED_TRACE(gokind_name(kind));
        const std::array<Picture, 3> p = by_every_road(kind, budgets);
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        // Bars stand on 0: the value axis starts there, and reaches the
        // largest budget.
        for (const Picture &road : p) {
            EXPECT_EQ(road.first, 0);
            EXPECT_GE(road.last, 3500000);
            EXPECT_EQ(road.bars.size(), 4u);
            EXPECT_EQ(road.bars, p[0].bars);
            EXPECT_EQ(road.lines, p[0].lines);
        }
    }
}

// Budgets as the categories: by every road one bar a row, each in a slot
// of its own (none over another), as long as its index.
TEST_F(KindRoads, HorizontalBarsOfNumberCategoriesFromEveryRoadAlike)
{
    const std::array<Picture, 3> p = by_every_road(GK_HBAR, budgets_by_index);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    for (const Picture &road : p) {
        EXPECT_EQ(road.bars, p[0].bars);
        EXPECT_EQ(road.lines, p[0].lines);
    }
    // A rectangle: its corner and its size, in device points.
    ASSERT_EQ(p[0].bars.size(), 5u);
    for (size_t i = 0; i < 5; i++) {
        ASSERT_EQ(p[0].bars[i].size(), 4u);
        // The lengths stand as the indexes 1 to 5 do.
        EXPECT_NEAR(std::abs(p[0].bars[i][2]), std::abs(p[0].bars[0][2]) * static_cast<double>(i + 1), 2.0 * (i + 1));
        for (size_t k = 0; k < i; k++) {
            const int a0 = std::min(p[0].bars[i][1], p[0].bars[i][1] + p[0].bars[i][3]),
                      a1 = std::max(p[0].bars[i][1], p[0].bars[i][1] + p[0].bars[i][3]);
            const int b0 = std::min(p[0].bars[k][1], p[0].bars[k][1] + p[0].bars[k][3]),
                      b1 = std::max(p[0].bars[k][1], p[0].bars[k][1] + p[0].bars[k][3]);
            EXPECT_TRUE(a1 <= b0 || b1 <= a0) << "bars " << k << " and " << i << " over each other";
        }
    }
}

// A number y beside a text x is refused by every road with one cause: the
// kind, the data's shape and the shapes the kind draws.  The kind dialog
// and a loaded format leave the graph its kind; a procedure's graph of the
// kind draws nothing.
TEST_F(KindRoads, HorizontalBarsRefuseANumberBesideATextWithItsCauseOnEveryRoad)
{
    const int rect[4] = {5, 5, 590, 440};
    const std::string shape = "its data is a number y beside a text or other non-number x";
    GoGraph *g = dygrph_dy_new_graph(0, 0, 0, rect);
    ASSERT_NE(g, nullptr);
    budgets_by_name(0);
    dygrph_dy_new_data(1);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    g->format->graphtype = GK_HBAR;
    int changed = 0;
    EXPECT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 0);
    EXPECT_EQ(g->kind, GK_LINE);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    const std::string dialog = gokit::boxes()[0];
    EXPECT_EQ(dialog.rfind("67/40:", 0), 0u) << dialog;
    EXPECT_NE(dialog.find(shape), std::string::npos) << dialog;
    dygrph_dy_clear_graph(0, 0);

    // The format of a horizontal bar graph, and a procedure's graph made
    // from it before the data comes.
    g = dygrph_dy_new_graph(0, 0, 0, rect);
    g->format->graphtype = GK_HBAR;
    ASSERT_EQ(dygrph_dy_notify_property_change(0, 0, &changed), 1);
    std::string format = gofmt::written(g);
    dygrph_dy_clear_graph(0, 0);
    // Graph, Load of that format over the data: refused as the dialog's.
    g = dygrph_dy_new_graph(0, 0, 0, rect);
    budgets_by_name(0);
    dygrph_dy_new_data(1);
    gokit::boxes().clear();
    dlmess_reset_error_suppression();
    EXPECT_EQ(gofmt::read_into(g, format), 1);
    EXPECT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 0);
    EXPECT_EQ(g->kind, GK_LINE);
    EXPECT_EQ(gokit::boxes(), std::vector<std::string>{dialog});
    dygrph_dy_clear_graph(0, 0);

    FILE *f = reading(format);
    ASSERT_EQ(prgraph_create_graph(rect[0], rect[1], rect[2], rect[3], f), 1);
    fclose(f);
    g = dygrph_dy_focussed_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->kind, GK_HBAR);
    gokit::boxes().clear();
    dlmess_reset_error_suppression();
    budgets_by_name(0);
    grec::clear();
    dygrph_dy_new_data(1);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    const std::string replayed = gokit::boxes()[0];
    EXPECT_EQ(replayed.rfind("67/43:", 0), 0u) << replayed;
    // The cause as the dialog gives it: the shape and what the kind draws.
    auto cause = [](const std::string &box) {
        const size_t from = box.find("is a number y"), to = box.find(". Query");
        return from == std::string::npos || to == std::string::npos ? box : box.substr(from, to - from);
    };
    EXPECT_EQ(cause(replayed), cause(dialog));
    EXPECT_NE(replayed.find("\"Horizontal bar\""), std::string::npos) << replayed;
    EXPECT_EQ(grec::count(GEP_DRAW_RECTANGLE), 0);
    EXPECT_FALSE(dygrph_dy_graph_dataset_compatible(g, dsmgr_ds_current(), 0));
    // The text a replay gives as its failure is the box's, and while a
    // replay holds the display's refusals no box is shown: the cause is
    // said once.
    EXPECT_EQ("67/43: " + dygrph_dy_graph_refusal(g, dsmgr_ds_current()), replayed);
    gokit::boxes().clear();
    dlmess_reset_error_suppression();
    EXPECT_EQ(dygrph_dy_hold_refusals(1), 0);
    budgets_by_name(0);
    dygrph_dy_new_data(1);
    EXPECT_EQ(dygrph_dy_hold_refusals(0), 1);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    EXPECT_EQ(grec::count(GEP_DRAW_RECTANGLE), 0);
    EXPECT_EQ(dygrph_dy_keep_graph(), 0);
    dygrph_dy_clear_graph(0, 0);
}

// A second series kept in the graph view, the same budgets in another row
// order (as a second query sorted by budget gives them): each stacked pile
// stands over its own budget's label and is that budget's total; the
// second series once piled on the first's bars of the same row, 30 over
// "880000.00" where that budget's total is 11.
TEST_F(KindRoads, AKeptSeriesInAnotherOrderPilesOnItsOwnCategories)
{
    const double budgets[5] = {880000, 640000, 3100000, 2400000, 1250000};
    const double sorted[5] = {640000, 880000, 1250000, 2400000, 3100000};
    auto arrive = [](const double *x, double scale) {
        std::vector<std::vector<gokit::Cell>> rows;
        for (int i = 0; i < 5; i++)
            rows.push_back({num(scale * (i + 1)), num(x[i])});
        dsmgr_archive.current = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL, 0, 12)}, rows, 3);
    };
    const int rect[4] = {5, 5, 590, 440};
    GoGraph *g = dygrph_dy_new_graph(0, 0, 0, rect);
    ASSERT_NE(g, nullptr);
    arrive(budgets, 1);
    dygrph_dy_new_data(1);
    g->format->graphtype = GK_BAR;
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    const int stacked = 1;
    goprop_go_set_property(g, GP_BARTYPE, 0, &stacked);
    // Both series as bars, the labels in a device font the recorder reads.
    const int zero = 0;
    goprop_go_set_property(g, GP_ASLINE, 1, &zero);
    goprop_go_set_property(g, GP_LABELFONT, 0, &zero);
    g->pending = 1;  // changed since it was drawn: drawn whole
    ASSERT_EQ(dygrph_dy_keep_graph(), 1);
    dsmgr_ds_retain();  // as Keep does
    arrive(sorted, 10);
    grec::clear();
    dygrph_dy_new_data(1);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    ASSERT_EQ(g->last, g->first + 1);
    // The totals by budget, from the rows above.
    std::map<std::string, double> total;
    for (int i = 0; i < 5; i++) {
        char text[32];
        snprintf(text, sizeof text, "%.2f", budgets[i]);
        total[text] += i + 1;
        snprintf(text, sizeof text, "%.2f", sorted[i]);
        total[text] += 10.0 * (i + 1);
    }
    // The rectangles and the x axis's labels in device points (the
    // recorder gets a text's lower left corner, its box 40 by 10).
    struct Rect {
        double x0, x1, y0, y1;
    };
    std::vector<Rect> bars;
    for (const grec::Call &c : grec::of(GEP_DRAW_RECTANGLE)) {
        const double x = c.points[0].at(0, 0), y = c.points[0].at(0, 1), w = c.points[1].at(0, 0),
                     h = c.points[1].at(0, 1);
        bars.push_back({std::min(x, x + w), std::max(x, x + w), std::min(y, y + h), std::max(y, y + h)});
    }
    ASSERT_EQ(bars.size(), 10u) << "five bars a series";
    std::vector<std::pair<std::string, double>> labels;
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT))
        if (total.count(c.text))
            labels.push_back({c.text, c.points[0].at(0, 0) + 20});
    ASSERT_EQ(labels.size(), 5u) << "a label a budget";
    // Each bar's pile: the label nearest its middle; a pile's extent is
    // that of its bars together.
    std::map<std::string, std::pair<double, double>> piles;
    for (const Rect &b : bars) {
        const double middle = (b.x0 + b.x1) / 2;
        const auto nearest = std::min_element(labels.begin(), labels.end(), [&](const auto &l, const auto &r) {
            return std::fabs(l.second - middle) < std::fabs(r.second - middle);
        });
        auto [at, fresh] = piles.try_emplace(nearest->first, b.y0, b.y1);
        if (!fresh)
            at->second = {std::min(at->second.first, b.y0), std::max(at->second.second, b.y1)};
    }
    ASSERT_EQ(piles.size(), 5u) << "each label over a pile of its own";
    // The piles' heights stand as the totals do (against the 640000 pile's,
    // 2 + 10), each within a device point or two.
    const auto &[lo, hi] = piles.at("640000.00");
    const double unit = (hi - lo) / total.at("640000.00");
    for (const auto &[label, extent] : piles)
        EXPECT_NEAR(extent.second - extent.first, unit * total.at(label), 2.5) << label;
    dygrph_dy_clear_graph(0, 0);
}

// A procedure's bar graph made from its format (its scaling switches at
// their defaults) before its data comes, then given the data of each of its
// queries as the replay gives it: the data drawn, kept with the graph, and
// the next query's data after it.  Every category of every series has its
// bars and its label, the categories only a later series has among them
// (the graph kept the first series' axis: 11 and 30 lost their bars and
// labels, 11 with a third series).  Worked out here from the rows: each
// bar's nearest label along x is its own category's.
TEST_F(KindRoads, AProcedureGraphOfBarsDrawsEveryCategoryOfItsLaterQueries)
{
    using Rows = std::vector<std::pair<double, double>>;  // (value, category)
    const std::vector<std::vector<Rows>> cases = {
        {{{4, 1}, {3, 2}, {2, 10}, {4, 30}}, {{1, 1}, {2, 2}, {3, 10}, {4, 11}, {1, 30}}},
        {{{4, 1}, {3, 2}, {2, 10}, {4, 30}}, {{2, 1}, {2, 2}, {2, 10}, {2, 30}},
         {{1, 1}, {2, 2}, {3, 10}, {4, 11}, {1, 30}}},
    };
    const int rect[4] = {5, 5, 590, 440};
    // The format of a bar graph, as a procedure holds it.
    GoGraph *g = dygrph_dy_new_graph(0, 0, 0, rect);
    ASSERT_NE(g, nullptr);
    g->format->graphtype = GK_BAR;
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(0, 0, &changed), 1);
    // Every series as bars (a later one is a line unless the user says).
    const int zero = 0;
    for (int q = 0; q < 3; q++)
        goprop_go_set_property(g, GP_ASLINE, q, &zero);
    std::string format = gofmt::written(g);
    dygrph_dy_clear_graph(0, 0);
    prgraph_use_graph_view();
    for (const std::vector<Rows> &series : cases) {
        SCOPED_TRACE(std::to_string(series.size()) + " series");
        FILE *f = reading(format);
        ASSERT_EQ(prgraph_create_graph(rect[0], rect[1], rect[2], rect[3], f), 1);
        fclose(f);
        g = dygrph_dy_focussed_graph();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->kind, GK_BAR);
        // The labels in a device font the recorder reads.
        goprop_go_set_property(g, GP_LABELFONT, 0, &zero);
        grec::clear();
        for (const Rows &rows : series) {
            std::vector<std::vector<gokit::Cell>> cells;
            for (const auto &[value, category] : rows)
                cells.push_back({num(value), num(category)});
            dsmgr_archive.current = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, cells, 3);
            dygrph_dy_new_data(1);
            std::string why;
            ASSERT_TRUE(prexec_hooks.keep_dataset(why)) << why;
            dsmgr_ds_retain();
        }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        ASSERT_EQ(g->last, g->first + static_cast<int>(series.size()) - 1);
        // What the canvas shows: the calls since it was last cleared.
        const std::vector<grec::Call> &all = grec::calls();
        size_t from = 0;
        for (size_t i = 0; i < all.size(); i++)
            if (all[i].slot == GEP_CLEAR_CANVAS)
                from = i + 1;
        // The category labels: texts below the plot (the recorder gets a
        // text's lower left corner, its box 40 by 10), in world x.
        auto to_world = [&](double x, double y) {
            double at[2] = {x, y};
            GVector in{GV_DOUBLE, 0, 2, 1, {at, nullptr, nullptr}}, out{};
            std::pair<double, double> w{NAN, NAN};
            if (GTransformPoints(g->canvas, GCS_DC, GCS_WC, &in, &out) == 0 && out.data[0])
                w = {static_cast<const double *>(out.data[0])[0], static_cast<const double *>(out.data[0])[1]};
            gvector_GFreeVectorData(&out);
            return w;
        };
        const double bottom = std::min(g->canvas->modes.world[1], g->canvas->modes.world[4]);
        std::vector<std::pair<std::string, double>> labels;
        for (size_t i = from; i < all.size(); i++)
            if (all[i].slot == GEP_PUT_TEXT) {
                const auto w = to_world(all[i].points[0].at(0, 0) + 20, all[i].points[0].at(0, 1) + 5);
                if (w.second < bottom)
                    labels.push_back({all[i].text, w.first});
            }
        std::map<std::string, int> labelled;
        for (const auto &l : labels)
            labelled[l.first]++;
        for (size_t k = 0; k < series.size(); k++) {
            SCOPED_TRACE("series " + std::to_string(k + 1));
            const auto *colour = static_cast<const int *>(goprop_go_property(g, GP_COLOUR, static_cast<int>(k), 0));
            ASSERT_NE(colour, nullptr);
            std::vector<double> middles;
            for (size_t i = from; i < all.size(); i++)
                if (all[i].slot == GEP_DRAW_RECTANGLE && all[i].fill.colour == *colour) {
                    const grec::Points &corner = all[i].points[0], &size = all[i].points[1];
                    const auto a = to_world(corner.at(0, 0), corner.at(0, 1));
                    const auto b = to_world(corner.at(0, 0) + size.at(0, 0), corner.at(0, 1) + size.at(0, 1));
                    middles.push_back(0.5 * (a.first + b.first));
                }
            ASSERT_EQ(middles.size(), series[k].size()) << "a bar a row";
            std::sort(middles.begin(), middles.end());
            Rows rows = series[k];
            std::sort(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.second < b.second; });
            for (size_t i = 0; i < rows.size(); i++) {
                char text[32];
                snprintf(text, sizeof text, "%.2f", rows[i].second);
                EXPECT_EQ(labelled[text], 1) << text << ": its label, once";
                const auto nearest = std::min_element(labels.begin(), labels.end(), [&](auto &l, auto &r) {
                    return std::fabs(l.second - middles[i]) < std::fabs(r.second - middles[i]);
                });
                ASSERT_NE(nearest, labels.end());
                EXPECT_EQ(nearest->first, text) << "the bar of " << text << " beside another's label";
            }
        }
        dygrph_dy_clear_graph(0, 0);
    }
}

TEST_F(KindRoads, HighLowFromEveryRoadReachesTheLows)
{
    const std::array<Picture, 3> p = by_every_road(GK_HIGHLOW, highs_and_lows);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    for (const Picture &road : p) {
        EXPECT_LE(road.first, 5) << "the lowest low on the axis";
        EXPECT_GE(road.last, 80);
        EXPECT_EQ(road.first, p[0].first);
        EXPECT_EQ(road.last, p[0].last);
        EXPECT_EQ(road.lines, p[0].lines);
    }
}

}  // namespace
