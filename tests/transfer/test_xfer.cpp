// The transfer codec without an interpreter: rows packed into a buffer,
// written in each file format, read back and packed again; hand-written
// files; exact bytes of the binary layouts.

#include <gtest/gtest.h>

#include "xfer.h"

#include "dozrow.h"
#include "dozvalue.h"
#include "dsput.h"
#include "qysched.h"

#include <bit>
#include <limits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// ---- a small row kit -----------------------------------------------------------------

struct Col {
    // A DOZ_T_ type code; sample and canon both choose their case by it, and a type neither names
    // gets zero bytes in sample and its bytes printed as one unsigned number in canon.
    int type;
    // For a string it is also the room dsput_put is given and the length pack_row cuts its sample
    // text to: with 6, "s0 \"q\",;x" becomes "s0 \"q\"".
    int length;     // width / declared length
    // Passed through unchanged to both the descriptor and the loader's column; these tests give
    // reals and complexes 1 to 3 and every other type 0.
    int precision;
    // column_of splits this into a positive count and a var flag, and pack_row takes its magnitude
    // as the array's room, so -4 means room for four with fewer allowed.
    int count;      // 0 single, n fixed, -n variable
    // Copied into XferColumn::null only. Every Col in this file is built from four values, so each
    // one leaves it at true.
    bool null = true;
};

// The interpreter's descriptor of column i. Its name "C<i>" is what the name row and the
// comma-separated header write: "C0,C1" for two columns.
DozColDesc desc_of(const Col &c, int i)
{
    // Value-initialised, so any descriptor field not set below is zero.
    DozColDesc d{};
    // Narrowed to int16_t. Widths in these tests reach 4096 at most, which fits.
    d.type = static_cast<int16_t>(c.type);
    d.width = static_cast<int16_t>(c.length);
    d.precision = static_cast<int16_t>(c.precision);
    d.count = c.count;
    snprintf(d.name, sizeof d.name, "C%d", i);
    return d;
}

// The loader's view of the same column. Worked: count -3 gives count 3 with var true, count 2
// gives count 2 with var false, and count 0 gives a single value.
XferColumn column_of(const Col &c, int i)
{
    XferColumn x;
    x.name = "C" + std::to_string(i);
    x.type = c.type;
    x.length = c.length;
    x.precision = c.precision;
    x.count = c.count < 0 ? -c.count : c.count;
    x.var = c.count < 0;
    x.null = c.null;
    return x;
}

// A blob element takes a fixed 36 bytes here. Every other type takes the size xfer_binary_size
// reports for it, and sample sizes its bytes by this.
int elem_size_of(int type) { return type == DOZ_T_BLOB ? 36 : xfer_binary_size(type, 0); }

// The bytes of element i of a value of the type, distinct per row k.
std::vector<unsigned char> sample(int type, int k, int i)
{
    // At least one byte, so the single-byte cases can write b[0] even where the size reported is
    // 0. Types with no case below keep all zeroes.
    std::vector<unsigned char> b(static_cast<size_t>(std::max(elem_size_of(type), 1)), 0);
    switch (type) {
    case DOZ_T_LONG: {
        // Worked: row 0, element 0 gives 100000 - 7 = 99993, the number the delimiter test expects
        // to see unloaded three times.
        int32_t v = 100000 * (k + 1) + i - 7;
        memcpy(b.data(), &v, 4);
        break;
    }
    case DOZ_T_SHORT: {
        // Row 0 gives -300 + i and row 1 gives -600 + i, so every value stays inside a short.
        int16_t v = static_cast<int16_t>(-300 * (k + 1) + i);
        memcpy(b.data(), &v, 2);
        break;
    }
    case DOZ_T_REAL: {
        // Row 0 steps down by halves: 1.25, 0.75, 0.25, -0.25 for elements 0 to 3. All of these
        // are exact in binary, so canon's %.6g prints them the same both ways.
        double v = 1.25 * (k + 1) - 0.5 * i;
        memcpy(b.data(), &v, 8);
        break;
    }
    case DOZ_T_SREAL: {
        // Row 0 gives 2.5, 3.5, 4.5 and so on. These are exact in a float, so the float format
        // round-trips them.
        float v = 2.5f * static_cast<float>(k + 1) + static_cast<float>(i);
        memcpy(b.data(), &v, 4);
        break;
    }
    case DOZ_T_COMPLEX: {
        // Both parts change: the real part with the row and the imaginary part with the element.
        double v[2] = {1.5 + k, -2.25 - i};
        memcpy(b.data(), v, 16);
        break;
    }
    case DOZ_T_DATE: {
        // Year 2026 - k, month 12 - i, day 10 + i. With i at most 3 (a room of 4), months 9 to 12
        // and days 10 to 13 stay real dates. Row 0, element 0 prints as "2026-12-10".
        DozDate d{static_cast<int16_t>(2026 - k), static_cast<int16_t>(12 - i), static_cast<int16_t>(10 + i)};
        memcpy(b.data(), &d, 6);
        break;
    }
    case DOZ_T_TIME: {
        // Hours 12 to 15 and minutes 34 to 37 for rows and elements 0 to 3, all valid times.
        DozTime t{static_cast<int16_t>(12 + k), static_cast<int16_t>(34 + i), 56};
        memcpy(b.data(), &t, 6);
        break;
    }
    // Alternates between 0 and 1 with k + i, so neighbouring elements and rows differ.
    case DOZ_T_BOOL: b[0] = static_cast<unsigned char>((k + i) % 2); break;
    // Rows 0 to 3 give 'x', 'y', 'z' and '{'. None of them is a blank, a quote or a delimiter.
    case DOZ_T_CHAR: b[0] = static_cast<unsigned char>('x' + k); break;
    // At most 200 + 3 + 3 = 206, so it stays within a byte.
    case DOZ_T_TINY: b[0] = static_cast<unsigned char>(200 + k + i); break;
    // Strings and blobs keep their zero bytes: pack_row writes strings itself, and the round trip
    // has no blob column.
    default: break;
    }
    return b;
}

// Canonical text of one field of a packed row (dozrow's layout with
// presence bytes): "NULL", or the elements joined by ":".
std::string canon(const unsigned char *row, const DozField &f, const DozColDesc &d)
{
    // doz_get fills the element count and the presence flag and returns where the field's elements
    // start in the row.
    int count = 0;
    bool present = false;
    const unsigned char *at = doz_get(row, f, &count, &present);
    // An absent field reads "NULL" whatever its type. Refused rows and all-null rows compare by
    // this text.
    if (!present)
        return "NULL";
    // A present variable array with no elements reads "EMPTY", unlike NULL. This is the difference
    // XFER_LD_ZERO_ARRAYS makes in the array test.
    if (f.var && count == 0)
        return "EMPTY";
    // A string is read up to its first NUL but never past elem_size bytes. A string that fills its
    // room with no terminator still stays inside its field.
    if (d.type == DOZ_T_STRING)
        return std::string(reinterpret_cast<const char *>(at), strnlen(reinterpret_cast<const char *>(at), f.elem_size));
    std::string s;
    for (int i = 0; i < count; i++) {
        // Elements lie end to end, elem_size bytes apart.
        const unsigned char *e = at + static_cast<size_t>(i) * f.elem_size;
        char t[80] = "";
        switch (d.type) {
        case DOZ_T_LONG: {
            int32_t v;
            memcpy(&v, e, 4);
            snprintf(t, sizeof t, "%d", v);
            break;
        }
        case DOZ_T_SHORT: {
            int16_t v;
            memcpy(&v, e, 2);
            snprintf(t, sizeof t, "%d", v);
            break;
        }
        case DOZ_T_REAL: {
            double v;
            memcpy(&v, e, 8);
            // Six significant digits, so both formats compare on the printed value. "+1e3" prints
            // as "1000", as the blanks-around-a-number case expects.
            snprintf(t, sizeof t, "%.6g", v);
            break;
        }
        case DOZ_T_SREAL: {
            float v;
            memcpy(&v, e, 4);
            snprintf(t, sizeof t, "%.6g", static_cast<double>(v));
            break;
        }
        case DOZ_T_COMPLEX: {
            double v[2];
            memcpy(v, e, 16);
            // The real and imaginary parts are joined by ";" and the elements by ":". A null
            // complex in the binary round trip reads "-9999;-9999".
            snprintf(t, sizeof t, "%.6g;%.6g", v[0], v[1]);
            break;
        }
        case DOZ_T_DATE:
        case DOZ_T_TIME: {
            int16_t v[3];
            memcpy(v, e, 6);
            // Dates and times both print as three int16 values joined by "-", so 12:34:56 reads
            // "12-34-56".
            snprintf(t, sizeof t, "%d-%d-%d", v[0], v[1], v[2]);
            break;
        }
        // A zero byte makes %c write a NUL. The std::string then ends at it, so a zero CHAR reads
        // as "". The binary round trip relies on this for the CHAR columns of its null row.
        case DOZ_T_CHAR: snprintf(t, sizeof t, "%c", *e); break;
        // Only a blob's presence is compared, not its contents.
        case DOZ_T_BLOB: snprintf(t, sizeof t, "blob"); break;
        // Bool and tiny print as unsigned decimals: "0", "1", "206".
        default: snprintf(t, sizeof t, "%u", *e); break;
        }
        // Worked: three longs 1, 2 and 3 give "1:2:3".
        s += (i ? ":" : "") + std::string(t);
    }
    return s;
}

using Rows = std::vector<std::vector<std::string>>;

// A buffer of rows packed as the interpreter lays them out.
struct Packed {
    // 64 KiB, zeroed. Every test's rows must fit here; pack_row asserts that each row stays inside
    // its own slot.
    std::vector<unsigned char> buffer = std::vector<unsigned char>(1 << 16, 0);
    // One descriptor per column, in the same order as layout.fields. canon and unload_row both
    // pair them by index.
    std::vector<DozColDesc> descs;
    // Gives row_size, the fixed stride between rows, and each column's field, both used by read
    // and pad_row.
    DozLayout layout;
    // The number of rows in the buffer. pack_row raises it; tests that pack by hand call pad_row
    // and then set it themselves.
    int rows = 0;
    // Packing and unloading both move its cursor, so every pass starts with init_buffer.
    DozReader reader;  // over the buffer, for packing and unloading

    explicit Packed(const std::vector<Col> &cols)
    {
        for (size_t i = 0; i < cols.size(); i++)
            descs.push_back(desc_of(cols[i], static_cast<int>(i)));
        // A layout failure is recorded and the test goes on.
        EXPECT_TRUE(doz_layout(descs, true, layout));
        // Points the reader at the buffer's start.
        init_buffer(reader, buffer.data(), buffer.size());
    }
    // Decodes the first `rows` slots, row_size bytes apart, into canon texts. A slot that was
    // never written reads as zeroed bytes.
    Rows read() const
    {
        Rows out;
        for (int k = 0; k < rows; k++) {
            const unsigned char *row = buffer.data() + static_cast<size_t>(k) * layout.row_size;
            std::vector<std::string> r;
            for (size_t c = 0; c < descs.size(); c++)
                r.push_back(canon(row, layout.fields[c], descs[c]));
            out.push_back(r);
        }
        return out;
    }
};

// Moves the cursor to the end of the row it is in.
void pad_row(Packed &p)
{
    // Where the cursor stands, as an offset into the buffer.
    const size_t off = static_cast<size_t>(buffer_cursor(p.reader) - p.buffer.data());
    const size_t size = static_cast<size_t>(p.layout.row_size);
    // Rounds the offset up to the next row boundary. Worked with row_size 40: offset 37 gives (37
    // + 39) / 40 * 40 = 40, offset 40 stays 40, and offset 0 stays 0. A row that exactly fills its
    // slot is not skipped.
    set_buffer_cursor(p.reader, p.buffer.data() + (off + size - 1) / size * size);
}

// Packs row k of the columns: `mode` 0 every value, 1 every value null,
// 2 variable arrays holding one element fewer than their room.
void pack_row(Packed &p, const std::vector<Col> &cols, int k, int mode)
{
    // Resets the reader and places the cursor at slot p.rows. Calls therefore append rows in
    // order, whatever an earlier unload left in the cursor.
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    set_buffer_cursor(p.reader, p.buffer.data() + static_cast<size_t>(p.rows) * p.layout.row_size);
    for (const Col &c : cols) {
        // Null mode packs a count of 0 with no data. A string passes its length as the third
        // argument; every other type passes its count.
        if (mode == 1) {
            ASSERT_EQ(dsput_put(p.reader, c.type, c.type == DOZ_T_STRING ? c.length : c.count, 0, nullptr), 0);
            continue;
        }
        if (c.type == DOZ_T_STRING) {
            // A text with a blank, quotes, a comma and a semicolon, so each delimiter and quoting
            // rule is exercised. Row 0 gives "s0 \"q\",;x", nine characters, which a width of 12
            // keeps whole.
            std::string s = "s" + std::to_string(k) + " \"q\",;x";
            ASSERT_EQ(dsput_put(p.reader, c.type, c.length, 1, s.substr(0, static_cast<size_t>(c.length)).c_str()), 0);
            continue;
        }
        // A single value is a room of one; an array's room is the magnitude of its count.
        int room = c.count == 0 ? 1 : std::abs(c.count);
        std::vector<unsigned char> v;
        for (int i = 0; i < room; i++) {
            auto e = sample(c.type, k, i);
            v.insert(v.end(), e.begin(), e.end());
        }
        // Only in mode 2, and only for variable arrays, one element fewer is held: count -4 holds
        // 3. Fixed arrays and singles are always full.
        int held = c.count < 0 && mode == 2 ? room - 1 : room;
        ASSERT_EQ(dsput_put(p.reader, c.type, c.count, held, v.data()), 0);
    }
    // Whatever was packed must end inside this row's slot. The cursor for the next row is set
    // afresh by the next call, so no padding is needed.
    ASSERT_LE(buffer_cursor(p.reader), p.buffer.data() + static_cast<size_t>(p.rows + 1) * p.layout.row_size);
    p.rows++;
}

// A file that exists for the life of the object and is removed by the destructor.
struct TempFile {
    std::string path;
    TempFile()
    {
        char t[] = "/tmp/xfertestXXXXXX";
        // mkstemp makes a unique name and creates the file. It is closed at once, and everything
        // below reopens it by path.
        int fd = mkstemp(t);
        EXPECT_GE(fd, 0);
        close(fd);
        path = t;
    }
    ~TempFile() { unlink(path.c_str()); }
    // Reads the whole file as bytes, NULs included, so binary output compares exactly.
    std::string contents() const
    {
        std::string s;
        if (FILE *f = fopen(path.c_str(), "rb")) {
            char b[4096];
            size_t n;
            while ((n = fread(b, 1, sizeof b, f)) > 0)
                s.append(b, n);
            fclose(f);
        }
        return s;
    }
    // "wb" truncates, so one TempFile can be written again between loads, as the array switch test
    // does.
    void write(const std::string &s) const
    {
        FILE *f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(s.data(), 1, s.size(), f);
        fclose(f);
    }
};

// The defaults come first, so only format, delimiter and terminator differ from a new request.
// snprintf cuts a delimiter text longer than the field holds.
ObTransferData request(int format, const char *delimiter, int terminator)
{
    ObTransferData r;
    xfer_default_request(&r);
    r.format = format;
    snprintf(r.delimiter, sizeof r.delimiter, "%s", delimiter);
    r.terminator = terminator;
    return r;
}

// Writes the packed rows to a file with unload_row.
std::string unload(const ObTransferData &req, Packed &p, const TempFile &file, bool names = false)
{
    XferWriter w;
    w.request = &req;
    // "wb": each unload replaces what the file held, which is why tests reuse one file for several
    // unloads.
    w.out = fopen(file.path.c_str(), "wb");
    EXPECT_NE(w.out, nullptr);
    // The name row goes before the first row: each descriptor's name with its width.
    if (names) {
        std::vector<XferName> list;
        for (const DozColDesc &d : p.descs)
            list.push_back({d.name, d.width});
        unload_colnames(w, list);
    }
    // The reader is reset after any packing; each row is then reached by setting the cursor to its
    // slot.
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    for (int k = 0; k < p.rows; k++) {
        set_buffer_cursor(p.reader, p.buffer.data() + static_cast<size_t>(k) * p.layout.row_size);
        EXPECT_EQ(unload_row(w, p.reader, p.descs), 0);
        // Binary rows are written back to back. The text formats get the request's terminator
        // after each row.
        if (req.format != XFER_BINARY)
            write_row_terminator(w);
    }
    // Flushed before closing, so a write that fails only at the flush still fails the test.
    EXPECT_EQ(xfer_flush(w), 0);
    fclose(w.out);
    // The file's full text, for comparing exact bytes.
    return file.contents();
}

struct LoadResult {
    // One decoded slot per call except the last: refused, short and truncated rows keep their
    // slots. rows[i] therefore pairs with results[i], and tests filter out refused rows by that
    // index.
    Rows rows;
    std::vector<int> results;  // load_row's answer per call, the last the end
    std::vector<int> causes;   // and the cause of each refused row
};

// Reads the file with load_row until the input ends.
LoadResult load(const ObTransferData &req, const std::vector<Col> &cols, const TempFile &file, bool names = false)
{
    // A fresh buffer laid out as the columns are, so the loaded rows decode with the same canon as
    // the packed ones.
    Packed out(cols);
    std::vector<XferColumn> list;
    for (size_t i = 0; i < cols.size(); i++)
        list.push_back(column_of(cols[i], static_cast<int>(i)));
    XferReader r;
    r.request = &req;
    r.in = fopen(file.path.c_str(), "rb");
    EXPECT_NE(r.in, nullptr);
    // Called before the name row is skipped and before the first row is read.
    check_xfer_bcmode(r);
    if (names)
        skip_colnames(r, list);
    // One blob list serves every row of the load and is freed after the last.
    XferBlobs *blobs = xfer_blobs_new();
    LoadResult res;
    init_buffer(out.reader, out.buffer.data(), out.buffer.size());
    // Bounded at 1000 calls, so a reader that stops advancing fails the test instead of hanging
    // it.
    for (int guard = 0; guard < 1000; guard++) {
        unsigned char *start = buffer_cursor(out.reader);
        int got = load_row(r, out.reader, list, blobs);
        res.results.push_back(got);
        // The cause is kept only for rows refused as bad values, in order; causes[0] is the first
        // refused row's.
        if (got == XFER_ROW_BAD_VALUE)
            res.causes.push_back(r.bad_cause);
        // An empty row or one with no room packs nothing to keep. The cursor goes back to the
        // slot's start and the load ends; the result is still recorded, so results normally end in
        // XFER_ROW_EMPTY.
        if (got == XFER_ROW_EMPTY || got == XFER_ROW_NO_ROOM) {
            set_buffer_cursor(out.reader, start);
            break;
        }
        // Any other result takes a whole slot, however much load_row wrote. A refused row's slot
        // stays and is decoded too.
        set_buffer_cursor(out.reader, start + out.layout.row_size);
        out.rows++;
        // When the input ended with this row there is no further call. A file whose last row lacks
        // its terminator therefore yields no trailing XFER_ROW_EMPTY, as in the "no terminator"
        // cases.
        if (r.eof_input)
            break;
    }
    xfer_blobs_free(blobs);
    fclose(r.in);
    // Decoded only after the reader is closed, from the slots counted above.
    res.rows = out.read();
    return res;
}

// Every test starts from the same date and time formats and with both environment switches
// cleared, so a test that sets a switch cannot change a later one.
class Transfer : public testing::Test {
protected:
    void SetUp() override
    {
        // Day/month/year and hours:minutes:seconds are the forms the hand-written date cases use,
        // such as "10/12/2026,12:34:56".
        dsprint_ds_set_date_time_format("%d/%m/%Y", "%H:%M:%S");
        // The array test sets both switches; clearing them here keeps each test independent of the
        // order tests run in.
        unsetenv("XFER_LD_BINARR_PARTIAL");
        unsetenv("XFER_LD_ZERO_ARRAYS");
    }
};

// ---- the request ---------------------------------------------------------------------------

TEST_F(Transfer, NewRequestDefaults)
{
    // Filled with 0x55 first, so any field the defaults leave unset would show that fill instead
    // of the expected value.
    ObTransferData r;
    memset(&r, 0x55, sizeof r);
    xfer_default_request(&r);
    EXPECT_EQ(r.kind, 12);
    EXPECT_STREQ(r.table, "");
    EXPECT_EQ(r.direction, XFER_LOAD);
    EXPECT_EQ(r.medium, XFER_FILE);
    EXPECT_STREQ(r.path, "/tmp/file");
    EXPECT_EQ(r.format, XFER_DELIMITED);
    EXPECT_STREQ(r.delimiter, "");
    EXPECT_EQ(r.terminator, XFER_NONE);
    // The three switches are checked together by their sum.
    EXPECT_EQ(r.overwrite + r.name_row + r.use_where, 0);
    EXPECT_STREQ(r.where, "");
}

// ---- worked examples --------------------------------------------------------------------

TEST_F(Transfer, DefaultsWriteQuotedStringAndBlankAndReadBack)
{
    // A string of width 10 and a long.
    std::vector<Col> cols = {{DOZ_T_STRING, 10, 10, 0}, {DOZ_T_LONG, 8, 0, 0}};
    Packed p(cols);
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    // One row packed by hand: "abc", then 12. pad_row closes it and rows is set to 1.
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_STRING, 10, 1, "abc"), 0);
    int32_t twelve = 12;
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_LONG, 0, 1, &twelve), 0);
    pad_row(p);
    p.rows = 1;
    ObTransferData req;
    xfer_default_request(&req);
    TempFile f;
    // The defaults are delimited with no delimiter text and no terminator: the string is quoted, a
    // blank separates the fields, and nothing follows the row.
    EXPECT_EQ(unload(req, p, f), "\"abc\" 12");
    LoadResult l = load(req, cols, f);
    ASSERT_EQ(l.rows.size(), 1u);
    // The quotes are dropped again on load.
    EXPECT_EQ(l.rows[0], (std::vector<std::string>{"abc", "12"}));
}

TEST_F(Transfer, EveryDelimiterCharacterEndsAFieldAndAllAreWritten)
{
    // Three longs, so each row has two delimiters to find.
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}};
    ObTransferData req = request(XFER_DELIMITED, ",;", XFER_LF);
    TempFile f;
    // Each row uses the two delimiter characters in a different order.
    f.write("1,2;3\n4;5,6\n");
    LoadResult l = load(req, cols, f);
    EXPECT_EQ(l.rows, (Rows{{"1", "2", "3"}, {"4", "5", "6"}}));
    Packed p(cols);
    pack_row(p, cols, 0, 0);
    // On unload the whole delimiter text goes between fields. 99993 is sample's value for row 0,
    // element 0.
    EXPECT_EQ(unload(req, p, f), "99993,;99993,;99993\n");
}

TEST_F(Transfer, BinaryStringsEmptyAndNull)
{
    // A string of width 3, once empty and once null.
    std::vector<Col> cols = {{DOZ_T_STRING, 3, 3, 0}};
    Packed p(cols);
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_STRING, 3, 1, ""), 0);
    pad_row(p);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_STRING, 3, 0, nullptr), 0);
    pad_row(p);
    p.rows = 2;
    ObTransferData req = request(XFER_BINARY, "", XFER_NONE);
    TempFile f;
    // Two rows of the same width give eight bytes, and the empty row's bytes differ from the null
    // row's. That difference is what lets the load below tell them apart.
    EXPECT_EQ(unload(req, p, f), std::string("\0\0\0\0\0\1\0\0", 8));
    LoadResult l = load(req, cols, f);
    // The empty string stays a string (the packer keeps it present).
    ASSERT_EQ(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0][0], "");
    EXPECT_EQ(l.rows[1][0], "NULL");
}

TEST_F(Transfer, MinusNineNineNineNineIsNullOnlyAsASingleValue)
{
    // A single long, a fixed array of two longs, a single real and a single complex. The -9999
    // marker should turn only the singles into nulls.
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 2}, {DOZ_T_REAL, 10, 1, 0},
                             {DOZ_T_COMPLEX, 10, 1, 0}};
    struct Case {
        int format;
        std::string text;
    };
    // Binary order: the single long, the array's two elements, then three doubles for the real and
    // the complex's two parts.
    int32_t l[3] = {-9999, -9999, 5};
    double re[3] = {-9999.0, -9999.0, -9999.0};
    std::string bin(reinterpret_cast<char *>(l), 12);
    bin += std::string(reinterpret_cast<char *>(re), 24);
    // The fixed-width text pads each field to its width: 8, 8 and 8 for the longs, then 10 for the
    // real and 10 for each part of the complex.
    for (const Case &c : std::vector<Case>{{XFER_DELIMITED, "-9999 -9999 5 -9999.0 -9999 -9999"},
                                           {XFER_FIXED, "   -9999   -9999       5   -9999.0     -9999     -9999"},
                                           {XFER_BINARY, bin}}) {
        ObTransferData req = request(c.format, "", XFER_NONE);
        TempFile f;
        f.write(c.text);
        LoadResult r = load(req, cols, f);
        ASSERT_EQ(r.rows.size(), 1u) << c.format;
        // The single long, the real and the complex, with both parts at -9999, load as NULL. The
        // array keeps -9999 as a number beside 5.
        EXPECT_EQ(r.rows[0], (std::vector<std::string>{"NULL", "-9999:5", "NULL", "NULL"})) << c.format;
    }
}

// ---- round trips: every type, single, fixed and variable, with nulls, each format -------------

TEST_F(Transfer, EveryTypeRoundTripsInEveryFormat)
{
    // Three single columns, then each of eight types as a single, a fixed array of 3 and a
    // variable array of room 4: 27 columns in all.
    std::vector<Col> cols = {{DOZ_T_STRING, 12, 12, 0}, {DOZ_T_BOOL, 5, 0, 0}, {DOZ_T_CHAR, 1, 0, 0}};
    for (int type : {DOZ_T_LONG, DOZ_T_SHORT, DOZ_T_REAL, DOZ_T_DATE, DOZ_T_TIME, DOZ_T_COMPLEX, DOZ_T_SREAL,
                     DOZ_T_TINY}) {
        // Dates are 10 wide and times 8; every other type gets 12.
        int width = type == DOZ_T_DATE ? 10 : type == DOZ_T_TIME ? 8 : 12;
        // The three real types get precision 3; the rest get 0.
        int precision = type == DOZ_T_REAL || type == DOZ_T_SREAL || type == DOZ_T_COMPLEX ? 3 : 0;
        for (int count : {0, 3, -4})
            cols.push_back({type, width, precision, count});
    }
    Packed p(cols);
    // Row 0 full, row 1 all null, row 2 with each variable array one element short, row 3 full
    // with other values.
    pack_row(p, cols, 0, 0);
    pack_row(p, cols, 1, 1);
    pack_row(p, cols, 2, 2);
    pack_row(p, cols, 3, 0);
    // What the text formats must give back: the packed rows' own canon texts.
    const Rows want = p.read();
    // The binary format has no null time, bool, char or tiny: their room
    // holds zeroes.  A null fixed array of numbers holds -9999 in each
    // element, which loads as numbers.
    Rows want_binary = want;
    for (size_t c = 0; c < cols.size(); c++) {
        const int t = cols[c].type;
        if ((t == DOZ_T_LONG || t == DOZ_T_SHORT || t == DOZ_T_REAL || t == DOZ_T_SREAL || t == DOZ_T_COMPLEX) &&
            cols[c].count > 0) {
            std::string m = t == DOZ_T_COMPLEX ? "-9999;-9999" : "-9999";
            want_binary[1][c] = m + ":" + m + ":" + m;
        }
        // Singles and fixed arrays of these types come back as zeroes. A single gives one zero,
        // since the loop does not run for count 0, and a fixed array of 3 gives three: "0:0:0", or
        // "::" for CHAR. Variable arrays are not listed and stay "NULL".
        if ((t == DOZ_T_TIME || t == DOZ_T_BOOL || t == DOZ_T_CHAR || t == DOZ_T_TINY) && cols[c].count >= 0) {
            std::string zero = t == DOZ_T_TIME ? "0-0-0" : t == DOZ_T_CHAR ? "" : "0";
            std::string all = zero;
            for (int i = 1; i < cols[c].count; i++)
                all += ":" + zero;
            want_binary[1][c] = all;
        }
    }
    for (int format : {XFER_FIXED, XFER_DELIMITED, XFER_BINARY}) {
        for (const char *delim : {"", ",", "\t", " ", ", ", ",;"}) {
            for (int term : {XFER_LF, XFER_CR, XFER_CRLF, XFER_NONE}) {
                // Fixed width with no terminator and a delimiter text is not run.
                if (format == XFER_FIXED && term == XFER_NONE && *delim)
                    continue;
                // Rows of the delimited format need a terminator: without
                // one a row's last field runs into the next row's first.
                if (format == XFER_DELIMITED && term == XFER_NONE)
                    continue;
                // Only the delimited format is run with a two-character delimiter text.
                if (format != XFER_DELIMITED && strlen(delim) > 1)
                    continue;
                // Every combination kept starts from a fresh file, so no row of an earlier
                // combination can be read.
                ObTransferData req = request(format, delim, term);
                TempFile f;
                unload(req, p, f);
                LoadResult l = load(req, cols, f);
                // The binary format's null row differs as set above; every other format must give
                // back exactly what was packed.
                const Rows &expect = format == XFER_BINARY ? want_binary : want;
                // Every row, the null one too: with no delimiter text a
                // null is an empty quoted field.
                for (size_t i = 0; i < std::min(l.rows.size(), expect.size()); i++)
                    for (size_t c = 0; c < expect[i].size(); c++)
                        EXPECT_EQ(l.rows[i][c], expect[i][c]) << "format " << format << " delimiter '" << delim
                                                              << "' terminator " << term << " row " << i << " column " << c;
                // Extra or absent rows are reported once here, with the file's text, since the
                // loop above compares only the rows both sides have.
                EXPECT_EQ(l.rows.size(), expect.size()) << "format " << format << " delimiter '" << delim << "' terminator " << term
                                        << "\n" << f.contents();
                // The first four calls must each pack a row; a fifth, if there is one, is the end.
                for (size_t i = 0; i < l.results.size() && i < 4; i++)
                    EXPECT_EQ(l.results[i], XFER_ROW_PACKED) << format << " delimiter '" << delim << "' row " << i;
            }
        }
    }
}

TEST_F(Transfer, NameRowIsWrittenAndSkippedInTheTextFormats)
{
    // Width 6 cuts row 0's text to "s0 \"q\"", so the name row and the text both stay short.
    std::vector<Col> cols = {{DOZ_T_STRING, 6, 6, 0}, {DOZ_T_LONG, 8, 0, 0}};
    Packed p(cols);
    pack_row(p, cols, 0, 0);
    Rows want = p.read();
    struct Case {
        int format;
        const char *delim;
        const char *head;
    };
    // With no delimiter text the names are quoted and separated by a blank. With "," they are
    // bare. Fixed width pads each name to its column, 6 and then 8 characters. Binary writes no
    // name row.
    for (const Case &c : std::vector<Case>{{XFER_DELIMITED, "", "\"C0\" \"C1\"\n"},
                                           {XFER_DELIMITED, ",", "C0,C1\n"},
                                           {XFER_FIXED, "", "C0    C1      \n"},
                                           {XFER_BINARY, "", ""}}) {
        ObTransferData req = request(c.format, c.delim, XFER_LF);
        TempFile f;
        std::string text = unload(req, p, f, true);
        // Only the head is compared; the row after it is checked by loading it back.
        EXPECT_EQ(text.substr(0, strlen(c.head)), c.head) << c.format;
        // Loading with names skips the head and gives back the one packed row.
        EXPECT_EQ(load(req, cols, f, true).rows, want) << c.format;
    }
    // A file of the name row alone loads nothing.
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    f.write("C0,C1\n");
    LoadResult l = load(req, cols, f, true);
    EXPECT_TRUE(l.rows.empty());
    // A single call reports the end, so the name row is never taken for a row of data.
    EXPECT_EQ(l.results, std::vector<int>{XFER_ROW_EMPTY});
}

// ---- hand-written files ---------------------------------------------------------------------

TEST_F(Transfer, HandWrittenDelimitedFiles)
{
    // A string of width 8 and a long, for every case below.
    std::vector<Col> two = {{DOZ_T_STRING, 8, 8, 0}, {DOZ_T_LONG, 8, 0, 0}};
    struct Case {
        const char *what;
        const char *delim;
        int term;
        std::string text;
        Rows rows;
        std::vector<int> results;
    };
    // Short names for the results, so each case's list reads as one code per call.
    const int P = XFER_ROW_PACKED, E = XFER_ROW_EMPTY, T = XFER_ROW_TRUNCATED, S = XFER_ROW_SHORT,
              B = XFER_ROW_BAD_VALUE;
    // rows here compares every slot, refused ones too, so each case also records what a refused
    // row left in its slot. The later tests filter those out by result instead.
    std::vector<Case> cases = {
        {"doubled quote", ",", XFER_LF, "\"a\"\"b\",1\n", {{"a\"b", "1"}}, {P, E}},
        {"text after the closing quote", ",", XFER_LF, "\"a\"x,2\n", {{"a", "2"}}, {P, E}},
        {"both delimiters", ",;", XFER_LF, "a;1\nb,2\n", {{"a", "1"}, {"b", "2"}}, {P, P, E}},
        {"LF", ",", XFER_LF, "a,1\nb,2\n", {{"a", "1"}, {"b", "2"}}, {P, P, E}},
        {"CR", ",", XFER_CR, "a,1\rb,2\r", {{"a", "1"}, {"b", "2"}}, {P, P, E}},
        {"CR LF", ",", XFER_CRLF, "a,1\r\nb,2\r\n", {{"a", "1"}, {"b", "2"}}, {P, P, E}},
        {"no terminator", "", XFER_NONE, "a 1 b 2", {{"a", "1"}, {"b", "2"}}, {P, P}},
        {"blank-separated quoted strings", "", XFER_LF, "\"a b\" 1\n\"c  d\" 2\n", {{"a b", "1"}, {"c  d", "2"}},
         {P, P, E}},
        // A number's field holds blanks and the number only: anything
        // else marks the row bad (never a null or a part of the number
        // loaded in its place); the next row reads on.
        {"number with letters after it", ",", XFER_LF, "a,12xy\nb,3\n", {{"a", "12"}, {"b", "3"}}, {B, P, E}},
        {"letters for a number", ",", XFER_LF, "a,xy\nb,3\n", {{"a", "NULL"}, {"b", "3"}}, {B, P, E}},
        {"two points", ",", XFER_LF, "a,1.2.3\n", {{"a", "NULL"}}, {B, E}},
        {"blanks around a number", ",", XFER_LF, "a, 7 \n", {{"a", "7"}}, {P, E}},
        {"truncated last row", ",", XFER_LF, "a,1\nb", {{"a", "1"}, {"b", "NULL"}}, {P, T}},
        {"terminator mid-row", ",", XFER_LF, "a\nb,2\n", {{"a", "NULL"}, {"b", "2"}}, {S, P, E}},
        {"empty fields", ",", XFER_LF, ",\n", {{"NULL", "NULL"}}, {P, E}},
        {"empty file", ",", XFER_LF, "", {}, {E}},
        {"quoted delimiter and terminator", ",", XFER_LF, "\"x,y\n", {{"x,y", "NULL"}}, {S, E}},
        {"last row without terminator", ",", XFER_LF, "a,1\nb,2", {{"a", "1"}, {"b", "2"}}, {P, P}},
    };
    // Each case writes a fresh file and loads it with its own delimiter and terminator.
    for (const Case &c : cases) {
        ObTransferData req = request(XFER_DELIMITED, c.delim, c.term);
        TempFile f;
        f.write(c.text);
        LoadResult l = load(req, two, f);
        EXPECT_EQ(l.rows, c.rows) << c.what;
        EXPECT_EQ(l.results, c.results) << c.what;
    }
}

// Whole numbers and reals of the usual form are read without the locale's
// scan: every field must still give what the general scan gives (the value,
// or none and the row refused), at the ends of the ranges and past them too.
TEST_F(Transfer, NumberFieldsReadAsTheGeneralScanReadsThem)
{
    struct Case {
        int type;
        const char *text;
    };
    // The ends of the 32-bit range and one past each, signs, leading zeros, exponents and points
    // in a long, and for reals overflow, the smallest normal value, values below it, and malformed
    // forms.
    const std::vector<Case> cases = {
        {DOZ_T_LONG, "0"}, {DOZ_T_LONG, "7"}, {DOZ_T_LONG, "-7"}, {DOZ_T_LONG, "007"}, {DOZ_T_LONG, "-0"},
        {DOZ_T_LONG, "2147483647"}, {DOZ_T_LONG, "-2147483648"}, {DOZ_T_LONG, "2147483648"},
        {DOZ_T_LONG, "-2147483649"}, {DOZ_T_LONG, "99999999999999999999"}, {DOZ_T_LONG, "+5"}, {DOZ_T_LONG, "-"},
        {DOZ_T_LONG, "1e3"}, {DOZ_T_LONG, "12.5"}, {DOZ_T_LONG, "-9999"}, {DOZ_T_LONG, " 42 "},
        {DOZ_T_REAL, "1.5"}, {DOZ_T_REAL, "-0.125"}, {DOZ_T_REAL, ".5"}, {DOZ_T_REAL, "5."}, {DOZ_T_REAL, "0"},
        {DOZ_T_REAL, "0.0"}, {DOZ_T_REAL, "-0"}, {DOZ_T_REAL, "+2.5"}, {DOZ_T_REAL, "1e308"},
        {DOZ_T_REAL, "1e309"}, {DOZ_T_REAL, "-1e309"}, {DOZ_T_REAL, "1e-300"}, {DOZ_T_REAL, "1e-320"},
        {DOZ_T_REAL, "4.9e-324"}, {DOZ_T_REAL, "2.2250738585072014e-308"}, {DOZ_T_REAL, "1e"},
        {DOZ_T_REAL, "1.2.3"}, {DOZ_T_REAL, "12345678.123"}, {DOZ_T_REAL, "0.1"}, {DOZ_T_REAL, "-9999"},
        {DOZ_T_REAL, "1E5"}, {DOZ_T_REAL, "."}, {DOZ_T_REAL, "--1"}, {DOZ_T_REAL, " 2.5"},
    };
    // One request for all cases: each text is alone on a line ended by LF.
    const ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    for (const Case &c : cases) {
        const std::string what = std::string(c.text) + (c.type == DOZ_T_LONG ? " (long)" : " (real)");
        TempFile f;
        f.write(std::string(c.text) + "\n");
        XferReader r;
        r.request = &req;
        r.in = fopen(f.path.c_str(), "rb");
        ASSERT_NE(r.in, nullptr);
        check_xfer_bcmode(r);
        // The field is the row's last, so the line end closes it.
        r.last_item = true;
        // A long's result is 4 bytes and a real's 8; only these bytes are compared.
        const size_t size = c.type == DOZ_T_LONG ? 4 : 8;
        // Copied at once: both readings may hand back the same room.
        auto bytes = [size](const void *v) {
            const auto *b = static_cast<const unsigned char *>(v);
            // No value, from either reading, becomes an empty vector, which stands for a refusal.
            return v ? std::vector<unsigned char>(b, b + size) : std::vector<unsigned char>{};
        };
        // A field of width 12, read by the loader's own number path.
        const std::vector<unsigned char> got = bytes(read_data(r, c.type, 12));
        const bool refused = r.refused;
        fclose(r.in);
        // The general scan of the same text, blanks and all.
        const std::vector<unsigned char> want = bytes(dsprint_ds_scan(c.text, c.type, nullptr));
        EXPECT_EQ(got, want) << what;
        // The loader must refuse exactly when the general scan gives no value.
        EXPECT_EQ(refused, want.empty()) << what;
    }
}

// What a delimited row holds goes in as it stands or refuses the row with
// its cause: a text is never cut to its column (its length counted in
// bytes, as the interpreter counts it), a number holds blanks around it
// only, and a field after the last column is one too many.  The next row
// reads on wherever the refused one ended.
TEST_F(Transfer, DelimitedRowsGoInWholeOrAreRefusedWithTheirCause)
{
    const int P = XFER_ROW_PACKED, E = XFER_ROW_EMPTY, B = XFER_ROW_BAD_VALUE;
    // Each refusal names one of these causes, compared in order below.
    const int LONG = XFER_CAUSE_TOO_LONG, BAD = XFER_CAUSE_BAD_VALUE, EXTRA = XFER_CAUSE_EXTRA_FIELD;
    const std::vector<Col> text_first = {{DOZ_T_STRING, 5, 5, 0}, {DOZ_T_LONG, 8, 0, 0}};
    const std::vector<Col> text_last = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_STRING, 5, 5, 0}};
    const std::vector<Col> numbers = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_REAL, 8, 0, 0}};
    // One byte more than the reader keeps of a field.
    const std::string past_the_most(XFER_FIELD_MAX + 1, '1');
    struct Case {
        const char *what;
        const std::vector<Col> &cols;
        std::string text;
        std::vector<int> results;
        std::vector<int> causes;
        Rows rows;  // as packed; a refused row's values are never sent
    };
    // Worked for the first case with width 5: "abcd" (4) and "abcde" (5) pack, "abcdef" (6) is
    // refused as too long, and "z" packs after it. The refused row's slot does not appear in rows.
    const std::vector<Case> cases = {
        {"one under, at and one over the length", text_first, "abcd,1\nabcde,2\nabcdef,3\nz,4\n", {P, P, B, P, E},
         {LONG}, {{"abcd", "1"}, {"abcde", "2"}, {"z", "4"}}},
        {"bytes, not letters: five bytes of UTF-8 fit, six do not", text_first,
         "Zo\xc3\xab!,1\nZo\xc3\xab\xc3\xa9,2\n", {P, B, E}, {LONG}, {{"Zo\xc3\xab!", "1"}}},
        {"a quoted comma counts, the quotes do not", text_first, "\"ab,cd\",1\n\"ab,cde\",2\n", {P, B, E}, {LONG},
         {{"ab,cd", "1"}}},
        {"over the length as the last field", text_last, "1,abcde\n2,abcdef\n", {P, B, E}, {LONG}, {{"1", "abcde"}}},
        {"blanks before and after a number", numbers, " 7 , -2.5 \n\t8\t,\t+1e3\t\n", {P, P, E}, {},
         {{"7", "-2.5"}, {"8", "1000"}}},
        {"a blank inside a number: digits, a thousands separator, a sign", numbers,
         "1 2,1\n1 000,2\n3,1 000.5\n4,- 5\n5,5\n", {B, B, B, B, P, E}, {BAD, BAD, BAD, BAD}, {{"5", "5"}}},
        // A delimiter after the last field with nothing after it is no field.
        {"one field too many after a number", numbers, "1,2.5,9\n2,3.5,\n3,4.5 , 9\n4,5.5\n", {B, P, B, P, E},
         {EXTRA, EXTRA}, {{"2", "3.5"}, {"4", "5.5"}}},
        {"one field too many after a quoted text", text_last, "1,\"ab\",x\n2,\"cd\"\n", {B, P, E}, {EXTRA},
         {{"2", "cd"}}},
        // An unquoted text in the last column takes the rest of its row.
        {"an unquoted last text takes its delimiters", text_last, "1,a,b\n", {P, E}, {}, {{"1", "a,b"}}},
        {"a field past the most kept", numbers, "1," + past_the_most + "\n2,2\n", {B, P, E}, {BAD}, {{"2", "2"}}},
    };
    // Comma-delimited with LF line ends for every case.
    const ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile f;
        f.write(c.text);
        LoadResult l = load(req, c.cols, f);
        EXPECT_EQ(l.results, c.results);
        EXPECT_EQ(l.causes, c.causes);
        // results has one entry more than rows (the end), so the index is bounded by both. Only
        // slots of rows not refused are compared.
        Rows kept;
        for (size_t i = 0; i < l.rows.size() && i < l.results.size(); i++)
            if (l.results[i] != B)
                kept.push_back(l.rows[i]);
        EXPECT_EQ(kept, c.rows);
    }
}

// A number field holds a number written out in digits: the words a C scan
// takes for one (inf, infinity, nan) and hexadecimal numbers refuse their
// row in both text formats, whatever their case or sign: read as numbers
// they would reach the table (and a graph of it) as no number, or as a
// number the file does not hold.  The rows around them go in.
TEST_F(Transfer, WordsAndHexadecimalNumbersInANumberFieldRefuseTheirRow)
{
    const int P = XFER_ROW_PACKED, B = XFER_ROW_BAD_VALUE;
    const std::vector<std::string> words = {"inf", "-inf", "+INF", "infinity", "nan", "NaN", "-nan", "nan(1)",
                                            "0x10", "0x1p3", "-0X1.8P1", "1e5x"};
    // Each word is tried as a real and as a long, in both text formats.
    for (const int type : {DOZ_T_REAL, DOZ_T_LONG})
        for (const int format : {XFER_DELIMITED, XFER_FIXED})
            for (const std::string &word : words) {
                SCOPED_TRACE(word + (type == DOZ_T_REAL ? ", real" : ", long") +
                             (format == XFER_DELIMITED ? ", delimited" : ", fixed width"));
                // A long first, then the column of the type under test, which holds the word in
                // the middle row.
                const std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {type, 8, 0, 0}};
                // Fixed width pads each field to 8 with blanks. No word here is longer than 8
                // characters, so the blank count never goes below zero.
                auto field = [&](const std::string &text) {
                    return format == XFER_DELIMITED ? text : text + std::string(8 - text.size(), ' ');
                };
                const std::string sep = format == XFER_DELIMITED ? "," : "";
                TempFile f;
                // Three rows, with only the middle one holding the word.
                f.write(field("1") + sep + field("2") + "\n" + field("3") + sep + field(word) + "\n" + field("5") +
                        sep + field("6") + "\n");
                const LoadResult l = load(request(format, format == XFER_DELIMITED ? "," : "", XFER_LF), cols, f);
                ASSERT_GE(l.results.size(), 3u);
                // Only the middle row is refused; the rows on each side still pack.
                EXPECT_EQ(std::vector<int>(l.results.begin(), l.results.begin() + 3), (std::vector<int>{P, B, P}));
                // Exactly one cause is recorded, and it is a bad value, never a range failure.
                EXPECT_EQ(l.causes, std::vector<int>{XFER_CAUSE_BAD_VALUE});
            }
}

// The rows of the second table: blanks, tabs and delimiters around the
// last field, delimiter texts of two characters, line ends of CR LF read
// with the LF or CR terminator, NUL and control bytes, CHAR fields, and
// dates, times and truth values that cannot be read.  A refused row packs
// nothing that is sent; the next row reads on where it ended.
TEST_F(Transfer, EachDelimiterAndRowEndReadsTheFieldsItHoldsOrRefusesTheRow)
{
    // Short names for the results and causes below.
    const int P = XFER_ROW_PACKED, E = XFER_ROW_EMPTY, B = XFER_ROW_BAD_VALUE, S = XFER_ROW_SHORT;
    const int LONG = XFER_CAUSE_TOO_LONG, BAD = XFER_CAUSE_BAD_VALUE, EXTRA = XFER_CAUSE_EXTRA_FIELD,
              NUL = XFER_CAUSE_NUL;
    // Each case picks one of these column sets by reference, so the sets must outlive cases.
    const std::vector<Col> longs = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}};
    const std::vector<Col> three = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}};
    const std::vector<Col> text_last = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_STRING, 5, 5, 0}};
    const std::vector<Col> chars = {{DOZ_T_CHAR, 1, 0, 0}, {DOZ_T_LONG, 8, 0, 0}};
    const std::vector<Col> dates = {{DOZ_T_DATE, 10, 0, 0}, {DOZ_T_TIME, 8, 0, 0}, {DOZ_T_BOOL, 5, 0, 0}};
    struct Case {
        const char *what;
        const std::vector<Col> &cols;
        const char *delim;
        int term;
        std::string text;
        std::vector<int> results;
        std::vector<int> causes;
        Rows rows;  // the rows not refused
    };
    // Each case gives its delimiter text and terminator, one result per row plus the end, one
    // cause per refused row in order, and only the rows not refused. Worked for the trailing
    // commas case: "1,2,," packs, "1,,2" is refused with an extra field, and "3,4" packs.
    const std::vector<Case> cases = {
        {"a blank after the last number", longs, " ", XFER_LF, "1 2 \n3 4\n", {P, P, E}, {}, {{"1", "2"}, {"3", "4"}}},
        {"two blanks before the last number", longs, " ", XFER_LF, "1  2\n", {P, E}, {}, {{"1", "2"}}},
        {"a blank delimiter before a field not the last is an empty one", three, " ", XFER_LF, "1  3\n", {P, E}, {},
         {{"1", "NULL", "3"}}},
        {"a third field with a blank delimiter", longs, " ", XFER_LF, "1 2 3\n4 5\n", {B, P, E}, {EXTRA},
         {{"4", "5"}}},
        {"a tab after the last number", longs, "\t", XFER_LF, "1\t2\t\n", {P, E}, {}, {{"1", "2"}}},
        {"comma and blank, as an unload writes them", three, ", ", XFER_LF, "1, 112, 3\n1, , 3\n", {P, P, E}, {},
         {{"1", "112", "3"}, {"1", "NULL", "3"}}},
        {"either character of two alone", three, ";,", XFER_LF, "1;2,3\n4;,5;,6\n", {P, P, E}, {},
         {{"1", "2", "3"}, {"4", "5", "6"}}},
        {"trailing commas are no field, text after them is", longs, ",", XFER_LF, "1,2,,\n1,,2\n3,4\n", {P, B, P, E},
         {EXTRA}, {{"1", "2"}, {"3", "4"}}},
        {"CR LF read with the LF terminator", text_last, ",", XFER_LF, "1,abcde\r\n2,ab\r\n", {P, P, E}, {},
         {{"1", "abcde"}, {"2", "ab"}}},
        {"CR LF read with the CR terminator", text_last, ",", XFER_CR, "1,abcde\r\n2,ab\r\n", {P, P, E}, {},
         {{"1", "abcde"}, {"2", "ab"}}},
        {"a CR before anything but the LF is kept", text_last, ",", XFER_LF, "1,a\rb\n", {P, E}, {}, {{"1", "a\rb"}}},
        // The CR ends the row; what follows it is the next row's.
        {"CR LF with a CR inside", text_last, ",", XFER_CRLF, "1,a\rb\r\n2,c\r\n", {P, B, P, E}, {BAD},
         {{"1", "a"}, {"2", "c"}}},
        {"a NUL in a text", text_last, ",", XFER_LF, std::string("1,ab\0c\n2,d\n", 11), {B, P, E}, {NUL}, {{"2", "d"}}},
        {"control characters before and in a text", text_last, ",", XFER_LF, "1,\x01\x1b" "a\x7f\n", {P, E}, {},
         {{"1", "\x01\x1b" "a\x7f"}}},
        {"blanks and tabs around an unquoted text", text_last, ",", XFER_LF, "1, \tab \t\n2,\" a \"\n", {P, P, E}, {},
         {{"1", "ab"}, {"2", " a "}}},
        {"CHAR: one byte, quoted blank, more is refused", chars, ",", XFER_LF,
         "x,1\n\" \",2\nxy,3\n\xc3\xa9,4\n,5\n", {P, P, B, B, P, E}, {LONG, LONG},
         {{"x", "1"}, {" ", "2"}, {"NULL", "5"}}},
        {"dates, times and truth values unreadable", dates, ",", XFER_LF,
         "10/12/2026,12:34:56,YES\n31/02/2026,,\n,25:00:01,\n,,MAYBE\n,,\n-10/12/2026,,\n10/12/2026 x,,NO\n",
         {P, B, B, B, P, B, B, E}, {BAD, BAD, BAD, BAD, BAD},
         {{"2026-12-10", "12-34-56", "1"}, {"NULL", "NULL", "NULL"}}},
        {"a short row", three, ",", XFER_LF, "1,2\n3,4,5\n", {S, P, E}, {}, {{"1", "2", "NULL"}, {"3", "4", "5"}}},
        {"an empty delimiter: white space between fields, text after the last", longs, "", XFER_LF,
         "1 2\n 3\t4 \n5 6 7\n\"\" 8\n", {P, P, B, P, E}, {EXTRA}, {{"1", "2"}, {"3", "4"}, {"NULL", "8"}}},
    };
    // Each case loads its own file with its own delimiter and terminator.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempFile f;
        f.write(c.text);
        LoadResult l = load(request(XFER_DELIMITED, c.delim, c.term), c.cols, f);
        EXPECT_EQ(l.results, c.results);
        EXPECT_EQ(l.causes, c.causes);
        // Refused slots are dropped by their result, as in the first table.
        Rows kept;
        for (size_t i = 0; i < l.rows.size() && i < l.results.size(); i++)
            if (l.results[i] != B)
                kept.push_back(l.rows[i]);
        EXPECT_EQ(kept, c.rows);
    }
}

// A fixed-width CHAR field is its byte with the blanks around it dropped;
// a CR LF line end read with the LF terminator ends the row; the first
// column a short row lacks is named.
TEST_F(Transfer, FixedWidthCharactersLineEndsAndTheColumnAShortRowLacks)
{
    // Widths 3, 4 and 3 make each fixed row 10 characters: " x " then "ab  " then "  1".
    const std::vector<Col> cols = {{DOZ_T_CHAR, 3, 0, 0}, {DOZ_T_STRING, 4, 4, 0}, {DOZ_T_LONG, 3, 0, 0}};
    TempFile f;
    // The second line is short, stopping after the string, and the third has two characters in its
    // CHAR field.
    f.write(" x ab    1\r\n y cd\r\nzz ef    2\r\n");
    LoadResult l = load(request(XFER_FIXED, "", XFER_LF), cols, f);
    // Short for the second row, too long for the CHAR of the third, then the end.
    EXPECT_EQ(l.results, (std::vector<int>{XFER_ROW_PACKED, XFER_ROW_SHORT, XFER_ROW_BAD_VALUE, XFER_ROW_EMPTY}));
    EXPECT_EQ(l.causes, std::vector<int>{XFER_CAUSE_TOO_LONG});
    ASSERT_GE(l.rows.size(), 2u);
    EXPECT_EQ(l.rows[0], (std::vector<std::string>{"x", "ab", "1"}));
    // The short row keeps what it held, and the long it lacks is NULL.
    EXPECT_EQ(l.rows[1], (std::vector<std::string>{"y", "cd", "NULL"}));

    // The column a row lacks first, by what ended it.
    struct Case {
        std::string text;
        int column;
    };
    // A long, a variable array of room 3 whose count comes first in the file, and a long.
    const std::vector<Col> arrays = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, -3}, {DOZ_T_LONG, 8, 0, 0}};
    // Column numbers start at 0, so 1 is the array. Worked: "1" stops before the count, and "1,2"
    // and "1,2,5" before the second of two elements, so all lack column 1. "1,0" completes the
    // empty array and "1,1,5" the array of one, so both lack column 2.
    for (const Case &c : std::vector<Case>{{"1\n", 1}, {"1,2\n", 1}, {"1,2,5\n", 1}, {"1,0\n", 2}, {"1,1,5\n", 2}}) {
        TempFile g;
        g.write(c.text);
        ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
        std::vector<XferColumn> list;
        for (size_t i = 0; i < arrays.size(); i++)
            list.push_back(column_of(arrays[i], static_cast<int>(i)));
        Packed out(arrays);
        XferReader r;
        r.request = &req;
        r.in = fopen(g.path.c_str(), "rb");
        ASSERT_NE(r.in, nullptr);
        init_buffer(out.reader, out.buffer.data(), out.buffer.size());
        // One call per text is enough: each text holds a single short row.
        EXPECT_EQ(load_row(r, out.reader, list, nullptr), XFER_ROW_SHORT) << c.text;
        EXPECT_EQ(r.short_column, c.column) << c.text;
        fclose(r.in);
    }
}

TEST_F(Transfer, AFieldPastTheMostKeptIsRefusedNeverCut)
{
    // A string far wider than the rows written, so the field limit is what refuses the second row.
    std::vector<Col> cols = {{DOZ_T_STRING, 4096, 4096, 0}, {DOZ_T_LONG, 8, 0, 0}};
    const std::string most(XFER_FIELD_MAX, 'a');
    std::string past = most + "b";
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    // Three rows: exactly XFER_FIELD_MAX bytes, one byte more, and a short row after them.
    f.write(most + ",7\n" + past + ",8\nc,9\n");
    LoadResult l = load(req, cols, f);
    // The longest field kept packs, one byte more is refused as too long, and the row after it
    // reads on.
    EXPECT_EQ(l.results, (std::vector<int>{XFER_ROW_PACKED, XFER_ROW_BAD_VALUE, XFER_ROW_PACKED, XFER_ROW_EMPTY}));
    EXPECT_EQ(l.causes, std::vector<int>{XFER_CAUSE_TOO_LONG});
    ASSERT_EQ(l.rows.size(), 3u);
    // The field at the limit comes back whole, not cut.
    EXPECT_EQ(l.rows[0], (std::vector<std::string>{most, "7"}));
    EXPECT_EQ(l.rows[2], (std::vector<std::string>{"c", "9"}));
}

// Each number type holds what lies between its ends, and for a real zero
// and its normal values: one step past either end is refused, never kept
// as the nearest value.  The ends are the type's own limits, not read back
// from the code.
TEST_F(Transfer, EachNumberTypeHoldsItsRangeAndRefusesOneStepPast)
{
    using std::numeric_limits;
    // A value's own bytes, to compare with what the scan wrote.
    auto bytes = [](auto v) {
        std::vector<unsigned char> b(sizeof v);
        memcpy(b.data(), &v, sizeof v);
        return b;
    };
    // Compared by value, so a case whose want is this vector expects a range refusal instead of
    // bytes.
    const std::vector<unsigned char> RANGE = {0xFF, 0xEE};  // stands for the refusal
    struct Case {
        int type;
        const char *text;
        std::vector<unsigned char> want;
    };
    // For each type: its largest and smallest values, and one step past each end. For reals the
    // smallest normal value, and just below it, is refused. "0.000e-400" is still zero and is kept
    // despite its exponent.
    const std::vector<Case> cases = {
        {DOZ_T_LONG, "2147483647", bytes(numeric_limits<int32_t>::max())},
        {DOZ_T_LONG, "-2147483648", bytes(numeric_limits<int32_t>::min())},
        {DOZ_T_LONG, "2147483648", RANGE},
        {DOZ_T_LONG, "-2147483649", RANGE},
        {DOZ_T_LONG, "+000000000000000000000042", bytes(int32_t{42})},
        {DOZ_T_LONG, "99999999999999999999999", RANGE},
        {DOZ_T_SHORT, "32767", bytes(int16_t{32767})},
        {DOZ_T_SHORT, "-32768", bytes(int16_t{-32768})},
        {DOZ_T_SHORT, "32768", RANGE},
        {DOZ_T_SHORT, "-32769", RANGE},
        {DOZ_T_TINY, "255", bytes(uint8_t{255})},
        {DOZ_T_TINY, "0", bytes(uint8_t{0})},
        {DOZ_T_TINY, "-0", bytes(uint8_t{0})},
        {DOZ_T_TINY, "256", RANGE},
        {DOZ_T_TINY, "-1", RANGE},
        {DOZ_T_REAL, "1.7976931348623157e308", bytes(numeric_limits<double>::max())},
        {DOZ_T_REAL, "-1.7976931348623157e308", bytes(-numeric_limits<double>::max())},
        {DOZ_T_REAL, "2.2250738585072014e-308", bytes(numeric_limits<double>::min())},
        {DOZ_T_REAL, "-2.2250738585072014E-308", bytes(-numeric_limits<double>::min())},
        {DOZ_T_REAL, "1.7976931348623159e308", RANGE},
        {DOZ_T_REAL, "-1.7976931348623159e308", RANGE},
        {DOZ_T_REAL, "2.225073858507201e-308", RANGE},
        {DOZ_T_REAL, "1e-320", RANGE},
        {DOZ_T_REAL, "1e-400", RANGE},
        {DOZ_T_REAL, "0.000e-400", bytes(0.0)},
        {DOZ_T_REAL, "-0", bytes(-0.0)},
        {DOZ_T_SREAL, "3.40282347e38", bytes(numeric_limits<float>::max())},
        {DOZ_T_SREAL, "-3.40282347e+38", bytes(-numeric_limits<float>::max())},
        {DOZ_T_SREAL, "1.17549435e-38", bytes(numeric_limits<float>::min())},
        {DOZ_T_SREAL, "3.4028236e38", RANGE},
        {DOZ_T_SREAL, "1e39", RANGE},
        {DOZ_T_SREAL, "1.1754942e-38", RANGE},
        {DOZ_T_SREAL, "1e-46", RANGE},
        {DOZ_T_SREAL, "-1e-46", RANGE},
        {DOZ_T_SREAL, "0.1", bytes(0.1f)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as type " + std::to_string(c.type));
        // Eight aligned bytes, zeroed, large enough for any number type here.
        alignas(8) unsigned char out[8] = {};
        // Starts true, so every case checks that the scan clears it for a field that holds a
        // number.
        bool blank = true;
        const int cause = xfer_scan_number(c.text, strlen(c.text), c.type, out, &blank);
        EXPECT_FALSE(blank);
        if (c.want == RANGE) {
            EXPECT_EQ(cause, XFER_CAUSE_RANGE);
        } else {
            EXPECT_EQ(cause, XFER_CAUSE_NONE);
            // Only the type's own size is compared, from the start of the result.
            EXPECT_EQ(std::vector<unsigned char>(out, out + c.want.size()), c.want);
        }
    }
    // A complex's parts are reals: either part past the ends refuses the row.
    const std::vector<Col> complex = {{DOZ_T_COMPLEX, 12, 3, 0}};
    TempFile f;
    // The first row's imaginary part is below the smallest normal value, the second row's real
    // part overflows, and the third row is in range.
    f.write("1.5,1e-320\n1e309,2\n1.5,-2\n");
    LoadResult l = load(request(XFER_DELIMITED, ",", XFER_LF), complex, f);
    // Both bad rows are refused for range, and the good row after them still packs.
    EXPECT_EQ(l.results, (std::vector<int>{XFER_ROW_BAD_VALUE, XFER_ROW_BAD_VALUE, XFER_ROW_PACKED, XFER_ROW_EMPTY}));
    EXPECT_EQ(l.causes, (std::vector<int>{XFER_CAUSE_RANGE, XFER_CAUSE_RANGE}));
}

TEST_F(Transfer, HandWrittenFixedWidthFiles)
{
    // A string of 4 and a long of 3, so each row is 7 characters.
    std::vector<Col> cols = {{DOZ_T_STRING, 4, 4, 0}, {DOZ_T_LONG, 3, 0, 0}};
    struct Case {
        const char *what;
        int term;
        std::string text;
        Rows rows;
    };
    // Worked: "ab   12cd    3" splits into "ab  " and " 12", then "cd  " and "  3". With LF,
    // "junk" past the seventh character is dropped up to the line end. A line end mid-row leaves
    // the rest NULL and the next row intact.
    std::vector<Case> cases = {
        {"packed rows", XFER_NONE, "ab   12cd    3", {{"ab", "12"}, {"cd", "3"}}},
        {"LF, longer lines cut", XFER_LF, "ab   12junk\ncd    3\n", {{"ab", "12"}, {"cd", "3"}}},
        {"CR LF", XFER_CRLF, "ab   12\r\ncd    3\r\n", {{"ab", "12"}, {"cd", "3"}}},
        {"terminator mid-row keeps the next row", XFER_LF, "ab\ncd    3\n", {{"ab", "NULL"}, {"cd", "3"}}},
        {"truncated", XFER_LF, "ab   12\ncd ", {{"ab", "12"}, {"cd", "NULL"}}},
    };
    for (const Case &c : cases) {
        ObTransferData req = request(XFER_FIXED, "", c.term);
        TempFile f;
        f.write(c.text);
        // Each case checks only the decoded rows.
        EXPECT_EQ(load(req, cols, f).rows, c.rows) << c.what;
    }
}

// ---- arrays, switches, blobs -----------------------------------------------------------------

TEST_F(Transfer, VariableArrayCountsAndTheEnvironmentSwitches)
{
    // A variable array of room 3 whose count comes first in the file, then a long.
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, -3}, {DOZ_T_LONG, 8, 0, 0}};
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    // A count above the room is cut to it; a negative count is 0; a
    // zero-element array is null unless XFER_LD_ZERO_ARRAYS is set.
    f.write("5,1,2,3,9\n-1,8\n0,7\n");
    // Worked: count 5 is cut to 3, so 1, 2 and 3 fill the array and 9 is the long. Counts -1 and 0
    // both give an empty array, which reads NULL.
    EXPECT_EQ(load(req, cols, f).rows, (Rows{{"1:2:3", "9"}, {"NULL", "8"}, {"NULL", "7"}}));
    setenv("XFER_LD_ZERO_ARRAYS", "1", 1);
    // With the switch set, the same empty arrays read "EMPTY".
    EXPECT_EQ(load(req, cols, f).rows, (Rows{{"1:2:3", "9"}, {"EMPTY", "8"}, {"EMPTY", "7"}}));
    unsetenv("XFER_LD_ZERO_ARRAYS");
    // Binary: by default the full room follows the count; with the partial
    // switch only the counted elements do.
    int32_t full[] = {1, 4, -1, -1, 6};
    // Count 1, then only the element counted, then the long 6.
    int32_t partial[] = {1, 4, 6};
    ObTransferData bin = request(XFER_BINARY, "", XFER_NONE);
    f.write(std::string(reinterpret_cast<char *>(full), sizeof full));
    // With the full room read, the two unused elements are skipped and the long is 6.
    EXPECT_EQ(load(bin, cols, f).rows, (Rows{{"4", "6"}}));
    setenv("XFER_LD_BINARR_PARTIAL", "1", 1);
    f.write(std::string(reinterpret_cast<char *>(partial), sizeof partial));
    // With the partial switch set, only one element follows the count, and the file gives the same
    // row.
    EXPECT_EQ(load(bin, cols, f).rows, (Rows{{"4", "6"}}));
    setenv("XFER_LD_BINARR_PARTIAL", "0", 1);
    // The value "0" turns the switch off: the short file no longer reads as that row.
    EXPECT_NE(load(bin, cols, f).rows, (Rows{{"4", "6"}}));
}

TEST_F(Transfer, BlobFieldsAreFileNamesOnLoadAndNamesOnUnload)
{
    // A blob column, then a long.
    std::vector<Col> cols = {{DOZ_T_BLOB, 24, 0, 0}, {DOZ_T_LONG, 4, 0, 0}};
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    // The first row names a file and the second leaves the blob field empty.
    f.write("/tmp/one,1\n,2\n");
    XferReader r;
    r.request = &req;
    r.in = fopen(f.path.c_str(), "rb");
    std::vector<XferColumn> list = {column_of(cols[0], 0), column_of(cols[1], 1)};
    Packed out(cols);
    XferBlobs *blobs = xfer_blobs_new();
    init_buffer(out.reader, out.buffer.data(), out.buffer.size());
    EXPECT_EQ(load_row(r, out.reader, list, blobs), XFER_ROW_PACKED);
    pad_row(out);
    EXPECT_EQ(load_row(r, out.reader, list, blobs), XFER_ROW_PACKED);
    pad_row(out);
    out.rows = 2;
    // Only the named file holds a place in the blob list; the empty field holds none.
    EXPECT_EQ(xfer_blobs_in_use(blobs), 1);
    Rows rows = out.read();
    // The empty field loads as a null blob.
    EXPECT_EQ(rows, (Rows{{"blob", "1"}, {"NULL", "2"}}));
    fclose(r.in);

    // Fixed width: a blob field is read 80 characters wide, as the unload
    // writes it, so the field after it stays in place.
    ObTransferData fixed_req = request(XFER_FIXED, "", XFER_NONE);
    TempFile g;
    // An 8-character path padded with 72 blanks fills the 80 characters, then the long of width 4.
    g.write(std::string("/tmp/two") + std::string(72, ' ') + "   2");
    XferReader fr;
    fr.request = &fixed_req;
    fr.in = fopen(g.path.c_str(), "rb");
    Packed fixed_out(cols);
    init_buffer(fixed_out.reader, fixed_out.buffer.data(), fixed_out.buffer.size());
    // The same blob list serves this reader too.
    EXPECT_EQ(load_row(fr, fixed_out.reader, list, blobs), XFER_ROW_PACKED);
    pad_row(fixed_out);
    fixed_out.rows = 1;
    EXPECT_EQ(fixed_out.read(), (Rows{{"blob", "2"}}));
    xfer_blobs_free(blobs);
    fclose(fr.in);

    // Unload: the blob's name, 80 wide in the fixed-width format and
    // NUL-padded to 81 bytes in the binary one.
    Packed p(cols);
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    DozBlobDesc d{};
    // A descriptor whose name doz_blob_name makes; the unloads below must write that name.
    snprintf(d.prefix, sizeof d.prefix, "IMG");
    d.id1 = 1;
    d.id2 = 2;
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_BLOB, 0, 1, &d), 0);
    int32_t one = 1;
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_LONG, 0, 1, &one), 0);
    pad_row(p);
    p.rows = 1;
    char name[DOZ_BLOB_NAME_SIZE];
    doz_blob_name(&d, name);
    // Delimited: the name, the delimiter, the long and the LF terminator.
    EXPECT_EQ(unload(req, p, f), std::string(name) + ",1\n");
    std::string fixed = unload(request(XFER_FIXED, "", XFER_NONE), p, f);
    // 80 characters for the blob plus 4 for the long.
    EXPECT_EQ(fixed.size(), 84u);
    EXPECT_EQ(fixed.substr(0, strlen(name)), name);
    std::string bin = unload(request(XFER_BINARY, "", XFER_NONE), p, f);
    // 81 bytes for the blob plus 4 for the long.
    ASSERT_EQ(bin.size(), 85u);
    EXPECT_EQ(bin.substr(0, 81), std::string(name) + std::string(81 - strlen(name), '\0'));
}

// ---- exact bytes -------------------------------------------------------------------------------

TEST_F(Transfer, BinaryGoldenBytesInHostOrder)
{
    // The bytes below are written for a little-endian host; other hosts skip the test.
    if constexpr (std::endian::native != std::endian::little)
        GTEST_SKIP() << "golden bytes are little-endian";
    // Six columns, including a variable array of two shorts, so the null row and the value row
    // each hold a count.
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_SHORT, 4, 0, -2}, {DOZ_T_STRING, 3, 3, 0},
                             {DOZ_T_DATE, 10, 0, 0},  {DOZ_T_REAL, 8, 2, 0},   {DOZ_T_TINY, 3, 0, 0}};
    Packed p(cols);
    // Row 0 is all null. Row 1 is packed by hand in the next slot.
    pack_row(p, cols, 0, 1);  // every value null
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    // The reader is reset and the cursor placed at slot 1, so row 0 stays as packed.
    set_buffer_cursor(p.reader, p.buffer.data() + p.layout.row_size);
    int32_t l = 258;
    // Room for two shorts, of which dsput_put is told one is held.
    int16_t s[2] = {7, 0};
    DozDate date{2026, 12, 10};
    double half = 0.5;
    unsigned char tiny = 9;
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_LONG, 0, 1, &l), 0);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_SHORT, -2, 1, s), 0);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_STRING, 3, 1, "ab"), 0);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_DATE, 0, 1, &date), 0);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_REAL, 0, 1, &half), 0);
    ASSERT_EQ(dsput_put(p.reader, DOZ_T_TINY, 0, 1, &tiny), 0);
    pad_row(p);
    // Both rows are unloaded: the null row, then the values.
    p.rows = 2;
    TempFile f;
    std::string got = unload(request(XFER_BINARY, "", XFER_NONE), p, f);
    const unsigned char golden[] = {
        // nulls: long -9999, count 0 and two shorts -9999, string 0 1 0 0,
        // date zeroes, real -9999.0, tiny 0
        0xF1, 0xD8, 0xFF, 0xFF, 0, 0, 0, 0, 0xF1, 0xD8, 0xF1, 0xD8, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0,
        0, 0, 0, 0, 0x80, 0x87, 0xC3, 0xC0, 0,
        // values
        0x02, 0x01, 0, 0, 1, 0, 0, 0, 7, 0, 0, 0, 'a', 'b', 0, 0, 0xEA, 0x07, 12, 0, 10, 0,
        0, 0, 0, 0, 0, 0, 0xE0, 0x3F, 9};
    // The whole file must equal the table, byte for byte.
    EXPECT_EQ(got, std::string(reinterpret_cast<const char *>(golden), sizeof golden));
}

TEST_F(Transfer, DfsHeaderRecordSizeAndRowSeparators)
{
    // A string of 5, a long, a fixed array of three reals and a bool.
    std::vector<Col> cols = {{DOZ_T_STRING, 5, 5, 0}, {DOZ_T_LONG, 8, 0, 0}, {DOZ_T_REAL, 8, 2, 3},
                             {DOZ_T_BOOL, 5, 0, 0}};
    Packed p(cols);
    pack_row(p, cols, 0, 0);
    pack_row(p, cols, 1, 1);
    // Each field is its presence byte plus its room, plus one for the record: 6 + 5 + 25 + 2 + 1 =
    // 40.
    EXPECT_EQ(xfer_dfs_record_size(p.descs), (1 + 6) + (1 + 4) + (1 + 24) + (1 + 1) + 1);
    TempFile f;
    std::string got = unload(request(XFER_DFS, "", XFER_NONE), p, f);
    // The header ends with the record size, 40.
    std::string head = "6;4;8;1\n40\n";
    ASSERT_EQ(got.substr(0, head.size()), head);
    // Two records of 39 bytes with one separator byte between them.
    ASSERT_EQ(got.size(), head.size() + 39 + 1 + 39);
    EXPECT_EQ(got[head.size()], 1);                       // the string is present
    EXPECT_EQ(got[head.size() + 39], 1);                  // the separator
    EXPECT_EQ(got.substr(head.size() + 40), std::string(39, '\0'));  // every field null
}

// ---- comma-separated header and write failures ----------------------------------------------

TEST_F(Transfer, CsvHeaderKeepsTheFieldOfAPrintColumn)
{
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_LONG, 8, 0, 0}, {DOZ_T_STRING, 4, 4, 0}};
    Packed p(cols);
    // A column named PRINT gets an empty header field, and a name holding the delimiter is quoted.
    snprintf(p.descs[1].name, sizeof p.descs[1].name, "PRINT");
    snprintf(p.descs[2].name, sizeof p.descs[2].name, "A,B");
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    XferWriter w;
    w.request = &req;
    w.out = fopen(f.path.c_str(), "wb");
    write_csv_header(w, p.descs);
    fclose(w.out);
    // The first column keeps its name as it is.
    EXPECT_EQ(f.contents(), "C0,,\"A,B\"\n");
}

TEST_F(Transfer, RefusedWritesSetTheFailureOnce)
{
    std::vector<Col> cols = {{DOZ_T_LONG, 8, 0, 0}, {DOZ_T_STRING, 4, 4, 0}};
    Packed p(cols);
    // A row of nulls: a null number in the binary format is the failure without a message.
    pack_row(p, cols, 0, 1);
    struct Case {
        int format;
        int failure;
    };
    // A null number in the binary format fails without a message; text
    // fails with one.
    for (const Case &c : std::vector<Case>{{XFER_BINARY, XFER_WRITE_SILENT}, {XFER_DELIMITED, XFER_WRITE_REFUSED}}) {
        ObTransferData req = request(c.format, ",", XFER_LF);
        XferWriter w;
        w.request = &req;
        w.out = fopen("/dev/null", "rb");  // refuses every write
        ASSERT_NE(w.out, nullptr);
        // Unbuffered, so the refused write fails inside unload_row instead of at a later flush.
        setvbuf(w.out, nullptr, _IONBF, 0);
        init_buffer(p.reader, p.buffer.data(), p.buffer.size());
        // unload_row reports the failure as -1, and w.failed records which kind.
        EXPECT_EQ(unload_row(w, p.reader, p.descs), -1);
        EXPECT_EQ(w.failed, c.failure);
        fclose(w.out);
    }
    // A full device fails at the latest when the output is flushed.
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    XferWriter w;
    w.request = &req;
    // Buffered, so the row itself may be written to the buffer without error; the full device
    // refuses it when flushed.
    w.out = fopen("/dev/full", "wb");
    ASSERT_NE(w.out, nullptr);
    init_buffer(p.reader, p.buffer.data(), p.buffer.size());
    unload_row(w, p.reader, p.descs);
    EXPECT_EQ(xfer_flush(w), -1);
    // A failed flush is recorded as a refused write.
    EXPECT_EQ(w.failed, XFER_WRITE_REFUSED);
    fclose(w.out);
}

TEST_F(Transfer, RowThatDoesNotFitTheBufferPacksNothing)
{
    // A string of width 100.
    std::vector<Col> cols = {{DOZ_T_STRING, 100, 100, 0}};
    XferColumn c = column_of(cols[0], 0);
    // The loader's row size for this one column: 102 bytes.
    EXPECT_EQ(xfer_row_size(std::span<const XferColumn>(&c, 1)), 102);
    ObTransferData req = request(XFER_DELIMITED, ",", XFER_LF);
    TempFile f;
    f.write("abc\n");
    XferReader r;
    r.request = &req;
    r.in = fopen(f.path.c_str(), "rb");
    // 50 bytes, less than one row of 102.
    std::vector<unsigned char> small(50);
    DozReader rows(small.data(), small.size());
    // The row does not fit, so load_row reports no room.
    EXPECT_EQ(load_row(r, rows, std::span<const XferColumn>(&c, 1), nullptr), XFER_ROW_NO_ROOM);
    // The cursor has not moved, so nothing was packed into the buffer.
    EXPECT_EQ(buffer_cursor(rows), small.data());
    fclose(r.in);
}

}  // namespace
