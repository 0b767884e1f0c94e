// Query checks against the installed interpreter: the exact statements and
// modes each check and question sends, the verdicts the interpreter gives,
// the database and dictionary configuration, and the user commands (shell,
// TSL through a stand-in, DOZ text) with their reread answer.

#include "qykit.h"

#include "qychk.h"
#include "qysched.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace {

// Reads the whole file into a string. A path that cannot be opened gives an empty string, so a
// /proc entry that vanishes mid-scan is simply skipped by the rfind check below.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A client directory of the installed tree whose bin/tsl is the stand-in.
const std::string &client_dir()
{
    // Built once per process and shared by every Checks test, because the static keeps the
    // directory after the first call.
    static std::string dir;
    if (dir.empty()) {
        dir = vxtest::temp_dir("qychk-client");
        namespace fs = std::filesystem;
        // Every top-level entry of the installed tree except bin is linked in, so the client sees
        // the installed files. Its bin holds only tsl, which points at the program TSLSTUB names.
        for (const fs::directory_entry &e : fs::directory_iterator(vxtest::install_dir()))
            if (e.path().filename() != "bin")
                fs::create_directory_symlink(e.path(), dir + "/" + e.path().filename().string());
        fs::create_directories(dir + "/bin");
        fs::create_symlink(TSLSTUB, dir + "/bin/tsl");
    }
    return dir;
}

// Builds the mode word the manager attaches to a text, with the third part 0, so expected modes
// compare directly with qykit::Sent::modes.
int modes_of(int exec, int buffer) { return static_cast<int>(qymgr_mode_word(exec, buffer, 0)); }

// Each test starts its own interpreter as BRASK. `scratch` stays empty unless the test made a
// database, and TearDown uses that to decide whether to close and drop.
class Checks : public qykit::Manager {
protected:
    std::string scratch, where;

    void SetUp() override
    {
        qykit::Manager::SetUp();
        // Set before start_own, so the interpreter and any command program started from this
        // process inherit the client directory with its bin/tsl.
        setenv("DOZ_CLIENT_DIR", client_dir().c_str(), 1);
        ad.user_name = const_cast<char *>("BRASK");
        start_own();
    }
    void TearDown() override
    {
        // CLOSE and DROP go with QY_IGNORE, so a teardown after a test that already closed the
        // database raises no report.
        if (!scratch.empty()) {
            qymgr_qy_query("CLOSE", QY_NOWAIT, QY_ASIS, QY_IGNORE);
            qymgr_qy_query(("DROP DATABASE " + scratch).c_str(), QY_NOWAIT, QY_ASIS, QY_IGNORE);
            std::filesystem::remove_all(where);
        }
        // The TSL test installs a menu hook. Clearing it here keeps later tests from pushing into
        // menus_seen.
        qychk_set_menu_hook(nullptr);
        qykit::Manager::TearDown();
    }
    // A failing ASSERT here returns only from this helper, so the calling test keeps running after
    // the failure is recorded.
    void ok(const std::string &text)
    {
        qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_ASIS, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_ok()) << text;
    }
    void make_scratch()
    {
        char n[16];
        // 'C' plus the low 20 bits of the pid as five hex digits. For example, pid 1234567 is
        // 0x12D687, which masks to 0x2D687 and gives "C2D687".
        snprintf(n, sizeof n, "C%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        scratch = n;
        where = vxtest::temp_dir("qychk");
        ok("CREATE DATABASE " + scratch + " ON '" + where + "'");
        ok("OPEN " + scratch + " EXCLUSIVE");
    }
    // A small STAFF, as the checks need its columns.
    void make_staff()
    {
        // One row goes in via FROMVAR, the view the start-up defines over %USERS for the current
        // user. Clearing sent() afterwards leaves only the texts the test itself causes.
        make_scratch();
        ok("CREATE ITEM EMPNO AS LONG(6)");
        ok("CREATE ITEM DEPTNO AS SHORT(4)");
        ok("CREATE ITEM SALARY AS REAL(10,2)");
        ok("CREATE STAFF[50] AS EMPNO PRIMARY,DEPTNO ,SALARY NULL");
        ok("SELECT 1 AS EMPNO,10 AS DEPTNO,100.0 AS SALARY FROMVAR TO STAFF");
        qykit::sent().clear();
    }
};

TEST_F(Checks, EachCheckAndQuestionSendsItsStatementInItsModes)
{
    // `exec` and `buffer` are checked only against texts that do not begin with DEFINE or
    // UNDEFINE.
    struct Case {
        std::function<void()> call;
        std::vector<std::string> texts;
        int exec, buffer;  // of the one text that is not a DEFINE/UNDEFINE
    } cases[] = {
        {[] { qychk_qy_check_expression("SALARY*2"); }, {"PRINT SALARY*2"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_sort("STAFF.AGE DESC, T.X"); },
         {"DISPLAY NULL FROM %USERS SEQUENCE BY AGE DESC, X"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_join("S.DEPTNO=D.DEPTNO"); }, {"DISPLAY NULL FROM %USERS,%PRIVS JOIN DEPTNO=DEPTNO"},
         QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_group("DEPTNO"); }, {"GROUP %USERS BY DEPTNO"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_group("STAFF.DEPTNO"); }, {"GROUP %USERS BY DEPTNO"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_expression("STAFF.SALARY*2"); }, {"PRINT SALARY*2"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_condition("STAFF.AGE>1.5"); }, {"DISPLAY NULL FROM %USERS WHERE AGE>1.5"}, QY_NOEVAL,
         QY_ASIS},
        {[] { qy_check_restriction("STAFF", "STAFF.DEPTNO=10"); }, {"DISPLAY NULL FROM STAFF WHERE DEPTNO=10"},
         QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_reserved("NAME"); }, {"PRINT NAME()"}, QY_NOEVAL, QY_ASIS},
        {[] { qy_check_reserved_col("NAME"); }, {"PRINT NAME()"}, QY_NOEVAL, QY_ASIS},
        {[] { qychk_qy_check_statistic("MEAN(@)*2"); }, {"DEFINE @ %TEST", "PRINT MEAN(@)*2", "UNDEFINE @"},
         QY_NOEVAL, QY_ASIS},
        {[] { qychk_table_rows("rslt1"); },
         {"DISPLAY SYSINFO(%DLOC,%DNAME,'SIZE') FROM %RELATNS \t\t\tWHERE %RNAME=RESULT()+'1'"}, QY_NOWAIT,
         QY_SIMPLE},
        {[] { qychk_table_rows("staff"); },
         {"DISPLAY SYSINFO(%DLOC,%DNAME,'SIZE') FROM %RELATNS \t\t\tWHERE %RNAME='STAFF'"}, QY_NOWAIT, QY_SIMPLE},
        {[] { qychk_result_exists(); }, {"DISPLAY %RNAME FROM %RELATNS WHERE %RNAME=RESULT()"}, QY_NOWAIT,
         QY_SIMPLE},
        {[] { qychk_privs_exist("O'B"); }, {"DISPLAY %RNAME FROM %PRIVS WHERE %RNAME='O''B'"}, QY_NOWAIT, QY_SIMPLE},
        {[] {
             // Sizes match those the verdict test uses for the same call.
             char u[31], d[9];
             qychk_qy_get_user_and_db_names(u, d);
         },
         {"PRINT sysuser(), dbname()"}, QY_NOWAIT, QY_SIMPLE},
        {[] { qychk_qy_configure_database("DB", 100, 200, 1, 40); },
         {"CONFIGURE DATABASE DB SET %MEMSIZE 100 \t\t  SET %DEFPOSTSIZE 200 SET %FILELOCKS FALSE \t\t  SET "
          "%MAXFILES 40"},
         QY_NOWAIT, QY_ASIS},
    };
    // sent() is cleared per case, so `texts` holds exactly that call's statements in order.
    for (Case &c : cases) {
        qykit::sent().clear();
        c.call();
        std::vector<std::string> texts;
        for (const qykit::Sent &s : qykit::sent()) {
            texts.push_back(s.text);
            // rfind(x, 0) == 0 is a prefix test. "UNDEFINE" does not begin with "DEFINE", so both
            // prefixes are needed.
            if (s.text.rfind("DEFINE", 0) != 0 && s.text.rfind("UNDEFINE", 0) != 0) {
                EXPECT_EQ(static_cast<int>(s.modes), modes_of(c.exec, c.buffer)) << s.text;
            }
        }
        EXPECT_EQ(texts, c.texts);
    }
    // The question's text was not changed by the upper-casing.
    std::string name = "rslt1";
    // A std::string's buffer is passed. If the upper-casing that produced 'STAFF' above had worked
    // in place, "rslt1" would come back changed.
    qychk_table_rows(name.c_str());
    EXPECT_EQ(name, "rslt1");
}

TEST_F(Checks, TheInterpreterGivesTheVerdicts)
{
    // The verdicts run against a real STAFF with one row.
    make_staff();
    struct Case {
        const char *what;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"expression naming a column", [] { return qychk_qy_check_expression("SALARY*2"); }, 1},
        {"expression with a type error", [] { return qychk_qy_check_expression("'A'+1"); }, 0},
        {"expression with a syntax error", [] { return qychk_qy_check_expression("1+"); }, 0},
        {"sort on columns", [] { return qychk_qy_check_sort("STAFF.DEPTNO DESC, SALARY"); }, 1},
        {"sort with a bad word", [] { return qychk_qy_check_sort("DEPTNO SIDEWAYS"); }, 0},
        {"join of columns", [] { return qychk_qy_check_join("STAFF.DEPTNO=DEPT.DEPTNO"); }, 1},
        {"group by a column", [] { return qychk_qy_check_group("DEPTNO"); }, 1},
        {"group by a qualified column", [] { return qychk_qy_check_group("STAFF.DEPTNO"); }, 1},
        {"expression naming a qualified column", [] { return qychk_qy_check_expression("STAFF.SALARY*2"); }, 1},
        {"statistic of a qualified column", [] { return qychk_qy_check_statistic("STAFF.SALARY"); }, 1},
        {"condition", [] { return qychk_qy_check_condition("SALARY>10 AND DEPTNO=10"); }, 1},
        {"statistic over the stand-in array", [] { return qychk_qy_check_statistic("MEAN(@)*2"); }, 1},
        {"statistic with a type error", [] { return qychk_qy_check_statistic("MEAN(@)+'A'"); }, 0},
        {"restriction on STAFF", [] { return qy_check_restriction("STAFF", "DEPTNO=10"); }, 1},
        {"restriction on an unknown column", [] { return qy_check_restriction("STAFF", "NOPE=10"); }, 0},
        {"FROM as a table", [] { return qychk_qy_check_reserved("FROM"); }, 0},
        {"FROM as a column is reserved", [] { return qy_check_reserved_col("FROM"); }, 1},
        {"SYSDATE as a table", [] { return qychk_qy_check_reserved("SYSDATE"); }, 1},
        {"SYSDATE as a column is reserved", [] { return qy_check_reserved_col("SYSDATE"); }, 1},
        {"NAME as a table", [] { return qychk_qy_check_reserved("NAME"); }, 1},
        {"NAME as a column", [] { return qy_check_reserved_col("NAME"); }, 0},
        {"rows of STAFF", [] { return qychk_table_rows("staff"); }, 1},
        {"rows of an unknown table", [] { return qychk_table_rows("NOSUCH"); }, -1},
        {"STAFF holds data", [] { return qychk_table_has_data("STAFF"); }, 1},
        {"privileges of STAFF", [] { return qychk_privs_exist("STAFF"); }, 1},
        {"privileges of nothing", [] { return qychk_privs_exist("NOSUCH"); }, 0},
        {"no result table yet", [] { return qychk_result_exists(); }, 0},
    };
    // Each verdict is compared with its case description, so a failure names the check.
    for (Case &c : cases)
        EXPECT_EQ(c.call(), c.expected) << c.what;
    // The checks that report did so; the others stayed silent.
    EXPECT_EQ(qykit::boxes().size(), 1u) << "the unknown column of the restriction";

    // SELECT makes a result table, turning result_exists from 0 to 1. RSLT then holds STAFF's
    // single row, hence 1.
    ok("SELECT SALARY FROM STAFF");
    EXPECT_TRUE(qychk_result_exists());
    EXPECT_EQ(qychk_table_rows("RSLT"), 1);
    char user[31], db[9];
    qychk_qy_get_user_and_db_names(user, db);
    EXPECT_STREQ(user, "BRASK");
    // Compares a char array with std::string through std::string's operator==.
    EXPECT_EQ(db, scratch);

    // A question that fails never reads what the last query left.
    ok("PRINT 77");
    // PRINT 77 leaves an answer in the buffer. An unknown table must still give -1, not 77.
    EXPECT_EQ(qychk_table_rows("GONE"), -1);
}

TEST_F(Checks, ConfigurationIsReadWrittenAndReadBack)
{
    make_scratch();
    // Outputs are preset to -1 so that any slot the read leaves unwritten fails the checks below.
    int mem = -1, post = -1, locks_off = -1, limits[8], idx[6];
    std::fill(limits, limits + 8, -1);
    std::fill(idx, idx + 6, -1);
    EXPECT_EQ(qychk_qy_get_config(scratch.c_str(), &mem, &post, &locks_off, limits, idx), 1);
    EXPECT_GT(mem, 0);
    EXPECT_NE(locks_off, -1);
    for (int l : limits)
        EXPECT_GT(l, 0);
    for (int i : idx)
        EXPECT_TRUE(i == 0 || i == 1);

    // Seven sizes and six wishes. sizes[0], [1], [2] and [6] are read back in limits slots 1, 2, 3
    // and 7, for example 300 becomes limits2[1].
    const int sizes[7] = {300, 400, 500, 60, 70, 80, 900};
    const int wishes[6] = {1, 0, 1, 0, 1, 0};
    qychk_qy_configure_dictionary(sizes, wishes);
    int idx2[6];
    int limits2[8];
    qychk_qy_get_config(scratch.c_str(), &mem, &post, &locks_off, limits2, idx2);
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(idx2[i], wishes[i]) << i;
    EXPECT_EQ(limits2[1], 300) << "relations";
    EXPECT_EQ(limits2[2], 400) << "items";
    EXPECT_EQ(limits2[3], 500) << "columns";
    EXPECT_EQ(limits2[7], 900) << "privileges";

    // The database is closed while it is configured and reopened so the new values are read back.
    ok("CLOSE");
    // 2048 and 16 come back as mem and post. The fourth argument 1 sends "%FILELOCKS FALSE" and
    // reads back as locks_off 1.
    qychk_qy_configure_database(scratch.c_str(), 2048, 16, 1, 64);
    EXPECT_TRUE(qymgr_qy_ok());
    ok("OPEN " + scratch + " EXCLUSIVE");
    qychk_qy_get_config(scratch.c_str(), &mem, &post, &locks_off, limits2, idx2);
    EXPECT_EQ(mem, 2048);
    EXPECT_EQ(post, 16);
    EXPECT_EQ(locks_off, 1);
    EXPECT_EQ(qykit::boxes().size(), 0u);

    // With no database open the read fails, and says so.
    ok("CLOSE");
    // With no database open the read returns 0 and raises one box, which is cleared here.
    EXPECT_EQ(qychk_qy_get_config(scratch.c_str(), &mem, &post, &locks_off, limits2, idx2), 0);
    qykit::boxes().clear();
}

// ---- commands ------------------------------------------------------------------------

bool zombie_children()
{
    // Looks for a zombie whose parent is this process, which shows that a child was never waited
    // for.
    DIR *d = opendir("/proc");
    bool found = false;
    // If /proc cannot be opened, the loop never runs and the answer is false.
    while (dirent *e = d ? readdir(d) : nullptr) {
        std::string stat = slurp(std::string("/proc/") + e->d_name + "/stat");
        // A stat line is "pid (comm) state ppid ...". comm may hold blanks or ')', so parsing
        // starts after the last ')'.
        size_t close = stat.rfind(')');
        if (close == std::string::npos)
            continue;
        char state = 0;
        int ppid = 0;
        if (sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == getpid() && state == 'Z')
            found = true;
    }
    if (d)
        closedir(d);
    return found;
}

// Function-local statics, so the records outlive the hook calls made from inside the manager.
std::vector<int> &modes_seen()
{
    static std::vector<int> v;
    return v;
}
// Starts at 0 and persists across tests in this process. The TSL test expects it to be back at 0
// afterwards.
int mode_now = 0;
int get_mode() { return mode_now; }
void set_mode(int m)
{
    mode_now = m;
    modes_seen().push_back(m);
}
// Installs no stop procedure and returns none.
QyStopProc no_stop(QyStopProc) { return nullptr; }
std::vector<int> &menus_seen()
{
    static std::vector<int> v;
    return v;
}
// Records each menu switch, 0 for off and 1 for on.
void menu(int on) { menus_seen().push_back(on); }

TEST_F(Checks, DozCommandsAnswerWhetherToRereadAndEmptyOnesNothing)
{
    // A blank command returns 0 and sends nothing, not even the %VXREREAD reset.
    EXPECT_EQ(qychk_qy_run_command("   ", "T", "C"), 0);
    EXPECT_TRUE(qykit::sent().empty());
    // The surrounding blanks are trimmed. Each command is framed by resetting %VXREREAD to FALSE
    // and printing it afterwards, and TRUE here gives 1.
    EXPECT_EQ(qychk_qy_run_command(" CREATE VAR %VXREREAD TRUE ", nullptr, nullptr), 1);
    EXPECT_EQ(qychk_qy_run_command("PRINT 1", nullptr, nullptr), 0);
    std::vector<std::string> texts;
    for (const qykit::Sent &s : qykit::sent())
        texts.push_back(s.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"CREATE VAR %VXREREAD FALSE", "CREATE VAR %VXREREAD TRUE",
                                               "PRINT %VXREREAD", "CREATE VAR %VXREREAD FALSE", "PRINT 1",
                                               "PRINT %VXREREAD"}));
    // sent()[1] is the user's own statement, which goes out in QY_BGROUND with a QY_FULL buffer.
    EXPECT_EQ(qykit::sent()[1].modes, static_cast<uint32_t>(modes_of(QY_BGROUND, QY_FULL)));
    // A text too long for a statement is never sent.
    EXPECT_EQ(qychk_qy_run_command(("PRINT " + std::string(6000, '1')).c_str(), nullptr, nullptr), 0);
    EXPECT_EQ(qykit::sent().size(), texts.size());
}

TEST_F(Checks, ShellCommandsGetTheNamesAndTheTrapIsArmedAgain)
{
    const std::string dir = vxtest::temp_dir("qychk-shell");
    const std::string file = dir + "/out";
    // "!" runs a shell command. %t becomes the table, while %c with a null column, the unknown %x
    // and a trailing % are passed through unchanged.
    EXPECT_EQ(qychk_qy_run_command(("!echo %t %c %x 100%> " + file).c_str(), "STAFF", nullptr), 0);
    EXPECT_EQ(slurp(file), "STAFF %c %x 100%\n");

    // A killed interpreter is still noticed afterwards.
    pid_t server = 0;
    int msqid, shmid;
    // The interpreter is killed after the shell command. The loop then waits until a query fails,
    // which shows the manager still detects its death.
    query_get_server_details(&server, &msqid, &shmid);
    ASSERT_GT(server, 0);
    kill(server, SIGKILL);
    EXPECT_TRUE(vxtest::wait_for(
        [] {
            qymgr_qy_query("PRINT 1", QY_NOWAIT, QY_SIMPLE, QY_IGNORE);
            return !qymgr_qy_ok();
        },
        std::chrono::seconds(20)));
    std::filesystem::remove_all(dir);
}

TEST_F(Checks, TslScriptsRunOnTheOwnInterpreterAndAreWaitedFor)
{
    const std::string dir = vxtest::temp_dir("qychk-tsl");
    setenv("TSLSTUB_OUT", (dir + "/args").c_str(), 1);
    // The workspace mode and the menu hooks are recorded so the order around the script can be
    // checked.
    QyWorkspaceHooks hooks{get_mode, set_mode, no_stop};
    qymgr_qy_set_workspace_hooks(&hooks);
    qychk_set_menu_hook(menu);
    modes_seen().clear();
    menus_seen().clear();
    // These formats are passed to the script as -dateInputFormat and -dateOutputFormat.
    qychk_qy_set_tsl_dateformats("%d/%m/%y", "%d.%m.%Y");

    // "&" runs a TSL script and answers 1. The mode goes to 3 and back to 0, and the menu goes off
    // and back on.
    EXPECT_EQ(qychk_qy_run_command("&report.tsl  %t now", "STAFF", nullptr), 1);
    EXPECT_EQ(modes_seen(), (std::vector<int>{3, 0}));
    EXPECT_EQ(menus_seen(), (std::vector<int>{0, 1}));
    // The script is waited for, so no zombie child remains.
    EXPECT_FALSE(zombie_children());
    pid_t server = 0;
    int msqid = 0, shmid = 0;
    query_get_server_details(&server, &msqid, &shmid);
    // The script gets the shared memory, queue and server pid of this manager's interpreter. The
    // doubled blank collapses, and %t becomes STAFF.
    EXPECT_EQ(slurp(dir + "/args"), "tsl\n-m\n" + std::to_string(shmid) + "\n-q\n" + std::to_string(msqid) + "\n-p\n" +
                                        std::to_string(server) +
                                        "\n-dateInputFormat\n%d/%m/%y\n-dateOutputFormat\n%d.%m.%Y\nreport.tsl\n"
                                        "STAFF\nnow\n");
    // The manager has its connection back.
    qymgr_qy_query("PRINT 5", QY_NOWAIT, QY_SIMPLE, QY_REPORT);
    EXPECT_TRUE(qymgr_qy_ok());
    // After the script a DOZ command still works, and it answers 0 because it sets no reread.
    EXPECT_EQ(qychk_qy_run_command("PRINT 2", nullptr, nullptr), 0);
    // The hooks and variable are reset so later tests run without them.
    qymgr_qy_set_workspace_hooks(nullptr);
    unsetenv("TSLSTUB_OUT");
    std::filesystem::remove_all(dir);
}

}  // namespace
