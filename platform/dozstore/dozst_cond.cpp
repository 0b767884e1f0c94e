// Conditions on a data table's columns put into SQL, for SQLite to judge
// during a scan or a copy.

#include "dozst_access.h"

#include <algorithm>

namespace dozstore {

namespace {

bool stored_as_integer(int t)
{
    return t == doz::LONG || t == doz::SHORT || t == doz::BYTE;
}

}  // namespace

// The SQL of a condition over a data table's columns, with its
// parameters in order; false when a part of it cannot be judged here.
// Reals SQLite would not keep bit for bit are stored as bytes: unless the
// table is known to hold none, such rows pass every comparison of their
// column, for the reader to judge, and `exact` (when given) is cleared.
// Everything else is judged exactly as the query language does: whole numbers, dates and times by value (all
// stored as SQLite integers, of at most 32 bits, so a finite real
// constant compares with them as in the engine), texts byte by byte, a
// null never passing a comparison, and AND and OR with the same
// three-valued outcome.
bool condition_sql(const TableEntry &t, const Condition &c, int depth, std::string &sql,
                   std::vector<doz::Value> &params, bool *exact)
{
    if (depth > 64)
        return false;
    if (c.kind == Condition::AND || c.kind == Condition::OR) {
        if (c.kids.empty())
            return false;
        sql += "(";
        for (size_t i = 0; i < c.kids.size(); ++i) {
            if (i)
                sql += c.kind == Condition::AND ? " AND " : " OR ";
            if (!condition_sql(t, c.kids[i], depth + 1, sql, params, exact))
                return false;
        }
        sql += ")";
        return true;
    }
    static const char *const ops[] = {"=", "<>", "<", ">", "<=", ">="};
    if (c.column < 0 || static_cast<size_t>(c.column) >= t.info.items.size() ||
        std::find(std::begin(ops), std::end(ops), c.op) == std::end(ops))
        return false;
    const Item &it = t.info.items[static_cast<size_t>(c.column)];
    const doz::Value &k = c.constant;
    if (it.arr != 0 || k.null || k.is_array())
        return false;
    std::string col = "c" + std::to_string(c.column);
    if (it.type == doz::STRING && k.type == doz::STRING) {
        // Texts are stored as they are and compared byte by byte on both
        // sides (no collation of letters or trailing blanks).
        sql += col + c.op + "?";
        params.push_back(k);
        return true;
    }
    if (k.e.size() != 1)
        return false;
    bool number_column = stored_as_integer(it.type) || real_type(it.type);
    bool number_constant = stored_as_integer(k.type) || real_type(k.type);
    bool same_kind = (it.type == doz::DATE || it.type == doz::TIME) && k.type == it.type;
    if (!(number_column && number_constant) && !same_kind)
        return false;
    if (real_type(k.type) && !std::isfinite(k.e[0].r))
        return false;
    if (real_type(it.type)) {
        // The engine compares a real column with the constant as two
        // doubles, and so does SQLite once the constant is one.
        doz::Value kr = doz::make_real(real_type(k.type) ? k.e[0].r : static_cast<double>(k.e[0].i));
        const std::string o = c.op;
        if (t.plain_reals || o == ">" || o == ">=" || o == "<>") {
            // Every stored real is a number, or the bytes of one pass
            // anyway: SQLite holds bytes greater than any number.
            sql += col + o + "?";
            params.push_back(kr);
            if (!t.plain_reals && exact)
                *exact = false;
            return true;
        }
        if (exact)
            *exact = false;
        if (o == "=") {
            sql += "(" + col + "=? OR " + col + ">=x'')";
            params.push_back(kr);
            return true;
        }
        // "<" and "<=": a number below the bound, or bytes (which lie
        // above the largest number), in one reading of the column.
        if (o == "<=")
            kr.e[0].r = std::nextafter(kr.e[0].r, std::numeric_limits<double>::infinity());
        sql += col + " NOT BETWEEN ? AND ?";
        params.push_back(kr);
        params.push_back(doz::make_real(std::numeric_limits<double>::max()));
        return true;
    }
    sql += col + c.op + "?";
    params.push_back(k);
    return true;
}

void bind_params(sqlite3_stmt *st, const std::vector<doz::Value> &params)
{
    for (size_t i = 0; i < params.size(); ++i) {
        const doz::Value &k = params[i];
        int at = static_cast<int>(i) + 1;
        if (k.type == doz::STRING)
            sqlite3_bind_text(st, at, k.s.data(), static_cast<int>(k.s.size()), SQLITE_TRANSIENT);
        else if (real_type(k.type))
            sqlite3_bind_double(st, at, k.e[0].r);
        else
            sqlite3_bind_int64(st, at, k.e[0].i);
    }
}

bool Database::can_filter(const std::string &name, const Condition &where)
{
    std::shared_ptr<TableEntry> t;
    if (!DbAccess::lookup(*this, name, t).ok() || t->info.system)
        return false;
    std::string sql;
    std::vector<doz::Value> params;
    return condition_sql(*t, where, 0, sql, params);
}

}  // namespace dozstore
