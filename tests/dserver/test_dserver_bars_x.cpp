// Horizontal bars drawn by the installed program as a display server for
// a client written from the protocol (vxclient.h), checked on the picture
// of the server's window: data of two number columns in either order
// draws one bar a row, each in a band of its own beside a label of the
// y axis, as long as its value; a number beside a text, which horizontal
// bars do not draw, is answered "display refused" and leaves the graph
// without bars.

#include "dserverkit.h"

#include "dypicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using vxclient::Client;

namespace {

constexpr int32_t HORIZONTAL_BAR = 6;

void put16(std::vector<unsigned char> &b, size_t at, int16_t v) { memcpy(&b[at], &v, 2); }

// A Full buffer of a REAL column and a STRING(8) column: each row a
// presence byte, padding to 8, the value, a presence byte and the nine
// bytes of the string; 32 bytes a row, row alignment 8.
std::vector<unsigned char> number_and_text(const std::vector<std::pair<double, const char *>> &rows)
{
    std::vector<unsigned char> b(64 * 3, 0);
    put16(b, 0, 3);
    put16(b, 2, 10);
    put16(b, 4, 2);
    memcpy(&b[12], "BUDGET", 6);
    put16(b, 64, 0);
    put16(b, 66, 8);
    memcpy(&b[64 + 12], "DNAME", 5);
    put16(b, 128, -1);
    put16(b, 132, 8);
    for (const auto &[value, text] : rows) {
        unsigned char row[32] = {};
        row[0] = 1;
        memcpy(row + 8, &value, 8);
        row[16] = 1;
        memcpy(row + 17, text, std::min<size_t>(strlen(text), 8));
        b.insert(b.end(), row, row + 32);
    }
    return b;
}

struct Session {
    std::unique_ptr<dskit::Server> server;
    Client client{1 << 16};
    uint64_t graph = 0;
};

int send(Session &s, const std::function<void(Client &)> &fill)
{
    s.client.clear();
    fill(s.client);
    return s.client.request();
}

// A new view with one horizontal bar graph over most of the canvas.
void new_bar_graph(Session &s)
{
    ASSERT_EQ(send(s, [](Client &k) { k.type(dskit::DOP); k.put32(0, 1); }), 0);
    ASSERT_EQ(send(s, [](Client &k) {
                  k.type(dskit::GNEW);
                  k.put32(8, 5);
                  k.put32(12, 5);
                  k.put32(16, 90);
                  k.put32(20, 90);
              }),
              0);
    s.graph = s.client.get64(0);
    ASSERT_NE(s.graph, 0u);
    ASSERT_EQ(send(s, [&](Client &k) {
                  k.type(dskit::GSETPROP);
                  k.put64(0, s.graph);
                  k.put32(8, 0);  // graphtype
                  k.put32(16, 1);
                  k.put64(24, HORIZONTAL_BAR);
              }),
              0);
}

int send_data(Session &s, const std::vector<unsigned char> &data, int rows)
{
    return send(s, [&](Client &k) {
        k.type(dskit::GDATA);
        k.put64(0, s.graph);
        k.put32(8, 0);
        k.put32(12, rows);
        k.put32(16, static_cast<int32_t>(data.size()));
        memcpy(k.shm + 4096, data.data(), data.size());
    });
}

// A band of the picture's rows holding the bars' colour: its rows and the
// columns the colour reaches in them.
struct Band {
    int y0, y1, x0, x1;
};

// A bar's colour: one of the saturated ones (the axes, texts and frame are
// greys).
bool barred(long c)
{
    const long r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
    return c >= 0 && std::max({r, g, b}) - std::min({r, g, b}) > 100;
}

// The horizontal bands of bar pixels, top down: rows with at least `least`
// of them, next to each other, make one band.
std::vector<Band> bands(const dypic::Picture &p, int least)
{
    std::vector<Band> out;
    bool open = false;
    for (int y = 0; y < p.height; y++) {
        int n = 0, x0 = p.width, x1 = -1;
        for (int x = 0; x < p.width; x++)
            if (barred(p.at(x, y))) {
                n++;
                x0 = std::min(x0, x);
                x1 = std::max(x1, x);
            }
        if (n >= least) {
            if (!open)
                out.push_back({y, y, x0, x1});
            Band &b = out.back();
            b.y1 = y;
            b.x0 = std::min(b.x0, x0);
            b.x1 = std::max(b.x1, x1);
            open = true;
        } else {
            open = false;
        }
    }
    return out;
}

// The window read until it shows `count` bands of bars, or for at most a
// minute (the drawing reaches the X server after the answer).
dypic::Picture picture_with(Session &s, Display *dpy, size_t count)
{
    const Window shown = vxclient::server_window(dpy, s.server->instance);
    dypic::Picture p;
    vxtest::wait_for(
        [&] {
            p = dypic::grab(dpy, shown);
            return p.width > 100 && bands(p, 3).size() == count;
        },
        60s);
    return p;
}

// Checks the picture: one band a row, bottom up in the rows' order, each
// as long (from the same start) as the row's value, and each beside the
// letters of a label left of the bars (pixels of neither the canvas's
// colour nor the bars'), within the band's rows.
void expect_one_bar_a_row(const dypic::Picture &p, const std::vector<double> &values)
{
    std::vector<Band> b = bands(p, 3);
    ASSERT_EQ(b.size(), values.size()) << "a bar a row, none over another";
    std::reverse(b.begin(), b.end());  // bottom up: the first row's first
    const double largest = *std::max_element(values.begin(), values.end());
    const size_t top = static_cast<size_t>(std::max_element(values.begin(), values.end()) - values.begin());
    const double full = b[top].x1 - b[top].x0 + 1;
    int left = p.width;
    for (const Band &band : b)
        left = std::min(left, band.x0);
    // The canvas's colour: what most of the column left of the labels holds.
    std::map<long, int> seen;
    for (int y = b.back().y0; y <= b.front().y1; y++)
        seen[p.at(left / 8, y)]++;
    const long canvas =
        std::max_element(seen.begin(), seen.end(), [](auto &a, auto &c) { return a.second < c.second; })->first;
    for (size_t i = 0; i < b.size(); i++) {
        SCOPED_TRACE("row " + std::to_string(i + 1));
        EXPECT_NEAR(b[i].x0, left, 2) << "from the same start";
        EXPECT_NEAR(b[i].x1 - b[i].x0 + 1, full * values[i] / largest, 3) << "as long as its value";
        // A label: letters between the canvas's left edge and the axis's
        // ticks, in the rows of the bar.
        long letters = 0;
        for (int y = b[i].y0; y <= b[i].y1; y++)
            for (int x = left / 8; x < left - 8; x++)
                letters += p.at(x, y) != canvas && !barred(p.at(x, y));
        EXPECT_GT(letters, 10) << "its label beside it";
    }
}

class BarsServed : public ::testing::Test {
protected:
    Session s;
    void SetUp() override
    {
        s.server = dskit::start({"-tsl", "-displayname", "dserver-bars"}, "bars");
        ASSERT_TRUE(s.server->running());
        ASSERT_TRUE(s.client.ready());
        ASSERT_EQ(s.client.connect(s.server->instance), 0);
        // The display shown, where its pixels can be read.
        ASSERT_EQ(send(s, [](Client &k) { k.type(dskit::DOP); k.put32(0, 5); }), 0);
    }
};

TEST_F(BarsServed, TwoNumberColumnsInEitherOrderDrawOneBarARowAtItsLabel)
{
    // The demo's department budgets and their index, as the demo lists them.
    const std::vector<double> budgets = {880000, 640000, 3100000, 2400000, 1250000},
                              index = {1, 2, 3, 4, 5};
    struct Case {
        const char *what;
        const std::vector<double> &y, &x;  // the first column (categories), the second (values)
    } cases[] = {{"budgets beside their index", budgets, index}, {"the index beside the budgets", index, budgets}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        new_bar_graph(s);
        std::vector<std::pair<double, double>> rows;
        for (size_t i = 0; i < c.y.size(); i++)
            rows.push_back({c.y[i], c.x[i]});
        const std::vector<unsigned char> data = dskit::full_buffer(rows);
        ASSERT_EQ(send_data(s, data, static_cast<int>(rows.size())), 0) << s.server->child().err();
        const dypic::Picture p = picture_with(s, s.client.dpy, rows.size());
        expect_one_bar_a_row(p, c.x);
    }
}

TEST_F(BarsServed, ANumberBesideATextIsRefusedAndDrawsNoBars)
{
    new_bar_graph(s);
    const std::vector<unsigned char> data =
        number_and_text({{880000, "SALES"}, {640000, "PLANT"}, {3100000, "ADMIN"}});
    EXPECT_EQ(send_data(s, data, 3), 11) << "display refused";
    // The window, once the display has drawn what it drew: no bars.
    const Window shown = vxclient::server_window(s.client.dpy, s.server->instance);
    ASSERT_EQ(send(s, [](Client &k) { k.type(dskit::DOP); k.put32(0, 2); }), 0);
    const dypic::Picture p = dypic::grab(s.client.dpy, shown);
    ASSERT_GT(p.width, 100);
    EXPECT_TRUE(bands(p, 3).empty());
    // Names beside budgets, the other order, are what horizontal bars draw.
    std::vector<unsigned char> names(64 * 3, 0);
    put16(names, 0, 0);
    put16(names, 2, 8);
    memcpy(&names[12], "DNAME", 5);
    put16(names, 64, 3);
    put16(names, 66, 10);
    put16(names, 68, 2);
    memcpy(&names[64 + 12], "BUDGET", 6);
    put16(names, 128, -1);
    put16(names, 132, 8);
    const std::vector<std::pair<const char *, double>> rows = {
        {"SALES", 880000}, {"PLANT", 640000}, {"ADMIN", 3100000}};
    for (const auto &[text, value] : rows) {
        unsigned char row[24] = {};
        row[0] = 1;
        memcpy(row + 1, text, strlen(text));
        row[10] = 1;
        memcpy(row + 16, &value, 8);
        names.insert(names.end(), row, row + 24);
    }
    new_bar_graph(s);
    ASSERT_EQ(send_data(s, names, 3), 0) << s.server->child().err();
    expect_one_bar_a_row(picture_with(s, s.client.dpy, 3), {880000, 640000, 3100000});
}

}  // namespace
