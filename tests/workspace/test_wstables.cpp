// The table list file against a dictionary built in memory: reading with
// and without the check, reconciliation, the result tables, creating,
// writing, adding, deleting and renaming, and lines that cannot be read.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "obdict.h"
#include "wstables.h"

#include "vxtest.h"
#include "vxutil.h"

#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <sstream>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TableList : public ::testing::Test {
protected:
    std::string dir, path;

    void SetUp() override
    {
        wsdict_ws_init_dictionary();
        safe_strcpy(wsdict_dictionary->user, "ME", 30);
        safe_strcpy(wsdict_dictionary->result, "RS1F", 8);
        dir = vxtest::temp_dir("wstables");
        path = dir + "/DB.ME";
        // Every read and write in a test goes to this path, so it is set before any test body
        // runs.
        wsobj_ws_set_table_list_file(path.c_str());
        // User ME is created with the select level; the privilege entries made by table() name
        // this user.
        ObUserData u{};
        safe_strcpy(u.name, "ME", 31);
        u.level = DBPRIV_SELECT;
        obdict_ob_create_user(&u);
    }
    void TearDown() override
    {
        // The dictionary is cleared before the folder is removed, so the next test starts with an
        // empty dictionary and no list file.
        wsdict_ws_clear_dictionary(0);
        std::filesystem::remove_all(dir);
    }
    // A relation, with my privilege level on it (-1: no entry).
    void table(const char *name, int level = PRIV_READ)
    {
        // A level of -1 leaves the table with no privilege entry at all. PRIV_NONE gives an entry
        // that hides the table, and the default PRIV_READ gives a shown one.
        ObTableData t{};
        safe_strcpy(t.name, name, 8);
        obdict_ob_create_table(&t);
        if (level >= 0) {
            ObPrivilegeData p{};
            safe_strcpy(p.user, "ME", 30);
            safe_strcpy(p.table, name, 8);
            p.level = level;
            obdict_ob_create_priv(&p);
        }
    }
    // The temporary stream is closed at the end of the statement, so the text is on disk before
    // the next read.
    void file(const std::string &text) { std::ofstream(path) << text; }
    // Each entry is rendered as its name followed by "+ " when shown or "- " when hidden, so an
    // empty list gives "".
    std::string list()
    {
        int n = 0;
        const TableListEntry *e = wsobj_ws_table_list(&n);
        std::string s;
        for (int i = 0; i < n; i++)
            s += std::string(e[i].name) + (e[i].shown ? "+ " : "- ");
        return s;
    }
};

// The file is the user's own: others read it, under any mask none writes it.
TEST_F(TableList, AMissingFileIsCreatedFromTheDictionaryWithMode0644)
{
    // Traced against the file expected below: %RELATNS, TMP01 and the other connection's RS2A stay
    // out, RS1FX stays in, and HIDDEN and NOENTRY are written with 0.
    for (const char *t : {"%RELATNS", "ALPHA", "RS2A", "TMP01", "RS1FX"})
        table(t);
    table("HIDDEN", PRIV_NONE);
    table("NOENTRY", -1);
    // The mask is 0 while the list is created, so the 0644 checked below comes from the code's own
    // mode and not the process mask; the old mask is restored at once.
    mode_t old = umask(0);
    wsobj_ws_read_table_list(0);
    umask(old);
    EXPECT_EQ(slurp(path), "ALPHA 1\nRS1FX 1\nHIDDEN 0\nNOENTRY 0\n");
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(list(), "ALPHA+ RS1FX+ HIDDEN- NOENTRY- ");
    // The count is 4 for four entries, two of them hidden, so hidden entries are counted too.
    EXPECT_EQ(ws_get_num_displayed_tables(), 4);
}

TEST_F(TableList, TheCheckDropsAndAddsAndRewritesInOrder)
{
    table("A");
    table("B");
    table("C");
    table("D");
    table("SECRET", PRIV_NONE);
    table("RS1FAB");
    // In this file GONE is unknown to the dictionary, RS2A belongs to another connection, SECRET
    // has PRIV_NONE despite its 1, and A is kept but hidden.
    file("B 1\nGONE 1\nRS2A 1\nSECRET 1\nA 0\n");
    wsobj_ws_read_table_list(1);
    // C and D are new: at the front, in dictionary order; the own result
    // table is called RSLT..; unknown and unpermitted tables are gone.
    EXPECT_EQ(list(), "C+ D+ RSLTAB+ B+ A- ");
    EXPECT_EQ(slurp(path), "C 1\nD 1\nRSLTAB 1\nB 1\nA 0\n");
    // The own result table is renamed in the dictionary as well as on the list.
    EXPECT_NE(obdict_ob_find_table("RSLTAB"), nullptr);
    EXPECT_EQ(obdict_ob_find_table("RS1FAB"), nullptr);
}

TEST_F(TableList, EdgesOfReading)
{
    table("A");
    table("B");
    struct Case {
        const char *what;
        const char *text;
        int check;
        const char *list;
        const char *file_after;  // null: the file is left as it was
        const char *err;
    } cases[] = {
        {"another connection's result table is dropped silently", "A 1\nRS2A 1\nB 0\n", 0, "A+ B- ", nullptr, ""},
        {"the own result table stays", "RS1F 1\nA 1\n", 0, "RS1F+ A+ ", nullptr, ""},
        {"without the check nothing is compared", "GONE 1\nA 1\n", 0, "GONE+ A+ ", nullptr, ""},
        {"a dictionary table missing from the file", "A 1\n", 1, "B+ A+ ", "B 1\nA 1\n", ""},
        {"a name over 11 characters", "TWELVECHARSX 1\nA 1\nB 1\n", 0, "A+ B+ ", "A 1\nB 1\n",
         "Warning! WsMgr. Failed to read table list\n"},
        {"malformed lines", "A\nB x\nA 1 2\n\nB 0\n", 0, "B- ", "B 0\n",
         "Warning! WsMgr. Failed to read table list\n"},
        {"other whitespace and line ends", "  A\t1\r\nB 0", 0, "A+ B- ", nullptr, ""},
    };
    // All cases share one dictionary holding A and B. Each case rewrites the file first, so a case
    // does not depend on the list left by the one before.
    for (const Case &c : cases) {
        file(c.text);
        testing::internal::CaptureStderr();
        wsobj_ws_read_table_list(c.check);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err) << c.what;
        EXPECT_EQ(list(), c.list) << c.what;
        // A null file_after means the read must leave the file's bytes untouched. In the
        // 12-character and malformed cases the file is rewritten without the rejected lines.
        EXPECT_EQ(slurp(path), c.file_after ? c.file_after : c.text) << c.what;
    }
}

TEST_F(TableList, AnUnreadableFileIsReportedAndLeavesTheListEmpty)
{
    table("A");
    // The parent folders do not exist, so creating the file fails first and reading it fails
    // second, in that order. The list stays empty although A is in the dictionary.
    wsobj_ws_set_table_list_file((dir + "/no/such/dir/DB.ME").c_str());
    testing::internal::CaptureStderr();
    wsobj_ws_read_table_list(1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Error! WsMgr. Failed to create table list\nWarning! WsMgr. Failed to read table list\n");
    EXPECT_EQ(list(), "");
    testing::internal::CaptureStderr();
    wsobj_ws_write_table_list();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! WsMgr. Table list file could not be written\n");
}

// The lists lie in a folder every user may write (mode 1777).  Under the
// name of this user's list another account (nobody) planted a link
// towards a file of this user's, a dangling link, or a list of its own:
// none is read, written through or replaced; the user gets the tables of
// the dictionary, and is told once, the file named.
TEST_F(TableList, WhatAnotherAccountPlantedUnderTheNameIsNotUsed)
{
    // Only root can hand a file to the account nobody with lchown, so the test is skipped
    // otherwise.
    const passwd *pw = getpwnam("nobody");
    if (geteuid() != 0 || !pw)
        GTEST_SKIP() << "not run by root, or no account nobody: no other account's files to make";
    table("A");
    table("B");
    const std::string shared = dir + "/tables";
    // mkdir's mode is reduced by the umask, so chmod sets the sticky, world-writable 01777
    // afterwards.
    ASSERT_EQ(mkdir(shared.c_str(), 0755), 0);
    ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
    const std::string listed = shared + "/DB.ME";
    const std::string victim = dir + "/private", made = dir + "/made";
    std::ofstream(victim) << "not a table list\n";
    wsobj_ws_set_table_list_file(listed.c_str());
    const std::string told = "Warning! WsMgr. Table list " + listed +
                             " belongs to another user or lies where others can change it: it is neither read nor "
                             "written\n";
    struct Case {
        const char *what;
        std::function<void()> plant;
    } cases[] = {
        {"a link towards a file of the user's", [&] { std::filesystem::create_symlink(victim, listed); }},
        {"a dangling link", [&] { std::filesystem::create_symlink(made, listed); }},
        {"a list of nobody's", [&] { std::ofstream(listed) << "B 0\nA 0\n"; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        c.plant();
        // lchown changes the owner of the link itself, not its target, so the victim file stays
        // the user's.
        ASSERT_EQ(lchown(listed.c_str(), pw->pw_uid, pw->pw_gid), 0);
        struct stat before {};
        ASSERT_EQ(lstat(listed.c_str(), &before), 0);
        testing::internal::CaptureStderr();
        // Three calls are made on the planted name; the captured text must hold the warning only
        // once.
        wsobj_ws_read_table_list(0);
        wsobj_ws_add_table_to_list("C", nullptr);
        wsobj_ws_read_table_list(1);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), told) << "told once";
        EXPECT_EQ(list(), "A+ B+ ");
        EXPECT_EQ(slurp(victim), "not a table list\n");
        // Writing through a dangling link would create its target; that must not happen.
        EXPECT_FALSE(std::filesystem::exists(made));
        struct stat after {};
        ASSERT_EQ(lstat(listed.c_str(), &after), 0);
        // The same inode shows the planted entry was not replaced by a new file.
        EXPECT_EQ(after.st_ino, before.st_ino) << "replaced";
        EXPECT_EQ(after.st_uid, pw->pw_uid);
        std::filesystem::remove(listed);
        wsobj_ws_set_table_list_file(path.c_str());  // told again for the next file
        wsobj_ws_set_table_list_file(listed.c_str());
    }
    // The user's own list in the same folder is written as before.
    wsobj_ws_read_table_list(1);
    // The planted entry was removed at the end of the last case, so this read creates the user's
    // own list from the dictionary.
    EXPECT_EQ(slurp(listed), "A 1\nB 1\n");
}

TEST_F(TableList, AddDeleteAndRenameRewriteTheFile)
{
    for (const char *t : {"A", "B", "C", "D"})
        table(t);
    // Read without the check, D stays off the list although it is in the dictionary.
    file("A 1\nB 1\nC 0\n");
    wsobj_ws_read_table_list(0);

    struct Step {
        const char *what;
        std::function<void()> run;
        const char *file;
    } steps[] = {
        {"after a shown table", [] { wsobj_ws_add_table_to_list("D", "A"); }, "A 1\nD 1\nB 1\nC 0\n"},
        {"at the front", [] { wsobj_ws_add_table_to_list("E", nullptr); }, "E 1\nA 1\nD 1\nB 1\nC 0\n"},
        {"after a hidden or unknown one: nothing", [] { wsobj_ws_add_table_to_list("F", "C"); },
         "E 1\nA 1\nD 1\nB 1\nC 0\n"},
        {"a result table is never added", [] { wsobj_ws_add_table_to_list("RSLTQ", nullptr); },
         "E 1\nA 1\nD 1\nB 1\nC 0\n"},
        {"delete", [] { wsobj_ws_delete_table_from_list("A"); }, "E 1\nD 1\nB 1\nC 0\n"},
        {"rename", [] { wsobj_ws_rename_table_on_list("D", "DD"); }, "E 1\nDD 1\nB 1\nC 0\n"},
        {"rename from the result table adds at the front", [] { wsobj_ws_rename_table_on_list("RSLT", "KEPT"); },
         "KEPT 1\nE 1\nDD 1\nB 1\nC 0\n"},
        {"rename to a result table deletes", [] { wsobj_ws_rename_table_on_list("E", "RS1FZ"); },
         "KEPT 1\nDD 1\nB 1\nC 0\n"},
    };
    // Each step rewrites the whole file at once, so the file is compared after every step.
    for (const Step &s : steps) {
        s.run();
        EXPECT_EQ(slurp(path), s.file) << s.what;
    }
    DictRelation *r = nullptr;
    // After the steps the list is KEPT, DD, B, C. Index 2 is B, which is shown and in the
    // dictionary, so its relation is returned through r.
    EXPECT_NE(wsobj_ws_get_table_name(2, &r), nullptr);
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r->name, "B");
    EXPECT_EQ(wsobj_ws_get_table_name(0, &r), nullptr) << "KEPT is not in the dictionary";
    // A failed lookup also resets r to null.
    EXPECT_EQ(r, nullptr);
    EXPECT_EQ(wsobj_ws_get_table_name(3, &r), nullptr) << "C is hidden";
    EXPECT_EQ(wsobj_ws_get_table_name(4, &r), nullptr);
    EXPECT_EQ(wsobj_ws_get_table_name(-1, &r), nullptr);
}

TEST_F(TableList, OnlyHiddenTablesGiveOnlyZeroLines)
{
    table("A");
    table("B");
    file("A 0\nB 0\n");
    wsobj_ws_read_table_list(0);
    // Writing a list with no shown table keeps every line, each with 0.
    wsobj_ws_write_table_list();
    EXPECT_EQ(slurp(path), "A 0\nB 0\n");
}

}  // namespace

namespace {

// Names with "#" and "%", several dimensions and variable length: the
// header still compiles.
TEST_F(TableList, SchemaNamesAreCleanedAndTheHeaderCompiles)
{
    // Table and column names contain # and %; the expected lines below show the cleaned names the
    // schema writer makes of them.
    table("#T%1");
    ObColumnData c{};
    safe_strcpy(c.table, "#T%1", 21);
    safe_strcpy(c.name, "#G%R", 21);
    c.type = 3;
    c.length = 8;
    c.array_size = 6;
    c.ndims = 2;
    c.dims[0] = 2;
    c.dims[1] = 3;
    obdict_ob_create_column(&c);
    // The same record is reused for the second column, so table and length carry over and only the
    // fields set here change.
    safe_strcpy(c.name, "V", 21);
    c.type = 1;
    c.array_size = 5;
    c.var = 1;
    c.ndims = 1;
    c.dims[0] = 5;
    c.null = 1;
    obdict_ob_create_column(&c);
    safe_strcpy(wsdict_dictionary->database, "D#1", 8);

    const std::string header = dir + "/s.h";
    // The schema is written to a FILE and closed before slurp, so every byte is flushed.
    FILE *f = fopen(header.c_str(), "w");
    ASSERT_NE(f, nullptr);
    wsdict_ws_write_schema(f);
    fclose(f);
    const std::string text = slurp(header);
    for (const char *want : {"#\tdefine XG_R_DIM_1_SIZE\t2\n", "#\tdefine XG_R_DIM_2_SIZE\t3\n",
                             "typedef struct a_xt_1_struct {\n", "  TREAL xg_r[XG_R_DIM_1_SIZE][XG_R_DIM_2_SIZE] ;\n",
                             "  TLONG l_v ;\t/* Actual length of v */\n", "  TLONG v[V_ARRAY_SIZE] ;\t/* Allows NULL */\n",
                             "} XT_1_REC, *XT_1_REC_PTR ;\n", "  TFLAG f_xg_r ;\n", "} XT_1_FREC, *XT_1_FREC_PTR ;\n"})
        EXPECT_NE(text.find(want), std::string::npos) << want << " in\n" << text;

    // This supplies the TREAL, TLONG and TFLAG types the generated fields use.
    std::ofstream(dir + "/progif.c.h") << "typedef double TREAL; typedef int TLONG; typedef char TFLAG;\n";
    // main returns 0 only when xg_r holds 2 × 3 = 6 elements of TREAL, which is double here.
    std::ofstream(dir + "/use.c") << "#define SCHEMA_USE_FLAGS\n#include \"s.h\"\n"
                                     "XT_1_FREC r;\nint main(void) { return sizeof r.xg_r == 6 * sizeof(double) ? 0 : 1; }\n";
    // -Werror makes any warning in the generated header fail the compile; the compiler's stderr is
    // shown on failure.
    vxtest::Result cc = vxtest::run({VX_CC, "-std=c99", "-Wall", "-Werror", "-o", dir + "/use", dir + "/use.c"});
    ASSERT_EQ(cc.status, 0) << cc.err;
    EXPECT_EQ(vxtest::run({dir + "/use"}).status, 0);
}

}  // namespace
