// The program's display window for the graph tests on the test X server:
// its start-up with the installed interpreter and the demo database open,
// keys and pointer through XTest, error boxes answered, and the window's
// pixels probed where a graph's world coordinates put them.
#pragma once

#include "dltestkit.h"  // first: gtest before the X headers
#include "wstest.h"

#include "dlmain.h"
#include "dlmess.h"
#include "dsmgr.h"
#include "dygrph.h"
#include "dymain.h"
#include "dypicture.h"
#include "gomain.h"
#include "goprop.h"
#include "mnmisc.h"
#include "pelx.h"
#include "qymgr.h"
#include "startup.h"
#include "vxmain.h"
#include "vxtest_x.h"
#include "vxutil.h"

#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace dygk {

using dypic::Picture;

inline Display *dpy() { return vxdl::app().display; }
inline Widget canvas() { return dymain_dy_canvas(); }

// The canvas bindings as the application defaults give them.
inline void install_translations()
{
    const char *src = getenv("VX_SOURCE_DIR");
    ASSERT_NE(src, nullptr);
    ASSERT_TRUE(vxtest::override_translations(canvas(), std::string(src) + "/data/app-defaults/Vostrelane",
                                              "vostrelane.displayShell.displayWindow.display.translations",
                                              "Vostrelane.TopLevelShell.XmMainWindow.XmDrawingArea.Translations"));
}

// The interactive program's windows on fresh shells, with the interpreter
// started and the demo database open.
inline void start_program()
{
    vxdl::App &a = vxdl::app();
    adata = a.adata;
    adata.runMode = RUN_INTERACTIVE;
    adata.menuFont = a.adata.labelFont;
    adata.textFont = a.adata.dataFont;
    adata.initialValidateQuery = True;
    adata.displayBufferSize = 200;
    adata.user_name = const_cast<char *>("BRASK");
    adata.server_name = const_cast<char *>("");
    adata.buffer_size = adata.queryBufferSize = 200000;
    toplevel = XtVaAppCreateShell("queryShell", "Vostrelane", applicationShellWidgetClass, a.display, XmNwidth, 300,
                                  XmNheight, 200, nullptr);
    startup_initialise_graphics();
    startup_build_user_interface(False);
    XtVaSetValues(displevel, XmNwidth, 640, XmNheight, 440, nullptr);
    ASSERT_TRUE(vxdl::wait_viewable(dymain_dy_canvas()));
    EXPECT_TRUE(vxdl::raise(displevel));
    install_translations();
    qymgr_qy_set_workspace_hooks(mnmisc_mode_holder());
    qymgr_qy_use_x(a.context, toplevel);
    qymgr_qy_init(&adata, 0, 0, 0, nullptr, 0, 0);
    ASSERT_GE(qymgr_qy_connection(), 0);
    qymgr_qy_query("OPEN DEMO", QY_WAIT, QY_ASIS, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_ok());
    // New graph asks nothing (its question is the message boxes' own).
    relaxed_confirm = 1;
    vxdl::pump_idle();
}

inline void root_of(int x, int y, int &rx, int &ry)
{
    Window child;
    XTranslateCoordinates(dpy(), XtWindow(canvas()), DefaultRootWindow(dpy()), x, y, &rx, &ry, &child);
}

inline void pointer_to(int x, int y)
{
    int rx, ry;
    root_of(x, y, rx, ry);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
}

// Ctrl and a key, with the keyboard focus in the canvas: the menus'
// accelerators and the canvas's own bindings both hear it.
inline void ctrl_key(KeySym key)
{
    XSetInputFocus(dpy(), XtWindow(canvas()), RevertToParent, CurrentTime);
    const unsigned ctrl = XKeysymToKeycode(dpy(), XK_Control_L), k = XKeysymToKeycode(dpy(), key);
    XTestFakeKeyEvent(dpy(), ctrl, True, 0);
    XTestFakeKeyEvent(dpy(), k, True, 0);
    XTestFakeKeyEvent(dpy(), k, False, 0);
    XTestFakeKeyEvent(dpy(), ctrl, False, 0);
    XSync(dpy(), False);
}

// Every error box shown, answered with OK.
struct ErrorBoxes {
    std::vector<std::string> texts;
    XtIntervalId timer = 0;
    ErrorBoxes() { arm(); }
    ~ErrorBoxes()
    {
        if (timer)
            XtRemoveTimeOut(timer);
    }
    void arm() { timer = XtAppAddTimeOut(vxdl::app().context, 5, tick, this); }
    static void tick(XtPointer client, XtIntervalId *)
    {
        auto *b = static_cast<ErrorBoxes *>(client);
        b->timer = 0;
        Widget box = dlmain_dialogs[DL_ERROR].widget;
        if (box && XtIsManaged(box)) {
            b->texts.push_back(vxdl::message(box));
            vxdl::press_box(box, XmDIALOG_OK_BUTTON);
        }
        b->arm();
    }
};

inline long rgb_of(Pixel p)
{
    XColor c{};
    c.pixel = p;
    XQueryColor(dpy(), DefaultColormapOfScreen(XtScreen(canvas())), &c);
    return long(c.red >> 8) << 16 | long(c.green >> 8) << 8 | long(c.blue >> 8);
}

struct Colours {
    long background, foreground;
};
inline Colours graph_colours()
{
    XGCValues v{};
    XGetGCValues(dpy(), dymain_dy_graph_gc(), GCForeground | GCBackground, &v);
    return {rgb_of(v.background), rgb_of(v.foreground)};
}

inline bool near(long a, long b)
{
    if (a < 0 || b < 0)
        return false;
    auto ch = [](long v, int s) { return static_cast<int>((v >> s) & 255); };
    return std::abs(ch(a, 16) - ch(b, 16)) + std::abs(ch(a, 8) - ch(b, 8)) + std::abs(ch(a, 0) - ch(b, 0)) < 60;
}

// Whether a pixel of colour `c` lies within `r` pixels of (x, y).
inline bool found(const Picture &p, int x, int y, long c, int r = 2)
{
    for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++)
            if (near(p.at(x + dx, y + dy), c))
                return true;
    return false;
}

inline Picture shot()
{
    vxdl::pump_idle();
    return dypic::grab(dpy(), XtWindow(canvas()));
}

inline int iprop(GoGraph *g, int p) { return *static_cast<const int *>(goprop_go_property(g, p, 0, 0)); }

// A point of the graph's world in canvas pixels.
inline std::array<int, 2> pixel(GoGraph *g, double x, double y)
{
    double w[2] = {x, y};
    GVector in{GV_DOUBLE, 0, 2, 1, {w, nullptr, nullptr}}, out{};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_WC, GCS_DC, &in, &out), 0);
    std::array<int, 2> p{-1, -1};
    if (out.type == GV_SHORT && out.data[0]) {
        const short *o = static_cast<const short *>(out.data[0]);
        p = {o[0], o[1]};
    }
    gvector_GFreeVectorData(&out);
    return p;
}

// The plot area of a graph as drawn, in canvas pixels: the rectangle the
// graph's canvas last laid its plot in (the format's margins are the least
// kept; the graph widens them to hold its labels and titles).
struct Frame {
    int left, top, right, bottom;
};
inline Frame frame_of(GoGraph *g)
{
    GCanvasModes m{};
    GGetCanvasModes(g->canvas, &m);
    double cc[4] = {double(m.psorigin[0]), double(m.psorigin[1]), double(m.psorigin[0]) + m.pssize[0],
                    double(m.psorigin[1]) + m.pssize[1]};
    GVector in{GV_DOUBLE, 0, 2, 2, {cc, nullptr, nullptr}}, out{};
    Frame f{-1, -1, -1, -1};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_CC, GCS_DC, &in, &out), 0);
    if (out.data[0] && out.count == 2) {
        const double x0 = gvector_GGetValue(&out, 0, 0), y0 = gvector_GGetValue(&out, 0, 1),
                     x1 = gvector_GGetValue(&out, 1, 0), y1 = gvector_GGetValue(&out, 1, 1);
        f = {int(std::lround(std::min(x0, x1))), int(std::lround(std::min(y0, y1))),
             int(std::lround(std::max(x0, x1))), int(std::lround(std::max(y0, y1)))};
    }
    gvector_GFreeVectorData(&out);
    return f;
}

struct Point {
    double x, y;
};

// The graph's points in row order, as its reader gives them.
inline std::vector<Point> points_of(GoGraph *g)
{
    std::vector<Point> out;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    GoTuple t{};
    t.dataset = g->first;
    for (int guard = 0; guard < 100000; guard++) {
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        if (!t.null)
            out.push_back({t.x ? *t.x : 0, t.y ? *t.y : 0});
        goprop_go_next_point(&t);
    }
    goprop_go_tuple_autoinc(was);
    return out;
}

// Where a row's point is drawn: its values as the class maps them into the
// graph's world, in canvas pixels.
inline std::array<int, 2> pixel_of(GoGraph *g, const Point &p)
{
    double v[3] = {p.x, p.y, 0};
    GoReadout r{0, 0, 0, v};
    char xt[GO_LABEL_TEXT + 1] = {}, yt[GO_LABEL_TEXT + 1] = {}, zt[GO_LABEL_TEXT + 1] = {};
    gomain_go_class(g)->output(g, &r, g->first, xt, yt, zt);
    return pixel(g, v[0], v[1]);
}

}  // namespace dygk
