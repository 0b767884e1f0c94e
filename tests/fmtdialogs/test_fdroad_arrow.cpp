// An arrow as a user draws one: the program's display window with the
// installed interpreter and the demo database, the revenue of one
// department as a line graph, Annotate > Add text by its accelerator, a
// body, the Arrows button: two arrows added, the tip of the second typed
// as the numbers of the line's 182nd point with a larger head, the first
// deleted, OK in both dialogs and a click that places the text.  One arrow
// ends at that point (the shaft read back from the window's pixels); the
// graph's format saved as the user's default holds that arrow's lines,
// and loaded onto the graph after the text is gone it draws it again.

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlannot.h"
#include "dlarrow.h"
#include "dlkit.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goobj.h"
#include "goobjtext.h"
#include "gopix.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <Xm/List.h>
#include <Xm/Scale.h>
#include <X11/keysym.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace dygk;
namespace fs = std::filesystem;

constexpr int ANNOT = 52, ARROWS = 56;

using fdroad::dialog;
using fdroad::up;
Widget named(const char *path) { return fdroad::named(ARROWS, path); }

void ok(int id)
{
    vxdl::click(dl_box_button(dialog(id)->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}

int items()
{
    int n = 0;
    XtVaGetValues(dlarrow_list(), XmNitemCount, &n, nullptr);
    return n;
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%.10g", v);
    return text;
}

Arrow *arrow_object(GoGraph *g, int id)
{
    return dynamic_cast<Arrow *>(static_cast<gobj::Object *>(gobj_go_get_an_object(g, id)));
}

// Canvas units to window pixels.
std::array<double, 2> window_point(GoGraph *g, double cx, double cy)
{
    double w[2] = {cx, cy};
    GVector in{GV_DOUBLE, 0, 2, 1, {w, nullptr, nullptr}}, out{};
    std::array<double, 2> p{-1, -1};
    if (GTransformPoints(g->canvas, GCS_CC, GCS_DC, &in, &out) == 0) {
        p = {gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 0, 1)};
        gvector_GFreeVectorData(&out);
    }
    return p;
}

using fdroad::picture_colour;

// The arrow's shaft as drawn: its ends in window pixels.
struct Shaft {
    std::array<double, 2> from, to;
};
Shaft shaft_of(GoGraph *g, int id)
{
    Arrow *a = arrow_object(g, id);
    if (!a)
        return {{-1, -1}, {-1, -1}};
    return {window_point(g, a->shaft[0], a->shaft[1]), window_point(g, a->shaft[2], a->shaft[3])};
}

// Whether the arrow has been drawn: its shaft has a length.
bool drawn(GoGraph *g, int id)
{
    Arrow *a = arrow_object(g, id);
    return a && std::hypot(a->shaft[2] - a->shaft[0], a->shaft[3] - a->shaft[1]) > 0;
}

// Pixels of colour `c` along the middle half of a shaft, of those probed.
int along(const Picture &p, const Shaft &s, long c)
{
    int hits = 0;
    for (int k = 5; k <= 15; k++) {
        const double f = k / 20.0;
        const int x = static_cast<int>(std::lround(s.from[0] + f * (s.to[0] - s.from[0])));
        const int y = static_cast<int>(std::lround(s.from[1] + f * (s.to[1] - s.from[1])));
        hits += found(p, x, y, c, 1) ? 1 : 0;
    }
    return hits;
}

// A click queued at a canvas point: the pointer placement that OK starts
// reads it from its own loop.
void queue_click(int x, int y)
{
    pointer_to(x, y);
    XTestFakeButtonEvent(dpy(), 1, True, 0);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
}

class ArrowRoad : public fdroad::Road {};

TEST_F(ArrowRoad, ArrowToTheLinesPointDrawnSavedAndLoaded)
{
    ErrorBoxes errors;
    const int sales = fdroad::run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE");
    GoGraph *g = fdroad::as_graph(sales);
    ASSERT_NE(g, nullptr);
    vxdl::pump_idle();
    const std::vector<fdroad::Point> points = fdroad::points_of(g, sales);
    ASSERT_GE(points.size(), 182u);
    const std::array<double, 2> tip = {points[181].x, points[181].y};
    const std::array<int, 2> target = pixel(g, tip[0], tip[1]);

    // Ctrl-F1: a new text and its body.
    ctrl_key(XK_F1);
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    const int text = mnform_mn_text_value()->id;
    vxdl::type(dlannot_text_widget(), "Day 182");

    // Arrows: two added, the second's tip typed and its head larger, the
    // first chosen and deleted.
    vxdl::click(dlannot_button(ARROWS));
    ASSERT_TRUE(vxdl::pump_until([] { return up(ARROWS); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlarrow_list()));
    vxdl::click(dlarrow_add_button());
    ASSERT_TRUE(vxdl::pump_until([] { return items() == 1; }));
    vxdl::click(dlarrow_add_button());
    ASSERT_TRUE(vxdl::pump_until([] { return items() == 2; }));
    vxdl::retype(named("mainform/frame2/f2_form/xT"), number(tip[0]));
    vxdl::retype(named("mainform/frame2/f2_form/yT"), number(tip[1]));
    Widget size = named("mainform/frame3/f3_form/sizeSC");
    XmScaleSetValue(size, 20);
    vxdl::click_item(dlarrow_list(), 1);
    vxdl::pump_idle();
    vxdl::click(dlarrow_delete_button());
    ASSERT_TRUE(vxdl::pump_until([] { return items() == 1; }));
    vxdl::pump_idle();
    EXPECT_EQ(vxdl::text(named("mainform/frame2/f2_form/xT")), number(tip[0])) << "the typed arrow is the one left";
    ok(ARROWS);
    const std::vector<int> arrows = gobj_go_get_arrows(g, text);
    ASSERT_EQ(arrows.size(), 1u);
    const int arrow = arrows[0];

    // OK and a click: the text where the click puts it, the arrow from it.
    GCanvasModes modes{};
    GGetCanvasModes(g->canvas, &modes);
    const auto spot = window_point(g, 0.3 * modes.ccextent[0], 0.85 * modes.ccextent[1]);
    queue_click(static_cast<int>(spot[0]), static_cast<int>(spot[1]));
    vxdl::press_box(dialog(ANNOT)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !up(ANNOT); }));
    ASSERT_TRUE(vxdl::pump_until([&] { return drawn(g, arrow); }));
    vxdl::pump_idle();
    const Shaft s = shaft_of(g, arrow);
    EXPECT_NEAR(s.to[0], target[0], 2);
    EXPECT_NEAR(s.to[1], target[1], 2);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_ARROW_SCALE, arrow, 0)), 20);
    const long colour = picture_colour(gopix_go_pelx_colour(
        *static_cast<const int *>(goprop_go_property(g, GP_FGCOL, arrow, 0)), 0, nullptr));
    ASSERT_GE(colour, 0);
    EXPECT_GE(along(shot(), s, colour), 9) << "the shaft in the window";
    EXPECT_TRUE(errors.texts.empty());

    // Graph > Save default: the one arrow's lines; loaded onto the graph
    // after the text (and its arrow) is gone, the arrow is drawn again.
    mngraph_mn_save_default_graph(nullptr);
    vxdl::pump_idle();
    const fs::path file = fs::path(mngraph_own_dir()) / ".DEFAULT";
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream content;
    content << in.rdbuf();
    const std::string saved = content.str();
    const std::string q = " " + std::to_string(arrow) + " ";
    EXPECT_NE(saved.find("\tobjtype" + q + "1"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\treference" + q + std::to_string(text)), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tarrow_x" + q + "\"" + number(tip[0]) + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tarrow_y" + q + "\"" + number(tip[1]) + "\""), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tarrow_scale" + q + "20"), std::string::npos) << saved;
    size_t arrows_saved = 0;
    for (size_t at = saved.find("\tobjtype "); at != std::string::npos; at = saved.find("\tobjtype ", at + 1)) {
        const size_t end = saved.find('\n', at);
        if (saved.substr(at, end - at).ends_with(" 1"))
            arrows_saved++;
    }
    EXPECT_EQ(arrows_saved, 1u) << saved;
    gobj_go_set_text_object(g, text, "", nullptr);
    ASSERT_TRUE(gobj_go_get_arrows(g, text).empty());
    ASSERT_EQ(mngraph_mn_load_graph_format(file.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    ASSERT_TRUE(vxdl::pump_until([&] { return drawn(g, arrow); }));
    vxdl::pump_idle();
    const Shaft again = shaft_of(g, arrow);
    EXPECT_NEAR(again.to[0], target[0], 2);
    EXPECT_NEAR(again.to[1], target[1], 2);
    EXPECT_GE(along(shot(), again, colour), 9);
    fs::remove(file);
}

}  // namespace
