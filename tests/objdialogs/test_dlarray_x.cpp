// The array viewer under Xvfb with real widgets: its labels, the page drawn
// into the window area read back at computed pixels, paging with the
// arrows and clipping, clicks in both areas, Set with a number and with
// text that is none, and the view-only mode.

#include "dltestkit.h"  // first: gtest before the X headers

#include "dlarray.h"
#include "dlarraycalc.h"

#include <X11/Xutil.h>
#include <Xm/Scale.h>

#include <vector>

namespace {

class ArrayViewerX : public testing::Test {
protected:
    DialogRecord *rec = &dlmain_dialogs[DL_ARRAY];
    std::vector<double> values;
    DlArrayValue value{};

    static void SetUpTestSuite()
    {
        vxdl::app();
        dlmain_clear_dialogs();
        dlarray_initialise_array_dialog(&dlmain_dialogs[DL_ARRAY]);
        ASSERT_EQ(dlmain_dialogs[DL_ARRAY].create(&dlmain_dialogs[DL_ARRAY], vxdl::app().top), 0);
    }
    void SetUp() override
    {
        rec->apply = [](DialogRecord *, int *done) { *done = 1; };
        rec->dismiss = [](DialogRecord *r, int *done) {
            r->popdown(r);
            *done = 1;
        };
        values.resize(51);
        for (size_t i = 0; i < values.size(); i++)
            values[i] = double(i);
        strcpy(value.name, "SAMPLES");
        value.maximum_length = 51;
        value.length = 51;
        value.data = values.data();
        value.type = DLA_REAL;
        value.width = 10;
        value.precision = 1;
    }
    void TearDown() override
    {
        if (rec->widget && XtIsManaged(rec->widget))
            rec->popdown(rec);
        vxdl::pump_idle();
    }
    void open(int title_mode = 2)
    {
        ASSERT_EQ(rec->setval(rec, &value), 0);
        ASSERT_EQ(rec->popup(rec, 30, 30, 1, title_mode), 0);
        ASSERT_TRUE(vxdl::wait_viewable(rec->widget));
        vxdl::pump_idle();
    }
    Widget named(const char *name)
    {
        Widget w = vxdl::find(rec->widget, name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    int scale_value()
    {
        int v = 0;
        XmScaleGetValue(named("indexSC"), &v);
        return v;
    }
    // The pixels of an area, and its foreground.
    bool drawn(const char *area, int x, int y)
    {
        Widget a = named(area);
        Pixel fg = 0;
        XtVaGetValues(a, XmNforeground, &fg, nullptr);
        XImage *im = XGetImage(XtDisplay(a), XtWindow(a), 0, 0, DLA_AREA_W, DLA_AREA_H, AllPlanes, ZPixmap);
        if (!im)
            return false;
        const bool on = XGetPixel(im, x, y) == fg;
        XDestroyImage(im);
        return on;
    }
    // Clicks button 1 at a point of an area (press and release).
    void click_at(const char *area, int x, int y)
    {
        Widget a = named(area);
        for (int type : {ButtonPress, ButtonRelease}) {
            XEvent e{};
            e.xbutton.type = type;
            e.xbutton.display = XtDisplay(a);
            e.xbutton.window = XtWindow(a);
            e.xbutton.button = Button1;
            e.xbutton.x = x;
            e.xbutton.y = y;
            e.xbutton.same_screen = True;
            XSendEvent(XtDisplay(a), XtWindow(a), True, type == ButtonPress ? ButtonPressMask : ButtonReleaseMask, &e);
        }
        XFlush(XtDisplay(a));
        vxdl::pump_idle();
    }
};

TEST_F(ArrayViewerX, ShowsPagesAndChangesElements)
{
    open();
    EXPECT_EQ(vxdl::label(named("anameL")), "Column: SAMPLES");
    EXPECT_EQ(vxdl::label(named("maxlenL")), "Maximum length: 51");
    EXPECT_EQ(vxdl::label(named("actlenL")), "Length: 51");
    EXPECT_EQ(vxdl::text(named("valueT")), "0.0");
    // Element 10 of 0..50 at x 40, y 99 - 10/50 × 99; element 25 at x 100.
    ASSERT_TRUE(vxdl::pump_until([&] { return drawn("windowA", 40, dla_y(10, 0, 50)); }));
    EXPECT_TRUE(drawn("windowA", 100, dla_y(25, 0, 50)));
    EXPECT_FALSE(drawn("windowA", 100, 5));
    // A click in the window area moves the cursor to x / 4.
    click_at("windowA", 9, 50);
    EXPECT_EQ(scale_value(), 3);
    EXPECT_EQ(vxdl::text(named("valueT")), "2.0");
    // The second page holds element 50 alone: the position is clipped.
    vxdl::press(named("pagerA"));
    vxdl::pump_idle();
    EXPECT_EQ(scale_value(), 51);
    EXPECT_EQ(vxdl::text(named("valueT")), "50.0");
    vxdl::press(named("pagerA"));  // no page beyond the last
    vxdl::pump_idle();
    EXPECT_EQ(scale_value(), 51);
    // Text that is no number changes nothing; a number is stored.
    vxdl::set_text(named("valueT"), "abc");
    vxdl::press(named("setvalB"));
    EXPECT_EQ(values[50], 50);
    vxdl::set_text(named("valueT"), "7.5");
    vxdl::press(named("setvalB"));
    EXPECT_EQ(values[50], 7.5);
    // The overview: a click at x 100 of 100 elements' scale is element 50.
    vxdl::press(named("pagelA"));
    vxdl::pump_idle();
    EXPECT_EQ(scale_value(), 1);
    click_at("overviewA", 100, 50);
    EXPECT_EQ(scale_value(), 51);
    EXPECT_TRUE(XtIsSensitive(named("setvalB")));
}

TEST_F(ArrayViewerX, ViewOnlyInTitleMode5)
{
    open(5);
    EXPECT_FALSE(XtIsSensitive(named("valueT")));
    EXPECT_FALSE(XtIsSensitive(named("setvalB")));
    rec->popdown(rec);
    open(2);
    EXPECT_TRUE(XtIsSensitive(named("valueT")));
    EXPECT_TRUE(XtIsSensitive(named("setvalB")));
}

}  // namespace
