// The palette boxes' plan: which buttons a box holds, where, and what a
// pick of each gives, worked out from a picture source alone.
#pragma once

#include <functional>
#include <vector>

inline constexpr int DLBOX_MAX_BUTTONS = 48;
inline constexpr int DLBOX_PER_ROW = 4;

struct DlboxCell {
    int index;   // the index asked of the picture source
    int client;  // the index a pick gives (-1 for the wide colour button)
    bool wide;
    int row, column;
    long picture;
};

// `source(index, wide_out)` answers a picture, or -1 past the table; for
// colours it is asked for the wide variant and says when it gave it.  The
// plan stops at -1, after the wide button, or at 48 buttons.
std::vector<DlboxCell> dlbox_plan(const std::function<long(int index, int *wide)> &source);
