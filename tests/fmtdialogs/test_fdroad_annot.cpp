// An annotation text as a user makes it: the program's display window
// with the installed interpreter and the demo database, the revenue of
// one department as a line graph, Annotate > Add text by its accelerator,
// a body of two lines, its style and position set in the sub-dialogs by
// the pointer, and OK: the text appears where its offsets put it, unasked.
// Then edited in place (Ctrl-F2 and a click on it), a text placed by the
// pointer, an offset that is no number, and the graph's format saved as
// the user's default and loaded back.  The window's pixels are probed
// where the text's box lies.

#include "fdroadkit.h"  // first: gtest before the X headers

#include "dlannot.h"
#include "dlkit.h"
#include "dytab.h"
#include "fdkit.h"
#include "fmtdialogs.h"
#include "goobj.h"
#include "goobjtext.h"
#include "gopix.h"
#include "mnbld.h"
#include "mnform.h"
#include "mngfile.h"
#include "vxtest.h"

#include <Xm/RowColumn.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace dygk;
using namespace fdroad;
namespace fs = std::filesystem;

constexpr int ANNOT = 52, STYLE = 53, POSITION = 54;


void ok(int id)
{
    vxdl::click(dl_box_button(dialog(id)->widget, XmDIALOG_OK_BUTTON));
    ASSERT_TRUE(vxdl::pump_until([id] { return !up(id); })) << id;
}

// OK pressed with a click queued for the pointer placement it starts (a
// real click on OK would come after the queued one).
void ok_then_place()
{
    vxdl::press_box(dialog(ANNOT)->widget, XmDIALOG_OK_BUTTON);
    ASSERT_TRUE(vxdl::pump_until([] { return !up(ANNOT); }));
}

Text *text_object(GoGraph *g, int id)
{
    return dynamic_cast<Text *>(static_cast<gobj::Object *>(gobj_go_get_an_object(g, id)));
}

// The text's box on the canvas, in window pixels.
struct Rect {
    int left, top, right, bottom;
    int cx() const { return (left + right) / 2; }
    int cy() const { return (top + bottom) / 2; }
};
Rect box_of(GoGraph *g, int id)
{
    Text *t = text_object(g, id);
    Rect r{0, 0, -1, -1};
    if (!t || !t->drawn)
        return r;
    const double corners[8] = {t->box[0], t->box[1], t->box[2], t->box[1],
                               t->box[2], t->box[3], t->box[0], t->box[3]};
    double out[8];
    if (gobjdrw_transform_object_points(t, 0, corners, out, 4) != 0)
        return r;
    r = {1 << 20, 1 << 20, -(1 << 20), -(1 << 20)};
    for (int k = 0; k < 4; k++) {
        r.left = std::min(r.left, static_cast<int>(out[2 * k]));
        r.right = std::max(r.right, static_cast<int>(out[2 * k]));
        r.top = std::min(r.top, static_cast<int>(out[2 * k + 1]));
        r.bottom = std::max(r.bottom, static_cast<int>(out[2 * k + 1]));
    }
    return r;
}

// The anchor of a text (its origin point) in window pixels.
std::array<double, 2> anchor_of(GoGraph *g, int id)
{
    Text *t = text_object(g, id);
    const double zero[2] = {0, 0};
    double out[2] = {-1, -1};
    if (t)
        gobjdrw_transform_object_points(t, 0, zero, out, 1);
    return {out[0], out[1]};
}

// Canvas units (the canvas frame's ten-thousandths times its extent) in
// window pixels.
std::array<double, 2> canvas_point(GoGraph *g, double fx, double fy)
{
    GCanvasModes m{};
    GGetCanvasModes(g->canvas, &m);
    double w[2] = {fx * m.ccextent[0], fy * m.ccextent[1]};
    GVector in{GV_DOUBLE, 0, 2, 1, {w, nullptr, nullptr}}, out{};
    std::array<double, 2> p{-1, -1};
    if (GTransformPoints(g->canvas, GCS_CC, GCS_DC, &in, &out) == 0) {
        p = {gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 0, 1)};
        gvector_GFreeVectorData(&out);
    }
    return p;
}

int pixels_of(const Picture &p, const Rect &r, long colour)
{
    int n = 0;
    for (int y = r.top + 2; y <= r.bottom - 2; y++)
        for (int x = r.left + 2; x <= r.right - 2; x++)
            n += near(p.at(x, y), colour) ? 1 : 0;
    return n;
}

// A click queued at a canvas point: the pointer placement that OK or
// Edit text starts reads it from its own loop.
void queue_click(int x, int y)
{
    pointer_to(x, y);
    XTestFakeButtonEvent(dpy(), 1, True, 0);
    XTestFakeButtonEvent(dpy(), 1, False, 0);
    XSync(dpy(), False);
}

class AnnotationRoad : public Road {};

TEST_F(AnnotationRoad, NoteStyledPlacedEditedSavedAndLoaded)
{
    ErrorBoxes errors;
    GoGraph *g = as_graph(run_query("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"));
    ASSERT_NE(g, nullptr);

    // Ctrl-F1: a new text, its body of two lines.
    ctrl_key(XK_F1);
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    const int id = mnform_mn_text_value()->id;
    Widget body = dlannot_text_widget();
    vxdl::type(body, "Peak");
    vxdl::key(body, "Return");
    vxdl::type(body, "of the year");

    // Text style: colour 3 from the box (the automatic colour off), the
    // size taken off automatic (30), opaque with a sunken border.
    vxdl::click(dlannot_button(STYLE));
    ASSERT_TRUE(vxdl::pump_until([] { return up(STYLE); }));
    Widget colg = named(STYLE, "mainform/frame1/f1_form/colgT");
    Widget colour = named(STYLE, "mainform/frame1/f1_form/titleColourB");
    if (dlmain_get_toggle(colg))
        vxdl::click(colg);
    vxdl::click(colour);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return box && XtIsManaged(box); }));
    Widget colour3 = vxdl::nth(box, "styleB", 2);
    ASSERT_TRUE(vxdl::wait_viewable(colour3));
    vxdl::click(colour3);
    ASSERT_TRUE(vxdl::pump_until([&] { return fd_style_get(colour) == 3; }));
    Widget sizeg = named(STYLE, "mainform/frame1/f1_form/sizegT");
    if (dlmain_get_toggle(sizeg))
        vxdl::click(sizeg);
    Widget opaque = named(STYLE, "mainform/frame2/f2_form/opaqueT");
    if (!dlmain_get_toggle(opaque))
        vxdl::click(opaque);
    choose_nth(named(STYLE, "mainform/frame2/f2_form/borderO"), "backB", 2);
    ok(STYLE);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_FGCOL, id, 0)), 3);
    EXPECT_EQ(*static_cast<const int *>(goprop_go_property(g, GP_BORDER, id, 0)), 2);

    // Position: the canvas frame, offsets 5000 and 8000.
    vxdl::click(dlannot_button(POSITION));
    ASSERT_TRUE(vxdl::pump_until([] { return up(POSITION); }));
    choose_nth(named(POSITION, "form/posnO"), "posnB", 0);
    vxdl::retype(named(POSITION, "form/hoffsetT"), "5000");
    vxdl::retype(named(POSITION, "form/voffsetT"), "8000");
    ok(POSITION);

    // OK: placed there unasked.
    ok(ANNOT);
    ASSERT_TRUE(vxdl::pump_until([&] { return box_of(g, id).right > 0; }));
    const auto expected = canvas_point(g, 0.5, 0.8);
    const auto anchor = anchor_of(g, id);
    EXPECT_NEAR(anchor[0], expected[0], 2);
    EXPECT_NEAR(anchor[1], expected[1], 2);
    const long third = picture_colour(gopix_go_pelx_colour(3, 0, nullptr));
    ASSERT_GE(third, 0);
    Rect r = box_of(g, id);
    Picture p = shot();
    EXPECT_GT(pixels_of(p, r, third), 20) << "colour 3 strokes inside the border";
    EXPECT_FALSE(near(p.at(r.cx(), r.top + 1), graph_colours().background)) << "the border";

    // Ctrl-F2 and a click on it, a new body: redrawn in place.
    ctrl_key(XK_F2);
    queue_click(r.cx(), r.cy());
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    EXPECT_EQ(mnform_mn_text_value()->id, id);
    EXPECT_EQ(vxdl::text(body), "Peak\nof the year");
    vxdl::retype(body, "Summit");
    vxdl::key(body, "Return");
    vxdl::type(body, "of the year");
    ok(ANNOT);
    EXPECT_EQ(std::string(static_cast<const char *>(goprop_go_property(g, GP_ANNOTBODY, id, 0))),
              "Summit\nof the year");
    vxdl::pump_idle();
    const auto again = anchor_of(g, id);
    EXPECT_NEAR(again[0], anchor[0], 1);
    EXPECT_NEAR(again[1], anchor[1], 1);
    p = shot();
    EXPECT_GT(pixels_of(p, box_of(g, id), third), 20);

    // Ctrl-F1 with no position: OK asks for a place; the click puts it.
    const auto spot = canvas_point(g, 0.3, 0.4);
    ctrl_key(XK_F1);
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    const int second = mnform_mn_text_value()->id;
    vxdl::type(body, "Clicked");
    queue_click(static_cast<int>(spot[0]), static_cast<int>(spot[1]));
    ok_then_place();
    ASSERT_TRUE(vxdl::pump_until([&] { return box_of(g, second).right > 0; }));
    {
        int found = -1, outline[8];
        const char *text = nullptr;
        GoTextAdjust adjust = nullptr;
        ASSERT_TRUE(go_find_text_object(g, static_cast<int>(spot[0]), static_cast<int>(spot[1]), &found, &text,
                                        outline, &adjust));
        EXPECT_EQ(found, second);
    }

    // An offset that is no number: the place is asked for again.
    ctrl_key(XK_F2);
    const Rect s = box_of(g, second);
    queue_click(s.cx(), s.cy());
    ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
    ASSERT_EQ(mnform_mn_text_value()->id, second);
    vxdl::click(dlannot_button(POSITION));
    ASSERT_TRUE(vxdl::pump_until([] { return up(POSITION); }));
    vxdl::retype(named(POSITION, "form/hoffsetT"), "abc");
    ok(POSITION);
    const auto elsewhere = canvas_point(g, 0.7, 0.35);
    queue_click(static_cast<int>(elsewhere[0]), static_cast<int>(elsewhere[1]));
    ok_then_place();
    vxdl::pump_idle();
    {
        int found = -1, outline[8];
        const char *text = nullptr;
        GoTextAdjust adjust = nullptr;
        ASSERT_TRUE(go_find_text_object(g, static_cast<int>(elsewhere[0]), static_cast<int>(elsewhere[1]), &found,
                                        &text, outline, &adjust));
        EXPECT_EQ(found, second);
    }
    EXPECT_TRUE(errors.texts.empty());

    // Graph > Save default: the objects' lines in .DEFAULT; loaded onto
    // the graph after its texts are gone, the same texts at the same place.
    mngraph_mn_save_default_graph(nullptr);
    vxdl::pump_idle();
    const fs::path file = fs::path(mngraph_own_dir()) / ".DEFAULT";
    std::ifstream in(file);
    ASSERT_TRUE(in.good()) << file;
    std::stringstream content;
    content << in.rdbuf();
    const std::string saved = content.str();
    const std::string q = " " + std::to_string(id) + " ";
    for (const char *name : {"fgcol", "border", "position", "hoffset", "voffset"})
        EXPECT_NE(saved.find("\t" + std::string(name) + q), std::string::npos) << name << "\n" << saved;
    EXPECT_NE(saved.find("\tannotbody" + q + "\"Summit\nof the year\""), std::string::npos) << saved;
    gobj_go_set_text_object(g, id, "", nullptr);
    gobj_go_set_text_object(g, second, "", nullptr);
    ASSERT_EQ(mngraph_mn_load_graph_format(file.c_str()), 0);
    vxdl::pump_idle();
    g = dygrph_dy_selected_graph();
    ASSERT_TRUE(vxdl::pump_until([&] { return box_of(g, id).right > 0; }));
    const auto loaded = anchor_of(g, id);
    EXPECT_NEAR(loaded[0], anchor[0], 1);
    EXPECT_NEAR(loaded[1], anchor[1], 1);
    p = shot();
    EXPECT_GT(pixels_of(p, box_of(g, id), third), 20);
    fs::remove(file);
}

// A new view while the annotation dialog is up on a text with a
// sub-dialog beside it: the graphs are freed, so both come down and the
// text's value forgets its graph (a Cancel or OK after it read and wrote
// the freed graph).
TEST_F(AnnotationRoad, NewViewTakesTheAnnotationDialogDown)
{
    ErrorBoxes errors;
    for (int sub : {STYLE, POSITION}) {
        SCOPED_TRACE(sub);
        if (dygrph_dy_graph_mode()) {
            ctrl_key(XK_t);
            ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() == 0; }));
        }
        qymgr_qy_query("DISPLAY REVENUE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", QY_WAIT, QY_FULL, QY_REPORT);
        ASSERT_TRUE(qymgr_qy_returned_data());
        const int d = dsmgr_ds_current();
        ASSERT_TRUE(vxdl::pump_until([d] { return dsmgr_ds_printed(d) != 0; }));
        ctrl_key(XK_g);
        ASSERT_TRUE(vxdl::pump_until([] { return dygrph_dy_graph_mode() != 0; }));
        ASSERT_NE(dygrph_dy_selected_graph(), nullptr);

        ctrl_key(XK_F1);
        ASSERT_TRUE(vxdl::pump_until([] { return up(ANNOT); }));
        EXPECT_EQ(mnform_mn_text_value()->graph, dygrph_dy_selected_graph());
        vxdl::type(dlannot_text_widget(), "Gone");
        vxdl::click(dlannot_button(sub));
        ASSERT_TRUE(vxdl::pump_until([sub] { return up(sub); }));

        mngraph_mn_new_view(0, 1);
        vxdl::pump_idle();
        EXPECT_FALSE(up(ANNOT));
        EXPECT_FALSE(up(sub));
        EXPECT_EQ(mnform_mn_text_value()->graph, nullptr);
        // Where the dialogs stayed up, what a user would do next.
        if (up(sub))
            vxdl::press_box(dialog(sub)->widget, XmDIALOG_OK_BUTTON);
        if (up(ANNOT))
            vxdl::press_box(dialog(ANNOT)->widget, XmDIALOG_CANCEL_BUTTON);
        vxdl::pump_idle();
    }
    EXPECT_TRUE(errors.texts.empty());
}

}  // namespace
