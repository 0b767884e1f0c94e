// The zoom tool as a user reaches it: the installed program on the demo
// database as BRASK, a query typed into the DOZ dialog (Ctrl-Q), its
// result as a graph (Ctrl-G), the zoom tool (Ctrl-O) driven by xdotool;
// the display window's pixels read back.  Limits typed high before low
// draw what the same limits in order draw; a pan to the right and one up
// (the pan share set to a half by -xrm) draw what the limits moved by half
// the window draw; Previous and Unzoom give back the zoomed and the whole
// picture; an emptied field rings the bell and changes nothing.

#include "vxtest.h"
#include "vxtest_demo.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

const std::string xdotool = "/usr/bin/xdotool";
std::string launcher() { return vxtest::install_dir() + "/bin/vostrelane"; }

int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

// A top-level window of the program: by WM_CLASS and, when given, the
// beginning of its title; `with_command`: the application shell.
Window find_window(Display *dpy, Window w, const char *title, bool with_command = false)
{
    XClassHint hint;
    if (XGetClassHint(dpy, w, &hint)) {
        bool match = std::string(hint.res_class) == "Vostrelane";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match && with_command) {
            char **argv = nullptr;
            int argc = 0;
            match = XGetCommand(dpy, w, &argv, &argc) != 0;
            if (argv)
                XFreeStringList(argv);
        }
        char *name = nullptr;
        if (match && title) {
            match = XFetchName(dpy, w, &name) && name && std::string(name).rfind(title, 0) == 0;
            if (name)
                XFree(name);
        }
        XWindowAttributes a{};
        if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++)
            found = find_window(dpy, children[i], title, with_command);
        if (children)
            XFree(children);
    }
    return found;
}

// The mapped children of a window, in the order they were made.
std::vector<Window> mapped_children(Display *dpy, Window w)
{
    std::vector<Window> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state != IsUnmapped)
                out.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    return out;
}

// The first window below `w` with exactly `count` mapped children.
Window with_children(Display *dpy, Window w, size_t count)
{
    const std::vector<Window> kids = mapped_children(dpy, w);
    if (kids.size() == count)
        return w;
    for (Window k : kids)
        if (Window f = with_children(dpy, k, count))
            return f;
    return 0;
}

struct Box {
    Window w;
    int x, y, width, height;  // within the parent
};
Box box_of(Display *dpy, Window w)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    return {w, a.x, a.y, a.width, a.height};
}

// The first mapped window below `w` of a height in [low, high] at least
// `wide` pixels wide (a one-line text field).
Window text_line(Display *dpy, Window w, int low, int high, int wide)
{
    for (Window k : mapped_children(dpy, w)) {
        const Box b = box_of(dpy, k);
        if (b.height >= low && b.height <= high && b.width >= wide && mapped_children(dpy, k).empty())
            return k;
        if (Window f = text_line(dpy, k, low, high, wide))
            return f;
    }
    return 0;
}

std::vector<unsigned char> picture(Display *dpy, Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a))
        return {};
    XImage *im = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!im)
        return {};
    std::vector<unsigned char> out;
    out.reserve(static_cast<size_t>(a.width) * a.height * 3);
    for (int y = 0; y < a.height; y++)
        for (int x = 0; x < a.width; x++) {
            const unsigned long p = XGetPixel(im, x, y);
            out.push_back(static_cast<unsigned char>(p >> 16));
            out.push_back(static_cast<unsigned char>(p >> 8));
            out.push_back(static_cast<unsigned char>(p));
        }
    XDestroyImage(im);
    return out;
}

std::string id(Window w) { return std::to_string(w); }

class ZoomRoad : public ::testing::Test {
protected:
    Display *dpy = nullptr;
    int xkb_event = 0;
    void SetUp() override
    {
        XSetErrorHandler(ignore_x_errors);
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        ASSERT_TRUE(XkbQueryExtension(dpy, &opcode, &xkb_event, &error, &major, &minor));
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
        XSync(dpy, False);
    }
    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    // Bells heard since the last call.
    int bells()
    {
        XSync(dpy, False);
        int n = 0;
        while (XPending(dpy)) {
            XEvent ev;
            XNextEvent(dpy, &ev);
            if (ev.type == xkb_event && reinterpret_cast<XkbAnyEvent *>(&ev)->xkb_type == XkbBellNotify)
                n++;
        }
        return n;
    }
    Window wait_window(const char *title, bool with_command = false)
    {
        Window w = 0;
        vxtest::wait_for([&] { return (w = find_window(dpy, DefaultRootWindow(dpy), title, with_command)) != 0; },
                         60s);
        return w;
    }
    // Keys typed into a top-level window.
    void keys(Window w, const std::vector<std::string> &names)
    {
        vxtest::run({xdotool, "mousemove", "--sync", "--window", id(w), "5", "5"});
        vxtest::run({xdotool, "windowfocus", "--sync", id(w)});
        std::vector<std::string> argv = {xdotool, "key", "--clearmodifiers"};
        argv.insert(argv.end(), names.begin(), names.end());
        vxtest::run(argv);
    }
    void click(Window w)
    {
        vxtest::run({xdotool, "mousemove", "--sync", "--window", id(w), "6", "6"});
        vxtest::run({xdotool, "click", "1"});
    }
    // A field's text replaced: clicked, emptied from its end, typed.
    void retype(Window shell, Window field, const std::string &text)
    {
        vxtest::run({xdotool, "windowfocus", "--sync", id(shell)});
        click(field);
        vxtest::run({xdotool, "key", "End"});
        vxtest::run({xdotool, "key", "--repeat", "45", "BackSpace"});
        if (!text.empty())
            vxtest::run({xdotool, "type", text});
    }
    // The window's picture once it has stopped changing and differs from
    // `from` (bounded; a picture caught mid-draw fails the comparisons
    // that follow, it never passes them).
    std::vector<unsigned char> settled(Window w, const std::vector<unsigned char> &from)
    {
        std::vector<unsigned char> last;
        int same = 0;
        vxtest::wait_for(
            [&] {
                std::vector<unsigned char> now = picture(dpy, w);
                if (now == from) {
                    same = 0;
                    return false;
                }
                same = now == last ? same + 1 : 0;
                last = std::move(now);
                return same >= 3;
            },
            30s);
        return last;
    }
    bool becomes(Window w, const std::vector<unsigned char> &want)
    {
        return vxtest::wait_for([&] { return picture(dpy, w) == want; }, 30s);
    }
};

TEST_F(ZoomRoad, TypedLimitsPansPreviousAndUnzoomThroughTheZoomTool)
{
    vxtest::ensure_demo();
    vxtest::Options o;
    o.set_env["QYUSER"] = "BRASK";
    o.set_env["LANG"] = "C";
    o.unset_env = {"LC_ALL", "LC_CTYPE", "LC_NUMERIC"};
    o.timeout = 300s;
    auto child = vxtest::start({launcher(), "-database", "DEMO", "-displayname", "zoom-road", "-xrm",
                                "*percentagePan: 50"},
                               o);
    const Window display = wait_window("zoom-road");
    ASSERT_NE(display, 0u) << child.err();
    const Window query = wait_window(nullptr, true);
    ASSERT_NE(query, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(query), "700", "600"});
    vxtest::run({xdotool, "windowmove", "--sync", id(display), "0", "0"});
    vxtest::run({xdotool, "windowsize", "--sync", id(display), "640", "480"});

    // The query typed into the DOZ dialog's statement line, then its
    // result as a graph.
    const std::vector<unsigned char> empty = settled(display, {});
    Window doz = 0;
    for (int attempt = 0; attempt < 3 && !doz; attempt++) {
        keys(query, {"ctrl+q"});
        vxtest::wait_for([&] { return (doz = find_window(dpy, DefaultRootWindow(dpy), "DOZ Query")) != 0; }, 10s);
    }
    ASSERT_NE(doz, 0u) << child.err();
    const Window statement = text_line(dpy, doz, 20, 40, 200);
    ASSERT_NE(statement, 0u);
    vxtest::run({xdotool, "windowfocus", "--sync", id(doz)});
    click(statement);
    vxtest::run({xdotool, "type", "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"});
    vxtest::run({xdotool, "key", "Return"});
    const std::vector<unsigned char> table = settled(display, empty);
    keys(display, {"ctrl+g"});
    const std::vector<unsigned char> whole = settled(display, table);

    Window zoom = 0;
    for (int attempt = 0; attempt < 3 && !zoom; attempt++) {
        keys(display, {"ctrl+o"});
        vxtest::wait_for([&] { return (zoom = find_window(dpy, DefaultRootWindow(dpy), "Zoom and Pan")) != 0; },
                         10s);
    }
    ASSERT_NE(zoom, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(zoom), "660", "0"});
    // The limits' form holds the four fields (the taller windows, in rows)
    // and the four buttons (in a row); the pans' form the four arrows as a
    // cross.
    const Window limits = with_children(dpy, zoom, 8), pans = with_children(dpy, zoom, 4);
    ASSERT_NE(limits, 0u);
    ASSERT_NE(pans, 0u);
    std::vector<Box> l, p;
    for (Window k : mapped_children(dpy, limits))
        l.push_back(box_of(dpy, k));
    for (Window k : mapped_children(dpy, pans))
        p.push_back(box_of(dpy, k));
    std::sort(l.begin(), l.end(), [](const Box &a, const Box &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    std::sort(p.begin(), p.end(), [](const Box &a, const Box &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    const Window xlo = l[0].w, xhi = l[1].w, ylo = l[2].w, yhi = l[3].w, setzoom = l[4].w, pop = l[6].w,
                 unzoom = l[7].w;
    const Window up = p[0].w, right = p[2].w;
    EXPECT_TRUE(becomes(display, whole)) << "the dialog moved beside the graph, the graph shown whole again";

    // The demo's revenue of department 10 over 2024 and 2025: x seconds
    // since the epoch, y the revenue.  Whole numbers, so that half a
    // window is exact.
    auto type_limits = [&](const char *a, const char *b, const char *c, const char *d) {
        retype(zoom, xlo, a);
        retype(zoom, xhi, b);
        retype(zoom, ylo, c);
        retype(zoom, yhi, d);
    };
    const char *x1 = "1720000000", *x2 = "1740000000", *y1 = "800", *y2 = "1600";
    bells();
    type_limits(x1, x2, y1, y2);
    click(setzoom);
    const std::vector<unsigned char> zoomed = settled(display, whole);
    ASSERT_FALSE(zoomed.empty());
    click(unzoom);
    ASSERT_TRUE(becomes(display, whole)) << "unzoomed";
    type_limits(x2, x1, y2, y1);
    click(setzoom);
    EXPECT_TRUE(becomes(display, zoomed)) << "high before low draws what low before high draws";
    EXPECT_EQ(bells(), 0);

    // Half a window to the right, then half up: what the moved limits draw.
    click(right);
    const std::vector<unsigned char> panned_right = settled(display, zoomed);
    click(up);
    const std::vector<unsigned char> panned_up = settled(display, panned_right);
    // The same through typed limits, from the whole graph.
    click(unzoom);
    ASSERT_TRUE(becomes(display, whole));
    type_limits("1730000000", "1750000000", y1, y2);
    click(setzoom);
    EXPECT_TRUE(becomes(display, panned_right)) << "a pan right moves the window by half its width";
    type_limits("1730000000", "1750000000", "1200", "2000");
    click(setzoom);
    EXPECT_TRUE(becomes(display, panned_up)) << "a pan up moves the window by half its height";

    // Previous: the zoom before the last typed one; Unzoom: the whole graph.
    click(pop);
    EXPECT_TRUE(becomes(display, panned_right)) << "previous";
    click(unzoom);
    EXPECT_TRUE(becomes(display, whole)) << "unzoomed";
    EXPECT_EQ(bells(), 0);

    // An emptied field rings the bell and changes nothing.
    type_limits(x1, x2, y1, y2);
    retype(zoom, ylo, "");
    click(setzoom);
    EXPECT_TRUE(vxtest::wait_for([&] { return bells() > 0; }, 30s)) << "the bell";
    EXPECT_TRUE(picture(dpy, display) == whole) << "nothing zoomed";

    kill(child.pid, SIGTERM);
    vxtest::Result r;
    EXPECT_TRUE(child.wait(30s, r)) << child.err();
}

}  // namespace
