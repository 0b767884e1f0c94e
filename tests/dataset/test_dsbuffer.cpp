// The checks of a result buffer's head and rows: buffers laid out with the
// wire's own writers, then spoiled one way each, as a display-server
// client might send them.

#include "dsbuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

DozColDesc column(int16_t type, const char *name, int16_t width = 10, int32_t count = 0)
{
    DozColDesc d{};
    d.type = type;
    d.width = width;
    d.count = count;
    strncpy(d.name, name, sizeof d.name - 1);
    return d;
}

struct Built {
    std::vector<unsigned char> bytes;
    int rows = 0;
};

// A buffer of the columns' table and `rows` rows, each value present:
// longs and reals of the row's number, strings of `text`.
Built build(const std::vector<DozColDesc> &cols, int rows, const char *text = "ab")
{
    DozLayout l;
    EXPECT_TRUE(doz_layout(cols, true, l));
    Built b;
    b.rows = rows;
    const size_t head = 64 * (cols.size() + 1);
    b.bytes.assign(head + static_cast<size_t>(rows) * l.row_size, 0);
    doz_put_table(b.bytes.data(), cols, l.row_align);
    for (int r = 0; r < rows; r++) {
        unsigned char *row = b.bytes.data() + head + static_cast<size_t>(r) * l.row_size;
        for (size_t c = 0; c < cols.size(); c++) {
            const int32_t i = r;
            const double d = r;
            const void *v = cols[c].type == DOZ_T_LONG ? static_cast<const void *>(&i)
                            : cols[c].type == DOZ_T_REAL ? static_cast<const void *>(&d)
                                                         : static_cast<const void *>(text);
            doz_put(row, l.fields[c], v, 1, true);
        }
    }
    return b;
}

int check(std::vector<unsigned char> bytes, int rows, int data_bytes, DsBufferHead *head = nullptr)
{
    // Exactly as many bytes as named (or the buffer, when it holds
    // fewer): a read past them is the address sanitizer's to catch.
    bytes.resize(static_cast<size_t>(std::max(0, std::min<int>(data_bytes, static_cast<int>(bytes.size())))));
    DozReader reader(bytes.data(), bytes.size());
    DsBufferHead h;
    const int fault = dsbuf_check(reader, rows, data_bytes, h);
    if (head)
        *head = h;
    return fault;
}

TEST(BufferChecks, SpoiledBuffersAreRefusedForWhatIsWrong)
{
    const std::vector<DozColDesc> xy = {column(DOZ_T_REAL, "X"), column(DOZ_T_REAL, "Y")};
    const std::vector<DozColDesc> sy = {column(DOZ_T_STRING, "S", 4), column(DOZ_T_LONG, "N")};
    const Built good = build(xy, 5);
    const int n = static_cast<int>(good.bytes.size());
    auto spoil = [](Built b, const std::function<void(std::vector<unsigned char> &)> &f) {
        f(b.bytes);
        return b.bytes;
    };
    auto set16 = [](std::vector<unsigned char> &b, size_t at, int16_t v) { memcpy(&b[at], &v, 2); };
    auto set32 = [](std::vector<unsigned char> &b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); };
    // Three rows of S and N; the second row's string filled to its room
    // without a terminator (row 16 bytes: presence, 5 bytes, presence,
    // padding to 8, the long).
    const Built strings = build(sy, 3, "abcd");
    auto unended = [&](bool present) {
        std::vector<unsigned char> b = strings.bytes;
        const size_t row = 64 * 3 + 12;
        for (size_t i = 0; i < 5; i++)
            b.at(row + 1 + i) = static_cast<unsigned char>("ABCDE"[i]);
        b.at(row) = present ? 1 : 0;
        return b;
    };
    ASSERT_EQ(strings.bytes.size(), 64u * 3 + 3 * 12) << "the string row's layout changed";
    struct Case {
        const char *name;
        std::vector<unsigned char> bytes;
        int rows, data_bytes, fault;
    } cases[] = {
        {"well made", good.bytes, 5, n, DS_BUF_OK},
        {"no rows", good.bytes, 0, n, DS_BUF_OK},
        {"fewer rows than the bytes hold", good.bytes, 4, n, DS_BUF_OK},
        {"row alignment 3", spoil(good, [&](auto &b) { set16(b, 128 + 4, 3); }), 5, n, DS_BUF_HEAD},
        {"row alignment 0", spoil(good, [&](auto &b) { set16(b, 128 + 4, 0); }), 5, n, DS_BUF_HEAD},
        {"no terminator within the bytes", good.bytes, 5, 128, DS_BUF_HEAD},
        {"the terminator cut short", good.bytes, 5, 191, DS_BUF_HEAD},
        {"no terminator at all", std::vector<unsigned char>(640, 0), 1, 640, DS_BUF_HEAD},
        {"another row alignment than the table's", spoil(good, [&](auto &b) { set16(b, 128 + 4, 4); }), 5, n,
         DS_BUF_LAYOUT},
        {"an unknown type", spoil(good, [&](auto &b) { set16(b, 0, 77); }), 5, n, DS_BUF_LAYOUT},
        {"a string length below 0", spoil(good, [&](auto &b) { set16(b, 0, DOZ_T_STRING); set16(b, 2, -3); }), 5, n,
         DS_BUF_LAYOUT},
        {"an array count below the largest", spoil(good, [&](auto &b) { set32(b, 8, -40000); }), 5, n, DS_BUF_LAYOUT},
        {"an array count above the largest", spoil(good, [&](auto &b) { set32(b, 64 + 8, 40000); }), 5, n,
         DS_BUF_LAYOUT},
        {"an array count past the buffer", spoil(good, [&](auto &b) { set32(b, 64 + 8, 1000); }), 5, n, DS_BUF_ROWS},
        {"more rows than the bytes hold", good.bytes, 6, n, DS_BUF_ROWS},
        {"bytes named short of the rows", good.bytes, 5, n - 1, DS_BUF_ROWS},
        {"a negative row count", good.bytes, -1, n, DS_BUF_ROWS},
        {"rows without a table", spoil(good, [&](auto &b) { b.erase(b.begin(), b.begin() + 128); }), 1, n - 128,
         DS_BUF_ROWS},
        {"strings ended", strings.bytes, 3, static_cast<int>(strings.bytes.size()), DS_BUF_OK},
        {"a string without its terminator", unended(true), 3, static_cast<int>(strings.bytes.size()), DS_BUF_STRING},
        {"an absent string's bytes are not read", unended(false), 3, static_cast<int>(strings.bytes.size()),
         DS_BUF_OK},
    };
    for (const Case &c : cases)
        EXPECT_EQ(check(c.bytes, c.rows, c.data_bytes), c.fault) << c.name;
}

// The head's figures: the header's bytes, the rows' bytes rounded up to
// the row alignment and held to the buffer, the table's stride.
TEST(BufferChecks, HeadFiguresOfAWellMadeBuffer)
{
    const Built good = build({column(DOZ_T_LONG, "A"), column(DOZ_T_REAL, "B")}, 4);
    // A row: presence, padding to 4, long, presence, padding to 16, real.
    DsBufferHead h;
    ASSERT_EQ(check(good.bytes, 4, static_cast<int>(good.bytes.size()), &h), DS_BUF_OK);
    EXPECT_EQ(h.had_table, 1);
    EXPECT_EQ(h.header, 192);
    EXPECT_EQ(h.stride, 24);
    EXPECT_EQ(h.len, 4 * 24);
    // Bytes named past the end of the buffer: held to it.
    std::vector<unsigned char> bytes = good.bytes;
    DozReader reader(bytes.data(), bytes.size());
    ASSERT_EQ(dsbuf_read_head(reader, static_cast<int>(bytes.size()) + 1000, h), DS_BUF_OK);
    EXPECT_EQ(h.len, 4 * 24);
    // A few bytes into a row: rounded up to the alignment, still held.
    ASSERT_EQ(dsbuf_read_head(reader, 192 + 3, h), DS_BUF_OK);
    EXPECT_EQ(h.len, 8);
    EXPECT_EQ(dsbuf_rows_fit(h, 1, 24), DS_BUF_ROWS);
}

}  // namespace
