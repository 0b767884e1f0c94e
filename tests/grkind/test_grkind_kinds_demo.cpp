// The chart kinds over the demo database, fetched through the query
// manager from the installed interpreter: stacked bars whose totals must
// equal the interpreter's own grouping, on the recording driver; and each
// kind of the gallery written as EPS and as PNG, Ghostscript's rendering
// of the EPS and the PNG probed where the data must stand.

#include "kindpictures.h"  // first: gtest before the X headers
#include "godemotest.h"

#include "kindcases.h"

#include "giinit.h"
#include "gpinit.h"
#include "grkind.h"

#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <set>

namespace {

using namespace kindpic;

RGB rgb(long c) { return {int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; }

// A pixel in any colour but the white background within 3 pixels of
// (x, y) (a lit surface's colours are its own).
bool painted(const IImage *im, int x, int y)
{
    for (int dy = -3; dy <= 3; dy++)
        for (int dx = -3; dx <= 3; dx++) {
            const RGB c = at(im, x + dx, y + dy);
            if (c[0] >= 0 && !near(c, {255, 255, 255}))
                return true;
        }
    return false;
}

class KindsDemo : public godemo::DemoGraphTest {
protected:
    std::string dir;
    void SetUp() override
    {
        char tmpl[] = "/tmp/vx-grkinds-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        DemoGraphTest::SetUp();
    }
    void TearDown() override
    {
        DemoGraphTest::TearDown();
        std::filesystem::remove_all(dir);
    }
};

// A graph of `kind` over datasets first..last as the display window makes
// one, drawn once on the current device; `inspect` sees it before it goes.
void draw_kind(int kind, int first, int last, const std::function<void(GoGraph *)> &prepare,
               const std::function<void(GoGraph *)> &inspect)
{
    GoFormat format = *goprop_go_default_graph_format();
    GoGraph *g = nullptr;
    const int placement[4] = {0, 0, 600, 450};
    ASSERT_EQ(gomain_graph_class[0]->create(&g, nullptr, placement), 1);
    g->format = &format;
    g->kind = kind;
    gomain_graph_class[kind]->mutate(g, 0);
    g->first = first;
    g->last = last;
    for (int d = first; d <= last; d++)
        gomain_graph_class[kind]->setdata(g, d);
    if (prepare)
        prepare(g);
    uint64_t flags = 0;
    gomain_graph_class[kind]->draw(g, GO_PROPERTIES, &flags);
    if (inspect)
        inspect(g);
    gostd_std_destroy_graph(g);
    gomain_go_close_device();
}

TEST_F(KindsDemo, StackedTotalsAreTheInterpretersGroupTotals)
{
    // The interpreter's totals by date, as numbers.
    statement("GROUP SALES BY SDATE TOTAL UNITS WHERE DEPTNO<=20 AND SDATE<STRTODATE('01/01/24')+14");
    const int totals = query("DISPLAY * FROM RSLT", 1);  // the date, its total
    std::multiset<double> expected;
    {
        GoTuple t{};
        t.dataset = totals;
        const int was = goprop_go_tuple_autoinc_get();
        goprop_go_tuple_autoinc(0);
        for (;; goprop_go_next_point(&t)) {
            goprop_triple_reader(&t);
            if (t.status & GT_S_END)
                break;
            ASSERT_TRUE(t.y);
            expected.insert(*t.y);
        }
        goprop_go_tuple_autoinc(was);
    }
    ASSERT_EQ(expected.size(), 14u);
    const int a = query("DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=10 AND SDATE<STRTODATE('01/01/24')+14");
    const int b = query("DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=20 AND SDATE<STRTODATE('01/01/24')+14");
    ASSERT_EQ(b, a + 1);
    grec::clear();
    // Texts as narrow as three digits of the label size (the recorder's
    // own are wider than a day's slot, and a total that would meet its
    // neighbour's is left out).
    const grec::Answers was = grec::answers();
    const short narrow[8] = {0, 0, 0, 10, 20, 10, 20, 0};
    std::copy(std::begin(narrow), std::end(narrow), grec::answers().text_limits);
    draw_kind(5, a, b,
              [](GoGraph *g) {
                  for (int q : {0, 1})
                      kindcase::set_int(g, GP_ASLINE, 0, q);
                  kindcase::set_int(g, GP_BARTYPE, 1);
                  kindcase::set_int(g, GP_LABELBARS, 1);
                  kindcase::set_int(g, GP_LABELFONT, 0);  // a device font: the recorder sees the texts
              },
              nullptr);
    grec::answers() = was;
    std::multiset<double> labelled;
    for (const grec::Call &c : grec::of(GEP_PUT_TEXT))
        if (c.text_modes.alignment == 7)
            labelled.insert(std::atof(c.text.c_str()));
    EXPECT_EQ(labelled, expected) << "each slot's total above it";
    EXPECT_TRUE(gokit::boxes().empty());
}

// The 3-D kinds over the demo's arrays and sensor grid, on the recording
// driver: SPECTRA's 64 rows of 32 samples as a surface of 64 row lines
// and 32 column chains (63 segments each), as 2,048 impulses; one row of
// the sensor grid as a worm, one line through its 40 points.
TEST_F(KindsDemo, ThreeDeeKindsOverTheDemoData)
{
    const int spectra = query("DISPLAY SAMPLES FROM SPECTRA", 1);
    const int worm = query("DISPLAY TEMP, GX, GY FROM SENSOR WHERE GY=10 SEQUENCE BY GX", 1);
    struct Case {
        const char *what;
        int kind, d;
        long polylines, points, segments;  // points: of each polyline
    } cases[] = {
        {"3-D surface", 8, spectra, 64, 32, 32 * 63},
        {"3-D impulse", 9, spectra, 0, 0, 2048},
        {"worm", 10, worm, 1, 40, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        grec::clear();
        draw_kind(c.kind, c.d, c.d, [](GoGraph *g) { kindcase::set_int(g, GP_COLOUR, 5); }, nullptr);
        long polylines = 0, segments = 0;
        for (const grec::Call &k : grec::of(GEP_DRAW_POLYLINE))
            if (k.line.colour == 5) {
                polylines++;
                EXPECT_EQ(k.points[0].count(), c.points);
            }
        for (const grec::Call &k : grec::of(GEP_DRAW_LINE))
            segments += k.line.colour == 5;
        EXPECT_EQ(polylines, c.polylines);
        EXPECT_EQ(segments, c.segments);
    }
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
}

// The PostScript and image drivers in place of the recorder, errors kept.
void use_file_drivers()
{
    grec::remove();
    gpinit_GInstallDriver();
    giinit_GInstallDriver();
    static std::string prolog;
    prolog = gokit::build_dir() + "/etc/prolog.ps";
    GoDisplayHooks h{};
    h.show_error = gokit::record_box;
    h.ps_prolog = [] { return prolog.c_str(); };
    go_set_display_hooks(&h);
}

TEST_F(KindsDemo, EachKindAgreesOnPaperAndInTheImage)
{
    use_file_drivers();
    const RGB green{0, 255, 0}, white{255, 255, 255};
    for (const kindcase::Case &c : kindcase::cases) {
        SCOPED_TRACE(gokind_name(c.kind));
        if (c.before)
            statement(c.before);
        const int d = query(c.query), last = c.overlay ? query(c.overlay) : d;
        auto prepare = [&](GoGraph *g) {
            if (c.properties)
                c.properties(g);
        };
        const std::string name = std::to_string(c.kind);
        const std::string eps = dir + "/" + name + ".eps", png = dir + "/" + name + ".png",
                          rendered = dir + "/" + name + "-eps.png";
        GoPrintSettings es = file_settings(2, eps);
        ASSERT_EQ(gomain_go_set_device_type(2, &es, 0), 1);
        draw_kind(c.kind, d, last, prepare, nullptr);
        std::vector<std::pair<std::array<int, 2>, kindcase::Probe>> probes;
        std::vector<std::array<int, 3>> mapped;
        GoPrintSettings is = file_settings(5, png);
        ASSERT_EQ(gomain_go_set_device_type(5, &is, 0), 1);
        draw_kind(c.kind, d, last, prepare, [&](GoGraph *g) {
            for (const kindcase::Probe &p : c.probes(g, kindcase::rows_of(g)))
                probes.push_back({kindcase::device(g, p), p});
            mapped = kindcase::map_colours();
        });
        gomain_go_set_device_type(0, nullptr, 0);
        ASSERT_GE(probes.size(), 5u);
        Pair pair;
        ASSERT_TRUE(render_pair(eps, png, rendered, pair));
        for (const auto &[at, probe] : probes) {
            if (probe.mapped) {
                auto in_map = [&](const IImage *im, int x, int y) {
                    for (const auto &k : mapped)
                        if (near(kindpic::at(im, x, y), RGB{k[0], k[1], k[2]}))
                            return true;
                    return false;
                };
                EXPECT_TRUE(in_map(pair.ours.get(), at[0], at[1]) && in_map(pair.theirs.get(), at[0] + pair.ox, at[1] + pair.oy))
                    << "a colour of the map at " << at[0] << "," << at[1];
            } else if (probe.data && probe.colour == kindcase::PAINTED)
                EXPECT_TRUE(painted(pair.ours.get(), at[0], at[1]) &&
                            painted(pair.theirs.get(), at[0] + pair.ox, at[1] + pair.oy))
                    << "the data at " << at[0] << "," << at[1];
            else if (probe.data)
                EXPECT_TRUE(pair.both(at[0], at[1], probe.colour >= 0 ? rgb(probe.colour) : green, 2))
                    << "the data at " << at[0] << "," << at[1];
            else
                EXPECT_TRUE(pair.both(at[0], at[1], white, 0)) << "an empty slot at " << at[0] << "," << at[1];
        }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    }
}

// The gallery's wafer without its labels, its flat at each place in turn,
// on paper and in the image: the outline in the axis colour round the
// circle at every 10 degrees but across the flat, the flat's chord from
// 20 degrees before its middle to 20 after, and no arc beyond the chord
// where nothing else is drawn there.
TEST_F(KindsDemo, TheWaferOutlineRoundItsFlatOnPaperAndInTheImage)
{
    use_file_drivers();
    const kindcase::Case *wafer = nullptr;
    for (const kindcase::Case &c : kindcase::cases)
        wafer = c.kind == 19 ? &c : wafer;
    ASSERT_NE(wafer, nullptr);
    const int d = query(wafer->query);
    struct Flat {
        int spot;
        double middle;  // degrees; NAN: no flat
        bool bare;      // the circle at the flat's middle lies on no axis
    } flats[] = {{0, NAN, false}, {1, 90, true}, {2, 270, false}, {3, 0, true}, {4, 180, false}};
    using kindcase::WAFER_CX, kindcase::WAFER_CZ, kindcase::WAFER_R, kindcase::FLAT_HALF;
    auto on_circle = [](double degrees) {
        const double a = degrees / 180 * std::numbers::pi;
        return std::array<double, 2>{WAFER_CX + WAFER_R * std::cos(a), WAFER_CZ + WAFER_R * std::sin(a)};
    };
    for (const Flat &f : flats) {
        SCOPED_TRACE("wffspot " + std::to_string(f.spot));
        auto prepare = [&](GoGraph *g) {
            wafer->properties(g);
            kindcase::set_int(g, GP_LABELDIE, 0);
            kindcase::set_int(g, GP_WFFSPOT, f.spot);
        };
        const std::string eps = dir + "/wafer.eps", png = dir + "/wafer.png", rendered = dir + "/wafer-eps.png";
        GoPrintSettings es = file_settings(2, eps);
        ASSERT_EQ(gomain_go_set_device_type(2, &es, 0), 1);
        draw_kind(19, d, d, prepare, nullptr);
        std::vector<std::array<int, 2>> outline, beyond;
        long axis = -1;
        GoPrintSettings is = file_settings(5, png);
        ASSERT_EQ(gomain_go_set_device_type(5, &is, 0), 1);
        draw_kind(19, d, d, prepare, [&](GoGraph *g) {
            axis = kindcase::device_colour(g, *static_cast<const int *>(goprop_go_property(g, GP_AXISCOLOUR, 0, 0)));
            for (double a = 0; a < 360; a += 10)
                if (std::isnan(f.middle) || std::fabs(std::remainder(a - f.middle, 360)) > FLAT_HALF + 1) {
                    const auto p = on_circle(a);
                    outline.push_back(device_pixel(g, p[0], p[1]));
                }
            if (std::isnan(f.middle))
                return;
            const auto from = on_circle(f.middle - FLAT_HALF), to = on_circle(f.middle + FLAT_HALF);
            for (double t = 0.1; t < 0.95; t += 0.2)
                outline.push_back(device_pixel(g, from[0] + t * (to[0] - from[0]), from[1] + t * (to[1] - from[1])));
            if (f.bare) {
                const auto p = on_circle(f.middle);
                beyond.push_back(device_pixel(g, p[0], p[1]));
            }
        });
        gomain_go_set_device_type(0, nullptr, 0);
        Pair pair;
        ASSERT_TRUE(render_pair(eps, png, rendered, pair));
        ASSERT_GE(axis, 0);
        for (const auto &at : outline)
            EXPECT_TRUE(pair.both(at[0], at[1], rgb(axis), 2)) << "the outline at " << at[0] << "," << at[1];
        for (const auto &at : beyond)
            EXPECT_FALSE(found(pair.ours.get(), at[0], at[1], rgb(axis), 1) ||
                         found(pair.theirs.get(), at[0] + pair.ox, at[1] + pair.oy, rgb(axis), 1))
                << "an arc across the flat at " << at[0] << "," << at[1];
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
    }
}

// Histogram bars from a negative first edge on paper and in the image:
// the values -0.30 .. 0.30 in hundredths, once each, in bins of 0.1 from
// -0.3; each bar reaches the count of its values, worked out here from the
// edges as decimals (0 in [0, 0.1)), and no further.
TEST_F(KindsDemo, HistogramBarsFromANegativeEdgeOnPaperAndInTheImage)
{
    use_file_drivers();
    const int d = query("DISPLAY FLOAT(N-30)/100 AS V FROM NUMS WHERE N<61");
    auto prepare = [](GoGraph *g) {
        goprop_go_set_property(g, GP_HBINSIZE, 0, "0.1");
        goprop_go_set_property(g, GP_XMINIMUM, 0, "-0.3");
        goprop_go_set_property(g, GP_XMAXIMUM, 0, "0.3");
    };
    // Bin i holds the hundredths h with -30 + 10 i <= h < -20 + 10 i; 0.3
    // in the last.
    std::vector<int> counts(6, 0);
    for (int h = -30; h <= 30; h++)
        counts[static_cast<size_t>(std::min(5, (h + 30) / 10))]++;
    ASSERT_EQ(counts[2], 10) << "[-0.1, 0): -0.10 .. -0.01";
    const std::string eps = dir + "/hist.eps", png = dir + "/hist.png", rendered = dir + "/hist-eps.png";
    GoPrintSettings es = file_settings(2, eps);
    ASSERT_EQ(gomain_go_set_device_type(2, &es, 0), 1);
    draw_kind(14, d, d, prepare, nullptr);
    std::vector<std::array<int, 2>> inside, above;
    long bar = -1;
    GoPrintSettings is = file_settings(5, png);
    ASSERT_EQ(gomain_go_set_device_type(5, &is, 0), 1);
    draw_kind(14, d, d, prepare, [&](GoGraph *g) {
        bar = kindcase::device_colour(g, *static_cast<const int *>(goprop_go_property(g, GP_COLOUR, 0, 0)));
        for (int i = 0; i < 6; i++) {
            const double x = -0.25 + 0.1 * i;
            inside.push_back(device_pixel(g, x, counts[static_cast<size_t>(i)] - 0.5));
            above.push_back(device_pixel(g, x, counts[static_cast<size_t>(i)] + 0.5));
        }
    });
    gomain_go_set_device_type(0, nullptr, 0);
    Pair pair;
    ASSERT_TRUE(render_pair(eps, png, rendered, pair));
    ASSERT_GE(bar, 0);
    ASSERT_GT(inside[0][1] - above[0][1], 8) << "a count is more than 8 pixels high";
    for (size_t i = 0; i < inside.size(); i++) {
        EXPECT_TRUE(pair.both(inside[i][0], inside[i][1], rgb(bar), 1)) << "bar " << i << " reaches its count";
        EXPECT_TRUE(pair.both(above[i][0], above[i][1], {255, 255, 255}, 0)) << "bar " << i << " ends there";
    }
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
}

// DEMO's first wafer as the kind dialog makes a wafer map, with the
// format's defaults (no diameter, centre 0, 0, a grid of 16, binning by
// quadrants, the series colour), on paper and in the image: every die's
// cell drawn where the die lies, and no cell whose middle lies off the
// wafer that holds the dies (round their middle, through the farthest
// corner) drawn.
TEST_F(KindsDemo, TheWaferFromItsDefaultsOnPaperAndInTheImage)
{
    use_file_drivers();
    const int d = query("DISPLAY THICK, DIEX, DIEY FROM WAFERS WHERE WAFER=1");
    std::vector<std::array<int, 2>> dies, off;
    long series = -1;
    long x_lo = 1000, x_hi = -1000, z_lo = 1000, z_hi = -1000;
    std::set<std::pair<long, long>> at;
    const std::string eps = dir + "/wafer.eps", png = dir + "/wafer.png", rendered = dir + "/wafer-eps.png";
    GoPrintSettings es = file_settings(2, eps);
    ASSERT_EQ(gomain_go_set_device_type(2, &es, 0), 1);
    draw_kind(19, d, d, nullptr, nullptr);
    GoPrintSettings is = file_settings(5, png);
    ASSERT_EQ(gomain_go_set_device_type(5, &is, 0), 1);
    draw_kind(19, d, d, nullptr, [&](GoGraph *g) {
        for (const kindcase::Row &r : kindcase::rows_of(g)) {
            if (r.missing)
                continue;
            const long x = std::lround(r.x), z = std::lround(r.z);
            at.insert({x, z});
            x_lo = std::min(x_lo, x);
            x_hi = std::max(x_hi, x);
            z_lo = std::min(z_lo, z);
            z_hi = std::max(z_hi, z);
        }
        const double cx = (x_lo + x_hi + 1) / 2.0, cz = (z_lo + z_hi + 1) / 2.0;
        double r = 0;
        for (auto [x, z] : at)
            for (int dx : {0, 1})
                for (int dz : {0, 1})
                    r = std::max(r, std::hypot(x + dx - cx, z + dz - cz));
        series = kindcase::device_colour(g, *static_cast<const int *>(goprop_go_property(g, GP_COLOUR, 0, 0)));
        // The middle of each die's left and lower edges (the right and
        // upper ones on the axes): the cells are drawn in the series colour.
        for (auto [x, z] : at) {
            dies.push_back(device_pixel(g, x == 0 ? 1 : x, z + 0.5));
            dies.push_back(device_pixel(g, x + 0.5, z == 0 ? 1 : z));
        }
        // Cells off the wafer, clear of the outline, on the side of the
        // axes away from their labels.
        for (long x = 0; x <= x_hi + 2; x++)
            for (long z = 0; z <= z_hi + 2; z++)
                if (std::hypot(x + 0.5 - cx, z + 0.5 - cz) > r + 0.5)
                    off.push_back(device_pixel(g, x + 0.5, z + 0.5));
    });
    gomain_go_set_device_type(0, nullptr, 0);
    ASSERT_GE(at.size(), 250u);
    EXPECT_EQ(x_lo, 0);
    EXPECT_EQ(x_hi, 19);
    Pair pair;
    ASSERT_TRUE(render_pair(eps, png, rendered, pair));
    ASSERT_GE(series, 0);
    for (const auto &p : dies)
        EXPECT_TRUE(pair.both(p[0], p[1], rgb(series), 1)) << "a die's edge at " << p[0] << "," << p[1];
    const RGB white{255, 255, 255};
    size_t checked = 0;
    for (const auto &p : off) {
        if (p[0] < 0)
            continue;
        checked++;
        EXPECT_TRUE(pair.both(p[0], p[1], white, 0)) << "a cell off the wafer painted at " << p[0] << "," << p[1];
    }
    EXPECT_GT(checked, 20u);
    EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
}

}  // namespace
