// Graph format files and the Graph pane's file commands.

#include "mngfile.h"

#include "dlmess.h"
#include "dygrph.h"
#include "goobj.h"
#include "gofile.h"
#include "gomain.h"
#include "goprop.h"
#include "menumsgs.h"
#include "mnbld.h"
#include "mndy.h"
#include "mndysens.h"
#include "mnfiles.h"
#include "mnform.h"
#include "mnmisc.h"
#include "vxcat.h"
#include "vxsafefile.h"
#include "vxutil.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string own_dir, shared_dir;
std::string current_user;
bool user_known = false;
GraphFileValue graph_dval;
MnFileErrorSink error_sink = nullptr;

template <class... A>
void report(const VxMsg<A...> &m, std::type_identity_t<A>... args)
{
    mnfiles_report(error_sink, m, args...);
}

void remember_file(GoGraph *g, const std::string &path)
{
    if (g && g->format)
        mnfiles_copy_field(g->format->filename, sizeof g->format->filename, path);
}

bool graph_view() { return mndy_mn_output_mode() == 1; }

void again(DlNotifyProc proc) { mnmisc_mn_register(DL_GRAPH_FORMAT_FILE, &graph_dval, proc); }

// The user's ".DEFAULT" read into a temporary graph that holds a fresh
// copy of the default format; true when it was read to its end.
bool read_user_default(const std::string &path)
{
    FILE *f = mnfiles_open(path, error_sink);
    if (!f)
        return false;
    GoGraph temp{};
    temp.first = temp.last = temp.kept = -1;
    temp.format = new GoFormat(*goprop_go_default_graph_format());
    temp.format->objects = nullptr;
    const bool read = gofile_go_read_graph(&temp, f) == 1;
    fclose(f);
    gobj_go_destroy_objects(&temp);
    temp.format->objects = nullptr;
    if (read)
        goprop_go_set_default_graph_format(temp.format);
    delete temp.format;
    return read;
}

}  // namespace

const std::string &mngraph_own_dir() { return own_dir; }
const std::string &mngraph_shared_dir() { return shared_dir; }
GraphFileValue *mngraph_graph_value() { return &graph_dval; }
void mngraph_set_error_sink(void (*sink)(int, int, const std::string &)) { error_sink = sink; }

void mngraph_mn_set_graph_dirs(const char *user)
{
    const std::string name = user ? user : "";
    mnfiles_set_dirs("etc/graphs", name, own_dir, shared_dir, graph_dval);
    if (user_known && name == current_user)
        return;
    // Another user's default never becomes this one's: without a
    // ".DEFAULT" of its own a user has the built-in default.
    if (own_dir.empty() || !read_user_default(own_dir + "/.DEFAULT"))
        goprop_go_forget_default_graph_format();
    current_user = name;
    user_known = true;
}

int mngraph_mn_have_named_graph()
{
    GoGraph *g = dygrph_dy_selected_graph();
    return g && g->format && g->format->graphname[0] ? 1 : 0;
}

int mngraph_mn_load_graph_format(const char *name_in)
{
    const std::string name = name_in ? name_in : "";
    GoGraph *g = dygrph_dy_selected_graph();
    const std::string path = mnfiles_find("VX_FORMAT_PATH", own_dir, shared_dir, name);
    if (path.empty() || !g) {
        report(MN_FORMAT_FILE_ERROR, mnfiles_last_tried(name, shared_dir).c_str());
        return 1;
    }
    bool refused = false;
    FILE *f = vx_open_settings_file(path, &refused);
    if (!f) {
        if (refused)
            report(MN_FILE_NOT_TRUSTED, path.c_str());
        else
            report(MN_FORMAT_FILE_ERROR, path.c_str());
        return 1;
    }
    const int read = gofile_go_read_graph(g, f);
    fclose(f);
    // What was read stays (the reader's rule), so the graph view takes it
    // either way: a kind the graph cannot take is put back and the screen
    // shows what the format now holds.
    int kind_changed = 0;
    const int taken = dygrph_dy_notify_property_change(graph_view() ? 1 : 0, 1, &kind_changed);
    mnform_mn_reset_format_dialogs();
    if (read != 1) {
        report(MN_FORMAT_NOT_READ, path.c_str());
        again(mngraph_load_proc);
        return 2;
    }
    mndy_mn_set_graph_sensitivity();
    remember_file(g, path);
    return taken ? 0 : 3;
}

int mngraph_mn_save_graph_format(GoGraph *graph, const char *name_in, int where)
{
    const std::string name = name_in ? name_in : "";
    if (name.empty())
        return 1;
    if (name.size() > 255)
        return 4;
    const auto [dir, path] = mnfiles_save_place(name, where, own_dir, shared_dir);
    // The own and shared folders are made when missing, and taken only
    // when no other account controls them; a folder the user names must
    // be there, and the file's way is judged as every such file's is (a
    // name ending in "/" names no file, which the write says).
    if (where == 2 ? !mnfiles_names_folder(name) && !mnfiles_is_folder(dir)
                   : !mnmisc_mn_make_dir(dir.c_str(), where == 0)) {
        report(MN_FORMAT_DIR_NOT_MADE, dir.c_str());
        return 5;
    }
    std::string shown = vx::basename(path.c_str());
    if (graph && graph->format) {
        char label[GO_GRAPHNAME_LENGTH + 1];
        snprintf(label, sizeof label, "%s", shown.c_str());
        goprop_go_set_property(graph, 196, 0, label);
    }
    // Written as every file the user names is: whole into a new file, put
    // in place only then (a full disk leaves the older file as it was),
    // keeping a file's mode, owner, group, links and access list, never
    // through another account's link.  A new one is readable by every
    // user, written by its owner only.
    const VxUserWrite w = vx_write_user_file(
        path,
        [&](FILE *f) {
            gofile_go_write_graph(graph, f);
            return !ferror(f);
        },
        0644);
    if (!w.written()) {
        mnfiles_report_not_written(error_sink, MN_FORMAT_NOT_WRITTEN, w);
        return 6;
    }
    remember_file(graph, path);
    mndy_mn_set_graph_sensitivity();
    return 0;
}

// ---- the dialog procedures --------------------------------------------------------------

void mngraph_load_proc(DialogRecord *, int *done)
{
    *done = 0;
    if (!graph_dval.name[0]) {
        report(MN_NAME_NEEDED);
        again(mngraph_load_proc);
        return;
    }
    if (mngraph_mn_load_graph_format(graph_dval.name) == 0)
        *done = 1;
    else
        again(mngraph_load_proc);
}

void mngraph_save_as_proc(DialogRecord *rec, int *done)
{
    *done = 0;
    if (!graph_dval.name[0]) {
        report(MN_NAME_NEEDED);
        again(mngraph_save_as_proc);
        return;
    }
    const std::string path = mnfiles_dir_of(graph_dval) + "/" + graph_dval.name;
    Widget parent = mnfiles_dialog_shell(rec);
    if (access(path.c_str(), F_OK) == 0 &&
        !dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_FORMAT_CONFIRM_REPLACE, -1, -1, 1, graph_dval.name)) {
        again(mngraph_save_as_proc);
        return;
    }
    if (mngraph_mn_save_graph_format(dygrph_dy_selected_graph(), graph_dval.name, graph_dval.shared ? 0 : 1) == 0)
        *done = 1;
    else
        again(mngraph_save_as_proc);
}

void mngraph_delete_proc(DialogRecord *rec, int *done)
{
    *done = 0;
    if (!graph_dval.name[0]) {
        report(MN_NAME_NEEDED);
        again(mngraph_delete_proc);
        return;
    }
    Widget parent = mnfiles_dialog_shell(rec);
    if (!dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_FORMAT_CONFIRM_DELETE, -1, -1, 1, graph_dval.name)) {
        again(mngraph_delete_proc);
        return;
    }
    *done = 1;
    const std::string path = mnfiles_dir_of(graph_dval) + "/" + graph_dval.name;
    if (unlink(path.c_str()) != 0)
        report(MN_FORMAT_FILE_ERROR, path.c_str());
    else
        graph_dval.name[0] = '\0';
}

// ---- menu commands ----------------------------------------------------------------------

namespace {

void open_file_dialog(Widget w, DlNotifyProc proc)
{
    mnfiles_open_dialog(w, DL_GRAPH_FORMAT_FILE, &graph_dval, proc, proc == mngraph_save_as_proc);
}

}  // namespace

void mngraph_mn_load_graph(Widget w) { open_file_dialog(w, mngraph_load_proc); }
void mngraph_mn_save_as_graph(Widget w) { open_file_dialog(w, mngraph_save_as_proc); }
void mngraph_mn_delete_graph(Widget w) { open_file_dialog(w, mngraph_delete_proc); }

void mngraph_mn_load_default_graph(Widget)
{
    if (dygrph_dy_selected_graph())
        mngraph_mn_load_graph_format(".DEFAULT");
}

void mngraph_mn_save_graph(Widget)
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (g && g->format && g->format->filename[0])
        mngraph_mn_save_graph_format(g, g->format->filename, 2);
}

void mngraph_mn_save_default_graph(Widget)
{
    GoGraph *g = dygrph_dy_selected_graph();
    if (g && mngraph_mn_save_graph_format(g, ".DEFAULT", 1) == 0)
        goprop_go_set_default_graph_format(g->format);
}
