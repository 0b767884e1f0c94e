// The kind table and the line kind on the recording driver.

#include "kindworld.h"

#include "gokeep.h"
#include "gopolgeo.h"

#include "seams.h"

#include "dlmess.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <unistd.h>

namespace {

using gokit::col;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;
using kindkit::xy;

TEST_F(Kinds, TheTable)
{
    struct Row {
        const char *file;
        int chars, multi, modes, zoom, multiy, options, qualifier;
    } rows[GK_KINDS] = {
        // The horizontal bars take every shape but a number y beside a text
        // x: their categories are the y values.
        {"line.graph", 0x7FF, 1, 7, 1, 1, 0x1000000, 0},   {"scat.graph", 0x7FF, 1, 7, 1, 1, 0x1, 0},
        {"imp.graph", 0x7FF, 1, 7, 1, 0, 0x2, 0},          {"hilo.graph", 0x7E2, 1, 3, 1, 0, 0, 1},
        {"vector.graph", 0x7FF, 1, 7, 1, 0, 0, 0},         {"bar.graph", 0x7FF, 1, 0, 1, 1, 0x200004, 0},
        {"hbar.graph", 0x7FB, 0, 0, 0, 0, 0x4, 0},         {"polar.graph", 0x7F3, 1, 5, 1, 0, 0x1060040, 0},
        {"surf.graph", 0x730, 1, 4, 0, 0, 0x1000008, 0},   {"imp3.graph", 0x730, 1, 4, 0, 0, 0x1000000, 0},
        {"worm.graph", 0x440, 1, 4, 0, 0, 0x1000000, 0},   {"trend.graph", 0x7E2, 1, 5, 1, 1, 0x1400003, 0},
        {"cont.graph", 0x572, 1, 5, 1, 0, 0x1090490, 0},   {"prob.graph", 0x11, 1, 3, 0, 1, 0x40020, 0},
        {"hist.graph", 0x11, 1, 0, 0, 0, 0x800, 0},        {"surf3d.graph", 0x770, 1, 0, 0, 0, 0x1012710, 0},
        {"map.graph", 0x772, 1, 5, 1, 0, 0x1010490, 0},    {"image.graph", 0x10, 1, 1, 0, 0, 0x80, 0},
        {"box.graph", 0x6, 1, 0, 0, 1, 0x101000, 0},       {"wafer.graph", 0x440, 1, 5, 1, 0, 0x1018410, 0},
        {"trendbar.graph", 0x7E2, 1, 5, 1, 1, 0x1600004, 0}, {"pie.graph", 0x727, 0, 0, 0, 0, 0x800000, 0},
    };
    // Methods: 'S' standard, 'O' own, '3' the 3-D output, 'Z' the 2-D+z
    // create/output/mutate; setdata 's' scalar.
    const char *slots[GK_KINDS] = {"SsSSS", "SsSSS", "SsSSS", "SOSSS", "SsSSS", "SOSSS", "SOSSS", "SOOOS",
                                   "SOS3S", "SOS3S", "SOS3S", "SOOOS", "ZOOZZ", "SOSSS", "SOSSS", "SOSSS",
                                   "ZOOZZ", "SOOZS", "SOSSS", "ZOOZZ", "SOOOS", "SOOOS"};
    for (int k = 0; k < GO_CLASSES; k++) {
        SCOPED_TRACE(k);
        const GoClass *c = gomain_graph_class[k];
        if (k >= GK_KINDS) {
            EXPECT_EQ(c, nullptr);
            continue;
        }
        ASSERT_NE(c, nullptr);
        const Row &r = rows[k];
        EXPECT_EQ(c->kind, k);
        EXPECT_STREQ(c->format_file, r.file);
        EXPECT_EQ(c->character_mask, r.chars);
        EXPECT_EQ(c->multi_dataset, r.multi);
        EXPECT_EQ(c->modes, r.modes);
        EXPECT_EQ(c->zoom_allowed, r.zoom);
        EXPECT_EQ(c->multiy_capable, r.multiy);
        EXPECT_EQ(c->options_mask, r.options);
        EXPECT_EQ(c->datafunc_qualifier, r.qualifier);
        const std::string s = slots[k];
        EXPECT_EQ(c->create, s[0] == 'Z' ? gostd_std_create_2dz_graph : gostd_std_create_graph);
        EXPECT_EQ(c->destroy, gostd_std_destroy_graph);
        EXPECT_EQ(c->zoom, gostd_std_zoom_graph);
        EXPECT_NE(c->draw, nullptr);
        switch (s[1]) {
        case 's': EXPECT_EQ(c->setdata, gostd_std_setdata_scalar_graph); break;
        default: EXPECT_NE(c->setdata, nullptr); break;
        }
        if (s[2] == 'S')
            EXPECT_EQ(c->input, gostd_std_input_graph);
        else
            EXPECT_NE(c->input, nullptr);
        switch (s[3]) {
        case 'S': EXPECT_EQ(c->output, gostd_std_output_graph); break;
        case '3': EXPECT_EQ(c->output, gostd_std_3d_output_graph); break;
        case 'Z': EXPECT_EQ(c->output, gostd_std_2dz_output_graph); break;
        default: EXPECT_NE(c->output, nullptr); break;
        }
        EXPECT_EQ(c->mutate, s[4] == 'Z' ? gostd_std_mutate_2dz_graph : gostd_std_mutate_graph);
        EXPECT_EQ(c->coordinates, nullptr);
    }
}

TEST_F(Kinds, EveryKindDrawsWithADrawOfItsOwn)
{
    // Each kind draws its own figure: no two kinds share a draw method (a
    // placeholder drawn for several would), and each kind's record names
    // its own number, format file and name.
    std::set<decltype(GoClass::draw)> draws;
    std::set<std::string> files, names;
    for (int k = 0; k < GK_KINDS; k++) {
        SCOPED_TRACE(k);
        const GoClass *c = gomain_graph_class[k];
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->kind, k);
        ASSERT_NE(c->draw, nullptr);
        EXPECT_TRUE(draws.insert(c->draw).second) << "a draw shared with another kind";
        EXPECT_TRUE(files.insert(c->format_file).second);
        const std::string name = gokind_name(k);
        EXPECT_NE(name, "?");
        EXPECT_TRUE(names.insert(name).second);
    }
    EXPECT_EQ(gomain_graph_class[GK_KINDS], nullptr);
    EXPECT_EQ(gokind_name(GK_KINDS), "?");
    EXPECT_EQ(gokind_name(-1), "?");
}

std::vector<grec::Points> data_lines()
{
    std::vector<grec::Points> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_POLYLINE))
        out.push_back(c.points[0]);
    return out;
}

TEST_F(Kinds, TheLineKind)
{
    const int a = xy({{num(0), num(0)}, {num(1), num(5)}, {num(2), gokit::none()}, {num(3), num(2)}, {num(4), num(4)}});
    {
        SCOPED_TRACE("missing values join or break");
        Made m(0, a, a);
        m.set(GP_DRAWAXES, 0, 0);
        m.set(GP_DRAWAXES, 0, 1);
        for (int gaps : {0, 1}) {
            m.set(GP_MDATA_GAPS, gaps);
            grec::clear();
            m.draw(4);
            const std::vector<grec::Points> lines = data_lines();
            ASSERT_EQ(lines.size(), gaps ? 2u : 1u);
            if (gaps) {
                EXPECT_EQ(lines[0].count(), 3) << "two points and the break";
                EXPECT_EQ(lines[1].count(), 2);
            } else {
                EXPECT_EQ(lines[0].count(), 4);
            }
        }
    }
    const int one = xy({{num(2), num(3)}});
    {
        SCOPED_TRACE("a later one-row dataset runs to the x maximum");
        Made m(0, a, one);
        m.set(GP_DRAWAXES, 0, 0);
        m.set(GP_DRAWAXES, 0, 1);
        grec::clear();
        m.draw(4);
        const std::vector<grec::Points> lines = data_lines();
        ASSERT_EQ(lines.size(), 2u);
        ASSERT_EQ(lines[1].count(), 2);
        EXPECT_NEAR(lines[1].at(0, 1), lines[1].at(1, 1), 0.5) << "horizontal";
        EXPECT_GT(lines[1].at(1, 0), lines[1].at(0, 0));

        // New data without re-scaling: only the last dataset, no frame.
        grec::clear();
        m.draw(2, 5);
        EXPECT_EQ(data_lines().size(), 1u);
        EXPECT_EQ(grec::count(GEP_COMMENT_OUTPUT), 0);
    }
    {
        SCOPED_TRACE("a lone dataset of one row would be one pixel: refused with its cause");
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Made m(0, one, one);
        grec::clear();
        m.draw(4);
        EXPECT_TRUE(data_lines().empty());
        ASSERT_EQ(gokit::boxes().size(), 1u);
        EXPECT_EQ(gokit::boxes()[0].substr(0, 5), "67/30") << gokit::boxes()[0];
    }
    {
        SCOPED_TRACE("array rows join or break at their ends");
        const int arrays = gokit::load({col(DOZ_T_REAL, 3)}, {{gokit::nums({1, 2, 3})}, {gokit::nums({6, 5, 4})}});
        ASSERT_EQ(dsmgr_ds_character(arrays), DS_CH_YARRAY);
        Made m(0, arrays, arrays);
        m.set(GP_DRAWAXES, 0, 0);
        m.set(GP_DRAWAXES, 0, 1);
        for (int gaps : {0, 1}) {
            m.set(GP_AEND_GAPS, gaps);
            grec::clear();
            m.draw(4);
            const std::vector<grec::Points> lines = data_lines();
            if (gaps) {
                ASSERT_EQ(lines.size(), 2u) << "one line per array row";
                EXPECT_EQ(lines[0].count(), 3);
                EXPECT_EQ(lines[1].count(), 3);
                // Device y runs downwards.
                EXPECT_GT(lines[0].at(0, 1), lines[0].at(2, 1)) << "the first row rises";
                EXPECT_LT(lines[1].at(0, 1), lines[1].at(2, 1)) << "the second falls";
            } else {
                ASSERT_EQ(lines.size(), 1u);
                EXPECT_EQ(lines[0].count(), 6);
            }
        }
    }
    {
        SCOPED_TRACE("a dataset of another character is spread over the x range");
        const int base = xy({{num(0), num(0)}, {num(1), num(5)}, {num(3), num(2)}, {num(4), num(4)}});
        const int texts = gokit::load({col(DOZ_T_REAL)}, {{num(7)}, {num(8)}, {num(9)}}, 3);
        ASSERT_EQ(texts, base + 1);
        Made m(0, base, texts);
        m.set(GP_DRAWAXES, 0, 0);
        m.set(GP_DRAWAXES, 0, 1);
        ASSERT_NE(dsmgr_ds_character(texts), dsmgr_ds_character(base));
        grec::clear();
        m.draw(4);
        const std::vector<grec::Points> lines = data_lines();
        ASSERT_EQ(lines.size(), 2u);
        const grec::Points &spread = lines.back();
        ASSERT_EQ(spread.count(), 3);
        EXPECT_NEAR(spread.at(0, 0), lines[0].at(0, 0), 0.5) << "from X0";
        EXPECT_NEAR(spread.at(2, 0), lines[0].at(3, 0), 0.5) << "to X1";
        EXPECT_NEAR(spread.at(1, 0), (spread.at(0, 0) + spread.at(2, 0)) / 2, 0.5) << "evenly";
    }
}

// A redraw that changes neither the data nor the scales draws the line's
// kept points: the same device points as a draw that reads them afresh.
// New rows in the dataset's place, or the gaps switched on, are read anew.
TEST_F(Kinds, TheLineKindRedrawsItsKeptPointsUntilTheDataChange)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (int r = 0; r < 40; r++)
        rows.push_back({num(r), r == 17 ? gokit::none() : num((r * 37) % 11)});
    const int a = xy(rows);
    Made m(0, a, a);
    auto drawn = [&](int reason) {
        grec::clear();
        m.draw(reason);
        std::vector<std::vector<double>> out;
        for (const grec::Points &l : data_lines()) {
            std::vector<double> xy;
            for (int i = 0; i < l.count(); i++)
                xy.insert(xy.end(), {l.at(i, 0), l.at(i, 1)});
            out.push_back(xy);
        }
        return out;
    };
    const auto first = drawn(4);
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first[0].size(), 2u * 39) << "the missing point left out";
    EXPECT_EQ(drawn(1), first) << "redrawn from the kept points";
    gokeep_go_forget(nullptr);
    EXPECT_EQ(drawn(1), first) << "read afresh";

    m.set(GP_MDATA_GAPS, 1);
    const auto gaps = drawn(1);
    ASSERT_EQ(gaps.size(), 2u) << "broken at the missing point";
    EXPECT_EQ(gaps[0].size() + gaps[1].size(), first[0].size() + 2) << "the point before the break ends the first";
    m.set(GP_MDATA_GAPS, 0);
    EXPECT_EQ(drawn(1), first);

    // The archive refilled: the same dataset index holds other rows.
    dsmgr_ds_clear();
    std::vector<std::vector<gokit::Cell>> other;
    for (int r = 0; r < 40; r++)
        other.push_back({num(r), num(10 - (r * 37) % 11)});
    ASSERT_EQ(xy(other), a);
    const auto refilled = drawn(1);
    ASSERT_EQ(refilled.size(), 1u);
    EXPECT_EQ(refilled[0].size(), 2u * 40);
    EXPECT_EQ(refilled[0][0], first[0][0]) << "x as before";
    EXPECT_NE(refilled[0][1], first[0][1]) << "the new y read";
}

// Everything the draw handed the device: each call's slot, numbers and
// points, in order.
std::vector<std::vector<double>> recorded()
{
    std::vector<std::vector<double>> out;
    for (const grec::Call &c : grec::calls()) {
        std::vector<double> v{static_cast<double>(c.slot)};
        v.insert(v.end(), c.ints.begin(), c.ints.end());
        for (const grec::Points &p : c.points)
            v.insert(v.end(), p.values.begin(), p.values.end());
        out.push_back(v);
    }
    return out;
}

// Past the kept points' bound the line is drawn from the rows by blocks:
// the device is handed what a walk of the same points hands it (the same
// points below the bound, the extra row missing), with gaps and coloured
// by value too, for number columns of each kind; and the points drawn are
// the data's points mapped to the device, the missing ones (absent, -9999)
// left out.
TEST_F(Kinds, TheLineKindDrawsALineAboveTheKeptBoundAsAWalkDrawsIt)
{
    constexpr long n = GO_KEEP_POINTS;
    auto y_of = [](long r) { return 1000.0 * std::sin(static_cast<double>(r) / 700.0) + static_cast<double>(r % 7); };
    auto missing = [](long r) { return r == 5 || r == n / 2 || r == n / 2 + 1 || r == n - 3; };
    struct Case {
        const char *name;
        int xtype, ytype;
    } cases[] = {{"real columns", DOZ_T_REAL, DOZ_T_REAL}, {"long and short real", DOZ_T_LONG, DOZ_T_SREAL}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dsmgr_ds_clear();
        gokeep_go_forget(nullptr);
        std::vector<std::vector<gokit::Cell>> rows;
        rows.reserve(static_cast<size_t>(n) + 1);
        for (long r = 0; r < n; r++) {
            if (missing(r))
                rows.push_back({num(static_cast<double>(r)), r == n / 2 ? num(-9999) : gokit::none()});
            else
                rows.push_back({num(static_cast<double>(r)), num(c.ytype == DOZ_T_SREAL ? std::round(y_of(r))
                                                                                       : y_of(r))});
        }
        const std::vector<DozColDesc> cols{col(c.xtype), col(c.ytype)};
        const int walked = gokit::load(cols, rows, 1);
        rows.insert(rows.begin() + n / 2, {num(static_cast<double>(n / 2)), gokit::none()});
        const int streamed = gokit::load(cols, rows, 1);
        ASSERT_EQ(dsmgr_ds_rows(walked), n);
        ASSERT_EQ(dsmgr_ds_rows(streamed), n + 1);
        Made a(0, walked, walked), b(0, streamed, streamed);
        auto drawn = [](Made &m) {
            grec::clear();
            m.draw(4);
            return recorded();
        };
        const auto expected = drawn(a);
        const auto got = drawn(b);
        ASSERT_EQ(got.size(), expected.size());
        EXPECT_TRUE(got == expected) << "the device handed the same";

        // The data's points mapped, independently of the line kind.
        const std::vector<grec::Points> lines = data_lines();
        ASSERT_EQ(lines.size(), 1u);
        std::vector<double> data;
        for (long r = 0; r < n; r++)
            if (!missing(r))
                data.insert(data.end(), {static_cast<double>(r), c.ytype == DOZ_T_SREAL ? std::round(y_of(r)) : y_of(r)});
        GVector in{GV_DOUBLE, 0, 2, static_cast<int64_t>(data.size() / 2), {data.data(), nullptr, nullptr}}, out{};
        ASSERT_EQ(GTransformPoints(b.g->canvas, GCS_WC, GCS_DC, &in, &out), 0);
        const short *dc = static_cast<const short *>(out.data[0]);
        ASSERT_EQ(lines[0].count(), in.count);
        long wrong = 0;
        for (long i = 0; i < in.count; i++)
            wrong += lines[0].at(i, 0) != dc[2 * i] || lines[0].at(i, 1) != dc[2 * i + 1];
        gvector_GFreeVectorData(&out);
        EXPECT_EQ(wrong, 0) << "points off their data";

        a.set(GP_MDATA_GAPS, 1);
        b.set(GP_MDATA_GAPS, 1);
        const auto gaps = drawn(a);
        ASSERT_EQ(data_lines().size(), 4u) << "broken at each run of missing points";
        EXPECT_TRUE(drawn(b) == gaps) << "with gaps";

        a.set(GP_COLOUR, -1);
        b.set(GP_COLOUR, -1);
        const auto by_value = drawn(a);
        EXPECT_TRUE(drawn(b) == by_value) << "coloured by value";
    }
}

// ---- legends ---------------------------------------------------------------

struct LegendDraw {
    std::vector<grec::Call> texts, boxes, lines, clears;
};

// The legend of the graph alone, drawn with legend kind `kind`.
LegendDraw legend(Made &m, int kind = 0)
{
    grec::clear();
    goleg_go_draw_legend(m.g, kind);
    return {grec::of(GEP_PUT_TEXT), grec::of(GEP_DRAW_RECTANGLE), grec::of(GEP_DRAW_LINE), grec::of(GEP_CLEAR_AREA)};
}

// Datasets d0..d0+n-1, each named by its legend text "S<n>".
struct Named : Made {
    Named(int first, int n) : Made(0, first, first + n - 1)
    {
        set(GP_LGENABLE, 1);
        set(GP_LGTEXTFONT, 0);  // a device font: the recorder gets the texts
        const double size = 1;
        goprop_go_set_property(g, GP_LGTEXTSIZE, 0, &size);
        for (int i = 0; i < n; i++) {
            const std::string t = "S" + std::to_string(i);
            goprop_go_set_property(g, GP_LGDSTEXT, i, t.c_str());
        }
        draw(4);
    }
};

std::vector<int> datasets(int n)
{
    std::vector<int> out;
    for (int i = 0; i < n; i++)
        out.push_back(xy({{num(0), num(i)}, {num(1), num(i + 1)}}));
    return out;
}

TEST_F(Kinds, LegendLayout)
{
    const std::vector<int> d = datasets(7);
    Named m(d[0], 7);
    m.set(GP_LGSTYLE, 0);
    m.set(GP_LGBORDER, 1);
    {
        SCOPED_TRACE("seven entries in three columns make three lines, across first");
        m.set(GP_LGCOLUMNS, 3);
        const LegendDraw l = legend(m);
        ASSERT_EQ(l.texts.size(), 7u);
        std::vector<double> x, y;
        for (const grec::Call &c : l.texts) {
            x.push_back(c.points[0].at(0, 0));
            y.push_back(c.points[0].at(0, 1));
        }
        EXPECT_EQ(l.texts[0].text, "S0");
        EXPECT_EQ(y[0], y[1]);
        EXPECT_EQ(y[1], y[2]);
        EXPECT_LT(x[0], x[1]);
        EXPECT_LT(x[1], x[2]);
        EXPECT_NE(y[2], y[3]) << "entry 3 starts the second line";
        EXPECT_EQ(x[3], x[0]);
        EXPECT_NEAR(y[6], y[3] + (y[3] - y[0]), 1) << "the third line, as far below";
        EXPECT_EQ(x[6], x[0]);
        std::set<double> distinct(y.begin(), y.end());
        EXPECT_EQ(distinct.size(), 3u);
        ASSERT_EQ(l.boxes.size(), 1u) << "the border only: style 0 draws no symbols";
        ASSERT_EQ(l.clears.size(), 1u) << "the box is cleared first";
        EXPECT_EQ(l.lines.size(), 0u);
        // The texts start inside the box.
        const grec::Points &corner = l.boxes[0].points[0], &size = l.boxes[0].points[1];
        for (size_t i = 0; i < x.size(); i++) {
            EXPECT_GT(x[i], corner.at(0, 0));
            EXPECT_LT(x[i], corner.at(0, 0) + size.at(0, 0));
        }
    }
    {
        SCOPED_TRACE("more columns than entries shrink the box to the entries");
        auto box = [&](int columns) {
            m.set(GP_LGCOLUMNS, columns);
            const LegendDraw l = legend(m);
            EXPECT_EQ(l.boxes.size(), 1u);
            return l.boxes.empty() ? std::pair<double, double>{0, 0}
                                   : std::pair<double, double>{l.boxes[0].points[1].at(0, 0), l.boxes[0].points[1].at(0, 1)};
        };
        EXPECT_EQ(box(20), box(7));
        EXPECT_GT(box(7).first, box(3).first);
        EXPECT_LT(box(7).second, box(3).second);
        EXPECT_EQ(box(0), box(1)) << "fewer than one column counts as one";
        EXPECT_EQ(box(-4), box(1));
    }
    {
        SCOPED_TRACE("style 0 takes the entries' colours; the other styles the title colour");
        m.set(GP_LGCOLUMNS, 1);
        m.set(GP_TITLECOLOUR, 5);
        for (int i = 0; i < 7; i++)
            m.set(GP_COLOUR, 2 + i % 3, i);
        LegendDraw l = legend(m);
        ASSERT_EQ(l.texts.size(), 7u);
        for (int i = 0; i < 7; i++)
            EXPECT_EQ(l.texts[i].text_modes.colour, 2 + i % 3);
        m.set(GP_LGSTYLE, 2);
        l = legend(m);
        ASSERT_EQ(l.texts.size(), 7u);
        ASSERT_EQ(l.lines.size(), 7u) << "a line sample for each entry";
        for (int i = 0; i < 7; i++) {
            EXPECT_EQ(l.texts[i].text_modes.colour, 5);
            EXPECT_EQ(l.lines[i].line.colour, 2 + i % 3);
            EXPECT_LT(l.lines[i].points[0].at(0, 0), l.texts[i].points[0].at(0, 0)) << "the sample before the text";
        }
    }
    {
        SCOPED_TRACE("no legend without lgenable, nor without entries");
        m.set(GP_LGENABLE, 0);
        EXPECT_TRUE(legend(m).boxes.empty());
        m.set(GP_LGENABLE, 1);
        for (int i = 0; i < 7; i++)
            goprop_go_set_property(m.g, GP_LGDSTEXT, i, "");
        const LegendDraw l = legend(m);
        EXPECT_TRUE(l.boxes.empty());
        EXPECT_TRUE(l.texts.empty());
    }
}

TEST_F(Kinds, LegendSymbols)
{
    const std::vector<int> d = datasets(2);
    Named m(d[0], 2);
    m.set(GP_LGBORDER, 0);
    m.set(GP_COLOUR, 3, 0);
    m.set(GP_HATCHSTYLE, 4, 0);
    m.set(GP_HATCHSTYLE, 4, 1);
    m.set(GP_MARKERSTYLE, 1, 0);
    m.set(GP_MARKERSTYLE, 1, 1);
    {
        SCOPED_TRACE("colour boxes: solid in the colour, or the colour map's ramp for -1");
        m.set(GP_LGSTYLE, 1);
        m.set(GP_COLOUR, -1, 1);
        const LegendDraw l = legend(m);
        ASSERT_EQ(l.boxes.size(), 1u) << "entry 0's box";
        EXPECT_EQ(l.boxes[0].fill.style, 1);
        EXPECT_EQ(l.boxes[0].fill.colour, 3);
        ASSERT_GT(l.lines.size(), 2u) << "entry 1's ramp, one band a device unit";
        for (const grec::Call &c : l.lines)
            EXPECT_EQ(c.points[0].at(0, 0), c.points[1].at(0, 0)) << "upright bands, side by side";
    }
    m.set(GP_COLOUR, 2, 1);
    m.set(GP_LGSTYLE, 2);
    struct Case {
        int kind, asline;
        int lines, boxes, marker_segments;
    } cases[] = {
        // Contour and map legends show their first dataset as a line.
        {GO_LEGEND_LINES, 0, 2, 0, 0},    {GO_LEGEND_LINES, 1, 2, 0, 0},   {GO_LEGEND_MARKERS, 0, 0, 0, 1},
        {GO_LEGEND_MARKERS, 1, 2, 0, 0},  {GO_LEGEND_HATCHES, 0, 0, 2, 0}, {GO_LEGEND_HATCHES, 1, 2, 0, 0},
        {GO_LEGEND_CONTOURS, 0, 1, 0, 1}, {GO_LEGEND_MAP, 0, 0, 1, 1},     {GO_LEGEND_MAP, 1, 0, 2, 0},
        {GO_LEGEND_TEXTS, 0, 0, 0, 0},    {6, 0, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("legend kind " + std::to_string(c.kind) + " as-line " + std::to_string(c.asline));
        m.set(GP_ASLINE, c.asline, 0);
        m.set(GP_ASLINE, c.asline, 1);
        const LegendDraw l = legend(m, c.kind);
        EXPECT_EQ(l.texts.size(), 2u);
        EXPECT_EQ(static_cast<int>(l.lines.size()), c.lines);
        EXPECT_EQ(static_cast<int>(l.boxes.size()), c.boxes);
        for (const grec::Call &b : l.boxes)
            EXPECT_EQ(b.fill.style, 2) << "hatched";
        EXPECT_EQ(grec::count(GEP_DRAW_LINES) > 0, c.marker_segments > 0);
    }
}

// The legend's border is solid (it came out dashed: the solid style went
// to the kernel as -1, which it keeps as the first dashed style), the line
// modes it saved are put back as they were, and its stroke text stands in
// proportion to the labels' (0.15 to their 0.2).
TEST_F(Kinds, TheLegendBoxIsSolidAndItsTextReadable)
{
    const std::vector<int> d = datasets(2);
    Named m(d[0], 2);
    m.set(GP_LGTEXTFONT, 1);  // the stroke font
    const double size = 0.15;
    goprop_go_set_property(m.g, GP_LGTEXTSIZE, 0, &size);
    m.set(GP_LGBORDER, 1);
    m.set(GP_LGSTYLE, 0);
    GCanvasRecord *c = m.g->canvas;
    for (long before : {0L, 1L, 4L}) {
        SCOPED_TRACE(before);
        GLineModes lm{before, 3, GFN_COPY, 0, 0};
        GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
        const GLineModes stored = c->line;
        const LegendDraw l = legend(m);
        ASSERT_EQ(l.boxes.size(), 1u);
        EXPECT_EQ(l.boxes[0].line.style, -1) << "the border in the solid line";
        EXPECT_EQ(c->line.style, stored.style) << "the saved style is put back";
        EXPECT_EQ(c->line.colour, stored.colour);
    }
    const double canvas_height = GTransformLength(c, 4, 1, c->modes.ccextent[1] + 1);
    const std::vector<grec::Call> strokes = grec::of(GEP_DRAW_TEXT_LINES);
    ASSERT_EQ(strokes.size(), 2u);
    for (const grec::Call &t : strokes) {
        const grec::Points &p = t.points.at(0);
        double lo = 1e9, hi = -1e9;
        for (long i = 0; i < p.count(); i++) {
            lo = std::min(lo, p.at(i, 1));
            hi = std::max(hi, p.at(i, 1));
        }
        // "S0", "S1": capitals and digits.
        EXPECT_GE((hi - lo) / canvas_height, 0.75 * 0.025);
        EXPECT_LE((hi - lo) / canvas_height, 0.75 * 0.035);
    }
}

TEST_F(Kinds, ThresholdLegend)
{
    const std::vector<int> d = datasets(1);
    Named m(d[0], 1);
    m.set(GP_USETHRESH, 1);
    m.set(GP_LGSTYLE, 0);
    for (int i = 0; i < 8; i++) {
        goprop_go_set_property(m.g, GP_LGDSTEXT, i, ("T" + std::to_string(i)).c_str());
        m.set(GP_THRESH_COLOUR, 10 + i, i);
    }
    auto listed = [&] {
        std::vector<std::string> out;
        for (const grec::Call &c : legend(m).texts)
            out.push_back(c.text + "/" + std::to_string(c.text_modes.colour));
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(listed(), V{"T0/10"}) << "threshold 0 is listed without a value";
    goprop_go_set_property(m.g, GP_THRESH_VAL, 1, "5");
    goprop_go_set_property(m.g, GP_THRESH_VAL, 2, "10");
    goprop_go_set_property(m.g, GP_THRESH_VAL, 4, "20");
    EXPECT_EQ(listed(), (V{"T0/10", "T1/11", "T2/12"})) << "counting stops at threshold 3 without a value";
    goprop_go_set_property(m.g, GP_THRESH_VAL, 3, "15");
    goprop_go_set_property(m.g, GP_LGDSTEXT, 2, "");
    EXPECT_EQ(listed(), (V{"T0/10", "T1/11"})) << "and at the first without a text";
}

TEST_F(Kinds, LegendOnTheImageDevice)
{
    // The image device measures by the text limits of "Q" (height) and of
    // " " (a sixth of the unit), whatever the text.
    GoPrintSettings s{};
    s.kind = 5;
    s.destination = 1;
    snprintf(s.filename, sizeof s.filename, "/tmp/vx-legend-%d.png", static_cast<int>(getpid()));
    s.page_width = 8.5;
    s.page_height = 11;
    s.left = s.right = s.top = s.bottom = -1;
    s.image_option = 1;
    ASSERT_EQ(gomain_go_set_device_type(5, &s, 1), 1);
    ASSERT_EQ(gomain_go_open_device_id()->modes.protocol, GP_IMAGE);
    const std::vector<int> d = datasets(2);
    {
        Named m(d[0], 2);
        m.set(GP_LGSTYLE, 0);
        m.set(GP_LGBORDER, 1);
        auto box = [&](short w, short h) {
            const short limits[8] = {0, 0, 0, h, w, h, w, 0};
            std::copy_n(limits, 8, grec::answers().text_limits);
            const LegendDraw l = legend(m);
            EXPECT_EQ(l.boxes.size(), 1u);
            return l.boxes.empty() ? std::pair<double, double>{0, 0}
                                   : std::pair<double, double>{l.boxes[0].points[1].at(0, 0), l.boxes[0].points[1].at(0, 1)};
        };
        const auto small = box(40, 30), wide = box(80, 30), tall = box(40, 60);
        EXPECT_NEAR(wide.first, 2 * small.first, 3) << "every width scales with the limits";
        EXPECT_EQ(wide.second, small.second);
        EXPECT_NEAR(tall.second, 2 * small.second, 3) << "every height scales with the height of Q";
        EXPECT_EQ(tall.first, small.first);
    }
    gomain_go_close_device();
    gomain_go_set_device_type(0, nullptr, 0);
    unlink(s.filename);
}

// What a draw put on the device, call by call: the slot, its numbers and
// points, its text and the line and fill modes it was drawn in.
std::string drawing()
{
    std::string out;
    char b[64];
    for (const grec::Call &c : grec::calls()) {
        // What shows: the drawing calls; the modes the others were
        // recorded in are only what the canvas held then.
        const std::string slot = grec::slot_names[c.slot];
        if (slot.rfind("Draw", 0) != 0 && slot != "PutText")
            continue;
        out += slot;
        for (long v : c.ints)
            out += " " + std::to_string(v);
        for (const grec::Points &p : c.points)
            for (long i = 0; i < p.count(); i++) {
                snprintf(b, sizeof b, " (%.6g %.6g)", p.at(i, 0), p.at(i, 1));
                out += b;
            }
        snprintf(b, sizeof b, " line %ld %ld %d %d %ld", static_cast<long>(c.line.style), static_cast<long>(c.line.colour),
                 c.line.function, c.line.flag, static_cast<long>(c.line.width));
        out += b;
        snprintf(b, sizeof b, " fill %ld %ld %ld", static_cast<long>(c.fill.style), static_cast<long>(c.fill.colour),
                 static_cast<long>(c.fill.hatch));
        out += b;
        out += " \"" + c.text + "\"\n";
    }
    return out;
}

// A kind switched from another in one graph draws as a fresh graph of that
// kind does: nothing the other kind left in the canvas (a closed line, a
// fill, a mode) shows.  Data of three columns every kind takes.
TEST_F(Kinds, EveryKindSwitchedFromEveryOtherDrawsAsAFreshOne)
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (int i = 0; i < 16; i++)
        rows.push_back({num(1704067200.0 + 86400.0 * (i % 4)), num(1 + (i * 7) % 11 + 0.5 * i), num(i / 4)});
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 1);
    auto settle = [](Made &m) {
        // Grid kinds: one node per point.
        m.set(GP_GRIDX, 4);
        m.set(GP_GRIDZ, 4);
    };
    std::vector<std::string> fresh(GK_KINDS);
    for (int to = 0; to < GK_KINDS; to++) {
        Made m(to, d, d);
        settle(m);
        grec::clear();
        m.draw(GO_PROPERTIES);
        fresh[static_cast<size_t>(to)] = drawing();
    }
    for (int from = 0; from < GK_KINDS; from++)
        for (int to = 0; to < GK_KINDS; to++) {
            if (from == to)
                continue;
            Made m(from, d, d);
            settle(m);
            m.draw(GO_PROPERTIES);
            // The switch as the display makes it: the kind, its mutation,
            // the new kind's drawing.
            m.g->format->graphtype = to;
            m.g->kind = to;
            gomain_graph_class[to]->mutate(m.g, from);
            grec::clear();
            m.draw(GO_PROPERTIES);
            EXPECT_EQ(drawing(), fresh[static_cast<size_t>(to)]) << "kind " << to << " switched from " << from;
        }
}

}  // namespace

namespace {

constexpr int ONE_ROW_SERIES = 5;

// Whether some figure drawn in the series colour has its middle inside
// the frame the other lines make and at least 3 device units off every
// long one of them (axes and borders, not ticks); on a polar graph, off
// the outer ring too.  A lone point on the axes' corner, or a box flat on
// the x axis, is not seen.
bool seen_inside(GoGraph *g)
{
    struct Seg {
        double x0, y0, x1, y1;
    };
    std::vector<Seg> axes;
    std::vector<std::array<double, 2>> marks;
    double lo[2] = {1e9, 1e9}, hi[2] = {-1e9, -1e9};
    for (const grec::Call &c : grec::calls()) {
        if (c.points.empty())
            continue;
        if (c.line.colour == ONE_ROW_SERIES || c.fill.colour == ONE_ROW_SERIES) {
            double sx = 0, sy = 0, n = 0, extent = 0;
            double box[4] = {1e9, 1e9, -1e9, -1e9};
            for (const grec::Points &p : c.points)
                for (long i = 0; i < p.count(); i++) {
                    sx += p.at(i, 0);
                    sy += p.at(i, 1);
                    box[0] = std::min(box[0], p.at(i, 0));
                    box[1] = std::min(box[1], p.at(i, 1));
                    box[2] = std::max(box[2], p.at(i, 0));
                    box[3] = std::max(box[3], p.at(i, 1));
                    n++;
                }
            extent = std::max(box[2] - box[0], box[3] - box[1]);
            if (c.slot == GEP_DRAW_RECTANGLE) {  // corner and size
                const grec::Points &corner = c.points[0], &size = c.points[1];
                sx = corner.at(0, 0) + size.at(0, 0) / 2;
                sy = corner.at(0, 1) + size.at(0, 1) / 2;
                extent = std::max(std::abs(size.at(0, 0)), std::abs(size.at(0, 1)));
                n = 1;
            }
            // A one-point line is a single pixel: not a mark anyone sees.
            if (n > 0 && (extent >= 2 || c.slot == GEP_DRAW_ARC))
                marks.push_back({sx / n, sy / n});
            continue;
        }
        if (c.slot != GEP_DRAW_LINE || c.points.size() < 2)
            continue;
        const Seg s{c.points[0].at(0, 0), c.points[0].at(0, 1), c.points[1].at(0, 0), c.points[1].at(0, 1)};
        if (std::hypot(s.x1 - s.x0, s.y1 - s.y0) < 20)
            continue;
        axes.push_back(s);
        lo[0] = std::min({lo[0], s.x0, s.x1});
        lo[1] = std::min({lo[1], s.y0, s.y1});
        hi[0] = std::max({hi[0], s.x0, s.x1});
        hi[1] = std::max({hi[1], s.y0, s.y1});
    }
    auto off = [](const Seg &s, double x, double y) {
        const double dx = s.x1 - s.x0, dy = s.y1 - s.y0, l2 = dx * dx + dy * dy;
        const double t = l2 > 0 ? std::clamp(((x - s.x0) * dx + (y - s.y0) * dy) / l2, 0.0, 1.0) : 0;
        return std::hypot(x - (s.x0 + t * dx), y - (s.y0 + t * dy));
    };
    for (const auto &m : marks) {
        bool clear = m[0] > lo[0] + 3 && m[0] < hi[0] - 3 && m[1] > lo[1] + 3 && m[1] < hi[1] - 3;
        for (const Seg &s : axes)
            clear = clear && off(s, m[0], m[1]) >= 3;
        if (clear && g->kind == GK_POLAR) {
            const kindworld::W w = kindworld::world(g, m[0], m[1]), u = kindworld::unit(g);
            clear = std::hypot(w.x, w.y) < gk_polar_outer(g) - 3 * std::max(u.x, u.y);
        }
        if (clear)
            return true;
    }
    return false;
}

TEST_F(Kinds, OneRowIsDrawnOrRefusedPlainly)
{
    // One row of the first shape each kind takes (the kinds of arrays
    // alone have none): drawn without a word, or refused with a box that
    // says why.  The trend's time axis, the histogram's bins and the grids
    // of the map kinds need two rows (one bar, upright or lying, is drawn);
    // the contour's grid cannot be completed from one point, nor the shaded
    // surface made of it.  What is drawn is seen: an axis of one value has
    // a range round it, so the mark stands inside the plot, and a kind
    // whose one row would be a line of one point (a pixel, no marker)
    // says it needs two rows.
    const int shapes[] = {
        gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(2), num(3), num(4)}}, 1),
        gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, {{num(2), num(3)}}, 1),
        gokit::load({col(DOZ_T_REAL)}, {{num(3)}}, 3),
    };
    const std::map<int, std::string> refusals = {
        {GK_TREND, "67/30"}, {GK_HISTOGRAM, "67/30"}, {GK_MAP, "67/30"},
        {GK_WAFER, "67/30"}, {GK_CONTOUR, "67/26"}, {GK_SHADED, "67/30"},
        {GK_LINE, "67/30"},  {GK_WORM, "67/30"},    {GK_PROBABILITY, "67/30"}, {GK_POLAR, "67/30"},
    };
    int tried = 0;
    std::map<int, int> shape_of;
    for (int kind = 0; kind < GK_KINDS; kind++) {
        SCOPED_TRACE(gokind_name(kind));
        int d = -1;
        for (int s : shapes)
            if (d < 0 && (gomain_graph_class[kind]->character_mask & dsmgr_ds_character(s)))
                d = s;
        shape_of[kind] = d;
        if (d < 0)
            continue;
        tried++;
        gokit::boxes().clear();
        dlmess_reset_error_suppression();
        Made m(kind, d, d);
        m.set(GP_COLOUR, ONE_ROW_SERIES, 0);
        grec::clear();
        m.draw(GO_PROPERTIES);
        const auto refused = refusals.find(kind);
        if (refused == refusals.end()) {
            EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
            EXPECT_GT(grec::calls().size(), 20u) << "drawn";
            // A pie of one row is a whole disc, with no axes.
            if (kind != GK_PIE) {
                EXPECT_TRUE(seen_inside(m.g)) << "the row's mark inside the plot, off its axes";
            }
            continue;
        }
        ASSERT_EQ(gokit::boxes().size(), 1u);
        EXPECT_EQ(gokit::boxes()[0].substr(0, 5), refused->second) << gokit::boxes()[0];
        if (refused->second == "67/30") {
            EXPECT_NE(gokit::boxes()[0].find("The kind \"" + gokind_name(kind) +
                                             "\" needs at least two rows of data, and this data has 1."),
                      std::string::npos)
                << gokit::boxes()[0];
        }
    }
    EXPECT_EQ(tried, GK_KINDS - 3) << "all but the kinds of arrays alone";

    // Where the one row is drawn as markers it stays drawn, without a
    // word: probability and polar graphs with markers joined or alone.
    for (int kind : {GK_PROBABILITY, GK_POLAR})
        for (int linescat : {1, 2}) {
            SCOPED_TRACE(gokind_name(kind) + (linescat == 1 ? ", markers joined" : ", markers alone"));
            gokit::boxes().clear();
            dlmess_reset_error_suppression();
            Made m(kind, shape_of[kind], shape_of[kind]);
            m.set(GP_LINESCAT_OPT, linescat);
            m.set(GP_COLOUR, ONE_ROW_SERIES, 0);
            grec::clear();
            m.draw(GO_PROPERTIES);
            EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
            EXPECT_TRUE(seen_inside(m.g)) << "the row's marker inside the plot, off its axes";
        }

    // A first dataset of one row beside a later one is no lone point: the
    // later one runs to the x maximum, and nothing is refused.
    const int one = xy({{num(2), num(3)}});
    const int later = xy({{num(5), num(4)}});
    ASSERT_EQ(later, one + 1);
    gokit::boxes().clear();
    dlmess_reset_error_suppression();
    Made m(GK_LINE, one, later);
    grec::clear();
    m.draw(GO_PROPERTIES);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    EXPECT_EQ(grec::count(GEP_DRAW_POLYLINE), 2);
}

}  // namespace

