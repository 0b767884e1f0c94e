// Colour maps in the program's display window, with the installed
// interpreter and the demo database, on whichever test X server runs it:
// 24-bit TrueColor, 8-bit PseudoColor or 8-bit StaticGray.  Where the
// screen shows colour, the Colourmap pane is usable in the graph view; a
// map saved and loaded again gives the same colours and cells; a loaded map
// shows in the graph's colour bar at once (its pixels probed); a missing or
// garbage file says so and leaves the map; a write cut short keeps the old
// file; the user's default loads when the user changes.  On StaticGray
// every item of the pane is insensitive.

#include "dygraphkit.h"  // first: gtest before the X headers
#include "mnfilekit.h"

#include "mncmap.h"
#include "mndy.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

using namespace dygk;

using namespace mnfk;

int visual_class()
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy(), XtWindow(canvas()), &a);
    return a.visual->c_class;
}

using Rgb = std::vector<long>;

// Colour map 0 as 0xRRGGBB, and as the X server holds its cells.
Rgb map0()
{
    Rgb out;
    GList *l = gstyle_GGetColourMap(nullptr, 0)->colours;
    for (long i = 0; i < glist_GGetListLen(l); i++) {
        const GColour *c = gcolour_GGetColour(l, i);
        out.push_back(long(c->red >> 8) << 16 | long(c->green >> 8) << 8 | long(c->blue >> 8));
    }
    return out;
}
// A cell of the X colour map the graphics library works in.
long cell_rgb(Pixel p)
{
    unsigned char use = static_cast<unsigned char>(gcolmap_GIsPrivateColourMap());
    unsigned long map = 0;
    gcolmap_GColourCells()->CMInfo(dpy(), &use, &map);
    XColor c{};
    c.pixel = p;
    XQueryColor(dpy(), map ? static_cast<Colormap>(map) : DefaultColormapOfScreen(XtScreen(canvas())), &c);
    return long(c.red >> 8) << 16 | long(c.green >> 8) << 8 | long(c.blue >> 8);
}
Rgb cells()
{
    Rgb out;
    GList *l = gstyle_GGetColourMap(nullptr, 0)->colours;
    for (long i = 0; i < glist_GGetListLen(l); i++) {
        const GColour *c = gcolour_GGetColour(l, i);
        out.push_back(c->pixel >= 0 ? cell_rgb(static_cast<Pixel>(c->pixel)) : -1);
    }
    return out;
}

// Colour map 0 made shades of one hue in memory (the screen keeps its
// cells until a map is loaded).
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

class ColourMapWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
    std::string user;
    fs::path own;
    void SetUp() override
    {
        // A user of its own per server: the servers' runs share the tree.
        user = "CMAPTEST" + std::to_string(visual_class());
        mncmap_mn_set_colourmap_dirs(user.c_str());
        own = mncmap_own_dir();
        // The program runs on the build tree, which has no colour-map folder
        // of its own as an installation has.
        fs::create_directories(fs::path(own).parent_path());
        mncmap_set_error_sink(sink);
        errors.clear();
    }
    void TearDown() override
    {
        mncmap_set_error_sink(nullptr);
        fs::remove_all(own);
    }
};

GoGraph *graph = nullptr;

// The bar's first and last colours' places: its bottom and top, in the
// middle of its width.
std::array<int, 2> bar_bottom, bar_top;

TEST_F(ColourMapWindow, ThePaneFollowsTheScreen)
{
    qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                   QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int ds = dsmgr_ds_current();
    ASSERT_TRUE(vxdl::pump_until([&] { return dsmgr_ds_printed(ds) != 0; }));
    const Widget items[] = {cmap_load_cmap_b,         cmap_load_default_cmap_b, cmap_save_as_cmap_b,
                            cmap_save_default_cmap_b, cmap_delete_cmap_b,       cmap_edit_cmap_b};
    for (Widget w : items)
        EXPECT_FALSE(XtIsSensitive(w)) << XtName(w) << " in the table view";
    ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
    graph = dygrph_dy_selected_graph();
    ASSERT_NE(graph, nullptr);
    const bool colour = visual_class() != StaticGray && visual_class() != GrayScale;
    for (Widget w : items)
        EXPECT_EQ(XtIsSensitive(w), colour) << XtName(w) << " in the graph view";
    EXPECT_FALSE(XtIsSensitive(cmap_save_cmap_b)) << "no colour map named yet";

    // The graph coloured by the colour map, with its colour bar.
    auto set = [](int p, int q, int v) { goprop_go_set_property(graph, p, q, &v); };
    set(GP_COLOUR, 0, -1);
    set(GP_CBENABLE, 0, 1);
    set(GP_CBGRAVITY, 0, 1);
    set(GP_CBWIDTH, 0, 20);
    set(GP_RIGHTMARGIN, 0, 120);
    dymain_dy_refresh_display();
    vxdl::pump_idle();
    // The bar's pixels are probed on a screen of fixed colours.
    if (visual_class() != TrueColor)
        return;
    // The bar stands right of the plot: the first column from the right
    // edge inwards whose middle is neither background nor ink; its ends are
    // its first and last such rows.
    const Picture p = shot();
    const Colours c = graph_colours();
    auto plain = [&](long v) { return near(v, c.background) || near(v, c.foreground); };
    const int mid = graph->y + graph->height / 2;
    int bar_x = -1;
    for (int x = graph->x + graph->width - 2; x > graph->x + graph->width / 2 && bar_x < 0; x--)
        if (!plain(p.at(x, mid)) && !plain(p.at(x - 4, mid)))
            bar_x = x - 6;
    ASSERT_GT(bar_x, 0) << "a colour bar right of the plot";
    int top = mid, bottom = mid;
    while (top > graph->y && !plain(p.at(bar_x, top - 1)))
        top--;
    while (bottom < graph->y + graph->height && !plain(p.at(bar_x, bottom + 1)))
        bottom++;
    ASSERT_GT(bottom - top, 50) << "a bar of some height";
    bar_bottom = {bar_x, bottom - 1};
    bar_top = {bar_x, top + 1};
}

TEST_F(ColourMapWindow, SavedThenLoadedGivesTheSameCellsAndALoadShowsAtOnce)
{
    ASSERT_NE(graph, nullptr);
    if (visual_class() == StaticGray)
        GTEST_SKIP() << "no colour maps on a grey screen";
    const Rgb colours = map0(), held = cells();
    ASSERT_GE(colours.size(), 8u);
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "ORIGINAL", 1), 0);
    EXPECT_TRUE(XtIsSensitive(cmap_save_cmap_b)) << "a colour map named";

    // Greens: the bar's ends change to the new map's ends at once.
    paint(0, 255, 0);
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "GREENS", 1), 0);
    ASSERT_EQ(mncmap_mn_load_colourmap_file("ORIGINAL"), 0);
    ASSERT_EQ(mncmap_mn_load_colourmap_file("GREENS"), 0);
    vxdl::pump_idle();
    Picture p = shot();
    const Rgb greens = map0();
    ASSERT_EQ(greens.size(), colours.size());
    EXPECT_NE(greens, colours);
    if (visual_class() == TrueColor) {
        EXPECT_TRUE(found(p, bar_bottom[0], bar_bottom[1], greens.front(), 3))
            << std::hex << p.at(bar_bottom[0], bar_bottom[1]);
        EXPECT_TRUE(found(p, bar_top[0], bar_top[1], greens.back(), 3)) << std::hex << p.at(bar_top[0], bar_top[1]);
    }

    // The original again: the same colours and the same cells.
    ASSERT_EQ(mncmap_mn_load_colourmap_file("ORIGINAL"), 0);
    vxdl::pump_idle();
    EXPECT_EQ(map0(), colours);
    const Rgb again = cells();
    ASSERT_EQ(again.size(), held.size());
    for (size_t i = 0; i < again.size(); i++)
        EXPECT_TRUE(near(again[i], colours[i])) << "cell " << i << ": " << std::hex << again[i];
    p = shot();
    if (visual_class() == TrueColor) {
        EXPECT_TRUE(found(p, bar_top[0], bar_top[1], colours.back(), 3)) << std::hex << p.at(bar_top[0], bar_top[1]);
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(ColourMapWindow, FaultsLeaveTheMapAndTheOldFile)
{
    if (visual_class() == StaticGray)
        GTEST_SKIP() << "no colour maps on a grey screen";
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "KEPT", 1), 0);
    const std::string kept = slurp(own / "KEPT");
    const Rgb colours = map0();
    std::ofstream(own / "JUNK") << "colourmaps : { map : 0 { colour : 0 { red : \n";
    struct Case {
        const char *name;
        int result, message;
        std::string path;
    } cases[] = {
        {"NOPE", 1, 33, mncmap_shared_dir() + "/NOPE"},
        {"JUNK", 2, 34, (own / "JUNK").string()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        errors.clear();
        EXPECT_EQ(mncmap_mn_load_colourmap_file(c.name), c.result);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0].number, c.message);
        EXPECT_NE(errors[0].text.find(c.path), std::string::npos) << errors[0].text;
        EXPECT_EQ(map0(), colours) << "the map unchanged";
    }
    // A write cut short by the file-size limit.
    errors.clear();
    const int result =
        with_file_size_limit(64, [] { return mncmap_mn_save_colourmap_file(nullptr, "KEPT", 1); });
    EXPECT_EQ(result, 6);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].number, 66);
    EXPECT_NE(errors[0].text.find("File too large"), std::string::npos) << errors[0].text;
    EXPECT_EQ(slurp(own / "KEPT"), kept) << "the old file byte for byte";
}

TEST_F(ColourMapWindow, TheSavedDefaultLoadsForItsUser)
{
    if (visual_class() == StaticGray)
        GTEST_SKIP() << "no colour maps on a grey screen";
    const Rgb colours = map0();
    mncmap_mn_save_default_colourmap(nullptr);
    ASSERT_TRUE(fs::exists(own / ".DEFAULT"));
    paint(255, 0, 0);
    ASSERT_EQ(mncmap_mn_save_colourmap_file(nullptr, "REDS", 1), 0);
    ASSERT_EQ(mncmap_mn_load_colourmap_file("REDS"), 0);
    ASSERT_NE(map0(), colours);
    // Another user, then this one again: the default comes back.
    mncmap_mn_set_colourmap_dirs((user + "X").c_str());
    mncmap_mn_set_colourmap_dirs(user.c_str());
    EXPECT_EQ(map0(), colours);
    EXPECT_TRUE(errors.empty());
}

}  // namespace
