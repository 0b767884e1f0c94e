// The overlay, legend, legend text and thresholds dialogs as a user reaches
// them: the program's display window with the installed interpreter and
// the demo database, a day's revenue shown as a line graph, each dialog
// opened from the Format menu by its accelerator, and what Apply draws,
// probed at the pixels where the graph's world puts it: the mean overlay
// at the interpreter's AVERAGE, the legend's text in its corner, the line
// coloured band by band.  The format saved, reset and loaded brings all
// back; an unreadable threshold and an impossible polynomial are reported
// and drawing goes on.  It saves the pictures of the three dialogs
// (docs/images/dialogs/overlays.png, legend.png, legend-text.png and
// thresholds.png, into $VX_IMAGE_DIR when set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlkit.h"
#include "dlleg.h"
#include "dllgtxt.h"
#include "dlovly.h"
#include "dlthresh.h"
#include "dytab.h"
#include "fdkit.h"
#include "fdpick.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "goshell.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "mngraph.h"
#include "vxtest.h"

#include <X11/keysym.h>
#include <Xm/RowColumn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

// The dialog numbers that open_by_key and dialog() take for the four Format dialogs this file
// drives; each call pairs one with its accelerator key.
constexpr int OVERLAYS = 34, LEGEND_TEXT = 43, LEGEND = 44, THRESHOLDS = 51;
// The same department as the AVERAGE query in the first test, so the mean overlay and the
// interpreter's AVERAGE describe the same rows.
constexpr const char *REVENUE = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";

// The colour a colour index's style picture shows, read from its middle.
long colour_of(int index) { return picture_colour(gopix_go_pelx_colour(index, 0, nullptr)); }

// The swatch of a colour index in the colour box: four to a row, the first
// of each row named apart.
Widget swatch(int index)
{
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    // Row r holds indices 4r to 4r+3: its first swatch is style1B number r, and the other three
    // are styleB counted three to a row; index 5 gives styleB number 5/4*3+1-1 = 3, and index 4
    // gives style1B number 1.
    return index % 4 == 0 ? vxdl::nth(box, "style1B", index / 4)
                          : vxdl::nth(box, "styleB", index / 4 * 3 + index % 4 - 1);
}

// Picks a colour for a colour button through the colour box.
void pick_colour(Widget button, int index)
{
    // The box is waited for until shown and the swatch until viewable before the click, then until
    // the box closes. The last check reads the index back from the button, so a click that landed
    // elsewhere fails here. A failed ASSERT only leaves this helper, so the caller goes on.
    vxdl::click(button);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    ASSERT_TRUE(vxdl::wait_viewable(swatch(index)));
    vxdl::click(swatch(index));
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    ASSERT_EQ(fd_style_get(button), index);
}

// ---- pictures --------------------------------------------------------------------------

// ---- the data ------------------------------------------------------------------------------

// Pixels of a colour inside a window rectangle.
int count_in(const Picture &p, int x0, int y0, int x1, int y1, long colour)
{
    // The rectangle is half-open and, unlike changed() in the axes test, is not clipped to the
    // picture; each pixel near() the colour counts once.
    int n = 0;
    for (int y = y0; y < y1; y++)
        for (int x = x0; x < x1; x++)
            n += near(p.at(x, y), colour) ? 1 : 0;
    return n;
}

// Adds nothing to Road; each test builds its own graph after fresh_view().
class BandsRoad : public Road {};

TEST_F(BandsRoad, OverlayLegendAndThresholdsDrawnSavedAndLoadedAndBadValuesReported)
{
    ErrorBoxes errors;
    // A simple query whose one result is read straight from the buffer as a double; memcpy copies
    // the bytes without relying on the buffer's alignment.
    qymgr_qy_query("DISPLAY AVERAGE REVENUE FROM SALES WHERE DEPTNO=10", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_ok());
    double average = 0;
    memcpy(&average, qymgr_qy_buffer(), sizeof average);
    ASSERT_NO_FATAL_FAILURE(fresh_view());
    const int sales = run_query(REVENUE);
    GoGraph *g = as_graph(sales);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->last, sales);
    ASSERT_EQ(g->kind, 0);
    const std::vector<Point> data = points_of(g, g->first);
    ASSERT_GE(data.size(), 10u);
    // lo and hi set the two threshold values and the probes above the mean; xlo and xhi set where
    // the mean line is probed.
    double lo = data[0].y, hi = data[0].y, xlo = data[0].x, xhi = data[0].x;
    for (const Point &p : data) {
        lo = std::min(lo, p.y);
        hi = std::max(hi, p.y);
        xlo = std::min(xlo, p.x);
        xhi = std::max(xhi, p.x);
    }
    const long c2 = colour_of(2), c3 = colour_of(3), c4 = colour_of(4);
    // The probes tell bands apart only by colour, so colours 2, 3 and 4 must differ; 3 is the base
    // band's colour (see the thresholds step).
    ASSERT_FALSE(near(c2, c3) || near(c2, c4) || near(c3, c4)) << "three colours told apart";

    // ---- Shift-O: the mean in colour 2 -------------------------------------------------
    open_by_key(OVERLAYS, XK_O);
    // Row 2 starts off; the toggle's state changes through events, hence the wait after the click.
    EXPECT_EQ(dlmain_get_toggle(dlovly_row(2).toggle), 0);
    vxdl::click(dlovly_row(2).toggle);
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(dlovly_row(2).toggle) == 1; }));
    vxdl::click(dlovly_row(2).colour);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(dlbox_box(FD_STYLE_COLOUR)); }));
    ASSERT_TRUE(vxdl::wait_viewable(swatch(2)));
    // Taken while the colour box is still open, so overlays.png shows the dialog and the box
    // together.
    save_dialog_picture("overlays.png", {dialog(OVERLAYS)->widget, dlbox_box(FD_STYLE_COLOUR)}, scratch);
    vxdl::click(swatch(2));
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dlbox_box(FD_STYLE_COLOUR)); }));
    vxdl::press_box(dialog(OVERLAYS)->widget, XmDIALOG_APPLY_BUTTON);
    Picture p = shot();
    {
        int on_mean = 0, probes = 0;
        // Nine probes at tenths of the x range, ends left out; with xlo 0 and xhi 100 they fall at
        // 10, 20, … 90, and every one must find colour 2.
        for (int i = 1; i < 10; i++) {
            const auto q = pixel(g, xlo + (xhi - xlo) * i / 10.0, average);
            probes++;
            on_mean += found(p, q[0], q[1], c2, 1) ? 1 : 0;
        }
        EXPECT_EQ(on_mean, probes) << "a colour-2 line at the interpreter's AVERAGE " << average;
        // A quarter of the y range above the mean must not be colour 2, so the overlay is a line
        // at the average and not a fill.
        const auto above = pixel(g, (xlo + xhi) / 2, average + (hi - lo) / 4);
        EXPECT_FALSE(found(p, above[0], above[1], c2, 1)) << "and not elsewhere";
    }
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_OVERLAYON, 2, 0)), 1);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_OVLCOLOUR, 2, 0)), 2);
    vxdl::press_box(dialog(OVERLAYS)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(OVERLAYS)->widget); }));

    // ---- Shift-K and Shift-S: a legend of one text in the top left corner ----------------
    open_by_key(LEGEND, XK_K);
    const DllegWidgets &lw = dlleg_widgets();
    // A click flips the toggle, so it is clicked only when off; the border below is clicked only
    // when on.
    if (!dlmain_get_toggle(lw.enable))
        vxdl::click(lw.enable);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(lw.enable) == 1; }));
    // The first gravity button; the model checks below expect gravity 0, and the corner box is
    // placed for it.
    fdpick::choose_entry(lw.gravity, lw.gravity_buttons[0]);
    dlmain_set_scale(lw.columns, 2);
    if (dlmain_get_toggle(lw.border))
        vxdl::click(lw.border);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(lw.border) == 0; }));
    save_dialog_picture("legend.png", {dialog(LEGEND)->widget}, scratch);
    vxdl::press_box(dialog(LEGEND)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(LEGEND)->widget); }));
    EXPECT_EQ(g->format->lggravity, 0);
    EXPECT_EQ(g->format->lgcolumns, 2);
    EXPECT_EQ(g->format->lgborder, 0);
    // Read after OK so the boxes follow the stored offsets. The other corner mirrors the first:
    // with g->x 10, width 600 and xoff 5, the boxes start at x 15 and at 10+600-5-160 = 445.
    const int xoff = g->format->lgxoffset, yoff = g->format->lgyoffset;
    const long text_colour = colour_of(g->format->titlecolour);
    // The corner where gravity 0 puts the legend, and the opposite one.
    const Box corner{g->x + xoff, g->y + yoff, 160, 30}, other{g->x + g->width - xoff - 160, g->y + yoff, 160, 30};
    auto text_in = [&](const Picture &pic, const Box &b) {
        return count_in(pic, b.x, b.y, b.x + b.width, b.y + b.height, text_colour);
    };
    // Taken before the legend text exists, so the difference in counts is the new text alone: more
    // than 15 new pixels in its corner, at most 2 in the other.
    const Picture before = shot();
    open_by_key(LEGEND_TEXT, XK_S);
    vxdl::retype(dllgtxt_dataset_field(0), "Revenue");
    save_dialog_picture("legend-text.png", {dialog(LEGEND_TEXT)->widget}, scratch);
    vxdl::press_box(dialog(LEGEND_TEXT)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(LEGEND_TEXT)->widget); }));
    EXPECT_STREQ(g->format->lgdstext[0], "Revenue");
    p = shot();
    EXPECT_GT(text_in(p, corner), text_in(before, corner) + 15) << "the legend's text in the top left corner";
    EXPECT_LE(text_in(p, other), text_in(before, other) + 2) << "nothing new in the top right one";

    // ---- Shift-R: the line coloured band by band ------------------------------------------
    const double third = lo + (hi - lo) / 3, two_thirds = lo + 2 * (hi - lo) / 3;
    char t1[32], t2[32];
    snprintf(t1, sizeof t1, "%.6g", third);
    snprintf(t2, sizeof t2, "%.6g", two_thirds);
    open_by_key(THRESHOLDS, XK_R);
    vxdl::click(dlthresh_toggle());
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(dlthresh_toggle()) == 1; }));
    // Rows 2 and 5 are typed with gaps between them; the model keeps them as thresholds 1 and 2,
    // and after loading the dialog shows them in rows 1 and 2.
    vxdl::retype(dlthresh_row(2).text, t1);
    vxdl::retype(dlthresh_row(5).text, t2);
    pick_colour(dlthresh_row(2).colour, 2);
    pick_colour(dlthresh_row(5).colour, 4);
    ASSERT_EQ(fd_style_get(dlthresh_row(0).colour), 3) << "the base band in the default's colour 3";
    save_dialog_picture("thresholds.png", {dialog(THRESHOLDS)->widget}, scratch);
    errors.texts.clear();
    vxdl::press_box(dialog(THRESHOLDS)->widget, XmDIALOG_APPLY_BUTTON);
    p = shot();
    EXPECT_TRUE(errors.texts.empty()) << errors.texts.front();
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(g, GP_THRESH_VAL, 1, 0)), t1);
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(g, GP_THRESH_VAL, 2, 0)), t2);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_THRESH_COLOUR, 1, 0)), 2);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_THRESH_COLOUR, 2, 0)), 4);
    // Each point away from the band edges, the mean line and the legend
    // shows its band's colour.
    const int mean_y = pixel(g, xlo, average)[1];
    // Points within a thirtieth of the range of an edge, within 4 pixels of the mean line or
    // inside the legend's box are skipped. One in ten may miss: 25 probed needs 23 right.
    auto probe_bands = [&](const Picture &pic, double upper_edge, long upper_colour) {
        int right = 0, probed = 0;
        for (const Point &d : data) {
            const double margin = (hi - lo) / 30;
            if (std::abs(d.y - third) < margin || std::abs(d.y - upper_edge) < margin)
                continue;
            const auto q = pixel(g, d.x, d.y);
            if (std::abs(q[1] - mean_y) < 4 || (q[0] < corner.x + corner.width && q[1] < corner.y + corner.height))
                continue;
            // Below the first edge colour 3, below the upper edge colour 2, above it the upper
            // band's colour; with edges 200 and 300, a point at 250 wants colour 2.
            const long want = d.y < third ? c3 : d.y < upper_edge ? c2 : upper_colour;
            probed++;
            right += found(pic, q[0], q[1], want, 1) ? 1 : 0;
        }
        EXPECT_GE(probed, 5);
        EXPECT_GE(right, probed - probed / 10) << right << " of " << probed << " points in their band's colour";
    };
    probe_bands(p, two_thirds, c4);
    vxdl::press_box(dialog(THRESHOLDS)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(THRESHOLDS)->widget); }));

    // ---- saved, reset, loaded -------------------------------------------------------------
    const std::string saved = (scratch / "BANDS").string();
    ASSERT_EQ(mngraph_mn_save_graph_format(g, saved.c_str(), 2), 0);
    // Only the parts the three dialogs set go back to the default format, so the load has exactly
    // these to restore; the notify redraws the graph without them.
    const GoFormat plain = *goprop_go_default_graph_format();
    memcpy(g->format->overlay, plain.overlay, sizeof plain.overlay);
    g->format->lgenable = plain.lgenable;
    g->format->lggravity = plain.lggravity;
    g->format->lgcolumns = plain.lgcolumns;
    g->format->lgborder = plain.lgborder;
    memcpy(g->format->lgdstext, plain.lgdstext, sizeof plain.lgdstext);
    g->format->usethresh = 0;
    memcpy(g->format->threshold, plain.threshold, sizeof plain.threshold);
    int kind_changed = 0;
    ASSERT_EQ(dygrph_dy_notify_property_change(1, 0, &kind_changed), 1);
    // The dialogs are emptied first, so the checks after loading show they were refilled from the
    // file.
    mnform_mn_reset_format_dialogs();
    EXPECT_EQ(dlmain_get_toggle(dlovly_row(2).toggle), 0);
    EXPECT_EQ(vxdl::text(dlthresh_row(1).text), "");
    ASSERT_EQ(mngraph_mn_load_graph_format(saved.c_str()), 0);
    vxdl::pump_idle();
    // The selected graph is read again after loading rather than reusing the old pointer.
    g = dygrph_dy_selected_graph();
    EXPECT_EQ(g->format->overlay[2].overlayon, 1);
    EXPECT_EQ(g->format->overlay[2].ovlcolour, 2);
    EXPECT_EQ(g->format->lgenable, 1);
    EXPECT_EQ(g->format->lggravity, 0);
    EXPECT_EQ(g->format->lgcolumns, 2);
    EXPECT_EQ(g->format->lgborder, 0);
    EXPECT_STREQ(g->format->lgdstext[0], "Revenue");
    EXPECT_EQ(g->format->usethresh, 1);
    EXPECT_STREQ(g->format->threshold[1].value, t1);
    EXPECT_STREQ(g->format->threshold[2].value, t2);
    EXPECT_EQ(g->format->threshold[2].colour, 4);
    // The dialogs refilled from it.
    EXPECT_EQ(dlmain_get_toggle(dlovly_row(2).toggle), 1);
    EXPECT_EQ(fd_style_get(dlovly_row(2).colour), 2);
    EXPECT_EQ(vxdl::text(dlthresh_row(1).text), t1);
    EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(0)), "Revenue");
    Widget gravity = nullptr;
    // The option menu's history is the button last chosen, here the first one.
    XtVaGetValues(dlleg_widgets().gravity, XmNmenuHistory, &gravity, nullptr);
    EXPECT_EQ(gravity, dlleg_widgets().gravity_buttons[0]);

    // ---- an unreadable threshold: reported, the bands below it drawn -------------------------
    open_by_key(THRESHOLDS, XK_R);
    // Opened again after loading, row 2 holds the second threshold because the stored thresholds
    // fill the rows in order.
    EXPECT_EQ(vxdl::text(dlthresh_row(2).text), t2) << "the packed rows";
    vxdl::retype(dlthresh_row(2).text, "ABC");
    errors.texts.clear();
    // OK stores ABC as typed and marks it set; the error comes from the redraw, hence the wait for
    // an error box.
    vxdl::press_box(dialog(THRESHOLDS)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(THRESHOLDS)->widget); }));
    EXPECT_STREQ(g->format->threshold[2].value, "ABC");
    EXPECT_EQ(g->format->threshold[2].set, 1);
    ASSERT_TRUE(vxdl::pump_until([&] { return !errors.texts.empty(); }));
    EXPECT_EQ(errors.texts[0], vx_msgf(dlmain_catd, GO_THRESHOLD_EVAL_FAILED, "ABC", 3));
    p = shot();
    // With the upper edge above every point, all points over the first edge must be colour 2: the
    // band below the unreadable threshold is still drawn.
    probe_bands(p, hi + 1, c2);
}

TEST_F(BandsRoad, AnImpossiblePolynomialIsSwitchedOffInTheOpenDialog)
{
    ErrorBoxes errors;
    ASSERT_NO_FATAL_FAILURE(fresh_view());
    // Five points, fewer than the polynomial set by scale value 9 can be fitted to.
    const int nums = run_query("DISPLAY N, N*N FROM NUMS WHERE N<5");
    GoGraph *g = as_graph(nums);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->last, nums);
    ASSERT_EQ(points_of(g, g->first).size(), 5u);
    open_by_key(OVERLAYS, XK_O);
    const DlovlyWideRow &wide = dlovly_wide_row();
    EXPECT_EQ(dlmain_get_toggle(wide.toggle), 0);
    vxdl::click(wide.toggle);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(wide.toggle) == 1; }));
    // The wide row's value is stored in overlay 8, as the checks below read it.
    dlmain_set_scale(wide.scale, 9);
    errors.texts.clear();
    vxdl::press_box(dialog(OVERLAYS)->widget, XmDIALOG_APPLY_BUTTON);
    // The refusal is reported from drawing, not from Apply itself, so the test waits for it.
    ASSERT_TRUE(vxdl::pump_until([&] { return !errors.texts.empty(); }));
    EXPECT_EQ(errors.texts[0], std::string(dlmain_raw_message(67, 29)));
    vxdl::pump_idle();
    // The model switches the overlay off but keeps its value 9, and the still open dialog is
    // refilled to match: toggle off, scale at 9.
    EXPECT_EQ(g->format->overlay[8].overlayon, 0) << "switched off";
    EXPECT_EQ(g->format->overlay[8].ovlval, 9);
    EXPECT_TRUE(shown(dialog(OVERLAYS)->widget));
    EXPECT_EQ(dlmain_get_toggle(wide.toggle), 0) << "the open dialog refilled";
    EXPECT_EQ(dlmain_get_scale(wide.scale), 9);
    vxdl::press_box(dialog(OVERLAYS)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(OVERLAYS)->widget); }));
}

}  // namespace
