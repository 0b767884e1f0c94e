// The roads that give a graph its kind, without a window: the kind chosen
// over data the graph shows, a format file loaded over it, and a graph a
// procedure makes from its format before its data comes.  Each road gives
// the same axes and the same bars.

#include "goformat.h"
#include "kindkit.h"

#include "dygrph.h"
#include "grkind.h"
#include "prgraph.h"

#include <array>
#include <cstdio>
#include <cstdlib>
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
