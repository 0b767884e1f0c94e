// A 3-D surface of the demo's spectra printed from the program's graph
// view on narrow and low pictures, upright and turned, with the graph's
// own texts and with long titles in big letters: in PostScript and EPS
// (rendered by Ghostscript on a sheet three times the paper's size, with
// clipping made a no-op, so that ink off the paper or outside the frame is
// seen) and in PCL (read by the tests' own PCL reader) every drop of ink
// lies inside the picture's frame, the frame on the paper where the
// margins put it, the surface drawn inside it, and the EPS's bounding box
// around its ink and on the paper.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dytab.h"
#include "mngraph.h"
#include "mnprint.h"
#include "pclpicture.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

std::string work;  // the test's directory and the printed files'

constexpr double PAPER_W = 8.5, PAPER_H = 11;  // Letter, upright, inches

class NarrowPrint : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = vxtest::temp_dir("dyprint-narrow");
        ASSERT_EQ(chdir(work.c_str()), 0);
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
    void SetUp() override { mnprint_reset_printer_setup(); }
};

// Prints through the Print menu's command: the texts of the error boxes
// that came.
std::vector<std::string> print_graph()
{
    ErrorBoxes boxes;
    mnprint_mn_print(nullptr);
    vxdl::pump_idle();
    return boxes.texts;
}

// A box in pixels from the top left, both ends included; x1 < x0 when empty.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};

// Any pixel that is not near white; one of a colour (the surface's), not
// a grey (the texts', the axes', the border's).
bool inked(long c) { return c >= 0 && std::min({c >> 16 & 255, c >> 8 & 255, c & 255}) < 230; }
bool coloured(long c)
{
    const long r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return c >= 0 && std::max({r, g, b}) - std::min({r, g, b}) > 80;
}

InkBox ink_of(const Picture &p, bool (*of)(long))
{
    InkBox b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            if (of(p.at(x, y))) {
                b.x0 = std::min(b.x0, x);
                b.y0 = std::min(b.y0, y);
                b.x1 = std::max(b.x1, x);
                b.y1 = std::max(b.y1, y);
            }
    return b.x1 < 0 ? InkBox{} : b;
}

// The pixels `of` takes inside a box less `inset` on each side.
long ink_inside(const Picture &p, const InkBox &box, int inset, bool (*of)(long))
{
    long n = 0;
    for (int y = box.y0 + inset; y <= box.y1 - inset; y++)
        for (int x = box.x0 + inset; x <= box.x1 - inset; x++)
            n += of(p.at(x, y));
    return n;
}

// A PostScript file rendered by Ghostscript at `dpi` on a sheet three times
// the paper's size with the paper in its middle, with its clipping or with
// clipping made a no-op.
Picture render_around(const std::string &ps, int dpi, bool clipped)
{
    const std::string png = work + "/around.png";
    const std::string size = std::to_string(std::lround(3 * PAPER_W * dpi)) + "x" +
                             std::to_string(std::lround(3 * PAPER_H * dpi));
    char shift[120];
    snprintf(shift, sizeof shift, "%s %.3f %.3f translate", clipped ? "" : "/clip {} def /eoclip {} def",
             PAPER_W * 72, PAPER_H * 72);
    const vxtest::Result r = vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                          "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi),
                                          "-g" + size, "-dFIXEDMEDIA", "-sOutputFile=" + png, "-c", shift, "-f", ps});
    EXPECT_EQ(r.status, 0) << r.err;
    Picture p;
    EXPECT_TRUE(dypic::load_png(png, p)) << ps;
    fs::remove(png);
    return p;
}

// One layout: the page's orientation and margins (as the print dialog
// shows the page: turned, 11 inches wide and 8.5 high).
struct Layout {
    std::string what;
    int orientation;
    double left, right, top, bottom;
    // The picture on the upright paper, in inches from its left and top
    // edges: turned a quarter anticlockwise, the page's left margin lies
    // along the paper's bottom and its top margin along the paper's left.
    double paper_x0() const { return orientation ? top : left; }
    double paper_y0() const { return orientation ? right : top; }
    double paper_x1() const { return PAPER_W - (orientation ? bottom : right); }
    double paper_y1() const { return PAPER_H - (orientation ? left : bottom); }
};

// Narrow and low pictures of 0.5, 1 and 1.5 inches, upright and turned.
std::vector<Layout> layouts()
{
    std::vector<Layout> all;
    for (int orientation : {0, 1})
        for (double side : {0.5, 1.0, 1.5}) {
            const double wide = orientation ? 11 : 8.5, high = orientation ? 8.5 : 11;
            char what[64];
            snprintf(what, sizeof what, "%s, %.1f in", orientation ? "turned" : "upright", side);
            all.push_back({std::string(what) + " wide", orientation, (wide - side) / 2, (wide - side) / 2, 1, 1});
            all.push_back({std::string(what) + " high", orientation, 1, 1, (high - side) / 2, (high - side) / 2});
        }
    return all;
}

// A text of about `length` characters, in words.
std::string long_text(const char *word, size_t length)
{
    std::string t;
    while (t.size() < length)
        t += (t.empty() ? "" : " ") + std::string(word) + std::to_string(t.size());
    return t;
}

// The texts of the graph: none of its own, or a title of about 330
// characters at size 0.7, axis titles of about 235 and labels at 0.6.
void set_texts(GoGraph *g, bool long_ones)
{
    const std::string title = long_ones ? long_text("Spectrum", 330) : "";
    const std::string x = long_ones ? long_text("Wavelength", 235) : "", y = long_ones ? long_text("Sample", 235) : "",
                      z = long_ones ? long_text("Intensity", 235) : "";
    goprop_go_set_property(g, GP_TITLE, 0, title.c_str());
    goprop_go_set_property(g, GP_XTITLE, 0, x.c_str());
    goprop_go_set_property(g, GP_YTITLE, 0, y.c_str());
    goprop_go_set_property(g, GP_ZTITLE, 0, z.c_str());
    double title_size = long_ones ? 0.7 : 0.3, label_size = long_ones ? 0.6 : 0.2;
    goprop_go_set_property(g, GP_TITLESIZE, 0, &title_size);
    goprop_go_set_property(g, GP_LABELSIZE, 0, &label_size);
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &changed), 1);
}

// The EPS's bounding box, in points.
bool bounding_box(const std::string &eps, double box[4])
{
    const size_t at = eps.find("%%BoundingBox: ");
    return at != std::string::npos &&
           sscanf(eps.c_str() + at + 15, "%lf %lf %lf %lf", &box[0], &box[1], &box[2], &box[3]) == 4;
}

TEST_F(NarrowPrint, ASurfaceLiesInsideItsFrameOnThePaperUprightAndTurned)
{
    mngraph_mn_new_view(0, 1);
    vxdl::pump_idle();
    qymgr_qy_query("DISPLAY SAMPLES FROM SPECTRA", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int d = dsmgr_ds_current();
    ASSERT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; }));
    ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    dygrph_dy_selected_graph_format()->graphtype = GK_SURFACE;
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 1, &changed), 1);
    ASSERT_EQ(g->kind, GK_SURFACE);
    constexpr int DPI = 30;
    const std::string file = work + "/surface";
    for (bool long_texts : {false, true}) {
        SCOPED_TRACE(long_texts ? "long titles in big letters" : "the graph's own texts");
        set_texts(g, long_texts);
        for (const Layout &l : layouts()) {
            SCOPED_TRACE(l.what);
            const double w = l.paper_x1() - l.paper_x0(), h = l.paper_y1() - l.paper_y0();
            for (int format : {1, 2, 4}) {
                SCOPED_TRACE(format == 1 ? "PostScript" : format == 2 ? "EPS" : "PCL");
                PrinterValue *v = mnprint_mn_printer_setup();
                mnprint_mn_set_hardcopy_property(3, &format);
                v->graphoutput = 1;
                safe_strcpy(v->graphfile, file.c_str(), sizeof v->graphfile - 1);
                v->orientation = l.orientation;
                v->leftmargin = l.left;
                v->rightmargin = l.right;
                v->topmargin = l.top;
                v->bottommargin = l.bottom;
                v->pageborder = 1;
                v->centretopage = 0;
                const std::vector<std::string> boxes = print_graph();
                ASSERT_TRUE(boxes.empty()) << boxes.front();
                const std::string bytes = vxtest::read_file(file);
                if (format == 4) {
                    pclpic::Raster raster;
                    std::string why;
                    ASSERT_TRUE(pclpic::read(bytes, raster, why)) << why;
                    // The raster is the frame, upright on the paper.
                    EXPECT_NEAR(raster.left_dp / 720.0, l.paper_x0(), 0.05);
                    EXPECT_NEAR(raster.top_dp / 720.0, l.paper_y0(), 0.05);
                    EXPECT_NEAR(raster.width_dp() / 720.0, w, 0.05);
                    EXPECT_NEAR(raster.height_dp() / 720.0, h, 0.05);
                    EXPECT_TRUE(pclpic::on_paper(raster, PAPER_W, PAPER_H));
                    const InkBox all{0, 0, raster.width - 1, raster.height - 1};
                    EXPECT_GT(ink_inside(raster.picture, all, 3, coloured), 0.004 * raster.width * raster.height)
                        << "the surface drawn inside";
                    continue;
                }
                // On the paper as printed, every drop of ink inside the
                // frame, the surface's colours among it; without the clip,
                // the surface still inside: lying there, not cut by it.
                auto px = [&](double in) { return static_cast<int>(std::lround((PAPER_W + in) * DPI)); };
                auto py = [&](double in) { return static_cast<int>(std::lround((PAPER_H + in) * DPI)); };
                const InkBox frame{px(l.paper_x0()), py(l.paper_y0()), px(l.paper_x1()), py(l.paper_y1())};
                for (bool clipped : {true, false}) {
                    SCOPED_TRACE(clipped ? "as printed" : "without the clip");
                    const Picture p = render_around(file, DPI, clipped);
                    const InkBox ink = clipped ? ink_of(p, inked) : ink_of(p, coloured);
                    ASSERT_GE(ink.x1, ink.x0) << "nothing printed";
                    EXPECT_GE(ink.x0, frame.x0 - 1);
                    EXPECT_GE(ink.y0, frame.y0 - 1);
                    EXPECT_LE(ink.x1, frame.x1 + 1);
                    EXPECT_LE(ink.y1, frame.y1 + 1);
                    if (clipped) {
                        // Inside the page border's line: the surface, not the border.
                        const double area = double(frame.x1 - frame.x0) * (frame.y1 - frame.y0);
                        EXPECT_GT(ink_inside(p, frame, 2, coloured), 0.004 * area) << "the surface drawn inside";
                    }
                }
                if (format == 2) {
                    double box[4];
                    ASSERT_TRUE(bounding_box(bytes, box));
                    // Around the frame and close to it (the reach of the lines
                    // along its edges, their joins' included), on the paper.
                    const double want[4] = {l.paper_x0() * 72, (PAPER_H - l.paper_y1()) * 72, l.paper_x1() * 72,
                                            (PAPER_H - l.paper_y0()) * 72};
                    for (int i = 0; i < 4; i++) {
                        const double out = i < 2 ? want[i] - box[i] : box[i] - want[i];
                        EXPECT_GE(out, -1) << i;
                        EXPECT_LE(out, 8) << i;
                    }
                    EXPECT_GE(box[0], 0);
                    EXPECT_GE(box[1], 0);
                    EXPECT_LE(box[2], PAPER_W * 72);
                    EXPECT_LE(box[3], PAPER_H * 72);
                }
            }
            fs::remove(file);
        }
    }
}

}  // namespace
