// The transfer's reading of the rows a WRITE refused under the fuzzer: the
// first byte sets the batch's size, the rest is the interpreter's text.
// Every entry kept names a row of the batch, and a column only with 'V'.

#include "wsxfrej.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const size_t rows = data[0];
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);
    for (const WsRejection &r : wsxfrej_parse(text, rows)) {
        if (r.row < 1 || static_cast<size_t>(r.row) > rows)
            abort();
        if (r.cause != 'K' && r.cause != 'V' && r.cause != '?')
            abort();
        if ((r.cause == 'V') == r.column.empty())
            abort();
    }
    return 0;
}
