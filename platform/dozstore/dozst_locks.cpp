// The locks that hold across processes: the database list's turn, and a
// database's open and forced locks, taken as record locks and, for the
// interpreters of the build before, which knew only flock(), as flocks too.

#include "dozst_int.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace dozstore {

namespace {

// 0, or the errno of a flock() tried without waiting.
int flock_now(int fd, int how)
{
    for (;;) {
        if (::flock(fd, how | LOCK_NB) == 0)
            return 0;
        if (errno != EINTR)
            return errno;
    }
}

bool try_record(int fd, short type)
{
    struct flock l {};
    l.l_type = type;
    l.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &l) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Whether any of the process's ids (real, effective, saved, file system)
// is one of `ids`; false for a process that is not to be looked at.
bool process_has_id(long pid, const uid_t *ids, size_t n)
{
    if (pid <= 0)
        return false;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%ld/status", pid);
    FILE *f = std::fopen(path, "re");
    if (!f)
        return false;
    char line[256];
    bool has = false;
    while (std::fgets(line, sizeof line, f)) {
        if (std::strncmp(line, "Uid:", 4) != 0)
            continue;
        char *at = line + 4;
        for (int i = 0; i < 4; i++) {
            char *end = nullptr;
            const unsigned long id = std::strtoul(at, &end, 10);
            if (end == at)
                break;
            at = end;
            has = has || std::find(ids, ids + n, static_cast<uid_t>(id)) != ids + n;
        }
        break;
    }
    std::fclose(f);
    return has;
}

}  // namespace

LockWait flock_within(int fd, int how, std::chrono::milliseconds most)
{
    const auto give_up = std::chrono::steady_clock::now() + most;
    auto nap = std::chrono::milliseconds(1);
    for (;;) {
        const int err = flock_now(fd, how);
        if (err == 0)
            return LockWait::TAKEN;
        if (err != EWOULDBLOCK)
            return LockWait::FAILED;
        const auto now = std::chrono::steady_clock::now();
        if (now >= give_up)
            return LockWait::HELD;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(nap, give_up - now));
        nap = std::min(nap * 2, std::chrono::milliseconds(20));
    }
}

int open_lock_file(const std::string &path)
{
    // A lock file is the program's own, never one a user names: in the
    // server directory or a database's folder, which only their owner may
    // write; nothing is written into it.  A link planted in a shared
    // server directory is not followed.
    return ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

int database_lock_file(const std::string &dir, const char *name)
{
    Fd fd(open_lock_file(dir + "/" + name));
    struct stat lock, file;
    if (fd.fd >= 0 && ::fstat(fd.fd, &lock) == 0 && lock.st_uid == ::geteuid() &&
        ::stat((dir + "/" + DB_FILE).c_str(), &file) == 0) {
        const mode_t want = 0600 | (file.st_mode & 0044);
        if ((lock.st_mode & 07777) != want)
            (void)::fchmod(fd.fd, want);  // a mode that stays only keeps others out
    }
    return fd.release();
}

bool flock_held_by_interpreter(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return true;
    FILE *f = std::fopen("/proc/locks", "re");
    if (!f)
        return true;  // who holds it cannot be told: taken as an interpreter
    uid_t real = 0, effective = 0, saved = 0;
    ::getresuid(&real, &effective, &saved);
    const uid_t ours[] = {0, st.st_uid, effective, saved};
    char line[256];
    bool held = false;
    while (!held && std::fgets(line, sizeof line, f)) {
        // "1: FLOCK  ADVISORY  WRITE <pid> <major>:<minor>:<inode> 0 EOF";
        // a waiter's line has "->" after the number, and holds nothing.
        char kind[16] = "", arrow[4] = "";
        long pid = 0;
        char where[64] = "";
        if (std::sscanf(line, "%*d: %3s", arrow) == 1 && std::strcmp(arrow, "->") == 0)
            continue;
        if (std::sscanf(line, "%*d: %15s %*s %*s %ld %63s", kind, &pid, where) != 3 ||
            std::strcmp(kind, "FLOCK") != 0)
            continue;
        const char *ino = std::strrchr(where, ':');
        if (!ino || std::strtoull(ino + 1, nullptr, 10) != static_cast<unsigned long long>(st.st_ino))
            continue;
        // This process's own connections see each other by their record locks.
        held = pid != ::getpid() && process_has_id(pid, ours, sizeof ours / sizeof ours[0]);
    }
    std::fclose(f);
    return held;
}

bool try_lock(int fd, short type, short was)
{
    auto flock_of = [](short t) { return t == F_WRLCK ? LOCK_EX : LOCK_SH; };
    if (type == F_UNLCK) {
        try_record(fd, F_UNLCK);
        ::flock(fd, LOCK_UN);
        return true;
    }
    if (!try_record(fd, type))
        return false;  // a record lock that could not be had leaves the one held as it was
    const int err = flock_now(fd, flock_of(type));
    if (err == 0)
        return true;
    // A flock() that could not be changed has let go of the one held
    // before (flock(2)): that one is taken again, whatever follows.
    if (was != F_UNLCK)
        flock_now(fd, flock_of(was));
    if (err != EWOULDBLOCK || !flock_held_by_interpreter(fd))
        return true;  // another account's flock(): no interpreter's, and it keeps nobody out
    try_record(fd, was);
    return false;
}

bool probe_shared(const std::string &path)
{
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0)
        return true;
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    if (::fcntl(fd.fd, F_OFD_GETLK, &l) != 0 ? !try_record(fd.fd, F_RDLCK) : l.l_type != F_UNLCK)
        return false;
    // The flock() taken here goes with the descriptor.
    const int err = flock_now(fd.fd, LOCK_SH);
    return err != EWOULDBLOCK || !flock_held_by_interpreter(fd.fd);
}

}  // namespace dozstore
