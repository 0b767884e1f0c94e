// Exact decimals: the decimal a double stands for (its shortest digits,
// or what a user typed), two decimals brought to one exponent, and a
// decimal read back as the double its literal names, past the doubles'
// range and below it included.  Each expected value is the literal's own
// reading (strtod) or its digits written out, not the module's arithmetic.

#include "gsscale.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// The decimal's literal, "-123e-4": its mantissa's digits and exponent.
std::string literal(const GsDecimal &d)
{
    std::string digits;
    __int128 m = d.m < 0 ? -d.m : d.m;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(m % 10)));
        m /= 10;
    } while (m > 0);
    return (d.m < 0 ? "-" : "") + digits + "e" + std::to_string(d.e);
}

// A mantissa of `digits` nines: past what an int64 holds.
GsDecimal nines(int digits, int e)
{
    GsDecimal d;
    for (int i = 0; i < digits; i++)
        d.m = d.m * 10 + 9;
    d.e = e;
    return d;
}

TEST(ExactDecimals, TheDecimalADoubleStandsFor)
{
    struct Case {
        const char *what;
        double v;
        bool exact;
        const char *want;  // the decimal's literal
    } cases[] = {
        {"a tenth", 0.1, true, "1e-1"},
        {"a negative with decimals", -2.5, true, "-25e-1"},
        {"an integer", 3100000, true, "31e5"},
        {"a sum made in binary, exactly", 0.1 + 0.2, true, "30000000000000004e-17"},
        {"a sum made in binary, as typed", 0.1 + 0.2, false, "3e-1"},
        {"1 - 0.7 as typed", 1 - 0.7, false, "3e-1"},
        {"seventeen digits a user may have typed", 0.12345678901234566, false, "12345678901234566e-17"},
        {"fifteen digits kept", 123456.789012345, false, "123456789012345e-9"},
        {"the largest double", DBL_MAX, true, "17976931348623157e292"},
        // Not 2e+308, which lies past the doubles.
        {"the largest double as typed", DBL_MAX, false, "17976931348623157e292"},
        {"the lowest double as typed", -DBL_MAX, false, "-17976931348623157e292"},
        {"a step below it as typed", std::nextafter(DBL_MAX, 0.0), false, "17976931348623155e292"},
        {"a short literal near it as typed", 1.7e308, false, "17e307"},
        {"the smallest subnormal", 5e-324, true, "5e-324"},
        {"zero", 0.0, true, "0e0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        GsDecimal d;
        ASSERT_TRUE(scalsup_DecimalOf(c.v, &d, c.exact));
        EXPECT_EQ(literal(d), c.want);
        // Exactly: the literal reads back as the double itself.
        if (c.exact) {
            EXPECT_EQ(strtod(literal(d).c_str(), nullptr), c.v);
        }
    }
    GsDecimal d;
    EXPECT_FALSE(scalsup_DecimalOf(std::numeric_limits<double>::quiet_NaN(), &d, true));
    EXPECT_FALSE(scalsup_DecimalOf(HUGE_VAL, &d, false));
    EXPECT_FALSE(scalsup_DecimalOf(-HUGE_VAL, &d, true));
}

TEST(ExactDecimals, TwoDecimalsToOneExponent)
{
    GsDecimal a{1, -1}, b{25, 0};
    ASSERT_TRUE(scalsup_AlignDecimals(a, b));
    EXPECT_EQ(literal(a), "1e-1");
    EXPECT_EQ(literal(b), "250e-1");
    // Either order; negatives likewise.
    GsDecimal c{-7, 3}, e{5, -2};
    ASSERT_TRUE(scalsup_AlignDecimals(c, e));
    EXPECT_EQ(literal(c), "-700000e-2");
    EXPECT_EQ(literal(e), "5e-2");
    // 9 x 10^35 fits the mantissa's range (2^120, about 1.3 x 10^36);
    // 10^40 does not: refused rather than wrapped round.
    GsDecimal near{9, 35}, small{1, 0};
    EXPECT_TRUE(scalsup_AlignDecimals(near, small));
    GsDecimal far{1, 40}, one{1, 0};
    EXPECT_FALSE(scalsup_AlignDecimals(far, one));
    GsDecimal negative_far{-3, 40}, tiny{1, 0};
    EXPECT_FALSE(scalsup_AlignDecimals(tiny, negative_far));
}

TEST(ExactDecimals, ADecimalReadBackAsADouble)
{
    struct Case {
        const char *what;
        GsDecimal d;
        double want;
    } cases[] = {
        {"a tenth", {1, -1}, 0.1},
        {"three tenths", {3, -1}, 0.3},
        {"a negative", {-25, -1}, -2.5},
        {"zero", {0, 99999}, 0.0},
        {"a wide mantissa", nines(38, -20), strtod((std::string(38, '9') + "e-20").c_str(), nullptr)},
        {"the largest double's digits", {17976931348623157, 292}, DBL_MAX},
        // Past the doubles: the largest of its sign, not 0 and not infinite.
        {"past the largest", {18, 307}, DBL_MAX},
        {"far past it", {1, 400}, DBL_MAX},
        {"past it, negative", {-7, 400}, -DBL_MAX},
        {"a wide mantissa past it", nines(38, 290), DBL_MAX},
        // Below the smallest: 0, of either sign.
        {"below the smallest", {1, -400}, 0.0},
        {"below it, negative", {-1, -400}, 0.0},
        {"a wide mantissa below it", nines(38, -400), 0.0},
        {"a subnormal", {1, -313}, 1e-313},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const double v = scalsup_DecimalToDouble(c.d);
        EXPECT_EQ(v, c.want);
        EXPECT_FALSE(std::signbit(v) && v == 0) << "no negative zero";
        EXPECT_TRUE(std::isfinite(v));
    }
}

// Every double read as its exact decimal and back is itself.
TEST(ExactDecimals, ExactDecimalsReadBackAsTheirDoubles)
{
    const double values[] = {0.1, -0.7, 1e-300, 4.9406564584124654e-324, 1.7976931348623157e308, 123456789.125,
                             -2.2250738585072014e-308, 0.30000000000000004, 1e22, 9007199254740993.0};
    for (double v : values) {
        GsDecimal d;
        ASSERT_TRUE(scalsup_DecimalOf(v, &d, true)) << v;
        EXPECT_EQ(scalsup_DecimalToDouble(d), v) << literal(d);
    }
}

}  // namespace
