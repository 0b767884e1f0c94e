// The installed program under a reparenting window manager (twm, which
// puts each window into a frame of its own and destroys the frame as the
// window goes down), driven from outside with xdotool: dialogs opened and
// closed again and again, the program running after every close.  Run
// only with the window manager (tests/main/CMakeLists.txt).

#include "vxtest_demo.h"
#include "xwinkit.h"

#include <memory>

using namespace std::chrono_literals;

namespace {

using namespace xwin;

// A dialog or box opened by an accelerator of one of the two windows.
struct Accelerator {
    bool from_query;  // else from the display window
    const char *key;
    const char *what;
};

class UnderWindowManager : public ProgramWindows {
protected:
    std::unique_ptr<vxtest::Child> child;
    vxtest::Result result;  // how it ended, once it has
    bool ended = false;
    Window query = 0, display = 0;

    bool framed(Window w) { return vxtest::framed(dpy, w); }
    // What a failure to open needs to be told apart: where the keys went
    // (the focus) and each window of the program's shown, framed or not.
    std::string windows_now()
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        std::string out = "focus " + std::to_string(focus);  // 0 none, 1 the pointer's window
        if (focus > static_cast<Window>(PointerRoot))
            out += " \"" + window_title(dpy, focus) + "\"";
        out += "; windows:";
        std::vector<std::pair<Window, std::string>> all;
        program_windows(dpy, DefaultRootWindow(dpy), all, true);
        for (auto &[w, title] : all)
            out += " " + std::to_string(w) + " \"" + title + "\"" + (framed(w) ? " framed" : "");
        return out;
    }
    bool running()
    {
        if (!ended)
            ended = child->wait(0ms, result);
        return !ended;
    }
    // The program on DEMO, a graph in its display window.
    void start(const std::string &title)
    {
        vxtest::ensure_demo();
        child.reset(new vxtest::Child(vxtest::start({launcher(), "-displayname", title, "-database", "demo"})));
        ASSERT_TRUE(both_windows(title, query, display)) << child->err();
        ASSERT_TRUE(vxtest::wait_for([&] { return framed(query) && framed(display); }, 10s))
            << "no window manager framed the windows";
        ASSERT_TRUE(type_statement(query, "DISPLAY N*N, N FROM NUMS WHERE N<50")) << child->err();
        if (Window doz = titled(dpy, "DOZ Query")) {
            ASSERT_TRUE(dismiss(doz));
        }
        const Rect canvas = biggest_inside(dpy, display);
        const std::vector<unsigned long> empty = pixels(dpy, canvas);
        type_keys(display, {"ctrl+g"});
        ASSERT_TRUE(vxtest::wait_for([&] { return pixels(dpy, canvas) != empty; }, 30s)) << "no graph drawn";
    }
    // Opens the dialog `times` times and closes it with Escape; the program
    // runs on after each close.
    void open_and_close(const Accelerator &a, int times)
    {
        SCOPED_TRACE(a.what);
        const Window parent = a.from_query ? query : display;
        for (int round = 0; round < times; round++) {
            SCOPED_TRACE("round " + std::to_string(round));
            std::vector<std::pair<Window, std::string>> all;
            program_windows(dpy, DefaultRootWindow(dpy), all, true);
            std::set<Window> known;
            for (auto &[w, name] : all)
                known.insert(w);
            Window box = 0;
            for (int attempt = 0; attempt < 3 && !box && running(); attempt++) {
                type_keys(parent, {a.key});
                box = new_window(known, 8s);
            }
            ASSERT_NE(box, 0u) << a.key << " opened nothing; " << windows_now() << "; " << child->err();
            EXPECT_TRUE(vxtest::wait_for([&] { return framed(box); }, 10s)) << "not framed";
            ASSERT_TRUE(dismiss(box)) << child->err();
            // The close is over once the window manager has let the window go.
            if (!vxtest::wait_for([&] { return !framed(box) || !running(); }, 10s))
                fprintf(stderr, "round %d: %s still framed after 10 s; %s\n", round, a.what, windows_now().c_str());
            ASSERT_TRUE(running()) << "ended by the close; " << child->err();
        }
    }
    void TearDown() override
    {
        if (child && running()) {
            EXPECT_EQ(end(*child), 0) << child->err();
        }
        ProgramWindows::TearDown();
    }
};

// Each dialog and box the windows' accelerators open (the dialog table of
// the window tests), opened and closed ten times.
TEST_F(UnderWindowManager, DialogTableOpenedAndClosedTenTimes)
{
    ASSERT_NO_FATAL_FAILURE(start("wm-table"));
    const Accelerator table[] = {
        {true, "ctrl+q", "DOZ"},
        {true, "ctrl+o", "open"},
        {true, "ctrl+t", "target"},
        {true, "ctrl+l", "procedures"},
        {true, "ctrl+e", "quit confirm"},
        {false, "ctrl+3", "print settings"},
        {false, "ctrl+n", "new graph"},
        {false, "ctrl+l", "load graph"},
        {false, "ctrl+1", "load colour map"},
    };
    for (const Accelerator &a : table) {
        ASSERT_NO_FATAL_FAILURE(open_and_close(a, 10));
    }
}

// Each of the display window's graph formatting dialogs closed (twice).
TEST_F(UnderWindowManager, FormatDialogsClosed)
{
    ASSERT_NO_FATAL_FAILURE(start("wm-format"));
    const Accelerator formats[] = {
        {false, "shift+g", "graph kind"},   {false, "shift+a", "axes"},          {false, "shift+t", "titles"},
        {false, "shift+o", "overlays"},     {false, "shift+f", "fonts"},         {false, "shift+l", "layout"},
        {false, "shift+m", "misc"},         {false, "shift+y", "multiple y"},    {false, "shift+k", "legend"},
        {false, "shift+s", "legend text"},  {false, "shift+c", "colour bar"},    {false, "shift+r", "thresholds"},
        {false, "shift+p", "graph options"}, {false, "shift+i", "implicit axes"}, {false, "shift+b", "background"},
    };
    for (const Accelerator &a : formats) {
        ASSERT_NO_FATAL_FAILURE(open_and_close(a, 2));
    }
}

// The DOZ dialog opened and closed twenty times.
TEST_F(UnderWindowManager, DozDialogOpenedAndClosedTwentyTimes)
{
    ASSERT_NO_FATAL_FAILURE(start("wm-doz"));
    ASSERT_NO_FATAL_FAILURE(open_and_close({true, "ctrl+q", "DOZ"}, 20));
}

}  // namespace
