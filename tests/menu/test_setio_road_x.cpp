// The pickers of stored settings and the print settings dialog as a user
// reaches them: through the display window's menus of the program, with the
// installed interpreter and the demo database, real pointer and keyboard
// input in the dialogs.  Print, Edit settings to EPS in a file, then Print
// writes an EPS that Ghostscript renders; Print, Save settings as, then
// Load settings through the picker gives the settings back; Graph, Save as
// shared writes into the shared directory and Graph, Load picks it into
// another graph; Colourmap, Save as and Load through the picker give the
// map back (on the 24-bit and the 8-bit server).  With VX_IMAGE_DIR set the
// print settings dialog over the display window is saved as
// $VX_IMAGE_DIR/print-settings.png.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "mnbld.h"
#include "mncmap.h"
#include "mndy.h"
#include "mngfile.h"
#include "mngraph.h"
#include "mnprint.h"

#include <Xm/List.h>
#include <Xm/RowColumn.h>
#include <Xm/SelectioB.h>
#include <Xm/ToggleBG.h>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;

namespace {

using namespace dygk;

fs::path scratch;
GoGraph *first = nullptr;

void command(Widget item, int code)
{
    dmenu_cb(item, reinterpret_cast<XtPointer>(static_cast<intptr_t>(code)), nullptr);
    vxdl::pump_idle();
}

DialogRecord *dialog(int id) { return &dlmain_dialogs[id]; }

bool shown(int id)
{
    Widget w = dialog(id)->widget;
    return w && XtIsManaged(w);
}

Widget at(int id, const char *path)
{
    Widget w = vxdl::at(dialog(id)->widget, path);
    EXPECT_NE(w, nullptr) << path;
    return w;
}

Widget list_of(int id) { return XmSelectionBoxGetChild(dialog(id)->widget, XmDIALOG_LIST); }

std::vector<std::string> items(int id)
{
    int n = 0;
    XmStringTable t = nullptr;
    XtVaGetValues(list_of(id), XmNitemCount, &n, XmNitems, &t, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(vxdl::xmstring(t[i]));
    return out;
}

// OK clicked with the pointer; the dialog goes.
void click_ok(int id)
{
    vxdl::click(XmSelectionBoxGetChild(dialog(id)->widget, XmDIALOG_OK_BUTTON));
    EXPECT_TRUE(vxdl::pump_until([&] { return !shown(id); })) << "dialog " << id << " stayed";
    vxdl::pump_idle();
}

// An entry of one of the print dialog's option menus chosen by pointer.
void choose(const char *menu, int position)
{
    Widget option = at(DL_PRINTER, (std::string("form1/frame2/form3/") + menu).c_str());
    ASSERT_NE(option, nullptr);
    Widget pulldown = nullptr;
    XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    ASSERT_LT(static_cast<Cardinal>(position), n);
    vxdl::click(XmOptionButtonGadget(option));
    ASSERT_TRUE(vxdl::wait_viewable(children[position])) << menu;
    vxdl::click(children[position]);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_option(option) == position; })) << menu;
    vxdl::pump_idle();
}

// The first colour map as 0xRRGGBB, and one of a single hue put in its place.
std::vector<long> map0()
{
    std::vector<long> out;
    GList *l = gstyle_GGetColourMap(nullptr, 0)->colours;
    for (long i = 0; i < glist_GGetListLen(l); i++) {
        const GColour *c = gcolour_GGetColour(l, i);
        out.push_back(long(c->red >> 8) << 16 | long(c->green >> 8) << 8 | long(c->blue >> 8));
    }
    return out;
}
void paint(int r, int g, int b)
{
    GList *l = gstyle_GGetColourMap(nullptr, 0)->colours;
    const long n = glist_GGetListLen(l);
    for (long i = 0; i < n; i++) {
        GColour *c = gcolour_GGetColour(l, i);
        c->red = static_cast<uint16_t>(r * i / (n - 1) * 257);
        c->green = static_cast<uint16_t>(g * i / (n - 1) * 257);
        c->blue = static_cast<uint16_t>(b * i / (n - 1) * 257);
    }
}

bool true_colour()
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy(), XtWindow(canvas()), &a);
    return a.visual->c_class == TrueColor;
}

class Roads : public ::testing::Test {
protected:
    ErrorBoxes any_box;  // a box nobody expected is answered and kept
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        scratch = vxtest::temp_dir("setioroad");
        // The dialog reads the filters file when it is made: one of the
        // test's own, with one conversion.
        std::ofstream(scratch / "filters") << "CONV : PPM : gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=ppmraw "
                                              "-sOutputFile=\"$OUTFILE\" \"$INFILE\"\n";
        fs::permissions(scratch / "filters", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                                 fs::perms::others_read);
        setenv("VX_FILTERS_FILE", (scratch / "filters").c_str(), 1);
        fs::create_directories(scratch / "home");
        setenv("HOME", (scratch / "home").c_str(), 1);
        for (const char *v : {"VX_FORMAT_PATH", "VX_COLOURMAP_PATH", "VX_HARDCOPY_PATH"})
            unsetenv(v);
        start_program();
        // Room for the print settings dialog over the window.
        XtVaSetValues(displevel, XmNwidth, 760, XmNheight, 560, nullptr);
        vxdl::pump_idle();
        // The settings directories of a scratch installation.
        mnbld_mn_basedir = scratch.string();
        for (const char *d : {"etc/graphs", "etc/colourmaps", "etc/hardcopy"})
            fs::create_directories(scratch / d);
        mngraph_mn_set_graph_dirs("BRASK");
        mncmap_mn_set_colourmap_dirs("BRASK");
        mnprint_mn_set_hc_dirs();
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        mndview_mn_as_graph(nullptr);
        ASSERT_TRUE(vxdl::pump_until(
            [] { return dygrph_dy_selected_graph() && dygrph_dy_selected_graph()->first != -1; }));
        first = dygrph_dy_selected_graph();
    }
    static void TearDownTestSuite()
    {
        qymgr_qy_term();
        fs::remove_all(scratch);
    }
    void TearDown() override
    {
        EXPECT_TRUE(any_box.texts.empty()) << any_box.texts.front();
        for (int id : {40, 41, 47, 49})
            if (shown(id))
                dialog(id)->popdown(dialog(id));
    }
};

// Print, Edit settings: EPS to a file, chosen and typed in the dialog;
// Print then writes the graph there, and Ghostscript renders it.
TEST_F(Roads, EditedSettingsPrintTheGraphAsEps)
{
    mnprint_reset_printer_setup();
    command(print_edit_hc_b, 126);
    ASSERT_TRUE(shown(DL_PRINTER));
    ASSERT_TRUE(vxdl::wait_viewable(dialog(DL_PRINTER)->widget));
    // The one conversion follows the five formats.
    Widget pulldown = nullptr;
    XtVaGetValues(at(DL_PRINTER, "form1/frame2/form3/gformatO"), XmNsubMenuId, &pulldown, nullptr);
    Cardinal formats = 0;
    XtVaGetValues(pulldown, XmNnumChildren, &formats, nullptr);
    EXPECT_EQ(formats, 6u);
    choose("gformatO", 1);
    choose("goutputO", 1);
    const std::string eps = (scratch / "revenue.eps").string();
    vxdl::retype(at(DL_PRINTER, "form1/frame2/form3/gfileT"), eps);
    vxdl::retype(at(DL_PRINTER, "form1/frame2/form3/topT"), "0.5");
    if (const char *dir = getenv("VX_IMAGE_DIR"); dir && true_colour()) {
        // As a user sees it: the dialog over the display window.
        vxdl::pump_idle();
        Picture screen = dypic::grab(dpy(), DefaultRootWindow(dpy()));
        auto rect = [](Widget w) {
            Window child;
            int x = 0, y = 0;
            XTranslateCoordinates(dpy(), XtWindow(w), DefaultRootWindow(dpy()), 0, 0, &x, &y, &child);
            XWindowAttributes a{};
            XGetWindowAttributes(dpy(), XtWindow(w), &a);
            return std::array<int, 4>{x, y, x + a.width, y + a.height};
        };
        const auto a = rect(displevel), b = rect(XtParent(dialog(DL_PRINTER)->widget));
        const int x0 = std::max(0, std::min(a[0], b[0])), y0 = std::max(0, std::min(a[1], b[1]));
        const int x1 = std::min(screen.width, std::max(a[2], b[2])), y1 = std::min(screen.height, std::max(a[3], b[3]));
        Picture cut;
        cut.width = x1 - x0;
        cut.height = y1 - y0;
        for (int y = y0; y < y1; y++)
            for (int x = x0; x < x1; x++) {
                const long c = screen.at(x, y);
                cut.rgb.insert(cut.rgb.end(), {static_cast<unsigned char>(c >> 16), static_cast<unsigned char>(c >> 8),
                                               static_cast<unsigned char>(c)});
            }
        EXPECT_TRUE(dypic::save_png(cut, std::string(dir) + "/print-settings.png"));
    }
    click_ok(DL_PRINTER);
    const PrinterValue *v = mnprint_mn_printer_setup();
    EXPECT_EQ(v->graphformat, 2);
    EXPECT_EQ(v->graphoutput, 1);
    EXPECT_EQ(std::string(v->graphfile), eps);
    EXPECT_EQ(v->topmargin, 0.5);
    EXPECT_EQ(v->leftmargin, 0.0);
    EXPECT_EQ(v->pageborder, 1);
    EXPECT_EQ(v->centretopage, 1);

    command(nullptr, 117);
    const std::string text = vxtest::read_file(eps);
    ASSERT_EQ(text.rfind("%!PS-Adobe-3.0 EPSF-3.0", 0), 0u) << text.substr(0, 80);
    const std::string png = (scratch / "revenue.png").string();
    const vxtest::Result r = vxtest::run({"/usr/bin/gs", "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=png16m",
                                          "-dEPSCrop", "-r72", "-sOutputFile=" + png, eps});
    ASSERT_EQ(r.status, 0) << r.err;
    Picture p;
    ASSERT_TRUE(dypic::load_png(png, p));
    int inked = 0;
    for (int y = 0; y < p.height; y++)
        for (int x = 0; x < p.width; x++)
            inked += p.at(x, y) != 0xffffff;
    EXPECT_GT(p.width, 100);
    EXPECT_GT(inked, 500) << "the graph's lines and labels";
}

// Print, Save settings as: a name typed in lower case is saved upper-cased
// in the hardcopy directory; Load settings through the picker gives the
// settings back after they were changed.
TEST_F(Roads, SavedSettingsLoadBackThroughThePicker)
{
    mnprint_reset_printer_setup();
    PrinterValue *v = mnprint_mn_printer_setup();
    v->graphformat = 3;
    v->graphoutput = 1;
    strcpy(v->graphfile, "/tmp/plot.hpgl");
    v->orientation = 0;
    v->topmargin = 2;
    v->leftmargin = v->rightmargin = v->bottommargin = 0;
    command(print_save_as_hc_b, 123);
    ASSERT_TRUE(shown(DL_HARDCOPY_FILE));
    Widget name = XmSelectionBoxGetChild(dialog(DL_HARDCOPY_FILE)->widget, XmDIALOG_TEXT);
    ASSERT_TRUE(vxdl::wait_viewable(name));
    vxdl::retype(name, "office");
    click_ok(DL_HARDCOPY_FILE);
    const fs::path set = scratch / "etc/hardcopy/OFFICE";
    ASSERT_TRUE(fs::exists(set));

    mnprint_reset_printer_setup();
    ASSERT_EQ(mnprint_mn_printer_setup()->graphformat, 1);
    command(print_load_hc_b, 120);
    ASSERT_TRUE(shown(DL_HARDCOPY_FILE));
    EXPECT_EQ(items(DL_HARDCOPY_FILE), std::vector<std::string>{"OFFICE"});
    vxdl::set_text(name, "");
    ASSERT_TRUE(vxdl::wait_viewable(list_of(DL_HARDCOPY_FILE)));
    vxdl::click_item(list_of(DL_HARDCOPY_FILE), 1);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name) == "OFFICE"; }));
    click_ok(DL_HARDCOPY_FILE);
    v = mnprint_mn_printer_setup();
    EXPECT_EQ(v->graphformat, 3);
    EXPECT_EQ(v->graphoutput, 1);
    EXPECT_STREQ(v->graphfile, "/tmp/plot.hpgl");
    EXPECT_EQ(v->topmargin, 2.0);
    EXPECT_EQ(mnprint_hcpath(), set.string());
}

// Graph, Save as with "Shared" ticked writes into the shared directory;
// Graph, Load on another graph picks it (in the shared part of the list)
// and the second graph takes its kind.
TEST_F(Roads, ASharedFormatLoadsIntoAnotherGraph)
{
    dygraph_dy_select_graph(first, 1);
    first->format->graphtype = 2;  // impulses
    dygrph_dy_notify_property_change(1, 1, nullptr);
    command(graph_save_as_graph_b, 47);
    ASSERT_TRUE(shown(DL_GRAPH_FORMAT_FILE));
    Widget name = at(DL_GRAPH_FORMAT_FILE, "form1/frame/form2/graphname"), share = at(DL_GRAPH_FORMAT_FILE, "form1/frame/form2/shareT");
    ASSERT_TRUE(vxdl::wait_viewable(name));
    EXPECT_TRUE(XtIsSensitive(share));
    vxdl::retype(name, "revshared");
    if (!XmToggleButtonGadgetGetState(share))
        vxdl::click(share);
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(share) != 0; }));
    click_ok(DL_GRAPH_FORMAT_FILE);
    EXPECT_TRUE(fs::exists(fs::path(mngraph_shared_dir()) / "REVSHARED"));
    EXPECT_FALSE(fs::exists(fs::path(mngraph_own_dir()) / "REVSHARED"));

    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int left[4] = {5, 5, cw / 2 - 10, ch - 10}, right[4] = {cw / 2 + 5, 5, cw / 2 - 10, ch - 10};
    dygraph_dy_explicit_pos_graph(first, 1, left);
    GoGraph *second = dygrph_dy_new_graph(0, 0, 1, right);
    ASSERT_NE(second, nullptr);
    qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=20 SEQUENCE BY SDATE", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(vxdl::pump_until([&] { return second->first != -1; }));
    dygraph_dy_select_graph(second, 1);
    ASSERT_EQ(second->kind, 0);

    command(graph_load_graph_b, 44);
    ASSERT_TRUE(shown(DL_GRAPH_FORMAT_FILE));
    EXPECT_FALSE(XtIsSensitive(share)) << "only information when loading";
    EXPECT_TRUE(XmToggleButtonGadgetGetState(at(DL_GRAPH_FORMAT_FILE, "form1/showT")));
    const std::vector<std::string> names = items(DL_GRAPH_FORMAT_FILE);
    const auto it = std::find(names.begin(), names.end(), "REVSHARED");
    ASSERT_NE(it, names.end());
    vxdl::set_text(name, "");
    XmToggleButtonGadgetSetState(share, False, False);
    ASSERT_TRUE(vxdl::wait_viewable(list_of(DL_GRAPH_FORMAT_FILE)));
    vxdl::click_item(list_of(DL_GRAPH_FORMAT_FILE), static_cast<int>(it - names.begin()) + 1);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name) == "REVSHARED"; }));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(share));
    click_ok(DL_GRAPH_FORMAT_FILE);
    EXPECT_EQ(second->kind, 2);
}

// Colourmap, Save as, then Load through the picker's Apply: the map saved
// comes back after it was changed.
TEST_F(Roads, AColourMapSavedAndLoadedThroughThePicker)
{
    dygraph_dy_select_graph(first, 1);
    ASSERT_TRUE(XtIsSensitive(cmap_load_cmap_b));
    paint(255, 128, 0);
    const std::vector<long> saved = map0();
    command(cmap_save_as_cmap_b, 113);
    ASSERT_TRUE(shown(DL_COLOUR_MAP_FILE));
    Widget name = at(DL_COLOUR_MAP_FILE, "form1/frame/form2/colourmap");
    ASSERT_TRUE(vxdl::wait_viewable(name));
    vxdl::retype(name, "warm");
    click_ok(DL_COLOUR_MAP_FILE);
    ASSERT_TRUE(fs::exists(fs::path(mncmap_own_dir()) / "WARM"));

    paint(0, 0, 255);
    ASSERT_NE(map0(), saved);
    command(cmap_load_cmap_b, 110);
    ASSERT_TRUE(shown(DL_COLOUR_MAP_FILE));
    ASSERT_TRUE(vxdl::wait_viewable(list_of(DL_COLOUR_MAP_FILE)));
    const std::vector<std::string> names = items(DL_COLOUR_MAP_FILE);
    const auto it = std::find(names.begin(), names.end(), "WARM");
    ASSERT_NE(it, names.end());
    vxdl::click_item(list_of(DL_COLOUR_MAP_FILE), static_cast<int>(it - names.begin()) + 1);
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(name) == "WARM"; }));
    // Apply loads and keeps the picker open for another try.
    vxdl::click(XmSelectionBoxGetChild(dialog(DL_COLOUR_MAP_FILE)->widget, XmDIALOG_APPLY_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([&] { return map0() == saved; }));
    EXPECT_TRUE(shown(DL_COLOUR_MAP_FILE));
    EXPECT_EQ(mncmap_colourmap_path(), (fs::path(mncmap_own_dir()) / "WARM").string());
    vxdl::press_box(dialog(DL_COLOUR_MAP_FILE)->widget, XmDIALOG_CANCEL_BUTTON);
    EXPECT_TRUE(vxdl::pump_until([] { return !shown(DL_COLOUR_MAP_FILE); }));
}

}  // namespace
