// The database configuration dialog (25): server memory and posting size,
// lock unit, the dictionary's size limits and its system indexes.

#include "dldbdialogs.h"
#include "dlkit.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ToggleBG.h>

#include <cstdio>

namespace {

// The dialog's number, passed with every message number to the kit's label, section, toggle and
// string builders and to the standard record.
constexpr int ID = DL_DATABASE_CONFIG;
constexpr int HELP_ID = 290;

// A text field of the dialog and the field of the record it shows.
struct NumberField {
    // Widget name of the label; the kit looks up its text as message `label` under ID.
    const char *label_name;
    int label;
    // Widget name of the text field; it must match the last part of this field's path in `checks`.
    const char *text_name;
    // The slot of DbConfigValue::field this text edits; create_dialog stores the text widget at
    // s.text[field], which is how setval_dialog and getval_dialog find it.
    DbConfigField field;
};
// The size limits, two to a row.
constexpr NumberField limits[] = {
    {"filesL", 9, "filesT", DBC_FILES},       {"tablesL", 10, "tablesT", DBC_TABLES},
    {"itemsL", 11, "itemsT", DBC_ITEMS},      {"colsL", 12, "colsT", DBC_COLS},
    {"indexesL", 13, "indexesT", DBC_INDEXES}, {"keysL", 14, "keysT", DBC_KEYS},
    {"privsL", 15, "privsT", DBC_PRIVS},      {"usersL", 16, "usersT", DBC_USERS},
};
// The system-index toggles, two to a row; they reuse the limits' labels.
struct ToggleField {
    const char *name;
    int label;
    DbConfigField field;
};
// The array's order, not the enum's, sets the grid: xindexes and xkeys share the second row ahead
// of xprivs, although DBC_XPRIVS comes first in the record.
constexpr ToggleField indexes[] = {
    {"xtablesT", 10, DBC_XTABLES}, {"xitemsT", 11, DBC_XITEMS},     {"xcolsT", 12, DBC_XCOLS},
    {"xindexesT", 13, DBC_XINDEXES}, {"xkeysT", 14, DBC_XKEYS}, {"xprivsT", 15, DBC_XPRIVS},
};

// The server sizes take DL_VAL_DEFAULT where the limits below take DL_VAL_MANDATORY; the other
// three flags are common to both sets.
constexpr unsigned SIZE_FLAGS = DL_VAL_INTEGER | DL_VAL_DEFAULT | DL_VAL_RANGE | DL_VAL_NUMERIC;     // 0xB4
constexpr unsigned LIMIT_FLAGS = DL_VAL_INTEGER | DL_VAL_RANGE | DL_VAL_MANDATORY | DL_VAL_NUMERIC;  // 0x9C
// Each path runs through the section names given in create_dialog (frame1/form2 for the server,
// frame2/form3 for the limits) to the field name, so renaming a section or field there means
// renaming it here.
constexpr DlValidationSpec checks[] = {
    {"form1/frame1/form2/memT", SIZE_FLAGS, "256", "128", nullptr, nullptr, 0},
    {"form1/frame1/form2/postT", SIZE_FLAGS, "32", "16", nullptr, nullptr, 0},
    {"form1/frame2/form3/filesT", LIMIT_FLAGS, "248", "248", nullptr, nullptr, 0},
    {"form1/frame2/form3/tablesT", LIMIT_FLAGS, "240", "240", nullptr, nullptr, 0},
    {"form1/frame2/form3/itemsT", LIMIT_FLAGS, "250", "250", nullptr, nullptr, 0},
    {"form1/frame2/form3/colsT", LIMIT_FLAGS, "500", "500", nullptr, nullptr, 0},
    {"form1/frame2/form3/indexesT", LIMIT_FLAGS, "240", "240", nullptr, nullptr, 0},
    {"form1/frame2/form3/keysT", LIMIT_FLAGS, "250", "250", nullptr, nullptr, 0},
    {"form1/frame2/form3/privsT", LIMIT_FLAGS, "200", "200", nullptr, nullptr, 0},
    {"form1/frame2/form3/usersT", LIMIT_FLAGS, "32", "32", nullptr, nullptr, 0},
};

// State shared by create_dialog, setval_dialog and getval_dialog; there is one dialog, so one
// copy.
struct {
    // Indexed by DbConfigField; setval_dialog and getval_dialog use a null entry to skip the
    // field, which is null for DBC_LOCKUNIT and the six system-index fields.
    Widget text[DBC_NFIELDS];  // the text field of each number, none for the others
    // Non-null only for the six DBC_X fields listed in `indexes`.
    Widget toggle[DBC_NFIELDS];
    // The lock-unit option menu and its two buttons; the record value is read from and written to
    // the menu's XmNmenuHistory by comparing it with these buttons.
    Widget option, record_b, file_b;
} s;

// Every number of the dialog uses the same size arguments (8, 8), and the field is managed before
// it is returned.
Widget number_field(Widget form, const char *name)
{
    Widget t = dlmain_create_text_field(form, name, 8, 8);
    XtManageChild(t);
    return t;
}

// Builds three stacked sections, the limits attached under server.frame and the system indexes
// under limit.frame, and registers the validations only after every widget named in `checks`
// exists.
int create_dialog(DialogRecord *rec, Widget parent)
{
    // Clears every slot first, so a field that gets no widget stays null and the value loops skip
    // it.
    s = {};
    rec->widget = make_prompt_dialog(parent, "databaseConfig", ID, 1, DL_MODAL);
    Widget form = finish_dialog(rec, 1, HELP_ID);

    // The server's memory, posting size and lock unit.
    DlSection server = dl_section(form, "serverL", ID, 2, "frame1", "form2", nullptr);
    Widget meml = dl_label(server.form, "memL", ID, 3, dlmain_label_font);
    dl_attach_top(meml);
    dl_attach_left(meml);
    s.text[DBC_MEM] = number_field(server.form, "memT");
    dl_align_top(s.text[DBC_MEM], meml);
    // The memory field sits 10 to the right of its label; the posting field below is aligned to it
    // rather than to its own label, so the two fields form one column.
    dl_attach_left(s.text[DBC_MEM], meml, 10);
    Widget postl = dl_label(server.form, "postL", ID, 4, dlmain_label_font);
    // Posting row starts 5 below the memory field.
    dl_attach_top(postl, s.text[DBC_MEM], 5);
    dl_attach_left(postl);
    s.text[DBC_POST] = number_field(server.form, "postT");
    dl_align_top(s.text[DBC_POST], postl);
    dl_align_left(s.text[DBC_POST], s.text[DBC_MEM]);

    // Record comes first in the menu, file second; the buttons are compared by widget, not by
    // position.
    Widget pulldown = XmCreatePulldownMenu(server.form, const_cast<char *>("pulldown"), nullptr, 0);
    DlXmString record_label(ID, 5), file_label(ID, 6), option_label(ID, 7);
    s.record_b = XtVaCreateManagedWidget("recordB", xmPushButtonGadgetClass, pulldown, XmNlabelString,
                                         record_label.arg(), nullptr);
    s.file_b = XtVaCreateManagedWidget("fileB", xmPushButtonGadgetClass, pulldown, XmNlabelString, file_label.arg(),
                                       nullptr);
    // Fonts are set only when a label font was loaded; otherwise the resource defaults stay.
    if (dlmain_label_font) {
        XtVaSetValues(s.record_b, XmNfontList, dlmain_label_font, nullptr);
        XtVaSetValues(s.file_b, XmNfontList, dlmain_label_font, nullptr);
    }
    Arg a[2];
    XtSetArg(a[0], XmNsubMenuId, pulldown);
    XtSetArg(a[1], XmNlabelString, static_cast<XmString>(option_label));
    s.option = XmCreateOptionMenu(server.form, const_cast<char *>("optionM"), a, 2);
    if (dlmain_label_font) {
        XtVaSetValues(XmOptionLabelGadget(s.option), XmNfontList, dlmain_label_font, nullptr);
        XtVaSetValues(XmOptionButtonGadget(s.option), XmNfontList, dlmain_label_font, nullptr);
    }
    XtManageChild(s.option);
    // The option menu goes 5 below the posting field, at the form's left edge.
    dl_attach_top(s.option, s.text[DBC_POST], 5);
    dl_attach_left(s.option);

    // The limits, in a grid of two label and field pairs to a row.
    DlSection limit = dl_section(form, "limitsL", ID, 8, "frame2", "form3", server.frame);
    // A fraction base of 100 makes positions percentages: each row holds two pairs at 0 and 50,
    // the field of each pair 25 further right.
    XtVaSetValues(limit.form, XmNfractionBase, 100, nullptr);
    // The right-hand field of the previous row; null while the first row is laid out.
    Widget row_above = nullptr;
    for (size_t i = 0; i < std::size(limits); i++) {
        const NumberField &f = limits[i];
        Widget l = dl_label(limit.form, f.label_name, ID, f.label, dlmain_label_font);
        Widget t = number_field(limit.form, f.text_name);
        // Worked case i = 3 (colsT): column 50, label at 50, field at 75, second row.
        int column = static_cast<int>(i % 2) * 50;
        XtVaSetValues(l, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, column, nullptr);
        XtVaSetValues(t, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, column + 25, nullptr);
        // Fields hang under the row above with a gap of 2 (none on the first row), and each label
        // is top-aligned to its own field.
        dl_attach_top(t, row_above, row_above ? 2 : 0);
        dl_align_top(l, t);
        s.text[f.field] = t;
        // Moving only after the right-hand item keeps both pairs of a row attached to the same
        // widget: i = 0 and 1 attach to null, then row_above becomes tablesT for i = 2 and 3.
        if (i % 2 == 1)
            row_above = t;
    }

    // The system indexes, three rows of two toggles.
    DlSection sysix = dl_section(form, "sysixL", ID, 17, "frame3", "form4", limit.frame);
    // Same percentage grid as the limits: toggles sit at 0 or 50, rows advance after each odd
    // index.
    XtVaSetValues(sysix.form, XmNfractionBase, 100, nullptr);
    row_above = nullptr;
    for (size_t i = 0; i < std::size(indexes); i++) {
        const ToggleField &f = indexes[i];
        Widget t = dl_toggle(sysix.form, f.name, ID, f.label, dlmain_label_font);
        XtVaSetValues(t, XmNleftAttachment, XmATTACH_POSITION, XmNleftPosition, static_cast<int>(i % 2) * 50,
                      nullptr);
        dl_attach_top(t, row_above);
        s.toggle[f.field] = t;
        if (i % 2 == 1)
            row_above = t;
    }
    dl_setup_validations(rec, checks);
    return 0;
}

// Each text gets its field as a decimal number, each toggle is set for any nonzero value, and the
// lock unit picks the record button for any nonzero value and file for 0.
int setval_dialog(DialogRecord *, void *value)
{
    auto *v = static_cast<DbConfigValue *>(value);
    // 16 bytes hold the longest int32 in decimal, "-2147483648" and its terminator.
    char buf[16];
    for (int i = 0; i < DBC_NFIELDS; i++) {
        if (s.text[i]) {
            snprintf(buf, sizeof buf, "%d", v->field[i]);
            dl_set_text(s.text[i], buf);
        }
        if (s.toggle[i])
            XmToggleButtonGadgetSetState(s.toggle[i], v->field[i] ? True : False, False);
    }
    // Example: DBC_LOCKUNIT 1 or 7 shows record, 0 shows file.
    XtVaSetValues(s.option, XmNmenuHistory, v->field[DBC_LOCKUNIT] ? s.record_b : s.file_b, nullptr);
    return 0;
}

// Writes back only what the widgets hold: toggles become exactly 0 or 1, and a text the scan
// cannot read leaves its field unchanged.
int getval_dialog(DialogRecord *, void *value)
{
    auto *v = static_cast<DbConfigValue *>(value);
    for (int i = 0; i < DBC_NFIELDS; i++) {
        if (s.text[i]) {
            int n = 0;
            // A text that does not start with a number keeps the value.
            if (sscanf(dl_get_text(s.text[i]).c_str(), "%d", &n) == 1)
                v->field[i] = n;
        }
        if (s.toggle[i])
            v->field[i] = XmToggleButtonGadgetGetState(s.toggle[i]) ? 1 : 0;
    }
    Widget shown = nullptr;
    XtVaGetValues(s.option, XmNmenuHistory, &shown, nullptr);
    // Only the file button yields 0; any other history, even null, yields 1 (record).
    v->field[DBC_LOCKUNIT] = shown == s.file_b ? 0 : 1;
    return 0;
}

}  // namespace

// No popup is set here, so the standard record's popup serves this dialog.
void dldbconf_initialise_database_config_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
}
