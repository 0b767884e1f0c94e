// The checks and boxes the object kinds share.

#include "obcheck.h"

#include "qychk.h"
#include "wsdict.h"
#include "wsmgr.h"

#include <cctype>
#include <cstring>
#include <vector>

namespace {

// The default table of interpreter checks; `obcheck_set_checks(nullptr)` copies it back into
// `checks`.
const ObChecks query_checks{qychk_qy_check_expression, qychk_qy_check_condition, qychk_qy_check_statistic,
                            qychk_qy_check_sort,       qychk_qy_check_group,     qychk_qy_check_join};
// Holds a copy of the installed table, so the caller's ObChecks need not outlive
// `obcheck_set_checks`.
ObChecks checks = query_checks;
// Null until a test installs one, and `obcheck_box_seen` does nothing while it stays null.
ObBoxObserver observer = nullptr;

}  // namespace

const ObChecks &obcheck_checks() { return checks; }
// Copies `*c` by value; a null pointer restores `query_checks`.
void obcheck_set_checks(const ObChecks *c) { checks = c ? *c : query_checks; }

void obcheck_set_box_observer(ObBoxObserver o) { observer = o; }
// Forwards to the observer only when one is set; `obcheck_error` calls this before showing its
// dialog.
void obcheck_box_seen(int box, int set, int number, const std::string &text)
{
    if (observer)
        observer(box, set, number, text);
}

// A null object or name, an empty name, or a name that no variable reference answers to all return
// before any unassignment, so earlier assignments stay.
void obcheck_assign_from_references(QueryObject *object, const char *name, size_t name_size, bool replace)
{
    if (!object || !name)
        return;
    // The name need not end in a NUL within `name_size`. For example, a 16-byte buffer holding
    // "DEPT" gives "DEPT", and a buffer filled to `name_size` gives exactly `name_size`
    // characters.
    const std::string wanted(name, strnlen(name, name_size));
    if (wanted.empty())
        return;
    QueryObject *variable = wsmgr_ws_enquire_var_reference(wanted.c_str());
    if (!variable)
        return;
    // Unassigning first leaves the object assigned to this variable alone.
    if (replace)
        wsdict_ws_unassign_object(object);
    wsdict_ws_assign_object(variable, object);
}

namespace {

// Works on a copy. The cast to unsigned char keeps `toupper` defined for bytes above 127.
std::string upper(std::string s)
{
    for (char &c : s)
        c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

// Compares exactly, so the caller must pass an upper-cased name.
bool is_word(const std::string &name)
{
    static const char *const words[] = {"AND", "OR", "NOT", "TRUE", "FALSE", "NULL", "ASC", "DESC", "NATIVE"};
    for (const char *w : words)
        if (name == w)
            return true;
    return false;
}

// `name` must already be upper case. The item alias is compared only when it is non-empty, so an
// empty alias never matches.
bool column_of(const DictRelation *r, const std::string &name)
{
    for (const DictColumn *c = r->columns; c; c = c->next)
        if (upper(c->name) == name || (c->item && c->item->alias[0] && upper(c->item->alias) == name))
            return true;
    return false;
}

// A qualified name searches only the first relation whose upper-cased name equals `table`. Its
// answer, even false, is final.
bool known(const std::string &table, const std::string &name)
{
    if (!table.empty()) {
        for (const DictRelation *r = wsdict_dictionary->relations; r; r = r->next)
            if (upper(r->name) == table)
                return column_of(r, name);
        return false;
    }
    // An unqualified name is tried against every relation's columns, then variables, expressions
    // and statistics. Objects without `kind_data` are skipped.
    for (const DictRelation *r = wsdict_dictionary->relations; r; r = r->next)
        if (column_of(r, name))
            return true;
    for (const QueryObject *v = wsdict_dictionary->variables; v; v = v->next)
        if (v->kind_data && upper(static_cast<const ObVariableData *>(v->kind_data)->name) == name)
            return true;
    // The result names (AS) of the canvas's expressions and statistics.
    for (const QueryObject *e = wsdict_dictionary->expressions; e; e = e->next)
        if (e->kind_data && upper(static_cast<const ObExpressionData *>(e->kind_data)->name) == name)
            return true;
    for (const QueryObject *st = wsdict_dictionary->statistics; st; st = st->next)
        if (st->kind_data && upper(static_cast<const ObStatisticData *>(st->kind_data)->name) == name)
            return true;
    return false;
}

// "%" starts the interpreter's own names. "#", "%" and "_" may follow inside a name.
bool name_start(char c) { return isalpha(static_cast<unsigned char>(c)) || c == '%'; }
bool name_char(char c) { return isalnum(static_cast<unsigned char>(c)) || c == '#' || c == '%' || c == '_'; }

}  // namespace

std::string obcheck_unknown_name(const char *text)
{
    // With no database or dictionary the answer is empty, which callers read as every name known.
    if (!text || !wsdict_db_open || !wsdict_dictionary)
        return "";
    const std::string t = text;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        // An unterminated quote runs to the end. `i` then passes `t.size()` and the loop ends, so
        // nothing after it is checked.
        if (c == '\'' || c == '"') {
            // A text: a doubled quote stands for one.
            for (i++; i < t.size(); i++)
                if (t[i] == c) {
                    if (i + 1 < t.size() && t[i + 1] == c)
                        i++;
                    else
                        break;
                }
            i++;
            continue;
        }
        // Dots count as name characters here, so "1.5E3" or "$B.X" is consumed whole and never
        // looked up.
        if (isdigit(static_cast<unsigned char>(c)) || c == '$' || c == '.') {
            // A number (with its exponent) or a blob name.
            for (i++; i < t.size() && (name_char(t[i]) || t[i] == '.'); i++) {
            }
            continue;
        }
        // Operators, spaces and brackets are passed one character at a time.
        if (!name_start(c)) {
            i++;
            continue;
        }
        size_t end = i;
        while (end < t.size() && name_char(t[end]))
            end++;
        std::string first = upper(t.substr(i, end - i)), second;
        // For "staff.deptno", first is "STAFF" and second is "DEPTNO". A dot not followed by a
        // name start leaves second empty.
        if (end + 1 < t.size() && t[end] == '.' && name_start(t[end + 1])) {
            size_t e2 = end + 1;
            while (e2 < t.size() && name_char(t[e2]))
                e2++;
            second = upper(t.substr(end + 1, e2 - end - 1));
            end = e2;
        }
        // Scanning resumes right after the name, so a call's arguments are still checked on later
        // turns.
        i = end;
        size_t next = end;
        while (next < t.size() && isspace(static_cast<unsigned char>(t[next])))
            next++;
        // Whitespace was skipped, so "SUM (X)" is also a call, and only its name is passed over.
        if (next < t.size() && t[next] == '(')
            continue;  // a call
        // In a qualified name only the column part may carry "%". For example, "FOO.BAR" with no
        // relation FOO is returned as "FOO.BAR".
        if (second.empty() ? (first[0] == '%' || is_word(first) || known("", first))
                           : (second[0] == '%' || known(first, second)))
            continue;
        return second.empty() ? first : first + "." + second;
    }
    return "";
}

// All three of display, window and gc must be set.
bool obcheck_can_draw() { return obmain_gri.display && obmain_gri.window && obmain_gri.gc; }

namespace {

// The canvas's tables (those with a table object), and which of them a
// query names first: the nominated first and second tables.
std::vector<const DictRelation *> canvas_tables()
{
    // Only relations with a table object, that is, tables on the canvas, in dictionary order.
    std::vector<const DictRelation *> out;
    if (wsdict_dictionary)
        for (const DictRelation *r = wsdict_dictionary->relations; r; r = r->next)
            if (r->table_object)
                out.push_back(r);
    return out;
}

// For NAME tokens `table` is empty unless the name was qualified, and `text` repeats `column`.
// OPERATOR and OTHER tokens use only `text`.
struct JoinToken {
    enum { NAME, OPERATOR, OTHER } kind;
    std::string table, column, text;
};

// The tokens of a join text: names (T.C split), relational operators, and
// everything else as one-character or quoted tokens.
std::vector<JoinToken> join_tokens(const std::string &t)
{
    std::vector<JoinToken> out;
    size_t i = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (isspace(static_cast<unsigned char>(c))) {
            i++;
        } else if (c == '\'' || c == '"') {
            size_t j = i + 1;
            for (; j < t.size(); j++)
                if (t[j] == c) {
                    if (j + 1 < t.size() && t[j + 1] == c)
                        j++;
                    else
                        break;
                }
            out.push_back({JoinToken::OTHER, "", "", t.substr(i, j + 1 - i)});
            i = j + 1;
        } else if (name_start(c)) {
            size_t e = i;
            while (e < t.size() && name_char(t[e]))
                e++;
            JoinToken tok{JoinToken::NAME, "", upper(t.substr(i, e - i)), ""};
            if (e + 1 < t.size() && t[e] == '.' && name_start(t[e + 1])) {
                size_t e2 = e + 1;
                while (e2 < t.size() && name_char(t[e2]))
                    e2++;
                tok.table = tok.column;
                tok.column = upper(t.substr(e + 1, e2 - e - 1));
                e = e2;
            }
            // Unqualified AND, OR and NOT become OTHER, so `is_comparison_edge` can treat them as
            // edges.
            if (tok.table.empty() && (tok.column == "AND" || tok.column == "OR" || tok.column == "NOT"))
                tok.kind = JoinToken::OTHER;
            tok.text = tok.column;
            out.push_back(tok);
            i = e;
        } else if (c == '=' || c == '<' || c == '>') {
            size_t e = i + 1;
            if (e < t.size() && (t[e] == '=' || t[e] == '>'))
                e++;
            out.push_back({JoinToken::OPERATOR, "", "", t.substr(i, e - i)});
            i = e;
        } else {
            // Digits, brackets, commas and arithmetic signs each become a one-character OTHER
            // token.
            out.push_back({JoinToken::OTHER, "", "", std::string(1, c)});
            i++;
        }
    }
    return out;
}

// The tables a column name may read from: its own qualifier; else, when
// the query's tables are nominated, the first of them with such a column
// (the interpreter takes the first); else every canvas table that has it.
std::vector<std::string> tables_of(const JoinToken &name, const std::vector<const DictRelation *> &tables)
{
    // The qualifier is returned as it stands, even when it names no canvas table.
    if (!name.table.empty())
        return {name.table};
    // The first nomination is tried before the second. An empty nomination is skipped, and the
    // first match ends the search.
    for (const char *nominated : {wsdict_nomination.first, wsdict_nomination.second})
        for (const DictRelation *r : tables)
            if (*nominated && upper(r->name) == upper(nominated) && column_of(r, name.column))
                return {upper(r->name)};
    // This list is empty when no canvas table has the column.
    std::vector<std::string> out;
    for (const DictRelation *r : tables)
        if (column_of(r, name.column))
            out.push_back(upper(r->name));
    return out;
}

bool is_comparison_edge(const std::vector<JoinToken> &tk, size_t i)
{
    // A name stands alone beside the operator when no arithmetic or call
    // joins it to more: at an end, or beside AND, OR, NOT or a bracket.
    if (i >= tk.size())
        return true;
    // An arithmetic sign such as "+" is OTHER but not an edge, so "A + B = C" is not taken as a
    // plain comparison.
    const JoinToken &t = tk[i];
    return t.kind == JoinToken::OTHER && (t.text == "AND" || t.text == "OR" || t.text == "NOT" || t.text == "(" ||
                                          t.text == ")" || t.text == ",");
}

}  // namespace

std::string obcheck_join_one_table(const char *text)
{
    if (!text || !wsdict_dictionary)
        return "";
    const std::vector<JoinToken> tk = join_tokens(text);
    const std::vector<const DictRelation *> tables = canvas_tables();
    // Slides a three-token window looking for NAME OPERATOR NAME. For example, "A.X = B.Y AND X =
    // X" is checked at "A.X = B.Y" and again at "X = X".
    for (size_t i = 0; i + 2 < tk.size(); i++) {
        const JoinToken &a = tk[i], &op = tk[i + 1], &b = tk[i + 2];
        if (a.kind != JoinToken::NAME || op.kind != JoinToken::OPERATOR || b.kind != JoinToken::NAME)
            continue;
        // The token before the left name (if any) and the token after the right name must both be
        // edges.
        if ((i > 0 && !is_comparison_edge(tk, i - 1)) || !is_comparison_edge(tk, i + 3))
            continue;
        if (a.column[0] == '%' || b.column[0] == '%')
            continue;
        // One name on both sides, unqualified, reads one table whichever it is.
        if (a.table.empty() && b.table.empty() && a.column == b.column) {
            // When no canvas table has the column, the column name itself is returned, so the
            // result is still non-empty.
            const std::vector<std::string> ta = tables_of(a, tables);
            return ta.empty() ? a.column : ta.front();
        }
        // Any table common to both sides' candidates wins. For example, with STAFF nominated first
        // and holding DEPTNO, "STAFF.DEPTNO = DEPTNO" gives STAFF on both sides and returns
        // "STAFF".
        for (const std::string &ta : tables_of(a, tables))
            for (const std::string &tb : tables_of(b, tables))
                if (ta == tb)
                    return ta;
    }
    return "";
}

// Counts only canvas tables, upper-cases the input, and matches item aliases as well as column
// names. A null column gives false.
bool obcheck_column_name_shared(const char *column)
{
    if (!column)
        return false;
    const std::string name = upper(column);
    int found = 0;
    for (const DictRelation *r : canvas_tables())
        if (column_of(r, name))
            found++;
    return found > 1;
}
