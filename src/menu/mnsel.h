// The display window's Select pane: the data-point marker toggles, Set
// marker, Follow, the marker read-out dialog with its value, the
// selection commands, and the pane's sensitivity.
#pragma once

#include "dlvalues.h"

#include <X11/Intrinsic.h>

// The pane's codes (81, 89-91, 94-109): true when `code` is one of them, and
// then it was carried out.
bool mnsel_dispatch(Widget w, int code);

// The read-out dialog: shown at `w` (none: the Cursor item) the first time,
// where the toolkit puts it afterwards.  In a run mode without the dialog
// the command (with an item) says it is not available; the entries are
// kept all the same.
void mnsel_mn_show_marker_values(Widget w);
// One entry (marker 0-1, dataset 0-7; others are ignored); the texts are
// cut to 79 bytes at a character boundary.
void mnsel_mn_update_marker_values(int marker, int dataset, const char *label, const char *value,
                                   const char *second);
// The dialog refilled when it is up; every entry cleared (taken down when
// asked); the toggles off and the entries cleared.
void mnsel_mn_set_marker_values();
void mnsel_mn_reset_marker_values(int popdown);
void mnsel_mn_reset_marker_menu();
const MarkerValue *mnsel_marker_value();
// Whether the read-out dialog is still to be shown for the first time.
bool mnsel_first_show();

// Passed to the graph view's marker machine.
void mnsel_mn_update_marker_status(int first, int second);
void mnsel_mn_set_marker_pos(Widget w);
void mnsel_mn_set_follow_state(int on);

// `which` 1 Marker 1, 2 Marker 2, any other Follow; no callback is called.
void mndy_mn_set_marker_toggle_state(int which, int state);
// The Cursor item, anchor of the read-out dialog.
Widget mndy_mn_get_marker_menu();
void mndy_mn_set_selection_sensitivity();

// The selection commands (codes 94, 95, 97, 103-109).
void mnsel_mn_select_with_cursor(Widget w);
void mnsel_mn_select_with_markers(Widget w);
void mnsel_mn_select_above_line(Widget w);
void mnsel_mn_select_below_line(Widget w);
void mnsel_mn_select_between_lines(Widget w);
void mnsel_mn_delete_selection(Widget w);
void mnsel_mn_keep_selection(Widget w);
void mnsel_mn_selection_destroy(Widget w);
void mnsel_mn_save_select_restab(Widget w);
void mnsel_mn_save_select_var(Widget w);

// Back to the start: entries cleared, first show to come (tests).
void mnsel_reset();
