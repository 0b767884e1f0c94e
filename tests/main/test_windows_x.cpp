// The installed program driven from outside as a user drives it (xdotool
// on the test X server): where its windows, dialogs, editors and boxes
// open, keys on the workspace canvas, quitting again and again, and ending
// while a drag holds the server.

#include "vxtest_demo.h"
#include "xwinkit.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <sys/msg.h>
#include <thread>

using namespace std::chrono_literals;

namespace {

using namespace xwin;

// ---- processes and IPC ------------------------------------------------------------------

bool segment_exists(int shmid)
{
    std::ifstream list("/proc/sysvipc/shm");
    std::string line;
    std::getline(list, line);
    while (std::getline(list, line)) {
        std::istringstream f(line);
        long key = 0;
        int id = -1;
        f >> key >> id;
        if (f && id == shmid)
            return true;
    }
    return false;
}

bool queue_exists(int msqid)
{
    msqid_ds ds{};
    return msgctl(msqid, IPC_STAT, &ds) == 0 || errno == EACCES;
}

// A way to a dialog or box from one of the two windows: an accelerator,
// or a menu's mnemonic letter and then its items' (a submenu's, then its
// item's).
// Or a query tool dropped on the canvas's first table (a column's tools on
// its first column, the transfer and row edit tools on its name).
struct Opening {
    bool from_query;  // else from the display window
    std::vector<std::string> keys;
    const char *what;
    bool box;       // placed anew each time (a message box; an editor at its drop)
    int tool = -1;  // a Tool to drop
};

class Windows : public ProgramWindows {
protected:
    // A graph in the display window of a program with DEMO open: the rows
    // of a statement, then the graph view.  The statement waits for the
    // database to be open (Run shows): keys typed while it still opens are
    // refused.
    void show_graph(vxtest::Child &child, Window query, Window display)
    {
        ASSERT_TRUE(vxtest::wait_for([&] { return run_and_new(dpy, query).w > 0; }, 60s)) << "no Run button";
        ASSERT_TRUE(type_statement(query, "DISPLAY N*N, N FROM NUMS WHERE N<50")) << child.err();
        if (Window doz = titled(dpy, "DOZ Query")) {
            EXPECT_TRUE(dismiss(doz));
        }
        const Rect canvas = biggest_inside(dpy, display);
        const std::vector<unsigned long> empty = pixels(dpy, canvas);
        type_keys(display, {"ctrl+g"});
        ASSERT_TRUE(vxtest::wait_for([&] { return pixels(dpy, canvas) != empty; }, 30s)) << "no graph drawn";
    }
    // With `demo`, DEMO open and a graph drawn; else no database open.
    void dialogs_over_their_windows(const std::string &title, const std::vector<Opening> &openings, bool demo = true);
    void drop_on_first_table(Window query, Tool tool)
    {
        vxtest::run({xdotool, "windowraise", std::to_string(query)});
        const Rect canvas = biggest_inside(dpy, query), q = root_rect(dpy, query), s = screen();
        // The canvas's part inside the window and on the screen.
        const int right = std::min({canvas.x + canvas.w, q.x + q.w - 24, s.w});
        const int bottom = std::min({canvas.y + canvas.h, q.y + q.h - 24, s.h});
        std::vector<Header> found;
        vxtest::wait_for([&] { return !(found = headers(dpy, {canvas.x, canvas.y, right - canvas.x, bottom - canvas.y})).empty(); },
                         20s);
        ASSERT_FALSE(found.empty()) << "no table on the canvas";
        const Header &h = found[0];
        if (tool == TRANSFER || tool == ROW_EDIT)
            drop_tool(dpy, query, tool, h.edges[0] + 12, h.top - 8);
        else
            drop_tool(dpy, query, tool, h.edges[1] - 5, h.bottom - 2);
    }
};

// At start the two windows do not lie over each other's tools: the display
// window beside the query window or below its tools, both on the screen.
TEST_F(Windows, StartSideBySide)
{
    auto child = vxtest::start({launcher(), "-displayname", "place-test"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("place-test", query, display)) << child.err();
    const Rect s = screen();
    // Each window's frame (under a window manager) wholly on the screen,
    // once the program has brought it there.
    for (Window w : {query, display}) {
        Rect f{};
        EXPECT_TRUE(vxtest::wait_for([&] { return inside(f = frame_rect(dpy, w), s); }, 10s))
            << "frame " << f << " off the screen " << s;
    }
    const Rect q = root_rect(dpy, query), d = root_rect(dpy, display), tools = tools_of(dpy, query);
    EXPECT_GT(tools.h, 20) << tools;
    EXPECT_FALSE(d.meets(tools)) << "display " << d << " over the query window's tools " << tools;
    EXPECT_FALSE(d.x == q.x && d.y == q.y) << d;
    EXPECT_EQ(end(child), 0) << child.err();
}

// Quit from outside, fifty times (VX_QUIT_ROUNDS: the run under a window
// manager takes ten), with the confirm's OK pressed the moment the box is
// mapped: every time the program ends with status 0, and its
// interpreter, message queue and shared segments go with it.
TEST_F(Windows, QuitEndsEverythingEveryTime)
{
    const char *rounds_env = getenv("VX_QUIT_ROUNDS");
    const int rounds = rounds_env ? std::max(1, atoi(rounds_env)) : 50;
    for (int round = 0; round < rounds; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto child = vxtest::start({launcher(), "-displayname", "quit-loop"});
        Window query = 0, display = 0;
        ASSERT_TRUE(both_windows("quit-loop", query, display)) << child.err();
        int server = -1;
        ASSERT_TRUE(vxtest::wait_for([&] { return (server = vxtest::interpreter_of(child.pid)) > 0; }, 30s)) << child.err();
        const int msqid = vxtest::queue_of(server);
        std::vector<int> segments;
        vxtest::wait_for([&] { return !(segments = vxtest::segments_of(child.pid)).empty(); }, 10s);
        Window box = 0;
        for (int attempt = 0; attempt < 3 && !box; attempt++) {
            type_keys(query, {"ctrl+e"});
            vxtest::wait_for([&] { return (box = titled(dpy, "Confirm")) != 0; }, 10s);
        }
        ASSERT_NE(box, 0u) << child.err();
        // OK: the arrow key takes the focus from Cancel (the default) to OK,
        // the space bar presses it.
        vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(box)});
        vxtest::run({xdotool, "key", "Left", "space"});
        vxtest::Result r;
        ASSERT_TRUE(child.wait(30s, r)) << "still running after OK; " << child.err();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(vxtest::wait_for([&] { return vxtest::ended(server); }, 10s)) << "interpreter " << server;
        if (msqid >= 0) {
            EXPECT_TRUE(vxtest::wait_for([&] { return !queue_exists(msqid); }, 10s)) << "queue " << msqid;
        }
        for (int id : segments)
            EXPECT_TRUE(vxtest::wait_for([&] { return !segment_exists(id); }, 10s)) << "segment " << id;
        if (::testing::Test::HasFailure())
            break;
    }
}

// A rubber band held on the workspace canvas grabs the server.  SIGTERM
// (as INT and HUP) ends the program all the same, the grab released first;
// and a grab that no pointer event follows is let go on its own.
TEST_F(Windows, EndingWhileADragHoldsTheServer)
{
    struct Case {
        const char *what;
        int sig;  // 0: no signal, the grab lets go on its own
    } cases[] = {{"TERM", SIGTERM}, {"INT", SIGINT}, {"HUP", SIGHUP}, {"idle", 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto child = vxtest::start({launcher(), "-displayname", "drag-test"});
        Window query = 0, display = 0;
        ASSERT_TRUE(both_windows("drag-test", query, display)) << child.err();
        const Rect canvas = biggest_inside(dpy, query);
        ASSERT_GT(canvas.w, 100) << canvas;
        // Press on the empty canvas, away from the other window, and hold.
        const Rect d = root_rect(dpy, display);
        int px = canvas.x + 40, py = canvas.y + canvas.h - 40;
        if (d.meets({px, py, 1, 1}))
            px = canvas.x + 10;
        vxtest::pointer_to(0, px, py);
        vxtest::run({xdotool, "mousedown", "1"});
        // Held past the single-click interval the press becomes a rubber
        // band, which grabs the server: a request of ours then waits.
        std::promise<void> answered;
        auto answer = answered.get_future();
        std::thread probe([&] {
            std::this_thread::sleep_for(1s);
            Display *other = XOpenDisplay(nullptr);
            if (other) {
                XSync(other, False);
                XCloseDisplay(other);
            }
            answered.set_value();
        });
        if (c.sig) {
            std::this_thread::sleep_for(1500ms);
            kill(child.pid, c.sig);
            vxtest::Result r;
            EXPECT_TRUE(child.wait(10s, r)) << "not ended by the signal";
            EXPECT_EQ(r.signal, 0) << r.err;
        }
        // The server is ours again (the grab released, by the end or on its
        // own after its idle bound).
        EXPECT_EQ(answer.wait_for(40s), std::future_status::ready);
        probe.join();
        vxtest::run({xdotool, "mouseup", "1"});
        if (!c.sig) {
            vxtest::Result r;
            EXPECT_FALSE(child.wait(0ms, r)) << "ended: " << r.err;
            EXPECT_EQ(end(child), 0) << child.err();
        }
    }
}

// The query window's canvas once the demo's tables are on it (it has
// outgrown its window).
bool grown_canvas(Display *dpy, Window query, Rect &canvas)
{
    return vxtest::wait_for(
        [&] {
            canvas = biggest_inside(dpy, query);
            return canvas.h > root_rect(dpy, query).h;
        },
        30s);
}

// Keys on the workspace canvas: after New (its button, with a table
// selected) typing SALES and Return scrolls the canvas to the SALES table;
// a menu accelerator typed on the canvas works (Ctrl-Q opens the DOZ
// dialog).
TEST_F(Windows, CanvasKeys)
{
    vxtest::ensure_demo();
    auto child = vxtest::start({launcher(), "-displayname", "keys-test", "-database", "demo"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("keys-test", query, display)) << child.err();
    Rect canvas{};
    ASSERT_TRUE(grown_canvas(dpy, query, canvas)) << canvas;
    const int top = canvas.y;
    vxtest::run({xdotool, "windowraise", std::to_string(query)});
    const Rect q = root_rect(dpy, query);
    // The first table selected (a click on its name), then the New button.
    vxtest::pointer_to(0, canvas.x + 60, canvas.y + 68);
    vxtest::run({xdotool, "click", "1"});
    const Rect buttons = run_and_new(dpy, query);
    ASSERT_GT(buttons.w, 0) << "no New button found in " << q;
    vxtest::pointer_to(0, buttons.x + buttons.w / 2, buttons.y + 38);
    vxtest::run({xdotool, "click", "1"});
    // The window's focus as a window manager gives it on the click (the
    // pointer stays on New): the keys go where the window puts its focus.
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(query)});
    vxtest::run({xdotool, "type", "--delay", "50", "SALES"});
    vxtest::run({xdotool, "key", "Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return biggest_inside(dpy, query).y < top; }, 10s))
        << "canvas still at " << biggest_inside(dpy, query) << ", was at y " << top;
    // Ctrl-Q with the focus on the canvas (a click on empty canvas).
    vxtest::pointer_to(0, canvas.x + 300, canvas.y + 30);
    vxtest::run({xdotool, "click", "1"});
    Window doz = 0;
    for (int attempt = 0; attempt < 3 && !doz; attempt++) {
        vxtest::run({xdotool, "key", "--clearmodifiers", "ctrl+q"});
        vxtest::wait_for([&] { return (doz = titled(dpy, "DOZ Query")) != 0; }, 10s);
    }
    ASSERT_NE(doz, 0u) << "Ctrl-Q on the canvas opened no DOZ dialog; " << child.err();
    EXPECT_TRUE(dismiss(doz));
    EXPECT_EQ(end(child), 0) << child.err();
}

// An accelerator's letter is no type-ahead, even where Control goes up
// before the letter (as `xdotool key ctrl+n` lets them go): after Ctrl-N
// (New) typed on the canvas, SALES and Return scroll to the SALES table.
TEST_F(Windows, TypeAheadAfterAnAccelerator)
{
    vxtest::ensure_demo();
    auto child = vxtest::start({launcher(), "-displayname", "typeahead-test", "-database", "demo"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("typeahead-test", query, display)) << child.err();
    Rect canvas{};
    ASSERT_TRUE(grown_canvas(dpy, query, canvas)) << canvas;
    const int top = canvas.y;
    vxtest::run({xdotool, "windowraise", std::to_string(query)});
    // The first table selected (a click on its name): the canvas holds the
    // keyboard focus.
    vxtest::pointer_to(0, canvas.x + 60, canvas.y + 68);
    vxtest::run({xdotool, "click", "1"});
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(query)});
    // Ctrl-N with Control let go first, then the letter.
    vxtest::run({xdotool, "keydown", "ctrl", "keydown", "n", "keyup", "ctrl", "keyup", "n"});
    vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(query)});
    vxtest::run({xdotool, "type", "--delay", "50", "SALES"});
    vxtest::run({xdotool, "key", "Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return biggest_inside(dpy, query).y < top; }, 10s))
        << "canvas still at " << biggest_inside(dpy, query) << ", was at y " << top;
    EXPECT_EQ(end(child), 0) << child.err();
}

// Every dialog and box of `openings` is opened twice, with the windows
// moved between: each lies wholly on the screen and over or beside the
// window that asked, with its buttons on the screen (a dialog taller than
// the screen must not lose them), and closes at a click on its Cancel; one
// the display window asked for leaves the query window's Run button in
// view.  Between the two, each dialog is moved by
// another client (as a user without a window manager moves it) and closed:
// asked for again by the same window, it opens where it was beside it.
void Windows::dialogs_over_their_windows(const std::string &title, const std::vector<Opening> &openings, bool demo)
{
    vxtest::ensure_demo();
    std::vector<std::string> argv{launcher(), "-displayname", title};
    if (demo) {
        argv.push_back("-database");
        argv.push_back("demo");
    }
    auto child = vxtest::start(argv);
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows(title, query, display)) << child.err();
    if (demo) {
        show_graph(child, query, display);
        if (HasFatalFailure())
            return;
    }
    const Rect s = screen();
    // Where each dialog was beside the window that asked when it last went
    // down, by its window (one dialog may serve several items); a box, by
    // the item that asked (one box serves many, each with its own text).
    std::map<Window, Rect> dialog_offsets;
    std::map<std::string, Rect> box_offsets;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 1) {
            vxtest::run({xdotool, "windowmove", "--sync", std::to_string(query), "480", "424"});
            vxtest::run({xdotool, "windowmove", "--sync", std::to_string(display), "0", "0"});
            ASSERT_TRUE(vxtest::wait_for(
                [&] { return root_rect(dpy, query).x == 480 && root_rect(dpy, display).x == 0; }, 20s));
        }
        // (Run shows only with a database open; only the display window's
        // dialogs must leave it in view.)
        Rect run{};
        const bool display_asks =
            std::any_of(openings.begin(), openings.end(), [](const Opening &o) { return !o.from_query; });
        if (display_asks) {
            ASSERT_TRUE(vxtest::wait_for([&] { return (run = run_button(dpy, query)).w > 0; }, 20s))
                << "no Run button found";
        }
        for (const Opening &o : openings) {
            SCOPED_TRACE(o.what);
            const Window parent = o.from_query ? query : display;
            std::vector<std::pair<Window, std::string>> all;
            program_windows(dpy, DefaultRootWindow(dpy), all, true);
            std::set<Window> known;
            for (auto &[w, name] : all)
                known.insert(w);
            Window box = 0;
            for (int attempt = 0; attempt < 3 && !box; attempt++) {
                if (o.tool >= 0) {
                    drop_on_first_table(query, static_cast<Tool>(o.tool));
                } else if (o.keys.size() == 1) {
                    type_keys(parent, {o.keys[0]});
                } else {
                    // F10 takes the keys to the menu bar, the menu's letter
                    // posts its menu, an item's letter picks from the menu
                    // posted last, once it is there.
                    type_keys(parent, {"F10"});
                    vxtest::run({xdotool, "key", o.keys[0]});
                    for (size_t k = 1; k < o.keys.size(); k++) {
                        const int menus = static_cast<int>(k);
                        vxtest::wait_for([&] { return posted_menus(dpy) >= menus; }, 5s);
                        vxtest::run({xdotool, "key", o.keys[k]});
                    }
                }
                box = new_window(known, 8s);
                if (!box && posted_menus(dpy) > 0)
                    vxtest::run({xdotool, "key", "Escape", "Escape", "Escape"});
            }
            ASSERT_NE(box, 0u) << o.keys[0] << " opened nothing; " << child.err();
            char *name = nullptr;
            SCOPED_TRACE(XFetchName(dpy, box, &name) && name ? name : "(untitled)");
            if (name)
                XFree(name);
            const Rect b = root_rect(dpy, box), p = root_rect(dpy, parent);
            // Its frame (under a window manager) wholly on the screen, once
            // the window manager has framed it.
            Rect frame{};
            EXPECT_TRUE(vxtest::wait_for([&] { return inside(frame = frame_rect(dpy, box), s); }, 5s))
                << "frame " << frame << " of " << b << " off the screen " << s;
            EXPECT_TRUE(b.meets(p.grown(40))) << b << " not over or beside " << p;
            if (!o.from_query) {
                EXPECT_FALSE(b.meets(run)) << b << " covers the Run button " << run;
            }
            Rect offset{b.x - p.x, b.y - p.y, b.w, b.h};
            if (round == 0 && !o.box) {
                // Moved a little, still beside its window and on the screen.
                const int x = std::clamp(b.x + 37, 0, s.w - b.w), y = std::clamp(b.y - 23, 0, s.h - b.h);
                vxtest::run({xdotool, "windowmove", "--sync", std::to_string(box), std::to_string(x),
                             std::to_string(y)});
                // (The help window is another program's, which a window
                // manager may place by its frame: it is taken where it lands.)
                const bool help = window_title(dpy, box).rfind("Vostrelane Help", 0) == 0;
                EXPECT_TRUE(vxtest::wait_for(
                    [&] {
                        const Rect now = root_rect(dpy, box);
                        return help ? now.x != b.x || now.y != b.y : now.x == x && now.y == y;
                    },
                    10s));
                const Rect moved = root_rect(dpy, box);
                offset = {moved.x - p.x, moved.y - p.y, moved.w, moved.h};
            }
            if (round == 1) {
                auto found = o.box ? box_offsets.find(o.what) : box_offsets.end();
                auto kept = o.box ? dialog_offsets.end() : dialog_offsets.find(box);
                ASSERT_TRUE(o.box ? found != box_offsets.end() : kept != dialog_offsets.end())
                    << "not the window of the first round";
                const Rect was = o.box ? found->second : kept->second;
                const Rect again{p.x + was.x, p.y + was.y, was.w, was.h};
                // (An editor opens at its drop point, kept on the screen: where
                // it was beside the window holds only when neither round moved
                // it onto the screen.)
                if (o.tool < 0 && again.x >= 0 && again.y >= 0 && again.x + again.w <= s.w &&
                    again.y + again.h <= s.h && (o.from_query || !again.meets(run))) {
                    EXPECT_EQ(offset.x, was.x) << b;
                    EXPECT_EQ(offset.y, was.y) << b;
                }
            }
            if (o.box)
                box_offsets[o.what] = offset;
            else
                dialog_offsets[box] = offset;
            // Its buttons on the screen, and its Cancel (or Close) closing
            // it at a click.
            std::string why;
            EXPECT_TRUE(click_cancel(box, why)) << why;
            if (viewable(dpy, box)) {
                EXPECT_TRUE(dismiss(box)) << o.keys[0];
            }
        }
    }
    EXPECT_EQ(end(child), 0) << child.err();
}

// With a graph in the display window, the dialogs and boxes the windows'
// accelerators open.
TEST_F(Windows, DialogsOverTheWindowThatAsked)
{
    dialogs_over_their_windows("dialogs-test", {
                                                   {true, {"ctrl+q"}, "DOZ", false},
                                                   {true, {"ctrl+o"}, "open", false},
                                                   {true, {"ctrl+t"}, "target", false},
                                                   {true, {"ctrl+l"}, "procedures", false},
                                                   {true, {"ctrl+e"}, "quit confirm", true},
                                                   {false, {"ctrl+3"}, "print settings", false},
                                                   {false, {"ctrl+n"}, "new graph", true},
                                                   {false, {"ctrl+l"}, "load graph", false},
                                                   {false, {"ctrl+1"}, "load colour map", false},
                                               });
}

// The query window's dialogs reached through its menus.
TEST_F(Windows, QueryWindowMenusDialogs)
{
    dialogs_over_their_windows("query-menus", {
                                                  {true, {"d", "s"}, "database schema", false},
                                                  {true, {"v", "o"}, "view options", false},
                                                  {true, {"v", "t"}, "table list", false},
                                                  {true, {"q", "s"}, "query schema", false},
                                                  {true, {"p", "a"}, "save procedure as", false},
                                                  {true, {"p", "d"}, "delete procedure", false},
                                                  {true, {"h", "r"}, "revision", false},
                                                  {true, {"h", "t"}, "help on topic", false},
                                              });
}

// The help window, opened from the query window's Help menu and closed
// through the window manager five times, opens where it was each time, its
// frame wholly on the screen.
TEST_F(Windows, HelpWindowReopensWhereItWas)
{
    auto child = vxtest::start({launcher(), "-displayname", "help-place"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("help-place", query, display)) << child.err();
    const Rect s = screen();
    // Under a window manager, the help window is measured once framed.
    auto framed = [&](Window w) {
        const Rect f = frame_rect(dpy, w), r = root_rect(dpy, w);
        return f.x != r.x || f.y != r.y || f.w != r.w || f.h != r.h;
    };
    const bool managed = framed(query);
    auto help_window = [&]() -> Window {
        std::vector<std::pair<Window, std::string>> all;
        program_windows(dpy, DefaultRootWindow(dpy), all, true);
        for (auto &[w, title] : all)
            if (title.rfind("Vostrelane Help", 0) == 0)
                return w;
        return 0;
    };
    Rect first{};
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        Window help = 0;
        for (int attempt = 0; attempt < 3 && !help; attempt++) {
            type_keys(query, {"F10"});
            vxtest::run({xdotool, "key", "h"});
            vxtest::wait_for([&] { return posted_menus(dpy) >= 1; }, 5s);
            vxtest::run({xdotool, "key", "t"});
            vxtest::wait_for([&] { return (help = help_window()) != 0; }, 10s);
            if (!help && posted_menus(dpy) > 0)
                vxtest::run({xdotool, "key", "Escape", "Escape"});
        }
        ASSERT_NE(help, 0u) << "no help window; " << child.err();
        Rect f{};
        // (Placed once the window manager has framed it.)
        ASSERT_TRUE(vxtest::wait_for(
            [&] {
                f = frame_rect(dpy, help);
                return (!managed || framed(help)) && inside(f, s) && (round == 0 || (f.x == first.x && f.y == first.y));
            },
            10s))
            << "frame " << f << (round ? " not where it was, " : " off the screen ") << first;
        if (round == 0)
            first = f;
        ASSERT_TRUE(dismiss(help));
    }
    EXPECT_EQ(end(child), 0) << child.err();
}

// The help window's pid (its _NET_WM_PID), 0 when it has none.
long window_pid(Display *dpy, Window w)
{
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    long pid = 0;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL, &type, &format,
                           &n, &after, &data) == Success &&
        type == XA_CARDINAL && format == 32 && n == 1)
        pid = *reinterpret_cast<long *>(data);
    if (data)
        XFree(data);
    return pid;
}

// The help server the program started ends with it: help shown from the
// query window's Help menu, then Quit and the confirm's OK; the program
// ends with status 0, the help server with it, and the root no longer
// says a server runs.  Five times.
TEST_F(Windows, HelpServerEndsWithTheProgram)
{
    const Atom started = XInternAtom(dpy, "Help Server Started", False);
    auto server_started = [&] {
        Atom type = None;
        int format = 0;
        unsigned long n = 0, after = 0;
        unsigned char *data = nullptr;
        bool on = false;
        if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), started, 0, 1, False, XA_INTEGER, &type, &format, &n,
                               &after, &data) == Success &&
            type == XA_INTEGER && n == 1)
            on = *reinterpret_cast<long *>(data) == 1;
        if (data)
            XFree(data);
        return on;
    };
    for (int round = 0; round < 5; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        auto child = vxtest::start({launcher(), "-displayname", "help-quit"});
        Window query = 0, display = 0;
        ASSERT_TRUE(both_windows("help-quit", query, display)) << child.err();
        Window help = 0;
        for (int attempt = 0; attempt < 3 && !help; attempt++) {
            type_keys(query, {"F10"});
            vxtest::run({xdotool, "key", "h"});
            vxtest::wait_for([&] { return posted_menus(dpy) >= 1; }, 5s);
            vxtest::run({xdotool, "key", "t"});
            vxtest::wait_for([&] { return (help = titled_help(dpy)) != 0; }, 10s);
            if (!help && posted_menus(dpy) > 0)
                vxtest::run({xdotool, "key", "Escape", "Escape"});
        }
        ASSERT_NE(help, 0u) << "no help window; " << child.err();
        const long server = window_pid(dpy, help);
        ASSERT_GT(server, 0);
        EXPECT_TRUE(server_started());
        Window box = 0;
        for (int attempt = 0; attempt < 3 && !box; attempt++) {
            type_keys(query, {"ctrl+e"});
            vxtest::wait_for([&] { return (box = titled(dpy, "Confirm")) != 0; }, 10s);
        }
        ASSERT_NE(box, 0u) << child.err();
        // OK: the arrow key takes the focus from Cancel to OK, the space bar
        // presses it.
        vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(box)});
        vxtest::run({xdotool, "key", "Left", "space"});
        vxtest::Result r;
        ASSERT_TRUE(child.wait(30s, r)) << "still running after OK; " << child.err();
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(vxtest::wait_for([&] { return vxtest::ended(static_cast<int>(server)); }, 10s))
            << "help server " << server << " left running";
        EXPECT_TRUE(vxtest::wait_for([&] { return !server_started(); }, 10s));
        if (::testing::Test::HasFailure())
            break;
    }
}

// With no database open: Database, Build and Configure (each asks for the
// database first).
TEST_F(Windows, ClosedDatabaseDialogs)
{
    dialogs_over_their_windows("closed-menus",
                               {
                                   {true, {"d", "b"}, "build", false},
                                   {true, {"d", "n"}, "configure", false},
                               },
                               false);
}

// The query window's editors, opened by dropping its tools on the canvas
// (each at its drop point, so placed anew each time).
TEST_F(Windows, ToolEditorsDialogs)
{
    dialogs_over_their_windows("tool-editors", {
                                                   {true, {"EXP"}, "expression editor", true, EXPRESSION},
                                                   {true, {"STA"}, "statistic editor", true, STATISTIC},
                                                   {true, {"SRT"}, "sort editor", true, SORT},
                                                   {true, {"JN"}, "join editor", true, JOIN},
                                                   {true, {"XFR"}, "transfer dialog", true, TRANSFER},
                                                   {true, {"WHR"}, "condition editor", true, CONDITION},
                                                   {true, {"VAR"}, "variable editor", true, VARIABLE},
                                                   {true, {"GRP"}, "group editor", true, GROUP},
                                                   {true, {"ROW"}, "row editor", true, ROW_EDIT},
                                               });
}

// The display window's graph formatting dialogs.
TEST_F(Windows, DisplayFormatDialogs)
{
    dialogs_over_their_windows("format-menus", {
                                                   {false, {"shift+g"}, "graph kind", false},
                                                   {false, {"shift+a"}, "axes", false},
                                                   {false, {"shift+t"}, "titles", false},
                                                   {false, {"shift+o"}, "overlays", false},
                                                   {false, {"shift+f"}, "fonts", false},
                                                   {false, {"shift+l"}, "layout", false},
                                                   {false, {"shift+m"}, "misc", false},
                                                   {false, {"shift+y"}, "multiple y", false},
                                                   {false, {"shift+k"}, "legend", false},
                                                   {false, {"shift+s"}, "legend text", false},
                                                   {false, {"shift+c"}, "colour bar", false},
                                                   {false, {"shift+r"}, "thresholds", false},
                                                   {false, {"shift+p"}, "graph options", false},
                                                   {false, {"shift+i"}, "implicit axes", false},
                                                   {false, {"shift+b"}, "background", true},
                                               });
}

// A dialog's buttons are taken from its foot only once the program has
// drawn it.  A busy program may draw some of a dialog's windows (its
// scales) well before the foot, which the dialog's own window shows once
// the program takes its exposure: a foot still blank (made so here every
// time, by clearing the dialog's wide windows with no exposure sent) shows
// no row, though a scale above it shows a line like a button's shadow;
// exposed again, it shows the whole row, whose Cancel closes the dialog.
TEST_F(Windows, ButtonRowOnlyOnceTheFootIsDrawn)
{
    vxtest::ensure_demo();
    auto child = vxtest::start({launcher(), "-displayname", "foot-test", "-database", "demo"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("foot-test", query, display)) << child.err();
    show_graph(child, query, display);
    if (HasFatalFailure())
        return;
    std::vector<std::pair<Window, std::string>> all;
    program_windows(dpy, DefaultRootWindow(dpy), all, true);
    std::set<Window> known;
    for (auto &[w, name] : all)
        known.insert(w);
    Window fonts = 0;
    for (int attempt = 0; attempt < 3 && !fonts; attempt++) {
        type_keys(display, {"shift+f"});
        fonts = new_window(known, 8s);
    }
    ASSERT_NE(fonts, 0u) << child.err();
    const std::vector<Rect> row = buttons_of(fonts);
    ASSERT_EQ(row.size(), 4u) << "OK, Apply, Cancel, Help";
    // Its wide windows (the one the foot is drawn in, which fills the
    // dialog, and the work area's form and frames) shown as the program
    // has not drawn them yet, its narrow ones (the scales) drawn.
    const Rect whole = root_rect(dpy, fonts);
    std::vector<Window> wide;
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (depth > 4 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
            return;
        for (unsigned i = 0; i < n; i++) {
            if (root_rect(dpy, children[i]).w > whole.w * 70 / 100 && viewable(dpy, children[i]))
                wide.push_back(children[i]);
            walk(children[i], depth + 1);
        }
        if (children)
            XFree(children);
    };
    walk(fonts, 0);
    ASSERT_GE(wide.size(), 3u) << "the dialog's window, its form and a frame";
    for (Window w : wide)
        XClearArea(dpy, w, 0, 0, 0, 0, False);
    XSync(dpy, False);
    const std::vector<Rect> undrawn = button_row(dpy, fonts);
    EXPECT_TRUE(undrawn.empty()) << "a row of " << undrawn.size() << " taken from a foot not drawn, at "
                                 << (undrawn.empty() ? Rect{} : undrawn[0]);
    for (Window w : wide)
        XClearArea(dpy, w, 0, 0, 0, 0, True);
    XSync(dpy, False);
    const std::vector<Rect> again = buttons_of(fonts);
    ASSERT_EQ(again.size(), row.size());
    for (size_t i = 0; i < row.size(); i++) {
        EXPECT_EQ(again[i].x, row[i].x) << i;
        EXPECT_EQ(again[i].w, row[i].w) << i;
    }
    std::string why;
    EXPECT_TRUE(click_cancel(fonts, why)) << why;
    EXPECT_EQ(end(child), 0) << child.err();
}

// The display window's dialogs of its Graph, View, Select, Colourmap and
// Print menus.
TEST_F(Windows, DisplayMenusDialogs)
{
    dialogs_over_their_windows("display-menus", {
                                                    {false, {"g", "a"}, "save graph as", false},
                                                    {false, {"g", "t"}, "delete graph", false},
                                                    {false, {"ctrl+o"}, "zoom tool", false},
                                                    {false, {"s", "a", "v"}, "marker values", false},
                                                    {false, {"c", "a"}, "save colour map as", false},
                                                    {false, {"c", "t"}, "delete colour map", false},
                                                    {false, {"c", "i"}, "colour-map editor", false},
                                                    {false, {"p", "a"}, "save print settings as", false},
                                                    {false, {"p", "t"}, "delete print settings", false},
                                                    {false, {"p", "i"}, "edit print settings", false},
                                                    {false, {"p", "c"}, "table command", true},
                                                    {false, {"p", "g"}, "graph command", true},
                                                    {false, {"h", "t"}, "help on topic", false},
                                                });
}

// The build tools (the 5 buttons of the second tool box), in the order
// they stand: table, user, index, column, privilege.
enum BuildTool { TABLE_TOOL, USER_TOOL, INDEX_TOOL, COLUMN_TOOL, PRIVILEGE_TOOL };

std::vector<Rect> build_tools(Display *dpy, Window query)
{
    std::vector<Rect> tools;
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (depth > 12 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
            return;
        if (n == 5 && tools.empty()) {
            std::vector<Rect> found;
            for (unsigned i = 0; i < n; i++)
                found.push_back(root_rect(dpy, children[i]));
            // Five buttons of one size in a row.
            const bool row = std::all_of(found.begin(), found.end(), [&](const Rect &r) {
                return r.w == found[0].w && r.h == found[0].h && r.y == found[0].y && r.w < 100 && r.w > 10;
            });
            if (row)
                tools = found;
        }
        for (unsigned i = 0; i < n && tools.empty(); i++)
            walk(children[i], depth + 1);
        if (children)
            XFree(children);
    };
    walk(query, 0);
    std::sort(tools.begin(), tools.end(), [](const Rect &a, const Rect &b) { return a.x < b.x; });
    return tools;
}

// The index and column editors, their tools dropped on the first table's
// name, open beside the table (its name and column headers stay in view:
// the index editor asks for clicks on them), wholly on the screen, over or
// beside the query window, and off Run; so with the query window moved.
// The interpreter's question about a CLEAR typed in the DOZ dialog opens
// over or beside that dialog, on the screen and off Run.
TEST_F(Windows, SchemaEditorsAndClearQuestionBesideWhatAsked)
{
    vxtest::ensure_demo();
    auto child = vxtest::start({launcher(), "-displayname", "beside-test", "-database", "demo"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("beside-test", query, display)) << child.err();
    const Rect s = screen();
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE("round " + std::to_string(round));
        if (round == 1) {
            vxtest::run({xdotool, "windowmove", "--sync", std::to_string(query), "380", "300"});
            ASSERT_TRUE(vxtest::wait_for([&] { return root_rect(dpy, query).x == 380; }, 20s));
        }
        vxtest::run({xdotool, "windowraise", std::to_string(query)});
        Rect run{};
        ASSERT_TRUE(vxtest::wait_for([&] { return (run = run_button(dpy, query)).w > 0; }, 20s)) << "no Run button";
        for (BuildTool tool : {INDEX_TOOL, COLUMN_TOOL}) {
            SCOPED_TRACE(tool == INDEX_TOOL ? "index editor" : "column editor");
            const Rect canvas = biggest_inside(dpy, query), q = root_rect(dpy, query);
            const int right = std::min({canvas.x + canvas.w, q.x + q.w - 24, s.w});
            const int bottom = std::min({canvas.y + canvas.h, q.y + q.h - 24, s.h});
            std::vector<Header> found;
            vxtest::wait_for(
                [&] {
                    return !(found = headers(dpy, {canvas.x, canvas.y, right - canvas.x, bottom - canvas.y})).empty();
                },
                20s);
            ASSERT_FALSE(found.empty()) << "no table on the canvas";
            const Header h = found[0];
            // The table's name row and column headers.
            const Rect table{h.edges.front(), h.top - 24, h.edges.back() - h.edges.front(), h.bottom - h.top + 24};
            std::vector<std::pair<Window, std::string>> all;
            program_windows(dpy, DefaultRootWindow(dpy), all, true);
            std::set<Window> known;
            for (auto &[w, name] : all)
                known.insert(w);
            Window box = 0;
            for (int attempt = 0; attempt < 3 && !box; attempt++) {
                const std::vector<Rect> tools = build_tools(dpy, query);
                ASSERT_EQ(tools.size(), 5u) << "no build tools found";
                const Rect &t = tools[tool];
                vxtest::pointer_to(0, t.x + t.w / 2, t.y + t.h / 2);
                vxtest::run({xdotool, "mousedown", "1"});
                const int x = h.edges[0] + 12, y = h.top - 8;
                for (int step = 1; step <= 4; step++)
                    vxtest::pointer_to(0, t.x + t.w / 2 + (x - t.x - t.w / 2) * step / 4, t.y + t.h / 2 + (y - t.y - t.h / 2) * step / 4);
                vxtest::run({xdotool, "mouseup", "1"});
                box = new_window(known, 8s);
            }
            ASSERT_NE(box, 0u) << "the drop opened nothing; " << child.err();
            const Rect b = root_rect(dpy, box), p = root_rect(dpy, query);
            EXPECT_GE(b.x, 0) << b;
            EXPECT_GE(b.y, 0) << b;
            EXPECT_LE(b.x + b.w, s.w) << b;
            EXPECT_LE(b.y + b.h, s.h) << b;
            EXPECT_TRUE(b.meets(p.grown(40))) << b << " not over or beside " << p;
            EXPECT_FALSE(b.meets(run)) << b << " covers the Run button " << run;
            EXPECT_FALSE(b.meets(table)) << b << " covers the table " << table;
            EXPECT_TRUE(dismiss(box));
        }
    }
    // CLEAR NUMS, answered with Cancel (the box's default): NUMS keeps its rows.
    ASSERT_TRUE(type_statement(query, "CLEAR NUMS")) << child.err();
    Window ask = 0;
    ASSERT_TRUE(vxtest::wait_for([&] { return (ask = titled(dpy, "Confirm")) != 0; }, 20s)) << child.err();
    const Window doz = titled(dpy, "DOZ Query");
    ASSERT_NE(doz, 0u);
    const Rect a = root_rect(dpy, ask), d = root_rect(dpy, doz), run = run_button(dpy, query);
    EXPECT_GE(a.x, 0) << a;
    EXPECT_GE(a.y, 0) << a;
    EXPECT_LE(a.x + a.w, s.w) << a;
    EXPECT_LE(a.y + a.h, s.h) << a;
    // Over the DOZ dialog (its middle inside it), not over another window
    // that only lies near it.
    const Rect middle{a.x + a.w / 2, a.y + a.h / 2, 1, 1};
    EXPECT_TRUE(middle.meets(d)) << a << " not over the DOZ dialog " << d << "; the display window is at "
                                 << root_rect(dpy, display);
    EXPECT_FALSE(a.meets(run)) << a << " covers the Run button " << run;
    EXPECT_TRUE(dismiss(ask));
    EXPECT_TRUE(dismiss(doz));
    EXPECT_EQ(end(child), 0) << child.err();
}

// A DOZ statement run from its dialog: the Run button shows Stop while the
// statement runs and Run again once it is over, whether it succeeded or
// failed; a failure's error box, waiting for its OK, already has Run
// beside it (the button's pixels as before the statement).
TEST_F(Windows, RunComesBackAfterAStatement)
{
    vxtest::ensure_demo();
    auto child = vxtest::start({launcher(), "-displayname", "run-test", "-database", "demo"});
    Window query = 0, display = 0;
    ASSERT_TRUE(both_windows("run-test", query, display)) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", std::to_string(display), "640", "0"});
    vxtest::run({xdotool, "windowraise", std::to_string(query)});
    Rect run{};
    ASSERT_TRUE(vxtest::wait_for([&] { return (run = run_and_new(dpy, query)).w > 0; }, 20s)) << "no Run button";
    // Run and New as they stand with no statement running.
    std::vector<unsigned long> idle;
    vxtest::wait_for(
        [&] {
            std::vector<unsigned long> now = pixels(dpy, run);
            const bool same = !now.empty() && now == idle;
            idle = std::move(now);
            return same;
        },
        10s);
    ASSERT_FALSE(idle.empty());
    struct Case {
        const char *statement;
        bool fails;
    } cases[] = {
        {"DISPLAY NOSUCH FROM DEPT", true},
        {"DISPLAY N FROM NUMS WHERE N<5", false},
        {"DISPLAY DNAME FROM NOSUCH", true},
        {"DISPLAY DNAME FROM DEPT", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        ASSERT_TRUE(type_statement(query, c.statement)) << child.err();
        if (c.fails) {
            Window box = 0;
            vxtest::wait_for([&] { return (box = titled(dpy, "Error")) != 0; }, 20s);
            ASSERT_NE(box, 0u) << "no error box; " << child.err();
            EXPECT_TRUE(vxtest::wait_for([&] { return pixels(dpy, run) == idle; }, 10s))
                << "the button is not Run while the error box waits";
            EXPECT_TRUE(close_window(box, "Return"));
        }
        EXPECT_TRUE(vxtest::wait_for([&] { return pixels(dpy, run) == idle; }, 20s))
            << "the button is not Run after the statement";
        if (Window d = titled(dpy, "DOZ Query")) {
            EXPECT_TRUE(dismiss(d));
        }
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_EQ(end(child), 0) << child.err();
}

}  // namespace
