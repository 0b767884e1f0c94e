// The array viewer and editor (dialog 21): a one-dimensional numeric array
// column of the row editor's current row shown as a line graph, an
// overview of the whole array and a window of one page of 50 elements with
// a cursor; single elements are changed in place in the row's buffer.
#pragma once

#include "dlmain.h"

#include <cstdint>

// The value the row editor fills.
struct DlArrayValue {
    char name[16];
    int32_t maximum_length;
    int32_t length;
    void *data;          // the first element, in the row buffer
    int32_t type;        // 1 long, 2 short, 3 real, 9 short real, 10 tiny
    int32_t width;
    int32_t precision;   // -1: reals in exponent form
};

void dlarray_initialise_array_dialog(DialogRecord *rec);
