// The checks of a result buffer's head and rows (dsbuffer.h).

#include "dsbuffer.h"

#include <algorithm>
#include <cstring>
#include <span>

int dsbuf_read_head(DozReader &reader, int data_bytes, DsBufferHead &out)
{
    // Reset first, so that on any fault the caller sees zero header, length and stride.
    out = DsBufferHead{};
    if (prepare_buffer(reader, &out.had_table) != 0)
        return DS_BUF_HEAD;
    const long size = static_cast<long>(reader.buffsize);
    const int align = row_alignment(reader);
    out.header = buffer_cursor(reader) - reader.buffhandle;
    const long past_head = static_cast<long>(data_bytes) - out.header;
    // Rounded up to the row alignment, then capped at the buffer's end: with align 8 and a 36-byte
    // head, data_bytes 101 leaves 65 bytes, rounded to 72.
    const long rounded = past_head <= 0 ? 0 : (past_head + align - 1) / align * align;
    out.len = std::min(rounded, std::max(0L, size - out.header));
    if (!out.had_table)
        return DS_BUF_OK;
    const std::vector<DozColDesc> &table = tinfo_table(reader);
    DozLayout l;
    // The table is laid out with presence bytes, and its row alignment must equal the one the
    // buffer's head gives.
    if (!doz_layout(std::span<const DozColDesc>(table.data(), table.size()), true, l) || l.row_align != align ||
        l.row_size <= 0)
        return DS_BUF_LAYOUT;
    out.stride = l.row_size;
    return DS_BUF_OK;
}

int dsbuf_rows_fit(const DsBufferHead &head, int rows, int stride)
{
    if (rows < 0)
        return DS_BUF_ROWS;
    if (rows == 0)
        return DS_BUF_OK;
    // The product is taken in long long, so that a large row count times the stride cannot
    // overflow int.
    if (stride <= 0 || static_cast<long long>(rows) * stride > head.len)
        return DS_BUF_ROWS;
    return DS_BUF_OK;
}

int dsbuf_check(DozReader &reader, int rows, int data_bytes, DsBufferHead &out)
{
    int fault = dsbuf_read_head(reader, data_bytes, out);
    if (fault == DS_BUF_OK)
        fault = dsbuf_rows_fit(out, rows, out.stride);
    if (fault != DS_BUF_OK || rows == 0)
        return fault;
    const std::vector<DozColDesc> &table = tinfo_table(reader);
    DozLayout l;
    // With rows present, dsbuf_read_head found a table that lays out, so this result needs no
    // second check.
    doz_layout(std::span<const DozColDesc>(table.data(), table.size()), true, l);
    const unsigned char *first = buffer_cursor(reader);
    for (const DozField &f : l.fields) {
        if (f.type != DOZ_T_STRING)
            continue;
        for (int r = 0; r < rows; r++) {
            const unsigned char *row = first + static_cast<size_t>(r) * static_cast<size_t>(out.stride);
            int count = 0;
            const unsigned char *value = doz_get(row, f, &count, nullptr);
            // A present string value must hold a zero byte within its element room.
            if (count > 0 && !memchr(value, 0, static_cast<size_t>(f.elem_size)))
                return DS_BUF_STRING;
        }
    }
    return DS_BUF_OK;
}
