// The five palette boxes: pop-up grids of style pictures shared by every
// dialog with style buttons.  A box is shown at the button that opened it;
// a pick sets that button's picture and index and hides the box.

#include "dlbox.h"

#include "dlkit.h"
#include "fdkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "gopix.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/PushBG.h>

#include <cstdint>

// Asks the source for index 0, 1, 2 and so on, and places each picture by its position n in the
// plan rather than by its index: row n / 4, column n % 4. For example, the sixth cell (n = 5) goes
// to row 1, column 1. A -1 answer stops the plan before adding a cell. A wide answer is added and
// then stops the plan, so a wide button can only be last.
std::vector<DlboxCell> dlbox_plan(const std::function<long(int index, int *wide)> &source)
{
    std::vector<DlboxCell> cells;
    // The bound is on cells made, not on indices asked, so at most DLBOX_MAX_BUTTONS cells result.
    for (int i = 0; static_cast<int>(cells.size()) < DLBOX_MAX_BUTTONS; i++) {
        int wide = 0;
        const long picture = source(i, &wide);
        if (picture == -1)
            break;
        const int n = static_cast<int>(cells.size());
        // A wide cell's client is -1, so picking it hands -1 to fd_style_set instead of its source
        // index.
        cells.push_back(DlboxCell{i, wide ? -1 : i, wide != 0, n / DLBOX_PER_ROW, n % DLBOX_PER_ROW, picture});
        if (wide)
            break;
    }
    return cells;
}

namespace {

// A box's resource name, its title message, and the style that a pick sets on the calling button.
struct BoxKind {
    const char *name;
    const VxMsg<> &title;
    FdStyle style;
};
// box_of and popup_box index this table by an FdStyle value, so each entry must sit at the
// position of the style it holds.
const BoxKind kinds[FD_STYLES] = {
    {"colourBox", FD_COLOUR_BOX_TITLE, FD_STYLE_COLOUR},
    {"lineBox", FD_LINE_BOX_TITLE, FD_STYLE_LINE},
    {"markerBox", FD_MARKER_BOX_TITLE, FD_STYLE_MARKER},
    {"hatchBox", FD_HATCH_BOX_TITLE, FD_STYLE_HATCH},
    {"fontBox", FD_FONT_BOX_TITLE, FD_STYLE_FONT},
};

// One box per kind, null until first shown. pick_cb finds a button's kind by searching this array
// for the button's parent.
Widget boxes[FD_STYLES] = {};
Widget box_parent = nullptr;  // where the boxes are made

// Only colours are asked for the wide variant (the 1). The other sources leave *wide at 0, and any
// style not listed takes fonts.
long source_picture(FdStyle style, int index, int *wide)
{
    switch (style) {
    case FD_STYLE_COLOUR: return gopix_go_pelx_colour(index, 1, wide);
    case FD_STYLE_LINE: return gopix_go_pelx_linestyle(index);
    case FD_STYLE_MARKER: return gopix_go_pelx_marker(index);
    case FD_STYLE_HATCH: return gopix_go_pelx_hatch(index);
    default: return gopix_go_pelx_font(index);
    }
}

// A pick: the box's caller takes the picture and the index.
void pick_cb(Widget w, XtPointer client, XtPointer)
{
    // Each button's parent is its box, because fill_box creates the buttons inside the form
    // dialog.
    Widget box = XtParent(w);
    int kind = 0;
    while (kind < FD_STYLES && boxes[kind] != box)
        kind++;
    // A box not in the array gets no pick and is not hidden.
    if (kind == FD_STYLES)
        return;
    // The cell's client index travelled through the pointer-sized callback argument; it is -1 for
    // the wide colour button.
    const int index = static_cast<int>(reinterpret_cast<intptr_t>(client));
    XtPointer caller = nullptr;
    // popup_box stored the button that opened the box here.
    XtVaGetValues(box, XmNuserData, &caller, nullptr);
    if (caller)
        fd_style_set(static_cast<Widget>(caller), kinds[kind].style, index);
    // The box hides after every pick, even when no caller was recorded.
    XtUnmanageChild(box);
}

void fill_box(Widget box, FdStyle style)
{
    const std::vector<DlboxCell> cells =
        dlbox_plan([style](int index, int *wide) { return source_picture(style, index, wide); });
    Screen *screen = XtScreen(box);
    const XtArgVal black = static_cast<XtArgVal>(BlackPixelOfScreen(screen));
    const XtArgVal white = static_cast<XtArgVal>(WhitePixelOfScreen(screen));
    std::vector<Widget> made;
    for (const DlboxCell &c : cells) {
        std::vector<Arg> args;
        auto set = [&](String resource, XtArgVal value) {
            Arg a;
            XtSetArg(a, resource, value);
            args.push_back(a);
        };
        // Attachments chain each button to the one made before it. The first button sits at the
        // form's corner. A column-0 button starts a new row under the previous button (the last of
        // the row above) and against the form's left side. Any other button shares the previous
        // button's top and sits to its right. For example, the fifth button goes under the fourth,
        // at the left.
        Widget previous = made.empty() ? nullptr : made.back();
        if (!previous) {
            set(XmNtopAttachment, XmATTACH_FORM);
            set(XmNleftAttachment, XmATTACH_FORM);
        } else if (c.column == 0) {
            set(XmNtopAttachment, XmATTACH_WIDGET);
            set(XmNtopWidget, reinterpret_cast<XtArgVal>(previous));
            set(XmNleftAttachment, XmATTACH_FORM);
        } else {
            set(XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET);
            set(XmNtopWidget, reinterpret_cast<XtArgVal>(previous));
            set(XmNleftAttachment, XmATTACH_WIDGET);
            set(XmNleftWidget, reinterpret_cast<XtArgVal>(previous));
        }
        set(XmNlabelType, XmPIXMAP);
        set(XmNlabelPixmap, static_cast<XtArgVal>(c.picture));
        set(XmNrecomputeSize, False);
        // The first column gets its own name, so resources can tell it apart.
        const char *name = c.column == 0 ? "style1B" : "styleB";
        Widget b;
        // Colour cells show their picture on black and fill white when armed. The wide button is
        // 168 wide, the span of four 42-wide cells, so it fills a whole row.
        if (style == FD_STYLE_COLOUR) {
            set(XmNwidth, c.wide ? 168 : 42);
            set(XmNheight, 20);
            set(XmNfillOnArm, True);
            set(XmNarmColor, white);
            set(XmNshadowThickness, 0);
            set(XmNbackground, black);
            b = XtCreateWidget(name, xmPushButtonWidgetClass, box, args.data(), static_cast<Cardinal>(args.size()));
        } else {
            set(XmNwidth, 48);
            set(XmNheight, 24);
            b = XtCreateWidget(name, xmPushButtonGadgetClass, box, args.data(), static_cast<Cardinal>(args.size()));
        }
        XtAddCallback(b, XmNactivateCallback, pick_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(c.client)));
        XmAddTabGroup(b);
        made.push_back(b);
    }
    // All buttons are managed in one call, after every attachment is set.
    if (!made.empty())
        XtManageChildren(made.data(), static_cast<Cardinal>(made.size()));
}

// The box of a kind, made (and filled) the first time it is asked for.
Widget box_of(int kind)
{
    if (kind < 0 || kind >= FD_STYLES)
        return nullptr;
    // Nothing is made until dlbox_create_graph_boxes has set a parent. Until then this returns
    // null, and popup_box does nothing.
    if (!boxes[kind] && box_parent) {
        DlXmString title(dl_text(kinds[kind].title.set - 2, kinds[kind].title.number));
        Arg args[2];
        XtSetArg(args[0], XmNdialogTitle, title.arg());
        // Default positioning is off, so the placement done in popup_box holds.
        XtSetArg(args[1], XmNdefaultPosition, False);
        boxes[kind] = XmCreateFormDialog(box_parent, const_cast<char *>(kinds[kind].name), args, 2);
        fill_box(boxes[kind], kinds[kind].style);
    }
    return boxes[kind];
}

void popup_box(int kind, Widget button)
{
    // A null button or a box that cannot be made shows nothing.
    Widget box = button ? box_of(kind) : nullptr;
    if (!box)
        return;
    // Records the opener, so that pick_cb delivers the pick to it.
    XtVaSetValues(box, XmNuserData, static_cast<XtPointer>(button), nullptr);
    // At the button, as near as the screen allows (a button near an edge
    // would leave part of the box off it).
    int x = 0, y = 0;
    dl_root_origin(button, x, y);
    dlmain_place_at(box, x, y);
    XtManageChild(box);
    Widget shell = XtParent(box);
    // A raise needs a window, which exists only once the shell is realized.
    if (shell && XtIsRealized(shell))
        XRaiseWindow(XtDisplay(shell), XtWindow(shell));
}

}  // namespace

// The boxes are made when first shown: here only their parent is kept.
Widget dlbox_create_graph_boxes(Widget parent)
{
    // XmCreateFormDialog puts each box in its own shell, so the shell is destroyed to remove the
    // whole box.
    for (Widget &box : boxes) {
        // Made again (a new graphics configuration): the old box goes.
        if (box)
            XtDestroyWidget(XtParent(box));
        box = nullptr;
    }
    box_parent = parent;
    return parent;
}

void dlbox_popup_colour_box(Widget button) { popup_box(FD_STYLE_COLOUR, button); }
void dlbox_popup_linestyle_box(Widget button) { popup_box(FD_STYLE_LINE, button); }
void dlbox_popup_marker_box(Widget button) { popup_box(FD_STYLE_MARKER, button); }
void dlbox_popup_hatch_box(Widget button) { popup_box(FD_STYLE_HATCH, button); }
void dlbox_popup_font_box(Widget button) { popup_box(FD_STYLE_FONT, button); }

// Boxes never made, and boxes already hidden, are skipped.
void dlbox_popdown_all_boxes()
{
    for (Widget box : boxes)
        if (box && XtIsManaged(box))
            XtUnmanageChild(box);
}

// Makes the box on first request, just as a popup would.
Widget dlbox_box(int kind) { return box_of(kind); }
