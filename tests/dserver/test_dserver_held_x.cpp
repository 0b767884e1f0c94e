// What holds the display server's clients, against the installed program:
// a message box raised under -tsledit for a client's request (the others
// are answered busy while someone reads it) no longer holds them once
// that client is gone; small new graphs beside a graph with data are made
// without a box; one row given to a line graph is refused, with the box
// under -tsledit, as are rows whose axis cannot be drawn and a contour
// map whose grid cannot be completed; and a client that names a window whose end the server
// cannot see (the root window, the server's own) is refused, so that
// connects from a process that has ended leave no client id held.  Each
// answer is awaited for at most 10 s.

#include "dserverkit.h"

#include <sys/wait.h>

#include <functional>

using namespace std::chrono_literals;
using vxclient::Client;

namespace {

constexpr auto bound = 10s;
// How long a box may take to come up (the data drawn first, on a busy
// machine): only what follows it is timed.
constexpr auto box_bound = 60s;

// A request sent again while the server answers busy: the status, or -1
// when an answer did not come within the bound.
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

void put_gnew(Client &c, int x, int y, int w, int h)
{
    c.clear();
    c.type(dskit::GNEW);
    c.put32(8, x);
    c.put32(12, y);
    c.put32(16, w);
    c.put32(20, h);
}

// gdata of the rows `values` (X, Y) into `graph`, not kept.
void put_gdata(Client &c, uint64_t graph, const std::vector<std::pair<double, double>> &values)
{
    const std::vector<unsigned char> data = dskit::full_buffer(values);
    c.clear();
    c.type(dskit::GDATA);
    c.put64(0, graph);
    c.put32(12, static_cast<int32_t>(values.size()));
    c.put32(16, static_cast<int32_t>(data.size()));
    memcpy(c.shm + 4096, data.data(), data.size());
}

// gdata of `rows` rows of X and Y into `graph`, not kept.
void put_gdata(Client &c, uint64_t graph, int rows)
{
    std::vector<std::pair<double, double>> values;
    for (int i = 0; i < rows; i++)
        values.emplace_back(i, (i * 7) % 11);
    put_gdata(c, graph, values);
}

// Sends `c`'s request as it stands and waits, within the bound, until an
// error box is on the screen and `other` is answered busy: the request
// holds every other client while someone reads the box.  (The box is up
// once its window is viewable: the request that raised it is inside its
// loop, and the other client's request comes after.)
::testing::AssertionResult box_holds(Client &c, Client &other)
{
    c.notify();
    XSync(c.dpy, False);
    if (!vxtest::wait_for([&] { return dskit::error_box(other) != 0; }, box_bound))
        return ::testing::AssertionFailure() << "no error box came";
    other.clear();
    other.type(dskit::DSTATUS);
    const int status = other.request(bound);
    if (status != 19)
        return ::testing::AssertionFailure() << "another client was answered " << status << ", not busy";
    return ::testing::AssertionSuccess();
}

// How long `c`'s dstatus is answered busy, at most the bound: the status
// that ended it (-1: none came).
int served_after_busy(Client &c, std::chrono::milliseconds *took)
{
    const auto start = std::chrono::steady_clock::now();
    int status = 19;
    while (status == 19 && std::chrono::steady_clock::now() - start < bound) {
        c.clear();
        c.type(dskit::DSTATUS);
        status = c.request(bound);
        if (status == 19)
            poll(nullptr, 0, 20);
    }
    *took = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    return status;
}

// Under -tsledit a graph given one row of data raises an error box (the
// kind "Line" needs two) and every other client is answered busy until it
// is closed.  The client it was raised for goes: killed (its process ends
// by SIGKILL, its window with its X connection), or its window destroyed
// while its process stays.  The box goes, and the other client is served
// within the bound.  The next client's box holds the others again: only
// the boxes of a client gone are taken down.
TEST(DisplayServerHeld, ABoxRaisedForAClientThatGoesHoldsNoOne)
{
    auto server = dskit::start({"-tsledit", "-displayname", "dserver-held"}, "held");
    ASSERT_TRUE(server->running());
    Client a(1 << 16), b(4096);
    ASSERT_EQ(a.connect(server->instance), 0);
    ASSERT_EQ(b.connect(server->instance), 0);
    enum Way { KILLED, WINDOW_DESTROYED };
    for (const Way way : {KILLED, WINDOW_DESTROYED, KILLED}) {
        SCOPED_TRACE(way == KILLED ? "killed" : "its window destroyed");
        ASSERT_EQ(dskit::error_box(b), 0u) << "a box left from before";
        pid_t pid = -1;
        std::unique_ptr<Client> d;
        if (way == KILLED) {
            // A process of its own over a's segment: it makes a graph, then
            // sends one row and waits for an answer that does not come.
            int ready[2];
            ASSERT_EQ(pipe(ready), 0);
            const std::string instance = server->instance;
            pid = fork();
            ASSERT_GE(pid, 0);
            if (pid == 0) {
                close(ready[0]);
                Client k(0, -1, a.shmid, a.shm, a.size);
                put_gnew(k, 10, 10, 80, 80);
                if (!k.ready() || k.connect(instance) != 0 || served(k) != 0)
                    _exit(1);
                put_gdata(k, k.get64(0), 1);
                k.notify();
                XSync(k.dpy, False);
                (void)!write(ready[1], "x", 1);
                int who = -1, status = -1;
                k.wait_ack(&who, &status, 600s);
                _exit(2);
            }
            close(ready[1]);
            char x = 0;
            ASSERT_EQ(read(ready[0], &x, 1), 1) << "the client did not send its data";
            close(ready[0]);
            ASSERT_TRUE(vxtest::wait_for([&] { return dskit::error_box(b) != 0; }, box_bound)) << server->child().err();
            b.clear();
            b.type(dskit::DSTATUS);
            ASSERT_EQ(b.request(bound), 19);
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        } else {
            d = std::make_unique<Client>(0, -1, a.shmid, a.shm, a.size);
            ASSERT_EQ(d->connect(server->instance), 0);
            put_gnew(*d, 10, 10, 80, 80);
            ASSERT_EQ(served(*d), 0);
            put_gdata(*d, d->get64(0), 1);
            ASSERT_TRUE(box_holds(*d, b)) << server->child().err();
            XDestroyWindow(d->dpy, d->window);
            XSync(d->dpy, False);
        }
        std::chrono::milliseconds took{};
        EXPECT_EQ(served_after_busy(b, &took), 0)
            << "the other client was still not served after " << took.count() << " ms\n"
            << server->child().err();
        EXPECT_TRUE(vxtest::wait_for([&] { return dskit::error_box(b) == 0; }, bound)) << "the box stays";
        // (A window for the client's own end to destroy.)
        if (d)
            d->window = XCreateSimpleWindow(d->dpy, DefaultRootWindow(d->dpy), 0, 0, 1, 1, 0, 0, 0);
    }
    // The boxes of a client that stays are shown again and hold the
    // others, until that client goes too.
    put_gnew(a, 10, 10, 80, 80);
    ASSERT_EQ(served(a), 0);
    put_gdata(a, a.get64(0), 1);
    ASSERT_TRUE(box_holds(a, b)) << server->child().err();
    XDestroyWindow(a.dpy, a.window);
    XSync(a.dpy, False);
    std::chrono::milliseconds took{};
    EXPECT_EQ(served_after_busy(b, &took), 0) << took.count() << " ms\n" << server->child().err();
    a.window = XCreateSimpleWindow(a.dpy, DefaultRootWindow(a.dpy), 0, 0, 1, 1, 0, 0, 0);
    EXPECT_TRUE(server->running());
    dskit::stop(*server);
}

// With a graph of 40 rows on the display, small new graphs beside it (the
// first of them taking the focus from the graph with data, the others from
// a graph that has shown none) are made where they are asked for, under
// -tsl and -tsledit alike: answered 0, no box raised, the other client
// served at once; then data in the last of them is drawn.
TEST(DisplayServerHeld, SmallNewGraphsBesideAGraphWithDataAreMade)
{
    const struct {
        int x, y, w, h;
    } graphs[] = {{45, 50, 9, 15}, {55, 50, 9, 15}, {65, 50, 9, 15}, {45, 50, 20, 20}, {80, 80, 2, 2}};
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-small"}, "small");
        ASSERT_TRUE(server->running());
        Client a(1 << 16), b(4096);
        ASSERT_EQ(a.connect(server->instance), 0);
        ASSERT_EQ(b.connect(server->instance), 0);
        put_gnew(a, 10, 10, 80, 80);
        ASSERT_EQ(served(a), 0);
        put_gdata(a, a.get64(0), 40);
        ASSERT_EQ(served(a), 0) << server->child().err();
        int count = 1;
        uint64_t last = 0;
        for (const auto &g : graphs) {
            SCOPED_TRACE(testing::Message() << g.w << "x" << g.h << " at " << g.x << ", " << g.y);
            put_gnew(a, g.x, g.y, g.w, g.h);
            ASSERT_EQ(a.request(bound), 0) << server->child().err();
            last = a.get64(0);
            EXPECT_EQ(a.graphs(), ++count);
            EXPECT_EQ(a.focussed(), last);
            EXPECT_EQ(dskit::error_box(b), 0u);
            b.clear();
            b.type(dskit::DSTATUS);
            EXPECT_EQ(b.request(bound), 0) << "the other client held";
            a.clear();
            a.type(dskit::GSTAT);
            a.put64(0, last);
            ASSERT_EQ(a.request(bound), 0);
            const int want[4] = {g.x, g.y, g.w, g.h};
            for (int i = 0; i < 4; i++)
                EXPECT_NEAR(a.get16(8 + 2 * size_t(i)), want[i], 1) << "field " << i;
        }
        put_gdata(a, last, 40);
        EXPECT_EQ(a.request(bound), 0) << server->child().err();
        EXPECT_EQ(dskit::error_box(b), 0u);
        EXPECT_TRUE(server->running());
        dskit::stop(*server);
    }
}

// One row given to a line graph, which needs two to draw a line: the
// display draws none of it, and gdata is answered 11, display refused, as
// rows a kind does not draw are, kept or not (none is kept); under
// -tsledit after the box that says why, which holds the request until it
// is closed (here as the window manager's close does; a graph refused
// before raises its box again as the display is redrawn).  So are rows
// whose x axis is refused: a span too short to draw (0 to 1e-306), and
// a logarithmic one whose scaling stops on an arithmetic error (over
// subnormal values).  Two rows are drawn and kept.
TEST(DisplayServerHeld, OneRowIntoALineGraphIsRefused)
{
    using Rows = std::vector<std::pair<double, double>>;
    for (const std::string mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-onerow"}, "onerow");
        ASSERT_TRUE(server->running());
        Client c;
        ASSERT_EQ(c.connect(server->instance), 0);
        const struct {
            Rows rows;
            int keep, status;
            bool logarithmic = false;
        } cases[] = {
            {{{0, 3}}, 0, 11},
            {{{0, 3}}, 1, 11},
            {{{0, 3}, {1e-306, 5}}, 0, 11},
            {{{0, 3}, {1e-306, 5}}, 1, 11},
            {{{5e-324, 3}, {1e-315, 4}, {1e-310, 5}}, 1, 11, true},
            {{{0, 3}, {1, 5}}, 1, 0},
        };
        for (const auto &k : cases) {
            SCOPED_TRACE(testing::Message() << k.rows.size() << " rows from x " << k.rows.front().first << ", keep "
                                            << k.keep);
            put_gnew(c, 10, 10, 80, 80);
            ASSERT_EQ(served(c), 0);
            const uint64_t graph = c.get64(0);
            if (k.logarithmic) {
                c.clear();
                c.type(dskit::GSETPROP);
                c.put64(0, graph);
                c.put32(8, 12);  // xlogarithmic
                c.put64(24, 1);
                ASSERT_EQ(served(c), 0);
            }
            put_gdata(c, graph, k.rows);
            c.put32(8, k.keep);
            c.notify();
            XSync(c.dpy, False);
            if (mode == "-tsledit" && k.status != 0) {
                Window box = 0;
                ASSERT_TRUE(vxtest::wait_for([&] { return (box = dskit::error_box(c)) != 0; }, box_bound))
                    << server->child().err();
                dskit::close_box(c.dpy, box);
            }
            int status = -1;
            ASSERT_TRUE(dskit::ack_closing_boxes(c, &status, box_bound)) << server->child().err();
            EXPECT_EQ(status, k.status) << server->child().err();
            EXPECT_EQ(c.keeps(), k.status == 0 ? 1 : 0);
        }
        // A contour map of five scattered points on a grid of 4 x 4 nodes:
        // binning method 0 needs a point on every node, so its grid cannot
        // be completed and no contours are drawn (said in a box under
        // -tsledit): refused.  Method 2 fills the empty nodes and draws.
        for (const auto &[method, expected] : {std::pair{0, 11}, std::pair{2, 0}}) {
            SCOPED_TRACE(testing::Message() << "contours, binning method " << method);
            put_gnew(c, 10, 10, 80, 80);
            ASSERT_EQ(served(c), 0);
            const uint64_t graph = c.get64(0);
            for (const auto &[property, value] : {std::pair{0, 12}, std::pair{134, method}, std::pair{92, 4},
                                                  std::pair{93, 4}}) {
                c.clear();
                c.type(dskit::GSETPROP);
                c.put64(0, graph);
                c.put32(8, property);
                c.put64(24, static_cast<uint64_t>(value));
                ASSERT_EQ(served(c), 0) << property;
            }
            const std::vector<std::vector<double>> points = {
                {0, 1, 0}, {3, 2, 0}, {0, 3, 3}, {3, 4, 3}, {1, 5, 2}};
            const std::vector<unsigned char> data = dskit::full_buffer(points, {"X", "V", "Z"});
            c.clear();
            c.type(dskit::GDATA);
            c.put64(0, graph);
            c.put32(8, 1);
            c.put32(12, static_cast<int32_t>(points.size()));
            c.put32(16, static_cast<int32_t>(data.size()));
            memcpy(c.shm + 4096, data.data(), data.size());
            c.notify();
            XSync(c.dpy, False);
            int status = -1;
            ASSERT_TRUE(dskit::ack_closing_boxes(c, &status, box_bound)) << server->child().err();
            EXPECT_EQ(status, expected) << server->child().err();
        }
        EXPECT_TRUE(server->running());
        dskit::stop(*server);
    }
}

// A connect that names a window whose end the server cannot see is
// refused and leaves no connection: the root window, which is never
// destroyed (here 260 connects from one process, which then ends without
// a word: more than the 255 client ids), and the server's own window.  A
// new client is then served, with its own id.  A connect naming a window
// of its own is still taken.
TEST(DisplayServerHeld, ConnectsNamingAWindowThatNeverEndsAreRefused)
{
    auto server = dskit::start({"-tsledit", "-nomap"}, "root");
    ASSERT_TRUE(server->running());
    const std::string instance = server->instance;
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        Display *dpy = XOpenDisplay(nullptr);
        if (!dpy)
            _exit(1);
        const Window to = vxclient::server_window(dpy, instance);
        const int shmid = shmget(IPC_PRIVATE, 4096, IPC_CREAT | 0600);
        XClientMessageEvent ev{};
        ev.type = ClientMessage;
        ev.window = to;
        ev.message_type = XInternAtom(dpy, "VX_CONNECT_MSG", False);
        ev.format = 32;
        ev.data.l[0] = static_cast<long>(DefaultRootWindow(dpy));
        ev.data.l[3] = shmid;
        for (int i = 0; i < 260; i++)
            XSendEvent(dpy, to, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
        // The server's own window named as a client's.
        ev.data.l[0] = static_cast<long>(to);
        XSendEvent(dpy, to, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
        XSync(dpy, False);
        shmctl(shmid, IPC_RMID, nullptr);
        _exit(0);
    }
    int ended = -1;
    ASSERT_EQ(waitpid(pid, &ended, 0), pid);
    ASSERT_TRUE(WIFEXITED(ended) && WEXITSTATUS(ended) == 0);
    Client a(4096), b(4096);
    ASSERT_EQ(a.connect(server->instance), 0) << server->child().err();
    ASSERT_EQ(b.connect(server->instance), 0) << server->child().err();
    EXPECT_EQ(a.cid, 1) << "no connection was left by the refused ones";
    EXPECT_EQ(b.cid, 2);
    for (Client *k : {&a, &b}) {
        k->clear();
        k->type(dskit::DSTATUS);
        EXPECT_EQ(k->request(bound), 0);
    }
    const std::string err = server->child().err();
    EXPECT_EQ(err.find("every client id is in use"), std::string::npos);
    size_t refused = 0;
    for (size_t at = 0; (at = err.find("TSL connect refused: window", at)) != std::string::npos; at++)
        refused++;
    EXPECT_EQ(refused, 261u) << err;
    EXPECT_TRUE(server->running());
    dskit::stop(*server);
}

}  // namespace
