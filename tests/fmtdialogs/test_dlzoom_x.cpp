// The zoom and pan dialog in the program's display window on the test X
// server, with the installed interpreter and the demo database: a year of
// one department's revenue as a line graph, the dialog opened by its
// accelerator, limits typed and buttons clicked through XTest.  It saves
// the picture of the dialog over the zoomed graph
// (docs/images/dialogs/zoom.png, into $VX_IMAGE_DIR when set).

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dlkit.h"
#include "dlzoom.h"
#include "dymsgs.h"
#include "dyzoom.h"
#include "vxtest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

constexpr int ZOOM = 55;

DialogRecord *dialog() { return &dlmain_dialogs[ZOOM]; }
const DlzoomWidgets &widgets() { return dlzoom_widgets(); }
bool shown(Widget w) { return w && XtIsManaged(w); }

std::string number(double v)
{
    char buf[64];
    snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

double read(const std::string &t)
{
    double v = 0;
    EXPECT_TRUE(dlzoom_read_limit(t.c_str(), &v)) << t;
    return v;
}

// The four fields' texts: x lower, x upper, y lower, y upper.
std::vector<std::string> fields()
{
    std::vector<std::string> out;
    for (Widget f : widgets().fields)
        out.push_back(vxdl::text(f));
    return out;
}

// What the fields should show for the selected graph's zoom window: the
// display window's limit texts where they read as numbers (the revenue),
// the values themselves where they do not (the dates of the x axis).
std::vector<std::string> limits()
{
    char t[4][80] = {};
    GoZoomWindow w{};
    if (!dyzoom_dy_zoom_box(&w) || !dyzoom_dy_get_zoom_limits(t[0], t[1], t[2], t[3]))
        return {"", "", "", ""};
    return {dlzoom_limit_text(t[0], w.xmin), dlzoom_limit_text(t[1], w.xmax), dlzoom_limit_text(t[2], w.ymin),
            dlzoom_limit_text(t[3], w.ymax)};
}

// Which of pop, unzoom and the four pans can be used.
std::vector<bool> zoom_buttons_sensitive()
{
    const DlzoomWidgets &w = widgets();
    std::vector<bool> out;
    for (Widget b : {w.pop, w.unzoom, w.pan[0], w.pan[1], w.pan[2], w.pan[3]})
        out.push_back(XtIsSensitive(b));
    return out;
}

// The far end of a rubber band, sent once the band holds the server.
int band_x = 0, band_y = 0;
void send_band_end()
{
    pointer_to(band_x, band_y);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XFlush(dpy());
}

// The press of a rubber band from a timer while the view waits for it.
void press_later(int x, int y)
{
    struct At {
        int x, y;
    };
    static At at;
    at = {x, y};
    XtAppAddTimeOut(vxdl::app().context, 5, [](XtPointer, XtIntervalId *) {
        pointer_to(at.x, at.y);
        XTestFakeButtonEvent(dpy(), 1, True, 0);
        XSync(dpy(), False);
    }, nullptr);
}

// The graph's world as the zoom clips to it: x left, right, y bottom, top.
struct World {
    double left, right, bottom, top;
};
World world_of(GoGraph *g)
{
    const double *a = g->canvas->modes.axisbox;
    return {std::min(a[0], a[3]), std::max(a[0], a[3]), std::min(a[1], a[4]), std::max(a[1], a[4])};
}

// A window of the world: the share [from, to] of each extent, as typed texts.
struct Typed {
    std::string xlo, xhi, ylo, yhi;
    GoZoomWindow window() const { return {read(yhi), read(ylo), read(xhi), read(xlo), 0, 0}; }
};
Typed share(const World &w, double from, double to)
{
    const double dx = w.right - w.left, dy = w.top - w.bottom;
    return {number(w.left + dx * from), number(w.left + dx * to), number(w.bottom + dy * from),
            number(w.bottom + dy * to)};
}

void type_limits(const std::string &xlo, const std::string &xhi, const std::string &ylo, const std::string &yhi)
{
    const std::string texts[4] = {xlo, xhi, ylo, yhi};
    for (int i = 0; i < 4; i++)
        vxdl::retype(widgets().fields[i], texts[i]);
}

void expect_window(GoGraph *g, const GoZoomWindow &w, const char *what)
{
    ASSERT_TRUE(g->zoomed) << what;
    EXPECT_DOUBLE_EQ(g->zoom->xmin, w.xmin) << what;
    EXPECT_DOUBLE_EQ(g->zoom->xmax, w.xmax) << what;
    EXPECT_DOUBLE_EQ(g->zoom->ymin, w.ymin) << what;
    EXPECT_DOUBLE_EQ(g->zoom->ymax, w.ymax) << what;
}

class ZoomDialog : public ::testing::Test {
protected:
    static inline GoGraph *graph = nullptr;
    static inline Picture whole;
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
        dy_hooks.band_started = send_band_end;
        qymgr_qy_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL,
                       QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        const int d = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        graph = dygrph_dy_selected_graph();
        ASSERT_NE(graph, nullptr);
        whole = shot();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
    void SetUp() override
    {
        ASSERT_NE(graph, nullptr);
        ASSERT_TRUE(dlmain_dialog_exists(dialog())) << "slot 55 filled at start-up";
        dyzoom_dy_unzoom_graph(1);
        vxdl::pump_idle();
        ASSERT_FALSE(graph->zoomed);
    }
    void TearDown() override
    {
        if (shown(dialog()->widget))
            dialog()->popdown(dialog());
        vxdl::cancel_pending();
    }
    // View > Zoom tool by its accelerator.
    static void open()
    {
        ctrl_key(XK_o);
        ASSERT_TRUE(vxdl::pump_until([] { return shown(dialog()->widget); }));
        ASSERT_TRUE(vxdl::wait_viewable(widgets().fields[0]));
        vxdl::pump_idle();
    }
    static void click(Widget b)
    {
        vxdl::click(b);
        vxdl::pump_idle();
    }
};

TEST_F(ZoomDialog, NothingZoomedLeavesEmptyFieldsAndOnlyTheZoomButtons)
{
    open();
    EXPECT_EQ(vxdl::shell_title(dialog()->widget), dl_text(ZOOM, 1));
    EXPECT_EQ(fields(), std::vector<std::string>(4, ""));
    EXPECT_TRUE(XtIsSensitive(widgets().setzoom));
    EXPECT_TRUE(XtIsSensitive(widgets().zoom));
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, false));
    // Only Close and Help in the button row.
    EXPECT_FALSE(XtIsManaged(dl_box_button(dialog()->widget, XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsManaged(dl_box_button(dialog()->widget, XmDIALOG_APPLY_BUTTON)));
    EXPECT_TRUE(XtIsManaged(dl_box_button(dialog()->widget, XmDIALOG_CANCEL_BUTTON)));
    // Close takes it down, and so does the window manager's close.
    vxdl::press_box(dialog()->widget, XmDIALOG_CANCEL_BUTTON);
    EXPECT_TRUE(vxdl::pump_until([] { return !shown(dialog()->widget); }));
    open();
    vxdl::wm_close(dialog()->widget);
    EXPECT_TRUE(vxdl::pump_until([] { return !shown(dialog()->widget); }));
    EXPECT_FALSE(graph->zoomed);
}

TEST_F(ZoomDialog, LimitsTypedInEitherOrderZoomToTheSameWindow)
{
    ErrorBoxes errors;
    open();
    const Typed t = share(world_of(graph), 0.25, 0.6);
    const GoZoomWindow want = t.window();

    // High before low in both rows.
    type_limits(t.xhi, t.xlo, t.yhi, t.ylo);
    click(widgets().setzoom);
    expect_window(graph, want, "reversed");
    const Picture reversed = shot();
    EXPECT_FALSE(reversed.rgb == whole.rgb);
    EXPECT_EQ(fields(), limits()) << "the fields show the new window";
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, true));
    // The x axis labels its limits as dates; the fields hold numbers that
    // Set zoom reads back to the same window.
    char label[80] = "";
    ASSERT_EQ(dyzoom_dy_get_zoom_limits(label, nullptr, nullptr, nullptr), 1);
    double v = 0;
    EXPECT_FALSE(dlzoom_read_limit(label, &v)) << label;
    EXPECT_EQ(fields()[0], number(want.xmin));
    const int bells = vxdl::bells();
    click(widgets().setzoom);
    EXPECT_EQ(vxdl::bells(), bells);
    expect_window(graph, want, "the fields as shown");

    // Unzoomed, then the same limits in order: the same picture.
    click(widgets().unzoom);
    ASSERT_FALSE(graph->zoomed);
    EXPECT_TRUE(shot().rgb == whole.rgb);
    type_limits(t.xlo, t.xhi, t.ylo, t.yhi);
    click(widgets().setzoom);
    expect_window(graph, want, "in order");
    EXPECT_TRUE(shot().rgb == reversed.rgb) << "the same picture as the reversed limits";
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];

    // The picture: the dialog beside the zoomed graph.
    if (const char *dir = getenv("VX_IMAGE_DIR")) {
        Widget shell = XtParent(dialog()->widget);
        int gx = 0, gy = 0;
        root_of(0, 0, gx, gy);
        Dimension cw = 0, ch = 0, dw = 0, dh = 0;
        XtVaGetValues(canvas(), XmNwidth, &cw, XmNheight, &ch, nullptr);
        XtVaSetValues(shell, XmNx, gx + cw + 8, XmNy, gy, nullptr);
        ASSERT_TRUE(vxdl::pump_until([&] {
            Position x = 0;
            XtVaGetValues(shell, XmNx, &x, nullptr);
            return x == gx + cw + 8;
        }));
        vxdl::pump_idle();
        XtVaGetValues(shell, XmNwidth, &dw, XmNheight, &dh, nullptr);
        const Picture all = dypic::grab(dpy(), DefaultRootWindow(dpy()));
        Picture p;
        p.width = cw + 8 + dw;
        p.height = std::max<int>(ch, dh);
        for (int j = 0; j < p.height; j++)
            for (int i = 0; i < p.width; i++) {
                const long c = all.at(gx + i, gy + j);
                for (int sh : {16, 8, 0})
                    p.rgb.push_back(static_cast<unsigned char>(c < 0 ? 0 : (c >> sh) & 255));
            }
        fs::create_directories(fs::path(dir) / "dialogs");
        EXPECT_TRUE(dypic::save_png(p, (fs::path(dir) / "dialogs" / "zoom.png").string()));
    }
}

// A field that is empty or not a finite number: one bell, nothing zoomed,
// the fields as typed.
TEST_F(ZoomDialog, ALimitThatIsNotANumberRingsAndZoomsNothing)
{
    ErrorBoxes errors;
    open();
    const World w = world_of(graph);
    const Typed first = share(w, 0.2, 0.7), next = share(w, 0.3, 0.5);
    type_limits(first.xlo, first.xhi, first.ylo, first.yhi);
    click(widgets().setzoom);
    const GoZoomWindow was = first.window();
    expect_window(graph, was, "first");
    const Picture zoomed = shot();

    const struct {
        int field;
        const char *text;
    } cases[] = {{0, ""}, {1, "NULL"}, {2, "1e999"}, {3, "inf"}, {0, "   "}};
    for (const auto &c : cases) {
        const std::string texts[4] = {next.xlo, next.xhi, next.ylo, next.yhi};
        for (int i = 0; i < 4; i++)
            vxdl::set_text(widgets().fields[i], i == c.field ? c.text : texts[i].c_str());
        const std::vector<std::string> typed = fields();
        const int bells = vxdl::bells();
        vxdl::press(widgets().setzoom);
        vxdl::pump_idle();
        EXPECT_EQ(vxdl::bells(), bells + 1) << '"' << c.text << '"';
        expect_window(graph, was, c.text);
        EXPECT_EQ(fields(), typed) << c.text;
        EXPECT_TRUE(shown(dialog()->widget));
    }
    EXPECT_TRUE(shot().rgb == zoomed.rgb) << "nothing drawn again";

    // "abc" typed and the focus moved on: the text error box; its OK
    // empties the field, and Set zoom then rings.
    vxdl::retype(widgets().fields[1], "abc");
    vxdl::key(widgets().fields[1], "Tab");
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    vxdl::pump_idle();
    EXPECT_EQ(vxdl::text(widgets().fields[1]), "");
    const int bells = vxdl::bells();
    click(widgets().setzoom);
    EXPECT_EQ(vxdl::bells(), bells + 1);
    expect_window(graph, was, "abc");
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

// Limits the world cannot hold (all beyond its right edge): the zoom
// fails with the bell, and the dialog stays as it was.
TEST_F(ZoomDialog, AFailedZoomLeavesTheDialogAsItWas)
{
    ErrorBoxes errors;
    open();
    const World w = world_of(graph);
    const double dx = w.right - w.left;
    const std::string xlo = number(w.right + dx), xhi = number(w.right + 2 * dx);
    const Typed y = share(w, 0.2, 0.8);
    type_limits(xlo, xhi, y.ylo, y.yhi);
    const int bells = vxdl::bells();
    click(widgets().setzoom);
    EXPECT_EQ(vxdl::bells(), bells + 1);
    EXPECT_FALSE(graph->zoomed);
    EXPECT_EQ(fields(), (std::vector<std::string>{xlo, xhi, y.ylo, y.yhi}));
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, false));
    EXPECT_TRUE(shown(dialog()->widget));
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

// Each arrow moves the zoom window by `percentagePan` of its extent; the
// fields follow.
TEST_F(ZoomDialog, PansMoveTheWindowByTheirShare)
{
    ErrorBoxes errors;
    open();
    const Typed middle = share(world_of(graph), 0.4, 0.6);
    type_limits(middle.xlo, middle.xhi, middle.ylo, middle.yhi);
    click(widgets().setzoom);
    ASSERT_TRUE(graph->zoomed);
    const int percent = dymain_resources().percentage_pan > 0 ? dymain_resources().percentage_pan : 100;
    const struct {
        int button;
        int direction;
        const char *name;
    } pans[] = {{1, DY_PAN_RIGHT, "right"}, {2, DY_PAN_UP, "up"}, {0, DY_PAN_LEFT, "left"}, {3, DY_PAN_DOWN, "down"}};
    for (const auto &p : pans) {
        const GoZoomWindow before = *graph->zoom;
        const Picture was = shot();
        click(widgets().pan[p.button]);
        expect_window(graph, dyzoom_pan_window(before, p.direction, percent), p.name);
        EXPECT_EQ(fields(), limits()) << p.name;
        EXPECT_FALSE(shot().rgb == was.rgb) << p.name << ": drawn again";
    }
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

// Previous goes back one zoom; Unzoom empties the fields and greys the
// buttons that need a zoom; the whole graph is drawn again.
TEST_F(ZoomDialog, PreviousAndUnzoomGoBack)
{
    ErrorBoxes errors;
    open();
    const World w = world_of(graph);
    const Typed outer = share(w, 0.1, 0.9), inner = share(w, 0.3, 0.6);
    type_limits(outer.xlo, outer.xhi, outer.ylo, outer.yhi);
    click(widgets().setzoom);
    const std::vector<std::string> outer_fields = fields();
    const Picture outer_picture = shot();
    type_limits(inner.xlo, inner.xhi, inner.ylo, inner.yhi);
    click(widgets().setzoom);
    expect_window(graph, inner.window(), "inner");

    click(widgets().pop);
    expect_window(graph, outer.window(), "previous");
    EXPECT_EQ(fields(), outer_fields);
    EXPECT_TRUE(shot().rgb == outer_picture.rgb);
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, true));

    click(widgets().unzoom);
    EXPECT_FALSE(graph->zoomed);
    EXPECT_EQ(fields(), std::vector<std::string>(4, ""));
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, false));
    EXPECT_TRUE(shot().rgb == whole.rgb);
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

// Zoom box: a rectangle drawn on the graph; the fields then show its
// limits.  The View menu's zoom refreshes an open dialog too.
TEST_F(ZoomDialog, ARubberBandZoomFillsTheFields)
{
    ErrorBoxes errors;
    open();
    const Frame f = frame_of(graph);
    const int wdt = f.right - f.left, hgt = f.bottom - f.top;
    band_x = f.left + wdt * 3 / 4;
    band_y = f.top + hgt * 3 / 4;
    press_later(f.left + wdt / 4, f.top + hgt / 4);
    vxdl::press(widgets().zoom);
    vxdl::pump_idle();
    ASSERT_TRUE(graph->zoomed);
    EXPECT_EQ(fields(), limits());
    EXPECT_NE(fields()[0], "");
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, true));

    // Unzoomed from the View menu (Ctrl-U): the open dialog follows.
    ctrl_key(XK_u);
    ASSERT_TRUE(vxdl::pump_until([] { return graph->zoomed == 0; }));
    vxdl::pump_idle();
    EXPECT_EQ(fields(), std::vector<std::string>(4, ""));
    EXPECT_EQ(zoom_buttons_sensitive(), std::vector<bool>(6, false));
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

}  // namespace
