// The print settings dialog (41).

#include "dlprinter.h"

#include "dlkit.h"

#include <Xm/Form.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

namespace {

// The printer dialog's ID names it to the shared dialog helpers, and its widget lookups and
// validation specs all pass through this one value.
constexpr int ID = DL_PRINTER;
constexpr int HELP_ID = 509;
// Position of the "file" entry in both output menus; set_file_sensitivity and
// set_format_sensitivity compare against it, and it indexes goutput_buttons.
constexpr int OUTPUT_FILE = 1;
constexpr int MARGINS_MESSAGE = 25;  // the margins leave no page

// Widgets and data shared by every callback of the one printer dialog, filled in by create_dialog
// and read by setval_dialog and getval_dialog.
struct {
    Widget tformat, toutput, tfile_label, tfile;
    Widget gformat, goutput, gfile_label, gfile;
    Widget scale_label, scale, height_label, height, width_label, width, orient;
    Widget top, left, right, bottom, border, centre;
    std::array<Widget, 3> goutput_buttons{};
    std::array<Widget, 2> orient_buttons{};
    // The filters file as it was when the dialog was made.
    FilterEntry email{};
    bool have_email = false;
    std::vector<FilterEntry> conversions;
    // Tracks which orientation the height and width fields are currently shown in, so orient_cb
    // exchanges them only on a real change.
    int orientation = 0;  // the orientation shown
} s;

// The buttons of an option menu's pulldown, in position order.
std::vector<Widget> option_buttons(Widget option_menu)
{
    // The option menu's entries live in its pulldown, reached through XmNsubMenuId; with no
    // pulldown the list comes back empty.
    Widget pulldown = nullptr;
    XtVaGetValues(option_menu, XmNsubMenuId, &pulldown, nullptr);
    std::vector<Widget> out;
    if (!pulldown)
        return out;
    WidgetList children = nullptr;
    Cardinal n = 0;
    XtVaGetValues(pulldown, XmNchildren, &children, XmNnumChildren, &n, nullptr);
    // The child list belongs to the pulldown, so it is copied out rather than kept.
    out.assign(children, children + n);
    return out;
}

void set_file_sensitivity(Widget label, Widget text, int output)
{
    // Only the file output (position 1) makes the file name usable; printer (0) and e-mail (2)
    // grey both the label and the text.
    const Boolean on = output == OUTPUT_FILE ? True : False;
    XtSetSensitive(label, on);
    XtSetSensitive(text, on);
}

// PNG is written to a file only, at an image scale and in no page terms;
// every other format the reverse.  An output that becomes greyed moves to
// the file, so that what is stored can be chosen.
void set_format_sensitivity(int button)
{
    // Conversion buttons sit at PRINT_BUILTIN_FORMATS and above, so only the PNG button counts as
    // an image here; conversions get page terms like the built-in formats.
    const bool image = button == DLPRINTER_PNG_BUTTON;
    for (size_t i = 0; i < s.goutput_buttons.size(); i++)
        XtSetSensitive(s.goutput_buttons[i], image && i != OUTPUT_FILE ? False : True);
    // The output is moved to file before the other outputs are left greyed, and the file field is
    // enabled to match, since no callback runs for this programmatic change.
    if (image && dlmain_get_option(s.goutput) != OUTPUT_FILE) {
        dlmain_set_option(s.goutput, OUTPUT_FILE);
        set_file_sensitivity(s.gfile_label, s.gfile, OUTPUT_FILE);
    }
    XtSetSensitive(s.scale_label, image ? True : False);
    XtSetSensitive(s.scale, image ? True : False);
    // The margins, border and centring are not in this list, so they stay usable whatever the
    // format.
    for (Widget w : {s.height_label, s.height, s.width_label, s.width, s.orient_buttons[0], s.orient_buttons[1],
                     s.orient})
        XtSetSensitive(w, image ? False : True);
}

void tables_output_cb(Widget, XtPointer client, XtPointer)
{
    // Each output button's client data carries its position as a pointer-sized integer, read back
    // through long.
    set_file_sensitivity(s.tfile_label, s.tfile, static_cast<int>(reinterpret_cast<long>(client)));
}

void graphs_output_cb(Widget, XtPointer client, XtPointer)
{
    set_file_sensitivity(s.gfile_label, s.gfile, static_cast<int>(reinterpret_cast<long>(client)));
}

void format_cb(Widget, XtPointer client, XtPointer)
{
    set_format_sensitivity(static_cast<int>(reinterpret_cast<long>(client)));
}

// The page's height and width are kept in portrait terms: turning the page
// exchanges what the two fields show.
void orient_cb(Widget, XtPointer client, XtPointer)
{
    // Changing the orientation from the value 0 to 1 with fields "11.000" and "8.500" makes them
    // show "8.500" and "11.000"; choosing the orientation already shown changes nothing.
    const int orientation = static_cast<int>(reinterpret_cast<long>(client));
    if (orientation == s.orientation)
        return;
    const std::string height = dl_get_text(s.height), width = dl_get_text(s.width);
    dl_set_text(s.height, width);
    dl_set_text(s.width, height);
    s.orientation = orientation;
}

void read_filters()
{
    // Only one EMAIL entry is read; when none is found the entry is reset, and getval_dialog then
    // passes an empty mail command.
    s.have_email = read_filters_file("EMAIL", &s.email, 1) == 1;
    if (!s.have_email)
        s.email = FilterEntry{};
    // One more than a set may hold, to find them all cut at the last.
    FilterEntry entries[PRINT_MAX_CONVERSIONS + 1];
    int n = read_filters_file("CONV", entries, PRINT_MAX_CONVERSIONS + 1);
    // A negative count from read_filters_file leaves the conversions empty; more than
    // PRINT_MAX_CONVERSIONS keeps just the first PRINT_MAX_CONVERSIONS.
    n = std::min(n, PRINT_MAX_CONVERSIONS);
    s.conversions.assign(entries, entries + std::max(n, 0));
}

Widget option_menu(Widget parent, const char *name, int label, std::span<const int> entries, const char *button,
                   XtCallbackProc cb)
{
    Widget om = dlmain_create_option_menu(parent, name, ID, label, entries, button, cb);
    XtManageChild(om);
    return om;
}

// A label and a text field on its right, below `above` (the form's top for
// none), after `beside` when given.
DlLabelledText field(Widget form, const char *label, int n, const char *text, int columns, int max_length,
                     Widget above, Widget beside = nullptr)
{
    DlLabelledText t = dl_labelled_text(form, label, ID, n, text, columns, max_length, dlmain_label_font);
    // Offset 10 below another widget, 8 from the form's top; left offset 12 after a neighbour, 4
    // from the form's edge.
    dl_attach_top(t.label, above, above ? 10 : 8);
    if (beside)
        dl_attach_left(t.label, beside, 12);
    else
        dl_attach_left(t.label, nullptr, 4);
    return t;
}

void make_tables(Widget form1)
{
    DlSection sec = dl_section(form1, "tableL", ID, 2, "frame1", "form2", nullptr);
    static const int formats[] = {10, 11}, outputs[] = {16, 17, 18};
    // Two table formats and three outputs, whose positions match DlPrinterFields' table_format and
    // table_output codes.
    s.tformat = option_menu(sec.form, "tformatO", 3, formats, "tformatB", nullptr);
    dl_attach_top(s.tformat, nullptr, 2);
    dl_attach_left(s.tformat);
    s.toutput = option_menu(sec.form, "toutputO", 4, outputs, "toutputB", tables_output_cb);
    dl_attach_top(s.toutput, nullptr, 2);
    dl_attach_left(s.toutput, s.tformat, 12);
    DlLabelledText file = field(sec.form, "tfileL", 5, "tfileT", 30, 255, s.tformat);
    // The file text is tied to the section form's bottom, which closes the tables section's
    // vertical layout.
    dl_attach_bottom(file.text, nullptr, 4);
    s.tfile_label = file.label;
    s.tfile = file.text;
}

void make_graphs(Widget form1, Widget above)
{
    // Placed below `above`, which create_dialog gives as the tables section's frame.
    DlSection sec = dl_section(form1, "graphL", ID, 6, "frame2", "form3", above);
    Widget form = sec.form;
    static const int formats[] = {11, 12, 13, 14, 15}, outputs[] = {16, 17, 18}, orients[] = {19, 20};
    s.gformat = option_menu(form, "gformatO", 23, formats, "gformatB", format_cb);
    dl_attach_top(s.gformat, nullptr, 2);
    dl_attach_left(s.gformat);
    // The filters file's conversions follow the built-in formats.
    Widget pulldown = nullptr;
    XtVaGetValues(s.gformat, XmNsubMenuId, &pulldown, nullptr);
    // One button per conversion read by read_filters, so read_filters must run first; each carries
    // its menu position, which format_cb then passes to set_format_sensitivity.
    for (size_t i = 0; i < s.conversions.size(); i++) {
        const long position = PRINT_BUILTIN_FORMATS + static_cast<long>(i);
        DlXmString label(std::string(dl_view(s.conversions[i].label)));
        Widget b = XtVaCreateManagedWidget("gformatB", xmPushButtonGadgetClass, pulldown, XmNlabelString,
                                           label.arg(), XmNuserData, reinterpret_cast<XtPointer>(position), nullptr);
        if (dlmain_label_font)
            XtVaSetValues(b, XmNfontList, dlmain_label_font, nullptr);
        XtAddCallback(b, XmNactivateCallback, format_cb, reinterpret_cast<XtPointer>(position));
    }
    s.goutput = option_menu(form, "goutputO", 4, outputs, "goutputB", graphs_output_cb);
    dl_attach_top(s.goutput, nullptr, 2);
    dl_attach_left(s.goutput, s.gformat, 12);
    // Copied in position order, so goutput_buttons[OUTPUT_FILE] is the file entry that
    // set_format_sensitivity leaves enabled.
    std::vector<Widget> outs = option_buttons(s.goutput);
    for (size_t i = 0; i < s.goutput_buttons.size() && i < outs.size(); i++)
        s.goutput_buttons[i] = outs[i];

    DlLabelledText file = field(form, "gfileL", 5, "gfileT", 30, 255, s.gformat);
    s.gfile_label = file.label;
    s.gfile = file.text;
    DlLabelledText scale = field(form, "IscaleL", 24, "IscaleT", 4, 4, file.text);
    s.scale_label = scale.label;
    s.scale = scale.text;
    DlLabelledText height = field(form, "heightL", 8, "heightT", 8, 8, scale.text);
    s.height_label = height.label;
    s.height = height.text;
    // Width goes on the same row as height, to its right.
    DlLabelledText width = field(form, "widthL", 7, "widthT", 8, 8, scale.text, height.text);
    s.width_label = width.label;
    s.width = width.text;
    // The orientation's entries name themselves: no label.
    s.orient = option_menu(form, "orientO", 19, orients, "orientB", orient_cb);
    XtUnmanageChild(XmOptionLabelGadget(s.orient));
    // The orientation menu shares the height field's row, right of the width field.
    dl_align_top(s.orient, height.text);
    dl_attach_left(s.orient, width.text, 12);
    std::vector<Widget> ors = option_buttons(s.orient);
    for (size_t i = 0; i < s.orient_buttons.size() && i < ors.size(); i++)
        s.orient_buttons[i] = ors[i];

    Widget margins = dl_label(form, "marginL", ID, 9, dlmain_label_font);
    dl_attach_top(margins, height.text, 10);
    dl_attach_left(margins, nullptr, 4);
    // The four fields in a row below their label, in its order.
    Widget prev = nullptr;
    const std::pair<Widget *, const char *> fields[] = {
        {&s.top, "topT"}, {&s.left, "leftT"}, {&s.right, "rightT"}, {&s.bottom, "bottomT"}};
    // Fields are created top, left, right, bottom, from left to right, each 8 after the one before
    // and the first 4 from the edge.
    for (auto [w, name] : fields) {
        *w = dlmain_create_text_field(form, name, 8, 8);
        XtManageChild(*w);
        dl_attach_top(*w, margins, 4);
        dl_attach_left(*w, prev, prev ? 8 : 4);
        prev = *w;
    }
    s.border = dl_toggle(form, "borderT", ID, 21, dlmain_label_font);
    dl_attach_top(s.border, s.top, 8);
    dl_attach_left(s.border, nullptr, 4);
    // The border toggle's bottom attachment closes the graph section's form.
    dl_attach_bottom(s.border, nullptr, 4);
    s.centre = dl_toggle(form, "centreT", ID, 22, dlmain_label_font);
    dl_attach_top(s.centre, s.top, 8);
    dl_attach_left(s.centre, s.border, 12);
}

// The page's fields as typed.
void typed_page(DlPrinterFields &f)
{
    f.height = dl_get_text(s.height);
    f.width = dl_get_text(s.width);
    // Only menu position 1 reads as landscape; any other position is portrait.
    f.orientation = dlmain_get_option(s.orient) == 1 ? 1 : 0;
    f.top = dl_get_text(s.top);
    f.left = dl_get_text(s.left);
    f.right = dl_get_text(s.right);
    f.bottom = dl_get_text(s.bottom);
}

// The fields as typed (no value is stored).
DlPrinterFields typed_fields()
{
    DlPrinterFields f;
    typed_page(f);
    return f;
}

// The text passed in is ignored: every margin's check reads all four margins and the page size as
// typed, returning 1 when the margins fit.
int margins_fit(const char *) { return dlprinter_fields_leave_page(typed_fields()) ? 1 : 0; }

int create_dialog(DialogRecord *rec, Widget parent)
{
    // The filters must be read before make_graphs adds its conversion buttons.
    read_filters();
    rec->widget = make_prompt_dialog(parent, "printer", ID, 1, DL_MODAL);
    Widget form1 = finish_dialog(rec, 1, HELP_ID);
    make_tables(form1);
    // The graph section is placed under the tables section's frame, so make_tables must run first.
    make_graphs(form1, dl_widget_at(form1, "frame1"));

    // A blank page size takes the usual paper; the image scale is a whole
    // number that fits its four columns.
    // The margins are checked together against the page: each field's
    // check reads the other fields as they stand.
    static const std::string max_scale = std::to_string(PRINT_MAX_IMAGE_SCALE);
    // The paths follow the names given to dl_section and the fields, for example frame2 and form3
    // for the graph section.
    const DlValidationSpec checks[] = {
        {"form1/frame1/form2/tfileT", DL_VAL_DEFAULT, "FILE", nullptr, nullptr, nullptr, 0},
        {"form1/frame2/form3/gfileT", DL_VAL_DEFAULT, "FILE", nullptr, nullptr, nullptr, 0},
        {"form1/frame2/form3/heightT", 0x34, "11.0", "1.0", "32.0", nullptr, 0},
        {"form1/frame2/form3/widthT", 0x34, "8.5", "1.0", "32.00", nullptr, 0},
        {"form1/frame2/form3/topT", 0x14, "1.0", "0.0", "8.0", margins_fit, MARGINS_MESSAGE},
        {"form1/frame2/form3/leftT", 0x14, "1.0", "0.0", "8.0", margins_fit, MARGINS_MESSAGE},
        {"form1/frame2/form3/rightT", 0x14, "1.0", "0.0", "8.0", margins_fit, MARGINS_MESSAGE},
        {"form1/frame2/form3/bottomT", 0x14, "1.0", "0.0", "8.0", margins_fit, MARGINS_MESSAGE},
        {"form1/frame2/form3/IscaleT", DL_VAL_NUMERIC | DL_VAL_RANGE | DL_VAL_DEFAULT | DL_VAL_INTEGER, "1", "1",
         max_scale.c_str(), nullptr, 0},
    };
    dl_setup_validations(rec, checks);
    return 0;
}

int setval_dialog(DialogRecord *rec, void *value)
{
    if (!rec->widget || !value)
        return -1;
    // The conversion count is passed so that a stored conversion with no button here shows a
    // built-in format.
    const DlPrinterFields f = dlprinter_fields(*static_cast<const PrinterValue *>(value),
                                               static_cast<int>(s.conversions.size()));
    dlmain_set_option(s.tformat, f.table_format);
    dlmain_set_option(s.toutput, f.table_output);
    dl_set_text(s.tfile, f.table_file);
    dlmain_set_option(s.gformat, f.graph_format);
    dlmain_set_option(s.goutput, f.graph_output);
    dl_set_text(s.gfile, f.graph_file);
    dl_set_text(s.scale, f.image_scale);
    dl_set_text(s.height, f.height);
    dl_set_text(s.width, f.width);
    // Set before the menu, so orient_cb, finding no change for this orientation, does not exchange
    // the height and width just shown.
    s.orientation = f.orientation;
    dlmain_set_option(s.orient, f.orientation);
    dl_set_text(s.left, f.left);
    dl_set_text(s.right, f.right);
    dl_set_text(s.top, f.top);
    dl_set_text(s.bottom, f.bottom);
    XmToggleButtonGadgetSetState(s.border, f.border ? True : False, False);
    XmToggleButtonGadgetSetState(s.centre, f.centre ? True : False, False);
    // Sensitivities are recomputed from the value just shown; set_format_sensitivity runs last so
    // its forced move to file output for PNG wins over the graph output set above.
    set_file_sensitivity(s.tfile_label, s.tfile, f.table_output);
    set_file_sensitivity(s.gfile_label, s.gfile, f.graph_output);
    set_format_sensitivity(f.graph_format);
    return 0;
}

int getval_dialog(DialogRecord *rec, void *value)
{
    if (!rec->widget || !value)
        return -1;
    DlPrinterFields f;
    f.table_format = dlmain_get_option(s.tformat);
    f.table_output = dlmain_get_option(s.toutput);
    f.table_file = dl_get_text(s.tfile);
    // The graph format is kept as a menu position; dlprinter_store turns it into a format number
    // or a conversion's command.
    f.graph_format = dlmain_get_option(s.gformat);
    f.graph_output = dlmain_get_option(s.goutput);
    f.graph_file = dl_get_text(s.gfile);
    f.image_scale = dl_get_text(s.scale);
    typed_page(f);
    f.border = XmToggleButtonGadgetGetState(s.border);
    f.centre = XmToggleButtonGadgetGetState(s.centre);
    // With no EMAIL entry the mail command is empty.
    dlprinter_store(f, s.conversions, s.have_email ? s.email.command : "", *static_cast<PrinterValue *>(value));
    return 0;
}

}  // namespace

void dlprinter_initialise_printer_dialog(DialogRecord *rec)
{
    // Only create, setval and getval are given; no destroy or popup of its own is set here.
    dlmain_std_record(rec, ID, create_dialog, setval_dialog, getval_dialog);
}
