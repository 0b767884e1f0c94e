// The help server's questions about other clients' windows, asked of
// windows that are gone: each answers "not known" where an unguarded
// request would meet BadWindow, which Xlib's default handler (left in
// place here, as in the server) turns into the end of the process.  Run
// with and without a window manager, whose frames come and go with the
// windows they hold.

#include <cstdlib>
#include <gtest/gtest.h>

#include "helpwin.h"
#include "vxtest.h"

#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

class HelpWindows : public ::testing::Test {
protected:
    Display *d = nullptr;      // the help server's connection
    Display *other = nullptr;  // another client's, whose windows come and go

    void SetUp() override
    {
        d = XOpenDisplay(nullptr);
        other = XOpenDisplay(nullptr);
        ASSERT_TRUE(d && other);
    }
    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        if (d)
            XCloseDisplay(d);
    }

    // A top-level window of the other client, shown (framed, under a window
    // manager) at (x, y).
    Window shown_window(int x, int y, int w, int h)
    {
        Window win = XCreateSimpleWindow(other, DefaultRootWindow(other), x, y, static_cast<unsigned>(w),
                                         static_cast<unsigned>(h), 0, 0, 0);
        XSizeHints hints{};
        hints.flags = USPosition | PPosition;
        hints.x = x;
        hints.y = y;
        XSetWMNormalHints(other, win, &hints);
        XMapWindow(other, win);
        XSync(other, False);
        vxtest::wait_for(
            [&] {
                XWindowAttributes a{};
                return XGetWindowAttributes(other, win, &a) && a.map_state == IsViewable;
            },
            10s);
        return win;
    }

    bool managed()
    {
        // A window manager holds the root's substructure redirection.
        XSetWindowAttributes attr{};
        attr.event_mask = SubstructureRedirectMask;
        static bool refused;
        refused = false;
        XSync(d, False);
        auto old = XSetErrorHandler([](Display *, XErrorEvent *) {
            refused = true;
            return 0;
        });
        XChangeWindowAttributes(d, DefaultRootWindow(d), CWEventMask, &attr);
        XSync(d, False);
        XSetErrorHandler(old);
        if (!refused) {
            attr.event_mask = 0;
            XChangeWindowAttributes(d, DefaultRootWindow(d), CWEventMask, &attr);
            XSync(d, False);
        }
        return refused;
    }
};

TEST_F(HelpWindows, AWindowShownAndGone)
{
    const bool wm = managed();
    Window w = shown_window(100, 120, 200, 150);
    // Once framed (under a window manager), the frame holds the window.
    Window frame = 0;
    ASSERT_TRUE(vxtest::wait_for([&] { return (frame = helpwin_frame_of(d, w)) != 0 && (!wm || frame != w); }, 10s));
    HelpRect r;
    ASSERT_TRUE(helpwin_root_rect(d, w, r));
    EXPECT_EQ(r.w, 200);
    EXPECT_EQ(r.h, 150);
    HelpExtents e;
    ASSERT_TRUE(helpwin_frame_extents(d, w, e));
    if (wm) {
        EXPECT_GT(e.top, 0) << "a title bar";
    } else {
        EXPECT_EQ(frame, w);
        EXPECT_EQ(e.left + e.top + e.right + e.bottom, 0);
    }
    // Shown: among the other windows, unless it is the asker's.  Its own
    // place, or its frame's with the frame's border: other tests' windows
    // share this display and may cover it, but not at its size.
    HelpRect framed{};
    ASSERT_TRUE(helpwin_root_rect(d, frame, framed));
    auto holds = [&](const std::vector<HelpRect> &v) {
        for (const HelpRect &o : v)
            if (o.x <= r.x && o.y <= r.y && o.x + o.w >= r.x + r.w && o.y + o.h >= r.y + r.h &&
                std::abs(o.w - framed.w) <= 16 && std::abs(o.h - framed.h) <= 16)
                return true;
        return false;
    };
    EXPECT_TRUE(holds(helpwin_shown_windows(d, 0, 0)));
    EXPECT_FALSE(holds(helpwin_shown_windows(d, w, 0)));

    // Gone (and its frame with it): every question answers "not known",
    // and the process goes on.
    XDestroyWindow(other, w);
    XSync(other, False);
    if (wm) {
        EXPECT_TRUE(vxtest::wait_for(
            [&] {
                HelpRect fr;
                return !helpwin_root_rect(d, frame, fr);
            },
            10s))
            << "the frame stays";
    }
    EXPECT_FALSE(helpwin_root_rect(d, w, r));
    EXPECT_EQ(helpwin_frame_of(d, w), 0u);
    EXPECT_EQ(helpwin_frame_of(d, frame), 0u);
    EXPECT_FALSE(helpwin_frame_extents(d, w, e));
    EXPECT_FALSE(helpwin_frame_extents(d, frame, e));
    EXPECT_FALSE(holds(helpwin_shown_windows(d, w, 0)));
    EXPECT_FALSE(holds(helpwin_shown_windows(d, frame, 0)));
}

// Windows destroyed by the other client while the questions run: a walk
// up from a window and the list of shown windows meet windows that went
// between two of their requests.  (Whether a window goes mid-walk or
// before it is up to the X server's order; either way nothing may end the
// process.)
TEST_F(HelpWindows, WindowsGoingWhileAsked)
{
    for (int round = 0; round < 40; round++) {
        std::vector<Window> made;
        for (int k = 0; k < 6; k++) {
            Window top = XCreateSimpleWindow(other, DefaultRootWindow(other), 20 * k, 10 * k, 80, 60, 0, 0, 0);
            Window inner = XCreateSimpleWindow(other, top, 5, 5, 40, 30, 0, 0, 0);
            XMapWindow(other, inner);
            XMapWindow(other, top);
            made.push_back(inner);
            made.push_back(top);
        }
        XSync(other, False);
        // Destroyed without waiting: the questions below race the requests.
        for (size_t k = 0; k < made.size(); k += 2)
            XDestroyWindow(other, made[k + 1]);
        XFlush(other);
        for (Window w : made) {
            HelpRect r;
            HelpExtents e;
            helpwin_frame_of(d, w);
            helpwin_frame_extents(d, w, e);
            helpwin_root_rect(d, w, r);
            helpwin_shown_windows(d, w, 0);
        }
        XSync(other, False);
    }
    // Still connected, and the answers for gone windows are "not known".
    HelpRect r;
    EXPECT_FALSE(helpwin_root_rect(d, 0x1fffffff, r));
    EXPECT_TRUE(helpwin_root_rect(d, DefaultRootWindow(d), r));
}

}  // namespace
