// The table editor (16): a new table's name, location, size and storage,
// its columns defined in the column editor (borrowed), and for an existing
// table the commands drop, clear and delete rows (the condition written in
// the condition editor, borrowed too).  The dialog fills the table's kind
// data; the workspace's table object runs the commands.

#include "dltab.h"

#include "dlcol.h"
#include "dlcoltabmsgs.h"
#include "dlkit.h"
#include "dlnewcols.h"
#include "obmain.h"
#include "wsdict.h"
#include "wsmgr.h"
#include "wsobj.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/Separator.h>
#include <Xm/TextF.h>
#include <Xm/ToggleB.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// HELP_ID is handed to finish_dialog as the dialog's help id, next to title message 1.
constexpr int TAB_ID = DL_TABLE;
constexpr int COL_ID = DL_COLUMN;
constexpr int COND_ID = DL_CONDITION;
constexpr int HELP_ID = 296;

// The position in each list is the option index: setval selects d->structure and d->memory by
// index, and getval stores the selected index back.
constexpr const char *structures[] = {"Slotted", "Chained", "Simple", "VarChained"};
constexpr const char *memories[] = {"Disc", "Cached", "Memory"};

// The state for the single table dialog, shared by the callbacks and the borrowed editors' hooks;
// dltab_initialise_table_dialog stores the record here.
struct {
    DialogRecord *record = nullptr;
    // The dialog's own widgets; setval and getval return at once while name is still null, that is
    // before create_dialog has run.
    Widget name = nullptr, location = nullptr, size = nullptr, extendable = nullptr;
    Widget structure = nullptr, memory = nullptr;
    Widget columns_button = nullptr, rows_button = nullptr, clear_button = nullptr, drop_button = nullptr;
    // The title mode last passed to popup: 1 enables the rows and clear buttons, 2 enables the
    // columns button, and any other mode disables all three.
    int title_mode = 0;
    // The name shown when the dialog was filled or popped up; table_vb accepts it unchanged
    // outside title mode 2.
    std::string default_name;
    // The existing relations that table_vb searches for a clash with the typed name.
    DictRelation *relations = nullptr;
    DlNewColumns new_columns;
    // colval is what the column editor edits; column_template is the blank column that setval
    // builds and reset_colval copies from.
    ObColumnData colval{}, column_template{};
    ObConditionData condval{};
    DlSubDialog column_editor, condition_editor;
    // The table dialog's own pick mask and reference, held while a borrowed editor takes picks;
    // mask_saved marks that they are held.
    bool mask_saved = false;
    uint32_t saved_mask = 0;
    DlReferenceProc saved_reference = nullptr;
    // Set by the condition editor's Apply and read on its dismiss, so rows are only deleted after
    // an Apply that no Reset undid.
    bool condition_applied = false;
    // 0 no command, 1 drop, 2 clear, 3 delete rows; getval copies it into delete_op.
    int delete_mode = 0;
} s;

// ---- the name check -------------------------------------------------------------------------

int table_vb(const char *text)
{
    // Trimmed and uppercased, so " emp " is checked as "EMP"; a null text is checked as empty.
    const std::string name = dl_upper(dl_trim(text ? text : ""));
    // Outside title mode 2 the unchanged shown name is accepted before the search, because the
    // table's own entry would otherwise refuse it.
    if (s.title_mode != 2 && name == s.default_name)
        return 1;
    // The normalised name is written back only when it differs from the field's text.
    if (dl_get_text(s.name) != name)
        dl_set_text(s.name, name);
    // Any relation with the same name refuses it (0), which brings up the DLTAB_NAME_TAKEN
    // message; no match accepts it (1).
    for (const DictRelation *r = s.relations; r; r = r->next)
        if (name == dl_view(r->name))
            return 0;
    return 1;
}

// ---- borrowing ----------------------------------------------------------------------------------

// The table dialog's picks go to a borrowed editor while it is open.
void take_picks(DialogRecord *editor)
{
    DialogRecord *rec = s.record;
    if (!s.mask_saved) {
        // Only the first borrow saves, so a second borrow while one editor is open cannot
        // overwrite the dialog's own values. DL_REF_NO_PENDING is ORed in so the restored mask
        // always carries it.
        s.saved_mask = rec->reference_mask | DL_REF_NO_PENDING;
        s.saved_reference = rec->reference;
        s.mask_saved = true;
    }
    // While the editor is open, picks made through the table dialog go to the editor's reference
    // with the editor's mask.
    rec->reference_mask = editor->reference_mask;
    rec->reference = editor->reference;
}

void give_back_picks()
{
    // Nothing is held when no borrow took the picks; clearing the flag lets the next borrow save
    // afresh.
    if (!s.mask_saved)
        return;
    s.record->reference_mask = s.saved_mask;
    s.record->reference = s.saved_reference;
    s.mask_saved = false;
}

void reset_colval()
{
    // The next column starts from the template, with pending holding the columns merged so far.
    s.colval = s.column_template;
    s.colval.pending = s.new_columns.columns();
}

// -- the column editor

void column_apply(DialogRecord *editor, int *done)
{
    // done starts at 1, and an empty column name leaves the editor open-ended with nothing merged.
    editor->getval(editor, &s.colval);
    *done = 1;
    if (!s.colval.name[0])
        return;
    // A name the database would cut short, or a reserved word, is refused
    // here rather than when the table is made.
    int ok = 1;
    if (ObValidateProc validate = obmain_object_class[OB_COLUMN].validate)
        validate(&s.colval, wsmgr_ws_validation(), &ok);
    if (!ok) {
        *done = 0;
        return;
    }
    // On success the column joins the collection and the editor is refilled with a blank column
    // for the next one.
    s.new_columns.merge(s.colval);
    reset_colval();
    editor->setval(editor, &s.colval);
}

void column_reset(DialogRecord *editor, int *done)
{
    // Reset refills the editor with colval, dropping any edits made since the last Apply.
    editor->setval(editor, &s.colval);
    *done = 1;
}

void column_dismiss(DialogRecord *editor, int *done)
{
    // editor and done may be null when popdown_dialog closes the editor. The picks are restored
    // before the borrowed dialog is returned.
    if (editor)
        editor->popdown(editor);
    give_back_picks();
    dlmain_return_dialog(s.column_editor);
    if (done)
        *done = 1;
}

void columns_cb(Widget, XtPointer, XtPointer)
{
    DlSubNotify procs;
    procs.apply = column_apply;
    procs.reset = column_reset;
    procs.dismiss = column_dismiss;
    DialogRecord *editor =
        dlmain_borrow_dialog(s.column_editor, s.record, COL_ID, procs, &s.colval, s.columns_button, 2);
    if (editor)
        take_picks(editor);
}

// -- the condition editor

void condition_apply(DialogRecord *editor, int *done)
{
    editor->getval(editor, &s.condval);
    // The rows are not deleted here; the delete waits for the editor's dismiss.
    s.condition_applied = true;
    *done = 1;
}

void condition_reset(DialogRecord *editor, int *done)
{
    editor->setval(editor, &s.condval);
    // After a Reset, dismissing the editor deletes nothing until Apply is pressed again.
    s.condition_applied = false;
    *done = 1;
}

void condition_dismiss(DialogRecord *editor, int *done)
{
    if (editor)
        editor->popdown(editor);
    give_back_picks();
    dlmain_return_dialog(s.condition_editor);
    if (done)
        *done = 1;
    // The flag is cleared before the delete runs so that a later dismiss cannot repeat it. Mode 3
    // makes getval copy condval's text into d->condition.
    if (!s.condition_applied)
        return;
    s.condition_applied = false;
    s.delete_mode = 3;
    dlmain_std_delete_cb(nullptr, s.record, nullptr);
}

void rows_cb(Widget, XtPointer, XtPointer)
{
    DlSubNotify procs;
    procs.apply = condition_apply;
    procs.reset = condition_reset;
    procs.dismiss = condition_dismiss;
    // A stale Apply from an earlier opening of the editor must not trigger a delete.
    s.condition_applied = false;
    DialogRecord *editor =
        dlmain_borrow_dialog(s.condition_editor, s.record, COND_ID, procs, &s.condval, s.rows_button, 2);
    if (editor)
        take_picks(editor);
}

// -- the table commands

void clear_cb(Widget w, XtPointer, XtPointer call)
{
    // The mode is set before the standard delete, so any getval made during it reports the clear
    // command.
    s.delete_mode = 2;
    dlmain_std_delete_cb(w, s.record, call);
}

void drop_cb(Widget w, XtPointer, XtPointer call)
{
    // The drop counterpart of clear_cb: mode 1 is set first, for the same reason.
    s.delete_mode = 1;
    dlmain_std_delete_cb(w, s.record, call);
}

// ---- construction ----------------------------------------------------------------------------

Widget labelled(Widget parent, const char *label_name, int n, const char *text_name, int columns, int max_length,
                Widget above, int offset)
{
    // Each label is 6 from the form's left and each field 120, so all fields line up in one
    // column; only the text field is returned.
    DlLabelledText lt = dl_labelled_text(parent, label_name, TAB_ID, n, text_name, columns, max_length,
                                         dlmain_label_font);
    if (dlmain_data_font)
        XtVaSetValues(lt.text, XmNfontList, dlmain_data_font, nullptr);
    dl_attach_top(lt.label, above, offset);
    dl_attach_left(lt.label, nullptr, 6);
    dl_attach_left(lt.text, nullptr, 120);
    return lt.text;
}

Widget button(Widget form, const char *name, int n, XtCallbackProc cb, Widget above)
{
    // The label is catalogue message n of the table set. Only the top is attached (8 below above);
    // callers attach the left side.
    DlXmString label(TAB_ID, n);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonWidgetClass, form, XmNlabelString, label.arg(), nullptr);
    if (dlmain_button_font)
        XtVaSetValues(b, XmNfontList, dlmain_button_font, nullptr);
    XtAddCallback(b, XmNactivateCallback, cb, nullptr);
    dl_attach_top(b, above, 8);
    return b;
}

void make_details(Widget form2)
{
    // Location sits at the top and size below it, with the extendable toggle to the right of size.
    // The two option menus form a row under size, and structure's bottom attachment sets the
    // form's height.
    s.location = labelled(form2, "tabLocL", 4, "tabLocT", 16, 16, nullptr, 8);
    s.size = labelled(form2, "tabSizeL", 5, "tabSizeT", 10, 10, s.location, 6);
    s.extendable = dl_toggle(form2, "tabExtT", TAB_ID, 6, dlmain_label_font);
    dl_align_top(s.extendable, s.size);
    dl_attach_left(s.extendable, s.size, 12);
    s.structure = dlcol_literal_option_menu(form2, "structO", TAB_ID, 7, structures, "struct%dB");
    XtManageChild(s.structure);
    dl_attach_top(s.structure, s.size, 6);
    dl_attach_left(s.structure);
    s.memory = dlcol_literal_option_menu(form2, "memO", TAB_ID, 8, memories, "mem%dB");
    XtManageChild(s.memory);
    dl_align_top(s.memory, s.structure);
    dl_attach_left(s.memory, s.structure, 12);
    dl_attach_bottom(s.structure, nullptr, 6);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    // Title message 1, the form with help HELP_ID, then the name field (8 columns, 8 characters at
    // most) above the details section.
    rec->widget = make_prompt_dialog(parent, "table", TAB_ID, 1, DL_MODELESS);
    Widget form = finish_dialog(rec, 1, HELP_ID);
    s.name = labelled(form, "tabNameL", 2, "tabNameT", 8, 8, nullptr, 4);
    DlSection details = dl_section(form, "tabDetailL", TAB_ID, 3, "frame", "form2", s.name);
    make_details(details.form);

    // The columns button sits under the details frame; below a separator, rows, clear and drop
    // form a row from left to right, and rows holds the form's bottom.
    s.columns_button = button(form, "colBut", 9, columns_cb, details.frame);
    dl_attach_left(s.columns_button);
    Widget sep = XtVaCreateManagedWidget("sepBut", xmSeparatorWidgetClass, form, nullptr);
    dl_attach_top(sep, s.columns_button, 8);
    dl_attach_left(sep);
    dl_attach_right(sep);
    s.rows_button = button(form, "drowBut", 13, rows_cb, sep);
    dl_attach_left(s.rows_button);
    s.clear_button = button(form, "clrBut", 12, clear_cb, sep);
    dl_attach_left(s.clear_button, s.rows_button, 8);
    s.drop_button = button(form, "delBut", 10, drop_cb, sep);
    dl_attach_left(s.drop_button, s.clear_button, 8);
    dl_attach_bottom(s.rows_button);

    // The name must be a mandatory database name that table_vb accepts; a name that is taken shows
    // the DLTAB_NAME_TAKEN message.
    dlmain_setup_text_validation(rec->widget, s.name, DL_VAL_DBNAME | DL_VAL_MANDATORY, nullptr, nullptr, nullptr,
                                 table_vb, dlcoltab_format(dlmain_catd, DLTAB_NAME_TAKEN));
    // Size must be a numeric integer within range; "100" and "1" are passed as its default and
    // range arguments.
    dlmain_setup_text_validation(rec->widget, s.size, DL_VAL_NUMERIC | DL_VAL_RANGE | DL_VAL_DEFAULT | DL_VAL_INTEGER,
                                 "100", "1", nullptr, nullptr, nullptr);
    return 0;
}

// ---- methods -------------------------------------------------------------------------------------

int setval_dialog(DialogRecord *, void *value)
{
    if (!value || !s.name)
        return 0;
    const auto *d = static_cast<const ObTableData *>(value);
    s.relations = d->relations;
    // The blank column has length 9 and fraction -1, and is bound to this table's name and items.
    s.column_template = ObColumnData{};
    s.column_template.kind = OB_COLUMN;
    s.column_template.length = 9;
    s.column_template.fraction = -1;
    dl_copy(s.column_template.table, dl_view(d->name));
    s.column_template.items = d->items;
    // A value with no new columns empties the collection; otherwise the columns merged earlier are
    // kept.
    if (!d->new_columns)
        s.new_columns.clear();
    reset_colval();
    dl_set_text(s.name, dl_view(d->name));
    dl_set_text(s.location, dl_view(d->location));
    char size[16];
    snprintf(size, sizeof size, "%d", d->size);
    dl_set_text(s.size, size);
    dlmain_set_toggle(s.extendable, d->extendable);
    dlmain_set_option(s.structure, d->structure);
    dlmain_set_option(s.memory, d->memory);
    // default_name is read after the name is shown, so table_vb compares with the field's own form
    // of the name.
    s.default_name = dl_get_text(s.name);
    // A new value starts with no command, so an earlier drop or clear is not carried over.
    s.delete_mode = 0;
    return 0;
}

int getval_dialog(DialogRecord *, void *value)
{
    if (!value || !s.name)
        return 0;
    auto *d = static_cast<ObTableData *>(value);
    dl_copy(d->name, dl_upper(dl_get_trimmed(s.name)));
    dl_copy(d->location, dl_get_trimmed(s.location));
    int size = 0;
    // Text that does not start with a number gives 0: "250" gives 250, "abc" gives 0.
    d->size = sscanf(dl_get_text(s.size).c_str(), "%d", &size) == 1 ? size : 0;
    d->extendable = dlmain_get_toggle(s.extendable);
    // With no option selected (-1) the index becomes 0, the first entry.
    d->structure = std::max(0, dlmain_get_option(s.structure));
    d->memory = std::max(0, dlmain_get_option(s.memory));
    d->new_columns = s.new_columns.values();
    d->delete_op = s.delete_mode;
    if (s.delete_mode == 3)
        dl_copy(d->condition, dl_view(s.condval.text));
    return 0;
}

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    // -1 when create_dialog has not made the widget.
    if (!rec->widget)
        return -1;
    s.title_mode = title_mode;
    for (Widget w : {s.rows_button, s.clear_button})
        XtSetSensitive(w, title_mode == 1 ? True : False);
    XtSetSensitive(s.columns_button, title_mode == 2 ? True : False);
    dl_apply_title_mode(rec, title_mode, s.drop_button);
    // Captured again at popup, since the field may have changed after setval.
    s.default_name = dl_get_text(s.name);
    dlmaim_setup_title_suffix(s.default_name.c_str());
    return dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
}

int popdown_dialog(DialogRecord *rec)
{
    // Any borrowed editor still open is closed first, so its picks are given back before the
    // standard popdown.
    if (DialogRecord *editor = s.column_editor.record)
        column_dismiss(editor, nullptr);
    if (DialogRecord *editor = s.condition_editor.record) {
        // Closing the table dialog never runs a pending delete of rows.
        s.condition_applied = false;
        condition_dismiss(editor, nullptr);
    }
    return dlmain_std_popdown_dialog(rec);
}

}  // namespace

void dltab_initialise_table_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, TAB_ID, create_dialog, setval_dialog, getval_dialog);
    rec->object_class = OB_TABLE;
    // The same flag that take_picks keeps in the saved mask.
    rec->reference_mask = DL_REF_NO_PENDING;
    rec->popup = popup_dialog;
    rec->popdown = popdown_dialog;
    s.record = rec;
    // The condition editor's value starts empty and typed OB_CONDITION, and each later Apply
    // overwrites it.
    s.condval = ObConditionData{};
    s.condval.kind = OB_CONDITION;
}
