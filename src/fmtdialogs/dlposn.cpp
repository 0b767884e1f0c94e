// Dialog 54: where an annotation text sits.  Its origin (the point of the
// text that is placed), the frame it is placed in (the canvas, the data,
// the graph, its area, the plot, or one of ten axes), the sides of the
// frame its offsets run from, the offsets and their units.  The annotation
// dialog runs its setval and getval when it fills itself and asks
// `dlposn_position_set` whether the text has a place or the user must put
// it there with the pointer.
//
// The menus cannot show every value the properties take (the caller's
// rectangle, the extra y axes past the eighth, canvas units, a third
// attachment): such a menu, left as it was, writes the value back as it
// found it, and so does an offset field the user did not change.

#include "dlannot.h"

#include "dlkit.h"
#include "dlvalues.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"
#include "vxmsg.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// ---- the pieces without a display ---------------------------------------------------------

DlposnShown dlposn_shown(int position)
{
    if (position >= 0 && position < DLPOSN_ENTRIES - 1)
        return {position, 0, true};
    if (position > DLPOSN_ENTRIES - 1)
        return {DLPOSN_ENTRIES - 1, position - 6, position - 6 < DLPOSN_AXES};
    return {DLPOSN_ENTRIES - 1, 0, false};
}

int dlposn_position_of(int entry, int axis)
{
    if (entry == DLPOSN_ENTRIES - 1)
        return 6 + (axis < 0 ? 0 : axis);
    return entry < 0 ? 0 : entry;
}

bool dlposn_axis_sensitive(int entry) { return entry == DLPOSN_ENTRIES - 1; }
bool dlposn_units_sensitive(int entry) { return entry >= 2 && entry <= 4; }

std::string dlposn_offset_text(double value)
{
    char text[64];
    snprintf(text, sizeof text, "%lf", value);
    if (strlen(text) <= DLPOSN_OFFSET_CHARS)
        return text;
    for (int digits = 17; digits > 0; digits--) {
        snprintf(text, sizeof text, "%.*g", digits, value);
        if (strlen(text) <= DLPOSN_OFFSET_CHARS)
            break;
    }
    return text;
}

bool dlposn_read_offset(std::string_view text, double &value)
{
    const std::string t = dl_trim(text);
    if (t.empty())
        return false;
    char *end = nullptr;
    const double v = strtod(t.c_str(), &end);
    if (end == t.c_str() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

// ---- the dialog ------------------------------------------------------------------------------------

namespace {

constexpr int ID = DL_POSITION;
constexpr int AXES_DIALOG = DL_AXIS;  // the axes dialog's set names the axes
constexpr int HELP_ID = 526;

int null_horiz = 0, null_vert = 0;

// The option menus that stand for one integer property each.
enum { M_ORIGIN, M_HORIZ, M_VERT, M_HUNIT, M_VUNIT, M_COUNT };
constexpr int menu_property[M_COUNT] = {GP_ORIGIN, GP_HATTACH, GP_VATTACH, GP_HUNIT, GP_VUNIT};

Widget menus[M_COUNT] = {};
Widget posn_menu = nullptr, axis_menu = nullptr;
Widget offset_text[2] = {};  // horizontal, vertical
constexpr int offset_property[2] = {GP_HOFFSET, GP_VOFFSET};

// What setval showed, to tell a control the user left from one he changed.
struct Shown {
    void *graph = nullptr;
    int id = -1;
    bool valid = false;
    int value[M_COUNT] = {};
    int reading[M_COUNT] = {};
    bool unshown[M_COUNT] = {};
    int position = 0;
    int entry = 0, axis = 0;
    bool position_unshown = false;
    double offset[2] = {};
    std::string text[2];  // empty: nothing shown
} shown;

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}

void apply_sensitivity(int entry)
{
    if (axis_menu)
        XtSetSensitive(axis_menu, dlposn_axis_sensitive(entry) ? True : False);
    for (int m : {M_HUNIT, M_VUNIT})
        if (menus[m])
            XtSetSensitive(menus[m], dlposn_units_sensitive(entry) ? True : False);
}

// A position entry chosen: the offsets no longer say where the text is.
void position_cb(Widget, XtPointer client, XtPointer)
{
    apply_sensitivity(static_cast<int>(reinterpret_cast<intptr_t>(client)));
    for (Widget t : offset_text)
        dl_set_text(t, "");
}

Widget option_menu(Widget form, const char *name, int label, std::initializer_list<int> entries, const char *button,
                   XtCallbackProc cb = nullptr)
{
    const std::vector<int> numbers(entries);
    Widget om = dlmain_create_option_menu(form, name, ID, label, numbers, button, cb);
    if (dlmain_label_font)
        XtVaSetValues(XmOptionButtonGadget(om), XmNfontList, dlmain_label_font, nullptr);
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

// The axis menu: x, y and z by name, then the extra y axes 2 to 8.
Widget axis_option_menu(Widget form)
{
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char *>("pulldown"), nullptr, 0);
    std::vector<Widget> buttons;
    for (int i = 0; i < DLPOSN_AXES; i++) {
        const std::string text = i < 3 ? std::string(dlmain_message(AXES_DIALOG, 3 + i))
                                       : vx_msgf(dlmain_catd, AXIS_SECONDARY_LABEL, i - 1);
        DlXmString s(text);
        Widget b = XtVaCreateWidget("axisB", xmPushButtonGadgetClass, pulldown, XmNlabelString, s.arg(), XmNuserData,
                                    reinterpret_cast<XtPointer>(static_cast<long>(i)), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(b, XmNfontList, dlmain_label_font, nullptr);
        buttons.push_back(b);
    }
    XtManageChildren(buttons.data(), static_cast<Cardinal>(buttons.size()));
    DlXmString label(ID, 32);
    Arg args[] = {arg(XmNsubMenuId, reinterpret_cast<XtArgVal>(pulldown)), arg(XmNlabelString, label.arg())};
    Widget om = XmCreateOptionMenu(form, const_cast<char *>("foraxisO"), args, XtNumber(args));
    if (dlmain_label_font) {
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
        XtVaSetValues(XmOptionButtonGadget(om), XmNfontList, dlmain_label_font, nullptr);
    }
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

// A labelled offset field beside the widget `left`, on the row of `top`.
Widget offset_field(Widget form, const char *label_name, int label, const char *name, Widget left)
{
    Widget l = dl_label(form, label_name, ID, label, dlmain_label_font);
    XtVaSetValues(l, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, left, XmNtopOffset, 8,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 10, nullptr);
    Widget t = dlmain_create_text_field(form, name, DLPOSN_OFFSET_CHARS, DLPOSN_OFFSET_CHARS);
    XtVaSetValues(t, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, left, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, l, XmNleftOffset, 4, nullptr);
    XtManageChild(t);
    XmAddTabGroup(t);
    return t;
}

void below(Widget w, Widget above, Widget left_with = nullptr)
{
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 4, nullptr);
    if (left_with)
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, left_with, nullptr);
    else
        XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, nullptr);
}

void beside(Widget w, Widget left)
{
    XtVaSetValues(w, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, left, XmNleftAttachment,
                  XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 10, nullptr);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "textpos", ID, 2, DL_MODELESS);
    Widget form = XtVaCreateWidget("form", xmFormWidgetClass, rec->widget, nullptr);
    menus[M_ORIGIN] = option_menu(form, "originO", 2, {3, 4, 5, 6, 7, 8, 9, 10, 11}, "originB");
    XtVaSetValues(menus[M_ORIGIN], XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    posn_menu = option_menu(form, "posnO", 12, {13, 14, 15, 16, 17, 18}, "posnB", position_cb);
    beside(posn_menu, menus[M_ORIGIN]);
    axis_menu = axis_option_menu(form);
    below(axis_menu, posn_menu, posn_menu);

    menus[M_HORIZ] = option_menu(form, "horizO", 19, {20, 21}, "horizB");
    below(menus[M_HORIZ], axis_menu);
    offset_text[0] = offset_field(form, "hoffsetL", 25, "hoffsetT", menus[M_HORIZ]);
    menus[M_HUNIT] = option_menu(form, "hunit", 27, {28, 29, 30, 31}, "hunitB");
    beside(menus[M_HUNIT], offset_text[0]);

    menus[M_VERT] = option_menu(form, "vertO", 19, {23, 24}, "vertB");
    below(menus[M_VERT], menus[M_HORIZ]);
    offset_text[1] = offset_field(form, "voffsetL", 26, "voffsetT", menus[M_VERT]);
    menus[M_VUNIT] = option_menu(form, "vunit", 27, {28, 29, 30, 31}, "vunitB");
    beside(menus[M_VUNIT], offset_text[1]);
    XtManageChild(form);
    finish_dialog(rec, 1, HELP_ID, DL_NO_FORM);
    return 1;
}

const int *int_property(GoGraph *g, int property, int id)
{
    return static_cast<const int *>(goprop_go_property(g, property, id, 1));
}

int setval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !posn_menu)
        return 0;
    auto *g = static_cast<GoGraph *>(v->graph);
    shown = Shown{};
    shown.graph = v->graph;
    shown.id = v->id;
    shown.valid = true;
    for (int m = 0; m < M_COUNT; m++) {
        const int *p = int_property(g, menu_property[m], v->id);
        shown.value[m] = p ? *p : 0;
        if (p)
            dlmain_set_option(menus[m], *p);
        shown.reading[m] = dlmain_get_option(menus[m]);
        shown.unshown[m] = !p || shown.reading[m] != *p;
    }
    const int *position = int_property(g, GP_POSITION, v->id);
    shown.position = position ? *position : 0;
    const DlposnShown s = dlposn_shown(shown.position);
    dlmain_set_option(posn_menu, s.entry);
    dlmain_set_option(axis_menu, s.axis);
    shown.entry = dlmain_get_option(posn_menu);
    shown.axis = dlmain_get_option(axis_menu);
    shown.position_unshown = !position || !s.exact || shown.entry != s.entry || shown.axis != s.axis;
    apply_sensitivity(shown.entry);
    for (int k = 0; k < 2; k++) {
        const auto *d = static_cast<const double *>(goprop_go_property(g, offset_property[k], v->id, 1));
        if (v->mode == ANNOT_EDIT && d) {
            shown.offset[k] = *d;
            dl_set_text(offset_text[k], dlposn_offset_text(*d));
            shown.text[k] = dl_get_text(offset_text[k]);
        } else {
            dl_set_text(offset_text[k], "");
        }
    }
    return 1;
}

void set_int(GoGraph *g, int property, int id, int value)
{
    if (goprop_go_check_property_value(g, property, id, &value))
        goprop_go_set_property(g, property, id, &value);
}

// One offset field: 1 when it gives the offset (stored), else 0.
int store_offset(GoGraph *g, int id, int k, bool same)
{
    const std::string text = dl_get_text(offset_text[k]);
    if (same && !shown.text[k].empty() && text == shown.text[k]) {
        // Left as shown: the value as it was, not its six decimals.
        goprop_go_set_property(g, offset_property[k], id, &shown.offset[k]);
        return 1;
    }
    double d = 0;
    if (!dlposn_read_offset(text, d) || !goprop_go_check_property_value(g, offset_property[k], id, &d))
        return 0;
    goprop_go_set_property(g, offset_property[k], id, &d);
    return 1;
}

int getval(DialogRecord *, void *value)
{
    null_horiz = null_vert = 1;
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !posn_menu)
        return 0;
    auto *g = static_cast<GoGraph *>(v->graph);
    // The rule for untouched controls holds only for the text they were
    // filled from.
    const bool same = shown.valid && shown.graph == v->graph && shown.id == v->id;
    auto store = [&](int m) {
        const int now = dlmain_get_option(menus[m]);
        if (same && shown.unshown[m] && now == shown.reading[m])
            return;
        if (now >= 0)
            set_int(g, menu_property[m], v->id, now);
    };
    store(M_ORIGIN);
    const int entry = dlmain_get_option(posn_menu), axis = dlmain_get_option(axis_menu);
    if (!(same && shown.position_unshown && entry == shown.entry && axis == shown.axis) && entry >= 0)
        set_int(g, GP_POSITION, v->id, dlposn_position_of(entry, axis));
    for (int m : {M_HORIZ, M_VERT, M_HUNIT, M_VUNIT})
        store(m);
    if (store_offset(g, v->id, 0, same))
        null_horiz = 0;
    if (store_offset(g, v->id, 1, same))
        null_vert = 0;
    return 1;
}

}  // namespace

int dlposn_position_set() { return !null_horiz && !null_vert ? 1 : 0; }

int dlposn_position_reset()
{
    null_horiz = null_vert = 1;
    return 1;
}

void dlposn_initialise_position_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }
