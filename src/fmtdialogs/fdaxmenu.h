// The axis chooser the axes and titles dialogs share: a pulldown of the
// primary axes, a separator "sepB", and cascades "axis sub menu" that
// hold the 215 secondary y axes (numbered 2 to 216, the primary y axis
// counting as 1) a fixed number to a cascade, each cascade with its own
// sub-pulldown "pulldown2".  Every entry calls one callback with its code.
#pragma once

#include "vxmsg.h"

#include <X11/Intrinsic.h>
#include <Xm/Xm.h>

#include <span>
#include <vector>

inline constexpr int FD_FIRST_SECONDARY_AXIS = 2, FD_LAST_SECONDARY_AXIS = 216;

// The axis numbers a cascade covers, both ends included.
struct FdAxisRange {
    int first, last;
};
// The cascades for `per_cascade` axes each (the last one may be short);
// none for a count below 1.
std::vector<FdAxisRange> fd_axis_cascades(int per_cascade);

// An entry above the separator: its label (message of the dialog's set)
// and its code.
struct FdAxisEntry {
    int message;
    int code;
};

struct FdAxisMenuSpec {
    int id;                        // the dialog, whose set holds the labels
    const char *button_name;       // every entry's name
    std::span<const FdAxisEntry> primary;
    int per_cascade;
    const VxMsg<int> *entry_label;        // a secondary axis, its number
    const VxMsg<int, int> *cascade_label;  // a cascade, its first and last
    int code_offset;               // secondary axis n calls with n + offset
    XmFontList font;               // the entries' font (none: the default)
    XtCallbackProc callback;       // client data: the entry's code
};

struct FdAxisMenu {
    Widget pulldown = nullptr;
    std::vector<Widget> primary;    // in the order given
    std::vector<Widget> cascades;   // "axis sub menu", in axis order
    std::vector<Widget> secondary;  // entry of axis n at n - 2
    Widget secondary_entry(int n) const
    {
        return n >= FD_FIRST_SECONDARY_AXIS && n <= FD_LAST_SECONDARY_AXIS ? secondary[n - FD_FIRST_SECONDARY_AXIS]
                                                                            : nullptr;
    }
};

// Makes the pulldown "pulldown" on the form `parent` (its entries
// managed).  When a sub-pulldown goes away the main pulldown's menu-shell
// window is lowered and the input focus given to the form's window.
FdAxisMenu fd_axis_menu(Widget parent, const FdAxisMenuSpec &spec);
