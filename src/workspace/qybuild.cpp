// Query building from the selected query objects.

#include "qybuild.h"

#include "dlmain.h"
#include "qychk.h"
#include "qymgr.h"
#include "qymsgs.h"
#include "wsdict.h"

#include "vxutil.h"

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// Advanced on every try, including names skipped because the dictionary already holds them, so one
// run never offers the same %NAME twice.
int namenum = 0;  // generated names count on for the program's life

// Indexed by a statistic's function code minus one. Codes 1 to 6 give the word placed before the
// statistic's text in a plain statement. Code 7 has no entry here; the mode scan reads it as
// collect mode.
const char *const doz_aggs[6] = {"AVERAGE", "VARIANCE", "MAXIMUM", "MINIMUM", "COUNT", "TOTAL"};
// The same codes in collect mode give a template whose "@" is replaced by the variable that
// collected the values. For example, code 3 on variable %NAME4 gives MAX(%NAME4).
const char *const doz_statfuns[6] = {"MEAN(@)", "VARC(@)", "MAX(@)", "MIN(@)", "LEN(@)", "SUMARR(@)"};

// Flushes after each write so every message appears at once.
void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

// A name for a result the user left unnamed.  The counter starts afresh in
// each run of the program while the items earlier runs' names made stay in
// the database, perhaps of another type: a name the dictionary already
// holds is passed over, so a made name never meets an item it would differ
// from (the interpreter refuses such a statement).
std::string generated_name()
{
    // Ends only when the dictionary has no item of that name, and each try uses up a number. If
    // %NAME0 and %NAME1 exist from an earlier run, the first call returns %NAME2 and leaves the
    // counter at 3.
    for (;;) {
        std::string name = "%NAME" + std::to_string(namenum++);
        if (!wsdict_find_item(name.c_str()))
            return name;
    }
}

// The caller must pick T to match o->kind; nothing here checks it.
template <class T>
const T *data(const QueryObject *o)
{
    return static_cast<const T *>(o->kind_data);
}

// The state the main builder shares with the two item builders. build_expression fills names,
// variables and emitted, and records the condition, sort and join. build_final_expression then
// reads names to refer to what the first statement made.
struct Build {
    const QyTarget *target;
    // collect and group are set by the mode scan, and at most one of them is true. assign is true
    // only for the display and program targets.
    bool collect = false, group = false, assign = false;
    // Set only by plain statistics met in the scan before it stops at a group or a collected
    // statistic.
    bool has_statistic = false;
    const QueryObject *group_object = nullptr;
    const QueryObject *condition = nullptr, *sort = nullptr, *join = nullptr;
    std::vector<QueryObject *> selected;  // oldest first
    // Keyed by the object, so the second statement can name the same generated name the first
    // statement gave.
    std::map<const QueryObject *, std::string> names;  // names made for objects in the first statement
    std::vector<std::string> variables;  // collect mode: the variables to create and drop
    // Each column's bare name is wrapped as "$NAME$ ", so a later column with the same bare name,
    // from another table, is found and gets its own AS name.
    std::string emitted;                 // "$NAME$ " of the columns named so far
};

// Uses the first assignment whose target is o. Returns null both when there is none and when its
// variable is missing or not a variable object; only the second case sets *bad.
const QueryObject *assigned_variable(const QueryObject *o, bool *bad)
{
    *bad = false;
    for (ObAssignment *a = wsdict_dictionary ? wsdict_dictionary->assignments : nullptr; a; a = a->next)
        if (a->assigned == o) {
            if (!a->variable || a->variable->kind != OB_VARIABLE) {
                *bad = true;
                return nullptr;
            }
            return a->variable;
        }
    return nullptr;
}

// Empty when no group is selected, so the column test against the key never matches.
std::string group_text(const Build &b) { return b.group_object ? data<ObGroupData>(b.group_object)->text : ""; }

// The first statement's items.
std::string build_expression(Build &b)
{
    std::string out;
    const std::string key = group_text(b);
    // Oldest first, so when several conditions, sorts or joins are selected, the newest one is the
    // one that stays recorded. Such objects are only recorded here and add no item.
    for (QueryObject *o : b.selected) {
        std::string item;
        switch (o->kind) {
        case OB_CONDITION: b.condition = o; continue;
        case OB_SORT: b.sort = o; continue;
        case OB_JOIN: b.join = o; continue;
        case OB_STATISTIC: {
            const ObStatisticData *s = data<ObStatisticData>(o);
            // Outside collect mode the aggregate word goes before the text. In collect mode the
            // bare text is gathered into a variable, and the statistic is applied in the second
            // statement.
            if (!b.collect && s->function >= 1 && s->function <= 6)
                item = std::string(doz_aggs[s->function - 1]) + " ";
            item += s->text;
            break;
        }
        case OB_EXPRESSION: item = data<ObExpressionData>(o)->text; break;
        case OB_VARIABLE: item = data<ObVariableData>(o)->name; break;
        case OB_COLUMN: {
            const ObColumnData *c = data<ObColumnData>(o);
            // The key is compared in both forms because the group text may name the column bare or
            // qualified.
            const std::string qualified = qualify_column_name(c->table, c->name);
            // The group key is the result's first column already.
            if (b.group && (key == c->name || key == qualified))
                continue;
            item = dl_qualify_column_names ? qualified : std::string(c->name);
            const std::string mark = std::string("$") + c->name + "$ ";
            // The first column with a bare name keeps it. A repeat, such as a second table's CODE,
            // gets "AS %NAMEn" so that the result has no two columns of one name.
            if (!b.collect && b.emitted.find(mark) != std::string::npos) {
                b.names[o] = generated_name();
                item += " AS " + b.names[o];
            }
            b.emitted += mark;
            break;
        }
        default: continue;
        }

        // In collect mode every item is stored into a fresh variable. These variables are created
        // before the statement and dropped after the final one.
        if (b.collect) {
            b.names[o] = generated_name();
            b.variables.push_back(b.names[o]);
            item += " AS " + b.names[o];
        } else {
            bool bad = false;
            // A bad assignment is reported, and the item is still emitted without an AS clause.
            const QueryObject *v = b.assign ? assigned_variable(o, &bad) : nullptr;
            if (bad)
                say(vx_msgf(obmain_ob_nlsfd, QY_ASSIGN_NON_VARIABLE));
            if (v) {
                item += std::string(" AS ") + data<ObVariableData>(v)->name;
            } else if (!bad && (o->kind == OB_EXPRESSION || o->kind == OB_STATISTIC)) {
                const char *name = o->kind == OB_EXPRESSION ? data<ObExpressionData>(o)->name
                                                            : data<ObStatisticData>(o)->name;
                if (!*name) {
                    b.names[o] = generated_name();
                    name = b.names[o].c_str();
                }
                item += std::string(" AS ") + name;
            }
        }
        // The trailing comma is turned into a space by items_end.
        out += item + ",";
    }
    return out;
}

// The second statement's items, naming what the first statement made.
std::string build_final_expression(Build &b)
{
    std::string out;
    for (QueryObject *o : b.selected) {
        std::string item;
        auto made = b.names.find(o);
        switch (o->kind) {
        case OB_EXPRESSION: {
            const char *name = data<ObExpressionData>(o)->name;
            // In collect mode the item is the variable made for the object. Otherwise it is the
            // object's own name, else the name the first statement made, else empty, which drops
            // the item.
            item = b.collect && made != b.names.end() ? made->second : *name ? name : made != b.names.end() ? made->second : "";
            // In collect mode the variable is renamed back to the user's name, for example "%NAME1
            // AS PROFIT".
            if (b.collect && *name)
                item += std::string(" AS ") + name;
            break;
        }
        case OB_STATISTIC: {
            auto *s = static_cast<ObStatisticData *>(o->kind_data);
            // Outside collect mode the first statement already applied the aggregate, so its
            // result is named as it was named there.
            if (!b.collect) {
                item = *s->name ? std::string(s->name) : made != b.names.end() ? made->second : "";
                break;
            }
            // Writes the template into the object's own statistic field, so the text stays in the
            // object after this build.
            if (s->function >= 1 && s->function <= 6)
                safe_strcpy(s->statistic, doz_statfuns[s->function - 1], sizeof s->statistic - 1);
            std::string tmpl = *s->statistic ? s->statistic : "@";
            const std::string var = made != b.names.end() ? made->second : "";
            // Every "@" is replaced. For example, "MEAN(@)" with %NAME2 gives "MEAN(%NAME2)", and
            // an empty template becomes "@", which gives the variable itself.
            for (size_t at; (at = tmpl.find('@')) != std::string::npos;)
                tmpl.replace(at, 1, var);
            // An unnamed statistic gets a new generated name here, one distinct from its variable.
            item = tmpl + " AS " + (*s->name ? std::string(s->name) : generated_name());
            break;
        }
        // A column renamed by the first statement is referred to by that name. In collect mode a
        // column without a made name is left out.
        case OB_COLUMN:
            if (made != b.names.end())
                item = made->second;
            else if (b.collect)
                continue;
            else
                item = data<ObColumnData>(o)->name;
            break;
        case OB_VARIABLE:
            if (b.collect && made != b.names.end())
                item = made->second;
            else
                item = data<ObVariableData>(o)->name;
            break;
        default: continue;  // conditions, sorts, joins, groups make no item
        }
        // An item with no name, such as an unnamed expression with no made name, is left out
        // rather than emitted as a bare comma.
        if (item.empty())
            continue;
        bool bad = false;
        const QueryObject *v = b.assign ? assigned_variable(o, &bad) : nullptr;
        if (v) {
            // The variable takes the value under its own name: the first
            // statement's variable in collect mode, else the column the
            // first statement named after the variable.
            const char *var = data<ObVariableData>(v)->name;
            // Any AS already on the item is cut off first. In collect mode "%NAME1 AS TOTAL" with
            // variable V becomes "%NAME1 AS V". Otherwise the item becomes "V AS V", because the
            // first statement named the column after the variable.
            size_t as = item.find(" AS ");
            if (as != std::string::npos)
                item.erase(as);
            if (!b.collect)
                item = var;
            item += std::string(" AS ") + var;
        }
        out += item + ",";
    }
    return out;
}

// The items' text with its last "," made " ".
std::string items_end(std::string items)
{
    // For example, "A,B," becomes "A,B ", so the next clause can follow directly.
    if (!items.empty() && items.back() == ',')
        items.back() = ' ';
    return items;
}

// A nonzero answer from the manager means go on. Any other answer makes the caller abandon the
// build, and nothing is returned.
bool confirmed(int message) { return qymgr_qconfirm(message) != 0; }

}  // namespace

const char *qybuild_aggregate_word(int function)
{
    // Codes outside 1 to 6, including the collect code 7, give null.
    return function >= 1 && function <= 6 ? doz_aggs[function - 1] : nullptr;
}

// Both outputs are cleared first, so every failure leaves null and 0. On success the caller owns
// the array and its strings and frees them with qy_free_query.
int qybuild_qy_build_query(char ***statements, int *count, const QyTarget *target)
{
    if (statements)
        *statements = nullptr;
    if (count)
        *count = 0;
    if (!statements || !count || !target || !wsdict_dictionary)
        return 0;
    if (!wsdict_dictionary->selected) {
        say(vx_msgf(obmain_ob_nlsfd, QY_NULL_SELECTION));
        return 0;
    }
    Build b;
    b.target = target;
    const int kind = target->kind;
    const bool shows = kind == QY_TARGET_DISPLAY || kind == QY_TARGET_PROGRAM;

    // 1. Assignments are made only for the display targets.
    b.assign = shows;
    // A target other than display or program ignores assignments, so any assignment that has a
    // target needs the user's consent first.
    if (!shows)
        for (ObAssignment *a = wsdict_dictionary->assignments; a; a = a->next)
            if (a->assigned) {
                if (!confirmed(9))
                    return 0;
                break;
            }

    // 2. The mode: the newest group or collected statistic decides.
    ObSelection *last = wsdict_dictionary->selected;
    // Selections are pushed at the head, so this scan runs newest first and stops at the newest
    // group or collected statistic. Plain statistics newer than that object set has_statistic.
    for (ObSelection *s = last; s; s = s->next) {
        const QueryObject *o = s->object;
        if (o->kind == OB_GROUP) {
            b.group = true;
            b.group_object = o;
            break;
        }
        if (o->kind == OB_STATISTIC) {
            if (data<ObStatisticData>(o)->function == 7) {
                b.collect = true;
                break;
            }
            b.has_statistic = true;
        }
    }
    // Walks to the tail and then back along prev to list the selection oldest first.
    while (last->next)
        last = last->next;
    for (ObSelection *s = last; s; s = s->prev)
        b.selected.push_back(s->object);

    // A group outranks collect, and collect outranks the display keyword. Any other target uses
    // SELECT.
    std::string com = b.group ? "GROUP " : b.collect ? "COLLECT " : shows ? "DISPLAY " : "SELECT ";

    // 3. The source.
    const WsNomination &n = wsdict_nomination;
    // When only the second slot counts references, it stands in as the single table.
    const char *first = n.first_count ? n.first : n.second_count ? n.second : nullptr;
    const bool two = n.first_count && n.second_count;
    std::string source;
    // A group statement starts "T BY key". Other statements start "FROM A, B ", which is appended
    // later in the order of clauses.
    if (two)
        source = b.group ? std::string(n.first) + " BY " : "FROM " + std::string(n.first) + ", " + n.second + " ";
    else if (first)
        source = b.group ? std::string(first) + " BY " : "FROM " + std::string(first) + " ";
    if (b.group)
        com += source + group_text(b) + " ";

    // 4. The items.
    const std::string items = build_expression(b);
    // With no items a plain statement gets "NULL " as its list. A group statement then has only
    // its key.
    if (!items.empty())
        com += items_end(items);
    else if (!b.group)
        com += "NULL ";

    // 5.-7. Questions and the source clause.
    if (!first && (b.join || b.sort || b.condition || b.group)) {
        // A join, sort, condition or group with no nominated table needs the user's consent.
        if (!confirmed(8))
            return 0;
    }
    if (b.group && two && !confirmed(10))
        return 0;
    if (b.sort && kind == QY_TARGET_TABLE && !confirmed(11))
        return 0;
    if (b.sort && b.has_statistic && !b.group && !confirmed(12))
        return 0;
    // With no table the statement reads the variables through FROMVAR. A group already placed its
    // source before the key.
    if (!first) {
        if (!b.group)
            com += "FROMVAR ";
    } else if (!b.group) {
        com += source;
    }
    // Two tables with no join selected need consent; otherwise the join text follows the FROM
    // clause.
    if (!b.group) {
        if (b.join)
            com += std::string("JOIN ") + data<ObJoinData>(b.join)->text + " ";
        else if (two && !confirmed(7))
            return 0;
    }

    // 8.-10.
    if (b.condition)
        com += std::string("WHERE ") + data<ObConditionData>(b.condition)->text + " ";
    // Only displayed, ungrouped statements with no statistic sort in place. Result targets are
    // sorted afterwards through SEQUENCE RSLT.
    if (!b.has_statistic && !b.group && shows && b.sort)
        com += std::string("SEQUENCE BY ") + data<ObSortData>(b.sort)->text + " ";
    // A plain select writes to its table here. Collect and group modes put the TO clause on their
    // final statement instead.
    if (!b.collect && !b.group && kind == QY_TARGET_TABLE)
        com += std::string("TO ") + target->table;

    // 11. The list in execution order.
    std::vector<std::string> list;
    // The settings switched on here are switched off at the end in reverse order, so they hold for
    // every statement in the list.
    const bool unique = kind == QY_TARGET_RESULT && target->unique;
    const bool overwrite = kind == QY_TARGET_TABLE && target->overwrite;
    if (unique)
        list.push_back("SET %UNIQUE TRUE");
    if (overwrite)
        list.push_back("SET %OVERWRITE TRUE");
    const std::string sort_text = b.sort ? data<ObSortData>(b.sort)->text : "";
    // Collect mode creates the variables, runs the first statement with display off, and turns
    // display back on. It then runs the final statement from the variables and drops them.
    if (b.collect) {
        for (const std::string &v : b.variables)
            list.push_back("CREATE VAR " + v);
        list.push_back("SET %DISPLAY FALSE");
        list.push_back(com);
        list.push_back("SET %DISPLAY TRUE");
        std::string fin = std::string(shows ? "DISPLAY " : "SELECT ") + items_end(build_final_expression(b)) + "FROMVAR ";
        if (kind == QY_TARGET_TABLE)
            fin += std::string("TO ") + target->table;
        list.push_back(fin);
        for (const std::string &v : b.variables)
            list.push_back("DROP VAR " + v);
    } else if (b.group) {
        const ObGroupData *g = data<ObGroupData>(b.group_object);
        // With the group's sequence switch and a table, the table is sequenced by the group key
        // before grouping. A SEQUENCE with no BY is run on it afterwards.
        if (g->sequence && first) {
            list.push_back(std::string("SEQUENCE ") + first + " BY " + g->text);
            list.push_back(com);
            list.push_back(std::string("SEQUENCE ") + first);
        } else {
            list.push_back(com);
        }
        if (b.sort)
            list.push_back("SEQUENCE RSLT BY " + sort_text);
        // A result target keeps RSLT. Other targets read the final items from RSLT and then drop
        // it.
        if (kind != QY_TARGET_RESULT) {
            std::string fin = std::string(kind == QY_TARGET_TABLE ? "SELECT " : "DISPLAY ") +
                              items_end(build_final_expression(b)) + "FROM RSLT ";
            if (kind == QY_TARGET_TABLE)
                fin += std::string("TO ") + target->table;
            list.push_back(fin);
            list.push_back("DROP RSLT");
        }
    } else {
        list.push_back(com);
        // A plain statement to a result target is sorted afterwards, unless a statistic was
        // selected.
        if (kind == QY_TARGET_RESULT && b.sort && !b.has_statistic)
            list.push_back("SEQUENCE RSLT BY " + sort_text);
    }
    if (overwrite)
        list.push_back("SET %OVERWRITE FALSE");
    if (unique)
        list.push_back("SET %UNIQUE FALSE");

    // A statement cut short would be another query: none is built.
    for (const std::string &s : list)
        if (s.size() >= static_cast<size_t>(QYCHK_MAX_STATEMENT)) {
            say(vx_msgf(obmain_ob_nlsfd, QY_TOO_LONG));
            return 0;
        }

    // This runs only after the length check, so a refusal has allocated nothing. Each statement is
    // copied with stralloc.
    char **out = static_cast<char **>(vx_malloc(static_cast<long>(sizeof(char *) * list.size()), 1));
    for (size_t i = 0; i < list.size(); i++)
        out[i] = stralloc(list[i].c_str());
    *statements = out;
    *count = static_cast<int>(list.size());
    return 1;
}

// A null array is ignored. count must be the count the build returned.
void qy_free_query(char **statements, int count)
{
    if (!statements)
        return;
    for (int i = 0; i < count; i++)
        vx_free(statements[i]);
    vx_free(statements);
}
