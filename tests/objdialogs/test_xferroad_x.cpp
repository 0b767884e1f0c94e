// The user's road through the transfer dialog and the View menu's options
// and table list dialogs, in the query window as start-up builds it, on a
// copy of the demo database opened as its owner BRASK, with the installed
// interpreter.  The transfer tool is dragged onto tables, the dialog's
// option menus, toggles and fields worked through XTest, the condition
// editor borrowed for the WHERE text by a canvas pick; files and pipes are
// read back byte for byte, and tables compared through statements typed in
// the DOZ dialog.  Bad input writes nothing and changes nothing.  The
// dialog with its status line after the first unload is saved as a
// picture (into $VX_IMAGE_DIR when set, for scripts/images.sh).

#include "roadkit.h"  // first: gtest before the X headers
#include "wstest.h"

#include "dlkit.h"
#include "dlmain.h"
#include "dypicture.h"
#include "mndb.h"
#include "obdict.h"
#include "obmain.h"
#include "vxmain.h"
#include "vxtest.h"
#include "wsdict.h"
#include "wsmain.h"
#include "wstables.h"

#include <X11/extensions/XTest.h>
#include <Xm/List.h>
#include <Xm/MessageB.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <utility>
#include <sstream>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

using namespace road;
namespace fs = std::filesystem;

namespace {

constexpr int XFER = 22, COND = 9, OPTIONS = 27, TABLES = 28;

Display *dpy() { return vxdl::app().display; }

QueryObject *table_object(const char *name)
{
    DictRelation *r = obdict_ob_find_table(name);
    return r ? r->table_object : nullptr;
}

std::string slurp(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}
void write_file(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }
std::vector<std::string> lines_of(const std::string &text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}
std::string field(const std::string &line, int n)
{
    std::istringstream in(line);
    std::string f;
    for (int i = 0; i <= n; i++)
        if (!std::getline(in, f, ','))
            return "";
    return f;
}
std::string with_arg(std::string format, const std::string &arg)
{
    const size_t at = format.find("%s");
    return at == std::string::npos ? format : format.replace(at, 2, arg);
}
std::string counts(const std::string &format, int a, int b)
{
    char text[256];
    snprintf(text, sizeof text, format.c_str(), a, b);
    return text;
}
std::string status() { return vxdl::label(named(XFER, "statusL")); }
bool on(const char *name) { return XmToggleButtonGadgetGetState(named(XFER, name)) == True; }

// ---- the transfer dialog -------------------------------------------------------------------------

// The transfer tool dropped on a table: the dialog, moved off the canvas.
void open_transfer(const char *table)
{
    QueryObject *t = table_object(table);
    ASSERT_NE(t, nullptr) << table;
    drop_tool("transferTool", t);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(XFER); }));
    move_aside(XFER);
    EXPECT_EQ(vxdl::label(named(XFER, "tofromL")), with_arg(dl_text(22, 4), table));
}
void close_transfer()
{
    click_box(XFER, XmDIALOG_CANCEL_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(XFER); }));
}

// An entry of one of the dialog's option menus chosen with the pointer.
void choose(const char *menu, const char *entry)
{
    Widget m = named(XFER, menu), e = named(XFER, entry);
    ASSERT_TRUE(m && e);
    Widget now = nullptr;
    XtVaGetValues(m, XmNmenuHistory, &now, nullptr);
    if (now == e)
        return;
    vxdl::click(XmOptionButtonGadget(m));
    ASSERT_TRUE(vxdl::wait_viewable(e)) << entry;
    vxdl::click(e);
    ASSERT_TRUE(vxdl::pump_until([&] {
        Widget h = nullptr;
        XtVaGetValues(m, XmNmenuHistory, &h, nullptr);
        return h == e;
    })) << entry;
    vxdl::pump_idle();
}
void set_toggle(const char *name, bool state)
{
    if (on(name) == state)
        return;
    vxdl::click(named(XFER, name));
    ASSERT_TRUE(vxdl::pump_until([&] { return on(name) == state; })) << name;
}

// Direction, medium and path; the other settings stay as they are.
void request(bool unload, bool pipe, const std::string &path)
{
    choose("directionO", unload ? "unloadB" : "loadB");
    choose("mediaO", pipe ? "pipeB" : "fileB");
    vxdl::retype(named(XFER, "filepipeT"), path);
}

// Start pressed; returns once the inputs are given back.
void start()
{
    vxdl::click(named(XFER, "startBut"));
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsSensitive(named(XFER, "startBut")) == True; }));
    vxdl::pump_idle();
}

// The rows of a table, typed in the DOZ dialog, with their count.
struct Shown {
    std::string rows;
    int count = 0;
    bool operator==(const Shown &) const = default;
};
Shown displayed(const std::string &statement)
{
    Shown s;
    s.rows = typed_rows(statement, &s.count);
    return s;
}

// The text drawn right of a table's name row (where its counts go), as
// the number of pixels there that differ from the canvas's background.
int ink_beside(QueryObject *table)
{
    const ObBox &s = table->select;
    wsmain_ws_position_at(std::max(0, s.x - 40), std::max(0, s.y - 40));
    vxdl::pump_idle();
    int rx = 0, ry = 0;
    wsmain_ws_canvas_to_root(s.x + s.width + 7, s.y, &rx, &ry);
    const dypic::Picture all = dypic::grab(dpy(), DefaultRootWindow(dpy()));
    auto at = [&](int x, int y) {
        const size_t i = 3 * (static_cast<size_t>(y) * all.width + x);
        return std::vector<unsigned char>(all.rgb.begin() + i, all.rgb.begin() + i + 3);
    };
    const auto background = at(rx + 150, std::max(0, ry - 8));
    int ink = 0;
    for (int y = ry; y < std::min(all.height, ry + s.height); y++)
        for (int x = rx; x < std::min(all.width, rx + 120); x++)
            ink += at(x, y) != background;
    return ink;
}

// ---- the road ------------------------------------------------------------------------------------

TEST(TransferRoad, UnloadLoadAgainAndTheViewMenusDialogs)
{
    start_program("XR");
    if (testing::Test::HasFatalFailure())
        return;
    const std::string dir = vxtest::temp_dir("xferroad");
    const std::string file = dir + "/staff.txt";
    const std::string status_format = dl_text(22, 21);

    // ---- STAFF unloaded with the offered settings and the name row.
    open_transfer("STAFF");
    EXPECT_EQ(status(), "");
    request(true, false, file);
    set_toggle("colnamesT", true);
    EXPECT_FALSE(XtIsSensitive(named(XFER, "overwriteT")));
    start();
    EXPECT_EQ(status(), counts(status_format, 120, 0));
    save_picture("transfer.png", {editor(XFER)->widget});
    const std::string unloaded = slurp(file);
    const std::vector<std::string> lines = lines_of(unloaded);
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[0].substr(0, 12), "EMPNO,ENAME,");
    close_transfer();

    // ---- loaded back into an empty STAFF2 of STAFF's items and key.
    typed_statement("CREATE STAFF2[500] AS EMPNO PRIMARY,ENAME,DEPTNO,JOB,SALARY NULL,HIRED,AGE,GRADE,FULLTIME");
    mnqview_mn_reread_dictionary(nullptr);
    vxdl::pump_idle();
    ASSERT_NE(table_object("STAFF2"), nullptr);
    open_transfer("STAFF2");
    // The request of the last transfer is offered again.
    EXPECT_EQ(vxdl::text(named(XFER, "filepipeT")), file);
    EXPECT_TRUE(on("colnamesT"));
    request(false, false, file);
    EXPECT_TRUE(XtIsSensitive(named(XFER, "overwriteT")));
    EXPECT_FALSE(XtIsSensitive(named(XFER, "use_whereT")));
    start();
    EXPECT_EQ(status(), counts(status_format, 120, 0));
    close_transfer();
    EXPECT_EQ(static_cast<ObTableData *>(table_object("STAFF2")->kind_data)->rows, 120);
    const Shown staff = displayed("DISPLAY * FROM STAFF");
    EXPECT_EQ(staff.count, 120);
    EXPECT_EQ(displayed("DISPLAY * FROM STAFF2"), staff);

    // ---- the same unload onto the file, which now exists: asked first.
    // (The box's text read back has no line break.)
    std::string question = with_arg(object_message(5, 63), file);
    question.erase(std::remove(question.begin(), question.end(), '\n'), question.end());
    // The rows the condition keeps, typed while no dialog is open.
    const int tenth_count = displayed("DISPLAY * FROM STAFF WHERE DEPTNO=10").count;
    write_file(file, "changed\n");
    open_transfer("STAFF");
    request(true, false, file);
    EXPECT_EQ(answered_questions(start, false), std::vector<std::string>{question});
    EXPECT_EQ(slurp(file), "changed\n");
    EXPECT_EQ(answered_questions(start, true), std::vector<std::string>{question});
    EXPECT_EQ(slurp(file), unloaded);

    // ---- only the rows of department 10, the condition built in the
    // borrowed condition editor from a canvas pick.
    set_toggle("use_whereT", true);
    EXPECT_TRUE(XtIsSensitive(named(XFER, "editorbutB")));
    vxdl::click(named(XFER, "editorbutB"));
    ASSERT_TRUE(vxdl::pump_until([] { return shown(COND); }));
    move_aside(COND);
    Widget condition = vxdl::find(editor(COND)->widget, "exprCondT");
    ASSERT_TRUE(vxdl::wait_viewable(condition));
    // (DEPT has a DEPTNO too: the pick names its table.)
    click_object(column("STAFF", "DEPTNO"));
    ASSERT_TRUE(vxdl::pump_until([&] { return vxdl::text(condition) == "STAFF.DEPTNO"; })) << vxdl::text(condition);
    vxdl::type(condition, "=10");
    click_box(COND, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(COND); }));
    EXPECT_EQ(vxdl::text(named(XFER, "where_condT")), "STAFF.DEPTNO=10");
    EXPECT_EQ(editor(XFER)->reference_mask, 0u);
    EXPECT_EQ(answered_questions(start, true), std::vector<std::string>{question});
    std::vector<std::string> tenth{lines[0]};
    for (size_t i = 1; i < lines.size(); i++)
        if (field(lines[i], 2) == "10")
            tenth.push_back(lines[i]);
    EXPECT_EQ(lines_of(slurp(file)), tenth);
    EXPECT_EQ(static_cast<int>(tenth.size()) - 1, tenth_count);
    EXPECT_EQ(status(), counts(status_format, static_cast<int>(tenth.size()) - 1, 0));

    // ---- bad input: an invalid WHERE (the file as it was), an empty path
    // ("FILE" back, nothing run), a directory (nothing written).
    const std::string kept = slurp(file);
    vxdl::retype(named(XFER, "where_condT"), "DEPTNO=");
    {
        // (The interpreter's own report of the check comes first.)
        const std::vector<std::string> said = answered_errors(start);
        ASSERT_FALSE(said.empty());
        EXPECT_EQ(said.back(), object_message(20));
    }
    EXPECT_EQ(slurp(file), kept);
    set_toggle("use_whereT", false);
    dl_set_text(named(XFER, "filepipeT"), "");
    vxdl::click(named(XFER, "startBut"));
    ASSERT_TRUE(vxdl::pump_until([] { return dlmain_text_error_pending() != 0; }));
    EXPECT_EQ(vxdl::message(dlmain_text_error_box()), dl_text(-1, 7));
    vxdl::press_box(dlmain_text_error_box(), XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return vxdl::text(named(XFER, "filepipeT")) == "FILE"; }));
    EXPECT_TRUE(XtIsSensitive(named(XFER, "startBut")));
    EXPECT_FALSE(fs::exists(dir + "/FILE"));
    EXPECT_FALSE(fs::exists("FILE"));
    vxdl::retype(named(XFER, "filepipeT"), dir);
    // The box names the path and why: a folder is no file to unload into.
    const std::vector<std::string> said = answered_errors(start);
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].find("Cannot unload the table to the file:"), 0u) << said[0];
    EXPECT_NE(said[0].find(dir), std::string::npos) << said[0];
    EXPECT_NE(said[0].find("It is a folder."), std::string::npos) << said[0];
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_EQ(slurp(file), kept);

    // ---- through a pipe: gzip out, gunzip in over STAFF2's rows.
    const std::string packed = dir + "/staff.gz";
    request(true, true, "gzip > " + packed);
    EXPECT_FALSE(XtIsSensitive(named(XFER, "searchB")));
    start();
    EXPECT_EQ(status(), counts(status_format, 120, 0));
    close_transfer();
    ASSERT_TRUE(fs::exists(packed));
    open_transfer("STAFF2");
    request(false, true, "gunzip -c " + packed);
    set_toggle("overwriteT", true);
    start();
    EXPECT_EQ(status(), counts(status_format, 120, 0));
    close_transfer();
    EXPECT_EQ(displayed("DISPLAY * FROM STAFF2"), staff);

    // ---- a file whose last row is cut: no box stops the load; the cut row
    // is listed with the rejected rows by its line and the first column it
    // lacks, then refused by the interpreter for the null STAFF2 takes not.
    const std::string cut = dir + "/cut.txt";
    write_file(cut, lines[0] + "\n" + lines[1] + "\n" + lines[2] + "\n" + lines[3].substr(0, lines[3].find(',')));
    open_transfer("STAFF2");
    request(false, false, cut);
    std::vector<std::string> warned;
    EXPECT_EQ(answered_errors([&] { warned = answered_warnings(start); }), std::vector<std::string>{});
    // (The box's lines run together in its text as read here.)
    std::string ends = object_message(29);
    ends.replace(ends.find("%d"), 2, "4");
    ends = with_arg(ends, "ENAME");
    ASSERT_EQ(warned.size(), 1u);
    EXPECT_EQ(warned[0].rfind(counts(object_message(57), 1, 1) + ends + "Line 4: ", 0), 0u) << warned[0];
    close_transfer();

    // ---- Stop pressed while a long unload runs: the press waits in the
    // queue behind Start's and is read when the transfer polls for it.
    open_transfer("SALES");
    request(true, false, dir + "/sales.txt");
    {
        int bx = 0, by = 0, sx = 0, sy = 0;
        vxdl::root_centre(named(XFER, "startBut"), bx, by);
        vxdl::root_centre(wsmain_ws_run_button(), sx, sy);  // Stop while a transfer runs
        for (auto [x, y] : {std::pair{bx, by}, std::pair{sx, sy}}) {
            XTestFakeMotionEvent(dpy(), DefaultScreen(dpy()), x, y, 0);
            XTestFakeButtonEvent(dpy(), 1, True, 0);
            XTestFakeButtonEvent(dpy(), 1, False, 0);
        }
        XSync(dpy(), False);
    }
    ASSERT_TRUE(vxdl::pump_until([] { return !status().empty(); }));
    ASSERT_TRUE(vxdl::pump_until([] { return XtIsSensitive(named(XFER, "startBut")) == True; }));
    int written = -1, rejected = -1;
    EXPECT_EQ(sscanf(status().c_str(), dl_text(22, 22).c_str(), &written, &rejected), 2) << status();
    EXPECT_GE(written, 0);
    EXPECT_LT(static_cast<size_t>(written), wstest::read_full("DISPLAY * FROM SALES").size());
    close_transfer();

    // ---- View > Options: the tables' counts beside their names.
    const int plain = ink_beside(table_object("STAFF"));
    mnqview_mn_set_options(toplevel);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(OPTIONS); }));
    Widget info = named(OPTIONS, "vopt1T");
    if (XmToggleButtonGadgetGetState(info) != True)
        vxdl::click(info);
    ASSERT_TRUE(vxdl::pump_until([&] { return XmToggleButtonGadgetGetState(info) == True; }));
    click_box(OPTIONS, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(OPTIONS); }));
    vxdl::pump_idle();
    EXPECT_EQ(obmain_ob_options[0], 1);
    EXPECT_GT(ink_beside(table_object("STAFF")), plain + 20);

    // ---- View > Table list: DEPT hidden, SALES to the top.
    mnqview_mn_set_tables(toplevel);
    ASSERT_TRUE(vxdl::pump_until([] { return shown(TABLES); }));
    Widget list = named(TABLES, "tableList");
    auto position_of = [&](const char *name) {
        XmStringTable items = nullptr;
        int n = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &n, nullptr);
        for (int i = 0; i < n; i++) {
            const std::string item = vxdl::xmstring(items[i]);
            if (item.substr(0, item.find(' ')) == name)
                return i + 1;
        }
        return 0;
    };
    auto edit = [&](const char *name, int button) {
        const int at = position_of(name);
        ASSERT_GT(at, 0) << name;
        vxdl::click_item(list, at);
        ASSERT_TRUE(vxdl::pump_until([&] { return XmListPosSelected(list, at) == True; })) << name;
        vxdl::click(vxdl::nth(editor(TABLES)->widget, "listEditB", button));
        ASSERT_TRUE(vxdl::pump_until([&] { return XmListPosSelected(list, at) == False; })) << name;
    };
    edit("DEPT", 1);
    edit("SALES", 2);
    EXPECT_EQ(position_of("SALES"), 1);
    click_box(TABLES, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !shown(TABLES); }));
    vxdl::pump_idle();
    EXPECT_EQ(table_object("DEPT"), nullptr);
    QueryObject *sales = table_object("SALES");
    ASSERT_NE(sales, nullptr);
    for (const char *other : {"STAFF", "STAFF2", "NUMS"}) {
        QueryObject *t = table_object(other);
        ASSERT_NE(t, nullptr) << other;
        EXPECT_LE(sales->outer.x, t->outer.x) << other;
        EXPECT_LE(sales->outer.y, t->outer.y) << other;
    }
    const std::vector<std::string> listed = lines_of(slurp(wsobj_ws_table_list_file()));
    ASSERT_FALSE(listed.empty());
    EXPECT_EQ(listed[0], "SALES 1");
    EXPECT_NE(std::find(listed.begin(), listed.end(), "DEPT 0"), listed.end());

    // ---- GUEST may read STAFF but not load into it.
    restart_as("GUEST", "GUEST");
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    const auto guest_sees = wstest::read_full("DISPLAY * FROM STAFF");
    open_transfer("STAFF");
    request(false, false, file);
    EXPECT_EQ(answered_errors(start), std::vector<std::string>{object_message(25)});
    close_transfer();
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM STAFF"), guest_sees);
    restart_as("BRASK", nullptr);
    ASSERT_FALSE(testing::Test::HasFatalFailure());
    EXPECT_EQ(displayed("DISPLAY * FROM STAFF"), staff);

    fs::remove_all(dir);
    stop_program();
}

}  // namespace
