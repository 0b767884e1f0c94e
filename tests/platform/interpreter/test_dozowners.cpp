// What one account's interpreter may reach of another's: the installed
// interpreter, started straight on a queue and spoken to message by
// message, is told the segment, the queue or the process of the other
// account.  The other account is the system's "nobody" (so these run by
// root only); they need no set-id bits, so they hold in both builds: an
// interpreter with them runs with the database account's ids, which reach
// the other account's queue and segment once they are given to it, and one
// without them runs as nobody or root itself.
//
// They run with a server directory of their own (DOZ_SERVER_DIR), so that
// the connections they count are theirs alone.

#include "qytest.h"
#include "vxcat.h"

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ipc.h>
#include <sys/msg.h>
#include <sys/shm.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

std::string interpreter_program() { return qytest::server_dir() + "/tqlserver"; }

bool become(uid_t uid, gid_t gid)
{
    return setgroups(0, nullptr) == 0 && setresgid(gid, gid, gid) == 0 && setresuid(uid, uid, uid) == 0;
}

bool become_nobody()
{
    const passwd *pw = getpwnam("nobody");
    return pw && become(pw->pw_uid, pw->pw_gid);
}

// An interpreter started on a queue, as the test's account or as nobody.
struct Raw {
    int msqid = -1;
    pid_t pid = -1;
};

// Starts the interpreter as nobody or as root (`as_nobody`), or as the
// account `uid` (with a group of the same number) when it is not 0; on the
// queue `msqid`, or without one on a queue that account makes (mode 0666,
// so that the test reads the replies whichever build runs).  Its client is
// this process.
Raw launch(bool as_nobody, int msqid = -1, uid_t uid = 0)
{
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0)
        return {};
    const pid_t client = getpid();
    pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        if (as_nobody && !become_nobody())
            _exit(3);
        if (uid != 0 && !become(uid, static_cast<gid_t>(uid)))
            _exit(3);
        if (msqid < 0)
            msqid = msgget(IPC_PRIVATE, IPC_CREAT | 0666);
        ssize_t w = write(fds[1], &msqid, sizeof msqid);
        (void)w;
        std::string q = std::to_string(msqid), c = std::to_string(client);
        execl(interpreter_program().c_str(), "tqlserver", q.c_str(), c.c_str(), static_cast<char *>(nullptr));
        _exit(4);
    }
    close(fds[1]);
    Raw r;
    r.pid = pid;
    if (read(fds[0], &r.msqid, sizeof r.msqid) != static_cast<ssize_t>(sizeof r.msqid))
        r.msqid = -1;
    close(fds[0]);
    return r;
}

// The exit status of `pid` once it ended (within 20 s), or -1.
int exit_status(pid_t pid)
{
    int st = 0;
    bool done = vxtest::wait_for([&] { return waitpid(pid, &st, WNOHANG) == pid; }, 20s);
    if (!done) {
        kill(pid, SIGKILL);
        waitpid(pid, &st, 0);
        return -1;
    }
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

void end(Raw &r)
{
    if (r.pid > 0) {
        kill(r.pid, SIGKILL);
        waitpid(r.pid, nullptr, 0);
    }
    if (r.msqid >= 0)
        msgctl(r.msqid, IPC_RMID, nullptr);
    r = {};
}

template <class M>
bool post(int msqid, M &m, int code, size_t payload)
{
    m.h = {DOZ_TO_SERVER, 0, code};
    return msgsnd(msqid, &m, doz_msg_size(payload), 0) == 0;
}

// The status block of the next acknowledgement (within `most`); status[0]
// is -1 when none came.
std::vector<int> ack_of(int msqid, std::chrono::seconds most = 20s)
{
    DozAckMsg a{};
    bool got = vxtest::wait_for(
        [&] {
            return msgrcv(msqid, &a, doz_msg_size(sizeof a - 16), DOZ_TO_CLIENT, IPC_NOWAIT | MSG_NOERROR) >= 0;
        },
        most);
    if (!got || a.h.code != DOZ_ACK)
        return {-1};
    return std::vector<int>(a.status, a.status + 6);
}

// The first text of the interpreter's ERR reply for its last status.
std::string err_text(int msqid, int code)
{
    DozErrMsg e{};
    e.code[0] = code;
    if (!post(msqid, e, DOZ_ERR, 12))
        return "not sent";
    DozErrReplyMsg r{};
    bool got = vxtest::wait_for(
        [&] {
            return msgrcv(msqid, &r, doz_msg_size(sizeof r - 16), DOZ_TO_CLIENT, IPC_NOWAIT | MSG_NOERROR) >= 0;
        },
        20s);
    return got ? std::string(r.text1, strnlen(r.text1, sizeof r.text1)) : "no reply";
}

bool post_init(int msqid)
{
    DozInitMsg init{};
    snprintf(init.user, sizeof init.user, "BRASK");
    init.start_word = static_cast<int32_t>(DOZ_START_WORD);
    init.magic = DOZ_MAGIC_3000;
    return post(msqid, init, DOZ_INIT, 44);
}

std::vector<int> send_init(int msqid)
{
    if (!post_init(msqid))
        return {-2};
    return ack_of(msqid);
}

std::vector<int> send_buff(int msqid, int shmid, int size)
{
    DozBuffMsg b{};
    b.kind = 1;
    b.shmid = shmid;
    b.rows = 10;
    b.size = size;
    if (!post(msqid, b, DOZ_BUFF, 16))
        return {-2};
    return ack_of(msqid);
}

std::vector<int> send_clinfo(int msqid, pid_t pid)
{
    DozClinfoMsg c{};
    c.first_contact = 1;
    c.pid = pid;
    c.uid = static_cast<int32_t>(getuid());
    if (!post(msqid, c, DOZ_CLINFO, 44))
        return {-2};
    return ack_of(msqid);
}

std::vector<int> send_query(int msqid, const std::string &text)
{
    DozQuerymMsg q{};
    q.modes = static_cast<int32_t>(DOZ_M_WAIT);
    snprintf(q.text, sizeof q.text, "%s", text.c_str());
    if (!post(msqid, q, DOZ_QUERYM, 4 + text.size() + 1))
        return {-2};
    return ack_of(msqid);
}

// "status[0]/status[1]" of a reply.
std::string outcome(const std::vector<int> &st)
{
    return st.size() < 2 ? std::to_string(st.at(0)) : std::to_string(st[0]) + "/" + std::to_string(st[1]);
}

// A segment made by nobody (mode 0666: the root test reads it), filled
// with a pattern; its id, or -1.
int nobodys_segment(size_t size)
{
    std::string r = qytest::in_child([&] {
        if (!become_nobody())
            return std::string("-1");
        int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0666);
        void *at = id >= 0 ? shmat(id, nullptr, 0) : reinterpret_cast<void *>(-1);
        if (at == reinterpret_cast<void *>(-1))
            return std::string("-1");
        for (size_t i = 0; i < size; i++)
            static_cast<unsigned char *>(at)[i] = static_cast<unsigned char>(i * 7 + 3);
        shmdt(at);
        return std::to_string(id);
    });
    return r.empty() ? -1 : atoi(r.c_str());
}

std::vector<unsigned char> segment_bytes(int shmid, size_t size)
{
    void *at = shmat(shmid, nullptr, SHM_RDONLY);
    if (at == reinterpret_cast<void *>(-1))
        return {};
    std::vector<unsigned char> bytes(static_cast<unsigned char *>(at), static_cast<unsigned char *>(at) + size);
    shmdt(at);
    return bytes;
}

class Owners : public qytest::Interpreter {
  protected:
    void SetUp() override
    {
        if (geteuid() != 0)
            GTEST_SKIP() << "not run by root: no second account to become";
        if (!getpwnam("nobody"))
            GTEST_SKIP() << "no account nobody";
        Interpreter::SetUp();
        dir = qytest::own_server_dir("dozowners");
        setenv("DOZ_SERVER_DIR", dir.c_str(), 1);
        setenv("QYINT", interpreter_program().c_str(), 1);
    }
    void TearDown() override
    {
        for (Raw &r : raws)
            end(r);
        for (int id : segments)
            shmctl(id, IPC_RMID, nullptr);
        Interpreter::TearDown();
        if (!dir.empty())
            fs::remove_all(dir);
    }
    Raw &started(bool as_nobody, int msqid = -1, uid_t uid = 0)
    {
        raws.push_back(launch(as_nobody, msqid, uid));
        return raws.back();
    }
    std::string dir;
    std::vector<Raw> raws;
    std::vector<int> segments;
};

// Told a segment another account made, the interpreter refuses it and says
// why; the segment's bytes stay as they were, and so does the buffer it
// had: a statement after the refusal cannot reach the other segment.
TEST_F(Owners, ASegmentOfAnotherAccountIsRefused)
{
    constexpr size_t SIZE = 65536;
    const int theirs = nobodys_segment(SIZE);
    ASSERT_GE(theirs, 0);
    segments.push_back(theirs);
    const std::vector<unsigned char> before = segment_bytes(theirs, SIZE);
    ASSERT_EQ(before.size(), SIZE);

    // Root's own segment, given to the database account as the client
    // library gives it (an interpreter with set-id bits reaches it so).
    const int mine = shmget(IPC_PRIVATE, SIZE, IPC_CREAT | 0600);
    ASSERT_GE(mine, 0);
    segments.push_back(mine);
    struct stat server {};
    struct shmid_ds ds {};
    ASSERT_EQ(stat(qytest::server_dir().c_str(), &server), 0);
    ASSERT_EQ(shmctl(mine, IPC_STAT, &ds), 0);
    ds.shm_perm.uid = server.st_uid;
    ASSERT_EQ(shmctl(mine, IPC_SET, &ds), 0);
    Raw &r = started(false);
    ASSERT_GE(r.msqid, 0);
    EXPECT_EQ(outcome(send_buff(r.msqid, mine, SIZE)), "0/0") << "its own segment";
    EXPECT_EQ(outcome(send_buff(r.msqid, theirs, SIZE)), "1/32") << "another account's";
    EXPECT_EQ(err_text(r.msqid, 32), "Shared buffer was not made by this user");
    // Whatever the session may do (a server directory it may not use
    // refuses it), nothing reaches the other segment.
    send_init(r.msqid);
    send_query(r.msqid, "PRINT 'written into the other buffer'");
    EXPECT_TRUE(segment_bytes(theirs, SIZE) == before) << "the other account's buffer changed";
}

// Started on a queue another account made (nobody on root's, and root on
// nobody's), the interpreter ends before it takes a message: the
// statements queued there stay, byte for byte.
TEST_F(Owners, AQueueOfAnotherAccountIsNotRead)
{
    struct Case {
        const char *what;
        bool queue_by_nobody;
    };
    const Case cases[] = {{"root's queue, nobody's interpreter", false}, {"nobody's queue, root's interpreter", true}};
    for (const Case &c : cases) {
        int msqid = -1;
        if (c.queue_by_nobody) {
            std::string id = qytest::in_child([] {
                return become_nobody() ? std::to_string(msgget(IPC_PRIVATE, IPC_CREAT | 0666)) : std::string("-1");
            });
            msqid = atoi(id.c_str());
        } else {
            msqid = msgget(IPC_PRIVATE, IPC_CREAT | 0666);
        }
        ASSERT_GE(msqid, 0) << c.what;
        for (int i = 0; i < 3; i++) {
            DozQuerymMsg q{};
            snprintf(q.text, sizeof q.text, "PRINT %d", i);
            ASSERT_TRUE(post(msqid, q, DOZ_QUERYM, 4 + strlen(q.text) + 1)) << c.what;
        }
        Raw &r = started(!c.queue_by_nobody, msqid);
        ASSERT_GT(r.pid, 0) << c.what;
        EXPECT_NE(exit_status(r.pid), 0) << c.what;
        r.pid = -1;
        for (int i = 0; i < 3; i++) {
            DozQuerymMsg q{};
            ssize_t n = msgrcv(msqid, &q, doz_msg_size(sizeof q - 16), DOZ_TO_SERVER, IPC_NOWAIT | MSG_NOERROR);
            ASSERT_GT(n, 0) << c.what << ": statement " << i << " was taken";
            EXPECT_EQ(std::string(q.text), "PRINT " + std::to_string(i)) << c.what;
        }
        msgctl(msqid, IPC_RMID, nullptr);
        r.msqid = -1;
    }
}

// nobody's interpreter takes a process of nobody's as the one it signals,
// and refuses one of root's, saying why.
TEST_F(Owners, AProcessOfAnotherAccountIsNotTakenToSignal)
{
    Raw &r = started(true);
    ASSERT_GE(r.msqid, 0);
    EXPECT_EQ(outcome(send_clinfo(r.msqid, r.pid)), "0/0") << "its own process";
    EXPECT_EQ(outcome(send_clinfo(r.msqid, getpid())), "1/33") << "root's";
    EXPECT_EQ(err_text(r.msqid, 33), "Process belongs to another user");
}

// A real connection of root's (its segment and queue given to the
// database account, as the client library gives them), and nobody's
// interpreter told their ids and root's interpreter's pid: refused each
// time, and root's buffer and connection are as they were, byte for byte.
TEST_F(Owners, AnotherAccountReachesNothingOfAClientsConnection)
{
    // In a copy of this process, whose client library starts afresh on
    // this test's server directory.
    std::string r = qytest::in_child([&]() -> std::string {
        int cid = -1;
        if (doz_init(&cid, "", "BRASK", DOZ_START_WORD) != 0 || !doz_create_buffer(cid, 65536))
            return "no connection: " + qytest::errors();
        if (doz_querym(cid, "PRINT 'root alone reads this'", DOZ_M_WAIT) != 0 || doz_error(cid))
            return "no statement";
        pid_t server = -1;
        int msqid = -1, shmid = -1;
        if (doz_get_server_details(cid, &server, &msqid, &shmid) != 0)
            return "no details";
        const std::vector<unsigned char> before = segment_bytes(shmid, 65536);
        std::string out;
        Raw theirs = launch(true);
        out += "buffer " + outcome(send_buff(theirs.msqid, shmid, 65536)) + "\n";
        out += "process " + outcome(send_clinfo(theirs.msqid, server)) + "\n";
        end(theirs);
        Raw on_queue = launch(true, msqid);
        out += std::string("queue ") + (exit_status(on_queue.pid) != 0 ? "refused" : "taken") + "\n";
        out += std::string("bytes ") + (segment_bytes(shmid, 65536) == before ? "same" : "changed") + "\n";
        const bool again = doz_querym(cid, "PRINT 'still root'", DOZ_M_WAIT) == 0 && !doz_error(cid) &&
                           std::string(reinterpret_cast<const char *>(doz_get_qbuffer(cid))) == "still root";
        out += std::string("connection ") + (again ? "works" : "broken") + "\n";
        doz_term(cid);
        return out;
    });
    EXPECT_EQ(r, "buffer 1/32\nprocess 1/33\nqueue refused\nbytes same\nconnection works\n");
}

// One account holds at most 32 connections of a server directory: the
// 33rd is refused with a message of its own, and one ended frees a place.
TEST_F(Owners, OneAccountHoldsAtMost32Connections)
{
    for (int i = 0; i < 32; i++) {
        Raw &r = started(false);
        ASSERT_GE(r.msqid, 0);
        ASSERT_EQ(outcome(send_init(r.msqid)), "0/0") << "connection " << i + 1;
    }
    // The 33rd: refused, told apart from too many connections of the
    // server directory (29) by its code and its text.
    Raw &extra = started(false);
    ASSERT_GE(extra.msqid, 0);
    EXPECT_EQ(outcome(send_init(extra.msqid)), "1/31");
    EXPECT_EQ(err_text(extra.msqid, 31), "Too many DOZ server connections for this user");
    // Another account still connects (it can only with the set-id bits:
    // without them nobody may not use the server directory).
    struct stat program;
    if (stat(interpreter_program().c_str(), &program) == 0 && (program.st_mode & S_ISUID)) {
        Raw &other = started(true);
        ASSERT_GE(other.msqid, 0);
        EXPECT_EQ(outcome(send_init(other.msqid)), "0/0") << "nobody's first connection";
    }

    end(raws.front());
    Raw &again = started(false);
    ASSERT_GE(again.msqid, 0);
    EXPECT_TRUE(vxtest::wait_for([&] { return outcome(send_init(again.msqid)) == "0/0"; }, 20s))
        << "a place freed is taken again";
}

// Eight accounts each open connections until they are refused: the
// prefixes kept for accounts that hold none let a ninth and a tenth in.
// Seven reach their cap of 32; the eighth gets its first connection from
// what is kept and no more (29), since 224 of the 256 prefixes are held.
// Accounts are numbers without a name: only the set-id interpreter lets
// another account use the server directory.
TEST_F(Owners, EightAccountsAtTheirCapLeaveRoomForOthers)
{
    struct stat program;
    if (stat(interpreter_program().c_str(), &program) != 0 || !(program.st_mode & S_ISUID))
        GTEST_SKIP() << "the installed interpreter has no set-id bits (a sanitizer build)";
    constexpr uid_t FIRST = 61000;
    std::string held;
    for (uid_t account = FIRST; account < FIRST + 8; account++) {
        int n = 0;
        std::string refused;
        while (refused.empty()) {
            Raw &r = started(false, -1, account);
            ASSERT_GE(r.msqid, 0);
            const std::string got = outcome(send_init(r.msqid));
            if (got == "0/0")
                n++;
            else
                refused = got;
            ASSERT_LE(n, 32) << "account " << account;
        }
        held += std::to_string(n) + " then " + refused + "\n";
    }
    EXPECT_EQ(held, "32 then 1/31\n32 then 1/31\n32 then 1/31\n32 then 1/31\n"
                    "32 then 1/31\n32 then 1/31\n32 then 1/31\n1 then 1/29\n");
    for (uid_t account : {FIRST + 8, FIRST + 9}) {
        Raw &r = started(false, -1, account);
        ASSERT_GE(r.msqid, 0);
        EXPECT_EQ(outcome(send_init(r.msqid)), "0/0") << "account " << account << " holding none";
    }
    // What is kept is not for an account that holds connections: the
    // first account, one of its 32 ended, waits for more to be free.
    end(raws.front());
    Raw &again = started(false, -1, FIRST);
    ASSERT_GE(again.msqid, 0);
    EXPECT_EQ(outcome(send_init(again.msqid)), "1/29");
}

// A start stopped while it holds the server directory's claim lock (any
// account may stop its own interpreter there) holds the starts of every
// account only for the interpreter's wait: each is answered, refused with
// a text naming the lock, and served once the lock is free.  This process
// holds the lock in the stopped start's place.  Nobody's start is asked
// too where the set-id bits let it use the server directory.
TEST_F(Owners, AStartHeldAtTheClaimLockIsAnsweredAndServedOnceItGoes)
{
    struct stat program;
    const bool setid = stat(interpreter_program().c_str(), &program) == 0 && (program.st_mode & S_ISUID);
    {
        // The lock file as the interpreter makes it, the database account's.
        Raw &maker = started(false);
        ASSERT_GE(maker.msqid, 0);
        ASSERT_EQ(outcome(send_init(maker.msqid)), "0/0") << "a start with the lock free";
    }
    const int fd = open((dir + "/.claim.lock").c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(flock(fd, LOCK_EX | LOCK_NB), 0) << "no start holds it now";
    std::vector<std::pair<std::string, int>> starts;  // whose, queue
    for (bool as_nobody : {false, true}) {
        if (as_nobody && !setid)
            continue;
        const int msqid = started(as_nobody).msqid;
        ASSERT_GE(msqid, 0);
        ASSERT_TRUE(post_init(msqid));
        starts.emplace_back(as_nobody ? "nobody" : "root", msqid);
    }
    // Answered after the interpreter's wait (seconds), well within this one.
    for (const auto &[whose, msqid] : starts) {
        EXPECT_EQ(outcome(ack_of(msqid, 120s)), "1/34") << whose;
        EXPECT_EQ(err_text(msqid, 34), "Another DOZ server start held the claim lock (.claim.lock) too long")
            << whose;
    }
    close(fd);
    for (const auto &[whose, msqid] : starts)
        EXPECT_EQ(outcome(send_init(msqid)), "0/0") << whose << ": served once the lock is free";
}

// DUMP names no file: whatever process number the message gives, no
// ".dump" file is made or replaced in the server directory, the one a
// process there already has keeps its bytes, and the list comes back in
// the caller's own buffer.  Asked by the test's account and (with the
// set-id bits, which let it use the server directory) by nobody.
TEST_F(Owners, ADumpNamingAnotherProcessMakesAndReplacesNoFile)
{
    const std::string theirs = dir + "/.dump" + std::to_string(getpid());
    {
        std::ofstream(theirs) << "theirs\n";
    }
    struct stat program;
    const bool setid = stat(interpreter_program().c_str(), &program) == 0 && (program.st_mode & S_ISUID);
    struct Case {
        bool as_nobody;
        pid_t named;
    } cases[] = {{false, getpid()}, {false, 1}, {true, getpid()}, {true, 1}, {true, 999999}};
    for (const Case &c : cases) {
        if (c.as_nobody && !setid)
            continue;
        SCOPED_TRACE(std::string(c.as_nobody ? "nobody" : "root") + " naming " + std::to_string(c.named));
        Raw &r = started(c.as_nobody);
        ASSERT_GE(r.msqid, 0);
        ASSERT_EQ(outcome(send_init(r.msqid)), "0/0");
        const int shmid = c.as_nobody ? nobodys_segment(4096) : shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0666);
        ASSERT_GE(shmid, 0);
        segments.push_back(shmid);
        ASSERT_EQ(outcome(send_buff(r.msqid, shmid, 4096)), "0/0");
        DozDumpMsg m{};
        m.kind = 4;
        m.pid = c.named;
        ASSERT_TRUE(post(r.msqid, m, DOZ_DUMP, 8));
        EXPECT_EQ(outcome(ack_of(r.msqid)), "0/0");
        EXPECT_EQ(segment_bytes(shmid, 1).at(0), 0) << "an empty list: no database in this directory";
        std::ifstream in(theirs);
        std::string line;
        std::getline(in, line);
        EXPECT_EQ(line, "theirs");
        std::vector<std::string> dumps;
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().filename().string().rfind(".dump", 0) == 0)
                dumps.push_back(e.path().filename());
        EXPECT_EQ(dumps, std::vector<std::string>{".dump" + std::to_string(getpid())});
    }
}

}  // namespace
