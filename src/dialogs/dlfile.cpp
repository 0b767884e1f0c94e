// The file selection dialog (4): the path of a schema header file.

#include "dldbdialogs.h"
#include "dlkit.h"
#include "dlmess.h"
#include "dlmsgs.h"

#include <Xm/FileSB.h>

namespace {

constexpr int ID = DL_FILE;

int create_dialog(DialogRecord *rec, Widget parent)
{
    rec->widget = make_file_selection(parent, "searchFile", ID, 1, "*.h");
    // No help and no form of its own: the box's children are all used.
    finish_dialog(rec, 3, 0, DL_KEEP_TEXT | DL_KEEP_SELECTION | DL_NO_FORM);
    return 0;
}

// The dialog keeps the directory and filter of its last use.
int setval_dialog(DialogRecord *, void *)
{
    return 0;
}

// The selection's text, blanks at both ends trimmed, into the caller's
// buffer of DLFILE_PATH_SIZE bytes.  A name too long for it is refused with
// a box that gives both lengths (a name cut short names another file), the
// value left as it was (DL_VALUE_REFUSED): the dialog stays for the name to
// be mended.
int getval_dialog(DialogRecord *rec, void *value)
{
    if (!rec->widget || !value)
        return -1;
    const std::string path = dl_trim(dl_get_text(XmFileSelectionBoxGetChild(rec->widget, XmDIALOG_TEXT)));
    constexpr size_t most = DLFILE_PATH_SIZE - 1;
    if (path.size() > most) {
        dlmess_dialog_show_error(rec->widget, dlmain_catd, DL_FILE_NAME_TOO_LONG, path.c_str(),
                                 static_cast<int>(path.size()), static_cast<int>(most));
        return DL_VALUE_REFUSED;
    }
    dl_copy_bounded(static_cast<char *>(value), DLFILE_PATH_SIZE, path);
    return 0;
}

}  // namespace

void dlfile_initialise_file_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
}
