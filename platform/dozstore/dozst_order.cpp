// A table's order: SEQUENCE t BY ... and SEQUENCE t write the table's rows
// anew in the order reads are to follow, so that every read goes along the
// table once, without a sort; the key table names the rows' ids and stays
// as it is.  Databases of the older formats (sequenced tables kept in
// natural order with a position beside each row; keys in the rows under
// an index naming their places) are rewritten so at their first open.

#include "dozst_access.h"

namespace dozstore {

namespace {

// Where each row named by SEQUENCE BY goes: its place by its id, in a
// table over the ids' range when they lie close together (the usual case:
// ids are handed out in turn), else in a sorted list.
struct Places {
    int64_t low = 0;
    std::vector<int64_t> dense;                      // place + 1 by id - low; 0 when not named
    std::vector<std::pair<RowId, int64_t>> sparse;  // (id, place), by id
    std::vector<char> met;                           // by place: the row was met in the table
    int64_t found = 0;                               // named rows met in the table

    // False when an id is named twice.
    bool build(std::span<const RowId> order)
    {
        met.assign(order.size(), 0);
        if (order.empty())
            return true;
        auto [lo, hi] = std::minmax_element(order.begin(), order.end());
        const uint64_t range = static_cast<uint64_t>(*hi) - static_cast<uint64_t>(*lo);
        if (range < 4 * static_cast<uint64_t>(order.size()) + 64) {
            low = *lo;
            dense.assign(static_cast<size_t>(range) + 1, 0);
            for (size_t i = 0; i < order.size(); ++i) {
                int64_t &slot = dense[static_cast<size_t>(order[i] - low)];
                if (slot)
                    return false;
                slot = static_cast<int64_t>(i) + 1;
            }
            return true;
        }
        sparse.reserve(order.size());
        for (size_t i = 0; i < order.size(); ++i)
            sparse.emplace_back(order[i], static_cast<int64_t>(i));
        std::sort(sparse.begin(), sparse.end());
        return std::adjacent_find(sparse.begin(), sparse.end(),
                                  [](auto &a, auto &b) { return a.first == b.first; }) == sparse.end();
    }

    // The place of a row, or -1 when it is not named.
    int64_t place(RowId id) const
    {
        if (!sparse.empty()) {
            auto at = std::lower_bound(sparse.begin(), sparse.end(), std::make_pair(id, int64_t{-1}));
            return at != sparse.end() && at->first == id ? at->second : -1;
        }
        if (dense.empty() || id < low || static_cast<uint64_t>(id - low) >= dense.size())
            return -1;
        return dense[static_cast<size_t>(id - low)] - 1;
    }
};

// doz_place(id): the row's place in the new order, or NULL for a row not named.
void place_function(sqlite3_context *cx, int, sqlite3_value **argv)
{
    auto *p = static_cast<Places *>(sqlite3_user_data(cx));
    const int64_t at = p->place(sqlite3_value_int64(argv[0]));
    if (at < 0) {
        sqlite3_result_null(cx);
        return;
    }
    if (!p->met[static_cast<size_t>(at)]) {  // the sort may ask more than once a row
        p->met[static_cast<size_t>(at)] = 1;
        ++p->found;
    }
    sqlite3_result_int64(cx, at);
}

Fault run_sql(sqlite3 *db, const std::string &sql)
{
    return exec(db, sql.c_str());
}

// A single whole number from a query (0 when it has none).
Fault number_of(sqlite3 *db, const std::string &sql, int64_t &out)
{
    out = 0;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
    if (rc == SQLITE_OK && (rc = sqlite3_step(st)) == SQLITE_ROW) {
        out = sqlite3_column_int64(st, 0);
        rc = SQLITE_DONE;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Fault{} : sql_fault(db, rc);
}

}  // namespace

// Writes the rows of the data table `dt` anew, in the order `order_by`
// (SQL over its columns), as a new table taking its place: nat is
// `nat_expr` (NULL numbers the rows from 1 in that order) and seq is
// `seq_expr`.  The table's indexes are made again over the new rows, but
// for the one on seq, made when first needed (DbAccess::index_ids()).
// One pass over the rows and one sort, with SQLite's own sorter.  The key table names the rows'
// ids, which stay, and is left as it is.  `ids_from_one`: nat_expr is a
// column of distinct ids, ordered by order_by, likely to be 1 to the
// number of rows.
Fault rewrite_rows(sqlite3 *db, const std::string &dt, const std::string &nat_expr, const std::string &seq_expr,
                   const std::string &order_by, bool ids_from_one)
{
    std::string create;
    std::vector<std::string> indexes;
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT type, name, sql FROM sqlite_master WHERE tbl_name=? AND sql IS NOT NULL",
                                    -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(st, 1, dt.c_str(), -1, SQLITE_TRANSIENT);
            while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
                const std::string type = text_of(st, 0), name = text_of(st, 1), sql = text_of(st, 2);
                if (type == "table")
                    create = sql;
                else if (type == "index" && name != dt + "_seq")
                    indexes.push_back(sql);
            }
        }
        Fault f = rc == SQLITE_DONE ? Fault{} : sql_fault(db, rc);
        sqlite3_finalize(st);
        if (!f.ok())
            return f;
    }
    const size_t open = create.find('(');
    if (open == std::string::npos)
        return filer_fault(FILER_FAILURE, dt);
    // The columns after nat and seq, as the table has them.
    std::string cols;
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, ("SELECT * FROM " + dt).c_str(), -1, &st, nullptr);
        if (rc != SQLITE_OK)
            return sql_fault(db, rc);
        for (int i = 2; i < sqlite3_column_count(st); ++i)
            cols += std::string(", ") + sqlite3_column_name(st, i);
        sqlite3_finalize(st);
    }
    const std::string fresh = dt + "_new";
    if (Fault f = run_sql(db, "CREATE TABLE " + fresh + create.substr(open)); !f.ok())
        return f;
    // Rows numbered from 1 leave nat out of the INSERT: SQLite then numbers
    // them as they come, without the look for a clash each row's own nat
    // would take (about a third of the copy's work).
    const bool numbered = nat_expr == "NULL";
    bool copied = false;
    if (ids_from_one) {
        // Rows that take their ids as nat, in the order of those ids, when
        // the ids are 1 to the number of rows: the rows numbered as they
        // come are numbered by their ids, each keeping it in seq too.  The
        // ids are distinct and ascend along the copy, so the first and the
        // last row tell; else the copy is made again with the ids given.
        if (Fault f = run_sql(db, "INSERT INTO " + fresh + "(seq" + cols + ") SELECT " + nat_expr + cols + " FROM " + dt +
                                      " ORDER BY " + order_by);
            !f.ok())
            return f;
        int64_t same = 0;
        if (Fault f = number_of(db,
                                "SELECT (SELECT seq FROM " + fresh + " ORDER BY nat LIMIT 1)=1 AND (SELECT seq=nat FROM " +
                                    fresh + " ORDER BY nat DESC LIMIT 1)",
                                same);
            !f.ok())
            return f;
        copied = same == 1;
        if (!copied)
            if (Fault f = run_sql(db, "DELETE FROM " + fresh); !f.ok())
                return f;
    }
    const std::string into = numbered ? fresh + "(seq" + cols + ")" : fresh;
    if (!copied)
        if (Fault f = run_sql(db, "INSERT INTO " + into + " SELECT " + (numbered ? "" : nat_expr + ", ") + seq_expr +
                                      cols + " FROM " + dt + " ORDER BY " + order_by);
            !f.ok())
            return f;
    if (Fault f = run_sql(db, "DROP TABLE " + dt); !f.ok())
        return f;
    if (Fault f = run_sql(db, "ALTER TABLE " + fresh + " RENAME TO " + dt); !f.ok())
        return f;
    for (const std::string &sql : indexes)
        if (Fault f = run_sql(db, sql); !f.ok())
            return f;
    return {};
}

namespace {

// A data table of format 2 brought to format 3: its keys (kb, under the
// unique index <data>_key naming each row's place) moved into the key
// table, naming the rows' ids, and kb taken out of the rows.
Fault keys_apart(sqlite3 *db, int64_t rel, bool sequenced)
{
    const std::string dt = data_table(rel);
    bool has_kb = false;
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, ("SELECT name FROM pragma_table_info('" + dt + "')").c_str(), -1, &st, nullptr);
        while (rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            has_kb |= text_of(st, 0) == "kb";
        sqlite3_finalize(st);
        if (rc != SQLITE_OK)
            return sql_fault(db, rc);
    }
    if (!has_kb)
        return {};
    int64_t keyed = 0;
    {
        sqlite3_stmt *st = nullptr;
        int rc = sqlite3_prepare_v2(db, "SELECT count(*) FROM doz_columns WHERE rel=? AND key<>0", -1, &st, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_int64(st, 1, rel);
            if ((rc = sqlite3_step(st)) == SQLITE_ROW)
                keyed = sqlite3_column_int64(st, 0);
        }
        sqlite3_finalize(st);
        if (rc != SQLITE_ROW)
            return sql_fault(db, rc);
    }
    if (keyed) {
        const std::string kt = key_table(rel);
        if (Fault f = run_sql(db, "CREATE TABLE " + kt + KEY_TABLE_COLUMNS); !f.ok())
            return f;
        if (Fault f = run_sql(db, "INSERT INTO " + kt + " SELECT kb, " + (sequenced ? "seq" : "nat") + " FROM " + dt +
                                      " WHERE kb IS NOT NULL ORDER BY kb");
            !f.ok())
            return f;
    }
    if (Fault f = run_sql(db, "DROP INDEX IF EXISTS " + dt + "_key"); !f.ok())
        return f;
    return run_sql(db, "ALTER TABLE " + dt + " DROP COLUMN kb");
}

}  // namespace

// Brings a file of an older format to FORMAT in one transaction: a
// process ended half-way leaves the file as it was, to be done again at
// the next open.  A connection that may not write the file (its own or
// its folder's modes) leaves it as it is and reads it in its own layout.
Fault upgrade_row_order(sqlite3 *db, int format, bool &kept)
{
    kept = false;
    if (format >= FORMAT)
        return {};
    if (sqlite3_db_readonly(db, "main") == 1) {
        kept = true;
        return {};
    }
    if (int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr); rc != SQLITE_OK) {
        kept = (rc & 0xff) == SQLITE_READONLY;
        return kept ? Fault{} : sql_fault(db, rc);
    }
    Fault f;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, "SELECT value FROM doz_meta WHERE key='format'", -1, &st, nullptr);
    // Read again: another connection may have done it meanwhile.
    const int now = rc == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : FORMAT;
    sqlite3_finalize(st);
    if (now < FORMAT) {
        std::vector<std::pair<int64_t, bool>> tables;  // id, sequenced
        rc = sqlite3_prepare_v2(db, "SELECT id, sequenced FROM doz_relations", -1, &st, nullptr);
        if (rc == SQLITE_OK)
            while ((rc = sqlite3_step(st)) == SQLITE_ROW)
                tables.emplace_back(sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1) != 0);
        if (rc != SQLITE_DONE)
            f = sql_fault(db, rc);
        sqlite3_finalize(st);
        // In format 1 a sequenced table kept its rows by id (nat) and its
        // order in seq.
        for (size_t i = 0; f.ok() && now < 2 && i < tables.size(); ++i)
            if (tables[i].second)
                f = rewrite_rows(db, data_table(tables[i].first), "NULL", "nat", "seq IS NULL, seq, nat");
        for (size_t i = 0; f.ok() && i < tables.size(); ++i)
            f = keys_apart(db, tables[i].first, tables[i].second);
        if (f.ok())
            f = set_meta(db, "format", FORMAT);
    }
    if (f.ok())
        f = exec(db, "COMMIT");
    if (!f.ok())
        exec(db, "ROLLBACK");
    return f;
}

Fault Database::sequence(const std::string &name, std::span<const RowId> order)
{
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::changeable_table(*this, name, t); !f.ok())
        return f;
    VX_CHANGE({
        // The rows named go first, in the order given, then the others in
        // natural order (by id); each keeps its id in seq.
        const std::string idc = id_column(*t);
        Places places;
        const bool distinct = places.build(order);
        int64_t rows = 0;
        if (Fault f = DbAccess::number(*this, "SELECT count(*) FROM " + t->data, rows); !f.ok())
            return f;
        std::string look = idc;  // the column of the ids while checking them
        if (distinct && static_cast<int64_t>(order.size()) <= rows) {
            int rc = sqlite3_create_function_v2(db_, "doz_place", 1, SQLITE_UTF8, &places, place_function, nullptr,
                                                nullptr, nullptr);
            if (rc != SQLITE_OK)
                return sql_fault(db_, rc);
            const std::string by = static_cast<int64_t>(order.size()) == rows
                                       ? "doz_place(" + idc + ")"
                                       : "doz_place(" + idc + ") IS NULL, doz_place(" + idc + "), " + idc;
            Fault f = rewrite_rows(db_, t->data, "NULL", idc, by);
            sqlite3_create_function_v2(db_, "doz_place", 1, SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
            if (!f.ok())
                return f;
            look = "seq";
            // Every row named was met: none is missing.
            if (places.found == static_cast<int64_t>(order.size()))
                return DbAccess::exec(*this, "UPDATE doz_relations SET sequenced=1 WHERE id=" + std::to_string(t->id));
        }
        // The first id not stored or named twice (the change is undone),
        // each looked up through the index on seq.
        if (look == "seq")
            if (Fault f = DbAccess::exec(*this, "CREATE INDEX IF NOT EXISTS " + t->data + "_seq ON " + t->data + "(seq)");
                !f.ok())
                return f;
        std::set<RowId> seen;
        for (RowId id : order) {
            int64_t there = 0;
            if (Fault f = DbAccess::number(*this, "SELECT count(*) FROM " + t->data + " WHERE " + look + "=?", there,
                                           0, nullptr, id);
                !f.ok())
                return f;
            if (!there || !seen.insert(id).second)
                return db_fault(NO_ROW, std::to_string(id));
        }
        return filer_fault(FILER_FAILURE, t->info.def.name);
    })
}

namespace {

struct StopProbe {
    const std::function<bool()> *stop;
    bool stopped = false;
};

int stop_probe(void *arg)
{
    auto *p = static_cast<StopProbe *>(arg);
    if (!p->stopped && *p->stop && (*p->stop)())
        p->stopped = true;
    return p->stopped ? 1 : 0;
}

// doz_realkey(r): a whole number ordered as the real r (NULL for NULL),
// so that SQLite's sorter compares whole numbers, its quick way, rather
// than records of reals.  Only for reals stored as numbers: a negative
// zero would come before zero.
void real_key_function(sqlite3_context *cx, int, sqlite3_value **argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(cx);
        return;
    }
    const double r = sqlite3_value_double(argv[0]);
    int64_t bits = 0;
    std::memcpy(&bits, &r, sizeof bits);
    sqlite3_result_int64(cx, bits < 0 ? bits ^ INT64_MAX : bits);
}

}  // namespace

Fault Database::sequence_by(const std::string &name, std::span<const OrderColumn> by,
                            const std::function<bool()> &stop, bool &done)
{
    done = false;
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::changeable_table(*this, name, t); !f.ok())
        return f;
    if (t->older_layout || t->info.system || by.empty())
        return {};
    // The rows are read along the table (nat is each row's place), so a
    // stable sort of them is the sort by the columns and then by nat.
    std::string order;
    for (const OrderColumn &c : by) {
        if (c.column < 0 || static_cast<size_t>(c.column) >= t->info.items.size())
            return {};
        const Item &it = t->info.items[static_cast<size_t>(c.column)];
        const bool whole = it.type == doz::LONG || it.type == doz::SHORT || it.type == doz::BYTE ||
                           it.type == doz::DATE || it.type == doz::TIME;
        // Texts are stored as they are, and both sides compare them byte
        // by byte.
        if (it.arr != 0 || !(whole || it.type == doz::STRING || (real_type(it.type) && t->plain_reals)))
            return {};
        const std::string col = "c" + std::to_string(c.column);
        order += (real_type(it.type) ? "doz_realkey(" + col + ")" : col) + (c.desc ? " DESC, " : ", ");
    }
    order += "nat";
    VX_CHANGE({
        if (int rc = sqlite3_create_function_v2(db_, "doz_realkey", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                                real_key_function, nullptr, nullptr, nullptr);
            rc != SQLITE_OK)
            return sql_fault(db_, rc);
        StopProbe probe{&stop};
        if (stop)
            sqlite3_progress_handler(db_, 1000, stop_probe, &probe);
        Fault f = rewrite_rows(db_, t->data, "NULL", id_column(*t), order);
        if (stop)
            sqlite3_progress_handler(db_, 0, nullptr, nullptr);
        if (probe.stopped) {
            Fault s;
            s.query = 7;
            return s;
        }
        if (!f.ok())
            return f;
        done = true;
        return DbAccess::exec(*this, "UPDATE doz_relations SET sequenced=1 WHERE id=" + std::to_string(t->id));
    })
}

// How a sequenced table's stored order stands against its natural order
// (the order of the ids in seq), read along the table up to the first row
// out of that order.  NOT INDEXED: the index on seq holds both columns, and
// SQLite would read it instead, in the order of the ids.
namespace {

enum class StoredOrder { SAME, ASCENDING, OTHER };

Fault stored_order(sqlite3 *db, const std::string &dt, StoredOrder &out)
{
    out = StoredOrder::SAME;
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db, ("SELECT nat, seq FROM " + dt + " NOT INDEXED ORDER BY nat").c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return sql_fault(db, rc);
    bool first = true;
    int64_t last = 0;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        const int64_t nat = sqlite3_column_int64(st, 0), id = sqlite3_column_int64(st, 1);
        if (sqlite3_column_type(st, 1) != SQLITE_INTEGER || (!first && id <= last)) {
            out = StoredOrder::OTHER;
            rc = SQLITE_DONE;
            break;
        }
        if (id != nat)
            out = StoredOrder::ASCENDING;
        first = false;
        last = id;
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE ? Fault{} : sql_fault(db, rc);
}

}  // namespace

Fault Database::unsequence(const std::string &name)
{
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::changeable_table(*this, name, t); !f.ok())
        return f;
    VX_CHANGE({
        // The rows go back to natural order, each taking its id as nat
        // again; the index on seq goes.  Rows already lying in the order of
        // their ids stay where they are: when each one's place is its id,
        // only the index goes (seq keeps the id, which nothing reads while
        // the table is not sequenced); else they are copied along the
        // table, without a sort.  Rows in another order are copied in one
        // pass and a sort: "+seq" keeps SQLite off the index on seq, as
        // following it would fetch every row from another place in the
        // file, where the sort reads each page once.
        if (t->info.sequenced) {
            StoredOrder order;
            if (Fault f = stored_order(db_, t->data, order); !f.ok())
                return f;
            // Ids from 1 with none taken away since the rows were put in
            // order (nat, numbered then, has no gap): likely 1 to the
            // number of rows, to be numbered as they come.
            bool dense = false;
            if (order == StoredOrder::OTHER) {
                int64_t rows = 0, last = 0;
                if (Fault f = number_of(db_, "SELECT count(*) FROM " + t->data, rows); !f.ok())
                    return f;
                if (Fault f = number_of(db_, "SELECT max(nat) FROM " + t->data, last); !f.ok())
                    return f;
                dense = rows == last;
            }
            Fault f = order == StoredOrder::SAME
                          ? DbAccess::exec(*this, "DROP INDEX IF EXISTS " + t->data + "_seq")
                          : rewrite_rows(db_, t->data, "seq", "NULL", order == StoredOrder::ASCENDING ? "nat" : "+seq",
                                         dense);
            if (!f.ok())
                return f;
        }
        return DbAccess::exec(*this, "UPDATE doz_relations SET sequenced=0 WHERE id=" + std::to_string(t->id));
    })
}

}  // namespace dozstore
