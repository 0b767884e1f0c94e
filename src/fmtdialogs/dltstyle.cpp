// Dialog 53: the look of one annotation text.  Its font, colour and size
// (each may follow the graph: the automatic toggles), its angle and line
// spacing, an opaque background in a colour of its own and the border
// around it.  The annotation dialog opens it for its text; OK writes the
// controls into the text's properties at once.
//
// The controls show the properties as the kit shows a format's fields: a
// value a control cannot show (an automatic value other than the one the
// toggle stands for, a style with no picture, a number outside a scale's
// range) is written back as it was unless the user changed the control,
// and only values the text accepts are written.

#include "dlannot.h"

#include "dlkit.h"
#include "dlvalues.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace {

constexpr int ID = DL_TEXT;
constexpr int HELP_ID = 525;
// The size scale runs 10 to 100, the angle scale 0 to 360 and the line-spacing scale 0 to 72.
// setval seeds the size scale with 30 the first time.
constexpr int SCALE_SIZE_LOW = 10, SCALE_SIZE_HIGH = 100, SCALE_ANGLE_HIGH = 360, SCALE_LINES_HIGH = 72;

// Kind selects how a row's control is read and set. SCALE100 is a double property shown through
// fd_real_to_scale. The others are ints.
enum Kind { STYLE, SCALE, SCALE100, TOGGLE, OPTION };

// One property on its control; `automatic` is the toggle that stands for
// the property's automatic value (-1) where it has one.
struct Row {
    int property;
    Kind kind;
    FdStyle style;
    // This is passed as goprop_go_property's last argument. The text rows use 0 and the background
    // rows 1.
    int evaluate;
    Widget widget = nullptr;
    Widget automatic = nullptr;
    // What setval showed.
    bool unshown = false;
    long shown = 0;
    int shown_automatic = 0;
};

// The rows are filled by create in layout order: font, colour, size, angle, line spacing, then
// opaque, background and border.
std::vector<Row> rows;
bool first_time = true;
// These identify the text setval last showed. getval holds back unshown values only when it writes
// to that same text.
void *shown_graph = nullptr;
int shown_id = -1;

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

// This returns the raw value store writes, or compares with shown. An option with nothing selected
// may read negative.
long reading(const Row &r)
{
    switch (r.kind) {
    case STYLE: return fd_style_get(r.widget);
    case SCALE:
    case SCALE100: return dlmain_get_scale(r.widget);
    case TOGGLE: return dlmain_get_toggle(r.widget);
    case OPTION: return dlmain_get_option(r.widget);
    }
    return 0;
}

bool in_scale(Widget scale, long v)
{
    int lo = 0, hi = 0;
    // The limits are read from the scale itself, so one check serves the size, angle and
    // line-spacing scales.
    XtVaGetValues(scale, XmNminimum, &lo, XmNmaximum, &hi, nullptr);
    return v >= lo && v <= hi;
}

void show(Row &r, GoGraph *g, int id)
{
    const void *p = goprop_go_property(g, r.property, id, r.evaluate);
    // A missing property leaves the control as it was and is marked unshown. Unless the user
    // changes it, nothing is written back for it.
    bool exact = p != nullptr;
    if (r.kind == SCALE100) {
        const double d = p ? *static_cast<const double *>(p) : 0;
        // A negative size turns the automatic toggle on. Only -1 counts as shown exactly, so a
        // size of -2 is written back as -2 if the controls are left alone.
        const bool automatic = r.automatic && d < 0;
        if (r.automatic)
            dlmain_set_toggle(r.automatic, automatic ? 1 : 0);
        if (automatic) {
            // The toggle stands for -1 only; the scale keeps what it showed.
            exact = exact && d == -1.0;
        } else if (p) {
            const int v = fd_real_to_scale(d);
            // A size that is not finite, or whose scale value falls outside 10 to 100, is shown
            // but marked unshown.
            exact = std::isfinite(d) && in_scale(r.widget, v);
            dlmain_set_scale(r.widget, v);
        }
    } else {
        const int v = p ? *static_cast<const int *>(p) : 0;
        const bool automatic = r.automatic && v < 0;
        if (r.automatic)
            dlmain_set_toggle(r.automatic, automatic ? 1 : 0);
        if (automatic) {
            exact = exact && v == -1;
        } else if (p) {
            switch (r.kind) {
            case STYLE:
                fd_style_set(r.widget, r.style, v);
                // A style index with no picture is set but marked unshown, so its value survives
                // an untouched OK.
                exact = fd_style_picture(r.style, v) != XmUNSPECIFIED_PIXMAP;
                break;
            case SCALE:
                exact = in_scale(r.widget, v);
                dlmain_set_scale(r.widget, v);
                break;
            case TOGGLE:
                // A toggle property other than 0 or 1, such as 2, is marked unshown and kept
                // unless the toggle is clicked.
                exact = v == 0 || v == 1;
                dlmain_set_toggle(r.widget, v);
                break;
            case OPTION:
                dlmain_set_option(r.widget, v);
                // The option is set, then read back. If the menu had no entry for v, the reading
                // differs and the row is marked unshown.
                exact = dlmain_get_option(r.widget) == v;
                break;
            case SCALE100: break;
            }
        }
    }
    r.unshown = !exact;
    // The readings are taken after every setter has run, so store compares against exactly what
    // the controls showed.
    r.shown = reading(r);
    r.shown_automatic = r.automatic ? dlmain_get_toggle(r.automatic) : 0;
}

void store(const Row &r, GoGraph *g, int id, bool same)
{
    const long now = reading(r);
    const int automatic = r.automatic ? dlmain_get_toggle(r.automatic) : 0;
    // An unshown row is skipped only when writing to the text it was read from, with neither
    // control nor toggle touched. This leaves the stored value as it was. For another text, the
    // controls' values are written.
    if (same && r.unshown && now == r.shown && automatic == r.shown_automatic)
        return;
    if (r.kind == SCALE100) {
        const double d = automatic ? -1.0 : fd_scale_to_real(static_cast<int>(now));
        // A switched-on toggle writes -1.0. Otherwise the scale value goes through
        // fd_scale_to_real. Values the text rejects are not written.
        if (goprop_go_check_property_value(g, r.property, id, &d))
            goprop_go_set_property(g, r.property, id, &d);
        return;
    }
    // An option with no entry selected writes nothing.
    if (r.kind == OPTION && now < 0)
        return;
    const int v = automatic ? -1 : static_cast<int>(now);
    if (goprop_go_check_property_value(g, r.property, id, &v))
        goprop_go_set_property(g, r.property, id, &v);
}

Widget toggle_beside(Widget form, const char *name, Widget left)
{
    // Every automatic toggle uses message 15 and sits 6 pixels right of its control, level with
    // its top.
    Widget t = dl_toggle(form, name, ID, 15, dlmain_label_font);
    XtVaSetValues(t, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, left, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 6, nullptr);
    XmAddTabGroup(t);
    return t;
}

Widget scale_below(Widget form, const char *name, int title, int lo, int hi, int value, Widget above)
{
    Widget s = dlmain_create_scale(form, name, ID, title, lo, hi, value);
    // Scales stack down the form's left edge, each 4 pixels under `above`, at a fixed width of
    // 200.
    XtVaSetValues(s, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 4, XmNleftAttachment,
                  XmATTACH_FORM, XmNwidth, 200, nullptr);
    XtManageChild(s);
    XmAddTabGroup(s);
    return s;
}

// A label with a style button on its right, below `above` (none: the top).
Widget labelled_style(Widget form, const char *label_name, int label, const char *button, FdStyle kind, Widget above)
{
    Widget l = dl_label(form, label_name, ID, label, dlmain_label_font);
    if (above)
        dl_attach_top(l, above, 6);
    else
        dl_attach_top(l);
    dl_attach_left(l);
    // The button's left edge is 100 pixels from the form's left, so all style buttons line up
    // whatever the label widths.
    return fd_style_button(form, button, kind,
                           {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(l)),
                            arg(XmNleftAttachment, XmATTACH_FORM), arg(XmNleftOffset, 100)});
}

Widget make_text_frame(Widget form)
{
    Widget title = dl_label(form, "fontL", ID, 2, dlmain_title_font);
    dl_attach_top(title);
    dl_attach_left(title);
    Widget frame = XtVaCreateWidget("frame1", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                    XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                    XmATTACH_FORM, nullptr);
    Widget f = XtVaCreateWidget("f1_form", xmFormWidgetClass, frame, nullptr);
    Widget font = labelled_style(f, "titleFontL", 3, "titleFontB", FD_STYLE_FONT, nullptr);
    Widget fontg = toggle_beside(f, "fontgT", font);
    Widget colour = labelled_style(f, "fontColourL", 4, "titleColourB", FD_STYLE_COLOUR, font);
    Widget colg = toggle_beside(f, "colgT", colour);
    Widget size = scale_below(f, "sizeSC", 5, SCALE_SIZE_LOW, SCALE_SIZE_HIGH, SCALE_SIZE_LOW, colour);
    Widget sizeg = toggle_beside(f, "sizegT", size);
    // The size toggle is moved 16 pixels down from the scale's top instead of level with it.
    XtVaSetValues(sizeg, XmNtopOffset, 16, nullptr);
    Widget angle = scale_below(f, "angleSC", 6, 0, SCALE_ANGLE_HIGH, 0, size);
    Widget lines = scale_below(f, "linesSC", 16, 0, SCALE_LINES_HIGH, 0, angle);
    XtManageChild(f);
    XtManageChild(frame);
    // Font, colour and size each have an automatic toggle. Angle and line spacing have none, so a
    // negative value there is shown as a plain number.
    rows.push_back(Row{GP_ANNOTFONT, STYLE, FD_STYLE_FONT, 0, font, fontg});
    rows.push_back(Row{GP_FGCOL, STYLE, FD_STYLE_COLOUR, 0, colour, colg});
    rows.push_back(Row{GP_ANNOTSIZE, SCALE100, FD_STYLE_COLOUR, 0, size, sizeg});
    rows.push_back(Row{GP_ANNOTANGLE, SCALE, FD_STYLE_COLOUR, 0, angle, nullptr});
    rows.push_back(Row{GP_ANNOTLHEIGHT, SCALE, FD_STYLE_COLOUR, 0, lines, nullptr});
    return frame;
}

void make_background_frame(Widget form, Widget above)
{
    Widget title = dl_label(form, "labelsL", ID, 8, dlmain_title_font);
    dl_attach_top(title, above, 6);
    dl_attach_left(title);
    Widget frame = XtVaCreateWidget("frame2", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                    XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                    XmATTACH_FORM, nullptr);
    Widget f = XtVaCreateWidget("f2_form", xmFormWidgetClass, frame, nullptr);
    Widget opaque = dl_toggle(f, "opaqueT", ID, 9, dlmain_label_font);
    dl_attach_top(opaque);
    dl_attach_left(opaque);
    XmAddTabGroup(opaque);
    Widget bg = labelled_style(f, "bgColourL", 10, "labelColourB", FD_STYLE_COLOUR, opaque);
    const int entries[] = {12, 13, 14};
    Widget border = dlmain_create_option_menu(f, "borderO", ID, 11, entries, "backB");
    if (dlmain_label_font)
        XtVaSetValues(XmOptionButtonGadget(border), XmNfontList, dlmain_label_font, nullptr);
    XtVaSetValues(border, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, bg, XmNtopOffset, 4, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);
    XtManageChild(border);
    XmAddTabGroup(border);
    XtManageChild(f);
    XtManageChild(frame);
    // The background rows are read with evaluate 1, unlike the text rows above.
    rows.push_back(Row{GP_OPAQUE, TOGGLE, FD_STYLE_COLOUR, 1, opaque, nullptr});
    rows.push_back(Row{GP_BGCOL, STYLE, FD_STYLE_COLOUR, 1, bg, nullptr});
    rows.push_back(Row{GP_BORDER, OPTION, FD_STYLE_COLOUR, 1, border, nullptr});
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "text", ID, 2, DL_MODELESS);
    Widget form = XtVaCreateWidget("mainform", xmFormWidgetClass, rec->widget, nullptr);
    // The rows are cleared so that those from an earlier create do not stay beside the new ones.
    // first_time is reset so the seed values below are put into the new controls.
    rows.clear();
    first_time = true;
    Widget frame1 = make_text_frame(form);
    make_background_frame(form, frame1);
    XtManageChild(form);
    finish_dialog(rec, 1, HELP_ID, DL_NO_FORM);
    return 1;
}

Row *row_of(int property)
{
    for (Row &r : rows)
        if (r.property == property)
            return &r;
    return nullptr;
}

int setval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || rows.empty())
        return 0;
    // On the first setval the controls get seed values. show leaves a control untouched when its
    // property is missing, so a text lacking these properties shows font 0, colour 2, size 30 and
    // angle 0.
    if (first_time) {
        fd_style_set(row_of(GP_ANNOTFONT)->widget, FD_STYLE_FONT, 0);
        fd_style_set(row_of(GP_FGCOL)->widget, FD_STYLE_COLOUR, 2);
        dlmain_set_scale(row_of(GP_ANNOTSIZE)->widget, 30);
        dlmain_set_scale(row_of(GP_ANNOTANGLE)->widget, 0);
    }
    for (Row &r : rows)
        show(r, static_cast<GoGraph *>(v->graph), v->id);
    shown_graph = v->graph;
    shown_id = v->id;
    first_time = false;
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || rows.empty())
        return 0;
    // Unshown values are held back only when OK writes to the text that was last shown.
    const bool same = v->graph == shown_graph && v->id == shown_id;
    for (const Row &r : rows)
        store(r, static_cast<GoGraph *>(v->graph), v->id, same);
    return 1;
}

}  // namespace

void dltstyle_initialise_text_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    // The dialog is closed through fd_popdown rather than the standard record's default.
    rec->popdown = fd_popdown;
}
