// The overlay, legend, legend text and thresholds dialogs on the test
// display, made as start-up makes them on the display shell, with real
// clicks and typing: what each shows of a format, what OK and Apply store
// back (and what they never touch), values the controls cannot show, and
// the palette boxes taken down by their popdowns.

#include "fdtestkit.h"

#include "fdpick.h"

#include "dlkit.h"
#include "dlleg.h"
#include "dllgtxt.h"
#include "dlovly.h"
#include "dlthresh.h"
#include "fdkit.h"
#include "goprop.h"

#include <Xm/SelectioB.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstring>
#include <map>
#include <memory>
#include <string>

namespace {

using fdpick::choose_entry;
using vxdl::app;

constexpr int OVERLAYS = 34, LEGEND_TEXT = 43, LEGEND = 44, THRESHOLDS = 51;

// Points into the global table rather than copying, so a write such as d->widget = nullptr changes
// the record every later test sees.
DialogRecord *dialog(int id) { return &dlmain_dialogs[id]; }
// A null widget counts as hidden, so a palette box not yet made, or a dialog whose widget was
// cleared, is never passed to XtIsManaged.
bool shown(Widget w) { return w && XtIsManaged(w); }

// Each test gets its own copy of the default graph format, so the dialogs store into that copy,
// and the default stays as it is unless a test installs a new one.
std::unique_ptr<GoFormat> default_format() { return std::make_unique<GoFormat>(*goprop_go_default_graph_format()); }

// One display shell and one set of four dialogs serve the whole suite. Each test opens the dialogs
// it needs with its own format, so widget state made by one test can still be seen by the next.
class BandDialogs : public fdtest::DisplayShell {
protected:
    // Runs once for the suite: it starts the test display, then builds each dialog with the same
    // initialiser start-up uses, so every test finds the same widgets.
    static void SetUpTestSuite()
    {
        // If the display fails to start, ASSERT_TRUE leaves SetUpTestSuite before any dialog is
        // made.
        ASSERT_TRUE(fdtest::start(4));
        make(OVERLAYS, dlovly_initialise_ovly_dialog);
        make(LEGEND_TEXT, dllgtxt_initialise_legend_text_dialog);
        make(LEGEND, dlleg_initialise_legend_dialog);
        make(THRESHOLDS, dlthresh_initialise_thresh_dialog);
    }
    // After the shell's own teardown, this drops any default format a test installed (the
    // thresholds test installs one), so the next default_format copies the built-in default again.
    void TearDown() override
    {
        DisplayShell::TearDown();
        goprop_go_forget_default_graph_format();
    }
};

// Returns the entry the option menu currently shows, or null if the menu reports none.
Widget history(Widget option_menu)
{
    Widget w = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &w, nullptr);
    return w;
}

// ---- overlays -------------------------------------------------------------------------------

TEST_F(BandDialogs, OverlayRowsAndTheWideRowStandAsNamed)
{
    auto f = default_format();
    open(OVERLAYS, f.get());
    Widget root = dialog(OVERLAYS)->widget;
    EXPECT_EQ(vxdl::label(dlovly_row(0).toggle), "Minimum");
    EXPECT_EQ(vxdl::label(dlovly_row(7).toggle), "Cumulative");
    EXPECT_EQ(vxdl::label(dlovly_wide_row().toggle), "Polynomial");
    // Row 0's names repeat in the wide row: found by path, each is its own.
    EXPECT_EQ(dl_widget_at(root, "form1/frame1/form2/overlay1T"), dlovly_row(0).toggle);
    EXPECT_EQ(dl_widget_at(root, "form1/frame2/form3/overlay1T"), dlovly_wide_row().toggle);
    EXPECT_EQ(dl_widget_at(root, "form1/frame2/form3/colour1B"), dlovly_wide_row().colour);
    EXPECT_EQ(dl_widget_at(root, "form1/frame2/form3/olaySc"), dlovly_wide_row().scale);
    // Rows after the first use generic names, so row 3's toggle and colour button are overlayT and
    // colourB, not numbered names.
    EXPECT_STREQ(XtName(dlovly_row(3).toggle), "overlayT");
    EXPECT_STREQ(XtName(dlovly_row(3).colour), "colourB");
    int lo = 0, hi = 0;
    // The wide row's scale runs from 1 to 9, so an order outside that range cannot be shown (the
    // order-0 test below relies on this).
    XtVaGetValues(dlovly_wide_row().scale, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    EXPECT_EQ(lo, 1);
    EXPECT_EQ(hi, 9);
    // No overlay name runs under its colour button, and the colour buttons
    // stand in one column.
    Position x0 = 0;
    // Every colour button must share row 0's x position. Each toggle's preferred width must also
    // end at or before that x, so a label too wide for its space fails, and the message names the
    // label.
    XtVaGetValues(dlovly_row(0).colour, XmNx, &x0, nullptr);
    for (int r = 0; r < DLOVLY_ROWS; r++) {
        Position x = 0;
        XtVaGetValues(dlovly_row(r).colour, XmNx, &x, nullptr);
        EXPECT_EQ(x, x0) << r;
        XtWidgetGeometry wanted{};
        // XtQueryGeometry reports the toggle's preferred size rather than its current one, so a
        // label squeezed narrower than it needs is still caught.
        XtQueryGeometry(dlovly_row(r).toggle, nullptr, &wanted);
        Position tx = 0;
        XtVaGetValues(dlovly_row(r).toggle, XmNx, &tx, nullptr);
        EXPECT_LE(tx + wanted.width, x) << vxdl::label(dlovly_row(r).toggle);
    }
}

TEST_F(BandDialogs, AnOverlaySwitchedOnLeavesTheOthersAndTheOrdersAsTheyWere)
{
    auto f = default_format();
    // The values are distinct per overlay; for example, q = 5 gives on 1, colour 1, style 1 and
    // order 105. Overlay 3 is then switched off, and overlay 8, the wide row, gets order 5 so that
    // it lies on the scale.
    for (int q = 0; q < GO_OVERLAYS; q++)
        f->overlay[q] = GoOverlay{q % 2, q % 4, q % 2, 100 + q};
    f->overlay[3].overlayon = 0;
    f->overlay[8].ovlval = 5;
    // A copy taken before the dialog opens, so every field can later be compared with what the
    // format held.
    const GoFormat before = *f;
    open(OVERLAYS, f.get());
    EXPECT_EQ(dlmain_get_scale(dlovly_wide_row().scale), 5);
    for (int q = 0; q < DLOVLY_ROWS; q++) {
        // Row q shows overlay q's switch: 0 for row 3 after the override, q % 2 for the others.
        EXPECT_EQ(dlmain_get_toggle(dlovly_row(q).toggle), q == 3 ? 0 : q % 2) << q;
        EXPECT_EQ(fd_style_get(dlovly_row(q).colour), q % 4) << q;
    }
    vxdl::click(dlovly_row(3).toggle);
    // The click is handled through the event loop, so the test waits for the toggle to change
    // before checking that the format is still untouched.
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(dlovly_row(3).toggle) == 1; }));
    EXPECT_EQ(f->overlay[3].overlayon, 0) << "nothing before Apply";
    apply(OVERLAYS);
    EXPECT_EQ(f->overlay[3].overlayon, 1);
    // After Apply, only overlay 3's switch differs. Colours, styles and orders all come back
    // unchanged, including the orders 100 to 107 of the narrow rows, which no control shows.
    for (int q = 0; q < GO_OVERLAYS; q++) {
        if (q != 3) {
            EXPECT_EQ(f->overlay[q].overlayon, before.overlay[q].overlayon) << q;
        }
        EXPECT_EQ(f->overlay[q].ovlcolour, before.overlay[q].ovlcolour) << q;
        EXPECT_EQ(f->overlay[q].ovlstyle, before.overlay[q].ovlstyle) << q;
        EXPECT_EQ(f->overlay[q].ovlval, before.overlay[q].ovlval) << q << ": the order of 0-7 is never touched";
    }
    EXPECT_EQ(f->overlay[8].ovlval, 5);
    // The order moved and a colour picked for the ninth overlay.
    dlmain_set_scale(dlovly_wide_row().scale, 9);
    vxdl::click(dlovly_wide_row().colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    // The second button named styleB is expected to give colour 2, as the ovlcolour check after OK
    // shows.
    Widget colour2 = vxdl::nth(box, "styleB", 1);
    // The box must be mapped and viewable before a synthetic click can reach its button.
    ASSERT_TRUE(vxdl::wait_viewable(colour2));
    vxdl::click(colour2);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    // OK stores just as Apply does and also pops the dialog down, which the next line waits for.
    vxdl::press_box(dialog(OVERLAYS)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(dialog(OVERLAYS)->widget); }));
    EXPECT_EQ(f->overlay[8].ovlval, 9);
    EXPECT_EQ(f->overlay[8].ovlcolour, 2);
    for (int q = 0; q < DLOVLY_ROWS; q++)
        EXPECT_EQ(f->overlay[q].ovlval, 100 + q) << q;
}

TEST_F(BandDialogs, TheColourMapColourIsNotAnOverlayColourAndAnOrderOffTheScaleStays)
{
    auto f = default_format();
    // Overlay 1 starts at colour 3, so there is a real colour to keep when -1 is refused.
    f->overlay[1].ovlcolour = 3;
    f->overlay[8].ovlval = 0;  // a fit of order 0 is the graph model's; the scale starts at 1
    open(OVERLAYS, f.get());
    vxdl::click(dlovly_row(1).colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    Widget wide = vxdl::nth(box, "style1B", 1);  // the wide button opens the box's second row
    ASSERT_TRUE(vxdl::wait_viewable(wide));
    vxdl::click(wide);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    // The wide button puts -1, the colour-map colour, into the row's style button; Apply must
    // neither store it nor leave it shown.
    EXPECT_EQ(fd_style_get(dlovly_row(1).colour), -1);
    apply(OVERLAYS);
    EXPECT_EQ(f->overlay[1].ovlcolour, 3) << "-1 refused, the colour kept";
    EXPECT_EQ(fd_style_get(dlovly_row(1).colour), 3) << "and shown again";
    EXPECT_EQ(f->overlay[8].ovlval, 0) << "an order the scale cannot show is kept";
}

// ---- legend ---------------------------------------------------------------------------------

TEST_F(BandDialogs, TheLegendShowsItsCornerAndStoresTheOneChosen)
{
    // Every legend field gets a non-default value, so each control's reading can be told apart
    // from its default.
    auto f = default_format();
    f->lgenable = 1;
    f->lggravity = 3;
    f->lgxoffset = 40;
    f->lgyoffset = 25;
    f->lgstyle = 1;
    f->lgcolumns = 3;
    f->lgborder = 0;
    open(LEGEND, f.get());
    const DllegWidgets &w = dlleg_widgets();
    // The option menus select entries by index: lggravity 3 selects gravity_buttons[3], and
    // lgstyle 1 selects style_buttons[1].
    EXPECT_EQ(history(w.gravity), w.gravity_buttons[3]) << "gravity 3: the fourth entry";
    EXPECT_EQ(history(w.style), w.style_buttons[1]);
    EXPECT_EQ(vxdl::label(w.gravity_buttons[3]), "Bottom left");
    EXPECT_EQ(dlmain_get_scale(w.xoffset), 40);
    EXPECT_EQ(dlmain_get_scale(w.yoffset), 25);
    EXPECT_EQ(dlmain_get_scale(w.columns), 3);
    EXPECT_EQ(dlmain_get_toggle(w.enable), 1);
    EXPECT_EQ(dlmain_get_toggle(w.border), 0);
    EXPECT_STREQ(XtName(XtParent(w.gravity_buttons[0])), "pulldown1");
    EXPECT_STREQ(XtName(XtParent(w.style_buttons[0])), "pulldown2");
    // choose_entry picks entries as a user would. After Apply, gravity 0 and style 2 are stored as
    // entry indices and the border flips to 1, while the untouched offsets, columns and enable
    // come back unchanged.
    choose_entry(w.gravity, w.gravity_buttons[0]);
    choose_entry(w.style, w.style_buttons[2]);
    vxdl::click(w.border);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_toggle(w.border) == 1; }));
    EXPECT_EQ(f->lggravity, 3) << "nothing before Apply";
    apply(LEGEND);
    EXPECT_EQ(f->lggravity, 0);
    EXPECT_EQ(f->lgstyle, 2);
    EXPECT_EQ(f->lgborder, 1);
    EXPECT_EQ(f->lgenable, 1);
    EXPECT_EQ(f->lgxoffset, 40);
    EXPECT_EQ(f->lgyoffset, 25);
    EXPECT_EQ(f->lgcolumns, 3);
}

TEST_F(BandDialogs, LegendValuesTheControlsCannotShowSurviveAnApply)
{
    // An offset past the scale (the check allows up to 1000) and a gravity
    // with no entry, as a format file may hold them, on the dialog's first
    // showing (made again here).
    DialogRecord *d = dialog(LEGEND);
    // The dialog's shell, the parent of the dialog widget, is destroyed and the record cleared.
    // The record's create is then run again, so the open below is the dialog's first showing after
    // creation.
    XtDestroyWidget(XtParent(d->widget));
    d->widget = nullptr;
    // Lets the destruction finish before the record is reused.
    vxdl::pump_idle();
    d->create(d, app().other);
    auto f = default_format();
    // 600 lies past the x-offset scale, whose end the next check puts at 300, and gravity 7 has no
    // entry; columns 2 is in range.
    f->lgxoffset = 600;
    f->lggravity = 7;
    f->lgcolumns = 2;
    open(LEGEND, f.get());
    const DllegWidgets &w = dlleg_widgets();
    // The scale shows 300, yet Apply stores only the columns changed to 5. The 600 and the gravity
    // 7 come back as they were.
    EXPECT_EQ(dlmain_get_scale(w.xoffset), 300) << "shown at the scale's end";
    dlmain_set_scale(w.columns, 5);
    apply(LEGEND);
    EXPECT_EQ(f->lgcolumns, 5);
    EXPECT_EQ(f->lgxoffset, 600);
    EXPECT_EQ(f->lggravity, 7);
    // Once the user moves the scale, its value is taken.
    dlmain_set_scale(w.xoffset, 120);
    apply(LEGEND);
    EXPECT_EQ(f->lgxoffset, 120);
}

// ---- legend texts ---------------------------------------------------------------------------

TEST_F(BandDialogs, LegendTextsAreStoredTrimmedAndTheLastRowEditsTheLastDataset)
{
    auto f = default_format();
    // Entries 0 to 3 and 215 are datasets, with 215 the last row, labelled Series 216 below;
    // lgdolext[8] is the ninth overlay's text.
    strcpy(f->lgdstext[0], "old");
    strcpy(f->lgdstext[1], "kept as it is");
    strcpy(f->lgdstext[2], "two\nlines");
    strcpy(f->lgdstext[215], "last");
    strcpy(f->lgdolext[8], "fit");
    const std::string sixty(60, 'w');
    // 60 characters plus their terminator are copied whole. The field must show all 60, and Apply
    // must store them back unchanged.
    memcpy(f->lgdstext[3], sixty.c_str(), 61);
    open(LEGEND_TEXT, f.get());
    Widget root = dialog(LEGEND_TEXT)->widget;
    EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(1)), "kept as it is");
    EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(2)), "two lines") << "a newline shows as a blank";
    EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(3)), sixty);
    EXPECT_EQ(vxdl::text(dllgtxt_overlay_field(8)), "fit");
    // The labels: "Series n" for dataset n - 1, the overlays by name.
    Widget rows = dl_widget_at(root, "form1/frame1/graphFormSW");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(vxdl::label(vxdl::nth(rows, "dslab1L", 0)), "Series 1");
    // Labels after the first share the name dslabnL, so the one at index 214 belongs to row 215,
    // labelled Series 216. The fields all share dstextT, so index 215 is field 215.
    EXPECT_EQ(vxdl::label(vxdl::nth(rows, "dslabnL", 214)), "Series 216");
    EXPECT_EQ(vxdl::nth(rows, "dstextT", 215), dllgtxt_dataset_field(215));
    Widget overlays = dl_widget_at(root, "form1/frame2/form3");
    ASSERT_NE(overlays, nullptr);
    EXPECT_EQ(vxdl::label(vxdl::nth(overlays, "ollab1L", 0)), "Minimum");
    // As with the datasets, the overlay label at index 7 of ollabnL belongs to the ninth overlay.
    EXPECT_EQ(vxdl::label(vxdl::nth(overlays, "ollabnL", 7)), "Polynomial");
    EXPECT_EQ(vxdl::nth(overlays, "oltextT", 8), dllgtxt_overlay_field(8));
    // The rows never overlap: each field below the one above.
    auto below_previous = [](Widget (*field)(int), int n) {
        for (int q = 1; q < n; q++) {
            Position y0 = 0, y1 = 0;
            Dimension h0 = 0;
            XtVaGetValues(field(q - 1), XmNy, &y0, XmNheight, &h0, nullptr);
            XtVaGetValues(field(q), XmNy, &y1, nullptr);
            EXPECT_GE(y1, y0 + h0) << "row " << q;
        }
    };
    below_previous(dllgtxt_dataset_field, 4);
    below_previous(dllgtxt_overlay_field, DLLGTXT_OVERLAYS);
    // The overlays beside the datasets: the whole dialog, its button row
    // with it, fits a screen of 768 lines with a window manager's title.
    Dimension height = 0, rows_width = 0;
    Position rows_x = 0, overlays_x = 0;
    XtVaGetValues(XtParent(root), XmNheight, &height, nullptr);
    XtVaGetValues(dl_widget_at(root, "form1/frame1"), XmNx, &rows_x, XmNwidth, &rows_width, nullptr);
    XtVaGetValues(dl_widget_at(root, "form1/frame2"), XmNx, &overlays_x, nullptr);
    EXPECT_LE(height, 700);
    EXPECT_GE(overlays_x, rows_x + rows_width);
    Widget cancel = XmSelectionBoxGetChild(root, XmDIALOG_CANCEL_BUTTON);
    Position cancel_y = 0;
    Dimension cancel_h = 0;
    XtVaGetValues(cancel, XmNy, &cancel_y, XmNheight, &cancel_h, nullptr);
    EXPECT_LE(cancel_y + cancel_h, height);

    // Row 0 is scrolled into view before it is typed into, as a user would see it.
    XmScrollVisible(rows, dllgtxt_dataset_field(0), 0, 0);
    vxdl::pump_idle();
    // Blanks at both ends and a doubled inner blank; Apply must store "Net  revenue".
    vxdl::retype(dllgtxt_dataset_field(0), "  Net  revenue ");
    // Typing and then deleting leaves an empty field; the ASSERT confirms it is empty before
    // Apply.
    vxdl::retype(dllgtxt_dataset_field(2), "x");
    vxdl::key(dllgtxt_dataset_field(2), "BackSpace");
    ASSERT_EQ(vxdl::text(dllgtxt_dataset_field(2)), "");
    // The last row scrolled into view, as the user scrolls to it.
    XmScrollVisible(rows, dllgtxt_dataset_field(215), 0, 0);
    vxdl::pump_idle();
    vxdl::retype(dllgtxt_dataset_field(215), "  Series 216 text");
    vxdl::retype(dllgtxt_overlay_field(8), "   ");
    apply(LEGEND_TEXT);
    EXPECT_STREQ(f->lgdstext[0], "Net  revenue") << "blanks at the ends go, inner ones stay";
    EXPECT_STREQ(f->lgdstext[215], "Series 216 text");
    // Row 214, never touched, stays empty, which shows that the edit in the last row reached entry
    // 215 and not its neighbour.
    EXPECT_STREQ(f->lgdstext[214], "");
    EXPECT_STREQ(f->lgdolext[8], "") << "blanks only store an empty text";
    EXPECT_STREQ(f->lgdstext[2], "") << "an empty field stores an empty text";
    EXPECT_STREQ(f->lgdstext[1], "kept as it is");
    EXPECT_EQ(std::string(f->lgdstext[3]), sixty) << "a text of the field's full length fits";
}

// A keyboard user reaches every row: Tab into a hidden row scrolls it into
// view.
TEST_F(BandDialogs, TabWalksTheLegendTextRowsIntoView)
{
    auto f = default_format();
    open(LEGEND_TEXT, f.get());
    Widget rows = dl_widget_at(dialog(LEGEND_TEXT)->widget, "form1/frame1/graphFormSW");
    XmScrollVisible(rows, dllgtxt_dataset_field(0), 0, 0);
    vxdl::pump_idle();
    // Typing into row 0 gives it the focus, so the first Tab starts there.
    vxdl::retype(dllgtxt_dataset_field(0), "a");
    // Twelve Tabs, each sent from the previous field. Focus changes arrive through the event loop,
    // so each step waits until the next field holds the focus.
    for (int q = 1; q <= 12; q++) {
        vxdl::key(dllgtxt_dataset_field(q - 1), "Tab");
        Widget field = dllgtxt_dataset_field(q);
        ASSERT_TRUE(vxdl::pump_until([field] { return XmGetFocusWidget(field) == field; })) << "row " << q;
    }
    // The row reached is shown: its field lies inside the window's view.
    Widget clip = XtParent(dllgtxt_dataset_field(12));
    while (clip && XtParent(clip) != rows)
        clip = XtParent(clip);
    ASSERT_NE(clip, nullptr);
    int fx = 0, fy = 0, cx = 0, cy = 0;
    // Root-window positions cancel out the nesting of the scrolled work area. The field's top and
    // bottom must lie within the clip window's span.
    dl_root_origin(dllgtxt_dataset_field(12), fx, fy);
    dl_root_origin(clip, cx, cy);
    Dimension ch = 0, fh = 0;
    XtVaGetValues(clip, XmNheight, &ch, nullptr);
    XtVaGetValues(dllgtxt_dataset_field(12), XmNheight, &fh, nullptr);
    EXPECT_GE(fy, cy);
    EXPECT_LE(fy + fh, cy + ch);
    // Typing into the reached field confirms it takes input.
    vxdl::type(dllgtxt_dataset_field(12), "m");
    EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(12)), "m");
}

// ---- thresholds ---------------------------------------------------------------------------

TEST_F(BandDialogs, ThresholdRowsArePackedByApplyAndShownPackedNextTime)
{
    // A user default with its own threshold styles: the entries left over
    // take those.
    auto user = default_format();
    // The user default's entries are all unset, with colour k % 4, line style k % 2 and marker 3,
    // as the checks below read them.
    for (int k = 0; k < GO_THRESHOLDS; k++)
        user->threshold[k] = GoThreshold{0, {}, k % 4, 1, k % 2, 3};
    // Installed as the default; the fixture's TearDown forgets it again.
    goprop_go_set_default_graph_format(user.get());
    auto f = default_format();
    f->usethresh = 0;
    // The format has usethresh off. Entry 0 is unset with the value "base", and entries 1 onward
    // are set with values 10, 20, and so on, which rows 1 to 7 show as "10" to "70".
    for (int k = 0; k < GO_THRESHOLDS; k++)
        f->threshold[k] = GoThreshold{k > 0, {}, 2, 0, 1, 1};
    strcpy(f->threshold[0].value, "base");
    for (int k = 1; k < GO_THRESHOLDS; k++)
        snprintf(f->threshold[k].value, sizeof f->threshold[k].value, "%d", k * 10);
    open(THRESHOLDS, f.get());
    // Row 0 has no text field, so entry 0's value cannot be edited from the dialog.
    EXPECT_EQ(dlthresh_row(0).text, nullptr) << "row 0 has no value";
    EXPECT_EQ(vxdl::text(dlthresh_row(1).text), "10");
    EXPECT_EQ(vxdl::text(dlthresh_row(7).text), "70");
    // Values only in rows 2 and 5, row 5 with colour 1 and hatch 0.
    for (int r : {1, 3, 4, 6, 7}) {
        vxdl::retype(dlthresh_row(r).text, "x");
        vxdl::key(dlthresh_row(r).text, "BackSpace");
    }
    vxdl::retype(dlthresh_row(2).text, " 100 ");
    vxdl::retype(dlthresh_row(5).text, "200");
    fd_style_set(dlthresh_row(5).colour, FD_STYLE_COLOUR, 1);
    fd_style_set(dlthresh_row(5).hatch, FD_STYLE_HATCH, 0);
    fd_style_set(dlthresh_row(0).marker, FD_STYLE_MARKER, 9);
    vxdl::click(dlthresh_toggle());
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_get_toggle(dlthresh_toggle()) == 1; }));
    apply(THRESHOLDS);
    EXPECT_EQ(f->usethresh, 1);
    // After Apply the entries are packed. Entry 0 is set, keeps "base" and takes row 0's marker 9.
    // Entry 1 comes from row 2 ("100", with the format's colour 2), and entry 2 comes from row 5
    // (colour 1, hatch 0).
    const GoThreshold &e0 = f->threshold[0], &e1 = f->threshold[1], &e2 = f->threshold[2];
    EXPECT_EQ(e0.set, 1);
    EXPECT_STREQ(e0.value, "base") << "entry 0's value is never changed";
    EXPECT_EQ(e0.marker, 9) << "row 0's styles in entry 0";
    EXPECT_EQ(e1.set, 1);
    EXPECT_STREQ(e1.value, "100");
    EXPECT_EQ(e1.colour, 2);
    EXPECT_EQ(e2.set, 1);
    EXPECT_STREQ(e2.value, "200");
    EXPECT_EQ(e2.colour, 1);
    EXPECT_EQ(e2.hatch, 0);
    // Entries 3 onward are unset and empty, with the user default's styles rather than the
    // format's own colour 2.
    for (int k = 3; k < GO_THRESHOLDS; k++) {
        EXPECT_EQ(f->threshold[k].set, 0) << k;
        EXPECT_STREQ(f->threshold[k].value, "") << k;
        EXPECT_EQ(f->threshold[k].colour, k % 4) << k << ": the user default's styles";
        EXPECT_EQ(f->threshold[k].lstyle, k % 2) << k;
        EXPECT_EQ(f->threshold[k].marker, 3) << k;
    }
    // The dialog is not refilled by Apply; the next setval shows the packed
    // rows.
    EXPECT_EQ(vxdl::text(dlthresh_row(5).text), "200");
    // setval run directly on the record refills the rows from the packed format: rows 1 and 2 hold
    // the two values and the rest are empty.
    dialog(THRESHOLDS)->setval(dialog(THRESHOLDS), f.get());
    EXPECT_EQ(vxdl::text(dlthresh_row(1).text), "100");
    EXPECT_EQ(vxdl::text(dlthresh_row(2).text), "200");
    EXPECT_EQ(fd_style_get(dlthresh_row(2).colour), 1);
    for (int r = 3; r < DLTHRESH_ROWS; r++)
        EXPECT_EQ(vxdl::text(dlthresh_row(r).text), "") << r;
}

TEST_F(BandDialogs, ThresholdValuesAreBoundedAndTheColourMapColourIsKept)
{
    auto f = default_format();
    open(THRESHOLDS, f.get());
    int max_length = 0;
    // The field's limit is GO_LIMIT_LENGTH. The 16 typed characters keep only the first 12, and
    // Apply stores those 12.
    XtVaGetValues(dlthresh_row(1).text, XmNmaxLength, &max_length, nullptr);
    EXPECT_EQ(max_length, GO_LIMIT_LENGTH);
    vxdl::retype(dlthresh_row(1).text, "1234567890123456");
    EXPECT_EQ(vxdl::text(dlthresh_row(1).text), "123456789012") << "the field takes 12 characters";
    // "ABC" is no number, yet it is stored as typed and marks entry 2 as set.
    vxdl::retype(dlthresh_row(2).text, "ABC");
    // The wide button of the colour box for rows 0 and 2: the first keeps
    // -1, the second is stored as colour 0.
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    // Rows 0 and 2 both get -1. Row 0 comes first and keeps it, while row 2's -1 is stored as
    // colour 0.
    for (int r : {0, 2}) {
        vxdl::click(dlthresh_row(r).colour);
        ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
        Widget wide = vxdl::nth(box, "style1B", 1);
        ASSERT_TRUE(vxdl::wait_viewable(wide));
        vxdl::click(wide);
        ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
        EXPECT_EQ(fd_style_get(dlthresh_row(r).colour), -1);
    }
    apply(THRESHOLDS);
    EXPECT_STREQ(f->threshold[1].value, "123456789012");
    EXPECT_STREQ(f->threshold[2].value, "ABC") << "stored as typed; the draw reports it";
    EXPECT_EQ(f->threshold[2].set, 1);
    EXPECT_EQ(f->threshold[0].colour, -1);
    EXPECT_EQ(f->threshold[2].colour, 0);
}

// ---- the palette boxes ------------------------------------------------------------------

TEST_F(BandDialogs, PoppingDownADialogWithStyleButtonsHidesEveryBox)
{
    // A box opened from the other dialog goes too.
    auto f = default_format();
    // Each way names the dialog to close, the dialog whose style button opens a box, that button,
    // and how to close: Cancel, the window manager's close, or OK. The third way uses one dialog
    // for both.
    struct Way {
        int closed, other;
        Widget (*button)();
        void (*close)(Widget);
    } ways[] = {
        {OVERLAYS, THRESHOLDS, [] { return dlthresh_row(3).marker; },
         [](Widget d) { vxdl::press_box(d, XmDIALOG_CANCEL_BUTTON); }},
        {THRESHOLDS, OVERLAYS, [] { return dlovly_wide_row().colour; }, [](Widget d) { vxdl::wm_close(d); }},
        {OVERLAYS, OVERLAYS, [] { return dlovly_row(2).style; },
         [](Widget d) { vxdl::press_box(d, XmDIALOG_OK_BUTTON); }},
    };
    // Both dialogs are opened with the same format. After a box is opened, closing the first
    // dialog must hide every one of the FD_STYLES boxes, even a box opened from the other dialog.
    for (const Way &way : ways) {
        SCOPED_TRACE("closing dialog " + std::to_string(way.closed) + ", box of " + std::to_string(way.other));
        open(way.closed, f.get());
        open(way.other, f.get());
        Widget b = way.button();
        vxdl::click(b);
        // Waits until any box is shown, without assuming which box the button opens.
        ASSERT_TRUE(vxdl::pump_until([] {
            for (int k = 0; k < FD_STYLES; k++)
                if (shown(dlbox_box(k)))
                    return true;
            return false;
        }));
        way.close(dialog(way.closed)->widget);
        ASSERT_TRUE(vxdl::pump_until([&] { return !shown(dialog(way.closed)->widget); }));
        for (int k = 0; k < FD_STYLES; k++)
            EXPECT_FALSE(shown(dlbox_box(k))) << "box " << k;
        // Pops the other dialog down, so the next way starts with both dialogs closed.
        dialog(way.other)->popdown(dialog(way.other));
    }
}

}  // namespace
