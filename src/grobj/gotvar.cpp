// Text variables: expansion of bracketed expressions, their evaluation by
// the query interpreter, and the per-graph cache and named values.

#include "gotvar.h"

#include "dozrow.h"
#include "dozvalue.h"
#include "dsput.h"
#include "qymgr.h"
#include "vxdate.h"
#include "vxutil.h"

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <locale.h>
#include <string>
#include <vector>

namespace {

// One evaluated or named expression of one graph. Lookups match graph, key and expression
// together, so one expression can hold a plain entry (key 0) and a TD entry (key 1) side by side.
struct Entry {
    GoGraph *graph;
    std::string expression;  // trimmed, upper case
    std::string value;       // as the interpreter printed it, trimmed
    double number;
    int valid;               // the number is valid
    int key;                 // 1: obtained through TD
};

// store adds new entries at the front and updates existing ones in place. Only
// gotvar_go_clear_expression_cache removes them. find returns the first match; pointers into a
// std::list stay valid across later push_front calls.
std::list<Entry> cache;   // newest first
// Filled only by gotvar_go_set_name_value and never cleared here, so a named value outlives every
// cache clear.
std::list<Entry> named;

// Set to 1 only while run's qymgr_qy_query is in progress. An evaluation entered in that time
// returns at once without a query and sets nested.
int waiting = 0;
// Reset at the start of each eval_text and gotvar_go_eval_real. gotvar_go_expand_text_vars ORs it
// over all of its expressions.
int nested = 0;
// The key the previous gotvar_go_eval_real stored under (1 after a DATE or TIME result). The next
// call looks up the cache under this key, not under 0.
int last_key = 0;

// State of the running evaluation.
int cannot_query = 0;
// Set by number_handler when the result is not exactly one value of a convertible type. A set
// value makes gotvar_go_eval_real return 0 and store nothing.
int wrong_type = 0;
int date_time = 0;  // 0, or the column type DATE or TIME of the value
double number = 0;
std::string value_text;
// Keeps the text of the first buffer. During the TD query of a date this holds the date as first
// printed, not the seconds.
bool have_text = false;

// Strips spaces only (not tabs) from both ends, then passes the result through caps. A null or
// all-blank text gives "".
std::string normalised(const char *text)
{
    std::string t(text ? text : "");
    const size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos)
        return "";
    t = t.substr(b, t.find_last_not_of(' ') - b + 1);
    // One byte more than the text, for the terminator caps writes.
    std::vector<char> up(t.size() + 1);
    caps(up.data(), t.c_str());
    return up.data();
}

// Strips spaces, tabs and newlines, unlike normalised, which strips spaces only.
std::string trimmed(const char *text)
{
    std::string t(text ? text : "");
    const size_t b = t.find_first_not_of(" \t\n");
    if (b == std::string::npos)
        return "";
    return t.substr(b, t.find_last_not_of(" \t\n") - b + 1);
}

// Succeeds only when the whole text is a number, trailing blanks allowed: "3.5 " passes, while
// "3.5x" and "" fail (end equals the start). The C numeric locale makes '.' the decimal point
// whatever the user's locale. The previous thread locale is restored before the C one is freed.
// *out is left untouched on failure.
bool parse_real(const std::string &text, double *out)
{
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    locale_t previous = c ? uselocale(c) : nullptr;
    char *end = nullptr;
    const double v = strtod(text.c_str(), &end);
    const bool ok = end && end != text.c_str() && trimmed(end).empty();
    if (c) {
        uselocale(previous);
        freelocale(c);
    }
    if (ok)
        *out = v;
    return ok;
}

Entry *find(std::list<Entry> &list, GoGraph *graph, const std::string &expression, int key)
{
    for (Entry &e : list)
        if (e.graph == graph && e.key == key && e.expression == expression)
            return &e;
    return nullptr;
}

// Codes -100 and -104 set cannot_query and return 0; every other code returns 1. eval_text then
// shows the expression's own text instead of a value.
int error_filter(int code, int, int)
{
    if (code == -100 || code == -104) {
        cannot_query = 1;
        return 0;
    }
    return 1;
}

// The first value of the first column of a result buffer, with its
// descriptor; null when the buffer holds none.
const void *first_value(int rows, DozReader &buffer, DozColDesc *desc, int *count)
{
    *count = 0;
    // No rows or no buffer handle gives null, with count 0 and *desc untouched.
    if (rows <= 0 || !buffer.buffhandle)
        return nullptr;
    int had_table = 0;
    if (empty_buffer(buffer) || prepare_buffer(buffer, &had_table) != 0 || tinfo_table(buffer).empty())
        return nullptr;
    *desc = tinfo_table(buffer)[0];
    // *desc has already been filled here, so a caller can tell this case apart by the descriptor's
    // type.
    if (desc->type == DOZ_T_END)
        return nullptr;
    return extract(buffer, *desc, count);
}

// A REAL or SREAL column with no precision is printed with "%.10g" (0.1 gives "0.1"). Every other
// value goes through dsprint_ds_sprint with the column width (at least 1, or 24 for blobs) and a
// precision only for real types, and the result is trimmed.
std::string printed(const void *value, const DozColDesc &d)
{
    // In the column's own width and decimals, as the interpreter would show it.
    const bool real = d.type == DOZ_T_REAL || d.type == DOZ_T_SREAL || d.type == DOZ_T_COMPLEX;
    const int precision = real ? d.precision : -1;
    const int width = d.type == DOZ_T_BLOB ? 24 : std::max<int>(d.width, 1);
    if ((d.type == DOZ_T_REAL || d.type == DOZ_T_SREAL) && precision < 0) {
        // No decimals given: the shortest text of the number.
        double x;
        if (d.type == DOZ_T_REAL) {
            // memcpy reads the value without assuming it is aligned in the buffer.
            memcpy(&x, value, 8);
        } else {
            float f;
            memcpy(&f, value, 4);
            x = f;
        }
        char text[64];
        snprintf(text, sizeof text, "%.10g", x);
        return text;
    }
    return trimmed(dsprint_ds_sprint(value, width, precision, d.type));
}

// Reacts only to end-of-buffer events. The first buffer with rows and a first column not of type
// DOZ_T_END sets value_text (empty when nothing was extracted). have_text makes later buffers
// leave it alone.
void text_handler(int event, int rows, int, DozReader &buffer)
{
    if (event != QY_EVENT_EOB || have_text)
        return;
    DozColDesc d{};
    int count = 0;
    const void *v = first_value(rows, buffer, &d, &count);
    if (d.type != DOZ_T_END && rows > 0) {
        value_text = v ? printed(v, d) : "";
        have_text = true;
    }
}

// Needs exactly one value. Strings are parsed, and integers and reals are widened to double. DATE
// and TIME only record their type in date_time, leaving number 0, so gotvar_go_eval_real runs the
// TD query next.
void number_handler(int event, int rows, int, DozReader &buffer)
{
    if (event != QY_EVENT_EOB)
        return;
    DozColDesc d{};
    int count = 0;
    const void *v = first_value(rows, buffer, &d, &count);
    if (!v || count != 1) {
        wrong_type = 1;
        return;
    }
    switch (d.type) {
    case DOZ_T_STRING:
        if (!parse_real(static_cast<const char *>(v), &number))
            wrong_type = 1;
        break;
    case DOZ_T_LONG: {
        int32_t l;
        memcpy(&l, v, 4);
        number = l;
        break;
    }
    case DOZ_T_SHORT: {
        int16_t s;
        memcpy(&s, v, 2);
        number = s;
        break;
    }
    case DOZ_T_REAL: memcpy(&number, v, 8); break;
    case DOZ_T_SREAL: {
        float f;
        memcpy(&f, v, 4);
        number = f;
        break;
    }
    // TINY is read as an unsigned byte, giving 0 to 255.
    case DOZ_T_TINY: number = *static_cast<const unsigned char *>(v); break;
    case DOZ_T_DATE:
    case DOZ_T_TIME: date_time = d.type; break;
    // Returns before printing, so an unsupported type sets no value_text.
    default: wrong_type = 1; return;
    }
    if (!have_text) {
        value_text = printed(v, d);
        have_text = true;
    }
}

// Runs "PRINT <expression>" (or the TD form) with the filter and handler.
bool run(const std::string &statement, QyHandler handler)
{
    // The filter and handler apply only to this query. Afterwards the filter is removed and the
    // override handler cleared, then any handler that was installed before is put back.
    qymgr_qy_set_error_filter(error_filter);
    QyHandler previous = qymgr_qy_set_override_handler(handler);
    waiting = 1;
    qymgr_qy_query(statement.c_str(), QY_NOWAIT, QY_FULL, QY_IGNORE);
    waiting = 0;
    const bool ok = qymgr_qy_ok() != 0;
    qymgr_qy_set_error_filter(nullptr);
    qymgr_qy_set_override_handler(nullptr);
    if (previous)
        qymgr_qy_set_override_handler(previous);
    return ok;
}

// Updates the entry of (graph, expression, key) in place, or adds it at the front of the cache.
void store(GoGraph *graph, const std::string &expression, int key, const std::string &text, double value,
           int valid)
{
    Entry *e = find(cache, graph, expression, key);
    if (!e) {
        cache.push_front(Entry{graph, expression, "", 0, 0, key});
        e = &cache.front();
    }
    e->value = text;
    e->number = value;
    e->valid = valid;
}

// The expression's value as text: 1 on success.
int eval_text(GoGraph *graph, const std::string &expression, std::string *out)
{
    // Checks the cache, then the named values, then whether a query is waiting, then the length
    // limit, and only then queries. Only key 0 is looked up, so entries stored after a TD
    // evaluation are never used here.
    nested = 0;
    if (Entry *e = find(cache, graph, expression, 0)) {
        *out = e->value;
        return 1;
    }
    if (Entry *e = find(named, graph, expression, 0)) {
        *out = e->value;
        return 1;
    }
    if (waiting) {
        // A redraw from inside another evaluation's wait: no query.
        nested = 1;
        *out = expression;
        return 1;
    }
    // An expression of more than GOTVAR_EXPRESSION characters fails with empty text and no query.
    if (expression.size() > static_cast<size_t>(GOTVAR_EXPRESSION)) {
        out->clear();
        return 0;
    }
    cannot_query = 0;
    value_text.clear();
    have_text = false;
    const bool ok = run("PRINT " + expression, text_handler);
    // A failed query yields empty text and caches nothing. A query hit by a filtered error still
    // counts as ok and caches the expression's own text.
    if (!ok)
        value_text.clear();
    else if (cannot_query)
        value_text = expression;
    *out = value_text;
    if (ok) {
        double v = 0;
        // The numeric validity is cached as well, so a later gotvar_go_eval_real can reuse an
        // entry like "12.5" stored under key 0.
        const bool valid = parse_real(value_text, &v);
        store(graph, expression, 0, value_text, v, valid ? 1 : 0);
    }
    return ok ? 1 : 0;
}

// Seconds since 1970 (UTC midnight) or since midnight, as TD gives them,
// in the point readers' terms: local midnight of that day, or that time of
// 29 February 1980.
double readers_time(double seconds, int type)
{
    const long long s = static_cast<long long>(seconds);
    if (type == DOZ_T_TIME) {
        // The double modulo brings negative values into 0..86399: -60 gives 86340, which is
        // 23:59:00.
        const long long d = ((s % 86400) + 86400) % 86400;
        return static_cast<double>(un_ctime(1980, 2, 29, static_cast<int>(d / 3600),
                                            static_cast<int>(d / 60 % 60), static_cast<int>(d % 60), 2));
    }
    const time_t t = static_cast<time_t>(s);
    struct tm u {};
    // A date takes its calendar day in UTC; un_ctime then builds that day at 0:00:00.
    gmtime_r(&t, &u);
    return static_cast<double>(un_ctime(u.tm_year + 1900, u.tm_mon + 1, u.tm_mday, 0, 0, 0, 2));
}

}  // namespace

int gotvar_go_last_was_nested() { return nested; }

int gotvar_go_expand_text_vars(GoGraph *graph, const char *text, char *out, const char **error_text)
{
    // Static, so *error_text stays valid after the return until a later failure overwrites it. It
    // holds the raw text of the last failing expression, not its normalised form.
    static std::string failed;
    if (error_text)
        *error_text = nullptr;
    const std::string in(text ? text : "");
    std::string result;
    int ok = 1;
    int any_nested = 0;
    bool expand = true;
    const size_t n = in.size();
    for (size_t i = 0; i < n; i++) {
        const char c = in[i];
        // A backslash with text after it is dropped and turns off expansion for the whole rest of
        // the text, since expand is never set back. A backslash at the very end is kept.
        if (c == '\\') {
            if (i + 1 < n) {
                expand = false;
                continue;
            }
            result += c;
            continue;
        }
        if (c != '[' || !expand) {
            result += c;
            continue;
        }
        // Brackets nest: in "a[x[1]]b" the inner ']' only lowers depth, so the expression is
        // "x[1]" after normalising.
        int depth = 1;
        size_t j = i + 1;
        for (; j < n; j++) {
            if (in[j] == '[')
                depth++;
            else if (in[j] == ']' && --depth == 0)
                break;
        }
        // With no matching ']', the rest of the text is copied as it stands and the scan ends.
        if (j >= n) {
            result += in.substr(i);
            break;
        }
        const std::string expression = normalised(in.substr(i + 1, j - i - 1).c_str());
        std::string value;
        // On failure the value (empty) is still appended and the scan goes on, so every expression
        // gets evaluated.
        if (!eval_text(graph, expression, &value)) {
            ok = 0;
            failed = in.substr(i + 1, j - i - 1);
            if (error_text)
                *error_text = failed.c_str();
        }
        // eval_text resets nested for each expression, so it is collected here and restored after
        // the loop.
        any_nested |= nested;
        result += value;
        i = j;
    }
    nested = any_nested;
    // Too long a result fills out with GOTVAR_EXPANDED asterisks and clears *error_text, even when
    // an expression also failed.
    if (result.size() > static_cast<size_t>(GOTVAR_EXPANDED)) {
        memset(out, '*', GOTVAR_EXPANDED);
        out[GOTVAR_EXPANDED] = '\0';
        if (error_text)
            *error_text = nullptr;
        return 0;
    }
    // Copies the terminator too; out must hold the result plus one byte.
    memcpy(out, result.c_str(), result.size() + 1);
    return ok;
}

int gotvar_go_eval_real(GoGraph *graph, const char *text, double *value)
{
    const std::string expression = normalised(text);
    nested = 0;
    // Only entries holding a valid number answer this lookup, so a cached text like "abc" still
    // leads to a query.
    if (Entry *e = find(cache, graph, expression, last_key); e && e->valid) {
        *value = e->number;
        return 1;
    }
    if (Entry *e = find(named, graph, expression, 0); e && e->valid) {
        *value = e->number;
        return 1;
    }
    if (waiting) {
        // Unlike eval_text, a nested call here fails rather than answering with the expression.
        nested = 1;
        return 0;
    }
    if (expression.empty() || expression.size() > static_cast<size_t>(GOTVAR_EXPRESSION))
        return 0;
    number = 0;
    date_time = 0;
    wrong_type = 0;
    cannot_query = 0;
    value_text.clear();
    have_text = false;
    bool ok = run("PRINT " + expression, number_handler);
    // The type is taken from the first query before the TD query runs number_handler again.
    const int type = date_time;
    if (ok && !cannot_query && !wrong_type && type) {
        // For a DATE or TIME result, TD gives seconds, which readers_time turns into the point
        // readers' time. For a LONG 7, no second query runs: number is 7, stored under key 0.
        ok = run("PRINT TD(" + expression + ")", number_handler);
        if (ok && !wrong_type)
            number = readers_time(number, type);
    }
    // Set even when the evaluation fails, so it steers the next call's cache lookup.
    last_key = type ? 1 : 0;
    if (!ok || cannot_query || wrong_type)
        return 0;
    store(graph, expression, last_key, value_text, number, 1);
    *value = number;
    return 1;
}

// The name is normalised and the value kept verbatim (null becomes ""). "2.5" stores valid 1 and
// number 2.5; "abc" stores valid 0 and number 0.
void gotvar_go_set_name_value(GoGraph *graph, const char *name, const char *value)
{
    const std::string key = normalised(name);
    Entry *e = find(named, graph, key, 0);
    if (!e) {
        named.push_front(Entry{graph, key, "", 0, 0, 0});
        e = &named.front();
    }
    e->value = value ? value : "";
    double v = 0;
    e->valid = parse_real(e->value, &v) ? 1 : 0;
    e->number = e->valid ? v : 0;
}

void gotvar_go_clear_expression_cache(GoGraph *graph)
{
    // A null graph clears every graph's entries.
    cache.remove_if([graph](const Entry &e) { return !graph || e.graph == graph; });
}
