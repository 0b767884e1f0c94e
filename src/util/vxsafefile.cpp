// Files written whole beside themselves, then renamed over or copied in.

#include "vxsafefile.h"

#include "vxfilter.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

namespace {

std::string dir_of(const std::string &path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

bool vx_dir_safe_for_writing(const std::string &dir)
{
    struct stat st;
    if (dir.empty() || lstat(dir.c_str(), &st) != 0)
        return false;
    // A link to the folder counts only when a trusted owner made it: one
    // another account planted could lead anywhere.
    if (S_ISLNK(st.st_mode) && (!settings_owner_trusted(st.st_uid) || stat(dir.c_str(), &st) != 0))
        return false;
    if (!S_ISDIR(st.st_mode))
        return false;
    if (st.st_mode & S_ISVTX)
        return settings_owner_trusted(st.st_uid);
    if (st.st_uid != geteuid())
        return false;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == getgid();
}

bool vx_dir_safe_for_reading(const std::string &dir)
{
    struct stat st;
    if (dir.empty() || stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || !settings_owner_trusted(st.st_uid))
        return false;
    if (st.st_mode & S_ISVTX)
        return true;
    if (st.st_mode & S_IWOTH)
        return false;
    return !(st.st_mode & S_IWGRP) || st.st_gid == getgid();
}

FILE *vx_open_settings_file(const std::string &path, bool *refused)
{
    if (refused)
        *refused = false;
    struct stat st;
    if (path.empty() || lstat(path.c_str(), &st) != 0)
        return nullptr;
    // A link is followed only when it is of a trusted owner: one another
    // account planted is refused, wherever it leads.
    if (!vx_dir_safe_for_reading(dir_of(path)) || (S_ISLNK(st.st_mode) && !settings_owner_trusted(st.st_uid))) {
        if (refused)
            *refused = true;
        return nullptr;
    }
    return open_trusted_settings_file(path.c_str(), refused);
}

bool vx_file_replaceable(const std::string &path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return errno == ENOENT;
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

bool vx_path_of_another(const std::string &path)
{
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && (S_ISLNK(st.st_mode) || st.st_uid != geteuid());
}

VxWriteResult vx_write_settings_file(const std::string &path, mode_t mode, const std::function<bool(FILE *)> &write)
{
    struct stat st;
    if (lstat(dir_of(path).c_str(), &st) != 0)
        return VxWriteResult::FAILED;
    if (!vx_dir_safe_for_writing(dir_of(path)))
        return VxWriteResult::DIR_NOT_OWN;
    if (!vx_file_replaceable(path))
        return VxWriteResult::FILE_NOT_OWN;
    // Then as every file the user names: the new text written into a new
    // file through its descriptor and put in place only when whole (the
    // older file, its mode, group, links and access list kept), never
    // through another account's link.
    VxUserFile f;
    switch (vx_user_file_begin(path, &f)) {
    case VxUserFileResult::WRITTEN: break;
    case VxUserFileResult::FAILED:
    case VxUserFileResult::CHANGED:
    case VxUserFileResult::REPLACED: return VxWriteResult::FAILED;
    default: return VxWriteResult::FILE_NOT_OWN;
    }
    const int fd = fcntl(f.fd, F_DUPFD_CLOEXEC, 3);
    FILE *out = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (!out) {
        if (fd >= 0)
            close(fd);
        return VxWriteResult::FAILED;
    }
    errno = 0;
    bool ok = write(out);
    ok = fflush(out) == 0 && !ferror(out) && ok;
    int why = errno;
    ok = fclose(out) == 0 && ok;
    if (!ok) {
        // The new file goes; errno tells why (a full disk, a file-size limit).
        why = why ? why : errno ? errno : EIO;
        vx_user_file_abandon(f);
        errno = why;
        return VxWriteResult::FAILED;
    }
    // A file made new gets `mode` less the umask, as open(2) would give it.
    f.new_mode = mode;
    switch (vx_user_file_commit(f)) {
    case VxUserFileResult::WRITTEN: return VxWriteResult::WRITTEN;
    case VxUserFileResult::LINK_NOT_OWN:
    case VxUserFileResult::LINK_BROKEN:
    case VxUserFileResult::NOT_A_FILE:
    case VxUserFileResult::FILE_NOT_OWN: return VxWriteResult::FILE_NOT_OWN;
    default: return VxWriteResult::FAILED;
    }
}

// ---- what a signal leaves ----------------------------------------------------------

namespace {

// The new files made and not yet let go, each by its folder, its name
// there and its descriptor (the VxUserFile's own, open while listed): what
// a signal that ends the process removes.  A slot is filled before it is
// marked LISTED and marked FREE before its descriptors close, so that a
// handler that reads it at any moment finds them open.
enum : int { FREE, FILLING, LISTED };
struct Unfinished {
    std::atomic<int> state{FREE};
    pid_t pid = 0;  // whose: a child forked meanwhile removes none of its parent's
    int dir = -1, fd = -1;
    char leaf[NAME_MAX + 1] = "";
};
constexpr int UNFINISHED_MAX = 64;
Unfinished unfinished[UNFINISHED_MAX];

// While any new file is made: SIGXFSZ ignored (as it was before, once the
// last is let go), and the ending signals found at their default removing
// the new files before they end the process.
std::mutex guard_mutex;
int guarded_files = 0;
struct sigaction size_signal_before {};
volatile sig_atomic_t size_signal_held = 0;
constexpr int ENDING[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool ending_caught[std::size(ENDING)] = {};

void end_by_signal(int sig)
{
    vx_user_files_remove_unfinished();
    // SA_RESETHAND has put the default back: the signal, held while this
    // runs, ends the process as soon as it returns.
    raise(sig);
}

// Before the new file is made.
void guard(VxUserFile &f)
{
    if (f.guarded)
        return;
    {
        std::lock_guard<std::mutex> lock(guard_mutex);
        if (guarded_files++ == 0) {
            struct sigaction ignore {};
            ignore.sa_handler = SIG_IGN;
            sigemptyset(&ignore.sa_mask);
            sigaction(SIGXFSZ, &ignore, &size_signal_before);
            size_signal_held = !(size_signal_before.sa_flags & SA_SIGINFO) && size_signal_before.sa_handler == SIG_DFL;
            struct sigaction clean {};
            clean.sa_handler = end_by_signal;
            sigemptyset(&clean.sa_mask);
            for (int sig : ENDING)
                sigaddset(&clean.sa_mask, sig);
            clean.sa_flags = SA_RESETHAND;
            for (size_t i = 0; i < std::size(ENDING); i++) {
                struct sigaction now {};
                ending_caught[i] = sigaction(ENDING[i], nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
                                   now.sa_handler == SIG_DFL && sigaction(ENDING[i], &clean, nullptr) == 0;
            }
        }
    }
    f.guarded = true;
    f.slot = -1;
}

// Once it is made: on the list.
void list_unfinished(VxUserFile &f)
{
    if (f.temp_leaf.size() > NAME_MAX)
        return;
    for (int i = 0; i < UNFINISHED_MAX; i++) {
        int expected = FREE;
        if (!unfinished[i].state.compare_exchange_strong(expected, FILLING))
            continue;
        Unfinished &u = unfinished[i];
        u.pid = getpid();
        u.dir = f.temp_dir;
        u.fd = f.fd;
        memcpy(u.leaf, f.temp_leaf.c_str(), f.temp_leaf.size() + 1);
        u.state.store(LISTED);
        f.slot = i;
        return;
    }
}

// The new file let go (removed, or put in place): off the list, and the
// signals given back as they were when it was the last.  Before its
// descriptors close.
void unguard(VxUserFile &f)
{
    if (!f.guarded)
        return;
    if (f.slot >= 0)
        unfinished[f.slot].state.store(FREE);
    f.slot = -1;
    f.guarded = false;
    std::lock_guard<std::mutex> lock(guard_mutex);
    if (--guarded_files > 0)
        return;
    // Each given back unless another handler was put there meanwhile.
    struct sigaction now {};
    size_signal_held = 0;
    if (sigaction(SIGXFSZ, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) && now.sa_handler == SIG_IGN)
        sigaction(SIGXFSZ, &size_signal_before, nullptr);
    for (size_t i = 0; i < std::size(ENDING); i++) {
        if (!ending_caught[i])
            continue;
        ending_caught[i] = false;
        if (sigaction(ENDING[i], nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
            now.sa_handler == end_by_signal)
            signal(ENDING[i], SIG_DFL);
    }
}

}  // namespace

bool vx_user_files_hold_size_signal() { return size_signal_held != 0; }

void vx_user_files_remove_unfinished()
{
    const int saved = errno;
    const pid_t me = getpid();
    for (Unfinished &u : unfinished) {
        if (u.state.load() != LISTED || u.pid != me)
            continue;
        struct stat made {}, there {};
        if (fstat(u.fd, &made) == 0 && fstatat(u.dir, u.leaf, &there, AT_SYMLINK_NOFOLLOW) == 0 &&
            made.st_dev == there.st_dev && made.st_ino == there.st_ino)
            unlinkat(u.dir, u.leaf, 0);
    }
    errno = saved;
}

// ---- files the user names ------------------------------------------------------------

std::function<void(VxUserFileStage, const VxUserFile &)> vx_user_file_hook;

namespace {

void let_go(int &fd)
{
    if (fd >= 0)
        close(fd);
    fd = -1;
}

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// What stands under `name` in the folder `dir`, not followed: false when
// nothing does (or it cannot be seen).
bool look(int dir, const std::string &name, struct stat *st)
{
    return dir >= 0 && fstatat(dir, name.c_str(), st, AT_SYMLINK_NOFOLLOW) == 0;
}

// Links are followed when the user or root made them.
bool link_trusted(uid_t owner) { return owner == geteuid() || owner == 0; }

std::string joined(const std::string &dir, const std::string &name)
{
    return dir.empty() ? name : dir == "/" ? "/" + name : dir + "/" + name;
}

// The path of the folder above `dir`, as text.
std::string above(const std::string &dir)
{
    if (dir == "/")
        return dir;
    const size_t slash = dir.rfind('/');
    if (dir.empty() || dir == ".." || (slash != std::string::npos && dir.substr(slash + 1) == ".."))
        return joined(dir, "..");
    return slash == std::string::npos ? "" : slash == 0 ? "/" : dir.substr(0, slash);
}

// On the names still to be followed, after a name the text ended with
// "/": that name must be a folder, as the system would have it.  No name
// holds a "/", so it is none.
const char *const FOLDER_ASKED = "/";

// The names of `text` put on `todo` so that its first is taken first
// (from the back); "" and "." are none.  A text with a "/" after its last
// name ("g.ps/", "g.ps/.") has FOLDER_ASKED after that name.
void push_names(const std::string &text, std::vector<std::string> *todo)
{
    std::vector<std::string> names;
    size_t last_end = 0;
    for (size_t at = 0; at <= text.size();) {
        size_t slash = text.find('/', at);
        if (slash == std::string::npos)
            slash = text.size();
        std::string name = text.substr(at, slash - at);
        if (!name.empty() && name != ".") {
            names.push_back(std::move(name));
            last_end = slash;
        }
        at = slash + 1;
    }
    if (!names.empty() && last_end < text.size())
        names.emplace_back(FOLDER_ASKED);
    todo->insert(todo->end(), names.rbegin(), names.rend());
}

// Whether all that is left to follow asks only for folders.
bool only_folders_asked(const std::vector<std::string> &todo)
{
    return std::all_of(todo.begin(), todo.end(), [](const std::string &n) { return n == FOLDER_ASKED; });
}

// Where a path leads, followed name by name through folders held open, so
// that no link is followed unseen: the folder of its last name (held, an
// O_PATH descriptor) and that name.
struct Reached {
    int dir = -1;
    std::string dir_path;  // that folder's path, as reached
    std::string leaf;
    std::string link;  // the link refused, or the last one followed
    uid_t owner = static_cast<uid_t>(-1);
};

// Follows `path`: every link on the way must be the user's or root's
// (LINK_NOT_OWN else); a link at the name that leads nowhere is
// LINK_BROKEN; a last name that does not exist is reached all the same
// (a new file).  FAILED with errno when a folder on the way is missing or
// cannot be searched.
VxUserFileResult reach(const std::string &path, Reached *r)
{
    std::vector<std::string> todo;
    push_names(path, &todo);
    int cur = open(path[0] == '/' ? "/" : ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (cur < 0)
        return VxUserFileResult::FAILED;
    std::string cur_path = path[0] == '/' ? "/" : "";
    int links = 0;
    bool at_name = false;  // what is left came from the link that stood at the name
    auto failed = [&](VxUserFileResult why, int error) {
        let_go(cur);
        errno = error;
        return why;
    };
    auto broken = [&](int error) {
        return failed(at_name ? VxUserFileResult::LINK_BROKEN : VxUserFileResult::FAILED, error);
    };
    while (!todo.empty()) {
        const std::string name = todo.back();
        todo.pop_back();
        if (name == FOLDER_ASKED)
            continue;  // the name before it was a folder
        const bool last = todo.empty();
        // A name followed by "/" and nothing else: the system makes no
        // file under it ("Is a directory") and writes none through it when
        // it is one ("Not a directory").
        const bool folder_asked = !last && only_folders_asked(todo);
        const int fd = openat(cur, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat st {};
        if (fd < 0 || fstat(fd, &st) != 0) {
            const int why = errno;
            if (fd >= 0)
                close(fd);
            if (why == ENOENT && last && !at_name) {
                r->dir = cur;
                r->dir_path = cur_path;
                r->leaf = name;
                return VxUserFileResult::WRITTEN;
            }
            if (why == ENOENT && folder_asked && !at_name)
                return failed(VxUserFileResult::FAILED, EISDIR);
            return broken(why);
        }
        const std::string here = joined(cur_path, name);
        if (S_ISLNK(st.st_mode)) {
            r->link = here;
            r->owner = st.st_uid;
            char to[PATH_MAX];
            const ssize_t n = link_trusted(st.st_uid) ? readlinkat(fd, "", to, sizeof to) : -1;
            const int why = errno;
            close(fd);
            if (!link_trusted(st.st_uid))
                return failed(VxUserFileResult::LINK_NOT_OWN, EPERM);
            at_name = at_name || last;
            if (n <= 0 || static_cast<size_t>(n) >= sizeof to)
                return broken(n < 0 ? why : n == 0 ? ENOENT : ENAMETOOLONG);
            if (++links > 40)
                return broken(ELOOP);
            const std::string text(to, static_cast<size_t>(n));
            if (text[0] == '/') {
                let_go(cur);
                cur = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
                cur_path.assign(1, '/');
                if (cur < 0)
                    return broken(errno);
            }
            push_names(text, &todo);
            continue;
        }
        if (last) {
            close(fd);
            r->dir = cur;
            r->dir_path = cur_path;
            r->leaf = name;
            return VxUserFileResult::WRITTEN;
        }
        if (!S_ISDIR(st.st_mode)) {
            close(fd);
            return folder_asked ? failed(VxUserFileResult::FAILED, ENOTDIR) : broken(ENOTDIR);
        }
        let_go(cur);
        cur = fd;
        cur_path = name == ".." ? above(cur_path) : here;
    }
    // The path names a folder ("/", ".", a link to one): its own "." is
    // the last name, which is no file.
    r->dir = cur;
    r->dir_path = cur_path;
    r->leaf.assign(1, '.');
    return VxUserFileResult::WRITTEN;
}

// A shared folder, where other accounts may put files or take them away:
// its group or others may write it, or it has the sticky bit.
bool shared_folder(int dir)
{
    struct stat st;
    return fstat(dir, &st) != 0 || (st.st_mode & (S_IWGRP | S_IWOTH | S_ISVTX)) != 0;
}

std::string temporary_folder()
{
    const char *tmp = getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

// `size` bytes of the system's randomness: false with errno when it has
// none to give.
bool system_random(unsigned char *to, size_t size)
{
    for (size_t got = 0; got < size;) {
        const ssize_t n = getrandom(to + got, size - got, 0);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        got += static_cast<size_t>(n);
    }
    return true;
}

// A new, empty file of our own in `dir` named ".vxXXXXXX" and `suffix`
// (O_EXCL, mode 0600): its descriptor, -1 with errno.
int make_new_file(int dir, const std::string &suffix, std::string *name)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    if (suffix.find('/') != std::string::npos) {
        errno = EINVAL;
        return -1;
    }
    // The names come from the system's randomness, different in every
    // process: names another account could foresee, it could take first.
    unsigned char random[6 * 100];
    if (!system_random(random, sizeof random))
        return -1;
    for (int attempt = 0; attempt < 100; attempt++) {
        *name = ".vx";
        for (int i = 0; i < 6; i++)
            *name += letters[random[attempt * 6 + i] % (sizeof letters - 1)];
        *name += suffix;
        const int fd = openat(dir, name->c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            fchmod(fd, 0600);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
    }
    errno = EEXIST;
    return -1;
}

// The folder `dir` synced, so that a rename in it lasts.
void sync_folder(int dir)
{
    const int fd = openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

// The extended attributes' names of `fd` (none where the file system has
// none); false when they cannot be read.
bool attribute_names(int fd, std::vector<std::string> *names)
{
    names->clear();
    for (int attempt = 0; attempt < 8; attempt++) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP || errno == ENOSYS;
        std::string list(static_cast<size_t>(size), '\0');
        const ssize_t got = size ? flistxattr(fd, list.data(), list.size()) : 0;
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0)
            return false;
        for (size_t at = 0; at < static_cast<size_t>(got);) {
            const size_t end = list.find('\0', at);
            if (end == std::string::npos || end == at)
                break;
            names->push_back(list.substr(at, end - at));
            at = end + 1;
        }
        return true;
    }
    return false;
}

// The value of the attribute `name` of `fd`: false with errno when it has
// none or it cannot be read.
bool attribute(int fd, const std::string &name, std::string *value)
{
    for (int attempt = 0; attempt < 8; attempt++) {
        const ssize_t size = fgetxattr(fd, name.c_str(), nullptr, 0);
        if (size < 0)
            return false;
        value->assign(static_cast<size_t>(size), '\0');
        const ssize_t got = size ? fgetxattr(fd, name.c_str(), value->data(), value->size()) : 0;
        if (got >= 0) {
            value->resize(static_cast<size_t>(got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

// Gives the file `to` the extended attributes of `from`, its access-control
// list among them, and no others (not the list it took from its folder's
// default): false when one cannot be read, given or taken away.  One the
// new file has already (a security label) is left as it is.
bool copy_attributes(int from, int to)
{
    std::vector<std::string> theirs, ours;
    if (!attribute_names(from, &theirs) || !attribute_names(to, &ours))
        return false;
    for (const std::string &name : theirs) {
        std::string value, now;
        if (!attribute(from, name, &value)) {
            if (errno == ENODATA)
                continue;  // gone meanwhile
            return false;
        }
        if (attribute(to, name, &now) && now == value)
            continue;
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    for (const std::string &name : ours)
        if (std::find(theirs.begin(), theirs.end(), name) == theirs.end() && fremovexattr(to, name.c_str()) != 0 &&
            errno != ENODATA)
            return false;
    return true;
}

// Copies the `size` bytes of `in` into the file held: its room taken
// first, so that a full disk leaves it as it was, then written from its
// start, cut to the new length and synced.
VxUserFileResult copy_into(const VxUserFile &f, off_t size)
{
    struct stat st;
    if (fstat(f.held, &st) != 0)
        return VxUserFileResult::FAILED;
    if (size > st.st_size && fallocate(f.held, 0, 0, size) != 0 && errno != EOPNOTSUPP && errno != ENOSYS)
        return VxUserFileResult::FAILED;
    bool ok = true;
    char block[65536];
    for (off_t at = 0; ok && at < size;) {
        const ssize_t n = pread(f.fd, block, sizeof block, at);
        ok = n > 0;
        for (ssize_t done = 0; ok && done < n;) {
            const ssize_t w = pwrite(f.held, block + done, static_cast<size_t>(n - done), at + done);
            ok = w > 0;
            done += ok ? w : 0;
        }
        at += ok ? n : 0;
    }
    ok = ok && ftruncate(f.held, size) == 0 && fsync(f.held) == 0;
    if (!ok && errno == 0)
        errno = EIO;
    return ok ? VxUserFileResult::WRITTEN : VxUserFileResult::FAILED;
}

// Whether the name still leads, through the same links, to the folder
// looked at, and there to the file held (to none, for a new file).
bool still_there(const VxUserFile &f)
{
    Reached r;
    const VxUserFileResult reached = reach(f.path, &r);
    struct stat a {}, b {};
    const bool same = reached == VxUserFileResult::WRITTEN && r.leaf == f.leaf && fstat(r.dir, &a) == 0 &&
                      fstat(f.dir, &b) == 0 && same_file(a, b);
    if (r.dir >= 0)
        close(r.dir);
    if (!same)
        return false;
    struct stat now {};
    if (f.way == VxUserFileWay::NEW)
        return !look(f.dir, f.leaf, &now) && errno == ENOENT;
    struct stat held {};
    return look(f.dir, f.leaf, &now) && fstat(f.held, &held) == 0 && same_file(now, held) && held.st_nlink > 0;
}

// The new text copied into the file held, then the name looked at once
// more, as after an exchange: a file put under it during the copy keeps
// it (the text went into the file held, which the name no longer leads
// to), and that is told.
VxUserFileResult copy_in(const VxUserFile &f, off_t size)
{
    const VxUserFileResult r = copy_into(f, size);
    if (r == VxUserFileResult::WRITTEN && !still_there(f)) {
        errno = EEXIST;
        return VxUserFileResult::CHANGED;
    }
    return r;
}

// What stands under the new file's name, when it is no longer the new
// file: REPLACED, its owner kept (-1 when nothing stands there).
VxUserFileResult replaced(VxUserFile &f, int dir, const std::string &name)
{
    struct stat now {};
    f.owner = look(dir, name, &now) ? now.st_uid : static_cast<uid_t>(-1);
    errno = EEXIST;
    return VxUserFileResult::REPLACED;
}

void at_stage(VxUserFileStage stage, const VxUserFile &f)
{
    if (vx_user_file_hook)
        vx_user_file_hook(stage, f);
}

// A new file takes the name, never over one that came meanwhile.
VxUserFileResult place_new(VxUserFile &f, const struct stat &ts)
{
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(f.fd, f.new_mode & 07777 & ~mask) != 0 || fsync(f.fd) != 0)
        return VxUserFileResult::FAILED;
    at_stage(VxUserFileStage::PLACING, f);
    bool linked = false;
    if (renameat2(f.temp_dir, f.temp_leaf.c_str(), f.dir, f.leaf.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EEXIST)
            return VxUserFileResult::CHANGED;
        if (errno == ENOENT)
            return replaced(f, f.temp_dir, f.temp_leaf);
        if (errno != EINVAL && errno != ENOSYS)
            return VxUserFileResult::FAILED;
        // A file system without that rename: a second link, which is no
        // more made over a file than that rename is.
        if (linkat(f.temp_dir, f.temp_leaf.c_str(), f.dir, f.leaf.c_str(), 0) != 0)
            return errno == EEXIST ? VxUserFileResult::CHANGED : VxUserFileResult::FAILED;
        linked = true;
    }
    // What took the name is the new file, unless another account put
    // something else under the new file's name at the last moment: that
    // is taken away from the name again.
    struct stat now {};
    if (!look(f.dir, f.leaf, &now) || !same_file(now, ts)) {
        const uid_t who = now.st_uid;
        if (linked || renameat2(f.dir, f.leaf.c_str(), f.temp_dir, f.temp_leaf.c_str(), RENAME_NOREPLACE) != 0)
            unlinkat(f.dir, f.leaf.c_str(), 0);
        f.owner = who;
        errno = EEXIST;
        return VxUserFileResult::REPLACED;
    }
    if (linked)
        unlinkat(f.temp_dir, f.temp_leaf.c_str(), 0);
    sync_folder(f.dir);
    return VxUserFileResult::WRITTEN;
}

// The user's own file, with one link, exchanged for the new one, which has
// its mode, group and attributes; copied into where those cannot be given
// or the file system cannot exchange two names.
VxUserFileResult place_over(VxUserFile &f, const struct stat &ts)
{
    struct stat held {};
    if (fstat(f.held, &held) != 0)
        return VxUserFileResult::FAILED;
    const bool copy = held.st_nlink != 1 || (ts.st_gid != f.gid && fchown(f.fd, static_cast<uid_t>(-1), f.gid) != 0) ||
                      !copy_attributes(f.held, f.fd);
    if (copy) {
        at_stage(VxUserFileStage::PLACING, f);
        return copy_in(f, ts.st_size);
    }
    if (fchmod(f.fd, f.mode) != 0 || fsync(f.fd) != 0)
        return VxUserFileResult::FAILED;
    at_stage(VxUserFileStage::PLACING, f);
    if (renameat2(f.temp_dir, f.temp_leaf.c_str(), f.dir, f.leaf.c_str(), RENAME_EXCHANGE) != 0) {
        if (errno == ENOENT)
            return look(f.dir, f.leaf, &held) ? replaced(f, f.temp_dir, f.temp_leaf) : VxUserFileResult::CHANGED;
        return errno == EINVAL || errno == ENOSYS ? copy_in(f, ts.st_size) : VxUserFileResult::FAILED;
    }
    struct stat now {};
    if (!look(f.dir, f.leaf, &now) || !same_file(now, ts)) {
        // Another account's file took the new file's name at the last
        // moment: the two are exchanged back.
        const uid_t who = now.st_uid;
        renameat2(f.dir, f.leaf.c_str(), f.temp_dir, f.temp_leaf.c_str(), RENAME_EXCHANGE);
        f.owner = who;
        errno = EEXIST;
        return VxUserFileResult::REPLACED;
    }
    // What came off the name must be the file held from the start: one
    // put under the name after the last look (by another account, in a
    // folder others may write) is given its name back and the new file
    // taken away again, never left hidden under the new file's name.
    if (look(f.temp_dir, f.temp_leaf, &now) && !same_file(now, held)) {
        renameat2(f.dir, f.leaf.c_str(), f.temp_dir, f.temp_leaf.c_str(), RENAME_EXCHANGE);
        errno = EEXIST;
        return VxUserFileResult::CHANGED;
    }
    // The older file now stands under the new file's name: it goes.
    if (look(f.temp_dir, f.temp_leaf, &now) && same_file(now, held))
        unlinkat(f.temp_dir, f.temp_leaf.c_str(), 0);
    sync_folder(f.dir);
    return VxUserFileResult::WRITTEN;
}

}  // namespace

VxUserFile::~VxUserFile() { vx_user_file_abandon(*this); }

VxUserFileResult vx_user_file_begin(const std::string &path, VxUserFile *file, const std::string &suffix)
{
    VxUserFile &f = *file;
    vx_user_file_abandon(f);
    f.path = f.target = path;
    f.link.clear();
    f.owner = static_cast<uid_t>(-1);
    f.way = VxUserFileWay::NEW;
    f.dev = 0;
    f.ino = 0;
    f.mode = 0;
    f.gid = 0;
    f.new_mode = 0666;
    if (path.empty()) {
        errno = ENOENT;
        return VxUserFileResult::FAILED;
    }
    // A link is the user's word for where the file is, when the user (or
    // root) made it; one another account planted, at the name or on the
    // way, is not followed.
    Reached r;
    const VxUserFileResult reached = reach(path, &r);
    f.link = r.link;
    f.owner = r.owner;
    if (reached != VxUserFileResult::WRITTEN)
        return reached;
    f.dir = r.dir;
    f.leaf = r.leaf;
    f.target = joined(r.dir_path, r.leaf);
    auto refused = [&](VxUserFileResult why, int error) {
        vx_user_file_abandon(f);
        errno = error;
        return why;
    };
    const bool dir_writable = faccessat(f.dir, ".", W_OK | X_OK, AT_EACCESS) == 0;
    const int dir_error = errno;
    const int seen = openat(f.dir, f.leaf.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat st {};
    if (seen < 0 && errno != ENOENT)
        return refused(VxUserFileResult::FAILED, errno);
    if (seen >= 0) {
        const bool looked = fstat(seen, &st) == 0;
        const int why = errno;
        close(seen);
        if (!looked)
            return refused(VxUserFileResult::FAILED, why);
        // A link that came since the name was followed.
        if (S_ISLNK(st.st_mode))
            return refused(VxUserFileResult::CHANGED, ELOOP);
        if (!S_ISREG(st.st_mode))
            return refused(VxUserFileResult::NOT_A_FILE, S_ISDIR(st.st_mode) ? EISDIR : EINVAL);
        // Another account's file in a shared folder may have been put
        // there for the user to write into; elsewhere it is the user's to
        // write when its mode says so.
        if (st.st_uid != geteuid() && shared_folder(f.dir))
            return refused(VxUserFileResult::FILE_NOT_OWN, EPERM);
        // Held open from now on: what is written into, or replaced, is
        // this file, whose number no other can take while it is held.
        f.held = openat(f.dir, f.leaf.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        struct stat hs {};
        if (f.held < 0 || fstat(f.held, &hs) != 0)
            return refused(errno == ELOOP ? VxUserFileResult::CHANGED : VxUserFileResult::FAILED, errno);
        if (!same_file(hs, st) || !S_ISREG(hs.st_mode))
            return refused(VxUserFileResult::CHANGED, EEXIST);
        st = hs;
        f.dev = st.st_dev;
        f.ino = st.st_ino;
        f.mode = st.st_mode & 07777;
        f.gid = st.st_gid;
        f.way = st.st_uid == geteuid() && st.st_nlink == 1 && dir_writable ? VxUserFileWay::REPLACE
                                                                          : VxUserFileWay::IN_PLACE;
    } else if (!dir_writable) {
        return refused(VxUserFileResult::FAILED, dir_error);
    }
    // The new file: beside the file, or in the temporary folder when its
    // own cannot be written (then only copied from).
    std::string temp_folder = r.dir_path;
    if (dir_writable) {
        f.temp_dir = fcntl(f.dir, F_DUPFD_CLOEXEC, 3);
    } else {
        temp_folder = temporary_folder();
        f.temp_dir = open(temp_folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    }
    if (f.temp_dir < 0)
        return refused(VxUserFileResult::FAILED, errno);
    guard(f);
    f.fd = make_new_file(f.temp_dir, suffix, &f.temp_leaf);
    if (f.fd < 0) {
        f.temp_leaf.clear();
        return refused(VxUserFileResult::FAILED, errno);
    }
    f.temp = joined(temp_folder, f.temp_leaf);
    list_unfinished(f);
    at_stage(VxUserFileStage::MADE, f);
    return VxUserFileResult::WRITTEN;
}

VxUserFileResult vx_user_file_commit(VxUserFile &f)
{
    if (f.fd < 0) {
        errno = ENOENT;
        return VxUserFileResult::FAILED;
    }
    VxUserFileResult r = VxUserFileResult::FAILED;
    struct stat ts {}, now {};
    errno = 0;
    if (fstat(f.fd, &ts) != 0) {
        r = VxUserFileResult::FAILED;
    } else if (f.way != VxUserFileWay::IN_PLACE && (!look(f.temp_dir, f.temp_leaf, &now) || !same_file(now, ts))) {
        // The new file's name no longer holds the file made: whatever
        // stands there now is not written, moved or removed.
        r = replaced(f, f.temp_dir, f.temp_leaf);
    } else if (!still_there(f)) {
        errno = EEXIST;
        r = VxUserFileResult::CHANGED;
    } else if (f.way == VxUserFileWay::IN_PLACE) {
        at_stage(VxUserFileStage::PLACING, f);
        r = copy_in(f, ts.st_size);
    } else if (f.way == VxUserFileWay::NEW) {
        r = place_new(f, ts);
    } else {
        r = place_over(f, ts);
    }
    const int why = errno ? errno : EIO;
    vx_user_file_abandon(f);
    errno = why;
    return r;
}

void vx_user_file_abandon(VxUserFile &f)
{
    struct stat ts {}, now {};
    if (f.fd >= 0 && !f.temp_leaf.empty() && fstat(f.fd, &ts) == 0 && look(f.temp_dir, f.temp_leaf, &now) &&
        same_file(ts, now))
        unlinkat(f.temp_dir, f.temp_leaf.c_str(), 0);
    unguard(f);
    let_go(f.fd);
    let_go(f.held);
    let_go(f.temp_dir);
    let_go(f.dir);
    f.temp.clear();
    f.temp_leaf.clear();
}
