// Colour-map files and the Colourmap pane's commands.
//
// The pane's sensitivities are rules of the one function of mndysens, as the
// Select pane's are.

#include "mncmap.h"

#include "dlmess.h"
#include "dymain.h"
#include "gomain.h"
#include "menumsgs.h"
#include "mnbld.h"
#include "mndy.h"
#include "mndysens.h"
#include "mnfiles.h"
#include "gcmfile.h"
#include "mnmisc.h"
#include "vxadata.h"
#include "vxsafefile.h"
#include "wsdict.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string own_dir, shared_dir;
std::string current_user;
bool user_known = false;
ColourMapFileValue colourmap_dval{};
int32_t cme_dval = 0;
std::string colourmappath;
MnFileErrorSink error_sink = nullptr;

constexpr int FILE_DIALOG = DL_COLOUR_MAP_FILE, EDITOR_DIALOG = DL_COLOUR_MAP_EDITOR;

template <class... A>
void report(const VxMsg<A...> &m, std::type_identity_t<A>... args)
{
    mnfiles_report(error_sink, m, args...);
}

void again(DlNotifyProc proc) { mnmisc_mn_register(FILE_DIALOG, &colourmap_dval, proc); }

// The visual class and depth of the display canvas (or of its screen
// before the canvas has a window); false without a canvas.
bool canvas_visual(int *visual_class, int *depth)
{
    Widget canvas = dymain_dy_canvas();
    if (!canvas)
        return false;
    Screen *screen = XtScreen(canvas);
    XWindowAttributes a{};
    if (XtIsRealized(canvas) && XGetWindowAttributes(XtDisplay(canvas), XtWindow(canvas), &a) && a.visual) {
        *visual_class = a.visual->c_class;
        *depth = a.depth;
    } else {
        *visual_class = DefaultVisualOfScreen(screen)->c_class;
        *depth = DefaultDepthOfScreen(screen);
    }
    return true;
}

// A screen whose pixels have fixed colours: a changed map is seen only when
// the graphs are drawn again with the colours allocated afresh.
bool fixed_colours()
{
    int c = 0, depth = 0;
    return canvas_visual(&c, &depth) && (c == TrueColor || c == StaticColor);
}

void show_changed_map()
{
    mndy_mn_set_colourmap_sensitivity();
    if (fixed_colours() && mndy_mn_output_mode() == 1)
        dymain_dy_refresh_display();
}

}  // namespace

const std::string &mncmap_own_dir() { return own_dir; }
const std::string &mncmap_shared_dir() { return shared_dir; }
ColourMapFileValue *mncmap_colourmap_value() { return &colourmap_dval; }
const std::string &mncmap_colourmap_path() { return colourmappath; }
void mncmap_set_error_sink(void (*sink)(int, int, const std::string &)) { error_sink = sink; }
int mncmap_mn_have_named_colourmap() { return colourmappath.empty() ? 0 : 1; }

void mncmap_reset()
{
    own_dir.clear();
    shared_dir.clear();
    current_user.clear();
    user_known = false;
    colourmap_dval = ColourMapFileValue{};
    cme_dval = 0;
    colourmappath.clear();
}

int mncmap_colourmap_usable()
{
    int c = 0, depth = 0;
    if (canvas_visual(&c, &depth) && depth > 1 && c != StaticGray && c != GrayScale)
        return 1;
    return gofill_go_allow_colourmap() ? 1 : 0;
}

void mncmap_mn_set_colourmap_dirs(const char *user)
{
    const std::string name = user ? user : "";
    mnfiles_set_dirs("etc/colourmaps", name, own_dir, shared_dir, colourmap_dval);
    if (user_known && name == current_user)
        return;
    current_user = name;
    user_known = true;
    if (own_dir.empty())
        return;
    // Only a ".DEFAULT" that is the user's own (or the installation's),
    // in a folder no other account can change.
    if (FILE *f = mnfiles_open(own_dir + "/.DEFAULT", error_sink)) {
        fclose(f);
        mncmap_mn_load_default_colourmap(nullptr);
    }
}

void mncmap_set_start_dirs(const AppData *adata)
{
    const char *user = wsdict_dictionary && wsdict_dictionary->user[0] ? wsdict_dictionary->user : nullptr;
    if (!user && adata && adata->user_name && adata->user_name[0])
        user = adata->user_name;
    const passwd *pw = user ? nullptr : getpwuid(getuid());
    mncmap_mn_set_colourmap_dirs(user ? user : pw && pw->pw_name ? pw->pw_name : "");
}

int mncmap_mn_load_colourmap_file(const char *name_in)
{
    const std::string name = name_in ? name_in : "";
    const std::string path = mnfiles_find("VX_COLOURMAP_PATH", own_dir, shared_dir, name);
    if (path.empty()) {
        report(MN_CMAP_FILE_ERROR, mnfiles_last_tried(name, shared_dir).c_str());
        again(mncmap_load_proc);
        return 1;
    }
    // Read only when trusted; the reader opens it by name again, which
    // nobody else can change in such a folder.
    bool refused = false;
    FILE *probe = vx_open_settings_file(path, &refused);
    if (!probe) {
        report(refused ? MN_FILE_NOT_TRUSTED : MN_CMAP_FILE_ERROR, path.c_str());
        again(mncmap_load_proc);
        return 1;
    }
    fclose(probe);
    if (!gofill_go_read_colourmap(dymain_dy_canvas(), path.c_str())) {
        report(MN_CMAP_NOT_READ, path.c_str());
        again(mncmap_load_proc);
        return 2;
    }
    colourmappath = path;
    show_changed_map();
    return 0;
}

int mncmap_mn_save_colourmap_file(GoGraph *, const char *name_in, int where)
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
        report(MN_CMAP_DIR_NOT_MADE, dir.c_str());
        return 5;
    }
    if (path.size() > 255) {
        report(MN_CMAP_FILE_ERROR, path.c_str());
        return 6;
    }
    // Written as every file the user names is: whole into a new file, put
    // in place only then (the old file stays as it was otherwise), keeping
    // a file's mode, owner, group, links and access list, never through
    // another account's link.  A new one is readable by every user.
    const VxUserWrite w =
        vx_write_user_file(path, [](FILE *f) { return gcolmap_GWriteColourMap(f) == 0; }, 0644);
    if (!w.written()) {
        mnfiles_report_not_written(error_sink, MN_CMAP_NOT_WRITTEN, w);
        return 6;
    }
    colourmappath = path;
    mndy_mn_set_colourmap_sensitivity();
    return 0;
}

// ---- the dialog procedures --------------------------------------------------------------

void mncmap_load_proc(DialogRecord *, int *done)
{
    *done = 0;
    again(mncmap_load_proc);
    if (!colourmap_dval.name[0]) {
        report(MN_NAME_NEEDED);
        return;
    }
    if (mncmap_mn_load_colourmap_file(colourmap_dval.name) == 0)
        *done = 1;
}

void mncmap_save_as_proc(DialogRecord *rec, int *done)
{
    *done = 0;
    again(mncmap_save_as_proc);
    if (!colourmap_dval.name[0]) {
        report(MN_NAME_NEEDED);
        return;
    }
    const std::string path = mnfiles_dir_of(colourmap_dval) + "/" + colourmap_dval.name;
    Widget parent = mnfiles_dialog_shell(rec);
    if (access(path.c_str(), F_OK) == 0 &&
        !dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_CMAP_CONFIRM_REPLACE, -1, -1, 1, colourmap_dval.name))
        return;
    if (mncmap_mn_save_colourmap_file(nullptr, colourmap_dval.name, colourmap_dval.shared ? 0 : 1) == 0)
        *done = 1;
}

void mncmap_delete_proc(DialogRecord *rec, int *done)
{
    *done = 0;
    again(mncmap_delete_proc);
    if (!colourmap_dval.name[0]) {
        report(MN_NAME_NEEDED);
        return;
    }
    Widget parent = mnfiles_dialog_shell(rec);
    if (!dlmess_dialog_confirm(parent, mnbld_mn_nlsfd, MN_CMAP_CONFIRM_DELETE, -1, -1, 1, colourmap_dval.name))
        return;
    *done = 1;
    const std::string path = mnfiles_dir_of(colourmap_dval) + "/" + colourmap_dval.name;
    if (unlink(path.c_str()) != 0)
        report(MN_CMAP_FILE_ERROR, path.c_str());
    else
        colourmap_dval.name[0] = '\0';
}

void mncmap_edit_proc(DialogRecord *, int *done)
{
    *done = 1;
    mnmisc_mn_register(EDITOR_DIALOG, &cme_dval, mncmap_edit_proc);
    // The editor changed the live map: fixed colours show it once drawn again.
    if (fixed_colours() && mndy_mn_output_mode() == 1)
        dymain_dy_refresh_display();
}

// ---- menu commands ----------------------------------------------------------------------

namespace {

void open_file_dialog(Widget w, DlNotifyProc proc)
{
    mnfiles_open_dialog(w, FILE_DIALOG, &colourmap_dval, proc, proc == mncmap_save_as_proc);
}

}  // namespace

void mncmap_mn_load_colourmap(Widget w) { open_file_dialog(w, mncmap_load_proc); }
void mncmap_mn_save_as_colourmap(Widget w) { open_file_dialog(w, mncmap_save_as_proc); }
void mncmap_mn_delete_colourmap(Widget w) { open_file_dialog(w, mncmap_delete_proc); }
void mncmap_mn_load_default_colourmap(Widget) { mncmap_mn_load_colourmap_file(".DEFAULT"); }

void mncmap_mn_save_colourmap(Widget)
{
    if (!colourmappath.empty())
        mncmap_mn_save_colourmap_file(nullptr, colourmappath.c_str(), 2);
}

void mncmap_mn_save_default_colourmap(Widget) { mncmap_mn_save_colourmap_file(nullptr, ".DEFAULT", 1); }

void mncmap_mn_edit_colourmap(Widget w)
{
    mnmisc_expect_dialog(EDITOR_DIALOG);
    mnmisc_mn_register(EDITOR_DIALOG, &cme_dval, mncmap_edit_proc);
    DialogRecord *rec = &dlmain_dialogs[EDITOR_DIALOG];
    rec->setval(rec, &cme_dval);
    mnmisc_mn_popup_dialog(w, EDITOR_DIALOG, 4);
}

bool mncmap_dispatch(Widget w, int code)
{
    using MnCommand = void (*)(Widget);
    static const MnCommand commands[] = {mncmap_mn_load_colourmap,         mncmap_mn_load_default_colourmap,
                                         mncmap_mn_save_colourmap,         mncmap_mn_save_as_colourmap,
                                         mncmap_mn_save_default_colourmap, mncmap_mn_delete_colourmap,
                                         mncmap_mn_edit_colourmap};
    if (code < 110 || code > 116)
        return false;
    commands[code - 110](w);
    return true;
}

void mndy_mn_set_colourmap_sensitivity()
{
    const MnDySensitivity r = mndy_sensitivity(mndy_current_state());
    if (!r.cmap_rules)
        return;
    for (Widget w : {cmap_load_cmap_b, cmap_load_default_cmap_b, cmap_save_as_cmap_b, cmap_save_default_cmap_b,
                     cmap_delete_cmap_b, cmap_edit_cmap_b})
        if (w)
            XtSetSensitive(w, r.cmap ? True : False);
    if (cmap_save_cmap_b)
        XtSetSensitive(cmap_save_cmap_b, r.cmap_save ? True : False);
}
