// Another local account for the tests of files the user names: a process
// of that account, forked while the test is root, that does one step at a
// time when asked (remove a name, make a link, rename, make a file) and
// waits between them, so that the moment it acts in a print is the
// test's, not chance's.  And a body run as a given account in a process of
// its own, for a user who is not root.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace other {

struct Who {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
    bool known = false;
};

inline Who account(const char *name)
{
    Who w;
    if (const passwd *pw = getpwnam(name)) {
        w.uid = pw->pw_uid;
        w.gid = pw->pw_gid;
        w.name = pw->pw_name;
        w.known = true;
    }
    return w;
}

// Becomes `w` (its own group alone): false when it cannot.
inline bool become(const Who &w)
{
    return setgroups(1, &w.gid) == 0 && setresgid(w.gid, w.gid, w.gid) == 0 && setresuid(w.uid, w.uid, w.uid) == 0;
}

inline bool read_all(int fd, void *to, size_t n)
{
    char *p = static_cast<char *>(to);
    while (n > 0) {
        const ssize_t got = read(fd, p, n);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        p += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

inline bool write_all(int fd, const void *from, size_t n)
{
    const char *p = static_cast<const char *>(from);
    while (n > 0) {
        const ssize_t put = write(fd, p, n);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        p += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

// `body` run as `w` in a process of its own: what it returned, or why it
// could not run.  gtest's expectations do not reach out of it: the body
// tells what went wrong in its text.
inline std::string as(const Who &w, const std::function<std::string()> &body)
{
    int p[2];
    if (pipe(p) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(p[0]);
        const std::string out = become(w) ? body() : "cannot become " + w.name;
        write_all(p[1], out.data(), out.size());
        _exit(0);
    }
    close(p[1]);
    std::string out;
    char buf[4096];
    ssize_t n;
    while ((n = read(p[0], buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            out.append(buf, static_cast<size_t>(n));
    close(p[0]);
    int st = 0;
    waitpid(pid, &st, 0);
    return pid < 0 ? "no process" : out;
}

// A process of another account that acts when asked: each step returns 0,
// or the errno it failed with.
class Account {
public:
    explicit Account(const Who &w) : who(w)
    {
        int ask[2], answer[2];
        if (!w.known || pipe(ask) != 0 || pipe(answer) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            close(ask[1]);
            close(answer[0]);
            serve(ask[0], answer[1], become(w));
            _exit(0);
        }
        close(ask[0]);
        close(answer[1]);
        ask_ = ask[1];
        answer_ = answer[0];
        ok = pid_ > 0;
    }
    ~Account()
    {
        if (ask_ >= 0)
            close(ask_);
        if (answer_ >= 0)
            close(answer_);
        if (pid_ > 0) {
            int st = 0;
            waitpid(pid_, &st, 0);
        }
    }
    Account(const Account &) = delete;
    Account &operator=(const Account &) = delete;

    int remove(const std::string &path) { return step('u', path, ""); }
    int link(const std::string &to, const std::string &at) { return step('l', to, at); }
    int rename(const std::string &from, const std::string &to) { return step('r', from, to); }
    // A new file of the account's with `text` (O_EXCL).
    int make(const std::string &path, const std::string &text) { return step('m', path, text); }
    // Whether the account can open the file for reading.
    int read(const std::string &path) { return step('o', path, ""); }

    Who who;
    bool ok = false;

private:
    int step(char op, const std::string &a, const std::string &b)
    {
        if (!ok)
            return EPERM;
        const size_t sizes[2] = {a.size(), b.size()};
        int result = EIO;
        if (!write_all(ask_, &op, 1) || !write_all(ask_, sizes, sizeof sizes) || !write_all(ask_, a.data(), a.size()) ||
            !write_all(ask_, b.data(), b.size()) || !read_all(answer_, &result, sizeof result))
            return EIO;
        return result;
    }
    // The steps, done with nothing allocated (the test may have threads
    // that held the allocator when it forked).
    static void serve(int in, int out, bool became)
    {
        static char a[8192], b[8192];
        char op;
        size_t sizes[2];
        while (read_all(in, &op, 1) && read_all(in, sizes, sizeof sizes)) {
            if (sizes[0] >= sizeof a || sizes[1] >= sizeof b || !read_all(in, a, sizes[0]) ||
                !read_all(in, b, sizes[1]))
                return;
            a[sizes[0]] = b[sizes[1]] = '\0';
            int r = 0;
            if (!became)
                r = EPERM;
            else if (op == 'u')
                r = unlink(a) == 0 ? 0 : errno;
            else if (op == 'l')
                r = symlink(a, b) == 0 ? 0 : errno;
            else if (op == 'r')
                r = ::rename(a, b) == 0 ? 0 : errno;
            else if (op == 'm' || op == 'o') {
                const int fd = op == 'm' ? open(a, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644) : open(a, O_RDONLY);
                r = fd >= 0 ? 0 : errno;
                if (fd >= 0 && op == 'm' && !write_all(fd, b, sizes[1]))
                    r = errno ? errno : EIO;
                if (fd >= 0)
                    close(fd);
            } else {
                r = EINVAL;
            }
            if (!write_all(out, &r, sizeof r))
                return;
        }
    }
    pid_t pid_ = -1;
    int ask_ = -1, answer_ = -1;
};

}  // namespace other
