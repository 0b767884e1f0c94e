// The user's road through the row editor, in the query window as start-up
// builds it, on a copy of the demo database opened as its owner BRASK, with
// the installed interpreter.  The edit tool is dragged onto tables; rows
// are stepped through, found by a condition built in the condition editor
// with a canvas pick, changed, appended and deleted; arrays are edited in
// the array viewer and long texts in the multi-line text dialog; tables
// are compared through statements typed in the DOZ dialog.  Bad input
// changes nothing.  The editor on SPECTRA with the array viewer is saved
// as a picture (into $VX_IMAGE_DIR when set, for scripts/images.sh).

#include "roadkit.h"  // first: gtest before the X headers
#include "wstest.h"

#include "dlkit.h"
#include "dlmain.h"
#include "mndb.h"
#include "obdict.h"
#include "obmain.h"
#include "wsdict.h"
#include "wsobj.h"

#include <X11/extensions/XTest.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>

#include <string>
#include <vector>

using namespace road;

namespace {

constexpr int EDIT = 20, COND = 9, ARRAY = 21, MTEXT = 23;

Display *dpy() { return vxdl::app().display; }

QueryObject *table_object(const char *name)
{
    DictRelation *r = obdict_ob_find_table(name);
    return r ? r->table_object : nullptr;
}
int table_rows(const char *name)
{
    QueryObject *t = table_object(name);
    return t ? static_cast<ObTableData *>(t->kind_data)->rows : -1;
}

// The n-th field of the form ("field" widgets, in column order).
Widget field(int n) { return vxdl::nth(editor(EDIT)->widget, "field", n); }
std::string value(int n) { return vxdl::text(field(n)); }
// The fetch and find buttons (0-4), then append, update, delete (5-7).
Widget button(int n) { return vxdl::nth(editor(EDIT)->widget, "editB", n); }
bool sensitive(Widget w) { return w && XtIsSensitive(w); }

void open_editor(const char *table)
{
    QueryObject *t = table_object(table);
    ASSERT_NE(t, nullptr) << table;
    drop_tool("editTool", t);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(EDIT); }));
    move_aside(EDIT);
    EXPECT_EQ(vxdl::label(named(EDIT, "tabnameL")), "Table: " + std::string(table));
}
void close_editor()
{
    click_box(EDIT, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(EDIT); }));
    vxdl::pump_idle();
}
// A button pressed; waits until the form shows field `n` as `expect`.
void press(int b, int n = -1, const std::string &expect = "")
{
    ASSERT_TRUE(sensitive(button(b))) << b;
    vxdl::click(button(b));
    vxdl::pump_idle();
    if (n >= 0)
        EXPECT_TRUE(vxdl::pump_until([&] { return value(n) == expect; })) << b << ": " << value(n);
}
void click_field(int n)
{
    XmScrollVisible(named(EDIT, "editFormSW"), field(n), 0, 0);
    vxdl::pump_idle();
    vxdl::click(field(n));
}
void retype(Widget w, const std::string &text)
{
    vxdl::retype(w, text);
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::text(w) == text; })) << text;
}
// A click at a point of a widget, through XTest.
void click_at(Widget w, int x, int y)
{
    Position rx = 0, ry = 0;
    XtTranslateCoords(w, static_cast<Position>(x), static_cast<Position>(y), &rx, &ry);
    XTestFakeMotionEvent(dpy(), -1, rx, ry, CurrentTime);
    XTestFakeButtonEvent(dpy(), 1, True, CurrentTime);
    XTestFakeButtonEvent(dpy(), 1, False, CurrentTime);
    XSync(dpy(), False);
    vxdl::pump_idle();
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }

// ---- the road ------------------------------------------------------------------------------------

TEST(RowEditorRoad, DeptSpectraSensorAndBadInput)
{
    start_program("RE");
    if (testing::Test::HasFatalFailure())
        return;
    int before_count = 0;
    const std::string dept_before = typed_rows("DISPLAY * FROM DEPT", &before_count);
    ASSERT_EQ(before_count, 6);

    // ---- DEPT: the first row, then Next, Previous, Last.
    open_editor("DEPT");
    EXPECT_EQ(value(0), "10");
    EXPECT_EQ(value(1), "Sales");
    press(2, 0, "20");
    press(3, 0, "10");
    press(1, 0, "60");
    EXPECT_EQ(value(3), "") << "a null BUDGET";

    // ---- bad input leaves the table as it was.
    retype(field(0), "6x");
    vxdl::click(button(6));
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), "\"6x\" is not a number.");
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    vxdl::pump_idle();
    retype(field(1), "");
    retype(field(0), "60");
    vxdl::click(button(6));
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), dl_text(-1, 7)) << "DNAME allows no nulls";
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    vxdl::pump_idle();
    // A duplicate key on Append: the interpreter's error box, no row added.
    retype(field(1), "Twin");
    retype(field(0), "20");
    const std::vector<std::string> said = answered_errors([] { vxdl::click(button(5)); vxdl::pump_idle(); });
    EXPECT_EQ(said.size(), 1u);
    press(0, 0, "10");

    // ---- Find with a CITY condition built in the condition editor.
    press(4);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(COND); }));
    move_aside(COND);
    click_object(column("DEPT", "CITY"));
    Widget cond_text = named(COND, "exprCondT");
    ASSERT_TRUE(vxdl::pump_until([&] { return contains(vxdl::text(cond_text), "CITY"); }));
    vxdl::type(cond_text, "='Brno'");
    ASSERT_TRUE(vxdl::pump_until([&] { return contains(vxdl::text(cond_text), "='Brno'"); }));
    click_box(COND, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(COND); }));
    EXPECT_TRUE(vxdl::pump_until([] { return value(0) == "30"; })) << value(0);
    EXPECT_EQ(vxdl::label(button(4)), dl_text(EDIT, 8));
    press(4, 0, "40");
    const int bells = vxdl::bells();
    press(4);
    EXPECT_TRUE(vxdl::pump_until([&] { return vxdl::bells() > bells; }));
    EXPECT_EQ(vxdl::label(button(4)), dl_text(EDIT, 7));
    EXPECT_EQ(value(0), "40");

    // ---- BUDGET changed and Update; a department appended; one deleted.
    retype(field(3), "700000.50");
    press(6, 3, "700000.50");
    retype(field(0), "70");
    retype(field(1), "Service");
    retype(field(2), "Oslo");
    retype(field(3), "12345.00");
    press(5);
    EXPECT_TRUE(vxdl::pump_until([] { return table_rows("DEPT") == 7; })) << table_rows("DEPT");
    press(0, 0, "10");
    const std::vector<std::string> asked =
        answered_questions([] { vxdl::click(button(7)); vxdl::pump_idle(); }, true);
    EXPECT_EQ(asked.size(), 1u);
    close_editor();
    int count = 0;
    const std::string dept = typed_rows("DISPLAY * FROM DEPT", &count);
    EXPECT_EQ(count, 6);
    EXPECT_FALSE(contains(dept, "Sales"));
    EXPECT_FALSE(contains(dept, "Twin"));
    EXPECT_TRUE(contains(dept, "Service"));
    EXPECT_TRUE(contains(dept, "Oslo"));
    EXPECT_TRUE(contains(dept, "700000.50"));
    EXPECT_TRUE(contains(dept, "Research"));
    EXPECT_EQ(table_rows("DEPT"), 6);

    // ---- SPECTRA: element 5 of SAMPLES (counted from 1, as the viewer's
    // scale and ELEM count) set in the array viewer, Update.
    open_editor("SPECTRA");
    EXPECT_EQ(value(0), "0");
    click_field(2);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(ARRAY); }));
    ASSERT_TRUE(vxdl::wait_viewable(named(ARRAY, "windowA")));
    EXPECT_EQ(vxdl::label(named(ARRAY, "maxlenL")), "Maximum length: 32");
    click_at(named(ARRAY, "windowA"), 4 * 4 + 1, 50);
    int index = 0;
    XtVaGetValues(named(ARRAY, "indexSC"), XmNvalue, &index, nullptr);
    EXPECT_EQ(index, 5);
    retype(named(ARRAY, "valueT"), "123.5");
    vxdl::click(named(ARRAY, "setvalB"));
    vxdl::pump_idle();
    save_picture("row-editor.png", {editor(EDIT)->widget, editor(ARRAY)->widget});
    click_box(ARRAY, XmDIALOG_APPLY_BUTTON);
    vxdl::pump_idle();
    // COUNTS shows its own length.
    click_field(3);
    EXPECT_TRUE(vxdl::pump_until([] { return vxdl::label(named(ARRAY, "anameL")) == "Column: COUNTS"; }));
    EXPECT_EQ(vxdl::label(named(ARRAY, "actlenL")), "Length: 1");
    click_box(ARRAY, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(ARRAY); }));
    // Both parts of SHIFT.
    retype(field(4), "2.5");
    retype(named(EDIT, "ifield"), "-0.125");
    press(6, 4, "2.500");
    close_editor();
    EXPECT_TRUE(contains(typed_rows("DISPLAY ELEM(SAMPLES,5) FROM SPECTRA WHERE SPECNO=0"), "123.5"));
    const std::string shift = typed_rows("DISPLAY SHIFT FROM SPECTRA WHERE SPECNO=0");
    EXPECT_TRUE(contains(shift, "2.5")) << shift;
    EXPECT_TRUE(contains(shift, "-0.125")) << shift;

    // ---- SENSOR: HUMID changed, TEMP's stored 20.448 kept.
    const std::string temp = "DISPLAY TEMP*1000.0 FROM SENSOR WHERE GX=0 AND GY=0";
    const std::string temp_before = typed_rows(temp);
    EXPECT_TRUE(contains(temp_before, "20448")) << temp_before;
    open_editor("SENSOR");
    EXPECT_EQ(value(2), "20.45");
    retype(field(3), "40.25");
    press(6, 3, "40.25");
    close_editor();
    EXPECT_EQ(typed_rows(temp), temp_before);
    EXPECT_TRUE(contains(typed_rows("DISPLAY HUMID FROM SENSOR WHERE GX=0 AND GY=0"), "40.25"));

    // ---- a STRING(80) of a scratch table in the multi-line text dialog.
    typed_statement("CREATE ITEM REMARK AS STRING(80)");
    typed_statement("CREATE NOTES[10] AS SPECNO PRIMARY,REMARK NULL");
    typed_statement("SELECT 1 AS SPECNO,'first' AS REMARK FROMVAR TO NOTES");
    mnqview_mn_reread_dictionary(nullptr);
    vxdl::pump_idle();
    open_editor("NOTES");
    click_field(1);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(MTEXT); }));
    Widget mtext = named(MTEXT, "mtextT");
    EXPECT_EQ(vxdl::text(mtext), "first");
    retype(mtext, "a remark longer than a field shows");
    click_box(MTEXT, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(MTEXT); }));
    press(6);
    close_editor();
    EXPECT_TRUE(contains(typed_rows("DISPLAY REMARK FROM NOTES"), "a remark longer than a field shows"));

    // ---- GUEST sees only department 10's staff and may change nothing.
    restart_as("GUEST", "GUEST");
    if (!testing::Test::HasFatalFailure()) {
        open_editor("STAFF");
        EXPECT_FALSE(sensitive(button(6)));
        EXPECT_FALSE(sensitive(button(7)));
        for (int i = 0; i < 3; i++) {
            EXPECT_EQ(value(2), "10");
            press(2);
        }
        press(1);
        EXPECT_EQ(value(2), "10");
        close_editor();
        restart_as("BRASK", nullptr);
    }
    stop_program();
}

}  // namespace
