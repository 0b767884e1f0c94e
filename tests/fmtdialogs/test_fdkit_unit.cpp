// The kit's pieces that need no display: reals on scales, the palette
// boxes' plan from a picture source, and the format record's fields as
// the bindings reach them.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlbox.h"
#include "dlgrph.h"
#include "fdkit.h"
#include "gomain.h"
#include "goprop.h"

#include <climits>
#include <cmath>
#include <memory>

namespace {

// fd_real_to_scale shows a real in hundredths, cut toward zero: 0.349 shows 34 and -0.29 shows
// -29. In doubles 0.29 * 100 is 28.999999999999996, so 0.29 showing 29 means no drift just below a
// whole hundredth. Values the int cannot hold saturate: NaN shows 0, and anything beyond the int
// range, infinities included, shows INT_MAX or INT_MIN.
TEST(RealOnScale, CutTowardZeroWithoutBinaryDrift)
{
    struct Case {
        double value;
        int shown;
    } cases[] = {
        {0.255, 25}, {0.349, 34}, {0.125, 12}, {0.29, 29},     {0.58, 58},         {-0.29, -29},
        {0.5, 50},   {1.0, 100},  {0.0, 0},    {-0.005, 0},    {0.999, 99},        {2.57, 257},
        {NAN, 0},    {1e300, INT_MAX},         {-1e300, INT_MIN}, {INFINITY, INT_MAX}, {-INFINITY, INT_MIN},
    };
    for (const Case &c : cases)
        EXPECT_EQ(fd_real_to_scale(c.value), c.shown) << c.value;
    // Shown and read back again and again, a value stays put.
    for (double v : {0.29, 0.58, 0.57, 0.01, -0.29, 0.07}) {
        // Five show-and-read cycles must end on exactly the starting real, so a dialog applied
        // over and over never creeps a value by a hundredth.
        double w = v;
        for (int i = 0; i < 5; i++)
            w = fd_scale_to_real(fd_real_to_scale(w));
        EXPECT_DOUBLE_EQ(w, v);
    }
    // The cycle keeps only whole hundredths, so 0.255 shows 25 and comes back as 0.25.
    EXPECT_DOUBLE_EQ(fd_scale_to_real(fd_real_to_scale(0.255)), 0.25);
}

// A colour source the way the style pictures answer: `n` device colours,
// the ramp for -1 at n, its wide variant when asked at n, then the end.
struct ColourSource {
    // The number of device colours; index n is where the ramp sits.
    int n;
    long operator()(int index, int *wide) const
    {
        // wide may be null; when given, it is cleared first, so only the ramp asked for at n
        // reports wide.
        if (wide)
            *wide = 0;
        // Index -1 asks for the ramp's ordinary picture, here 1000 + n, which differs from the
        // 2000 answered at n.
        if (index == -1)
            return 1000 + n;
        // Anything below -1 or past n ends the table.
        if (index < 0 || index > n)
            return -1;
        if (index == n) {
            if (wide)
                *wide = 1;
            return 2000;
        }
        return 1000 + index;
    }
};

// dlbox_plan lays out one cell per colour and then the wide ramp cell, four to a row, with at most
// 48 cells in all. With 47 colours the ramp still fits as the 48th cell; from 48 colours on the
// swatches fill the box and the ramp is left out.
TEST(PalettePlan, ColourBoxesOfEverySize)
{
    struct Case {
        int colours;
        size_t buttons;
        bool last_wide;
    } cases[] = {{4, 5, true}, {0, 1, true}, {46, 47, true}, {47, 48, true}, {48, 48, false}, {60, 48, false}};
    for (const Case &c : cases) {
        const std::vector<DlboxCell> plan = dlbox_plan(ColourSource{c.colours});
        ASSERT_EQ(plan.size(), c.buttons) << c.colours << " colours";
        for (size_t i = 0; i < plan.size(); i++) {
            const DlboxCell &cell = plan[i];
            EXPECT_EQ(cell.index, static_cast<int>(i));
            EXPECT_EQ(cell.row, static_cast<int>(i) / 4);
            EXPECT_EQ(cell.column, static_cast<int>(i) % 4);
            const bool wide = i + 1 == plan.size() && c.last_wide;
            EXPECT_EQ(cell.wide, wide) << c.colours << " colours, button " << i;
            // The wide cell stands for the ramp, so its client is -1 and its picture is the wide
            // answer 2000; every other cell's client and picture follow its index.
            EXPECT_EQ(cell.client, wide ? -1 : static_cast<int>(i));
            EXPECT_EQ(cell.picture, wide ? 2000 : 1000 + static_cast<long>(i));
        }
    }
    // Four colours: one row of four swatches, then the wide button alone.
    const std::vector<DlboxCell> four = dlbox_plan(ColourSource{4});
    // With four colours the fifth cell, index 4, starts row 1 at column 0.
    EXPECT_EQ(four[4].row, 1);
    EXPECT_EQ(four[4].column, 0);
}

// A source that never sets wide gives one plain cell per picture until it answers -1, capped at
// 48; zero pictures give an empty plan.
TEST(PalettePlan, StyleBoxesStopAtTheTableEndOrAt48)
{
    for (int n : {0, 1, 2, 4, 5, 47, 48, 49, 200}) {
        const std::vector<DlboxCell> plan =
            dlbox_plan([n](int index, int *) { return index < n ? 10L + index : -1L; });
        EXPECT_EQ(plan.size(), static_cast<size_t>(std::min(n, 48))) << n;
        for (const DlboxCell &cell : plan)
            EXPECT_FALSE(cell.wide);
    }
}

// goprop_go_format_field returns the address of the record's own field for a property and
// qualifier. It returns null for a qualifier out of range (series 216 or -1, axis 3), for limit
// texts, which goprop_go_format_limit reaches instead, and for properties whose values live
// outside the record.
TEST(FormatFields, TheBindingsReachTheRecordsOwnFields)
{
    auto f = std::make_unique<GoFormat>();
    struct Case {
        int property, qualifier;
        const void *field;  // null: none
    } cases[] = {
        {GP_GRAPHTYPE, 0, &f->graphtype},
        {GP_COLOUR, 215, &f->dataset[215].colour},
        {GP_ASLINE, 7, &f->dataset[7].asline},
        {GP_COLOUR, 216, nullptr},
        {GP_COLOUR, -1, nullptr},
        {GP_AXISCOLOUR, 0, &f->axiscolour},
        {GP_TOPMARGIN, 0, &f->topmargin},
        {GP_BOTTOMMARGIN, 0, &f->bottommargin},
        {GP_LABELSIZE, 0, &f->labelsize},
        {GP_DRAWAXES, 2, &f->drawaxes[2]},
        {GP_DRAWAXES, 3, nullptr},
        {GP_LGDSTEXT, 3, f->lgdstext[3]},
        {GP_YLABELFORMAT, 0, f->axis[1].labelformat},
        {GP_SYLOGARITHMIC, 214, &f->secy[214].axis.logarithmic},
        {GP_YMAXIMUM, 0, nullptr},   // a limit text
        {GP_TITLE, 0, nullptr},      // in the annotation objects
        {GP_ANNOTFONT, 0, nullptr},
        {-1, 0, nullptr},
        {GO_NUM_PROPERTIES, 0, nullptr},
    };
    for (const Case &c : cases)
        EXPECT_EQ(goprop_go_format_field(f.get(), c.property, c.qualifier), c.field)
            << c.property << " " << c.qualifier;
    // Without a record there is no field to point at.
    EXPECT_EQ(goprop_go_format_field(nullptr, GP_COLOUR, 0), nullptr);

    struct Limit {
        int property, qualifier;
        const char *text;
        const int32_t *set;
    } limits[] = {
        {GP_YMAXIMUM, 0, f->axis[1].limit[GL_MAX], &f->axis[1].set[GL_MAX]},
        {GP_XMINIMUM, 0, f->axis[0].limit[GL_MIN], &f->axis[0].set[GL_MIN]},
        {GP_SYMINIMUM, 214, f->secy[214].axis.limit[GL_MIN], &f->secy[214].axis.set[GL_MIN]},
        {GP_HBINSIZE, 0, f->hbinsize, &f->hbinsize_set},
        {GP_THETA_START, 0, f->theta_start.text, &f->theta_start.set},
        {GP_THRESH_VAL, 7, f->threshold[7].value, &f->threshold[7].set},
    };
    for (const Limit &l : limits) {
        char *text = nullptr;
        int32_t *set = nullptr;
        // A limit property yields both its text buffer and its set flag, and returns 1.
        ASSERT_EQ(goprop_go_format_limit(f.get(), l.property, l.qualifier, &text, &set), 1) << l.property;
        EXPECT_EQ(text, l.text) << l.property;
        EXPECT_EQ(set, l.set) << l.property;
    }
    char *text = nullptr;
    int32_t *set = nullptr;
    // Properties that are not limits, and negative numbers, return 0.
    for (int p : {int(GP_COLOUR), int(GP_YLOGARITHMIC), int(GP_TITLE), -3})
        EXPECT_EQ(goprop_go_format_limit(f.get(), p, 0, &text, &set), 0) << p;
    EXPECT_EQ(goprop_go_format_limit(f.get(), GP_SYMINIMUM, 215, &text, &set), 1) << "qualifiers wrap as the getter's";

    struct Length {
        int property;
        size_t length;
    } lengths[] = {{GP_LGDSTEXT, 60}, {GP_LGDOLEXT, 60}, {GP_GRAPHNAME, 14}, {GP_XLABELFORMAT, 16},
                   {GP_SYLABELFORMAT, 16}, {GP_YMAXIMUM, 12}};
    // These are the text lengths the bindings use for each text property.
    for (const Length &l : lengths)
        EXPECT_EQ(goprop_go_format_text_length(l.property), l.length) << l.property;
}

// dlgrph_kind_plan walks the slots in order, skips empty ones, and lays the kinds out five to a
// row: 22 kinds give four full rows and two over.
TEST(KindPlan, RowsOfFiveInSlotOrderWithHolesSkipped)
{
    // Static storage zeroes every class, so only kind differs between them.
    static GoClass classes[GO_CLASSES];
    GoClass *slots[GO_CLASSES] = {};
    for (int i = 0; i < 22; i++) {
        classes[i].kind = i;
        slots[i] = &classes[i];
    }
    std::vector<DlgrphKindCell> plan = dlgrph_kind_plan(slots);
    ASSERT_EQ(plan.size(), 22u);
    int per_row[5] = {};
    for (size_t b = 0; b < plan.size(); b++) {
        EXPECT_EQ(plan[b].kind, static_cast<int>(b));
        EXPECT_EQ(plan[b].column, static_cast<int>(b) % 5);
        per_row[plan[b].row]++;
    }
    EXPECT_EQ((std::vector<int>(per_row, per_row + 5)), (std::vector<int>{5, 5, 5, 5, 2}));

    // Holes: the kinds keep their slot order and the grid closes up.
    GoClass *holes[GO_CLASSES] = {};
    holes[0] = &classes[3];
    holes[4] = &classes[7];
    holes[5] = &classes[1];
    holes[29] = &classes[20];
    for (int i = 10; i < 14; i++)
        holes[i] = &classes[i];
    plan = dlgrph_kind_plan(holes);
    // The expected kinds follow the slot order 0, 4, 5, 10 to 13, 29, not the order of the kinds.
    const int kinds[] = {3, 7, 1, 10, 11, 12, 13, 20};
    ASSERT_EQ(plan.size(), std::size(kinds));
    for (size_t b = 0; b < plan.size(); b++) {
        EXPECT_EQ(plan[b].kind, kinds[b]) << b;
        EXPECT_EQ(plan[b].row, static_cast<int>(b) / 5) << b;
    }
    // No slots give no cells.
    EXPECT_TRUE(dlgrph_kind_plan(std::span<GoClass *const>()).empty());
}

}  // namespace
