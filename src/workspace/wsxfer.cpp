// Bulk load and unload of one table through a file or a shell pipe, the
// comma-separated output of a query, and the Stop polling of both.
//
// A load reads rows with the transfer codec, packs them into the result
// buffer and sends each batch with one WRITE statement.  An unload runs a
// DISPLAY in the background and writes each buffer from the query
// manager's end-of-buffer handler.  One transfer runs at a time.

#include "wsxfer.h"

#include "dozrow.h"
#include "obbox.h"
#include "dsput.h"
#include "obdb.h"
#include "obdict.h"
#include "qycompat.h"
#include "wsdict.h"
#include "wsxfermsgs.h"
#include "wsxfrej.h"
#include "vxuserwrite.h"

#include <X11/Xlib.h>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

namespace {

WsXferWorkspace ws{};
WsXferUser user{};
float xfer_check_stop_interval = 1.0f;

// ---- module state (one load or unload at a time) ---------------------------------------

ObTransferData transfer{};
FILE *xferf = nullptr;
// The file an unload writes: a new file, put in place when whole.
VxUserStream unload_file;
bool xfer_pipe = false;
bool output_closed = true;
int xstat = 0;
int transfer_count = 0;
int reject_count = 0;
int input_count = 0;
volatile unsigned char transfer_stopped = 0;
bool is_output_to_csv = false;
bool first_buffer = true;
bool handler_called = false;
std::vector<XferName> colnames_head;
XferWriter writer;
int lastq = 0, lastd = 0, lastf = 0;

// Stop polling.
int stop_check_count = 0;
int stop_check_count_interval = 10;
double last_stopcheck_time = 0;
double (*stop_clock)() = nullptr;
long real_polls = 0;

double now_seconds()
{
    if (stop_clock)
        return stop_clock();
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void start_polling()
{
    stop_check_count = 0;
    stop_check_count_interval = 10;
    last_stopcheck_time = now_seconds();
}

// ---- the user ---------------------------------------------------------------------------

// Errors and warnings go to the user's hooks when they are set, else to
// the object layer's boxes (standard error when there is no window).
template <class... A>
void show_error(const VxMsg<A...> &m, std::type_identity_t<A>... args)
{
    if (user.error)
        user.error(m.number, vx_msgf(obmain_ob_nlsfd, m, args...).c_str());
    else
        obbox_error(m, args...);
}

template <class... A>
void show_warning(const VxMsg<A...> &m, std::type_identity_t<A>... args)
{
    if (user.warning)
        user.warning(m.number, vx_msgf(obmain_ob_nlsfd, m, args...).c_str());
    else
        obbox_warning(m, args...);
}

// The rejected rows of a load, each with its line and cause: those of the
// lowest lines only, the rest counted.  The rows the load refuses itself
// are noted as they are read, those the interpreter refuses after their
// batch, so the list is put in line order when it is shown.
constexpr size_t REJECTIONS_SHOWN = 20;
struct Rejection {
    int line;
    std::string text;
};
std::vector<Rejection> rejections;
int rejections_more = 0;

template <class... A>
void note_rejection(const VxMsg<int, A...> &m, int line, std::type_identity_t<A>... args)
{
    auto text = [&] { return vx_msgf(obmain_ob_nlsfd, m, line, args...); };
    if (rejections.size() < REJECTIONS_SHOWN) {
        rejections.push_back({line, text()});
        return;
    }
    rejections_more++;
    auto highest = std::max_element(rejections.begin(), rejections.end(),
                                    [](const Rejection &a, const Rejection &b) { return a.line < b.line; });
    if (line < highest->line)
        *highest = {line, text()};
}

// A row the load itself refuses, by its line, column and cause.
void note_refused_field(int line, const XferColumn *column, int cause)
{
    const char *name = column ? column->name.c_str() : "";
    switch (cause) {
    case XFER_CAUSE_EXTRA_FIELD: note_rejection(XF_REJECTED_EXTRA_FIELD, line); break;
    case XFER_CAUSE_RANGE: note_rejection(XF_REJECTED_OUT_OF_RANGE, line, name); break;
    case XFER_CAUSE_NUL: note_rejection(XF_REJECTED_NUL, line, name); break;
    case XFER_CAUSE_TOO_LONG:
        if (column && column->type == DOZ_T_CHAR)
            note_rejection(XF_REJECTED_CHAR_LONG, line, name);
        else
            note_rejection(XF_REJECTED_TOO_LONG, line, name,
                           column && column->type == DOZ_T_BLOB ? XFER_BLOB_WIDTH : column ? column->length : 0);
        break;
    default: note_rejection(XF_REJECTED_BAD_VALUE, line, name);
    }
}

// A row that ends before its last column, by its line and the first
// column it lacks: it is sent with nulls in the columns it lacks.
int short_rows = 0;
void note_short_row(int line, int got, const std::vector<XferColumn> &cols, int column)
{
    short_rows++;
    const size_t c = static_cast<size_t>(column);
    const char *name = c < cols.size() ? cols[c].name.c_str() : "";
    note_rejection(got == XFER_ROW_TRUNCATED ? XF_FILE_ENDS_IN_ROW : XF_ROW_ENDS_EARLY, line, name);
}

// "n rows were rejected:" (or "1 row"; or the rows that end early, or
// both counts), then a line for each in line order.
void show_rejections()
{
    std::stable_sort(rejections.begin(), rejections.end(),
                     [](const Rejection &a, const Rejection &b) { return a.line < b.line; });
    std::string more;
    for (const Rejection &r : rejections)
        more += "\n" + r.text;
    if (rejections_more)
        more += "\n" + vx_msgf(obmain_ob_nlsfd, XF_REJECTED_MORE, rejections_more);
    auto tell = [&](const auto &m, auto... args) {
        if (user.warning)
            user.warning(m.number, (vx_msgf(obmain_ob_nlsfd, m, args...) + more).c_str());
        else
            obbox_warning_more(more, m, args...);
    };
    if (reject_count && short_rows)
        tell(XF_REJECTED_AND_SHORT, reject_count, short_rows);
    else if (reject_count == 1)
        tell(XF_ROW_REJECTED);
    else if (reject_count)
        tell(XF_ROWS_REJECTED, reject_count);
    else if (short_rows == 1)
        tell(XF_ROW_SHORT);
    else
        tell(XF_ROWS_SHORT, short_rows);
}

// The rows of the batch on `lines` the interpreter refused, each by its
// line and cause as %REJECTED gives them; false when it gives none.
bool note_refused_rows(const std::vector<int> &lines)
{
    qymgr_qy_set_buffer_rows(1);
    const void *got = qymgr_qy_query("%PRINT %REJECTED", QY_NOWAIT, QY_SIMPLE, QY_IGNORE);
    const bool ok = qymgr_qy_ok() && qymgr_qy_rows() >= 1 && got && qymgr_qy_buffer_size() > 0;
    const std::string text =
        ok ? std::string(static_cast<const char *>(got),
                         strnlen(static_cast<const char *>(got), static_cast<size_t>(qymgr_qy_buffer_size())))
           : std::string();
    const std::vector<WsRejection> refused = wsxfrej_parse(text, lines.size());
    for (const WsRejection &r : refused) {
        const int line = lines[static_cast<size_t>(r.row - 1)];
        if (r.cause == 'K')
            note_rejection(XF_REJECTED_DUPLICATE, line);
        else if (r.cause == 'V')
            note_rejection(XF_REJECTED_COLUMN, line, r.column.c_str());
        else
            note_rejection(XF_REJECTED_BY_DATABASE, line);
    }
    return !refused.empty();
}

// Whether the unload into a file failed (its output refused, or its
// query): the file is left as it was.  The query a failed write aborts
// ends as stopped.
bool unload_failed()
{
    return transfer.direction == XFER_UNLOAD && transfer.medium == XFER_FILE && (writer.failed || xstat != XFER_DONE);
}

void show_status()
{
    if (user.status)
        user.status(transfer_count, reject_count, unload_failed() ? 2 : transfer_stopped ? 1 : 0);
}

QyStopProc set_stop_proc(QyStopProc proc) { return ws.set_stop_proc ? ws.set_stop_proc(proc) : nullptr; }
void enable_stop(int on)
{
    if (ws.enable_stop)
        ws.enable_stop(on);
}

// ---- the input or output ----------------------------------------------------------------

// The system's words for an error number; one no call left says the
// input or output failed.
const char *reason(int error) { return strerror(error ? error : EIO); }

// The input or output of the transfer.  An unload's file is written as
// every file the user names is: into a new file, through its descriptor,
// put in place only when every row is in it (a file there keeps its mode,
// owner, group, links and access list), never through another account's
// link; on a failure the file under the name is left as it was.
FILE *open_transfer(const char *mode)
{
    xfer_pipe = transfer.medium == XFER_PIPE;
    errno = 0;
    if (!xfer_pipe && *mode == 'w') {
        FILE *f = unload_file.open(transfer.path);
        const VxUserWrite &w = unload_file.what();
        if (!f && w.result == VxUserFileResult::FAILED)
            show_error(XF_CANNOT_OPEN, transfer.path, reason(w.error));
        else if (!f)
            show_error(XF_FILE_REFUSED, transfer.path, vx_user_write_why(obmain_ob_nlsfd, w).c_str());
        return f;
    }
    FILE *f = xfer_pipe ? dspipe_ds_open_pipe(transfer.path, *mode == 'r' ? "r" : "a") : fopen(transfer.path, mode);
    if (!f)
        show_error(XF_CANNOT_OPEN, transfer.path, reason(errno));
    return f;
}

// An unload's file put in place, or (after a failed write, told already)
// removed; what keeps it from its place is told to the user.
void close_unload_file()
{
    const bool keep = !writer.failed;
    const VxUserWrite &w = unload_file.close(keep);
    if (!keep || w.written())
        return;
    writer.failed = XFER_WRITE_REFUSED;
    writer.error = w.error;
    if (w.result == VxUserFileResult::FAILED)
        show_error(XF_FILE_KEPT, reason(w.error), transfer.path);
    else
        show_error(XF_FILE_REFUSED, transfer.path, vx_user_write_why(obmain_ob_nlsfd, w).c_str());
}

// Closes the transfer's stream once; a command that reported failure, or
// a file whose last bytes could not be written, is told to the user.
void close_transfer()
{
    if (output_closed || !xferf)
        return;
    output_closed = true;
    FILE *f = xferf;
    xferf = nullptr;
    if (xfer_pipe) {
        if (!dspipe_ds_close_pipe(f)) {
            show_error(XF_PIPE_FAILED);
            xstat = XFER_PIPE_FAILED;
        }
        return;
    }
    if (f == unload_file.stream())
        return close_unload_file();
    fclose(f);
}

std::string column_list(const DictRelation *rel)
{
    std::string s;
    for (const DictColumn *c = rel ? rel->columns : nullptr; c; c = c->next)
        s += (s.empty() ? "" : ", ") + std::string(c->name);
    return s;
}

std::vector<XferColumn> load_columns(const DictRelation *rel)
{
    std::vector<XferColumn> cols;
    for (const DictColumn *c = rel ? rel->columns : nullptr; c; c = c->next) {
        if (!c->item)
            continue;
        XferColumn x;
        x.name = c->name;
        x.type = c->item->type;
        x.length = c->item->length;
        x.precision = c->item->fraction;
        x.count = static_cast<int>(std::clamp<int64_t>(c->item->array_size, 0, DOZ_MAX_ELEMENTS));
        x.var = c->item->var != 0;
        x.ndims = c->item->ndims;
        x.null = c->null != 0;
        cols.push_back(x);
    }
    return cols;
}

void release_table()
{
    obdb_obq_no_access(transfer.table);
}

}  // namespace

void wsxfer_set_workspace(const WsXferWorkspace *hooks) { ws = hooks ? *hooks : WsXferWorkspace{}; }
void wsxfer_set_user(const WsXferUser *hooks) { user = hooks ? *hooks : WsXferUser{}; }
void wsxfer_set_check_stop_interval(float seconds) { xfer_check_stop_interval = seconds > 0 ? seconds : 1.0f; }
void wsxfer_set_clock(double (*clock)())
{
    stop_clock = clock;
    start_polling();
}
long wsxfer_stop_polls() { return real_polls; }

void wsxfer_reset_counters()
{
    reject_count = transfer_count = input_count = 0;
    transfer_stopped = 0;
    if (user.status)
        user.status(-1, -1, 0);
}

// ---- Stop ------------------------------------------------------------------------------------

void stop_transfer()
{
    transfer_stopped = 1;
    set_stop_proc(nullptr);
}

void check_stop_button(int force)
{
    Widget w = ws.stop_widget ? ws.stop_widget() : nullptr;
    if (!w || !XtIsRealized(w))
        return;
    if (!force && ++stop_check_count < stop_check_count_interval)
        return;
    const double now = now_seconds();
    const double elapsed = now - last_stopcheck_time;
    if (!force) {
        // Aim at one real poll per configured interval.
        if (elapsed > 0) {
            double n = xfer_check_stop_interval * stop_check_count_interval / elapsed;
            stop_check_count_interval = static_cast<int>(std::clamp(n, 1.0, 1e7));
        }
        // Too early: the count goes on from here, so that it still
        // counts the calls since the last real poll, as the time does.
        if (elapsed <= 0.8 * xfer_check_stop_interval)
            return;
    }
    last_stopcheck_time = now;
    stop_check_count = 0;
    real_polls++;
    Display *dpy = XtDisplay(w);
    XSync(dpy, False);
    XEvent ev;
    while (XCheckWindowEvent(dpy, XtWindow(w), 0x01FFFFFFL, &ev))
        XtDispatchEvent(&ev);
}

// ---- load -------------------------------------------------------------------------------------

int perform_load(const ObTransferData *request)
{
    xstat = reject_count = transfer_count = input_count = 0;
    transfer_stopped = 0;
    transfer = *request;

    xferf = open_transfer("r");
    if (!xferf)
        return XFER_CANNOT_OPEN;
    output_closed = false;

    const DictRelation *rel = obdict_ob_find_table(transfer.table);
    std::vector<XferColumn> cols = load_columns(rel);
    if (cols.empty()) {
        close_transfer();
        xstat = XFER_NO_COLUMNS;
        return xstat;
    }
    const std::string statement = "WRITE " + column_list(rel) + " TO " + transfer.table;

    XferReader reader;
    reader.in = xferf;
    reader.request = &transfer;
    check_xfer_bcmode(reader);

    // The batch size is known before the interpreter's overwrite setting
    // changes, so that a row too big leaves it as it was.
    const int row_size = xfer_row_size(cols);
    const int rows_per_batch = row_size > 0 ? (qymgr_qy_buffer_size() - 1024) / row_size : 0;
    if (rows_per_batch <= 0) {
        show_error(XF_ROW_TOO_BIG);
        close_transfer();
        release_table();
        return XFER_ROW_TOO_BIG;
    }
    if (transfer.overwrite)
        qymgr_qy_query("SET %OVERWRITE TRUE", QY_NOWAIT, QY_ASIS, QY_WARN);

    unsigned char *const qb = static_cast<unsigned char *>(qymgr_qy_buffer());
    const size_t qbsize = static_cast<size_t>(qymgr_qy_buffer_size());
    DozReader packing(qb, qbsize);
    clear_buffer(packing);
    XferBlobs *blobs = xfer_blobs_new();

    bool failed = false;
    const int saved_mode = ws.get_mode ? ws.get_mode() : 0;
    if (ws.set_mode)
        ws.set_mode(2);
    enable_stop(1);
    QyStopProc previous = set_stop_proc(stop_transfer);
    start_polling();
    check_stop_button(1);

    bool loading_cols = transfer.name_row != 0;
    rejections.clear();
    rejections_more = 0;
    short_rows = 0;
    // The file's line of each row of the batch (the name row is line 1).
    std::vector<int> batch_lines;
    const int first_line = transfer.name_row ? 2 : 1;
    int batch = 0;
    unsigned char *row_at = qb;
    do {
        if (loading_cols) {
            skip_colnames(reader, cols);
            loading_cols = false;
        } else {
            set_buffer_cursor(packing, row_at);
            const int got = load_row(reader, packing, cols, blobs);
            if (got == XFER_ROW_NO_ROOM) {
                // The packer and the batch size disagree: never write a
                // partial row.
                show_error(XF_ROW_TOO_BIG);
                failed = true;
            } else if (got == XFER_ROW_BAD_VALUE) {
                // Never sent: a field its column cannot read would go in
                // as a null.
                reject_count++;
                const size_t bad = static_cast<size_t>(reader.bad_column);
                note_refused_field(first_line + input_count, bad < cols.size() ? &cols[bad] : nullptr,
                                   reader.bad_cause);
            } else if (got != XFER_ROW_EMPTY) {
                // Told with the rejected rows, by its line.
                if (got == XFER_ROW_TRUNCATED || got == XFER_ROW_SHORT)
                    note_short_row(first_line + input_count, got, cols, reader.short_column);
                batch++;
                batch_lines.push_back(first_line + input_count);
                row_at += row_size;
            }
            input_count++;
        }
        if (!failed && (batch == rows_per_batch || (reader.eof_input && batch > 0))) {
            qymgr_qy_set_buffer_rows(batch);
            qymgr_qy_query(statement.c_str(), QY_BGROUND, QY_WRITE, QY_REPORT);
            bool refused = false;
            if (!qymgr_qy_ok()) {
                if (qymgr_qy_stopped())
                    transfer_stopped = 1;
                else
                    refused = failed = true;
            }
            transfer_count += qymgr_qy_rows();
            // A WRITE that failed as a whole (a database that may not be
            // written, say) took none of the batch: its box told the
            // cause, which is no row's, so none is counted or named as
            // refused.
            const int refused_rows = refused ? 0
                                     : transfer_stopped ? qymgr_qy_status2()
                                                        : batch - qymgr_qy_rows();
            reject_count += refused_rows;
            // Each row the interpreter refused by its line and cause, as
            // %REJECTED names them; where it names none, all the batch's
            // rows by line when it refused them all, else the batch's lines.
            const bool named = refused_rows > 0 && !batch_lines.empty() && !transfer_stopped && !refused &&
                               note_refused_rows(batch_lines);
            if (refused_rows > 0 && !batch_lines.empty() && !named) {
                if (refused_rows >= static_cast<int>(batch_lines.size()))
                    for (int line : batch_lines)
                        note_rejection(XF_REJECTED_BY_DATABASE, line);
                else
                    note_rejection(XF_REJECTED_IN_LINES, batch_lines.front(), batch_lines.back(), refused_rows);
            }
            batch_lines.clear();
            show_status();
            init_buffer(packing, qb, qbsize);
            clear_buffer(packing);
            row_at = qb;
            batch = 0;
            check_stop_button(1);
            xfer_blobs_reset(blobs);
        } else {
            check_stop_button(0);
        }
    } while (!reader.eof_input && !transfer_stopped && !failed);

    show_status();
    if (reject_count || short_rows)
        show_rejections();
    set_stop_proc(previous);
    enable_stop(0);
    if (ws.set_mode)
        ws.set_mode(saved_mode);
    if (transfer.overwrite)
        qymgr_qy_query("SET %OVERWRITE FALSE", QY_NOWAIT, QY_ASIS, QY_WARN);
    close_transfer();
    qymgr_qy_set_buffer_rows(0);
    xfer_blobs_free(blobs);
    if (transfer_count || transfer_stopped || failed) {
        if (ws.reset_table_rows)
            ws.reset_table_rows(transfer.table);
        if (ws.show_table_info && ws.show_table_info() && ws.refresh)
            ws.refresh();
    }
    release_table();
    return xstat;
}

// ---- unload -----------------------------------------------------------------------------------

namespace {

// What one buffer of the unload begins with: the name row, the CSV header.
void first_rows(const std::vector<DozColDesc> &cols)
{
    if (!first_buffer)
        return;
    first_buffer = false;
    if (transfer.name_row)
        unload_colnames(writer, colnames_head);
    if (is_output_to_csv)
        write_csv_header(writer, cols);
}

// Writes the rows of the buffer at the reader's cursor; false when the
// output failed.
bool write_rows(DozReader &buffer, int rows, bool poll)
{
    const std::vector<DozColDesc> cols = tinfo_table(buffer);
    first_rows(cols);
    for (int k = 0; k < rows && !transfer_stopped && !writer.failed; k++) {
        if (unload_row(writer, buffer, cols) != 0)
            break;
        align_row(buffer);
        if (transfer.format != XFER_BINARY && transfer.format != XFER_DFS)
            write_row_terminator(writer);
        if (writer.failed)
            break;
        transfer_count++;
        if (poll)
            check_stop_button(0);
    }
    return xfer_flush(writer) == 0;
}

// Reads the head of a delivered buffer; false when it holds nothing.
bool open_buffer(DozReader &buffer)
{
    if (empty_buffer(buffer))
        return false;
    int had_table = 0;
    return prepare_buffer(buffer, &had_table) == 0;
}

void write_failed()
{
    if (writer.failed == XFER_WRITE_SILENT)
        xstat = XFER_NULL_WRITE_FAILED;
    else if (!xfer_pipe && xferf && xferf == unload_file.stream())
        show_error(XF_FILE_KEPT, reason(writer.error), transfer.path);
    else
        show_error(XF_WRITE_FAILED, reason(writer.error));
}

}  // namespace

void unload_handler_gui(int event, int rows, int, DozReader &buffer)
{
    handler_called = true;
    if (event != QY_EVENT_EOB) {
        if (event == QY_EVENT_STOPPED)
            transfer_stopped = 1;
        if (!is_output_to_csv)
            close_transfer();
        clear_buffer(buffer);
        show_status();
        return;
    }
    if (!open_buffer(buffer))
        return;
    QyStopProc previous = set_stop_proc(stop_transfer);
    check_stop_button(1);
    if (!writer.failed && !write_rows(buffer, rows, true)) {
        write_failed();
        clear_buffer(buffer);
        if (!is_output_to_csv)
            close_transfer();
        qymgr_qy_query_abort();
    } else if (transfer_stopped) {
        qymgr_qy_query_abort();
    }
    set_stop_proc(previous);
    show_status();
}

void unload_handler_api(int rows)
{
    static DozReader buffer;  // the table of the first buffer serves the later ones
    init_buffer(buffer, get_qbuffer(), static_cast<size_t>(qymgr_qy_buffer_size()));
    if (!open_buffer(buffer))
        return;
    if (writer.failed || !write_rows(buffer, rows, false)) {
        clear_buffer(buffer);
        query_abort();
        return;
    }
    if (transfer_stopped)
        query_abort();
}

int perform_unload(const ObTransferData *request)
{
    xstat = reject_count = transfer_count = input_count = 0;
    transfer_stopped = 0;
    transfer = *request;
    writer = XferWriter{};

    if (transfer.medium == XFER_FILE) {
        struct stat st{};
        if (stat(transfer.path, &st) == 0 && S_ISREG(st.st_mode)) {
            if (!user.confirm || !user.confirm(XFER_ASK_REPLACE, transfer.path))
                return XFER_DONE;
        }
    }
    xferf = open_transfer("w");  // a user's file: through vxsafefile, see open_transfer
    if (!xferf)
        return XFER_CANNOT_OPEN;
    output_closed = false;
    writer.out = xferf;
    writer.request = &transfer;

    const DictRelation *rel = obdict_ob_find_table(transfer.table);
    std::string statement = "DISPLAY " + column_list(rel) + " FROM " + transfer.table;
    // Use where with no text unloads every row.
    if (transfer.use_where && std::string_view(transfer.where).find_first_not_of(" \t") != std::string_view::npos)
        statement += std::string(" WHERE ") + transfer.where;
    colnames_head.clear();
    for (const DictColumn *c = rel ? rel->columns : nullptr; c; c = c->next)
        colnames_head.push_back({c->name, c->item ? c->item->length : 0});
    if (colnames_head.empty()) {
        writer.failed = XFER_WRITE_REFUSED;  // nothing to write: the old file stays
        close_transfer();
        release_table();
        return XFER_NO_COLUMNS;
    }

    first_buffer = true;
    handler_called = false;
    qymgr_qy_set_override_handler(unload_handler_gui);
    transfer_stopped = 0;
    start_polling();
    enable_stop(1);
    qymgr_qy_query(statement.c_str(), QY_BGROUND, QY_FULL, QY_REPORT);
    enable_stop(0);
    // Stop pressed before the first buffer came ends the query with no
    // buffer delivered: a stopped unload, not an empty one.
    if (!qymgr_qy_ok() && qymgr_qy_stopped())
        transfer_stopped = 1;
    // A query that failed (told by the query manager), not stopped: its
    // rows are not all there, and the old file stays as it was.
    if (!qymgr_qy_ok() && !transfer_stopped && !writer.failed)
        writer.failed = XFER_WRITE_REFUSED;
    // A DISPLAY without rows delivers no buffer: the file still gets its
    // name row, and a pipe its end of input.
    if (!output_closed) {
        if (!handler_called && !writer.failed && !transfer_stopped) {
            if (transfer.name_row)
                unload_colnames(writer, colnames_head);
            if (xfer_flush(writer) != 0)
                write_failed();
        }
        close_transfer();
        if (!handler_called)
            show_status();
    }
    release_table();
    // A stopped unload keeps the rows it wrote; one whose output or query
    // failed (the query then aborted) kept nothing, as its box and status
    // line say.
    if (xstat == XFER_DONE && writer.failed)
        xstat = XFER_WRITE_FAILED;
    return xstat;
}

// ---- comma-separated output --------------------------------------------------------------

int perform_output_csv(const char *text, FILE *file, int api)
{
    if (!file || !text)
        return 0;
    ObTransferData csv;
    xfer_default_request(&csv);
    csv.medium = XFER_FILE;
    csv.format = XFER_DELIMITED;
    csv.terminator = XFER_LF;
    snprintf(csv.delimiter, sizeof csv.delimiter, ",");
    csv.name_row = 0;
    transfer = csv;
    writer = XferWriter{};
    writer.out = file;
    writer.request = &transfer;
    xferf = file;
    output_closed = true;  // the caller's
    is_output_to_csv = true;
    transfer_stopped = 0;
    transfer_count = reject_count = 0;
    first_buffer = true;
    handler_called = false;

    int result = 1;
    if (api) {
        query_on_eob(unload_handler_api);
        query_set_modes(27);
        query(text);
        int code = 0, code2 = 0, code3 = 0, rows = 0, fifth = 0;
        query_status(&code, &code2, &code3, &rows, &fifth);
        if (code == 7)  // stopped by the user
            transfer_stopped = 1;
        if (query_error() || writer.failed) {
            lastq = code;
            lastd = code2;
            lastf = code3;
            result = 0;
        }
        query_on_eob(nullptr);
        qymgr_qy_take_eob();
    } else {
        qymgr_qy_set_override_handler(unload_handler_gui);
        qymgr_qy_query(text, QY_BGROUND, QY_FULL, QY_REPORT);
    }
    is_output_to_csv = false;
    xferf = nullptr;
    return result;
}
