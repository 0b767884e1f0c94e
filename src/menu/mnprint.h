// Print settings: the value the display window prints with, its 21 named
// properties, named settings sets in the hardcopy directory, the user's
// default set, and the Print menu's commands.
#pragma once

#include "dlmain.h"
#include "dlvalues.h"
#include "dymain.h"
#include "dyprint.h"
#include "mnhcline.h"
#include "vxfilter.h"

#include <X11/Intrinsic.h>

#include <cstdint>
#include <string>

// The print settings value.
PrinterValue *mnprint_mn_printer_setup();
// Back to the values at start (for tests).
void mnprint_reset_printer_setup();

// The address of a property's value; a command asked for with `defaulted`
// gives its resource when it is empty.
void *mnprint_mn_hardcopy_property(int number, int defaulted);
void mnprint_mn_set_hardcopy_property(int number, const void *value);

// The print command of property `number` (16-20), as stored.
char *mnprint_print_command(int number);

// Settings files.  Load: 0 loaded, 1 not opened, 2 unknown property.
int mnprint_mn_load_hardcopy_file(const char *path, int report);
// Save: 0 saved, 1 empty path, 4 path over 255 characters, 6 not written.
int mnprint_mn_save_hardcopy_file(const char *path);
void mnprint_mn_set_hc_dirs();
int mnprint_mn_have_named_hc();
const std::string &mnprint_default_hc();
const std::string &mnprint_hcpath();

// The hardcopy file dialog's value.
HcFileValue *mnprint_hc_value();

// The dialog procedures (for DL_HARDCOPY_FILE, and DL_PRINTER for edit).
void mnprint_load_proc(DialogRecord *rec, int *done);
void mnprint_save_as_proc(DialogRecord *rec, int *done);
void mnprint_delete_proc(DialogRecord *rec, int *done);
void mnprint_edit_proc(DialogRecord *rec, int *done);

// Menu commands.
void mnprint_mn_load_hc(Widget w);
void mnprint_mn_load_default_hc(Widget w);
void mnprint_mn_save_hc(Widget w);
void mnprint_mn_save_as_hc(Widget w);
void mnprint_mn_mark_default_hc(Widget w);
void mnprint_mn_delete_hc(Widget w);
void mnprint_mn_edit_hc(Widget w);
void mnprint_mn_edit_tabcom(Widget w);
void mnprint_mn_edit_grpcom(Widget w);
void mnprint_mn_print(Widget w);
void mn_send_via_email(Widget w);
void mn_print_preview(Widget w);

// What the table view prints with, as these settings hold it (the e-mail
// command the filters file's when the settings carry none).
DyPrintSettings mnprint_table_settings();
// The graph part, copied for the graph view's printing: 1.
int mnprint_graph_settings(DyGraphPrintSettings *out);
// The graph model's print commands by device type (1 and 2 the graph
// print command, 3 the graph plot command, 4 the PCL command; none for
// the others), as stored and with their resource for an empty one.
const char *mnprint_graph_printer_command(int kind);
const char *mnprint_graph_default_printer_command(int kind);
// Runs a filters file command with INFILE naming `file`; a command that
// fails or cannot run is told in a box with its exit status.  The status
// (0: it ran well; -1: it could not be started; 128 + n: signal n).
int mnprint_run_with_infile(const char *command, const char *file);

// The folder the copies e-mailed and previewed are made in: $TMPDIR when
// no other account controls it, else /tmp.
std::string mnprint_temporary_base();

// A copy e-mailed or previewed: made new and the user's alone (0600), in a
// folder of its own (0700, "vostrelane-<kind>-XXXXXX" in
// mnprint_temporary_base()), under the name such copies have always had
// ("graphfile_<pid>_<n>.<ext>", ".ghostview.<pid>"), whose extension the
// command may go by.  No other account can foresee the folder, take the
// name first or read the copy.  It goes with its folder; a folder that
// holds more (a conversion's PostScript kept beside it, which a box named)
// stays.
class MnCommandCopy {
public:
    MnCommandCopy() = default;
    MnCommandCopy(const MnCommandCopy &) = delete;
    MnCommandCopy &operator=(const MnCommandCopy &) = delete;
    ~MnCommandCopy() { remove(); }
    // Makes the folder and the copy `name` in it, a path of at most
    // `longest` characters: false with errno.
    bool make(const char *kind, const std::string &name, size_t longest);
    const std::string &path() const { return path_; }
    void remove();

private:
    std::string folder_, path_;
};
