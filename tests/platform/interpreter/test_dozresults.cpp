// One database opened from several installations at once: each connection's
// result tables are its own whichever server directory its interpreter
// came from.  Two server directories are made to hand out the same result
// prefix (every other one made unusable by a directory in the place of its
// lock file), so that their connections meet on it every time; the prefix
// the database gives them is what keeps their results apart.
//
// A third server directory holds the connection that makes and watches the
// database, so that the two under test start with no connection of their
// own account (and may take any free prefix).

#include "dozcalls.h"
#include "qytest.h"

#include <csignal>
#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using dozcalls::codes;
using dozcalls::rows_of;
using dozcalls::run;

std::string prefix_name(unsigned n)
{
    char p[8];
    snprintf(p, sizeof p, "RS%02X", n & 0xffu);
    return p;
}

// The interpreter's lock file of `prefix` in a server directory.
std::string server_lock(const std::string &dir, const std::string &prefix)
{
    return dir + "/.result." + prefix + ".lock";
}

// Makes every result prefix of the server directory `dir` unusable but
// those of `keep`: a directory stands where its lock file would be.
void leave_only(const std::string &dir, const std::set<std::string> &keep)
{
    for (unsigned k = 0; k < 256; k++) {
        const std::string p = prefix_name(k), path = server_lock(dir, p);
        std::error_code ec;
        if (keep.count(p)) {
            if (fs::is_directory(path, ec))
                fs::remove(path, ec);
        } else if (!fs::exists(fs::symlink_status(path, ec))) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        }
    }
}

// The prefixes of `dir` whose lock a live connection holds.
std::set<std::string> held_in(const std::string &dir)
{
    std::set<std::string> held;
    for (unsigned k = 0; k < 256; k++) {
        const std::string p = prefix_name(k);
        int fd = open(server_lock(dir, p).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            held.insert(p);
        close(fd);
    }
    return held;
}

class TwoInstallations : public qytest::Interpreter {
protected:
    std::string watcher_dir, first, second;  // server directories
    std::string name, where;
    int dba = -1;

    void SetUp() override
    {
        Interpreter::SetUp();
        setenv("QYINT", (qytest::server_dir() + "/tqlserver").c_str(), 1);
        watcher_dir = qytest::own_server_dir("dozresults-0");
        first = qytest::own_server_dir("dozresults-1");
        second = qytest::own_server_dir("dozresults-2");
        char n[16];
        snprintf(n, sizeof n, "R%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        name = n;
        where = vxtest::temp_dir("dozresults-db");
        dba = connect(watcher_dir);
        ASSERT_GE(dba, 0) << qytest::errors();
        ASSERT_EQ(run(dba, "CREATE DATABASE " + name + " ON '" + where + "'"), "ok");
        ASSERT_EQ(run(dba, "OPEN " + name), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM N AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM V AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE T[100] AS N PRIMARY"), "ok");
        for (int k = 1; k <= 3; k++)
            ASSERT_EQ(run(dba, "SELECT " + std::to_string(k) + " AS N FROMVAR TO T"), "ok");
    }
    void TearDown() override
    {
        qytest::close_all();
        int last = connect(watcher_dir);
        if (last >= 0) {
            EXPECT_EQ(run(last, "DROP DATABASE " + name), "ok");
        }
        Interpreter::TearDown();
        for (const std::string &d : {where, watcher_dir, first, second})
            fs::remove_all(d);
    }

    // A connection of an interpreter of the server directory `dir`.
    int connect(const std::string &dir)
    {
        setenv("DOZ_SERVER_DIR", dir.c_str(), 1);
        int cid = -1;
        if (doz_init(&cid, "", "TESTER", DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 200000))
            return -1;
        return cid;
    }
    // The same, with the database open (named by its place: it is
    // registered in the watcher's server directory alone).
    int open_in(const std::string &dir)
    {
        int cid = connect(dir);
        if (cid < 0 || run(cid, "OPEN " + name + " ON '" + where + "'") != "ok")
            return -1;
        return cid;
    }
    std::string prefix(int cid)
    {
        EXPECT_EQ(run(cid, "PRINT RESULT()"), "ok");
        return reinterpret_cast<const char *>(doz_get_qbuffer(cid));
    }
    bool table_exists(const std::string &table)
    {
        EXPECT_EQ(run(dba, "DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='" + table + "'"), "ok");
        return rows_of(dba) > 0;
    }
    // The values of V in the connection's result table, "-" between them,
    // or the codes of the failure.
    std::string result_of(int cid)
    {
        std::string r = run(cid, "DISPLAY V FROM RSLT");
        if (r != "ok")
            return r;
        std::string out;
        const auto *buf = static_cast<const unsigned char *>(doz_get_qbuffer(cid));
        for (int i = 0; i < rows_of(cid); i++) {
            int32_t v = 0;  // a LONG is four bytes in the buffer
            memcpy(&v, buf + 4 * i, sizeof v);
            out += (i ? "-" : "") + std::to_string(v);
        }
        return out;
    }
    // `values` rows into the connection's result table, V 1..values plus `base`.
    std::string select(int cid, int base, int values)
    {
        return run(cid, "SELECT N+" + std::to_string(base) + " AS V FROM T WHERE N<=" + std::to_string(values));
    }
    static std::string expected(int base, int values)
    {
        std::string out;
        for (int k = 1; k <= values; k++)
            out += (k > 1 ? "-" : "") + std::to_string(base + k);
        return out;
    }
};

// A connection of each installation, both with the prefix RSDF of their
// server directory: the database gives the second another one, and
// neither's SELECT or CLOSE reaches the other's result.
TEST_F(TwoInstallations, TheSamePrefixOfTwoServerDirectoriesIsTwoInTheDatabase)
{
    leave_only(first, {"RSDF"});
    leave_only(second, {"RSDF"});
    int a = connect(first), b = connect(second);
    ASSERT_GE(a, 0) << qytest::errors();
    ASSERT_GE(b, 0) << qytest::errors();
    ASSERT_EQ(prefix(a), "RSDF");
    ASSERT_EQ(prefix(b), "RSDF") << "the two installations' prefixes are to meet";

    ASSERT_EQ(run(a, "OPEN " + name + " ON '" + where + "'"), "ok");
    ASSERT_EQ(run(b, "OPEN " + name + " ON '" + where + "'"), "ok");
    const std::string pa = prefix(a), pb = prefix(b);
    EXPECT_EQ(pa, "RSDF") << "the first to open keeps its own";
    EXPECT_NE(pb, pa);
    EXPECT_EQ(pb.size(), 4u);

    ASSERT_EQ(select(a, 10, 1), "ok");
    ASSERT_EQ(select(b, 20, 2), "ok");
    EXPECT_EQ(result_of(a), "11");
    EXPECT_EQ(result_of(b), "21-22");
    EXPECT_TRUE(table_exists(pa));
    EXPECT_TRUE(table_exists(pb));

    // B closes and comes back: A's result is as it was throughout.
    ASSERT_EQ(run(b, "CLOSE"), "ok");
    EXPECT_FALSE(table_exists(pb));
    EXPECT_EQ(result_of(a), "11");
    EXPECT_EQ(prefix(b), "RSDF") << "with no database open a connection has its own prefix";
    ASSERT_EQ(run(b, "OPEN " + name + " ON '" + where + "'"), "ok");
    EXPECT_NE(prefix(b), pa);
    ASSERT_EQ(select(b, 30, 3), "ok");
    EXPECT_EQ(result_of(a), "11");
    EXPECT_EQ(result_of(b), "31-32-33");
    // B drops its result by the name every connection uses for its own.
    ASSERT_EQ(run(b, "DROP RSLT"), "ok");
    EXPECT_EQ(result_of(a), "11");

    // A goes to another database, where RSDF is free; B, opening again
    // meanwhile, has its own prefix in this one now, and A coming back
    // takes another.
    const std::string other = "Q" + name.substr(1);
    ASSERT_EQ(run(a, "CREATE DATABASE " + other + " ON '" + where + "'"), "ok");
    ASSERT_EQ(run(a, "OPEN " + other + " ON '" + where + "'"), "ok");
    EXPECT_EQ(prefix(a), "RSDF");
    EXPECT_FALSE(table_exists(pa)) << "the result went with the database A closed";
    ASSERT_EQ(run(b, "CLOSE"), "ok");
    ASSERT_EQ(run(b, "OPEN " + name + " ON '" + where + "'"), "ok");
    EXPECT_EQ(prefix(b), "RSDF");
    ASSERT_EQ(select(b, 40, 1), "ok");
    ASSERT_EQ(run(a, "OPEN " + name + " ON '" + where + "'"), "ok");
    EXPECT_NE(prefix(a), "RSDF");
    ASSERT_EQ(select(a, 50, 2), "ok");
    EXPECT_EQ(result_of(b), "41");
    EXPECT_EQ(result_of(a), "51-52");
    ASSERT_EQ(run(a, "CLOSE"), "ok");
    EXPECT_EQ(result_of(b), "41");
    ASSERT_EQ(run(a, "DROP DATABASE " + other), "ok");
}

// Eight connections of each installation, the two server directories
// handing out the same few prefixes (the first of each surely the same):
// no two hold one result table, and those that close or replace theirs
// leave the others' as they were.
TEST_F(TwoInstallations, ManyConnectionsOfEachKeepTheirOwnResults)
{
    leave_only(first, {"RSDF"});
    leave_only(second, {"RSDF"});
    std::vector<int> cids;
    std::vector<std::string> dirs;
    for (const std::string &dir : {first, second}) {
        cids.push_back(open_in(dir));
        ASSERT_GE(cids.back(), 0) << qytest::errors();
        dirs.push_back(dir);
    }
    // Forty more prefixes, the same in both: an account that holds a
    // connection takes another only while more than 32 are free.
    std::set<std::string> keep = {"RSDF"};
    for (unsigned k = 0xC0; k < 0xC0 + 40; k++)
        keep.insert(prefix_name(k));
    leave_only(first, keep);
    leave_only(second, keep);
    for (int i = 0; i < 7; i++)
        for (const std::string &dir : {first, second}) {
            cids.push_back(open_in(dir));
            ASSERT_GE(cids.back(), 0) << i << ": " << qytest::errors();
            dirs.push_back(dir);
        }
    std::set<std::string> both;
    for (const std::string &p : held_in(first))
        if (held_in(second).count(p))
            both.insert(p);
    EXPECT_TRUE(both.count("RSDF"));
    RecordProperty("prefixes_of_both_server_directories", static_cast<int>(both.size()));

    const size_t n = cids.size();
    auto distinct_prefixes = [&](const std::vector<bool> &open) {
        std::map<std::string, size_t> of;
        for (size_t i = 0; i < n; i++)
            if (open[i]) {
                const std::string p = prefix(cids[i]);
                EXPECT_TRUE(of.emplace(p, i).second) << p << " held by connections " << of[p] << " and " << i;
            }
    };
    std::vector<bool> open(n, true);
    distinct_prefixes(open);
    for (size_t i = 0; i < n; i++)
        ASSERT_EQ(select(cids[i], 100 * static_cast<int>(i), 1 + static_cast<int>(i % 3)), "ok") << i;
    for (size_t i = 0; i < n; i++)
        EXPECT_EQ(result_of(cids[i]), expected(100 * static_cast<int>(i), 1 + static_cast<int>(i % 3))) << i;

    // Every other one closes; the rest replace theirs.
    for (size_t i = 1; i < n; i += 2) {
        ASSERT_EQ(run(cids[i], "CLOSE"), "ok") << i;
        open[i] = false;
    }
    for (size_t i = 0; i < n; i += 2)
        EXPECT_EQ(result_of(cids[i]), expected(100 * static_cast<int>(i), 1 + static_cast<int>(i % 3))) << i;
    for (size_t i = 0; i < n; i += 4)
        ASSERT_EQ(select(cids[i], 5000 + static_cast<int>(i), 2), "ok") << i;
    // The closed ones come back (in the other order), each with a new result.
    for (size_t i = n - 1; i < n; i -= 2) {
        ASSERT_EQ(run(cids[i], "OPEN " + name + " ON '" + where + "'"), "ok") << i;
        open[i] = true;
        ASSERT_EQ(select(cids[i], 9000 + static_cast<int>(i), 3), "ok") << i;
    }
    distinct_prefixes(open);
    for (size_t i = 0; i < n; i++) {
        const int at = static_cast<int>(i);
        const std::string want = i % 2 ? expected(9000 + at, 3)
                                 : i % 4 == 0 ? expected(5000 + at, 2)
                                              : expected(100 * at, 1 + at % 3);
        EXPECT_EQ(result_of(cids[i]), want) << i << " of " << dirs[i];
    }
    qytest::close_all();
    EXPECT_EQ(run(dba = connect(watcher_dir), "OPEN " + name), "ok");
    EXPECT_EQ(run(dba, "DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,2)='RS'"), "ok");
    EXPECT_EQ(rows_of(dba), 0) << "no result table outlives its connection";
}

// Connections of both installations in processes of their own, opening
// the database and filling their results all at once (the two server
// directories handing out the same forty prefixes): while all are open no
// two hold one prefix there, and each reads back its own rows.
TEST_F(TwoInstallations, ConnectionsOpeningAtOnceClaimPrefixesApart)
{
    std::set<std::string> keep;
    for (unsigned k = 0xC0; k < 0xC0 + 40; k++)
        keep.insert(prefix_name(k));
    leave_only(first, keep);
    leave_only(second, keep);
    struct Kid {
        pid_t pid;
        int go, out;
    };
    std::vector<Kid> kids;
    const int each = 6;
    for (int i = 0; i < 2 * each; i++) {
        int go[2], out[2];
        ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
        ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            close(go[1]);
            close(out[0]);
            auto say = [&](const std::string &text) {
                const std::string line = text + "\n";
                ssize_t w = write(out[1], line.data(), line.size());
                (void)w;
            };
            auto wait_go = [&] {
                char c = 0;
                while (read(go[0], &c, 1) < 0 && errno == EINTR) {
                }
                return c == 'g';
            };
            int cid = connect(i % 2 ? second : first);
            if (cid < 0 || !wait_go()) {
                say("no connection");
                _exit(0);
            }
            std::string r = run(cid, "OPEN " + name + " ON '" + where + "'");
            if (r == "ok")
                r = select(cid, 100 * i, 1 + i % 3);
            say(r == "ok" ? prefix(cid) : "failed " + r);
            if (wait_go())
                say(result_of(cid));
            doz_term(cid);
            _exit(0);
        }
        close(go[0]);
        close(out[1]);
        kids.push_back({pid, go[1], out[0]});
    }
    // Reads one line of a kid's report.
    auto line_of = [](int fd) {
        std::string text;
        char c;
        for (ssize_t n; (n = read(fd, &c, 1)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || c == '\n')
                break;
            text += c;
        }
        return text;
    };
    auto go_all = [&] {
        for (Kid &k : kids) {
            ssize_t w = write(k.go, "g", 1);
            (void)w;
        }
    };
    go_all();
    std::map<std::string, int> holder;
    for (int i = 0; i < 2 * each; i++) {
        const std::string p = line_of(kids[i].out);
        EXPECT_EQ(p.size(), 4u) << i << ": " << p;
        EXPECT_TRUE(holder.emplace(p, i).second) << p << " held by connections " << holder[p] << " and " << i;
    }
    go_all();
    for (int i = 0; i < 2 * each; i++)
        EXPECT_EQ(line_of(kids[i].out), expected(100 * i, 1 + i % 3)) << i;
    for (Kid &k : kids) {
        close(k.go);
        close(k.out);
        int st;
        while (waitpid(k.pid, &st, 0) < 0 && errno == EINTR) {
        }
    }
    EXPECT_EQ(run(dba, "DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,2)='RS'"), "ok");
    EXPECT_EQ(rows_of(dba), 0) << "no result table outlives its connection";
}

// The result tables of an interpreter killed in the middle of its session
// go when another installation's connection next opens the database, and
// its prefix there is free again; a user table named like them stays.
TEST_F(TwoInstallations, AKilledConnectionsResultsGoAtAnotherInstallationsOpen)
{
    int victim = open_in(second);
    ASSERT_GE(victim, 0) << qytest::errors();
    const std::string p = prefix(victim);
    ASSERT_EQ(select(victim, 0, 2), "ok");
    ASSERT_EQ(run(victim, "RENAME RSLT AS RSLTX"), "ok");
    ASSERT_EQ(select(victim, 0, 1), "ok");
    ASSERT_EQ(run(dba, "SELECT 1 AS N FROMVAR TO " + p + "USER"), "ok");
    pid_t server = -1;
    ASSERT_EQ(doz_get_server_details(victim, &server, nullptr, nullptr), 0);
    ASSERT_EQ(kill(server, SIGKILL), 0);
    ASSERT_TRUE(vxtest::wait_for([&] { return vxtest::ended(server); }, 20s));
    doz_detach(victim, 1);
    EXPECT_TRUE(table_exists(p));
    EXPECT_TRUE(table_exists(p + "X"));

    int other = open_in(first);
    ASSERT_GE(other, 0) << qytest::errors();
    EXPECT_FALSE(table_exists(p));
    EXPECT_FALSE(table_exists(p + "X"));
    EXPECT_TRUE(table_exists(p + "USER"));
    // Nothing of the killed connection holds its prefix beside the database.
    const std::string lock = where + "/" + name + "/result." + p + ".lock";
    int fd = open(lock.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0) << lock;
    EXPECT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0);
    close(fd);
}

// Where no prefix can be claimed beside the database (here directories
// stand in the place of every lock file) the database still opens and is
// read; a result table is refused with the storage's failure, and a table
// bearing the connection's own prefix (here another's) is neither replaced
// nor dropped by the names of its results.
TEST_F(TwoInstallations, WithNoPrefixBesideTheDatabaseNoResultTableIsMade)
{
    const std::string dir = where + "/" + name;
    for (unsigned k = 0; k < 256; k++) {
        const std::string path = dir + "/result." + prefix_name(k) + ".lock";
        if (!fs::exists(path)) {  // the watcher holds its own
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        }
    }
    int cid = connect(first);
    ASSERT_GE(cid, 0) << qytest::errors();
    const std::string own = prefix(cid);
    ASSERT_EQ(run(dba, "SELECT 7 AS V FROMVAR TO " + own), "ok");
    ASSERT_EQ(run(cid, "OPEN " + name + " ON '" + where + "'"), "ok");
    EXPECT_EQ(run(cid, "DISPLAY N FROM T"), "ok");
    EXPECT_EQ(rows_of(cid), 3);
    const std::string refused = "0/0/1";
    EXPECT_EQ(select(cid, 0, 2), refused);
    EXPECT_EQ(run(cid, "SELECT N FROM T TO RSLTX"), refused);
    EXPECT_EQ(run(cid, "RENAME T AS RSLTT"), refused);
    EXPECT_EQ(run(cid, "DROP RSLT"), refused);
    EXPECT_EQ(run(cid, "DISPLAY V FROM RSLT"), refused);
    EXPECT_EQ(run(cid, "SELECT N FROM T TO NAMED"), "ok") << "a table of a name of its own is made";
    EXPECT_EQ(run(dba, "DISPLAY V FROM " + own), "ok");
    EXPECT_EQ(rows_of(dba), 1);
    EXPECT_TRUE(table_exists("T"));
    ASSERT_EQ(run(cid, "CLOSE"), "ok");
    EXPECT_TRUE(table_exists(own));
    for (unsigned k = 0; k < 256; k++)
        if (const std::string path = dir + "/result." + prefix_name(k) + ".lock"; fs::is_directory(path))
            fs::remove(path);
}

}  // namespace
