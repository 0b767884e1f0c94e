// A write transaction held on a database file by a process of the test's
// own: a statement that writes meets it and waits for the write lock
// (the interpreter waits 15 seconds before it gives up).
#pragma once

#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace qytest {

// Held from hold() until release() (or the end of the holder) or `most`,
// whichever comes first.
class Holder {
  public:
    Holder() = default;
    Holder(const Holder &) = delete;
    Holder &operator=(const Holder &) = delete;
    ~Holder() { release(); }
    bool hold(const std::string &file, std::chrono::seconds most)
    {
        int go[2], ready[2];
        if (pipe2(go, O_CLOEXEC) != 0 || pipe2(ready, O_CLOEXEC) != 0)
            return false;
        pid_ = fork();
        if (pid_ == 0) {
            close(go[1]);
            close(ready[0]);
            sqlite3 *db = nullptr;
            char held = 'n';
            if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
                sqlite3_busy_timeout(db, 30000);
                if (sqlite3_exec(db, "BEGIN IMMEDIATE; INSERT OR REPLACE INTO doz_meta VALUES('holder', 1)",
                                 nullptr, nullptr, nullptr) == SQLITE_OK)
                    held = 'y';
            }
            ssize_t w = write(ready[1], &held, 1);
            (void)w;
            // Until the test lets go (its end of the pipe closed) or `most`.
            pollfd p{go[0], POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::chrono::milliseconds(most).count()));
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(db);
            _exit(0);
        }
        close(go[0]);
        close(ready[1]);
        go_ = go[1];
        char held = 0;
        while (read(ready[0], &held, 1) < 0 && errno == EINTR) {
        }
        close(ready[0]);
        return held == 'y';
    }
    void release()
    {
        if (go_ >= 0)
            close(go_);
        go_ = -1;
        if (pid_ > 0)
            while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
            }
        pid_ = -1;
    }

  private:
    pid_t pid_ = -1;
    int go_ = -1;
};

}  // namespace qytest
