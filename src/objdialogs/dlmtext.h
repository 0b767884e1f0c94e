// The multi-line text dialog (23): a long text column of the row editor
// edited in a scrolled text.
#pragma once

#include "dlmain.h"

#include <cstdint>

inline constexpr int DL_MTEXT_MAX = 8192;

// The value: the text and the most characters this use takes.
struct DlMtextValue {
    char text[DL_MTEXT_MAX + 1];
    int32_t maximum_length;
};

void dlmtext_initialise_mtext_dialog(DialogRecord *rec);
