// Table boxes, column rows and the index, privilege and user objects under
// them, headless: the dictionary's tables laid out with fake label metrics
// (5 pixels a character, the widest 7, lines 10 high).

#include <gtest/gtest.h>  // before the X headers, which define None

#include "obdict.h"
#include "obmain.h"
#include "obview.h"
#include "wsdict.h"
#include "wsobjmgr.h"
#include "wssrch.h"

#include "vxutil.h"

#include <climits>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Each fake label is 10 high, so a one-line name cell comes out 14 high once its 4 pixels of
// padding are added.
int fake_height() { return 10; }
// Text is 5 pixels a character, so "DEPT" measures 20 and its name cell 20 + 6 = 26.
int fake_width(const char *, int length) { return 5 * length; }
// A column cell's width is the widest character, 7, times its clamped length: 8 gives 56 and 20
// gives 140.
int fake_widest() { return 7; }
// SetUp installs these metrics and TearDown removes them again, so every laid-out number below
// comes from these three functions.
const ObMetrics fake_metrics{fake_height, fake_width, fake_widest};

// One column for relation(): its name, declared length and key flag, copied as they stand into the
// ObColumnData.
struct Col {
    const char *name;
    int length;
    int key;
};

class View : public ::testing::Test {
protected:
    // The gaps fix the expected coordinates. The first table's name anchor is the x gap 10 plus 2
    // and the y gap 60 plus 2, giving (12, 62). The x extra of 100 widens the drop box.
    void SetUp() override
    {
        wsdict_ws_init_dictionary();
        // Later tests expect "ME" as the owner of each new table and as the current user in the
        // privilege and user newvals.
        safe_strcpy(wsdict_dictionary->user, "ME", 30);
        obmain_initialise_classes();
        obmain_set_metrics(&fake_metrics);
        obmain_table_x_gap = 10;
        obmain_table_y_gap = 60;
        obmain_table_x_extra = 100;
        // Clearing every option keeps the one test that sets option 2 from changing the layout
        // seen by the others.
        for (int &o : obmain_ob_options)
            o = 0;
    }
    void TearDown() override
    {
        // Any search a test left open is stopped before the dictionary it walks is cleared.
        wssrch_ws_stop_search();
        wsdict_ws_clear_dictionary(0);
        obmain_set_metrics(nullptr);
    }
    // A relation of the dictionary with its columns (and their items).
    DictRelation *relation(const char *name, std::vector<Col> cols, int rows = 0)
    {
        // The table is created with size 500 and is extendable. Its row count is then set on the
        // relation itself, and the table box later reports that as its rows.
        ObTableData t{};
        t.kind = OB_TABLE;
        safe_strcpy(t.name, name, sizeof t.name);
        t.size = 500;
        t.extendable = 1;
        DictRelation *r = obdict_ob_create_table(&t);
        r->size = rows;
        for (const Col &c : cols) {
            ObColumnData d{};
            d.kind = OB_COLUMN;
            safe_strcpy(d.name, c.name, sizeof d.name);
            // Naming the table lets the column create attach each column to this relation, in the
            // order given.
            safe_strcpy(d.table, name, sizeof d.table);
            d.length = c.length;
            d.key = c.key;
            obdict_ob_create_column(&d);
        }
        return r;
    }
    QueryObject *shown(DictRelation *r)
    {
        // With no position given, the table box goes below the tables already shown, as the second
        // test checks.
        wsobj_ws_create_table_objects(r, nullptr);
        return r->table_object;
    }
    static int selection_size()
    {
        int n = 0;
        // Counts the dictionary's selection list by following its next links.
        for (ObSelection *s = wsdict_dictionary->selected; s; s = s->next)
            n++;
        return n;
    }
    static std::vector<QueryObject *> rows_of(const DictRelation *r)
    {
        std::vector<QueryObject *> out;
        // Collects the column row objects in the dictionary's column order. An entry is null for a
        // column that has no row on the canvas.
        for (DictColumn *c = r->columns; c; c = c->next)
            out.push_back(c->object);
        return out;
    }
};

void expect_box(const ObBox &b, ObBox want, const char *what)
{
    EXPECT_EQ(b.x, want.x) << what;
    EXPECT_EQ(b.y, want.y) << what;
    EXPECT_EQ(b.width, want.width) << what;
    EXPECT_EQ(b.height, want.height) << what;
}

// ---- the box of a table ------------------------------------------------------------------------

TEST_F(View, ATableBoxIsANameRowOverItsColumnRows)
{
    // Cells: lengths below 8 and above 20 are clamped; a wide name wins.
    DictRelation *r = relation("DEPT", {{"NO", 5, 1}, {"NAME", 8, 0}, {"CITY", 20, 0}, {"NOTE", 30, 0},
                                        {"ALONGERNAME1", 2, 0}}, 42);
    // Builds the table box, its column rows and the index and privilege objects in one call.
    QueryObject *t = shown(r);
    ASSERT_NE(t, nullptr);
    // The name "DEPT": 4 * 5 + 6 = 26 wide, 10 + 4 = 14 high.
    EXPECT_EQ(t->anchor_x, 12);
    EXPECT_EQ(t->anchor_y, 62);
    expect_box(t->select, {12, 62, 26, 14}, "name row");
    // The layout box is the name row grown by 2 on every side: (12 - 2, 62 - 2, 26 + 4, 14 + 4).
    expect_box(t->layout, {10, 60, 30, 16}, "table layout");
    const auto *td = static_cast<const ObTableData *>(t->kind_data);
    EXPECT_EQ(td->columns, 5);
    EXPECT_EQ(td->rows, 42);
    EXPECT_EQ(td->new_columns, nullptr);

    std::vector<QueryObject *> rows = rows_of(r);
    ASSERT_EQ(rows.size(), 5u);
    // Each width is the clamped length times 7 or the name's width, whichever is larger. NO has
    // length 5, clamped up to 8, so 56. NOTE has length 30, clamped down to 20, so 140.
    // ALONGERNAME1 has length 2, giving 56, but its 12-letter name needs 66, which wins.
    const int widths[] = {56, 56, 140, 140, 12 * 5 + 6};
    // Text height 10 (from the 14-high name): rows 14 + 4 + 15 = 33 high.
    int x = 12;
    for (size_t i = 0; i < rows.size(); i++) {
        QueryObject *c = rows[i];
        const bool first = i == 0;
        EXPECT_EQ(c->anchor_x, x) << i;
        // Every row's anchor sits 2 below the layout box's bottom edge, which is at 60 + 16.
        EXPECT_EQ(c->anchor_y, 60 + 16 + 2) << i;
        EXPECT_EQ(c->select.width, widths[i]) << i;
        EXPECT_EQ(c->select.height, 14) << i;
        EXPECT_EQ(c->outer.width, widths[i] + (first ? 4 : 2)) << i;
        EXPECT_EQ(c->outer.height, 14 + 4 + 15) << i;
        // The first row's outer box starts 2 left of its anchor and is 4 wider than its cell.
        // Later rows start at their anchor and are 2 wider. Traced: row 0 has outer x 10 and width
        // 60, ending at 70, where row 1's anchor starts.
        EXPECT_EQ(c->outer.x, first ? x - 2 : x) << i;
        EXPECT_EQ(c->drop.height, c->outer.height - 2) << i;
        EXPECT_EQ((c->flags & OB_FLAG_FIRST_COLUMN) != 0, first) << i;
        EXPECT_EQ(static_cast<ObColumnData *>(c->kind_data)->columns, r->columns) << i;
        // Each row's anchor follows on at the previous row's outer right edge.
        x = c->outer.x + c->outer.width;
    }
    // The table's outer box takes in the rows; its drop box reaches
    // further right by the extra width.
    EXPECT_EQ(t->outer.height, 16 + 33);
    // The table's outer box starts at x 10, so its width runs from there to the right edge of the
    // last row.
    EXPECT_EQ(t->outer.width, x - 10);
    // The drop box is the outer width less 4, plus the x extra of 100.
    EXPECT_EQ(t->drop.width, x - 10 - 4 + 100);
    EXPECT_EQ(t->layout.height, 16);

    int nx = 0, ny = 0;
    obview_table_name_row_top(t, &nx, &ny);
    // The name row top is the middle of the 26-wide name cell (12 + 13), taken at the layout box's
    // top edge.
    EXPECT_EQ(nx, 12 + 13);
    EXPECT_EQ(ny, 60);
}

TEST_F(View, TablesStackInOrderOneGapApart)
{
    QueryObject *a = shown(relation("A", {{"X", 8, 1}}));
    QueryObject *b = shown(relation("B", {{"Y", 8, 1}}));
    // Each new table's anchor sits one y gap plus 2 below the bottom of the table above it.
    EXPECT_EQ(b->anchor_y, a->outer.y + a->outer.height + 60 + 2);
    // A box at a given position goes under the table just above it.
    DictRelation *c = relation("%C", {{"Z", 8, 1}});
    // The point given is just under A. C therefore lands one gap below A, at the same y that B
    // got, rather than below B.
    ObPoint running{a->anchor_x, a->anchor_y + a->outer.height};
    wsobj_ws_create_table_objects(c, &running);
    EXPECT_EQ(c->table_object->anchor_y, a->outer.y + a->outer.height + 60 + 2);
}

TEST_F(View, WithoutColumnsOrNameThereIsNoBox)
{
    DictRelation *r = relation("EMPTY", {});
    // A relation with no columns gets no table box.
    EXPECT_EQ(shown(r), nullptr);
    int is_new = 1;
    ObTableData t{};
    t.kind = OB_TABLE;
    // A table with no name builds nothing, and is_new is cleared.
    EXPECT_EQ(obview_table_build(&t, -1, -1, &is_new), nullptr);
    EXPECT_EQ(is_new, 0);
    // A table the dictionary does not have gets no box from this create,
    // and leaves nothing behind.
    ObColumnData col{};
    col.kind = OB_COLUMN;
    safe_strcpy(col.name, "A", sizeof col.name);
    t.new_columns = &col;
    safe_strcpy(t.name, "NEWTAB", sizeof t.name);
    // Preset to a non-null value, so the check below proves the create writes nullptr into it.
    QueryObject *made = reinterpret_cast<QueryObject *>(1);
    obview_table_create(&made, &t, -1, -1, nullptr);
    EXPECT_EQ(made, nullptr);
    // The failed create adds no entry to the dictionary.
    EXPECT_EQ(obdict_ob_find_table("NEWTAB"), nullptr);
}

// ---- the objects under the box ----------------------------------------------------------------------

TEST_F(View, IndexAndPrivilegeObjectsLieUnderTheTableAndTheUserUnderAll)
{
    DictRelation *r = relation("DEPT", {{"NO", 8, 1}});
    QueryObject *t = shown(r);
    // The index and privilege objects have no visible box: anchor -1 and an empty outer box. They
    // share the table's drop box, so drop searches over the table find them.
    for (QueryObject *o : {r->index_object, r->priv_object}) {
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->anchor_x, -1);
        expect_box(o->outer, {-1, -1, 0, 0}, "hidden");
        expect_box(o->drop, t->drop, "under the table");
    }
    EXPECT_STREQ(static_cast<ObIndexData *>(r->index_object->kind_data)->table, "DEPT");
    // No privileges in the database: the two default entries, the
    // current user owning the table.
    ASSERT_NE(r->privs, nullptr);
    // With no privileges in the database, the list is the %DEFAULT entry followed by the current
    // user holding ownership.
    EXPECT_STREQ(r->privs->user, "%DEFAULT");
    ASSERT_NE(r->privs->next, nullptr);
    EXPECT_STREQ(r->privs->next->user, "ME");
    EXPECT_EQ(r->privs->next->level, PRIV_OWNERSHIP);
    EXPECT_EQ(static_cast<ObPrivilegeData *>(r->priv_object->kind_data)->privs, r->privs);

    wsobj_ws_create_database_objects();
    QueryObject *u = wsdict_dictionary->user_object;
    ASSERT_NE(u, nullptr);
    // The user's drop box covers the whole plane, so every drop search reaches it.
    expect_box(u->drop, {0, 0, INT_MAX, INT_MAX}, "user");
    // The search finds the index object on the table box and the user
    // object anywhere, last.
    const ObPoint on_box{t->drop.x + 1, t->drop.y + t->drop.height - 10};
    std::vector<int> kinds;
    wssrch_ws_start_search(WS_SEARCH_DROP, &on_box, nullptr);
    while (QueryObject *o = wssrch_ws_search())
        kinds.push_back(o->kind);
    wssrch_ws_stop_search();
    // The hits come innermost first: the column, then the table, then the objects sharing its drop
    // box, and the user object last.
    EXPECT_EQ(kinds, (std::vector<int>{OB_COLUMN, OB_TABLE, OB_INDEX, OB_PRIVILEGE, OB_USER}));
    // Moving the table takes them along.
    ObPoint to{40, 300};
    // Moving the table through its class also moves the index and privilege drop boxes along with
    // it.
    obmain_object_class[OB_TABLE].move(t, &to);
    expect_box(r->index_object->drop, t->drop, "moved");
    expect_box(r->priv_object->drop, t->drop, "moved");
}

TEST_F(View, NewvalsTakeTheirDefaultsFromTheObject)
{
    DictRelation *r = relation("DEPT", {{"NO", 8, 1}}, 7);
    QueryObject *t = shown(r);
    void *v = nullptr;
    // Each newval call writes its defaults through v.
    obmain_object_class[OB_TABLE].newval(&v, t);
    auto *tv = static_cast<ObTableData *>(v);
    EXPECT_STREQ(tv->name, "DEPT");
    EXPECT_EQ(tv->rows, 7);
    EXPECT_EQ(tv->columns, 1);
    // The size comes back as 100, not the 500 the relation was created with, so it is not read
    // from the object.
    EXPECT_EQ(tv->size, 100);
    EXPECT_EQ(tv->extendable, 1);
    // With no object, the table defaults carry an empty name.
    obmain_object_class[OB_TABLE].newval(&v, nullptr);
    EXPECT_STREQ(static_cast<ObTableData *>(v)->name, "");

    obmain_object_class[OB_COLUMN].newval(&v, t);
    auto *cv = static_cast<ObColumnData *>(v);
    EXPECT_STREQ(cv->table, "DEPT");
    // A new column is given length 9 and fraction -1. It shares the table's column list so that it
    // can join that list.
    EXPECT_EQ(cv->length, 9);
    EXPECT_EQ(cv->fraction, -1);
    EXPECT_EQ(cv->columns, r->columns);
    obmain_object_class[OB_COLUMN].newval(&v, nullptr);
    EXPECT_EQ(static_cast<ObColumnData *>(v)->columns, nullptr);

    // Both a table box and an index object give the index its table's name.
    for (QueryObject *from : {t, r->index_object}) {
        obmain_object_class[OB_INDEX].newval(&v, from);
        EXPECT_STREQ(static_cast<ObIndexData *>(v)->table, "DEPT");
    }
    obmain_object_class[OB_PRIVILEGE].newval(&v, r->priv_object);
    auto *pv = static_cast<ObPrivilegeData *>(v);
    EXPECT_STREQ(pv->table, "DEPT");
    // A new privilege defaults to read for the current user and shares the table's privilege list.
    EXPECT_EQ(pv->level, PRIV_READ);
    EXPECT_STREQ(pv->current, "ME");
    EXPECT_EQ(pv->privs, r->privs);
    obmain_object_class[OB_USER].newval(&v, nullptr);
    EXPECT_STREQ(static_cast<ObUserData *>(v)->current, "ME");
}

// ---- selection, moves, shifts ------------------------------------------------------------------------

TEST_F(View, SelectingATableSelectsItsColumnsWithinTheNomination)
{
    DictRelation *a = relation("A", {{"X", 8, 1}, {"Y", 8, 0}});
    DictRelation *b = relation("B", {{"Z", 8, 1}});
    DictRelation *c = relation("C", {{"W", 8, 1}});
    QueryObject *ta = shown(a), *tb = shown(b), *tc = shown(c);
    ObClass &tab = obmain_object_class[OB_TABLE];
    // A column already selected stays selected once.
    QueryObject *x = a->columns->object;
    ASSERT_TRUE(wsdict_ws_check_nominations(x));
    // X is selected on its own before its table, so the check below can show it is not listed
    // twice.
    obmain_object_class[OB_COLUMN].select(x, 1);
    wsdict_ws_select_object(x);
    tab.select(ta, 1);
    EXPECT_EQ(ta->selected, 1);
    for (QueryObject *o : rows_of(a))
        EXPECT_EQ(o->selected, 1);
    // The selection holds X once and Y once. Selecting the table box adds no entry of its own.
    EXPECT_EQ(selection_size(), 2);
    tab.select(tb, 1);
    // A third table's columns are refused by the nomination.
    tab.select(tc, 1);
    EXPECT_EQ(c->columns->object->selected, 0);
    tab.select(ta, 0);
    for (QueryObject *o : rows_of(a))
        EXPECT_EQ(o->selected, 0);
    // Deselecting A removes both of its columns, leaving only B's column.
    EXPECT_EQ(selection_size(), 1);
}

TEST_F(View, ColumnRowsMoveShiftAndTheBoxFollows)
{
    DictRelation *r = relation("T", {{"A", 8, 1}, {"B", 8, 0}, {"C", 8, 0}});
    QueryObject *t = shown(r);
    std::vector<QueryObject *> rows = rows_of(r);
    // The first row's anchor sits 2 inside the point, later rows' at it.
    DictRelation *m = relation("M", {{"A", 8, 1}, {"B", 8, 0}});
    shown(m);
    std::vector<QueryObject *> moved = rows_of(m);
    ObClass &col = obmain_object_class[OB_COLUMN];
    ObPoint p{100, 200};
    // The first row's anchor sits 2 inside the point in both x and y, while its outer box starts
    // at the point itself.
    col.move(moved[0], &p);
    EXPECT_EQ(moved[0]->anchor_x, 102);
    EXPECT_EQ(moved[0]->outer.x, 100);
    EXPECT_EQ(moved[0]->anchor_y, 202);
    // A later row's anchor is at the point in x but still 2 down in y.
    col.move(moved[1], &p);
    EXPECT_EQ(moved[1]->anchor_x, 100);
    EXPECT_EQ(moved[1]->outer.x, 100);
    EXPECT_EQ(moved[1]->anchor_y, 202);

    // After the second row: the third moves left and the box narrows.
    const ObBox third = rows[2]->outer;
    // Every row after rows[1] moves left by 20, its outer and select boxes alike.
    obview_column_shift_left(rows[1], 20);
    EXPECT_EQ(rows[2]->outer.x, third.x - 20);
    EXPECT_EQ(rows[2]->select.x, third.x - 20);
    // The table's outer box is refitted to end at the last row's right edge. Its drop box becomes
    // that width less 4, plus the extra 100. The index drop box takes the same width without the
    // extra.
    obview_table_adjust_box(t, rows[2]);
    EXPECT_EQ(t->outer.width, rows[2]->outer.x + rows[2]->outer.width - t->outer.x);
    EXPECT_EQ(t->drop.width, t->outer.width - 4 + 100);
    expect_box(r->index_object->drop, ObBox{t->drop.x, t->drop.y, t->outer.width - 4, t->drop.height}, "index");
    // A row flagged first moves 2 further (its outer box has the left edge).
    rows[2]->flags |= OB_FLAG_FIRST_COLUMN;
    const ObBox before = rows[2]->outer;
    obview_column_shift_left(rows[1], 3);
    // A row flagged first moves 2 pixels further, so a shift of 3 moves it by 5.
    EXPECT_EQ(rows[2]->outer.x, before.x - 5);
}

// ---- leaving the canvas ------------------------------------------------------------------------------

TEST_F(View, DestroyingATableTakesItsObjectsAndDictionaryEntries)
{
    DictRelation *a = relation("A", {{"X", 8, 1}, {"Y", 8, 0}});
    DictRelation *b = relation("B", {{"Z", 8, 1}});
    QueryObject *ta = shown(a), *tb = shown(b);
    // A join between the two tables goes with either.
    QueryObject *j = nullptr;
    ObJoinData jd{};
    jd.kind = OB_JOIN;
    safe_strcpy(jd.text, "A.X = B.Z", sizeof jd.text);
    obmain_std_create(&j, &jd, 300, 300, nullptr);
    // The join links B first and A second, so destroying A has to find it in the second slot.
    static_cast<ObJoinData *>(j->kind_data)->first = tb;
    static_cast<ObJoinData *>(j->kind_data)->second = ta;
    wsdict_ws_link_object(j);
    ASSERT_TRUE(wsdict_ws_check_nominations(a->columns->object));
    wsdict_ws_select_object(a->columns->object);
    // Stderr is captured so the check can prove the destroy prints no diagnostic.
    testing::internal::CaptureStderr();
    obmain_object_class[OB_TABLE].destroy(ta);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(obdict_ob_find_table("A"), nullptr);
    EXPECT_EQ(wsdict_find_item("X"), nullptr);
    EXPECT_EQ(wsdict_dictionary->joins, nullptr);
    EXPECT_EQ(wsdict_dictionary->selected, nullptr);
    // B keeps its table box after A goes.
    EXPECT_EQ(b->table_object, tb);
}

TEST_F(View, HidingSystemTablesKeepsThemInTheDictionary)
{
    // With option 2 set, system tables such as %RELATNS get boxes of their own, including a
    // privilege object.
    obmain_ob_options[2] = 1;
    DictRelation *s = relation("%RELATNS", {{"%RNAME", 8, 1}});
    DictRelation *d = relation("DEPT", {{"NO", 8, 1}});
    wsobj_ws_create_system_table_objects();
    ASSERT_NE(s->table_object, nullptr);
    ASSERT_NE(s->priv_object, nullptr);
    // DEPT is shown after the system table, so it stacks below it.
    shown(d);
    const int y = d->table_object->outer.y;
    const int h = s->table_object->outer.height;
    wsobj_ws_destroy_system_table_objects();
    EXPECT_EQ(s->table_object, nullptr);
    EXPECT_EQ(s->index_object, nullptr);
    // Removing the system table's box lifts DEPT by that box's height plus the y gap of 60.
    EXPECT_EQ(d->table_object->outer.y, y - h - 60);
    // Still there, with its columns, to be shown again.
    EXPECT_EQ(obdict_ob_find_table("%RELATNS"), s);
    ASSERT_NE(s->columns, nullptr);
    // The column remains in the dictionary but has lost its row object.
    EXPECT_EQ(s->columns->object, nullptr);
    wsobj_ws_create_system_table_objects();
    EXPECT_NE(s->table_object, nullptr);
}

// A new object's label goes clear of the labels already on the canvas:
// moved straight down past each one it would cover, never up or sideways.
TEST(ObjectPlace, ClearOfTheLabelsThere)
{
    const ObBox header{100, 100, 60, 16};  // a column's name
    const ObBox under{100, 118, 80, 16};   // an expression's label under it
    const ObBox aside{300, 100, 60, 16};   // a label elsewhere
    struct Case {
        const char *what;
        ObBox box;
        std::vector<ObBox> labels;
        int want_y;
    } cases[] = {
        {"clear already", {10, 10, 50, 20}, {header, aside}, 10},
        {"on a header", {110, 104, 50, 20}, {header, aside}, 117},
        {"on a header with an object under it", {110, 104, 50, 20}, {header, under, aside}, 135},
        {"labels given in any order", {110, 104, 50, 20}, {under, aside, header}, 135},
        {"touching edges only", {100, 116, 50, 2}, {header}, 116},
        {"no labels", {110, 104, 50, 20}, {}, 104},
    };
    for (const Case &c : cases) {
        // Only y may change. A box overlapping a label drops to one below that label's bottom
        // edge. Traced: at y 104 it covers the header spanning 100 to 116, so it moves to 117.
        // That covers the label under the header, spanning 118 to 134, so it moves again to 135.
        // Boxes that only touch an edge do not count as covering.
        const ObPoint at = wsobj_ws_clear_place(c.box, c.labels);
        EXPECT_EQ(at.x, c.box.x) << c.what;
        EXPECT_EQ(at.y, c.want_y) << c.what;
        const ObBox placed{at.x, at.y, c.box.width, c.box.height};
        // Strict overlap test on both axes, so shared edges pass.
        for (const ObBox &l : c.labels)
            EXPECT_FALSE(placed.x < l.x + l.width && l.x < placed.x + placed.width && placed.y < l.y + l.height &&
                         l.y < placed.y + placed.height)
                << c.what;
    }
}

}  // namespace
