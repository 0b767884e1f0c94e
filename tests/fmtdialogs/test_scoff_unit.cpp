// The implicit scale dialog's conversions without a display: what a field
// shows of a value (never longer than the field, never cut) and what a
// typed text stores as a scale and as an offset.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlscoff.h"

#include <cmath>
#include <cstdlib>

namespace {

TEST(ImplicitScaleText, ValuesShowInExponentFormWithinTheField)
{
    const struct {
        double value;
        const char *text;
    } cases[] = {
        {2.5, "2.500e+00"},
        {-0.001, "-1.000e-03"},
        {-1e-100, "-1.00e-100"},   // three decimals would take 11 characters
        {-1.5e+300, "-1.50e+300"},
        {1e300, "1.000e+300"},
        {0, "0.000e+00"},
        {733042, "7.330e+05"},
    };
    for (const auto &c : cases) {
        const std::string text = dlscoff_text(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        EXPECT_LE(text.size(), size_t{DLSCOFF_FIELD_LENGTH}) << c.value;
        // What is shown reads back as the value to the decimals shown,
        // never as another number.
        if (c.value != 0) {
            EXPECT_NEAR(strtod(text.c_str(), nullptr) / c.value, 1.0, 0.01) << c.value;
        }
    }
}

TEST(ImplicitScaleText, TypedTextsStoreTheLeadingNumberOrTheNeutralValue)
{
    const struct {
        const char *text;
        double scale, offset;
    } cases[] = {
        {"", 1, 0},
        {"abc", 1, 0},
        {"0", 1, 0},       // a scale of 0 would put every point at the offset
        {"-0", 1, 0},
        {"3xyz", 3, 3},
        {"nan", 1, 0},
        {"inf", 1, 0},
        {"-inf", 1, 0},
        {"1e999", 1, 0},   // beyond the doubles
        {" 7 ", 7, 7},
        {"2.5", 2.5, 2.5},
        {"-1.5e+300", -1.5e300, -1.5e300},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(dlscoff_read(c.text, true), c.scale) << '"' << c.text << '"';
        EXPECT_EQ(dlscoff_read(c.text, false), c.offset) << '"' << c.text << '"';
    }
    EXPECT_EQ(dlscoff_read(nullptr, true), 1);
    EXPECT_EQ(dlscoff_read(nullptr, false), 0);
}

}  // namespace
