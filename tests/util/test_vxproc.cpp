// Signals, child processes, pipe and shell commands, environment lists.

#include "vxproc.h"
#include "vxtest.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>
#include <vector>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Starts at -1 so a handler that never ran shows; probe_mask then stores sigismember's answer, 1
// when SIGINT was blocked inside the handler and 0 when not.
volatile sig_atomic_t int_blocked_inside = -1;

// Handler that only reads the mask it runs under: sigprocmask with a null new set changes nothing
// and fills `now`.
void probe_mask(int)
{
    sigset_t now;
    sigprocmask(SIG_BLOCK, nullptr, &now);
    int_blocked_inside = sigismember(&now, SIGINT);
}

TEST(Signals, HandlerMaskAndPreviousHandler)
{
    // The handler is installed with a list holding SIGINT, and only SIGINT is checked inside it.
    static const int list[] = {SIGINT, 0, SIGQUIT};
    SignalHandler old = signal_action_mask(SIGUSR2, probe_mask, list);
    // An unblocked signal raised by the process itself runs its handler before raise returns, so
    // the flag can be checked on the next line.
    raise(SIGUSR2);
    EXPECT_EQ(int_blocked_inside, 1);
    // signal_action is expected to return the handler in place, here probe_mask itself, and to
    // reinstall it with no list, so the next raise must see SIGINT unblocked.
    EXPECT_EQ(signal_action(SIGUSR2, probe_mask), probe_mask);
    raise(SIGUSR2);
    EXPECT_EQ(int_blocked_inside, 0) << "no mask without a list";
    // Puts back the handler that was there before the test.
    signal_action(SIGUSR2, old);

    // `before` is kept so the whole mask can be restored at the end, whatever block and unblock
    // did.
    sigset_t before, prev, now;
    signal_getmask(&before);
    signal_block(SIGUSR2, &prev);
    signal_getmask(&now);
    EXPECT_TRUE(sigismember(&now, SIGUSR2));
    signal_unblock(SIGUSR2, nullptr);
    signal_getmask(&now);
    EXPECT_FALSE(sigismember(&now, SIGUSR2));
    signal_setmask(&before);
}

TEST(Processes, WaitReapAndProbe)
{
    // Three endings: a clean exit, exit code 3, and a kill by SIGKILL, which is expected to give
    // status 0 and signalled 1.
    struct {
        int exit_code;
        int sig;
    } cases[] = {{0, 0}, {3, 0}, {0, SIGKILL}};
    for (auto &c : cases) {
        // SIGKILL cannot be caught, so a child that raises it never reaches _exit.
        pid_t pid = fork();
        if (pid == 0) {
            if (c.sig)
                raise(c.sig);
            _exit(c.exit_code);
        }
        int status = -1, signalled = -1;
        ASSERT_EQ(wait_for_child(pid, 1, &status, &signalled), pid);
        EXPECT_EQ(status, c.exit_code);
        EXPECT_EQ(signalled, c.sig ? 1 : 0);
        // Once reaped, the pid no longer names a process, so both probes give 0; for the test's
        // own pid they give 1.
        EXPECT_EQ(check_proc(pid), 0);
        EXPECT_EQ(check_process(pid), 0);
    }
    EXPECT_EQ(check_proc(getpid()), 1);
    EXPECT_EQ(check_process(getpid()), 1);
    // A child that ended and is not reaped yet (a zombie) has ended.
    {
        pid_t zombie = fork();
        if (zombie == 0)
            _exit(0);
        siginfo_t info{};
        // WNOWAIT waits for the exit but leaves the child unreaped, so check_process sees a zombie
        // and must still report it ended; wait_for_child then reaps it.
        ASSERT_EQ(waitid(P_PID, static_cast<id_t>(zombie), &info, WEXITED | WNOWAIT), 0);
        EXPECT_EQ(check_process(zombie), 0);
        EXPECT_EQ(wait_for_child(zombie, 1, nullptr, nullptr), zombie);
    }

    // Without blocking: 0 while the child runs, its pid once it ended.
    int fds[2];
    // The pipe is a gate: the child blocks on read until the parent writes one byte, and exits 5
    // if it got it, 6 on end of file or error.
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
        char b;
        close(fds[1]);
        ssize_t r = read(fds[0], &b, 1);
        _exit(r == 1 ? 5 : 6);
    }
    close(fds[0]);
    // The child is still blocked on the pipe, so a non-blocking reap must return 0 at once.
    EXPECT_EQ(reap_child(pid, nullptr, nullptr), 0);
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    close(fds[1]);
    int status = -1;
    // Polls for up to ten seconds, since the child needs time to wake and exit after the byte is
    // written.
    ASSERT_TRUE(vxtest::wait_for([&] { return reap_child(pid, &status, nullptr) == pid; },
                                 std::chrono::seconds(10)));
    EXPECT_EQ(status, 5);
    // The child was reaped by reap_child, so waiting again finds nothing and gives -1.
    EXPECT_EQ(wait_for_child(pid, 1, nullptr, nullptr), -1);
}

TEST(PipeCommands, ReadWriteAndStatus)
{
    // Descriptor 7 was never opened by open_pipe_fd, so there is no command to wait for.
    EXPECT_EQ(close_pipe_fd(7), -1) << "no command runs";
    EXPECT_EQ(fclose_pipe(nullptr), 0);

    // Null path and name leave the shell choice to fopen_pipe; the last argument 0 gives the
    // command's output to read.
    FILE *in = fopen_pipe(nullptr, nullptr, "echo one; echo two", 0);
    ASSERT_NE(in, nullptr);
    char line[64];
    std::string got;
    while (fgets(line, sizeof line, in))
        got += line;
    EXPECT_EQ(fclose_pipe(in), 0);
    EXPECT_EQ(got, "one\ntwo\n");

    std::string dir = vxtest::temp_dir("pipe");
    std::string cmd = "cat > " + dir + "/out";
    // With 1 the stream feeds the command's input; the file is read only after fclose_pipe
    // returned, which the test takes as cat having finished.
    FILE *out = fopen_pipe("/bin/sh", "sh", cmd.c_str(), 1);
    ASSERT_NE(out, nullptr);
    fputs("written\n", out);
    EXPECT_EQ(fclose_pipe(out), 0);
    std::ifstream f(dir + "/out");
    std::getline(f, got);
    EXPECT_EQ(got, "written");

    // A failing command, and one that stops reading: SIGPIPE is ignored
    // meanwhile, so the writer sees an error instead of dying.
    int fd = open_pipe_fd(nullptr, nullptr, "exit 4", 0);
    ASSERT_GE(fd, 0);
    // A command exiting with 4 makes close report -1.
    EXPECT_EQ(close_pipe_fd(fd), -1);
    // `exit 0` never reads, so once it ends the read end is gone and the 1 MiB writes fill the
    // pipe until one fails with EPIPE.
    fd = open_pipe_fd(nullptr, nullptr, "exit 0", 1);
    ASSERT_GE(fd, 0);
    std::string big(1 << 20, 'x');
    ssize_t w;
    while ((w = write(fd, big.data(), big.size())) > 0) {
    }
    EXPECT_EQ(w, -1);
    EXPECT_EQ(errno, EPIPE);
    EXPECT_EQ(close_pipe_fd(fd), 0);
    // signal_action returns the disposition it replaces, so getting SIG_DFL shows close_pipe_fd
    // put SIGPIPE back.
    EXPECT_EQ(signal_action(SIGPIPE, SIG_DFL), SIG_DFL) << "SIGPIPE restored";
    fs::remove_all(dir);
}

int waited_by_proc = 0;
// Wait routine for set_shell_wait_proc: reaps the child itself, hands back its exit code and
// counts calls; WEXITSTATUS is read without checking for a normal exit.
int wait_proc(pid_t pid, int *status)
{
    int st;
    waitpid(pid, &st, 0);
    *status = WEXITSTATUS(st);
    waited_by_proc++;
    return 1;
}

TEST(ShellCommands, StatusEnvironmentAndWaitProcedure)
{
    const char *path, *name;
    // The name is expected to be the path's last component, after its final slash.
    enquire_shell(&path, &name);
    EXPECT_STREQ(name, strrchr(path, '/') + 1);

    // An empty command and `exit 0` count as success; `exit 2` makes do_shell_escape give -1,
    // while the _rc variant returns 0 and passes the 2 out in `status`.
    EXPECT_EQ(do_shell_escape(nullptr, nullptr, ""), 0);
    EXPECT_EQ(do_shell_escape(nullptr, nullptr, "exit 0"), 0);
    EXPECT_EQ(do_shell_escape(nullptr, nullptr, "exit 2"), -1);
    int status = -1;
    EXPECT_EQ(do_shell_escape_env_rc(nullptr, nullptr, "exit 2", nullptr, &status), 0);
    EXPECT_EQ(status, 2);
    // A shell that does not exist and a shell killed by a signal both give -1.
    EXPECT_EQ(do_shell_escape("/no/such/shell", "shell", "exit 0"), -1);
    EXPECT_EQ(do_shell_escape(nullptr, nullptr, "kill -9 $$"), -1);

    std::string dir = vxtest::temp_dir("shell");
    char *env[] = {const_cast<char *>("FOO=bar"), nullptr};
    // Only FOO is in the given list, so $HOME expands to nothing and the file holds "bar".
    std::string cmd = "echo \"$FOO$HOME\" > " + dir + "/env";
    EXPECT_EQ(do_shell_escape_env("/bin/sh", "sh", cmd.c_str(), env), 0);
    std::string got;
    std::getline(std::ifstream(dir + "/env"), got);
    EXPECT_EQ(got, "bar") << "only the given environment";

    // With the wait routine installed, the status must come from wait_proc, called exactly once.
    set_shell_wait_proc(wait_proc);
    EXPECT_EQ(do_shell_escape_env_rc(nullptr, nullptr, "exit 6", nullptr, &status), 0);
    EXPECT_EQ(status, 6);
    EXPECT_EQ(waited_by_proc, 1);
    set_shell_wait_proc(nullptr);
    fs::remove_all(dir);
}

// ---- starting a program --------------------------------------------------

struct Ran {
    pid_t pid = -1;
    // Stays -1 when the pipe could not be made; vx_spawn fills it with 0 after a successful exec.
    int exec_errno = -1;
    std::string out;  // what the child wrote on its standard output
    int status = -1;  // its wait status
};

// Starts `argv` with `o`, its standard output into a pipe read to the end,
// and waits for it.
Ran run(std::vector<const char *> argv, VxSpawnOptions o = {})
{
    Ran r;
    int out[2];
    // Close-on-exec keeps both ends out of the child; its standard output gets the write end
    // through stdout_to.
    if (pipe2(out, O_CLOEXEC) != 0)
        return r;
    o.stdout_to = out[1];
    // exec needs the argument list ended by a null pointer.
    argv.push_back(nullptr);
    r.pid = vx_spawn(argv[0], const_cast<char *const *>(argv.data()), o, &r.exec_errno);
    // Without closing the parent's write end the read loop would never see end of file.
    close(out[1]);
    char buf[4096];
    ssize_t n;
    while ((n = read(out[0], buf, sizeof buf)) > 0)
        r.out.append(buf, static_cast<size_t>(n));
    close(out[0]);
    // Waits only when a child was made; otherwise status stays -1.
    if (r.pid > 0)
        waitpid(r.pid, &r.status, 0);
    return r;
}

TEST(Spawn, AFailedExecLeavesAChildEndedWithStatusOneAndItsErrno)
{
    std::string dir = vxtest::temp_dir("spawn");
    std::string plain = dir + "/plain";
    std::ofstream(plain) << "not a program\n";
    // Mode 0644 has no execute bits, so exec fails with EACCES.
    chmod(plain.c_str(), 0644);
    struct Case {
        const char *what;
        std::string path;
        int exec_errno;
    } cases[] = {
        {"missing", dir + "/no-such-program", ENOENT},
        {"not executable", plain, EACCES},
        {"a directory", dir, EACCES},
        {"runs", "/bin/true", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Ran r = run({c.path.c_str()});
        ASSERT_GT(r.pid, 0);
        EXPECT_EQ(r.exec_errno, c.exec_errno);
        ASSERT_TRUE(WIFEXITED(r.status));
        // A failed exec still leaves a child, which ends with exit status 1; /bin/true ends with
        // 0.
        EXPECT_EQ(WEXITSTATUS(r.status), c.exec_errno ? 1 : 0);
    }
    fs::remove_all(dir);
}

// Collects whitespace-separated integers until the first token that is not one; a set drops
// repeats and sorts them.
std::set<int> numbers(const std::string &text)
{
    std::set<int> s;
    std::istringstream in(text);
    int n;
    while (in >> n)
        s.insert(n);
    return s;
}

TEST(Spawn, TheChildHasTheDescriptorsAskedForAndNoOthers)
{
    // open_a and open_b lack close-on-exec and may be inherited; `closing` has it and must never
    // reach the child.
    int open_a = open("/dev/null", O_RDONLY);
    int closing = open("/dev/null", O_RDONLY | O_CLOEXEC);
    int open_b = open("/dev/null", O_RDONLY);
    std::string dir = vxtest::temp_dir("spawnfd");
    std::ofstream(dir + "/typed") << "typed\n";
    // `in` is close-on-exec yet becomes the child's standard input through stdin_from, so its own
    // number must not show in the list.
    int in = open((dir + "/typed").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(in, 0);
    // The shell lists its own descriptors, after echoing its input.
    const char *list = "read line; echo $line; ls /proc/$$/fd";
    struct Case {
        const char *what;
        bool close_others;
        int keep[2];
        std::set<int> extra;  // above 2; never one with close-on-exec
    } cases[] = {
        {"inherited", false, {-1, -1}, {open_a, open_b}},
        {"closed", true, {-1, -1}, {}},
        {"one kept", true, {open_b, -1}, {open_b}},
        {"two kept", true, {open_b, open_a}, {open_a, open_b}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The descriptor is shared, so the previous shell's read moved its offset; each case
        // rewinds to read "typed" again.
        lseek(in, 0, SEEK_SET);
        VxSpawnOptions o;
        o.stdin_from = in;
        o.close_others = c.close_others;
        o.keep[0] = c.keep[0];
        o.keep[1] = c.keep[1];
        Ran r = run({"/bin/sh", "-c", list}, o);
        ASSERT_EQ(r.exec_errno, 0);
        // rfind from position 0 returning 0 means the output starts with the echoed line;
        // substr(6) skips its six characters.
        ASSERT_EQ(r.out.rfind("typed\n", 0), 0u) << r.out;
        std::set<int> got = numbers(r.out.substr(6));
        // With close_others, only 0, 1, 2 and the kept descriptors remain.
        if (c.close_others) {
            std::set<int> want = {0, 1, 2};
            want.insert(c.extra.begin(), c.extra.end());
            EXPECT_EQ(got, want) << r.out;
        } else {
            // Besides what the test's own caller left open.
            for (int fd : c.extra)
                EXPECT_TRUE(got.count(fd)) << fd << " in " << r.out;
            for (int fd : {closing, in})
                EXPECT_FALSE(got.count(fd)) << fd << " in " << r.out;
        }
    }
    fs::remove_all(dir);
    close(in);
    close(open_a);
    close(open_b);
    close(closing);
}

// Set by a caught handler; the child must not keep it caught.
volatile sig_atomic_t usr2_seen = 0;
void note_usr2(int) { usr2_seen = 1; }

// One line of /proc/<pid>/status: a signal set in hexadecimal.
uint64_t status_mask(const std::string &status, const char *name)
{
    // A line reads like "\nSigIgn:\t<hex>": at + strlen(name) + 2 lands just past the colon, and
    // stoull skips the tab; a missing line gives all bits set so the masked checks fail.
    size_t at = status.find(std::string("\n") + name + ":");
    if (at == std::string::npos)
        return ~0ULL;
    return std::stoull(status.substr(at + strlen(name) + 2), nullptr, 16);
}

TEST(Spawn, TheChildsSignalsMaskAndSession)
{
    // Signal n is bit n-1 of the kernel's mask: SIGHUP, 1, is bit 0, value 1.
    constexpr auto bit = [](int sig) { return 1ULL << (sig - 1); };
    SignalHandler old_usr1 = signal_action(SIGUSR1, SIG_IGN);
    SignalHandler old_term = signal_action(SIGTERM, SIG_IGN);
    SignalHandler old_usr2 = signal_action(SIGUSR2, note_usr2);
    sigset_t before;
    signal_block(SIGHUP, &before);
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGQUIT);
    struct Case {
        const char *what;
        bool new_session, set_mask;
        const sigset_t *mask;
        uint64_t ignored, blocked;
    } cases[] = {
        // Ignored signals stay ignored, caught ones are default, the mask
        // is the caller's.
        {"as the caller", false, false, nullptr, bit(SIGUSR1) | bit(SIGTERM), bit(SIGHUP)},
        {"a mask given", true, true, &quit, bit(SIGUSR1), bit(SIGQUIT)},
        {"the empty mask", false, true, nullptr, bit(SIGUSR1), 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        VxSpawnOptions o;
        o.new_session = c.new_session;
        o.set_mask = c.set_mask;
        o.mask = c.mask;
        // When a mask is given, SIGTERM is also asked to return to default, so only SIGUSR1 stays
        // ignored in those cases.
        if (c.set_mask)
            o.default_signals[0] = SIGTERM;
        // cat reads its own /proc files, so they show the child's state after exec.
        Ran r = run({"/bin/cat", "/proc/self/stat", "/proc/self/status"}, o);
        ASSERT_EQ(r.exec_errno, 0);
        EXPECT_EQ(status_mask(r.out, "SigIgn") & (bit(SIGUSR1) | bit(SIGUSR2) | bit(SIGTERM)), c.ignored) << r.out;
        EXPECT_EQ(status_mask(r.out, "SigBlk") & (bit(SIGHUP) | bit(SIGQUIT) | bit(SIGUSR2)), c.blocked);
        EXPECT_EQ(status_mask(r.out, "SigCgt") & bit(SIGUSR2), 0u);
        // The session: the sixth field of the stat line, after the name.
        std::istringstream stat(r.out.substr(r.out.find(')') + 2));
        std::string state;
        long ppid = 0, pgrp = 0, session = 0;
        // Reads state, parent pid, process group and session, in that order.
        stat >> state >> ppid >> pgrp >> session;
        EXPECT_EQ(ppid, getpid());
        // A new session's id is the child's own pid; otherwise it is the test's session.
        EXPECT_EQ(session, c.new_session ? r.pid : getsid(0));
    }
    // The caller's own handlers and mask are as they were.
    EXPECT_EQ(signal_action(SIGUSR2, old_usr2), note_usr2);
    signal_action(SIGUSR1, old_usr1);
    signal_action(SIGTERM, old_term);
    sigset_t now;
    signal_getmask(&now);
    EXPECT_EQ(sigismember(&now, SIGHUP), 1);
    // The mask given to the child must not leak into the caller's.
    EXPECT_EQ(sigismember(&now, SIGQUIT), sigismember(&before, SIGQUIT));
    signal_setmask(&before);
}

std::vector<std::string> texts(char **list)
{
    std::vector<std::string> v;
    // A null list gives an empty vector.
    for (int i = 0; list && list[i]; i++)
        v.push_back(list[i]);
    return v;
}

TEST(EnvironmentLists, CopySetDelete)
{
    // PATHX comes before PATH so that a name matched only as a prefix would hit the wrong entry.
    char *base[] = {const_cast<char *>("PATHX=1"), const_cast<char *>("PATH=/bin"), const_cast<char *>("A=b"),
                    nullptr};
    char **env = nullptr;
    ASSERT_EQ(copy_env(base, &env), 0);
    EXPECT_EQ(texts(env), texts(base));

    // An empty name or a missing '=' is refused with -1, and the list stays as it was.
    EXPECT_EQ(set_env(&env, "=x"), -1);
    EXPECT_EQ(set_env(&env, "novalue"), -1);
    EXPECT_EQ(texts(env), texts(base));

    // An existing name is replaced where it stands; a new name is added at the end.
    EXPECT_EQ(set_env(&env, "A=c"), 0);
    EXPECT_EQ(set_env(&env, "NEW=1"), 0);
    EXPECT_EQ(texts(env), (std::vector<std::string>{"PATHX=1", "PATH=/bin", "A=c", "NEW=1"}));

    // Compared over the name's length: PATHX goes first.
    EXPECT_EQ(delete_env(&env, "PATH"), 0);
    // Here PATHX=1 is what went, and PATH=/bin stayed.
    EXPECT_EQ(texts(env), (std::vector<std::string>{"PATH=/bin", "A=c", "NEW=1"}));
    // Deleting a name not present is not an error and leaves three entries.
    EXPECT_EQ(delete_env(&env, "NOPE"), 0);
    EXPECT_EQ(texts(env).size(), 3u);
    free_env(env);

    // This one changes the process's own environment, as getenv shows.
    EXPECT_EQ(put_env_str("VX_PROC_TEST", "v1"), 0);
    EXPECT_STREQ(getenv("VX_PROC_TEST"), "v1");
}

TEST(FileSystem, HostAndBlockSizes)
{
    char host[64];
    // get_host_name is expected to give 1 and a non-empty name.
    EXPECT_EQ(get_host_name(host, sizeof host), 1);
    EXPECT_GT(strlen(host), 0u);
    std::string dir = vxtest::temp_dir("blk") + "/";
    EXPECT_GT(fs_blksize(dir.c_str()), 0);
    EXPECT_EQ(fs_blksize("/no/such/file"), -1);
    EXPECT_GT(get_blocksize(dir.c_str()), 0);
    // get_blocksize may probe by making a file in the directory; the directory must be empty
    // afterwards.
    EXPECT_TRUE(fs::is_empty(dir)) << "the probe file is removed";
    // A directory that does not exist gives -1.
    EXPECT_EQ(get_blocksize("/no/such/dir/"), -1);
    fs::remove_all(dir);
}

}  // namespace
