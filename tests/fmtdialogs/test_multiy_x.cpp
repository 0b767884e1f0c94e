// The multiple y axes, implicit scale and colour bar dialogs on the test
// display, made as start-up makes them on the display shell, with real
// clicks and typing: which axis each row edits, what Apply stores (and
// that nothing else of the record changes), values the controls cannot
// show kept unless touched, the implicit scale texts that do not fit the
// field's three decimals, and fields left alone written back bit for bit.
// It saves the pictures of the multiple y axes and colour bar dialogs
// (docs/images/dialogs/multiy.png and cbar.png, into $VX_IMAGE_DIR when set).

#include "fdtestkit.h"

#include "fdpick.h"

#include "dlcbar.h"
#include "dlgrph.h"
#include "dllgtxt.h"
#include "dypicture.h"
#include "dlkit.h"
#include "dlmultiy.h"
#include "dlscoff.h"
#include "fdkit.h"
#include "goprop.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using fdpick::choose_entry;
using vxdl::app;

// Indices into dlmain_dialogs of the multiple y axes, implicit scale and colour bar dialogs.
constexpr int MULTIY = 39, SCOFF = 42, CBAR = 46;

DialogRecord *dialog(int id) { return &dlmain_dialogs[id]; }
bool shown(Widget w) { return w && XtIsManaged(w); }

std::unique_ptr<GoFormat> default_format() { return std::make_unique<GoFormat>(*goprop_go_default_graph_format()); }

// Compares every byte of the two records. Any change anywhere, even to a field the test never
// names, fails it, and doubles must match bit for bit.
bool same(const GoFormat &a, const GoFormat &b) { return memcmp(&a, &b, sizeof a) == 0; }

// Reads the option menu's XmNmenuHistory, the entry it currently shows.
Widget history(Widget option_menu)
{
    Widget w = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &w, nullptr);
    return w;
}

// The shell of a dialog as the screen shows it, saved as a PNG file.
void save_picture(Widget w, const char *name)
{
    namespace fs = std::filesystem;
    // Lets pending redraws reach the screen before the root window is grabbed; without it the
    // picture can show a half-drawn dialog.
    vxdl::pump_idle();
    Display *d = app().display;
    Widget shell = w;
    // The dialog's widget sits inside a shell, and only the shell's window has the position and
    // size of the whole dialog on the root window.
    while (!XtIsShell(shell))
        shell = XtParent(shell);
    Window child;
    int x = 0, y = 0;
    // Converts the shell's origin to root coordinates, so x and y index straight into the grab of
    // the root window.
    XTranslateCoordinates(d, XtWindow(shell), DefaultRootWindow(d), 0, 0, &x, &y, &child);
    Dimension width = 0, height = 0;
    XtVaGetValues(shell, XmNwidth, &width, XmNheight, &height, nullptr);
    const dypic::Picture all = dypic::grab(d, DefaultRootWindow(d));
    dypic::Picture p;
    // Clips the picture to the grab so the loops never read past it. For example, a shell 400
    // pixels wide at x = 900 on a 1024-wide root gives a width of 124.
    p.width = std::min<int>(width, all.width - x);
    p.height = std::min<int>(height, all.height - y);
    for (int j = y; j < y + p.height; j++)
        for (int i = x; i < x + p.width; i++) {
            const long c = all.at(i, j);
            // Pushes bits 16 to 23, then 8 to 15, then 0 to 7 of each pixel. A negative value from
            // at() becomes three zero bytes.
            for (int sh : {16, 8, 0})
                p.rgb.push_back(static_cast<unsigned char>(c < 0 ? 0 : (c >> sh) & 255));
        }
    const char *dir = getenv("VX_IMAGE_DIR");
    // Without VX_IMAGE_DIR the pictures go to a folder under the system temporary directory, so a
    // plain run leaves the docs tree alone.
    const fs::path out = dir ? fs::path(dir) / "dialogs" : fs::temp_directory_path() / "fmtdialogs-pictures";
    fs::create_directories(out);
    // An ASSERT in a void helper only returns from the helper; the calling test goes on after a
    // failed save.
    ASSERT_TRUE(dypic::save_png(p, (out / name).string()));
}

class AxesScaleBar : public fdtest::DisplayShell {
protected:
    // Makes the three dialogs once for the whole suite, as start-up makes them. The last test
    // destroys the multiple y axes dialog and makes it again so the suite keeps one.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(fdtest::start(4));
        make(MULTIY, dlmultiy_initialise_multiy_dialog);
        make(SCOFF, dlscoff_initialise_scoff_dialog);
        make(CBAR, dlcbar_initialise_colour_bar_dialog);
    }
    // Runs the shell's own teardown first, then forgets the default graph format, so each test's
    // default_format starts from it afresh.
    void TearDown() override
    {
        DisplayShell::TearDown();
        goprop_go_forget_default_graph_format();
    }
    // Scrolls a row's control into the multiple y axes dialog's view.
    static void into_view(Widget w)
    {
        // The rows live in the scrolled window graphFormSW; a zero margin scrolls just far enough
        // to show the control before it is clicked.
        Widget window = vxdl::find(dialog(MULTIY)->widget, "graphFormSW");
        XmScrollVisible(window, w, 0, 0);
        vxdl::pump_idle();
    }
};

// ---- multiple y axes ----------------------------------------------------------------------

TEST_F(AxesScaleBar, TheFirstAndLastRowsEditTheFirstAndLastSecondaryAxes)
{
    auto f = default_format();
    open(MULTIY, f.get());
    Widget root = dialog(MULTIY)->widget;
    // Row n edits secy[n] and is labelled with n + 2, so the first row (0) is Axis 2 and the last
    // (214) is Axis 216.
    const struct {
        int n;  // the n-th row by name
        const char *label;
    } rows[] = {{0, "Axis 2"}, {214, "Axis 216"}};
    GoFormat expected = *f;
    for (const auto &r : rows) {
        Widget toggle = vxdl::nth(root, "axisT", r.n);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle, dlmultiy_row(r.n).toggle);
        EXPECT_EQ(vxdl::label(toggle), r.label);
        EXPECT_EQ(vxdl::nth(root, "posO", r.n), dlmultiy_row(r.n).option);
        EXPECT_EQ(vxdl::nth(root, "spaceSC", r.n), dlmultiy_row(r.n).scale);
        into_view(toggle);
        vxdl::click(toggle);
        // The click arrives through the event loop, so the state is polled until the toggle flips.
        ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(toggle); }));
        expected.secy[r.n].secyaxis = 1;
    }
    // No row 215: there are exactly 215 rows, 0 to 214.
    EXPECT_EQ(vxdl::nth(root, "axisT", 215), nullptr);
    apply(MULTIY);
    EXPECT_EQ(f->secy[0].secyaxis, 1);
    EXPECT_EQ(f->secy[214].secyaxis, 1);
    // Apply set the two toggled rows and touched no other byte of the record.
    EXPECT_TRUE(same(*f, expected));
}

TEST_F(AxesScaleBar, AxisFiveAtTheThirdPositionChangesOnlyItsOwnFields)
{
    auto f = default_format();
    open(MULTIY, f.get());
    const DlmultiyRow &row = dlmultiy_row(3);
    EXPECT_EQ(vxdl::label(row.toggle), "Axis 5");
    into_view(row.toggle);
    vxdl::click(row.toggle);
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(row.toggle); }));
    // The third entry, positions[2], stores sytype 2; entry i stands for sytype i.
    choose_entry(row.option, row.positions[2]);
    GoFormat expected = *f;
    expected.secy[3].secyaxis = 1;
    expected.secy[3].sytype = 2;
    apply(MULTIY);
    EXPECT_EQ(f->secy[3].secyaxis, 1);
    EXPECT_EQ(f->secy[3].sytype, 2);
    EXPECT_TRUE(same(*f, expected));
    // Shown again on the next opening.
    auto g = default_format();
    open(MULTIY, g.get());
    // Opening with the default record first shows that the next opening of f restores positions[2]
    // from the record, not from the menu's last state.
    EXPECT_EQ(history(row.option), row.positions[g->secy[3].sytype]);
    open(MULTIY, f.get());
    EXPECT_EQ(history(row.option), row.positions[2]);
    EXPECT_TRUE(XmToggleButtonGadgetGetState(row.toggle));
}

TEST_F(AxesScaleBar, SpacingsReachTheScalesTopAndBeyondItSurviveAnUntouchedApply)
{
    const DlmultiyRow &row = dlmultiy_row(0);
    int lo = -1, hi = -1;
    XtVaGetValues(row.scale, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 100);
    auto f = default_format();
    f->secy[0].syspacing = 100;
    // Row 0 sits exactly at the scale's top and row 1 beyond it; both show 100.
    f->secy[1].syspacing = 300;  // the property check allows it; the scale cannot show it
    open(MULTIY, f.get());
    int v = -1;
    XmScaleGetValue(row.scale, &v);
    EXPECT_EQ(v, 100);
    XmScaleGetValue(dlmultiy_row(1).scale, &v);
    EXPECT_EQ(v, 100);
    const GoFormat before = *f;
    apply(MULTIY);
    // An Apply with the scales untouched writes nothing back, so 300 survives although the scale
    // shows 100.
    EXPECT_TRUE(same(*f, before));
    EXPECT_EQ(f->secy[1].syspacing, 300);
}

// ---- implicit scale ---------------------------------------------------------------------

TEST_F(AxesScaleBar, ImplicitScaleTextsFitTheFieldAndReplaceThePreviousGraphs)
{
    const DlscoffWidgets &w = dlscoff_widgets();
    for (Widget t : w.fields) {
        short columns = 0;
        int length = 0;
        XtVaGetValues(t, XmNcolumns, &columns, XmNmaxLength, &length, nullptr);
        // Ten columns and at most ten characters: a field holds numbers like -1.000e-03 in full.
        EXPECT_EQ(columns, 10);
        EXPECT_EQ(length, 10);
    }
    auto previous = default_format();
    previous->xscale = 2.5;
    previous->xoffset = -0.001;
    previous->zscale = 4;
    previous->zoffset = 5;
    open(SCOFF, previous.get());
    const char *first[] = {"2.500e+00", "-1.000e-03", "4.000e+00", "5.000e+00"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(vxdl::text(w.fields[i]), first[i]);
    auto f = default_format();
    f->xscale = -1e-100;
    f->xoffset = -1.5e300;
    f->zscale = 1e300;
    f->zoffset = 0;
    open(SCOFF, f.get());
    // Three decimals would make -1.000e-100 eleven characters. The texts with a three-digit
    // exponent keep two decimals (-1.00e-100) unless they have no sign, like 1.000e+300.
    const char *texts[] = {"-1.00e-100", "-1.50e+300", "1.000e+300", "0.000e+00"};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(vxdl::text(w.fields[i]), texts[i]);
    // OK untouched: the four values as they were, not as shown.
    const GoFormat before = *f;
    ok(SCOFF);
    EXPECT_TRUE(same(*f, before));
    EXPECT_TRUE(vxdl::pump_until([] { return !shown(dialog(SCOFF)->widget); }));
}

TEST_F(AxesScaleBar, ImplicitScaleFieldsLeftAloneKeepTheirValuesBitForBit)
{
    const DlscoffWidgets &w = dlscoff_widgets();
    auto f = default_format();
    f->xscale = 0.1234567;
    f->xoffset = 733042;  // a date: shown as 7.330e+05
    f->zscale = 3;
    f->zoffset = 1e-7;
    open(SCOFF, f.get());
    // Only the zscale field is edited. Parsing the others back would lose digits: 7.330e+05 gives
    // 733000, not 733042, and 1.235e-01 is not 0.1234567.
    vxdl::retype(w.fields[2], "2.5");
    ok(SCOFF);
    EXPECT_EQ(f->xscale, 0.1234567);
    EXPECT_EQ(f->xoffset, 733042);
    EXPECT_EQ(f->zscale, 2.5);
    EXPECT_EQ(f->zoffset, 1e-7);
}

TEST_F(AxesScaleBar, ImplicitScaleTypedTextsStoreTheirNumbersOrTheNeutralValues)
{
    const DlscoffWidgets &w = dlscoff_widgets();
    // Scales fall back to 1 and offsets to 0 when the text is not a number, is infinite, overflows
    // or is empty; a zero scale also becomes 1. Trailing letters after a number (3xyz gives 3) and
    // a leading space (" 7") are accepted.
    const struct {
        const char *texts[4];
        double values[4];
    } cases[] = {
        {{"abc", "3xyz", "0", "nan"}, {1, 3, 1, 0}},
        {{"1e999", "", "-0", " 7"}, {1, 0, 1, 7}},
        {{"2.5e+00", "-1e-03", "inf", "100"}, {2.5, -0.001, 1, 100}},
    };
    for (const auto &c : cases) {
        auto f = default_format();
        // Starting from 9 makes a fallback to 0 or 1 distinguishable from a value left alone.
        f->xscale = 9;
        f->xoffset = 9;
        f->zscale = 9;
        f->zoffset = 9;
        open(SCOFF, f.get());
        for (int i = 0; i < 4; i++) {
            // An empty text is set directly instead of retyped.
            if (*c.texts[i])
                vxdl::retype(w.fields[i], c.texts[i]);
            else
                vxdl::set_text(w.fields[i], "");
        }
        ok(SCOFF);
        const double got[] = {f->xscale, f->xoffset, f->zscale, f->zoffset};
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(got[i], c.values[i]) << '"' << c.texts[i] << '"';
    }
}

// ---- colour bar ---------------------------------------------------------------------------

TEST_F(AxesScaleBar, ColourBarFieldsGoThereAndBack)
{
    const DlcbarWidgets &w = dlcbar_widgets();
    auto f = default_format();
    f->cbenable = 1;
    f->cbgravity = 2;
    f->cbxoffset = 40;
    f->cbwidth = 30;
    f->cbborder = 7;
    open(CBAR, f.get());
    EXPECT_TRUE(XmToggleButtonGadgetGetState(w.enable));
    // The gravity is one more than the menu entry's index: gravity 2 shows positions[1], and
    // positions[0] stores gravity 1.
    EXPECT_EQ(history(w.position), w.positions[1]);
    int v = -1;
    XmScaleGetValue(w.xoffset, &v);
    EXPECT_EQ(v, 40);
    XmScaleGetValue(w.width, &v);
    EXPECT_EQ(v, 30);
    vxdl::click(w.enable);
    ASSERT_TRUE(vxdl::pump_until([&] { return !XmToggleButtonGadgetGetState(w.enable); }));
    choose_entry(w.position, w.positions[0]);
    // Sets the scales programmatically, without events; Apply still reads the values they show.
    XmScaleSetValue(w.xoffset, 300);
    XmScaleSetValue(w.width, 5);
    GoFormat expected = *f;
    expected.cbenable = 0;
    expected.cbgravity = 1;
    expected.cbxoffset = 300;
    expected.cbwidth = 5;
    apply(CBAR);
    EXPECT_TRUE(same(*f, expected));
    // The border has no control here, so its value 7 passes through Apply unchanged.
    EXPECT_EQ(f->cbborder, 7);
    // The width's scale starts at 5: nothing narrower can be entered.
    int lo = 0, hi = 0;
    XtVaGetValues(w.width, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    EXPECT_EQ(lo, 5);
    EXPECT_EQ(hi, 50);
    XtVaGetValues(w.xoffset, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 300);
    f->cbwidth = 2;
    open(CBAR, f.get());
    XmScaleGetValue(w.width, &v);
    EXPECT_EQ(v, 5);
    apply(CBAR);
    EXPECT_EQ(f->cbwidth, 2);
}

TEST_F(AxesScaleBar, AColourBarSideTheMenuLacksIsReportedAndKeptUntilOneIsPicked)
{
    const DlcbarWidgets &w = dlcbar_widgets();
    auto previous = default_format();
    previous->cbgravity = 1;
    open(CBAR, previous.get());
    EXPECT_EQ(history(w.position), w.positions[0]);
    auto f = default_format();
    f->cbgravity = 3;
    testing::internal::CaptureStdout();
    open(CBAR, f.get());
    // Gravity 3 has no menu entry. Opening prints the report, and Apply keeps 3 until an entry is
    // picked.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Setting bad widget\n");
    EXPECT_EQ(history(w.position), w.positions[0]);
    apply(CBAR);
    EXPECT_EQ(f->cbgravity, 3);
    choose_entry(w.position, w.positions[1]);
    apply(CBAR);
    EXPECT_EQ(f->cbgravity, 2);
    // A side the menu has raises no report.
    testing::internal::CaptureStdout();
    open(CBAR, f.get());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// ---- pictures ---------------------------------------------------------------------------

TEST_F(AxesScaleBar, PicturesOfTheMultipleAxesAndColourBarDialogs)
{
    auto f = default_format();
    f->secy[0].secyaxis = 1;
    f->secy[0].sytype = 1;
    f->secy[0].syspacing = 20;
    f->secy[1].sytype = 0;
    f->secy[2].sytype = 3;
    open(MULTIY, f.get());
    // Scrolls the posL widget into view before the grab.
    into_view(vxdl::find(dialog(MULTIY)->widget, "posL"));
    save_picture(dialog(MULTIY)->widget, "multiy.png");
    // Pops the multiple y axes dialog down before the colour bar dialog is opened and pictured.
    dialog(MULTIY)->popdown(dialog(MULTIY));
    f->cbenable = 1;
    f->cbgravity = 2;
    f->cbwidth = 30;
    f->cbxoffset = 40;
    open(CBAR, f.get());
    save_picture(dialog(CBAR)->widget, "cbar.png");
}

// ---- rows made when first needed ------------------------------------------------------------

// Start-up makes the three largest formatting dialogs' boxes and leaves
// their rows for the first fill or show; made any other way they come
// whole.  Either way the rows show the value the dialog is filled with.
TEST_F(AxesScaleBar, RowsLeftByStartUpComeWithTheFirstFillOrShow)
{
    const struct {
        int id;
        void (*initialise)(DialogRecord *);
        const char *row;  // a control of the rows
        int rows;         // how many rows have it
    } dialogs[] = {{MULTIY, dlmultiy_initialise_multiy_dialog, "axisT", 215},
                   {35, dlgrph_initialise_grph_dialog, "colourB", 214},
                   {43, dllgtxt_initialise_legend_text_dialog, "dstextT", 216}};
    // How the rows are asked for: 0 filled, 1 shown, 2 made outside start-up.
    for (const auto &d : dialogs)
        for (int how : {0, 1, 2}) {
            // Each dialog is checked three ways, named in the failure output by its id and way.
            SCOPED_TRACE("dialog " + std::to_string(d.id) + ", way " + std::to_string(how));
            DialogRecord *rec = dialog(d.id);
            // Destroys any earlier box so each round starts from a fresh initialise and create.
            if (rec->widget)
                rec->destroy(rec);
            d.initialise(rec);
            // Lets create defer the rows only for ways 0 and 1, and is turned off again at once so
            // no other dialog is made that way.
            dlmain_allow_later(how != 2);
            rec->create(rec, app().other);
            dlmain_allow_later(false);
            ASSERT_NE(rec->widget, nullptr) << "the box is there for every caller";
            EXPECT_EQ(dlmain_owes_contents(rec), how != 2);
            // The row controls exist straight after create only when the dialog was made whole
            // (way 2).
            EXPECT_EQ(vxdl::find(rec->widget, d.row) != nullptr, how == 2);
            auto f = default_format();
            // One value for each dialog's rows: axis 4 enabled, dataset 6's text, and dataset 8's
            // marker.
            f->secy[3].secyaxis = 1;
            snprintf(f->lgdstext[5], sizeof f->lgdstext[5], "%s", "sixth");
            f->dataset[7].markerstyle = 3;
            // Way 1 shows the dialog before filling it, so the show makes the rows. Ways 0 and 2
            // fill first.
            if (how == 1)
                rec->popup(rec, 0, 0, 0, 4);
            rec->setval(rec, f.get());
            if (how != 1)
                rec->popup(rec, 0, 0, 0, 4);
            ASSERT_TRUE(vxdl::pump_until([rec] { return XtIsManaged(rec->widget); }));
            EXPECT_FALSE(dlmain_owes_contents(rec));
            EXPECT_NE(vxdl::find(rec->widget, d.row), nullptr);
            // Exactly d.rows rows: the last index exists and the one after it does not, so the
            // rows were not made twice.
            EXPECT_NE(vxdl::nth(rec->widget, d.row, d.rows - 1), nullptr);
            EXPECT_EQ(vxdl::nth(rec->widget, d.row, d.rows), nullptr) << "made once";
            if (d.id == MULTIY) {
                EXPECT_TRUE(XmToggleButtonGadgetGetState(dlmultiy_row(3).toggle));
            } else if (d.id == 43) {
                EXPECT_EQ(vxdl::text(dllgtxt_dataset_field(5)), "sixth");
            } else {
                EXPECT_EQ(fd_style_get(dlgrph_row(7).marker), 3);
            }
            rec->popdown(rec);
            // Destroys the box so the next way starts without it.
            rec->destroy(rec);
        }
    // The suite's own multiple y axes dialog again.
    make(MULTIY, dlmultiy_initialise_multiy_dialog);
}

}  // namespace
