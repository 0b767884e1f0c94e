// Internals of the storage shared by its source files.
#pragma once

#include "dozstore.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>

#include <map>
#include <memory>
#include <set>
#include <string>

namespace dozstore {

// A file descriptor that closes itself.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Fd(const Fd &) = delete;
    Fd &operator=(const Fd &) = delete;
    int release()
    {
        int f = fd;
        fd = -1;
        return f;
    }
};

inline constexpr const char *DB_FILE = "doz.sqlite";
inline constexpr const char *OPEN_LOCK = "open.lock";
inline constexpr const char *FORCED_LOCK = "forced.lock";
// Format 3 keeps a sequenced table's rows in its order (seq holding each
// row's id) and a keyed table's keys in a table of their own naming the
// rows' ids; format 2 kept each key in its row (kb) under an index naming
// the row's place, and format 1 kept a sequenced table in natural order
// with the order in seq.  Both are rewritten at the first open
// (upgrade_row_order()).
inline constexpr int FORMAT = 3;
inline constexpr int OLDEST_FORMAT = 1;
inline constexpr int BUSY_WAIT_MS = 15000;  // how long a call waits for another connection's change
// A call that finds another connection's change under way waits for it
// at most `ms` (none with 0), trying again about every millisecond: a
// writer waiting beside a long run of short transactions (a large result
// written in batches) takes its turn in the first gap between them.
void wait_when_busy(sqlite3 *db, int ms);
inline constexpr int MAX_DB_NAME = 8;
inline constexpr int MAX_TABLE_NAME = 8;
inline constexpr int MAX_ITEM_NAME = 12;
inline constexpr int MAX_USER_NAME = 30;
inline constexpr int MAX_PASSWORD = 10;
inline constexpr int MAX_LOCATION = 120;
inline constexpr int MAX_TABLE_LOCATION = 19;
inline constexpr int MAX_INDEX_LOCATION = 16;
inline constexpr int MAX_RESTRICTION = 81;
inline constexpr int MAX_DIMS = 8;
inline constexpr const char *DEFAULT_USER = "%DEFAULT";

// What tells a file's contents changed: whether it is there, its place,
// size and times of change (of its bytes, and of the file: a write the
// clock could not tell from the one before still moves the latter on no
// further than a new tick, see settled_id()).
struct FileId {
    bool there = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    struct timespec mtime {};
    struct timespec ctime {};
    bool operator==(const FileId &o) const
    {
        return there == o.there && dev == o.dev && ino == o.ino && size == o.size &&
               mtime.tv_sec == o.mtime.tv_sec && mtime.tv_nsec == o.mtime.tv_nsec &&
               ctime.tv_sec == o.ctime.tv_sec && ctime.tv_nsec == o.ctime.tv_nsec;
    }
};
inline FileId file_id(const std::string &file)
{
    struct stat st;
    FileId id;
    if (::stat(file.c_str(), &st) == 0)
        id = {true, st.st_dev, st.st_ino, st.st_size, st.st_mtim, st.st_ctim};
    return id;
}

// A file read as unchanging and its log beside it (none while it is
// read so), as they were when the connection opened the file.  The log
// last looked into (`looked`) and whether it held a change then.
struct Seen {
    FileId file, wal;
    bool operator==(const Seen &o) const { return file == o.file && wal == o.wal; }
    mutable FileId looked;
    mutable bool logged = false;
};

// Locks across processes (dozst_locks.cpp).
//
// flock(fd, how) tried without blocking until it is taken or `most` has
// passed (HELD then); FAILED when the file takes no such lock.
enum class LockWait { TAKEN, HELD, FAILED };
LockWait flock_within(int fd, int how, std::chrono::milliseconds most);
// A lock file of the program's own opened for reading and writing, made
// when it is not there (no link followed).
int open_lock_file(const std::string &path);
// A lock file of the database directory `dir` as open_lock_file() opens
// it.  One the connection owns is given the read bits of the database
// file: those who may read the database may open it (and the database
// beside its owner, with shared locks alone), and no one else may.
int database_lock_file(const std::string &dir, const char *name);
// The database's open and forced locks are record locks of the open file
// over the whole file (F_OFD_SETLK: held by the descriptor, not by the
// process).  A record lock is exclusive only through a descriptor open for
// writing: another account, which can open the files only for reading,
// takes shared locks alone and keeps no owner out that a reader would not.
// Interpreters of the build before took flock()s of the same kinds on the
// same files instead, and the two kinds do not see each other: so each
// lock is taken as an flock() too, and one that an flock() of an
// interpreter keeps out is not taken.  An flock() any account that may
// read the file can take, exclusive too: one held by a process without the
// ids of the file's owner, the database account or root
// (flock_held_by_interpreter()) is no interpreter's and keeps nobody out,
// nor is one of this process (its connections see each other's records).
// `type` is F_RDLCK, F_WRLCK or F_UNLCK, `was` what the descriptor holds
// now; false, with that left held, when another holder is in the way.
bool try_lock(int fd, short type, short was = F_UNLCK);
// Whether the lock file is free for a shared lock (only looks: a file that
// is not there, or that the connection may not read, is held by no one).
bool probe_shared(const std::string &path);
// Whether an flock() that keeps `fd`'s out of its file is held by a
// process that may be an interpreter (see try_lock()); true where that
// cannot be told (no /proc/locks).
bool flock_held_by_interpreter(int fd);

// Whether the log beside a database file (its "-wal") holds a change: a
// header SQLite takes as whole, and a first frame of it (its salts, and a
// checksum carried on from the header's).  An empty log, one begun anew
// whose frames are of the log before, or one whose header is not whole
// holds none, as SQLite reads them; a log that cannot be read is taken as
// one that holds a change.
bool log_holds_change(const std::string &log);

inline Fault db_fault(int code, std::string detail = {})
{
    Fault f;
    f.database = code;
    f.detail = std::move(detail);
    return f;
}

inline Fault filer_fault(int code, std::string detail = {})
{
    Fault f;
    f.filer = code;
    f.detail = std::move(detail);
    return f;
}

// The fault of a failed SQLite call.
Fault sql_fault(sqlite3 *db, int rc);

// A statement without results run on `db`.
Fault exec(sqlite3 *db, const char *sql);
// A value of doz_meta set.
Fault set_meta(sqlite3 *db, const char *key, int64_t value);
// A text column of a row ("" for a null).
std::string text_of(sqlite3_stmt *st, int col);

// Passwords (dozst_pass.cpp): a new salted hash of a password typed; a
// stored password matching one offered; every password of a database
// still kept as typed turned into its hash.
std::string hash_password(const std::string &plain);
bool password_matches(sqlite3 *db, const std::string &stored, const std::string &offered);
Fault hash_plain_passwords(sqlite3 *db);

// Order (dozst_order.cpp): a data table's rows written anew in an order;
// a database of an older format brought to FORMAT.
Fault rewrite_rows(sqlite3 *db, const std::string &dt, const std::string &nat_expr, const std::string &seq_expr,
                   const std::string &order_by, bool ids_from_one = false);
// `kept` tells that the file stays as it is because this connection may
// not write it; it is then read in its own layout.
Fault upgrade_row_order(sqlite3 *db, int format, bool &kept);

// Upper-cased copy; names are kept in upper case.
std::string upper(std::string s);
// A DOZ name: letters, digits, "#", "%", "_"; one character must be a
// letter or "%".
bool valid_name(const std::string &s, size_t max);

// A table definition and where its rows live, as read from the catalogue.
struct TableEntry {
    int64_t id = 0;     // relation id, stable across renames
    std::string data;   // the SQLite table of the rows ("d" and nine digits)
    int64_t rows = 0;   // not cached: read when needed
    TableInfo info;
    // No real of the table is stored as bytes (see plain_reals_key()), so
    // SQLite compares its real columns exactly as the query language does.
    bool plain_reals = false;
    // Read from a file of format 1 (see Database::older_layout_): the rows
    // lie in natural order with their ids in nat, and a sequenced table's
    // order is in seq.
    bool older_layout = false;
    // A sequenced table's index on seq is known to be there (see
    // DbAccess::index_ids()).
    bool ids_indexed = false;
};

struct DbCache {
    std::map<std::string, sqlite3_stmt *> stmts;
    std::map<std::string, std::shared_ptr<TableEntry>> tables;
    int64_t data_version = -1;
    std::set<int64_t> use_checked;  // tables found free of others' USE in this transaction
    ~DbCache();
};

// Rows (dozst_rows.cpp): a row checked against a table's columns, its
// key made in `key` when one is asked for (see append_key()); the head of
// an INSERT of new rows into a table's data table, up to VALUES.
Fault check_row(const TableEntry &t, const std::vector<doz::Value> &row, std::string *key, bool ordered);
std::string insert_head(const TableEntry &t);

// Conditions (dozst_cond.cpp): the SQL of a condition over a data table's
// columns with its parameters in order, false when a part of it cannot be
// judged there (`exact`, when given, is cleared where rows pass for the
// reader to judge); the parameters bound from the first on.
bool condition_sql(const TableEntry &t, const Condition &c, int depth, std::string &sql,
                   std::vector<doz::Value> &params, bool *exact = nullptr);
void bind_params(sqlite3_stmt *st, const std::vector<doz::Value> &params);

// The seven system relations in their listing order, each with the
// letter of its dictionary file.
struct SystemTable {
    const char *name;
    char letter;
    int32_t maxsize;
    bool fixed;
    bool gotix;
};
extern const SystemTable SYSTEM_TABLES[7];
int system_index(const std::string &name);  // -1 when not a system relation
// The items of the system relations and the columns of each.
const std::vector<Item> &system_items();
const std::vector<ColumnDef> &system_columns(int table);
// The data-file name of a dictionary file: the database name padded with
// "_" to nine characters, then the letter.
std::string dictionary_file(const std::string &db, char letter);

}  // namespace dozstore
