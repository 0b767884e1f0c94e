// The data-point markers of the graph view and its selection commands: the
// marker state word, the one dispatcher through which every marker action
// goes, the graph actions the canvas's keys call, and the value read-out
// that the graph model's marker code feeds.  The markers themselves (their
// positions, drawing and moving) are the graph model's (gomarker.h).
//
// The machine reaches the display menus through `dymark_hooks`, which
// start-up fills; an empty member is skipped.
#pragma once

#include <X11/Intrinsic.h>

#include <cstdint>

// Bits of the marker state word.
inline constexpr uint64_t DY_SEL_ENABLED = 1;      // markers on
inline constexpr uint64_t DY_SEL_FIRST = 2;        // the first marker on
inline constexpr uint64_t DY_SEL_SECOND = 4;       // the second marker active
inline constexpr uint64_t DY_SEL_FOLLOW = 64;      // markers follow by point position
inline constexpr uint64_t DY_SEL_SUPPRESSED = 128; // the selected graph's kind has no markers

// Marker actions (the codes of `dy_select_action`).
enum DyMarkAction : int {
    DY_MARK_SETUP = 1,
    DY_MARK_REMOVE = 2,
    DY_MARK_SECOND_ON = 3,
    DY_MARK_SECOND_OFF = 4,
    DY_MARK_PREVIOUS = 5,
    DY_MARK_NEXT = 6,
    DY_MARK_PAGE_BACK = 7,
    DY_MARK_PAGE_FORWARD = 8,
    DY_MARK_START = 9,
    DY_MARK_END = 10,
    DY_MARK_TOGGLE_FOCUS = 11,
    DY_MARK_TO_POINT = 12,
    DY_MARK_NEW_DATA = 13,
    DY_MARK_DESTROY = 14,
    DY_MARK_REFRESH = 15,
    DY_MARK_GRAPH_DRAWN = 16,
    DY_MARK_NEW_SELECTION = 17,
};

// What an action is given: the values of a point (action 12) or the draw
// reason of the selected graph (action 16).
struct DyMarkData {
    double x = 0, y = 0, z = 0;
    int reason = 0;
};

struct DyMarkerHooks {
    // The marker-values dialog shown at its anchor.
    void (*show_values)();
    // One read-out entry: marker 0 or 1, dataset slot, then the label, the
    // value and the second value.
    void (*update_values)(int marker, int dataset, const char *label, const char *value, const char *second);
    // The dialog refilled from the entries; the entries cleared (and the
    // dialog taken down when asked).
    void (*set_values)();
    void (*reset_values)(int popdown);
    // The Marker 1, Marker 2 and Follow toggles off and the entries cleared.
    void (*reset_menu)();
    // The bell (null: the canvas's display).
    void (*bell)();
};
extern DyMarkerHooks dymark_hooks;

// The dispatcher: 1 when the action was carried out, 0 when it was not
// (run modes 5 and 6, suppressed markers, a failed move or set-up, a call
// made while another is in progress).  After every action that acts,
// markers that are on are drawn again, except after action 16 with reason 4.
int dy_select_action(int code, const DyMarkData *data, int flag);

void dymark_dy_get_selstate(uint64_t *word);
int dymark_dy_selection_enabled();
int dymark_dy_markers_supressed();
void dymark_dy_supress_markers();
void dymark_dy_unsupress_markers();

// 1 follows by point position, 0 by x value; a change while the markers
// are on removes them and sets them up again.
void dy_set_follow_state(int state);
int dy_follow_state();

// Makes at most one change towards (first, second), each 1 on or 0 off:
// first on, first off, second on, second off, in that order.
void dymark_dy_update_marker_status(int first, int second);
// The user clicks points (one prompt each) until a click fails; the
// focussed marker goes to the data point nearest each.  Only while the
// markers are on.
void dymark_dy_set_marker_pos();

// The graph model's read-out: one entry (dataset slot first, as the graph
// model gives it), then the dialog refreshed.
void dy_value_readout(int slot, int marker, const char *x, const char *y, const char *z);
void dy_flush_value_readout();

// Selection commands that have nothing to select from yet: each returns its
// argument.
Widget dymark_dy_select_with_cursor(Widget w);
Widget dymark_dy_select_with_markers(Widget w);
Widget dymark_dy_select_above_line(Widget w);
Widget dymark_dy_select_below_line(Widget w);
Widget dymark_dy_select_between_lines(Widget w);
Widget dymark_dy_delete_selection(Widget w);
Widget dymark_dy_keep_selection(Widget w);
int dymark_dy_save_selection(int as_variable);
Widget dymark_dy_selection_destroy(Widget w);

// The eleven graph actions the canvas's keys and translations call:
// "marker_left" ... "marker_toggle" and "pan_left" ... "pan_down".
void dymark_dy_add_extra_actions(XtAppContext app);
// One of them by name, as its key calls it: the marker action's result, 0
// when the state does not let it act (a marker key while the markers are
// off, "marker_toggle" without the second marker).
int dymark_graph_action(const char *name);

// Back to the start: markers gone, state word and follow state 0 (tests).
void dymark_reset();
