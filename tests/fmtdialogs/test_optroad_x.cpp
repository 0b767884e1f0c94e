// The graph options dialog as a user reaches it: the program's display
// window with the installed interpreter and the demo database.  A query
// shown as a graph (Ctrl-G) becomes a bar graph in the graph kind dialog
// (Shift-G), which refills the options dialog with the bar groups; the
// options dialog (Shift-P) halves the bar width and labels the bars; a
// polar graph's start angle turns its points a quarter turn.  The
// window's pixels are probed where the graphs' world coordinates put the
// bars and points; each format is saved, reset and loaded back.  It saves
// the picture of the dialog with the bar groups
// (docs/images/dialogs/options.png, into $VX_IMAGE_DIR when set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlgopt.h"
#include "dlgrph.h"
#include "dlkit.h"
#include "dytab.h"
#include "fmtdialogs.h"
#include "ggrid.h"
#include "kindcases.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numbers>
#include <set>
#include <string>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

constexpr long SERIES = 0x00ff00;  // the first dataset's colour

DialogRecord *kind_dialog() { return &dlmain_dialogs[DL_GRAPH_FORMAT]; }
DialogRecord *options() { return &dlmain_dialogs[DL_GRAPH_OPTIONS]; }

// The kind chosen in the graph kind dialog (Shift-G) and OK.
void choose_kind(GoGraph *g, int kind)
{
    shift_key(XK_G);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(kind_dialog()->widget); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlgrph_kind_button(kind)));
    vxdl::click(dlgrph_kind_button(kind));
    ASSERT_TRUE(vxdl::pump_until([kind] { return dlgrph_current_button() == kind; }));
    vxdl::press_box(kind_dialog()->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(kind_dialog()->widget); }));
    ASSERT_EQ(g->kind, kind);
}

std::set<std::string> managed_options()
{
    Widget form = dl_widget_at(options()->widget, "form1/frame1/form2");
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(form, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    std::set<std::string> names;
    for (Cardinal i = 0; i < n; i++)
        if (XtIsManaged(children[i]))
            names.insert(XtName(children[i]));
    return names;
}

// Each bar as the world puts it (left and right edge in pixels, the
// middle of its height) and as the window shows it (the outermost pixels
// of the series colour along that middle, near the edges).  The budgets
// (not in step) are the categories, one slot a row drawn in the rows'
// order; only a bar clear of the others shows its own edges and label.
struct Bar {
    int left, right, y, top;
    int seen_left = -1, seen_right = -1;
    bool alone = true;
};
std::vector<Bar> bars_of(GoGraph *g, const Picture &p)
{
    std::vector<Bar> out;
    const double shift = kindcase::half_slot(g, GO_AXES_CATEGORY_X), o = kindcase::origin(g->yblock);
    const double width = *static_cast<const double *>(goprop_go_property(g, GP_BARWIDTH, 0, 1));
    double slot = 0;
    for (const kindcase::Row &r : kindcase::rows_of(g)) {
        if (r.missing)
            continue;
        const double at = slot++;
        if (r.y == o)
            continue;
        const double group = 2 * shift * width, left = at + shift - group / 2;
        const auto a = pixel(g, left, (o + r.y) / 2), b = pixel(g, left + group, (o + r.y) / 2);
        Bar bar{a[0], b[0], a[1], pixel(g, left, r.y)[1]};
        for (int x = bar.left - 3; x <= bar.right + 3; x++)
            if (near(p.at(x, bar.y), SERIES)) {
                if (bar.seen_left < 0)
                    bar.seen_left = x;
                bar.seen_right = x;
            }
        out.push_back(bar);
    }
    for (Bar &a : out)
        for (const Bar &b : out)
            if (&a != &b && b.right >= a.left - 4 && b.left <= a.right + 4)
                a.alone = false;
    return out;
}

// Pixels that are neither background nor the series colour in a box just
// above a bar's top: its value label.
int ink_above(const Picture &p, const Bar &b, long background)
{
    int ink = 0;
    const int mid = (b.left + b.right) / 2;
    for (int y = b.top - 16; y <= b.top - 3; y++)
        for (int x = mid - 12; x <= mid + 12; x++) {
            const long c = p.at(x, y);
            ink += c >= 0 && !near(c, background) && !near(c, SERIES) ? 1 : 0;
        }
    return ink;
}

class OptionsRoad : public Road {};

TEST_F(OptionsRoad, BarsHalvedAndLabelledThenSavedAndLoaded)
{
    ErrorBoxes errors;
    GoGraph *g = graph_of("DISPLAY DEPTNO, BUDGET FROM DEPT");
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->kind, 0);
    // Bar in the kind dialog: the options dialog is refilled with the bar
    // groups before it is ever opened.
    choose_kind(g, 5);
    EXPECT_EQ(dlgopt_shown_kind(), 5);
    EXPECT_EQ(dlgopt_format_kind(), 5);
    const std::vector<std::string> bar_names =
        dlgopt_shown_names(static_cast<uint32_t>(gomain_graph_class[5]->options_mask));
    EXPECT_EQ(managed_options(), std::set<std::string>(bar_names.begin(), bar_names.end()));
    const Colours colours = graph_colours();
    Picture before = shot();
    const std::vector<Bar> wide = bars_of(g, before);
    ASSERT_GE(wide.size(), 4u);
    int ink_before = 0, alone = 0;
    for (const Bar &b : wide) {
        if (!b.alone)
            continue;
        alone++;
        EXPECT_NEAR(b.seen_left, b.left, 2) << "bar at " << b.left;
        EXPECT_NEAR(b.seen_right, b.right, 2) << "bar at " << b.left;
        ink_before += ink_above(before, b, colours.background);
    }
    EXPECT_GE(alone, 2) << "bars clear of the others to probe";

    // Shift-P: the options of the bar graph.
    shift_key(XK_P);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(options()->widget); }));
    Widget scale = dlgopt_widget("barwidthSC"), labels = dlgopt_widget("blabT");
    ASSERT_TRUE(vxdl::wait_viewable(labels));
    EXPECT_EQ(dlmain_get_scale(scale), 80);
    EXPECT_EQ(dlmain_get_toggle(labels), 0);
    // Forty presses of the left arrow key, one a step.
    for (int step = 0; step < 40; step++)
        vxdl::key(scale, "Left");
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_scale(scale) == 40; })) << dlmain_get_scale(scale);
    vxdl::click(labels);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(labels) == 1; }));
    save_dialog_picture("options.png", {options()->widget}, scratch);
    vxdl::press_box(options()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_TRUE(shown(options()->widget)) << "Apply keeps the dialog";
    EXPECT_EQ(*static_cast<const double *>(goprop_go_property(g, GP_BARWIDTH, 0, 0)), 0.4);
    EXPECT_EQ(iprop(g, GP_LABELBARS), 1);
    EXPECT_EQ(g->kind, 5);
    // Closed, so that nothing covers the graph.
    vxdl::press_box(options()->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(options()->widget); }));
    EXPECT_EQ(*static_cast<const double *>(goprop_go_property(g, GP_BARWIDTH, 0, 0)), 0.4) << "Cancel after Apply";

    // Every bar half as wide about the same middle, its value above it;
    // the tallest bar's value is written inside the plot, over its bar.
    const Picture after = shot();
    const std::vector<Bar> narrow = bars_of(g, after);
    ASSERT_EQ(narrow.size(), wide.size());
    int tallest = after.height;
    for (const Bar &b : narrow)
        tallest = std::min(tallest, b.top);
    int ink_after = 0;
    for (size_t i = 0; i < narrow.size(); i++) {
        const Bar &a = wide[i], &b = narrow[i];
        EXPECT_NEAR(b.right - b.left, (a.right - a.left) / 2.0, 1.0) << "bar " << i;
        EXPECT_NEAR(b.left + b.right, a.left + a.right, 2) << "bar " << i << " keeps its middle";
        if (!a.alone)
            continue;
        EXPECT_NEAR(b.seen_left, b.left, 2) << "bar " << i;
        EXPECT_NEAR(b.seen_right, b.right, 2) << "bar " << i;
        if (b.top == tallest)
            continue;
        const int ink = ink_above(after, b, colours.background);
        EXPECT_GT(ink, 0) << "a label above bar " << i;
        ink_after += ink;
    }
    EXPECT_GT(ink_after, ink_before);

    // Saved, reset, loaded: the bar width comes back, and the dialog with it.
    const std::string saved = (scratch / "BARS40").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    const double wider = 0.8;
    goprop_go_set_property(g, GP_BARWIDTH, 0, &wider);
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    mnform_mn_reset_format_dialogs();
    EXPECT_EQ(dlmain_get_scale(scale), 80);
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(*static_cast<const double *>(goprop_go_property(g, GP_BARWIDTH, 0, 0)), 0.4);
    EXPECT_EQ(dlmain_get_scale(scale), 40) << "the dialog refilled";
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
}

TEST_F(OptionsRoad, APolarStartAngleTurnsThePointsAQuarterTurn)
{
    ErrorBoxes errors;
    GoGraph *g = graph_of("DISPLAY N, FLOAT(N)*0.15 FROM NUMS WHERE N<40");
    ASSERT_NE(g, nullptr);
    choose_kind(g, 7);
    EXPECT_EQ(dlgopt_shown_kind(), 7);
    EXPECT_TRUE(shown(dlgopt_widget("thetaStartAngle")));
    const std::vector<kindcase::Row> rows = kindcase::rows_of(g);
    ASSERT_GE(rows.size(), 30u);
    const GkPolar turned0 = gk_polar_state(g);
    std::vector<std::array<double, 2>> at;
    for (const kindcase::Row &r : rows) {
        std::array<double, 2> q{};
        from_polar(turned0, r.x, r.y, &q[0], &q[1]);
        at.push_back(q);
    }

    shift_key(XK_P);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(options()->widget); }));
    Widget start = dlgopt_widget("thetaStartAngle");
    ASSERT_TRUE(vxdl::wait_viewable(start));
    EXPECT_EQ(vxdl::text(start), "");
    vxdl::retype(start, "90");
    vxdl::press_box(options()->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(options()->widget); }));
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(g, GP_THETA_START, 0, 0)), "90");

    // Each point a quarter turn about the centre, the way the angles run.
    const GkPolar turned = gk_polar_state(g);
    const double quarter = turned.direct * std::numbers::pi / 2;
    const Picture p = shot();
    int probed = 0;
    for (size_t i = 0; i < rows.size(); i++) {
        if (rows[i].missing)
            continue;
        const double x = at[i][0] * std::cos(quarter) - at[i][1] * std::sin(quarter);
        const double y = at[i][0] * std::sin(quarter) + at[i][1] * std::cos(quarter);
        double px = 0, py = 0;
        from_polar(turned, rows[i].x, rows[i].y, &px, &py);
        EXPECT_NEAR(px, x, 1e-9);
        EXPECT_NEAR(py, y, 1e-9);
        if (i % 4 == 2) {
            const auto q = pixel(g, x, y);
            EXPECT_TRUE(found(p, q[0], q[1], SERIES, 2)) << "point " << i << " at " << q[0] << "," << q[1];
            probed++;
        }
    }
    EXPECT_GE(probed, 7);

    // Saved, reset, loaded: the start angle's text comes back.
    const std::string saved = (scratch / "POLAR90").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    goprop_go_set_property(g, GP_THETA_START, 0, nullptr);
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    mnform_mn_reset_format_dialogs();
    EXPECT_EQ(vxdl::text(start), "");
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    ASSERT_NE(goprop_go_property(g, GP_THETA_START, 0, 0), nullptr);
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(g, GP_THETA_START, 0, 0)), "90");
    EXPECT_EQ(vxdl::text(start), "90") << "the dialog refilled";
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
}


// A wafer map made through the dialogs alone: the kind dialog makes one
// of a wafer's dies that draws with the format's defaults, and the options
// dialog shows the grid and the binning its draw reads; the grid set there
// of one node per die (22 x 22 over the dies' -1 .. 20), binned on the
// nodes, draws every die.
TEST_F(OptionsRoad, AWaferMapMadeThroughTheDialogsAloneDrawsTheWafer)
{
    ErrorBoxes errors;
    GoGraph *g = graph_of("DISPLAY THICK, DIEX, DIEY FROM WAFERS WHERE WAFER=1");
    ASSERT_NE(g, nullptr);
    choose_kind(g, GK_WAFER);
    vxdl::pump_idle();
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
    EXPECT_NE(ggrid_GGetCachedGrid(g->canvas), nullptr) << "the defaults drew the wafer";

    shift_key(XK_P);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(options()->widget); }));
    const std::set<std::string> names = managed_options();
    for (const char *group : {"xgridSC", "zgridSC", "binbyO"})
        EXPECT_TRUE(names.count(group)) << group << " on the wafer map's options";
    for (const char *name : {"xgridSC", "zgridSC"}) {
        Widget scale = dlgopt_widget(name);
        ASSERT_TRUE(vxdl::wait_viewable(scale)) << name;
        const int from = dlmain_get_scale(scale);
        for (int step = 0; step < std::abs(from - 22); step++)
            vxdl::key(scale, from < 22 ? "Right" : "Left");
        ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_scale(scale) == 22; })) << name;
    }
    choose_nth(dlgopt_widget("binbyO"), "binbyB", 0);
    vxdl::press_box(options()->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(options()->widget); }));
    EXPECT_EQ(iprop(g, GP_GRIDX), 22);
    EXPECT_EQ(iprop(g, GP_BINMETHOD), 0);

    // Every die a node of the grid: nothing refused, and each die's cell
    // outlined where the die lies; the corners, where the round wafer has
    // no die, stay empty.
    const Picture p = shot();
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
    const GGrid *grid = ggrid_GGetCachedGrid(g->canvas);
    ASSERT_NE(grid, nullptr);
    // No diameter set: the wafer is the one that holds the dies, with the
    // grid's nodes over its square (-1 .. 20), one per die.
    EXPECT_EQ(grid->nx, 22);
    EXPECT_EQ(grid->nz, 22);
    EXPECT_NEAR(grid->dx, 1, 1e-12);
    EXPECT_NEAR(grid->x0, -1, 1e-12);
    int dies = 0;
    double left = 1e9, top = -1e9;
    for (const kindcase::Row &r : kindcase::rows_of(g)) {
        if (r.missing)
            continue;
        const auto q = pixel(g, r.x, r.z);
        EXPECT_TRUE(found(p, q[0], q[1], SERIES, 8)) << "the die at " << r.x << "," << r.z;
        dies++;
        left = std::min(left, r.x);
        top = std::max(top, r.z);
    }
    EXPECT_GT(dies, 100);
    const auto corner = pixel(g, left, top);
    EXPECT_FALSE(found(p, corner[0], corner[1], SERIES, 3)) << "no die in the corner";
}

}  // namespace
