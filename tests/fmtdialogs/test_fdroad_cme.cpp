// The colour-map editor as a user reaches it: the program's display window
// with the installed interpreter and the demo database as BRASK, a line
// graph coloured by the colour map, the Colourmap pane's Edit; on the
// palette cell 5 set by the sliders and cells 10 to 20 dragged and made
// Linear with real pointer input; Close.  The graph shows the new colours
// at once (its pixels probed); Save default writes them entry by entry,
// and the user's default loads them again when the user starts afresh.
// Runs on the 24-bit and the 8-bit PseudoColor server.

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlcme.h"
#include "dlkit.h"
#include "mncmap.h"
#include "mndy.h"

#include <Xm/Scale.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

namespace fs = std::filesystem;

namespace {

using namespace dygk;
using namespace fdroad;

constexpr int CME = 48;

int visual_class()
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy(), XtWindow(canvas()), &a);
    return a.visual->c_class;
}

GList *map_colours() { return gstyle_GGetColourMap(nullptr, 0)->colours; }
long ncolours() { return glist_GGetListLen(map_colours()); }
// A cell as the screen shows it (0xRRGGBB), through the library's X map.
long screen_rgb(long cell)
{
    const GColour *c = gcolour_GGetColour(map_colours(), cell);
    if (c->pixel < 0)
        return -1;
    unsigned char use = static_cast<unsigned char>(gcolmap_GIsPrivateColourMap());
    unsigned long map = 0;
    gcolmap_GColourCells()->CMInfo(dpy(), &use, &map);
    XColor x{};
    x.pixel = static_cast<unsigned long>(c->pixel);
    XQueryColor(dpy(), map ? static_cast<Colormap>(map) : DefaultColormapOfScreen(XtScreen(canvas())), &x);
    return long(x.red >> 8) << 16 | long(x.green >> 8) << 8 | long(x.blue >> 8);
}
// The 8-bit components the palette reads, as the file holds them.
std::vector<std::array<long, 3>> components()
{
    std::vector<std::array<long, 3>> out;
    for (long i = 0; i < ncolours(); i++) {
        long rgb[3], hsv[3];
        gpalette_GColourMapGetPaletteEntry(nullptr, i, rgb, hsv);
        out.push_back({rgb[0], rgb[1], rgb[2]});
    }
    return out;
}
// The pixel values the canvas shows (on the 8-bit server a pixel is a
// cell of the colour map, whose colour the server gives).
std::set<long> canvas_pixels()
{
    vxdl::pump_idle();
    XWindowAttributes a{};
    XGetWindowAttributes(dpy(), XtWindow(canvas()), &a);
    std::set<long> out;
    XImage *im = XGetImage(dpy(), XtWindow(canvas()), 0, 0, static_cast<unsigned>(a.width),
                           static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
    if (!im)
        return out;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            out.insert(static_cast<long>(XGetPixel(im, x, y)));
    XDestroyImage(im);
    return out;
}
long pixel_of(long cell) { return gcolour_GGetColour(map_colours(), cell)->pixel; }
// The server shows the cell's pixel as the library's colour (16-bit
// components, within one step of 8 bits).
bool shows(long cell)
{
    const GColour *c = gcolour_GGetColour(map_colours(), cell);
    const long s = screen_rgb(cell);
    const long want[3] = {c->red >> 8, c->green >> 8, c->blue >> 8};
    for (int i = 0; i < 3; i++)
        if (std::labs(((s >> (16 - 8 * i)) & 255) - want[i]) > 1)
            return false;
    return true;
}

const CmeWidgets &cme() { return dlcme_widgets(); }
Window area() { return XtWindow(cme().area); }

void pointer(long cell)
{
    Window child;
    int rx, ry;
    XTranslateCoordinates(dpy(), area(), DefaultRootWindow(dpy()), int(24 * (cell % 16) + 12),
                          int(24 * (cell / 16) + 12), &rx, &ry, &child);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
void button(bool down)
{
    XTestFakeButtonEvent(dpy(), 1, down ? True : False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}

TEST(ColourMapEditorRoad, EditsShowAtOnceAndSaveAsTheDefault)
{
    start_demo();
    if (visual_class() == StaticGray || visual_class() == GrayScale)
        GTEST_SKIP() << "the Colourmap pane is grey on a grey screen";
    const std::string user = "CMEROAD" + std::to_string(visual_class());
    mncmap_mn_set_colourmap_dirs(user.c_str());
    const fs::path own = mncmap_own_dir();
    fs::create_directories(own.parent_path());
    ErrorBoxes boxes;

    GoGraph *graph = as_graph(run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"));
    ASSERT_NE(graph, nullptr);
    int colour = -1;
    goprop_go_set_property(graph, GP_COLOUR, 0, &colour);
    dymain_dy_refresh_display();
    vxdl::pump_idle();

    // The cells whose pixels the line shows, by pixels only one cell has.
    const std::set<long> seen = canvas_pixels();
    std::map<long, int> owners;
    for (long i = 0; i < ncolours(); i++)
        owners[pixel_of(i)]++;
    std::set<long> used;
    for (long i = 0; i < ncolours(); i++)
        if (owners[pixel_of(i)] == 1 && seen.count(pixel_of(i)))
            used.insert(i);
    ASSERT_FALSE(used.empty()) << "a line coloured by the map";

    // Colourmap > Edit.
    ASSERT_TRUE(XtIsSensitive(cmap_edit_cmap_b));
    XtCallCallbacks(cmap_edit_cmap_b, XmNactivateCallback, nullptr);
    ASSERT_TRUE(vxdl::pump_until([] { return cme().area && XtIsRealized(cme().area) && dlcme_has_canvas(); }));
    ASSERT_TRUE(vxdl::wait_viewable(cme().area));
    // The palette's bindings as the application defaults give them (the
    // test process reads no resource files).
    const char *src = getenv("VX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(vxtest::override_translations(cme().area, std::string(src) + "/data/app-defaults/Vostrelane",
                                              "vostrelane.displayShell.cme_popup.cme.form1.frame1.cmapA.translations",
                                              "Vostrelane.TopLevelShell.XmDialogShell.XmSelectionBox.XmForm.XmFrame."
                                              "XmDrawingArea.Translations"));
    EXPECT_TRUE(vxdl::raise(XtParent(dlmain_dialogs[CME].widget)));
    vxdl::pump_idle();
    const fs::path copy = dlcme_temp_path();
    EXPECT_TRUE(fs::exists(copy));

    // Cell 5 by the sliders: red, green and blue as the user drags them.
    pointer(5);
    button(true);
    button(false);
    ASSERT_EQ(dlcme_selection().start, 5);
    const int set5[3] = {200, 17, 99};
    for (int i = 0; i < 3; i++) {
        XmScaleSetValue(cme().sliders[i], set5[i]);
        XmScaleCallbackStruct cb{};
        cb.reason = XmCR_VALUE_CHANGED;
        cb.value = set5[i];
        XtCallCallbacks(cme().sliders[i], XmNvalueChangedCallback, &cb);
    }
    // 10 to 20 dragged, then Linear.
    pointer(10);
    button(true);
    pointer(15);
    pointer(20);
    button(false);
    ASSERT_EQ(dlcme_selection().end, 20);
    vxdl::click(cme().actions[2]);
    vxdl::click(dl_box_button(dlmain_dialogs[CME].widget, XmDIALOG_CANCEL_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(dlmain_dialogs[CME].widget); }));
    EXPECT_FALSE(fs::exists(copy));

    const auto edited = components();
    EXPECT_EQ(edited[5], (std::array<long, 3>{200, 17, 99}));
    // The line shows each of its cells' new colours, without a redraw asked.
    const std::set<long> now = canvas_pixels();
    int changed = 0;
    for (long i : used) {
        EXPECT_TRUE(now.count(pixel_of(i)) && shows(i)) << "cell " << i;
        changed += i == 5 || (i > 10 && i < 20);
    }
    EXPECT_GT(changed, 0) << "the line runs through edited cells";

    // Colourmap > Save default: the file holds the colours, entry by entry.
    XtCallCallbacks(cmap_save_default_cmap_b, XmNactivateCallback, nullptr);
    vxdl::pump_idle();
    const fs::path def = own / ".DEFAULT";
    ASSERT_TRUE(fs::exists(def));
    std::ifstream f(def);
    std::stringstream text;
    text << f.rdbuf();
    const std::string s = text.str();
    const std::regex entry(R"(colour : (\d+)\s*\{\s*red :\s*(\d+)\s*green :\s*(\d+)\s*blue :\s*(\d+))");
    long n = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), entry); it != std::sregex_iterator(); ++it, ++n) {
        const long i = std::stol((*it)[1]);
        ASSERT_EQ(i, n);
        EXPECT_EQ((std::array<long, 3>{std::stol((*it)[2]), std::stol((*it)[3]), std::stol((*it)[4])}), edited[i])
            << "entry " << i;
    }
    EXPECT_EQ(n, ncolours());

    // A fresh start for the user loads the default: another user first,
    // the map changed, then the user again.
    mncmap_mn_set_colourmap_dirs((user + "X").c_str());
    for (long i = 0; i < ncolours(); i++) {
        const long grey[3] = {50, 50, 50};
        long out[3];
        gpalette_GColourMapSetPaletteEntry(graph->canvas, i, 0, grey, out);
    }
    mncmap_mn_set_colourmap_dirs(user.c_str());
    EXPECT_EQ(components(), edited);
    dymain_dy_refresh_display();
    const std::set<long> again = canvas_pixels();
    for (long i : used)
        EXPECT_TRUE(again.count(pixel_of(i)) && shows(i)) << "cell " << i << " after loading";
    EXPECT_TRUE(boxes.texts.empty()) << (boxes.texts.empty() ? "" : boxes.texts.front());
    fs::remove(def);
    fs::remove_all(own);
    qymgr_qy_term();
}

}  // namespace
