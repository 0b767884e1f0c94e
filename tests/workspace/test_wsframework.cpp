// The query-object framework, the workspace's search, click machine,
// type-ahead, canvas size rules, object manager and layout, headless: fake
// label metrics, a fake timer source, fake dialog records and a counted
// bell.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "dlmain.h"
#include "obdict.h"
#include "obmain.h"
#include "wsdict.h"
#include "wsevent.h"
#include "wsmain.h"
#include "wsmgr.h"
#include "wsobjmgr.h"
#include "wssrch.h"
#include "wstables.h"

#include "vxutil.h"

#include <unistd.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace {

// ---- fakes ------------------------------------------------------------------------------

int bells = 0;
void count_bell() { bells++; }

// Every label line measures 10 pixels high and 5 pixels per byte wide, so the sizes expected below
// can be worked by hand: a three-line label of up to 60 bytes a line is 3*10+4 by 5*60+6.
int fake_height() { return 10; }
int fake_width(const char *, int length) { return 5 * length; }
// The metrics table is installed in SetUp and cleared in TearDown, so label measuring only sees
// these fakes while a fixture is live.
const ObMetrics fake_metrics{fake_height, fake_width};

// Timers that fire only when the test says so.
struct FakeTimer {
    // The id that add_timer hands out, and the key remove_timer matches on.
    long id;
    // The interval the event code asked for. fire selects by this value, so two pending timers of
    // one interval are told apart only by insertion order.
    int ms;
    void (*proc)();
};
// Timers pending in insertion order. Nothing here runs by itself: an entry's proc is called only
// from fire.
std::vector<FakeTimer> timers;
// This counter is not reset by SetUp's timers.clear(), so ids stay distinct across every test in
// the run.
long next_timer = 1;
long add_timer(int ms, void (*proc)())
{
    timers.push_back({next_timer, ms, proc});
    return next_timer++;
}
// An id that is no longer pending, for example one already fired, matches nothing and leaves the
// list as it was.
void remove_timer(long id) { std::erase_if(timers, [id](const FakeTimer &t) { return t.id == id; }); }
const WsTimerSource fake_timers{add_timer, remove_timer};
// Fires the running timer of the given interval; false when none runs.
bool fire(int ms)
{
    // The first pending entry with the wanted interval wins. With intervals 200 and 300 pending,
    // fire(300) skips the 200 entry.
    for (size_t i = 0; i < timers.size(); i++)
        if (timers[i].ms == ms) {
            // The entry is copied and erased before its proc runs. The proc may then add or remove
            // timers without disturbing this loop, which returns straight after the call.
            FakeTimer t = timers[i];
            timers.erase(timers.begin() + static_cast<long>(i));
            t.proc();
            return true;
        }
    return false;
}

// The probe handed to the event code answers 1 on every call.
int no_window() { return 1; }
// Flash pauses return at once, so a reference pick's flash finishes inside the call that made it.
void no_pause() {}

// Builds a bare object of a kind through the standard creator, with the kind's data size, an empty
// name and no drop object. It is not linked into the dictionary.
QueryObject *make_object(int kind, ObBox box)
{
    QueryObject *o = nullptr;
    obmain_std_create_object(&o, "", nullptr, obmain_kind_data_size(kind), nullptr, nullptr, kind);
    // All four boxes are made identical and the anchor is placed 2 pixels inside the top-left
    // corner. For example, {10,10,20,10} gives an anchor of (12,12).
    o->outer = o->select = o->drop = o->layout = box;
    o->anchor_x = box.x + 2;
    o->anchor_y = box.y + 2;
    return o;
}

void set_text(QueryObject *o, const char *text)
{
    // The text is written just past the leading int of the kind data, up to 200 bytes. This suits
    // kinds whose data is an int kind followed by a text field, the same layout fd_getval writes
    // into.
    safe_strcpy(static_cast<char *>(o->kind_data) + sizeof(int), text, 200);
}

class Framework : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The dictionary comes first so the user name can be set in it. "ME" matches the DB.ME
        // table list that TypeAhead writes.
        wsdict_ws_init_dictionary();
        safe_strcpy(wsdict_dictionary->user, "ME", 30);
        obmain_initialise_classes();
        // The fakes are wired in before any label is measured or any click arrives: metrics, bell,
        // timers, window probe and flash pause. Input, interaction and the manager are reset so
        // each test starts in interaction 0 with no pending click.
        obmain_set_metrics(&fake_metrics);
        bells = 0;
        timers.clear();
        wsevent_ws_set_bell(count_bell);
        wsevent_ws_set_timer_source(&fake_timers);
        wsevent_ws_set_display_window_probe(no_window);
        wsevent_ws_set_gestures(nullptr);
        wsevent_ws_reset_input();
        wsevent_ws_set_interaction(0);
        wsmgr_ws_set_flash_pause(no_pause);
        wsmgr_ws_reset_manager();
        // A 60-pixel vertical gap and 100 pixels of extra width. The layout tests count on these
        // values: system-table removal moves others up by height+60, and the canvas fits to
        // bottom+60 and right+100.
        obmain_table_y_gap = 60;
        obmain_table_x_extra = 100;
        obmain_ob_options[2] = 0;
    }
    void TearDown() override
    {
        // A search left open by a failed expectation is stopped before the dictionary it walks is
        // cleared.
        wssrch_ws_stop_search();
        wsdict_ws_clear_dictionary(0);
        dlmain_clear_dialogs();
        obmain_set_metrics(nullptr);
    }
    // Makes, labels and links an object into its kind's dictionary list. Lists are newest first,
    // so the last one linked heads the list.
    QueryObject *linked(int kind, ObBox box, const char *text = "X")
    {
        QueryObject *o = make_object(kind, box);
        set_text(o, text);
        wsdict_ws_link_object(o);
        return o;
    }
    // The zeroed relation is appended at the tail, so relations keep creation order. TypeAhead's
    // found indices 0..3 follow that order.
    DictRelation *relation(const char *name)
    {
        auto *r = static_cast<DictRelation *>(vx_malloc(sizeof(DictRelation), 1));
        memset(r, 0, sizeof *r);
        safe_strcpy(r->name, name, sizeof r->name);
        DictRelation **tail = &wsdict_dictionary->relations;
        while (*tail)
            tail = &(*tail)->next;
        *tail = r;
        return r;
    }
    QueryObject *table(DictRelation *r, ObBox box)
    {
        QueryObject *t = make_object(OB_TABLE, box);
        // The table name is copied with a limit of 9, and the relation is pointed at its table
        // object so searches and layout can reach it.
        safe_strcpy(static_cast<ObTableData *>(t->kind_data)->name, r->name, 9);
        r->table_object = t;
        return t;
    }
    // Registers a dictionary column and gives it an object whose kind data is a copy of the same
    // record. Columns are not linked into a workspace list, so searches reach them only through
    // their relation.
    QueryObject *column(DictRelation *r, const char *name, ObBox box)
    {
        ObColumnData d{};
        d.kind = OB_COLUMN;
        safe_strcpy(d.name, name, sizeof d.name);
        safe_strcpy(d.table, r->name, sizeof d.table);
        DictColumn *c = obdict_ob_create_column(&d);
        QueryObject *o = make_object(OB_COLUMN, box);
        *static_cast<ObColumnData *>(o->kind_data) = d;
        c->object = o;
        return o;
    }
};

// Runs one whole search and lists the kinds in the order returned. Point modes leave the rectangle
// empty, and the search is always stopped before returning.
std::vector<int> kinds_found(int mode, ObPoint p, ObBox r = {0, 0, 0, 0})
{
    std::vector<int> out;
    wssrch_ws_start_search(mode, &p, &r);
    while (QueryObject *o = wssrch_ws_search())
        out.push_back(o->kind);
    wssrch_ws_stop_search();
    return out;
}

// ---- the class table ---------------------------------------------------------------------

TEST_F(Framework, TheClassTableHoldsEachKindsFlagsAndSlots)
{
    struct Row {
        // Expected dialog id, flags, selection value and drop mask of one class.
        int dialog, drawn, selection, ref, edit, move, trash, dismiss, mask;
        // hidden rows have an unsupported move; request rows have both move and destroy
        // unsupported.
        bool hidden, request;
    };
    // One row per kind, indexed by kind number. Only the last two rows are request rows and only
    // rows 9 to 11 are hidden.
    const Row rows[OB_KINDS] = {
        {8, 1, 4, 1, 1, 1, 1, 0, 0x3e00, false, false},   {9, 1, 4, 0, 1, 1, 1, 0, 0, false, false},
        {10, 1, 4, 1, 1, 1, 1, 0, 0, false, false},       {15, 1, 3, 1, 1, 0, 0, 1, 0x3f00, false, false},
        {14, 1, 3, 1, 1, 1, 1, 0, 0x300, false, false},   {11, 1, 4, 0, 1, 1, 1, 0, 0, false, false},
        {12, 1, 4, 0, 1, 1, 1, 0, 0, false, false},       {13, 1, 4, 0, 1, 1, 1, 0, 0, false, false},
        {16, 1, 1, 1, 1, 0, 0, 0, 0x508000, false, false}, {17, 0, 0, 0, 1, 0, 0, 0, 0, true, false},
        {18, 0, 0, 0, 1, 0, 0, 0, 0x17f00, true, false},  {19, 0, 0, 0, 1, 0, 0, 0, 0, true, false},
        {22, 0, 0, 0, 0, 0, 0, 0, 0, false, true},        {20, 0, 0, 0, 0, 0, 0, 0, 0, false, true},
    };
    // A single function fills both slots, so both pointer comparisons use the same address under
    // the slot's type.
    const ObMoveProc unsupported_move = obmain_std_unsupported_object;
    const ObDestroyProc unsupported_destroy = obmain_std_unsupported_object;
    for (int k = 0; k < OB_KINDS; k++) {
        SCOPED_TRACE(k);
        const ObClass &c = obmain_object_class[k];
        const Row &r = rows[k];
        EXPECT_EQ(c.kind, k);
        EXPECT_EQ(c.dialog_id, r.dialog);
        EXPECT_EQ(c.drawn, r.drawn);
        EXPECT_EQ(c.selection, r.selection);
        EXPECT_EQ(c.referenceable, r.ref);
        EXPECT_EQ(c.editable, r.edit);
        EXPECT_EQ(c.movable, r.move);
        EXPECT_EQ(c.trashable, r.trash);
        EXPECT_EQ(c.dismiss_notify, r.dismiss);
        EXPECT_EQ(c.drop_mask, r.mask);
        // Move is unsupported exactly for the hidden and request rows, and destroy only for the
        // request rows.
        EXPECT_EQ(c.move == unsupported_move, r.hidden || r.request);
        EXPECT_EQ(c.destroy == unsupported_destroy, r.request);
        // All eleven slots are filled for every kind, even where the filler is the unsupported
        // method.
        for (auto slot : {reinterpret_cast<void *>(c.create), reinterpret_cast<void *>(c.destroy),
                          reinterpret_cast<void *>(c.del), reinterpret_cast<void *>(c.edit),
                          reinterpret_cast<void *>(c.move), reinterpret_cast<void *>(c.select),
                          reinterpret_cast<void *>(c.validate), reinterpret_cast<void *>(c.permit),
                          reinterpret_cast<void *>(c.newval), reinterpret_cast<void *>(c.draw),
                          reinterpret_cast<void *>(c.undraw)})
            EXPECT_NE(slot, nullptr);
        // The standard value record carries its kind.
        void *v = nullptr;
        // newval with a null second argument allocates a fresh value record whose first int is the
        // kind.
        c.newval(&v, nullptr);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(*static_cast<int *>(v), k);
    }
}

// Calling the unsupported move prints one fixed line on standard error and changes nothing. The
// outer box stays at x 5 and the anchor at 5+2=7.
TEST_F(Framework, AnUnsupportedMethodPrintsItsLineAndChangesNothing)
{
    QueryObject *o = make_object(OB_INDEX, {5, 5, 10, 10});
    ObPoint to{100, 100};
    testing::internal::CaptureStderr();
    obmain_object_class[OB_INDEX].move(o, &to);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error! ObjectSupport. unsupported object method called.\n");
    EXPECT_EQ(o->outer.x, 5);
    EXPECT_EQ(o->anchor_x, 7);
    obmain_std_destroy_object(o);
}

// ---- labels and boxes ------------------------------------------------------------------------

TEST_F(Framework, LabelsJoinPrefixAndTextAndAreCutAt240)
{
    ObExpressionData d{};
    d.kind = OB_EXPRESSION;
    safe_strcpy(d.text, "A+B", sizeof d.text);
    // Prefix and text are joined by one blank. An empty prefix gives the text alone; null data
    // gives the prefix with its trailing blank.
    EXPECT_STREQ(obmain_ob_string_value("EXPR", &d), "EXPR A+B");
    EXPECT_STREQ(obmain_ob_string_value("", &d), "A+B");
    EXPECT_STREQ(obmain_ob_string_value("EXPR", nullptr), "EXPR ");
    // Whatever part of 255 bytes the text field keeps, the label is cut to 240 bytes, with or
    // without the 5 bytes of prefix and blank.
    std::string long_text(255, 'X');
    safe_strcpy(d.text, long_text.c_str(), sizeof d.text);
    EXPECT_EQ(strlen(obmain_ob_string_value("EXPR", &d)), 240u);
    EXPECT_EQ(strlen(obmain_ob_string_value("", &d)), 240u);
}

TEST_F(Framework, LongLabelsBreakAtTheLastBlankOfEachSixty)
{
    // Blanks at 50, 58, 110, 119 and 125: breaks at 58 and 119.
    std::string text(130, 'A');
    for (int p : {50, 58, 110, 119, 125})
        text[static_cast<size_t>(p)] = ' ';
    ObConditionData d{};
    d.kind = OB_CONDITION;
    safe_strcpy(d.text, text.c_str(), sizeof d.text);
    // Breaking does not change the 130-byte length, so each break replaces a blank with a newline.
    // After the break at 119 only 10 bytes remain, fewer than sixty, so the blank at 125 stays.
    std::string label = obmain_ob_string_value("", &d);
    ASSERT_EQ(label.size(), 130u);
    std::vector<size_t> breaks;
    for (size_t i = 0; i < label.size(); i++)
        if (label[i] == '\n')
            breaks.push_back(i);
    EXPECT_EQ(breaks, (std::vector<size_t>{58, 119}));
    // A window without a blank stays whole.
    safe_strcpy(d.text, std::string(130, 'B').c_str(), sizeof d.text);
    // With no blank to break at, the 130 bytes stay on one line.
    EXPECT_EQ(std::string(obmain_ob_string_value("", &d)).find('\n'), std::string::npos);
    // Three lines of 10 pixels each, the widest line 5 pixels a character.
    ObPoint size;
    // The widest of the three lines is bytes 59..118, exactly 60 bytes. That gives 300+6 pixels
    // wide and 30+4 high.
    obmain_ob_string_size(label.c_str(), &size);
    EXPECT_EQ(size.y, 3 * 10 + 4);
    EXPECT_EQ(size.x, 5 * 60 + 6);
}

TEST_F(Framework, BoxesFollowTheAnchorAndMoveToThePoint)
{
    ObPoint size;
    // An empty label still takes the minimum width of 20 pixels and at least one line of height.
    obmain_ob_string_size("", &size);
    EXPECT_EQ(size.x, 20);
    EXPECT_GE(size.y, 10);

    ObSortData d{};
    d.kind = OB_SORT;
    safe_strcpy(d.text, "NAME", sizeof d.text);
    QueryObject *o = nullptr;
    // Create is given the text record and the point (30,40) with no drop object. The select box's
    // top-left lands on the point.
    obmain_object_class[OB_SORT].create(&o, &d, 30, 40, nullptr);
    ASSERT_NE(o, nullptr);
    EXPECT_NE(o->kind_data, &d);  // its own copy
    // Width is the label's measured width, floored at 20. The outer box reaches 2 pixels beyond it
    // on each side, so x is 28 and width w+4; height is 10+4 for the text plus 4.
    const int w = std::max(20, 5 * static_cast<int>(strlen(obmain_ob_string_value(obmain_kind_prefix[OB_SORT], &d))) + 6);
    EXPECT_EQ(o->select.x, 30);
    EXPECT_EQ(o->select.y, 40);
    EXPECT_EQ(o->select.width, w);
    EXPECT_EQ(o->outer.x, 28);
    EXPECT_EQ(o->outer.width, w + 4);
    EXPECT_EQ(o->outer.height, 10 + 4 + 4);
    ObPoint to{100, 200};
    // Move puts the outer box's top-left on the point and keeps the anchor and drop box 2 pixels
    // inside, at (102,202). The layout box keeps the point's y.
    obmain_object_class[OB_SORT].move(o, &to);
    EXPECT_EQ(o->anchor_x, 102);
    EXPECT_EQ(o->anchor_y, 202);
    EXPECT_EQ(o->outer.x, 100);
    EXPECT_EQ(o->outer.y, 200);
    EXPECT_EQ(o->drop.x, 102);
    EXPECT_EQ(o->layout.y, 200);
    // An empty text makes no object.
    QueryObject *none = o;
    // none starts out non-null, so the expected nullptr shows that create writes its result even
    // when it makes nothing.
    d.text[0] = '\0';
    obmain_object_class[OB_SORT].create(&none, &d, 0, 0, nullptr);
    EXPECT_EQ(none, nullptr);
    obmain_std_destroy_object(o);
}

// ---- search -------------------------------------------------------------------------------------

TEST_F(Framework, TheSearchFollowsTheFixedOrderOfKinds)
{
    const ObBox all{0, 0, 100, 100};
    // Linked newest first: the list order is the reverse of linking.
    linked(OB_JOIN, all);
    // The list now holds two joins, yet only one OB_JOIN is reported.
    linked(OB_JOIN, all);  // only the first join counts
    linked(OB_VARIABLE, all);
    linked(OB_GROUP, all);
    linked(OB_SORT, all);
    linked(OB_STATISTIC, all);
    linked(OB_STATISTIC, all);
    linked(OB_CONDITION, all);
    linked(OB_CONDITION, all);
    linked(OB_EXPRESSION, all);
    linked(OB_EXPRESSION, all);
    DictRelation *r = relation("DEPT");
    table(r, all);
    column(r, "A", all);
    column(r, "B", all);
    // Index and privilege objects with empty boxes are still reported at (50,50), inside the
    // table, and not at (500,500).
    r->index_object = make_object(OB_INDEX, {0, 0, 0, 0});
    r->priv_object = make_object(OB_PRIVILEGE, {0, 0, 0, 0});
    // The user object spans the whole 32767 canvas, so it is the one hit at any point. It comes
    // last in the order.
    wsdict_dictionary->user_object = make_object(OB_USER, {0, 0, 32767, 32767});
    const std::vector<int> expected{OB_EXPRESSION, OB_EXPRESSION, OB_CONDITION, OB_STATISTIC, OB_STATISTIC,
                                    OB_SORT,       OB_GROUP,      OB_VARIABLE,  OB_JOIN,      OB_COLUMN,
                                    OB_COLUMN,     OB_TABLE,      OB_INDEX,     OB_PRIVILEGE, OB_USER};
    // The order follows kind, not linking. Expressions, linked last and so heading their list,
    // come first; the user object comes last.
    EXPECT_EQ(kinds_found(WS_SEARCH_DROP, {50, 50}), expected);
    // Outside the table only the user object's drop box holds the point.
    EXPECT_EQ(kinds_found(WS_SEARCH_DROP, {500, 500}), std::vector<int>{OB_USER});
}

TEST_F(Framework, BoxEdgesOfEachMode)
{
    // Select and drop boxes cover x 10..29 and y 10..19, with the right and bottom edges left out.
    const ObBox box{10, 10, 20, 10};
    linked(OB_EXPRESSION, box);
    struct Case {
        int mode;
        ObPoint p;
        ObBox r;
        bool found;
    };
    // Cover counts a rectangle that touches the box, edges included, so {30,20,...} and
    // {0,0,10,10} hit while one more pixel of distance misses. Below accepts a point level with
    // the box's top. Multi needs the rectangle to hold the whole box: moving it or narrowing it by
    // 1 loses it.
    const Case cases[] = {
        {WS_SEARCH_SELECT, {10, 10}, {}, true},
        {WS_SEARCH_SELECT, {29, 19}, {}, true},
        {WS_SEARCH_SELECT, {30, 10}, {}, false},
        {WS_SEARCH_SELECT, {10, 20}, {}, false},
        {WS_SEARCH_SELECT, {9, 10}, {}, false},
        {WS_SEARCH_DROP, {29, 19}, {}, true},
        {WS_SEARCH_DROP, {29, 20}, {}, false},
        {WS_SEARCH_COVER, {}, {30, 20, 5, 5}, true},   // touches the corner
        {WS_SEARCH_COVER, {}, {31, 10, 5, 5}, false},
        {WS_SEARCH_COVER, {}, {0, 0, 10, 10}, true},
        {WS_SEARCH_COVER, {}, {0, 0, 9, 9}, false},
        {WS_SEARCH_BELOW, {0, 10}, {}, true},
        {WS_SEARCH_BELOW, {0, 11}, {}, false},
        {WS_SEARCH_MULTI, {}, {10, 10, 20, 10}, true},
        {WS_SEARCH_MULTI, {}, {11, 10, 20, 10}, false},
        {WS_SEARCH_MULTI, {}, {10, 10, 19, 10}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " point " << c.p.x << "," << c.p.y << " rect "
                                        << c.r.x << "," << c.r.y << "," << c.r.width << "," << c.r.height);
        // Each case is one full search, so a kind found twice would show as size 2 and fail the
        // case.
        EXPECT_EQ(kinds_found(c.mode, c.p, c.r).size(), c.found ? 1u : 0u);
    }
}

TEST_F(Framework, ColumnsAreLookedAtOnlyInsideTheirTable)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 50, 50});
    column(r, "A", {0, 0, 40, 10});
    // This column sits at (100,100), outside its table's 50-by-50 box, and is never reported even
    // when the point is inside its own box.
    column(r, "OUT", {100, 100, 40, 10});  // outside its table's box
    EXPECT_EQ(kinds_found(WS_SEARCH_SELECT, {105, 105}), std::vector<int>{});
    // At (5,5) the column comes before its table.
    EXPECT_EQ(kinds_found(WS_SEARCH_SELECT, {5, 5}), (std::vector<int>{OB_COLUMN, OB_TABLE}));
    // Below: the table's layout y decides for its columns.
    EXPECT_EQ(kinds_found(WS_SEARCH_BELOW, {0, 1}), std::vector<int>{});
}

// ---- the click machine ------------------------------------------------------------------------------

struct GestureLog {
    std::string calls;
    // The value every gesture returns. Where the expected bell count shows it, a zero answer makes
    // the event code ring.
    int answer = 1;
};
GestureLog glog;
// Each gesture logs a letter, S, D or H, so the order of calls can be compared as a string.
int g_single(const XButtonEvent *) { glog.calls += "S"; return glog.answer; }
int g_double(const XButtonEvent *) { glog.calls += "D"; return glog.answer; }
int g_hold(const XButtonEvent *) { glog.calls += "H"; return glog.answer; }
const WsGestures logging{g_single, g_double, g_hold};

// Sends one button event at (5,6) through the input callback, just as a toolkit event would
// arrive.
void button(int type, unsigned b = Button1)
{
    XEvent e{};
    e.type = type;
    e.xbutton.button = b;
    e.xbutton.x = 5;
    e.xbutton.y = 6;
    Boolean cont = True;
    wsevent_ws_input_cb(nullptr, nullptr, &e, &cont);
}

TEST_F(Framework, TheClickMachine)
{
    // Gesture hooks are off by default in SetUp, so this enables the logging set.
    wsevent_ws_set_gestures(&logging);
    // Steps: p press, r release, c click timer (200), d double timer (300),
    // 3 press of button 3.
    struct Case {
        // Step letters p, r, 3, c and d, read one at a time by the loop below.
        const char *steps;
        int answer;
        const char *calls;
        int bells;
        // The value wsevent_ws_input_state reports after the last step.
        int state;
    };
    // A press arms the 200 ms click timer and a release replaces it with the 300 ms double timer.
    // Each c or d step expects exactly that timer to be pending. "prprp" ends in state 2 while
    // every other case ends in 1.
    const Case cases[] = {
        {"prd", 1, "S", 0, 1},      // quick click
        {"prd", 0, "S", 1, 1},      // a click that did nothing rings
        {"prpr", 1, "D", 0, 1},     // double click
        {"prprp", 1, "D", 0, 2},    // a third press starts afresh
        {"pc", 1, "H", 0, 1},       // held past the click interval
        {"pc", 0, "H", 1, 1},       // a band over nothing rings
        {"pcr", 1, "H", 1, 1},      // the release after a hold rings
        {"prpc", 1, "", 0, 1},      // second press held: nothing
        {"pp", 1, "", 1, 1},        // press while down rings
        {"prpp", 1, "", 1, 1},      // a third press inside a double click rings
        {"3", 1, "", 0, 1},         // other buttons are ignored
        {"r", 1, "", 1, 1},         // a stray release rings
        {"prpcr", 1, "", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.steps);
        // Input, timers, log and bells are reset per case, so no state from one sequence leaks
        // into the next.
        wsevent_ws_reset_input();
        timers.clear();
        glog = GestureLog{};
        glog.answer = c.answer;
        bells = 0;
        for (const char *s = c.steps; *s; s++) {
            switch (*s) {
            case 'p': button(ButtonPress); break;
            case 'r': button(ButtonRelease); break;
            case '3': button(ButtonPress, Button3); break;
            case 'c': EXPECT_TRUE(fire(200)); break;
            case 'd': EXPECT_TRUE(fire(300)); break;
            }
        }
        EXPECT_EQ(glog.calls, c.calls);
        EXPECT_EQ(bells, c.bells);
        EXPECT_EQ(wsevent_ws_input_state(), c.state);
    }
    // The intervals come from the resources.
    wsevent_ws_reset_input();
    timers.clear();
    // The press arms a 150 timer. The release leaves still exactly one pending timer, now 250, so
    // the click timer was removed rather than left to fire.
    wsevent_ws_set_click_intervals(150, 250);
    button(ButtonPress);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].ms, 150);
    button(ButtonRelease);
    ASSERT_EQ(timers.size(), 1u);
    EXPECT_EQ(timers[0].ms, 250);
    // The 200/300 intervals that every later click step expects are put back.
    wsevent_ws_set_click_intervals(200, 300);
    wsevent_ws_reset_input();
}

TEST_F(Framework, BusyModesRingForEveryEvent)
{
    wsevent_ws_set_gestures(&logging);
    glog = GestureLog{};
    // In interaction 2 both the press and the release ring, and neither arms a timer.
    wsevent_ws_set_interaction(2);
    button(ButtonPress);
    button(ButtonRelease);
    EXPECT_EQ(bells, 2);
    EXPECT_TRUE(timers.empty());
    wsevent_ws_set_interaction(0);
}

TEST_F(Framework, ClicksSelectAndUnselect)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 100, 100});
    QueryObject *a = column(r, "A", {0, 20, 50, 10});
    // A single click on a column inside its table toggles the selection. Both the flag and the
    // dictionary's selected list follow, and the click answers 1 each time.
    EXPECT_EQ(wsevent_ws_single_click(5, 25), 1);
    EXPECT_TRUE(a->selected);
    EXPECT_TRUE(wsdict_ws_is_selected(a));
    EXPECT_EQ(wsevent_ws_single_click(5, 25), 1);
    EXPECT_FALSE(a->selected);
    EXPECT_FALSE(wsdict_ws_is_selected(a));
    // Expressions are selected on create, not by click.
    linked(OB_EXPRESSION, {200, 200, 20, 10});
    // A click on an expression or on empty canvas answers 0 and changes nothing.
    EXPECT_EQ(wsevent_ws_single_click(205, 205), 0);
    // Empty canvas: nothing.
    EXPECT_EQ(wsevent_ws_single_click(500, 500), 0);
}

// ---- type-ahead ----------------------------------------------------------------------------------

class TypeAhead : public Framework {
protected:
    std::string dir;
    void SetUp() override
    {
        Framework::SetUp();
        // The directory is named per process under the test temp dir so parallel runs do not share
        // the table list.
        dir = testing::TempDir() + "wsframework." + std::to_string(getpid());
        std::filesystem::create_directories(dir);
        // Four relations in order DEPT, DEMO, SALES and DEPTX, so their found indices are 0 to 3.
        for (const char *n : {"DEPT", "DEMO", "SALES", "DEPTX"})
            table(relation(n), {0, 100, 50, 50});
        // Each name is listed with a 1 in the table list read back below. The path is set before
        // the read.
        FILE *f = fopen((dir + "/DB.ME").c_str(), "w");
        fputs("DEPT 1\nDEMO 1\nSALES 1\nDEPTX 1\n", f);
        fclose(f);
        wsobj_ws_set_table_list_file((dir + "/DB.ME").c_str());
        wsobj_ws_read_table_list(0);
        // The type-ahead buffer and last match are cleared so each test starts empty.
        wsmain_ws_reset_search();
    }
    void TearDown() override
    {
        std::filesystem::remove_all(dir);
        Framework::TearDown();
    }
    // type sends text with no keysym and key sends a keysym with no text, which splits the two
    // paths of the search.
    void type(const char *text) { wsmain_ws_search_table_op(NoSymbol, text, static_cast<int>(strlen(text))); }
    void key(KeySym k) { wsmain_ws_search_table_op(k, "", 0); }
};

TEST_F(TypeAhead, ReturnFindsTheNextMatchingShownTable)
{
    type("d");
    type("e");
    EXPECT_STREQ(wsmain_ws_search_buffer(), "de");
    // Lowercase "de" matches DEPT at index 0, so matching ignores case. Return then empties the
    // buffer.
    key(XK_Return);
    EXPECT_EQ(wsmain_ws_last_found(), 0);
    EXPECT_STREQ(wsmain_ws_search_buffer(), "");
    // An empty Return repeats the search after the one found last.
    key(XK_Return);
    EXPECT_EQ(wsmain_ws_last_found(), 1);
    key(XK_Return);
    // SALES (2) does not match and is skipped. After DEPTX (3) the search wraps back to DEPT (0)
    // with no bell.
    EXPECT_EQ(wsmain_ws_last_found(), 3);
    key(XK_Return);
    EXPECT_EQ(wsmain_ws_last_found(), 0);
    EXPECT_EQ(bells, 0);
    // No table starts with "Q", so Return rings once.
    type("Q");
    key(XK_Return);
    EXPECT_EQ(bells, 1);
}

TEST_F(TypeAhead, TheBufferHoldsEightBytes)
{
    // Eight bytes fit. A ninth rings and is dropped, leaving the buffer as it was.
    type("ABCDEFGH");
    EXPECT_EQ(bells, 0);
    type("I");
    EXPECT_EQ(bells, 1);
    EXPECT_STREQ(wsmain_ws_search_buffer(), "ABCDEFGH");
    key(XK_BackSpace);
    EXPECT_STREQ(wsmain_ws_search_buffer(), "ABCDEFG");
    // Seven more backspaces empty the buffer silently. A backspace on an empty buffer rings.
    for (int i = 0; i < 7; i++)
        key(XK_BackSpace);
    EXPECT_EQ(bells, 1);
    key(XK_BackSpace);
    EXPECT_EQ(bells, 2);
    key(XK_Return);  // nothing typed, nothing searched before
    EXPECT_EQ(bells, 3);
}

TEST_F(TypeAhead, MultibyteCharactersAreWholeOrNotAtAll)
{
    // The locale is saved by value before changing it, since the string setlocale returns may be
    // overwritten by the next call.
    const char *saved = setlocale(LC_CTYPE, nullptr);
    std::string keep = saved ? saved : "C";
    if (!setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no UTF-8 locale";
    // One backspace removes both bytes of the two-byte character, never just its last byte.
    type("AB\xc3\xa9");  // A B e-acute
    key(XK_BackSpace);
    EXPECT_STREQ(wsmain_ws_search_buffer(), "AB");
    type("CDEFG");  // 7 bytes
    // Seven bytes plus a two-byte character would be nine, so the whole character is refused with
    // one bell and nothing partial is stored.
    type("\xc3\xa9");  // 2 more do not fit
    EXPECT_EQ(bells, 1);
    EXPECT_STREQ(wsmain_ws_search_buffer(), "ABCDEFG");
    // The saved locale is put back; the skip path returns before this with the locale unchanged.
    setlocale(LC_CTYPE, keep.c_str());
}

// ---- canvas size -------------------------------------------------------------------------------------

TEST_F(Framework, TheCanvasOnlyGrowsAndClipsOnceAt32767)
{
    int w, h;
    wsmain_ws_get_drawing_area_size(&w, &h);
    const int h0 = h;
    testing::internal::CaptureStderr();
    // The width is clipped to 32767 and the warning is printed only once across the two calls. A
    // height of 0 leaves the height alone.
    wsmain_ws_resize_drawing_area(40000, 0);
    wsmain_ws_resize_drawing_area(40000, 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Warning! WsMgr. Workspace clipped at width of 32767 pixels.\n");
    wsmain_ws_get_drawing_area_size(&w, &h);
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, h0);
    // Width 100 is below 32767 and is ignored, while the height grows by 10. Each side only grows,
    // independently of the other.
    wsmain_ws_resize_drawing_area(100, h0 + 10);
    wsmain_ws_get_drawing_area_size(&w, &h);
    EXPECT_EQ(w, 32767);
    EXPECT_EQ(h, h0 + 10);
    wsmain_ws_resize_drawing_area(1, 1);  // smaller: nothing
    wsmain_ws_get_drawing_area_size(&w, &h);
    EXPECT_EQ(h, h0 + 10);
}


// ---- the object manager ------------------------------------------------------------------------------

// A fake dialog: records the calls; getval writes `next_text` into the
// value.
struct FakeDialog {
    std::string calls;
    // -1 until a popup records the title mode it was given.
    int title_mode = -1;
    // What popup returns. -1 makes the dialog fail to show.
    int popup_answer = 0;
    // The text getval writes into the next value read from the dialog.
    std::string next_text = "A+1";
    // Every object handed to the dialog's reference hook, duplicates included.
    std::vector<void *> references;
} fd;

int fd_popup(DialogRecord *, int, int, int position, int title)
{
    fd.calls += "popup ";
    // Every popup in these tests is asked for position 2.
    EXPECT_EQ(position, 2);
    fd.title_mode = title;
    return fd.popup_answer;
}
int fd_popdown(DialogRecord *) { fd.calls += "popdown "; return 0; }
int fd_setval(DialogRecord *, void *) { fd.calls += "setval "; return 0; }
int fd_getval(DialogRecord *, void *value)
{
    fd.calls += "getval ";
    // Variable values and null values are left as they are. Other values get next_text after their
    // leading kind int, the same layout set_text uses.
    if (value && *static_cast<int *>(value) != OB_VARIABLE)
        safe_strcpy(static_cast<char *>(value) + sizeof(int), fd.next_text.c_str(), 200);
    return 0;
}
int fd_reference(DialogRecord *, void *object)
{
    fd.references.push_back(object);
    return 0;
}

// Permit, delete and dismiss answers of a fake class.
int permit_answer = 0;
// Permit answers: 0 opens the dialog with title 1, 1 opens it with title 3 and Apply leaves the
// object unchanged, 2 keeps it shut. A delete answer of 1 agrees to delete and 0 refuses.
int delete_answer = 1;
std::string class_calls;
void fake_permit(QueryObject *, int op, int *result)
{
    // A nonzero op is an edit and zero a create, so the log shows which path asked.
    class_calls += op ? "permit-edit " : "permit-create ";
    *result = permit_answer;
}
void fake_delete(QueryObject *, void *, int *result)
{
    class_calls += "delete ";
    *result = delete_answer;
}
void fake_edit(QueryObject *o, void *value)
{
    // A null value means the dialog was dismissed. Only a real value is passed on to the standard
    // edit.
    class_calls += value ? "edit " : "edit-dismissed ";
    if (value)
        obmain_std_edit(o, value);
}
void fake_create(QueryObject **result, void *value, int x, int y, QueryObject *drop)
{
    // The standard create runs even for a dismissal, so its behaviour on a null value is still
    // exercised.
    class_calls += value ? "create " : "create-dismissed ";
    obmain_std_create(result, value, x, y, drop);
}

class Manager : public Framework {
protected:
    DialogRecord *rec = nullptr;
    void SetUp() override
    {
        Framework::SetUp();
        // The dialog table is cleared and the manager is started before the expression record is
        // filled in. The fakes here then replace whatever those calls put there.
        dlmain_clear_dialogs();
        wsmgr_workspace_manager_init(nullptr);
        fd = FakeDialog{};
        permit_answer = 0;
        delete_answer = 1;
        class_calls.clear();
        rec = &dlmain_dialogs[DL_EXPRESSION];
        rec->object_class = OB_EXPRESSION;
        rec->popup = fd_popup;
        rec->popdown = fd_popdown;
        rec->setval = fd_setval;
        rec->getval = fd_getval;
        rec->reference = fd_reference;
        // By default, columns and variables may be picked as references.
        rec->reference_mask = 1u << OB_COLUMN | 1u << OB_VARIABLE;
        ObClass &c = obmain_object_class[OB_EXPRESSION];
        // Class slots are replaced for this fixture only. Permit, delete, edit and create then log
        // into class_calls and follow the answers above.
        c.permit = fake_permit;
        c.del = fake_delete;
        c.edit = fake_edit;
        c.create = fake_create;
        c.validate = obmain_std_validate_object;
    }
    int apply()
    {
        int done = 0;
        // Calls the apply slot the record already holds; it is not set here. Returns the done flag
        // it writes.
        rec->apply(rec, &done);
        return done;
    }
    int count(QueryObject *list)
    {
        int n = 0;
        for (; list; list = list->next)
            n++;
        return n;
    }
};

TEST_F(Manager, PermitDecidesWhetherAndHowTheDialogOpens)
{
    QueryObject *e = linked(OB_EXPRESSION, {10, 10, 20, 10}, "OLD");
    struct Case {
        int permit;
        bool opens;
        int title;
    };
    for (const Case c : {Case{0, true, 1}, Case{1, true, 3}, Case{2, false, -1}}) {
        SCOPED_TRACE(c.permit);
        fd = FakeDialog{};
        permit_answer = c.permit;
        const ObPoint p{5, 5};
        // Editing at (5,5) asks permit first. Its answer decides whether dialog 8 becomes current,
        // the title mode, and interaction 1.
        wsmgr_ws_perform_edit(e, &p);
        EXPECT_EQ(fd.title_mode, c.title);
        EXPECT_EQ(wsmgr_ws_enquire_current_dialog_id(), c.opens ? 8 : -1);
        EXPECT_EQ(wsevent_ws_interaction(), c.opens ? 1 : 0);
        if (!c.opens)
            continue;
        // A refused Apply is a Reset: the object keeps its text.
        fd.next_text = "NEW";
        // Apply reports done either way. With permit 1 the text stays OLD; otherwise getval's NEW
        // is stored.
        EXPECT_EQ(apply(), 1);
        EXPECT_STREQ(static_cast<ObExpressionData *>(e->kind_data)->text, c.permit == 1 ? "OLD" : "NEW");
        int done = 0;
        // Dismissal puts interaction back to 0 and leaves no current dialog.
        rec->dismiss(rec, &done);
        EXPECT_EQ(wsevent_ws_interaction(), 0);
        EXPECT_EQ(wsmgr_ws_enquire_current_dialog_id(), -1);
        // The text goes back to OLD so the next case starts from the same value.
        safe_strcpy(static_cast<ObExpressionData *>(e->kind_data)->text, "OLD", 10);
    }
    // Create has title mode 2.
    fd = FakeDialog{};
    permit_answer = 0;
    const ObPoint p{5, 5};
    // Creating through dialog 8 uses title mode 2.
    wsmgr_ws_perform_create(8, &p, nullptr);
    EXPECT_EQ(fd.title_mode, 2);
}

TEST_F(Manager, ApplyTwiceInACreateDialogMakesTwoObjects)
{
    const ObPoint p{40, 50};
    // Create at (40,50). The first apply makes an object whose select box starts at x 40 and which
    // is selected at once.
    wsmgr_ws_perform_create(8, &p, nullptr);
    EXPECT_EQ(apply(), 1);
    QueryObject *first = wsmgr_ws_enquire_current_object();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->select.x, 40);
    EXPECT_TRUE(first->selected);  // selected on create
    EXPECT_TRUE(wsdict_ws_is_selected(first));
    // A second apply in the same dialog makes another object and moves the current one to it.
    EXPECT_EQ(apply(), 1);
    EXPECT_NE(wsmgr_ws_enquire_current_object(), first);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 2);
    // An empty text makes nothing but the dialog stays.
    fd.next_text = "";
    // An empty text makes no object, yet apply still reports done and the dialog stays open.
    EXPECT_EQ(apply(), 1);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 2);
}

TEST_F(Manager, ReferencesAreKeptOnceAndRecordedOnApply)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 100, 100});
    QueryObject *a = column(r, "A", {0, 20, 50, 10});
    QueryObject *b = column(r, "B", {0, 30, 50, 10});
    const ObPoint p{200, 200};
    wsmgr_ws_perform_create(8, &p, nullptr);
    // Picking a twice and then b: the dialog hears all three picks, but the manager keeps a and b
    // once each, in pick order. Index 2 is past the end and answers null.
    wsmgr_ws_perform_reference(a);
    wsmgr_ws_perform_reference(a);
    wsmgr_ws_perform_reference(b);
    EXPECT_EQ(fd.references.size(), 3u);  // the dialog hears each pick
    EXPECT_EQ(wsmgr_ws_reference_count(), 2);
    EXPECT_EQ(wsmgr_ws_enquire_reference(0), a);
    EXPECT_EQ(wsmgr_ws_enquire_last_reference(), b);
    EXPECT_EQ(wsmgr_ws_enquire_reference(2), nullptr);
    EXPECT_FALSE(a->selected);  // the flash puts the state back
    // Apply records one reference from the new expression to each kept object, two in all.
    EXPECT_EQ(apply(), 1);
    QueryObject *e = wsmgr_ws_enquire_current_object();
    int refs = 0;
    for (ObReference *x = wsdict_dictionary->references; x; x = x->next)
        if (x->referring == e)
            refs++;
    EXPECT_EQ(refs, 2);
}

TEST_F(Manager, ClicksInReferenceModeFollowTheMask)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 100, 100});
    QueryObject *a = column(r, "A", {0, 20, 50, 10});
    const ObPoint p{200, 200};
    struct Case {
        uint32_t mask;
        bool selected;
        bool picked;
    };
    const Case cases[] = {
        {1u << OB_COLUMN, false, true},
        {1u << OB_VARIABLE, false, false},                  // kind not in the mask
        {1u << OB_COLUMN | 0x80000000u, false, false},      // must be selected
        {1u << OB_COLUMN | 0x80000000u, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mask << " selected " << c.selected);
        rec->reference_mask = c.mask;
        // Outside reference mode a click toggles selection, so one click brings a to the state the
        // case needs before the dialog opens.
        if (c.selected != (a->selected != 0)) {
            ASSERT_EQ(wsevent_ws_single_click(5, 25), 1);
        }
        wsmgr_ws_perform_create(8, &p, nullptr);
        // Inside a create dialog the same click is a pick. It answers 1 and adds a reference only
        // when the mask allows a.
        EXPECT_EQ(wsevent_ws_single_click(5, 25), c.picked ? 1 : 0);
        EXPECT_EQ(wsmgr_ws_reference_count(), c.picked ? 1 : 0);
        int done = 0;
        rec->dismiss(rec, &done);
    }
}

TEST_F(Manager, TheDropObjectBecomesTheFirstReference)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 100, 100});
    QueryObject *a = column(r, "A", {0, 20, 50, 10});
    const ObPoint p{5, 25};
    rec->reference_mask = 1u << OB_COLUMN;
    // Creating with a as drop object adds no reference until the drop-target bit is in the mask.
    // With the bit, a becomes reference 0.
    wsmgr_ws_perform_create(8, &p, a);
    EXPECT_EQ(wsmgr_ws_reference_count(), 0);  // without the drop-target bit
    int done = 0;
    rec->dismiss(rec, &done);
    rec->reference_mask = 1u << OB_COLUMN | DL_REF_PICK_DROP_TARGET;
    wsmgr_ws_perform_create(8, &p, a);
    EXPECT_EQ(wsmgr_ws_enquire_reference(0), a);
    rec->dismiss(rec, &done);
    // A look-only dialog picks nothing.
    permit_answer = 1;
    // With permit 1 the dialog only shows, and even the drop target is not picked.
    wsmgr_ws_perform_create(8, &p, a);
    EXPECT_EQ(wsmgr_ws_reference_count(), 0);
    rec->dismiss(rec, &done);
}

TEST_F(Manager, PastFiftyReferencesOnlyTheNewestFiftyCount)
{
    const ObPoint p{0, 0};
    wsmgr_ws_perform_create(8, &p, nullptr);
    std::vector<QueryObject *> vars;
    // Variable names V0 to V54 let the lookup by name below find or miss a variable.
    for (int i = 0; i < 55; i++) {
        QueryObject *v = linked(OB_VARIABLE, {0, 0, 0, 0});
        snprintf(static_cast<ObVariableData *>(v->kind_data)->name, 16, "V%d", i);
        vars.push_back(v);
    }
    testing::internal::CaptureStderr();
    for (QueryObject *v : vars)
        wsmgr_ws_perform_reference(v);
    std::string err = testing::internal::GetCapturedStderr();
    size_t warnings = 0;
    for (size_t at = 0; (at = err.find("Too many pending references", at)) != std::string::npos; at++)
        warnings++;
    // Each pick past fifty warns once. That makes five warnings, and the count still says 55.
    EXPECT_EQ(warnings, 5u);
    EXPECT_EQ(wsmgr_ws_reference_count(), 55);
    // The oldest five are dropped, so slot 0 holds vars[5] and slot 49 vars[54]. V0 is no longer
    // found by name.
    EXPECT_EQ(wsmgr_ws_enquire_reference(0), vars[5]);
    EXPECT_EQ(wsmgr_ws_enquire_reference(49), vars[54]);
    EXPECT_EQ(wsmgr_ws_enquire_reference(50), nullptr);
    EXPECT_EQ(wsmgr_ws_enquire_last_reference(), vars[54]);
    EXPECT_EQ(wsmgr_ws_enquire_var_reference("V54"), vars[54]);
    EXPECT_EQ(wsmgr_ws_enquire_var_reference("V0"), nullptr);
    // Apply records references to the fifty kept objects only.
    EXPECT_EQ(apply(), 1);
    QueryObject *e = wsmgr_ws_enquire_current_object();
    int refs = 0;
    for (ObReference *x = wsdict_dictionary->references; x; x = x->next)
        refs += x->referring == e;
    EXPECT_EQ(refs, 50);
}

TEST_F(Manager, DeleteAndDismiss)
{
    // Columns ask to hear of dismissals; use the expression slot with the
    // flag set.
    obmain_object_class[OB_EXPRESSION].dismiss_notify = 1;
    // Dismissing an edit dialog of a class that wants dismissals calls edit with no value after
    // the permit.
    QueryObject *e = linked(OB_EXPRESSION, {10, 10, 20, 10});
    const ObPoint p{5, 5};
    wsmgr_ws_perform_edit(e, &p);
    int done = 0;
    rec->dismiss(rec, &done);
    EXPECT_EQ(class_calls, "permit-edit edit-dismissed ");

    // A refused delete keeps the object and shows the value again.
    class_calls.clear();
    // A refused delete reports done and keeps the object. The dialog reads its value and then
    // shows it again, getval before setval.
    delete_answer = 0;
    wsmgr_ws_perform_edit(e, &p);
    fd.calls.clear();
    rec->del(rec, &done);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 1);
    EXPECT_EQ(fd.calls, "getval setval ");
    // An agreed delete removes it, and the dismissal does not hand it on.
    class_calls.clear();
    delete_answer = 1;
    // An agreed delete unlinks the object and leaves nothing current. The following dismissal
    // calls no edit, so the log holds only the delete.
    rec->del(rec, &done);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 0);
    EXPECT_EQ(wsmgr_ws_enquire_current_object(), nullptr);
    rec->dismiss(rec, &done);
    EXPECT_EQ(class_calls, "delete ");

    // A create dialog's dismissal tells the class with no value.
    class_calls.clear();
    // Dismissing a create dialog calls create with no value.
    wsmgr_ws_perform_create(8, &p, nullptr);
    rec->dismiss(rec, &done);
    EXPECT_EQ(class_calls, "permit-create create-dismissed ");
}

TEST_F(Manager, NotifiesWithoutADialogOnlyWarn)
{
    int done = 0;
    testing::internal::CaptureStderr();
    // With no dialog open, each of the four notifies prints its own warning, leaves done at 0 and
    // touches no dialog slot.
    wsmgr_apply_notify(rec, &done);
    wsmgr_reset_notify(rec, &done);
    wsmgr_delete_notify(rec, &done);
    wsmgr_dismiss_notify(rec, &done);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Warning! WsManager. ApplyNotify but no dialog\n"
              "Warning! WsManager. ResetNotify but no dialog\n"
              "Warning! WsManager. DeleteNotify but no dialog\n"
              "Warning! WsManager. DismissNotify but no dialog\n");
    EXPECT_EQ(done, 0);
    EXPECT_EQ(fd.calls, "");
}

TEST_F(Manager, ADialogThatCannotShowLeavesNothingCurrent)
{
    // A popup answering -1 rings once and leaves no dialog current and interaction at 0.
    fd.popup_answer = -1;
    const ObPoint p{5, 5};
    wsmgr_ws_perform_create(8, &p, nullptr);
    EXPECT_EQ(wsmgr_ws_enquire_current_dialog_id(), -1);
    EXPECT_EQ(wsevent_ws_interaction(), 0);
    EXPECT_EQ(bells, 1);
    // A kind whose dialog start-up did not make (the standard record) is a
    // fault of the program: it says which dialog and ends.
    dlmain_clear_dialogs();
    // After the dialogs are cleared and the manager restarted, record 9 has none of the fakes.
    // Creating through it prints the panic line and the process ends, which EXPECT_DEATH checks in
    // a child.
    wsmgr_workspace_manager_init(nullptr);
    EXPECT_DEATH(wsmgr_ws_perform_create(9, &p, nullptr), "Panic! WsManager\\. Dialog 9 is missing\\.");
}

TEST_F(Manager, ToolDropsEditCreateOrDoNothing)
{
    DictRelation *r = relation("DEPT");
    table(r, {0, 0, 100, 100});
    QueryObject *a = column(r, "A", {0, 20, 50, 10});
    wsdict_dictionary->user_object = make_object(OB_USER, {0, 0, 32767, 32767});
    // The expression tool on a column: a create with the column as drop object.
    rec->reference_mask = 1u << OB_COLUMN | DL_REF_PICK_DROP_TARGET;
    // Dropping tool 8 on the column at (5,25) opens a create with the column as drop object. With
    // the drop-target bit the column becomes the first, and so the last, reference.
    EXPECT_EQ(wsevent_ws_tool_drop(8, 5, 25, nullptr), 1);
    EXPECT_EQ(wsmgr_ws_enquire_last_reference(), a);
    int done = 0;
    rec->dismiss(rec, &done);
    // On empty canvas: the user object is the drop object.
    EXPECT_EQ(wsevent_ws_tool_drop(8, 500, 500, nullptr), 1);
    EXPECT_EQ(wsmgr_ws_enquire_current_dialog_id(), 8);
    rec->dismiss(rec, &done);
    // The index tool on a table edits the table's index object.
    DialogRecord &idx = dlmain_dialogs[DL_INDEX];
    // The index dialog gets only popup, setval and popdown. The edit path below uses no others.
    idx.popup = fd_popup;
    idx.setval = fd_setval;
    idx.popdown = fd_popdown;
    r->index_object = make_object(OB_INDEX, {0, 0, 0, 0});
    // Tool 17 dropped on a column inside the table opens an edit of that relation's index object.
    EXPECT_EQ(wsevent_ws_tool_drop(17, 5, 25, nullptr), 1);
    EXPECT_EQ(wsmgr_ws_enquire_current_object(), r->index_object);
    idx.dismiss(&idx, &done);
    // Outside mode 0 a drop does nothing.
    wsevent_ws_set_interaction(1);
    // In interaction 1 a drop answers 0 and opens nothing.
    EXPECT_EQ(wsevent_ws_tool_drop(8, 5, 25, nullptr), 0);
    wsevent_ws_set_interaction(0);
}

TEST_F(Manager, TheTrashDeletesUnlessTheClassRefuses)
{
    QueryObject *e = linked(OB_EXPRESSION, {10, 10, 20, 10});
    delete_answer = 0;
    // The trash asks the class's delete. A refusal keeps the object and agreement unlinks it.
    wsevent_ws_trash_drop(e);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 1);
    delete_answer = 1;
    wsevent_ws_trash_drop(e);
    EXPECT_EQ(count(wsdict_dictionary->expressions), 0);
}

// ---- layout ---------------------------------------------------------------------------------------------

TEST_F(Framework, ShiftMovesWhatLiesBelowButTheTableItself)
{
    DictRelation *d = relation("DEPT");
    QueryObject *t = table(d, {0, 100, 100, 50});
    QueryObject *c = column(d, "A", {0, 110, 50, 10});
    DictRelation *s = relation("SALES");
    QueryObject *t2 = table(s, {0, 200, 100, 50});
    QueryObject *c2 = column(s, "B", {0, 210, 50, 10});
    QueryObject *above = linked(OB_EXPRESSION, {300, 10, 20, 10});
    QueryObject *below = linked(OB_EXPRESSION, {300, 300, 20, 10});
    QueryObject *join = linked(OB_JOIN, {300, 150, 20, 10});
    const ObPoint top{0, 100};
    // Shifting from y 100 by 70 with t passed as the table to leave: t and its column stay.
    // Objects at or below 100 move, so t2 goes 200 to 270 and the join 150 to 220, while the
    // expression at y 10 stays.
    wsobj_ws_shift_down(&top, 70, t);
    EXPECT_EQ(t->outer.y, 100);
    EXPECT_EQ(c->outer.y, 110);
    EXPECT_EQ(t2->outer.y, 270);
    EXPECT_EQ(c2->outer.y, 280);
    EXPECT_EQ(above->outer.y, 10);
    EXPECT_EQ(below->outer.y, 370);
    EXPECT_EQ(join->outer.y, 220);
    // A negative amount moves the same objects back up by the same 70.
    wsobj_ws_shift_down(&top, -70, t);
    EXPECT_EQ(t2->outer.y, 200);
    EXPECT_EQ(join->outer.y, 150);
}

TEST_F(Framework, RemovingSystemTablesMovesTheOthersUpByTheirHeights)
{
    DictRelation *s1 = relation("%RELATNS");
    table(s1, {0, 0, 100, 40});
    DictRelation *s2 = relation("%ITEMS");
    table(s2, {0, 100, 100, 30});
    DictRelation *d = relation("DEPT");
    QueryObject *t = table(d, {0, 190, 100, 50});
    QueryObject *c = column(d, "A", {0, 200, 50, 10});
    // Both relations whose names begin with "%" lose their table objects. Each removed table moves
    // the rest up by its height plus the 60 gap: 190-(40+60)-(30+60)=0 for DEPT and 10 for its
    // column.
    wsobj_ws_destroy_system_table_objects();
    EXPECT_EQ(s1->table_object, nullptr);
    EXPECT_EQ(s2->table_object, nullptr);
    EXPECT_EQ(t->outer.y, 190 - (40 + 60) - (30 + 60));
    EXPECT_EQ(c->outer.y, 200 - (40 + 60) - (30 + 60));
}

TEST_F(Framework, CanvasFitAndCollect)
{
    DictRelation *d = relation("DEPT");
    table(d, {10, 20, 200, 300});
    DictRelation *s = relation("SALES");
    table(s, {400, 10, 150, 50});
    int w0, h0;
    wsmain_ws_get_drawing_area_size(&w0, &h0);
    // The canvas fits the furthest table edges plus the margins: right 400+150=550 plus 100, and
    // bottom 20+300=320 plus 60. It never shrinks below its earlier size.
    wsobj_ws_resize_drawing_area_for_database();
    int w, h;
    wsmain_ws_get_drawing_area_size(&w, &h);
    EXPECT_EQ(w, std::max(w0, 550 + 100));
    EXPECT_EQ(h, std::max(h0, 320 + 60));

    QueryObject *a = linked(OB_EXPRESSION, {600, 600, 20, 10});
    QueryObject *b = linked(OB_SORT, {700, 700, 30, 16});
    // b is selected after a, so it is the newest selection.
    wsdict_ws_select_object(a);
    wsdict_ws_select_object(b);
    // Outside the canvas: nothing moves.
    testing::internal::CaptureStderr();
    // A point past the canvas width is outside the canvas. Collecting there warns and leaves every
    // object in place.
    wsobj_ws_collect_objects(w + 10, 5);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Warning! WsMgr. Some objects could not be moved - no space\n");
    EXPECT_EQ(a->outer.x, 600);
    // Newest selection first, one below the other 5 pixels apart.
    wsobj_ws_collect_objects(5, 5);
    // Collecting at (5,5) places the newest selection b first, at (5,5), and stacks a below it at
    // 5+16+5=26, using b's height of 16.
    EXPECT_EQ(b->outer.x, 5);
    EXPECT_EQ(b->outer.y, 5);
    EXPECT_EQ(a->outer.y, 5 + 16 + 5);
}

TEST_F(Framework, NewQueryDeletesSelectedObjectsAndDeselectsTheRefusers)
{
    QueryObject *a = linked(OB_EXPRESSION, {10, 10, 20, 10});
    QueryObject *v = linked(OB_VARIABLE, {10, 50, 20, 10});
    DictRelation *d = relation("DEPT");
    table(d, {0, 100, 100, 50});
    QueryObject *c = column(d, "A", {0, 110, 50, 10});
    for (QueryObject *o : {a, v, c}) {
        wsdict_ws_select_object(o);
        // Both the dictionary's selected list and each object's flag are set, since the checks
        // below read both.
        o->selected = 1;
    }
    // An expression whose delete refuses.
    QueryObject *stubborn = linked(OB_EXPRESSION, {10, 30, 20, 10});
    wsdict_ws_select_object(stubborn);
    // A capture-less lambda converts to the slot's function pointer. It refuses to delete exactly
    // the expression whose text is "KEEP".
    obmain_object_class[OB_EXPRESSION].del = [](QueryObject *o, void *, int *r) {
        *r = strcmp(static_cast<ObExpressionData *>(o->kind_data)->text, "KEEP") != 0;
    };
    set_text(stubborn, "KEEP");
    testing::internal::CaptureStderr();
    // New query deletes the selected objects. The refuser stays with a warning, variables are only
    // deselected, and the column stays attached to its dictionary column. The selected list ends
    // up empty.
    wsobj_ws_new_query();
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Warning! WsMgr. Object refused Destroy for NewQuery\n"), std::string::npos);
    EXPECT_EQ(wsdict_dictionary->selected, nullptr);
    int exprs = 0;
    for (QueryObject *o = wsdict_dictionary->expressions; o; o = o->next)
        exprs++;
    EXPECT_EQ(exprs, 1);  // the refuser stays
    EXPECT_EQ(wsdict_dictionary->variables, v);  // variables are only deselected
    EXPECT_FALSE(v->selected);
    EXPECT_FALSE(c->selected);
    EXPECT_EQ(d->columns->object, c);
}

// A join left on the canvas (not selected) keeps its two tables nominated
// through New: no line on standard error, the counts those of the join's
// columns, and deleting the join afterwards gives them back to nothing.
TEST_F(Framework, NewQueryKeepsTheNominationsOfTheObjectsThatStay)
{
    // The two relations stand for the join's two sides, and their names are the nominations
    // checked below.
    DictRelation *dept = relation("DEPT"), *staff = relation("STAFF");
    table(dept, {0, 100, 100, 50});
    table(staff, {200, 100, 100, 50});
    QueryObject *deptno = column(dept, "DEPTNO", {0, 110, 50, 10});
    QueryObject *staffno = column(staff, "DEPTNO", {200, 110, 50, 10});
    QueryObject *ename = column(staff, "ENAME", {200, 120, 50, 10});
    QueryObject *join = make_object(OB_JOIN, {50, 130, 150, 10});
    wsdict_ws_link_object(join);
    // Each column is checked against the nominations before the join refers to it, as the
    // workspace does before referencing.
    for (QueryObject *c : {staffno, deptno}) {
        ASSERT_TRUE(wsdict_ws_check_nominations(c));
        wsdict_ws_reference_object(join, c);
    }
    // A column of each side selected for the run, as the user does.
    ASSERT_TRUE(wsdict_ws_check_nominations(ename));
    wsdict_ws_select_object(ename);
    ename->selected = 1;
    // Two join columns plus the selected ename make three nominated uses across the two sides.
    EXPECT_EQ(wsdict_nomination.first_count + wsdict_nomination.second_count, 3);

    testing::internal::CaptureStderr();
    // New query drops only the selected ename. Each side keeps the one use the join holds, and
    // nothing is printed.
    wsobj_ws_new_query();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(wsdict_dictionary->selected, nullptr);
    const std::set<std::string> tables{wsdict_nomination.first, wsdict_nomination.second};
    EXPECT_EQ(tables, (std::set<std::string>{"DEPT", "STAFF"}));
    EXPECT_EQ(wsdict_nomination.first_count, 1);
    EXPECT_EQ(wsdict_nomination.second_count, 1);

    testing::internal::CaptureStderr();
    // Releasing the join gives back the last use of each side. Both counts reach 0 with no line on
    // standard error.
    wsdict_ws_unreference_object(join);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a release of a table not nominated";
    EXPECT_EQ(wsdict_nomination.first_count, 0);
    EXPECT_EQ(wsdict_nomination.second_count, 0);
}

}  // namespace
