// The transfer dialog (22): direction, medium, file or command, format,
// delimiters, row end, the load's overwrite, the name row and an unload's
// WHERE condition; Start runs the workspace's apply with every input
// greyed, and the transfer reports on the status line.  The condition
// editor (9) is borrowed for the WHERE text, the canvas's picks going to it.

#include "dlxfer.h"

#include "dlkit.h"
#include "dlxfermsgs.h"
#include "wsobj.h"
#include "xfer.h"

#include <Xm/FileSB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/SeparatoG.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstddef>
#include <cstdint>

namespace {

// ID selects this dialog's catalogue messages. COND_ID is the condition editor borrowed for the
// WHERE text.
constexpr int ID = DL_TRANSFER;
constexpr int COND_ID = DL_CONDITION;
constexpr int HELP_ID = 292;
// There are four row-end choices. The stored terminator is the index into s.term, 0 to 3.
constexpr int NTERMINATORS = 4;

// This pins where ObConditionData keeps its text, which cond_apply and editor_cb copy.
static_assert(offsetof(ObConditionData, text) == 4);

// One static state serves the dialog. It holds every input widget, the status label, the borrowed
// condition editor and its value, and the record's picks saved while that editor is borrowed.
struct {
    DialogRecord *rec = nullptr;
    Widget direction = nullptr, load = nullptr, unload = nullptr, tofrom = nullptr;
    Widget medium = nullptr, file = nullptr, pipe = nullptr;
    Widget path_label = nullptr, path = nullptr, search = nullptr, search_file = nullptr;
    Widget format_label = nullptr, format_box = nullptr;
    Widget delim_label = nullptr, delim = nullptr;
    Widget terminator = nullptr, term[NTERMINATORS] = {};
    Widget overwrite = nullptr, colnames = nullptr, use_where = nullptr;
    Widget where_label = nullptr, where = nullptr, editor_button = nullptr;
    Widget start = nullptr, status = nullptr;
    // The condition editor while borrowed, and this dialog's own picks.
    DlSubDialog conddialog;
    // While transfer_dialog is set, saved_mask and saved_reference hold the record's own values.
    // The first borrow sets it and cond_dismiss clears it, so a later editor_cb cannot overwrite
    // the saved pair with the editor's.
    DialogRecord *transfer_dialog = nullptr;
    uint32_t saved_mask = 0;
    DlReferenceProc saved_reference = nullptr;
    ObConditionData condval{};
} s;

// A null widget is skipped, so callers may pass gadgets that were not created.
void set_sensitive(Widget w, bool on)
{
    if (w)
        XtSetSensitive(w, on ? True : False);
}

// A null toggle counts as off.
bool toggle_on(Widget t) { return t && XmToggleButtonGadgetGetState(t); }

// An option menu's current choice is the button in its XmNmenuHistory.
Widget current_button(Widget option_menu)
{
    Widget b = nullptr;
    XtVaGetValues(option_menu, XmNmenuHistory, &b, nullptr);
    return b;
}

// Any history other than the load button counts as unload, and any other than the file button
// counts as pipe.
int direction_now() { return current_button(s.direction) == s.load ? XFER_LOAD : XFER_UNLOAD; }
int medium_now() { return current_button(s.medium) == s.file ? XFER_FILE : XFER_PIPE; }
int format_now()
{
    // With no format toggle set, dl_get_radio is negative and the delimited format is assumed.
    const int f = dl_get_radio(s.format_box);
    return f < 0 ? XFER_DELIMITED : f;
}

// ---- callbacks -----------------------------------------------------------------------------------

void where_cb(Widget, XtPointer, XtPointer)
{
    // The label, the text and the editor button follow the use_where toggle together.
    const bool on = toggle_on(s.use_where);
    for (Widget w : {s.where_label, s.where, s.editor_button})
        set_sensitive(w, on);
}

void direction_cb(Widget, XtPointer, XtPointer)
{
    // use_where is passed as 0 because only the overwrite and use_where entries of the result are
    // used here.
    const DlXferSensitivity sens = dlxfer_sensitivity(direction_now(), medium_now(), format_now(), 0);
    // A load turns the WHERE toggle off and greys its group. An unload turns overwrite off without
    // a callback. For example, switching to unload leaves overwrite off and greyed while use_where
    // becomes sensitive.
    if (direction_now() == XFER_LOAD) {
        XmToggleButtonGadgetSetState(s.use_where, False, True);
        where_cb(nullptr, nullptr, nullptr);
    } else {
        XmToggleButtonGadgetSetState(s.overwrite, False, False);
    }
    set_sensitive(s.overwrite, sens.overwrite);
    set_sensitive(s.use_where, sens.use_where);
}

void medium_cb(Widget, XtPointer, XtPointer)
{
    set_sensitive(s.search, dlxfer_sensitivity(direction_now(), medium_now(), format_now(), 0).search);
}

void apply_format(int format)
{
    // The format is taken as an argument because format_cb applies the toggle being set, whose
    // state may not yet be what format_now reads.
    const DlXferSensitivity sens = dlxfer_sensitivity(direction_now(), medium_now(), format, 0);
    set_sensitive(s.delim_label, sens.delimiter);
    set_sensitive(s.delim, sens.delimiter);
    set_sensitive(s.terminator, sens.terminator);
    // A name row only exists for delimited data. For example, choosing the binary format greys the
    // delimiter and the row end and also turns the name row off.
    if (!sens.colnames)
        XmToggleButtonGadgetSetState(s.colnames, False, False);
    set_sensitive(s.colnames, sens.colnames);
}

void format_cb(Widget, XtPointer client, XtPointer call)
{
    const auto *cbs = static_cast<const XmToggleButtonCallbackStruct *>(call);
    // The radio box also calls back for the toggle being turned off, which is ignored. Null call
    // data, as in a direct call, goes through.
    if (cbs && !cbs->set)
        return;
    // The client data carries the format number as an integer inside the pointer.
    apply_format(static_cast<int>(reinterpret_cast<intptr_t>(client)));
}

void search_cb(Widget w, XtPointer, XtPointer)
{
    int x = 0, y = 0;
    // The file box opens at the root origin of the Search button.
    dl_root_origin(w, x, y);
    dlmain_setup_popup_position(s.search_file, x, y, 1);
    XtManageChild(s.search_file);
}

void file_cb(Widget, XtPointer, XtPointer call)
{
    const auto *cbs = static_cast<const XmFileSelectionBoxCallbackStruct *>(call);
    // OK and Cancel both come here. Only an OK with a value writes the path, and the box is hidden
    // either way. XmStringGetLtoR allocates the string, which is freed with XtFree.
    if (cbs && cbs->reason == XmCR_OK && cbs->value) {
        char *name = nullptr;
        if (XmStringGetLtoR(cbs->value, const_cast<char *>(XmFONTLIST_DEFAULT_TAG), &name) && name) {
            dl_set_text(s.path, name);
            XtFree(name);
        }
    }
    XtUnmanageChild(s.search_file);
}

// The inputs Start greys while the transfer runs.
std::vector<Widget> inputs()
{
    std::vector<Widget> all = {s.direction, s.medium, s.path, s.search};
    // The three format toggles are fetched one by one because the radio box itself is not greyed.
    for (int i = 0; i < 3; i++)
        all.push_back(dl_radio_toggle(s.format_box, i));
    for (Widget w : {s.delim_label, s.delim, s.terminator, s.overwrite, s.colnames, s.use_where, s.where_label,
                     s.where, s.editor_button})
        all.push_back(w);
    return all;
}

// The inputs stay greyed for as long as dlmain_std_apply_cb takes to run. Afterwards the
// always-available inputs are turned back on first, and the dependent ones are recomputed through
// the same rules the callbacks use.
void start_cb(Widget w, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    // Checked while the fields are sensitive: the framework passes over
    // greyed ones, and an empty path must stop the transfer.
    if (!dlmain_validate_dialog(rec->widget))
        return;
    // Close is the box's cancel button and is greyed with Start, so the dialog cannot be closed
    // while the apply runs.
    Widget close = dl_box_button(rec->widget, XmDIALOG_CANCEL_BUTTON);
    set_sensitive(s.start, false);
    set_sensitive(close, false);
    for (Widget input : inputs())
        set_sensitive(input, false);
    dlmain_std_apply_cb(w, rec, nullptr);
    for (Widget input : {s.direction, s.medium, s.path})
        set_sensitive(input, true);
    for (int i = 0; i < 3; i++)
        set_sensitive(dl_radio_toggle(s.format_box, i), true);
    medium_cb(nullptr, nullptr, nullptr);
    apply_format(format_now());
    // Both toggles are turned on before direction_cb, which then greys the one that does not fit
    // the direction. where_cb runs after it so the WHERE group follows the toggle. For example,
    // for an unload with WHERE set, overwrite ends greyed while the toggle and the WHERE group end
    // sensitive.
    set_sensitive(s.overwrite, true);
    set_sensitive(s.use_where, true);
    direction_cb(nullptr, nullptr, nullptr);
    where_cb(nullptr, nullptr, nullptr);
    set_sensitive(s.start, true);
    set_sensitive(close, true);
}

// ---- the borrowed condition editor ----------------------------------------------------------------

void cond_apply(DialogRecord *editor, int *done)
{
    *done = 1;
    editor->getval(editor, &s.condval);
    // Only an Apply changes the WHERE field, and the editor's text replaces whatever was typed
    // there.
    dl_set_text(s.where, dl_view(s.condval.text));
}

void cond_reset(DialogRecord *editor, int *done)
{
    *done = 1;
    // Reset puts back condval, which holds the WHERE field's text from when the editor was
    // borrowed or the text of the last Apply.
    editor->setval(editor, &s.condval);
}

void cond_dismiss(DialogRecord *editor, int *done)
{
    if (done)
        *done = 1;
    if (editor)
        editor->popdown(editor);
    // The record's picks are restored only once per borrow, and the saved state is cleared before
    // the dialog is returned.
    if (s.transfer_dialog) {
        s.transfer_dialog->reference_mask = s.saved_mask;
        s.transfer_dialog->reference = s.saved_reference;
        s.transfer_dialog = nullptr;
    }
    dlmain_return_dialog(s.conddialog);
}

void editor_cb(Widget w, XtPointer client, XtPointer)
{
    auto *rec = static_cast<DialogRecord *>(client);
    DlSubNotify procs;
    procs.apply = cond_apply;
    procs.reset = cond_reset;
    procs.dismiss = cond_dismiss;
    // condval is cleared each time, so no earlier condition leaks in, and it is then seeded from
    // the WHERE field.
    s.condval = ObConditionData{};
    s.condval.kind = OB_CONDITION;
    dl_copy(s.condval.text, dl_get_trimmed(s.where));
    DialogRecord *editor = dlmain_borrow_dialog(s.conddialog, rec, COND_ID, procs, &s.condval, w, 2);
    if (!editor)
        return;
    if (!s.transfer_dialog) {
        s.transfer_dialog = rec;
        s.saved_mask = rec->reference_mask;
        s.saved_reference = rec->reference;
    }
    // Objects picked on the canvas reach the condition editor.
    rec->reference_mask = editor->reference_mask;
    rec->reference = editor->reference;
}

// ---- construction ----------------------------------------------------------------------------------

Widget push_gadget(Widget parent, const char *name, int n, XmFontList font)
{
    DlXmString label(ID, n);
    Widget b = XtVaCreateManagedWidget(name, xmPushButtonGadgetClass, parent, XmNlabelString, label.arg(), nullptr);
    if (font)
        XtVaSetValues(b, XmNfontList, font, nullptr);
    return b;
}

// An option menu of push-button gadgets over a pulldown; `label` 0: an
// empty label.
Widget option_menu(Widget form, const char *name, Widget pulldown, int label)
{
    // Label 0 gives an empty label, as used for the direction and medium menus.
    DlXmString text(label ? dl_text(ID, label) : std::string());
    Arg args[2];
    XtSetArg(args[0], XmNsubMenuId, pulldown);
    XtSetArg(args[1], XmNlabelString, text.arg());
    // The const_cast is there because Motif takes a non-const name.
    Widget menu = XmCreateOptionMenu(form, const_cast<char *>(name), args, 2);
    XtManageChild(menu);
    return menu;
}

Widget pulldown(Widget form)
{
    return XmCreatePulldownMenu(form, const_cast<char *>("pulldown"), nullptr, 0);
}

void make_top_rows(Widget form)
{
    Widget pd = pulldown(form);
    s.load = push_gadget(pd, "loadB", 2, dlmain_label_font);
    s.unload = push_gadget(pd, "unloadB", 3, dlmain_label_font);
    // Both direction buttons share direction_cb, which reads the new history from the menu.
    for (Widget b : {s.load, s.unload})
        XtAddCallback(b, XmNactivateCallback, direction_cb, nullptr);
    s.direction = option_menu(form, "directionO", pd, 0);
    dl_attach_top(s.direction);
    dl_attach_left(s.direction);

    s.tofrom = XtVaCreateManagedWidget("tofromL", xmLabelGadgetClass, form, nullptr);
    if (dlmain_label_font)
        XtVaSetValues(s.tofrom, XmNfontList, dlmain_label_font, nullptr);
    // The label's top and bottom follow the direction menu, so it stays level with it.
    // setval_dialog fills the label with the table name.
    XtVaSetValues(s.tofrom, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, s.direction,
                  XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, s.direction, nullptr);
    dl_attach_left(s.tofrom, s.direction, 4);

    pd = pulldown(form);
    s.file = push_gadget(pd, "fileB", 5, dlmain_label_font);
    s.pipe = push_gadget(pd, "pipeB", 6, dlmain_label_font);
    for (Widget b : {s.file, s.pipe})
        XtAddCallback(b, XmNactivateCallback, medium_cb, nullptr);
    s.medium = option_menu(form, "mediaO", pd, 0);
    // The medium menu's bottom follows the direction menu, keeping the row level.
    XtVaSetValues(s.medium, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, s.direction, nullptr);
    dl_attach_left(s.medium, s.tofrom, 4);

    s.path_label = dl_label(form, "filepipeL", ID, 7, dlmain_label_font);
    dl_attach_top(s.path_label, s.direction, 10);
    dl_attach_left(s.path_label);
    // The path field is 40 columns wide and holds up to 255 characters.
    s.path = dlmain_create_text_field(form, "filepipeT", 40, 255);
    XtManageChild(s.path);
    if (dlmain_data_font)
        XtVaSetValues(s.path, XmNfontList, dlmain_data_font, nullptr);
    dl_attach_top(s.path, s.direction, 4);
    dl_attach_left(s.path, s.path_label, 4);
    s.search = push_gadget(form, "searchB", 8, dlmain_button_font);
    dl_attach_top(s.search, s.direction, 4);
    dl_attach_left(s.search, s.path, 6);
    dl_attach_right(s.search);
    XtAddCallback(s.search, XmNactivateCallback, search_cb, nullptr);
}

// The format frame: the radio box, the delimiters and the row end.
Widget make_format_frame(Widget form)
{
    s.format_label = dl_label(form, "formatL", ID, 10, dlmain_label_font);
    dl_attach_top(s.format_label, s.path, 10);
    dl_attach_left(s.format_label);
    Widget frame = XtVaCreateManagedWidget("frame", xmFrameWidgetClass, form, nullptr);
    dl_attach_top(frame, s.format_label, 2);
    dl_attach_left(frame);
    dl_attach_right(frame);
    Widget form2 = XtVaCreateManagedWidget("form2", xmFormWidgetClass, frame, nullptr);
    // Messages 11 to 13 label the three format toggles, which are indexed 0 to 2 by format_now,
    // inputs and start_cb.
    static const int formats[] = {11, 12, 13};
    s.format_box = dl_radio_box(form2, "formatRadio", ID, formats, "formatT", true, format_cb);
    dl_attach_top(s.format_box);
    dl_attach_left(s.format_box);

    DlLabelledText delim = dl_labelled_text(form2, "delimL", ID, 14, "delimT", 8, 8, dlmain_label_font);
    s.delim_label = delim.label;
    s.delim = delim.text;
    dl_attach_top(s.delim_label, s.format_box, 8);
    dl_attach_left(s.delim_label, nullptr, 6);
    dl_attach_bottom(s.delim_label, nullptr, 6);

    Widget pd = pulldown(form2);
    for (int i = 0; i < NTERMINATORS; i++) {
        // A separator goes before the last row end only. For example, i = 3 adds the separator and
        // then the button labelled with message 19.
        if (i == NTERMINATORS - 1)
            XtVaCreateManagedWidget("sep", xmSeparatorGadgetClass, pd, nullptr);
        s.term[i] = push_gadget(pd, "termB", 16 + i, dlmain_label_font);
    }
    s.terminator = option_menu(form2, "terminatorO", pd, 15);
    // The option menu's label gadget and its button gadget are each given the label font.
    if (dlmain_label_font) {
        XtVaSetValues(XmOptionLabelGadget(s.terminator), XmNfontList, dlmain_label_font, nullptr);
        XtVaSetValues(XmOptionButtonGadget(s.terminator), XmNfontList, dlmain_label_font, nullptr);
    }
    // The row-end menu lines up with the top of the delimiter field and sits to its right.
    XtVaSetValues(s.terminator, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, s.delim, nullptr);
    dl_attach_left(s.terminator, s.delim, 16);
    return frame;
}

void make_switches(Widget form, Widget above)
{
    s.overwrite = dl_toggle(form, "overwriteT", ID, 20, dlmain_label_font);
    dl_attach_top(s.overwrite, above, 6);
    dl_attach_left(s.overwrite);
    s.colnames = dl_toggle(form, "colnamesT", ID, 24, dlmain_label_font);
    dl_attach_top(s.colnames, s.overwrite, 2);
    dl_attach_left(s.colnames);
    s.use_where = dl_toggle(form, "use_whereT", ID, 25, dlmain_label_font);
    XtAddCallback(s.use_where, XmNvalueChangedCallback, where_cb, nullptr);
    dl_attach_top(s.use_where, s.colnames, 2);
    dl_attach_left(s.use_where);

    s.where_label = dl_label(form, "where_condL", ID, 26, dlmain_label_font);
    dl_attach_top(s.where_label, s.use_where, 10);
    dl_attach_left(s.where_label, nullptr, 20);
    // The WHERE field is 36 columns wide and holds up to 255 characters.
    s.where = dlmain_create_text_field(form, "where_condT", 36, 255);
    XtManageChild(s.where);
    if (dlmain_data_font)
        XtVaSetValues(s.where, XmNfontList, dlmain_data_font, nullptr);
    dl_attach_top(s.where, s.use_where, 4);
    dl_attach_left(s.where, s.where_label, 4);
    s.editor_button = push_gadget(form, "editorbutB", 27, dlmain_button_font);
    dl_attach_top(s.editor_button, s.use_where, 4);
    dl_attach_left(s.editor_button, s.where, 6);
}

int create_dialog(DialogRecord *rec, Widget parent)
{
    s.rec = rec;
    rec->widget = make_prompt_dialog(parent, "transfer", ID, 5, DL_MODELESS);
    Widget form = finish_dialog(rec, 5, HELP_ID);
    // No OK, no Apply, no default button: Start starts.
    for (unsigned char which : {XmDIALOG_OK_BUTTON, XmDIALOG_APPLY_BUTTON})
        if (Widget b = dl_box_button(rec->widget, which))
            XtUnmanageChild(b);
    XtVaSetValues(rec->widget, XmNdefaultButton, nullptr, nullptr);

    make_top_rows(form);
    // The file box belongs to the dialog widget and lists with the pattern "*". OK and Cancel both
    // go to file_cb, which hides it.
    s.search_file = make_file_selection(rec->widget, "searchFile", ID, 9, "*");
    XtAddCallback(s.search_file, XmNokCallback, file_cb, nullptr);
    XtAddCallback(s.search_file, XmNcancelCallback, file_cb, nullptr);

    Widget frame = make_format_frame(form);
    make_switches(form, frame);
    // This callback is added here rather than in make_switches because it needs rec.
    XtAddCallback(s.editor_button, XmNactivateCallback, editor_cb, rec);

    s.start = push_gadget(form, "startBut", 23, dlmain_button_font);
    dl_attach_top(s.start, s.where, 12);
    dl_attach_left(s.start);
    XtAddCallback(s.start, XmNactivateCallback, start_cb, rec);

    // The status label starts with message 21. The call below then sets it to empty text, and with
    // recomputeSize off the label keeps the size message 21 gave it.
    DlXmString first(ID, 21);
    s.status = XtVaCreateManagedWidget("statusL", xmLabelGadgetClass, form, XmNlabelString, first.arg(),
                                       XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    if (dlmain_label_font)
        XtVaSetValues(s.status, XmNfontList, dlmain_label_font, nullptr);
    dl_attach_top(s.status, s.start, 8);
    dl_attach_left(s.status);
    dl_attach_right(s.status);
    dl_attach_bottom(s.status);
    dlxfer_set_transfer_status(-1, 0, 0);

    // The path is the only checked field. start_cb runs this check before greying anything.
    static const DlValidationSpec checks[] = {
        {"form1/filepipeT", DL_VAL_MANDATORY, "FILE", nullptr, nullptr, nullptr, 0},
    };
    dl_setup_validations(rec, checks);
    return 0;
}

// ---- methods ----------------------------------------------------------------------------------------

int setval_dialog(DialogRecord *, void *value)
{
    const auto *t = static_cast<const ObTransferData *>(value);
    if (!t)
        return 0;
    // A nonzero direction selects unload and a nonzero medium selects the pipe.
    XtVaSetValues(s.direction, XmNmenuHistory, t->direction ? s.unload : s.load, nullptr);
    XtVaSetValues(s.medium, XmNmenuHistory, t->medium ? s.pipe : s.file, nullptr);
    const std::string table(dl_view(t->table));
    DlXmString tofrom(vx_msgf(dlmain_catd, DLX_TABLE_LABEL, table.c_str()));
    XtVaSetValues(s.tofrom, XmNlabelString, tofrom.arg(), nullptr);
    dl_set_text(s.path, dl_view(t->path));
    // A format outside the fixed-to-binary range leaves the radio box on its previous choice.
    if (t->format >= XFER_FIXED && t->format <= XFER_BINARY)
        dl_set_radio(s.format_box, t->format, true);
    dl_set_text(s.delim, dl_view(t->delimiter));
    // A row end outside 0 to 3 leaves the menu on its previous choice.
    if (t->terminator >= 0 && t->terminator < NTERMINATORS)
        XtVaSetValues(s.terminator, XmNmenuHistory, s.term[t->terminator], nullptr);
    XmToggleButtonGadgetSetState(s.overwrite, t->overwrite ? True : False, False);
    XmToggleButtonGadgetSetState(s.colnames, t->name_row ? True : False, False);
    // use_where is set with notify on. The sensitivity below is then worked out from t anyway.
    XmToggleButtonGadgetSetState(s.use_where, t->use_where ? True : False, True);
    dl_set_text(s.where, dl_view(t->where));

    // The direction, medium and WHERE flag come from t, but the format comes from the radio box
    // just set. An out-of-range format is therefore judged by the box's previous choice.
    const DlXferSensitivity sens = dlxfer_sensitivity(t->direction ? 1 : 0, t->medium ? 1 : 0, format_now(),
                                                      t->use_where == 1);
    set_sensitive(s.overwrite, sens.overwrite);
    set_sensitive(s.search, sens.search);
    set_sensitive(s.delim_label, sens.delimiter);
    set_sensitive(s.delim, sens.delimiter);
    set_sensitive(s.terminator, sens.terminator);
    set_sensitive(s.colnames, true);
    set_sensitive(s.use_where, sens.use_where);
    for (Widget w : {s.where_label, s.where, s.editor_button})
        set_sensitive(w, sens.where_group);
    return 0;
}

int getval_dialog(DialogRecord *, void *value)
{
    auto *t = static_cast<ObTransferData *>(value);
    if (!t)
        return 0;
    t->direction = direction_now();
    t->medium = medium_now();
    dl_copy(t->path, dl_get_trimmed(s.path));
    t->format = format_now();
    dl_copy(t->delimiter, dl_get_trimmed(s.delim));
    const Widget term = current_button(s.terminator);
    // If the current row-end button matches none of s.term, t->terminator keeps its old value.
    for (int i = 0; i < NTERMINATORS; i++)
        if (term == s.term[i])
            t->terminator = i;
    t->overwrite = toggle_on(s.overwrite) ? 1 : 0;
    t->name_row = toggle_on(s.colnames) ? 1 : 0;
    t->use_where = toggle_on(s.use_where) ? 1 : 0;
    dl_copy(t->where, dl_get_trimmed(s.where));
    return 0;
}

int popup_dialog(DialogRecord *rec, int x, int y, int position_mode, int)
{
    // The caller's title mode is ignored and mode 4 is always used.
    return dlmain_std_popup_dialog(rec, x, y, position_mode, 4);
}

int popdown_dialog(DialogRecord *rec)
{
    // The condition editor is closed first so the record's picks are restored. The file box is
    // hidden, and the status is cleared after the popdown.
    if (s.conddialog.record)
        cond_dismiss(s.conddialog.record, nullptr);
    if (s.search_file && XtIsManaged(s.search_file))
        XtUnmanageChild(s.search_file);
    const int result = dlmain_std_popdown_dialog(rec);
    dlxfer_set_transfer_status(-1, 0, 0);
    return result;
}

}  // namespace

// Maps the four choices to what may be edited. For example, unload, pipe, binary with WHERE set
// gives use_where and where_group on, and overwrite, search, delimiter, terminator and colnames
// off.
DlXferSensitivity dlxfer_sensitivity(int direction, int medium, int format, int use_where)
{
    DlXferSensitivity sens{};
    sens.overwrite = direction == XFER_LOAD;
    sens.use_where = direction != XFER_LOAD;
    sens.where_group = use_where != 0;
    sens.search = medium == XFER_FILE;
    sens.delimiter = format == XFER_DELIMITED;
    sens.terminator = format != XFER_BINARY;
    sens.colnames = format == XFER_DELIMITED;
    return sens;
}

void dlxfer_set_transfer_status(int count, int rejected, int stopped)
{
    // Before create_dialog has run there is no label, and the call does nothing.
    if (!s.status)
        return;
    std::string text;
    // A count of 1 takes the singular messages, -1 leaves the text empty, and any other count
    // takes the plural ones with the count and the rejected rows. stopped 2 selects the failed
    // text, any other nonzero value the stopped text, and 0 the plain one.
    if (count == 1)
        text = vx_msgf(dlmain_catd,
                       stopped == 2 ? DLX_STATUS_FAILED_ONE : stopped ? DLX_STATUS_STOPPED_ONE : DLX_STATUS_ONE,
                       rejected);
    else if (count != -1)
        text = vx_msgf(dlmain_catd, stopped == 2 ? DLX_STATUS_FAILED : stopped ? DLX_STATUS_STOPPED : DLX_STATUS,
                       count, rejected);
    DlXmString label(text);
    // Empty text keeps the label's size, while real text lets it resize to fit.
    XtVaSetValues(s.status, XmNrecomputeSize, text.empty() ? False : True, XmNlabelString, label.arg(), nullptr);
    // A gadget has no window: the dialog's is brought up to date.
    XmUpdateDisplay(XtParent(s.status));
    // The flush sends the update to the server at once, so the status can show before control
    // returns to a caller that is still busy.
    XFlush(XtDisplayOfObject(s.status));
}

void dlxfer_initialise_transfer_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
    rec->object_class = OB_TRANSFER;
    // The dialog takes no picks of its own. editor_cb hands the record the condition editor's mask
    // and proc while that editor is borrowed.
    rec->reference_mask = 0;
    rec->popup = popup_dialog;
    rec->popdown = popdown_dialog;
}
