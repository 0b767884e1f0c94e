// The point readers on kit datasets: column roles by order and character,
// generated coordinates, conversions, missing points, stepping, paging,
// finding and copying.

#include "gokit.h"

#include "vxdate.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using gokit::Cell;
using gokit::col;
using gokit::num;

// Each test starts from a freshly initialised dataset manager, x and z scales of 1 with zero
// offsets, and auto-increment off. TearDown turns auto-increment off again, so a test that stops
// inside all_points cannot leave it on for the next test.
class Readers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        // The arguments are x scale, x offset, z scale and z offset, as the array-cell test's
        // expectations show: with (3, 1, 10, 0), element 2 gives x = 2 * 3 + 1 = 7 and row counter
        // 1 gives z = 10.
        set_scale_offset(1, 0, 1, 0);
        goprop_go_tuple_autoinc(0);
    }
    void TearDown() override
    {
        goprop_go_tuple_autoinc(0);
        dsmgr_ds_init(nullptr, nullptr);
    }
};

// One point as read (the reader's pointers live only until its next read).
struct Point {
    // An empty optional means the reader left that pointer null, which the tests treat as an
    // absent coordinate.
    std::optional<double> x, y, z;
    std::optional<std::string> xtext, ytext;
    int null = 0;
    // This stays -1 unless the reader reports a z column; the role test expects -1 when z is
    // generated.
    int zcol = -1;
};

// Every point of a dataset, read with auto-increment.
std::vector<Point> all_points(int dataset, GoTupleReader reader = goprop_triple_reader)
{
    std::vector<Point> out;
    // Zero-initialising the tuple puts its row and status at zero, so the first read starts at the
    // beginning of the dataset.
    GoTuple t{};
    t.dataset = dataset;
    // With auto-increment on, each reader call also advances the tuple, so the loop never calls
    // goprop_go_next_point.
    goprop_go_tuple_autoinc(1);
    // The guard caps the loop at 1000 points, so a reader that never sets GT_S_END cannot hang the
    // test.
    for (int guard = 0; guard < 1000; guard++) {
        reader(&t);
        // The end status is tested before anything is copied, so the read that reports the end is
        // not recorded as a point.
        if (t.status & GT_S_END)
            break;
        Point p;
        // Each value is dereferenced now, because the next read may reuse the storage behind the
        // pointer.
        if (t.x)
            p.x = *t.x;
        if (t.y)
            p.y = *t.y;
        if (t.z)
            p.z = *t.z;
        // Assigning the char pointer to an optional string copies the text out of the reader's
        // buffer.
        if (t.xtext)
            p.xtext = t.xtext;
        if (t.ytext)
            p.ytext = t.ytext;
        p.null = t.null;
        p.zcol = t.zcol;
        out.push_back(p);
    }
    // Auto-increment is turned off again so that later manual stepping in the same test moves one
    // point per call.
    goprop_go_tuple_autoinc(0);
    return out;
}

// Column c of row r holds (c + 1) * 10 + r.
int fill(int columns, int order, int rows = 3)
{
    // Column types cycle long, real, short, so columns must be at most 3; the multiple-y test
    // relies on column 0 being long and column 2 short.
    const int types[3] = {DOZ_T_LONG, DOZ_T_REAL, DOZ_T_SHORT};
    std::vector<DozColDesc> cols;
    for (int c = 0; c < columns; c++)
        cols.push_back(col(types[c]));
    std::vector<std::vector<Cell>> data;
    for (int r = 0; r < rows; r++) {
        std::vector<Cell> row;
        for (int c = 0; c < columns; c++)
            row.push_back(num((c + 1) * 10 + r));
        data.push_back(row);
    }
    // The order argument passed to load is what decides which column plays x, y and z.
    return gokit::load(cols, data, order);
}

TEST_F(Readers, ColumnRolesByOrderAndCharacter)
{
    // Generated coordinates come from the z pair in this test. Every generated x or z is expected
    // to be r * 100 + 1000, so row 2 gives 1200.
    set_scale_offset(1, 0, 100, 1000);
    // character is the value dsmgr_ds_character must return for that column count. x, y and z give
    // the expected source column for each role.
    struct Case {
        int columns, order;
        int character;
        int x, y, z;  // column, or -1 generated
    } cases[] = {
        {3, 1, 64, 0, 1, 2}, {3, 2, 64, 0, 2, 1}, {3, 3, 64, 1, 0, 2},
        {3, 4, 64, 2, 0, 1}, {3, 5, 64, 1, 2, 0}, {3, 6, 64, 2, 1, 0},
        // Two columns: orders that name column 2 fall back.
        {2, 1, 2, 0, 1, -1}, {2, 2, 2, 0, 1, -1}, {2, 3, 2, 1, 0, -1},
        {2, 4, 2, 1, 0, -1}, {2, 5, 2, 0, 1, -1}, {2, 6, 2, 1, 0, -1},
        // One column is y; x and z are generated.
        {1, 1, 1, -1, 0, -1}, {1, 4, 1, -1, 0, -1},
    };
    // Each three-column order maps the columns onto x, y and z in a different way. With two
    // columns, orders 1, 2 and 5 give x = 0 and y = 1, while orders 3, 4 and 6 give x = 1 and y =
    // 0, with z generated.
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.columns) + " columns, order " + std::to_string(c.order));
        const int d = fill(c.columns, c.order);
        ASSERT_EQ(dsmgr_ds_character(d), c.character);
        const std::vector<Point> points = all_points(d);
        ASSERT_EQ(points.size(), 3u);
        for (int r = 0; r < 3; r++) {
            const Point &t = points[static_cast<size_t>(r)];
            // All three coordinates are present even when generated, because a generated
            // coordinate is never absent.
            ASSERT_TRUE(t.x && t.y && t.z);
            EXPECT_EQ(t.null, 0);
            // Worked case: three columns, order 4, row 1. x comes from column 2 and reads 31, y
            // from column 0 reads 11, and z from column 1 reads 21.
            auto want = [&](int column) { return column < 0 ? r * 100.0 + 1000 : (column + 1) * 10.0 + r; };
            EXPECT_EQ(*t.x, want(c.x)) << "row " << r;
            EXPECT_EQ(*t.y, want(c.y)) << "row " << r;
            EXPECT_EQ(*t.z, want(c.z)) << "row " << r;
            // zcol reports the column z was read from, or -1 when z is generated.
            EXPECT_EQ(t.zcol, c.z);
        }
    }
}

// The dataset is loaded in order 1, so row 0 holds 10, 20 and 30 in columns 0, 1 and 2. This
// reader swaps the x and z roles and leaves y alone.
TEST_F(Readers, TheMultipleYReaderExchangesXAndZ)
{
    const int d = fill(3, 1);
    GoTuple t{};
    t.dataset = d;
    // Auto-increment is off, so this single read stays on row 0.
    goprop_multiy_reader(&t);
    EXPECT_EQ(*t.x, 30.0);
    EXPECT_EQ(*t.y, 20.0);
    EXPECT_EQ(*t.z, 10.0);
    // The type descriptors follow the swapped columns: x carries the short column's type and z the
    // long column's type.
    EXPECT_EQ(t.xtype->type, DOZ_T_SHORT);
    EXPECT_EQ(t.ztype->type, DOZ_T_LONG);
}

TEST_F(Readers, GeneratedXNumbersThePresentPointsWithTheZPair)
{
    // y only, with a gap: x is k * z scale + z offset for the k-th present
    // point, so the gap skips no number.
    GoFormat f = *goprop_go_default_graph_format();
    // The expected x values 5, 7 and 9 equal k * 2 + 5, so xscale does not enter the generated x
    // here.
    f.xscale = 7;
    f.zscale = 2;
    f.zoffset = 5;
    GoGraph g{};
    g.format = &f;
    // The reader comes from the graph's GP_DATAFUNC property. The expected numbers follow this
    // graph's format and not the fixture's scale pair.
    auto reader = reinterpret_cast<GoTupleReader>(goprop_go_property(&g, GP_DATAFUNC, 0, 0));
    // Present points are rows 0, 3 and 4, so k runs 0, 1, 2: x = 5, 7, 9.
    const int d = gokit::load({col(DOZ_T_REAL)}, {{num(1)}, {num(-9999.5)}, {gokit::none()}, {num(-10000)},
                                                  {num(4)}});
    const std::vector<Point> p = all_points(d, reader);
    ASSERT_EQ(p.size(), 5u);
    EXPECT_EQ(p[0].null, 0);
    EXPECT_EQ(p[1].null, 1) << "-9999.5 truncates to the missing mark";
    EXPECT_EQ(p[2].null, 1);
    EXPECT_FALSE(p[2].y);
    EXPECT_EQ(p[3].null, 0) << "-10000 is a value";
    EXPECT_EQ(*p[0].x, 5.0);
    EXPECT_EQ(*p[3].x, 7.0);
    EXPECT_EQ(*p[4].x, 9.0);
}

TEST_F(Readers, ArrayCellsStepElementByElement)
{
    set_scale_offset(3, 1, 10, 0);
    // One real column with three elements per cell and two rows gives six points.
    const int d = gokit::load({col(DOZ_T_REAL, 3)}, {{gokit::nums({1, 2, 3})}, {gokit::nums({4, 5, 6})}});
    ASSERT_EQ(dsmgr_ds_character(d), DS_CH_YARRAY);
    GoTuple t{};
    t.dataset = d;
    std::vector<double> x, y, z;
    std::vector<int> status;
    // Auto-increment is off, so every read is followed by an explicit step. The status recorded is
    // the one left after that step.
    for (int i = 0; i < 6; i++) {
        goprop_triple_reader(&t);
        x.push_back(*t.x);
        y.push_back(*t.y);
        z.push_back(*t.z);
        goprop_go_next_point(&t);
        status.push_back(t.status);
    }
    EXPECT_EQ(y, (std::vector<double>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(x, (std::vector<double>{1, 4, 7, 1, 4, 7})) << "element * x scale + x offset";
    EXPECT_EQ(z, (std::vector<double>{0, 0, 0, 10, 10, 10})) << "row counter * z scale";
    // The status pattern repeats for each row of three elements.
    EXPECT_EQ(status, (std::vector<int>{0x9, 0x1, 0x3, 0x9, 0x1, 0x3}));
    // A read after the sixth point reports the end.
    goprop_triple_reader(&t);
    EXPECT_TRUE(t.status & GT_S_END);
    // Back again over the row boundary.
    t.status = GT_S_READ;
    // Stepping back from the end lands on the last element of the last row, element 2 of row 1.
    // Two more steps reach element 0 of that row.
    goprop_go_previous_point(&t);
    EXPECT_EQ(t.row, 1);
    EXPECT_EQ(t.element, 2);
    EXPECT_TRUE(t.status & GT_S_CELL_START);
    goprop_go_previous_point(&t);
    goprop_go_previous_point(&t);
    EXPECT_EQ(t.element, 0);
    EXPECT_TRUE(t.status & GT_S_ELEMENT0);
}

TEST_F(Readers, DatesTimesAndTexts)
{
    // x by type, y a real.
    const int d = gokit::load({col(DOZ_T_DATE), col(DOZ_T_REAL)},
                              {{gokit::ymd(29, 3, 1), num(1)}, {gokit::ymd(30, 3, 1), num(2)},
                               {gokit::ymd(2024, 2, 29), num(3)}, {gokit::none(), num(4)}},
                              1);
    const std::vector<Point> p = all_points(d);
    ASSERT_EQ(p.size(), 4u);
    // A two-digit year 29 reads as 2029 and 30 reads as 1930, as the two expectations show.
    EXPECT_EQ(*p[0].x, double(un_ctime(2029, 3, 1, 0, 0, 0, 2)));
    EXPECT_EQ(*p[1].x, double(un_ctime(1930, 3, 1, 0, 0, 0, 2)));
    // In struct tm, tm_year counts from 1900 and tm_mon from 0, so this is 29 February 2024. A
    // tm_isdst of -1 lets mktime decide whether summer time applies.
    struct tm leap {};
    leap.tm_year = 124;
    leap.tm_mon = 1;
    leap.tm_mday = 29;
    leap.tm_isdst = -1;
    EXPECT_EQ(*p[2].x, double(mktime(&leap))) << "local midnight of the day";
    // A missing date leaves x null and sets the null mark, even though y is present.
    EXPECT_FALSE(p[3].x);
    EXPECT_EQ(p[3].null, 1);

    // The time cell holds 12:30:15. The expected x is that time of day on 29 February 1980.
    Cell noon{true, {12, 30, 15}, ""};
    const int t = gokit::load({col(DOZ_T_TIME), col(DOZ_T_REAL)}, {{noon, num(1)}}, 1);
    EXPECT_EQ(*all_points(t)[0].x, double(un_ctime(1980, 2, 29, 12, 30, 15, 2)));

    // A text x plots the point's position and carries its text; a bool y
    // is printed; a missing text is a missing point.
    const int s = gokit::load({col(DOZ_T_STRING, 0, 6), col(DOZ_T_REAL)},
                              {{gokit::txt("north"), num(5)}, {gokit::none(), num(6)}, {gokit::txt("south"), num(7)}},
                              1);
    const std::vector<Point> q = all_points(s);
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].xtext, "north");
    // A text x takes its position among present points as its number: "north" gets 0 and "south"
    // gets 1, because the missing row in between takes none.
    EXPECT_EQ(*q[0].x, 0.0);
    EXPECT_EQ(q[1].null, 1);
    EXPECT_EQ(q[2].xtext, "south");
    EXPECT_EQ(*q[2].x, 1.0) << "the missing point took no number";

    // In order 3 the single bool column is y. Each y carries a printed text, and the texts for 1
    // and 0 differ.
    const int b = gokit::load({col(DOZ_T_BOOL)}, {{num(1)}, {num(0)}}, 3);
    const std::vector<Point> r = all_points(b);
    ASSERT_EQ(r.size(), 2u);
    ASSERT_TRUE(r[0].ytext && r[1].ytext);
    EXPECT_NE(*r[0].ytext, *r[1].ytext);
    EXPECT_EQ(r[0].null, 0);
}

TEST_F(Readers, EndsPagesAndPeeks)
{
    // Nine rows of two columns; in order 1, y is column 1, so row 0's y is 20.
    const int d = fill(2, 1, 9);
    GoTuple t{};
    t.dataset = d;
    // The tuple is read once before go_set_page_size, and the page size is set before any paging.
    goprop_triple_reader(&t);
    go_set_page_size(&t);
    goprop_go_page_forward(&t);
    EXPECT_EQ(t.row, 0) << "a page of 9 rows is 0";
    // At row 0, peeking with 1 reports the start and peeking with 0 reports nothing. At the last
    // row, peeking with 0 reports the end.
    EXPECT_EQ(goprop_go_peek_data_event(&t, 1), GT_S_START);
    EXPECT_EQ(goprop_go_peek_data_event(&t, 0), 0);

    // goprop_go_to_end moves to the last row, 8 of 0 to 8.
    goprop_go_to_end(&t);
    EXPECT_EQ(t.row, 8);
    EXPECT_EQ(goprop_go_peek_data_event(&t, 0), GT_S_END);
    // One step past the last row: the read then reports the end and leaves y null.
    goprop_go_next_point(&t);
    goprop_triple_reader(&t);
    EXPECT_TRUE(t.status & GT_S_END);
    EXPECT_EQ(t.y, nullptr);
    // Row and step are kept so the test can show that further steps past the end leave both
    // unchanged.
    const int row = t.row, step = t.step;
    goprop_go_next_point(&t);
    goprop_go_next_point(&t);
    EXPECT_EQ(t.row, row) << "past the end, steps change nothing";
    EXPECT_EQ(t.step, step);

    goprop_go_to_start(&t);
    goprop_triple_reader(&t);
    EXPECT_EQ(t.row, 0);
    EXPECT_EQ(*t.y, 20.0);
    // A step back from row 0 makes the next read report the start. One more step leaves the row at
    // -1.
    goprop_go_previous_point(&t);
    goprop_triple_reader(&t);
    EXPECT_TRUE(t.status & GT_S_START);
    goprop_go_previous_point(&t);
    EXPECT_EQ(t.row, -1) << "before the start, steps back change nothing";

    // With 25 rows, one page forward from row 0 lands on row 2. Two pages back stop at row 0
    // rather than going below it.
    const int e = fill(2, 1, 25);
    GoTuple u{};
    u.dataset = e;
    goprop_triple_reader(&u);
    go_set_page_size(&u);
    goprop_go_page_forward(&u);
    EXPECT_EQ(u.row, 2);
    goprop_go_page_back(&u);
    goprop_go_page_back(&u);
    EXPECT_EQ(u.row, 0) << "stops at the start";
}

TEST_F(Readers, FindSkipsMissingPoints)
{
    // Row 1 has no y and row 3's y is -9999, the missing mark, so only rows 0, 2 and 4 are
    // present.
    const int d = gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)},
                              {{num(1), num(10)}, {num(2), gokit::none()}, {num(3), num(30)}, {num(4), num(-9999)},
                               {num(5), num(50)}},
                              1);
    GoTuple target{};
    // Only the target's x is set, so the search matches on x alone.
    double three = 3, two = 2, nine = 9;
    target.x = &three;
    GoTuple t{};
    t.dataset = d;
    goprop_triple_reader(&t);
    // A successful find returns 1 and leaves t on the matching point, whose y is 30.
    EXPECT_EQ(goprop_go_find_tuple(&t, &target, 0, goprop_triple_reader), 1);
    EXPECT_EQ(*t.y, 30.0);
    target.x = &two;
    // x 2 exists, but its y is missing, so the find returns 0 and t ends on x 1.
    EXPECT_EQ(goprop_go_find_tuple(&t, &target, 1, goprop_triple_reader), 0) << "x 2 has no y";
    EXPECT_EQ(*t.x, 1.0);
    target.x = &nine;
    // x 9 does not exist, so the find returns 0 and t ends on x 5. It skips x 4, whose y is the
    // missing mark.
    EXPECT_EQ(goprop_go_find_tuple(&t, &target, 0, goprop_triple_reader), 0);
    EXPECT_EQ(*t.x, 5.0) << "went to the last present point";
    double five = 5;
    target.x = &five;
    EXPECT_EQ(goprop_go_find_tuple(&t, &target, 0, goprop_triple_reader), 1) << "the last point is found too";
    EXPECT_EQ(goprop_go_tuples_match(&t, &target), 1);
}

TEST_F(Readers, CopiesKeepTheirOwnValues)
{
    const int d = gokit::load({col(DOZ_T_LONG), col(DOZ_T_REAL)}, {{num(1), num(10)}, {num(2), gokit::none()}}, 1);
    GoTuple t{};
    t.dataset = d;
    goprop_triple_reader(&t);
    // saved points at local storage. The copy writes values into that storage and keeps the
    // pointers, as the next two checks show.
    double keep[3] = {0, 0, 0};
    GoTuple saved{};
    saved.x = &keep[0];
    saved.y = &keep[1];
    saved.z = &keep[2];
    goprop_go_copy_tuple(&saved, &t);
    EXPECT_EQ(saved.y, &keep[1]);
    EXPECT_EQ(keep[1], 10.0);
    EXPECT_EQ(saved.row, 0);
    goprop_go_next_point(&t);
    goprop_triple_reader(&t);
    EXPECT_EQ(keep[1], 10.0) << "the copy does not follow the reader";
    goprop_go_copy_tuple(&saved, &t);
    // Copying a missing point sets saved.y to null instead of writing a value.
    EXPECT_EQ(saved.y, nullptr) << "missing stays missing";
    EXPECT_EQ(saved.row, 1);
    goprop_go_to_start(&t);
    goprop_triple_reader(&t);
    // After restoring, saved.y points at keep[1] again and still holds the first copied value, 10.
    goprop_go_restore_tuple(&saved, &t);
    EXPECT_EQ(saved.y, &keep[1]) << "its own storage again";
    EXPECT_EQ(keep[1], 10.0);
}

}  // namespace

namespace {

// The y of every point of a dataset of one column (order 3: y is column 0);
// a missing y as NaN.
std::vector<double> ys(int dataset)
{
    // A missing y becomes NaN, so callers can compare the size and the present values in one
    // vector.
    std::vector<double> out;
    for (const Point &p : all_points(dataset))
        out.push_back(p.y ? *p.y : NAN);
    return out;
}

}  // namespace

TEST_F(Readers, EveryNumberTypeReadsAsItsValue)
{
    // stored is the value loaded, read is the value expected back, and null is the mark expected
    // on the present rows.
    struct Case {
        int type;
        double stored, read;
        bool null;
    } cases[] = {
        {DOZ_T_LONG, -70000, -70000, false},   {DOZ_T_SHORT, -300, -300, false},
        {DOZ_T_SREAL, 0.25, 0.25, false},      {DOZ_T_TINY, 200, 200, false},
        {DOZ_T_REAL, 1e300, 1e300, false},     {DOZ_T_COMPLEX, -2.5, -2.5, false},
        {DOZ_T_REAL, -9999.5, -9999.5, true},  {DOZ_T_LONG, -9999, -9999, true},
        {DOZ_T_REAL, -10000, -10000, false},   {DOZ_T_SHORT, -9999, -9999, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type) + " value " + std::to_string(c.stored));
        // Each dataset holds stored, missing, stored, and uses order 3 so the single column is y.
        const int d = gokit::load({col(c.type)}, {{num(c.stored)}, {gokit::none()}, {num(c.stored)}}, 3);
        const std::vector<Point> p = all_points(d);
        ASSERT_EQ(p.size(), 3u);
        // Only rows 0 and 2 hold the stored value; row 1 is checked separately below.
        for (int r : {0, 2}) {
            ASSERT_TRUE(p[r].y);
            EXPECT_EQ(*p[r].y, c.read);
            EXPECT_EQ(p[r].null, c.null ? 1 : 0);
        }
        EXPECT_FALSE(p[1].y) << "a missing cell";
        EXPECT_EQ(p[1].null, 1);
    }
    // A stored NaN is a value, not a missing point.
    const int n = gokit::load({col(DOZ_T_REAL)}, {{num(NAN)}}, 3);
    const std::vector<Point> p = all_points(n);
    ASSERT_EQ(p.size(), 1u);
    ASSERT_TRUE(p[0].y);
    EXPECT_TRUE(std::isnan(*p[0].y));
    EXPECT_EQ(p[0].null, 0);
}

TEST_F(Readers, ValuesFollowTheDatasetsOfTheArchive)
{
    // Two datasets read point by point in turn give each its own values.
    const int a = gokit::load({col(DOZ_T_REAL)}, {{num(1)}, {num(2)}, {num(3)}}, 3);
    const int b = gokit::load({col(DOZ_T_LONG)}, {{num(7)}, {gokit::none()}, {num(9)}}, 3);
    GoTuple ta{}, tb{};
    ta.dataset = a;
    tb.dataset = b;
    std::vector<double> got;
    // The two tuples are read and stepped alternately, so each read comes right after a read of
    // the other dataset.
    for (int i = 0; i < 3; i++) {
        for (GoTuple *t : {&ta, &tb}) {
            goprop_triple_reader(t);
            // -1 stands for b's missing row 1. The expected list interleaves a's and b's values.
            got.push_back(t->y ? *t->y : -1);
            goprop_go_next_point(t);
        }
    }
    EXPECT_EQ(got, (std::vector<double>{1, 7, 2, -1, 3, 9}));

    // The archive emptied and filled again: the same index holds new rows,
    // and a reader reads them, not what it read of the old ones.
    EXPECT_EQ(ys(a), (std::vector<double>{1, 2, 3}));
    // After clearing, the next load gets the same index as a. The assertion below checks that
    // before comparing the values.
    dsmgr_ds_clear();
    const int again = gokit::load({col(DOZ_T_REAL)}, {{num(40)}, {num(50)}}, 3);
    ASSERT_EQ(again, a);
    EXPECT_EQ(ys(again), (std::vector<double>{40, 50}));
    dsmgr_ds_clear();
    // One short missing cell at the old index must read as a single NaN, with no leftover rows or
    // values from earlier loads.
    const int shorter = gokit::load({col(DOZ_T_SHORT)}, {{gokit::none()}}, 3);
    ASSERT_EQ(shorter, a);
    const std::vector<double> y = ys(shorter);
    ASSERT_EQ(y.size(), 1u);
    EXPECT_TRUE(std::isnan(y[0]));
}

TEST_F(Readers, DatesFollowTheTimeZone)
{
    const char *was = getenv("TZ");
    // The zone is copied because a later setenv may overwrite the string that getenv returned.
    const std::string saved = was ? was : "";
    const int d = gokit::load({col(DOZ_T_DATE), col(DOZ_T_REAL)},
                              {{gokit::ymd(2001, 1, 15), num(1)}, {gokit::ymd(2001, 1, 16), num(2)}}, 1);
    std::vector<double> seen;
    // The zones are UTC, then five hours west with no summer time, then UTC again.
    for (const char *zone : {"UTC0", "EST5", "UTC0"}) {
        setenv("TZ", zone, 1);
        // tzset is called after each setenv, so the new TZ applies to the local-time conversions
        // the reader makes.
        tzset();
        const std::vector<Point> p = all_points(d);
        ASSERT_EQ(p.size(), 2u);
        ASSERT_TRUE(p[0].x && p[1].x);
        // In each zone, the two consecutive dates are exactly one day apart: 86400 seconds.
        EXPECT_EQ(*p[1].x - *p[0].x, 86400.0);
        seen.push_back(*p[0].x);
    }
    EXPECT_EQ(seen[1] - seen[0], 5 * 3600.0) << "midnight in New York is five hours later";
    // Returning to UTC gives the first value again, so no zone is kept from an earlier read.
    EXPECT_EQ(seen[2], seen[0]);
    // The caller's TZ is put back, or removed if it was unset, and tzset is called again.
    if (was)
        setenv("TZ", saved.c_str(), 1);
    else
        unsetenv("TZ");
    tzset();
}

// Number columns longer than the readers' block of rows (with missing
// cells, a short last block) read right forwards, backwards, and by two
// tuples far apart read in turn: every row's value is the one stored.
TEST_F(Readers, LongColumnsReadEveryRowWhereverTheReadGoes)
{
    const int rows = 1300;
    std::vector<std::vector<gokit::Cell>> data;
    for (int r = 0; r < rows; r++)
        data.push_back({num(r), r % 7 == 3 ? gokit::none() : num(0.5 * r)});
    const int d = gokit::load({col(DOZ_T_LONG), col(DOZ_T_REAL)}, data, 1);
    // What row r holds: x, and y unless it is missing.
    auto check = [](const GoTuple &t, int r) {
        ASSERT_EQ(t.row, r);
        ASSERT_NE(t.x, nullptr) << r;
        EXPECT_EQ(*t.x, r);
        if (r % 7 == 3) {
            EXPECT_EQ(t.y, nullptr) << r;
            EXPECT_EQ(t.null, 1) << r;
        } else {
            ASSERT_NE(t.y, nullptr) << r;
            EXPECT_EQ(*t.y, 0.5 * r);
        }
    };
    GoTuple t{};
    t.dataset = d;
    int seen = 0;
    // Auto-increment is off, so the loop steps explicitly after each read and stops at the first
    // read that reports the end.
    for (;; goprop_go_next_point(&t)) {
        goprop_triple_reader(&t);
        if (t.status & GT_S_END)
            break;
        check(t, seen++);
    }
    EXPECT_EQ(seen, rows);
    // Back from the last row to the first.
    t.status = GT_S_READ;
    goprop_go_previous_point(&t);
    for (int r = rows - 1; r >= 0; r--) {
        goprop_triple_reader(&t);
        check(t, r);
        // No step is taken after row 0, so the loop ends on the first row without reaching the
        // start.
        if (r > 0)
            goprop_go_previous_point(&t);
    }
    // Two tuples at either end, read in turn, each reading its own rows.
    GoTuple a{}, b{};
    a.dataset = b.dataset = d;
    // b is read once before goprop_go_to_end, as in the paging test.
    goprop_triple_reader(&b);
    goprop_go_to_end(&b);
    // Over 600 turns, a covers rows 0 to 599 and b covers rows 1299 to 700, so the two tuples
    // never share a row.
    for (int i = 0; i < 600; i++) {
        goprop_triple_reader(&a);
        check(a, i);
        goprop_triple_reader(&b);
        check(b, rows - 1 - i);
        goprop_go_next_point(&a);
        goprop_go_previous_point(&b);
    }
}

// What a loop of reader then goprop_go_next_point sees, point by point, and
// what goprop_go_read_run gives a run at a time, as comparable records.
struct RunPoint {
    double value[3];
    int has[3];
    int null;
    int step, row, counter, element, status;
    // Values are compared byte for byte, so a NaN matches an identical NaN. The value of an absent
    // coordinate is ignored.
    bool operator==(const RunPoint &o) const
    {
        for (int c = 0; c < 3; c++)
            if (has[c] != o.has[c] || (has[c] && std::memcmp(&value[c], &o.value[c], sizeof(double)) != 0))
                return false;
        return null == o.null && step == o.step && row == o.row && counter == o.counter && element == o.element &&
               status == o.status;
    }
};

std::vector<RunPoint> by_points(int dataset, GoTupleReader reader)
{
    std::vector<RunPoint> out;
    GoTuple t{};
    t.dataset = dataset;
    for (;;) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        // The initialiser follows the field order. value and has are filled just below.
        RunPoint p{{0, 0, 0}, {0, 0, 0}, t.null, t.step, t.row, t.counter, t.element, t.status};
        const double *v[3] = {t.x, t.y, t.z};
        for (int c = 0; c < 3; c++) {
            p.has[c] = v[c] != nullptr;
            // An absent coordinate stores 0, which the comparison ignores.
            p.value[c] = v[c] ? *v[c] : 0;
        }
        out.push_back(p);
        // Callers run this with auto-increment off, so each loop pass reads one point and steps
        // once.
        goprop_go_next_point(&t);
    }
    return out;
}

std::vector<RunPoint> by_runs(int dataset, GoTupleReader reader)
{
    std::vector<RunPoint> out;
    GoTuple t{};
    t.dataset = dataset;
    // make_unique value-initialises the run, so its arrays start zeroed.
    auto run = std::make_unique<GoPointRun>();
    // The test turns places on and then reads place[] for each point's step, row, counter, element
    // and status.
    run->places = true;
    // A positive return means another run of run->count points. Zero ends the loop.
    while (goprop_go_read_run(&t, reader, run.get()) > 0) {
        EXPECT_LE(run->count, GO_RUN_POINTS);
        for (int i = 0; i < run->count; i++) {
            const GoPointPlace &w = run->place[i];
            out.push_back({{run->value[0][i], run->value[1][i], run->value[2][i]},
                           {run->has[0][i], run->has[1][i], run->has[2][i]},
                           run->null[i],
                           w.step, w.row, w.counter, w.element, w.status});
        }
    }
    // One more call after the end must still return 0.
    EXPECT_EQ(goprop_go_read_run(&t, reader, run.get()), 0) << "the end stays the end";
    return out;
}

// A reader of a graph kind's own: the triple reader behind a call of its
// own, so runs take the point-by-point road.
GoTuple *kind_reader(GoTuple *t) { return goprop_triple_reader(t); }

// Runs give exactly the points, values, missing marks and places the
// point-by-point loop gives: columns longer than a run and a block (nulls
// and -9999 across the edges), x generated from the present points, dates,
// texts, array cells, three columns by both readers, and a reader that is
// not one of the point readers; stepping on its own is left as it was.
TEST_F(Readers, RunsGiveWhatPointByPointReadsGive)
{
    std::vector<std::vector<Cell>> longer, alone, dated, three;
    for (int r = 0; r < 1300; r++) {
        // A missing cell takes precedence over -9999. Row 5 gives -9999, row 3 is missing, and row
        // 216 leaves 6 and 5 and so gives -9999.
        const Cell y = r % 7 == 3 ? gokit::none() : r % 211 == 5 ? num(-9999) : num(0.25 * r);
        longer.push_back({num(r * 3), y});
        alone.push_back({y});
        // The date set has 600 rows and the three-column set has 700. In the three-column set, z
        // is missing on every fifth row.
        if (r < 600)
            dated.push_back({gokit::ymd(1990 + r % 40, 1 + r % 12, 1 + r % 28), y});
        if (r < 700)
            three.push_back({num(r), y, r % 5 == 0 ? gokit::none() : num(r % 300)});
    }
    struct Case {
        const char *name;
        int dataset;
        GoTupleReader reader;
    };
    // d_long is loaded once and shared by two cases, so both readers read the same rows.
    const int d_long = gokit::load({col(DOZ_T_LONG), col(DOZ_T_REAL)}, longer, 1);
    const std::vector<Case> cases = {
        {"long x, real y", d_long, goprop_triple_reader},
        {"the same through a kind's reader", d_long, kind_reader},
        {"real y alone, x generated", gokit::load({col(DOZ_T_REAL)}, alone, 3), goprop_triple_reader},
        {"dates", gokit::load({col(DOZ_T_DATE), col(DOZ_T_REAL)}, dated, 1), goprop_triple_reader},
        {"texts", gokit::load({col(DOZ_T_STRING, 0, 6), col(DOZ_T_REAL)},
                              {{gokit::txt("north"), num(5)}, {gokit::none(), num(6)}, {gokit::txt("south"), num(7)}},
                              1),
         goprop_triple_reader},
        {"array cells", gokit::load({col(DOZ_T_REAL, 3)}, {{gokit::nums({1, 2, 3})}, {gokit::nums({4, 5, 6})}}, 3),
         goprop_triple_reader},
        {"three columns", gokit::load({col(DOZ_T_LONG), col(DOZ_T_REAL), col(DOZ_T_SHORT)}, three, 1),
         goprop_triple_reader},
    };
    for (const Case &c : cases)
        for (GoTupleReader reader : {c.reader, c.reader == goprop_triple_reader ? goprop_multiy_reader : c.reader}) {
            SCOPED_TRACE(c.name);
            // The point-by-point reference is taken with auto-increment off, which SetUp or the
            // previous pass left in place.
            const std::vector<RunPoint> want = by_points(c.dataset, reader);
            ASSERT_FALSE(want.empty());
            // Runs must match the reference with auto-increment both off and on.
            for (int autoinc : {0, 1}) {
                goprop_go_tuple_autoinc(autoinc);
                const std::vector<RunPoint> got = by_runs(c.dataset, reader);
                // Reading runs must leave the auto-increment setting as it found it.
                EXPECT_EQ(goprop_go_tuple_autoinc_get(), autoinc);
                // Auto-increment is switched off before the next by_points call, which steps
                // explicitly.
                goprop_go_tuple_autoinc(0);
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < want.size(); i++)
                    ASSERT_TRUE(got[i] == want[i]) << "point " << i;
            }
        }
}
