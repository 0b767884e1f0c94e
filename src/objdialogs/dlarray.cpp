// The array viewer and editor (dialog 21).  The arithmetic is dlarraycalc's;
// here are the widgets, the drawing and the input.

#include "dlarray.h"

#include "dlarraycalc.h"
#include "dlkit.h"
#include "vxmsg.h"

// Each entry of dlarray_msgs.def becomes a constexpr VxMsg holding its set, number and fallback
// text, with the macro's remaining arguments as VxMsg's template arguments; the macro is undefined
// right after so it cannot leak into later includes.
#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "dlarray_msgs.def"
#undef VXMSG

#include <Xm/ArrowB.h>
#include <Xm/DrawingA.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushB.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int ID = DL_ARRAY;
constexpr int HELP_ID = 288;

// The dialog's whole state lives in the one instance s, which every callback reads and writes.
// create_dialog resets it. The element under the cursor is page*DLA_PAGE+position. stride is the
// number of pages and also the overview's sampling step. minimum and maximum are the y range from
// dla_range, and have stays false until setval_dialog has given an array, which keeps drawing and
// input idle.
struct State {
    DialogRecord *rec = nullptr;
    Widget overview = nullptr, window = nullptr, all = nullptr, scale = nullptr, value = nullptr, set = nullptr;
    Widget name_l = nullptr, maxlen_l = nullptr, actlen_l = nullptr;
    DlArrayValue array{};
    bool have = false;
    bool view_only = false;
    double minimum = 0, maximum = 1;
    int page = 0, position = 0, stride = 1;
    GC overview_gc = nullptr, window_gc = nullptr, cursor_gc = nullptr;
} s;

// Zero-based index of the cursor element; it can lie between length and maximum_length, because
// dla_clip bounds it by maximum_length.
int index_now() { return s.page * DLA_PAGE + s.position; }

// Creates the three GCs once, from the colours of the first realised area passed in, and both
// areas then share them. The cursor GC XORs with fg^bg, so drawing it over the background gives
// the foreground, and drawing the same line again restores what was there.
void make_gcs(Widget w)
{
    // An unrealised widget has no window to create a GC on, so creation waits until the next call
    // on a realised one.
    if (s.overview_gc || !XtIsRealized(w))
        return;
    Display *d = XtDisplay(w);
    Pixel fg = 0, bg = 0;
    XtVaGetValues(w, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    XGCValues v{};
    v.foreground = fg;
    v.background = bg;
    s.overview_gc = XCreateGC(d, XtWindow(w), GCForeground | GCBackground, &v);
    s.window_gc = XCreateGC(d, XtWindow(w), GCForeground | GCBackground, &v);
    v.function = GXxor;
    v.foreground = fg ^ bg;
    s.cursor_gc = XCreateGC(d, XtWindow(w), GCForeground | GCBackground | GCFunction, &v);
}

// XDrawLines needs at least two points, so a single point is drawn with XDrawPoint, and an empty
// list draws nothing.
void draw_points(Widget area, GC gc, const std::vector<DlaPoint> &p)
{
    std::vector<XPoint> xp;
    for (const DlaPoint &q : p)
        xp.push_back({static_cast<short>(q.x), static_cast<short>(q.y)});
    if (xp.size() == 1)
        XDrawPoint(XtDisplay(area), XtWindow(area), gc, xp[0].x, xp[0].y);
    else if (xp.size() > 1)
        XDrawLines(XtDisplay(area), XtWindow(area), gc, xp.data(), static_cast<int>(xp.size()), CoordModeOrigin);
}

void draw_overview()
{
    if (!s.overview || !XtIsRealized(s.overview) || !s.have)
        return;
    make_gcs(s.overview);
    XClearWindow(XtDisplay(s.overview), XtWindow(s.overview));
    const DlArrayValue &a = s.array;
    // With All set, every element is spread across the area at DLA_AREA_W/dla_rounded spacing.
    // Otherwise every stride-th element is plotted at DLA_STEP_W spacing, length/stride of them.
    const bool all = XmToggleButtonGetState(s.all);
    const std::vector<DlaPoint> p =
        all ? dla_points(a.data, a.type, a.length, a.maximum_length, a.length, 0, -1, s.minimum, s.maximum)
            : dla_points(a.data, a.type, a.length, a.maximum_length, a.length / s.stride, 0, s.stride, s.minimum,
                         s.maximum);
    draw_points(s.overview, s.overview_gc, p);
    // The current page's share of the overview is outlined. When stride exceeds DLA_AREA_W the
    // integer width is 0, so a single line marks it instead.
    const int x = s.page * DLA_AREA_W / s.stride, w = DLA_AREA_W / s.stride;
    if (w > 0)
        XDrawRectangle(XtDisplay(s.overview), XtWindow(s.overview), s.overview_gc, x, 0, static_cast<unsigned>(w), 99);
    else
        XDrawLine(XtDisplay(s.overview), XtWindow(s.overview), s.overview_gc, x, 0, x, 99);
}

// Because of the XOR GC, callers draw the cursor once to erase it at the old position and once
// more at the new one. There is no realised check here, so callers must make sure the window
// exists.
void draw_cursor()
{
    const int x = s.position * DLA_STEP_W;
    XDrawLine(XtDisplay(s.window), XtWindow(s.window), s.cursor_gc, x, 0, x, 99);
}

// Plots one page from element page*DLA_PAGE. dla_points stops at length, so a short last page
// draws fewer points. The cursor is drawn after the clear, so it starts visible.
void draw_window()
{
    if (!s.window || !XtIsRealized(s.window) || !s.have)
        return;
    make_gcs(s.window);
    XClearWindow(XtDisplay(s.window), XtWindow(s.window));
    const DlArrayValue &a = s.array;
    draw_points(s.window, s.window_gc,
                dla_points(a.data, a.type, a.length, a.maximum_length, DLA_PAGE, s.page * DLA_PAGE, 1, s.minimum,
                           s.maximum));
    draw_cursor();
}

void show_value()
{
    const DlArrayValue &a = s.array;
    // Only elements below length have a value. Past it, and in view-only mode, the field is
    // emptied or disabled and Set is disabled.
    const bool inside = s.have && index_now() < a.length;
    dl_set_text(s.value, inside ? dla_value_text(a.data, a.type, a.length, index_now(), a.width, a.precision) : "");
    XtSetSensitive(s.value, inside && !s.view_only);
    XtSetSensitive(s.set, inside && !s.view_only);
}

void show_scale()
{
    // The scale shows one-based indices for the current page only; on page 1 it runs from
    // DLA_PAGE+1 to 2*DLA_PAGE.
    const int lo = s.page * DLA_PAGE + 1;
    XtVaSetValues(s.scale, XmNminimum, lo, XmNmaximum, lo + DLA_PAGE - 1, XmNvalue, index_now() + 1, nullptr);
}

// Used after a page change or a new array; a move within the page only needs the scale and the
// value updated.
void refresh_all()
{
    show_scale();
    show_value();
    draw_overview();
    draw_window();
}

// Each expose redraws the whole area, whatever region was exposed.
void expose_cb(Widget w, XtPointer, XtPointer)
{
    if (w == s.overview)
        draw_overview();
    else
        draw_window();
}

void input_cb(Widget w, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmDrawingAreaCallbackStruct *>(call);
    // Only a Button1 release acts, and only once an array is present; clicks beyond the area's
    // width are ignored.
    if (!cb || !cb->event || cb->event->type != ButtonRelease || cb->event->xbutton.button != Button1 || !s.have)
        return;
    const int x = cb->event->xbutton.x;
    if (x < 0 || x >= DLA_AREA_W)
        return;
    // An overview click maps x to an element index over the rounded length. That index is split
    // into page and position and then clipped, since it can fall past the last element.
    if (w == s.overview) {
        const int index = dla_overview_index(x, s.array.maximum_length);
        s.page = index / DLA_PAGE;
        s.position = index % DLA_PAGE;
        dla_clip(s.array.maximum_length, &s.page, &s.position);
        refresh_all();
    } else {
        // Within the window the page stays the same, so the cursor is erased, moved to
        // x/DLA_STEP_W and redrawn, and the overview is left alone.
        draw_cursor();
        s.position = x / DLA_STEP_W;
        dla_clip(s.array.maximum_length, &s.page, &s.position);
        draw_cursor();
        show_scale();
        show_value();
    }
}

// Serves both dragging and value changes. The scale's one-based value is turned back into a
// position in the current page, for example value DLA_PAGE+3 on page 1 gives position 2.
void scale_cb(Widget, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmScaleCallbackStruct *>(call);
    if (!s.have)
        return;
    // The erase and the redraw are both skipped while the window is unrealised, so the XOR pairs
    // stay balanced.
    if (XtIsRealized(s.window))
        draw_cursor();
    s.position = cb->value - s.page * DLA_PAGE - 1;
    dla_clip(s.array.maximum_length, &s.page, &s.position);
    if (XtIsRealized(s.window))
        draw_cursor();
    show_value();
}

void page_cb(Widget, XtPointer client, XtPointer)
{
    // The left arrow passes a null client and the right arrow a non-null one. The page stays
    // within 0..stride-1, and the position is then clipped in case the new page is a short last
    // page.
    const bool next = client != nullptr;
    if (next && s.page < s.stride - 1)
        s.page++;
    else if (!next && s.page > 0)
        s.page--;
    dla_clip(s.array.maximum_length, &s.page, &s.position);
    refresh_all();
}

void set_cb(Widget, XtPointer, XtPointer)
{
    double v = 0;
    // A text that does not scan as a number is ignored without a message.
    if (!s.have || index_now() >= s.array.length || !dla_scan(dl_get_text(s.value), &v))
        return;
    // dla_set fails only for a type it does not handle; otherwise the value is written straight
    // into the memory the array's data points to.
    if (!dla_set(s.array.data, s.array.type, index_now(), v)) {
        fputs(vx_msgf(dlmain_catd, DLA_NOT_NUMERIC).c_str(), stderr);
        return;
    }
    // The new value can widen or narrow the y range, so the range is recomputed and both areas are
    // redrawn at the new scale.
    dla_range(s.array.data, s.array.type, s.array.length, &s.minimum, &s.maximum);
    show_value();
    draw_overview();
    draw_window();
}

void all_cb(Widget, XtPointer, XtPointer) { draw_overview(); }

// Creates a fixed-size, non-resizing drawing area inside a frame. Callers attach the frame, found
// with XtParent. Both areas share the expose and input callbacks, which tell them apart by widget.
Widget area(Widget form, const char *frame_name, const char *name)
{
    Widget frame = XtVaCreateManagedWidget(frame_name, xmFrameWidgetClass, form, nullptr);
    Widget a = XtVaCreateManagedWidget(name, xmDrawingAreaWidgetClass, frame, XmNwidth, DLA_AREA_W, XmNheight,
                                       DLA_AREA_H, XmNresizePolicy, XmRESIZE_NONE, nullptr);
    XtAddCallback(a, XmNexposeCallback, expose_cb, nullptr);
    XtAddCallback(a, XmNinputCallback, input_cb, nullptr);
    return a;
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    // Any array given before creation is discarded here, so setval_dialog must run after this.
    s = State{};
    s.rec = rec;
    rec->widget = make_prompt_dialog(parent, "array", ID, 2, DL_MODELESS);
    Widget form = finish_dialog(rec, 2, HELP_ID);
    Widget ov_l = dl_label(form, "overviewL", ID, 5, dlmain_title_font);
    dl_attach_top(ov_l);
    dl_attach_left(ov_l);
    s.overview = area(form, "frame1", "overviewA");
    Widget f1 = XtParent(s.overview);
    dl_attach_top(f1, ov_l, 4);
    dl_attach_left(f1);
    s.name_l = XtVaCreateManagedWidget("anameL", xmLabelGadgetClass, form, nullptr);
    s.maxlen_l = XtVaCreateManagedWidget("maxlenL", xmLabelGadgetClass, form, nullptr);
    s.actlen_l = XtVaCreateManagedWidget("actlenL", xmLabelGadgetClass, form, nullptr);
    Widget above = f1;
    for (Widget l : {s.name_l, s.maxlen_l, s.actlen_l}) {
        dl_attach_top(l, above, 4);
        dl_attach_left(l);
        above = l;
    }
    s.all = dl_toggle(form, "allT", ID, 10, dlmain_label_font);
    XtAddCallback(s.all, XmNvalueChangedCallback, all_cb, nullptr);
    dl_attach_top(s.all, above, 4);
    dl_attach_left(s.all);
    Widget left = XtVaCreateManagedWidget("pagelA", xmArrowButtonWidgetClass, form, XmNarrowDirection,
                                          XmARROW_LEFT, nullptr);
    Widget right = XtVaCreateManagedWidget("pagerA", xmArrowButtonWidgetClass, form, XmNarrowDirection,
                                           XmARROW_RIGHT, nullptr);
    Widget page_l = dl_label(form, "pageL", ID, 9, dlmain_label_font);
    XtAddCallback(left, XmNactivateCallback, page_cb, nullptr);
    // Any non-null client value marks the right arrow for page_cb.
    XtAddCallback(right, XmNactivateCallback, page_cb, reinterpret_cast<XtPointer>(1));
    dl_attach_top(left, s.all, 4);
    dl_attach_left(left);
    dl_attach_top(right, s.all, 4);
    dl_attach_left(right, left, 2);
    dl_attach_top(page_l, s.all, 8);
    dl_attach_left(page_l, right, 4);
    Widget win_l = dl_label(form, "windowL", ID, 6, dlmain_title_font);
    dl_attach_top(win_l);
    dl_attach_left(win_l, f1, 12);
    s.window = area(form, "frame2", "windowA");
    Widget f2 = XtParent(s.window);
    dl_attach_top(f2, win_l, 4);
    dl_attach_left(f2, f1, 12);
    DlXmString title(dl_text(ID, 7), true);
    // The scale starts at 1..DLA_PAGE; show_scale moves the range to the current page.
    s.scale = XtVaCreateManagedWidget("indexSC", xmScaleWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                      XmNscaleWidth, DLA_AREA_W, XmNshowValue, True, XmNminimum, 1, XmNmaximum,
                                      DLA_PAGE, XmNtitleString, title.arg(), nullptr);
    XtAddCallback(s.scale, XmNvalueChangedCallback, scale_cb, nullptr);
    XtAddCallback(s.scale, XmNdragCallback, scale_cb, nullptr);
    dl_attach_top(s.scale, f2, 4);
    dl_attach_left(s.scale, f1, 12);
    Widget value_l = dl_label(form, "valueL", ID, 8, dlmain_label_font);
    s.value = XtVaCreateManagedWidget("valueT", xmTextFieldWidgetClass, form, XmNmaxLength, 40, XmNcolumns, 16,
                                      nullptr);
    if (dlmain_data_font)
        XtVaSetValues(s.value, XmNfontList, dlmain_data_font, nullptr);
    DlXmString set_label(dl_text(ID, 11), true);
    s.set = XtVaCreateManagedWidget("setvalB", xmPushButtonWidgetClass, form, XmNlabelString, set_label.arg(),
                                    nullptr);
    XtAddCallback(s.set, XmNactivateCallback, set_cb, nullptr);
    dl_attach_top(value_l, s.scale, 10);
    dl_attach_left(value_l, f1, 12);
    dl_attach_top(s.value, s.scale, 4);
    dl_attach_left(s.value, value_l, 4);
    dl_attach_top(s.set, s.scale, 4);
    dl_attach_left(s.set, s.value, 4);
    return 0;
}

void set_label(Widget l, const std::string &text)
{
    DlXmString x(text, true);
    XtVaSetValues(l, XmNlabelString, x.arg(), nullptr);
}

// Takes the row editor's DlArrayValue, relabels name, maximum and length, and recomputes range,
// stride and cursor. A null value is refused with -1.
int setval_dialog(DialogRecord *rec, void *value)
{
    const auto *v = static_cast<const DlArrayValue *>(value);
    if (!v)
        return -1;
    const DlArrayValue old = s.array;
    // The name is not necessarily nul-terminated, so it is measured within the size of its field.
    const std::string name(v->name, strnlen(v->name, sizeof v->name));
    // Each label is reset only on the first array or when its value differs from the previous
    // array's.
    if (!s.have || name != std::string(old.name, strnlen(old.name, sizeof old.name)))
        set_label(s.name_l, vx_msgf(dlmain_catd, DLA_NAME, name.c_str()));
    if (!s.have || v->maximum_length != old.maximum_length)
        set_label(s.maxlen_l, vx_msgf(dlmain_catd, DLA_MAXIMUM, v->maximum_length));
    if (!s.have || v->length != old.length)
        set_label(s.actlen_l, vx_msgf(dlmain_catd, DLA_LENGTH, v->length));
    s.array = *v;
    // Length is held to 0..maximum_length, so a negative length gives 0 and reads never pass
    // maximum_length elements.
    s.array.length = std::max(0, std::min(v->length, v->maximum_length));
    s.have = true;
    // A non-numeric type only prints a message. dla_get then reads 0 for every element, so the
    // range becomes 0..1 and the value text is empty.
    if (!dla_numeric(s.array.type))
        fputs(vx_msgf(dlmain_catd, DLA_NOT_NUMERIC).c_str(), stderr);
    dla_range(s.array.data, s.array.type, s.array.length, &s.minimum, &s.maximum);
    s.stride = dla_stride(s.array.maximum_length);
    // Page and position carry over from the previous array but are clipped to the new one's size.
    dla_clip(s.array.maximum_length, &s.page, &s.position);
    show_scale();
    show_value();
    // While the dialog is not managed nothing is drawn; the expose callback draws once it is
    // shown.
    if (rec->widget && XtIsManaged(rec->widget)) {
        draw_overview();
        draw_window();
    }
    return 0;
}

// Nothing is read back, because edits are written straight into the array's data by set_cb.
int getval_dialog(DialogRecord *, void *) { return 0; }

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    // Title mode 5 makes the dialog view-only: apply is disabled, and show_value disables the
    // value field and Set before the dialog appears.
    s.view_only = title_mode == 5;
    dlmain_disable_dialog_apply(rec, s.view_only ? 1 : 0);
    show_value();
    return dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
}

}  // namespace

// Registers the create, setval and getval functions and replaces popup with the view-only aware
// one. have stays false until the first setval.
void dlarray_initialise_array_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
    rec->popup = popup_dialog;
    s.array = DlArrayValue{};
    s.have = false;
}
