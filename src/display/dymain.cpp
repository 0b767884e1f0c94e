// The display window and its input dispatch.

#include "dymain.h"

#include "dygrph.h"
#include "dymark.h"
#include "dymsgs.h"
#include "qymgr.h"
#include "vxcat.h"
#include "vxhelp.h"
#include "vxproc.h"
#include "vxutil.h"
#include "xwait.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <X11/cursorfont.h>
#include <X11/keysym.h>


#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

// Every hook is empty until start-up sets it, and each call site here tests its member first, so
// an unset hook is simply skipped.
DyHooks dy_hooks{};
// Commands the user set, one per print kind; a first byte of zero means none, and
// dymain_dy_default_printer_commands then gives the resource default. Display init empties them
// all.
char dymain_dy_printer_commands[DY_PRINT_COMMANDS][256];
// Paths built by store_resources as the install directory followed by /etc/ and the file name;
// snprintf cuts anything past 255 characters.
char dymain_dy_ps_prolog[256], dymain_dy_hpgl_prolog[256], dymain_dy_hpgl_epilog[256];

namespace {

// The state of the one display window. Display init resets all of it with a fresh value before
// anything else.
struct Display_ {
    Widget canvas = nullptr, footer = nullptr, vbar = nullptr, hbar = nullptr;
    // window is the canvas itself in the no-menu run mode, the given parent in the full window,
    // and null in the no-window mode.
    Widget toplevel = nullptr, window = nullptr;
    // dymain_dy_deliver calls the handler only for actions whose bit is in mask.
    DyActionHandler handler = nullptr;
    int mask = 0;
    DyPopupProc popup = nullptr;
    // The canvas size last read; resize_cb works out its deltas against it before storing the new
    // size.
    int width = 0, height = 0;
    XEvent last_expose{};
    // Set by a resize or dymain_dy_cancel_wait. wait_button clears it on entry and gives up when
    // it finds it set.
    bool cancel_wait = false;
    GC gc = nullptr;
    // Background defaults to black on the first update_gc unless a colour was set first.
    // Foreground is then chosen as whichever of black and white differs from a white background.
    Pixel graph_background = 0, graph_foreground = 1;
    bool background_set = false;
    // -1 until dymain_dy_server_bugs first works out the bits.
    int quirks = -1;
    // 0 while the timer is not running.
    XtIntervalId single_timer = 0, double_timer = 0;
    std::string default_commands[DY_PRINT_COMMANDS];
} dy;

// Copied from the application resources by store_resources at each display init.
DyResources res;
// dymain_dy_message returns this buffer, so each call overwrites the text it returned before, and
// catalogue texts longer than 127 bytes are cut.
char message_buffer[128];

// ---- the click machine on Xt timers ------------------------------------------

void single_fired(XtPointer, XtIntervalId *);
// Declared ahead because ClickOwner names them before their bodies.
void double_fired(XtPointer, XtIntervalId *);

// Starts (after stopping) or stops one of the click machine's two timers.
void restart_timer(XtIntervalId &timer, int interval, XtTimerCallbackProc fired)
{
    // Any running timeout is removed first, so each timer has at most one pending. An interval of
    // 0 or below is raised to 1 millisecond.
    if (timer)
        XtRemoveTimeOut(timer);
    timer = XtAppAddTimeOut(XtWidgetToApplicationContext(dy.canvas), static_cast<unsigned long>(std::max(1, interval)),
                            fired, nullptr);
}

void stop_timer(XtIntervalId &timer)
{
    if (timer)
        XtRemoveTimeOut(timer);
    timer = 0;
}

// Puts the click machine on Xt timers using the click intervals (200 and 300 ms unless the
// resources give positive values), and turns its deliveries into display actions.
struct ClickOwner : DyClickOwner {
    void start_single_timer() override { restart_timer(dy.single_timer, res.single_click, single_fired); }
    void stop_single_timer() override { stop_timer(dy.single_timer); }
    void start_double_timer() override { restart_timer(dy.double_timer, res.double_click, double_fired); }
    void stop_double_timer() override { stop_timer(dy.double_timer); }
    void deliver(int action, DyPoint at) override
    {
        // The click point goes in x and y; the size is left 0.
        DyRectData d{at.x, at.y, 0, 0};
        dymain_dy_deliver(action, &d);
    }
    void bell() override { XBell(XtDisplay(dy.canvas), 0); }
} click_owner;
// Defined after click_owner in the same file, so the reference it keeps is bound to an object that
// is already constructed.
DyClickMachine clicks(click_owner);
DyResizeMachine resizes;

void single_fired(XtPointer, XtIntervalId *)
{
    // Xt has already dropped a timeout that fired. Clearing the id first stops a stop_timer call
    // inside the machine from removing a dead id.
    dy.single_timer = 0;
    clicks.single_timer_fired();
}

void double_fired(XtPointer, XtIntervalId *)
{
    // Same reason as for the single timer.
    dy.double_timer = 0;
    clicks.double_timer_fired();
}

// ---- handlers ------------------------------------------------------------------

void input_handler(Widget, XtPointer, XEvent *ev, Boolean *)
{

    // With none of these bits in the mask, button and key events are ignored here. Table mode's
    // mask has DY_EXPOSE, so it still passes.
    if (!(dy.mask & (DY_EXPOSE | DY_SINGLE_CLICK | DY_DOUBLE_CLICK | DY_HOLD)))
        return;
    XEvent next;
    // Inside the help item loop, a press or release of any button but 1 is swapped for the next
    // queued event. XNextEvent waits until one arrives.
    if (hlp_in_item_loop && (ev->type == ButtonPress || ev->type == ButtonRelease) && ev->xbutton.button != 1) {
        XNextEvent(XtDisplay(dy.canvas), &next);
        ev = &next;
    }
    switch (ev->type) {
    case ButtonPress:
        clicks.press(static_cast<int>(ev->xbutton.button), {ev->xbutton.x, ev->xbutton.y});
        break;
    case ButtonRelease: clicks.release(static_cast<int>(ev->xbutton.button)); break;
    case KeyPress: {
        // The keysym is looked up unshifted, and Shift is passed on separately. A mapped key runs
        // the named action on the canvas with this same event.
        KeySym sym = XLookupKeysym(&ev->xkey, 0);
        if (const char *action = dy_key_action(sym, (ev->xkey.state & ShiftMask) != 0))
            XtCallActionProc(dy.canvas, const_cast<char *>(action), ev, nullptr, 0);
        break;
    }
    default: break;
    }
}

// Setting cancel_wait ends any prompt waiting in wait_button. The deltas go to the resize machine,
// which decides whether to report now. For example, 400x300 to 380x320 gives dw -20 and dh +20.
void resize_cb(Widget w, XtPointer, XtPointer)
{
    dy.cancel_wait = true;
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    // The unsigned widths are promoted to int before subtracting, so a shrink gives a negative
    // delta. The delivered data carries the deltas, not the new size.
    DyRectData d{0, 0, width - dy.width, height - dy.height};
    dy.width = width;
    dy.height = height;
    if (resizes.resized(d.width, d.height))
        dymain_dy_deliver(DY_RESIZE, &d);
}

void expose_handler(Widget, XtPointer, XEvent *ev, Boolean *)
{
    // GraphicsExpose comes here too (it is non-maskable), and it is treated like Expose.
    if (ev->type != Expose && ev->type != GraphicsExpose)
        return;
    // Kept for dymain_dy_last_expose_event before any filtering, so dropped exposes are recorded
    // as well.
    dy.last_expose = *ev;
    int x = ev->type == Expose ? ev->xexpose.x : ev->xgraphicsexpose.x;
    int y = ev->type == Expose ? ev->xexpose.y : ev->xgraphicsexpose.y;
    int w = ev->type == Expose ? ev->xexpose.width : ev->xgraphicsexpose.width;
    int h = ev->type == Expose ? ev->xexpose.height : ev->xgraphicsexpose.height;
    bool quirk = (dymain_dy_server_bugs() & 1) != 0;
    switch (resizes.exposed(w, h, dy.width, dy.height, quirk)) {
    case DyResizeMachine::REPORT_RESIZE: {
        // A grown resize the machine was holding back is reported now, with zero deltas, because
        // its expose has arrived.
        DyRectData d{0, 0, 0, 0};
        dymain_dy_deliver(DY_RESIZE, &d);
        break;
    }
    case DyResizeMachine::REPORT_EXPOSE: {
        // With the server quirk, an expose smaller than the whole canvas is not delivered while
        // the backing-store hook reports backing store.
        if (quirk && (w != dy.width || h != dy.height) && dy_hooks.has_backing_store &&
            dy_hooks.has_backing_store())
            return;
        DyRectData d{x, y, w, h};
        dymain_dy_deliver(DY_EXPOSE, &d);
        break;
    }
    case DyResizeMachine::IGNORE: break;
    }
}

void new_data_handler(Widget, XtPointer, XEvent *ev, Boolean *)
{
    // Registered with NoEventMask and non-maskable, so only non-maskable events arrive; only the
    // new-data client message is taken.
    if (ev->type != ClientMessage || ev->xclient.message_type != qymgr_qy_newdata_atom())
        return;
    // The floating-point state is cleared before the handler draws. The stop, sensitivity and
    // handled hooks run afterwards, in that order.
    clear_fpe();
    dymain_dy_deliver(DY_NEW_DATA, nullptr);
    if (dy_hooks.enable_stop)
        dy_hooks.enable_stop(0);
    if (dy_hooks.data_sensitivity)
        dy_hooks.data_sensitivity();
    if (dy_hooks.data_handled)
        dy_hooks.data_handled();
}

void scroll_cb(Widget w, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmScrollBarCallbackStruct *>(call);
    // Bar 1 is vertical and bar 2 horizontal. Value-changed and drag both come here with the
    // slider value.
    DyScrollData d{w == dy.vbar ? 1 : 2, cb->value};
    dymain_dy_deliver(DY_SCROLL, &d);
}

// ---- actions -------------------------------------------------------------------------

void select_action(int code, XEvent *ev)
{

    // Dropped when the mode's mask lacks this action or there is no event. Event types other than
    // button, motion and key give point (0, 0) and CurrentTime.
    if (!(dy.mask & code) || !ev)
        return;
    int x = 0, y = 0;
    Time t = CurrentTime;
    if (ev->type == ButtonPress || ev->type == ButtonRelease) {
        x = ev->xbutton.x, y = ev->xbutton.y, t = ev->xbutton.time;
    } else if (ev->type == MotionNotify) {
        x = ev->xmotion.x, y = ev->xmotion.y, t = ev->xmotion.time;
    } else if (ev->type == KeyPress || ev->type == KeyRelease) {
        x = ev->xkey.x, y = ev->xkey.y, t = ev->xkey.time;
    }
    // The point is clamped into the canvas. On a 400-wide canvas, x -15 becomes 0 and x 450
    // becomes 399; a zero-size canvas gives 0.
    DySelectData d{std::clamp(x, 0, std::max(0, dy.width - 1)), std::clamp(y, 0, std::max(0, dy.height - 1)), t};
    dymain_dy_deliver(code, &d);
}

Time event_time(XEvent *ev)
{
    if (!ev)
        return CurrentTime;
    switch (ev->type) {
    case ButtonPress:
    case ButtonRelease: return ev->xbutton.time;
    case MotionNotify: return ev->xmotion.time;
    case KeyPress:
    case KeyRelease: return ev->xkey.time;
    default: return CurrentTime;
    }
}

void start_select_act(Widget, XEvent *ev, String *, Cardinal *) { select_action(DY_START_SELECT, ev); }
void drag_select_act(Widget, XEvent *ev, String *, Cardinal *) { select_action(DY_DRAG_SELECT, ev); }
void end_select_act(Widget, XEvent *ev, String *, Cardinal *) { select_action(DY_END_SELECT, ev); }
void adjust_select_act(Widget, XEvent *ev, String *, Cardinal *) { select_action(DY_ADJUST_SELECT, ev); }
void reselect_act(Widget, XEvent *ev, String *, Cardinal *)
{
    if (!(dy.mask & DY_RESELECT))
        return;
    // Reselect carries only the time; the point is always (0, 0).
    DySelectData d{0, 0, event_time(ev)};
    dymain_dy_deliver(DY_RESELECT, &d);
}
// No mask test here, because dymain_dy_deliver makes it.
void toggle_box_act(Widget, XEvent *, String *, Cardinal *) { dymain_dy_deliver(DY_TOGGLE_BOX, nullptr); }
void popup_act(Widget w, XEvent *ev, String *, Cardinal *)
{
    if (dy.popup)
        dy.popup(w, ev);
}

void add_actions(XtAppContext app)
{
    // Selection works by characters in every locale (the store keeps its
    // ends off the middle of a multibyte character).
    XtActionsRec canvas_actions[] = {
        {const_cast<char *>("start_select"), start_select_act},
        {const_cast<char *>("drag_select"), drag_select_act},
        {const_cast<char *>("end_select"), end_select_act},
        {const_cast<char *>("adjust_select"), adjust_select_act},
        {const_cast<char *>("reselect"), reselect_act},
        {const_cast<char *>("toggle_box"), toggle_box_act},
        {const_cast<char *>("dy_popup"), popup_act},
    };
    // These names are what the canvas translations call; the click, key and select handling reach
    // the graph and table views through them.
    XtAppAddActions(app, canvas_actions, XtNumber(canvas_actions));
    // The graph view's markers and pan.
    dymark_dy_add_extra_actions(app);
}

void add_canvas_handlers(Widget canvas, bool input)
{
    // Button and key input is handled only in the full window; the run modes without menus get
    // only resize, expose and new data.
    if (input)
        XtAddEventHandler(canvas, KeyPressMask | ButtonPressMask | ButtonReleaseMask, False, input_handler, nullptr);
    XtAddCallback(canvas, XmNresizeCallback, resize_cb, nullptr);
    // Non-maskable is true so that GraphicsExpose reaches expose_handler as well as Expose.
    XtAddEventHandler(canvas, ExposureMask, True, expose_handler, nullptr);
    // NoEventMask with non-maskable true means this handler sees only non-maskable events, the
    // client message of new data among them.
    XtAddEventHandler(canvas, NoEventMask, True, new_data_handler, nullptr);
}

void read_size()
{
    Dimension w = 0, h = 0;
    XtVaGetValues(dy.canvas, XmNwidth, &w, XmNheight, &h, nullptr);
    dy.width = w;
    dy.height = h;
}

void store_resources(AppData *a)
{
    // Reset first, so a null resource record leaves every default in place, and also leaves the
    // print defaults empty and the prolog paths untouched.
    res = DyResources{};
    if (!a)
        return;
    res.text_font = a->textFont;
    // The buffer size is never below 1.
    res.buffer_size = std::max(1, a->displayBufferSize);
    res.check_stop_lines = a->displayCheckStopLines;
    res.page_length = a->printerPageLength;
    res.page_width = a->printerPageWidth;
    res.arrays_in_columns = a->printArraysInColumns;
    res.percentage_pan = a->percentagePan;
    res.run_mode = a->runMode;
    res.single_click = a->singleClickInterval > 0 ? a->singleClickInterval : 200;
    res.double_click = a->doubleClickInterval > 0 ? a->doubleClickInterval : 300;
    dymain_catd = a->catd;
    const char *defaults[DY_PRINT_COMMANDS] = {a->plainPrintCommand, a->psPrintCommand, a->graphPrintCommand,
                                               a->graphPlotCommand, a->graphPclCommand};
    // A null command resource becomes an empty string.
    for (int i = 0; i < DY_PRINT_COMMANDS; i++)
        dy.default_commands[i] = defaults[i] ? defaults[i] : "";
    const char *dir = a->install_dir ? a->install_dir : "";
    // Install directory /opt/x gives /opt/x/etc/prolog.ps; with no install directory the result is
    // /etc/prolog.ps.
    snprintf(dymain_dy_ps_prolog, sizeof dymain_dy_ps_prolog, "%s/etc/prolog.ps", dir);
    snprintf(dymain_dy_hpgl_prolog, sizeof dymain_dy_hpgl_prolog, "%s/etc/prolog.hpgl", dir);
    snprintf(dymain_dy_hpgl_epilog, sizeof dymain_dy_hpgl_epilog, "%s/etc/epilog.hpgl", dir);
}

}  // namespace

const DyResources &dymain_resources() { return res; }

// Out of range gives an empty string. Otherwise the user's command is returned when it has a first
// byte, else the resource default; that pointer stays valid until the next display init.
const char *dymain_dy_default_printer_commands(int n)
{
    if (n < 0 || n >= DY_PRINT_COMMANDS)
        return "";
    return dymain_dy_printer_commands[n][0] ? dymain_dy_printer_commands[n] : dy.default_commands[n].c_str();
}

Widget dymain_display_init(Widget toplevel, Widget parent, AppData *resources, Widget fallback)
{
    // Reset before the resources are read, so a second init starts clean: no handler, mask 0, GC
    // and timers forgotten.
    dy = Display_{};
    store_resources(resources);
    for (auto &c : dymain_dy_printer_commands)
        c[0] = '\0';
    dy.toplevel = toplevel;
    add_actions(XtWidgetToApplicationContext(toplevel));
    // Both run modes without menus get a bare drawing area with no footer or scroll bars. Every
    // footer and scroll-bar call below then does nothing, and the caller's fallback widget is
    // returned in place of a frame.
    if (res.run_mode == RUN_TSL_NOMENU || res.run_mode == RUN_TSL_NOWIN) {
        dy.canvas = XtVaCreateManagedWidget("display", xmDrawingAreaWidgetClass, toplevel, nullptr);
        if (res.run_mode == RUN_TSL_NOMENU)
            dy.window = dy.canvas;
        add_canvas_handlers(dy.canvas, false);
        read_size();
        return fallback;
    }
    dy.window = parent;
    Widget frame = XtVaCreateManagedWidget("displayFrame", xmFrameWidgetClass, parent, nullptr);
    // The window keeps the size its user gave it: a footer text or a
    // mode change must not make the form ask its shell for another size.
    Widget form = XtVaCreateManagedWidget("displayForm", xmFormWidgetClass, frame, XmNresizePolicy,
                                          XmRESIZE_NONE, nullptr);
    // The footer keeps the height of a line of its font whatever it shows.
    XmString blank = XmStringCreateLocalized(const_cast<char *>(" "));
    // Made with a one-space label so that, with recomputeSize off, it keeps one line's height once
    // the label is emptied.
    dy.footer = XtVaCreateManagedWidget("footerL", xmLabelGadgetClass, form, XmNlabelString, blank,
                                        XmNrecomputeSize, False, XmNalignment, XmALIGNMENT_BEGINNING,
                                        XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                        XmNbottomAttachment, XmATTACH_FORM,
                                        resources && resources->labelFont ? XmNfontList : nullptr,
                                        resources ? resources->labelFont : nullptr, nullptr);
    XmStringFree(blank);
    XmString empty = XmStringCreateLocalized(const_cast<char *>(""));
    XtVaSetValues(dy.footer, XmNlabelString, empty, nullptr);
    XmStringFree(empty);
    // Application-defined scrolling leaves the bars to dymain_dy_set_scrollbar, and the static
    // policy keeps them always shown.
    Widget sw = XtVaCreateManagedWidget("displaySW", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy,
                                        XmAPPLICATION_DEFINED, XmNscrollBarDisplayPolicy, XmSTATIC,
                                        XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM,
                                        XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_WIDGET,
                                        XmNbottomWidget, dy.footer, nullptr);
    dy.canvas = XtVaCreateManagedWidget("display", xmDrawingAreaWidgetClass, sw, nullptr);
    add_canvas_handlers(dy.canvas, true);
    dy.vbar = XtVaCreateManagedWidget("displayVB", xmScrollBarWidgetClass, sw, XmNorientation, XmVERTICAL,
                                      nullptr);
    dy.hbar = XtVaCreateManagedWidget("displayHB", xmScrollBarWidgetClass, sw, XmNorientation, XmHORIZONTAL,
                                      nullptr);
    // Each bar's background is set to its foreground colour. Both value-changed and drag callbacks
    // go to scroll_cb.
    for (Widget bar : {dy.vbar, dy.hbar}) {
        Pixel fg = 0;
        XtVaGetValues(bar, XmNforeground, &fg, nullptr);
        XtVaSetValues(bar, XmNbackground, fg, nullptr);
        XtAddCallback(bar, XmNvalueChangedCallback, scroll_cb, nullptr);
        XtAddCallback(bar, XmNdragCallback, scroll_cb, nullptr);
    }
    RegisterHelp(dy.canvas, dy.footer, dy.vbar, dy.hbar, static_cast<Widget>(nullptr), 752, 753, 754, 755, 0);
    XmScrolledWindowSetAreas(sw, dy.hbar, dy.vbar, dy.canvas);
    read_size();
    // The frame is returned for the caller to place in its layout.
    return frame;
}

void dymain_dy_set_action_handler(DyActionHandler proc) { dy.handler = proc; }
void dymain_dy_set_action_mask(int mask) { dy.mask = mask; }
void dymain_dy_set_popup_menu(DyPopupProc proc) { dy.popup = proc; }

// Nothing happens with no handler or when the action's bit is not in the mask. Graph mode's mask
// 4191 lacks DY_SCROLL (32), so scrolls are dropped there.
void dymain_dy_deliver(int action, void *data)
{
    if (dy.handler && (dy.mask & action))
        dy.handler(dy.canvas, action, data);
}

Widget dymain_dy_canvas() { return dy.canvas; }

void dymain_dy_get_canvas_size(int *width, int *height)
{
    if (width)
        *width = dy.width;
    if (height)
        *height = dy.height;
}

// Points at the stored copy, which is all zero until the first expose and is overwritten by each
// later one.
const XEvent *dymain_dy_last_expose_event() { return &dy.last_expose; }

// Climbs from the canvas to its shell and reports the shell's geometry resources. The window
// counts as unmapped unless the shell is realised and the server reports it mapped. Null
// out-pointers are skipped.
void dymain_dy_get_window_info(int *x, int *y, int *width, int *height, int *unmapped)
{
    Widget top = dy.canvas;
    while (top && !XtIsShell(top))
        top = XtParent(top);
    Position px = 0, py = 0;
    Dimension w = 0, h = 0;
    if (top)
        XtVaGetValues(top, XmNx, &px, XmNy, &py, XmNwidth, &w, XmNheight, &h, nullptr);
    int map_state = IsUnmapped;
    if (top && XtIsRealized(top)) {
        XWindowAttributes attrs;
        if (XGetWindowAttributes(XtDisplay(top), XtWindow(top), &attrs))
            map_state = attrs.map_state;
    }
    if (x)
        *x = px;
    if (y)
        *y = py;
    if (width)
        *width = w;
    if (height)
        *height = h;
    if (unmapped)
        *unmapped = map_state == IsUnmapped;
}

void dymain_dy_enable_scrollbars(int flag)
{
    if (dy.vbar)
        XtSetSensitive(dy.vbar, flag ? True : False);
    if (dy.hbar)
        XtSetSensitive(dy.hbar, flag ? True : False);
}

// Bar 2 is horizontal; any other number is vertical. Each -1 keeps the current setting, and all
// three -1 does nothing.
void dymain_dy_set_scrollbar(int bar, int maximum, int slider, int value)
{
    Widget w = bar == 2 ? dy.hbar : dy.vbar;
    if (!w || (maximum == -1 && slider == -1 && value == -1))
        return;
    int max_now = 0, slider_now = 0, value_now = 0;
    XtVaGetValues(w, XmNmaximum, &max_now, XmNsliderSize, &slider_now, XmNvalue, &value_now, nullptr);
    // Maximum is at least 1, slider is clamped to 1..maximum, and value to 0..maximum-slider.
    // Maximum 100, slider 150 and value 80 become slider 100 and value 0.
    int m = maximum != -1 ? std::max(1, maximum) : max_now;
    int s = slider != -1 ? slider : slider_now;
    int v = value != -1 ? value : value_now;
    s = std::clamp(s, 1, m);
    v = std::clamp(v, 0, m - s);
    XtVaSetValues(w, XmNminimum, 0, XmNmaximum, m, XmNsliderSize, s, XmNvalue, v, nullptr);
    // The page increment follows the slider only when a slider was given.
    if (slider != -1)
        XtVaSetValues(w, XmNpageIncrement, s, nullptr);
}

const char *dymain_dy_message(int n)
{
    // Texts come from catalogue set 69.
    const char *text = vx_msg_text(dymain_catd, 69, n, "");
    snprintf(message_buffer, sizeof message_buffer, "%s", text ? text : "");
    return message_buffer;
}

// -1 empties the footer.
void dymain_dy_show_message(int n) { dymain_dy_show_raw_message(n == -1 ? "" : dymain_dy_message(n)); }

void dymain_dy_show_raw_message(const char *text)
{
    if (!dy.footer)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text ? text : ""));
    XtVaSetValues(dy.footer, XmNlabelString, s, nullptr);
    XmStringFree(s);
    // Updated and flushed at once, so a prompt shows while the caller keeps control of the event
    // loop.
    XmUpdateDisplay(XtParent(dy.footer));
    XFlush(XtDisplayOfObject(dy.footer));
}

int dymain_dy_server_bugs()
{
    // Worked out once. A first call before a canvas exists fixes the bits at 0 until the next
    // display init. Bit 1 is the expose quirk that expose_handler reads.
    if (dy.quirks < 0) {
        dy.quirks = 0;
        if (dy.canvas) {
            std::string vendor = ServerVendor(XtDisplay(dy.canvas));
            for (char &c : vendor)
                c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
            if (vendor == "SILICON GRAPHICS")
                dy.quirks |= 1;
        }
    }
    return dy.quirks;
}

namespace {

void update_gc()
{
    Display *d = XtDisplay(dy.canvas);
    int scr = DefaultScreen(d);
    if (!dy.background_set) {
        dy.graph_background = BlackPixel(d, scr);
        dy.background_set = true;
    }
    // Any background that is not the screen's white pixel, a named blue for instance, gets a white
    // foreground.
    dy.graph_foreground = dy.graph_background == WhitePixel(d, scr) ? BlackPixel(d, scr) : WhitePixel(d, scr);
    if (dy.gc) {
        XSetForeground(d, dy.gc, dy.graph_foreground);
        XSetBackground(d, dy.gc, dy.graph_background);
    }
}

}  // namespace

GC dymain_dy_graph_gc()
{
    if (!dy.canvas)
        return nullptr;
    if (!dy.gc) {
        Display *d = XtDisplay(dy.canvas);
        // Made on the root window of the canvas's screen so it can draw both on the canvas and on
        // the root, where the rubber bands are drawn.
        dy.gc = XCreateGC(d, RootWindowOfScreen(XtScreen(dy.canvas)), 0, nullptr);
        update_gc();
    }
    return dy.gc;
}

// Returns 0 with no canvas, a null name or a colour the server cannot allocate. On success the
// canvas, its window, the GC and the hook all take the pixel, and the canvas is cleared so it is
// drawn again.
int dymain_dy_set_background(const char *colour)
{
    if (!dy.canvas || !colour)
        return 0;
    Display *d = XtDisplay(dy.canvas);
    XColor exact, screen;
    if (!XAllocNamedColor(d, DefaultColormapOfScreen(XtScreen(dy.canvas)), colour, &screen, &exact))
        return 0;
    dy.graph_background = screen.pixel;
    dy.background_set = true;
    XtVaSetValues(dy.canvas, XmNbackground, screen.pixel, nullptr);
    if (XtIsRealized(dy.canvas))
        XSetWindowBackground(d, XtWindow(dy.canvas), screen.pixel);
    // Makes sure the GC exists; update_gc only changes the colours of one already made.
    dymain_dy_graph_gc();
    update_gc();
    dymain_dy_refresh_display();
    if (dy_hooks.set_graph_background)
        dy_hooks.set_graph_background(screen.pixel);
    return 1;
}

void dymain_dy_refresh_display()
{
    if (dy.canvas && XtIsRealized(dy.canvas))
        XClearArea(XtDisplay(dy.canvas), XtWindow(dy.canvas), 0, 0, 0, 0, True);
}

// ---- interactive operations -------------------------------------------------------

namespace {

enum Cursor_ { CURSOR_NORMAL, CURSOR_MOVE, CURSOR_RECT, CURSOR_LINE, CURSOR_WAIT_RECT };

void set_cursor(Cursor_ which)
{
    if (!dy.canvas || !XtIsRealized(dy.canvas))
        return;
    Display *d = XtDisplay(dy.canvas);
    // Font cursors are made the first time each kind is used and then kept for every later call.
    static Cursor cursors[5] = {};
    static const unsigned shapes[5] = {0, XC_fleur, XC_sizing, XC_crosshair, XC_tcross};
    if (which == CURSOR_NORMAL) {
        // The normal cursor is the undefined one, which the window takes from its parent.
        XUndefineCursor(d, XtWindow(dy.canvas));
        return;
    }
    if (!cursors[which])
        cursors[which] = XCreateFontCursor(d, shapes[which]);
    XDefineCursor(d, XtWindow(dy.canvas), cursors[which]);
}

// Canvas coordinates of a root position; false outside the canvas.
bool to_canvas(int root_x, int root_y, int &x, int &y)
{
    Window child;
    Display *d = XtDisplay(dy.canvas);
    if (!XTranslateCoordinates(d, RootWindowOfScreen(XtScreen(dy.canvas)), XtWindow(dy.canvas), root_x, root_y, &x,
                               &y, &child))
        return false;
    // Half-open bounds: x equal to the canvas width is outside.
    return x >= 0 && y >= 0 && x < dy.width && y < dy.height;
}

// Waits for a press (want_press) or a release of button 1.  Events that
// end the wait unsuccessfully stay queued.
bool wait_button(bool want_press, XEvent &taken)
{
    Display *d = XtDisplay(dy.canvas);
    XtAppContext app = XtWidgetToApplicationContext(dy.canvas);
    // Cleared on entry, so only a resize or cancel during this wait ends it.
    dy.cancel_wait = false;
    // Flushes the pending display work so the prompt and cursor show before the wait.
    XmUpdateDisplay(dy.canvas);
    for (;;) {
        if (dy.cancel_wait)
            return false;
        XEvent ev;
        // When only a timer, input source or signal is ready, it is dispatched, so the click
        // timers keep running during the wait.
        if (!XtAppPeekEvent(app, &ev)) {
            XtAppProcessEvent(app, XtIMTimer | XtIMAlternateInput | XtIMSignal);
            continue;
        }
        // A press of another button ends the wait with the press left queued. A button 1 press is
        // taken; while waiting for a release it is swallowed and the loop goes on.
        if (ev.type == ButtonPress) {
            if (ev.xbutton.button != 1)
                return false;
            XNextEvent(d, &taken);
            if (want_press)
                return true;
            continue;
        }
        // A release of another button fails the wait. A button 1 release while waiting for a press
        // falls through and is dispatched normally.
        if (ev.type == ButtonRelease) {
            if (ev.xbutton.button != 1)
                return false;
            if (!want_press) {
                XNextEvent(d, &taken);
                return true;
            }
        }
        if (ev.type == KeyPress)
            return false;
        // Everything else, exposes and resizes included, goes through Xt as usual; a resize sets
        // cancel_wait and ends the wait on the next pass.
        XtAppProcessEvent(app, XtIMXEvent);
    }
}

// The server grab of a rubber band, released on every way out.
struct ServerGrab {
    Display *d;
    GC gc;
    explicit ServerGrab(Display *display, GC g, Time t, Cursor_ cursor) : d(display), gc(g)
    {
        set_cursor(cursor);
        // XOR with foreground^background means drawing over the background shows the foreground,
        // and drawing the same outline twice erases it. Background 0 and foreground 1 give 1.
        XSetFunction(d, gc, GXxor);
        XSetForeground(d, gc, dy.graph_foreground ^ dy.graph_background);
        // IncludeInferiors lets outlines drawn on the root cross child windows.
        XSetSubwindowMode(d, gc, IncludeInferiors);
        XChangeActivePointerGrab(d, ButtonMotionMask | ButtonReleaseMask, None, t);
        // The server is grabbed so that no other client draws under the outline while it is shown.
        XGrabServer(d);
    }
    ~ServerGrab()
    {
        // Undoes each change in the constructor and puts the GC back to copy drawing with the
        // plain foreground.
        XUngrabServer(d);
        XSetFunction(d, gc, GXcopy);
        XSetSubwindowMode(d, gc, ClipByChildren);
        XSetForeground(d, gc, dy.graph_foreground);
        set_cursor(CURSOR_NORMAL);
        XFlush(d);
    }
};

using Outline = void (*)(Display *d, Window root, GC gc, int ax, int ay, int bx, int by);

void rect_outline(Display *d, Window root, GC gc, int ax, int ay, int bx, int by)
{
    // Corners are normalised because XDrawRectangle takes the top-left corner and a non-negative
    // size. (50,40) to (20,60) draws at (20,40) with size 30x20.
    XDrawRectangle(d, root, gc, std::min(ax, bx), std::min(ay, by), static_cast<unsigned>(std::abs(bx - ax)),
                   static_cast<unsigned>(std::abs(by - ay)));
}

void line_outline(Display *d, Window root, GC gc, int ax, int ay, int bx, int by)
{
    XDrawLine(d, root, gc, ax, ay, bx, by);
}

// Whether button 1 is held now.
bool button1_held(Display *d)
{
    Window r, c;
    int rx, ry, wx, wy;
    unsigned buttons = 0;
    // False also when XQueryPointer finds the pointer on another screen.
    return XQueryPointer(d, DefaultRootWindow(d), &r, &c, &rx, &ry, &wx, &wy, &buttons) && (buttons & Button1Mask);
}

// The band's next motion or release.  False when an ending signal asked
// for the end, when button 1 is up with its release gone elsewhere, or
// when no pointer event came within the idle limit.
bool next_band_event(Display *d, XEvent &ev)
{
    const long mask = ButtonMotionMask | PointerMotionMask | ButtonReleaseMask;
    return xwait_gesture_event(d, mask, &ev, xwait_gesture_idle_limit, button1_held);
}

// Follows the pointer with an outline from the press until button 1 is
// released; `shape` maps the pointer to the outline's far corner.  The
// release point (root) comes back in rx, ry.
bool rubber_band(const XEvent &press, Cursor_ cursor, Outline outline, int ax, int ay,
                 void (*shape)(int &x, int &y, int ax, int ay), int &rx, int &ry)
{
    Display *d = XtDisplay(dy.canvas);
    Window root = RootWindowOfScreen(XtScreen(dy.canvas));
    GC gc = dymain_dy_graph_gc();
    ServerGrab grab(d, gc, press.xbutton.time, cursor);
    // The far corner starts at the press's root position, so the first outline may have zero size.
    int bx = press.xbutton.x_root, by = press.xbutton.y_root;
    if (shape)
        shape(bx, by, ax, ay);
    outline(d, root, gc, ax, ay, bx, by);
    XFlush(d);
    // Called once the first outline is on screen.
    if (dy_hooks.band_started)
        dy_hooks.band_started();
    for (;;) {
        XEvent ev;
        if (!next_band_event(d, ev)) {
            // Given up: the outline goes, and the caller fails as after a
            // release elsewhere, leaving everything as it was.
            outline(d, root, gc, ax, ay, bx, by);
            return false;
        }
        if (ev.type == ButtonRelease) {
            outline(d, root, gc, ax, ay, bx, by);
            rx = ev.xbutton.x_root;
            ry = ev.xbutton.y_root;
            if (shape)
                shape(rx, ry, ax, ay);
            // The outline is erased and the release point returned either way; only a button 1
            // release counts as success.
            return ev.xbutton.button == 1;
        }
        // Queued motions are dropped, and the pointer's present position is read instead, so the
        // outline jumps to where the pointer is now rather than replaying each step.
        while (XCheckMaskEvent(d, ButtonMotionMask | PointerMotionMask, &ev)) {
        }
        Window r, c;
        int px = bx, py = by, wx, wy;
        unsigned mask;
        XQueryPointer(d, root, &r, &c, &px, &py, &wx, &wy, &mask);
        if (shape)
            shape(px, py, ax, ay);
        // Erase at the old corner, then draw at the new one.
        outline(d, root, gc, ax, ay, bx, by);
        bx = px, by = py;
        outline(d, root, gc, ax, ay, bx, by);
        XFlush(d);
    }
}

// Clears the prompt, restores the cursor and rings the bell; always 0.
int fail()
{
    dymain_dy_show_message(-1);
    set_cursor(CURSOR_NORMAL);
    if (dy.canvas)
        XBell(XtDisplay(dy.canvas), 0);
    return 0;
}

// Clears the prompt and restores the cursor without the bell; always 1.
int succeed()
{
    dymain_dy_show_message(-1);
    set_cursor(CURSOR_NORMAL);
    return 1;
}

bool usable() { return dy.canvas && XtIsRealized(dy.canvas); }

}  // namespace

int dymain_dy_get_rectangle(XRectangle *rect, int flag)
{
    if (!usable() || !rect)
        return 0;
    // A flag selects the zoom prompt.
    dymain_dy_show_message(flag ? DY_PROMPT_ZOOM_RECTANGLE.number : DY_PROMPT_RECTANGLE.number);
    set_cursor(CURSOR_WAIT_RECT);
    XEvent press;
    if (!wait_button(true, press))
        return fail();
    int px, py;
    if (!to_canvas(press.xbutton.x_root, press.xbutton.y_root, px, py))
        return fail();
    int rx, ry;
    // Anchored at the press's root position, so canvas and root coordinates are kept apart until
    // to_canvas.
    if (!rubber_band(press, CURSOR_RECT, rect_outline, press.xbutton.x_root, press.xbutton.y_root, nullptr, rx, ry))
        return fail();
    int qx, qy;
    if (!to_canvas(rx, ry, qx, qy))
        return fail();
    int w = qx - px, h = qy - py;
    // A press and release on the same row or column fail, with no empty rectangle returned.
    if (w == 0 || h == 0)
        return fail();
    // Press (30,40) and release (10,90) give x 10, y 40, width 20 and height 50.
    rect->x = static_cast<short>(std::min(px, qx));
    rect->y = static_cast<short>(std::min(py, qy));
    rect->width = static_cast<unsigned short>(std::abs(w));
    rect->height = static_cast<unsigned short>(std::abs(h));
    return succeed();
}

namespace {

// Shared with moved_outline, because an outline procedure is passed no data of its own.
XRectangle moving;
int grab_dx, grab_dy;

void moved_outline(Display *d, Window root, GC gc, int, int, int bx, int by)
{
    // The rectangle is drawn at the pointer less the grab offset, so it keeps its place under the
    // pointer; only the width and height of moving are read.
    XDrawRectangle(d, root, gc, bx - grab_dx, by - grab_dy, moving.width, moving.height);
}

int move_from(XRectangle *rect, const XEvent &press)
{
    int px, py;
    if (!to_canvas(press.xbutton.x_root, press.xbutton.y_root, px, py))
        return fail();
    // The press must be inside the rectangle, and the right and bottom edges are outside. With
    // rectangle (10,10,100,50), x 110 fails.
    if (px < rect->x || py < rect->y || px >= rect->x + rect->width || py >= rect->y + rect->height)
        return fail();
    moving = *rect;
    grab_dx = px - rect->x;
    grab_dy = py - rect->y;
    int rx, ry;
    if (!rubber_band(press, CURSOR_MOVE, moved_outline, 0, 0, nullptr, rx, ry))
        return fail();
    int qx, qy;
    if (!to_canvas(rx, ry, qx, qy))
        return fail();
    // Moved by the pointer's travel: press (40,30) and release (140,80) shift the rectangle by 100
    // and 50.
    rect->x = static_cast<short>(rect->x + (qx - px));
    rect->y = static_cast<short>(rect->y + (qy - py));
    return succeed();
}

}  // namespace

int dymain_dy_move_rectangle(XRectangle *rect)
{
    if (!usable() || !rect)
        return 0;
    dymain_dy_show_message(DY_PROMPT_MOVE.number);
    set_cursor(CURSOR_WAIT_RECT);
    XEvent press;
    if (!wait_button(true, press))
        return fail();
    return move_from(rect, press);
}

// For a press the caller has already taken: a button 1 press at the canvas point is made up, with
// CurrentTime as its time.
int dymain_dy_move_pressed_rectangle(XRectangle *rect, XPoint at)
{
    if (!usable() || !rect)
        return 0;
    XEvent press{};
    press.type = ButtonPress;
    press.xbutton.button = 1;
    press.xbutton.time = CurrentTime;
    Window child;
    XTranslateCoordinates(XtDisplay(dy.canvas), XtWindow(dy.canvas), RootWindowOfScreen(XtScreen(dy.canvas)),
                          at.x, at.y, &press.xbutton.x_root, &press.xbutton.y_root, &child);
    return move_from(rect, press);
}

void dymain_dy_cancel_wait() { dy.cancel_wait = true; }

int dymain_dy_get_point(XPoint *point, int flag)
{
    if (!usable() || !point)
        return 0;
    if (flag)
        dymain_dy_show_message(DY_PROMPT_POINT.number);
    set_cursor(CURSOR_LINE);
    XEvent release;
    // Waits for a release; a button 1 press before it is swallowed, and only the release point
    // counts.
    if (!wait_button(false, release))
        return fail();
    int x, y;
    if (!to_canvas(release.xbutton.x_root, release.xbutton.y_root, x, y))
        return fail();
    point->x = static_cast<short>(x);
    point->y = static_cast<short>(y);
    return succeed();
}

namespace {
// Shared with hold_axis, because the shape procedure is passed no data of its own.
int line_type;
void hold_axis(int &x, int &y, int ax, int ay)
{
    // Type 1 keeps the anchor's x (a vertical line) and type 2 its y (a horizontal one); other
    // types leave the point free. Anchor (100,50), pointer (130,80) and type 1 give (100,80).
    if (line_type == 1)
        x = ax;
    else if (line_type == 2)
        y = ay;
}
}  // namespace

int dymain_dy_get_line(XPoint *start, XPoint *end, int type)
{
    if (!usable() || !start || !end)
        return 0;
    dymain_dy_show_message(DY_PROMPT_LINE.number);
    set_cursor(CURSOR_LINE);
    XEvent press;
    if (!wait_button(true, press))
        return fail();
    int px, py;
    if (!to_canvas(press.xbutton.x_root, press.xbutton.y_root, px, py))
        return fail();
    line_type = type;
    int rx, ry;
    if (!rubber_band(press, CURSOR_LINE, line_outline, press.xbutton.x_root, press.xbutton.y_root, hold_axis, rx,
                     ry))
        return fail();
    int qx, qy;
    if (!to_canvas(rx, ry, qx, qy))
        return fail();
    start->x = static_cast<short>(px);
    start->y = static_cast<short>(py);
    end->x = static_cast<short>(qx);
    end->y = static_cast<short>(qy);
    return succeed();
}

// ---- annotation texts ------------------------------------------------------------------

namespace {

// A text being dragged: its outline (window pixels from the anchor), the
// graph's correction of the anchor, and the canvas origin on the root.
struct TextDrag {
    // -1 while no text is picked.
    int id = -1;
    // Four corners as x, y offsets from the text's anchor.
    int outline[8] = {};
    GoTextAdjust adjust = nullptr;
    int origin_x = 0, origin_y = 0;
};
// Global because text_outline is passed no data of its own, and because the text's id must outlive
// a pick for the callers.
TextDrag text_drag;

// The anchor for a pointer at (root) px, py, in canvas pixels, corrected
// by the graph.
void text_anchor(int px, int py, int &x, int &y)
{
    x = px - text_drag.origin_x;
    y = py - text_drag.origin_y;
    // The graph's correction runs at every outline drawn, so the outline follows the anchor the
    // graph will accept.
    if (text_drag.adjust)
        text_drag.adjust(dygrph_dy_selected_graph(), text_drag.id, &x, &y);
}

void text_outline(Display *d, Window root, GC gc, int, int, int bx, int by)
{
    int x, y;
    text_anchor(bx, by, x, y);
    XPoint p[5];
    for (int k = 0; k < 4; k++) {
        p[k].x = static_cast<short>(text_drag.origin_x + x + text_drag.outline[2 * k]);
        p[k].y = static_cast<short>(text_drag.origin_y + y + text_drag.outline[2 * k + 1]);
    }
    // The fifth point closes the four-sided outline.
    p[4] = p[0];
    XDrawLines(d, root, gc, p, 5, CoordModeOrigin);
}

// Drags the picked text from the press; its new anchor (canvas pixels,
// corrected) in x, y.  False when released elsewhere than on the canvas
// or by another button.
bool drag_text(const XEvent &press, int &x, int &y)
{
    // The canvas origin on the root is read once per drag; every anchor in the drag is measured
    // from it.
    Window child;
    XTranslateCoordinates(XtDisplay(dy.canvas), XtWindow(dy.canvas), RootWindowOfScreen(XtScreen(dy.canvas)), 0, 0,
                          &text_drag.origin_x, &text_drag.origin_y, &child);
    int rx, ry;
    if (!rubber_band(press, CURSOR_MOVE, text_outline, 0, 0, nullptr, rx, ry))
        return false;
    int qx, qy;
    // Only checks that the release was on the canvas; the anchor comes from the root point through
    // text_anchor.
    if (!to_canvas(rx, ry, qx, qy))
        return false;
    text_anchor(rx, ry, x, y);
    return true;
}

// The text under a canvas point of the selected graph.
bool pick_text(int x, int y, std::string &body)
{
    const char *text = nullptr;
    // Reset before each pick, so a failed pick leaves id -1. A null text gives an empty body.
    text_drag = TextDrag{};
    if (!dygrph_dy_get_text(x, y, &text_drag.id, &text, text_drag.outline, &text_drag.adjust))
        return false;
    body = text ? text : "";
    return true;
}

// Waits for a release of button 1 on the canvas; its point in x, y.
bool released_at(int &x, int &y)
{
    XEvent release;
    return wait_button(false, release) && to_canvas(release.xbutton.x_root, release.xbutton.y_root, x, y);
}

}  // namespace

int dymain_dy_move_text()
{
    if (!usable())
        return 0;
    dymain_dy_show_message(DY_PROMPT_MOVE_TEXT.number);
    set_cursor(CURSOR_LINE);
    XEvent press;
    int px, py;
    std::string body;
    if (!wait_button(true, press) || !to_canvas(press.xbutton.x_root, press.xbutton.y_root, px, py) ||
        !pick_text(px, py, body))
        return fail();
    int x, y;
    if (!drag_text(press, x, y))
        return fail();
    const int point[2] = {x, y};
    // The same body is set again at the new anchor, with a redraw.
    dygrph_dy_set_text(text_drag.id, body.c_str(), point, 1);
    return succeed();
}

int dymain_dy_add_text(const char *text, int id, int interactive)
{
    const std::string body = text ? text : "";
    // Without interaction, or with no usable canvas, the text is set where it is, with a redraw,
    // and the given id is returned.
    if (!interactive || !usable()) {
        dygrph_dy_set_text(id, body.c_str(), nullptr, 1);
        return id;
    }
    dymain_dy_show_message(DY_PROMPT_ADD_TEXT.number);
    set_cursor(CURSOR_LINE);
    XEvent press;
    int px, py;
    if (!wait_button(true, press) || !to_canvas(press.xbutton.x_root, press.xbutton.y_root, px, py)) {
        fail();
        // Even on failure the given id comes back; fail's result is dropped.
        return id;
    }
    // Placed at the press and drawn once, so that it has a box to pick.
    const int at[2] = {px, py};
    // Set without a redraw, then the graph is drawn for properties, so the text has an outline the
    // pick below can find.
    dygrph_dy_set_text(id, body.c_str(), at, 0);
    if (GoGraph *g = dygrph_dy_selected_graph())
        dygrph_dy_draw_graph(g, GO_PROPERTIES, 0);
    std::string picked;
    bool found = false;
    // Searches squares widening around the press up to radius 4: the point alone, then 3x3, up to
    // 9x9. Only a pick of this text's id counts.
    for (int r = 0; r <= 4 && !found; r++)
        for (int dx = -r; dx <= r && !found; dx++)
            for (int dy_ = -r; dy_ <= r && !found; dy_++)
                found = pick_text(px + dx, py + dy_, picked) && text_drag.id == id;
    int x = px, y = py;
    // Not found leaves the text at the press; a drag that fails also puts it back at the press.
    if (found && !drag_text(press, x, y)) {
        x = px;
        y = py;
    }
    const int point[2] = {x, y};
    dygrph_dy_set_text(id, body.c_str(), point, 1);
    succeed();
    return id;
}

int dymain_dy_edit_text(void *client, void (*proc)(void *client, int text_id))
{
    if (!usable())
        return 0;
    dymain_dy_show_message(DY_PROMPT_EDIT_TEXT.number);
    set_cursor(CURSOR_LINE);
    int x, y;
    std::string body;
    if (!released_at(x, y) || !pick_text(x, y, body))
        return fail();
    succeed();
    // Called after the prompt is cleared, with the picked text's id; with no procedure the result
    // is still 1.
    if (proc)
        proc(client, text_drag.id);
    return 1;
}

int dymain_dy_delete_text()
{
    if (!usable())
        return 0;
    dymain_dy_show_message(DY_PROMPT_DELETE_TEXT.number);
    set_cursor(CURSOR_LINE);
    int x, y;
    std::string body;
    if (!released_at(x, y) || !pick_text(x, y, body))
        return fail();
    // An empty body deletes the text.
    dygrph_dy_set_text(text_drag.id, "", nullptr, 1);
    return succeed();
}

void dymain_dy_set_point(int x, int y)
{
    if (!usable())
        return;
    GC gc = dymain_dy_graph_gc();
    Display *d = XtDisplay(dy.canvas);
    // A cross nine pixels wide and high, drawn with the graph GC as it stands.
    XDrawLine(d, XtWindow(dy.canvas), gc, x - 4, y, x + 4, y);
    XDrawLine(d, XtWindow(dy.canvas), gc, x, y - 4, x, y + 4);
}

void dymain_dy_set_line(XPoint start, XPoint end)
{
    if (!usable())
        return;
    XDrawLine(XtDisplay(dy.canvas), XtWindow(dy.canvas), dymain_dy_graph_gc(), start.x, start.y, end.x, end.y);
}
