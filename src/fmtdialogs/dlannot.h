// The annotation text dialog (52) and the two sub-dialogs it borrows for
// the same text, the text style (53) and the position (54): the hooks
// through which the annotation dialog reaches the menus, and the pieces
// that need no display (the body's trimming, the position menus' mapping,
// the offset texts), open for tests.
#pragma once

#include "dlmain.h"

#include <X11/Intrinsic.h>

#include <string>
#include <string_view>

// ---- the menus' side, filled by start-up --------------------------------------------

struct DlannotHooks {
    // Places the text of the annotation value on the canvas: at the
    // position its properties hold (`position_given` 1) or where the user
    // puts it with the pointer (0).
    void (*apply_text)(int position_given) = nullptr;
    // Registers the dialog again with the value and apply procedure, tells
    // the display window of the change and refreshes the format dialogs.
    void (*global_setup_format)(DialogRecord *rec, DlNotifyProc apply, void *value, int *done) = nullptr;
};
extern DlannotHooks dlannot_hooks;

// The one-shot apply procedure the menus register with dialog 52.
void dlannot_apply_annot_dialog(DialogRecord *rec, int *done);

// ---- dialog 52 ------------------------------------------------------------------------------------

// The body as stored: spaces cut at both ends (tabs and line breaks stay).
std::string dlannot_trim_body(std::string_view text);

// Which sub-dialogs this opening of dialog 52 has used (53, 54 or 56).
bool dlannot_used(int id);
// The body's text widget and the three buttons ("textB", "arrowB", "posnB").
Widget dlannot_text_widget();
Widget dlannot_button(int id);

// ---- dialog 54 ------------------------------------------------------------------------------------

// 1 when both offsets were given at the last getval of the position dialog.
int dlposn_position_set();
// Marks both offsets as not given; returns 1.
int dlposn_position_reset();

inline constexpr int DLPOSN_ENTRIES = 6;  // canvas, data, graph, area, plot, an axis
inline constexpr int DLPOSN_AXES = 10;    // x, y, z, y axes 2 to 8

// The position menus for a `position` property: the entry and axis shown,
// and whether they say it exactly (5, the caller's rectangle, and the
// extra y axes past the menu's, 16 and above, they cannot).
struct DlposnShown {
    int entry, axis;
    bool exact;
};
DlposnShown dlposn_shown(int position);
// The property the two menus give.
int dlposn_position_of(int entry, int axis);
// The sensitivities of a position entry: the axis menu, the unit menus.
bool dlposn_axis_sensitive(int entry);
bool dlposn_units_sensitive(int entry);

inline constexpr int DLPOSN_OFFSET_CHARS = 12;
// An offset as its field shows it: six decimals when they fit the field,
// else the most digits that fit (never a text cut short).
std::string dlposn_offset_text(double value);
// An offset field's text read as a number: false for an empty text and for
// one that is not a finite number (the offset then counts as not given).
bool dlposn_read_offset(std::string_view text, double &value);
