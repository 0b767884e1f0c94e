// The graph options dialog's pieces that need no display: its groups of
// option widgets as data, which of them a kind's options mask shows and
// how they stack, the conversions that are not one field to one control,
// and its module state for tests.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>
#include <span>
#include <string>
#include <vector>

// What a widget of the table is.
enum DlgoptWidgetKind : int {
    DLGOPT_LABEL,
    DLGOPT_TOGGLE,
    DLGOPT_SCALE,
    DLGOPT_OPTION,
    DLGOPT_TEXT,    // a text field (no label of its own)
    DLGOPT_COLOUR,  // a colour button
};

// How its value reaches the format record.
enum DlgoptValue : int {
    DLGOPT_NONE,
    DLGOPT_INT,       // toggles, option entries, whole scale values
    DLGOPT_REAL100,   // a real shown times 100
    DLGOPT_LIMIT,     // a text with its set flag
    DLGOPT_STYLE,     // a colour index
    DLGOPT_COLOURBY,  // `coloursurf` with `cmaprange` (see dlgopt_colour_by_*)
    DLGOPT_PIEBIT,    // one bit of `pie_label`
};

// Where a widget goes within its group: the group's first widget hangs
// under the anchor of the group above; a row start under the row start
// above it; a widget beside follows the one before it on its row.
enum DlgoptPlace : int { DLGOPT_FIRST, DLGOPT_BELOW, DLGOPT_BESIDE };

struct DlgoptWidget {
    const char *name;
    DlgoptWidgetKind kind;
    DlgoptPlace place;
    int message;           // its label or title (set 47), 0 none
    const char *property;  // none for labels
    DlgoptValue value;
    int detail;            // a scale's minimum, a pie bit
    int maximum;           // a scale's maximum
    // An option menu's entries: `entries` messages from `first_entry`, or
    // the listed ones; its buttons' name and its pulldown's.
    int first_entry, entries;
    const int *entry_list;
    const char *button;
    const char *pulldown;
};

// When a group is shown.
enum DlgoptWhen : int { DLGOPT_MASK_BIT, DLGOPT_MASK_ZERO, DLGOPT_ALWAYS };

struct DlgoptGroup {
    DlgoptWhen when;
    uint32_t bit;
    std::span<const DlgoptWidget> widgets;
    const char *anchor;  // the widget the next shown group hangs under
};

// The groups in stacking order.
std::span<const DlgoptGroup> dlgopt_groups();

// A shown group as stacked: its first widget, the widget it hangs under
// (none: the form's top) and the anchor the next group hangs under.
struct DlgoptStacked {
    const DlgoptGroup *group;
    const char *first;
    const char *under;
    const char *anchor;
};
// The groups a mask shows, top to bottom.
std::vector<DlgoptStacked> dlgopt_stack(uint32_t mask);
// The names of every widget a mask shows, in table order.
std::vector<std::string> dlgopt_shown_names(uint32_t mask);

// The entry "cbyO" shows: `cmaprange` while `coloursurf` is 0, else
// `coloursurf` + 1.
int dlgopt_colour_by_entry(int coloursurf, int cmaprange);
// The fields an entry gives: 0 and 1 colour by the map (`coloursurf` 0)
// and, for the shaded surface (kind 15), set `cmaprange` to the entry;
// 2 and 3 give `coloursurf` 1 and 2.  False for an entry out of range
// (nothing written).
bool dlgopt_colour_by_store(int entry, int kind, int32_t *coloursurf, int32_t *cmaprange);
inline constexpr int DLGOPT_SHADED_SURFACE = 15;

// `boxwidth` as its hidden text field holds it ("%7.4f"), and read back
// ("%lf"): false for a text that is no number.
std::string dlgopt_box_width_text(double value);
bool dlgopt_box_width_read(const std::string &text, double *value);

// ---- the dialog's state -------------------------------------------------------------

// A widget of the dialog by its name (the option widgets, "gtypeO",
// "sdxT"), none before the dialog is made.
Widget dlgopt_widget(const char *name);
// The kind whose groups are shown (-1 before the first setval) and the
// kind of the format last given to setval.
int dlgopt_shown_kind();
int dlgopt_format_kind();
