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
#include "wsmain.h"
#include "wsobj.h"

#include <X11/extensions/XTest.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstring>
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
    if (n >= 0) {
        EXPECT_TRUE(vxdl::pump_until([&] { return value(n) == expect; })) << b << ": " << value(n);
    }
}
void click_field(int n)
{
    XmScrollVisible(named(EDIT, "editFormSW"), field(n), 0, 0);
    vxdl::pump_idle();
    vxdl::click(field(n));
}
// Types `text` over a field's text (none: the field emptied).
void retype(Widget w, const std::string &text)
{
    if (text.empty()) {
        vxdl::retype(w, "x");
        vxdl::key(w, "BackSpace");
    } else {
        vxdl::retype(w, text);
    }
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

// A sub-dialog moved below the editor, where it covers none of the form.
void place_below_editor(int id)
{
    Widget shell = XtParent(editor(id)->widget), own = XtParent(editor(EDIT)->widget);
    Position x = 0, y = 0;
    Dimension height = 0, sub_height = 0;
    XtVaGetValues(own, XmNx, &x, XmNy, &y, XmNheight, &height, nullptr);
    XtVaGetValues(shell, XmNheight, &sub_height, nullptr);
    const int below = std::min(y + height + 40, 1024 - sub_height - 10);
    XtVaSetValues(shell, XmNx, x, XmNy, static_cast<Position>(std::max(below, 0)), nullptr);
    XSync(dpy(), False);
    vxdl::pump_idle();
}

// A tool dragged from its box and let go at a root position.
void drop_tool_at_root(const char *tool_name, int rx, int ry)
{
    Widget shell = wsmain_ws_canvas();
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    Widget tool = vxdl::find(shell, tool_name);
    ASSERT_NE(tool, nullptr) << tool_name;
    int tx = 0, ty = 0;
    vxdl::root_centre(tool, tx, ty);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), tx, ty, 0);
    XTestFakeButtonEvent(dpy(), 1, True, 0);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), (tx + rx) / 2, (ty + ry) / 2, 0);
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
// Near the lower right corner of the visible canvas, where no object is.
void drop_on_canvas(const char *tool_name)
{
    const ObBox v = wsmain_ws_visible_box();
    int rx = 0, ry = 0;
    wsmain_ws_canvas_to_root(v.x + v.width - 12, v.y + v.height - 12, &rx, &ry);
    drop_tool_at_root(tool_name, rx, ry);
}

bool contains(const std::string &text, const std::string &part) { return text.find(part) != std::string::npos; }
// The table view keeps earlier datasets above the newest: its part after
// the last gap.
std::string newest(const std::string &rows)
{
    const size_t gap = rows.rfind("\n\n\n");
    return gap == std::string::npos ? rows : rows.substr(gap + 3);
}
std::string shown_rows(const std::string &statement, int *count = nullptr)
{
    return newest(typed_rows(statement, count));
}

// ---- the road ------------------------------------------------------------------------------------

TEST(RowEditorRoad, DeptSpectraSensorAndBadInput)
{
    start_program("RE");
    if (testing::Test::HasFatalFailure())
        return;
    int before_count = 0;
    const std::string dept_before = shown_rows("DISPLAY * FROM DEPT", &before_count);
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
    EXPECT_EQ(said, std::vector<std::string>{object_message(48)});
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
    // The form shows the row written, not department 40 that was current,
    // and the editor stands on it: Previous is the last row before.
    EXPECT_TRUE(vxdl::pump_until([] { return value(0) == "70" && value(1) == "Service"; }))
        << value(0) << " " << value(1);
    press(3, 0, "60");
    press(0, 0, "10");
    std::vector<std::string> asked;
    const std::vector<std::string> errors = answered_errors(
        [&] { asked = answered_questions([] { vxdl::click(button(7)); vxdl::pump_idle(); }, true); });
    EXPECT_EQ(asked.size(), 1u);
    EXPECT_EQ(errors, std::vector<std::string>{});
    close_editor();
    int count = 0;
    const std::string dept = shown_rows("DISPLAY * FROM DEPT", &count);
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
    place_below_editor(ARRAY);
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
    EXPECT_TRUE(contains(shown_rows("DISPLAY ELEM(SAMPLES,5) FROM SPECTRA WHERE SPECNO=0"), "1.23500000e+02"));
    const std::string shift = shown_rows("DISPLAY SHIFT FROM SPECTRA WHERE SPECNO=0");
    EXPECT_TRUE(contains(shift, "2.5")) << shift;
    EXPECT_TRUE(contains(shift, "-0.125")) << shift;

    // ---- SENSOR: HUMID changed, TEMP's stored 20.448 kept.
    const std::string temp = "DISPLAY TEMP*1000.0 FROM SENSOR WHERE GX=0 AND GY=0";
    const std::string temp_before = shown_rows(temp);
    EXPECT_TRUE(contains(temp_before, "2.04480000e+04")) << temp_before;
    open_editor("SENSOR");
    EXPECT_EQ(value(2), "20.45");
    retype(field(3), "40.25");
    press(6, 3, "40.25");
    close_editor();
    EXPECT_EQ(shown_rows(temp), temp_before);
    EXPECT_TRUE(contains(shown_rows("DISPLAY HUMID FROM SENSOR WHERE GX=0 AND GY=0"), "40.25"));

    // ---- every tool dropped where it takes opens its dialog, and nothing
    // goes to standard error.
    struct Tool {
        const char *name;
        int dialog;
        const char *table, *column;  // none: the canvas
    } tools[] = {
        {"expressionTool", 8, "DEPT", "BUDGET"}, {"statisticsTool", 10, "DEPT", "BUDGET"},
        {"sortTool", 11, "DEPT", "DNAME"},       {"joinTool", 13, "DEPT", "DEPTNO"},
        {"transferTool", 22, "DEPT", nullptr},   {"conditionTool", 9, "DEPT", "CITY"},
        {"variableTool", 14, "DEPT", "BUDGET"},  {"groupTool", 12, "DEPT", "CITY"},
        {"editTool", 20, "DEPT", nullptr},       {"tableTool", 16, nullptr, nullptr},
        {"userTool", 18, nullptr, nullptr},      {"indexTool", 17, "DEPT", nullptr},
        {"columnTool", 15, "DEPT", nullptr},     {"privilegeTool", 19, "DEPT", nullptr},
    };
    for (const Tool &tool : tools) {
        testing::internal::CaptureStderr();
        auto drop = [&] {
            if (!tool.table)
                drop_on_canvas(tool.name);
            else if (tool.column)
                drop_tool(tool.name, column(tool.table, tool.column), true);
            else
                drop_tool(tool.name, table_object(tool.table));
        };
        // The copy is open shared: the user editor says users may only be
        // looked at.
        std::vector<std::string> boxes;
        const std::vector<std::string> errors = answered_errors([&] { boxes = answered_warnings(drop); });
        boxes.insert(boxes.end(), errors.begin(), errors.end());
        EXPECT_EQ(boxes.size(), strcmp(tool.name, "userTool") == 0 ? 1u : 0u) << tool.name;
        const int id = tool.dialog;
        const bool opened = vxdl::pump_until([&] { return shown(id); });
        if (opened) {
            vxdl::press_box(editor(id)->widget, XmDIALOG_CANCEL_BUTTON);
            vxdl::pump_until([&] { return !shown(id); });
        }
        vxdl::pump_idle();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(opened) << tool.name;
        EXPECT_EQ(said, "") << tool.name;
    }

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
    EXPECT_TRUE(contains(shown_rows("DISPLAY REMARK FROM NOTES"), "a remark longer than a field shows"));

    // ---- an empty table: the form is blank and the moves grey until a row
    // is appended; then it shows the row written and the moves wake.
    typed_statement("CREATE MEMOS[10] AS SPECNO PRIMARY,REMARK NULL");
    mnqview_mn_reread_dictionary(nullptr);
    vxdl::pump_idle();
    open_editor("MEMOS");
    EXPECT_EQ(value(0), "");
    for (int b : {0, 1, 2, 3, 4})
        EXPECT_FALSE(sensitive(button(b))) << b;
    retype(field(0), "7");
    press(5);
    EXPECT_TRUE(vxdl::pump_until([] { return table_rows("MEMOS") == 1; })) << table_rows("MEMOS");
    EXPECT_EQ(value(0), "7");
    for (int b : {0, 1, 4})
        EXPECT_TRUE(sensitive(button(b))) << b;
    EXPECT_TRUE(sensitive(button(6))) << "the row shown can be updated";
    retype(field(0), "5");
    press(5);
    EXPECT_TRUE(vxdl::pump_until([] { return table_rows("MEMOS") == 2; })) << table_rows("MEMOS");
    // A key below the row shown still goes to the end: the form shows it.
    EXPECT_TRUE(vxdl::pump_until([] { return value(0) == "5"; })) << value(0);
    press(3, 0, "7");
    press(0, 0, "7");
    press(2, 0, "5");
    close_editor();
    int memos = 0;
    shown_rows("DISPLAY SPECNO FROM MEMOS", &memos);
    EXPECT_EQ(memos, 2);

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

int ignore_x_error(Display *, XErrorEvent *) { return 0; }

// A viewable top-level window of another client whose name holds `part`
// (the X server runs without a window manager: the root's children).
// Another client's windows come and go while they are asked about (the
// viewer makes and drops windows of its own as it starts): a window gone in
// between is passed over, not an error that ends the test.
Window window_named(const std::string &part)
{
    XSync(dpy(), False);
    struct Handler {
        XErrorHandler was = XSetErrorHandler(ignore_x_error);
        ~Handler()
        {
            XSync(dpy(), False);
            XSetErrorHandler(was);
        }
    } handler;
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (!XQueryTree(dpy(), DefaultRootWindow(dpy()), &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n && !found; i++) {
        char *name = nullptr;
        XWindowAttributes wa{};
        if (XFetchName(dpy(), children[i], &name) && name) {
            if (std::string(name).find(part) != std::string::npos &&
                XGetWindowAttributes(dpy(), children[i], &wa) && wa.map_state == IsViewable)
                found = children[i];
            XFree(name);
        }
    }
    if (children)
        XFree(children);
    return found;
}

// The demo's badges carry photos of blob class 1: the PHOTO button of the
// row editor has the interpreter write the blob and starts the class's
// viewer from etc/blobclass (ImageMagick's display) on it; its window
// shows the whole picture.  Saved as a picture with the editor.
TEST(RowEditorRoad, BadgePhotoShownByItsClassViewer)
{
    start_program("RB");
    if (testing::Test::HasFatalFailure())
        return;
    open_editor("BADGES");
    EXPECT_FALSE(value(0).empty()) << "the first badge's EMPNO";
    Widget photo = field(1);
    ASSERT_NE(photo, nullptr);
    vxdl::click(photo);
    Window viewer = 0;
    const std::string blob_file = "vxblob" + std::to_string(getpid());
    ASSERT_TRUE(vxdl::pump_until([&] { return (viewer = window_named(blob_file)) != 0; }, std::chrono::seconds(30)))
        << "no viewer window named after " << blob_file;
    // The portraits the build draws are 96 by 120: the viewer's window,
    // named before the viewer has sized it to the picture, comes to that.
    XWindowAttributes wa{};
    vxdl::pump_until(
        [&] { return XGetWindowAttributes(dpy(), viewer, &wa) && wa.width == 96 && wa.height == 120; },
        std::chrono::seconds(10));
    EXPECT_EQ(wa.width, 96);
    EXPECT_EQ(wa.height, 120);
    // For the picture, the viewer beside the editor.
    Widget own = XtParent(editor(EDIT)->widget);
    Position ex = 0, ey = 0;
    Dimension ew = 0;
    XtVaGetValues(own, XmNx, &ex, XmNy, &ey, XmNwidth, &ew, nullptr);
    XMoveWindow(dpy(), viewer, std::min(ex + ew + 12, WidthOfScreen(DefaultScreenOfDisplay(dpy())) - 96), ey + 40);
    XSync(dpy(), False);
    vxdl::pump_idle();
    save_picture("blob-viewer.png", {editor(EDIT)->widget}, {viewer});
    XKillClient(dpy(), viewer);  // the viewer ends with its connection
    XSync(dpy(), False);
    close_editor();
    stop_program();
}

}  // namespace
