// Dialog 48, the colour-map editor: the pieces that need no display (the
// outline of a selected run, the adjust rule, the selection label, what is
// sensitive, the temporary copy's place), and what tests look at.
#pragma once

#include "dlmain.h"

#include <X11/Xlib.h>

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

// The top-left corner of a palette cell.
struct CmeCorner {
    long x, y;
};
// The closed outline of the run of cells from a to b in reading order
// (either given first): a rectangle when both lie in one row, else the
// shape from the first cell to the palette's right edge (x 383), through
// the full rows between, back from the left edge (x 0) to the last cell.
// Cell sides lie 23 pixels from their corner.
std::vector<XPoint> dlcme_outline(long a, CmeCorner corner_a, long b, CmeCorner corner_b);

// The new ends when the user adjusts the run (start, end) at cell c: the
// end nearer to c moves (half the run, truncated toward zero, decides).
std::pair<long, long> dlcme_adjust(long start, long end, long c);

// The selection label's text: nothing selected, one cell, or a run (lower
// end first).
std::string dlcme_selection_label(bool selected, long start, long end);

// What the selection makes sensitive.
struct CmeSensitivity {
    bool sliders;  // one cell
    bool actions;  // a run
    bool cut_copy_delete;
    bool paste;
};
CmeSensitivity dlcme_sensitivity(bool selected, long start, long end, bool clipped);

// The directory of the temporary copy: TMPDIR whole, or "/tmp" when it is
// unset or empty.
std::string dlcme_temp_dir(const char *tmpdir);
// Makes the temporary copy's file, readable and writable by the user only,
// in `dir`: "cmap<pid>" when that name is free, else "cmap<pid>.XXXXXX".
// A name taken (by a file or a link) is left alone.  Returns the path, or
// an empty string when no file could be made.
std::string dlcme_make_temp(const std::string &dir, pid_t pid);

// The path of the copy made at the last popup (empty: none is held).
const std::string &dlcme_temp_path();

// Widgets of the dialog (tests): the drawing area, the sliders in code
// order (red, green, blue, hue, saturation, value), the action buttons,
// the selection label and the pop-up menu's items.
struct CmeWidgets {
    Widget area;
    Widget sliders[6];
    Widget slider_labels[6];
    Widget actions[4];
    Widget label;
    Widget menu;
    Widget items[4];  // cut, copy, paste, delete
};
const CmeWidgets &dlcme_widgets();
// The current selection (tests): selected, the two ends.
struct CmeSelection {
    bool selected, selecting;
    long start, end;
    bool clipped;
};
CmeSelection dlcme_selection();
// Whether the device and canvas are open.
bool dlcme_has_canvas();
