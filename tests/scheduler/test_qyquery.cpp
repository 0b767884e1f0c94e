// Queries and their rows through the real interpreter: every value type
// and array shape in Full, Simple and Write modes, results over several
// buffers, stopping, the asynchronous path, callbacks and error texts.

#include "dozrow.h"
#include "qytest.h"
#include "vxcat.h"

#include <atomic>
#include <csignal>
#include <poll.h>
#include <pthread.h>
#include <thread>

using namespace std::chrono_literals;
using qytest::Interpreter;

namespace {

// Every type and array shape; the interpreter generates the values of
// "TEST ROWS" by the rule written in docs/interpreter-protocol.md.
const char all_types[] =
    "long, short, tiny, real, sreal, complex, date, time, bool, char, blob, string(7), "
    "long[3], real[<=3], date[2], tiny[<=5], complex[<=2], sreal[2], short[<=4], time[<=2], string(0)";

// One column's declared shape: count 0 is a single value, a positive count a fixed array of that
// many elements, and a negative count a variable array of at most minus that many (real[<=3] is
// -3); width is only set for strings.
struct Shape {
    int type;
    int count;
    int width;
};
// Mirrors all_types column by column and in the same order, so index i here is column C(i+1) of
// every "TEST ROWS" result; the tests compare the returned descriptor table against it.
const Shape all_shapes[] = {
    {DOZ_T_LONG, 0, 0},    {DOZ_T_SHORT, 0, 0},   {DOZ_T_TINY, 0, 0},    {DOZ_T_REAL, 0, 0},
    {DOZ_T_SREAL, 0, 0},   {DOZ_T_COMPLEX, 0, 0}, {DOZ_T_DATE, 0, 0},    {DOZ_T_TIME, 0, 0},
    {DOZ_T_BOOL, 0, 0},    {DOZ_T_CHAR, 0, 0},    {DOZ_T_BLOB, 0, 0},    {DOZ_T_STRING, 0, 7},
    {DOZ_T_LONG, 3, 0},    {DOZ_T_REAL, -3, 0},   {DOZ_T_DATE, 2, 0},    {DOZ_T_TINY, -5, 0},
    {DOZ_T_COMPLEX, -2, 0}, {DOZ_T_SREAL, 2, 0},  {DOZ_T_SHORT, -4, 0},  {DOZ_T_TIME, -2, 0},
    {DOZ_T_STRING, 0, 0},
};

// Only type, count and width are filled; every other descriptor field stays zero from
// value-initialisation, which is what the tests build layouts from when no table comes back.
std::vector<DozColDesc> columns_of(std::span<const Shape> shapes)
{
    std::vector<DozColDesc> cols;
    for (const Shape &s : shapes) {
        DozColDesc d{};
        d.type = static_cast<int16_t>(s.type);
        d.count = s.count;
        d.width = static_cast<int16_t>(s.width);
        cols.push_back(d);
    }
    return cols;
}

// The bytes of element e of column c in row r, by the documented rule.
std::vector<unsigned char> expected_element(int type, int r, int c, int e)
{
    // The seed every type derives from, e.g. row 2, column 3, element 1 gives 231, which a real
    // carries as 231.25 and a time as 15, 51, 33 (231 % 24, 231 % 60, 231 / 7 % 60).
    long v = r * 100L + c * 10 + e;
    std::vector<unsigned char> b;
    // Replaces b with the raw host-order bytes of x; each case calls it once, and a type with no
    // case, such as a string, leaves b empty.
    auto put = [&b](const auto &x) {
        const auto *p = reinterpret_cast<const unsigned char *>(&x);
        b.assign(p, p + sizeof x);
    };
    switch (type) {
    case DOZ_T_LONG: put(static_cast<int32_t>(v)); break;
    // The moduli keep each value inside its type's range: below 30000 for a short, below 256 for a
    // tiny.
    case DOZ_T_SHORT: put(static_cast<int16_t>(v % 30000)); break;
    case DOZ_T_TINY: put(static_cast<uint8_t>(v % 256)); break;
    case DOZ_T_REAL: put(static_cast<double>(v) + 0.25); break;
    case DOZ_T_SREAL: put(static_cast<float>(v) + 0.5f); break;
    case DOZ_T_COMPLEX: {
        double x[2] = {v + 0.25, -v - 0.5};
        put(x);
        break;
    }
    case DOZ_T_DATE: {
        // Year, month and day: for the seed 231 this is 1931, 4, 8.
        int16_t x[3] = {static_cast<int16_t>(1900 + v % 200), static_cast<int16_t>(1 + v % 12),
                        static_cast<int16_t>(1 + v % 28)};
        put(x);
        break;
    }
    case DOZ_T_TIME: {
        int16_t x[3] = {static_cast<int16_t>(v % 24), static_cast<int16_t>(v % 60), static_cast<int16_t>(v / 7 % 60)};
        put(x);
        break;
    }
    case DOZ_T_BOOL: put(static_cast<uint8_t>(v % 2)); break;
    case DOZ_T_CHAR: put(static_cast<uint8_t>('A' + v % 26)); break;
    case DOZ_T_BLOB: {
        // Zero-initialised so every blob field not set below is zero; id1 is offset by one so row
        // 0 still yields a nonzero id.
        DozBlobDesc x{};
        x.prefix[0] = 'B';
        x.id1 = r + 1;
        x.id2 = c;
        x.size = static_cast<int32_t>(v);
        put(x);
        break;
    }
    }
    return b;
}

// Checks one received row field by field against the rule.
void check_row(const unsigned char *row, const DozLayout &l, std::span<const Shape> shapes, int r)
{
    // For each column doz_get hands back where the value lies in the row, how many elements it
    // holds and whether it is present.
    for (size_t ci = 0; ci < shapes.size(); ci++) {
        const int c = static_cast<int>(ci);
        const DozField &f = l.fields[ci];
        int count;
        bool present;
        const unsigned char *v = doz_get(row, f, &count, &present);
        // Every fifth cell along a diagonal is null, e.g. row 0 column 4 and row 1 column 3.
        bool null = (r + c) % 5 == 4;
        // Presence is only compared when the layout carries flags; a bare Simple-mode layout has
        // none to read.
        if (l.flags) {
            ASSERT_EQ(present, !null) << "row " << r << " column " << c;
        }
        if (null) {
            // The whole room, elem_size times room bytes, must be zero, not just the first
            // element.
            for (int i = 0; i < f.elem_size * f.room; i++)
                ASSERT_EQ(v[i], 0) << "a null's room is cleared: row " << r << " column " << c;
            continue;
        }
        if (shapes[ci].type == DOZ_T_STRING) {
            // The expected text is cut to the declared width: "r12c11" (6 characters) stays whole
            // under width 7, while "r1000c11" becomes "r1000c1".
            std::string s = "r" + std::to_string(r) + "c" + std::to_string(c);
            s.resize(std::min<size_t>(s.size(), static_cast<size_t>(shapes[ci].width)));
            ASSERT_STREQ(reinterpret_cast<const char *>(v), s.c_str()) << "row " << r << " column " << c;
            continue;
        }
        // Variable arrays hold (r + c) % (room + 1) elements, e.g. real[<=3] in column 13 holds 1
        // at row 0 and 3 at row 2; fixed arrays always fill their room.
        int want = f.var ? (r + c) % (f.room + 1) : f.room;
        ASSERT_EQ(count, want) << "row " << r << " column " << c;
        for (int e = 0; e < f.room; e++) {
            auto x = expected_element(shapes[ci].type, r, c, e);
            std::vector<unsigned char> got(v + e * f.elem_size, v + (e + 1) * f.elem_size);
            if (e < want) {
                ASSERT_EQ(got, x) << "row " << r << " column " << c << " element " << e;
            } else {
                // Elements past the count must be zero bytes of the element's size.
                ASSERT_EQ(got, std::vector<unsigned char>(x.size(), 0)) << "unused room, row " << r;
            }
        }
    }
}

// Row r of the rule, every byte of it, laid by the row packer: padding
// and unused room zero.
std::vector<unsigned char> expected_row(const DozLayout &l, std::span<const Shape> shapes, int r)
{
    // Starting from all zeros is what leaves padding and unused room zero, so the packed row can
    // be compared whole with a received one.
    std::vector<unsigned char> row(static_cast<size_t>(l.row_size), 0);
    for (size_t ci = 0; ci < shapes.size(); ci++) {
        const int c = static_cast<int>(ci);
        const DozField &f = l.fields[ci];
        if ((r + c) % 5 == 4) {
            // A null is laid with no data and presence false, as check_row expects a cleared room.
            doz_put(row.data(), f, nullptr, 0, false);
        } else if (shapes[ci].type == DOZ_T_STRING) {
            const std::string s = "r" + std::to_string(r) + "c" + std::to_string(c);
            // The full text goes in as one element, so cutting it to the column's length is left
            // to doz_put.
            doz_put(row.data(), f, s.c_str(), 1, true);
        } else {
            const int want = f.var ? (r + c) % (f.room + 1) : f.room;
            std::vector<unsigned char> elems;
            for (int e = 0; e < want; e++) {
                auto x = expected_element(shapes[ci].type, r, c, e);
                elems.insert(elems.end(), x.begin(), x.end());
            }
            doz_put(row.data(), f, elems.data(), want, true);
        }
    }
    return row;
}

// Full-mode rows as the end-of-buffer procedure received them.
struct Received {
    // One entry per received row, copied out of the buffer so it outlives the next fill.
    std::vector<std::vector<unsigned char>> rows;
    // Row count of each end-of-buffer call in order, recorded even for a buffer that then fails to
    // parse.
    std::vector<int> per_buffer;
    // One entry per buffer that parsed, 1 where it began with a descriptor table.
    std::vector<int> had_table;
    std::vector<DozColDesc> table;
    // Built from the most recent table and used for every later buffer that has none.
    DozLayout layout;
    // Counts buffers that could not be prepared or whose data byte count disagreed with header
    // plus rows.
    int bad = 0;
    int abort_after = -1;  // buffers; then doz_abort
} got;

// The reader of the connection's result buffer.
DozReader reader;

void collect(int cid, int rows)
{
    // Recorded first so per_buffer still counts a buffer that is rejected below.
    got.per_buffer.push_back(rows);
    init_buffer(reader, doz_get_qbuffer(cid), static_cast<size_t>(doz_get_qbuffersize(cid)));
    int had = 0;
    // prepare_buffer reads the header and says through had whether a descriptor table came with
    // it.
    if (empty_buffer(reader) || prepare_buffer(reader, &had) != 0) {
        got.bad++;
        return;
    }
    got.had_table.push_back(had);
    if (had) {
        got.table = tinfo_table(reader);
        doz_layout(got.table, true, got.layout);
    }
    // After prepare_buffer the cursor points at the first row, so its distance from the buffer
    // start is the header size.
    size_t header = static_cast<size_t>(buffer_cursor(reader) - static_cast<unsigned char *>(doz_get_qbuffer(cid)));
    // The reported data bytes must equal header plus rows times row size, e.g. 128 + 496 * 8 for
    // the first fill of a 4096-byte buffer.
    if (doz_get_data_bytes(cid) != header + static_cast<size_t>(rows) * got.layout.row_size)
        got.bad++;
    for (int k = 0; k < rows; k++) {
        const unsigned char *at = buffer_cursor(reader);
        got.rows.emplace_back(at, at + got.layout.row_size);
        // Rows are copied one at a time and the cursor is re-aligned after each, so alignment
        // between rows is handled by align_row.
        set_buffer_cursor(reader, buffer_cursor(reader) + got.layout.row_size);
        align_row(reader);
    }
    // The abort is issued from inside the abort_after-th call, while the query is still producing
    // rows.
    if (got.abort_after >= 0 && static_cast<int>(got.per_buffer.size()) == got.abort_after)
        doz_abort(cid);
}

void reset_received() { got = Received{}; }

int status_at(int cid, int i)
{
    // doz_get_qstatus writes six ints; the tests read index 1 as the statement's code (e.g. -2 or
    // DOZ_CODE_STOPPED) and DOZ_ST_ROWS as the row count.
    int st[6];
    doz_get_qstatus(cid, st);
    return st[i];
}

const uint32_t FULL_WAIT = DOZ_M_FULL | DOZ_M_WAIT;

TEST_F(Interpreter, FullModeCarriesEveryTypeExactly)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    reset_received();
    doz_set_eob_proc(cid, collect);
    const int n = 12;
    std::string q = "TEST ROWS " + std::to_string(n) + " " + all_types;
    ASSERT_EQ(doz_querym(cid, q.c_str(), FULL_WAIT), 0);
    // On failure the code at index 1 is printed to show why.
    EXPECT_EQ(doz_error(cid), 0) << status_at(cid, 1);
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), n);
    EXPECT_EQ(got.bad, 0);
    // All 12 rows fit in a single buffer, so the procedure runs exactly once.
    ASSERT_EQ(got.per_buffer, std::vector<int>{n});
    ASSERT_EQ(got.table.size(), std::size(all_shapes));
    for (size_t i = 0; i < got.table.size(); i++) {
        EXPECT_EQ(got.table[i].type, all_shapes[i].type) << i;
        EXPECT_EQ(got.table[i].count, all_shapes[i].count) << i;
        EXPECT_EQ(got.table[i].name, "C" + std::to_string(i + 1));
    }
    // Column 4, a real, is reported with width 14 and precision 4.
    EXPECT_EQ(got.table[3].width, 14);
    EXPECT_EQ(got.table[3].precision, 4);
    EXPECT_EQ(got.table[11].width, 7) << "a string's declared length";
    ASSERT_EQ(got.rows.size(), static_cast<size_t>(n));
    for (int r = 0; r < n; r++)
        check_row(got.rows[r].data(), got.layout, all_shapes, r);
    // One spot check by raw offsets: row 1's long (present, 100) at 4.
    int32_t v;
    // In Full mode byte 0 of a row is the presence byte and the long follows at offset 4; row 1
    // column 0 is not null and its seed is 1 * 100 = 100.
    memcpy(&v, got.rows[1].data() + 4, 4);
    EXPECT_EQ(got.rows[1][0], 1);
    EXPECT_EQ(v, 100);
}

TEST_F(Interpreter, SimpleModeHasBareValues)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    const int n = 3;
    std::string q = "TEST ROWS " + std::to_string(n) + " " + all_types;
    // Without DOZ_M_FULL the buffer holds bare rows from its start, with neither header nor
    // presence bytes, hence the layout built without flags.
    ASSERT_EQ(doz_querym(cid, q.c_str(), DOZ_M_WAIT), 0);
    ASSERT_EQ(doz_error(cid), 0);
    DozLayout l;
    auto cols = columns_of(all_shapes);
    ASSERT_TRUE(doz_layout(cols, false, l));
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), n);
    // The data byte count is exactly n rows of the bare layout, nothing else.
    EXPECT_EQ(doz_get_data_bytes(cid), static_cast<uint32_t>(n * l.row_size));
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    for (int r = 0; r < n; r++)
        check_row(b + r * l.row_size, l, all_shapes, r);

    // PRINT of literals: each value where the bare layout puts it.
    ASSERT_EQ(doz_querym(cid, "TEST PRINT REVISION(), 'it''s', 7, TRUE, 2.5, SYSUSER()", DOZ_M_WAIT), 0);
    ASSERT_EQ(doz_error(cid), 0);
    // Each literal lands at the offset the bare layout gives it: the revision text at 0, "it's" at
    // 31, the long at 36, the bool at 40, the real at 48 and the user name at 56.
    EXPECT_STREQ(reinterpret_cast<char *>(b), "3.10");
    EXPECT_STREQ(reinterpret_cast<char *>(b + 31), "it's");
    int32_t seven;
    memcpy(&seven, b + 36, 4);
    EXPECT_EQ(seven, 7);
    EXPECT_EQ(b[40], 1);
    double d;
    memcpy(&d, b + 48, 8);
    EXPECT_EQ(d, 2.5);
    EXPECT_STREQ(reinterpret_cast<char *>(b + 56), "TESTER");
    float rev = 0;
    EXPECT_EQ(sscanf(reinterpret_cast<char *>(b), "%f", &rev), 1);
    EXPECT_GE(rev, 3.0f);

    // The revision as the client's start-up asks for it, of whatever
    // engine the interpreter runs: a text reading 3.0 or above.
    memset(b, 0, 64);
    ASSERT_EQ(doz_querym(cid, "PRINT REVISION()", DOZ_M_WAIT), 0);
    ASSERT_EQ(doz_error(cid), 0);
    rev = 0;
    EXPECT_EQ(sscanf(reinterpret_cast<char *>(b), "%f", &rev), 1) << reinterpret_cast<char *>(b);
    EXPECT_GE(rev, 3.0f);
}

TEST_F(Interpreter, WriteModeRowsComeBackBitExact)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    auto cols = columns_of(all_shapes);
    DozLayout l;
    // Laid out with presence bytes, matching the DOZ_M_FLAGS the store is sent with.
    ASSERT_TRUE(doz_layout(cols, true, l));
    // Pack rows the way a load does: presence bytes, no table, from 0.
    const int n = 7;
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    // Zeroing first keeps padding and unused room zero, so the bytes sent can be compared whole
    // with the bytes fetched back.
    memset(b, 0, static_cast<size_t>(n) * l.row_size);
    for (int r = 0; r < n; r++)
        for (size_t c = 0; c < cols.size(); c++) {
            const DozField &f = l.fields[c];
            std::vector<unsigned char> elems;
            for (int e = 0; e < f.room; e++) {
                // Strings get the fixed text "wx"; other types take the rule's values for row r +
                // 50 so they differ from TEST ROWS output, e.g. row 0 column 12 element 2 is 5122.
                auto x = all_shapes[c].type == DOZ_T_STRING ? std::vector<unsigned char>{'w', 'x', 0}
                                                             : expected_element(all_shapes[c].type, r + 50,
                                                                                static_cast<int>(c), e);
                elems.insert(elems.end(), x.begin(), x.end());
            }
            // Presence follows its own pattern: row 0 column 0 and row 1 column 1 are absent.
            bool present = (r * 3 + static_cast<int>(c)) % 4 != 0;
            // Variable arrays send (r + 1) % (room + 1) elements.
            doz_put(b + r * l.row_size, f, elems.data(), f.var ? (r + 1) % (f.room + 1) : f.room, present);
        }
    std::vector<unsigned char> sent(b, b + n * l.row_size);

    // Tells the connection that n packed rows wait in the buffer for the store to send.
    ASSERT_EQ(doz_set_buffer_rows(cid, n), 0);
    std::string q = std::string("TEST STORE ") + all_types;
    ASSERT_EQ(doz_querym(cid, q.c_str(), DOZ_M_WAIT | DOZ_M_FLAGS), 0);
    EXPECT_EQ(doz_error(cid), 0) << status_at(cid, 1);
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), n);
    // Set back to 0 so the following queries send no rows.
    ASSERT_EQ(doz_set_buffer_rows(cid, 0), 0);

    reset_received();
    doz_set_eob_proc(cid, collect);
    // The stored rows come back in Full mode; concatenated they must match the packed bytes
    // exactly, padding and absent values included.
    ASSERT_EQ(doz_querym(cid, "TEST FETCH", FULL_WAIT), 0);
    ASSERT_EQ(got.rows.size(), static_cast<size_t>(n));
    std::vector<unsigned char> back;
    for (auto &row : got.rows)
        back.insert(back.end(), row.begin(), row.end());
    EXPECT_EQ(back, sent);

    // More rows announced than the buffer holds: refused, not read past.
    ASSERT_EQ(doz_set_buffer_rows(cid, 200000 / l.row_size + 1), 0);
    ASSERT_EQ(doz_querym(cid, q.c_str(), DOZ_M_WAIT | DOZ_M_FLAGS), 0);
    EXPECT_EQ(status_at(cid, 1), -6);
}

TEST_F(Interpreter, LongResultsArriveOverSeveralBuffers)
{
    struct Case {
        int size, rows_per_buffer, n;
        std::vector<int> expect;
    } cases[] = {
        {200000, 1000, 2500, {1000, 1000, 500}},
        // The buffer size limits a fill: 128 header bytes first, 64 later.
        {4096, 1000, 1200, {(4096 - 128) / 8, (4096 - 64) / 8, 1200 - 496 - 504}},
    };
    for (auto &c : cases) {
        // Each case starts its own connection with its own buffer size and ends it below.
        int cid = qytest::start(c.size);
        ASSERT_GE(cid, 0);
        ASSERT_EQ(doz_set_buffer_rows(cid, c.rows_per_buffer), 0);
        reset_received();
        doz_set_eob_proc(cid, collect);
        std::string q = "TEST ROWS " + std::to_string(c.n) + " long";
        ASSERT_EQ(doz_querym(cid, q.c_str(), FULL_WAIT), 0);
        EXPECT_EQ(doz_error(cid), 0);
        EXPECT_EQ(got.per_buffer, c.expect);
        EXPECT_EQ(got.bad, 0);
        std::vector<int> tables(c.expect.size(), 0);
        // Only the first buffer carries the descriptor table; later ones reuse its layout.
        tables[0] = 1;
        EXPECT_EQ(got.had_table, tables);
        EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), c.n);
        // Once every buffer has gone to the procedure the connection reports no data bytes left.
        EXPECT_EQ(doz_get_data_bytes(cid), 0u);
        ASSERT_EQ(got.rows.size(), static_cast<size_t>(c.n));
        const Shape one[] = {{DOZ_T_LONG, 0, 0}};
        for (int r = 0; r < c.n; r++)
            check_row(got.rows[r].data(), got.layout, one, r);
        doz_term(cid);
    }
}

TEST_F(Interpreter, EveryByteOfEveryRowInEveryBuffer)
{
    // Rows of every type over a dozen buffers, past row 1000 where the
    // texts are cut to the column's length: each row byte for byte as
    // the packer lays the rule's values.
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    // 1103 rows at 97 per buffer take 12 buffers: 11 full ones and one of 36.
    const int n = 1103, per = 97;
    ASSERT_EQ(doz_set_buffer_rows(cid, per), 0);
    reset_received();
    doz_set_eob_proc(cid, collect);
    const std::string q = "TEST ROWS " + std::to_string(n) + " " + all_types;
    ASSERT_EQ(doz_querym(cid, q.c_str(), FULL_WAIT), 0);
    ASSERT_EQ(doz_error(cid), 0) << status_at(cid, 1);
    EXPECT_EQ(got.bad, 0);
    EXPECT_EQ(got.per_buffer.size(), static_cast<size_t>((n + per - 1) / per));
    ASSERT_EQ(got.rows.size(), static_cast<size_t>(n));
    for (int r = 0; r < n; r++)
        ASSERT_EQ(got.rows[r], expected_row(got.layout, all_shapes, r)) << "row " << r;

    // Without end-of-buffer messages one buffer is filled and the other
    // rows are made and counted.
    const DozLayout full = got.layout;
    ASSERT_EQ(doz_querym(cid, q.c_str(), DOZ_M_FLAGS | DOZ_M_TYPE | DOZ_M_WAIT), 0);
    ASSERT_EQ(doz_error(cid), 0);
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), n);
    // The header size for 21 columns with presence flags is where the first row begins.
    const int header = doz_header_bytes(static_cast<int>(std::size(all_shapes)), true);
    // Only the first buffer's rows stay in the buffer while DOZ_ST_ROWS still counts every row
    // made.
    EXPECT_EQ(doz_get_data_bytes(cid), static_cast<uint32_t>(header + per * full.row_size));
    const auto *b = static_cast<const unsigned char *>(doz_get_qbuffer(cid)) + header;
    // The rows held are the first per ones, rows 0 to 96, by the same rule.
    for (int r = 0; r < per; r++) {
        std::vector<unsigned char> row(b + r * full.row_size, b + (r + 1) * full.row_size);
        ASSERT_EQ(row, expected_row(full, all_shapes, r)) << "row " << r;
    }
    doz_term(cid);
}

TEST_F(Interpreter, NoRowsAndNoEvaluation)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    reset_received();
    doz_set_eob_proc(cid, collect);
    // No rows: no end of buffer at all.
    ASSERT_EQ(doz_querym(cid, "TEST ROWS 0 long, real", FULL_WAIT), 0);
    EXPECT_EQ(doz_error(cid), 0);
    EXPECT_TRUE(got.per_buffer.empty());
    // Checked only: one buffer with the descriptor table and no rows.
    ASSERT_EQ(doz_querym(cid, "TEST ROWS 50 long, real", FULL_WAIT | DOZ_M_NOEVAL), 0);
    EXPECT_EQ(doz_error(cid), 0);
    EXPECT_EQ(got.per_buffer, std::vector<int>{0});
    EXPECT_EQ(got.table.size(), 2u);
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), 0);
    // Without evaluation a statement that would hold still returns.
    ASSERT_EQ(doz_querym(cid, "TEST HOLD", DOZ_M_WAIT | DOZ_M_NOEVAL), 0);
    EXPECT_EQ(doz_error(cid), 0);
}

TEST_F(Interpreter, StopEndsAQueryWithCodeSeven)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    // Small buffers give many end-of-buffer calls, so the abort issued in the third lands
    // mid-result.
    ASSERT_EQ(doz_set_buffer_rows(cid, 100), 0);
    reset_received();
    got.abort_after = 3;
    doz_set_eob_proc(cid, collect);
    ASSERT_EQ(doz_querym(cid, "TEST ROWS 1000000 long", FULL_WAIT), 0);
    EXPECT_EQ(doz_error(cid), 1);
    EXPECT_EQ(status_at(cid, 1), DOZ_CODE_STOPPED);
    // At least the three buffers before the abort arrived, and fewer than the 10000 that a million
    // rows at 100 per buffer would need.
    EXPECT_GE(got.per_buffer.size(), 3u);
    EXPECT_LT(got.per_buffer.size(), 10000u);
    // The reported row count equals the rows actually delivered before the stop.
    EXPECT_EQ(status_at(cid, DOZ_ST_ROWS), static_cast<int>(got.rows.size()));

    // Stopped from elsewhere while nothing comes back.  An abort that
    // reaches the interpreter before it has taken the statement from its
    // queue is not kept for the statement, so the stopper repeats it while
    // the request is pending, as the query manager does.
    std::thread stopper([&] {
        // All signals are blocked here so they are delivered to the thread running the query, not
        // to the stopper.
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);
        // Waits up to 10 seconds for the request to be pending; without that the stopper gives up.
        if (!vxtest::wait_for([&] { return doz_busy(cid) == 1; }, 10s))
            return;
        vxtest::wait_for(
            [&] {
                if (doz_busy(cid) != 1)
                    return true;
                // Repeated every 50 ms until the request is no longer pending, up to 30 seconds.
                doz_abort(cid);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                return false;
            },
            30s);
    });
    ASSERT_EQ(doz_querym(cid, "TEST HOLD", DOZ_M_WAIT), 0);
    // Joined before checking the status so the stopper's last abort has been made.
    stopper.join();
    EXPECT_EQ(status_at(cid, 1), DOZ_CODE_STOPPED);

    // The connection goes on as before.
    doz_set_eob_proc(cid, nullptr);
    ASSERT_EQ(doz_querym(cid, "TEST PRINT 11", DOZ_M_WAIT), 0);
    EXPECT_EQ(doz_error(cid), 0);
    int32_t v;
    memcpy(&v, doz_get_qbuffer(cid), 4);
    // A bare long at the buffer start, showing the stopped query left nothing behind.
    EXPECT_EQ(v, 11);
}

int done_calls = 0;
void count_done(int) { done_calls++; }

TEST_F(Interpreter, AsynchronousQueriesDeliverEveryMessage)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    // With WAIT cleared doz_querym returns at once and the query runs on while the caller goes on.
    ASSERT_EQ(doz_mode(cid, "WAIT", 0), 0);
    reset_received();
    doz_set_eob_proc(cid, collect);
    done_calls = 0;
    ASSERT_EQ(doz_set_done_proc(cid, count_done), 0);

    // Waited for with doz_qwait.
    ASSERT_EQ(doz_querym(cid, "TEST ROWS 2500 long, string(12)", DOZ_M_FULL | DOZ_M_SIGNAL_DONE), 0);
    ASSERT_EQ(doz_qwait(cid), 0);
    EXPECT_EQ(doz_busy(cid), 0);
    EXPECT_EQ(doz_error(cid), 0);
    // No rows per buffer were set, and the result arrives 1000 rows per buffer.
    EXPECT_EQ(got.per_buffer, (std::vector<int>{1000, 1000, 500}));
    EXPECT_EQ(done_calls, 1);
    const Shape two[] = {{DOZ_T_LONG, 0, 0}, {DOZ_T_STRING, 0, 12}};
    ASSERT_EQ(got.rows.size(), 2500u);
    for (int r = 0; r < 2500; r++)
        check_row(got.rows[r].data(), got.layout, two, r);

    // Served from the signal pipe, as a main loop does.
    reset_received();
    ASSERT_EQ(doz_querym(cid, "TEST ROWS 1500 long", DOZ_M_FULL | DOZ_M_SIGNAL_DONE), 0);
    // Still pending straight after the asynchronous call returns.
    EXPECT_EQ(doz_busy(cid), 1);
    int fd = doz_signal_fd();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(vxtest::wait_for(
        [&] {
            // Waits up to 50 ms for the signal pipe to become readable and only then lets
            // doz_handle_signals deliver buffers and the done call.
            struct pollfd p {fd, POLLIN, 0};
            if (poll(&p, 1, 50) > 0)
                doz_handle_signals();
            return doz_busy(cid) == 0;
        },
        20s));
    EXPECT_EQ(got.per_buffer, (std::vector<int>{1000, 500}));
    // done_calls was not reset, so this is one call for each of the two queries.
    EXPECT_EQ(done_calls, 2);
    // Serving the query did not turn WAIT back on.
    EXPECT_EQ(doz_current_modes(cid) & DOZ_M_WAIT, 0u);
}

TEST_F(Interpreter, StraySignalsNeverTakeAWaitingRequestsAnswer)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    // The SIGUSR1 handler is in place once WAIT was cleared.
    ASSERT_EQ(doz_mode(cid, "WAIT", 0), 0);
    ASSERT_EQ(doz_mode(cid, "WAIT", 1), 0);
    std::atomic<bool> stop{false};
    std::thread storm([&] {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_BLOCK, &all, nullptr);  // the signals go to the waiting thread
        while (!stop) {
            // Sends SIGUSR1 to the whole process as fast as it can while the main thread waits on
            // its queries.
            kill(getpid(), SIGUSR1);
            std::this_thread::yield();
        }
    });
    reset_received();
    doz_set_eob_proc(cid, collect);
    // Five waited queries under the storm must each end idle without error and with all their
    // rows.
    for (int i = 0; i < 5; i++) {
        ASSERT_EQ(doz_querym(cid, "TEST ROWS 3000 long", FULL_WAIT), 0) << i;
        EXPECT_EQ(doz_busy(cid), 0);
        EXPECT_EQ(doz_error(cid), 0);
    }
    stop = true;
    storm.join();
    // Runs any work left by signals that arrived after the last query.
    doz_handle_signals();
    EXPECT_EQ(got.rows.size(), 5u * 3000u);
}

// Globals shared with the callbacks, which take no user data; the test sets them before each
// query.
std::string asked;
int answer_with = 0;
bool abort_in_callback = false;
int callback_cid = -1;
void confirm(const char *q, int *answer)
{
    asked = q;
    if (abort_in_callback) {
        doz_abort(callback_cid);
        // An abort from inside the callback must mark the callback as abandoned.
        EXPECT_TRUE(doz_callback_abandoned());
    }
    *answer = answer_with;
}
std::string echoed;
// Records the two numbers around the text, so "TEST ECHO 3 4 'hello'" gives "3 hello 4".
void echo(int a, const char *text, int b) { echoed = std::to_string(a) + " " + text + " " + std::to_string(b); }
void getresp(const char *prompt, char *response, int flag)
{
    asked = prompt + std::string(" ") + std::to_string(flag);
    // The reply is copied into the library's response buffer; the test expects it back in the
    // result buffer.
    strcpy(response, "Fred");
}

TEST_F(Interpreter, CallbacksAndTheirReplies)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    callback_cid = cid;
    // Each procedure is cast to the generic callback type and registered by kind for every
    // connection.
    doz_set_callback_proc(DOZ_CB_CONFIRM, reinterpret_cast<DozCallback>(confirm));
    doz_set_callback_proc(DOZ_CB_ECHO, reinterpret_cast<DozCallback>(echo));
    doz_set_callback_proc(DOZ_CB_GETRESP, reinterpret_cast<DozCallback>(getresp));
    auto *b = static_cast<unsigned char *>(doz_get_qbuffer(cid));
    int32_t v;

    answer_with = 1;
    ASSERT_EQ(doz_querym(cid, "TEST CONFIRM 'Drop it?'", DOZ_M_WAIT), 0);
    EXPECT_EQ(asked, "Drop it?");
    memcpy(&v, b, 4);
    // The confirm answer comes back as a long at the buffer start.
    EXPECT_EQ(v, 1);

    // Abandoned by an abort: the answer sent is 0 whatever the procedure said.
    abort_in_callback = true;
    ASSERT_EQ(doz_querym(cid, "TEST CONFIRM 'Again?'", DOZ_M_WAIT), 0);
    abort_in_callback = false;
    // The answer sent is 0 although answer_with is still 1, and the query ends stopped.
    EXPECT_EQ(status_at(cid, DOZ_ST_FIFTH), 0);
    EXPECT_EQ(status_at(cid, 1), DOZ_CODE_STOPPED);

    ASSERT_EQ(doz_querym(cid, "TEST ECHO 3 4 'hello'", DOZ_M_WAIT), 0);
    EXPECT_EQ(echoed, "3 hello 4");
    ASSERT_EQ(doz_querym(cid, "TEST GETRESP 'Name?' -1", DOZ_M_WAIT), 0);
    EXPECT_EQ(asked, "Name? -1");
    EXPECT_STREQ(reinterpret_cast<char *>(b), "Fred");

    // Without procedures: answer 0, empty response.
    for (int k : {DOZ_CB_CONFIRM, DOZ_CB_ECHO, DOZ_CB_GETRESP})
        doz_set_callback_proc(k, nullptr);
    ASSERT_EQ(doz_querym(cid, "TEST CONFIRM 'Sure?'", DOZ_M_WAIT), 0);
    memcpy(&v, b, 4);
    EXPECT_EQ(v, 0);
    ASSERT_EQ(doz_querym(cid, "TEST GETRESP 'Who?' 0", DOZ_M_WAIT), 0);
    EXPECT_STREQ(reinterpret_cast<char *>(b), "");
}

TEST_F(Interpreter, ErrorAndStatusTexts)
{
    int cid = qytest::start();
    ASSERT_GE(cid, 0);
    // doz_query itself returns 0 for a failing statement; the failure shows in doz_error and the
    // code, here -2.
    EXPECT_EQ(doz_query(cid, "TEST NO SUCH STATEMENT"), 0);
    EXPECT_EQ(doz_error(cid), 1);
    int code, code2, code3, rows, fifth;
    doz_status(cid, &code, &code2, &code3, &rows, &fifth);
    EXPECT_EQ(code, -2);
    char t1[81], t2[81], t3[81];
    ASSERT_EQ(doz_mess(cid, t1, t2, t3), 0);
    EXPECT_STREQ(t1, "Error -2") << "a code the catalogue has no text for";
    EXPECT_STREQ(t2, "");
    EXPECT_STREQ(t3, "");
    // The codes of a test statement are looked up in the interpreter's
    // catalogue by number, each text in its place: query, database, filer.
    int status_block[6] = {1, 7, 16, 9, 0, 0};
    ASSERT_EQ(doz_set_qstatus(cid, status_block), 0);
    ASSERT_EQ(doz_mess(cid, t1, t2, t3), 0);
    int opened = 0;
    nl_catd kernel = open_msg_catalogue(vxtest::install_dir().c_str(), "kernel", &opened);
    ASSERT_NE(kernel, NL_NO_CATALOGUE);
    // Each text must equal message 7, 16 and 9 of set 21 in the kernel catalogue, in the order
    // query, database, filer.
    EXPECT_STREQ(t1, nl_catgets(kernel, 21, 7));
    EXPECT_STREQ(t2, nl_catgets(kernel, 21, 16));
    EXPECT_STREQ(t3, nl_catgets(kernel, 21, 9));
    EXPECT_STRNE(t1, "");
    nl_catclose(kernel);
    char status[82];
    ASSERT_EQ(doz_status_mess(cid, status), 0);
    EXPECT_STREQ(status, "idle, user TESTER");
    EXPECT_EQ(doz_clear_error(cid), 0);
    EXPECT_EQ(doz_error(cid), 0);

    // A list of statements stops at the first that fails.
    EXPECT_EQ(doz_Query(cid, "TEST PRINT 1", "TEST BAD ONE", "TEST PRINT 2", nullptr), 0);
    EXPECT_EQ(status_at(cid, 1), -2);
    // An empty list returns 0.
    EXPECT_EQ(doz_Query(cid, nullptr), 0);

    // The test expects 1 from the interpreter for this request.
    EXPECT_EQ(doz_authorise(cid, 0x4000), 1);
    EXPECT_EQ(doz_set_format_option(cid, 1), 0);
    // Neither call leaves an error on the connection.
    EXPECT_EQ(doz_error(cid), 0);
}

}  // namespace
