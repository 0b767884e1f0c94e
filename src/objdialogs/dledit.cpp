// The row editor (dialog 20).  The rules are dleditcalc's; here are the
// widgets, the form built for the table at the first setval, the buttons
// and the three borrowed sub-dialogs.

#include "dledit.h"

#include "dlarray.h"
#include "dleditcalc.h"
#include "dlkit.h"
#include "dlmtext.h"
#include "dozvalue.h"
#include "dsput.h"
#include "qyblob.h"
#include "vxmsg.h"
#include "wsdict.h"
#include "wsobj.h"

// Each entry of the .def file becomes a constexpr VxMsg constant holding its set, number and
// fallback, typed by the trailing arguments.
#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "dledit_msgs.def"
#undef VXMSG

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrolledW.h>
#include <Xm/SelectioB.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int ID = DL_ROW_EDIT;
constexpr int HELP_ID = 287;
constexpr int COND_ID = DL_CONDITION, ARRAY_ID = DL_ARRAY, MTEXT_ID = DL_LONG_TEXT;

// One column of the form.
struct Column {
    std::string name;
    // Made by describe from the dictionary column. The field below is derived from it by dle_field
    // and decides which widget the column gets.
    DleColumn desc;
    DleField field;
    Widget widget = nullptr;     // the text field, button or label
    Widget imaginary = nullptr;  // a complex's second field
    // The texts the fields were filled with: an unchanged field keeps the
    // row's bytes.
    std::string filled, filled_imaginary;
};

// The single state of the row editor. It is reset by dledit_initialise_edit_dialog, and
// forget_form drops the widgets after popdown.
struct State {
    Widget parent = nullptr;
    DialogRecord *rec = nullptr;
    Widget edit_form = nullptr, fetch_rc = nullptr, find = nullptr, append = nullptr, update = nullptr,
           remove = nullptr, title = nullptr;
    std::vector<Column> columns;
    // The row data of the last setval. getval reads the form back only into this same object.
    ObRowEditData *request = nullptr;
    // Set by run_request just before the standard apply, and reported by getval during it.
    int request_code = 0;
    // Whether the find button is in its search state. setval compares it with the request's search
    // mode to choose the button's label.
    bool searching = false;
    // The title mode given to the array viewer. setval recomputes it from update_ok and the
    // status.
    int sub_title_mode = 4;
    // The borrowed sub-dialogs and their values.
    DlSubDialog cond_sub, array_sub, mtext_sub;
    ObConditionData cond_value{};
    DlArrayValue array_value{};
    DlMtextValue mtext_value{};
    // The column whose array viewer or long text is open, or -1 for none. fill_form refreshes only
    // that column's sub-dialog.
    int array_column = -1, mtext_column = -1;
    bool cond_borrowed = false;
    // The row editor's own pick mask and handler, saved while the condition editor holds them and
    // restored by cond_dismiss.
    uint32_t saved_mask = 0;
    DlReferenceProc saved_reference = nullptr;
} s;

// Also needs a request, and an index below both the form's column count and OB_ROW_COLUMNS, which
// bound the request's arrays.
bool column_ok(int i) { return s.request && i >= 0 && i < static_cast<int>(s.columns.size()) && i < OB_ROW_COLUMNS; }
// The value of column i in the current row; none for a null.
void *value_of(int i)
{
    // A null value or an out-of-range column gives nullptr, which the fill functions receive in
    // place of bytes.
    if (!column_ok(i) || s.request->nulls[i])
        return nullptr;
    return s.request->values[i];
}

// ---- requests ---------------------------------------------------------------------------

// Sets the request and runs the standard apply, the framework's
// apply-prohibited flag cleared meanwhile (a view-only array viewer sets
// it); with `inhibit` the fields are not validated first.
void run_request(int code, bool inhibit = false)
{
    if (!s.rec || !s.rec->widget)
        return;
    // Both flags are saved and put back afterwards, so the clearing and the skipped validation
    // last only for this one apply.
    const int prohibited = apply_prohibited;
    const int inhibited = inhibit_apply_validation;
    apply_prohibited = 0;
    if (inhibit)
        inhibit_apply_validation = 1;
    // Set before the apply, because getval, reached from it, copies the code into the request.
    s.request_code = code;
    dlmain_std_apply_cb(nullptr, s.rec, nullptr);
    inhibit_apply_validation = inhibited;
    apply_prohibited = prohibited;
}

// The dialog's apply button is rewired to this in build_dialog, so it fetches with request 10
// instead of the standard reset.
void reset_cb(Widget, XtPointer, XtPointer) { run_request(10); }

// ---- the condition editor ---------------------------------------------------------------

void cond_apply(DialogRecord *editor, int *done)
{
    *done = 1;
    // The editor's text goes into cond_value first; getval then copies it into the request's
    // condition for request 5.
    editor->getval(editor, &s.cond_value);
    run_request(5);
}

void cond_reset(DialogRecord *editor, int *done)
{
    *done = 1;
    editor->setval(editor, &s.cond_value);
}

void cond_dismiss(DialogRecord *editor, int *done)
{
    // `done` is null when dismiss_subdialogs calls this.
    if (done)
        *done = 1;
    if (editor)
        editor->popdown(editor);
    // The picks go back to the row editor only if the condition editor had taken them.
    if (s.cond_borrowed && s.rec) {
        s.rec->reference_mask = s.saved_mask;
        s.rec->reference = s.saved_reference;
    }
    s.cond_borrowed = false;
    dlmain_return_dialog(s.cond_sub);
}

void open_condition(Widget at)
{
    DlSubNotify procs;
    procs.apply = cond_apply;
    procs.reset = cond_reset;
    procs.dismiss = cond_dismiss;
    s.cond_value.kind = OB_CONDITION;
    DialogRecord *editor = dlmain_borrow_dialog(s.cond_sub, s.rec, COND_ID, procs, &s.cond_value, at, 2);
    if (!editor)
        return;
    // Saved only on the first borrow. A second open keeps the row editor's own mask and handler,
    // not the editor's copies.
    if (!s.cond_borrowed) {
        s.cond_borrowed = true;
        s.saved_mask = s.rec->reference_mask;
        s.saved_reference = s.rec->reference;
    }
    // Picks on the canvas go to the condition.
    s.rec->reference_mask = editor->reference_mask | DL_REF_NO_PENDING;
    s.rec->reference = editor->reference;
}

// ---- the array viewer and the multi-line text ---------------------------------------------

// Borrows a sub-dialog popped up centred on the widget that opened it.
DialogRecord *borrow_centred(DlSubDialog &sub, int id, DlNotifyProc apply, DlNotifyProc reset, DlNotifyProc dismiss,
                             void *value, Widget at, int title_mode)
{
    // The record comes from the adopt hook when there is one, else from the global table by id. It
    // must have setval and popup.
    DialogRecord *r = s.rec->adopt ? s.rec->adopt(s.rec, id) : &dlmain_dialogs[static_cast<size_t>(id)];
    if (!r || !r->setval || !r->popup)
        return nullptr;
    // Switching to a different record first returns the one held, then saves a copy of the new one
    // for dlmain_return_dialog to restore.
    if (sub.record != r) {
        if (sub.record)
            dlmain_return_dialog(sub);
        sub.saved = *r;
        sub.record = r;
    }
    r->apply = apply;
    r->reset = reset;
    r->dismiss = dismiss;
    // The notify hooks and the value are set and loaded before popup, so the sub-dialog opens
    // showing the column.
    r->client_value = value;
    r->setval(r, value);
    int x = 0, y = 0;
    if (at)
        dl_root_origin(at, x, y);
    // Popped up at the root origin of the opening widget, with position mode 2. A failed popup
    // returns the record and gives null.
    if (r->popup(r, x, y, 2, title_mode) < 0) {
        dlmain_return_dialog(sub);
        return nullptr;
    }
    return r;
}

void fill_array_value(int i)
{
    const Column &c = s.columns[static_cast<size_t>(i)];
    DlArrayValue &a = s.array_value;
    dl_copy(a.name, c.name);
    // var arrays carry negative element counts (see describe), hence the abs. A null array has
    // length 0, and the length is clamped to the maximum: elements -20 with length 25 give maximum
    // 20 and length 20.
    a.maximum_length = std::abs(c.desc.elements);
    a.length = std::clamp(s.request->nulls[i] ? 0 : s.request->lengths[i], 0, a.maximum_length);
    // The viewer works on the request's own value buffer. Applying sends the row as an update (7)
    // with those bytes.
    a.data = s.request->values[i];
    a.type = c.desc.type;
    a.width = c.desc.width;
    a.precision = c.desc.precision;
}

void array_apply(DialogRecord *, int *done)
{
    *done = 1;
    run_request(7);
}
void array_reset(DialogRecord *, int *done)
{
    *done = 1;
    run_request(10);
}
void array_dismiss(DialogRecord *r, int *done)
{
    if (done)
        *done = 1;
    if (r)
        r->popdown(r);
    dlmain_return_dialog(s.array_sub);
    // Cleared so that fill_form no longer refreshes a closed viewer.
    s.array_column = -1;
}

void mtext_apply(DialogRecord *r, int *done)
{
    *done = 1;
    // The edited text goes straight into the request's buffer and null flag. Nothing is sent until
    // an update.
    r->getval(r, &s.mtext_value);
    const int i = s.mtext_column;
    if (!column_ok(i) || !s.request->values[i])
        return;
    const Column &c = s.columns[static_cast<size_t>(i)];
    const DleRead read = dle_read_long_text(std::string(dl_view(s.mtext_value.text)), c.desc);
    s.request->nulls[i] = read.null ? 1 : 0;
    if (!read.null)
        memcpy(s.request->values[i], read.bytes.data(), read.bytes.size());
}
void mtext_reset(DialogRecord *r, int *done)
{
    *done = 1;
    r->setval(r, &s.mtext_value);
}
void mtext_dismiss(DialogRecord *r, int *done)
{
    if (done)
        *done = 1;
    if (r)
        r->popdown(r);
    dlmain_return_dialog(s.mtext_sub);
    s.mtext_column = -1;
}

void fill_mtext_value(int i)
{
    const Column &c = s.columns[static_cast<size_t>(i)];
    dl_copy(s.mtext_value.text, dle_fill_text(value_of(i), c.desc));
    // The text may be at most the column's width, kept within 1 to DL_MTEXT_MAX.
    s.mtext_value.maximum_length = std::clamp(c.desc.width, 1, DL_MTEXT_MAX);
}

void show_blob(int i)
{
    // A null blob shows nothing. The blob class is the column's width, and a viewer that cannot
    // open it leaves a message on stderr.
    const auto *blob = static_cast<const DozBlobDesc *>(value_of(i));
    if (!blob)
        return;
    char name[DOZ_BLOB_NAME_SIZE];
    doz_blob_name(blob, name);
    const int blob_class = s.columns[static_cast<size_t>(i)].desc.width;
    if (!qyblob_qy_view_blob(name, blob_class, doz_blob_subclass(blob))) {
        fputs(vx_msg(dlmain_catd, DLE_NO_VIEWER), stderr);
        fflush(stderr);
    }
}

// A button of the form: its user data is its column.
void field_cb(Widget w, XtPointer, XtPointer)
{
    // The user data is the column index, set when the button is made and again in fill_form.
    const int i = static_cast<int>(dlmain_get_user_data(w));
    if (!column_ok(i))
        return;
    switch (s.columns[static_cast<size_t>(i)].field.kind) {
    case DleKind::ARRAY:
        // An array with no value buffer opens nothing.
        if (!s.request->values[i])
            return;
        fill_array_value(i);
        s.array_column = i;
        // A failed borrow leaves no column marked open. The long text always uses title mode 4,
        // the viewer sub_title_mode.
        if (!borrow_centred(s.array_sub, ARRAY_ID, array_apply, array_reset, array_dismiss, &s.array_value, w,
                            s.sub_title_mode))
            s.array_column = -1;
        break;
    case DleKind::MTEXT:
        fill_mtext_value(i);
        s.mtext_column = i;
        if (!borrow_centred(s.mtext_sub, MTEXT_ID, mtext_apply, mtext_reset, mtext_dismiss, &s.mtext_value, w, 4))
            s.mtext_column = -1;
        break;
    case DleKind::BLOB: show_blob(i); break;
    default: break;
    }
}

// The fetch, find and change buttons: their user data is their code.
void button_cb(Widget w, XtPointer, XtPointer)
{
    // dle_request turns the button's number and the search state into a code. A negative code
    // opens the condition editor, zero does nothing, and a positive code is run as a request.
    const int code = dle_request(static_cast<int>(dlmain_get_user_data(w)), s.searching);
    if (code < 0)
        open_condition(w);
    else if (code > 0)
        run_request(code);
}

void dismiss_subdialogs()
{
    // `done` is null here; each dismiss returns its record and clears its column.
    if (s.cond_sub.record)
        cond_dismiss(s.cond_sub.record, nullptr);
    if (s.array_sub.record)
        array_dismiss(s.array_sub.record, nullptr);
    if (s.mtext_sub.record)
        mtext_dismiss(s.mtext_sub.record, nullptr);
}

// ---- the form -------------------------------------------------------------------------------

// The validation checks of flag 0x01 fields.
int check_date(const char *text) { return dle_scans_as(text, DLE_T_DATE) ? 1 : 0; }
int check_time(const char *text) { return dle_scans_as(text, DLE_T_TIME) ? 1 : 0; }
int check_bool(const char *text) { return dle_scans_as(text, DLE_T_BOOL) ? 1 : 0; }
// Only date, time and bool fields get a scan check; every other type has none.
DlCheckProc check_of(int type)
{
    switch (type) {
    case DLE_T_DATE: return check_date;
    case DLE_T_TIME: return check_time;
    case DLE_T_BOOL: return check_bool;
    default: return nullptr;
    }
}

Widget push_gadget(Widget parent, const char *name, const std::string &text, XtCallbackProc cb, long user_data)
{
    DlXmString label(text);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, parent, XmNlabelString, label.arg(), nullptr);
    if (dlmain_button_font)
        XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
    // The button's number (or column) is kept as its user data for the callbacks.
    dlmain_set_user_data(b, user_data);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    return b;
}

Widget text_field(Widget form, const char *name, int width)
{
    // The field takes up to its width in characters, at most 1000, but shows at most 40 columns:
    // width 80 gives 80 characters in 40 columns.
    const int w = std::clamp(width, 1, 1000);
    Widget t = XtVaCreateManagedWidget(name, xmTextFieldWidgetClass, form, XmNmaxLength, w, XmNcolumns,
                                       std::min(w, 40), nullptr);
    if (dlmain_data_font)
        XtVaSetValues(t, XmNfontList, dlmain_data_font, nullptr);
    XmAddTabGroup(t);
    return t;
}

// Without a dictionary item, only nulls_allowed is set; the rest stays at DleColumn's defaults.
DleColumn describe(const DictColumn *c)
{
    DleColumn d;
    d.nulls_allowed = c->null != 0;
    if (const DictItem *it = c->item) {
        d.type = it->type;
        d.width = it->length;
        d.precision = it->fraction;
        // The element count is clamped to 0 to 2^24, and a var array stores it negated: 10
        // elements, var, give -10.
        const int n = static_cast<int>(std::clamp<int64_t>(it->array_size, 0, 1 << 24));
        d.elements = it->var ? -n : n;
        d.ndims = std::clamp(it->ndims, 0, 8);
        for (int k = 0; k < d.ndims; k++)
            d.dims[k] = it->dims[k];
    }
    return d;
}

void build_form(const DictColumn *list)
{
    // ml_threshold is used when positive, else DLE_THRESHOLD. dle_field compares a column against
    // it.
    const int threshold = ml_threshold > 0 ? ml_threshold : DLE_THRESHOLD;
    const char *format = vx_msg_text(dlmain_catd, DLE_NOT_A_VALUE.set, DLE_NOT_A_VALUE.number,
                                     DLE_NOT_A_VALUE.fallback);
    std::vector<Widget> labels;
    // At most OB_ROW_COLUMNS columns get fields; the rest are ignored, so indexes stay inside the
    // request's arrays.
    for (const DictColumn *c = list; c && s.columns.size() < static_cast<size_t>(OB_ROW_COLUMNS); c = c->next) {
        Column col;
        col.name = std::string(dl_view(c->name));
        col.desc = describe(c);
        col.field = dle_field(col.desc, threshold);
        DlXmString name(col.name);
        Widget label = XtVaCreateManagedWidget("label", xmLabelGadgetClass, s.edit_form, XmNlabelString, name.arg(),
                                               nullptr);
        if (dlmain_label_font)
            XtVaSetValues(label, XmNfontList, dlmain_label_font, nullptr);
        labels.push_back(label);
        const DleField &f = col.field;
        switch (f.kind) {
        case DleKind::TEXT:
        case DleKind::COMPLEX:
            col.widget = text_field(s.edit_form, "field", col.desc.width);
            dlmain_setup_text_validation(s.rec->widget, col.widget, f.flags, f.default_text, nullptr, nullptr,
                                         check_of(f.scan_check), format);
            if (f.kind == DleKind::COMPLEX) {
                col.imaginary = text_field(s.edit_form, "ifield", col.desc.width);
                dlmain_setup_text_validation(s.rec->widget, col.imaginary, f.flags, f.default_text, nullptr, nullptr,
                                             nullptr, format);
                // The real part's user data holds its imaginary field.
                dlmain_set_user_data(col.widget, reinterpret_cast<long>(col.imaginary));
            }
            break;
        case DleKind::LABEL: {
            std::string text = dl_text(ID, f.message);
            // Message 14 has the column's dimensions formatted into it.
            if (f.message == 14)
                text = vx_msgf(dlmain_catd, DLE_DIMENSIONS, f.dims.c_str());
            DlXmString t(text);
            col.widget = XtVaCreateManagedWidget("field", xmLabelGadgetClass, s.edit_form, XmNlabelString, t.arg(),
                                                 nullptr);
            break;
        }
        default:
            col.widget = push_gadget(s.edit_form, "field", dl_text(ID, f.message), field_cb,
                                     static_cast<long>(s.columns.size()));
            XmAddTabGroup(col.widget);
            // The viewer shows numeric arrays only.
            if (f.kind == DleKind::OTHER_ARRAY)
                XtSetSensitive(col.widget, False);
            break;
        }
        s.columns.push_back(std::move(col));
    }
    // Labels in a column, the fields right of the widest.
    Dimension widest = 0;
    // The labels are measured after creation, so the widest decides where every field starts.
    for (Widget l : labels) {
        Dimension w = 0;
        XtVaGetValues(l, XmNwidth, &w, nullptr);
        widest = std::max(widest, w);
    }
    Widget above = nullptr;
    for (size_t i = 0; i < s.columns.size(); i++) {
        Column &col = s.columns[i];
        dl_attach_top(col.widget, above, 4);
        // Fields start 12 pixels right of the widest label and stack 4 pixels apart. Each label is
        // aligned to its field's top, 6 down and 4 from the left edge.
        dl_attach_left(col.widget, nullptr, widest + 12);
        dl_align_top(labels[i], col.widget);
        XtVaSetValues(labels[i], XmNtopOffset, 6, nullptr);
        dl_attach_left(labels[i], nullptr, 4);
        if (col.imaginary) {
            dl_attach_top(col.imaginary, above, 4);
            dl_attach_left(col.imaginary, col.widget, 4);
        }
        above = col.widget;
    }
}

// Buttons first to last, each labelled with message n and carrying n as user data. Buttons 7, 9,
// 10 and 11 are kept for sensitivity and the find label.
Widget button_column(Widget form, const char *frame_name, int first, int last)
{
    Widget frame = XtVaCreateManagedWidget(frame_name, xmFrameWidgetClass, form, nullptr);
    Widget rc = XtVaCreateManagedWidget("editRC", xmRowColumnWidgetClass, frame, XmNorientation, XmVERTICAL, nullptr);
    for (int n = first; n <= last; n++) {
        Widget b = push_gadget(rc, "editB", dl_text(ID, n), button_cb, n);
        XmAddTabGroup(b);
        if (n == 7)
            s.find = b;
        else if (n == 9)
            s.append = b;
        else if (n == 10)
            s.update = b;
        else if (n == 11)
            s.remove = b;
    }
    return frame;
}

void build_dialog(const DictColumn *list, const char *table)
{
    DialogRecord *rec = s.rec;
    rec->widget = make_prompt_dialog(s.parent, "edit", ID, 4, DL_MODELESS);
    Widget form = finish_dialog(rec, 4, HELP_ID);
    // No default button, so Return in a field does not trigger one.
    XtVaSetValues(rec->widget, XmNdefaultButton, nullptr, nullptr);
    XtRemoveCallback(rec->widget, XmNapplyCallback, dlmain_std_reset_cb, rec);
    XtAddCallback(rec->widget, XmNapplyCallback, reset_cb, rec);
    s.title = XtVaCreateManagedWidget("tabnameL", xmLabelGadgetClass, form, nullptr);
    if (dlmain_title_font)
        XtVaSetValues(s.title, XmNfontList, dlmain_title_font, nullptr);
    DlXmString title(vx_msgf(dlmain_catd, DLE_TABLE, table));
    XtVaSetValues(s.title, XmNlabelString, title.arg(), nullptr);
    dl_attach_top(s.title, nullptr, 4);
    dl_attach_left(s.title, nullptr, 4);
    Widget sw = XtVaCreateManagedWidget("editFormSW", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy,
                                        XmAUTOMATIC, XmNwidth, 460, XmNheight, 300, nullptr);
    dl_attach_top(sw, s.title, 4);
    dl_attach_left(sw, nullptr, 4);
    dl_attach_bottom(sw, nullptr, 4);
    Widget frame1 = button_column(form, "frame1", 3, 7);
    // The row column that holds buttons 3 to 7 is switched as one group by the fetch sensitivity.
    s.fetch_rc = XtParent(s.find);
    Widget frame2 = button_column(form, "frame2", 9, 11);
    dl_attach_top(frame1, s.title, 4);
    dl_attach_left(frame1, sw, 8);
    dl_attach_right(frame1, nullptr, 4);
    dl_attach_top(frame2, frame1, 8);
    dl_attach_left(frame2, sw, 8);
    dl_attach_right(frame2, nullptr, 4);
    s.edit_form = XtVaCreateManagedWidget("editForm", xmFormWidgetClass, sw, nullptr);
    build_form(list);
    // The window shows the whole form when it is not too tall.
    XtWidgetGeometry want{};
    XtQueryGeometry(s.edit_form, nullptr, &want);
    // Room for the form plus margins, kept within bounds: a wanted height of 200 gives 208, and
    // 700 gives 520, with the rest scrolled.
    const int height = std::clamp(static_cast<int>(want.height) + 8, 60, 520);
    const int width = std::clamp(static_cast<int>(want.width) + 28, 200, 640);
    XtVaSetValues(sw, XmNwidth, width, XmNheight, height, nullptr);
}

void forget_form()
{
    // popdown destroys the dialog, so the widget pointers are cleared. The next setval then builds
    // a new form for its table.
    s.columns.clear();
    s.edit_form = s.fetch_rc = s.find = s.append = s.update = s.remove = s.title = nullptr;
    s.searching = false;
}

void set_text(Widget w, const std::string &text, std::string &filled)
{
    dl_set_text(w, text);
    // The cursor and view go to the start, so a long value shows its beginning.
    XmTextFieldSetInsertionPosition(w, 0);
    XmTextFieldShowPosition(w, 0);
    // What the field holds (a text longer than the field is cut).
    filled = dl_get_text(w);
}

void fill_form()
{
    // The current date and time formats are saved and the dialog's date format is set while the
    // fields are filled. The saved formats are restored at the end.
    char date_format[32] = {}, time_format[32] = {};
    dsprint_ds_get_date_time_format(date_format, time_format);
    dsprint_ds_set_date_time_format(dialog_date_format, nullptr);
    for (size_t k = 0; k < s.columns.size(); k++) {
        Column &c = s.columns[k];
        const int i = static_cast<int>(k);
        switch (c.field.kind) {
        case DleKind::ARRAY:
        case DleKind::OTHER_ARRAY:
            // The button gets its column index as user data for field_cb.
            dlmain_set_user_data(c.widget, i);
            if (s.array_column == i && s.array_sub.record) {
                fill_array_value(i);
                s.array_sub.record->setval(s.array_sub.record, &s.array_value);
            }
            break;
        case DleKind::BLOB: dlmain_set_user_data(c.widget, i); break;
        case DleKind::COMPLEX:
            set_text(c.widget, dle_fill_complex_part(value_of(i), c.desc, 0), c.filled);
            set_text(c.imaginary, dle_fill_complex_part(value_of(i), c.desc, 1), c.filled_imaginary);
            break;
        case DleKind::TEXT: set_text(c.widget, dle_fill_text(value_of(i), c.desc), c.filled); break;
        case DleKind::MTEXT:
            dlmain_set_user_data(c.widget, i);
            if (s.mtext_column == i && s.mtext_sub.record) {
                fill_mtext_value(i);
                s.mtext_sub.record->setval(s.mtext_sub.record, &s.mtext_value);
            }
            break;
        case DleKind::LABEL: break;
        }
    }
    dsprint_ds_set_date_time_format(date_format, nullptr);
}

// ---- methods -----------------------------------------------------------------------------

int create_dialog(DialogRecord *rec, Widget parent)
{
    // Nothing is built yet: the form depends on the table's columns, which first arrive in setval.
    s.rec = rec;
    s.parent = parent;
    return 0;
}

int setval_dialog(DialogRecord *rec, void *value)
{
    auto *r = static_cast<ObRowEditData *>(value);
    if (!r || !s.parent)
        return -1;
    s.rec = rec;
    // Built only when no widget exists, that is at the first setval or after a popdown destroyed
    // it.
    if (!rec->widget) {
        forget_form();
        build_dialog(r->columns, std::string(dl_view(r->table)).c_str());
    }
    s.request_code = 0;
    dl_copy(s.cond_value.text, dl_view(r->condition));
    const DleSensitivity sens = dle_sensitivity(r->append_ok, r->update_ok, r->status);
    XtSetSensitive(s.append, sens.append);
    XtSetSensitive(s.update, sens.update_delete);
    XtSetSensitive(s.remove, sens.update_delete);
    XtSetSensitive(s.fetch_rc, sens.fetch);
    // A change of 1 relabels find with message 8. A change of 2 puts back message 7 and rings the
    // bell.
    const int change = dle_find_label_change(s.searching, r->search_mode != 0);
    if (change) {
        DlXmString label(dl_text(ID, change == 1 ? 8 : 7));
        XtVaSetValues(s.find, XmNlabelString, label.arg(), nullptr);
        if (change == 2)
            XBell(XtDisplay(rec->widget), 0);
    }
    s.searching = r->search_mode != 0;
    s.sub_title_mode = dle_sub_title_mode(r->update_ok, r->status);
    // Stored before fill_form, which reads the row through value_of.
    s.request = r;
    // An unmanaged dialog is not filled here.
    if (XtIsManaged(rec->widget))
        fill_form();
    return 0;
}

// Only an update or an append sends the form: every other request
// fetches a row over it (and before the table is open the request's
// pointers lead nowhere yet).
bool sends_form(int code) { return code == 7 || code == 9; }

void read_back(ObRowEditData *r)
{
    // Only text and complex fields are read back; arrays and long texts were written into the
    // buffers by their sub-dialogs. A field whose text still matches `filled` reads as keep and
    // leaves the row's bytes alone.
    for (size_t k = 0; k < s.columns.size() && k < static_cast<size_t>(OB_ROW_COLUMNS); k++) {
        const Column &c = s.columns[k];
        if (!r->values[k] || (c.field.kind != DleKind::TEXT && c.field.kind != DleKind::COMPLEX))
            continue;
        const DleRead read = c.field.kind == DleKind::COMPLEX
                                 ? dle_read_complex(dl_get_text(c.widget), dl_get_text(c.imaginary), c.filled,
                                                    c.filled_imaginary, c.desc)
                                 : dle_read_text(dl_get_text(c.widget), c.filled, c.desc);
        if (read.keep)
            continue;
        r->nulls[k] = read.null ? 1 : 0;
        if (!read.null)
            memcpy(r->values[k], read.bytes.data(), read.bytes.size());
    }
}

int getval_dialog(DialogRecord *, void *value)
{
    auto *r = static_cast<ObRowEditData *>(value);
    if (!r)
        return -1;
    r->request = s.request_code;
    dl_copy(r->condition, dl_view(s.cond_value.text));
    // The form is read back only for an update or an append, and only into the request that setval
    // gave.
    if (sends_form(s.request_code) && r == s.request)
        read_back(r);
    return 0;
}

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int)
{
    if (!rec->widget)
        return -1;
    // Always title mode 4, whatever the caller asks. Then request 11 runs without validation.
    const int r = dlmain_std_popup_dialog(rec, x, y, position_mode, 4);
    if (r < 0)
        return r;
    run_request(11, true);
    return 0;
}

int popdown_dialog(DialogRecord *rec)
{
    if (!rec->widget)
        return -1;
    // Request 12 runs first, without validation. Then the sub-dialogs are closed, the dialog
    // destroyed and the form forgotten. A null request makes column_ok false from then on.
    run_request(12, true);
    dismiss_subdialogs();
    dlmain_std_popdown_dialog(rec);
    dlmain_std_destroy_dialog(rec);
    forget_form();
    s.request = nullptr;
    return 0;
}

}  // namespace

void dledit_initialise_edit_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
    rec->object_class = 13;
    rec->reference_mask = DL_REF_NO_PENDING;
    rec->popup = popup_dialog;
    rec->popdown = popdown_dialog;
    // The whole state goes back to its defaults, so no form, request or borrowed sub-dialog is
    // left over.
    s = State{};
}
