// Dialog 34: the nine overlay lines of the selected graph, each switched on
// or off with its colour and line style; the ninth (the polynomial) also
// with its order.  Overlays 0-7 stand in rows on one form, overlay 8 in a
// wide row of its own with the order's scale.  The order of overlays 0-7
// is neither shown nor changed.

#include "dlovly.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Scale.h>
#include <Xm/ToggleBG.h>

#include <algorithm>

namespace {

constexpr int ID = DL_OVERLAY;
constexpr int HELP_DIALOG = 508;

DlovlyRow rows[DLOVLY_ROWS] = {};
DlovlyWideRow wide = {};
FdBindings bindings;

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

Widget overlay_toggle(Widget form, const char *name, int message)
{
    Widget t = dl_toggle(form, name, ID, message, dlmain_label_font);
    XmAddTabGroup(t);
    return t;
}

// Row r (overlay r) of the first frame: its toggle under the row above,
// the colour button beside it (row 0) or under the colour button above,
// and the line-style button beside the colour button.
void create_overlay_widgets(Widget form, int r)
{
    DlovlyRow &row = rows[r];
    row.toggle = overlay_toggle(form, r == 0 ? "overlay1T" : "overlayT", OVLY_FIRST_NAME.number + r);
    dl_attach_left(row.toggle);
    if (r == 0)
        dl_attach_top(row.toggle);
    else
        dl_attach_top(row.toggle, rows[r - 1].toggle);
    if (r == 0)
        row.colour = fd_style_button(form, "colour1B", FD_STYLE_COLOUR,
                                     {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                                      arg(XmNtopWidget, w_arg(row.toggle)), arg(XmNleftAttachment, XmATTACH_WIDGET),
                                      arg(XmNleftWidget, w_arg(row.toggle))});
    else
        row.colour = fd_style_button(form, "colourB", FD_STYLE_COLOUR,
                                     {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                                      arg(XmNtopWidget, w_arg(row.toggle)),
                                      arg(XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET),
                                      arg(XmNleftWidget, w_arg(rows[r - 1].colour))});
    row.style = fd_style_button(form, "styleB", FD_STYLE_LINE,
                                {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(row.colour)),
                                 arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(row.colour))});
    bindings.bind_widget(row.toggle, "overlayon", r, FD_TOGGLE);
    bindings.bind_widget(row.colour, "ovlcolour", r, FD_COLOUR);
    bindings.bind_widget(row.style, "ovlstyle", r, FD_LINESTYLE);
}

// Overlay 8: toggle, colour and line-style buttons in a row, the order's
// scale below them.  Its toggle and colour button repeat row 0's names.
void create_wide_overlay_widgets(Widget form)
{
    const int q = DLOVLY_ROWS;
    wide.toggle = overlay_toggle(form, "overlay1T", OVLY_FIRST_NAME.number + q);
    dl_attach_top(wide.toggle);
    dl_attach_left(wide.toggle);
    wide.colour = fd_style_button(form, "colour1B", FD_STYLE_COLOUR,
                                  {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                                   arg(XmNtopWidget, w_arg(wide.toggle)), arg(XmNleftAttachment, XmATTACH_WIDGET),
                                   arg(XmNleftWidget, w_arg(wide.toggle))});
    wide.style = fd_style_button(form, "styleB", FD_STYLE_LINE,
                                 {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                                  arg(XmNtopWidget, w_arg(wide.colour)), arg(XmNleftAttachment, XmATTACH_WIDGET),
                                  arg(XmNleftWidget, w_arg(wide.colour))});
    wide.scale = dlmain_create_scale(form, "olaySc", ID, OVLY_ORDER_TITLE.number, 1, 9, 1);
    XtVaSetValues(wide.scale, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, wide.toggle,
                  XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, wide.toggle, XmNrightAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, wide.style, nullptr);
    XtManageChild(wide.scale);
    XmAddTabGroup(wide.scale);
    bindings.bind_widget(wide.toggle, "overlayon", q, FD_TOGGLE);
    bindings.bind_widget(wide.colour, "ovlcolour", q, FD_COLOUR);
    bindings.bind_widget(wide.style, "ovlstyle", q, FD_LINESTYLE);
    bindings.bind_widget(wide.scale, "ovlval", q, FD_SCALE);
}

// The colour buttons stand right of row 0's toggle: that toggle is made as
// wide as the widest overlay name, so that no name runs under a button.
void widen_first_toggle()
{
    Dimension widest = 0;
    for (const DlovlyRow &row : rows) {
        XtWidgetGeometry wanted{};
        XtQueryGeometry(row.toggle, nullptr, &wanted);
        widest = std::max(widest, wanted.width);
    }
    XtWidgetGeometry wanted{};
    XtQueryGeometry(wide.toggle, nullptr, &wanted);
    widest = std::max(widest, wanted.width);
    XtVaSetValues(rows[0].toggle, XmNrecomputeSize, False, XmNwidth, widest, XmNalignment, XmALIGNMENT_BEGINNING,
                  nullptr);
    XtVaSetValues(wide.toggle, XmNrecomputeSize, False, XmNwidth, widest, XmNalignment, XmALIGNMENT_BEGINNING,
                  nullptr);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "overlay", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    bindings.clear();
    Widget title = dl_label(form1, "overlayL", ID, OVLY_LINES_LABEL.number, dlmain_title_font);
    dl_attach_top(title);
    dl_attach_left(title);
    Widget frame1 = XtVaCreateWidget("frame1", xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, title, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget form2 = XtVaCreateWidget("form2", xmFormWidgetClass, frame1, nullptr);
    for (int r = 0; r < DLOVLY_ROWS; r++)
        create_overlay_widgets(form2, r);
    Widget frame2 = XtVaCreateWidget("frame2", xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, frame1, XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment,
                                     XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, frame1, nullptr);
    Widget form3 = XtVaCreateWidget("form3", xmFormWidgetClass, frame2, nullptr);
    create_wide_overlay_widgets(form3);
    widen_first_toggle();
    XtManageChild(form2);
    XtManageChild(frame1);
    XtManageChild(form3);
    XtManageChild(frame2);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    return 1;
}

int setval(DialogRecord *, void *value) { return fd_bound_setval(bindings, value); }
int getval(DialogRecord *, void *value) { return fd_bound_getval(bindings, value); }

}  // namespace

void dlovly_initialise_ovly_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = fd_popdown;
}

const DlovlyRow &dlovly_row(int q) { return rows[q >= 0 && q < DLOVLY_ROWS ? q : 0]; }
const DlovlyWideRow &dlovly_wide_row() { return wide; }
