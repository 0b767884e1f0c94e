// The zoom dialog's limits without a display: what a typed limit reads as,
// the window four of them make, and the text a field shows for a limit.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlzoom.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

TEST(ZoomLimits, ATypedLimitReadsOnlyAsAFiniteNumber)
{
    const struct {
        const char *text;
        bool reads;
        double value;
    } cases[] = {
        {"5", true, 5},
        {" 5 ", true, 5},
        {"\t-2.5e3", true, -2500},
        {"0.000125", true, 0.000125},
        {"", false, 0},
        {"   ", false, 0},
        {"NULL", false, 0},  // the validation lets the word through
        {"abc", false, 0},
        {"5abc", false, 0},
        {"1 2", false, 0},
        {"inf", false, 0},
        {"-infinity", false, 0},
        {"nan", false, 0},
        {"1e999", false, 0},  // beyond the doubles: infinite
        {"0x10", false, 0},
    };
    for (const auto &c : cases) {
        double v = -7;
        EXPECT_EQ(dlzoom_read_limit(c.text, &v), c.reads) << '"' << c.text << '"';
        EXPECT_EQ(v, c.reads ? c.value : -7) << '"' << c.text << "\": a refused text leaves the limit";
    }
    double v = 0;
    EXPECT_FALSE(dlzoom_read_limit(nullptr, &v));
}

TEST(ZoomLimits, FourLimitsMakeAWindowInOrder)
{
    const struct {
        const char *texts[4];  // x lower, x upper, y lower, y upper
        int ok;
        double xmin, xmax, ymin, ymax;
    } cases[] = {
        {{"1", "2", "10", "20"}, 1, 1, 2, 10, 20},
        // Typed the wrong way round: the same window.
        {{"2", "1", "20", "10"}, 1, 1, 2, 10, 20},
        {{"2", "1", "10", "20"}, 1, 1, 2, 10, 20},
        {{" -3 ", "-4", "0", "0.5"}, 1, -4, -3, 0, 0.5},
        // A field that does not read clears the flag; the rest still read
        // (and the swap still orders each pair).
        {{"", "2", "10", "20"}, 0, 2, 99, 10, 20},
        {{"1", "NULL", "10", "20"}, 0, 1, 99, 10, 20},
        {{"1", "2", "abc", "20"}, 0, 1, 2, 20, 99},
        {{"1", "2", "10", "1e999"}, 0, 1, 2, 10, 99},
    };
    for (const auto &c : cases) {
        GoZoomWindow w{99, 99, 99, 99, 0, 0};
        EXPECT_EQ(dlzoom_read_window(c.texts, &w), c.ok) << c.texts[0] << " " << c.texts[1];
        EXPECT_EQ(w.xmin, c.xmin) << c.texts[0] << " " << c.texts[1];
        EXPECT_EQ(w.xmax, c.xmax) << c.texts[0] << " " << c.texts[1];
        EXPECT_EQ(w.ymin, c.ymin) << c.texts[2] << " " << c.texts[3];
        EXPECT_EQ(w.ymax, c.ymax) << c.texts[2] << " " << c.texts[3];
    }
}

TEST(ZoomLimits, AFieldShowsTheLimitWholeNeverCut)
{
    const std::string forty(40, '7'), long_text = "12345678901234567890.12345678901234567890123";
    const struct {
        const char *text;
        double value;
        std::string shown;
    } cases[] = {
        {"1995.5", 1995.5, "1995.5"},
        {forty.c_str(), 7.0, forty},  // fits exactly
        // Longer than the field (the display window gives up to 79): the
        // value itself, not the first 40 characters.
        {long_text.c_str(), 12345678901234567890.123, "1.2345678901234567e+19"},
        {"", 0.1, "0.10000000000000001"},
        // A date axis labels its limits as dates: the seconds instead, so
        // that Set zoom on the fields as shown zooms to the same window.
        {"03 Jul 24", 1719964800, "1719964800"},
        {"800.000", 800, "800.000"},
        {nullptr, -2.5, "-2.5"},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dlzoom_limit_text(c.text, c.value), c.shown) << (c.text ? c.text : "(none)");
    }
    // The longest "%.17g" texts fit a field and read back exactly.
    for (double v : {-std::numeric_limits<double>::max(), std::numeric_limits<double>::denorm_min(),
                     -1.2345678901234567e-300, 0.1}) {
        const std::string t = dlzoom_limit_text(std::string(60, '9').c_str(), v);
        EXPECT_LE(t.size(), static_cast<size_t>(DLZOOM_FIELD_MAX)) << t;
        double back = 0;
        ASSERT_TRUE(dlzoom_read_limit(t.c_str(), &back)) << t;
        EXPECT_EQ(back, v) << t;
    }
}

}  // namespace
