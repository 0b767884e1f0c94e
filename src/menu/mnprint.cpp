// Print settings, hardcopy settings sets and the Print menu.

#include "mnprint.h"

#include "dlmess.h"
#include "dlprinter.h"
#include "dsput.h"
#include "dymain.h"
#include "dytab.h"
#include "menumsgs.h"
#include "mnbld.h"
#include "mndy.h"
#include "mnmisc.h"
#include "qycompat.h"
#include "vxfilter.h"
#include "vxsafefile.h"
#include "vxutil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// ---- the value ---------------------------------------------------------------------

static PrinterValue initial_value()
{
    PrinterValue v{};
    v.tableformat = 0;
    v.tableoutput = 0;
    v.graphformat = 1;
    v.graphoutput = 0;
    v.imagescale = 1;
    v.pageheight = 11.0;
    v.pagewidth = 8.5;
    v.orientation = 1;
    v.leftmargin = v.rightmargin = v.topmargin = v.bottommargin = -1;
    v.pageborder = 1;
    v.centretopage = 1;
    return v;
}

static PrinterValue printer_dval = initial_value();
// The five print commands are the display window's.
static auto &commands = dymain_dy_printer_commands;

PrinterValue *mnprint_mn_printer_setup() { return &printer_dval; }

void mnprint_reset_printer_setup()
{
    printer_dval = initial_value();
    for (auto &c : commands)
        c[0] = '\0';
}

char *mnprint_print_command(int number)
{
    return number >= HC_PLAINPRINT && number <= HC_PCLPLOT ? commands[number - HC_PLAINPRINT] : nullptr;
}


// The field of a property and its size (strings).
static void *field(int number, size_t *size)
{
    PrinterValue &v = printer_dval;
    *size = 0;
    switch (number) {
    case 0: return &v.tableformat;
    case 1: return &v.tableoutput;
    case 2: *size = sizeof v.tablefile; return v.tablefile;
    case 3: return &v.graphformat;
    case 4: return &v.graphoutput;
    case 5: *size = sizeof v.graphfile; return v.graphfile;
    case 6: return &v.pageheight;
    case 7: return &v.pagewidth;
    case 8: return &v.orientation;
    case 9: return &v.leftmargin;
    case 10: return &v.rightmargin;
    case 11: return &v.topmargin;
    case 12: return &v.bottommargin;
    case 13: return &v.pageborder;
    case 14: return &v.centretopage;
    case 15: return &v.imagescale;
    case 16: case 17: case 18: case 19: case 20:
        *size = sizeof commands[0];
        return commands[number - HC_PLAINPRINT];
    default: return nullptr;
    }
}

void *mnprint_mn_hardcopy_property(int number, int defaulted)
{
    size_t size;
    void *f = field(number, &size);
    if (f && defaulted && number >= HC_PLAINPRINT && !*static_cast<char *>(f))
        return const_cast<char *>(dymain_dy_default_printer_commands(number - HC_PLAINPRINT));
    return f;
}

static Widget box_parent() { return nullptr; }

// A filters file another user could have changed is told of, not used.
static void tell_refused_filters()
{
    if (const char *path = filters_file_refused())
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_FILE_NOT_TRUSTED, path);
}

// The conversion command of graph format n: the (n - 5)-th "CONV" entry,
// empty for the built-in formats and for a format with no entry.
static void copy_conversion(int format)
{
    printer_dval.conversion[0] = '\0';
    if (format < 6)
        return;
    FilterEntry entries[20];
    int n = read_filters_file("CONV", entries, 20);
    if (n == 0)
        tell_refused_filters();
    if (format - 6 < n)
        memcpy(printer_dval.conversion, entries[format - 6].command, sizeof printer_dval.conversion);
}

void mnprint_mn_set_hardcopy_property(int number, const void *value)
{
    size_t size;
    void *f = field(number, &size);
    if (!f || !value)
        return;
    switch (hardcopy_info[number].type) {
    case HC_INTEGER:
        *static_cast<int32_t *>(f) = *static_cast<const int32_t *>(value);
        break;
    case HC_REAL:
        *static_cast<double *>(f) = *static_cast<const double *>(value);
        break;
    default:
        safe_strcpy(static_cast<char *>(f), static_cast<const char *>(value), size - 1);
        break;
    }
    if (number == 3)
        copy_conversion(printer_dval.graphformat);
}

// ---- settings files -------------------------------------------------------------------

static std::string hc_dir, default_hc, hcpath, savedir;
static bool dirs_set = false;
static HcFileValue hc_dval;

const std::string &mnprint_default_hc() { return default_hc; }
const std::string &mnprint_hcpath() { return hcpath; }
HcFileValue *mnprint_hc_value() { return &hc_dval; }
int mnprint_mn_have_named_hc() { return hcpath.empty() ? 0 : 1; }

static void refresh_sensitivity()
{
    if (mn_hooks.print_sensitivity)
        mn_hooks.print_sensitivity();
}


// The file of `base` along VX_HARDCOPY_PATH that opens, or empty.
static std::string along_search_path(const char *path)
{
    const char *dirs = getenv("VX_HARDCOPY_PATH");
    if (!dirs || !*dirs)
        return "";
    std::string base = vx::basename(path);
    if (base.empty() || base.size() > 255)
        return "";
    char found[4096];
    if (!findfile(dirs, base.c_str(), found, sizeof found) || access(found, R_OK) != 0)
        return "";
    return found;
}

static void again(DlNotifyProc proc) { mnmisc_mn_register(DL_HARDCOPY_FILE, &hc_dval, proc); }

// One line of a settings file read (mnhcline.cpp); the value is stored
// when it is one the property takes.
static HcLine read_hardcopy_line(const char *line)
{
    HcParsed parsed;
    const HcLine r = mnhcline_read(line, parsed);
    if (r != HC_LINE_SET)
        return r;
    if (parsed.type == HC_STRING)
        mnprint_mn_set_hardcopy_property(parsed.number, parsed.text.c_str());
    else if (parsed.type == HC_INTEGER)
        mnprint_mn_set_hardcopy_property(parsed.number, &parsed.integer);
    else
        mnprint_mn_set_hardcopy_property(parsed.number, &parsed.real);
    return HC_LINE_SET;
}

// Margins that leave no room on the page are kept (nothing is lost) but
// named: printing a graph with them is refused.
static void report_margins(const char *path, int report)
{
    // The page as the print settings dialog shows it: turned in landscape.
    const PrinterValue &v = printer_dval;
    const double shown_width = v.orientation == 1 ? v.pageheight : v.pagewidth,
                 shown_height = v.orientation == 1 ? v.pagewidth : v.pageheight;
    if (dlprinter_margins_leave_page(shown_width, shown_height, v.leftmargin, v.rightmargin, v.topmargin,
                                     v.bottommargin))
        return;
    char width[32], height[32];
    snprintf(width, sizeof width, "%g", shown_width);
    snprintf(height, sizeof height, "%g", shown_height);
    if (report)
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_NO_ROOM, path, width, height);
    else
        fprintf(stderr, "%s\n", vx_msgf(mnbld_mn_nlsfd, MN_HC_NO_ROOM, path, width, height).c_str());
}

// A line of a settings file left out, with its number and why.
static std::string left_out_line(long number, const char *line, const VxMsg<long, const char *> &why)
{
    std::string text = line;
    text.erase(text.find_last_not_of("\r\n") + 1);
    return vx_msgf(mnbld_mn_nlsfd, why, number, text.substr(0, 80).c_str()) + "\n";
}

int mnprint_mn_load_hardcopy_file(const char *path, int report)
{
    savedir.clear();
    std::string found = along_search_path(path);
    FILE *f = nullptr;
    bool refused = false;
    // Every message names the file that was read (or refused).
    std::string named = path;
    if (!found.empty() && (f = open_trusted_settings_file(found.c_str(), &refused))) {
        savedir = found;
        named = found;
    } else if (refused) {
        named = found;
    } else {
        f = open_trusted_settings_file(path, &refused);
    }
    if (!f && refused) {
        // Another user's settings are never taken, reported or not.
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_FILE_NOT_TRUSTED, named.c_str());
        return 1;
    }
    if (!f) {
        if (report) {
            dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_FILE_ERROR, named.c_str());
            again(mnprint_load_proc);
        }
        return 1;
    }
    int result = 0;
    // The lines left out, "line N: text" each with its reason: an unknown
    // setting or a value the setting does not take.  The lines after them
    // are read.
    std::string bad;
    char *line = nullptr;
    size_t capacity = 0;
    for (long number_of_line = 1; getline(&line, &capacity, f) >= 0; number_of_line++) {
        const HcLine r = read_hardcopy_line(line);
        if (r == HC_LINE_UNKNOWN || r == HC_LINE_BAD) {
            bad += left_out_line(number_of_line, line, r == HC_LINE_UNKNOWN ? MN_HC_LINE_UNKNOWN : MN_HC_LINE_BAD);
            result = 2;
        }
    }
    free(line);
    if (!bad.empty()) {
        if (report) {
            dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_BAD_LINES, named.c_str(), bad.c_str());
            again(mnprint_load_proc);
        } else {
            fputs(vx_msgf(mnbld_mn_nlsfd, MN_HC_BAD_LINES, named.c_str(), bad.c_str()).c_str(), stderr);
            fputc('\n', stderr);
        }
    }
    report_margins(named.c_str(), report);
    fclose(f);
    if (result)
        return result;
    hcpath = path;
    refresh_sensitivity();
    return 0;
}

int mnprint_mn_save_hardcopy_file(const char *path_in)
{
    std::string path = savedir.empty() ? (path_in ? path_in : "") : savedir;
    if (path.empty())
        return 1;
    if (path.size() > 255)
        return 4;
    // Beside itself and renamed over: never through a link, nor over
    // another account's file, nor into a folder another account controls.
    const VxWriteResult r = vx_write_settings_file(path, 0644, [](FILE *f) {
        bool ok = true;
        for (int i = 0; i < HC_NPROPERTIES; i++) {
            size_t size;
            const void *v = field(i, &size);
            int n;
            if (hardcopy_info[i].type == HC_INTEGER)
                n = fprintf(f, "%s\t%ld\n", hardcopy_info[i].name,
                            static_cast<long>(*static_cast<const int32_t *>(v)));
            else if (hardcopy_info[i].type == HC_REAL)
                n = fprintf(f, "%s\t%lf\n", hardcopy_info[i].name, *static_cast<const double *>(v));
            else
                n = fprintf(f, "%s\t%s\n", hardcopy_info[i].name,
                            *static_cast<const char *>(v) ? static_cast<const char *>(v) : "-");
            ok = ok && n > 0;
        }
        return ok;
    });
    const int why = errno;
    if (r == VxWriteResult::FAILED && !vx_path_of_another(path)) {
        // Not written (a full disk, a file-size limit): the cause told.
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_FILE_NOT_WRITTEN, path.c_str(),
                                 strerror(why ? why : EIO));
        return 6;
    }
    if (r != VxWriteResult::WRITTEN) {
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd,
                                 r == VxWriteResult::DIR_NOT_OWN || vx_path_of_another(path) ? MN_FILE_NOT_TRUSTED
                                                                                             : MN_HC_FILE_ERROR,
                                 path.c_str());
        return 6;
    }
    hcpath = path;
    refresh_sensitivity();
    return 0;
}

// ---- the default set ------------------------------------------------------------------

static std::string home_file(const char *name)
{
    const char *home = getenv("HOME");
    return home && *home ? std::string(home) + "/" + name : "";
}

// Writes the default set's name beside the file and renames it over, never
// through a link; a failure is told in a box when `report`, on standard
// error otherwise.
static bool write_default(const std::string &name, int report)
{
    std::string path = home_file(".vxdefhc");
    if (path.empty() || name.size() > HC_NAME_MAX)
        return false;
    const VxWriteResult r =
        vx_write_settings_file(path, 0644, [&](FILE *f) { return fprintf(f, "%s\n", name.c_str()) > 0; });
    if (r != VxWriteResult::WRITTEN) {
        const auto &message =
            r == VxWriteResult::DIR_NOT_OWN || vx_path_of_another(path) ? MN_FILE_NOT_TRUSTED : MN_HC_FILE_ERROR;
        if (report)
            dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, message, path.c_str());
        else
            fprintf(stderr, "%s\n", vx_msgf(mnbld_mn_nlsfd, message, path.c_str()).c_str());
        return false;
    }
    default_hc = name;
    return true;
}

void mnprint_mn_set_hc_dirs()
{
    hc_dir = mnbld_mn_basedir + "/etc/hardcopy";
    if (!dirs_set)
        default_hc.clear();
    dirs_set = true;
    safe_strcpy(hc_dval.directory, hc_dir.c_str(), sizeof hc_dval.directory - 1);
    std::string defaults = home_file(".vxdefhc");
    if (defaults.empty())
        return;
    bool refused = false;
    if (FILE *f = vx_open_settings_file(defaults, &refused)) {
        char line[64] = "";
        if (fgets(line, sizeof line, f)) {
            // Its line may end as the settings files' lines may: in "\r\n".
            line[strcspn(line, "\r\n")] = '\0';
            // A name longer than a set's name can be is no set of ours.
            if (line[0] && strlen(line) <= HC_NAME_MAX && !strchr(line, '/')) {
                default_hc = line;
                const std::string set = hc_dir + "/" + default_hc;
                // A default set that is gone is said so, on standard
                // error: start-up shows no boxes.
                if (along_search_path(set.c_str()).empty() && access(set.c_str(), F_OK) != 0)
                    fprintf(stderr, "%s", vx_msgf(mnbld_mn_nlsfd, MN_HC_DEFAULT_MISSING, default_hc.c_str(),
                                                  defaults.c_str(), hc_dir.c_str()).c_str());
                else
                    mnprint_mn_load_hardcopy_file(set.c_str(), 0);
            }
        }
        fclose(f);
    } else if (refused) {
        fprintf(stderr, "%s\n", vx_msgf(mnbld_mn_nlsfd, MN_FILE_NOT_TRUSTED, defaults.c_str()).c_str());
    }
    // The older per-user settings file becomes a set named after the user.
    std::string old = home_file(".vxprinter");
    if (access(old.c_str(), F_OK) != 0 || mnprint_mn_load_hardcopy_file(old.c_str(), 0) != 0)
        return;
    const char *logname = getenv("LOGNAME");
    char user[HC_NAME_MAX + 1];
    safe_strcpy(user, logname && *logname && !strchr(logname, '/') ? logname : "UNKNOWN", HC_NAME_MAX);
    strupper(user, user);
    savedir.clear();
    std::string path = hc_dir + "/" + user;
    if (mnprint_mn_save_hardcopy_file(path.c_str()) != 0)
        return;  // the old file stays for another try
    unlink(old.c_str());
    write_default(user, 0);
}

void mnprint_mn_mark_default_hc(Widget)
{
    if (hcpath.empty()) {
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_NOTHING_TO_MARK);
        return;
    }
    if (!getenv("HOME"))
        return;
    write_default(vx::basename(hcpath.c_str()), 1);
}

// ---- the dialog procedures --------------------------------------------------------------

void mnprint_load_proc(DialogRecord *, int *done)
{
    again(mnprint_load_proc);
    *done = 0;
    if (!hc_dval.name[0]) {
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_NAME_NEEDED);
        return;
    }
    std::string path = std::string(hc_dval.directory) + "/" + hc_dval.name;
    *done = mnprint_mn_load_hardcopy_file(path.c_str(), 1) == 0;
}

void mnprint_save_as_proc(DialogRecord *rec, int *done)
{
    again(mnprint_save_as_proc);
    *done = 0;
    if (!hc_dval.name[0]) {
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_NAME_NEEDED);
        return;
    }
    std::string path = std::string(hc_dval.directory) + "/" + hc_dval.name;
    if (std::string found = along_search_path(path.c_str()); !found.empty())
        path = found;
    Widget dialog = dlmain_dialog_widget(rec);
    Widget parent = dialog ? mnmisc_item_shell(dialog) : nullptr;
    if (access(path.c_str(), F_OK) == 0 &&
        !dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_HC_CONFIRM_REPLACE, -1, -1, 1, hc_dval.name))
        return;
    savedir.clear();
    *done = mnprint_mn_save_hardcopy_file(path.c_str()) == 0;
}

void mnprint_delete_proc(DialogRecord *rec, int *done)
{
    again(mnprint_delete_proc);
    *done = 0;
    if (!hc_dval.name[0]) {
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_NAME_NEEDED);
        return;
    }
    Widget dialog = dlmain_dialog_widget(rec);
    Widget parent = dialog ? mnmisc_item_shell(dialog) : nullptr;
    if (!dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_HC_CONFIRM_DELETE, -1, -1, 1, hc_dval.name))
        return;
    *done = 1;
    std::string path = std::string(hc_dval.directory) + "/" + hc_dval.name;
    if (unlink(path.c_str()) != 0)
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_FILE_ERROR, path.c_str());
    else
        hc_dval.name[0] = '\0';
}

void mnprint_edit_proc(DialogRecord *, int *done) { *done = 1; }

// ---- menu commands ----------------------------------------------------------------------

// The print settings file dialog and the print settings dialog: their items
// are sensitive only in the run modes that make them.
static void open_dialog(Widget w, int id, void *value, DlNotifyProc proc)
{
    mnmisc_expect_dialog(id);
    mnmisc_mn_register(id, value, proc);
    DialogRecord *rec = &dlmain_dialogs[id];
    rec->setval(rec, value);
    mnmisc_mn_popup_dialog(w, id, 4);
}

void mnprint_mn_load_hc(Widget w) { open_dialog(w, DL_HARDCOPY_FILE, &hc_dval, mnprint_load_proc); }
void mnprint_mn_save_as_hc(Widget w) { open_dialog(w, DL_HARDCOPY_FILE, &hc_dval, mnprint_save_as_proc); }
void mnprint_mn_delete_hc(Widget w) { open_dialog(w, DL_HARDCOPY_FILE, &hc_dval, mnprint_delete_proc); }
void mnprint_mn_edit_hc(Widget w) { open_dialog(w, DL_PRINTER, &printer_dval, mnprint_edit_proc); }

void mnprint_mn_load_default_hc(Widget)
{
    if (default_hc.empty())
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_NO_DEFAULT);
    else
        mnprint_mn_load_hardcopy_file((hc_dir + "/" + default_hc).c_str(), 1);
}

void mnprint_mn_save_hc(Widget)
{
    if (hcpath.empty())
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_HC_NO_NAME);
    else
        mnprint_mn_save_hardcopy_file(hcpath.c_str());
}

static void edit_command(Widget w, int number, const VxMsg<> &prompt)
{
    const char *current = static_cast<const char *>(mnprint_mn_hardcopy_property(number, 1));
    const char *reply = dlmess_dialog_prompt(mnmisc_item_shell(w), mnbld_mn_nlsfd, prompt.set, prompt.number,
                                             current ? current : "");
    if (reply)
        mnprint_mn_set_hardcopy_property(number, reply);
}

void mnprint_mn_edit_tabcom(Widget w)
{
    edit_command(w, printer_dval.tableformat == 1 ? HC_PSPRINT : HC_PLAINPRINT, MN_HC_TABLE_COMMAND);
}

void mnprint_mn_edit_grpcom(Widget w)
{
    int number = printer_dval.graphformat == 3 ? HC_HPGLPLOT : printer_dval.graphformat == 4 ? HC_PCLPLOT : HC_PSPLOT;
    edit_command(w, number, MN_HC_GRAPH_COMMAND);
}

// Prints the graph or the table: 1 printed, 0 failed.
static int print_view(bool graph)
{
    int (*print)(int) = graph ? (mn_hooks.print_graph ? mn_hooks.print_graph : dygrph_dy_print_graph)
                              : mn_hooks.print_table ? mn_hooks.print_table : dytab_dy_print_table;
    return print(1);
}

void mnprint_mn_print(Widget) { print_view(mndy_mn_output_mode() == 1); }

std::string mnprint_temporary_base()
{
    const char *tmp = getenv("TMPDIR");
    const std::string base = tmp && *tmp ? tmp : "";
    return !base.empty() && vx_dir_safe_for_writing(base) ? base : "/tmp";
}

bool MnCommandCopy::make(const char *kind, const std::string &name, size_t longest)
{
    remove();
    std::string folder = mnprint_temporary_base() + "/vostrelane-" + kind + "-XXXXXX";
    if (folder.size() + 1 + name.size() > longest) {
        errno = ENAMETOOLONG;
        return false;
    }
    if (!mkdtemp(folder.data()))
        return false;
    folder_ = folder;
    const std::string path = folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0 || close(fd) != 0) {
        const int why = errno;
        remove();
        errno = why;
        return false;
    }
    path_ = path;
    return true;
}

void MnCommandCopy::remove()
{
    if (!path_.empty())
        unlink(path_.c_str());
    if (!folder_.empty())
        rmdir(folder_.c_str());
    path_.clear();
    folder_.clear();
}

int mnprint_run_with_infile(const char *command, const char *file)
{
    if (!command || !*command)
        return 0;
    // The file reaches the command through the environment only.
    setenv("INFILE", file ? file : "", 1);
    // The command's own children are not the interpreter.
    query_death(0);
    const int status = system(command);
    query_death(1);
    int code = 0;
    if (status == -1)
        code = -1;
    else if (WIFSIGNALED(status))
        code = 128 + WTERMSIG(status);
    else if (WIFEXITED(status))
        code = WEXITSTATUS(status);
    if (code != 0)
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_COMMAND_FAILED, command, code);
    return code;
}


// The e-mail command: the one the printer dialog filled, else (a loaded
// set carries none) the filters file's first EMAIL entry.
static const char *mail_command()
{
    if (printer_dval.mail[0])
        return printer_dval.mail;
    static FilterEntry email;
    if (read_filters_file("EMAIL", &email, 1) < 1) {
        tell_refused_filters();
        return "";
    }
    return email.command;
}

DyPrintSettings mnprint_table_settings()
{
    const char *mail = printer_dval.tableoutput == 2 ? mail_command() : printer_dval.mail;
    return {printer_dval.tableformat, printer_dval.tableoutput, printer_dval.tablefile, mail};
}

int mnprint_graph_settings(DyGraphPrintSettings *out)
{
    if (!out)
        return 0;
    const PrinterValue &v = printer_dval;
    out->format = v.graphformat;
    out->output = v.graphoutput;
    out->file = v.graphfile;
    out->conversion = v.graphformat >= 6 ? v.conversion : "";
    out->mail = v.graphoutput == 2 ? mail_command() : v.mail;
    GoPrintSettings &d = out->device;
    d = GoPrintSettings{};
    d.image_option = v.imagescale;
    d.page_height = v.pageheight;
    d.page_width = v.pagewidth;
    d.landscape = v.orientation;
    d.left = v.leftmargin;
    d.right = v.rightmargin;
    d.top = v.topmargin;
    d.bottom = v.bottommargin;
    // The margins are those of the page as the dialog shows it: in
    // landscape, top and bottom along its short side, left and right along
    // its long one.  The paper devices take margins on the upright page and
    // turn the picture a quarter turn anticlockwise, so that the landscape
    // page's left edge lies along the upright top and its bottom along the
    // upright left.  An image has no paper to turn: a landscape page is a
    // wide picture.
    const bool margins = v.leftmargin != -1 && v.rightmargin != -1 && v.topmargin != -1 && v.bottommargin != -1;
    if (v.orientation == 1 && margins) {
        if (v.graphformat == 5) {
            d.page_width = v.pageheight;
            d.page_height = v.pagewidth;
            d.landscape = 0;
        } else {
            d.top = v.leftmargin;
            d.bottom = v.rightmargin;
            d.left = v.bottommargin;
            d.right = v.topmargin;
        }
    }
    d.options[0] = static_cast<unsigned char>(v.pageborder != 0);
    d.options[1] = static_cast<unsigned char>(v.centretopage != 0);
    return 1;
}

const char *mnprint_graph_printer_command(int kind)
{
    const int n = kind == 1 || kind == 2 ? HC_PSPLOT : kind == 3 ? HC_HPGLPLOT : kind == 4 ? HC_PCLPLOT : -1;
    return n < 0 ? "" : commands[n - HC_PLAINPRINT];
}

const char *mnprint_graph_default_printer_command(int kind)
{
    const int n = kind == 1 || kind == 2 ? HC_PSPLOT : kind == 3 ? HC_HPGLPLOT : kind == 4 ? HC_PCLPLOT : -1;
    return n < 0 ? "" : dymain_dy_default_printer_commands(n - HC_PLAINPRINT);
}

static const char *graph_extensions[] = {"ps", "eps", "hpgl", "pcl", "png"};

// The name a copy for the e-mail command has: the kind, the process, a
// running count of the kind's mailings, and the extension the command may
// go by.
static std::string mail_copy_name(bool graph, int count)
{
    std::string ext = "out";
    if (!graph)
        return "tablefile_" + std::to_string(getpid()) + "_" + std::to_string(count) + "." +
               (printer_dval.tableformat == 1 ? "ps" : "txt");
    const int format = printer_dval.graphformat;
    if (format >= 1 && format <= 5) {
        ext = graph_extensions[format - 1];
    } else {
        FilterEntry conv[20];
        const int n = read_filters_file("CONV", conv, 20);
        if (format - 6 < n && conv[format - 6].label[0]) {
            ext = conv[format - 6].label;
            strlower(ext.data(), ext.data());
        }
    }
    return "graphfile_" + std::to_string(getpid()) + "_" + std::to_string(count) + "." + ext;
}

void mn_send_via_email(Widget)
{
    static int graph_count = 0, table_count = 0;
    FilterEntry email;
    if (read_filters_file("EMAIL", &email, 1) < 1) {
        tell_refused_filters();
        return;
    }
    const bool graph = mndy_mn_output_mode() == 1;
    int &count = graph ? graph_count : table_count;
    MnCommandCopy copy;
    if (!copy.make("mail", mail_copy_name(graph, count), sizeof printer_dval.graphfile - 1)) {
        const int why = errno;
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_MAIL_COPY_NOT_MADE, mnprint_temporary_base().c_str(),
                                 strerror(why));
        return;
    }
    count++;
    const PrinterValue kept = printer_dval;
    if (graph) {
        printer_dval.graphoutput = 1;
        safe_strcpy(printer_dval.graphfile, copy.path().c_str(), sizeof printer_dval.graphfile - 1);
    } else {
        printer_dval.tableoutput = 1;
        safe_strcpy(printer_dval.tablefile, copy.path().c_str(), sizeof printer_dval.tablefile - 1);
    }
    if (print_view(graph) == 1)
        mnprint_run_with_infile(email.command, copy.path().c_str());
    // The mailed copy goes, whether the command ran or not.
    copy.remove();
    printer_dval.graphformat = kept.graphformat;
    printer_dval.tableformat = kept.tableformat;
    printer_dval.graphoutput = kept.graphoutput;
    printer_dval.tableoutput = kept.tableoutput;
    memcpy(printer_dval.graphfile, kept.graphfile, sizeof kept.graphfile);
    memcpy(printer_dval.tablefile, kept.tablefile, sizeof kept.tablefile);
}

void mn_print_preview(Widget)
{
    if (mndy_mn_output_mode() != 1)
        return;
    MnCommandCopy copy;
    if (!copy.make("preview", ".ghostview." + std::to_string(getpid()), sizeof printer_dval.graphfile - 1)) {
        const int why = errno;
        dlmess_dialog_show_error(box_parent(), mnbld_mn_nlsfd, MN_PREVIEW_COPY_NOT_MADE,
                                 mnprint_temporary_base().c_str(), strerror(why));
        return;
    }
    const PrinterValue kept = printer_dval;
    printer_dval.graphformat = 1;
    printer_dval.graphoutput = 1;
    safe_strcpy(printer_dval.graphfile, copy.path().c_str(), sizeof printer_dval.graphfile - 1);
    if (print_view(true) == 1) {
        FilterEntry preview;
        if (read_filters_file("PSPREVIEW", &preview, 1) == 1)
            mnprint_run_with_infile(preview.command, copy.path().c_str());
        else
            tell_refused_filters();
    }
    copy.remove();
    printer_dval.graphformat = kept.graphformat;
    printer_dval.graphoutput = kept.graphoutput;
    memcpy(printer_dval.graphfile, kept.graphfile, sizeof kept.graphfile);
    memcpy(printer_dval.conversion, kept.conversion, sizeof kept.conversion);
}
