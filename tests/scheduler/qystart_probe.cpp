// Starts one interpreter with the environment it is given and reports:
// "<result> <status[1]>\n" on standard output, the library's error texts
// on standard error.  Ends the connection again.
//
// qystart_probe split: the start is begun (doz_init_start) and finished
// only once the interpreter has answered or ended, as a caller that made
// its windows meanwhile would find it; the same report.
// qystart_probe abandon: begun likewise and then ended unfinished
// (doz_term); reports "<result> <end's result> queue <gone|left>
// children <none|left>\n".
// Once a start has been begun, the file $PROBE_BEGUN (when set) is made:
// a test's interpreter may wait for it to end only after the start.
#include "qysched.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

static void to_stderr(const char *text) { fputs(text, stderr); }

// Until the started program has ended or put its answer
// on the queue; at most ten seconds.
static void await_answer_or_end(int cid)
{
    int msqid = -1;
    doz_get_server_details(cid, nullptr, &msqid, nullptr);
    for (int i = 0; i < 10000; i++) {
        siginfo_t si{};
        if (waitid(P_ALL, 0, &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid != 0)
            return;
        if (doz_dead(cid) == 1)
            return;  // ended, and reaped by the library's handler
        struct msqid_ds ds {};
        if (msgctl(msqid, IPC_STAT, &ds) == 0 && ds.msg_lspid != 0 && ds.msg_lspid != getpid())
            return;
        usleep(1000);
    }
}

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    doz_set_system_error_proc(to_stderr);
    int cid = -1;
    int r;
    if (mode.empty()) {
        r = doz_init(&cid, "", "PROBE", DOZ_START_WORD);
    } else {
        r = doz_init_start(&cid, "", "PROBE", DOZ_START_WORD);
        if (const char *begun = getenv("PROBE_BEGUN"); r == 0 && begun) {
            int fd = open(begun, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
            if (fd >= 0)
                close(fd);
        }
        if (r == 0)
            await_answer_or_end(cid);
        if (r == 0 && mode == "abandon") {
            int msqid = -1;
            doz_get_server_details(cid, nullptr, &msqid, nullptr);
            int ended = doz_term(cid);
            struct msqid_ds ds {};
            const bool queue_left = msgctl(msqid, IPC_STAT, &ds) == 0;
            const bool children_left = waitpid(-1, nullptr, WNOHANG) != -1 || errno != ECHILD;
            printf("%d %d queue %s children %s\n", r, ended, queue_left ? "left" : "gone",
                   children_left ? "left" : "none");
            return 0;
        }
        if (r == 0)
            r = doz_init_finish(cid);
    }
    int status[6] = {};
    doz_get_qstatus(cid, status);
    printf("%d %d\n", r, status[1]);
    if (doz_term(cid) != 0)
        doz_detach(cid, 1);
    return 0;
}
