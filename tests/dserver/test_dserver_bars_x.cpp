// Horizontal bars drawn by the installed program as a display server for
// a client written from the protocol (vxclient.h), checked on the picture
// of the server's window: data of two number columns in either order
// draws one bar a row, each in a band of its own beside a label of the
// y axis, as long as its value; a number beside a text, which horizontal
// bars do not draw, is answered "display refused" and leaves the graph
// without bars.  Vertical bars of two and three series sent one after
// another and kept, with the graph's scaling switches at their defaults,
// draw every category of every series: each category's bars and label,
// the categories only a later series has among them.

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

constexpr int32_t BAR = 5, HORIZONTAL_BAR = 6;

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

// A new view with one horizontal bar graph (or one of `kind`) over most of
// the canvas.
void new_bar_graph(Session &s, int32_t kind = HORIZONTAL_BAR)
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
                  k.put64(24, kind);
              }),
              0);
}

int send_data(Session &s, const std::vector<unsigned char> &data, int rows, int keep = 0)
{
    return send(s, [&](Client &k) {
        k.type(dskit::GDATA);
        k.put64(0, s.graph);
        k.put32(8, keep);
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

// The window read until `counted` finds `count` bars in it, or for at
// most a minute (the drawing reaches the X server after the answer).
dypic::Picture picture_counting(Session &s, Display *dpy, size_t count,
                                const std::function<size_t(const dypic::Picture &)> &counted)
{
    const Window shown = vxclient::server_window(dpy, s.server->instance);
    dypic::Picture p;
    vxtest::wait_for(
        [&] {
            p = dypic::grab(dpy, shown);
            return p.width > 100 && counted(p) == count;
        },
        60s);
    return p;
}

// The window read until it shows `count` bands of bars.
dypic::Picture picture_with(Session &s, Display *dpy, size_t count)
{
    return picture_counting(s, dpy, count, [](const dypic::Picture &p) { return bands(p, 3).size(); });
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

// A vertical bar as the picture shows it: its columns, its top row and its
// bottom row, and its colour.
struct Column {
    int x0, x1, top, bottom;
    long colour;
};

// The bars of the picture: runs of columns holding at least 3 pixels of
// one bar colour, those standing on the common baseline (a legend's
// swatches stand elsewhere), left to right.
std::vector<Column> columns(const dypic::Picture &p)
{
    std::map<long, std::vector<Column>> by_colour;
    for (int x = 0; x < p.width; x++) {
        std::map<long, std::pair<int, int>> here;  // colour: top, bottom
        std::map<long, int> count;
        for (int y = 0; y < p.height; y++) {
            const long c = p.at(x, y);
            if (!barred(c))
                continue;
            auto [at, fresh] = here.try_emplace(c, y, y);
            at->second.second = y;
            count[c]++;
        }
        for (const auto &[c, ends] : here) {
            if (count[c] < 3)
                continue;
            std::vector<Column> &runs = by_colour[c];
            if (!runs.empty() && runs.back().x1 == x - 1) {
                runs.back().x1 = x;
                runs.back().top = std::min(runs.back().top, ends.first);
                runs.back().bottom = std::max(runs.back().bottom, ends.second);
            } else {
                runs.push_back({x, x, ends.first, ends.second, c});
            }
        }
    }
    std::map<int, int> bottoms;
    for (const auto &[c, runs] : by_colour)
        for (const Column &r : runs)
            bottoms[r.bottom]++;
    if (bottoms.empty())
        return {};
    const int baseline =
        std::max_element(bottoms.begin(), bottoms.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    std::vector<Column> out;
    for (const auto &[c, runs] : by_colour)
        for (const Column &r : runs)
            if (std::abs(r.bottom - baseline) <= 1 && r.x1 - r.x0 >= 2)
                out.push_back(r);
    std::sort(out.begin(), out.end(), [](const Column &a, const Column &b) { return a.x0 < b.x0; });
    return out;
}

// The window read until it shows `count` vertical bars, or for at most a
// minute.
dypic::Picture picture_with_columns(Session &s, Display *dpy, size_t count)
{
    return picture_counting(s, dpy, count, [](const dypic::Picture &p) { return columns(p).size(); });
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

// Vertical bars of several series sent one after another, each kept with
// the graph as a client keeps its data, the graph's scaling switches at
// their defaults: every category of every series has its slot, in rising
// order, the categories only a later series has among them (the picture
// kept the first series' axis: 11 and 30 of the second lost their bars
// and labels).  Worked out here from the rows: each series' bars stand
// side by side in their categories' slots, left to right in the series'
// order, as tall as their values; below each slot its label.
TEST_F(BarsServed, SeriesAddedOneAfterAnotherDrawEveryCategoryAndItsLabel)
{
    using Rows = std::vector<std::pair<double, double>>;  // (value, category)
    struct Case {
        const char *what;
        std::vector<Rows> series;
    } cases[] = {
        {"two series, the second with 11 between",
         {{{4, 1}, {3, 2}, {2, 10}, {4, 30}}, {{1, 1}, {2, 2}, {3, 10}, {4, 11}, {1, 30}}}},
        {"three series, the third with 11 between",
         {{{4, 1}, {3, 2}, {2, 10}, {4, 30}}, {{2, 1}, {2, 2}, {2, 10}, {2, 30}},
          {{1, 1}, {2, 2}, {3, 10}, {4, 11}, {1, 30}}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        new_bar_graph(s, BAR);
        // Every series as bars (a later one is a line unless the client
        // says); the scaling switches as they are.
        for (int32_t q = 1; q < static_cast<int32_t>(c.series.size()); q++)
            ASSERT_EQ(send(s, [&](Client &k) {
                          k.type(dskit::GSETPROP);
                          k.put64(0, s.graph);
                          k.put32(8, 7);  // asline
                          k.put32(12, q);
                          k.put32(16, 0);
                          k.put64(24, 0);
                      }),
                      0);
        size_t bars = 0;
        for (const Rows &rows : c.series) {
            ASSERT_EQ(send_data(s, dskit::full_buffer(rows), static_cast<int>(rows.size()), 1), 0)
                << s.server->child().err();
            bars += rows.size();
        }
        const dypic::Picture p = picture_with_columns(s, s.client.dpy, bars);
        const std::vector<Column> shown = columns(p);
        ASSERT_EQ(shown.size(), bars) << "a bar a row";
        // The categories of every series, rising: a slot each.
        std::vector<double> categories;
        for (const Rows &rows : c.series)
            for (const auto &[value, category] : rows)
                if (std::find(categories.begin(), categories.end(), category) == categories.end())
                    categories.push_back(category);
        std::sort(categories.begin(), categories.end());
        // Each series' colour: the bars of the first slot, which every
        // series has, left to right.
        const size_t n = c.series.size();
        std::vector<long> colour;
        for (size_t k = 0; k < n; k++)
            colour.push_back(shown[k].colour);
        const double width = shown[0].x1 - shown[0].x0 + 1;
        // The slots' pitch from the last series' first and last bars.
        std::vector<Column> last;
        for (const Column &col : shown)
            if (col.colour == colour[n - 1])
                last.push_back(col);
        ASSERT_EQ(last.size(), c.series[n - 1].size());
        const double first_middle = 0.5 * (last.front().x0 + last.front().x1);
        const double pitch =
            (0.5 * (last.back().x0 + last.back().x1) - first_middle) / static_cast<double>(categories.size() - 1);
        const int baseline = shown[0].bottom;
        for (size_t k = 0; k < n; k++) {
            SCOPED_TRACE("series " + std::to_string(k + 1));
            std::vector<Column> own;
            for (const Column &col : shown)
                if (col.colour == colour[k])
                    own.push_back(col);
            ASSERT_EQ(own.size(), c.series[k].size());
            Rows rows = c.series[k];
            std::sort(rows.begin(), rows.end(), [](auto &a, auto &b) { return a.second < b.second; });
            for (size_t i = 0; i < rows.size(); i++) {
                const auto &[value, category] = rows[i];
                SCOPED_TRACE("category " + std::to_string(static_cast<int>(category)));
                const size_t slot = static_cast<size_t>(
                    std::find(categories.begin(), categories.end(), category) - categories.begin());
                const double middle = first_middle + pitch * static_cast<double>(slot) -
                                      width * static_cast<double>(n - 1 - k);
                EXPECT_NEAR(0.5 * (own[i].x0 + own[i].x1), middle, 2.5) << "in its category's slot";
                EXPECT_NEAR(own[i].bottom - own[i].top + 1, (baseline - shown[0].top + 1) * value / c.series[0][0].first,
                            3)
                    << "as tall as its value";
            }
        }
        // Below each slot, between the baseline and 30 rows under it, the
        // letters of its label: pixels of neither the canvas's colour nor
        // a bar's.
        std::map<long, int> seen;
        for (int x = 0; x < p.width; x += 3)
            seen[p.at(x, baseline + 40 < p.height ? baseline + 40 : p.height - 1)]++;
        const long canvas =
            std::max_element(seen.begin(), seen.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
        for (size_t slot = 0; slot < categories.size(); slot++) {
            SCOPED_TRACE("the label of " + std::to_string(static_cast<int>(categories[slot])));
            const double centre = first_middle + pitch * static_cast<double>(slot) - width * 0.5 * static_cast<double>(n - 1);
            long letters = 0;
            for (int y = baseline + 4; y < std::min(p.height, baseline + 30); y++)
                for (int x = static_cast<int>(centre - pitch * 0.45); x <= static_cast<int>(centre + pitch * 0.45); x++)
                    if (x >= 0 && x < p.width && p.at(x, y) != canvas && !barred(p.at(x, y)))
                        letters++;
            EXPECT_GT(letters, 10) << "its label under it";
        }
    }
}

}  // namespace
