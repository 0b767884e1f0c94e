// Zoom, pan, value cursor and measuring line in the program's display
// window, on the test X server, with the installed interpreter and the
// demo database.  The user's gestures go through XTest on the program's
// own connection: a press from a timer while the view waits for it, the
// rest of a rubber band once it holds the server (`band_started`).  With
// VX_IMAGE_DIR set the zoomed view is saved as $VX_IMAGE_DIR/zoomed.png.

#include "dygraphkit.h"  // first: gtest before the X headers

#include "dymsgs.h"
#include "dyzoom.h"
#include "dytab.h"

#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace {

using namespace dygk;

// ---- gestures ------------------------------------------------------------------------

void press_at(int x, int y)
{
    pointer_to(x, y);
    XTestFakeButtonEvent(dpy(), 1, True, 0);
    XSync(dpy(), False);
}

void click_at(int x, int y)
{
    press_at(x, y);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
}

// The far end of a rubber band, sent once the band holds the server.
int band_x = 0, band_y = 0;
void send_band_end()
{
    pointer_to(band_x, band_y);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XFlush(dpy());
}

// Work done from the program's own event loop while a view command waits
// for the user: each step runs once its condition holds.
struct Script {
    std::vector<std::pair<std::function<bool()>, std::function<void()>>> steps;
    size_t next = 0;
    XtIntervalId timer = 0;
    void start() { timer = XtAppAddTimeOut(vxdl::app().context, 5, tick, this); }
    ~Script()
    {
        if (timer)
            XtRemoveTimeOut(timer);
    }
    static void tick(XtPointer client, XtIntervalId *)
    {
        auto *s = static_cast<Script *>(client);
        s->timer = 0;
        if (s->next < s->steps.size() && s->steps[s->next].first()) {
            s->steps[s->next].second();
            s->next++;
        }
        if (s->next < s->steps.size())
            s->start();
    }
};
auto always = [] { return true; };

// A rectangle or line from (x1, y1) to (x2, y2), given to the view command.
void drag(int x1, int y1, int x2, int y2, const std::function<void()> &command)
{
    band_x = x2, band_y = y2;
    Script s;
    s.steps.push_back({always, [=] { press_at(x1, y1); }});
    s.start();
    command();
}

std::string footer()
{
    Widget f = XtNameToWidget(displevel, "*footerL");
    if (!f)
        return "";
    XmString s = nullptr;
    XtVaGetValues(f, XmNlabelString, &s, nullptr);
    char *text = nullptr;
    if (s)
        XmStringGetLtoR(s, XmFONTLIST_DEFAULT_TAG, &text);
    std::string out = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return out;
}

void key(KeySym k)
{
    XSetInputFocus(dpy(), XtWindow(canvas()), RevertToParent, CurrentTime);
    const unsigned code = XKeysymToKeycode(dpy(), k);
    XTestFakeKeyEvent(dpy(), code, True, 0);
    XTestFakeKeyEvent(dpy(), code, False, 0);
    XSync(dpy(), False);
}

// The data values the graph reads at a canvas point (zoom form).
std::array<double, 2> values_at(GoGraph *g, int x, int y, int form)
{
    const int p[2] = {x, y};
    double *v = nullptr;
    const DozColDesc *xt = nullptr, *yt = nullptr;
    EXPECT_EQ(gomain_go_class(g)->input(g, p, form, &v, &xt, &yt, nullptr), 1);
    return v ? std::array<double, 2>{v[0], v[1]} : std::array<double, 2>{0, 0};
}

// ---- the program ---------------------------------------------------------------------

class ZoomWindow : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        wstest::ensure_demo();
        qytest::use_installed_tree();
        start_program();
        dy_hooks.band_started = send_band_end;
        qymgr_qy_query("DISPLAY N*N, N FROM NUMS WHERE N<50", QY_WAIT, QY_FULL, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        const int d = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        vxdl::pump_idle();
    }
    static void TearDownTestSuite() { qymgr_qy_term(); }
};

// The line of N*N at rows i (every fifth) lies where the graph's current
// world puts it, for the rows inside the world.
int line_found(const Picture &p, GoGraph *g)
{
    GoTuple t{};
    t.dataset = g->first;
    int n = 0;
    const Frame f = frame_of(g);
    for (int i = 0; i < 49; i++, goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        const auto q = pixel(g, *t.x, *t.y);
        if (i % 5 != 2 || q[0] <= f.left + 2 || q[0] >= f.right - 2 || q[1] <= f.top + 2 || q[1] >= f.bottom - 2)
            continue;
        EXPECT_TRUE(found(p, q[0], q[1], 0x00ff00)) << "row " << i << " at " << q[0] << "," << q[1];
        n++;
    }
    return n;
}

TEST_F(ZoomWindow, ARectangleZoomsToTheValuesAtItsCornersAndPopsAndUnzoomsBack)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->zoomed);
    const Picture whole = shot();
    const Frame f = frame_of(g);
    const int x1 = f.left + (f.right - f.left) / 2, y1 = f.top + (f.bottom - f.top) / 3;
    const int x2 = f.right - (f.right - f.left) / 8, y2 = f.bottom - (f.bottom - f.top) / 8;
    const auto a = values_at(g, x1, y1, 1), b = values_at(g, x2, y2, 1);
    ErrorBoxes boxes;
    drag(x1, y1, x2, y2, [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 1); });
    ASSERT_TRUE(g->zoomed);
    EXPECT_DOUBLE_EQ(g->zoom->xmin, std::min(a[0], b[0]));
    EXPECT_DOUBLE_EQ(g->zoom->xmax, std::max(a[0], b[0]));
    EXPECT_DOUBLE_EQ(g->zoom->ymin, std::min(a[1], b[1]));
    EXPECT_DOUBLE_EQ(g->zoom->ymax, std::max(a[1], b[1]));
    const Picture zoomed = shot();
    EXPECT_GE(line_found(zoomed, g), 3) << "the line drawn again in the zoomed world";
    if (const char *dir = getenv("VX_IMAGE_DIR")) {
        EXPECT_TRUE(dypic::save_png(dypic::grab(dpy(), XtWindow(displevel)), std::string(dir) + "/zoomed.png"));
    }
    char lo[80] = "", hi[80] = "", ylo[80] = "", yhi[80] = "";
    EXPECT_EQ(dyzoom_dy_get_zoom_limits(lo, hi, ylo, yhi), 1);
    EXPECT_NEAR(atof(lo), g->zoom->xmin, 0.01 * (g->zoom->xmax - g->zoom->xmin) + 0.01);

    // A rectangle of no height changes nothing.
    const GoZoomWindow was = *g->zoom;
    drag(x1, y1, x2, y1, [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 0); });
    EXPECT_DOUBLE_EQ(g->zoom->xmin, was.xmin);
    EXPECT_DOUBLE_EQ(g->zoom->ymax, was.ymax);
    EXPECT_TRUE(boxes.texts.empty());

    // A second zoom inside: popped back to the first, then unzoomed.
    const Frame z = frame_of(g);
    drag(z.left + 20, z.top + 20, z.right - 20, z.bottom - 20, [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 1); });
    EXPECT_EQ(dyzoom_dy_is_multi_zoomed(), 1);
    EXPECT_LT(g->zoom->xmax - g->zoom->xmin, was.xmax - was.xmin);
    EXPECT_EQ(dyzoom_dy_popzoom_graph(), 1);
    EXPECT_DOUBLE_EQ(g->zoom->xmin, was.xmin);
    EXPECT_DOUBLE_EQ(g->zoom->xmax, was.xmax);
    EXPECT_TRUE(shot().rgb == zoomed.rgb) << "the first zoom's picture again";
    ctrl_key(XK_u);  // View, Unzoom
    ASSERT_TRUE(vxdl::pump_until([g] { return g->zoomed == 0; }));
    EXPECT_TRUE(shot().rgb == whole.rgb) << "the whole graph again";
}

// A second client's request, sent once a band holds the server: it is
// answered only when the server is free again.
std::shared_future<bool> other_client;
void ask_as_another_client()
{
    auto answered = std::make_shared<std::promise<bool>>();
    other_client = answered->get_future().share();
    std::thread([answered] {
        Display *d = XOpenDisplay(nullptr);
        if (d) {
            XSync(d, False);
            XCloseDisplay(d);
        }
        answered->set_value(d != nullptr);
    }).detach();
}

// A zoom band pressed and then left alone, no motion and no release (a
// synthetic drag that never ends), lets go by itself: the zoom fails, the
// server is free for other clients, the graph and its picture are as
// before, and the window answers again.
TEST_F(ZoomWindow, ABandWithNoPointerEventLetsGoByItself)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    ASSERT_FALSE(g->zoomed);
    vxdl::pump_idle();
    const Picture before = shot();
    const Frame f = frame_of(g);
    const int x = f.left + (f.right - f.left) / 3, y = f.top + (f.bottom - f.top) / 3;
    dy_hooks.band_started = ask_as_another_client;
    drag(x, y, x, y, [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 0); });
    dy_hooks.band_started = send_band_end;
    ASSERT_TRUE(other_client.valid()) << "the band never held the server";
    EXPECT_EQ(other_client.wait_for(std::chrono::seconds(30)), std::future_status::ready)
        << "another client still waits for the server";
    EXPECT_TRUE(other_client.get());
    // The press still held is let go; the window goes on.
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
    EXPECT_FALSE(g->zoomed);
    EXPECT_TRUE(shot().rgb == before.rgb) << "the outline left on the graph, or the graph changed";
    other_client = {};
}

TEST_F(ZoomWindow, RefusedZoomsTellWhy)
{
    GoGraph *a = dygrph_dy_selected_graph();
    ASSERT_NE(a, nullptr);
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int left[4] = {5, 5, cw / 2 - 10, ch - 10}, right[4] = {cw / 2 + 5, 5, cw / 2 - 10, ch - 10};
    ASSERT_EQ(dygraph_dy_explicit_pos_graph(a, 1, left), 1);
    GoGraph *b = dygrph_dy_new_graph(0, 0, 1, right);
    ASSERT_NE(b, nullptr);
    const std::string refused = vx_msgf(go_dy_nlsfd(), DY_ZOOM_REFUSED);
    {
        ErrorBoxes boxes;
        drag(a->x + a->width / 2, a->y + a->height / 3, b->x + b->width / 2, b->y + b->height * 2 / 3,
             [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 0); });
        ASSERT_TRUE(vxdl::pump_until([&] { return !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts[0], refused) << "corners in two graphs";
    }
    GoClass *c = gomain_graph_class[a->kind];
    const int allowed = c->zoom_allowed;
    c->zoom_allowed = 0;
    {
        ErrorBoxes boxes;
        const Frame f = frame_of(a);
        drag(f.left + 10, f.top + 10, f.right - 10, f.bottom - 10, [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 0); });
        ASSERT_TRUE(vxdl::pump_until([&] { return !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts[0], refused) << "a kind without zoom";
    }
    c->zoom_allowed = allowed;
    EXPECT_FALSE(a->zoomed);
    EXPECT_FALSE(b->zoomed);
    dygrph_dy_clear_graph(1, 0);
}

TEST_F(ZoomWindow, TwoZoomedGraphsPanApart)
{
    mngraph_mn_new_view(0, 1);
    qymgr_qy_query("DISPLAY N*N, N FROM NUMS WHERE N<50", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(vxdl::pump_until([] { GoGraph *g = dygrph_dy_focussed_graph(); return g && g->first != -1; }));
    GoGraph *a = dygrph_dy_focussed_graph();
    int cw = 0, ch = 0;
    dymain_dy_get_canvas_size(&cw, &ch);
    const int left[4] = {5, 5, cw / 2 - 10, ch - 10}, right[4] = {cw / 2 + 5, 5, cw / 2 - 10, ch - 10};
    ASSERT_EQ(dygraph_dy_explicit_pos_graph(a, 1, left), 1);
    GoGraph *b = dygrph_dy_new_graph(0, 0, 1, right);
    qymgr_qy_query("DISPLAY N*N, N FROM NUMS WHERE N<50", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(vxdl::pump_until([b] { return b->first != -1; }));
    vxdl::pump_idle();
    // Windows a pan by their own size keeps inside the world.
    for (GoGraph *g : {a, b}) {
        const Frame f = frame_of(g);
        const int w = f.right - f.left, h = f.bottom - f.top;
        drag(f.left + w / 2, f.top + h * 6 / 10, f.left + w * 3 / 4, f.top + h * 85 / 100,
             [] { EXPECT_EQ(dyzoom_dy_zoom_graph(), 1); });
        ASSERT_TRUE(g->zoomed);
    }
    const GoZoomWindow wa = *a->zoom, wb = *b->zoom;
    ASSERT_EQ(dygraph_dy_select_graph(a, 1), 1);
    dyzoom_dy_zoom_pan_left_action(canvas(), nullptr, nullptr, nullptr);
    dygrph_dy_select_box(0);
    ASSERT_EQ(dygraph_dy_select_graph(b, 1), 1);
    dyzoom_dy_zoom_pan_up_action(canvas(), nullptr, nullptr, nullptr);
    const double wide = wa.xmax - wa.xmin, high = wb.ymax - wb.ymin;
    EXPECT_NEAR(a->zoom->xmax, wa.xmax - wide, 1e-9) << "a moved left by its own width";
    EXPECT_DOUBLE_EQ(a->zoom->ymax, wa.ymax);
    EXPECT_NEAR(b->zoom->ymax, wb.ymax + high, 1e-9) << "b moved up by its own height";
    EXPECT_DOUBLE_EQ(b->zoom->xmin, wb.xmin);
    EXPECT_GE(line_found(shot(), b), 1);
    dygrph_dy_clear_graph(1, 0);
}

TEST_F(ZoomWindow, TheValueCursorReadsClickedPointsUntilAKey)
{
    mngraph_mn_new_view(0, 1);
    qymgr_qy_query("DISPLAY N*N, N FROM NUMS WHERE N<50", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(vxdl::pump_until([] { GoGraph *g = dygrph_dy_focussed_graph(); return g && g->first != -1; }));
    vxdl::pump_idle();
    GoGraph *g = dygrph_dy_selected_graph();
    GoTuple t{};
    t.dataset = g->first;
    for (int i = 0; i < 30; i++, goprop_go_next_point(&t))
        goprop_triple_reader(&t);
    goprop_triple_reader(&t);
    const auto q = pixel(g, *t.x, *t.y);
    const auto v = values_at(g, q[0], q[1], 0);
    const DozColDesc *xt = nullptr, *yt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, nullptr);
    const DyCursorTexts texts = dyzoom_cursor_texts(v[0], v[1], xt, yt);
    const std::string want = vx_msgf(go_dy_nlsfd(), DY_CURSOR_VALUES, texts.y.c_str(), texts.x.c_str());
    std::string prompt, shown;
    Script s;
    s.steps.push_back({always, [&] {
                           prompt = footer();
                           click_at(1, 1);  // outside every graph: asked again
                       }});
    s.steps.push_back({always, [&] { click_at(q[0], q[1]); }});
    s.steps.push_back({[&] { return footer() != prompt && !footer().empty(); }, [&] {
                           shown = footer();
                           key(XK_q);
                       }});
    s.start();
    EXPECT_EQ(dyzoom_dy_use_cursor(), 1);
    EXPECT_EQ(prompt, vx_msgf(go_dy_nlsfd(), DY_PROMPT_POINT));
    EXPECT_EQ(shown, want);
    EXPECT_NEAR(v[0], *t.x, 1.0) << "the clicked row's x";
    EXPECT_EQ(s.next, s.steps.size());
    vxdl::pump_idle();  // the key that ended it goes on to the window
}

TEST_F(ZoomWindow, AVerticalMeasureHasNoSlopeAndARefusalLeavesErrorBoxesOn)
{
    GoGraph *g = dygrph_dy_selected_graph();
    ASSERT_NE(g, nullptr);
    const Frame f = frame_of(g);
    const int x = (f.left + f.right) / 2;
    const auto a = values_at(g, x, f.bottom - 20, 0), b = values_at(g, x, f.top + 20, 0);
    drag(x, f.bottom - 20, x + 15, f.top + 20, [] { EXPECT_EQ(dyzoom_dy_use_measure(1), 1); });
    const DozColDesc *xt = nullptr, *yt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, nullptr);
    const DyMeasureTexts t = dyzoom_measure_texts(a[0], a[1], b[0], b[1], xt, yt);
    EXPECT_EQ(t.slope, "???");
    EXPECT_EQ(footer(), vx_msgf(go_dy_nlsfd(), DY_MEASURE_VALUES, t.dx.c_str(), t.dy.c_str(), "???", "???"));

    GoClass *c = gomain_graph_class[g->kind];
    const int modes = c->modes;
    c->modes &= ~2;
    {
        ErrorBoxes boxes;
        EXPECT_EQ(dyzoom_dy_use_measure(0), 0);
        ASSERT_TRUE(vxdl::pump_until([&] { return !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts[0], vx_msgf(go_dy_nlsfd(), DY_MEASURE_REFUSED));
    }
    c->modes = modes;
    ErrorBoxes boxes;
    const int allowed = c->zoom_allowed;
    c->zoom_allowed = 0;
    const GoZoomWindow w{1, 0, 1, 0, 0, 0};
    EXPECT_EQ(dy_zoom_graph_absolute(&w), 0);
    c->zoom_allowed = allowed;
    ASSERT_TRUE(vxdl::pump_until([&] { return !boxes.texts.empty(); })) << "error boxes still show";
    EXPECT_EQ(boxes.texts[0], vx_msgf(go_dy_nlsfd(), DY_ZOOM_REFUSED));
}

}  // namespace
