// Dialog 37: the selected graph's plot margins and the unit they count in,
// the two view angles of 3-D graphs, and the light of shaded surfaces (its
// two direction angles, the source's and the ambient intensity).
//
// The four margin scales sit around the unit menu as the margins sit
// around the plot.  The format record keeps the vertical margins in two
// adjacent fields: the first, under the property `bottommargin`, is the
// distance of the plot's top from the canvas's top edge, and the second,
// `topmargin`, the plot's offset from the canvas's lower edge (the graph
// engine's plot origin; world y grows upwards).  So "topSC" shows the
// first field and "bottomSC" the second, as the graph draws them.
//
// The margins are copied here rather than through a binding table: a
// change of units resets all four, and that counts as an edit of each even
// where the value shown stays the same.

#include "dllay.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Scale.h>

#include <cstdint>
#include <cstring>

DllayMarginRange dllay_unit_range(int units, DllayMarginRange current)
{
    switch (units) {
    case 0: return {10, 200, 10};
    case 1: return {5, 45, 10};
    default: return current;
    }
}

namespace {

constexpr int ID = DL_LAYOUT;
constexpr int HELP_DIALOG = 512;
enum { TOP = 0, LEFT, RIGHT, BOTTOM, MARGINS };

// The margins' properties in the scales' order.
constexpr const char *MARGIN_PROPERTY[MARGINS] = {"bottommargin", "leftmargin", "rightmargin", "topmargin"};

struct Margin {
    Widget scale;
    int property;
    bool unshown;  // the scale could not show the field's value
    int shown;     // what the scale read right after setval
};

Margin margins[MARGINS] = {};
Widget unit_buttons[2] = {};
Widget unit_menu = nullptr;
int current_units = 0;
// A unit was chosen since setval: every margin counts as edited.
bool units_chosen = false;
FdBindings bindings;

constexpr FdBinding TABLE[] = {
    {"yrotation", 0, "form1/frame1/form2/hangleSC", FD_SCALE},
    {"xrotation", 0, "form1/frame1/form2/vangleSC", FD_SCALE},
    {"ylightangle", 0, "form1/frame2/form3/hlightSC", FD_SCALE},
    {"xlightangle", 0, "form1/frame2/form3/vlightSC", FD_SCALE},
    {"lightint", 0, "form1/frame2/form3/sourceSC", FD_SCALE100},
    {"ambint", 0, "form1/frame2/form3/ambientSC", FD_SCALE100},
};

DllayMarginRange range_of(Widget scale)
{
    DllayMarginRange r{};
    XtVaGetValues(scale, XmNminimum, &r.minimum, XmNmaximum, &r.maximum, XmNvalue, &r.value, nullptr);
    return r;
}

// The margin-unit change, from a unit button or from setval.
void set_units(int units)
{
    current_units = units;
    for (Margin &m : margins) {
        const DllayMarginRange now = range_of(m.scale);
        const DllayMarginRange r = dllay_unit_range(units, now);
        if (r.minimum == now.minimum && r.maximum == now.maximum && r.value == now.value)
            continue;
        // Value and range together: the scale never holds a value outside.
        XtVaSetValues(m.scale, XmNminimum, r.minimum, XmNmaximum, r.maximum, XmNvalue, r.value, nullptr);
    }
}

void unit_cb(Widget, XtPointer client, XtPointer)
{
    set_units(static_cast<int>(reinterpret_cast<intptr_t>(client)));
    units_chosen = true;
}

Widget scale(Widget form, const char *name, int title, int minimum, int maximum, int value)
{
    Widget s = dlmain_create_scale(form, name, ID, title, minimum, maximum, value);
    XmAddTabGroup(s);
    return s;
}

Widget make_margins(Widget form1)
{
    const DlSection s = dl_section(form1, "marginL", ID, LAY_MARGINS_LABEL.number, "frame1", "form2", nullptr);
    Widget f = s.form;
    Widget &top = margins[TOP].scale, &left = margins[LEFT].scale;
    Widget &right = margins[RIGHT].scale, &bottom = margins[BOTTOM].scale;
    top = scale(f, "topSC", -1, 10, 200, 10);
    left = scale(f, "leftSC", -1, 10, 200, 10);
    static const int entries[] = {LAY_UNITS_LENGTH.number, LAY_UNITS_PERCENT.number};
    unit_menu = dlmain_create_option_menu(f, "marginO", ID, LAY_UNITS.number, entries, "marginB", unit_cb);
    Widget pulldown = nullptr;
    XtVaGetValues(unit_menu, XmNsubMenuId, &pulldown, nullptr);
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    for (Cardinal i = 0; i < n && i < 2; i++)
        unit_buttons[i] = children[i];
    right = scale(f, "rightSC", -1, 10, 200, 10);
    bottom = scale(f, "bottomSC", -1, 10, 200, 10);
    // Top above the unit menu, left and right beside it, bottom below.
    dl_attach_top(top);
    dl_attach_left(top, left, 5);
    dl_attach_top(left, top, 5);
    dl_attach_left(left);
    dl_attach_left(unit_menu, left, 5);
    dl_align_top(unit_menu, left);
    dl_attach_left(right, unit_menu, 5);
    dl_align_top(right, left);
    dl_attach_top(bottom, left, 5);
    dl_attach_left(bottom, left, 5);
    Widget all[MARGINS] = {top, left, right, bottom};
    XtManageChildren(all, MARGINS);
    XtManageChild(unit_menu);
    XmAddTabGroup(unit_menu);
    // The view angles under the left and the right margin scales.
    Widget angles[2] = {scale(f, "hangleSC", LAY_HANGLE.number, -180, 180, -180),
                        scale(f, "vangleSC", LAY_VANGLE.number, -90, 90, -90)};
    dl_attach_top(angles[0], bottom, 10);
    dl_attach_left(angles[0]);
    dl_align_top(angles[1], angles[0]);
    XtVaSetValues(angles[1], XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, right, nullptr);
    XtManageChildren(angles, 2);
    for (int i = 0; i < MARGINS; i++)
        goprop_go_lookup_property(MARGIN_PROPERTY[i], &margins[i].property, nullptr, nullptr, nullptr);
    return s.frame;
}

void make_light(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "lightL", ID, LAY_LIGHT_LABEL.number, "frame2", "form3", above);
    Widget scales[4] = {scale(s.form, "hlightSC", LAY_HLIGHT.number, -90, 90, 0),
                        scale(s.form, "vlightSC", LAY_VLIGHT.number, -90, 90, 0),
                        scale(s.form, "sourceSC", LAY_SOURCE.number, 0, 100, 0),
                        scale(s.form, "ambientSC", LAY_AMBIENT.number, 0, 100, 0)};
    dl_attach_top(scales[0]);
    dl_attach_left(scales[0]);
    dl_align_top(scales[1], scales[0]);
    dl_attach_left(scales[1], scales[0], 15);
    dl_attach_top(scales[2], scales[0], 5);
    dl_attach_left(scales[2]);
    dl_align_top(scales[3], scales[2]);
    XtVaSetValues(scales[3], XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, scales[1], nullptr);
    XtManageChildren(scales, 4);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "layout", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    make_light(form1, make_margins(form1));
    current_units = 0;
    units_chosen = false;
    fd_finish_bound(rec, form1, HELP_DIALOG, bindings, TABLE);
    return 1;
}

int32_t *margin_field(GoFormat *f, const Margin &m)
{
    return static_cast<int32_t *>(goprop_go_format_field(f, m.property, 0));
}

void show_margin(Margin &m, GoFormat *f)
{
    const int32_t v = *margin_field(f, m);
    const DllayMarginRange r = range_of(m.scale);
    m.unshown = v < r.minimum || v > r.maximum;
    dlmain_set_scale(m.scale, v);
    m.shown = dlmain_get_scale(m.scale);
}

// The margins in their unit (the bindings hold the rest).
void show_margins(GoFormat &f)
{
    dlmain_set_option(unit_menu, f.margin_units);
    set_units(f.margin_units);
    units_chosen = false;
    for (Margin &m : margins)
        show_margin(m, &f);
}

void store_margins(GoFormat &f)
{
    f.margin_units = current_units;
    for (Margin &m : margins) {
        const int32_t v = dlmain_get_scale(m.scale);
        // A margin the scale could not show stays unless the user moved it.
        if (m.unshown && !units_chosen && v == m.shown)
            continue;
        if (goprop_go_check_property_value(nullptr, m.property, 0, &v))
            *margin_field(&f, m) = v;
        else
            show_margin(m, &f);
    }
}

int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value, show_margins); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value, store_margins); }

}  // namespace

int dllay_margin_units() { return current_units; }

void dllay_initialise_layout_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
}
