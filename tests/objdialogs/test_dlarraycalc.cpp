// The array viewer's arithmetic: elements by type with the NaN and range
// rules, the value range, pages and clipping, the drawn points and the
// value text.

#include "dlarraycalc.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

TEST(ArrayViewer, ElementsAreWrittenByTypeWithinTheirRange)
{
    const double nan = std::nan("");
    struct Case {
        int type;
        double in;
        double out;
    } cases[] = {
        {DLA_LONG, 12.9, 12},          {DLA_LONG, -12.9, -12},     {DLA_LONG, nan, INT32_MAX},
        {DLA_LONG, 1e20, INT32_MAX},   {DLA_LONG, -1e20, INT32_MIN},
        {DLA_SHORT, 300.7, 300},       {DLA_SHORT, nan, -1},       {DLA_SHORT, 1e10, 32767},
        {DLA_SHORT, -1e10, -32768},    {DLA_TINY, 7.5, 7},         {DLA_TINY, nan, 255},
        {DLA_TINY, 300, 255},          {DLA_TINY, -4, 0},          {DLA_REAL, 2.25, 2.25},
        {DLA_SREAL, 0.5, 0.5},
    };
    for (const Case &c : cases) {
        unsigned char buf[32] = {};
        ASSERT_TRUE(dla_set(buf, c.type, 1, c.in));
        EXPECT_EQ(dla_get(buf, c.type, 1), c.out) << c.type << " " << c.in;
        EXPECT_EQ(dla_get(buf, c.type, 0), 0) << "element 0 untouched";
    }
    unsigned char buf[8] = {};
    EXPECT_FALSE(dla_set(buf, 4, 0, 1.0));  // a date array is not numeric
    EXPECT_EQ(dla_get(buf, 4, 0), 0);
}

TEST(ArrayViewer, RangeOfTheElements)
{
    struct Case {
        std::vector<double> values;
        double lo, hi;
    } cases[] = {
        {{5, 5, 5}, 0, 10}, {{0, 0}, 0, 1}, {{-3, -3}, -6, 0}, {{1, 4, -2}, -2, 4}, {{}, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<double> a = c.values;
        double lo = -99, hi = -99;
        dla_range(a.data(), DLA_REAL, static_cast<int>(a.size()), &lo, &hi);
        EXPECT_EQ(lo, c.lo);
        EXPECT_EQ(hi, c.hi);
    }
}

TEST(ArrayViewer, PagesAndClipping)
{
    struct Case {
        int maximum, page, position;
        int stride, out_page, out_position;
    } cases[] = {
        {50, 0, 49, 1, 0, 49},   // one page
        {51, 1, 30, 2, 1, 0},    // the second page holds one element
        {51, 5, 30, 2, 1, 0},    // beyond the last page
        {120, 2, 25, 3, 2, 19},  // 20 on the last page
        {100, 1, 49, 2, 1, 49},
    };
    for (const Case &c : cases) {
        int page = c.page, position = c.position;
        EXPECT_EQ(dla_stride(c.maximum), c.stride);
        dla_clip(c.maximum, &page, &position);
        EXPECT_EQ(page, c.out_page) << c.maximum;
        EXPECT_EQ(position, c.out_position) << c.maximum;
    }
    EXPECT_EQ(dla_overview_index(199, 51), 99);
    EXPECT_EQ(dla_overview_index(100, 50), 25);
}

TEST(ArrayViewer, PointsOfARun)
{
    std::vector<double> a(300);
    for (size_t i = 0; i < a.size(); i++)
        a[i] = double(i);
    double lo = 0, hi = 0;
    dla_range(a.data(), DLA_REAL, 300, &lo, &hi);
    EXPECT_EQ(dla_y(hi, lo, hi), 0);   // the maximum on the area's top row
    EXPECT_EQ(dla_y(lo, lo, hi), 99);
    // The whole array: above 200 elements each still gets its own x.
    std::vector<DlaPoint> all = dla_points(a.data(), DLA_REAL, 300, 300, 300, 0, -1, lo, hi);
    ASSERT_EQ(all.size(), 300u);
    EXPECT_EQ(all[150].x, 100);
    EXPECT_EQ(all[299].x, 199);
    // A page in the window: 4 pixels an element, never beyond the length.
    std::vector<DlaPoint> page = dla_points(a.data(), DLA_REAL, 260, 300, 50, 250, 1, lo, hi);
    ASSERT_EQ(page.size(), 10u);
    EXPECT_EQ(page[9].x, 36);
}

TEST(ArrayViewer, ValueText)
{
    double r[2] = {3.14159, -2};
    int16_t s[2] = {-7, 12};
    EXPECT_EQ(dla_value_text(r, DLA_REAL, 2, 0, 10, 2), "3.14");
    EXPECT_EQ(dla_value_text(r, DLA_REAL, 2, 1, 12, -1), "-2.000000e+00");
    EXPECT_EQ(dla_value_text(s, DLA_SHORT, 2, 0, 6, 0), "-7");
    EXPECT_EQ(dla_value_text(s, DLA_SHORT, 2, 2, 6, 0), "");  // beyond the length
    double v = 0;
    EXPECT_TRUE(dla_scan(" 4.5", &v));
    EXPECT_EQ(v, 4.5);
    EXPECT_FALSE(dla_scan("abc", &v));
}

}  // namespace
