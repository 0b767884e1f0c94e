// The tool boxes' tips on the test X server, through the server's pointer:
// the first tool the pointer enters shows its tip, sized to its text in the
// tips' font set and drawn, the next tool's follows, a tool gone before any
// tip was shown is left alone, and with tips turned off none is ever made.

#include <gtest/gtest.h>  // first: before the X headers, which define None

#include "dltestkit.h"

#include "vxadata.h"
#include "vxtest.h"
#include "wsmain.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <Xm/Form.h>
#include <Xm/Xm.h>

#include <chrono>
#include <string>

namespace {

Widget shell = nullptr;
AppData tip_adata;

// A fresh query-window shell with the work area, realised, the pointer
// outside it.
Widget build(bool tips)
{
    vxdl::App &a = vxdl::app();
    tip_adata = a.adata;
    tip_adata.disableTooltips = tips ? False : True;
    tip_adata.warpOnToolDrag = False;
    if (shell)
        XtDestroyWidget(shell);
    shell = XtVaAppCreateShell("queryShell", "Vostrelane", applicationShellWidgetClass, a.display, XmNx, 0, XmNy, 0,
                               XmNwidth, 900, XmNheight, 600, nullptr);
    Widget form = XtVaCreateManagedWidget("queryWindow", xmFormWidgetClass, shell, nullptr);
    Widget work = wsmain_workspace_init(form, &tip_adata);
    XtVaSetValues(work, XmNtopAttachment, XmATTACH_FORM, XmNbottomAttachment, XmATTACH_FORM, XmNleftAttachment,
                  XmATTACH_FORM, XmNrightAttachment, XmATTACH_FORM, nullptr);
    XtRealizeWidget(shell);
    Display *dpy = a.display;
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), DisplayWidth(dpy, DefaultScreen(dpy)) - 1,
                         DisplayHeight(dpy, DefaultScreen(dpy)) - 1, 0);
    XFlush(dpy);
    return shell;
}

void enter(Widget tool)
{
    int x = 0, y = 0;
    vxdl::root_centre(tool, x, y);
    Display *dpy = XtDisplay(tool);
    XTestFakeMotionEvent(dpy, DefaultScreen(dpy), x, y, 0);
    XFlush(dpy);
}

bool viewable(Widget w)
{
    if (!w || !XtIsRealized(w))
        return false;
    XWindowAttributes a;
    return XGetWindowAttributes(XtDisplay(w), XtWindow(w), &a) && a.map_state == IsViewable;
}

// A window's place on the screen and size, as the server has them.
struct Geometry {
    int x, y, width, height, border;
};
Geometry geometry(Widget w)
{
    Display *dpy = XtDisplay(w);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, XtWindow(w), &a);
    int x = 0, y = 0;
    Window child;
    XTranslateCoordinates(dpy, XtWindow(w), DefaultRootWindow(dpy), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height, a.border_width};
}

// The tip shown, found by name, within a bound.
Widget wait_tip()
{
    Widget tip = nullptr;
    vxdl::pump_until([&] {
        tip = vxdl::find(shell, "tooltip_shell");
        return viewable(tip);
    });
    return viewable(tip) ? tip : nullptr;
}

// The size a tip of `text` has: its extent in the tips' own font set with
// two pixels of margin each side.
struct Size {
    int width, height;
};
Size tip_size(Display *dpy, const std::string &text)
{
    char **missing = nullptr;
    int nmissing = 0;
    char *def = nullptr;
    XFontSet fs = XCreateFontSet(dpy, "-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*", &missing, &nmissing, &def);
    if (missing)
        XFreeStringList(missing);
    if (!fs)
        return {0, 0};
    XRectangle ink, logical, one_ink, one;
    XmbTextExtents(fs, text.c_str(), static_cast<int>(text.size()), &ink, &logical);
    XmbTextExtents(fs, "1", 1, &one_ink, &one);
    XFreeFontSet(dpy, fs);
    return {logical.width + 4, one.height + 4};
}

// Pixels of the tip's window in its foreground.
int ink_pixels(Widget tip)
{
    Pixel fg = 0;
    XtVaGetValues(tip, XtNforeground, &fg, nullptr);
    Geometry g = geometry(tip);
    XImage *img = XGetImage(XtDisplay(tip), XtWindow(tip), 0, 0, static_cast<unsigned>(g.width),
                            static_cast<unsigned>(g.height), AllPlanes, ZPixmap);
    if (!img)
        return -1;
    int n = 0;
    for (int y = 0; y < img->height; y++)
        for (int x = 0; x < img->width; x++)
            n += XGetPixel(img, x, y) == fg;
    XDestroyImage(img);
    return n;
}

TEST(ToolTips, EachToolShowsItsTextInTheTipsFontFromTheFirstEntry)
{
    build(true);
    Display *dpy = XtDisplay(shell);
    vxdl::pump_idle();
    // The query box's first, a middle and a build box's tool, in turn,
    // each tip following the one before; the first is the first entry.
    struct Case {
        const char *tool;
        int tip;
    } cases[] = {{"expressionTool", 1}, {"joinTool", 4}, {"columnTool", 10}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tool);
        Widget tool = vxdl::find(shell, c.tool);
        ASSERT_NE(tool, nullptr);
        ASSERT_TRUE(vxdl::wait_viewable(tool));
        std::string text = ttip_message(c.tip);
        ASSERT_FALSE(text.empty());
        Size want = tip_size(dpy, text);
        ASSERT_GT(want.width, 4);
        enter(tool);
        Widget tip = nullptr;
        ASSERT_TRUE(vxdl::pump_until([&] {
            tip = wait_tip();
            return tip && geometry(tip).width == want.width;
        })) << "no tip of width " << want.width;
        Geometry g = geometry(tip), under = geometry(tool);
        EXPECT_EQ(g.height, want.height);
        // Its outer corner below the tool's, as every tip is placed.
        EXPECT_EQ(g.x - g.border, under.x + 4);
        EXPECT_EQ(g.y - g.border, under.y + under.height + 4);
        vxdl::pump_idle();
        EXPECT_GT(ink_pixels(tip), 0) << "the text is drawn";
    }
}

TEST(ToolTips, AToolGoneBeforeTheFirstEntryIsLeftOut)
{
    build(true);
    vxdl::pump_idle();
    Widget gone = vxdl::find(shell, "sortTool");
    ASSERT_NE(gone, nullptr);
    XtDestroyWidget(gone);
    vxdl::pump_idle();
    Widget tool = vxdl::find(shell, "groupTool");
    ASSERT_TRUE(vxdl::wait_viewable(tool));
    enter(tool);
    Widget tip = wait_tip();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(geometry(tip).width, tip_size(XtDisplay(shell), ttip_message(5)).width);
}

TEST(ToolTips, TurnedOffNoTipIsEverMade)
{
    build(false);
    vxdl::pump_idle();
    Widget tool = vxdl::find(shell, "expressionTool");
    ASSERT_TRUE(vxdl::wait_viewable(tool));
    enter(tool);
    // Past the wait a tip takes to come.
    vxdl::pump_until([] { return false; }, std::chrono::milliseconds(1500));
    EXPECT_EQ(vxdl::find(shell, "tooltip_shell"), nullptr);
}

}  // namespace
