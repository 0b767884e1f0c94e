// Shared pieces of the tests of a database read by another account from
// a folder it may not write: a reader run as nobody in a process of its
// own that asks this process to act at points of its read, and a writer
// on the database file set up as the storage sets up its own.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

namespace dozst_read {

// Why these tests cannot run here, or "" when they can.
inline std::string unsupported()
{
    if (geteuid() != 0)
        return "not run by root: no second account to become";
    if (!getpwnam("nobody"))
        return "no account nobody";
    return "";
}

// `body` run as nobody in a process of its own; what it returned.  The
// body may call ask(n) (a point of its read, numbered as it likes): this
// process then runs act(n), and the body goes on once that returned.
inline std::string as_nobody(const std::function<std::string(const std::function<void(int)> &ask)> &body,
                             const std::function<void(int)> &act = {})
{
    int up[2], down[2];
    if (pipe2(up, O_CLOEXEC) != 0 || pipe2(down, O_CLOEXEC) != 0)
        return "no pipes";
    const pid_t kid = fork();
    if (kid == 0) {
        close(up[0]);
        close(down[1]);
        const passwd *pw = getpwnam("nobody");
        std::string out;
        if (setgroups(0, nullptr) != 0 || setresgid(pw->pw_gid, pw->pw_gid, pw->pw_gid) != 0 ||
            setresuid(pw->pw_uid, pw->pw_uid, pw->pw_uid) != 0) {
            out = "cannot become nobody";
        } else {
            out = body([&](int n) {
                const char line[2] = {'A', static_cast<char>('0' + n)};
                char c = 0;
                if (write(up[1], line, 2) != 2)
                    _exit(1);
                while (read(down[0], &c, 1) < 0 && errno == EINTR) {
                }
            });
        }
        std::string msg = "R" + out;
        for (size_t done = 0; done < msg.size();) {
            ssize_t w = write(up[1], msg.data() + done, msg.size() - done);
            if (w <= 0)
                break;
            done += static_cast<size_t>(w);
        }
        _exit(0);
    }
    close(up[1]);
    close(down[0]);
    std::string result = "no answer";
    char c;
    for (ssize_t n; (n = read(up[0], &c, 1)) != 0;) {
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            break;
        if (c == 'A') {
            char k = 0;
            while (read(up[0], &k, 1) < 0 && errno == EINTR) {
            }
            if (act)
                act(k - '0');
            ssize_t w = write(down[1], "d", 1);
            (void)w;
            continue;
        }
        result.clear();
        char buf[4096];
        for (ssize_t r; (r = read(up[0], buf, sizeof buf)) != 0;) {
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0)
                break;
            result.append(buf, static_cast<size_t>(r));
        }
        break;
    }
    close(up[0]);
    close(down[1]);
    while (waitpid(kid, nullptr, 0) < 0 && errno == EINTR) {
    }
    return result;
}

// A file's place, size and times, to tell whether it changed.
struct FileIdOf {
    struct stat st {};
    explicit FileIdOf(const std::string &path) { ::stat(path.c_str(), &st); }
    bool operator==(const FileIdOf &o) const
    {
        return st.st_dev == o.st.st_dev && st.st_ino == o.st.st_ino && st.st_size == o.st.st_size &&
               st.st_mtim.tv_sec == o.st.st_mtim.tv_sec && st.st_mtim.tv_nsec == o.st.st_mtim.tv_nsec &&
               st.st_ctim.tv_sec == o.st.st_ctim.tv_sec && st.st_ctim.tv_nsec == o.st.st_ctim.tv_nsec;
    }
};

// Another connection writing the database file as the storage's own do
// (WAL, full syncs), from this process.
struct Writer {
    sqlite3 *db = nullptr;
    explicit Writer(const std::string &file)
    {
        EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
    }
    ~Writer() { sqlite3_close(db); }
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;
    void exec(const std::string &sql)
    {
        char *err = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << sql << ": "
                                                                                     << (err ? err : "");
        sqlite3_free(err);
    }
    // The data table of a user table.
    std::string data_of(const std::string &table)
    {
        sqlite3_stmt *st = nullptr;
        sqlite3_prepare_v2(db, "SELECT id FROM doz_relations WHERE name=?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        char name[16] = "none";
        if (sqlite3_step(st) == SQLITE_ROW)
            snprintf(name, sizeof name, "d%09lld", static_cast<long long>(sqlite3_column_int64(st, 0)));
        sqlite3_finalize(st);
        return name;
    }
    // Every row's first column set to `value` in one commit, then copied
    // into the file: by an explicit checkpoint, or (`past_checkpoint`) by
    // SQLite's automatic one, the commit carrying more than its 1000
    // pages (a scratch table of blobs beside).
    void change_all(const std::string &table, int value, bool past_checkpoint)
    {
        const std::string data = data_of(table);
        exec("BEGIN IMMEDIATE");
        exec("UPDATE " + data + " SET c0=" + std::to_string(value));
        if (past_checkpoint) {
            exec("CREATE TABLE IF NOT EXISTS pad(b)");
            exec("DELETE FROM pad");
            exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1100) "
                 "INSERT INTO pad SELECT zeroblob(32000) FROM n");
        }
        exec("COMMIT");
        if (!past_checkpoint)
            exec("PRAGMA wal_checkpoint(PASSIVE)");
    }
};

}  // namespace dozst_read
