// What the graph format files and the colour-map files have in common.

#include "mnfiles.h"

#include "menumsgs.h"
#include "vxsafefile.h"

#include <cstdio>
#include <cstring>
#include <set>

FILE *mnfiles_open(const std::string &path, MnFileErrorSink sink)
{
    // Holds the paths already reported for the whole run, so each refused path is reported at most
    // once, however often it is opened.
    static std::set<std::string> told;
    bool refused = false;
    FILE *f = vx_open_settings_file(path, &refused);
    // insert's second member is true only the first time a path is added.
    if (refused && told.insert(path).second)
        mnfiles_report(sink, MN_FILE_NOT_TRUSTED, path.c_str());
    return f;
}

void mnfiles_copy_field(char *field, size_t size, const std::string &text)
{
    // The test is >= because the terminating null needs a byte: a 10-byte field takes at most 9
    // characters.
    if (text.size() >= size)
        field[0] = '\0';
    else
        memcpy(field, text.c_str(), text.size() + 1);
}

void mnfiles_set_dirs(const char *kind, const std::string &user, std::string &own_dir, std::string &shared_dir,
                      GraphFileValue &value)
{
    char path[1024];
    snprintf(path, sizeof path, "%s/%s/%s", mnbld_mn_basedir.c_str(), kind, user.c_str());
    // A name that is no single directory name has no own directory: it
    // would name another's or none.
    const bool usable = !user.empty() && user != "." && user != ".." && user != "shared" &&
                        user.find('/') == std::string::npos;
    // An unusable user name leaves own_dir empty, which copies an empty user_dir into the value.
    own_dir = usable ? path : "";
    snprintf(path, sizeof path, "%s/%s/%s", mnbld_mn_basedir.c_str(), kind, "shared");
    shared_dir = path;
    mnfiles_copy_field(value.user_dir, sizeof value.user_dir, own_dir);
    mnfiles_copy_field(value.shared_dir, sizeof value.shared_dir, shared_dir);
}

std::string mnfiles_find(const char *path_variable, const std::string &own_dir, const std::string &shared_dir,
                         const std::string &name)
{
    // A name without "/" is searched for. One with "/" is opened as given, only to confirm that it
    // can be read.
    if (name.find('/') == std::string::npos)
        return mnmisc_find_settings_file(path_variable, own_dir, shared_dir, name);
    FILE *probe = fopen(name.c_str(), "r");
    if (!probe)
        return "";
    fclose(probe);
    return name;
}

std::string mnfiles_last_tried(const std::string &name, const std::string &shared_dir)
{
    return name.find('/') != std::string::npos ? name : shared_dir + "/" + name;
}

MnSavePlace mnfiles_save_place(const std::string &name, int where, const std::string &own_dir,
                               const std::string &shared_dir)
{
    MnSavePlace place;
    // For where 2 the directory is the text before the last "/". "a/b.fmt" gives "a", "/b.fmt"
    // gives "/", and "b.fmt" gives ".".
    if (where == 2) {
        place.path = name;
        const size_t slash = name.rfind('/');
        place.dir = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
    } else {
        // Any where other than 1 or 2 selects the shared directory.
        place.dir = where == 1 ? own_dir : shared_dir;
        place.path = place.dir + "/" + name;
    }
    return place;
}

std::string mnfiles_dir_of(const GraphFileValue &value) { return value.shared ? value.shared_dir : value.user_dir; }

Widget mnfiles_dialog_shell(DialogRecord *rec)
{
    return mnmisc_item_shell(dlmain_dialog_widget(rec));
}

void mnfiles_open_dialog(Widget w, int dialog, GraphFileValue *value, DlNotifyProc proc, bool save_as)
{
    mnmisc_expect_dialog(dialog);
    // The dialog is registered with its value and procedure, and the value is loaded into the
    // record, before it pops up.
    mnmisc_mn_register(dialog, value, proc);
    DialogRecord *rec = &dlmain_dialogs[dialog];
    rec->setval(rec, value);
    mnmisc_mn_popup_dialog(w, dialog, save_as ? 5 : 4);
}
