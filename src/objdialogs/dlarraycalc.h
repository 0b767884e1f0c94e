// The array viewer's arithmetic, without widgets: elements of a numeric
// array column read and written by type, the value range the graph is
// scaled to, pages of 50 elements and the clipping of the page and cursor,
// the points of a run of elements in a 200 by 100 area, and the value text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Element types of an array column.
enum : int { DLA_LONG = 1, DLA_SHORT = 2, DLA_REAL = 3, DLA_SREAL = 9, DLA_TINY = 10 };
inline constexpr int DLA_PAGE = 50;       // elements a page
inline constexpr int DLA_AREA_W = 200;    // both drawing areas
inline constexpr int DLA_AREA_H = 100;
inline constexpr int DLA_STEP_W = 4;      // pixels an element in the window area

// Whether the type is one of the five numeric ones.
bool dla_numeric(int type);
// Element i as a double (0 for a type that is not numeric).
double dla_get(const void *data, int type, int i);
// Writes element i from a double: the integer types take the truncated
// value, saturated at their range (a double beyond it has no defined
// conversion); NaN gives 2^31 - 1, -1 and 255.  False for a type that is
// not numeric (nothing written).
bool dla_set(void *data, int type, int i, double v);

// The range the elements are drawn over: equal minimum and maximum widen
// to (2 min, 0) below zero and (0, 2 max) above; all zero gives (0, 1).
void dla_range(const void *data, int type, int length, double *minimum, double *maximum);

// Pages of the maximum length: ceiling(maximum / 50).
int dla_stride(int maximum_length);
// The page and the cursor position kept inside the pages.
void dla_clip(int maximum_length, int *page, int *position);
// The maximum length rounded up to a multiple of 50 (the overview's scale).
int dla_rounded(int maximum_length);

// y of a value: 99 - (v - min) / (max - min) × 99, truncated, so that the
// maximum lands on 0 and the minimum on 99.
int dla_y(double v, double minimum, double maximum);
// The points of `count` elements from `first` with `step` (-1: the whole
// array from 0 at 200 / M pixels an element, M the rounded maximum length;
// else 4 pixels an element).
struct DlaPoint {
    int x, y;
};
std::vector<DlaPoint> dla_points(const void *data, int type, int length, int maximum_length, int count, int first,
                                 int step, double minimum, double maximum);
// The overview's index under x (0-199).
int dla_overview_index(int x, int maximum_length);

// The value text of element `index`: empty beyond the length; reals with
// "%*le" at precision -1, else "%*.*f"; the other types "%*.0lf"; trimmed.
std::string dla_value_text(const void *data, int type, int length, int index, int width, int precision);
// Scans a typed value ("%lf"); false when it is no number.
bool dla_scan(const std::string &text, double *value);
