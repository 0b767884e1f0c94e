// The fonts, miscellaneous and layout dialogs on the test display, made as
// start-up makes them on the display shell with the shipped graphics
// configuration: reals cut to hundredths on their scales, picks that
// Cancel forgets, the built-in default opened and applied untouched, the
// tick scales' limit, the axis toggles and the two line-style buttons, the
// layout's fields on their scales (the vertical margins' crossed names),
// the margin units chosen from the option menu, and values the scales
// cannot show kept through Applies of other controls.

#include "fdtestkit.h"

#include "dlgmisc.h"
#include "dlkit.h"
#include "dllay.h"
#include "fdkit.h"
#include "gomain.h"
#include "goprop.h"
#include "grkind.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ToggleBG.h>

#include <cstring>
#include <memory>

namespace {

using vxdl::app;

constexpr int FONTS = 36, LAYOUT = 37, MISC = 38;

DialogRecord *dialog(int id) { return &dlmain_dialogs[id]; }
Widget w(int id, const char *path) { return vxdl::at(dialog(id)->widget, path); }

int scale_value(Widget s)
{
    int v = 0;
    XmScaleGetValue(s, &v);
    return v;
}
struct Range {
    int minimum, maximum;
};
Range range(Widget s)
{
    Range r{};
    XtVaGetValues(s, XmNminimum, &r.minimum, XmNmaximum, &r.maximum, nullptr);
    return r;
}

// The button of a style index in a palette box: four to a row, the first
// of each row named "style1B".
Widget box_button(int kind, int index)
{
    const int column = index % 4, row = index / 4;
    return column == 0 ? vxdl::nth(dlbox_box(kind), "style1B", row)
                       : vxdl::nth(dlbox_box(kind), "styleB", row * 3 + column - 1);
}

// A pick by pointer: the style button opens its box, the index is clicked.
void pick(Widget button, int kind, int index)
{
    vxdl::click(button);
    Widget box = dlbox_box(kind);
    ASSERT_TRUE(vxdl::pump_until([&] { return XtIsManaged(box); }));
    Widget b = box_button(kind, index);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(vxdl::wait_viewable(b));
    vxdl::click(b);
    ASSERT_TRUE(vxdl::pump_until([&] { return !XtIsManaged(box); }));
    EXPECT_EQ(fd_style_get(button), index);
}

std::unique_ptr<GoFormat> default_format() { return std::make_unique<GoFormat>(*goprop_go_default_graph_format()); }

bool same(const GoFormat &a, const GoFormat &b) { return memcmp(&a, &b, sizeof(GoFormat)) == 0; }

// Cancel, as the program's menus answer it: the dialog shows the format
// again, nothing is read back, then the dialog goes.
class FontsLayout : public fdtest::DisplayShell {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fdtest::start(0));
        gokinds_go_initialise_objects(&app().adata);
        init_max_tick_pixels(20);
        make(FONTS, dlfonts_initialise_fonts_dialog);
        make(LAYOUT, dllay_initialise_layout_dialog);
        make(MISC, dlgmisc_initialise_gmisc_dialog);
    }
    // Opens a dialog on a format, as the Format menu does.
    static void open(int id, GoFormat *f) { DisplayShell::open(id, f, vxdl::at(dialog(id)->widget, "form1")); }
    // A unit from the layout's option menu, by pointer.
    static void choose_units(int units)
    {
        Widget menu = w(LAYOUT, "form1/frame1/form2/marginO");
        ASSERT_NE(menu, nullptr);
        Widget pulldown = nullptr;
        XtVaGetValues(menu, XmNsubMenuId, &pulldown, nullptr);
        Widget entry = vxdl::nth(pulldown, "marginB", units);
        ASSERT_NE(entry, nullptr);
        vxdl::click(XmOptionButtonGadget(menu));
        ASSERT_TRUE(vxdl::wait_viewable(entry));
        vxdl::click(entry);
        // The menu goes away once the entry's callback has run.
        Window shell = XtWindow(XtParent(pulldown));
        ASSERT_TRUE(vxdl::pump_until([&] {
            XWindowAttributes a{};
            XGetWindowAttributes(app().display, shell, &a);
            return a.map_state != IsViewable;
        }));
        vxdl::pump_idle();
    }
};

const char *const MARGIN_SCALES[] = {"form1/frame1/form2/topSC", "form1/frame1/form2/leftSC",
                                     "form1/frame1/form2/rightSC", "form1/frame1/form2/bottomSC"};

TEST_F(FontsLayout, RealsShowTheirHundredthsCutTowardZeroAndComeBackAsShown)
{
    const struct {
        int id;
        const char *path;
        double GoFormat::*field;
        double value;
        int shown;
        double back;
    } cases[] = {
        {FONTS, "form1/frame1/form2/titleSizeSC", &GoFormat::titlesize, 0.255, 25, 0.25},
        {FONTS, "form1/frame2/form3/labelSizeSC", &GoFormat::labelsize, 0.125, 12, 0.12},
        {FONTS, "form1/frame3/form4/lgsizeSC", &GoFormat::lgtextsize, 0.29, 29, 0.29},
        {FONTS, "form1/frame3/form4/lgsizeSC", &GoFormat::lgtextsize, 1.0, 100, 1.0},
        {MISC, "form1/frame3/form4/msizeSC", &GoFormat::markersize, 0.349, 34, 0.34},
        {LAYOUT, "form1/frame2/form3/sourceSC", &GoFormat::lightint, 0.5, 50, 0.5},
        {LAYOUT, "form1/frame2/form3/sourceSC", &GoFormat::lightint, 1.0, 100, 1.0},
        {LAYOUT, "form1/frame2/form3/ambientSC", &GoFormat::ambint, 0.999, 99, 0.99},
    };
    for (const auto &c : cases) {
        auto f = default_format();
        (*f).*c.field = c.value;
        open(c.id, f.get());
        Widget s = w(c.id, c.path);
        ASSERT_NE(s, nullptr) << c.path;
        EXPECT_EQ(scale_value(s), c.shown) << c.path << " " << c.value;
        // Applied untouched, the field is what the scale shows.
        apply(c.id);
        EXPECT_DOUBLE_EQ((*f).*c.field, c.back) << c.path << " " << c.value;
        dialog(c.id)->popdown(dialog(c.id));
    }
}

TEST_F(FontsLayout, FontsCancelAfterPicksLeavesTheFormatAndTakesTheBoxesDown)
{
    auto f = default_format();
    f->titlecolour = 1;
    f->labelfont = 1;
    const GoFormat before = *f;
    open(FONTS, f.get());
    Widget colour = w(FONTS, "form1/frame1/form2/titleColourB");
    Widget font = w(FONTS, "form1/frame2/form3/labelFontB");
    ASSERT_TRUE(vxdl::wait_viewable(colour));
    pick(colour, FD_STYLE_COLOUR, 2);
    pick(font, FD_STYLE_FONT, 0);
    // A box left open is taken down by Cancel with the dialog.
    vxdl::click(w(FONTS, "form1/frame3/form4/lgfontB"));
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsManaged(dlbox_box(FD_STYLE_FONT)); }));
    vxdl::press_box(dialog(FONTS)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(dialog(FONTS)->widget); }));
    EXPECT_FALSE(XtIsManaged(dlbox_box(FD_STYLE_FONT)));
    EXPECT_TRUE(same(*f, before)) << "Cancel reads nothing";
    // Opened again, the dialog shows the format, not the picks.
    open(FONTS, f.get());
    EXPECT_EQ(fd_style_get(colour), 1);
    EXPECT_EQ(fd_style_get(font), 1);
    EXPECT_EQ(fdtest::picture_of(colour), fd_style_picture(FD_STYLE_COLOUR, 1));
}

TEST_F(FontsLayout, FontsOnTheBuiltInDefaultOpenCleanAndAnUntouchedApplyChangesNothing)
{
    // The default's notes font 2 is a font of the shipped configuration
    // (it was past its two fonts, and its button showed no picture).
    auto f = default_format();
    ASSERT_EQ(f->notesfont, 2);
    const GoFormat before = *f;
    fdtest::XErrors errors;
    open(FONTS, f.get());
    vxdl::pump_idle();
    EXPECT_EQ(errors.seen(), 0);
    Widget notes = w(FONTS, "form1/frame1/form2/notesFontB");
    EXPECT_EQ(fd_style_get(notes), 2);
    EXPECT_NE(fdtest::picture_of(notes), static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP));
    EXPECT_NE(fdtest::picture_of(w(FONTS, "form1/frame1/form2/titleFontB")), static_cast<Pixmap>(XmUNSPECIFIED_PIXMAP));
    // The default's sizes are whole hundredths: nothing to cut.
    apply(FONTS);
    EXPECT_TRUE(same(*f, before));
    EXPECT_EQ(errors.seen(), 0);
}

TEST_F(FontsLayout, MiscTickScalesRunFromOneToTheLimitTheResourceGave)
{
    const struct {
        int resource, top;
    } cases[] = {{0, 20}, {-5, 20}, {35, 35}, {150, 100}};
    for (const auto &c : cases) {
        XtDestroyWidget(XtParent(dialog(MISC)->widget));
        init_max_tick_pixels(c.resource);
        make(MISC, dlgmisc_initialise_gmisc_dialog);
        for (const char *path : {"form1/frame2/form3/ticklSC", "form1/frame2/form3/tickrSC"}) {
            const Range r = range(w(MISC, path));
            EXPECT_EQ(r.minimum, 1) << path << " " << c.resource;
            EXPECT_EQ(r.maximum, c.top) << path << " " << c.resource;
        }
    }
    // A length at the top of a 100 scale is stored.
    auto f = default_format();
    f->longticklen = 100;
    open(MISC, f.get());
    EXPECT_EQ(scale_value(w(MISC, "form1/frame2/form3/ticklSC")), 100);
    apply(MISC);
    EXPECT_EQ(f->longticklen, 100);
    dialog(MISC)->popdown(dialog(MISC));
    XtDestroyWidget(XtParent(dialog(MISC)->widget));
    init_max_tick_pixels(20);
    make(MISC, dlgmisc_initialise_gmisc_dialog);
}

TEST_F(FontsLayout, MiscAxisTogglesOffStoreZeroForEachAxisAndNothingElse)
{
    auto f = default_format();
    GoFormat expected = *f;
    expected.drawaxes[0] = expected.drawaxes[1] = expected.drawaxes[2] = 0;
    open(MISC, f.get());
    for (const char *name : {"drawxT", "drawyT", "drawzT"}) {
        Widget t = w(MISC, (std::string("form1/frame1/form2/") + name).c_str());
        ASSERT_TRUE(vxdl::wait_viewable(t));
        EXPECT_TRUE(XmToggleButtonGadgetGetState(t)) << name;
        vxdl::click(t);
        ASSERT_TRUE(vxdl::pump_until([&] { return !XmToggleButtonGadgetGetState(t); })) << name;
    }
    apply(MISC);
    EXPECT_TRUE(same(*f, expected));
}

TEST_F(FontsLayout, MiscTheTwoLineStyleButtonsWriteAxisStyleAndLongTickStyle)
{
    auto f = default_format();
    f->axisstyle = 0;
    f->longtickstyle = 1;
    open(MISC, f.get());
    Widget axis = w(MISC, "form1/frame1/form2/styleB");
    Widget ticks = w(MISC, "form1/frame2/form3/styleB");
    ASSERT_NE(axis, ticks);
    EXPECT_EQ(fd_style_get(axis), 0);
    EXPECT_EQ(fd_style_get(ticks), 1);
    ASSERT_TRUE(vxdl::wait_viewable(ticks));
    pick(axis, FD_STYLE_LINE, 3);
    pick(ticks, FD_STYLE_LINE, 5);
    apply(MISC);
    EXPECT_EQ(f->axisstyle, 3);
    EXPECT_EQ(f->longtickstyle, 5);
}

TEST_F(FontsLayout, LayoutScalesShowTheirOwnFieldsAndStoreThemBack)
{
    // "topSC" is the plot's distance from the canvas's top, the record's
    // first vertical field (`bottommargin`); "bottomSC" the second.
    const struct {
        const char *path;
        int32_t GoFormat::*field;
        int value;
    } cases[] = {
        {"form1/frame1/form2/topSC", &GoFormat::bottommargin, 31},
        {"form1/frame1/form2/leftSC", &GoFormat::leftmargin, 32},
        {"form1/frame1/form2/rightSC", &GoFormat::rightmargin, 33},
        {"form1/frame1/form2/bottomSC", &GoFormat::topmargin, 34},
        {"form1/frame1/form2/hangleSC", &GoFormat::yrotation, -120},
        {"form1/frame1/form2/vangleSC", &GoFormat::xrotation, 45},
        {"form1/frame2/form3/hlightSC", &GoFormat::ylightangle, -30},
        {"form1/frame2/form3/vlightSC", &GoFormat::xlightangle, 60},
    };
    auto f = default_format();
    for (const auto &c : cases)
        (*f).*c.field = c.value;
    open(LAYOUT, f.get());
    for (const auto &c : cases) {
        EXPECT_EQ(scale_value(w(LAYOUT, c.path)), c.value) << c.path;
        XmScaleSetValue(w(LAYOUT, c.path), c.value + 7);
    }
    auto out = default_format();
    dialog(LAYOUT)->getval(dialog(LAYOUT), out.get());
    for (const auto &c : cases)
        EXPECT_EQ((*out).*c.field, c.value + 7) << c.path;
    EXPECT_EQ(out->margin_units, 0);
}

TEST_F(FontsLayout, LayoutPercentSetsEveryMarginToTenInFiveToFortyFive)
{
    auto f = default_format();
    ASSERT_EQ(f->margin_units, 0);
    open(LAYOUT, f.get());
    for (const char *path : MARGIN_SCALES) {
        EXPECT_EQ(range(w(LAYOUT, path)).minimum, 10) << path;
        EXPECT_EQ(range(w(LAYOUT, path)).maximum, 200) << path;
    }
    choose_units(1);
    ASSERT_EQ(dllay_margin_units(), 1);
    for (const char *path : MARGIN_SCALES) {
        const Range r = range(w(LAYOUT, path));
        EXPECT_EQ(scale_value(w(LAYOUT, path)), 10) << path;
        EXPECT_EQ(r.minimum, 5) << path;
        EXPECT_EQ(r.maximum, 45) << path;
    }
    EXPECT_EQ(f->margin_units, 0) << "nothing before Apply";
    apply(LAYOUT);
    EXPECT_EQ(f->margin_units, 1);
    for (int32_t v : {f->leftmargin, f->rightmargin, f->topmargin, f->bottommargin})
        EXPECT_EQ(v, 10);

    // Opened on a format in percent, the scales take its range and values.
    f->leftmargin = 30;
    f->topmargin = 45;
    dialog(LAYOUT)->setval(dialog(LAYOUT), f.get());
    EXPECT_EQ(range(w(LAYOUT, MARGIN_SCALES[1])).maximum, 45);
    EXPECT_EQ(scale_value(w(LAYOUT, MARGIN_SCALES[1])), 30);
    EXPECT_EQ(scale_value(w(LAYOUT, MARGIN_SCALES[3])), 45);
}

TEST_F(FontsLayout, LayoutUnitsOtherThanLengthOrPercentTouchNoScaleAndAreWrittenBack)
{
    auto lengths = default_format();
    open(LAYOUT, lengths.get());
    auto f = default_format();
    f->margin_units = 2;
    f->leftmargin = 150;
    dialog(LAYOUT)->setval(dialog(LAYOUT), f.get());
    registered(LAYOUT) = f.get();
    EXPECT_EQ(dllay_margin_units(), 2);
    const Range r = range(w(LAYOUT, MARGIN_SCALES[1]));
    EXPECT_EQ(r.minimum, 10);
    EXPECT_EQ(r.maximum, 200) << "the ranges of the last units stay";
    EXPECT_EQ(scale_value(w(LAYOUT, MARGIN_SCALES[1])), 150);
    const GoFormat before = *f;
    apply(LAYOUT);
    EXPECT_TRUE(same(*f, before));
    EXPECT_EQ(f->margin_units, 2);
}

TEST_F(FontsLayout, LayoutAUnitChoiceIsAnEditOfEveryMarginAndCancelForgetsIt)
{
    // Margins below the length scale's 10 show as 10 and stay untouched...
    auto f = default_format();
    f->leftmargin = f->rightmargin = f->topmargin = f->bottommargin = 5;
    const GoFormat before = *f;
    open(LAYOUT, f.get());
    EXPECT_EQ(scale_value(w(LAYOUT, MARGIN_SCALES[0])), 10);
    apply(LAYOUT);
    EXPECT_TRUE(same(*f, before));
    // ...until a unit is chosen, even the one shown: each becomes 10.
    choose_units(0);
    apply(LAYOUT);
    for (int32_t v : {f->leftmargin, f->rightmargin, f->topmargin, f->bottommargin})
        EXPECT_EQ(v, 10);
    EXPECT_EQ(f->margin_units, 0);

    // Percent chosen and cancelled: the next open shows the format's units.
    choose_units(1);
    EXPECT_EQ(range(w(LAYOUT, MARGIN_SCALES[2])).maximum, 45);
    vxdl::press_box(dialog(LAYOUT)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(dialog(LAYOUT)->widget); }));
    EXPECT_EQ(f->margin_units, 0);
    open(LAYOUT, f.get());
    EXPECT_EQ(dllay_margin_units(), 0);
    EXPECT_EQ(range(w(LAYOUT, MARGIN_SCALES[2])).maximum, 200);
    Widget shown = nullptr;
    XtVaGetValues(w(LAYOUT, "form1/frame1/form2/marginO"), XmNmenuHistory, &shown, nullptr);
    EXPECT_EQ(dlmain_get_user_data(shown), 0);
}

TEST_F(FontsLayout, ValuesTheScalesCannotShowSurviveAppliesOfOtherControls)
{
    // The property check takes all of these; no scale of the three dialogs
    // can show them.
    auto f = default_format();
    f->leftmargin = f->rightmargin = f->topmargin = f->bottommargin = 500;
    f->lgtextsize = 2.5;
    f->longticklen = 0;
    f->xangledegs = -45;
    GoFormat expected = *f;

    open(FONTS, f.get());
    XmScaleSetValue(w(FONTS, "form1/frame1/form2/titleSizeSC"), 50);
    apply(FONTS);
    expected.titlesize = 0.5;
    EXPECT_TRUE(same(*f, expected)) << "lgtextsize " << f->lgtextsize << ", xangledegs " << f->xangledegs;
    dialog(FONTS)->popdown(dialog(FONTS));

    open(MISC, f.get());
    Widget chart = w(MISC, "form1/frame1/form2/chartT");
    XmToggleButtonGadgetSetState(chart, !XmToggleButtonGadgetGetState(chart), False);
    apply(MISC);
    expected.canvasborder = !expected.canvasborder;
    EXPECT_TRUE(same(*f, expected)) << "longticklen " << f->longticklen;
    dialog(MISC)->popdown(dialog(MISC));

    open(LAYOUT, f.get());
    XmScaleSetValue(w(LAYOUT, "form1/frame1/form2/hangleSC"), 120);
    apply(LAYOUT);
    apply(LAYOUT);
    expected.yrotation = 120;
    EXPECT_TRUE(same(*f, expected)) << "margins " << f->bottommargin << " " << f->leftmargin << " "
                                    << f->rightmargin << " " << f->topmargin;
}

}  // namespace
