// The statistic editor (10): the base expression, a radio box of the seven
// statistics with the collect expression behind the seventh, a name.  The
// expression editor is borrowed for either text and the name prompt for
// the name; while one of them is open the canvas's picks are its own.

#include "dlstat.h"

#include "dlkit.h"
#include "wsobj.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/PushB.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstddef>

namespace {

constexpr int ID = DL_STATISTIC;
constexpr int EXPR_ID = DL_EXPRESSION;
constexpr int NAME_ID = DL_NAME;
constexpr int HELP_ID = 282;
constexpr uint32_t REFERENCE_MASK = 0x20000019;  // expressions, columns, variables; the drop target
constexpr int TEXT_MAX = 255;
// The radio toggle number, counted from 1, that stands for the collect statistic; callbacks get
// the index from 0, so they compare with 6.
constexpr int COLLECT_TOGGLE = 7;

// Pin the ObStatisticData layout that getval and setval fill field by field.
static_assert(offsetof(ObStatisticData, text) == 4);
static_assert(offsetof(ObStatisticData, function) == 260);
static_assert(offsetof(ObStatisticData, statistic) == 264);
static_assert(offsetof(ObStatisticData, name) == 520);

// Toggle i (from 1) holds code codes[i - 1]; its label is message 3 + i.
constexpr int codes[7] = {4, 3, 6, 5, 1, 2, 7};

// State for the single statistic editor: its widgets and record, the borrowed expression editor
// and name prompt with the values they edit, and the saved pick handling those borrowings replace.
struct {
    Widget base = nullptr, collect = nullptr, radio = nullptr;
    Widget collect_label = nullptr, arg_button = nullptr, expr1 = nullptr, expr2 = nullptr;
    Widget name_button = nullptr, delete_button = nullptr;
    // Kept by create_dialog so give_back_picks can reach the record from callbacks that are not
    // given it.
    DialogRecord *rec = nullptr;
    // The expression editor while borrowed, and the text it fills.
    DlSubDialog exprdialog;
    Widget expr_target = nullptr;
    ObExpressionData exprval{};
    // The name prompt while borrowed.
    DlSubDialog namedialog;
    // The name as edited in the name prompt; getval copies it into the object, so a name applied
    // in the prompt reaches the object only at the editor's own getval.
    char nameval[13] = {};
    // The dialog's own mask and reference method while a borrowed dialog
    // takes the picks.
    bool saved = false;
    uint32_t own_mask = 0;
    DlReferenceProc own_reference = nullptr;
} s;

void set_collect_sensitive(bool on)
{
    // Widgets not yet created are skipped.
    for (Widget w : {s.collect_label, s.collect, s.arg_button, s.expr2})
        if (w)
            XtSetSensitive(w, on ? True : False);
}

// Any toggle's change: the seventh being set makes the collect widgets
// sensitive, another being set makes them insensitive.
void toggle_cb(Widget, XtPointer client, XtPointer call)
{
    // The client data is the toggle's index from 0.
    const long index = reinterpret_cast<long>(client);
    const bool set = static_cast<XmToggleButtonCallbackStruct *>(call)->set != 0;
    // The collect toggle's own set and unset both drive sensitivity; another toggle only turns the
    // collect widgets off when it becomes set, not when it is cleared by the radio box.
    if (index == COLLECT_TOGGLE - 1)
        set_collect_sensitive(set);
    else if (set)
        set_collect_sensitive(false);
}

void focus_text(Widget text)
{
    if (text && XtIsRealized(text))
        XmProcessTraversal(text, XmTRAVERSE_CURRENT);
}

void arg_cb(Widget, XtPointer, XtPointer)
{
    // The Argument button puts "@" into the collect expression and moves the focus there.
    dlmain_set_text_value(s.collect, "@", 2, 3, 0);
    focus_text(s.collect);
}

// ---- picks while a borrowed dialog is open ----------------------------------------------------

void take_picks(DialogRecord *rec, uint32_t mask, DlReferenceProc reference)
{
    // The editor's own mask and reference method are saved only on the first borrowing, so opening
    // the second borrowed dialog does not save the first one's in their place.
    if (!s.saved) {
        s.own_mask = rec->reference_mask;
        s.own_reference = rec->reference;
        s.saved = true;
    }
    // From now on the canvas's picks go to the borrowed dialog's handling instead of the editor's.
    rec->reference_mask = mask;
    rec->reference = reference;
}

// The name prompt's picks, given its own record.
int prompt_reference(DialogRecord *, void *object)
{
    // The name prompt's reference method receives the prompt's own record, not the editor's, which
    // it would be passed if installed directly.
    DialogRecord *prompt = s.namedialog.record;
    return prompt && prompt->reference ? prompt->reference(prompt, object) : -1;
}

// After a borrowed dialog went back: the other one's picks while it is
// still open, else the dialog's own.
void give_back_picks()
{
    // Nothing to restore when no borrowing replaced the picks or before the dialog was created.
    if (!s.saved || !s.rec)
        return;
    // The dismiss callbacks return their dialog before calling this, so only the borrowed dialog
    // still open is found here; the expression editor is checked first when both are.
    if (DialogRecord *e = s.exprdialog.record) {
        s.rec->reference_mask = e->reference_mask;
        s.rec->reference = e->reference;
    } else if (DialogRecord *p = s.namedialog.record) {
        s.rec->reference_mask = p->reference_mask;
        s.rec->reference = prompt_reference;
    } else {
        s.rec->reference_mask = s.own_mask;
        s.rec->reference = s.own_reference;
        s.saved = false;
    }
}

// ---- the expression editor ----------------------------------------------------------------------

void expr_apply(DialogRecord *editor, int *done)
{
    // The expression editor's text goes into the field it was opened for; an empty text leaves
    // that field unchanged.
    editor->getval(editor, &s.exprval);
    const std::string text(dl_view(s.exprval.text));
    if (!text.empty())
        dlmain_set_text_value(s.expr_target, text.c_str(), 6, 4, 0);
    *done = 1;
}

void expr_reset(DialogRecord *editor, int *done)
{
    // Reset shows the last applied text, or the empty expression the borrowing began with.
    editor->setval(editor, &s.exprval);
    *done = 1;
}

void expr_dismiss(DialogRecord *editor, int *done)
{
    // The record is null-checked because popdown_dialog calls this directly with the record it
    // holds, and `done` may be null for the same reason.
    if (editor)
        editor->popdown(editor);
    // The dialog is returned before the picks are given back, so give_back_picks no longer sees
    // it.
    dlmain_return_dialog(s.exprdialog);
    s.expr_target = nullptr;
    give_back_picks();
    if (done)
        *done = 1;
}

void borrow_expression(DialogRecord *rec, int title_mode, Widget button)
{
    // Only one borrowing of the expression editor at a time; a second press is ignored.
    if (s.exprdialog.record)
        return;
    DlSubNotify procs;
    procs.apply = expr_apply;
    procs.reset = expr_reset;
    procs.dismiss = expr_dismiss;
    // Title mode 5 comes from the collect expression's button and 4 from the base expression's,
    // which decides the field an Apply fills.
    s.expr_target = title_mode == 5 ? s.collect : s.base;
    // Each borrowing starts from an empty expression rather than from the field's text.
    s.exprval.kind = OB_EXPRESSION;
    s.exprval.text[0] = '\0';
    DialogRecord *editor = dlmain_borrow_dialog(s.exprdialog, rec, EXPR_ID, procs, &s.exprval, button, title_mode);
    // When the borrowing fails the target is cleared and the picks stay the editor's own.
    if (!editor) {
        s.expr_target = nullptr;
        return;
    }
    // The expression editor's mask and reference method take over the picks directly.
    take_picks(rec, editor->reference_mask, editor->reference);
}

void expr1_cb(Widget w, XtPointer client, XtPointer) { borrow_expression(static_cast<DialogRecord *>(client), 4, w); }
void expr2_cb(Widget w, XtPointer client, XtPointer) { borrow_expression(static_cast<DialogRecord *>(client), 5, w); }

// ---- the name prompt ------------------------------------------------------------------------------

void name_apply(DialogRecord *prompt, int *done)
{
    // The prompt writes the name into nameval, which is 13 bytes.
    prompt->getval(prompt, s.nameval);
    *done = 1;
}

void name_reset(DialogRecord *prompt, int *done)
{
    // Reset shows nameval again, which setval last filled from the object or an Apply changed
    // since.
    prompt->setval(prompt, s.nameval);
    *done = 1;
}

void name_dismiss(DialogRecord *prompt, int *done)
{
    if (prompt)
        prompt->popdown(prompt);
    dlmain_return_dialog(s.namedialog);
    give_back_picks();
    if (done)
        *done = 1;
}

void name_cb(Widget w, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    // Only one borrowing of the name prompt at a time.
    if (s.namedialog.record)
        return;
    DlSubNotify procs;
    procs.apply = name_apply;
    procs.reset = name_reset;
    procs.dismiss = name_dismiss;
    DialogRecord *prompt = dlmain_borrow_dialog(s.namedialog, rec, NAME_ID, procs, s.nameval, w, 4);
    if (!prompt)
        return;
    // The prompt's mask with prompt_reference, so its picks arrive with its own record.
    take_picks(rec, prompt->reference_mask, prompt_reference);
}

// ---- construction ----------------------------------------------------------------------------------

Widget push_button(Widget parent, const char *name, int n, XtCallbackProc cb, XtPointer client)
{
    // The label is message n in the statistic's set.
    DlXmString label(ID, n);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, parent, XmNlabelString, label.arg(), nullptr);
    if (dlmain_button_font)
        XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
    if (cb)
        XtAddCallback(b, XmNactivateCallback, cb, client);
    return b;
}

Widget text_field(Widget parent, const char *name)
{
    Widget t = dlmain_create_text_field(parent, name, 50, TEXT_MAX);
    XtManageChild(t);
    if (dlmain_data_font)
        XtVaSetValues(t, XmNfontList, dlmain_data_font, nullptr);
    return t;
}

// The radio box and the collect widgets in the frame's form.
void make_statistics(DialogRecord *rec, Widget form2)
{
    constexpr int labels[7] = {4, 5, 6, 7, 8, 9, 10};
    s.radio = dl_radio_box(form2, "statRad", ID, labels, "statTog", false, toggle_cb);
    // The seven toggles are laid out in two columns.
    XtVaSetValues(s.radio, XmNnumColumns, 2, XmNpacking, XmPACK_COLUMN, nullptr);
    dl_attach_top(s.radio);
    dl_attach_left(s.radio);
    s.collect_label = dl_label(form2, "coExprL", ID, 11, dlmain_label_font);
    dl_attach_top(s.collect_label, s.radio, 6);
    dl_attach_left(s.collect_label, nullptr, 4);
    s.collect = text_field(form2, "coExprT");
    dl_attach_top(s.collect, s.collect_label, 2);
    dl_attach_left(s.collect, nullptr, 4);
    dl_attach_right(s.collect, nullptr, 4);
    s.arg_button = push_button(form2, "argB", 12, arg_cb, nullptr);
    dl_attach_top(s.arg_button, s.collect, 4);
    dl_attach_left(s.arg_button, nullptr, 4);
    dl_attach_bottom(s.arg_button, nullptr, 4);
    // Pressing this borrows the expression editor for the collect text, with title mode 5.
    s.expr2 = push_button(form2, "expr2B", 3, expr2_cb, rec);
    dl_attach_top(s.expr2, s.collect, 4);
    dl_attach_left(s.expr2, s.arg_button, 8);
    dl_attach_bottom(s.expr2, nullptr, 4);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    s.rec = rec;
    rec->widget = make_prompt_dialog(parent, "stat", ID, 1, DL_MODELESS);
    Widget form = finish_dialog(rec, 1, HELP_ID);
    Widget label = dl_label(form, "stExprL", ID, 2, dlmain_title_font);
    dl_attach_top(label);
    dl_attach_left(label);
    s.base = text_field(form, "stExprT");
    dl_attach_top(s.base, label, 2);
    dl_attach_left(s.base);
    dl_attach_right(s.base);
    s.expr1 = push_button(form, "expr1B", 3, expr1_cb, rec);
    dl_attach_top(s.expr1, s.base, 4);
    dl_attach_left(s.expr1);

    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, nullptr);
    dl_attach_top(frame, s.expr1, 8);
    dl_attach_left(frame);
    dl_attach_right(frame);
    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, frame, nullptr);
    make_statistics(rec, form2);

    s.name_button = push_button(form, "nameBut", 14, name_cb, rec);
    dl_attach_top(s.name_button, frame, 8);
    dl_attach_left(s.name_button);
    s.delete_button = push_button(form, "delBut", 13, dlmain_std_delete_cb, rec);
    dl_attach_top(s.delete_button, s.name_button, 12);
    dl_attach_left(s.delete_button);
    dl_attach_bottom(s.delete_button);
    // A new editor starts on the toggle for code 1, which is toggle 5.
    dl_set_radio(s.radio, dlstat_toggle_of_code(1) - 1, true);
    return 0;
}

// ---- methods ------------------------------------------------------------------------------------

int setval_dialog(DialogRecord *, void *value)
{
    if (!value)
        return 0;
    const auto *d = static_cast<const ObStatisticData *>(value);
    // Each text is cut to TEXT_MAX characters before it is shown.
    dlmain_set_text_value(s.base, std::string(dl_view(d->text)).substr(0, TEXT_MAX).c_str(), 1, 4, 0);
    dlmain_set_text_value(s.collect, std::string(dl_view(d->statistic)).substr(0, TEXT_MAX).c_str(), 1, 4, 0);
    // An unknown code selects toggle 5, and the collect widgets' sensitivity is set here to match
    // the chosen toggle.
    const int toggle = dlstat_toggle_of_code(d->function);
    dl_set_radio(s.radio, toggle - 1, true);
    set_collect_sensitive(toggle == COLLECT_TOGGLE);
    // The name is held in nameval, not in a widget, until getval or the name prompt uses it.
    dl_copy(s.nameval, dl_view(d->name));
    return 0;
}

int getval_dialog(DialogRecord *, void *value)
{
    if (!value)
        return 0;
    auto *d = static_cast<ObStatisticData *>(value);
    dl_copy(d->text, dl_caps(dl_get_trimmed(s.base)));
    dl_copy(d->statistic, dl_caps(dl_get_trimmed(s.collect)));
    // The radio's 0-based selection plus 1 is the toggle number, e.g. index 6 gives toggle 7 and
    // code 7.
    d->function = dlstat_code_of_toggle(dl_get_radio(s.radio) + 1);
    dl_copy(d->name, dl_view(s.nameval));
    return 0;
}

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    dl_apply_title_mode(rec, title_mode, s.delete_button);
    return dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
}

int popdown_dialog(DialogRecord *rec)
{
    // Borrowed dialogs are closed first, with no done flag, so the picks are given back before the
    // editor goes away.
    if (s.exprdialog.record)
        expr_dismiss(s.exprdialog.record, nullptr);
    if (s.namedialog.record)
        name_dismiss(s.namedialog.record, nullptr);
    return dlmain_std_popdown_dialog(rec);
}

int reference_dialog(DialogRecord *, void *object)
{
    // Picks land only in the base expression, never in the collect expression.
    const std::string text = dl_reference_text(object);
    if (!s.base || text.empty())
        return -1;
    dlmain_set_text_value(s.base, text.c_str(), 2, 3, 0);
    return 0;
}

}  // namespace

int dlstat_toggle_of_code(int code)
{
    // Finds the toggle of a code, e.g. code 4 is toggle 1 and code 7 toggle 7.
    for (int i = 0; i < 7; i++)
        if (codes[i] == code)
            return i + 1;
    // An unknown code falls back to toggle 5, the toggle of code 1, matching
    // dlstat_code_of_toggle's fallback.
    return 5;
}

// An out-of-range toggle gives code 1, e.g. 0 or 8.
int dlstat_code_of_toggle(int toggle) { return toggle >= 1 && toggle <= 7 ? codes[toggle - 1] : 1; }

void dlstat_initialise_statistic_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
    // Replaces the standard record's class, mask and popup, popdown and reference methods with
    // this editor's own.
    rec->object_class = OB_STATISTIC;
    rec->reference_mask = REFERENCE_MASK;
    rec->popup = popup_dialog;
    rec->popdown = popdown_dialog;
    rec->reference = reference_dialog;
}
