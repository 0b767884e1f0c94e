// Clients that send what a careful client never would, against the
// installed program as a display server: malformed data buffers refused at
// once while another client is served, a resize past the screen refused,
// a request that comes while another is handled answered busy, and a
// second server under the same instance name that leaves the first one
// findable when it ends.

#include "dserverkit.h"

#include "dypicture.h"

#include <X11/keysym.h>

#include <climits>
#include <functional>

using namespace std::chrono_literals;
using vxclient::Client;

namespace {

void put16(std::vector<unsigned char> &b, size_t at, int16_t v) { memcpy(&b[at], &v, 2); }
void put32(std::vector<unsigned char> &b, size_t at, int32_t v) { memcpy(&b[at], &v, 4); }

// A Full buffer of a STRING(4) column S and a REAL column Y: each row a
// presence byte, the five bytes of the string, a presence byte, padding
// to 8, the value; 16 bytes a row, row alignment 8.
std::vector<unsigned char> string_buffer(const char *text, int rows)
{
    std::vector<unsigned char> b(64 * 3, 0);
    put16(b, 0, 0);
    put16(b, 2, 4);
    put16(b, 4, 4);
    b[12] = 'S';
    put16(b, 64, 3);
    put16(b, 66, 10);
    put16(b, 68, 2);
    b[64 + 12] = 'Y';
    put16(b, 128, -1);
    put16(b, 132, 8);
    for (int r = 0; r < rows; r++) {
        unsigned char row[16] = {};
        row[0] = 1;
        memcpy(row + 1, text, std::min<size_t>(strlen(text), 5));
        row[6] = 1;
        const double v = r;
        memcpy(row + 8, &v, 8);
        b.insert(b.end(), row, row + 16);
    }
    return b;
}

// The byte count of a case that names the data's own size.
constexpr int data_size = INT32_MIN;

struct DataCase {
    const char *name;
    std::vector<unsigned char> data;
    int rows;
    int bytes;  // data_size: the data's size
    int status;
};

// Five rows of X and Y made well, then spoiled one way each.
std::vector<DataCase> data_cases()
{
    const auto good = dskit::full_buffer({{1, 10}, {2, 30}, {3, 20}, {4, 50}, {5, 40}});
    auto spoil = [&](const std::function<void(std::vector<unsigned char> &)> &f) {
        std::vector<unsigned char> b = good;
        f(b);
        return b;
    };
    std::vector<unsigned char> long_table;
    for (int i = 0; i < 40; i++) {
        std::vector<unsigned char> d(64, 0);
        put16(d, 0, 3);
        long_table.insert(long_table.end(), d.begin(), d.end());
    }
    return {
        {"row alignment 3", spoil([](auto &b) { put16(b, 128 + 4, 3); }), 5, data_size, 21},
        {"row alignment 4 for rows of reals", spoil([](auto &b) { put16(b, 128 + 4, 4); }), 5, data_size, 21},
        {"no terminator within the bytes sent", good, 5, 128, 21},
        {"the terminator cut short", good, 5, 130, 21},
        {"a column table longer than the buffer", long_table, 5, data_size, 21},
        {"an array count below the largest", spoil([](auto &b) { put32(b, 8, -40000); }), 5, data_size, 21},
        {"an array count past the buffer", spoil([](auto &b) { put32(b, 64 + 8, 1000); }), 5, data_size, 21},
        {"a string length below 0", spoil([](auto &b) { put16(b, 0, 0); put16(b, 2, -7); }), 5, data_size, 21},
        {"more rows than the bytes hold", good, 6, data_size, 21},
        {"a negative row count", good, -3, data_size, 10},
        {"a negative byte count", good, 5, -200, 10},
        {"a string without its terminator", string_buffer("ABCDE", 3), 3, data_size, 21},
    };
}

void fill_data(Client &c, uint64_t graph, const std::vector<unsigned char> &data, int rows, int bytes, int keep = 0)
{
    c.clear();
    c.type(dskit::GDATA);
    c.put64(0, graph);
    c.put32(8, keep);
    c.put32(12, rows);
    c.put32(16, bytes == data_size ? static_cast<int32_t>(data.size()) : bytes);
    memcpy(c.shm + 4096, data.data(), data.size());
}

// The middle of the server's window, where the graph is.
std::vector<long> middle(Display *dpy, Window w)
{
    const dypic::Picture p = dypic::grab(dpy, w);
    std::vector<long> px;
    for (int y = p.height / 4; y < 3 * p.height / 4; y += 2)
        for (int x = p.width / 4; x < 3 * p.width / 4; x += 2)
            px.push_back(p.at(x, y));
    return px;
}

// What the graph shows once the server has drawn what it was sent: a
// request answered after the drawing was asked for, then the picture read
// until two readings agree (bounded).
std::vector<long> settled(Client &c, Window w)
{
    c.clear();
    c.type(dskit::DSTATUS);
    EXPECT_EQ(c.request_until_served(), 0);
    std::vector<long> last = middle(c.dpy, w), now;
    vxtest::wait_for(
        [&] {
            now = middle(c.dpy, w);
            const bool same = now == last;
            last = now;
            return same && !now.empty();
        },
        30s);
    return last;
}

TEST(DisplayServerHostile, MalformedDataBuffersAreRefusedAtOnceAndOthersServed)
{
    for (const char *mode : {"-tsl", "-tsledit"}) {
        SCOPED_TRACE(mode);
        auto server = dskit::start({mode, "-displayname", "dserver-hostile"}, "hostile");
        ASSERT_TRUE(server->running());
        Client a(1 << 16), b(4096);
        ASSERT_TRUE(a.ready() && b.ready());
        ASSERT_EQ(a.connect(server->instance), 0);
        ASSERT_EQ(b.connect(server->instance), 0);
        a.clear();
        a.type(dskit::GNEW);
        a.put32(8, 5);
        a.put32(12, 5);
        a.put32(16, 90);
        a.put32(20, 90);
        ASSERT_EQ(a.request(), 0);
        const uint64_t graph = a.get64(0);
        const Window shown = a.server;
        for (const bool after_good : {false, true}) {
            SCOPED_TRACE(after_good ? "after good data" : "before any data");
            if (after_good) {
                fill_data(a, graph, dskit::full_buffer({{1, 10}, {2, 30}, {3, 20}, {4, 50}, {5, 40}}), 5, data_size);
                ASSERT_EQ(a.request(), 0) << server->child().err();
            }
            const std::vector<long> before = settled(a, shown);
            for (const DataCase &k : data_cases()) {
                SCOPED_TRACE(k.name);
                fill_data(a, graph, k.data, k.rows, k.bytes);
                a.notify();
                // A second client asks meanwhile: answered, busy or not,
                // and served when it asks again.
                b.clear();
                b.type(dskit::DSTATUS);
                b.notify();
                int id = -1, status = -1;
                ASSERT_TRUE(a.wait_ack(&id, &status, 10s)) << "no answer\n" << server->child().err();
                EXPECT_EQ(id, a.cid);
                EXPECT_EQ(status, k.status);
                ASSERT_TRUE(b.wait_ack(&id, &status, 10s)) << "the second client was not answered";
                EXPECT_EQ(id, b.cid);
                EXPECT_TRUE(status == 0 || status == 19) << status;
                if (status == 19) {
                    EXPECT_EQ(b.request_until_served(), 0);
                }
                EXPECT_EQ(b.get32(0), std::string(mode) == "-tsl" ? 2 : 3);
            }
            // The graph shows what it showed before.
            EXPECT_TRUE(settled(a, shown) == before);
        }
        // The server still draws what is well made; the string column
        // with its terminators is well made.
        fill_data(a, graph, string_buffer("ABCD", 3), 3, data_size);
        EXPECT_EQ(a.request(), 0) << server->child().err();
        EXPECT_NE(server->child().err().find("its data buffer cannot be read with its column table"),
                  std::string::npos);
        dskit::stop(*server);
    }
}

// A request that comes while another waits in its nested event loop (a
// gcursor waiting for the user's click) is answered at once with 19, busy,
// not held back until the other ends; sent again after it, it is served.
TEST(DisplayServerHostile, ARequestDuringAnothersNestedWaitIsAnsweredBusy)
{
    auto server = dskit::start({"-tsl", "-displayname", "dserver-busy"}, "busy");
    ASSERT_TRUE(server->running());
    Client a(4096), b(4096);
    ASSERT_EQ(a.connect(server->instance), 0);
    ASSERT_EQ(b.connect(server->instance), 0);
    a.clear();
    a.type(dskit::GCURSOR);
    a.notify();
    // Until the cursor request has begun, b is served; then it hears busy.
    bool busy = false;
    int id = -1, status = -1;
    for (int i = 0; i < 200 && !busy; i++) {
        b.clear();
        b.type(dskit::DSTATUS);
        b.notify();
        ASSERT_TRUE(b.wait_ack(&id, &status, 10s)) << "held back behind the cursor request";
        ASSERT_EQ(id, b.cid);
        busy = status == 19;
        if (!busy) {
            ASSERT_EQ(status, 0);
            ASSERT_FALSE(a.ack_waiting()) << "the cursor request ended without a click";
            poll(nullptr, 0, 20);
        }
    }
    EXPECT_TRUE(busy);
    // A key ends the wait for the click: no point taken (26).
    XKeyEvent key{};
    key.type = KeyPress;
    key.display = a.dpy;
    key.window = a.server;
    key.root = DefaultRootWindow(a.dpy);
    key.keycode = XKeysymToKeycode(a.dpy, XK_Escape);
    key.same_screen = True;
    XSendEvent(a.dpy, a.server, False, NoEventMask, reinterpret_cast<XEvent *>(&key));
    XFlush(a.dpy);
    ASSERT_TRUE(a.wait_ack(&id, &status, 30s)) << server->child().err();
    EXPECT_EQ(id, a.cid);
    EXPECT_EQ(status, 26);
    b.clear();
    b.type(dskit::DSTATUS);
    EXPECT_EQ(b.request(), 0);
    EXPECT_EQ(b.get32(0), 2);
    dskit::stop(*server);
}

// A resize past twice the screen is refused with status 1 and leaves the
// window's size; twice the screen is the largest taken.
TEST(DisplayServerHostile, ResizesPastTheScreenAreRefused)
{
    auto server = dskit::start({"-tsl", "-displayname", "dserver-resize"}, "resize");
    ASSERT_TRUE(server->running());
    Client c(4096);
    ASSERT_EQ(c.connect(server->instance), 0);
    const int sw = DisplayWidth(c.dpy, DefaultScreen(c.dpy)), sh = DisplayHeight(c.dpy, DefaultScreen(c.dpy));
    c.clear();
    c.type(dskit::DSTATUS);
    ASSERT_EQ(c.request(), 0);
    const int16_t w0 = c.get16(8), h0 = c.get16(10);
    struct Case {
        int w, h, status;
    } cases[] = {
        {32767, 32767, 1}, {70000, 70000, 1}, {2 * sw + 1, 300, 1}, {300, 2 * sh + 1, 1}, {-5, 300, 1},
        {2 * sw, 2 * sh, 0},  // the largest taken
        {w0, h0, 0},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.w << " x " << k.h);
        c.clear();
        c.type(dskit::DRESIZE);
        c.put32(0, 99999);
        c.put32(4, 99999);
        c.put32(8, k.w);
        c.put32(12, k.h);
        c.notify();
        int id = -1, status = -1;
        ASSERT_TRUE(c.wait_ack(&id, &status, 10s)) << server->child().err();
        EXPECT_EQ(status, k.status);
        if (k.status != 0) {
            c.clear();
            c.type(dskit::DSTATUS);
            ASSERT_EQ(c.request(), 0);
            EXPECT_LE(c.get16(8), 2 * sw);
            EXPECT_LE(c.get16(10), 2 * sh);
        }
    }
    dskit::stop(*server);
}

// Two servers under one instance name: the second publishes its window
// while it runs; when it ends the first is found and serves again.
TEST(DisplayServerHostile, ASecondServerUnderTheSameNameLeavesTheFirstFindable)
{
    auto first = dskit::start({"-tsl", "-nomap"}, "twice");
    ASSERT_TRUE(first->running());
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window first_window = vxclient::server_window(dpy, first->instance);
    ASSERT_NE(first_window, 0u);
    // The second started by hand: dskit::start would withdraw the first's
    // publication.
    vxtest::Options o;
    o.timeout = 600s;
    vxtest::Child second(vxtest::start({dskit::launcher(), "-tsl", "-nomap", "-displayid", first->instance}, o));
    ASSERT_TRUE(vxtest::wait_for(
        [&] {
            const Window w = vxclient::server_window(dpy, first->instance);
            return w != 0 && w != first_window;
        },
        120s))
        << second.err();
    {
        Client c(4096);
        ASSERT_EQ(c.connect(first->instance), 0);
        c.clear();
        c.type(dskit::DSTATUS);
        EXPECT_EQ(c.request(), 0);
    }
    kill(second.pid, SIGTERM);
    vxtest::Result r;
    ASSERT_TRUE(second.wait(120s, r));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(dpy, first->instance) == first_window; }, 30s))
        << "the first server's window is not published again";
    Client c(4096);
    ASSERT_EQ(c.connect(first->instance), 0);
    c.clear();
    c.type(dskit::DSTATUS);
    EXPECT_EQ(c.request(), 0);
    ASSERT_TRUE(first->running());
    // The first ends: nothing of either is left published.
    dskit::stop(*first);
    EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(dpy, first->instance) == 0u; }, 30s));
    XCloseDisplay(dpy);
}

}  // namespace
