// The row editor (dialog 20): one row of a table as a form of typed fields,
// stepped through, found by a condition, appended, updated and deleted.
// Every button sets a request code in the row edit request and runs the
// standard apply; the workspace carries the request out and fills the form
// again.  Long texts, numeric arrays and conditions are edited in borrowed
// sub-dialogs (23, 21, 9); blobs are shown by their class's viewer.
#pragma once

#include "dlmain.h"

void dledit_initialise_edit_dialog(DialogRecord *rec);
