// The appender: rows into one table, many at a time, checked one by one.

#include "dozst_access.h"

#include <algorithm>

namespace dozstore {

struct AppendState {
    Database &db;
    std::shared_ptr<TableEntry> t;
    Change change;
    bool has_key = false;
    sqlite3_stmt *find = nullptr;      // the id of a key
    sqlite3_stmt *add = nullptr;       // a new row: seq, values
    sqlite3_stmt *add_key = nullptr;   // a key and its row's id, nothing done when the key is stored
    sqlite3_stmt *drop_row = nullptr;  // a row just added whose key proved stored
    int64_t rows = 0;              // rows stored (kept for FIXED tables)
    int64_t next_seq = 0;          // the id of the next row of a sequenced table
    int64_t added = 0;
    int64_t stored = 0;            // rows gone in through add_counted(), new or replaced
    Fault failed;
    std::string key;
    // Rows waiting to go in together (add_counted()): up to `batch` of
    // them, then one statement of that many rows (and one of their keys).
    size_t batch = 0;              // 0: no waiting (a FIXED or sequenced table)
    sqlite3_stmt *add_many = nullptr;
    sqlite3_stmt *add_keys = nullptr;
    std::vector<std::vector<doz::Value>> waiting;
    std::vector<std::string> waiting_keys;
    size_t n_waiting = 0;
    // Each add_counted() call numbered from 0, the waiting rows' numbers,
    // and the numbers of the rows that call kept out for a stored key.
    int64_t calls = 0;
    std::vector<int64_t> waiting_calls;
    std::vector<int64_t> taken;

    AppendState(Database &d, std::shared_ptr<TableEntry> table)
        : db(d), t(std::move(table)), change(d, d.db_, d.txn_, d.savepoints_)
    {
    }
    ~AppendState() { release(); }

    // Hands the connection's statements back, reset.  A finished appender
    // holds none, so it may outlive the connection.
    void release()
    {
        for (sqlite3_stmt **st : {&find, &add, &add_key, &drop_row, &add_many, &add_keys})
            if (*st) {
                sqlite3_reset(*st);
                sqlite3_clear_bindings(*st);
                *st = nullptr;
            }
    }

    Fault prep(const std::string &sql, sqlite3_stmt *&out)
    {
        DbAccess::Stmt st;
        if (Fault f = DbAccess::prep(db, sql, st); !f.ok())
            return f;
        out = std::exchange(st.s, nullptr);
        return {};
    }

    Fault open()
    {
        has_key = keyed(*t);
        if (Fault f = DbAccess::not_used_by_other(db, *t); !f.ok())
            return f;
        DbAccess::index_ids(db, *t, false);
        if (Fault f = change.start(); !f.ok())
            return f;
        const std::string keys = key_table(t->id);
        // OR IGNORE rather than ON CONFLICT: no constraint of the key table
        // then ends a statement of many rows half-way, so SQLite keeps no
        // statement journal for it.
        if (has_key) {
            if (Fault f = prep("SELECT id FROM " + keys + " WHERE kb=?", find); !f.ok())
                return f;
            if (Fault f = prep("INSERT OR IGNORE INTO " + keys + " VALUES(?, ?)", add_key); !f.ok())
                return f;
            if (Fault f = prep("DELETE FROM " + t->data + " WHERE nat=?", drop_row); !f.ok())
                return f;
        }
        std::string sql = insert_head(*t) + "(?";
        for (size_t i = 0; i < t->info.def.cols.size(); ++i)
            sql += ", ?";
        sql += ")";
        if (Fault f = prep(sql, add); !f.ok())
            return f;
        if (t->info.def.fixed)
            if (Fault f = DbAccess::number(db, "SELECT nrows FROM doz_relations WHERE id=?", rows, 0, nullptr, t->id);
                !f.ok())
                return f;
        if (t->info.sequenced) {
            if (Fault f = DbAccess::number(db, "SELECT coalesce(max(seq), 0) + 1 FROM " + t->data, next_seq); !f.ok())
                return f;
        }
        // Rows may wait to go in many at a time, where the table has no
        // limit and no order of its own: a statement per row costs more
        // than the row itself.
        const size_t per_row = t->info.def.cols.size() + 1;
        const size_t vars = static_cast<size_t>(std::max(sqlite3_limit(db.db_, SQLITE_LIMIT_VARIABLE_NUMBER, -1), 0));
        if (!t->info.def.fixed && !t->info.sequenced && vars / per_row >= 8) {
            batch = std::min<size_t>(64, vars / per_row);
            std::string many = insert_head(*t), many_keys = "INSERT OR IGNORE INTO " + keys + " VALUES";
            for (size_t r = 0; r < batch; ++r) {
                many += r ? ", (?" : "(?";
                for (size_t i = 1; i < per_row; ++i)
                    many += ", ?";
                many += ")";
                many_keys += r ? ", (?, ?)" : "(?, ?)";
            }
            if (Fault f = prep(many, add_many); !f.ok())
                return f;
            if (has_key)
                if (Fault f = prep(many_keys, add_keys); !f.ok())
                    return f;
            waiting.resize(batch);
            waiting_keys.resize(batch);
        }
        return {};
    }

    // Binds a row's parameters from `at` on: its id (a sequenced table's)
    // and values.
    void bind_new(sqlite3_stmt *st, int at, const std::vector<doz::Value> &row)
    {
        if (t->info.sequenced)
            sqlite3_bind_int64(st, at, next_seq);
        else
            sqlite3_bind_null(st, at);
        for (size_t i = 0; i < row.size(); ++i)
            bind_value(st, at + 1 + static_cast<int>(i), row[i], true);
    }

    // Steps a statement of this appender and makes it ready again.
    Fault run(sqlite3_stmt *st)
    {
        const int rc = sqlite3_step(st);
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
        return rc == SQLITE_DONE || rc == SQLITE_ROW ? Fault{} : (failed = sql_fault(db.db_, rc));
    }

    // The id of the row stored under key `k`, or 0.
    Fault stored_id(const std::string &k, RowId &id)
    {
        sqlite3_bind_blob(find, 1, k.data(), static_cast<int>(k.size()), SQLITE_STATIC);
        const int rc = sqlite3_step(find);
        id = rc == SQLITE_ROW ? sqlite3_column_int64(find, 0) : 0;
        sqlite3_reset(find);
        sqlite3_clear_bindings(find);
        return rc == SQLITE_ROW || rc == SQLITE_DONE ? Fault{} : (failed = sql_fault(db.db_, rc));
    }

    // Takes back the row just stored at `nat`: its key was stored already.
    Fault take_back(RowId nat)
    {
        sqlite3_bind_int64(drop_row, 1, nat);
        return run(drop_row);
    }

    // One new row in (its key, when the table has one, in `k`); REJECTED
    // when that key proves stored.
    Fault add_row(const std::vector<doz::Value> &row, const std::string *k, Inserted &what)
    {
        bind_new(add, 1, row);
        if (Fault f = run(add); !f.ok())
            return f;
        const RowId nat = sqlite3_last_insert_rowid(db.db_);
        if (k) {
            sqlite3_bind_blob(add_key, 1, k->data(), static_cast<int>(k->size()), SQLITE_STATIC);
            sqlite3_bind_int64(add_key, 2, t->info.sequenced ? next_seq : nat);
            if (Fault f = run(add_key); !f.ok())
                return f;
            if (sqlite3_changes(db.db_) == 0) {
                what = Inserted::REJECTED;
                return take_back(nat);
            }
        }
        ++next_seq;
        ++rows;
        ++added;
        what = Inserted::NEW;
        return {};
    }

    Fault put_counted(const std::vector<doz::Value> &row, OnDuplicate dup)
    {
        if (!failed.ok())
            return failed;
        const int64_t call = calls++;
        if (batch == 0 || dup != OnDuplicate::REJECT) {
            if (Fault f = flush(); !f.ok())
                return f;
            Inserted what;
            Fault f = put(row, dup, what);
            if (f.ok() && what != Inserted::REJECTED)
                ++stored;
            if (f.ok() && what == Inserted::REJECTED)
                taken.push_back(call);
            return f;
        }
        std::string &k = waiting_keys[n_waiting];
        k.clear();
        if (Fault f = check_row(*t, row, has_key ? &k : nullptr, db.ordered_keys_); !f.ok())
            return f;
        if (Fault f = DbAccess::note_reals(db, *t, row); !f.ok())
            return failed = f;
        std::vector<doz::Value> &w = waiting[n_waiting];
        w.resize(row.size());
        for (size_t i = 0; i < row.size(); ++i)
            doz::assign(w[i], row[i]);
        if (waiting_calls.size() <= n_waiting)
            waiting_calls.resize(n_waiting + 1);
        waiting_calls[n_waiting] = call;
        if (++n_waiting == batch)
            return flush();
        return {};
    }

    // Puts the waiting rows in: all of them in one statement (and their
    // keys in another) when there are as many as it takes, else one by
    // one.  A row whose key proves stored (or met earlier among them) is
    // taken back.
    Fault flush()
    {
        if (!failed.ok())
            return failed;
        size_t n = std::exchange(n_waiting, 0);
        if (n == 0)
            return {};
        if (n < batch) {
            for (size_t r = 0; r < n; ++r) {
                Inserted what;
                if (Fault f = add_row(waiting[r], has_key ? &waiting_keys[r] : nullptr, what); !f.ok())
                    return f;
                if (what != Inserted::REJECTED)
                    ++stored;
                else
                    taken.push_back(waiting_calls[r]);
            }
            return {};
        }
        const int per_row = static_cast<int>(t->info.def.cols.size()) + 1;
        for (size_t r = 0; r < n; ++r)
            bind_new(add_many, static_cast<int>(r) * per_row + 1, waiting[r]);
        if (Fault f = run(add_many); !f.ok())
            return f;
        // The rows took the ids after the highest stored, in turn.
        const RowId first = sqlite3_last_insert_rowid(db.db_) - static_cast<RowId>(n) + 1;
        int64_t in = static_cast<int64_t>(n);
        if (has_key) {
            for (size_t r = 0; r < n; ++r) {
                const std::string &k = waiting_keys[r];
                sqlite3_bind_blob(add_keys, 2 * static_cast<int>(r) + 1, k.data(), static_cast<int>(k.size()),
                                  SQLITE_STATIC);
                sqlite3_bind_int64(add_keys, 2 * static_cast<int>(r) + 2, first + static_cast<RowId>(r));
            }
            if (Fault f = run(add_keys); !f.ok())
                return f;
            if (sqlite3_changes64(db.db_) < in)
                for (size_t r = 0; r < n; ++r) {
                    RowId id = 0;
                    if (Fault f = stored_id(waiting_keys[r], id); !f.ok())
                        return f;
                    if (id != first + static_cast<RowId>(r)) {
                        if (Fault f = take_back(first + static_cast<RowId>(r)); !f.ok())
                            return f;
                        taken.push_back(waiting_calls[r]);
                        --in;
                    }
                }
        }
        rows += in;
        added += in;
        stored += in;
        return {};
    }

    Fault put(const std::vector<doz::Value> &row, OnDuplicate dup, Inserted &what)
    {
        if (!failed.ok())
            return failed;
        if (Fault f = flush(); !f.ok())
            return f;
        key.clear();
        if (Fault f = check_row(*t, row, has_key ? &key : nullptr, db.ordered_keys_); !f.ok())
            return f;
        if (Fault f = DbAccess::note_reals(db, *t, row); !f.ok())
            return failed = f;
        const bool full = t->info.def.fixed && rows >= t->info.def.maxsize;
        // Without a replace a keyed row goes in with one look at the key
        // table (its key added only when not stored, the row taken back
        // otherwise); a full table looks first, so a stored key is still
        // told from a row too many.
        const bool one_look = has_key && dup == OnDuplicate::REJECT && !full;
        if (has_key && !one_look) {
            RowId old = 0;
            if (Fault f = stored_id(key, old); !f.ok())
                return f;
            if (old) {
                if (dup == OnDuplicate::REJECT) {
                    what = Inserted::REJECTED;
                    return {};
                }
                what = Inserted::REPLACED;
                Fault f = db.update(t->info.def.name, old, row);
                if (!f.ok() && f.database == 0)
                    failed = f;
                return f;
            }
        }
        if (full)
            return db_fault(TABLE_FULL, t->info.def.name);
        return add_row(row, has_key ? &key : nullptr, what);
    }

    Fault finish()
    {
        if (Fault f = flush(); !f.ok())
            return f;
        Fault f = added ? DbAccess::count_rows(db, t->id, added) : Fault{};
        release();
        failed = change.finish(f);
        if (failed.ok())
            failed = db_fault(TRANSACTION);  // nothing more goes through a finished appender
        else
            return failed;
        return {};
    }
};

Appender::Appender() = default;
Appender::~Appender() = default;
Appender::Appender(Appender &&) noexcept = default;
Appender &Appender::operator=(Appender &&) noexcept = default;

Fault Appender::add(const std::vector<doz::Value> &row, OnDuplicate dup, Inserted &what)
{
    return st_ ? st_->put(row, dup, what) : db_fault(TRANSACTION);
}

Fault Appender::add_counted(const std::vector<doz::Value> &row, OnDuplicate dup)
{
    return st_ ? st_->put_counted(row, dup) : db_fault(TRANSACTION);
}

Fault Appender::flush()
{
    return st_ ? st_->flush() : db_fault(TRANSACTION);
}

int64_t Appender::stored() const { return st_ ? st_->stored : 0; }

std::vector<int64_t> Appender::kept_out() const
{
    std::vector<int64_t> out = st_ ? st_->taken : std::vector<int64_t>{};
    std::sort(out.begin(), out.end());
    return out;
}

Fault Appender::finish()
{
    return st_ ? st_->finish() : db_fault(TRANSACTION);
}

Fault Database::append(const std::string &name, Appender &out)
{
    out = Appender();
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::user_table(*this, name, t); !f.ok())
        return f;
    auto st = std::make_unique<AppendState>(*this, t);
    if (Fault f = st->open(); !f.ok())
        return f;
    out.st_ = std::move(st);
    return {};
}

}  // namespace dozstore
