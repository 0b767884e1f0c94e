// An interpreter that cannot be reached: its queue filled with messages no
// side takes, for the tests of what a program does when an attach fails.
#pragma once

#include <cerrno>
#include <cstddef>
#include <sys/ipc.h>
#include <sys/msg.h>

namespace qytest {

// An interpreter's queue filled with messages of a type neither the
// interpreter nor the client library reads, so that nothing more can be
// sent to the interpreter until the jam goes; it empties the queue again.
class QueueJam {
public:
    explicit QueueJam(int msqid) : q_(msqid)
    {
        Message m{};
        m.mtype = JUNK;
        for (size_t size : {sizeof m.text, size_t(256), size_t(16), size_t(1)})
            while (msgsnd(q_, &m, size, IPC_NOWAIT) == 0) {
            }
        full_ = errno == EAGAIN;
    }
    ~QueueJam()
    {
        Message m{};
        while (msgrcv(q_, &m, sizeof m.text, JUNK, IPC_NOWAIT | MSG_NOERROR) >= 0) {
        }
    }
    QueueJam(const QueueJam &) = delete;
    QueueJam &operator=(const QueueJam &) = delete;
    bool full() const { return full_; }

private:
    struct Message {
        long mtype;
        char text[4096];
    };
    static constexpr long JUNK = 99;
    int q_;
    bool full_ = false;
};

}  // namespace qytest
