// The multiple y axes, implicit scale and colour bar dialogs as a user
// reaches them: the program's display window with the installed
// interpreter and the demo database, each dialog opened by its
// accelerator.  A one-column query's implicit x scaled and offset (the
// data reloaded, the line's last point probed where its new x falls); a
// two-dataset graph's second axis put on the right, the implicit scale
// dialog's OK reloading both its datasets; the colour bar applied and
// probed beside the plot in the map's colours; all saved as the user's
// default and loaded back.

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlcbar.h"
#include "dlkit.h"
#include "dlmultiy.h"
#include "dlscoff.h"
#include "dytab.h"
#include "fmtdialogs.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "mngraph.h"
#include "vxtest.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleBG.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

constexpr int MULTIY = 39, SCOFF = 42, CBAR = 46;

// A dataset's points as drawing reads them: the data function takes the
// format's implicit scales first.
std::vector<Point> drawn_points(GoGraph *g, int dataset)
{
    goprop_go_property(g, GP_DATAFUNC, 0, 0);
    return points_of(g, dataset);
}

// Anything but the background within `r` pixels of (x, y).
// The datasets the graph kind's setdata was called with while counting.
std::vector<int> setdata_calls;
int (*real_setdata)(GoGraph *, int) = nullptr;
int counting_setdata(GoGraph *g, int dataset)
{
    setdata_calls.push_back(dataset);
    return real_setdata(g, dataset);
}

bool inked(const Picture &p, int x, int y, long background, int r = 2)
{
    for (int dy = -r; dy <= r; dy++)
        for (int dx = -r; dx <= r; dx++)
            if (p.at(x + dx, y + dy) >= 0 && !near(p.at(x + dx, y + dy), background))
                return true;
    return false;
}

class AxesRoad : public Road {
protected:
    void TearDown() override
    {
        for (int id : {MULTIY, SCOFF, CBAR})
            if (shown(dialog(id)->widget))
                dialog(id)->popdown(dialog(id));
    }
};

// A one-column query's counted x is k times the z scale plus the z
// offset: the z pair of the implicit scale dialog reloads the data and
// moves the line; the x pair, stored as typed, leaves a counted x alone.
TEST_F(AxesRoad, AnImplicitZScaleAndOffsetMoveACountedX)
{
    ErrorBoxes errors;
    GoGraph *g = graph_of("DISPLAY REVENUE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE");
    ASSERT_NE(g, nullptr);
    const std::vector<Point> before = drawn_points(g, g->first);
    ASSERT_GT(before.size(), 2u);
    for (size_t i = 0; i < before.size(); i++)
        ASSERT_EQ(before[i].x, static_cast<double>(i) * g->format->zscale + g->format->zoffset);
    const Colours c = graph_colours();

    const DlscoffWidgets &w = dlscoff_widgets();
    const struct {
        const char *zscale, *zoffset;
        double factor;  // the z scale stored
    } steps[] = {{"2.5", "100", 2.5}, {"abc", "100", 1}};
    for (const auto &s : steps) {
        open_by_key(SCOFF, XK_I);
        EXPECT_EQ(vxdl::text(w.fields[2]), dlscoff_text(g->format->zscale));
        vxdl::retype(w.fields[0], "7");
        vxdl::retype(w.fields[1], "-50");
        vxdl::retype(w.fields[2], s.zscale);
        vxdl::retype(w.fields[3], s.zoffset);
        vxdl::press_box(dialog(SCOFF)->widget, XmDIALOG_OK_BUTTON);
        ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(SCOFF)->widget); }));
        EXPECT_EQ(g->format->zscale, s.factor) << s.zscale;
        EXPECT_EQ(g->format->zoffset, 100);
        EXPECT_EQ(g->format->xscale, 7);
        EXPECT_EQ(g->format->xoffset, -50);
        const std::vector<Point> after = drawn_points(g, g->first);
        ASSERT_EQ(after.size(), before.size());
        for (size_t i = 0; i < after.size(); i++) {
            EXPECT_DOUBLE_EQ(after[i].x, static_cast<double>(i) * s.factor + 100) << s.zscale << " point " << i;
            EXPECT_EQ(after[i].y, before[i].y);
        }
        // The line's last point is drawn where its new x falls.
        const Picture p = shot();
        const auto last = pixel(g, after.back().x, after.back().y);
        EXPECT_TRUE(inked(p, last[0], last[1], c.background)) << s.zscale;
    }
    EXPECT_TRUE(errors.texts.empty());
}

TEST_F(AxesRoad, ASecondAxisOnTheRightAndTheColourBarApplied)
{
    ErrorBoxes errors;
    GoGraph *g = graph_of("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE");
    ASSERT_NE(g, nullptr);
    ctrl_key(XK_k);
    ASSERT_TRUE(vxdl::pump_until([&] { return g->kept != -1; }));
    qymgr_qy_query("DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int units = dsmgr_ds_current();
    ASSERT_TRUE(vxdl::pump_until([&] { return g->last == units; }));
    ASSERT_NE(g->first, g->last);

    open_by_key(MULTIY, XK_Y);
    const DlmultiyRow &row = dlmultiy_row(0);
    vxdl::click(row.toggle);
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(row.toggle); }));
    vxdl::click(XmOptionButtonGadget(row.option));
    ASSERT_TRUE(vxdl::wait_viewable(row.positions[1]));
    vxdl::click(row.positions[1]);
    ASSERT_TRUE(vxdl::pump_until([&] {
        Widget h = nullptr;
        XtVaGetValues(row.option, XmNmenuHistory, &h, nullptr);
        return h == row.positions[1] && !XtIsManaged(row.pulldown);
    }));
    const Picture before = shot();
    vxdl::press_box(dialog(MULTIY)->widget, XmDIALOG_APPLY_BUTTON);
    vxdl::pump_idle();
    EXPECT_EQ(g->format->secy[0].secyaxis, 1);
    EXPECT_EQ(g->format->secy[0].sytype, 1);
    EXPECT_EQ(g->format->secy[0].syspacing, 20);
    EXPECT_EQ(g->format->secy[1].secyaxis, 0);
    // The second axis stands at the plot's right edge.
    const Picture after = shot();
    const Frame fr = frame_of(g);
    const Colours c = graph_colours();
    int right_edge = 0, right_edge_before = 0;
    const int low = std::min(fr.top, fr.bottom), high = std::max(fr.top, fr.bottom);
    for (int y = low + 2; y < high - 2; y++) {
        right_edge += inked(after, fr.right, y, c.background, 1) ? 1 : 0;
        right_edge_before += inked(before, fr.right, y, c.background, 1) ? 1 : 0;
    }
    const int height = high - low - 4;
    EXPECT_LT(right_edge_before, height / 2) << "no line at the right edge before";
    EXPECT_GT(right_edge, height * 9 / 10) << "an axis line at the right edge";
    dialog(MULTIY)->popdown(dialog(MULTIY));

    // OK in the implicit scale dialog reloads the first dataset and the
    // second, whose axis is now on.
    GoClass *kind = gomain_graph_class[g->kind];
    real_setdata = kind->setdata;
    kind->setdata = counting_setdata;
    setdata_calls.clear();
    open_by_key(SCOFF, XK_I);
    vxdl::retype(dlscoff_widgets().fields[2], "2");
    vxdl::press_box(dialog(SCOFF)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(SCOFF)->widget); }));
    kind->setdata = real_setdata;
    EXPECT_EQ(g->format->zscale, 2);
    EXPECT_EQ(setdata_calls, (std::vector<int>{g->first, g->last}));

    // The first series coloured by the colour map, as Shift-G sets it.
    g->format->dataset[0].colour = -1;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, nullptr), 1);
    open_by_key(CBAR, XK_C);
    const DlcbarWidgets &cb = dlcbar_widgets();
    if (!XmToggleButtonGadgetGetState(cb.enable))
        vxdl::click(cb.enable);
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(cb.enable); }));
    vxdl::click(XmOptionButtonGadget(cb.position));
    ASSERT_TRUE(vxdl::wait_viewable(cb.positions[1]));
    vxdl::click(cb.positions[1]);
    ASSERT_TRUE(vxdl::pump_until([&] {
        Widget h = nullptr;
        XtVaGetValues(cb.position, XmNmenuHistory, &h, nullptr);
        return h == cb.positions[1] && !XtIsManaged(XtParent(cb.positions[1]));
    }));
    XmScaleSetValue(cb.width, 30);
    XmScaleSetValue(cb.xoffset, 40);
    const Picture no_bar = shot();
    vxdl::press_box(dialog(CBAR)->widget, XmDIALOG_APPLY_BUTTON);
    vxdl::pump_idle();
    EXPECT_EQ(g->format->cbenable, 1);
    EXPECT_EQ(g->format->cbgravity, 2);
    EXPECT_EQ(g->format->cbwidth, 30);
    EXPECT_EQ(g->format->cbxoffset, 40);
    {
        // The bar stands left of the plot, 40 pixels off it and 30 wide,
        // as tall as the plot: the map's first colour at its bottom, its
        // last at its top.
        const Picture p = shot();
        const Frame f = frame_of(g);
        const int lo = std::min(f.top, f.bottom), hi = std::max(f.top, f.bottom);
        long n = 0, pixels[256] = {}, thresholds[GTH_MAX] = {}, bands[256] = {};
        gcolval_GColourMapInfo(g->canvas, &n, pixels, thresholds, bands);
        ASSERT_GT(n, 1);
        const int x = f.left - 40 - 15;
        EXPECT_TRUE(found(p, x, hi - 2, rgb_of(static_cast<Pixel>(pixels[0])))) << "the bar's bottom";
        EXPECT_TRUE(found(p, x, lo + 2, rgb_of(static_cast<Pixel>(pixels[n - 1])))) << "the bar's top";
        EXPECT_FALSE(found(no_bar, x, lo + 2, rgb_of(static_cast<Pixel>(pixels[n - 1])))) << "no bar before";
    }

    // Graph > Save default: the user's .DEFAULT holds the lines as set,
    // and a format loaded from it sets them again.
    mngraph_mn_save_default_graph(canvas());
    fs::path saved;
    for (const auto &e : fs::recursive_directory_iterator(scratch))
        if (e.path().filename() == ".DEFAULT")
            saved = e.path();
    ASSERT_FALSE(saved.empty());
    std::ifstream in(saved);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const char *line : {"\tsecyaxis 0 1\n", "\tsytype 0 1\n", "\tsyspacing 0 20\n", "\tsecyaxis 1 0\n",
                             "\txscale 1.000000\n", "\txoffset 0.000000\n", "\tzscale 2.000000\n",
                             "\tcbenable 1\n", "\tcbgravity 2\n", "\tcbwidth 30\n", "\tcbxoffset 40\n"})
        EXPECT_NE(all.find(line), std::string::npos) << line;
    const GoFormat set = *g->format;
    g->format->secy[0].secyaxis = 0;
    g->format->secy[0].sytype = 0;
    g->format->secy[0].syspacing = 0;
    g->format->zscale = 1;
    g->format->cbenable = 0;
    g->format->cbgravity = 1;
    g->format->cbwidth = 5;
    g->format->cbxoffset = 0;
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.string().c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(g->format->secy[0].secyaxis, 1);
    EXPECT_EQ(g->format->secy[0].sytype, 1);
    EXPECT_EQ(g->format->secy[0].syspacing, 20);
    EXPECT_EQ(g->format->zscale, 2);
    EXPECT_EQ(g->format->cbenable, 1);
    EXPECT_EQ(g->format->cbgravity, set.cbgravity);
    EXPECT_EQ(g->format->cbwidth, 30);
    EXPECT_EQ(g->format->cbxoffset, 40);
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
