// The Select pane: marker toggles, the marker read-out value and dialog,
// and the selection commands.
//
// The pane's sensitivities, as the Colourmap pane's, are rules of the one
// function of mndysens, run again at new data and at each change of
// selection.

#include "mnsel.h"

#include "dlmain.h"
#include "dymark.h"
#include "mnbld.h"
#include "mndy.h"
#include "mngraph.h"
#include "mndysens.h"
#include "mnmisc.h"

#include <Xm/Xm.h>
#include <Xm/CascadeB.h>
#include <Xm/CascadeBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

MarkerValue marker_dval{};
bool first_show = true;

constexpr int MARKER_DIALOG = DL_MARKER_VALUES;

uint64_t selstate()
{
    uint64_t word = 0;
    dymark_dy_get_selstate(&word);
    return word;
}

// Whole characters of `from`, at most 79 bytes.
void copy_text(char (&to)[MARKER_TEXT_SIZE], const char *from)
{
    const char *p = from ? from : "";
    size_t n = 0;
    mblen(nullptr, 0);
    while (p[n]) {
        int len = mblen(p + n, MB_LEN_MAX);
        if (len <= 0)
            len = 1;
        if (n + static_cast<size_t>(len) > MARKER_TEXT_SIZE - 1)
            break;
        n += static_cast<size_t>(len);
    }
    memcpy(to, p, n);
    to[n] = '\0';
}

void set_sensitive(Widget w, bool on)
{
    if (w)
        XtSetSensitive(w, on ? True : False);
}

DialogRecord *marker_dialog()
{
    return mnmisc_dialog_available(MARKER_DIALOG) ? &dlmain_dialogs[MARKER_DIALOG] : nullptr;
}

bool managed(DialogRecord *rec) { return rec && rec->widget && XtIsManaged(rec->widget); }

// The window-relative origin of a widget or gadget: a gadget's place is a
// place in its parent's window.
Widget window_of(Widget w, Position &x, Position &y)
{
    x = y = 0;
    if (XtIsWidget(w))
        return w;
    XtVaGetValues(w, XmNx, &x, XmNy, &y, nullptr);
    return XtParent(w);
}

bool on_screen(Widget w)
{
    XWindowAttributes a{};
    return w && XtIsRealized(w) && XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
}

// The cascade button whose submenu is `menu`: a child of the menu shell's
// parent (the menu bar, or the pane of a cascading item).
Widget cascade_of(Widget menu)
{
    Widget shell = XtParent(menu);
    Widget owner = shell ? XtParent(shell) : nullptr;
    if (!owner || !XtIsComposite(owner))
        return nullptr;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(owner, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n; i++) {
        Widget sub = nullptr;
        if (XmIsCascadeButton(children[i]) || XmIsCascadeButtonGadget(children[i]))
            XtVaGetValues(children[i], XmNsubMenuId, &sub, nullptr);
        if (sub == menu)
            return children[i];
    }
    return nullptr;
}

// Where a menu's item stands on the screen, or would stand were its menu
// posted now: a menu is taken down before its item's command runs, and one
// never posted (its accelerator was typed) has no place of its own.  A
// pulldown opens under its menu-bar title, a cascading pane beside its
// item.
bool item_place(Widget item, int &x, int &y, int depth = 0)
{
    Position gx = 0, gy = 0;
    Widget at = window_of(item, gx, gy);
    if (!at || !XtIsRealized(at) || depth > 6)
        return false;
    if (on_screen(at)) {
        Window child = 0;
        Display *d = XtDisplay(at);
        return XTranslateCoordinates(d, XtWindow(at), DefaultRootWindow(d), gx, gy, &x, &y, &child);
    }
    Widget menu = XtParent(item);
    Widget cascade = menu && XmIsRowColumn(menu) ? cascade_of(menu) : nullptr;
    Widget owner = cascade ? XtParent(cascade) : nullptr;
    int cx = 0, cy = 0;
    if (!owner || !XmIsRowColumn(owner) || !item_place(cascade, cx, cy, depth + 1))
        return false;
    Dimension cw = 0, ch = 0;
    XtVaGetValues(cascade, XmNwidth, &cw, XmNheight, &ch, nullptr);
    unsigned char type = XmWORK_AREA;
    XtVaGetValues(owner, XmNrowColumnType, &type, nullptr);
    const int pane_x = type == XmMENU_BAR ? cx : cx + cw;
    const int pane_y = type == XmMENU_BAR ? cy + ch : cy;
    // The item's offset in its menu's shell holds wherever the shell is.
    Widget shell = XtParent(menu);
    Position ix = 0, iy = 0, sx = 0, sy = 0;
    XtTranslateCoords(at, gx, gy, &ix, &iy);
    XtTranslateCoords(shell, 0, 0, &sx, &sy);
    x = pane_x + (ix - sx);
    y = pane_y + (iy - sy);
    return true;
}

// The read-out at a menu item (see item_place); with no place for it, where
// the toolkit puts it.
void popup_at_item(DialogRecord *rec, Widget item, int purpose)
{
    int x = 0, y = 0;
    if (!item || !item_place(item, x, y)) {
        mnmisc_mn_popup_dialog(item, MARKER_DIALOG, purpose);
        return;
    }
    rec->popup(rec, x, y, 3, purpose);
}

// ---- the marker toggles, as the dispatcher hands them over ----------------------------

void marker1(Widget)
{
    const uint64_t s = selstate();
    if (s & DY_SEL_FIRST) {
        mndy_mn_set_marker_toggle_state(1, 0);
        mndy_mn_set_marker_toggle_state(2, 0);
        set_sensitive(marker_enable2_t, false);
        mnsel_mn_update_marker_status(0, 0);
    } else {
        mndy_mn_set_marker_toggle_state(1, 1);
        set_sensitive(marker_enable2_t, true);
        mnsel_mn_update_marker_status(1, s & DY_SEL_SECOND ? 1 : 0);
    }
}

void marker2(Widget)
{
    const uint64_t s = selstate();
    const int second = s & DY_SEL_SECOND ? 0 : 1;
    mndy_mn_set_marker_toggle_state(2, second);
    mnsel_mn_update_marker_status(s & DY_SEL_FIRST ? 1 : 0, second);
}

void set_marker(Widget w)
{
    if (!(selstate() & DY_SEL_ENABLED)) {
        mndy_mn_set_marker_toggle_state(1, 1);
        set_sensitive(marker_enable2_t, true);
        mnsel_mn_update_marker_status(1, 0);
    }
    mnsel_mn_set_marker_pos(w);
}

void follow(Widget)
{
    const bool on = selstate() & DY_SEL_FOLLOW;
    mnsel_mn_set_follow_state(on ? 0 : 1);
    mndy_mn_set_marker_toggle_state(3, on ? 0 : 1);
    // Markers that were on were made again: the toggles say so.
    const uint64_t s = selstate();
    mndy_mn_set_marker_toggle_state(1, s & DY_SEL_FIRST ? 1 : 0);
    mndy_mn_set_marker_toggle_state(2, s & DY_SEL_SECOND ? 1 : 0);
    mndy_mn_set_selection_sensitivity();
}

void show_values(Widget w) { mnsel_mn_show_marker_values(w); }

using MnCommand = void (*)(Widget w);
struct MnRoutine {
    int code;
    MnCommand routine;
};

// The cursor and the measuring lines (81, 89-91) are mngraph's, beside zooming.
const MnRoutine routines[] = {
    {81, mnsel_mn_use_cursor},
    {89, mnsel_mn_use_measure_free},
    {90, mnsel_mn_use_measure_fixed_y},
    {91, mnsel_mn_use_measure_fixed_x},
    {94, mnsel_mn_delete_selection},
    {95, mnsel_mn_keep_selection},
    {97, mnsel_mn_selection_destroy},
    {98, marker1},
    {99, marker2},
    {100, set_marker},
    {101, show_values},
    {102, follow},
    {103, mnsel_mn_select_with_cursor},
    {104, mnsel_mn_select_with_markers},
    {105, mnsel_mn_select_above_line},
    {106, mnsel_mn_select_below_line},
    {107, mnsel_mn_select_between_lines},
    {108, mnsel_mn_save_select_restab},
    {109, mnsel_mn_save_select_var},
};

}  // namespace

bool mnsel_dispatch(Widget w, int code)
{
    for (const MnRoutine &r : routines) {
        if (r.code != code)
            continue;
        r.routine(w);
        return true;
    }
    return false;
}

// ---- the read-out -------------------------------------------------------------------

void mnsel_mn_show_marker_values(Widget w)
{
    DialogRecord *rec = marker_dialog();
    if (!rec) {
        // Run mode 4 makes no read-out dialog, though its Select pane has
        // the item; the graph view's own call shows nothing.
        if (w)
            mnmisc_not_available(w);
        return;
    }
    rec->setval(rec, &marker_dval);
    if (first_show)
        popup_at_item(rec, w ? w : mndy_mn_get_marker_menu(), 3);
    else
        mnmisc_mn_popup_dialog(nullptr, MARKER_DIALOG, 4);
    first_show = false;
}

void mnsel_mn_update_marker_values(int marker, int dataset, const char *label, const char *value,
                                   const char *second)
{
    if (marker < 0 || marker >= MARKER_COUNT || dataset < 0 || dataset >= MARKER_DATASETS)
        return;
    MarkerEntry &e = marker_dval.entry[marker][dataset];
    e.set = 1;
    copy_text(e.label, label);
    copy_text(e.value, value);
    copy_text(e.second, second);
}

void mnsel_mn_set_marker_values()
{
    DialogRecord *rec = marker_dialog();
    if (managed(rec))
        rec->setval(rec, &marker_dval);
}

void mnsel_mn_reset_marker_values(int popdown)
{
    marker_dval = MarkerValue{};
    DialogRecord *rec = marker_dialog();
    if (!rec)
        return;
    rec->setval(rec, &marker_dval);
    if (popdown && managed(rec))
        rec->popdown(rec);
}

void mnsel_mn_reset_marker_menu()
{
    mndy_mn_set_marker_toggle_state(1, 0);
    mndy_mn_set_marker_toggle_state(2, 0);
    mndy_mn_set_marker_toggle_state(3, 0);
    mnsel_mn_reset_marker_values(1);
    mndy_mn_set_selection_sensitivity();
}

const MarkerValue *mnsel_marker_value() { return &marker_dval; }
bool mnsel_first_show() { return first_show; }

void mnsel_reset()
{
    marker_dval = MarkerValue{};
    first_show = true;
}

// ---- to the graph view ----------------------------------------------------------------

void mnsel_mn_update_marker_status(int first, int second) { dymark_dy_update_marker_status(first, second); }
void mnsel_mn_set_marker_pos(Widget) { dymark_dy_set_marker_pos(); }
void mnsel_mn_set_follow_state(int on) { dy_set_follow_state(on); }

void mndy_mn_set_marker_toggle_state(int which, int state)
{
    Widget t = which == 1 ? marker_enable1_t : which == 2 ? marker_enable2_t : marker_bypos_t;
    if (t)
        XmToggleButtonSetState(t, state ? True : False, False);
}

Widget mndy_mn_get_marker_menu() { return select_cursor_b; }

void mndy_mn_set_selection_sensitivity()
{
    const MnDySensitivity r = mndy_sensitivity(mndy_current_state());
    if (!r.select_rules)
        return;
    set_sensitive(select_cursor_b, r.cursor);
    set_sensitive(select_measure_b, r.cursor);
    set_sensitive(select_marker_b, r.markers);
    set_sensitive(marker_enable1_t, r.markers);
    set_sensitive(marker_bypos_t, r.markers);
    set_sensitive(marker_enable2_t, r.marker2);
}

// ---- selection commands -------------------------------------------------------------

void mnsel_mn_select_with_cursor(Widget w) { dymark_dy_select_with_cursor(w); }
void mnsel_mn_select_with_markers(Widget w) { dymark_dy_select_with_markers(w); }
void mnsel_mn_select_above_line(Widget w) { dymark_dy_select_above_line(w); }
void mnsel_mn_select_below_line(Widget w) { dymark_dy_select_below_line(w); }
void mnsel_mn_select_between_lines(Widget w) { dymark_dy_select_between_lines(w); }
void mnsel_mn_delete_selection(Widget w) { dymark_dy_delete_selection(w); }
void mnsel_mn_keep_selection(Widget w) { dymark_dy_keep_selection(w); }
void mnsel_mn_selection_destroy(Widget w) { dymark_dy_selection_destroy(w); }
void mnsel_mn_save_select_restab(Widget) { dymark_dy_save_selection(0); }
void mnsel_mn_save_select_var(Widget) { dymark_dy_save_selection(1); }
