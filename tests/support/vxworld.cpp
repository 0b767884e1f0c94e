// vxworld: runs one test program in a world of its own that ends with it.
//   vxworld <program> [args...]
//
// CTest ends a test at its time-out by killing the process it started and
// that process's children; what they had handed on (an X server started in
// the background, an interpreter in a session of its own, the message
// queue and shared segment of a connection) would stay.  So the process
// CTest starts (the relay) only waits and passes the status on, and the
// test runs in a process group of its own under a keeper that has left the
// relay's tree and takes every orphan of the world as its child.
//
// When the test ends, the keeper passes its status on at once, then ends
// what the test left running.  When the relay ends first (CTest killed it),
// the keeper kills the test's group, gives the programs left (an
// interpreter, which removes its connection's queue and segment when it
// finds its client gone) 10 seconds to end, kills those that do not, and
// removes the queues and segments the world's processes used that are
// still there.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <map>
#include <poll.h>
#include <set>
#include <sstream>
#include <string>
#include <sys/msg.h>
#include <sys/prctl.h>
#include <sys/shm.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

namespace {

using Pids = std::set<pid_t>;

long now_ms()
{
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Every process below `top`, by the parent each has now.
Pids descendants(pid_t top)
{
    std::map<pid_t, std::vector<pid_t>> children;
    if (DIR *d = opendir("/proc")) {
        while (dirent *e = readdir(d)) {
            const pid_t pid = static_cast<pid_t>(atoi(e->d_name));
            if (pid <= 0)
                continue;
            std::ifstream stat("/proc/" + std::string(e->d_name) + "/stat");
            std::string line;
            if (!std::getline(stat, line))
                continue;  // ended meanwhile
            // "pid (name) state ppid ...": the name may hold blanks.
            const size_t close = line.rfind(')');
            if (close == std::string::npos)
                continue;
            std::istringstream rest(line.substr(close + 1));
            char state = 0;
            pid_t ppid = 0;
            if (rest >> state >> ppid)
                children[ppid].push_back(pid);
        }
        closedir(d);
    }
    Pids below;
    std::vector<pid_t> todo{top};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        for (pid_t c : children[p])
            if (below.insert(c).second)
                todo.push_back(c);
    }
    return below;
}

// Reaps every child that has ended; the world's own status when it is one.
void reap(pid_t world, int &world_status, bool &world_ended)
{
    int status = 0;
    pid_t pid;
    while ((pid = waitpid(-1, &status, WNOHANG)) > 0) {
        if (pid == world) {
            world_status = status;
            world_ended = true;
        }
    }
}

// Until nothing below the keeper runs, at most `bound_ms`; true when so.
bool wait_empty(int sfd, long bound_ms)
{
    const long until = now_ms() + bound_ms;
    int status = 0;
    bool ended = false;
    for (;;) {
        reap(0, status, ended);
        if (descendants(getpid()).empty())
            return true;
        const long left = until - now_ms();
        if (left <= 0)
            return false;
        struct pollfd p {sfd, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(std::min(left, 100L))) > 0) {
            signalfd_siginfo si;
            while (read(sfd, &si, sizeof si) == sizeof si) {
            }
        }
    }
}

// Removes the queues and segments one of `pids` made or used last (a
// connection's: its client made them, its interpreter uses them).
int remove_ipc(const Pids &pids)
{
    int removed = 0;
    auto rows = [](const char *path, auto &&row) {
        std::ifstream f(path);
        std::string line;
        std::getline(f, line);  // the heading
        while (std::getline(f, line)) {
            std::istringstream in(line);
            std::vector<long> v;
            long x;
            while (v.size() < 8 && in >> x)
                v.push_back(x);
            if (v.size() == 8)
                row(v);
        }
    };
    // key msqid perms cbytes qnum lspid lrpid ...
    rows("/proc/sysvipc/msg", [&](const std::vector<long> &v) {
        if ((pids.count(static_cast<pid_t>(v[5])) || pids.count(static_cast<pid_t>(v[6]))) &&
            msgctl(static_cast<int>(v[1]), IPC_RMID, nullptr) == 0)
            removed++;
    });
    // key shmid perms size cpid lpid nattch ...
    rows("/proc/sysvipc/shm", [&](const std::vector<long> &v) {
        if ((pids.count(static_cast<pid_t>(v[4])) || pids.count(static_cast<pid_t>(v[5]))) &&
            shmctl(static_cast<int>(v[1]), IPC_RMID, nullptr) == 0)
            removed++;
    });
    return removed;
}

// The keeper: starts the world, passes its status to the relay through
// `status_fd`, and ends what is left of it.
[[noreturn]] void keep(char **argv, int alive_fd, int status_fd)
{
    signal(SIGPIPE, SIG_IGN);  // CTest may have closed our output
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    sigset_t chld, old;
    sigemptyset(&chld);
    sigaddset(&chld, SIGCHLD);
    sigprocmask(SIG_BLOCK, &chld, &old);
    const int sfd = signalfd(-1, &chld, SFD_NONBLOCK | SFD_CLOEXEC);
    const pid_t world = fork();
    if (world == 0) {
        setpgid(0, 0);
        signal(SIGPIPE, SIG_DFL);
        sigprocmask(SIG_SETMASK, &old, nullptr);
        execvp(argv[0], argv);
        fprintf(stderr, "vxworld: %s: %s\n", argv[0], strerror(errno));
        _exit(127);
    }
    if (world < 0) {
        perror("vxworld: fork");
        _exit(125);
    }
    setpgid(world, world);
    int status = 0;
    bool ended = false, killed = false;
    while (!ended && !killed) {
        struct pollfd p[2] = {{alive_fd, POLLIN, 0}, {sfd, POLLIN, 0}};
        if (poll(p, 2, -1) < 0 && errno != EINTR)
            break;
        if (p[1].revents) {
            signalfd_siginfo si;
            while (read(sfd, &si, sizeof si) == sizeof si) {
            }
        }
        reap(world, status, ended);
        if (!ended && p[0].revents)
            killed = true;  // the relay is gone: nobody waits for the test
    }
    if (ended) {
        const int32_t s = status;
        if (write(status_fd, &s, sizeof s) != sizeof s) {
        }
    }
    close(status_fd);
    // What the world left: its group first (an X server it started in the
    // background), then, as they are handed to us, the programs its
    // programs started in sessions of their own.
    const Pids seen = descendants(getpid());
    kill(-world, killed ? SIGKILL : SIGTERM);
    if (!wait_empty(sfd, 10000)) {
        const Pids left = descendants(getpid());
        for (pid_t p : left)
            kill(p, SIGKILL);
        wait_empty(sfd, 5000);
        if (killed)
            fprintf(stderr, "vxworld: %zu programs of the test killed\n", left.size());
    }
    if (killed) {
        Pids all = seen;
        all.insert(world);
        if (int n = remove_ipc(all))
            fprintf(stderr, "vxworld: %d queues and segments of the test removed\n", n);
    }
    _exit(0);
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: vxworld program [args...]\n");
        return 125;
    }
    int alive[2], status[2];
    if (pipe2(alive, O_CLOEXEC) != 0 || pipe2(status, O_CLOEXEC) != 0) {
        perror("vxworld: pipe");
        return 125;
    }
    const pid_t between = fork();
    if (between < 0) {
        perror("vxworld: fork");
        return 125;
    }
    if (between == 0) {
        // Out of the relay's session and tree: the keeper's parent ends at
        // once, so that whatever kills the relay and its children finds
        // neither it nor the world.
        close(alive[1]);
        close(status[0]);
        setsid();
        const pid_t keeper = fork();
        if (keeper != 0)
            _exit(keeper < 0 ? 125 : 0);
        keep(argv + 1, alive[0], status[1]);
    }
    close(alive[0]);
    close(status[1]);
    int s = 0;
    waitpid(between, &s, 0);
    int32_t world_status = 0;
    ssize_t n;
    while ((n = read(status[0], &world_status, sizeof world_status)) < 0 && errno == EINTR) {
    }
    if (n != sizeof world_status) {
        fprintf(stderr, "vxworld: the test's keeper ended without its status\n");
        return 125;
    }
    if (WIFSIGNALED(world_status)) {
        signal(WTERMSIG(world_status), SIG_DFL);
        raise(WTERMSIG(world_status));
    }
    return WIFEXITED(world_status) ? WEXITSTATUS(world_status) : 125;
}
