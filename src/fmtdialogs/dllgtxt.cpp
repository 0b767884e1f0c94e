// Dialog 43: the legend texts of the selected graph, one for each of its
// 216 datasets (a scrolled column of rows) and, beside them, one for each
// of its nine overlays, named as the overlay dialog names them.  Texts are
// stored without their leading and trailing blanks.

#include "dllgtxt.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"
#include "vxutil.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/ScrolledW.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr int ID = DL_LEGEND_TEXT;
constexpr int HELP_DIALOG = 516;
constexpr int OVERLAY_DIALOG = DL_OVERLAY;  // the overlays' names are its messages

Widget dataset_fields[DLLGTXT_DATASETS] = {};
Widget dataset_labels[DLLGTXT_DATASETS] = {};
Widget overlay_fields[DLLGTXT_OVERLAYS] = {};
Widget overlay_labels[DLLGTXT_OVERLAYS] = {};

// A row's label (not yet managed): the first row at the form's top left,
// each later one below the row above with its right edge on that label's;
// its field on its right, level with it.
Widget row_label(Widget form, const char *name, const std::string &text, Widget above)
{
    DlXmString s(text);
    Widget label = XtVaCreateWidget(name, xmLabelGadgetClass, form, XmNlabelString, s.arg(), XmNtopOffset, 10,
                                    XmNleftOffset, 20, nullptr);
    if (dlmain_label_font)
        XtVaSetValues(label, XmNfontList, dlmain_label_font, nullptr);
    if (!above) {
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    } else {
        XtVaSetValues(label, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, above, XmNrightAttachment,
                      XmATTACH_OPPOSITE_WIDGET, XmNrightWidget, above, nullptr);
    }
    return label;
}

Widget row_field(Widget form, const char *name, Widget label)
{
    Widget field = XtVaCreateWidget(name, xmTextFieldWidgetClass, form, XmNmaxLength, GO_LEGEND_LENGTH,
                                    XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, label, XmNtopAttachment,
                                    XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, label, nullptr);
    if (dlmain_data_font)
        XtVaSetValues(field, XmNfontList, dlmain_data_font, nullptr);
    XmAddTabGroup(field);
    return field;
}

// The labels stand in a column whose right edge is the first label's: that
// one is made as wide as the widest, so that none reaches past the form.
void widen_first(Widget *labels, int n)
{
    Dimension widest = 0;
    for (int i = 0; i < n; i++) {
        XtWidgetGeometry wanted{};
        XtQueryGeometry(labels[i], nullptr, &wanted);
        widest = std::max(widest, wanted.width);
    }
    XtVaSetValues(labels[0], XmNrecomputeSize, False, XmNwidth, widest, XmNalignment, XmALIGNMENT_END, nullptr);
}

void make_rows(Widget form, Widget *labels, Widget *fields, int n, const char *first_name, const char *name,
               const char *field_name, std::string (*text)(int))
{
    for (int q = 0; q < n; q++) {
        labels[q] = row_label(form, q == 0 ? first_name : name, text(q), q == 0 ? nullptr : labels[q - 1]);
        fields[q] = row_field(form, field_name, labels[q]);
        // The label as tall as its field: the next row starts below both.
        XtWidgetGeometry wanted{};
        XtQueryGeometry(fields[q], nullptr, &wanted);
        XtVaSetValues(labels[q], XmNrecomputeSize, False, XmNheight, wanted.height, nullptr);
    }
    widen_first(labels, n);
    XtManageChildren(fields, static_cast<Cardinal>(n));
    XtManageChildren(labels, static_cast<Cardinal>(n));
}

std::string dataset_text(int q) { return vx_msgf(dlmain_catd, LGTXT_SERIES_LABEL, q + 1); }
std::string overlay_text(int q) { return dl_text(OVERLAY_DIALOG, OVLY_FIRST_NAME.number + q); }

// The 216 dataset rows and the overlay rows inside the box.
void make_contents(DialogRecord *rec)
{
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    Widget datasets = dl_label(form1, "forDsL", ID, LGTXT_SERIES_SECTION.number, dlmain_title_font);
    dl_attach_top(datasets);
    dl_attach_left(datasets);
    Arg args[3];
    XtSetArg(args[0], XmNtopAttachment, XmATTACH_WIDGET);
    XtSetArg(args[1], XmNtopWidget, datasets);
    XtSetArg(args[2], XmNleftAttachment, XmATTACH_FORM);
    const FdScrolled s = fd_scrolled_rows(form1, "frame1", "form2", 350, 300, {args[0], args[1], args[2]});
    make_rows(s.form, dataset_labels, dataset_fields, DLLGTXT_DATASETS, "dslab1L", "dslabnL", "dstextT",
              dataset_text);
    fd_manage_scrolled(s);

    // The overlays beside the datasets, not below them: stacked, the two
    // with the button row are taller than a 768-line screen, and a dialog
    // brought onto the screen by shrinking it loses its buttons.
    Widget overlays = dl_label(form1, "forOlL", ID, LGTXT_OVERLAY_SECTION.number, dlmain_title_font);
    dl_attach_top(overlays);
    dl_attach_left(overlays, s.frame, 12);
    Widget frame2 = XtVaCreateWidget("frame2", xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, overlays, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET,
                                     XmNleftWidget, overlays, nullptr);
    Widget form3 = XtVaCreateWidget("form3", xmFormWidgetClass, frame2, nullptr);
    make_rows(form3, overlay_labels, overlay_fields, DLLGTXT_OVERLAYS, "ollab1L", "ollabnL", "oltextT",
              overlay_text);
    XtManageChild(form3);
    XtManageChild(frame2);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
}

// The box at once; its rows when first filled or shown where start-up
// allows it.
int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "legendText", ID, 2, DL_MODELESS);
    if (!dlmain_make_later(rec, make_contents))
        make_contents(rec);
    return 1;
}

void show(Widget field, const char (&text)[GO_LEGEND_LENGTH + 1])
{
    const std::string value(text, strnlen(text, GO_LEGEND_LENGTH));
    dlmain_set_text_value(field, value.c_str(), 1, 3, 0);
}

void store(Widget field, char (&text)[GO_LEGEND_LENGTH + 1])
{
    char *raw = dlmain_get_text_value(field);
    const std::string value = raw ? std::string(raw) : std::string();
    XtFree(raw);
    std::string trimmed(value.size() + 1, '\0');
    strbtrim(trimmed.data(), value.c_str());
    dl_copy(text, trimmed.c_str());
}

int setval(DialogRecord *rec, void *value)
{
    dlmain_make_now(rec);
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    for (int q = 0; q < DLLGTXT_DATASETS; q++)
        show(dataset_fields[q], f->lgdstext[q]);
    for (int q = 0; q < DLLGTXT_OVERLAYS; q++)
        show(overlay_fields[q], f->lgdolext[q]);
    return 1;
}

int getval(DialogRecord *rec, void *value)
{
    dlmain_make_now(rec);
    auto *f = static_cast<GoFormat *>(value);
    if (!f)
        return 0;
    for (int q = 0; q < DLLGTXT_DATASETS; q++)
        store(dataset_fields[q], f->lgdstext[q]);
    for (int q = 0; q < DLLGTXT_OVERLAYS; q++)
        store(overlay_fields[q], f->lgdolext[q]);
    return 1;
}

}  // namespace

void dllgtxt_initialise_legend_text_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
}

// What the dialog shows, made first if it is still owed.
static void made() { dlmain_make_now(&dlmain_dialogs[ID]); }
Widget dllgtxt_dataset_field(int q) { return made(), q >= 0 && q < DLLGTXT_DATASETS ? dataset_fields[q] : nullptr; }
Widget dllgtxt_overlay_field(int q) { return made(), q >= 0 && q < DLLGTXT_OVERLAYS ? overlay_fields[q] : nullptr; }
