// The viewing dialogs as a user reaches them: the installed program on
// the demo database as BRASK, a query typed into the DOZ dialog (Ctrl-Q),
// its result as a graph (Ctrl-G), driven from outside by xdotool; the
// display window's pixels, the fields' texts (PRIMARY) and the dialogs'
// windows read back.
// The zoom tool (Ctrl-O): limits typed high before low draw what the same
// limits in order draw; a pan to the right and one up (the pan share set
// to a half by -xrm) draw what the limits moved by half the window draw;
// Previous and Unzoom give back the zoomed and the whole picture; an
// emptied field rings the bell and changes nothing.
// An arrow as a user draws one: Ctrl-F1, a body, Arrows, two added, the
// second's tip typed as the numbers of the line's 182nd point (the demo's
// rows as the installed interpreter gives them) with size 20, the first
// deleted, OK in both dialogs and a click: the arrow ends at that point's
// pixel as the axes drawn and the zoom tool's limits place it.  Graph >
// Save default writes that one arrow into the user's .DEFAULT; a second
// start loads it (Graph > Load default) and draws the arrow to the point
// again.
// The marker values as a user reads them: a second query kept in the
// graph (Ctrl-K), both markers on, set by clicks (Ctrl-Shift-M), the
// dialog by Select > Markers > Marker values from the keyboard; each field
// equals the demo's REVENUE and UNITS at the markers' dates.
// The z columns: SENSOR's TEMP, GX and GY refused as a 3-D impulse graph
// (Format > Graph, the kind button, Return: the error box, the line kind
// back); the demo's spectra taken as one: the marker values dialog, with
// the markers on the same samples, grows wider by the two z columns, all
// its fields inside it, the z fields the rows of the markers.

#include "fdroadout.h"
#include "vxtest_x.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using namespace fdroad::outside;
namespace fs = std::filesystem;

const std::string SALES = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";

// The axes as drawn (white on the graph's black) within a rectangle: the
// longest vertical white line (left, top) and the longest horizontal one
// (bottom, right).
struct Axes {
    int left = -1, right = -1, top = -1, bottom = -1;
};
Axes axes_of(const Pixels &pic, int w, int h, const Axes &within)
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
Axes axes_of(const Pixels &pic, int w, int h)
{
    // The frame's left side is the longest white line of the window; its
    // right side the last white pixel of the row through its middle.
    if (pic.size() != static_cast<size_t>(w) * h * 3)
        return {};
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

// A date of the demo ("2024-07-01") as the graph's x: seconds since the
// epoch, UTC.
double seconds_of(const std::string &date)
{
    std::tm day{};
    if (sscanf(date.c_str(), "%d-%d-%d", &day.tm_year, &day.tm_mon, &day.tm_mday) != 3)
        return NAN;
    day.tm_year -= 1900;
    day.tm_mon -= 1;
    return static_cast<double>(timegm(&day));
}

// A date as the graph labels it ("13 Jul 24") as the demo writes it
// ("2024-07-13"); "" when it does not read as one.
std::string demo_date(const std::string &label)
{
    std::tm day{};
    const char *end = strptime(label.c_str(), "%d %b %y", &day);
    if (!end || *end)
        return "";
    char text[48];
    snprintf(text, sizeof text, "%04d-%02d-%02d", day.tm_year + 1900, day.tm_mon + 1, day.tm_mday);
    return text;
}

// A field's number; NaN when the text is not one.
double value_of(const std::string &text)
{
    char *end = nullptr;
    const double v = strtod(text.c_str(), &end);
    return !text.empty() && end && *end == '\0' ? v : NAN;
}

std::string number(double v)
{
    char text[32];
    snprintf(text, sizeof text, "%.10g", v);
    return text;
}

// The pixel farthest from (x, y) of those within the axes that differ
// between two pictures `width` wide; (-1, -1) when none does.
std::pair<int, int> farthest_change(const Pixels &before, const Pixels &after, int width, const Axes &within, int x,
                                    int y)
{
    double far = -1;
    std::pair<int, int> at{-1, -1};
    for (int j = within.top; j <= within.bottom; j++)
        for (int i = within.left; i <= within.right; i++) {
            const size_t k = (static_cast<size_t>(j) * width + i) * 3;
            if (k + 2 >= before.size() || k + 2 >= after.size())
                continue;
            if (before[k] == after[k] && before[k + 1] == after[k + 1] && before[k + 2] == after[k + 2])
                continue;
            const double d = std::hypot(i - x, j - y);
            if (d > far)
                far = d, at = {i, j};
        }
    return at;
}

// The user's default graph format in the installed tree, put aside while
// a test saves its own and given back afterwards.
class KeptDefault {
public:
    KeptDefault() : file_(fs::path(vxtest::install_dir()) / "etc/graphs/BRASK/.DEFAULT")
    {
        had_ = fs::exists(file_);
        if (had_)
            text_ = vxtest::read_file(file_.string());
        fs::remove(file_);
    }
    ~KeptDefault()
    {
        std::error_code e;
        fs::remove(file_, e);
        if (had_)
            vxtest::write_file(file_.string(), text_);
    }
    const fs::path &file() const { return file_; }

private:
    fs::path file_;
    bool had_ = false;
    std::string text_;
};

class ZoomRoad : public Road {
protected:
    // The zoom tool's controls: the limits' form holds the four fields
    // (the taller windows, in rows) and the four buttons (in a row); the
    // pans' form the four arrows as a cross.
    struct ZoomTool {
        Window shell = 0, field[4] = {}, setzoom = 0, pop = 0, unzoom = 0, up = 0, right = 0;
    };
    ZoomTool zoom_tool()
    {
        ZoomTool z;
        z.shell = open_by_keys(display, {"ctrl+o"}, "Zoom and Pan");
        EXPECT_NE(z.shell, 0u) << err();
        if (!z.shell)
            return z;
        vxtest::run({xdotool, "windowmove", "--sync", id(z.shell), "660", "0"});
        const Window limits = with_children(dpy, z.shell, 8), pans = with_children(dpy, z.shell, 4);
        EXPECT_NE(limits, 0u);
        EXPECT_NE(pans, 0u);
        if (!limits || !pans)
            return ZoomTool{};
        std::vector<Box> l, p;
        for (Window k : mapped_children(dpy, limits))
            l.push_back(box_of(dpy, k));
        for (Window k : mapped_children(dpy, pans))
            p.push_back(box_of(dpy, k));
        sort_by_rows(l);
        sort_by_rows(p);
        for (int k = 0; k < 4; k++)
            z.field[k] = l[k].w;
        z.setzoom = l[4].w, z.pop = l[6].w, z.unzoom = l[7].w;
        z.up = p[0].w, z.right = p[2].w;
        return z;
    }
    void type_limits(const ZoomTool &z, const char *const typed[4])
    {
        for (int k = 0; k < 4; k++)
            retype(z.shell, z.field[k], typed[k]);
    }
    // The limits the graph is drawn to as the zoom tool's fields show them
    // (PRIMARY after the keys select a field's text).
    std::vector<double> limits_shown(const ZoomTool &z)
    {
        std::vector<double> lim;
        for (int k = 0; k < 4; k++) {
            select_all(z.shell, z.field[k]);
            const std::string text = primary(dpy, z.field[k]);
            EXPECT_FALSE(text.empty()) << k;
            lim.push_back(text.empty() ? NAN : std::stod(text));
        }
        return lim;
    }
    // A query's result as a graph: the whole graph's picture.
    Pixels graph_of(const std::string &statement)
    {
        const Pixels table = run_query(statement, empty);
        keys(display, {"ctrl+g"});
        return settled(display, table);
    }
    // The menu panes shown (override-redirect windows of the screen).
    int panes_shown()
    {
        int n = 0;
        Window root, parent, *children = nullptr;
        unsigned count = 0;
        if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count)) {
            for (unsigned i = 0; i < count; i++) {
                XWindowAttributes a{};
                if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
                    n++;
            }
            XFree(children);
        }
        return n;
    }
    // A menu item of the display window by the keyboard: F10 takes the
    // menu bar, the pane's mnemonic posts the pane, the items' mnemonics
    // walk on (each key once the pane it goes to is shown).
    void menu_keys(const std::vector<std::string> &walk)
    {
        keys(display, {"F10"});
        for (size_t k = 0; k < walk.size(); k++) {
            const int before = panes_shown();
            vxtest::run({xdotool, "key", walk[k]});
            if (k + 1 < walk.size()) {
                EXPECT_TRUE(vxtest::wait_for([&] { return panes_shown() > before; }, 10s)) << walk[k];
            }
        }
    }
};

TEST_F(ZoomRoad, TypedLimitsPansPreviousAndUnzoomThroughTheZoomTool)
{
    ASSERT_NO_FATAL_FAILURE(start("zoom-road", {"-xrm", "*percentagePan: 50"}));
    const Pixels whole = graph_of(SALES);
    const ZoomTool z = zoom_tool();
    ASSERT_NE(z.up, 0u);
    EXPECT_TRUE(becomes(display, whole)) << "the dialog moved beside the graph, the graph shown whole again";

    // The demo's revenue of department 10 over 2024 and 2025: x seconds
    // since the epoch, y the revenue.  Whole numbers, so that half a
    // window is exact.
    const char *const in_order[4] = {"1720000000", "1740000000", "800", "1600"};
    const char *const reversed[4] = {"1740000000", "1720000000", "1600", "800"};
    bells();
    type_limits(z, in_order);
    click(z.setzoom);
    const Pixels zoomed = settled(display, whole);
    ASSERT_FALSE(zoomed.empty());
    click(z.unzoom);
    ASSERT_TRUE(becomes(display, whole)) << "unzoomed";
    type_limits(z, reversed);
    click(z.setzoom);
    EXPECT_TRUE(becomes(display, zoomed)) << "high before low draws what low before high draws";
    EXPECT_EQ(bells(), 0);

    // Half a window to the right, then half up: what the moved limits draw.
    click(z.right);
    const Pixels panned_right = settled(display, zoomed);
    click(z.up);
    const Pixels panned_up = settled(display, panned_right);
    // The same through typed limits, from the whole graph.
    click(z.unzoom);
    ASSERT_TRUE(becomes(display, whole));
    const char *const right[4] = {"1730000000", "1750000000", "800", "1600"};
    const char *const right_up[4] = {"1730000000", "1750000000", "1200", "2000"};
    type_limits(z, right);
    click(z.setzoom);
    EXPECT_TRUE(becomes(display, panned_right)) << "a pan right moves the window by half its width";
    type_limits(z, right_up);
    click(z.setzoom);
    EXPECT_TRUE(becomes(display, panned_up)) << "a pan up moves the window by half its height";

    // Previous: the zoom before the last typed one; Unzoom: the whole graph.
    click(z.pop);
    EXPECT_TRUE(becomes(display, panned_right)) << "previous";
    click(z.unzoom);
    EXPECT_TRUE(becomes(display, whole)) << "unzoomed";
    EXPECT_EQ(bells(), 0);

    // An emptied field rings the bell and changes nothing.
    type_limits(z, in_order);
    retype(z.shell, z.field[2], "");
    click(z.setzoom);
    EXPECT_TRUE(vxtest::wait_for([&] { return bells() > 0; }, 30s)) << "the bell";
    EXPECT_TRUE(picture(dpy, display) == whole) << "nothing zoomed";
    stop();
}

TEST_F(ZoomRoad, ArrowToTheLinesPointThroughTheArrowsDialog)
{
    // The 182nd point: its date as the graph's x (seconds, UTC), its revenue.
    const auto rows = demo_rows(SALES, 182);
    ASSERT_GE(rows.size(), 182u);
    ASSERT_EQ(rows[181].size(), 2u);
    const double tip_x = seconds_of(rows[181][1]), tip_y = std::stod(rows[181][0]);
    ASSERT_FALSE(std::isnan(tip_x)) << rows[181][1];
    const std::string tx = number(tip_x), ty = number(tip_y);

    const KeptDefault kept;
    ASSERT_NO_FATAL_FAILURE(start("arrow-road"));
    const Pixels whole = graph_of(SALES);
    const Box dbox = box_of(dpy, display);

    // Zoomed to typed limits around the point; the fields then show the
    // limits the graph is drawn to.  The axes from the window's pixels.
    const char *const typed[4] = {"1710000000", "1730000000", "800", "2000"};
    const ZoomTool z = zoom_tool();
    ASSERT_NE(z.up, 0u);
    type_limits(z, typed);
    click(z.setzoom);
    const Pixels zoomed = settled(display, whole);
    const std::vector<double> lim = limits_shown(z);
    ASSERT_TRUE(becomes(display, zoomed));
    const Axes ax = axes_of(zoomed, dbox.width, dbox.height);
    ASSERT_GT(ax.right - ax.left, 100);
    ASSERT_GT(ax.bottom - ax.top, 100);
    const double px = ax.left + (tip_x - lim[0]) / (lim[1] - lim[0]) * (ax.right - ax.left);
    const double py = ax.bottom - (tip_y - lim[2]) / (lim[3] - lim[2]) * (ax.bottom - ax.top);

    // Ctrl-F1: the annotation dialog; a body; its Arrows button (the
    // second of the buttons left of the body).
    const Window annot = open_by_keys(display, {"ctrl+F1"}, "Annotation");
    ASSERT_NE(annot, 0u) << err();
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
    const Window form1 = parent_of(dpy, parent_of(dpy, body.w));
    const std::vector<int> abuttons = button_rows(dpy, form1, 8, 30);
    ASSERT_GE(abuttons.size(), 3u);
    click_at(form1, 20, abuttons[1]);
    const Window arrows = wait_window("Annotation Arrows");
    ASSERT_NE(arrows, 0u) << err();
    vxtest::run({xdotool, "windowmove", "--sync", id(arrows), "660", "0"});

    // The list's form: one child, the scrolled list; Add and Delete right of it.
    std::vector<Box> lv;
    leaves(dpy, arrows, 0, 0, lv);
    Window list = 0, f1 = 0;
    for (const Box &b : lv) {
        const Window p = parent_of(dpy, b.w), gp = parent_of(dpy, p);
        if (mapped_children(dpy, gp).size() == 1 && mapped_children(dpy, p).size() >= 2 && b.height > 60 && !list)
            list = b.w, f1 = gp;
    }
    ASSERT_NE(list, 0u);
    const Box lswb = box_of(dpy, parent_of(dpy, list)), f1b = box_of(dpy, f1);
    const int bx0 = lswb.x + lswb.width + 14, bx1 = f1b.width - 10;
    const std::vector<int> lbuttons = button_rows(dpy, f1, bx0, bx1);
    ASSERT_GE(lbuttons.size(), 2u);
    const Pixels list_empty = picture(dpy, list);
    click_at(f1, (bx0 + bx1) / 2, lbuttons[0]);
    const Pixels list_one = settled(list, list_empty);
    click_at(f1, (bx0 + bx1) / 2, lbuttons[0]);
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
    // Size 20 by the keys: Tab from the y field passes the z field, the
    // colour and the tip style to the size scale; Left to its least (5),
    // then fifteen steps right.
    vxtest::run({xdotool, "key", "--repeat", "4", "Tab"});
    vxtest::run({xdotool, "key", "--repeat", "50", "Left"});
    vxtest::run({xdotool, "key", "--repeat", "15", "Right"});
    // The first arrow chosen and deleted.
    click_at(list, 20, 8);
    click_at(f1, (bx0 + bx1) / 2, lbuttons[1]);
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
    click_at(display, sx, sy);
    const Pixels drawn = settled(display, zoomed);
    ASSERT_EQ(drawn.size(), zoomed.size());
    // The arrow's tip: of the pixels the text and arrow changed, the one
    // farthest from the click.
    const auto [fx, fy] = farthest_change(zoomed, drawn, dbox.width, ax, sx, sy);
    EXPECT_NEAR(fx, px, 2) << "the arrow ends at the point's x";
    EXPECT_NEAR(fy, py, 2) << "the arrow ends at the point's y";

    // Graph > Save default: the user's .DEFAULT holds the one arrow, its
    // tip as typed, its size.
    menu_keys({"g", "e"});
    std::string saved;
    EXPECT_TRUE(vxtest::wait_for(
        [&] { return (saved = vxtest::read_file(kept.file().string())).find("\tarrow_scale ") != std::string::npos; },
        30s))
        << err();
    std::smatch m;
    int arrows_saved = 0;
    std::string arrow_id;
    for (std::string rest = saved; std::regex_search(rest, m, std::regex("\\tobjtype (\\d+) 1\\n")); rest = m.suffix())
        arrows_saved++, arrow_id = m[1];
    EXPECT_EQ(arrows_saved, 1) << saved;
    EXPECT_NE(saved.find("\tarrow_x " + arrow_id + " \"" + tx + "\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tarrow_y " + arrow_id + " \"" + ty + "\"\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\tarrow_scale " + arrow_id + " 20\n"), std::string::npos) << saved;
    stop();

    // A second start: the same graph, Graph > Load default, the same
    // limits; the arrow ends at the point again.
    ASSERT_NO_FATAL_FAILURE(start("arrow-road"));
    const Pixels again_whole = graph_of(SALES);
    menu_keys({"g", "d"});
    const Pixels loaded = settled(display, again_whole);
    const ZoomTool z2 = zoom_tool();
    ASSERT_NE(z2.up, 0u);
    type_limits(z2, typed);
    click(z2.setzoom);
    const Pixels again = settled(display, loaded);
    EXPECT_EQ(limits_shown(z2), lim) << "the same limits";
    ASSERT_TRUE(becomes(display, again));
    const auto [gx, gy] = farthest_change(zoomed, again, dbox.width, ax, sx, sy);
    EXPECT_NEAR(gx, px, 2) << "the loaded arrow ends at the point's x";
    EXPECT_NEAR(gy, py, 2) << "the loaded arrow ends at the point's y";
    stop();
}

// The text fields of a dialog (the largest group of mapped windows of one
// size, one-line high), row by row.
std::vector<Box> fields_of(Display *dpy, Window shell)
{
    std::vector<Box> all;
    leaves(dpy, shell, 0, 0, all);
    std::map<std::pair<int, int>, int> sizes;
    for (const Box &b : all)
        if (b.height >= 15 && b.height <= 45)
            sizes[{b.width, b.height}]++;
    std::pair<int, int> most{0, 0};
    int count = 0;
    for (const auto &[size, n] : sizes)
        if (n > count)
            count = n, most = size;
    std::vector<Box> out;
    for (const Box &b : all)
        if (b.width == most.first && b.height == most.second)
            out.push_back(b);
    sort_by_rows(out);
    return out;
}

class MarkerRoad : public ZoomRoad {
protected:
    // A field's text as a user takes it: a triple click, then PRIMARY
    // (clicked again while nothing came: a click the program took for the
    // first of another series).
    std::string field_text(Window field)
    {
        std::string text;
        for (int attempt = 0; attempt < 3 && text.empty(); attempt++) {
            vxtest::pointer_to(field, 4, 4);
            vxtest::run({xdotool, "click", "--repeat", "3", "--delay", "60", "1"});
            text = primary(dpy, field);
        }
        return text;
    }
};

TEST_F(MarkerRoad, MarkerValuesReadBackAgainstTheDemo)
{
    // The demo's revenue and units of department 10 by date.
    const auto rows = demo_rows("DISPLAY REVENUE, UNITS, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE", 100);
    ASSERT_GE(rows.size(), 100u);
    ASSERT_NO_FATAL_FAILURE(start("marker-road", {"-xrm", "*multiClickTime: 1000"}));
    const Pixels revenue = graph_of(SALES);
    const Box dbox = box_of(dpy, display);
    const Axes ax = axes_of(revenue, dbox.width, dbox.height);
    ASSERT_GT(ax.right - ax.left, 100);
    // Ctrl-K keeps the revenue in the graph: the units join it (drawn on
    // the revenue's axes, below them).
    keys(display, {"ctrl+k"});
    ASSERT_TRUE(type_query("DISPLAY UNITS, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE"));
    // The units lie below the revenue's axes: the picture stays as it was.
    // The marker values dialog tells when they have come, a row of fields
    // for each dataset (six fields); the marker keys wait for that, as
    // typed while the query still runs they may be lost.

    // Both markers on; Set marker and a click puts the focussed one (the
    // second) on the point nearest the click; Tab passes the focus to the
    // first, which the next click places.
    const Window values = open_by_keys(display, {"ctrl+shift+1"}, "Marker Values");
    ASSERT_NE(values, 0u) << err();
    ASSERT_TRUE(vxtest::wait_for([&] { return fields_of(dpy, values).size() == 6; }, 30s)) << "the units never came";
    vxtest::run({xdotool, "windowmove", "--sync", id(values), "660", "0"});
    keys(display, {"ctrl+shift+2"});
    const int y = (ax.top + ax.bottom) / 2;
    keys(display, {"ctrl+shift+m"});
    click_at(display, ax.left + (ax.right - ax.left) * 7 / 10, y);
    keys(display, {"Tab"});
    keys(display, {"ctrl+shift+m"});
    click_at(display, ax.left + (ax.right - ax.left) * 3 / 10, y);
    keys(display, {"Escape"});

    // The dialog closed, then Select > Markers > Values by the keys.
    keys(values, {"Escape"});
    ASSERT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Marker Values") == 0; }, 30s));
    menu_keys({"s", "a", "v"});
    const Window shown = wait_window("Marker Values");
    ASSERT_NE(shown, 0u) << err();

    // The x of each marker on top, then a row of y values for each of the
    // two datasets, marker 1's left of marker 2's.
    std::vector<Box> f;
    EXPECT_TRUE(vxtest::wait_for([&] { return (f = fields_of(dpy, shown)).size() == 6; }, 30s));
    ASSERT_EQ(f.size(), 6u);
    std::string text[6];
    for (int k = 0; k < 6; k++)
        text[k] = field_text(f[static_cast<size_t>(k)].w);
    for (int m = 0; m < 2; m++) {
        SCOPED_TRACE("marker " + std::to_string(m + 1));
        const std::string date = demo_date(text[m]);
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const auto &r) { return r.size() == 3 && r[2] == date; });
        ASSERT_NE(row, rows.end()) << "a date of the demo: \"" << text[m] << "\"";
        EXPECT_NE(row, rows.begin()) << "the marker moved";
        EXPECT_EQ(value_of(text[2 + m]), value_of((*row)[0])) << "revenue \"" << text[2 + m] << "\"";
        EXPECT_EQ(value_of(text[4 + m]), value_of((*row)[1])) << "units \"" << text[4 + m] << "\"";
    }
    EXPECT_LT(seconds_of(demo_date(text[0])), seconds_of(demo_date(text[1]))) << "marker 1 left of marker 2";
    stop();
}

// The graph kind buttons of the Graph Format dialog: the one window whose
// mapped children, ten or more, are all of one size and stand five to a
// row; row by row.  The kinds' names are label gadgets under them.
std::vector<Box> kind_buttons(Display *dpy, Window w)
{
    const std::vector<Window> kids = mapped_children(dpy, w);
    if (kids.size() >= 10) {
        std::vector<Box> boxes;
        std::vector<int> columns;
        bool one_size = true;
        for (Window k : kids) {
            boxes.push_back(box_of(dpy, k));
            const Box &b = boxes.back();
            one_size = one_size && b.width == boxes[0].width && b.height == boxes[0].height;
            if (std::find(columns.begin(), columns.end(), b.x) == columns.end())
                columns.push_back(b.x);
        }
        if (one_size && columns.size() == 5) {
            sort_by_rows(boxes);
            return boxes;
        }
    }
    for (Window k : kids)
        if (std::vector<Box> found = kind_buttons(dpy, k); !found.empty())
            return found;
    return {};
}

// Whether every field lies wholly inside the dialog's window.
bool inside(Display *dpy, Window shell, const std::vector<Box> &fields)
{
    const Box s = box_of(dpy, shell);
    return std::all_of(fields.begin(), fields.end(), [&](const Box &b) {
        return b.x >= 0 && b.y >= 0 && b.x + b.width <= s.width && b.y + b.height <= s.height;
    });
}

TEST_F(MarkerRoad, MarkerValuesWidenWithTheZColumnsOfA3DImpulseGraph)
{
    // The demo's spectra: a row of samples each.  The 3-D impulse kind
    // takes such rows (x the sample's place, y its value, z the row); plain
    // x, y and z columns it refuses by the data's character.
    const std::string SPECTRA = "DISPLAY SAMPLES FROM SPECTRA";
    const auto rows = demo_rows(SPECTRA, 2);
    ASSERT_GE(rows.size(), 2u);
    ASSERT_EQ(rows.back().size(), 1u);
    const double samples = value_of(rows.back()[0].substr(1, rows.back()[0].size() - 2));
    ASSERT_GT(samples, 1) << rows.back()[0];
    ASSERT_NO_FATAL_FAILURE(start("impulse-road", {"-xrm", "*multiClickTime: 1000"}));

    // SENSOR's TEMP, GX and GY as a line graph, then Format > Graph
    // (Shift-G), the tenth kind button, 3-D impulse (the kinds in their
    // table's order), and OK by Return: the error box, the dialog left
    // open with the line kind pressed in again, the graph as it was.
    const Pixels sensor = graph_of("DISPLAY TEMP, GX, GY FROM SENSOR");
    const Window format = open_by_keys(display, {"shift+g"}, "Graph Format");
    ASSERT_NE(format, 0u) << err();
    vxtest::run({xdotool, "windowmove", "--sync", id(format), "0", "520"});
    const std::vector<Box> kinds = kind_buttons(dpy, format);
    ASSERT_GE(kinds.size(), 10u);
    const Pixels line_in = picture(dpy, kinds[0].w), impulse_out = picture(dpy, kinds[9].w);
    click(kinds[9].w);
    EXPECT_FALSE(settled(kinds[9].w, impulse_out).empty()) << "the button pressed in";
    keys(format, {"Return"});
    const Window refused = wait_window("Error");
    ASSERT_NE(refused, 0u) << "the change of kind refused: " << err();
    keys(refused, {"Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Error") == 0; }, 30s));
    // (The 3-D impulse button keeps the keyboard's highlight.)
    EXPECT_TRUE(becomes(kinds[0].w, line_in)) << "the line kind pressed in again";
    EXPECT_NE(find_window(dpy, DefaultRootWindow(dpy), "Graph Format"), 0u) << "the dialog left open";
    keys(format, {"Escape"});
    EXPECT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Graph Format") == 0; }, 30s));
    EXPECT_TRUE(becomes(display, sensor)) << "the graph as it was";

    // The spectra as a line graph: marker 1 on the first point (the
    // read-out comes up), marker 2 on the last (Shift-Home); the x and y of
    // each, no z.
    const Pixels line = run_query(SPECTRA, sensor);
    keys(display, {"ctrl+shift+1"});
    const Window values = wait_window("Marker Values");
    ASSERT_NE(values, 0u) << err();
    vxtest::run({xdotool, "windowmove", "--sync", id(values), "660", "0"});
    keys(display, {"ctrl+shift+2"});
    keys(display, {"shift+Home"});
    std::vector<Box> f;
    EXPECT_TRUE(vxtest::wait_for([&] { return (f = fields_of(dpy, values)).size() == 4; }, 30s));
    ASSERT_EQ(f.size(), 4u);
    const int flat = box_of(dpy, values).width;
    EXPECT_TRUE(inside(dpy, values, f));
    std::string flat_text[4];
    for (size_t k = 0; k < 4; k++)
        flat_text[k] = field_text(f[k].w);
    EXPECT_EQ(value_of(flat_text[0]), 0) << "marker 1 on the first sample";
    EXPECT_EQ(value_of(flat_text[1]), samples - 1) << "marker 2 on the last sample";
    keys(values, {"Escape"});
    ASSERT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Marker Values") == 0; }, 30s));

    // The same through Format > Graph: now the kind is taken.
    ASSERT_EQ(open_by_keys(display, {"shift+g"}, "Graph Format"), format) << err();
    EXPECT_TRUE(becomes(kinds[0].w, line_in));
    click(kinds[9].w);
    EXPECT_FALSE(settled(kinds[9].w, impulse_out).empty()) << "the button pressed in";
    keys(format, {"Return"});
    EXPECT_TRUE(vxtest::wait_for([&] { return find_window(dpy, DefaultRootWindow(dpy), "Graph Format") == 0; }, 30s))
        << "the kind taken: " << err();
    const Pixels impulses = settled(display, line);
    ASSERT_FALSE(impulses.empty());

    // A change of kind keeps each marker's x, on the first row that has
    // it: marker 1 stays on the first sample, marker 2 (the focussed one)
    // goes back to the last by Shift-Home, which reads them out.  Then
    // Select > Markers > Values by the keys.
    keys(display, {"shift+Home"});
    menu_keys({"s", "a", "v"});
    const Window shown = wait_window("Marker Values");
    ASSERT_NE(shown, 0u) << err();
    EXPECT_TRUE(vxtest::wait_for(
        [&] { return (f = fields_of(dpy, shown)).size() == 6 && box_of(dpy, shown).width > flat; }, 30s))
        << "the z columns; the dialog " << flat << " wide for the line graph";
    ASSERT_EQ(f.size(), 6u);
    EXPECT_TRUE(inside(dpy, shown, f)) << "the dialog wide enough for the z columns";
    // The x of each marker on top; below, marker 1's y and z, then marker
    // 2's y and z to their right.
    EXPECT_EQ(f[0].y, f[1].y);
    for (size_t k = 2; k < 6; k++) {
        EXPECT_EQ(f[k].y, f[2].y) << k;
        EXPECT_GT(f[k].y, f[0].y) << k;
    }
    std::string text[6];
    for (size_t k = 0; k < 6; k++)
        text[k] = field_text(f[k].w);
    EXPECT_EQ(text[0], flat_text[0]) << "marker 1's x";
    EXPECT_EQ(text[1], flat_text[1]) << "marker 2's x";
    EXPECT_EQ(text[2], flat_text[2]) << "marker 1's y";
    EXPECT_EQ(text[4], flat_text[3]) << "marker 2's y";
    EXPECT_EQ(value_of(text[3]), 0) << "marker 1's z: the first row \"" << text[3] << "\"";
    EXPECT_EQ(value_of(text[5]), static_cast<double>(rows.size() - 1))
        << "marker 2's z: the last row \"" << text[5] << "\"";
    stop();
}

}  // namespace

