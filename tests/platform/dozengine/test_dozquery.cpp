// The engine with its database layer over real storage in a scratch
// server directory: databases, queries, result tables, grouping, order,
// collection into variables, checks without evaluation, and the
// all-or-nothing rule of data-changing statements.

#include "dozeng_db.h"
#include "dozeng_int.h"
#include "vxtest.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cmath>
#include <filesystem>
#include <limits>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace doz;

struct Recorder : Sink {
    bool opened = false;
    std::vector<Column> cols;
    std::vector<std::vector<Value>> rows;
    void columns(const std::vector<Column> &c) override
    {
        opened = true;
        cols = c;
    }
    bool row(const std::vector<Value> &v) override
    {
        rows.push_back(v);
        return true;
    }
    void end() override {}
};

std::string text_of(const Value &v)
{
    if (v.null)
        return "-";
    if (v.is_array()) {
        std::string s = "{";
        for (size_t i = 0; i < v.e.size(); i++)
            s += (i ? "," : "") + text_of(element(v, i));
        return s + "}";
    }
    if (v.type == REAL || v.type == SHORTREAL) {
        char b[40];
        snprintf(b, sizeof b, "%g", v.e[0].r);
        return b;
    }
    if (v.type == BOOL)
        return v.e[0].i ? "T" : "F";
    if (is_integer(v.type))
        return std::to_string(v.e[0].i);
    return as_text(v);
}

class Query : public ::testing::Test {
  protected:
    std::string server;
    std::unique_ptr<Session> s;
    int asked = 0;
    int answer = 1;

    std::unique_ptr<Session> session(const std::string &user = "BRASK", const std::string &prefix = "RS1F")
    {
        SessionConfig cfg;
        cfg.user = user;
        cfg.server_dir = server;
        cfg.result_prefix = prefix;
        cfg.db = &db_layer();
        auto n = std::make_unique<Session>(cfg);
        n->set_confirm(
            [](void *ctx, const char *) {
                auto *self = static_cast<Query *>(ctx);
                self->asked++;
                return self->answer;
            },
            this);
        return n;
    }

    void SetUp() override
    {
        server = vxtest::temp_dir("dozquery");
        s = session();
        ok("CREATE DATABASE DEMO");
        ok("OPEN DEMO EXCLUSIVE");
        ok("CREATE ITEM NAME AS STRING(10)");
        ok("CREATE ITEM DEPT AS SHORT(4)");
        ok("CREATE ITEM SAL AS LONG(9)");
        ok("CREATE ITEM DNAME AS STRING(12)");
        ok("CREATE EMP[100] AS NAME PRIMARY,DEPT ,SAL NULL CONFIGURE AS EXTENSIBLE NOCACHED SLOTTED");
        ok("CREATE DEPTS[10] AS DEPT PRIMARY,DNAME");
        const char *emp[] = {"'CAROL' AS NAME,20 AS DEPT,4000 AS SAL", "'ANN' AS NAME,10 AS DEPT,3000 AS SAL",
                             "'BOB' AS NAME,10 AS DEPT,NULL AS SAL", "'DAN' AS NAME,30 AS DEPT,2500 AS SAL",
                             "'EVE' AS NAME,20 AS DEPT,4000 AS SAL"};
        for (const char *e : emp)
            ok(std::string("SELECT ") + e + " FROMVAR TO EMP");
        ok("SELECT 10 AS DEPT,'SALES' AS DNAME FROMVAR TO DEPTS");
        ok("SELECT 20 AS DEPT,'RESEARCH' AS DNAME FROMVAR TO DEPTS");
    }
    void TearDown() override
    {
        s.reset();
        std::filesystem::remove_all(server);
    }

    Status run(const std::string &text, unsigned mode = 0, Recorder *rec = nullptr, Session *on = nullptr)
    {
        Recorder local;
        return (on ? on : s.get())->execute(text, mode, rec ? *rec : local);
    }
    void ok(const std::string &text, unsigned mode = 0)
    {
        Status st = run(text, mode);
        ASSERT_EQ(st.error, 0) << text << ": " << st.query << "/" << st.database << "/" << st.filer << " "
                               << st.query_text << st.database_text << st.filer_text;
    }
    void ok_on(Session &on, const std::string &text)
    {
        Status st = run(text, 0, nullptr, &on);
        ASSERT_EQ(st.error, 0) << text << ": " << st.query_text << st.database_text << st.filer_text;
    }
    // "q/db/filer" of a failure, "ok" of a success.
    std::string codes(const std::string &text, unsigned mode = 0, Session *on = nullptr)
    {
        Status st = run(text, mode, nullptr, on);
        if (!st.error)
            return "ok";
        return std::to_string(st.query) + "/" + std::to_string(st.database) + "/" + std::to_string(st.filer);
    }
    // The rows of a query, one "a|b|c" text each.
    std::vector<std::string> rows(const std::string &text, Session *on = nullptr)
    {
        Recorder r;
        Status st = run(text, 0, &r, on);
        EXPECT_EQ(st.error, 0) << text << ": " << st.query << "/" << st.database << " " << st.query_text
                               << st.database_text;
        std::vector<std::string> out;
        for (const auto &row : r.rows) {
            std::string line;
            for (size_t i = 0; i < row.size(); i++)
                line += (i ? "|" : "") + text_of(row[i]);
            out.push_back(line);
        }
        EXPECT_EQ(st.rows, static_cast<int32_t>(out.size())) << text;
        return out;
    }
    using V = std::vector<std::string>;
};

TEST_F(Query, DisplayFiltersOrdersAndJoins)
{
    struct Case {
        const char *text;
        std::vector<std::string> want;
    } cases[] = {
        // natural order is insertion order
        {"DISPLAY NAME FROM EMP", {"CAROL", "ANN", "BOB", "DAN", "EVE"}},
        {"display name,sal*2 as dbl from emp where dept=10", {"ANN|6000", "BOB|-"}},
        {"DISPLAY NAME FROM EMP WHERE SAL>=3000 AND NOT DEPT=20", {"ANN"}},
        // a stable sort: equal keys keep the table's order
        {"DISPLAY NAME,SAL FROM EMP SEQUENCE BY SAL DESC", {"CAROL|4000", "EVE|4000", "ANN|3000", "DAN|2500", "BOB|-"}},
        {"DISPLAY NAME FROM EMP SEQUENCE BY DEPT,NAME", {"ANN", "BOB", "CAROL", "EVE", "DAN"}},
        {"DISPLAY EMP.NAME,DNAME FROM EMP, DEPTS JOIN EMP.DEPT=DEPTS.DEPT WHERE SAL>2000",
         {"CAROL|RESEARCH", "ANN|SALES", "EVE|RESEARCH"}},
        // aggregates give one row; nulls do not count
        {"DISPLAY COUNT SAL AS N,TOTAL SAL AS T,AVERAGE SAL AS A,MAXIMUM NAME AS M,MINIMUM SAL AS L FROM EMP",
         {"4|13500|3375|EVE|2500"}},
        {"DISPLAY VARIANCE SAL AS V FROM EMP WHERE DEPT=20", {"0"}},
        {"DISPLAY COUNT NAME AS N FROM EMP WHERE SAL>9999", {"0"}},
        // the one-row source, by the start-up macro's words and by name
        {"DISPLAY SYSUSER() AS U,1+1 AS TWO FROMVAR", {"BRASK|2"}},
        {"DISPLAY * FROM DEPTS", {"10|SALES", "20|RESEARCH"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(rows(c.text), c.want) << c.text;
    ok("DEFINE FROMVAR FROM %USERS WHERE %UNAME=SYSUSER()");
    EXPECT_EQ(rows("DISPLAY 7 AS X FROMVAR"), V{"7"});
}

TEST_F(Query, NullItemsCountRowsWithoutColumnsAndDisplayFalseSendsNothing)
{
    Recorder r;
    Status st = run("DISPLAY NULL FROM EMP WHERE DEPT=20", 0, &r);
    EXPECT_EQ(st.error, 0);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(st.rows, 2);
    ok("SET %DISPLAY FALSE");
    Recorder q;
    st = run("DISPLAY NAME FROM EMP", 0, &q);
    EXPECT_FALSE(q.opened);
    EXPECT_EQ(st.rows, 5);
    ok("SET %DISPLAY TRUE");
}

TEST_F(Query, ResultColumnsKeepTheItemsWidthsAndNameExpressions)
{
    Recorder r;
    Status st = run("DISPLAY NAME,SAL,SAL+1,DEPT AS D FROM EMP", MODE_NOEVAL, &r);
    ASSERT_EQ(st.error, 0);
    ASSERT_EQ(r.cols.size(), 4u);
    EXPECT_TRUE(r.rows.empty());
    EXPECT_EQ(r.cols[0].name, "NAME");
    EXPECT_EQ(r.cols[0].type, STRING);
    EXPECT_EQ(r.cols[0].width, 10);
    EXPECT_EQ(r.cols[1].width, 9);
    EXPECT_EQ(r.cols[2].name, "%NAME3");
    EXPECT_EQ(r.cols[3].name, "D");
    EXPECT_EQ(r.cols[3].type, SHORT);
}

TEST_F(Query, SelectFillsTheResultTableAndNamedTables)
{
    ok("SELECT NAME,SAL FROM EMP WHERE DEPT=20");
    EXPECT_EQ(rows("DISPLAY NAME,SAL FROM RSLT"), (V{"CAROL|4000", "EVE|4000"}));
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME=RESULT()"), V{"RS1F"});
    // SELECT replaces the result table; %UNIQUE drops repeated rows
    ok("SET %UNIQUE TRUE");
    Status st = run("SELECT SAL FROM EMP WHERE SAL>0");
    EXPECT_EQ(st.rows, 3);
    ok("SET %UNIQUE FALSE");
    EXPECT_EQ(rows("DISPLAY SAL FROM RSLT"), (V{"4000", "3000", "2500"}));
    ok("SEQUENCE RSLT BY SAL");
    EXPECT_EQ(rows("DISPLAY SAL FROM RSLT"), (V{"2500", "3000", "4000"}));
    // the result table is renamed under this connection's prefix, and dropped
    ok("RENAME RSLT AS RSLTX");
    EXPECT_EQ(rows("DISPLAY SAL FROM RS1FX WHERE SAL<3000"), V{"2500"});
    EXPECT_EQ(codes("drop RSLT"), "0/127/0");
    ok("DROP RSLTX");

    // TO appends by column name; a stored key is rejected unless %OVERWRITE
    st = run("SELECT NAME,DEPT,SAL+1 AS SAL FROM EMP WHERE DEPT=10 TO EMP");
    EXPECT_EQ(st.error, 0);
    EXPECT_EQ(st.rows, 0);
    ok("SET %OVERWRITE TRUE");
    st = run("SELECT NAME,DEPT,SAL+1 AS SAL FROM EMP WHERE DEPT=10 TO EMP");
    EXPECT_EQ(st.error, 0);
    EXPECT_EQ(st.rows, 2);
    // a column not given is null, which DEPT does not admit
    EXPECT_EQ(codes("SELECT NAME,SAL FROM EMP TO EMP"), "0/135/0");
    ok("SET %OVERWRITE FALSE");
    // replaced rows keep their place
    EXPECT_EQ(rows("DISPLAY NAME,DEPT,SAL FROM EMP WHERE DEPT<20"), (V{"ANN|10|3001", "BOB|10|-"}));
    // a new table takes the result's columns
    ok("SELECT NAME,SAL*2 AS DBL FROM EMP WHERE SAL>3500 TO RICH");
    EXPECT_EQ(rows("DISPLAY NAME,DBL FROM RICH"), (V{"CAROL|8000", "EVE|8000"}));
    EXPECT_EQ(rows("DISPLAY %INAME,%KEY,%NULL FROM %COLS WHERE %RNAME='RICH'"), (V{"NAME|F|T", "DBL|F|T"}));
    // more rows into a table that has some: they follow them, a column not
    // given is null, a text goes into a wider column
    ok("CREATE ITEM WIDE AS STRING(20)");
    ok("CREATE MORE[10] AS WIDE NULL,SAL NULL,DBL NULL");
    ok("SELECT 'FIRST' AS WIDE FROMVAR TO MORE");
    st = run("SELECT NAME AS WIDE,SAL FROM EMP WHERE DEPT<>20 TO MORE");
    EXPECT_EQ(st.rows, 3);
    ok("SELECT NAME AS WIDE,SAL AS DBL FROM EMP WHERE SAL<3500 TO MORE");
    EXPECT_EQ(rows("DISPLAY WIDE,SAL,DBL FROM MORE"),
              (V{"FIRST|-|-", "ANN|3001|-", "BOB|-|-", "DAN|2500|-", "ANN|-|3001", "DAN|-|2500"}));
}

TEST_F(Query, GroupWritesOneRowPerKeyInAscendingOrder)
{
    Status st = run("GROUP EMP BY DEPT AVERAGE SAL AS %NAME7,COUNT NAME AS N WHERE NAME<>'DAN'");
    ASSERT_EQ(st.error, 0) << st.database_text << st.query_text;
    EXPECT_EQ(st.rows, 2);
    EXPECT_EQ(rows("DISPLAY DEPT,%NAME7,N FROM RSLT"), (V{"10|3000|2", "20|4000|2"}));
    ok("DROP RSLT");
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME=RESULT()"), V{});
    // an expression key gets a column of its own
    ok("GROUP EMP BY SAL>3500 COUNT NAME AS N");
    EXPECT_EQ(rows("DISPLAY %GROUP,N FROM RSLT"), (V{"-|1", "F|2", "T|2"}));
}

// An aggregate without AS whose type differs from its column's (COUNT of a
// text, AVERAGE of a LONG) cannot take the item of the column's name; it
// gets a tagged name of its own, the same every time, so the result table
// is made again and again. One that keeps the type keeps the name.
TEST_F(Query, UnnamedAggregatesOfAnotherTypeTakeANameOfTheirOwn)
{
    const std::string group = "GROUP EMP BY DEPT COUNT NAME,COUNT SAL,AVERAGE SAL,VARIANCE SAL,TOTAL DEPT,MAXIMUM NAME";
    Recorder r;
    ASSERT_EQ(run("DISPLAY COUNT NAME,COUNT SAL,AVERAGE SAL,VARIANCE SAL,TOTAL DEPT,MAXIMUM NAME,MINIMUM SAL FROM EMP",
                  MODE_NOEVAL, &r).error, 0);
    std::vector<std::string> names;
    for (const Column &c : r.cols)
        names.push_back(c.name);
    EXPECT_EQ(names, (V{"CNT_NAME", "SAL", "AVG_SAL", "VAR_SAL", "TOT_DEPT", "NAME", "SAL"}));
    for (int pass = 0; pass < 2; pass++) {
        Status st = run(group);
        ASSERT_EQ(st.error, 0) << st.database_text << st.query_text;
        EXPECT_EQ(rows("DISPLAY DEPT,CNT_NAME,SAL,AVG_SAL,VAR_SAL,TOT_DEPT,NAME FROM RSLT"),
                  (V{"10|2|1|3000|-|20|BOB", "20|2|2|4000|0|40|EVE", "30|1|1|2500|-|30|DAN"}));
    }
    // the same columns from a SELECT, and a GROUP counting its own key
    ok("SELECT COUNT NAME,AVERAGE SAL,TOTAL DEPT FROM EMP WHERE DEPT>10");
    EXPECT_EQ(rows("DISPLAY CNT_NAME,AVG_SAL,TOT_DEPT FROM RSLT"), V{"3|3500|70"});
    ok("GROUP EMP BY DEPT COUNT DEPT");
    EXPECT_EQ(rows("DISPLAY DEPT,CNT_DEPT FROM RSLT"), (V{"10|2", "20|2", "30|1"}));

    // a REAL column: COUNT renamed, AVERAGE and TOTAL keep its name; a long
    // name is cut to the longest a name may be
    ok("CREATE ITEM LV AS REAL(8,2)");
    ok("CREATE ITEM LONGNAMEDVAL AS SHORT(4)");
    ok("CREATE MX[10] AS LV NULL,LONGNAMEDVAL NULL");
    ok("SELECT 1.5 AS LV,7 AS LONGNAMEDVAL FROMVAR TO MX");
    ok("SELECT 2.5 AS LV,NULL AS LONGNAMEDVAL FROMVAR TO MX");
    ok("SELECT NULL AS LV,5 AS LONGNAMEDVAL FROMVAR TO MX");
    const struct {
        const char *select, *display;
        V want;
    } cases[] = {
        {"SELECT COUNT LV FROM MX", "DISPLAY CNT_LV FROM RSLT", V{"2"}},
        {"SELECT AVERAGE LV FROM MX", "DISPLAY LV FROM RSLT", V{"2"}},
        {"SELECT TOTAL LV FROM MX", "DISPLAY LV FROM RSLT", V{"4"}},
        {"SELECT TOTAL LONGNAMEDVAL FROM MX", "DISPLAY TOT_LONGNAME FROM RSLT", V{"12"}},
        {"SELECT COUNT LV AS N FROM MX", "DISPLAY N FROM RSLT", V{"2"}},
        {"GROUP MX BY LONGNAMEDVAL>6 COUNT LV", "DISPLAY %GROUP,CNT_LV FROM RSLT", (V{"-|1", "F|0", "T|1"})},
    };
    for (const auto &c : cases) {
        ok(c.select);
        EXPECT_EQ(rows(c.display), c.want) << c.select;
    }
    // TOTAL of no rows is 0, the other aggregates of no rows are null and COUNT 0
    EXPECT_EQ(rows("DISPLAY TOTAL SAL,TOTAL LV,COUNT LV,AVERAGE LV,MAXIMUM LV FROM EMP,MX WHERE SAL>9999"),
              V{"0|0|0|-|-"});
}

TEST_F(Query, SequenceChangesTheTablesOrderUntilReset)
{
    ok("SEQUENCE EMP BY NAME DESC");
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP"), (V{"EVE", "DAN", "CAROL", "BOB", "ANN"}));
    // rows added later follow
    ok("SELECT 'AARON' AS NAME,10 AS DEPT FROMVAR TO EMP");
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP").back(), "AARON");
    ok("SEQUENCE EMP");
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP"), (V{"CAROL", "ANN", "BOB", "DAN", "EVE", "AARON"}));
    EXPECT_EQ(codes("SEQUENCE EMP BY NOSUCH"), "0/107/0");
}

TEST_F(Query, CollectGathersColumnsIntoArrayVariables)
{
    ok("CREATE VAR %NAME5");
    ok("CREATE VAR %NAME6");
    ok("SET %DISPLAY FALSE");
    ok("COLLECT SAL AS %NAME5,DEPT AS %NAME6 FROM EMP WHERE DEPT<30");
    ok("SET %DISPLAY TRUE");
    EXPECT_EQ(rows("DISPLAY MEAN(%NAME5) AS A,LEN(%NAME6) AS N FROMVAR"), V{"3666.67|4"});
    EXPECT_EQ(rows("PRINT %NAME6"), V{"{20,10,10,20}"});
    // texts have no arrays; the variable must exist
    EXPECT_EQ(codes("COLLECT NAME AS %NAME5 FROM EMP"), "-36/0/0");
    EXPECT_EQ(codes("COLLECT SAL AS NOVAR FROM EMP"), "-54/0/0");
    // in a DISPLAY a variable named by AS keeps the last row's value
    ok("CREATE VAR LASTSAL 0");
    EXPECT_EQ(rows("DISPLAY SAL AS LASTSAL FROM EMP WHERE DEPT=20").size(), 2u);
    EXPECT_EQ(rows("PRINT LASTSAL"), V{"4000"});
}

TEST_F(Query, UncheckedQueriesReportTheCodesTheProgramsChecksAccept)
{
    struct Case {
        const char *text;
        const char *want;
    } cases[] = {
        {"DISPLAY NULL FROM %USERS SEQUENCE BY %UNAME", "ok"},
        {"DISPLAY NULL FROM %USERS SEQUENCE BY SAL", "0/107/0"},
        {"DISPLAY NULL FROM %USERS,%PRIVS JOIN %USERS.%UNAME=%PRIVS.%UNAME", "ok"},
        {"DISPLAY NULL FROM %USERS,%PRIVS JOIN DEPT=1", "0/4/0"},
        {"GROUP %USERS BY %ACCESS", "ok"},
        {"GROUP %USERS BY NOSUCH", "0/4/0"},
        {"DISPLAY NULL FROM %USERS WHERE %ACCESS=2", "ok"},
        {"DISPLAY NULL FROM %USERS WHERE SAL>100", "0/4/0"},
        {"DISPLAY NULL FROM %USERS WHERE SAL>", "-11/0/0"},
        {"DISPLAY NULL FROM EMP WHERE SAL>100", "ok"},
        {"DISPLAY NULL FROM NOSUCH WHERE SAL>100", "0/127/0"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(codes(c.text, MODE_NOEVAL), c.want) << c.text;
    // nothing ran
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME=RESULT()"), V{});
}

TEST_F(Query, AFailingStatementChangesNothing)
{
    // the third row is too long for NAME: none of the rows stay
    EXPECT_EQ(codes("SELECT NAME+'XXXXXXX' AS NAME,DEPT FROM EMP TO EMP"), "0/134/0");
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM EMP"), V{"5"});
    // the same when the rows go straight into another table
    ok("SELECT NAME FROM EMP WHERE DEPT=99 TO T2");
    EXPECT_EQ(codes("SELECT COND(SAL<3500,NAME+'XXXXXXXXX',NAME) AS NAME FROM EMP TO T2"), "0/134/0");
    EXPECT_EQ(rows("DISPLAY NAME FROM T2"), V{});
    // a failing SELECT into the result table leaves the old one
    ok("SELECT NAME FROM EMP WHERE DEPT=10");
    EXPECT_EQ(codes("SELECT NAME,SAL/(SAL-4000) AS Q FROM EMP"), "-31/0/0");
    EXPECT_EQ(rows("DISPLAY NAME FROM RSLT"), (V{"ANN", "BOB"}));
}

TEST_F(Query, RowsThatOverfillAFixedTableLeaveItAsItWas)
{
    ok("SELECT NAME FROM EMP WHERE DEPT=10 TO T3");
    ok("CONFIGURE T3[4] AS FIXED");
    // five more rows: the third of them finds the table full
    EXPECT_EQ(codes("SELECT NAME FROM EMP TO T3"), "0/137/0");
    EXPECT_EQ(rows("DISPLAY NAME FROM T3"), (V{"ANN", "BOB"}));
    ok("SELECT NAME FROM EMP WHERE DEPT=10 TO T3");
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM T3"), V{"4"});
}

TEST_F(Query, AStoppedStatementEndsWithCode7AndChangesNothing)
{
    ok("CREATE ITEM K AS LONG(8)");
    ok("CREATE NUMS[100000] AS K");
    ok("SELECT 0 AS K FROMVAR TO NUMS");
    for (int i = 0, k = 1; i < 12; i++, k *= 2)
        ok("SELECT K+" + std::to_string(k) + " AS K FROM NUMS TO NUMS");
    static int polls;
    polls = 0;
    s->set_stop_probe([](void *) { return ++polls > 3; }, nullptr);
    const char *stopped[] = {"DISPLAY K FROM NUMS",         "SELECT K FROM NUMS TO NUMS",
                             "SELECT K FROM NUMS WHERE K>5 TO NEWNUMS", "SEQUENCE NUMS BY K DESC",
                             "GROUP NUMS BY K COUNT K AS N", "DELETE FROM NUMS WHERE K>10"};
    for (const char *text : stopped) {
        polls = 0;
        EXPECT_EQ(codes(text), "7/0/0") << text;
    }
    s->set_stop_probe(nullptr, nullptr);
    EXPECT_EQ(rows("DISPLAY COUNT K AS N,MAXIMUM K AS M FROM NUMS"), V{"4096|4095"});
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='NEWNUMS'"), V{});
    EXPECT_EQ(rows("DISPLAY K FROM NUMS WHERE K<2"), (V{"0", "1"}));
}

// A result too large to keep in memory: its rows wait for the write in a
// file and go into the result table in batches, every value as it was
// read (texts, reals, nulls, arrays), and the table is replaced whole or,
// stopped at any point, not at all, leaving no table of the batches.
TEST_F(Query, ALargeResultReplacesTheResultTableWholeOrNotAtAll)
{
    constexpr long N = 8192;  // twice what is kept in memory
    ok("CREATE ITEM K AS LONG(8)");
    ok("CREATE NUMS[100000] AS K");
    ok("SELECT 0 AS K FROMVAR TO NUMS");
    for (long k = 1; k < N; k *= 2)
        ok("SELECT K+" + std::to_string(k) + " AS K FROM NUMS TO NUMS");
    const std::string big = "SELECT K, K*0.5 AS H, NUM(K) AS T, COND(REM(K,7)=0, NULL, K) AS M, REPEAT(K,3) AS A "
                            "FROM NUMS";
    const std::string check = "DISPLAY COUNT K AS N, TOTAL K AS S, COUNT M AS NM, TOTAL M AS SM FROM RSLT";
    long sum_m = 0;
    for (long k = 0; k < N; k++)
        sum_m += k % 7 ? k : 0;
    const V whole{std::to_string(N) + "|" + std::to_string(N * (N - 1) / 2) + "|" + std::to_string(N - (N / 7 + 1)) +
                  "|" + std::to_string(sum_m)};
    // Every row as the same items give it read straight from NUMS.
    const V direct = rows("DISPLAY K, K*0.5 AS H, NUM(K) AS T, COND(REM(K,7)=0, NULL, K) AS M, REPEAT(K,3) AS A "
                          "FROM NUMS");
    ASSERT_EQ(direct.size(), static_cast<size_t>(N));
    static long polls, stop_after;
    polls = 0;
    stop_after = -1;
    s->set_stop_probe([](void *) { return ++polls == stop_after; }, nullptr);
    ok(big);
    const long all_polls = polls;
    EXPECT_EQ(rows(check), whole);
    EXPECT_TRUE(rows("DISPLAY * FROM RSLT") == direct) << "the rows read back differ";
    auto leftovers = [&] { return rows("DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,5)='RS1F#'"); };
    EXPECT_EQ(leftovers(), V{});
    // Stopped while reading, and twice while writing (the write's checks
    // are the last ones): the earlier result stays as it was.
    ok("SELECT K FROM NUMS WHERE K<3");
    for (long at : {10L, all_polls - 6, all_polls - 1}) {
        polls = 0;
        stop_after = at;
        EXPECT_EQ(codes(big), "7/0/0") << "stopped at check " << at << " of " << all_polls;
        stop_after = -1;
        EXPECT_EQ(rows("DISPLAY K FROM RSLT"), (V{"0", "1", "2"})) << at;
        EXPECT_EQ(leftovers(), V{}) << at;
    }
    s->set_stop_probe(nullptr, nullptr);
    ok(big);
    EXPECT_EQ(rows(check), whole);
    EXPECT_EQ(leftovers(), V{});
}

// The rows a large result keeps aside wait in a file in the folder TMPDIR
// names, as the rest of the program's files do: a folder it cannot write
// in fails the statement as a full disc does, and the result table stays
// as it was.
TEST_F(Query, ALargeResultKeepsItsRowsWhereTmpdirPoints)
{
    ok("CREATE ITEM K AS LONG(8)");
    ok("CREATE NUMS[100000] AS K");
    ok("SELECT 0 AS K FROMVAR TO NUMS");
    for (long k = 1; k < 8192; k *= 2)
        ok("SELECT K+" + std::to_string(k) + " AS K FROM NUMS TO NUMS");
    ok("SELECT K FROM NUMS WHERE K<3");
    const char *was = getenv("TMPDIR");
    const std::string saved = was ? was : "";
    const std::string dir = vxtest::temp_dir("spill");
    setenv("TMPDIR", (dir + "/missing").c_str(), 1);
    EXPECT_EQ(codes("SELECT K FROM NUMS"), "0/0/2");
    EXPECT_EQ(rows("DISPLAY K FROM RSLT"), (V{"0", "1", "2"}));
    setenv("TMPDIR", dir.c_str(), 1);
    // A disc that fills up (files of this process held to 64 KiB, in a
    // child of this test): the same clean refusal.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit small{64 * 1024, 64 * 1024};
        _exit(setrlimit(RLIMIT_FSIZE, &small) == 0 && codes("SELECT K FROM NUMS") == "0/0/2" ? 0 : 1);
    }
    int status = -1;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    EXPECT_EQ(rows("DISPLAY K FROM RSLT"), (V{"0", "1", "2"}));
    EXPECT_EQ(codes("SELECT K FROM NUMS"), "ok");
    EXPECT_EQ(rows("DISPLAY COUNT K AS N, TOTAL K AS S FROM RSLT"), V{"8192|33550336"});
    if (was)
        setenv("TMPDIR", saved.c_str(), 1);
    else
        unsetenv("TMPDIR");
    std::filesystem::remove_all(dir);
}

TEST_F(Query, MalformedStatementsFailWithACodeAndAText)
{
    const char *broken[] = {
        "DISPLAY", "DISPLAY NAME", "DISPLAY NAME FROM", "DISPLAY NAME FROM EMP,", "DISPLAY NAME FROM EMP, DEPTS, EMP",
        "DISPLAY NAME FROM EMP WHERE", "DISPLAY NAME FROM EMP SEQUENCE", "DISPLAY NAME FROM EMP SEQUENCE BY",
        "DISPLAY NAME FROM EMP TO RICH", "DISPLAY NAME AS FROM EMP", "DISPLAY NAME AS ABCDEFGHIJKLM FROM EMP",
        "DISPLAY AVERAGE NAME AS A FROM EMP", "DISPLAY NAME FROM EMP WHERE SAL", "DISPLAY * , NAME FROM EMP",
        "SELECT FROM EMP", "SELECT NAME FROM EMP TO", "SELECT NAME FROM EMP TO %USERS", "SELECT NAME,NAME FROM EMP TO X",
        "GROUP EMP", "GROUP EMP BY", "GROUP BY DEPT", "GROUP EMP BY DEPT *", "COLLECT SAL AS FROM EMP",
        "SEQUENCE", "SEQUENCE EMP BY", "SEQUENCE EMP DEPT", "SEQUENCE NOSUCH",
        "OPEN", "OPEN DEMO ON", "OPEN DEMO ON 7", "OPEN 'DEMO'", "CREATE DATABASE", "CREATE DATABASE X ON",
        "CREATE DATABASE ABCDEFGHIJ", "CREATE DATABASE Y ON '/nonexistent/dir'", "DROP DATABASE", "DROP DATABASE NOSUCH",
        "CONFIGURE DATABASE DEMO", "CONFIGURE DATABASE DEMO SET %UNIQUE TRUE", "CONFIGURE DATABASE DEMO SET %MEMSIZE 'A'",
        "CONFIGURE EMP", "CONFIGURE EMP[0] AS FIXED", "CONFIGURE EMP[99999999999999] AS FIXED",
        "CONFIGURE EMP[10] AS ROUND", "CONFIGURE %USERS[100] AS FIXED",
        "CREATE ITEM", "CREATE ITEM X AS", "CREATE ITEM X AS WIDE(3)", "CREATE ITEM X AS LONG(3)[0]",
        "CREATE ITEM X AS LONG(3)[40000,40000]", "CREATE ITEM X AS STRING(5000)", "CREATE ITEM X AS BOOL(2)[2]",
        "CREATE ITEM NAME AS STRING(10)", "CREATE T[10] AS", "CREATE T[10] AS NOSUCH", "CREATE T[10] AS NAME,NAME",
        "CREATE EMP[10] AS NAME", "CREATE T[10] AS NAME CONFIGURE AS", "CREATE INDEX EMP BY", "CREATE INDEX EMP BY NOSUCH",
        "CREATE INDEX NOSUCH BY NAME", "DROP INDEX 9 FROM EMP", "DROP INDEX FROM", "INDEX NOSUCH", "INDEX",
        "RENAME EMP", "RENAME EMP AS", "RENAME EMP AS DEPTS", "RENAME NOSUCH AS X", "RENAME %USERS AS X",
        "DROP NOSUCH", "DROP %USERS", "CLEAR", "CLEAR %RELATNS", "DELETE FROM", "DELETE FROM EMP WHERE",
        "DELETE FROM EMP WHERE NOSUCH=1", "USE EMP", "USE NOSUCH EXCLUSIVE", "UNUSE", "FETCH FIRST FROM NOSUCH",
        "FETCH SIDEWAYS FROM EMP", "FETCH FROM EMP", "FETCH FROM EMP WHERE NOSUCH=1", "DELETE CURRENT FROM EMP",
        "UPDATE CURRENT FROM EMP", "WRITE NOSUCH TO EMP", "WRITE NAME, NAME TO EMP", "WRITE * TO %USERS",
        "GRANT 'READ' TO X ON EMP", "GRANT 'KING' TO BRASK ON EMP", "GRANT 'READ' TO BRASK ON EMP WHERE NOSUCH=1",
        "GRANT 'KING' TO BRASK", "CREATE USER X, 'Y' WITH 'KING'", "CREATE USER X 'Y' WITH 'DBA'", "DROP USER NOSUCH",
        "RENAME COLUMN NOSUCH AS X FROM EMP", "RENAME ITEM NAME AS OTHER", "PRINT BLOB $1 TO '/tmp/x'",
        "CREATE T AS NAME PRIMARY",
        "DISPLAY NAME FROM EMP WHERE STR(NAME,1,1)=", "DISPLAY SAL/0 FROM EMP",
    };
    // a table without its size is a statement out of form, with a database open
    EXPECT_EQ(codes("CREATE T AS NAME PRIMARY"), "-10/0/0");
    for (const char *text : broken) {
        Status st = run(text);
        EXPECT_EQ(st.error, 1) << text;
        EXPECT_NE(st.query || st.database || st.filer, 0) << text;
        EXPECT_FALSE((st.query_text + st.database_text + st.filer_text).empty()) << text;
    }
    // nothing of the above changed the database
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME>'A'"), (V{"EMP", "DEPTS"}));
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM EMP"), V{"5"});
}

TEST_F(Query, InteractiveStatementsAskBeforeDestroyingData)
{
    answer = 0;
    EXPECT_EQ(codes("DROP DEPTS", MODE_INTERACTIVE), "7/0/0");
    EXPECT_EQ(codes("DELETE FROM DEPTS", MODE_INTERACTIVE), "7/0/0");
    EXPECT_EQ(codes("CLEAR DEPTS", MODE_INTERACTIVE), "7/0/0");
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(rows("DISPLAY DEPT FROM DEPTS").size(), 2u);
    // not interactive: no question
    ok("DELETE FROM EMP WHERE DEPT=30");
    EXPECT_EQ(asked, 3);
    answer = 1;
    ok("CLEAR DEPTS", MODE_INTERACTIVE);
    EXPECT_EQ(asked, 4);
    EXPECT_EQ(rows("DISPLAY DEPT FROM DEPTS"), V{});
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP WHERE DEPT=30"), V{});
}

TEST_F(Query, DatabasesOpenCloseAndDropBySessionRules)
{
    auto other = session("BRASK", "RS20");
    // open exclusively by the fixture
    EXPECT_EQ(codes("OPEN DEMO", 0, other.get()), "0/123/0");
    ok("CLOSE");
    EXPECT_EQ(codes("DISPLAY NAME FROM EMP"), "-104/0/0");
    EXPECT_EQ(codes("PRINT NOSUCH"), "-104/0/0");
    EXPECT_EQ(codes("PRINT NOSUCH", MODE_NOEVAL), "-85/0/0");
    EXPECT_EQ(codes("OPEN DEMO ", 0, other.get()), "ok");
    ok("OPEN DEMO");
    EXPECT_EQ(codes("DROP DATABASE DEMO"), "0/122/0");
    EXPECT_EQ(rows("PRINT DBNAME()"), V{"DEMO"});
    EXPECT_EQ(rows("%PRINT %MEMSIZE, %DEFPOSTSIZE, %FILELOCKS"), V{"4096|64|T"});
    // a wrong password is refused; the right one opens
    ok("SET %PASS 'NEWPASS'");
    ok("CLOSE");
    EXPECT_EQ(codes("OPEN DEMO"), "0/124/0");
    ok("SET %PASS 'NEWPASS'");
    ok("OPEN DEMO");
    ok("CLOSE");
    ok("CLOSE", 0);
    EXPECT_EQ(codes("CLOSE", 0, other.get()), "ok");
    ok("CONFIGURE DATABASE DEMO SET %MEMSIZE 8192 SET %DEFPOSTSIZE 32 SET %FILELOCKS FALSE SET %MAXFILES 50");
    ok("OPEN DEMO EXCLUSIVE");
    EXPECT_EQ(rows("%PRINT %MEMSIZE, %DEFPOSTSIZE, %FILELOCKS, %MAXFILES"), V{"8192|32|F|50"});
    EXPECT_EQ(rows("PRINT SYSINFO('%ROOT',DBNAME()+'_____m','MAXRECS')"), V{"50"});
    // FORCED opens whoever has it open; nobody else gets in beside it
    EXPECT_EQ(codes("OPEN DEMO FORCED ON './'", 0, other.get()), "0/124/0") << "the password changed above";
    EXPECT_EQ(codes("SET %PASS 'NEWPASS'", 0, other.get()), "ok");
    EXPECT_EQ(codes("OPEN DEMO FORCED ON './'", 0, other.get()), "ok");
    auto third = session("BRASK", "RS30");
    EXPECT_EQ(codes("OPEN DEMO", 0, third.get()), "0/123/0");
    EXPECT_EQ(codes("CLOSE", 0, other.get()), "ok");
    EXPECT_EQ(codes("OPEN DEMO ON '/nonexistent'", 0, third.get()), "0/121/0");
    // a user other than BRASK creates and opens without a password
    auto carol = session("CAROL", "RS40");
    EXPECT_EQ(codes("CREATE DATABASE CAROLDB", 0, carol.get()), "ok");
    EXPECT_EQ(codes("OPEN CAROLDB EXCLUSIVE", 0, carol.get()), "ok");
    EXPECT_EQ(codes("OPEN CAROLDB", 0, third.get()), "0/123/0");
    EXPECT_EQ(codes("CLOSE", 0, carol.get()), "ok");
    EXPECT_EQ(codes("OPEN CAROLDB", 0, third.get()), "0/124/0") << "BRASK is no user of CAROLDB";
    ok("CLOSE");
    ok("CREATE DATABASE SECOND");
    ok("DROP DATABASE DEMO");
    EXPECT_EQ(codes("OPEN DEMO"), "0/121/0");
    EXPECT_EQ(codes("CREATE DATABASE SECOND"), "0/120/0");
}

TEST_F(Query, UseHoldsATableAgainstOtherConnections)
{
    ok("CLOSE");
    ok("OPEN DEMO");
    auto other = session("BRASK", "RS20");
    ASSERT_EQ(codes("OPEN DEMO", 0, other.get()), "ok");
    // an UNUSE of a table not held is harmless
    EXPECT_EQ(codes("UNUSE EMP", 0, other.get()), "ok");
    ok("USE EMP EXCLUSIVE");
    EXPECT_EQ(codes("USE EMP EXCLUSIVE", 0, other.get()), "0/138/0");
    EXPECT_EQ(codes("DELETE FROM EMP WHERE DEPT=30", 0, other.get()), "0/138/0");
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP WHERE DEPT=30", other.get()), V{"DAN"}) << "reads go on";
    // the holder changes the table, also under another name
    ok("RENAME EMP AS STAFF");
    ok("DELETE FROM STAFF WHERE DEPT=30");
    EXPECT_EQ(codes("CLEAR STAFF", 0, other.get()), "0/138/0");
    ok("UNUSE STAFF");
    EXPECT_EQ(codes("USE STAFF EXCLUSIVE", 0, other.get()), "ok");
    EXPECT_EQ(codes("CLOSE", 0, other.get()), "ok");
    ok("CLEAR STAFF");
}

TEST_F(Query, ResultTablesGoWithTheirConnection)
{
    auto other = session("BRASK", "RS20");
    ok("CLOSE");
    ok("OPEN DEMO");
    ASSERT_EQ(codes("OPEN DEMO", 0, other.get()), "ok");
    ASSERT_EQ(codes("SELECT NAME FROM EMP", 0, other.get()), "ok");
    // the other connection's result table is listed here, under its prefix
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='RS20'"), V{"RS20"});
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM RS20"), V{"5"});
    EXPECT_EQ(codes("CLOSE", 0, other.get()), "ok");
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='RS20'"), V{});
    // a table another connection made under a name like this one's
    // results is not one of its result tables: opening and closing keep it
    ASSERT_EQ(codes("OPEN DEMO", 0, other.get()), "ok");
    ASSERT_EQ(codes("SELECT NAME FROM EMP TO RS1FOLD", 0, other.get()), "ok");
    ok("OPEN DEMO");
    ok("SELECT NAME FROM EMP");
    ok("CLOSE");
    ok("OPEN DEMO");
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='RS1FOLD'"), V{"RS1FOLD"});
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='RS1F'"), V{});
    ok("DROP RS1FOLD");
}

// Connections that come with one prefix (two installations' on one
// database) hold two in it: the first to open keeps its own, the next
// takes the next free one; neither's SELECT, DROP RSLT or CLOSE reaches
// the other's result, and RESULT() follows the prefix held.
TEST_F(Query, ConnectionsGivenOnePrefixHoldTwoInTheDatabase)
{
    ok("CLOSE");
    ok("OPEN DEMO");
    auto other = session("BRASK", "RS1F");
    ASSERT_EQ(codes("OPEN DEMO ON './'", 0, other.get()), "ok");
    EXPECT_EQ(rows("PRINT RESULT()"), V{"RS1F"});
    EXPECT_EQ(rows("PRINT RESULT()", other.get()), V{"RS20"});
    ok("SELECT NAME FROM EMP WHERE DEPT=30");
    ASSERT_EQ(codes("SELECT NAME FROM EMP WHERE DEPT=10", 0, other.get()), "ok");
    EXPECT_EQ(rows("DISPLAY NAME FROM RSLT"), V{"DAN"});
    EXPECT_EQ(rows("DISPLAY NAME FROM RSLT", other.get()), (V{"ANN", "BOB"}));
    ASSERT_EQ(codes("DROP RSLT", 0, other.get()), "ok");
    EXPECT_EQ(rows("DISPLAY NAME FROM RSLT"), V{"DAN"});
    ASSERT_EQ(codes("SELECT NAME FROM EMP WHERE DEPT=20", 0, other.get()), "ok");
    ASSERT_EQ(codes("CLOSE", 0, other.get()), "ok");
    EXPECT_EQ(rows("PRINT RESULT()", other.get()), V{"RS1F"}) << "its own again with no database open";
    EXPECT_EQ(rows("DISPLAY NAME FROM RSLT"), V{"DAN"});
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,2)='RS'"), V{"RS1F"});
    // Let go, RS1F is the next opener's own again.
    ok("CLOSE");
    ASSERT_EQ(codes("OPEN DEMO", 0, other.get()), "ok");
    EXPECT_EQ(rows("PRINT RESULT()", other.get()), V{"RS1F"});
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE STR(%RNAME,1,2)='RS'", other.get()), V{});
}

// A statement that reads sees the database as it was when it began: here
// another connection drops DEPTS while the listing's first rows are sent,
// and the listing's size of DEPTS is still read (the program's dictionary
// reads every table's size so while other users drop their tables).
TEST_F(Query, AListingReadsOneStateWhileAnotherConnectionDropsATable)
{
    ok("CLOSE");
    ok("OPEN DEMO");
    auto other = session("BRASK", "RS20");
    ASSERT_EQ(codes("OPEN DEMO", 0, other.get()), "ok");
    struct DropsOnFirstRow : Recorder {
        std::function<void()> drop;
        bool row(const std::vector<Value> &v) override
        {
            if (rows.empty())
                drop();
            return Recorder::row(v);
        }
    } r;
    std::string dropped;
    r.drop = [&] { dropped = codes("DROP DEPTS", 0, other.get()); };
    Status st = run("DISPLAY %RNAME, SYSINFO(%DLOC,%DNAME,'SIZE') FROM %RELATNS", 0, &r);
    ASSERT_EQ(st.error, 0) << st.database_text << st.filer_text;
    EXPECT_EQ(dropped, "ok");
    ASSERT_FALSE(r.rows.empty());
    EXPECT_EQ(text_of(r.rows.back()[0]), "DEPTS");
    EXPECT_EQ(text_of(r.rows.back()[1]), "2");
    // The next statement sees the drop.
    EXPECT_EQ(rows("DISPLAY %RNAME FROM %RELATNS WHERE %RNAME='DEPTS'"), V{});
}

}  // namespace

// Rows handed to WRITE and UPDATE CURRENT, as the interpreter's reader of
// the client's buffer would give them.
struct Packed {
    InputRows in;
    static int give(void *ctx, const std::vector<Column> &cols, InputRows &out, std::string &)
    {
        auto *p = static_cast<Packed *>(ctx);
        out = p->in;
        for (auto &row : out.rows)
            row.resize(cols.size());
        return 0;
    }
    void set(std::vector<std::vector<Value>> rows)
    {
        in = InputRows{};
        in.rows = std::move(rows);
    }
};

Value emp_name(const std::string &n) { return make_string(n, 10); }

TEST_F(Query, RandomConditionsGiveTheSameRowsHoweverTheyAreChecked)
{
    // Each condition runs as written and joined with "AND 1=1", which the
    // storage never takes: both must give the same rows (or the same
    // failure) on tables with nulls, texts, dates, NaN, infinities and
    // both zeros, keyed and indexed, plain, or sequenced; and on a table
    // whose reals are all numbers, which SQLite compares alone.
    Packed p;
    s->set_input(Packed::give, &p);
    ok("CREATE ITEM I AS LONG(9)");
    ok("CREATE ITEM R AS REAL(12,3)");
    ok("CREATE ITEM D AS DATE(10)");
    ok("CREATE ITEM T AS STRING(6)");
    ok("CREATE PLAIN[1000] AS I NULL,R NULL,D NULL,T NULL");
    ok("CREATE KEYED[1000] AS I PRIMARY,R NULL,D NULL,T NULL");
    ok("CREATE INDEX KEYED BY R");
    ok("CREATE INDEX KEYED BY D,I");
    ok("CREATE SEQD[1000] AS I NULL,R NULL,D NULL,T NULL");  // read in an order of its own
    ok("CREATE NUMS[1000] AS I NULL,R NULL,D NULL,T NULL");
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    const double reals[] = {1.5, -0.0, 0.0, nan, inf, -inf, -2.25, 100.0, 3.0};
    const double numbers[] = {1.5, -1.0, 0.0, 5e-324, 1.7976931348623157e308, -1e300, -2.25, 100.0, 3.0};
    const char *texts[] = {"", "a", "B", "ab ", "b", "ab", "\xc3\xa9", "a\xc3\xa9"};
    for (const char *table : {"PLAIN", "KEYED", "SEQD", "NUMS"}) {
        bool keyed = std::string(table) == "KEYED";
        const double *rs = std::string(table) == "NUMS" ? numbers : reals;
        std::vector<std::vector<Value>> in;
        for (int k = 0; k < 64; k++) {
            Value i = keyed ? make_long(k - 30) : k % 9 == 4 ? make_null(LONG) : make_long((k * 7) % 23 - 11);
            Value r = k % 10 == 9 ? make_null(REAL) : make_real(rs[k % 9]);
            Value d = k % 7 == 6 ? make_null(DATE) : make_date(2000 + k % 5, 1 + k % 12, 1 + k % 28);
            Value t = k % 11 == 10 ? make_null(STRING, 6) : make_string(texts[k % 8], 6);
            in.push_back({i, r, d, t});
        }
        p.set(in);
        ASSERT_EQ(run(std::string("WRITE I,R,D,T TO ") + table, MODE_FLAGS).rows, 64);
    }
    ok("SEQUENCE SEQD BY T,I");
    ok("CREATE VAR D1 STRTODATE('1/3/2002')");
    ok("CREATE VAR D2 STRTODATE('15/7/2003')");
    ok("CREATE VAR NZ -0.0");
    struct Lcg {
        unsigned long long s = 22;
        unsigned next(unsigned bound)
        {
            s = s * 6364136223846793005ULL + 1442695040888963407ULL;
            return static_cast<unsigned>((s >> 33) % bound);
        }
    } rng;
    const char *ops[] = {"=", "<>", "<", ">", "<=", ">="};
    const char *ints[] = {"0", "5", "-3", "11", "2.5", "-11", "NZ", "1.5"};
    const char *realk[] = {"0.0", "-0.0", "1.5", "-2.25", "100", "3", "NZ", "-1", "1.7976931348623157E308", "5E-324"};
    const char *textk[] = {"'a'", "'B'", "''", "'ab'", "'ab '", "'\xc3\xa9'", "'b'"};
    std::function<std::string()> atom = [&]() -> std::string {
        std::string op = ops[rng.next(6)];
        switch (rng.next(10)) {
        case 0: case 1: case 2: return "I" + op + ints[rng.next(8)];
        case 3: case 4: return "R" + op + realk[rng.next(10)];
        case 5: return "D" + op + (rng.next(2) ? "D1" : "D2");
        case 6: return rng.next(4) ? "T" + op + textk[rng.next(7)] : textk[rng.next(7)] + op + "T";
        case 7: return rng.next(2) ? std::string(ints[rng.next(8)]) + op + "I" : std::string(realk[rng.next(10)]) + op + "R";
        case 8: return "NOT (" + atom() + ")";
        default: return rng.next(2) ? "I" + op + "NULL" : "R+0" + op + "1";
        }
    };
    std::function<std::string(int)> expr = [&](int depth) -> std::string {
        if (depth == 0 || rng.next(3) == 0)
            return atom();
        return "(" + expr(depth - 1) + (rng.next(2) ? " AND " : " OR ") + expr(depth - 1) + ")";
    };
    auto outcome = [&](const std::string &text) {
        Recorder r;
        Status st = run(text, 0, &r);
        std::string out = std::to_string(st.query) + "/" + std::to_string(st.database) + ":";
        for (const auto &row : r.rows) {
            for (const Value &v : row)
                out += text_of(v) + "|";
            out += ";";
        }
        return out;
    };
    int with_rows = 0;
    for (int n = 0; n < 250; n++) {
        std::string cond = expr(3);
        for (const char *table : {"PLAIN", "KEYED", "SEQD", "NUMS"}) {
            std::string q = std::string("DISPLAY I,R,D,T FROM ") + table + " WHERE ";
            std::string direct = outcome(q + cond), reference = outcome(q + "(" + cond + ") AND 1=1");
            ASSERT_EQ(direct, reference) << table << " WHERE " << cond;
            with_rows += direct.find(';') != std::string::npos;
            // The same rows selected into the result table (copied by the
            // storage alone when it judges the condition exactly).
            Status sel = run(std::string("SELECT I,R,D,T FROM ") + table + " WHERE " + cond);
            std::string copied = std::to_string(sel.query) + "/" + std::to_string(sel.database) + ":";
            if (!sel.error) {
                copied = outcome("DISPLAY I,R,D,T FROM RS1F");
                EXPECT_EQ(std::count(copied.begin(), copied.end(), ';'), sel.rows) << table << " WHERE " << cond;
            }
            // (a failing DISPLAY has sent the rows before the failing one)
            ASSERT_EQ(copied, sel.error ? direct.substr(0, direct.find(':') + 1) : direct)
                << "SELECT FROM " << table << " WHERE " << cond;
        }
    }
    EXPECT_GT(with_rows, 100);  // the conditions are not all empty
}

TEST_F(Query, SequenceByColumnsSortsByTheKeysKeepingTiesInTheirPresentOrder)
{
    // Whole numbers, dates, reals and texts with nulls and many ties, sequenced
    // one order after another: each order is the keys' (nulls first, DESC
    // turned round), rows alike in every key keeping the order they had.
    // WITHZ holds a negative zero, so its reals are not all stored as
    // numbers; KEYED is found by its key afterwards.  Keys that are
    // expressions take the same order.
    Packed p;
    s->set_input(Packed::give, &p);
    ok("CREATE ITEM I AS LONG(9)");
    ok("CREATE ITEM R AS REAL(12,3)");
    ok("CREATE ITEM D AS DATE(10)");
    ok("CREATE ITEM T AS STRING(6)");
    ok("CREATE TIES[1000] AS I NULL,R NULL,D NULL,T NULL");
    ok("CREATE WITHZ[1000] AS I NULL,R NULL,D NULL,T NULL");
    ok("CREATE KEYED[1000] AS I PRIMARY,R NULL,D NULL,T NULL");
    struct Row {
        bool in, rn, dn, tn;  // nulls
        long i;
        double r;
        int d;  // yyyymmdd
        std::string t;
        std::string text;
    };
    const double reals[] = {1.5, -2.25, 0.0, 100.0, 1.5, -0.0, 3.0, -1.0, -1e300, 5e-324};
    const char *texts[] = {"", "a", "B", "ab ", "b", "ab", "\xc3\xa9", "a\xc3\xa9", "a"};
    struct Key {
        char col;
        bool desc;
    };
    auto cmp = [](const Row &a, const Row &b, char col) {
        bool an = col == 'I' ? a.in : col == 'R' ? a.rn : col == 'D' ? a.dn : a.tn;
        bool bn = col == 'I' ? b.in : col == 'R' ? b.rn : col == 'D' ? b.dn : b.tn;
        if (an || bn)
            return an == bn ? 0 : an ? -1 : 1;
        if (col == 'T')  // byte by byte
            return a.t < b.t ? -1 : a.t > b.t ? 1 : 0;
        double x = col == 'I' ? a.i : col == 'R' ? a.r : a.d, y = col == 'I' ? b.i : col == 'R' ? b.r : b.d;
        return x < y ? -1 : x > y ? 1 : 0;
    };
    struct Step {
        const char *by;
        std::vector<Key> keys;
    } steps[] = {
        {"I", {{'I', false}}},
        {"R DESC", {{'R', true}}},
        {"D,I DESC", {{'D', false}, {'I', true}}},
        {"I+0", {{'I', false}}},
        {"R,D DESC,I", {{'R', false}, {'D', true}, {'I', false}}},
        {"D DESC", {{'D', true}}},
        {"R*1.0 DESC,D", {{'R', true}, {'D', false}}},
        {"T,I", {{'T', false}, {'I', false}}},
        {"T DESC,R DESC", {{'T', true}, {'R', true}}},
        {"STR(T,1,6) DESC", {{'T', true}}},
    };
    for (const char *table : {"TIES", "WITHZ", "KEYED"}) {
        const bool keyed = std::string(table) == "KEYED", zero = std::string(table) == "WITHZ";
        std::vector<Row> data;
        std::vector<std::vector<Value>> in;
        for (int k = 0; k < 60; k++) {
            Row r{};
            r.in = !keyed && k % 9 == 4;
            r.i = keyed ? (k * 37) % 61 - 30 : (k * 7) % 5 - 2;
            r.rn = k % 10 == 9;
            r.r = reals[k % 10];
            if (!zero && r.r == 0.0 && std::signbit(r.r))
                r.r = 0.0;
            r.dn = k % 8 == 7;
            r.d = 20000101 + (k % 3) * 10000 + (k % 4) * 100;
            r.tn = k % 11 == 10;
            r.t = texts[k % 9];
            Value i = r.in ? make_null(LONG) : make_long(r.i);
            Value rv = r.rn ? make_null(REAL) : make_real(r.r);
            Value d = r.dn ? make_null(DATE) : make_date(r.d / 10000, r.d / 100 % 100, r.d % 100);
            Value t = r.tn ? make_null(STRING, 6) : make_string(r.t, 6);
            r.text = text_of(i) + "|" + text_of(rv) + "|" + text_of(d) + "|" + text_of(t);
            data.push_back(r);
            in.push_back({i, rv, d, t});
        }
        p.set(in);
        ASSERT_EQ(run(std::string("WRITE I,R,D,T TO ") + table, MODE_FLAGS).rows, 60);
        std::vector<size_t> order(data.size());
        for (size_t k = 0; k < order.size(); k++)
            order[k] = k;
        for (const Step &st : steps) {
            ok(std::string("SEQUENCE ") + table + " BY " + st.by);
            std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
                for (const Key &k : st.keys)
                    if (int c = cmp(data[a], data[b], k.col))
                        return k.desc ? c > 0 : c < 0;
                return false;
            });
            V want;
            for (size_t k : order)
                want.push_back(data[k].text);
            ASSERT_EQ(rows(std::string("DISPLAY I,R,D,T FROM ") + table), want) << table << " BY " << st.by;
        }
        if (keyed) {
            // the key still finds its row and refuses a second one
            auto seven = std::find_if(data.begin(), data.end(), [](const Row &r) { return r.i == 7; });
            ASSERT_NE(seven, data.end());
            EXPECT_EQ(rows("DISPLAY I,R,D,T FROM KEYED WHERE I=7"), V{seven->text});
            p.set({{make_long(7), make_null(REAL), make_null(DATE), make_null(STRING, 6)}});
            run("WRITE I,R,D,T TO KEYED", MODE_FLAGS);
            EXPECT_EQ(rows("DISPLAY I,R,D,T FROM KEYED WHERE I=7"), V{seven->text});
        }
        // back to the order the rows were written in
        ok(std::string("SEQUENCE ") + table);
        V natural;
        for (const Row &r : data)
            natural.push_back(r.text);
        EXPECT_EQ(rows(std::string("DISPLAY I,R,D,T FROM ") + table), natural) << table;
    }
}

TEST_F(Query, TheRowEditorWalksFindsUpdatesInsertsAndDeletes)
{
    Packed p;
    s->set_input(Packed::give, &p);
    auto fetch = [&](const std::string &text) {
        Recorder r;
        Status st = run(text, MODE_FLAGS, &r);
        if (st.error)
            return std::to_string(st.query) + "/" + std::to_string(st.database);
        EXPECT_EQ(st.rows, 1) << text;
        EXPECT_EQ(r.rows.size(), 1u) << text;
        return r.rows.empty() ? std::string("none") : text_of(r.rows[0][0]);
    };
    struct Step {
        const char *text, *want;
    } walk[] = {
        {"FETCH CURRENT FROM EMP", "0/21"}, {"FETCH NEXT FROM EMP", "0/21"},
        {"FETCH FIRST FROM EMP", "CAROL"}, {"FETCH PREVIOUS FROM EMP", "0/8"},
        {"FETCH CURRENT FROM EMP", "CAROL"}, {"FETCH NEXT FROM EMP", "ANN"},
        {"FETCH LAST FROM EMP", "EVE"}, {"FETCH NEXT FROM EMP", "0/7"},
        {"FETCH CURRENT FROM EMP", "EVE"}, {"FETCH PREVIOUS FROM EMP", "DAN"},
        {"FETCH FROM EMP", "0/9"},  // nothing to repeat yet
        {"FETCH FROM EMP WHERE DEPT=20", "CAROL"}, {"FETCH FROM EMP", "EVE"}, {"FETCH FROM EMP", "0/9"},
        {"FETCH FROM EMP WHERE DEPT=99", "0/9"}, {"FETCH FROM EMP WHERE TRUE", "CAROL"},
    };
    for (const Step &w : walk)
        EXPECT_EQ(fetch(w.text), w.want) << w.text;

    // the row editor's open: the descriptor table of every column, no rows
    Recorder d;
    Status st = run("DISPLAY * FROM EMP", MODE_NOEVAL | MODE_FLAGS | MODE_EOB | MODE_TYPE, &d);
    EXPECT_EQ(st.error, 0);
    ASSERT_EQ(d.cols.size(), 3u);
    EXPECT_EQ(d.cols[0].name, "NAME");
    EXPECT_EQ(d.cols[0].width, 10);
    EXPECT_TRUE(d.rows.empty());

    // UPDATE CURRENT replaces CAROL (current after the find) in its place
    p.set({{emp_name("CAROL"), make_long(25, SHORT), make_long(4100)}});
    ok("UPDATE CURRENT FROM EMP", MODE_FLAGS);
    EXPECT_EQ(rows("DISPLAY NAME,DEPT,SAL FROM EMP WHERE NAME='CAROL'"), V{"CAROL|25|4100"});
    // a key already stored refuses the update
    p.set({{emp_name("ANN"), make_long(25, SHORT), make_long(1)}});
    EXPECT_EQ(codes("UPDATE CURRENT FROM EMP", MODE_FLAGS), "0/136/0");
    // WRITE * adds a row at the end
    p.set({{emp_name("FAY"), make_long(30, SHORT), make_null(LONG)}});
    ok("WRITE * TO EMP", MODE_FLAGS);
    EXPECT_EQ(fetch("FETCH LAST FROM EMP"), "FAY");

    // DELETE CURRENT: the next row becomes current, else the previous
    ok("DELETE CURRENT FROM EMP");
    EXPECT_EQ(fetch("FETCH CURRENT FROM EMP"), "EVE");
    ok("FETCH FIRST FROM EMP", MODE_FLAGS);
    ok("DELETE CURRENT FROM EMP");
    EXPECT_EQ(fetch("FETCH CURRENT FROM EMP"), "ANN");
    for (int k = 0; k < 4; k++)
        ok("DELETE CURRENT FROM EMP");
    EXPECT_EQ(codes("DELETE CURRENT FROM EMP"), "0/21/0");
    EXPECT_EQ(fetch("FETCH FIRST FROM EMP"), "0/21");
    EXPECT_EQ(codes("UPDATE CURRENT FROM EMP", MODE_FLAGS), "0/21/0");
}

TEST_F(Query, WriteCountsRowsWrittenAndRejectedAndOverwritesByKey)
{
    Packed p;
    s->set_input(Packed::give, &p);
    ok("CREATE ITEM K AS LONG(9)");
    ok("CREATE ITEM W AS REAL(10,2)");
    ok("CREATE BIG[20000] AS K PRIMARY,W NULL CONFIGURE AS EXTENSIBLE NOCACHED SLOTTED");
    // 10,000 rows in batches of 1,000: every 10th repeats an earlier key,
    // every 25th has no key; both are rejected, not counted
    int32_t written = 0, rejected = 0;
    int expected_new = 0;
    for (int batch = 0; batch < 10; batch++) {
        std::vector<std::vector<Value>> rows;
        for (int i = 0; i < 1000; i++) {
            int n = batch * 1000 + i;
            Value k = n % 25 == 24 ? make_null(LONG) : make_long(n % 10 == 9 ? n - 9 : n);
            expected_new += !(n % 25 == 24 || n % 10 == 9);
            rows.push_back({make_real(n * 0.5), k});
        }
        p.set(std::move(rows));
        Status st = run("WRITE W, K TO BIG", MODE_FLAGS);
        ASSERT_EQ(st.error, 0) << st.database_text;
        written += st.rows;
        rejected += st.fifth;
        EXPECT_EQ(st.rows + st.fifth, 1000);
    }
    EXPECT_EQ(written, expected_new);
    EXPECT_EQ(rejected, 10000 - expected_new);
    EXPECT_EQ(rows("DISPLAY COUNT K AS N FROM BIG"), V{std::to_string(expected_new)});
    // with %OVERWRITE a stored key's row is replaced in its place
    p.set({{make_long(0), make_real(-1)}, {make_long(20000), make_real(-2)}});
    ok("SET %OVERWRITE TRUE");
    Status st = run("WRITE K, W TO BIG", MODE_FLAGS);
    EXPECT_EQ(st.rows, 2);
    ok("SET %OVERWRITE FALSE");
    EXPECT_EQ(rows("DISPLAY K,W FROM BIG WHERE W<0"), (V{"0|-1", "20000|-2"}));
    // a column that is not in the table, or a system relation, refuses the batch
    EXPECT_EQ(codes("WRITE K, NOSUCH TO BIG", MODE_FLAGS), "0/4/0");
}

// A database is its owner's alone: the directory 0700, every file in it
// 0600, and no password kept as typed.  One made when passwords were kept
// as typed still opens with them, and holds them hashed from then on.
TEST_F(Query, DatabasesArePrivateAndKeepNoPasswordAsTyped)
{
    ok("CREATE USER JOE, 'SECRETPW' WITH 'SELECT'");
    const std::string dir = server + "/DEMO";
    auto files_hold = [&](const std::string &text) {
        for (const auto &e : std::filesystem::directory_iterator(dir))
            if (vxtest::read_file(e.path()).find(text) != std::string::npos)
                return true;
        return false;
    };
    struct stat st;
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    int files = 0;
    for (const auto &e : std::filesystem::directory_iterator(dir)) {
        ASSERT_EQ(stat(e.path().c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << e.path();
        files++;
    }
    EXPECT_GE(files, 2);
    EXPECT_FALSE(files_hold("SECRETPW"));

    // As an older database holds them: typed, and not marked as hashed.
    s.reset();
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open((dir + "/doz.sqlite").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "UPDATE doz_users SET password='OLDPW' WHERE name='JOE';"
                           "DELETE FROM doz_meta WHERE key='passwords'; PRAGMA wal_checkpoint(TRUNCATE);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    ASSERT_TRUE(files_hold("OLDPW"));
    struct Try {
        const char *password, *want;
    } tries[] = {{"WRONG", "0/124/0"}, {"OLDPW", "ok"}, {"WRONG", "0/124/0"}, {"OLDPW", "ok"}};
    for (const Try &t : tries) {
        auto joe = session("JOE", "RS20");
        ok_on(*joe, std::string("SET %PASS '") + t.password + "'");
        EXPECT_EQ(codes("OPEN DEMO", 0, joe.get()), t.want) << t.password;
    }
    s = session();
    ok("OPEN DEMO");
    ok("CLOSE");
    EXPECT_FALSE(files_hold("OLDPW")) << "hashed at the first open";
}

TEST_F(Query, PrivilegesLimitWhatAUserReadsAndChanges)
{
    ok("CREATE USER JOE, 'PW' WITH 'SELECT'");
    EXPECT_EQ(codes("CREATE USER JOE, 'PW' WITH 'SELECT'"), "0/141/0");
    ok("GRANT 'READ' TO JOE ON EMP WHERE DEPT=10");
    ok("GRANT 'NONE' TO %DEFAULT ON DEPTS");
    EXPECT_EQ(rows("DISPLAY %UNAME,%PRIV,%RESTRICTION FROM %PRIVS WHERE %RNAME='EMP'"),
              (V{"%DEFAULT|1|", "BRASK|6|", "JOE|1|DEPT=10"}));
    ok("CLOSE");
    ok("OPEN DEMO");
    auto joe = session("JOE", "RS20");
    ok_on(*joe, "SET %PASS 'PW'");
    ok_on(*joe, "OPEN DEMO");
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP", joe.get()), (V{"ANN", "BOB"}));
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM EMP WHERE SAL>0", joe.get()), V{"1"});
    // the row editor passes over the rows the restriction hides
    EXPECT_EQ(rows("FETCH FIRST FROM EMP", joe.get()), V{"ANN|10|3000"});
    EXPECT_EQ(rows("FETCH NEXT FROM EMP", joe.get()), V{"BOB|10|-"});
    EXPECT_EQ(codes("FETCH NEXT FROM EMP", 0, joe.get()), "0/7/0");
    EXPECT_EQ(rows("FETCH LAST FROM EMP", joe.get()), V{"BOB|10|-"});
    EXPECT_EQ(codes("FETCH FROM EMP WHERE NAME='CAROL'", 0, joe.get()), "0/9/0");
    struct Refused {
        const char *text, *want;
    } refused[] = {
        {"DISPLAY DNAME FROM DEPTS", "0/151/0"},      {"DELETE FROM EMP", "0/151/0"},
        {"CLEAR EMP", "0/151/0"},                     {"DROP EMP", "0/151/0"},
        {"SELECT NAME FROM EMP TO EMP", "0/151/0"},   {"CREATE ITEM Z AS LONG(3)", "0/151/0"},
        {"CREATE USER AL, 'X' WITH 'DBA'", "0/151/0"}, {"GRANT 'WRITE' TO JOE ON EMP", "0/151/0"},
        // keeping everyone else out is for the database's DBAs
        {"OPEN DEMO EXCLUSIVE", "0/151/0"},           {"OPEN DEMO FORCED", "0/151/0"},
    };
    for (const Refused &r : refused)
        EXPECT_EQ(codes(r.text, 0, joe.get()), r.want) << r.text;
    ok_on(*joe, "OPEN DEMO");  // the refused opens left the database as it was
    ok("OPEN DEMO");
    // the size of a table is the rows the user may read
    const std::string size = "DISPLAY SYSINFO(%DLOC,%DNAME,'SIZE') AS N FROM %RELATNS WHERE %RNAME=";
    EXPECT_EQ(rows(size + "'EMP'", joe.get()), V{"2"});
    EXPECT_EQ(rows(size + "'DEPTS'", joe.get()), V{"0"});
    EXPECT_EQ(rows(size + "'EMP'"), V{"5"});
    // The refusal says why, before what was refused.
    Status refusal = run("CREATE ITEM ZZA AS LONG(4)", 0, nullptr, joe.get());
    EXPECT_EQ(refusal.database_text.rfind("Not allowed for this user: ", 0), 0u) << refusal.database_text;
    // with WRITE a restricted user deletes only the rows it sees
    ok("GRANT 'WRITE' TO JOE ON EMP WHERE DEPT=10");
    Status del = run("DELETE FROM EMP WHERE SAL>0 OR SAL=NULL", 0, nullptr, joe.get());
    EXPECT_EQ(del.error, 0);
    EXPECT_EQ(del.rows, 1);
    EXPECT_EQ(rows("DISPLAY NAME FROM EMP"), (V{"CAROL", "BOB", "DAN", "EVE"}));
    // the result table is the user's own
    EXPECT_EQ(codes("SELECT NAME FROM EMP", 0, joe.get()), "ok");
    // without an entry of its own the user has the %DEFAULT entry
    ok("GRANT 'DEFAULT' TO JOE ON EMP");
    EXPECT_EQ(rows("DISPLAY COUNT NAME AS N FROM EMP", joe.get()), V{"4"});
    ok("DROP USER JOE");
    EXPECT_EQ(rows("DISPLAY %UNAME FROM %PRIVS WHERE %UNAME='JOE'"), V{});
}

// The copy of a rebuild converts a column to every other type with the
// conversion of that pair, and keeps every row.
TEST_F(Query, EveryTypeChangeOfARebuildKeepsTheRows)
{
    const char *types[] = {"STRING(10)", "LONG(9)", "SHORT(4)", "REAL(12,2)", "DATE(10)", "TIME(8)",
                           "COMPLEX(12,2)", "BOOL(1)", "CHAR(1)", "SHORTREAL(8,2)", "BYTE(3)"};
    const char *values[] = {"'12'", "86", "7", "2.5", "STRTODATE('1/1/1970')", "[1:2:3]",
                            "COMP(3.0,0.0)", "TRUE", "'5'", "1.5", "9"};
    const char *conv[11][11] = {
        {"%s", "ROUND(VAL(%s))", "ROUND(VAL(%s))", "VAL(%s)", "STRTODATE(%s)", "STRTOTIME(%s)", "COMP(VAL(%s),0.0)",
         "UPC(%s)='TRUE'", "STR(%s,1,1)", "VAL(%s)", "ABS(ROUND(VAL(%s)))"},
        {"STRTRIM(NUM(%s))", "%s", "%s", "FLOAT(%s)", "UNIXDATE(%s)", "UNIXTIME(%s)", "COMP(FLOAT(%s),0.0)", "%s>0",
         "STR(STRTRIM(NUM(%s)),1,1)", "FLOAT(%s)", "ABS(%s)"},
        {"STRTRIM(NUM(%s))", "%s", "%s", "FLOAT(%s)", "UNIXDATE(TOLONG(%s))", "UNIXTIME(TOLONG(%s))",
         "COMP(FLOAT(%s),0.0)", "%s>0", "STR(STRTRIM(NUM(%s)),1,1)", "FLOAT(%s)", "ABS(%s)"},
        {"STRTRIM(NUM(%s))", "ROUND(%s)", "ROUND(%s)", "%s", "UNIXDATE(ROUND(%s))", "UNIXTIME(ROUND(%s))",
         "COMP(%s,0.0)", "%s>0.0", "STR(STRTRIM(NUM(%s)),1,1)", "%s", "ABS(ROUND(%s))"},
        {"''", "TD(%s)", "TD(%s)", "FLOAT(TD(%s))", "%s", "[0:0:0]", "COMP(FLOAT(TD(%s)),0.0)", "FALSE", "?",
         "FLOAT(TD(%s))", "0"},
        {"''", "TD(%s)", "TD(%s)", "FLOAT(TD(%s))", "SYSDATE()", "%s", "COMP(FLOAT(TD(%s)),0.0)", "FALSE", "?",
         "FLOAT(TD(%s))", "0"},
        {"STRTRIM(NUM(RE(%s)))", "ROUND(RE(%s))", "ROUND(RE(%s))", "RE(%s)", "UNIXDATE(ROUND(RE(%s)))",
         "UNIXTIME(ROUND(RE(%s)))", "%s", "RE(%s)>0.0", "STR(STRTRIM(NUM(RE(%s))),1,1)", "RE(%s)",
         "ABS(ROUND(RE(%s)))"},
        {"COND(%s,'TRUE','FALSE')", "COND(%s,1,0)", "COND(%s,1,0)", "COND(%s,1.0,0.0)", "SYSDATE()", "[0:0:0]",
         "COND(%s,COMP(1.0,1.0),COMP(0.0,0.0))", "%s", "COND(%s,'Y','N')", "COND(%s,1.0,0.0)", "COND(%s,1,0)"},
        {"%s", "ROUND(VAL(%s+''))", "ROUND(VAL(%s+''))", "VAL(%s+'')", "SYSDATE()", "[0:0:0]",
         "COMP(VAL(%s+''),0.0)", "UPC(%s)='Y'", "%s", "VAL(%s+'')", "ROUND(VAL(%s+''))"},
        {"STRTRIM(NUM(%s))", "ROUND(%s)", "ROUND(%s)", "%s", "UNIXDATE(ROUND(%s))", "UNIXTIME(ROUND(%s))",
         "COMP(%s,0.0)", "%s>0.0", "STR(STRTRIM(NUM(%s)),1,1)", "%s", "ABS(ROUND(%s))"},
        {"STRTRIM(NUM(%s))", "%s", "%s", "FLOAT(%s)", "UNIXDATE(TOLONG(%s))", "UNIXTIME(TOLONG(%s))",
         "COMP(FLOAT(%s),0.0)", "%s>0", "STR(STRTRIM(NUM(%s)),1,1)", "FLOAT(%s)", "%s"},
    };
    ok("CREATE ITEM K AS LONG(9)");
    for (int f = 0; f < 11; f++) {
        ok("CREATE ITEM OLD" + std::to_string(f) + " AS " + types[f]);
        ok("CREATE ITEM NEW" + std::to_string(f) + " AS " + types[f]);
    }
    for (int f = 0; f < 11; f++) {
        std::string from = "OLD" + std::to_string(f), src = "SRC" + std::to_string(f);
        ok("CREATE " + src + "[10] AS K PRIMARY," + from + " NULL CONFIGURE AS EXTENSIBLE NOCACHED SLOTTED");
        ok("SELECT 1 AS K," + std::string(values[f]) + " AS " + from + " FROMVAR TO " + src);
        ok("SELECT 2 AS K,NULL AS " + from + " FROMVAR TO " + src);
        for (int t = 0; t < 11; t++) {
            std::string to = "NEW" + std::to_string(t), dst = "DST" + std::to_string(f) + "_" + std::to_string(t);
            ok("CREATE " + dst + "[10] AS K PRIMARY," + to + " NULL CONFIGURE AS EXTENSIBLE NOCACHED SLOTTED");
            std::string term = conv[f][t];
            for (size_t at; (at = term.find("%s")) != std::string::npos;)
                term.replace(at, 2, from);
            Status st = run("SELECT K," + term + " AS " + to + " FROM " + src + " TO " + dst);
            EXPECT_EQ(st.error, 0) << f << "->" << t << ": " << term << " " << st.query_text << st.database_text;
            EXPECT_EQ(st.rows, 2) << f << "->" << t;
        }
    }
    // the values of the pairs that lose nothing come back
    EXPECT_EQ(rows("DISPLAY NEW3 FROM DST1_3 WHERE K=1"), V{"86"});
    EXPECT_EQ(rows("DISPLAY NEW1 FROM DST3_1 WHERE K=1"), V{"3"});
    EXPECT_EQ(rows("DISPLAY NEW1 FROM DST4_1 WHERE K=1"), V{"0"});
    EXPECT_EQ(rows("DISPLAY NEW5 FROM DST1_5 WHERE K=1"), rows("PRINT [0:1:26]"));
    // a value the new type cannot hold stops the copy; the old table keeps it
    ok("SELECT 3 AS K,100000 AS OLD1 FROMVAR TO SRC1");
    ok("CLEAR DST1_2");
    EXPECT_EQ(codes("SELECT K,OLD1 AS NEW2 FROM SRC1 TO DST1_2"), "-32/0/0");
    EXPECT_EQ(rows("DISPLAY COUNT K AS N FROM DST1_2"), V{"0"});
    EXPECT_EQ(rows("DISPLAY NEW0 FROM DST7_0 WHERE K=1"), V{"TRUE"});
    EXPECT_EQ(rows("DISPLAY NEW1 FROM DST10_1 WHERE K=1"), V{"9"});
}

// The copy of a rebuild reshapes arrays: to and from single values, fixed
// and variable arrays, other dimensions and counts, and the defaults of
// added columns.
TEST_F(Query, RebuildTermsReshapeArraysAndFillAddedColumns)
{
    ok("CREATE ITEM K AS LONG(9)");
    const char *items[] = {"S AS LONG(6)",          "A AS LONG(6)[4]",       "B AS LONG(6)[2,2]",
                           "V AS LONG(6)[4]VAR",   "A8 AS LONG(6)[8]",      "V2 AS LONG(6)[2]VAR",
                           "D AS DATE(10)",        "T AS TIME(8)",          "C AS COMPLEX(8,2)",
                           "F AS BOOL(1)",         "CH AS CHAR(1)",         "ST AS STRING(4)"};
    for (const char *it : items)
        ok(std::string("CREATE ITEM ") + it);
    ok("CREATE OLD[10] AS K PRIMARY,S ,A ,B ,V");
    ok("SELECT 1 AS K,7 AS S,ARRAY(1,2,3,4) AS A,SETDIMS(ARRAY(5,6,7,8),2:2) AS B,"
       "SETLEN(SETMAXLEN(ARRAY(9,8),4),2) AS V FROMVAR TO OLD");
    struct Case {
        const char *column, *term, *want;
    } cases[] = {
        {"S", "ELEM(A,1)", "1"},
        {"S", "ELEM(VARTOFIX(V),1)", "9"},
        {"S", "ELEM(SETDIMS(B,ARRAY(4)),1)", "5"},
        {"A", "REPEAT(S,4)", "{7,7,7,7}"},
        {"B", "SETDIMS(REPEAT(S,4),2:2)", "{7,7,7,7}"},
        {"V", "SETLEN(SETMAXLEN(REPEAT(S,4),4),1)", "{7}"},
        {"B", "SETDIMS(A,2:2)", "{1,2,3,4}"},
        {"A", "SETDIMS(B,ARRAY(4))", "{5,6,7,8}"},
        {"A", "VARTOFIX(V)", "{9,8,0,0}"},
        {"V", "SETLEN(SETMAXLEN(A,4),LEN(A))", "{1,2,3,4}"},
        {"V", "SETLEN(SETMAXLEN(VARTOFIX(V),4),LEN(V))", "{9,8}"},
        {"A8", "VARTOFIX(FIXTOVAR(A,8))", "{1,2,3,4,0,0,0,0}"},
        {"V2", "SETMAXLEN(VARTOFIX(V),2)", "{9,8}"},
        // defaults of added columns
        {"A", "REPEAT(0,4)", "{0,0,0,0}"},
        {"B", "SETDIMS(REPEAT(0,4),2:2)", "{0,0,0,0}"},
        {"V", "SETLEN(SETMAXLEN(REPEAT(0,4),4),0)", "{}"},
        {"T", "[0:0:0]", "T=[0:0:0]"},
        {"C", "COMP(0.0,0.0)", "C=COMP(0.0,0.0)"},
        {"F", "FALSE", "F"},
        {"CH", "?", "?"},
        {"ST", "''", ""},
        {"S", "NULL", "-"},
    };
    int n = 0;
    for (const Case &c : cases) {
        std::string table = "NEW" + std::to_string(n++);
        ok("CREATE " + table + "[10] AS K PRIMARY," + c.column + " NULL");
        Status st = run(std::string("SELECT K,") + c.term + " AS " + c.column + " FROM OLD TO " + table);
        ASSERT_EQ(st.error, 0) << c.term << ": " << st.query_text << st.database_text;
        EXPECT_EQ(st.rows, 1) << c.term;
        // times and complex values are compared in DOZ itself
        bool compare = std::string(c.column) == "T" || std::string(c.column) == "C";
        std::vector<std::string> got =
            rows(std::string("DISPLAY ") + (compare ? c.want : c.column) + " FROM " + table);
        ASSERT_EQ(got.size(), 1u) << c.term;
        EXPECT_EQ(got[0], compare ? "T" : c.want) << c.term;
    }
    // a date default is today's date
    ok("CREATE NEWD[10] AS K PRIMARY,D NULL");
    ok("SELECT K,SYSDATE() AS D FROM OLD TO NEWD");
    EXPECT_EQ(rows("DISPLAY D=SYSDATE() AS SAME FROM NEWD"), V{"T"});
}
