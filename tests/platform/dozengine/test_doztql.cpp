// The engine behind the interpreter's engine table: what the protocol
// side lays into the shared buffer for the statements the program sends
// at start-up and for its checks, written by the real result writer.

#include "dozeng.h"
#include "dozeng_tql.h"
#include "dozrow.h"
#include "dozstore.h"
#include "tqlwriter.h"
#include "vxtest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

struct Pass {
    TqlOutcome out;
    TqlWritten written;
    std::vector<unsigned char> buffer = std::vector<unsigned char>(200000, 0xee);
    std::vector<int> eobs;  // rows of each buffer handed over
    // With `keep`, each buffer as it was handed over, one after another.
    bool keep = false;
    std::vector<unsigned char> handed;
};

struct Harness {
    void *engine = nullptr;
    bool stop = false;
    TqlHost host;
    explicit Harness(const std::string &server_dir = "")
    {
        TqlSession s;
        s.user = "brask";
        s.server_dir = server_dir;
        engine = doz_tql_engine().open(&s);
        host.self = this;
        host.stop_requested = [](void *self) { return static_cast<Harness *>(self)->stop; };
    }
    ~Harness() { doz_tql_engine().close(engine); }

    // Runs a statement the way tqlserver does: the engine, then the writer.
    void run(const char *text, uint32_t modes, Pass &r)
    {
        doz_tql_engine().run(engine, text, modes, &host, &r.out);
        if (r.out.code[0] || r.out.code[1] || r.out.code[2] || !r.out.has_result)
            return;
        TqlChannel ch;
        ch.self = &r;
        ch.buffer = r.buffer.data();
        ch.size = static_cast<int>(r.buffer.size());
        ch.send_eob = [](void *self, int rows, int) {
            auto *p = static_cast<Pass *>(self);
            p->eobs.push_back(rows);
            if (p->keep)
                p->handed.insert(p->handed.end(), p->buffer.begin(), p->buffer.end());
            return true;
        };
        r.written = tql_write_result(ch, r.out.result, modes);
        // A failure after the first rows went out, as the server reports it.
        if (r.out.result.finish)
            r.out.result.finish(r.out.code);
    }
};

constexpr uint32_t SIMPLE = 0;
constexpr uint32_t NOEVAL = DOZ_M_NOEVAL;
constexpr uint32_t FULL = DOZ_M_FULL;

TEST(DozTqlEngine, SimpleLayoutOfStartUpAndCheckStatements)
{
    Harness h;
    {
        // The revision: a text at offset 0 that reads as at least 3.0.
        Pass r;
        h.run("PRINT REVISION()", SIMPLE, r);
        ASSERT_EQ(r.out.code[0], 0);
        EXPECT_EQ(r.written.rows, 1);
        float rev = 0;
        ASSERT_EQ(sscanf(reinterpret_cast<const char *>(r.buffer.data()), "%f", &rev), 1);
        EXPECT_GE(rev, 3.0f);
        EXPECT_EQ(r.buffer[4], 0);
        EXPECT_TRUE(r.eobs.empty());
    }
    {
        // The user in a 31-byte field, the database name at offset 31.
        Pass r;
        h.run("PRINT sysuser(), dbname()", SIMPLE, r);
        ASSERT_EQ(r.out.code[0], 0);
        EXPECT_STREQ(reinterpret_cast<const char *>(r.buffer.data()), "BRASK");
        EXPECT_EQ(r.buffer[31], 0);
        EXPECT_EQ(r.written.rows, 1);
    }
    {
        // A fresh variable read back as a bool byte at offset 0.
        Pass c, r;
        h.run("CREATE VAR %VXREREAD FALSE", SIMPLE, c);
        ASSERT_EQ(c.out.code[0], 0);
        EXPECT_FALSE(c.out.has_result);
        h.run("CREATE VAR %VXREREAD TRUE", SIMPLE, c);
        h.run("PRINT %VXREREAD", SIMPLE, r);
        EXPECT_EQ(r.written.rows, 1);
        EXPECT_EQ(r.buffer[0], 1);
    }
    {
        // A date with its full year, a time, and a variable array's count
        // word before its elements.
        Pass r;
        h.run("PRINT STRTODATE('2/1/24'), [13:5:9], SETLEN(SETMAXLEN(ARRAY(7,8),4),2)", SIMPLE, r);
        ASSERT_EQ(r.out.code[0], 0);
        int16_t date[3], time[3];
        int32_t count, elems[2];
        memcpy(date, r.buffer.data(), 6);
        memcpy(time, r.buffer.data() + 6, 6);
        memcpy(&count, r.buffer.data() + 12, 4);
        memcpy(elems, r.buffer.data() + 16, 8);
        EXPECT_EQ(date[0], 2024);
        EXPECT_EQ(date[1], 1);
        EXPECT_EQ(date[2], 2);
        EXPECT_EQ(time[0], 13);
        EXPECT_EQ(time[1], 5);
        EXPECT_EQ(time[2], 9);
        EXPECT_EQ(count, 2);
        EXPECT_EQ(elems[0], 7);
        EXPECT_EQ(elems[1], 8);
    }
    {
        // Statistic check: "@" stands for the test array; NOEVAL runs nothing.
        Pass d, p, u;
        h.run("DEFINE @ %TEST", SIMPLE, d);
        h.run("PRINT MEAN(@)/LEN(@)", NOEVAL, p);
        h.run("UNDEFINE @", SIMPLE, u);
        EXPECT_EQ(d.out.code[0], 0);
        EXPECT_EQ(p.out.code[0], 0);
        EXPECT_EQ(p.written.rows, 0);
        EXPECT_EQ(u.out.code[0], 0);
    }
    {
        // Name checks: an unknown name is allowed as a table (-76), a
        // reserved word or function refused as a column (-85).
        Pass a, b;
        h.run("PRINT EMP()", NOEVAL, a);
        h.run("PRINT LEN()", NOEVAL, b);
        EXPECT_EQ(a.out.code[0], -76);
        EXPECT_EQ(b.out.code[0], -85);
        std::string texts[3];
        doz_tql_error_texts(h.engine, texts);
        EXPECT_NE(texts[0], "");
        EXPECT_EQ(texts[1], "");
    }
}

TEST(DozTqlEngine, FullModeTablesAndRows)
{
    Harness h;
    {
        Pass r;
        h.run("PRINT 1 AS A, 'xy' AS B", FULL, r);
        ASSERT_EQ(r.out.code[0], 0);
        ASSERT_EQ(r.eobs, std::vector<int>{1});
        DozColDesc d[3];
        memcpy(d, r.buffer.data(), sizeof d);
        EXPECT_EQ(d[0].type, DOZ_T_LONG);
        EXPECT_STREQ(d[0].name, "A");
        EXPECT_EQ(d[1].type, DOZ_T_STRING);
        EXPECT_EQ(d[1].width, 2);
        EXPECT_EQ(d[2].type, DOZ_T_END);
        DozLayout layout;
        ASSERT_TRUE(doz_layout(std::span<const DozColDesc>(d, 2), true, layout));
        const unsigned char *row = r.buffer.data() + 3 * 64;
        int n = 0;
        bool present = false;
        const unsigned char *v = doz_get(row, layout.fields[0], &n, &present);
        int32_t a;
        memcpy(&a, v, 4);
        EXPECT_TRUE(present);
        EXPECT_EQ(a, 1);
        v = doz_get(row, layout.fields[1], &n, &present);
        EXPECT_STREQ(reinterpret_cast<const char *>(v), "xy");
    }
    {
        // Checked, not run: the table alone in one buffer.
        Pass r;
        h.run("PRINT 1 AS A", FULL | NOEVAL, r);
        ASSERT_EQ(r.out.code[0], 0);
        EXPECT_EQ(r.eobs, std::vector<int>{0});
    }
    {
        // No result set, no buffer.
        Pass r;
        h.run("SET %UNIQUE TRUE", FULL, r);
        ASSERT_EQ(r.out.code[0], 0);
        EXPECT_TRUE(r.eobs.empty());
    }
    {
        // A NULL is an absent field.
        Pass r;
        h.run("PRINT NULL+1", FULL, r);
        ASSERT_EQ(r.eobs, std::vector<int>{1});
        EXPECT_EQ(r.buffer[2 * 64], 0);
    }
}

TEST(DozTqlEngine, StopFromTheHost)
{
    Harness h;
    h.stop = true;
    Pass r;
    h.run("PRINT SUMARR(ROUND(FLOAT(REPEAT(1,30000))))", SIMPLE, r);
    EXPECT_EQ(r.out.code[0], 7);
    h.stop = false;
    Pass ok;
    h.run("PRINT 1", SIMPLE, ok);
    EXPECT_EQ(ok.out.code[0], 0);
}

// A DISPLAY of every column of a table of single numbers, dates and times
// lays out the same bytes as the same DISPLAY with a condition that every
// row passes (which reads the rows as values), in every buffer of a result
// spanning several and in both layouts, for every such type and the
// values easy to lose; a row that cannot be read fails both the same way.
TEST(DozTqlEngine, FullDisplayOfNumbersLaysOutWhatTheGeneralWayDoes)
{
    namespace ds = dozstore;
    using namespace doz;
    const std::string server = vxtest::temp_dir("doztql");
    const std::string pass = ds::session_password("BRASK", std::nullopt);
    ASSERT_TRUE(ds::create_database(server, "DEMO", "./", "BRASK", pass).ok());
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    constexpr int kRows = 20000;
    {
        ds::Fault f;
        auto db = ds::Database::open(server, "DEMO", "", ds::OpenMode::SHARED, "BRASK", pass, f);
        ASSERT_TRUE(db) << f.query << "/" << f.database << "/" << f.filer;
        const std::vector<ds::Item> items = {
            {"L", "", LONG, 11},     {"SH", "", SHORT, 6}, {"R", "", REAL, 15, 3}, {"D", "", DATE, 10},
            {"T", "", TIME, 8},      {"B", "", BOOL, 5},   {"CH", "", CHAR, 1},    {"SR", "", SHORTREAL, 10},
            {"TY", "", BYTE, 3}};
        ds::TableDef def{"NUMS", 1000, false, ds::NOCACHED, ds::SLOTTED, "", {}};
        for (const ds::Item &it : items) {
            ASSERT_TRUE(db->create_item(it).ok()) << it.name;
            def.cols.push_back({it.name, false, true});
        }
        ASSERT_TRUE(db->create_table(def, -1).ok());
        const std::vector<std::vector<Value>> rows = {
            {make_long(INT32_MAX), make_long(-32768, SHORT), make_real(nan), make_date(1999, 12, 31),
             make_time(23, 59, 59), make_bool(true), make_char('\xff'), make_real(-inf, SHORTREAL),
             make_long(255, BYTE)},
            {make_long(INT32_MIN), make_long(32767, SHORT), make_real(-0.0), make_date(1935, 2, 28),
             make_time(0, 0, 0), make_bool(false), make_char(' '), make_real(0.1, SHORTREAL), make_long(0, BYTE)},
            {make_null(LONG), make_null(SHORT), make_null(REAL), make_null(DATE), make_null(TIME), make_null(BOOL),
             make_null(CHAR), make_null(SHORTREAL), make_null(BYTE)},
            {make_long(-1), make_null(SHORT), make_real(inf), make_date(2000, 2, 29), make_null(TIME),
             make_bool(true), make_char('a'), make_real(-0.0, SHORTREAL), make_null(BYTE)},
            {make_long(7), make_long(3, SHORT), make_real(1.5), make_null(DATE), make_time(12, 0, 1),
             make_null(BOOL), make_null(CHAR), make_real(3.0e38, SHORTREAL), make_long(128, BYTE)},
        };
        // More rows than the interpreter holds at once: the statement goes
        // on filling blocks the writer is done with.
        ASSERT_TRUE(db->begin().ok());
        for (int k = 0; k < kRows; k++) {
            ds::Inserted what;
            std::vector<Value> row = rows[static_cast<size_t>(k) % rows.size()];
            if (k >= static_cast<int>(rows.size()) && !row[0].null)
                row[0] = make_long(k);
            ASSERT_TRUE(db->insert("NUMS", row, ds::OnDuplicate::REJECT, what).ok());
        }
        ASSERT_TRUE(db->commit().ok());
    }
    Harness h(server);
    Pass opened;
    h.run("OPEN DEMO", SIMPLE, opened);
    ASSERT_EQ(opened.out.code[0], 0);
    // With end-of-buffer messages, a few rows a buffer so that the result
    // spans many; without, the one buffer.
    auto display = [&](const std::string &tail, uint32_t modes, Pass &r) {
        r.keep = (modes & DOZ_M_EOB) != 0;
        r.buffer.assign(r.keep ? 4000 : 2000000, 0xee);
        h.run(("DISPLAY L,SH,R,D,T,B,CH,SR,TY FROM NUMS" + tail).c_str(), modes, r);
    };
    for (uint32_t modes : {SIMPLE, FULL}) {
        SCOPED_TRACE(modes);
        Pass all, general;
        display("", modes, all);
        display(" WHERE 1=1", modes, general);
        ASSERT_EQ(all.out.code[0], 0);
        ASSERT_EQ(general.out.code[0], 0);
        EXPECT_EQ(all.eobs, general.eobs);
        if (all.keep) {
            int delivered = 0;
            for (int n : all.eobs)
                delivered += n;
            EXPECT_EQ(delivered, kRows);
            EXPECT_GT(all.eobs.size(), 3u);
            EXPECT_TRUE(all.handed == general.handed);
        } else {
            EXPECT_TRUE(all.buffer == general.buffer);
            EXPECT_NE(all.buffer, std::vector<unsigned char>(all.buffer.size(), 0xee));
        }
    }
    // The last row's real made unreadable (two bytes where a real's eight
    // belong): both ways fail alike.
    sqlite3 *raw = nullptr;
    ASSERT_EQ(sqlite3_open((server + "/DEMO/doz.sqlite").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw, "UPDATE d000000001 SET c2=x'0102' WHERE nat=(SELECT max(nat) FROM d000000001)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(raw);
    sqlite3_close(raw);
    Pass all, general;
    display("", FULL, all);
    display(" WHERE 1=1", FULL, general);
    EXPECT_NE(all.out.code[0] | all.out.code[1] | all.out.code[2], 0);
    EXPECT_EQ(std::vector<int32_t>(all.out.code, all.out.code + 3),
              std::vector<int32_t>(general.out.code, general.out.code + 3));
    std::filesystem::remove_all(server);
}

// A DISPLAY of any list of plain columns (reordered, partial, a column
// twice, renamed) of a table that also holds texts and blobs lays out the
// same bytes as the same list with a condition every row passes (which
// reads the rows as values), nulls and extreme values included, in both
// layouts and over many buffers; lists naming a text, and expressions,
// go the general way and give the same as well.  (A result naming a blob
// carries the session's next blob numbers, so two such results differ.)
TEST(DozTqlEngine, DisplayOfAnyColumnListLaysOutWhatTheGeneralWayDoes)
{
    namespace ds = dozstore;
    using namespace doz;
    const std::string server = vxtest::temp_dir("doztql");
    const std::string pass = ds::session_password("BRASK", std::nullopt);
    ASSERT_TRUE(ds::create_database(server, "DEMO", "./", "BRASK", pass).ok());
    {
        ds::Fault f;
        auto db = ds::Database::open(server, "DEMO", "", ds::OpenMode::SHARED, "BRASK", pass, f);
        ASSERT_TRUE(db) << f.query << "/" << f.database << "/" << f.filer;
        const std::vector<ds::Item> items = {{"L", "", LONG, 11},     {"TX", "", STRING, 40},
                                             {"R", "", REAL, 15, 3},  {"BL", "", BLOB, 3},
                                             {"D", "", DATE, 10},     {"SH", "", SHORT, 6}};
        ds::TableDef def{"MIX", 1000, false, ds::NOCACHED, ds::SLOTTED, "", {}};
        for (const ds::Item &it : items) {
            ASSERT_TRUE(db->create_item(it).ok()) << it.name;
            def.cols.push_back({it.name, false, true});
        }
        ASSERT_TRUE(db->create_table(def, -1).ok());
        auto blob = [](std::string bytes) {
            Value v = make_null(BLOB, 3);
            v.null = false;
            v.s = std::move(bytes);
            return v;
        };
        std::string big(5000, '\0');
        for (size_t i = 0; i < big.size(); ++i)
            big[i] = static_cast<char>(i * 31);
        const double inf = std::numeric_limits<double>::infinity();
        const std::vector<std::vector<Value>> rows = {
            {make_long(INT32_MAX), make_string(std::string(40, 'x'), 40), make_real(-0.0), blob(big),
             make_date(1999, 12, 31), make_long(-32768, SHORT)},
            {make_long(INT32_MIN), make_string("", 40), make_real(inf), blob(std::string("a\0b", 3)),
             make_date(2000, 2, 29), make_long(32767, SHORT)},
            {make_null(LONG), make_null(STRING, 40), make_null(REAL), make_null(BLOB, 3), make_null(DATE),
             make_null(SHORT)},
            {make_long(-1), make_string("mid", 40), make_real(1.5), blob(""), make_null(DATE), make_long(3, SHORT)},
        };
        ASSERT_TRUE(db->begin().ok());
        for (int k = 0; k < 90; k++) {
            ds::Inserted what;
            ASSERT_TRUE(db->insert("MIX", rows[static_cast<size_t>(k) % rows.size()], ds::OnDuplicate::REJECT, what).ok());
        }
        ASSERT_TRUE(db->commit().ok());
    }
    Harness h(server);
    Pass opened;
    h.run("OPEN DEMO", SIMPLE, opened);
    ASSERT_EQ(opened.out.code[0], 0);
    auto display = [&](const std::string &list, const std::string &tail, uint32_t modes, Pass &r) {
        r.keep = (modes & DOZ_M_EOB) != 0;
        if (r.keep)
            r.buffer.assign(600, 0xee);
        h.run(("DISPLAY " + list + " FROM MIX" + tail).c_str(), modes, r);
    };
    const char *const lists[] = {
        "R,L",         // reordered, partial
        "SH,D,R,L",    // every number, reversed
        "D",           // one column
        "L,R,L",       // a column twice
        "SH AS S2,L",  // renamed
        "L,SH,R,D",    // in table order, texts and blobs left out
        "L,TX,R",      // a text: the general way
        "SH+1,R",      // an expression: the general way
        "TX,SH,D",     // a text first
    };
    for (const char *list : lists)
        for (uint32_t modes : {SIMPLE, FULL, FULL | DOZ_M_EOB}) {
            SCOPED_TRACE(std::string(list) + " modes " + std::to_string(modes));
            Pass picked, general;
            display(list, "", modes, picked);
            display(list, " WHERE 1=1", modes, general);
            ASSERT_EQ(picked.out.code[0], 0);
            ASSERT_EQ(general.out.code[0], 0);
            EXPECT_EQ(picked.eobs, general.eobs);
            if (picked.keep) {
                int delivered = 0;
                for (int n : picked.eobs)
                    delivered += n;
                EXPECT_EQ(delivered, 90);
                EXPECT_GT(picked.eobs.size(), 1u);
                EXPECT_TRUE(picked.handed == general.handed);
            } else {
                EXPECT_TRUE(picked.buffer == general.buffer);
                EXPECT_NE(picked.buffer, std::vector<unsigned char>(picked.buffer.size(), 0xee));
            }
        }
    std::filesystem::remove_all(server);
}

}  // namespace
