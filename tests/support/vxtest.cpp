/*
 * Runs test programs in a forked child with a merged environment, stdin fed from a file and stdout
 * and stderr captured into files in a per-child temporary directory, and reads processes and
 * System V shared memory through /proc. start builds every argument and environment buffer before
 * forking, and Child::wait or kill_now reaps the child. The destructor kills a child that is still
 * running and removes its directory. run joins start and wait under a timeout, and wait_for is the
 * polling loop that both Child::wait and tests use.
 */
#include "vxtest.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace vxtest {

// Copies environ into a map, so the result is sorted by name and a duplicated name keeps its last
// value; entries without '=' are dropped. unset_env is applied before set_env, so a name in both
// ends up set.
static std::vector<std::string> build_env(const Options &opts)
{
    std::map<std::string, std::string> env;
    for (char **e = environ; *e; e++) {
        const char *eq = strchr(*e, '=');
        if (eq)
            env[std::string(static_cast<const char *>(*e), eq)] = eq + 1;
    }
    for (auto &u : opts.unset_env)
        env.erase(u);
    for (auto &[k, v] : opts.set_env)
        env[k] = v;
    std::vector<std::string> out;
    for (auto &[k, v] : env)
        out.push_back(k + "=" + v);
    return out;
}

// The pointers point into v's strings, so v must outlive the array and must not be changed while
// it is used; the trailing nullptr is the terminator execve needs.
static std::vector<char *> c_array(std::vector<std::string> &v)
{
    std::vector<char *> a;
    for (auto &s : v)
        a.push_back(s.data());
    a.push_back(nullptr);
    return a;
}

std::string read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void write_file(const std::string &path, const std::string &text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// buf and size are only final after fclose, which is why the string is built after it; an
// unopenable stream gives an empty string.
std::string written_by(const std::function<void(FILE *)> &write)
{
    char *buf = nullptr;
    size_t size = 0;
    FILE *f = open_memstream(&buf, &size);
    if (!f)
        return "";
    write(f);
    fclose(f);
    std::string s(buf, size);
    free(buf);
    return s;
}

// Tag "child" in pid 4242 gives vxtest-child-4242-0, then -1; remove_all clears a directory left
// by an earlier process that had the same pid.
std::string temp_dir(const std::string &tag)
{
    static int counter = 0;
    std::filesystem::path p = std::filesystem::temp_directory_path() /
                              ("vxtest-" + tag + "-" + std::to_string(getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(p);
    std::filesystem::create_directories(p);
    return p.string();
}

std::string quitting_server_dir(const std::string &tag)
{
    const std::string dir = temp_dir(tag);
    // The current user's name, then its group's name, one per line.
    std::ofstream(dir + "/.orvanta_user") << getpwuid(getuid())->pw_name << "\n"
                                          << getgrgid(getgid())->gr_name << "\n";
    const std::string quitter = dir + "/quitter";
    std::ofstream(quitter) << "#!/bin/sh\nexit 3\n";
    // 06755 adds set-user-id and set-group-id to rwxr-xr-x; when chmod fails the directory is
    // still left in place.
    return chmod(quitter.c_str(), 06755) == 0 ? dir : std::string();
}

Child start(const std::vector<std::string> &argv_in, const Options &opts)
{
    Child c;
    std::string dir = temp_dir("child");
    c.out_path = dir + "/out";
    c.err_path = dir + "/err";
    std::string in_path = dir + "/in";
    // Every buffer is made before fork, so between fork and execve the child only opens,
    // duplicates and execs.
    std::ofstream(in_path, std::ios::binary) << opts.input;
    std::vector<std::string> env = build_env(opts), argv = argv_in;
    auto envp = c_array(env);
    auto argvp = c_array(argv);
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(in_path.c_str(), O_RDONLY);
        int out = open(c.out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(c.err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // execve does no PATH search, so argv[0] must be a path. On failure the message goes to
        // the err file, because fd 2 is already redirected, and the exit status is 127.
        execve(argvp[0], argvp.data(), envp.data());
        dprintf(2, "exec %s: %s\n", argvp[0], strerror(errno));
        _exit(127);
    }
    // A failed fork leaves pid -1, so wait then returns false at once.
    c.pid = pid;
    return c;
}

std::string Child::out() const { return read_file(out_path); }
std::string Child::err() const { return read_file(err_path); }

bool Child::wait(std::chrono::milliseconds bound, Result &r)
{
    if (pid < 0)
        return false;
    int st = 0;
    // WNOHANG lets wait_for poll without blocking until waitpid reports this pid.
    bool done = wait_for([&] { return waitpid(pid, &st, WNOHANG) == pid; }, bound);
    if (!done)
        return false;
    // Cleared so kill_now and the destructor never signal a reaped pid that may be reused.
    pid = -1;
    // A child killed by a signal gets status -1 and its signal number; a normal exit gets signal
    // 0.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.signal = WIFSIGNALED(st) ? WTERMSIG(st) : 0;
    r.out = out();
    r.err = err();
    return true;
}

void Child::kill_now()
{
    if (pid > 0) {
        ::kill(pid, SIGKILL);
        // The blocking waitpid reaps the child so it leaves no zombie.
        waitpid(pid, nullptr, 0);
        pid = -1;
    }
}

Child::~Child()
{
    kill_now();
    // out_path is empty for a Child that was never started; otherwise its parent is the directory
    // holding in, out and err.
    if (!out_path.empty())
        std::filesystem::remove_all(std::filesystem::path(out_path).parent_path());
}

Result run(const std::vector<std::string> &argv, const Options &opts)
{
    Child c = start(argv, opts);
    Result r;
    // On timeout the output is read as it stood when the child was killed, and status stays -1.
    if (!c.wait(opts.timeout, r)) {
        c.kill_now();
        r.timed_out = true;
        r.out = c.out();
        r.err = c.err();
    }
    return r;
}

namespace {

std::string first_line(const std::string &path)
{
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The fields of /proc/<pid>/stat after the command's closing parenthesis:
// the state, then the parent's pid.
bool stat_fields(const std::string &stat, char &state, int &ppid)
{
    // The command name may itself hold spaces or ')', so the last ')' marks its end.
    const size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return false;
    std::istringstream rest(stat.substr(close + 1));
    return static_cast<bool>(rest >> state >> ppid);
}

}  // namespace

std::string process_state(int pid)
{
    namespace fs = std::filesystem;
    std::vector<int> pids = {pid};
    std::error_code ec;
    // pids grows while it is walked, so each round scans all of /proc for children of pids[i]. For
    // 100 → 101 → 102, round 0 adds 101 and round 1 adds 102.
    for (size_t i = 0; i < pids.size(); i++) {
        for (const auto &e : fs::directory_iterator("/proc", ec)) {
            const std::string name = e.path().filename();
            if (name.find_first_not_of("0123456789") != std::string::npos)
                continue;
            char state = 0;
            int ppid = 0;
            if (stat_fields(first_line(e.path() / "stat"), state, ppid) && ppid == pids[i])
                pids.push_back(std::stoi(name));
        }
    }
    std::string out;
    for (int p : pids) {
        const std::string dir = "/proc/" + std::to_string(p);
        // Gives "[pid comm: tid state wchan (first word of syscall) ...]" for each thread.
        out += "[" + std::to_string(p) + " " + first_line(dir + "/comm") + ":";
        for (const auto &t : fs::directory_iterator(dir + "/task", ec)) {
            char state = '?';
            int ppid = 0;
            stat_fields(first_line(t.path() / "stat"), state, ppid);
            const std::string call = first_line(t.path() / "syscall");
            out += " " + t.path().filename().string() + " " + state + " " + first_line(t.path() / "wchan") + " (" +
                   call.substr(0, call.find(' ')) + ")";
        }
        out += "]";
    }
    return out;
}

bool ended(int pid)
{
    // Signal 0 only checks whether the process exists; any failure counts as ended.
    if (kill(pid, 0) != 0)
        return true;
    char state = 0;
    int ppid = 0;
    // An unreadable stat also counts as ended, and a zombie shows state 'Z'.
    return !stat_fields(first_line("/proc/" + std::to_string(pid) + "/stat"), state, ppid) || state == 'Z';
}

int interpreter_of(int parent)
{
    int found = -1;
    std::error_code ec;
    for (const auto &e : std::filesystem::directory_iterator("/proc", ec)) {
        const std::string name = e.path().filename();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const std::string stat = first_line(e.path() / "stat");
        char state = 0;
        int ppid = 0;
        // Matches the command field in stat; if several processes match, the last one listed wins.
        if (stat.find("(tqlserver)") != std::string::npos && stat_fields(stat, state, ppid) && ppid == parent &&
            state != 'Z')
            found = std::stoi(name);
    }
    return found;
}

int queue_of(int server)
{
    std::ifstream cmd("/proc/" + std::to_string(server) + "/cmdline");
    std::string arg0, arg1;
    // cmdline separates arguments with NUL; a missing or non-numeric second argument gives -1.
    std::getline(cmd, arg0, '\0');
    std::getline(cmd, arg1, '\0');
    try {
        return arg1.empty() ? -1 : std::stoi(arg1);
    } catch (...) {
        return -1;
    }
}

std::set<int> segments_mapped(int pid)
{
    // A System V segment's mapping is named "/SYSV<key>" and carries the
    // segment's id as its inode.
    std::set<int> mapped;
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        std::istringstream f(line);
        std::string range, perms, offset, device, path;
        long inode = -1;
        // Lines without a path fail the read and are skipped.
        if (f >> range >> perms >> offset >> device >> inode >> path && path.rfind("/SYSV", 0) == 0)
            mapped.insert(static_cast<int>(inode));
    }
    return mapped;
}

std::vector<int> segments_of(int program)
{
    // A segment's creator is recorded by pid only: one left by an earlier
    // process that had the same pid would pass for the program's.  So only
    // those the program has attached count.
    const std::set<int> mapped = segments_mapped(program);
    std::string line;
    std::vector<int> found;
    std::ifstream list("/proc/sysvipc/shm");
    std::getline(list, line);  // the heading
    while (std::getline(list, line)) {
        std::istringstream f(line);
        long key = 0;
        int shmid = -1, perms = 0, cpid = 0;
        unsigned long size = 0;
        // The fields are key, id, permissions, size and creator pid; f is false when any of them
        // fails to parse.
        f >> key >> shmid >> perms >> size >> cpid;
        if (f && cpid == program && mapped.count(shmid))
            found.push_back(shmid);
    }
    return found;
}

bool wait_for(const std::function<bool()> &cond, std::chrono::milliseconds bound)
{
    using clock = std::chrono::steady_clock;
    using std::chrono::milliseconds;
    const auto end = clock::now() + bound;
    // The pause between polls grows from 5 to 20 ms, and is never shorter
    // than the poll itself took: a poll of a window's pixels or of the
    // server's window tree takes a processor (and the X server's time) from
    // the program being waited for, which on a busy machine is what slows
    // it most.
    clock::duration pause = milliseconds(5);
    for (;;) {
        const auto start = clock::now();
        if (cond())
            return true;
        const auto now = clock::now();
        if (now >= end)
            return false;
        const auto spent = now - start;
        // The sleep is the least of max(pause, spent), 100 ms and the time left. For example, a 30
        // ms poll makes the first sleep 30 ms rather than 5. The pause then goes 10, 20, 20, and
        // cond runs at least once even when the bound is zero.
        std::this_thread::sleep_for(std::min<clock::duration>({std::max(pause, spent), milliseconds(100), end - now}));
        pause = std::min<clock::duration>(pause * 2, milliseconds(20));
    }
}

std::string install_dir()
{
    const char *d = getenv("VX_INSTALL_DIR");
    // An unset variable gives an empty string.
    return d ? d : "";
}

}  // namespace vxtest
