// The graph kind and series styles dialog as a user reaches it: the
// program's display window with the installed interpreter and the demo
// database, a query shown as a line graph, Format > Graph by its
// accelerator, a colour picked from the colour box and applied, the kind
// changed to scatter, the format saved, reset and loaded back, and a kind
// the data refuse.  The window's pixels are probed where the graph's world
// coordinates put the points.  It saves the picture of the dialog with its
// colour box open (docs/images/dialogs/format.png, into $VX_IMAGE_DIR when
// set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlgrph.h"
#include "dlkit.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <X11/keysym.h>

#include <filesystem>
#include <string>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

DialogRecord *dialog() { return &dlmain_dialogs[DL_GRAPH_FORMAT]; }

// True when a box shows at root (x, y): its window there, or, under a window
// manager, the frame the manager put its shell in (a position asked for
// places the frame).
bool box_at(Widget box, int x, int y)
{
    int bx = 0, by = 0;
    dl_root_origin(box, bx, by);
    if (bx == x && by == y)
        return true;
    Display *d = XtDisplay(box);
    Window w = XtWindow(XtParent(box)), root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    while (XQueryTree(d, w, &root, &parent, &children, &n) && parent && parent != root) {
        if (children)
            XFree(children);
        children = nullptr;
        w = parent;
    }
    if (children)
        XFree(children);
    int fx = 0, fy = 0;
    unsigned fw = 0, fh = 0, border = 0, depth = 0;
    return w != XtWindow(XtParent(box)) && XGetGeometry(d, w, &root, &fx, &fy, &fw, &fh, &border, &depth) &&
           fx == x && fy == y;
}

// Every probed point of the first dataset: its pixel shows `colour`.
int points_in(const Picture &p, GoGraph *g, long colour)
{
    GoTuple t{};
    t.dataset = g->first;
    int hits = 0;
    for (int i = 0; i < 50; i++, goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        if (!t.x || !t.y || i % 10 != 4)
            continue;
        const auto q = pixel(g, *t.x, *t.y);
        hits += found(p, q[0], q[1], colour, 2) ? 1 : 0;
    }
    return hits;
}

class FormatRoad : public Road {};

TEST_F(FormatRoad, ColourAndKindChangedSavedAndLoadedAndABadKindRefused)
{
    ErrorBoxes errors;
    GoGraph *g = as_graph(run_query("DISPLAY N, N*N FROM NUMS WHERE N<50"));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->kind, 0);
    Picture p = shot();
    EXPECT_EQ(points_in(p, g, 0x00ff00), 5) << "the line in green so far";

    // Format > Graph: dialog 35 on the graph's format, the line pressed.
    shift_key(XK_G);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(dialog()->widget); }));
    const DlgrphRow &row0 = dlgrph_row(0);
    ASSERT_TRUE(vxdl::wait_viewable(row0.colour));
    EXPECT_EQ(dlgrph_current_button(), 0);
    EXPECT_EQ(fd_style_get(row0.colour), g->format->dataset[0].colour);
    // The kinds' images from the installed tree's bitmaps.
    ASSERT_EQ(dlgrph_kind_count(), 22);
    for (int b = 0; b < 22; b++) {
        Pixmap image = XmUNSPECIFIED_PIXMAP;
        XtVaGetValues(dlgrph_kind_button(b), XmNlabelPixmap, &image, nullptr);
        EXPECT_NE(image, XmUNSPECIFIED_PIXMAP) << "kind " << b;
    }
    // The style pictures: strokes on the dialog's own background.
    {
        Pixel bg = 0;
        XtVaGetValues(dialog()->widget, XmNbackground, &bg, nullptr);
        const long background = rgb_of(bg);
        XImage *img = XGetImage(dpy(), gopix_go_pelx_linestyle(g->format->dataset[0].linestyle), 0, 0, 38, 16,
                                AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        int on_background = 0, strokes = 0;
        for (int j = 0; j < 16; j++)
            for (int i = 0; i < 38; i++)
                (rgb_of(XGetPixel(img, i, j)) == background ? on_background : strokes)++;
        XDestroyImage(img);
        EXPECT_GT(on_background, 38 * 8) << "the line-style picture on the dialog's background";
        EXPECT_GT(strokes, 20) << "and its line drawn";
    }

    // Row 0's colour button shows the colour box at its corner.
    vxdl::click(row0.colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    int bx = 0, by = 0;
    dl_root_origin(row0.colour, bx, by);
    ASSERT_TRUE(vxdl::pump_until([&] { return box_at(box, bx, by); }));
    Widget colour2 = vxdl::nth(box, "styleB", 1);
    ASSERT_TRUE(vxdl::wait_viewable(colour2));

    // The picture of the documentation: the dialog with its colour box.
    save_dialog_picture("format.png", {dialog()->widget, box}, scratch);

    // Colour 2 and Apply: the line is redrawn in configured colour 2.
    vxdl::click(colour2);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    EXPECT_EQ(fd_style_get(row0.colour), 2);
    const long green = 0x00ff00, second = picture_colour(gopix_go_pelx_colour(2, 0, nullptr));
    ASSERT_GE(second, 0);
    ASSERT_FALSE(near(second, green)) << "colour 2 differs from the line's first colour";
    vxdl::press_box(dialog()->widget, XmDIALOG_APPLY_BUTTON);
    p = shot();
    EXPECT_EQ(points_in(p, g, second), 5);
    EXPECT_EQ(points_in(p, g, green), 0);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_COLOUR, 0, 0)), 2);
    EXPECT_TRUE(shown(dialog()->widget)) << "Apply keeps the dialog";

    // Scatter and OK: markers at the points and no line between them.
    vxdl::click(dlgrph_kind_button(1));
    ASSERT_TRUE(vxdl::pump_until([] { return dlgrph_current_button() == 1; }));
    vxdl::press_box(dialog()->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog()->widget); }));
    EXPECT_EQ(g->kind, 1);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_GRAPHTYPE, 0, 0)), 1);
    p = shot();
    EXPECT_EQ(points_in(p, g, second), 5);
    {
        GoTuple t{};
        t.dataset = g->first;
        int gaps = 0;
        std::array<int, 2> last{-1, -1};
        for (int i = 0; i < 50; i++, goprop_go_next_point(&t)) {
            goprop_triple_reader(&t);
            const auto q = pixel(g, *t.x, *t.y);
            const int dx = q[0] - last[0], dy = q[1] - last[1];
            // Farther apart than two markers' half widths and a margin: a
            // line would cross the midpoint, markers leave it bare.
            if (last[0] >= 0 && dx * dx + dy * dy > 18 * 18) {
                const int mx = (q[0] + last[0]) / 2, my = (q[1] + last[1]) / 2;
                EXPECT_TRUE(near(p.at(mx, my), graph_colours().background)) << "between points at " << mx << "," << my;
                gaps++;
            }
            last = q;
        }
        EXPECT_GE(gaps, 5);
    }

    // Saved, reset, loaded back: the values return and the dialog is
    // refilled with them.
    const std::string saved = (scratch / "SCATTER2").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    g->format->dataset[0].colour = 3;
    g->format->graphtype = 0;
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    mnform_mn_reset_format_dialogs();
    ASSERT_EQ(g->kind, 0);
    EXPECT_EQ(dlgrph_current_button(), 0);
    EXPECT_EQ(fd_style_get(row0.colour), 3);
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(g->kind, 1);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_COLOUR, 0, 0)), 2);
    EXPECT_EQ(dlgrph_current_button(), 1) << "the dialog refilled";
    EXPECT_EQ(fd_style_get(row0.colour), 2);

    // A kind the data refuse: the error, and everything stays scatter.
    shift_key(XK_G);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(dialog()->widget); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlgrph_kind_button(14)));
    vxdl::click(dlgrph_kind_button(14));
    ASSERT_TRUE(vxdl::pump_until([] { return dlgrph_current_button() == 14; }));
    vxdl::press_box(dialog()->widget, XmDIALOG_APPLY_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([&] { return !errors.texts.empty(); }));
    // The box names the kind and the data's shape that refused it.
    const std::string shape_refused = dlmain_raw_message(67, 40);
    EXPECT_EQ(errors.texts[0].rfind(shape_refused.substr(0, shape_refused.find("%s")), 0), 0u) << errors.texts[0];
    EXPECT_NE(errors.texts[0].find("\"Histogram\""), std::string::npos) << errors.texts[0];
    vxdl::pump_idle();
    EXPECT_EQ(g->kind, 1);
    EXPECT_EQ(g->format->graphtype, 1);
    EXPECT_EQ(dlgrph_current_button(), 1) << "the pressed button back on scatter";
    dialog()->popdown(dialog());
}

}  // namespace
