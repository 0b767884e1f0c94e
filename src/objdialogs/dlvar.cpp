// The variable editor (14): the name and value of a new variable, and the
// prompt settings of any.  A variable's name and value are fixed once it
// exists: only a new one has them sensitive.

#include "dlvar.h"

#include "dlkit.h"
#include "wsobj.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cctype>
#include <cstddef>

namespace {

// ID picks this dialog's catalogue texts: every DlXmString(ID, n), dl_label and dl_toggle below
// reads message n of this set.
constexpr int ID = DL_VARIABLE;
constexpr int EXPR_ID = DL_EXPRESSION;
constexpr int HELP_ID = 286;
// NAME_MAX is both the name field's width and its length limit. setval_dialog cuts a stored name
// to it, and getval_dialog copies into NAME_MAX + 1 bytes so the terminator fits. For example, a
// stored 15-character name shows as its first 12.
constexpr int NAME_MAX = 12;
// VALUE_MAX limits both the value field and the prompt field, and setval_dialog cuts both stored
// strings to 80 characters before showing them.
constexpr int VALUE_MAX = 80;

// These asserts pin the layout of ObVariableData that this dialog reads and writes, so a change to
// that struct fails to compile here.
static_assert(offsetof(ObVariableData, name) == 4);
static_assert(offsetof(ObVariableData, prompt) == 20);
static_assert(offsetof(ObVariableData, prompt_text) == 24);
static_assert(offsetof(ObVariableData, value) == 105);

// A name that begins with a digit passes the database-name check but
// reads as a number in a query: refused with that check's own message.
int name_starts_well(const char *text)
{
    // A null text is accepted. The cast to unsigned char keeps isdigit defined for bytes above
    // 127. For example, "1ABC" gives 0 and is refused, while "A1" gives 1.
    return !text || !isdigit(static_cast<unsigned char>(*text));
}

// One static state serves the dialog: the widgets of the last create_dialog, its record, the
// borrowed expression editor, the value passed to and from that editor, and the record's reference
// mask and proc saved while the editor is borrowed.
struct {
    Widget name = nullptr, value_label = nullptr, value = nullptr, expr = nullptr;
    Widget prompt_toggle = nullptr, prompt_label = nullptr, prompt = nullptr, delete_button = nullptr;
    DialogRecord *rec = nullptr;
    DlSubDialog exprdialog;
    ObExpressionData exprval{};
    uint32_t own_mask = 0;
    DlReferenceProc own_reference = nullptr;
} s;

// The prompt label and its field always change together, driven by the toggle, by setval_dialog
// and by create_dialog's initial call.
void set_prompt_sensitive(bool on)
{
    XtSetSensitive(s.prompt_label, on ? True : False);
    XtSetSensitive(s.prompt, on ? True : False);
}

void prompt_cb(Widget, XtPointer, XtPointer call)
{
    // The callback's set field is the toggle's new state.
    set_prompt_sensitive(static_cast<XmToggleButtonCallbackStruct *>(call)->set != 0);
}

// ---- the expression editor ----------------------------------------------------------------------

void expr_apply(DialogRecord *editor, int *done)
{
    // Apply reads the editor into exprval and writes its text into the value field. The field is
    // not changed until Apply is pressed.
    editor->getval(editor, &s.exprval);
    dlmain_set_text_value(s.value, s.exprval.text, 1, 4, 0);
    *done = 1;
}

void expr_reset(DialogRecord *editor, int *done)
{
    // Reset puts back exprval: the empty expression expr_cb started with, or the text of the last
    // Apply.
    editor->setval(editor, &s.exprval);
    *done = 1;
}

// Reached from the editor with a record, or from popdown_dialog with done null. It returns the
// borrowed dialog and then restores the mask and proc that expr_cb saved, so canvas picks go back
// to this dialog's own handling.
void expr_dismiss(DialogRecord *editor, int *done)
{
    if (editor)
        editor->popdown(editor);
    dlmain_return_dialog(s.exprdialog);
    if (s.rec) {
        s.rec->reference_mask = s.own_mask;
        s.rec->reference = s.own_reference;
    }
    if (done)
        *done = 1;
}

void expr_cb(Widget w, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    // While an editor is already borrowed, another press does nothing.
    if (s.exprdialog.record)
        return;
    DlSubNotify procs;
    procs.apply = expr_apply;
    procs.reset = expr_reset;
    procs.dismiss = expr_dismiss;
    // Each borrow starts the editor from an empty expression, not from the value field's current
    // text.
    s.exprval.kind = OB_EXPRESSION;
    s.exprval.text[0] = '\0';
    // The mask and proc are read before the borrow but stored only once it succeeds, so a failed
    // borrow leaves the saved pair alone.
    const uint32_t mask = rec->reference_mask;
    const DlReferenceProc reference = rec->reference;
    DialogRecord *editor = dlmain_borrow_dialog(s.exprdialog, rec, EXPR_ID, procs, &s.exprval, w, 4);
    if (!editor)
        return;
    s.own_mask = mask;
    s.own_reference = reference;
    // Picks go to the editor's text and are not kept as references.
    rec->reference_mask = editor->reference_mask | DL_REF_NO_PENDING;
    rec->reference = editor->reference;
}

// ---- construction ----------------------------------------------------------------------------------

Widget push_button(Widget parent, const char *name, int n, XtCallbackProc cb, XtPointer client)
{
    DlXmString label(ID, n);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, label.arg(), nullptr);
    if (dlmain_button_font)
        XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, client);
    return b;
}

Widget text_field(Widget parent, const char *name, int columns, int max_length)
{
    Widget t = dlmain_create_text_field(parent, name, columns, max_length);
    XtManageChild(t);
    if (dlmain_data_font)
        XtVaSetValues(t, XmNfontList, dlmain_data_font, nullptr);
    return t;
}

// The inner form is returned, not the frame. Callers reach the frame with XtParent to attach the
// next row below it, as the third block and the Delete button do.
Widget framed_form(Widget parent, const char *frame_name, const char *form_name, Widget above)
{
    Widget frame = XtVaCreateManagedWidget(frame_name, xmFrameWidgetClass, parent, nullptr);
    dl_attach_top(frame, above, 8);
    dl_attach_left(frame);
    dl_attach_right(frame);
    return XtVaCreateManagedWidget(form_name, xmFormWidgetClass, frame, nullptr);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    s.rec = rec;
    rec->widget = make_prompt_dialog(parent, "var", ID, 1, DL_MODELESS);
    Widget form = finish_dialog(rec, 1, HELP_ID);
    Widget label = dl_label(form, "varL", ID, 2, dlmain_label_font);
    dl_attach_top(label, nullptr, 6);
    dl_attach_left(label);
    s.name = text_field(form, "varT", NAME_MAX, NAME_MAX);
    dl_attach_top(s.name);
    dl_attach_left(s.name, label, 6);

    Widget form2 = framed_form(form, "frame1", "form2", s.name);
    s.value_label = dl_label(form2, "valueL", ID, 5, dlmain_label_font);
    dl_attach_top(s.value_label, nullptr, 4);
    dl_attach_left(s.value_label, nullptr, 4);
    s.value = text_field(form2, "valueT", 40, VALUE_MAX);
    dl_attach_top(s.value, s.value_label, 2);
    dl_attach_left(s.value, nullptr, 4);
    dl_attach_right(s.value, nullptr, 4);
    // rec is passed as client data so expr_cb borrows the editor on behalf of this record.
    s.expr = push_button(form2, "expr1B", 6, expr_cb, rec);
    dl_attach_top(s.expr, s.value, 4);
    dl_attach_left(s.expr, nullptr, 4);
    dl_attach_bottom(s.expr, nullptr, 4);

    Widget form3 = framed_form(form, "frame2", "form3", XtParent(form2));
    s.prompt_toggle = dl_toggle(form3, "assTog", ID, 3, dlmain_label_font);
    XtAddCallback(s.prompt_toggle, XmNvalueChangedCallback, prompt_cb, nullptr);
    dl_attach_top(s.prompt_toggle, nullptr, 4);
    dl_attach_left(s.prompt_toggle, nullptr, 4);
    s.prompt_label = dl_label(form3, "promptL", ID, 4, dlmain_label_font);
    dl_attach_top(s.prompt_label, s.prompt_toggle, 4);
    dl_attach_left(s.prompt_label, nullptr, 4);
    s.prompt = text_field(form3, "promptT", 40, VALUE_MAX);
    dl_attach_top(s.prompt, s.prompt_label, 2);
    dl_attach_left(s.prompt, nullptr, 4);
    dl_attach_right(s.prompt, nullptr, 4);
    dl_attach_bottom(s.prompt, nullptr, 4);
    // The prompt fields start greyed until setval_dialog or the toggle turns them on.
    set_prompt_sensitive(false);

    s.delete_button = push_button(form, "delBut", 7, dlmain_std_delete_cb, rec);
    dl_attach_top(s.delete_button, XtParent(form3), 12);
    dl_attach_left(s.delete_button);
    dl_attach_bottom(s.delete_button);
    // The name must be a non-empty database name and must also pass name_starts_well. The
    // catalogue message (-1, 12) is shown when that extra check fails.
    dlmain_setup_text_validation(rec->widget, s.name, DL_VAL_DBNAME | DL_VAL_MANDATORY, nullptr, nullptr, nullptr,
                                 name_starts_well, dlmain_message(-1, 12));
    return 0;
}

// ---- methods ------------------------------------------------------------------------------------

int setval_dialog(DialogRecord *, void *value)
{
    if (!value)
        return 0;
    const auto *d = static_cast<const ObVariableData *>(value);
    // Each stored string is cut to its field's limit before it is shown.
    dlmain_set_text_value(s.name, std::string(dl_view(d->name)).substr(0, NAME_MAX).c_str(), 1, 3, 0);
    dlmain_set_text_value(s.value, std::string(dl_view(d->value)).substr(0, VALUE_MAX).c_str(), 1, 3, 0);
    dlmain_set_text_value(s.prompt, std::string(dl_view(d->prompt_text)).substr(0, VALUE_MAX).c_str(), 1, 3, 0);
    // set_prompt_sensitive is also called directly, so the prompt fields follow d->prompt whether
    // or not the toggle's callback runs.
    XmToggleButtonGadgetSetState(s.prompt_toggle, d->prompt ? True : False, True);
    set_prompt_sensitive(d->prompt != 0);
    return 0;
}

int getval_dialog(DialogRecord *, void *value)
{
    if (!value)
        return 0;
    auto *d = static_cast<ObVariableData *>(value);
    // The name is trimmed and upper-cased, while the value goes through dl_caps. Both are bounded
    // by their limit plus one byte, and prompt_text is copied with dl_copy.
    dl_copy_bounded(d->name, NAME_MAX + 1, dl_upper(dl_get_trimmed(s.name)));
    dl_copy_bounded(d->value, VALUE_MAX + 1, dl_caps(dl_get_trimmed(s.value)));
    d->prompt = XmToggleButtonGadgetGetState(s.prompt_toggle) ? 1 : 0;
    dl_copy(d->prompt_text, dl_get_trimmed(s.prompt));
    return 0;
}

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    dl_apply_title_mode(rec, title_mode, s.delete_button);
    // Only title mode 2 makes the name, value and expression button sensitive. In any other mode
    // they stay greyed, so an existing variable's name and value cannot be edited.
    const Boolean fresh = title_mode == 2 ? True : False;
    for (Widget w : {s.name, s.value, s.value_label, s.expr})
        XtSetSensitive(w, fresh);
    return dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
}

int popdown_dialog(DialogRecord *rec)
{
    // The borrowed editor is closed first, so the saved reference mask and proc are back in the
    // record before it pops down.
    if (s.exprdialog.record)
        expr_dismiss(s.exprdialog.record, nullptr);
    return dlmain_std_popdown_dialog(rec);
}

}  // namespace

void dlvar_initialise_variable_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
    rec->object_class = OB_VARIABLE;
    // No picks are kept as pending, and the reference proc is the standard unsupported one until
    // expr_cb swaps in the editor's.
    rec->reference_mask = DL_REF_NO_PENDING;
    rec->popup = popup_dialog;
    rec->popdown = popdown_dialog;
    int (*const unsupported)(DialogRecord *, void *) = dlmain_std_unsupported;
    rec->reference = unsupported;
}
