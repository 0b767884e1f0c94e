// Result tables on a busy database: another connection holds a write
// transaction on the database file (sqlite3 in a process of the test's
// own, for a bounded time) across a connection's CLOSE and the next OPEN
// of another installation and of the same one.  A result table that
// cannot be dropped stays in its prefix's record and CLOSE says so; no
// connection takes that prefix while the table is there, so no session
// ever reads, appends to or renames onto rows it did not write.
//
// The interpreter waits 15 seconds for a write lock before it gives up
// (BUSY_WAIT_MS), so each step that meets the held transaction takes that
// long: the tests are few and long.

#include "dozinstalls.h"
#include "qyhold.h"

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <poll.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace dozinstalls;

using qytest::Holder;

// The filer text of the connection's last failure.
std::string filer_text(int cid)
{
    char t1[82] = {}, t2[82] = {}, t3[82] = {};
    doz_mess(cid, t1, t2, t3);
    return t3;
}

const std::string NO_TABLE = "0/127/0";
const std::string KEPT_LOCKED = "0/0/3";

class BusyDatabase : public TwoInstallations {
  protected:
    std::string open_statement() const { return "OPEN " + name + " ON '" + where + "'"; }
    int rs_tables()
    {
        EXPECT_EQ(run(dba, "DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,2)='RS'"), "ok");
        return rows_of(dba);
    }
};

// A closes while the database is kept locked: its result tables cannot be
// dropped, CLOSE says so and they stay.  B of the other installation and
// A itself open again meanwhile, both wanting A's prefix: each takes
// another, and sees nothing of A's rows there.  Once the lock is let go
// each writes, appends and renames its own; the next OPEN that wants the
// prefix drops A's old tables and takes it.
TEST_F(BusyDatabase, ResultTablesLeftAtCloseAreNobodysElse)
{
    leave_only(first, {"RSDF"});
    leave_only(second, {"RSDF"});
    int a = open_in(first);
    ASSERT_GE(a, 0) << qytest::errors();
    ASSERT_EQ(prefix(a), "RSDF");
    ASSERT_EQ(select(a, 10, 3), "ok");
    ASSERT_EQ(run(a, "SELECT N+20 AS V FROM T TO RSLTA"), "ok");
    ASSERT_EQ(result_of(a), "11-12-13");
    ASSERT_EQ(result_of(a, "RSLTA"), "21-22-23");

    Holder holder;
    ASSERT_TRUE(holder.hold(db_file(), 300s));
    EXPECT_EQ(run(a, "CLOSE"), KEPT_LOCKED) << "a CLOSE that cannot drop its result tables says so";
    EXPECT_EQ(filer_text(a), "Database was kept locked too long: RSDF RSDFA") << "naming the tables left";
    EXPECT_EQ(prefix(a), "RSDF") << "closed all the same";
    EXPECT_EQ(run(a, "DISPLAY V FROM RSLT"), "-104/0/0") << "no database open";
    EXPECT_TRUE(table_exists("RSDF"));
    EXPECT_TRUE(table_exists("RSDFA"));

    // The other installation, its own prefix the same.
    int b = connect(second);
    ASSERT_GE(b, 0) << qytest::errors();
    ASSERT_EQ(prefix(b), "RSDF");
    EXPECT_EQ(run(b, open_statement()), "ok") << "the database opens while kept locked";
    const std::string pb = prefix(b);
    EXPECT_NE(pb, "RSDF") << "a prefix whose old tables are there is not taken";
    EXPECT_EQ(pb.size(), 4u);
    EXPECT_EQ(result_of(b), NO_TABLE);
    EXPECT_EQ(result_of(b, "RSLTA"), NO_TABLE);
    // The same installation: A again.
    EXPECT_EQ(run(a, open_statement()), "ok");
    const std::string pa = prefix(a);
    EXPECT_NE(pa, "RSDF");
    EXPECT_NE(pa, pb);
    EXPECT_EQ(result_of(a), NO_TABLE);
    EXPECT_EQ(result_of(a, "RSLTA"), NO_TABLE);
    EXPECT_TRUE(table_exists("RSDF"));
    EXPECT_TRUE(table_exists("RSDFA"));
    holder.release();

    // Free again: each writes, appends to and renames its own.
    EXPECT_EQ(select(b, 30, 2), "ok");
    EXPECT_EQ(run(b, "SELECT N+40 AS V FROM T WHERE N<=1 TO RSLTA"), "ok");
    EXPECT_EQ(run(b, "SELECT N+40 AS V FROM T WHERE N=2 TO RSLTA"), "ok");
    EXPECT_EQ(select(a, 50, 1), "ok");
    EXPECT_EQ(run(a, "RENAME RSLT AS RSLTA"), "ok");
    EXPECT_EQ(run(b, "RENAME RSLT AS RSLTB"), "ok");
    EXPECT_EQ(result_of(b, "RSLTB"), "31-32");
    EXPECT_EQ(result_of(b, "RSLTA"), "41-42");
    EXPECT_EQ(result_of(a, "RSLTA"), "51");
    EXPECT_EQ(result_of(a), NO_TABLE);

    // A's session ends (its tables go with it); the next connection of
    // its installation wants RSDF again: A's old tables go, and it has it.
    EXPECT_TRUE(table_exists(pa + "A"));
    ASSERT_EQ(doz_term(a), 0);
    EXPECT_FALSE(table_exists(pa + "A"));
    int c = open_in(first);
    ASSERT_GE(c, 0) << qytest::errors();
    EXPECT_EQ(prefix(c), "RSDF");
    EXPECT_FALSE(table_exists("RSDF"));
    EXPECT_FALSE(table_exists("RSDFA"));
    EXPECT_EQ(result_of(c), NO_TABLE);
    EXPECT_EQ(result_of(c, "RSLTA"), NO_TABLE);
    EXPECT_EQ(result_of(b, "RSLTB"), "31-32");
    EXPECT_EQ(result_of(b, "RSLTA"), "41-42");
    for (int cid : {b, c})
        EXPECT_EQ(run(cid, "CLOSE"), "ok");
    EXPECT_EQ(rs_tables(), 0) << "no result table outlives its connection";
}

// A CLOSE that leaves more tables than its text can name names those that
// fit, in the order of their names, and counts the rest: every one of them
// is told, and all stay in the record for a later OPEN.
TEST_F(BusyDatabase, TablesLeftAtCloseBeyondTheTextAreCounted)
{
    leave_only(first, {"RSDF"});
    int a = open_in(first);
    ASSERT_GE(a, 0) << qytest::errors();
    ASSERT_EQ(prefix(a), "RSDF");
    std::vector<std::string> suffixes = {"", "AA", "AB"};  // 29 tables, as a user's session made them
    for (char c = 'A'; c <= 'Z'; c++)
        suffixes.push_back(std::string(1, c));
    for (const std::string &x : suffixes)
        ASSERT_EQ(run(a, "SELECT N AS V FROM T TO RSLT" + x), "ok") << x;
    ASSERT_EQ(rs_tables(), 29);

    Holder holder;
    ASSERT_TRUE(holder.hold(db_file(), 300s));
    EXPECT_EQ(run(a, "CLOSE"), KEPT_LOCKED);
    EXPECT_EQ(filer_text(a), "Database was kept locked too long: RSDF RSDFA RSDFAA RSDFAB ... and 25 more");
    holder.release();
    EXPECT_EQ(rs_tables(), 29) << "all left in the record";
    EXPECT_EQ(run(a, open_statement()), "ok");
    EXPECT_EQ(prefix(a), "RSDF");
    EXPECT_EQ(rs_tables(), 0) << "and dropped by the next OPEN that could";
    EXPECT_EQ(run(a, "CLOSE"), "ok");
}

// A connection that cannot sweep the record of the prefix it wants (the
// database kept locked) takes another; when every other prefix is out of
// reach (directories stand in their lock files' places) it takes none:
// the database is read, no result table is made or read, and the reason
// is told.
TEST_F(BusyDatabase, WithNoOtherPrefixAnOpenThatCannotSweepMakesNoResult)
{
    leave_only(first, {"RSDF"});
    leave_only(second, {"RSDF"});
    int a = open_in(first);
    ASSERT_GE(a, 0) << qytest::errors();
    ASSERT_EQ(prefix(a), "RSDF");
    ASSERT_EQ(select(a, 10, 2), "ok");
    const std::string dir = where + "/" + name;
    for (unsigned k = 0; k < 256; k++) {
        const std::string path = dir + "/result." + prefix_name(k) + ".lock";
        if (!fs::exists(path)) {  // the watcher's own and A's stay
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        }
    }
    Holder holder;
    ASSERT_TRUE(holder.hold(db_file(), 300s));
    EXPECT_EQ(run(a, "CLOSE"), KEPT_LOCKED);
    int b = connect(second);
    ASSERT_GE(b, 0) << qytest::errors();
    EXPECT_EQ(run(b, open_statement()), "ok");
    EXPECT_EQ(prefix(b), "RSDF") << "its own name, holding none";
    EXPECT_EQ(run(b, "DISPLAY N FROM T"), "ok");
    EXPECT_EQ(rows_of(b), 3);
    EXPECT_EQ(result_of(b), "0/0/1") << "A's rows are not B's to read";
    EXPECT_EQ(select(b, 20, 1), "0/0/1");
    EXPECT_EQ(run(b, "RENAME T AS RSLTT"), "0/0/1");
    // The text names the lock file, then the storage's reason (here cut
    // short by the message's room).
    EXPECT_EQ(filer_text(b).rfind("Storage failure: " + dir + "/result.RSDF.lock: ", 0), 0u) << filer_text(b);
    holder.release();
    EXPECT_EQ(result_of(b), "0/0/1");
    EXPECT_TRUE(table_exists("RSDF"));
    EXPECT_EQ(run(b, "CLOSE"), "ok");
    EXPECT_EQ(run(b, open_statement()), "ok");
    EXPECT_EQ(prefix(b), "RSDF");
    EXPECT_FALSE(table_exists("RSDF")) << "swept by the next OPEN that could";
    EXPECT_EQ(result_of(b), NO_TABLE);
    for (unsigned k = 0; k < 256; k++)
        if (const std::string path = dir + "/result." + prefix_name(k) + ".lock"; fs::is_directory(path))
            fs::remove(path);
}

// A session run in a process of its own, step by step as the test says:
// it writes a line for each step done and waits for the word to go on.
class Session {
  public:
    pid_t pid = -1;
    int to = -1, from = -1;
    // Starts `body` in a child; it reads the test's words through `next()`
    // and reports with `say()`.
    template <class Body>
    bool start(Body &&body)
    {
        int go[2], out[2];
        if (pipe2(go, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return false;
        pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(out[0]);
            in_ = go[0];
            out_ = out[1];
            body(*this);
            _exit(0);
        }
        close(go[0]);
        close(out[1]);
        to = go[1];
        from = out[0];
        return pid > 0;
    }
    // In the child: the test's next word ('\0' once it closed its end).
    char next() const
    {
        char c = 0;
        while (read(in_, &c, 1) < 0 && errno == EINTR) {
        }
        return c;
    }
    void say(const std::string &text) const
    {
        const std::string line = text + "\n";
        ssize_t w = write(out_, line.data(), line.size());
        (void)w;
    }
    // In the test.
    void go(char word) const
    {
        ssize_t w = write(to, &word, 1);
        (void)w;
    }
    std::string line() const
    {
        std::string text;
        char c;
        for (ssize_t n; (n = read(from, &c, 1)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || c == '\n')
                break;
            text += c;
        }
        return text;
    }
    void end()
    {
        close(to);
        close(from);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }

  private:
    int in_ = -1, out_ = -1;
};

// Many sessions of both installations, each in a process of its own, its
// own prefix taken from the same few in both server directories: they
// fill, append to and rename their result tables; then, with the database
// kept locked, every one closes (each CLOSE fails, its tables left in its
// record) and opens again (each finds the prefix it wants, its own or the
// other installation's session's, full of old tables, and takes another)
// and tries to write; then, the lock let go, each writes, appends and
// renames again, closes and opens once more.  Each reads back its three
// result tables after every step: it finds exactly what it wrote in that
// session, never a row or a table of another.
TEST_F(BusyDatabase, ManySessionsOfTwoInstallationsFindNothingForeign)
{
    std::set<std::string> keep;
    for (unsigned k = 0xC0; k < 0xC0 + 40; k++)
        keep.insert(prefix_name(k));
    leave_only(first, keep);
    leave_only(second, keep);
    ASSERT_EQ(run(dba, "CLOSE"), "ok");  // its prefix free for the others too
    const int count = 8;
    std::vector<Session> sessions(count);
    for (int i = 0; i < count; i++) {
        const std::string dir = i % 2 ? second : first;
        ASSERT_TRUE(sessions[i].start([&, i, dir](const Session &me) {
            int cid = connect(dir);
            if (cid < 0) {
                me.say("no connection " + qytest::errors());
                return;
            }
            const std::string own = prefix(cid);
            // What each of the session's tables holds, as far as it knows;
            // none: no such table.
            std::map<std::string, std::string> mine;
            std::string foreign;
            auto check = [&](const std::string &step) {
                for (const char *t : {"RSLT", "RSLTA", "RSLTR"}) {
                    const std::string got = result_of(cid, t);
                    const auto at = mine.find(t);
                    const std::string want = at == mine.end() ? NO_TABLE : at->second;
                    if (got != want)
                        foreign += " [" + step + " " + t + " under " + prefix(cid) + ": " + got + " where " + want + "]";
                }
            };
            auto open = [&](const std::string &step) {
                const std::string r = run(cid, "OPEN " + name + " ON '" + where + "'");
                mine.clear();
                check(step);
                return r;
            };
            // Writes, appends and renames, `base` telling its rows apart.
            auto fill = [&](int base) {
                std::string out;
                std::string r = select(cid, base, 1 + i % 3);
                if (r == "ok")
                    mine["RSLT"] = expected(base, 1 + i % 3);
                check("select");
                out += r;
                for (int part = 1; part <= 2; part++) {
                    const int from = base + 10 * part;
                    r = run(cid, "SELECT N+" + std::to_string(from) + " AS V FROM T WHERE N<=2 TO RSLTA");
                    if (r == "ok") {
                        std::string &was = mine["RSLTA"];
                        was += (was.empty() ? "" : "-") + expected(from, 2);
                    }
                    check("append");
                    out += " " + r;
                }
                r = run(cid, "RENAME RSLT AS RSLTR");
                if (r == "ok") {
                    mine["RSLTR"] = mine["RSLT"];
                    mine.erase("RSLT");
                }
                check("rename");
                out += " " + r;
                r = select(cid, base + 50, 1);
                if (r == "ok")
                    mine["RSLT"] = expected(base + 50, 1);
                check("select again");
                return out + " " + r;
            };
            const int base = 100000 * (i + 1);
            std::string line = own + " open " + open("open");
            const std::string first_prefix = prefix(cid);
            line += " " + fill(base);
            me.say(line + foreign);
            foreign.clear();
            // The database kept locked.
            if (me.next() != 'g')
                return;
            std::string closed = run(cid, "CLOSE");
            mine.clear();
            me.say("close " + closed);
            if (me.next() != 'g')
                return;
            line = "open " + open("open while locked");
            line += std::string(" prefix ") + (prefix(cid) == own ? "own" : "another");
            line += " select " + select(cid, base + 1000, 1);
            check("select while locked");
            me.say(line + foreign);
            foreign.clear();
            // Free again.
            if (me.next() != 'g')
                return;
            line = "fill " + fill(base + 2000);
            line += " close " + run(cid, "CLOSE");
            mine.clear();
            line += " open " + open("open once free");
            line += " close " + run(cid, "CLOSE");
            me.say(line + foreign + (first_prefix == own ? "" : " (met another at first)"));
            doz_term(cid);
        })) << i;
    }
    // Every line of every session, in the order of the sessions.
    auto lines = [&] {
        std::vector<std::string> all;
        for (Session &s : sessions)
            all.push_back(s.line());
        return all;
    };
    auto go_all = [&] {
        for (Session &s : sessions)
            s.go('g');
    };
    int met = 0;
    for (const std::string &l : lines())
        EXPECT_EQ(l.substr(l.find(' ') + 1), "open ok ok ok ok ok ok") << l;
    Holder holder;
    ASSERT_TRUE(holder.hold(db_file(), 300s));
    go_all();
    for (const std::string &l : lines())
        EXPECT_EQ(l, "close " + KEPT_LOCKED) << "every session had tables to drop";
    go_all();
    for (const std::string &l : lines())
        EXPECT_EQ(l, "open ok prefix another select " + KEPT_LOCKED)
            << "the prefix wanted is full of old tables: another is taken";
    holder.release();
    go_all();
    for (const std::string &l : lines()) {
        EXPECT_EQ(l.substr(0, l.find(" (met")), "fill ok ok ok ok ok close ok open ok close ok");
        met += l.find("(met another at first)") != std::string::npos;
    }
    for (Session &s : sessions)
        s.end();
    RecordProperty("sessions_that_met_another_at_first", met);
    // Every table left in a record went at an OPEN once the database was free.
    ASSERT_EQ(run(dba, "OPEN " + name), "ok");
    EXPECT_EQ(rs_tables(), 0);
}

}  // namespace
