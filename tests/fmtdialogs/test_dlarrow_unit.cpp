// The arrows dialog's pieces without a display: which arrow is chosen after
// a delete, and what a coordinate field gives back.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlarrow.h"

#include <string>

namespace {

TEST(ArrowList, ChoiceAfterDelete)
{
    struct Case {
        int n, s, chosen;
    } cases[] = {
        {1, 1, 0},    // the only arrow: nothing left, the dialog reset
        {2, 1, 1},    // the first of two: the one that took its place
        {2, 2, 1},    // the last of several: the first
        {5, 3, 3},    // one in the middle: the next, now at its position
        {5, 5, 1},
        {31, 30, 30}, // past the first block of thirty
        {31, 31, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dlarrow_after_delete(c.n, c.s), c.chosen) << c.n << " items, position " << c.s;
}

TEST(ArrowList, CoordinateFieldGivesTheHeldTextWholeUntilChanged)
{
    const std::string forty(40, '7');
    const std::string shown40 = forty.substr(0, DLARROW_TIP_CHARS);
    struct Case {
        std::string held, shown, field, result;
    } cases[] = {
        // Left as shown: the whole text, not the field's twelve characters.
        {forty, shown40, shown40, forty},
        {"2024-03-01", "2024-03-01", "2024-03-01", "2024-03-01"},
        // Held with blanks around it: they stay while the field is left.
        {" 12 ", " 12 ", " 12 ", " 12 "},
        // Changed: the field's text without blanks at both ends.
        {forty, shown40, "1500", "1500"},
        {"", "", "  5 ", "5"},
        {"\t3\t", "\t3\t", "\t4", "4"},
        // Emptied: the coordinate is no longer given.
        {"1500", "1500", "", ""},
        {"1500", "1500", "   ", ""},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dlarrow_tip_from_field(c.held, c.shown, c.field), c.result)
            << '"' << c.held << "\" shown \"" << c.shown << "\" field \"" << c.field << '"';
}

}  // namespace
