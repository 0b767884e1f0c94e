// The fonts, miscellaneous and layout dialogs as a user reaches them: the
// program's display window with the installed interpreter and the demo
// database, the dialogs opened from the Format menu by their accelerators.
// A line graph with a title: the title's colour and the labels' size
// (Shift-F), the x axis off and the axis colour (Shift-M), the plot's
// lower margin (Shift-L); a shaded surface turned and its light dimmed.
// The window's pixels are probed where the graph's own transform puts the
// plot, and each format is saved, reset and loaded back.  It saves the
// pictures of the three dialogs (docs/images/dialogs/fonts.png, misc.png
// and layout.png, into $VX_IMAGE_DIR when set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlkit.h"
#include "dytab.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <Xm/Scale.h>
#include <Xm/ToggleBG.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

constexpr int FONTS = 36, LAYOUT = 37, MISC = 38;

Widget w(int id, const char *path) { return vxdl::at(dialog(id)->widget, path); }

// A pick by pointer: the style button opens its box, index 2 is clicked
// (four to a row, the first of a row named "style1B").
void pick_colour_2(Widget button)
{
    vxdl::click(button);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    Widget b = vxdl::nth(box, "styleB", 1);
    ASSERT_TRUE(vxdl::wait_viewable(b));
    vxdl::click(b);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    ASSERT_EQ(fd_style_get(button), 2);
}

// Pixels of colour `c` in a rectangle of the picture.
int count(const Picture &p, int left, int top, int right, int bottom, long c)
{
    int n = 0;
    for (int y = top; y <= bottom; y++)
        for (int x = left; x <= right; x++)
            n += near(p.at(x, y), c) ? 1 : 0;
    return n;
}

// The heights of the runs of rows holding anything but the background in
// a band of columns: the y axis's division labels, one run each.
std::vector<int> label_heights(const Picture &p, int left, int right, int top, int bottom, long background)
{
    std::vector<int> runs;
    int run = 0;
    for (int y = top; y <= bottom + 1; y++) {
        bool ink = false;
        for (int x = left; y <= bottom && x <= right && !ink; x++)
            ink = p.at(x, y) >= 0 && !near(p.at(x, y), background);
        if (ink) {
            run++;
        } else if (run > 0) {
            runs.push_back(run);
            run = 0;
        }
    }
    return runs;
}

int median(std::vector<int> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first and the last row of column band [x-1, x+1] that show colour c.
std::array<int, 2> extent(const Picture &p, int x, long c)
{
    std::array<int, 2> e{-1, -1};
    for (int y = 0; y < p.height; y++)
        for (int dx = -1; dx <= 1; dx++)
            if (near(p.at(x + dx, y), c)) {
                if (e[0] < 0)
                    e[0] = y;
                e[1] = y;
            }
    return e;
}

// The device row of the plot's lower edge by the graph's own transform.
int lower_edge(GoGraph *g) { return pixel(g, g->xblock.scale.min, g->yblock.scale.min)[1]; }

double mean_map_place(const Picture &p, const Frame &fr, GoGraph *g)
{
    long n = 0, pixels[256] = {}, thresholds[GTH_MAX] = {}, bands[256] = {};
    gcolval_GColourMapInfo(g->canvas, &n, pixels, thresholds, bands);
    std::map<long, int> place;
    for (long i = 0; i < n && i < 256; i++)
        place.emplace(rgb_of(static_cast<Pixel>(pixels[i])), static_cast<int>(i));
    double sum = 0;
    long count = 0;
    for (int y = fr.top; y <= fr.bottom; y++)
        for (int x = fr.left; x <= fr.right; x++) {
            const auto it = place.find(p.at(x, y));
            if (it == place.end())
                continue;
            sum += it->second;
            count++;
        }
    EXPECT_GT(count, 1000) << "the surface in the map's colours";
    return count ? sum / count : 0;
}

int differing(const Picture &a, const Picture &b)
{
    int n = 0;
    for (int y = 0; y < std::min(a.height, b.height); y++)
        for (int x = 0; x < std::min(a.width, b.width); x++)
            n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

// The graph view takes a change made to the format (`reload` for a new
// kind), and the format dialogs are filled again.
void notify(int reload = 0)
{
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, reload, &kind_changed), 1);
    mnform_mn_reset_format_dialogs();
}

class FontLayRoad : public Road {
protected:
    void TearDown() override
    {
        for (int id : {FONTS, LAYOUT, MISC})
            if (shown(dialog(id)->widget))
                dialog(id)->popdown(dialog(id));
    }
};

TEST_F(FontLayRoad, ALineGraphsTitleLabelsAxesAndLowerMarginChangedSavedAndLoaded)
{
    ErrorBoxes errors;
    ASSERT_NO_FATAL_FAILURE(fresh_view());
    GoGraph *g = as_graph(run_query("DISPLAY N, N*N FROM NUMS WHERE N<50"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->kind, 0);
    goprop_go_set_property(g, GP_TITLE, 0, "Squares of N");
    notify();
    const long colour1 = picture_colour(gopix_go_pelx_colour(1, 0, nullptr));
    const long colour2 = picture_colour(gopix_go_pelx_colour(2, 0, nullptr));
    ASSERT_GE(colour1, 0);
    ASSERT_GE(colour2, 0);
    ASSERT_FALSE(near(colour1, colour2));
    const Colours colours = graph_colours();
    Frame fr = frame_of(g);
    Picture p = shot();
    ASSERT_EQ(count(p, g->x, g->y, g->x + g->width - 1, fr.top - 2, colour2), 0) << "no colour 2 yet";
    const int label_right = fr.left - iprop(g, GP_LONGTICKLEN) - 3;
    const int small_labels = median(label_heights(p, g->x, label_right, fr.top - 5, fr.bottom + 5, colours.background));
    ASSERT_GT(small_labels, 3);

    // Shift-F: the title in colour 2, the labels from 0.2 to 0.4.
    open_by_key(FONTS, XK_F);
    Widget size = w(FONTS, "form1/frame2/form3/labelSizeSC");
    int v = 0;
    XmScaleGetValue(size, &v);
    EXPECT_EQ(v, 20);
    pick_colour_2(w(FONTS, "form1/frame1/form2/titleColourB"));
    XmScaleSetValue(size, 40);
    save_dialog_picture("fonts.png", {dialog(FONTS)->widget}, scratch);
    vxdl::press_box(dialog(FONTS)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(FONTS)->widget); }));
    EXPECT_EQ(iprop(g, GP_TITLECOLOUR), 2);
    EXPECT_DOUBLE_EQ(*static_cast<const double *>(goprop_go_property(g, GP_LABELSIZE, 0, 0)), 0.4);
    p = shot();
    EXPECT_GT(count(p, g->x, g->y, g->x + g->width - 1, fr.top - 2, colour2), 20) << "the title in colour 2";
    const int large_labels = median(label_heights(p, g->x, label_right, fr.top - 5, fr.bottom + 5, colours.background));
    EXPECT_GE(large_labels * 10, small_labels * 16) << small_labels << " to " << large_labels;
    EXPECT_LE(large_labels * 10, small_labels * 25) << small_labels << " to " << large_labels;
    // The room below the plot grows to hold the larger labels, past the
    // margin set (40).
    const int canvas_bottom = g->y + g->height, small_room = canvas_bottom - fr.bottom;
    fr = frame_of(g);
    EXPECT_GT(canvas_bottom - fr.bottom, small_room + 4) << "the lower margin grown for the labels";

    // Shift-M: the x axis off, the axes in colour 2.
    // From a fifth of the way across, where the curve is well above it.
    const int from = pixel(g, 500, 0)[0], to = fr.right - 3;
    ASSERT_GT(to - from, 50);
    EXPECT_GT(count(p, from, fr.bottom - 1, to, fr.bottom + 1, colour1), (to - from) / 2)
        << "the x axis along the bottom so far";
    open_by_key(MISC, XK_M);
    Widget x_axis = w(MISC, "form1/frame1/form2/drawxT");
    ASSERT_TRUE(vxdl::wait_viewable(x_axis));
    vxdl::click(x_axis);
    ASSERT_TRUE(vxdl::pump_until([&] { return !XmToggleButtonGadgetGetState(x_axis); }));
    pick_colour_2(w(MISC, "form1/frame1/form2/axisColourB"));
    save_dialog_picture("misc.png", {dialog(MISC)->widget}, scratch);
    vxdl::press_box(dialog(MISC)->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_TRUE(shown(dialog(MISC)->widget)) << "Apply keeps the dialog";
    p = shot();
    for (long c : {colour1, colour2})
        EXPECT_EQ(count(p, from, fr.bottom - 1, to, fr.bottom + 1, c), 0) << "no x axis: " << std::hex << c;
    const std::array<int, 2> axis_before = extent(p, fr.left, colour2);
    EXPECT_GE(axis_before[1] - axis_before[0], fr.bottom - fr.top - 4) << "the y axis in colour 2";
    dialog(MISC)->popdown(dialog(MISC));

    // Shift-L: the plot's lower offset ("bottomSC") from 40 to 100.
    const int edge_before = lower_edge(g);
    EXPECT_NEAR(axis_before[1], edge_before, 2);
    open_by_key(LAYOUT, XK_L);
    Widget bottom = w(LAYOUT, "form1/frame1/form2/bottomSC");
    XmScaleGetValue(bottom, &v);
    EXPECT_EQ(v, 40);
    XmScaleSetValue(bottom, 100);
    save_dialog_picture("layout.png", {dialog(LAYOUT)->widget}, scratch);
    vxdl::press_box(dialog(LAYOUT)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(LAYOUT)->widget); }));
    EXPECT_EQ(iprop(g, GP_TOPMARGIN), 100) << "the lower offset is the property topmargin";
    EXPECT_EQ(iprop(g, GP_BOTTOMMARGIN), 30);
    p = shot();
    const int edge_after = lower_edge(g);
    const std::array<int, 2> axis_after = extent(p, fr.left, colour2);
    // Margins in lengths count window pixels: a margin set larger than the
    // labels need is the margin.
    EXPECT_LT(edge_after, edge_before) << "the lower edge moves up";
    const int room = canvas_bottom - frame_of(g).bottom;
    EXPECT_GE(room, 100) << "the lower margin as set";
    EXPECT_LE(room, 102) << "the lower margin as set";
    EXPECT_NEAR(axis_after[1], edge_after, 2);
    EXPECT_NEAR(axis_after[0], axis_before[0], 1) << "the top stays";
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();

    // Saved, reset, loaded: every changed value returns.
    const std::string saved = (scratch / "LINE").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    const GoFormat *d = goprop_go_default_graph_format();
    g->format->titlecolour = d->titlecolour;
    g->format->labelsize = d->labelsize;
    g->format->drawaxes[0] = d->drawaxes[0];
    g->format->axiscolour = d->axiscolour;
    g->format->topmargin = d->topmargin;
    notify();
    EXPECT_EQ(iprop(g, GP_TOPMARGIN), 40);
    XmScaleGetValue(bottom, &v);
    EXPECT_EQ(v, 40) << "the dialog refilled";
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(iprop(g, GP_TITLECOLOUR), 2);
    EXPECT_DOUBLE_EQ(*static_cast<const double *>(goprop_go_property(g, GP_LABELSIZE, 0, 0)), 0.4);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_DRAWAXES, 0, 0)), 0);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_DRAWAXES, 1, 0)), 1);
    EXPECT_EQ(iprop(g, GP_AXISCOLOUR), 2);
    EXPECT_EQ(iprop(g, GP_TOPMARGIN), 100);
    XmScaleGetValue(bottom, &v);
    EXPECT_EQ(v, 100) << "the dialog refilled";
}

TEST_F(FontLayRoad, AShadedSurfaceTurnedAndDimmedSavedAndLoaded)
{
    ErrorBoxes errors;
    ASSERT_NO_FATAL_FAILURE(fresh_view());
    GoGraph *g = as_graph(run_query("DISPLAY TEMP, GX, GY FROM SENSOR"));
    ASSERT_NE(g, nullptr);
    GoFormat *f = dygrph_dy_selected_graph_format();
    f->graphtype = 15;
    // Lit and coloured by value, on a 40 x 40 grid of the binned points.
    f->dataset[0].colour = -1;
    f->coloursurf = 2;
    f->shademethod = 1;
    f->binmethod = 2;
    f->gridx = f->gridz = 40;
    notify(1);
    ASSERT_EQ(g->kind, 15);
    const Picture before = shot();

    // Shift-L: the horizontal view angle from 30 to 120.
    open_by_key(LAYOUT, XK_L);
    Widget hangle = w(LAYOUT, "form1/frame1/form2/hangleSC");
    Widget source = w(LAYOUT, "form1/frame2/form3/sourceSC");
    int v = 0;
    XmScaleGetValue(hangle, &v);
    EXPECT_EQ(v, 30);
    XmScaleGetValue(source, &v);
    EXPECT_EQ(v, 90);
    XmScaleSetValue(hangle, 120);
    vxdl::press_box(dialog(LAYOUT)->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(iprop(g, GP_YROTATION), 120);
    const Picture turned = shot();
    EXPECT_GT(differing(before, turned), 1000) << "the surface seen from another side";

    // The light source from 0.9 to 0.2: the surface less lit.
    const Frame fr = frame_of(g);
    const double lit = mean_map_place(turned, fr, g);
    XmScaleSetValue(source, 20);
    vxdl::press_box(dialog(LAYOUT)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(LAYOUT)->widget); }));
    EXPECT_DOUBLE_EQ(*static_cast<const double *>(goprop_go_property(g, GP_LIGHTINT, 0, 0)), 0.2);
    const double dim = mean_map_place(shot(), fr, g);
    EXPECT_LT(dim, lit * 0.7) << lit << " to " << dim;
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();

    // Saved, reset, loaded: both values return.
    const std::string saved = (scratch / "SHADED").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    f->yrotation = 30;
    f->lightint = 0.9;
    notify();
    XmScaleGetValue(hangle, &v);
    EXPECT_EQ(v, 30);
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(iprop(g, GP_YROTATION), 120);
    EXPECT_DOUBLE_EQ(*static_cast<const double *>(goprop_go_property(g, GP_LIGHTINT, 0, 0)), 0.2);
    XmScaleGetValue(source, &v);
    EXPECT_EQ(v, 20) << "the dialog refilled";
}

}  // namespace
