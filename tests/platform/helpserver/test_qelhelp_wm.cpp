// The help window under a reparenting window manager (twm) that is slow to
// take it on: twm is held, by a hook loaded into it (twmhold.cpp), after it
// has framed and mapped the window and before it finishes, while the
// window is closed through the window manager's close and, in one case,
// asked for again.  On a busy machine twm lags so by chance.  When twm
// catches up it maps the closed window once more and then lets it go,
// shown on the root without a frame: the server must hide it again, and a
// window asked for again opens framed where it was.

#include <gtest/gtest.h>

#include "helpprops.h"
#include "vxtest.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct Place {
    Window parent = 0;
    int map_state = IsUnmapped;
    long wm_state = -1;  // -1: no WM_STATE
    int x = 0, y = 0;    // the frame's, or the window's own on the root
};

std::ostream &operator<<(std::ostream &os, const Place &p)
{
    return os << "map state " << p.map_state << ", WM_STATE " << p.wm_state << ", at " << p.x << "," << p.y
              << (p.parent ? " in a frame" : " on the root");
}

class SlowWindowManager : public ::testing::Test {
protected:
    Display *d = nullptr;
    std::string dir, hold;
    vxtest::Options opts;

    void SetUp() override
    {
        d = XOpenDisplay(nullptr);
        ASSERT_TRUE(d);
        // (A window gone is a failure to report, not an end.)
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        helpprops::clear(d);
        dir = vxtest::temp_dir("qelhelp-wm");
        hold = dir + "/hold";
        fs::create_directories(dir + "/help/C");
        std::ofstream(dir + "/help/C/vostrelane.help") << "@803 Error message\nSomething went wrong.\n"
                                                          "@42 Answer\nForty-two.\n";
        // As the window tests' twm: windows where their programs ask.
        std::ofstream(dir + "/twmrc") << "RandomPlacement\nUsePPosition \"on\"\nNoGrabServer\n";
        opts.set_env["DOZ_CLIENT_DIR"] = dir;
        opts.set_env["LANG"] = "C";
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGUSR2);
        sigprocmask(SIG_BLOCK, &s, nullptr);
    }

    void TearDown() override
    {
        fs::remove(hold);
        Window w = helpprops::target(d);
        if (w && helpprops::window_alive(d, w)) {
            long pid = helpprops::window_pid(d, w);
            if (pid > 0)
                kill(static_cast<pid_t>(pid), SIGKILL);
        }
        helpprops::clear(d);
        XCloseDisplay(d);
        fs::remove_all(dir);
    }

    // twm with the hook.
    vxtest::Child start_twm()
    {
        vxtest::Options o;
        o.set_env = {{"LD_PRELOAD", TWMHOLD_PATH}, {"VX_TWM_HOLD", hold}, {"HOME", dir}, {"LANG", "C"}};
        o.unset_env = {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"};
        o.timeout = 600s;
        return vxtest::start({"/usr/bin/twm", "-f", dir + "/twmrc"}, o);
    }
    // True once the window manager frames a window of this client's.
    bool managing()
    {
        const Window probe = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 8, 8, 0, 0, 0);
        XMapWindow(d, probe);
        XSync(d, False);
        const bool framed = vxtest::wait_for([&] { return place(probe).parent != 0; }, 30s);
        XDestroyWindow(d, probe);
        XSync(d, False);
        return framed;
    }

    // The server started as the help client starts it; its window.
    Window start_server()
    {
        auto c = vxtest::start({QELHELP_PATH, "-server", "-display", DisplayString(d)}, opts);
        vxtest::Result r;
        if (!c.wait(20s, r))
            return 0;
        sigset_t s;
        sigemptyset(&s);
        sigaddset(&s, SIGUSR2);
        timespec ts{5, 0};
        return sigtimedwait(&s, nullptr, &ts) == SIGUSR2 ? helpprops::target(d) : 0;
    }

    Place place(Window w)
    {
        Place p;
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n))
            return p;
        if (children)
            XFree(children);
        XWindowAttributes a{};
        XGetWindowAttributes(d, parent == root ? w : parent, &a);
        p.parent = parent == root ? 0 : parent;
        p.x = a.x;
        p.y = a.y;
        XGetWindowAttributes(d, w, &a);
        p.map_state = a.map_state;
        const Atom wm_state = XInternAtom(d, "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        if (XGetWindowProperty(d, w, wm_state, 0, 1, False, wm_state, &type, &format, &count, &after, &data) ==
                Success &&
            type == wm_state && format == 32 && count == 1)
            p.wm_state = *reinterpret_cast<long *>(data);
        if (data)
            XFree(data);
        return p;
    }

    // Shown, framed by twm, at `x`,`y` when asked.
    bool framed(Window w, Place &p, const Place *at = nullptr)
    {
        p = place(w);
        return p.map_state == IsViewable && p.parent && p.wm_state == NormalState &&
               (!at || (p.x == at->x && p.y == at->y));
    }
    // Hidden, and let go by twm: on the root, its WM_STATE withdrawn.
    bool hidden(Window w, Place &p)
    {
        p = place(w);
        return p.map_state == IsUnmapped && !p.parent && p.wm_state != NormalState && p.wm_state != IconicState;
    }

    std::string shown(Window w) { return helpprops::window_string(d, w, "Help Text"); }
    const std::string answer_803 = "Error message\nSomething went wrong.";

    // The window manager's close.
    void close(Window w)
    {
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = w;
        ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
        ev.xclient.format = 32;
        ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
        ev.xclient.data.l[1] = CurrentTime;
        XSendEvent(d, w, False, NoEventMask, &ev);
        XFlush(d);
    }
};

TEST_F(SlowWindowManager, ClosedWindowStaysHiddenAndReopensFramedWhereItWas)
{
    vxtest::Child wm = start_twm();
    ASSERT_TRUE(managing()) << wm.err();
    const Window w = start_server();
    ASSERT_NE(w, 0u);
    Place p, first;
    helpprops::request(d, w, 42);
    ASSERT_TRUE(vxtest::wait_for([&] { return framed(w, p); }, 10s)) << p;
    // Moved away from where it opened (twm moves its frame).
    XMoveWindow(d, w, p.x + 137, p.y + 91);
    XFlush(d);
    ASSERT_TRUE(vxtest::wait_for([&] { return framed(w, first) && first.x != p.x && first.y != p.y; }, 10s))
        << first;
    close(w);
    ASSERT_TRUE(vxtest::wait_for([&] { return hidden(w, p); }, 10s)) << p;

    struct {
        const char *what;
        bool asked_while_held;
    } cases[] = {{"closed while twm takes it on", false}, {"closed and asked for again meanwhile", true}};
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        // (Whole when twm reads it.)
        std::ofstream(hold + ".new") << w;
        fs::rename(hold + ".new", hold);
        helpprops::request(d, w, 42);
        ASSERT_TRUE(vxtest::wait_for([&] { return fs::exists(hold + ".held"); }, 10s)) << "twm never held";
        // Held as it finishes: the window framed and shown already.
        EXPECT_TRUE(framed(w, p, &first)) << p;
        EXPECT_TRUE(vxtest::wait_for([&] { return shown(w) == "Answer\nForty-two."; }, 10s)) << shown(w);
        close(w);
        EXPECT_TRUE(vxtest::wait_for([&] { return place(w).map_state == IsUnmapped; }, 10s)) << place(w);
        // Asked for meanwhile: the server has taken the request (its
        // text is public) before twm goes on.
        if (c.asked_while_held) {
            helpprops::request(d, w, 803);
            EXPECT_TRUE(vxtest::wait_for([&] { return shown(w) == answer_803; }, 10s)) << shown(w);
        }
        fs::remove(hold);
        if (!c.asked_while_held) {
            EXPECT_TRUE(vxtest::wait_for([&] { return hidden(w, p); }, 10s)) << "left " << p;
            helpprops::request(d, w, 803);
        }
        EXPECT_TRUE(vxtest::wait_for([&] { return framed(w, p, &first); }, 10s))
            << p << ", not framed where it was, at " << first.x << "," << first.y;
        EXPECT_EQ(shown(w), answer_803);
        close(w);
        ASSERT_TRUE(vxtest::wait_for([&] { return hidden(w, p); }, 10s)) << p;
    }
}

}  // namespace
