// The graph view's zoom arithmetic and read-out texts without a window:
// the pan shift, the cursor's and the measuring line's texts by column
// type, zooming and panning graphs on the recording driver, and the
// measuring line's refusal.

#include "gographkit.h"

#include "dlmess.h"
#include "dygrph.h"
#include "dymain.h"
#include "dyzoom.h"
#include "grkind.h"

namespace {

using gokit::col;
using gokit::num;

// Builds a column descriptor from only a type, width and precision; every other field stays zero
// from the value initialisation, and the three values are narrowed to int16_t.
DozColDesc column(int type, int width, int precision)
{
    DozColDesc c{};
    c.type = static_cast<int16_t>(type);
    c.width = static_cast<int16_t>(width);
    c.precision = static_cast<int16_t>(precision);
    return c;
}

// The window's fields run ymax, ymin, xmax, xmin, so the shift is the percent of that axis's
// extent. Left by 25% over x 4..10 moves both x ends by 0.25 * 6 = 1.5, giving 2.5..8.5, while y
// stays 20..40; direction 0 returns the window as given.
TEST(ZoomArithmetic, APanShiftsTheWindowByItsShareOfTheExtent)
{
    const GoZoomWindow w{40, 20, 10, 4, 0, 0};  // y 20..40, x 4..10
    struct Case {
        const char *what;
        int direction, percent;
        GoZoomWindow want;
    } cases[] = {
        {"left by 100% moves a full width", DY_PAN_LEFT, 100, {40, 20, 4, -2, 0, 0}},
        {"right by 100%", DY_PAN_RIGHT, 100, {40, 20, 16, 10, 0, 0}},
        {"up by 100% moves a full height", DY_PAN_UP, 100, {60, 40, 10, 4, 0, 0}},
        {"down by 50%", DY_PAN_DOWN, 50, {30, 10, 10, 4, 0, 0}},
        {"left by 25%", DY_PAN_LEFT, 25, {40, 20, 8.5, 2.5, 0, 0}},
        {"no direction", 0, 100, w},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Only the four bounds are compared; the window's last two fields are left unchecked.
        const GoZoomWindow got = dyzoom_pan_window(w, c.direction, c.percent);
        EXPECT_DOUBLE_EQ(got.ymax, c.want.ymax);
        EXPECT_DOUBLE_EQ(got.ymin, c.want.ymin);
        EXPECT_DOUBLE_EQ(got.xmax, c.want.xmax);
        EXPECT_DOUBLE_EQ(got.xmin, c.want.xmin);
    }
}

// The expected texts fix the formatting rules. A real column of precision 2 shows one digit more
// ("1.500"), long and date columns show one decimal, and a precision of -1 switches to exponent
// form. 123456.75 in an 8-wide column drops to one decimal ("123456.8").
TEST(ZoomArithmetic, CursorTextsByColumnType)
{
    const DozColDesc real2 = column(DOZ_T_REAL, 10, 2), real_any = column(DOZ_T_REAL, 10, -1),
                     sreal1 = column(DOZ_T_SREAL, 8, 1), longint = column(DOZ_T_LONG, 6, 0),
                     date = column(DOZ_T_DATE, 10, 0);
    struct Case {
        const char *what;
        double x, y;
        const DozColDesc *xt, *yt;
        const char *xtext, *ytext;
    } cases[] = {
        {"real columns one digit finer", 1.5, 2.25, &real2, &sreal1, "1.500", "2.25"},
        {"whole numbers with one decimal", 42, 7, &longint, &date, "42.0", "7.0"},
        {"a real column of no precision in exponent form", 1234.5, 3, &real_any, &longint, "1.2345e+03", "3.0"},
        {"too wide for the column: fewer decimals", 123456.75, 1, &sreal1, &longint, "123456.8", "1.0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DyCursorTexts t = dyzoom_cursor_texts(c.x, c.y, c.xt, c.yt);
        EXPECT_EQ(t.x, c.xtext);
        EXPECT_EQ(t.y, c.ytext);
    }
}

TEST(ZoomArithmetic, MeasureTexts)
{
    const DozColDesc real2 = column(DOZ_T_REAL, 10, 2), real_any = column(DOZ_T_REAL, 10, -1),
                     longint = column(DOZ_T_LONG, 6, 0);
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        const DozColDesc *xt, *yt;
        const char *dx, *dy, *slope, *intercept;
    } cases[] = {
        {"vertical: no slope", 2, 1, 2, 9, &real2, &longint, "0.0000", "8.00", "???", "???"},
        {"horizontal: slope 0", 0, 5, 4, 5, &real2, &longint, "4.0000", "0.00", "0.0000", "5.00"},
        {"shallow: dy / dx", 0, 0, 4, 1, &real2, &longint, "4.0000", "1.00", "0.2500", "0.00"},
        {"steep: the reciprocal of dx / dy", 1, 2, 3, 8, &real2, &longint, "2.0000", "6.00", "3.0000", "-1.00"},
        {"falling", 1, 8, 3, 2, &real2, &longint, "2.0000", "-6.00", "-3.0000", "11.00"},
        {"a column of no precision: exponent form, and for the slope", 1, 2, 3, 8, &real_any, &longint,
         "2.00000e+00", "6.00", "3.00000e+00", "-1.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const DyMeasureTexts t = dyzoom_measure_texts(c.x1, c.y1, c.x2, c.y2, c.xt, c.yt);
        EXPECT_EQ(t.dx, c.dx);
        EXPECT_EQ(t.dy, c.dy);
        EXPECT_EQ(t.slope, c.slope);
        EXPECT_EQ(t.intercept, c.intercept);
    }
}

// Line graphs of the kind table on the recording driver.
class ZoomView : public ::testing::Test {
protected:
    // The order matters: the dataset manager is reset and message boxes are recorded before
    // graphics start, and the graph objects exist before the canvas is sized. The assertion ends
    // the test if graphics cannot start.
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        gokit::record_boxes();
        ASSERT_TRUE(gokit::start_graphics());
        gokinds_go_initialise_objects(nullptr);
        gomain_go_set_run_mode(0);
        dygrph_dy_resize(600, 450);
    }
    // Clears the graphs while graphics are still running, then stops them, drops the display hooks
    // and resets the datasets so that the next test starts empty.
    void TearDown() override
    {
        dygrph_dy_clear_graph(0, 0);
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }
    // A line graph of y = 2x over x = 0..10, drawn.
    GoGraph *line_graph(int x, int y)
    {
        const int r[4] = {x, y, 280, 200};
        GoGraph *g = dygrph_dy_new_graph(0, 0, 0, r);
        EXPECT_NE(g, nullptr);
        std::vector<std::vector<gokit::Cell>> rows;
        for (int i = 0; i <= 10; i++)
            rows.push_back({num(2 * i), num(i)});  // y first
        // Eleven rows with y first (0, 2, .. 20) and x second (0..10). The test then checks that
        // the drawn graph took the newly loaded dataset as its first.
        const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, rows, 1);
        dsmgr_archive.current = d;
        dygrph_dy_new_data(1);
        EXPECT_EQ(g->first, d);
        return g;
    }
};

// The assertion stops only this helper, not the calling test, when the graph has no zoom window.
void expect_window(const GoGraph *g, double xmin, double xmax, double ymin, double ymax)
{
    ASSERT_TRUE(g->zoomed && g->zoom);
    EXPECT_DOUBLE_EQ(g->zoom->xmin, xmin);
    EXPECT_DOUBLE_EQ(g->zoom->xmax, xmax);
    EXPECT_DOUBLE_EQ(g->zoom->ymin, ymin);
    EXPECT_DOUBLE_EQ(g->zoom->ymax, ymax);
}

TEST_F(ZoomView, APanMovesTheSelectedGraphsOwnWindowAndStopsAtItsWorld)
{
    // Two graphs side by side. With no zoom window yet, a pan returns 0 and leaves the other graph
    // unzoomed.
    GoGraph *a = line_graph(5, 5), *b = line_graph(300, 5);
    EXPECT_EQ(dyzoom_dy_zoom_pan(DY_PAN_LEFT), 0) << "an unzoomed graph does not pan";
    EXPECT_FALSE(b->zoomed);
    // a is zoomed to x 2..4, y 4..8, and b to x 6..8, y 12..16.
    const GoZoomWindow wa{8, 4, 4, 2, 0, 0}, wb{16, 12, 8, 6, 0, 0};
    ASSERT_EQ(dygraph_dy_select_graph(a, 1), 1);
    ASSERT_EQ(dy_zoom_graph_absolute(&wa), 1);
    ASSERT_EQ(dygraph_dy_select_graph(b, 1), 1);
    ASSERT_EQ(dy_zoom_graph_absolute(&wb), 1);
    expect_window(a, 2, 4, 4, 8);
    EXPECT_EQ(dyzoom_dy_is_multi_zoomed(), 0);
    // b was zoomed last; a, selected, pans its own window.
    ASSERT_EQ(dygraph_dy_select_graph(a, 1), 1);
    // A pan moves by a full extent: a's x goes from 2..4 to 4..6, while b, zoomed last but not
    // selected, keeps its window.
    ASSERT_EQ(dyzoom_dy_zoom_pan(DY_PAN_RIGHT), 1);
    expect_window(a, 4, 6, 4, 8);
    expect_window(b, 6, 8, 12, 16);
    ASSERT_EQ(dyzoom_dy_zoom_pan(DY_PAN_UP), 1);
    expect_window(a, 4, 6, 8, 12);
    // The world (the unzoomed axes, 0 to 10 across) stops the window: a
    // pan wholly beyond it collapses when clipped and changes nothing.
    const double *world = a->canvas->modes.axisbox;
    const double left = std::min(world[0], world[3]);
    ASSERT_DOUBLE_EQ(left, 0);
    // Two pans left take a's x from 4..6 to 2..4 and then to 0..2. A third pan would give -2..0,
    // wholly left of the world's 0, so it returns 0 and keeps the window.
    ASSERT_EQ(dyzoom_dy_zoom_pan(DY_PAN_LEFT), 1);
    ASSERT_EQ(dyzoom_dy_zoom_pan(DY_PAN_LEFT), 1);
    expect_window(a, 0, 2, 8, 12);
    EXPECT_EQ(dyzoom_dy_zoom_pan(DY_PAN_LEFT), 0);
    expect_window(a, 0, 2, 8, 12);
    GoZoomWindow box{};
    ASSERT_EQ(dyzoom_dy_zoom_box(&box), 1);
    EXPECT_DOUBLE_EQ(box.xmin, left);
    // A pan replaces the window: one pop leaves the graph unzoomed.
    ASSERT_EQ(dyzoom_dy_popzoom_graph(), 1);
    EXPECT_FALSE(a->zoomed);
    EXPECT_EQ(dyzoom_dy_zoom_box(&box), 0);
    // Zooms push: the pop goes back one, the unzoom all the way.
    ASSERT_EQ(dygraph_dy_select_graph(b, 1), 1);
    // A zoom inside b's window pushes a second level, which is what makes the graph report
    // multi-zoomed.
    const GoZoomWindow inner{15, 13, 7.5, 6.5, 0, 0};
    ASSERT_EQ(dy_zoom_graph_absolute(&inner), 1);
    EXPECT_EQ(dyzoom_dy_is_multi_zoomed(), 1);
    ASSERT_EQ(dyzoom_dy_popzoom_graph(), 1);
    expect_window(b, 6, 8, 12, 16);
    // Unzooming with 1 drops every level and frees the window, leaving the zoom pointer null.
    ASSERT_EQ(dyzoom_dy_unzoom_graph(1), 1);
    EXPECT_FALSE(b->zoomed);
    EXPECT_EQ(b->zoom, nullptr);
    EXPECT_TRUE(gokit::boxes().empty());
}

TEST_F(ZoomView, AWindowOutsideTheWorldOrAGraphWithoutZoomChangesNothing)
{
    GoGraph *g = line_graph(5, 5);
    const GoZoomWindow away{500, 400, 300, 200, 0, 0};
    // This refusal shows no message box; the single box checked below comes from the class that
    // forbids zooming.
    EXPECT_EQ(dy_zoom_graph_absolute(&away), 0) << "collapses when clipped";
    EXPECT_FALSE(g->zoomed);
    // The graph class is copied with zoom_allowed off, swapped in for the call, and restored right
    // after, so that later tests see the original class.
    GoClass no_zoom = *gomain_graph_class[0];
    no_zoom.zoom_allowed = 0;
    GoClass *kept = gomain_graph_class[0];
    gomain_graph_class[0] = &no_zoom;
    const GoZoomWindow inside{8, 4, 4, 2, 0, 0};
    EXPECT_EQ(dy_zoom_graph_absolute(&inside), 0);
    gomain_graph_class[0] = kept;
    EXPECT_FALSE(g->zoomed);
    ASSERT_EQ(gokit::boxes().size(), 1u);
    EXPECT_EQ(gokit::boxes()[0].rfind("69/18: ", 0), 0u) << gokit::boxes()[0];
}

TEST_F(ZoomView, ARefusedMeasureLeavesTheErrorModeAsItWas)
{
    line_graph(5, 5);
    // Clearing this bit in a copied class makes dyzoom_dy_use_measure refuse; the original pointer
    // is put back at the end.
    GoClass no_measure = *gomain_graph_class[0];
    no_measure.modes &= ~2;
    GoClass *kept = gomain_graph_class[0];
    gomain_graph_class[0] = &no_measure;
    const int before = dlmess_dialog_get_error_mode();
    // In each error mode the refusal returns 0, shows exactly one box, and must leave the mode as
    // it was set before the call.
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        gokit::boxes().clear();
        dlmess_dialog_set_error_mode(mode);
        EXPECT_EQ(dyzoom_dy_use_measure(0), 0);
        EXPECT_EQ(dlmess_dialog_get_error_mode(), mode);
        ASSERT_EQ(gokit::boxes().size(), 1u);
        EXPECT_EQ(gokit::boxes()[0].rfind("69/23: ", 0), 0u) << gokit::boxes()[0];
    }
    dlmess_dialog_set_error_mode(before);
    gomain_graph_class[0] = kept;
}

}  // namespace
