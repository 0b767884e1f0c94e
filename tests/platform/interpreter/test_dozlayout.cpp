// A database file of the oldest row layout (a sequenced table's rows lying
// in natural order, each one's place in the order beside it, and each
// row's key in the row), made here from one of the present layout, opened
// through the installed interpreter: rewritten once by an open that may
// write it, as is one whose rows lie in their order with their keys in
// them; left as it
// was by an interpreter ended half-way through the rewrite, and rewritten
// by the next open; read as it is, never changed, by one that may not
// write it; refused, untouched, where another account owns it.  The runs
// that take rights away are root's (a process of root's without the right
// to pass over files' modes stands for another account).

#include "qytest.h"
#include "vxtest_layout.h"

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <linux/capability.h>
#include <numeric>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int ROWS = 200;

std::string run(int cid, const std::string &text)
{
    if (doz_querym(cid, text.c_str(), DOZ_M_WAIT) != 0)
        return "not sent";
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return doz_error(cid) ? std::to_string(st[1]) + "/" + std::to_string(st[2]) + "/" + std::to_string(st[3]) : "ok";
}

// The place of the row keyed k in the order of V: V is k * 37 mod 211
// (211 is prime, so no two rows share a V).
int v_of(int k) { return k * 37 % 211; }

// K of every row in the order of V, worked out apart from the program.
std::vector<int> keys_by_v()
{
    std::vector<int> keys(ROWS);
    std::iota(keys.begin(), keys.end(), 1);
    std::sort(keys.begin(), keys.end(), [](int a, int b) { return v_of(a) < v_of(b); });
    return keys;
}

// K of every row of T as DISPLAY gives them (a LONG is four bytes).
std::vector<int> displayed_keys(int cid, std::string &outcome)
{
    std::vector<int> keys;
    outcome = run(cid, "DISPLAY K FROM T");
    if (outcome != "ok")
        return keys;
    int st[6] = {};
    doz_get_qstatus(cid, st);
    const int rows = st[DOZ_ST_ROWS];
    if (doz_get_data_bytes(cid) != static_cast<uint32_t>(rows) * 4u) {
        outcome = "unexpected bytes";
        return keys;
    }
    keys.resize(static_cast<size_t>(rows));
    memcpy(keys.data(), doz_get_qbuffer(cid), keys.size() * 4);
    return keys;
}

// One line a row of a query on the file itself ("a|b"); "!" and the
// error when the file cannot be read.  Opened for writing, so that what a
// process ended half-way left in the log is recovered and seen.
std::vector<std::string> raw_rows(const std::string &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    std::vector<std::string> out;
    sqlite3_stmt *st = nullptr;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        out.push_back(std::string("!") + sqlite3_errmsg(db));
    } else {
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                const unsigned char *t = sqlite3_column_text(st, i);
                line += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "NULL");
            }
            out.push_back(line);
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

std::string raw_exec(const std::string &file, const std::string &sql)
{
    sqlite3 *db = nullptr;
    char *err = nullptr;
    std::string out;
    if (sqlite3_open(file.c_str(), &db) != SQLITE_OK || sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err) != SQLITE_OK)
        out = err ? err : sqlite3_errmsg(db);
    sqlite3_free(err);
    sqlite3_close(db);
    return out;
}

// Takes from the programs this process starts the rights to pass over
// files' modes: an interpreter started by it meets the modes as any other
// account would.  (Root's bounding set; the process's own rights stay.)
bool without_mode_override()
{
    return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

class Layout : public qytest::Interpreter {
  protected:
    std::string name, where, file, server;

    void SetUp() override
    {
        Interpreter::SetUp();
        server = qytest::own_server_dir("dozlayout");
        setenv("DOZ_SERVER_DIR", server.c_str(), 1);
        setenv("QYINT", (qytest::server_dir() + "/tqlserver").c_str(), 1);
        char n[16];
        snprintf(n, sizeof n, "L%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        name = n;
        where = vxtest::temp_dir("dozlayout-db");
        file = where + "/" + name + "/doz.sqlite";
        int dba = qytest::start();
        ASSERT_GE(dba, 0) << qytest::errors();
        ASSERT_EQ(run(dba, "CREATE DATABASE " + name + " ON '" + where + "'"), "ok");
        ASSERT_EQ(run(dba, "OPEN " + name), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM K AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM V AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM W AS STRING(200)"), "ok");
        ASSERT_EQ(run(dba, "CREATE T[100000] AS K PRIMARY, V, W"), "ok");
        const std::string w(200, 'w');
        for (int k = 1; k <= ROWS; k++)
            ASSERT_EQ(run(dba,
                          "SELECT " + std::to_string(k) + " AS K, " + std::to_string(v_of(k)) + " AS V, '" + w +
                              "' AS W FROMVAR TO T"),
                      "ok");
        doz_term(dba);
        make_older();
    }
    void TearDown() override
    {
        qytest::close_all();
        int last = qytest::start();
        if (last >= 0)
            run(last, "DROP DATABASE " + name);
        Interpreter::TearDown();
        fs::remove_all(where);
        fs::remove_all(server);
    }

    // T as the oldest layout kept a table sequenced by V: its rows by id
    // (nat) in natural order, each one's place in seq under an index, each
    // one's key in the row (kb) under an index naming the row's place.
    void make_older()
    {
        const std::vector<std::string> id = raw_rows(file, "SELECT id FROM doz_relations WHERE name='T'");
        ASSERT_EQ(id.size(), 1u);
        char dt[16];
        snprintf(dt, sizeof dt, "d%09d", atoi(id[0].c_str()));
        data = dt;
        keys = "k" + data.substr(1);
        ASSERT_EQ(raw_exec(file, vxtest::keys_into_rows_sql(data, keys, 3, false)), "");
        ASSERT_EQ(raw_exec(file, "UPDATE " + data + " SET seq=(SELECT count(*) FROM " + data + " o WHERE o.c1<" + data +
                                     ".c1);"
                                     "CREATE INDEX " + data + "_seq ON " + data + "(seq);"
                                     "UPDATE doz_relations SET sequenced=1 WHERE name='T';"
                                     "UPDATE doz_meta SET value=1 WHERE key='format'"),
                  "");
        ASSERT_EQ(format(), "1");
        older_rows = rows();
    }
    std::string format() const
    {
        std::vector<std::string> r = raw_rows(file, "SELECT value FROM doz_meta WHERE key='format'");
        return r.size() == 1 ? r[0] : "?";
    }
    // Every row of the file's T: id, place, key and columns, in id order.
    std::vector<std::string> rows() const
    {
        return raw_rows(file, "SELECT nat, seq, hex(kb), c0, c1, c2 FROM " + data + " ORDER BY nat");
    }
    // As rows(), for the layouts that keep a sequenced table in its order:
    // the id is in seq, the place is nat; the key in the row (format 2) or
    // in the key table, naming the id.
    std::vector<std::string> rows_as_older() const
    {
        if (format() == "2")
            return raw_rows(file, "SELECT seq, nat - 1, hex(kb), c0, c1, c2 FROM " + data + " ORDER BY seq");
        return raw_rows(file, "SELECT d.seq, d.nat - 1, hex(k.kb), d.c0, d.c1, d.c2 FROM " + data + " d LEFT JOIN " +
                                  keys + " k ON k.id=d.seq ORDER BY d.seq");
    }
    // The file turned into format 2 as that format had it: T's rows in its
    // order, each one's id in seq, the keys still in the rows.
    void make_format_2()
    {
        ASSERT_EQ(raw_exec(file, "CREATE TABLE in_order(nat INTEGER PRIMARY KEY, seq INTEGER, kb BLOB, c0, c1, c2);"
                                 "INSERT INTO in_order SELECT NULL, nat, kb, c0, c1, c2 FROM " + data + " ORDER BY seq;"
                                 "DROP TABLE " + data + "; ALTER TABLE in_order RENAME TO " + data + ";"
                                 "CREATE UNIQUE INDEX " + data + "_key ON " + data + "(kb);"
                                 "CREATE INDEX " + data + "_seq ON " + data + "(seq);"
                                 "UPDATE doz_meta SET value=2 WHERE key='format'"),
                  "");
        ASSERT_EQ(format(), "2");
        ASSERT_EQ(rows_as_older(), older_rows);
    }
    // The keys in T's order through a new connection, and how it went.
    std::vector<int> read_through_interpreter(std::string &outcome)
    {
        int cid = qytest::start();
        if (cid < 0) {
            outcome = "no connection";
            return {};
        }
        outcome = run(cid, "OPEN " + name);
        std::vector<int> keys;
        if (outcome == "ok")
            keys = displayed_keys(cid, outcome);
        doz_term(cid);
        return keys;
    }

    std::string data;                     // the SQLite table of T's rows
    std::string keys;                     // the SQLite table of T's keys (the present layout)
    std::vector<std::string> older_rows;  // T's rows as made in the older layout
};

// The first open rewrites T in its order, keeping every row, its id and its
// key; the table reads in the same order, takes no second row of a key, and
// a later open finds nothing to do.
TEST_F(Layout, TheFirstOpenRewritesTheTableOnceKeepingEveryRow)
{
    std::string outcome;
    EXPECT_EQ(read_through_interpreter(outcome), keys_by_v());
    ASSERT_EQ(outcome, "ok");
    EXPECT_EQ(format(), "3");
    EXPECT_EQ(rows_as_older(), older_rows) << "every row kept, with its id, its place and its key";

    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    ASSERT_EQ(run(cid, "OPEN " + name), "ok");
    ASSERT_EQ(run(cid, "SELECT 5 AS K, 0 AS V, 'x' AS W FROMVAR TO T"), "ok");
    int st[6] = {};
    doz_get_qstatus(cid, st);
    EXPECT_EQ(st[DOZ_ST_ROWS], 0) << "a second row of a stored key went in: the key index did not come with the rows";
    ASSERT_EQ(run(cid, "SEQUENCE T"), "ok");
    std::vector<int> natural(ROWS);
    std::iota(natural.begin(), natural.end(), 1);
    EXPECT_EQ(displayed_keys(cid, outcome), natural);
    doz_term(cid);
    EXPECT_EQ(read_through_interpreter(outcome), natural);
}

// A file of format 2, whose sequenced table lies in its order with each
// row's key in the row, is rewritten once too: the keys go into a table of
// their own naming the rows' ids, every row stays where it lay with its id,
// and the keys still refuse a second row.
TEST_F(Layout, AFileWithKeysInTheRowsIsRewrittenOnceKeepingEveryRow)
{
    make_format_2();
    std::string outcome;
    EXPECT_EQ(read_through_interpreter(outcome), keys_by_v());
    ASSERT_EQ(outcome, "ok");
    EXPECT_EQ(format(), "3");
    EXPECT_EQ(rows_as_older(), older_rows) << "every row kept, with its id, its place and its key";
    EXPECT_EQ(raw_rows(file, "SELECT count(*) FROM pragma_table_info('" + data + "') WHERE name='kb'"),
              std::vector<std::string>{"0"});

    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    ASSERT_EQ(run(cid, "OPEN " + name), "ok");
    ASSERT_EQ(run(cid, "SELECT 7 AS K, 0 AS V, 'x' AS W FROMVAR TO T"), "ok");
    int st[6] = {};
    doz_get_qstatus(cid, st);
    EXPECT_EQ(st[DOZ_ST_ROWS], 0) << "a second row of a stored key went in";
    ASSERT_EQ(run(cid, "SEQUENCE T"), "ok");
    std::vector<int> natural(ROWS);
    std::iota(natural.begin(), natural.end(), 1);
    EXPECT_EQ(displayed_keys(cid, outcome), natural);
    doz_term(cid);
}

// An interpreter that ends at some point of the rewrite (it may not grow a
// file past so many pages of its log, and the signal of that ends it)
// leaves the file either as it was, the older layout with every row, or
// rewritten whole; never between.  The next open rewrites what is left.
TEST_F(Layout, ARewriteEndedHalfWayLeavesTheFileAsItWasOrDone)
{
    const std::string copy = where + "/older.sqlite";
    fs::copy_file(file, copy);
    bool some_cut_short = false;
    // Every limit up to the pages the whole rewrite writes, and one past.
    std::vector<long> limits(16);
    std::iota(limits.begin(), limits.end(), 1);
    limits.push_back(64);
    for (long frames : limits) {
        SCOPED_TRACE("log limited to " + std::to_string(frames) + " pages");
        for (const char *end : {"-wal", "-shm"})
            fs::remove(file + end);
        fs::copy_file(copy, file, fs::copy_options::overwrite_existing);
        const std::string r = qytest::in_child([&]() -> std::string {
            const rlimit none{0, 0};
            const rlim_t bytes = 32 + static_cast<rlim_t>(frames) * (32768 + 24);
            const rlimit small{bytes, bytes};
            signal(SIGXFSZ, SIG_DFL);
            if (setrlimit(RLIMIT_CORE, &none) != 0 || setrlimit(RLIMIT_FSIZE, &small) != 0)
                return "no limits";
            int cid = qytest::start();
            if (cid < 0)
                return "no connection";
            std::string out = run(cid, "OPEN " + name);
            doz_term(cid);
            return out;
        });
        ASSERT_NE(r, "no limits");
        ASSERT_NE(r, "no connection");
        some_cut_short |= r != "ok";
        const std::string now = format();
        if (now == "1")
            EXPECT_EQ(rows(), older_rows) << "the older layout, untouched";
        else
            EXPECT_EQ(rows_as_older(), older_rows) << "format " << now << ", every row in its place";
        EXPECT_TRUE(now == "3" || r != "ok") << "an open that said so did not rewrite the file";
    }
    EXPECT_TRUE(some_cut_short) << "no limit ended the interpreter";

    std::string outcome;
    EXPECT_EQ(read_through_interpreter(outcome), keys_by_v());
    ASSERT_EQ(outcome, "ok");
    EXPECT_EQ(format(), "3");
    EXPECT_EQ(rows_as_older(), older_rows);
}

// Opened by a connection that may not write the file (its modes read
// only), the database reads in its own layout and refuses every change,
// and the file stays the older layout; while that connection has it open,
// one that could rewrite it is refused; once the file may be written and
// nobody else has it open, an open rewrites it.  In a folder of another account's, whose files it may not
// even open, the database is refused and the file stays as it was.
TEST_F(Layout, AFileThatMayNotBeWrittenIsReadAsItIsOrRefused)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run by root: no rights to take away";
    struct stat st;
    ASSERT_EQ(stat((qytest::server_dir() + "/tqlserver").c_str(), &st), 0);
    if (st.st_mode & (S_ISUID | S_ISGID))
        GTEST_SKIP() << "the installed interpreter has set-id bits: it opens the file with ids of its own";
    const passwd *pw = getpwnam("nobody");
    if (!pw)
        GTEST_SKIP() << "no account nobody";

    // The server directory root's own, as the interpreter's account's is
    // its own: only the database's files are out of reach.
    for (const auto &e : fs::recursive_directory_iterator(server))
        ASSERT_EQ(chown(e.path().c_str(), 0, 0), 0);
    ASSERT_EQ(chown(server.c_str(), 0, 0), 0);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    const std::vector<int> expected = keys_by_v();
    const std::string read_only = qytest::in_child([&]() -> std::string {
        if (!without_mode_override())
            return "rights kept";
        int cid = qytest::start();
        if (cid < 0)
            return "no connection";
        std::string out = "open " + run(cid, "OPEN " + name);

        std::string how;
        const std::vector<int> keys = displayed_keys(cid, how);
        out += " display " + how + (keys == expected ? " in order" : " out of order");
        out += " fetch " + run(cid, "FETCH FIRST FROM T");
        out += " insert " + std::string(run(cid, "SELECT 999 AS K, 0 AS V, 'x' AS W FROMVAR TO T") == "ok" ? "done" : "refused");
        out += " sequence " + std::string(run(cid, "SEQUENCE T") == "ok" ? "done" : "refused");
        // The file writable again: an open that would rewrite it waits for
        // the database to be its own (this connection reads it as it is).
        if (chmod(file.c_str(), 0644) != 0)
            return out + " chmod failed";
        int writer = qytest::start();
        if (writer < 0)
            return out + " no second connection: " + qytest::errors();
        out += " | beside it " + run(writer, "OPEN " + name) + " format " + format();
        doz_term(cid);
        doz_term(writer);
        return out;
    });
    EXPECT_EQ(read_only, "open ok display ok in order fetch ok insert refused sequence refused | beside it 0/122/0 "
                         "format 1");
    EXPECT_EQ(format(), "1");
    EXPECT_EQ(rows(), older_rows);

    // Another account's folder and files.
    ASSERT_EQ(chmod(file.c_str(), 0600), 0);
    for (const auto &e : fs::recursive_directory_iterator(where + "/" + name))
        ASSERT_EQ(chown(e.path().c_str(), pw->pw_uid, pw->pw_gid), 0);
    ASSERT_EQ(chown((where + "/" + name).c_str(), pw->pw_uid, pw->pw_gid), 0);
    ASSERT_EQ(chmod((where + "/" + name).c_str(), 0755), 0);
    const std::string theirs = qytest::in_child([&]() -> std::string {
        if (!without_mode_override())
            return "rights kept";
        int cid = qytest::start();
        if (cid < 0)
            return "no connection: " + qytest::errors();
        std::string out = run(cid, "OPEN " + name);
        doz_term(cid);
        return out;
    });
    EXPECT_EQ(theirs, "0/0/1") << "a storage failure naming what could not be opened";
    EXPECT_EQ(format(), "1");
    EXPECT_EQ(rows(), older_rows);

    // Root's again, and writable: the rewrite follows.
    for (const auto &e : fs::recursive_directory_iterator(where + "/" + name))
        ASSERT_EQ(chown(e.path().c_str(), 0, 0), 0);
    ASSERT_EQ(chown((where + "/" + name).c_str(), 0, 0), 0);
    std::string outcome;
    EXPECT_EQ(read_through_interpreter(outcome), expected);
    ASSERT_EQ(outcome, "ok");
    EXPECT_EQ(format(), "3");
    EXPECT_EQ(rows_as_older(), older_rows);
}

}  // namespace
