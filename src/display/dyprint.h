// Printing the graph view to a hardcopy device (PostScript, EPS, HP-GL,
// PCL, PNG, or PostScript handed to a conversion command), into the print
// command or a file that may then be mailed; the screen device put back
// afterwards; and the snapshot of the display canvas.
#pragma once

#include "goshell.h"

#include <string>

// The graph part of the print settings, as the print menu hands it over.
// Printing works on this copy: the menu's own settings never change.
struct DyGraphPrintSettings {
    int format = 1;  // 1 PS, 2 EPS, 3 HP-GL, 4 PCL, 5 PNG, 6 and above a conversion
    int output = 0;  // 0 print command, 1 file, 2 file then mail
    std::string file;
    // Page, margins and options; kind, destination and file name are set
    // by the printing from the fields above.
    GoPrintSettings device{};
    std::string conversion;  // the conversion format's command (INFILE, OUTFILE)
    std::string mail;        // the e-mail command (INFILE)
};

// Prints every graph (only the maximised one while a graph is maximised).
// 1 when printed (also with no graphs), 0 after an error box.  With
// `reset` a failure puts the screen device back; the numeric locale and
// the value formatter are put back on every path.
int dygrph_dy_print_graph(int reset);
// The screen device again (type 0, opened at once), every graph's canvas
// reopened on it (reason 6, flag 3).
void dy_reset_screen();
// Captures the display canvas (in run mode 6 the client's window) without
// the select box; 0 when the capture failed.
int dygrph_dy_snapshot_display();

// ---- pieces of the printing, headless -------------------------------------------------

// The device type of a graph format: 1-5 as they are, anything else 1
// (PostScript for a conversion).
int dyprint_device_type(int format);
// How a command ended, and the first lines of its standard error.
struct DyCommandResult {
    bool started = false;  // it ran and was waited for
    int status = 0;        // its exit status
    int signal = 0;        // the signal that ended it, 0 when none
    std::string errors;    // the first lines it wrote on standard error
    bool failed() const { return !started || signal != 0 || status != 0; }
};
// Runs `command` through the shell with INFILE (and OUTFILE when given) in
// its environment only, with a page PAGEWIDTH and PAGEHEIGHT (the upright
// page in points), with `input` (when given) on its standard input, its
// standard error kept for the result; the interpreter's death is not
// watched meanwhile.  An empty command is not started.
DyCommandResult dyprint_run(const std::string &command, const std::string &infile, const std::string *outfile,
                            const GoPrintSettings *page, const std::string *input = nullptr);
// Runs `command` through the shell with INFILE (and OUTFILE when given)
// in its environment only, and with a page, PAGEWIDTH and PAGEHEIGHT (the
// upright page in points); the interpreter's death is not watched
// meanwhile.  The command's exit status (128 + the signal that ended it),
// -1 when it could not run.
int dyprint_run_command(const std::string &command, const std::string &infile, const std::string *outfile,
                        const GoPrintSettings *page = nullptr);
