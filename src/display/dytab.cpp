// The table view, table printing and the pipe target.

#include "dytab.h"

#include "dlmess.h"
#include "dozrow.h"
#include "dozvalue.h"
#include "dsmgr.h"
#include "dsput.h"
#include "dygrph.h"
#include "dymain.h"
#include "dymsgs.h"
#include "dyprt.h"
#include "qymgr.h"
#include "vxproc.h"
#include "vxsafefile.h"
#include "vxuserwrite.h"

#include <Xm/Xm.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <unistd.h>

namespace {

// How often the screen catches up with the lines arriving.
constexpr std::chrono::milliseconds CATCH_UP_EVERY{100};

// All state of the table view lives in the single instance `tb`: the line store built on first
// use, the font metrics and GC used by every draw, the window size, the line last drawn in the
// first row, and the counters that pace screen catch-ups and Stop polls while lines arrive.
struct Table {
    // Null until first_time runs; dytab_dy_output_line is installed as the print output only by
    // set_screen_output, which needs the store to exist.
    std::unique_ptr<DyLineStore> store;
    bool on = false;
    XFontStruct *font = nullptr;
    // True when the font came from XLoadQueryFont rather than from the resource font list.
    bool own_font = false;
    // Default to 1 so pixel arithmetic, and the division by line_height in scroll_to, still work
    // when no font could be had.
    int line_height = 1, char_width = 1, ascent = 0;
    GC gc = nullptr;
    int width = 0, height = 0;
    // Compared with the store's first()+top() to choose between copy scrolling and a full redraw.
    int64_t screen_top = 0;  // number of the line drawn in the first row
    // When set, the next expose, scroll or catch-up repaints the whole window instead of copying
    // what is on screen.
    bool redraw_all = false;
    // Lines between Stop polls and between catch-up checks; when interval_follows is set it tracks
    // the visible row count on every resize.
    int interval = 1;
    bool interval_follows = true;
    Widget stop_widget = nullptr;
    // Set by stop_proc, which runs from the events poll_stop dispatches; poll_stop returns it.
    volatile bool stop = false;
    int since_poll = 0;
    int since_catch_up = 0;
    // Reset to the clock's epoch so the next check catches up at once.
    std::chrono::steady_clock::time_point last_catch_up;
    // PRIMARY's text, built once per selection; drop_cache invalidates it whenever the selection
    // changes.
    std::string selection_cache;
    bool cache_valid = false;
} tb;

Display *dpy() { return XtDisplay(dymain_dy_canvas()); }
Window win() { return XtWindow(dymain_dy_canvas()); }
// Every drawing path checks this before making X calls, because the canvas may be absent or not
// yet realized.
bool drawable() { return dymain_dy_canvas() && XtIsRealized(dymain_dy_canvas()); }

// The first font of the table font list, else the server's "fixed".
XFontStruct *table_font()
{
    // Only the first entry of the list is read.
    XmFontList list = dymain_resources().text_font;
    if (list) {
        XmFontContext ctx;
        if (XmFontListInitFontContext(&ctx, list)) {
            XmFontListEntry entry = XmFontListNextEntry(ctx);
            XmFontListFreeFontContext(ctx);
            if (entry) {
                XmFontType type;
                XtPointer f = XmFontListEntryGetFont(entry, &type);
                if (f && type == XmFONT_IS_FONT)
                    return static_cast<XFontStruct *>(f);
                // For a font set, its first member font supplies the metrics; XFontsOfFontSet
                // returns the number of fonts.
                if (f && type == XmFONT_IS_FONTSET) {
                    XFontStruct **fonts;
                    char **names;
                    if (XFontsOfFontSet(static_cast<XFontSet>(f), &fonts, &names) > 0)
                        return fonts[0];
                }
            }
        }
    }
    // Set before the load, so it stays set even when XLoadQueryFont returns null and the font
    // stays unset.
    tb.own_font = true;
    return XLoadQueryFont(dpy(), "fixed");
}

// Creates the store sized by the buffer_size resource, takes the font and its metrics, and makes a
// GC with the canvas colours; the GC is made on the screen's root window, so the canvas window
// need not exist yet.
void first_time()
{
    tb.store = std::make_unique<DyLineStore>(dymain_resources().buffer_size);
    tb.font = table_font();
    if (tb.font) {
        // Rows are as tall as the font's tallest glyph, e.g. ascent 11 and descent 3 give 14
        // pixels per row.
        tb.line_height = std::max(1, tb.font->max_bounds.ascent + tb.font->max_bounds.descent);
        tb.char_width = std::max<int>(1, tb.font->max_bounds.width);
        tb.ascent = tb.font->max_bounds.ascent;
    }
    Pixel fg = 0, bg = 0;
    XtVaGetValues(dymain_dy_canvas(), XmNforeground, &fg, XmNbackground, &bg, nullptr);
    XGCValues v;
    v.foreground = fg;
    v.background = bg;
    unsigned long mask = GCForeground | GCBackground;
    if (tb.font) {
        v.font = tb.font->fid;
        mask |= GCFont;
    }
    tb.gc = XCreateGC(dpy(), RootWindowOfScreen(XtScreen(dymain_dy_canvas())), mask, &v);
    // The screen starts at the store's first line, which later catch-ups compare against.
    tb.screen_top = tb.store->first();
}

// Pixel x of column `chars` of `t`: XTextWidth over that many bytes (capped at the text length),
// minus the hidden columns; with no font, 5 chars at width 8 and column offset 2 give 40 - 16 =
// 24.
int text_x(const std::string &t, int chars)
{
    int px = tb.font ? XTextWidth(tb.font, t.c_str(), std::min<int>(chars, static_cast<int>(t.size())))
                     : chars * tb.char_width;
    return px - tb.store->column_offset() * tb.char_width;
}

// Baseline is the row top plus the ascent; x starts left of 0 by the hidden columns, so they fall
// off the left edge, and the image string paints its own background.
void draw_row(int row, const std::string &t)
{
    XDrawImageString(dpy(), win(), tb.gc, -tb.store->column_offset() * tb.char_width,
                     row * tb.line_height + tb.ascent, t.c_str(), static_cast<int>(t.size()));
}

// Draws the visible lines that meet `area` (null: all).
void draw_lines(const XRectangle *area)
{
    if (!drawable())
        return;
    const DyLineStore &s = *tb.store;
    // Rows are taken from the store's top index while their top edge is inside the window, so a
    // partly visible last row is drawn too.
    for (int row = 0; row * tb.line_height < tb.height; row++) {
        int index = s.top() + row;
        if (index >= s.count())
            break;
        // With an area, a row is skipped when its box (from the shifted x, the line's pixel width
        // and the row height) does not overlap it.
        if (area) {
            int x = -s.column_offset() * tb.char_width, y = row * tb.line_height;
            if (x >= area->x + area->width || x + s.width(index) <= area->x || y >= area->y + area->height ||
                y + tb.line_height <= area->y)
                continue;
        }
        draw_row(row, s.text(index));
    }
}

// Draws the stretch between two cells, highlighted or normal.
void draw_stretch(DyCell a, DyCell b, bool highlighted)
{
    if (!drawable())
        return;
    // Ordering the cells lets a drag in either direction draw the same stretch.
    DyCell from = std::min(a, b), to = std::max(a, b);
    const DyLineStore &s = *tb.store;
    Pixel fg = 0, bg = 0;
    XGCValues v;
    // The GC's colours are read so a highlight can swap them and the normal colours can be put
    // back afterwards.
    XGetGCValues(dpy(), tb.gc, GCForeground | GCBackground, &v);
    fg = v.foreground, bg = v.background;
    if (highlighted) {
        XSetForeground(dpy(), tb.gc, bg);
        XSetBackground(dpy(), tb.gc, fg);
    }
    // Cells hold absolute line numbers; drawing starts at the first visible one, which is first()
    // plus top().
    for (int64_t l = std::max(from.line, s.first() + s.top()); l <= to.line; l++) {
        int row = static_cast<int>(l - s.first()) - s.top();
        if (row >= s.rows() || l >= s.end())
            break;
        const std::string &t = s.text(static_cast<int>(l - s.first()));
        int c0 = l == from.line ? std::min<int>(from.column, static_cast<int>(t.size())) : 0;
        int c1 = l == to.line ? std::min<int>(to.column, static_cast<int>(t.size())) : static_cast<int>(t.size());
        if (c1 <= c0)
            continue;
        XDrawImageString(dpy(), win(), tb.gc, text_x(t, c0), row * tb.line_height + tb.ascent, t.c_str() + c0,
                         c1 - c0);
    }
    // Restored even when nothing was drawn, so later drawing uses the normal colours.
    XSetForeground(dpy(), tb.gc, fg);
    XSetBackground(dpy(), tb.gc, bg);
}

void show_selection()
{
    const auto &sel = tb.store->selection();
    // A drag in progress is always highlighted, while a finished selection is highlighted only
    // while this view owns PRIMARY.
    if ((sel.exists && sel.owns_primary) || sel.selecting)
        draw_stretch(sel.anchor, sel.end, true);
}

void redraw_all()
{
    if (!drawable())
        return;
    // Zero width and height clear to the window's edges; False sends no Expose events.
    XClearArea(dpy(), win(), 0, 0, 0, 0, False);
    draw_lines(nullptr);
    show_selection();
    // Records what the screen now shows, so later scrolls copy from the right place.
    tb.screen_top = tb.store->first() + tb.store->top();
    tb.redraw_all = false;
}

// Scrolls the window so that line index `top` is in the first row: the
// still visible part is copied, only the vacated strip is drawn.
void scroll_to(int top)
{
    // Called with a line index relative to the store; `n` is the number of rows the content moves,
    // positive when it moves up.
    DyLineStore &s = *tb.store;
    s.set_top(top);
    int64_t target = s.first() + s.top();
    int64_t n = target - tb.screen_top;
    if (!drawable() || n == 0)
        return;
    if (tb.redraw_all) {
        redraw_all();
        return;
    }
    // When the move is a full window or more, nothing on screen can be reused.
    int64_t dist = (n < 0 ? -n : n) * tb.line_height;
    if (dist >= tb.height) {
        redraw_all();
        return;
    }
    int d = static_cast<int>(dist);
    // E.g. n = 3 at 14 pixels per row: the window below y = 42 is copied up to y = 0, or, for n <
    // 0, the top part is copied down by 42.
    if (n > 0)
        XCopyArea(dpy(), win(), win(), tb.gc, 0, d, static_cast<unsigned>(tb.width),
                  static_cast<unsigned>(tb.height - d), 0, 0);
    else
        XCopyArea(dpy(), win(), win(), tb.gc, 0, 0, static_cast<unsigned>(tb.width),
                  static_cast<unsigned>(tb.height - d), 0, d);
    // Updated before the strip is drawn, which reads the store's new top.
    tb.screen_top = target;
    XRectangle strip;
    strip.x = 0;
    strip.width = static_cast<unsigned short>(std::min(tb.width, 65535));
    strip.y = static_cast<short>(n > 0 ? tb.height - d : 0);
    strip.height = static_cast<unsigned short>(n > 0 ? d : d);
    // The strip starts on the row boundary at or above the vacated edge: height 100, d 42 and row
    // height 14 give row 4, so y = 56 and height 44.
    if (n > 0) {
        // The partly covered last row is drawn again as well.
        int row0 = (tb.height - d) / tb.line_height;
        strip.y = static_cast<short>(row0 * tb.line_height);
        strip.height = static_cast<unsigned short>(tb.height - row0 * tb.line_height);
    }
    XClearArea(dpy(), win(), strip.x, strip.y, strip.width, strip.height, False);
    // The clip keeps the redrawn text and the selection highlight inside the strip; it is removed
    // afterwards so later draws are not cut.
    XSetClipRectangles(dpy(), tb.gc, 0, 0, &strip, 1, Unsorted);
    draw_lines(&strip);
    show_selection();
    XSetClipMask(dpy(), tb.gc, None);
}

void scroll_columns(int offset)
{
    DyLineStore &s = *tb.store;
    int was = s.column_offset();
    // The store returns how many columns the view moved.
    int n = s.set_column_offset(offset) ;
    (void)was;
    if (!drawable() || n == 0)
        return;
    int dist = (n < 0 ? -n : n) * tb.char_width;
    if (dist >= tb.width) {
        redraw_all();
        return;
    }
    XRectangle strip;
    strip.y = 0;
    strip.height = static_cast<unsigned short>(std::min(tb.height, 65535));
    strip.width = static_cast<unsigned short>(dist);
    // Moving right by 2 columns at 8 pixels in a 400-pixel window copies x 16-400 to x 0 and
    // redraws the 16-pixel strip at x 384; moving left copies the other way and redraws at x 0.
    if (n > 0) {
        XCopyArea(dpy(), win(), win(), tb.gc, dist, 0, static_cast<unsigned>(tb.width - dist),
                  static_cast<unsigned>(tb.height), 0, 0);
        strip.x = static_cast<short>(tb.width - dist);
    } else {
        XCopyArea(dpy(), win(), win(), tb.gc, 0, 0, static_cast<unsigned>(tb.width - dist),
                  static_cast<unsigned>(tb.height), dist, 0);
        strip.x = 0;
    }
    XClearArea(dpy(), win(), strip.x, strip.y, strip.width, strip.height, False);
    XSetClipRectangles(dpy(), tb.gc, 0, 0, &strip, 1, Unsorted);
    draw_lines(&strip);
    show_selection();
    XSetClipMask(dpy(), tb.gc, None);
}

// The bars are set only when one of their values changed (a full store
// scrolling at its end leaves them alone).
int bar_values[2][3] = {{-1, -1, -1}, {-1, -1, -1}};

void set_bar(int bar, int maximum, int slider, int value)
{
    // Bar 2 is the horizontal bar; any other number uses the vertical row.
    int *now = bar_values[bar == 2 ? 1 : 0];
    if (now[0] == maximum && now[1] == slider && now[2] == value)
        return;
    now[0] = maximum, now[1] = slider, now[2] = value;
    dymain_dy_set_scrollbar(bar, maximum, slider, value);
}

void update_bars(bool force)
{
    const DyLineStore &s = *tb.store;
    // A maximum of -1 can never match, so both bars are pushed.
    if (force)
        bar_values[0][0] = bar_values[1][0] = -1;
    // The maximum is at least the slider size, so a store with fewer lines than rows still gives a
    // valid bar; the value is the store's top index.
    set_bar(1, std::max(s.rows(), s.count()), s.rows(), s.top());
    set_bar(2, std::max(s.columns(), s.widest()), s.columns(), s.column_offset());
}

void reset_bars()
{
    // Called after a resize and when table mode turns on; the bars are pushed even when their
    // values look unchanged.
    tb.store->pull_back();
    update_bars(true);
}

void set_window_size()
{
    int w = 0, h = 0;
    dymain_dy_get_canvas_size(&w, &h);
    tb.width = w, tb.height = h;
    // The store derives rows() and columns() from these pixel sizes and metrics.
    tb.store->set_window(w, h, tb.line_height, tb.char_width);
    int lines = dymain_resources().check_stop_lines;
    // A check_stop_lines below 1 makes the Stop interval equal the visible row count.
    tb.interval_follows = lines < 1;
    tb.interval = tb.interval_follows ? tb.store->rows() : lines;
}

void set_screen_output()
{
    // Table output goes to dytab_dy_output_line with the visible column count as page width;
    // DY_RESIZE also updates that width through dyprt_dy_set_page_width.
    dyprt_dy_set_output(dytab_dy_output_line, -1, tb.store->columns(), 3, 30,
                        dymain_resources().arrays_in_columns ? 1 : 0);
}

// Polls the Stop button's window: every `interval` lines, or at once when
// forced.  Without a stop widget it never stops.
bool poll_stop(bool force)
{
    if (!tb.stop_widget || !XtIsRealized(tb.stop_widget))
        return false;
    // Between polls the last known stop state is returned, so a check costs nothing until every
    // `interval`-th call, e.g. the 40th and 80th with an interval of 40.
    tb.since_poll++;
    if (!force && tb.since_poll % std::max(1, tb.interval) != 0)
        return tb.stop;
    Display *d = XtDisplay(tb.stop_widget);
    // XSync brings in the events still pending at the server, so a recent press on Stop is seen.
    XSync(d, False);
    Window w = XtWindow(tb.stop_widget);
    XEvent ev;
    // Only the Stop widget's window events are dispatched; other input stays queued.
    while (XCheckWindowEvent(d, w, ~0L, &ev))
        XtDispatchEvent(&ev);
    tb.since_poll = 0;
    return tb.stop;
}

void stop_proc()
{
    tb.stop = true;
    // Unregisters itself, so one press is handled once.
    if (dy_hooks.set_stop_proc)
        dy_hooks.set_stop_proc(nullptr);
}

void disown()
{
    auto &sel = tb.store->selection();
    // Gives PRIMARY up only while it is held; the flag is cleared either way.
    if (sel.owns_primary && dymain_dy_canvas())
        XtDisownSelection(dymain_dy_canvas(), XA_PRIMARY, CurrentTime);
    sel.owns_primary = false;
}

void drop_cache()
{
    tb.selection_cache.clear();
    tb.cache_valid = false;
}

// PRIMARY's text in the form a requestor asks for: the locale's bytes
// (STRING in a single-byte locale, where they are what the view shows),
// else converted by Xlib from the locale's encoding; empty when the
// conversion is not possible.
bool selection_as(Display *d, Atom target, const std::string &text, Atom *type, std::string &out, int *format)
{
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False), compound = XInternAtom(d, "COMPOUND_TEXT", False),
               text_atom = XInternAtom(d, "TEXT", False);
    *format = 8;
    // In a single-byte locale, STRING gets the stored bytes unchanged.
    if (target == XA_STRING && MB_CUR_MAX == 1) {
        *type = XA_STRING;
        out = text;
        return true;
    }
    XICCEncodingStyle style;
    // Each accepted target maps to an Xlib encoding style; any other target is refused.
    if (target == XA_STRING)
        style = XStringStyle;
    else if (target == utf8)
        style = XUTF8StringStyle;
    else if (target == compound)
        style = XCompoundTextStyle;
    else if (target == text_atom)
        style = XStdICCTextStyle;
    else
        return false;
    // The copy gives the list a writable pointer.
    std::string copy = text;
    char *list[] = {copy.data()};
    XTextProperty prop{};
    // When Xlib cannot convert, UTF8_STRING and STRING still receive the raw bytes, while
    // COMPOUND_TEXT and TEXT are refused.
    if (XmbTextListToTextProperty(d, list, 1, style, &prop) < Success || !prop.value) {
        // The view's bytes are the text in a locale Xlib cannot convert.
        if (target != utf8 && target != XA_STRING)
            return false;
        *type = target;
        out = text;
        return true;
    }
    *type = prop.encoding;
    out.assign(reinterpret_cast<const char *>(prop.value), prop.nitems);
    // The property value is allocated by Xlib and freed once copied.
    XFree(prop.value);
    return true;
}

Boolean convert_selection(Widget w, Atom *selection, Atom *target, Atom *type, XtPointer *value,
                          unsigned long *length, int *format)
{
    // Only PRIMARY with a finished selection is served.
    if (*selection != XA_PRIMARY || !tb.store || !tb.store->selection().exists)
        return False;
    Display *d = XtDisplay(w);
    // TARGETS is answered with the five atoms in 32-bit format; with no done proc given to
    // XtOwnSelection, the Intrinsics free this XtMalloc memory.
    if (*target == XInternAtom(d, "TARGETS", False)) {
        const Atom offered[] = {XInternAtom(d, "TARGETS", False), XInternAtom(d, "UTF8_STRING", False), XA_STRING,
                                XInternAtom(d, "COMPOUND_TEXT", False), XInternAtom(d, "TEXT", False)};
        auto *list = reinterpret_cast<Atom *>(XtMalloc(sizeof offered));
        memcpy(list, offered, sizeof offered);
        *value = list;
        *length = XtNumber(offered);
        *format = 32;
        *type = XA_ATOM;
        return True;
    }
    // The text is built once per selection and shared by every later target request until
    // drop_cache.
    if (!tb.cache_valid) {
        tb.selection_cache = tb.store->selection_text();
        tb.cache_valid = true;
    }
    std::string out;
    if (!selection_as(d, *target, tb.selection_cache, type, out, format))
        return False;
    // The copy keeps a terminating NUL, which the reported length leaves out.
    char *copy = XtMalloc(static_cast<Cardinal>(out.size() + 1));
    memcpy(copy, out.c_str(), out.size() + 1);
    *value = copy;
    *length = out.size();
    return True;
}

// Called by Xt when another client takes PRIMARY; the selection stays but loses its highlight,
// matching show_selection.
void lose_selection(Widget, Atom *)
{
    if (!tb.store)
        return;
    auto &sel = tb.store->selection();
    if (sel.exists)
        draw_stretch(sel.anchor, sel.end, false);
    sel.owns_primary = false;
}

void own(Time t)
{
    auto &sel = tb.store->selection();
    // Ownership is taken with the event's time; if refused, the selection stays but is shown
    // unhighlighted.
    sel.owns_primary = XtOwnSelection(dymain_dy_canvas(), XA_PRIMARY, t, convert_selection, lose_selection,
                                      nullptr) == True;
    if (!sel.owns_primary)
        draw_stretch(sel.anchor, sel.end, false);
}

// Cancels only a drag in progress; it runs for every output line and on resize, so a drag never
// spans those changes.
void abandon_drag()
{
    auto &sel = tb.store->selection();
    if (!sel.selecting)
        return;
    draw_stretch(sel.anchor, sel.end, false);
    sel.selecting = false;
    sel.exists = false;
    sel.start_pending = false;
}

// Maps pointer pixels to a cell through the store, using the current metrics.
DyCell cell(const DySelectData *d) { return tb.store->cell_at(d->x, d->y, tb.line_height, tb.char_width); }

void extend_to(DyCell p)
{
    auto &sel = tb.store->selection();
    // The old stretch is erased before the new one is highlighted; direction is -1, 0 or 1 for the
    // end before, on or after the anchor.
    draw_stretch(sel.anchor, sel.end, false);
    sel.end = p;
    sel.direction = p < sel.anchor ? -1 : p == sel.anchor ? 0 : 1;
    draw_stretch(sel.anchor, sel.end, true);
}

void format_pending_datasets()
{
    // When VX_NO_TOGGLE_PRINT is set, nothing pending is printed on enabling.
    if (getenv("VX_NO_TOGGLE_PRINT"))
        return;
    tb.last_catch_up = {};
    int current = dsmgr_ds_current();
    bool go_on = true;
    // Earlier datasets with a tinfo list that were not yet printed are printed in order; a result
    // other than 1 (as when Stop was pressed) ends the loop, and the dataset that stopped is still
    // marked printed.
    for (int i = 0; go_on && i < current; i++) {
        if (dscol_ds_get_tinfo_list(i) && !dsmgr_ds_printed(i)) {
            go_on = dyprt_dy_print_dataset(i) == 1;
            dsmgr_ds_set_printed(i);
        }
    }
    // The current dataset is printed only when nothing stopped before it.
    if (go_on && dsmgr_ds_current_exists() && !dsmgr_ds_printed(current)) {
        dyprt_dy_print_dataset(current);
        dsmgr_ds_set_printed(current);
    }
    dytab_dy_catch_up();
}

// Prints the current dataset to the screen with Stop enabled, then restores the caller's mode; the
// output mode is set again first because printing may have redirected it.
void new_data()
{
    set_screen_output();
    tb.last_catch_up = {};  // the first screenful shows at once
    // The mode is saved here and restored at the end.
    int mode = dy_hooks.get_mode ? dy_hooks.get_mode() : 0;
    if (dy_hooks.set_mode)
        dy_hooks.set_mode(2);
    tb.stop = false;
    // A forced poll before printing also resets the poll counter.
    poll_stop(true);
    if (dy_hooks.set_stop_proc)
        dy_hooks.set_stop_proc(stop_proc);
    int current = dsmgr_ds_current();
    if (dsmgr_ds_current_exists()) {
        dyprt_dy_print_dataset(current);
        dsmgr_ds_set_printed(current);
    }
    dytab_dy_catch_up();
    // A last forced poll reads any Stop press made during the final lines.
    poll_stop(true);
    if (dy_hooks.set_stop_proc)
        dy_hooks.set_stop_proc(nullptr);
    if (dy_hooks.enable_stop)
        dy_hooks.enable_stop(0);
    if (dy_hooks.set_mode)
        dy_hooks.set_mode(mode);
}

void action_handler(Widget, int action, void *data)
{
    DyLineStore &s = *tb.store;
    auto &sel = s.selection();
    switch (action) {
    // DY_EXPOSE redraws just the exposed rectangle, unless the screen is out of step with the
    // store.
    case DY_EXPOSE: {
        auto *r = static_cast<DyRectData *>(data);
        XRectangle area{static_cast<short>(r->x), static_cast<short>(r->y), static_cast<unsigned short>(r->width),
                        static_cast<unsigned short>(r->height)};
        if (!drawable())
            return;
        // When the store scrolled without the screen following, or a full redraw is flagged, the
        // whole window is repainted instead.
        if (tb.redraw_all || tb.screen_top != s.first() + s.top()) {
            redraw_all();
            return;
        }
        XSetClipRectangles(dpy(), tb.gc, 0, 0, &area, 1, Unsorted);
        draw_lines(&area);
        show_selection();
        XSetClipMask(dpy(), tb.gc, None);
        break;
    }
    case DY_RESIZE:
        // Sizes come first since the page width, bars and redraw all use the new rows and columns.
        set_window_size();
        dyprt_dy_set_page_width(s.columns());
        reset_bars();
        abandon_drag();
        redraw_all();
        break;
    case DY_NEW_DATA: new_data(); break;
    case DY_SCROLL: {
        auto *d = static_cast<DyScrollData *>(data);
        // Recording the user's value lets set_bar skip pushing that same value back.
        bar_values[d->bar == 2 ? 1 : 0][2] = d->value;  // where the user left the bar
        if (d->bar == 1)
            scroll_to(d->value);
        else
            scroll_columns(d->value);
        break;
    }
    // A press only notes its cell; a selection starts on the first motion to a different cell.
    case DY_START_SELECT:
        sel.press = cell(static_cast<DySelectData *>(data));
        sel.start_pending = true;
        break;
    case DY_DRAG_SELECT: {
        DyCell p = cell(static_cast<DySelectData *>(data));
        // The first motion off the pressed cell replaces any existing selection with a new drag
        // from the pressed cell.
        if (sel.start_pending && !sel.selecting) {
            if (p == sel.press)
                break;
            if (sel.exists) {
                draw_stretch(sel.anchor, sel.end, false);
                sel.exists = false;
                drop_cache();
            }
            sel.anchor = sel.press;
            sel.end = p;
            // The cells differ here, so direction is only -1 or 1.
            sel.direction = p < sel.anchor ? -1 : 1;
            sel.selecting = true;
            draw_stretch(sel.anchor, sel.end, true);
        } else if (sel.selecting) {
            extend_to(p);
        }
        break;
    }
    case DY_END_SELECT: {
        // A click without a drag leaves the existing selection as it was.
        sel.start_pending = false;
        if (sel.selecting) {
            sel.selecting = false;
            sel.exists = true;
            drop_cache();
            // The finished drag becomes the selection and claims PRIMARY with the release time.
            own(static_cast<DySelectData *>(data)->time);
        }
        show_selection();
        break;
    }
    case DY_ADJUST_SELECT: {
        if (!sel.exists)
            break;
        DyCell p = cell(static_cast<DySelectData *>(data));
        sel.selecting = true;
        DyCell from, to;
        s.ordered(from, to);
        DyCell mid = s.midpoint(from, to);
        // The end nearer the point moves; the other becomes the anchor.
        bool anchor_side = sel.anchor <= sel.end ? p < mid : !(p < mid);
        if (anchor_side)
            std::swap(sel.anchor, sel.end);
        drop_cache();
        extend_to(p);
        sel.exists = true;
        break;
    }
    case DY_RESELECT:
        // Reclaims PRIMARY for a selection that still exists, e.g. after another client took it.
        if (sel.exists) {
            own(static_cast<DySelectData *>(data)->time);
            show_selection();
        }
        break;
    // Unknown actions are reported on stderr and otherwise ignored.
    default: fputs(vx_msgf(dymain_catd, DY_UNEXPECTED_TABLE_ACTION).c_str(), stderr); break;
    }
}

}  // namespace

// Returns 1 to go on printing and 0 once Stop was pressed; a null text is ignored on screen and
// counts as going on.
int dytab_dy_output_line(const char *text, int length)
{
    if (!text)
        return 1;
    DyLineStore &s = *tb.store;
    // A negative length gives an empty line.
    const std::string_view line(text, static_cast<size_t>(std::max(0, length)));
    // Each line's pixel width is passed to the store so it can track the widest line for the
    // horizontal bar.
    int32_t px = tb.font ? XTextWidth(tb.font, line.data(), static_cast<int>(line.size()))
                         : static_cast<int32_t>(line.size()) * tb.char_width;
    int widest = s.widest();
    s.add(line, px);
    // When adding pushed out a line holding the selection, the selection is given up, dropped from
    // the store and its cache, and the next catch-up repaints the whole window.
    if (s.selection_lost_line()) {
        disown();
        s.drop_selection();
        drop_cache();
        tb.redraw_all = true;
    }
    abandon_drag();
    // The horizontal bar changes only when the widest line changed.
    if (s.widest() != widest)
        set_bar(2, std::max(s.columns(), s.widest()), s.columns(), s.column_offset());
    // While lines pour in, the screen follows them a few times a second;
    // the last screen is drawn when the dataset is done.
    if (++tb.since_catch_up >= std::max(1, tb.interval)) {
        tb.since_catch_up = 0;
        if (std::chrono::steady_clock::now() - tb.last_catch_up >= CATCH_UP_EVERY)
            dytab_dy_catch_up();
    }
    return poll_stop(false) ? 0 : 1;
}

// Brings the screen to the end of the store, scrolling when the top moved, and restarts the
// pacing; the bars, the flush and the dytab_screen_shown hook follow.
void dytab_dy_catch_up()
{
    if (!tb.store)
        return;
    tb.since_catch_up = 0;
    tb.last_catch_up = std::chrono::steady_clock::now();
    DyLineStore &s = *tb.store;
    int64_t shown_end = tb.screen_top + s.rows();
    // tail_top is the top index that shows the store's last lines.
    int top = s.tail_top();
    // When the screen's first line differs from that top, or a full redraw is pending, it scrolls;
    // a flagged full redraw is done after the scroll.
    if (s.first() + top != tb.screen_top || tb.redraw_all) {
        scroll_to(top);
        if (tb.redraw_all)
            redraw_all();
    } else if (drawable()) {
        // No scroll: the new lines below the last drawn one.
        (void)shown_end;
        // With the top unchanged, the whole visible area is drawn again, letting the image strings
        // paint over the old rows.
        XRectangle strip{0, 0, static_cast<unsigned short>(std::min(tb.width, 65535)),
                         static_cast<unsigned short>(std::min(tb.height, 65535))};
        draw_lines(&strip);
        show_selection();
    }
    update_bars(false);
    // The flush makes lines appear while no events are being processed.
    if (drawable())
        XFlush(dpy());
    if (dytab_screen_shown)
        dytab_screen_shown();
}

void dytab_dy_enable_table_mode(int on)
{
    // Turning off removes the handler, the mask and the scrollbars and clears the canvas; the
    // store and its lines are kept.
    if (!on) {
        tb.on = false;
        dymain_dy_set_action_handler(nullptr);
        dymain_dy_set_action_mask(0);
        dymain_dy_enable_scrollbars(0);
        if (drawable())
            XClearArea(dpy(), win(), 0, 0, 0, 0, False);
        return;
    }
    if (!dymain_dy_canvas())
        return;
    // The store, font and GC are made only once, the first time table mode turns on.
    if (!tb.store)
        first_time();
    set_window_size();
    tb.on = true;
    dymain_dy_set_action_handler(action_handler);
    dymain_dy_set_action_mask(DY_TABLE_MASK);
    set_screen_output();
    dymain_dy_enable_scrollbars(1);
    reset_bars();
    tb.redraw_all = true;
    // Clearing with exposures makes the server send Expose events, which redraw the whole window
    // because redraw_all is set.
    if (drawable())
        XClearArea(dpy(), win(), 0, 0, 0, 0, True);
    // Datasets not yet printed to the screen are printed now.
    format_pending_datasets();
}

void dytab_dy_clear_table(int reset)
{
    if (!tb.store)
        return;
    // The selection goes before the lines it refers to.
    disown();
    tb.store->drop_selection();
    tb.store->selection().start_pending = false;
    drop_cache();
    tb.store->clear();
    tb.screen_top = tb.store->first();
    // With reset, both bars go to an empty store and the window is cleared; without it the bars
    // and the screen are left as they are.
    if (reset) {
        set_bar(1, tb.store->rows(), tb.store->rows(), 0);
        set_bar(2, tb.store->columns(), tb.store->columns(), 0);
        if (drawable())
            XClearArea(dpy(), win(), 0, 0, 0, 0, False);
    }
}

void dytab_dy_set_stop_widget(Widget w) { tb.stop_widget = w; }

const DyLineStore *dytab_store() { return tb.store.get(); }

void dytab_metrics(int *line_height, int *char_width)
{
    if (line_height)
        *line_height = tb.line_height;
    if (char_width)
        *char_width = tb.char_width;
}

// Called after every catch-up when set.
void (*dytab_screen_shown)() = nullptr;

// ---- printing ------------------------------------------------------------------------

namespace {

FILE *print_file = nullptr;

int print_line(const char *text, int length)
{
    // With no open file, printing is told to stop.
    if (!print_file)
        return 0;
    // A null text is a page break, written as a form feed.
    if (!text)
        return fputc('\f', print_file) == EOF ? 0 : 1;
    fwrite(text, 1, static_cast<size_t>(length), print_file);
    // The result reflects only the newline write.
    return fputc('\n', print_file) == EOF ? 0 : 1;
}

Widget error_parent() { return dy_hooks.query_shell; }

// The e-mail command with INFILE naming the file.
void run_with_infile(const char *command, const char *file)
{
    // An empty or null command does nothing.
    if (!command || !*command)
        return;
    // A registered hook runs the command in place of the shell below.
    if (dy_hooks.run_with_infile) {
        dy_hooks.run_with_infile(command, file);
        return;
    }
    const char *path, *name;
    enquire_shell(&path, &name);
    char **env = nullptr;
    // The command runs through /bin/sh with a copy of the environment that adds INFILE.
    copy_env(environ, &env);
    std::string pair = std::string("INFILE=") + file;
    set_env(&env, pair.c_str());
    do_shell_escape_env("/bin/sh", "sh", command, env);
    free_env(env);
}

// The box of a table file that cannot be written, naming the cause as the
// graph's print does: no name, a folder missing or not to be written (when
// `opening`: before anything was written), else what stood in its way, the
// new file beside it (`beside`) replaced, or the system's reason, in the
// file policy's words.
void show_table_not_written(VxUserFileResult r, int why, const std::string &file, const VxUserFile &f,
                            const std::string &beside, bool opening)
{
    const Widget parent = error_parent();
    // A failure with an empty file name is reported as a missing name.
    if (r == VxUserFileResult::FAILED && file.empty()) {
        dlmess_dialog_show_error(parent, dymain_catd, DY_TABLE_NO_FILE_NAME);
        return;
    }
    if (r == VxUserFileResult::FAILED && opening) {
        const std::string cause = strerror(why ? why : EIO);
        struct stat st {};
        const size_t slash = file.rfind('/');
        const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
        // When the file exists or the error points at the path itself, opening failed; otherwise,
        // when the folder is missing, that is reported; else the folder is reported as not
        // writable, with the system's reason.
        if (lstat(file.c_str(), &st) == 0 || why == ENOTDIR || why == EISDIR)
            dlmess_dialog_show_error(parent, dymain_catd, DY_TABLE_OPEN_FAILED, file.c_str(), cause.c_str());
        else if (stat(dir.c_str(), &st) != 0 && errno == ENOENT)
            dlmess_dialog_show_error(parent, dymain_catd, DY_TABLE_NO_DIRECTORY, file.c_str(), dir.c_str());
        else
            dlmess_dialog_show_error(parent, dymain_catd, DY_TABLE_DIRECTORY_NOT_WRITABLE, file.c_str(), dir.c_str(),
                                     cause.c_str());
        return;
    }
    // Any other result is worded by the file policy from the result, the error and the file beside
    // it.
    const VxUserWrite w = vx_user_write_of(r, why, file, f, beside);
    dlmess_dialog_show_error(parent, dymain_catd, DY_TABLE_NOT_WRITTEN, file.c_str(),
                             vx_user_write_why(dymain_catd, w).c_str());
}

}  // namespace

int dytab_dy_print_table(int report)
{
    // The caller's mode is saved and restored before returning.
    int mode = dy_hooks.get_mode ? dy_hooks.get_mode() : 0;
    if (dy_hooks.set_mode)
        dy_hooks.set_mode(2);
    const DyResources &r = dymain_resources();
    // Page length 60 and width 78 are used when the resources are not positive.
    dyprt_dy_set_output(print_line, r.page_length > 0 ? r.page_length : 60, r.page_width > 0 ? r.page_width : 78,
                        0, -1, r.arrays_in_columns ? 1 : 0);
    DyPrintSettings ps = dy_hooks.print_settings ? dy_hooks.print_settings() : DyPrintSettings{};
    // tableoutput 1 writes a file, 2 writes a file then mails it, any other value pipes to the
    // printer command chosen by tableformat.
    bool mail = ps.tableoutput == 2;
    bool to_file = ps.tableoutput == 1 || ps.tableoutput == 2;
    std::string file = ps.tablefile ? ps.tablefile : "";
    std::string command = dymain_dy_default_printer_commands(ps.tableformat == 1 ? 1 : 0);
    int result = 1;
    // A file is written as every file the user names is: whole into a new
    // file first, written through its descriptor, then put in place
    // keeping the mode, owner, group, links and attributes of the file
    // already there, never through another's link.
    VxUserFile out;
    if (to_file) {
        const VxUserFileResult begun = vx_user_file_begin(file, &out);
        const int why = errno;
        // The stream gets a close-on-exec duplicate at 3 or above, so fclose does not close out's
        // own descriptor.
        const int fd = begun == VxUserFileResult::WRITTEN ? fcntl(out.fd, F_DUPFD_CLOEXEC, 3) : -1;
        print_file = fd >= 0 ? fdopen(fd, "w") : nullptr;
        if (!print_file) {
            if (fd >= 0)
                close(fd);
            // If begin succeeded but the stream could not be made, it is reported as FAILED with
            // the current errno; otherwise begin's result and the errno saved right after it.
            if (report)
                show_table_not_written(begun == VxUserFileResult::WRITTEN ? VxUserFileResult::FAILED : begun,
                                       begun == VxUserFileResult::WRITTEN ? errno : why, file, out, "", true);
            vx_user_file_abandon(out);
            result = 0;
        }
    } else {
        print_file = dspipe_ds_open_pipe(command.c_str(), "a");
        if (!print_file) {
            if (report)
                dlmess_dialog_show_error(error_parent(), dymain_catd, DY_PRINT_OPEN_FAILED, command.c_str());
            result = 0;
        }
    }
    // Unlike format_pending_datasets, every earlier dataset with a tinfo list is printed, printed
    // before or not, then the current one.
    if (print_file) {
        int current = dsmgr_ds_current();
        bool go_on = true;
        for (int i = 0; go_on && i < current; i++)
            if (dscol_ds_get_tinfo_list(i))
                go_on = dyprt_dy_print_dataset(i) == 1;
        if (go_on && dsmgr_ds_current_exists())
            dyprt_dy_print_dataset(current);
        if (to_file) {
            // errno is cleared so a failure that sets none is reported as EIO.
            errno = 0;
            const bool flushed = fflush(print_file) == 0 && !ferror(print_file);
            int why = errno ? errno : EIO;
            // The file counts as closed only when the flush also succeeded.
            const bool closed = fclose(print_file) == 0 && flushed;
            VxUserFileResult r = VxUserFileResult::FAILED;
            // The temporary's name is kept before commit or abandon can change `out`.
            const std::string beside = out.temp;
            if (closed) {
                r = vx_user_file_commit(out);
                why = errno;
            } else {
                vx_user_file_abandon(out);
            }
            if (r != VxUserFileResult::WRITTEN) {
                if (report)
                    show_table_not_written(r, why, file, out, beside, false);
                result = 0;
            }
        } else if (!dspipe_ds_close_pipe(print_file)) {
            if (report)
                dlmess_dialog_show_error(error_parent(), dymain_catd, DY_PRINT_CLOSE_FAILED, command.c_str());
            result = 0;
        }
        print_file = nullptr;
    }
    // Output goes back to the screen when the view exists, else to no output.
    if (tb.store)
        set_screen_output();
    else
        dyprt_dy_set_output(nullptr, -1, 78, 3, 30, 0);
    if (dy_hooks.set_mode)
        dy_hooks.set_mode(mode);
    // Mail is sent only after the file was written, with INFILE naming it.
    if (mail && result)
        run_with_infile(ps.mail_command, file.c_str());
    return result;
}

// ---- the pipe target --------------------------------------------------------------------

namespace {

FILE *pipe_target = nullptr;

void write_element(const DozColDesc &c, const void *value)
{
    // Each value is formatted by dsprint with the column's width, precision and type, then
    // followed by a space.
    fputs(dsprint_ds_sprint(value, c.width, c.precision, c.type), pipe_target);
    fputc(' ', pipe_target);
}

void pipe_row_writer(int event, int rows, int, DozReader &buffer)
{
    // An OK event only clears the buffer.
    if (event == QY_EVENT_OK) {
        clear_buffer(buffer);
        return;
    }
    if (!buffer.buffhandle || !pipe_target)
        return;
    if (empty_buffer(buffer))
        return;
    int had_table = 0;
    if (prepare_buffer(buffer, &had_table) != 0)
        return;
    std::vector<DozColDesc> cols = tinfo_table(buffer);
    // A trailing DOZ_T_END entry is not a column and is dropped.
    if (!cols.empty() && cols.back().type == DOZ_T_END)
        cols.pop_back();
    for (int r = 0; r < rows; r++) {
        for (const DozColDesc &c : cols) {
            int count = 0;
            const void *v = extract(buffer, c, &count);
            // An overrun ends the batch mid-row, with no newline or flush.
            if (extract_overrun(buffer))
                return;
            // A count of 0 means a single value; otherwise `count` elements, each
            // dsprint_ds_sizeof bytes apart.
            if (c.count == 0) {
                write_element(c, v);
                continue;
            }
            int size1 = dsprint_ds_sizeof(c.type, c.width);
            for (int m = 0; v && m < count; m++)
                write_element(c, static_cast<const unsigned char *>(v) + static_cast<size_t>(m) * size1);
        }
        // Each row ends with a newline and the reader is aligned for the next row.
        fputc('\n', pipe_target);
        align_row(buffer);
    }
    fflush(pipe_target);
}

}  // namespace

int dytab_dy_prepare_pipe_target(const char *command)
{
    // A non-empty command replaces the pipe; an empty one keeps the current pipe; either way the
    // row writer is installed.
    if (command) {
        if (*command) {
            if (pipe_target)
                dspipe_ds_close_pipe(pipe_target);
            pipe_target = dspipe_ds_open_pipe(command, "a");
            if (!pipe_target) {
                dlmess_dialog_show_error(error_parent(), dymain_catd, DY_PIPE_OPEN_FAILED, command);
                return 0;
            }
        }
        qymgr_qy_set_override_handler(pipe_row_writer);
        return 1;
    }
    // A null command closes the pipe, reporting a failed close.
    if (pipe_target && !dspipe_ds_close_pipe(pipe_target))
        dlmess_dialog_show_error(error_parent(), dymain_catd, DY_PIPE_CLOSE_FAILED);
    pipe_target = nullptr;
    return 1;
}

// ---- a new view ----------------------------------------------------------------------------

void mngraph_mn_new_view(int ask, int fresh_graph)
{
    // With `ask`, a declined confirmation leaves everything as it is.
    if (ask && dy_hooks.confirm_new_view && !dy_hooks.confirm_new_view())
        return;
    dsmgr_ds_clear();
    // Bars and screen are reset only when table mode is on, and the graph only when graph mode is
    // on.
    dytab_dy_clear_table(tb.on ? 1 : 0);
    dygrph_dy_clear_graph(dygrph_dy_graph_mode() ? 1 : 0, fresh_graph);
    if (dy_hooks.view_renewed)
        dy_hooks.view_renewed();
}
