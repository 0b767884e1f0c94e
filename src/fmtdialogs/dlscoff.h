// The implicit scale dialog's conversions and fields, for tests.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

inline constexpr int DLSCOFF_FIELD_LENGTH = 10;

// A value as its field shows it: exponent form with three decimals, fewer
// when that would not fit the field (never cut).
std::string dlscoff_text(double value);
// What a field's text stores: the leading number of the text; a scale
// that is not a finite number, or is 0, gives 1; an offset that is not a
// finite number gives 0.
double dlscoff_read(const char *text, bool scale);

// The four fields: x scale, x offset, z scale, z offset.
struct DlscoffWidgets {
    Widget fields[4];
};
const DlscoffWidgets &dlscoff_widgets();
