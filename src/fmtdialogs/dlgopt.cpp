// Dialog 45: the options only some graph kinds have.  Every option widget
// lives on one form; the kind's options mask says which groups of them
// show, stacked in the table's order (dlgopttab.cpp).  Choosing a kind in
// the kind menu only shows that kind's groups: the graph keeps its kind,
// and every option is written back whether its group shows or not.
//
// The groups are data (dlgopttab: per group the options-mask bit, its
// widgets with kind, name, message, property and conversion, and the anchor
// the next group hangs under); which groups show and how they stack is a
// pure function of the mask (`dlgopt_stack`), so headless tests check every
// kind's stack. Values go through the kit's binding table, but for the
// colour-by menu (`coloursurf` with `cmaprange`), the pie label bits and the
// hidden box-width field.

#include "dlgopt.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "gomain.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr int ID = DL_GRAPH_OPTIONS;
constexpr int HELP_DIALOG = 517;
constexpr int SET = ID + 2;
constexpr int FIELD_LENGTH = 12;
constexpr Dimension SCALE_WIDTH = 180;

struct Made {
    const DlgoptWidget *spec;
    Widget widget;
};

std::vector<Made> made;     // every option widget, in table order
std::vector<Widget> shown;  // the ones managed now
Widget kind_menu = nullptr, sdx_label = nullptr, sdx_text = nullptr;
int shown_kind = -1, format_kind = -1;
FdBindings bindings;
// Where controls carry parts of fields (the colour-by entry, the pie label
// bits): what they read right after setval, and whether they could show
// the fields at all.  Fields they could not show stay unless the user
// changed the controls.
int colour_by_read = -1, pie_bits_read = 0;
bool colour_by_unshown = false, pie_bits_unshown = false;

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

Widget find(const char *name)
{
    for (const Made &m : made)
        if (!strcmp(m.spec->name, name))
            return m.widget;
    return nullptr;
}

uint32_t options_mask(int kind)
{
    for (GoClass *c : gomain_graph_class)
        if (c && c->kind == kind)
            return static_cast<uint32_t>(c->options_mask);
    return 0;
}

// An option menu whose pulldown has a name of its own; each entry keeps
// `values[i]` (its position unless given) in its user data.
Widget option_menu(Widget parent, const char *name, const char *pulldown_name, const char *button, int label_set,
                   int label_number, const std::vector<std::string> &entries, const std::vector<int> &values,
                   XtCallbackProc cb, std::vector<Arg> args = {})
{
    Widget pulldown = XmCreatePulldownMenu(parent, const_cast<char *>(pulldown_name), nullptr, 0);
    std::vector<Widget> buttons;
    for (size_t i = 0; i < entries.size(); i++) {
        DlXmString s(entries[i]);
        const long value = i < values.size() ? values[i] : static_cast<long>(i);
        Arg bargs[] = {arg(XmNlabelString, s.arg()), arg(XmNuserData, value),
                       arg(XmNfontList, reinterpret_cast<XtArgVal>(dlmain_label_font))};
        Widget b = XtCreateWidget(button, xmPushButtonGadgetClass, pulldown, bargs, dlmain_label_font ? 3 : 2);
        if (cb)
            XtAddCallback(b, XmNactivateCallback, cb, reinterpret_cast<XtPointer>(value));
        buttons.push_back(b);
    }
    if (!buttons.empty())
        XtManageChildren(buttons.data(), static_cast<Cardinal>(buttons.size()));
    DlXmString label(std::string(dlmain_raw_message(label_set, label_number)));
    args.push_back(arg(XmNsubMenuId, w_arg(pulldown)));
    args.push_back(arg(XmNlabelString, label.arg()));
    Widget om = XmCreateOptionMenu(parent, const_cast<char *>(name), args.data(), static_cast<Cardinal>(args.size()));
    if (dlmain_label_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
    return om;
}

// ---- showing a kind's groups ---------------------------------------------------------------

void show_kind(int kind)
{
    if (kind == shown_kind)
        return;
    shown_kind = kind;
    const uint32_t mask = options_mask(kind);
    std::vector<Widget> all;
    all.reserve(made.size());
    for (const Made &m : made)
        all.push_back(m.widget);
    XtUnmanageChildren(all.data(), static_cast<Cardinal>(all.size()));
    shown.clear();
    for (const DlgoptStacked &s : dlgopt_stack(mask)) {
        Widget first = find(s.first);
        if (s.under)
            XtVaSetValues(first, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, find(s.under), nullptr);
        else
            XtVaSetValues(first, XmNtopAttachment, XmATTACH_FORM, nullptr);
        for (const DlgoptWidget &w : s.group->widgets)
            shown.push_back(find(w.name));
    }
    XtManageChildren(shown.data(), static_cast<Cardinal>(shown.size()));
}

void kind_cb(Widget, XtPointer client, XtPointer) { show_kind(static_cast<int>(reinterpret_cast<intptr_t>(client))); }

// ---- making the widgets ------------------------------------------------------------------------

std::vector<std::string> entry_texts(const DlgoptWidget &w)
{
    std::vector<std::string> texts;
    for (int i = 0; i < w.entries; i++)
        texts.emplace_back(dlmain_raw_message(SET, w.entry_list ? w.entry_list[i] : w.first_entry + i));
    return texts;
}

// A widget of the table, made with its attachments `args` at once.
Widget make_one(Widget form, const DlgoptWidget &w, std::vector<Arg> args)
{
    auto add = [&](String name, XtArgVal value) { args.push_back(arg(name, value)); };
    const auto count = [&] { return static_cast<Cardinal>(args.size()); };
    if ((w.kind == DLGOPT_LABEL || w.kind == DLGOPT_TOGGLE || w.kind == DLGOPT_SCALE) && dlmain_label_font)
        add(XmNfontList, reinterpret_cast<XtArgVal>(dlmain_label_font));
    switch (w.kind) {
    case DLGOPT_LABEL:
    case DLGOPT_TOGGLE: {
        DlXmString s(ID, w.message);
        add(XmNlabelString, s.arg());
        return XtCreateWidget(w.name, w.kind == DLGOPT_LABEL ? xmLabelGadgetClass : xmToggleButtonGadgetClass, form,
                              args.data(), count());
    }
    case DLGOPT_SCALE: {
        DlXmString s(ID, w.message);
        add(XmNorientation, XmHORIZONTAL);
        add(XmNshowValue, True);
        add(XmNprocessingDirection, XmMAX_ON_RIGHT);
        add(XmNminimum, w.detail);
        add(XmNmaximum, w.maximum);
        add(XmNvalue, w.detail);
        add(XmNtitleString, s.arg());
        add(XmNscaleWidth, SCALE_WIDTH);
        return XmCreateScale(form, const_cast<char *>(w.name), args.data(), count());
    }
    case DLGOPT_OPTION:
        return option_menu(form, w.name, w.pulldown, w.button, SET, w.message, entry_texts(w), {}, nullptr, args);
    case DLGOPT_TEXT:
        add(XmNcolumns, FIELD_LENGTH);
        add(XmNmaxLength, FIELD_LENGTH);
        if (dlmain_data_font)
            add(XmNfontList, reinterpret_cast<XtArgVal>(dlmain_data_font));
        return XmCreateTextField(form, const_cast<char *>(w.name), args.data(), count());
    case DLGOPT_COLOUR: {
        Widget b = fd_style_button(form, w.name, FD_STYLE_COLOUR);
        XtSetValues(b, args.data(), count());
        XtUnmanageChild(b);
        return b;
    }
    }
    return nullptr;
}

Dimension height_of(Widget w)
{
    Dimension h = 0;
    XtVaGetValues(w, XmNheight, &h, nullptr);
    return h;
}

// The labels of a row as tall as its tallest widget, so that a group
// hanging under a label clears the field beside it.
void even_row(const std::vector<Widget> &row)
{
    Dimension tallest = 0;
    for (Widget w : row)
        tallest = std::max(tallest, height_of(w));
    for (Widget w : row)
        if (XmIsLabelGadget(w) && !XmIsToggleButtonGadget(w) && height_of(w) < tallest)
            XtVaSetValues(w, XmNrecomputeSize, False, XmNheight, tallest, nullptr);
}

void make_group(Widget form, const DlgoptGroup &g)
{
    Widget row_start = nullptr, previous = nullptr;
    std::vector<Widget> row;
    for (const DlgoptWidget &w : g.widgets) {
        // The first widget's top is attached when its group is shown.
        std::vector<Arg> args;
        switch (w.place) {
        case DLGOPT_FIRST:
            args = {arg(XmNtopOffset, 6), arg(XmNleftAttachment, XmATTACH_FORM), arg(XmNleftOffset, 8)};
            break;
        case DLGOPT_BELOW:
            args = {arg(XmNtopAttachment, XmATTACH_WIDGET), arg(XmNtopWidget, w_arg(row_start)),
                    arg(XmNtopOffset, 2), arg(XmNleftAttachment, XmATTACH_FORM), arg(XmNleftOffset, 8)};
            break;
        case DLGOPT_BESIDE:
            args = {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(row_start)),
                    arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(previous)),
                    arg(XmNleftOffset, 8)};
            break;
        }
        Widget made_w = make_one(form, w, std::move(args));
        if (w.place != DLGOPT_BESIDE) {
            even_row(row);
            row.clear();
            row_start = made_w;
        }
        if (w.kind != DLGOPT_LABEL)
            XmAddTabGroup(made_w);
        row.push_back(made_w);
        previous = made_w;
        made.push_back(Made{&w, made_w});
    }
    even_row(row);
}

void bind_values()
{
    for (const Made &m : made) {
        const DlgoptWidget &w = *m.spec;
        switch (w.value) {
        case DLGOPT_INT:
            bindings.bind_widget(m.widget, w.property, 0,
                                 w.kind == DLGOPT_TOGGLE  ? FD_TOGGLE
                                 : w.kind == DLGOPT_SCALE ? FD_SCALE
                                                          : FD_OPTION);
            break;
        case DLGOPT_REAL100: bindings.bind_widget(m.widget, w.property, 0, FD_SCALE100); break;
        case DLGOPT_LIMIT: bindings.bind_widget(m.widget, w.property, 0, FD_TEXT_SET); break;
        case DLGOPT_STYLE: bindings.bind_widget(m.widget, w.property, 0, FD_COLOUR); break;
        default: break;  // by hand: colour by, pie label bits
        }
    }
}

void make_kind_menu(Widget form1)
{
    std::vector<std::string> names;
    std::vector<int> kinds;
    for (GoClass *c : gomain_graph_class)
        if (c) {
            names.emplace_back(dlmain_raw_message(68, c->kind + 1));
            kinds.push_back(c->kind);
        }
    kind_menu = option_menu(form1, "gtypeO", "pulldown1", "gtypeB", SET, 2, names, kinds, kind_cb);
    XtVaSetValues(kind_menu, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    XtManageChild(kind_menu);
    XmAddTabGroup(kind_menu);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "gopt", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    made.clear();
    shown.clear();
    bindings.clear();
    shown_kind = format_kind = -1;
    make_kind_menu(form1);
    Widget title = dl_label(form1, "optionL", ID, 3, dlmain_title_font);
    XtVaSetValues(title, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, kind_menu, XmNtopOffset, 6,
                  XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget frame1 = XtVaCreateWidget("frame1", xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                     XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, nullptr);
    Widget form2 = XtVaCreateWidget("form2", xmFormWidgetClass, frame1, XmNmarginHeight, 4, XmNmarginWidth, 4,
                                    nullptr);
    for (const DlgoptGroup &g : dlgopt_groups())
        make_group(form2, g);
    // `boxwidth` travels through a field that is never shown.
    {
        DlXmString s(ID, 46);
        sdx_label = XtVaCreateWidget("sdxL", xmLabelGadgetClass, form2, XmNlabelString, s.arg(), nullptr);
        sdx_text = dlmain_create_text_field(form2, "sdxT", FIELD_LENGTH, FIELD_LENGTH);
    }
    bind_values();
    XtManageChild(form2);
    XtManageChild(frame1);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    static const DlValidationSpec checks[] = {
        {"form1/frame1/form2/sdxT", 0x34, "2", "0", "5", nullptr, 0},
        {"form1/frame1/form2/diedimX", 0x34, "1.0", "0.0", nullptr, nullptr, 0},
        {"form1/frame1/form2/diedimY", 0x34, "1.0", "0.0", nullptr, nullptr, 0},
        {"form1/frame1/form2/waferCentreX", 0x24, "0.0", nullptr, nullptr, nullptr, 0},
        {"form1/frame1/form2/waferCentreY", 0x24, "0.0", nullptr, nullptr, nullptr, 0},
        {"form1/frame1/form2/centreOffset", 0x24, "0.0", nullptr, nullptr, nullptr, 0},
        {"form1/frame1/form2/thetaStartAngle", 0x24, "0.0", nullptr, nullptr, nullptr, 0},
        {"form1/frame1/form2/boxLimit", 0x4, nullptr, nullptr, nullptr, nullptr, 0},
        {"form1/frame1/form2/tailLimit", 0x4, nullptr, nullptr, nullptr, nullptr, 0},
    };
    dl_setup_validations(rec, checks);
    return 1;
}

// ---- values ----------------------------------------------------------------------------------

int pie_toggles()
{
    int bits = 0;
    for (const Made &m : made)
        if (m.spec->value == DLGOPT_PIEBIT && dlmain_get_toggle(m.widget))
            bits |= m.spec->detail;
    return bits;
}

int setval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f || !kind_menu)
        return 0;
    dlmain_set_option(kind_menu, f->graphtype);
    format_kind = f->graphtype;
    show_kind(f->graphtype);
    bindings.setval(f);
    Widget cby = find("cbyO");
    const int entry = dlgopt_colour_by_entry(f->coloursurf, f->cmaprange);
    dlmain_set_option(cby, entry);
    colour_by_read = dlmain_get_option(cby);
    colour_by_unshown = colour_by_read != entry;
    dl_set_text(sdx_text, dlgopt_box_width_text(f->boxwidth));
    for (const Made &m : made)
        if (m.spec->value == DLGOPT_PIEBIT)
            dlmain_set_toggle(m.widget, (f->pie_label & m.spec->detail) != 0);
    pie_bits_read = pie_toggles();
    pie_bits_unshown = f->pie_label != pie_bits_read;
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f || !kind_menu)
        return 0;
    // Every option in table order ("cmrO" before "cbyO").
    bindings.getval(f);
    const int entry = dlmain_get_option(find("cbyO"));
    if (!colour_by_unshown || entry != colour_by_read)
        dlgopt_colour_by_store(entry, format_kind, &f->coloursurf, &f->cmaprange);
    double width = 0;
    if (dlgopt_box_width_read(dl_get_text(sdx_text), &width) &&
        goprop_go_check_property_value(nullptr, GP_BOXWIDTH, 0, &width))
        f->boxwidth = width;
    const int bits = pie_toggles();
    if (!pie_bits_unshown || bits != pie_bits_read)
        f->pie_label = bits;
    return 1;
}

}  // namespace

void dlgopt_initialise_gopt_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    // The palette boxes go down with the dialog: a colour box opened from
    // the missing-die button would otherwise pick for a hidden button.
    rec->popdown = fd_popdown;
}

Widget dlgopt_widget(const char *name)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    if (!name)
        return nullptr;
    if (!strcmp(name, "gtypeO"))
        return kind_menu;
    if (!strcmp(name, "sdxT"))
        return sdx_text;
    if (!strcmp(name, "sdxL"))
        return sdx_label;
    return find(name);
}
int dlgopt_shown_kind() { return dlmain_make_now(&dlmain_dialogs[ID]), shown_kind; }
int dlgopt_format_kind() { return dlmain_make_now(&dlmain_dialogs[ID]), format_kind; }
