// Rows written: inserts, updates and erases of one row, and copies of
// rows from table to table in one statement.

#include "dozst_access.h"

#include <algorithm>

namespace dozstore {

Fault check_row(const TableEntry &t, const std::vector<doz::Value> &row, std::string *key, bool ordered)
{
    const auto &cols = t.info.def.cols;
    if (row.size() != cols.size())
        return db_fault(BAD_COLUMNS, t.info.def.name);
    for (size_t i = 0; i < cols.size(); ++i) {
        if (Fault f = check_value(t.info.items[i], cols[i], row[i]); !f.ok())
            return f;
        if (key && cols[i].key)
            append_key(*key, row[i], ordered);
    }
    return {};
}

// The head of an INSERT of new rows: nat is left out, so that SQLite
// numbers each row and, knowing no row can clash on it, keeps no
// statement journal (a copy of every page the statement changes) for it.
std::string insert_head(const TableEntry &t)
{
    std::string sql = "INSERT INTO " + t.data + "(seq";
    for (size_t i = 0; i < t.info.def.cols.size(); ++i)
        sql += ", c" + std::to_string(i);
    return sql + ") VALUES";
}

namespace {

// A row's values as parameters, from the second on.
void bind_row(sqlite3_stmt *st, const std::vector<doz::Value> &row)
{
    for (size_t i = 0; i < row.size(); ++i)
        bind_value(st, static_cast<int>(i) + 2, row[i]);
}

// The key of a row as stored (the key columns' values, see append_key()).
std::string key_of(const TableEntry &t, const std::vector<doz::Value> &row, bool ordered)
{
    std::string key;
    for (size_t i = 0; i < t.info.def.cols.size() && i < row.size(); ++i)
        if (t.info.def.cols[i].key)
            append_key(key, row[i], ordered);
    return key;
}

// What a change of one row finds out before it starts: the user's table
// named, the row checked against its columns with its key made (when the
// table has one), and no other connection holding the table exclusively.
struct RowTarget {
    std::shared_ptr<TableEntry> t;
    std::string key;
    bool has_key = false;
};

Fault row_target(Database &db, const std::string &name, const std::vector<doz::Value> &row, bool ordered_keys,
                 RowTarget &out)
{
    if (Fault f = DbAccess::user_table(db, name, out.t); !f.ok())
        return f;
    out.has_key = keyed(*out.t);
    if (Fault f = check_row(*out.t, row, out.has_key ? &out.key : nullptr, ordered_keys); !f.ok())
        return f;
    return DbAccess::not_used_by_other(db, *out.t);
}

// The id of a stored row other than `except` whose key is the target's,
// or 0 (ids start at 1); always 0 for a table without a key.
Fault row_of_key(Database &db, const RowTarget &r, RowId except, RowId &found)
{
    found = 0;
    if (!r.has_key)
        return {};
    DbAccess::Stmt st;
    if (Fault f = DbAccess::prep(db, "SELECT id FROM " + key_table(r.t->id) + " WHERE kb=?", st); !f.ok())
        return f;
    sqlite3_bind_blob(st, 1, r.key.data(), static_cast<int>(r.key.size()), SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    if (rc == SQLITE_ROW)
        found = sqlite3_column_int64(st, 0) == except ? 0 : sqlite3_column_int64(st, 0);
    else if (rc != SQLITE_DONE)
        return sql_fault(sqlite3_db_handle(st), rc);
    return {};
}

// The key table's entry of a row: `key` added for `id`, or taken away.
Fault key_entry(Database &db, const std::string &sql, const std::string &key, RowId id)
{
    DbAccess::Stmt st;
    if (Fault f = DbAccess::prep(db, sql, st); !f.ok())
        return f;
    sqlite3_bind_blob(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_int64(st, 2, id);
    return DbAccess::run(db, st);
}

Fault add_key(Database &db, const TableEntry &t, const std::string &key, RowId id)
{
    return key_entry(db, "INSERT INTO " + key_table(t.id) + " VALUES(?, ?)", key, id);
}

Fault drop_key(Database &db, const TableEntry &t, const std::string &key, RowId id)
{
    return key_entry(db, "DELETE FROM " + key_table(t.id) + " WHERE kb=? AND id=?", key, id);
}

}  // namespace

// The common part of insert() and update(): the row's target found, its
// table's ids indexed and, inside one change, the row's reals noted and a
// stored row other than `except` with the row's key looked for; `body`
// goes on from there with that row's id (0 when there is none), and the
// change ends as `body` does.
template <class Body>
Fault Database::change_row(const std::string &name, const std::vector<doz::Value> &row, RowId except, Body body)
{
    RowTarget r;
    if (Fault f = row_target(*this, name, row, ordered_keys_, r); !f.ok())
        return f;
    DbAccess::index_ids(*this, *r.t, false);
    Change change(*this, db_, txn_, savepoints_);
    if (Fault f = change.start(); !f.ok())
        return f;
    Fault result = [&]() -> Fault {
        if (Fault f = DbAccess::note_reals(*this, *r.t, row); !f.ok())
            return f;
        RowId other = 0;
        if (Fault f = row_of_key(*this, r, except, other); !f.ok())
            return f;
        return body(r, other);
    }();
    return change.finish(result);
}

Fault Database::insert(const std::string &name, const std::vector<doz::Value> &row, OnDuplicate dup, Inserted &what,
                       RowId *id_out)
{
    return change_row(name, row, 0, [&](const RowTarget &r, RowId old) -> Fault {
        const auto &t = r.t;
        if (old) {
            if (dup == OnDuplicate::REJECT) {
                what = Inserted::REJECTED;
                return Fault{};
            }
            what = Inserted::REPLACED;
            if (id_out)
                *id_out = old;
            return update(name, old, row);
        }
        if (t->info.def.fixed) {
            int64_t rows = 0;
            if (Fault f = DbAccess::number(*this, "SELECT nrows FROM doz_relations WHERE id=?", rows, 0, nullptr, t->id);
                !f.ok())
                return f;
            if (rows >= t->info.def.maxsize)
                return db_fault(TABLE_FULL, t->info.def.name);
        }
        std::string sql = insert_head(*t) + "(";
        sql += t->info.sequenced ? "(SELECT coalesce(max(seq), 0) + 1 FROM " + t->data + ")" : "NULL";
        for (size_t i = 0; i < row.size(); ++i)
            sql += ", ?" + std::to_string(i + 2);
        sql += ")";
        S st;
        if (Fault f = DbAccess::prep(*this, sql, st); !f.ok())
            return f;
        bind_row(st, row);
        if (Fault f = DbAccess::run(*this, st); !f.ok())
            return f;
        RowId id = sqlite3_last_insert_rowid(db_);
        if (t->info.sequenced)
            if (Fault f = DbAccess::number(*this, "SELECT seq FROM " + t->data + " WHERE nat=?", id, 0, nullptr, id);
                !f.ok())
                return f;
        if (r.has_key)
            if (Fault f = add_key(*this, *t, r.key, id); !f.ok())
                return f;
        if (id_out)
            *id_out = id;
        what = Inserted::NEW;
        return DbAccess::count_rows(*this, t->id, 1);
    });
}

Fault Database::update(const std::string &name, RowId id, const std::vector<doz::Value> &row)
{
    return change_row(name, row, id, [&](const RowTarget &r, RowId other) -> Fault {
        const auto &t = r.t;
        if (other)
            return db_fault(DUPLICATE_KEY, t->info.def.name);
        // The key stored for the row is made again from its stored values.
        std::string old_key;
        if (r.has_key) {
            std::vector<doz::Value> old;
            if (Fault f = get(name, id, old); !f.ok())
                return f;
            old_key = key_of(*t, old, ordered_keys_);
        }
        std::string sql = "UPDATE " + t->data + " SET ";
        for (size_t i = 0; i < row.size(); ++i)
            sql += (i ? ", c" : "c") + std::to_string(i) + "=?" + std::to_string(i + 2);
        sql += std::string(" WHERE ") + id_column(*t) + "=?1";
        S st;
        if (Fault f = DbAccess::prep(*this, sql, st); !f.ok())
            return f;
        bind_row(st, row);
        sqlite3_bind_int64(st, 1, id);
        if (Fault f = DbAccess::run(*this, st); !f.ok())
            return f;
        if (!sqlite3_changes(db_))
            return db_fault(NO_ROW, std::to_string(id));
        if (!r.has_key || old_key == r.key)
            return Fault{};
        if (Fault f = drop_key(*this, *t, old_key, id); !f.ok())
            return f;
        return add_key(*this, *t, r.key, id);
    });
}

Fault Database::erase(const std::string &name, RowId id)
{
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::changeable_table(*this, name, t); !f.ok())
        return f;
    DbAccess::index_ids(*this, *t, false);
    Change change(*this, db_, txn_, savepoints_);
    if (Fault f = change.start(); !f.ok())
        return f;
    Fault result = [&]() -> Fault {
        std::string old_key;
        if (keyed(*t)) {
            std::vector<doz::Value> old;
            if (Fault f = get(name, id, old); !f.ok())
                return f;
            old_key = key_of(*t, old, ordered_keys_);
        }
        if (Fault f = DbAccess::step(*this, "DELETE FROM " + t->data + " WHERE " + id_column(*t) + "=?", id); !f.ok())
            return f;
        if (sqlite3_changes(db_) == 0)
            return db_fault(NO_ROW, std::to_string(id));
        if (keyed(*t))
            if (Fault f = drop_key(*this, *t, old_key, id); !f.ok())
                return f;
        return DbAccess::count_rows(*this, t->id, -1);
    }();
    return change.finish(result);
}

namespace {

// Whether the values of item `from` go into a column of item `to` as they
// are stored: the same type and shape, a text column no narrower (the
// texts themselves are measured after the copy).
bool copies_as_stored(const Item &from, const Item &to)
{
    if (from.type != to.type || from.arr != 0 || to.arr != 0)
        return false;
    if (to.type == doz::STRING)
        return to.len >= from.len;
    return to.type != doz::BLOB || to.len == from.len;
}

struct ProgressStop {
    const std::function<bool()> *stop;
    bool stopped = false;
};

int progress_stop(void *arg)
{
    auto *p = static_cast<ProgressStop *>(arg);
    if (!p->stopped && *p->stop && (*p->stop)())
        p->stopped = true;
    return p->stopped ? 1 : 0;
}

}  // namespace

Fault Database::copy_rows(const std::string &from, const Condition *where, const std::string &to,
                          const std::vector<int> &map, const std::function<bool()> &stop, bool &done, int64_t &copied)
{
    done = false;
    copied = 0;
    std::shared_ptr<TableEntry> src, dst;
    if (Fault f = DbAccess::lookup(*this, from, src); !f.ok())
        return f;
    if (Fault f = DbAccess::user_table(*this, to, dst); !f.ok())
        return f;
    if (src->info.system || src->id == dst->id || dst->info.def.fixed || dst->info.sequenced || keyed(*dst) ||
        map.size() != dst->info.def.cols.size())
        return {};
    std::string sql = "INSERT INTO " + dst->data + "(seq";
    for (size_t i = 0; i < map.size(); ++i)
        sql += ", c" + std::to_string(i);
    sql += ") SELECT NULL";
    std::vector<std::pair<int, int>> texts;  // target column, its width
    for (size_t i = 0; i < map.size(); ++i) {
        const ColumnDef &c = dst->info.def.cols[i];
        if (!c.nulls || c.key)
            return {};
        int at = map[i];
        if (at < 0) {
            sql += ", NULL";
            continue;
        }
        if (static_cast<size_t>(at) >= src->info.items.size() ||
            !copies_as_stored(src->info.items[static_cast<size_t>(at)], dst->info.items[i]))
            return {};
        sql += ", c" + std::to_string(at);
        if (dst->info.items[i].type == doz::STRING)
            texts.emplace_back(static_cast<int>(i), dst->info.items[i].len);
    }
    sql += " FROM " + src->data;
    std::vector<doz::Value> params;
    if (where) {
        std::string cond;
        bool exact = true;
        if (!condition_sql(*src, *where, 0, cond, params, &exact) || !exact)
            return {};
        sql += " WHERE " + cond;
    }
    sql += std::string(" ORDER BY ") + order_column(*src);
    if (Fault f = DbAccess::not_used_by_other(*this, *dst); !f.ok())
        return f;
    Change change(*this, db_, txn_, savepoints_);
    if (Fault f = change.start(); !f.ok())
        return f;
    // Reals go across as they are stored, bytes and all.
    auto real_copied = [&](int at) { return at >= 0 && single_real(src->info.items[static_cast<size_t>(at)]); };
    if (dst->plain_reals && !src->plain_reals && std::any_of(map.begin(), map.end(), real_copied))
        if (Fault f = DbAccess::lose_plain_reals(*this, *dst); !f.ok())
            return change.finish(f);
    int64_t before = 0;
    if (Fault f = DbAccess::number(*this, "SELECT coalesce(max(nat), 0) FROM " + dst->data, before); !f.ok())
        return change.finish(f);
    sqlite3_stmt *st = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr);
    if (rc != SQLITE_OK)
        return change.finish(sql_fault(db_, rc));
    bind_params(st, params);
    ProgressStop ps{&stop};
    if (stop)
        sqlite3_progress_handler(db_, 1000, progress_stop, &ps);
    rc = sqlite3_step(st);
    if (stop)
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
    sqlite3_finalize(st);
    if (ps.stopped) {
        Fault f;
        f.query = 7;
        return change.finish(f);
    }
    if (rc != SQLITE_DONE)
        return change.finish(sql_fault(db_, rc));
    int64_t n = sqlite3_changes64(db_);
    // A text longer than its new column would have failed that row:
    // then nothing is kept and the rows go the long way.
    for (auto [col, width] : texts) {
        int64_t over = 0;
        std::string c = "c" + std::to_string(col);
        if (Fault f = DbAccess::number(*this,
                                       "SELECT count(*) FROM (SELECT 1 FROM " + dst->data + " WHERE nat>? AND length(CAST(" +
                                           c + " AS BLOB))>" + std::to_string(width) + " LIMIT 1)",
                                       over, 0, nullptr, before);
            !f.ok())
            return change.finish(f);
        if (over) {
            change.finish(db_fault(BAD_VALUE));  // undoes the copy
            return {};
        }
    }
    Fault f = n ? DbAccess::count_rows(*this, dst->id, n) : Fault{};
    if (Fault g = change.finish(f); !g.ok())
        return g;
    done = true;
    copied = n;
    return {};
}

}  // namespace dozstore
