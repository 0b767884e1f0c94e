// Dialog 33: the titles of the selected graph: five title lines, the x
// and z axis titles with their positions, and the title, orientation and
// position of the primary y axis and of each secondary y axis, chosen in
// an option menu.  The titles live in the graph's annotation objects, so
// the dialog reads and writes the graph's properties, not its format.
// Texts are read as they are stored, never with their variables expanded:
// an untouched Apply must not freeze "Mean [%MEAN]" into today's mean.

#include "dltitle.h"

#include "dlkit.h"
#include "fdaxmenu.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "goprop.h"

#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>

#include <algorithm>
#include <array>
#include <cstdint>

// Record r maps to qualifier r - 1: record 1 gives 0 and record 215 gives 214. Record 0 (the
// primary axis) and 216 or more give -1, which getval turns into qualifier 0.
int dltitle_qualifier(int record) { return record >= 1 && record < DLTITLE_RECORDS ? record - 1 : -1; }

int dltitle_record_of_axis(int n)
{
    // Axis n becomes record n - 1, so the first secondary axis, numbered 2, lands on record 1,
    // just after the primary axis in record 0. An n outside the secondary range gives -1.
    return n >= FD_FIRST_SECONDARY_AXIS && n <= FD_LAST_SECONDARY_AXIS ? n - 1 : -1;
}

// Integer division drops the last two digits: 5050 and 5099 both show as 50, and -150 shows as -1.
int dltitle_scale_of(int property) { return property / 100; }

// 10099 is the largest property whose / 100 is still 100, the top of the position scales made by
// position_scale.
bool dltitle_scale_shows(int property) { return property >= 0 && property <= 10099; }

int dltitle_position_property(int read, int scale)
{
    // An unshowable property comes back unchanged only while the scale still holds the value it
    // was read as. For example, read 20000 gives scale 200, which returns 20000. Moving the scale
    // to 40 gives 4000.
    if (!dltitle_scale_shows(read) && scale == dltitle_scale_of(read))
        return read;
    // A showable property is written back as a whole multiple of 100 even if untouched: read 5050
    // shows 50 and is stored as 5000.
    return scale * 100;
}

std::string dltitle_stored_text(const std::string &whole, const std::string &shown, const std::string &field)
{
    // If the field cut the text it was given and the user left the cut text alone, the uncut text
    // is returned, untrimmed. A text that fit has whole == shown, so the trimmed field text is
    // used.
    if (whole != shown && field == shown)
        return whole;
    return dl_trim(field);
}

namespace {

constexpr int ID = DL_TITLE;
constexpr int HELP_DIALOG = 511;

// These are message numbers passed with ID to the label and scale makers. Line i's label uses
// M_LINE1 + i, so the five lines take 3 to 7, just below M_AXES.
enum Msg : int {
    M_TITLES = 2, M_LINE1 = 3, M_AXES = 8, M_X = 9, M_Y = 10, M_VERTICAL = 12, M_HORIZONTAL = 13, M_Z = 14,
    M_POSITION = 15,
};

// A text field with the text it was given: a text longer than the field
// shows cut and goes back whole unless edited.
struct KeptText {
    Widget field = nullptr;
    std::string whole, shown;
    void show(const std::string &text)
    {
        whole = text;
        dl_set_text(field, text);
        // This reads back what the field actually kept, which may be cut to its maximum length, so
        // that value() can tell an untouched cut text from an edit.
        shown = dl_get_text(field);
    }
    std::string value() const { return dltitle_stored_text(whole, shown, dl_get_text(field)); }
};

// A position scale with the property it was given.
struct KeptPosition {
    Widget scale = nullptr;
    // read is the property as given and position is its scale value. reading is what the scale
    // reports after being set. value() compares against reading, not position, so an untouched
    // scale counts as untouched even when it could not hold position.
    int read = 0, position = 0, reading = 0;
    void show(int property)
    {
        read = property;
        position = dltitle_scale_of(property);
        dlmain_set_scale(scale, position);
        reading = dlmain_get_scale(scale);
    }
    // The scale's value, the one the property gave while untouched.
    int value() const
    {
        const int now = dlmain_get_scale(scale);
        // For example, property 20000 gives position 200. While the scale still reports reading,
        // 200 is returned, and property() then turns it back into 20000.
        return now == reading ? position : now;
    }
    int property() const { return dltitle_position_property(read, value()); }
};

std::array<KeptText, DLTITLE_LINES> lines;
KeptText x_title, z_title, y_title;
KeptPosition x_position, z_position, y_position;
Widget orient_option = nullptr, vert_entry = nullptr, horiz_entry = nullptr, y_option = nullptr;
// These are one record per y axis. Edits to the shown record live only in the widgets until
// store_record copies them here.
std::array<DltitleRecord, DLTITLE_RECORDS> records;
// This is the record whose values are in the y widgets. It is -1 between create and the first
// setval, so store_record does nothing then.
int shown = -1;
// This holds the y chooser's menu entry for each record, filled by make_y_chooser. setval selects
// entries[0].
std::array<Widget, DLTITLE_RECORDS> entries{};
std::vector<Widget> cascades;

std::string text_property(GoGraph *g, int property, int qualifier)
{
    const char *v = static_cast<const char *>(goprop_go_property(g, property, qualifier, 0));
    // A missing property reads as an empty text, so a field is cleared rather than left holding
    // the previous graph's title.
    return v ? v : "";
}

int int_property(GoGraph *g, int property, int qualifier)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, property, qualifier, 1));
    // A missing integer property reads as 0.
    return v ? *v : 0;
}

void show_record(int r)
{
    DltitleRecord &rec = records[r];
    y_title.show(rec.title);
    // The y position fields are set directly instead of through KeptPosition::show. rec.position
    // may hold a user's earlier move, stored by store_record, that differs from
    // scale_of(read_position), and show would reset it from the property.
    y_position.read = rec.read_position;
    y_position.position = rec.position;
    dlmain_set_scale(y_position.scale, rec.position);
    y_position.reading = dlmain_get_scale(y_position.scale);
    // An orientation value other than 0 selects Horizontal.
    XtVaSetValues(orient_option, XmNmenuHistory, rec.horizontal ? horiz_entry : vert_entry, nullptr);
    shown = r;
}

void store_record()
{
    if (shown < 0)
        return;
    // This copies the widgets into the shown record before another record replaces them or getval
    // writes all records.
    DltitleRecord &rec = records[shown];
    rec.title = y_title.value();
    rec.position = y_position.value();
    Widget entry = nullptr;
    XtVaGetValues(orient_option, XmNmenuHistory, &entry, nullptr);
    // Anything but the vertical entry, including a null history, is stored as horizontal 1.
    rec.horizontal = entry == vert_entry ? 0 : 1;
}

void y_axis_cb(Widget, XtPointer client, XtPointer)
{
    // The client data is the record index that the axis menu passes for the chosen entry.
    const int r = static_cast<int>(reinterpret_cast<intptr_t>(client));
    if (r < 0 || r >= DLTITLE_RECORDS)
        return;
    // The old record is stored before the new one is shown, so that edits to the axis left behind
    // survive until Apply.
    store_record();
    show_record(r);
}

XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

Widget text_field(Widget form, const char *name, int max_length)
{
    Widget t = dlmain_create_text_field(form, name, 0, max_length);
    XtManageChild(t);
    XmAddTabGroup(t);
    return t;
}

// A position scale beside a row's text field, its top level with the
// field's: the rows go down the form one under the other.
Widget position_scale(Widget form, const char *name, Widget beside)
{
    // The scale runs 0 to 100 and starts at 50. A property p shows as p / 100.
    Widget s = dlmain_create_scale(form, name, ID, M_POSITION, 0, 100, 50);
    XtVaSetValues(s, XmNscaleMultiple, 1, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, w_arg(beside),
                  XmNleftOffset, 10, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w_arg(beside),
                  nullptr);
    XtManageChild(s);
    XmAddTabGroup(s);
    return s;
}

// An option menu with no label over a pulldown.
Widget bare_option(Widget form, const char *name, Widget pulldown)
{
    // The option menu gets an empty label, so only its button shows.
    DlXmString empty(std::string{});
    Arg a[2];
    XtSetArg(a[0], XmNsubMenuId, pulldown);
    XtSetArg(a[1], XmNlabelString, empty.arg());
    Widget om = XmCreateOptionMenu(form, const_cast<char *>(name), a, 2);
    if (dlmain_label_font)
        XtVaSetValues(XmOptionLabelGadget(om), XmNfontList, dlmain_label_font, nullptr);
    return om;
}

Widget make_lines(Widget form1)
{
    Widget heading = dl_label(form1, "titlesL", ID, M_TITLES, dlmain_title_font);
    dl_attach_top(heading);
    dl_attach_left(heading);
    Widget frame1 = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame1, heading);
    dl_attach_left(frame1);
    dl_attach_right(frame1);
    Widget form2 = XtVaCreateWidget("form2", xmFormWidgetClass, frame1, nullptr);
    std::array<Widget, DLTITLE_LINES> labels{}, fields{};
    for (int i = 0; i < DLTITLE_LINES; i++) {
        labels[i] = XtVaCreateWidget(i == 0 ? "title1L" : "titlenL", xmLabelGadgetClass, form2, XmNalignment,
                                     XmALIGNMENT_END, nullptr);
        DlXmString s(ID, M_LINE1 + i);
        XtVaSetValues(labels[i], XmNlabelString, s.arg(), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(labels[i], XmNfontList, dlmain_label_font, nullptr);
        fields[i] = dlmain_create_text_field(form2, "titlenT", 0, DLTITLE_TITLE_LENGTH);
        // Each field hangs under the one before it, and only the last is tied to the form's
        // bottom. The chain is what sets form2's height.
        XtVaSetValues(fields[i], XmNtopAttachment, i == 0 ? XmATTACH_FORM : XmATTACH_WIDGET, XmNtopOffset, 5,
                      XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, w_arg(labels[i]), XmNleftOffset, 5,
                      XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, nullptr);
        if (i > 0)
            XtVaSetValues(fields[i], XmNtopWidget, w_arg(fields[i - 1]), nullptr);
        if (i == DLTITLE_LINES - 1)
            XtVaSetValues(fields[i], XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 5, nullptr);
        // Each label's top and bottom follow its field, so a label is exactly as tall as its row.
        XtVaSetValues(labels[i], XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, 5, XmNtopAttachment,
                      XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w_arg(fields[i]), XmNbottomAttachment,
                      XmATTACH_OPPOSITE_WIDGET, XmNbottomWidget, w_arg(fields[i]), nullptr);
        XmAddTabGroup(fields[i]);
        lines[i].field = fields[i];
    }
    // The labels as wide as the widest: their right edges align.
    Dimension widest = 0;
    // The widths are read while the labels are still unmanaged, from the label strings just set.
    for (Widget l : labels) {
        Dimension w = 0;
        XtVaGetValues(l, XmNwidth, &w, nullptr);
        widest = std::max(widest, w);
    }
    for (Widget l : labels)
        XtVaSetValues(l, XmNrecomputeSize, False, XmNwidth, widest, nullptr);
    XtManageChildren(labels.data(), DLTITLE_LINES);
    XtManageChildren(fields.data(), DLTITLE_LINES);
    XtManageChild(form2);
    return frame1;
}

// The row of an axis title: its label (or chooser) at the left, the text
// field `indent` pixels in, the position scale beside it.
void axis_row(Widget form, Widget left, Widget above, int indent, KeptText &text, const char *text_name,
              KeptPosition &position, const char *scale_name)
{
    dl_attach_left(left, nullptr, 5);
    text.field = text_field(form, text_name, DLTITLE_AXIS_TITLE_LENGTH);
    // The field is placed at a fixed indent from the form's left, not against its label, so the x,
    // y and z fields line up whatever the label widths.
    XtVaSetValues(text.field, XmNleftAttachment, XmATTACH_FORM, XmNleftOffset, indent, XmNtopAttachment,
                  above ? XmATTACH_WIDGET : XmATTACH_FORM, XmNtopOffset, 10, nullptr);
    if (above)
        XtVaSetValues(text.field, XmNtopWidget, w_arg(above), nullptr);
    // The label or chooser follows the field's top, so the field's row placement carries it along.
    XtVaSetValues(left, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w_arg(text.field), nullptr);
    position.scale = position_scale(form, scale_name, text.field);
}

Widget make_y_chooser(Widget form3)
{
    static const FdAxisEntry primary[] = {{M_Y, 0}};
    FdAxisMenuSpec spec{};
    spec.id = ID;
    spec.button_name = "yaxisB";
    spec.primary = primary;
    spec.per_cascade = DLTITLE_PER_CASCADE;
    spec.entry_label = &TITLE_SECONDARY_LABEL;
    spec.cascade_label = &TITLE_CASCADE_LABEL;
    spec.code_offset = -1;  // axis n is record n - 1
    spec.font = dlmain_label_font;
    spec.callback = y_axis_cb;
    const FdAxisMenu m = fd_axis_menu(form3, spec);
    entries[0] = m.primary[0];
    // This stores each secondary entry under the record that y_axis_cb will receive for it.
    for (int n = FD_FIRST_SECONDARY_AXIS; n <= FD_LAST_SECONDARY_AXIS; n++)
        entries[dltitle_record_of_axis(n)] = m.secondary_entry(n);
    cascades = m.cascades;
    Widget om = bare_option(form3, "yaxisO", m.pulldown);
    XtManageChild(om);
    return om;
}

void make_axes(Widget form1, Widget frame1)
{
    Widget heading = dl_label(form1, "axesL", ID, M_AXES, dlmain_title_font);
    dl_attach_top(heading, frame1, 5);
    dl_attach_left(heading);
    Widget frame2 = XtVaCreateManagedWidget("frame2", xmFrameWidgetClass, form1, nullptr);
    dl_attach_top(frame2, heading);
    dl_attach_left(frame2);
    dl_attach_right(frame2);
    dl_attach_bottom(frame2);
    Widget form3 = XtVaCreateWidget("form3", xmFormWidgetClass, frame2, nullptr);

    // The fields stand 150 pixels in, or beside the y-axis chooser when
    // that is wider (it is as wide as its widest entry).
    y_option = make_y_chooser(form3);
    XtWidgetGeometry wanted{};
    XtQueryGeometry(y_option, nullptr, &wanted);
    // For example, a chooser 180 pixels wide gives an indent of 190, and one 100 wide gives 150.
    const int indent = std::max(150, wanted.width + 10);
    Widget x_label = dl_label(form3, "xtitleL", ID, M_X, dlmain_label_font);
    axis_row(form3, x_label, nullptr, indent, x_title, "xtitleT", x_position, "xaxisS");
    XmAddTabGroup(y_option);
    // The y row hangs under the x scale and the z row under the y scale, which orders the rows
    // down the form.
    axis_row(form3, y_option, x_position.scale, indent, y_title, "ytitleT", y_position, "yaxisS");
    Widget pulldown = XmCreatePulldownMenu(form3, const_cast<char *>("pulldown"), nullptr, 0);
    DlXmString vertical(ID, M_VERTICAL), horizontal(ID, M_HORIZONTAL);
    vert_entry = XtVaCreateManagedWidget("vertB", xmPushButtonGadgetClass, pulldown, XmNlabelString, vertical.arg(),
                                         nullptr);
    horiz_entry = XtVaCreateManagedWidget("horizB", xmPushButtonGadgetClass, pulldown, XmNlabelString,
                                          horizontal.arg(), nullptr);
    for (Widget e : {vert_entry, horiz_entry})
        if (dlmain_label_font)
            XtVaSetValues(e, XmNfontList, dlmain_label_font, nullptr);
    orient_option = bare_option(form3, "yorientO", pulldown);
    // The orientation menu sits right of the y scale and level with the y field. Its right edge is
    // tied to the form.
    XtVaSetValues(orient_option, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, w_arg(y_position.scale),
                  XmNleftOffset, 10, XmNrightAttachment, XmATTACH_FORM, XmNrightOffset, 5, XmNtopAttachment,
                  XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, w_arg(y_title.field), nullptr);
    XtManageChild(orient_option);
    XmAddTabGroup(orient_option);

    Widget z_label = dl_label(form3, "ztitleL", ID, M_Z, dlmain_label_font);
    axis_row(form3, z_label, y_position.scale, indent, z_title, "ztitleT", z_position, "zaxisS");
    // Tying the z scale to the form's bottom closes the vertical chain, so form3 takes the rows'
    // height.
    XtVaSetValues(z_position.scale, XmNbottomAttachment, XmATTACH_FORM, XmNbottomOffset, 10, nullptr);
    XtManageChild(form3);
}

int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "title", ID, 2, DL_MODELESS);
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    // The widgets are new, so no record is in them yet.
    shown = -1;
    make_axes(form1, make_lines(form1));
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
    return 1;
}

int setval(DialogRecord *, void *value)
{
    auto *g = static_cast<GoGraph *>(value);
    // This returns 0 until create has built the chooser.
    if (!g || !y_option)
        return 0;
    for (int i = 0; i < DLTITLE_LINES; i++)
        lines[i].show(text_property(g, GP_TITLE, i));
    x_title.show(text_property(g, GP_XTITLE, 0));
    z_title.show(text_property(g, GP_ZTITLE, 0));
    x_position.show(int_property(g, GP_XTITLEY, 0));
    z_position.show(int_property(g, GP_ZTITLEY, 0));
    // All 216 records are read on every setval, whatever the graph has. Each position is kept both
    // as read and as its scale value.
    for (int r = 0; r < DLTITLE_RECORDS; r++) {
        const int q = dltitle_qualifier(r);
        DltitleRecord &rec = records[r];
        rec.title = r == 0 ? text_property(g, GP_YTITLE, 0) : text_property(g, GP_SYTITLE, q);
        rec.horizontal = r == 0 ? int_property(g, GP_YANGLE, 0) : int_property(g, GP_SYANGLE, q);
        rec.read_position = r == 0 ? int_property(g, GP_YTITLEX, 0) : int_property(g, GP_SYTITLEX, q);
        rec.position = dltitle_scale_of(rec.read_position);
    }
    // The chooser is reset to the primary axis. Because store_record is not called, unapplied
    // edits to the previously shown record are dropped rather than carried into the new graph's
    // records.
    XtVaSetValues(y_option, XmNmenuHistory, entries[0], nullptr);
    show_record(0);
    return 1;
}

int getval(DialogRecord *, void *value)
{
    auto *g = static_cast<GoGraph *>(value);
    if (!g || !y_option)
        return 0;
    for (int i = 0; i < DLTITLE_LINES; i++)
        goprop_go_set_property(g, GP_TITLE, i, lines[i].value().c_str());
    goprop_go_set_property(g, GP_XTITLE, 0, x_title.value().c_str());
    goprop_go_set_property(g, GP_ZTITLE, 0, z_title.value().c_str());
    const int xy = x_position.property(), zy = z_position.property();
    goprop_go_set_property(g, GP_XTITLEY, 0, &xy);
    goprop_go_set_property(g, GP_ZTITLEY, 0, &zy);
    // The shown record's widget values must be copied in first, or the loop below would write its
    // stale record.
    store_record();
    for (int r = 0; r < DLTITLE_RECORDS; r++) {
        const DltitleRecord &rec = records[r];
        const int q = dltitle_qualifier(r);
        // A record whose unshowable position was never moved keeps its stored property, as with
        // the x and z positions.
        const int position = dltitle_position_property(rec.read_position, rec.position);
        // The primary axis uses its own properties with qualifier 0. Secondary record r uses
        // qualifier r - 1 of the GP_SY properties.
        goprop_go_set_property(g, r == 0 ? GP_YTITLE : GP_SYTITLE, q < 0 ? 0 : q, rec.title.c_str());
        goprop_go_set_property(g, r == 0 ? GP_YANGLE : GP_SYANGLE, q < 0 ? 0 : q, &rec.horizontal);
        goprop_go_set_property(g, r == 0 ? GP_YTITLEX : GP_SYTITLEX, q < 0 ? 0 : q, &position);
    }
    return 1;
}

}  // namespace

void dltitle_initialise_title_dialog(DialogRecord *rec) { dlmain_std_record(rec, ID, create, setval, getval); }

const DltitleRecord &dltitle_record(int r)
{
    // Each accessor builds the dialog first so its widgets and records exist. An out-of-range r
    // yields record 0.
    dlmain_make_now(&dlmain_dialogs[ID]);
    return records[r >= 0 && r < DLTITLE_RECORDS ? r : 0];
}
int dltitle_shown_record() { return dlmain_make_now(&dlmain_dialogs[ID]), shown; }
Widget dltitle_entry(int record)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    // An out-of-range record yields nullptr rather than record 0.
    return record >= 0 && record < DLTITLE_RECORDS ? entries[record] : nullptr;
}
Widget dltitle_cascade(int j)
{
    dlmain_make_now(&dlmain_dialogs[ID]);
    return j >= 0 && j < static_cast<int>(cascades.size()) ? cascades[j] : nullptr;
}
