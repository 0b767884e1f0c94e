// Dialog 55: the zoom tool of the display window.  It shows the selected
// graph's zoom limits while the graph is zoomed, zooms to typed limits,
// starts a rubber-band zoom, goes back one zoom, removes all zoom, and
// pans the zoomed view.  Every button acts at once on the selected graph
// and then shows its zoom window again; there is nothing to apply.

#include "dlzoom.h"

#include "dlkit.h"
#include "dyzoom.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"

#include <Xm/ArrowB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <utility>

namespace {

// The dialog's number: its message set for every label and its slot in dlmain_dialogs, which
// dlzoom_widgets makes on demand.
constexpr int ID = DL_ZOOM;
constexpr int HELP_ID = 527;
constexpr int FIELD_COLUMNS = 16;

// Filled by create; until then fields[0] is null, and setval and getval check that to refuse work
// on an unmade dialog.
DlzoomWidgets w = {};
// Set by create; refresh does nothing before that.
DialogRecord *record = nullptr;
// The outcome of the last getval. setzoom_cb reads this rather than what record->getval answers;
// it is 0 when a field does not read as a number or the dialog is not made.
int getval_ok = 1;

// ---- the buttons ------------------------------------------------------------------

// The selected graph's zoom window shown again: its limits, or empty
// fields and the buttons that need a zoom greyed.
void refresh()
{
    // dyzoom_dy_zoom_box fills the box; when it answers false, setval gets null, which empties the
    // four fields and greys the buttons that need a zoom.
    GoZoomWindow box{};
    if (record)
        record->setval(record, dyzoom_dy_zoom_box(&box) ? &box : nullptr);
}

void setzoom_cb(Widget button, XtPointer, XtPointer)
{
    // Zero-initialised, so a limit that does not read stays 0; such a window is never used,
    // because the bell sounds instead.
    GoZoomWindow window{};
    record->getval(record, &window);
    // A field that did not read as a number: nothing is zoomed, the typed texts stay, and only the
    // bell answers.
    if (!getval_ok) {
        XBell(XtDisplay(button), 0);
        return;
    }
    // A refused zoom has said why (an error box or the bell); the fields
    // keep what the user typed.
    if (dy_zoom_graph_absolute(&window))
        refresh();
}

void zoom_cb(Widget, XtPointer, XtPointer)
{
    // Starts the rubber-band zoom on the selected graph, then shows the resulting window.
    dyzoom_dy_zoom_graph();
    refresh();
}

void pop_cb(Widget, XtPointer, XtPointer)
{
    dyzoom_dy_popzoom_graph();
    refresh();
}

void unzoom_cb(Widget, XtPointer, XtPointer)
{
    // Removes all zoom; refresh then empties the fields, since no zoom box is left.
    dyzoom_dy_unzoom_graph(1);
    refresh();
}

using PanAction = void (*)(Widget, XEvent *, String *, Cardinal *);
// Indexed by the client data pan_cb gets, in the order pan_section makes its arrows: left, right,
// up, down.
constexpr PanAction PAN_ACTIONS[4] = {dyzoom_dy_zoom_pan_left_action, dyzoom_dy_zoom_pan_right_action,
                                      dyzoom_dy_zoom_pan_up_action, dyzoom_dy_zoom_pan_down_action};

void pan_cb(Widget button, XtPointer client, XtPointer)
{
    // The arrow's index, set as client data in pan_section; anything outside 0 to 3 pans nothing
    // but still refreshes.
    const auto which = reinterpret_cast<intptr_t>(client);
    if (which >= 0 && which < 4) {
        Cardinal none = 0;
        // Called as an X action procedure with no event and no parameters (a count of 0).
        PAN_ACTIONS[which](button, nullptr, nullptr, &none);
    }
    refresh();
}

// ---- construction ------------------------------------------------------------------

Widget push_button(Widget form, const char *name, int n, XtCallbackProc cb)
{
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, nullptr);
    // The label is message n of this dialog's set, with the dialog's button font when one is
    // loaded.
    DlXmString label(ID, n);
    XtVaSetValues(b, XmNlabelString, label.arg(), nullptr);
    if (dlmain_button_font)
        XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
    // No client data; each callback acts on the selected graph alone.
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    return b;
}

Widget limit_field(Widget form, const char *name, int left, Widget top)
{
    // A field of FIELD_COLUMNS columns that takes at most DLZOOM_FIELD_MAX characters, `left`
    // pixels from the form's left edge and 2 below `top`.
    Widget t = dlmain_create_text_field(form, name, FIELD_COLUMNS, DLZOOM_FIELD_MAX);
    dl_attach_left(t, nullptr, left);
    dl_attach_top(t, top, 2);
    XtManageChild(t);
    XmAddTabGroup(t);
    return t;
}

Dimension width_of(Widget w)
{
    Dimension width = 0;
    XtVaGetValues(w, XmNwidth, &width, nullptr);
    return width;
}

// The limits and the four zoom buttons, in "frame2"/"form3" below `above`:
// a column of the row labels, then the lower and the upper limits under
// their headings.
Widget zoom_section(Widget form1, Widget above)
{
    Widget frame = XtVaCreateWidget("frame2", xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame, above, 2);
    dl_attach_left(frame, nullptr, 4);
    dl_attach_right(frame, nullptr, 4);
    Widget form = XtVaCreateWidget("form3", xmFormWidgetClass, frame, XmNmarginWidth, 6, XmNmarginHeight, 6, nullptr);

    Widget extents = dl_label(form, "extentsL", ID, ZOOM_EXTENTS_LABEL.number, dlmain_label_font);
    dl_attach_top(extents);
    dl_attach_left(extents);
    Widget low = dl_label(form, "lowZL", ID, ZOOM_LOWER_HEADING.number, dlmain_label_font);
    Widget high = dl_label(form, "upperZL", ID, ZOOM_UPPER_HEADING.number, dlmain_label_font);
    Widget xlabel = dl_label(form, "zoomXL", ID, ZOOM_X_LABEL.number, dlmain_label_font);
    Widget ylabel = dl_label(form, "zoomYL", ID, ZOOM_Y_LABEL.number, dlmain_label_font);
    // The field column starts 8 pixels right of the wider row label; labels 30 and 34 wide put it
    // at 42.
    const int column1 = std::max(width_of(xlabel), width_of(ylabel)) + 8;
    dl_attach_top(low, extents, 6);
    dl_attach_top(high, extents, 6);
    w.fields[0] = limit_field(form, "lowerXT", column1, low);
    // The upper limits start 6 pixels right of the x lower field, so both rows share two columns.
    const int column2 = column1 + width_of(w.fields[0]) + 6;
    w.fields[1] = limit_field(form, "upperXT", column2, low);
    // The y row hangs under the x lower field; the headings sit over the columns through the left
    // offsets set below.
    w.fields[2] = limit_field(form, "lowerYT", column1, w.fields[0]);
    w.fields[3] = limit_field(form, "upperYT", column2, w.fields[0]);
    dl_attach_left(low, nullptr, column1);
    dl_attach_left(high, nullptr, column2);
    // Row 0 aligns the x label with fields[0] and row 1 aligns the y label with fields[2], each 6
    // pixels below its field's top.
    for (int row = 0; row < 2; row++) {
        Widget label = row ? ylabel : xlabel;
        dl_attach_left(label);
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w.fields[row * 2],
                      XmNtopOffset, 6, nullptr);
    }

    w.setzoom = push_button(form, "setzoomB", ZOOM_SET_BUTTON.number, setzoom_cb);
    w.zoom = push_button(form, "zoomB", ZOOM_BAND_BUTTON.number, zoom_cb);
    w.pop = push_button(form, "popB", ZOOM_POP_BUTTON.number, pop_cb);
    w.unzoom = push_button(form, "unzoomB", ZOOM_UNZOOM_BUTTON.number, unzoom_cb);
    Widget left = nullptr;
    // The four buttons form one row under the y lower field: the first at the form's left edge,
    // each next one 6 pixels right of the one before.
    for (Widget b : {w.setzoom, w.zoom, w.pop, w.unzoom}) {
        dl_attach_top(b, w.fields[2], 10);
        dl_attach_left(b, left, left ? 6 : 0);
        left = b;
    }
    XmAddTabGroup(w.setzoom);
    XtManageChild(form);
    XtManageChild(frame);
    return frame;
}

// The four arrows as a cross in "frame1"/"form2" below `above`.
void pan_section(Widget form1, Widget above)
{
    Widget frame = XtVaCreateWidget("frame1", xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame, above, 2);
    dl_attach_left(frame, nullptr, 4);
    dl_attach_right(frame, nullptr, 4);
    dl_attach_bottom(frame, nullptr, 4);
    // A fraction base of 3 divides the form into thirds, so each arrow takes one cell of a
    // three-by-three grid and the centre and corners stay empty.
    Widget form = XtVaCreateWidget("form2", xmFormWidgetClass, frame, XmNfractionBase, 3, nullptr);
    struct Arrow {
        const char *name;
        unsigned char direction;
        int column, row;  // thirds of the form
    } const arrows[4] = {{"panleftB", XmARROW_LEFT, 0, 1},
                         {"panrightB", XmARROW_RIGHT, 2, 1},
                         {"panupB", XmARROW_UP, 1, 0},
                         {"pandownB", XmARROW_DOWN, 1, 2}};
    for (int i = 0; i < 4; i++) {
        const Arrow &a = arrows[i];
        Widget b = XtVaCreateManagedWidget(
            a.name, xmArrowButtonWidgetClass, form, XmNarrowDirection, a.direction, XmNwidth, 32, XmNheight, 32,
            XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, a.column, XmNrightAttachment,
            XmATTACH_POSITION, XmNrightPosition, a.column + 1, XmNtopAttachment, XmATTACH_POSITION,
            XmNtopPosition, a.row, XmNbottomAttachment, XmATTACH_POSITION, XmNbottomPosition, a.row + 1, nullptr);
        // The index picks the pan action in pan_cb.
        XtAddCallback(b, XmNactivateCallback, pan_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(i)));
        w.pan[i] = b;
    }
    // A fixed size for the cross, whatever the arrows' own sizes.
    XtVaSetValues(form, XmNwidth, 120, XmNheight, 108, nullptr);
    XmAddTabGroup(form);
    XtManageChild(form);
    XtManageChild(frame);
}

int create(DialogRecord *rec, Widget parent)
{
    record = rec;
    rec->widget = make_prompt_dialog(parent, "zoom", ID, 5, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget zoom_label = dl_label(form1, "zoomL", ID, ZOOM_ZOOM_LABEL.number, dlmain_title_font);
    dl_attach_top(zoom_label, nullptr, 4);
    dl_attach_left(zoom_label, nullptr, 4);
    Widget frame2 = zoom_section(form1, zoom_label);
    Widget pan_label = dl_label(form1, "panL", ID, ZOOM_PAN_LABEL.number, dlmain_title_font);
    dl_attach_top(pan_label, frame2, 8);
    dl_attach_left(pan_label, nullptr, 4);
    pan_section(form1, pan_label);
    XtManageChild(form1);
    finish_dialog(rec, 5, HELP_ID, DL_NO_FORM);
    // Every limit field accepts numeric input only.
    for (Widget f : w.fields)
        dlmain_setup_text_validation(rec->widget, f, DL_VAL_NUMERIC, nullptr, nullptr, nullptr, nullptr, nullptr);
    // As made, nothing is zoomed.
    rec->setval(rec, nullptr);
    return 1;
}

// ---- the values --------------------------------------------------------------------

int setval(DialogRecord *, void *value)
{
    // Before create, no fields exist: 0, and nothing is touched.
    if (!w.fields[0])
        return 0;
    const auto *window = static_cast<const GoZoomWindow *>(value);
    if (window) {
        // The display window's own text for each limit; when it cannot give them, all four are
        // emptied, so every field falls back to the number.
        char texts[4][80] = {};
        if (!dyzoom_dy_get_zoom_limits(texts[0], texts[1], texts[2], texts[3]))
            texts[0][0] = texts[1][0] = texts[2][0] = texts[3][0] = '\0';
        // In field order: x lower, x upper, y lower, y upper.
        const double values[4] = {window->xmin, window->xmax, window->ymin, window->ymax};
        for (int i = 0; i < 4; i++)
            dlmain_set_text_value(w.fields[i], dlzoom_limit_text(texts[i], values[i]).c_str(), 1, 2, 0);
    } else {
        for (Widget f : w.fields)
            dlmain_set_text_value(f, "", 1, 2, 0);
    }
    // Going back, unzooming and panning need a zoom and are greyed without one; Set zoom and the
    // rubber band stay active.
    for (Widget b : {w.pop, w.unzoom, w.pan[0], w.pan[1], w.pan[2], w.pan[3]})
        XtSetSensitive(b, window != nullptr);
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *window = static_cast<GoZoomWindow *>(value);
    getval_ok = 1;
    // Both outcomes are kept in getval_ok as well as returned.
    if (!window || !w.fields[0])
        return getval_ok = 0;
    char *texts[4];
    for (int i = 0; i < 4; i++)
        texts[i] = dlmain_get_text_value(w.fields[i]);
    const char *const read[4] = {texts[0], texts[1], texts[2], texts[3]};
    // A limit that does not read keeps what `window` held; reversed limits come back swapped.
    getval_ok = dlzoom_read_window(read, window);
    // Each text is freed with XtFree once read.
    for (char *t : texts)
        XtFree(t);
    return getval_ok;
}

}  // namespace

std::string dlzoom_limit_text(const char *text, double value)
{
    // A null text counts as empty, which always falls back to the number.
    const size_t n = text ? strlen(text) : 0;
    double read = 0;
    // The display window's text is kept only when it is non-empty, fits the field and reads as a
    // finite number; "12:30" fails, so the value is printed instead.
    if (n > 0 && n <= static_cast<size_t>(DLZOOM_FIELD_MAX) && dlzoom_read_limit(text, &read))
        return text;
    char buf[64];
    // %.17g gives back the same double when read; 0.1 prints as 0.10000000000000001, well inside
    // both the buffer and DLZOOM_FIELD_MAX.
    snprintf(buf, sizeof buf, "%.17g", value);
    return buf;
}

bool dlzoom_read_limit(const char *text, double *value)
{
    if (!text)
        return false;
    const char *s = text;
    // Only spaces and tabs are skipped, before and after the number.
    while (*s == ' ' || *s == '\t')
        s++;
    // Decimal numbers only: no hexadecimal, no infinities or NaNs.
    if (!*s || strpbrk(s, "xXpP"))
        return false;
    char *end = nullptr;
    errno = 0;
    const double v = strtod(s, &end);
    // Nothing read ("abc"), or a result that is not finite: strtod's "inf", "nan" and the overflow
    // of "1e999" all fail here.
    if (end == s || !std::isfinite(v))
        return false;
    while (*end == ' ' || *end == '\t')
        end++;
    // Anything left after the trailing blanks, as in "12 34", refuses the whole text.
    if (*end)
        return false;
    *value = v;
    return true;
}

int dlzoom_read_window(const char *const texts[4], GoZoomWindow *window)
{
    double *limits[4] = {&window->xmin, &window->xmax, &window->ymin, &window->ymax};
    int ok = 1;
    // All four are tried even after a failure, so every limit that reads lands in `window`.
    for (int i = 0; i < 4; i++)
        if (!dlzoom_read_limit(texts[i], limits[i]))
            ok = 0;
    // The swap happens even when a limit failed; xmin 5 with xmax 2 becomes 2 and 5.
    if (window->xmin > window->xmax)
        std::swap(window->xmin, window->xmax);
    if (window->ymin > window->ymax)
        std::swap(window->ymin, window->ymax);
    return ok;
}

const DlzoomWidgets &dlzoom_widgets()
{
    // Makes the dialog if it is not made yet, so the widgets are filled in.
    dlmain_make_now(&dlmain_dialogs[ID]);
    return w;
}

// Gives the record this dialog's create, setval and getval.
void dlzoom_initialise_zoom_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }
