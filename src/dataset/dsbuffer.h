// The checks a result buffer passes before its rows are kept: the head
// (descriptor table and terminator) must end inside the bytes said to be
// filled, its row alignment must be one rows are laid out to, and the
// table must lay rows out to that alignment.  Headless: the dataset
// manager checks every buffer with them, and the display server checks a
// client's buffer, strictly, before it is delivered as a query result.
#pragma once

#include "dozrow.h"

// Why a buffer's rows cannot be read.
enum DsBufferFault : int {
    DS_BUF_OK = 0,
    DS_BUF_HEAD,    // no terminator inside the buffer, or a row alignment not 1, 2, 4 or 8
    DS_BUF_LAYOUT,  // the table lays out no row, or to another row alignment
    DS_BUF_ROWS,    // a negative row count, rows without a table, or more rows than the bytes hold
    DS_BUF_STRING,  // a present string value without its terminator inside its room
};

// A buffer's head as read.
struct DsBufferHead {
    int had_table = 0;  // the buffer carries a descriptor table
    long header = 0;    // bytes before the first row
    long len = 0;       // bytes of rows: those said filled past the head, rounded up to the row
                        // alignment, and no further than the buffer
    int stride = 0;     // the row size of the buffer's own table; 0 without one
};

// Reads the head of the reader's buffer, of which `data_bytes` are said
// to be filled, leaving the cursor at the first row: DS_BUF_OK, or the
// first fault (DS_BUF_HEAD or DS_BUF_LAYOUT).
int dsbuf_read_head(DozReader &reader, int data_bytes, DsBufferHead &out);
// Whether `rows` rows of `stride` bytes lie inside the head's row bytes:
// DS_BUF_OK or DS_BUF_ROWS.  Rows need a stride (a table) to be read.
int dsbuf_rows_fit(const DsBufferHead &head, int rows, int stride);
// The head, the rows and every present string value ending inside its
// room, for a whole result in one buffer that no interpreter wrote (a
// display-server client's): what passes can be read without a bound of
// its own.  Leaves the cursor at the first row.
int dsbuf_check(DozReader &reader, int rows, int data_bytes, DsBufferHead &out);
