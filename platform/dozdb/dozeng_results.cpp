// Result-table prefixes claimed beside a database, and the records of
// each connection's result tables in their lock files.

#include "dozeng_results.h"

#include "dozids.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <optional>
#include <vector>

namespace doz {

namespace {

std::string read_all(int fd)
{
    std::string text;
    char chunk[4096];
    if (lseek(fd, 0, SEEK_SET) < 0)
        return text;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, static_cast<size_t>(n));
    }
    return text;
}

bool write_all(int fd, const std::string &text)
{
    for (size_t at = 0; at < text.size();) {
        ssize_t w = ::write(fd, text.data() + at, text.size() - at);
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            return false;
        at += static_cast<size_t>(w);
    }
    return true;
}

// Sweeps a record: each line naming a table of `prefix` is handed to
// `drop` and kept while the table is still there; a line naming anything
// else is never handed on, and goes.  With `root` not empty the lines are
// "root<TAB>table" (earlier releases): those of other databases are kept
// as they are.  The record is rewritten when anything of it went; whether
// nothing of this database's is left in it.
bool sweep_file(int fd, const std::string &prefix, const std::string &root, const DropResult &drop)
{
    std::string text = read_all(fd), kept;
    bool changed = false, empty = true;
    for (size_t at = 0; at < text.size();) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line.empty())
            continue;
        std::string table = line;
        if (!root.empty()) {
            size_t tab = line.find('\t');
            if (tab == std::string::npos || tab != root.size() || line.compare(0, tab, root) != 0) {
                kept += line + "\n";
                continue;
            }
            table = line.substr(tab + 1);
        }
        if (result_table_of(prefix, table) && !drop(table)) {
            kept += line + "\n";
            empty = false;
        } else {
            changed = true;
        }
    }
    if (changed && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0)
        write_all(fd, kept);
    return empty;
}

// Whether the account `uid` may own the lock files of the folder `dir`
// besides the ids in effect: an interpreter run as root (a test
// installation without set-id bits) shares the server directory with the
// database account, whose own runs made files there; a folder only its
// owner may write holds nobody else's.
bool folder_owner_may(const std::string &dir, uid_t uid)
{
    struct stat d;
    return geteuid() == 0 && stat(dir.c_str(), &d) == 0 && S_ISDIR(d.st_mode) && d.st_uid == uid &&
           !(d.st_mode & (S_IWGRP | S_IWOTH));
}

// Whether an open lock file is to be trusted with a record: a plain file
// of one link, the own account's (the ids in effect; see
// folder_owner_may), that no other account may write; else the reason,
// as an errno value.  Another account's file, even one the client may
// open (0666), may have been planted to name tables it wants dropped, or
// to read the record written into it.
int untrusted(int fd, const std::string &dir)
{
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return EINVAL;
    if ((st.st_uid != geteuid() && !folder_owner_may(dir, st.st_uid)) || (st.st_mode & (S_IWGRP | S_IWOTH)))
        return EPERM;
    if (st.st_nlink != 1)
        return EMLINK;
    return 0;
}

// A lock file of a prefix beside a database: a trusted plain file (see
// untrusted()), never reached through a link; -1 when there is none such,
// with the system's reason in `why`.
int open_prefix_lock(const std::string &path, bool create, std::string &why)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    const size_t slash = path.rfind('/');
    if (const int bad = untrusted(fd, slash == std::string::npos ? "." : path.substr(0, slash + 1))) {
        ::close(fd);
        why = std::strerror(bad);
        return -1;
    }
    return fd;
}

bool try_lock(int fd)
{
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

std::string prefix_of(unsigned n)
{
    char p[8];
    snprintf(p, sizeof p, "RS%02X", n & 0xffu);
    return p;
}

// The number of a prefix "RSxx" (upper-case hex digits), or -1.
int number_of(const std::string &prefix)
{
    if (prefix.size() != 4 || prefix.compare(0, 2, "RS") != 0)
        return -1;
    int n = 0;
    for (size_t i = 2; i < 4; i++) {
        const char c = prefix[i];
        if (c >= '0' && c <= '9')
            n = n * 16 + (c - '0');
        else if (c >= 'A' && c <= 'F')
            n = n * 16 + (c - 'A' + 10);
        else
            return -1;
    }
    return n;
}

}  // namespace

std::string db_result_lock_path(const std::string &dir, const std::string &prefix)
{
    return dir + "/result." + prefix + ".lock";
}

bool result_table_of(const std::string &prefix, const std::string &table)
{
    return number_of(prefix) >= 0 && table.compare(0, prefix.size(), prefix) == 0;
}

std::string claim_db_prefix(const std::string &dir, bool caller, const std::string &wanted, int &fd,
                            std::string &why, const PrefixUsable &usable)
{
    dozids::Scope ids(caller);
    const int first = std::max(number_of(wanted), 0);
    // Why none could be had: the first lock file that could not be made,
    // opened or trusted, or whose prefix could not be used, else the
    // wanted one, held by another.
    std::string failed = db_result_lock_path(dir, prefix_of(static_cast<unsigned>(first))) + ": " +
                         std::strerror(EWOULDBLOCK);
    bool told = false;
    for (unsigned k = 0; k < 256; k++) {
        const std::string prefix = prefix_of(static_cast<unsigned>(first) + k);
        const std::string path = db_result_lock_path(dir, prefix);
        std::string reason;
        int f = open_prefix_lock(path, true, reason);
        if (f < 0) {
            if (!told) {
                failed = path + ": " + reason;
                told = true;
            }
            continue;
        }
        if (!try_lock(f)) {
            ::close(f);
            continue;
        }
        if (usable(prefix, f, reason)) {
            fd = f;
            return prefix;
        }
        ::close(f);  // and its lock: the record stays for a later sweep
        if (!told) {
            failed = path + ": " + reason;
            told = true;
        }
    }
    why = failed;
    return "";
}

void record_db_result(int fd, const std::string &table)
{
    if (fd >= 0 && lseek(fd, 0, SEEK_END) >= 0)
        write_all(fd, table + "\n");
}

bool db_prefix_held(const std::string &dir, bool caller, const std::string &prefix)
{
    dozids::Scope ids(caller);
    // Only its lock is looked at, never its record: any plain file will do.
    int fd = ::open(db_result_lock_path(dir, prefix).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    const bool held = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && !try_lock(fd);
    ::close(fd);  // a lock taken here goes with it
    return held;
}

void sweep_free_results(const std::string &dir, bool caller, const DropResult &drop)
{
    std::vector<std::pair<std::string, int>> free;
    {
        dozids::Scope ids(caller);
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                // "result.RSxx.lock"
                if (n.size() != 16 || n.compare(0, 7, "result.") != 0 || n.compare(11, 5, ".lock") != 0 ||
                    number_of(n.substr(7, 4)) < 0)
                    continue;
                std::string reason;
                int fd = open_prefix_lock(dir + "/" + n, false, reason);
                if (fd < 0)
                    continue;
                // The own lock is held through another descriptor: locking
                // it again through this one fails, so it is passed over.
                if (try_lock(fd))
                    free.emplace_back(n.substr(7, 4), fd);
                else
                    ::close(fd);
            }
            closedir(d);
        }
    }
    for (const auto &[prefix, fd] : free) {
        sweep_file(fd, prefix, "", drop);
        ::close(fd);
    }
}

bool sweep_own_results(int own_fd, const std::string &prefix, const DropResult &drop)
{
    return own_fd < 0 || sweep_file(own_fd, prefix, "", drop);
}

std::string names_that_fit(const std::vector<std::string> &tables, size_t room,
                           const std::function<std::string(size_t rest)> &more)
{
    std::string all;
    for (const std::string &t : tables)
        all += (all.empty() ? "" : " ") + t;
    if (all.size() <= room)
        return all;
    // Not all: the first ones while the count of the others fits after them.
    std::string names;
    for (size_t i = 0; i < tables.size(); i++) {
        const std::string with = names + (names.empty() ? "" : " ") + tables[i];
        if (with.size() + 1 + more(tables.size() - i - 1).size() > room)
            return names + (names.empty() ? "" : " ") + more(tables.size() - i);
        names = with;
    }
    return all;  // not reached: the last one would have fitted with the others
}

std::string result_lock_path(const std::string &server_dir, const std::string &prefix)
{
    return server_dir + "/.result." + prefix + ".lock";
}

void sweep_result_tables(const std::string &server_dir, const std::string &own_prefix, const std::string &root,
                         const DropResult &drop)
{
    std::vector<std::string> prefixes;
    // The lock files are opened as the database user; the tables are
    // dropped with the rights the open database was opened with.
    std::optional<dozids::AsOwner> me(std::in_place);
    if (DIR *d = opendir(server_dir.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            // ".result.RSxx.lock"
            if (n.size() == 17 && n.compare(0, 8, ".result.") == 0 && n.compare(12, 5, ".lock") == 0 &&
                number_of(n.substr(8, 4)) >= 0)
                prefixes.push_back(n.substr(8, 4));
        }
        closedir(d);
    }
    std::vector<std::pair<std::string, int>> files;
    for (const std::string &p : prefixes) {
        std::string reason;
        if (int fd = open_prefix_lock(result_lock_path(server_dir, p), false, reason); fd >= 0)
            files.emplace_back(p, fd);
    }
    me.reset();
    for (const auto &[p, fd] : files) {
        // The own record is ours to change (this process holds its lock
        // through another descriptor); another is free only when its lock is.
        if (p == own_prefix || flock(fd, LOCK_EX | LOCK_NB) == 0)
            sweep_file(fd, p, root, drop);
        ::close(fd);
    }
}

}  // namespace doz
