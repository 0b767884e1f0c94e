// The demo's line graph with a legend, printed through the Print menu's
// command of the program on the test X server, read back as pictures: the
// PCL raster decoded by a reader of the stream's own commands and set
// beside the PNG printed of the same graph, and the HP-GL/2 plot (device 3
// configured as an HP-GL/2 plotter) rendered by hp2xx, solid and with the
// series dashed.  Probes stand where the PNG puts the axes, the y labels,
// the legend's border and the data line.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymsgs.h"
#include "dytab.h"
#include "mnprint.h"
#include "pclpicture.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

std::string work;  // the test's directory, the program's working directory
int revenue = -1;  // the dataset printed

class PlotWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = vxtest::temp_dir("dyplot");
        ASSERT_EQ(chdir(work.c_str()), 0);
        wstest::ensure_demo();
        qytest::use_installed_tree();
        // Device 3 an HP-GL/2 plotter.
        std::string cfg = vxtest::read_file(vxtest::install_dir() + "/etc/pelx.cfg");
        const size_t at = cfg.find("protocol : HP-GL\n");
        ASSERT_NE(at, std::string::npos);
        cfg.replace(at, 16, "protocol : HP-GL/2");
        // The run of this program that prints monochrome PCL: one plane,
        // as the configuration's comments offer.
        if (getenv("VX_PLOT_MONOCHROME")) {
            const size_t planes = cfg.find("clr_planes : 3");
            ASSERT_NE(planes, std::string::npos);
            cfg.replace(planes, 14, "clr_planes : 1");
        }
        vxtest::write_file(work + "/pelx.cfg", cfg);
        static std::string path = work + "/pelx.cfg";
        vxdl::app().adata.pelxConfigFile = path.data();
        start_program();
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        revenue = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([] { return dsmgr_ds_printed(revenue) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        vxdl::pump_idle();
        GoGraph *g = dygrph_dy_selected_graph();
        ASSERT_NE(g, nullptr);
        int one = 1;
        goprop_go_set_property(g, GP_LGENABLE, 0, &one);
        goprop_go_set_property(g, GP_LGDSTEXT, 0, "Revenue");
    }
    static void TearDownTestSuite()
    {
        qymgr_qy_term();
        fs::remove_all(work);
    }
    void SetUp() override
    {
        mnprint_reset_printer_setup();
        // Upright on the page, as the screen shows it.
        mnprint_mn_printer_setup()->orientation = 0;
    }
};

// Prints the graph in `format` (3 HP-GL, 4 PCL, 5 PNG) to `file`.
void print_to(int format, const std::string &file)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    mnprint_mn_set_hardcopy_property(3, &format);
    v->graphoutput = 1;
    safe_strcpy(v->graphfile, file.c_str(), sizeof v->graphfile - 1);
    ErrorBoxes boxes;
    mnprint_mn_print(nullptr);
    vxdl::pump_idle();
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

bool is_black(long c) { return c >= 0 && near(c, 0x000000); }

// The longest run of pixels satisfying `is` through any column (vertical)
// or row, and where it stands.
struct Stretch {
    int at = -1, from = 0, length = 0;
};
template <class F, class W = bool (*)(int, int)>
Stretch longest(const Picture &p, bool vertical, F &&is, W &&within = [](int, int) { return true; })
{
    Stretch best;
    const int lines = vertical ? p.width : p.height, along = vertical ? p.height : p.width;
    for (int l = 0; l < lines; l++)
        for (int i = 0, n = 0; i <= along; i++) {
            const int x = vertical ? l : i, y = vertical ? i : l;
            const bool on = i < along && within(x, y) && is(p.at(x, y));
            if (on) {
                n++;
                continue;
            }
            if (n > best.length)
                best = {l, i - n, n};
            n = 0;
        }
    return best;
}

// The axes of a printed graph: the y axis the longest vertical black run,
// the x axis the longest horizontal one.
struct Axes {
    Stretch y, x;
};
Axes axes_of(const Picture &p)
{
    // Not the picture's outline: a few pixels in from its edges.
    auto inside = [&](int x, int y) { return x > 3 && y > 3 && x < p.width - 4 && y < p.height - 4; };
    return {longest(p, true, is_black, inside), longest(p, false, is_black, inside)};
}

// The legend's box: its top edge is the longest horizontal black run in
// the picture's right half above the plot's middle, apart from the x axis.
Stretch legend_top(const Picture &p, const Axes &a)
{
    const int mid = a.y.from + a.y.length / 2;
    return longest(p, false, [&](long c) { return is_black(c); }, [&](int x, int y) {
        return y < mid && x > a.y.at + 2 && y > 3 && x < p.width - 4;
    });
}

// The PCL raster is the canvas scaled to the page: every probe of the PNG
// (background clear around it, the data line, long runs of the axes, the
// y labels' ink left of the axis) finds its colour at the scaled place.
TEST_F(PlotWindow, PclDecodedShowsThePngsPicture)
{
    const std::string pcl_file = work + "/graph.pcl", png_file = work + "/graph.png";
    print_to(4, pcl_file);
    print_to(5, png_file);
    pclpic::Raster r;
    std::string why;
    ASSERT_TRUE(pclpic::read(vxtest::read_file(pcl_file), r, why)) << why;
    EXPECT_EQ(r.resolution, 75);
    EXPECT_EQ(r.planes, 3) << "the configured colour planes";
    Picture png;
    ASSERT_TRUE(dypic::load_png(png_file, png));
    const Picture &pcl = r.picture;
    ASSERT_GT(png.width, 100);
    const double s = static_cast<double>(pcl.width) / png.width;
    // Filled to the printable area: the paper (637 x 825 at 75 dots an
    // inch) less a quarter inch on every side, turned or not.
    EXPECT_GT(std::max(pcl.width / 599.0, pcl.height / 787.0), 0.99) << "filled to the printable area";
    EXPECT_TRUE(pclpic::on_paper(r, 8.5, 11, 1.0 / 6));
    EXPECT_NEAR(pcl.height, png.height * s, s + 1) << "the canvas's shape";
    const int radius = static_cast<int>(s) + 2;
    auto scaled = [&](int v) { return static_cast<int>((v + 0.5) * s); };

    const Axes pa = axes_of(png), ca = axes_of(pcl);
    ASSERT_GT(pa.y.length, png.height / 3) << "a y axis in the PNG";
    ASSERT_GT(pa.x.length, png.width / 3) << "an x axis in the PNG";
    EXPECT_NEAR(ca.y.at, scaled(pa.y.at), radius) << "the y axis's column";
    EXPECT_NEAR(ca.x.at, scaled(pa.x.at), radius) << "the x axis's row";
    EXPECT_NEAR(ca.y.length, pa.y.length * s, 3 * radius);
    EXPECT_NEAR(ca.x.length, pa.x.length * s, 3 * radius);

    // The lowest y label stands at the corner where the x labels begin: a
    // device whose font would make it meet the first x label leaves it
    // out, and the window's fonts and the PNG's differ, so the labels'
    // ink is probed above that corner.
    const int corner = pa.x.at - png.height / 16;
    int background = 0, line = 0, ink = 0, missed = 0;
    for (int y = 2; y < png.height - 2; y += 3)
        for (int x = 2; x < png.width - 2; x += 3) {
            const long c = png.at(x, y);
            long want = -1;
            if (c == 0xffffff) {
                bool clear = true;
                for (int dy = -2; dy <= 2 && clear; dy++)
                    for (int dx = -2; dx <= 2 && clear; dx++)
                        clear = png.at(x + dx, y + dy) == 0xffffff;
                if (clear && (x + y) % 2 == 0) {
                    want = 0xffffff;
                    background++;
                }
            } else if (near(c, 0x00ff00)) {
                want = 0x00ff00;
                line++;
            } else if (is_black(c) && x < pa.y.at - 2 && y < corner) {
                want = 0x000000;  // a y label's ink, left of the axis
                ink++;
            }
            if (want < 0)
                continue;
            const int px = scaled(x), py = scaled(y);
            const bool ok = want == 0xffffff ? pcl.at(px, py) == 0xffffff : found(pcl, px, py, want, radius);
            if (!ok && ++missed <= 5)
                ADD_FAILURE() << "PNG " << x << "," << y << " scaled " << px << "," << py << " want " << std::hex
                              << want << " got " << pcl.at(px, py);
        }
    EXPECT_GT(background, 1000);
    EXPECT_GT(line, 20);
    EXPECT_GT(ink, 20) << "y labels left of the axis";
    EXPECT_EQ(missed, 0);
    // The legend's border is solid: black all along its top edge.
    const Stretch top = legend_top(png, pa);
    ASSERT_GT(top.length, 20) << "a legend box in the PNG";
    const int ty = scaled(top.at);
    int gaps = 0;
    for (int x = scaled(top.from) + radius; x < scaled(top.from + top.length - 1) - radius; x++) {
        bool black = false;
        for (int dy = -radius; dy <= radius && !black; dy++)
            black = is_black(pcl.at(x, ty + dy));
        gaps += black ? 0 : 1;
    }
    EXPECT_EQ(gaps, 0) << "the legend's top edge in the PCL";
}

// hp2xx renders the HP-GL/2 plot whole: the axes and labels in pen 1
// (black), the data line in pen 3 (green, as the palette gives it) across
// the plot; with the series dashed the line keeps its extent but loses a
// share of its ink to the gaps.
TEST_F(PlotWindow, HpGl2RenderedByHp2xx)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    struct Plot {
        Picture picture;
        std::string stream;
        long green = 0;
        int green_lo = 0, green_hi = 0;
    };
    auto plot = [&](int style, Plot &out) {
        goprop_go_set_property(g, GP_LINESTYLE, 0, &style);
        const std::string file = work + "/graph" + std::to_string(style) + ".hpgl",
                          png = work + "/plot" + std::to_string(style) + ".png";
        print_to(3, file);
        out.stream = vxtest::read_file(file);
        const vxtest::Result r = vxtest::run({"/usr/bin/hp2xx", "-q", "-m", "png", "-d", "75", "-f", png, file});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(dypic::load_png(png, out.picture));
        if (getenv("VX_DEBUG_DIR")) {
            fs::copy_file(png, std::string(getenv("VX_DEBUG_DIR")) + "/plot" + std::to_string(style) + ".png",
                          fs::copy_options::overwrite_existing);
            fs::copy_file(file, std::string(getenv("VX_DEBUG_DIR")) + "/plot" + std::to_string(style) + ".hpgl",
                          fs::copy_options::overwrite_existing);
        }
        out.green_lo = out.picture.width;
        out.green_hi = -1;
        for (int y = 0; y < out.picture.height; y++)
            for (int x = 0; x < out.picture.width; x++)
                if (near(out.picture.at(x, y), 0x00ff00)) {
                    out.green++;
                    out.green_lo = std::min(out.green_lo, x);
                    out.green_hi = std::max(out.green_hi, x);
                }
    };
    Plot solid, dashed;
    ASSERT_NO_FATAL_FAILURE(plot(0, solid));
    ASSERT_NO_FATAL_FAILURE(plot(1, dashed));
    int zero = 0;
    goprop_go_set_property(g, GP_LINESTYLE, 0, &zero);
    EXPECT_NE(solid.stream.find("\nNP"), std::string::npos) << "HP-GL/2: the number of pens";
    EXPECT_NE(solid.stream.find("\nPC1,0,0,0;"), std::string::npos) << "pen 1 black";
    EXPECT_NE(solid.stream.find("\nPC3,0,255,0;"), std::string::npos) << "pen 3 green";
    EXPECT_EQ(solid.stream.find("LT"), std::string::npos) << "no line type for solid lines";
    EXPECT_NE(dashed.stream.find("LT"), std::string::npos) << "a dashed line type";

    const Picture &p = solid.picture;
    const Axes a = axes_of(p);
    ASSERT_GT(a.y.length, p.height / 4) << "a y axis in pen 1";
    ASSERT_GT(a.x.length, p.width / 4) << "an x axis in pen 1";
    // The whole plot: the data line from near the y axis across most of
    // the x axis (a window in the wrong units clipped it away).
    EXPECT_LT(solid.green_lo, a.x.from + a.x.length / 5);
    EXPECT_GT(solid.green_hi - solid.green_lo, a.x.length * 3 / 5);
    // The y labels in pen 1, left of the axis and clear of its column.
    int ink = 0;
    for (int y = a.y.from; y < a.y.from + a.y.length; y++)
        for (int x = 0; x < a.y.at - 2; x++)
            ink += is_black(p.at(x, y)) ? 1 : 0;
    EXPECT_GT(ink, 50) << "y labels left of the y axis";
    // The x labels below the axis, clear of it: blank rows between the
    // axis and the first row of their ink.
    int label_top = -1;
    for (int y = a.x.at + 1; y < p.height - 4 && label_top < 0; y++)
        for (int x = a.y.at + 2; x < a.x.from + a.x.length && label_top < 0; x++)
            if (is_black(p.at(x, y)))
                label_top = y;
    ASSERT_GT(label_top, 0) << "x labels below the x axis";
    EXPECT_GE(label_top - a.x.at - 1, 2) << "blank rows between the x axis and its labels";
    // The legend's box, black and solid along its top.
    const Stretch top = legend_top(p, a);
    EXPECT_GT(top.length, 20) << "the legend's top edge";
    // Dashed: the same extent, less ink.
    EXPECT_NEAR(dashed.green_lo, solid.green_lo, 3);
    EXPECT_NEAR(dashed.green_hi, solid.green_hi, 3);
    EXPECT_LT(dashed.green, solid.green * 9 / 10) << "gaps in the dashed series";
    EXPECT_GT(dashed.green, solid.green / 5);
}

}  // namespace

namespace {

// Runs of lines holding ink in a strip of the picture: rows (or columns
// when `rows` is false) from `lo` to `hi`, each looked at across
// [`from`, `to`); lines fewer than `gap` apart join one run.
std::vector<std::pair<int, int>> ink_runs(const Picture &p, bool rows, int lo, int hi, int from, int to, int gap)
{
    std::vector<std::pair<int, int>> runs;
    for (int i = lo; i <= hi; i++) {
        bool ink = false;
        for (int j = from; j < to && !ink; j++)
            ink = is_black(rows ? p.at(j, i) : p.at(i, j));
        if (!ink)
            continue;
        if (!runs.empty() && i - runs.back().second < gap)
            runs.back().second = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

int ink_in(const Picture &p, bool rows, std::pair<int, int> run, int from, int to)
{
    int n = 0;
    for (int i = run.first - 2; i <= run.second + 2; i++)
        for (int j = from; j < to; j++)
            n += is_black(rows ? p.at(j, i) : p.at(i, j)) ? 1 : 0;
    return n;
}

}  // namespace

// Every division label of the demo graph shows on the plot hp2xx renders
// in the plotter's own fonts, where the stroke font puts it.  With a
// device font hp2xx showed only the y labels 400 to 1000: it clipped a
// label's place against the input window taken in plotter units while
// the window was written in user units, offset from them by the picture's
// place on the paper.
TEST_F(PlotWindow, EveryLabelShowsOnThePlotInThePlottersFonts)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    const int was = *static_cast<const int *>(goprop_go_property(g, GP_LABELFONT, 0, 0));
    auto plot = [&](int font, Picture &p) {
        goprop_go_set_property(g, GP_LABELFONT, 0, &font);
        const std::string file = work + "/labels" + std::to_string(font) + ".hpgl",
                          png = work + "/labels" + std::to_string(font) + ".png";
        print_to(3, file);
        const vxtest::Result r = vxtest::run({"/usr/bin/hp2xx", "-q", "-m", "png", "-d", "75", "-f", png, file});
        ASSERT_EQ(r.status, 0) << r.err;
        ASSERT_TRUE(dypic::load_png(png, p));
        if (getenv("VX_DEBUG_DIR"))
            fs::copy_file(png, std::string(getenv("VX_DEBUG_DIR")) + "/labels" + std::to_string(font) + ".png",
                          fs::copy_options::overwrite_existing);
    };
    // The stroke font (1) says where the labels stand.
    Picture stroke;
    ASSERT_NO_FATAL_FAILURE(plot(1, stroke));
    const Axes a = axes_of(stroke);
    ASSERT_GT(a.y.length, stroke.height / 4);
    ASSERT_GT(a.x.length, stroke.width / 4);
    const int below = std::min(stroke.height - 4, a.x.at + 30);
    const auto ys = ink_runs(stroke, true, a.y.from - 8, a.y.from + a.y.length + 8, 4, a.y.at - 2, 3);
    // The words of one x label stand closer than two labels do.
    const auto xs = ink_runs(stroke, false, a.y.at + 2, stroke.width - 5, a.x.at + 2, below, 24);
    EXPECT_GE(ys.size(), 8u) << "y labels of the stroke font";
    EXPECT_GE(xs.size(), 4u) << "x labels of the stroke font";
    for (int font : {0, 2}) {  // helvetica and times, the plotter's own
        SCOPED_TRACE(font);
        Picture p;
        ASSERT_NO_FATAL_FAILURE(plot(font, p));
        const Axes b = axes_of(p);
        EXPECT_EQ(b.y.at, a.y.at);
        EXPECT_EQ(b.x.at, a.x.at);
        for (const auto &run : ys)
            EXPECT_GT(ink_in(p, true, run, 4, a.y.at - 2), 8) << "a y label at rows " << run.first << "-" << run.second;
        // A label of another font is as wide or narrower about the same
        // middle: ink in the middle half of the stroke label's columns.
        for (const auto &run : xs) {
            const int mid = (run.first + run.second) / 2, quarter = (run.second - run.first) / 4;
            EXPECT_GT(ink_in(p, false, {mid - quarter, mid + quarter}, a.x.at + 2, below), 8)
                << "an x label at columns " << run.first << "-" << run.second;
        }
    }
    goprop_go_set_property(g, GP_LABELFONT, 0, &was);
}

// The plotter's fonts are measured too: on a graph a third of the window
// wide the x labels in the plotter's helvetica are thinned until they
// stand apart, as the stroke font's are.  The driver's text box was empty,
// so nothing was thinned and the dates ran into one smear of ink.
TEST_F(PlotWindow, PlotterFontLabelsStandApartOnANarrowGraph)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    const int was_font = *static_cast<const int *>(goprop_go_property(g, GP_LABELFONT, 0, 0));
    const int was_place[4] = {g->x, g->y, g->width, g->height};
    int helvetica = 0;
    goprop_go_set_property(g, GP_LABELFONT, 0, &helvetica);
    // The x labels' ink below the axis, in runs of columns (one label's
    // words stand closer than two labels do).
    auto labels = [&](const char *name, Picture &p) {
        const std::string file = work + "/" + name + ".hpgl", png = work + "/" + name + ".png";
        print_to(3, file);
        const vxtest::Result r = vxtest::run({"/usr/bin/hp2xx", "-q", "-m", "png", "-d", "75", "-f", png, file});
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(dypic::load_png(png, p));
        if (getenv("VX_DEBUG_DIR"))
            fs::copy_file(png, std::string(getenv("VX_DEBUG_DIR")) + "/" + name + ".png",
                          fs::copy_options::overwrite_existing);
        const Axes a = axes_of(p);
        return ink_runs(p, false, 0, p.width - 5, a.x.at + 2, std::min(p.height - 4, a.x.at + 20), 10);
    };
    Picture wide, narrow;
    const auto single = labels("wide", wide);
    ASSERT_GE(single.size(), 4u) << "x labels on the whole window's graph";
    int widest = 0;
    for (const auto &run : single)
        widest = std::max(widest, run.second - run.first + 1);
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int third[4] = {5, 5, cw / 3, ch - 10};
    ASSERT_EQ(dygraph_dy_explicit_pos_graph(g, 1, third), 1);
    vxdl::pump_idle();
    const auto runs = labels("narrow", narrow);
    EXPECT_GE(runs.size(), 2u) << "x labels on the narrow graph";
    for (const auto &run : runs)
        EXPECT_LE(run.second - run.first + 1, widest + widest / 4)
            << "labels run together at columns " << run.first << "-" << run.second << " (one is " << widest << ")";
    ASSERT_EQ(dygraph_dy_explicit_pos_graph(g, 1, was_place), 1);
    goprop_go_set_property(g, GP_LABELFONT, 0, &was_font);
    vxdl::pump_idle();
}

namespace {

// Shows the result of `query` as a new graph of `kind` in a new view, as
// the graph kind dialog sets a kind.
void show_as(const char *query, int kind)
{
    if (dygrph_dy_graph_mode()) {
        ctrl_key(XK_t);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() == 0; }));
    }
    mngraph_mn_new_view(0, 1);
    vxdl::pump_idle();
    qymgr_qy_query(query, QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data()) << query;
    const int d = dsmgr_ds_current();
    ASSERT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; }));
    ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
    GoFormat *f = dygrph_dy_selected_graph_format();
    ASSERT_NE(f, nullptr);
    f->graphtype = kind;
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    ASSERT_EQ(dygrph_dy_selected_graph()->kind, kind);
    vxdl::pump_idle();
}

// The colours of a picture with their pixel counts.
std::map<long, long> colours_of(const Picture &p)
{
    std::map<long, long> n;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            n[p.at(x, y)]++;
    return n;
}

}  // namespace

// Each kind's PCL, read as a PCL 5 printer reads it, upright and turned:
// the raster lies whole inside the paper's printable area, the paper is
// white (its most frequent colour), and every colour it prints is within a
// small distance of a colour of the same graph printed as PNG.  A plotter
// cannot draw the image kind: HP-GL is refused with a box, no file made.
TEST_F(PlotWindow, PclOfEachKindLiesOnThePaperInTheScreensColours)
{
    struct Kind {
        const char *query;
        int kind;
    } kinds[] = {
        {"DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", 0},
        {"DISPLAY DNAME, BUDGET FROM DEPT", 6},
        {"DISPLAY LEVELS FROM RASTER", 17},
    };
    for (const Kind &k : kinds) {
        SCOPED_TRACE(k.kind);
        show_as(k.query, k.kind);
        const std::string png_file = work + "/kind.png";
        print_to(5, png_file);
        Picture png;
        ASSERT_TRUE(dypic::load_png(png_file, png));
        const std::map<long, long> screen = colours_of(png);
        for (int orientation : {0, 1}) {
            SCOPED_TRACE(orientation ? "landscape" : "portrait");
            mnprint_mn_printer_setup()->orientation = orientation;
            const std::string pcl_file = work + "/kind.pcl";
            print_to(4, pcl_file);
            pclpic::Raster r;
            std::string why;
            ASSERT_TRUE(pclpic::read(vxtest::read_file(pcl_file), r, why)) << why;
            EXPECT_TRUE(r.configured) << "a palette the printer takes";
            EXPECT_TRUE(pclpic::on_paper(r, 8.5, 11, 1.0 / 6))
                << "raster at " << r.left_dp << "," << r.top_dp << " of " << r.width_dp() << " x " << r.height_dp();
            const std::map<long, long> printed = colours_of(r.picture);
            const auto most = std::max_element(printed.begin(), printed.end(),
                                               [](const auto &a, const auto &b) { return a.second < b.second; });
            EXPECT_EQ(most->first, 0xffffff) << "white paper";
            for (const auto &[colour, count] : printed) {
                if (count < 20)
                    continue;
                const bool matched = std::any_of(screen.begin(), screen.end(),
                                                 [&, c = colour](const auto &s) { return near(c, s.first); });
                EXPECT_TRUE(matched) << std::hex << colour << " printed in " << std::dec << count << " pixels";
            }
        }
        if (k.kind == 17) {
            const std::string file = work + "/kind.hpgl";
            PrinterValue *v = mnprint_mn_printer_setup();
            int format = 3;
            mnprint_mn_set_hardcopy_property(3, &format);
            v->graphoutput = 1;
            safe_strcpy(v->graphfile, file.c_str(), sizeof v->graphfile - 1);
            ErrorBoxes boxes;
            mnprint_mn_print(nullptr);
            vxdl::pump_idle();
            ASSERT_EQ(boxes.texts.size(), 1u);
            EXPECT_TRUE(vxdl::shows_text(boxes.texts[0], vx_msgf(go_dy_nlsfd(), DY_GRAPH_IMAGE_ON_PLOTTER)))
                << boxes.texts[0];
            EXPECT_FALSE(fs::exists(file));
        }
    }
}

namespace {

long lightness(long rgb) { return (299 * (rgb >> 16 & 0xff) + 587 * (rgb >> 8 & 0xff) + 114 * (rgb & 0xff)) / 1000; }

// The image kind in colour PCL keeps both ends of its ramp: where the PNG
// shows its reddest and its bluest colour, the PCL shows the same colour at
// the scaled place.
TEST_F(PlotWindow, ImageKindPclKeepsTheEndsOfItsRamp)
{
    show_as("DISPLAY LEVELS FROM RASTER", 17);
    const std::string png_file = work + "/ramp.png", pcl_file = work + "/ramp.pcl";
    print_to(5, png_file);
    print_to(4, pcl_file);
    Picture png;
    ASSERT_TRUE(dypic::load_png(png_file, png));
    pclpic::Raster r;
    std::string why;
    ASSERT_TRUE(pclpic::read(vxtest::read_file(pcl_file), r, why)) << why;
    const Picture &pcl = r.picture;
    const double s = static_cast<double>(pcl.width) / png.width;
    const int radius = static_cast<int>(s) + 1;
    // The ramp's ends among the PNG's colours.
    long red = -1, blue = -1;
    auto redness = [](long c) { return (c >> 16 & 0xff) - (c >> 8 & 0xff) / 2 - (c & 0xff) / 2; };
    auto blueness = [](long c) { return (c & 0xff) - (c >> 16 & 0xff) / 2 - (c >> 8 & 0xff) / 2; };
    for (const auto &[c, n] : colours_of(png)) {
        if (n < 5)
            continue;
        if (red < 0 || redness(c) > redness(red))
            red = c;
        if (blue < 0 || blueness(c) > blueness(blue))
            blue = c;
    }
    ASSERT_GT(redness(red), 150) << std::hex << red;
    ASSERT_GT(blueness(blue), 150) << std::hex << blue;
    auto distance = [](long a, long b) {
        long d = 0;
        for (int sh = 0; sh <= 16; sh += 8)
            d += std::abs((a >> sh & 0xff) - (b >> sh & 0xff));
        return d;
    };
    for (const long end : {red, blue}) {
        SCOPED_TRACE(end == red ? "red" : "blue");
        int probes = 0, missed = 0;
        for (int y = 3; y < png.height - 3; y++)
            for (int x = 3; x < png.width - 3; x++) {
                bool inside = true;  // the end's colour all round
                for (int d = -1; d <= 1 && inside; d++)
                    inside = distance(png.at(x + d, y), end) < 24 && distance(png.at(x, y + d), end) < 24;
                if (!inside)
                    continue;
                probes++;
                const int px = static_cast<int>((x + 0.5) * s), py = static_cast<int>((y + 0.5) * s);
                if (!found(pcl, px, py, end, radius) && ++missed <= 5)
                    ADD_FAILURE() << "PNG " << x << "," << y << std::hex << " " << end << " printed "
                                  << pcl.at(px, py);
            }
        EXPECT_GT(probes, 10);
        EXPECT_EQ(missed, 0);
    }
}

// An A4 set's PCL asks the printer for A4 and its raster lies on it.
TEST_F(PlotWindow, PclOfAnA4SetSelectsA4AndFitsIt)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    v->pagewidth = 8.27;
    v->pageheight = 11.69;
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation ? "landscape" : "portrait");
        v->orientation = orientation;
        const std::string file = work + "/a4.pcl";
        print_to(4, file);
        pclpic::Raster r;
        std::string why;
        ASSERT_TRUE(pclpic::read(vxtest::read_file(file), r, why)) << why;
        EXPECT_EQ(r.paper, 26);
        EXPECT_TRUE(pclpic::on_paper(r, 8.27, 11.69, 1.0 / 6))
            << "raster at " << r.left_dp << "," << r.top_dp << " of " << r.width_dp() << " x " << r.height_dp();
    }
}

// The image kind printed to monochrome PCL (one plane): the program goes
// on (no X error ends it), the file reads whole as one plane, and its ink
// follows the picture: dense where the PNG of the graph is dark, sparse
// where it is light, none on white paper.
TEST_F(PlotWindow, ImageKindOnMonochromePclShowsItsShape)
{
    if (!getenv("VX_PLOT_MONOCHROME")) {
        vxtest::Options o;
        o.set_env["VX_PLOT_MONOCHROME"] = "1";
        o.timeout = std::chrono::milliseconds(300000);
        char self[4096] = "";
        ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
        const vxtest::Result r = vxtest::run({self, "--gtest_filter=PlotWindow.ImageKindOnMonochromePclShowsItsShape"}, o);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
        return;
    }
    show_as("DISPLAY LEVELS FROM RASTER", 17);
    const std::string png_file = work + "/mono.png", pcl_file = work + "/mono.pcl";
    print_to(5, png_file);
    print_to(4, pcl_file);
    Picture png;
    ASSERT_TRUE(dypic::load_png(png_file, png));
    const std::string bytes = vxtest::read_file(pcl_file);
    EXPECT_GT(bytes.size(), 1000u);
    pclpic::Raster r;
    std::string why;
    ASSERT_TRUE(pclpic::read(bytes, r, why)) << why;
    EXPECT_EQ(r.planes, 1);
    EXPECT_FALSE(r.configured);
    const Picture &pcl = r.picture;
    const double s = static_cast<double>(pcl.width) / png.width;
    const int half = static_cast<int>(s * 2);
    // The share of ink in the PCL around the scaled place of a PNG pixel.
    auto ink = [&](int x, int y) {
        const int cx = static_cast<int>((x + 0.5) * s), cy = static_cast<int>((y + 0.5) * s);
        long set = 0, all = 0;
        for (int dy = -half; dy <= half; dy++)
            for (int dx = -half; dx <= half; dx++, all++)
                set += pcl.at(cx + dx, cy + dy) == 0x000000;
        return double(set) / double(all);
    };
    double dark = 0, light = 0, paper = 0;
    int dark_n = 0, light_n = 0, paper_n = 0;
    for (int y = 4; y < png.height - 4; y += 2)
        for (int x = 4; x < png.width - 4; x += 2) {
            const long c = png.at(x, y);
            // Inside the image (no white, black or grey round it) or on
            // clear paper.
            bool image = true, clear = c == 0xffffff;
            for (int dy = -3; dy <= 3; dy++)
                for (int dx = -3; dx <= 3; dx++) {
                    const long n = png.at(x + dx, y + dy);
                    const bool grey = (n >> 16 & 0xff) == (n >> 8 & 0xff) && (n >> 8 & 0xff) == (n & 0xff);
                    image = image && !grey;
                    clear = clear && n == 0xffffff;
                }
            const long l = lightness(c);
            if (clear) {
                paper += ink(x, y), paper_n++;
            } else if (image && l < 110) {
                dark += ink(x, y), dark_n++;
            } else if (image && l > 170) {
                light += ink(x, y), light_n++;
            }
        }
    ASSERT_GT(dark_n, 20);
    ASSERT_GT(light_n, 20);
    ASSERT_GT(paper_n, 100);
    EXPECT_GT(dark / dark_n, light / light_n + 0.25) << "dark cells take more ink than light ones";
    EXPECT_LT(paper / paper_n, 0.02) << "white paper stays white";
}

}  // namespace
