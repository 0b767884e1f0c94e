// Rows read: a row by its id, the row count, fetches along the table's
// order, and scans through a cursor.

#include "dozst_access.h"

#include <algorithm>
#include <optional>

namespace dozstore {

namespace {

// The row's id first, then its values; without `ids` the values alone.
std::string select_list(const TableEntry &t, bool ids = true)
{
    // With ids the row's id is statement column 0 and value i sits at column i + 1, which read_row
    // relies on. Without ids only the first column goes without a comma: two columns give "SELECT
    // c0, c1 FROM <data>".
    std::string sql = ids ? std::string("SELECT ") + id_column(t) : "SELECT ";
    for (size_t i = 0; i < t.info.def.cols.size(); ++i)
        sql += (ids || i ? ", c" : "c") + std::to_string(i);
    return sql + " FROM " + t.data;
}

// The table named and, for a system relation, its rows (none for a
// user's table, whose rows are read from its data table).
Fault lookup_rows(Database &db, const std::string &name, std::shared_ptr<TableEntry> &t, std::optional<Relation> &sys)
{
    if (Fault f = DbAccess::lookup(db, name, t); !f.ok())
        return f;
    // sys stays empty for a user's table, and callers test it to choose between the relation's
    // rows and a query on the data table.
    if (!t->info.system)
        return {};
    sys.emplace();
    return db.system_relation(name, *sys);
}

Fault read_row(const TableEntry &t, sqlite3_stmt *st, std::vector<doz::Value> &row)
{
    // Values are read from column i + 1 because select_list puts the id first. Any value
    // read_value refuses fails the whole row as damaged, and row may be left partly filled.
    row.resize(t.info.items.size());
    for (size_t i = 0; i < row.size(); ++i)
        if (!read_value(t.info.items[i], st, static_cast<int>(i) + 1, row[i]))
            return filer_fault(FILER_DAMAGED, t.info.def.name);
    return {};
}

}  // namespace

Fault Database::get(const std::string &name, RowId id, std::vector<doz::Value> &row)
{
    std::shared_ptr<TableEntry> t;
    std::optional<Relation> sys;
    if (Fault f = lookup_rows(*this, name, t, sys); !f.ok())
        return f;
    if (sys) {
        // A system relation's rows are named by their place from 1: id 3 is rows[2], and 0, a
        // negative id or one past the end is NO_ROW.
        if (id < 1 || static_cast<size_t>(id) > sys->rows.size())
            return db_fault(NO_ROW, std::to_string(id));
        row = sys->rows[static_cast<size_t>(id - 1)];
        return {};
    }
    // This is a lookup by id, so the index that serves it is asked for first; its result does not
    // stop the read.
    DbAccess::index_ids(*this, *t, true);
    S st;
    if (Fault f = DbAccess::prep(*this, select_list(*t) + " WHERE " + id_column(*t) + "=?", st); !f.ok())
        return f;
    sqlite3_bind_int64(st, 1, id);
    int rc = sqlite3_step(st);
    // DONE means no stored row has that id, which is NO_ROW rather than an SQL fault.
    if (rc == SQLITE_DONE)
        return db_fault(NO_ROW, std::to_string(id));
    if (rc != SQLITE_ROW)
        return sql_fault(db_, rc);
    return read_row(*t, st, row);
}

Fault Database::count(const std::string &name, int64_t &rows)
{
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::lookup(*this, name, t); !f.ok())
        return f;
    // The count comes from sysinfo's SIZE entry for the table's dname, not from a query over the
    // data table here.
    return sysinfo("", t->info.dname, "SIZE", rows);
}

Fault Database::fetch(const std::string &name, Fetch where, RowId current, RowId &id, std::vector<doz::Value> &row)
{
    std::shared_ptr<TableEntry> t;
    std::optional<Relation> sys;
    if (Fault f = lookup_rows(*this, name, t, sys); !f.ok())
        return f;
    if (sys) {
        int64_t n = static_cast<int64_t>(sys->rows.size());
        // have: current names a row of the relation. With n = 3, NEXT from 3 gives id 4, which is
        // END_OF_TABLE, and PREVIOUS from 1 gives 0, which is START_OF_TABLE. NEXT from 5 is
        // NO_CURRENT because that test comes first.
        bool have = current >= 1 && current <= n;
        switch (where) {
        case Fetch::FIRST: id = 1; break;
        case Fetch::LAST: id = n; break;
        case Fetch::CURRENT: id = current; break;
        case Fetch::NEXT: id = current + 1; break;
        case Fetch::PREVIOUS: id = current - 1; break;
        }
        // An empty relation answers every fetch with NO_CURRENT, FIRST and LAST included.
        if (n == 0 || ((where == Fetch::NEXT || where == Fetch::PREVIOUS || where == Fetch::CURRENT) && !have))
            return db_fault(NO_CURRENT, t->info.def.name);
        if (id > n)
            return db_fault(END_OF_TABLE, t->info.def.name);
        if (id < 1)
            return db_fault(START_OF_TABLE, t->info.def.name);
        row = sys->rows[static_cast<size_t>(id - 1)];
        return {};
    }
    // The rows lie in the table's order (nat, or seq in the older layout);
    // a row is named by its id.
    std::string base = select_list(*t), o = t->info.sequenced && t->older_layout ? "seq" : "nat", idc = id_column(*t);
    std::string sql;
    switch (where) {
    case Fetch::FIRST: sql = base + " ORDER BY " + o + " LIMIT 1"; break;
    case Fetch::LAST: sql = base + " ORDER BY " + o + " DESC LIMIT 1"; break;
    case Fetch::CURRENT: sql = base + " WHERE " + idc + "=?"; break;
    case Fetch::NEXT:
        // The next row is the one with the least order value above the current row's, found
        // through a subquery on the current id. A current id no longer stored makes the subquery
        // NULL and finds nothing, hence the check below.
        sql = base + " WHERE " + o + ">(SELECT " + o + " FROM " + t->data + " WHERE " + idc + "=?) ORDER BY " + o +
              " LIMIT 1";
        break;
    case Fetch::PREVIOUS:
        sql = base + " WHERE " + o + "<(SELECT " + o + " FROM " + t->data + " WHERE " + idc + "=?) ORDER BY " + o +
              " DESC LIMIT 1";
        break;
    }
    if (where != Fetch::FIRST && where != Fetch::LAST)
        DbAccess::index_ids(*this, *t, true);
    if (where == Fetch::NEXT || where == Fetch::PREVIOUS) {
        // Moving needs a current row that is still stored.
        std::vector<doz::Value> scratch;
        // Without this, a deleted current row would look like the end or start of the table. Any
        // failure of get, an SQL fault included, is reported as NO_CURRENT.
        if (!get(name, current, scratch).ok())
            return db_fault(NO_CURRENT, t->info.def.name);
    }
    S st;
    if (Fault f = DbAccess::prep(*this, sql, st); !f.ok())
        return f;
    // FIRST and LAST have no parameter. The others have one ?, bound to current, which for NEXT
    // and PREVIOUS sits in the subquery.
    if (sqlite3_bind_parameter_count(st))
        sqlite3_bind_int64(st, 1, current);
    int rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
        if (where == Fetch::NEXT)
            return db_fault(END_OF_TABLE, t->info.def.name);
        if (where == Fetch::PREVIOUS)
            return db_fault(START_OF_TABLE, t->info.def.name);
        // What is left is FIRST or LAST on an empty table, or CURRENT with an id not stored.
        return db_fault(NO_CURRENT, t->info.def.name);
    }
    if (rc != SQLITE_ROW)
        return sql_fault(db_, rc);
    // Column 0 is the id because select_list was called with ids.
    id = sqlite3_column_int64(st, 0);
    return read_row(*t, st, row);
}

Fault Database::scan(const std::string &name, Cursor &cursor, std::function<bool()> stop, const Condition *where,
                     bool ids, const std::vector<int> *pick)
{
    // Move assignment finalizes any statement the cursor held, so an early return below leaves
    // none of the old scan behind.
    cursor = Cursor();
    std::shared_ptr<TableEntry> t;
    if (Fault f = DbAccess::lookup(*this, name, t); !f.ok())
        return f;
    std::vector<int> all;
    if (!pick) {
        for (size_t i = 0; i < t->info.items.size(); ++i)
            all.push_back(static_cast<int>(i));
        pick = &all;
    }
    for (int at : *pick) {
        if (at < 0 || static_cast<size_t>(at) >= t->info.items.size())
            return db_fault(BAD_SETTING, t->info.def.name);
        cursor.items_.push_back(t->info.items[static_cast<size_t>(at)]);
        cursor.cols_.push_back(column_of(cursor.items_.back()));
        cursor.reals_.push_back(real_type(cursor.items_.back().type));
    }
    cursor.stop_ = std::move(stop);
    if (t->info.system) {
        // System rows are all fetched now into sys_. When a pick was given, next() picks the items
        // from each row through pick_.
        cursor.picked_ = pick != &all;
        cursor.pick_ = *pick;
        cursor.sys_ = std::make_shared<Relation>();
        return system_relation(name, *cursor.sys_);
    }
    // A table with no columns still selects something.
    cursor.ids_ = ids || pick->empty();
    std::string sql = cursor.ids_ ? std::string("SELECT ") + id_column(*t) : "SELECT ";
    for (size_t i = 0; i < pick->size(); ++i)
        sql += (cursor.ids_ || i ? ", c" : "c") + std::to_string((*pick)[i]);
    sql += " FROM " + t->data;
    std::vector<doz::Value> params;
    if (where) {
        std::string cond;
        if (!condition_sql(*t, *where, 0, cond, params))
            return db_fault(BAD_SETTING, t->info.def.name);
        sql += " WHERE " + cond;
    }
    // Every table, sequenced or not, lies in its order: one pass along it.
    sql += std::string(" ORDER BY ") + order_column(*t);
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), -1, &cursor.stmt_, nullptr);
    if (rc != SQLITE_OK)
        return sql_fault(db_, rc);
    // params were filled by condition_sql along with the condition text and are bound once the
    // statement is prepared.
    bind_params(cursor.stmt_, params);
    return {};
}

// Called after each stored row a cursor steps to, with that cursor's count so far. System rows
// never reach it.
std::function<void(int64_t rows)> cursor_step_hook;

Cursor::~Cursor() { sqlite3_finalize(stmt_); }

Cursor::Cursor(Cursor &&o) noexcept { *this = std::move(o); }

Cursor &Cursor::operator=(Cursor &&o) noexcept
{
    // A self-move would otherwise finalize the very statement it keeps. Nulling o.stmt_ keeps o's
    // destructor from finalizing the moved statement.
    if (this != &o) {
        sqlite3_finalize(stmt_);
        stmt_ = std::exchange(o.stmt_, nullptr);
        items_ = std::move(o.items_);
        reals_ = std::move(o.reals_);
        pick_ = std::move(o.pick_);
        picked_ = o.picked_;
        ids_ = o.ids_;
        cols_ = std::move(o.cols_);
        sys_ = std::move(o.sys_);
        sys_pos_ = o.sys_pos_;
        stop_ = std::move(o.stop_);
        polls_ = o.polls_;
        stepped_ = o.stepped_;
        fault_ = std::move(o.fault_);
    }
    return *this;
}

// Whether the caller asked to stop (asked every 64 rows).
bool Cursor::stopped()
{
    // stop_ is asked on the 1st, 65th, 129th… call. When it answers yes, fault_ takes query 7, the
    // same mark sequence_by gives a stopped rewrite.
    if (stop_ && (polls_++ & 63) == 0 && stop_()) {
        fault_.query = 7;
        return true;
    }
    return false;
}

// Steps to the next stored row: false at the end (the statement let go)
// or on a fault, kept.
bool Cursor::step_row()
{
    // After the end the statement is gone, so later calls return false at once.
    if (!stmt_)
        return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_DONE) {
        sqlite3_finalize(stmt_);
        stmt_ = nullptr;
        return false;
    }
    if (rc != SQLITE_ROW) {
        // The statement is kept here. false means both the end and a fault, and fault_ tells them
        // apart.
        fault_ = sql_fault(sqlite3_db_handle(stmt_), rc);
        return false;
    }
    if (cursor_step_hook)
        cursor_step_hook(++stepped_);
    return true;
}

bool Cursor::next(std::vector<doz::Value> &row, RowId *id)
{
    // A kept fault or a stop ends the scan before any row, for system relations too.
    if (!fault_.ok() || stopped())
        return false;
    if (sys_) {
        if (sys_pos_ >= sys_->rows.size())
            return false;
        const std::vector<doz::Value> &whole = sys_->rows[sys_pos_++];
        if (!picked_) {
            row = whole;
        } else {
            row.resize(pick_.size());
            for (size_t i = 0; i < pick_.size(); ++i)
                row[i] = static_cast<size_t>(pick_[i]) < whole.size() ? whole[static_cast<size_t>(pick_[i])]
                                                                       : doz::Value{};
        }
        if (id)
            *id = static_cast<RowId>(sys_pos_);
        return true;
    }
    if (!step_row())
        return false;
    if (id)
        *id = ids_ ? sqlite3_column_int64(stmt_, 0) : 0;
    if (row.size() != items_.size())
        row.resize(items_.size());
    const int first = ids_ ? 1 : 0;
    for (size_t i = 0; i < items_.size(); ++i)
        if (!read_number(items_[i], stmt_, static_cast<int>(i) + first, row[i]) &&
            !read_other(items_[i], stmt_, static_cast<int>(i) + first, row[i])) {
            fault_ = filer_fault(FILER_DAMAGED);
            return false;
        }
    return true;
}

namespace {

// A type whose single value is one element of a whole number or a real.
bool single_element(const Item &it)
{
    return it.arr == 0 && it.type != doz::STRING && it.type != doz::BLOB && it.type != doz::COMPLEX;
}

}  // namespace

// True for a cursor with no items as well.
bool Cursor::singles_only() const { return std::all_of(items_.begin(), items_.end(), single_element); }

// e and present must each have room for one entry per picked item.
bool Cursor::next_singles(doz::Elem *e, unsigned char *present)
{
    if (sys_) {
        std::vector<doz::Value> row;
        if (!next(row))
            return false;
        for (size_t i = 0; i < row.size() && i < items_.size(); ++i) {
            // A system value counts only when it is not null and holds exactly one element.
            present[i] = !row[i].null && row[i].e.size() == 1;
            e[i] = present[i] ? row[i].e[0] : doz::Elem{};
        }
        return true;
    }
    if (!fault_.ok() || stopped() || !step_row())
        return false;
    // Read as read_value() reads each: a null is absent, a real SQLite
    // would not keep bit for bit comes as its eight bytes, and a whole
    // number is read whatever its stored kind.
    const int first = ids_ ? 1 : 0;
    const size_t n = reals_.size();
    for (size_t i = 0; i < n; ++i) {
        const int col = static_cast<int>(i) + first;
        sqlite3_value *m = sqlite3_column_value(stmt_, col);
        const int kind = sqlite3_value_type(m);
        e[i] = doz::Elem{};
        present[i] = kind != SQLITE_NULL;
        if (kind == SQLITE_NULL)
            continue;
        // SQLite converts whatever is stored to a whole number, so the stored kind does not
        // matter.
        if (!reals_[i]) {
            e[i].i = sqlite3_value_int64(m);
        } else if (kind != SQLITE_BLOB) {
            e[i].r = sqlite3_value_double(m);
        } else if (const void *bytes = sqlite3_value_blob(m); bytes && sqlite3_value_bytes(m) == 8) {
            std::memcpy(&e[i].r, bytes, 8);
        } else {
            fault_ = filer_fault(FILER_DAMAGED);
            return false;
        }
    }
    return true;
}

}  // namespace dozstore
