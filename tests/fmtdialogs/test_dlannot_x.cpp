// The annotation text dialog with its text style and position sub-dialogs
// on a graph of the demo database: the program's display window in this
// process with the installed interpreter, the texts added and edited as
// the Annotate items do, the sub-dialogs opened by their buttons, controls
// changed by the pointer.  The placement of a text is recorded (whether it
// had a position) and done without the pointer.  It saves the picture of
// the annotation dialog with its text style dialog beside it
// (docs/images/dialogs/annotation.png, into $VX_IMAGE_DIR when set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlannot.h"
#include "dlkit.h"
#include "dlvalues.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goobj.h"
#include "gopix.h"
#include "mnform.h"
#include "vxtest.h"

#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/Text.h>
#include <Xm/TextF.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

constexpr int ANNOT = 52, STYLE = 53, POSITION = 54;


GoGraph *graph = nullptr;
std::vector<int> placements;  // the position flag of each placement

// The placement as the display window does it when the text has a place:
// the body set on the canvas, no pointer asked for.
void record_placement(int position_given)
{
    placements.push_back(position_given);
    mnform_mn_apply_text(1);
}

int iprop(int property, int id)
{
    const auto *v = static_cast<const int *>(goprop_go_property(graph, property, id, 0));
    return v ? *v : -999;
}
double dprop(int property, int id)
{
    const auto *v = static_cast<const double *>(goprop_go_property(graph, property, id, 0));
    return v ? *v : -999;
}
std::string body(int id)
{
    const auto *v = static_cast<const char *>(goprop_go_property(graph, GP_ANNOTBODY, id, 0));
    return v ? v : "(none)";
}
void set_int(int property, int id, int value) { goprop_go_set_property(graph, property, id, &value); }
void set_double(int property, int id, double value) { goprop_go_set_property(graph, property, id, &value); }

// Every property of a text the three dialogs write.
std::vector<double> properties(int id)
{
    std::vector<double> all;
    for (int p : {GP_POSITION, GP_ORIGIN, GP_HATTACH, GP_HUNIT, GP_VATTACH, GP_VUNIT, GP_OPAQUE, GP_FGCOL, GP_BGCOL,
                  GP_BORDER, GP_ANNOTFONT, GP_ANNOTANGLE, GP_ANNOTLHEIGHT})
        all.push_back(iprop(p, id));
    for (int p : {GP_HOFFSET, GP_VOFFSET, GP_ANNOTSIZE})
        all.push_back(dprop(p, id));
    return all;
}

// Add text, as the Annotate item does: a new text and the dialog on it.
int add_text()
{
    mnform_mn_add_text(nullptr);
    EXPECT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    EXPECT_TRUE(vxdl::wait_viewable(dlannot_text_widget()));
    return mnform_mn_text_value()->id;
}

// Edit text of a text picked on the canvas.
void edit_text(int id)
{
    AnnotValue *v = mnform_mn_text_value();
    v->graph = graph;
    v->id = id;
    v->mode = ANNOT_EDIT;
    v->body[0] = '\0';
    mnmisc_mn_register(ANNOT, v, mnform_annot_apply);
    dialog(ANNOT)->setval(dialog(ANNOT), v);
    mnmisc_mn_popup_dialog(nullptr, ANNOT, 3);
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    ASSERT_TRUE(vxdl::wait_viewable(dlannot_text_widget()));
}

void open_sub(int id)
{
    // A sub-dialog opens at its button's corner, over the buttons below.
    if (up(STYLE) || up(POSITION))
        vxdl::press(dlannot_button(id));
    else
        vxdl::click(dlannot_button(id));
    ASSERT_TRUE(vxdl::pump_until([id] { return up(id); })) << id;
    ASSERT_TRUE(vxdl::wait_viewable(dialog(id)->widget));
}

void ok(int id)
{
    vxdl::press_box(dialog(id)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}
void cancel(int id)
{
    vxdl::press_box(dialog(id)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}

int scale_of(Widget s)
{
    int v = 0;
    XmScaleGetValue(s, &v);
    return v;
}
bool toggle_of(Widget t) { return dlmain_get_toggle(t) != 0; }
bool sensitive(Widget w) { return XtIsSensitive(w); }

class Annotation : public ::testing::Test {
protected:
    static inline fs::path scratch;
    static void SetUpTestSuite()
    {
        start_demo();
        scratch = vxtest::temp_dir("annotation");
        graph = as_graph(run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"));
        ASSERT_NE(graph, nullptr);
        dlannot_hooks.apply_text = record_placement;
    }
    static void TearDownTestSuite()
    {
        qymgr_qy_term();
        fs::remove_all(scratch);
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        for (int id : {STYLE, POSITION, 56, ANNOT})
            if (up(id))
                dialog(id)->popdown(dialog(id));
        vxdl::pump_idle();
    }
};

// First in the file: the style dialog's first showing.
TEST_F(Annotation, TextStyleShowsAndStoresTheTextsLook)
{
    const int id = add_text();
    set_double(GP_ANNOTSIZE, id, -1.0);
    set_int(GP_FGCOL, id, 3);
    open_sub(STYLE);
    Widget size = named(STYLE, "mainform/frame1/f1_form/sizeSC");
    Widget sizeg = named(STYLE, "mainform/frame1/f1_form/sizegT");
    Widget font = named(STYLE, "mainform/frame1/f1_form/titleFontB");
    Widget fontg = named(STYLE, "mainform/frame1/f1_form/fontgT");
    Widget colour = named(STYLE, "mainform/frame1/f1_form/titleColourB");
    Widget border = named(STYLE, "mainform/frame2/f2_form/borderO");
    // Automatic size: the toggle on, the scale at 30 the first time.
    EXPECT_TRUE(toggle_of(sizeg));
    EXPECT_EQ(scale_of(size), 30);
    EXPECT_EQ(fd_style_get(colour), 3);
    EXPECT_FALSE(toggle_of(named(STYLE, "mainform/frame1/f1_form/colgT")));
    ok(STYLE);
    EXPECT_EQ(dprop(GP_ANNOTSIZE, id), -1.0) << "the automatic size stays";
    EXPECT_EQ(iprop(GP_FGCOL, id), 3);

    // 0.305 shows 30 and is stored as 0.30; a font past the table keeps
    // its index; values the controls cannot show stay when left alone.
    const int past = gopix_num_font_entries + 2;
    set_double(GP_ANNOTSIZE, id, 0.305);
    set_int(GP_ANNOTFONT, id, past);
    set_int(GP_BORDER, id, -1);
    set_int(GP_OPAQUE, id, 5);
    set_int(GP_ANNOTLHEIGHT, id, 100);
    open_sub(STYLE);
    EXPECT_FALSE(toggle_of(sizeg));
    EXPECT_EQ(scale_of(size), 30);
    EXPECT_FALSE(toggle_of(fontg));
    EXPECT_EQ(fd_style_get(font), past);
    ok(STYLE);
    EXPECT_DOUBLE_EQ(dprop(GP_ANNOTSIZE, id), 0.30);
    EXPECT_EQ(iprop(GP_ANNOTFONT, id), past);
    EXPECT_EQ(iprop(GP_BORDER, id), -1);
    EXPECT_EQ(iprop(GP_OPAQUE, id), 5);
    EXPECT_EQ(iprop(GP_ANNOTLHEIGHT, id), 100);

    // The font's automatic toggle on: -1 whatever the button shows; the
    // border entries store their positions.
    for (int entry : {2, 1, 0}) {
        open_sub(STYLE);
        if (!toggle_of(fontg))
            vxdl::click(fontg);
        ASSERT_TRUE(vxdl::pump_until([&] { return toggle_of(fontg); }));
        choose_nth(border, "backB", entry);
        ok(STYLE);
        EXPECT_EQ(iprop(GP_ANNOTFONT, id), -1);
        EXPECT_EQ(iprop(GP_BORDER, id), entry);
    }
    open_sub(STYLE);
    EXPECT_TRUE(toggle_of(fontg));
    EXPECT_EQ(dlmain_get_option(border), 0);
    cancel(STYLE);
    cancel(ANNOT);
}

TEST_F(Annotation, BodyStoredWithoutItsSpacesAndPlacedAsItsPositionSays)
{
    struct Case {
        const char *typed, *stored;
    } cases[] = {
        {"  Peak  ", "Peak"},
        {"\tPeak\t", "\tPeak\t"},
        {"\nPeak\nsecond line\n", "\nPeak\nsecond line\n"},
        {"   ", ""},
    };
    std::vector<int> added;
    for (const Case &c : cases) {
        const int id = add_text();
        added.push_back(id);
        vxdl::set_text(dlannot_text_widget(), c.typed);
        placements.clear();
        ok(ANNOT);
        EXPECT_EQ(std::string(mnform_mn_text_value()->body), c.stored) << '"' << c.typed << '"';
        if (*c.stored) {
            EXPECT_EQ(body(id), c.stored);
        }
        // Added without the position dialog: the pointer is asked for.
        ASSERT_EQ(placements.size(), 1u);
        EXPECT_EQ(placements[0], 0) << '"' << c.typed << '"';
        EXPECT_FALSE(up(STYLE) || up(POSITION));
    }
    // Edit of a text with offsets: placed where they say.
    const int id = add_text();
    vxdl::set_text(dlannot_text_widget(), "Peak");
    ok(ANNOT);
    edit_text(id);
    EXPECT_EQ(vxdl::text(dlannot_text_widget()), "Peak");
    vxdl::set_text(dlannot_text_widget(), "Peak\nagain");
    placements.clear();
    ok(ANNOT);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], 1);
    EXPECT_EQ(body(id), "Peak\nagain");

    // The picture of the documentation: the dialog on this text, its style
    // dialog beside it, over the graph (the other texts taken away).
    for (int other : added)
        gobj_go_set_text_object(graph, other, "", nullptr);
    set_int(GP_FGCOL, id, 3);
    set_int(GP_OPAQUE, id, 1);
    set_int(GP_BORDER, id, 1);
    set_int(GP_BGCOL, id, 0);
    set_int(GP_POSITION, id, 0);
    set_double(GP_HOFFSET, id, 5000);
    set_double(GP_VOFFSET, id, 8000);
    edit_text(id);
    vxdl::set_text(dlannot_text_widget(), "Peak\nof the year");
    ok(ANNOT);
    edit_text(id);
    {
        // The dialog below the note, its style dialog beside it.
        const Box g = root_box(canvas());
        Widget shell = XtParent(dialog(ANNOT)->widget);
        XtVaSetValues(shell, XmNx, g.x + 20, XmNy, g.y + g.height / 2, nullptr);
        ASSERT_TRUE(vxdl::pump_until([&] { return root_box(dialog(ANNOT)->widget).y == g.y + g.height / 2; }));
    }
    open_sub(STYLE);
    {
        const Box d = root_box(dialog(ANNOT)->widget), g = root_box(canvas());
        Widget shell = XtParent(dialog(STYLE)->widget);
        XtVaSetValues(shell, XmNx, d.x + d.width + 8, XmNy, std::max(g.y, d.y - 60), nullptr);
        ASSERT_TRUE(vxdl::pump_until([&] { return root_box(dialog(STYLE)->widget).x == d.x + d.width + 8; }));
        save_dialog_picture("annotation.png", {canvas(), dialog(ANNOT)->widget, dialog(STYLE)->widget}, scratch);
        const char *dir = getenv("VX_IMAGE_DIR");
        EXPECT_TRUE(fs::file_size((dir ? fs::path(dir) / "dialogs" : scratch) / "annotation.png") > 1000);
    }
    cancel(ANNOT);
    EXPECT_FALSE(up(STYLE));
}

TEST_F(Annotation, StyleOkWritesAtOnceAndCancelTakesTheSubDialogsDown)
{
    ErrorBoxes errors;
    const int a = add_text();
    vxdl::set_text(dlannot_text_widget(), "A");
    ok(ANNOT);
    edit_text(a);
    open_sub(STYLE);
    Widget colour = named(STYLE, "mainform/frame1/f1_form/titleColourB");
    vxdl::click(colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return box && XtIsManaged(box); }));
    // Colour 3: the box's rows of four begin with "style1B".
    Widget colour3 = vxdl::nth(box, "styleB", 2);
    ASSERT_TRUE(vxdl::wait_viewable(colour3));
    vxdl::click(colour3);
    ASSERT_TRUE(vxdl::pump_until([&] { return fd_style_get(colour) == 3; }));
    // A new text's colour follows the graph: the toggle off for colour 3.
    Widget colg = named(STYLE, "mainform/frame1/f1_form/colgT");
    EXPECT_TRUE(toggle_of(colg));
    vxdl::click(colg);
    ASSERT_TRUE(vxdl::pump_until([&] { return !toggle_of(colg); }));
    EXPECT_NE(iprop(GP_FGCOL, a), 3);
    ok(STYLE);
    EXPECT_EQ(iprop(GP_FGCOL, a), 3) << "written at the style dialog's OK";
    cancel(ANNOT);
    EXPECT_EQ(iprop(GP_FGCOL, a), 3) << "and the annotation dialog's Cancel keeps it";

    // The arrows button opens the arrows dialog on the same text.
    edit_text(a);
    vxdl::click(dlannot_button(56));
    ASSERT_TRUE(vxdl::pump_until([&] { return up(DL_ARROW); }));
    EXPECT_TRUE(errors.texts.empty());
    EXPECT_TRUE(dlannot_used(56));

    // Style and position opened and changed, then Cancel: both go down
    // with the dialog, and the next text's OK reads neither.
    open_sub(STYLE);
    Widget size = named(STYLE, "mainform/frame1/f1_form/sizeSC");
    XmScaleSetValue(size, 77);
    open_sub(POSITION);
    vxdl::retype(named(POSITION, "form/hoffsetT"), "1234");
    const std::vector<double> before_a = properties(a);
    cancel(ANNOT);
    EXPECT_FALSE(up(STYLE));
    EXPECT_FALSE(up(POSITION));
    EXPECT_FALSE(up(DL_ARROW));
    for (int id : {STYLE, POSITION, 56})
        EXPECT_FALSE(dlannot_used(id)) << id;
    const int b = add_text();
    const std::vector<double> before_b = properties(b);
    vxdl::set_text(dlannot_text_widget(), "B");
    placements.clear();
    ok(ANNOT);
    EXPECT_EQ(properties(b), before_b) << "B takes nothing of A's opening";
    EXPECT_EQ(properties(a), before_a);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], 0);
}

TEST_F(Annotation, PositionMenusOffsetsAndWhatTheyCannotShow)
{
    const int id = add_text();
    vxdl::set_text(dlannot_text_widget(), "Where");
    // Add mode: the offsets are empty.
    open_sub(POSITION);
    Widget posn = named(POSITION, "form/posnO"), axis = named(POSITION, "form/foraxisO");
    Widget hunit = named(POSITION, "form/hunit"), vunit = named(POSITION, "form/vunit");
    Widget h = named(POSITION, "form/hoffsetT"), v = named(POSITION, "form/voffsetT");
    EXPECT_EQ(vxdl::text(h), "");
    EXPECT_EQ(vxdl::text(v), "");
    // The axis names of the axes dialog.
    Widget pulldown = nullptr;
    XtVaGetValues(axis, XmNsubMenuId, &pulldown, nullptr);
    EXPECT_EQ(vxdl::label(vxdl::nth(pulldown, "axisB", 0)), "X axis");
    EXPECT_EQ(vxdl::label(vxdl::nth(pulldown, "axisB", 3)), "Y axis 2");
    EXPECT_EQ(vxdl::label(vxdl::nth(pulldown, "axisB", 9)), "Y axis 8");
    // Another entry empties both offsets; the sensitivities per entry.
    struct Case {
        int entry;
        bool axis, units;
    } cases[] = {{2, false, true}, {5, true, false}, {0, false, false},
                 {1, false, false}, {3, false, true}, {4, false, true}};
    for (const Case &c : cases) {
        vxdl::set_text(h, "1");
        vxdl::set_text(v, "2");
        choose_nth(posn, "posnB", c.entry);
        EXPECT_EQ(vxdl::text(h), "") << c.entry;
        EXPECT_EQ(vxdl::text(v), "") << c.entry;
        EXPECT_EQ(sensitive(axis), c.axis) << c.entry;
        EXPECT_EQ(sensitive(hunit), c.units) << c.entry;
        EXPECT_EQ(sensitive(vunit), c.units) << c.entry;
    }
    // Graph frame, one offset only: no position, the pointer is asked for.
    choose_nth(posn, "posnB", 2);
    vxdl::retype(h, "10");
    ok(POSITION);
    EXPECT_EQ(dlposn_position_set(), 0);
    EXPECT_EQ(iprop(GP_POSITION, id), 2);
    EXPECT_EQ(dprop(GP_HOFFSET, id), 10.0);
    placements.clear();
    ok(ANNOT);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], 0);

    // Position 9 shows the axis entry with axis 3 and gives 9 back.
    set_int(GP_POSITION, id, 9);
    edit_text(id);
    open_sub(POSITION);
    EXPECT_EQ(dlmain_get_option(posn), 5);
    EXPECT_EQ(dlmain_get_option(axis), 3);
    EXPECT_TRUE(sensitive(axis));
    EXPECT_FALSE(sensitive(hunit));
    ok(POSITION);
    EXPECT_EQ(iprop(GP_POSITION, id), 9);
    EXPECT_EQ(dlposn_position_set(), 1);
    cancel(ANNOT);

    // Offsets too long for six decimals show whole; left alone they keep
    // their exact values, and the text keeps its place.
    set_int(GP_POSITION, id, 1);
    set_double(GP_HOFFSET, id, -10000);
    set_double(GP_VOFFSET, id, 1e12);
    edit_text(id);
    open_sub(POSITION);
    EXPECT_EQ(vxdl::text(h), "-10000");
    EXPECT_EQ(vxdl::text(v), "1e+12");
    ok(POSITION);
    placements.clear();
    ok(ANNOT);
    EXPECT_EQ(dprop(GP_HOFFSET, id), -10000.0);
    EXPECT_EQ(dprop(GP_VOFFSET, id), 1e12);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], 1);
    set_double(GP_HOFFSET, id, -1e-7);
    edit_text(id);
    cancel(ANNOT);
    EXPECT_EQ(dprop(GP_HOFFSET, id), -1e-7) << "not rounded to six decimals by an opening";

    // An offset that is no number: the property stays, the pointer decides.
    edit_text(id);
    open_sub(POSITION);
    vxdl::retype(h, "abc");
    ok(POSITION);
    EXPECT_EQ(dlposn_position_set(), 0);
    placements.clear();
    ok(ANNOT);
    EXPECT_EQ(dprop(GP_HOFFSET, id), -1e-7);
    ASSERT_EQ(placements.size(), 1u);
    EXPECT_EQ(placements[0], 0);

    // What the menus cannot show survives an opening and a Cancel: the
    // title of y axis 9 (text 20, placed on its axis, position 16), a text
    // in canvas units, the caller's rectangle.
    ASSERT_EQ(iprop(GP_POSITION, 20), 16);
    const std::vector<double> title = properties(20);
    edit_text(20);
    cancel(ANNOT);
    EXPECT_EQ(properties(20), title);
    set_int(GP_POSITION, id, 2);
    set_int(GP_HUNIT, id, 4);
    set_int(GP_VUNIT, id, 4);
    set_int(GP_HATTACH, id, 2);
    edit_text(id);
    open_sub(POSITION);
    ok(POSITION);
    cancel(ANNOT);
    EXPECT_EQ(iprop(GP_HUNIT, id), 4);
    EXPECT_EQ(iprop(GP_VUNIT, id), 4);
    EXPECT_EQ(iprop(GP_HATTACH, id), 2);
    set_int(GP_POSITION, id, 5);
    edit_text(id);
    open_sub(POSITION);
    ok(POSITION);
    cancel(ANNOT);
    EXPECT_EQ(iprop(GP_POSITION, id), 5);
}

}  // namespace
