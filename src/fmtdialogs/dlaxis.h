// The axes dialog's pieces that need no display: which axis block an
// axis code names, what the controls show of a block and how they store
// into it, the copy back of the axis blocks, and the module state for
// tests.
#pragma once

#include "goprop.h"

#include <X11/Intrinsic.h>

#include <string>

// Axis codes of the chooser: x, y, z, and secondary y axis n (2 to 216)
// as n + 4.
inline constexpr int DLAXIS_X = 3, DLAXIS_Y = 4, DLAXIS_Z = 5, DLAXIS_SECONDARY_OFFSET = 4;
inline constexpr int DLAXIS_PER_CASCADE = 10;

// The secondary y-axis record (and property qualifier) of a code, -1 for
// the primary axes and codes out of range.
int dlaxis_secondary_record(int code);
// The block of an axis code in a format, none for a code out of range.
GoAxisFormat *dlaxis_block(GoFormat *format, int code);

// What the controls show of a block: the six limit texts (empty when
// automatic), the three toggles, the label format and the position of the
// orientation entry.
struct DlaxisView {
    std::string limit[GL_COUNT];
    int logarithmic = 0, allscale = 0, longticks = 0;
    std::string format;
    int orientation = 0;
};
DlaxisView dlaxis_view_of(const GoAxisFormat &block);
// Stores what the controls hold: each limit trimmed, its flag set exactly
// when it is not empty; the toggles; the trimmed format; the orientation
// unless it is below 0 (the block keeps its own).
void dlaxis_store_view(const DlaxisView &view, GoAxisFormat &block);

// Copies the x, y and z blocks and the axis block of every secondary
// y-axis record, field by field; nothing else of the format changes.
void dlaxis_copy_axes(GoFormat &to, const GoFormat &from);

// The dialog's state: the code of the block shown (0 none) and its
// private copy of the format.
int dlaxis_shown_code();
const GoFormat &dlaxis_copy();
// The chooser's entry of an axis code, and the cascades in order.
Widget dlaxis_entry(int code);
Widget dlaxis_cascade(int j);
