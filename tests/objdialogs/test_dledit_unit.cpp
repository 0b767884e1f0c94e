// The row editor's rules, headless: the field and validation of every
// column descriptor, the request of every button, the sensitivities, and
// the way a field's text goes back into the row (NULL substitutes, values
// that do not scan, and fields left as they were filled keeping the row's
// bytes).

#include <gtest/gtest.h>  // first: before the X headers

#include "dleditcalc.h"
#include "dlmain.h"
#include "dsput.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Builds a column descriptor for the cases below: nulls allowed by default, scalar unless elements
// is non-zero, and the extents copied into dims only up to eight, so any beyond the eighth are
// dropped.
DleColumn column(int type, int width = 10, int precision = 0, bool nulls = true, int elements = 0, int ndims = 0,
                 std::vector<int> dims = {})
{
    DleColumn c;
    c.type = type;
    c.width = width;
    c.precision = precision;
    c.nulls_allowed = nulls;
    c.elements = elements;
    c.ndims = ndims;
    for (size_t i = 0; i < dims.size() && i < 8; i++)
        c.dims[i] = dims[i];
    return c;
}

// Returns the object representation of v byte for byte, so an expected row value can be compared
// with DleRead::bytes directly; bytes<int32_t>(42) is the four bytes of 42 in host order.
template <class T>
std::vector<unsigned char> bytes(T v)
{
    std::vector<unsigned char> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

// Each case pairs a descriptor with the field kind, message number, flags, default text and scan
// check that dle_field must give at DLE_THRESHOLD. In these cases a string of width 59 is a TEXT
// field and 60 is MTEXT. Scalars without nulls carry the extra flag 0x08 (0x84 against 0x8c), and
// the integer types add 0x80. Only date, time and bool carry their own type as scan_check. A
// one-dimensional numeric array is ARRAY; other arrays are OTHER_ARRAY or LABEL, each with its own
// message.
TEST(RowEditorFields, KindAndValidationOfEveryDescriptor)
{
    struct Case {
        const char *what;
        DleColumn c;
        DleKind kind;
        int message;
        unsigned flags;
        const char *default_text;
        int scan_check;
    } cases[] = {
        {"string 20", column(DLE_T_STRING, 20), DleKind::TEXT, 0, 0x01, "!", -1},
        {"string 59", column(DLE_T_STRING, 59), DleKind::TEXT, 0, 0x01, "!", -1},
        {"string 60", column(DLE_T_STRING, 60), DleKind::MTEXT, 17, 0, nullptr, -1},
        {"long", column(DLE_T_LONG, 6), DleKind::TEXT, 0, 0x84, "0", -1},
        {"short without nulls", column(DLE_T_SHORT, 4, 0, false), DleKind::TEXT, 0, 0x8c, "0", -1},
        {"tiny", column(DLE_T_TINY, 3), DleKind::TEXT, 0, 0x84, "0", -1},
        {"real", column(DLE_T_REAL, 12, 2), DleKind::TEXT, 0, 0x04, "0", -1},
        {"short real without nulls", column(DLE_T_SREAL, 8, 2, false), DleKind::TEXT, 0, 0x0c, "0", -1},
        {"complex", column(DLE_T_COMPLEX, 10, 3), DleKind::COMPLEX, 0, 0x04, "0", -1},
        {"date", column(DLE_T_DATE, 10), DleKind::TEXT, 0, 0x01, "1/1/90", DLE_T_DATE},
        {"time without nulls", column(DLE_T_TIME, 8, 0, false), DleKind::TEXT, 0, 0x09, "12:0:0", DLE_T_TIME},
        {"bool", column(DLE_T_BOOL, 5), DleKind::TEXT, 0, 0x01, "Y", DLE_T_BOOL},
        {"char", column(DLE_T_CHAR, 1), DleKind::TEXT, 0, 0x01, "!", -1},
        {"blob", column(DLE_T_BLOB, 1), DleKind::BLOB, 18, 0, nullptr, -1},
        {"real[32]", column(DLE_T_REAL, 9, 3, true, 32, 1, {32}), DleKind::ARRAY, 12, 0, nullptr, -1},
        {"long[20]VAR", column(DLE_T_LONG, 6, 0, true, -20, 1, {20}), DleKind::ARRAY, 12, 0, nullptr, -1},
        {"tiny[8] without dims", column(DLE_T_TINY, 3, 0, true, 8), DleKind::ARRAY, 12, 0, nullptr, -1},
        {"string[4]", column(DLE_T_STRING, 80, 0, true, 4, 1, {4}), DleKind::OTHER_ARRAY, 12, 0, nullptr, -1},
        {"complex[4]", column(DLE_T_COMPLEX, 10, 3, true, 4, 1, {4}), DleKind::LABEL, 13, 0, nullptr, -1},
        {"date[4]", column(DLE_T_DATE, 10, 0, true, 4, 1, {4}), DleKind::LABEL, 15, 0, nullptr, -1},
        {"time[4]", column(DLE_T_TIME, 8, 0, true, 4, 1, {4}), DleKind::LABEL, 16, 0, nullptr, -1},
        {"real[3,4]", column(DLE_T_REAL, 9, 3, true, 12, 2, {3, 4}), DleKind::LABEL, 14, 0, nullptr, -1},
    };
    for (const Case &c : cases) {
        const DleField f = dle_field(c.c, DLE_THRESHOLD);
        EXPECT_EQ(static_cast<int>(f.kind), static_cast<int>(c.kind)) << c.what;
        EXPECT_EQ(f.message, c.message) << c.what;
        EXPECT_EQ(f.flags, c.flags) << c.what;
        // A missing default text and an empty one count as equal, so cases with no default list
        // nullptr.
        EXPECT_STREQ(f.default_text ? f.default_text : "", c.default_text ? c.default_text : "") << c.what;
        EXPECT_EQ(f.scan_check, c.scan_check) << c.what;
    }
    // The extents are joined with commas: {3, 4} gives "3,4".
    EXPECT_EQ(dle_field(column(DLE_T_REAL, 9, 3, true, 12, 2, {3, 4}), DLE_THRESHOLD).dims, "3,4");
    // With a threshold of 40, width 59 already becomes multi-line text, so the cut-off comes from
    // the caller's argument.
    EXPECT_EQ(static_cast<int>(dle_field(column(DLE_T_STRING, 59), 40).kind), static_cast<int>(DleKind::MTEXT))
        << "the threshold is the resource's";
}

// Maps a button's user data and the search state to a request number. 7 asks for nothing (-1)
// unless a search is running, when it gives 6. 8 and 0 give request 0.
TEST(RowEditorButtons, RequestOfEveryButton)
{
    struct Case {
        int user_data;
        bool searching;
        int request;
    } cases[] = {
        {3, false, 1}, {4, false, 2}, {5, false, 3}, {6, false, 4}, {7, false, -1}, {7, true, 6},
        {9, false, 9}, {10, false, 7}, {11, true, 8}, {8, false, 0}, {0, false, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dle_request(c.user_data, c.searching), c.request) << c.user_data << " " << c.searching;
}

// At status 0 the permissions decide: append follows append_ok and update/delete follows
// update_ok, while fetch is on whatever the permissions. Status 1 leaves only append, and status 2
// turns everything off. The sub-title mode is 4 only when update_ok is set and the status is 0;
// otherwise it is 5.
TEST(RowEditorButtons, SensitivityOverPermissionsAndStatus)
{
    struct Case {
        int append_ok, update_ok, status;
        bool append, update_delete, fetch;
        int sub_title_mode;
    } cases[] = {
        {1, 1, 0, true, true, true, 4},   {1, 1, 1, true, false, false, 5}, {1, 1, 2, false, false, false, 5},
        {0, 1, 0, false, true, true, 4},  {1, 0, 0, true, false, true, 5},  {0, 0, 0, false, false, true, 5},
        {0, 0, 2, false, false, false, 5},
    };
    for (const Case &c : cases) {
        const DleSensitivity s = dle_sensitivity(c.append_ok, c.update_ok, c.status);
        EXPECT_EQ(s.append, c.append) << c.append_ok << c.update_ok << c.status;
        EXPECT_EQ(s.update_delete, c.update_delete) << c.append_ok << c.update_ok << c.status;
        EXPECT_EQ(s.fetch, c.fetch) << c.append_ok << c.update_ok << c.status;
        EXPECT_EQ(dle_sub_title_mode(c.update_ok, c.status), c.sub_title_mode);
    }
    // The find label changes only when the two flags differ, giving 1 or 2 depending on the
    // direction; equal flags give 0.
    EXPECT_EQ(dle_find_label_change(false, true), 1);
    EXPECT_EQ(dle_find_label_change(true, false), 2);
    EXPECT_EQ(dle_find_label_change(true, true), 0);
    EXPECT_EQ(dle_find_label_change(false, false), 0);
}

TEST(RowEditorValues, TextsReadBackIntoTheRow)
{
    // The substitute stored for NULL has the width of its column: four bytes for a long and two
    // for a short.
    const int32_t minus = -9999;
    const int16_t minus_short = -9999;
    struct Case {
        const char *what;
        DleColumn c;
        const char *text;
        bool null;
        std::vector<unsigned char> bytes;
    } cases[] = {
        {"long", column(DLE_T_LONG), "42", false, bytes<int32_t>(42)},
        {"NULL into a long without nulls", column(DLE_T_LONG, 6, 0, false), "NULL", false, bytes(minus)},
        {"NULL into a short without nulls", column(DLE_T_SHORT, 4, 0, false), "NULL", false, bytes(minus_short)},
        {"NULL into a nullable long", column(DLE_T_LONG), "NULL", true, {}},
        {"NULL into a real without nulls", column(DLE_T_REAL, 12, 2, false), "NULL", false, bytes(-9999.0)},
        {"NULL into a short real without nulls", column(DLE_T_SREAL, 8, 2, false), "NULL", false,
         bytes(-9999.0f)},
        {"letters in a long", column(DLE_T_LONG), "12a", true, {}},
        {"a short out of range", column(DLE_T_SHORT, 6), "40000", true, {}},
        {"empty real", column(DLE_T_REAL, 12, 2), "", true, {}},
        {"real", column(DLE_T_REAL, 12, 2), "1250.5", false, bytes(1250.5)},
        {"tiny", column(DLE_T_TINY, 3), "255", false, bytes<uint8_t>(255)},
        {"string cut to its width", column(DLE_T_STRING, 4), "Uppsala", false, {'U', 'p', 'p', 's', 0}},
        {"short string padded", column(DLE_T_STRING, 4), "Lyo", false, {'L', 'y', 'o', 0, 0}},
        {"char", column(DLE_T_CHAR, 1), "B", false, {'B'}},
        {"bool", column(DLE_T_BOOL, 5), "Y", false, {1}},
        {"date", column(DLE_T_DATE, 10), "02/03/2024", false, bytes(DozDate{2024, 3, 2})},
        {"a date that is none", column(DLE_T_DATE, 10), "31/02/20", true, {}},
        {"time", column(DLE_T_TIME, 8), "9:30:05", false, bytes(DozTime{9, 30, 5})},
    };
    for (const Case &c : cases) {
        // The filled text "filled before" never equals any case's text, so no case may be kept and
        // each must be parsed.
        const DleRead r = dle_read_text(c.text, "filled before", c.c);
        EXPECT_FALSE(r.keep) << c.what;
        EXPECT_EQ(r.null, c.null) << c.what;
        // A null result's bytes are not compared, since only the null flag carries meaning then.
        if (!c.null) {
            EXPECT_EQ(r.bytes, c.bytes) << c.what;
        }
    }
}

// Reads a complex from the typed real and imaginary texts plus the two texts the parts were filled
// with. If either part does not scan, the result is null. NULL in a nullable column gives null
// even when the other part is a number. In a column without nulls, each NULL part becomes -9999.0.
TEST(RowEditorValues, ComplexPartsAndLongText)
{
    const DleColumn shift = column(DLE_T_COMPLEX, 10, 3);
    const DleRead both = dle_read_complex("1.5", "-0.25", "0.333", "0.002", shift);
    ASSERT_FALSE(both.null);
    double parts[2];
    ASSERT_EQ(both.bytes.size(), sizeof parts);
    memcpy(parts, both.bytes.data(), sizeof parts);
    EXPECT_EQ(parts[0], 1.5);
    EXPECT_EQ(parts[1], -0.25);
    EXPECT_TRUE(dle_read_complex("1.5", "x", "0", "0", shift).null) << "an imaginary part that is no number";
    EXPECT_TRUE(dle_read_complex("NULL", "1", "0", "0", shift).null) << "a nullable complex";
    const DleRead mandatory = dle_read_complex("NULL", "NULL", "0", "0", column(DLE_T_COMPLEX, 10, 3, false));
    ASSERT_FALSE(mandatory.null);
    memcpy(parts, mandatory.bytes.data(), sizeof parts);
    EXPECT_EQ(parts[0], -9999.0);
    EXPECT_EQ(parts[1], -9999.0);
    // Both parts equal their filled texts, so the row's stored pair is kept rather than parsed
    // from the rounded text.
    EXPECT_TRUE(dle_read_complex("0.333", "0.002", "0.333", "0.002", shift).keep);

    const DleColumn note = column(DLE_T_STRING, 80);
    const DleRead text = dle_read_long_text("two\nlines", note);
    // A long text is stored in width plus one bytes: 80 characters and the terminator, with the
    // newline kept.
    ASSERT_EQ(text.bytes.size(), 81u);
    EXPECT_STREQ(reinterpret_cast<const char *>(text.bytes.data()), "two\nlines");
    EXPECT_TRUE(dle_read_long_text("", note).null);
}

// A field left as it was filled keeps the row's bytes: REAL(8,2) holding
// 20.448 prints 20.45, and a date of 1925 prints with a two-digit year.
TEST(RowEditorValues, UnchangedFieldsKeepTheRowsBytes)
{
    // Sets the date print format before filling. With two-digit years, 1925 and 2025 print alike,
    // which is why an unchanged date must keep its bytes.
    dsprint_ds_set_date_time_format("%d/%m/%y", nullptr);
    const double temp = 20.448;
    const DleColumn real = column(DLE_T_REAL, 8, 2);
    const std::string shown = dle_fill_text(&temp, real);
    EXPECT_EQ(shown, "20.45");
    // The text equals what was filled, so the stored 20.448 stays instead of becoming 20.45.
    EXPECT_TRUE(dle_read_text(shown, shown, real).keep);
    // A changed text is parsed and stored as the double 20.46.
    EXPECT_EQ(dle_read_text("20.46", shown, real).bytes, bytes(20.46));

    const DozDate old{1925, 6, 1};
    const DleColumn date = column(DLE_T_DATE, 10);
    const std::string day = dle_fill_text(&old, date);
    EXPECT_EQ(day, "01/06/25");
    EXPECT_TRUE(dle_read_text(day, day, date).keep);

    // A null pointer stands for a null value.
    EXPECT_EQ(dle_fill_text(nullptr, real), "") << "a null shows as an empty field";
    EXPECT_TRUE(dle_read_text("", "", real).keep) << "a null left empty stays as it is";
    const int32_t n = 42;
    EXPECT_EQ(dle_fill_text(&n, column(DLE_T_LONG, 6)), "42");
    // The index picks the part, 0 for real and 1 for imaginary, each printed with the column's
    // precision of three: 1/3 gives "0.333".
    const double z[2] = {1.0 / 3, 0.002};
    EXPECT_EQ(dle_fill_complex_part(z, column(DLE_T_COMPLEX, 10, 3), 0), "0.333");
    EXPECT_EQ(dle_fill_complex_part(z, column(DLE_T_COMPLEX, 10, 3), 1), "0.002");
}

// An empty date or NULL passes the check, while an impossible date such as 31 February and an hour
// of 25 fail. Words that do not scan fail for every type.
TEST(RowEditorValues, CheckOfTextsThatMustScan)
{
    struct Case {
        const char *text;
        int type;
        bool ok;
    } cases[] = {
        {"", DLE_T_DATE, true},       {"NULL", DLE_T_DATE, true},    {"01/02/20", DLE_T_DATE, true},
        {"31/02/20", DLE_T_DATE, false}, {"tomorrow", DLE_T_DATE, false}, {"12:00:00", DLE_T_TIME, true},
        {"25:00:00", DLE_T_TIME, false}, {"Y", DLE_T_BOOL, true},       {"maybe", DLE_T_BOOL, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(dle_scans_as(c.text, c.type), c.ok) << c.text;
}

}  // namespace
