// The field reader of the load: one field of a type, in the request's
// format, from the input stream.  Only the C library is used here, so the
// fuzz target builds this file alone.

#include "xfer.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

int term_char(const XferReader &r)
{
    switch (r.request->terminator) {
    case XFER_LF: return '\n';
    case XFER_CR:
    case XFER_CRLF: return '\r';
    default: return -1;
    }
}

// Gives a character back: the next read takes it first.
void give_back(XferReader &r, int c)
{
    if (c != EOF && r.pending_count < static_cast<int>(sizeof r.pending / sizeof r.pending[0]))
        r.pending[r.pending_count++] = c;
}

int next_char(XferReader &r)
{
    // The input is read by this thread alone: no locking per character.
    const int c = r.pending_count > 0 ? r.pending[--r.pending_count] : getc_unlocked(r.in);
    if (c != EOF)
        r.got_any = true;
    return c;
}

size_t delimiter_length(const XferReader &r) { return strnlen(r.request->delimiter, sizeof r.request->delimiter); }

// The delimiter set of a field, measured once for its characters.
struct Delimiters {
    const char *set;
    size_t length;
    explicit Delimiters(const XferReader &r) : set(r.request->delimiter), length(delimiter_length(r)) {}
    bool has(int c) const
    {
        if (c == EOF || c == 0)
            return false;
        return length == 1 ? c == static_cast<unsigned char>(set[0]) : memchr(set, c, length) != nullptr;
    }
};

// The row terminator was read: the row ends.  An LF straight after the CR
// of a CR or CR LF terminator belongs to it; any other character is the
// next row's.
void end_row(XferReader &r)
{
    r.eof_row = true;
    if (r.request->terminator == XFER_CR || r.request->terminator == XFER_CRLF) {
        const int next = next_char(r);
        if (next != '\n')
            give_back(r, next);
    }
}

// The next character of the row, or -1 at the input's end or at the
// row's terminator (each noted on the reader).  With the LF terminator a
// CR just before the LF (or before the input's end) is part of the row's
// end.
int next_in_row(XferReader &r, int term)
{
    const int c = next_char(r);
    if (c == EOF) {
        r.eof_input = true;
        return -1;
    }
    if (term >= 0 && c == term) {
        end_row(r);
        return -1;
    }
    if (term == '\n' && c == '\r') {
        const int next = next_char(r);
        if (next == '\n') {
            r.eof_row = true;
            return -1;
        }
        if (next == EOF) {
            r.eof_input = true;
            return -1;
        }
        give_back(r, next);
    }
    return c;
}

bool numeric(int type)
{
    return type == DOZ_T_LONG || type == DOZ_T_SHORT || type == DOZ_T_REAL || type == DOZ_T_COMPLEX ||
           type == DOZ_T_SREAL || type == DOZ_T_TINY;
}

bool number_char(int c) { return isdigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }

bool date_type(int type) { return type == DOZ_T_DATE || type == DOZ_T_TIME; }

// The white space around a field, which is no part of it: blanks and
// tabs, and with no row terminator line ends too (rows are then
// separated by white space).
bool white(int c, int term) { return c == ' ' || c == '\t' || (term < 0 && (c == '\n' || c == '\r')); }

// A character that may begin a field of the type.  Before it only white
// space is passed over; anything else before a number, date or time
// refuses the row.  A text (and a truth value, a character or a file
// name) begins at its first character that is not white space, a
// control character as well.
bool starts(int type, int c)
{
    if (numeric(type))
        return number_char(c);
    if (date_type(type))
        return isalnum(c) || c >= 128;
    return true;
}

// A character the field may hold; the first one it may not ends it.
bool admits(const XferReader &r, const Delimiters &delimiters, int type, int c, bool quoted, int term)
{
    if (numeric(type))
        return number_char(c);
    if (date_type(type))
        return isalnum(c) || ispunct(c) || c >= 128;
    // Between quotes a text or a character takes what stands there.
    if (quoted && type == DOZ_T_CHAR)
        return true;
    if (type == DOZ_T_STRING) {
        const bool delimited_field = delimiters.length > 0 && !r.last_item;
        const bool last_with_terminator = r.last_item && term >= 0;
        if (quoted || delimited_field || last_with_terminator)
            return true;
    }
    return !white(c, term) && c != '\n' && c != '\r';
}

void store(XferReader &r, int c)
{
    if (r.text_len < XFER_FIELD_MAX)
        r.text[r.text_len++] = static_cast<char>(c);
    else
        r.overflow = true;
}

// The field refuses its row; the first cause met is the one told.
void refuse(XferReader &r, int cause)
{
    if (!r.refused)
        r.cause = cause;
    r.refused = true;
}

int finish_text(XferReader &r)
{
    r.text[r.text_len] = 0;
    return r.text_len > 0 ? XFER_FIELD_TEXT : XFER_FIELD_NONE;
}

// A delimiter character `c` ended a field.  Where the whole delimiter text
// of several characters stands from `c` on (as an unload writes it), it is
// one separator: the rest of it is read too.
void take_delimiter(XferReader &r, const Delimiters &delimiters, int c, int term)
{
    if (delimiters.length < 2 || c != static_cast<unsigned char>(delimiters.set[0]))
        return;
    int got[sizeof r.request->delimiter];
    size_t n = 0;
    for (size_t i = 1; i < delimiters.length; i++) {
        const int next = next_char(r);
        got[n++] = next;
        if (next != static_cast<unsigned char>(delimiters.set[i]) || next == term || (term == '\n' && next == '\r')) {
            while (n > 0)
                give_back(r, got[--n]);
            return;
        }
    }
}

// After the last field of a row: the rest up to the row's end.  White
// space and delimiters may stand there; text after a separator (a
// delimiter, or white space when there is no delimiter text) is a field
// the table has no column for, and text straight after the field is part
// of it that its type does not take (dropped after a closing quote).
void rest_of_row(XferReader &r, const Delimiters &delimiters, int type, int term, bool after_separator)
{
    const bool has_delimiter = delimiters.length > 0;
    const bool after_quote = r.quoted;
    for (int c; (c = next_in_row(r, term)) >= 0;) {
        if (delimiters.has(c) || (!has_delimiter && white(c, term))) {
            after_separator = true;
        } else if (white(c, term)) {
            continue;
        } else if (after_separator) {
            refuse(r, XFER_CAUSE_EXTRA_FIELD);
        } else if (!(after_quote && type == DOZ_T_STRING)) {
            refuse(r, XFER_CAUSE_BAD_VALUE);
        }
    }
}

// After a field that is not the last and stopped on a character its type
// does not take (or on its closing quote): white space up to the
// delimiter; anything else is part of the field its type does not take
// (dropped after a closing quote).
void rest_of_field(XferReader &r, const Delimiters &delimiters, int type, int term)
{
    const bool after_quote = r.quoted;
    for (int c; (c = next_in_row(r, term)) >= 0;) {
        if (delimiters.has(c)) {
            take_delimiter(r, delimiters, c, term);
            return;
        }
        if (!white(c, term) && !(after_quote && type == DOZ_T_STRING))
            refuse(r, XFER_CAUSE_BAD_VALUE);
    }
}

int read_delimited(XferReader &r, int type)
{
    const int term = term_char(r);
    const Delimiters delimiters(r);
    const bool has_delimiter = delimiters.length > 0;
    const bool may_delimit = has_delimiter && !r.last_item;
    // The last field of a row with a terminator: what follows it is looked at.
    const bool checks_rest = r.last_item && term >= 0;
    // An unquoted text in the last column takes the rest of its row.
    const bool takes_row = checks_rest && type == DOZ_T_STRING;
    bool quoted = false;
    bool took = false;  // something but white space was read before the field
    int c;
    // Before the field: white space is passed over.  White space alone
    // before the input's end is no field (nor the row it would begin).
    for (;;) {
        if ((c = next_in_row(r, term)) < 0)
            return finish_text(r);
        if (may_delimit && delimiters.has(c)) {
            take_delimiter(r, delimiters, c, term);
            return finish_text(r);
        }
        if (white(c, term)) {
            r.got_any = took;
            continue;
        }
        took = true;
        // A delimiter cannot end the last field: one before it leaves the
        // field empty, and text after it is a field too many.
        if (has_delimiter && r.last_item && !takes_row && delimiters.has(c)) {
            if (checks_rest)
                rest_of_row(r, delimiters, type, term, true);
            return finish_text(r);
        }
        if (c == '"') {
            quoted = r.quoted = true;
            break;
        }
        if (starts(type, c)) {
            store(r, c);
            break;
        }
        refuse(r, XFER_CAUSE_BAD_VALUE);
    }
    // Inside it.
    bool stopped = false;  // on a closing quote or a character the type refuses
    for (;;) {
        if ((c = next_in_row(r, term)) < 0)
            break;
        if (quoted) {
            if (c == '"') {
                const int next = next_char(r);
                if (next == '"') {
                    store(r, '"');
                    continue;
                }
                give_back(r, next);
                stopped = true;
                break;
            }
        } else if (may_delimit && delimiters.has(c)) {
            take_delimiter(r, delimiters, c, term);
            break;
        }
        if (!admits(r, delimiters, type, c, quoted, term)) {
            give_back(r, c);
            stopped = true;
            break;
        }
        store(r, c);
    }
    // White space after an unquoted text is no part of it.
    if (!quoted && (type == DOZ_T_STRING || type == DOZ_T_BLOB))
        while (r.text_len > 0 && (r.text[r.text_len - 1] == ' ' || r.text[r.text_len - 1] == '\t'))
            r.text_len--;
    // What follows a field that stopped early, unless the next field (or
    // row) follows at once.
    if (stopped) {
        if (checks_rest)
            rest_of_row(r, delimiters, type, term, false);
        else if (may_delimit)
            rest_of_field(r, delimiters, type, term);
    }
    return finish_text(r);
}

int read_fixed(XferReader &r, int type, int length)
{
    const int term = term_char(r);
    // Every field takes at least one character, so that a row always moves on.
    // A terminator inside a field ends the row early: the next row stays
    // where it is.
    const int width = type == DOZ_T_BLOB ? XFER_BLOB_WIDTH : std::max(length, 1);
    for (int i = 0; i < width; i++) {
        const int c = next_in_row(r, term);
        if (c < 0)
            break;
        store(r, c);
    }
    if (r.last_item && !r.eof_row && !r.eof_input && term >= 0)
        while (next_in_row(r, term) >= 0) {
        }
    // Strings and file names are padded with blanks to the width.
    if (type == DOZ_T_STRING || type == DOZ_T_BLOB)
        while (r.text_len > 0 && r.text[r.text_len - 1] == ' ')
            r.text_len--;
    return finish_text(r);
}

int read_binary(XferReader &r, int type, int length)
{
    int size = xfer_binary_size(type, length);
    if (size <= 0)
        return XFER_FIELD_NONE;
    r.bytes.assign(static_cast<size_t>(size), 0);
    size_t n = fread(r.bytes.data(), 1, r.bytes.size(), r.in);
    if (n > 0)
        r.got_any = true;
    if (n < r.bytes.size()) {
        r.eof_input = true;
        return XFER_FIELD_NONE;
    }
    return XFER_FIELD_BYTES;
}

}  // namespace

int xfer_binary_size(int type, int length)
{
    // A blob stands in the file as its 81-byte name field, not as the
    // result row's reference; every other field as it stands in a row.
    if (type == DOZ_T_BLOB)
        return 81;
    if (type < INT16_MIN || type > INT16_MAX)
        return -1;
    DozColDesc col{};
    col.type = static_cast<int16_t>(type);
    col.width = static_cast<int16_t>(std::clamp(length, -1, static_cast<int>(INT16_MAX)));
    return doz_elem_size(col);
}

int xfer_scan_number(const char *text, size_t length, int type, void *out, bool *blank)
{
    const char *first = text, *last = text + length;
    auto blank_char = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (first < last && blank_char(*first))
        first++;
    while (last > first && blank_char(last[-1]))
        last--;
    *blank = first == last;
    if (*blank)
        return XFER_CAUSE_NONE;
    // [sign] digits [. digits] [E [sign] digits] for a real, [sign] digits
    // for a whole number: no blank, letter or second point anywhere.
    const bool real = type == DOZ_T_REAL || type == DOZ_T_SREAL;
    const char *p = first;
    if (*p == '+' || *p == '-')
        p++;
    size_t digits = 0;
    bool nonzero = false;
    auto run = [&] {
        for (; p < last && *p >= '0' && *p <= '9'; p++, digits++)
            nonzero = nonzero || *p != '0';
    };
    run();
    if (real && p < last && *p == '.') {
        p++;
        run();
    }
    if (digits == 0)
        return XFER_CAUSE_BAD_VALUE;
    if (real && p < last && (*p == 'E' || *p == 'e')) {
        p++;
        if (p < last && (*p == '+' || *p == '-'))
            p++;
        const char *exponent = p;
        while (p < last && *p >= '0' && *p <= '9')
            p++;
        if (p == exponent)
            return XFER_CAUSE_BAD_VALUE;
    }
    if (p != last)
        return XFER_CAUSE_BAD_VALUE;
    if (*first == '+')
        first++;
    if (!real) {
        int64_t v = 0;
        const auto got = std::from_chars(first, last, v);
        if (got.ec != std::errc() || got.ptr != last)
            return XFER_CAUSE_RANGE;
        const int64_t lo = type == DOZ_T_LONG ? INT32_MIN : type == DOZ_T_SHORT ? INT16_MIN : 0;
        const int64_t hi = type == DOZ_T_LONG ? INT32_MAX : type == DOZ_T_SHORT ? INT16_MAX : UINT8_MAX;
        if (v < lo || v > hi)
            return XFER_CAUSE_RANGE;
        if (type == DOZ_T_LONG) {
            const int32_t l = static_cast<int32_t>(v);
            memcpy(out, &l, sizeof l);
        } else if (type == DOZ_T_SHORT) {
            const int16_t h = static_cast<int16_t>(v);
            memcpy(out, &h, sizeof h);
        } else {
            const uint8_t t = static_cast<uint8_t>(v);
            memcpy(out, &t, sizeof t);
        }
        return XFER_CAUSE_NONE;
    }
    // A real holds zero and the normal values of its type: a number that
    // would round to infinity, to a subnormal or to zero is past its ends.
    auto scan = [&](auto v) {
        const auto got = std::from_chars(first, last, v);
        if (got.ec != std::errc() || got.ptr != last || !std::isfinite(v) || (v != 0 && !std::isnormal(v)) ||
            (v == 0 && nonzero))
            return XFER_CAUSE_RANGE;
        memcpy(out, &v, sizeof v);
        return XFER_CAUSE_NONE;
    };
    return type == DOZ_T_REAL ? scan(0.0) : scan(0.0f);
}

void xfer_skip_row(XferReader &r)
{
    const int term = term_char(r);
    if (term >= 0)
        while (next_in_row(r, term) >= 0) {
        }
}

int xfer_read_field(XferReader &r, int type, int length)
{
    r.text_len = 0;
    r.text[0] = 0;
    r.got_any = false;
    r.quoted = false;
    r.refused = false;
    r.cause = XFER_CAUSE_NONE;
    r.overflow = false;
    if (!r.in || r.eof_input)
        return XFER_FIELD_NONE;
    switch (r.request->format) {
    case XFER_FIXED: return read_fixed(r, type, length);
    case XFER_BINARY: return read_binary(r, type, length);
    default: return read_delimited(r, type);
    }
}
