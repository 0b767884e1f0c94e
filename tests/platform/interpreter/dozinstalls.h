// Two installations (server directories) of the installed interpreter
// opening one database, for the tests of result-table prefixes: the
// server directories can be made to hand out the same prefixes, so that
// their connections meet on them; a third one holds the connection that
// makes and watches the database.
#pragma once

#include "dozcalls.h"
#include "qytest.h"

#include <fcntl.h>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>

namespace dozinstalls {

namespace fs = std::filesystem;

using dozcalls::codes;
using dozcalls::rows_of;
using dozcalls::run;

inline std::string prefix_name(unsigned n)
{
    char p[8];
    snprintf(p, sizeof p, "RS%02X", n & 0xffu);
    return p;
}

// The interpreter's lock file of `prefix` in a server directory.
inline std::string server_lock(const std::string &dir, const std::string &prefix)
{
    return dir + "/.result." + prefix + ".lock";
}

// Makes every result prefix of the server directory `dir` unusable but
// those of `keep`: a directory stands where its lock file would be.
inline void leave_only(const std::string &dir, const std::set<std::string> &keep)
{
    for (unsigned k = 0; k < 256; k++) {
        const std::string p = prefix_name(k), path = server_lock(dir, p);
        std::error_code ec;
        if (keep.count(p)) {
            if (fs::is_directory(path, ec))
                fs::remove(path, ec);
        } else if (!fs::exists(fs::symlink_status(path, ec))) {
            ASSERT_EQ(mkdir(path.c_str(), 0755), 0) << path;
        }
    }
}

// The prefixes of `dir` whose lock a live connection holds.
inline std::set<std::string> held_in(const std::string &dir)
{
    std::set<std::string> held;
    for (unsigned k = 0; k < 256; k++) {
        const std::string p = prefix_name(k);
        int fd = open(server_lock(dir, p).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) != 0)
            held.insert(p);
        close(fd);
    }
    return held;
}

class TwoInstallations : public qytest::Interpreter {
protected:
    std::string watcher_dir, first, second;  // server directories
    std::string name, where;
    int dba = -1;

    void SetUp() override
    {
        Interpreter::SetUp();
        setenv("QYINT", (qytest::server_dir() + "/tqlserver").c_str(), 1);
        watcher_dir = qytest::own_server_dir("dozresults-0");
        first = qytest::own_server_dir("dozresults-1");
        second = qytest::own_server_dir("dozresults-2");
        char n[16];
        snprintf(n, sizeof n, "R%05X", static_cast<unsigned>(getpid()) & 0xfffffu);
        name = n;
        where = vxtest::temp_dir("dozresults-db");
        // The watcher's prefix is none the tests make the others meet on
        // (RSDF, RSA0 up, RSC0 to RSE7): left to its interpreter's process
        // id it would be RSDF once in 256 runs, held in the database from
        // the start, and a connection wanting RSDF there would rightly
        // take the next one.  Sixty-four, so that it may hold more than
        // one connection at a time.
        std::set<std::string> watcher_own;
        for (unsigned k = 0; k < 0x40; k++)
            watcher_own.insert(prefix_name(k));
        leave_only(watcher_dir, watcher_own);
        ASSERT_FALSE(HasFatalFailure());
        dba = connect(watcher_dir);
        ASSERT_GE(dba, 0) << qytest::errors();
        ASSERT_EQ(run(dba, "CREATE DATABASE " + name + " ON '" + where + "'"), "ok");
        ASSERT_EQ(run(dba, "OPEN " + name), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM N AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE ITEM V AS LONG(9)"), "ok");
        ASSERT_EQ(run(dba, "CREATE T[100] AS N PRIMARY"), "ok");
        for (int k = 1; k <= 3; k++)
            ASSERT_EQ(run(dba, "SELECT " + std::to_string(k) + " AS N FROMVAR TO T"), "ok");
    }
    void TearDown() override
    {
        qytest::close_all();
        int last = connect(watcher_dir);
        if (last >= 0) {
            EXPECT_EQ(run(last, "DROP DATABASE " + name), "ok");
        }
        Interpreter::TearDown();
        for (const std::string &d : {where, watcher_dir, first, second})
            fs::remove_all(d);
    }

    // A connection of an interpreter of the server directory `dir`; on a
    // failure, -1 and in `why` (when given) the status codes and the
    // library's error texts.
    int connect(const std::string &dir, std::string *why = nullptr)
    {
        setenv("DOZ_SERVER_DIR", dir.c_str(), 1);
        int cid = -1;
        const bool started = doz_init(&cid, "", "TESTER", DOZ_START_WORD) == 0;
        if (started && doz_create_buffer(cid, 200000))
            return cid;
        if (why)
            *why = (started ? "no buffer " : "no start ") + (cid >= 0 ? codes(cid) : std::string("no slot")) +
                   " " + qytest::errors();
        return -1;
    }
    // The same, with the database open (named by its place: it is
    // registered in the watcher's server directory alone).
    int open_in(const std::string &dir)
    {
        int cid = connect(dir);
        if (cid < 0 || run(cid, "OPEN " + name + " ON '" + where + "'") != "ok")
            return -1;
        return cid;
    }
    std::string prefix(int cid)
    {
        EXPECT_EQ(run(cid, "PRINT RESULT()"), "ok");
        return reinterpret_cast<const char *>(doz_get_qbuffer(cid));
    }
    bool table_exists(const std::string &table)
    {
        EXPECT_EQ(run(dba, "DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='" + table + "'"), "ok");
        return rows_of(dba) > 0;
    }
    // The database file.
    std::string db_file() const { return where + "/" + name + "/doz.sqlite"; }
    // The values of V in the connection's result table (or another of its
    // own, RSLT...), "-" between them, or the codes of the failure.
    static std::string result_of(int cid, const std::string &table = "RSLT")
    {
        std::string r = run(cid, "DISPLAY V FROM " + table);
        if (r != "ok")
            return r;
        std::string out;
        const auto *buf = static_cast<const unsigned char *>(doz_get_qbuffer(cid));
        for (int i = 0; i < rows_of(cid); i++) {
            int32_t v = 0;  // a LONG is four bytes in the buffer
            memcpy(&v, buf + 4 * i, sizeof v);
            out += (i ? "-" : "") + std::to_string(v);
        }
        return out;
    }
    // `values` rows into the connection's result table, V 1..values plus `base`.
    static std::string select(int cid, int base, int values)
    {
        return run(cid, "SELECT N+" + std::to_string(base) + " AS V FROM T WHERE N<=" + std::to_string(values));
    }
    static std::string expected(int base, int values)
    {
        std::string out;
        for (int k = 1; k <= values; k++)
            out += (k > 1 ? "-" : "") + std::to_string(base + k);
        return out;
    }
};

}  // namespace dozinstalls
