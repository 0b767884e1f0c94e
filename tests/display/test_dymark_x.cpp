// Data-point markers in the program's display window, on the test X server,
// with the installed interpreter and the demo database: a day's revenue
// over a year drawn as a line graph; Marker 1 through the Select pane and
// by its accelerator, the keys moving the markers through XTest, the values
// the read-out receives, the window's pixels at the markers and back, Set
// marker at a point's pixels, a kind without data markers, and a stand-in
// read-out dialog placed at the Cursor item the first time, also with the
// window moved and the menu never posted there.  The picture of
// the graph with both markers is saved (into $VX_IMAGE_DIR when set).

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymark.h"
#include "dymsgs.h"
#include "gomarker.h"
#include "mndy.h"
#include "mngraph.h"
#include "mnsel.h"

#include <Xm/Form.h>
#include <Xm/ToggleBG.h>
#include <X11/XKBlib.h>

#include <cmath>
#include <filesystem>

namespace {

using namespace dygk;

const char *const QUERY = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";

// The read-out dialog's stand-in in slot 50: where it was asked to show.
struct Shown {
    int x, y, mode, purpose;
};
std::vector<Shown> shown;
const void *filled_with = nullptr;

void install_readout_dialog()
{
    DialogRecord &r = dlmain_dialogs[DL_MARKER_VALUES];
    r.widget = XmCreateFormDialog(displevel, const_cast<char *>("markerValues"), nullptr, 0);
    r.popup = [](DialogRecord *rec, int x, int y, int mode, int purpose) {
        shown.push_back({x, y, mode, purpose});
        XtManageChild(rec->widget);
        return 0;
    };
    r.popdown = [](DialogRecord *rec) {
        XtUnmanageChild(rec->widget);
        return 0;
    };
    r.setval = [](DialogRecord *, void *value) {
        filled_with = value;
        return 0;
    };
}

// Ctrl+Shift and a key (the markers' accelerators), or a key alone, with
// the keyboard focus in the canvas.
void keys(std::initializer_list<KeySym> held, KeySym key)
{
    XSetInputFocus(dpy(), XtWindow(canvas()), RevertToParent, CurrentTime);
    for (KeySym k : held)
        XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), k), True, 0);
    const unsigned code = XKeysymToKeycode(dpy(), key);
    XTestFakeKeyEvent(dpy(), code, True, 0);
    XTestFakeKeyEvent(dpy(), code, False, 0);
    for (auto k = std::rbegin(held); k != std::rend(held); ++k)
        XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), *k), False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
void accelerator(KeySym key) { keys({XK_Control_L, XK_Shift_L}, key); }
void key(KeySym k) { keys({}, k); }

uint64_t state()
{
    uint64_t w = 0;
    dymark_dy_get_selstate(&w);
    return w;
}

// The row a marker stands on, or -1.
int row_of(const std::vector<Point> &pts, int marker)
{
    const GoMarker *m = gomarker_go_marker(marker, 0);
    if (!m || !m->shown || m->dataset < 0)
        return -1;
    for (size_t i = 0; i < pts.size(); i++)
        if (pts[i].x == *m->x && pts[i].y == *m->y)
            return static_cast<int>(i);
    return -1;
}

// The read-out entry of a marker on the first dataset holds the texts the
// graph's class gives for the row's values.
void expect_readout(const char *step, GoGraph *g, const Point &p, int marker)
{
    SCOPED_TRACE(step);
    double v[3] = {p.x, p.y, 0};
    GoReadout r{0, 0, 0, v};
    char xt[GO_LABEL_TEXT + 1] = {}, yt[GO_LABEL_TEXT + 1] = {}, zt[GO_LABEL_TEXT + 1] = {};
    ASSERT_TRUE(gomain_go_class(g)->output(g, &r, g->first, xt, yt, zt));
    const MarkerEntry &e = mnsel_marker_value()->entry[marker][0];
    EXPECT_EQ(e.set, 1);
    EXPECT_EQ(std::string(e.label), std::string(xt).substr(0, 60));
    EXPECT_EQ(std::string(e.value), std::string(yt).substr(0, 60));
    EXPECT_NE(std::string(e.value), "");
}

// Pixels that differ between two pictures: within `r` of (x, y), and
// anywhere else.
void differences(const Picture &a, const Picture &b, std::array<int, 2> at, int r, int &near_it, int &elsewhere)
{
    near_it = elsewhere = 0;
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++)
            if (a.at(x, y) != b.at(x, y)) {
                if (std::abs(x - at[0]) <= r && std::abs(y - at[1]) <= r)
                    near_it++;
                else
                    elsewhere++;
            }
}

class MarkerWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
        install_readout_dialog();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
};

GoGraph *graph = nullptr;
std::vector<Point> pts;

TEST_F(MarkerWindow, MarkersThroughThePaneTheAcceleratorsAndTheKeys)
{
    qymgr_qy_query(QUERY, QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int ds = dsmgr_ds_current();
    ASSERT_EQ(dsmgr_ds_rows(ds), 731);
    ASSERT_TRUE(vxdl::pump_until([&] { return dsmgr_ds_printed(ds) != 0; }));
    ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
    graph = dygrph_dy_selected_graph();
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(graph->kind, 0);
    pts = points_of(graph);
    ASSERT_EQ(pts.size(), 731u);
    EXPECT_FALSE(XtIsSensitive(marker_enable2_t)) << "Marker 2 only once Marker 1 is on";
    const Picture before = shot();

    // Marker 1 through the Select pane: the read-out dialog shows at the
    // Cursor item, asked as a first showing (purpose 3).
    vxdl::click(select_c);
    vxdl::click(select_marker_b);
    vxdl::click(marker_enable1_t);
    ASSERT_TRUE(vxdl::pump_until([] { return (state() & DY_SEL_FIRST) != 0; }));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(marker_enable1_t));
    EXPECT_TRUE(XtIsSensitive(marker_enable2_t));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].purpose, 3);
    Position gx = 0, gy = 0, cx = 0, cy = 0;
    XtVaGetValues(select_cursor_b, XmNx, &gx, XmNy, &gy, nullptr);
    XtTranslateCoords(XtParent(select_cursor_b), gx, gy, &cx, &cy);
    EXPECT_EQ(shown[0].x, cx);
    EXPECT_EQ(shown[0].y, cy);
    EXPECT_EQ(shown[0].mode, 3) << "placed at the item";
    EXPECT_EQ(filled_with, mnsel_marker_value());
    EXPECT_EQ(row_of(pts, 0), 0);
    expect_readout("marker 1 on", graph, pts[0], 0);

    // The keys: Right, Next (a page), End (Shift+Home).
    struct Move {
        const char *what;
        std::initializer_list<KeySym> held;
        KeySym key;
        int marker;  // that moves
        int row;     // -1: beyond the second row, checked below
    } moves[] = {
        {"Right", {}, XK_Right, 0, 1},
        {"Next", {}, XK_Next, 0, -1},
        {"End", {XK_Shift_L}, XK_Home, 0, 730},
    };
    std::array<int, 2> at{};
    int near_it = 0, elsewhere = 0;
    for (const Move &m : moves) {
        keys(m.held, m.key);
        if (m.key == XK_Next) {
            // Inside the plot: the pixels change at the marker only.
            const int row = row_of(pts, 0);
            ASSERT_GE(row, 0);
            at = pixel_of(graph, pts[static_cast<size_t>(row)]);
            differences(before, shot(), at, 8, near_it, elsewhere);
            EXPECT_GT(near_it, 4) << "the marker at " << at[0] << "," << at[1];
            EXPECT_EQ(elsewhere, 0);
        }
        const int row = row_of(pts, m.marker);
        if (m.row >= 0) {
            EXPECT_EQ(row, m.row) << m.what;
        } else {
            EXPECT_GT(row, 1) << m.what;
        }
        ASSERT_GE(row, 0) << m.what;
        expect_readout(m.what, graph, pts[static_cast<size_t>(row)], m.marker);
    }

    // Marker 2 by its accelerator stands where marker 1 is and takes the
    // focus; Home moves it, Tab gives the focus back, Left moves marker 1.
    accelerator(XK_2);
    ASSERT_TRUE(vxdl::pump_until([] { return (state() & DY_SEL_SECOND) != 0; }));
    EXPECT_TRUE(XmToggleButtonGadgetGetState(marker_enable2_t));
    EXPECT_EQ(row_of(pts, 1), 730);
    key(XK_Home);
    EXPECT_EQ(row_of(pts, 1), 0);
    key(XK_Tab);
    key(XK_Left);
    EXPECT_EQ(row_of(pts, 0), 729);
    EXPECT_EQ(row_of(pts, 1), 0);
    expect_readout("marker 1 after Tab and Left", graph, pts[729], 0);
    expect_readout("marker 2 after Home", graph, pts[0], 1);
    // Both markers a few days into the year, for the picture.
    key(XK_Tab);
    for (int i = 0; i < 40; i++)
        key(XK_Right);
    key(XK_Tab);
    key(XK_Home);
    for (int i = 0; i < 200; i++)
        dymark_graph_action("marker_right");
    EXPECT_EQ(row_of(pts, 0), 200);
    EXPECT_EQ(row_of(pts, 1), 40);
    const char *dir = getenv("VX_IMAGE_DIR");
    const std::string path = dir ? std::string(dir) + "/markers.png" : vxtest::temp_dir("dymark") + "/markers.png";
    Picture window = dypic::grab(dpy(), XtWindow(displevel));
    ASSERT_TRUE(dypic::save_png(window, path)) << path;
    if (!dir)
        std::filesystem::remove_all(std::filesystem::path(path).parent_path());

    // Marker 1 off by its accelerator: both go, and the window is as it was.
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return state() == 0; }));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(marker_enable1_t));
    EXPECT_FALSE(XmToggleButtonGadgetGetState(marker_enable2_t));
    EXPECT_FALSE(XtIsSensitive(marker_enable2_t));
    EXPECT_FALSE(XtIsManaged(dlmain_dialogs[DL_MARKER_VALUES].widget)) << "the read-out taken down";
    EXPECT_EQ(mnsel_marker_value()->entry[0][0].set, 0);
    const Picture off = shot();
    differences(before, off, at, 8, near_it, elsewhere);
    EXPECT_EQ(near_it + elsewhere, 0) << "the pixels come back exactly";

    // On again by the accelerator: the read-out where the toolkit puts it.
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return (state() & DY_SEL_FIRST) != 0; }));
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].purpose, 4);
    EXPECT_EQ(shown[1].mode, 0) << "default placement";
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return state() == 0; }));
}

// The root place of a menu item while its menu is posted.
bool posted_place(Widget item, int &x, int &y)
{
    Widget pane = XtParent(item);
    if (!vxdl::pump_until([&] {
            XWindowAttributes a{};
            return XtIsRealized(pane) && XGetWindowAttributes(dpy(), XtWindow(pane), &a) &&
                   a.map_state == IsViewable;
        }))
        return false;
    Position gx = 0, gy = 0;
    XtVaGetValues(item, XmNx, &gx, XmNy, &gy, nullptr);
    Window child = 0;
    return XTranslateCoordinates(dpy(), XtWindow(pane), DefaultRootWindow(dpy()), gx, gy, &x, &y, &child);
}

// Shown first by its accelerator, the Select menu never posted where the
// window now stands (it was, before the window moved), the read-out is
// asked for at the Cursor item as it stands when the menu is posted there.
TEST_F(MarkerWindow, ReadoutFirstShownAtTheItemOfTheMenuWhereTheWindowStands)
{
    ASSERT_NE(graph, nullptr);
    ASSERT_EQ(state(), 0u);
    Window child = 0;
    int wx = 0, wy = 0;
    XTranslateCoordinates(dpy(), XtWindow(displevel), DefaultRootWindow(dpy()), 0, 0, &wx, &wy, &child);
    struct Place {
        int x, y;
    } places[] = {{wx + 97, wy + 61}, {wx, wy}};
    for (const Place &p : places) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        XMoveWindow(dpy(), XtWindow(displevel), p.x, p.y);
        ASSERT_TRUE(vxdl::pump_until([&] {
            int x = 0, y = 0;
            XTranslateCoordinates(dpy(), XtWindow(displevel), DefaultRootWindow(dpy()), 0, 0, &x, &y, &child);
            return x == p.x && y == p.y;
        }));
        mnsel_reset();
        const size_t before = shown.size();
        accelerator(XK_1);
        ASSERT_TRUE(vxdl::pump_until([] { return (state() & DY_SEL_FIRST) != 0; }));
        ASSERT_EQ(shown.size(), before + 1);
        EXPECT_EQ(shown.back().mode, 3);
        EXPECT_EQ(shown.back().purpose, 3);
        // The menu posted: its Cursor item stands where the read-out was asked.
        vxdl::click(select_c);
        int ix = 0, iy = 0;
        ASSERT_TRUE(posted_place(select_cursor_b, ix, iy));
        EXPECT_EQ(shown.back().x, ix);
        EXPECT_EQ(shown.back().y, iy);
        key(XK_Escape);
        vxdl::pump_until([] {
            XWindowAttributes a{};
            return !XGetWindowAttributes(dpy(), XtWindow(XtParent(select_cursor_b)), &a) ||
                   a.map_state != IsViewable;
        });
        accelerator(XK_1);
        ASSERT_TRUE(vxdl::pump_until([] { return state() == 0; }));
    }
}

TEST_F(MarkerWindow, SetMarkerAtAPointsPixelsPicksThatRow)
{
    ASSERT_NE(graph, nullptr);
    // A day that stands apart from both neighbours (a weekend's drop), so
    // that its pixel is nearest to it alone.
    size_t k = 0;
    double best = 0;
    for (size_t i = 100; i + 1 < pts.size() && i < 600; i++) {
        const double d = std::min(std::abs(pts[i].y - pts[i - 1].y), std::abs(pts[i].y - pts[i + 1].y));
        if (d > best) {
            best = d;
            k = i;
        }
    }
    ASSERT_GT(k, 0u);
    const std::array<int, 2> at = pixel_of(graph, pts[k]);
    // Set marker by its accelerator switches the markers on and waits for
    // points.  The click is sent once the program waits for it (the read-out
    // of the markers it has just switched on deals with pending input), and
    // a key ends the waiting once the marker has moved.
    static std::array<int, 2> target;
    static size_t wanted;
    static int ticks, stage;
    target = at;
    wanted = k;
    ticks = stage = 0;
    struct Feeder {
        static void tick(XtPointer, XtIntervalId *)
        {
            ticks++;
            if (stage == 0 && (state() & DY_SEL_ENABLED)) {
                pointer_to(target[0], target[1]);
                XTestFakeButtonEvent(dpy(), 1, True, 0);
                XTestFakeButtonEvent(dpy(), 1, False, 0);
                XFlush(dpy());
                stage = 1;
            } else if (stage == 1 && (row_of(pts, 0) == static_cast<int>(wanted) || ticks > 2000)) {
                // (the bound keeps a failure from waiting for ever)
                XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), XK_Escape), True, 0);
                XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), XK_Escape), False, 0);
                XFlush(dpy());
                stage = 2;
                return;
            }
            XtAppAddTimeOut(vxdl::app().context, 5, tick, nullptr);
        }
    };
    XtAppAddTimeOut(vxdl::app().context, 5, Feeder::tick, nullptr);
    accelerator(XK_m);
    ASSERT_TRUE(vxdl::pump_until([] { return stage == 2; }));
    vxdl::pump_idle();
    EXPECT_EQ(row_of(pts, 0), static_cast<int>(k)) << "the row of the point clicked";
    EXPECT_TRUE(XmToggleButtonGadgetGetState(marker_enable1_t));
    expect_readout("set at a point", graph, pts[k], 0);
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return state() == 0; }));
}

TEST_F(MarkerWindow, AKindWithoutDataMarkersSaysSoAndResetsTheMenu)
{
    ASSERT_NE(graph, nullptr);
    // A test kind: the line graph's class without data markers.
    constexpr int K_PLAIN = 27;
    static GoClass plain;
    plain = *gomain_graph_class[0];
    plain.kind = K_PLAIN;
    plain.modes = 1;
    gomain_graph_class[K_PLAIN] = &plain;
    graph->format->graphtype = K_PLAIN;
    int changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &changed), 1);
    ErrorBoxes boxes;
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([&] { return !boxes.texts.empty(); }));
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], vx_msgf(adata.catd, DY_NO_DATA_MARKERS));
    EXPECT_EQ(state(), 0u);
    EXPECT_FALSE(XmToggleButtonGadgetGetState(marker_enable1_t)) << "the menu reset";
    EXPECT_FALSE(XtIsSensitive(marker_enable2_t));
    // Keys with the markers off do nothing.
    key(XK_Right);
    EXPECT_EQ(state(), 0u);
    graph->format->graphtype = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &changed), 1);
    gomain_graph_class[K_PLAIN] = nullptr;
}

}  // namespace

namespace {

// The bells the X server rings, whoever asks: its keyboard extension's
// notices, on a connection of their own.  Each count waits for the
// program's requests to be done first.
class Bells {
public:
    Bells()
    {
        d_ = XOpenDisplay(DisplayString(dpy()));
        int op = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!d_ || !XkbQueryExtension(d_, &op, &base_, &error, &major, &minor))
            return;
        XkbSelectEvents(d_, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(d_, False);
        ok_ = true;
    }
    ~Bells()
    {
        if (d_)
            XCloseDisplay(d_);
    }
    bool ok() const { return ok_; }
    // The bells since the last count.
    int count()
    {
        XSync(dpy(), False);
        XSync(d_, False);
        int n = 0;
        while (XPending(d_)) {
            XEvent e;
            XNextEvent(d_, &e);
            if (e.type == base_ && reinterpret_cast<XkbEvent *>(&e)->any.xkb_type == XkbBellNotify)
                n++;
        }
        return n;
    }

private:
    Display *d_ = nullptr;
    int base_ = 0;
    bool ok_ = false;
};

// A graph of twenty datasets (the read-out dialog holds eight), then a
// graph without data and no graph at all, through the markers' keys: the
// bell rings where a move cannot be made, and nothing else happens.
TEST_F(MarkerWindow, TwentyDatasetsNoDataAndNoGraph)
{
    ASSERT_NE(graph, nullptr);
    Bells bells;
    ASSERT_TRUE(bells.ok());
    // The data shown kept with the graph (the Graph menu's Keep), and the
    // query run again: nineteen times.
    for (int k = 1; k < 20; k++) {
        mngraph_mn_keep_dataset(nullptr);
        qymgr_qy_query(QUERY, QY_WAIT, QY_FULL, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        ASSERT_TRUE(vxdl::pump_until([k] { return graph->last - graph->first == k; }));
    }
    vxdl::pump_idle();
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return (state() & DY_SEL_FIRST) != 0; }));
    key(XK_Right);
    for (int slot = 0; slot < 20; slot++) {
        SCOPED_TRACE(slot);
        const GoMarker *m = gomarker_go_marker(0, slot);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->dataset, graph->first + slot);
        EXPECT_EQ(*m->x, pts[1].x) << "each on its dataset's second row";
    }
    for (int slot = 0; slot < 8; slot++)
        EXPECT_EQ(mnsel_marker_value()->entry[0][slot].set, 1) << slot;
    expect_readout("twenty datasets", graph, pts[1], 0);
    EXPECT_EQ(bells.count(), 0);
    key(XK_Left);
    EXPECT_EQ(bells.count(), 0);
    key(XK_Left);
    EXPECT_EQ(bells.count(), 1) << "no row before the first";
    EXPECT_EQ(row_of(pts, 0), 0);
    accelerator(XK_1);
    ASSERT_TRUE(vxdl::pump_until([] { return state() == 0; }));

    // A graph without data, selected: the markers are made for nothing
    // there, so drawing them rings, and so does every key.
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int corner[4] = {10, 10, cw / 3, ch / 3};
    GoGraph *empty = dygrph_dy_new_graph(0, 0, 1, corner);
    ASSERT_NE(empty, nullptr);
    ASSERT_EQ(dygraph_dy_select_graph(empty, 1), 1);
    vxdl::pump_idle();
    bells.count();
    struct Step {
        const char *what;
        std::initializer_list<KeySym> held;
        KeySym key;
        uint64_t state;
        int bells;
    };
    const Step steps[] = {
        {"Marker 1 on", {XK_Control_L, XK_Shift_L}, XK_1, DY_SEL_ENABLED | DY_SEL_FIRST, 1},
        {"Right", {}, XK_Right, DY_SEL_ENABLED | DY_SEL_FIRST, 2},
        {"End", {XK_Shift_L}, XK_Home, DY_SEL_ENABLED | DY_SEL_FIRST, 2},
        {"Marker 1 off", {XK_Control_L, XK_Shift_L}, XK_1, 0, 0},
        {"Right with the markers off", {}, XK_Right, 0, 0},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        keys(s.held, s.key);
        EXPECT_EQ(state(), s.state);
        EXPECT_EQ(bells.count(), s.bells);
    }
    // No graph at all.
    dygrph_dy_clear_graph(1, 0);
    vxdl::pump_idle();
    bells.count();
    for (const Step &s : steps) {
        SCOPED_TRACE(std::string("no graph: ") + s.what);
        keys(s.held, s.key);
        EXPECT_EQ(state(), s.state);
        EXPECT_EQ(bells.count(), s.bells);
    }
    graph = nullptr;
}

}  // namespace
