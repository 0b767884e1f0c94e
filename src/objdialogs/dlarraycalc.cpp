// The array viewer's arithmetic (see dlarraycalc.h).

#include "dlarraycalc.h"

#include <algorithm>
#include <climits>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// A double into an integer type's range, truncated; NaN gives `nan`.
template <class T> T saturate(double v, T nan, double lo, double hi)
{
    // For example, 3.7 becomes 3 and -2.9 becomes -2. 1e10 into int32 gives INT32_MAX, and NaN
    // gives the caller's chosen value.
    if (std::isnan(v))
        return nan;
    v = std::trunc(v);
    // Bounds are checked before the cast, since casting an out-of-range double to an integer type
    // is undefined.
    if (v <= lo)
        return static_cast<T>(lo);
    if (v >= hi)
        return static_cast<T>(hi);
    return static_cast<T>(v);
}

}  // namespace

// These five types are the only ones dla_get, dla_set and dla_value_text handle.
bool dla_numeric(int type)
{
    return type == DLA_LONG || type == DLA_SHORT || type == DLA_REAL || type == DLA_SREAL || type == DLA_TINY;
}

double dla_get(const void *data, int type, int i)
{
    // Element i is read at i times the element size with memcpy, so an unaligned buffer is read
    // correctly. There is no bounds check: callers keep i within 0..length-1.
    const unsigned char *p = static_cast<const unsigned char *>(data);
    switch (type) {
    case DLA_LONG: {
        int32_t v;
        memcpy(&v, p + 4 * size_t(i), 4);
        return v;
    }
    case DLA_SHORT: {
        int16_t v;
        memcpy(&v, p + 2 * size_t(i), 2);
        return v;
    }
    case DLA_REAL: {
        double v;
        memcpy(&v, p + 8 * size_t(i), 8);
        return v;
    }
    case DLA_SREAL: {
        float v;
        memcpy(&v, p + 4 * size_t(i), 4);
        return v;
    }
    // Tiny elements are unsigned bytes, 0..255.
    case DLA_TINY: return p[i];
    default: return 0;
    }
}

// Returns false only for an unhandled type. NaN is stored as INT32_MAX for long, -1 for short and
// 255 for tiny, while reals keep NaN.
bool dla_set(void *data, int type, int i, double v)
{
    unsigned char *p = static_cast<unsigned char *>(data);
    switch (type) {
    case DLA_LONG: {
        const int32_t x = saturate<int32_t>(v, INT32_MAX, INT32_MIN, INT32_MAX);
        memcpy(p + 4 * size_t(i), &x, 4);
        return true;
    }
    case DLA_SHORT: {
        const int16_t x = saturate<int16_t>(v, -1, INT16_MIN, INT16_MAX);
        memcpy(p + 2 * size_t(i), &x, 2);
        return true;
    }
    case DLA_REAL: memcpy(p + 8 * size_t(i), &v, 8); return true;
    case DLA_SREAL: {
        // Clamping to the float range turns overflow, infinity included, into ±FLT_MAX rather than
        // infinity.
        const float x = static_cast<float>(std::isnan(v) ? v : std::clamp(v, -double(FLT_MAX), double(FLT_MAX)));
        memcpy(p + 4 * size_t(i), &x, 4);
        return true;
    }
    case DLA_TINY: p[i] = saturate<unsigned char>(v, 255, 0, 255); return true;
    default: return false;
    }
}

void dla_range(const void *data, int type, int length, double *minimum, double *maximum)
{
    double lo = 0, hi = 0;
    for (int i = 0; i < length; i++) {
        const double v = dla_get(data, type, i);
        if (i == 0 || v < lo)
            lo = v;
        if (i == 0 || v > hi)
            hi = v;
    }
    // A flat or empty array gets a non-empty range: all 5 gives 0..10, all -3 gives -6..0, and all
    // 0 or no elements gives 0..1.
    if (lo == hi) {
        const double v = lo;
        lo = v < 0 ? 2 * v : 0;
        hi = v > 0 ? 2 * v : 0;
        if (lo == hi)
            hi = 1;
    }
    *minimum = lo;
    *maximum = hi;
}

// Pages rounded up: a maximum of 2*DLA_PAGE+3 gives 3. A maximum of zero or less still gives one
// page.
int dla_stride(int maximum_length) { return maximum_length <= 0 ? 1 : (maximum_length + DLA_PAGE - 1) / DLA_PAGE; }

void dla_clip(int maximum_length, int *page, int *position)
{
    const int stride = dla_stride(maximum_length);
    // A page past the end goes to the last page at position 0.
    if (*page > stride - 1) {
        *page = stride - 1;
        *position = 0;
    }
    if (*page < 0)
        *page = 0;
    // On a short last page the position is capped at its last element. With maximum 2*DLA_PAGE+3
    // the last page holds 3, so position 7 becomes 2.
    const int rest = maximum_length % DLA_PAGE;
    if (*page == stride - 1 && rest != 0 && *position > rest - 1)
        *position = rest - 1;
    *position = std::clamp(*position, 0, DLA_PAGE - 1);
}

int dla_rounded(int maximum_length) { return dla_stride(maximum_length) * DLA_PAGE; }

// Maps minimum to y 99 and maximum to 0. With range 0..10, v=5 gives 49.5, which becomes 49.
// Values outside the range fall outside 0..99, and a NaN result gives 99.
int dla_y(double v, double minimum, double maximum)
{
    const double span = maximum - minimum;
    const double y = span > 0 ? 99 - (v - minimum) / span * 99 : 99;
    if (std::isnan(y))
        return 99;
    // The clamp keeps the conversion to int defined for huge results.
    return static_cast<int>(std::clamp(y, -1.0e6, 1.0e6));
}

std::vector<DlaPoint> dla_points(const void *data, int type, int length, int maximum_length, int count, int first,
                                 int step, double minimum, double maximum)
{
    std::vector<DlaPoint> out;
    double h = DLA_STEP_W;
    // Step -1 means the whole array: first is forced to 0 and the x spacing fits the rounded
    // length into DLA_AREA_W.
    if (step == -1) {
        step = 1;
        first = 0;
        h = double(DLA_AREA_W) / dla_rounded(maximum_length);
    }
    for (int i = 0; i < count; i++) {
        const long index = first + long(i) * step;
        // Stops at the first index outside 0..length-1, so the result can hold fewer than count
        // points.
        if (index < 0 || index >= length)
            break;
        out.push_back({static_cast<int>(i * h), dla_y(dla_get(data, type, static_cast<int>(index)), minimum, maximum)});
    }
    return out;
}

// The inverse of the all-elements spacing: x at half of DLA_AREA_W gives half the rounded length.
// The result can exceed the last element, so callers clip it.
int dla_overview_index(int x, int maximum_length)
{
    x = std::clamp(x, 0, DLA_AREA_W - 1);
    return static_cast<int>(long(x) * dla_rounded(maximum_length) / DLA_AREA_W);
}

std::string dla_value_text(const void *data, int type, int length, int index, int width, int precision)
{
    if (index < 0 || index >= length || !dla_numeric(type))
        return "";
    const double v = dla_get(data, type, index);
    char text[400];
    // Width is held to 0..60 and precision to 0..30, which keeps the text within the buffer.
    width = std::clamp(width, 0, 60);
    if (type == DLA_REAL || type == DLA_SREAL) {
        if (precision == -1)
            snprintf(text, sizeof text, "%*le", width, v);
        else
            snprintf(text, sizeof text, "%*.*f", width, std::clamp(precision, 0, 30), v);
    } else {
        // Integer types print with no decimals, for example 42 at width 8 gives "      42".
        snprintf(text, sizeof text, "%*.0lf", width, v);
    }
    std::string s = text;
    // The padding from width is stripped, so "      42" comes back as "42", and an all-space text
    // gives "".
    const size_t a = s.find_first_not_of(' ');
    if (a == std::string::npos)
        return "";
    return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

// Only a leading number is needed and any text after it is ignored; "abc" fails and leaves the
// value as it was.
bool dla_scan(const std::string &text, double *value)
{
    return sscanf(text.c_str(), "%lf", value) == 1;
}
