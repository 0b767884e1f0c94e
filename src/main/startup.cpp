// Start-up sequence: shells, menus, signals, exits, the idle time-out, the
// database and procedure of the command line.  The dialogs it fills and
// makes are rundialogs.cpp's.

#include "startup.h"

#include "LiteClue.h"
#include "cmdwords.h"
#include "dldbdialogs.h"
#include "dlxfer.h"
#include "dlproc.h"
#include "dlmain.h"
#include "dlmess.h"
#include "dsmgr.h"
#include "dlannot.h"
#include "dygrph.h"
#include "dymain.h"
#include "dymark.h"
#include "dyprint.h"
#include "dyzoom.h"
#include "dytab.h"
#include "giinit.h"
#include "glinit.h"
#include "gx11.h"
#include "gpinit.h"
#include "goshell.h"
#include "gopix.h"
#include "grkind.h"
#include "gsformat.h"
#include "mainmsgs.h"
#include "mnbld.h"
#include "mncmap.h"
#include "mndb.h"
#include "mndy.h"
#include "mnform.h"
#include "mngraph.h"
#include "mnmisc.h"
#include "mnprint.h"
#include "mnproc.h"
#include "mnquery.h"
#include "mnqy.h"
#include "mnsel.h"
#include "obbox.h"
#include "obdb.h"
#include "pelx.h"
#include "prexec.h"
#include "prgraph.h"
#include "prmsgs.h"
#include "prmgr.h"
#include "prproto.h"
#include "qyblob.h"
#include "qycompat.h"
#include "qychk.h"
#include "rundialogs.h"
#include "vxcat.h"
#include "vxfilter.h"
#include "qymgr.h"
#include "vxdate.h"
#include "wsdict.h"
#include "obmain.h"
#include "obview.h"
#include "wsevent.h"
#include "wsmain.h"
#include "wsmgr.h"
#include "wsobjmgr.h"
#include "wsxfer.h"
#include "vxhelp.h"
#include "vxmain.h"
#include "vxproc.h"
#include "vxsafefile.h"
#include "vxutil.h"

#include <Xm/MainW.h>
#include <Xm/MwmUtil.h>
#include <Xm/Protocols.h>
#include <Xm/ScrolledW.h>
#include <X11/Shell.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

Widget displevel = nullptr;
static Atom wm_delete_window;
static Atom wm_save_yourself;

// ---- exits ---------------------------------------------------------------------

// SIGINT, SIGQUIT, SIGTERM (and, in run mode 0, SIGHUP) end the program,
// but the exit steps are not safe in a signal handler: the handler writes a
// byte to a pipe that the main loop watches, and the exit runs from there.  A query the program waits for
// without a loop would hold that back until it ended: the handler stops it
// (which only signals the interpreter).
static int exit_pipe[2] = {-1, -1};

static void forced_exit_signal(int)
{
    signal_note_exit();
    char c = 'x';
    ssize_t n = write(exit_pipe[1], &c, 1);
    (void)n;
    if (query_busy() > 0)
        query_abort();
}

static void forced_exit_input(XtPointer, int *, XtInputId *) { on_forced_exit(); }

// The steps every exit takes: a file being written for the user (an
// unload's, a print's) not left half made beside its name, the interpreter
// ended, the display-server clients told, the temporary blob file removed.
static void exit_steps()
{
    vx_user_files_remove_unfinished();
    qymgr_qy_term();
    prproto_pr_protocol_term();
    qyblob_qy_delete_blobfile();
    fflush(stdout);
}

void shell_close_cb(Widget, XtPointer, XtPointer)
{
    exit_steps();
    exit(0);
}

void on_forced_exit()
{
    // A signal asks for the end now: a running query is stopped rather than
    // waited for, however long it would still run.
    if (query_busy() > 0)
        qymgr_qy_query_abort();
    exit_steps();
    _exit(0);
}

void on_timer_exit()
{
    fputs(vx_msgf(adata.catd, MAIN_TIMEOUT_EXIT).c_str(), stderr);
    exit_steps();
    _exit(0);
}

static void install_signals()
{
    // A hang-up ends the user's windows (run mode 0) unless whoever started
    // the program ignored it (nohup); a display server outlives the
    // terminal that started it and ignores it.
    const bool hangup_ignored =
        signal_action(SIGHUP, SIG_IGN) == SIG_IGN || adata.runMode != RUN_INTERACTIVE;
    if (pipe(exit_pipe) == 0) {
        fcntl(exit_pipe[0], F_SETFD, FD_CLOEXEC);
        fcntl(exit_pipe[1], F_SETFD, FD_CLOEXEC);
        fcntl(exit_pipe[1], F_SETFL, O_NONBLOCK);
        XtAddInput(exit_pipe[0], reinterpret_cast<XtPointer>(XtInputReadMask), forced_exit_input, nullptr);
        struct sigaction sa {};
        sa.sa_handler = forced_exit_signal;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = SA_RESTART;
        sigaction(SIGINT, &sa, nullptr);
        sigaction(SIGQUIT, &sa, nullptr);
        sigaction(SIGTERM, &sa, nullptr);
        if (!hangup_ignored)
            sigaction(SIGHUP, &sa, nullptr);
    }
}

// ---- the open database ------------------------------------------------------------

// The database the command line opened (outside run mode 0 the dictionary
// is not read, so it does not hold the name).
static std::string command_line_database;

// The database open now and how, as the dictionary has them.
static const char *open_database_name()
{
    if (!wsdict_db_open)
        return nullptr;
    if (wsdict_dictionary && wsdict_dictionary->database[0])
        return wsdict_dictionary->database;
    return command_line_database.empty() ? nullptr : command_line_database.c_str();
}
static bool open_database_exclusive() { return wsdict_db_exclusive != 0; }

// Opens a database from the command line (mode 0 shared, 1 exclusive, 2
// forced) as the Open command does; a refused open leaves none open.
static void open_database(const std::string &name, const char *password, int mode)
{
    const char *opened = mndb_mn_open_db(name.c_str(), "", password, mode);
    command_line_database = opened && wsdict_db_open ? opened : "";
}

// Runs a procedure from the command line: 0 when it ran.
static int execute_procedure(const std::string &name)
{
    return mnproc_mn_execute_proc(name.c_str(), 1, 0, 0, 0, nullptr);
}

// The procedure recorder and the replay: the database commands record the
// variables a replay creates, the display tells the replay that it has
// shown new data.
static void connect_procedures(Widget query_shell, Widget display_shell)
{
    obdb_set_record_hook(prmgr_pr_record_hook);
    // The new data was shown: the replay and a display-server request
    // waiting for it both hear of it.
    dy_hooks.data_handled = [] {
        prexec_pr_notify_data_handled();
        prproto_pr_notify_data_handled();
    };
    mn_hooks.exit = exit_steps;
    const QyWorkspaceHooks *mode = mnmisc_mode_holder();
    prexec_hooks.get_mode = mode->get_mode;
    prexec_hooks.set_mode = mode->set_mode;
    prexec_hooks.display_shell = display_shell;
    prexec_hooks.query_shell = query_shell;
    prexec_hooks.catd = adata.catd;
    prexec_hooks.run_mode = adata.runMode;
    prexec_hooks.output_csv = perform_output_csv;
    dlproc_death_trap = query_death;
}

// ---- the restart command ----------------------------------------------------------

std::vector<size_t> startup_password_values(const std::vector<std::string> &words)
{
    return cmdwords_password_words(words).values;
}

std::vector<std::string> command_without_password(const std::vector<std::string> &argv)
{
    const PasswordWords found = cmdwords_password_words(argv);
    std::vector<std::string> out;
    out.reserve(argv.size());
    for (size_t i = 0; i < argv.size(); i++) {
        if (const PasswordPart *part = found.part(i))
            out.push_back(part->kept);
        else if (std::find(found.options.begin(), found.options.end(), i) == found.options.end() &&
                 std::find(found.values.begin(), found.values.end(), i) == found.values.end())
            out.push_back(argv[i]);
    }
    return out;
}

void startup_forget_password_words(Widget shell)
{
    int argc = 0;
    char **argv = nullptr;
    XtVaGetValues(shell, XtNargc, &argc, XtNargv, &argv, nullptr);
    if (argc <= 0 || !argv)
        return;
    std::vector<std::string> words(argv, argv + argc);
    std::vector<std::string> kept = command_without_password(words);
    if (kept == words)
        return;
    // The shell's own copy of the words loses the password before it is
    // let go, and takes the command without it.
    const PasswordWords found = cmdwords_password_words(words);
    for (size_t i : found.values)
        for (const auto &[begin, end] : found.wiped(i, words[i].size()))
            memset(argv[i] + begin, 0, end - begin);
    std::vector<char *> list;
    for (std::string &w : kept)
        list.push_back(w.data());
    list.push_back(nullptr);
    XtVaSetValues(shell, XtNargc, static_cast<int>(kept.size()), XtNargv, list.data(), nullptr);
}

std::vector<std::string> rewrite_restart_command(const std::vector<std::string> &argv_in, const char *database,
                                                 bool exclusive)
{
    const char *mode_word = exclusive && database ? "-exclusive" : "-shared";
    const std::vector<std::string> argv = command_without_password(argv_in);
    std::vector<std::string> out;
    out.reserve(argv.size() + 3);
    out.push_back("vostrelane");
    bool had_database = false, had_mode = false;
    for (size_t i = 1; i < argv.size(); i++) {
        const std::string &word = argv[i];
        if (argv[i - 1] == "-database" && i - 1 >= 1) {
            out.push_back(database ? database : "%NODB%");
        } else if (word == "-shared" || word == "-exclusive" || word == "-forced") {
            out.push_back(mode_word);
            had_mode = true;
        } else {
            out.push_back(word);
        }
        if (word == "-database")
            had_database = true;
    }
    // A "-database" at the end gets its name, else the restart would take
    // the mode word for one.
    if (argv.size() >= 2 && argv.back() == "-database")
        out.push_back(database ? database : "%NODB%");
    if (!had_database && database) {
        out.push_back("-database");
        out.push_back(database);
    }
    if (!had_mode)
        out.push_back(mode_word);
    return out;
}

void save_yourself_cb(Widget w, XtPointer, XtPointer)
{
    Display *dpy = XtDisplay(w);
    Window win = XtWindow(w);
    char **argv = nullptr;
    int argc = 0;
    std::vector<std::string> words;
    if (XGetCommand(dpy, win, &argv, &argc)) {
        for (int i = 0; i < argc; i++)
            words.push_back(argv[i]);
        XFreeStringList(argv);
    }
    if (words.empty())
        words.push_back("vostrelane");
    std::vector<std::string> restart = rewrite_restart_command(words, open_database_name(), open_database_exclusive());
    std::vector<char *> list;
    for (std::string &s : restart)
        list.push_back(s.data());
    XSetCommand(dpy, win, list.data(), static_cast<int>(list.size()));
}

// ---- windows --------------------------------------------------------------------------

// The workspace canvas carries the query window's popup menu: button 3
// there runs the canvas action that calls the menu side's procedure.
static Widget workspace_popup = nullptr;
static void (*workspace_popup_proc)(Widget, XEvent *) = nullptr;

static void connect_menus_to_workspace()
{
    mn_hooks.ws_canvas = wsmain_ws_canvas;
    mn_hooks.ws_set_database_label = wsmain_ws_set_db_name;
    mn_hooks.ws_set_popup = [](Widget popup, void (*proc)(Widget, XEvent *)) {
        workspace_popup = popup;
        workspace_popup_proc = proc;
        wsevent_ws_set_popup_menu([](Widget, XEvent *event) {
            if (workspace_popup && workspace_popup_proc)
                workspace_popup_proc(workspace_popup, event);
        });
    };
}

void initialise_query_window()
{
    if (adata.disableWMClose)
        XtVaSetValues(toplevel, XmNmwmFunctions, MWM_FUNC_ALL | MWM_FUNC_CLOSE, nullptr);
    XmAddWMProtocolCallback(toplevel, wm_delete_window, shell_close_cb, nullptr);
    XmAddWMProtocolCallback(toplevel, wm_save_yourself, save_yourself_cb, nullptr);
    if (adata.runMode != RUN_INTERACTIVE)
        return;
    Widget main_window = XmCreateMainWindow(toplevel, const_cast<char *>("queryWindow"), nullptr, 0);
    XtManageChild(main_window);
    // The work area before the menus: its canvas carries the popup menu
    // and its title shows the database label.
    Widget work = wsmain_workspace_init(main_window, &adata);
    connect_menus_to_workspace();
    Widget bar = mnqy_mn_create_query_menu(toplevel, main_window, &adata);
    XmMainWindowSetAreas(main_window, bar, nullptr, nullptr, nullptr, work);
}

// The Query pane's commands and the work area's New and Run buttons reach
// the workspace: New clears the query, Run turns into Stop, the result
// table and a target table show on the canvas, the target icon follows the
// target; the buttons and the pane follow what is selected.
static void connect_query_commands_to_workspace()
{
    mnq_ws.unassign_all_variables = wsobj_ws_unassign_all_variables;
    mnq_ws.new_query = wsobj_ws_new_query;
    mnq_ws.set_validation = wsmgr_ws_set_validation;
    mnq_ws.collect_objects = [](int root_x, int root_y) {
        int x = 0, y = 0;
        wsmain_ws_get_canvas_position(root_x, root_y, &x, &y);
        wsobj_ws_collect_objects(x, y);
    };
    mnq_ws.set_buttons_sensitive = wsmain_ws_set_buttons_sensitive;
    mnq_ws.enable_stop = wsmain_ws_enable_stop;
    mnq_ws.set_target_icon = [](int index) { wsmain_ws_set_target_icon(index); };
    mnq_ws.create_result_objects = [](const char *name) { wsobj_ws_create_result_objects(name); };
    mnq_ws.destroy_result_objects = wsobj_ws_destroy_result_objects;
    mnq_ws.resize_drawing_area = wsobj_ws_resize_drawing_area_for_database;
    mnq_ws.refresh = [] { wsmain_ws_refresh_from(0); };
    mnq_ws.reset_table_object_rows = [](const char *table) { obtab_reset_table_object_rows(table); };
    mnq_ws.group_objects_exist = [] { return wsdict_dictionary && wsdict_dictionary->groups ? 1 : 0; };
    mnq_ws.graph_view = dygrph_dy_graph_mode;
    // New and Run carry the menu items' labels and run their commands.
    const std::string new_label = mnmisc_item_label(query_new_b), run_label = mnmisc_item_label(query_run_b);
    wsmain_ws_set_buttons(new_label.empty() ? nullptr : new_label.c_str(), mnqy_qmenu_cb,
                          reinterpret_cast<XtPointer>(static_cast<intptr_t>(18)),
                          run_label.empty() ? nullptr : run_label.c_str(), mnqy_qmenu_cb,
                          reinterpret_cast<XtPointer>(static_cast<intptr_t>(19)));
    wsdict_ws_set_activity_notify(mnqy_mn_set_query_sensitivity);
    // A user-menu command that asks for it rereads the dictionary.
    mn_hooks.reread_dictionary = mnqview_mn_reread_dictionary;
    mnqy_mn_set_query_sensitivity();
    mnquery_mn_set_target_icon();
}

// The workspace's manager, object classes and hooks, once the dialogs
// exist (query window only).
static QyWorkspaceHooks workspace_hooks{wsevent_ws_interaction, wsevent_ws_set_interaction,
                                        wsmain_ws_set_stop_proc};
static void initialise_workspace()
{
    if (adata.runMode != RUN_INTERACTIVE || !wsmain_ws_canvas())
        return;
    wsmgr_workspace_manager_init(&adata);
    obmain_object_init(toplevel, wsmain_ws_canvas(), &adata);
    // Long table formats and transfers poll the Stop button.
    obmain_ob_set_stop_widget(wsmain_ws_get_stop_button());
    dytab_dy_set_stop_widget(wsmain_ws_get_stop_button());
    obmain_initialise_classes();
    obmain_ob_options[0] = adata.initialShowTableInfo;
    obmain_ob_options[1] = adata.initialShowIndexInfo;
    obmain_ob_options[2] = adata.initialShowSystemTables;
    obmain_ob_options[3] = adata.initialShowSampleData;
    // The view options dialog starts from the same resources.
    mnqview_mn_set_initial_options(&adata);
    wsevent_ws_set_display_window_probe([] { return displevel ? 1 : 0; });
    qymgr_qy_set_workspace_hooks(&workspace_hooks);
    // A failed query's error box leaves Run, not a Stop with nothing to stop.
    qymgr_qy_set_stop_ended([] {
        int enabled = 0, pending = 0, caught = 0;
        wsmain_ws_stop_state(&enabled, &pending, &caught);
        if (enabled)
            wsmain_ws_enable_stop(0);
    });
    dy_hooks.get_mode = workspace_hooks.get_mode;
    dy_hooks.set_mode = workspace_hooks.set_mode;
    dy_hooks.set_stop_proc = workspace_hooks.set_stop_proc;
    // Rows arriving in the display window end the query: Stop turns back
    // into Run.
    dy_hooks.enable_stop = wsmain_ws_enable_stop;
    mn_hooks.ws_interaction = wsevent_ws_interaction;
    mn_hooks.ws_canvas = wsmain_ws_canvas;
    mn_hooks.ws_set_database_label = wsmain_ws_set_db_name;
    wsobj_ws_set_reread_hook([] { mnqview_mn_reread_dictionary(nullptr); });
    // A user dropped through the user object takes their table list along.
    obdb_set_remove_table_list_hook([](const char *user) {
        mndb_mn_remove_table_list_file(wsdict_dictionary ? wsdict_dictionary->database : "", user);
    });
    // Loads and unloads run under the workspace's busy mode and its Stop.
    static const WsXferWorkspace xfer_workspace{
        wsevent_ws_interaction, wsevent_ws_set_interaction, wsmain_ws_set_stop_proc, wsmain_ws_enable_stop,
        [] { return ob_stop_widget; }, [](const char *table) { obtab_reset_table_object_rows(table); },
        [] { return obmain_ob_options[0]; }, [] { wsmain_ws_refresh_from(0); }};
    wsxfer_set_workspace(&xfer_workspace);
    // Errors and warnings are the object layer's boxes; the question before
    // a file is replaced (the one the output of comma-separated text asks
    // too) is always asked; the counts show in the dialog.
    static const WsXferUser xfer_user{nullptr, nullptr,
                                      [](int number, const char *name) {
                                          if (number != XFER_ASK_REPLACE)
                                              return 0;
                                          return obbox_confirm(PR_CONFIRM_CSV_REPLACE, name);
                                      },
                                      dlxfer_set_transfer_status};
    wsxfer_set_user(&xfer_user);
    connect_query_commands_to_workspace();
}

Widget initialise_display_window(Boolean iconic)
{
    const char *title = adata.displayName ? adata.displayName : "vostrelane";
    // With MWM_FUNC_ALL set, the other bits name what is taken away.
    int functions = MWM_FUNC_ALL | (adata.disableWMClose ? MWM_FUNC_CLOSE : 0);
    int decorations = MWM_DECOR_ALL;
    if (adata.noResize == 1) {
        functions |= MWM_FUNC_RESIZE;
        decorations |= MWM_DECOR_RESIZEH;
    }
    Widget shell = XtVaCreatePopupShell("displayShell", topLevelShellWidgetClass, toplevel, XmNtitle, title,
                                        XmNiconName, title, XmNiconic, iconic, XmNmwmFunctions, functions,
                                        XmNmwmDecorations, decorations, XmNallowShellResize,
                                        adata.noResize == 1 ? False : True, nullptr);
    XmAddWMProtocolCallback(shell, wm_delete_window, shell_close_cb, nullptr);
    if (adata.runMode == RUN_TSL_NOMENU || adata.runMode == RUN_TSL_NOWIN) {
        dymain_display_init(shell, nullptr, &adata, nullptr);
        mnprint_mn_set_hc_dirs();
        return shell;
    }
    Widget main_window = XmCreateMainWindow(shell, const_cast<char *>("displayWindow"), nullptr, 0);
    XtManageChild(main_window);
    dlmain_register_popup(main_window);
    Widget work = dymain_display_init(shell, main_window, &adata, nullptr);
    Widget bar = mndy_mn_create_query_menu(shell, main_window, &adata);
    XmMainWindowSetAreas(main_window, bar, nullptr, nullptr, nullptr, work);
    return shell;
}

// ---- graphics ----------------------------------------------------------------------------

static void connect_interpreter();

// The graphics library: configuration, its catalogue and the colour names,
// all under the installation directory.
void startup_initialise_graphics()
{
    std::string dir = adata.install_dir;
    std::string config;
    if (!dir.empty() && dir[0] == '/') {
        if (adata.pelxConfigFile && adata.pelxConfigFile[0] == '/')
            config = adata.pelxConfigFile;
        else if (adata.pelxConfigFile)
            config = dir + "/" + adata.pelxConfigFile;
        else
            config = dir + "/etc/pelx.cfg";
    } else {
        config = adata.pelxConfigFile ? adata.pelxConfigFile : "pelx.cfg";
    }
    std::string catalogue = vx_catalogue_path(dir.c_str(), "pelx");
    std::string rgb = dir + "/etc/pelx.rgb";
    std::string etc = dir + "/etc";
    gpinit_GInstallDriver();
    giinit_GInstallDriver();
    x11_GInstallDriver();
    glinit_GInstallDriver();
    if (GInitialise(etc.c_str(), config.c_str(), catalogue.c_str(), rgb.c_str()) == -1) {
        connect_interpreter();
        fputs(vx_msgf(adata.catd, MAIN_PELX_FAILED).c_str(), stderr);
        exit(1);
    }
}

// Settles the date and time formats: an input format that is missing, too
// long or not understood is derived from the locale, and the output format
// from the input format.
void configure_date_time_format()
{
    char derived[32];
    if (!adata.dateInputFormat || strlen(adata.dateInputFormat) > 25 ||
        !check_date_input_str(adata.dateInputFormat)) {
        get_date_input_from_locale(derived);
        adata.dateInputFormat = XtNewString(derived);
    }
    if (!adata.dateOutputFormat || strlen(adata.dateOutputFormat) > 25) {
        make_date_output_str(adata.dateInputFormat, derived);
        adata.dateOutputFormat = XtNewString(derived);
    }
    if (!adata.timeOutputFormat)
        adata.timeOutputFormat = XtNewString("%H:%M:%S");
    qychk_qy_set_tsl_dateformats(adata.dateInputFormat, adata.dateOutputFormat);
    format_set_julian_offset(adata.julianStartDay);
}

// ---- the steps ------------------------------------------------------------------------------

// The interpreter starts while the windows are made: start_interpreter
// begins its start, connect_interpreter takes its answer and sends the
// start-up statements before anything is shown, so that a start that
// fails ends the program with the same messages, in the same order, and
// before any window appears, as when it was awaited first.
static bool interpreter_answer_owed = false;
static bool creating_ui_said = false;

static void start_interpreter()
{
    qymgr_qy_use_x(XtWidgetToApplicationContext(toplevel),
                   adata.runMode == RUN_INTERACTIVE ? toplevel : static_cast<Widget>(nullptr));
    if (adata.runMode == RUN_INTERACTIVE || adata.runMode == RUN_CONNECTED) {
        qymgr_qy_start_interpreter(&adata);
        interpreter_answer_owed = true;
    }
}

// Called too before the graphics library's failure is told, so that the
// connection's messages and the progress line still come first.
static void connect_interpreter()
{
    if (interpreter_answer_owed) {
        interpreter_answer_owed = false;
        qymgr_qy_init(&adata, -1, -1, -1, nullptr, 0, 1);
        if (adata.runMode == RUN_INTERACTIVE)
            qymgr_qy_authorise();
    }
    if (is_tty && !creating_ui_said) {
        creating_ui_said = true;
        fputs(vx_msgf(adata.catd, MAIN_CREATING_UI).c_str(), stdout);
    }
}

StartupPlace startup_display_place(int query_x, int query_y, int query_width, int tools_height,
                                   int width, int height, int screen_width, int screen_height)
{
    if (query_x + query_width + width <= screen_width)
        return {query_x + query_width, query_y};
    if (query_x - width >= 0)
        return {query_x - width, query_y};
    const int x = std::max(0, screen_width - width);
    int y = query_y;
    if (x < query_x + query_width && x + width > query_x)
        y = query_y + tools_height;
    return {x, std::max(0, std::min(y, screen_height - height))};
}

// The display window beside the query window rather than over it, unless
// either was given a place (a geometry or a position resource).
static void place_display_window()
{
    Position qx = 0, qy = 0, dx = 0, dy = 0;
    Dimension qw = 0, dw = 0, dh = 0;
    XtVaGetValues(toplevel, XmNx, &qx, XmNy, &qy, XmNwidth, &qw, nullptr);
    XtVaGetValues(displevel, XmNx, &dx, XmNy, &dy, XmNwidth, &dw, XmNheight, &dh, nullptr);
    if (dx != qx || dy != qy)
        return;
    int tools = 0;
    if (Widget canvas = wsmain_ws_canvas()) {
        // The tools end where the canvas's scrolled window begins.
        Widget sw = XtParent(canvas);
        while (sw && !XmIsScrolledWindow(sw))
            sw = XtParent(sw);
        Position sx = 0, sy = 0, tx = 0, ty = 0;
        if (sw) {
            XtTranslateCoords(sw, 0, 0, &sx, &sy);
            XtTranslateCoords(toplevel, 0, 0, &tx, &ty);
            tools = std::max(0, sy - ty);
        }
    }
    Screen *screen = XtScreen(toplevel);
    const StartupPlace at = startup_display_place(qx, qy, qw, tools, dw, dh, WidthOfScreen(screen),
                                                  HeightOfScreen(screen));
    XtVaSetValues(displevel, XmNx, static_cast<Position>(at.x), XmNy, static_cast<Position>(at.y), nullptr);
}

static void realise_and_show()
{
    if (adata.runMode == RUN_INTERACTIVE)
        XtRealizeWidget(toplevel);
    XtRealizeWidget(displevel);
    bool popup = !((adata.nomap == 1 && adata.runMode != RUN_INTERACTIVE) || adata.runMode == RUN_TSL_NOWIN);
    if (!popup)
        return;
    if (adata.runMode == RUN_INTERACTIVE) {
        place_display_window();
        dlmain_set_keep_clear(wsmain_ws_run_button());
        dlmain_keep_on_screen(toplevel);
    }
    dlmain_keep_on_screen(displevel);
    XtPopup(displevel, XtGrabNone);
    if (adata.noResize == 1) {
        Dimension w = 0, h = 0;
        XtVaGetValues(displevel, XmNwidth, &w, XmNheight, &h, nullptr);
        XtVaSetValues(displevel, XmNminWidth, w, XmNmaxWidth, w, XmNminHeight, h, XmNmaxHeight, h, nullptr);
    }
}

static void start_help()
{
    hlp_set_catalogue(adata.catd);
    XcgLiteClueSetCatalogue(adata.catd);
    InitializeHelp(toplevel, displevel, static_cast<Widget>(nullptr));
    dlmain_register_help_hook = [](Widget w, int id) { RegisterHelp(w, static_cast<Widget>(nullptr), id, 0); };
    dlmain_appl_help_hook = [](Widget w) { ApplHelp(w); };
}

// The display window's canvas carries its popup menu.
static Widget display_popup = nullptr;
static void (*display_popup_proc)(Widget, XEvent *) = nullptr;

static void connect_menus_to_display()
{
    mn_hooks.dy_canvas = dymain_dy_canvas;
    mn_hooks.dy_set_popup = [](Widget popup, void (*proc)(Widget, XEvent *)) {
        display_popup = popup;
        display_popup_proc = proc;
        dymain_dy_set_popup_menu([](Widget, XEvent *event) { display_popup_proc(display_popup, event); });
    };
    // The table view sets the workspace busy while it formats, and shows
    // its print errors on the query window.
    const QyWorkspaceHooks *mode = mnmisc_mode_holder();
    dy_hooks.get_mode = mode->get_mode;
    dy_hooks.set_mode = mode->set_mode;
    dy_hooks.set_stop_proc = mode->set_stop_proc;
    dy_hooks.query_shell = adata.runMode == RUN_INTERACTIVE ? toplevel : static_cast<Widget>(nullptr);
    // Tables print with the print menu's settings and mail through the
    // filters file's command runner.
    dy_hooks.print_settings = mnprint_table_settings;
    dy_hooks.graph_print_settings = mnprint_graph_settings;
    mn_hooks.print_graph = dygrph_dy_print_graph;
    dyzoom_hooks.zoom_values_changed = mnform_mn_set_zoom_values;
    dy_hooks.run_with_infile = [](const char *command, const char *file) { mnprint_run_with_infile(command, file); };
}

// The graph model: the kind table, the display window's services, and the
// graph view's reach into the menus and the procedure replay.
static void connect_graph_view()
{
    gokinds_go_initialise_objects(&adata);
    // The style counts bound every style index a graph takes; the pictures
    // come once the display window is realised.
    gopix_go_count_styles();
    static const GoDisplayHooks go{
        .canvas_size = dymain_dy_get_canvas_size,
        .toplevel = [] { return displevel; },
        .catalogue = [] { return adata.catd; },
        .printer_command = mnprint_graph_printer_command,
        .default_printer_command = mnprint_graph_default_printer_command,
        .ps_prolog = [] { return static_cast<const char *>(dymain_dy_ps_prolog); },
        .hpgl_prolog = [] { return static_cast<const char *>(dymain_dy_hpgl_prolog); },
        .hpgl_epilog = [] { return static_cast<const char *>(dymain_dy_hpgl_epilog); },
        .show_error = nullptr,
        .get_selstate =
            [] {
                uint64_t word = 0;
                dymark_dy_get_selstate(&word);
                return static_cast<int>(word & 0xff);
            },
        .value_readout = dy_value_readout,
        .flush_value_readout = dy_flush_value_readout,
        .reset_format_dialogs = mnform_mn_reset_format_dialogs,
    };
    go_set_display_hooks(&go);
    dy_hooks.set_graph_background = [](unsigned long pixel) { gomain_go_set_background(static_cast<long>(pixel)); };
    dy_hooks.has_backing_store = [] { return dygrph_dy_graph_mode() && dygrph_dy_has_bs(0) ? 1 : 0; };
    // New data, or a new selected graph: every pane whose items follow the
    // data, Select (Cursor, Measure, markers) and Colourmap among them.
    dy_hooks.data_sensitivity = [] {
        mndy_mn_set_graph_sensitivity();
        mndy_mn_set_dview_sensitivity();
        mndy_mn_set_format_sensitivity();
        mndy_mn_set_selection_sensitivity();
        mndy_mn_set_colourmap_sensitivity();
    };
    // A new selected graph: the format dialogs take its format, then the
    // items follow.
    dygrph_hooks.selection_changed = [] {
        mnform_mn_reset_format_dialogs();
        mndy_mn_set_graph_sensitivity();
        mndy_mn_set_dview_sensitivity();
        mndy_mn_set_format_sensitivity();
        mndy_mn_set_selection_sensitivity();
        mndy_mn_set_colourmap_sensitivity();
    };
    // A double click on a graph opens its format dialog.
    dygrph_hooks.setup_format = [](Widget) { mnform_mn_setup_format(form_setup_graph_b); };
    // The Annotate items run the annotation dialog's apply, which places
    // its text and refreshes the formats through the Format pane.
    mnform_annot_apply = dlannot_apply_annot_dialog;
    dlannot_hooks.apply_text = mnform_mn_apply_text;
    dlannot_hooks.global_setup_format = mn_global_setup_format;
    dygrph_hooks.dview_sensitivity = mndy_mn_set_dview_sensitivity;
    dygrph_hooks.data_order = mnform_mn_data_order;
    dygrph_hooks.set_data_order = mnform_mn_set_data_order;
    dygrph_hooks.graphs_clearing = mnform_mn_graphs_clearing;
    // The marker machine reaches the Select pane.
    dymark_hooks.show_values = [] { mnsel_mn_show_marker_values(nullptr); };
    dymark_hooks.update_values = mnsel_mn_update_marker_values;
    dymark_hooks.set_values = mnsel_mn_set_marker_values;
    dymark_hooks.reset_values = mnsel_mn_reset_marker_values;
    dymark_hooks.reset_menu = mnsel_mn_reset_marker_menu;
    mn_hooks.set_new_data_order = dygrph_dy_set_new_data_order;
    // The replay shows its graphs in the graph view and reads their
    // formats; the writer saves each graph's place, order and format.
    prgraph_use_graph_view();
    prexec_hooks.showing_graphs = dygrph_dy_graph_mode;
    prexec_hooks.show_graphs = [](int on) {
        if (on)
            mndview_mn_as_graph(nullptr);
        else
            mndview_mn_as_table(nullptr);
        return 1;
    };
    prexec_hooks.clear_graphs = [] { dygrph_dy_clear_graph(dygrph_dy_graph_mode(), 0); };
    prexec_hooks.focussed_graph = [] { return static_cast<void *>(dygrph_dy_focussed_graph()); };
    prexec_hooks.data_order = mnform_mn_data_order;
    prexec_hooks.set_data_order = mnform_mn_set_data_order;
    // The Procedure pane saves the focussed graph with the recording and
    // refreshes the display after a replay when a graph needs it.
    mnp_graph.graph_view = [] { return mndy_mn_output_mode() == 1 ? 1 : 0; };
    mnp_graph.focussed_graph = [] { return static_cast<void *>(dygrph_dy_focussed_graph()); };
    mnp_graph.clear_graph = dygrph_dy_clear_graph;
    // A replay without graph editing lowers run mode 3 to 4 for its run.
    mnp_graph.run_mode_changed = [](int mode) {
        prexec_hooks.run_mode = mode;
        prproto_pr_set_run_mode(mode);
    };
    mnp_graph.needs_refresh = [] {
        return dygraph_dy_have_graph_with_non_opaque_legend() || dygrph_dy_freshen_up() ? 1 : 0;
    };
    // A new view asks first (from the menu) and starts a new recording.
    dy_hooks.confirm_new_view = mngraph_confirm_new_view;
    dy_hooks.view_renewed = mngraph_view_renewed;
}

// ---- fonts of the resource files ----------------------------------------------------------

// A `fontList` entry of the resource database, kept to be replaced.
struct FontListEntry {
    std::vector<XrmBinding> bindings;
    std::vector<XrmQuark> quarks;  // ends with NULLQUARK
    std::string text;
};

static Bool collect_font_list_entry(XrmDatabase *, XrmBindingList bindings, XrmQuarkList quarks,
                                    XrmRepresentation *type, XrmValue *value, XPointer closure)
{
    static const XrmQuark font_list = XrmPermStringToQuark(XmNfontList);
    static const XrmQuark string = XrmPermStringToQuark(XmRString);
    size_t n = 0;
    while (quarks[n] != NULLQUARK)
        n++;
    if (n == 0 || quarks[n - 1] != font_list || *type != string || !value->addr)
        return False;
    FontListEntry e;
    e.bindings.assign(bindings, bindings + n);
    e.quarks.assign(quarks, quarks + n + 1);
    e.text.assign(value->addr, strnlen(value->addr, value->size));
    reinterpret_cast<std::vector<FontListEntry> *>(closure)->push_back(std::move(e));
    return False;
}

// Labels, buttons, scales and texts take their font from the resource
// files' `fontList` entries.  Motif's converter keeps nothing between
// widgets: each widget made loads the font anew (a round trip), and since
// every widget's font is then a font of its own, no two widgets' graphics
// contexts are alike and Xt's GC cache grows by a few entries per widget,
// each later request walking the whole list.  With the thousands of rows
// of the formatting dialogs made before the windows map, start-up took
// seconds.  Each distinct text is converted once here and the database
// entry holds the converted list under the same bindings, which widgets
// then take as it stands: the same fonts, shared.
void startup_share_resource_font_lists(Widget shell)
{
    XrmDatabase db = XtDatabase(XtDisplay(shell));
    if (!db)
        return;
    std::vector<FontListEntry> entries;
    XrmQuark none = NULLQUARK;
    XrmEnumerateDatabase(db, &none, &none, XrmEnumAllLevels, collect_font_list_entry,
                         reinterpret_cast<XPointer>(&entries));
    // Converted lists live as long as the program: the database holds them.
    static std::map<std::string, XmFontList> converted;
    static const XrmQuark font_list_type = XrmPermStringToQuark(XmRFontList);
    for (FontListEntry &e : entries) {
        auto it = converted.find(e.text);
        if (it == converted.end()) {
            XmFontList list = nullptr;
            XrmValue from{static_cast<unsigned>(e.text.size() + 1), const_cast<XPointer>(e.text.c_str())};
            XrmValue to{sizeof list, reinterpret_cast<XPointer>(&list)};
            if (!XtConvertAndStore(shell, XmRString, &from, XmRFontList, &to) || !list)
                continue;  // left as text: widgets convert (and complain) as before
            it = converted.emplace(e.text, XmFontListCopy(list)).first;
        }
        XrmValue typed{sizeof(XmFontList), reinterpret_cast<XPointer>(&it->second)};
        XrmQPutResource(&db, e.bindings.data(), e.quarks.data(), font_list_type, &typed);
    }
}

// The windows and dialogs made, not yet realised.
static void make_user_interface(Boolean iconic)
{
    startup_share_resource_font_lists(toplevel);
    wm_delete_window = XInternAtom(XtDisplay(toplevel), "WM_DELETE_WINDOW", False);
    wm_save_yourself = XInternAtom(XtDisplay(toplevel), "WM_SAVE_YOURSELF", False);
    for (DialogRecord &rec : dlmain_dialogs)
        rec.widget = nullptr;

    mnbld_menu_init(&adata);
    filters_set_install_dir(adata.install_dir);
    connect_menus_to_display();
    initialise_query_window();
    displevel = initialise_display_window(iconic);
    dlmess_dialog_register_alternate_shell(displevel);
    connect_procedures(adata.runMode == RUN_INTERACTIVE ? toplevel : static_cast<Widget>(nullptr), displevel);

    // The display canvas receives the new-data notices.
    qymgr_qy_use_widget(dymain_dy_canvas());
    dsmgr_ds_init(dymain_dy_canvas(), &adata);
    connect_graph_view();
    initialise_dialogs();
    create_dialogs_pre_realize();
    initialise_workspace();
}

// The windows realised and shown, and what needs them realised.
static void show_user_interface()
{
    realise_and_show();
    create_dialogs_post_realize();
    if (wsmain_ws_canvas())
        wsmain_ws_fit_drawing_area();
    // The user's default colour map needs the canvas's window.
    mncmap_set_start_dirs(&adata);
    if (adata.runMode == RUN_INTERACTIVE && !adata.displayId)
        adata.displayId = XtNewString("_NORM_0");
    prproto_pr_protocol_init(&adata, displevel);
    dytab_dy_enable_table_mode(1);
    // Without the query window the display shows graphs from the start.
    if (adata.runMode != RUN_INTERACTIVE)
        mndview_mn_as_graph(nullptr);

    start_help();
    qyblob_qy_set_catalogue(adata.catd);
    qyblob_qy_read_blob_classes();
}

void startup_build_user_interface(Boolean iconic)
{
    make_user_interface(iconic);
    show_user_interface();
}

// The database of the command line: with its password, the first line of
// its password file, or none.
int read_password_file(const char *path, std::string &password)
{
    FILE *f = fopen(path, "r");
    if (!f)
        return -1;
    char line[50] = "";
    if (!fgets(line, sizeof line, f))
        line[0] = '\0';
    fclose(f);
    line[strcspn(line, "\n")] = '\0';
    password = line;
    return password.empty() ? 0 : 1;
}

// A user other than the built-in one names no password on the command
// line: the password dialog asks for it, as Database, Open does, and its
// OK opens the database.
static PasswordValue typed_password;
static std::string asked_database;
static int asked_mode = 0;

static void open_with_typed_password(DialogRecord *rec, int *done)
{
    *done = 1;
    rec->popdown(rec);
    open_database(asked_database, typed_password, asked_mode);
    memset(typed_password, 0, sizeof typed_password);
}

static bool ask_password_at_start()
{
    const char *user = wsdict_dictionary ? wsdict_dictionary->user : "";
    return adata.runMode == RUN_INTERACTIVE && !adata.procedure && *user && strcmp(user, MNDB_DEFAULT_USER) != 0;
}

static void open_command_line_database()
{
    if (!adata.database || strcmp(adata.database, "%NODB%") == 0)
        return;
    if (adata.runMode != RUN_INTERACTIVE && adata.runMode != RUN_CONNECTED)
        return;
    std::string name = adata.database;
    strupper(name.data(), name.data());
    int mode = adata.databaseMode == 1 ? 1 : adata.databaseMode == 2 ? 2 : 0;
    if (adata.password) {
        open_database(name, adata.password, mode);
    } else if (adata.passwordfile) {
        std::string password;
        int r = read_password_file(adata.passwordfile, password);
        if (r < 0)
            fputs(vx_msgf(adata.catd, MAIN_PASSWORD_FILE_UNOPENED).c_str(), stderr);
        else if (r == 0)
            fputs(vx_msgf(adata.catd, MAIN_PASSWORD_FILE_EMPTY).c_str(), stderr);
        else
            open_database(name, password.c_str(), mode);
    } else if (ask_password_at_start()) {
        asked_database = name;
        asked_mode = mode;
        typed_password[0] = '\0';
        mnmisc_mn_register(DL_PASSWORD, typed_password, open_with_typed_password);
        DialogRecord *rec = &dlmain_dialogs[DL_PASSWORD];
        rec->setval(rec, typed_password);
        mnmisc_mn_popup_dialog(nullptr, DL_PASSWORD, 4);
    } else {
        open_database(name, nullptr, mode);
    }
}

static void run_command_line_procedure()
{
    if (!adata.procedure)
        return;
    std::string name = adata.procedure;
    strupper(name.data(), name.data());
    if (!open_database_name() || execute_procedure(name) != 0) {
        qymgr_qy_term();
        exit(1);
    }
}

void startup_sequence(Boolean iconic)
{
    configure_date_time_format();
    if (is_tty)
        fputs(vx_msgf(adata.catd, MAIN_CONNECTING).c_str(), stdout);
    install_signals();
    // The empty data dictionary: the query manager writes the user, the
    // interpreter's revision and the system variables into it.
    wsdict_ws_init_dictionary();
    qymgr_qy_debugging = adata.debugMode ? 1 : 0;
    qymgr_qy_set_workspace_hooks(mnmisc_mode_holder());
    start_interpreter();
    startup_initialise_graphics();
    make_user_interface(iconic);
    connect_interpreter();
    show_user_interface();
    if (adata.timeout >= 0)
        arm_idle_timer();
    open_command_line_database();
    run_command_line_procedure();
    init_fpe_handling();
}
