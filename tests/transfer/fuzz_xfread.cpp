// The load's field reader under the fuzzer: the first bytes choose the
// format, terminator, delimiter and the column types; the rest is the file.
// Reading must end, keep every field within its room and never read past
// the input.

#include "xfer.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    static const int formats[] = {XFER_FIXED, XFER_DELIMITED, XFER_BINARY};
    static const char *const delimiters[] = {"", ",", ",;", " ", "\t", "\"", "a", "\n", ", ", "\t\t"};
    ObTransferData req{};
    req.kind = 12;
    req.format = formats[data[0] % 3];
    req.terminator = data[1] % 4;
    snprintf(req.delimiter, sizeof req.delimiter, "%s", delimiters[data[2] % 10]);
    int types[4], lengths[4];
    for (int i = 0; i < 4; i++) {
        types[i] = data[3 + i] % 12;
        lengths[i] = (data[3 + i] / 12) % 20;
    }
    const int columns = 1 + data[7] % 4;
    FILE *in = fmemopen(const_cast<uint8_t *>(data + 8), size - 8 == 0 ? 1 : size - 8, "rb");
    if (!in)
        return 0;
    XferReader r;
    r.request = &req;
    r.in = size > 8 ? in : nullptr;
    // Each field takes at least one byte until the input ends.
    for (size_t n = 0; r.in && !r.eof_input && n <= size + 1; n++) {
        if (n == size + 1)
            __builtin_trap();
        const int c = static_cast<int>(n % static_cast<size_t>(columns));
        r.last_item = c == columns - 1;
        if (c == 0)
            r.eof_row = false;
        // Where the reader stands: characters it read ahead and gave back
        // are still to come.
        auto at = [&] { return ftell(r.in) - r.pending_count; };
        long before = at();
        int got = xfer_read_field(r, types[c], lengths[c]);
        if (r.text_len < 0 || r.text_len > XFER_FIELD_MAX || r.text[r.text_len] != 0)
            __builtin_trap();
        if (r.pending_count < 0 || r.pending_count > static_cast<int>(sizeof r.pending / sizeof r.pending[0]))
            __builtin_trap();
        // A field refused has its cause; one not refused has none.
        if (r.refused != (r.cause != XFER_CAUSE_NONE))
            __builtin_trap();
        if (got == XFER_FIELD_TEXT && strlen(r.text) > static_cast<size_t>(r.text_len))
            __builtin_trap();
        if (!r.eof_input && at() <= before && !(req.format != XFER_BINARY && r.eof_row))
            __builtin_trap();
        // A number the scan takes is one its type holds: a real zero or normal.
        alignas(8) unsigned char number[8] = {};
        bool blank = false;
        if (got == XFER_FIELD_TEXT && xfer_scan_number(r.text, static_cast<size_t>(r.text_len), types[c], number,
                                                       &blank) == XFER_CAUSE_NONE && !blank) {
            double v = 0;
            float f = 0;
            memcpy(&v, number, sizeof v);
            memcpy(&f, number, sizeof f);
            if ((types[c] == DOZ_T_REAL && v != 0 && !std::isnormal(v)) ||
                (types[c] == DOZ_T_SREAL && f != 0 && !std::isnormal(f)))
                __builtin_trap();
        }
    }
    fclose(in);
    return 0;
}
