// Runs the query manager's start-up in a process of its own, for the
// outcomes that end the program: qyprobe startup | old-revision | panic
// [begun].  Prints the texts sent, one a line, and what the start-up
// stored.  With "begun" the start is begun first (qymgr_qy_start_interpreter)
// and qymgr_qy_init comes only once the interpreter has answered or ended,
// as when the program makes its windows meanwhile.

#include "qycompat.h"
#include "qymgr.h"
#include "vxcat.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/msg.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string mode;
std::string catalogue;

int watch(const char *text, uint32_t modes)
{
    printf("sent %s\n", text);
    fflush(stdout);
    int r = querym(text, modes);
    if (mode == "old-revision" && strcmp(text, "PRINT REVISION()") == 0)
        strcpy(static_cast<char *>(qymgr_qy_buffer()), "2.90");
    return r;
}

// Until the interpreter has ended or put its answer on
// the queue; at most ten seconds.
void await_answer_or_end()
{
    int msqid = -1;
    query_get_server_details(nullptr, &msqid, nullptr);
    for (int i = 0; i < 10000; i++) {
        siginfo_t si{};
        if (waitid(P_ALL, 0, &si, WEXITED | WNOHANG | WNOWAIT) == 0 && si.si_pid != 0)
            return;
        if (doz_dead(query_connection()) == 1)
            return;  // ended, and reaped by the library's handler
        struct msqid_ds ds {};
        if (msgctl(msqid, IPC_STAT, &ds) == 0 && ds.msg_lspid != 0 && ds.msg_lspid != getpid())
            return;
        usleep(1000);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    mode = argv[1];
    const char *b = getenv("VX_BUILD_DIR");
    catalogue = std::string(b ? b : ".") + "/messages/SUN4SOLARIS/C/vostrelane.cat";
    AppData ad{};
    ad.catd = nl_catopen(catalogue.c_str(), 0);
    ad.user_name = const_cast<char *>("TESTER");
    ad.server_name = const_cast<char *>("");
    ad.buffer_size = 200000;
    ad.runMode = 0;
    ad.dateInputFormat = const_cast<char *>("%d/%m/%y");
    qymgr_qy_set_querym(watch);

    char user[31] = "";
    float revision = 0;
    QySysvars sv{};
    QyDictionaryHooks dict{user, sizeof user, &revision, &sv};
    qymgr_qy_set_dictionary(&dict);

    if (argc > 2 && strcmp(argv[2], "begun") == 0) {
        qymgr_qy_start_interpreter(&ad);
        await_answer_or_end();
    }
    qymgr_qy_init(&ad, 0, 0, 0, nullptr, 0, mode != "panic");
    if (mode == "panic") {
        qymgr_qy_query("NOT A STATEMENT", QY_NOWAIT, QY_SIMPLE, QY_PANIC);
        printf("still running\n");
        return 3;
    }
    printf("user %s\nrevision %.2f\n", user, revision);
    printf("sysvars %d %d %s %d %s %s %d %d %d\n", sv.unique, sv.lockwait, sv.dpriv, sv.reserved, sv.dateinput,
           sv.timezone, sv.overwrite, sv.writecheck, sv.nlsradix);
    printf("ok %d\n", qymgr_qy_ok());
    qymgr_qy_authorise();
    printf("authorised\n");
    qymgr_qy_term();
    return 0;
}
