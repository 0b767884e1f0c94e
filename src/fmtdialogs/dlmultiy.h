// The multiple y axes dialog's rows, for tests: row q edits secondary y
// axis q (numbered q + 2 for the user).
#pragma once

#include <X11/Intrinsic.h>

inline constexpr int DLMULTIY_ROWS = 215, DLMULTIY_POSITIONS = 4;

struct DlmultiyRow {
    Widget toggle, option, pulldown;
    Widget positions[DLMULTIY_POSITIONS];
    Widget scale;
};
const DlmultiyRow &dlmultiy_row(int q);
