// Dialog 50: the values at the two data-point markers.  Each marker's x
// value, and for up to eight datasets the y value (and the z value of data
// with a third coordinate) at each marker.  The selection pane keeps the
// read-out value and calls setval as the markers move; the dialog edits
// nothing and has only Close and Help.

#include "dlmkval.h"

#include "dlkit.h"
#include "fmtdialogs.h"

#include <Xm/Form.h>
#include <Xm/LabelG.h>
#include <Xm/TextF.h>

#include <cstdio>
#include <cstring>
#include <string_view>

// Works out, from marker 1's entries (entry[0]), which dataset rows and whether the z columns
// should show. Bit i of the mask stands for row i, and row 0 always counts. Example: with managed
// 0b1 and datasets 0 and 2 set, the mask is 0b101 and last is 2, so rows 0 to 2 show, row 1
// included.
void dlmkval_step(DlmkvalShown &shown, const MarkerValue &value)
{
    unsigned mask = 1;
    int last = 0;
    for (int i = 1; i < MARKER_DATASETS; i++)
        if (value.entry[0][i].set) {
            mask |= 1u << i;
            last = i;
        }
    // Data counts as having a third coordinate when row 0's second text at marker 1 is non-empty.
    const bool z = value.entry[0][0].second[0] != '\0';
    // Example: last 2 gives (2 << 2) - 1 = 0b111.
    const unsigned upto = (2u << last) - 1;  // rows 0 to last
    auto show = [&] {
        shown.rows |= upto;
        if (z)
            shown.z = true;
    };
    // The masks are compared as numbers, not as sets. A larger mask only adds rows and never hides
    // any.
    if (mask > shown.managed)
        show();
    // A smaller mask or a change in z cuts the rows back to row 0 before re-adding rows 0 to last.
    // Only this branch can clear shown.z, and only when the new data has no z.
    if (mask < shown.managed || z != shown.last_z) {
        shown.rows = 1;
        if (!z)
            shown.z = false;
        show();
    }
    // Both are kept for the next call's comparisons.
    shown.managed = mask;
    shown.last_z = z;
}

namespace {

constexpr int ID = DL_MARKER_VALUES;
constexpr int HELP_ID = 522;
constexpr int FIELD_MAX = 60, FIELD_COLUMNS = 12;

Widget row_label[MARKER_DATASETS] = {};
// Indexed row first, while MarkerValue's entries are indexed marker first.
Widget field[MARKER_DATASETS][MARKER_COUNT][2] = {};  // [row][marker][y, z]
Widget x_field[MARKER_COUNT] = {};
Widget heading[MARKER_COUNT][2] = {};
DlmkvalShown shown;

Widget read_out(Widget form, const char *name)
{
    // The field is read-only with its cursor hidden: it shows values but takes no typing.
    Widget t = XtVaCreateWidget(name, xmTextFieldWidgetClass, form, XmNmaxLength, FIELD_MAX, XmNcolumns, FIELD_COLUMNS,
                                XmNeditable, False, XmNcursorPositionVisible, False, nullptr);
    if (dlmain_data_font)
        XtVaSetValues(t, XmNfontList, dlmain_data_font, nullptr);
    return t;
}

void beside(Widget w, Widget left, Widget top)
{
    // Places w 4 pixels right of `left`, its top level with `top`'s top.
    XtVaSetValues(w, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left, XmNleftOffset, 4, XmNtopAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, top, nullptr);
}

void manage(Widget w, bool on)
{
    if (on)
        XtManageChild(w);
    else
        XtUnmanageChild(w);
}

// The widgets as the shown state says: marker 2's y column right of
// marker 1's z column when the z columns show, else right of its y column.
void apply_shown()
{
    for (int k = 0; k < MARKER_DATASETS; k++) {
        const bool row = (shown.rows >> k) & 1u;
        // Repoints marker 2's y field so that no gap is left where marker 1's hidden z column
        // would be.
        XtVaSetValues(field[k][1][0], XmNleftWidget, shown.z ? field[k][0][1] : field[k][0][0], nullptr);
        manage(row_label[k], row);
        for (int m = 0; m < MARKER_COUNT; m++) {
            manage(field[k][m][0], row);
            // A z field shows only on a shown row, and only while the z columns show.
            manage(field[k][m][1], row && shown.z);
        }
    }
    // The headings follow row 0's fields.
    for (int m = 0; m < MARKER_COUNT; m++)
        manage(heading[m][1], shown.z);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "markerValue", ID, 5, DL_MODELESS);
    Widget form = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    // The x values on top.
    Widget m1 = dl_label(form, "marker1L", ID, 2, dlmain_label_font);
    dl_attach_top(m1, nullptr, 6);
    dl_attach_left(m1);
    x_field[0] = read_out(form, "markervalX1T");
    beside(x_field[0], m1, m1);
    Widget m2 = dl_label(form, "marker2L", ID, 3, dlmain_label_font);
    beside(m2, x_field[0], m1);
    x_field[1] = read_out(form, "markervalX2T");
    beside(x_field[1], m2, m1);
    // The rows, then the headings over their columns.
    Widget above = x_field[0];
    for (int k = 0; k < MARKER_DATASETS; k++) {
        row_label[k] = dl_label(form, dlmain_widget_name("markerds%dL", k + 1), ID, 8 + k, dlmain_label_font);
        dl_attach_left(row_label[k]);
        // The 26-pixel gap above the first row leaves room for the headings, whose bottoms sit 24
        // pixels above row 0's label bottom.
        dl_attach_top(row_label[k], above, k == 0 ? 26 : 4);
        Widget left = row_label[k];
        for (int m = 0; m < MARKER_COUNT; m++)
            for (int c = 0; c < 2; c++) {
                char name[16];
                snprintf(name, sizeof name, "markerval%c%dT", c ? 'Z' : 'Y', m);
                field[k][m][c] = read_out(form, name);
                // The fields of a row are chained left to right: marker 1's y and z, then marker
                // 2's y and z.
                beside(field[k][m][c], left, row_label[k]);
                left = field[k][m][c];
            }
        // The next row hangs below this row's first y field.
        above = field[k][0][0];
    }
    for (int m = 0; m < MARKER_COUNT; m++)
        for (int c = 0; c < 2; c++) {
            heading[m][c] = dl_label(form, c ? "markervalZ1L" : "markervalY1L", ID, 6 + c, dlmain_label_font);
            // Each heading's left edge is on its column's row 0 field.
            XtVaSetValues(heading[m][c], XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget,
                          field[0][m][c], XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget,
                          row_label[0], XmNbottomOffset, 24, nullptr);
        }
    // As made, every row and column shows.
    shown = DlmkvalShown{};
    shown.z = true;
    for (Widget w : x_field)
        XtManageChild(w);
    apply_shown();
    XtManageChild(form);
    finish_dialog(rec, 5, HELP_ID, DL_NO_FORM);
    return 1;
}

std::string_view text_of(const char (&t)[MARKER_TEXT_SIZE]) { return std::string_view(t, strnlen(t, sizeof t)); }

int setval(DialogRecord *, void *value)
{
    auto *v = static_cast<const MarkerValue *>(value);
    // Returns 0 while the dialog is not yet made, since setval does not make it; the test getters
    // below do.
    if (!v || !row_label[0])
        return 0;
    dlmkval_step(shown, *v);
    apply_shown();
    // Whether marker 1's first entry is set decides the mode. When it is, unset entries are
    // skipped. When it is not, every entry's texts are written.
    const bool some = v->entry[0][0].set != 0;
    for (int k = 0; k < MARKER_DATASETS; k++)
        for (int m = 0; m < MARKER_COUNT; m++) {
            const MarkerEntry &e = v->entry[m][k];
            if (some && !e.set)
                continue;
            // When some is true, only row 0 supplies each marker's x text.
            if (!some || k == 0)
                dl_set_text(x_field[m], text_of(e.label));
            dl_set_text(field[k][m][0], text_of(e.value));
            // When some is true, z texts are written only while the data has z.
            if (!some || shown.last_z)
                dl_set_text(field[k][m][1], text_of(e.second));
        }
    return 1;
}

int getval(DialogRecord *, void *) { return 1; }

}  // namespace

Widget dlmkval_field(int row, int marker, int z)
{
    // Makes the dialog first so that its widgets exist. Indices out of range give null, as in the
    // two getters below.
    dlmain_make_now(&dlmain_dialogs[ID]);
    if (row < 0 || row >= MARKER_DATASETS || marker < 0 || marker >= MARKER_COUNT || z < 0 || z > 1)
        return nullptr;
    return field[row][marker][z];
}
Widget dlmkval_x_field(int marker)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return marker >= 0 && marker < MARKER_COUNT ? x_field[marker] : nullptr;
}
Widget dlmkval_row_label(int row)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return row >= 0 && row < MARKER_DATASETS ? row_label[row] : nullptr;
}

void dlmkval_initialise_mkval_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }
