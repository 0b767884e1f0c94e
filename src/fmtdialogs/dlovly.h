// The overlay dialog's module state, for tests: the rows of overlays 0-7
// and the wide row of overlay 8.
#pragma once

#include <X11/Intrinsic.h>

inline constexpr int DLOVLY_ROWS = 8;  // overlays 0-7; overlay 8 has the wide row

struct DlovlyRow {
    Widget toggle, colour, style;
};
struct DlovlyWideRow {
    Widget toggle, colour, style, scale;
};

const DlovlyRow &dlovly_row(int q);
const DlovlyWideRow &dlovly_wide_row();
