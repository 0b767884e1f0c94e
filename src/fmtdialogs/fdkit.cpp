// The graph formatting dialogs' kit.

#include "fdkit.h"

#include "dlkit.h"
#include "dlmain.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "gopix.h"
#include "goprop.h"

#include <Xm/Frame.h>
#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- style buttons ---------------------------------------------------------------

Pixmap fd_style_picture(FdStyle kind, int index)
{
    // Stays -1 for an unknown kind, which then has no picture.
    long picture = -1;
    switch (kind) {
    case FD_STYLE_COLOUR: picture = gopix_go_pelx_colour(index, 0, nullptr); break;
    case FD_STYLE_LINE: picture = gopix_go_pelx_linestyle(index); break;
    case FD_STYLE_MARKER: picture = gopix_go_pelx_marker(index); break;
    case FD_STYLE_HATCH: picture = gopix_go_pelx_hatch(index); break;
    case FD_STYLE_FONT: picture = gopix_go_pelx_font(index); break;
    default: break;
    }
    // No pictures at all (no X device) answer 0 as well.
    return picture == -1 || picture == 0 ? XmUNSPECIFIED_PIXMAP : static_cast<Pixmap>(picture);
}

namespace {

void style_activate(Widget w, XtPointer client, XtPointer)
{
    // The client data is the FdStyle that fd_style_button gave; each kind pops up its own chooser
    // box for this button.
    switch (static_cast<int>(reinterpret_cast<intptr_t>(client))) {
    case FD_STYLE_COLOUR: dlbox_popup_colour_box(w); break;
    case FD_STYLE_LINE: dlbox_popup_linestyle_box(w); break;
    case FD_STYLE_MARKER: dlbox_popup_marker_box(w); break;
    case FD_STYLE_HATCH: dlbox_popup_hatch_box(w); break;
    case FD_STYLE_FONT: dlbox_popup_font_box(w); break;
    default: break;
    }
}

}  // namespace

Widget fd_style_button(Widget parent, const char *name, FdStyle kind, std::initializer_list<Arg> extra)
{
    std::vector<Arg> args;
    auto set = [&](String resource, XtArgVal value) {
        Arg a;
        XtSetArg(a, resource, value);
        args.push_back(a);
    };
    set(XmNwidth, 48);
    set(XmNheight, 24);
    set(XmNrecomputeSize, False);
    set(XmNlabelType, XmPIXMAP);
    set(XmNlabelPixmap, static_cast<XtArgVal>(XmUNSPECIFIED_PIXMAP));
    // A gadget takes its colours from its parent, so only a colour button is made as a full
    // widget, able to carry its own arm and shadow colours.
    WidgetClass cls = xmPushButtonGadgetClass;
    if (kind == FD_STYLE_COLOUR) {
        Screen *screen = XtScreen(parent);
        // Black from the parent's screen for arming and both shadows, around the colour picture.
        const XtArgVal black = static_cast<XtArgVal>(BlackPixelOfScreen(screen));
        set(XmNfillOnArm, True);
        set(XmNarmColor, black);
        set(XmNtopShadowColor, black);
        set(XmNbottomShadowColor, black);
        cls = xmPushButtonWidgetClass;
    }
    // The caller's arguments come after the defaults above.
    args.insert(args.end(), extra.begin(), extra.end());
    Widget b = XtCreateManagedWidget(name, cls, parent, args.data(), static_cast<Cardinal>(args.size()));
    // The kind rides as client data to style_activate.
    XtAddCallback(b, XmNactivateCallback, style_activate, reinterpret_cast<XtPointer>(static_cast<intptr_t>(kind)));
    XmAddTabGroup(b);
    return b;
}

void fd_style_set(Widget button, FdStyle kind, int index)
{
    // The index is kept as the button's user data, which fd_style_get reads back even when no
    // picture exists for it.
    dlmain_set_user_data(button, index);
    XtVaSetValues(button, XmNlabelPixmap, fd_style_picture(kind, index), nullptr);
}

int fd_style_get(Widget button) { return static_cast<int>(dlmain_get_user_data(button)); }

// ---- reals on scales ------------------------------------------------------------

int fd_real_to_scale(double value)
{
    // NaN shows as 0; FdBindings::show marks it as unshown.
    if (std::isnan(value))
        return 0;
    // A scale holds hundredths: 1.25 becomes 125.
    const double v = value * 100.0;
    // A nudge away from zero keeps a product just under a whole number from losing one: 0.29 * 100
    // is 28.999999999999996 and becomes 29, not 28.
    const double nudged = v >= 0 ? v + 1e-9 : v - 1e-9;
    // Clamped before the cast, which cannot hold a value outside int's range.
    if (nudged >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (nudged <= static_cast<double>(INT_MIN))
        return INT_MIN;
    // Truncates toward zero, so -1.2345 gives -123.
    return static_cast<int>(std::trunc(nudged));
}

// The inverse in hundredths: 125 gives 1.25.
double fd_scale_to_real(int value) { return value / 100.0; }

// ---- layout -----------------------------------------------------------------------

namespace {

// Tab into a row the window hides scrolls it into view (without this the
// toolkit skips hidden rows).
void show_obscured(Widget window, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmTraverseObscuredCallbackStruct *>(call);
    // Scrolls so the destination is in view with a 10-pixel margin above and below.
    if (cb && cb->traversal_destination)
        XmScrollVisible(window, cb->traversal_destination, 0, 10);
}

}  // namespace

// Builds frame, scrolled window and work form, none of them managed; fd_manage_scrolled manages
// them once the rows are in the form.
FdScrolled fd_scrolled_rows(Widget parent, const char *frame_name, const char *form_name, Dimension width,
                            Dimension height, std::initializer_list<Arg> frame_args)
{
    std::vector<Arg> args;
    Arg a;
    XtSetArg(a, XmNwidth, width);
    args.push_back(a);
    XtSetArg(a, XmNheight, height);
    args.push_back(a);
    // The caller's frame arguments follow the size.
    args.insert(args.end(), frame_args.begin(), frame_args.end());
    FdScrolled s{};
    s.frame = XtCreateWidget(frame_name, xmFrameWidgetClass, parent, args.data(), static_cast<Cardinal>(args.size()));
    s.window = XtVaCreateWidget("graphFormSW", xmScrolledWindowWidgetClass, s.frame, XmNscrollBarDisplayPolicy,
                                XmAS_NEEDED, XmNscrollingPolicy, XmAUTOMATIC, XmNvisualPolicy, XmCONSTANT,
                                XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget bar = nullptr;
    // The vertical bar gets its foreground colour as its background and joins tab traversal.
    XtVaGetValues(s.window, XmNverticalScrollBar, &bar, nullptr);
    if (bar) {
        Pixel foreground = 0;
        XtVaGetValues(bar, XmNforeground, &foreground, nullptr);
        XtVaSetValues(bar, XmNbackground, foreground, nullptr);
        XmAddTabGroup(bar);
    }
    XtAddCallback(s.window, XmNtraverseObscuredCallback, show_obscured, nullptr);
    // The work area of the automatically scrolling window; widget_at finds it by name past the
    // clip window.
    s.form = XtVaCreateWidget(form_name, xmFormWidgetClass, s.window, nullptr);
    return s;
}

void fd_manage_scrolled(const FdScrolled &s)
{
    // Managed from the inside out: form, window, then frame.
    XtManageChild(s.form);
    XtManageChild(s.window);
    XtManageChild(s.frame);
}

// The offset is the difference of the two widgets' preferred heights.
void fd_finish_bound(DialogRecord *rec, Widget form, int help_id, FdBindings &bindings,
                     std::span<const FdBinding> table)
{
    // The form is managed before the dialog is finished; the bindings are then emptied and bound
    // anew, with every path resolved from the dialog's widget.
    XtManageChild(form);
    finish_dialog(rec, 2, help_id, DL_NO_FORM);
    bindings.clear();
    bindings.bind(rec->widget, table);
}

void fd_bottom_align(Widget w, Widget with)
{
    // fd_bottom_align takes each height as the larger of its current and preferred heights; with
    // 30 beside 24, w's top goes 6 below with's top, so their bottoms line up.
    XtWidgetGeometry mine{}, theirs{};
    XtQueryGeometry(w, nullptr, &mine);
    XtQueryGeometry(with, nullptr, &theirs);
    Dimension h = 0, th = 0;
    XtVaGetValues(w, XmNheight, &h, nullptr);
    XtVaGetValues(with, XmNheight, &th, nullptr);
    const int height = std::max<int>(h, mine.height), their_height = std::max<int>(th, theirs.height);
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, with, XmNtopOffset,
                  their_height - height, nullptr);
}

Widget fd_scale_across(Widget form, const char *name, int set, int title, int minimum, int maximum, Widget above)
{
    // Spans the form under `above` and starts at its minimum.
    Widget s = dlmain_create_scale(form, name, set, title, minimum, maximum, minimum);
    dl_attach_top(s, above);
    dl_attach_left(s);
    dl_attach_right(s);
    XtManageChild(s);
    XmAddTabGroup(s);
    return s;
}

int fd_popdown(DialogRecord *rec)
{
    // Any open style chooser box goes down with the dialog.
    dlbox_popdown_all_boxes();
    return dlmain_std_popdown_dialog(rec);
}

// ---- binding tables ------------------------------------------------------------------

namespace {

// A path below the dialog; a step that names a scrolled window's work
// area is found through the window (its clip window stands between).
Widget widget_at(Widget root, const char *path)
{
    // The path is split at each slash; an empty path gives the root, and any step that finds
    // nothing gives null.
    Widget w = root;
    std::string rest = path;
    while (w && !rest.empty()) {
        const size_t slash = rest.find('/');
        const std::string step = rest.substr(0, slash);
        rest = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
        Widget next = dl_widget_at(w, step.c_str());
        // Only when the plain lookup fails is a scrolled window's work area matched by its name.
        if (!next && XmIsScrolledWindow(w)) {
            Widget work = nullptr;
            XtVaGetValues(w, XmNworkWindow, &work, nullptr);
            if (work && step == XtName(work))
                next = work;
        }
        w = next;
    }
    return w;
}

// The conversion's distance from FD_COLOUR is taken as the FdStyle value.
FdStyle style_of(FdConversion c) { return static_cast<FdStyle>(c - FD_COLOUR); }

// The value type a conversion carries.
int type_of(FdConversion c)
{
    // FD_SCALE100 carries a double and the two text conversions carry text; toggles, scales,
    // options and the style buttons carry an int.
    switch (c) {
    case FD_SCALE100: return GT_DOUBLE;
    case FD_TEXT:
    case FD_TEXT_SET: return GT_TEXT;
    default: return GT_INT;
    }
}

bool scale_range(Widget scale, int &lo, int &hi)
{
    // Zeroed first, so a scale that answers nothing reads as the range 0 to 0.
    lo = hi = 0;
    XtVaGetValues(scale, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    return lo <= hi;
}

int max_length(Widget text)
{
    // INT_MAX when the field reports no limit, so no text counts as too long.
    int n = INT_MAX;
    XtVaGetValues(text, XmNmaxLength, &n, nullptr);
    return n;
}

// What the control reads now, as a number (texts: 0).
long reading(Widget w, FdConversion c)
{
    // Texts are compared by their text, in shown_text, not by this number.
    switch (c) {
    case FD_TOGGLE: return dlmain_get_toggle(w);
    case FD_SCALE:
    case FD_SCALE100: return dlmain_get_scale(w);
    case FD_OPTION: return dlmain_get_option(w);
    case FD_TEXT:
    case FD_TEXT_SET: return 0;
    default: return fd_style_get(w);
    }
}

}  // namespace

// Each refusal prints a message naming the property and `where` to stderr and adds no row.
bool FdBindings::add(Widget w, const char *property, int qualifier, FdConversion conversion, const char *where)
{
    int p = -1, type = -1;
    if (!property || !goprop_go_lookup_property(property, &p, nullptr, nullptr, &type)) {
        fputs(vx_msgf(dlmain_catd, FD_NO_PROPERTY, property ? property : "", where).c_str(), stderr);
        return false;
    }
    if (!w) {
        fputs(vx_msgf(dlmain_catd, FD_NO_WIDGET, where, property).c_str(), stderr);
        return false;
    }
    // Only the fields' places are asked of the probe.
    static GoFormat probe{};
    char *text = nullptr;
    int32_t *set = nullptr;
    const bool limit = goprop_go_format_limit(&probe, p, qualifier, &text, &set) != 0;
    const bool field = goprop_go_format_field(&probe, p, qualifier) != nullptr;
    // FD_TEXT_SET needs a limit slot; any other conversion needs a field whose type matches it, so
    // FD_SCALE100 on an int property is refused.
    const bool fits = conversion == FD_TEXT_SET ? limit : field && type == type_of(conversion);
    if (!fits) {
        fputs(vx_msgf(dlmain_catd, FD_CANNOT_SHOW, property, qualifier, where).c_str(), stderr);
        return false;
    }
    // A new row starts as fully shown, with no reading kept.
    rows_.push_back(Row{p, qualifier, conversion, w, false, 0, {}});
    return true;
}

bool FdBindings::bind(Widget root, std::span<const FdBinding> table)
{
    bool all = true;
    rows_.reserve(rows_.size() + table.size());
    for (const FdBinding &b : table)
        all = add(widget_at(root, b.path), b.property, b.qualifier, b.conversion, b.path) && all;
    return all;
}

bool FdBindings::bind_widget(Widget w, const char *property, int qualifier, FdConversion conversion)
{
    // The widget's name stands in messages for the path.
    return add(w, property, qualifier, conversion, w ? XtName(w) : "(none)");
}

// Writes the format's value into the control, marking the row unshown when the control cannot show
// it exactly, and keeps what the control then reads so that store can tell an untouched control.
void FdBindings::show(Row &row, GoFormat *format)
{
    Widget w = row.widget;
    row.unshown = false;
    row.shown_text.clear();
    if (row.conversion == FD_TEXT_SET) {
        char *text = nullptr;
        int32_t *set = nullptr;
        goprop_go_format_limit(format, row.property, row.qualifier, &text, &set);
        // A cleared set flag shows as empty text; the text is read no further than GO_LIMIT_LENGTH
        // + 1 bytes.
        const std::string value = *set ? std::string(text, strnlen(text, GO_LIMIT_LENGTH + 1)) : std::string();
        dl_set_text(w, value);
        // A value longer than the field's maximum length is unshown; the text kept is what the
        // field then holds.
        row.unshown = static_cast<long>(value.size()) > max_length(w);
        row.shown_text = dl_get_text(w);
        return;
    }
    void *field = goprop_go_format_field(format, row.property, row.qualifier);
    if (row.conversion == FD_TEXT) {
        const char *text = static_cast<const char *>(field);
        // Read no further than the property's text length plus 1.
        const std::string value(text, strnlen(text, goprop_go_format_text_length(row.property) + 1));
        dl_set_text(w, value);
        row.unshown = static_cast<long>(value.size()) > max_length(w);
        row.shown_text = dl_get_text(w);
        return;
    }
    if (row.conversion == FD_SCALE100) {
        double v = 0;
        memcpy(&v, field, sizeof v);
        const int shown = fd_real_to_scale(v);
        int lo = 0, hi = 0;
        scale_range(w, lo, hi);
        // 2.5 shows as 250; NaN or a value outside the scale's range is unshown.
        row.unshown = std::isnan(v) || shown < lo || shown > hi;
        dlmain_set_scale(w, shown);
        // What the scale reads after being set, which store compares against.
        row.shown = reading(w, row.conversion);
        return;
    }
    int32_t v = 0;
    memcpy(&v, field, sizeof v);
    switch (row.conversion) {
    case FD_TOGGLE:
        dlmain_set_toggle(w, v);
        // A toggle shows only 0 and 1; any other value is unshown.
        row.unshown = v != 0 && v != 1;
        break;
    case FD_SCALE: {
        int lo = 0, hi = 0;
        scale_range(w, lo, hi);
        row.unshown = v < lo || v > hi;
        dlmain_set_scale(w, v);
        break;
    }
    case FD_OPTION:
        dlmain_set_option(w, v);
        // Unshown when the option menu does not land on v.
        row.unshown = dlmain_get_option(w) != v;
        break;
    default:
        fd_style_set(w, style_of(row.conversion), v);
        // An index with no picture is unshown.
        row.unshown = fd_style_picture(style_of(row.conversion), v) == XmUNSPECIFIED_PIXMAP;
        break;
    }
    row.shown = reading(w, row.conversion);
}

void FdBindings::store(Row &row, GoFormat *format)
{
    Widget w = row.widget;
    const bool text = row.conversion == FD_TEXT || row.conversion == FD_TEXT_SET;
    // A control that could not show its value and was not touched leaves the field as it was,
    // rather than storing what the control happened to show.
    if (row.unshown) {
        const bool untouched = text ? dl_get_text(w) == row.shown_text : reading(w, row.conversion) == row.shown;
        if (untouched)
            return;
    }
    bool accepted = false;
    if (row.conversion == FD_TEXT_SET) {
        // Trimmed; an empty text is checked as null and clears the set flag.
        const std::string value = dl_get_trimmed(w);
        const char *v = value.empty() ? nullptr : value.c_str();
        // A value of GO_LIMIT_LENGTH characters still fits, with its terminator, in
        // GO_LIMIT_LENGTH + 1 bytes.
        accepted = value.size() <= GO_LIMIT_LENGTH &&
                   goprop_go_check_property_value(nullptr, row.property, row.qualifier, v);
        if (accepted) {
            char *field = nullptr;
            int32_t *set = nullptr;
            goprop_go_format_limit(format, row.property, row.qualifier, &field, &set);
            dl_copy_bounded(field, GO_LIMIT_LENGTH + 1, value);
            *set = value.empty() ? 0 : 1;
        }
    } else if (row.conversion == FD_TEXT) {
        const std::string value = dl_get_text(w);
        // Unlike a limit, the text is stored untrimmed, up to the property's text length.
        const size_t capacity = goprop_go_format_text_length(row.property);
        accepted = value.size() <= capacity &&
                   goprop_go_check_property_value(nullptr, row.property, row.qualifier, value.c_str());
        if (accepted)
            dl_copy_bounded(static_cast<char *>(goprop_go_format_field(format, row.property, row.qualifier)),
                            capacity + 1, value);
    } else if (row.conversion == FD_SCALE100) {
        // A scale at 125 is checked and stored as 1.25.
        const double v = fd_scale_to_real(dlmain_get_scale(w));
        accepted = goprop_go_check_property_value(nullptr, row.property, row.qualifier, &v);
        if (accepted)
            memcpy(goprop_go_format_field(format, row.property, row.qualifier), &v, sizeof v);
    } else {
        const long r = reading(w, row.conversion);
        const int32_t v = static_cast<int32_t>(r);
        // A negative option reading is refused before the property check.
        accepted = !(row.conversion == FD_OPTION && r < 0) &&
                   goprop_go_check_property_value(nullptr, row.property, row.qualifier, &v);
        if (accepted)
            memcpy(goprop_go_format_field(format, row.property, row.qualifier), &v, sizeof v);
    }
    // A refused value leaves the field; the control shows the field again.
    if (!accepted)
        show(row, format);
}

void FdBindings::setval(GoFormat *format)
{
    // A null format is ignored, as in getval.
    if (!format)
        return;
    for (Row &row : rows_)
        show(row, format);
}

void FdBindings::getval(GoFormat *format)
{
    if (!format)
        return;
    for (Row &row : rows_)
        store(row, format);
}

namespace {

// Runs the extra step on the format first, then the bindings' pass; a null value gives 0 and does
// nothing.
int bound(FdBindings &bindings, void *value, FdFormatStep also, void (FdBindings::*pass)(GoFormat *))
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    if (also)
        also(*f);
    (bindings.*pass)(f);
    return 1;
}

}  // namespace

int fd_bound_setval(FdBindings &bindings, void *value, FdFormatStep also)
{
    // The extra step runs before the controls are shown.
    return bound(bindings, value, also, &FdBindings::setval);
}

int fd_bound_getval(FdBindings &bindings, void *value, FdFormatStep also)
{
    // The extra step runs before the controls are stored into the format.
    return bound(bindings, value, also, &FdBindings::getval);
}
