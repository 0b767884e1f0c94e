// Dialog 46: whether the colour bar is drawn, the side it stands on, its
// offset and its width.  The controls are bound to the format record by
// the kit's binding table; the border is not the dialog's.

#include "dlcbar.h"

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

#include <cstdio>

namespace {

constexpr int ID = DL_COLOUR_BAR;
constexpr int HELP_DIALOG = 518;

// Filled by create and by position_menu. dlcbar_widgets forces creation before returning it.
DlcbarWidgets w = {};
FdBindings bindings;

// Each row ties a format field to a control kind at a widget path under the dialog. The paths must
// match the names create gives (form1, frame1, form2, posnO and so on).
constexpr FdBinding table[] = {
    {"cbenable", 0, "form1/enableT", FD_TOGGLE},
    {"cbgravity", 0, "form1/frame1/form2/posnO", FD_OPTION},
    {"cbxoffset", 0, "form1/frame1/form2/xoffsetSC", FD_SCALE},
    {"cbwidth", 0, "form1/frame1/form2/widthSC", FD_SCALE},
};

Widget position_menu(Widget form)
{
    Widget pulldown = XmCreatePulldownMenu(form, const_cast<char *>("pulldown1"), nullptr, 0);
    // Two sides. Each entry's userData is its side, 1 or 2, the only values warn_bad_side accepts.
    const int messages[] = {CBAR_POSITION_1.number, CBAR_POSITION_2.number};
    for (int i = 0; i < 2; i++) {
        DlXmString s(ID, messages[i]);
        w.positions[i] = XtVaCreateWidget("posB", xmPushButtonGadgetClass, pulldown, XmNlabelString, s.arg(),
                                          XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(i + 1)), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(w.positions[i], XmNfontList, dlmain_label_font, nullptr);
    }
    XtManageChildren(w.positions, 2);
    DlXmString title(ID, CBAR_POSITION.number);
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    XtSetArg(args[1], XmNlabelString, title.arg());
    Widget om = XmCreateOptionMenu(form, const_cast<char *>("posnO"), args, 2);
    if (dlmain_label_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
    dl_attach_top(om);
    dl_attach_left(om);
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

// The enable toggle comes first, then the layout title, then a frame holding the side menu and two
// scales, each below the one before it. The offset scale runs from 0 to 300 and the width scale
// from 5 to 50.
int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "cbar", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    w.enable = dl_toggle(form1, "enableT", ID, CBAR_ENABLE.number, dlmain_label_font);
    XmAddTabGroup(w.enable);
    dl_attach_top(w.enable);
    dl_attach_left(w.enable);
    Widget layout = dl_label(form1, "layoutL", ID, CBAR_LAYOUT.number, dlmain_title_font);
    dl_attach_top(layout, w.enable);
    dl_attach_left(layout);
    Widget frame = XtVaCreateWidget("frame1", xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame, layout);
    dl_attach_left(frame);
    dl_attach_right(frame);
    Widget form2 = XtVaCreateWidget("form2", xmFormWidgetClass, frame, nullptr);
    w.position = position_menu(form2);
    w.xoffset = fd_scale_across(form2, "xoffsetSC", ID, CBAR_XOFFSET.number, 0, 300, w.position);
    w.width = fd_scale_across(form2, "widthSC", ID, CBAR_WIDTH.number, 5, 50, w.xoffset);
    XtManageChild(form2);
    XtManageChild(frame);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    // Emptied before binding, so a dialog made again binds only its new widgets.
    bindings.clear();
    bindings.bind(rec->widget, table);
    return 1;
}

// A side the menu has no entry for: the menu keeps its choice, and the
// binding keeps the value unless the user picks a side.
void warn_bad_side(GoFormat &f)
{
    // Any value other than 1 or 2 only prints a warning; the stored value is left alone.
    if (f.cbgravity != 1 && f.cbgravity != 2) {
        fputs("Setting bad widget\n", stdout);
        fflush(stdout);
    }
}

// The bound setval runs warn_bad_side as its hook on the value being shown.
int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value, warn_bad_side); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value); }

}  // namespace

void dlcbar_initialise_colour_bar_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }

const DlcbarWidgets &dlcbar_widgets()
{
    // Creates the dialog if needed, so every widget field is filled.
    dlmain_make_now(&dlmain_dialogs[ID]);
    return w;
}
