// Printing the graph view of the program, on the test X server, with the
// installed interpreter and the demo database: the revenue of one
// department over its sale dates is shown as a graph and printed through
// the Print menu's command in every format, to files in a directory whose
// name holds blanks, quotes, ";" and "$(touch x)"; the files are read back
// (PostScript and EPS rendered by Ghostscript and probed beside the PNG,
// HP-GL by its instructions, PCL by its raster rows, a conversion's
// output).  The print command, e-mail and preview run the commands of a
// filters file of the test's own, which log the file they are given.
// Printing that fails shows its box and leaves the numeric locale, the
// print settings and the window's pixels as they were.  The snapshot
// captures the canvas without the select box.  With VX_IMAGE_DIR set the
// printed EPS, rendered, is saved as $VX_IMAGE_DIR/printed.png.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymsgs.h"
#include "dyprint.h"
#include "mngraph.h"
#include "mnprint.h"

#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

std::string work;     // the test's directory, the program's working directory
std::string hostile;  // the directory the printed files go to
std::string log_path;
int revenue = -1;     // the dataset printed

// The filters file: a conversion to PPM through Ghostscript, and e-mail
// and preview commands that log the file they were given.
void write_filters()
{
    vxtest::write_file(work + "/filters",
                       "CONV : PPM : gs -q -dSAFER -dBATCH -dNOPAUSE -r40 -sDEVICE=ppmraw -sOutputFile=\"$OUTFILE\" "
                       "\"$INFILE\"\n"
                       "EMAIL :: printf 'mail %s\\n' \"$INFILE\" >> \"$VX_PRINT_LOG\"\n"
                       "PSPREVIEW :: printf 'preview %s %s\\n' \"$INFILE\" \"$(head -c 4 \"$INFILE\")\" >> "
                       "\"$VX_PRINT_LOG\"\n");
    chmod((work + "/filters").c_str(), 0644);
}

class PrintWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        work = vxtest::temp_dir("dyprint");
        hostile = work + "/out dir 'q' \"dq\" ; $(touch x)";
        ASSERT_TRUE(fs::create_directory(hostile));
        log_path = work + "/commands.log";
        write_filters();
        setenv("VX_FILTERS_FILE", (work + "/filters").c_str(), 1);
        setenv("VX_PRINT_LOG", log_path.c_str(), 1);
        ASSERT_EQ(chdir(work.c_str()), 0);
        wstest::ensure_demo();
        qytest::use_installed_tree();
        // A configuration whose device 3 is an HP-GL/2 plotter, for the
        // run of this program that prints to it.
        if (getenv("VX_PRINT_HPGL2")) {
            std::string cfg = vxtest::read_file(vxtest::install_dir() + "/etc/pelx.cfg");
            const size_t at = cfg.find("protocol : HP-GL\n");
            ASSERT_NE(at, std::string::npos);
            cfg.replace(at, 16, "protocol : HP-GL/2");
            vxtest::write_file(work + "/pelx.cfg", cfg);
            static std::string path = work + "/pelx.cfg";
            vxdl::app().adata.pelxConfigFile = path.data();
        }
        // The snapshot's capture command lies beside the program.
        setenv("PATH", (std::string(getenv("PATH") ? getenv("PATH") : "/usr/bin:/bin") + ":" +
                        vxtest::install_dir() + "/bin")
                           .c_str(),
               1);
        start_program();
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        revenue = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([] { return dsmgr_ds_printed(revenue) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        vxdl::pump_idle();
    }
    static void TearDownTestSuite()
    {
        qymgr_qy_term();
        EXPECT_FALSE(fs::exists(work + "/x")) << "a name ran as a command";
        EXPECT_FALSE(fs::exists(hostile + "/x")) << "a name ran as a command";
    }
    void SetUp() override
    {
        mnprint_reset_printer_setup();
        fs::remove(log_path);
    }
};

std::string log_text() { return vxtest::read_file(log_path); }

// The print settings as the print dialog would set them.
void set_graph_print(int format, int output, const std::string &file)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    mnprint_mn_set_hardcopy_property(3, &format);
    v->graphoutput = output;
    safe_strcpy(v->graphfile, file.c_str(), sizeof v->graphfile - 1);
}

// Prints through the Print menu's command: 1 when no error box came.
std::vector<std::string> print_graph()
{
    ErrorBoxes boxes;
    mnprint_mn_print(nullptr);
    vxdl::pump_idle();
    return boxes.texts;
}

// A PostScript file rendered by Ghostscript into a PNG of the given pixel
// size (0: at 72 dots per inch), the EPS bounding box filling it.
Picture render(const std::string &ps, int width = 0, int height = 0)
{
    const std::string png = work + "/render.png";
    std::vector<std::string> argv = {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                     "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1"};
    if (width > 0) {
        argv.push_back("-dEPSFitPage");
        argv.push_back("-g" + std::to_string(width) + "x" + std::to_string(height));
    }
    argv.push_back("-sOutputFile=" + png);
    argv.push_back(ps);
    const vxtest::Result r = vxtest::run(argv);
    EXPECT_EQ(r.status, 0) << r.err;
    Picture p;
    EXPECT_TRUE(dypic::load_png(png, p)) << ps;
    fs::remove(png);
    return p;
}

int count_of(const std::string &text, const std::string &what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// The probes of two pictures of the same print: where the first shows the
// background clear of anything else, the data line (the first dataset's
// colour, green) or a long stretch of an axis (black runs of 60 pixels and
// more), the second shows the same within `r` pixels.  Text is left out:
// the devices' fonts differ.  Each kind of probe must have been found.
struct PrintedColours {
    long background, axes, line;
};
constexpr PrintedColours PAPER{0xffffff, 0x000000, 0x00ff00};

void expect_same_print(const char *what, const Picture &a, const Picture &b, int r = 2)
{
    SCOPED_TRACE(what);
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    auto clear = [&](int x, int y) {
        for (int dy = -4; dy <= 4; dy++)
            for (int dx = -4; dx <= 4; dx++)
                if (a.at(x + dx, y + dy) != PAPER.background)
                    return false;
        return true;
    };
    auto run = [&](int x, int y, int sx, int sy) {
        int n = 0;
        while (a.at(x + n * sx, y + n * sy) == PAPER.axes)
            n++;
        return n;
    };
    int background = 0, line = 0, axes = 0, missed = 0;
    for (int y = 3; y < a.height - 3; y += 7)
        for (int x = 3; x < a.width - 3; x += 5) {
            const long c = a.at(x, y);
            long want = -1;
            if (c == PAPER.background && clear(x, y) && (x + y) % 3 == 0) {
                want = PAPER.background;
                background++;
            } else if (near(c, PAPER.line)) {
                want = PAPER.line;
                line++;
            } else if (c == PAPER.axes && (run(x, y, 1, 0) + run(x, y, -1, 0) > 60 ||
                                           run(x, y, 0, 1) + run(x, y, 0, -1) > 60)) {
                want = PAPER.axes;
                axes++;
            }
            if (want != -1 && !found(b, x, y, want, want == PAPER.background ? 0 : r)) {
                if (++missed <= 5)
                    ADD_FAILURE() << "at " << x << "," << y << " want " << std::hex << want << " got "
                                  << b.at(x, y);
            }
        }
    EXPECT_GT(background, 100);
    EXPECT_GT(line, 20);
    EXPECT_GT(axes, 10);
    EXPECT_EQ(missed, 0);
}


// HP-GL: initialised, the data line drawn with pen 3 as one stroke through
// every point (a pen-down move per row after the first); HP-GL/2 opens
// with its mode switch.
void expect_hpgl(const std::string &bytes, bool plain = true)
{
    EXPECT_EQ(bytes.rfind("IN;", 0), 0u) << bytes.substr(0, 20);
    if (plain) {
        EXPECT_EQ(bytes.find("\nNP"), std::string::npos) << "no HP-GL/2 palette";
    }
    const size_t pen = bytes.find("SP3;");
    ASSERT_NE(pen, std::string::npos) << "the data line's pen";
    const std::string line = bytes.substr(pen, bytes.find("\nPU", pen) - pen);
    EXPECT_EQ(count_of(line, "\nPD") + count_of(line, "\nPR"), dsmgr_ds_rows(revenue)) << "a move to the first point, then a stroke to each";
}

// HP-GL/2 opens like HP-GL and gives its pens their colours.
void expect_hpgl2(const std::string &bytes)
{
    expect_hpgl(bytes, false);
    EXPECT_NE(bytes.find("\nNP"), std::string::npos) << "the number of pens";
    EXPECT_NE(bytes.find("\nPC3,0,255,0;"), std::string::npos) << "pen 3 green";
}

// PCL: reset, a raster of the size it announces, one row transfer per row.
void expect_pcl(const std::string &bytes)
{
    EXPECT_EQ(bytes.rfind("\x1b" "E\x1b&l", 0), 0u);
    int width = 0, height = 0;
    const size_t at = bytes.find("\x1b*r");
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(sscanf(bytes.c_str() + at, "\x1b*r%ds%dT", &width, &height), 2);
    EXPECT_GT(width, 100);
    int rows = 0;
    for (size_t p = bytes.find("\x1b*b"); p != std::string::npos; p = bytes.find("\x1b*b", p + 3)) {
        size_t q = p + 3;
        while (q < bytes.size() && isdigit(static_cast<unsigned char>(bytes[q])))
            q++;
        rows += q < bytes.size() && bytes[q] == 'W' ? 1 : 0;
    }
    EXPECT_EQ(rows, height) << "a row transfer per raster row";
    EXPECT_EQ(bytes.substr(bytes.size() - 6), "\x1b*rB\x1b" "E");
}

TEST_F(PrintWindow, EveryFormatToAFileInADirectoryWithAHostileName)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->first, revenue);
    setlocale(LC_NUMERIC, "C.utf8");
    const PrinterValue before = *mnprint_mn_printer_setup();
    // Upright on the page: the EPS's box is the picture's.
    mnprint_mn_printer_setup()->orientation = 0;
    struct Row {
        int format;
        const char *name;
    };
    const Row rows[] = {{1, "graph.ps"}, {2, "graph.eps"}, {3, "graph.hpgl"}, {4, "graph.pcl"},
                        {5, "graph.png"}, {6, "graph.ppm"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = hostile + "/" + r.name;
        set_graph_print(r.format, 1, file);
        const PrinterValue set = *mnprint_mn_printer_setup();
        EXPECT_TRUE(print_graph().empty());
        EXPECT_EQ(memcmp(&set, mnprint_mn_printer_setup(), sizeof set), 0) << "the settings as they were";
        EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C.utf8");
        const std::string bytes = vxtest::read_file(file);
        ASSERT_FALSE(bytes.empty()) << "arrived at exactly its name";
        switch (r.format) {
        case 1: EXPECT_EQ(bytes.rfind("%!PS-Adobe-3.0", 0), 0u); break;
        case 2: EXPECT_EQ(bytes.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u); break;
        case 3: expect_hpgl(bytes); break;
        case 4: expect_pcl(bytes); break;
        case 5: {
            Picture png;
            ASSERT_TRUE(dypic::load_png(file, png));
            int cw = 0, ch = 0;
            dymain_dy_get_canvas_size(&cw, &ch);
            EXPECT_EQ(png.width, cw) << "the canvas's size";
            EXPECT_EQ(png.height, ch);
            const Picture eps = render(hostile + "/graph.eps", png.width, png.height);
            expect_same_print("the EPS at the PNG's size", png, eps);
            if (const char *dir = getenv("VX_IMAGE_DIR")) {
                EXPECT_TRUE(dypic::save_png(eps, std::string(dir) + "/printed.png"));
            }
            break;
        }
        case 6:
            EXPECT_EQ(bytes.rfind("P6", 0), 0u);
            EXPECT_FALSE(fs::exists(file + ".tmp")) << "the PostScript between went";
            break;
        }
    }
    const Picture ps = render(hostile + "/graph.ps");
    EXPECT_GT(ps.width, 500) << "a page";
    EXPECT_EQ(fs::directory_iterator(hostile) == fs::directory_iterator(), false);
    for (const auto &e : fs::directory_iterator(hostile))
        EXPECT_NE(e.path().extension(), ".tmp");
    *mnprint_mn_printer_setup() = before;
    setlocale(LC_NUMERIC, "C");
}

// Device 3 configured as HP-GL/2: the program runs again with that
// configuration (this test program, the one test below) and prints HP-GL/2.
TEST_F(PrintWindow, HpGl2WhenTheConfigurationSaysSo)
{
    if (getenv("VX_PRINT_HPGL2")) {
        const std::string file = hostile + "/graph.hpgl2";
        set_graph_print(3, 1, file);
        EXPECT_TRUE(print_graph().empty());
        expect_hpgl2(vxtest::read_file(file));
        return;
    }
    vxtest::Options o;
    o.set_env["VX_PRINT_HPGL2"] = "1";
    o.timeout = std::chrono::milliseconds(300000);
    char self[4096] = "";
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    const vxtest::Result r = vxtest::run({self, "--gtest_filter=PrintWindow.HpGl2WhenTheConfigurationSaysSo"}, o);
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

// The print command, e-mail and preview: the graph print command serves
// PostScript and EPS, the plot command HP-GL; output 2 mails the file it
// wrote; the menu's E-mail and Preview print to a temporary file of their
// own, hand it to their command and remove it.
TEST_F(PrintWindow, ThroughThePrintCommandByMailAndToPreview)
{
    const std::string piped = hostile + "/piped";
    setenv("VX_PRINT_OUT", piped.c_str(), 1);
    mnprint_mn_set_hardcopy_property(HC_PSPLOT, "cat > \"$VX_PRINT_OUT\"");
    mnprint_mn_set_hardcopy_property(HC_HPGLPLOT, "cat > \"$VX_PRINT_OUT\"");
    struct Row {
        int format;
        const char *head;
    } rows[] = {{1, "%!PS-Adobe-3.0"}, {2, "%!PS-Adobe-3.0 EPSF"}, {3, "IN;"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.format);
        fs::remove(piped);
        set_graph_print(r.format, 0, "");
        EXPECT_TRUE(print_graph().empty());
        EXPECT_EQ(vxtest::read_file(piped).rfind(r.head, 0), 0u);
    }
    unsetenv("VX_PRINT_OUT");

    const std::string mailed = hostile + "/mailed.eps";
    set_graph_print(2, 2, mailed);
    const PrinterValue set = *mnprint_mn_printer_setup();
    EXPECT_TRUE(print_graph().empty());
    EXPECT_EQ(log_text(), "mail " + mailed + "\n") << "the e-mail command of the filters file, given the file";
    EXPECT_EQ(vxtest::read_file(mailed).rfind("%!PS-Adobe-3.0 EPSF", 0), 0u);
    EXPECT_EQ(memcmp(&set, mnprint_mn_printer_setup(), sizeof set), 0) << "output 2 stays";

    fs::remove(log_path);
    set_graph_print(1, 1, hostile + "/unused.ps");
    const PrinterValue menu = *mnprint_mn_printer_setup();
    mn_send_via_email(nullptr);
    const std::string mail = log_text();
    const std::string head = "mail /tmp/graphfile_" + std::to_string(getpid()) + "_";
    EXPECT_EQ(mail.rfind(head, 0), 0u) << mail;
    EXPECT_EQ(mail.substr(mail.size() - 4), ".ps\n");
    EXPECT_FALSE(fs::exists(mail.substr(5, mail.size() - 6)));
    mn_print_preview(nullptr);
    const std::string preview = log_text().substr(mail.size());
    const std::string file = "/tmp/.ghostview." + std::to_string(getpid());
    EXPECT_EQ(preview, "preview " + file + " %!PS\n");
    EXPECT_FALSE(fs::exists(file));
    EXPECT_FALSE(fs::exists(hostile + "/unused.ps"));
    EXPECT_EQ(memcmp(&menu, mnprint_mn_printer_setup(), sizeof menu), 0) << "nothing changed";
}

// Printing that cannot be done shows its box and leaves everything as it
// was: the numeric locale, the print settings and the window's pixels.
TEST_F(PrintWindow, FailuresLeaveLocaleSettingsAndScreenAsTheyWere)
{
    const std::string dir = work + "/locked dir";
    fs::create_directory(dir);
    chmod(dir.c_str(), 0500);
    // Root writes into any directory: there a plain file stands where the
    // directory should be, which nobody can write into.
    std::string locked = dir;
    if (access(dir.c_str(), W_OK) == 0) {
        locked = work + "/plain file";
        std::ofstream(locked) << "not a directory\n";
    }
    mnprint_mn_set_hardcopy_property(HC_PSPLOT, "cat > /dev/null; exit 1");
    const nl_catd cat = go_dy_nlsfd();
    struct Row {
        const char *what;
        int format, output;
        std::string file, box;
    } rows[] = {
        {"an unwritable directory", 1, 1, locked + "/graph.ps", vx_msgf(cat, DY_GRAPH_FILE_FAILED, (locked + "/graph.ps").c_str())},
        {"a PNG into an unwritable directory", 5, 1, locked + "/graph.png",
         vx_msgf(cat, DY_GRAPH_CLOSE_FAILED, (locked + "/graph.png").c_str())},
        {"a print command exiting 1", 1, 0, "", vx_msgf(cat, DY_GRAPH_CLOSE_FAILED, "cat > /dev/null; exit 1")},
        {"a conversion gone from the filters file", 7, 1, hostile + "/gone.ppm",
         vx_msgf(cat, DY_GRAPH_FILE_FAILED, (hostile + "/gone.ppm").c_str())},
        {"a PNG to the printer", 5, 0, "", vx_msgf(cat, DY_GRAPH_COMMAND_FAILED, "")},
    };
    setlocale(LC_NUMERIC, "C.utf8");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        set_graph_print(r.format, r.output, r.file);
        const PrinterValue set = *mnprint_mn_printer_setup();
        const Picture before = shot();
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        std::string box = r.box;  // the box shows its lines joined
        box.erase(std::remove(box.begin(), box.end(), '\n'), box.end());
        EXPECT_EQ(boxes[0], box);
        EXPECT_STREQ(setlocale(LC_NUMERIC, nullptr), "C.utf8");
        EXPECT_EQ(memcmp(&set, mnprint_mn_printer_setup(), sizeof set), 0);
        EXPECT_TRUE(shot().rgb == before.rgb) << "the screen as it was";
        EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
        if (!r.file.empty()) {
            EXPECT_FALSE(fs::exists(r.file + ".tmp"));
        }
    }
    setlocale(LC_NUMERIC, "C");
    chmod(dir.c_str(), 0700);
}

// While a graph is maximised only that graph is printed.
TEST_F(PrintWindow, AMaximisedGraphIsPrintedAlone)
{
    GoGraph *a = dygrph_dy_selected_graph();
    ASSERT_NE(a, nullptr);
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int left[4] = {5, 5, cw / 2 - 10, ch - 10}, right[4] = {cw / 2 + 5, 5, cw / 2 - 10, ch - 10};
    ASSERT_EQ(dygraph_dy_explicit_pos_graph(a, 1, left), 1);
    GoGraph *b = dygrph_dy_new_graph(0, 0, 1, right);
    ASSERT_NE(b, nullptr);
    qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=20 SEQUENCE BY SDATE", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    ASSERT_TRUE(vxdl::pump_until([b] { return b->first != -1; }));
    vxdl::pump_idle();
    // Each graph's data line is drawn with pen 3: one stroke a graph.
    const std::string both = hostile + "/both.hpgl", alone = hostile + "/alone.hpgl";
    set_graph_print(3, 1, both);
    ASSERT_TRUE(print_graph().empty());
    EXPECT_EQ(count_of(vxtest::read_file(both), "SP3;"), 2) << "both graphs printed";
    ASSERT_EQ(dygraph_dy_select_graph(a, 1), 1);
    ASSERT_EQ(dygrph_dy_maximise_graph(), 1);
    set_graph_print(3, 1, alone);
    ASSERT_TRUE(print_graph().empty());
    EXPECT_EQ(count_of(vxtest::read_file(alone), "SP3;"), 1) << "the maximised graph alone";
    dygrph_dy_restore_graph(1);
}

// The snapshot: an XWD file of the canvas's size in the working directory,
// taken without the select box.
TEST_F(PrintWindow, TheSnapshotCapturesTheCanvasWithoutTheSelectBox)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(dygrph_dy_select_box_flag());
    for (const auto &e : fs::directory_iterator(work))
        if (e.path().extension() == ".xwd")
            fs::remove(e.path());
    ASSERT_EQ(dygrph_dy_snapshot_display(), 1);
    std::string xwd;
    for (const auto &e : fs::directory_iterator(work))
        if (e.path().extension() == ".xwd")
            xwd = e.path().string();
    ASSERT_FALSE(xwd.empty());
    EXPECT_EQ(fs::path(xwd).filename().string().rfind("vostrelane-", 0), 0u);
    const std::string bytes = vxtest::read_file(xwd);
    auto card = [&](int i) {
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + 4 * i;
        return static_cast<uint32_t>(b[0]) << 24 | b[1] << 16 | b[2] << 8 | b[3];
    };
    ASSERT_GT(bytes.size(), 100u);
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    EXPECT_EQ(card(4), static_cast<uint32_t>(cw));
    EXPECT_EQ(card(5), static_cast<uint32_t>(ch));
    // The pixels: the select box's corner holds the canvas background.
    const uint32_t header = card(0), ncolours = card(19), byte_order = card(7), bpp = card(11), line = card(12);
    ASSERT_EQ(bpp, 32u);
    auto pixel_at = [&](int x, int y) {
        const size_t at = header + 12 * ncolours + static_cast<size_t>(y) * line + 4 * static_cast<size_t>(x);
        const auto *b = reinterpret_cast<const unsigned char *>(bytes.data()) + at;
        return byte_order == 0 ? static_cast<unsigned long>(b[0] | b[1] << 8 | b[2] << 16)
                               : static_cast<unsigned long>(b[3] | b[2] << 8 | b[1] << 16);
    };
    ASSERT_LE(header + 12 * ncolours + static_cast<size_t>(ch) * line, bytes.size());
    XGCValues v{};
    XGetGCValues(dpy(), dymain_dy_graph_gc(), GCForeground | GCBackground, &v);
    const int x0 = g->x - 2, y0 = g->y - 2;
    EXPECT_EQ(pixel_at(x0 + 40, y0) & 0xffffff, v.background & 0xffffff) << "no select box";
    EXPECT_EQ(pixel_at(x0, y0 + 40) & 0xffffff, v.background & 0xffffff);
    const Picture now = shot();
    EXPECT_TRUE(near(now.at(x0 + 40, y0), graph_colours().foreground)) << "the box is back";
    fs::remove(xwd);
}

}  // namespace
