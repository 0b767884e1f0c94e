// Errors, tokens, reserved words and macro expansion.

#include "dozeng_int.h"
#include "dozeng_msgs.h"

#include <algorithm>
#include <cstring>
#include <cctype>
#include <set>

namespace doz {

// Both helpers throw instead of returning, which is what lets callers mark them [[noreturn]]. The
// detail is copied into the Error's own std::string, so the view it came from need not outlive the
// throw.
void fail(int code, std::string_view detail) { throw Error{QUERY_CODE, code, std::string(detail)}; }
// Same as fail but in the database slot. error_text looks codes up by slot and number together, so
// database code 7 finds the DZE_DB_END text rather than the E_STOPPED text that query code 7 has.
void fail_db(int code, std::string_view detail) { throw Error{DATABASE_CODE, code, std::string(detail)}; }

namespace {

// Entries are keyed by slot and code together because numbers repeat across slots: 7, for
// instance, appears as a query, a database and a filer code.
struct CodeText {
    Slot slot;
    int code;
    const VxMsg<> *msg;
};

// Order does not matter for lookup. A slot and code pair missing from this table makes error_text
// return only the sanitised detail, or an empty text when there is no detail.
const CodeText code_texts[] = {
    {QUERY_CODE, E_STOPPED, &DZE_STOPPED},
    {QUERY_CODE, E_TOO_LONG, &DZE_TOO_LONG},
    {QUERY_CODE, E_SYNTAX, &DZE_SYNTAX},
    {QUERY_CODE, E_EARLY_END, &DZE_EARLY_END},
    {QUERY_CODE, E_OPEN_QUOTE, &DZE_OPEN_QUOTE},
    {QUERY_CODE, E_BAD_CHARACTER, &DZE_BAD_CHARACTER},
    {QUERY_CODE, E_BAD_NUMBER, &DZE_BAD_NUMBER},
    {QUERY_CODE, E_BAD_TIME, &DZE_BAD_TIME},
    {QUERY_CODE, E_LONG_NAME, &DZE_LONG_NAME},
    {QUERY_CODE, E_MACRO_LOOP, &DZE_MACRO_LOOP},
    {QUERY_CODE, E_MACRO_ARGS, &DZE_MACRO_ARGS},
    {QUERY_CODE, E_NO_MACRO, &DZE_NO_MACRO},
    {QUERY_CODE, E_BAD_MACRO_NAME, &DZE_BAD_MACRO_NAME},
    {QUERY_CODE, E_EMPTY, &DZE_EMPTY},
    {QUERY_CODE, E_TOO_DEEP, &DZE_TOO_DEEP},
    {QUERY_CODE, E_TYPES, &DZE_TYPES},
    {QUERY_CODE, E_DIVIDE, &DZE_DIVIDE},
    {QUERY_CODE, E_OVERFLOW, &DZE_OVERFLOW},
    {QUERY_CODE, E_ARGUMENT, &DZE_ARGUMENT},
    {QUERY_CODE, E_ARRAY_LENGTHS, &DZE_ARRAY_LENGTHS},
    {QUERY_CODE, E_NOT_ARRAY, &DZE_NOT_ARRAY},
    {QUERY_CODE, E_NO_ARRAYS, &DZE_NO_ARRAYS},
    {QUERY_CODE, E_DIMENSIONS, &DZE_DIMENSIONS},
    {QUERY_CODE, E_BAD_DATE, &DZE_BAD_DATE},
    {QUERY_CODE, E_NO_SYSVAR, &DZE_NO_SYSVAR},
    {QUERY_CODE, E_SYSVAR_FIXED, &DZE_SYSVAR_FIXED},
    {QUERY_CODE, E_SYSVAR_HIDDEN, &DZE_SYSVAR_HIDDEN},
    {QUERY_CODE, E_SYSVAR_VALUE, &DZE_SYSVAR_VALUE},
    {QUERY_CODE, E_NO_VARIABLE, &DZE_NO_VARIABLE},
    {QUERY_CODE, E_RESERVED, &DZE_RESERVED},
    {QUERY_CODE, E_BAD_NAME, &DZE_BAD_NAME},
    {QUERY_CODE, E_NO_FUNCTION, &DZE_NO_FUNCTION},
    {QUERY_CODE, E_UNKNOWN_NAME, &DZE_UNKNOWN_NAME},
    {QUERY_CODE, E_NO_DATABASE, &DZE_NO_DATABASE},
    {DATABASE_CODE, 4, &DZE_DB_UNKNOWN_ITEM},
    {DATABASE_CODE, 7, &DZE_DB_END},
    {DATABASE_CODE, 8, &DZE_DB_START},
    {DATABASE_CODE, 9, &DZE_DB_NO_MATCH},
    {DATABASE_CODE, 21, &DZE_DB_NO_CURRENT},
    {DATABASE_CODE, 82, &DZE_DB_ITEM_EXISTS},
    {DATABASE_CODE, 107, &DZE_DB_UNKNOWN_SORT},
    {FILER_CODE, 25, &DZE_FILER_CONFIGURE},
    {DATABASE_CODE, 120, &DZE_DB_DB_EXISTS},
    {DATABASE_CODE, 121, &DZE_DB_NO_DATABASE_FILE},
    {DATABASE_CODE, 122, &DZE_DB_DB_IN_USE},
    {DATABASE_CODE, 123, &DZE_DB_DB_EXCLUSIVE},
    {DATABASE_CODE, 124, &DZE_DB_BAD_LOGIN},
    {DATABASE_CODE, 125, &DZE_DB_BAD_DB_NAME},
    {DATABASE_CODE, 126, &DZE_DB_BAD_LOCATION},
    {DATABASE_CODE, 127, &DZE_DB_NO_TABLE},
    {DATABASE_CODE, 128, &DZE_DB_TABLE_EXISTS},
    {DATABASE_CODE, 129, &DZE_DB_BAD_TABLE_NAME},
    {DATABASE_CODE, 131, &DZE_DB_BAD_ITEM},
    {DATABASE_CODE, 133, &DZE_DB_BAD_COLUMNS},
    {DATABASE_CODE, 134, &DZE_DB_BAD_VALUE},
    {DATABASE_CODE, 135, &DZE_DB_NULL_NOT_ALLOWED},
    {DATABASE_CODE, 136, &DZE_DB_DUPLICATE_KEY},
    {DATABASE_CODE, 137, &DZE_DB_TABLE_FULL},
    {DATABASE_CODE, 138, &DZE_DB_TABLE_IN_USE},
    {DATABASE_CODE, 139, &DZE_DB_SYSTEM_TABLE},
    {DATABASE_CODE, 140, &DZE_DB_NO_USER},
    {DATABASE_CODE, 141, &DZE_DB_USER_EXISTS},
    {DATABASE_CODE, 142, &DZE_DB_NO_ROW},
    {DATABASE_CODE, 144, &DZE_DB_NO_INDEX},
    {DATABASE_CODE, 146, &DZE_DB_BAD_SETTING},
    {DATABASE_CODE, 147, &DZE_DB_TRANSACTION},
    {DATABASE_CODE, 148, &DZE_DB_NOT_A_DATABASE},
    {DATABASE_CODE, 150, &DZE_DB_BUFFER_FULL},
    {DATABASE_CODE, 151, &DZE_DB_NOT_ALLOWED},
    {DATABASE_CODE, 152, &DZE_DB_BAD_INPUT},
    {DATABASE_CODE, 153, &DZE_DB_NO_BLOB},
    {DATABASE_CODE, 154, &DZE_DB_BLOB_REFUSED},
    {FILER_CODE, 1, &DZE_FILER_FAILURE},
    {FILER_CODE, 2, &DZE_FILER_FULL},
    {FILER_CODE, 3, &DZE_FILER_BUSY},
    {FILER_CODE, 4, &DZE_FILER_LOST},
    {FILER_CODE, 5, &DZE_FILER_DAMAGED},
    {FILER_CODE, 6, &DZE_FILER_CHANGED},
    {FILER_CODE, 7, &DZE_FILER_STALE},
    {FILER_CODE, 8, &DZE_FILER_LIST_BUSY},
};

}  // namespace

// Scans every entry without stopping early, so if a pair were listed twice the last match would
// win.
std::string error_text(nl_catd cd, Slot slot, int code, const std::string &detail)
{
    std::string text;
    for (const CodeText &c : code_texts)
        if (c.slot == slot && c.code == code)
            text = vx_msg(cd, *c.msg);
    // Any byte outside 32..126 becomes '?'. A tab becomes one '?', and each byte of a multibyte
    // UTF-8 character gets its own '?'.
    if (!detail.empty()) {
        // The detail is a piece of the statement: keep it printable.
        std::string d;
        for (char ch : detail)
            d += (static_cast<unsigned char>(ch) < 32 || static_cast<unsigned char>(ch) > 126) ? '?' : ch;
        // With no catalogue text the detail stands alone with no ": " prefix. For example, an
        // unlisted code with detail "X" gives just "X".
        text += text.empty() ? d : ": " + d;
    }
    // Truncation happens after the detail is appended and counts bytes, so a long detail can cut
    // the text at any point, even inside the catalogue text if that is long.
    if (text.size() > MAX_ERROR_TEXT)
        text.resize(MAX_ERROR_TEXT);
    return text;
}

// The unsigned char cast keeps toupper defined for bytes above 127. Only the letters the current C
// locale knows are changed.
std::string upper(std::string_view s)
{
    std::string u(s);
    for (char &c : u)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return u;
}

// Because '%' may start a name, system variables and macro parameters such as %0 lex as names.
// Digits, '#' and '_' may continue a name but never start one.
bool name_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '%'; }
bool name_char(char c)
{
    return isalnum(static_cast<unsigned char>(c)) || c == '%' || c == '#' || c == '_';
}

// The set holds upper-case words and compares exactly, so a caller must pass the word through
// upper() first. The static set is built once, on the first call.
bool is_reserved(std::string_view w)
{
    static const std::set<std::string, std::less<>> words = {
        // statements and clauses
        "PRINT", "DISPLAY", "SELECT", "COLLECT", "GROUP", "FROM", "WHERE", "JOIN", "SEQUENCE", "BY", "TO", "AS",
        "CREATE", "DROP", "DEFINE", "UNDEFINE", "SET", "VAR", "ITEM", "INDEX", "USER", "DATABASE", "COLUMN",
        "OPEN", "CLOSE", "EXCLUSIVE", "FORCED", "ON", "FETCH", "FIRST", "LAST", "NEXT", "PREVIOUS", "CURRENT",
        "WRITE", "UPDATE", "DELETE", "CLEAR", "RENAME", "ALIAS", "CONFIGURE", "FIXED", "EXTENSIBLE", "GRANT",
        "WITH", "USE", "UNUSE", "CLASS", "PRIMARY", "UNIQUE", "NOUPDATE", "ASC", "DESC", "NATIVE",
        // operators and literals
        "AND", "OR", "NOT", "NULL", "TRUE", "FALSE",
        // aggregate words
        "AVERAGE", "VARIANCE", "MAXIMUM", "MINIMUM", "COUNT", "TOTAL",
        // types
        "STRING", "LONG", "SHORT", "REAL", "DATE", "TIME", "COMPLEX", "BOOL", "CHAR", "SHORTREAL", "BYTE",
        "BLOB",
        // privilege levels, access, memory modes, file structures
        "NONE", "READ", "APPEND", "LOCK", "ADMIN", "OWNERSHIP", "DEFAULT", "DBA", "NOCACHED", "CACHED",
        "MEMORY", "SLOTTED", "CHAINED", "SIMPLE", "VARCHAINED"};
    // std::less<> lets count() take the string_view directly without building a std::string.
    return words.count(w) != 0;
}

// The result always ends with exactly one T_END token whose pos is the text's length. Cursor::peek
// relies on that last token when it looks past the end.
std::vector<Token> tokenize(std::string_view text)
{
    std::vector<Token> out;
    size_t i = 0, n = text.size();
    while (true) {
        // Only these four bytes count as white space. Any other control byte reaches the operator
        // branch and fails there as a bad character.
        while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
            i++;
        Token t;
        t.pos = i;
        if (i >= n) {
            out.push_back(t);
            return out;
        }
        char c = text[i];
        // A name is upper-cased as it is read: "abc_1" becomes NAME "ABC_1".
        if (name_start(c)) {
            size_t s = i;
            while (i < n && name_char(text[i]))
                i++;
            t.kind = T_NAME;
            t.text = upper(text.substr(s, i - s));
        } else if (c == '$' && i + 1 < n && name_char(text[i + 1])) {
            // A blob name such as $7.
            size_t s = i++;
            while (i < n && name_char(text[i]))
                i++;
            // The '$' stays in the token, so "$7" gives NAME "$7". A '$' not followed by a name
            // character falls to the operator branch and fails.
            t.kind = T_NAME;
            t.text = upper(text.substr(s, i - s));
        } else if (c == '@') {
            // '@' is a one-character name token, and expand_once treats it as a name as well, so
            // it can be looked up as a macro.
            t.kind = T_NAME;
            t.text = "@";
            i++;
        } else if (isdigit(static_cast<unsigned char>(c)) ||
                   (c == '.' && i + 1 < n && isdigit(static_cast<unsigned char>(text[i + 1])))) {
            // Reads digits, then an optional fraction, then an optional exponent. "12" is an
            // integer; ".5", "3." and "1.5e-3" are not.
            size_t s = i;
            bool integer = true;
            while (i < n && isdigit(static_cast<unsigned char>(text[i])))
                i++;
            if (i < n && text[i] == '.') {
                integer = false;
                i++;
                while (i < n && isdigit(static_cast<unsigned char>(text[i])))
                    i++;
            }
            // The exponent is taken only when a digit follows the optional sign. In "2E" the 'E'
            // is left unread and the check below rejects it.
            if (i < n && (text[i] == 'E' || text[i] == 'e')) {
                size_t e = i + 1;
                if (e < n && (text[e] == '+' || text[e] == '-'))
                    e++;
                if (e < n && isdigit(static_cast<unsigned char>(text[e]))) {
                    integer = false;
                    i = e;
                    while (i < n && isdigit(static_cast<unsigned char>(text[i])))
                        i++;
                }
            }
            // A number running straight into a name character or a second dot is rejected. "12AB"
            // reports "12A", and "1.2.3" reports "1.2."; the detail is at most 20 characters.
            if (i < n && (name_char(text[i]) || text[i] == '.'))
                fail(E_BAD_NUMBER, text.substr(s, std::min<size_t>(i + 1 - s, 20)));
            t.kind = T_NUMBER;
            t.integer = integer;
            t.text = std::string(text.substr(s, i - s));
        } else if (c == '\'' || c == '"') {
            // A doubled quote inside the text stands for one quote.
            i++;
            // Either quote character opens a string, only the same character closes it, and the
            // other quote is kept as plain text. 'it''s' gives the value it's.
            t.kind = T_STRING;
            while (true) {
                // Reaching the end of the text before the closing quote is an error.
                if (i >= n)
                    fail(E_OPEN_QUOTE);
                if (text[i] == c) {
                    if (i + 1 < n && text[i + 1] == c) {
                        t.text += c;
                        i += 2;
                        continue;
                    }
                    i++;
                    break;
                }
                t.text += text[i++];
            }
            // The length is measured after doubled quotes are folded, so each '' counts as one
            // character.
            if (t.text.size() > static_cast<size_t>(MAX_STRING))
                fail(E_OVERFLOW, "text longer than 4096 characters");
        } else {
            // Two-character operators are tried first so that "<=" is not read as "<" followed by
            // "=". At most one of them can match at a given position.
            static const char *const two[] = {"<>", "<=", ">="};
            t.kind = T_PUNCT;
            for (const char *p : two)
                if (text.substr(i, 2) == p)
                    t.text = p;
            if (t.text.empty()) {
                // strchr also finds the terminating NUL of its set, so an embedded zero byte must
                // be rejected explicitly.
                if (!strchr("()[],:+-*/=<>?.", c) || c == '\0')
                    fail(E_BAD_CHARACTER, std::string(1, c));
                t.text = std::string(1, c);
            }
            // Advances by 2 for the two-character operators and by 1 otherwise.
            i += t.text.size();
        }
        out.push_back(std::move(t));
    }
}

// ---- macros ----------------------------------------------------------------

namespace {

// One limit caps a single pass's output and the other caps the number of passes. Exceeding either
// is reported as E_MACRO_LOOP.
inline constexpr size_t MAX_EXPANDED = 65536;
inline constexpr int MAX_PASSES = 64;

// Skips a quoted text starting at i (a quote); returns the index after it.
size_t skip_quoted(std::string_view t, size_t i)
{
    // Uses the same quote-doubling rule as tokenize, so expansion and tokenizing agree on where a
    // quoted text ends.
    char q = t[i++];
    while (i < t.size()) {
        if (t[i] == q) {
            if (i + 1 < t.size() && t[i + 1] == q) {
                i += 2;
                continue;
            }
            return i + 1;
        }
        i++;
    }
    // For an unterminated quote this returns t.size(), so the rest of the text is copied as it
    // stands.
    return i;  // unterminated: the tokenizer reports it
}

// Decides whether a macro takes an argument list: the body must hold %0..%9 as a whole name
// outside quotes. "%10" and "%1A" are not parameters.
bool has_parameters(std::string_view body)
{
    for (size_t i = 0; i < body.size();) {
        char c = body[i];
        if (c == '\'' || c == '"') {
            i = skip_quoted(body, i);
        } else if (name_start(c)) {
            size_t s = i;
            while (i < body.size() && name_char(body[i]))
                i++;
            if (i - s == 2 && body[s] == '%' && isdigit(static_cast<unsigned char>(body[s + 1])))
                return true;
        } else {
            i++;
        }
    }
    return false;
}

std::string trim(std::string_view s)
{
    // Trims only blanks and tabs; a blank-only argument becomes empty.
    size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
    return a == std::string_view::npos ? std::string() : std::string(s.substr(a, b - a + 1));
}

// Quoted parts are copied unchanged, so '%0' inside quotes is never replaced. A parameter with no
// matching argument becomes empty: body "%0+%1" with args {"A"} gives "A+".
std::string substitute(std::string_view body, const std::vector<std::string> &args)
{
    std::string out;
    for (size_t i = 0; i < body.size();) {
        char c = body[i];
        if (c == '\'' || c == '"') {
            size_t e = skip_quoted(body, i);
            out.append(body.substr(i, e - i));
            i = e;
        } else if (name_start(c)) {
            size_t s = i;
            while (i < body.size() && name_char(body[i]))
                i++;
            if (i - s == 2 && body[s] == '%' && isdigit(static_cast<unsigned char>(body[s + 1]))) {
                size_t k = static_cast<size_t>(body[s + 1] - '0');
                if (k < args.size())
                    out += args[k];
            } else {
                out.append(body.substr(s, i - s));
            }
        } else {
            out += c;
            i++;
        }
    }
    return out;
}

// One pass over the text; true when something was replaced.
bool expand_once(std::string_view text, const MacroMap &macros, std::string &out)
{
    bool changed = false;
    out.clear();
    size_t i = 0, n = text.size();
    while (i < n) {
        char c = text[i];
        if (c == '\'' || c == '"') {
            size_t e = skip_quoted(text, i);
            out.append(text.substr(i, e - i));
            i = e;
            continue;
        }
        // A run starting with a digit is copied whole, letters and dots included, so "1E5" or
        // "2ABC" is never taken for a macro name.
        if (isdigit(static_cast<unsigned char>(c))) {
            // A number (with an exponent letter) is no name.
            while (i < n && (name_char(text[i]) || text[i] == '.'))
                out += text[i++];
            continue;
        }
        if (!name_start(c) && c != '@') {
            out += c;
            i++;
            continue;
        }
        size_t s = i;
        if (c == '@')
            i++;
        else
            while (i < n && name_char(text[i]))
                i++;
        // Lookup uses the upper-cased word, so a map key containing lower-case letters can never
        // match. Unmatched words are copied in their original case.
        std::string word = upper(text.substr(s, i - s));
        auto m = macros.find(word);
        if (m == macros.end()) {
            out.append(text.substr(s, i - s));
            continue;
        }
        // changed is set even when the body reproduces the word unchanged. For example, a macro X
        // with body "X" reports a change, and expand_macros then stops because the text is
        // identical.
        changed = true;
        size_t p = i;
        while (p < n && (text[p] == ' ' || text[p] == '\t'))
            p++;
        // The argument list is consumed only when the body has parameters; otherwise the
        // parenthesis stays after the body. A macro F with body "SIN" turns "F(1)" into "SIN(1)".
        if (p < n && text[p] == '(' && has_parameters(m->second)) {
            std::vector<std::string> args;
            // depth keeps commas inside nested parentheses from splitting arguments, and quoted
            // commas or parentheses are skipped. "M(F(1,2),3)" gives the arguments "F(1,2)" and
            // "3".
            size_t depth = 0, a = p + 1, q = p + 1;
            bool closed = false;
            while (q < n) {
                char d = text[q];
                if (d == '\'' || d == '"') {
                    q = skip_quoted(text, q);
                    continue;
                }
                if (d == '(')
                    depth++;
                else if (d == ')') {
                    if (depth == 0) {
                        args.push_back(trim(text.substr(a, q - a)));
                        closed = true;
                        break;
                    }
                    depth--;
                } else if (d == ',' && depth == 0) {
                    args.push_back(trim(text.substr(a, q - a)));
                    a = q + 1;
                }
                q++;
            }
            // A call with no closing parenthesis fails and names the macro.
            if (!closed)
                fail(E_MACRO_ARGS, word);
            out += substitute(m->second, args);
            // Resumes after the ')'. Any blanks between the name and '(' are dropped along with
            // the call.
            i = q + 1;
        } else {
            out += m->second;
        }
        // Checked after every replacement, so a body that keeps growing fails during the pass in
        // which the output passes 65536 bytes.
        if (out.size() > MAX_EXPANDED)
            fail(E_MACRO_LOOP, word);
    }
    return changed;
}

}  // namespace

// Expansion repeats whole passes until one replaces nothing or leaves the text unchanged. Macros A
// = "B" and B = "A" swap forever and fail after 64 passes, with no detail. An empty map returns
// the text untouched.
std::string expand_macros(std::string_view text, const MacroMap &macros)
{
    std::string cur(text), next;
    if (macros.empty())
        return cur;
    for (int pass = 0; pass < MAX_PASSES; pass++) {
        if (!expand_once(cur, macros, next) || next == cur)
            return next;
        cur.swap(next);
    }
    fail(E_MACRO_LOOP);
}

// ---- cursor ----------------------------------------------------------------

const Token &Cursor::peek(size_t ahead) const
{
    // The index is clamped to the last token, the T_END that tokenize appends, so looking ahead
    // past the end yields T_END. toks must not be empty.
    size_t i = std::min(at + ahead, toks.size() - 1);
    return toks[i];
}

bool Cursor::is_word(std::string_view w, size_t ahead) const
{
    const Token &t = peek(ahead);
    // Token names are already upper-cased, so w has to be given in upper case to match.
    return t.kind == T_NAME && t.text == w;
}

bool Cursor::is_punct(std::string_view p, size_t ahead) const
{
    const Token &t = peek(ahead);
    return t.kind == T_PUNCT && t.text == p;
}

// The cursor moves only on a match, so a caller can try several alternatives in turn at the same
// position.
bool Cursor::accept_word(std::string_view w)
{
    if (!is_word(w))
        return false;
    at++;
    return true;
}

bool Cursor::accept_punct(std::string_view p)
{
    if (!is_punct(p))
        return false;
    at++;
    return true;
}

// A mismatch becomes a syntax error that names the token at the cursor.
void Cursor::expect_word(std::string_view w)
{
    if (!accept_word(w))
        syntax();
}

void Cursor::expect_punct(std::string_view p)
{
    if (!accept_punct(p))
        syntax();
}

void Cursor::expect_end()
{
    if (!end())
        syntax();
}

// Accepts any name token, reserved words, "@" and blob names like "$7" included, and advances past
// it.
std::string Cursor::name()
{
    if (peek().kind != T_NAME)
        syntax();
    return toks[at++].text;
}

// At the end of input the error is E_EARLY_END with no detail. Otherwise a string token is shown
// in single quotes whatever quote it was written with, its doubled quotes are not restored
// ('it''s' shows as 'it's'), and the detail is cut to 40 characters.
void Cursor::syntax() const
{
    const Token &t = peek();
    if (t.kind == T_END)
        fail(E_EARLY_END);
    std::string shown = t.kind == T_STRING ? "'" + t.text + "'" : t.text;
    fail(E_SYNTAX, shown.substr(0, 40));
}

}  // namespace doz
