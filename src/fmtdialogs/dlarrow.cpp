// Dialog 56: the arrows drawn from one annotation text.  A list of the
// text's arrows, Add and Delete, and for the arrow chosen in the list its
// origin on the text, the coordinates of its tip, its colour, whether it
// has a head, the head's size and angle, the line's thickness and whether
// the head is filled.  The annotation dialog opens it for its text.
//
// Add and Delete act on the arrow objects at once; the other settings are
// held here while the dialog is open and written into the arrows at OK.
// An opening belongs to its text: when it ends without OK (Cancel, the
// window manager's close, or the annotation dialog taken down) the arrows
// it added or deleted are put back as it found them, onto that text and
// at once; after that the list, what is held and the objects agree again.
// A control the user left as it was shown keeps the arrow's value as it
// was, also a value the control cannot show (a coordinate longer than its
// field, a size beyond its scale).

#include "dlarrow.h"

#include "dlkit.h"
#include "dlvalues.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goobj.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/List.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstdio>
#include <initializer_list>

// ---- the pieces without a display ----------------------------------------------------------

int dlarrow_after_delete(int n, int s)
{
    if (n < 2)
        return 0;
    return s < n ? s : 1;
}

std::string dlarrow_tip_from_field(const std::string &held, const std::string &shown, const std::string &field)
{
    if (field == shown)
        return held;
    return dl_trim(field);
}

// ---- the dialog ------------------------------------------------------------------------------------

namespace {

constexpr int ID = DL_ARROW;
constexpr int HELP_ID = 528;
constexpr int SIZE_LOW = 5, SIZE_HIGH = 50, ANGLE_LOW = 10, ANGLE_HIGH = 80, THICK_HIGH = 10;
constexpr int RESET_COLOUR = 3, RESET_ORIGIN = 7;

Widget list_w = nullptr, add_b = nullptr, del_b = nullptr;
Widget origin_o = nullptr, style_o = nullptr, colour_b = nullptr;
Widget size_sc = nullptr, angle_sc = nullptr, thick_sc = nullptr, opaque_t = nullptr;
Widget tip_t[3] = {};

// The text being edited (`global_val`).
GoGraph *graph = nullptr;
int text = -1;

// `infolist`, one entry per list item; `arrowlist` holds the items' texts.
std::vector<ArrowInfo> infolist;
DlItemList arrowlist;
int last_position = -1;

// What the controls read right after an entry was shown.
struct Shown {
    int colour = 0, tip = 0, origin = 0, size = 0, angle = 0, thickness = 0, opaque = 0;
    std::string coordinate[3];
} shown;

// The arrows of the text as this opening found them, and whether it has
// added or deleted any since.
struct Opening {
    bool held = false;
    bool changed = false;
    GoGraph *graph = nullptr;
    int text = -1;
    std::vector<ArrowInfo> saved;
} opening;

constexpr int tip_property[3] = {GP_ARROW_X, GP_ARROW_Y, GP_ARROW_Z};

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

// ---- the arrow objects -----------------------------------------------------------------

int int_of(GoGraph *g, int property, int id)
{
    const auto *v = static_cast<const int *>(goprop_go_property(g, property, id, 0));
    return v ? *v : 0;
}

ArrowInfo read_arrow(GoGraph *g, int id)
{
    ArrowInfo a;
    a.id = id;
    a.origin = int_of(g, GP_ORIGIN, id);
    std::string *texts[3] = {&a.x, &a.y, &a.z};
    for (int k = 0; k < 3; k++) {
        const auto *t = static_cast<const char *>(goprop_go_property(g, tip_property[k], id, 0));
        *texts[k] = t ? t : "";
    }
    a.colour = int_of(g, GP_FGCOL, id);
    a.tip = int_of(g, GP_ARROW_TIP, id);
    a.angle = int_of(g, GP_ARROW_HANGLE, id);
    a.size = int_of(g, GP_ARROW_SCALE, id);
    a.thickness = int_of(g, GP_LINEW, id);
    a.opaque = int_of(g, GP_OPAQUE, id);
    return a;
}

void set_int(GoGraph *g, int property, int id, int value)
{
    if (goprop_go_check_property_value(g, property, id, &value))
        goprop_go_set_property(g, property, id, &value);
}

// The settings into the arrow `id`, in the order its dialog has always
// written them.
void write_arrow(GoGraph *g, int id, const ArrowInfo &a)
{
    set_int(g, GP_FGCOL, id, a.colour);
    set_int(g, GP_ARROW_HANGLE, id, a.angle);
    set_int(g, GP_ARROW_SCALE, id, a.size);
    set_int(g, GP_LINEW, id, a.thickness);
    set_int(g, GP_ORIGIN, id, a.origin);
    set_int(g, GP_ARROW_TIP, id, a.tip);
    set_int(g, GP_OPAQUE, id, a.opaque);
    const std::string *texts[3] = {&a.x, &a.y, &a.z};
    for (int k = 0; k < 3; k++)
        if (goprop_go_check_property_value(g, tip_property[k], id, texts[k]->c_str()))
            goprop_go_set_property(g, tip_property[k], id, texts[k]->c_str());
}

// Puts back the arrows the opening found, when it added or deleted any:
// the text's arrows of now go, the saved ones come again (with new ids).
// The opening ends either way.
void end_opening()
{
    if (opening.held && opening.changed && opening.graph) {
        for (int id : gobj_go_get_arrows(opening.graph, opening.text))
            gobj_go_destroy_arrow(opening.graph, opening.text, id);
        for (const ArrowInfo &a : opening.saved) {
            const int id = gobj_go_create_arrow(opening.graph, opening.text);
            if (id >= 0)
                write_arrow(opening.graph, id, a);
        }
    }
    opening = Opening{};
}

// ---- the controls ----------------------------------------------------------------------------

void capture_shown()
{
    shown.colour = fd_style_get(colour_b);
    shown.tip = dlmain_get_option(style_o);
    shown.origin = dlmain_get_option(origin_o);
    shown.size = dlmain_get_scale(size_sc);
    shown.angle = dlmain_get_scale(angle_sc);
    shown.thickness = dlmain_get_scale(thick_sc);
    shown.opaque = dlmain_get_toggle(opaque_t);
    for (int k = 0; k < 3; k++)
        shown.coordinate[k] = dl_get_text(tip_t[k]);
}

void show_entry(const ArrowInfo &a)
{
    fd_style_set(colour_b, FD_STYLE_COLOUR, a.colour);
    dlmain_set_scale(angle_sc, a.angle);
    dlmain_set_scale(size_sc, a.size);
    dlmain_set_scale(thick_sc, a.thickness);
    dlmain_set_option(origin_o, a.origin);
    dlmain_set_option(style_o, a.tip);
    const std::string *texts[3] = {&a.x, &a.y, &a.z};
    for (int k = 0; k < 3; k++)
        dl_set_text(tip_t[k], *texts[k]);
    dlmain_set_toggle(opaque_t, a.opaque);
    capture_shown();
}

// The controls into an entry: only what the user changed since the entry
// was shown.
void save_entry(ArrowInfo &a)
{
    auto take = [](int now, int was, int &field) {
        if (now != was)
            field = now;
    };
    take(fd_style_get(colour_b), shown.colour, a.colour);
    const int tip = dlmain_get_option(style_o), origin = dlmain_get_option(origin_o);
    if (tip >= 0)
        take(tip, shown.tip, a.tip);
    if (origin >= 0)
        take(origin, shown.origin, a.origin);
    take(dlmain_get_scale(size_sc), shown.size, a.size);
    take(dlmain_get_scale(angle_sc), shown.angle, a.angle);
    take(dlmain_get_scale(thick_sc), shown.thickness, a.thickness);
    take(dlmain_get_toggle(opaque_t), shown.opaque, a.opaque);
    std::string *texts[3] = {&a.x, &a.y, &a.z};
    for (int k = 0; k < 3; k++)
        *texts[k] = dlarrow_tip_from_field(*texts[k], shown.coordinate[k], dl_get_text(tip_t[k]));
}

void show_items()
{
    arrowlist.clear();
    char item[32];
    for (size_t i = 0; i < infolist.size(); i++) {
        snprintf(item, sizeof item, "arrow%zu", i);
        arrowlist.add(item);
    }
    arrowlist.show(list_w);
    last_position = -1;
}

// The list emptied and the controls at their starting values.
void reset_dialog()
{
    infolist.clear();
    show_items();
    fd_style_set(colour_b, FD_STYLE_COLOUR, RESET_COLOUR);
    dlmain_set_scale(angle_sc, ANGLE_LOW);
    dlmain_set_scale(size_sc, SIZE_LOW);
    dlmain_set_scale(thick_sc, 0);
    dlmain_set_option(origin_o, RESET_ORIGIN);
    dlmain_set_option(style_o, 0);
    for (Widget t : tip_t)
        dl_set_text(t, "");
    dlmain_set_toggle(opaque_t, 0);
    capture_shown();
}

void select_position(int position)
{
    XmListSelectPos(list_w, position, True);
    XmListSetKbdItemPos(list_w, position);
    int top = 0, visible = 0;
    XtVaGetValues(list_w, XmNtopItemPosition, &top, XmNvisibleItemCount, &visible, nullptr);
    if (position < top)
        XmListSetPos(list_w, position);
    else if (position >= top + visible)
        XmListSetBottomPos(list_w, position);
}

// ---- callbacks ---------------------------------------------------------------------------------

void select_cb(Widget, XtPointer, XtPointer call)
{
    const int p = static_cast<XmListCallbackStruct *>(call)->item_position;
    if (last_position >= 0 && last_position < static_cast<int>(infolist.size()))
        save_entry(infolist[last_position]);
    if (p < 1 || p > static_cast<int>(infolist.size()))
        return;
    show_entry(infolist[p - 1]);
    last_position = p - 1;
}

void add_cb(Widget, XtPointer, XtPointer)
{
    if (!graph)
        return;
    const int id = gobj_go_create_arrow(graph, text);
    if (id < 0)
        return;
    opening.changed = true;
    infolist.push_back(read_arrow(graph, id));
    // The entry shown now keeps its edits: the selection saves them.
    const int shown_before = last_position;
    show_items();
    last_position = shown_before;
    select_position(static_cast<int>(infolist.size()));
}

void delete_cb(Widget, XtPointer, XtPointer)
{
    int *positions = nullptr, count = 0;
    if (!XmListGetSelectedPos(list_w, &positions, &count) || count < 1) {
        XtFree(reinterpret_cast<char *>(positions));
        return;
    }
    const int s = positions[0];
    XtFree(reinterpret_cast<char *>(positions));
    const int n = static_cast<int>(infolist.size());
    if (s < 1 || s > n || !graph)
        return;
    opening.changed = true;
    gobj_go_destroy_arrow(graph, text, infolist[s - 1].id);
    infolist.erase(infolist.begin() + (s - 1));
    // The deleted entry's unsaved edits go with it.
    show_items();
    const int next = dlarrow_after_delete(n, s);
    if (next == 0)
        reset_dialog();
    else
        select_position(next);
}

// ---- construction --------------------------------------------------------------------------

// An option menu as the framework's, its pulldown named `pulldown`.
Widget option_menu(Widget form, const char *name, const char *pulldown, int label, std::initializer_list<int> entries,
                   const char *button)
{
    Widget menu = XmCreatePulldownMenu(form, const_cast<char *>(pulldown), nullptr, 0);
    std::vector<Widget> buttons;
    long position = 0;
    for (int n : entries) {
        DlXmString s(ID, n);
        Widget b = XtVaCreateWidget(button, xmPushButtonGadgetClass, menu, XmNlabelString, s.arg(), XmNuserData,
                                    reinterpret_cast<XtPointer>(position++), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(b, XmNfontList, dlmain_label_font, nullptr);
        buttons.push_back(b);
    }
    XtManageChildren(buttons.data(), static_cast<Cardinal>(buttons.size()));
    DlXmString l(ID, label);
    Arg args[] = {arg(XmNsubMenuId, w_arg(menu)), arg(XmNlabelString, l.arg()),
                  arg(XmNmenuHistory, w_arg(buttons[0]))};
    Widget om = XmCreateOptionMenu(form, const_cast<char *>(name), args, XtNumber(args));
    if (dlmain_label_font) {
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
        XtVaSetValues(XmOptionButtonGadget(om), XmNfontList, dlmain_label_font, nullptr);
    }
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

void below(Widget w, Widget above, int offset = 4)
{
    if (above)
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, offset, nullptr);
    else
        XtVaSetValues(w, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, offset, nullptr);
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 4, nullptr);
}

Widget scale_below(Widget form, const char *name, int title, int lo, int hi, int value, Widget above)
{
    Widget s = dlmain_create_scale(form, name, ID, title, lo, hi, value);
    below(s, above);
    XtVaSetValues(s, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 4, nullptr);
    XtManageChild(s);
    XmAddTabGroup(s);
    return s;
}

Widget frame_below(Widget form, const char *name, Widget above)
{
    return XtVaCreateWidget(name, xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                            XmNleftAttachment, XmATTACH_FORM, nullptr);
}

// The list of arrows with Add and Delete on its right.
Widget make_arrows_frame(Widget form, Widget title)
{
    Widget frame = frame_below(form, "frame1", title);
    Widget f = XtVaCreateWidget("f1_form", xmFormWidgetClass, frame, nullptr);
    Arg args[4];
    Cardinal n = 0;
    XtSetArg(args[n], XmNselectionPolicy, XmSINGLE_SELECT), n++;
    XtSetArg(args[n], XmNvisibleItemCount, 6), n++;
    XtSetArg(args[n], XmNscrollBarDisplayPolicy, XmSTATIC), n++;
    if (dlmain_data_font)
        XtSetArg(args[n], XmNfontList, dlmain_data_font), n++;
    list_w = XmCreateScrolledList(f, const_cast<char *>("arrowList"), args, n);
    XtVaSetValues(XtParent(list_w), XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 4, XmNleftAttachment,
                  XmATTACH_FORM, XmNleftOffset, 4, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 4, nullptr);
    XtAddCallback(list_w, XmNsingleSelectionCallback, select_cb, nullptr);
    XtAddCallback(list_w, XmNdefaultActionCallback, select_cb, nullptr);
    XtManageChild(list_w);
    XmAddTabGroup(list_w);
    auto button = [&](const char *name, int label, Widget above) {
        DlXmString s(ID, label);
        Widget b = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, f, XmNlabelString, s.arg(),
                                           XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, XtParent(list_w),
                                           XmNleftOffset, 8, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 4,
                                           nullptr);
        if (above)
            XtVaSetValues(b, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 4, nullptr);
        else
            XtVaSetValues(b, XmNtopAttachment, XmATTACH_FORM, XmNtopOffset, 4, nullptr);
        if (dlmain_button_font)
            XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
        XmAddTabGroup(b);
        return b;
    };
    add_b = button("addArrowB", 5, nullptr);
    del_b = button("delArrowB", 6, add_b);
    XtAddCallback(add_b, XmNactivateCallback, add_cb, nullptr);
    XtAddCallback(del_b, XmNactivateCallback, delete_cb, nullptr);
    XtManageChild(f);
    XtManageChild(frame);
    return frame;
}

// The origin on the text and the tip's three coordinates.
Widget make_position_frame(Widget form, Widget title)
{
    Widget frame = frame_below(form, "frame2", title);
    Widget f = XtVaCreateWidget("f2_form", xmFormWidgetClass, frame, nullptr);
    origin_o = option_menu(f, "originO", "pulldown", 7, {8, 9, 10, 11, 12, 13, 14, 15, 16}, "originB");
    below(origin_o, nullptr);
    const char *labels[3] = {"xL", "yL", "zL"}, *fields[3] = {"xT", "yT", "zT"};
    Widget above = origin_o;
    for (int k = 0; k < 3; k++) {
        Widget l = dl_label(f, labels[k], ID, 18 + k, dlmain_label_font);
        below(l, above, 10);
        XtVaSetValues(l, XmNleftOffset, 10, nullptr);
        tip_t[k] = dlmain_create_text_field(f, fields[k], DLARROW_TIP_CHARS, DLARROW_TIP_CHARS);
        XtVaSetValues(tip_t[k], XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNtopOffset, 4,
                      XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 40, XmNbottomOffset, 4, nullptr);
        XtManageChild(tip_t[k]);
        XmAddTabGroup(tip_t[k]);
        above = tip_t[k];
    }
    XtVaSetValues(above, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(f);
    XtManageChild(frame);
    return frame;
}

// The colour, the tip style, the head's size and angle, the thickness
// and the filled head, right of the left column.
void make_properties_frame(Widget form, Widget left, Widget bottom)
{
    Widget title = dl_label(form, "propL", ID, 4, dlmain_title_font);
    XtVaSetValues(title, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left,
                  XmNleftOffset, 10, nullptr);
    Widget frame = XtVaCreateWidget("frame3", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                    XmNtopWidget, title, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left,
                                    XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNbottomAttachment,
                                    XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, bottom, nullptr);
    Widget f = XtVaCreateWidget("f3_form", xmFormWidgetClass, frame, nullptr);
    Widget colour_l = dl_label(f, "colourL", ID, 22, dlmain_label_font);
    below(colour_l, nullptr, 8);
    colour_b = fd_style_button(f, "colourB", FD_STYLE_COLOUR,
                               {arg(XmNtopAttachment, XmATTACH_FORM), arg(XmNtopOffset, 4),
                                arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(colour_l)),
                                arg(XmNleftOffset, 10)});
    style_o = option_menu(f, "styleO", "pulldown2", 25, {26, 27}, "styleB");
    below(style_o, colour_b);
    size_sc = scale_below(f, "sizeSC", 21, SIZE_LOW, SIZE_HIGH, SIZE_LOW, style_o);
    angle_sc = scale_below(f, "angleSC", 30, ANGLE_LOW, ANGLE_HIGH, ANGLE_LOW, size_sc);
    thick_sc = scale_below(f, "thickSC", 23, 0, THICK_HIGH, 5, angle_sc);
    opaque_t = dl_toggle(f, "opaqueT", ID, 24, dlmain_label_font);
    below(opaque_t, thick_sc, 6);
    XmAddTabGroup(opaque_t);
    XtManageChild(f);
    XtManageChild(frame);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "textArrow", ID, 1, DL_MODELESS);
    Widget form = XtVaCreateWidget("mainform", xmFormWidgetClass, rec->widget, nullptr);
    Widget arrows_l = dl_label(form, "arrowsL", ID, 2, dlmain_title_font);
    dl_attach_top(arrows_l);
    dl_attach_left(arrows_l);
    Widget frame1 = make_arrows_frame(form, arrows_l);
    Widget posn_l = dl_label(form, "posnL", ID, 3, dlmain_title_font);
    dl_attach_top(posn_l, frame1, 6);
    dl_attach_left(posn_l);
    Widget frame2 = make_position_frame(form, posn_l);
    // The left column as wide as its wider frame.
    XtVaSetValues(frame1, XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, frame2, nullptr);
    make_properties_frame(form, frame2, frame2);
    XtManageChild(form);
    finish_dialog(rec, 1, HELP_ID, DL_NO_FORM);
    infolist.clear();
    opening = Opening{};
    reset_dialog();
    return 1;
}

// ---- methods --------------------------------------------------------------------------------------

int setval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !list_w)
        return 0;
    // An opening that has not ended (the same text filled again, or
    // another) ends here: its adds and deletes go back onto its own text.
    end_opening();
    graph = static_cast<GoGraph *>(v->graph);
    text = v->id;
    reset_dialog();
    opening.held = true;
    opening.graph = graph;
    opening.text = text;
    for (int id : gobj_go_get_arrows(graph, text))
        infolist.push_back(read_arrow(graph, id));
    opening.saved = infolist;
    if (infolist.empty())
        return 1;
    show_items();
    select_position(1);
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *v = static_cast<AnnotValue *>(value);
    if (!v || !list_w)
        return 0;
    // What is held belongs to the text it was filled from; another text
    // receives none of it (the opening then ends without OK).
    if (!opening.held || v->graph != opening.graph || v->id != opening.text)
        return 1;
    // Every entry is written whether or not an item is chosen: a click on
    // the chosen item takes the choice away, not the edits held.
    if (last_position >= 0 && last_position < static_cast<int>(infolist.size()))
        save_entry(infolist[last_position]);
    for (const ArrowInfo &a : infolist)
        write_arrow(graph, a.id, a);
    opening = Opening{};
    reset_dialog();
    return 1;
}

// Closing without OK puts the opening's adds and deletes back.
int popdown(DialogRecord *rec)
{
    end_opening();
    if (list_w)
        reset_dialog();
    return fd_popdown(rec);
}

}  // namespace

const std::vector<ArrowInfo> &dlarrow_entries() { return infolist; }
bool dlarrow_snapshot_held() { return opening.held; }
Widget dlarrow_list() { return dlmain_make_now(&dlmain_dialogs[ID]), list_w; }
Widget dlarrow_add_button() { return dlmain_make_now(&dlmain_dialogs[ID]), add_b; }
Widget dlarrow_delete_button() { return dlmain_make_now(&dlmain_dialogs[ID]), del_b; }

void dlarrow_initialise_arrow_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = popdown;
}
