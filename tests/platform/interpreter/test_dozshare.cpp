// Several clients on one database at once, each in a process of its own
// with its own interpreter: a statement that reads what it changes sees
// no other client's change between its read and its write.  The outcomes
// are counted, never timed: every statement acknowledged as done must be
// found in the end.

#include "dozcalls.h"
#include "qytest.h"

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>
#include <functional>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

using dozcalls::codes;
using dozcalls::rows_of;
using dozcalls::run;

// The server directory of these tests, as the guard tests keep theirs:
// the installed one's ownership record and nothing else.
const std::string &own_server_dir()
{
    static std::string dir = qytest::own_server_dir("dozshare");
    return dir;
}

// Clients in processes of their own, started together: each waits for
// the go of the parent, runs its body on a connection of its own with the
// database open, and reports a line of text.
class Clients {
  public:
    explicit Clients(std::string db) : db_(std::move(db)) {}
    ~Clients() { wait(); }

    void add(const std::function<std::string(int cid)> &body)
    {
        int go[2], out[2];
        if (pipe2(go, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0)
            return;
        pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(out[0]);
            std::string r;
            int cid = -1;
            if (doz_init(&cid, "", "TESTER", DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 200000))
                r = "no connection";
            else if (std::string o = run(cid, "OPEN " + db_); o != "ok")
                r = "open " + o;
            char c;
            while (read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            if (r.empty())
                r = body(cid);
            if (cid >= 0)
                doz_term(cid);
            ssize_t w = write(out[1], r.data(), r.size());
            (void)w;
            _exit(0);
        }
        close(go[0]);
        close(out[1]);
        kids_.push_back({pid, go[1], out[0]});
    }

    // Lets every client go, then waits for their reports.
    std::vector<std::string> results()
    {
        for (Kid &k : kids_) {
            ssize_t w = write(k.go, "g", 1);
            (void)w;
            close(k.go);
            k.go = -1;
        }
        std::vector<std::string> r;
        for (Kid &k : kids_) {
            std::string text;
            char buf[512];
            ssize_t n;
            while ((n = read(k.out, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
                if (n > 0)
                    text.append(buf, static_cast<size_t>(n));
            r.push_back(text);
        }
        wait();
        return r;
    }

  private:
    struct Kid {
        pid_t pid;
        int go, out;
    };
    void wait()
    {
        for (Kid &k : kids_) {
            if (k.go >= 0)
                close(k.go);
            close(k.out);
            int st;
            while (waitpid(k.pid, &st, 0) < 0 && errno == EINTR) {
            }
        }
        kids_.clear();
    }
    std::string db_;
    std::vector<Kid> kids_;
};

class Share : public qytest::Interpreter {
  protected:
    std::string name, where;
    int dba = -1;

    void SetUp() override
    {
        Interpreter::SetUp();
        setenv("DOZ_SERVER_DIR", own_server_dir().c_str(), 1);
        setenv("QYINT", (qytest::server_dir() + "/tqlserver").c_str(), 1);
        char n[16];
        snprintf(n, sizeof n, "S%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        name = n;
        where = vxtest::temp_dir("dozshare-db");
        dba = qytest::start();
        ASSERT_GE(dba, 0) << qytest::errors();
        ASSERT_EQ(run(dba, "CREATE DATABASE " + name + " ON '" + where + "'"), "ok");
        ASSERT_EQ(run(dba, "OPEN " + name), "ok");
    }
    void TearDown() override
    {
        qytest::close_all();
        int last = qytest::start();
        if (last >= 0)
            run(last, "DROP DATABASE " + name);
        Interpreter::TearDown();
        fs::remove_all(where);
    }
    // The rows 1..n of a new table `t` keyed by K, each with V = 0 (and
    // the items K and V, which go with the last table that has them).
    void fill(const std::string &t, int n)
    {
        run(dba, "DROP " + t);  // gone, whether it was there or not, and its items with it
        run(dba, "CREATE ITEM K AS LONG(9)");
        run(dba, "CREATE ITEM V AS LONG(9)");
        ASSERT_EQ(run(dba, "CREATE " + t + "[100000] AS K PRIMARY, V"), "ok");
        for (int k = 1; k <= n; k++)
            ASSERT_EQ(run(dba, "SELECT " + std::to_string(k) + " AS K, 0 AS V FROMVAR TO " + t), "ok");
    }
    // V of the row keyed `k` of `t`, or -1 when there is none.
    long value_of(const std::string &t, int k)
    {
        if (run(dba, "DISPLAY V FROM " + t + " WHERE K=" + std::to_string(k)) != "ok" || rows_of(dba) == 0)
            return -1;
        int32_t v = 0;  // a LONG is four bytes in the buffer
        memcpy(&v, doz_get_qbuffer(dba), sizeof v);
        return static_cast<long>(v);
    }
};

// Eight clients each add one to a counter 25 times by a SELECT into the
// table it reads: every acknowledged increment is in the counter.
TEST_F(Share, IncrementsOfOneRowAreNeverLost)
{
    fill("T", 0);
    ASSERT_EQ(run(dba, "SELECT 0 AS K, 0 AS V FROMVAR TO T"), "ok");
    constexpr int CLIENTS = 8, EACH = 25;
    Clients clients(name);
    for (int c = 0; c < CLIENTS; c++)
        clients.add([](int cid) {
            if (run(cid, "SET %OVERWRITE TRUE") != "ok")
                return std::string("set failed");
            int done = 0;
            std::string failures;
            for (int i = 0; i < EACH; i++) {
                std::string r = run(cid, "SELECT K, V+1 AS V FROM T WHERE K=0 TO T");
                if (r == "ok" && rows_of(cid) == 1)
                    done++;
                else
                    failures += " " + r;
            }
            return std::to_string(done) + failures;
        });
    int acknowledged = 0;
    for (const std::string &r : clients.results()) {
        EXPECT_EQ(r, std::to_string(EACH)) << "every increment is acknowledged";
        acknowledged += atoi(r.c_str());
    }
    EXPECT_EQ(value_of("T", 0), acknowledged);
    EXPECT_EQ(acknowledged, CLIENTS * EACH);
}

// A SELECT into the connection's own result table reads without holding
// the database's write lock: while it reads the pairs of a 2048-row and
// a 1024-row table, another client's single-row writes are answered, and none fails
// for a database kept locked.
TEST_F(Share, AReadIntoTheResultTableKeepsNoWriterWaiting)
{
    fill("T", 1);
    for (int i = 0; i < 11; i++)  // 2048 rows, doubled by each statement
        ASSERT_EQ(run(dba, "SELECT K+" + std::to_string(1 << i) + " AS K, V FROM T TO T"), "ok");
    ASSERT_EQ(run(dba, "CREATE ITEM W AS LONG(9)"), "ok");
    ASSERT_EQ(run(dba, "CREATE U[100000] AS W PRIMARY"), "ok");
    ASSERT_EQ(run(dba, "SELECT K AS W FROM T WHERE K <= 1024 TO U"), "ok");
    ASSERT_EQ(run(dba, "CREATE ITEM Z AS LONG(9)"), "ok");
    ASSERT_EQ(run(dba, "CREATE WR[100000] AS Z PRIMARY"), "ok");

    int report[2];
    ASSERT_EQ(pipe2(report, O_CLOEXEC), 0);
    pid_t reader = fork();
    if (reader == 0) {
        close(report[0]);
        int cid = -1;
        std::string r = "no connection";
        if (doz_init(&cid, "", "TESTER", DOZ_START_WORD) == 0 && doz_create_buffer(cid, 200000) &&
            run(cid, "OPEN " + name) == "ok") {
            ssize_t w = write(report[1], "r", 1);
            (void)w;
            r = run(cid, "SELECT K FROM T, U WHERE V = W + 100000");
        }
        std::string line = "d" + r;
        ssize_t w = write(report[1], line.data(), line.size());
        (void)w;
        if (cid >= 0)
            doz_term(cid);  // its interpreter gone before the database goes
        _exit(0);
    }
    close(report[1]);
    char first = 0;
    ASSERT_EQ(read(report[0], &first, 1), 1);
    ASSERT_EQ(first, 'r') << "the reader did not connect";
    fcntl(report[0], F_SETFL, O_NONBLOCK);
    int while_reading = 0, n = 0;
    std::string failures, tail;
    char c;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    while (read(report[0], &c, 1) != 1 && std::chrono::steady_clock::now() < give_up) {
        std::string r = run(dba, "SELECT " + std::to_string(++n) + " AS Z FROMVAR TO WR");
        if (r != "ok")
            failures += " " + r;
        else if (read(report[0], &c, 1) != 1)
            while_reading++;
        else
            break;
    }
    fcntl(report[0], F_SETFL, 0);
    char buf[256];
    ssize_t k;
    while ((k = read(report[0], buf, sizeof buf)) > 0)
        tail.append(buf, static_cast<size_t>(k));
    close(report[0]);
    waitpid(reader, nullptr, 0);
    EXPECT_EQ(failures, "") << "writes refused while the read ran";
    EXPECT_GE(while_reading, 5) << "writes answered while the read still ran";
    EXPECT_NE(tail.find("ok"), std::string::npos) << "the reader's own outcome: " << tail;
}

// One client deletes the rows still at 0 while another sets rows to 1 one
// by one: a row the second was told it had set stays, in each trial.
TEST_F(Share, ADeleteSparesRowsOverwrittenMeanwhile)
{
    constexpr int ROWS = 120;
    for (int trial = 0; trial < 5; trial++) {
        fill("DT", ROWS);
        Clients clients(name);
        clients.add([](int cid) {
            std::string r = run(cid, "DELETE FROM DT WHERE V=0");
            return r == "ok" ? "deleted " + std::to_string(rows_of(cid)) : r;
        });
        clients.add([](int cid) {
            if (run(cid, "SET %OVERWRITE TRUE") != "ok")
                return std::string("set failed");
            std::string set;  // the keys of the rows acknowledged as set
            for (int k = ROWS; k >= 1; k--) {
                std::string r = run(cid, "SELECT K, 1 AS V FROM DT WHERE K=" + std::to_string(k) + " TO DT");
                if (r != "ok")
                    return "failed " + r;
                if (rows_of(cid) == 1)
                    set += " " + std::to_string(k);
            }
            return set;
        });
        std::vector<std::string> r = clients.results();
        ASSERT_EQ(r.size(), 2u);
        ASSERT_EQ(r[0].rfind("deleted ", 0), 0u) << r[0];
        ASSERT_EQ(r[1].rfind("failed", 0), std::string::npos) << r[1];
        std::istringstream keys(r[1]);
        int kept = 0;
        for (int k; keys >> k; kept++)
            EXPECT_EQ(value_of("DT", k), 1) << "trial " << trial << ": row " << k << " was set, then deleted";
        EXPECT_EQ(atoi(r[0].c_str() + 8) + kept, ROWS) << "trial " << trial;
    }
}

// SEQUENCE BY orders the rows it read: against a client deleting and
// adding rows of the same table it never names a row that is gone.
TEST_F(Share, AnOrderAgainstDeletesAndAdds)
{
    constexpr int ROWS = 200, ROUNDS = 30;
    fill("R", ROWS);
    Clients clients(name);
    clients.add([](int cid) {
        std::string failures;
        for (int i = 0; i < ROUNDS; i++)
            if (std::string r = run(cid, "SEQUENCE R BY V, K DESC"); r != "ok")
                failures += " " + r;
        return failures;
    });
    clients.add([](int cid) {
        std::string failures;
        for (int i = 0; i < ROUNDS; i++) {
            int gone = ROWS - i, added = ROWS + 1 + i;
            for (const std::string &s : {"DELETE FROM R WHERE K=" + std::to_string(gone),
                                         "SELECT " + std::to_string(added) + " AS K, 0 AS V FROMVAR TO R"})
                if (std::string r = run(cid, s); r != "ok")
                    failures += " " + r;
        }
        return failures;
    });
    std::vector<std::string> r = clients.results();
    ASSERT_EQ(r.size(), 2u);
    EXPECT_EQ(r[0], "") << "the orders";
    EXPECT_EQ(r[1], "") << "the deletes and adds";
    ASSERT_EQ(run(dba, "DISPLAY K FROM R"), "ok");
    EXPECT_EQ(rows_of(dba), ROWS);
}

// UPDATE CURRENT and DELETE CURRENT read the current row inside their
// write: a row deleted by another client since the FETCH is refused as
// gone, never written again nor counted as deleted.
TEST_F(Share, CurrentRowStatementsSeeAnotherClientsDelete)
{
    fill("C", 3);
    int other = qytest::start();
    ASSERT_GE(other, 0);
    ASSERT_EQ(run(other, "OPEN " + name), "ok");
    ASSERT_EQ(run(dba, "FETCH FROM C WHERE K=2"), "ok");
    ASSERT_EQ(run(other, "DELETE FROM C WHERE K=2"), "ok");
    EXPECT_EQ(run(dba, "DELETE CURRENT FROM C"), "0/21/0");
    ASSERT_EQ(run(dba, "DISPLAY K FROM C"), "ok");
    EXPECT_EQ(rows_of(dba), 2);
}

// A process that holds the server directory's database list lock (an
// interpreter stopped during its CREATE DATABASE, say; this process holds
// it in its place) holds an OPEN by name only for the interpreter's wait:
// it is answered, refused with a text that names the lock, and served
// once the lock is free.
TEST_F(Share, AnOpenHeldAtTheDatabaseListLockIsAnsweredAndServedOnceItGoes)
{
    const int other = qytest::start();
    ASSERT_GE(other, 0);
    const int fd = open((own_server_dir() + "/databases.lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "no interpreter holds it now";
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_EQ(run(other, "OPEN " + name), "0/0/8");
    EXPECT_LT(std::chrono::steady_clock::now() - asked, std::chrono::seconds(60)) << "answered within its wait";
    char text[3][82] = {};
    doz_mess(other, text[0], text[1], text[2]);
    EXPECT_EQ(std::string(text[2]), "Another DOZ server held the database list's lock (databases.lock) too long");
    close(fd);
    EXPECT_EQ(run(other, "OPEN " + name), "ok") << "served once the lock is free";
}

// An interpreter of the build before took the open and forced locks with
// flock(), which record locks do not see.  This process takes them as it
// took them (the lock files opened for reading and writing, each lock
// tried without waiting) and stands in for it: each build sees the
// other's opens, so that neither drops, configures or opens exclusively a
// database the other has open.
struct OldBuildLock {
    int fd = -1;
    // `how`: LOCK_SH or LOCK_EX on open.lock, or LOCK_EX on forced.lock (`forced`)
    OldBuildLock(const std::string &dir, int how, bool forced = false)
    {
        fd = open((dir + (forced ? "/forced.lock" : "/open.lock")).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                  0600);
        if (fd >= 0 && flock(fd, how | LOCK_NB) != 0) {
            close(fd);
            fd = -1;
        }
    }
    ~OldBuildLock()
    {
        if (fd >= 0)
            close(fd);
    }
    bool taken() const { return fd >= 0; }
};

TEST_F(Share, OpensOfTheBuildBeforeAndOfThisOneSeeEachOther)
{
    const std::string dir = where + "/" + name;
    ASSERT_EQ(run(dba, "CLOSE"), "ok");
    const int other = qytest::start();
    ASSERT_GE(other, 0);
    const std::string shared = "OPEN " + name, exclusive = "OPEN " + name + " EXCLUSIVE",
                      forced = "OPEN " + name + " FORCED", drop = "DROP DATABASE " + name,
                      configure = "CONFIGURE DATABASE " + name + " SET %MEMSIZE 2048";
    // The build before holding an open: what this one's statements answer.
    struct Held {
        const char *what;
        int how;
        bool forced;
        std::vector<std::pair<std::string, std::string>> asked;  // statement, outcome
    } held[] = {
        {"a shared open", LOCK_SH, false,
         {{shared, "ok"}, {exclusive, "0/122/0"}, {forced, "ok"}, {drop, "0/122/0"}, {configure, "0/122/0"}}},
        {"an exclusive open", LOCK_EX, false,
         {{shared, "0/123/0"}, {exclusive, "0/122/0"}, {forced, "ok"}, {drop, "0/122/0"}, {configure, "0/122/0"}}},
        {"a forced open", LOCK_EX, true,
         {{shared, "0/123/0"}, {exclusive, "0/123/0"}, {forced, "0/123/0"}, {drop, "0/122/0"},
          {configure, "0/122/0"}}},
    };
    for (const Held &h : held) {
        SCOPED_TRACE(h.what);
        OldBuildLock old(dir, h.how, h.forced);
        ASSERT_TRUE(old.taken());
        for (const auto &[statement, outcome] : h.asked) {
            EXPECT_EQ(run(other, statement), outcome) << statement;
            run(other, "CLOSE");
        }
    }
    // This build holding an open: what the build before is let take.
    struct Holding {
        std::string statement;
        bool shared_taken, exclusive_taken, forced_free;
    } holding[] = {
        {shared, true, false, true},
        {exclusive, false, false, true},
        {forced, true, true, false},
    };
    for (const Holding &h : holding) {
        SCOPED_TRACE(h.statement);
        ASSERT_EQ(run(other, h.statement), "ok");
        EXPECT_EQ(OldBuildLock(dir, LOCK_SH).taken(), h.shared_taken);
        EXPECT_EQ(OldBuildLock(dir, LOCK_EX).taken(), h.exclusive_taken);
        EXPECT_EQ(OldBuildLock(dir, LOCK_SH, true).taken(), h.forced_free);
        ASSERT_EQ(run(other, "CLOSE"), "ok");
    }
    EXPECT_TRUE(OldBuildLock(dir, LOCK_EX).taken()) << "nothing is left held";
    EXPECT_EQ(run(other, drop), "ok");
    EXPECT_EQ(run(other, "CREATE DATABASE " + name + " ON '" + where + "'"), "ok") << "for the test's end";
}

}  // namespace
