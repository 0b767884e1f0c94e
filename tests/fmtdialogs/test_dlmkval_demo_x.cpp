// The marker values dialog in the program's display window: the demo
// database's revenue of one department as a line graph, both markers set
// by their accelerators and moved by the keys; the dialog shows what the
// selection pane's read-out holds.  It saves the picture of the dialog
// over the graph (docs/images/dialogs/markers.png, into $VX_IMAGE_DIR when
// set).

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlmkval.h"
#include "mnsel.h"
#include "vxtest.h"

#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <initializer_list>
#include <string>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

void keys(std::initializer_list<KeySym> held, KeySym key)
{
    XSetInputFocus(dpy(), XtWindow(canvas()), RevertToParent, CurrentTime);
    for (KeySym k : held)
        XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), k), True, 0);
    const unsigned code = XKeysymToKeycode(dpy(), key);
    XTestFakeKeyEvent(dpy(), code, True, 0);
    XTestFakeKeyEvent(dpy(), code, False, 0);
    for (auto k = std::rbegin(held); k != std::rend(held); ++k)
        XTestFakeKeyEvent(dpy(), XKeysymToKeycode(dpy(), *k), False, 0);
    XSync(dpy(), False);
    vxdl::pump_idle();
}

TEST(MarkerValuesDemo, TheDialogShowsTheMarkersReadOut)
{
    start_demo();
    ASSERT_NE(as_graph(run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE")), nullptr);
    DialogRecord *rec = &dlmain_dialogs[DL_MARKER_VALUES];
    ASSERT_TRUE(dlmain_dialog_exists(rec));

    // Marker 1 (Ctrl-Shift-1) opens the read-out; 40 points on; marker 2
    // (Ctrl-Shift-2) moved back to the first point.
    keys({XK_Control_L, XK_Shift_L}, XK_1);
    ASSERT_TRUE(vxdl::pump_until([&] { return rec->widget && XtIsManaged(rec->widget); }));
    for (int i = 0; i < 40; i++)
        keys({}, XK_Right);
    keys({XK_Control_L, XK_Shift_L}, XK_2);
    keys({}, XK_Home);
    vxdl::pump_idle();
    const MarkerValue *v = mnsel_marker_value();
    ASSERT_TRUE(v->entry[0][0].set);
    ASSERT_TRUE(v->entry[1][0].set);
    EXPECT_EQ(vxdl::text(dlmkval_x_field(0)), v->entry[0][0].label);
    EXPECT_EQ(vxdl::text(dlmkval_x_field(1)), v->entry[1][0].label);
    EXPECT_EQ(vxdl::text(dlmkval_field(0, 0, 0)), v->entry[0][0].value);
    EXPECT_EQ(vxdl::text(dlmkval_field(0, 1, 0)), v->entry[1][0].value);
    EXPECT_NE(vxdl::text(dlmkval_field(0, 0, 0)), vxdl::text(dlmkval_field(0, 1, 0)));
    EXPECT_FALSE(XtIsManaged(dlmkval_row_label(1))) << "one dataset: one row";
    EXPECT_FALSE(XtIsManaged(dlmkval_field(0, 0, 1))) << "no z values";

    // The picture: the dialog below the graph's window.
    const Box g = root_box(canvas());
    XtVaSetValues(XtParent(rec->widget), XmNx, g.x + 40, XmNy, g.y + g.height - 60, nullptr);
    ASSERT_TRUE(vxdl::pump_until([&] { return root_box(rec->widget).x == g.x + 40; }));
    const fs::path scratch = vxtest::temp_dir("mkval");
    save_dialog_picture("markers.png", {canvas(), rec->widget}, scratch);
    fs::remove_all(scratch);
    qymgr_qy_term();
}

}  // namespace
