// Dialog 44: the legend of the selected graph: whether it is drawn, the
// corner it hangs from with its offsets, and its style, columns and border.
// Every control is bound to its field of the format record by the kit's
// binding table.

#include "dlleg.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>

#include <vector>

namespace {

constexpr int ID = DL_LEGEND;
constexpr int HELP_DIALOG = 515;
// The entries' texts follow their option menu's label.
constexpr int GRAVITY_FIRST = 5, STYLE_FIRST = 13;

DllegWidgets w = {};
FdBindings bindings;

constexpr FdBinding table[] = {
    {"lgenable", 0, "form1/enableT", FD_TOGGLE},
    {"lggravity", 0, "form1/frame1/form2/gravityO", FD_OPTION},
    {"lgxoffset", 0, "form1/frame1/form2/xoffsetSC", FD_SCALE},
    {"lgyoffset", 0, "form1/frame1/form2/yoffsetSC", FD_SCALE},
    {"lgstyle", 0, "form1/frame2/form3/styleO", FD_OPTION},
    {"lgcolumns", 0, "form1/frame2/form3/columnSC", FD_SCALE},
    {"lgborder", 0, "form1/frame2/form3/borderT", FD_TOGGLE},
};

// An option menu on its own pulldown: one push-button gadget per entry,
// each holding its position in its user data, all managed together.
Widget option_menu(Widget form, const char *pulldown_name, const char *name, const char *button_name, int label,
                   int first, int count, Widget *buttons)
{
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char *>(pulldown_name), nullptr, 0);
    for (int i = 0; i < count; i++) {
        DlXmString s(ID, first + i);
        buttons[i] = XtVaCreateWidget(button_name, xmPushButtonGadgetClass, pulldown, XmNlabelString, s.arg(),
                                      XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(i)), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(buttons[i], XmNfontList, dlmain_label_font, nullptr);
    }
    XtManageChildren(buttons, static_cast<Cardinal>(count));
    DlXmString title(ID, label);
    // The first entry shown from the start: the toolkit would only choose
    // it when the menu is first shown, after a setval that could not show
    // its value had read none, and Apply would take the change for the
    // user's.
    Arg args[3];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    XtSetArg(args[1], XmNlabelString, title.arg());
    XtSetArg(args[2], XmNmenuHistory, buttons[0]);
    Widget om = XmCreateOptionMenu(form, const_cast<char *>(name), args, 3);
    if (dlmain_label_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

Widget toggle(Widget form, const char *name, int message)
{
    Widget t = dl_toggle(form, name, ID, message, dlmain_label_font);
    XmAddTabGroup(t);
    return t;
}

// A section label in the title font under `above`, and its frame and form.
Widget section(Widget form1, const char *label_name, int message, const char *frame_name, const char *form_name,
               Widget above, Widget &frame)
{
    Widget label = dl_label(form1, label_name, ID, message, dlmain_title_font);
    dl_attach_top(label, above);
    dl_attach_left(label);
    frame = XtVaCreateWidget(frame_name, xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget,
                             label, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    return XtVaCreateWidget(form_name, xmFormWidgetClass, frame, nullptr);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "legend", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    w.enable = toggle(form1, "enableT", LEG_ENABLE.number);
    dl_attach_top(w.enable);
    dl_attach_left(w.enable);

    Widget frame1 = nullptr;
    Widget form2 = section(form1, "posL", LEG_POSITION.number, "frame1", "form2", w.enable, frame1);
    w.gravity = option_menu(form2, "pulldown1", "gravityO", "gravityB", LEG_GRAVITY.number, GRAVITY_FIRST,
                            DLLEG_GRAVITIES, w.gravity_buttons);
    dl_attach_top(w.gravity);
    dl_attach_left(w.gravity);
    w.xoffset = fd_scale_across(form2, "xoffsetSC", ID, LEG_XOFFSET.number, 0, 300, w.gravity);
    w.yoffset = fd_scale_across(form2, "yoffsetSC", ID, LEG_YOFFSET.number, 0, 300, w.xoffset);
    XtManageChild(form2);
    XtManageChild(frame1);

    Widget frame2 = nullptr;
    Widget form3 = section(form1, "layoutL", LEG_LAYOUT.number, "frame2", "form3", frame1, frame2);
    w.style = option_menu(form3, "pulldown2", "styleO", "styleB", LEG_STYLE.number, STYLE_FIRST, DLLEG_STYLES,
                          w.style_buttons);
    dl_attach_top(w.style);
    dl_attach_left(w.style);
    w.columns = fd_scale_across(form3, "columnSC", ID, LEG_COLUMNS.number, 1, 8, w.style);
    w.border = toggle(form3, "borderT", LEG_BORDER.number);
    dl_attach_top(w.border, w.columns);
    dl_attach_left(w.border);
    XtManageChild(form3);
    XtManageChild(frame2);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    bindings.clear();
    bindings.bind(rec->widget, table);
    return 1;
}

int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value); }

}  // namespace

void dlleg_initialise_legend_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
}

const DllegWidgets &dlleg_widgets()
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return w;
}
