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

#include <sqlite3.h>

#include <chrono>
#include <map>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace dozinstalls;
using Clock = std::chrono::steady_clock;

// A write transaction held on a database file by a process of its own,
// from hold() until release() (or the end of the holder) or `most`,
// whichever comes first.
class Holder {
  public:
    ~Holder() { release(); }
    bool hold(const std::string &file, std::chrono::seconds most)
    {
        int go[2], ready[2];
        if (pipe2(go, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(go[1]);
            close(ready[0]);
            sqlite3 *db = nullptr;
            char held = 'n';
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 30000);
                if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO doz_meta VALUES('holder', 1)",
                                 nullptr, nullptr, nullptr) == SQLITE_OK)
                    held = 'y';
            }
            ssize_t w = write(ready[1], &held, 1);
            (void)w;
            // Until the test lets go (its end of the pipe closed) or `most`.
            pollfd p{go[0], POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::chrono::milliseconds(most).count()));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(go[0]);
        close(ready[1]);
        go_ = go[1];
        char held = 0;
        while (read(ready[0], &held, 1) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        return held == 'y';
    }
    void release()
    {
        if (go_ >= 0)
            close(go_);
        go_ = -1;
        if (pid_ > 0)
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int go_ = -1;
};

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
    ASSERT_TRUE(holder.hold(db_file(), 150s));
    EXPECT_EQ(run(a, "CLOSE"), KEPT_LOCKED) << "a CLOSE that cannot drop its result tables says so";
    EXPECT_EQ(filer_text(a).rfind("Database was kept locked too long: RSDF RSDFA left for a later OPEN", 0), 0u)
        << filer_text(a);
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
        if (!fs::exists(path))  // the watcher's own and A's stay
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
    }
    Holder holder;
    ASSERT_TRUE(holder.hold(db_file(), 100s));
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
    // The text names the lock file (its reason follows, cut short here
    // by the message's room).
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

// Many sessions of both installations, in processes of their own, on a
// database that another connection locks after a few seconds and keeps
// locked for a minute: each opens, fills, appends to and renames its
// result tables and closes, again and again, and reads back its own
// tables after every step.  Whatever failed on the way (a write or a CLOSE that met the
// lock), no session ever finds a row it did not write, nor a table of its
// result names that it did not make.
TEST_F(BusyDatabase, ManySessionsOfTwoInstallationsFindNothingForeign)
{
    std::set<std::string> keep;
    for (unsigned k = 0xC0; k < 0xC0 + 40; k++)
        keep.insert(prefix_name(k));
    leave_only(first, keep);
    leave_only(second, keep);
    ASSERT_EQ(run(dba, "CLOSE"), "ok");  // its prefix free for the others too
    const int kids = 8;
    const auto until = Clock::now() + 70s;  // no round begun after it
    struct Kid {
        pid_t pid;
        int out;
    };
    std::vector<Kid> all;
    for (int i = 0; i < kids; i++) {
        int out[2];
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(out[0]);
            auto say = [&](const std::string &text) {
                const std::string line = text + "\n";
                ssize_t w = write(out[1], line.data(), line.size());
                (void)w;
            };
            int cid = connect(i % 2 ? second : first);
            if (cid < 0) {
                say("no connection " + qytest::errors());
                _exit(0);
            }
            // What each of the session's tables holds, as far as it knows;
            // none: no such table.
            std::map<std::string, std::string> mine;
            int opened = 0, close_refused = 0, writes_refused = 0, checks = 0;
            auto check = [&](const std::string &step) {
                for (const char *t : {"RSLT", "RSLTA", "RSLTR"}) {
                    const std::string got = result_of(cid, t);
                    const auto at = mine.find(t);
                    const std::string want = at == mine.end() ? NO_TABLE : at->second;
                    checks++;
                    if (got != want)
                        say("foreign " + step + " " + t + " " + prefix(cid) + ": " + got + " where " + want);
                }
            };
            for (int round = 0; Clock::now() < until; round++) {
                const int base = 100000 * i + 100 * round;
                if (run(cid, "OPEN " + name + " ON '" + where + "'") != "ok") {
                    say("open failed");
                    continue;
                }
                opened++;
                mine.clear();
                check("open");
                if (select(cid, base, 1 + round % 3) == "ok")
                    mine["RSLT"] = expected(base, 1 + round % 3);
                else
                    writes_refused++;
                check("select");
                for (int part = 0; part < 2; part++) {
                    const int from = base + 10 * (part + 1);
                    if (run(cid, "SELECT N+" + std::to_string(from) + " AS V FROM T WHERE N<=2 TO RSLTA") == "ok") {
                        std::string &was = mine["RSLTA"];
                        was += (was.empty() ? "" : "-") + expected(from, 2);
                    } else {
                        writes_refused++;
                    }
                    check("append");
                }
                if (mine.count("RSLT")) {
                    if (run(cid, "RENAME RSLT AS RSLTR") == "ok") {
                        mine["RSLTR"] = mine["RSLT"];
                        mine.erase("RSLT");
                    } else {
                        writes_refused++;
                    }
                    check("rename");
                }
                const std::string closed = run(cid, "CLOSE");
                if (closed == KEPT_LOCKED)
                    close_refused++;
                else if (closed != "ok")
                    say("close " + closed);
            }
            say("done " + std::to_string(opened) + " " + std::to_string(close_refused) + " " +
                std::to_string(writes_refused) + " " + std::to_string(checks));
            doz_term(cid);
            _exit(0);
        }
        close(out[1]);
        all.push_back({pid, out[0]});
    }
    // The lock, by a process of its own: let go for the first seconds
    // (the sessions open and fill their tables at will), then held until
    // the sessions are done, long enough for a session that meets it with
    // its tables made to fail a few writes and its CLOSE, and then to open
    // again while it is still held.
    const pid_t locking = fork();
    if (locking == 0) {
        std::this_thread::sleep_for(5s);
        Holder holder;
        if (!holder.hold(db_file(), 90s))
            _exit(1);
        std::this_thread::sleep_until(until);
        holder.release();
        _exit(0);
    }
    ASSERT_GT(locking, 0);
    int opened = 0, close_refused = 0, writes_refused = 0, checks = 0;
    for (int i = 0; i < kids; i++) {
        std::string text;
        char buf[512];
        for (ssize_t n; (n = read(all[i].out, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                break;
            text.append(buf, static_cast<size_t>(n));
        }
        close(all[i].out);
        while (waitpid(all[i].pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        std::istringstream lines(text);
        bool done = false;
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("done ", 0) == 0) {
                std::istringstream n(line.substr(5));
                int o = 0, c = 0, w = 0, k = 0;
                n >> o >> c >> w >> k;
                opened += o;
                close_refused += c;
                writes_refused += w;
                checks += k;
                done = true;
            } else {
                ADD_FAILURE() << "session " << i << ": " << line;
            }
        }
        EXPECT_TRUE(done) << "session " << i << " did not finish: " << text;
    }
    int held = -1;
    while (waitpid(locking, &held, 0) < 0 && errno == EINTR) {
    }
    EXPECT_TRUE(WIFEXITED(held) && WEXITSTATUS(held) == 0) << "the lock was held each time";
    RecordProperty("sessions", opened);
    RecordProperty("closes_refused", close_refused);
    RecordProperty("writes_refused", writes_refused);
    RecordProperty("checks", checks);
    EXPECT_GE(opened, kids * 2);
    EXPECT_GT(close_refused, 0) << "the lock was to meet some CLOSE";
    EXPECT_GT(writes_refused, 0);
    // With the database free, one OPEN sweeps every record left.
    ASSERT_EQ(run(dba, "OPEN " + name), "ok");
    EXPECT_EQ(rs_tables(), 0) << "every table left in a record is dropped once the database is free";
}

}  // namespace
