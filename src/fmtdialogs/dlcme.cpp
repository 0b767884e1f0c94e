// Dialog 48: the colour-map editor.  The current colour map is shown as a
// palette of 8 rows of 16 cells on "cmapA"; the pointer selects one cell
// or a run, the sliders set one cell's colour, the four action buttons
// fill a run, and the pop-up menu cuts, copies, pastes and deletes runs.
// Every edit acts on the live map.  At popup the map is copied to a
// private temporary file, from which Reset restores it; popdown and the
// program's exit remove the file.
//
// The pointer bindings come from the resource file: the five actions
// registered here are "start_colour", "drag_colour", "end_colour",
// "adjust_colour" and "edit_colour".
//
// On a screen of fixed colours an edited cell gets a new read-only pixel
// rather than a changed one; whenever pixels change the palette is drawn
// again and the client's registered apply procedure is told, so that the
// display window draws its graphs again.
//
// At the first expose it opens its own X device and canvas of configured
// entry 0 on its drawing area and draws the palette through the graphics
// library's palette operations (src/pelx/gpalette). The outline of a run,
// the adjust rule, the selection label, the sensitivities and the temporary
// copy's file (O_EXCL, mode 0600, mkstemp when the name is taken) are pure
// functions. When an edit changes the pixels of the map's colours it draws
// the palette again and calls the apply procedure the Colourmap pane
// registered, which redraws the graphs.

#include "dlcme.h"

#include "dlkit.h"
#include "fdmsgs.h"
#include "fmtdialogs.h"
#include "gdriver.h"
#include "pelx.h"
#include "vxmsg.h"

#include <Xm/DrawingA.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/LabelG.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/Scale.h>
#include <Xm/SelectioB.h>
#include <Xm/SeparatoG.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int ID = DL_COLOUR_MAP_EDITOR;
constexpr int HELP_DIALOG = 520;
// The count of dialog buttons, given both to make_prompt_dialog and to finish_dialog.
constexpr int BUTTONS = 4;
// 128 cells on a 384 by 192 area, so each cell is 24 pixels square (384 / 16 and 192 / 8). SIDE is
// 24 - 1 and RIGHT_EDGE is 384 - 1.
constexpr int ROWS = 8, COLUMNS = 16;
constexpr long SIDE = 23;        // a cell's far side from its corner
constexpr long RIGHT_EDGE = 383;  // the palette's last column of pixels

// ---- module state ----------------------------------------------------------------

GDeviceRecord *cmap_device = nullptr;
GCanvasRecord *cmap_canvas = nullptr;
// Set on the first attempt, so a failed open is never tried again and later drawing does nothing.
bool device_tried = false;
// cursor_gc draws with xor, so drawing the same outline twice erases it. box_gc draws a plain
// white outline. fill_gc copies, and gets a cell's pixel as foreground before each fill.
GC cursor_gc = nullptr, box_gc = nullptr, fill_gc = nullptr;
// selecting is set while the pointer is making a selection, selected while a cell or run exists,
// and cursoron while the xor outline is on screen.
int selecting = 0, selected = 0, cursoron = 0;
// start_select is the anchor and end_select the moving end, so either may be the larger.
long start_select = 0, end_select = 0;
// The slider values, in the order red, green, blue, hue, saturation, value.
long r_val = 0, g_val = 0, b_val = 0, h_val = 0, s_val = 0, v_val = 0;
// Owned here and released only through free_clip. clipped is nonzero exactly when a clip is held.
GList *clipboard = nullptr;
int clipped = 0;
std::string cmap_temp_path;
CmeWidgets widgets{};

Display *dpy() { return XtDisplay(widgets.area); }
Window win() { return XtWindow(widgets.area); }

// ---- device, palette and outline ----------------------------------------------------

bool open_canvas()
{
    if (cmap_canvas)
        return true;
    // A window is needed, so nothing opens before the area is realized.
    if (device_tried || !widgets.area || !XtIsRealized(widgets.area))
        return false;
    device_tried = true;
    GDeviceEntry entry{};
    if (GGetDevice(0, &entry) != 0) {
        fputs("Error! DlCme. Failed to initialise device\n", stderr);
        return false;
    }
    GDeviceModes m = entry.modes;
    m.displayconn = dpy();
    m.window = win();
    m.iswindow = 1;
    cmap_device = GOpenDevice(entry.mask | 0xB000, &m, entry.tables);
    if (!cmap_device) {
        // A failed device open frees the entry; a failed canvas open closes the device and clears
        // it, leaving cmap_canvas null.
        gdev_GFreeDeviceEntry(&entry);
        fputs("Error! DlCme. Failed to initialise device\n", stderr);
        return false;
    }
    cmap_canvas = GOpenCanvas(cmap_device, 0, nullptr);
    if (!cmap_canvas) {
        fputs("Error! DlCme. Failed to open canvas in window\n", stderr);
        GCloseDevice(cmap_device);
        cmap_device = nullptr;
        return false;
    }
    // The palette is drawn as soon as the canvas opens, so the first expose shows it.
    gpalette_GDrawColourMapPalette(cmap_canvas, ROWS, COLUMNS);
    return true;
}

void make_gcs()
{
    // Made once, on the area's window. Every caller has already opened the canvas, so the window
    // exists.
    if (cursor_gc)
        return;
    XGCValues v{};
    v.function = GXxor;
    v.foreground = 128;
    cursor_gc = XCreateGC(dpy(), win(), GCFunction | GCForeground, &v);
    v.function = GXcopy;
    v.foreground = WhitePixelOfScreen(XtScreen(widgets.area));
    box_gc = XCreateGC(dpy(), win(), GCFunction | GCForeground, &v);
    fill_gc = XCreateGC(dpy(), win(), GCFunction, &v);
}

enum Pen { XOR, PLAIN };

// Looks up the boxes of cells a and b and draws the outline that dlcme_outline traces from their
// top-left corners. If either lookup fails, nothing is drawn.
void draw_outline(Pen pen, long a, long b)
{
    if (!open_canvas())
        return;
    make_gcs();
    GC gc = pen == XOR ? cursor_gc : box_gc;
    long ax1, ay1, ax2, ay2, bx1, by1, bx2, by2;
    if (gpalette_GColourMapCellBox(cmap_canvas, a, &ax1, &ay1, &ax2, &ay2) != 0 ||
        gpalette_GColourMapCellBox(cmap_canvas, b, &bx1, &by1, &bx2, &by2) != 0)
        return;
    std::vector<XPoint> p = dlcme_outline(a, {ax1, ay1}, b, {bx1, by1});
    XDrawLines(dpy(), win(), gc, p.data(), static_cast<int>(p.size()), CoordModeOrigin);
}

void draw_palette()
{
    if (!open_canvas())
        return;
    gpalette_GDrawColourMapPalette(cmap_canvas, ROWS, COLUMNS);
}

// The palette, then the selection's outline as it stands.
void redraw()
{
    if (!open_canvas())
        return;
    // Repainting the palette wipes any outline. It is drawn again in xor while cursoron is set, so
    // the next xor draw still erases it.
    draw_palette();
    if (selected)
        draw_outline(cursoron ? XOR : PLAIN, start_select, end_select);
}

// The pixels of the map's colours, to see whether an edit changed them.
std::vector<long> pixels()
{
    // Empty when there is no colour map, so two empty results count as unchanged.
    std::vector<long> out;
    GColourMap *m = gstyle_GGetColourMap(nullptr, 0);
    for (long i = 0; m && i < glist_GGetListLen(m->colours); i++)
        out.push_back(gcolour_GGetColour(m->colours, i)->pixel);
    return out;
}

// The client's apply procedure hears of changed pixels.
void tell_client()
{
    DialogRecord &rec = dlmain_dialogs[ID];
    // The apply procedure receives a local flag it may set; nothing here reads it afterwards.
    int done = 0;
    if (rec.client_apply)
        rec.client_apply(&rec, &done);
}

// Cells whose pixels changed are filled afresh (the whole palette when the
// xor outline is up, or the map's length changed); then the client hears.
void after_edit(const std::vector<long> &before)
{
    const std::vector<long> after = pixels();
    // An edit that leaves every pixel as it was draws nothing and does not tell the client.
    if (after == before)
        return;
    // Filling cells under an xor outline would disturb it, so that case repaints everything, as
    // does a change in the number of colours.
    if (cursoron || after.size() != before.size() || !open_canvas()) {
        redraw();
    } else {
        make_gcs();
        for (size_t i = 0; i < after.size(); i++) {
            long x1, y1, x2, y2;
            // A cell is filled only when its pixel changed and is not negative.
            if (after[i] == before[i] || after[i] < 0 ||
                gpalette_GColourMapCellBox(cmap_canvas, static_cast<long>(i), &x1, &y1, &x2, &y2) != 0)
                continue;
            XSetForeground(dpy(), fill_gc, static_cast<unsigned long>(after[i]));
            // Box corners are inclusive: a box from 0 to 23 fills 24 pixels.
            XFillRectangle(dpy(), win(), fill_gc, static_cast<int>(x1), static_cast<int>(y1),
                           static_cast<unsigned>(x2 - x1 + 1), static_cast<unsigned>(y2 - y1 + 1));
        }
        // The fills may cover the plain outline, so it is drawn again.
        if (selected)
            draw_outline(PLAIN, start_select, end_select);
    }
    tell_client();
}

// ---- selection ---------------------------------------------------------------------

void set_sliders()
{
    const long v[6] = {r_val, g_val, b_val, h_val, s_val, v_val};
    for (int i = 0; i < 6; i++)
        XmScaleSetValue(widgets.sliders[i], static_cast<int>(v[i]));
}

void set_menu_sensitivity()
{
    // Item order matches make_menu and menu_cb codes 16 to 19: cut, copy, paste, delete.
    const CmeSensitivity s = dlcme_sensitivity(selected, start_select, end_select, clipped);
    XtSetSensitive(widgets.items[0], s.cut_copy_delete);
    XtSetSensitive(widgets.items[1], s.cut_copy_delete);
    XtSetSensitive(widgets.items[2], s.paste);
    XtSetSensitive(widgets.items[3], s.cut_copy_delete);
}

void set_label()
{
    const DlXmString text(dlcme_selection_label(selected, start_select, end_select));
    XtVaSetValues(widgets.label, XmNlabelString, text.arg(), nullptr);
}

void read_cell()
{
    long rgb[3], hsv[3];
    // Reads the anchor cell only. On failure the sliders keep their values.
    if (gpalette_GColourMapGetPaletteEntry(cmap_canvas, start_select, rgb, hsv) != 0)
        return;
    r_val = rgb[0], g_val = rgb[1], b_val = rgb[2];
    h_val = hsv[0], s_val = hsv[1], v_val = hsv[2];
    set_sliders();
}

void set_selection(long s, long e)
{
    // Selecting the same ends again returns early, so the xor outline is not toggled off.
    if (selected && s == start_select && e == end_select)
        return;
    const bool was_selected = selected;
    const bool was_single = start_select == end_select;
    // The old xor outline is erased before the new one is drawn.
    if (cursoron)
        draw_outline(XOR, start_select, end_select);
    start_select = s;
    end_select = e;
    draw_outline(XOR, s, e);
    cursoron = 1;
    selected = 1;
    const bool single = s == e;
    // Sliders and action buttons change sensitivity only when the selection first appears, or
    // switches between a single cell and a run. For example, going from 5..5 to 5..9 turns the
    // sliders off and the actions on.
    if (!was_selected || was_single != single) {
        const CmeSensitivity sens = dlcme_sensitivity(true, s, e, clipped);
        for (int i = 0; i < 6; i++) {
            XtSetSensitive(widgets.sliders[i], sens.sliders);
            XtSetSensitive(widgets.slider_labels[i], sens.sliders);
        }
        for (Widget w : widgets.actions)
            XtSetSensitive(w, sens.actions);
    }
    set_label();
    if (single)
        read_cell();
    // Menu sensitivity is set here only for a new selection; menu_cb updates it after each edit.
    if (!was_selected)
        set_menu_sensitivity();
}

bool cell_at(XEvent *event, long *cell)
{
    // Only button and motion events carry pointer coordinates; any other event finds no cell.
    if (!open_canvas() || !event || (event->type != ButtonPress && event->type != ButtonRelease &&
                                      event->type != MotionNotify))
        return false;
    const int x = event->type == MotionNotify ? event->xmotion.x : event->xbutton.x;
    const int y = event->type == MotionNotify ? event->xmotion.y : event->xbutton.y;
    return gpalette_GColourMapGetCell(cmap_canvas, x, y, cell) == 0;
}

// ---- actions ----------------------------------------------------------------------------

void start_colour(Widget, XEvent *event, String *, Cardinal *)
{
    long c;
    // A second press while selecting is ignored.
    if (selecting || !cell_at(event, &c))
        return;
    if (selected) {
        // The palette drawn over the outline erases it; the new one is
        // drawn afresh even when the ends stay.
        draw_palette();
        cursoron = 0;
        selected = 0;
    }
    selecting = 1;
    set_selection(c, c);
}

void drag_colour(Widget, XEvent *event, String *, Cardinal *)
{
    long c;
    // The anchor stays and the end follows the pointer.
    if (selecting && cell_at(event, &c))
        set_selection(start_select, c);
}

void end_colour(Widget, XEvent *event, String *, Cardinal *)
{
    long c;
    if (!selecting || !cell_at(event, &c))
        return;
    set_selection(start_select, c);
    selecting = 0;
    // The xor outline is erased and replaced by the plain one, which later xor draws do not touch.
    if (cursoron)
        draw_outline(XOR, start_select, end_select);
    cursoron = 0;
    draw_outline(PLAIN, start_select, end_select);
}

void adjust_colour(Widget, XEvent *event, String *, Cardinal *)
{
    long c;
    // Extends an existing selection. The palette repaint wipes the old outline, and clearing
    // selected lets set_selection draw afresh. Setting selecting lets later drags and the release
    // carry on from the new ends.
    if (selecting || !selected || !cell_at(event, &c))
        return;
    draw_palette();
    cursoron = 0;
    selected = 0;
    selecting = 1;
    const auto [s, e] = dlcme_adjust(start_select, end_select, c);
    set_selection(s, e);
}

void edit_colour(Widget, XEvent *event, String *, Cardinal *)
{
    // XmMenuPosition takes a button event, so only a press posts the menu.
    if (!widgets.menu || !event || event->type != ButtonPress)
        return;
    XmMenuPosition(widgets.menu, &event->xbutton);
    XtManageChild(widgets.menu);
}

// ---- callbacks --------------------------------------------------------------------------

void expose_cb(Widget, XtPointer, XtPointer call)
{
    auto *cb = static_cast<XmDrawingAreaCallbackStruct *>(call);
    // Only the last expose of a series (count 0), or any other call, redraws.
    if (cb && cb->event && cb->event->type == Expose && cb->event->xexpose.count > 0)
        return;
    redraw();
}

void slider_cb(Widget, XtPointer client, XtPointer call)
{
    // Codes 3 to 8 come from make_slider: 3 to 5 are red, green and blue, and 6 to 8 are hue,
    // saturation and value, so code - 3 picks the field.
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(client));
    const long value = static_cast<XmScaleCallbackStruct *>(call)->value;
    if (!cmap_canvas || !selected)
        return;
    const std::vector<long> before = pixels();
    long *field[6] = {&r_val, &g_val, &b_val, &h_val, &s_val, &v_val};
    *field[code - 3] = value;
    // An RGB edit sets the entry in mode 0 and takes back the HSV values; an HSV edit uses mode 1
    // and takes back RGB. On failure the other triple keeps its old values.
    if (code <= 5) {
        const long in[3] = {r_val, g_val, b_val};
        long out[3];
        // The edit goes to the anchor cell; the sliders are only sensitive when one cell is
        // selected.
        if (gpalette_GColourMapSetPaletteEntry(cmap_canvas, start_select, 0, in, out) == 0)
            h_val = out[0], s_val = out[1], v_val = out[2];
    } else {
        const long in[3] = {h_val, s_val, v_val};
        long out[3];
        if (gpalette_GColourMapSetPaletteEntry(cmap_canvas, start_select, 1, in, out) == 0)
            r_val = out[0], g_val = out[1], b_val = out[2];
    }
    set_sliders();
    after_edit(before);
}

void action_cb(Widget, XtPointer client, XtPointer)
{
    // Codes 9 to 12 map, through code - 9, to a function and flag for the library. For example,
    // code 11 gives (1, 0).
    static constexpr std::array<std::pair<int, int>, 4> functions = {{{0, 1}, {0, 0}, {1, 0}, {2, 0}}};
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(client));
    if (!cmap_canvas || !selected || code < 9 || code > 12)
        return;
    const std::vector<long> before = pixels();
    const auto [function, flag] = functions[static_cast<size_t>(code - 9)];
    gpalette_GApplyColourMapFunction(cmap_canvas, function, start_select, end_select, flag);
    after_edit(before);
}

void free_clip()
{
    if (clipboard)
        gpalette_GColourMapFreeClip(cmap_canvas, clipboard);
    clipboard = nullptr;
    clipped = 0;
}

void menu_cb(Widget, XtPointer client, XtPointer)
{
    const int code = static_cast<int>(reinterpret_cast<intptr_t>(client));
    if (!cmap_canvas || !selected)
        return;
    const std::vector<long> before = pixels();
    // The codes are 16 cut, 17 copy, 18 paste and 19 delete. Delete cuts and frees at once, after
    // dropping any held clip. Paste keeps the clip, so it can be pasted again.
    switch (code) {
    case 16:
        free_clip();
        clipboard = gpalette_GColourMapCut(cmap_canvas, start_select, end_select);
        clipped = clipboard != nullptr;
        break;
    case 17:
        free_clip();
        clipboard = gpalette_GColourMapCopy(cmap_canvas, start_select, end_select);
        clipped = clipboard != nullptr;
        break;
    case 18:
        if (clipboard)
            gpalette_GColourMapPaste(cmap_canvas, start_select, clipboard);
        break;
    case 19:
        free_clip();
        if (GList *cut = gpalette_GColourMapCut(cmap_canvas, start_select, end_select))
            gpalette_GColourMapFreeClip(cmap_canvas, cut);
        break;
    default: return;
    }
    set_menu_sensitivity();
    after_edit(before);
}

void remove_copy()
{
    if (!cmap_temp_path.empty())
        unlink(cmap_temp_path.c_str());
    // Cleared even when nothing was unlinked, so the name is never reused.
    cmap_temp_path.clear();
}

void reset_cb(Widget w, XtPointer client, XtPointer call)
{
    if (!cmap_temp_path.empty() && cmap_device) {
        // The path splits at its last '/': "/tmp/cmap123" gives "/tmp" and "cmap123". If the read
        // fails, only the standard reset runs.
        const std::string dir = cmap_temp_path.substr(0, cmap_temp_path.rfind('/'));
        const std::string name = cmap_temp_path.substr(cmap_temp_path.rfind('/') + 1);
        if (gcolmap_GReadColourMapFile(cmap_device, dir.c_str(), name.c_str()) == 0) {
            redraw();
            if (selected && start_select == end_select)
                read_cell();
            tell_client();
        }
    }
    dlmain_std_reset_cb(w, client, call);
}

// ---- construction --------------------------------------------------------------------

Widget make_slider(Widget form, Widget above, const char *scale_name, const char *label_name, int message,
                   int maximum, int code, bool gadget_label, Widget *label_out)
{
    // The label sits at the left with a fixed width of 90, and the scale to its right below the
    // widget above; the label's top follows the scale's top plus 12. Both start insensitive until
    // set_selection enables them.
    const DlXmString text(ID, message);
    Widget label = XtVaCreateManagedWidget(label_name, gadget_label ? xmLabelGadgetClass : xmLabelWidgetClass, form,
                                           XmNlabelString, text.arg(), XmNwidth, 90, XmNrecomputeSize, False,
                                           XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    Widget scale = XtVaCreateManagedWidget(scale_name, xmScaleWidgetClass, form, XmNorientation, XmHORIZONTAL,
                                           XmNshowValue, True, XmNminimum, 0, XmNmaximum, maximum,
                                           XmNprocessingDirection, XmMAX_ON_RIGHT, XmNsensitive, False, nullptr);
    dl_attach_top(scale, above, 4);
    dl_attach_left(scale, label, 4);
    dl_attach_right(scale);
    dl_attach_left(label);
    XtVaSetValues(label, XmNtopAttachment, XmATTACH_OPPOSITE_WIDGET, XmNtopWidget, scale, XmNtopOffset, 12,
                  nullptr);
    XtSetSensitive(label, False);
    *label_out = label;
    const auto c = reinterpret_cast<XtPointer>(static_cast<intptr_t>(code));
    // Both the drag and the value-changed callbacks edit the cell, so the colour follows the
    // slider while it is dragged.
    XtAddCallback(scale, XmNdragCallback, slider_cb, c);
    XtAddCallback(scale, XmNvalueChangedCallback, slider_cb, c);
    return scale;
}

void make_menu()
{
    Arg a[1];
    XtSetArg(a[0], XmNwhichButton, 3);
    // Button 3 posts the menu.
    widgets.menu = XmCreatePopupMenu(widgets.area, const_cast<char *>("cmePopup"), a, 1);
    // The "edit_colour" action posts the menu.
    XtVaSetValues(widgets.menu, XmNpopupEnabled, XmPOPUP_DISABLED, nullptr);
    // Messages 16 to 19 double as the callback codes. A separator goes before the fourth item.
    for (int i = 0; i < 4; i++) {
        if (i == 3)
            XtVaCreateManagedWidget("menuSep", xmSeparatorGadgetClass, widgets.menu, nullptr);
        const DlXmString text(ID, 16 + i);
        widgets.items[i] = XtVaCreateManagedWidget("cmeMItem", xmPushButtonGadgetClass, widgets.menu,
                                                   XmNlabelString, text.arg(), XmNfontList, dlmain_button_font,
                                                   nullptr);
        XtAddCallback(widgets.items[i], XmNactivateCallback, menu_cb,
                      reinterpret_cast<XtPointer>(static_cast<intptr_t>(16 + i)));
    }
}

Widget make_actions(Widget form, Widget above)
{
    Widget sep = XtVaCreateManagedWidget("sepBut", xmSeparatorGadgetClass, form, nullptr);
    dl_attach_top(sep, above, 6);
    dl_attach_left(sep);
    dl_attach_right(sep);
    Widget left = nullptr;
    // Four buttons in a row under the separator, each to the right of the one before. Messages and
    // codes run from 9 to 12, and the buttons start insensitive until a run is selected.
    for (int i = 0; i < 4; i++) {
        const DlXmString text(ID, 9 + i);
        Widget b = XtVaCreateManagedWidget(dlmain_widget_name("action%dB", i + 1), xmPushButtonGadgetClass, form,
                                           XmNlabelString, text.arg(), XmNfontList, dlmain_button_font,
                                           XmNsensitive, False, nullptr);
        dl_attach_top(b, sep, 6);
        dl_attach_left(b, left, left ? 6 : 0);
        XtAddCallback(b, XmNactivateCallback, action_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(9 + i)));
        widgets.actions[i] = b;
        left = b;
    }
    return sep;
}

int create(DialogRecord *rec, Widget parent)
{
    static XtActionsRec actions[] = {
        {const_cast<char *>("adjust_colour"), adjust_colour}, {const_cast<char *>("drag_colour"), drag_colour},
        {const_cast<char *>("start_colour"), start_colour},   {const_cast<char *>("end_colour"), end_colour},
        {const_cast<char *>("edit_colour"), edit_colour},
    };
    // Registered in the application context, so that translations in the resource file can name
    // the five actions.
    XtAppAddActions(XtWidgetToApplicationContext(parent), actions, XtNumber(actions));

    rec->widget = make_prompt_dialog(parent, "cme", ID, BUTTONS, DL_MODELESS);
    Widget form = XtVaCreateWidget("form1", xmFormWidgetClass, rec->widget, nullptr);
    const DlXmString title(ID, 2);
    Widget label = XtVaCreateManagedWidget("cmapL", xmLabelGadgetClass, form, XmNlabelString, title.arg(), nullptr);
    dl_attach_top(label);
    dl_attach_left(label);
    Widget frame = XtVaCreateManagedWidget("frame1", xmFrameWidgetClass, form, nullptr);
    dl_attach_top(frame, label, 2);
    dl_attach_left(frame);
    widgets.area = XtVaCreateManagedWidget("cmapA", xmDrawingAreaWidgetClass, frame, XmNwidth, 384, XmNheight, 192,
                                           XmNresizePolicy, XmRESIZE_NONE, XmNmarginWidth, 0, XmNmarginHeight, 0,
                                           nullptr);
    XtAddCallback(widgets.area, XmNexposeCallback, expose_cb, nullptr);
    const DlXmString none(ID, 13);
    widgets.label = XtVaCreateManagedWidget("selectL", xmLabelGadgetClass, form, XmNlabelString, none.arg(),
                                            XmNalignment, XmALIGNMENT_BEGINNING, nullptr);
    dl_attach_top(widgets.label, frame, 4);
    dl_attach_left(widgets.label);
    dl_attach_right(widgets.label);
    struct Slider {
        const char *scale, *label;
        int maximum;
        bool gadget;
    } const sliders[6] = {{"redSC", "redL", 255, false},          {"greenSC", "greenL", 255, false},
                          {"blueSC", "blueL", 255, false},         {"hueSC", "hueL", 359, true},
                          {"saturationSC", "saturationL", 100, true}, {"valueSC", "valueL", 100, true}};
    Widget above = widgets.label;
    for (int i = 0; i < 6; i++)
        above = widgets.sliders[i] = make_slider(form, above, sliders[i].scale, sliders[i].label, 3 + i,
                                                 sliders[i].maximum, 3 + i, sliders[i].gadget,
                                                 &widgets.slider_labels[i]);
    make_actions(form, above);
    XtManageChild(form);
    finish_dialog(rec, BUTTONS, HELP_DIALOG, DL_NO_FORM);
    // Reset reads the copy back before the standard reset.
    XtRemoveCallback(rec->widget, XmNapplyCallback, dlmain_std_reset_cb, rec);
    XtAddCallback(rec->widget, XmNapplyCallback, reset_cb, rec);
    make_menu();
    // Nothing is selected yet, so cut, copy, delete and paste all start insensitive.
    set_menu_sensitivity();
    return 1;
}

// Does nothing; it serves as both setval and getval, because the editor works on the live map.
int setval(DialogRecord *, void *) { return 1; }

int popup(DialogRecord *rec, int x, int y, int position_mode, int title_mode)
{
    const int r = dlmain_std_popup_dialog(rec, x, y, position_mode, title_mode);
    // Any earlier copy is removed first. If writing the new copy fails, it is removed too, and
    // Reset then skips the file read.
    remove_copy();
    cmap_temp_path = dlcme_make_temp(dlcme_temp_dir(getenv("TMPDIR")), getpid());
    if (!cmap_temp_path.empty() && gcolmap_GWriteColourMapFile(cmap_temp_path.c_str()) != 0)
        remove_copy();
    return r;
}

int popdown(DialogRecord *rec)
{
    const int r = dlmain_std_popdown_dialog(rec);
    // The copy exists only while the dialog is up.
    remove_copy();
    return r;
}

void remove_copy_at_exit() { remove_copy(); }

}  // namespace

// ---- the pieces without a display ---------------------------------------------------------

std::vector<XPoint> dlcme_outline(long a, CmeCorner corner_a, long b, CmeCorner corner_b)
{
    // Orders the ends so that a is the lower cell. On one row the outline is a rectangle from a's
    // left to b's right. Otherwise it is a nine-point path, taking b's row as the lower one. For
    // example, a at (24, 0) and b at (48, 24) give (24,0) (383,0) (383,24) (71,24) (71,47) (0,47)
    // (0,23) (24,23) (24,0).
    if (a > b) {
        std::swap(a, b);
        std::swap(corner_a, corner_b);
    }
    // Coordinates are narrowed to the short fields of XPoint.
    auto pt = [](long x, long y) { return XPoint{static_cast<short>(x), static_cast<short>(y)}; };
    const long ax = corner_a.x, ay = corner_a.y, bx = corner_b.x, by = corner_b.y;
    if (ay == by)
        return {pt(ax, ay), pt(bx + SIDE, ay), pt(bx + SIDE, ay + SIDE), pt(ax, ay + SIDE), pt(ax, ay)};
    return {pt(ax, ay),        pt(RIGHT_EDGE, ay), pt(RIGHT_EDGE, by),  pt(bx + SIDE, by), pt(bx + SIDE, by + SIDE),
            pt(0, by + SIDE),  pt(0, ay + SIDE),  pt(ax, ay + SIDE),   pt(ax, ay)};
}

std::pair<long, long> dlcme_adjust(long start, long end, long c)
{
    // The end nearer the clicked cell moves. For a run from 10 to 20, half is 5. A click at 12 is
    // 2 from the start, less than 5, so the result is (20, 12). A click at 18 is 8 away, so the
    // result is (10, 18).
    const long half = (end - start) / 2;
    if (std::labs(half) > std::labs(c - start))
        return {end, c};
    return {start, c};
}

std::string dlcme_selection_label(bool is_selected, long start, long end)
{
    if (!is_selected)
        return dl_text(ID, CME_NONE.number);
    if (start == end)
        return vx_msgf(dlmain_catd, CME_CELL, static_cast<int>(start));
    // Reports the lower cell first, whichever end is the anchor.
    return vx_msgf(dlmain_catd, CME_RUN, static_cast<int>(std::min(start, end)), static_cast<int>(std::max(start, end)));
}

CmeSensitivity dlcme_sensitivity(bool is_selected, long start, long end, bool has_clip)
{
    // Sliders need a single cell, the action buttons need a run, cut, copy and delete need any
    // selection, and paste needs a held clip.
    return {is_selected && start == end, is_selected && start != end, is_selected, has_clip};
}

// An unset or empty TMPDIR gives "/tmp".
std::string dlcme_temp_dir(const char *tmpdir) { return tmpdir && *tmpdir ? tmpdir : "/tmp"; }

std::string dlcme_make_temp(const std::string &dir, pid_t pid)
{
    std::string path = dir + "/cmap" + std::to_string(pid);
    // O_EXCL and O_NOFOLLOW refuse an existing file or link at the name. Only then is a mkstemp
    // suffix tried, for example on "/tmp/cmap123.XXXXXX".
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) {
        path += ".XXXXXX";
        fd = mkstemp(path.data());
    }
    // Any other failure, or a failed mkstemp, gives an empty path. On success the file is closed
    // and only its name is kept.
    if (fd < 0)
        return {};
    close(fd);
    return path;
}

const std::string &dlcme_temp_path() { return cmap_temp_path; }
const CmeWidgets &dlcme_widgets()
{
    // Creates the dialog if it has not been created yet, so the widgets exist.
    dlmain_make_now(&dlmain_dialogs[ID]);
    return widgets;
}
CmeSelection dlcme_selection() { return {selected != 0, selecting != 0, start_select, end_select, clipped != 0}; }
bool dlcme_has_canvas() { return cmap_canvas != nullptr; }

void dlcme_initialise_cme_dialog(DialogRecord *rec)
{
    // Uses the no-op setval for both value calls, and replaces popup and popdown so that the
    // temporary copy follows the dialog's lifetime.
    dlmain_std_record(rec, ID, create, setval, setval);
    rec->object_class = -1;
    rec->reference_mask = 0;
    rec->popup = popup;
    rec->popdown = popdown;
    static bool registered = false;
    // The exit hook is registered only once, however often the record is initialised.
    if (!registered) {
        registered = true;
        atexit(remove_copy_at_exit);
    }
}
