// The Database and View panes' commands: open, build, configure, close and
// drop databases, change the password, write the schema, quit; refresh,
// reread the dictionary, view options and the table list.

#include "mndb.h"

#include "dlmess.h"
#include "dytab.h"
#include "menumsgs.h"
#include "mndbstmt.h"
#include "mndy.h"
#include "mnproc.h"
#include "mnmisc.h"
#include "mnqy.h"
#include "obdict.h"
#include "obmain.h"
#include "qychk.h"
#include "qycompat.h"
#include "qymgr.h"
#include "vxcat.h"
#include "vxsafefile.h"
#include "vxuserwrite.h"
#include "mnfiles.h"
#include "wsdict.h"
#include "wsevent.h"
#include "wsmain.h"
#include "wsobjmgr.h"
#include "wstables.h"

#include <Xm/Xm.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Database and View pane commands become interpreter statements through send, and the workspace is
// then brought in line with the result. Most commands follow one pattern: register a file-scope
// value record and an apply procedure for a dialog, fill the dialog with setval, and pop it up;
// the apply procedure later reads the same record back. Open, build, close and drop keep
// wsdict_db_open and wsdict_db_exclusive current, and sens_state reads them when the panes'
// sensitivity is set. Configure keeps an exclusive open only while its dialog is up, and ends it
// on OK, dismiss, reset or a failed read.
DbListValue dblist_dval = {"", "TALMO", "", 0};
// first_password_dval keeps the first entry of a password change until the second entry, read back
// into password_dval, is compared with it.
PasswordValue password_dval, first_password_dval;
DbConfigValue dbconfig_dval;
char file_dval[DLFILE_PATH_SIZE];
MnqOptions options_dval;
MnqOptions mnqview_options;
char tables_dval[256];
// The view options and table list dialogs read these as their value records.
static_assert(sizeof(MnqOptions) == sizeof(ViewOptionsValue) &&
              offsetof(MnqOptions, show_sample_data) == offsetof(ViewOptionsValue, show_sample_data) &&
              offsetof(MnqOptions, show_system_tables) == offsetof(ViewOptionsValue, show_system_tables));
// tables_dval is handed to DL_SET_TABLES as its TablesValue record, so the two sizes must agree.
static_assert(sizeof tables_dval == sizeof(TablesValue));

// The configure command's exclusive open, while its dialog is up.
static bool config_open_pending = false;

// In run mode 0 the commands rebuild the workspace and set sensitivity; in other modes they skip
// both, and open reports success whatever the result.
static int run_mode() { return mndy_mn_run_mode(); }

// Sends one statement; a statement the interpreter could not take whole is
// refused with an error box.  1 on success.
static int send(const std::string &statement, int exec = QY_WAIT, int buffer = QY_SIMPLE, int error = QY_REPORT)
{
    // The length check comes before the query, so an oversized statement is never sent; the caller
    // gets 0 as from a failed send.
    if (!mndb_statement_fits(statement)) {
        dlmess_dialog_show_error(nullptr, mnbld_mn_nlsfd, MN_STATEMENT_TOO_LONG, static_cast<int>(MNDB_STATEMENT_MAX));
        return 0;
    }
    // qymgr_qy_ok gives this query's outcome, which lets callers chain sends and stop at the first
    // one that fails.
    qymgr_qy_query(statement.c_str(), exec, buffer, error);
    return qymgr_qy_ok();
}

// With no dictionary read, both helpers give an empty string, so the strcmp and the path building
// below never see null.
static const char *dict_user() { return wsdict_dictionary ? wsdict_dictionary->user : ""; }
static const char *dict_database() { return wsdict_dictionary ? wsdict_dictionary->database : ""; }
// For this user, open and configure skip the password dialog and send MNDB_DEFAULT_USER itself as
// the password.
static bool default_user() { return std::strcmp(dict_user(), MNDB_DEFAULT_USER) == 0; }

static void refresh_panes()
{
    mnqy_mn_set_dbase_sensitivity();
    mnqy_mn_set_view_sensitivity();
    mnqy_mn_set_query_sensitivity();
    mnqy_mn_set_proc_sensitivity();
}

static void show_none_label()
{
    if (mn_hooks.ws_set_database_label)
        mn_hooks.ws_set_database_label(mnqy_mn_dbnone);
}

static void set_table_list_file()
{
    // The path depends on the dictionary's database and user, so the dictionary has to be read
    // before this runs.
    std::string path = mndb_table_list_path(vx_install_dir(), dict_database(), dict_user());
    wsobj_ws_set_table_list_file(path.c_str());
}

// The workspace after a successful open or build.
static void rebuild_after_open(const char *name)
{
    // Interaction is raised to 2 while the dictionary, table objects and variables are rebuilt,
    // and is dropped to 0 only after the label is set.
    wsevent_ws_set_interaction(2);
    wsdict_ws_read_dictionary(name);
    set_table_list_file();
    wsobj_ws_read_table_list(1);
    wsobj_ws_show_database();
    wsobj_ws_unassign_all_variables(1);
    if (mn_hooks.ws_set_database_label)
        mn_hooks.ws_set_database_label(dict_database());
    wsevent_ws_set_interaction(0);
    wsmain_ws_position_at(0, 0);
}

// ---- the database list ---------------------------------------------------------

static void set_dblist()
{
    // The server's list goes into a file whose path is left in dblist_dval.path; on an error only
    // a warning is printed and the dialog still opens.
    query_dumpinfo(4, dblist_dval.path, sizeof dblist_dval.path);
    if (query_error())
        fputs("Warning! Failed to get DB list from server\n", stderr);
}

static void pop_database_list(Widget w, DlNotifyProc apply, int purpose)
{
    mnmisc_expect_dialog(DL_DATABASE_LIST);
    mnmisc_mn_register(DL_DATABASE_LIST, &dblist_dval, apply);
    if (w)
        XmUpdateDisplay(w);
    set_dblist();
    DialogRecord *rec = &dlmain_dialogs[DL_DATABASE_LIST];
    // setval reads the list file before the unlink below removes it.
    rec->setval(rec, &dblist_dval);
    // The list is in the dialog now: its file, our own, goes at once.
    if (dblist_dval.path[0])
        unlink(dblist_dval.path);
    mnmisc_mn_popup_dialog(w, DL_DATABASE_LIST, purpose);
}

static void pop_password(DlNotifyProc apply)
{
    mnmisc_mn_register(DL_PASSWORD, password_dval, apply);
    DialogRecord *rec = &dlmain_dialogs[DL_PASSWORD];
    rec->setval(rec, password_dval);
    mnmisc_mn_popup_dialog(nullptr, DL_PASSWORD, 4);
}

// ---- open ---------------------------------------------------------------------------

const char *mndb_mn_open_db(const char *name, const char *location, const char *password, int mode)
{
    // A null name returns null before anything is sent, so an open database stays open.
    if (!name)
        return nullptr;
    // The CLOSE ignores errors, so a failed close does not stop the new open; the flags are
    // cleared either way.
    if (wsdict_db_open) {
        // Whatever follows, the earlier database is closed from here on.
        send("CLOSE", QY_WAIT, QY_SIMPLE, QY_IGNORE);
        wsdict_db_open = 0;
        wsdict_db_exclusive = 0;
    }
    // With a password, the PASS statement goes first and a failure skips the open; a null password
    // means only the open is sent.
    int ok = !password || send(mndb_pass_statement(password));
    if (ok)
        ok = send(mndb_open_statement(name, mode, location ? location : ""));
    if (ok) {
        wsdict_db_open = 1;
        // Modes 1 and 2 count as exclusive; mode 0 leaves wsdict_db_exclusive at 0.
        wsdict_db_exclusive = mode == 1 || mode == 2;
        mnproc_set_proc_dirs(dict_user(), name);
    }
    if (run_mode() == 0) {
        if (ok) {
            rebuild_after_open(name);
        } else {
            // The earlier database's boxes leave the canvas with it.
            wsdict_ws_clear_dictionary(1);
            wsmain_ws_clear();
            show_none_label();
        }
        refresh_panes();
    }
    // A new view is made in every run mode, whether or not the open succeeded.
    mngraph_mn_new_view(0, 1);
    // In a nonzero run mode the name comes back even after a failed open; only run mode 0 reports
    // failure as null.
    return ok || run_mode() != 0 ? name : nullptr;
}

static void open_db(DialogRecord *rec, int *done)
{
    *done = 1;
    rec->popdown(rec);
    // This runs after the password dialog, so the typed password in password_dval goes with the
    // open.
    mndb_mn_open_db(dblist_dval.name, dblist_dval.location, password_dval, dblist_dval.mode);
}

static void open_pass_db(DialogRecord *, int *done)
{
    *done = 1;
    // Replacing an open database needs a confirmation; declining returns without opening anything.
    if (wsdict_db_open &&
        !dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_CLOSE, -1, -1, 1, dict_database()))
        return;
    // Other users must type a password first; open_db finishes the open once that dialog is
    // applied.
    if (!default_user()) {
        pop_password(open_db);
        return;
    }
    mndb_mn_open_db(dblist_dval.name, dblist_dval.location, MNDB_DEFAULT_USER, dblist_dval.mode);
}

void mndb_mn_open_database(Widget w) { pop_database_list(w, open_pass_db, 5); }

// ---- build ----------------------------------------------------------------------------

static void build_db(DialogRecord *rec, int *done)
{
    *done = 1;
    // A declined confirmation returns before the popdown and before any statement is sent.
    if (!dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_BUILD, -1, -1, 0,
                               static_cast<const char *>(dblist_dval.name)))
        return;
    rec->popdown(rec);
    // If the CREATE fails nothing more happens; otherwise the new database is opened exclusively
    // with an empty location.
    if (!send(mndb_create_statement(dblist_dval.name, dblist_dval.location)))
        return;
    if (send(mndb_open_exclusive_statement(dblist_dval.name, ""))) {
        wsdict_db_open = 1;
        wsdict_db_exclusive = 1;
        mnproc_set_proc_dirs(dict_user(), dblist_dval.name);
        if (run_mode() == 0)
            rebuild_after_open(dblist_dval.name);
    } else if (run_mode() == 0) {
        wsdict_ws_clear_dictionary(1);
        wsmain_ws_clear();
        show_none_label();
    }
    refresh_panes();
}

void mndb_mn_build_database(Widget w) { pop_database_list(w, build_db, 4); }

// ---- configure ----------------------------------------------------------------------

static void close_on_reset(DialogRecord *)
{
    // The flag is cleared before the CLOSE is sent, so when dismiss and reset both arrive, only
    // one CLOSE goes out; this CLOSE does not wait.
    if (!config_open_pending)
        return;
    config_open_pending = false;
    send("CLOSE", QY_NOWAIT, QY_ASIS, QY_IGNORE);
}

// Dialog 25 taken away other than by OK: the exclusive open ends with it.
static void config_dismiss(DialogRecord *rec, int *done)
{
    // The exclusive open is ended first, then the usual dismiss handling runs.
    close_on_reset(rec);
    mnmisc_mn_dismiss_notify(rec, done);
}

static void do_config_db(DialogRecord *, int *done)
{
    *done = 1;
    // The flag is cleared first, so a later reset of this dialog sends no second CLOSE; this path
    // sends its own waited CLOSE.
    config_open_pending = false;
    MndbConfigWrite w = mndb_config_to_write(dbconfig_dval.field);
    // The dictionary settings are written while the exclusive open lasts; the database settings
    // are written by name only after the CLOSE.
    qychk_qy_configure_dictionary(w.sizes, w.wishes);
    send("CLOSE", QY_WAIT, QY_SIMPLE, QY_IGNORE);
    qychk_qy_configure_database(dblist_dval.name, w.memsize, w.postsize, w.locks_choice, w.maxfiles);
}

static void open_and_get_config(const char *password)
{
    // A failed PASS or open returns before the flag is set, so there is no open for close_on_reset
    // to end.
    if (!send(mndb_pass_statement(password)))
        return;
    if (!send(mndb_open_exclusive_statement(dblist_dval.name, dblist_dval.location)))
        return;
    // The flag is set right after the open succeeds and before anything that can fail, so every
    // path out below can end the open.
    config_open_pending = true;
    MndbConfigRead r{};
    if (!qychk_qy_get_config(dblist_dval.name, &r.memsize, &r.postsize, &r.locks_off, r.limits, r.indexed)) {
        // The error is shown; the exclusive open must not outlive it.
        close_on_reset(nullptr);
        return;
    }
    mndb_config_from_read(r, dbconfig_dval.field);
    mnmisc_expect_dialog(DL_DATABASE_CONFIG);
    // Reset goes to close_on_reset and dismiss is replaced by config_dismiss, so every way the
    // dialog goes away except OK ends the exclusive open.
    mnmisc_mn_tell_me_reset(close_on_reset);
    mnmisc_mn_register(DL_DATABASE_CONFIG, &dbconfig_dval, do_config_db);
    DialogRecord *rec = &dlmain_dialogs[DL_DATABASE_CONFIG];
    rec->dismiss = config_dismiss;
    rec->setval(rec, &dbconfig_dval);
    mnmisc_mn_popup_dialog(nullptr, DL_DATABASE_CONFIG, 4);
}

static void config_pass_db(DialogRecord *rec, int *done)
{
    *done = 1;
    rec->popdown(rec);
    open_and_get_config(password_dval);
}

static void config_db(DialogRecord *rec, int *done)
{
    *done = 1;
    // The list dialog is taken down first; non-default users then get the password dialog, and
    // config_pass_db carries on from there.
    rec->popdown(rec);
    if (!default_user()) {
        pop_password(config_pass_db);
        return;
    }
    open_and_get_config(MNDB_DEFAULT_USER);
}

void mndb_mn_configure_database(Widget w) { pop_database_list(w, config_db, 4); }

// ---- close and drop -----------------------------------------------------------------

static void after_close()
{
    // The flags are cleared before refresh_panes, so the panes' sensitivity is worked out for a
    // closed database.
    show_none_label();
    wsdict_ws_clear_dictionary(1);
    wsmain_ws_clear();
    wsdict_db_open = 0;
    wsdict_db_exclusive = 0;
    refresh_panes();
}

void mndb_mn_close_database(Widget)
{
    if (!dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_CLOSE, -1, -1, 1, dict_database()))
        return;
    // The cleanup runs whatever the CLOSE returned; an error from it is reported by send's default
    // QY_REPORT.
    send("CLOSE");
    after_close();
    mngraph_mn_new_view(0, 1);
}

int mndb_mn_remove_table_list_file(const char *database, const char *user)
{
    // Null arguments count as empty strings; the unlink result is ignored, so the function always
    // returns 1.
    unlink(mndb_table_list_path(vx_install_dir(), database ? database : "", user ? user : "").c_str());
    return 1;
}

void mndb_mn_drop_database(Widget)
{
    // The name is copied because after_close clears the dictionary it comes from.
    std::string db = dict_database();
    if (!dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_DROP, -1, -1, 1, db.c_str()))
        return;
    std::vector<std::string> tables, users;
    // All table and user names are collected before any statement is sent, and none are collected
    // when no dictionary is read.
    if (wsdict_dictionary) {
        for (const DictRelation *r = wsdict_dictionary->relations; r; r = r->next)
            tables.emplace_back(r->name);
        for (const DictUser *u = wsdict_dictionary->users; u; u = u->next)
            users.emplace_back(u->name);
    }
    // The table drops stop at the first failure, but the file removal, CLOSE, DROP and cleanup
    // below still run.
    for (const std::string &statement : mndb_drop_table_statements(tables))
        if (!send(statement))
            break;
    // The table-list file of every user in the dictionary is removed for this database.
    for (const std::string &u : users)
        mndb_mn_remove_table_list_file(db.c_str(), u.c_str());
    send("CLOSE");
    send(mndb_drop_database_statement(db));
    after_close();
}

// ---- password ----------------------------------------------------------------------------

static void change_pass_db_2(DialogRecord *, int *done)
{
    *done = 1;
    // If the two entries differ, an error box is shown and no PASS statement is sent.
    if (std::strcmp(first_password_dval, password_dval) != 0) {
        dlmess_dialog_show_error(nullptr, mnbld_mn_nlsfd, MN_PASSWORDS_DIFFER);
        return;
    }
    send(mndb_pass_statement(password_dval));
}

static void change_pass_db_1(DialogRecord *rec, int *done)
{
    *done = 0;
    std::memcpy(first_password_dval, password_dval, sizeof first_password_dval);
    dlmess_dialog_show_warning(nullptr, mnbld_mn_nlsfd, MN_PASSWORD_AGAIN);
    password_dval[0] = '\0';
    rec->setval(rec, password_dval);
    mnmisc_mn_register(DL_PASSWORD, password_dval, change_pass_db_2);
}

void mndb_mn_password_database(Widget w)
{
    mnmisc_expect_dialog(DL_PASSWORD);
    // The field is cleared so an earlier password is never shown in the dialog.
    password_dval[0] = '\0';
    mnmisc_mn_register(DL_PASSWORD, password_dval, change_pass_db_1);
    DialogRecord *rec = &dlmain_dialogs[DL_PASSWORD];
    rec->setval(rec, password_dval);
    mnmisc_mn_popup_dialog(w, DL_PASSWORD, 4);
}

// ---- schema ----------------------------------------------------------------------------

static MnFileErrorSink schema_error_sink = nullptr;

// The bytes of the user's own regular file at `path` onto `out`: the file
// the schema is written over, where the user's links lead (never through
// another link).
static bool copy_own_file(const std::string &path, FILE *out)
{
    // O_NOFOLLOW refuses a link as the last path component, and O_NONBLOCK stops the open from
    // waiting on a FIFO before the regular-file check.
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    // Only a regular file owned by the effective user is copied; any other file makes the copy
    // fail before a byte is read.
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == geteuid();
    char buffer[8192];
    ssize_t n = 0;
    while (ok && (n = read(fd, buffer, sizeof buffer)) > 0)
        ok = std::fwrite(buffer, 1, static_cast<size_t>(n), out) == static_cast<size_t>(n);
    close(fd);
    // The result is true only when read hit end of file and every write was complete; a read error
    // leaves n at -1, which gives false.
    return ok && n == 0;
}

bool mndb_write_schema_file(const char *path, bool append, const std::function<bool(FILE *, bool)> &write)
{
    // Written as every file the user names is: whole into a new file, put
    // in place only then (the old file stays as it was otherwise), keeping
    // a file's mode, owner, group, links and access list, never through
    // another account's link; a new one gets what the umask gives.
    VxUserStream out;
    FILE *f = out.open(path ? path : "");
    bool ok = f != nullptr;
    int why = 0;
    if (ok) {
        const bool exists = out.what().existed;
        errno = 0;
        // With append and an existing file, the old bytes are copied first; the write callback is
        // told whether the file is new. errno is cleared first, so why holds only an error raised
        // by this sequence.
        ok = (!append || !exists || copy_own_file(out.what().target, f)) && write(f, !exists) && fflush(f) == 0 &&
             !ferror(f);
        why = errno;
    }
    VxUserWrite w = out.close(ok);
    if (w.written())
        return true;
    // A failure after the stream opened is reported as FAILED, with the captured errno or EIO when
    // none was set; a failed open keeps the result that close gave.
    if (f && !ok) {
        w.result = VxUserFileResult::FAILED;
        w.error = why ? why : EIO;
    }
    w.path = path ? path : "";
    mnfiles_report_not_written(schema_error_sink, MN_SCHEMA_FILE_NOT_WRITTEN, w);
    return false;
}

void mndb_set_schema_error_sink(void (*sink)(int set, int number, const std::string &text)) { schema_error_sink = sink; }

static void write_schema_db(DialogRecord *, int *done)
{
    *done = 1;
    // The schema replaces the file's contents and is never appended; the callback always reports
    // success.
    mndb_write_schema_file(file_dval, false, [](FILE *f, bool) {
        wsdict_ws_write_schema(f);
        return true;
    });
}

void mndb_mn_schema_database(Widget w)
{
    mnmisc_mn_register(DL_FILE, file_dval, write_schema_db);
    mnmisc_mn_popup_dialog(w, DL_FILE, 4);
}

// ---- quit ---------------------------------------------------------------------------------

void mndb_mn_quit(Widget)
{
    // The exit hook, when set, takes the place of qymgr_qy_term; the process exits with 0 either
    // way.
    if (!dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_QUIT, -1, -1, 1))
        return;
    if (mn_hooks.exit)
        mn_hooks.exit();
    else
        qymgr_qy_term();
    std::exit(0);
}

// ---- view ----------------------------------------------------------------------------------

// The table objects again from the table-list file (after a reread or a
// new table list).
static void rebuild_table_objects()
{
    wsevent_ws_set_interaction(2);
    wsdict_ws_clear_dictionary_objects();
    wsobj_ws_read_table_list(1);
    wsobj_ws_show_database();
    wsobj_ws_unassign_all_variables(0);
    wsevent_ws_set_interaction(0);
    wsmain_ws_position_at(0, 0);
}

void mnqview_mn_refresh(Widget) { wsmain_ws_refresh_from(0); }

void mnqview_mn_reread_dictionary(Widget w)
{
    // Nothing happens without an open database; a null widget skips the confirmation.
    if (!wsdict_db_open)
        return;
    if (w && !dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_REREAD, -1, -1, 0))
        return;
    std::string database = dict_database();  // the read renews the record that holds it
    wsdict_ws_read_dictionary(database.c_str());
    rebuild_table_objects();
}

static void options_view(DialogRecord *rec, int *done)
{
    *done = 1;
    rec->popdown(rec);
    wsmain_ws_clear();
    wsevent_ws_set_interaction(2);
    // Measured against what the objects show now.
    MnqOptions shown = mnqview_options;
    shown.show_table_info = obmain_ob_options[0];
    shown.show_index_info = obmain_ob_options[1];
    shown.show_system_tables = obmain_ob_options[2];
    MnqOptionChange change = mnqview_option_change(shown, options_dval, wsdict_db_open != 0);
    mnqview_options = mnqview_applied_options(mnqview_options, options_dval);
    // Each flag is stored at its own step: the index flag only after indexed columns are marked,
    // and the system-table flag only after those objects are created (positive change) or
    // destroyed (negative change).
    obmain_ob_options[0] = options_dval.show_table_info ? 1 : 0;
    if (change.mark_indexed)
        ws_set_indexed_columns();
    obmain_ob_options[1] = options_dval.show_index_info ? 1 : 0;
    if (change.system_tables > 0) {
        wsmain_ws_position_at(0, 0);
        wsobj_ws_create_system_table_objects();
        wsobj_ws_resize_drawing_area_for_database();
    } else if (change.system_tables < 0) {
        wsmain_ws_position_at(0, 0);
        wsobj_ws_destroy_system_table_objects();
    }
    obmain_ob_options[2] = options_dval.show_system_tables ? 1 : 0;
    wsmain_ws_refresh_from(0);
    wsevent_ws_set_interaction(0);
}

void mnqview_mn_set_options(Widget w)
{
    mnmisc_expect_dialog(DL_VIEW_OPTIONS);
    mnmisc_mn_register(DL_VIEW_OPTIONS, &options_dval, options_view);
    // The dialog shows what the canvas shows now (the canvas's popup menu
    // switches table information too); the sample-data flag is its own.
    options_dval.show_table_info = obmain_ob_options[0];
    options_dval.show_index_info = obmain_ob_options[1];
    options_dval.show_system_tables = obmain_ob_options[2];
    DialogRecord *rec = &dlmain_dialogs[DL_VIEW_OPTIONS];
    rec->setval(rec, &options_dval);
    mnmisc_mn_popup_dialog(w, DL_VIEW_OPTIONS, 4);
}

static bool objects_selected() { return wsdict_dictionary && wsdict_ws_objects_selected(); }

static void tables_view(DialogRecord *rec, int *)
{
    // When objects are selected and the confirmation is declined, the current table list is
    // written out and the dialog stays up; otherwise the dialog goes down and the objects are
    // rebuilt.
    if (objects_selected() &&
        !dlmess_dialog_confirm(nullptr, mnbld_mn_nlsfd, MN_CONFIRM_TABLE_LIST, -1, -1, 0)) {
        wsobj_ws_write_table_list();
        return;
    }
    rec->popdown(rec);
    rebuild_table_objects();
}

void mnqview_mn_set_tables(Widget w)
{
    mnmisc_expect_dialog(DL_SET_TABLES);
    mnmisc_mn_register(DL_SET_TABLES, tables_dval, tables_view);
    const char *path = wsobj_ws_table_list_file();
    // A null path shows as empty; a path longer than 255 characters is cut to fit the record.
    std::snprintf(tables_dval, sizeof tables_dval, "%s", path ? path : "");
    DialogRecord *rec = &dlmain_dialogs[DL_SET_TABLES];
    rec->setval(rec, tables_dval);
    mnmisc_mn_popup_dialog(w, DL_SET_TABLES, 4);
}

void mnqview_mn_set_initial_options(const AppData *adata)
{
    options_dval.show_table_info = adata->initialShowTableInfo;
    options_dval.show_index_info = adata->initialShowIndexInfo;
    options_dval.show_sample_data = adata->initialShowSampleData;
    options_dval.show_system_tables = adata->initialShowSystemTables;
    // Both records start from the application's initial settings, so the first dialog change is
    // measured against them.
    mnqview_options = options_dval;
}

// ---- sensitivity ----------------------------------------------------------------------

static MndbSensState sens_state()
{
    MndbSensState s{};
    s.open = wsdict_db_open != 0;
    s.exclusive = wsdict_db_exclusive != 0;
    s.default_user = default_user();
    // The privilege check is made only when a database is open.
    s.dbpriv = s.open && obdict_ob_i_have_dbpriv(2);
    return s;
}

static void apply_rules(const MndbSensRule *rules, std::size_t count)
{
    // Sensitivity is set only in run mode 0.
    if (run_mode() != 0)
        return;
    MndbSensState s = sens_state();
    // For each rule, every handle with the same name and a created widget is set; handles whose
    // widget is null are skipped.
    for (std::size_t i = 0; i < count; i++)
        for (int h = 0; h < mnqy_handle_count; h++)
            if (std::strcmp(mnqy_handles[h].name, rules[i].item) == 0 && *mnqy_handles[h].widget)
                XtSetSensitive(*mnqy_handles[h].widget, rules[i].sensitive(s) ? True : False);
}

void mnqy_mn_set_dbase_sensitivity() { apply_rules(mndb_dbase_rules, mndb_dbase_rule_count); }

void mnqy_mn_set_view_sensitivity() { apply_rules(mndb_view_rules, mndb_view_rule_count); }
