// Printing the graph view of the program, on the test X server, with the
// installed interpreter and the demo database: the revenue of one
// department over its sale dates is shown as a graph and printed through
// the Print menu's command in every format, to files in a directory whose
// name holds blanks, quotes, ";" and "$(touch x)"; the files are read back
// (PostScript and EPS rendered by Ghostscript and probed beside the PNG,
// HP-GL by its instructions, PCL by its raster rows, a conversion's
// output).  Two graphs side by side, and one maximised, are found on paper
// where they stand in the window, on every device, at the window's pixels
// computed from each graph's rectangle and data.  The print command,
// e-mail and preview run the commands of a filters file of the test's
// own, which log the file they are given.  Printing that fails shows its
// box and leaves the numeric locale, the print settings and the window's
// pixels as they were.  The snapshot captures the canvas without the
// select box.  With VX_IMAGE_DIR set the printed EPS, rendered, is saved
// as $VX_IMAGE_DIR/printed.png.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymsgs.h"
#include "dyprint.h"
#include "dytab.h"
#include "mngraph.h"
#include "mnprint.h"
#include "pclpicture.h"
#include "vxuserwrite.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <sched.h>
#include <sys/mount.h>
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

// The page's orientation and margins as the print dialog would set them.
void set_margins(int orientation, double left, double right, double top, double bottom)
{
    PrinterValue *v = mnprint_mn_printer_setup();
    v->orientation = orientation;
    v->leftmargin = left;
    v->rightmargin = right;
    v->topmargin = top;
    v->bottommargin = bottom;
}

// Prints through the Print menu's command: 1 when no error box came.
std::vector<std::string> print_graph()
{
    ErrorBoxes boxes;
    mnprint_mn_print(nullptr);
    vxdl::pump_idle();
    return boxes.texts;
}

// Where the picture lies on an upright page, in points, y upwards: the
// place and size the device set up (its set-up line, in tenths of a point).
struct PageBox {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};
PageBox page_box(const std::string &ps)
{
    EXPECT_EQ(ps.find("90 rotate"), std::string::npos) << "upright";
    const size_t end = ps.find(" setdims\n");
    const size_t at = end == std::string::npos ? end : ps.rfind('\n', end);
    long ucx = 0, ucy = 0, dcx = 0, dcy = 0, x = 0, y = 0;
    if (at == std::string::npos ||
        sscanf(ps.c_str() + at, "%ld %ld %ld %ld %ld %ld", &ucx, &ucy, &dcx, &dcy, &x, &y) != 6) {
        ADD_FAILURE() << "no set-up line";
        return {};
    }
    return {x / 10.0, y / 10.0, (x + dcx) / 10.0, (y + dcy) / 10.0};
}

// A PostScript file rendered by Ghostscript into a PNG at 72 dots per inch,
// or with its picture (not the bounding box, which is widened by the half
// width of the lines along its edges) filling the given pixel size.
Picture render(const std::string &ps, int width = 0, int height = 0)
{
    const std::string png = work + "/render.png";
    std::vector<std::string> argv = {"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                     "-dTextAlphaBits=1", "-dGraphicsAlphaBits=1", "-sOutputFile=" + png};
    if (width > 0) {
        const PageBox box = page_box(vxtest::read_file(ps));
        if (box.x1 <= box.x0 || box.y1 <= box.y0)
            return {};
        char place[160];
        snprintf(place, sizeof place, "%.6f %.6f scale %.6f %.6f translate", width / (box.x1 - box.x0),
                 height / (box.y1 - box.y0), -box.x0, -box.y0);
        argv.insert(argv.end(), {"-r72", "-dFIXEDMEDIA", "-g" + std::to_string(width) + "x" + std::to_string(height),
                                 "-c", place, "-f"});
    }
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
    auto expect_at = [&](int x, int y, long want) {
        if (!found(b, x, y, want, want == PAPER.background ? 0 : r) && ++missed <= 5)
            ADD_FAILURE() << "at " << x << "," << y << " want " << std::hex << want << " got " << b.at(x, y);
    };
    for (int y = 3; y < a.height - 3; y += 7)
        for (int x = 3; x < a.width - 3; x += 5) {
            const long c = a.at(x, y);
            if (c == PAPER.background && clear(x, y) && (x + y) % 3 == 0) {
                expect_at(x, y, PAPER.background);
                background++;
            } else if (near(c, PAPER.line)) {
                expect_at(x, y, PAPER.line);
                line++;
            }
        }
    // The axes wherever they lie: an axis one pixel wide falls between the
    // rows and columns above as often as not.  Across each seventh row and
    // each fifth column, the pixels of vertical and horizontal runs.
    for (int y = 3; y < a.height - 3; y += 7)
        for (int x = 3; x < a.width - 3; x++)
            if (a.at(x, y) == PAPER.axes && run(x, y, 0, 1) + run(x, y, 0, -1) > 60) {
                expect_at(x, y, PAPER.axes);
                axes++;
            }
    for (int x = 3; x < a.width - 3; x += 5)
        for (int y = 3; y < a.height - 3; y++)
            if (a.at(x, y) == PAPER.axes && run(x, y, 1, 0) + run(x, y, -1, 0) > 60) {
                expect_at(x, y, PAPER.axes);
                axes++;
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

// A PCL file's raster as a picture.  A colour raster comes as bit planes
// (run-length coded), one transfer a plane and an empty one ending the row,
// the pixel's planes indexing the palette the file sets ("*v" red, green,
// blue and index, in the printer's units); a black and white raster as one
// transfer a row, ink black.
Picture pcl_raster(const std::string &bytes)
{
    Picture p;
    const size_t at = bytes.find("\x1b*r");
    if (at == std::string::npos || sscanf(bytes.c_str() + at, "\x1b*r%ds%dT", &p.width, &p.height) != 2 ||
        p.width <= 0 || p.height <= 0 || p.width > 10000 || p.height > 10000)
        return {};
    p.rgb.assign(3 * static_cast<size_t>(p.width) * p.height, 255);
    std::map<long, std::array<unsigned char, 3>> palette;
    for (size_t q = bytes.find("\x1b*v"); q != std::string::npos; q = bytes.find("\x1b*v", q + 1)) {
        int r = 0, g = 0, b = 0, i = 0;
        if (sscanf(bytes.c_str() + q, "\x1b*v%dA\x1b*v%dB\x1b*v%dC\x1b*v%dI", &r, &g, &b, &i) == 4) {
            auto level = [](double v, double low, double range) {
                return static_cast<unsigned char>(std::clamp((v - low) * 255 / range + 0.5, 0.0, 255.0));
            };
            palette[i] = {level(r, 4.5, 86), level(g, 4.5, 84), level(b, 6.5, 79)};
        }
    }
    const bool coded = bytes.find("\x1b*b1M") != std::string::npos;
    std::vector<std::string> planes;
    int row = 0;
    for (size_t q = bytes.find("\x1b*b"); q != std::string::npos && row < p.height; q = bytes.find("\x1b*b", q)) {
        char *end = nullptr;
        const long n = strtol(bytes.c_str() + q + 3, &end, 10);
        q = static_cast<size_t>(end - bytes.c_str());
        if (q >= bytes.size() || (bytes[q] != 'V' && bytes[q] != 'W') || n < 0 ||
            q + 1 + static_cast<size_t>(n) > bytes.size())
            continue;
        const char kind = bytes[q];
        std::string data = bytes.substr(q + 1, static_cast<size_t>(n));
        q += 1 + static_cast<size_t>(n);
        if (coded) {
            std::string plain;
            for (size_t k = 0; k + 1 < data.size(); k += 2)
                plain.append(static_cast<unsigned char>(data[k]) + 1u, data[k + 1]);
            data = plain;
        }
        auto bit = [](const std::string &d, int x) {
            return static_cast<size_t>(x / 8) < d.size() && (static_cast<unsigned char>(d[x / 8]) & (0x80 >> (x % 8)));
        };
        unsigned char *line = &p.rgb[3 * static_cast<size_t>(row) * p.width];
        if (kind == 'V' || !planes.empty() || !palette.empty()) {
            if (!data.empty())
                planes.push_back(data);
            if (kind == 'V')
                continue;
            for (int x = 0; x < p.width; x++) {
                long index = 0;
                for (size_t m = 0; m < planes.size(); m++)
                    if (bit(planes[m], x))
                        index |= 1L << m;
                const auto it = palette.find(index);
                if (it != palette.end())
                    std::copy(it->second.begin(), it->second.end(), line + 3 * x);
            }
            planes.clear();
        } else {
            for (int x = 0; x < p.width; x++)
                if (bit(data, x))
                    std::fill_n(line + 3 * x, 3, 0);
        }
        row++;
    }
    return p;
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
    const std::string head = "mail " + mnprint_temporary_base() + "/vostrelane-mail-";
    EXPECT_EQ(mail.rfind(head, 0), 0u) << mail;
    const fs::path copy = mail.substr(5, mail.size() - 6);
    EXPECT_EQ(copy.filename().string().rfind("graphfile_" + std::to_string(getpid()) + "_", 0), 0u) << mail;
    EXPECT_EQ(mail.substr(mail.size() - 4), ".ps\n");
    EXPECT_FALSE(fs::exists(copy.parent_path()));
    mn_print_preview(nullptr);
    const std::string preview = log_text().substr(mail.size());
    const std::string head_p = "preview " + mnprint_temporary_base() + "/vostrelane-preview-";
    EXPECT_EQ(preview.rfind(head_p, 0), 0u) << preview;
    const std::string end = "/.ghostview." + std::to_string(getpid()) + " %!PS\n";
    ASSERT_GT(preview.size(), end.size());
    EXPECT_EQ(preview.substr(preview.size() - end.size()), end) << preview;
    EXPECT_FALSE(fs::exists(preview.substr(8, preview.size() - 8 - end.size()))) << "the copy goes with its folder";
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
    const nl_catd cat = go_dy_nlsfd();
    // One wording for every format: the directory and why it cannot be
    // written; a file on the way is a name that cannot be opened, as the
    // system says.
    auto unwritable = [&](const char *name) {
        const std::string file = locked + "/" + name;
        if (locked != dir)
            return vx_msgf(cat, DY_GRAPH_OPEN_FAILED, file.c_str(), strerror(ENOTDIR));
        return vx_msgf(cat, DY_GRAPH_DIRECTORY_NOT_WRITABLE, file.c_str(), locked.c_str(), strerror(EACCES));
    };
    struct Row {
        const char *what;
        int format, output;
        std::string file, box;
    };
    // A name that is a directory, or too long to be kept whole, is refused
    // with its reason, and what stands under it stays.  A device keeps 254
    // characters of a name (the settings 255); a conversion's PostScript
    // beside the file adds ".tmp".
    const std::string a_dir = hostile + "/a dir";
    fs::create_directory(a_dir);
    const std::string too_long = hostile + "/" + std::string(255 - hostile.size() - 1, 'n');
    const std::string long_ppm = hostile + "/" + std::string(251 - hostile.size() - 5, 'n') + ".ppm";
    std::vector<Row> rows = {
        {"a name that is a directory", 1, 1, a_dir, vx_msgf(cat, DY_GRAPH_OPEN_FAILED, a_dir.c_str(), strerror(EISDIR))},
        {"a name too long to keep", 4, 1, too_long,
         vx_msgf(cat, DY_GRAPH_NAME_TOO_LONG, too_long.c_str(), 255, 254)},
        {"a conversion's name too long to keep", 6, 1, long_ppm,
         vx_msgf(cat, DY_GRAPH_NAME_TOO_LONG, long_ppm.c_str(), 251, 250)},
        {"an unwritable directory", 1, 1, locked + "/graph.ps", unwritable("graph.ps")},
        {"a PNG into an unwritable directory", 5, 1, locked + "/graph.png", unwritable("graph.png")},
        {"a PCL into an unwritable directory", 4, 1, locked + "/graph.pcl", unwritable("graph.pcl")},
        {"a conversion into an unwritable directory", 6, 1, locked + "/graph.ppm", unwritable("graph.ppm")},
        {"a conversion gone from the filters file", 7, 1, hostile + "/gone.ppm",
         vx_msgf(cat, DY_GRAPH_NO_CONVERSION_COMMAND, (hostile + "/gone.ppm").c_str())},
        {"a PNG to the printer", 5, 0, "", vx_msgf(cat, DY_GRAPH_COMMAND_FAILED, "")},
    };
    // Another account's file, which root may write.
    const std::string theirs = hostile + "/theirs.ps";
    std::ofstream(theirs) << "kept\n";
    if (geteuid() != 0) {
        chmod(theirs.c_str(), 0444);
        rows.push_back({"a file not ours to write", 1, 1, theirs,
                        vx_msgf(cat, DY_GRAPH_OPEN_FAILED, theirs.c_str(), strerror(EACCES))});
    }
    setlocale(LC_NUMERIC, "C.utf8");
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        set_graph_print(r.format, r.output, r.file);
        const PrinterValue set = *mnprint_mn_printer_setup();
        const Picture before = shot();
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(vxdl::shows_text(boxes[0], r.box)) << boxes[0] << "\n" << r.box;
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
    EXPECT_TRUE(fs::is_directory(a_dir));
    EXPECT_FALSE(fs::exists(too_long));
    EXPECT_FALSE(fs::exists(long_ppm));
    // The longest name kept is printed to.
    const std::string longest = too_long.substr(0, 254);
    set_graph_print(1, 1, longest);
    EXPECT_TRUE(print_graph().empty());
    EXPECT_EQ(vxtest::read_file(longest).rfind("%!PS-Adobe-3.0", 0), 0u);
    fs::remove(longest);
    EXPECT_EQ(vxtest::read_file(theirs), "kept\n");
    for (const auto &e : fs::directory_iterator(hostile))
        EXPECT_NE(e.path().filename().string().rfind(".vx", 0), 0u) << "no file left beside: " << e.path();
    fs::remove(a_dir);
    fs::remove(theirs);
}

// A conversion or print command that fails, by its exit status or killed
// by a signal, is told in a box naming the command, how it ended and the
// first lines of its standard error; the file it was given is kept, where
// the box says, and nothing else is printed, mailed or left changed.
TEST_F(PrintWindow, FailingCommandsAreToldAndTheirFileKept)
{
    const std::string filters = work + "/failing filters";
    vxtest::write_file(filters, "CONV : FAIL : echo 'no such page size' >&2; echo 'second line' >&2; exit 3\n"
                                "CONV : KILLED : kill -KILL $$\n"
                                "CONV : NOTHING : cat > /dev/null\n"
                                "CONV : EMPTY : : > \"$OUTFILE\"\n"
                                "EMAIL :: printf 'mail %s\\n' \"$INFILE\" >> \"$VX_PRINT_LOG\"\n");
    chmod(filters.c_str(), 0644);
    setenv("VX_FILTERS_FILE", filters.c_str(), 1);
    const nl_catd cat = go_dy_nlsfd();
    struct Row {
        const char *what;
        int format, output;
        std::string command, how, errors;  // no `how`: it ended well but wrote nothing
    } rows[] = {
        {"a conversion exiting 3", 6, 1, "echo 'no such page size' >&2; echo 'second line' >&2; exit 3",
         vx_msgf(cat, DY_COMMAND_EXIT_STATUS, 3), "no such page size\nsecond line"},
        {"a conversion killed, then no mail", 7, 2, "kill -KILL $$", vx_msgf(cat, DY_COMMAND_KILLED, 9, strsignal(9)),
         ""},
        {"a print command exiting 1", 1, 0, "cat > /dev/null; echo 'printer on fire' >&2; exit 1",
         vx_msgf(cat, DY_COMMAND_EXIT_STATUS, 1), "printer on fire"},
        {"a PCL print command killed", 4, 0, "kill -TERM $$", vx_msgf(cat, DY_COMMAND_KILLED, 15, strsignal(15)), ""},
        {"a conversion writing no file", 8, 1, "cat > /dev/null", "", ""},
        {"a conversion writing an empty file, then no mail", 9, 2, ": > \"$OUTFILE\"", "", ""},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = hostile + "/failed.out";
        set_graph_print(r.format, r.output, r.output ? file : "");
        mnprint_mn_set_hardcopy_property(r.format == 4 ? HC_PCLPLOT : HC_PSPLOT, r.command.c_str());
        const PrinterValue set = *mnprint_mn_printer_setup();
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        // The kept file: the conversion's PostScript beside the file asked
        // for, or the graph the print command was given.
        std::string kept = file + ".tmp";
        if (!r.output) {
            const size_t at = boxes[0].find("/vostrelane-graph-");
            ASSERT_NE(at, std::string::npos) << boxes[0];
            const size_t from = boxes[0].rfind(' ', at) == std::string::npos ? 0 : boxes[0].rfind(' ', at) + 1;
            kept = boxes[0].substr(from);
            kept = kept.substr(kept.find('/'));
        }
        const std::string errors = r.errors.empty() ? "" : vx_msgf(cat, DY_COMMAND_STDERR, r.errors.c_str());
        std::string box = r.how.empty() ? vx_msgf(cat, DY_COMMAND_WROTE_NOTHING, r.command.c_str(), file.c_str(),
                                                  kept.c_str())
                                        : vx_msgf(cat, DY_COMMAND_FAILED, r.command.c_str(), r.how.c_str(),
                                                  errors.c_str(), kept.c_str());
        box.erase(std::remove(box.begin(), box.end(), '\n'), box.end());
        EXPECT_EQ(boxes[0], box);
        const std::string printed = vxtest::read_file(kept);
        EXPECT_EQ(printed.rfind(r.format == 4 ? "\x1b" "E" : "%!PS-Adobe-3.0", 0), 0u) << "the graph kept whole";
        fs::remove(kept);
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(fs::exists(log_path)) << "nothing mailed";
        EXPECT_EQ(memcmp(&set, mnprint_mn_printer_setup(), sizeof set), 0);
        EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
    }
    setenv("VX_FILTERS_FILE", (work + "/filters").c_str(), 1);
}

// A file system of `kib` KiB at `dir`, seen by this process alone (a
// mount namespace of its own), filled but for its last page; unmounted
// when it goes.  Not `ok` where file systems cannot be mounted.
class FullFileSystem {
public:
    explicit FullFileSystem(const std::string &dir) : dir_(dir)
    {
        fs::create_directories(dir_);
        static const bool own = unshare(CLONE_NEWNS) == 0 && mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!own || mount("tmpfs", dir_.c_str(), "tmpfs", 0, "size=64k") != 0)
            return;
        ok = true;
        // All of it but one page of 4 KiB.
        std::ofstream(dir_ + "/filler", std::ios::binary) << std::string(60 * 1024, 'f');
    }
    ~FullFileSystem()
    {
        if (ok)
            umount(dir_.c_str());
    }
    FullFileSystem(const FullFileSystem &) = delete;
    FullFileSystem &operator=(const FullFileSystem &) = delete;
    // The names in it besides the filler.
    std::vector<std::string> others() const
    {
        std::vector<std::string> out;
        for (const auto &e : fs::directory_iterator(dir_))
            if (e.path().filename() != "filler")
                out.push_back(e.path().filename().string());
        return out;
    }
    bool ok = false;

private:
    std::string dir_;
};

// A print to a full file system is told in one box naming the step that
// failed and the system's reason, and leaves nothing: no file, partial or
// empty, under the name asked for, none beside it, and no temporary file;
// with TMPDIR full the print command, which never ran, is not blamed, and
// a conversion names the PostScript it could not write there.
TEST_F(PrintWindow, AFullFileSystemIsToldAndLeavesNothing)
{
    FullFileSystem full(work + "/full");
    if (!full.ok)
        GTEST_SKIP() << "needs a small file system of its own (a mount namespace and tmpfs)";
    const nl_catd cat = go_dy_nlsfd();
    const std::string space = strerror(ENOSPC);
    struct Row {
        const char *what;
        int format;
        const char *name;
    } rows[] = {{"PostScript", 1, "graph.ps"}, {"EPS", 2, "graph.eps"}, {"HP-GL", 3, "graph.hpgl"},
                {"PCL", 4, "graph.pcl"},       {"PNG", 5, "graph.png"},  {"a conversion", 6, "graph.ppm"}};
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        const std::string file = work + "/full/" + r.name;
        set_graph_print(r.format, 1, file);
        const std::vector<std::string> boxes = print_graph();
        ASSERT_EQ(boxes.size(), 1u);
        // A conversion's PostScript and output are made in a folder of its
        // own in TMPDIR: what fails here is the writing of its output.
        std::string box = vx_msgf(cat, DY_GRAPH_NOT_WRITTEN, file.c_str(), vx_msgf(cat, UF_FAILED_NOTHING_THERE, space.c_str()).c_str());
        box.erase(std::remove(box.begin(), box.end(), '\n'), box.end());
        EXPECT_EQ(boxes[0], box);
        EXPECT_TRUE(full.others().empty()) << full.others().front();
        EXPECT_FALSE(fs::exists(log_path)) << "nothing converted or mailed";
        EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
    }
    // The print command's file in a full TMPDIR.
    const std::string tmpdir = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", (work + "/full").c_str(), 1);
    mnprint_mn_set_hardcopy_property(HC_PSPLOT, "cat > /dev/null; printf 'printed\\n' >> \"$VX_PRINT_LOG\"");
    set_graph_print(1, 0, "");
    const std::vector<std::string> boxes = print_graph();
    if (tmpdir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", tmpdir.c_str(), 1);
    ASSERT_EQ(boxes.size(), 1u);
    auto joined = [](std::string t) {
        t.erase(std::remove(t.begin(), t.end(), '\n'), t.end());
        return t;
    };
    // A conversion's PostScript, in a folder of its own in a full TMPDIR.
    setenv("TMPDIR", (work + "/full").c_str(), 1);
    const std::string converted = work + "/converted-in-full.ppm";
    set_graph_print(6, 1, converted);
    const std::vector<std::string> conversion_boxes = print_graph();
    ASSERT_EQ(conversion_boxes.size(), 1u);
    const std::string conversion_head = vx_msgf(cat, DY_GRAPH_CONVERSION_INPUT_FAILED, converted.c_str(), "\x01",
                                                space.c_str());
    EXPECT_EQ(conversion_boxes[0].rfind(joined(conversion_head.substr(0, conversion_head.find('\x01'))) + work +
                                            "/full/vostrelane-convert-",
                                        0),
              0u)
        << conversion_boxes[0];
    EXPECT_NE(conversion_boxes[0].find("/converted-in-full.ppm.tmp"), std::string::npos) << conversion_boxes[0];
    EXPECT_FALSE(fs::exists(converted));
    EXPECT_TRUE(full.others().empty()) << full.others().front();
    if (tmpdir.empty())
        unsetenv("TMPDIR");
    else
        setenv("TMPDIR", tmpdir.c_str(), 1);
    const std::string head = vx_msgf(cat, DY_GRAPH_PRINT_FILE_FAILED, "\x01", space.c_str());
    const std::string before = head.substr(0, head.find('\x01')), after = head.substr(head.find('\x01') + 1);
    EXPECT_EQ(boxes[0].rfind(joined(before) + work + "/full/vostrelane-graph-", 0), 0u) << boxes[0];
    EXPECT_EQ(boxes[0].substr(boxes[0].size() - joined(after).size()), joined(after)) << boxes[0];
    EXPECT_TRUE(full.others().empty()) << full.others().front();
    EXPECT_FALSE(fs::exists(log_path)) << "the print command did not run";
    EXPECT_EQ(gomain_go_device_type(), 0);
}

// Printing that cannot make a sound file is refused before any device is
// opened, with a box naming the cause, the same for every format, and no
// file is left: margins that leave no page, a file in a directory that
// does not exist, an image too large for the image device.
TEST_F(PrintWindow, RefusedPrintsNameTheirCauseAndWriteNoFile)
{
    const nl_catd cat = go_dy_nlsfd();
    const std::string missing = work + "/no such dir";
    struct Setting {
        const char *what;
        double page_width, page_height, left, right, top, bottom;
        int scale;
        bool in_missing_dir;
        std::function<std::string(const std::string &)> box;
    } settings[] = {
        {"top 6 and bottom 6 on 8.5 x 11", 8.5, 11, 1, 1, 6, 6, 1, false,
         [&](const std::string &) { return vx_msgf(cat, DY_GRAPH_NO_ROOM, "8.5", "11"); }},
        {"left and right the whole width", 8.5, 11, 4.25, 4.25, 0, 0, 1, false,
         [&](const std::string &) { return vx_msgf(cat, DY_GRAPH_NO_ROOM, "8.5", "11"); }},
        {"a file in a directory that does not exist", 8.5, 11, -1, -1, -1, -1, 1, true,
         [&](const std::string &file) { return vx_msgf(cat, DY_GRAPH_NO_DIRECTORY, file.c_str(), missing.c_str()); }},
    };
    const char *extension[] = {"", "ps", "eps", "hpgl", "pcl", "png", "ppm"};
    for (const Setting &st : settings)
        for (int format = 1; format <= 6; format++) {
            SCOPED_TRACE(std::string(st.what) + ", format " + std::to_string(format));
            const std::string file = (st.in_missing_dir ? missing : hostile) + "/refused." + extension[format];
            set_graph_print(format, 1, file);
            PrinterValue *v = mnprint_mn_printer_setup();
            v->orientation = 0;
            v->pagewidth = st.page_width;
            v->pageheight = st.page_height;
            v->leftmargin = st.left;
            v->rightmargin = st.right;
            v->topmargin = st.top;
            v->bottommargin = st.bottom;
            v->imagescale = st.scale;
            const std::vector<std::string> boxes = print_graph();
            ASSERT_EQ(boxes.size(), 1u);
            std::string box = st.box(file);
            box.erase(std::remove(box.begin(), box.end(), '\n'), box.end());
            EXPECT_EQ(boxes[0], box);
            EXPECT_FALSE(fs::exists(file));
            EXPECT_FALSE(fs::exists(file + ".tmp"));
            EXPECT_EQ(gomain_go_device_type(), 0) << "the screen device back";
        }
    // An image past 32767 pixels a side at its scale: the page less the
    // margins at 72 pixels an inch, times the scale.
    set_graph_print(5, 1, hostile + "/huge.png");
    PrinterValue *v = mnprint_mn_printer_setup();
    v->pagewidth = v->pageheight = 100;
    v->leftmargin = v->rightmargin = v->topmargin = v->bottommargin = 0;
    v->imagescale = 5;  // 7200 x 5 = 36000
    std::vector<std::string> boxes = print_graph();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], vx_msgf(cat, DY_GRAPH_IMAGE_TOO_LARGE, 5));
    EXPECT_FALSE(fs::exists(hostile + "/huge.png"));
    v->imagescale = 4;  // 28800: made
    boxes = print_graph();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_TRUE(fs::exists(hostile + "/huge.png"));
    fs::remove(hostile + "/huge.png");
}

// In landscape the margins are those of the page as the print settings
// show it, 11 inches wide and 8.5 high: top and bottom leaving no height
// are refused, naming that page; left and right of 5 inches each leave a
// picture 1 inch wide.  On PCL the raster, turned on the paper, has the
// landscape page's sides less its margins; a PNG with margins is a
// landscape picture.
TEST_F(PrintWindow, LandscapeMarginsAreThoseOfThePageAsShown)
{
    const nl_catd cat = go_dy_nlsfd();
    const std::string ps = hostile + "/landscape.ps";
    set_graph_print(1, 1, ps);
    set_margins(1, 1, 1, 4.5, 4.5);
    std::vector<std::string> boxes = print_graph();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], vx_msgf(cat, DY_GRAPH_NO_ROOM, "11", "8.5"));
    EXPECT_FALSE(fs::exists(ps));

    // PCL: 75 dots an inch; the raster's rows run along the landscape
    // page's width.
    const std::string pcl = hostile + "/landscape.pcl";
    set_graph_print(4, 1, pcl);
    set_margins(1, 1, 1, 3, 3);
    boxes = print_graph();
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    pclpic::Raster r;
    std::string why;
    ASSERT_TRUE(pclpic::read(vxtest::read_file(pcl), r, why)) << why;
    EXPECT_NEAR(r.height, 9 * 75, 1) << "the landscape width less left and right";
    EXPECT_NEAR(r.width, 2.5 * 75, 1) << "the landscape height less top and bottom";

    // PNG: 72 pixels an inch.
    const std::string png = hostile + "/margins.png";
    for (int orientation : {0, 1}) {
        SCOPED_TRACE(orientation ? "landscape" : "portrait");
        set_graph_print(5, 1, png);
        set_margins(orientation, 1, 1, 1, 1);
        boxes = print_graph();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        Picture p;
        ASSERT_TRUE(dypic::load_png(png, p));
        EXPECT_EQ(p.width, orientation ? 648 : 468);  // 9 or 6.5 inches
        EXPECT_EQ(p.height, orientation ? 468 : 648);
        fs::remove(png);
    }
}

// A page of `width` by `height` inches rendered by Ghostscript at `dpi`
// dots per inch on that paper, upright as the paper lies.
Picture render_paper(const std::string &ps, double width, double height, int dpi)
{
    const std::string png = work + "/paper.png";
    const std::string size = std::to_string(std::lround(width * dpi)) + "x" + std::to_string(std::lround(height * dpi));
    const vxtest::Result r =
        vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m", "-dTextAlphaBits=1",
                     "-dGraphicsAlphaBits=1", "-r" + std::to_string(dpi), "-g" + size, "-dFIXEDMEDIA",
                     "-sOutputFile=" + png, ps});
    EXPECT_EQ(r.status, 0) << r.err;
    Picture p;
    EXPECT_TRUE(dypic::load_png(png, p)) << ps;
    fs::remove(png);
    return p;
}

// The box of all that is inked on a picture (any pixel that is not near
// white), in its pixels from the top left, both ends included; x1 < x0
// when nothing is.
struct InkBox {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
InkBox ink_of(const Picture &p, int dx = 0, int dy = 0)
{
    InkBox b{p.width, p.height, -1, -1};
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++) {
            const long c = p.at(x, y);
            if (std::min({c >> 16 & 255, c >> 8 & 255, c & 255}) >= 230)
                continue;
            b.x0 = std::min(b.x0, x);
            b.y0 = std::min(b.y0, y);
            b.x1 = std::max(b.x1, x);
            b.y1 = std::max(b.y1, y);
        }
    if (b.x1 < 0)
        return InkBox{};
    return {b.x0 + dx, b.y0 + dy, b.x1 + dx, b.y1 + dy};
}

// A turned picture with margins stands on the paper where the same set
// puts it in PostScript, measured on the rendered pages at 75 dots an
// inch (PostScript by Ghostscript, PCL by the raster's place and its
// inked pixels), with centring off and on, on Letter and A4.  Centring off,
// the margins are the landscape page's: turned a quarter anticlockwise
// onto the paper, its left margin lies along the paper's bottom, its top
// along the paper's left; upright, they are the paper's own.  Centring
// on, the picture stands midway on one axis.
TEST_F(PrintWindow, PicturesStandAlikeInPclAndPostScript)
{
    struct Row {
        const char *what;
        double width, height;  // the paper, upright
        int orientation;
        double left, right, top, bottom;
        int centre;
    } rows[] = {
        {"landscape 1.5 0.5 1 2", 8.5, 11, 1, 1.5, 0.5, 1, 2, 0},
        {"landscape, a 3-inch left margin", 8.5, 11, 1, 3, 0.5, 0.5, 0.5, 0},
        {"landscape on A4", 8.27, 11.69, 1, 1.5, 0.5, 1, 2, 0},
        {"landscape, centred", 8.5, 11, 1, 1.5, 0.5, 1, 2, 1},
        {"landscape, tall, centred", 8.5, 11, 1, 3, 3, 0.5, 0.5, 1},
        {"portrait 1.5 0.5 1 2", 8.5, 11, 0, 1.5, 0.5, 1, 2, 0},
        {"portrait, centred", 8.5, 11, 0, 0.5, 2.5, 1, 3, 1},
    };
    constexpr int DPI = 75;
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        auto print = [&](int format, const std::string &file) {
            set_graph_print(format, 1, file);
            set_margins(r.orientation, r.left, r.right, r.top, r.bottom);
            PrinterValue *v = mnprint_mn_printer_setup();
            v->pagewidth = r.width;
            v->pageheight = r.height;
            v->pageborder = 1;
            v->centretopage = r.centre;
            const std::vector<std::string> boxes = print_graph();
            EXPECT_TRUE(boxes.empty()) << boxes.front();
        };
        const std::string ps = hostile + "/placed.ps", pcl = hostile + "/placed.pcl";
        print(1, ps);
        print(4, pcl);
        const InkBox want = ink_of(render_paper(ps, r.width, r.height, DPI));
        pclpic::Raster raster;
        std::string why;
        ASSERT_TRUE(pclpic::read(vxtest::read_file(pcl), raster, why)) << why;
        EXPECT_EQ(raster.resolution, DPI);
        const InkBox got = ink_of(raster.picture, static_cast<int>(std::lround(raster.left_dp * DPI / 720.0)),
                                  static_cast<int>(std::lround(raster.top_dp * DPI / 720.0)));
        ASSERT_GE(want.x1, want.x0) << "a picture on the PostScript page";
        ASSERT_GE(got.x1, got.x0) << "a picture on the PCL page";
        // Each edge within two dots: the lines along the edges are a dot
        // wide in PCL and half a point in PostScript.
        EXPECT_NEAR(got.x0, want.x0, 2);
        EXPECT_NEAR(got.y0, want.y0, 2);
        EXPECT_NEAR(got.x1, want.x1, 2);
        EXPECT_NEAR(got.y1, want.y1, 2);
        // The paper's gaps around the PostScript picture, in inches.
        const double gap_left = want.x0 / double(DPI), gap_top = want.y0 / double(DPI),
                     gap_right = r.width - (want.x1 + 1) / double(DPI),
                     gap_bottom = r.height - (want.y1 + 1) / double(DPI);
        if (r.centre) {
            EXPECT_TRUE(std::abs(gap_left - gap_right) < 0.05 || std::abs(gap_top - gap_bottom) < 0.05)
                << gap_left << " " << gap_right << " " << gap_top << " " << gap_bottom;
        } else if (r.orientation == 1) {
            EXPECT_NEAR(gap_bottom, r.left, 0.05);
            EXPECT_NEAR(gap_top, r.right, 0.05);
            EXPECT_NEAR(gap_left, r.top, 0.05);
            EXPECT_NEAR(gap_right, r.bottom, 0.05);
        } else {
            EXPECT_NEAR(gap_left, r.left, 0.05);
            EXPECT_NEAR(gap_right, r.right, 0.05);
            EXPECT_NEAR(gap_top, r.top, 0.05);
            EXPECT_NEAR(gap_bottom, r.bottom, 0.05);
        }
        fs::remove(ps);
        fs::remove(pcl);
    }
}

// Every EPS of the print matrix (upright and turned, without margins and
// with margins that leave a wide, a tall or a thin picture, centred or
// not) holds all its ink inside its bounding box, as a document that
// places it cuts it there: rendered whole on its paper at 72 dots an
// inch, where a dot is a point.
TEST_F(PrintWindow, EveryEpsHoldsItsInkInItsBoundingBox)
{
    struct Row {
        const char *what;
        int orientation;
        double left, right, top, bottom;
        int centre;
    } rows[] = {
        {"upright, no margins", 0, -1, -1, -1, -1, 1},  {"turned, no margins", 1, -1, -1, -1, -1, 1},
        {"upright, an inch", 0, 1, 1, 1, 1, 0},         {"turned, an inch", 1, 1, 1, 1, 1, 0},
        {"turned, half an inch high", 1, 1, 1, 4, 4, 0}, {"upright, half an inch wide", 0, 4, 4, 1, 1, 0},
        {"upright, half an inch high", 0, 1, 1, 5.25, 5.25, 1}, {"turned, centred", 1, 1.5, 0.5, 1, 2, 1},
    };
    const std::string eps = hostile + "/matrix.eps";
    for (const Row &r : rows) {
        SCOPED_TRACE(r.what);
        set_graph_print(2, 1, eps);
        set_margins(r.orientation, r.left, r.right, r.top, r.bottom);
        mnprint_mn_printer_setup()->centretopage = r.centre;
        const std::vector<std::string> boxes = print_graph();
        ASSERT_TRUE(boxes.empty()) << boxes.front();
        const std::string text = vxtest::read_file(eps);
        const size_t at = text.find("%%BoundingBox: ");
        ASSERT_NE(at, std::string::npos);
        long llx = 0, lly = 0, urx = 0, ury = 0;
        ASSERT_EQ(sscanf(text.c_str() + at, "%%%%BoundingBox: %ld %ld %ld %ld", &llx, &lly, &urx, &ury), 4);
        const Picture page = render_paper(eps, 8.5, 11, 72);
        const InkBox ink = ink_of(page);
        ASSERT_GE(ink.x1, ink.x0) << "something drawn";
        // A dot from x to x + 1 and, y downwards, from 792 - y - 1 to
        // 792 - y points; a dot either side for the edges' rounding.
        EXPECT_GE(ink.x0 + 1, llx);
        EXPECT_LE(ink.x1, urx);
        EXPECT_GE(page.height - ink.y1, lly);
        EXPECT_LE(page.height - ink.y0 - 1, ury);
    }
    fs::remove(eps);
}

// The shipped conversions come out on the print settings' page, upright,
// not on the converter's own default paper: at 100 dots per inch a page of
// 5 by 7 inches is a picture of 500 by 700 pixels.
TEST_F(PrintWindow, ShippedConversionsKeepThePage)
{
    setenv("VX_FILTERS_FILE", (vxtest::install_dir() + "/etc/filters").c_str(), 1);
    struct Page {
        double width, height;
        int orientation;
    } pages[] = {{5, 7, 0}, {8.5, 11, 1}, {8.27, 11.69, 0}};
    for (const Page &pg : pages) {
        SCOPED_TRACE(std::to_string(pg.width) + " x " + std::to_string(pg.height));
        const std::string file = hostile + "/page.ppm";
        set_graph_print(9, 1, file);  // the fourth conversion: PPM
        PrinterValue *v = mnprint_mn_printer_setup();
        v->pagewidth = pg.width;
        v->pageheight = pg.height;
        v->orientation = pg.orientation;
        const std::vector<std::string> boxes = print_graph();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        // The header's width and height, past its comment lines.
        std::istringstream ppm(vxtest::read_file(file));
        std::string magic;
        ppm >> magic;
        ASSERT_EQ(magic, "P6");
        while (ppm >> std::ws && ppm.peek() == '#')
            ppm.ignore(1 << 16, '\n');
        int w = 0, h = 0;
        ASSERT_TRUE(ppm >> w >> h);
        EXPECT_NEAR(w, pg.width * 100, 1);
        EXPECT_NEAR(h, pg.height * 100, 1);
        fs::remove(file);
    }
    setenv("VX_FILTERS_FILE", (work + "/filters").c_str(), 1);
}

// A margin of -1, whichever it is, means no margins: the picture is
// placed as with all four unset, on the page, never off its edge.
TEST_F(PrintWindow, AnyUnsetMarginMeansNoMargins)
{
    const std::string file = hostile + "/margins.ps";
    auto print_with = [&](double left, double right, double top, double bottom) {
        set_graph_print(1, 1, file);
        PrinterValue *v = mnprint_mn_printer_setup();
        v->orientation = 0;
        v->leftmargin = left;
        v->rightmargin = right;
        v->topmargin = top;
        v->bottommargin = bottom;
        const std::vector<std::string> boxes = print_graph();
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        const PageBox box = page_box(vxtest::read_file(file));
        fs::remove(file);
        return box;
    };
    const PageBox none = print_with(-1, -1, -1, -1);
    EXPECT_GE(none.x0, 0);
    EXPECT_LE(none.x1, 612);
    EXPECT_GE(none.y0, 0);
    EXPECT_LE(none.y1, 792);
    struct Row {
        double left, right, top, bottom;
    } rows[] = {{-1, 1, 1, 1}, {1, -1, 1, 1}, {1, 1, -1, 1}, {1, 1, 1, -1}, {0.5, -1, -1, 2}};
    for (const Row &r : rows) {
        SCOPED_TRACE(std::to_string(r.left) + " " + std::to_string(r.right) + " " + std::to_string(r.top) + " " +
                     std::to_string(r.bottom));
        const PageBox box = print_with(r.left, r.right, r.top, r.bottom);
        EXPECT_DOUBLE_EQ(box.x0, none.x0);
        EXPECT_DOUBLE_EQ(box.x1, none.x1);
        EXPECT_DOUBLE_EQ(box.y0, none.y0);
        EXPECT_DOUBLE_EQ(box.y1, none.y1);
    }
    // All four set: the picture between them (placed by them alone).
    mnprint_mn_printer_setup()->centretopage = 0;
    const PageBox set = print_with(0.5, 1, 1.5, 2);
    EXPECT_NEAR(set.x0, 36, 0.2);
    EXPECT_NEAR(set.x1, 612 - 72, 0.2);
    EXPECT_NEAR(set.y0, 144, 0.2);
    EXPECT_NEAR(set.y1, 792 - 108, 0.2);
}

// A window pixel's place in a picture: the same place (a PNG of the
// canvas's size, an EPS rendered at it), or its place in a box of the
// picture, y upwards (the picture's box on a page rendered at 72 dots per
// inch, a raster's whole).
std::array<int, 2> on_paper(std::array<int, 2> at, int cw, int ch, const Picture &paper, const PageBox *page)
{
    if (!page)
        return at;
    const double x = page->x0 + (at[0] + 0.5) * (page->x1 - page->x0) / cw;
    const double y = page->y0 + (ch - at[1] - 0.5) * (page->y1 - page->y0) / ch;
    return {static_cast<int>(x), paper.height - 1 - static_cast<int>(y)};
}

// What the window shows of each graph, in window pixels: long stretches of
// its axes (the plot area's left and bottom edges) and its data line at
// every 40th row; and the background midway between graphs.
struct Probe {
    std::array<int, 2> at;
    int what;  // 0 background, 1 axis, 2 data line
};
std::vector<Probe> probes_of(const std::vector<GoGraph *> &graphs)
{
    std::vector<Probe> out;
    for (GoGraph *g : graphs) {
        const Frame f = frame_of(g);
        for (int k = 1; k <= 3; k++) {
            out.push_back({{f.left, f.top + k * (f.bottom - f.top) / 4}, 1});
            out.push_back({{f.left + k * (f.right - f.left) / 4, f.bottom}, 1});
        }
        const std::vector<Point> pts = points_of(g);
        for (size_t i = 20; i < pts.size(); i += 40)
            out.push_back({pixel_of(g, pts[i]), 2});
    }
    for (size_t i = 0; i + 1 < graphs.size(); i++) {
        const GoGraph *a = graphs[i], *b = graphs[i + 1];
        out.push_back({{(a->x + a->width + b->x) / 2, b->y + b->height / 2}, 0});
    }
    return out;
}

// Each probe shows its colour within `r` pixels (the background exactly):
// on the window in the screen's colours, on paper in the paper's.
void expect_probes(const char *what, const std::vector<Probe> &probes, const Picture &p, long background, long axes,
                   long line, int r, int cw, int ch, const PageBox *page = nullptr)
{
    SCOPED_TRACE(what);
    int missed = 0;
    for (const Probe &q : probes) {
        const std::array<int, 2> at = on_paper(q.at, cw, ch, p, page);
        const long want = q.what == 0 ? background : q.what == 1 ? axes : line;
        if (!found(p, at[0], at[1], want, q.what == 0 ? 0 : r) && ++missed <= 5)
            ADD_FAILURE() << (q.what == 0 ? "background" : q.what == 1 ? "axis" : "data line") << " of window pixel "
                          << q.at[0] << "," << q.at[1] << " at " << at[0] << "," << at[1] << ": " << std::hex
                          << p.at(at[0], at[1]);
    }
    EXPECT_EQ(missed, 0) << "of " << probes.size();
}

// The clipping windows an HP-GL file sets ("IW x0,y0,x1,y1;"), in plotter
// units, which its scaling makes its user units too ("SC0,X,0,Y;": the
// paper up to the picture's far corner, y upwards); the picture's near
// corner is where relative plotting starts ("PU;PAx,y;PR0,0;").  Each
// graph's canvas and plot area are among them, at its window rectangles
// scaled to the picture, within two window pixels.
void expect_plotter_windows(const std::string &hpgl, const std::vector<GoGraph *> &graphs, int cw, int ch)
{
    double X = 0, Y = 0, x0 = 0, y0 = 0;
    const size_t sc = hpgl.find("SC0,");
    ASSERT_NE(sc, std::string::npos);
    ASSERT_EQ(sscanf(hpgl.c_str() + sc, "SC0,%lf,0,%lf;", &X, &Y), 2);
    const size_t corner = hpgl.find("PU;PA");
    ASSERT_NE(corner, std::string::npos);
    ASSERT_EQ(sscanf(hpgl.c_str() + corner, "PU;PA%lf,%lf;PR0,0;", &x0, &y0), 2);
    X -= x0;
    Y -= y0;
    std::vector<std::array<double, 4>> windows;
    for (size_t at = hpgl.find("\nIW"); at != std::string::npos; at = hpgl.find("\nIW", at + 3)) {
        std::array<double, 4> w{};
        if (sscanf(hpgl.c_str() + at, "\nIW%lf,%lf,%lf,%lf;", &w[0], &w[1], &w[2], &w[3]) == 4)
            windows.push_back({w[0] - x0, w[1] - y0, w[2] - x0, w[3] - y0});
    }
    auto expect_window = [&](const char *what, double left, double top, double right, double bottom) {
        const std::array<double, 4> want{left * X / cw, (ch - bottom) * Y / ch, right * X / cw, (ch - top) * Y / ch};
        const double tolerance = 2 * X / cw;
        for (const auto &w : windows)
            if (std::abs(w[0] - want[0]) <= tolerance && std::abs(w[1] - want[1]) <= tolerance &&
                std::abs(w[2] - want[2]) <= tolerance && std::abs(w[3] - want[3]) <= tolerance)
                return;
        ADD_FAILURE() << what << ": no window near " << want[0] << "," << want[1] << "," << want[2] << ","
                      << want[3];
    };
    for (GoGraph *g : graphs) {
        expect_window("a canvas", g->x, g->y, g->x + g->width, g->y + g->height);
        const Frame f = frame_of(g);
        expect_window("a plot area", f.left, f.top, f.right, f.bottom + 1);
    }
}

// Several graphs print where they stand in the window, on every device,
// and while a graph is maximised only that graph is printed, filling the
// page as it fills the window.
TEST_F(PrintWindow, GraphsPrintWhereTheyStandAndAMaximisedOneAlone)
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
    mnprint_mn_printer_setup()->orientation = 0;
    for (const bool maximised : {false, true}) {
        SCOPED_TRACE(maximised ? "maximised" : "side by side");
        if (maximised) {
            ASSERT_EQ(dygraph_dy_select_graph(a, 1), 1);
            ASSERT_EQ(dygrph_dy_maximise_graph(), 1);
            vxdl::pump_idle();
        }
        const std::vector<GoGraph *> shown = maximised ? std::vector<GoGraph *>{a} : std::vector<GoGraph *>{a, b};
        const std::vector<Probe> probes = probes_of(shown);
        const Colours screen = graph_colours();
        expect_probes("the window", probes, shot(), screen.background, screen.foreground, PAPER.line, 1, cw, ch);
        const std::string stem = hostile + (maximised ? "/alone" : "/both");
        // Each graph's data line is drawn with pen 3: one stroke a graph.
        // Each graph's canvas and plot area are clipping windows on the
        // plotter, at the window's rectangles scaled to the picture.
        set_graph_print(3, 1, stem + ".hpgl");
        ASSERT_TRUE(print_graph().empty());
        const std::string hpgl = vxtest::read_file(stem + ".hpgl");
        EXPECT_EQ(count_of(hpgl, "SP3;"), maximised ? 1 : 2);
        expect_plotter_windows(hpgl, shown, cw, ch);
        Picture png;
        // Each format, and PostScript once more with margins of an inch
        // all round: a page of another shape than the window's.
        struct Print {
            int format;
            const char *suffix;
            bool margins;
        };
        const Print prints[] = {
            {5, ".png", false}, {2, ".eps", false}, {1, ".ps", false}, {1, "-margins.ps", true}, {4, ".pcl", false}};
        for (const Print &p : prints) {
            const std::string file = stem + p.suffix;
            SCOPED_TRACE(file);
            set_graph_print(p.format, 1, file);
            PrinterValue *v = mnprint_mn_printer_setup();
            v->leftmargin = v->rightmargin = v->topmargin = v->bottommargin = p.margins ? 1 : -1;
            ASSERT_TRUE(print_graph().empty());
            if (p.format == 5) {
                ASSERT_TRUE(dypic::load_png(file, png));
                ASSERT_EQ(png.width, cw);
                expect_probes("PNG", probes, png, PAPER.background, PAPER.axes, PAPER.line, 2, cw, ch);
            } else if (p.format == 2) {
                expect_probes("EPS", probes, render(file, png.width, png.height), PAPER.background, PAPER.axes,
                              PAPER.line, 2, cw, ch);
            } else if (p.format == 1) {
                const PageBox box = page_box(vxtest::read_file(file));
                ASSERT_GT(box.x1, box.x0);
                if (p.margins) {
                    EXPECT_EQ(box.x0, 72) << "an inch in";
                    EXPECT_EQ(box.y1 - box.y0, 9 * 72) << "the page less its margins";
                }
                expect_probes("PostScript page", probes, render(file), PAPER.background, PAPER.axes, PAPER.line, 3,
                              cw, ch, &box);
            } else {
                // A raster printer's picture, on the page's pixels.
                const Picture raster = pcl_raster(vxtest::read_file(file));
                ASSERT_GT(raster.width, 0);
                const PageBox whole{0, 0, double(raster.width), double(raster.height)};
                expect_probes("PCL raster", probes, raster, PAPER.background, PAPER.axes, PAPER.line, 2, cw, ch,
                              &whole);
            }
        }
        PrinterValue *v = mnprint_mn_printer_setup();
        v->leftmargin = v->rightmargin = v->topmargin = v->bottommargin = -1;
    }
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
