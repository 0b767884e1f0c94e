// The user's road through the index, user and privilege editors, in the
// query window as start-up builds it, on a copy of the demo database
// opened exclusively by its owner BRASK (a DBA), with the installed
// interpreter.  The tools are dragged onto the canvas, columns clicked,
// names and passwords typed through XTest; the system tables, shown on the
// canvas, give through Run what reached the database (compared with the
// same tables typed in the DOZ dialog), and a second start as the new user
// runs the rows its restricted privilege lets it read.  Bad input leaves the system
// tables as they were.  The privilege editor on STAFF is saved as a
// picture (into $VX_IMAGE_DIR when set, for scripts/images.sh).

#include "roadkit.h"  // first: gtest before the X headers
#include "wstest.h"
#include "qytest.h"

#include "dlkit.h"
#include "dlmain.h"
#include "dypicture.h"
#include "mndb.h"
#include "mnmisc.h"
#include "obdict.h"
#include "obmain.h"
#include "qymgr.h"
#include "startup.h"
#include "vxmain.h"
#include "vxmsg.h"
#include "vxtest_x.h"
#include "vxutil.h"
#include "wsdict.h"
#include "wsevent.h"
#include "wsmain.h"
#include "wsmgr.h"
#include "wsobjmgr.h"
#include "wstables.h"

#include <X11/extensions/XTest.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

Display *dpy() { return vxdl::app().display; }

using Rows = std::vector<wstest::Row>;

// ---- the program ---------------------------------------------------------------------------

std::string copy_name;
std::string copy_location;

// A copy of DEMO: a database made by the interpreter (registered and
// dropped as any other), its file replaced by DEMO's.
void make_demo_copy()
{
    char name[16];
    snprintf(name, sizeof name, "RS%04X", static_cast<unsigned>(getpid()) & 0xffffu);
    copy_name = name;
    copy_location = vxtest::temp_dir("schemaroad");
    qymgr_qy_query(("CREATE DATABASE " + copy_name + " ON '" + copy_location + "'").c_str(), QY_WAIT, QY_ASIS,
                   QY_REPORT);
    ASSERT_TRUE(qymgr_qy_ok());
    const fs::path demo = fs::path(vxtest::install_dir()) / "server" / "DEMO";
    const fs::path copy = fs::path(copy_location) / copy_name;
    for (const char *f : {"doz.sqlite-wal", "doz.sqlite-shm"})
        fs::remove(copy / f);
    fs::copy_file(demo / "doz.sqlite", copy / "doz.sqlite", fs::copy_options::overwrite_existing);
    if (fs::exists(demo / "doz.sqlite-wal"))
        fs::copy_file(demo / "doz.sqlite-wal", copy / "doz.sqlite-wal", fs::copy_options::overwrite_existing);
}

// The interpreter connection as `user` with `password`, the copy opened
// exclusively or shared.
void connect(const char *user, const char *password, bool exclusive)
{
    adata.user_name = const_cast<char *>(user);
    qymgr_qy_init(&adata, 0, 0, 0, nullptr, 0, 1);
    ASSERT_GE(qymgr_qy_connection(), 0);
    if (password) {
        qymgr_qy_query((std::string("SET %PASS '") + password + "'").c_str(), QY_WAIT, QY_ASIS, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_ok());
    }
    if (copy_name.empty())
        return;
    qymgr_qy_query(("OPEN " + copy_name + (exclusive ? " EXCLUSIVE" : "")).c_str(), QY_WAIT, QY_ASIS, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_ok());
    wsdict_db_open = 1;
    wsdict_db_exclusive = exclusive ? 1 : 0;
}

// The program's windows and interpreter, in start-up's order, the copy
// opened by BRASK through the workspace's half of opening.
void open_copy(bool exclusive);

void start_program(bool exclusive)
{
    vxdl::App &a = vxdl::app();
    dlmain_clear_dialogs();
    adata = a.adata;
    adata.runMode = RUN_INTERACTIVE;
    adata.menuFont = a.adata.labelFont;
    adata.textFont = a.adata.dataFont;
    adata.initialValidateQuery = True;
    adata.displayBufferSize = 200;
    adata.disableTooltips = True;
    adata.server_name = const_cast<char *>("");
    adata.buffer_size = adata.queryBufferSize = 200000;
    static std::string install = vxtest::install_dir();
    adata.install_dir = install.data();
    wsdict_ws_init_dictionary();
    qymgr_qy_set_workspace_hooks(mnmisc_mode_holder());
    toplevel = XtVaAppCreateShell("queryShell", "Vostrelane", applicationShellWidgetClass, a.display, XmNx, 0, XmNy,
                                  0, XmNwidth, 760, XmNheight, 560, nullptr);
    // The graphics library before the windows, as start-up does: the
    // format dialogs' style pictures are drawn on its screen device.
    startup_initialise_graphics();
    startup_build_user_interface(False);
    XtRealizeWidget(toplevel);
    ASSERT_TRUE(vxdl::wait_viewable(wsmain_ws_canvas()));
    road::prepare_table_view();
    if (testing::Test::HasFatalFailure())
        return;
    qymgr_qy_use_x(a.context, toplevel);
    copy_name.clear();
    connect("BRASK", nullptr, false);
    if (testing::Test::HasFatalFailure())
        return;
    make_demo_copy();
    if (testing::Test::HasFatalFailure())
        return;
    open_copy(exclusive);
}

// The workspace's picture of the open copy as `user` sees it.
void show_copy(const char *user)
{
    ASSERT_EQ(wsdict_ws_read_dictionary(copy_name.c_str()), 1);
    wsobj_ws_set_table_list_file((copy_location + "/" + copy_name + "." + user).c_str());
    wsobj_ws_read_table_list(0);
    wsobj_ws_show_database();
    wsmain_ws_set_db_name(copy_name.c_str());
    XRaiseWindow(dpy(), XtWindow(toplevel));
    vxdl::pump_idle();
}

// The workspace's half of opening the copy, shared or exclusively.
void open_copy(bool exclusive)
{
    qymgr_qy_query(("OPEN " + copy_name + (exclusive ? " EXCLUSIVE" : "")).c_str(), QY_WAIT, QY_ASIS, QY_REPORT);
    ASSERT_TRUE(qymgr_qy_ok());
    wsdict_db_open = 1;
    wsdict_db_exclusive = exclusive ? 1 : 0;
    ASSERT_EQ(wsdict_ws_read_dictionary(copy_name.c_str()), 1);
    wsobj_ws_set_table_list_file((copy_location + "/" + copy_name + ".BRASK").c_str());
    wsobj_ws_read_table_list(0);
    wsobj_ws_show_database();
    wsmain_ws_set_db_name(copy_name.c_str());
    XRaiseWindow(dpy(), XtWindow(toplevel));
    vxdl::pump_idle();
}

void close_copy()
{
    wsdict_ws_clear_dictionary_objects();
    wsdict_db_open = 0;
    qymgr_qy_query("CLOSE", QY_WAIT, QY_ASIS, QY_IGNORE);
    vxdl::pump_idle();
}

void stop_program()
{
    wsdict_ws_clear_dictionary_objects();
    wsdict_db_open = 0;
    qymgr_qy_query("CLOSE", QY_WAIT, QY_ASIS, QY_IGNORE);
    qymgr_qy_query(("DROP DATABASE " + copy_name).c_str(), QY_WAIT, QY_ASIS, QY_IGNORE);
    qymgr_qy_term();
    fs::remove_all(copy_location);
}

// ---- pointer and keyboard on the canvas ---------------------------------------------------------

QueryObject *column(const char *table, const char *name)
{
    DictColumn *c = obdict_ob_find_column(table, name);
    return c ? c->object : nullptr;
}
QueryObject *table(const char *name)
{
    DictRelation *r = wsdict_find_relation(name);
    return r ? r->table_object : nullptr;
}

// The root position of the middle of an object's select box, scrolled
// into view.
void root_of_object(QueryObject *o, int &rx, int &ry)
{
    const ObBox &s = o->select;
    wsmain_ws_position_at(std::max(0, s.x - 40), std::max(0, s.y - 60));
    vxdl::pump_idle();
    wsmain_ws_canvas_to_root(s.x + s.width / 2, s.y + s.height / 2, &rx, &ry);
}

// A click, and the canvas's click machine back at rest (a second click
// before that would make a double click).
void click_at(int rx, int ry)
{
    XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), rx, ry, 0);
    XTestFakeButtonEvent(dpy(), 1, True, 0);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
    EXPECT_TRUE(vxdl::pump_until([] { return wsevent_ws_input_state() == 1; }));
}

void click_object(QueryObject *o)
{
    int rx = 0, ry = 0;
    root_of_object(o, rx, ry);
    click_at(rx, ry);
}

// A tool pressed, dragged to a root position and let go; the whole
// gesture is queued before the drag's own loop handles it.
void drop_tool_at(const char *tool_name, int rx, int ry)
{
    Widget tool = vxdl::find(toplevel, tool_name);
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

void drop_tool(const char *tool_name, QueryObject *o)
{
    int rx = 0, ry = 0;
    root_of_object(o, rx, ry);
    drop_tool_at(tool_name, rx, ry);
}

// A point of the canvas that no table covers.
void drop_on_canvas(const char *tool_name)
{
    const ObBox v = wsmain_ws_visible_box();
    int rx = 0, ry = 0;
    wsmain_ws_canvas_to_root(v.x + v.width - 12, v.y + v.height - 12, &rx, &ry);
    drop_tool_at(tool_name, rx, ry);
}

DialogRecord *editor(int id) { return &dlmain_dialogs[static_cast<size_t>(id)]; }

// The editor's window moved right of the query window (it opens over the
// drop point, where the columns to click are).  Moved through the toolkit,
// as a window manager's move is reported to it: a window moved behind its
// back is still where the toolkit last put it as far as Motif knows, and a
// button's release there is not on the button, so it never activates.
void move_aside(int id)
{
    Widget shell = editor(id)->widget;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    XtVaSetValues(shell, XmNx, 800, XmNy, 40, nullptr);
    XSync(dpy(), False);
    vxdl::pump_idle();
}
bool shown(int id) { return editor(id)->widget && XtIsManaged(editor(id)->widget); }
Widget named(int id, const char *name) { return vxdl::find(editor(id)->widget, name); }
Widget list_of(int id) { return XmSelectionBoxGetChild(editor(id)->widget, XmDIALOG_LIST); }
void click_button(int id, unsigned char which) { vxdl::click(dl_box_button(editor(id)->widget, which)); }

std::vector<std::string> items(int id)
{
    XmStringTable t = nullptr;
    int n = 0;
    XtVaGetValues(list_of(id), XmNitems, &t, XmNitemCount, &n, nullptr);
    std::vector<std::string> out;
    for (int i = 0; i < n; i++)
        out.push_back(vxdl::xmstring(t[i]));
    return out;
}
int item_of(int id, const std::string &prefix)
{
    const std::vector<std::string> all = items(id);
    for (size_t i = 0; i < all.size(); i++)
        if (all[i].rfind(prefix, 0) == 0)
            return static_cast<int>(i) + 1;
    ADD_FAILURE() << "no line " << prefix;
    return 1;
}

// An option menu's entry chosen with the pointer: the menu opened, the
// button clicked.
void choose(int id, int position)
{
    Widget om = named(id, "privO");
    vxdl::click(om);
    Widget b = named(id, dlmain_widget_name("priv%dB", position + 1));
    ASSERT_TRUE(vxdl::pump_until([&] { return XtIsManaged(XtParent(b)) && vxdl::wait_viewable(b); }));
    vxdl::click(b);
    ASSERT_TRUE(vxdl::pump_until([&] { return dlmain_get_option(om) == position; }));
    vxdl::pump_idle();
}

// Boxes of the message dialogs (0 error, 1 warning, 2 confirm) and the text-error
// box answered with OK from inside their own loops; their texts in order.
// The text-error box has no loop of its own: it is answered only once the
// action has returned, as a user answers it. Answered sooner, between the
// press and the release of the action's click (the press's focus change
// refuses the field and shows the box; the release is still queued behind
// a poll that fell due on a loaded machine), the release would belong to a
// click held across the answer, which the dialogs ignore, and the step the
// road means to take would not happen.
struct Answers {
    std::vector<std::string> texts;
    XtIntervalId timer = 0;
    bool acted = false;  // the action has returned
};
std::vector<Widget> message_boxes()
{
    return {dlmain_dialogs[DL_ERROR].widget, dlmain_dialogs[DL_WARNING].widget, dlmain_dialogs[DL_CONFIRM].widget, dlmain_text_error_box()};
}
bool box_showing()
{
    for (Widget box : message_boxes())
        if (box && XtIsManaged(box))
            return true;
    return false;
}
void poll_boxes(XtPointer client, XtIntervalId *)
{
    auto *a = static_cast<Answers *>(client);
    for (Widget box : message_boxes())
        if (box && XtIsManaged(box) && XtIsRealized(box) && (a->acted || box != dlmain_text_error_box())) {
            a->texts.push_back(vxdl::message(box));
            vxdl::press_box(box, XmDIALOG_OK_BUTTON);
        }
    a->timer = XtAppAddTimeOut(vxdl::app().context, 10, poll_boxes, a);
}
std::vector<std::string> answered(const std::function<void()> &action)
{
    Answers a;
    a.timer = XtAppAddTimeOut(vxdl::app().context, 10, poll_boxes, &a);
    action();
    // A box that waits in no loop of its own (the text error box) is
    // answered once the action has returned.
    a.acted = true;
    EXPECT_TRUE(vxdl::pump_until([] { return !box_showing(); })) << "a box was left unanswered";
    vxdl::pump_idle();
    XtRemoveTimeOut(a.timer);
    return a.texts;
}

std::string object_message(int set, int number) { return vx_msg_text(obmain_ob_nlsfd, set, number, nullptr); }

// The system tables' rows: what a bad input must leave as it was.
std::string system_rows()
{
    std::string out;
    for (const char *t : {"%INDEXES", "%KEYS", "%USERS", "%PRIVS"}) {
        out += std::string(t) + "\n";
        for (const wstest::Row &r : wstest::read_full(std::string("DISPLAY * FROM ") + t)) {
            for (const std::string &f : r)
                out += f + "|";
            out += "\n";
        }
    }
    return out;
}

// Another connection can lock the table (it was left unlocked).
bool other_can_use(const char *name)
{
    int cid = -1;
    if (doz_init(&cid, "", "BRASK", DOZ_START_WORD) != 0)
        return false;
    auto run = [cid](const std::string &text) { return doz_query(cid, text.c_str()) == 0 && doz_error(cid) == 0; };
    const bool ok = run("OPEN " + copy_name) && run(std::string("USE ") + name + " EXCLUSIVE");
    doz_term(cid);
    return ok;
}

// ---- the canvas's queries ------------------------------------------------------------------------

// The rows of the last dataset the table view shows (one follows the one
// before it, after two blank lines), without the blank lines below it
// (as many as the view has room for).
std::string last_block(std::string rows)
{
    while (rows.size() > 1 && rows.back() == '\n' && rows[rows.size() - 2] == '\n')
        rows.pop_back();
    const size_t at = rows.rfind("\n\n\n");
    return at == std::string::npos ? rows : rows.substr(at + 2);
}

// Every column of a table on the canvas selected and Run: the rows the
// table view shows of it (their count in *count); the columns deselected
// again.
std::string run_table(const char *name, int *count)
{
    DictRelation *r = wsdict_find_relation(name);
    EXPECT_NE(r, nullptr) << name;
    std::vector<QueryObject *> columns;
    for (DictColumn *c = r ? r->columns : nullptr; c; c = c->next)
        if (c->object)
            columns.push_back(c->object);
    EXPECT_FALSE(columns.empty()) << name;
    auto all = [&](int selected) {
        return std::all_of(columns.begin(), columns.end(), [&](QueryObject *o) { return (o->selected != 0) == (selected != 0); });
    };
    for (QueryObject *o : columns)
        click_object(o);
    EXPECT_TRUE(vxdl::pump_until([&] { return all(1); })) << name;
    vxdl::pump_idle();
    const std::string rows = last_block(road::run_canvas(count));
    for (QueryObject *o : columns)
        click_object(o);
    EXPECT_TRUE(vxdl::pump_until([&] { return all(0); })) << name;
    vxdl::pump_idle();
    return rows;
}

// Run over a table's columns gives the rows of DISPLAY * typed in the DOZ
// dialog; returns them.
std::string run_as_typed(const char *name)
{
    int ran = 0, typed = 0;
    const std::string rows = run_table(name, &ran);
    EXPECT_EQ(last_block(road::typed_rows(std::string("DISPLAY * FROM ") + name, &typed)), rows) << name;
    EXPECT_EQ(ran, typed) << name;
    return rows;
}

// View > Options: the system tables shown on the canvas or not.
void show_system_tables(bool show)
{
    mnqview_mn_set_options(toplevel);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_VIEW_OPTIONS); }));
    Widget toggle = named(DL_VIEW_OPTIONS, "vopt3T");
    ASSERT_NE(toggle, nullptr);
    if ((XmToggleButtonGadgetGetState(toggle) == True) != show)
        vxdl::click(toggle);
    ASSERT_TRUE(vxdl::pump_until([&] { return (XmToggleButtonGadgetGetState(toggle) == True) == show; }));
    click_button(DL_VIEW_OPTIONS, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_VIEW_OPTIONS); }));
    vxdl::pump_idle();
    EXPECT_EQ(table("%INDEXES") != nullptr, show);
}

// ---- the picture ---------------------------------------------------------------------------------

void save_picture(int id)
{
    Widget shell = editor(id)->widget;
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    ASSERT_TRUE(vxdl::wait_viewable(list_of(id)));
    vxdl::pump_idle();
    // The shell's rectangle read from the root window.
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy(), XtWindow(shell), &wa);
    Window child;
    int rx = 0, ry = 0;
    XTranslateCoordinates(dpy(), XtWindow(shell), DefaultRootWindow(dpy()), 0, 0, &rx, &ry, &child);
    dypic::Picture all = dypic::grab(dpy(), DefaultRootWindow(dpy()));
    dypic::Picture shot;
    const int x0 = std::max(0, rx), y0 = std::max(0, ry);
    shot.width = std::min(wa.width, all.width - x0);
    shot.height = std::min(wa.height, all.height - y0);
    for (int r = 0; r < shot.height; r++) {
        const auto *row = &all.rgb[3 * (static_cast<size_t>(y0 + r) * all.width + x0)];
        shot.rgb.insert(shot.rgb.end(), row, row + 3 * shot.width);
    }
    ASSERT_GT(shot.width, 0);
    const char *dir = getenv("VX_IMAGE_DIR");
    const std::string path = dir ? std::string(dir) + "/privilege-editor.png"
                                 : vxtest::temp_dir("schemaroad-picture") + "/privilege-editor.png";
    ASSERT_TRUE(dypic::save_png(shot, path)) << path;
    dypic::Picture back;
    ASSERT_TRUE(dypic::load_png(path, back));
    EXPECT_EQ(back.width, shot.width);
    EXPECT_TRUE(back.rgb == shot.rgb);
    if (!dir)
        fs::remove_all(fs::path(path).parent_path());
}

// ---- the road ------------------------------------------------------------------------------------

void close_editors()
{
    for (int id : {26, 17, 18, 19})
        if (shown(id))
            click_button(id, XmDIALOG_CANCEL_BUTTON);
    vxdl::pump_idle();
}

// With the copy open shared: the index made from picked columns and
// dropped again; bad keys; the user tool only shows.
void index_road()
{
    QueryObject *units = column("SALES", "UNITS"), *deptno = column("SALES", "DEPTNO");
    QueryObject *ename = column("STAFF", "ENAME");
    ASSERT_TRUE(units && deptno && ename && table("SALES"));
    const Rows indexes_before = wstest::read_full("DISPLAY * FROM %INDEXES");

    EXPECT_EQ(answered([] { drop_tool("indexTool", table("SALES")); }), std::vector<std::string>{});
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_INDEX); }));
    EXPECT_TRUE(XtIsSensitive(dl_box_button(editor(DL_INDEX)->widget, XmDIALOG_OK_BUTTON)));
    EXPECT_EQ(items(DL_INDEX), std::vector<std::string>{});
    EXPECT_FALSE(XtIsSensitive(named(DL_INDEX, "delBut")));
    move_aside(DL_INDEX);
    click_object(units);

    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_INDEX, "keyT")) == "UNITS"; }));
    click_object(ename);  // another table's column: nothing
    vxdl::pump_idle();
    click_object(deptno);
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_INDEX, "keyT")) == "UNITS,DEPTNO"; }))
        << vxdl::text(named(DL_INDEX, "keyT"));
    const std::vector<std::string> said = answered([] {
        click_button(DL_INDEX, XmDIALOG_OK_BUTTON);
        vxdl::pump_until([] { return !shown(DL_INDEX); });
    });
    EXPECT_EQ(said, std::vector<std::string>{});
    ASSERT_FALSE(shown(DL_INDEX));
    const Rows indexes = wstest::read_full("DISPLAY * FROM %INDEXES WHERE %RNAME='SALES'");
    ASSERT_EQ(indexes.size(), 1u);
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM %INDEXES").size(), indexes_before.size() + 1);
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM %KEYS WHERE %RNAME='SALES'").size(), 2u);
    EXPECT_TRUE(other_can_use("SALES"));
    // The system tables on the canvas: their columns and Run show the new
    // index and its two keys.
    show_system_tables(true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_NE(run_as_typed("%INDEXES").find("SALES"), std::string::npos);
    EXPECT_NE(run_as_typed("%KEYS").find("SALES"), std::string::npos);

    // Its line picked and Delete answered yes.
    drop_tool("indexTool", table("SALES"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_INDEX); }));
    const std::vector<std::string> lines = items(DL_INDEX);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("BY UNITS, DEPTNO"), std::string::npos) << lines[0];
    vxdl::click_item(list_of(DL_INDEX), 1);
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsSensitive(named(DL_INDEX, "delBut")); }));
    const std::vector<std::string> asked = answered([] { vxdl::click(named(DL_INDEX, "delBut")); });
    ASSERT_EQ(asked.size(), 1u);
    char question[200];
    snprintf(question, sizeof question, object_message(63, 1).c_str(), 1, "SALES");
    EXPECT_EQ(asked[0], question);
    EXPECT_TRUE(vxdl::pump_until([] { return items(DL_INDEX).empty(); }));
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM %INDEXES WHERE %RNAME='SALES'"), Rows{});
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM %KEYS WHERE %RNAME='SALES'"), Rows{});
    if (shown(DL_INDEX))
        click_button(DL_INDEX, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_INDEX); }));
    EXPECT_EQ(run_as_typed("%INDEXES").find("SALES"), std::string::npos);
    EXPECT_EQ(run_as_typed("%KEYS").find("SALES"), std::string::npos);
    show_system_tables(false);
    drop_tool("indexTool", table("SALES"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_INDEX); }));

    // Bad keys change nothing: none at all, and a column the table lacks.
    const std::string before = system_rows();
    dl_set_text(named(DL_INDEX, "keyT"), "");
    EXPECT_EQ(answered([] { click_button(DL_INDEX, XmDIALOG_OK_BUTTON); }), std::vector<std::string>{dl_text(-1, 7)});
    EXPECT_TRUE(shown(DL_INDEX));
    vxdl::retype(named(DL_INDEX, "keyT"), "NOSUCH");
    const std::vector<std::string> refused = answered([] { click_button(DL_INDEX, XmDIALOG_OK_BUTTON); });
    EXPECT_FALSE(refused.empty()) << "the interpreter's error box";
    vxdl::pump_idle();
    EXPECT_EQ(system_rows(), before);
    EXPECT_TRUE(other_can_use("SALES"));
    close_editors();
}

// With the copy open exclusively: a new user, a restricted Read, the rows
// the new user then reads, Default and Delete.
void user_road()
{
    ASSERT_TRUE(table("STAFF"));

    // The privilege editor on STAFF lists GUEST's restricted Read: the picture.
    drop_tool("privilegeTool", table("STAFF"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_PRIVILEGE); }));
    EXPECT_NE(std::find(items(DL_PRIVILEGE).begin(), items(DL_PRIVILEGE).end(), "GUEST           READ       WHERE DEPTNO=10"),
              items(DL_PRIVILEGE).end());
    vxdl::click_item(list_of(DL_PRIVILEGE), item_of(DL_PRIVILEGE, "GUEST"));
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_PRIVILEGE, "restrictionT")) == "DEPTNO=10"; }));
    save_picture(DL_PRIVILEGE);
    click_button(DL_PRIVILEGE, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_PRIVILEGE); }));

    // The user tool on the canvas: TESTER, Create, password TPW.
    drop_on_canvas("userTool");
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_USER); }));
    vxdl::retype(named(DL_USER, "userT"), "tester");
    choose(DL_USER, 1);
    click_button(DL_USER, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_PASSWORD); }));
    Widget password = XmSelectionBoxGetChild(editor(DL_PASSWORD)->widget, XmDIALOG_TEXT);
    ASSERT_TRUE(vxdl::wait_viewable(password));
    // Eleven characters: the field keeps ten.
    vxdl::type(password, "TPWTPWTPWTP");
    vxdl::pump_idle();
    EXPECT_EQ(vxdl::text(password), std::string(10, '*'));
    vxdl::retype(password, "TPW");
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(password) == "***"; }));
    click_button(DL_PASSWORD, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_PASSWORD) && !shown(DL_USER); }));
    EXPECT_EQ(wstest::read_full("DISPLAY %ACCESS FROM %USERS WHERE %UNAME='TESTER'"), (Rows{{"1"}}));

    // Read on STAFF for TESTER where DEPTNO=20.
    drop_tool("privilegeTool", table("STAFF"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_PRIVILEGE); }));
    vxdl::retype(named(DL_PRIVILEGE, "userT"), "tester");
    choose(DL_PRIVILEGE, 1);
    vxdl::retype(named(DL_PRIVILEGE, "restrictionT"), "deptno=20");
    // Apply grants and keeps what it granted in the fields; OK then grants
    // the same again, without a word.
    EXPECT_TRUE(answered([] { click_button(DL_PRIVILEGE, XmDIALOG_APPLY_BUTTON); }).empty());
    EXPECT_TRUE(vxdl::pump_until([] {
        const std::vector<std::string> all = items(DL_PRIVILEGE);
        return std::find(all.begin(), all.end(), "TESTER          READ       WHERE DEPTNO=20") != all.end();
    }));
    EXPECT_EQ(vxdl::text(named(DL_PRIVILEGE, "userT")), "TESTER");
    EXPECT_EQ(vxdl::text(named(DL_PRIVILEGE, "restrictionT")), "DEPTNO=20");
    EXPECT_EQ(dlmain_get_option(named(DL_PRIVILEGE, "privO")), 1);
    EXPECT_TRUE(shown(DL_PRIVILEGE));
    EXPECT_TRUE(answered([] { click_button(DL_PRIVILEGE, XmDIALOG_OK_BUTTON); }).empty());
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_PRIVILEGE); }));
    EXPECT_EQ(wstest::read_full("DISPLAY %PRIV FROM %PRIVS WHERE %RNAME='STAFF' AND %UNAME='TESTER'"),
              (Rows{{"1"}}));
    const Rows wanted = wstest::read_full("DISPLAY * FROM STAFF WHERE DEPTNO=20");
    ASSERT_FALSE(wanted.empty());

    // Bad input in the privilege editor changes nothing.
    const std::string before = system_rows();
    drop_tool("privilegeTool", table("STAFF"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_PRIVILEGE); }));
    vxdl::retype(named(DL_PRIVILEGE, "userT"), "nobody");
    EXPECT_EQ(answered([] { click_button(DL_PRIVILEGE, XmDIALOG_OK_BUTTON); }),
              std::vector<std::string>{vx_msg_vformat(dl_text(19, 7).c_str(), "NOBODY")});
    vxdl::retype(named(DL_PRIVILEGE, "userT"), "tester");
    for (const char *bad : {"SALES.UNITS=1", "DEPTNO+"}) {
        SCOPED_TRACE(bad);
        vxdl::retype(named(DL_PRIVILEGE, "restrictionT"), bad);
        const std::vector<std::string> texts = answered([] { click_button(DL_PRIVILEGE, XmDIALOG_OK_BUTTON); });
        ASSERT_FALSE(texts.empty());
        EXPECT_EQ(texts.back(), vx_msg_vformat(dl_text(19, 8).c_str(), dl_upper(bad).c_str()));
        EXPECT_TRUE(shown(DL_PRIVILEGE));
    }
    click_button(DL_PRIVILEGE, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_PRIVILEGE); }));
    // User names that are no names.
    drop_on_canvas("userTool");
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_USER); }));
    for (const char *bad : {"a-b", "1x"}) {
        vxdl::retype(named(DL_USER, "userT"), bad);
        EXPECT_EQ(answered([] { click_button(DL_USER, XmDIALOG_OK_BUTTON); }),
                  std::vector<std::string>{vx_msg_vformat(dl_text(-1, 12).c_str(), dl_upper(bad).c_str())});
        EXPECT_FALSE(shown(DL_PASSWORD));
        EXPECT_TRUE(shown(DL_USER));
    }
    click_button(DL_USER, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_USER); }));
    EXPECT_EQ(system_rows(), before);

    // BRASK's program ends; started as TESTER with TPW, STAFF's columns and
    // Run show the rows of department 20 only, as BRASK typed them.
    int typed_count = 0;
    const std::string typed = last_block(road::typed_rows("DISPLAY * FROM STAFF WHERE DEPTNO=20", &typed_count));
    close_copy();
    qymgr_qy_term();
    connect("TESTER", "TPW", false);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    show_copy("TESTER");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    ASSERT_NE(table("STAFF"), nullptr);
    int ran_count = 0;
    EXPECT_EQ(run_table("STAFF", &ran_count), typed);
    EXPECT_EQ(ran_count, typed_count);
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM STAFF"), wanted);
    close_copy();
    qymgr_qy_term();
    connect("BRASK", nullptr, true);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    show_copy("BRASK");
    ASSERT_FALSE(testing::Test::HasFatalFailure());

    // Default on TESTER's line takes the entry away.
    drop_tool("privilegeTool", table("STAFF"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_PRIVILEGE); }));
    vxdl::click_item(list_of(DL_PRIVILEGE), item_of(DL_PRIVILEGE, "TESTER"));
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_PRIVILEGE, "userT")) == "TESTER"; }));
    choose(DL_PRIVILEGE, 7);
    click_button(DL_PRIVILEGE, XmDIALOG_APPLY_BUTTON);
    EXPECT_TRUE(vxdl::pump_until([] {
        const std::vector<std::string> all = items(DL_PRIVILEGE);
        return std::none_of(all.begin(), all.end(), [](const std::string &l) { return l.rfind("TESTER", 0) == 0; });
    }));
    EXPECT_EQ(wstest::read_full("DISPLAY %PRIV FROM %PRIVS WHERE %RNAME='STAFF' AND %UNAME='TESTER'"), Rows{});
    click_button(DL_PRIVILEGE, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(DL_PRIVILEGE); }));

    // Delete on TESTER in the user editor drops the user; BRASK's own line
    // cannot be changed or deleted.
    drop_on_canvas("userTool");
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_USER); }));
    vxdl::click_item(list_of(DL_USER), item_of(DL_USER, "BRASK"));
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_USER, "userT")) == "BRASK"; }));
    EXPECT_FALSE(XtIsSensitive(named(DL_USER, "privO")));
    EXPECT_FALSE(XtIsSensitive(named(DL_USER, "delBut")));
    vxdl::click_item(list_of(DL_USER), item_of(DL_USER, "TESTER"));
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsSensitive(named(DL_USER, "delBut")); }));
    answered([] { vxdl::click(named(DL_USER, "delBut")); });
    EXPECT_TRUE(vxdl::pump_until([] {
        const std::vector<std::string> all = items(DL_USER);
        return std::none_of(all.begin(), all.end(), [](const std::string &l) { return l.rfind("TESTER", 0) == 0; });
    }));
    EXPECT_EQ(wstest::read_full("DISPLAY %UNAME FROM %USERS WHERE %UNAME='TESTER'"), Rows{});
    EXPECT_EQ(wstest::read_full("DISPLAY %UNAME FROM %PRIVS WHERE %UNAME='TESTER'"), Rows{});
}

// With the copy open shared the user editor only shows.
void shared_user_editor()
{
    std::vector<std::string> warned = answered([] { drop_on_canvas("userTool"); });
    ASSERT_TRUE(vxdl::pump_until([] { return shown(DL_USER); }));
    EXPECT_EQ(warned, std::vector<std::string>{object_message(62, 6)});
    EXPECT_FALSE(XtIsSensitive(dl_box_button(editor(DL_USER)->widget, XmDIALOG_OK_BUTTON)));
    EXPECT_FALSE(XtIsSensitive(dl_box_button(editor(DL_USER)->widget, XmDIALOG_APPLY_BUTTON)));
    vxdl::click_item(list_of(DL_USER), item_of(DL_USER, "GUEST"));
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(DL_USER, "userT")) == "GUEST"; }));
    EXPECT_FALSE(XtIsSensitive(named(DL_USER, "delBut")));
    close_editors();
}

TEST(SchemaRoad, IndexesUsersAndPrivilegesThroughTheirEditors)
{
    setenv("LC_ALL", "C", 1);
    setlocale(LC_ALL, "C");
    wstest::ensure_demo();
    qytest::use_installed_tree();
    start_program(false);
    if (HasFatalFailure())
        return;
    index_road();
    shared_user_editor();
    close_copy();
    open_copy(true);
    if (!HasFatalFailure())
        user_road();
    close_editors();
    stop_program();
}

}  // namespace
