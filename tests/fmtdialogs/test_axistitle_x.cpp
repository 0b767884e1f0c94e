// The axes and titles dialogs on the test display, made as start-up makes
// them on the display shell, on a graph made as the display window makes
// one (two datasets, extra y axis 2 on): limits stored as the user leaves
// them, several axes edited and applied at once, axes chosen through the
// cascades with real clicks, Cancel leaving the format alone, title
// positions, every secondary y-axis title written back with its values,
// long titles and bracketed texts kept whole, and the field lengths.

#include "fdtestkit.h"
#include "fdpick.h"
#include "gokit.h"

#include "dlaxis.h"
#include "dlkit.h"
#include "dltitle.h"
#include "dsmgr.h"
#include "fdaxmenu.h"
#include "gomain.h"
#include "grkind.h"
#include "goprop.h"

#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

using vxdl::app;
using fdpick::pick;

// The two dialog records are shared by every test of the suite and are set once in SetUpTestSuite.
DialogRecord *axes = nullptr;
DialogRecord *titles = nullptr;

// The lookup fails through EXPECT, not ASSERT, so the test goes on and a null widget turns up in
// the checks that follow.
Widget control(DialogRecord *rec, const char *name)
{
    Widget w = vxdl::find(rec->widget, name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// A graph over two datasets of the kind the display window draws, its
// extra y axis 2 on.
struct TestGraph {
    std::unique_ptr<gokit::Graph> graph;
    TestGraph()
    {
        // Each dataset has a long and a real column with two rows.
        const auto cols = {gokit::col(DOZ_T_LONG), gokit::col(DOZ_T_REAL)};
        const int first = gokit::load(cols, {{gokit::num(1), gokit::num(1)}, {gokit::num(2), gokit::num(4)}});
        const int second = gokit::load(cols, {{gokit::num(1), gokit::num(3)}, {gokit::num(2), gokit::num(5)}});
        graph = std::make_unique<gokit::Graph>(first, second);
        // secy[0] is the record of y axis 2, the one the display window's graph has turned on.
        graph->format.secy[0].secyaxis = 1;
    }
    GoGraph *g() { return &graph->g; }
    GoFormat *f() { return &graph->format; }
};

class AxisTitle : public fdtest::DisplayShell {
protected:
    static void SetUpTestSuite()
    {
        // The library must be started on a four-colour configuration before the dialogs are made
        // on the display shell; the suite stops if that fails.
        ASSERT_TRUE(fdtest::start(4));
        dsmgr_ds_init(nullptr, nullptr);
        gokinds_go_initialise_objects(&app().adata);
        axes = make(DL_AXIS, dlaxis_initialise_axis_dialog);
        titles = make(DL_TITLE, dltitle_initialise_title_dialog);
    }
    // Opens a dialog on its value, as the Format menu does.
    static void open(DialogRecord *rec, void *value)
    {
        // The dialog counts as open once its inner form can be seen, not only its shell.
        DisplayShell::open(rec->id, value, vxdl::find(rec->widget, "form1"));
    }
};

// ---- axes ----------------------------------------------------------------------

TEST_F(AxisTitle, AxesOpenOnYAndStoreTheLimitsAsTheUserLeavesThem)
{
    TestGraph t;
    GoFormat *f = t.f();
    dl_copy(f->axis[1].limit[GL_MAX], "50");
    f->axis[1].set[GL_MAX] = 1;
    dl_copy(f->axis[1].limit[GL_MIN], "1");
    f->axis[1].set[GL_MIN] = 1;
    const int log_before = f->axis[1].logarithmic;
    dl_copy(f->axis[0].limit[GL_MAX], "9");
    f->axis[0].set[GL_MAX] = 1;
    // The axes dialog opens on the primary y axis, the format's axis[1].
    open(axes, f);
    EXPECT_EQ(dlaxis_shown_code(), DLAXIS_Y);
    EXPECT_EQ(vxdl::text(control(axes, "maxT")), "50");
    EXPECT_EQ(vxdl::text(control(axes, "orgT")), "") << "automatic shows empty";

    // Cleared maximum, a blank-only minimum, a number with blanks, the
    // logarithmic toggle: stored in y on the switch to x.
    vxdl::set_text(control(axes, "maxT"), "");
    vxdl::set_text(control(axes, "minT"), "   ");
    vxdl::set_text(control(axes, "ntickT"), "  12 ");
    vxdl::click(control(axes, "logT"));
    // Pumping lets the toggle's click finish before the chooser switches axes.
    vxdl::pump_idle();
    // Switching to x stores y's controls into the dialog's own copy and shows x's block, whose
    // maximum is "9".
    pick(control(axes, "foraxisO"), nullptr, dlaxis_entry(DLAXIS_X));
    ASSERT_EQ(dlaxis_shown_code(), DLAXIS_X);
    EXPECT_EQ(vxdl::text(control(axes, "maxT")), "9");
    EXPECT_EQ(XmToggleButtonGadgetGetState(control(axes, "logT")), f->axis[0].logarithmic ? True : False);
    // x edited too; nothing reaches the format before Apply.
    vxdl::set_text(control(axes, "minT"), "-3");
    auto before = std::make_unique<GoFormat>(*f);
    EXPECT_EQ(memcmp(f, before.get(), sizeof(GoFormat)), 0);
    // Apply stores the y edits held since the switch together with the x edits still in the
    // controls.
    vxdl::press_box(axes->widget, XmDIALOG_APPLY_BUTTON);
    const GoAxisFormat &y = f->axis[1], &x = f->axis[0];
    EXPECT_EQ(y.set[GL_MAX], 0) << "cleared: automatic";
    EXPECT_STREQ(y.limit[GL_MAX], "");
    EXPECT_EQ(y.set[GL_MIN], 0) << "blanks count as empty";
    EXPECT_STREQ(y.limit[GL_NTICKS], "12");
    EXPECT_EQ(y.set[GL_NTICKS], 1);
    EXPECT_EQ(y.logarithmic, log_before ? 0 : 1) << "toggled";
    EXPECT_STREQ(x.limit[GL_MIN], "-3");
    EXPECT_EQ(x.set[GL_MIN], 1);
    EXPECT_STREQ(x.limit[GL_MAX], "9");

    // Reopened, the dialog shows y whatever was shown last.
    axes->popdown(axes);
    open(axes, f);
    EXPECT_EQ(dlaxis_shown_code(), DLAXIS_Y);
    EXPECT_EQ(vxdl::text(control(axes, "ntickT")), "12");
    Widget history = nullptr;
    XtVaGetValues(control(axes, "foraxisO"), XmNmenuHistory, &history, nullptr);
    EXPECT_EQ(history, dlaxis_entry(DLAXIS_Y));
}

TEST_F(AxisTitle, TheLastSecondaryAxisIsReachedThroughTheLastCascade)
{
    TestGraph t;
    GoFormat *f = t.f();
    open(axes, f);
    // Cascade 21 is the last of the axes chooser's 22, so cascade 22 does not exist. Entry code
    // 220 is axis 216, the code being the axis number plus 4.
    EXPECT_EQ(vxdl::label(dlaxis_cascade(0)), "Y axes 2 to 11");
    EXPECT_EQ(vxdl::label(dlaxis_cascade(21)), "Y axes 212 to 216");
    EXPECT_EQ(dlaxis_cascade(22), nullptr);
    EXPECT_EQ(vxdl::label(dlaxis_entry(220)), "Y axis 216");
    pick(control(axes, "foraxisO"), dlaxis_cascade(21), dlaxis_entry(220));
    ASSERT_EQ(dlaxis_shown_code(), 220);
    vxdl::set_text(control(axes, "minT"), "0.5");
    vxdl::set_text(control(axes, "formatT"), "%16.8lf units  x");
    dlmain_set_option(control(axes, "orientO"), 2);
    vxdl::press_box(axes->widget, XmDIALOG_APPLY_BUTTON);
    // Qualifier 214 is secy[214], the record of axis 216, so the minimum is read back through the
    // graph's property as well as the format.
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(t.g(), GP_SYMINIMUM, 214, 0)), "0.5");
    EXPECT_STREQ(f->secy[214].axis.labelformat, "%16.8lf units  x");
    EXPECT_EQ(f->secy[214].axis.labelangle, 2);
    // Its neighbour, axis 215, must stay automatic.
    EXPECT_EQ(f->secy[213].axis.set[GL_MIN], 0);
    // The record's own fields stay.
    EXPECT_EQ(f->secy[0].secyaxis, 1);
}

TEST_F(AxisTitle, CancelAfterSwitchingAxesLeavesTheFormatByteForByte)
{
    TestGraph t;
    GoFormat *f = t.f();
    // A label angle of 5 has no orientation entry, so the check below finds out if opening,
    // switching or Apply writes an orientation that was never chosen.
    f->axis[1].labelangle = 5;  // no entry shows it
    auto before = std::make_unique<GoFormat>(*f);
    open(axes, f);
    vxdl::set_text(control(axes, "maxT"), "77");
    // Entry code 6 is axis 2, reached through the first cascade; the y edit has already been
    // stored into the dialog's copy.
    pick(control(axes, "foraxisO"), dlaxis_cascade(0), dlaxis_entry(6));
    vxdl::set_text(control(axes, "maxT"), "88");
    pick(control(axes, "foraxisO"), nullptr, dlaxis_entry(DLAXIS_Z));
    vxdl::press_box(axes->widget, XmDIALOG_CANCEL_BUTTON);
    // Cancel takes the dialog down, and the comparison waits until it is no longer managed.
    ASSERT_TRUE(vxdl::pump_until([] { return !XtIsManaged(axes->widget); }));
    EXPECT_EQ(memcmp(f, before.get(), sizeof(GoFormat)), 0);
    // Opened again: the edits are gone; an untouched Apply changes nothing,
    // the orientation without an entry included.
    open(axes, f);
    EXPECT_EQ(vxdl::text(control(axes, "maxT")), "");
    // An Apply with nothing edited must leave every byte as it was.
    vxdl::press_box(axes->widget, XmDIALOG_APPLY_BUTTON);
    EXPECT_EQ(memcmp(f, before.get(), sizeof(GoFormat)), 0);
    EXPECT_EQ(f->axis[1].labelangle, 5);
}

TEST_F(AxisTitle, FieldsRefuseTheCharacterPastTheirLengthWithTheBell)
{
    TestGraph t;
    open(axes, t.f());
    Widget max = control(axes, "maxT");
    vxdl::set_text(max, "");
    const int rung = vxdl::bells();
    // The limit field holds 12 characters, so the thirteenth is refused and rings the bell.
    vxdl::type(max, "1234567890123");
    EXPECT_EQ(vxdl::text(max), "123456789012");
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > rung; }));
    open(titles, t.g());
    Widget line = vxdl::nth(titles->widget, "titlenT", 0);
    vxdl::set_text(line, std::string(99, 'a').c_str());
    // The cursor moves to the end so the typed characters are appended. A title line holds 100
    // characters: after 99 there is room for "b" only, and "c" rings.
    vxdl::key(line, "End");
    const int rung2 = vxdl::bells();
    vxdl::type(line, "bc");
    EXPECT_EQ(vxdl::text(line), std::string(99, 'a') + "b");
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > rung2; }));
}

// ---- titles --------------------------------------------------------------------

TEST_F(AxisTitle, TitlesOpenOnThePrimaryYAxisWithTheirPositionsCut)
{
    TestGraph t;
    GoGraph *g = t.g();
    goprop_go_set_property(g, GP_TITLE, 0, "Squares");
    goprop_go_set_property(g, GP_TITLE, 7, "Line eight");
    goprop_go_set_property(g, GP_XTITLE, 0, "N");
    // The x title's position 2550 shows as 25 and is written back as 2500. Position 3000 shows as
    // 30, and axis 2's 7000 as 70.
    const int xy = 2550, yx = 3000, sx = 7000, horizontal = 1;
    goprop_go_set_property(g, GP_XTITLEY, 0, &xy);
    goprop_go_set_property(g, GP_YTITLE, 0, "Value");
    goprop_go_set_property(g, GP_YTITLEX, 0, &yx);
    goprop_go_set_property(g, GP_SYTITLE, 0, "Second");
    goprop_go_set_property(g, GP_SYTITLEX, 0, &sx);
    goprop_go_set_property(g, GP_SYANGLE, 0, &horizontal);
    open(titles, g);
    EXPECT_EQ(dltitle_shown_record(), 0);
    EXPECT_EQ(vxdl::text(vxdl::nth(titles->widget, "titlenT", 0)), "Squares");
    EXPECT_EQ(vxdl::text(control(titles, "xtitleT")), "N");
    EXPECT_EQ(dlmain_get_scale(control(titles, "xaxisS")), 25);
    EXPECT_EQ(vxdl::text(control(titles, "ytitleT")), "Value");
    EXPECT_EQ(dlmain_get_scale(control(titles, "yaxisS")), 30);
    EXPECT_EQ(vxdl::label(dltitle_cascade(10)), "Y axes 202 to 216");
    EXPECT_EQ(dltitle_cascade(11), nullptr);

    // Axis 2 through the first cascade: its title, position, orientation.
    Widget orient = control(titles, "yorientO");
    // Title entry 1 is record 1, which is axis 2 and qualifier 0.
    pick(control(titles, "yaxisO"), dltitle_cascade(0), dltitle_entry(1));
    ASSERT_EQ(dltitle_shown_record(), 1);
    EXPECT_EQ(vxdl::text(control(titles, "ytitleT")), "Second");
    EXPECT_EQ(dlmain_get_scale(control(titles, "yaxisS")), 70);
    Widget shown = nullptr;
    XtVaGetValues(orient, XmNmenuHistory, &shown, nullptr);
    // SYANGLE 1 is shown by the "horizB" entry.
    EXPECT_STREQ(XtName(shown), "horizB");
    // Turned vertical and applied: 2550 went back as 2500, line 8 as it was.
    pick(orient, nullptr, control(titles, "vertB"));
    vxdl::press_box(titles->widget, XmDIALOG_APPLY_BUTTON);
    auto ival = [&](int p, int q) { return *static_cast<const int *>(goprop_go_property(g, p, q, 1)); };
    EXPECT_EQ(ival(GP_XTITLEY, 0), 2500);
    // Choosing "vertB" stores 0 into axis 2's angle.
    EXPECT_EQ(ival(GP_SYANGLE, 0), 0);
    EXPECT_EQ(ival(GP_SYTITLEX, 0), 7000);
    EXPECT_EQ(ival(GP_YTITLEX, 0), 3000);
    EXPECT_STREQ(static_cast<const char *>(goprop_go_property(g, GP_TITLE, 7, 0)), "Line eight");
    // Reopened: the primary y axis again.
    titles->popdown(titles);
    open(titles, g);
    EXPECT_EQ(dltitle_shown_record(), 0);
    EXPECT_EQ(vxdl::text(control(titles, "ytitleT")), "Value");
}

// Each Apply writes the title, position and angle of all 215 secondary axes, so unedited ones must
// come back with their own values.
TEST_F(AxisTitle, EveryApplyWritesAllSecondaryTitlesWithTheirValuesAndLongOnesWhole)
{
    TestGraph t;
    GoGraph *g = t.g();
    const std::string long_title = std::string(150, 'L') + std::string(150, 'M');
    goprop_go_set_property(g, GP_SYTITLE, 100, long_title.c_str());
    goprop_go_set_property(g, GP_TITLE, 0, "Total [1+41]");
    goprop_go_set_property(g, GP_TITLE, 1, std::string(120, 'K').c_str());
    // A position of -50 and one of 12000 lie outside what the scale shows, so both must be written
    // back unchanged.
    const int far = -50, beyond = 12000;
    goprop_go_set_property(g, GP_SYTITLEX, 5, &far);
    goprop_go_set_property(g, GP_ZTITLEY, 0, &beyond);
    for (int q : {1, 50, 99, 214}) {
        // The positions for q = 1, 50, 99 and 214 are 100, 5000, 9900 and 21400 % 10000 = 1400,
        // all of which the scale can show. The angle alternates with q.
        const int at = 100 * q % 10000, horizontal = q % 2;
        goprop_go_set_property(g, GP_SYTITLE, q, ("Axis " + std::to_string(q + 2)).c_str());
        goprop_go_set_property(g, GP_SYTITLEX, q, &at);
        goprop_go_set_property(g, GP_SYANGLE, q, &horizontal);
    }
    open(titles, g);
    // Axis 2 alone edited.
    pick(control(titles, "yaxisO"), dltitle_cascade(0), dltitle_entry(1));
    vxdl::set_text(control(titles, "ytitleT"), "  Rate ");
    vxdl::press_box(titles->widget, XmDIALOG_APPLY_BUTTON);
    auto text = [&](int p, int q) { return std::string(static_cast<const char *>(goprop_go_property(g, p, q, 0))); };
    auto ival = [&](int p, int q) { return *static_cast<const int *>(goprop_go_property(g, p, q, 1)); };
    EXPECT_EQ(text(GP_SYTITLE, 0), "Rate");
    // Axis 102's 300-character title is shown cut, and untouched it must go back whole.
    EXPECT_EQ(text(GP_SYTITLE, 100), long_title) << "shown cut, written whole";
    EXPECT_EQ(text(GP_TITLE, 0), "Total [1+41]") << "read without its expression evaluated";
    EXPECT_EQ(text(GP_TITLE, 1), std::string(120, 'K'));
    EXPECT_EQ(ival(GP_SYTITLEX, 5), -50) << "a position the scale cannot show, untouched";
    EXPECT_EQ(ival(GP_ZTITLEY, 0), 12000);
    for (int q : {1, 50, 99, 214}) {
        EXPECT_EQ(text(GP_SYTITLE, q), "Axis " + std::to_string(q + 2));
        EXPECT_EQ(ival(GP_SYTITLEX, q), 100 * q % 10000);
        EXPECT_EQ(ival(GP_SYANGLE, q), q % 2);
    }
    // Axis 102's long title edited: what the field holds goes back.
    pick(control(titles, "yaxisO"), dltitle_cascade(5), dltitle_entry(101));
    EXPECT_EQ(vxdl::text(control(titles, "ytitleT")), std::string(50, 'L'));
    vxdl::set_text(control(titles, "ytitleT"), "Short");
    vxdl::press_box(titles->widget, XmDIALOG_APPLY_BUTTON);
    // Once edited, the field's text replaces the long title.
    EXPECT_EQ(text(GP_SYTITLE, 100), "Short");
}

// With a null value, setval and getval return 0 and change neither the typed controls nor the
// records the dialogs took when they were opened.
TEST_F(AxisTitle, NoGraphLeavesTheWidgetsAndRecordsAlone)
{
    TestGraph t;
    goprop_go_set_property(t.g(), GP_YTITLE, 0, "Kept");
    open(titles, t.g());
    open(axes, t.f());
    vxdl::set_text(control(titles, "ytitleT"), "typed");
    vxdl::set_text(control(axes, "maxT"), "typed");
    EXPECT_EQ(titles->setval(titles, nullptr), 0);
    EXPECT_EQ(titles->getval(titles, nullptr), 0);
    EXPECT_EQ(axes->setval(axes, nullptr), 0);
    EXPECT_EQ(axes->getval(axes, nullptr), 0);
    EXPECT_EQ(vxdl::text(control(titles, "ytitleT")), "typed");
    EXPECT_EQ(vxdl::text(control(axes, "maxT")), "typed");
    // The title dialog's record 0 still holds the title read when it was opened, and the axes
    // dialog's copy still holds the format's flags.
    EXPECT_EQ(dltitle_record(0).title, "Kept");
    EXPECT_EQ(dlaxis_copy().axis[1].set[GL_MAX], t.f()->axis[1].set[GL_MAX]);
}

}  // namespace
