// Dialog 39: for each of the 215 secondary y axes, whether it is used,
// where it stands and its spacing.  The rows are made once (at start-up
// the box only, the rows when the dialog is first filled or shown: they
// are more than two thousand widgets and gadgets); opening the dialog only
// shows the format on them through one binding table of three rows per
// axis.

#include "dlmultiy.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/ToggleBG.h>

#include <vector>

namespace {

constexpr int ID = DL_MULTIPLE_Y;
constexpr int HELP_DIALOG = 513;
constexpr int FIRST_POSITION = 6;  // messages 6-9: positions 0-3

std::vector<DlmultiyRow> rows;
FdBindings bindings;
Widget posl = nullptr, spacel = nullptr;

void font(Widget w, XmFontList f)
{
    if (f)
        XtVaSetValues(w, XmNfontList, f, nullptr);
}

// Builds one axis row under `above`: a toggle labelled with q + 2, the number the user sees, then
// an option menu of the four positions and a spacing scale, both lined up under their column
// headings.
DlmultiyRow create_axis_widgets(Widget form, int q, Widget above)
{
    DlmultiyRow r{};
    DlXmString label(vx_msgf(dlmain_catd, MULTIY_AXIS_LABEL, q + 2));
    r.toggle = XtVaCreateWidget("axisT", xmToggleButtonGadgetClass, form, XmNlabelString, label.arg(), nullptr);
    font(r.toggle, dlmain_label_font);
    // Rows stand 20 pixels apart, each toggle attached under the one before.
    dl_attach_top(r.toggle, above, 20);
    dl_attach_left(r.toggle);

    r.pulldown = XmCreatePulldownMenu(form, const_cast<char *>("pulldown"), nullptr, 0);
    for (int n = 0; n < DLMULTIY_POSITIONS; n++) {
        DlXmString s(ID, FIRST_POSITION + n);
        // Each position button carries its index 0-3 as user data.
        r.positions[n] = XtVaCreateWidget("posB", xmPushButtonGadgetClass, r.pulldown, XmNlabelString, s.arg(),
                                          XmNuserData, reinterpret_cast<XtPointer>(static_cast<long>(n)), nullptr);
        font(r.positions[n], dlmain_label_font);
    }
    // The four buttons are managed together before the option menu is made over their pulldown.
    XtManageChildren(r.positions, DLMULTIY_POSITIONS);
    // The option menu gets an empty label, since the toggle to its left already names the axis.
    DlXmString empty("");
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, r.pulldown);
    XtSetArg(args[1], XmNlabelString, empty.arg());
    r.option = XmCreateOptionMenu(form, const_cast<char *>("posO"), args, 2);
    font(XmOptionLabelGadget(r.option), dlmain_label_font);
    font(XmOptionButtonGadget(r.option), dlmain_label_font);
    // posl and spacel must already exist, so make_rows creates both headings before its first row.
    dl_align_left(r.option, posl);
    dl_align_top(r.option, r.toggle);

    r.scale = dlmain_create_scale(form, "spaceSC", ID, -1, 0, 100, 0);
    font(r.scale, dlmain_label_font);
    dl_align_top(r.scale, r.option);
    dl_align_left(r.scale, spacel);

    // Each control is its own tab group, so Tab steps through a row's toggle, menu and scale in
    // turn.
    for (Widget w : {r.toggle, r.option, r.scale}) {
        XtManageChild(w);
        XmAddTabGroup(w);
    }
    return r;
}

// Makes the heading, a 500 by 300 scrolled form, the two column headings and all 215 rows, and
// binds each row's toggle, menu and scale to index q of the three properties.
void make_rows(DialogRecord *rec)
{
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget title = dl_label(form1, "multiyL", ID, MULTIY_HEADING.number, dlmain_title_font);
    dl_attach_top(title);
    dl_attach_left(title);
    Arg frame_args[4];
    XtSetArg(frame_args[0], XmNtopAttachment, XmATTACH_WIDGET);
    XtSetArg(frame_args[1], XmNtopWidget, title);
    XtSetArg(frame_args[2], XmNleftAttachment, XmATTACH_FORM);
    XtSetArg(frame_args[3], XmNbottomAttachment, XmATTACH_FORM);
    FdScrolled s = fd_scrolled_rows(form1, "frame1", "form2", 500, 300,
                                    {frame_args[0], frame_args[1], frame_args[2], frame_args[3]});
    posl = dl_label(s.form, "posL", ID, MULTIY_POSITION_LABEL.number, dlmain_title_font);
    dl_attach_top(posl);
    dl_attach_left(posl, nullptr, 100);
    spacel = dl_label(s.form, "spaceL", ID, MULTIY_SPACING_LABEL.number, dlmain_title_font);
    dl_attach_top(spacel);
    dl_attach_left(spacel, posl, 100);

    // Both containers are emptied first, so a second build neither adds rows nor binds any widget
    // twice.
    rows.clear();
    rows.reserve(DLMULTIY_ROWS);
    bindings.clear();
    Widget above = posl;
    for (int q = 0; q < DLMULTIY_ROWS; q++) {
        rows.push_back(create_axis_widgets(s.form, q, above));
        // Row 0 hangs under the position heading; row 1 under row 0's toggle, and so on.
        above = rows.back().toggle;
        bindings.bind_widget(rows.back().toggle, "secyaxis", q, FD_TOGGLE);
        bindings.bind_widget(rows.back().option, "sytype", q, FD_OPTION);
        bindings.bind_widget(rows.back().scale, "syspacing", q, FD_SCALE);
    }
    fd_manage_scrolled(s);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "multiy", ID, 2, DL_MODELESS);
    // When the build is not put off, the rows are made at once, inside create.
    if (!dlmain_make_later(rec, make_rows))
        make_rows(rec);
    return 1;
}

int setval(DialogRecord *rec, void *value)
{
    // The rows may not have been made yet; this builds them so that the bindings exist before they
    // are filled.
    dlmain_make_now(rec);
    return fd_bound_setval(bindings, value);
}
int getval(DialogRecord *rec, void *value)
{
    // Same as in setval: the rows are built before the bindings are read.
    dlmain_make_now(rec);
    return fd_bound_getval(bindings, value);
}

}  // namespace

void dlmultiy_initialise_multiy_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }

const DlmultiyRow &dlmultiy_row(int q)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    // at() throws std::out_of_range for any q outside 0 to 214.
    return rows.at(static_cast<size_t>(q));
}
