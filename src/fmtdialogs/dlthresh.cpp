// Dialog 51: the thresholds of the selected graph: whether they are used,
// the base style (row 0, no value) and up to seven values each with the
// colour, line style, marker and hatch of the band that starts there.  An
// apply packs the rows with a value to the front of the table; the entries
// left over take the default format's styles.

#include "dlthresh.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "vxutil.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstring>

void dlthresh_compact(std::span<const DlthreshRow, DLTHRESH_ROWS> rows, const GoFormat &defaults,
                      GoThreshold (&table)[GO_THRESHOLDS])
{
    table[0].set = 1;
    int k = 0;
    bool had_map_colour = false;
    for (int r = 0; r < DLTHRESH_ROWS; r++) {
        const DlthreshRow &row = rows[static_cast<size_t>(r)];
        GoThreshold &e = table[k];
        if (r > 0) {
            if (row.text.empty())
                continue;
            std::string trimmed(row.text.size() + 1, '\0');
            strbtrim(trimmed.data(), row.text.c_str());
            memset(e.value, 0, sizeof e.value);
            dl_copy_bounded(e.value, GO_LIMIT_LENGTH + 1, trimmed.c_str());
            e.set = e.value[0] ? 1 : 0;
        }
        // Only one band is coloured by the colour map.
        e.colour = row.colour == -1 && had_map_colour ? 0 : row.colour;
        had_map_colour = had_map_colour || row.colour == -1;
        e.lstyle = row.lstyle;
        e.marker = row.marker;
        e.hatch = row.hatch;
        k++;
    }
    for (; k < GO_THRESHOLDS; k++) {
        const GoThreshold &d = defaults.threshold[k];
        GoThreshold &e = table[k];
        e.set = 0;
        memset(e.value, 0, sizeof e.value);
        e.colour = d.colour;
        e.lstyle = d.lstyle;
        e.marker = d.marker;
        e.hatch = d.hatch;
    }
}

namespace {

constexpr int ID = DL_THRESHOLDS;
constexpr int HELP_DIALOG = 523;

Widget use_toggle = nullptr;
DlthreshWidgets rows[DLTHRESH_ROWS] = {};

Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

Dimension preferred(Widget w, bool width)
{
    XtWidgetGeometry wanted{};
    XtQueryGeometry(w, nullptr, &wanted);
    return width ? wanted.width : wanted.height;
}

// Row r's label and value field (rows 1-7): the label on the form's left
// under the row above, as tall as the field so that rows never overlap.
void make_value(Widget form, int r)
{
    DlthreshWidgets &row = rows[r];
    DlXmString s(ID, THRESH_FROM.number);
    Widget above = r == 1 ? rows[0].colour : rows[r - 1].label;
    row.label = XtVaCreateManagedWidget(r == 1 ? "gtlabel1" : "gtlabel", xmLabelGadgetClass, form, XmNlabelString,
                                        s.arg(), XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above,
                                        XmNleftAttachment, XmATTACH_FORM, nullptr);
    if (dlmain_label_font)
        XtVaSetValues(row.label, XmNfontList, dlmain_label_font, nullptr);
    row.text = XtVaCreateManagedWidget("vfieldT", xmTextFieldWidgetClass, form, XmNmaxLength, GO_LIMIT_LENGTH,
                                       XmNcolumns, GO_LIMIT_LENGTH, XmNleftAttachment, XmATTACH_WIDGET,
                                       XmNleftWidget, row.label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET,
                                       XmNtopWidget, row.label, nullptr);
    if (dlmain_data_font)
        XtVaSetValues(row.text, XmNfontList, dlmain_data_font, nullptr);
    XmAddTabGroup(row.text);
    const Dimension height = std::max<Dimension>(preferred(row.text, false), 24);
    XtVaSetValues(row.label, XmNrecomputeSize, False, XmNheight, height, nullptr);
}

// Row r's style buttons: colour, line style, marker, hatch from left to
// right; row 0's at the top, each later row's level with its value field
// and under the colour button above.
void make_styles(Widget form, int r)
{
    DlthreshWidgets &row = rows[r];
    if (r == 0)
        row.colour = fd_style_button(form, "colour1B", FD_STYLE_COLOUR,
                                     {arg(XmNtopAttachment, XmATTACH_FORM), arg(XmNleftAttachment, XmATTACH_FORM)});
    else
        row.colour = fd_style_button(form, "colourB", FD_STYLE_COLOUR,
                                     {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                                      arg(XmNtopWidget, w_arg(row.text)),
                                      arg(XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET),
                                      arg(XmNrightWidget, w_arg(rows[r - 1].colour))});
    auto beside = [&](const char *name, FdStyle kind, Widget previous) {
        return fd_style_button(form, name, kind,
                               {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(previous)),
                                arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(previous))});
    };
    row.lstyle = beside("styleB", FD_STYLE_LINE, row.colour);
    row.marker = beside("markerB", FD_STYLE_MARKER, row.lstyle);
    row.hatch = beside("hatchB", FD_STYLE_HATCH, row.marker);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "threshold", ID, 2, DL_MODELESS);
    Widget aform = XtVaCreateWidget("aform", xmFormWidgetClass, rec->widget, nullptr);
    use_toggle = dl_toggle(aform, "uthreshT", ID, THRESH_USE.number, dlmain_title_font);
    dl_attach_top(use_toggle);
    dl_attach_left(use_toggle);
    XmAddTabGroup(use_toggle);
    Widget frame1 = XtVaCreateWidget("frame1", xmFrameWidgetClass, aform, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, use_toggle, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, frame1, nullptr);
    for (int r = 0; r < DLTHRESH_ROWS; r++) {
        if (r > 0)
            make_value(form1, r);
        make_styles(form1, r);
    }
    // The buttons' column stands right of the value fields: row 0's colour
    // button keeps the room of a label and its field on its left.
    XtVaSetValues(rows[0].colour, XmNleftOffset, preferred(rows[1].label, true) + preferred(rows[1].text, true),
                  nullptr);
    XtManageChild(form1);
    XtManageChild(frame1);
    XtManageChild(aform);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    return 1;
}

int setval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    dlmain_set_toggle(use_toggle, f->usethresh);
    for (int r = 0; r < DLTHRESH_ROWS; r++) {
        const GoThreshold &e = f->threshold[r];
        const DlthreshWidgets &row = rows[r];
        if (r > 0) {
            const std::string text = e.set ? std::string(e.value, strnlen(e.value, GO_LIMIT_LENGTH)) : std::string();
            dlmain_set_text_value(row.text, text.c_str(), 1, 3, 0);
        }
        fd_style_set(row.colour, FD_STYLE_COLOUR, e.colour);
        fd_style_set(row.lstyle, FD_STYLE_LINE, e.lstyle);
        fd_style_set(row.marker, FD_STYLE_MARKER, e.marker);
        fd_style_set(row.hatch, FD_STYLE_HATCH, e.hatch);
    }
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    f->usethresh = dlmain_get_toggle(use_toggle);
    DlthreshRow read[DLTHRESH_ROWS];
    for (int r = 0; r < DLTHRESH_ROWS; r++) {
        const DlthreshWidgets &row = rows[r];
        read[r].text = r > 0 ? dl_get_text(row.text) : std::string();
        read[r].colour = fd_style_get(row.colour);
        read[r].lstyle = fd_style_get(row.lstyle);
        read[r].marker = fd_style_get(row.marker);
        read[r].hatch = fd_style_get(row.hatch);
    }
    dlthresh_compact(read, *goprop_go_default_graph_format(), f->threshold);
    return 1;
}

}  // namespace

void dlthresh_initialise_thresh_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = fd_popdown;
}

const DlthreshWidgets &dlthresh_row(int r)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return rows[r >= 0 && r < DLTHRESH_ROWS ? r : 0];
}
Widget dlthresh_toggle() { return dlmain_make_now(&dlmain_dialogs[ID]), use_toggle; }
