// The graph kind and series styles dialog on the test display, made as
// start-up makes it on the display shell with the 22 registered kinds and
// their images from the tree's bitmaps: the kind grid, the pressed kind
// button, a format's round trip through the 216 series rows, the palette
// boxes hidden by OK, Cancel and the window manager's close, Tab walking
// the series rows into view, and the built-in default format on a
// four-colour configuration.

#include "fdtestkit.h"

#include "dlgrph.h"
#include "dlkit.h"
#include "fdkit.h"
#include "gomain.h"
#include "goprop.h"
#include "grkind.h"

#include <Xm/DrawnB.h>
#include <Xm/ScrolledW.h>
#include <Xm/ToggleBG.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using vxdl::app;

DialogRecord *dialog = nullptr;

class GraphFormatDialog : public fdtest::DisplayShell {
protected:
    static void SetUpTestSuite()
    {
        setenv("XBMLANGPATH", VX_TREE_BITMAPS "/%B", 1);
        ASSERT_TRUE(fdtest::start(4));
        gokinds_go_initialise_objects(&app().adata);
        dialog = make(DL_GRAPH_FORMAT, dlgrph_initialise_grph_dialog);
    }
    // Opens the dialog on a format, as the Format menu does.
    static void open(GoFormat *f) { DisplayShell::open(35, f, dlgrph_row(0).colour); }
    static std::unique_ptr<GoFormat> default_format()
    {
        return std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    }
};

TEST_F(GraphFormatDialog, KindButtonsFormRowsOfFiveWithTheirImagesAndNames)
{
    auto f = default_format();
    open(f.get());
    ASSERT_EQ(dlgrph_kind_count(), 22);
    Position first_y = 0;
    int rows_seen[5] = {};
    Position row_y[5] = {};
    for (int b = 0; b < 22; b++) {
        Widget w = dlgrph_kind_button(b);
        ASSERT_TRUE(XmIsDrawnButton(w));
        EXPECT_STREQ(XtName(w), b % 5 == 0 ? "graph1DB" : "graphDB") << b;
        EXPECT_EQ(dlgrph_kind_of_button(b), b) << "slot order";
        Pixmap image = XmUNSPECIFIED_PIXMAP;
        XtVaGetValues(w, XmNlabelPixmap, &image, nullptr);
        EXPECT_NE(image, XmUNSPECIFIED_PIXMAP) << gomain_graph_class[b]->format_file;
        Position y = 0;
        XtVaGetValues(w, XmNy, &y, nullptr);
        if (b == 0)
            first_y = y;
        if (b % 5 == 0)
            row_y[b / 5] = y;
        EXPECT_EQ(y, row_y[b / 5]) << "button " << b << " in its row";
        rows_seen[b / 5]++;
    }
    EXPECT_EQ(first_y, row_y[0]);
    for (int r = 1; r < 5; r++)
        EXPECT_GT(row_y[r], row_y[r - 1]);
    EXPECT_EQ(rows_seen[0], 5);
    EXPECT_EQ(rows_seen[3], 5);
    EXPECT_EQ(rows_seen[4], 2);
    // The names under the buttons.
    Widget kinds = dl_widget_at(dialog->widget, "form1/frame3/form3");
    ASSERT_NE(kinds, nullptr);
    EXPECT_EQ(vxdl::label(vxdl::nth(kinds, "graphL", 0)), "Line");
    EXPECT_EQ(vxdl::label(vxdl::nth(kinds, "graphL", 21)), "Pie");
    // No name is cut ("Horizontal bar" and "Shaded surface" are the widest).
    for (int b = 0; b < 22; b++) {
        Widget name = vxdl::nth(kinds, "graphL", b);
        XtWidgetGeometry wanted{};
        XtQueryGeometry(name, nullptr, &wanted);
        Dimension width = 0;
        XtVaGetValues(name, XmNwidth, &width, nullptr);
        EXPECT_GE(width, wanted.width) << vxdl::label(name) << " is cut";
    }
    // Rows 1 to 215 on the scrolled form, row 0 without a toggle.
    EXPECT_EQ(dlgrph_row(0).isline, nullptr);
    EXPECT_STREQ(XtName(dlgrph_row(0).colour), "colour1B");
    EXPECT_STREQ(XtName(dlgrph_row(1).colour), "colour1B");
    EXPECT_STREQ(XtName(dlgrph_row(2).colour), "colourB");
    Widget rows = dl_widget_at(dialog->widget, "form1/frame2/graphFormSW");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(vxdl::nth(rows, "islineT", 214), dlgrph_row(215).isline);
}

TEST_F(GraphFormatDialog, TheKindButtonPressedFollowsTheFormatAndTheUser)
{
    auto f = default_format();
    f->graphtype = 1;
    open(f.get());
    auto shadow = [](int b) {
        unsigned char s = 0;
        XtVaGetValues(dlgrph_kind_button(b), XmNshadowType, &s, nullptr);
        return s;
    };
    EXPECT_EQ(dlgrph_current_button(), 1);
    for (int b = 0; b < 22; b++)
        EXPECT_EQ(shadow(b), b == 1 ? XmSHADOW_IN : XmSHADOW_OUT) << b;
    vxdl::click(dlgrph_kind_button(5));
    ASSERT_TRUE(vxdl::pump_until([] { return dlgrph_current_button() == 5; }));
    EXPECT_EQ(shadow(5), XmSHADOW_IN);
    EXPECT_EQ(shadow(1), XmSHADOW_OUT);
    // Pressing the pressed button changes nothing.
    vxdl::click(dlgrph_kind_button(5));
    vxdl::pump_idle();
    EXPECT_EQ(dlgrph_current_button(), 5);
    EXPECT_EQ(shadow(5), XmSHADOW_IN);
    dialog->getval(dialog, f.get());
    EXPECT_EQ(f->graphtype, 5);
    // Reopened on another format, the dialog shows that one's kind.
    auto g = default_format();
    g->graphtype = 21;
    dialog->setval(dialog, g.get());
    EXPECT_EQ(dlgrph_current_button(), 21);
    EXPECT_EQ(shadow(5), XmSHADOW_OUT);
}

TEST_F(GraphFormatDialog, AFormatChangedInTheEdgeRowsComesBackWhole)
{
    auto f = default_format();
    f->graphtype = 2;
    struct Row {
        int q;
        GoDatasetStyle style;
    } changed[] = {{0, {2, 1, 5, 3, 1}}, {1, {-1, 1, 15, 2, 0}}, {214, {3, 0, 7, 1, 1}}, {215, {0, 1, 0, 3, 1}}};
    for (const Row &r : changed)
        f->dataset[r.q] = r.style;
    open(f.get());
    EXPECT_EQ(fd_style_get(dlgrph_row(214).marker), 7);
    EXPECT_EQ(XmToggleButtonGadgetGetState(dlgrph_row(215).isline), True);
    // Applied into a different format, every field of the rows arrives but
    // row 0's as-line flag, which has no toggle.
    auto out = default_format();
    out->dataset[0].asline = 0;
    dialog->getval(dialog, out.get());
    for (const Row &r : changed) {
        EXPECT_EQ(out->dataset[r.q].colour, r.style.colour) << r.q;
        EXPECT_EQ(out->dataset[r.q].linestyle, r.style.linestyle) << r.q;
        EXPECT_EQ(out->dataset[r.q].markerstyle, r.style.markerstyle) << r.q;
        EXPECT_EQ(out->dataset[r.q].hatchstyle, r.style.hatchstyle) << r.q;
        if (r.q > 0) {
            EXPECT_EQ(out->dataset[r.q].asline, r.style.asline) << r.q;
        }
    }
    EXPECT_EQ(out->dataset[0].asline, 0) << "row 0's flag is never written";
    EXPECT_EQ(out->graphtype, 2);
    // Applied into the format it came from, nothing changes at all.
    auto same = std::make_unique<GoFormat>(*f);
    vxdl::press_box(dialog->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(memcmp(f.get(), same.get(), sizeof(GoFormat)), 0);
    EXPECT_EQ(f->dataset[0].asline, 1);
}

TEST_F(GraphFormatDialog, ClosingTheDialogInAnyWayHidesItsBoxes)
{
    auto f = default_format();
    struct Way {
        const char *name;
        void (*close)();
    } ways[] = {
        {"OK", [] { vxdl::press_box(dialog->widget, XmDIALOG_OK_BUTTON); }},
        {"Cancel", [] { vxdl::press_box(dialog->widget, XmDIALOG_CANCEL_BUTTON); }},
        {"window manager", [] { vxdl::wm_close(dialog->widget); }},
    };
    for (const Way &way : ways) {
        open(f.get());
        vxdl::click(dlgrph_row(0).colour);
        ASSERT_TRUE(vxdl::pump_until([] { return XtIsManaged(dlbox_box(FD_STYLE_COLOUR)); })) << way.name;
        dlbox_popup_marker_box(dlgrph_row(1).marker);
        way.close();
        ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(dialog->widget); })) << way.name;
        for (int k = 0; k < FD_STYLES; k++)
            EXPECT_FALSE(XtIsManaged(dlbox_box(k))) << way.name << ", box " << k;
    }
}

TEST_F(GraphFormatDialog, TabWalksTheSeriesRowsIntoView)
{
    auto f = default_format();
    open(f.get());
    Widget rows = dl_widget_at(dialog->widget, "form1/frame2/graphFormSW");
    ASSERT_NE(rows, nullptr);
    XmScrollVisible(rows, dlgrph_row(1).colour, 0, 0);
    vxdl::pump_idle();
    // Each row's buttons and toggle in turn, down past the rows shown.
    const int last = 14;
    std::vector<Widget> stops;
    for (int q = 1; q <= last; q++) {
        const DlgrphRow &r = dlgrph_row(q);
        stops.insert(stops.end(), {r.colour, r.line, r.marker, r.hatch, r.isline});
    }
    stops.resize(stops.size() - 4);  // ends on the last row's colour
    ASSERT_TRUE(XmProcessTraversal(stops[0], XmTRAVERSE_CURRENT));
    ASSERT_TRUE(vxdl::pump_until([&] { return XmGetFocusWidget(stops[0]) == stops[0]; }));
    for (size_t i = 1; i < stops.size(); i++) {
        vxdl::key(stops[i - 1], "Tab");
        Widget next = stops[i];
        ASSERT_TRUE(vxdl::pump_until([next] { return XmGetFocusWidget(next) == next; }))
            << "stop " << i << " (row " << 1 + i / 5 << ")";
    }
    // The row reached is shown: its button lies inside the window's view.
    Widget reached = dlgrph_row(last).colour;
    Widget clip = XtParent(reached);
    while (clip && XtParent(clip) != rows)
        clip = XtParent(clip);
    ASSERT_NE(clip, nullptr);
    int bx = 0, by = 0, cx = 0, cy = 0;
    dl_root_origin(reached, bx, by);
    dl_root_origin(clip, cx, cy);
    Dimension ch = 0, bh = 0;
    XtVaGetValues(clip, XmNheight, &ch, nullptr);
    XtVaGetValues(reached, XmNheight, &bh, nullptr);
    EXPECT_GE(by, cy);
    EXPECT_LE(by + bh, cy + ch);
}

TEST_F(GraphFormatDialog, PicksReachTheFormatOnlyThroughApply)
{
    auto f = default_format();
    f->dataset[0].colour = 1;
    open(f.get());
    vxdl::click(dlgrph_row(0).colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return XtIsManaged(box); }));
    Widget swatch = vxdl::nth(box, "styleB", 1);  // colour 2
    ASSERT_TRUE(vxdl::wait_viewable(swatch));
    vxdl::click(swatch);
    ASSERT_TRUE(vxdl::pump_until([&] { return !XtIsManaged(box); }));
    EXPECT_EQ(fd_style_get(dlgrph_row(0).colour), 2);
    EXPECT_EQ(f->dataset[0].colour, 1) << "nothing before Apply";
    vxdl::press_box(dialog->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(f->dataset[0].colour, 2);
}

TEST_F(GraphFormatDialog, TheBuiltInDefaultOnFourColoursOpensCleanAndGivesItsIndexesBack)
{
    // Its series colours run past the four colours and its styles past
    // the test tables: those buttons show no picture and keep the index.
    auto f = default_format();
    fdtest::XErrors errors;
    open(f.get());
    vxdl::pump_idle();
    EXPECT_EQ(errors.seen(), 0);
    int blank = 0;
    for (int q = 0; q < DLGRPH_ROWS; q++) {
        const DlgrphRow &r = dlgrph_row(q);
        EXPECT_EQ(fd_style_get(r.colour), f->dataset[q].colour) << q;
        if (fdtest::picture_of(r.colour) == XmUNSPECIFIED_PIXMAP)
            blank++;
    }
    EXPECT_GT(blank, 0) << "the default holds colours the four-colour table lacks";
    auto out = std::make_unique<GoFormat>(*f);
    dialog->getval(dialog, out.get());
    EXPECT_EQ(memcmp(out.get(), f.get(), sizeof(GoFormat)), 0);
    EXPECT_EQ(errors.seen(), 0);
}

}  // namespace
