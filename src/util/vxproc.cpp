// Signals, child processes, starting programs, pipe and shell commands,
// environment lists and small file-system queries.

#include "vxproc.h"
#include "vxsafefile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

// ---- signals -------------------------------------------------------------

static SignalHandler install(int sig, SignalHandler handler, const sigset_t &mask)
{
    struct sigaction sa {}, old {};
    sa.sa_handler = handler;
    sa.sa_mask = mask;
    // No SA_RESTART: a slow system call interrupted by a handled signal returns EINTR, which the
    // waiting loops below retry.
    sa.sa_flags = 0;
    // On failure SIG_ERR is returned and the old handler stays.
    if (sigaction(sig, &sa, &old) != 0)
        return SIG_ERR;
    return old.sa_handler;
}

SignalHandler signal_action(int sig, SignalHandler handler)
{
    sigset_t mask;
    sigemptyset(&mask);
    return install(sig, handler, mask);
}

SignalHandler signal_action_mask(int sig, SignalHandler handler, const int *list)
{
    sigset_t mask;
    sigemptyset(&mask);
    // The list ends at its first value of 0 or below, and a null list gives an empty mask:
    // {SIGINT, SIGTERM, 0} blocks those two while the handler runs.
    for (; list && *list > 0; list++)
        sigaddset(&mask, *list);
    return install(sig, handler, mask);
}

static int change_mask(int how, int sig, sigset_t *previous)
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    return sigprocmask(how, &set, previous);
}

// Written from a signal handler, hence volatile sig_atomic_t; nothing here resets it, so once
// noted an exit stays pending.
static volatile sig_atomic_t exit_noted = 0;

void signal_note_exit() { exit_noted = 1; }
int signal_exit_pending() { return exit_noted ? 1 : 0; }

int signal_block(int sig, sigset_t *previous) { return change_mask(SIG_BLOCK, sig, previous); }
int signal_unblock(int sig, sigset_t *previous) { return change_mask(SIG_UNBLOCK, sig, previous); }

int signal_setmask(const sigset_t *mask)
{
    sigset_t empty;
    sigemptyset(&empty);
    // A null mask unblocks every signal.
    return sigprocmask(SIG_SETMASK, mask ? mask : &empty, nullptr);
}

// With a null set sigprocmask changes nothing and only stores the current mask.
int signal_getmask(sigset_t *mask) { return sigprocmask(SIG_BLOCK, nullptr, mask); }

// ---- processes -----------------------------------------------------------

static void decode_status(int st, int *exit_status, int *signalled)
{
    if (signalled)
        *signalled = WIFSIGNALED(st) ? 1 : 0;
    if (exit_status)
        *exit_status = WIFEXITED(st) ? WEXITSTATUS(st) : 0;
}

pid_t wait_for_child(pid_t pid, int this_pid_only, int *exit_status, int *signalled)
{
    int st = 0;
    pid_t r;
    do
        r = waitpid(this_pid_only ? pid : -1, &st, 0);
    while (r < 0 && errno == EINTR);
    if (r > 0)
        decode_status(st, exit_status, signalled);
    return r;
}

pid_t reap_child(pid_t pid, int *exit_status, int *signalled)
{
    int st = 0;
    pid_t r;
    do
        r = waitpid(pid, &st, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r > 0)
        decode_status(st, exit_status, signalled);
    return r;
}

// kill with signal 0 only probes; it fails with EPERM for another user's process, which check_proc
// therefore counts as absent.
int check_proc(pid_t pid) { return pid > 0 && kill(pid, 0) == 0 ? 1 : 0; }

int check_process(pid_t pid)
{
    if (pid <= 0)
        return 0;
    // EPERM means the process exists but is not ours to signal, so it still counts.
    if (kill(pid, 0) != 0 && errno != EPERM)
        return 0;
    // A process that ended stays a zombie until its parent reaps it, and
    // still takes a signal: its state in /proc says it has ended.
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
    FILE *f = fopen(path, "re");
    // Without a readable /proc entry the process is taken as running.
    if (!f)
        return 1;
    char line[512] = "";
    const bool read = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    // The command name in parentheses may itself hold ")" and spaces, so the last ")" is used: in
    // "42 (a) b) Z 1" the state after it is Z, a zombie, giving 0.
    const char *end = read ? strrchr(line, ')') : nullptr;
    return end && end[1] == ' ' && end[2] == 'Z' ? 0 : 1;
}

// ---- starting a program --------------------------------------------------

namespace {

// In the child: closes every descriptor above 2 but the kept ones.
__attribute__((no_sanitize("address"))) void close_all_but(const int keep[2])
{
    // The kept descriptors are sorted so the ranges between them ascend: keep {7, -1} becomes {-1,
    // 7}, -1 is skipped, 3..6 are closed and then everything from 8 up.
    int k[2] = {keep[0], keep[1]};
    if (k[0] > k[1])
        std::swap(k[0], k[1]);
    unsigned from = 3;
    for (int fd : k) {
        // Kept values below 3, -1 among them, are skipped; descriptors 0 to 2 are never closed
        // here.
        if (fd < static_cast<int>(from))
            continue;
        if (static_cast<unsigned>(fd) > from)
            close_range(from, static_cast<unsigned>(fd) - 1, 0);
        from = static_cast<unsigned>(fd) + 1;
    }
    close_range(from, ~0U, 0);
}

struct SpawnJob {
    const char *path;
    char *const *argv;
    const VxSpawnOptions *o;
    // Filled by pthread_sigmask in vx_spawn with the mask from before every signal was blocked;
    // the child restores it unless set_mask asks for another.
    sigset_t parent_mask;  // the mask the caller had
    // Written by the child into the caller's memory, which it shares, and read by the caller once
    // clone returns.
    volatile int exec_errno;
};

// The child, sharing the caller's memory until its exec (the caller waits
// meanwhile): only system calls, nothing that allocates or locks, and no
// address-sanitizer marks left on the borrowed stack.  Every signal is
// blocked on entry; the caller's handlers, whose code would run on the
// caller's memory, are set back to their default first (the exec would
// have done so), ignored signals stay ignored.
__attribute__((no_sanitize("address"))) int spawn_child(void *arg)
{
    SpawnJob *job = static_cast<SpawnJob *>(arg);
    const VxSpawnOptions &o = *job->o;
    // Every signal is still blocked from vx_spawn, so no caller handler can run before it is reset
    // here.
    for (int sig = 1; sig < NSIG; sig++) {
        struct sigaction sa {};
        if (sigaction(sig, nullptr, &sa) != 0 || sa.sa_handler == SIG_IGN || sa.sa_handler == SIG_DFL)
            continue;
        sa = {};
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
    // While vxsafefile holds SIGXFSZ ignored and it was at its default before, the child gets the
    // default back instead of keeping the ignore across its exec.
    if (vx_user_files_hold_size_signal()) {
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigaction(SIGXFSZ, &sa, nullptr);
    }
    // The dup2 copies lack close-on-exec, so 0 and 1 survive the exec while the pipe's O_CLOEXEC
    // originals close.
    if (o.stdin_from >= 0)
        dup2(o.stdin_from, 0);
    if (o.stdout_to >= 0)
        dup2(o.stdout_to, 1);
    if (o.close_others)
        close_all_but(o.keep);
    if (o.new_session)
        setsid();
    // Reset even when ignored, which the loop above leaves alone; the list ends at its first value
    // of 0 or below, or after four entries.
    for (int sig : o.default_signals) {
        if (sig <= 0)
            break;
        struct sigaction sa {};
        sa.sa_handler = SIG_DFL;
        sigaction(sig, &sa, nullptr);
    }
    // The mask is set last, after every handler is reset, so a signal held since entry reaches
    // only default or ignored handling.
    if (o.set_mask) {
        sigset_t empty;
        sigemptyset(&empty);
        sigprocmask(SIG_SETMASK, o.mask ? o.mask : &empty, nullptr);
    } else {
        sigprocmask(SIG_SETMASK, &job->parent_mask, nullptr);
    }
    // Either exec returns only when it failed.
    if (o.env)
        execve(job->path, job->argv, o.env);
    else
        execv(job->path, job->argv);
    // An errno of 0 becomes ENOEXEC so the caller never reads 0 for a failed exec.
    job->exec_errno = errno ? errno : ENOEXEC;
    // _exit skips atexit handlers and stdio flushing, which would act on the caller's memory.
    _exit(1);
}

}  // namespace

pid_t vx_spawn(const char *path, char *const argv[], const VxSpawnOptions &o, int *exec_errno)
{
    if (exec_errno)
        *exec_errno = 0;
    // A child that shares our memory and runs while we wait, up to its
    // exec, rather than a copy of the whole process: its exec's failure is
    // written into the job.  Its stack lies in our frame, which is ours
    // again once it has gone.
    SpawnJob job{path, argv, &o, {}, 0};
    // The child's stack grows down from stack + sizeof stack and is used only by spawn_child until
    // its exec.
    alignas(16) char stack[32768];
    sigset_t all;
    sigfillset(&all);
    // Every signal is blocked across the clone so none is handled in the child on the shared
    // memory; job.parent_mask receives the caller's mask for both sides to restore.
    pthread_sigmask(SIG_SETMASK, &all, &job.parent_mask);
    // CLONE_VFORK suspends the caller until the child execs or exits; SIGCHLD as its exit signal
    // lets waitpid reap it as an ordinary child.
    pid_t pid = clone(spawn_child, stack + sizeof stack, CLONE_VM | CLONE_VFORK | SIGCHLD, &job);
    // Saved before pthread_sigmask can change errno.
    int clone_errno = errno;
    pthread_sigmask(SIG_SETMASK, &job.parent_mask, nullptr);
    if (pid < 0) {
        errno = clone_errno;
        return -1;
    }
    // The child has exec'd or ended by now, so the value is final: 0 means the program runs.
    if (exec_errno)
        *exec_errno = job.exec_errno;
    return pid;
}

// ---- shell ---------------------------------------------------------------

static char shell_path_buf[1024];
static const char *shell_name_ptr;

void enquire_shell(const char **path, const char **name)
{
    // Worked out on the first call only; a later change of SHELL is not seen.
    if (!shell_name_ptr) {
        const char *s = getenv("SHELL");
        if (!s || !*s)
            s = "/bin/sh";
        // A path over 1023 characters is cut to fit the buffer.
        snprintf(shell_path_buf, sizeof shell_path_buf, "%s", s);
        const char *slash = strrchr(shell_path_buf, '/');
        // "/usr/bin/zsh" gives the name "zsh"; a value without "/" is its own name.
        shell_name_ptr = slash ? slash + 1 : shell_path_buf;
    }
    if (path)
        *path = shell_path_buf;
    if (name)
        *name = shell_name_ptr;
}

static void pick_shell(const char *&path, const char *&name)
{
    // When either is missing both are replaced, so a given path with no name is not kept.
    if (!path || !*path || !name || !*name)
        enquire_shell(&path, &name);
}

// ---- pipe commands -------------------------------------------------------

static struct {
    // One pipe command at a time: a second open_pipe_fd before the close overwrites the pid,
    // descriptor and saved handlers.
    pid_t pid = 0;
    int fd = -1;
    SignalHandler old_pipe = SIG_DFL, old_chld = SIG_DFL;
} pipe_cmd;

int open_pipe_fd(const char *shell_path, const char *shell_name, const char *command, int direction)
{
    pick_shell(shell_path, shell_name);
    // SIGCHLD at its default keeps a program handler from reaping the command before the close
    // waits for it; SIGPIPE ignored turns a write to an ended command into an EPIPE error instead
    // of ending the process.
    pipe_cmd.old_chld = signal_action(SIGCHLD, SIG_DFL);
    pipe_cmd.old_pipe = signal_action(SIGPIPE, SIG_IGN);
    int fds[2];
    // Both ends close-on-exec, so the child keeps only its dup2 copy and programs started
    // meanwhile inherit neither.
    if (pipe2(fds, O_CLOEXEC) != 0) {
        signal_action(SIGCHLD, pipe_cmd.old_chld);
        signal_action(SIGPIPE, pipe_cmd.old_pipe);
        return -1;
    }
    VxSpawnOptions o;
    // An ignored signal stays ignored across exec, so the command is given SIGPIPE at its default
    // back.
    o.default_signals[0] = SIGPIPE;
    // Direction 1: the child reads the read end as its input and we keep the write end; otherwise
    // its output is the write end and we keep the read end.
    if (direction == 1)
        o.stdin_from = fds[0];
    else
        o.stdout_to = fds[1];
    const char *argv[] = {shell_name, "-c", command ? command : "", nullptr};
    pid_t pid = vx_spawn(shell_path, const_cast<char *const *>(argv), o, nullptr);
    // On failure both ends close and the two handlers are restored.
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        signal_action(SIGCHLD, pipe_cmd.old_chld);
        signal_action(SIGPIPE, pipe_cmd.old_pipe);
        return -1;
    }
    pipe_cmd.pid = pid;
    if (direction == 1) {
        // Our copy of the child's end is closed so that only the child holds it: the reader then
        // sees end of file once the writer has gone.
        close(fds[0]);
        pipe_cmd.fd = fds[1];
    } else {
        close(fds[1]);
        pipe_cmd.fd = fds[0];
    }
    return pipe_cmd.fd;
}

FILE *fopen_pipe(const char *shell_path, const char *shell_name, const char *command, int direction)
{
    int fd = open_pipe_fd(shell_path, shell_name, command, direction);
    if (fd < 0)
        return nullptr;
    FILE *f = fdopen(fd, direction == 1 ? "w" : "r");
    if (!f) {
        // close_pipe_fd closes the descriptor, waits for the command and restores the handlers.
        close_pipe_fd(fd);
        return nullptr;
    }
    return f;
}

static int wait_pipe_command(bool close_fd, int fd)
{
    if (pipe_cmd.pid <= 0)
        return -1;
    if (close_fd)
        close(fd);
    sigset_t block, old;
    sigemptyset(&block);
    // These four stay pending during the wait and are delivered once the old mask is back.
    for (int s : {SIGINT, SIGQUIT, SIGUSR1, SIGUSR2})
        sigaddset(&block, s);
    sigprocmask(SIG_BLOCK, &block, &old);
    int status = 0, signalled = 0;
    pid_t r = wait_for_child(pipe_cmd.pid, 1, &status, &signalled);
    sigprocmask(SIG_SETMASK, &old, nullptr);
    signal_action(SIGPIPE, pipe_cmd.old_pipe);
    signal_action(SIGCHLD, pipe_cmd.old_chld);
    // Cleared so that a next pipe command can start; a second close then returns -1.
    pipe_cmd.pid = 0;
    pipe_cmd.fd = -1;
    return r < 0 || signalled || status != 0 ? -1 : 0;
}

int close_pipe_fd(int fd) { return wait_pipe_command(true, fd); }

int fclose_pipe(FILE *stream)
{
    if (!stream)
        return 0;
    if (pipe_cmd.pid <= 0) {
        fclose(stream);
        return -1;
    }
    // Closed before the wait: a command reading our output ends only once it sees the end of its
    // input.
    fclose(stream);  // closes our end of the pipe
    return wait_pipe_command(false, -1);
}

// ---- shell commands ------------------------------------------------------

static ShellWaitProc shell_wait_proc;

void set_shell_wait_proc(ShellWaitProc proc) { shell_wait_proc = proc; }

int do_shell_escape(const char *shell_path, const char *shell_name, const char *command)
{
    return do_shell_escape_env_rc(shell_path, shell_name, command, nullptr, nullptr);
}

int do_shell_escape_env(const char *shell_path, const char *shell_name, const char *command, char **env)
{
    return do_shell_escape_env_rc(shell_path, shell_name, command, env, nullptr);
}

int do_shell_escape_env_rc(const char *shell_path, const char *shell_name, const char *command, char **env,
                           int *exit_status)
{
    // An empty command runs nothing, returns 0 and leaves *exit_status unset.
    if (!command || !*command)
        return 0;
    pick_shell(shell_path, shell_name);
    // At its default no program handler can reap this child before the wait below.
    SignalHandler old_chld = signal_action(SIGCHLD, SIG_DFL);
    VxSpawnOptions o;
    o.env = env;
    const char *argv[] = {shell_name, "-c", command, nullptr};
    pid_t pid = vx_spawn(shell_path, const_cast<char *const *>(argv), o, nullptr);
    if (pid < 0) {
        signal_action(SIGCHLD, old_chld);
        return -1;
    }
    // SIGQUIT is blocked and SIGINT ignored only after the spawn, so the command starts with the
    // caller's handling rather than an inherited ignore.
    sigset_t old;
    signal_block(SIGQUIT, &old);
    SignalHandler old_int = signal_action(SIGINT, SIG_IGN);
    int status = 0, signalled = 0;
    bool waited = false;
    if (shell_wait_proc) {
        int st = 0;
        // A wait procedure that returns 0 has not waited, and wait_for_child does it instead.
        if (shell_wait_proc(pid, &st)) {
            waited = true;
            status = st;
        }
    }
    // With the wait procedure signalled stays 0, so only its status decides.
    pid_t r = waited ? pid : wait_for_child(pid, 1, &status, &signalled);
    signal_action(SIGINT, old_int);
    signal_setmask(&old);
    signal_action(SIGCHLD, old_chld);
    if (r < 0 || signalled)
        return -1;
    // With exit_status given any exit code is stored and 0 returned; otherwise a non-zero exit
    // gives -1.
    if (exit_status) {
        *exit_status = status;
        return 0;
    }
    return status != 0 ? -1 : 0;
}

// ---- environment lists ---------------------------------------------------

static int env_count(char **list)
{
    int n = 0;
    while (list && list[n])
        n++;
    return n;
}

int copy_env(char **list, char ***copy)
{
    int n = env_count(list);
    // n + 1 zeroed slots leave the terminating null; a null list copies to an empty one.
    char **c = static_cast<char **>(calloc(n + 1, sizeof(char *)));
    if (!c)
        return -1;
    for (int i = 0; i < n; i++) {
        c[i] = strdup(list[i]);
        if (!c[i]) {
            // The zeroed slots stop free_env at the first string not yet copied.
            free_env(c);
            return -1;
        }
    }
    *copy = c;
    return 0;
}

void free_env(char **list)
{
    for (int i = 0; list && list[i]; i++)
        free(list[i]);
    // Every string and the array must come from malloc, as copy_env and set_env give them.
    free(list);
}

int set_env(char ***list, const char *text)
{
    const char *eq = text ? strchr(text, '=') : nullptr;
    if (!eq || eq == text || !list)
        return -1;
    // "HOME=/x" gives 5, comparing "HOME=", so an entry "HOMES=..." is not taken for it.
    size_t name_len = static_cast<size_t>(eq - text) + 1;  // with the "="
    char *copy = strdup(text);
    if (!copy)
        return -1;
    int n = env_count(*list);
    // Only the first entry with that name is replaced; its old string is freed.
    for (int i = 0; i < n; i++)
        if (strncmp((*list)[i], text, name_len) == 0) {
            free((*list)[i]);
            (*list)[i] = copy;
            return 0;
        }
    // n + 2 slots: the new entry and the null; the old strings move over and only the old array is
    // freed.
    char **grown = static_cast<char **>(calloc(n + 2, sizeof(char *)));
    if (!grown) {
        free(copy);
        return -1;
    }
    for (int i = 0; i < n; i++)
        grown[i] = (*list)[i];
    grown[n] = copy;
    free(*list);
    *list = grown;
    return 0;
}

int delete_env(char ***list, const char *name)
{
    if (!list || !*list || !name)
        return 0;
    size_t len = strlen(name);
    int n = env_count(*list), hit = -1;
    for (int i = 0; i < n && hit < 0; i++)
        if (strncmp((*list)[i], name, len) == 0)
            hit = i;
    if (hit < 0)
        return 0;
    // n slots hold the n - 1 entries left and the null.
    char **shrunk = static_cast<char **>(calloc(n, sizeof(char *)));
    if (!shrunk)
        return -1;
    for (int i = 0, j = 0; i < n; i++)
        if (i != hit)
            shrunk[j++] = (*list)[i];
    free((*list)[hit]);
    free(*list);
    *list = shrunk;
    return 0;
}

int put_env_str(const char *name, const char *value)
{
    // Two more bytes for "=" and the terminator: "A" and "bc" need 5 for "A=bc".
    size_t n = strlen(name) + strlen(value) + 2;
    char *text = static_cast<char *>(malloc(n));  // belongs to the environment from now on
    if (!text)
        return -1;
    snprintf(text, n, "%s=%s", name, value);
    // putenv keeps the pointer itself, so text is not freed here.
    return putenv(text) == 0 ? 0 : -1;
}

// ---- file system and host ------------------------------------------------

int get_host_name(char *text, size_t size)
{
    if (!text || size == 0)
        return 0;
    if (gethostname(text, size) != 0)
        return 0;
    // gethostname may leave a cut name unterminated; the last byte is forced to end it.
    text[size - 1] = '\0';
    return 1;
}

long fs_blksize(const char *path)
{
    struct stat st;
    if (!path || stat(path, &st) != 0)
        return -1;
    return static_cast<long>(st.st_blksize);
}

long get_blocksize(const char *prefix)
{
    std::string_view p = prefix ? prefix : "";
    char path[4096];
    // A result at or over the buffer size means the path was cut, and -1 is returned; the prefix
    // is used as given, so "/tmp/x" becomes "/tmp/x.dummmyf.a.b".
    if (snprintf(path, sizeof path, "%.*s.dummmyf.a.b", static_cast<int>(p.size()), p.data()) >=
        static_cast<int>(sizeof path))
        return -1;
    // A file of the program's own, made new for the moment it is looked at
    // (O_EXCL: never one that is there, nor where a link leads) and
    // removed again.
    int fd = open(path, O_CREAT | O_EXCL | O_NOFOLLOW | O_WRONLY | O_CLOEXEC, 0600);
    // A file already at that name makes the open fail, and -1 is returned.
    if (fd < 0)
        return -1;
    long size = fs_blksize(path);
    close(fd);
    // The file is removed only after its size was read and its descriptor closed.
    unlink(path);
    return size;
}
