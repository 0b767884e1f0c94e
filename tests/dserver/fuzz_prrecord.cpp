// Fuzz target: a client's shared buffer as the server reads it.  The first
// bytes give the buffer's size and a graph count; the rest is the record
// and, from offset 4096, the result buffer of a gdata request with its
// column table.  Every read stays inside the record, the result buffer's
// reads inside the bytes the request names, and every write inside the
// buffer; a result buffer that passes the checks has its rows read whole.

#include "dsbuffer.h"
#include "prrecord.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// gdata's result buffer: the sizes the record names, the bytes copied out
// as the server copies them (exactly as many, so that a read past them
// trips the address sanitizer), the head and rows checked, and the rows of
// a buffer that passed read field by field.
void check_data(const vxmsg &m, const std::vector<unsigned char> &shared)
{
    const int rows = pr_get_int(m, prbody::GDATA_ROWS);
    const int bytes = pr_get_int(m, prbody::GDATA_BYTES);
    if (!pr_data_sizes_valid(rows, bytes, static_cast<int64_t>(shared.size())))
        return;
    if (size_t(PR_DATA_OFFSET) + size_t(bytes) > shared.size() || rows < 0 || rows > bytes)
        abort();
    std::vector<unsigned char> copy(shared.begin() + PR_DATA_OFFSET, shared.begin() + PR_DATA_OFFSET + bytes);
    DozReader reader(copy.data(), copy.size());
    DsBufferHead head;
    if (dsbuf_check(reader, rows, bytes, head) != DS_BUF_OK)
        return;
    if (rows == 0)
        return;
    DozLayout l;
    const std::vector<DozColDesc> &table = tinfo_table(reader);
    if (!head.had_table || head.stride <= 0 || !doz_layout(table, true, l) || l.row_size != head.stride ||
        head.header + static_cast<long>(rows) * head.stride > static_cast<long>(bytes))
        abort();
    const unsigned char *first = buffer_cursor(reader);
    for (int r = 0; r < rows; r++) {
        const unsigned char *row = first + static_cast<size_t>(r) * size_t(head.stride);
        for (const DozField &f : l.fields) {
            int count = 0;
            bool present = false;
            doz_get(row, f, &count, &present);
            if (count < 0 || count > f.room)
                abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 4)
        return 0;
    const size_t buffer_size = (size_t(data[0]) << 8 | data[1]) % 8192;
    const int count = static_cast<int8_t>(data[2]) * 4;
    data += 4;
    size -= 4;
    std::vector<unsigned char> shared(buffer_size);
    if (buffer_size > 0)
        memcpy(shared.data(), data, std::min(size, buffer_size));
    vxmsg m{};
    if (!pr_copy_record(m, shared.data(), shared.size()))
        return 0;
    std::string text;
    const size_t fields[][2] = {
        {prbody::PROC_FILE, prbody::PROC_FILE_SIZE},         {prbody::PROC_CSV, prbody::PROC_CSV_SIZE},
        {prbody::HC_VALUE, prbody::HC_VALUE_SIZE},           {prbody::FILE_NAME, prbody::FILE_NAME_SIZE},
        {prbody::GLOAD_NAME, prbody::GLOAD_NAME_SIZE},       {prbody::PROP_VALUE, prbody::PROP_VALUE_SIZE},
        {prbody::GDRAW_TEXT, prbody::GDRAW_TEXT_SIZE},       {prbody::GSAVE_NAME, prbody::GSAVE_NAME_SIZE},
        {prbody::GNAMEVAL_NAME, prbody::GNAMEVAL_NAME_SIZE}, {prbody::GNAMEVAL_VALUE, prbody::GNAMEVAL_VALUE_SIZE},
    };
    for (const auto &f : fields)
        if (pr_get_text(m, f[0], f[1], text) && text.size() >= f[1])
            abort();
    int32_t rect[4];
    for (int i = 0; i < 4; i++)
        rect[i] = pr_get_int(m, prbody::RECT + 4 * size_t(i));
    int px[4];
    if (pr_geometry_valid(rect[0], rect[1], rect[2], rect[3]) &&
        pr_percent_to_pixels(rect, 1 + pr_get_int(m, 40) % 5000, 1 + pr_get_int(m, 44) % 5000, px) &&
        (px[2] < 1 || px[3] < 1 || px[2] > 32767 || px[3] > 32767))
        abort();
    int32_t want[4];
    for (int i = 0; i < 4; i++)
        want[i] = pr_get_int(m, prbody::DRESIZE_RECT + 4 * size_t(i));
    // A size dresize takes lies on the screen, or (wider or higher than
    // it) with its right-hand or lower edge at the screen's.
    const PrGeometry g = pr_resize_geometry({pr_get_int(m, 48), pr_get_int(m, 52), 300, 200}, want, 1024, 768);
    if (pr_resize_size_valid(g, 1024, 768) &&
        (g.x != std::min(std::max(g.x, 0), std::max(0, 1024 - g.width)) && g.x != 1024 - g.width))
        abort();
    if (pr_resize_size_valid(g, 1024, 768) &&
        (g.y != std::min(std::max(g.y, 0), std::max(0, 768 - g.height)) && g.y != 768 - g.height))
        abort();
    std::vector<uint64_t> ids(count > 0 ? size_t(count) : 0, 7);
    std::vector<unsigned char> out(buffer_size + 1, 0xa5);
    pr_write_state(out.data(), buffer_size, count, 1, 2, 1, ids.data());
    if (out[buffer_size] != 0xa5)
        abort();
    std::vector<int> cids;
    for (size_t i = 0; i < std::min<size_t>(size, 300); i++)
        cids.push_back(data[i]);
    int cid = pr_next_client_id(cids);
    if (cid < 0 || cid > 255)
        abort();
    check_data(m, shared);
    return 0;
}
