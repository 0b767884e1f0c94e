// The work area of the query window.

#include "wsmain.h"

#include "LiteClue.h"
#include "dlmain.h"
#include "obmain.h"
#include "vxadata.h"
#include "vxcat.h"
#include "vxhelp.h"
#include "vxmsg.h"
#include "vxutil.h"
#include "wsevent.h"
#include "wsmsgs.h"
#include "wstables.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <Xm/DrawingA.h>
#include <Xm/DrawnB.h>
#include <Xm/Form.h>
#include <Xm/Frame.h>
#include <Xm/Label.h>
#include <Xm/PushBG.h>
#include <Xm/RowColumn.h>
#include <Xm/ScrollBar.h>
#include <Xm/ScrolledW.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

// Builds and runs the query window's work area: two framed boxes of tool buttons, an optional user
// tool, a target icon, the Run and New gadgets, a trash can, a title, a type-ahead label and a
// scrolled drawing-area canvas. Every function shares one file-scope Main record, ws, which
// wsmain_workspace_init resets and fills, so it must run before the rest. The canvas only ever
// grows, capped at 32767 on each axis, and scrolling works by setting the scroll bars and calling
// their callbacks by hand. Run doubles as Stop: wsmain_ws_enable_stop swaps its label and first
// activate callback out and back, and stop_cb either runs the stop procedure or leaves it pending
// for wsmain_ws_set_stop_proc. Tool tips are only built when the pointer first enters a tool.
const WsTool query_tool_box[9] = {
    {"expressionTool", DL_EXPRESSION, 229, 1}, {"statisticsTool", DL_STATISTIC, 231, 3},
    {"sortTool", DL_SORT, 232, 6},             {"joinTool", DL_JOIN, 234, 4},
    {"transferTool", DL_TRANSFER, 237, 9},     {"conditionTool", DL_CONDITION, 230, 2},
    {"variableTool", DL_VARIABLE, 235, 7},     {"groupTool", DL_GROUP, 233, 5},
    {"editTool", DL_ROW_EDIT, 236, 8},
};
// Five build tools, so make_box gives this row column one row (numColumns 1), while the nine query
// tools get two. In both tables the first entry is the one whose bitmap failure ends the program
// in make_tool.
const WsTool build_tool_box[5] = {
    {"tableTool", DL_TABLE, 254, 11},   {"userTool", DL_USER, 257, 13},           {"indexTool", DL_INDEX, 256, 12},
    {"columnTool", DL_COLUMN, 255, 10}, {"privilegeTool", DL_PRIVILEGE, 258, 14},
};

namespace {

// The largest value a signed 16-bit X coordinate holds; wsmain_ws_resize_drawing_area clamps each
// axis to it.
constexpr int MAX_CANVAS = 32767;
// The tips' font set: a font of every charset the locale needs.
constexpr char TIP_FONTSET[] = "-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*";

// A tool waiting for the tips to be made, with its tip's text.
struct PendingTip {
    // The tool button that still needs its tip; it is removed from the list if destroyed first.
    Widget watched;
    std::string text;
};

// Everything the work area keeps, as the single instance ws; wsmain_workspace_init replaces it
// whole with a default Main.
struct Main {
    // The message catalogue from AppData, read by catalogue_text and vx_msgf.
    nl_catd catd = NL_NO_CATALOGUE;
    // The canvas size asked for so far; both values only increase, and 0 means nothing has been
    // set yet.
    int width = 0, height = 0;
    // trash_frame, not the trash label, is what drop tests hit, so the frame's border counts as
    // inside the can.
    Widget run = nullptr, newb = nullptr, target = nullptr, trash = nullptr, trash_frame = nullptr;
    Widget sw = nullptr, clip = nullptr, hbar = nullptr, vbar = nullptr;
    Widget canvas = nullptr, title = nullptr, search = nullptr, tips = nullptr;
    // The tips are made on tip_parent when the pointer first enters a tool.
    Widget tip_parent = nullptr;
    // Tools made before the tips exist, in creation order; make_tips empties it.
    std::vector<PendingTip> pending_tips;
    // Stop.
    int stop_enabled = 0, stop_pending = 0, stop_caught = 0;
    WsStopProc stop_proc = nullptr;
    // Run's label saved while Stop shows; ws owns it and frees it on replacement and on the next
    // init.
    XmString run_label = nullptr;
    XtCallbackProc run_proc = nullptr;
    XtPointer run_data = nullptr;
    // Run's sensitivity before Stop was shown, put back when Stop goes.
    Boolean run_sensitive = True;
    XmString stop_label = nullptr;
    // Targets.
    Pixmap targets[4] = {0, 0, 0, 0};
    // Starts at -1 so the first wsmain_ws_set_target_icon(0) is not skipped as a no-change call.
    int target_index = -1;
    // Type-ahead.
    char buffer[9] = "";
    // The text of the last search made with Return; it stays after the buffer is cleared, so an
    // empty Return searches again for the next match.
    char last_text[9] = "";
    // The index, among the displayed tables, of the last match; -1 makes the next search start at
    // the first table.
    int last_found = -1;
    // One shared buffer: each ws_message or ttip_message call overwrites the text the previous one
    // returned, so callers use the result before the next call.
    char message[128] = "";
    // The install directory; tool, target and drag cursor bitmaps are all found beneath it.
    std::string base;
} ws;

// Fetches the text for set and number and copies it into ws.message, bounded by that buffer's 128
// bytes; a text the catalogue does not give becomes the empty string.
const char *catalogue_text(int set, int number)
{
    const char *t = vx_msg_text(ws.catd, set, number, nullptr);
    safe_strcpy(ws.message, t ? t : "", sizeof ws.message);
    return ws.message;
}

// A null widget is ignored; the XmString is freed straight away because the Motif label keeps its
// own copy.
void set_label(Widget w, const char *text)
{
    if (!w)
        return;
    XmString s = XmStringCreateLocalized(const_cast<char *>(text));
    XtVaSetValues(w, XmNlabelString, s, nullptr);
    XmStringFree(s);
}

// ---- bitmaps ---------------------------------------------------------------------------

std::string bitmap_path(const char *file) { return ws.base + "/bitmaps/Vostrelane/" + file; }

// Reads an XBM file into a pixmap of the screen's default depth, coloured with w's foreground and
// background; any failure, including an empty name, yields XmUNSPECIFIED_PIXMAP. The hotspot is
// read but unused.
Pixmap load_bitmap(Widget w, const char *file)
{
    if (!file || !*file)
        return XmUNSPECIFIED_PIXMAP;
    // Absolute paths are used as given; anything else is looked up under base/bitmaps/Vostrelane.
    std::string path = file[0] == '/' ? std::string(file) : bitmap_path(file);
    unsigned width = 0, height = 0;
    unsigned char *data = nullptr;
    int hx, hy;
    if (XReadBitmapFileData(path.c_str(), &width, &height, &data, &hx, &hy) != BitmapSuccess)
        return XmUNSPECIFIED_PIXMAP;
    Pixel fg = 0, bg = 0;
    XtVaGetValues(w, XmNforeground, &fg, XmNbackground, &bg, nullptr);
    Display *d = XtDisplay(w);
    Screen *s = XtScreen(w);
    Pixmap p = XCreatePixmapFromBitmapData(d, RootWindowOfScreen(s), reinterpret_cast<char *>(data), width, height,
                                           fg, bg, static_cast<unsigned>(DefaultDepthOfScreen(s)));
    // The pixmap now holds the image, so the file data Xlib allocated is released.
    XFree(data);
    return p ? p : XmUNSPECIFIED_PIXMAP;
}

// The bitmap file a tool is drawn with, from the resource database under
// the tool's widget name ("*expressionTool.toolBitmap").
const char *tool_bitmap_name(Widget parent, const char *name)
{
    // Without a resource: the name before "Tool" with ".tool" ("expression.tool").
    static std::string fallback;
    // Static because the returned pointer must outlive the call; each call overwrites the previous
    // result. "expressionTool" becomes "expression.tool", but a bare "Tool" is kept whole
    // ("Tool.tool"), since only a longer name is trimmed.
    fallback = name;
    if (fallback.size() > 4 && fallback.compare(fallback.size() - 4, 4, "Tool") == 0)
        fallback.resize(fallback.size() - 4);
    fallback += ".tool";
    static String value;
    value = nullptr;
    static XtResource res[] = {{const_cast<char *>("toolBitmap"), const_cast<char *>("ToolBitmap"), XmRString,
                                sizeof(String), 0, XmRImmediate, nullptr}};
    // The lookup goes by the tool's name and the XmDrawnButton class under parent, so either
    // "*expressionTool.toolBitmap" or "*XmDrawnButton.ToolBitmap" can supply it; the default is
    // null, which selects the fallback.
    XtGetSubresources(parent, &value, const_cast<char *>(name), const_cast<char *>("XmDrawnButton"), res, 1,
                      nullptr, 0);
    return value ? value : fallback.c_str();
}

// ---- tool tips ----------------------------------------------------------------------------
//
// The tips' font set takes a font listing for each charset of the locale,
// so the tip widget is made when the pointer first enters a tool rather
// than at start-up; until then each tool waits in ws.pending_tips.

void first_enter(Widget w, XtPointer, XEvent *event, Boolean *continue_to_dispatch);

// Destroy callback: drops a tool that dies before the tips exist, so make_tips never registers a
// destroyed widget.
void forget_pending_tip(Widget w, XtPointer, XtPointer)
{
    std::erase_if(ws.pending_tips, [w](const PendingTip &p) { return p.watched == w; });
}

// The handler goes at the head of the tool's list so that first_enter sees the entry event before
// anything else does.
void watch_for_tip(Widget w, const char *text)
{
    ws.pending_tips.push_back({w, text});
    XtInsertEventHandler(w, EnterWindowMask, False, first_enter, nullptr, XtListHead);
    XtAddCallback(w, XtNdestroyCallback, forget_pending_tip, nullptr);
}

// Creates the tip shell on tip_parent, with the font set if one can be made and otherwise with the
// widget's default font, then hands every waiting tool its text and removes the hooks that waited
// for it.
void make_tips()
{
    // Made here rather than by the resource converter: a locale whose
    // charsets no installed font has (far-eastern ones under UTF-8)
    // then costs those characters, not a warning.
    char **missing = nullptr;
    int nmissing = 0;
    char *def = nullptr;
    XFontSet fs = XCreateFontSet(XtDisplay(ws.tip_parent), TIP_FONTSET, &missing, &nmissing, &def);
    // Only the list of missing charsets is freed; the default string belongs to the font set.
    if (missing)
        XFreeStringList(missing);
    if (fs)
        ws.tips = XtVaCreatePopupShell("tooltip_shell", xcgLiteClueWidgetClass, ws.tip_parent, XtNfontSet, fs, nullptr);
    else
        ws.tips = XtVaCreatePopupShell("tooltip_shell", xcgLiteClueWidgetClass, ws.tip_parent, nullptr);
    // Every tool in the order it was made, each with the text it was made with.
    for (const PendingTip &p : ws.pending_tips) {
        // The tool now has its tip, so neither the entry hook nor the destroy callback is needed
        // any more.
        XtRemoveEventHandler(p.watched, EnterWindowMask, False, first_enter, nullptr);
        XtRemoveCallback(p.watched, XtNdestroyCallback, forget_pending_tip, nullptr);
        XcgLiteClueAddWidget(ws.tips, p.watched, p.text.c_str(), 0, 0);
    }
    ws.pending_tips.clear();
}

// Runs ahead of the tool's other enter handlers and its translations.
void first_enter(Widget w, XtPointer, XEvent *event, Boolean *continue_to_dispatch)
{
    // A tool no longer waiting, or one entered after the tips exist, just loses the hook.
    bool pending = std::any_of(ws.pending_tips.begin(), ws.pending_tips.end(),
                               [w](const PendingTip &p) { return p.watched == w; });
    if (!pending || ws.tips) {
        XtRemoveEventHandler(w, EnterWindowMask, False, first_enter, nullptr);
        return;
    }
    make_tips();
    // The tip's own enter handler was not yet in place for this event:
    // the event is queued again whole and this copy goes no further, so
    // the tool and the tip each see the entry once.
    XPutBackEvent(XtDisplay(w), event);
    *continue_to_dispatch = False;
}

// Makes one tool button with its bitmap, an arm callback that begins a drag carrying the tool's
// dialog id as the closure, its help entry and, if tips are enabled, a waiting tip.
Widget make_tool(Widget parent, const WsTool &t, bool first)
{
    Widget b = XtVaCreateManagedWidget(t.name, xmDrawnButtonWidgetClass, parent, XmNshadowType, XmSHADOW_OUT,
                                       XmNpushButtonEnabled, True, XmNlabelType, XmPIXMAP, nullptr);
    Pixmap p = load_bitmap(b, tool_bitmap_name(parent, t.name));
    // Only a failure on the first tool of a box ends the program with WS_NO_BITMAPS; a later tool
    // is left without a picture.
    if (p == XmUNSPECIFIED_PIXMAP && first) {
        fputs(vx_msgf(ws.catd, WS_NO_BITMAPS).c_str(), stderr);
        exit(1);
    }
    if (p != XmUNSPECIFIED_PIXMAP)
        XtVaSetValues(b, XmNlabelPixmap, p, nullptr);
    XtAddCallback(b, XmNarmCallback, wsevent_ws_drag_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(t.dialog)));
    RegisterHelp(b, static_cast<Widget>(nullptr), t.help, 0);
    if (ws.tip_parent)
        watch_for_tip(b, ttip_message(t.tip));
    return b;
}

// Builds a titled frame holding a horizontal row column of count tools and returns the frame, with
// the row column passed back through rc_out; title is a number in message set 60.
Widget make_box(Widget form, const char *frame_name, const char *label_name, const char *rc_name, int title,
                const AppData *adata, const WsTool *tools, int count, Widget *rc_out)
{
    Widget frame = XtVaCreateManagedWidget(frame_name, xmFrameWidgetClass, form, nullptr);
    XmString s = XmStringCreateLocalized(const_cast<char *>(ws_message(title)));
    Widget label = XtVaCreateManagedWidget(label_name, xmLabelWidgetClass, frame, XmNchildType, XmFRAME_TITLE_CHILD,
                                           XmNlabelString, s, nullptr);
    XmStringFree(s);
    if (adata->titleFont)
        XtVaSetValues(label, XmNfontList, adata->titleFont, nullptr);
    Widget rc = XtVaCreateManagedWidget(rc_name, xmRowColumnWidgetClass, frame, XmNorientation, XmHORIZONTAL,
                                        XmNpacking, XmPACK_COLUMN, XmNnumColumns, count > 5 ? 2 : 1, nullptr);
    for (int i = 0; i < count; i++)
        make_tool(rc, tools[i], i == 0);
    *rc_out = rc;
    return frame;
}

// ---- Stop ---------------------------------------------------------------------------------------

void stop_cb(Widget w, XtPointer, XtPointer);

// Takes stop_cb off Run; stop_cb calls this itself, and enable_stop calls it only when stop_cb has
// not yet run.
void remove_stop_callback() { XtRemoveCallback(ws.run, XmNactivateCallback, stop_cb, nullptr); }

// Makes Run insensitive at once so a second press cannot arrive, takes itself off and marks the
// stop caught. With a stop procedure set it runs it now; otherwise it leaves the stop pending for
// wsmain_ws_set_stop_proc.
void stop_cb(Widget w, XtPointer, XtPointer)
{
    XtSetSensitive(w, False);
    remove_stop_callback();
    ws.stop_caught = 1;
    if (ws.stop_proc) {
        ws.stop_proc();
        ws.stop_pending = 0;
    } else {
        ws.stop_pending = 1;
    }
}

// A ConfigureNotify on the scrolled window grows the canvas to the clip window; a smaller window
// leaves the canvas as it is.
void resize_cb(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (event->type == ConfigureNotify)
        wsmain_ws_fit_drawing_area();
}

}  // namespace

const char *ws_message(int number) { return catalogue_text(60, number); }
const char *ttip_message(int number) { return catalogue_text(70, number); }

Widget wsmain_ws_canvas() { return ws.canvas; }
Widget wsmain_ws_run_button() { return ws.run; }

// Builds the whole work area under parent from AppData and returns its managed top frame; every
// other function here depends on the state it sets up.
Widget wsmain_workspace_init(Widget parent, const AppData *adata)
{
    // A new work area (tests build several) starts from nothing.
    if (ws.run_label)
        XmStringFree(ws.run_label);
    if (ws.stop_label)
        XmStringFree(ws.stop_label);
    ws = Main{};
    ws.catd = adata->catd;
    // A null install_dir in AppData falls back to vx_install_dir().
    ws.base = adata->install_dir ? adata->install_dir : vx_install_dir();
    // The drag cursor's bitmap files lie beside the tools'.
    wscurs_ws_init(XtDisplay(parent), ws.base.c_str());
    wsevent_ws_set_click_intervals(adata->singleClickInterval, adata->doubleClickInterval);
    wscurs_ws_set_warp_ability(adata->warpOnToolDrag);
    wsevent_ws_register_actions(XtWidgetToApplicationContext(parent));
    // With tips disabled tip_parent stays null, and make_tool then registers no tools for tips.
    if (!adata->disableTooltips)
        ws.tip_parent = parent;

    // Created unmanaged and managed only at the very end, after all of its children exist.
    Widget main_frame = XtVaCreateWidget("mainFrame", xmFrameWidgetClass, parent, nullptr);
    Widget form = XtVaCreateManagedWidget("mainForm", xmFormWidgetClass, main_frame, nullptr);

    Widget query_rc = nullptr, build_rc = nullptr;
    // Message 2 titles the query box; it is fixed to the form's top left corner.
    Widget qbox = make_box(form, "queryBoxF", "queryBoxL", "queryBoxRC", 2, adata, query_tool_box, 9, &query_rc);
    XtVaSetValues(qbox, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_FORM, nullptr);
    Widget left_of = qbox;
    // The user tool, when an icon and a command are both given.
    if (adata->userToolIcon && *adata->userToolIcon && adata->userToolCommand && *adata->userToolCommand) {
        Widget ut = XtVaCreateWidget("userDefinedTool", xmDrawnButtonWidgetClass, form, XmNshadowType, XmSHADOW_OUT,
                                     XmNpushButtonEnabled, True, XmNlabelType, XmPIXMAP, XmNuserData,
                                     adata->userToolCommand, nullptr);
        Pixel fg, bg;
        XtVaGetValues(ut, XmNforeground, &fg, XmNbackground, &bg, nullptr);
        Pixmap p = XmGetPixmap(XtScreen(ut), adata->userToolIcon, fg, bg);
        if (p != XmUNSPECIFIED_PIXMAP) {
            XtVaSetValues(ut, XmNlabelPixmap, p, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                          XmNleftWidget, qbox, nullptr);
            XtAddCallback(ut, XmNarmCallback, wsevent_ws_drag_cb, reinterpret_cast<XtPointer>(static_cast<intptr_t>(-1)));
            RegisterHelp(ut, static_cast<Widget>(nullptr), 239, 0);
            XtManageChild(ut);
            left_of = ut;
        } else {
            XtDestroyWidget(ut);
        }
    }

    // Target, Run and New stack downward in one column to the right of left_of, the user tool or
    // else the query box.
    ws.target = XtVaCreateWidget("targetIcon", xmLabelWidgetClass, form, XmNlabelType, XmPIXMAP, XmNtopAttachment,
                                 XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left_of, nullptr);
    // Run and New are gadgets: their input arrives in the form's window,
    // which long operations poll for a press of Stop.
    ws.run = XtVaCreateWidget("runBut", xmPushButtonGadgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                              XmNtopWidget, ws.target, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left_of,
                              nullptr);
    ws.newb = XtVaCreateWidget("newBut", xmPushButtonGadgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                               XmNtopWidget, ws.run, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, left_of,
                               nullptr);
    if (adata->buttonFont) {
        XtVaSetValues(ws.run, XmNfontList, adata->buttonFont, nullptr);
        XtVaSetValues(ws.newb, XmNfontList, adata->buttonFont, nullptr);
    }
    set_label(ws.run, ws_message(5));
    set_label(ws.newb, ws_message(6));
    // The three are managed together with a single call.
    Widget managed[] = {ws.target, ws.run, ws.newb};
    XtManageChildren(managed, 3);
    // Tab traversal follows the order of these calls: New, Run, the query tools, then the build
    // tools, the scroll bars and the canvas.
    XmAddTabGroup(ws.newb);
    XmAddTabGroup(ws.run);
    XmAddTabGroup(query_rc);
    RegisterHelp(ws.newb, ws.run, ws.target, static_cast<Widget>(nullptr), 206, 207, 208, 0);
    // Made once here and reused each time enable_stop shows Stop on Run.
    ws.stop_label = XmStringCreateLocalized(const_cast<char *>(ws_message(4)));

    Widget bbox = make_box(form, "buildBoxF", "buildBoxL", "buildBoxRC", 3, adata, build_tool_box, 5, &build_rc);
    // The build box sits to the right of Run's column, and the trash can fills the remaining width
    // up to the form's right edge.
    XtVaSetValues(bbox, XmNtopAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET, XmNleftWidget, ws.run,
                  nullptr);
    XmAddTabGroup(build_rc);

    ws.trash_frame = XtVaCreateManagedWidget("trashCanF", xmFrameWidgetClass, form, XmNtopAttachment, XmATTACH_FORM,
                                             XmNrightAttachment, XmATTACH_FORM, XmNleftAttachment, XmATTACH_WIDGET,
                                             XmNleftWidget, bbox, nullptr);
    ws.trash = XtVaCreateManagedWidget("trashCan", xmLabelWidgetClass, ws.trash_frame, nullptr);
    set_label(ws.trash, ws_message(7));
    RegisterHelp(ws.trash, static_cast<Widget>(nullptr), 205, 0);

    ws.title = XtVaCreateManagedWidget("workspaceT", xmLabelWidgetClass, form, XmNtopAttachment, XmATTACH_WIDGET,
                                       XmNtopWidget, qbox, XmNleftAttachment, XmATTACH_FORM, nullptr);
    if (adata->titleFont)
        XtVaSetValues(ws.title, XmNfontList, adata->titleFont, nullptr);
    // The label is sized to nine wide characters and then frozen by recomputeSize False before it
    // is emptied, so it stays wide enough for the 8-byte type-ahead buffer.
    XmString wide = XmStringCreateLocalized(const_cast<char *>("MMMMMMMMM"));
    ws.search = XtVaCreateManagedWidget("searchTabL", xmLabelWidgetClass, form, XmNlabelString, wide,
                                        XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, qbox, XmNrightAttachment,
                                        XmATTACH_FORM, nullptr);
    XmStringFree(wide);
    if (adata->labelFont)
        XtVaSetValues(ws.search, XmNfontList, adata->labelFont, nullptr);
    XtVaSetValues(ws.search, XmNrecomputeSize, False, nullptr);
    set_label(ws.search, "");

    ws.sw = XtVaCreateManagedWidget("workspaceSW", xmScrolledWindowWidgetClass, form, XmNscrollingPolicy,
                                    XmAUTOMATIC, XmNtopAttachment, XmATTACH_WIDGET, XmNtopWidget, ws.title,
                                    XmNleftAttachment, XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM,
                                    XmNbottomAttachment, XmATTACH_FORM, nullptr);
    // The handler keeps the canvas at least as large as the clip window.
    XtAddEventHandler(ws.sw, StructureNotifyMask, False, resize_cb, nullptr);
    // The clip window and scroll bars are kept for hit tests, the visible box and
    // wsmain_ws_position_at; either bar may be null.
    XtVaGetValues(ws.sw, XmNclipWindow, &ws.clip, XmNhorizontalScrollBar, &ws.hbar, XmNverticalScrollBar, &ws.vbar,
                  nullptr);
    if (ws.hbar)
        XmAddTabGroup(ws.hbar);
    if (ws.vbar)
        XmAddTabGroup(ws.vbar);

    // Starts at 1x1 with ws.width and ws.height at 0, so the first fit grows it to the clip
    // window's size; XmRESIZE_NONE leaves its size to this code.
    ws.canvas = XtVaCreateManagedWidget("workspace", xmDrawingAreaWidgetClass, ws.sw, XmNresizePolicy, XmRESIZE_NONE,
                                        XmNwidth, 1, XmNheight, 1, nullptr);
    ws.width = ws.height = 0;
    XtAddEventHandler(ws.canvas, KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask, False,
                      wsevent_ws_input_cb, nullptr);
    XtAddEventHandler(ws.canvas, ExposureMask, False, wsevent_ws_expose_cb, nullptr);
    // The canvas takes the keyboard focus (type-ahead) as a tab group of its own.
    XtVaSetValues(ws.canvas, XmNtraversalOn, True, nullptr);
    XmAddTabGroup(ws.canvas);
    RegisterHelp(ws.canvas, static_cast<Widget>(nullptr), 204, 0);

    // A missing file leaves XmUNSPECIFIED_PIXMAP in that slot, which wsmain_ws_set_target_icon
    // skips. Index 0 is "term.target", which is shown first.
    static const char *target_files[4] = {"term.target", "graph.target", "table.target", "pipe.target"};
    for (int i = 0; i < 4; i++)
        ws.targets[i] = load_bitmap(ws.target, target_files[i]);
    ws.target_index = -1;
    wsmain_ws_set_target_icon(0);
    XtManageChild(main_frame);
    return main_frame;
}

// ---- canvas size -------------------------------------------------------------------------------

void wsmain_ws_get_drawing_area_size(int *width, int *height)
{
    *width = ws.width;
    *height = ws.height;
}

// A 0 keeps that axis's current size. The canvas only grows: with the width at 800, a call of
// (600, 40000) leaves the width at 800 and clamps the height to 32767.
void wsmain_ws_resize_drawing_area(int width, int height)
{
    int w = width == 0 ? ws.width : width, h = height == 0 ? ws.height : height;
    if (w > MAX_CANVAS) {
        // The warning is printed only while that axis is below the cap, so it appears once rather
        // than on every call.
        if (ws.width != MAX_CANVAS)
            fputs(vx_msgf(ws.catd, WS_CLIPPED_WIDTH).c_str(), stderr);
        w = MAX_CANVAS;
    }
    if (h > MAX_CANVAS) {
        if (ws.height != MAX_CANVAS)
            fputs(vx_msgf(ws.catd, WS_CLIPPED_HEIGHT).c_str(), stderr);
        h = MAX_CANVAS;
    }
    bool changed = false;
    if (w > ws.width) {
        ws.width = w;
        changed = true;
    }
    if (h > ws.height) {
        ws.height = h;
        changed = true;
    }
    // Each side is set to at least 1, since an Xt widget may not be 0 wide or high.
    if (changed && ws.canvas)
        XtVaSetValues(ws.canvas, XmNwidth, static_cast<Dimension>(std::max(1, ws.width)), XmNheight,
                      static_cast<Dimension>(std::max(1, ws.height)), nullptr);
}

// Grows the canvas to the clip window's current size; before init, with no clip window, it does
// nothing.
void wsmain_ws_fit_drawing_area()
{
    if (!ws.clip)
        return;
    Dimension w = 0, h = 0;
    XtVaGetValues(ws.clip, XmNwidth, &w, XmNheight, &h, nullptr);
    wsmain_ws_resize_drawing_area(w, h);
}

// A zero width and height clear the whole window; no Expose events are generated.
void wsmain_ws_clear()
{
    if (ws.canvas && XtIsRealized(ws.canvas))
        XClearArea(XtDisplay(ws.canvas), XtWindow(ws.canvas), 0, 0, 0, 0, False);
}

// When scrolled the canvas sits at a negative position inside the clip window, and the box is that
// position negated with the clip's size. A canvas at (-120, -300) in a 500x400 clip gives a box
// starting at (120, 300), 500 by 400. Without widgets it is the whole canvas.
ObBox wsmain_ws_visible_box()
{
    if (!ws.canvas || !ws.clip)
        return {0, 0, ws.width, ws.height};
    Position cx = 0, cy = 0;
    XtVaGetValues(ws.canvas, XmNx, &cx, XmNy, &cy, nullptr);
    Dimension w = 0, h = 0;
    XtVaGetValues(ws.clip, XmNwidth, &w, XmNheight, &h, nullptr);
    return {-cx, -cy, w, h};
}

// Clears from y down to the bottom of the visible part with exposures on, so the expose handler
// redraws it; a y below the view does nothing.
void wsmain_ws_refresh_from(int y)
{
    if (!ws.canvas || !XtIsRealized(ws.canvas))
        return;
    ObBox v = wsmain_ws_visible_box();
    const int top = std::max(y, v.y);
    const int bottom = v.y + v.height;
    if (bottom <= top || v.width <= 0)
        return;
    XClearArea(XtDisplay(ws.canvas), XtWindow(ws.canvas), v.x, top, static_cast<unsigned>(v.width),
               static_cast<unsigned>(bottom - top), True);
}

// Clamps value to 0..maximum-sliderSize (maximum 1000, slider 200, value 900 gives 800), sets it,
// then calls the increment or decrement callbacks itself, because setting XmNvalue calls none and
// the scrolled window would not move.
static void position_bar(Widget bar, int value)
{
    if (!bar)
        return;
    int cur = 0, max = 0, slider = 0;
    XtVaGetValues(bar, XmNvalue, &cur, XmNmaximum, &max, XmNsliderSize, &slider, nullptr);
    int v = value + slider > max ? max - slider : value;
    v = std::max(v, 0);
    if (v == cur)
        return;
    XtVaSetValues(bar, XmNvalue, v, nullptr);
    XmScrollBarCallbackStruct cb{};
    cb.reason = v > cur ? XmCR_INCREMENT : XmCR_DECREMENT;
    cb.value = v;
    XtCallCallbacks(bar, v > cur ? XmNincrementCallback : XmNdecrementCallback, &cb);
}

void wsmain_ws_position_at(int x, int y)
{
    position_bar(ws.hbar, x);
    position_bar(ws.vbar, y);
}

// rx and ry are root coordinates; w's origin is translated to the root, and the test includes the
// left and top edges and excludes the right and bottom ones.
static bool in_widget(Widget w, int rx, int ry)
{
    if (!w || !XtIsRealized(w))
        return false;
    Position x = 0, y = 0;
    XtTranslateCoords(w, 0, 0, &x, &y);
    Dimension width = 0, height = 0;
    XtVaGetValues(w, XmNwidth, &width, XmNheight, &height, nullptr);
    return rx >= x && rx < x + width && ry >= y && ry < y + height;
}

bool wsmain_ws_event_in_scrolled_window(int root_x, int root_y) { return in_widget(ws.clip, root_x, root_y); }
bool wsmain_ws_event_in_trash_can(int root_x, int root_y) { return in_widget(ws.trash_frame, root_x, root_y); }

// Root to canvas coordinates; an unrealized canvas counts as lying at the root origin.
void wsmain_ws_get_canvas_position(int root_x, int root_y, int *x, int *y)
{
    Position cx = 0, cy = 0;
    if (ws.canvas && XtIsRealized(ws.canvas))
        XtTranslateCoords(ws.canvas, 0, 0, &cx, &cy);
    *x = root_x - cx;
    *y = root_y - cy;
}

void wsmain_ws_canvas_to_root(int x, int y, int *root_x, int *root_y)
{
    Position cx = 0, cy = 0;
    if (ws.canvas && XtIsRealized(ws.canvas))
        XtTranslateCoords(ws.canvas, 0, 0, &cx, &cy);
    *root_x = x + cx;
    *root_y = y + cy;
}

// Clears the box without Expose events and has wsevent_ws_expose_objects redraw the objects in it,
// passing excluded on to it; an empty box clears nothing, yet the objects are still asked to
// redraw.
void wsmain_ws_expose_box(const ObBox &box, QueryObject *excluded)
{
    if (ws.canvas && XtIsRealized(ws.canvas) && box.width > 0 && box.height > 0)
        XClearArea(XtDisplay(ws.canvas), XtWindow(ws.canvas), box.x, box.y, static_cast<unsigned>(box.width),
                   static_cast<unsigned>(box.height), False);
    wsevent_ws_expose_objects(&box, excluded);
}

void wsmain_ws_flush()
{
    if (ws.canvas)
        XFlush(XtDisplay(ws.canvas));
}

// ---- type-ahead search ------------------------------------------------------------------------------

const char *wsmain_ws_search_buffer() { return ws.buffer; }
int wsmain_ws_last_found() { return ws.last_found; }
// Clears both the typed text and the remembered search, so the next Return with nothing typed only
// rings the bell.
void wsmain_ws_reset_search()
{
    ws.buffer[0] = ws.last_text[0] = '\0';
    ws.last_found = -1;
}

// Reads the text the search label shows; without the label it returns the buffer. Motif hands back
// a copy of the label string, which is why it is freed here.
std::string wsmain_ws_search_label()
{
    if (!ws.search)
        return ws.buffer;
    XmString s = nullptr;
    XtVaGetValues(ws.search, XmNlabelString, &s, nullptr);
    char *text = s ? static_cast<char *>(XmStringUnparse(s, nullptr, XmCHARSET_TEXT, XmCHARSET_TEXT, nullptr, 0,
                                                         XmOUTPUT_ALL))
                   : nullptr;
    std::string out = text ? text : "";
    XtFree(text);
    XmStringFree(s);
    return out;
}

// Removes the buffer's last character (a whole multibyte one).
static void drop_last_char(char *buffer)
{
    // Walks the characters from the start with mbrlen under the current locale and cuts at the
    // start of the last one; an invalid or incomplete byte counts as one character and resets the
    // shift state. "AB" followed by a two-byte character is cut after "AB".
    size_t n = strlen(buffer), i = 0, last = 0;
    mbstate_t st{};
    while (i < n) {
        size_t k = mbrlen(buffer + i, n - i, &st);
        if (k == 0 || k == static_cast<size_t>(-1) || k == static_cast<size_t>(-2))
            k = 1, st = mbstate_t{};
        last = i;
        i += k;
    }
    buffer[last] = '\0';
}

// Searches the displayed tables in a cycle, starting after last_found, for a name beginning with
// last_text, and scrolls so the match is at the top. At most count tables are tried; with none
// shown or no match it rings the bell. With 3 shown and last_found 2, the search starts again at
// index 0.
static void find_table()
{
    int count = 0;
    wsobj_ws_table_list(&count);
    const int shown = ws_get_num_displayed_tables();
    const size_t len = strlen(ws.last_text);
    int index = ws.last_found;
    for (int examined = 0; examined < count && shown > 0; examined++) {
        if (++index >= shown) {
            // Past the shown tables: start again at the first.
            index = 0;
            ws.last_found = -1;
        }
        DictRelation *rel = nullptr;
        TableListEntry *e = wsobj_ws_get_table_name(index, &rel);
        if (e && rel && strncmp(e->name, ws.last_text, len) == 0) {
            // The view is set a table gap above the table's outer box, and never above the
            // canvas's top edge.
            const int y = rel->table_object ? rel->table_object->outer.y - obmain_table_y_gap : 0;
            wsmain_ws_position_at(0, std::max(0, y));
            ws.last_found = index;
            return;
        }
    }
    wsevent_ws_bell();
}

// Backspace removes one character, or rings the bell when there is none. Return upper-cases the
// buffer, makes it the search text if it is not empty, searches and empties the buffer. Other keys
// append their text. The label always shows the buffer afterwards; typing "emp" then Return
// searches for "EMP", and each further Return finds the next match.
void wsmain_ws_search_table_op(KeySym key, const char *text, int length)
{
    if (key == XK_BackSpace) {
        if (!ws.buffer[0])
            wsevent_ws_bell();
        else
            drop_last_char(ws.buffer);
    } else if (key == XK_Return || key == XK_KP_Enter) {
        strupper(ws.buffer, ws.buffer);
        if (ws.buffer[0]) {
            safe_strcpy(ws.last_text, ws.buffer, sizeof ws.last_text);
            ws.last_found = -1;
        }
        if (ws.last_text[0])
            find_table();
        else
            wsevent_ws_bell();
        ws.buffer[0] = '\0';
    } else if (text && length > 0) {
        // Only printable characters are typed ahead: control characters
        // (Tab, Escape, a Control key's code) leave the text as it is.
        std::string add;
        for (const char *c = text; c < text + length && *c; c++) {
            const auto u = static_cast<unsigned char>(*c);
            // Kept bytes are ASCII 0x20 to 0x7e and every byte from 0xa0 up; the rest are dropped.
            if ((u >= 0x20 && u < 0x7f) || u >= 0xa0)
                add += *c;
        }
        const size_t have = strlen(ws.buffer);
        // If the whole addition does not fit in the 8 usable bytes, none of it is added and the
        // bell rings.
        if (have + add.size() > sizeof ws.buffer - 1)
            wsevent_ws_bell();
        else if (!add.empty()) {
            memcpy(ws.buffer + have, add.data(), add.size());
            ws.buffer[have + add.size()] = '\0';
        }
    }
    set_label(ws.search, ws.buffer);
}

// Skipped unless the canvas is realized and managed, since traversal to it would fail otherwise.
static void focus_canvas_now(XtPointer, XtIntervalId *)
{
    if (ws.canvas && XtIsRealized(ws.canvas) && XtIsManaged(ws.canvas))
        XmProcessTraversal(ws.canvas, XmTRAVERSE_CURRENT);
}

// Gives the canvas the keyboard focus at once and again from a zero timeout, once the current
// callbacks have returned.
void wsmain_ws_focus_canvas()
{
    if (!ws.canvas)
        return;
    focus_canvas_now(nullptr, nullptr);
    // Again once the command's callbacks are over: a button that goes
    // insensitive after them would hand the focus on to the next tab group.
    XtAppAddTimeOut(XtWidgetToApplicationContext(ws.canvas), 0, focus_canvas_now, nullptr);
}

// ---- title and buttons --------------------------------------------------------------------------------

void wsmain_ws_set_db_name(const char *name)
{
    // The catalogue's WS_TITLE text is formatted with the database name, and a null name counts as
    // empty.
    set_label(ws.title, vx_msgf(ws.catd, WS_TITLE, name ? name : "").c_str());
}

// A null label leaves that button untouched. Callbacks are added to those already on the button,
// so any earlier ones are still called as well.
void wsmain_ws_set_buttons(const char *new_label, XtCallbackProc new_proc, XtPointer new_data, const char *run_label,
                           XtCallbackProc run_proc, XtPointer run_data)
{
    if (new_label && ws.newb) {
        set_label(ws.newb, new_label);
        if (new_proc)
            XtAddCallback(ws.newb, XmNactivateCallback, new_proc, new_data);
    }
    if (run_label && ws.run) {
        set_label(ws.run, run_label);
        if (run_proc)
            XtAddCallback(ws.run, XmNactivateCallback, run_proc, run_data);
    }
}

// While Stop shows, turning buttons off leaves Run, which is then Stop, sensitive so it can still
// be pressed; turning them on applies to both.
void wsmain_ws_set_buttons_sensitive(int on)
{
    if (ws.newb)
        XtSetSensitive(ws.newb, on ? True : False);
    if (ws.run && !(ws.stop_enabled && !on))
        XtSetSensitive(ws.run, on ? True : False);
}

// On: saves Run's label, its first activate callback and its sensitivity, then shows Stop with
// stop_cb, makes it sensitive and flushes so the change shows before the work begins. Off: puts
// all of these back. Each call, even a repeated one, clears the stop procedure and the pending and
// caught flags.
void wsmain_ws_enable_stop(int on)
{
    if (!ws.run)
        return;
    if (on && !ws.stop_enabled) {
        XmString label = nullptr;
        XtVaGetValues(ws.run, XmNlabelString, &label, nullptr);
        if (ws.run_label)
            XmStringFree(ws.run_label);
        ws.run_label = label;
        ws.run_proc = nullptr;
        ws.run_data = nullptr;
        XtCallbackList list = nullptr;
        XtVaGetValues(ws.run, XmNactivateCallback, &list, nullptr);
        // Only the first callback on the list is taken off and later put back; any others stay on
        // the button.
        if (list && list[0].callback) {
            ws.run_proc = list[0].callback;
            ws.run_data = list[0].closure;
            XtRemoveCallback(ws.run, XmNactivateCallback, ws.run_proc, ws.run_data);
        }
        ws.run_sensitive = XtIsSensitive(ws.run);
        XtVaSetValues(ws.run, XmNlabelString, ws.stop_label, nullptr);
        XtAddCallback(ws.run, XmNactivateCallback, stop_cb, nullptr);
        XtSetSensitive(ws.run, True);
        ws.stop_enabled = 1;
        XFlush(XtDisplayOfObject(ws.run));
    } else if (!on && ws.stop_enabled) {
        // stop_cb has already removed itself once it has run.
        if (!ws.stop_caught)
            remove_stop_callback();
        if (ws.run_label)
            XtVaSetValues(ws.run, XmNlabelString, ws.run_label, nullptr);
        if (ws.run_proc)
            XtAddCallback(ws.run, XmNactivateCallback, ws.run_proc, ws.run_data);
        XtSetSensitive(ws.run, ws.run_sensitive);
        ws.stop_enabled = 0;
    }
    ws.stop_proc = nullptr;
    ws.stop_pending = 0;
    ws.stop_caught = 0;
}

// Installs proc and returns the previous one. If Stop was pressed while no procedure was set, the
// new proc runs at once.
WsStopProc wsmain_ws_set_stop_proc(WsStopProc proc)
{
    WsStopProc previous = ws.stop_proc;
    ws.stop_proc = proc;
    if (proc && ws.stop_enabled && ws.stop_pending) {
        ws.stop_pending = 0;
        proc();
    }
    return previous;
}

// Returns Run's parent, the form, since a gadget's events arrive in the form's window.
Widget wsmain_ws_get_stop_button() { return ws.run ? XtParent(ws.run) : nullptr; }

void wsmain_ws_stop_state(int *enabled, int *pending, int *caught)
{
    *enabled = ws.stop_enabled;
    *pending = ws.stop_pending;
    *caught = ws.stop_caught;
}

// Shows target pixmap index 0..3 and returns the previous index; an out-of-range or unchanged
// index does nothing. If that pixmap failed to load, the index is still recorded but the picture
// stays as it was.
int wsmain_ws_set_target_icon(int index)
{
    const int previous = ws.target_index;
    if (index < 0 || index > 3 || index == ws.target_index)
        return previous;
    ws.target_index = index;
    if (ws.target && ws.targets[index] != XmUNSPECIFIED_PIXMAP && ws.targets[index]) {
        XtVaSetValues(ws.target, XmNlabelPixmap, ws.targets[index], nullptr);
        // A pixmap of the same size does not redraw the label by itself:
        // its window is exposed again so that the new picture shows.
        if (XtIsRealized(ws.target))
            XClearArea(XtDisplay(ws.target), XtWindow(ws.target), 0, 0, 0, 0, True);
    }
    return previous;
}
