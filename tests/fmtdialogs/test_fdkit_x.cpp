// The kit and the palette boxes on the test display, on test
// configurations: the boxes' grids and picks by real clicks, a box moved
// to a second button, boxes hidden by a dialog's popdown, and a test
// dialog's binding table through setval and getval: controls that cannot
// show their field, refused values, and values the user changed.

#include "fdtestkit.h"

#include "dlkit.h"
#include "fdkit.h"
#include "goprop.h"
#include "vxutil.h"

#include <Xm/Form.h>
#include <Xm/PushB.h>
#include <Xm/SelectioB.h>
#include <Xm/Scale.h>
#include <Xm/TextF.h>
#include <Xm/ToggleBG.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

using vxdl::app;

// The test dialog's controls, bound to the format by path.
const FdBinding test_bindings[] = {
    {"axiscolour", 0, "form1/axisB", FD_COLOUR},
    {"notesfont", 0, "form1/notesB", FD_FONT},
    {"leftmargin", 0, "form1/marginSC", FD_SCALE},
    {"labelsize", 0, "form1/sizeSC", FD_SCALE100},
    {"xlabelangle", 0, "form1/angleO", FD_OPTION},
    {"drawaxes", 0, "form1/axisT", FD_TOGGLE},
    {"xminimum", 0, "form1/minT", FD_TEXT_SET},
    {"xlabelformat", 0, "form1/formatT", FD_TEXT},
    {"colour", 3, "form1/seriesB", FD_COLOUR},
};

// One test dialog: its record, the controls that make_dialog creates in form1, and the bindings
// that connect them to the format.
struct TestDialog {
    DialogRecord *rec;
    Widget form, axis, notes, margin, size, angle, toggle, minimum, format, series;
    FdBindings bindings;
};

// Builds a dialog with a style button for axis colour, notes font and series colour, two scales,
// an option menu, a toggle and two text fields, each stacked under the one before it. It then
// binds them through test_bindings, whose paths must match the widget names given here.
std::unique_ptr<TestDialog> make_dialog(int id, const char *name)
{
    auto d = std::make_unique<TestDialog>();
    d->rec = vxdl::make_test_dialog(id, app().other, name, 2);
    // fd_popdown as the popdown is what takes the palette boxes down with the dialog.
    d->rec->popdown = fd_popdown;
    d->form = XtVaCreateManagedWidget("form1", xmFormWidgetClass, d->rec->widget, nullptr);
    d->axis = fd_style_button(d->form, "axisB", FD_STYLE_COLOUR,
                              {{XmNtopAttachment, XmATTACH_FORM}, {XmNleftAttachment, XmATTACH_FORM}});
    d->notes = fd_style_button(d->form, "notesB", FD_STYLE_FONT,
                               {{XmNtopAttachment, XmATTACH_FORM},
                                {XmNleftAttachment, XmATTACH_WIDGET},
                                {XmNleftWidget, reinterpret_cast<XtArgVal>(d->axis)}});
    d->series = fd_style_button(d->form, "seriesB", FD_STYLE_COLOUR,
                                {{XmNtopAttachment, XmATTACH_FORM},
                                 {XmNleftAttachment, XmATTACH_WIDGET},
                                 {XmNleftWidget, reinterpret_cast<XtArgVal>(d->notes)}});
    d->margin = dlmain_create_scale(d->form, "marginSC", id, -1, 10, 200, 10);
    dl_attach_top(d->margin, d->axis);
    d->size = dlmain_create_scale(d->form, "sizeSC", id, -1, 10, 100, 10);
    dl_attach_top(d->size, d->margin);
    const int entries[] = {2, 3, 4, 5};
    d->angle = dlmain_create_option_menu(d->form, "angleO", id, 1, entries, "angleB");
    dl_attach_top(d->angle, d->size);
    d->toggle = XtVaCreateWidget("axisT", xmToggleButtonGadgetClass, d->form, nullptr);
    dl_attach_top(d->toggle, d->angle);
    d->minimum = dlmain_create_text_field(d->form, "minT", 8, 5);
    dl_attach_top(d->minimum, d->toggle);
    d->format = dlmain_create_text_field(d->form, "formatT", 16, 16);
    dl_attach_top(d->format, d->minimum);
    // Until they are managed these controls are not shown; the style buttons are left as
    // fd_style_button makes them.
    for (Widget w : {d->margin, d->size, d->angle, d->toggle, d->minimum, d->format})
        XtManageChild(w);
    // Binding resolves each row's path from the dialog widget, so form1 must already exist with
    // its children named.
    EXPECT_TRUE(d->bindings.bind(d->rec->widget, test_bindings));
    return d;
}

bool shown(Widget box) { return box && XtIsManaged(box); }

// Each test starts the graphics library with colours() device colours and stops it afterwards, so
// every test builds its boxes afresh; FormatKitMany overrides the count to 60.
class FormatKit : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(fdtest::start(colours())) << "graphics library on the test configuration"; }
    void TearDown() override
    {
        // Timeouts still pending are cancelled before the library is stopped.
        vxdl::cancel_pending();
        fdtest::stop();
    }
    virtual int colours() const { return 4; }

    // The buttons of a box, in creation order.
    static std::vector<Widget> buttons(Widget box)
    {
        WidgetList children = nullptr;
        Cardinal n = 0;
        XtVaGetValues(box, XmNchildren, &children, XmNnumChildren, &n, nullptr);
        return std::vector<Widget>(children, children + n);
    }
    static void show(TestDialog &d)
    {
        // Shown only once its first style button is viewable, since clicks need a mapped window.
        d.rec->popup(d.rec, 0, 0, 0, 4);
        ASSERT_TRUE(vxdl::wait_viewable(d.axis));
    }
};

class FormatKitMany : public FormatKit {
protected:
    int colours() const override { return 60; }
};

TEST_F(FormatKit, FourColoursGiveARowOfSwatchesAndTheWideButtonAlone)
{
    // The plan depends on the colour-entry count of the test configuration, so the test stops at
    // once if it differs.
    ASSERT_EQ(gopix_num_colour_entries, 6);
    const std::vector<Widget> b = buttons(dlbox_box(FD_STYLE_COLOUR));
    ASSERT_EQ(b.size(), 5u);
    for (size_t i = 0; i < b.size(); i++) {
        Dimension w = 0, h = 0, shadow = 9;
        Pixel background = 0;
        XtVaGetValues(b[i], XmNwidth, &w, XmNheight, &h, XmNshadowThickness, &shadow, XmNbackground, &background,
                      nullptr);
        EXPECT_TRUE(XmIsPushButton(b[i])) << "a widget, not a gadget";
        // Each swatch is 42 wide; the wide button's 168 is four swatches, one whole row.
        EXPECT_EQ(w, i == 4 ? 168 : 42) << i;
        EXPECT_EQ(h, 20) << i;
        EXPECT_EQ(shadow, 0) << i;
        EXPECT_EQ(background, BlackPixelOfScreen(XtScreen(b[i])));
        // The first button of each row of four has its own name.
        EXPECT_STREQ(XtName(b[i]), i % 4 == 0 ? "style1B" : "styleB");
        EXPECT_EQ(fdtest::picture_of(b[i]), static_cast<Pixmap>(gopix_go_pelx_colour(static_cast<int>(i), 1, nullptr)));
    }
    // Shown, the wide button sits under the first swatch.
    dlbox_popup_colour_box(app().other);
    ASSERT_TRUE(vxdl::wait_viewable(b[4]));
    Position x0 = 0, y0 = 0, x4 = 0, y4 = 0;
    XtVaGetValues(b[0], XmNx, &x0, XmNy, &y0, nullptr);
    XtVaGetValues(b[4], XmNx, &x4, XmNy, &y4, nullptr);
    EXPECT_EQ(x4, x0);
    EXPECT_GT(y4, y0);
    // Hidden again before the other boxes are looked at.
    dlbox_popdown_all_boxes();
    // The other boxes: 48 by 24 gadgets, one for each picture.
    struct Box {
        FdStyle kind;
        size_t count;
    } boxes[] = {{FD_STYLE_LINE, 2}, {FD_STYLE_MARKER, 16}, {FD_STYLE_HATCH, 4}, {FD_STYLE_FONT, 2}};
    for (const Box &box : boxes) {
        const std::vector<Widget> g = buttons(dlbox_box(box.kind));
        ASSERT_EQ(g.size(), box.count) << box.kind;
        Dimension w = 0, h = 0;
        XtVaGetValues(g[0], XmNwidth, &w, XmNheight, &h, nullptr);
        EXPECT_FALSE(XmIsPushButton(g[0]));
        EXPECT_EQ(w, 48);
        EXPECT_EQ(h, 24);
    }
}

TEST_F(FormatKit, PickingTheWideColourGivesMinusOneAndItsOrdinaryPicture)
{
    auto d = make_dialog(34, "kitTest");
    show(*d);
    // The series starts at 1, so a pick of -1 or 2 shows up as a change.
    fd_style_set(d->series, FD_STYLE_COLOUR, 1);
    vxdl::click(d->series);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    // The click goes to the ramp, which is the box's fifth button with four colours.
    ASSERT_TRUE(vxdl::wait_viewable(buttons(box)[4]));
    // Shown with its top-left corner at the button's.
    int bx = 0, by = 0, sx = 0, sy = 0;
    // The box opens with its top-left corner at the button's root origin, and the window manager
    // may take a while to place it, hence the wait.
    dl_root_origin(d->series, bx, by);
    ASSERT_TRUE(vxdl::pump_until([&] {
        dl_root_origin(box, sx, sy);
        return sx == bx && sy == by;
    }));
    vxdl::click(buttons(box)[4]);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    // A ramp pick stores -1, and the button shows the ordinary picture for -1 rather than the wide
    // one.
    EXPECT_EQ(fd_style_get(d->series), -1);
    EXPECT_EQ(fdtest::picture_of(d->series), static_cast<Pixmap>(gopix_go_pelx_colour(-1, 0, nullptr)));
    EXPECT_NE(fdtest::picture_of(d->series), static_cast<Pixmap>(gopix_go_pelx_colour(4, 1, nullptr)))
        << "the ordinary picture, not the wide one";
    // A swatch gives its own index.
    vxdl::click(d->series);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    ASSERT_TRUE(vxdl::wait_viewable(buttons(box)[2]));
    vxdl::click(buttons(box)[2]);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    EXPECT_EQ(fd_style_get(d->series), 2);
    EXPECT_EQ(fdtest::picture_of(d->series), static_cast<Pixmap>(gopix_go_pelx_colour(2, 0, nullptr)));
    d->rec->popdown(d->rec);
    // The dialog widget's parent is its shell; destroying the shell removes the whole test dialog.
    XtDestroyWidget(XtParent(d->rec->widget));
}

// A single colour box is shared: opened again for another button it moves there, and the next pick
// goes to the button it was opened for last.
TEST_F(FormatKit, ABoxOpenedForASecondButtonMovesAndPicksForItAlone)
{
    auto d = make_dialog(34, "kitTest");
    show(*d);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    fd_style_set(d->axis, FD_STYLE_COLOUR, 0);
    fd_style_set(d->series, FD_STYLE_COLOUR, 0);
    vxdl::click(d->axis);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    int ax = 0, ay = 0, bx = 0, by = 0, x = 0, y = 0;
    dl_root_origin(d->axis, ax, ay);
    dl_root_origin(d->series, bx, by);
    // The two buttons must differ in x, or the move could not be seen.
    ASSERT_NE(ax, bx);
    ASSERT_TRUE(vxdl::pump_until([&] {
        dl_root_origin(box, x, y);
        return x == ax && y == ay;
    }));
    dlbox_popup_colour_box(d->series);
    ASSERT_TRUE(vxdl::pump_until([&] {
        dl_root_origin(box, x, y);
        return x == bx && y == by;
    }));
    ASSERT_TRUE(vxdl::wait_viewable(buttons(box)[3]));
    vxdl::click(buttons(box)[3]);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    EXPECT_EQ(fd_style_get(d->series), 3);
    EXPECT_EQ(fd_style_get(d->axis), 0) << "the first button keeps its colour";
    d->rec->popdown(d->rec);
    XtDestroyWidget(XtParent(d->rec->widget));
}

TEST_F(FormatKit, APopdownHidesEveryBoxEvenThoseOfAnotherDialog)
{
    auto a = make_dialog(34, "kitTestA");
    auto b = make_dialog(36, "kitTestB");
    show(*a);
    show(*b);
    dlbox_popup_colour_box(a->axis);
    dlbox_popup_font_box(b->notes);
    // Two boxes are opened for b's notes button as well as a's colour box, so three boxes are
    // shown at once.
    dlbox_popup_linestyle_box(b->notes);
    ASSERT_TRUE(vxdl::pump_until([] {
        return shown(dlbox_box(FD_STYLE_COLOUR)) && shown(dlbox_box(FD_STYLE_FONT)) && shown(dlbox_box(FD_STYLE_LINE));
    }));
    // fd_popdown on a alone hides every style box, including the two opened for b.
    a->rec->popdown(a->rec);
    for (int k = 0; k < FD_STYLES; k++)
        EXPECT_FALSE(shown(dlbox_box(k))) << k;
    EXPECT_TRUE(XtIsManaged(b->rec->widget)) << "the other dialog stays";
    b->rec->popdown(b->rec);
    XtDestroyWidget(XtParent(a->rec->widget));
    XtDestroyWidget(XtParent(b->rec->widget));
}

// A window's frame on the screen: the window manager's frame round it (the
// root's child that holds it), else the window itself.
XRectangle frame_of(Widget w)
{
    // Climbs from the window toward the root, up to 16 levels, to the window whose parent is the
    // root. It then returns that window's outer rectangle in root coordinates, or an empty
    // rectangle when a query fails.
    Display *d = XtDisplay(w);
    Window top = XtWindow(w);
    for (int depth = 0; depth < 16; depth++) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, top, &root, &parent, &children, &n))
            return {};
        // XQueryTree allocates the child list, which must be freed on each level.
        if (children)
            XFree(children);
        // A window whose parent is the root is the top: the frame around the window when there is
        // one, else the window itself.
        if (!parent || parent == root)
            break;
        top = parent;
    }
    Window root = 0, child = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(d, top, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    // Translating (-border, -border) gives the outer corner, and the size grows by the border on
    // both sides.
    XTranslateCoordinates(d, top, root, -static_cast<int>(border), -static_cast<int>(border), &x, &y, &child);
    return {static_cast<short>(x), static_cast<short>(y), static_cast<unsigned short>(width + 2 * border),
            static_cast<unsigned short>(height + 2 * border)};
}

// Each box opened at a control near the screen's foot and right edge lies
// wholly on the screen, over that control (moved in from the edge, not
// away); so whether it opens there or is already shown for another control
// and moves there.  With a window manager too.
TEST_F(FormatKit, BoxesNearTheScreensEdgeOpenOnIt)
{
    auto d = make_dialog(34, "kitTest");
    Screen *screen = XtScreen(d->rec->widget);
    const int sw = WidthOfScreen(screen), sh = HeightOfScreen(screen);
    // The dialog in the screen's bottom right corner: its Help button lies
    // near both edges, its first style button far from them.
    d->rec->popup(d->rec, sw, sh, 1, 4);
    ASSERT_TRUE(vxdl::wait_viewable(d->format));
    Widget help = XmSelectionBoxGetChild(d->rec->widget, XmDIALOG_HELP_BUTTON);
    ASSERT_NE(help, nullptr);
    Widget shell = XtParent(d->rec->widget);
    XRectangle at{};
    // The window manager may place the dialog late, so the wait allows ten seconds for its frame
    // to lie within 8 pixels of the bottom-right corner and still on the screen.
    ASSERT_TRUE(vxdl::pump_until(
        [&] {
            at = frame_of(shell);
            return at.width > 0 && at.x + at.width <= sw && at.y + at.height <= sh && at.x + at.width >= sw - 8 &&
                   at.y + at.height >= sh - 8;
        },
        std::chrono::seconds(10)))
        << "dialog frame " << at.width << "x" << at.height << "+" << at.x << "+" << at.y;
    // kinds and popups are parallel arrays, so index k picks a box and the call that opens it.
    const int kinds[] = {FD_STYLE_COLOUR, FD_STYLE_LINE, FD_STYLE_MARKER, FD_STYLE_HATCH, FD_STYLE_FONT};
    void (*const popups[])(Widget) = {dlbox_popup_colour_box, dlbox_popup_linestyle_box, dlbox_popup_marker_box,
                                      dlbox_popup_hatch_box, dlbox_popup_font_box};
    // In the second pass each box is first opened at the axis button, far from the edges, so the
    // call at Help moves a box that is already shown.
    for (bool moved : {false, true}) {
        for (int k = 0; k < FD_STYLES; k++) {
            SCOPED_TRACE(std::string("box ") + std::to_string(kinds[k]) + (moved ? " moved" : " opened"));
            Widget box = dlbox_box(kinds[k]);
            if (moved) {
                popups[k](d->axis);
                ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
                ASSERT_TRUE(vxdl::wait_viewable(box));
            }
            popups[k](help);
            ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
            ASSERT_TRUE(vxdl::wait_viewable(box));
            int bx = 0, by = 0;
            dl_root_origin(help, bx, by);
            XRectangle f{};
            // Placed means the box's frame lies wholly on the screen and covers Help's top-left
            // corner.
            const bool placed = vxdl::pump_until(
                [&] {
                    f = frame_of(XtParent(box));
                    return f.width > 0 && f.x >= 0 && f.y >= 0 && f.x + f.width <= sw && f.y + f.height <= sh &&
                           f.x <= bx && bx < f.x + f.width && f.y <= by && by < f.y + f.height;
                },
                std::chrono::seconds(10));
            EXPECT_TRUE(placed) << "frame " << f.width << "x" << f.height << "+" << f.x << "+" << f.y
                                << " for a control at " << bx << "," << by << " on a screen of " << sw << "x" << sh;
            // (The control lies near the edges: the box had to be moved in.)
            EXPECT_TRUE(bx + f.width > sw || by + f.height > sh) << "the case shows nothing";
            // Each kind is hidden before the next, so only one box is on the screen at a time.
            dlbox_popdown_all_boxes();
        }
    }
    d->rec->popdown(d->rec);
    XtDestroyWidget(shell);
}

// A format with fields the controls cannot show: a margin past the scale,
// a font with no picture (past the shipped fonts), an angle with no entry,
// a toggle value 2, a limit text longer than its field.
std::unique_ptr<GoFormat> awkward_format()
{
    // A copy of the default format, then changed in fields that no bound control can show as they
    // are.
    auto f = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    f->axiscolour = 2;
    // One past the last configured font, so the notes button has no picture for it.
    f->notesfont = gopix_num_font_entries;
    // The margin scale created in make_dialog shows at most 200, so 500 shows as 200.
    f->leftmargin = 500;
    // 0.29 is the value whose hundredths drift in doubles; the size scale must show it as 29.
    f->labelsize = 0.29;
    f->axis[0].labelangle = 5;
    f->drawaxes[0] = 2;
    // Nine characters against the limit field's five, so the field shows 12345.
    safe_strcpy(f->axis[0].limit[GL_MIN], "123456789", GO_LIMIT_LENGTH);
    f->axis[0].set[GL_MIN] = 1;
    safe_strcpy(f->axis[0].labelformat, "%6.2f", GO_LABELFORMAT_LENGTH);
    f->dataset[3].colour = 3;
    return f;
}

// Shown and applied without a change, every field must come back byte for byte, values the
// controls could not show included, so a dialog only writes what the user touched.
TEST_F(FormatKit, AnUntouchedApplyGivesEveryFieldBack)
{
    auto d = make_dialog(34, "kitTest");
    fdtest::XErrors errors;
    // The previous graph's angle entry stays shown for the value 5.
    auto previous = std::make_unique<GoFormat>(*goprop_go_default_graph_format());
    previous->axis[0].labelangle = 1;
    d->bindings.setval(previous.get());
    auto f = awkward_format();
    d->bindings.setval(f.get());
    show(*d);
    EXPECT_EQ(fdtest::picture_of(d->notes), XmUNSPECIFIED_PIXMAP) << "a font past the configured has no picture";
    EXPECT_EQ(fd_style_get(d->notes), gopix_num_font_entries);
    EXPECT_EQ(dlmain_get_scale(d->margin), 200);
    EXPECT_EQ(dlmain_get_scale(d->size), 29);
    EXPECT_EQ(dlmain_get_option(d->angle), 1);
    EXPECT_EQ(vxdl::text(d->minimum), "12345");
    EXPECT_EQ(errors.seen(), 0);

    auto out = std::make_unique<GoFormat>(*f);
    d->bindings.getval(out.get());
    // memcmp compares the whole record, padding included, so getval must leave every untouched
    // byte as it was.
    EXPECT_EQ(memcmp(out.get(), f.get(), sizeof(GoFormat)), 0);
    EXPECT_EQ(out->leftmargin, 500);
    EXPECT_EQ(out->labelsize, 0.29);
    EXPECT_EQ(out->axis[0].labelangle, 5);
    EXPECT_EQ(out->drawaxes[0], 2);
    EXPECT_STREQ(out->axis[0].limit[GL_MIN], "123456789");
    EXPECT_EQ(out->notesfont, gopix_num_font_entries);
    d->rec->popdown(d->rec);
    XtDestroyWidget(XtParent(d->rec->widget));
}

// Controls the user changed are stored, text limits trimmed and flagged as set; a colour the
// property refuses leaves the field as it was and sets the button back to show it.
TEST_F(FormatKit, ChangedControlsAreStoredAndRefusedValuesLeaveTheField)
{
    auto d = make_dialog(34, "kitTest");
    auto f = awkward_format();
    d->bindings.setval(f.get());
    show(*d);
    XmScaleSetValue(d->margin, 120);
    XmScaleSetValue(d->size, 45);
    dlmain_set_option(d->angle, 2);
    XmToggleButtonGadgetSetState(d->toggle, False, False);
    // The spaces are trimmed: the limit stores 7 and its set flag becomes 1.
    vxdl::retype(d->minimum, " 7 ");
    vxdl::retype(d->format, "%g");
    // The axis colour picked as -1 from the box: the property refuses it.
    vxdl::click(d->axis);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    ASSERT_TRUE(vxdl::wait_viewable(buttons(box)[4]));
    vxdl::click(buttons(box)[4]);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    ASSERT_EQ(fd_style_get(d->axis), -1);

    auto out = std::make_unique<GoFormat>(*f);
    d->bindings.getval(out.get());
    EXPECT_EQ(out->leftmargin, 120);
    EXPECT_DOUBLE_EQ(out->labelsize, 0.45);
    EXPECT_EQ(out->axis[0].labelangle, 2);
    EXPECT_EQ(out->drawaxes[0], 0);
    EXPECT_STREQ(out->axis[0].limit[GL_MIN], "7");
    EXPECT_EQ(out->axis[0].set[GL_MIN], 1);
    EXPECT_STREQ(out->axis[0].labelformat, "%g");
    EXPECT_EQ(out->axiscolour, 2) << "-1 is no axis colour";
    EXPECT_EQ(fd_style_get(d->axis), 2) << "the button shows the field again";
    EXPECT_EQ(fdtest::picture_of(d->axis), static_cast<Pixmap>(gopix_go_pelx_colour(2, 0, nullptr)));

    // An emptied limit is automatic.
    vxdl::retype(d->minimum, "   ");
    d->bindings.getval(out.get());
    EXPECT_EQ(out->axis[0].set[GL_MIN], 0);
    EXPECT_STREQ(out->axis[0].limit[GL_MIN], "");
    d->rec->popdown(d->rec);
    XtDestroyWidget(XtParent(d->rec->widget));
}

// Any bad row makes bind fail and bind nothing; the unknown property name and the unknown widget
// path are each reported on stderr.
TEST_F(FormatKit, RowsThatNameNoPropertyOrWidgetAreRefused)
{
    auto d = make_dialog(34, "kitTest");
    const FdBinding bad[] = {
        {"nosuchproperty", 0, "form1/axisB", FD_COLOUR},
        {"axiscolour", 0, "form1/noSuchB", FD_COLOUR},
        {"leftmargin", 0, "form1/marginSC", FD_SCALE100},  // an int, not a real
        {"xminimum", 0, "form1/minT", FD_TEXT},            // a limit needs its flag
        {"colour", 216, "form1/seriesB", FD_COLOUR},       // no such series
    };
    FdBindings b;
    // stderr is captured so the names in the report can be checked.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(b.bind(d->rec->widget, bad));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(b.size(), 0u);
    EXPECT_NE(said.find("nosuchproperty"), std::string::npos) << said;
    EXPECT_NE(said.find("noSuchB"), std::string::npos) << said;
    XtDestroyWidget(XtParent(d->rec->widget));
}

// With 60 colours the box holds 48 swatches of the same width and no ramp button, and the last
// swatch picks 47.
TEST_F(FormatKitMany, SixtyColoursFillTheBoxWith48SwatchesAndNoWideButton)
{
    const std::vector<Widget> b = buttons(dlbox_box(FD_STYLE_COLOUR));
    ASSERT_EQ(b.size(), 48u);
    for (Widget w : b) {
        Dimension width = 0;
        XtVaGetValues(w, XmNwidth, &width, nullptr);
        EXPECT_EQ(width, 42);
    }
    auto d = make_dialog(34, "kitTest");
    show(*d);
    vxdl::click(d->series);
    Widget box = dlbox_box(FD_STYLE_COLOUR);
    ASSERT_TRUE(vxdl::pump_until([&] { return shown(box); }));
    ASSERT_TRUE(vxdl::wait_viewable(b[47]));
    vxdl::click(b[47]);
    ASSERT_TRUE(vxdl::pump_until([&] { return !shown(box); }));
    EXPECT_EQ(fd_style_get(d->series), 47);
    d->rec->popdown(d->rec);
    XtDestroyWidget(XtParent(d->rec->widget));
}

}  // namespace
