// A table's order kept in the rows themselves: row ids that stay with
// their rows through SEQUENCE BY and back, changes to a sequenced table,
// the rows as they lie in the file, and databases written in the older
// layouts (natural order with each row's place beside it; keys in the
// rows) read as they were.

#include "dozst_testkit.h"
#include "vxtest_layout.h"

#include <sqlite3.h>

#include <algorithm>
#include <map>

using namespace dozst_test;

namespace {

// A query on the database file itself, one text line per row ("a|b").
std::vector<std::string> raw_rows(const std::string &server, const std::string &sql)
{
    sqlite3 *raw = nullptr;
    EXPECT_EQ(sqlite3_open((server + "/DEMO/doz.sqlite").c_str(), &raw), SQLITE_OK);
    std::vector<std::string> out;
    sqlite3_stmt *st = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(raw, sql.c_str(), -1, &st, nullptr), SQLITE_OK) << sqlite3_errmsg(raw);
    while (st && sqlite3_step(st) == SQLITE_ROW) {
        std::string line;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const unsigned char *t = sqlite3_column_text(st, i);
            line += (i ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "NULL");
        }
        out.push_back(line);
    }
    sqlite3_finalize(st);
    sqlite3_close(raw);
    return out;
}

void raw_exec(const std::string &server, const std::string &sql)
{
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open((server + "/DEMO/doz.sqlite").c_str(), &raw), SQLITE_OK);
    char *err = nullptr;
    EXPECT_EQ(sqlite3_exec(raw, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
    sqlite3_free(err);
    sqlite3_close(raw);
}

// The value of each row by its id, read one by one.
std::map<RowId, int64_t> by_id(Database &db, const std::string &table, const std::vector<RowId> &ids)
{
    std::map<RowId, int64_t> out;
    for (RowId id : ids) {
        std::vector<doz::Value> row;
        Fault f = db.get(table, id, row);
        EXPECT_TRUE(f.ok()) << id << " " << codes(f);
        if (f.ok())
            out[id] = row[0].e[0].i;
    }
    return out;
}

TEST_F(StoreTest, RowIdsStayWithTheirRowsThroughSequenceAndBack)
{
    auto db = open();
    make_numbers(*db, "T", true);
    for (int n : {40, 10, 30, 20, 50})
        ASSERT_FAULT_OK(add(*db, "T", n));
    std::vector<RowId> ids;
    read_all(*db, "T", &ids);
    const auto before = by_id(*db, "T", ids);

    // Sequenced by value: reads follow it, each id still names its row,
    // and the file holds the rows in that order (no sort at each read).
    const std::vector<RowId> ascending = {ids[1], ids[3], ids[2], ids[0], ids[4]};
    ASSERT_FAULT_OK(db->sequence("T", ascending));
    std::vector<RowId> seq_ids;
    EXPECT_EQ(numbers(*db, "T"), (std::vector<int64_t>{10, 20, 30, 40, 50}));
    read_all(*db, "T", &seq_ids);
    EXPECT_EQ(seq_ids, ascending);
    EXPECT_EQ(by_id(*db, "T", ids), before);
    EXPECT_EQ(raw_rows(server, "SELECT c0 FROM d000000001 ORDER BY rowid"),
              (std::vector<std::string>{"10", "20", "30", "40", "50"}));

    // Changes by id on the sequenced table: an update and a replace keep
    // the row's place, an erase takes the row named, a new row goes last
    // with an id of its own, and a stored key is still refused.
    ASSERT_FAULT_OK(db->update("T", ids[2], {doz::make_long(33)}));
    Inserted what = Inserted::NEW;
    ASSERT_FAULT_OK(add(*db, "T", 20, &what, OnDuplicate::REPLACE));
    EXPECT_EQ(what, Inserted::REPLACED);
    EXPECT_EQ(add(*db, "T", 40, &what).database, 0);
    EXPECT_EQ(what, Inserted::REJECTED);
    ASSERT_FAULT_OK(db->erase("T", ids[0]));
    RowId late = 0;
    ASSERT_FAULT_OK(db->insert("T", {doz::make_long(5)}, OnDuplicate::REJECT, what, &late));
    for (RowId id : ids)
        EXPECT_NE(late, id);
    EXPECT_EQ(numbers(*db, "T"), (std::vector<int64_t>{10, 20, 33, 50, 5}));
    std::vector<RowId> now;
    read_all(*db, "T", &now);
    EXPECT_EQ(now, (std::vector<RowId>{ids[1], ids[3], ids[2], ids[4], late}));
    std::vector<doz::Value> row;
    EXPECT_EQ(db->get("T", ids[0], row).database, NO_ROW);
    ASSERT_FAULT_OK(db->get("T", late, row));
    EXPECT_EQ(row[0].e[0].i, 5);

    // The row editor's moves go by the order and name rows by their ids.
    RowId at = 0;
    ASSERT_FAULT_OK(db->fetch("T", Fetch::NEXT, ids[3], at, row));
    EXPECT_EQ(at, ids[2]);
    ASSERT_FAULT_OK(db->fetch("T", Fetch::PREVIOUS, ids[3], at, row));
    EXPECT_EQ(at, ids[1]);
    ASSERT_FAULT_OK(db->fetch("T", Fetch::LAST, 0, at, row));
    EXPECT_EQ(at, late);

    // Sequenced again by the reverse, then back to natural order: the
    // rows of before in their first order, the late row after them, every
    // id unchanged.
    std::vector<RowId> reverse(now.rbegin(), now.rend());
    ASSERT_FAULT_OK(db->sequence("T", reverse));
    EXPECT_EQ(numbers(*db, "T"), (std::vector<int64_t>{5, 50, 33, 20, 10}));
    ASSERT_FAULT_OK(db->unsequence("T"));
    EXPECT_EQ(numbers(*db, "T"), (std::vector<int64_t>{10, 33, 20, 50, 5}));
    std::vector<RowId> natural;
    read_all(*db, "T", &natural);
    EXPECT_EQ(natural, (std::vector<RowId>{ids[1], ids[2], ids[3], ids[4], late}));
    EXPECT_EQ(raw_rows(server, "SELECT c0 FROM d000000001 ORDER BY rowid"),
              (std::vector<std::string>{"10", "33", "20", "50", "5"}));
    EXPECT_EQ(add(*db, "T", 33, &what).database, 0);
    EXPECT_EQ(what, Inserted::REJECTED) << "the key index is made again with the rows";
}

TEST_F(StoreTest, SequencingKeepsTheTablesIndexesAndAnEmptyTableTakesRows)
{
    auto db = open();
    make_numbers(*db, "T", true);
    for (int n : {3, 1, 2})
        ASSERT_FAULT_OK(add(*db, "T", n));
    int32_t xno = 0;
    ASSERT_FAULT_OK(db->create_index("T", false, false, {{"N", false, false}}, "", xno));
    std::vector<RowId> ids;
    read_all(*db, "T", &ids);
    ASSERT_FAULT_OK(db->sequence("T", std::vector<RowId>{ids[1], ids[2], ids[0]}));
    const std::string indexes = "SELECT name FROM sqlite_master WHERE type='index' AND tbl_name='d000000001' "
                                "AND sql IS NOT NULL ORDER BY name";
    // The index of the ids comes with the first look by id, not with the
    // rows' new order.
    EXPECT_EQ(raw_rows(server, indexes), (std::vector<std::string>{"d000000001_x" + std::to_string(xno)}));
    std::vector<doz::Value> row;
    ASSERT_FAULT_OK(db->get("T", ids[0], row));
    EXPECT_EQ(row[0].e[0].i, 3);
    EXPECT_EQ(raw_rows(server, indexes),
              (std::vector<std::string>{"d000000001_seq", "d000000001_x" + std::to_string(xno)}));
    ASSERT_FAULT_OK(db->unsequence("T"));
    EXPECT_EQ(raw_rows(server, indexes),
              (std::vector<std::string>{"d000000001_x" + std::to_string(xno)}));

    // An empty sequenced table: its first rows get ids (never 0, which
    // names no row) and follow one another, one by one or appended.
    make_numbers(*db, "E");
    ASSERT_FAULT_OK(db->sequence("E", std::vector<RowId>{}));
    RowId first = 0;
    Inserted what = Inserted::NEW;
    ASSERT_FAULT_OK(db->insert("E", {doz::make_long(7)}, OnDuplicate::REJECT, what, &first));
    EXPECT_GT(first, 0);
    Appender app;
    ASSERT_FAULT_OK(db->append("E", app));
    for (int v : {8, 9})
        ASSERT_FAULT_OK(app.add({doz::make_long(v)}, OnDuplicate::REJECT, what));
    ASSERT_FAULT_OK(app.finish());
    std::vector<RowId> e_ids;
    EXPECT_EQ(read_all(*db, "E", &e_ids).size(), 3u);
    EXPECT_EQ(numbers(*db, "E"), (std::vector<int64_t>{7, 8, 9}));
    EXPECT_EQ(e_ids.front(), first);
    EXPECT_LT(e_ids[0], e_ids[1]);
    EXPECT_LT(e_ids[1], e_ids[2]);
}

// Back to natural order from each way the stored order can stand against
// the ids: every place its id (the rows stay where they lie), ascending
// ids with gaps or later rows (copied along the table), and another order
// (copied in the order of the ids).  Each way ends with every row's id as
// its place in the file, the ids in natural order, the key index made
// again, no index of the ids, and a later row and a later SEQUENCE BY
// taken as on any table.
TEST_F(StoreTest, BackToNaturalOrderFromEachStoredOrder)
{
    const struct {
        const char *name;
        bool erase_first;   // a gap in the ids before sequencing
        bool reversed;      // sequenced in reverse, else in natural order
        bool add_after;     // a row added while sequenced
        bool rewritten;     // the table is written anew
        bool keys_with_ids = false;  // keys added in ascending order, else 4, 2, 3, 1
        int erase_before = -1;       // the row (by its place among the ids) erased before sequencing
        int erase_after = -1;        // the row erased while sequenced
    } cases[] = {
        {"every place its id", false, false, false, false},
        {"ids with a gap", true, false, false, true},
        {"a row added while sequenced", false, false, true, false},
        {"a gap and a row added", true, false, true, true},
        {"another order", false, true, false, true},
        {"ids with a gap, keys ascending with them", true, false, false, true, true},
        {"another order, keys ascending with the ids", false, true, true, true, true},
        // In another order the rows are numbered as they come when their
        // ids run from 1 to the number of rows; other ids are given.
        {"another order, ids with a gap at the start", true, true, false, true},
        {"another order, ids with a gap between", false, true, false, true, false, 1},
        {"another order, the first id erased while sequenced", false, true, false, true, false, -1, 0},
        {"another order, the last id erased while sequenced", false, true, false, true, false, -1, 3},
        {"another order, an id between erased while sequenced", false, true, true, true, false, -1, 1},
    };
    auto db = open();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        make_numbers(*db, "T", true);
        const std::vector<std::string> named = raw_rows(server, "SELECT printf('d%09d', id) FROM doz_relations WHERE name='T'");
        ASSERT_EQ(named.size(), 1u);
        const std::string dt = named[0];
        const std::string root = "SELECT rootpage FROM sqlite_master WHERE name='" + dt + "'";
        for (int n : c.keys_with_ids ? std::vector<int>{1, 2, 3, 4} : std::vector<int>{4, 2, 3, 1})
            ASSERT_FAULT_OK(add(*db, "T", n));
        std::vector<RowId> ids;
        read_all(*db, "T", &ids);
        if (c.erase_first) {
            ASSERT_FAULT_OK(db->erase("T", ids[0]));
            ids.erase(ids.begin());
        }
        if (c.erase_before >= 0) {
            ASSERT_FAULT_OK(db->erase("T", ids[static_cast<size_t>(c.erase_before)]));
            ids.erase(ids.begin() + c.erase_before);
        }
        std::vector<RowId> order = ids;
        if (c.reversed)
            std::reverse(order.begin(), order.end());
        ASSERT_FAULT_OK(db->sequence("T", order));
        if (c.erase_after >= 0) {
            ASSERT_FAULT_OK(db->erase("T", ids[static_cast<size_t>(c.erase_after)]));
            ids.erase(ids.begin() + c.erase_after);
        }
        if (c.add_after) {
            RowId late = 0;
            Inserted what = Inserted::NEW;
            ASSERT_FAULT_OK(db->insert("T", {doz::make_long(9)}, OnDuplicate::REJECT, what, &late));
            ids.push_back(late);
        }
        std::map<RowId, int64_t> values = by_id(*db, "T", ids);
        const std::vector<std::string> root_before = raw_rows(server, root);
        ASSERT_FAULT_OK(db->unsequence("T"));

        EXPECT_EQ(raw_rows(server, root) != root_before, c.rewritten);
        std::vector<RowId> natural;
        read_all(*db, "T", &natural);
        EXPECT_EQ(natural, ids);
        EXPECT_EQ(by_id(*db, "T", ids), values);
        std::vector<std::string> places;
        for (RowId id : ids)
            places.push_back(std::to_string(id));
        EXPECT_EQ(raw_rows(server, "SELECT nat FROM " + dt + " ORDER BY rowid"), places);
        EXPECT_TRUE(raw_rows(server, "SELECT name FROM sqlite_master WHERE name='" + dt + "_seq'").empty());
        Inserted what = Inserted::NEW;
        EXPECT_EQ(add(*db, "T", 3, &what).database, 0);
        EXPECT_EQ(what, Inserted::REJECTED) << "the key table follows the rows";
        // It names every row by its id, the row's place again.
        EXPECT_EQ(raw_rows(server, "SELECT id FROM k" + dt.substr(1) + " ORDER BY id"), places);
        EXPECT_EQ(raw_rows(server, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));

        RowId later = 0;
        ASSERT_FAULT_OK(db->insert("T", {doz::make_long(7)}, OnDuplicate::REJECT, what, &later));
        EXPECT_GT(later, ids.back());
        ids.push_back(later);
        values[later] = 7;
        natural.clear();
        read_all(*db, "T", &natural);
        EXPECT_EQ(natural, ids);
        std::vector<RowId> reverse(ids.rbegin(), ids.rend());
        ASSERT_FAULT_OK(db->sequence("T", reverse));
        natural.clear();
        read_all(*db, "T", &natural);
        EXPECT_EQ(natural, reverse);
        EXPECT_EQ(by_id(*db, "T", ids), values);
        ASSERT_FAULT_OK(db->drop_table("T"));
    }
}

TEST_F(StoreTest, SequencingInsideATransactionIsUndoneWithIt)
{
    auto db = open();
    make_numbers(*db, "T", true);
    for (int n : {2, 3, 1})
        ASSERT_FAULT_OK(add(*db, "T", n));
    std::vector<RowId> ids;
    read_all(*db, "T", &ids);
    // SEQUENCE BY with the order given, SEQUENCE, SEQUENCE BY a column
    // sorted by the storage itself (the last from the order 3, 2, 1 the
    // second leaves).
    for (int how : {0, 1, 2}) {
        const bool sequenced_before = how == 1;
        SCOPED_TRACE(how == 0 ? "ordered, natural before" : how == 1 ? "sequenced before" : "sorted, sequenced before");
        if (sequenced_before)
            ASSERT_FAULT_OK(db->sequence("T", std::vector<RowId>{ids[1], ids[0], ids[2]}));
        const std::vector<int64_t> was = numbers(*db, "T");
        ASSERT_FAULT_OK(db->begin());
        if (how == 1) {
            ASSERT_FAULT_OK(db->unsequence("T"));
        } else if (how == 0) {
            ASSERT_FAULT_OK(db->sequence("T", std::vector<RowId>{ids[2], ids[0], ids[1]}));
        } else {
            bool done = false;
            const OrderColumn by_n[] = {{0, false}};
            ASSERT_FAULT_OK(db->sequence_by("T", by_n, {}, done));
            ASSERT_TRUE(done);
            EXPECT_EQ(numbers(*db, "T"), (std::vector<int64_t>{1, 2, 3}));
        }
        EXPECT_NE(numbers(*db, "T"), was);
        ASSERT_FAULT_OK(add(*db, "T", 9));
        ASSERT_FAULT_OK(db->rollback());
        EXPECT_EQ(numbers(*db, "T"), was);
        EXPECT_EQ(by_id(*db, "T", ids), (std::map<RowId, int64_t>{{ids[0], 2}, {ids[1], 3}, {ids[2], 1}}));
        Inserted what = Inserted::NEW;
        EXPECT_EQ(add(*db, "T", 3, &what).database, 0);
        EXPECT_EQ(what, Inserted::REJECTED);
    }
}

TEST_F(StoreTest, DatabaseInTheOlderLayoutReadsAsItWasAndIsRewrittenOnce)
{
    // Written as the older layout had it: rows by id (nat) in natural
    // order, a sequenced table's order in seq under an index, format 1.
    {
        auto db = open();
        make_numbers(*db, "S", true);
        make_numbers(*db, "P");
        for (int n : {10, 20, 30, 40})
            ASSERT_FAULT_OK(add(*db, "S", n));
        for (int n : {1, 2})
            ASSERT_FAULT_OK(add(*db, "P", n));
        ASSERT_FAULT_OK(db->erase("S", 2));  // the row of 20: ids 1, 3, 4 stay
    }
    raw_exec(server, vxtest::keys_into_rows_sql("d000000001", "k000000001", 1, false) +
                         vxtest::keys_into_rows_sql("d000000002", "", 1, false));
    raw_exec(server, "UPDATE d000000001 SET seq = CASE nat WHEN 4 THEN 0 WHEN 1 THEN 1 WHEN 3 THEN 2 END;"
                     "INSERT INTO d000000001 VALUES(7, 3, x'0308000000800000000000000F', 15);"
                     "CREATE INDEX d000000001_seq ON d000000001(seq);"
                     "UPDATE doz_relations SET sequenced=1, nrows=nrows+1 WHERE name='S';"
                     "UPDATE doz_meta SET value=1 WHERE key='format'");
    ASSERT_EQ(raw_rows(server, "SELECT value FROM doz_meta WHERE key='format'"), (std::vector<std::string>{"1"}));

    auto db = open();
    EXPECT_EQ(raw_rows(server, "SELECT value FROM doz_meta WHERE key='format'"), (std::vector<std::string>{"3"}));
    EXPECT_EQ(numbers(*db, "S"), (std::vector<int64_t>{40, 10, 30, 15}));
    EXPECT_EQ(numbers(*db, "P"), (std::vector<int64_t>{1, 2}));
    std::vector<RowId> ids;
    read_all(*db, "S", &ids);
    EXPECT_EQ(ids, (std::vector<RowId>{4, 1, 3, 7})) << "each row keeps its id";
    EXPECT_EQ(raw_rows(server, "SELECT nat, seq, c0 FROM d000000001 ORDER BY nat"),
              (std::vector<std::string>{"1|4|40", "2|1|10", "3|3|30", "4|7|15"}));
    EXPECT_EQ(raw_rows(server, "SELECT id FROM k000000001 ORDER BY kb"), (std::vector<std::string>{"1", "7", "3", "4"}))
        << "each key names its row's id";
    Inserted what = Inserted::NEW;
    EXPECT_EQ(add(*db, "S", 30, &what).database, 0);
    EXPECT_EQ(what, Inserted::REJECTED);
    ASSERT_FAULT_OK(add(*db, "S", 5));
    EXPECT_EQ(numbers(*db, "S"), (std::vector<int64_t>{40, 10, 30, 15, 5}));
    ASSERT_FAULT_OK(db->unsequence("S"));
    EXPECT_EQ(numbers(*db, "S"), (std::vector<int64_t>{10, 30, 40, 15, 5}));
    db.reset();

    // A later open finds nothing more to do.
    db = open();
    EXPECT_EQ(numbers(*db, "S"), (std::vector<int64_t>{10, 30, 40, 15, 5}));
    db.reset();

    // A file of a format this program does not know is refused.
    raw_exec(server, "UPDATE doz_meta SET value=4 WHERE key='format'");
    Fault f;
    EXPECT_EQ(Database::open(server, "DEMO", "", OpenMode::SHARED, "BRASK", pass, f), nullptr);
    EXPECT_EQ(f.database, NOT_A_DATABASE);
}

// A database of format 2 (each row's key in the row, under an index naming
// the row's place) is rewritten at its first open: the keys go into the
// key table naming the rows' ids, out of the rows; the rows stay where
// they lie with their ids, and the keys keep refusing a second row of a
// key through every way in, follow an update and go with an erase.
TEST_F(StoreTest, DatabaseWithKeysInTheRowsIsRewrittenOnce)
{
    for (bool sequenced : {false, true}) {
        SCOPED_TRACE(sequenced ? "sequenced" : "natural order");
        TearDown();
        SetUp();
        std::vector<RowId> ids;
        {
            auto db = open();
            make_numbers(*db, "S", true);
            for (int n : {40, 10, 30, 20})
                ASSERT_FAULT_OK(add(*db, "S", n));
            read_all(*db, "S", &ids);
            ASSERT_FAULT_OK(db->erase("S", ids[3]));  // a gap in the ids
            ids.pop_back();
            if (sequenced)
                ASSERT_FAULT_OK(db->sequence("S", std::vector<RowId>{ids[1], ids[2], ids[0]}));
        }
        raw_exec(server, vxtest::keys_into_rows_sql("d000000001", "k000000001", 1, sequenced) +
                             "UPDATE doz_meta SET value=2 WHERE key='format'");
        const std::vector<std::string> older = raw_rows(server, "SELECT nat, seq, c0 FROM d000000001 ORDER BY nat");
        ASSERT_EQ(raw_rows(server, "SELECT count(*) FROM d000000001 WHERE kb IS NOT NULL"),
                  (std::vector<std::string>{"3"}));

        auto db = open();
        EXPECT_EQ(raw_rows(server, "SELECT value FROM doz_meta WHERE key='format'"), (std::vector<std::string>{"3"}));
        EXPECT_EQ(raw_rows(server, "SELECT nat, seq, c0 FROM d000000001 ORDER BY nat"), older) << "rows where they lay";
        EXPECT_EQ(raw_rows(server, "SELECT count(*) FROM pragma_table_info('d000000001') WHERE name='kb'"),
                  (std::vector<std::string>{"0"}));
        EXPECT_TRUE(raw_rows(server, "SELECT name FROM sqlite_master WHERE name='d000000001_key'").empty());
        const std::string id_col = sequenced ? "seq" : "nat";
        EXPECT_EQ(raw_rows(server, "SELECT count(*) FROM k000000001 k JOIN d000000001 d ON d." + id_col + "=k.id"),
                  (std::vector<std::string>{"3"}))
            << "every key names its row's id";
        std::vector<RowId> now;
        const std::vector<int64_t> expected =
            sequenced ? std::vector<int64_t>{10, 30, 40} : std::vector<int64_t>{40, 10, 30};
        EXPECT_EQ(numbers(*db, "S"), expected);
        read_all(*db, "S", &now);
        const std::vector<RowId> in_order = sequenced ? std::vector<RowId>{ids[1], ids[2], ids[0]} : ids;
        EXPECT_EQ(now, in_order);

        // Every stored key still refused, one by one or appended.
        for (int n : {40, 10, 30}) {
            Inserted what = Inserted::NEW;
            EXPECT_FAULT_OK(add(*db, "S", n, &what));
            EXPECT_EQ(what, Inserted::REJECTED) << n;
        }
        Appender app;
        ASSERT_FAULT_OK(db->append("S", app));
        const std::pair<int, Inserted> appended[] = {
            {10, Inserted::REJECTED}, {50, Inserted::NEW}, {50, Inserted::REJECTED}};
        for (auto [n, expect] : appended) {
            Inserted what = Inserted::NEW;
            ASSERT_FAULT_OK(app.add({doz::make_long(n)}, OnDuplicate::REJECT, what));
            EXPECT_EQ(what, expect) << n;
        }
        ASSERT_FAULT_OK(app.finish());
        // An update moves its row's key; an erase frees it.
        EXPECT_FAULT_OK(db->update("S", ids[0], {doz::make_long(45)}));
        EXPECT_EQ(db->update("S", ids[1], {doz::make_long(45)}).database, DUPLICATE_KEY);
        EXPECT_FAULT_OK(db->erase("S", ids[2]));
        for (int n : {40, 30}) {
            Inserted what = Inserted::REJECTED;
            EXPECT_FAULT_OK(add(*db, "S", n, &what));
            EXPECT_EQ(what, Inserted::NEW) << n << ": its key was freed";
        }
        std::vector<int64_t> all = numbers(*db, "S");
        std::sort(all.begin(), all.end());
        EXPECT_EQ(all, (std::vector<int64_t>{10, 30, 40, 45, 50}));
        EXPECT_EQ(raw_rows(server, "SELECT count(*) FROM k000000001"), (std::vector<std::string>{"5"}));
        EXPECT_EQ(raw_rows(server, "PRAGMA integrity_check"), (std::vector<std::string>{"ok"}));
        db.reset();
    }
}

}  // namespace
