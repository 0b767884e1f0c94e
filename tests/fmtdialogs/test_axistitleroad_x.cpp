// The axes and titles dialogs as a user reaches them: the program's
// display window with the installed interpreter and the demo database, a
// query shown as a line graph, Format > Axes and Format > Titles by their
// accelerators, limits and titles typed and applied, the format saved,
// reset and loaded back, and limits the graph model refuses.  The
// window's pixels are probed where the graph's world window puts the
// points.  It saves the pictures of both dialogs
// (docs/images/dialogs/axes.png and titles.png, into $VX_IMAGE_DIR when
// set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlaxis.h"
#include "dlkit.h"
#include "dltitle.h"
#include "fdpick.h"
#include "fmtdialogs.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <X11/keysym.h>
#include <Xm/Scale.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

DialogRecord *axes() { return &dlmain_dialogs[DL_AXIS]; }
DialogRecord *titles() { return &dlmain_dialogs[DL_TITLE]; }
Widget in(DialogRecord *rec, const char *name) { return vxdl::find(rec->widget, name); }

// The first dataset's points: x and y of each.
std::vector<std::array<double, 2>> points(GoGraph *g)
{
    std::vector<std::array<double, 2>> out;
    GoTuple t{};
    t.dataset = g->first;
    for (int i = 0; i < 1000; i++, goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        if (t.x && t.y)
            out.push_back({*t.x, *t.y});
    }
    return out;
}

// The box of the pixels that differ between two pictures within a
// rectangle (right and bottom not included).
struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool found() const { return right >= 0; }
};
Box changed(const Picture &a, const Picture &b, int left, int top, int right, int bottom)
{
    Box box;
    for (int y = std::max(0, top); y < std::min({a.height, b.height, bottom}); y++)
        for (int x = std::max(0, left); x < std::min({a.width, b.width, right}); x++)
            if (a.at(x, y) != b.at(x, y)) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

std::string text_of(GoGraph *g, int property, int qualifier = 0)
{
    const char *v = static_cast<const char *>(goprop_go_property(g, property, qualifier, 0));
    return v ? v : "(automatic)";
}

class AxisTitleRoad : public Road {
protected:
    static inline GoGraph *g = nullptr;
    static void SetUpTestSuite()
    {
        Road::SetUpTestSuite();
        g = as_graph(run_query("DISPLAY N, N*N FROM NUMS WHERE N<50"));
        ASSERT_NE(g, nullptr);
    }
    static void open(DialogRecord *rec, KeySym key) { open_by_key(rec->id, key); }
    static void close(DialogRecord *rec)
    {
        vxdl::press_box(rec->widget, XmDIALOG_OK_BUTTON);
        ASSERT_TRUE(vxdl::pump_until([&] { return !shown(rec->widget); }));
    }
};

TEST_F(AxisTitleRoad, LimitsAndTitlesAppliedSavedAndLoaded)
{
    ErrorBoxes errors;
    ASSERT_EQ(g->kind, 0);
    const auto data = points(g);
    ASSERT_GE(data.size(), 40u);
    double xmin = data[0][0], xmax = xmin, ymax = data[0][1];
    for (const auto &p : data) {
        xmin = std::min(xmin, p[0]);
        xmax = std::max(xmax, p[0]);
        ymax = std::max(ymax, p[1]);
    }
    const double middle = (xmin + xmax) / 2;
    const long green = 0x00ff00;

    // Format > Axes: y shown; its maximum twice the data's, then x with
    // its minimum at the middle of its data, one Apply.
    open(axes(), XK_A);
    EXPECT_EQ(dlaxis_shown_code(), DLAXIS_Y);
    const std::string y_max = std::to_string(static_cast<long>(2 * ymax));
    const std::string x_min = std::to_string(static_cast<long>(middle));
    vxdl::retype(in(axes(), "maxT"), y_max);
    fdpick::pick(in(axes(), "foraxisO"), nullptr, dlaxis_entry(DLAXIS_X));
    EXPECT_EQ(dlaxis_shown_code(), DLAXIS_X);
    vxdl::retype(in(axes(), "minT"), x_min);
    vxdl::press_box(axes()->widget, XmDIALOG_APPLY_BUTTON);
    vxdl::pump_idle();
    EXPECT_EQ(text_of(g, GP_YMAXIMUM), y_max);
    EXPECT_EQ(text_of(g, GP_XMINIMUM), x_min);
    // The new world window: x from the middle at the plot's left edge, y
    // up to twice the data's maximum at its top.
    const Frame f = frame_of(g);
    const double x0 = static_cast<long>(middle);
    EXPECT_NEAR(pixel(g, x0, 0)[0], f.left, 2);
    EXPECT_NEAR(pixel(g, xmax, 2 * ymax)[1], f.top, 2);
    Picture p = shot();
    const auto &last = data.back();
    const auto at_last = pixel(g, last[0], last[1]);
    EXPECT_TRUE(found(p, at_last[0], at_last[1], green)) << "the last point at " << at_last[0] << "," << at_last[1];
    EXPECT_LT(at_last[1], (f.top + f.bottom) / 2 + 2) << "half way up: y reaches twice the data's maximum";
    // The line's left end: where the segment across the minimum meets the
    // plot's left edge.
    const auto right_of = std::find_if(data.begin(), data.end(), [&](const auto &q) { return q[0] >= x0; });
    ASSERT_NE(right_of, data.begin());
    const auto &a = *(right_of - 1), &b = *right_of;
    const double y0 = a[1] + (b[1] - a[1]) * (x0 - a[0]) / (b[0] - a[0]);
    const auto at_left = pixel(g, x0, y0);
    EXPECT_TRUE(found(p, at_left[0] + 1, at_left[1], green))
        << "the line's left end at " << at_left[0] << "," << at_left[1];
    EXPECT_FALSE(found(p, at_left[0] - 4, at_left[1], green, 1)) << "and nothing left of the plot";
    save_dialog_picture("axes.png", {axes()->widget}, scratch);
    close(axes());

    // Format > Titles: the first title line and the x title "N" at 25.
    const Picture before = shot();
    open(titles(), XK_T);
    EXPECT_EQ(dltitle_shown_record(), 0);
    vxdl::retype(vxdl::nth(titles()->widget, "titlenT", 0), "Squares");
    vxdl::retype(in(titles(), "xtitleT"), "N");
    Widget x_position = in(titles(), "xaxisS");
    XmScaleSetValue(x_position, 25);
    vxdl::press_box(titles()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(text_of(g, GP_TITLE, 0), "Squares");
    EXPECT_EQ(text_of(g, GP_XTITLE), "N");
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_XTITLEY, 0, 1)), 2500);
    const Picture after = shot();
    // Text in the band above the plot, within the plot's width; the x
    // title in the band below it, and elsewhere there at 75.
    const int upper = std::min(f.top, f.bottom), lower = std::max(f.top, f.bottom);
    const Box title = changed(before, after, f.left + 2, 0, f.right - 2, upper);
    EXPECT_TRUE(title.found()) << "the title line drawn above the plot";
    const Box x_title = changed(before, after, f.left + 2, lower + 1, f.right - 2, after.height);
    ASSERT_TRUE(x_title.found()) << "the x title drawn below the plot";
    XmScaleSetValue(x_position, 75);
    vxdl::press_box(titles()->widget, XmDIALOG_APPLY_BUTTON);
    const Picture at75 = shot();
    const Box moved = changed(before, at75, f.left + 2, lower + 1, f.right - 2, at75.height);
    ASSERT_TRUE(moved.found());
    EXPECT_NE(moved.top + moved.bottom, x_title.top + x_title.bottom) << "the x title moved";
    XmScaleSetValue(x_position, 25);
    vxdl::press_box(titles()->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(shot().rgb, after.rgb) << "back at 25";
    save_dialog_picture("titles.png", {titles()->widget}, scratch);
    close(titles());

    // Saved, reset, loaded back: the same values and the same picture.
    const std::string saved = (scratch / "SQUARES").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    g->format->axis[1].set[GL_MAX] = 0;
    g->format->axis[0].set[GL_MIN] = 0;
    goprop_go_set_property(g, GP_TITLE, 0, "");
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    mnform_mn_reset_format_dialogs();
    EXPECT_EQ(text_of(g, GP_YMAXIMUM), "(automatic)");
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(text_of(g, GP_YMAXIMUM), y_max);
    EXPECT_EQ(text_of(g, GP_XMINIMUM), x_min);
    EXPECT_EQ(text_of(g, GP_TITLE, 0), "Squares");
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_XTITLEY, 0, 1)), 2500);
    const Picture loaded = shot();
    EXPECT_EQ(loaded.rgb, after.rgb) << "the same picture";
    // The dialogs were refilled from the loaded graph.
    EXPECT_EQ(vxdl::text(vxdl::nth(titles()->widget, "titlenT", 0)), "Squares");
    EXPECT_EQ(vxdl::text(in(axes(), "maxT")), y_max);
    EXPECT_TRUE(errors.texts.empty()) << errors.texts[0];
}

TEST_F(AxisTitleRoad, BadLimitsAreStoredAndTheGraphModelSaysWhatItDid)
{
    ErrorBoxes errors;
    auto unchanged_but = [&](const GoFormat &before, int axis) {
        auto expected = std::make_unique<GoFormat>(before);
        expected->axis[axis] = g->format->axis[axis];
        return memcmp(expected.get(), g->format, sizeof(GoFormat)) == 0;
    };

    // A graph of data above 0, so that y may be logarithmic.
    qymgr_qy_query("DISPLAY N, N*N FROM NUMS WHERE N>0 AND N<50", QY_WAIT, QY_FULL, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_returned_data());
    const int nums = dsmgr_ds_current();
    if (!dygrph_dy_graph_mode())
        ctrl_key(XK_g);
    ASSERT_TRUE(vxdl::pump_until([&] {
        GoGraph *now = dygrph_dy_selected_graph();
        return dygrph_dy_graph_mode() && now && now->first == nums;
    }));
    g = dygrph_dy_selected_graph();
    vxdl::pump_idle();

    // A 13th character: the bell, and the field keeps 12.
    open(axes(), XK_A);
    Widget max = in(axes(), "maxT");
    vxdl::set_text(max, "");
    const int rung = vxdl::bells();
    vxdl::type(max, "1234567890123");
    EXPECT_EQ(vxdl::text(max), "123456789012");
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > rung; }));

    // "ABC" as the y maximum: stored as typed, the redraw says it cannot
    // evaluate it and draws y automatic.
    auto before = std::make_unique<GoFormat>(*g->format);
    vxdl::retype(max, "ABC");
    vxdl::press_box(axes()->widget, XmDIALOG_APPLY_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([&] { return !errors.texts.empty(); }));
    std::string expected = dlmain_raw_message(67, 4);
    expected.replace(expected.find("%s"), 2, "ABC");
    EXPECT_EQ(errors.texts[0], expected);
    EXPECT_EQ(text_of(g, GP_YMAXIMUM), "ABC");
    EXPECT_TRUE(unchanged_but(*before, 1));
    double ymax = 0;
    for (const auto &p : points(g))
        ymax = std::max(ymax, p[1]);
    const Frame f = frame_of(g);
    const int top = pixel(g, 1, ymax)[1];
    EXPECT_GE(top, std::min(f.top, f.bottom) - 2) << "y automatic: the data's maximum inside the plot";
    EXPECT_LT(top, (f.top + f.bottom) / 2) << "and in its upper half";

    // Logarithmic with minimum -5: the graph model drops the minimum.
    errors.texts.clear();
    before = std::make_unique<GoFormat>(*g->format);
    vxdl::set_text(max, "");
    vxdl::retype(in(axes(), "minT"), "-5");
    vxdl::click(in(axes(), "logT"));
    vxdl::pump_idle();
    vxdl::press_box(axes()->widget, XmDIALOG_APPLY_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([&] { return !errors.texts.empty(); }));
    EXPECT_EQ(errors.texts[0], std::string(dlmain_raw_message(67, 22)));
    EXPECT_EQ(errors.texts.size(), 1u) << errors.texts.back();
    EXPECT_EQ(g->format->axis[1].logarithmic, 1);
    EXPECT_TRUE(unchanged_but(*before, 1));
    close(axes());
    // The program goes on: the graph is drawn again on request.
    errors.texts.clear();
    g->format->axis[1].logarithmic = 0;
    g->format->axis[1].set[GL_MIN] = 0;
    int kind_changed = 0;
    EXPECT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    vxdl::pump_idle();
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
