// Databases: the registry of the server directory, creating, opening in
// the three modes, dropping and configuring, the locks that hold across
// processes, transactions, users and privileges.

#include "dozst_int.h"

#include "dozids.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>
#include <vector>

namespace dozstore {

namespace {

constexpr const char *REGISTRY = "databases.list";
constexpr const char *REGISTRY_LOCK = "databases.lock";
// How long a call waits for another process's turn at the registry (a
// change of it takes milliseconds).
constexpr auto REGISTRY_WAIT = std::chrono::seconds(10);

std::string sys_error(const std::string &what)
{
    return what + ": " + std::strerror(errno);
}

bool is_dir(const std::string &p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool is_file(const std::string &p)
{
    struct stat st;
    return ::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string resolve(const std::string &server_dir, const std::string &location)
{
    if (!location.empty() && location[0] == '/')
        return location;
    return server_dir + "/" + location;
}

// A database directory a client named outside the server directory: its
// files are opened with the client's own rights (see dozids.h).
bool outside_server(const std::string &server_dir, const std::string &dir)
{
    return !dozids::inside(server_dir, dir) || dir.find("/..") != std::string::npos;
}

Fault check_location(const std::string &location)
{
    if (location.size() > MAX_LOCATION)
        return db_fault(BAD_LOCATION, location);
    for (unsigned char c : location)
        if (std::isspace(c) || std::iscntrl(c))
            return db_fault(BAD_LOCATION, location);
    return {};
}

// The registry: one "NAME<TAB>LOCATION" line per database.
struct Registry {
    Fd lock;
    std::string dir;
    std::vector<std::pair<std::string, std::string>> entries;

    Fault load(const std::string &server_dir, bool exclusive)
    {
        dozids::AsOwner me;  // the server directory's files are the database user's
        dir = server_dir;
        if (!is_dir(server_dir))
            return db_fault(BAD_LOCATION, server_dir);
        const std::string lock_path = server_dir + "/" + REGISTRY_LOCK;
        lock.fd = open_lock_file(lock_path);
        if (lock.fd < 0)
            return filer_fault(FILER_FAILURE, sys_error(server_dir));
        // Waited for at most REGISTRY_WAIT: a process that holds it and is
        // stopped (any user may stop an interpreter of their own during
        // its CREATE DATABASE) would otherwise hold every account's OPEN
        // by name, CONFIGURE and list until it ends.
        switch (flock_within(lock.fd, exclusive ? LOCK_EX : LOCK_SH, REGISTRY_WAIT)) {
        case LockWait::TAKEN:
            break;
        case LockWait::HELD:
            return filer_fault(FILER_LIST_BUSY);
        case LockWait::FAILED:
            return filer_fault(FILER_FAILURE, sys_error(server_dir));
        }
        // No list yet is an empty one; a list that cannot be read is a
        // fault, never taken for one naming no databases.
        const std::string path = server_dir + "/" + REGISTRY;
        Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (fd.fd < 0 && errno != ENOENT)
            return filer_fault(FILER_FAILURE, sys_error(path));
        std::string text;
        char buf[4096];
        for (ssize_t n; fd.fd >= 0 && (n = ::read(fd.fd, buf, sizeof buf)) != 0;) {
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return filer_fault(FILER_FAILURE, sys_error(path));
            text.append(buf, static_cast<size_t>(n));
        }
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            size_t tab = line.find('\t');
            if (tab == std::string::npos || tab == 0)
                continue;
            entries.emplace_back(line.substr(0, tab), line.substr(tab + 1));
        }
        return {};
    }

    const std::string *find(const std::string &name) const
    {
        for (auto &e : entries)
            if (e.first == name)
                return &e.second;
        return nullptr;
    }

    // Written beside, flushed to the disc and renamed over, so a reader
    // never sees half a list and a crash leaves the old one or the new.
    Fault save() const
    {
        dozids::AsOwner me;
        std::string tmp = dir + "/" + REGISTRY + ".new", text;
        for (auto &e : entries)
            text += e.first + '\t' + e.second + '\n';
        // A new file of ours (the registry lock is held): whatever lies
        // under the name, a planted link say, goes first.  The registry is
        // the database account's own, in its server directory.
        ::unlink(tmp.c_str());
        Fd fd(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (fd.fd < 0)
            return filer_fault(FILER_FAILURE, sys_error(tmp));
        // Root running an interpreter without set-id bits over the database
        // account's server directory writes the list as that account's:
        // a list of root's (0600) would hide every database from the
        // account's own programs from then on.
        struct stat ds;
        if (::geteuid() == 0 && ::stat(dir.c_str(), &ds) == 0 && ds.st_uid != 0 &&
            ::fchown(fd.fd, ds.st_uid, ds.st_gid) != 0)
            return filer_fault(FILER_FAILURE, sys_error(tmp));
        size_t done = 0;
        while (done < text.size()) {
            ssize_t n = ::write(fd.fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return filer_fault(errno == ENOSPC ? FILER_FULL : FILER_FAILURE, sys_error(tmp));
            done += static_cast<size_t>(n);
        }
        if (::fsync(fd.fd) != 0)
            return filer_fault(FILER_FAILURE, sys_error(tmp));
        if (::rename(tmp.c_str(), (dir + "/" + REGISTRY).c_str()) != 0)
            return filer_fault(FILER_FAILURE, sys_error(tmp));
        return {};
    }
};


const char *const CATALOGUE = R"(
CREATE TABLE doz_meta(key TEXT PRIMARY KEY, value);
CREATE TABLE doz_items(name TEXT PRIMARY KEY, alias TEXT NOT NULL, type INTEGER NOT NULL,
  len INTEGER NOT NULL, frac INTEGER NOT NULL, arr INTEGER NOT NULL, dims TEXT NOT NULL);
CREATE TABLE doz_relations(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL,
  maxsize INTEGER NOT NULL, fixed INTEGER NOT NULL, memmode INTEGER NOT NULL,
  structure INTEGER NOT NULL, location TEXT NOT NULL, sequenced INTEGER NOT NULL DEFAULT 0,
  nrows INTEGER NOT NULL DEFAULT 0);
CREATE TABLE doz_columns(rel INTEGER NOT NULL, pos INTEGER NOT NULL, item TEXT NOT NULL,
  key INTEGER NOT NULL, nulls INTEGER NOT NULL, PRIMARY KEY(rel, pos));
CREATE TABLE doz_indexes(rel INTEGER NOT NULL, xno INTEGER NOT NULL, location TEXT NOT NULL,
  uniq INTEGER NOT NULL, upd INTEGER NOT NULL, PRIMARY KEY(rel, xno));
CREATE TABLE doz_keys(rel INTEGER NOT NULL, xno INTEGER NOT NULL, kno INTEGER NOT NULL,
  item TEXT NOT NULL, asc INTEGER NOT NULL, native INTEGER NOT NULL, PRIMARY KEY(rel, xno, kno));
CREATE TABLE doz_users(id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT UNIQUE NOT NULL,
  password TEXT NOT NULL, access INTEGER NOT NULL);
CREATE TABLE doz_privs(id INTEGER PRIMARY KEY AUTOINCREMENT, rel INTEGER NOT NULL,
  user TEXT NOT NULL, priv INTEGER NOT NULL, restriction TEXT NOT NULL, UNIQUE(rel, user));
CREATE TABLE doz_systables(name TEXT PRIMARY KEY, maxsize INTEGER NOT NULL,
  fixed INTEGER NOT NULL, memmode INTEGER NOT NULL, structure INTEGER NOT NULL,
  gotix INTEGER NOT NULL);
)";

// SQLite's own waiting backs off to a try every 100 ms, and so could miss
// every gap of a few milliseconds another connection leaves between its
// transactions.  The handler runs on the thread that waits, one wait at a
// time: its start is the thread's own.
int busy_wait(void *most, int count)
{
    using Clock = std::chrono::steady_clock;
    thread_local Clock::time_point since;
    const Clock::time_point now = Clock::now();
    if (count == 0)
        since = now;
    if (now - since >= std::chrono::milliseconds(reinterpret_cast<intptr_t>(most)))
        return 0;
    struct timespec step {0, 1'000'000};
    nanosleep(&step, nullptr);
    return 1;
}

}  // namespace

void wait_when_busy(sqlite3 *db, int ms)
{
    if (ms > 0)
        sqlite3_busy_handler(db, busy_wait, reinterpret_cast<void *>(static_cast<intptr_t>(ms)));
    else
        sqlite3_busy_handler(db, nullptr, nullptr);
}

namespace {

// WAL with full syncs: a commit is on the disc when it returns, and a
// process killed at any moment leaves the last commit and nothing after.
Fault configure_connection(sqlite3 *db)
{
    wait_when_busy(db, BUSY_WAIT_MS);
    sqlite3_extended_result_codes(db, 1);
    if (Fault f = exec(db, "PRAGMA journal_mode=WAL"); !f.ok())
        return f;
    return exec(db, "PRAGMA synchronous=FULL");
}

Fault open_sqlite(const std::string &file, bool create, sqlite3 *&db)
{
    db = nullptr;
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    int rc = sqlite3_open_v2(file.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        Fault f = filer_fault(FILER_FAILURE, file + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc)));
        sqlite3_close(db);
        db = nullptr;
        return f;
    }
    // A new file gets pages of 32 KB before anything is written: a table
    // read from end to end then costs an eighth of the reads of the
    // default 4 KB pages.
    Fault f = create ? exec(db, "PRAGMA page_size=32768") : Fault{};
    if (f.ok())
        f = configure_connection(db);
    if (!f.ok()) {
        sqlite3_close(db);
        db = nullptr;
    }
    return f;
}


// ---- a database in a folder the connection may not write ------------------
//
// A file in WAL mode is read through an index in shared memory that
// SQLite keeps in a file beside it (-shm), with the log (-wal): where
// neither is there and the folder may not be written to make them, SQLite
// cannot read the file at all.  So such a database is opened as follows:
// first as any other (a folder that may be written); else read-only as
// SQLite would (the files beside it there and readable, another
// connection having the database open; or a file not in WAL mode); else,
// when there is no log beside the file (every change is in the file
// itself), as an unchanging file (SQLite's "immutable"), read as it is
// without locks.  Then nothing of the file is read from elsewhere, so the
// connection keeps, through a descriptor of its own, the read lock a
// reader of the file holds (`guard`): the last connection that may write
// the folder to close finds the file in use and leaves its log beside it.
// That lock keeps out no checkpoint while a writer has the file open:
// SQLite's automatic one, once a writer's log grows past 1000 pages,
// copies the log into the file under locks of the -shm alone, which this
// connection cannot take.  A statement reading meanwhile would read pages
// of two states of the file, and rows of neither.  So the file and its
// log are watched: before each statement (Database::follow()) a
// connection opened so looks again, and opens the file anew when another
// connection changed it or has it open (a log beside it); during and
// after it, the engine asks whether they are still as they were
// (Database::unchanged()), and answers nothing read since they changed.

bool folder_writable(const std::string &dir)
{
    return ::faccessat(AT_FDCWD, dir.c_str(), W_OK, AT_EACCESS) == 0;
}

// The byte range of SQLite's shared lock on a database file (os_unix.c:
// PENDING_BYTE 0x40000000, SHARED_FIRST two bytes on, SHARED_SIZE 510).
constexpr off_t SHARED_FIRST = 0x40000000 + 2;
constexpr off_t SHARED_SIZE = 510;

// The file's descriptor holding a reader's shared lock on it; -1 when
// the lock is not to be had (another connection is writing the file
// itself: checkpointing or changing its journal mode).
int take_reader_lock(const std::string &file)
{
    int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct flock l {};
    l.l_type = F_RDLCK;
    l.l_whence = SEEK_SET;
    l.l_start = SHARED_FIRST;
    l.l_len = SHARED_SIZE;
    if (::fcntl(fd, F_SETLK, &l) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A file name as a URI's path: every byte but the unreserved ones and '/'
// in %XX.
std::string uri_of(const std::string &file)
{
    std::string out = "file:";
    char hex[4];
    for (unsigned char c : file) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Opens `name` (a file name or a URI) read-only and reads from it; the
// fault when it cannot be read.
Fault open_reading(const std::string &name, int uri, sqlite3 *&db)
{
    db = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX | uri, nullptr);
    Fault f = rc == SQLITE_OK ? Fault{} : filer_fault(FILER_FAILURE, db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
    if (f.ok()) {
        wait_when_busy(db, BUSY_WAIT_MS);
        sqlite3_extended_result_codes(db, 1);
        f = exec(db, "SELECT count(*) FROM doz_meta");
    }
    if (!f.ok()) {
        sqlite3_close(db);
        db = nullptr;
    }
    return f;
}

bool file_exists(const std::string &path)
{
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

Seen seen_of(const std::string &file) { return {file_id(file), file_id(file + "-wal")}; }

// The file and its log as they are, looked at once the clock's tick of
// their last change is over: a change within the tick of the one before
// may leave every time of a file as it was, but none after it can
// (bounded: a time ahead of the clock, of a file system elsewhere, is
// taken after a few ticks as it is).
Seen settled_id(const std::string &file)
{
    Seen id;
    for (int tries = 0; tries < 50; tries++) {
        id = seen_of(file);
        struct timespec now {};
        ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
        auto past = [&](const FileId &f) {
            return !f.there || f.ctime.tv_sec < now.tv_sec ||
                   (f.ctime.tv_sec == now.tv_sec && f.ctime.tv_nsec < now.tv_nsec);
        };
        if (past(id.file) && past(id.wal))
            break;
        struct timespec step {0, 1'000'000};
        nanosleep(&step, nullptr);
    }
    return id;
}

// A 32-bit number of the log, most significant byte first.
uint32_t log_word(const unsigned char *p)
{
    return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// SQLite's checksum of a log (its file format, "WAL checksum algorithm"),
// carried on from s over n bytes (a multiple of 8), read as 32-bit words
// of the order the log's header names.
void log_checksum(const unsigned char *p, size_t n, bool big_end, uint32_t s[2])
{
    auto word = [&](size_t at) {
        return big_end ? log_word(p + at)
                       : uint32_t{p[at + 3]} << 24 | uint32_t{p[at + 2]} << 16 | uint32_t{p[at + 1]} << 8 | p[at];
    };
    for (size_t at = 0; at + 8 <= n; at += 8) {
        s[0] += word(at) + s[1];
        s[1] += word(at + 4) + s[0];
    }
}

}  // namespace

bool log_holds_change(const std::string &log)
{
    const int fd = ::open(log.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return errno != ENOENT;
    unsigned char head[32];
    std::vector<unsigned char> frame;
    bool change = false;
    if (::pread(fd, head, sizeof head, 0) == static_cast<ssize_t>(sizeof head)) {
        const uint32_t magic = log_word(head);
        const uint32_t page = log_word(head + 8);
        const size_t size = page == 1 ? 65536 : page;
        uint32_t s[2] = {0, 0};
        const bool big_end = magic & 1;
        log_checksum(head, 24, big_end, s);
        const bool whole = (magic & ~1u) == 0x377f0682 && size >= 512 && size <= 65536 && !(size & (size - 1)) &&
                           s[0] == log_word(head + 24) && s[1] == log_word(head + 28);
        if (whole)
            frame.resize(24 + size);
        if (whole && ::pread(fd, frame.data(), frame.size(), 32) == static_cast<ssize_t>(frame.size()) &&
            std::memcmp(frame.data() + 8, head + 16, 8) == 0) {
            log_checksum(frame.data(), 8, big_end, s);
            log_checksum(frame.data() + 24, size, big_end, s);
            change = s[0] == log_word(frame.data() + 16) && s[1] == log_word(frame.data() + 20);
        }
    }
    ::close(fd);
    return change;
}

namespace {

// Whether a file read as unchanging still holds what it held when it was
// opened: the same file (not another moved over it) whose bytes were not
// written since (its size and time of change; a change of its modes or
// owner alone is none), and no change in a log beside it.  A log alone is
// none: another connection's open makes one, and a checkpoint with no
// change to copy leaves it empty.  Its content is looked into again only
// once the log changed.
bool same_content(const std::string &file, const Seen &seen)
{
    const FileId now = file_id(file);
    const FileId &was = seen.file;
    if (!now.there || now.dev != was.dev || now.ino != was.ino || now.size != was.size ||
        now.mtime.tv_sec != was.mtime.tv_sec || now.mtime.tv_nsec != was.mtime.tv_nsec)
        return false;
    const FileId log = file_id(file + "-wal");
    if (!log.there)
        return true;
    if (!(log == seen.looked)) {
        // Looked at once the clock's tick of its last change is over, as
        // in settled_id(): a frame written later moves its times on.
        const FileId settled = settled_id(file).wal;
        seen.logged = seen.logged || log_holds_change(file + "-wal");
        seen.looked = settled;
    }
    return !seen.logged;
}

}  // namespace

// The database file opened for a connection, as the note above tells.
Fault Database::open_file()
{
    const std::string file = dir_ + "/" + DB_FILE;
    Fault f = open_sqlite(file, false, db_);
    unchanging_ = false;
    // A connection that may not write the folder changes nothing, even
    // where SQLite could write through files another connection made.
    const bool writable = folder_writable(dir_);
    read_only_ = !writable;
    if (f.ok() || writable)
        return f;
    // The folder may not be written: read it as it is.
    if (open_reading(file, 0, db_).ok()) {
        read_only_ = true;
        return {};
    }
    if (file_exists(file + "-wal"))
        return f;
    const Seen before = settled_id(file);
    guard_fd_ = take_reader_lock(file);
    if (guard_fd_ < 0)
        return f;
    if (!open_reading(uri_of(file) + "?immutable=1", SQLITE_OPEN_URI, db_).ok() || before.wal.there ||
        !(seen_of(file) == before)) {
        sqlite3_close(db_);
        db_ = nullptr;
        ::close(guard_fd_);
        guard_fd_ = -1;
        return f;
    }
    read_only_ = unchanging_ = true;
    seen_ = std::make_unique<Seen>(before);
    return {};
}

Fault Database::unchanged() const
{
    if (!unchanging_ || (seen_ && same_content(dir_ + "/" + DB_FILE, *seen_)))
        return {};
    return filer_fault(FILER_CHANGED, name_);
}

Fault Database::follow()
{
    if ((!unchanging_ && stale_.ok()) || txn_ || reading_)
        return {};
    const std::string file = dir_ + "/" + DB_FILE;
    if (seen_ && seen_of(file) == *seen_ && guard_fd_ >= 0)
        return {};
    // Opened anew, the old connection kept should that fail (its calls
    // then answer from the file as it was: stale_ keeps every statement
    // from using them).  Locks on a file are the process's, and closing
    // any descriptor of the file lets go of them all: so the reader's
    // lock goes before the new connection takes its own (SQLite's own
    // connections keep a descriptor open while another holds a lock on
    // the file), and is taken again after the old connection's
    // descriptor is closed.
    sqlite3 *old = db_;
    std::unique_ptr<DbCache> old_cache = std::move(cache_);
    std::unique_ptr<Seen> old_seen = std::move(seen_);
    ::close(guard_fd_);
    guard_fd_ = -1;
    db_ = nullptr;
    const Fault opened = open_file();
    if (!opened.ok()) {
        db_ = old;
        seen_ = std::move(old_seen);
        unchanging_ = read_only_ = true;
        old = nullptr;
        stale_ = filer_fault(FILER_STALE, opened.detail);
    } else {
        stale_ = {};
    }
    cache_ = opened.ok() ? std::make_unique<DbCache>() : std::move(old_cache);
    old_cache.reset();
    if (old)
        sqlite3_close(old);
    if (unchanging_) {
        if (guard_fd_ >= 0)
            ::close(guard_fd_);
        guard_fd_ = take_reader_lock(file);
        if (guard_fd_ < 0 || !seen_ || !(seen_of(file) == *seen_))
            seen_.reset();  // looked at again before the next statement
    }
    return stale_;
}

namespace {

// Removes the files the storage made in a database directory, then the
// directory itself when nothing else is left in it.
void remove_database_files(const std::string &dir)
{
    if (DIR *d = ::opendir(dir.c_str())) {
        std::vector<std::string> names;
        while (struct dirent *e = ::readdir(d)) {
            std::string n = e->d_name;
            const bool lock = n.size() > 5 && n.compare(n.size() - 5, 5, ".lock") == 0;
            // "use.<id>.lock" and the result-prefix locks "result.RSxx.lock"
            if (n.rfind(DB_FILE, 0) == 0 || n == OPEN_LOCK || n == FORCED_LOCK ||
                (lock && n.rfind("use.", 0) == 0 && n.size() > 9) ||
                (lock && n.rfind("result.RS", 0) == 0 && n.size() == 16))
                names.push_back(n);
        }
        ::closedir(d);
        for (auto &n : names)
            ::unlink((dir + "/" + n).c_str());
    }
    ::rmdir(dir.c_str());
}

// Takes the database's open lock exclusively for an administrative step
// (drop, configure): refused while any connection has it open.
Fault lock_unused(const std::string &dir, Fd &lock)
{
    lock.fd = database_lock_file(dir, OPEN_LOCK);
    if (lock.fd < 0)
        return filer_fault(FILER_FAILURE, sys_error(dir + "/" + OPEN_LOCK));
    if (!try_lock(lock.fd, F_WRLCK) || !probe_shared(dir + "/" + FORCED_LOCK))
        return db_fault(DB_IN_USE, dir);
    return {};
}

Fault find_database(const Registry &reg, const std::string &server_dir, const std::string &name, std::string &dir)
{
    const std::string *loc = reg.find(name);
    if (!loc)
        return db_fault(NO_DATABASE_FILE, name);
    dir = resolve(server_dir, *loc) + "/" + name;
    dozids::Scope ids(outside_server(server_dir, dir));
    if (!is_file(dir + "/" + DB_FILE))
        return db_fault(NO_DATABASE_FILE, name);
    return {};
}

}  // namespace

Fault exec(sqlite3 *db, const char *sql)
{
    int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
    return rc == SQLITE_OK ? Fault{} : sql_fault(db, rc);
}

Fault set_meta(sqlite3 *db, const char *key, int64_t value)
{
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO doz_meta(key, value) VALUES(?, ?)", -1, &st, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_int64(st, 2, value);
        rc = sqlite3_step(st);
    }
    Fault f = rc == SQLITE_DONE || rc == SQLITE_OK ? Fault{} : sql_fault(db, rc);
    sqlite3_finalize(st);
    return f;
}

// An empty file only its owner may read or write, made before SQLite
// opens it: SQLite gives its journal files the modes of the database file.
// The database file itself, new (O_EXCL) in the database's folder just
// made 0700: never a file that was there.
Fault make_private_file(const std::string &path)
{
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return filer_fault(FILER_FAILURE, sys_error(path));
    ::close(fd);
    return {};
}

std::string text_of(sqlite3_stmt *st, int col)
{
    const unsigned char *t = sqlite3_column_text(st, col);
    return t ? reinterpret_cast<const char *>(t) : "";
}

Fault sql_fault(sqlite3 *db, int rc)
{
    std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return filer_fault(FILER_BUSY, text);
    case SQLITE_FULL:
        return filer_fault(FILER_FULL, text);
    default:
        return filer_fault(FILER_FAILURE, text);
    }
}

std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool valid_name(const std::string &s, size_t max)
{
    if (s.empty() || s.size() > max)
        return false;
    for (unsigned char c : s)
        if (!std::isalnum(c) && c != '#' && c != '%' && c != '_')
            return false;
    if (s.size() == 1 && !std::isalpha(static_cast<unsigned char>(s[0])) && s[0] != '%')
        return false;
    return !std::isdigit(static_cast<unsigned char>(s[0]));
}

DbCache::~DbCache()
{
    for (auto &s : stmts)
        sqlite3_finalize(s.second);
}

std::string session_password(const std::string &user, const std::optional<std::string> &set_pass)
{
    if (set_pass)
        return *set_pass;
    return upper(user) == "BRASK" ? "BRASK" : "";
}

Fault list_databases(const std::string &server_dir, std::vector<std::pair<std::string, std::string>> &out)
{
    Registry reg;
    if (Fault f = reg.load(server_dir, false); !f.ok())
        return f;
    out = reg.entries;
    return {};
}

Fault write_database_list(const std::string &server_dir, const std::string &path)
{
    std::vector<std::pair<std::string, std::string>> dbs;
    if (Fault f = list_databases(server_dir, dbs); !f.ok())
        return f;
    // For the tests and the fuzzer alone: the program answers DUMP kind 4
    // through the caller's own buffer (tqlserver.cpp) and never writes
    // this list into a file for a user.
    std::ofstream out(path, std::ios::trunc);  // the program's own file (tests, fuzzer), never a user's
    for (auto &d : dbs)
        out << d.first << ' ' << d.second << '\n';
    out.flush();
    if (!out)
        return filer_fault(FILER_FAILURE, sys_error(path));
    return {};
}

Fault create_database(const std::string &server_dir, const std::string &name_in, const std::string &location_in,
                      const std::string &user_in, const std::string &password)
{
    std::string name = upper(name_in), user = upper(user_in);
    std::string location = location_in.empty() ? "./" : location_in;
    if (!valid_name(name, MAX_DB_NAME) || name[0] == '%')
        return db_fault(BAD_DB_NAME, name_in);
    if (Fault f = check_location(location); !f.ok())
        return f;
    if (!valid_name(user, MAX_USER_NAME) || password.size() > MAX_PASSWORD)
        return db_fault(BAD_LOGIN, user_in);
    Registry reg;
    if (Fault f = reg.load(server_dir, true); !f.ok())
        return f;
    if (reg.find(name))
        return db_fault(DB_EXISTS, name);
    std::string base = resolve(server_dir, location);
    dozids::Scope ids(outside_server(server_dir, base));
    if (!is_dir(base))
        return db_fault(BAD_LOCATION, location);
    std::string dir = base + "/" + name;
    // The database's directory and files are its owner's alone.
    if (::mkdir(dir.c_str(), 0700) != 0)
        return errno == EEXIST ? db_fault(DB_EXISTS, dir) : filer_fault(FILER_FAILURE, sys_error(dir));

    sqlite3 *db = nullptr;
    Fault f = make_private_file(dir + "/" + DB_FILE);
    if (f.ok())
        f = open_sqlite(dir + "/" + DB_FILE, true, db);
    if (f.ok())
        f = exec(db, "BEGIN IMMEDIATE");
    if (f.ok())
        f = exec(db, CATALOGUE);
    if (f.ok()) {
        DbParams p;
        f = set_meta(db, "format", FORMAT);
        if (f.ok())
            f = set_meta(db, "keyorder", 1);
        if (f.ok())
            f = set_meta(db, "%MEMSIZE", p.memsize);
        if (f.ok())
            f = set_meta(db, "%DEFPOSTSIZE", p.defpostsize);
        if (f.ok())
            f = set_meta(db, "%FILELOCKS", p.filelocks);
        if (f.ok())
            f = set_meta(db, "%MAXFILES", p.maxfiles);
        if (f.ok())
            f = set_meta(db, "passwords", 1);
    }
    std::string hashed = hash_password(password);
    if (f.ok() && hashed.empty())
        f = filer_fault(FILER_FAILURE, "crypt");
    if (f.ok()) {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, "INSERT INTO doz_systables VALUES(?, ?, ?, 0, 0, ?)", -1, &st, nullptr);
        for (auto &t : SYSTEM_TABLES) {
            if (rc != SQLITE_OK && rc != SQLITE_DONE)
                break;
            sqlite3_reset(st);
            sqlite3_bind_text(st, 1, t.name, -1, SQLITE_STATIC);
            sqlite3_bind_int(st, 2, t.maxsize);
            sqlite3_bind_int(st, 3, t.fixed);
            sqlite3_bind_int(st, 4, t.gotix);
            rc = sqlite3_step(st);
        }
        if (rc == SQLITE_OK || rc == SQLITE_DONE) {
            sqlite3_finalize(st);
            rc = sqlite3_prepare_v2(db, "INSERT INTO doz_users(name, password, access) VALUES(?, ?, ?)", -1, &st,
                                    nullptr);
            if (rc == SQLITE_OK) {
                sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_text(st, 2, hashed.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(st, 3, ACCESS_DBA);
                rc = sqlite3_step(st);
            }
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_OK && rc != SQLITE_DONE)
            f = sql_fault(db, rc);
    }
    if (f.ok())
        f = exec(db, "COMMIT");
    sqlite3_close(db);
    if (f.ok()) {
        reg.entries.emplace_back(name, location);
        f = reg.save();
    }
    if (!f.ok())
        remove_database_files(dir);
    return f;
}

Fault drop_database(const std::string &server_dir, const std::string &name_in)
{
    std::string name = upper(name_in);
    Registry reg;
    if (Fault f = reg.load(server_dir, true); !f.ok())
        return f;
    const std::string *loc = reg.find(name);
    if (!loc)
        return db_fault(NO_DATABASE_FILE, name);
    std::string dir = resolve(server_dir, *loc) + "/" + name;
    dozids::Scope ids(outside_server(server_dir, dir));
    if (is_dir(dir)) {
        Fd lock;
        if (Fault f = lock_unused(dir, lock); !f.ok())
            return f;
        remove_database_files(dir);
    }
    std::erase_if(reg.entries, [&](auto &e) { return e.first == name; });
    return reg.save();
}

Fault configure_database(const std::string &server_dir, const std::string &name_in,
                         const std::vector<std::pair<std::string, int64_t>> &settings)
{
    std::string name = upper(name_in);
    for (auto &s : settings) {
        std::string key = upper(s.first);
        bool flag = key == "%FILELOCKS";
        if (key != "%MEMSIZE" && key != "%DEFPOSTSIZE" && key != "%MAXFILES" && !flag)
            return db_fault(BAD_SETTING, s.first);
        if (flag ? (s.second != 0 && s.second != 1) : (s.second <= 0 || s.second > INT32_MAX))
            return db_fault(BAD_SETTING, s.first);
    }
    std::string dir;
    Registry reg;
    if (Fault f = reg.load(server_dir, false); !f.ok())
        return f;
    if (Fault f = find_database(reg, server_dir, name, dir); !f.ok())
        return f;
    dozids::Scope ids(outside_server(server_dir, dir));
    Fd lock;
    if (Fault f = lock_unused(dir, lock); !f.ok())
        return f;
    sqlite3 *db = nullptr;
    Fault f = open_sqlite(dir + "/" + DB_FILE, false, db);
    if (f.ok())
        f = exec(db, "BEGIN IMMEDIATE");
    for (auto &s : settings)
        if (f.ok())
            f = set_meta(db, upper(s.first).c_str(), s.second);
    f = f.ok() ? exec(db, "COMMIT") : (exec(db, "ROLLBACK"), f);
    sqlite3_close(db);
    return f;
}

std::unique_ptr<Database> Database::open(const std::string &server_dir, const std::string &name_in,
                                         const std::string &location, OpenMode mode, const std::string &user_in,
                                         const std::string &password, Fault &fault)
{
    fault = {};
    std::string name = upper(name_in), user = upper(user_in);
    if (!valid_name(name, MAX_DB_NAME)) {
        fault = db_fault(BAD_DB_NAME, name_in);
        return nullptr;
    }
    std::string dir;
    if (location.empty()) {
        Registry reg;
        if (fault = reg.load(server_dir, false); !fault.ok())
            return nullptr;
        if (fault = find_database(reg, server_dir, name, dir); !fault.ok())
            return nullptr;
    } else {
        if (fault = check_location(location); !fault.ok())
            return nullptr;
        dir = resolve(server_dir, location) + "/" + name;
    }
    // Every file of the database is opened, for as long as it is open,
    // with the rights its place calls for.
    const bool caller = outside_server(server_dir, dir);
    auto ids = std::make_unique<dozids::Scope>(caller);
    if (!location.empty() && !is_file(dir + "/" + DB_FILE)) {
        fault = db_fault(NO_DATABASE_FILE, name);
        return nullptr;
    }

    std::unique_ptr<Database> d(new Database);
    d->ids_ = std::move(ids);
    d->caller_rights_ = caller;
    d->server_ = server_dir;
    d->name_ = name;
    d->dir_ = dir;
    d->user_ = user;
    d->mode_ = mode;
    d->cache_ = std::make_unique<DbCache>();

    // The user is known and allowed, the database file one of ours.
    int access = ACCESS_SELECT;
    int format = 0;
    auto log_in = [&]() -> bool {
        if (fault = d->open_file(); !fault.ok())
            return false;
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(d->db_, "SELECT value FROM doz_meta WHERE key='format'", -1, &st, nullptr);
        format = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : 0;
        const bool good = format >= OLDEST_FORMAT && format <= FORMAT;
        sqlite3_finalize(st);
        d->format_ = format;
        if (!good) {
            fault = db_fault(NOT_A_DATABASE, dir + "/" + DB_FILE);
            return false;
        }
        // Databases made before whole numbers in keys were stored in order
        // have no "keyorder" and keep the byte order they were made with.
        rc = sqlite3_prepare_v2(d->db_, "SELECT value FROM doz_meta WHERE key='keyorder'", -1, &st, nullptr);
        d->ordered_keys_ = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW && sqlite3_column_int(st, 0) == 1;
        sqlite3_finalize(st);
        rc = sqlite3_prepare_v2(d->db_, "SELECT password, access FROM doz_users WHERE name=?", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, user.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(st);
        }
        bool known = rc == SQLITE_ROW && password_matches(d->db_, text_of(st, 0), password);
        access = rc == SQLITE_ROW ? sqlite3_column_int(st, 1) : ACCESS_SELECT;
        if (rc != SQLITE_ROW && rc != SQLITE_DONE)
            fault = sql_fault(d->db_, rc);
        else if (!known)
            fault = db_fault(BAD_LOGIN, user);
        sqlite3_finalize(st);
        return fault.ok();
    };
    // The open lock, shared or exclusive, or the forced lock.
    auto take_locks = [&]() -> bool {
        Fd open_fd(database_lock_file(dir, OPEN_LOCK));
        // A shared open that may not write the lock file (another
        // account's, or a folder it may not write) takes its shared lock
        // through a descriptor that only reads; in a folder it may not
        // write it reads without one where none is and none can be made
        // (it changes nothing).
        if (open_fd.fd < 0 && (errno == EACCES || errno == EROFS) && mode == OpenMode::SHARED) {
            open_fd.fd = ::open((dir + "/" + OPEN_LOCK).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
            if (open_fd.fd < 0 && errno == ENOENT && !folder_writable(dir)) {
                if (!probe_shared(dir + "/" + FORCED_LOCK)) {
                    fault = db_fault(DB_EXCLUSIVE, name);
                    return false;
                }
                return true;
            }
        }
        if (open_fd.fd < 0) {
            fault = filer_fault(FILER_FAILURE, sys_error(dir + "/" + OPEN_LOCK));
            return false;
        }
        if (mode == OpenMode::FORCED) {
            // In regardless of the others; keeps later openers out.
            Fd forced(database_lock_file(dir, FORCED_LOCK));
            if (forced.fd < 0 || !try_lock(forced.fd, F_WRLCK)) {
                fault = db_fault(DB_EXCLUSIVE, name);
                return false;
            }
            d->forced_fd_ = forced.release();
        } else {
            if (!try_lock(open_fd.fd, mode == OpenMode::EXCLUSIVE ? F_WRLCK : F_RDLCK)) {
                fault = db_fault(mode == OpenMode::EXCLUSIVE ? DB_IN_USE : DB_EXCLUSIVE, name);
                return false;
            }
            if (!probe_shared(dir + "/" + FORCED_LOCK)) {
                fault = db_fault(DB_EXCLUSIVE, name);
                return false;
            }
        }
        d->open_fd_ = open_fd.release();
        return true;
    };
    // Keeping everyone else out is the database's DBAs' to do: such a user
    // is known before any lock is taken.  A shared open takes its lock first,
    // so that a database in exclusive use says so whoever asks.
    if (mode != OpenMode::SHARED) {
        if (!log_in())
            return nullptr;
        if (access < ACCESS_DBA) {
            fault = db_fault(NOT_ALLOWED, name);
            return nullptr;
        }
        if (!take_locks())
            return nullptr;
    } else if (!take_locks() || !log_in()) {
        return nullptr;
    }
    // A file of an older format is brought to the present one, while no
    // other connection has the database open: one of the program before,
    // or one reading the file as it is, would meet a layout it does not
    // know.  The open lock is taken exclusively for it and given back as
    // it was.  A connection that may not write the file (or its folder)
    // reads it as it is.
    auto upgrade_alone = [&]() -> Fault {
        if (sqlite3_db_readonly(d->db_, "main") == 1 || d->read_only_) {
            d->older_layout_ = true;
            return {};
        }
        const int fd = d->open_fd_;
        const short was = mode == OpenMode::SHARED ? F_RDLCK : F_UNLCK;
        if (mode != OpenMode::EXCLUSIVE && !try_lock(fd, F_WRLCK, was)) {
            // A shared lock that could not become exclusive stays as it was.
            return db_fault(DB_IN_USE, name);
        }
        Fault f = upgrade_row_order(d->db_, format, d->older_layout_);
        if (f.ok() && !d->older_layout_)
            d->format_ = FORMAT;
        // Back to shared (no other holder can come between).
        if (mode == OpenMode::SHARED && !try_lock(fd, F_RDLCK, F_WRLCK))
            return f.ok() ? db_fault(DB_EXCLUSIVE, name) : f;
        if (mode == OpenMode::FORCED)
            try_lock(fd, F_UNLCK);
        return f;
    };
    if (format < FORMAT && (fault = upgrade_alone(), !fault.ok()))
        return nullptr;
    if (d->read_only_)  // typed passwords are hashed by a connection that may write
        return d;
    if (fault = hash_plain_passwords(d->db_); !fault.ok())
        return nullptr;
    return d;
}

Database::~Database()
{
    if (txn_ && db_)
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    cache_.reset();
    if (db_)
        sqlite3_close(db_);
    for (auto &u : uses_)
        ::close(u.second);
    if (open_fd_ >= 0)
        ::close(open_fd_);
    if (forced_fd_ >= 0)
        ::close(forced_fd_);
    if (guard_fd_ >= 0)
        ::close(guard_fd_);
}

Fault Database::writable() const
{
    return older_layout_ || read_only_ ? sql_fault(nullptr, SQLITE_READONLY) : Fault{};
}

Fault Database::begin()
{
    if (txn_)
        return db_fault(TRANSACTION);
    if (older_layout_ || read_only_)  // never changed through this connection (see Change::start())
        return sql_fault(nullptr, SQLITE_READONLY);
    if (Fault f = exec(db_, "BEGIN IMMEDIATE"); !f.ok())
        return f;
    txn_ = true;
    cache_->use_checked.clear();
    return {};
}

Fault Database::begin_read()
{
    if (txn_ || reading_ || !sqlite3_get_autocommit(db_))
        return {};
    if (Fault f = exec(db_, "BEGIN"); !f.ok())
        return f;
    // A deferred transaction takes its state at its first read: take it
    // now, so that every definition and row the statement reads is of it.
    if (Fault f = exec(db_, "SELECT count(*) FROM doz_meta"); !f.ok()) {
        exec(db_, "ROLLBACK");
        return f;
    }
    reading_ = true;
    return {};
}

void Database::end_read()
{
    if (!reading_)
        return;
    reading_ = false;
    // Anything a reading statement changed on the way (nothing today)
    // is kept; a commit that cannot finish leaves nothing.
    if (!sqlite3_get_autocommit(db_) && !exec(db_, "COMMIT").ok()) {
        exec(db_, "ROLLBACK");
        cache_->tables.clear();
    }
}

Fault Database::commit()
{
    if (!txn_)
        return db_fault(TRANSACTION);
    if (sqlite3_get_autocommit(db_)) {
        // SQLite already undid the transaction after a failure.
        txn_ = false;
        cache_->tables.clear();
        return filer_fault(FILER_LOST);
    }
    Fault f = exec(db_, "COMMIT");
    if (!f.ok()) {
        // A commit that cannot finish leaves nothing behind.
        exec(db_, "ROLLBACK");
        cache_->tables.clear();
    }
    txn_ = false;
    return f;
}

Fault Database::rollback()
{
    if (!txn_)
        return db_fault(TRANSACTION);
    txn_ = false;
    cache_->tables.clear();
    if (sqlite3_get_autocommit(db_))
        return {};  // already undone
    return exec(db_, "ROLLBACK");
}

}  // namespace dozstore
