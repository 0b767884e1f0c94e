// The data-point marker machine over the graph model's real markers, on the
// recording driver: one run of (action) to (state word, markers on the
// "screen", bells, dialog and menu calls), where the screen is what the
// exclusive-or marker drawings leave since the graph was last drawn.

#include "gographkit.h"

#include "dygrph.h"
#include "dymain.h"
#include "dymark.h"
#include "gomarker.h"
#include "grkind.h"

#include "dlmess.h"

#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using gokit::col;
using gokit::num;

struct Calls {
    int bells = 0, shows = 0, menu_resets = 0, value_resets = 0, updates = 0, flushes = 0;
};
Calls calls;

// The read-outs handed on since the last clear: (marker, slot) to texts.
struct Readout {
    std::string x, y;
};
std::map<std::pair<int, int>, Readout> readouts;

// The run mode the display window was started in (the program's resources,
// read by the marker machine).
void set_run_mode(int mode) { const_cast<DyResources &>(dymain_resources()).run_mode = mode; }

// One marker drawing: its lines' points, rounded.
using Shape = std::vector<long>;

class Markers : public ::testing::Test {
protected:
    void SetUp() override
    {
        dsmgr_ds_init(nullptr, nullptr);
        dlmess_reset_error_suppression();
        ASSERT_TRUE(gokit::start_graphics());
        GoDisplayHooks h{};
        h.show_error = gokit::record_box;
        h.get_selstate = [] {
            uint64_t w = 0;
            dymark_dy_get_selstate(&w);
            return static_cast<int>(w);
        };
        h.value_readout = dy_value_readout;
        h.flush_value_readout = dy_flush_value_readout;
        go_set_display_hooks(&h);
        gokit::boxes().clear();
        gokinds_go_initialise_objects(nullptr);
        gomain_go_set_run_mode(0);
        gomain_go_set_wid(0);
        dymark_hooks = DyMarkerHooks{};
        dymark_hooks.bell = [] { calls.bells++; };
        dymark_hooks.show_values = [] { calls.shows++; };
        dymark_hooks.reset_menu = [] { calls.menu_resets++; };
        dymark_hooks.reset_values = [](int) { calls.value_resets++; };
        dymark_hooks.update_values = [](int marker, int slot, const char *x, const char *y, const char *) {
            calls.updates++;
            readouts[{marker, slot}] = {x ? x : "", y ? y : ""};
        };
        dymark_hooks.set_values = [] { calls.flushes++; };
        calls = Calls{};
        readouts.clear();
        dygrph_dy_resize(600, 450);
    }
    void TearDown() override
    {
        set_run_mode(0);
        dygrph_dy_clear_graph(0, 0);
        dymark_reset();
        dymark_hooks = DyMarkerHooks{};
        gokit::stop_graphics();
        go_set_display_hooks(nullptr);
        dsmgr_ds_init(nullptr, nullptr);
    }

    // A graph of `kind` placed at `rect`, drawn with the dataset.
    GoGraph *graph(const int rect[4], int dataset, int kind = 0)
    {
        GoGraph *g = dygrph_dy_new_graph(0, 0, 0, rect);
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        g->format->graphtype = kind;
        EXPECT_EQ(dygrph_dy_take_format_kind(g), 1);
        if (dataset >= 0) {
            // It arrives as the current dataset; the later ones stay.
            const int latest = dsmgr_archive.current;
            dsmgr_archive.current = dataset;
            dygrph_dy_new_data(1);
            dsmgr_archive.current = latest;
        }
        return g;
    }

public:
    // The marker drawings left on the screen: each drawing since the
    // screen was last cleared, taken away again by its second drawing.
    size_t seen = 0;
    std::multiset<Shape> screen;
    void look()
    {
        const std::vector<grec::Call> &all = grec::calls();
        for (; seen < all.size(); seen++) {
            const grec::Call &c = all[seen];
            if (c.slot == GEP_CLEAR_AREA || c.slot == GEP_CLEAR_CANVAS || c.slot == GEP_CLEAR_DEVICE) {
                screen.clear();
                continue;
            }
            if (c.slot != GEP_DRAW_LINES || c.line.function != GFN_XOR || c.points.empty())
                continue;
            Shape s;
            for (double v : c.points[0].values)
                s.push_back(std::lround(v * 100));
            if (auto it = screen.find(s); it != screen.end())
                screen.erase(it);
            else
                screen.insert(s);
        }
    }
    // The window cleared, as a graph drawn afresh clears it.
    void fresh()
    {
        look();
        screen.clear();
    }
    // Where the markers stand now, as a drawing of them shows (drawn and
    // taken away again, unseen by the screen).
    std::multiset<Shape> where()
    {
        look();
        const Calls kept = calls;
        const size_t from = grec::calls().size();
        gomarker_go_display_markers();
        const size_t to = grec::calls().size();
        gomarker_go_undraw_markers();
        std::multiset<Shape> out;
        for (size_t i = from; i < to; i++) {
            const grec::Call &c = grec::calls()[i];
            if (c.slot != GEP_DRAW_LINES || c.line.function != GFN_XOR || c.points.empty())
                continue;
            Shape s;
            for (double v : c.points[0].values)
                s.push_back(std::lround(v * 100));
            out.insert(s);
        }
        seen = grec::calls().size();
        calls = kept;
        return out;
    }
};

int rows(int n, double scale)
{
    std::vector<std::vector<gokit::Cell>> r;
    for (int i = 1; i <= n; i++)
        r.push_back({num(i * scale), num(i)});  // y, x in the order yxz
    return gokit::load({col(DOZ_T_REAL), col(DOZ_T_REAL)}, r, 1);
}

double x_of(int marker, int slot = 0)
{
    const GoMarker *m = gomarker_go_marker(marker, slot);
    return m && m->shown && m->dataset >= 0 ? *m->x : NAN;
}

uint64_t state()
{
    uint64_t w = 0;
    dymark_dy_get_selstate(&w);
    return w;
}

struct Step {
    const char *what;
    std::function<int()> act;
    int result;        // -1: not checked
    uint64_t state;
    double x1, x2;     // the markers' x on the first dataset; NAN: not shown
    Calls delta;       // bells, shows, menu resets, value resets (others not checked)
    const char *box;   // the error box shown, or none
    bool redrawn = false;  // the graph is drawn afresh (the window cleared)
};

int key(const char *name) { return dymark_graph_action(name); }
int status(int first, int second)
{
    dymark_dy_update_marker_status(first, second);
    return -1;
}
int act(int code, int reason = 0, int flag = 0, double x = 0, double y = 0)
{
    const DyMarkData d{x, y, 0, reason};
    return dy_select_action(code, &d, flag);
}

void run(Markers &t, const std::vector<Step> &steps)
{
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        gokit::boxes().clear();
        const Calls before = calls;
        if (s.redrawn)
            t.fresh();
        const int r = s.act();
        if (s.result >= 0) {
            EXPECT_EQ(r, s.result);
        }
        EXPECT_EQ(state(), s.state);
        EXPECT_EQ(calls.bells - before.bells, s.delta.bells) << "bells";
        EXPECT_EQ(calls.shows - before.shows, s.delta.shows) << "values shown";
        EXPECT_EQ(calls.menu_resets - before.menu_resets, s.delta.menu_resets) << "menu resets";
        EXPECT_EQ(calls.value_resets - before.value_resets, s.delta.value_resets) << "value resets";
        if (s.box) {
            ASSERT_EQ(gokit::boxes().size(), 1u);
            EXPECT_EQ(gokit::boxes()[0].rfind(s.box, 0), 0u) << gokit::boxes()[0];
        } else {
            EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes()[0];
        }
        if (s.state & DY_SEL_ENABLED) {
            EXPECT_TRUE(std::isnan(s.x1) ? std::isnan(x_of(0)) : x_of(0) == s.x1) << x_of(0);
            EXPECT_TRUE(std::isnan(s.x2) ? std::isnan(x_of(1)) : x_of(1) == s.x2) << x_of(1);
        }
        // The screen shows the markers exactly while they are on.
        const std::multiset<Shape> want = s.state & DY_SEL_ENABLED ? t.where() : std::multiset<Shape>{};
        t.look();
        EXPECT_EQ(t.screen, want) << "markers on the screen";
        if (!std::isnan(s.x1)) {
            EXPECT_FALSE(want.empty());
        }
    }
}

constexpr uint64_t ON = DY_SEL_ENABLED | DY_SEL_FIRST;
const double NONE = NAN;

TEST_F(Markers, KeysTogglesFollowAndSuppression)
{
    const int d = rows(6, 10);
    const int r[4] = {5, 5, 590, 440};
    GoGraph *g = graph(r, d);
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->canvas, nullptr);
    const std::vector<Step> steps = {
        {"a marker key while the markers are off", [] { return key("marker_right"); }, 0, 0, NONE, NONE, {}, nullptr},
        {"(1, 1) with everything off only switches the markers on", [] { return status(1, 1); }, -1, ON, 1, NONE,
         {0, 1, 0, 0}, nullptr},
        {"marker_toggle without the second marker", [] { return key("marker_toggle"); }, 0, ON, 1, NONE, {}, nullptr},
        {"right", [] { return key("marker_right"); }, 1, ON, 2, NONE, {}, nullptr},
        {"end", [] { return key("marker_end"); }, 1, ON, 6, NONE, {}, nullptr},
        {"right at the end rings", [] { return key("marker_right"); }, 0, ON, 6, NONE, {1, 0, 0, 0}, nullptr},
        {"second marker on: at the first's place", [] { return status(1, 1); }, -1, ON | DY_SEL_SECOND, 6, 6, {},
         nullptr},
        {"start moves the second", [] { return key("marker_start"); }, 1, ON | DY_SEL_SECOND, 6, 1, {}, nullptr},
        {"toggle gives the first the focus", [] { return key("marker_toggle"); }, 1, ON | DY_SEL_SECOND, 6, 1, {},
         nullptr},
        {"left moves the first", [] { return key("marker_left"); }, 1, ON | DY_SEL_SECOND, 5, 1, {}, nullptr},
        {"to the point nearest (3.2, 31)", [] { return act(DY_MARK_TO_POINT, 0, 0, 3.2, 31); }, 1,
         ON | DY_SEL_SECOND, 3, 1, {}, nullptr},
        {"second marker off", [] { return status(1, 0); }, -1, ON, 3, NONE, {}, nullptr},
        {"follow changed while on: removed and set up again", [] {
             dy_set_follow_state(1);
             return -1;
         },
         -1, ON | DY_SEL_FOLLOW, 1, NONE, {0, 1, 1, 0}, nullptr},
        {"follow back", [] {
             dy_set_follow_state(0);
             return -1;
         },
         -1, ON, 1, NONE, {0, 1, 1, 0}, nullptr},
        {"suppressed: next does nothing", [] {
             dymark_dy_supress_markers();
             return key("marker_next");
         },
         0, ON | DY_SEL_SUPPRESSED, 1, NONE, {}, nullptr},
        {"suppressed: removing works", [] { return status(0, 0); }, -1, 0, NONE, NONE, {0, 0, 1, 0}, nullptr},
        {"follow changed while off is only recorded", [] {
             dy_set_follow_state(1);
             return -1;
         },
         -1, DY_SEL_FOLLOW, NONE, NONE, {}, nullptr},
        {"markers on following by position", [] { return status(1, 0); }, -1, ON | DY_SEL_FOLLOW, 1, NONE,
         {0, 1, 0, 0}, nullptr},
        {"off again", [] { return act(DY_MARK_REMOVE); }, 1, 0, NONE, NONE, {0, 0, 1, 0}, nullptr},
    };
    run(*this, steps);
    EXPECT_EQ(dy_follow_state(), 1);
}

TEST_F(Markers, DrawsSelectionsAndKindsWithoutMarkers)
{
    const int d = rows(6, 10), e = rows(6, 5);
    const int left[4] = {5, 5, 290, 440}, right[4] = {300, 5, 290, 440};
    // a is made last: it has the focus (new data goes to it) and is selected.
    GoGraph *b = graph(right, e);
    GoGraph *a = graph(left, d);
    ASSERT_TRUE(a && b);
    ASSERT_EQ(dygrph_dy_selected_graph(), a);
    const std::vector<Step> steps = {
        {"on", [] { return status(1, 0); }, -1, ON, 1, NONE, {0, 1, 0, 0}, nullptr},
        {"right", [] { return key("marker_right"); }, 1, ON, 2, NONE, {}, nullptr},
        {"the graph redrawn: the markers drawn on it again", [a] { return dygrph_dy_draw_graph(a, GO_REDRAW, 0); }, 1,
         ON, 2, NONE, {}, nullptr, true},
        {"property change: rebuilt, shown by the erase", [a] { return dygrph_dy_draw_graph(a, GO_PROPERTIES, 0); }, 1,
         ON, 2, NONE, {}, nullptr, true},
        {"new data drawn over the picture: a marker for the shown dataset", [a, e] {
             a->last = e;
             return act(DY_MARK_GRAPH_DRAWN, GO_NEW_DATA, 1);
         },
         1, ON, 2, NONE, {}, nullptr},
        {"another graph selected: the markers move to it, keeping their x", [b] { return dygraph_dy_select_graph(b, 1); },
         1, ON, 2, NONE, {0, 0, 0, 1}, nullptr},
    };
    run(*this, steps);
    EXPECT_EQ(gomarker_go_marker_graph(), b);
    EXPECT_EQ(gomarker_go_marker(0, 1)->dataset, -1) << "b has one dataset";

    // A kind without data markers: selecting it suppresses them, keys do
    // nothing, and switching them on there says so once and resets the menu.
    b->format->graphtype = 5;  // bar
    int changed = 0;
    EXPECT_EQ(dygrph_dy_notify_property_change(0, 0, &changed), 1);
    EXPECT_TRUE(dymark_dy_markers_supressed());
    const std::vector<Step> bar = {
        {"keys on a bar graph do nothing", [] { return key("marker_left"); }, 0, ON | DY_SEL_SUPPRESSED, 2, NONE, {},
         nullptr},
        {"removed", [] { return status(0, 0); }, -1, 0, NONE, NONE, {0, 0, 1, 0}, nullptr},
        {"on again: 69/29 and the menu reset", [] { return status(1, 0); }, -1, 0, NONE, NONE, {0, 0, 2, 0}, "69/29:"},
        {"a line graph selected has them", [a] {
             dygraph_dy_select_graph(a, 1);
             return status(1, 0);
         },
         -1, ON, 1, NONE, {0, 1, 0, 0}, nullptr},
    };
    run(*this, bar);
    EXPECT_EQ(gomarker_go_marker_graph(), a);
}

TEST_F(Markers, NoGraphNoDataAndNestedActions)
{
    // No graph: the markers are made for none; drawing them fails (the bell),
    // and so does every move.
    const std::vector<Step> none = {
        {"on without graphs", [] { return status(1, 0); }, -1, ON, NONE, NONE, {1, 1, 0, 0}, nullptr},
        {"a key", [] { return key("marker_right"); }, 0, ON, NONE, NONE, {2, 0, 0, 0}, nullptr},
    };
    run(*this, none);
    dy_select_action(DY_MARK_DESTROY, nullptr, 0);
    // A graph without data.
    const int r[4] = {5, 5, 590, 440};
    ASSERT_NE(graph(r, -1), nullptr);
    const std::vector<Step> empty = {
        {"on over no data", [] { return status(1, 0); }, -1, ON, NONE, NONE, {1, 1, 0, 0}, nullptr},
        {"end", [] { return key("marker_end"); }, 0, ON, NONE, NONE, {2, 0, 0, 0}, nullptr},
        {"to a point", [] { return act(DY_MARK_TO_POINT, 0, 0, 1, 1); }, 0, ON, NONE, NONE, {1, 0, 0, 0}, "69/29:"},
    };
    run(*this, empty);
    dygrph_dy_clear_graph(0, 0);
    EXPECT_EQ(state(), 0u) << "clearing the graphs destroys the markers";

    // The read-out lets pending input in: a key that comes in the middle of
    // a move rings the bell and does nothing.
    const int d = rows(6, 10);
    GoGraph *g = graph(r, d);
    ASSERT_NE(g, nullptr);
    status(1, 0);
    static int nested = 0;
    nested = 0;
    dymark_hooks.update_values = [](int, int, const char *, const char *, const char *) {
        nested += dy_select_action(DY_MARK_NEXT, nullptr, 0);
    };
    calls = Calls{};
    EXPECT_EQ(key("marker_right"), 1);
    EXPECT_EQ(nested, 0);
    EXPECT_GE(calls.bells, 1);
    EXPECT_EQ(x_of(0), 2) << "one step only";
}

}  // namespace

namespace {

// Run modes 5 and 6 (a procedure's window without menus, a client's window)
// have no marker commands: every code and every key does nothing there.
TEST_F(Markers, RunModesFiveAndSixDoNothing)
{
    const int d = rows(6, 10);
    const int r[4] = {5, 5, 590, 440};
    ASSERT_NE(graph(r, d), nullptr);
    static const char *const codes[] = {"", "1 set up", "2 remove", "3 second on", "4 second off", "5 previous",
                                        "6 next", "7 page back", "8 page forward", "9 start", "10 end",
                                        "11 focus", "12 to a point", "13 new data", "14 destroy", "15 refresh",
                                        "16 graph drawn", "17 new selection"};
    for (const int mode : {RUN_TSL_NOMENU, RUN_TSL_NOWIN}) {
        SCOPED_TRACE(mode);
        set_run_mode(mode);
        std::vector<Step> steps = {
            {"Marker 1 and 2 toggled on", [] { return status(1, 1); }, -1, 0, NONE, NONE, {}, nullptr},
        };
        for (int code = DY_MARK_SETUP; code <= DY_MARK_NEW_SELECTION; code++)
            steps.push_back({codes[code], [code] { return act(code, GO_NEW_DATA, 1, 3, 30); }, 0, 0, NONE, NONE, {},
                             nullptr});
        for (const char *k : {"marker_left", "marker_right", "marker_previous", "marker_next", "marker_start",
                              "marker_end", "marker_toggle"})
            steps.push_back({k, [k] { return key(k); }, 0, 0, NONE, NONE, {}, nullptr});
        run(*this, steps);
    }
    // Run mode 0 (as started interactively): the same graph takes markers.
    set_run_mode(0);
    run(*this, {{"on in run mode 0", [] { return status(1, 0); }, -1, ON, 1, NONE, {0, 1, 0, 0}, nullptr}});
}

// A graph of twenty datasets (more than the read-out dialog holds), each
// value written 98 characters long: a marker comes for each dataset as it
// arrives, all move together, every dataset's read-out reaches the
// dialog's hook cut to the read-out's width, and a move past the end rings
// the bell once.
TEST_F(Markers, TwentyDatasetsWithReadoutsOfAHundredCharacters)
{
    DozColDesc y = col(DOZ_T_REAL, 0, 100), x = col(DOZ_T_REAL, 0, 100);
    y.precision = x.precision = 96;
    auto dataset = [&](int k) {
        std::vector<std::vector<gokit::Cell>> r;
        for (int i = 1; i <= 6; i++)
            r.push_back({num(i * k), num(i)});
        return gokit::load({y, x}, r, 1);
    };
    const int r[4] = {5, 5, 590, 440};
    GoGraph *g = graph(r, dataset(1));
    ASSERT_NE(g, nullptr);
    run(*this, {{"on over the first dataset", [] { return status(1, 0); }, -1, ON, 1, NONE, {0, 1, 0, 0}, nullptr}});
    for (int k = 2; k <= 20; k++) {
        // Each arrives as the current dataset, as the graph's first did.
        const int index = dataset(k), latest = dsmgr_archive.current;
        dsmgr_archive.current = index;
        dygrph_dy_new_data(1);
        dsmgr_archive.current = latest;
    }
    ASSERT_EQ(g->last - g->first, 19);
    for (int slot = 0; slot < 20; slot++)
        EXPECT_EQ(x_of(0, slot), 1) << "a marker for dataset " << slot;
    const std::vector<Step> steps = {
        {"right", [] { return key("marker_right"); }, 1, ON, 2, NONE, {}, nullptr},
        {"second marker on", [] { return status(1, 1); }, -1, ON | DY_SEL_SECOND, 2, 2, {}, nullptr},
        {"end", [] { return key("marker_end"); }, 1, ON | DY_SEL_SECOND, 2, 6, {}, nullptr},
        {"right at the end rings once", [] { return key("marker_right"); }, 0, ON | DY_SEL_SECOND, 2, 6,
         {1, 0, 0, 0}, nullptr},
    };
    readouts.clear();
    run(*this, steps);
    for (int slot = 0; slot < 20; slot++) {
        SCOPED_TRACE(slot);
        EXPECT_EQ(x_of(0, slot), 2);
        EXPECT_EQ(x_of(1, slot), 6);
        // The second marker's last read-out: row 6 of dataset slot + 1, its
        // texts cut to the read-out's width.
        const auto it = readouts.find({1, slot});
        ASSERT_NE(it, readouts.end());
        char want[128];
        snprintf(want, sizeof want, "%.96f", 6.0 * (slot + 1));
        EXPECT_EQ(it->second.y, std::string(want).substr(0, GO_MARKER_TEXT));
        EXPECT_EQ(it->second.x, ("6." + std::string(96, '0')).substr(0, GO_MARKER_TEXT));
    }
    EXPECT_EQ(status(0, 0), -1);
    EXPECT_EQ(state(), 0u);
}

}  // namespace
