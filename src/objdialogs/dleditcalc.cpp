// The row editor's rules, without widgets.

#include "dleditcalc.h"

#include "dlmain.h"
#include "dsput.h"

#include <algorithm>
#include <cstring>

namespace {

// Tiny, short and long get integer validation in dle_field; real, single real and complex get only
// the numeric flag.
bool numeric_integer(int type) { return type == DLE_T_TINY || type == DLE_T_SHORT || type == DLE_T_LONG; }
bool numeric_real(int type) { return type == DLE_T_REAL || type == DLE_T_SREAL || type == DLE_T_COMPLEX; }
// The types the array viewer shows; a one-dimensional array of any other type, such as string,
// bool or complex, becomes OTHER_ARRAY.
bool viewer_type(int type) { return numeric_integer(type) || type == DLE_T_REAL || type == DLE_T_SREAL; }

// Text made only of blanks and tabs gives an empty string; otherwise the span from the first to
// the last non-blank, so "  12.5 " gives "12.5".
std::string trim_both(const std::string &t)
{
    const size_t a = t.find_first_not_of(" \t");
    return a == std::string::npos ? std::string() : t.substr(a, t.find_last_not_of(" \t") - a + 1);
}
// Only trailing blanks and tabs go, so "  ab  " gives "  ab".
std::string trim_trailing(std::string t)
{
    while (!t.empty() && (t.back() == ' ' || t.back() == '\t'))
        t.pop_back();
    return t;
}

// Bytes of one value of the type, a string bounded by its width.
std::vector<unsigned char> bytes_of(const void *scanned, const DleColumn &c)
{
    // A negative width is clamped to 0 before sizing, and a negative size gives an empty buffer
    // rather than a huge allocation.
    const int size = dsprint_ds_sizeof(c.type, std::max(c.width, 0));
    std::vector<unsigned char> out(static_cast<size_t>(std::max(size, 0)), 0);
    if (c.type == DLE_T_STRING) {
        const char *text = static_cast<const char *>(scanned);
        // At most size minus one characters are copied into the zero-filled buffer, so its last
        // byte always stays zero and a longer string is cut.
        const size_t n = std::min(strlen(text), out.empty() ? 0 : out.size() - 1);
        memcpy(out.data(), text, n);
    } else {
        // Every non-string type is copied at the full size of the type straight from the scanned
        // value.
        memcpy(out.data(), scanned, out.size());
    }
    return out;
}

}  // namespace

// Cases are tried in order: any array first, whatever its type, then wide strings, blobs, and last
// the single values that become text fields.
DleField dle_field(const DleColumn &c, int threshold)
{
    DleField f;
    if (c.elements != 0) {
        // Arrays of complex, date or time always get a label, whatever their dimensions, so the
        // dimension check below never sees them.
        if (c.type == DLE_T_COMPLEX || c.type == DLE_T_DATE || c.type == DLE_T_TIME) {
            f.kind = DleKind::LABEL;
            f.message = c.type == DLE_T_COMPLEX ? 13 : c.type == DLE_T_DATE ? 15 : 16;
        } else if (c.ndims >= 2) {
            f.kind = DleKind::LABEL;
            f.message = 14;
            // At most the first eight sizes are read, the length of dims; ndims 3 with dims
            // {4,5,6} gives "4,5,6".
            for (int d = 0; d < std::min(c.ndims, 8); d++)
                f.dims += (d ? "," : "") + std::to_string(c.dims[d]);
        } else {
            f.kind = viewer_type(c.type) ? DleKind::ARRAY : DleKind::OTHER_ARRAY;
            f.message = 12;
        }
        return f;
    }
    // The width is compared inclusively: with DLE_THRESHOLD 60 a width of 59 stays a text field
    // and 60 becomes MTEXT.
    if (c.type == DLE_T_STRING && c.width >= threshold) {
        f.kind = DleKind::MTEXT;
        f.message = 17;
        return f;
    }
    if (c.type == DLE_T_BLOB) {
        f.kind = DleKind::BLOB;
        f.message = 18;
        return f;
    }
    // A single complex gets a field for each part; every other remaining type gets one text field.
    f.kind = c.type == DLE_T_COMPLEX ? DleKind::COMPLEX : DleKind::TEXT;
    if (numeric_integer(c.type)) {
        f.flags = DL_VAL_NUMERIC | DL_VAL_INTEGER;
        f.default_text = "0";
    } else if (numeric_real(c.type)) {
        f.flags = DL_VAL_NUMERIC;
        f.default_text = "0";
    } else {
        // Non-numeric types are checked by scanning; date, time and bool record their type in
        // scan_check, while string and char keep -1.
        f.flags = DLE_VAL_SCAN;
        f.default_text = c.type == DLE_T_DATE ? "1/1/90" : c.type == DLE_T_TIME ? "12:0:0" : c.type == DLE_T_BOOL ? "Y" : "!";
        if (c.type == DLE_T_DATE || c.type == DLE_T_TIME || c.type == DLE_T_BOOL)
            f.scan_check = c.type;
    }
    // Added on top of the type flags, so a non-null integer column carries numeric, integer and
    // mandatory.
    if (!c.nulls_allowed)
        f.flags |= DL_VAL_MANDATORY;
    return f;
}

int dle_request(int user_data, bool searching)
{
    switch (user_data) {
    case 3: return 1;
    case 4: return 2;
    case 5: return 3;
    case 6: return 4;
    // Outside a search Find returns -1, so the caller opens the condition editor instead of
    // sending a request.
    case 7: return searching ? 6 : -1;
    case 9: return 9;
    case 10: return 7;
    case 11: return 8;
    default: return 0;
    }
}

// Append is blocked only by status 2; update, delete and fetch need status 0. For example,
// permissions 1,1 with status 1 give {true, false, false}.
DleSensitivity dle_sensitivity(int append_ok, int update_ok, int status)
{
    return {append_ok != 0 && status != 2, update_ok != 0 && status == 0, status == 0};
}

// Status 0 with update permission gives 4; a missing permission or any nonzero status gives 5.
int dle_sub_title_mode(int update_ok, int status) { return !update_ok || status != 0 ? 5 : 4; }

// Only a change of mode reports: entering a search gives 1, leaving it gives 2, and staying in
// either mode gives 0.
int dle_find_label_change(bool was_searching, bool searching)
{
    if (searching && !was_searching)
        return 1;
    if (!searching && was_searching)
        return 2;
    return 0;
}

std::string dle_fill_text(const void *value, const DleColumn &c)
{
    // A null shows as an empty field, which the user can type into.
    if (!value)
        return std::string();
    const std::string printed = dsprint_ds_sprint(value, c.width, c.precision, c.type);
    // Leading blanks are part of a string's value; of other types they are
    // only the printer's alignment.
    if (c.type == DLE_T_STRING || c.type == DLE_T_CHAR)
        return trim_trailing(printed);
    return trim_both(printed);
}

// The value is read as two doubles, the real part first and the imaginary part at offset
// sizeof(double); each is printed as a real with the column's width and precision.
std::string dle_fill_complex_part(const void *value, const DleColumn &c, int part)
{
    if (!value)
        return std::string();
    double d = 0;
    memcpy(&d, static_cast<const unsigned char *>(value) + (part ? sizeof(double) : 0), sizeof d);
    return trim_both(dsprint_ds_sprint(&d, c.width, c.precision, DLE_T_REAL));
}

std::string dle_null_substitute(const std::string &text, int type, bool nulls_allowed, int complex_part)
{
    // The text must be exactly "NULL"; callers trim only trailing blanks, so "NULL  " matches and
    // " NULL" does not. Types without a case keep "NULL" and the scan decides.
    if (nulls_allowed || text != "NULL")
        return text;
    switch (type) {
    case DLE_T_LONG:
    case DLE_T_SHORT: return "-9999";
    case DLE_T_REAL:
    case DLE_T_SREAL: return "-9999.00";
    case DLE_T_COMPLEX: return complex_part ? "-9999.0" : "-9999.00";
    default: return text;
    }
}

DleRead dle_read_text(const std::string &text, const std::string &filled, const DleColumn &c)
{
    DleRead r;
    // The comparison is made before any trimming, so adding a trailing blank makes the text differ
    // and it is scanned again.
    if (text == filled) {
        r.keep = true;
        return r;
    }
    const std::string t = dle_null_substitute(trim_trailing(text), c.type, c.nulls_allowed);
    const void *scanned = dsprint_ds_scan(t.c_str(), c.type, nullptr);
    // A failed scan stores a null rather than rejecting the text; a successful one is sized by
    // bytes_of.
    if (!scanned) {
        r.null = true;
        return r;
    }
    r.bytes = bytes_of(scanned, c);
    return r;
}

DleRead dle_read_complex(const std::string &real, const std::string &imaginary, const std::string &filled_real,
                         const std::string &filled_imaginary, const DleColumn &c)
{
    DleRead r;
    // Both parts must be unchanged to keep the row's bytes; editing one part rescans both, so the
    // other is read back from its printed, possibly rounded text.
    if (real == filled_real && imaginary == filled_imaginary) {
        r.keep = true;
        return r;
    }
    double parts[2] = {0, 0};
    const std::string *texts[2] = {&real, &imaginary};
    for (int p = 0; p < 2; p++) {
        const std::string t = dle_null_substitute(trim_trailing(*texts[p]), DLE_T_COMPLEX, c.nulls_allowed, p);
        const void *scanned = dsprint_ds_scan(t.c_str(), DLE_T_REAL, nullptr);
        // If either part fails to scan, the whole complex becomes null, not just that part.
        if (!scanned) {
            r.null = true;
            return r;
        }
        memcpy(&parts[p], scanned, sizeof(double));
    }
    // Two doubles back to back, real then imaginary, the same layout that dle_fill_complex_part
    // reads.
    r.bytes.resize(sizeof parts);
    memcpy(r.bytes.data(), parts, sizeof parts);
    return r;
}

DleRead dle_read_long_text(const std::string &text, const DleColumn &c)
{
    DleRead r;
    // There is no comparison with a filled text and no NULL substitution; the dialog's text is
    // scanned untrimmed.
    const void *scanned = dsprint_ds_scan(text.c_str(), c.type, nullptr);
    if (!scanned) {
        r.null = true;
        return r;
    }
    r.bytes = bytes_of(scanned, c);
    return r;
}

bool dle_scans_as(const char *text, int type)
{
    // A null pointer counts as empty; trimming both ends lets "  NULL " pass without a scan.
    const std::string t = trim_both(text ? text : "");
    return t.empty() || t == "NULL" || dsprint_ds_scan(t.c_str(), type, nullptr) != nullptr;
}
