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

// The lines of a record kept: those of other databases (`root` not
// empty: lines "root<TAB>table"), and tables `drop` could not take away.
// The record is rewritten when anything of it went.
void sweep_file(int fd, const std::string &root, const DropResult &drop)
{
    std::string text = read_all(fd), kept;
    bool changed = false;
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
        if (drop(table))
            changed = true;
        else
            kept += line + "\n";
    }
    if (changed && ftruncate(fd, 0) == 0 && lseek(fd, 0, SEEK_SET) == 0)
        write_all(fd, kept);
}

// A lock file of a prefix beside a database: a plain file, never reached
// through a link; -1 when there is none such.
int open_prefix_lock(const std::string &path, bool create)
{
    int fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        errno = EINVAL;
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

std::string claim_db_prefix(const std::string &dir, bool caller, const std::string &wanted, int &fd,
                            std::string &why)
{
    dozids::Scope ids(caller);
    const int first = std::max(number_of(wanted), 0);
    // Why none could be had: the first lock file that could not be made
    // or opened, else the wanted one, held by another.
    std::string failed = db_result_lock_path(dir, prefix_of(static_cast<unsigned>(first)));
    int reason = EWOULDBLOCK;
    bool told = false;
    for (unsigned k = 0; k < 256; k++) {
        const std::string path = db_result_lock_path(dir, prefix_of(static_cast<unsigned>(first) + k));
        int f = open_prefix_lock(path, true);
        if (f < 0) {
            if (!told) {
                failed = path;
                reason = errno;
                told = true;
            }
            continue;
        }
        if (try_lock(f)) {
            fd = f;
            return prefix_of(static_cast<unsigned>(first) + k);
        }
        ::close(f);
    }
    why = failed + ": " + std::strerror(reason);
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
    int fd = open_prefix_lock(db_result_lock_path(dir, prefix), false);
    if (fd < 0)
        return false;
    const bool held = !try_lock(fd);
    ::close(fd);  // a lock taken here goes with it
    return held;
}

void sweep_db_results(const std::string &dir, bool caller, int own_fd, const DropResult &drop)
{
    if (own_fd >= 0)
        sweep_file(own_fd, "", drop);
    std::vector<int> free;
    {
        dozids::Scope ids(caller);
        if (DIR *d = opendir(dir.c_str())) {
            while (dirent *e = readdir(d)) {
                const std::string n = e->d_name;
                // "result.RSxx.lock"
                if (n.size() != 16 || n.compare(0, 7, "result.") != 0 || n.compare(11, 5, ".lock") != 0 ||
                    number_of(n.substr(7, 4)) < 0)
                    continue;
                int fd = open_prefix_lock(dir + "/" + n, false);
                if (fd < 0)
                    continue;
                // The own lock is held through `own_fd`: locking it again
                // through another descriptor fails, so it is passed over.
                if (try_lock(fd))
                    free.push_back(fd);
                else
                    ::close(fd);
            }
            closedir(d);
        }
    }
    for (int fd : free) {
        sweep_file(fd, "", drop);
        ::close(fd);
    }
}

void sweep_own_results(int own_fd, const DropResult &drop)
{
    if (own_fd >= 0)
        sweep_file(own_fd, "", drop);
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
            if (n.size() == 17 && n.compare(0, 10, ".result.RS") == 0 && n.compare(12, 5, ".lock") == 0)
                prefixes.push_back(n.substr(8, 4));
        }
        closedir(d);
    }
    std::vector<std::pair<std::string, int>> files;
    for (const std::string &p : prefixes)
        if (int fd = ::open(result_lock_path(server_dir, p).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC); fd >= 0)
            files.emplace_back(p, fd);
    me.reset();
    for (const auto &[p, fd] : files) {
        // The own record is ours to change (this process holds its lock
        // through another descriptor); another is free only when its lock is.
        if (p == own_prefix || flock(fd, LOCK_EX | LOCK_NB) == 0)
            sweep_file(fd, root, drop);
        ::close(fd);
    }
}

}  // namespace doz
