// The scoped X error trap: a request about a window another client has
// destroyed is passed over under it, while errors of another kind, errors
// of requests made before it and errors after it reach the handler in place.

#include <gtest/gtest.h>  // before the X headers, which define None

#include "xtrap.h"

#include <X11/Xatom.h>

#include <vector>

namespace {

std::vector<unsigned char> seen;  // the codes the handler in place was given
int note(Display *, XErrorEvent *e)
{
    seen.push_back(e->error_code);
    return 0;
}

class Trap : public ::testing::Test {
protected:
    Display *dpy = nullptr, *other = nullptr;
    Window gone = 0;
    void SetUp() override
    {
        seen.clear();
        XSetErrorHandler(note);
        dpy = XOpenDisplay(nullptr);
        other = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        ASSERT_NE(other, nullptr);
        // Another client's window, destroyed by that client.
        gone = XCreateSimpleWindow(other, DefaultRootWindow(other), 0, 0, 10, 10, 0, 0, 0);
        XSync(other, False);
        XDestroyWindow(other, gone);
        XSync(other, False);
    }
    void TearDown() override
    {
        if (other)
            XCloseDisplay(other);
        if (dpy)
            XCloseDisplay(dpy);
        XSetErrorHandler(nullptr);
    }
};

TEST_F(Trap, RequestsAboutAWindowGonePassedOver)
{
    {
        XErrorTrap trap(dpy);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        EXPECT_FALSE(XQueryTree(dpy, gone, &root, &parent, &children, &n));
        int x = 0, y = 0;
        unsigned w = 0, h = 0, border = 0, depth = 0;
        EXPECT_FALSE(XGetGeometry(dpy, gone, &root, &x, &y, &w, &h, &border, &depth));
        XEvent ev{};
        ev.xclient.type = ClientMessage;
        ev.xclient.window = gone;
        ev.xclient.format = 32;
        XSendEvent(dpy, gone, False, NoEventMask, &ev);
        EXPECT_TRUE(trap.lost());
    }
    EXPECT_TRUE(seen.empty());
    // The handler in place again once the trap ends.
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, gone, &a);
    XSync(dpy, False);
    EXPECT_EQ(seen, std::vector<unsigned char>{BadWindow});
}

TEST_F(Trap, OtherErrorsReachTheHandler)
{
    struct Case {
        const char *what;
        bool before;  // asked before the trap, unanswered when it begins
        bool window;  // about the window gone, else an atom that is none
    } cases[] = {
        {"another error under the trap", false, false},
        {"a window error asked before the trap", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        seen.clear();
        auto ask = [&] {
            if (c.window)
                XMapWindow(dpy, gone);
            else
                XGetAtomName(dpy, static_cast<Atom>(0x7ffffff0));
        };
        if (c.before)
            ask();
        {
            XErrorTrap trap(dpy);
            if (!c.before)
                ask();
            EXPECT_FALSE(trap.lost());
        }
        EXPECT_EQ(seen.size(), 1u);
    }
}

TEST_F(Trap, NestedTrapsEachSeeTheirOwn)
{
    XErrorTrap outer(dpy);
    {
        XErrorTrap inner(dpy);
        XMapWindow(dpy, gone);
        EXPECT_TRUE(inner.lost());
        // Another error inside both still reaches the handler in place.
        XGetAtomName(dpy, static_cast<Atom>(0x7ffffff0));
        XSync(dpy, False);
        EXPECT_EQ(seen, std::vector<unsigned char>{BadAtom});
    }
    EXPECT_FALSE(outer.lost());
    XUnmapWindow(dpy, gone);
    EXPECT_TRUE(outer.lost());
}

// A request of the outer trap still unanswered when an inner one begins
// counts for the outer trap alone.
TEST_F(Trap, AnOuterRequestUnansweredCountsForTheOuterTrap)
{
    XErrorTrap outer(dpy);
    XMapWindow(dpy, gone);
    {
        // The error comes in while the inner trap waits.
        XErrorTrap inner(dpy);
        EXPECT_FALSE(inner.lost());
    }
    EXPECT_TRUE(outer.lost());
    EXPECT_TRUE(seen.empty());
}

}  // namespace
