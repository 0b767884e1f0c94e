// Decimal numbers: exact decimals of a wide mantissa, in which the scales
// compute their divisions and the histogram its bins, and the pfloats of
// the division positions.

#include "gsscalint.h"

#include <algorithm>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

// ---- exact decimals ------------------------------------------------------------

namespace {

constexpr __int128 DECIMAL_MOST = static_cast<__int128>(1) << 120;

// The digits and exponent of a literal as std::to_chars writes it in the
// scientific form ("-1.2345e+02"): the decimal it stands for.
GsDecimal read_literal(const char *text)
{
    GsDecimal d;
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        p++;
    int fraction = 0;
    bool after_point = false;
    for (; *p && *p != 'e'; p++) {
        if (*p == '.') {
            after_point = true;
            continue;
        }
        d.m = d.m * 10 + (*p - '0');
        fraction += after_point;
    }
    d.e = (*p == 'e' ? std::atoi(p + 1) : 0) - fraction;
    if (negative)
        d.m = -d.m;
    return d;
}

}  // namespace

bool scalsup_DecimalOf(double v, GsDecimal *d, bool exact)
{
    if (!d || !std::isfinite(v))
        return false;
    char text[64] = "";
    std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::scientific);
    *r.ptr = '\0';
    const char *e = std::strchr(text, 'e');
    const char *point = std::strchr(text, '.');
    const int places = point && point < e ? static_cast<int>(e - point - 1) : 0;
    if (!exact && places >= 15) {
        // Sixteen or seventeen digits: perhaps a sum made in binary.  At
        // the largest double the step above is infinite: the step below
        // serves, and a shorter literal past the doubles (2e+308 for
        // 1.7976931348623157e+308) reads back as no double at all.
        const double a = std::fabs(v), up = std::nextafter(a, HUGE_VAL) - a;
        const double near = 8 * (std::isfinite(up) ? up : a - std::nextafter(a, 0.0));
        for (int p = 0; p < 15; p++) {
            char shorter[64];
            r = std::to_chars(shorter, shorter + sizeof shorter - 1, v, std::chars_format::scientific, p);
            *r.ptr = '\0';
            double back = 0;
            if (std::from_chars(shorter, r.ptr, back).ec != std::errc{} || !std::isfinite(back))
                continue;
            if (std::fabs(back - v) <= near) {
                *d = read_literal(shorter);
                return true;
            }
        }
    }
    *d = read_literal(text);
    return true;
}

bool scalsup_AlignDecimals(GsDecimal &a, GsDecimal &b)
{
    GsDecimal &big = a.e > b.e ? a : b;
    const int to = std::min(a.e, b.e);
    for (; big.e > to; big.e--) {
        if (big.m > DECIMAL_MOST / 10 || big.m < -DECIMAL_MOST / 10)
            return false;
        big.m *= 10;
    }
    return true;
}

double scalsup_DecimalToDouble(const GsDecimal &d)
{
    if (d.m == 0)
        return 0;
    char digits[64];
    char *p = digits + sizeof digits;
    *--p = '\0';
    __int128 m = d.m < 0 ? -d.m : d.m;
    do {
        *--p = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m > 0);
    char text[96];
    snprintf(text, sizeof text, "%s%se%d", d.m < 0 ? "-" : "", p, d.e);
    double v = 0;
    const std::from_chars_result r = std::from_chars(text, text + strlen(text), v);
    if (r.ec == std::errc::result_out_of_range) {
        // Past the doubles: the largest of its sign; below them: 0.  The
        // digits' count tells which (the mantissa has at most 40 digits).
        const int leading = d.e + static_cast<int>(strlen(p));
        if (leading > 0)
            return d.m > 0 ? DBL_MAX : -DBL_MAX;
        return 0.0;
    }
    return v + 0.0;  // + 0.0: never -0
}

// ---- pfloats ---------------------------------------------------------------------


static const double LONG_MAX_DIV10 = 214748364.0;
static const int64_t MANT_FLOOR = 214748364;

namespace {

using Wide = GsDecimal;

__int128 magnitude(__int128 m) { return m < 0 ? -m : m; }

// The shortest decimal that reads back as v (at most 17 digits): the
// digits a user typed for a limit, not the binary value's expansion.
Wide wide_of(double v)
{
    Wide w;
    scalsup_DecimalOf(v, &w, true);
    return w;
}

bool align(Wide &a, Wide &b) { return scalsup_AlignDecimals(a, b); }

double double_of(const Wide &w) { return scalsup_DecimalToDouble(w); }

// w / n rounded to the nearest (halves away from 0) at 17 significant
// digits, as a pfloat whose trailing zeros are dropped down to the usual
// width of a split value.
pfloat quotient(Wide w, long n)
{
    if (w.m == 0 || n == 0)
        return pfloat{0, 0};
    if (n < 0) {
        n = -n;
        w.m = -w.m;
    }
    const __int128 digits17 = static_cast<__int128>(n) * 10000000000000000LL;
    while (magnitude(w.m) < digits17 && magnitude(w.m) <= DECIMAL_MOST / 10) {
        w.m *= 10;
        w.e--;
    }
    // Past 18 digits the quotient would not fit a mantissa: fewer digits.
    while (magnitude(w.m) / n >= 100000000000000000LL) {
        w.m /= 10;
        w.e++;
    }
    __int128 q = w.m / n;
    const __int128 rest = magnitude(w.m % n);
    if (2 * rest >= n)
        q += w.m < 0 ? -1 : 1;
    while (q != 0 && q % 10 == 0 && magnitude(q) / 10 >= MANT_FLOOR) {
        q /= 10;
        w.e++;
    }
    if (w.e > INT16_MAX || w.e < INT16_MIN)
        return pfloat{0, 0};
    return pfloat{static_cast<int64_t>(q), static_cast<int16_t>(w.e)};
}

}  // namespace

// Nine or ten significant digits, rounded to the nearest: the digits of a correctly rounded
// decimal, not of repeated products in binary, which would turn 0.22 into
// 0.219999999.
pfloat scalsup_SplitDouble(double value)
{
    pfloat p{0, 0};
    if (std::isnan(value) || value == 0)
        return p;
    if (std::isinf(value))
        value = value > 0 ? DBL_MAX : -DBL_MAX;
    // Below LONG_MAX_DIV10 the mantissa reaches it (nine or ten digits);
    // from it upwards it stays at or below it (eight or nine).
    const bool small = std::fabs(value) < LONG_MAX_DIV10;
    const int most = small ? 9 : 8;
    const int64_t top = small ? 10 * MANT_FLOOR : MANT_FLOOR;
    for (int places : {most, most - 1}) {
        char text[48];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific, places);
        *r.ptr = '\0';
        int64_t m = 0;
        const char *c = text;
        for (; *c && *c != 'e'; c++)
            if (*c != '.')
                m = m * 10 + (*c - '0');
        const int exp = (*c == 'e' ? std::atoi(c + 1) : 0) - places;
        if (places == most && m > top)
            continue;
        p.mant = value < 0 ? -m : m;
        p.exp = static_cast<int16_t>(exp);
        break;
    }
    return p;
}

pfloat scalsup_DecimalQuotient(double max, double min, long n)
{
    Wide a = wide_of(max), b = wide_of(min);
    if (!std::isfinite(max) || !std::isfinite(min) || !align(a, b))
        return scalsup_SplitDouble((max - min) / static_cast<double>(n));
    return quotient(Wide{a.m - b.m, a.e}, n);
}

pfloat scalsup_DividePfloat(pfloat p, long n) { return quotient(Wide{p.mant, p.exp}, n); }

double scalsup_AddPfloat(double base, pfloat offset)
{
    if (offset.mant == 0)
        return base;
    Wide a = wide_of(base), b{offset.mant, offset.exp};
    if (!std::isfinite(base) || offset.exp > 308 || offset.exp < -400 || !align(a, b))
        return base + scalsup_PfloatToDouble(offset);
    return double_of(Wide{a.m + b.m, a.e});
}

double scalsup_DecimalRatio(double max, double min, pfloat div, bool up)
{
    const double binary = (max - min) / scalsup_PfloatToDouble(div);
    Wide a = wide_of(max), b = wide_of(min), d{div.mant, div.exp};
    if (div.mant == 0 || !std::isfinite(max) || !std::isfinite(min) || !(std::fabs(binary) < 1e15) || !align(a, b) ||
        !align(a, d) || !align(b, d))
        return up ? std::ceil(binary) : std::trunc(binary);
    const __int128 span = a.m - b.m;
    __int128 q = span / d.m;
    if (up && span % d.m != 0 && (span < 0) == (d.m < 0))
        q++;
    return static_cast<double>(q);
}

// Subnormal values are numbers too: a division of 2e-311 is 2e-311, not
// 0 (which put every division of an axis 0 to 1e-300 on 0).  Only what
// lies below the smallest subnormal is 0.
double scalsup_PfloatToDouble(pfloat p)
{
    if (p.mant == 0)
        return 0;
    if (p.exp > 308)
        return p.mant > 0 ? DBL_MAX : -DBL_MAX;
    return double_of(Wide{p.mant, p.exp});
}

pfloat scalsup_MultPfloat(pfloat p, long n)
{
    if (n == 0 || p.mant == 0)
        return pfloat{0, 0};
    bool negative = (p.mant < 0) != (n < 0);
    uint64_t mag = p.mant < 0 ? 0 - static_cast<uint64_t>(p.mant) : static_cast<uint64_t>(p.mant);
    uint64_t nmag = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int exp = p.exp;
    uint64_t limit = static_cast<uint64_t>(INT64_MAX) / nmag;
    while (mag > limit) {
        mag /= 10;
        exp++;
    }
    uint64_t prod = mag * nmag;
    while (prod != 0 && prod < static_cast<uint64_t>(LONG_MAX_DIV10)) {
        prod *= 10;
        exp--;
    }
    if (exp > INT16_MAX)
        exp = INT16_MAX;
    if (exp < INT16_MIN)
        exp = INT16_MIN;
    int64_t m = static_cast<int64_t>(prod);
    return pfloat{negative ? -m : m, static_cast<int16_t>(exp)};
}

double scalsup_MyExp10(int power)
{
    if (power > 308)
        return DBL_MAX;
    if (power < -307)
        return double_of(Wide{1, power});  // subnormal, correctly rounded; 0 below them
    double v = 1;
    for (int i = power; i > 0; i--)
        v *= 10;
    for (int i = power; i < 0; i++)
        v /= 10;
    return v;
}

