// Requests that cannot be carried out while the display is not shown,
// against the installed program under -tsl and -tsledit: a cursor request
// is answered at once instead of holding every other client at busy, and
// a snapshot says it was not taken instead of leaving an empty file.  Each
// answer is awaited for at most 10 s.

#include "dserverkit.h"
#include "vxtest_x.h"

#include <X11/extensions/XTest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

constexpr auto bound = 10s;

// A request sent again while the server answers busy, each answer awaited
// within the bound: the status, or -1 when one did not come.
int served(Client &c)
{
    for (int i = 0; i < 200; i++) {
        const int status = c.request(bound);
        if (status != 19)
            return status;
        poll(nullptr, 0, 20);
    }
    return 19;
}

int dop(Client &c, int operation)
{
    c.clear();
    c.type(dskit::DOP);
    c.put32(0, operation);
    return served(c);
}

// The unmapped flag dstatus gives, or -1 when it was not served.
int unmapped(Client &c)
{
    c.clear();
    c.type(dskit::DSTATUS);
    return served(c) == 0 ? c.get32(12) : -1;
}

// A request of a rectangle (gnew: percent at 8; dresize: pixels at 0,
// 99999 keeping a value): its status.
int rectangle(Client &c, int16_t type, const std::array<int32_t, 4> &r)
{
    c.clear();
    c.type(type);
    const size_t at = type == dskit::GNEW ? 8 : 0;
    for (size_t i = 0; i < 4; i++)
        c.put32(at + 4 * i, r[i]);
    return served(c);
}

uint64_t new_graph(Client &c)
{
    EXPECT_EQ(rectangle(c, dskit::GNEW, {10, 10, 80, 80}), 0);
    return c.get64(0);
}

// The snapshot files in a directory and their sizes.
std::vector<uintmax_t> snapshots(const std::string &dir)
{
    std::vector<uintmax_t> sizes;
    for (const fs::directory_entry &e : fs::directory_iterator(dir))
        if (e.path().extension() == ".xwd")
            sizes.push_back(e.file_size());
    return sizes;
}

// The program started under a run mode, with two clients connected; it
// must still run when it is ended.
struct Two {
    std::unique_ptr<dskit::Server> server;
    Client a{4096}, b{4096};
    bool ready = false;
    Two(const char *mode, const std::string &tag)
        : server(dskit::start({mode, "-displayname", "dserver-" + tag}, tag))
    {
        ready = server->running() && a.connect(server->instance) == 0 && b.connect(server->instance) == 0;
    }
    ~Two()
    {
        EXPECT_TRUE(server->running());
        dskit::stop(*server);
    }
};

// Runs `body` on the program under -tsl and under -tsledit, each time
// with two clients connected.
void in_both_modes(const std::string &tag, const std::function<void(Two &)> &body)
{
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        Two two(mode, tag);
        ASSERT_TRUE(two.ready) << two.server->child().err();
        body(two);
    }
}

// A cursor request needs a click on the shown display.  After another
// client unmapped it, the request (for no graph or a given one) is
// answered at once with 10, and a second client that sent a raise right
// after it is served, as is its dstatus, which finds the display shown.
TEST(DisplayServerBounds, ACursorRequestWhileUnmappedIsRefusedAndOthersServed)
{
    in_both_modes("cursor", [&](Two &two) {
        std::unique_ptr<dskit::Server> &server = two.server;
        Client &a = two.a, &b = two.b;
        const uint64_t graph = new_graph(a);
        for (const uint64_t id : {uint64_t{0}, graph}) {
            SCOPED_TRACE(id ? "a given graph" : "no graph");
            ASSERT_EQ(dop(a, 6), 0);
            ASSERT_EQ(unmapped(b), 1);
            a.clear();
            a.type(dskit::GCURSOR);
            a.put64(0, id);
            a.notify();
            // The cursor request reaches the server before the raise.
            XSync(a.dpy, False);
            b.clear();
            b.type(dskit::DOP);
            b.put32(0, 5);
            b.notify();
            int who = -1, status = -1;
            ASSERT_TRUE(a.wait_ack(&who, &status, bound)) << "the cursor request was not answered\n"
                                                          << server->child().err();
            EXPECT_EQ(who, a.cid);
            EXPECT_EQ(status, 10);
            ASSERT_TRUE(b.wait_ack(&who, &status, bound)) << "the raise was not answered";
            EXPECT_EQ(who, b.cid);
            if (status == 19)
                status = dop(b, 5);
            EXPECT_EQ(status, 0);
            EXPECT_EQ(unmapped(b), 0);
        }
    });
}

// A snapshot of the display while it is unmapped is refused (10) and
// writes no file; shown again, the display is captured into a file of its
// pixels.
TEST(DisplayServerBounds, ASnapshotWhileUnmappedIsRefusedAndWritesNoFile)
{
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        const std::string dir = vxtest::temp_dir("dserver-snapshot");
        auto server = dskit::start({mode, "-displayname", "dserver-snapshot"}, "snapshot", {}, dir);
        ASSERT_TRUE(server->running());
        Client a(4096);
        ASSERT_EQ(a.connect(server->instance), 0);
        // A graph: the snapshot captures the graph view.
        new_graph(a);
        ASSERT_EQ(dop(a, 6), 0);
        EXPECT_EQ(dop(a, 3), 10) << server->child().err();
        EXPECT_TRUE(snapshots(dir).empty());
        ASSERT_EQ(dop(a, 5), 0);
        ASSERT_TRUE(vxtest::wait_for([&] { return unmapped(a) == 0; }, bound));
        EXPECT_EQ(dop(a, 3), 0) << server->child().err();
        const std::vector<uintmax_t> files = snapshots(dir);
        ASSERT_EQ(files.size(), 1u);
        // Far more than the header: the canvas's pixels.
        EXPECT_GT(files[0], 10000u);
        dskit::stop(*server);
    }
}

// The window a window manager framed `w` in: its ancestor that is a child
// of the root window.
Window frame_of(Display *dpy, Window w)
{
    for (;;) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, w, &root, &parent, &children, &n))
            return w;
        if (children)
            XFree(children);
        if (parent == root || parent == 0)
            return w;
        w = parent;
    }
}

// Shows the display (dop 5) and waits until dstatus finds it shown.
void show(Client &c)
{
    ASSERT_EQ(dop(c, 5), 0);
    ASSERT_TRUE(vxtest::wait_for([&] { return unmapped(c) == 0; }, bound));
}

// Sends a cursor request from `a` and makes sure that it waits for a
// click: `b`'s dstatus, sent after it, is answered busy.  A display not
// yet shown answers the cursor request 10 at once (and b's dstatus 0):
// sent again until it waits, within the bound.
bool cursor_waits(Client &a, Client &b)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    while (std::chrono::steady_clock::now() < end) {
        a.clear();
        a.type(dskit::GCURSOR);
        a.notify();
        XSync(a.dpy, False);
        b.clear();
        b.type(dskit::DSTATUS);
        if (b.request(bound) == 19)
            return true;
        int who = -1, status = -1;
        if (!a.wait_ack(&who, &status, bound) || status != 10)
            return false;
    }
    return false;
}

// While a cursor request waits for a click, the display leaves the screen
// (another program unmaps it or moves it off the screen, the window
// manager iconifies it) or another
// client hides or shows it (dop 6, dop 5): the cursor request is answered
// 10 within the bound, and the other client is served (its dop answered
// 0, not 19; a dstatus).
TEST(DisplayServerBounds, ACursorWaitEndsWhenTheDisplayLeavesTheScreenOrIsHiddenOrShown)
{
    enum Way { UNMAPPED, MOVED_OFF, ICONIFIED, FRAME_UNMAPPED, DOP_6, DOP_5 };
    const struct {
        Way way;
        const char *name;
    } ways[] = {
        {UNMAPPED, "unmapped by another program"},
        {MOVED_OFF, "moved off the screen by another program"},
        {ICONIFIED, "iconified by the window manager"},
        {FRAME_UNMAPPED, "its window manager's frame unmapped by another program"},
        {DOP_6, "hidden by another client"},
        {DOP_5, "shown by another client"},
    };
    in_both_modes("leaves", [&](Two &two) {
        std::unique_ptr<dskit::Server> &server = two.server;
        Client &a = two.a, &b = two.b;
        new_graph(a);
        for (const auto &w : ways) {
            SCOPED_TRACE(w.name);
            // Without a window manager nothing iconifies a window, and it
            // has no frame.
            if ((w.way == ICONIFIED || w.way == FRAME_UNMAPPED) && !vxtest::framed(b.dpy, b.server))
                continue;
            show(b);
            ASSERT_EQ(rectangle(b, dskit::DRESIZE, {0, 0, 99999, 99999}), 0);
            ASSERT_TRUE(cursor_waits(a, b)) << "the cursor request did not wait\n" << server->child().err();
            switch (w.way) {
            case UNMAPPED: XUnmapWindow(b.dpy, b.server); break;
            case MOVED_OFF: XMoveWindow(b.dpy, b.server, -30000, -30000); break;
            case ICONIFIED: XIconifyWindow(b.dpy, b.server, DefaultScreen(b.dpy)); break;
            // The display stays mapped inside it: nothing it hears of
            // tells that it is no longer shown.
            case FRAME_UNMAPPED: XUnmapWindow(b.dpy, frame_of(b.dpy, b.server)); break;
            case DOP_6:
            case DOP_5:
                b.clear();
                b.type(dskit::DOP);
                b.put32(0, w.way == DOP_6 ? 6 : 5);
                b.notify();
                break;
            }
            XFlush(b.dpy);
            int who = -1, status = -1;
            ASSERT_TRUE(a.wait_ack(&who, &status, bound)) << "the cursor request was not answered\n"
                                                          << server->child().err();
            EXPECT_EQ(who, a.cid);
            EXPECT_EQ(status, 10);
            if (w.way == DOP_6 || w.way == DOP_5) {
                ASSERT_TRUE(b.wait_ack(&who, &status, bound)) << "the dop was not answered";
                EXPECT_EQ(who, b.cid);
                EXPECT_EQ(status, 0);
                EXPECT_TRUE(vxtest::wait_for([&] { return unmapped(b) == (w.way == DOP_6 ? 1 : 0); }, bound));
            } else if (w.way == FRAME_UNMAPPED) {
                // Served at once, not answered busy; then shown again.
                b.clear();
                b.type(dskit::DSTATUS);
                EXPECT_EQ(b.request(bound), 0);
                EXPECT_EQ(b.get32(12), 0) << "the display itself stays mapped";
                XMapWindow(b.dpy, frame_of(b.dpy, b.server));
                XSync(b.dpy, False);
            } else {
                EXPECT_EQ(unmapped(b), w.way == MOVED_OFF ? 0 : 1);
            }
        }
    });
}

// A cursor request whose client is killed while it waits for a click (no
// dterm: its window goes with its connection to the X server): the wait
// ends, and the other client, answered busy until then, is served within
// the bound.
TEST(DisplayServerBounds, ACursorWaitEndsWhenItsClientIsKilled)
{
    in_both_modes("killed", [&](Two &two) {
        Client &a = two.a, &b = two.b;
        show(b);
        // The killed client: a process of its own over a's segment, which
        // asks for a point until its request waits (a display not yet
        // shown answers it 10 at once).
        const std::string instance = two.server->instance;
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            Client k(0, -1, a.shmid, a.shm, a.size);
            if (!k.ready() || k.connect(instance) != 0)
                _exit(1);
            for (;;) {
                k.clear();
                k.type(dskit::GCURSOR);
                k.notify();
                int who = -1, status = -1;
                if (!k.wait_ack(&who, &status, std::chrono::seconds(600)))
                    _exit(2);
                poll(nullptr, 0, 20);
            }
        }
        struct Reaped {
            pid_t pid;
            ~Reaped()
            {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        } reaped{pid};
        // b hears busy once the request waits.
        bool waits = false;
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (!waits && std::chrono::steady_clock::now() < end) {
            b.clear();
            b.type(dskit::DSTATUS);
            const int status = b.request(bound);
            ASSERT_TRUE(status == 0 || status == 19) << status;
            waits = status == 19;
            if (!waits)
                poll(nullptr, 0, 20);
        }
        ASSERT_TRUE(waits) << "the killed client's cursor request never waited\n" << two.server->child().err();
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        const auto killed = std::chrono::steady_clock::now();
        int status = 19;
        while (status == 19 && std::chrono::steady_clock::now() - killed < bound) {
            b.clear();
            b.type(dskit::DSTATUS);
            status = b.request(bound);
            if (status == 19)
                poll(nullptr, 0, 20);
        }
        EXPECT_EQ(status, 0) << "the other client was still not served after "
                             << std::chrono::duration_cast<std::chrono::milliseconds>(
                                    std::chrono::steady_clock::now() - killed).count()
                             << " ms\n" << two.server->child().err();
        a.clear();
        a.type(dskit::DSTATUS);
        EXPECT_EQ(a.request(bound), 0);
    });
}

// The capture command the snapshot runs, on a window that is not shown
// (another program may hide the display while it is captured): it fails,
// leaves no file and says nothing on standard error (the X error of the
// read is not passed on: the snapshot's caller says it was not taken).
// Shown, the window is captured.
TEST(DisplayServerBounds, TheCaptureOfAWindowNotShownFailsQuietly)
{
    Display *d = XOpenDisplay(nullptr);
    ASSERT_TRUE(d);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 60, 40, 0, 0, 0);
    XSync(d, False);
    char id[32];
    snprintf(id, sizeof id, "0x%lx", w);
    const std::string dir = vxtest::temp_dir("xwcp");
    auto capture = [&] {
        return vxtest::run({"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", dir, vxtest::install_dir() + "/bin/xwcp",
                            "-title", "quiet", "-display", DisplayString(d), "-id", id});
    };
    vxtest::Result r = capture();
    EXPECT_NE(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(snapshots(dir).empty());
    XMapWindow(d, w);
    ASSERT_TRUE(vxtest::wait_for(
        [&] {
            XWindowAttributes a{};
            return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
        },
        bound));
    r = capture();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(snapshots(dir).size(), 1u);
    XDestroyWindow(d, w);
    XCloseDisplay(d);
    fs::remove_all(dir);
}

// The root rectangle of a window: x, y, width, height.
std::array<int, 4> root_rectangle(Display *dpy, Window w)
{
    XWindowAttributes a{};
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(dpy, w, &a) ||
        !XTranslateCoordinates(dpy, w, DefaultRootWindow(dpy), 0, 0, &x, &y, &child))
        return {0, 0, 0, 0};
    return {x, y, a.width, a.height};
}

// dresize to a position off each side of the screen leaves the display
// wholly on it, give or take a window manager's frame (it is smaller than
// the screen); a cursor request then
// waits for a click, and a click on the display answers it (26: no graph
// there).
TEST(DisplayServerBounds, ResizingOffTheScreenLeavesTheDisplayOnItAndACursorBounded)
{
    const int positions[][2] = {{-32768, 0}, {0, -32768}, {32000, 0}, {0, 32000}, {-32768, 32000}, {32000, -32768}};
    in_both_modes("offscreen", [&](Two &two) {
        std::unique_ptr<dskit::Server> &server = two.server;
        Client &a = two.a, &b = two.b;
        // A graph in the canvas's corner, away from the click: a click on
        // no graph is answered 26 at once, where one on a graph without
        // data would show an error box under -tsledit.
        ASSERT_EQ(rectangle(a, dskit::GNEW, {0, 0, 5, 5}), 0);
        show(b);
        const int sw = DisplayWidth(b.dpy, DefaultScreen(b.dpy)), sh = DisplayHeight(b.dpy, DefaultScreen(b.dpy));
        for (const auto &p : positions) {
            SCOPED_TRACE(testing::Message() << "to " << p[0] << ", " << p[1]);
            ASSERT_EQ(rectangle(b, dskit::DRESIZE, {p[0], p[1], 400, 300}), 0);
            // Where it goes: moved back onto the screen by what lies off
            // it, give or take a window manager's frame.
            const int want[2] = {std::clamp(p[0], 0, sw - 400), std::clamp(p[1], 0, sh - 300)};
            constexpr int frame = 40;
            std::array<int, 4> r{};
            EXPECT_TRUE(vxtest::wait_for(
                [&] {
                    r = root_rectangle(b.dpy, b.server);
                    return r[2] == 400 && std::abs(r[0] - want[0]) <= frame && std::abs(r[1] - want[1]) <= frame;
                },
                bound))
                << "the display at " << r[0] << ", " << r[1] << " (" << r[2] << " x " << r[3] << "), its shell at "
                << (unmapped(b), b.get16(4)) << ", " << b.get16(6) << " (" << b.get16(8) << " x " << b.get16(10) << ")";
            ASSERT_TRUE(cursor_waits(a, b)) << server->child().err();
            Display *d = b.dpy;
            XTestFakeMotionEvent(d, DefaultScreen(d), r[0] + r[2] / 2, r[1] + r[3] / 2, 0);
            XTestFakeButtonEvent(d, 1, True, 0);
            XTestFakeButtonEvent(d, 1, False, 0);
            XFlush(d);
            int who = -1, status = -1;
            ASSERT_TRUE(a.wait_ack(&who, &status, bound)) << "the click did not end the wait";
            EXPECT_EQ(who, a.cid);
            EXPECT_EQ(status, 26);
        }
    });
}

}  // namespace
