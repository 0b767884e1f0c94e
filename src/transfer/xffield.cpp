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

// The input is read by this thread alone: no locking per character.
int next_char(FILE *in) { return getc_unlocked(in); }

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

// The row terminator was read: the row ends; after a CR of CR LF the next
// character is taken without being looked at.
void end_row(XferReader &r)
{
    r.eof_row = true;
    if (r.request->terminator == XFER_CRLF)
        (void)next_char(r.in);
}

bool numeric(int type)
{
    return type == DOZ_T_LONG || type == DOZ_T_SHORT || type == DOZ_T_REAL || type == DOZ_T_COMPLEX ||
           type == DOZ_T_SREAL || type == DOZ_T_TINY;
}

bool number_char(int c) { return isdigit(c) || c == '+' || c == '-' || c == '.' || c == 'E' || c == 'e'; }

bool white(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// A character that may begin a field of the type (others before it are
// skipped).
bool starts(int type, int c)
{
    if (numeric(type))
        return number_char(c);
    if (type == DOZ_T_DATE || type == DOZ_T_TIME)
        return isalnum(c) || c >= 128;
    return c > ' ' && c != 127;
}

// A character the field may hold; the first one it may not ends it.
bool admits(const XferReader &r, const Delimiters &delimiters, int type, int c, bool quoted)
{
    if (numeric(type))
        return number_char(c);
    if (type == DOZ_T_DATE || type == DOZ_T_TIME)
        return isalnum(c) || ispunct(c) || c >= 128;
    if (type == DOZ_T_STRING) {
        const bool delimited_field = delimiters.length > 0 && !r.last_item;
        const bool last_with_terminator = r.last_item && term_char(r) >= 0;
        if (quoted || delimited_field || last_with_terminator)
            return true;
    }
    return !white(c);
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

// The next character of the field, or -1 at the input's end or at the
// row's terminator (each noted on the reader).
int next_in_row(XferReader &r, int term)
{
    const int c = next_char(r.in);
    if (c == EOF) {
        r.eof_input = true;
        return -1;
    }
    if (term >= 0 && c == term) {
        end_row(r);
        return -1;
    }
    return c;
}

// The rest of the row after its last field, up to its terminator: a
// delimiter there begins a field the table has no column for.
void skip_rest_of_row(XferReader &r, const Delimiters &delimiters, int term)
{
    for (int c; (c = next_in_row(r, term)) >= 0;)
        if (delimiters.has(c))
            refuse(r, XFER_CAUSE_EXTRA_FIELD);
}

int read_delimited(XferReader &r, int type)
{
    const int term = term_char(r);
    const Delimiters delimiters(r);
    const bool has_delimiter = delimiters.length > 0;
    const bool may_delimit = has_delimiter && !r.last_item;
    // A delimiter after the last field of a row, outside a text that takes
    // the rest of the row, is a field too many.
    const bool extra_field = has_delimiter && r.last_item && term >= 0;
    bool quoted = false;
    int c;
    // Before the field.
    for (;;) {
        c = next_char(r.in);
        if (c == EOF) {
            r.eof_input = true;
            return finish_text(r);
        }
        r.got_any = true;
        if (may_delimit && delimiters.has(c))
            return finish_text(r);
        if (term >= 0 && c == term) {
            end_row(r);
            return finish_text(r);
        }
        if (extra_field && type != DOZ_T_STRING && delimiters.has(c)) {
            refuse(r, XFER_CAUSE_EXTRA_FIELD);
            skip_rest_of_row(r, delimiters, term);
            return finish_text(r);
        }
        if (c == '"') {
            quoted = true;
            break;
        }
        if (starts(type, c)) {
            store(r, c);
            break;
        }
        // A number's field passes over blanks only.
        if (numeric(type) && !white(c))
            refuse(r, XFER_CAUSE_BAD_VALUE);
    }
    // Inside it.
    bool stopped = false;  // on a closing quote or a character the type refuses
    for (;;) {
        if ((c = next_in_row(r, term)) < 0)
            break;
        if (quoted) {
            if (c == '"') {
                int next = next_char(r.in);
                if (next == '"') {
                    store(r, '"');
                    continue;
                }
                if (next != EOF)
                    ungetc(next, r.in);
                stopped = true;
                break;
            }
        } else if (may_delimit && delimiters.has(c)) {
            break;
        } else if (extra_field && type != DOZ_T_STRING && delimiters.has(c)) {
            ungetc(c, r.in);
            stopped = true;
            break;
        }
        if (!admits(r, delimiters, type, c, quoted)) {
            if (numeric(type) && !white(c))
                refuse(r, XFER_CAUSE_BAD_VALUE);
            ungetc(c, r.in);
            stopped = true;
            break;
        }
        store(r, c);
    }
    // After a field that stopped early: the rest up to its delimiter, or up
    // to the row's end, is dropped, unless the next field follows at once.
    // A number's field may hold blanks after the number, nothing else: a
    // blank inside a number ("1 000") is no end of it.
    if (stopped && !((r.last_item && term < 0) || (!r.last_item && !has_delimiter))) {
        while ((c = next_in_row(r, term)) >= 0 && !(may_delimit && delimiters.has(c))) {
            if (extra_field && delimiters.has(c))
                refuse(r, XFER_CAUSE_EXTRA_FIELD);
            else if (numeric(type) && !white(c))
                refuse(r, XFER_CAUSE_BAD_VALUE);
        }
    }
    return finish_text(r);
}

int read_fixed(XferReader &r, int type, int length)
{
    const int term = term_char(r);
    // Every field takes at least one character, so that a row always moves on.
    const int width = type == DOZ_T_BLOB ? XFER_BLOB_WIDTH : std::max(length, 1);
    for (int i = 0; i < width; i++) {
        int c = next_char(r.in);
        if (c == EOF) {
            r.eof_input = true;
            break;
        }
        r.got_any = true;
        // A terminator inside a field ends the row early: the next row
        // stays where it is.
        if (term >= 0 && c == term) {
            end_row(r);
            break;
        }
        store(r, c);
    }
    if (r.last_item && !r.eof_row && !r.eof_input && term >= 0) {
        for (;;) {
            int c = next_char(r.in);
            if (c == EOF) {
                r.eof_input = true;
                break;
            }
            if (c == term) {
                end_row(r);
                break;
            }
        }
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

int xfer_read_field(XferReader &r, int type, int length)
{
    r.text_len = 0;
    r.text[0] = 0;
    r.got_any = false;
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
