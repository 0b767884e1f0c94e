// The contour, map and wafer-map kinds on the recording driver: the grid
// each makes of its first dataset, the cached grid, the contours and
// overlays, the mesh map's cells, the wafer's mask, outline and labels,
// and the read-outs.

#include "kindworld.h"

#include "gofile.h"
#include "gotvar.h"
#include "gozgrid.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <numbers>
#include <set>
#include <unistd.h>

namespace {

using gokit::none;
using gokit::num;
using kindkit::Kinds;
using kindkit::Made;
using kindworld::W;

constexpr int SERIES = 5, LATER = 6, OVERLAY = 9, MISSING = 11, AXES = 12;

// (x, value, z) rows.
int triples(const std::vector<std::vector<gokit::Cell>> &rows)
{
    const int d = gokit::load({gokit::col(DOZ_T_REAL), gokit::col(DOZ_T_REAL), gokit::col(DOZ_T_REAL)}, rows, 1);
    EXPECT_EQ(dsmgr_ds_character(d), DS_CH_XYZ);
    return d;
}

// A value at every node of an n x n square from (0, 0), by the function.
template <class F>
int square(int n, F value, std::vector<std::pair<int, int>> holes = {})
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (int x = 0; x < n; x++)
        for (int z = 0; z < n; z++) {
            bool hole = false;
            for (auto [hx, hz] : holes)
                hole = hole || (hx == x && hz == z);
            if (!hole)
                rows.push_back({num(x), num(value(x, z)), num(z)});
        }
    return triples(rows);
}

struct Graph : Made {
    Graph(int kind, int first, int last, int nodes = 5) : Made(kind, first, last)
    {
        set(GP_GRIDX, nodes);
        set(GP_GRIDZ, nodes);
        set(GP_COLOUR, SERIES, 0);
        for (int q = 1; q <= last - first; q++)
            set(GP_COLOUR, LATER, q);
        set(GP_ASLINE, 0, 0);
        set(GP_AXISCOLOUR, AXES);
    }
    void redraw(int reason = GO_PROPERTIES)
    {
        grec::clear();
        dlmess_reset_error_suppression();
        gokit::boxes().clear();
        draw(reason);
    }
    void limit(int p, const char *text) { goprop_go_set_property(g, p, 0, text); }
    GGrid *cached() { return ggrid_GGetCachedGrid(g->canvas); }
    std::string box() { return gokit::boxes().empty() ? "" : gokit::boxes()[0].substr(0, 5); }
};

// The polylines drawn in a colour, in world coordinates.
std::vector<std::vector<W>> polylines(GoGraph *g, int colour)
{
    std::vector<std::vector<W>> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_POLYLINE)) {
        if (c.line.colour != colour)
            continue;
        std::vector<W> line;
        for (long i = 0; i < c.points[0].count(); i++)
            line.push_back(kindworld::world(g, c.points[0].at(i, 0), c.points[0].at(i, 1)));
        out.push_back(line);
    }
    return out;
}

// The filled cells of a mesh map: fill colour and centre in world.
struct Cell {
    int64_t colour;
    W centre;
};
std::vector<Cell> cells(GoGraph *g)
{
    std::vector<Cell> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_POLYLINE)) {
        if (c.fill.style == 0 || c.points[0].count() < 4)
            continue;
        const long n = c.points[0].count() == 5 ? 4 : c.points[0].count();
        W m{0, 0};
        for (long i = 0; i < n; i++) {
            const W w = kindworld::world(g, c.points[0].at(i, 0), c.points[0].at(i, 1));
            m.x += w.x / static_cast<double>(n);
            m.y += w.y / static_cast<double>(n);
        }
        out.push_back({c.fill.colour, m});
    }
    return out;
}

// The x positions of the contour lines of a plane rising along x: each
// level is a line of constant x.
std::set<long> levels_drawn(GoGraph *g, int colour)
{
    std::set<long> out;
    for (const auto &line : polylines(g, colour)) {
        const double tenth = 0.1 * std::max(1.0, std::fabs(line.front().x));
        for (const W &w : line)
            EXPECT_NEAR(w.x, line.front().x, tenth);
        out.insert(std::lround(line.front().x * 10));
    }
    return out;
}

// A device point whose world position lies at (x, z), found by search.
bool pointer_at(GoGraph *g, double x, double z, int p[2])
{
    const std::array<int, 2> d = kindworld::device(g, x, z);
    p[0] = d[0];
    p[1] = d[1];
    return d[0] >= 0;
}

// ---- contours --------------------------------------------------------------

TEST_F(Kinds, ContourLevelsAreTheValueAxisDivisions)
{
    // The value is x + 0.5: the contour of level L is the line x = L - 0.5.
    const int d = square(5, [](int x, int) { return x + 0.5; });
    struct Case {
        const char *divisions;
        std::set<long> tenths;  // the levels' x, in tenths
    } cases[] = {
        {"1", {5}},
        {"3", {5, 15, 25}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string("ynumdivs ") + c.divisions);
        Graph m(12, d, d);
        m.limit(GP_YNUMDIVS, c.divisions);
        m.limit(GP_YMINIMUM, "1");
        m.limit(GP_YMAXIMUM, "4");
        m.redraw();
        EXPECT_EQ(m.box(), "");
        std::set<long> got = levels_drawn(m.g, SERIES);
        EXPECT_EQ(got, c.tenths);
    }
}

TEST_F(Kinds, ContourFirstDatasetAlternatesStylesFromSolid)
{
    // Six nodes: the last column of cells starts no contour.
    const int d = square(6, [](int x, int) { return x + 0.5; });
    const int e = square(6, [](int x, int) { return x + 0.5; });
    Graph m(12, d, e, 6);
    m.limit(GP_YNUMDIVS, "4");
    m.limit(GP_YMINIMUM, "1");
    m.limit(GP_YMAXIMUM, "5");
    m.set(GP_LINESTYLE, 3, 0);
    m.set(GP_LINESTYLE, 3, 1);
    m.set(GP_ASLINE, 0, 1);  // the second dataset's points as markers
    m.redraw();
    // The styles by level (x) of the first dataset's contours, and of the
    // second's: that one draws every level in its own style.
    std::map<long, std::set<int64_t>> first, second;
    for (const grec::Call &c : grec::of(GEP_DRAW_POLYLINE)) {
        const W a = kindworld::world(m.g, c.points[0].at(0, 0), c.points[0].at(0, 1));
        (c.line.colour == SERIES ? first : second)[std::lround(a.x - 0.5)].insert(c.line.style);
    }
    ASSERT_EQ(first.size(), 4u);
    ASSERT_EQ(second.size(), 4u);
    int64_t solid = *first[0].begin(), styled = *first[1].begin();
    EXPECT_NE(solid, styled);
    EXPECT_EQ(first[0], std::set<int64_t>{solid});
    EXPECT_EQ(first[1], std::set<int64_t>{styled});
    EXPECT_EQ(first[2], std::set<int64_t>{solid});
    EXPECT_EQ(first[3], std::set<int64_t>{styled});
    for (auto &[x, styles] : second)
        EXPECT_EQ(styles, std::set<int64_t>{styled}) << x;
}

TEST_F(Kinds, ContourStandardDeviationOfEqualValuesIsZero)
{
    // Every value 1; the nodes sum them, and the corner node has two: the
    // grid is not flat but the values' SD is 0, so both 2-SD contours lie
    // on the mean's.
    std::vector<std::vector<gokit::Cell>> rows;
    for (int x = 0; x < 5; x++)
        for (int z = 0; z < 5; z++)
            rows.push_back({num(x), num(1), num(z)});
    rows.push_back({num(0), num(1), num(0)});
    rows.push_back({num(4), num(1), num(4)});
    const int d = triples(rows);
    auto overlay = [&](int o) {
        Graph m(12, d, d);
        m.set(GP_AGGREGATION, 7);
        m.set(GP_OVERLAYON, 1, o);
        m.set(GP_OVLCOLOUR, OVERLAY, o);
        m.redraw();
        EXPECT_EQ(m.box(), "");
        std::vector<std::vector<W>> lines = polylines(m.g, OVERLAY);
        skip_text_eval_errors = 1;
        gotvar_go_clear_expression_cache(m.g);
        const std::string sd = goprop_eval_text(m.g, "[%SD]");
        skip_text_eval_errors = 0;
        return std::make_pair(lines, sd);
    };
    const auto [mean, unused] = overlay(2);
    const auto [sds, sd] = overlay(3);
    ASSERT_FALSE(mean.empty());
    ASSERT_EQ(sds.size(), 2 * mean.size());
    for (size_t i = 0; i < mean.size(); i++)
        for (size_t k = 0; k < mean[i].size(); k++) {
            EXPECT_NEAR(sds[i][k].x, mean[i][k].x, 1e-9);
            EXPECT_NEAR(sds[i + mean.size()][k].y, mean[i][k].y, 1e-9);
        }
    EXPECT_EQ(std::stod(sd), 0.0);
}

TEST_F(Kinds, ContourGridRefusals)
{
    const int off = triples({{num(0), num(1), num(0)}, {num(1.5), num(2), num(1)}, {num(4), num(3), num(4)}});
    const int hole = square(5, [](int x, int) { return x; }, {{2, 2}});
    const int whole = square(5, [](int x, int) { return x; });
    struct Case {
        const char *name;
        int d, method;
        const char *box;
        bool contours;
    } cases[] = {
        {"a point between nodes", off, 0, "67/25", false},
        {"a node without a point", hole, 0, "67/26", false},
        {"the same completed", hole, 3, "", true},
        {"every node", whole, 0, "", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Graph m(12, c.d, c.d);
        m.set(GP_BINMETHOD, c.method);
        m.redraw();
        EXPECT_EQ(m.box(), c.box);
        EXPECT_EQ(!polylines(m.g, SERIES).empty(), c.contours);
        if (*c.box) {
            EXPECT_EQ(m.cached(), nullptr);
        }
    }
}

TEST_F(Kinds, GridKindsKeepTheCachedGridForARepeatedPicture)
{
    // A mark in the cached grid survives a redraw, a zoom and a
    // re-position; new data and new properties make the grid afresh.
    const int d = square(5, [](int x, int z) { return x + z; });
    struct Case {
        int reason;
        bool kept;
    } cases[] = {{GO_REDRAW, true}, {GO_ZOOM, true}, {GO_REPOSITION, true}, {GO_NEW_DATA, false},
                 {GO_PROPERTIES, false}};
    for (int kind : {12, 16}) {
        for (const Case &c : cases) {
            SCOPED_TRACE("kind " + std::to_string(kind) + " reason " + std::to_string(c.reason));
            Graph m(kind, d, d);
            m.redraw();
            ASSERT_NE(m.cached(), nullptr);
            m.cached()->values[1][1].value = 1234.5;
            m.redraw(c.reason);
            ASSERT_NE(m.cached(), nullptr);
            EXPECT_EQ(m.cached()->values[1][1].value == 1234.5, c.kept);
        }
    }
    // Another node count is another grid.
    Graph m(16, d, d);
    m.redraw();
    m.cached()->values[1][1].value = 1234.5;
    m.set(GP_GRIDX, 9);
    m.redraw(GO_REDRAW);
    EXPECT_EQ(m.cached()->nx, 9);
    EXPECT_NE(m.cached()->values[1][1].value, 1234.5);
}

TEST_F(Kinds, ContourReadOut)
{
    // The value is 10 x + z: read back by interpolation inside the data's
    // ranges, two blanks outside them.
    const int d = square(5, [](int x, int z) { return 10 * x + z; });
    Graph m(12, d, d);
    m.redraw();
    gofill_go_set_world_clip(0);
    struct Case {
        double x, z;
        bool inside;
    } cases[] = {{2, 3, true}, {1, 1, true}, {4.5, 2, false}, {2, -0.6, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.z));
        int p[2];
        ASSERT_TRUE(pointer_at(m.g, c.x, c.z, p));
        double *values = nullptr;
        char text[GO_LABEL_TEXT] = "x";
        ASSERT_EQ(gomain_graph_class[12]->input(m.g, p, 1, &values, nullptr, nullptr, text), 1);
        if (!c.inside) {
            EXPECT_STREQ(text, "  ");
            continue;
        }
        ASSERT_NE(values, nullptr);
        const W u = kindworld::unit(m.g);
        EXPECT_NEAR(values[0], c.x, u.x);
        EXPECT_NEAR(values[2], c.z, u.y);
        EXPECT_NEAR(values[1], 10 * values[0] + values[2], 1e-6);
        char want[80];
        snprintf(want, sizeof want, "%.3f at x = ", values[1]);
        EXPECT_EQ(std::string(text).substr(0, strlen(want)), want) << text;
    }
    gofill_go_set_world_clip(1);
}

// ---- the map -----------------------------------------------------------------

TEST_F(Kinds, CheckInRangeCountsTheLastCell)
{
    struct Case {
        double value;
        long cells;
        bool in;
    } cases[] = {
        {0, 5, true}, {10, 5, true}, {12.5, 5, true}, {12.6, 5, false}, {-0.1, 5, false},
        {20, 1, true},   // fewer than 2 cells count as 2
        {20.1, 0, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(gz_check_in_range(0, 10, c.value, c.cells), c.in) << c.value << " over " << c.cells;
}

TEST_F(Kinds, MapCellsAndTheirReadOut)
{
    const int d = square(4, [](int x, int z) { return 10 * x + z; });
    Graph m(16, d, d, 4);
    m.set(GP_COLOUR, -1, 0);
    m.redraw();
    EXPECT_EQ(m.box(), "");
    // Every node's cell, the last row and column included.
    EXPECT_EQ(static_cast<long>(cells(m.g).size()), 16);
    gofill_go_set_world_clip(0);
    struct Case {
        double x, z;
        const char *text;
    } cases[] = {
        {1.5, 2.5, "12.00 at x = 1.00, z = 2.00"},
        {3.98, 3.98, "33.00 at x = 3.00, z = 3.00"},  // the far edge of the last cell
        {4.3, 1, "  "},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        int p[2];
        ASSERT_TRUE(pointer_at(m.g, c.x, c.z, p));
        char text[GO_LABEL_TEXT] = "x";
        double *values = nullptr;
        ASSERT_EQ(gomain_graph_class[16]->input(m.g, p, 1, &values, nullptr, nullptr, text), 1);
        EXPECT_STREQ(text, c.text);
    }
    gofill_go_set_world_clip(1);
}

TEST_F(Kinds, MapLaterDatasetsAsMarkersOrLines)
{
    const int d = square(4, [](int x, int z) { return x + z; });
    const int e = triples({{num(0.5), num(1), num(0.5)}, {num(1.5), num(2), num(1.5)}, {num(2.5), num(3), num(0.5)}});
    struct Case {
        int asline;
        long markers, line_points;
    } cases[] = {{0, 3, 0}, {1, 0, 3}};
    for (const Case &c : cases) {
        SCOPED_TRACE("asline " + std::to_string(c.asline));
        Graph m(16, d, e, 4);
        m.set(GP_ASLINE, c.asline, 1);
        m.set(GP_MARKERSTYLE, 1, 1);
        m.redraw();
        EXPECT_EQ(static_cast<long>(kindworld::markers(LATER).size()), c.markers);
        long points = 0;
        for (const auto &line : polylines(m.g, LATER))
            points += static_cast<long>(line.size());
        EXPECT_EQ(points, c.line_points);
    }
}

TEST_F(Kinds, GridKindsStopAtADatasetOutsideTheArchive)
{
    const int d = square(4, [](int x, int z) { return x + z; });
    for (int kind : {12, 16, 19}) {
        SCOPED_TRACE(kind);
        Graph m(kind, d, d + 1, 4);
        m.set(GP_ASLINE, 0, 1);
        m.set(GP_MARKERSTYLE, 1, 1);
        m.redraw();
        EXPECT_TRUE(kindworld::markers(LATER).empty());
        EXPECT_TRUE(polylines(m.g, LATER).empty());
        EXPECT_EQ(m.box(), "");
    }
}

TEST_F(Kinds, GridKindsHoldBadSettings)
{
    // Values the property checks would refuse, read from a format file.
    const int d = square(4, [](int x, int z) { return x + z; });
    struct Case {
        const char *line;
    } cases[] = {{"\tgridx 1\n"}, {"\tgridz 600\n"}, {"\tbinmethod 9\n"}, {"\taggregation 99\n"},
                 {"\twffspot 17\n"}, {"\twfdiameter \"-3\"\n"}};
    for (int kind : {12, 16, 19})
        for (const Case &c : cases) {
            SCOPED_TRACE("kind " + std::to_string(kind) + c.line);
            Graph m(kind, d, d, 4);
            FILE *f = tmpfile();
            ASSERT_NE(f, nullptr);
            fputs(c.line, f);
            fputs("\t;\n", f);
            rewind(f);
            EXPECT_EQ(gofile_go_read_graph(m.g, f), 1);
            fclose(f);
            m.set(GP_WFOUTLINE, 1);
            m.redraw();
            if (ggrid_GGetCachedGrid(m.g->canvas)) {
                EXPECT_GE(m.cached()->nx, 3);
                EXPECT_LE(m.cached()->nz, 512);
            }
            EXPECT_LE(m.g->canvas->grid.method, 4);
            EXPECT_LE(m.g->canvas->grid.aggregation, 7);
        }
}

// ---- the wafer ------------------------------------------------------------------

// Dies of a wafer of diameter 8 round (4, 4): every die (x, z), x and z
// 0 .. 7, whose cell lies within the circle, but for one.
int dies(std::pair<int, int> missing = {3, 4})
{
    std::vector<std::vector<gokit::Cell>> rows;
    for (int x = 0; x < 8; x++)
        for (int z = 0; z < 8; z++) {
            const double cx = x + 0.5 - 4, cz = z + 0.5 - 4;
            if (cx * cx + cz * cz < 16 && std::make_pair(x, z) != missing)
                rows.push_back({num(x), num(100 + x), num(z)});
        }
    return triples(rows);
}

struct Wafer : Graph {
    explicit Wafer(int d) : Graph(19, d, d, 9)
    {
        set(GP_COLOUR, -1, 0);
        limit(GP_WFDIAMETER, "8");
        limit(GP_WFCENTRE_X, "4");
        limit(GP_WFCENTRE_Y, "4");
        set(GP_WFOUTLINE, 1);
        set(GP_WFMISSCOLOUR, MISSING);
        // Binning on the nodes only, as the Options page sets it: a die
        // without data stays missing.
        set(GP_BINMETHOD, 0);
    }
};

std::vector<grec::Call> arcs()
{
    std::vector<grec::Call> out;
    for (const grec::Call &c : grec::of(GEP_DRAW_ARC))
        if (c.line.colour == AXES)
            out.push_back(c);
    return out;
}

TEST_F(Kinds, WaferUnsetCentreAndDieSizes)
{
    // Dies of 1 x 1; the centre unset is the dies' middle, (4, 4), also
    // when the dies are moved by (-4, -4).
    for (double shift : {0.0, -4.0}) {
        SCOPED_TRACE("shift " + std::to_string(shift));
        std::vector<std::vector<gokit::Cell>> rows;
        for (int x = 0; x < 8; x++)
            for (int z = 0; z < 8; z++)
                if (std::hypot(x + 0.5 - 4, z + 0.5 - 4) < 4)
                    rows.push_back({num(x + shift), num(100 + x), num(z + shift)});
        const int d = triples(rows);
        Wafer m(d);
        m.limit(GP_WFCENTRE_X, nullptr);
        m.limit(GP_WFCENTRE_Y, nullptr);
        m.limit(GP_DIE_X, nullptr);
        m.limit(GP_DIE_Y, nullptr);
        m.redraw();
        EXPECT_EQ(m.box(), "");
        // The grid spans the wafer of diameter 8 round the dies' middle.
        ASSERT_NE(m.cached(), nullptr);
        EXPECT_EQ(m.cached()->x0, shift);
        EXPECT_EQ(m.cached()->z0, shift);
        EXPECT_EQ(m.cached()->dx, 1);
        ASSERT_EQ(arcs().size(), 1u);
    }
}

TEST_F(Kinds, WaferAxesCoverAWaferLargerThanTheData)
{
    const int d = dies();
    struct Case {
        const char *diameter;
        bool rescaled;
    } cases[] = {{"8", false}, {"7", false}, {"20", true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.diameter);
        Wafer m(d);
        m.limit(GP_WFDIAMETER, c.diameter);
        m.redraw();
        double first = 0, last = 0;
        scale_GetFirstDiv(&m.g->xblock.scale, &first);
        scale_GetLastDiv(&m.g->xblock.scale, &last);
        const double r = std::stod(c.diameter) / 2;
        if (c.rescaled) {
            EXPECT_LE(first, 4 - r);
            EXPECT_GE(last, 4 + r);
        } else {
            EXPECT_GE(first, -1);
            EXPECT_LE(last, 9);
        }
        // The data ranges are put back after the draw.
        EXPECT_EQ(m.g->xblock.min, 0);
        EXPECT_EQ(m.g->xblock.max, 7);
    }
}

TEST_F(Kinds, WaferOutlineAndFlat)
{
    const int d = dies();
    const double pi = std::numbers::pi;
    struct Case {
        int spot;
        double from, to;  // the flat's ends in degrees
    } cases[] = {{1, 70, 110}, {2, 250, 290}, {3, 340, 380}, {4, 160, 200}, {0, 0, 0}, {5, 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE("wffspot " + std::to_string(c.spot));
        Wafer m(d);
        m.set(GP_WFFSPOT, c.spot);
        m.redraw();
        const std::vector<grec::Call> a = arcs();
        ASSERT_EQ(a.size(), 1u);
        // Start and extent in 1/64 degree: round from the flat's far end.
        ASSERT_GE(a[0].ints.size(), 2u);
        std::vector<kindworld::Seg> chord;
        // Within two device units of the circle: a tick below the axis
        // where the circle meets it ends farther off.
        const W u = kindworld::unit(m.g);
        auto on_circle = [&u](const W &w) {
            return std::fabs(std::hypot(w.x - 4, w.y - 4) - 4) < 2 * std::max(u.x, u.y);
        };
        for (const kindworld::Seg &l : kindworld::lines(m.g, AXES))
            if (on_circle(l.a) && on_circle(l.b))
                chord.push_back(l);
        if (c.from == c.to) {
            EXPECT_NEAR(a[0].ints[1], 360 * 64, 1);
            EXPECT_TRUE(chord.empty());
            continue;
        }
        EXPECT_NEAR(a[0].ints[0], std::lround(c.to * 64) % (360 * 64), 1);
        EXPECT_NEAR(a[0].ints[1], 320 * 64, 1);
        ASSERT_EQ(chord.size(), 1u);
        const double f = c.from / 180 * pi, t = c.to / 180 * pi;
        EXPECT_NEAR(chord[0].a.x, 4 + 4 * std::cos(f), 2 * u.x);
        EXPECT_NEAR(chord[0].a.y, 4 + 4 * std::sin(f), 2 * u.y);
        EXPECT_NEAR(chord[0].b.x, 4 + 4 * std::cos(t), 2 * u.x);
        EXPECT_NEAR(chord[0].b.y, 4 + 4 * std::sin(t), 2 * u.y);
    }
}

TEST_F(Kinds, WaferMasksCellsOutsideTheCircle)
{
    // The die at (3, 4) is missing: with a colour for missing dies its
    // cell is drawn (in that colour) besides the dies'; the empty cells
    // outside the circle never are.
    const int d = dies({3, 4});
    for (int miss : {MISSING, 0}) {
        SCOPED_TRACE("wfmisscolour " + std::to_string(miss));
        Wafer m(d);
        m.set(GP_WFMISSCOLOUR, miss);
        m.redraw();
        ASSERT_NE(m.cached(), nullptr);
        EXPECT_EQ(m.cached()->mask_flag, 1);
        std::set<std::pair<long, long>> at;
        for (const Cell &c : cells(m.g))
            at.insert({std::lround(c.centre.x * 10), std::lround(c.centre.y * 10)});
        std::set<std::pair<long, long>> want;
        for (long i = 0; i < m.cached()->nx; i++)
            for (long k = 0; k < m.cached()->nz; k++)
                if (m.cached()->values[i][k].weight != 0)
                    want.insert({i * 10 + 5, k * 10 + 5});
        EXPECT_EQ(want.count({35, 45}), 0u);
        if (miss)
            want.insert({35, 45});
        EXPECT_EQ(at, want);
    }
}

TEST_F(Kinds, WaferWithoutItsOutlineDrawsAsAMap)
{
    const int d = dies();
    Wafer m(d);
    m.set(GP_WFOUTLINE, 0);
    // Nodes on the dies: 0 .. 7.
    m.set(GP_GRIDX, 8);
    m.set(GP_GRIDZ, 8);
    m.redraw();
    EXPECT_EQ(m.box(), "");
    EXPECT_TRUE(arcs().empty());
    ASSERT_NE(m.cached(), nullptr);
    EXPECT_EQ(m.cached()->mask_flag, 0);
    // The grid spans the data.
    EXPECT_EQ(m.cached()->x0, 0);
    EXPECT_EQ(m.cached()->x0 + m.cached()->dx * (m.cached()->nx - 1), 7);
    long nodes = 0;
    for (long i = 0; i < m.cached()->nx; i++)
        for (long k = 0; k < m.cached()->nz; k++)
            nodes += m.cached()->values[i][k].weight != 0;
    EXPECT_GT(nodes, 40);
    EXPECT_EQ(static_cast<long>(cells(m.g).size()), nodes);
}

// The dies of the rows (x, z whole), and the wafer that holds them: round
// the middle of their cells, through the farthest corner of a cell.
struct Held {
    std::set<std::pair<long, long>> dies;
    double cx = 0, cz = 0, r = 0;
};
Held held(const std::vector<std::pair<int, int>> &dies)
{
    Held h;
    int x0 = 1 << 20, x1 = -x0, z0 = x0, z1 = -x0;
    for (auto [x, z] : dies) {
        h.dies.insert({x, z});
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        z0 = std::min(z0, z);
        z1 = std::max(z1, z);
    }
    h.cx = (x0 + x1 + 1) / 2.0;
    h.cz = (z0 + z1 + 1) / 2.0;
    for (auto [x, z] : dies)
        for (int dx : {0, 1})
            for (int dz : {0, 1})
                h.r = std::max(h.r, std::hypot(x + dx - h.cx, z + dz - h.cz));
    return h;
}

// The dies of dies() but for (3, 4), and the wafer that holds them.
Held held_dies()
{
    std::vector<std::pair<int, int>> where;
    for (int x = 0; x < 8; x++)
        for (int z = 0; z < 8; z++)
            if (std::hypot(x + 0.5 - 4, z + 0.5 - 4) < 4 && std::make_pair(x, z) != std::make_pair(3, 4))
                where.push_back({x, z});
    return held(where);
}

TEST_F(Kinds, WaferFromTheDiesWhereTheFormatLeavesItUnset)
{
    // The format's defaults (no diameter, centre 0, 0, a grid of 16,
    // binning by quadrants), and binning by nearest node: the wafer that
    // holds the dies, one node per die, each die's cell filled where it
    // lies, the missing die (3, 4) in the colour of missing dies, and no
    // cell outside the circle filled.
    const Held h = held_dies();
    ASSERT_GT(h.r, 4.4);
    const int d = dies({3, 4});
    for (int binning : {3, 0, 1}) {
        SCOPED_TRACE("binmethod " + std::to_string(binning));
        Wafer m(d);
        m.limit(GP_WFDIAMETER, nullptr);
        m.limit(GP_WFCENTRE_X, "0.0");
        m.limit(GP_WFCENTRE_Y, "0.0");
        m.set(GP_GRIDX, 16);
        m.set(GP_GRIDZ, 16);
        m.set(GP_BINMETHOD, binning);
        m.redraw();
        EXPECT_EQ(m.box(), "");
        ASSERT_NE(m.cached(), nullptr);
        EXPECT_EQ(m.cached()->dx, 1);
        EXPECT_EQ(m.cached()->dz, 1);
        EXPECT_EQ(m.cached()->x0, std::floor(h.cx - h.r));
        // The outline: one circle round the dies' middle through the
        // farthest corner.
        const std::vector<grec::Call> a = arcs();
        ASSERT_EQ(a.size(), 1u);
        const W u = kindworld::unit(m.g);
        std::set<std::pair<long, long>> dies_filled, missing;
        for (const Cell &c : cells(m.g)) {
            const std::pair<long, long> at{std::lround(c.centre.x - 0.5), std::lround(c.centre.y - 0.5)};
            EXPECT_NEAR(c.centre.x, at.first + 0.5, 2 * u.x);
            EXPECT_NEAR(c.centre.y, at.second + 0.5, 2 * u.y);
            EXPECT_LE(std::hypot(c.centre.x - h.cx, c.centre.y - h.cz), h.r) << "a cell off the wafer";
            (c.colour == MISSING ? missing : dies_filled).insert(at);
        }
        EXPECT_EQ(dies_filled, h.dies);
        EXPECT_EQ(missing, (std::set<std::pair<long, long>>{{3, 4}}));
        // Each die's node holds its value.
        for (auto [x, z] : h.dies) {
            const GGrid *g = m.cached();
            const long i = std::lround((x - g->x0) / g->dx), k = std::lround((z - g->z0) / g->dz);
            EXPECT_EQ(g->values[i][k].value, 100 + x) << x << "," << z;
        }
    }
}

TEST_F(Kinds, WaferFromTheDiesTakesTheGridSizeSet)
{
    // The wafer from the dies as above: the format's grid size gives one
    // node per die; a size the user sets is the grid's, over the same
    // span.  Nearest-node binning takes it where every die falls on a
    // node, and else names the die off a node.
    const Held h = held_dies();
    const int d = dies({3, 4});
    auto wafer = [&](Wafer &m, int nodes, int binning) {
        m.limit(GP_WFDIAMETER, nullptr);
        m.limit(GP_WFCENTRE_X, "0.0");
        m.limit(GP_WFCENTRE_Y, "0.0");
        m.set(GP_GRIDX, nodes);
        m.set(GP_GRIDZ, nodes);
        m.set(GP_BINMETHOD, binning);
        m.redraw();
    };
    // The span of one node per die: from the die lowest along the wafer's
    // square to the highest.
    const double first = std::floor(h.cx - h.r), last = std::floor(h.cx + h.r);
    struct Case {
        int nodes, binning;
        const char *box;  // the message, or empty when drawn
    } cases[] = {{16, 0, ""}, {17, 3, ""}, {20, 3, ""}, {17, 0, "67/25"}, {20, 0, "67/25"}};
    const long lattice = static_cast<long>(last - first) + 1;
    ASSERT_NE(lattice, 16) << "the dies' own grid differs from the sizes set";
    for (const Case &c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.nodes) + ", binmethod " + std::to_string(c.binning));
        Wafer m(d);
        wafer(m, c.nodes, c.binning);
        EXPECT_EQ(m.box(), c.box);
        if (*c.box) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_NE(gokit::boxes()[0].find("of the grid of " + std::to_string(c.nodes) + " x " +
                                             std::to_string(c.nodes) + " nodes"),
                      std::string::npos)
                << gokit::boxes()[0];
            EXPECT_EQ(m.cached(), nullptr);
            continue;
        }
        ASSERT_NE(m.cached(), nullptr);
        const GGrid &g = *m.cached();
        const long n = c.nodes == 16 ? lattice : c.nodes;
        EXPECT_EQ(g.nx, n);
        EXPECT_EQ(g.nz, n);
        EXPECT_NEAR(g.x0, first, 1e-9);
        EXPECT_NEAR(g.x0 + g.dx * static_cast<double>(g.nx - 1), last, 1e-9);
    }
    // Twice the nodes of the dies' own grid, less one, puts every die on
    // a node.
    Wafer m(d);
    wafer(m, static_cast<int>(2 * lattice - 1), 0);
    EXPECT_EQ(m.box(), "");
    ASSERT_NE(m.cached(), nullptr);
    EXPECT_EQ(m.cached()->dx, 0.5);
}

TEST_F(Kinds, WaferCellsOffTheWaferStayEmpty)
{
    // Set by hand: diameter 8 round (4, 4) over a grid whose nodes miss
    // the dies.  Whatever the binning spreads or completes, no cell whose
    // middle lies off the wafer is filled, nor a node the data never
    // reached.
    const int d = dies({3, 4});
    for (int binning : {3, 1, 2, 4}) {
        SCOPED_TRACE("binmethod " + std::to_string(binning));
        Wafer m(d);
        m.set(GP_GRIDX, 12);
        m.set(GP_GRIDZ, 12);
        m.set(GP_BINMETHOD, binning);
        m.redraw();
        EXPECT_EQ(m.box(), "");
        ASSERT_NE(m.cached(), nullptr);
        const std::vector<Cell> drawn = cells(m.g);
        ASSERT_GT(drawn.size(), 30u);
        for (const Cell &c : drawn)
            EXPECT_LE(std::hypot(c.centre.x - 4, c.centre.y - 4), 4.0) << c.centre.x << "," << c.centre.y;
    }
}

TEST_F(Kinds, NearestNodeRefusalNamesThePointAndTheGridThatFits)
{
    // The wafer of diameter 8 from 0 to 8: only 9, 17, 25 ... nodes put
    // the whole dies on nodes; the first die in the data's order off a
    // node is named.  A map whose points no grid of up to 512 nodes
    // takes says so.
    const int d = dies();
    struct Case {
        int nodes;
        const char *point, *grid;
    } cases[] = {{8, "x = 0, z = 2", "8 x 8"}, {10, "x = 0, z = 2", "10 x 10"}, {12, "x = 0, z = 2", "12 x 12"}};
    for (const Case &c : cases) {
        SCOPED_TRACE("grid " + std::to_string(c.nodes));
        Wafer m(d);
        m.set(GP_GRIDX, c.nodes);
        m.set(GP_GRIDZ, c.nodes);
        m.redraw();
        ASSERT_EQ(gokit::boxes().size(), 1u);
        const std::string &box = gokit::boxes()[0];
        EXPECT_NE(box.find(std::string("The point at ") + c.point + " lies on no node of the grid of " + c.grid),
                  std::string::npos)
            << box;
        EXPECT_NE(box.find("A grid of 9 x 9 nodes puts every point on one."), std::string::npos) << box;
        EXPECT_EQ(m.cached(), nullptr);
    }
    // The 9 x 9 grid named takes them.
    Wafer m(d);
    m.set(GP_GRIDX, 9);
    m.set(GP_GRIDZ, 9);
    m.redraw();
    EXPECT_EQ(m.box(), "");
    // Points at 0, 1, 2, 3 and 1.41421356 along x: no grid of 512 nodes.
    std::vector<std::vector<gokit::Cell>> rows;
    for (int x = 0; x < 4; x++)
        for (int z = 0; z < 4; z++)
            rows.push_back({num(x), num(x + z), num(z)});
    rows.push_back({num(1.41421356), num(1), num(0)});
    const int scattered = triples(rows);
    Graph map(16, scattered, scattered, 4);
    map.set(GP_BINMETHOD, 0);
    map.redraw();
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_NE(gokit::boxes()[0].find("The point at x = 1.41421, z = 0 lies on no node of the grid of 4 x 4 nodes"),
              std::string::npos)
        << gokit::boxes()[0];
    EXPECT_NE(gokit::boxes()[0].find("No grid of up to 512 x 512 nodes"), std::string::npos) << gokit::boxes()[0];
}

TEST_F(Kinds, WaferPlotAreaIsSquare)
{
    const int d = dies();
    Wafer m(d);
    m.redraw();
    GCanvasModes cm{};
    GGetCanvasModes(m.g->canvas, &cm);
    EXPECT_NEAR(cm.pssize[0], cm.pssize[1], 1);
    // The world square too: one data unit is as long across as up.
    const W u = kindworld::unit(m.g);
    EXPECT_NEAR(u.x, u.y, 0.02 * u.x);
}

TEST_F(Kinds, WaferDieLabelsAtCellCentres)
{
    // On the wafer's grid, and on the data's, whose last column and row of
    // nodes hold dies.
    const int d = dies();
    for (bool outline : {true, false}) {
        SCOPED_TRACE(outline ? "the wafer's grid" : "the data's grid");
        Wafer m(d);
        m.set(GP_LABELDIE, 1);
        m.set(GP_LABELFONT, 0);
        if (!outline) {
            m.set(GP_WFOUTLINE, 0);
            m.set(GP_GRIDX, 8);
            m.set(GP_GRIDZ, 8);
        }
        m.redraw();
        ASSERT_NE(m.cached(), nullptr);
        long dies_drawn = 0;
        for (long i = 0; i < m.cached()->nx; i++)
            for (long k = 0; k < m.cached()->nz; k++)
                dies_drawn += m.cached()->values[i][k].weight != 0;
        std::vector<grec::Call> labels;
        for (const grec::Call &c : grec::of(GEP_PUT_TEXT))
            if (c.text.rfind("10", 0) == 0)
                labels.push_back(c);
        ASSERT_EQ(static_cast<long>(labels.size()), dies_drawn);
        // Each label is its die's value, centred on the die's cell: the
        // recorder's text box is 40 x 10 units, so the text starts half of it
        // to the left of the centre.
        const W u = kindworld::unit(m.g);
        std::set<std::pair<long, long>> at;
        for (const grec::Call &c : labels) {
            const W w = kindworld::world(m.g, c.points[0].at(0, 0) + 20, c.points[0].at(0, 1));
            const long i = std::lround(w.x - 0.5), k = std::lround(w.y - 0.5);
            EXPECT_NEAR(w.x, i + 0.5, 2 * u.x) << c.text;
            EXPECT_NEAR(w.y, k + 0.5, 6 * u.y) << c.text;
            char want[16];
            snprintf(want, sizeof want, "%.2f", 100.0 + static_cast<double>(i));
            EXPECT_EQ(c.text, want);
            at.insert({i, k});
        }
        EXPECT_EQ(static_cast<long>(at.size()), dies_drawn);
        // The dies on the last column and row of nodes are labelled too.
        EXPECT_EQ(at.count({7, 3}), 1u);
        EXPECT_EQ(at.count({3, 7}), 1u);
    }
}

// Dies narrower than their values: the recorder's texts made 150 units wide
// over dies of about 60 (the 8 x 8 grid of the dies on a 600 unit canvas).
// Values are put column by column, each where it meets none put before it:
// no two meet, each is its own die's, and along a row no die is left out
// whose value would have met neither labelled neighbour.
TEST_F(Kinds, WaferDieLabelsThinnedWhereTheyWouldMeet)
{
    const int d = dies();
    Wafer m(d);
    m.set(GP_LABELDIE, 1);
    m.set(GP_LABELFONT, 0);
    m.set(GP_WFOUTLINE, 0);
    m.set(GP_GRIDX, 8);
    m.set(GP_GRIDZ, 8);
    const grec::Answers was = grec::answers();
    constexpr double wide = 150;
    const short limits[8] = {0, 0, 0, 10, short(wide), 10, short(wide), 0};
    std::copy(std::begin(limits), std::end(limits), grec::answers().text_limits);
    m.redraw();
    grec::answers() = was;
    ASSERT_NE(m.cached(), nullptr);
    struct Put {
        double x0, y0, x1, y1;
        long i, k;
    };
    std::vector<Put> put;
    const W u = kindworld::unit(m.g);
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT)) {
        if (c.text.rfind("10", 0) != 0)
            continue;
        const double x = c.points[0].at(0, 0), y = c.points[0].at(0, 1);
        const W w = kindworld::world(m.g, x + wide / 2, y);
        const long i = std::lround(w.x - 0.5), k = std::lround(w.y - 0.5);
        char want[16];
        snprintf(want, sizeof want, "%.2f", 100.0 + static_cast<double>(i));
        EXPECT_EQ(c.text, want) << "the value of the die under it";
        EXPECT_NEAR(w.x, static_cast<double>(i) + 0.5, 2 * u.x);
        put.push_back({x, y, x + wide, y + 10, i, k});
    }
    long dies_drawn = 0;
    for (long i = 0; i < m.cached()->nx; i++)
        for (long k = 0; k < m.cached()->nz; k++)
            dies_drawn += m.cached()->values[i][k].weight != 0;
    ASSERT_GE(put.size(), 2u);
    EXPECT_LT(static_cast<long>(put.size()), dies_drawn) << "some values left out";
    for (size_t a = 0; a < put.size(); a++)
        for (size_t b = 0; b < a; b++)
            EXPECT_FALSE(put[a].x0 < put[b].x1 && put[b].x0 < put[a].x1 && put[a].y0 < put[b].y1 &&
                         put[b].y0 < put[a].y1)
                << put[a].i << "," << put[a].k << " meets " << put[b].i << "," << put[b].k;
    // Along a row of dies (one k), labelled columns stand no more than the
    // dies a text spans apart: its width over the die's, plus one.
    const double die = 1 / u.x;
    std::map<long, std::vector<long>> rows;
    for (const Put &p : put)
        rows[p.k].push_back(p.i);
    for (auto &[k, columns] : rows) {
        std::sort(columns.begin(), columns.end());
        for (size_t j = 1; j < columns.size(); j++)
            EXPECT_LE(columns[j] - columns[j - 1], static_cast<long>(std::ceil(wide / die)) + 1) << "row " << k;
    }
}

}  // namespace



namespace {

TEST_F(Kinds, WaferCellsStayInsideTheOutlineAtEveryGridSet)
{
    // The wafer set by hand (diameter 8 round (4, 4)) and the one made
    // from the dies, at the grids a user may set and each flat: no cell
    // drawn has its middle off the circle or past the flat's chord, which
    // runs r cos 20 degrees from the centre towards the flat's middle; on
    // a grid of one node per die, a die the chord crosses is drawn.
    const Held h = held_dies();
    const int d = dies({3, 4});
    // And a wafer of diameter 20 round (10, 10), as the demo's.
    std::vector<std::vector<gokit::Cell>> rows;
    for (int x = 0; x < 20; x++)
        for (int z = 0; z < 20; z++)
            if (std::hypot(x + 0.5 - 10, z + 0.5 - 10) < 10)
                rows.push_back({num(x), num(x + z), num(z)});
    const int big = triples(rows);
    const double pi = std::numbers::pi, middle[5] = {0, 90, 270, 0, 180};
    int drawn = 0;
    for (int wafer : {0, 1, 2})
        for (int nodes : {9, 12, 16, 17, 20, 21, 24})
            for (int spot : {0, 1, 2, 3, 4}) {
                const bool from_dies = wafer == 1;
                SCOPED_TRACE(std::string(wafer == 0 ? "set by hand" : wafer == 1 ? "from the dies" : "diameter 20") +
                             ", grid " + std::to_string(nodes) + ", flat " + std::to_string(spot));
                Wafer m(wafer == 2 ? big : d);
                if (from_dies) {
                    m.limit(GP_WFDIAMETER, nullptr);
                    m.limit(GP_WFCENTRE_X, "0.0");
                    m.limit(GP_WFCENTRE_Y, "0.0");
                } else if (wafer == 2) {
                    m.limit(GP_WFDIAMETER, "20");
                    m.limit(GP_WFCENTRE_X, "10");
                    m.limit(GP_WFCENTRE_Y, "10");
                }
                m.set(GP_GRIDX, nodes);
                m.set(GP_GRIDZ, nodes);
                m.set(GP_BINMETHOD, 3);
                m.set(GP_WFFSPOT, spot);
                m.redraw();
                EXPECT_EQ(m.box(), "");
                ASSERT_NE(m.cached(), nullptr);
                const double cx = from_dies ? h.cx : wafer == 2 ? 10 : 4, cz = from_dies ? h.cz : wafer == 2 ? 10 : 4,
                             r = from_dies ? h.r : wafer == 2 ? 10 : 4;
                const W u = kindworld::unit(m.g);
                const double slack = 2 * std::max(u.x, u.y);
                for (const Cell &c : cells(m.g)) {
                    const double a = c.centre.x - cx, b = c.centre.y - cz;
                    EXPECT_LE(std::hypot(a, b), r + slack) << c.centre.x << "," << c.centre.y;
                    if (spot >= 1 && spot <= 4) {
                        // On a grid of one node per die (dies of 1 x 1) a
                        // die the chord crosses is the data's and drawn; on
                        // any other the cell's middle is on the wafer.
                        const bool per_die = std::fabs(m.cached()->dx - 1) < 1e-9 && std::fabs(m.cached()->dz - 1) < 1e-9;
                        const double t = middle[spot] / 180 * pi, hx = per_die ? m.cached()->dx / 2 : 0,
                                     hz = per_die ? m.cached()->dz / 2 : 0;
                        const double nearest = a * std::cos(t) + b * std::sin(t) - std::fabs(std::cos(t)) * hx -
                                               std::fabs(std::sin(t)) * hz;
                        EXPECT_LE(nearest, r * std::cos(20 / 180.0 * pi) + slack)
                            << "past the flat: " << c.centre.x << "," << c.centre.y;
                    }
                    drawn++;
                }
            }
    EXPECT_GT(drawn, 1000);
}

}  // namespace
