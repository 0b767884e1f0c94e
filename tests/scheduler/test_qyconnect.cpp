// Starting, checking, attaching to and losing the real interpreter.

#include "qytest.h"
#include "vxcat.h"
#include "vxproc.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using qytest::Interpreter;

namespace {

std::string probe_path() { return std::string(getenv("VX_BUILD_DIR")) + "/tests/scheduler/qystart_probe"; }
std::string installed_program() { return qytest::server_dir() + "/tqlserver"; }

std::string own_user() { return getpwuid(getuid())->pw_name; }
std::string own_group() { return getgrgid(getgid())->gr_name; }
// A user and a group of this system other than ours.
std::string other_user() { return getuid() == 0 ? "daemon" : "root"; }
std::string other_group() { return getgid() == 0 ? "daemon" : "root"; }

int status1(int cid)
{
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return st[1];
}

// A connection's error codes, as its status gives them.
std::string codes(int cid)
{
    int st[6] = {};
    doz_get_qstatus(cid, st);
    return std::to_string(st[1]) + "/" + std::to_string(st[2]) + "/" + std::to_string(st[3]);
}

TEST_F(Interpreter, StartAndTerminateRemoveEverything)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0) << qytest::errors();
    pid_t pid;
    int msqid, shmid;
    doz_get_server_details(cid, &pid, &msqid, &shmid);
    EXPECT_TRUE(check_proc(pid));
    EXPECT_TRUE(qytest::queue_exists(msqid));
    EXPECT_TRUE(qytest::segment_exists(shmid));
    EXPECT_EQ(check_qy_init(cid), 1);
    EXPECT_EQ(doz_get_qbuffersize(cid), 200000);
    EXPECT_EQ(doz_current_modes(cid), DOZ_M_WAIT);

    ASSERT_EQ(doz_term(cid), 0);
    EXPECT_FALSE(qytest::queue_exists(msqid));
    EXPECT_FALSE(qytest::segment_exists(shmid));
    EXPECT_EQ(waitpid(pid, nullptr, WNOHANG), -1) << "the interpreter was not reaped";
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(check_qy_init(cid), 0);
    EXPECT_EQ(doz_term(cid), -1);
    EXPECT_EQ(qytest::errors(), "");
}

TEST_F(Interpreter, SecondBufferReplacesTheFirst)
{
    int cid = qytest::start(4096);
    ASSERT_GE(cid, 0);
    int old_shmid;
    doz_get_server_details(cid, nullptr, nullptr, &old_shmid);
    ASSERT_NE(doz_create_buffer(cid, 8192), nullptr);
    int shmid;
    doz_get_server_details(cid, nullptr, nullptr, &shmid);
    EXPECT_NE(shmid, old_shmid);
    EXPECT_FALSE(qytest::segment_exists(old_shmid));
    EXPECT_EQ(doz_get_qbuffersize(cid), 8192);
    // The interpreter writes into the new one.
    ASSERT_EQ(doz_querym(cid, "TEST PRINT 42", DOZ_M_WAIT), 0);
    int32_t v;
    memcpy(&v, doz_get_qbuffer(cid), 4);
    EXPECT_EQ(v, 42);
}

// Each case starts the interpreter in a fresh process with its own server
// directory, holding a copy of the program made wrong in one way; once
// finished at once and once begun and finished only after the program has
// answered or ended meanwhile (the same result and texts either way).
TEST(ProgramChecks, EachFaultHasItsCode)
{
    struct Case {
        const char *name;
        std::string orvanta_user;   // "" = no file
        const char *program;        // "copy", "none", "dir", "garbage", "quitter" (ends at once)
        mode_t mode;
        bool via_qyint;
        int result, code;
        std::string text;           // expected error text, %P = the program path
    };
    const std::string me = own_user() + "\n" + own_group() + "\n";
    // A sanitizer build's library asks for no set-id bits (its interpreter
    // is installed without them).
#ifdef VX_PLAIN_INTERPRETER
    const int no_setid_result = 0, no_setid_code = 0;
    const std::string no_setid_text;
#else
    const int no_setid_result = -1, no_setid_code = 11;
    const std::string no_setid_text = "Error: DOZ server %P must have permissions \"r-sr-sr-x\"";
#endif
    const Case cases[] = {
        {"good", me, "copy", 06755, false, 0, 0, ""},
        {"good through QYINT", me, "copy", 06755, true, 0, 0, ""},
        {"missing", me, "none", 0, false, -1, 12, "Error: Cannot stat DOZ server %P, errno = 2\n"},
        {"directory", me, "dir", 0755, false, -1, 10, "Error: DOZ server %P must be a regular file\n"},
        {"no set-id bits", me, "copy", 0755, false, no_setid_result, no_setid_code, no_setid_text},
        {"no execute for others", me, "copy", 06754, false, -1, 11,
         "Error: DOZ server %P must have permissions \"r-sr-sr-x\""},
        {"no set-id bits through QYINT", me, "copy", 0755, true, no_setid_result, no_setid_code, no_setid_text},
        {"other owner", other_user() + "\n" + own_group() + "\n", "copy", 06755, false, -1, 11,
         "Error: DOZ server %P must belong to user " + other_user() + "\n"},
        {"other group", own_user() + "\n" + other_group() + "\n", "copy", 06755, false, -1, 11,
         "Error: DOZ server %P must belong to group " + other_group()},
        {"unknown user", "nosuchuser_vx\n", "copy", 06755, false, -1, 9,
         "Error: Cannot find user nosuchuser_vx or qelbase\n"},
        {"unknown group", "  " + own_user() + "  \nnosuchgroup_vx\n", "copy", 06755, false, -1, 9,
         "Error: Cannot find group nosuchgroup_vx or qelbase\n"},
        // Without the file the user is "orvanta": the system account of a
        // root-made installation, where one was made on this machine.
        getpwnam("orvanta") ? Case{"no user file", "", "copy", 06755, false, -1, 11,
                                   "Error: DOZ server %P must belong to user orvanta\n"}
                            : Case{"no user file", "", "copy", 06755, false, -1, 9,
                                   "Error: Cannot find user orvanta or qelbase\n"},
        {"not a program", me, "garbage", 06755, false, -1, DOZ_E_DEAD, "EXEC of DOZ server failed, errno = 8\n"},
        {"ends without answering", me, "quitter", 06755, false, -1, DOZ_E_DEAD, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = vxtest::temp_dir("server");
        std::string prog = dir + (c.via_qyint ? "/elsewhere/tqlsrv" : "/tqlserver");
        fs::create_directories(fs::path(prog).parent_path());
        if (!c.orvanta_user.empty())
            std::ofstream(dir + "/.orvanta_user") << c.orvanta_user;
        if (std::string(c.program) == "copy")
            fs::copy_file(installed_program(), prog);
        else if (std::string(c.program) == "dir")
            fs::create_directory(prog);
        else if (std::string(c.program) == "garbage")
            std::ofstream(prog) << "not a program\n";
        else if (std::string(c.program) == "quitter")
            std::ofstream(prog) << "#!/bin/sh\nexit 3\n";
        if (std::string(c.program) != "none") {
            ASSERT_EQ(chmod(prog.c_str(), c.mode), 0);
        }
        vxtest::Options o;
        o.set_env["DOZ_SERVER_DIR"] = dir;
        o.set_env["DOZ_CLIENT_DIR"] = vxtest::install_dir();
        if (c.via_qyint)
            o.set_env["QYINT"] = prog;
        else
            o.unset_env.push_back("QYINT");
        std::string text = c.text;
        if (auto at = text.find("%P"); at != std::string::npos)
            text.replace(at, 2, prog);
        for (const char *mode : {"", "split"}) {
            SCOPED_TRACE(mode);
            auto r = vxtest::run({probe_path(), mode}, o);
            EXPECT_EQ(r.out, std::to_string(c.result) + " " + std::to_string(c.code) + "\n");
            EXPECT_EQ(r.err, text);
        }
        fs::remove_all(dir);
    }
}

// A start begun and ended before its answer was taken (the program ends
// while it still makes its windows): the interpreter, answering or already
// ended, is reaped and its queue removed.  The quitter ends only once the
// start has been begun: one that ends sooner makes the start itself fail
// (the "ends without answering" case above), whatever the order the
// machine runs the two in.
TEST(ProgramChecks, AStartEndedUnfinishedLeavesNothing)
{
    const std::string dir = vxtest::temp_dir("server");
    std::ofstream(dir + "/.orvanta_user") << own_user() + "\n" + own_group() + "\n";
    fs::copy_file(installed_program(), dir + "/tqlserver");
    ASSERT_EQ(chmod((dir + "/tqlserver").c_str(), 06755), 0);
    std::ofstream(dir + "/quitter") << "#!/bin/sh\n"
                                       "i=0\n"
                                       "while [ ! -e \"$PROBE_BEGUN\" ] && [ $i -lt 3000 ]; do\n"
                                       "    sleep 0.01; i=$((i + 1))\n"
                                       "done\n"
                                       "exit 3\n";
    ASSERT_EQ(chmod((dir + "/quitter").c_str(), 06755), 0);
    for (const char *program : {"tqlserver", "quitter"}) {
        SCOPED_TRACE(program);
        vxtest::Options o;
        o.set_env["DOZ_SERVER_DIR"] = dir;
        o.set_env["DOZ_CLIENT_DIR"] = vxtest::install_dir();
        o.set_env["QYINT"] = dir + "/" + program;
        o.set_env["PROBE_BEGUN"] = dir + "/begun." + program;
        auto r = vxtest::run({probe_path(), "abandon"}, o);
        EXPECT_EQ(r.out, "0 0 queue gone children none\n");
        EXPECT_EQ(r.err, "");
    }
    fs::remove_all(dir);
}

TEST_F(Interpreter, AttachFromAnotherProcessAndReattach)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    pid_t pid;
    int msqid, shmid;
    doz_get_server_details(cid, &pid, &msqid, &shmid);
    memcpy(doz_get_qbuffer(cid), "request area", 13);

    std::string seen = qytest::in_child([&] {
        char area[16] = "";
        int c2 = -1;
        if (doz_attach(&c2, pid, shmid, msqid, DOZ_START_WORD, area, 13) != 0)
            return std::string("attach failed");
        if (doz_querym(c2, "TEST PRINT 1234", DOZ_M_WAIT) != 0 || doz_error(c2))
            return std::string("query failed");
        int32_t v;
        memcpy(&v, doz_get_qbuffer(c2), 4);
        doz_detach(c2, 1);
        return std::string(area) + " " + std::to_string(v);
    });
    EXPECT_EQ(seen, "request area 1234");

    // The interpreter served another program: attach to it again.
    ASSERT_EQ(doz_reattach(cid), 0);
    ASSERT_EQ(doz_querym(cid, "TEST PRINT 77", DOZ_M_WAIT), 0);
    int32_t v;
    memcpy(&v, doz_get_qbuffer(cid), 4);
    EXPECT_EQ(v, 77);

    // Attaching to what is not there.
    int bad = -1;
    EXPECT_EQ(doz_attach(&bad, pid, -1, msqid, DOZ_START_WORD, nullptr, 0), -1);
    EXPECT_EQ(status1(bad), DOZ_E_SHM);
    doz_detach(bad, 1);
    int q = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
    msgctl(q, IPC_RMID, nullptr);
    EXPECT_EQ(doz_attach(&bad, pid, shmid, q, DOZ_START_WORD, nullptr, 0), -1);
    EXPECT_EQ(status1(bad), DOZ_E_QUEUE);
    doz_detach(bad, 1);
}

// An attach to a living program whose interpreter never answers: a queue
// nobody reads, and our real interpreter stopped.  The attach fails within
// its bound (short here) with the connection dead, instead of waiting for
// as long as the pid lives.
TEST_F(Interpreter, AttachThatIsNeverAnsweredFails)
{
    setenv("QY_ATTACH_WAIT_MS", "200", 1);
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped interpreter" : "queue nobody reads");
        pid_t pid = getpid();
        int msqid = -1, shmid = -1, own = -1;
        if (stopped) {
            own = qytest::start(4096);
            ASSERT_GE(own, 0) << qytest::errors();
            doz_get_server_details(own, &pid, &msqid, &shmid);
            ASSERT_EQ(kill(pid, SIGSTOP), 0);
        } else {
            msqid = msgget(IPC_PRIVATE, IPC_CREAT | 0600);
            shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
            ASSERT_GE(msqid, 0);
            ASSERT_GE(shmid, 0);
        }
        int cid = -1;
        char area[8] = "";
        EXPECT_EQ(doz_attach(&cid, pid, shmid, msqid, DOZ_START_WORD, area, sizeof area), -1);
        ASSERT_GE(cid, 0);
        EXPECT_EQ(status1(cid), DOZ_E_DEAD);
        EXPECT_EQ(doz_dead(cid), 1);
        EXPECT_EQ(check_qy_init(cid), 0);
        EXPECT_EQ(doz_detach(cid, 1), 0);
        if (stopped) {
            kill(pid, SIGCONT);
            // Our own connection to it was never touched.
            EXPECT_EQ(doz_dead(own), 0);
            EXPECT_EQ(doz_term(own), 0);
        } else {
            msgctl(msqid, IPC_RMID, nullptr);
            shmctl(shmid, IPC_RMID, nullptr);
        }
    }
    unsetenv("QY_ATTACH_WAIT_MS");
    qytest::errors().clear();
}

// An attach given up while the interpreter was stopped leaves its ATTACH
// in the queue; resumed, the interpreter answers it before anything sent
// later.  That answer is nobody's now: the next attach and the requests
// after it each get their own, whether the stale one was already waiting
// when the next attach was sent or came while it waited.
TEST_F(Interpreter, AbandonedAttachAnswerIsNotTakenForALaterOne)
{
    int own = qytest::start();
    ASSERT_GE(own, 0) << qytest::errors();
    pid_t pid;
    int msqid, shmid;
    doz_get_server_details(own, &pid, &msqid, &shmid);
    auto queued = [msqid] {
        struct msqid_ds ds {};
        return msgctl(msqid, IPC_STAT, &ds) == 0 ? static_cast<int>(ds.msg_qnum) : -1;
    };
    // Waits (bounded) until the queue holds `n` messages.
    auto await_queued = [&](int n) {
        auto give_up = std::chrono::steady_clock::now() + 20s;
        while (queued() != n && std::chrono::steady_clock::now() < give_up)
            std::this_thread::sleep_for(1ms);
        return queued() == n;
    };
    for (bool resumed_first : {true, false}) {
        SCOPED_TRACE(resumed_first ? "stale answer waiting before the next attach" : "resumed during the next attach");
        std::string seen = qytest::in_child([&] {
            if (kill(pid, SIGSTOP) != 0)
                return std::string("cannot stop");
            setenv("QY_ATTACH_WAIT_MS", "200", 1);
            int given_up = -1;
            if (doz_attach(&given_up, pid, shmid, msqid, DOZ_START_WORD, nullptr, 0) != -1)
                return std::string("first attach answered");
            doz_detach(given_up, 1);
            unsetenv("QY_ATTACH_WAIT_MS");
            std::thread resume;
            if (resumed_first) {
                kill(pid, SIGCONT);
                // The ATTACH taken and answered: one message, the answer.
                if (!await_queued(1))
                    return std::string("no stale answer");
            } else {
                // Resumed once the second ATTACH lies behind the first.
                resume = std::thread([&] {
                    await_queued(2);
                    kill(pid, SIGCONT);
                });
            }
            int c2 = -1;
            int r = doz_attach(&c2, pid, shmid, msqid, DOZ_START_WORD, nullptr, 0);
            if (resume.joinable())
                resume.join();
            if (r != 0)
                return std::string("second attach failed");
            std::string out;
            out += doz_querym(c2, "NO SUCH STATEMENT", DOZ_M_WAIT) == 0 && doz_error(c2) ? "error" : "no error";
            out += " ";
            if (doz_querym(c2, "TEST PRINT 1234", DOZ_M_WAIT) != 0 || doz_error(c2))
                return out + "print failed";
            int32_t v;
            memcpy(&v, doz_get_qbuffer(c2), 4);
            doz_detach(c2, 1);
            return out + std::to_string(v) + " " + std::to_string(queued());
        });
        kill(pid, SIGCONT);
        EXPECT_EQ(seen, "error 1234 0");
        // The program that started it carries on with its own answers.
        ASSERT_EQ(doz_reattach(own), 0);
        ASSERT_EQ(doz_querym(own, "TEST PRINT 77", DOZ_M_WAIT), 0);
        int32_t v;
        memcpy(&v, doz_get_qbuffer(own), 4);
        EXPECT_EQ(v, 77);
    }
    qytest::errors().clear();
}

TEST_F(Interpreter, DeathIsNoticed)
{
    // Killed while idle, killed while a request waits, ending in the middle
    // of a request, answering with a code no client knows, and its queue
    // removed while a request waits (as when the client whose it was went):
    // a connection gone, which says nothing on standard error.
    enum How { KILL_IDLE, KILL_WAITING, EXIT_IN_REQUEST, BAD_CODE, QUEUE_REMOVED };
    for (How how : {KILL_IDLE, KILL_WAITING, EXIT_IN_REQUEST, BAD_CODE, QUEUE_REMOVED}) {
        SCOPED_TRACE(how);
        qytest::errors().clear();
        int cid = qytest::start(4096);
        ASSERT_GE(cid, 0);
        pid_t pid;
        doz_get_server_details(cid, &pid, nullptr, nullptr);
        if (how == KILL_IDLE) {
            kill(pid, SIGKILL);
            ASSERT_TRUE(vxtest::wait_for([&] { return doz_dead(cid) == 1; }, 10s));
            EXPECT_EQ(doz_query(cid, "TEST PRINT 1"), -1);
        } else if (how == KILL_WAITING) {
            std::thread killer([&] {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the death must reach the waiting thread
                if (vxtest::wait_for([&] { return doz_busy(cid) == 1; }, 10s))
                    kill(pid, SIGKILL);
            });
            EXPECT_EQ(doz_querym(cid, "TEST HOLD", DOZ_M_WAIT), -1);
            killer.join();
        } else if (how == EXIT_IN_REQUEST) {
            EXPECT_EQ(doz_querym(cid, "TEST EXIT", DOZ_M_WAIT), -1);
        } else if (how == QUEUE_REMOVED) {
            int queue = -1;
            doz_get_server_details(cid, nullptr, &queue, nullptr);
            std::thread remover([&] {
                sigset_t all;
                sigfillset(&all);
                pthread_sigmask(SIG_BLOCK, &all, nullptr);
                if (vxtest::wait_for([&] { return doz_busy(cid) == 1; }, 10s))
                    msgctl(queue, IPC_RMID, nullptr);
            });
            EXPECT_EQ(doz_querym(cid, "TEST HOLD", DOZ_M_WAIT), -1);
            remover.join();
            EXPECT_EQ(qytest::errors(), "");
        } else {
            EXPECT_EQ(doz_querym(cid, "TEST BADCODE", DOZ_M_WAIT), -1);
            EXPECT_EQ(qytest::errors(), "PANIC : Unexpected 101 message in scheduler\n");
        }
        EXPECT_EQ(doz_dead(cid), 1);
        EXPECT_EQ(doz_busy(cid), 0);
        for (int unknown : {-1, DOZ_MAX_CONNECTIONS, DOZ_MAX_CONNECTIONS - 1})
            EXPECT_EQ(doz_busy(unknown), -1) << unknown;
        EXPECT_EQ(status1(cid), DOZ_E_DEAD);
        EXPECT_EQ(check_qy_init(cid), 0);
        EXPECT_EQ(doz_query(cid, "TEST PRINT 1"), -1);
        EXPECT_EQ(status1(cid), DOZ_E_DEAD);
        char t1[81], t2[81], t3[81];
        EXPECT_EQ(doz_mess(cid, t1, t2, t3), -1);
        if (!qerror_catalogue_open()) {
            EXPECT_STREQ(t1, "Error -109");
        }
        EXPECT_STREQ(t2, "");
        EXPECT_STREQ(t3, "");
        int msqid, shmid;
        doz_get_server_details(cid, nullptr, &msqid, &shmid);
        doz_term(cid);
        EXPECT_FALSE(qytest::queue_exists(msqid));
        EXPECT_FALSE(qytest::segment_exists(shmid));
    }
}

TEST_F(Interpreter, InterpreterEndsWithoutItsClientOrQueue)
{
    // A client that vanishes without terminating its interpreter: the
    // interpreter notices and ends; with NO_SUICIDE it stays until its
    // queue is removed.
    for (bool no_suicide : {false, true}) {
        SCOPED_TRACE(no_suicide);
        std::string ids = qytest::in_child([&] {
            int cid = qytest::start(4096);
            if (cid < 0)
                return std::string("start failed");
            if (no_suicide && doz_mode(cid, "NO_SUICIDE", 1) != 0)
                return std::string("mode failed");
            pid_t pid;
            int msqid, shmid;
            doz_get_server_details(cid, &pid, &msqid, &shmid);
            return std::to_string(pid) + " " + std::to_string(msqid) + " " + std::to_string(shmid);
        });
        pid_t pid = 0;
        int msqid = -1, shmid = -1;
        ASSERT_EQ(sscanf(ids.c_str(), "%d %d %d", &pid, &msqid, &shmid), 3) << ids;
        // Ended: gone, or a zombie that whoever inherited it has not reaped.
        auto gone = [&] {
            if (kill(pid, 0) != 0 && errno == ESRCH)
                return true;
            // (Read by getline: a process reaped between the open and the
            // read fails the read, which getline turns into an empty line
            // where a stream buffer iterator threw.)
            std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
            std::string text;
            if (!std::getline(stat, text))
                return kill(pid, 0) != 0;
            size_t close = text.rfind(')');
            return close != std::string::npos && close + 2 < text.size() && text[close + 2] == 'Z';
        };
        if (no_suicide) {
            EXPECT_FALSE(vxtest::wait_for(gone, 2500ms)) << "left without its client despite NO_SUICIDE";
            msgctl(msqid, IPC_RMID, nullptr);
        }
        EXPECT_TRUE(vxtest::wait_for(gone, 20s));
        msgctl(msqid, IPC_RMID, nullptr);
        shmctl(shmid, IPC_RMID, nullptr);
    }
}

// Where the client below says which interpreter asked it, before it ends.
std::string question_ids;
int question_cid = -1;
void die_at_question(const char *, int *)
{
    pid_t pid;
    int msqid, shmid;
    doz_get_server_details(question_cid, &pid, &msqid, &shmid);
    std::ofstream(question_ids) << pid << " " << msqid << " " << shmid << "\n";
    _exit(0);
}

// A client that ends while a statement's question waits for its answer
// (a DROP asks from the statement's own thread): the interpreter ends too,
// and removes the queue and segment, instead of waiting for ever.
TEST_F(Interpreter, InterpreterEndsWhenItsClientEndsDuringAQuestion)
{
    const std::string where = vxtest::temp_dir("question");
    question_ids = where + "/ids";
    char name[16];
    snprintf(name, sizeof name, "Q%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
    const std::string db = name;
    std::string failed = qytest::in_child([&] {
        int cid = question_cid = qytest::start(4096);
        if (cid < 0)
            return std::string("start failed");
        for (const std::string &s : {"CREATE DATABASE " + db + " ON '" + where + "'", "OPEN " + db + " EXCLUSIVE",
                                     std::string("CREATE ITEM N AS SHORT(4)"), std::string("CREATE T[10] AS N PRIMARY")})
            if (doz_querym(cid, s.c_str(), DOZ_M_WAIT) != 0 || doz_error(cid))
                return "failed: " + s;
        doz_set_callback_proc(DOZ_CB_CONFIRM, reinterpret_cast<DozCallback>(die_at_question));
        // As the program runs it: in the background, its messages taken
        // as they are signalled.
        doz_querym(cid, "DROP T", DOZ_M_INTERACTIVE | DOZ_M_SIGNAL_DONE);
        for (int i = 0; i < 20000 && doz_busy(cid) > 0; i++) {
            doz_handle_signals();
            usleep(1000);
        }
        return std::string("no question asked");
    });
    pid_t pid = 0;
    int msqid = -1, shmid = -1;
    std::ifstream in(question_ids);
    ASSERT_TRUE(in >> pid >> msqid >> shmid) << failed;
    // Ended: gone, or a zombie that whoever inherited it has not reaped.
    auto gone = [&] {
        if (kill(pid, 0) != 0 && errno == ESRCH)
            return true;
        // Plain reads: a process that ends between the open and the read
        // fails the read (ESRCH), which counts as gone.
        const int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY);
        if (fd < 0)
            return true;
        char buf[512];
        const ssize_t n = read(fd, buf, sizeof buf);
        ::close(fd);
        if (n <= 0)
            return true;
        const std::string text(buf, static_cast<size_t>(n));
        const size_t end = text.rfind(')');
        return end != std::string::npos && end + 2 < text.size() && text[end + 2] == 'Z';
    };
    EXPECT_TRUE(vxtest::wait_for(gone, 20s)) << "the interpreter still waits for its answer";
    EXPECT_FALSE(qytest::queue_exists(msqid));
    EXPECT_FALSE(qytest::segment_exists(shmid));
    kill(pid, SIGKILL);
    msgctl(msqid, IPC_RMID, nullptr);
    shmctl(shmid, IPC_RMID, nullptr);
    // The scratch database goes again.
    int cid = qytest::start(0);
    ASSERT_GE(cid, 0);
    doz_querym(cid, ("DROP DATABASE " + db).c_str(), DOZ_M_WAIT);
    doz_term(cid);
    fs::remove_all(where);
}

// The connection slots of this account that a running interpreter holds
// (its lock file locked) in server directory `dir`.
int slots_held(const std::string &dir)
{
    int held = 0;
    for (int n = 0; n < DOZ_MAX_CONNECTIONS; n++) {
        const std::string path = dir + "/.user." + std::to_string(getuid()) + "." + std::to_string(n) + ".lock";
        const int f = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (f < 0)
            continue;
        if (flock(f, LOCK_EX | LOCK_NB) != 0)
            held++;
        close(f);
    }
    return held;
}

TEST_F(Interpreter, ThirtyTwoConnectionsAtMost)
{
    // The account's 32 slots are counted in a server directory: in one of
    // its own they are all this test's, whatever else of this account runs
    // in the tree's (another build's suite, the pictures' run).
    const std::string dir = qytest::own_server_dir("connect-slots");
    setenv("DOZ_SERVER_DIR", dir.c_str(), 1);
    setenv("QYINT", installed_program().c_str(), 1);
    std::vector<int> cids;
    for (int i = 0; i < DOZ_MAX_CONNECTIONS; i++) {
        int cid = -1;
        // Refused once the connection has its number (by the interpreter,
        // or the library's checks of it), the connection's status holds the
        // code; refused before, doz_unassigned_error() does.
        ASSERT_EQ(doz_init(&cid, "", "TESTER", DOZ_START_WORD), 0)
            << "start " << i << ": "
            << (cid >= 0 ? "refused with the connection's codes " + codes(cid)
                         : "refused with no connection, code " + std::to_string(doz_unassigned_error()))
            << "; " << slots_held(dir) << " slots held; " << qytest::errors();
        cids.push_back(cid);
    }
    EXPECT_EQ(slots_held(dir), DOZ_MAX_CONNECTIONS) << "the slots are kept in " << dir;
    int cid = 5;
    EXPECT_EQ(doz_init(&cid, "", "TESTER", DOZ_START_WORD), -1);
    EXPECT_EQ(cid, -1);
    EXPECT_EQ(doz_unassigned_error(), DOZ_E_NO_SLOT);
    // A freed slot is used again.
    ASSERT_EQ(doz_term(cids[7]), 0);
    EXPECT_EQ(doz_init(&cid, "", "TESTER", DOZ_START_WORD), 0);
    EXPECT_EQ(cid, cids[7]);
}

// The dump comes over in the buffer into a file of the caller's own, in
// its temporary folder, readable by it alone; nothing is left in the
// server directory.  Without a buffer there is nothing to hand it over in.
TEST_F(Interpreter, DumpWritesTheDumpFile)
{
    const std::string tmp = vxtest::temp_dir("dumpinfo");
    setenv("TMPDIR", tmp.c_str(), 1);
    const std::string beside = qytest::server_dir() + "/.dump" + std::to_string(getpid());
    fs::remove(beside);
    char path[512] = "x";
    int bare = qytest::start(0);
    ASSERT_GE(bare, 0);
    EXPECT_EQ(doz_dumpinfo(bare, 4, path, sizeof path), 0);
    EXPECT_NE(doz_error(bare), 0) << "no buffer to hand the dump over in";
    EXPECT_STREQ(path, "");
    doz_term(bare);

    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    ASSERT_EQ(doz_dumpinfo(cid, 1, path, sizeof path), 0);
    EXPECT_EQ(doz_error(cid), 0);
    EXPECT_EQ(std::string(path).rfind(tmp + "/.dump" + std::to_string(getpid()) + ".", 0), 0u) << path;
    struct stat st;
    ASSERT_EQ(lstat(path, &st), 0) << path;
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(st.st_uid, geteuid());
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    EXPECT_EQ(line, "tqlserver dump 1 user TESTER client " + std::to_string(getpid()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(beside))) << "a file in the server directory";
    const std::string first = path;
    // The database list: "NAME LOCATION" lines (other tests sharing the
    // installed server directory may have made databases).
    ASSERT_EQ(doz_dumpinfo(cid, 4, path, sizeof path), 0);
    std::ifstream list(path);
    ASSERT_TRUE(list.good());
    while (std::getline(list, line)) {
        std::istringstream fields(line);
        std::string name, location, extra;
        EXPECT_TRUE(fields >> name >> location && !(fields >> extra)) << line;
    }
    EXPECT_FALSE(fs::exists(first)) << "the one before goes when another is made";
    // The caller removes it once read; the connection takes one left.
    ASSERT_EQ(doz_dumpinfo(cid, 4, path, sizeof path), 0);
    EXPECT_TRUE(fs::exists(path));
    doz_term(cid);
    EXPECT_FALSE(fs::exists(path)) << "left when the connection ended";
    EXPECT_FALSE(fs::exists(fs::symlink_status(beside)));
    unsetenv("TMPDIR");
    fs::remove_all(tmp);
}

TEST_F(Interpreter, ModesByName)
{
    int cid = qytest::start(4096);
    ASSERT_GE(cid, 0);
    struct sigaction before;
    sigaction(SIGUSR1, nullptr, &before);
    ASSERT_EQ(doz_mode(cid, "  wait ", 0), 0);
    EXPECT_EQ(doz_current_modes(cid) & DOZ_M_WAIT, 0u);
    struct sigaction installed;
    sigaction(SIGUSR1, nullptr, &installed);
    EXPECT_NE(installed.sa_handler, SIG_DFL);
    EXPECT_NE(installed.sa_handler, SIG_IGN);
    ASSERT_EQ(doz_mode(cid, "Wait", 1), 0);
    ASSERT_EQ(doz_mode(cid, "WAIT", 0), 0);
    struct sigaction again;
    sigaction(SIGUSR1, nullptr, &again);
    EXPECT_EQ(again.sa_handler, installed.sa_handler);
    ASSERT_EQ(doz_mode(cid, "wait", 1), 0);

    EXPECT_EQ(doz_mode(cid, "bogus", 1), -1);
    EXPECT_EQ(status1(cid), DOZ_E_BAD_MODE);
    EXPECT_EQ(doz_mode(cid, "", 1), -1);

    // A query's own modes last for that query only.
    ASSERT_EQ(doz_querym(cid, "TEST PRINT 5", DOZ_M_WAIT | DOZ_M_FLAGS | DOZ_M_TRAP), 0);
    EXPECT_EQ(doz_current_modes(cid), DOZ_M_WAIT);

    // The interpreter keeps the modes it was sent: FLAGS puts a presence
    // byte before the value.
    ASSERT_EQ(doz_mode(cid, "flags", 1), 0);
    ASSERT_EQ(doz_query(cid, "TEST PRINT 6"), 0);
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    int32_t v;
    memcpy(&v, b + 4, 4);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(v, 6);
}

// The error procedure runs with the connection's id for each request that
// ends in error while TRAP is on, and for none while it is off.
std::vector<int> trapped;
void record_trap(int cid) { trapped.push_back(cid); }

TEST_F(Interpreter, ErrorProcedureOnlyUnderTrap)
{
    int cid = qytest::start(4096);
    ASSERT_GE(cid, 0);
    trapped.clear();
    ASSERT_EQ(doz_set_error_proc(cid, record_trap), 0);
    const std::string too_long(6000, ' ');
    struct Case {
        const char *what;
        std::function<int()> request;
        int result;  // of the request
        int code;    // left in the status block
    };
    const Case cases[] = {
        {"an unknown mode", [&] { return doz_mode(cid, "bogus", 1); }, -1, DOZ_E_BAD_MODE},
        {"a text too long", [&] { return doz_query(cid, too_long.c_str()); }, -1, DOZ_E_TOO_LONG},
        {"a statement the interpreter refuses", [&] { return doz_query(cid, "TEST WRONG"); }, 0, -2},
        {"a statement that runs", [&] { return doz_query(cid, "TEST PRINT 1"); }, 0, 0},
    };
    for (bool trap : {false, true}) {
        ASSERT_EQ(doz_mode(cid, "trap", trap), 0);
        EXPECT_EQ((doz_current_modes(cid) & DOZ_M_TRAP) != 0, trap);
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (trap ? " under TRAP" : ""));
            trapped.clear();
            EXPECT_EQ(c.request(), c.result);
            EXPECT_EQ(status1(cid), c.code);
            EXPECT_EQ(trapped, trap && c.code ? std::vector<int>{cid} : std::vector<int>{});
        }
    }
}

TEST_F(Interpreter, QueryTextLimit)
{
    int cid = qytest::start(4096);
    ASSERT_GE(cid, 0);
    // 5999 characters go (the interpreter refuses the statement itself);
    // 6000 are refused here with -1.
    std::string text(5999, ' ');
    text.replace(0, 12, "TEST PRINT 3");
    text.back() = 'x';
    EXPECT_EQ(doz_query(cid, text.c_str()), 0);
    EXPECT_EQ(status1(cid), -2);
    text += 'y';
    EXPECT_EQ(doz_query(cid, text.c_str()), -1);
    EXPECT_EQ(status1(cid), DOZ_E_TOO_LONG);
    // Nothing was sent: the next request is answered in turn.
    ASSERT_EQ(doz_query(cid, "TEST PRINT 9"), 0);
    EXPECT_EQ(doz_error(cid), 0);
    int32_t v;
    memcpy(&v, doz_get_qbuffer(cid), 4);
    EXPECT_EQ(v, 9);
}

}  // namespace
