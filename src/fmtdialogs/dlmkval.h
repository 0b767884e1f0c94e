// The marker values dialog's rows: which of its eight dataset rows and
// whether its z columns are shown, as one function of the read-out value
// and what the dialog showed before, open for tests.
#pragma once

#include "dlvalues.h"

#include <X11/Intrinsic.h>

#include <cstdint>

struct DlmkvalShown {
    unsigned rows = 0xff;  // bit k: row k's label and fields are shown
    bool z = false;        // the z columns and their headings are shown
    unsigned managed = 0xff;
    bool last_z = false;
};

// The rows after a setval with `value`: row 0 always, the rows up to the
// highest dataset whose marker 1 entry is set; z when marker 1's dataset 0
// has a z text.  More rows than before add rows; fewer rows, or another z
// flag, hide every row but 0 first.
void dlmkval_step(DlmkvalShown &shown, const MarkerValue &value);

// The read-out field of row `row`: marker `marker` (0, 1), y (0) or z (1).
Widget dlmkval_field(int row, int marker, int z);
// The x field of a marker, the label of a row.
Widget dlmkval_x_field(int marker);
Widget dlmkval_row_label(int row);
