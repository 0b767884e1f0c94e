// Dialog 32: the scaling of one axis at a time of the selected graph
// (limits, divisions, ticks, logarithmic scale, label format and
// orientation), the axis chosen from x, y, z and the 215 secondary y axes.
// The dialog edits a private copy of the format: switching axes keeps the
// edits of the axis left in the copy, and Apply writes every axis block
// of the copy back at once.

#include "dlaxis.h"

#include "dlkit.h"
#include "fdaxmenu.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

// Maps a chooser code to an index into the format's secondary records by removing both offsets.
// For example, code DLAXIS_SECONDARY_OFFSET + FD_FIRST_SECONDARY_AXIS gives record 0. Any result
// outside 0 to GO_SECY - 1 gives -1.
int dlaxis_secondary_record(int code)
{
    const int record = code - DLAXIS_SECONDARY_OFFSET - FD_FIRST_SECONDARY_AXIS;
    return record >= 0 && record < GO_SECY ? record : -1;
}

// Resolves a chooser code to the axis block it edits. The x, y and z codes index format->axis by
// their distance from DLAXIS_X, and secondary codes go through dlaxis_secondary_record. Any other
// code, or a null format, yields nullptr, which every caller here treats as "do nothing".
GoAxisFormat *dlaxis_block(GoFormat *format, int code)
{
    if (!format)
        return nullptr;
    if (code >= DLAXIS_X && code <= DLAXIS_Z)
        return &format->axis[code - DLAXIS_X];
    const int record = dlaxis_secondary_record(code);
    return record >= 0 ? &format->secy[record].axis : nullptr;
}

DlaxisView dlaxis_view_of(const GoAxisFormat &block)
{
    DlaxisView v;
    // Only limits whose set flag is on get their text; the others keep the view's default value.
    for (int i = 0; i < GL_COUNT; i++)
        if (block.set[i])
            v.limit[i] = dl_view(block.limit[i]);
    v.logarithmic = block.logarithmic;
    v.allscale = block.allscale;
    v.longticks = block.longticks;
    v.format = dl_view(block.labelformat);
    v.orientation = block.labelangle;
    return v;
}

// Inverse of dlaxis_view_of. A limit counts as set exactly when its trimmed text is non-empty, so
// a field holding only blanks clears the flag.
void dlaxis_store_view(const DlaxisView &view, GoAxisFormat &block)
{
    for (int i = 0; i < GL_COUNT; i++) {
        const std::string text = dl_trim(view.limit[i]);
        dl_copy(block.limit[i], text);
        block.set[i] = text.empty() ? 0 : 1;
    }
    block.logarithmic = view.logarithmic;
    block.allscale = view.allscale;
    block.longticks = view.longticks;
    dl_copy(block.labelformat, dl_trim(view.format));
    // A negative orientation means "keep the block's own angle"; store_block passes -1 when the
    // user left an orientation with no menu entry untouched.
    if (view.orientation >= 0)
        block.labelangle = view.orientation;
}

namespace {

// Copies member by member rather than assigning the whole block, so the target's other members
// keep their values.
void copy_block(GoAxisFormat &to, const GoAxisFormat &from)
{
    // `reserved` is no field of the dialog's.
    memcpy(to.limit, from.limit, sizeof to.limit);
    memcpy(to.set, from.set, sizeof to.set);
    to.logarithmic = from.logarithmic;
    to.longticks = from.longticks;
    memcpy(to.labelformat, from.labelformat, sizeof to.labelformat);
    to.labelangle = from.labelangle;
    to.allscale = from.allscale;
}

}  // namespace

// Writes back the three primary blocks and every secondary record's axis block. The rest of the
// format `to` is left as it was, so getval changes only what this dialog edits.
void dlaxis_copy_axes(GoFormat &to, const GoFormat &from)
{
    for (int a = 0; a < 3; a++)
        copy_block(to.axis[a], from.axis[a]);
    for (int r = 0; r < GO_SECY; r++)
        copy_block(to.secy[r].axis, from.secy[r].axis);
}

namespace {

constexpr int ID = DL_AXIS;
constexpr int HELP_DIALOG = 504;
constexpr int LIMIT_LENGTH = 12;

enum Msg : int {
    M_FOR_AXIS = 2, M_X = 3, M_Y = 4, M_Z = 5, M_SCALE = 7, M_MIN = 8, M_MAX = 9, M_ORIGIN = 10, M_LOG = 11,
    M_DIVISIONS = 12, M_DIVISION = 13, M_NDIVS = 14, M_LONG = 15, M_NTICKS = 16, M_LABELS = 17, M_FORMAT = 18,
    M_ORIENT = 19, M_ORIENT_FIRST = 20, M_ALLSCALE = 23,
};

// The private copy is large (some 60 kB): on the heap, made with the dialog.
std::unique_ptr<GoFormat> copy;
// show_block sets this and store_block writes the fields back into the block it names, so it must
// name the block whose values the fields show.
int shown = 0;  // the code of the block shown, 0 none
// Indexed by the GL_* constants: make_scale fills the min, max and origin entries, and
// make_divisions fills the division, division-count and tick-count entries.
Widget limit_text[GL_COUNT] = {};
Widget log_toggle = nullptr, all_toggle = nullptr, long_toggle = nullptr, format_text = nullptr;
Widget orient_option = nullptr, axis_option = nullptr;
// Chooser code to menu entry widget; setval uses it to select the y entry, and dlaxis_entry uses
// it for lookup.
std::map<int, Widget> entries;
std::vector<Widget> cascades;
// The orientation entry shown right after a block was shown, when the
// block's orientation has no entry (else -1): such a block keeps its own
// unless the user picks an entry.
int unshown_orientation_reading = -1;
int unshown_orientation = -1;

// Fills every field from the copy's block for `code` and makes that block the one store_block will
// write to. An unknown code leaves the fields and `shown` untouched.
void show_block(int code)
{
    const GoAxisFormat *b = dlaxis_block(copy.get(), code);
    if (!b)
        return;
    const DlaxisView v = dlaxis_view_of(*b);
    for (int i = 0; i < GL_COUNT; i++)
        dl_set_text(limit_text[i], v.limit[i]);
    dlmain_set_toggle(log_toggle, v.logarithmic);
    dlmain_set_toggle(all_toggle, v.allscale);
    dlmain_set_toggle(long_toggle, v.longticks);
    dl_set_text(format_text, v.format);
    dlmain_set_option(orient_option, v.orientation);
    // Reading the option back shows whether dlmain_set_option found an entry for the angle. If the
    // block's angle is v but the menu reads r ≠ v, v is remembered in unshown_orientation and r in
    // unshown_orientation_reading.
    const int reading = dlmain_get_option(orient_option);
    unshown_orientation = reading == v.orientation ? -1 : v.orientation;
    unshown_orientation_reading = reading;
    shown = code;
}

void store_block()
{
    GoAxisFormat *b = dlaxis_block(copy.get(), shown);
    if (!b)
        return;
    DlaxisView v;
    for (int i = 0; i < GL_COUNT; i++)
        v.limit[i] = dl_get_text(limit_text[i]);
    v.logarithmic = dlmain_get_toggle(log_toggle);
    v.allscale = dlmain_get_toggle(all_toggle);
    v.longticks = dlmain_get_toggle(long_toggle);
    v.format = dl_get_text(format_text);
    const int reading = dlmain_get_option(orient_option);
    // Continuing the example: if the menu still reads r, the orientation passed on is -1 and the
    // block keeps v; any other choice is stored as read.
    v.orientation = unshown_orientation >= 0 && reading == unshown_orientation_reading ? -1 : reading;
    dlaxis_store_view(v, *b);
}

// The menu's client data carries the chooser code. The edits must be stored before the new block
// is shown: show_block overwrites the fields and changes `shown`, so storing afterwards would
// write the new block's own values back and lose the edits.
void axis_cb(Widget, XtPointer client, XtPointer)
{
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(client));
    // An unknown code returns before storing, so nothing is written.
    if (!dlaxis_block(copy.get(), code))
        return;
    store_block();
    show_block(code);
}

// A label of a field, its text field beside it; the labels of a form are
// made as wide as the widest so that their right edges align.
struct Row {
    Widget label, text;
};
// Each label is right-aligned and stacked under `above` with 5-pixel gaps. The text field is 12
// columns wide and accepts at most `max_length` characters.
Row field_row(Widget form, const char *label_name, int message, const char *text_name, int max_length, Widget above)
{
    const DlLabelledText t = dl_labelled_text(form, label_name, ID, message, text_name, 12, max_length,
                                              dlmain_label_font);
    XtVaSetValues(t.label, XmNalignment, XmALIGNMENT_END, nullptr);
    dl_attach_left(t.label, nullptr, 5);
    dl_attach_top(t.label, above, 5);
    XmAddTabGroup(t.text);
    return {t.label, t.text};
}

// Measures every label, then fixes each at the widest width. With XmNrecomputeSize off, a later
// label change cannot shrink one back and break the alignment.
void align_labels(std::initializer_list<Widget> labels)
{
    Dimension widest = 0;
    for (Widget l : labels) {
        Dimension w = 0;
        XtVaGetValues(l, XmNwidth, &w, nullptr);
        widest = std::max(widest, w);
    }
    for (Widget l : labels)
        XtVaSetValues(l, XmNrecomputeSize, False, XmNwidth, widest, nullptr);
}

Widget toggle_below(Widget form, const char *name, int message, Widget above, Widget left_of)
{
    Widget t = dl_toggle(form, name, ID, message, dlmain_label_font);
    dl_attach_top(t, above, 5);
    // Attaching the toggle's left edge to the opposite side of `left_of` lines it up under the
    // text fields rather than the labels.
    XtVaSetValues(t, XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, left_of, nullptr);
    XmAddTabGroup(t);
    return t;
}

// Builds the axis chooser option menu and records the widget of each entry under its code. A
// secondary axis n is stored under n + DLAXIS_SECONDARY_OFFSET, the same code
// dlaxis_secondary_record decodes.
Widget make_chooser(Widget form1)
{
    static const FdAxisEntry primary[] = {{M_X, DLAXIS_X}, {M_Y, DLAXIS_Y}, {M_Z, DLAXIS_Z}};
    FdAxisMenuSpec spec{};
    spec.id = ID;
    spec.button_name = "axisB";
    spec.primary = primary;
    spec.per_cascade = DLAXIS_PER_CASCADE;
    spec.entry_label = &AXIS_SECONDARY_LABEL;
    spec.cascade_label = &AXIS_CASCADE_LABEL;
    spec.code_offset = DLAXIS_SECONDARY_OFFSET;
    spec.font = dlmain_title_font;
    spec.callback = axis_cb;
    const FdAxisMenu m = fd_axis_menu(form1, spec);
    entries.clear();
    // Relies on m.primary listing its widgets in the order of `primary`.
    for (size_t i = 0; i < m.primary.size(); i++)
        entries[primary[i].code] = m.primary[i];
    for (int n = FD_FIRST_SECONDARY_AXIS; n <= FD_LAST_SECONDARY_AXIS; n++)
        entries[n + DLAXIS_SECONDARY_OFFSET] = m.secondary_entry(n);
    cascades = m.cascades;
    DlXmString label(ID, M_FOR_AXIS);
    Arg a[2];
    XtSetArg(a[0], XmNsubMenuId, m.pulldown);
    XtSetArg(a[1], XmNlabelString, label.arg());
    Widget om = XmCreateOptionMenu(form1, const_cast<char *>("foraxisO"), a, 2);
    if (dlmain_title_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_title_font, nullptr);
    dl_attach_top(om);
    dl_attach_left(om);
    XtManageChild(om);
    XmAddTabGroup(om);
    return om;
}

Widget make_scale(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "scaleL", ID, M_SCALE, "frame1", "form2", above);
    const Row min = field_row(s.form, "minL", M_MIN, "minT", LIMIT_LENGTH, nullptr);
    const Row max = field_row(s.form, "maxL", M_MAX, "maxT", LIMIT_LENGTH, min.text);
    const Row org = field_row(s.form, "orgL", M_ORIGIN, "orgT", LIMIT_LENGTH, max.text);
    align_labels({min.label, max.label, org.label});
    limit_text[GL_MIN] = min.text;
    limit_text[GL_MAX] = max.text;
    limit_text[GL_ORIGIN] = org.text;
    log_toggle = toggle_below(s.form, "logT", M_LOG, org.text, org.text);
    all_toggle = toggle_below(s.form, "scaleAll", M_ALLSCALE, log_toggle, org.text);
    // Attaching the last toggle to the form's bottom makes the frame fit around the section.
    dl_attach_bottom(all_toggle, nullptr, 5);
    return s.frame;
}

Widget make_divisions(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "divisionL", ID, M_DIVISIONS, "frame2", "form3", above);
    const Row div = field_row(s.form, "divL", M_DIVISION, "divT", LIMIT_LENGTH, nullptr);
    const Row ndiv = field_row(s.form, "ndivL", M_NDIVS, "ndivT", LIMIT_LENGTH, div.text);
    long_toggle = toggle_below(s.form, "longT", M_LONG, ndiv.text, ndiv.text);
    const Row ntick = field_row(s.form, "ntickL", M_NTICKS, "ntickT", LIMIT_LENGTH, long_toggle);
    dl_attach_bottom(ntick.text, nullptr, 5);
    align_labels({div.label, ndiv.label, ntick.label});
    limit_text[GL_DIVISION] = div.text;
    limit_text[GL_NDIVS] = ndiv.text;
    limit_text[GL_NTICKS] = ntick.text;
    return s.frame;
}

// The orientation menu offers three entries from consecutive messages starting at M_ORIENT_FIRST.
// It sits right of the format field with their tops aligned.
void make_labels(Widget form1, Widget above)
{
    const DlSection s = dl_section(form1, "labelL", ID, M_LABELS, "frame3", "form4", above);
    const Row format = field_row(s.form, "formatL", M_FORMAT, "formatT", GO_LABELFORMAT_LENGTH, nullptr);
    dl_attach_bottom(format.text, nullptr, 5);
    format_text = format.text;
    const int entries_of[] = {M_ORIENT_FIRST, M_ORIENT_FIRST + 1, M_ORIENT_FIRST + 2};
    orient_option = dlmain_create_option_menu(s.form, "orientO", ID, M_ORIENT, entries_of, "orientB");
    XtVaSetValues(orient_option, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, format.text,
                  XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, format.text, XmNleftOffset, 10, nullptr);
    XtManageChild(orient_option);
    XmAddTabGroup(orient_option);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "axis", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    // The copy is allocated once and reused; each creation resets it to a default format, and
    // `shown` is cleared.
    if (!copy)
        copy = std::make_unique<GoFormat>();
    *copy = GoFormat{};
    shown = 0;
    axis_option = make_chooser(form1);
    Widget frame1 = make_scale(form1, axis_option);
    Widget frame2 = make_divisions(form1, frame1);
    make_labels(form1, frame2);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    return 1;
}

// Each filling replaces the whole copy and starts on the y axis, with the chooser's history set to
// match. It returns 0 on a null value or before the dialog has been created.
int setval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f || !copy)
        return 0;
    XtVaSetValues(axis_option, XmNmenuHistory, entries[DLAXIS_Y], nullptr);
    *copy = *f;
    show_block(DLAXIS_Y);
    return 1;
}

// Storing first carries the edits still in the fields into the copy; only the axis blocks then
// reach the caller's format.
int getval(DialogRecord *, void *value)
{
    auto *f = static_cast<GoFormat *>(value);
    if (!f || !copy)
        return 0;
    store_block();
    dlaxis_copy_axes(*f, *copy);
    return 1;
}

}  // namespace

void dlaxis_initialise_axis_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }

// Forces the dialog to exist before reading `shown`; the comma operator returns `shown` after that
// call.
int dlaxis_shown_code() { return dlmain_make_now(&dlmain_dialogs[ID]), shown; }
// Before the first creation, this returns a static default-constructed format instead of
// dereferencing a null copy.
const GoFormat &dlaxis_copy()
{
    static const GoFormat none{};
    return copy ? *copy : none;
}
// Creates the dialog if needed; an unknown code gives nullptr.
Widget dlaxis_entry(int code)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    const auto it = entries.find(code);
    return it == entries.end() ? nullptr : it->second;
}
// Returns nullptr for an index outside the cascades fd_axis_menu built.
Widget dlaxis_cascade(int j)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return j >= 0 && j < static_cast<int>(cascades.size()) ? cascades[j] : nullptr;
}
