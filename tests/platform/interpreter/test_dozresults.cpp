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

#include "dozinstalls.h"

#include <algorithm>
#include <csignal>
#include <grp.h>
#include <linux/capability.h>
#include <map>
#include <pwd.h>
#include <sys/prctl.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace dozinstalls;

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
            // Connected or why not, then all open at once.
            std::string why;
            int cid = connect(i % 2 ? second : first, &why);
            say(cid < 0 ? "no connection: " + why : "connected");
            if (cid < 0 || !wait_go())
                _exit(0);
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
    // A kid that has given up is told nothing, and one that ended since
    // leaves a write failing, not a SIGPIPE: its failure is reported.
    struct IgnorePipe {
        struct sigaction old {};
        IgnorePipe()
        {
            struct sigaction ign {};
            ign.sa_handler = SIG_IGN;
            sigaction(SIGPIPE, &ign, &old);
        }
        ~IgnorePipe() { sigaction(SIGPIPE, &old, nullptr); }
    } ignore_pipe;
    std::vector<bool> going(kids.size(), true);
    auto go_all = [&] {
        for (size_t i = 0; i < kids.size(); i++)
            if (going[i] && write(kids[i].go, "g", 1) != 1)
                going[i] = false;
    };
    for (int i = 0; i < 2 * each; i++) {
        const std::string said = line_of(kids[i].out);
        going[i] = said == "connected";
        EXPECT_TRUE(going[i]) << i << ": " << said;
    }
    go_all();
    std::map<std::string, int> holder;
    for (int i = 0; i < 2 * each; i++) {
        if (!going[i])
            continue;
        const std::string p = line_of(kids[i].out);
        EXPECT_EQ(p.size(), 4u) << i << ": " << p;
        EXPECT_TRUE(holder.emplace(p, i).second) << p << " held by connections " << holder[p] << " and " << i;
    }
    go_all();
    for (int i = 0; i < 2 * each; i++) {
        if (going[i]) {
            EXPECT_EQ(line_of(kids[i].out), expected(100 * i, 1 + i % 3)) << i;
        }
    }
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

// Locks held for a while on free prefixes, as an OPEN's sweep or a
// starting interpreter's look holds them: they are still free to the
// count of an account that holds a connection already, which is refused
// only where the other live connections leave no more than 32 free.
TEST_F(TwoInstallations, PrefixesLockedForAWhileStillCountAsFree)
{
    std::set<std::string> keep;
    for (unsigned k = 0xC0; k < 0xC0 + 34; k++)
        keep.insert(prefix_name(k));
    leave_only(first, keep);
    std::string why;
    const int a = connect(first, &why);
    ASSERT_GE(a, 0) << why;
    std::vector<int> held;
    for (const std::string &p : keep) {
        if (held.size() == 3)
            break;
        if (p == prefix(a))
            continue;
        int fd = open(server_lock(first, p).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << p;
        held.push_back(fd);
    }
    // 33 free, three of them locked for a while.
    const int b = connect(first, &why);
    EXPECT_GE(b, 0) << why;
    EXPECT_EQ(held_in(first).size(), 2u + held.size());
    for (int fd : held)
        close(fd);
    // 32 free: the reserve.
    EXPECT_LT(connect(first, &why), 0);
    EXPECT_EQ(why.substr(0, 14), "no start 29/0/") << why;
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

// ---- lock files planted by another account -----------------------------------

// `body` run as nobody in a process of its own; what it returned.
std::string as_nobody(const std::function<std::string()> &body)
{
    return qytest::in_child([&]() -> std::string {
        const passwd *pw = getpwnam("nobody");
        if (setgroups(0, nullptr) != 0 || setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) != 0 ||
            setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) != 0)
            return "cannot become nobody";
        return body();
    });
}

// A lock file planted by nobody: its text, its mode exactly.
std::string plant(const std::string &path, const std::string &text, mode_t mode)
{
    return as_nobody([&]() -> std::string {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd < 0)
            return std::string("cannot plant: ") + strerror(errno);
        const bool done = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                          fchmod(fd, mode) == 0;
        close(fd);
        return done ? "planted" : "cannot write";
    });
}

// What nobody reads of the result-prefix lock files beside the database:
// "name=text" of each it can open, a line each in the order of the
// names, the text's newlines as '|'.
std::string read_by_nobody(const std::string &dir)
{
    return as_nobody([&]() -> std::string {
        std::map<std::string, std::string> read_of;
        for (const auto &e : fs::directory_iterator(dir)) {
            const std::string n = e.path().filename();
            if (n.rfind("result.", 0) != 0)
                continue;
            int fd = open(e.path().c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd < 0)
                continue;
            std::string &text = read_of[n];
            char buf[256];
            for (ssize_t k; (k = read(fd, buf, sizeof buf)) > 0;)
                text.append(buf, static_cast<size_t>(k));
            close(fd);
        }
        std::string out;
        for (auto &[n, text] : read_of) {
            std::replace(text.begin(), text.end(), '\n', '|');
            out += n + "=" + text + "\n";
        }
        return out;
    });
}

// Lock files another account planted beside a database folder shared
// with it (2770, its group): plain 0666 and 0644 files at the prefix a
// connection wants and at free ones, naming real user tables (one named
// as a result table of its prefix).  The connection passes them over: it
// opens the database under a prefix of its own making, no user table is
// dropped by its OPEN, by another's sweep of free prefixes or by its
// CLOSE, and the planter reads nothing of its record.  A record of the
// account's own naming a table that is no result table of its prefix
// drops nothing either.
TEST_F(TwoInstallations, LockFilesPlantedByAnotherAccountAreNeverTrusted)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run by root: no second account to plant files";
    const passwd *pw = getpwnam("nobody");
    if (!pw)
        GTEST_SKIP() << "no account nobody";
    const std::string dir = where + "/" + name;
    ASSERT_EQ(chmod(where.c_str(), 0711), 0);
    ASSERT_EQ(chown(dir.c_str(), 0, pw->pw_gid), 0);
    ASSERT_EQ(chmod(dir.c_str(), 02770), 0);

    // The prefix wanted, and two after it, none the watcher's.
    const std::string held = prefix(dba);
    unsigned at = 0xA0;
    while (held.compare(0, 3, prefix_name(at).substr(0, 3)) == 0)
        at += 16;
    const std::string wanted = prefix_name(at), free1 = prefix_name(at + 1), free2 = prefix_name(at + 2);
    // A record of the account's own at a free prefix, naming a user table
    // that is no result table of that prefix: it is no more dropped.
    const std::string own = prefix_name(at + 3);
    vxtest::write_file(dir + "/result." + own + ".lock", "VICT\n");
    ASSERT_EQ(chmod((dir + "/result." + own + ".lock").c_str(), 0600), 0);
    leave_only(first, {wanted});
    for (const std::string &t : {std::string("VICT"), std::string("VICT2"), free2 + "K"})
        ASSERT_EQ(run(dba, "SELECT 5 AS N FROMVAR TO " + t), "ok") << t;
    const std::map<std::string, std::string> planted = {
        {wanted, "VICT\n"}, {free1, "VICT2\n"}, {free2, free2 + "K\nVICT\n"}};

    for (const mode_t wanted_mode : {mode_t{0666}, mode_t{0644}}) {
        SCOPED_TRACE(wanted_mode == 0666 ? "0666 at the wanted prefix" : "0644 at the wanted prefix");
        const mode_t other_mode = wanted_mode == 0666 ? 0644 : 0666;
        for (const auto &[p, text] : planted)
            ASSERT_EQ(plant(dir + "/result." + p + ".lock", text, p == wanted ? wanted_mode : other_mode),
                      "planted");
        int victim = connect(first);
        ASSERT_GE(victim, 0) << qytest::errors();
        ASSERT_EQ(prefix(victim), wanted);
        ASSERT_EQ(run(victim, "OPEN " + name + " ON '" + where + "'"), "ok");
        const std::string mine = prefix(victim);
        EXPECT_EQ(mine.size(), 4u);
        for (const auto &[p, text] : planted)
            EXPECT_NE(mine, p) << "a planted file is no record";
        ASSERT_EQ(select(victim, 10, 2), "ok");
        ASSERT_EQ(run(victim, "SELECT N+20 AS V FROM T WHERE N=1 TO RSLTQ"), "ok");
        EXPECT_EQ(result_of(victim), "11-12");
        // The other installation's OPEN sweeps the free prefixes.
        int other = open_in(second);
        ASSERT_GE(other, 0) << qytest::errors();
        for (const auto &[p, text] : planted)
            EXPECT_NE(prefix(other), p);
        for (const std::string &t : {std::string("VICT"), std::string("VICT2"), free2 + "K"})
            EXPECT_TRUE(table_exists(t)) << t;

        // What nobody reads: its own files as it wrote them, nothing else.
        std::string expected_reading;
        for (auto [p, text] : planted) {
            std::replace(text.begin(), text.end(), '\n', '|');
            expected_reading += "result." + p + ".lock=" + text + "\n";
        }
        const std::string reading = read_by_nobody(dir);
        EXPECT_EQ(reading, expected_reading) << "nobody reads no record of the victim's";
        EXPECT_EQ(reading.find(mine), std::string::npos) << reading;

        EXPECT_EQ(run(victim, "CLOSE"), "ok");
        EXPECT_EQ(run(other, "CLOSE"), "ok");
        EXPECT_FALSE(table_exists(mine));
        EXPECT_FALSE(table_exists(mine + "Q"));
        for (const std::string &t : {std::string("VICT"), std::string("VICT2"), free2 + "K"})
            EXPECT_TRUE(table_exists(t)) << t;
        doz_term(victim);
        doz_term(other);
    }
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

// ---- a folder the client may not write ---------------------------------------

// Takes from the programs this process starts the rights to pass over
// files' modes: an interpreter started by it meets the modes as any other
// account would.  (Root's bounding set; the process's own rights stay.)
bool without_mode_override()
{
    return prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) == 0 &&
           prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) == 0;
}

// A database whose folder the client may not write (its own, 0555) opens
// and is read, as docs/doz.md says; what would change it is refused with
// its cause, and no file is made beside it.  While it is open another
// connection, one that may write the folder, changes it: the reader sees
// the change at its next statement, and again after that one closed.
TEST_F(TwoInstallations, ADatabaseInAFolderTheClientMayNotWriteIsOpenedAndRead)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run by root: no rights to take away";
    struct stat st;
    ASSERT_EQ(stat((qytest::server_dir() + "/tqlserver").c_str(), &st), 0);
    if (!(st.st_mode & (S_ISUID | S_ISGID))) {
        // An interpreter without set-id bits runs as root (without the
        // rights taken below): the reader's server directory root's own,
        // as the database account's is its own, so that only the
        // database's folder is out of reach.  (With them, it runs as the
        // database account, and opens the database, outside its server
        // directory, with root's ids.)
        for (const auto &e : fs::recursive_directory_iterator(first))
            ASSERT_EQ(chown(e.path().c_str(), 0, 0), 0);
        ASSERT_EQ(chown(first.c_str(), 0, 0), 0);
    }
    const std::string dir = where + "/" + name;
    ASSERT_EQ(run(dba, "CLOSE"), "ok");  // nothing beside the file: every change is in it
    ASSERT_FALSE(fs::exists(db_file() + "-wal"));
    // No lock file of a prefix is there for the reader to take (the
    // watcher's would be root's own): it can claim none.
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind("result.", 0) == 0)
            fs::remove(e.path());
    std::set<std::string> before;
    for (const auto &e : fs::directory_iterator(dir))
        before.insert(e.path().filename());
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);

    int go[2], out[2];
    ASSERT_EQ(pipe2(go, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    const pid_t kid = fork();
    if (kid == 0) {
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
        auto rows = [&](int cid) {
            const std::string r = run(cid, "DISPLAY N FROM T");
            return r == "ok" ? std::to_string(rows_of(cid)) + " rows" : r;
        };
        if (!without_mode_override()) {
            say("rights kept");
            _exit(0);
        }
        int cid = connect(first);
        if (cid < 0) {
            say("no connection: " + qytest::errors());
            _exit(0);
        }
        std::string line = "open " + run(cid, "OPEN " + name + " ON '" + where + "'");
        line += ", " + rows(cid);
        line += ", insert " + run(cid, "SELECT 9 AS N FROMVAR TO T");
        char t1[82] = {}, t2[82] = {}, t3[82] = {};
        doz_mess(cid, t1, t2, t3);
        line += " (" + std::string(t3) + ")";
        // A result table, the connection's own or named: the cause is the
        // folder it may not write, not the lock file it could not make.
        for (const char *select : {"SELECT N FROM T", "SELECT N FROM T TO RSLTB", "GROUP T BY N COUNT N"}) {
            line += ", result " + run(cid, select);
            doz_mess(cid, t1, t2, t3);
            line += " (" + std::string(t3) + ")";
        }
        say(line);
        if (!wait_go())
            _exit(0);
        say(rows(cid));
        if (!wait_go())
            _exit(0);
        say(rows(cid) + ", close " + run(cid, "CLOSE"));
        doz_term(cid);
        _exit(0);
    }
    close(go[0]);
    close(out[1]);
    auto line_of = [&] {
        std::string text;
        char c;
        for (ssize_t n; (n = read(out[0], &c, 1)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || c == '\n')
                break;
            text += c;
        }
        return text;
    };
    auto go_on = [&] {
        ssize_t w = write(go[1], "g", 1);
        (void)w;
    };
    const std::string readonly = "0/0/1 (Storage failure: attempt to write a readonly database)";
    EXPECT_EQ(line_of(), "open ok, 3 rows, insert " + readonly + ", result " + readonly + ", result " + readonly +
                             ", result " + readonly);
    std::set<std::string> after;
    for (const auto &e : fs::directory_iterator(dir))
        after.insert(e.path().filename());
    EXPECT_EQ(after, before) << "nothing made beside the file";
    // The watcher may write the folder (root's rights): it adds a row and
    // keeps the database open.
    ASSERT_EQ(run(dba, "OPEN " + name), "ok");
    ASSERT_EQ(run(dba, "SELECT 4 AS N FROMVAR TO T"), "ok");
    go_on();
    EXPECT_EQ(line_of(), "4 rows") << "the change seen while the writer has it open";
    ASSERT_EQ(run(dba, "SELECT 5 AS N FROMVAR TO T"), "ok");
    ASSERT_EQ(run(dba, "CLOSE"), "ok");
    go_on();
    EXPECT_EQ(line_of(), "5 rows, close ok") << "and after it closed";
    close(go[1]);
    close(out[0]);
    while (waitpid(kid, nullptr, 0) < 0 && errno == EINTR) {
    }
    ASSERT_EQ(chmod(dir.c_str(), 0700), 0);
}

}  // namespace
