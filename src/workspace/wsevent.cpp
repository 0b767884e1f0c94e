// Input on the workspace canvas.

#include "wsevent.h"

#include "dlmain.h"
#include "obmain.h"
#include "vxhelp.h"
#include "wsdict.h"
#include "wsmain.h"
#include "wsmgr.h"
#include "wsobjmgr.h"
#include "wssrch.h"
#include "xwait.h"
#include "vxproc.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/DrawnB.h>


#include <algorithm>
#include <cstring>
#include <vector>

namespace {

int workspace_mode = 0;
int input_state = 1;
XButtonEvent kept{};
long click_timer = 0, double_timer = 0;
int single_interval = 200, double_interval = 300;
GC rubber_gc = nullptr;
void (*popup_proc)(Widget, XEvent *) = nullptr;
int (*display_window_exists)() = nullptr;

// ---- timers ---------------------------------------------------------------------------

XtAppContext app_context()
{
    // Without a canvas there is no application context, so xt_add returns 0, the same value that
    // marks "no timer" everywhere else in this file.
    Widget c = wsmain_ws_canvas();
    return c ? XtWidgetToApplicationContext(c) : nullptr;
}

void xt_timer_cb(XtPointer client, XtIntervalId *)
{
    // The client data carries the handler itself, a plain function pointer cast to XtPointer by
    // xt_add, so one Xt callback serves every timer.
    auto proc = reinterpret_cast<void (*)()>(client);
    proc();
}
long xt_add(int ms, void (*proc)())
{
    XtAppContext app = app_context();
    if (!app)
        return 0;
    // The XtIntervalId is held as a long so the timer source can be swapped; a zero return means
    // no timer was set, and cancel then has nothing to remove.
    return static_cast<long>(XtAppAddTimeOut(app, static_cast<unsigned long>(ms), xt_timer_cb, reinterpret_cast<XtPointer>(proc)));
}
void xt_remove(long id)
{
    if (id)
        XtRemoveTimeOut(static_cast<XtIntervalId>(id));
}
// The default timer source; wsevent_ws_set_timer_source replaces it, and a null argument puts it
// back.
const WsTimerSource xt_timers{xt_add, xt_remove};
const WsTimerSource *timers = &xt_timers;

void click_expired()
{
    // The id is cleared before the handler runs, so a later cancel never removes a timeout that Xt
    // has already fired and dropped.
    click_timer = 0;
    wsevent_ws_click_timer_expired();
}
void double_expired()
{
    double_timer = 0;
    wsevent_ws_double_timer_expired();
}
void start_click_timer() { click_timer = timers->add(single_interval, click_expired); }
void start_double_timer() { double_timer = timers->add(double_interval, double_expired); }
// Zero means no timer; the id is zeroed in every case, so calling cancel twice is harmless.
void cancel(long &id)
{
    if (id)
        timers->remove(id);
    id = 0;
}

// ---- the bell -------------------------------------------------------------------------

void x_bell()
{
    if (Widget c = wsmain_ws_canvas())
        XBell(XtDisplay(c), 0);
}
// Replaceable through wsevent_ws_set_bell; a null argument restores the X bell on the canvas
// display.
void (*bell_proc)() = x_bell;

// ---- gestures ----------------------------------------------------------------------------

int real_single(const XButtonEvent *e) { return wsevent_ws_single_click(e->x, e->y); }
int real_double(const XButtonEvent *e) { return wsevent_ws_double_click(e->x, e->y); }
int move_or_band(const XButtonEvent *e);
// The three gestures the click machine dispatches: a single click, a double click, and a press
// held past the click interval, which leads to move_or_band.
const WsGestures real_gestures{real_single, real_double, move_or_band};
const WsGestures *gestures = &real_gestures;

// The class table is indexed by the object's kind, so kind must be a valid index into
// obmain_object_class.
ObClass &cls(const QueryObject *o) { return obmain_object_class[o->kind]; }

// The first object of the search that `want` accepts.
template <class F>
QueryObject *first_found(int mode, ObPoint p, F want)
{
    // The search is always stopped, even when an object is accepted early, so the next search
    // starts clean; the result is the first accepted object in search order.
    wssrch_ws_start_search(mode, &p, nullptr);
    QueryObject *found = nullptr;
    while (QueryObject *o = wssrch_ws_search())
        if (want(o)) {
            found = o;
            break;
        }
    wssrch_ws_stop_search();
    return found;
}

// Selects or unselects an object as a click does; false when the table
// nomination refused it.
bool toggle(QueryObject *o)
{
    // The nomination is checked only when selecting, so unselecting always succeeds. The
    // dictionary's selection list is updated before the class's select is called.
    int on;
    if (o->selected) {
        wsdict_ws_unselect_object(o);
        on = 0;
    } else {
        if (!wsdict_ws_check_nominations(o))
            return false;
        wsdict_ws_select_object(o);
        on = 1;
    }
    cls(o).select(o, on);
    return true;
}

Window query_window()
{
    Widget c = wsmain_ws_canvas();
    if (!c)
        return 0;
    Widget shell = c;
    // Climbs from the canvas to its shell; the shell's window takes the cursor, and 0 is returned
    // while that shell is unrealized.
    while (shell && !XtIsShell(shell))
        shell = XtParent(shell);
    return shell && XtIsRealized(shell) ? XtWindow(shell) : 0;
}

void reset_cursor()
{
    // Back to the idle cursor: none in mode 0, and the reference cursor in any other mode.
    wscurs_ws_set_cursor(query_window(), wsmgr_ws_enquire_current_dialog(),
                         workspace_mode == 0 ? WS_CURSOR_NONE : WS_CURSOR_REFERENCE);
}

void draw_box(Display *d, Window root, int x, int y, int w, int h)
{
    // Drawn with the XOR context, so drawing the same box twice erases it. A zero width or height
    // gives a line, because a zero-sized rectangle would show nothing.
    if (w == 0 || h == 0)
        XDrawLine(d, root, rubber_gc, x, y, x + w, y + h);
    else {
        // Negative sizes come from a band dragged up or left. For example, x=100 and w=-30 give
        // x0=70 and width 29, because XDrawRectangle adds one pixel to the width.
        const int x0 = std::min(x, x + w), y0 = std::min(y, y + h);
        XDrawRectangle(d, root, rubber_gc, x0, y0, static_cast<unsigned>(std::abs(w) - 1),
                       static_cast<unsigned>(std::abs(h) - 1));
    }
}

// Whether a pointer button is held now.
bool button_held(Display *d)
{
    Window rw, cw;
    int rx, ry, wx, wy;
    unsigned mask = 0;
    // Asks the server directly, so the result does not depend on which events have been queued.
    return XQueryPointer(d, DefaultRootWindow(d), &rw, &cw, &rx, &ry, &wx, &wy, &mask) &&
           (mask & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask));
}

// The release that ends a tool drag.  The drag follows a press on the
// tool: armed with no button held (from the keyboard, or with the release
// gone already) there is none to wait for.  Motion keeps the drag alive;
// false when a button is up with its release gone elsewhere, a signal asked
// for the end, or no pointer event came within the idle limit.
bool wait_tool_release(Display *d, XEvent *ev)
{
    const long mask = ButtonReleaseMask | ButtonMotionMask | PointerMotionMask;
    // The grab of the press on the tool reports motion too, the drag
    // cursor kept.
    XChangeActivePointerGrab(d, mask, wscurs_ws_cursor(WS_CURSOR_DRAG), CurrentTime);
    for (;;) {
        // The pointer's answer comes after any event sent before it: a
        // release on its way is queued by the time no button shows held.
        if (!button_held(d))
            return XCheckMaskEvent(d, ButtonReleaseMask, ev) != 0;
        if (!xwait_gesture_event(d, mask, ev))
            return false;
        if (ev->type == ButtonRelease)
            return true;
        // Queued motion is drained, so the next turn of the loop looks at the latest state rather
        // than at each step of the drag.
        while (XCheckMaskEvent(d, ButtonMotionMask | PointerMotionMask, ev)) {
        }
    }
}

// Moves an object or draws a rubber band while button 1 stays down.
int move_or_band(const XButtonEvent *e)
{
    Widget canvas = wsmain_ws_canvas();
    // An unrealized canvas gives 0, and the caller then rings the bell.
    if (!canvas || !XtIsRealized(canvas))
        return 0;
    Display *d = XtDisplay(canvas);
    Window root = RootWindowOfScreen(XtScreen(canvas));
    const ObPoint press{e->x, e->y};
    // A press on a movable object moves it; a press anywhere else starts a rubber band that
    // selects.
    QueryObject *moving = first_found(WS_SEARCH_SELECT, press, [](QueryObject *o) { return cls(o).movable != 0; });
    wscurs_ws_set_cursor(query_window(), nullptr, moving ? WS_CURSOR_MOVE : WS_CURSOR_SIZE);
    // The context is made once and kept. XOR with pixel 0 would leave the screen unchanged, so
    // white is used when black is pixel 0.
    if (!rubber_gc) {
        XGCValues v{};
        // IncludeInferiors lets the box be drawn on the root window across the child windows on
        // top of it.
        v.subwindow_mode = IncludeInferiors;
        v.foreground = BlackPixelOfScreen(XtScreen(canvas));
        if (v.foreground == 0)
            v.foreground = WhitePixelOfScreen(XtScreen(canvas));
        v.function = GXxor;
        rubber_gc = XCreateGC(d, root, GCSubwindowMode | GCForeground | GCFunction, &v);
    }
    // The box in root coordinates.
    int off_x = 0, off_y = 0, bw = 0, bh = 0;
    int anchor_x = e->x_root, anchor_y = e->y_root;
    if (moving) {
        // The press's offset inside the object keeps the grab point under the pointer. For
        // example, a press at (50,40) on an object at (30,30) gives an offset of (20,10), so the
        // box starts 20 and 10 pixels left of and above the root press point.
        off_x = press.x - moving->layout.x;
        off_y = press.y - moving->layout.y;
        bw = moving->layout.width;
        bh = moving->layout.height;
        anchor_x = e->x_root - off_x;
        anchor_y = e->y_root - off_y;
    }
    int bx = anchor_x, by = anchor_y;
    // Motion hints cut the motion traffic; the true position is then read with XQueryPointer after
    // each hint.
    XChangeActivePointerGrab(d, ButtonReleaseMask | PointerMotionHintMask | ButtonMotionMask | OwnerGrabButtonMask,
                             wscurs_ws_cursor(moving ? WS_CURSOR_MOVE : WS_CURSOR_SIZE), CurrentTime);
    // Grabbing the server keeps other clients from drawing under the XOR box between its draw and
    // its erase, which would leave traces behind.
    XGrabServer(d);
    draw_box(d, root, bx, by, bw, bh);
    int px = e->x_root, py = e->y_root;
    const long loop_mask = ButtonReleaseMask | ButtonMotionMask | PointerMotionMask;
    bool given_up = false;
    for (;;) {
        XEvent ev;
        // The pointer is queried only when no event is queued, so a release that is already
        // waiting is handled first.
        if (!XCheckMaskEvent(d, loop_mask, &ev)) {
            // A button that is up already ends the loop even when its release
            // went elsewhere.
            Window rw, cw;
            int rx, ry, wx, wy;
            unsigned mask;
            if (!XQueryPointer(d, root, &rw, &cw, &rx, &ry, &wx, &wy, &mask) || !(mask & Button1Mask))
                break;
            if (!xwait_gesture_event(d, loop_mask, &ev)) {
                // Given up: the drag ends without a move or a selection, and 1 is returned so no
                // bell rings.
                given_up = true;
                break;
            }
        }
        if (ev.type == MotionNotify) {
            // The old box is erased before the pointer is read and the new box drawn.
            draw_box(d, root, bx, by, bw, bh);
            while (XCheckMaskEvent(d, ButtonMotionMask | PointerMotionMask, &ev)) {
            }
            Window rw, cw;
            int wx, wy;
            unsigned mask;
            XQueryPointer(d, root, &rw, &cw, &px, &py, &wx, &wy, &mask);
            if (moving) {
                // A moved box keeps its size and follows the pointer less the grab offset. A band
                // keeps its anchor and takes its size from the pointer, which can be negative.
                bx = px - off_x;
                by = py - off_y;
            } else {
                bw = px - anchor_x;
                bh = py - anchor_y;
            }
            draw_box(d, root, bx, by, bw, bh);
        } else if (ev.type == ButtonRelease && ev.xbutton.button == Button1) {
            break;
        }
    }
    // The box is drawn once at the start and twice on each motion, so it is still shown here, and
    // this draw erases it.
    draw_box(d, root, bx, by, bw, bh);
    XUngrabServer(d);
    XUngrabPointer(d, CurrentTime);
    XFlush(d);
    reset_cursor();
    if (given_up)
        return 1;
    {
        Window rw, cw;
        int wx, wy;
        unsigned mask;
        // A fresh position, since the last motion hint may be older than the release.
        XQueryPointer(d, root, &rw, &cw, &px, &py, &wx, &wy, &mask);
    }
    if (wsmain_ws_event_in_scrolled_window(px, py)) {
        int cx, cy;
        wsmain_ws_get_canvas_position(px, py, &cx, &cy);
        if (moving) {
            ObClass &c = cls(moving);
            // The old area is exposed with the moving object excluded, so what lay beneath it is
            // painted without it. After the move, the new area is painted with everything.
            c.undraw(moving);
            wsmain_ws_expose_box(moving->outer, moving);
            ObPoint to{cx - off_x, cy - off_y};
            c.move(moving, &to);
            wsmain_ws_expose_box(moving->outer, nullptr);
            return 1;
        }
        // The band runs in canvas coordinates from the press to the release. For example, a press
        // at (10,50) and a release at (40,20) give {10,20,30,30}.
        ObBox band{std::min(press.x, cx), std::min(press.y, cy), std::abs(cx - press.x), std::abs(cy - press.y)};
        wssrch_ws_start_search(WS_SEARCH_MULTI, nullptr, &band);
        // Hits are collected first and toggled only after the search stops, so no selection
        // changes while the search runs.
        std::vector<QueryObject *> hits;
        while (QueryObject *o = wssrch_ws_search())
            if (cls(o).selection & OB_SELECT_BAND)
                hits.push_back(o);
        wssrch_ws_stop_search();
        int toggled = 0;
        for (QueryObject *o : hits)
            toggled += toggle(o) ? 1 : 0;
        // If nothing was toggled, whether because no objects were hit or every one was refused by
        // nomination, 0 is returned so the caller rings the bell.
        if (!toggled)
            return 0;
        wsmain_ws_expose_box(band, nullptr);
        return 1;
    }
    // Only a moved object, dropped outside the canvas in mode 0 onto the trash can, and of a
    // trashable class, is trashed.
    if (moving && workspace_mode == 0 && wsmain_ws_event_in_trash_can(px, py) && cls(moving).trashable)
        return wsevent_ws_trash_drop(moving);
    return 0;
}

}  // namespace

// ---- mode ---------------------------------------------------------------------------------

int wsevent_ws_interaction() { return workspace_mode; }

void wsevent_ws_set_display_window_probe(int (*exists)()) { display_window_exists = exists; }

void wsevent_ws_set_interaction(int mode)
{
    const bool query = wsmain_ws_canvas() != nullptr;
    const bool display = display_window_exists && display_window_exists();
    // With neither the query canvas nor a display window, the mode stays as it was.
    if (!query && !display)
        return;
    workspace_mode = mode;
    // Mode 0 takes the idle cursor, mode 1 the reference cursor, and any other mode the busy
    // cursor.
    const int code = mode == 0 ? WS_CURSOR_NONE : mode == 1 ? WS_CURSOR_REFERENCE : WS_CURSOR_BUSY;
    wscurs_ws_set_cursor(query_window(), wsmgr_ws_enquire_current_dialog(), code);
    wsmain_ws_flush();
}

void wsevent_ws_set_click_intervals(int single_ms, int double_ms)
{
    // Values of zero or below fall back to the defaults of 200 and 300 milliseconds.
    single_interval = single_ms > 0 ? single_ms : 200;
    double_interval = double_ms > 0 ? double_ms : 300;
}

void wsevent_ws_set_popup_menu(void (*proc)(Widget, XEvent *)) { popup_proc = proc; }

static void ws_popup_action(Widget w, XEvent *event, String *, Cardinal *)
{
    if (popup_proc)
        popup_proc(w, event);
}

void wsevent_ws_register_actions(XtAppContext app)
{
    static XtActionsRec actions[] = {{const_cast<char *>("ws_popup"), ws_popup_action}};
    XtAppAddActions(app, actions, XtNumber(actions));
}

// A null argument restores the Xt timers or the real gestures.
void wsevent_ws_set_timer_source(const WsTimerSource *source) { timers = source ? source : &xt_timers; }
void wsevent_ws_set_gestures(const WsGestures *g) { gestures = g ? g : &real_gestures; }
void wsevent_ws_bell() { bell_proc(); }
void wsevent_ws_set_bell(void (*bell)()) { bell_proc = bell ? bell : x_bell; }
int wsevent_ws_input_state() { return input_state; }

void wsevent_ws_reset_input()
{
    // Both pending timers are dropped, so no gesture fires after the reset.
    cancel(click_timer);
    cancel(double_timer);
    input_state = 1;
}

// ---- the click machine ------------------------------------------------------------------------

void wsevent_ws_input_cb(Widget, XtPointer, XEvent *event, Boolean *)
{
    // Modes 2 and 3 take no canvas input; each event only rings the bell.
    if (workspace_mode == 2 || workspace_mode == 3) {
        wsevent_ws_bell();
        return;
    }
    // While the help item loop runs, a press or release of another button is replaced by the next
    // event from the queue, and XNextEvent waits if the queue is empty.
    if (hlp_in_item_loop && (event->type == ButtonPress || event->type == ButtonRelease) &&
        event->xbutton.button != Button1 && event->xany.display)
        XNextEvent(event->xany.display, event);
    switch (event->type) {
    case KeyRelease: return;
    case KeyPress: {
        // Type-ahead is taken from presses: a key's state then holds the
        // modifiers pressed with it, so an accelerator's letter (Control
        // or Alt) is never type-ahead, even where Control goes up before
        // the letter does.
        if (event->xkey.state & (ControlMask | Mod1Mask))
            return;
        // XLookupString writes at most 20 bytes, which leaves room for the terminator; a negative
        // count is treated as empty text.
        char text[21];
        KeySym key = NoSymbol;
        int n = XLookupString(&event->xkey, text, 20, &key, nullptr);
        text[std::max(0, n)] = '\0';
        wsmain_ws_search_table_op(key, text, std::max(0, n));
        return;
    }
    case ButtonPress:
        // Every press is kept, other buttons included; only button 1 drives the states. The state
        // goes 1 (idle) to 2 (down) to 3 (up, awaiting a second press) to 4 (down again).
        kept = event->xbutton;
        if (event->xbutton.button != Button1)
            return;
        if (input_state == 1) {
            input_state = 2;
            start_click_timer();
        } else if (input_state == 3) {
            input_state = 4;
            cancel(double_timer);
            start_click_timer();
        } else {
            // A press while down (state 2 or 4) means a release was lost, so the machine starts
            // over with a bell.
            input_state = 1;
            wsevent_ws_bell();
        }
        return;
    case ButtonRelease:
        if (event->xbutton.button != Button1)
            return;
        // Any release of button 1 stops the hold timer.
        cancel(click_timer);
        if (input_state == 2) {
            input_state = 3;
            start_double_timer();
        } else if (input_state == 4) {
            // A second release completes the double click. In state 1, after the hold timer
            // expired in state 4, a release only rings the bell.
            input_state = 1;
            if (!gestures->dbl(&kept))
                wsevent_ws_bell();
        } else {
            input_state = 1;
            wsevent_ws_bell();
        }
        return;
    default: return;
    }
}

void wsevent_ws_click_timer_expired()
{
    click_timer = 0;
    // The button is still down when the click interval ends, so this is a hold. An expiry in state
    // 4 ends the double click without a gesture.
    if (input_state == 2) {
        input_state = 1;
        if (!gestures->hold(&kept))
            wsevent_ws_bell();
    } else {
        input_state = 1;
    }
}

void wsevent_ws_double_timer_expired()
{
    double_timer = 0;
    // No second press came within the double interval, so the first click stands as a single
    // click.
    if (input_state == 3) {
        input_state = 1;
        if (!gestures->single(&kept))
            wsevent_ws_bell();
    } else {
        input_state = 1;
    }
}

// ---- gestures -----------------------------------------------------------------------------------

int wsevent_ws_single_click(int x, int y)
{
    const ObPoint p{x, y};
    if (workspace_mode == 0) {
        QueryObject *o = first_found(WS_SEARCH_SELECT, p, [](QueryObject *q) {
            return (cls(q).selection & OB_SELECT_CLICK) != 0;
        });
        // A refused nomination counts as a failed click, and the caller rings the bell.
        if (!o || !toggle(o))
            return 0;
        wsmain_ws_expose_box(o->outer, nullptr);
        return 1;
    }
    if (workspace_mode != 1)
        return 0;
    // One bit per object kind is accepted as a reference; bits 30 and 31 carry the further rules
    // below.
    const unsigned mask = wsmgr_ws_refernce_mask();
    QueryObject *o = first_found(WS_SEARCH_SELECT, p, [mask](QueryObject *q) {
        return cls(q).referenceable && (mask & (1u << q->kind));
    });
    if (!o)
        return 0;
    // With bit 30 set, the object's anchor must lie in the drop area of the object being edited,
    // and the nomination check is skipped.
    if (mask & 0x40000000u) {
        // Only objects inside the edited object.
        QueryObject *edited = wsmgr_ws_enquire_current_object();
        if (!edited || !wssrch_point_in(edited->drop, ObPoint{o->anchor_x, o->anchor_y}))
            return 0;
    } else {
        // Bit 31 accepts only selected objects. Unless DL_REF_NO_PENDING is set, the object's
        // table must pass the nomination.
        if ((mask & 0x80000000u) && !o->selected)
            return 0;
        if (!(mask & DL_REF_NO_PENDING) && !wsdict_ws_check_nominations(o))
            return 0;
    }
    wsmgr_ws_perform_reference(o);
    return 1;
}

int wsevent_ws_double_click(int x, int y)
{
    if (workspace_mode != 0)
        return 0;
    const ObPoint p{x, y};
    // Only editable, drawn objects open for editing, and only in mode 0.
    QueryObject *o = first_found(WS_SEARCH_SELECT, p, [](QueryObject *q) {
        return cls(q).editable && cls(q).drawn;
    });
    if (!o)
        return 0;
    wsmgr_ws_perform_edit(o, &p);
    return 1;
}

int wsevent_ws_trash_drop(QueryObject *o)
{
    ObClass &c = cls(o);
    int agreed = 0;
    // The class asks for the deletion to be agreed. A refusal still returns 1, so no bell rings.
    c.del(o, nullptr, &agreed);
    if (!agreed)
        return 1;
    // The box is copied before destroy, because the object cannot be read afterwards.
    const ObBox old = o->outer;
    c.undraw(o);
    wsdict_ws_unlink_object(o);
    c.destroy(o);
    wsmain_ws_expose_box(old, nullptr);
    return 1;
}

int wsevent_ws_tool_drop(int tool, int x, int y, const char *command)
{
    if (workspace_mode != 0)
        return 0;
    const ObPoint p{x, y};
    // Tool -1 runs a user command on the column or table under the drop point, or with null when
    // there is none.
    if (tool == -1) {
        QueryObject *o = first_found(WS_SEARCH_DROP, p, [](QueryObject *q) {
            return q->kind == OB_COLUMN || q->kind == OB_TABLE;
        });
        wsobj_ws_run_user_object(command, o);
        return 1;
    }
    // A tool dropped onto an editable object of its own dialog edits that object instead of
    // creating a new one.
    QueryObject *o = first_found(WS_SEARCH_DROP, p, [tool](QueryObject *q) {
        return cls(q).editable && cls(q).dialog_id == tool;
    });
    if (o) {
        wsmgr_ws_perform_edit(o, &p);
        return 1;
    }
    if (tool < 0 || tool > 57)
        return 0;
    o = first_found(WS_SEARCH_DROP, p, [tool](QueryObject *q) {
        // Only tools below 31 have a bit in drop_mask, so a tool number from 31 up matches no
        // object here.
        return tool < 31 && (cls(q).drop_mask & (1 << tool)) != 0;
    });
    if (!o)
        return 0;
    wsmgr_ws_perform_create(tool, &p, o);
    return 1;
}

void wsevent_ws_drag_cb(Widget tool, XtPointer client, XtPointer)
{
    // The client data holds the tool's number.
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(client));
    if (workspace_mode != 0) {
        wsevent_ws_bell();
        return;
    }
    Display *d = XtDisplay(tool);
    // The tool is shown pressed in while it is dragged and popped out again at the end.
    XtVaSetValues(tool, XmNshadowType, XmSHADOW_IN, nullptr);
    wscurs_ws_set_drag_tool(tool);
    wscurs_ws_set_cursor(query_window(), nullptr, WS_CURSOR_DRAG);
    XEvent ev{};
    const bool released = wait_tool_release(d, &ev);
    // Stays 1 when the drag is given up, so no bell rings then. A drop outside the canvas sets 0
    // and rings the bell.
    int done = 1;
    if (!released) {
        // Given up (no button held, a signal, or no pointer event in
        // time): nothing is dropped.
        XUngrabPointer(d, CurrentTime);
    } else if (wsmain_ws_event_in_scrolled_window(ev.xbutton.x_root, ev.xbutton.y_root)) {
        int cx, cy;
        wsmain_ws_get_canvas_position(ev.xbutton.x_root, ev.xbutton.y_root, &cx, &cy);
        const char *command = nullptr;
        if (id == -1) {
            XtPointer data = nullptr;
            // A user tool keeps its command text in its XmNuserData.
            XtVaGetValues(tool, XmNuserData, &data, nullptr);
            command = static_cast<const char *>(data);
        }
        done = wsevent_ws_tool_drop(id, cx, cy, command);
    } else {
        done = 0;
    }
    if (!done)
        wsevent_ws_bell();
    XtVaSetValues(tool, XmNshadowType, XmSHADOW_OUT, nullptr);
    wscurs_ws_set_cursor(query_window(), nullptr, WS_CURSOR_NONE);
}

// ---- expose ---------------------------------------------------------------------------------------

void wsevent_ws_expose_objects(const ObBox *rect, QueryObject *excluded)
{
    // Negative sizes are clamped to zero to fit X's unsigned fields.
    XRectangle clip{static_cast<short>(rect->x), static_cast<short>(rect->y),
                    static_cast<unsigned short>(std::max(0, rect->width)),
                    static_cast<unsigned short>(std::max(0, rect->height))};
    obmain_ob_set_clip_rect(&clip);
    wssrch_ws_start_search(WS_SEARCH_COVER, nullptr, rect);
    std::vector<QueryObject *> shown;
    while (QueryObject *o = wssrch_ws_search())
        if (o != excluded && cls(o).drawn)
            shown.push_back(o);
    wssrch_ws_stop_search();
    // Objects are drawn in the reverse of search order, so the object the search yields first, the
    // one clicks pick, is painted last and ends on top.
    for (auto it = shown.rbegin(); it != shown.rend(); ++it)
        cls(*it).draw(*it, (*it)->selected);
    obmain_ob_set_clip_rect(nullptr);
}

void wsevent_ws_expose_cb(Widget, XtPointer, XEvent *event, Boolean *)
{
    // Other event types reaching this handler are ignored.
    if (event->type != Expose && event->type != GraphicsExpose)
        return;
    const ObBox r{event->xexpose.x, event->xexpose.y, event->xexpose.width, event->xexpose.height};
    wsevent_ws_expose_objects(&r, nullptr);
}
