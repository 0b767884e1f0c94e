// The annotation dialogs' pieces without a display: the position menus'
// mapping both ways with the values they cannot show, the sensitivities
// per position entry, the offset texts as a field of 12 characters shows
// them and as they are read back, and the body's trimming.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlannot.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

TEST(AnnotationPosition, PositionToMenusAndBack)
{
    struct Case {
        int position;
        int entry, axis;
        bool exact;
    } cases[] = {
        {0, 0, 0, true},   {1, 1, 0, true},  {2, 2, 0, true},   {3, 3, 0, true},   {4, 4, 0, true},
        {5, 5, 0, false},  // the caller's rectangle: no entry says it
        {6, 5, 0, true},   {9, 5, 3, true},  {15, 5, 9, true},
        {16, 5, 10, false},  // y axis 9 and beyond: past the axis menu
        {223, 5, 217, false},
    };
    for (const Case &c : cases) {
        const DlposnShown s = dlposn_shown(c.position);
        EXPECT_EQ(s.entry, c.entry) << c.position;
        EXPECT_EQ(s.axis, c.axis) << c.position;
        EXPECT_EQ(s.exact, c.exact) << c.position;
        // What the menus give back for what they show: the position
        // itself exactly when they can show it.
        if (c.exact)
            EXPECT_EQ(dlposn_position_of(s.entry, s.axis), c.position) << c.position;
        else
            EXPECT_NE(dlposn_position_of(s.entry, s.axis < DLPOSN_AXES ? s.axis : 0), c.position) << c.position;
    }
    // Every pair of the menus maps to a position that shows it again.
    for (int entry = 0; entry < DLPOSN_ENTRIES; entry++)
        for (int axis = 0; axis < DLPOSN_AXES; axis++) {
            const int p = dlposn_position_of(entry, axis);
            const DlposnShown s = dlposn_shown(p);
            EXPECT_TRUE(s.exact);
            EXPECT_EQ(s.entry, entry);
            if (entry == DLPOSN_ENTRIES - 1) {
                EXPECT_EQ(s.axis, axis);
            }
        }
}

TEST(AnnotationPosition, SensitivityPerEntry)
{
    struct Case {
        int entry;
        bool axis, units;
    } cases[] = {{0, false, false}, {1, false, false}, {2, false, true},
                 {3, false, true},  {4, false, true},  {5, true, false}};
    for (const Case &c : cases) {
        EXPECT_EQ(dlposn_axis_sensitive(c.entry), c.axis) << c.entry;
        EXPECT_EQ(dlposn_units_sensitive(c.entry), c.units) << c.entry;
    }
}

TEST(AnnotationPosition, OffsetTextsFitTheFieldWhole)
{
    struct Case {
        double value;
        const char *text;
    } cases[] = {
        {12.5, "12.500000"},
        {-10000, "-10000"},     // "-10000.000000" is 13 characters
        {1e12, "1e+12"},        // never cut to "100000000000" (1e11)
        {-1e-7, "-0.000000"},   // six decimals fit: shown as they are
        {123456.25, "123456.25"},
        {0, "0.000000"},
    };
    for (const Case &c : cases) {
        const std::string t = dlposn_offset_text(c.value);
        EXPECT_EQ(t, c.text) << c.value;
        EXPECT_LE(t.size(), static_cast<size_t>(DLPOSN_OFFSET_CHARS));
        // Read back, the text gives the value to the digits it shows.
        double back = 0;
        ASSERT_TRUE(dlposn_read_offset(t, back)) << t;
        EXPECT_NEAR(back, c.value, std::fabs(c.value) * 1e-6 + 1e-6) << t;
    }
    // The extremes still fit, with as many digits as room allows.
    for (double v : {-1.2345678901234567e300, 1.7976931348623157e308, -123456789012.5}) {
        const std::string t = dlposn_offset_text(v);
        EXPECT_LE(t.size(), static_cast<size_t>(DLPOSN_OFFSET_CHARS)) << t;
        double back = 0;
        ASSERT_TRUE(dlposn_read_offset(t, back)) << t;
        EXPECT_NEAR(back / v, 1.0, 1e-4) << t;
    }
}

TEST(AnnotationPosition, OffsetReading)
{
    struct Case {
        const char *text;
        bool given;
        double value;
    } cases[] = {
        {"", false, 0},       {"   ", false, 0},   {" 7.5 ", true, 7.5}, {"-3", true, -3},
        {"abc", false, 0},    {"nan", false, 0},   {"1e999", false, 0},  {"-inf", false, 0},
        {"5000", true, 5000}, {"\t8000\t", true, 8000},
    };
    for (const Case &c : cases) {
        double v = -42;
        EXPECT_EQ(dlposn_read_offset(c.text, v), c.given) << '"' << c.text << '"';
        EXPECT_EQ(v, c.given ? c.value : -42) << '"' << c.text << "\": a text not given leaves the value";
    }
}

TEST(AnnotationBody, OnlySpacesAreTrimmed)
{
    struct Case {
        const char *typed, *stored;
    } cases[] = {
        {"  Peak  ", "Peak"},
        {"\tPeak\t", "\tPeak\t"},
        {"\nPeak\nsecond\n", "\nPeak\nsecond\n"},
        {" \n Peak \n ", "\n Peak \n"},
        {"     ", ""},
        {"", ""},
        {"a  b", "a  b"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dlannot_trim_body(c.typed), c.stored) << '"' << c.typed << '"';
}

}  // namespace
