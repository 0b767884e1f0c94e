// Dialog 35: the kind of the selected graph (a grid of drawn buttons, one
// for each registered class) and the look of its 216 data series (colour,
// line style, marker and hatch buttons, and whether the series is drawn
// as a line).  Series 0 is alone at the top; series 1 to 215 scroll below.

#include "dlgrph.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "gomain.h"
#include "goprop.h"
#include "vxhelp.h"

#include <Xm/DrawnB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/LabelG.h>
#include <Xm/ToggleBG.h>

#include <algorithm>

#include <cstdint>

// Null slots are skipped and do not use up a cell, so the cells stay dense; cell n lands at row n
// / DLGRPH_KINDS_PER_ROW and column n % DLGRPH_KINDS_PER_ROW. Once DLGRPH_MAX_KINDS cells are
// filled, every later class is dropped.
std::vector<DlgrphKindCell> dlgrph_kind_plan(std::span<GoClass *const> slots)
{
    std::vector<DlgrphKindCell> cells;
    for (GoClass *c : slots) {
        if (!c || static_cast<int>(cells.size()) >= DLGRPH_MAX_KINDS)
            continue;
        const int n = static_cast<int>(cells.size());
        cells.push_back(DlgrphKindCell{c->kind, c->format_file, n / DLGRPH_KINDS_PER_ROW, n % DLGRPH_KINDS_PER_ROW});
    }
    return cells;
}

namespace {

constexpr int ID = DL_GRAPH_FORMAT;
// Each kind button gets its own help number from HELP_KIND_BUTTON + b: button 2 gets 705.
constexpr int HELP_DIALOG = 507, HELP_KIND_BUTTON = 703;

// Parallel arrays indexed by button: the widget and the graph kind it selects. Only the first
// `kind_count` entries are filled.
Widget kind_buttons[DLGRPH_MAX_KINDS] = {};
int button_kinds[DLGRPH_MAX_KINDS] = {};
int kind_count = 0;
// Index of the pressed kind button, -1 when none is pressed.
int current = -1;
// One row per series, indexed by series number, filled by make_row.
DlgrphRow rows[DLGRPH_ROWS] = {};
// Links widgets to format properties for setval and getval; cleared and refilled each time the
// contents are made.
FdBindings bindings;

// Wraps the XtSetArg macro so argument lists can be written as initialiser lists.
Arg arg(String name, XtArgVal value)
{
    Arg a;
    XtSetArg(a, name, value);
    return a;
}
XtArgVal w_arg(Widget w) { return reinterpret_cast<XtArgVal>(w); }

// Gives the kind buttons radio behaviour through their shadow alone: the old button pops out and
// the new one goes in. Pressing the current button again, or an index outside the made buttons,
// changes nothing.
void press_kind(int b)
{
    if (b == current || b < 0 || b >= kind_count)
        return;
    if (current >= 0)
        XtVaSetValues(kind_buttons[current], XmNshadowType, XmSHADOW_OUT, nullptr);
    XtVaSetValues(kind_buttons[b], XmNshadowType, XmSHADOW_IN, nullptr);
    current = b;
}

// The client data is the button index `b`, passed through intptr_t when the callback is added in
// make_kinds.
void kind_cb(Widget, XtPointer client, XtPointer) { press_kind(static_cast<int>(reinterpret_cast<intptr_t>(client))); }

// Row q on its form, under the row above (none: the form's first row).
void make_row(Widget form, int q, Widget above)
{
    // Rows 0 and 1 take the resource name "colour1B", later rows "colourB"; the colour button is
    // the row start the next row attaches under.
    DlgrphRow &r = rows[q];
    const bool first = above == nullptr;
    if (first)
        r.colour = fd_style_button(form, q <= 1 ? "colour1B" : "colourB", FD_STYLE_COLOUR,
                                   {arg(XmNtopAttachment, XmATTACH_FORM), arg(XmNleftAttachment, XmATTACH_FORM)});
    else
        r.colour = fd_style_button(form, q <= 1 ? "colour1B" : "colourB", FD_STYLE_COLOUR,
                                   {arg(XmNtopAttachment, XmATTACH_WIDGET), arg(XmNtopWidget, w_arg(above)),
                                    arg(XmNleftAttachment, XmATTACH_FORM)});
    // Top edge lined up with the previous button and left edge against its right side, so the four
    // style buttons form one row.
    auto beside = [&](const char *name, FdStyle kind, Widget previous) {
        return fd_style_button(form, name, kind,
                               {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(previous)),
                                arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(previous))});
    };
    r.line = beside("styleB", FD_STYLE_LINE, r.colour);
    r.marker = beside("markerB", FD_STYLE_MARKER, r.line);
    r.hatch = beside("hatchB", FD_STYLE_HATCH, r.marker);
    // Each button binds its property at index q, so series q reads and writes element q of that
    // property.
    bindings.bind_widget(r.colour, "colour", q, FD_COLOUR);
    bindings.bind_widget(r.line, "linestyle", q, FD_LINESTYLE);
    bindings.bind_widget(r.marker, "markerstyle", q, FD_MARKER);
    bindings.bind_widget(r.hatch, "hatchstyle", q, FD_HATCH);
    // Series 0 has no as-line toggle, so it has no `asline` binding either.
    if (q == 0)
        return;
    DlXmString label(ID, GRPH_ISLINE_LABEL.number);
    Arg args[] = {arg(XmNlabelString, label.arg()), arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET),
                  arg(XmNtopWidget, w_arg(r.hatch)), arg(XmNleftAttachment, XmATTACH_WIDGET),
                  arg(XmNleftWidget, w_arg(r.hatch))};
    r.isline = XtCreateManagedWidget("islineT", xmToggleButtonGadgetClass, form, args, XtNumber(args));
    if (dlmain_label_font)
        XtVaSetValues(r.isline, XmNfontList, dlmain_label_font, nullptr);
    XmAddTabGroup(r.isline);
    bindings.bind_widget(r.isline, "asline", q, FD_TOGGLE);
}

void make_series(Widget form1, Widget &frame2)
{
    // Series 0 goes in its own frame under the "primary" title, and the scrolled rows go under the
    // "secondary" title below that frame.
    Widget primary = dl_label(form1, "primaryL", ID, GRPH_PRIMARY_LABEL.number, dlmain_title_font);
    XtVaSetValues(primary, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget frame1 = XtVaCreateWidget("frame1", xmFrameWidgetClass, form1, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, primary, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget form2 = XtVaCreateWidget("form2", xmFormWidgetClass, frame1, nullptr);
    make_row(form2, 0, nullptr);
    XtManageChild(form2);
    XtManageChild(frame1);
    Widget secondary = dl_label(form1, "secondaryL", ID, GRPH_SECONDARY_LABEL.number, dlmain_title_font);
    XtVaSetValues(secondary, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, frame1, XmNleftAttachment,
                  XmATTACH_FORM, nullptr);
    const FdScrolled s = fd_scrolled_rows(form1, "frame2", "form3", 350, 300,
                                          {arg(XmNtopAttachment, XmATTACH_WIDGET), arg(XmNtopWidget, w_arg(secondary)),
                                           arg(XmNleftAttachment, XmATTACH_FORM)});
    // Row 1 starts at the scrolled form's top; each later row hangs under the colour button of the
    // row before it.
    Widget above = nullptr;
    for (int q = 1; q < DLGRPH_ROWS; q++) {
        make_row(s.form, q, above);
        above = rows[q].colour;
    }
    fd_manage_scrolled(s);
    // Handed back because make_kinds attaches its title and frame to this frame, so make_series
    // must run first.
    frame2 = s.frame;
}

void make_kinds(Widget form1, Widget frame2)
{
    Widget title = dl_label(form1, "formatL", ID, GRPH_FORMAT_LABEL.number, dlmain_title_font);
    XtVaSetValues(title, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, frame2,
                  nullptr);
    // Left-aligned with the title and bottom-aligned with the series frame, so both columns end
    // level.
    Widget frame3 = XtVaCreateWidget("frame3", xmFrameWidgetClass, form1, XmNleftAttachment,
                                     XmATTACH_OPPOSITE_WIDGET, XmNleftWidget, title, XmNtopAttachment, XmATTACH_WIDGET,
                                     XmNtopWidget, title, XmNbottomAttachment, XmATTACH_OPPOSITE_WIDGET,
                                     XmNbottomWidget, frame2, nullptr);
    Widget form = XtVaCreateWidget("form3", xmFormWidgetClass, frame3, nullptr);
    // The form's own colours are used to draw each kind's image.
    Pixel fg = 0, bg = 0;
    XtVaGetValues(form, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    const std::vector<DlgrphKindCell> plan = dlgrph_kind_plan(std::span<GoClass *const>(gomain_graph_class));
    Widget labels[DLGRPH_MAX_KINDS] = {};
    kind_count = 0;
    for (const DlgrphKindCell &c : plan) {
        const int b = kind_count;
        std::vector<Arg> args;
        if (b == 0) {
            args = {arg(XmNtopAttachment, XmATTACH_FORM), arg(XmNleftAttachment, XmATTACH_FORM)};
        } else if (c.column == 0) {
            args = {arg(XmNtopAttachment, XmATTACH_WIDGET), arg(XmNtopWidget, w_arg(labels[b - 1])),
                    arg(XmNleftAttachment, XmATTACH_FORM)};
        } else {
            args = {arg(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET), arg(XmNtopWidget, w_arg(kind_buttons[b - 1])),
                    arg(XmNleftAttachment, XmATTACH_WIDGET), arg(XmNleftWidget, w_arg(kind_buttons[b - 1]))};
        }
        // An image that is not found leaves the button blank.
        const Pixmap image =
            c.image ? XmGetPixmap(XtScreen(form), const_cast<char *>(c.image), fg, bg) : XmUNSPECIFIED_PIXMAP;
        // Every button is built with its shadow out; show_kind and press_kind push one in later.
        args.push_back(arg(XmNlabelType, XmPIXMAP));
        args.push_back(arg(XmNlabelPixmap, static_cast<XtArgVal>(image)));
        args.push_back(arg(XmNshadowType, XmSHADOW_OUT));
        Widget button = XtCreateWidget(c.column == 0 ? "graph1DB" : "graphDB", xmDrawnButtonWidgetClass, form,
                                       args.data(), static_cast<Cardinal>(args.size()));
        XtAddCallback(button, XmNactivateCallback, kind_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(b)));
        XmAddTabGroup(button);
        dl_register_help(button, HELP_KIND_BUTTON + b);
        // The kind's name is entry kind + 1 of message set 68, so kind 0 reads entry 1.
        DlXmString name(std::string(dlmain_raw_message(68, c.kind + 1)));
        // The label is pinned under its button with both side edges matched to it.
        Arg largs[] = {arg(XmNlabelString, name.arg()),       arg(XmNleftAttachment, XmATTACH_OPPOSITE_WIDGET),
                       arg(XmNleftWidget, w_arg(button)),     arg(XmNrightAttachment, XmATTACH_OPPOSITE_WIDGET),
                       arg(XmNrightWidget, w_arg(button)),    arg(XmNtopAttachment, XmATTACH_WIDGET),
                       arg(XmNtopWidget, w_arg(button))};
        labels[b] = XtCreateWidget("graphL", xmLabelGadgetClass, form, largs, XtNumber(largs));
        if (dlmain_label_font)
            XtVaSetValues(labels[b], XmNfontList, dlmain_label_font, nullptr);
        kind_buttons[b] = button;
        button_kinds[b] = c.kind;
        kind_count++;
    }
    // The buttons as wide as the widest kind name, so that no name under
    // its button is cut ("Horizontal bar", "Shaded surface").
    Dimension widest = 0;
    // Buttons and labels are still unmanaged here, so widths are read and set before the form lays
    // them out.
    for (int b = 0; b < kind_count; b++) {
        Dimension w = 0;
        XtVaGetValues(labels[b], XmNwidth, &w, nullptr);
        widest = std::max(widest, w);
    }
    for (int b = 0; b < kind_count; b++) {
        Dimension w = 0;
        XtVaGetValues(kind_buttons[b], XmNwidth, &w, nullptr);
        if (w < widest)
            XtVaSetValues(kind_buttons[b], XmNwidth, widest, nullptr);
    }
    // Managed all at once, after the widths are settled.
    if (kind_count > 0) {
        XtManageChildren(kind_buttons, static_cast<Cardinal>(kind_count));
        XtManageChildren(labels, static_cast<Cardinal>(kind_count));
    }
    AddItemHelpWindow(form);
    XtManageChild(form);
    XtManageChild(frame3);
}

// The series rows and the kind buttons inside the box.
void make_contents(DialogRecord *rec)
{
    Widget form1 = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    // Cleared before the rows bind again, so making the contents a second time does not leave
    // stale bindings; `current` is reset for the same reason.
    bindings.clear();
    current = -1;
    Widget frame2 = nullptr;
    make_series(form1, frame2);
    make_kinds(form1, frame2);
    XtManageChild(form1);
    finish_dialog(rec, 2, HELP_DIALOG, DL_NO_FORM);
}

// The box at once; its contents (over a thousand widgets and gadgets) when
// first filled or shown where start-up allows it.
int create(DialogRecord *rec, Widget parent)
{
    rec->widget = make_prompt_dialog(parent, "format", ID, 2, DL_MODELESS);
    // When dlmain_make_later does not take the job, the contents are made at once.
    if (!dlmain_make_later(rec, make_contents))
        make_contents(rec);
    return 1;
}

// The kind buttons: the format's kind pressed in.
void show_kind(GoFormat &f)
{
    // Every button whose kind matches goes in, but `current` is the first match; it is -1 when no
    // button has the format's kind.
    int pressed = -1;
    for (int b = 0; b < kind_count; b++) {
        const bool match = button_kinds[b] == f.graphtype;
        XtVaSetValues(kind_buttons[b], XmNshadowType, match ? XmSHADOW_IN : XmSHADOW_OUT, nullptr);
        if (match && pressed < 0)
            pressed = b;
    }
    current = pressed;
}

// With no button pressed, `graphtype` is left as it was.
void store_kind(GoFormat &f)
{
    if (current >= 0)
        f.graphtype = button_kinds[current];
}

int setval(DialogRecord *rec, void *value)
{
    // The contents are made first, so the bindings and buttons exist before values reach them.
    dlmain_make_now(rec);
    return fd_bound_setval(bindings, value, show_kind);
}
// Row 0 has no as-line toggle: its `asline` is left as it is.
int getval(DialogRecord *rec, void *value)
{
    dlmain_make_now(rec);
    return fd_bound_getval(bindings, value, store_kind);
}

}  // namespace

void dlgrph_initialise_grph_dialog(DialogRecord *rec)
{
    dlmain_std_record(rec, ID, create, setval, getval);
    rec->popdown = fd_popdown;
}

// What the dialog shows, made first if it is still owed.
static void made() { dlmain_make_now(&dlmain_dialogs[ID]); }
// Each accessor makes the contents first through the comma operator. A row outside 0 to
// DLGRPH_ROWS-1 falls back to row 0; a button outside the made ones gives nullptr or -1.
const DlgrphRow &dlgrph_row(int q) { return made(), rows[q >= 0 && q < DLGRPH_ROWS ? q : 0]; }
Widget dlgrph_kind_button(int b) { return made(), b >= 0 && b < kind_count ? kind_buttons[b] : nullptr; }
int dlgrph_kind_of_button(int b) { return made(), b >= 0 && b < kind_count ? button_kinds[b] : -1; }
int dlgrph_kind_count() { return made(), kind_count; }
int dlgrph_current_button() { return dlmain_make_now(&dlmain_dialogs[ID]), current; }
