// The graph kind and series styles dialog's pieces that need no display:
// which kind buttons it draws, where, and its module state for tests.
#pragma once

#include <X11/Intrinsic.h>

#include <span>
#include <vector>

struct GoClass;

inline constexpr int DLGRPH_KINDS_PER_ROW = 5;
inline constexpr int DLGRPH_MAX_KINDS = 30;
inline constexpr int DLGRPH_ROWS = 216;

struct DlgrphKindCell {
    int kind;
    const char *image;  // the class's format file name, the image's name
    int row, column;
};

// The buttons in class-slot order, empty slots skipped, five to a row.
std::vector<DlgrphKindCell> dlgrph_kind_plan(std::span<GoClass *const> slots);

// The widgets of a series row (no toggle for row 0).
struct DlgrphRow {
    Widget colour, line, marker, hatch, isline;
};
const DlgrphRow &dlgrph_row(int q);
// The kind buttons, their kinds, and the pressed one (-1 none).
Widget dlgrph_kind_button(int b);
int dlgrph_kind_of_button(int b);
int dlgrph_kind_count();
int dlgrph_current_button();
