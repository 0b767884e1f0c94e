// What the graph format files and the colour-map files have in common:
// the own and shared directories under the base directory, finding a file
// to load and placing one to save, the file dialog's value and opening it,
// and the file commands' error boxes.
#pragma once

#include "dlmain.h"
#include "dlmess.h"
#include "dlvalues.h"
#include "mnbld.h"
#include "mnmisc.h"
#include "vxmsg.h"
#include "vxuserwrite.h"

#include <X11/Intrinsic.h>

#include <cstddef>
#include <sys/stat.h>
#include <string>
#include <type_traits>

// Where a file command's error box goes instead of the screen (tests: set,
// number and text).
using MnFileErrorSink = void (*)(int set, int number, const std::string &text);

// Shows an error of a file command: through `sink` when there is one, else
// in the display shell's error box.
template <class... A>
void mnfiles_report(MnFileErrorSink sink, const VxMsg<A...> &m, std::type_identity_t<A>... args)
{
    if (sink) {
        sink(m.set, m.number, vx_msgf(mnbld_mn_nlsfd, m, args...));
        return;
    }
    dlmess_dialog_show_error(mnmisc_item_shell(nullptr), mnbld_mn_nlsfd, m, args...);
}

// Whether `dir` is a folder (or leads to one).
inline bool mnfiles_is_folder(const std::string &dir)
{
    struct stat st {};
    return stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Whether `name` ends in "/": it names a folder, no file to be written.
inline bool mnfiles_names_folder(const std::string &name) { return !name.empty() && name.back() == '/'; }

// A file the user names that was not written: the command's first line
// `m` (naming the file) with why, through `sink` or in a box.
inline void mnfiles_report_not_written(MnFileErrorSink sink, const VxMsg<const char *, const char *> &m,
                                       const VxUserWrite &w)
{
    mnfiles_report(sink, m, w.path.c_str(), vx_user_write_why(mnbld_mn_nlsfd, w).c_str());
}

// Opens a settings file to read when it can be trusted (a regular file of
// the user's, root's or the installation owner's in a folder no other user
// can change: vx_open_settings_file); one that cannot is not read, and is
// told of once per file through `sink`.  Null either way.
FILE *mnfiles_open(const std::string &path, MnFileErrorSink sink);

// Copies `text` into a fixed field of `size` bytes; a text that does not
// fit leaves the field empty, as a cut one would name another file.
void mnfiles_copy_field(char *field, size_t size, const std::string &text);

// The own directory <base>/<kind>/<user> (empty for a name that is no
// single directory name: empty, "." or "..", "shared" or with a "/") and
// the shared one <base>/<kind>/shared, both also put in the dialog's value.
void mnfiles_set_dirs(const char *kind, const std::string &user, std::string &own_dir, std::string &shared_dir,
                      GraphFileValue &value);

// The file to load for `name`: a name with a "/" is a path, taken when it
// opens; any other is looked for along `path_variable`, in the own and then
// the shared directory.  Empty when it is nowhere.
std::string mnfiles_find(const char *path_variable, const std::string &own_dir, const std::string &shared_dir,
                         const std::string &name);
// The last place a failed look for `name` tried, for its error box.
std::string mnfiles_last_tried(const std::string &name, const std::string &shared_dir);

// Where a save of `name` goes.  `where`: 2 the name is a path (its
// directory, "." when it has none), 1 the own directory, 0 the shared one.
struct MnSavePlace {
    std::string dir, path;
};
MnSavePlace mnfiles_save_place(const std::string &name, int where, const std::string &own_dir,
                               const std::string &shared_dir);

// The directory the dialog's value names: the shared or the own one.
std::string mnfiles_dir_of(const GraphFileValue &value);
// The shell the confirmation boxes of a dialog's apply procedure go on.
Widget mnfiles_dialog_shell(DialogRecord *rec);

// Opens file dialog `dialog` on `value` with `proc` as its apply procedure
// (`save_as`: the dialog's saving variant).  The dialog must be there
// (mnmisc_expect_dialog).
void mnfiles_open_dialog(Widget w, int dialog, GraphFileValue *value, DlNotifyProc proc, bool save_as);
