// The thresholds dialog's pieces that need no display: the compaction of
// its eight rows into the threshold table, and its module state for tests.
#pragma once

#include "goprop.h"

#include <X11/Intrinsic.h>

#include <span>
#include <string>

inline constexpr int DLTHRESH_ROWS = GO_THRESHOLDS;

// What a row of the dialog holds: its value's text as typed (row 0 has
// none) and its four style indexes.
struct DlthreshRow {
    std::string text;
    int colour, lstyle, marker, hatch;
};

// Writes the rows into the table: entry 0 takes row 0's styles and the set
// flag 1 (its value is left as it is); each later row with a text takes
// the next entry, its value the text without leading and trailing blanks
// (at most 12 characters), set when that is not empty; rows without a text
// are skipped.  Only the first colour -1 is kept, later ones become 0.
// The entries left over are cleared: no value, flag 0, and the styles of
// the same entry of `defaults`.
void dlthresh_compact(std::span<const DlthreshRow, DLTHRESH_ROWS> rows, const GoFormat &defaults,
                      GoThreshold (&table)[GO_THRESHOLDS]);

// The widgets of a row (no label and text field for row 0).
struct DlthreshWidgets {
    Widget label, text, colour, hatch, lstyle, marker;
};
const DlthreshWidgets &dlthresh_row(int r);
Widget dlthresh_toggle();
