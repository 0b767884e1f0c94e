// The stand-in statement engine.  Statements (keywords in any case):
//
//   PRINT item, ...        one row; items: REVISION(), SYSUSER(), DBNAME(),
//                          'text', integer, real, TRUE, FALSE, NULL
//   TEST PRINT item, ...   the same (kept beside another engine's PRINT)
//   TEST ROWS n types      n generated rows of the listed column types
//   TEST STORE types       keeps the rows the client packed (Write mode)
//   TEST FETCH             hands the kept rows back
//   TEST HOLD              runs until stopped
//   TEST CONFIRM 'q'       asks; one long: the answer (also in status[5])
//   TEST ECHO a b 'text'   echoes; no rows
//   TEST GETRESP 'p' flag  asks for a response; one string(81)
//   TEST FORK 'command' f0 f1 f2 f3    asks the client to run a satellite
//   TEST READBLOB 'src' 'dst'   delivers a blob through the client
//   TEST WRITEBLOB 'dst'   fetches the blob of the first row the client
//                          packed (one blob column) into dst
//   CREATE VAR %name n     keeps an integer variable; PRINT %name shows it
//   TEST EXIT              ends the interpreter without an answer
//   TEST BADCODE           answers with a message code no client knows
//
// Column types: long short tiny real sreal complex date time bool char
// blob string(N), each optionally followed by [n] (fixed array) or [<=n]
// (variable array).  The generated values are documented in
// docs/interpreter-protocol.md; the tests compute them independently.
#include "tqlengine.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <strings.h>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

// Per-session state: a copy of the session; CREATE VAR variables as (uppercased "%NAME", value)
// pairs in creation order; and the rows of the last TEST STORE with their column descriptions,
// kept for TEST FETCH.
struct Mini {
    TqlSession session;
    std::vector<std::pair<std::string, int32_t>> vars;
    std::vector<DozColDesc> stored_cols;
    std::vector<unsigned char> stored;
    int stored_rows = 0;
};

// ---- a small tokenizer -----------------------------------------------------

struct Lexer {
    // Cursor into the NUL-terminated statement text. Each reader skips whitespace first and
    // advances p only on success, so a failed match leaves the position for the next alternative.
    const char *p;
    void skip()
    {
        while (*p && isspace(static_cast<unsigned char>(*p)))
            p++;
    }
    // Case-insensitive whole-word match. "ROWS" matches "rows 3" but not "ROWSX" or "ROWS_1",
    // because a following letter, digit or underscore rejects it.
    bool keyword(const char *kw)
    {
        skip();
        size_t n = strlen(kw);
        if (strncasecmp(p, kw, n) != 0)
            return false;
        char after = p[n];
        if (isalnum(static_cast<unsigned char>(after)) || after == '_')
            return false;
        p += n;
        return true;
    }
    bool punct(char c)
    {
        skip();
        if (*p != c)
            return false;
        p++;
        return true;
    }
    // Reads base 10 with strtol, so a leading sign is accepted. Fails with p unchanged when there
    // are no digits or the value is out of long range.
    bool integer(long &v)
    {
        skip();
        char *end;
        errno = 0;
        v = strtol(p, &end, 10);
        if (end == p || errno)
            return false;
        p = end;
        return true;
    }
    // 'text' with '' standing for one quote.
    bool quoted(std::string &out)
    {
        skip();
        if (*p != '\'')
            return false;
        out.clear();
        // If the closing quote is missing, it returns false and leaves p unchanged. For example,
        // 'it''s' yields it's.
        for (const char *q = p + 1; *q; q++) {
            if (*q == '\'') {
                if (q[1] == '\'') {
                    out += '\'';
                    q++;
                    continue;
                }
                p = q + 1;
                return true;
            }
            out += *q;
        }
        return false;
    }
    bool at_end()
    {
        skip();
        // Accepts the end of the text, or one semicolon followed only by whitespace. The semicolon
        // is consumed only inside the comma expression, so "x;" is not at the end at x.
        return *p == '\0' || (*p == ';' && (p++, skip(), *p == '\0'));
    }
};

// Builds a zeroed descriptor; snprintf cuts the name to fit d.name.
DozColDesc column(int16_t type, int16_t width, int16_t precision, int32_t count, const char *name)
{
    DozColDesc d{};
    d.type = type;
    d.width = width;
    d.precision = precision;
    d.count = count;
    snprintf(d.name, sizeof d.name, "%s", name);
    return d;
}

struct TypeInfo {
    const char *name;
    int16_t type, width, precision;
};
// Width and precision for each keyword, where -1 means no precision. string(N) is not listed here
// because its width comes from the statement.
const TypeInfo type_table[] = {
    {"long", DOZ_T_LONG, 11, -1},     {"short", DOZ_T_SHORT, 6, -1},  {"tiny", DOZ_T_TINY, 3, -1},
    {"real", DOZ_T_REAL, 14, 4},      {"sreal", DOZ_T_SREAL, 12, 4},  {"complex", DOZ_T_COMPLEX, 29, 4},
    {"date", DOZ_T_DATE, 8, -1},      {"time", DOZ_T_TIME, 8, -1},    {"bool", DOZ_T_BOOL, 3, -1},
    {"char", DOZ_T_CHAR, 1, -1},      {"blob", DOZ_T_BLOB, 24, -1},
};

// Parses a comma-separated type list and names the columns C1, C2, and so on. Count 0 is a scalar,
// "[n]" stores n and "[<=n]" stores -n. The whole list must finally be accepted by doz_layout,
// otherwise the caller reports a syntax error.
bool parse_types(Lexer &lx, std::vector<DozColDesc> &cols)
{
    do {
        DozColDesc d{};
        bool found = false;
        if (lx.keyword("string")) {
            long n;
            // N may be 0 up to DOZ_MAX_ELEMENTS and becomes the column width.
            if (!lx.punct('(') || !lx.integer(n) || n < 0 || n > DOZ_MAX_ELEMENTS || !lx.punct(')'))
                return false;
            d = column(DOZ_T_STRING, static_cast<int16_t>(n), -1, 0, "");
            found = true;
        }
        for (const TypeInfo &t : type_table)
            if (!found && lx.keyword(t.name)) {
                d = column(t.type, t.width, t.precision, 0, "");
                found = true;
            }
        if (!found)
            return false;
        if (lx.punct('[')) {
            // A '<' without '=' makes the integer read fail on the '=', so "[<3]" is rejected.
            bool var = lx.punct('<') && lx.punct('=');
            long n;
            if (!lx.integer(n) || n < 1 || n > DOZ_MAX_ELEMENTS || !lx.punct(']'))
                return false;
            d.count = static_cast<int32_t>(var ? -n : n);
        }
        snprintf(d.name, sizeof d.name, "C%d", static_cast<int>(cols.size()) + 1);
        cols.push_back(d);
    } while (lx.punct(','));
    DozLayout check;
    return doz_layout(cols, true, check);
}

// ---- generated values ------------------------------------------------------

inline void gen_element(const DozColDesc &d, int r, int c, int e, unsigned char *out)
{
    // v = r*100 + c*10 + e; for example, row 2, column 1, element 3 gives 213. As a DATE this is
    // year 1900+13, month 1+9, day 1+17, i.e. 1913-10-18. As a TIME it is 21:33:30.
    const long v = static_cast<long>(r) * 100 + c * 10 + e;
    switch (d.type) {
    case DOZ_T_LONG: {
        int32_t x = static_cast<int32_t>(v);
        memcpy(out, &x, 4);
        break;
    }
    case DOZ_T_SHORT: {
        int16_t x = static_cast<int16_t>(v % 30000);
        memcpy(out, &x, 2);
        break;
    }
    case DOZ_T_TINY: *out = static_cast<unsigned char>(v % 256); break;
    case DOZ_T_REAL: {
        double x = static_cast<double>(v) + 0.25;
        memcpy(out, &x, 8);
        break;
    }
    case DOZ_T_SREAL: {
        float x = static_cast<float>(v) + 0.5f;
        memcpy(out, &x, 4);
        break;
    }
    case DOZ_T_COMPLEX: {
        double x[2] = {static_cast<double>(v) + 0.25, -static_cast<double>(v) - 0.5};
        memcpy(out, x, 16);
        break;
    }
    case DOZ_T_DATE: {
        DozDate x{static_cast<int16_t>(1900 + v % 200), static_cast<int16_t>(1 + v % 12),
                  static_cast<int16_t>(1 + v % 28)};
        memcpy(out, &x, 6);
        break;
    }
    case DOZ_T_TIME: {
        DozTime x{static_cast<int16_t>(v % 24), static_cast<int16_t>(v % 60), static_cast<int16_t>(v / 7 % 60)};
        memcpy(out, &x, 6);
        break;
    }
    case DOZ_T_BOOL: *out = static_cast<unsigned char>(v % 2); break;
    case DOZ_T_CHAR: *out = static_cast<unsigned char>('A' + v % 26); break;
    case DOZ_T_BLOB: {
        // The descriptor has prefix 'B', id1 = row+1, id2 = column and size v; every other byte is
        // zero from value-initialisation.
        DozBlobDesc b{};
        b.prefix[0] = 'B';
        b.id1 = r + 1;
        b.id2 = c;
        b.size = static_cast<int32_t>(v);
        memcpy(out, &b, sizeof b);
        break;
    }
    default: break;
    }
}

// "r<row>c<column>" at `out` (room for 24 bytes), as snprintf's "r%dc%d"
// writes it; its length.
size_t put_decimal(char *out, long v)
{
    char digits[24];
    size_t n = 0;
    // The magnitude is computed unsigned, so LONG_MIN negates without overflow. Digits are
    // gathered least significant first and then reversed; -407 writes "-407" and returns 4. No
    // terminator is written.
    unsigned long u = v < 0 ? 0UL - static_cast<unsigned long>(v) : static_cast<unsigned long>(v);
    do {
        digits[n++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u);
    size_t k = 0;
    if (v < 0)
        out[k++] = '-';
    while (n)
        out[k++] = digits[--n];
    return k;
}

// For example, r=12, c=3 writes "r12c3" and returns 5, with no terminator.
size_t row_text(char *out, int r, int c)
{
    size_t k = 0;
    out[k++] = 'r';
    k += put_decimal(out + k, r);
    out[k++] = 'c';
    k += put_decimal(out + k, c);
    return k;
}

// The generated rows of TEST ROWS, laid straight into the buffer: row r,
// column c holds NULL when (r + c) % 5 == 4, a text column "r<r>c<c>"
// (cut to the column's length), anything else the elements of
// gen_element (a variable array (r + c) % (room + 1) of them).  Every
// byte of a row is written, padding zero.
struct RowMaker {
    std::vector<DozColDesc> cols;
    long total = 0;  // rows to make
    long next = 0;   // the next row's number

    // Lays rows next, next + 1, ... at `rows` one after the other, at most
    // `max`; how many (fewer than max only at the end).
    int make(unsigned char *rows, int max, const DozLayout &layout)
    {
        // Returns 0 when nothing is asked for, every row is already made, or the layout does not
        // have one field per column.
        if (max <= 0 || next >= total || layout.fields.size() != cols.size())
            return 0;
        // For example, total 10, next 8 and max 5 make 2 rows.
        const int k = static_cast<int>(std::min<long>(max, total - next));
        const size_t row_size = static_cast<size_t>(layout.row_size);
        // The whole block is zeroed first, so padding and NULL fields stay zero and put_field
        // writes only present data.
        memset(rows, 0, row_size * static_cast<size_t>(k));
        const int ncols = static_cast<int>(cols.size());
        for (int i = 0; i < k; i++) {
            unsigned char *row = rows + row_size * static_cast<size_t>(i);
            // next advances for each row, so the next call continues the numbering where this one
            // stopped.
            const int r = static_cast<int>(next++);
            for (int ci = 0; ci < ncols; ci++)
                put_field(row, layout.fields[static_cast<size_t>(ci)], cols[static_cast<size_t>(ci)], r, ci);
        }
        return k;
    }

    // One field of a zeroed row.
    static void put_field(unsigned char *row, const DozField &f, const DozColDesc &col, int r, int ci)
    {
        // For example, row 3, column 1 is NULL because (3+1) % 5 == 4.
        if ((r + ci) % 5 == 4)
            return;  // NULL: presence, count and value all zero
        if (f.presence >= 0)
            row[f.presence] = 1;
        unsigned char *v = row + f.value;
        if (f.type == DOZ_T_STRING) {
            char text[32];
            // The text is cut to elem_size-1 bytes, leaving a zero byte from the memset. With
            // elem_size 4, "r12c3" becomes "r12".
            const size_t len = std::min(row_text(text, r, ci), static_cast<size_t>(f.elem_size - 1));
            memcpy(v, text, len);
            if (f.count_at >= 0) {
                // A string counts as one element when the field has room, otherwise as zero.
                const int32_t one = f.room > 0 ? 1 : 0;
                memcpy(row + f.count_at, &one, 4);
            }
            return;
        }
        // A variable array gets (r+ci) % (room+1) elements, i.e. 0..room; room 3, r=5, ci=1 gives
        // 6 % 4 = 2. Fixed arrays and scalars fill the whole room.
        const int count = f.var ? std::clamp((r + ci) % (f.room + 1), 0, f.room) : f.room;
        if (f.count_at >= 0) {
            const int32_t c = count;
            memcpy(row + f.count_at, &c, 4);
        }
        // A LONG with exactly one element is written directly as r*100 + ci*10.
        if (col.type == DOZ_T_LONG && count == 1) {
            const int32_t x = static_cast<int32_t>(static_cast<long>(r) * 100 + ci * 10);
            memcpy(v, &x, 4);
            return;
        }
        // Elements are laid elem_size bytes apart from the field's value offset.
        for (int e = 0; e < count; e++)
            gen_element(col, r, ci, e, v + static_cast<size_t>(e) * f.elem_size);
    }
};

// ---- statements ------------------------------------------------------------

void set_error(TqlOutcome *out, int32_t code) { out->code[0] = code; }

// Sets a result of exactly one row. next_row fills it from values on the first call and returns
// false after that; done is shared, so copies of the callback agree. values and present are
// indexed by field position.
void one_row(TqlOutcome *out, std::vector<DozColDesc> cols, std::vector<std::vector<unsigned char>> values,
             std::vector<bool> present)
{
    out->has_result = true;
    out->result.columns = std::move(cols);
    auto done = std::make_shared<bool>(false);
    out->result.next_row = [done, values = std::move(values), present = std::move(present)](
                               unsigned char *row, const DozLayout &layout) {
        if (*done)
            return false;
        *done = true;
        for (size_t i = 0; i < layout.fields.size(); i++) {
            const DozField &f = layout.fields[i];
            // A string is passed as one element holding the whole text; other types pass room
            // elements.
            doz_put(row, f, values[i].data(), f.type == DOZ_T_STRING ? 1 : f.room, present[i]);
        }
        return true;
    };
}

template <class T>
std::vector<unsigned char> bytes_of(T v)
{
    // The raw bytes of v in host byte order.
    std::vector<unsigned char> b(sizeof v);
    memcpy(b.data(), &v, sizeof v);
    return b;
}

// Includes the terminating NUL, so "ab" gives 3 bytes.
std::vector<unsigned char> text_bytes(const std::string &s) { return {s.c_str(), s.c_str() + s.size() + 1}; }

// Each item adds one column, one value and one presence flag. Columns are named %NAME1, %NAME2,
// and so on by position; a variable uses its own name instead.
void run_print(Mini *m, Lexer &lx, TqlOutcome *out)
{
    std::vector<DozColDesc> cols;
    std::vector<std::vector<unsigned char>> values;
    std::vector<bool> present;
    do {
        std::string name = "%NAME" + std::to_string(cols.size() + 1), text;
        long iv;
        // fn is 1, 2 or 3 for REVISION, SYSUSER or DBNAME, and 0 for none of them.
        int fn = lx.keyword("REVISION") ? 1 : lx.keyword("SYSUSER") ? 2 : lx.keyword("DBNAME") ? 3 : 0;
        if (fn) {
            if (!lx.punct('(') || !lx.punct(')'))
                return set_error(out, TQL_E_SYNTAX);
            // DBNAME yields an empty string.
            std::string value = fn == 1 ? "3.10" : fn == 2 ? m->session.user : "";
            cols.push_back(column(DOZ_T_STRING, 30, -1, 0, name.c_str()));
            values.push_back(text_bytes(value));
            present.push_back(true);
        } else if (lx.punct('%')) {
            std::string var = "%";
            // The name must follow '%' directly with no whitespace. It is uppercased, so the
            // lookup matches CREATE VAR whatever the case.
            while (isalnum(static_cast<unsigned char>(*lx.p)) || *lx.p == '_')
                var += static_cast<char>(toupper(static_cast<unsigned char>(*lx.p++)));
            const int32_t *value = nullptr;
            for (auto &v : m->vars)
                if (v.first == var)
                    value = &v.second;
            if (!value)
                return set_error(out, TQL_E_ARGUMENT);
            cols.push_back(column(DOZ_T_LONG, 11, -1, 0, var.c_str()));
            values.push_back(bytes_of<int32_t>(*value));
            present.push_back(true);
        } else if (lx.quoted(text)) {
            if (text.size() > DOZ_MAX_ELEMENTS)
                return set_error(out, TQL_E_ARGUMENT);
            // The width is the text length, at least 1, so '' still gets a width-1 column.
            int16_t len = static_cast<int16_t>(std::max<size_t>(text.size(), 1));
            cols.push_back(column(DOZ_T_STRING, len, -1, 0, name.c_str()));
            values.push_back(text_bytes(text));
            present.push_back(true);
        } else if (int tf = lx.keyword("TRUE") ? 1 : lx.keyword("FALSE") ? 2 : 0) {
            bool t = tf == 1;
            cols.push_back(column(DOZ_T_BOOL, 3, -1, 0, name.c_str()));
            values.push_back({static_cast<unsigned char>(t ? 1 : 0)});
            present.push_back(true);
        } else if (lx.keyword("NULL")) {
            // NULL is typed LONG with a zero value and presence false.
            cols.push_back(column(DOZ_T_LONG, 11, -1, 0, name.c_str()));
            values.push_back(bytes_of<int32_t>(0));
            present.push_back(false);
        } else {
            lx.skip();
            char *end;
            const char *start = lx.p;
            errno = 0;
            // strtod finds the literal's extent. The item is an integer only if the span has no
            // '.', 'e' or 'E', strtol consumes exactly that span, and the value fits int32. So
            // "42" is LONG, while "4.5" and "3000000000" are REAL.
            double d = strtod(start, &end);
            if (end == start || errno)
                return set_error(out, TQL_E_SYNTAX);
            std::string lit(start, static_cast<size_t>(end - start));
            bool is_int = lit.find_first_of(".eE") == std::string::npos;
            // Rewinds so the integer read parses the same text again.
            lx.p = start;
            if (is_int && lx.integer(iv) && lx.p == end && iv >= INT32_MIN && iv <= INT32_MAX) {
                cols.push_back(column(DOZ_T_LONG, 11, -1, 0, name.c_str()));
                values.push_back(bytes_of<int32_t>(static_cast<int32_t>(iv)));
            } else {
                // The REAL path resumes after strtod's span.
                lx.p = end;
                cols.push_back(column(DOZ_T_REAL, 14, 4, 0, name.c_str()));
                values.push_back(bytes_of<double>(d));
            }
            present.push_back(true);
        }
    } while (lx.punct(','));
    // Trailing text other than one semicolon is a syntax error, and the columns built so far are
    // discarded.
    if (!lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    one_row(out, std::move(cols), std::move(values), std::move(present));
}

// A stop is seen only when the host and its callback both exist.
bool stopped(TqlHost *host) { return host && host->stop_requested && host->stop_requested(host->self); }

void test_print(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    run_print(m, lx, out);
}

// Rows are generated lazily by one RowMaker shared by both callbacks, so mixing next_row and
// next_rows continues one sequence. The result is set even in noeval mode.
void test_rows(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    long n;
    std::vector<DozColDesc> cols;
    if (!lx.integer(n) || n < 0 || !parse_types(lx, cols) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    out->has_result = true;
    out->result.columns = cols;
    auto maker = std::make_shared<RowMaker>();
    maker->cols = std::move(cols);
    maker->total = n;
    out->result.next_row = [maker](unsigned char *row, const DozLayout &layout) {
        return maker->make(row, 1, layout) == 1;
    };
    out->result.next_rows = [maker](unsigned char *rows, int max, const DozLayout &layout) {
        return maker->make(rows, max, layout);
    };
    return;
}

// Takes the client's packed input and keeps exactly rows*row_size bytes of it, replacing any
// earlier stored set. out->rows reports the count.
void test_store(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::vector<DozColDesc> cols;
    if (!parse_types(lx, cols) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    if (noeval)
        return;
    size_t size = 0;
    int rows = 0;
    const unsigned char *in = host && host->input ? host->input(host->self, &size, &rows) : nullptr;
    if (!in)
        return set_error(out, TQL_E_NO_BUFFER);
    DozLayout layout;
    // Its result is not checked here; parse_types has already accepted these columns.
    doz_layout(cols, true, layout);
    // For example, 3 rows of a 20-byte layout need at least 60 input bytes.
    if (rows < 0 || static_cast<size_t>(rows) * static_cast<size_t>(layout.row_size) > size)
        return set_error(out, TQL_E_INPUT);
    m->stored_cols = cols;
    m->stored.assign(in, in + static_cast<size_t>(rows) * layout.row_size);
    m->stored_rows = rows;
    out->rows = rows;
    return;
}

// Replays the stored rows, converting field by field from the stored layout to the layout the
// client asks for. The rows are read from the Mini when each row is fetched.
void test_fetch(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    if (!lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    out->has_result = true;
    out->result.columns = m->stored_cols;
    DozLayout from;
    doz_layout(m->stored_cols, true, from);
    // The counter is shared, so copies of the callback advance together.
    auto next = std::make_shared<int>(0);
    out->result.next_row = [m, from, next](unsigned char *row, const DozLayout &layout) {
        if (*next >= m->stored_rows)
            return false;
        const unsigned char *src = m->stored.data() + static_cast<size_t>(*next) * from.row_size;
        for (size_t i = 0; i < layout.fields.size(); i++) {
            int count;
            bool present;
            const unsigned char *v = doz_get(src, from.fields[i], &count, &present);
            doz_put(row, layout.fields[i], v, from.fields[i].type == DOZ_T_STRING ? 1 : count, present);
        }
        (*next)++;
        return true;
    };
    return;
}

void test_hold(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    if (!lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    if (noeval)
        return;
    // Waits up to two minutes, polling the stop flag every 5 ms (5,000,000 ns).
    auto until = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!stopped(host) && std::chrono::steady_clock::now() < until) {
        struct timespec ts {0, 5000000};
        nanosleep(&ts, nullptr);
    }
    // Checked again, so a timeout without a stop ends without an error.
    if (stopped(host))
        set_error(out, TQL_E_STOPPED);
    return;
}

void test_confirm(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::string q;
    if (!lx.quoted(q) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    // The answer is 0 in noeval mode or when the host has no confirm callback.
    int answer = noeval || !host->confirm ? 0 : host->confirm(host->self, q.c_str());
    out->fifth = answer;  // seen by the client also when the query is then stopped
    one_row(out, {column(DOZ_T_LONG, 11, -1, 0, "ANSWER")}, {bytes_of<int32_t>(answer)}, {true});
    return;
}

void test_echo(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    long a, b;
    std::string text;
    if (!lx.integer(a) || !lx.integer(b) || !lx.quoted(text) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    if (!noeval && host->echo)
        host->echo(host->self, static_cast<int>(a), text.c_str(), static_cast<int>(b));
    return;
}

void test_getresp(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::string prompt;
    long flag;
    if (!lx.quoted(prompt) || !lx.integer(flag) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    // The response is empty in noeval mode or when there is no callback; the column is 81 wide.
    std::string resp = noeval || !host->get_response ? "" : host->get_response(host->self, prompt.c_str(),
                                                                                static_cast<int>(flag));
    one_row(out, {column(DOZ_T_STRING, 81, -1, 0, "RESPONSE")}, {text_bytes(resp)}, {true});
    return;
}

void test_fork(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::string command;
    long f[4];
    if (!lx.quoted(command))
        return set_error(out, TQL_E_SYNTAX);
    for (long &x : f)
        if (!lx.integer(x))
            return set_error(out, TQL_E_SYNTAX);
    // A command longer than 255 characters is rejected as a syntax error.
    if (!lx.at_end() || command.size() > 255)
        return set_error(out, TQL_E_SYNTAX);
    if (noeval)
        return;
    out->fork = true;
    out->fork_command = command;
    for (int i = 0; i < 4; i++)
        out->fork_flags[i] = static_cast<uint8_t>(f[i]);
    return;
}

void test_readblob(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::string src, dst;
    if (!lx.quoted(src) || !lx.quoted(dst) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    if (noeval)
        return;
    // The ident is the first 28 bytes of a descriptor with prefix "B", id1 1 and id2 2.
    DozBlobDesc b{};
    snprintf(b.prefix, sizeof b.prefix, "B");
    b.id1 = 1;
    b.id2 = 2;
    char ident[28];
    memcpy(ident, &b, sizeof ident);
    int err = 0;
    // The result is -1 when the host has no callback. The callback's error goes to fifth.
    int r = host->read_blob ? host->read_blob(host->self, ident, src.c_str(), dst.c_str(), &err) : -1;
    out->fifth = err;
    one_row(out, {column(DOZ_T_LONG, 11, -1, 0, "RESULT")}, {bytes_of<int32_t>(r)}, {true});
    return;
}

void test_writeblob(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    std::string dst;
    if (!lx.quoted(dst) || !lx.at_end())
        return set_error(out, TQL_E_SYNTAX);
    if (noeval)
        return;
    size_t size = 0;
    int rows = 0;
    const unsigned char *in = host->input ? host->input(host->self, &size, &rows) : nullptr;
    DozLayout layout;
    std::vector<DozColDesc> cols = {column(DOZ_T_BLOB, 24, -1, 0, "B")};
    doz_layout(cols, true, layout);
    // Needs at least one row of the single-blob layout.
    if (!in || size < static_cast<size_t>(layout.row_size))
        return set_error(out, TQL_E_INPUT);
    uint64_t spec;
    // spec is the 8 bytes at offset 16 within the first row's blob value.
    memcpy(&spec, in + layout.fields[0].value + 16, 8);
    int err = 0;
    int r = host->write_blob ? host->write_blob(host->self, dst.c_str(), spec, &err) : -1;
    out->fifth = err;
    one_row(out, {column(DOZ_T_LONG, 11, -1, 0, "RESULT")}, {bytes_of<int32_t>(r)}, {true});
    return;
}

void test_exit(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    // Exits only when evaluating; noeval leaves exit_now false.
    out->exit_now = !noeval;
    return;
}

void test_badcode(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    // In noeval mode the code stays 0.
    out->raw_code = noeval ? 0 : 101;
    return;
}

// The test statements, by their second word.
struct TestStatement {
    const char *keyword;
    void (*run)(Mini *, Lexer &, bool, TqlHost *, TqlOutcome *);
};
// Tried in order, each as a whole-word keyword.
const TestStatement test_statements[] = {
    {"PRINT", test_print},
    {"ROWS", test_rows},
    {"STORE", test_store},
    {"FETCH", test_fetch},
    {"HOLD", test_hold},
    {"CONFIRM", test_confirm},
    {"ECHO", test_echo},
    {"GETRESP", test_getresp},
    {"FORK", test_fork},
    {"READBLOB", test_readblob},
    {"WRITEBLOB", test_writeblob},
    {"EXIT", test_exit},
    {"BADCODE", test_badcode},
};

void run_test(Mini *m, Lexer &lx, bool noeval, TqlHost *host, TqlOutcome *out)
{
    for (const TestStatement &t : test_statements)
        if (lx.keyword(t.keyword))
            return t.run(m, lx, noeval, host, out);
    // An unknown or missing second word is a syntax error.
    set_error(out, TQL_E_SYNTAX);
}

void *mini_open(const TqlSession *session)
{
    Mini *m = new Mini;
    // The session is copied, so the Mini keeps its own session data.
    m->session = *session;
    return m;
}

void mini_run(void *engine, const char *text, uint32_t modes, TqlHost *host, TqlOutcome *out)
{
    Mini *m = static_cast<Mini *>(engine);
    Lexer lx{text};
    // In noeval mode statements are parsed and checked but side effects are skipped. PRINT, ROWS,
    // FETCH, CONFIRM and GETRESP still produce results.
    bool noeval = modes & DOZ_M_NOEVAL;
    if (lx.keyword("PRINT")) {
        run_print(m, lx, out);
    } else if (lx.keyword("CREATE")) {
        long value;
        std::string var = "%";
        if (!lx.keyword("VAR") || !lx.punct('%'))
            return set_error(out, TQL_E_SYNTAX);
        while (isalnum(static_cast<unsigned char>(*lx.p)) || *lx.p == '_')
            var += static_cast<char>(toupper(static_cast<unsigned char>(*lx.p++)));
        // The variable name needs at least one character after '%'.
        if (var.size() < 2 || !lx.integer(value) || !lx.at_end())
            return set_error(out, TQL_E_SYNTAX);
        if (noeval)
            return;
        // An existing name is updated in place, so each name appears only once.
        for (auto &v : m->vars)
            if (v.first == var) {
                v.second = static_cast<int32_t>(value);
                return;
            }
        m->vars.emplace_back(var, static_cast<int32_t>(value));
    }
    else if (lx.keyword("TEST")) {
        run_test(m, lx, noeval, host, out);
    } else {
        set_error(out, TQL_E_SYNTAX);
    }
}

int mini_dump(void *, int, FILE *)
{
    return 0;  // no databases: an empty list
}

// Returns 1 for every right.
int mini_authorise(void *, int) { return 1; }

void mini_close(void *engine) { delete static_cast<Mini *>(engine); }

const TqlEngine mini_engine = {"mini", mini_open, mini_run, mini_dump, mini_authorise, mini_close};

}  // namespace

const TqlEngine &tql_mini_engine() { return mini_engine; }
