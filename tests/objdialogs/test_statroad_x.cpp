// The user's road through the statistic, group, sort, join and variable
// editors, in the query window as start-up builds it, on a copy of the demo
// database opened as its owner BRASK, with the installed interpreter.  The
// tools are dragged onto columns, columns clicked, the editors' widgets
// pressed and typed into through XTest; Run's rows are read back from
// PRIMARY and compared with those of the same statements typed in the DOZ
// dialog.  Bad input leaves objects, variables and database as they were.
// The statistic editor with its collect expression and the borrowed
// expression editor is saved as a picture (into $VX_IMAGE_DIR when set).

#include "roadkit.h"  // first: gtest before the X headers

#include "dlkit.h"
#include "dlmain.h"
#include "mnquery.h"
#include "obmain.h"
#include "qymgr.h"
#include "vxmain.h"
#include "vxmsg.h"
#include "wsdict.h"

#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace road;

namespace {

constexpr int STAT = 10, SORT = 11, GROUP = 12, JOIN = 13, VAR = 14, EXPR = 8, NAME = 7, COND = 9;

std::string text(int id, const char *name) { return vxdl::text(named(id, name)); }

// Waits for dialog `id` to show (a tool dropped, a button pressed).
void wait_shown(int id) { ASSERT_TRUE(vxdl::pump_until([id] { return shown(id); })) << id; }
void ok_closes(int id)
{
    click_box(id, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !shown(id); })) << id;
}
void cancel(int id)
{
    if (shown(id))
        click_box(id, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([id] { return !shown(id); })) << id;
}
Widget toggle(int i) { return vxdl::nth(editor(STAT)->widget, "statTog", i - 1); }
void choose(int i)
{
    vxdl::click(toggle(i));
    ASSERT_TRUE(vxdl::pump_until([i] { return XmToggleButtonGadgetGetState(toggle(i)) == True; }));
}
// The statistic's label is as wide and high as `label`.
void expect_label(QueryObject *o, const char *label)
{
    ObPoint size{};
    obmain_ob_string_size(label, &size);
    EXPECT_EQ(o->select.width, size.x) << label;
    EXPECT_EQ(o->select.height, size.y) << label;
}
// The value PRINT gives for a whole-number expression (the simple buffer
// holds it as a 32-bit integer).
int print(const char *expression)
{
    qymgr_qy_query((std::string("PRINT ") + expression).c_str(), QY_WAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_TRUE(qymgr_qy_ok()) << expression;
    int32_t value = 0;
    memcpy(&value, qymgr_qy_buffer(), sizeof value);
    return value;
}
// The rows of the last dataset the table view shows (a short one follows
// the one before it, after two blank lines).
std::string last_block(const std::string &rows)
{
    const size_t at = rows.rfind("\n\n\n");
    return at == std::string::npos ? rows : rows.substr(at + 2);
}

// A tool dropped where the workspace refuses it before any editor opens.
std::vector<std::string> refused_drop(const char *tool, QueryObject *on)
{
    std::vector<std::string> said = answered_errors([&] { drop_tool(tool, on); });
    vxdl::pump_idle();
    return said;
}
// The last of the error boxes OK brought equals object message `n`.
void refused_with(int id, int n)
{
    const std::vector<std::string> said = refused_ok(id);
    ASSERT_FALSE(said.empty()) << id;
    EXPECT_EQ(said.back(), object_message(n)) << id;
    EXPECT_TRUE(shown(id));
}

// AVSAL: the average salary, named through the name prompt; the label
// follows a change of function on edit.
QueryObject *make_average(QueryObject *salary)
{
    drop_tool("statisticsTool", salary, true);
    wait_shown(STAT);
    EXPECT_EQ(text(STAT, "stExprT"), "SALARY");
    EXPECT_EQ(XmToggleButtonGadgetGetState(toggle(5)), True);
    // A base that does not read: refused, nothing made.
    vxdl::type(named(STAT, "stExprT"), "+");
    refused_with(STAT, 21);
    EXPECT_EQ(wsdict_dictionary->statistics, nullptr);
    vxdl::retype(named(STAT, "stExprT"), "SALARY");
    vxdl::click(named(STAT, "nameBut"));
    wait_shown(NAME);
    vxdl::retype(XmSelectionBoxGetChild(editor(NAME)->widget, XmDIALOG_TEXT), "AVSAL");
    ok_closes(NAME);
    ok_closes(STAT);
    QueryObject *s = wsdict_dictionary->statistics;
    EXPECT_NE(s, nullptr);
    if (!s)
        return nullptr;
    auto *d = static_cast<ObStatisticData *>(s->kind_data);
    EXPECT_EQ(d->function, 1);
    EXPECT_STREQ(d->name, "AVSAL");
    expect_label(s, "AVERAGE SALARY");
    // The statistics tool dropped on the statistic edits it.
    for (int t : {6, 5}) {
        drop_tool("statisticsTool", s);
        wait_shown(STAT);
        choose(t);
        ok_closes(STAT);
        expect_label(s, t == 6 ? "VARIANCE SALARY" : "AVERAGE SALARY");
    }
    EXPECT_EQ(d->function, 1);
    return s;
}

// A collect statistic while the group stands is refused; its editor with
// the borrowed expression editor is the picture.
void refuse_collect_beside_group(QueryObject *salary)
{
    drop_tool("statisticsTool", salary, true);
    wait_shown(STAT);
    EXPECT_FALSE(XtIsSensitive(named(STAT, "coExprT")));
    choose(7);
    EXPECT_TRUE(XtIsSensitive(named(STAT, "coExprT")));
    vxdl::type(named(STAT, "coExprT"), "MAX(");
    vxdl::click(named(STAT, "argB"));
    ASSERT_TRUE(vxdl::pump_until([] { return text(STAT, "coExprT") == "MAX(@"; }));
    vxdl::type(named(STAT, "coExprT"), ")");
    vxdl::click(named(STAT, "expr2B"));
    wait_shown(EXPR);
    wait_shown(DL_FUNCTION);
    // The picker lies over the editor's buttons: closed as by the keyboard.
    vxdl::press_box(editor(DL_FUNCTION)->widget, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_FUNCTION); }));
    vxdl::type(vxdl::find(editor(EXPR)->widget, "exprCondT"), "LOG()");
    vxdl::pump_idle();
    save_picture("statistic-editor.png", {toplevel, editor(STAT)->widget, editor(EXPR)->widget});
    ok_closes(EXPR);
    EXPECT_EQ(text(STAT, "coExprT"), "LOG(MAX(@))");
    refused_with(STAT, 5);
    cancel(STAT);
    EXPECT_EQ(count(wsdict_dictionary->statistics), 1);
}

TEST(StatisticRoad, EditorsMakeTheObjectsOfTheTypedStatements)
{
    start_program("SR");
    if (testing::Test::HasFatalFailure())
        return;
    QueryObject *salary = column("STAFF", "SALARY"), *deptno = column("STAFF", "DEPTNO");
    QueryObject *ename = column("STAFF", "ENAME"), *dept_deptno = column("DEPT", "DEPTNO");
    QueryObject *dname = column("DEPT", "DNAME");
    ASSERT_TRUE(salary && deptno && ename && dept_deptno && dname);

    // ---- the average salary by department ----
    QueryObject *avsal = make_average(salary);
    ASSERT_NE(avsal, nullptr);
    drop_tool("groupTool", deptno, true);
    wait_shown(GROUP);
    // DEPT has a DEPTNO too: the pick names its table.
    EXPECT_EQ(text(GROUP, "groupT"), "STAFF.DEPTNO");
    // Texts that do not read are refused, and so is a column the database
    // does not have.
    vxdl::type(named(GROUP, "groupT"), " +");
    refused_with(GROUP, 22);
    vxdl::retype(named(GROUP, "groupT"), "DEPTNUM");
    refused_with(GROUP, 22);
    vxdl::retype(named(GROUP, "groupT"), "STAFF.DEPTNO");
    ok_closes(GROUP);
    ASSERT_NE(wsdict_dictionary->groups, nullptr);
    EXPECT_EQ(refused_drop("groupTool", ename), std::vector<std::string>{object_message(2)});
    EXPECT_EQ(count(wsdict_dictionary->groups), 1);
    refuse_collect_beside_group(salary);
    click_object(deptno);
    ASSERT_TRUE(vxdl::pump_until([&] { return deptno->selected != 0; }));
    vxdl::pump_idle();
    int canvas_rows = 0, typed_count = 0;
    const std::string grouped = last_block(run_canvas(&canvas_rows));
    // The result's columns follow the order of selection: the statistic
    // was selected when it was made, DEPTNO after it.
    typed_statement("GROUP STAFF BY DEPTNO AVERAGE SALARY AS AVSAL");
    EXPECT_EQ(last_block(typed_rows("DISPLAY AVSAL, DEPTNO FROM RSLT", &typed_count)), grouped);
    EXPECT_EQ(canvas_rows, typed_count);
    EXPECT_GT(canvas_rows, 1);
    mnquery_new(nullptr);
    vxdl::pump_idle();
    EXPECT_EQ(wsdict_dictionary->statistics, nullptr);
    EXPECT_EQ(wsdict_dictionary->groups, nullptr);

    // ---- a collect statistic refuses a group beside it ----
    drop_tool("statisticsTool", salary, true);
    wait_shown(STAT);
    choose(7);
    vxdl::type(named(STAT, "coExprT"), "MAX(@");
    refused_with(STAT, 21);
    vxdl::type(named(STAT, "coExprT"), ")");
    ok_closes(STAT);
    ASSERT_NE(wsdict_dictionary->statistics, nullptr);
    EXPECT_EQ(refused_drop("groupTool", deptno), std::vector<std::string>{object_message(3)});
    EXPECT_EQ(wsdict_dictionary->groups, nullptr);
    mnquery_new(nullptr);
    vxdl::pump_idle();
    EXPECT_EQ(wsdict_dictionary->statistics, nullptr);

    // ---- names in descending order ----
    drop_tool("sortTool", ename, true);
    wait_shown(SORT);
    EXPECT_EQ(text(SORT, "sortT"), "ENAME");
    vxdl::type(named(SORT, "sortT"), ",,");
    refused_with(SORT, 23);
    vxdl::retype(named(SORT, "sortT"), "ENAME, SALARI");
    refused_with(SORT, 23);
    vxdl::retype(named(SORT, "sortT"), "ENAME");
    vxdl::click(named(SORT, "descBut"));
    ASSERT_TRUE(vxdl::pump_until([] { return text(SORT, "sortT") == "ENAME DESC"; }));
    ok_closes(SORT);
    ASSERT_NE(wsdict_dictionary->sorts, nullptr);
    EXPECT_EQ(refused_drop("sortTool", salary), std::vector<std::string>{object_message(4)});
    for (QueryObject *c : {ename, salary})
        click_object(c);
    ASSERT_TRUE(vxdl::pump_until([&] { return ename->selected && salary->selected; }));
    vxdl::pump_idle();
    const std::string sorted = last_block(run_canvas(&canvas_rows));
    EXPECT_EQ(last_block(typed_rows("DISPLAY ENAME, SALARY FROM STAFF SEQUENCE BY ENAME DESC", &typed_count)), sorted);
    EXPECT_EQ(canvas_rows, typed_count);
    mnquery_new(nullptr);
    vxdl::pump_idle();

    // ---- names with their department's name ----
    dl_qualify_column_names = 1;
    drop_tool("joinTool", deptno, true);
    wait_shown(JOIN);
    EXPECT_EQ(text(JOIN, "joinT"), "STAFF.DEPTNO");
    vxdl::type(named(JOIN, "joinT"), "=");
    refused_with(JOIN, 24);
    vxdl::type(named(JOIN, "joinT"), "DEPT.DEPTNUM");
    refused_with(JOIN, 24);
    vxdl::retype(named(JOIN, "joinT"), "STAFF.DEPTNO");
    click_object(dept_deptno);
    ASSERT_TRUE(vxdl::pump_until([] { return text(JOIN, "joinT") == "STAFF.DEPTNO=DEPT.DEPTNO"; }))
        << text(JOIN, "joinT");
    ok_closes(JOIN);
    ASSERT_NE(wsdict_dictionary->joins, nullptr);
    EXPECT_EQ(refused_drop("joinTool", salary), std::vector<std::string>{object_message(13)});
    for (QueryObject *c : {ename, dname})
        click_object(c);
    ASSERT_TRUE(vxdl::pump_until([&] { return ename->selected && dname->selected; }));
    vxdl::pump_idle();
    const std::string joined = last_block(run_canvas(&canvas_rows));
    EXPECT_EQ(last_block(typed_rows("DISPLAY ENAME, DNAME FROM STAFF, DEPT JOIN STAFF.DEPTNO=DEPT.DEPTNO", &typed_count)), joined);
    EXPECT_EQ(canvas_rows, typed_count);
    mnquery_new(nullptr);
    vxdl::pump_idle();
    dl_qualify_column_names = 0;

    // ---- the same join with names unqualified, as by default: the join
    // editor's picks carry their tables, a join of one table is refused ----
    drop_tool("joinTool", deptno, true);
    wait_shown(JOIN);
    EXPECT_EQ(text(JOIN, "joinT"), "STAFF.DEPTNO");
    click_object(dept_deptno);
    ASSERT_TRUE(vxdl::pump_until([] { return text(JOIN, "joinT") == "STAFF.DEPTNO=DEPT.DEPTNO"; }))
        << text(JOIN, "joinT");
    for (const char *one : {"DEPTNO=DEPTNO", "STAFF.DEPTNO = STAFF.DEPTNO"}) {
        vxdl::retype(named(JOIN, "joinT"), one);
        const std::vector<std::string> said = refused_ok(JOIN);
        ASSERT_FALSE(said.empty()) << one;
        const std::string text41 = object_message(41);
        EXPECT_TRUE(vxdl::shows_text(said.back(), vx_msg_vformat(text41.c_str(), "STAFF")) ||
                    vxdl::shows_text(said.back(), vx_msg_vformat(text41.c_str(), "DEPT")))
            << one << ": " << said.back();
        EXPECT_TRUE(shown(JOIN));
        EXPECT_EQ(wsdict_dictionary->joins, nullptr);
    }
    vxdl::retype(named(JOIN, "joinT"), "STAFF.DEPTNO=DEPT.DEPTNO");
    ok_closes(JOIN);
    ASSERT_NE(wsdict_dictionary->joins, nullptr);
    for (QueryObject *c : {ename, dname})
        click_object(c);
    ASSERT_TRUE(vxdl::pump_until([&] { return ename->selected && dname->selected; }));
    vxdl::pump_idle();
    const std::string unqualified = last_block(run_canvas(&canvas_rows));
    EXPECT_EQ(last_block(typed_rows("DISPLAY ENAME, DNAME FROM STAFF, DEPT JOIN DEPT.DEPTNO = STAFF.DEPTNO", &typed_count)),
              unqualified);
    EXPECT_EQ(canvas_rows, typed_count);
    // every employee once (each has a department): as many rows as STAFF has
    int staff_rows = 0;
    typed_rows("DISPLAY ENAME FROM STAFF", &staff_rows);
    EXPECT_EQ(canvas_rows, staff_rows) << "a join of one table pairs every row with every row";
    mnquery_new(nullptr);
    vxdl::pump_idle();

    // ---- a variable in a condition, then prompted for ----
    drop_tool("variableTool", ename, true);
    wait_shown(VAR);
    vxdl::type(named(VAR, "varT"), "LIMIT");
    vxdl::type(named(VAR, "valueT"), "30");
    ok_closes(VAR);
    QueryObject *limit = wsdict_dictionary->variables;
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(print("LIMIT"), 30);
    // Refused: an existing variable's name (its value stays), a value the
    // interpreter refuses.  (Dropped on another column: LIMIT stands at
    // ENAME's corner, and a drop there would edit it.)
    drop_tool("variableTool", salary, true);
    wait_shown(VAR);
    vxdl::type(named(VAR, "varT"), "LIMIT");
    vxdl::type(named(VAR, "valueT"), "99");
    // (The workspace refuses it as it would make it: the editor closes.)
    EXPECT_EQ(refused_ok(VAR), std::vector<std::string>{vx_msg_vformat(object_message(7).c_str(), "LIMIT")});
    cancel(VAR);
    drop_tool("variableTool", salary, true);
    wait_shown(VAR);
    vxdl::type(named(VAR, "varT"), "BAD");
    vxdl::type(named(VAR, "valueT"), "'abc");
    EXPECT_FALSE(refused_ok(VAR).empty());
    cancel(VAR);
    EXPECT_EQ(count(wsdict_dictionary->variables), 1);
    EXPECT_EQ(print("LIMIT"), 30);

    // The columns selected first: the condition then stands over DEPTNO.
    for (QueryObject *c : {ename, deptno})
        click_object(c);
    ASSERT_TRUE(vxdl::pump_until([&] { return ename->selected && deptno->selected; }));
    // (On a point of DEPTNO that LIMIT does not cover.)
    drop_tool("conditionTool", deptno);
    wait_shown(COND);
    move_aside(COND);
    vxdl::click(vxdl::nth(editor(COND)->widget, "button1", 1));  // "<="
    ASSERT_TRUE(vxdl::pump_until(
        [] { return vxdl::text(vxdl::find(editor(COND)->widget, "exprCondT")) == "STAFF.DEPTNO<="; }))
        << vxdl::text(vxdl::find(editor(COND)->widget, "exprCondT"));
    click_object(limit);
    ASSERT_TRUE(vxdl::pump_until(
        [] { return vxdl::text(vxdl::find(editor(COND)->widget, "exprCondT")) == "STAFF.DEPTNO<=LIMIT"; }));
    ok_closes(COND);
    vxdl::pump_idle();
    const std::string limited = last_block(run_canvas(&canvas_rows));
    EXPECT_EQ(last_block(typed_rows("DISPLAY ENAME, DEPTNO FROM STAFF WHERE DEPTNO<=30", &typed_count)), limited);
    EXPECT_EQ(canvas_rows, typed_count);

    // Edited: its name and value are fixed, it is now prompted for.
    drop_tool("variableTool", limit);
    wait_shown(VAR);
    EXPECT_FALSE(XtIsSensitive(named(VAR, "varT")));
    EXPECT_FALSE(XtIsSensitive(named(VAR, "valueT")));
    vxdl::click(named(VAR, "assTog"));
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsSensitive(named(VAR, "promptT")) == True; }));
    vxdl::type(named(VAR, "promptT"), "Highest department?");
    ok_closes(VAR);
    std::string prompted;
    const std::vector<std::string> asked =
        answered_prompts([&] { prompted = last_block(run_canvas(&canvas_rows)); }, "20");
    EXPECT_EQ(asked, std::vector<std::string>{"Highest department?"});
    EXPECT_EQ(last_block(typed_rows("DISPLAY ENAME, DEPTNO FROM STAFF WHERE DEPTNO<=20", &typed_count)), prompted);
    EXPECT_EQ(canvas_rows, typed_count);
    EXPECT_NE(prompted, limited);

    stop_program();
}

}  // namespace
