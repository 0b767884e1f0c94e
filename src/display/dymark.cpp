// The data-point marker machine of the graph view: the state word, the
// dispatcher of marker actions, the set-marker command, the value read-out
// and the graph actions.
//
// The graph view calls it directly; it reaches the menus only through
// `dymark_hooks`. The Select pane (src/menu/mnsel) holds the marker toggles
// and dialog 50's read-out value.

#include "dymark.h"

#include "dygrph.h"
#include "dymain.h"
#include "dymsgs.h"
#include "dyzoom.h"
#include "gomain.h"
#include "gomarker.h"
#include "goprop.h"
#include "goshell.h"

#include <cstring>
#include <iterator>

// Each hook may be null and is then skipped; for the bell, the X bell on the canvas is the
// fallback.
DyMarkerHooks dymark_hooks;

namespace {

// Bits of DY_SEL_* (enabled, first, second, suppressed, follow). Every failed set-up, removal or
// destruction sets it back to 0, which also drops the suppressed and follow bits.
uint64_t selstate = 0;
// The last value given to dy_set_follow_state; only 1 sets DY_SEL_FOLLOW in the state word.
int follow_state = 0;
// Set while an action is carried out: the read-out processes pending input,
// which can bring a key's action in the middle of a move.
bool busy = false;
// The graph that was selected before a set-marker click selected another.
GoGraph *before_click = nullptr;

// Rings the hook's bell when there is one, otherwise the X bell at base volume on the canvas's
// display; with neither, nothing happens.
void bell()
{
    if (dymark_hooks.bell) {
        dymark_hooks.bell();
        return;
    }
    if (Widget canvas = dymain_dy_canvas())
        XBell(XtDisplay(canvas), 0);
}

void reset_menu()
{
    if (dymark_hooks.reset_menu)
        dymark_hooks.reset_menu();
}

bool on() { return (selstate & DY_SEL_ENABLED) != 0; }

// A graph's property 0, when present, is read as an int kind that overrides g->kind; a kind
// outside 0..GO_CLASSES-1 gives null, and set_up then treats the graph as having no markers.
const GoClass *class_named_by(GoGraph *g)
{
    const void *p = goprop_go_property(g, 0, 0, 0);
    const int kind = p ? *static_cast<const int *>(p) : g->kind;
    return kind >= 0 && kind < GO_CLASSES ? gomain_graph_class[kind] : nullptr;
}

// 1 when the markers were made; 0 with the bell (no selected graph) or with
// 69/29 (a kind without data markers, whose failure is then told).
int set_up(bool *told)
{
    *told = false;
    int count = 0;
    dygraph_dy_get_graph_state(&count, nullptr, nullptr, nullptr);
    // With no graphs at all, the marker module is called with a null graph and its result is
    // returned as it stands.
    if (count == 0)
        return gomarker_go_create_markers(nullptr);
    GoGraph *g = dygrph_dy_selected_graph();
    if (!g) {
        bell();
        return 0;
    }
    const GoClass *c = class_named_by(g);
    if (c && (c->modes & GO_MODE_MARKERS))
        return gomarker_go_create_markers(g);
    // The error is shown here, so `told` stops the caller from showing a second one.
    go_show_error(DY_NO_DATA_MARKERS);
    *told = true;
    reset_menu();
    selstate = 0;
    return 0;
}

// Any code not listed falls to the default; in act only DY_MARK_TOGGLE_FOCUS gets there, which
// passes -1 to the focus call.
int move(int code)
{
    switch (code) {
    case DY_MARK_PREVIOUS: return gomarker_go_marker_move_prev();
    case DY_MARK_NEXT: return gomarker_go_marker_move_next();
    case DY_MARK_PAGE_BACK: return gomarker_go_marker_prev_page();
    case DY_MARK_PAGE_FORWARD: return gomarker_go_marker_next_page();
    case DY_MARK_START: return gomarker_go_marker_to_start();
    case DY_MARK_END: return gomarker_go_marker_to_end();
    default: return gomarker_go_set_focussed_marker(-1);
    }
}

// Null data means the point (0, 0, 0). Only a graph with coords2dz searches in 2 dimensions. On
// failure, the graph that a set-marker click replaced is selected again, and the markers are left
// undrawn.
int to_point(const DyMarkData *data)
{
    GoGraph *g = dygrph_dy_selected_graph();
    const DyMarkData d = data ? *data : DyMarkData{};
    const int dimensions = g && g->coords2dz ? 2 : 0;
    if (gomarker_go_find_closest_point(d.x, d.y, 0, dimensions, d.z))
        return 1;
    go_show_error(DY_NO_DATA_MARKERS);
    if (before_click && before_click != g)
        dygraph_dy_select_graph(before_click, 1);
    gomarker_go_undraw_markers();
    return 0;
}

// Action 16: the selected graph has been drawn for `reason`.
void graph_drawn(const DyMarkData *data, int flag)
{
    const int reason = data ? data->reason : 0;
    GoGraph *g = dygrph_dy_selected_graph();
    // New data counts only when the selected graph is also the focussed one. `flag` asks for the
    // old markers to be undrawn before the markers of the graph's last dataset are added.
    if (reason == GO_NEW_DATA && g && g == dygrph_dy_focussed_graph()) {
        if (flag)
            gomarker_go_undraw_markers();
        gomarker_go_add_dataset_markers(g->last);
    } else if (reason == GO_PROPERTIES) {
        gomarker_go_undraw_markers();
        go_change_marker_graph(g);
    }
}

// The action itself; 1 when it was carried out.
int act(int code, const DyMarkData *data, int flag)
{
    // These codes undraw first because dy_select_action redraws the markers after every action.
    // The range test depends on the order of the DY_MARK_* values.
    if ((code >= DY_MARK_SECOND_ON && code <= DY_MARK_TO_POINT) || code == DY_MARK_NEW_SELECTION)
        gomarker_go_undraw_markers();
    switch (code) {
    case DY_MARK_SETUP: {
        bool told = false;
        if (set_up(&told)) {
            if (dymark_hooks.show_values)
                dymark_hooks.show_values();
            // Only a successful set-up sets the enabled and first bits. The value read-out is
            // shown first.
            selstate |= DY_SEL_ENABLED | DY_SEL_FIRST;
            return 1;
        }
        selstate = 0;
        reset_menu();
        // A kind without markers has said so already.
        if (!told)
            go_show_error(DY_MARKERS_NOT_SET_UP);
        return 0;
    }
    // Remove also undraws; destroy goes straight to freeing the markers. Both clear the whole
    // state word and reset the menu.
    case DY_MARK_REMOVE:
        gomarker_go_undraw_markers();
        [[fallthrough]];
    case DY_MARK_DESTROY:
        gomarker_go_destroy_markers();
        selstate = 0;
        reset_menu();
        return 1;
    case DY_MARK_SECOND_ON:
        gomarker_go_activate_marker(2);
        gomarker_go_set_focussed_marker(2);
        selstate |= DY_SEL_SECOND;
        return 1;
    case DY_MARK_SECOND_OFF:
        gomarker_go_deactivate_marker(2);
        gomarker_go_set_focussed_marker(1);
        selstate &= ~DY_SEL_SECOND;
        return 1;
    case DY_MARK_PREVIOUS:
    case DY_MARK_NEXT:
    case DY_MARK_PAGE_BACK:
    case DY_MARK_PAGE_FORWARD:
    case DY_MARK_START:
    case DY_MARK_END:
    case DY_MARK_TOGGLE_FOCUS:
        // A move that fails, for example at the last point, rings the bell and counts as not done.
        if (move(code))
            return 1;
        bell();
        return 0;
    case DY_MARK_TO_POINT: return to_point(data);
    // There is nothing to do here. The redraw in dy_select_action does the work.
    case DY_MARK_NEW_DATA:
    case DY_MARK_REFRESH: return 1;
    case DY_MARK_GRAPH_DRAWN:
        // While markers are off, a graph redraw is not carried out, so it returns 0.
        if (!on())
            return 0;
        graph_drawn(data, flag);
        return 1;
    case DY_MARK_NEW_SELECTION:
        if (dymark_hooks.reset_values)
            dymark_hooks.reset_values(0);
        go_change_marker_graph(dygrph_dy_selected_graph());
        return 1;
    default: return 0;
    }
}

}  // namespace

// Refuses every action in the two TSL run modes. While markers are suppressed, only codes numbered
// up to DY_MARK_REMOVE get through. A call made while another action runs (the read-out pumps
// events) rings the bell and returns 0. After the action, enabled markers are redrawn, except
// after a property redraw, and a failed redraw rings the bell.
int dy_select_action(int code, const DyMarkData *data, int flag)
{
    const int run_mode = dymain_resources().run_mode;
    if (run_mode == RUN_TSL_NOMENU || run_mode == RUN_TSL_NOWIN)
        return 0;
    if ((selstate & DY_SEL_SUPPRESSED) && code > DY_MARK_REMOVE)
        return 0;
    if (busy) {
        bell();
        return 0;
    }
    busy = true;
    const int done = act(code, data, flag);
    const bool property_draw = code == DY_MARK_GRAPH_DRAWN && data && data->reason == GO_PROPERTIES;
    if (on() && !property_draw && !gomarker_go_display_markers())
        bell();
    busy = false;
    return done;
}

void dymark_dy_get_selstate(uint64_t *word)
{
    if (word)
        *word = selstate;
}
int dymark_dy_selection_enabled() { return on() ? 1 : 0; }
int dymark_dy_markers_supressed() { return selstate & DY_SEL_SUPPRESSED ? 1 : 0; }
void dymark_dy_supress_markers() { selstate |= DY_SEL_SUPPRESSED; }
void dymark_dy_unsupress_markers() { selstate &= ~DY_SEL_SUPPRESSED; }

// Only a change made while markers are on rebuilds them: they are removed, the bit is set, then
// set-up runs so the new markers see the new rule. A state of 2 clears the bit but is still
// remembered as 2.
void dy_set_follow_state(int state)
{
    // The markers are made again with the new rule: the bit is set before
    // they are.
    const bool again = state != follow_state && on();
    if (again)
        dy_select_action(DY_MARK_REMOVE, nullptr, 0);
    if (state == 1)
        selstate |= DY_SEL_FOLLOW;
    else
        selstate &= ~DY_SEL_FOLLOW;
    follow_state = state;
    if (again)
        dy_select_action(DY_MARK_SETUP, nullptr, 0);
}

int dy_follow_state() { return follow_state; }

// At most one action runs per call, the first marker first. From an empty state, (1, 1) only sets
// up, and a second call is needed to turn on marker 2.
void dymark_dy_update_marker_status(int first, int second)
{
    if (first && !(selstate & DY_SEL_FIRST))
        dy_select_action(DY_MARK_SETUP, nullptr, 0);
    else if (!first && (selstate & DY_SEL_FIRST))
        dy_select_action(DY_MARK_REMOVE, nullptr, 0);
    else if (second && !(selstate & DY_SEL_SECOND))
        dy_select_action(DY_MARK_SECOND_ON, nullptr, 0);
    else if (!second && (selstate & DY_SEL_SECOND))
        dy_select_action(DY_MARK_SECOND_OFF, nullptr, 0);
}

void dymark_dy_set_marker_pos()
{
    if (!on())
        return;
    XPoint p{};
    // Each point the user picks moves the marker. The loop ends when picking fails or a click is
    // refused.
    while (dymain_dy_get_point(&p, 1)) {
        GoGraph *g = dygrph_dy_pick_graph(p.x, p.y);
        if (!g) {
            bell();
            return;
        }
        before_click = nullptr;
        // Clicking another graph selects it and remembers the old one, so that to_point can select
        // it again if no data point is found.
        if (g != dygrph_dy_selected_graph()) {
            before_click = dygrph_dy_selected_graph();
            dygraph_dy_select_graph(g, 1);
        }
        const GoClass *c = gomain_go_class(g);
        // The graph needs the read-out mode, a first dataset that is valid and compatible, a
        // single y and an input procedure. Otherwise the error is shown and picking stops.
        if (!c || !(c->modes & GO_MODE_READOUT) || g->first < 0 || !dygrph_dy_graph_dataset_compatible(g, g->first, 0) ||
            g->multiy || !c->input) {
            go_show_error(DY_NO_MARKER_POSITION);
            return;
        }
        const int at[2] = {p.x, p.y};
        double *values = nullptr;
        const DozColDesc *xt = nullptr, *yt = nullptr;
        // The kind's input turns the pixel point into data values. No values rings the bell and
        // ends picking.
        if (!c->input(g, at, 0, &values, &xt, &yt, nullptr) || !values) {
            bell();
            return;
        }
        // A kind's input gives x and y, and z only where the graph has one.
        DyMarkData d{values[0], values[1], g->coords2dz ? values[2] : 0, 0};
        dy_select_action(DY_MARK_TO_POINT, &d, 0);
        before_click = nullptr;
    }
}

void dy_value_readout(int slot, int marker, const char *x, const char *y, const char *z)
{
    if (Widget canvas = dymain_dy_canvas()) {
        // What is waiting is dealt with first (a bounded number, so that a
        // stream of events cannot hold the markers up for ever).
        XtAppContext app = XtWidgetToApplicationContext(canvas);
        for (int i = 0; i < 64 && (XtAppPending(app) & XtIMXEvent); i++)
            XtAppProcessEvent(app, XtIMXEvent);
    }
    // The hook takes the marker before the slot, the reverse of this function's order.
    if (dymark_hooks.update_values)
        dymark_hooks.update_values(marker, slot, x, y, z);
}

void dy_flush_value_readout()
{
    if (dymark_hooks.set_values)
        dymark_hooks.set_values();
}

Widget dymark_dy_select_with_cursor(Widget w) { return w; }
Widget dymark_dy_select_with_markers(Widget w) { return w; }
Widget dymark_dy_select_above_line(Widget w) { return w; }
Widget dymark_dy_select_below_line(Widget w) { return w; }
Widget dymark_dy_select_between_lines(Widget w) { return w; }
Widget dymark_dy_delete_selection(Widget w) { return w; }
Widget dymark_dy_keep_selection(Widget w) { return w; }
int dymark_dy_save_selection(int as_variable) { return as_variable; }
Widget dymark_dy_selection_destroy(Widget w) { return w; }

// ---- graph actions -------------------------------------------------------------------

namespace {

// Each key action goes through dymark_graph_action by its own name, so the table's required bits
// apply.
void marker_left(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_left"); }
void marker_right(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_right"); }
void marker_previous(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_previous"); }
void marker_next(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_next"); }
void marker_start(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_start"); }
void marker_end(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_end"); }
void marker_toggle(Widget, XEvent *, String *, Cardinal *) { dymark_graph_action("marker_toggle"); }

struct GraphAction {
    const char *name;
    XtActionProc proc;
    int code;         // the marker action; 0 none
    uint64_t needs;   // the state bits it needs
};
// Pan entries have code 0. They are registered as Xt actions, but dymark_graph_action returns 0
// for them.
const GraphAction graph_actions[] = {
    {"marker_left", marker_left, DY_MARK_PREVIOUS, DY_SEL_ENABLED},
    {"marker_right", marker_right, DY_MARK_NEXT, DY_SEL_ENABLED},
    {"marker_previous", marker_previous, DY_MARK_PAGE_BACK, DY_SEL_ENABLED},
    {"marker_next", marker_next, DY_MARK_PAGE_FORWARD, DY_SEL_ENABLED},
    {"marker_start", marker_start, DY_MARK_START, DY_SEL_ENABLED},
    {"marker_end", marker_end, DY_MARK_END, DY_SEL_ENABLED},
    {"marker_toggle", marker_toggle, DY_MARK_TOGGLE_FOCUS, DY_SEL_ENABLED | DY_SEL_SECOND},
    {"pan_left", dyzoom_dy_zoom_pan_left_action, 0, 0},
    {"pan_right", dyzoom_dy_zoom_pan_right_action, 0, 0},
    {"pan_up", dyzoom_dy_zoom_pan_up_action, 0, 0},
    {"pan_down", dyzoom_dy_zoom_pan_down_action, 0, 0},
};

}  // namespace

// The first entry with a matching name decides the result. A null or unknown name, code 0, or
// missing required bits all give 0 with no bell. For example, marker_toggle with only the enabled
// and first bits set returns 0.
int dymark_graph_action(const char *name)
{
    for (const GraphAction &a : graph_actions) {
        if (!name || strcmp(a.name, name) != 0)
            continue;
        if (!a.code || (selstate & a.needs) != a.needs)
            return 0;
        return dy_select_action(a.code, nullptr, 0);
    }
    return 0;
}

void dymark_dy_add_extra_actions(XtAppContext app)
{
    // Xt's action record takes a non-const name, hence the cast.
    XtActionsRec actions[std::size(graph_actions)];
    for (size_t i = 0; i < std::size(graph_actions); i++)
        actions[i] = {const_cast<char *>(graph_actions[i].name), graph_actions[i].proc};
    XtAppAddActions(app, actions, static_cast<Cardinal>(std::size(actions)));
}

// Clears all module state and destroys the markers without undrawing them or resetting the menu.
void dymark_reset()
{
    gomarker_go_destroy_markers();
    selstate = 0;
    follow_state = 0;
    busy = false;
    before_click = nullptr;
}
