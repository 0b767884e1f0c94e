// The pickers of stored settings: graph formats (dialog 40), colour maps
// (47) and hardcopy settings (49).  One module over a table of what the
// three differ in; each lists the files of a search path and its
// directories and hands the chosen name (and, for the first two, whether
// it is a shared one) back to the menu that opened it.  The values are
// the menus' (dlvalues.h): GraphFileValue for the first two, HcFileValue
// for the third.
#pragma once

#include "dlkit.h"
#include "dlmain.h"

#include <cstddef>
#include <string>

enum DlSetioKind { DLSETIO_GRAPH = 0, DLSETIO_COLOURMAP = 1, DLSETIO_HARDCOPY = 2, DLSETIO_KINDS = 3 };

struct DlSetioParams {
    int id;                     // dialog id; labels from set id + 2
    const char *box_name;       // the selection dialog
    int button_type;
    int help_id;
    const char *path_variable;  // search path tried first
    size_t cap;                 // most list entries
    unsigned rules;             // names left out (dlkit's DL_*)
    const char *name_field;     // own name field; none: the box's text
    int bad_name;               // message refusing a name with a "/"
};
extern const DlSetioParams dlsetio_params[DLSETIO_KINDS];

// The longest name a picker lists or takes: the values hold 14.
inline constexpr int DLSETIO_NAME_MAX = 14;

// The list a picker shows: the search path's directories, then `own` (the
// count so far is the first shared index), then `shared` when given.
DlListing dlsetio_list(DlSetioKind kind, const std::string &own, const std::string *shared);

void dlsetio_initialise_graphio_dialog(DialogRecord *rec);
void dlsetio_initialise_colourmapio_dialog(DialogRecord *rec);
void dlsetio_initialise_hcio_dialog(DialogRecord *rec);
