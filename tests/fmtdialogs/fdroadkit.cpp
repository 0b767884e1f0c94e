// The road kit of the format dialogs' road tests; see fdroadkit.h.

#include "fdroadkit.h"

#include "dlkit.h"
#include "dytab.h"
#include "mnbld.h"
#include "mngfile.h"
#include "vxtest.h"

#include <X11/keysym.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace fs = std::filesystem;

namespace fdroad {

using namespace dygk;

void start_demo()
{
    // As the launcher sets it: the kinds' images of the installed tree.
    setenv("XBMLANGPATH", (vxtest::install_dir() + "/bitmaps/%N/%B").c_str(), 1);
    wstest::ensure_demo();
    qytest::use_installed_tree();
    start_program();
}

void Road::SetUpTestSuite()
{
    start_demo();
    // The suite's name in lower case tags the scratch folder, so that suites running one after
    // another get folders of their own; a suite named AxesRoad, for example, gets the tag
    // axesroad.
    std::string tag = ::testing::UnitTest::GetInstance()->current_test_suite()->name();
    std::transform(tag.begin(), tag.end(), tag.begin(), [](unsigned char c) { return std::tolower(c); });
    scratch = vxtest::temp_dir(tag);
    // Graph formats are saved below the scratch folder, which is why its etc/graphs is made before
    // the graph directories are set for the user BRASK.
    mnbld_mn_basedir = scratch.string();
    fs::create_directories(scratch / "etc/graphs");
    mngraph_mn_set_graph_dirs("BRASK");
}

void Road::TearDownTestSuite()
{
    // The interpreter is ended before the folder is removed, so nothing it writes lands in a
    // removed tree.
    qymgr_qy_term();
    fs::remove_all(scratch);
}

// The id indexes dlmain_dialogs directly.
DialogRecord *dialog(int id) { return &dlmain_dialogs[static_cast<size_t>(id)]; }
// A null widget counts as not shown, so a dialog never built reads as down.
bool shown(Widget w) { return w && XtIsManaged(w); }
bool up(int id) { return shown(dialog(id)->widget); }

Widget named(int id, const char *path)
{
    Widget w = dl_widget_at(dialog(id)->widget, path);
    // A non-fatal expectation: the caller still gets the null widget and the test goes on.
    EXPECT_NE(w, nullptr) << path;
    return w;
}

void choose_nth(Widget option, const char *button, int n)
{
    // The menu is posted before its pulldown's entry is looked up, so the entry can become
    // viewable before it is clicked.
    vxdl::click(XmOptionButtonGadget(option));
    Widget pulldown = nullptr;
    XtVaGetValues(option, XmNsubMenuId, &pulldown, nullptr);
    Widget item = vxdl::nth(pulldown, button, n);
    ASSERT_NE(item, nullptr) << button << n;
    ASSERT_TRUE(vxdl::wait_viewable(item)) << button << n;
    vxdl::click(item);
    // The option must come to read the same n that was clicked, counted as dlmain_get_option
    // counts.
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_option(option) == n; })) << button << n;
    vxdl::pump_idle();
}

void shift_key(KeySym key)
{
    // The focus goes to the canvas so that the accelerator reaches the program's window and not
    // whatever had the focus.
    XSetInputFocus(dpy(), XtWindow(canvas()), RevertToParent, CurrentTime);
    const unsigned shift = XKeysymToKeycode(dpy(), XK_Shift_L), k = XKeysymToKeycode(dpy(), key);
    // Shift is held across the key's press and release, so that the key's events carry the Shift
    // state.
    XTestFakeKeyEvent(dpy(), shift, True, 0);
    XTestFakeKeyEvent(dpy(), k, True, 0);
    XTestFakeKeyEvent(dpy(), k, False, 0);
    XTestFakeKeyEvent(dpy(), shift, False, 0);
    // A round trip, so that the faked events are in the X server before the caller pumps the
    // program's events.
    XSync(dpy(), False);
}

void open_by_key(int id, KeySym key)
{
    shift_key(key);
    ASSERT_TRUE(vxdl::pump_until([id] { return shown(dialog(id)->widget); })) << "dialog " << id;
    ASSERT_TRUE(vxdl::wait_viewable(dialog(id)->widget));
    // Only dialogs that have a form1 wait for it too.
    if (Widget form = vxdl::at(dialog(id)->widget, "form1")) {
        ASSERT_TRUE(vxdl::wait_viewable(form));
    }
    vxdl::pump_idle();
}

long picture_colour(long pixmap)
{
    // One pixel of the pixmap, at the point 19, 8; -1 when no image can be taken of the drawable.
    XImage *img = XGetImage(dpy(), static_cast<Drawable>(pixmap), 19, 8, 1, 1, AllPlanes, ZPixmap);
    if (!img)
        return -1;
    const unsigned long v = XGetPixel(img, 0, 0);
    XDestroyImage(img);
    return rgb_of(v);
}

int run_query(const char *text)
{
    // The query is waited for, then its data are expected and the current dataset is taken as its
    // result.
    qymgr_qy_query(text, QY_WAIT, QY_FULL, QY_REPORT);
    EXPECT_TRUE(qymgr_qy_returned_data()) << text;
    const int d = dsmgr_ds_current();
    // The dataset counts as shown once the table view has printed it.
    EXPECT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; })) << text;
    return d;
}

void fresh_view()
{
    // Ctrl-T leaves the graph mode first, and the wait makes sure the table view is back before
    // the new view is made.
    if (dygrph_dy_graph_mode()) {
        ctrl_key(XK_t);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() == 0; }));
    }
    mngraph_mn_new_view(0, 1);
    vxdl::pump_idle();
}

GoGraph *as_graph(int dataset)
{
    ctrl_key(XK_g);
    // Both must hold: the graph mode is on and the selected graph's first dataset is this one.
    const bool shown = vxdl::pump_until([dataset] {
        GoGraph *g = dygrph_dy_selected_graph();
        return dygrph_dy_graph_mode() && g && g->first == dataset;
    });
    EXPECT_TRUE(shown) << "a graph of dataset " << dataset;
    return shown ? dygrph_dy_selected_graph() : nullptr;
}

GoGraph *graph_of(const char *text)
{
    fresh_view();
    return as_graph(run_query(text));
}

std::vector<Point> points_of(GoGraph *g, int dataset)
{
    std::vector<Point> out;
    GoTuple t{};
    t.dataset = dataset;
    // The tuple's auto-increment is switched off for the walk, with its setting kept so that it
    // can be restored afterwards.
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    // Each point is read, the walk stops at GT_S_END, and only then is the next point taken;
    // points that are null or lack x or y are skipped.
    for (;; goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        if (!t.null && t.x && t.y)
            out.push_back({*t.x, *t.y});
    }
    goprop_go_tuple_autoinc(was);
    return out;
}

// ---- pictures ------------------------------------------------------------------------------

Box root_box(Widget w)
{
    Widget shell = w;
    // Walks up to the shell, whose window the screen coordinates are taken from.
    while (!XtIsShell(shell))
        shell = XtParent(shell);
    Window child;
    int x = 0, y = 0;
    // The shell's origin in root coordinates.
    XTranslateCoordinates(dpy(), XtWindow(shell), DefaultRootWindow(dpy()), 0, 0, &x, &y, &child);
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    return {x, y, width, height};
}

Picture screen_part(int x, int y, int width, int height)
{
    // The whole root window is grabbed once; a negative colour from it, as beyond the screen,
    // becomes black below.
    const Picture all = dypic::grab(dpy(), DefaultRootWindow(dpy()));
    Picture p;
    p.width = width;
    p.height = height;
    for (int j = 0; j < height; j++)
        for (int i = 0; i < width; i++) {
            const long c = all.at(x + i, y + j);
            // Each colour is split into red, green and blue bytes by its bits 16, 8 and 0;
            // 0x336699, for example, gives 0x33, 0x66 and 0x99.
            for (int s : {16, 8, 0})
                p.rgb.push_back(static_cast<unsigned char>(c < 0 ? 0 : (c >> s) & 255));
        }
    return p;
}

Picture shells_picture(std::initializer_list<Widget> widgets)
{
    vxdl::pump_idle();
    // Left and top start far out so that any shell's position is smaller. Boxes at (10, 20) sized
    // 100 by 50 and at (200, 10) sized 80 by 40 give left 10, top 10, right 280 and bottom 70, a
    // part 270 by 60.
    int left = 1 << 20, top = 1 << 20, right = 0, bottom = 0;
    for (Widget w : widgets) {
        const Box b = root_box(w);
        left = std::min(left, b.x);
        top = std::min(top, b.y);
        right = std::max(right, b.x + b.width);
        bottom = std::max(bottom, b.y + b.height);
    }
    return screen_part(left, top, right - left, bottom - top);
}

void save_dialog_picture(const char *name, std::initializer_list<Widget> widgets, const fs::path &fallback)
{
    const Picture p = shells_picture(widgets);
    const char *dir = getenv("VX_IMAGE_DIR");
    // $VX_IMAGE_DIR/dialogs when that variable is set, else the fallback; the folder is made in
    // either case.
    const fs::path out = dir ? fs::path(dir) / "dialogs" : fallback;
    fs::create_directories(out);
    ASSERT_TRUE(dypic::save_png(p, (out / name).string())) << (out / name);
}

}  // namespace fdroad
