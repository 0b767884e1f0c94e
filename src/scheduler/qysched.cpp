// Requests: buffers, queries, waiting, status and messages, modes, and the
// per-connection procedures.

#include "qysched_int.h"

using namespace qy;

// ---- requests ------------------------------------------------------------

void *doz_create_buffer(int cid, int size)
{
    // The earlier segment is detached and marked for removal before anything else is checked, so a
    // failure anywhere below leaves the connection with no buffer at all, not the old one.
    Connection *c = idle_connection(cid);
    if (!c)
        return nullptr;
    auto fail = [&]() -> void * {
        set_qerror(c, DOZ_E_SHM, true);
        return nullptr;
    };
    if (c->buffer) {
        shmdt(c->buffer);
        c->buffer = nullptr;
    }
    if (c->shmid >= 0) {
        shmctl(c->shmid, IPC_RMID, nullptr);
        c->shmid = -1;
    }
    // A zero or negative size still discards the old buffer and then fails with DOZ_E_SHM.
    if (size <= 0)
        return fail();
    int id = shmget(IPC_PRIVATE, static_cast<size_t>(size), IPC_CREAT | 0600);
    if (id < 0) {
        report(QY_SHMGET_FAILED, errno);
        return fail();
    }
    if (!c->remote) {
        struct shmid_ds ds;
        // For a local interpreter the new segment's owner becomes the installation's uid: the
        // comma operator changes the owner after IPC_STAT succeeds and before IPC_SET is called.
        // If either call fails, the segment is removed so it does not outlive the failed call.
        if (shmctl(id, IPC_STAT, &ds) != 0 || (ds.shm_perm.uid = lib.inst_uid, shmctl(id, IPC_SET, &ds)) != 0) {
            report(QY_SHMCTL_FAILED, errno);
            shmctl(id, IPC_RMID, nullptr);
            return fail();
        }
    }
    // With a null address the system chooses where to attach. The value (void *)-1 is shmat's
    // failure result.
    void *at = shmat(id, nullptr, SHM_RND);
    if (at == reinterpret_cast<void *>(-1)) {
        report(QY_SHMAT_FAILED, errno);
        shmctl(id, IPC_RMID, nullptr);
        return fail();
    }
    c->shmid = id;
    c->buffer = static_cast<unsigned char *>(at);
    c->buffer_size = size;
    // The row count starts equal to the byte size. doz_set_buffer_rows later changes only the row
    // count, sending kind 0, where this call sends kind 1 with the size.
    c->buffer_rows = size;
    clear_status(c);
    // If the interpreter cannot be told, null is returned while the new segment stays recorded on
    // the connection.
    if (send_buff(c, 1, size) != 0)
        return nullptr;
    return c->buffer;
}

int doz_set_buffer_rows(int cid, int rows)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    // The row count is stored before the send, whatever the send's result.
    c->buffer_rows = rows;
    return send_buff(c, 0, rows);
}

// Shared by doz_query, doz_querym and send_query_forced_wait. The with_modes flag chooses between
// the QUERYM layout (modes word, then text) and the QUERY layout (text where the modes word would
// be).
static int send_query(Connection *c, const char *text, bool with_modes, uint32_t modes)
{
    if (c->dead) {
        set_qerror(c, DOZ_E_DEAD, false);
        return -1;
    }
    if (c->init_state != DOZ_READY) {
        set_qerror(c, DOZ_E_NOT_READY, false);
        return -1;
    }
    // Any earlier query on this connection is waited for first, so its status is not cleared and
    // the message is not reused while that query runs.
    doz_qwait(c->cid);
    clear_status(c);
    size_t len = text ? strlen(text) : 0;
    // The text and its terminator must fit, so a text of exactly DOZ_MAX_QUERY characters is
    // already refused.
    if (len >= static_cast<size_t>(DOZ_MAX_QUERY)) {
        set_qerror(c, DOZ_E_TOO_LONG, true);
        return -1;
    }
    // One message serves every connection. Each send fills the code, text and terminator before
    // transmit.
    static DozQuerymMsg msg;  // large: kept off the stack
    size_t payload;
    char *dest;
    if (with_modes) {
        // The modes are applied locally without sending. The server's share, masked by
        // DOZ_SERVER_MASK, travels in the message itself.
        set_modes_as_necessary(c, modes, false);
        msg.h.code = DOZ_QUERYM;
        msg.modes = static_cast<int32_t>(modes & DOZ_SERVER_MASK);
        dest = msg.text;
        // The payload is the 4-byte modes word, the text and its terminator: a 6-character text
        // gives 11 bytes here, and 7 bytes as a plain query.
        payload = len + 5;
    } else {
        msg.h.code = DOZ_QUERY;
        dest = reinterpret_cast<char *>(&msg.modes);  // QUERY's text starts at offset 16
        payload = len + 1;
    }
    memcpy(dest, text ? text : "", len);
    dest[len] = '\0';
    // The flags are set before transmit so that a reply handled from a signal finds the request
    // running. Both are reset if the send fails. Blob numbering restarts at 0 for each query.
    c->busy = 1;
    c->in_query = 1;
    c->blob_number = 0;
    if (transmit(c, &msg, payload) != 0) {
        c->busy = 0;
        c->in_query = 0;
        return -1;
    }
    // In WAIT mode the call returns only after the acknowledgement. Otherwise it returns at once,
    // and the end of the query is seen through doz_qwait, doz_busy or doz_handle_signals.
    if (c->current & DOZ_M_WAIT)
        return wait_for_ack(c);
    return 0;
}

namespace qy {
// WAIT is forced for this one query only. The caller's current modes are restored whether the send
// succeeded or not.
int send_query_forced_wait(Connection *c, const char *text)
{
    uint32_t saved = c->current;
    c->current |= DOZ_M_WAIT;
    int r = send_query(c, text, false, 0);
    c->current = saved;
    return r;
}
}  // namespace

int doz_query(int cid, const char *text)
{
    Connection *c = check_connection(cid);
    // check_connection only: send_query itself refuses dead or unready connections and waits out a
    // running query.
    return c ? send_query(c, text, false, 0) : -1;
}

int doz_querym(int cid, const char *text, uint32_t modes)
{
    Connection *c = check_connection(cid);
    return c ? send_query(c, text, true, modes) : -1;
}

int doz_Query(int cid, ...)
{
    Connection *c = check_connection(cid);
    // Readiness is checked once, before the list is read. Returns the result of the last text
    // sent.
    if (!c || !ready(c))
        return -1;
    va_list ap;
    va_start(ap, cid);
    int r = 0;
    while (const char *text = va_arg(ap, const char *)) {
        r = doz_query(cid, text);
        // With three texts, if the second leaves the error flag set, the third is never sent and
        // the second's result is returned.
        if (c->status[DOZ_ST_ERROR])
            break;
    }
    va_end(ap);
    return r;
}

int doz_qwait(int cid)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    // A connection with no request running returns 0 at once, even if it is dead.
    if (!c->busy)
        return 0;
    if (c->current & DOZ_M_WAIT)
        return wait_for_ack(c);
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR1);
    sigaddset(&block, SIGCHLD);
    // SIGUSR1 and SIGCHLD are held so that one arriving between the busy check and the wait is not
    // lost; pause_on_pipe waits with the old mask.
    sigprocmask(SIG_BLOCK, &block, &old);
    while (c->busy && !c->dead) {
        // Cleared before the messages are handled, so a signal arriving after them is noticed on
        // the next round.
        lib.signal_arrived = 0;
        handle_any_messages();
        if (!c->busy || c->dead)
            break;
        // An interpreter this program did not start sends no SIGCHLD, so its process is checked
        // each round.
        if (!c->own_child && !check_process(c->pid)) {
            panic(c, 0);
            break;
        }
        // A signal blocked above is delivered inside the wait; the bound
        // covers an interpreter that put a message on the queue without one.
        pause_on_pipe(100, &old);
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    handle_any_messages();  // done procedures owed to a death
    return c->dead ? -1 : 0;
}

// A busy connection's interpreter that ended, or whose queue was removed,
// answers nothing: the connection is dead, and the request it had is over.
// Our own interpreter's end comes with SIGCHLD and a removed queue fails
// the next receive, but another program's interpreter (a display-server
// client's) sends no signal when it goes, and nothing may be received
// while the caller waits: so each look at a busy connection looks at both.
static void look_after(Connection *c)
{
    struct msqid_ds q;
    // Only EIDRM or EINVAL from IPC_STAT count as a removed queue; other failures leave the
    // connection alone.
    const bool gone = (!c->own_child && !check_process(c->pid)) ||
                      (c->msqid >= 0 && msgctl(c->msqid, IPC_STAT, &q) != 0 && (errno == EIDRM || errno == EINVAL));
    if (gone)
        panic(c, 0);
}

int doz_busy(int cid)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    // Only a live busy connection is examined, and busy is read only after look_after has run.
    if (c->busy && !c->dead)
        look_after(c);
    return c->busy ? 1 : 0;
}

int doz_error(int cid)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    return c->status[DOZ_ST_ERROR] ? 1 : 0;
}

int doz_clear_error(int cid)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    clear_status(c);
    return 0;
}

int doz_status(int cid, int *code, int *code2, int *code3, int *rows, int *fifth)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    // Every pointer is optional, and a null one is skipped. status[0] is not reported; the return
    // value is the second code.
    if (code)
        *code = c->status[1];
    if (code2)
        *code2 = c->status[2];
    if (code3)
        *code3 = c->status[3];
    if (rows)
        *rows = c->status[4];
    if (fifth)
        *fifth = c->status[5];
    return c->status[2];
}

static void error_text(char *out, int code)
{
    // A zero code gives an empty text rather than a catalogue message. snprintf with 81 bytes
    // keeps at most 80 characters.
    if (code == 0) {
        out[0] = '\0';
        return;
    }
    snprintf(out, 81, "%s", vx_msgf(lib.lib_catd, QY_ERROR_CODE, code).c_str());
}

// Waits for the interpreter's answer to a question, passing over local
// wake-ups; false when the connection died first.
static bool await_reply(Connection *c, DozMsg *reply, size_t room)
{
    // Failed receives other than RECV_DEAD, and local wake-ups, are passed over; the loop ends
    // only on a real reply or the connection's death.
    for (;;) {
        int n = receive_message(c, reply, room, true);
        if (n == RECV_DEAD)
            return false;
        if (n >= 0 && reply->h.code != DOZ_LOCAL_WAKE)
            return true;
    }
}

int doz_mess(int cid, char *text1, char *text2, char *text3)
{
    Connection *c = check_connection(cid);
    if (!c || c->busy)
        return -1;
    // The codes are read before any branch, so every path reports the same three.
    int code = c->status[1], code2 = c->status[2], code3 = c->status[3];
    if (c->dead || c->init_state != DOZ_READY) {
        // The interpreter cannot be asked: the codes themselves, the first
        // with its catalogue text when there is one.  Texts follow the
        // query / database / filer order of the status block.
        error_text(text1, code);
        error_text(text2, code2);
        error_text(text3, code3);
        // Only the first text can be replaced. At most 80 characters are copied into an 81-byte
        // text, and t's 82 bytes leave room for nl_qmsg's 80.
        if (code != 0 && qerror_catalogue_open()) {
            char t[82] = "";
            nl_qmsg(code, t, 80);
            if (t[0]) {
                size_t n = strnlen(t, 80);
                memcpy(text1, t, n);
                text1[n] = '\0';
            }
        }
        return -1;
    }
    // The three texts are filled from the satellite's lines, yet -1 is still returned.
    if (c->status[DOZ_ST_ERROR] && (code == 17 || code2 == 99 || code3 == 93)) {
        // A satellite failed: its own lines.
        snprintf(text1, 81, "%s", lib.satellite_lines[0].c_str());
        snprintf(text2, 81, "%s", lib.satellite_lines[1].c_str());
        snprintf(text3, 81, "%s", lib.satellite_lines[2].c_str());
        return -1;
    }
    DozErrMsg m{};
    m.h.code = DOZ_ERR;
    m.code[0] = code;
    m.code[1] = code2;
    m.code[2] = code3;
    // The payload is the three 4-byte codes.
    if (transmit(c, &m, 12) != 0)
        return -1;
    DozMsg reply;
    if (!await_reply(c, &reply, DOZ_ERR_REPLY_BYTES))
        return -1;
    auto *r = reinterpret_cast<DozErrReplyMsg *>(&reply);
    // "%.80s" keeps each text to 80 characters even when the reply's field is not terminated.
    snprintf(text1, 81, "%.80s", r->text1);
    snprintf(text2, 81, "%.80s", r->text2);
    snprintf(text3, 81, "%.80s", r->text3);
    return 0;
}

int doz_status_mess(int cid, char *text)
{
    Connection *c = check_connection(cid);
    if (!c || c->busy)
        return -1;
    if (c->dead || c->init_state != DOZ_READY) {
        text[0] = '\0';
        return -1;
    }
    // A header-only message with an empty payload.
    DozHeader m{DOZ_TO_SERVER, 0, DOZ_QSTAT};
    if (transmit(c, &m, 0) != 0)
        return -1;
    DozMsg reply;
    if (!await_reply(c, &reply, DOZ_QSTAT_REPLY_BYTES))
        return -1;
    snprintf(text, DOZ_QSTAT_REPLY_BYTES, "%.81s", reinterpret_cast<DozQstatReplyMsg *>(&reply)->text);
    return 0;
}

int doz_abort(int cid)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    // While a satellite is being started, that satellite is terminated instead of signalling the
    // interpreter. 0 is returned even when no process was signalled.
    if (lib.in_satellite_start && c->satellite_pid > 0)
        kill(c->satellite_pid, SIGTERM);
    else if (c->pid > 0)
        kill(c->pid, SIGUSR1);
    // A callback running now sees doz_callback_abandoned become true.
    if (lib.in_callback)
        lib.callback_abandoned = 1;
    return 0;
}

int doz_mode(int cid, const char *name, int on)
{
    // A name's index in this table is its mode bit. The empty entry at 5 never matches, since an
    // empty name is refused before the search, so bit 5 cannot be set by name.
    static const char *const names[12] = {"FLAGS", "EOB",  "TRAP",        "TYPE",   "WAIT",          "",
                                          "SCAN",  "INTERACTIVE", "NOEVAL", "SUBCOMPONENTS", "SIGNAL_DONE",
                                          "NO_SUICIDE"};
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    clear_status(c);
    std::string n = name ? name : "";
    // Spaces and tabs are trimmed and the name is upper-cased: " wait " becomes "WAIT", bit 4,
    // mask 16.
    size_t b = n.find_first_not_of(" \t"), e = n.find_last_not_of(" \t");
    n = b == std::string::npos ? "" : n.substr(b, e - b + 1);
    for (char &ch : n)
        ch = static_cast<char>(toupper(static_cast<unsigned char>(ch)));
    int bit = -1;
    for (int i = 0; i < 12 && !n.empty(); i++)
        if (n == names[i])
            bit = i;
    if (bit < 0) {
        set_qerror(c, DOZ_E_BAD_MODE, true);
        return -1;
    }
    uint32_t m = 1u << bit;
    uint32_t want = on ? (c->current | m) : (c->current & ~m);
    int r = set_modes_as_necessary(c, want, true);
    // The requested modes change only when setting succeeded. The current modes are then reset to
    // the requested ones either way, so a failed change leaves the last modes that were set
    // successfully.
    if (r == 0)
        c->requested = on ? (c->requested | m) : (c->requested & ~m);
    c->current = c->requested;
    call_error_proc(c);
    return r;
}

int doz_set_modes(int cid, uint32_t modes)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    clear_status(c);
    // As in doz_mode, a failure leaves both mode words at the previous requested value.
    int r = set_modes_as_necessary(c, modes, true);
    if (r == 0)
        c->requested = modes;
    c->current = c->requested;
    call_error_proc(c);
    return r;
}

// The interpreter hands the dump over in the buffer; it goes into a new
// file of our own (mode 0600, a name nobody else chose), whose path the
// caller gets and removes once it has read it.  The connection removes
// the last one left when it ends.
int doz_dumpinfo(int cid, int kind, char *path, size_t path_size)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    clear_status(c);
    // Emptied first, so every failure leaves the caller an empty path.
    if (path && path_size)
        path[0] = '\0';
    DozDumpMsg m{};
    m.h.code = DOZ_DUMP;
    m.kind = kind;
    m.pid = getpid();
    // The 8-byte payload is the kind and this process's pid. Nothing is written when the send
    // fails, when status[0] is set or when there is no buffer.
    int r = send_message(c, &m, 8, true);
    if (r != 0 || c->status[0] || !c->buffer)
        return r;
    const char *tmp = getenv("TMPDIR");
    // With TMPDIR unset and pid 4242, the template is "/tmp/.dump4242.XXXXXX".
    std::string name = std::string(tmp && *tmp ? tmp : "/tmp") + "/.dump" + std::to_string(getpid()) + ".XXXXXX";
    // The program's own file: made new (mkostemp: O_EXCL, mode 0600) under a
    // name no other account can foresee, never one that is there.
    int fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        report(QY_DUMP_FILE_FAILED, errno);
        return -1;
    }
    // Bounded by both data_bytes and the buffer size, and cut at the first NUL: with 500 data
    // bytes and a 400-byte buffer, at most 400 bytes are written.
    const size_t bytes = strnlen(reinterpret_cast<const char *>(c->buffer), std::min<size_t>(c->data_bytes, c->buffer_size));
    bool written = true;
    // EINTR retries the write. A write of 0 bytes counts as failure, so the loop cannot spin.
    for (size_t at = 0; written && at < bytes;) {
        ssize_t w = write(fd, c->buffer + at, bytes - at);
        if (w < 0 && errno == EINTR)
            continue;
        written = w > 0;
        at += written ? static_cast<size_t>(w) : 0;
    }
    // A failing close counts too, and the partial file is removed.
    if (close(fd) != 0 || !written) {
        report(QY_DUMP_FILE_FAILED, errno);
        unlink(name.c_str());
        return -1;
    }
    if (!c->dump_path.empty())
        unlink(c->dump_path.c_str());  // an earlier one its caller left
    c->dump_path = name;
    if (path && path_size)
        snprintf(path, path_size, "%s", name.c_str());
    return 0;
}

int doz_authorise(int cid, int right)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    // A failed send gives 0, "not authorised", rather than -1. The answer is 1 only with no error
    // and the fifth status word equal to 1.
    if (send_int(c, DOZ_AUTHORISE, right) != 0)
        return 0;
    return !c->status[DOZ_ST_ERROR] && c->status[DOZ_ST_FIFTH] == 1 ? 1 : 0;
}

int doz_set_format_option(int cid, int option)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    clear_status(c);
    return send_int(c, DOZ_FORMAT, option);
}

int doz_set_eob_proc(int cid, DozEobProc proc)
{
    Connection *c = check_connection(cid);
    if (!c)
        return -1;
    // Unlike the other setters, this one takes a busy connection and waits for its query to end
    // before replacing the procedure.
    doz_qwait(cid);
    c->eob_proc = proc;
    return 0;
}

int doz_set_done_proc(int cid, DozDoneProc proc)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    c->done_proc = proc;
    return 0;
}

int doz_set_error_proc(int cid, DozErrorProc proc)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    c->error_proc = proc;
    return 0;
}

int doz_set_blob_retrieval_proc(int cid, DozBlobRetrievalProc proc)
{
    Connection *c = idle_connection(cid);
    if (!c)
        return -1;
    c->blob_proc = proc;
    // The interpreter is told 1 or 0: whether a procedure is now set.
    return send_int(c, DOZ_BLOB_RETRIEVAL, proc ? 1 : 0);
}

int doz_set_callback_proc(int kind, DozCallback proc)
{
    // A kind outside 1 to 5 is ignored yet still returned; slot 0 is never set.
    if (kind >= 1 && kind <= 5)
        lib.callbacks[kind] = proc;
    return kind;
}

bool doz_callback_abandoned() { return lib.callback_abandoned != 0; }

int doz_signal_fd() { return lib.signal_pipe[0]; }

void doz_handle_signals()
{
    char sink[64];
    // Reading stops when read returns 0 or less, that is when the pipe is empty. signal_arrived is
    // then cleared before the waiting messages are handled.
    while (lib.signal_pipe[0] >= 0 && read(lib.signal_pipe[0], sink, sizeof sink) > 0) {
    }
    lib.signal_arrived = 0;
    handle_any_messages();
}
