// The Database pane's commands on the test X server against the installed
// interpreter: the real dialogs (database list, configuration, password,
// file name) and message boxes answered as a user would, every statement
// watched on its way to the interpreter.
#include "wstest.h"  // first: gtest before the X headers

#include "dlkit.h"
#include "dlmess.h"
#include "dltestkit.h"
#include "mnbld.h"
#include "mndb.h"
#include "mnmisc.h"
#include "mnquery.h"

#include <Xm/FileSB.h>
#include <Xm/MessageB.h>
#include <Xm/SelectioB.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::vector<std::string> texts()
{
    std::vector<std::string> v;
    for (const qykit::Sent &s : qykit::sent())
        v.push_back(s.text);
    return v;
}

bool sent(const std::string &text)
{
    for (const qykit::Sent &s : qykit::sent())
        if (s.text == text)
            return true;
    return false;
}

// A message box answered when it shows: its text, and whether it showed.
struct Answer {
    std::shared_ptr<vxdl::Pending> pending;
    std::shared_ptr<std::string> text = std::make_shared<std::string>();
    bool shown() const { return pending->ran; }
};

Answer answer(const char *box, unsigned char button, std::chrono::milliseconds bound = 5s)
{
    Answer a;
    auto text = a.text;
    a.pending = vxdl::when_shown(
        box,
        [text, button](Widget w) {
            *text = vxdl::message(w);
            vxdl::press_box(w, button);
        },
        bound);
    return a;
}

const int dialog_ids[] = {4, 24, 25, 26};

class DbCommands : public wstest::Dictionary {
protected:
    std::string install;

    void SetUp() override
    {
        wstest::Dictionary::SetUp();
        wstest::ensure_demo();
        // The table-list files go below an installation directory of the test.
        install = vxtest::temp_dir("mndb-install");
        std::filesystem::create_directories(install + "/etc/tables");
        setenv("QYDIR", install.c_str(), 1);
        vxdl::App &a = vxdl::app();
        dlmain_clear_dialogs();
        dlmess_initialise_error_dialog(&dlmain_dialogs[DL_ERROR]);
        dlmess_initialise_warning_dialog(&dlmain_dialogs[DL_WARNING]);
        dlmess_initialise_confirm_dialog(&dlmain_dialogs[DL_CONFIRM]);
        dlmess_dialog_manage_error(&dlmain_dialogs[DL_ERROR]);
        dialog_manage_warning(&dlmain_dialogs[DL_WARNING]);
        dlmess_dialog_manage_confirm(&dlmain_dialogs[DL_CONFIRM]);
        dlmess_dialog_register_alternate_shell(a.top);
        dlmess_dialog_set_error_mode(1);
        relaxed_confirm = 0;
        dlfile_initialise_file_dialog(&dlmain_dialogs[DL_FILE]);
        dldblst_initialise_database_list_dialog(&dlmain_dialogs[DL_DATABASE_LIST]);
        dldbconf_initialise_database_config_dialog(&dlmain_dialogs[DL_DATABASE_CONFIG]);
        dlpwd_initialise_password_dialog(&dlmain_dialogs[DL_PASSWORD]);
        for (int id : dialog_ids) {
            DialogRecord *rec = &dlmain_dialogs[id];
            ASSERT_EQ(rec->create(rec, a.top), 0) << id;
            mnmisc_install_notify(id);
        }
        mnbld_mn_nlsfd = a.adata.catd;
        mnbld_mn_runmode = 0;
        wsdict_db_open = wsdict_db_exclusive = 0;
        dblist_dval = DbListValue{"", "TALMO", "", 0};
    }
    void TearDown() override
    {
        vxdl::cancel_pending();
        for (int id : {0, 1, 2, 4, 24, 25, 26})
            if (dlmain_dialogs[id].widget)
                dlmain_dialogs[id].destroy(&dlmain_dialogs[id]);
        vxdl::pump_idle();
        if (wsdict_db_open)
            qymgr_qy_query("CLOSE", QY_NOWAIT, QY_ASIS, QY_IGNORE);
        wsdict_db_open = wsdict_db_exclusive = 0;
        relaxed_confirm = 0;
        wstest::Dictionary::TearDown();
        unsetenv("QYDIR");
        std::filesystem::remove_all(install);
    }
    static DialogRecord *rec(int id) { return &dlmain_dialogs[id]; }
    static bool shown(int id) { return rec(id)->widget && XtIsManaged(rec(id)->widget); }
    static void press(int id, unsigned char which) { vxdl::press(dl_box_button(rec(id)->widget, which)); }
    static void press_ok(int id) { press(id, XmDIALOG_OK_BUTTON); }
    // The database dialog filled through its value, shown by `command`.
    void database_dialog(void (*command)(Widget), const std::string &name, const std::string &location, int mode)
    {
        dl_copy(dblist_dval.name, name);
        dl_copy(dblist_dval.location, location);
        dblist_dval.mode = mode;
        command(nullptr);
        ASSERT_TRUE(shown(DL_DATABASE_LIST));
    }
    // Types a password into the password dialog and presses its OK.
    void type_password(const char *password)
    {
        ASSERT_TRUE(shown(DL_PASSWORD));
        Widget text = XmSelectionBoxGetChild(rec(DL_PASSWORD)->widget, XmDIALOG_TEXT);
        ASSERT_TRUE(vxdl::wait_viewable(text));
        vxdl::type(text, password);
        press_ok(DL_PASSWORD);
    }
    std::string scratch_name(const char *tag)
    {
        char n[16];
        snprintf(n, sizeof n, "%s%04X", tag, static_cast<unsigned>(getpid()) & 0xffffu);
        return n;
    }
    // A database of our own with DEMO's contents: made by the interpreter
    // (registered and dropped like any other), its file replaced by DEMO's.
    // Other clients may hold DEMO open at any moment; an exclusive open
    // needs a database no one else uses.
    std::string demo_copy(const char *tag)
    {
        namespace fs = std::filesystem;
        std::string name = scratch_name(tag);
        std::string where = vxtest::temp_dir("mndb-copy");
        scratch_dirs.push_back(where);
        qymgr_qy_query(("CREATE DATABASE " + name + " ON '" + where + "'").c_str(), QY_WAIT, QY_ASIS, QY_REPORT);
        EXPECT_TRUE(qymgr_qy_ok()) << name;
        scratch = name;  // dropped at the end
        const fs::path demo = fs::path(vxtest::install_dir()) / "server" / "DEMO";
        const fs::path copy = fs::path(where) / name;
        for (const char *f : {"doz.sqlite-wal", "doz.sqlite-shm"})
            fs::remove(copy / f);
        fs::copy_file(demo / "doz.sqlite", copy / "doz.sqlite", fs::copy_options::overwrite_existing);
        if (fs::exists(demo / "doz.sqlite-wal"))
            fs::copy_file(demo / "doz.sqlite-wal", copy / "doz.sqlite-wal", fs::copy_options::overwrite_existing);
        return name;
    }
};

// The Open command lists the interpreter's databases, and the file they
// came in is gone once the dialog shows them: none in the temporary
// folder, none in the server directory.
TEST_F(DbCommands, TheDatabaseListLeavesNoFile)
{
    namespace fs = std::filesystem;
    const std::string tmp = vxtest::temp_dir("mndb-tmp");
    setenv("TMPDIR", tmp.c_str(), 1);
    start("BRASK");
    auto dumps = [&] {
        std::vector<std::string> found;
        for (const std::string &d : {tmp, vxtest::install_dir() + "/server"})
            for (const auto &e : fs::directory_iterator(d))
                if (e.path().filename().string().rfind(".dump", 0) == 0)
                    found.push_back(e.path());
        return found;
    };
    for (int round = 0; round < 2; round++) {
        database_dialog(mndb_mn_open_database, "", "", 0);
        Widget list = XmSelectionBoxGetChild(rec(DL_DATABASE_LIST)->widget, XmDIALOG_LIST);
        XmStringTable items = nullptr;
        int count = 0;
        XtVaGetValues(list, XmNitems, &items, XmNitemCount, &count, nullptr);
        bool demo = false;
        for (int i = 0; i < count; i++) {
            char *text = static_cast<char *>(
                XmStringUnparse(items[i], nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0, XmOUTPUT_ALL));
            demo |= text && std::string(text).rfind("DEMO ", 0) == 0;
            XtFree(text);
        }
        EXPECT_TRUE(demo) << count << " items, round " << round;
        EXPECT_EQ(dumps(), std::vector<std::string>{}) << "round " << round;
        press(DL_DATABASE_LIST, XmDIALOG_CANCEL_BUTTON);
        EXPECT_FALSE(shown(DL_DATABASE_LIST));
    }
    unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

TEST_F(DbCommands, OpenAsTheBuiltInUserThenExclusivelyAndWriteTheSchema)
{
    start("BRASK");
    database_dialog(mndb_mn_open_database, "DEMO", "", 0);
    qykit::sent().clear();
    press_ok(DL_DATABASE_LIST);
    std::vector<std::string> t = texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "SET %PASS 'BRASK'");
    EXPECT_EQ(t[1], "OPEN DEMO ");
    EXPECT_FALSE(shown(DL_DATABASE_LIST));
    EXPECT_FALSE(shown(DL_PASSWORD));  // the built-in user is never asked
    EXPECT_EQ(wsdict_db_open, 1);
    EXPECT_EQ(wsdict_db_exclusive, 0);

    // Closing the open database is asked even when confirmation is relaxed.
    const std::string own = demo_copy("MX");
    relaxed_confirm = 1;
    database_dialog(mndb_mn_open_database, own, "", 1);
    qykit::sent().clear();
    Answer close = answer("confirm", XmDIALOG_OK_BUTTON);
    press_ok(DL_DATABASE_LIST);
    EXPECT_TRUE(close.shown());
    EXPECT_EQ(*close.text, "Close database DEMO?");
    t = texts();
    ASSERT_GE(t.size(), 3u);
    EXPECT_EQ(t[0], "CLOSE");
    EXPECT_EQ(t[1], "SET %PASS 'BRASK'");
    EXPECT_EQ(t[2], "OPEN " + own + " EXCLUSIVE");
    EXPECT_EQ(wsdict_db_exclusive, 1);
    EXPECT_FALSE(shown(DL_PASSWORD));

    // The schema goes to the file named in the file dialog.
    std::string dir = vxtest::temp_dir("mndb-schema");
    struct Case {
        std::string path;
        bool written;
    } cases[] = {{dir + "/demo.schema", true}, {dir + "/no/such/dir/demo.schema", false}};
    for (const Case &c : cases) {
        mndb_mn_schema_database(nullptr);
        ASSERT_TRUE(shown(DL_FILE));
        vxdl::set_text(XmFileSelectionBoxGetChild(rec(DL_FILE)->widget, XmDIALOG_TEXT), c.path.c_str());
        Answer error = answer("error", XmDIALOG_OK_BUTTON, c.written ? 300ms : 5s);
        press_ok(DL_FILE);
        vxdl::cancel_pending();
        EXPECT_EQ(error.shown(), !c.written) << c.path;
        if (c.written) {
            std::ifstream in(c.path);
            std::stringstream s;
            s << in.rdbuf();
            EXPECT_NE(s.str().find("SALES"), std::string::npos) << s.str().substr(0, 400);
        } else {
            EXPECT_EQ(error.text->find("Cannot write the schema to the file:"), 0u) << *error.text;
            EXPECT_NE(error.text->find(c.path), std::string::npos) << *error.text;
        }
        if (shown(DL_FILE))
            press(DL_FILE, XmDIALOG_CANCEL_BUTTON);
    }

    // In a folder others write into (a sticky one like /tmp) a link another
    // account (nobody, when the test is root) planted under the name,
    // towards a file of the user's or dangling, is neither written through
    // nor replaced, and the box names it and its owner.  A link of the
    // user's own is the user's word: written through.
    const std::string sticky = dir + "/sticky", victim = dir + "/private", made = dir + "/made";
    std::filesystem::create_directory(sticky);
    ASSERT_EQ(chmod(sticky.c_str(), 01777), 0);
    std::ofstream(victim) << "kept\n";
    const passwd *nobody = getuid() == 0 ? getpwnam("nobody") : nullptr;
    const std::string towards[] = {victim, made};
    for (const std::string &target : towards) {
        if (!nobody)
            break;
        SCOPED_TRACE(target);
        const std::string link = sticky + "/" + std::filesystem::path(target).filename().string() + ".schema";
        std::filesystem::create_symlink(target, link);
        if (nobody) {
            ASSERT_EQ(lchown(link.c_str(), nobody->pw_uid, nobody->pw_gid), 0);
        }
        mndb_mn_schema_database(nullptr);
        ASSERT_TRUE(shown(DL_FILE));
        vxdl::set_text(XmFileSelectionBoxGetChild(rec(DL_FILE)->widget, XmDIALOG_TEXT), link.c_str());
        Answer error = answer("error", XmDIALOG_OK_BUTTON, 5s);
        press_ok(DL_FILE);
        vxdl::cancel_pending();
        EXPECT_TRUE(error.shown());
        EXPECT_NE(error.text->find(link), std::string::npos) << *error.text;
        EXPECT_NE(error.text->find("symbolic link the account nobody made"), std::string::npos) << *error.text;
        EXPECT_EQ(vxtest::read_file(victim), "kept\n");
        EXPECT_FALSE(std::filesystem::exists(made));
        EXPECT_TRUE(std::filesystem::is_symlink(link));
        if (shown(DL_FILE))
            press(DL_FILE, XmDIALOG_CANCEL_BUTTON);
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(sticky), {}), nobody ? 2 : 0) << "a temporary left behind";
}

TEST_F(DbCommands, OpenAsAnotherUserAsksThePassword)
{
    start("GUEST");
    // A wrong password: the interpreter's refusal is shown, nothing is open.
    database_dialog(mndb_mn_open_database, "DEMO", "", 0);
    press_ok(DL_DATABASE_LIST);
    qykit::boxes().clear();
    qykit::sent().clear();
    type_password("WRONG");
    EXPECT_EQ(texts(), (std::vector<std::string>{"SET %PASS 'WRONG'", "OPEN DEMO "}));
    EXPECT_EQ(qykit::boxes().size(), 1u);
    EXPECT_EQ(wsdict_db_open, 0);
    EXPECT_FALSE(shown(DL_PASSWORD));

    database_dialog(mndb_mn_open_database, "DEMO", "", 0);
    press_ok(DL_DATABASE_LIST);
    qykit::sent().clear();
    type_password("GUEST");
    std::vector<std::string> t = texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "SET %PASS 'GUEST'");
    EXPECT_EQ(t[1], "OPEN DEMO ");
    EXPECT_EQ(wsdict_db_open, 1);
    EXPECT_STREQ(wsdict_dictionary->user, "GUEST");
}

TEST_F(DbCommands, BuildGiveTablesAndDrop)
{
    start("BRASK");
    relaxed_confirm = 1;
    std::string name = scratch_name("BD");
    std::string where = vxtest::temp_dir("mndb-build");
    scratch_dirs.push_back(where);
    database_dialog(mndb_mn_build_database, name, where, 0);
    qykit::sent().clear();
    Answer build = answer("confirm", XmDIALOG_OK_BUTTON, 300ms);
    press_ok(DL_DATABASE_LIST);
    vxdl::cancel_pending();
    EXPECT_FALSE(build.shown());  // skipped under relaxed confirmation
    std::vector<std::string> t = texts();
    ASSERT_GE(t.size(), 2u);
    EXPECT_EQ(t[0], "CREATE DATABASE " + name + " ON '" + where + "'");
    EXPECT_EQ(t[1], "OPEN " + name + " EXCLUSIVE");
    scratch = name;
    ASSERT_EQ(wsdict_db_open, 1);
    EXPECT_EQ(wsdict_db_exclusive, 1);

    ok("CREATE ITEM A AS LONG(4)");
    ok("CREATE T1[10] AS A PRIMARY");
    ok("CREATE T2[10] AS A");
    mnqview_mn_reread_dictionary(nullptr);  // no box without a widget
    const std::string list = install + "/etc/tables/" + name + ".BRASK";
    EXPECT_EQ(access(list.c_str(), F_OK), 0) << list;

    // Dropping is asked even when confirmation is relaxed.
    qykit::sent().clear();
    Answer drop = answer("confirm", XmDIALOG_OK_BUTTON);
    mndb_mn_drop_database(nullptr);
    EXPECT_TRUE(drop.shown());
    EXPECT_EQ(*drop.text, "Drop database " + name + " with all its tables? This cannot be undone.");
    EXPECT_EQ(texts(), (std::vector<std::string>{"DROP T1", "DROP T2", "CLOSE", "DROP DATABASE " + name}));
    EXPECT_EQ(wsdict_db_open, 0);
    EXPECT_EQ(wsdict_db_exclusive, 0);
    EXPECT_NE(access(list.c_str(), F_OK), 0);  // the users' table lists go with it
    // It is gone: opening it again fails.
    qymgr_qy_query(("OPEN " + name).c_str(), QY_NOWAIT, QY_ASIS, QY_IGNORE);
    EXPECT_FALSE(qymgr_qy_ok());
    scratch.clear();
}

TEST_F(DbCommands, ConfigureShowsTheValuesAndClosesHoweverTheDialogGoes)
{
    start("BRASK");
    make_scratch("CF");
    ok("CLOSE");
    const std::string where = scratch_dirs.back();
    auto configure = [&] {
        database_dialog(mndb_mn_configure_database, scratch, where, 0);
        press_ok(DL_DATABASE_LIST);
        ASSERT_TRUE(shown(DL_DATABASE_CONFIG));
    };
    Widget mem = nullptr;
    auto close_sent_alone = [&] {
        ASSERT_EQ(qykit::sent().size(), 1u);
        EXPECT_EQ(qykit::sent()[0].text, "CLOSE");
        EXPECT_EQ(qykit::sent()[0].modes, qymgr_mode_word(QY_NOWAIT, QY_ASIS, -1));
    };

    // Cancel and the window manager's close each end the exclusive open.
    configure();
    mem = vxdl::at(rec(DL_DATABASE_CONFIG)->widget, "form1/frame1/form2/memT");
    ASSERT_NE(mem, nullptr);
    EXPECT_GT(dbconfig_dval.field[DBC_MEM], 0);
    EXPECT_EQ(vxdl::text(mem), std::to_string(dbconfig_dval.field[DBC_MEM]));
    qykit::sent().clear();
    press(DL_DATABASE_CONFIG, XmDIALOG_CANCEL_BUTTON);
    EXPECT_FALSE(shown(DL_DATABASE_CONFIG));
    close_sent_alone();

    configure();
    qykit::sent().clear();
    vxdl::wm_close(rec(DL_DATABASE_CONFIG)->widget);
    vxdl::pump_until([] { return !qykit::sent().empty(); });
    close_sent_alone();
    EXPECT_EQ(wsdict_db_open, 0);

    // OK configures; the next Configure shows the new value.
    configure();
    int memory = dbconfig_dval.field[DBC_MEM] + 256;
    vxdl::set_text(mem, std::to_string(memory).c_str());
    qykit::sent().clear();
    press_ok(DL_DATABASE_CONFIG);
    EXPECT_TRUE(sent("CLOSE"));
    bool configured = false;
    for (const std::string &s : texts())
        configured |= s.rfind("CONFIGURE DATABASE " + scratch + " SET %MEMSIZE " + std::to_string(memory), 0) == 0;
    EXPECT_TRUE(configured) << ::testing::PrintToString(texts());
    configure();
    EXPECT_EQ(vxdl::text(mem), std::to_string(memory));
    qykit::sent().clear();
    press(DL_DATABASE_CONFIG, XmDIALOG_CANCEL_BUTTON);
    close_sent_alone();
}

TEST_F(DbCommands, ChangePasswordAsksTwiceAndSendsOnlyEqualTexts)
{
    start("BRASK");
    make_scratch("PW");
    ok("CREATE USER ALICE, 'OLD' WITH 'DBA'");
    ok("CLOSE");
    qymgr_qy_term();
    start("ALICE");
    const std::string name = scratch;
    ok("SET %PASS 'OLD'");
    ok("OPEN " + name);
    wsdict_ws_read_dictionary(name.c_str());
    wsdict_db_open = 1;

    struct Case {
        const char *first, *second;
        bool changed;
    } cases[] = {{"NEW1", "NEW2", false}, {"NEW1", "NEW1", true}};
    for (const Case &c : cases) {
        mndb_mn_password_database(nullptr);
        Answer again = answer("warning", XmDIALOG_OK_BUTTON);
        type_password(c.first);
        EXPECT_TRUE(again.shown());
        EXPECT_EQ(*again.text, "Type the new password once more");
        EXPECT_TRUE(shown(DL_PASSWORD));  // it stays up for the second text
        qykit::sent().clear();
        Answer differ = answer("error", XmDIALOG_OK_BUTTON, c.changed ? 300ms : 5s);
        type_password(c.second);
        vxdl::cancel_pending();
        EXPECT_FALSE(shown(DL_PASSWORD));
        EXPECT_EQ(differ.shown(), !c.changed) << c.second;
        if (c.changed)
            EXPECT_EQ(texts(), (std::vector<std::string>{std::string("SET %PASS '") + c.second + "'"}));
        else
            EXPECT_TRUE(texts().empty());
    }

    // The next open needs the new password.
    ok("CLOSE");
    wsdict_db_open = 0;
    qykit::boxes().clear();
    EXPECT_EQ(mndb_mn_open_db(name.c_str(), "", "OLD", 0), nullptr);
    EXPECT_EQ(mndb_mn_open_db(name.c_str(), "", "NEW1", 0), name);
    EXPECT_EQ(wsdict_db_open, 1);
    // The owner drops the scratch database at the end.
    ok("CLOSE");
    wsdict_db_open = 0;
    qymgr_qy_term();
    start("BRASK");
}

// A schema file name longer than the file dialog keeps (255 bytes), typed
// as a user types it, is refused with a box that gives both lengths: no
// file is written, under the name or under its first 255 characters, and
// the dialog stays for the name to be mended.  A name of 255 is kept
// whole.  The same for the database's schema and the query's.
TEST_F(DbCommands, SchemaFileNameLongerThanKeptIsRefused)
{
    namespace fs = std::filesystem;
    const std::string dir = vxtest::temp_dir("mndb-longname");
    // A path of `length` bytes in `dir`, ending by `tag` (its file part is
    // under the system's 255).
    auto path_of = [&](size_t length, char tag) { return dir + "/" + std::string(length - dir.size() - 2, 'n') + tag; };
    const struct {
        const char *command;
        void (*show)(Widget);
    } commands[] = {{"Database, Schema", mndb_mn_schema_database}, {"Query, Query schema", mnquery_mn_write_query_schema}};
    const size_t lengths[] = {256, 271};
    for (const auto &c : commands) {
        SCOPED_TRACE(c.command);
        c.show(nullptr);
        ASSERT_TRUE(shown(DL_FILE));
        Widget text = XmFileSelectionBoxGetChild(rec(DL_FILE)->widget, XmDIALOG_TEXT);
        Widget ok = dl_box_button(rec(DL_FILE)->widget, XmDIALOG_OK_BUTTON);
        for (size_t length : lengths) {
            SCOPED_TRACE(length);
            const std::string path = path_of(length, 'L');
            ASSERT_EQ(path.size(), length);
            vxdl::retype(text, path);
            ASSERT_EQ(vxdl::text(text), path);
            Answer error = answer("error", XmDIALOG_OK_BUTTON);
            vxdl::click(ok);
            EXPECT_TRUE(vxdl::pump_until([&] { return error.shown(); })) << "no box";
            vxdl::cancel_pending();
            EXPECT_TRUE(vxdl::shows_text(*error.text, "The file name cannot be used:\n" + path + "\nIt is " +
                                                          std::to_string(length) +
                                                          " characters long: at most 255 can be used."))
                << *error.text;
            EXPECT_TRUE(shown(DL_FILE)) << "the dialog stays for the name to be mended";
            EXPECT_FALSE(fs::exists(path));
            EXPECT_FALSE(fs::exists(path.substr(0, 255))) << "written under the name cut short";
        }
        // Mended to the longest name kept: written under it, the dialog gone.
        const std::string kept = path_of(255, c.show == mndb_mn_schema_database ? 'D' : 'Q');
        vxdl::retype(text, kept);
        vxdl::click(ok);
        EXPECT_TRUE(vxdl::pump_until([&] { return !shown(DL_FILE); })) << "the dialog stays";
        EXPECT_TRUE(fs::is_regular_file(kept)) << kept;
        if (shown(DL_FILE))
            press(DL_FILE, XmDIALOG_CANCEL_BUTTON);
    }
    std::vector<std::string> files;
    for (const auto &e : fs::directory_iterator(dir))
        files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{path_of(255, 'D'), path_of(255, 'Q')})) << "the two schemas alone";
}

}  // namespace
