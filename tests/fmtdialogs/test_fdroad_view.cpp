// The zoom tool as a user reaches it: the installed program on the demo
// database as BRASK, a query typed into the DOZ dialog (Ctrl-Q), its
// result as a graph (Ctrl-G), the zoom tool (Ctrl-O) driven by xdotool;
// the display window's pixels read back.  Limits typed high before low
// draw what the same limits in order draw; a pan to the right and one up
// (the pan share set to a half by -xrm) draw what the limits moved by half
// the window draw; Previous and Unzoom give back the zoomed and the whole
// picture; an emptied field rings the bell and changes nothing.
// An arrow as a user draws one: Ctrl-F1, a body, Arrows, two added, the
// second's tip typed as the numbers of the line's 182nd point (the demo
// script's rows read through the engine) with size 20, the first deleted,
// OK in both dialogs and a click: the arrow ends at that point's pixel as
// the axes drawn and the zoom tool's limits place it.

#include "vxtest.h"
#include "vxtest_demo.h"

#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <X11/Xatom.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <map>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>
#include <filesystem>
#include <sstream>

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

// The text a field offers as PRIMARY once it has taken it (bounded wait).
std::string primary(Display *dpy, Window field)
{
    vxtest::wait_for([&] { return XGetSelectionOwner(dpy, XA_PRIMARY) == field; }, 10s);
    const Window me = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom prop = XInternAtom(dpy, "VX_ROAD_PRIMARY", False);
    XConvertSelection(dpy, XA_PRIMARY, XA_STRING, prop, me, CurrentTime);
    XFlush(dpy);
    std::string out;
    bool done = false;
    vxtest::wait_for(
        [&] {
            XEvent ev;
            while (XCheckTypedWindowEvent(dpy, me, SelectionNotify, &ev)) {
                done = true;
                if (ev.xselection.property == None)
                    return true;
                Atom type;
                int format;
                unsigned long n, left;
                unsigned char *data = nullptr;
                if (XGetWindowProperty(dpy, me, prop, 0, 4096, True, AnyPropertyType, &type, &format, &n, &left,
                                       &data) == Success && data) {
                    out.assign(reinterpret_cast<char *>(data), n);
                    XFree(data);
                }
            }
            return done;
        },
        10s);
    XDestroyWindow(dpy, me);
    return out;
}

// Mapped descendants of `w` without mapped children, with their boxes in
// `w`'s coordinates.
void leaves(Display *dpy, Window w, int ox, int oy, std::vector<Box> &out)
{
    for (Window k : mapped_children(dpy, w)) {
        Box b = box_of(dpy, k);
        b.x += ox;
        b.y += oy;
        if (mapped_children(dpy, k).empty())
            out.push_back(b);
        else
            leaves(dpy, k, b.x, b.y, out);
    }
}

// The middles (y) of the push buttons stacked in a column [x0, x1) of a
// window: rows all of one colour other than the window's background
// (the buttons' shadows), paired top and bottom.
std::vector<int> button_rows(Display *dpy, Window w, int x0, int x1)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    XImage *im = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    std::vector<int> out;
    if (!im)
        return out;
    std::map<unsigned long, int> count;
    for (int y = 0; y < a.height; y++)
        for (int x = x0; x < x1; x++)
            count[XGetPixel(im, x, y)]++;
    unsigned long bg = 0;
    int most = -1;
    for (auto &[p, n] : count)
        if (n > most)
            most = n, bg = p;
    std::vector<int> runs;  // first row of each run of shadow rows
    bool in = false;
    for (int y = 0; y < a.height; y++) {
        const unsigned long p = XGetPixel(im, x0, y);
        bool uniform = p != bg;
        for (int x = x0; x < x1 && uniform; x++)
            uniform = XGetPixel(im, x, y) == p;
        if (uniform && !in)
            runs.push_back(y);
        in = uniform;
    }
    XDestroyImage(im);
    for (size_t i = 0; i + 1 < runs.size(); i += 2)
        out.push_back((runs[i] + runs[i + 1]) / 2);
    return out;
}

// The axes as drawn (white on the graph's black) within a rectangle: the
// longest vertical white line (left, top) and the longest horizontal one
// (bottom, right).
struct Axes {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Axes axes_of(const std::vector<unsigned char> &pic, int w, int h, const Axes &within)
{
    auto white = [&](int x, int y) {
        const size_t i = (static_cast<size_t>(y) * w + x) * 3;
        return pic[i] >= 240 && pic[i + 1] >= 240 && pic[i + 2] >= 240;
    };
    Axes a;
    int best = 0;
    for (int x = within.left; x <= within.right; x++)
        for (int y = within.top, run = 0; y <= within.bottom; y++) {
            run = white(x, y) ? run + 1 : 0;
            if (run > best)
                best = run, a.left = x, a.bottom = y, a.top = y - run + 1;
        }
    best = 0;
    for (int y = within.top; y <= within.bottom; y++)
        for (int x = within.left, run = 0; x <= within.right; x++) {
            run = white(x, y) ? run + 1 : 0;
            if (run > best)
                best = run, a.right = x, a.bottom = y;
        }
    return a;
}
// The canvas's white frame first, then the axes inside it.
Axes axes_of(const std::vector<unsigned char> &pic, int w, int h)
{
    // The frame's left side is the longest white line of the window; its
    // right side the last white pixel of the row through its middle.
    Axes frame = axes_of(pic, w, h, {0, w - 1, 0, h - 1});
    if (frame.left < 0 || frame.top < 0)
        return frame;
    const int mid = (frame.top + frame.bottom) / 2;
    for (int x = w - 1; x > frame.left; x--) {
        const size_t i = (static_cast<size_t>(mid) * w + x) * 3;
        if (pic[i] >= 240 && pic[i + 1] >= 240 && pic[i + 2] >= 240) {
            frame.right = x;
            break;
        }
    }
    int run = 0;
    for (int y = frame.top; y < h; y++) {
        const size_t i = (static_cast<size_t>(y) * w + frame.left) * 3;
        run = pic[i] >= 240 ? run + 1 : 0;
        if (run)
            frame.bottom = y;
        else if (y > frame.top)
            break;
    }
    Axes a = axes_of(pic, w, h, {frame.left + 4, frame.right - 4, frame.top + 4, frame.bottom - 4});
    // The line may cross the x axis: its end is its last white pixel.
    if (a.bottom >= 0)
        for (int x = frame.right - 4; x > a.right; x--) {
            const size_t i = (static_cast<size_t>(a.bottom) * w + x) * 3;
            if (pic[i] >= 240 && pic[i + 1] >= 240 && pic[i + 2] >= 240) {
                a.right = x;
                break;
            }
        }
    return a;
}

// The demo's rows of a statement as the engine gives them: one vector
// of words a row.
std::vector<std::vector<std::string>> demo_rows(const std::string &statement)
{
    const std::string dir = vxtest::temp_dir("viewroad"), script = dir + "/q.doz";
    FILE *f = fopen(script.c_str(), "w");
    std::vector<std::vector<std::string>> rows;
    if (!f)
        return rows;
    fprintf(f, "OPEN DEMO\n%s\n", statement.c_str());
    fclose(f);
    const std::string server = vxtest::install_dir() + "/server";
    vxtest::Result r = vxtest::run({server + "/dozdemo", "-u", "BRASK", server, script});
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        if (!row.empty())
            rows.push_back(row);
    }
    std::filesystem::remove_all(dir);
    if (rows.empty())
        fprintf(stderr, "dozdemo gave no rows (status %d): %s\n", r.status, r.err.c_str());
    return rows;
}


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
    // A field's whole text selected by the keys (the field clicked first).
    void select_all(Window shell, Window field)
    {
        vxtest::run({xdotool, "windowfocus", "--sync", id(shell)});
        click(field);
        vxtest::run({xdotool, "key", "Home"});
        vxtest::run({xdotool, "key", "shift+End"});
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

TEST_F(ZoomRoad, ArrowToTheLinesPointThroughTheArrowsDialog)
{
    vxtest::ensure_demo();
    // The 182nd point: its date as the graph's x (seconds, UTC), its revenue.
    // The last case's interpreter may still hold the database for a moment
    // after its program ended: asked again until it answers (bounded).
    std::vector<std::vector<std::string>> rows;
    vxtest::wait_for(
        [&] { return (rows = demo_rows("DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE")).size() >= 182; },
        60s);
    ASSERT_GE(rows.size(), 182u);
    ASSERT_EQ(rows[181].size(), 2u);
    std::tm day{};
    ASSERT_EQ(sscanf(rows[181][1].c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday), 3);
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    const double tip_x = static_cast<double>(timegm(&day)), tip_y = std::stod(rows[181][0]);
    char tx[32], ty[32];
    snprintf(tx, sizeof tx, "%.10g", tip_x);
    snprintf(ty, sizeof ty, "%.10g", tip_y);

    vxtest::Options o;
    o.set_env["QYUSER"] = "BRASK";
    o.set_env["LANG"] = "C";
    o.set_env["TZ"] = "UTC";
    o.unset_env = {"LC_ALL", "LC_CTYPE", "LC_NUMERIC"};
    o.timeout = 300s;
    auto child = vxtest::start({launcher(), "-database", "DEMO", "-displayname", "arrow-road"}, o);
    const Window display = wait_window("arrow-road");
    ASSERT_NE(display, 0u) << child.err();
    const Window query = wait_window(nullptr, true);
    ASSERT_NE(query, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(query), "700", "600"});
    vxtest::run({xdotool, "windowmove", "--sync", id(display), "0", "0"});
    vxtest::run({xdotool, "windowsize", "--sync", id(display), "640", "480"});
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
    const Box dbox = box_of(dpy, display);

    // The limits the graph is drawn to, read from the zoom tool's fields
    // (PRIMARY after a triple click); the axes from the window's pixels.
    Window zoom = 0;
    for (int attempt = 0; attempt < 3 && !zoom; attempt++) {
        keys(display, {"ctrl+o"});
        vxtest::wait_for([&] { return (zoom = find_window(dpy, DefaultRootWindow(dpy), "Zoom and Pan")) != 0; },
                         10s);
    }
    ASSERT_NE(zoom, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(zoom), "660", "0"});
    const Window limits = with_children(dpy, zoom, 8);
    ASSERT_NE(limits, 0u);
    std::vector<Box> l;
    for (Window k : mapped_children(dpy, limits))
        l.push_back(box_of(dpy, k));
    std::sort(l.begin(), l.end(), [](const Box &a, const Box &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    // Zoomed to typed limits around the point; the fields then show the
    // limits the graph is drawn to.
    const char *typed[4] = {"1710000000", "1730000000", "800", "2000"};
    for (int k = 0; k < 4; k++)
        retype(zoom, l[k].w, typed[k]);
    click(l[4].w);
    const std::vector<unsigned char> zoomed = settled(display, whole);
    double lim[4];
    for (int k = 0; k < 4; k++) {
        select_all(zoom, l[k].w);
        const std::string text = primary(dpy, l[k].w);
        ASSERT_FALSE(text.empty()) << k << " owner " << XGetSelectionOwner(dpy, XA_PRIMARY) << " field " << l[k].w;
        lim[k] = std::stod(text);
    }
    ASSERT_TRUE(becomes(display, zoomed));
    const Axes ax = axes_of(zoomed, dbox.width, dbox.height);
    ASSERT_GT(ax.right - ax.left, 100);
    ASSERT_GT(ax.bottom - ax.top, 100);
    const double px = ax.left + (tip_x - lim[0]) / (lim[1] - lim[0]) * (ax.right - ax.left);
    const double py = ax.bottom - (tip_y - lim[2]) / (lim[3] - lim[2]) * (ax.bottom - ax.top);

    // Ctrl-F1: the annotation dialog; a body; its Arrows button (the
    // second of the buttons left of the body).
    Window annot = 0;
    for (int attempt = 0; attempt < 3 && !annot; attempt++) {
        keys(display, {"ctrl+F1"});
        vxtest::wait_for([&] { return (annot = find_window(dpy, DefaultRootWindow(dpy), "Annotation")) != 0; },
                         10s);
    }
    ASSERT_NE(annot, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(annot), "660", "300"});
    std::vector<Box> al;
    leaves(dpy, annot, 0, 0, al);
    ASSERT_FALSE(al.empty());
    const Box body = *std::max_element(al.begin(), al.end(), [](const Box &a, const Box &b) {
        return a.width * a.height < b.width * b.height;
    });
    vxtest::run({xdotool, "windowfocus", "--sync", id(annot)});
    click(body.w);
    vxtest::run({xdotool, "type", "Day 182"});
    // The body's scrolled window and the form that holds it and the buttons.
    Window root_w, sw, form1;
    Window *kids = nullptr;
    unsigned nk = 0;
    XQueryTree(dpy, body.w, &root_w, &sw, &kids, &nk);
    if (kids)
        XFree(kids);
    XQueryTree(dpy, sw, &root_w, &form1, &kids, &nk);
    if (kids)
        XFree(kids);
    const Box swb = box_of(dpy, sw);
    const std::vector<int> abuttons = button_rows(dpy, form1, 8, 30);
    ASSERT_GE(abuttons.size(), 3u) << swb.x;
    vxtest::run({xdotool, "mousemove", "--sync", "--window", id(form1), "20",
                 std::to_string(abuttons[1])});
    vxtest::run({xdotool, "click", "1"});
    const Window arrows = wait_window("Annotation Arrows");
    ASSERT_NE(arrows, 0u) << child.err();
    vxtest::run({xdotool, "windowmove", "--sync", id(arrows), "660", "0"});

    // The list's form: one child, the scrolled list; Add and Delete right of it.
    std::vector<Box> lv;
    leaves(dpy, arrows, 0, 0, lv);
    Window list = 0, f1 = 0;
    for (const Box &b : lv) {
        Window p, r2, *c = nullptr;
        unsigned n = 0;
        XQueryTree(dpy, b.w, &r2, &p, &c, &n);
        if (c)
            XFree(c);
        Window gp;
        XQueryTree(dpy, p, &r2, &gp, &c, &n);
        if (c)
            XFree(c);
        if (mapped_children(dpy, gp).size() == 1 && mapped_children(dpy, p).size() >= 2 && b.height > 60 && !list)
            list = b.w, f1 = gp;
    }
    ASSERT_NE(list, 0u);
    Window r2, lsw, *c = nullptr;
    unsigned n = 0;
    XQueryTree(dpy, list, &r2, &lsw, &c, &n);
    if (c)
        XFree(c);
    const Box lswb = box_of(dpy, lsw), f1b = box_of(dpy, f1);
    const int bx0 = lswb.x + lswb.width + 14, bx1 = f1b.width - 10;
    const std::vector<int> lbuttons = button_rows(dpy, f1, bx0, bx1);
    ASSERT_GE(lbuttons.size(), 2u);
    auto press = [&](Window w, int x, int y) {
        vxtest::run({xdotool, "mousemove", "--sync", "--window", id(w), std::to_string(x), std::to_string(y)});
        vxtest::run({xdotool, "click", "1"});
    };
    const std::vector<unsigned char> list_empty = picture(dpy, list);
    press(f1, (bx0 + bx1) / 2, lbuttons[0]);
    const std::vector<unsigned char> list_one = settled(list, list_empty);
    press(f1, (bx0 + bx1) / 2, lbuttons[0]);
    settled(list, list_one);

    // The tip fields: the last three single-line fields one above the other.
    std::vector<Box> fields;
    for (const Box &b : lv)
        if (b.height >= 20 && b.height <= 40 && b.width >= 60)
            fields.push_back(b);
    std::sort(fields.begin(), fields.end(), [](const Box &a, const Box &b) { return a.x != b.x ? a.x < b.x : a.y < b.y; });
    Window xt = 0, yt = 0;
    for (size_t i = 0; i + 2 < fields.size(); i++)
        if (fields[i].x == fields[i + 1].x && fields[i].x == fields[i + 2].x) {
            xt = fields[i].w, yt = fields[i + 1].w;
            break;
        }
    ASSERT_NE(xt, 0u);
    retype(arrows, xt, tx);
    retype(arrows, yt, ty);
    // Size 20: the size scale (the first scale) from its least by the keys.
    std::vector<Window> scales;
    for (const Box &b : lv)
        if (b.width > 80 && b.height < 30 && b.height >= 10 && b.w != xt && b.w != yt) {
            Window p, r3, *cc = nullptr;
            unsigned nn = 0;
            XQueryTree(dpy, b.w, &r3, &p, &cc, &nn);
            if (cc)
                XFree(cc);
            if (mapped_children(dpy, p).size() == 1)
                scales.push_back(b.w);
        }
    ASSERT_GE(scales.size(), 1u);
    click(scales[0]);
    vxtest::run({xdotool, "key", "ctrl+Home"});
    vxtest::run({xdotool, "key", "--repeat", "15", "Right"});
    // The first arrow chosen and deleted.
    press(list, 20, 8);
    press(f1, (bx0 + bx1) / 2, lbuttons[1]);
    select_all(arrows, xt);
    EXPECT_EQ(primary(dpy, xt), tx) << "the typed arrow is the one left";

    // OK (Return in a field), OK of the annotation (Ctrl-Return in the body)
    // and a click that places the text.
    vxtest::run({xdotool, "key", "Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Annotation Arrows") == 0; }, 30s));
    vxtest::run({xdotool, "windowfocus", "--sync", id(annot)});
    click(body.w);
    vxtest::run({xdotool, "key", "ctrl+Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Annotation") == 0; }, 30s));
    const int sx = ax.left + (ax.right - ax.left) / 4, sy = ax.bottom - (ax.bottom - ax.top) / 8;
    vxtest::run({xdotool, "mousemove", "--sync", "--window", id(display), std::to_string(sx), std::to_string(sy)});
    vxtest::run({xdotool, "click", "1"});
    const std::vector<unsigned char> drawn = settled(display, zoomed);
    ASSERT_EQ(drawn.size(), zoomed.size());
    // The arrow's tip: of the pixels the text and arrow changed, the one
    // farthest from the click.
    double far = -1, fx = 0, fy = 0;
    for (int y = 0; y < dbox.height; y++)
        for (int x = 0; x < dbox.width; x++) {
            const size_t i = (static_cast<size_t>(y) * dbox.width + x) * 3;
            if (drawn[i] == zoomed[i] && drawn[i + 1] == zoomed[i + 1] && drawn[i + 2] == zoomed[i + 2])
                continue;
            const double d = std::hypot(x - sx, y - sy);
            if (d > far)
                far = d, fx = x, fy = y;
        }
    EXPECT_NEAR(fx, px, 2) << "the arrow ends at the point's x";
    EXPECT_NEAR(fy, py, 2) << "the arrow ends at the point's y";

    kill(child.pid, SIGTERM);
    vxtest::Result r;
    EXPECT_TRUE(child.wait(30s, r)) << child.err();
}

}  // namespace
