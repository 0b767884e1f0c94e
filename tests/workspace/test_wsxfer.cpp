// Bulk load, unload and comma-separated output against the installed
// interpreter, on a scratch database: every type with arrays and nulls in
// every format, blobs, batch sizes, rejected rows, the shape messages,
// pipes, buffers of 1000 rows, the question before a file is replaced and
// a full device.

#include "wstest.h"

#include "dsput.h"
#include "obbox.h"
#include "obcheck.h"
#include "obdb.h"
#include "vxutil.h"
#include "wsxfer.h"

#include "../util/userfilekit.h"

#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

using wstest::Row;
using Rows = std::vector<Row>;

namespace {

struct Shown {
    int number;
    std::string text;
};
std::vector<Shown> &errors()
{
    static std::vector<Shown> v;
    return v;
}
std::vector<Shown> &warnings()
{
    static std::vector<Shown> v;
    return v;
}
std::vector<Shown> &questions()
{
    static std::vector<Shown> v;
    return v;
}
struct Line {
    int written, rejected, stopped;
    bool operator==(const Line &) const = default;
};
std::vector<Line> &statuses()
{
    static std::vector<Line> v;
    return v;
}
int answer = 1;

void on_error(int n, const char *t) { errors().push_back({n, t}); }
void on_warning(int n, const char *t) { warnings().push_back({n, t}); }
int on_confirm(int n, const char *t)
{
    questions().push_back({n, t});
    return answer;
}
// Called at each status line, while an unload's file is still being written.
std::function<void()> at_status;
void on_status(int w, int r, int s)
{
    statuses().push_back({w, r, s});
    if (at_status)
        at_status();
}
const WsXferUser recording_user{on_error, on_warning, on_confirm, on_status};

int lines(const std::string &text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class Transfers : public wstest::Dictionary {
protected:
    std::string dir;
    bool items_made = false;

    void start_with(int buffer)
    {
        start("TESTER", buffer);
        make_scratch("X");
        wsdict_db_exclusive = 1;
        dir = vxtest::temp_dir("wsxfer");
        scratch_dirs.push_back(dir);
        wsxfer_set_user(&recording_user);
        errors().clear();
        warnings().clear();
        questions().clear();
        statuses().clear();
        answer = 1;
        dsprint_ds_set_date_time_format("%d/%m/%Y", "%H:%M:%S");
    }
    void SetUp() override { wstest::Dictionary::SetUp(); }
    void TearDown() override
    {
        wsxfer_set_user(nullptr);
        wsxfer_set_workspace(nullptr);
        wsdict_db_exclusive = 0;
        wstest::Dictionary::TearDown();
    }
    void read() { ASSERT_EQ(wsdict_ws_read_dictionary(scratch.c_str()), 1); }
    ObTransferData request(const char *table, int direction, const std::string &path, int format = XFER_DELIMITED,
                           const char *delimiter = ",", int terminator = XFER_LF)
    {
        ObTransferData r;
        xfer_default_request(&r);
        safe_strcpy(r.table, table, sizeof r.table - 1);
        r.direction = direction;
        safe_strcpy(r.path, path.c_str(), sizeof r.path - 1);
        r.format = format;
        safe_strcpy(r.delimiter, delimiter, sizeof r.delimiter - 1);
        r.terminator = terminator;
        return r;
    }
    int writes_sent()
    {
        int n = 0;
        for (const qykit::Sent &s : qykit::sent())
            n += s.text.rfind("WRITE ", 0) == 0;
        return n;
    }
    // A table K (key), S string(8), L long, each but K admitting nulls.
    void simple_table(const char *name = "T")
    {
        if (!items_made) {
            ok("CREATE ITEM K AS LONG(8)");
            ok("CREATE ITEM S AS STRING(8)");
            ok("CREATE ITEM L AS LONG(8)");
            items_made = true;
        }
        ok(std::string("CREATE ") + name + "[1000] AS K PRIMARY,S NULL,L NULL");
        read();
    }
};

// ---- every type, every format ------------------------------------------------------------

TEST_F(Transfers, EveryTypeLoadsAndUnloadsAlikeInEveryFormat)
{
    start_with(200000);
    for (const char *item : {"K AS LONG(8)", "S AS STRING(12)", "SH AS SHORT(6)", "R AS REAL(12,3)", "D AS DATE(10)",
                             "TM AS TIME(8)", "C AS COMPLEX(12,3)", "B AS BOOL(5)", "CH AS CHAR(1)",
                             "SR AS SHORTREAL(10,2)", "TI AS BYTE(4)", "LA AS LONG(8)[3]", "LV AS LONG(8)[4]VAR"})
        ok(std::string("CREATE ITEM ") + item);
    const char *cols = "K PRIMARY,S NULL,SH NULL,R NULL,D NULL,TM NULL,C NULL,B NULL,CH NULL,SR NULL,TI NULL,LA NULL,"
                       "LV NULL";
    ok(std::string("CREATE T[100] AS ") + cols);
    ok(std::string("CREATE U[100] AS ") + cols);
    read();
    const std::string source = dir + "/source.csv";
    vxtest::write_file(source,
         "1,\"a \"\"b\"\",c\",-7,1.5,10/12/2026,12:34:56,1.25,-2.5,YES,x,2.25,200,1,2,3,2,5,6\n"
         "2,plain,,,,,,,,,,,,,,0\n"
         "3,z,32000,-0.125,01/01/1999,00:00:01,0,0,NO,q,-1,0,7,8,9,4,1,2,3,4\n");
    ObTransferData load = request("T", XFER_LOAD, source);
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    EXPECT_TRUE(errors().empty()) << errors()[0].text;
    ASSERT_FALSE(statuses().empty());
    EXPECT_EQ(statuses().back(), (Line{3, 0, 0}));
    const std::string all = "K, S, SH, R, D, TM, C, B, CH, SR, TI, LA, LV";
    Rows want = wstest::read_full("DISPLAY " + all + " FROM T");
    ASSERT_EQ(want.size(), 3u);
    EXPECT_EQ(want[0][1], "a \"b\",c");
    EXPECT_EQ(want[1][2], "NULL");
    EXPECT_EQ(want[1][12], "NULL");
    EXPECT_EQ(want[2][12], "1:2:3:4");

    struct Case {
        int format;
        const char *delimiter;
        int terminator;
    };
    for (const Case &c : std::vector<Case>{{XFER_FIXED, "", XFER_LF},
                                           {XFER_DELIMITED, ",", XFER_CRLF},
                                           {XFER_BINARY, "", XFER_NONE}}) {
        const std::string file = dir + "/out" + std::to_string(c.format) + c.delimiter;
        ObTransferData un = request("T", XFER_UNLOAD, file, c.format, c.delimiter, c.terminator);
        un.name_row = c.format != XFER_BINARY;
        ASSERT_EQ(perform_unload(&un), XFER_DONE);
        ok("CLEAR U");
        ObTransferData back = request("U", XFER_LOAD, file, c.format, c.delimiter, c.terminator);
        back.name_row = un.name_row;
        ASSERT_EQ(perform_load(&back), XFER_DONE) << c.format;
        Rows got = wstest::read_full("DISPLAY " + all + " FROM U");
        // The binary format has no null time, bool, char or byte; a null
        // array of numbers holds -9999 in every element.
        if (c.format == XFER_BINARY)
            for (Row &r : want)
                for (size_t i : {5u, 7u, 8u, 10u, 11u})
                    if (r[i] == "NULL")
                        r[i] = i == 5 ? "0-0-0" : i == 8 ? std::string(1, '\0') : i == 11 ? "-9999:-9999:-9999" : "0";
        EXPECT_EQ(got, want) << "format " << c.format << "\n" << vxtest::read_file(file);
    }
    EXPECT_TRUE(errors().empty());
}

TEST_F(Transfers, BlobsLoadFromFilesAndUnloadByName)
{
    start_with(200000);
    ok("CREATE ITEM K AS LONG(8)");
    ok("CREATE ITEM P AS BLOB CLASS 1");
    ok("CREATE T[10] AS K PRIMARY,P NULL");
    read();
    vxtest::write_file(dir + "/one.bin", std::string("first\0blob", 10));
    vxtest::write_file(dir + "/two.bin", "second blob bytes");
    vxtest::write_file(dir + "/in.csv", "1," + dir + "/one.bin\n2,\n3," + dir + "/two.bin\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    EXPECT_EQ(statuses().back(), (Line{3, 0, 0}));
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/out.csv");
    ASSERT_EQ(perform_unload(&un), XFER_DONE);
    std::istringstream text(vxtest::read_file(dir + "/out.csv"));
    std::string line;
    std::vector<std::string> names;
    while (std::getline(text, line))
        names.push_back(line.substr(line.find(',') + 1));
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[1], "");
    ok("PRINT BLOB " + names[0] + " TO '" + dir + "/back1'");
    ok("PRINT BLOB " + names[2] + " TO '" + dir + "/back3'");
    EXPECT_EQ(vxtest::read_file(dir + "/back1"), std::string("first\0blob", 10));
    EXPECT_EQ(vxtest::read_file(dir + "/back3"), "second blob bytes");
}

// ---- batches and counts --------------------------------------------------------------------

TEST_F(Transfers, RowsOfOneHundredBytesGoNinetyTwoToAWrite)
{
    start_with(10240);
    ok("CREATE ITEM K AS LONG(8)");
    ok("CREATE ITEM S AS STRING(90)");
    ok("CREATE T[1000] AS K PRIMARY,S NULL");
    read();
    std::string text;
    for (int i = 1; i <= 200; i++)
        text += std::to_string(i) + ",row\n";
    vxtest::write_file(dir + "/in.csv", text);
    qykit::sent().clear();
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    EXPECT_EQ(writes_sent(), 3);
    EXPECT_EQ(statuses(), (std::vector<Line>{{92, 0, 0}, {184, 0, 0}, {200, 0, 0}, {200, 0, 0}}));
}

TEST_F(Transfers, DuplicatesAreRejectedUnlessOverwriteReplacesThem)
{
    start_with(200000);
    simple_table();
    vxtest::write_file(dir + "/a.csv", "1,one,10\n2,two,20\n");
    vxtest::write_file(dir + "/b.csv", "2,TWO,22\n3,three,30\n");
    ObTransferData a = request("T", XFER_LOAD, dir + "/a.csv");
    ASSERT_EQ(perform_load(&a), XFER_DONE);
    ObTransferData b = request("T", XFER_LOAD, dir + "/b.csv");
    ASSERT_EQ(perform_load(&b), XFER_DONE);
    EXPECT_EQ(statuses().back(), (Line{1, 1, 0}));
    ASSERT_EQ(warnings().size(), 1u);
    // The interpreter refused line 1 of the batch of lines 1 and 2.
    EXPECT_EQ(warnings()[0].number, 42);
    EXPECT_EQ(warnings()[0].text, "1 row was rejected:\nLine 1: its key is in the table already (or on a line before it).");
    EXPECT_EQ(wstest::read_full("DISPLAY K, S FROM T WHERE K=2"), (Rows{{"2", "two"}}));
    b.overwrite = 1;
    qykit::sent().clear();
    ASSERT_EQ(perform_load(&b), XFER_DONE);
    EXPECT_EQ(statuses().back(), (Line{2, 0, 0}));
    EXPECT_EQ(wstest::read_full("DISPLAY K, S FROM T WHERE K=2"), (Rows{{"2", "TWO"}}));
    std::vector<std::string> sets;
    for (const qykit::Sent &s : qykit::sent())
        if (s.text.rfind("SET %OVERWRITE", 0) == 0)
            sets.push_back(s.text);
    EXPECT_EQ(sets, (std::vector<std::string>{"SET %OVERWRITE TRUE", "SET %OVERWRITE FALSE"}));
}

TEST_F(Transfers, EmptyFilesNameRowsAndTruncatedRows)
{
    start_with(200000);
    simple_table();
    // A row that ends early is sent with nulls in the columns it lacks and
    // told with the rejected rows, by its line and the first column it
    // lacks; no box stops the load.
    struct Case {
        const char *what;
        std::string text;
        int name_row;
        Line status;
        std::string warning;
        Rows rows;
    };
    for (const Case &c : std::vector<Case>{
             {"empty file", "", 0, {0, 0, 0}, "", {}},
             {"name row alone", "K,S,L\n", 1, {0, 0, 0}, "", {}},
             {"truncated last row", "1,a,1\n2,b,2\n3,c", 0, {3, 0, 0},
              "1 row ends early:\nLine 3: the file ends inside it, before column L; the missing fields were taken as "
              "nulls.",
              {{"1", "a", "1"}, {"2", "b", "2"}, {"3", "c", "NULL"}}},
             {"short rows after the name row", "K,S,L\n1,a\n2,b,2\n3\n", 1, {3, 0, 0},
              "2 rows end early:\nLine 2: it ends before column L; the missing fields were taken as nulls.\n"
              "Line 4: it ends before column S; the missing fields were taken as nulls.",
              {{"1", "a", "NULL"}, {"2", "b", "2"}, {"3", "NULL", "NULL"}}},
             {"a short row whose null its column refuses", "4,d,4\n5\n\n", 0, {1, 2, 0},
              "Rows rejected: 2; rows that end early: 2.\n"
              "Line 2: it ends before column S; the missing fields were taken as nulls.\n"
              "Line 2: its key is in the table already (or on a line before it).\n"
              "Line 3: it ends before column S; the missing fields were taken as nulls.\n"
              "Line 3: column K cannot take its value.",
              {{"4", "d", "4"}}},
         }) {
        SCOPED_TRACE(c.what);
        ok("CLEAR T");
        if (std::string(c.what).find("refuses") != std::string::npos)
            ok("SELECT 5 AS K FROMVAR TO T");
        errors().clear();
        warnings().clear();
        statuses().clear();
        qykit::sent().clear();
        vxtest::write_file(dir + "/in.csv", c.text);
        ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
        load.name_row = c.name_row;
        EXPECT_EQ(perform_load(&load), XFER_DONE);
        ASSERT_FALSE(statuses().empty());
        EXPECT_EQ(statuses().back(), c.status);
        EXPECT_TRUE(errors().empty()) << errors()[0].text;
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings().empty()) << warnings()[0].text;
        } else {
            ASSERT_EQ(warnings().size(), 1u);
            EXPECT_EQ(warnings()[0].text, c.warning);
        }
        Rows rows = wstest::read_full("DISPLAY K, S, L FROM T SEQUENCE BY K");
        if (std::string(c.what).find("refuses") != std::string::npos)
            rows.erase(std::remove(rows.begin(), rows.end(), Row{"5", "NULL", "NULL"}), rows.end());
        EXPECT_EQ(rows, c.rows);
        if (c.rows.empty()) {
            EXPECT_EQ(writes_sent(), 0);
        }
    }
}

// ---- pipes ------------------------------------------------------------------------------------

TEST_F(Transfers, GzipPipesBothWaysAndFailingCommands)
{
    start_with(200000);
    simple_table();
    simple_table("T2");
    vxtest::write_file(dir + "/in.csv", "1,one,10\n2,,\n3,three,30\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    ObTransferData un = request("T", XFER_UNLOAD, "gzip > '" + dir + "/t.gz'");
    un.medium = XFER_PIPE;
    ASSERT_EQ(perform_unload(&un), XFER_DONE);
    ObTransferData back = request("T2", XFER_LOAD, "gzip -dc '" + dir + "/t.gz'");
    back.medium = XFER_PIPE;
    ASSERT_EQ(perform_load(&back), XFER_DONE);
    EXPECT_EQ(wstest::read_full("DISPLAY K, S, L FROM T2"), wstest::read_full("DISPLAY K, S, L FROM T"));
    EXPECT_TRUE(errors().empty());

    ObTransferData bad = request("T2", XFER_LOAD, "echo 9,x,9; exit 3");
    bad.medium = XFER_PIPE;
    EXPECT_EQ(perform_load(&bad), XFER_PIPE_FAILED);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].number, 33);
    ObTransferData bad_out = request("T", XFER_UNLOAD, "cat > /dev/null; exit 1");
    bad_out.medium = XFER_PIPE;
    EXPECT_EQ(perform_unload(&bad_out), XFER_PIPE_FAILED);
    EXPECT_EQ(errors().size(), 2u);
    ObTransferData missing = request("T2", XFER_LOAD, dir + "/none.csv");
    EXPECT_EQ(perform_load(&missing), XFER_CANNOT_OPEN);
    EXPECT_EQ(errors().back().number, 26);
}

// ---- unload over many buffers, an empty table --------------------------------------------

TEST_F(Transfers, ManyBuffersAndAnEmptyTable)
{
    start_with(200000);
    simple_table();
    simple_table("E");
    qymgr_qy_set_buffer_rows(1000);
    std::string text;
    for (int i = 1; i <= 2500; i++)
        text += std::to_string(i) + ",s" + std::to_string(i) + "," + std::to_string(i * 2) + "\n";
    vxtest::write_file(dir + "/in.csv", text);
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/out.csv");
    un.name_row = 1;
    ASSERT_EQ(perform_unload(&un), XFER_DONE);
    std::string out = vxtest::read_file(dir + "/out.csv");
    EXPECT_EQ(lines(out), 2501);
    EXPECT_EQ(out.substr(0, 6), "K,S,L\n");
    EXPECT_EQ(out.substr(out.size() - 16), "2500,s2500,5000\n");
    EXPECT_EQ(statuses().back(), (Line{2500, 0, 0}));

    // No rows: no buffer comes, yet the name row is written and the pipe
    // ends, so that its command sees the end of its input.
    statuses().clear();
    ObTransferData empty = request("E", XFER_UNLOAD, "cat > '" + dir + "/empty.csv'");
    empty.medium = XFER_PIPE;
    empty.name_row = 1;
    ASSERT_EQ(perform_unload(&empty), XFER_DONE);
    EXPECT_EQ(vxtest::read_file(dir + "/empty.csv"), "K,S,L\n");
    EXPECT_EQ(statuses(), (std::vector<Line>{{0, 0, 0}}));
}

// A fixed-width unload with the name row begins with the names, each in a
// field of its column's width, and a load with the name row drops it.
TEST_F(Transfers, AFixedWidthUnloadBeginsWithItsNameRow)
{
    start_with(200000);
    simple_table();
    simple_table("U");
    vxtest::write_file(dir + "/in.csv", "1,one,10\n2,two,\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/out.txt", XFER_FIXED, "", XFER_LF);
    un.name_row = 1;
    ASSERT_EQ(perform_unload(&un), XFER_DONE);
    const std::string out = vxtest::read_file(dir + "/out.txt");
    const size_t end = out.find('\n');
    ASSERT_NE(end, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, end), "K       S       L       ") << out;
    EXPECT_EQ(lines(out), 3) << out;
    ObTransferData back = request("U", XFER_LOAD, dir + "/out.txt", XFER_FIXED, "", XFER_LF);
    back.name_row = 1;
    ASSERT_EQ(perform_load(&back), XFER_DONE);
    EXPECT_EQ(wstest::read_full("DISPLAY K,S,L FROM U"), wstest::read_full("DISPLAY K,S,L FROM T"));
}

// ---- comma-separated output --------------------------------------------------------------

TEST_F(Transfers, CsvOutputInWindowAndProgramInterfaceModes)
{
    start_with(200000);
    simple_table();
    vxtest::write_file(dir + "/in.csv", "1,\"a,b\",10\n2,c,\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    // The columns of PRINT are named PRINT: their names are left out of the
    // header but their fields stay.
    struct Case {
        const char *query;
        std::string text;
    };
    for (const Case &c : std::vector<Case>{{"DISPLAY K, S, L FROM T", "K,S,L\n1,\"a,b\",10\n2,c,\n"},
                                           {"PRINT 7, 'x' AS S, 3", ",S,\n7,x,3\n"},
                                           // no rows: no descriptor comes, so no header
                                           {"DISPLAY K, S, L FROM T WHERE K=99", ""}}) {
        FILE *f = fopen((dir + "/w.csv").c_str(), "w");
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(perform_output_csv(c.query, f, 0), 1);
        fclose(f);
        EXPECT_EQ(vxtest::read_file(dir + "/w.csv"), c.text) << c.query;
        f = fopen((dir + "/a.csv").c_str(), "w");
        EXPECT_EQ(perform_output_csv(c.query, f, 1), 1) << c.query;
        fclose(f);
        EXPECT_EQ(vxtest::read_file(dir + "/a.csv"), c.text) << c.query;
    }
    const char *query = "DISPLAY K FROM T";
    EXPECT_EQ(perform_output_csv(query, nullptr, 0), 0);
    FILE *f = fopen((dir + "/bad.csv").c_str(), "w");
    EXPECT_EQ(perform_output_csv("DISPLAY NOSUCH FROM T", f, 1), 0);
    fclose(f);
}

// ---- the file that exists, the device that is full ---------------------------------------

TEST_F(Transfers, ExistingFilesAndFullDevices)
{
    start_with(200000);
    simple_table();
    vxtest::write_file(dir + "/in.csv", "1,one,10\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    vxtest::write_file(dir + "/keep.csv", "precious\n");
    answer = 0;
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/keep.csv");
    EXPECT_EQ(perform_unload(&un), XFER_DONE);
    ASSERT_EQ(questions().size(), 1u);
    EXPECT_EQ(questions()[0].number, 5);
    EXPECT_EQ(questions()[0].text, dir + "/keep.csv");
    EXPECT_EQ(vxtest::read_file(dir + "/keep.csv"), "precious\n");
    answer = 1;
    EXPECT_EQ(perform_unload(&un), XFER_DONE);
    EXPECT_EQ(vxtest::read_file(dir + "/keep.csv"), "1,one,10\n");

    // Enough rows to fill the stream's buffer inside a result buffer.
    std::string text;
    for (int i = 2; i <= 3000; i++)
        text += std::to_string(i) + ",row,1\n";
    vxtest::write_file(dir + "/more.csv", text);
    ObTransferData more = request("T", XFER_LOAD, dir + "/more.csv");
    ASSERT_EQ(perform_load(&more), XFER_DONE);
    // A device is no file to unload into: refused before anything is
    // asked of the interpreter.
    errors().clear();
    ObTransferData device = request("T", XFER_UNLOAD, "/dev/full");
    EXPECT_EQ(perform_unload(&device), XFER_CANNOT_OPEN);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].number, 58);
    // A full disk: the old file stays as it was, and neither the result
    // nor the status line says the unload was done.
    errors().clear();
    statuses().clear();
    ObTransferData full = request("T", XFER_UNLOAD, dir + "/keep.csv");
    {
        userfile::FullDisk disk(4096);
        EXPECT_EQ(perform_unload(&full), XFER_WRITE_FAILED);
    }
    ASSERT_FALSE(statuses().empty());
    EXPECT_EQ(statuses().back().stopped, 2) << "the status line tells of a failed unload";
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0].number, 59);
    EXPECT_NE(errors()[0].text.find("File too large"), std::string::npos) << errors()[0].text;
    EXPECT_NE(errors()[0].text.find(dir + "/keep.csv"), std::string::npos) << errors()[0].text;
    EXPECT_EQ(vxtest::read_file(dir + "/keep.csv"), "1,one,10\n");
    // The query was aborted: fewer rows than the table holds were counted.
    EXPECT_LT(statuses().back().written, 3000);
    // The connection serves the next query.
    EXPECT_EQ(wstest::read_full("DISPLAY K FROM T WHERE K=1"), (Rows{{"1"}}));
}

// ---- without hooks of the user ------------------------------------------------------------

struct Box {
    int type, set, number;
    std::string text;
    bool operator==(const Box &) const = default;
};
std::vector<Box> &boxes()
{
    static std::vector<Box> v;
    return v;
}
int watch(int type, int set, int number, const std::string &text)
{
    boxes().push_back({type, set, number, text});
    return 0;
}

// A file the transfer cannot open is named in the box with the system's
// reason, for a load and for an unload alike.
// The program ended by a signal in the middle of an unload removes the new
// file its exit steps find unfinished (vx_user_files_remove_unfinished):
// nothing is left hidden beside the user's file, which stays as it was.
TEST_F(Transfers, AnEndMidUnloadLeavesNothingBesideTheFile)
{
    start_with(20000);
    simple_table();
    std::string text;
    for (int i = 1; i <= 3000; i++)
        text += std::to_string(i) + ",row,1\n";
    vxtest::write_file(dir + "/rows.csv", text);
    ObTransferData load = request("T", XFER_LOAD, dir + "/rows.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    vxtest::write_file(dir + "/kept.csv", "precious\n");
    auto beside = [&] {
        std::vector<std::string> out;
        for (const auto &e : std::filesystem::directory_iterator(dir))
            if (e.path().filename().string().rfind(".vx", 0) == 0)
                out.push_back(e.path().filename().string());
        return out;
    };
    std::vector<std::string> before, after;
    at_status = [&] {
        if (!before.empty() || !after.empty())
            return;
        before = beside();
        vx_user_files_remove_unfinished();
        after = beside();
    };
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/kept.csv");
    perform_unload(&un);
    at_status = nullptr;
    EXPECT_EQ(before.size(), 1u) << "the unload's new file, while its rows come";
    EXPECT_TRUE(after.empty()) << after.front();
    EXPECT_TRUE(beside().empty());
    EXPECT_EQ(vxtest::read_file(dir + "/kept.csv"), "precious\n");
    ASSERT_FALSE(statuses().empty());
    EXPECT_LT(statuses().front().written, 3000) << "the end came in the middle";
}

TEST_F(Transfers, AFileThatDoesNotOpenIsNamedWithItsReason)
{
    start_with(200000);
    simple_table();
    wsxfer_set_user(nullptr);
    obbox_set_watcher(watch);
    std::filesystem::create_directories(dir + "/locked");
    chmod((dir + "/locked").c_str(), 0500);
    struct Case {
        int direction;
        std::string path;
        const char *reason;
    };
    std::vector<Case> cases = {
        {XFER_LOAD, dir + "/none.csv", "No such file or directory"},
        {XFER_UNLOAD, dir + "/nodir/out.csv", "No such file or directory"},
    };
    if (geteuid() != 0)
        cases.push_back({XFER_UNLOAD, dir + "/locked/out.csv", "Permission denied"});
    for (const Case &c : cases) {
        boxes().clear();
        ObTransferData r = request("T", c.direction, c.path);
        EXPECT_EQ(c.direction == XFER_LOAD ? perform_load(&r) : perform_unload(&r), XFER_CANNOT_OPEN) << c.path;
        ASSERT_EQ(boxes().size(), 1u) << c.path;
        EXPECT_EQ(boxes()[0], (Box{OB_BOX_ERROR, 62, 26, "Cannot open " + c.path + ": " + c.reason}));
    }
    obbox_set_watcher(nullptr);
    chmod((dir + "/locked").c_str(), 0700);
}

// Without hooks of its own the transfer shows its errors and its warning
// of rejected rows as the object layer's boxes (message boxes in the
// program); with nobody to ask, an existing file is left alone.
TEST_F(Transfers, WithoutUserHooksTheObjectLayersBoxesSpeak)
{
    start_with(200000);
    simple_table();
    wsxfer_set_user(nullptr);
    boxes().clear();
    obbox_set_watcher(watch);
    ObTransferData missing = request("T", XFER_LOAD, dir + "/none.csv");
    EXPECT_EQ(perform_load(&missing), XFER_CANNOT_OPEN);
    vxtest::write_file(dir + "/in.csv", "1,one,10\n1,again,11\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    EXPECT_EQ(perform_load(&load), XFER_DONE);
    vxtest::write_file(dir + "/keep.csv", "precious\n");
    ObTransferData un = request("T", XFER_UNLOAD, dir + "/keep.csv");
    EXPECT_EQ(perform_unload(&un), XFER_DONE);
    obbox_set_watcher(nullptr);
    EXPECT_EQ(vxtest::read_file(dir + "/keep.csv"), "precious\n");
    ASSERT_EQ(boxes().size(), 2u);
    EXPECT_EQ(boxes()[0], (Box{OB_BOX_ERROR, 62, 26, "Cannot open " + dir + "/none.csv: No such file or directory"}));
    EXPECT_EQ(boxes()[1].type, OB_BOX_WARNING);
    EXPECT_EQ(boxes()[1].set, 62);
    EXPECT_EQ(boxes()[1].number, 42);
    EXPECT_EQ(boxes()[1].text.substr(0, boxes()[1].text.find('\n')), "1 row was rejected:");
}

// A field a number column cannot read (letters, a number with more after
// it) is no null: its row is rejected, named by its line and column, and
// the rows around it go in.  A batch the interpreter refuses whole names
// each of its lines.
TEST_F(Transfers, RejectedRowsAreNamedByLineAndCause)
{
    start_with(200000);
    simple_table();
    struct Case {
        const char *what;
        bool clear;  // the table emptied first
        std::string text;
        int name_row;
        Line status;
        std::string warning;  // "" none
        Rows rows;            // K of the table after the load
    } cases[] = {
        {"letters and a number with letters in L", true, "1,one,10\n2,two,x\n3,three,3O\n4,four,40\n", 0, {2, 2, 0},
         "2 rows were rejected:\nLine 2: column L does not hold a value of its type.\n"
         "Line 3: column L does not hold a value of its type.",
         {{"1"}, {"4"}}},
        {"a bad key after the name row", true, "K,S,L\n1,one,10\nnine,nine,9\n", 1, {1, 1, 0},
         "1 row was rejected:\nLine 3: column K does not hold a value of its type.", {{"1"}}},
        {"every row a key stored already", false, "1,uno,1\n", 0, {0, 1, 0},
         "1 row was rejected:\nLine 1: its key is in the table already (or on a line before it).", {{"1"}}},
        {"keys stored and repeated among good rows", false, "2,two,2\n1,uno,1\n3,three,3\n2,deux,2\n", 0,
         {2, 2, 0},
         "2 rows were rejected:\nLine 2: its key is in the table already (or on a line before it).\n"
         "Line 4: its key is in the table already (or on a line before it).",
         {{"1"}, {"2"}, {"3"}}},
        {"nulls and blanks are no bad numbers", false, "5,five,\n6,six, 60 \n", 0, {2, 0, 0}, "",
         {{"1"}, {"2"}, {"3"}, {"5"}, {"6"}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        if (c.clear)
            ok("CLEAR T");
        warnings().clear();
        statuses().clear();
        vxtest::write_file(dir + "/in.csv", c.text);
        ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
        load.name_row = c.name_row;
        ASSERT_EQ(perform_load(&load), XFER_DONE);
        ASSERT_FALSE(statuses().empty());
        EXPECT_EQ(statuses().back(), c.status);
        if (c.warning.empty()) {
            EXPECT_TRUE(warnings().empty()) << warnings()[0].text;
        } else {
            ASSERT_EQ(warnings().size(), 1u);
            EXPECT_EQ(warnings()[0].text, c.warning);
        }
        EXPECT_EQ(wstest::read_full("DISPLAY K FROM T"), c.rows);
        EXPECT_TRUE(errors().empty());
    }
    // Many rows, which the interpreter puts in many at a time: the keys
    // stored already among them are named all the same.
    ok("CLEAR T");
    ok("SELECT 150 AS K FROMVAR TO T");
    std::string text;
    for (int k = 100; k < 400; k++)
        text += std::to_string(k) + ",x," + std::to_string(k) + "\n";
    text += "250,again,1\n";
    vxtest::write_file(dir + "/many.csv", text);
    warnings().clear();
    ObTransferData many = request("T", XFER_LOAD, dir + "/many.csv");
    ASSERT_EQ(perform_load(&many), XFER_DONE);
    EXPECT_EQ(statuses().back(), (Line{299, 2, 0}));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0].text, "2 rows were rejected:\nLine 51: its key is in the table already (or on a line "
                                  "before it).\nLine 301: its key is in the table already (or on a line before it).");
}

// A load into a database in a folder the client may not write: the
// interpreter refuses each WRITE whole, and its box says why, once.  No
// row is counted or named as refused (no key or value of theirs is at
// fault), and the table is as it was.  Root's rights to pass over the
// folder's mode are taken from the interpreter (in a copy of this process,
// whose programs alone lose them), with a server directory of its own
// that it may write without them.
TEST_F(Transfers, ALoadIntoADatabaseThatMayNotBeWrittenTellsItsCauseOnce)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "not run by root: no rights to take away";
    const std::string server = qytest::own_server_dir("wsxfer-ro");
    scratch_dirs.push_back(server);
    struct stat program;
    ASSERT_EQ(stat((qytest::server_dir() + "/tqlserver").c_str(), &program), 0);
    if (!(program.st_mode & (S_ISUID | S_ISGID))) {
        // Run as root itself, the interpreter keeps its server directory
        // as root's own.
        ASSERT_EQ(chown(server.c_str(), 0, 0), 0);
        ASSERT_EQ(chown((server + "/.orvanta_user").c_str(), 0, 0), 0);
    }
    const std::string got = qytest::in_child([&]() -> std::string {
        if (prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
            prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0)
            return "rights kept";
        setenv("DOZ_SERVER_DIR", server.c_str(), 1);
        setenv("QYINT", (qytest::server_dir() + "/tqlserver").c_str(), 1);
        const size_t made = scratch_dirs.size();
        start_with(200000);
        simple_table();
        auto run = [](const std::string &text) {
            qymgr_qy_query(text.c_str(), QY_NOWAIT, QY_ASIS, QY_REPORT);
            return qymgr_qy_ok();
        };
        const std::string folder = scratch_dirs.at(made) + "/" + scratch;  // make_scratch's place
        std::string out;
        if (!run("SELECT 1 AS K FROMVAR TO T"))
            out = "no row";
        else if (!run("CLOSE") || chmod(folder.c_str(), 0555) != 0)
            out = "not closed: " + folder;
        else if (!run("OPEN " + scratch))
            out = "not opened";
        else if (wsdict_ws_read_dictionary(scratch.c_str()) != 1)
            out = "no dictionary";
        for (const qykit::Box &b : qykit::boxes())
            out += "; box " + b.text1 + " | " + b.text2;
        if (out.empty()) {
            qykit::boxes().clear();
            statuses().clear();
            vxtest::write_file(dir + "/in.csv", "2,two,20\n3,three,30\n4,four,40\n");
            ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
            out = "load " + std::to_string(perform_load(&load));
            for (const qykit::Box &b : qykit::boxes())
                out += "; box " + b.text1 + " | " + b.text2;
            for (const Shown &w : warnings())
                out += "; warning " + w.text;
            for (const Shown &e : errors())
                out += "; error " + e.text;
            if (!statuses().empty())
                out += "; status " + std::to_string(statuses().back().written) + " written, " +
                       std::to_string(statuses().back().rejected) + " rejected";
            out += "; rows " + std::to_string(wstest::read_full("DISPLAY K FROM T").size());
        }
        chmod(folder.c_str(), 0700);
        run("CLOSE");
        run("DROP DATABASE " + scratch);
        qymgr_qy_term();
        for (const std::string &d : scratch_dirs)
            std::filesystem::remove_all(d);
        return out;
    });
    EXPECT_EQ(got, "load 0; box  | Storage failure: attempt to write a readonly database; status 0 written, 0 "
                   "rejected; rows 1");
}

// ---- a file with every case, through the transfer object -----------------------------------

// One file as a user writes it, started as the transfer dialog's Start
// starts it: every good row is stored as it was written (a real as the
// nearest value of its type to the text, worked out here by the C
// library), every other row is refused and listed in line order with its
// line, column and cause, whether the load or the interpreter refused it,
// and the row stored before stays as it was.
TEST_F(Transfers, AFileGoesInWholeOrItsRowsAreRefusedByLineColumnAndCause)
{
    start_with(200000);
    for (const char *item : {"WK AS LONG(8)", "WN AS STRING(20)", "WSH AS SHORT(6)", "WTI AS BYTE(4)",
                             "WR AS REAL(12,3)", "WSR AS SHORTREAL(10,2)", "WL AS LONG(8)"})
        ok(std::string("CREATE ITEM ") + item);
    ok("CREATE W[100] AS WK PRIMARY,WN NULL,WSH,WTI NULL,WR NULL,WSR NULL,WL NULL");
    read();
    ok("SELECT 1 AS WK, 'Stored' AS WN, 9 AS WSH, 9 AS WTI, 0.5 AS WR, 0.5 AS WSR, 9 AS WL FROMVAR TO W");
    const Row stored{"1", "Stored", "9", "9", "0.5", "0.5", "9"};
    const Rows before = wstest::read_full("DISPLAY * FROM W", true);
    ASSERT_EQ(before, Rows{stored});

    struct FileLine {
        std::string text;
        Row want;             // the row stored, as written; empty: refused
        std::string refusal;  // after "Line n: "
    };
    const std::string key_stored = "its key is in the table already (or on a line before it).";
    auto past = [](const char *column) { return std::string("the number in column ") + column +
                                                " is past the range its column holds."; };
    auto bad = [](const char *column) { return std::string("column ") + column + " does not hold a value of its type."; };
    const std::vector<FileLine> file = {
        {"2,\"Smith, Jo\",+5,1,1.5,0.25,+7", {"2", "Smith, Jo", "5", "1", "1.5", "0.25", "7"}, ""},
        {"3,ThisNameIsMuchTooLongForTwenty,1,1,1,1,1", {}, "column WN is longer than its 20 bytes."},
        {"1,Again,1,1,1,1,1", {}, key_stored},
        {"4,Zo\xc3\xab \xc3\x86r\xc3\xb8 \xc5\x81\xc3\xb3" "d\xc5\xba,2,2,2,2,2",
         {"4", "Zo\xc3\xab \xc3\x86r\xc3\xb8 \xc5\x81\xc3\xb3" "d\xc5\xba", "2", "2", "2", "2", "2"}, ""},
        {"5,Blank inside,1 2,1,1,1,1", {}, bad("WSH")},
        {"6,ExactlyTwentyBytes!!,32767,255,1.7976931348623157e308,3.40282347e38,2147483647",
         {"6", "ExactlyTwentyBytes!!", "32767", "255", "1.7976931348623157e308", "3.40282347e38", "2147483647"}, ""},
        {"7,Thousands,1 000,1,1,1,1", {}, bad("WSH")},
        {"8,No short,,1,1,1,1", {}, "column WSH cannot take its value."},
        {"9,Lowest,-32768,0,-1.7976931348623157e308,-3.40282347e38,-2147483648",
         {"9", "Lowest", "-32768", "0", "-1.7976931348623157e308", "-3.40282347e38", "-2147483648"}, ""},
        {"10,Smallest normals,0,0,2.2250738585072014e-308,1.17549435e-38,0",
         {"10", "Smallest normals", "0", "0", "2.2250738585072014e-308", "1.17549435e-38", "0"}, ""},
        {"11,Long past,1,1,1,1,2147483648", {}, past("WL")},
        {"12,Short past,32768,1,1,1,1", {}, past("WSH")},
        {"13,Byte past,1,256,1,1,1", {}, past("WTI")},
        {"14,Byte below,1,-1,1,1,1", {}, past("WTI")},
        {"15,Real past,1,1,1.7976931348623159e308,1,1", {}, past("WR")},
        {"16,Real subnormal,1,1,1e-320,1,1", {}, past("WR")},
        {"17,Shortreal past,1,1,1,3.4028236e38,1", {}, past("WSR")},
        {"18,Shortreal tiny,1,1,1,1e-46,1", {}, past("WSR")},
        {"19,One too many,1,1,1,1,1,9", {}, "it has more fields than the table has columns."},
        {"20,Blanks around, 3 ,4 , 5.5 ,6.5 , 7 ", {"20", "Blanks around", "3", "4", "5.5", "6.5", "7"}, ""},
        {"2,Twice in the file,1,1,1,1,1", {}, key_stored},
        {"21,\"Q \"\"q\"\", c\",1,1,1,1,1", {"21", "Q \"q\", c", "1", "1", "1", "1", "1"}, ""},
        {"22,NineteenBytesLong!!,1,1,1,1,1", {"22", "NineteenBytesLong!!", "1", "1", "1", "1", "1"}, ""},
        {"23,Short below,-32769,1,1,1,1", {}, past("WSH")},
        {"24,Long below,1,1,1,1,-2147483649", {}, past("WL")},
        {"25,Real below normal,1,1,-2.225073858507201e-308,1,1", {}, past("WR")},
        {"26,Shortreal smallest,1,1,1,-1.17549435e-38,1",
         {"26", "Shortreal smallest", "1", "1", "1", "-1.17549435e-38", "1"}, ""},
    };
    std::string text, warning;
    Rows want{stored};
    int refused = 0;
    for (size_t i = 0; i < file.size(); i++) {
        text += file[i].text + "\n";
        if (file[i].want.empty()) {
            refused++;
            warning += "\nLine " + std::to_string(i + 1) + ": " + file[i].refusal;
            continue;
        }
        // The value a real column holds is the nearest of its type to the text.
        Row r = file[i].want;
        char exact[64];
        snprintf(exact, sizeof exact, "%.17g", strtod(r[4].c_str(), nullptr));
        r[4] = exact;
        snprintf(exact, sizeof exact, "%.9g", static_cast<double>(strtof(r[5].c_str(), nullptr)));
        r[5] = exact;
        want.push_back(r);
    }
    std::sort(want.begin(), want.end(), [](const Row &a, const Row &b) { return std::stol(a[0]) < std::stol(b[0]); });
    vxtest::write_file(dir + "/people.csv", text);

    obxfer_initialise_transfer_object();
    const ObClass &c = obmain_object_class[OB_TRANSFER];
    ObTransferData start = request("W", XFER_LOAD, dir + "/people.csv");
    int valid = 0;
    c.validate(&start, 1, &valid);
    ASSERT_EQ(valid, 1);
    c.create(nullptr, &start, 0, 0, nullptr);

    const int written = static_cast<int>(want.size()) - 1;
    ASSERT_FALSE(statuses().empty());
    EXPECT_EQ(statuses().back(), (Line{written, refused, 0}));
    ASSERT_EQ(warnings().size(), 1u);
    EXPECT_EQ(warnings()[0].text, std::to_string(refused) + " rows were rejected:" + warning);
    EXPECT_TRUE(errors().empty()) << errors()[0].text;
    EXPECT_EQ(wstest::read_full("DISPLAY * FROM W SEQUENCE BY WK", true), want);
}

// ---- every delimiter, every row end, through the transfer object -------------------------

// One file of rows for each delimiter (blank, TAB, comma and two of two
// characters) and each row end, loaded as Start loads it.  Each row is
// written once with "|" standing for the delimiter text ("^" and "~" for its
// first and its last character alone) and says what the file holds: the
// values stored, or the refusal with its line, column and cause.  Nothing
// of a refused row is stored.  The key of each row is its line.
TEST_F(Transfers, EveryDelimiterAndRowEndStoresEachRowOrRefusesItByLineColumnAndCause)
{
    start_with(200000);
    for (const char *item : {"ZK AS LONG(8)", "ZS AS STRING(8)", "ZC AS CHAR(1)", "ZD AS DATE(10)", "ZT AS TIME(8)",
                             "ZB AS BOOL(5)", "ZL AS LONG(8)"})
        ok(std::string("CREATE ITEM ") + item);
    ok("CREATE ZNUM[200] AS ZK PRIMARY,ZS NULL,ZC NULL,ZD NULL,ZT NULL,ZB NULL,ZL NULL");
    ok("CREATE ZTXT[200] AS ZK PRIMARY,ZL NULL,ZS NULL");
    read();
    obxfer_initialise_transfer_object();
    const ObClass &object = obmain_object_class[OB_TRANSFER];

    // Which delimiters a row is for: every one, the white ones (blank, TAB)
    // or the others, those with a blank or those without; and whether it needs a row end to say what it says
    // (with none a row's last field ends where its type ends it, and a row
    // whose fields stand elsewhere than its columns does not end where the
    // next begins).
    enum Delims { ALL, WHITE, OTHER, BLANK, NOT_BLANK };
    struct Case {
        const char *what;
        const char *table;
        std::string fields;   // after the key and its delimiter
        Row want;             // after the key; empty: refused
        std::string refusal;  // after "Line n: "
        Delims delims = ALL;
        bool row_end = false;  // only with a row terminator
        bool crlf = false;     // the line ends CR LF whatever the terminator
        std::string note;      // a row that ends early: its note
    };
    const Row plain{"abc", "x", "2026-12-10", "12-34-56", "1", "7"};
    const std::string date_time = "|10/12/2026|12:34:56|YES|";
    auto bad = [](const char *c) { return std::string("column ") + c + " does not hold a value of its type."; };
    const std::string extra = "it has more fields than the table has columns.";
    const std::vector<Case> cases = {
        {"plain", "ZNUM", "abc|x" + date_time + "7", plain, ""},
        {"one character of the delimiter alone", "ZNUM", "abc^x~10/12/2026|12:34:56|YES|7", plain, ""},
        {"a quoted text holding delimiters", "ZNUM", "\"a, b\t;\"|y|01/02/1999|00:00:01|no|-3",
         {"a, b\t;", "y", "1999-2-1", "0-0-1", "0", "-3"}, ""},
        {"every field empty", "ZNUM", "|||||", {"NULL", "NULL", "NULL", "NULL", "NULL", "NULL"}, "", ALL, true},
        {"a delimiter after the last field", "ZNUM", "abc|x" + date_time + "7|", plain, "", ALL, true},
        {"blanks and tabs after the last field", "ZNUM", "abc|x" + date_time + "7 \t ", plain, "", ALL, true},
        {"blanks before the last field", "ZNUM", "abc|x" + date_time + "  7", plain, ""},
        {"two white delimiters before the last field", "ZNUM", "abc|x" + date_time + "|7", plain, "", WHITE, true},
        {"an empty last field and one after it", "ZNUM", "abc|x" + date_time + "|7", {}, extra, OTHER, true},
        {"one field too many", "ZNUM", "abc|x" + date_time + "7|8", {}, extra, ALL, true},
        {"one field too many after blanks", "ZNUM", "abc|x" + date_time + "7 | 8 ", {}, extra, ALL, true},
        {"a blank inside the last number", "ZNUM", "abc|x" + date_time + "1 2", {}, extra, BLANK, true},
        {"a blank inside the last number", "ZNUM", "abc|x" + date_time + "1 2", {}, bad("ZL"), NOT_BLANK, true},
        {"letters after a number", "ZNUM", "abc|x" + date_time + "7x", {}, bad("ZL"), ALL, true},
        {"a quoted number", "ZNUM", "abc|x" + date_time + "\"7\"", plain, ""},
        {"a character of two bytes", "ZNUM", "abc|\xc3\xa9" + date_time + "7", {},
         "column ZC holds a single byte, and its field holds more."},
        {"three characters for one", "ZNUM", "abc|xyz" + date_time + "7", {},
         "column ZC holds a single byte, and its field holds more."},
        {"a quoted blank character", "ZNUM", "abc|\" \"" + date_time + "7",
         {"abc", " ", "2026-12-10", "12-34-56", "1", "7"}, ""},
        {"a text one byte too long", "ZNUM", "ABCDEFGHI|x" + date_time + "7", {},
         "column ZS is longer than its 8 bytes."},
        {"eight bytes of UTF-8", "ZNUM", "\xc3\x86\xc3\x98\xc3\x85\xc3\xa9|x" + date_time + "7",
         {"\xc3\x86\xc3\x98\xc3\x85\xc3\xa9", "x", "2026-12-10", "12-34-56", "1", "7"}, ""},
        {"a NUL inside a text", "ZNUM", std::string("ab\0cd|x", 7) + date_time + "7", {},
         "column ZS holds a NUL byte, which no value can hold."},
        {"control characters before and inside a text", "ZNUM", "\x01\x1b" "a\x07" "b|x" + date_time + "7",
         {"\x01\x1b" "a\x07" "b", "x", "2026-12-10", "12-34-56", "1", "7"}, ""},
        {"a date that is no day", "ZNUM", "abc|x|31/02/2026|12:34:56|YES|7", {}, bad("ZD")},
        {"a time past its hours", "ZNUM", "abc|x|10/12/2026|25:61:00|YES|7", {}, bad("ZT")},
        {"a truth value of neither", "ZNUM", "abc|x|10/12/2026|12:34:56|MAYBE|7", {}, bad("ZB")},
        {"text after a date", "ZNUM", "abc|x|10/12/2026 x|12:34:56|YES|7", {}, bad("ZD"), NOT_BLANK, true},
        {"text after a date, a blank delimiting", "ZNUM", "abc|x|10/12/2026 x|12:34:56|YES|7", {}, bad("ZT"), BLANK,
         true},
        {"a bracket before a date", "ZNUM", "abc|x|(10/12/2026)|12:34:56|YES|7", {}, bad("ZD")},
        {"a tab inside a text", "ZNUM", "a\tb|x" + date_time + "7", {"a\tb", "x", "2026-12-10", "12-34-56", "1", "7"},
         "", OTHER},
        {"CR LF line ends", "ZNUM", "abc|x" + date_time + "7", plain, "", ALL, false, true},
        {"a row that ends early", "ZNUM", "abc|x", {"abc", "x", "NULL", "NULL", "NULL", "NULL"}, "", ALL, true,
         false, "it ends before column ZD; the missing fields were taken as nulls."},
        {"a text last", "ZTXT", "7|abc", {"7", "abc"}, ""},
        {"a text last, CR LF line ends", "ZTXT", "7|abc", {"7", "abc"}, "", ALL, false, true},
        {"a text last of its whole length, CR LF line ends", "ZTXT", "7|12345678", {"7", "12345678"}, "", ALL, false,
         true},
        {"blanks around a last text", "ZTXT", "7|  abc \t", {"7", "abc"}, "", ALL, true},
        {"a delimiter after a quoted last text", "ZTXT", "7|\"a b\"|", {"7", "a b"}, "", ALL, true},
        {"a field after a quoted last text", "ZTXT", "7|\"a b\"|x", {}, extra, ALL, true},
        {"an empty last text", "ZTXT", "7|", {"7", "NULL"}, "", ALL, true},
        {"a NUL in a last text", "ZTXT", std::string("7|ab\0", 5), {}, "column ZS holds a NUL byte, which no value can hold."},
        {"an unquoted last text takes its commas", "ZTXT", "7|a,b", {"7", "a,b"}, "", OTHER, true},
    };

    struct Delimiter {
        const char *text;
        bool white;
    };
    const Delimiter delimiters[] = {{" ", true}, {"\t", true}, {",", false}, {", ", false}, {";,", false}};
    struct Terminator {
        int code;
        const char *end;
    } terminators[] = {{XFER_LF, "\n"}, {XFER_CR, "\r"}, {XFER_CRLF, "\r\n"}, {XFER_NONE, "\n"}};
    for (const Delimiter &d : delimiters) {
        for (const Terminator &t : terminators) {
            for (const char *table : {"ZNUM", "ZTXT"}) {
                const std::string delim = d.text;
                SCOPED_TRACE(std::string(table) + " delimiter '" + delim + "' terminator " + std::to_string(t.code));
                std::string text, warning;
                Rows want;
                int line = 0, refused = 0, short_rows = 0;
                for (const Case &c : cases) {
                    const bool blank = delim.find(' ') != std::string::npos;
                    if (strcmp(c.table, table) != 0 || (c.delims == WHITE && !d.white) ||
                        (c.delims == OTHER && d.white) || (c.delims == BLANK && !blank) ||
                        (c.delims == NOT_BLANK && blank) || (c.row_end && t.code == XFER_NONE))
                        continue;
                    line++;
                    std::string row = std::to_string(line) + delim;
                    for (char ch : c.fields)
                        row += ch == '|' ? delim : ch == '^' ? delim.substr(0, 1) : ch == '~' ? delim.substr(delim.size() - 1)
                                                                                        : std::string(1, ch);
                    text += row + (c.crlf ? "\r\n" : t.end);
                    const std::string at = "\nLine " + std::to_string(line) + ": ";
                    if (c.want.empty()) {
                        refused++;
                        warning += at + c.refusal;
                        continue;
                    }
                    if (!c.note.empty()) {
                        short_rows++;
                        warning += at + c.note;
                    }
                    Row r{std::to_string(line)};
                    r.insert(r.end(), c.want.begin(), c.want.end());
                    want.push_back(r);
                }
                ok(std::string("CLEAR ") + table);
                warnings().clear();
                statuses().clear();
                vxtest::write_file(dir + "/rows.txt", text);
                ObTransferData start = request(table, XFER_LOAD, dir + "/rows.txt", XFER_DELIMITED, d.text, t.code);
                int valid = 0;
                object.validate(&start, 1, &valid);
                ASSERT_EQ(valid, 1);
                object.create(nullptr, &start, 0, 0, nullptr);
                ASSERT_FALSE(statuses().empty());
                EXPECT_EQ(statuses().back(), (Line{static_cast<int>(want.size()), refused, 0}));
                EXPECT_TRUE(errors().empty()) << errors()[0].text;
                const std::string head = refused && short_rows ? "Rows rejected: " + std::to_string(refused) +
                                                                     "; rows that end early: " +
                                                                     std::to_string(short_rows) + "."
                                         : refused == 1 ? "1 row was rejected:"
                                         : refused      ? std::to_string(refused) + " rows were rejected:"
                                         : short_rows   ? "1 row ends early:"
                                                        : "";
                if (head.empty()) {
                    EXPECT_TRUE(warnings().empty()) << warnings()[0].text;
                } else {
                    ASSERT_EQ(warnings().size(), 1u);
                    EXPECT_EQ(warnings()[0].text, head + warning);
                }
                std::sort(want.begin(), want.end(),
                          [](const Row &a, const Row &b) { return std::stol(a[0]) < std::stol(b[0]); });
                EXPECT_EQ(wstest::read_full(std::string("DISPLAY * FROM ") + table + " SEQUENCE BY ZK"), want)
                    << text;
            }
        }
    }
}

// A table unloaded with each delimiter (none, a blank, a tab, a comma and
// one of two characters) loads back into a table of the same columns
// equal to the last bit: the binary unloads of both are the same bytes.
// Nulls of every type, arrays, quotes, delimiters and blanks inside texts.
TEST_F(Transfers, AnUnloadWithEachDelimiterLoadsBackBitForBit)
{
    start_with(200000);
    for (const char *item : {"K AS LONG(8)", "S AS STRING(12)", "SH AS SHORT(6)", "R AS REAL(12,3)", "D AS DATE(10)",
                             "TM AS TIME(8)", "C AS COMPLEX(12,3)", "B AS BOOL(5)", "CH AS CHAR(1)",
                             "SR AS SHORTREAL(10,2)", "TI AS BYTE(4)", "LA AS LONG(8)[3]", "LV AS LONG(8)[4]VAR"})
        ok(std::string("CREATE ITEM ") + item);
    const char *cols = "K PRIMARY,S NULL,SH NULL,R NULL,D NULL,TM NULL,C NULL,B NULL,CH NULL,SR NULL,TI NULL,LA NULL,"
                       "LV NULL";
    ok(std::string("CREATE T[100] AS ") + cols);
    ok(std::string("CREATE U[100] AS ") + cols);
    read();
    vxtest::write_file(dir + "/source.csv",
                       "1,\"a \"\"b\"\", c\",-7,1.5,10/12/2026,12:34:56,1.25,-2.5,YES,x,2.25,200,1,2,3,2,5,6\n"
                       "2,plain,,,,,,,,,,,,,,0\n"
                       "3,z\tq,32000,-0.125,01/01/1999,00:00:01,0,0,NO,\" \",-1,0,7,8,9,4,1,2,3,4\n"
                       "4,,-32768,,29/02/2000,,,,,\",\",,255,,,,1,-9\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/source.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    ASSERT_EQ(statuses().back(), (Line{4, 0, 0}));
    const std::string all = "K, S, SH, R, D, TM, C, B, CH, SR, TI, LA, LV";
    const Rows want = wstest::read_full("DISPLAY " + all + " FROM T SEQUENCE BY K", true);
    ASSERT_EQ(want.size(), 4u);
    auto binary = [&](const char *table) {
        const std::string file = dir + "/" + table + ".bin";
        std::filesystem::remove(file);
        ObTransferData un = request(table, XFER_UNLOAD, file, XFER_BINARY, "", XFER_NONE);
        EXPECT_EQ(perform_unload(&un), XFER_DONE);
        return vxtest::read_file(file);
    };
    const std::string bytes = binary("T");
    ASSERT_FALSE(bytes.empty());
    for (const char *delimiter : {"", " ", "\t", ",", ", "}) {
        for (int terminator : {XFER_LF, XFER_CRLF}) {
            SCOPED_TRACE(std::string("delimiter '") + delimiter + "' terminator " + std::to_string(terminator));
            const std::string file = dir + "/out.txt";
            std::filesystem::remove(file);
            ObTransferData un = request("T", XFER_UNLOAD, file, XFER_DELIMITED, delimiter, terminator);
            ASSERT_EQ(perform_unload(&un), XFER_DONE);
            ok("CLEAR U");
            warnings().clear();
            ObTransferData back = request("U", XFER_LOAD, file, XFER_DELIMITED, delimiter, terminator);
            ASSERT_EQ(perform_load(&back), XFER_DONE);
            EXPECT_TRUE(warnings().empty()) << warnings()[0].text << "\n" << vxtest::read_file(file);
            EXPECT_EQ(wstest::read_full("DISPLAY " + all + " FROM U SEQUENCE BY K", true), want)
                << vxtest::read_file(file);
            EXPECT_EQ(binary("U"), bytes) << vxtest::read_file(file);
        }
    }
    EXPECT_TRUE(errors().empty()) << errors()[0].text;
}

// ---- the request of the transfer object ----------------------------------------------------

void seen(int type, int set, int number, const std::string &text) { boxes().push_back({type, set, number, text}); }

// An unload's WHERE text goes to the interpreter's check before anything
// is opened: a text it refuses stops the transfer there, and the file
// stays.  Switched on with no text, every row goes.  A new request
// delimits with "," and ends rows with LF, so that it loads back.
TEST_F(Transfers, TheRequestOfTheTransferObject)
{
    start_with(200000);
    simple_table();
    obxfer_initialise_transfer_object();
    const ObClass &c = obmain_object_class[OB_TRANSFER];
    void *value = nullptr;
    c.newval(&value, nullptr);
    ASSERT_NE(value, nullptr);
    const auto *fresh = static_cast<const ObTransferData *>(value);
    EXPECT_STREQ(fresh->delimiter, ",");
    EXPECT_EQ(fresh->terminator, XFER_LF);
    EXPECT_EQ(fresh->format, XFER_DELIMITED);

    vxtest::write_file(dir + "/in.csv", "1,one,10\n2,two,20\n3,three,30\n");
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);

    struct Case {
        const char *what;
        int direction, use_where;
        const char *where;
        int valid, rows;  // rows: the unload's lines (-1: not run)
    } cases[] = {
        {"use where without a text: every row", XFER_UNLOAD, 1, "", 1, 3},
        {"a condition", XFER_UNLOAD, 1, "L>10", 1, 2},
        {"a condition switched off", XFER_UNLOAD, 0, "L>", 1, 3},
        {"a condition the interpreter refuses", XFER_UNLOAD, 1, "L>", 0, -1},
        {"an unknown word", XFER_UNLOAD, 1, "L>10 AND", 0, -1},
        {"a load reads no condition", XFER_LOAD, 1, "L>", 1, -1},
    };
    obcheck_set_box_observer(seen);
    for (const Case &k : cases) {
        boxes().clear();
        const std::string out = dir + "/out.csv";
        vxtest::write_file(out, "precious\n");
        ObTransferData t = request("T", k.direction, out);
        t.overwrite = 1;
        t.use_where = k.use_where;
        safe_strcpy(t.where, k.where, sizeof t.where - 1);
        int valid = -1;
        c.validate(&t, 1, &valid);
        EXPECT_EQ(valid, k.valid) << k.what;
        EXPECT_EQ(!boxes().empty() && boxes().back().set == 62 && boxes().back().number == 20, k.valid == 0)
            << k.what;
        if (k.rows >= 0) {
            ASSERT_EQ(perform_unload(&t), XFER_DONE) << k.what;
            EXPECT_EQ(lines(vxtest::read_file(out)), k.rows) << k.what;
        } else {
            EXPECT_EQ(vxtest::read_file(out), "precious\n") << k.what;
        }
    }
    obcheck_set_box_observer(nullptr);
}

// The unload walks the table of cases of every file the user names, as
// two accounts: another account's link at the name, on the way (a folder
// link in a team folder, where the unload once wrote into the user's own
// folder and called it done) and down a chain is refused with a box naming
// it and its owner; a file there keeps its mode, owner, group, hard links
// and access list; a full disk keeps the old rows whole and says so;
// names planted beside the name stop nothing.
TEST_F(Transfers, TheUnloadWalksTheTableOfFilesTheUserNames)
{
    start_with(200000);
    simple_table();
    std::string text;
    for (int i = 1; i <= 300; i++)
        text += std::to_string(i) + ",row,1\n";
    vxtest::write_file(dir + "/in.csv", text);
    ObTransferData load = request("T", XFER_LOAD, dir + "/in.csv");
    ASSERT_EQ(perform_load(&load), XFER_DONE);
    userfile::walk_cases([&](const std::string &path) {
        errors().clear();
        ObTransferData un = request("T", XFER_UNLOAD, path);
        const int r = perform_unload(&un);
        userfile::Outcome out;
        for (const Shown &e : errors())
            out.said += e.text + "\n";
        out.written = r == XFER_DONE && errors().empty();
        return out;
    });
}

}  // namespace
