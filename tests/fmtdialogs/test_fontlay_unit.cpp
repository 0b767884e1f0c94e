// The miscellaneous dialog's tick-length limit and the layout dialog's
// margin units, without a display.

#include <gtest/gtest.h>

#include "dlgmisc.h"
#include "dllay.h"
#include "fmtdialogs.h"

#include <climits>

namespace {

TEST(TickLimit, ComesFromTheResourceWithinWhatATickLengthMayBe)
{
    EXPECT_EQ(dlgmisc_max_tick_pixels(), 0) << "nothing before start-up sets it";
    // Tick lengths above 100 are refused by the property check: a longer
    // scale would offer lengths that are never stored.
    const struct {
        int resource, limit;
    } cases[] = {{0, 20}, {-5, 20}, {INT_MIN, 20}, {1, 1}, {35, 35}, {100, 100}, {101, 100}, {150, 100},
                 {INT_MAX, 100}};
    for (const auto &c : cases) {
        init_max_tick_pixels(c.resource);
        EXPECT_EQ(dlgmisc_max_tick_pixels(), c.limit) << c.resource;
    }
}

TEST(MarginUnits, LengthsAndPercentResetTheScalesOtherUnitsLeaveThem)
{
    const DllayMarginRange now{7, 300, 250};
    const struct {
        int units;
        DllayMarginRange after;
    } cases[] = {
        {0, {10, 200, 10}},
        {1, {5, 45, 10}},
        {2, now},
        {-1, now},
    };
    for (const auto &c : cases) {
        const DllayMarginRange r = dllay_unit_range(c.units, now);
        EXPECT_EQ(r.minimum, c.after.minimum) << c.units;
        EXPECT_EQ(r.maximum, c.after.maximum) << c.units;
        EXPECT_EQ(r.value, c.after.value) << c.units;
    }
}

}  // namespace
