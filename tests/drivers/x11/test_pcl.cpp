// The PCL device: the pixmap drawn by the X11 driver, written at close as
// PCL raster and read back by a decoder of the escape stream.

#include "pelxtest.h"
#include "vxtest.h"
#include "vxutil.h"

// After gtest: Xlib defines names gtest uses.
#include "gx11.h"
#include "pclpicture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace pelxtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The escape stream as commands: "*r", "s", 600 for ESC*r600s..., and the
// data of the row commands (W, V) and of Configure Image Data (ESC*v#W).
struct Command {
    std::string group;  // "E", "&l", "&a", "*r", "*t", "*b", "*v"
    char letter;        // the parameter's letter, upper case
    long value;
    std::string data;
};

std::vector<Command> decode(const std::string &s)
{
    std::vector<Command> out;
    size_t i = 0;
    while (i < s.size()) {
        if (s[i] != '\033')
            throw std::runtime_error("stray byte at " + std::to_string(i));
        if (s[i + 1] == 'E') {
            out.push_back({"E", 'E', 0, {}});
            i += 2;
            continue;
        }
        std::string group = s.substr(i + 1, 2);
        i += 3;
        for (;;) {
            size_t end = i;
            while (end < s.size() && (isdigit(static_cast<unsigned char>(s[end])) || s[end] == '-'))
                end++;
            long v = end > i ? std::stol(s.substr(i, end - i)) : 0;
            char letter = s[end];
            Command c{group, static_cast<char>(toupper(letter)), v, {}};
            i = end + 1;
            if ((group == "*b" && (c.letter == 'W' || c.letter == 'V')) || (group == "*v" && c.letter == 'W')) {
                c.data = s.substr(i, static_cast<size_t>(v));
                i += static_cast<size_t>(v);
            }
            out.push_back(c);
            if (isupper(static_cast<unsigned char>(letter)))
                break;
        }
    }
    return out;
}

std::string read_all(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

std::vector<unsigned char> unpack(const std::string &pairs)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < pairs.size(); i += 2)
        out.insert(out.end(), static_cast<size_t>(static_cast<unsigned char>(pairs[i])) + 1,
                   static_cast<unsigned char>(pairs[i + 1]));
    return out;
}

class Pcl : public testing::Test {
protected:
    GDeviceRecord *dev = nullptr;
    GCanvasRecord *cv = nullptr;
    std::string out;

    void SetUp() override
    {
        x11_GInstallDriver();
        GColourMapParams(1, 0, 1);
        std::string etc = etc_dir();
        ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", catalogue().c_str(), (etc + "/pelx.rgb").c_str()), 0);
        out = vxtest::temp_dir("pcl") + "/out.pcl";
    }
    void TearDown() override
    {
        if (dev)
            GCloseDevice(dev);
        GTerminate();
        gep_GSetDriver(GDRV_X11, nullptr);
        gcolmap_GSetColourCells(nullptr);
    }
    // The configured PCL device (entry 4) writing to `out`.
    void open(int planes, const std::function<void(uint64_t &, GDeviceModes &)> &adjust = nullptr)
    {
        GDeviceEntry e{};
        ASSERT_EQ(GGetDevice(4, &e), 0);
        uint64_t mask = e.mask | GDM_PROTOCOL | GDM_FILENAME | GDM_OUTPUT | GDM_CLRPLANES | GDM_FILLPAGE |
                        GDM_LANDSCAPE | GDM_DCXDIM | GDM_DCYDIM | GDM_UCXDIM | GDM_UCYDIM | GDM_DCXPOS | GDM_DCYPOS;
        GDeviceModes &m = e.modes;
        m.output = 0;
        snprintf(m.filename, sizeof m.filename, "%s", out.c_str());
        m.clr_planes = static_cast<int16_t>(planes);
        m.fillpage = 0;
        m.landscape = 0;
        m.dcxdim = 600;
        m.dcydim = 450;
        m.ucxdim = 637;
        m.ucydim = 825;
        m.dcxpos = m.dcypos = 10;
        if (adjust)
            adjust(mask, m);
        dev = GOpenDevice(mask, &m, e.tables);
        if (!dev)
            gdev_GFreeDeviceEntry(&e);
        ASSERT_NE(dev, nullptr);
        GCanvasModes cm{};
        cm.clip = 0;
        cv = GOpenCanvas(dev, GCM_CLIP, &cm);
    }
    Display *display() { return static_cast<Display *>(dev->modes.displayconn); }
    void rect(long colour, short x, short y, short w, short h)
    {
        GFillModes fm = cv->fill;
        fm.style = 1;
        fm.colour = colour;
        GSetFillModes(cv, GFM_STYLE | GFM_COLOUR, &fm);
        GLineModes lm = cv->line;
        lm.colour = colour;
        GSetLineModes(cv, GLM_COLOUR, &lm);
        short c[2] = {x, y}, s[2] = {w, h};
        GVector cvv{GV_SHORT, 0, 2, 1, {c, nullptr, nullptr}}, svv{GV_SHORT, 0, 2, 1, {s, nullptr, nullptr}};
        gxinit_GXPrimitives()->DrawRectangle(cv, &cvv, &svv);
    }
    // The pixmap as the server holds it: pixel values.
    std::vector<unsigned long> pixels()
    {
        XSync(display(), False);
        int w = int(dev->modes.dcxdim), h = int(dev->modes.dcydim);
        XImage *img = XGetImage(display(), Drawable(dev->modes.window), 0, 0, unsigned(w), unsigned(h), AllPlanes,
                                ZPixmap);
        std::vector<unsigned long> v(size_t(w) * size_t(h));
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                v[size_t(y) * size_t(w) + size_t(x)] = XGetPixel(img, x, y);
        XDestroyImage(img);
        return v;
    }
    std::vector<Command> close()
    {
        EXPECT_EQ(GCloseDevice(dev), 0);
        dev = nullptr;
        return decode(read_all(out));
    }
};

const Command *find(const std::vector<Command> &cs, const std::string &group, char letter)
{
    for (const Command &c : cs)
        if (c.group == group && c.letter == letter)
            return &c;
    return nullptr;
}

// The palette entries written: each entry's red, green and blue levels.
std::map<long, std::vector<long>> palette_levels(const std::vector<Command> &cs)
{
    std::map<long, std::vector<long>> palette;
    std::vector<long> pending;
    for (const Command &c : cs)
        if (c.group == "*v" && c.letter != 'W') {
            if (c.letter == 'I')
                palette[c.value] = pending, pending.clear();
            else
                pending.push_back(c.value);
        }
    return palette;
}

TEST_F(Pcl, MonochromePictureRowsAndPosition)
{
    open(1);
    rect(1, 100, 50, 200, 100);
    std::vector<unsigned long> px = pixels();
    std::vector<Command> cs = close();
    ASSERT_GE(cs.size(), 6u);
    EXPECT_EQ(cs[0].group, "E");
    // 600 x 450 at (10, 10) from the bottom left of 637 x 825: moved and cut
    // into the printable area, a quarter inch (19 pixels) in from each edge:
    // x 19, y from the top 825 - 19 - 450 = 356, width 637 - 38 = 599.
    EXPECT_EQ(find(cs, "&l", 'E')->value, 0);
    EXPECT_EQ(find(cs, "&a", 'H')->value, 19 * 720 / 75 - 180);
    EXPECT_EQ(find(cs, "&a", 'V')->value, 356 * 720 / 75);
    EXPECT_EQ(find(cs, "*r", 'S')->value, 599);
    EXPECT_EQ(find(cs, "*r", 'T')->value, 450);
    EXPECT_EQ(find(cs, "*t", 'R')->value, 75);
    EXPECT_EQ(find(cs, "*r", 'U'), nullptr);
    EXPECT_EQ(find(cs, "*v", 'W'), nullptr);
    std::vector<const Command *> rows;
    for (const Command &c : cs)
        if (c.group == "*b" && c.letter == 'W')
            rows.push_back(&c);
    ASSERT_EQ(rows.size(), 450u);
    for (size_t y = 0; y < 450; y++) {
        ASSERT_EQ(rows[y]->value, 75);
        for (size_t x = 0; x < 599; x++) {
            bool bit = static_cast<unsigned char>(rows[y]->data[x / 8]) & (0x80 >> (x % 8));
            ASSERT_EQ(bit, (px[y * 599 + x] & 1) != 0) << x << "," << y;
        }
    }
    EXPECT_TRUE(px[60 * 599 + 150] & 1);  // the rectangle is there
    EXPECT_EQ(cs[cs.size() - 2].group, "*r");
    EXPECT_EQ(cs[cs.size() - 2].letter, 'B');
    EXPECT_EQ(cs.back().group, "E");
}

// The page border: a frame along the picture's edges when the driver flag
// asks for it, none when the flag is given as 0.
TEST_F(Pcl, PageBorderOnlyWhenAskedFor)
{
    for (int border : {0, 1}) {
        SCOPED_TRACE(border);
        open(1, [border](uint64_t &mask, GDeviceModes &m) {
            mask |= GDM_DRIVERFLAG;
            m.driverflag = static_cast<unsigned char>(border);
        });
        const std::vector<unsigned long> px = pixels();
        const int w = int(dev->modes.dcxdim), h = int(dev->modes.dcydim);
        long edge = 0, inside = 0;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++) {
                const bool ink = px[size_t(y) * size_t(w) + size_t(x)] & 1;
                (x == 0 || y == 0 || x == w - 1 || y == h - 1 ? edge : inside) += ink;
            }
        EXPECT_EQ(edge, border ? 2L * (w + h) - 4 : 0L);
        EXPECT_EQ(inside, 0);
        close();
    }
}

TEST_F(Pcl, RotatedPictureRunsDownTheColumns)
{
    open(1, [](uint64_t &, GDeviceModes &m) { m.landscape = 1; });  // narrow paper, landscape
    EXPECT_EQ(dev->modes.dcxdim, 450);  // drawn turned
    EXPECT_EQ(dev->modes.dcydim, 599);  // across the printable width
    rect(1, 400, 0, 49, 10);  // near the right edge, at the top
    std::vector<unsigned long> px = pixels();
    std::vector<Command> cs = close();
    EXPECT_EQ(find(cs, "*r", 'S')->value, 599);
    EXPECT_EQ(find(cs, "*r", 'T')->value, 450);
    std::vector<const Command *> rows;
    for (const Command &c : cs)
        if (c.group == "*b" && c.letter == 'W')
            rows.push_back(&c);
    ASSERT_EQ(rows.size(), 450u);
    for (size_t r = 0; r < 450; r++) {
        ASSERT_EQ(rows[r]->value, 75);
        size_t column = 449 - r;
        for (size_t i = 0; i < 599; i++) {
            bool bit = static_cast<unsigned char>(rows[r]->data[i / 8]) & (0x80 >> (i % 8));
            ASSERT_EQ(bit, (px[i * 450 + column] & 1) != 0) << r << "," << i;
        }
    }
}

TEST_F(Pcl, ColourPaletteAndPlanes)
{
    Display *d = XOpenDisplay(nullptr);
    int depth = d ? DefaultDepth(d, DefaultScreen(d)) : 0;
    if (d)
        XCloseDisplay(d);
    if (depth < 24)
        GTEST_SKIP() << "needs a 24-bit server";
    open(3);
    rect(2, 100, 100, 50, 50);
    std::vector<Command> cs = close();
    // Configure Image Data, long form, before any palette entry: device RGB
    // indexed by plane, 3 bits an index, the references of the levels
    // written (white 90, 88, 85; black 4, 4, 6); no Simple Colour.
    EXPECT_EQ(find(cs, "*r", 'U'), nullptr);
    const Command *cid = find(cs, "*v", 'W');
    ASSERT_NE(cid, nullptr);
    EXPECT_EQ(cid->data, std::string("\0\0\3\10\10\10\0\132\0\130\0\125\0\4\0\4\0\6", 18));
    EXPECT_LT(cid - cs.data(), find(cs, "*v", 'I') - cs.data());
    // Palette lines only for entries whose colour has a pixel.
    std::map<long, std::vector<long>> palette = palette_levels(cs);
    ASSERT_TRUE(palette.count(0));
    ASSERT_TRUE(palette.count(2));
    for (long e = 3; e < 8; e++)
        EXPECT_FALSE(palette.count(e)) << e;
    GColour *red = gcolour_GGetColour(nullptr, 2);
    std::vector<long> want = {long(red->red * 86 / 65576.0 + 4.5), long(red->green * 84 / 65576.0 + 4.5),
                              long(red->blue * 79 / 65576.0 + 6.5)};
    EXPECT_EQ(palette[2], want);
    EXPECT_EQ(palette[0], (std::vector<long>{90, 88, 85}));  // white
    // Row 120: entry 2 inside the rectangle, entry 0 outside.
    std::vector<std::vector<unsigned char>> planes;
    int row = 0;
    for (const Command &c : cs) {
        if (c.group != "*b")
            continue;
        if (c.letter == 'V' && row == 120)
            planes.push_back(unpack(c.data));
        if (c.letter == 'W')
            row++;
    }
    ASSERT_EQ(planes.size(), 3u);
    auto entry = [&](size_t x) {
        int e = 0;
        for (int m = 0; m < 3; m++)
            e |= ((planes[size_t(m)][x / 8] >> (7 - x % 8)) & 1) << m;
        return e;
    };
    EXPECT_EQ(entry(125), 2);
    EXPECT_EQ(entry(20), 0);
    EXPECT_EQ(entry(300), 0);
}

long rgb_of(const GColour *c) { return (c->red >> 8) << 16 | (c->green >> 8) << 8 | (c->blue >> 8); }
bool near(long a, long b, int slack)
{
    for (int sh = 0; sh <= 16; sh += 8)
        if (std::abs(((a >> sh) & 0xff) - ((b >> sh) & 0xff)) > slack)
            return false;
    return true;
}

bool true_colour_server()
{
    Display *d = XOpenDisplay(nullptr);
    const bool ok = d && DefaultDepth(d, DefaultScreen(d)) >= 24 &&
                    DefaultVisual(d, DefaultScreen(d))->c_class == TrueColor;
    if (d)
        XCloseDisplay(d);
    return ok;
}

// A palette entry's levels take its 16-bit components against a full
// scale of 65576, as the printers this output goes to are set up for: a
// colour just short of white prints a level below white's 90, 88, 85 in
// each component (against 65536 it would print as white).
TEST_F(Pcl, PaletteLevelsKeepTheirFullScale)
{
    if (!true_colour_server())
        GTEST_SKIP() << "needs a 24-bit TrueColor server";
    open(3);
    rect(2, 100, 100, 50, 50);
    GColour *c = gcolour_GGetColour(dev->tables[GT_COLOURS], 2);
    ASSERT_NE(c, nullptr);
    c->red = c->green = 65170;
    c->blue = 65150;
    const std::map<long, std::vector<long>> palette = palette_levels(close());
    ASSERT_TRUE(palette.count(2));
    EXPECT_EQ(palette.at(2), (std::vector<long>{89, 87, 84}));
}

// Every picture, read as a PCL 5 printer reads it, lies whole inside the
// printable area of its paper (a sixth of an inch from each edge, and on
// the logical page), white paper stays white and drawn colours keep their
// colour; a filled page uses most of the printable area.
TEST_F(Pcl, EveryPictureLiesOnThePaperInItsColours)
{
    if (!true_colour_server())
        GTEST_SKIP() << "needs a 24-bit TrueColor server";
    struct Case {
        const char *name;
        int planes, landscape, fillpage;
        int64_t w, h, x, y;  // the picture and its place from the paper's bottom left
    };
    const Case cases[] = {
        {"portrait, fill page, colour", 3, 0, 1, 777, 527, 0, 0},
        {"landscape, fill page, colour", 3, 1, 1, 777, 527, 0, 0},
        {"portrait, fill page, monochrome", 1, 0, 1, 777, 527, 0, 0},
        {"landscape, fill page, monochrome", 1, 1, 1, 777, 527, 0, 0},
        {"margins of nothing, portrait", 3, 0, 0, 637, 825, 0, 0},
        {"margins of nothing, landscape", 1, 1, 0, 637, 825, 0, 0},
        {"a picture past the top right", 3, 0, 0, 300, 200, 500, 700},
        {"a quarter inch in, portrait", 4, 0, 0, 600, 450, 19, 19},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        open(c.planes, [&](uint64_t &, GDeviceModes &m) {
            m.landscape = static_cast<int16_t>(c.landscape);
            m.fillpage = static_cast<int16_t>(c.fillpage);
            m.dcxdim = c.w;
            m.dcydim = c.h;
            m.dcxpos = c.x;
            m.dcypos = c.y;
        });
        ASSERT_NE(dev, nullptr);
        const bool rotated = c.landscape != 0;
        // A red square in the picture's top left corner, a black one in its
        // bottom right (in the pixmap's pixels, y down).
        const short side = 30;
        rect(2, 5, 5, side, side);
        rect(1, static_cast<short>(dev->modes.dcxdim - 5 - side), static_cast<short>(dev->modes.dcydim - 5 - side),
             side, side);
        XSync(display(), False);
        std::vector<Command> cs = close();
        pclpic::Raster r;
        std::string why;
        ASSERT_TRUE(pclpic::read(read_all(out), r, why)) << why;
        EXPECT_TRUE(pclpic::on_paper(r, 637 / 75.0, 825 / 75.0, 1.0 / 6))
            << "raster at " << r.left_dp << "," << r.top_dp << " of " << r.width_dp() << " x " << r.height_dp()
            << " decipoints";
        EXPECT_LE(r.left_dp - 180 + r.width_dp(), 8 * 720) << "on the logical page";
        if (c.fillpage) {
            const double used = std::max(double(r.width_dp()) / (637 / 75.0 * 720 - 360),
                                         double(r.height_dp()) / (825 / 75.0 * 720 - 360));
            EXPECT_GT(used, 0.97) << "the page filled";
        }
        EXPECT_EQ(r.configured, c.planes > 1);
        // The pixmap's pixels as the paper shows them: turned, raster row r
        // is the pixmap's column (width - 1 - r) read downwards.
        const dypic::Picture &p = r.picture;
        auto at = [&](int px, int py) { return rotated ? p.at(py, p.height - 1 - px) : p.at(px, py); };
        const int pw = rotated ? p.height : p.width, ph = rotated ? p.width : p.height;
        EXPECT_EQ(at(pw / 2, ph / 2), 0xffffff) << "white paper stays white";
        EXPECT_EQ(at(2, 2), 0xffffff);
        const long red = at(5 + side / 2, 5 + side / 2), black = at(pw - 5 - side / 2, ph - 5 - side / 2);
        EXPECT_EQ(black, 0x000000);
        if (c.planes > 1)
            EXPECT_TRUE(near(red, rgb_of(gcolour_GGetColour(nullptr, 2)), 8))
                << std::hex << red << " for " << rgb_of(gcolour_GGetColour(nullptr, 2));
        else
            EXPECT_EQ(red, 0x000000);
    }
}

// A colour-map ramp of many colours in a palette of 16 entries: each cell
// prints in the palette's colour nearest to the cell's own, so the cells
// read along the ramp stay in the ramp's order.
TEST_F(Pcl, RampCellsTakeTheNearestPaletteColourInOrder)
{
    if (!true_colour_server())
        GTEST_SKIP() << "needs a 24-bit TrueColor server";
    open(4);
    const long n = GUseColourMap(dev, 0);
    ASSERT_GE(n, 32);
    GList *map = gstyle_GGetColourMap(nullptr, 0)->colours;
    const int W = static_cast<int>(n) * 4, H = 40;
    double origin[2] = {50, 100}, range[2] = {0, double(n - 1)};
    GVector at{GV_DOUBLE, 0, 2, 1, {origin, nullptr, nullptr}};
    GRasterImage *im = GCreateImage(cv, W, H, &at, range, GIMG_DOUBLE);
    ASSERT_NE(im, nullptr);
    GClearImageData(cv, im);
    for (int y = 0; y < H; y++)
        for (int k = 0; k < W; k++)
            GDoubleToPixel(cv, im, k, y, k / 4);
    const int x0 = im->x, top = im->y - H;
    ASSERT_EQ(GDrawImage(cv, im), 0);
    EXPECT_EQ(GDestroyImage(im), 0);
    GForgetColourMap(cv);  // as a graph done with its colour map does
    std::vector<unsigned long> px = pixels();
    const int pw = static_cast<int>(dev->modes.dcxdim);
    const Visual v = *DefaultVisual(display(), DefaultScreen(display()));  // the display closes below
    auto screen_rgb = [&](unsigned long pixel) {
        auto part = [](unsigned long p, unsigned long mask) {
            int shift = 0;
            while (!(mask & 1)) {
                mask >>= 1;
                shift++;
            }
            return static_cast<long>(((p >> shift) & mask) * 255 / mask);
        };
        return part(pixel, v.red_mask) << 16 | part(pixel, v.green_mask) << 8 | part(pixel, v.blue_mask);
    };
    const int y = top + H / 2;
    close();
    pclpic::Raster r;
    std::string why;
    ASSERT_TRUE(pclpic::read(read_all(out), r, why)) << why;
    ASSERT_EQ(r.planes, 4);
    ASSERT_FALSE(r.palette.empty());
    auto distance = [](long a, long b) {
        long d = 0;
        for (int sh = 0; sh <= 16; sh += 8) {
            const long e = ((a >> sh) & 0xff) - ((b >> sh) & 0xff);
            d += e * e;
        }
        return d;
    };
    // The map position a printed colour stands nearest to.
    auto map_position = [&](long rgb) {
        long best = 0, best_d = -1;
        for (long i = 0; i < n; i++) {
            const long d = distance(rgb, rgb_of(gcolour_GGetColour(map, i)));
            if (best_d < 0 || d < best_d)
                best = i, best_d = d;
        }
        return best;
    };
    long last = -1;
    for (long cell = 0; cell < n; cell++) {
        const int x = x0 + static_cast<int>(cell) * 4 + 2;
        const long screen = screen_rgb(px[static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)]);
        const long printed = r.picture.at(x, y);
        long nearest = -1;
        for (const auto &[e, rgb] : r.palette)
            if (nearest < 0 || distance(screen, rgb) < distance(screen, nearest))
                nearest = rgb;
        // The palette's levels are whole steps of about 3 in 255: a near
        // tie may fall either way.
        EXPECT_LE(std::sqrt(double(distance(printed, screen))), std::sqrt(double(distance(nearest, screen))) + 6)
            << "cell " << cell << std::hex << " printed " << printed << " screen " << screen;
        const long position = map_position(printed);
        EXPECT_GE(position, last) << "cell " << cell << " out of the ramp's order";
        last = std::max(last, position);
    }
}

// An image of `w` by `h` cells at (50, 100) whose cell (k, y) takes
// colour map position cell(k, y); the map is forgotten after, as a graph
// done with it does.  The image's top row in the pixmap's pixels.
int draw_map_image(GCanvasRecord *cv, int w, int h, const std::function<int(int, int)> &cell, int &left)
{
    double origin[2] = {50, 100}, range[2] = {0, 255};
    GVector at{GV_DOUBLE, 0, 2, 1, {origin, nullptr, nullptr}};
    const long n = GGetNumColoursIn(gstyle_GGetColourMap(nullptr, 0)->colours);
    range[1] = double(n - 1);
    GRasterImage *im = GCreateImage(cv, w, h, &at, range, GIMG_DOUBLE);
    EXPECT_NE(im, nullptr);
    if (!im)
        return 0;
    GClearImageData(cv, im);
    for (int y = 0; y < h; y++)
        for (int k = 0; k < w; k++)
            GDoubleToPixel(cv, im, k, y, cell(k, y));
    left = im->x;
    const int top = im->y - h;
    EXPECT_EQ(GDrawImage(cv, im), 0);
    EXPECT_EQ(GDestroyImage(im), 0);
    GForgetColourMap(cv);
    return top;
}

int lightness(long rgb) { return (299 * (rgb >> 16 & 0xff) + 587 * (rgb >> 8 & 0xff) + 114 * (rgb & 0xff)) / 1000; }

// The image kind on monochrome PCL: drawn into the one-bit pixmap with no
// X error, its colours' lightness dithered to ink; the file reads whole as
// one plane, and its ink shows the image's shape: a block of the map's
// darkest colour inside a field of its lightest.
TEST_F(Pcl, MonochromeImageIsDitheredIntoTheBitmap)
{
    for (int landscape : {0, 1}) {
        SCOPED_TRACE(landscape ? "turned" : "upright");
        open(1, [&](uint64_t &, GDeviceModes &m) { m.landscape = static_cast<int16_t>(landscape); });
        const long n = GUseColourMap(dev, 0);
        ASSERT_GE(n, 2);
        GList *map = gstyle_GGetColourMap(nullptr, 0)->colours;
        int dark = 0, light = 0;
        for (int i = 0; i < n; i++) {
            const int l = lightness(rgb_of(gcolour_GGetColour(map, i)));
            if (l < lightness(rgb_of(gcolour_GGetColour(map, dark))))
                dark = i;
            if (l > lightness(rgb_of(gcolour_GGetColour(map, light))))
                light = i;
        }
        const int ld = lightness(rgb_of(gcolour_GGetColour(map, dark))),
                  ll = lightness(rgb_of(gcolour_GGetColour(map, light)));
        ASSERT_GT(ll - ld, 100) << "a ramp from dark to light";
        const int W = 160, H = 120;
        int left = 0;
        auto in_block = [&](int k, int y) { return k >= 40 && k < 120 && y >= 30 && y < 90; };
        const int top = draw_map_image(cv, W, H, [&](int k, int y) { return in_block(k, y) ? dark : light; }, left);
        std::vector<unsigned long> px = pixels();
        const int pw = static_cast<int>(dev->modes.dcxdim);
        auto ink = [&](int x0, int y0, int x1, int y1) {
            long set = 0, all = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++, all++)
                    set += px[static_cast<size_t>(y) * static_cast<size_t>(pw) + static_cast<size_t>(x)] & 1;
            return double(set) / double(all);
        };
        // In the pixmap: ink as the colours are dark, within the steps of
        // the dither.
        EXPECT_NEAR(ink(left + 48, top + 38, left + 112, top + 82), 1 - ld / 255.0, 0.08) << "the dark block";
        EXPECT_NEAR(ink(left + 4, top + 4, left + 36, top + 26), 1 - ll / 255.0, 0.08) << "the light field";
        close();
        pclpic::Raster r;
        std::string why;
        ASSERT_TRUE(pclpic::read(read_all(out), r, why)) << why;
        EXPECT_EQ(r.planes, 1);
        EXPECT_FALSE(r.configured);
        // On paper, turned or not, the block stands where the pixmap has it.
        const dypic::Picture &p = r.picture;
        auto paper_ink = [&](int x0, int y0, int x1, int y1) {
            long set = 0, all = 0;
            for (int y = y0; y < y1; y++)
                for (int x = x0; x < x1; x++, all++)
                    set += (landscape ? p.at(y, p.height - 1 - x) : p.at(x, y)) == 0x000000;
            return double(set) / double(all);
        };
        EXPECT_NEAR(paper_ink(left + 48, top + 38, left + 112, top + 82), 1 - ld / 255.0, 0.08);
        EXPECT_NEAR(paper_ink(left + 4, top + 4, left + 36, top + 26), 1 - ll / 255.0, 0.08);
    }
}

// The palette of a colour map's image spreads over the whole ramp: every
// entry is near a colour of the map, and the ramp's first and last cells
// (its two ends: violet and red) print in their own colours.
TEST_F(Pcl, ColourPaletteSpansTheWholeRamp)
{
    if (!true_colour_server())
        GTEST_SKIP() << "needs a 24-bit TrueColor server";
    for (int planes : {3, 4}) {
        SCOPED_TRACE(planes);
        open(planes);
        const long n = GUseColourMap(dev, 0);
        ASSERT_GE(n, 32);
        GList *map = gstyle_GGetColourMap(nullptr, 0)->colours;
        std::vector<long> ramp;
        for (long i = 0; i < n; i++)
            ramp.push_back(rgb_of(gcolour_GGetColour(map, i)));
        const int W = static_cast<int>(n) * 4, H = 20;
        int left = 0;
        const int top = draw_map_image(cv, W, H, [](int k, int) { return k / 4; }, left);
        close();
        pclpic::Raster r;
        std::string why;
        ASSERT_TRUE(pclpic::read(read_all(out), r, why)) << why;
        for (const auto &[e, rgb] : r.palette) {
            if (e < 2)
                continue;  // the device's white and black
            const bool on_ramp = std::any_of(ramp.begin(), ramp.end(), [&, want = rgb](long c) { return near(want, c, 12); });
            EXPECT_TRUE(on_ramp) << "entry " << e << std::hex << " " << rgb;
        }
        const long first = r.picture.at(left + 2, top + H / 2), last = r.picture.at(left + W - 3, top + H / 2);
        EXPECT_TRUE(near(first, ramp.front(), 12)) << std::hex << first << " for " << ramp.front();
        EXPECT_TRUE(near(last, ramp.back(), 12)) << std::hex << last << " for " << ramp.back();
    }
}

// The paper of the page: Page Size names it (an A4 page is A4, a page of
// no known size the smallest paper that holds it), and the raster lies on
// that paper, turned or not, filled or placed.
TEST_F(Pcl, PageSizeNamesThePaperTheRasterFits)
{
    struct Case {
        const char *name;
        int64_t ucx, ucy;
        int code;
    } cases[] = {
        {"letter", 637, 825, 2},   {"A4", 620, 877, 26}, {"legal", 637, 1050, 3},
        {"A3", 877, 1240, 27},     {"A5", 437, 620, 25},     {"7 by 10 inches", 525, 750, 1},
    };
    for (const Case &c : cases)
        for (int landscape : {0, 1})
            for (int fill : {0, 1}) {
                SCOPED_TRACE(std::string(c.name) + (landscape ? ", landscape" : ", portrait") +
                             (fill ? ", filled" : ", placed"));
                open(3, [&](uint64_t &, GDeviceModes &m) {
                    m.ucxdim = c.ucx;
                    m.ucydim = c.ucy;
                    m.landscape = static_cast<int16_t>(landscape);
                    m.fillpage = static_cast<int16_t>(fill);
                    m.dcxdim = std::min<int64_t>(c.ucx, 700);
                    m.dcydim = std::min<int64_t>(c.ucy, 500);
                    m.dcxpos = m.dcypos = 0;
                });
                rect(1, 0, 0, static_cast<short>(dev->modes.dcxdim), static_cast<short>(dev->modes.dcydim));
                close();
                pclpic::Raster r;
                std::string why;
                ASSERT_TRUE(pclpic::read(read_all(out), r, why)) << why;
                EXPECT_EQ(r.paper, c.code);
                double w = 0, h = 0;
                ASSERT_TRUE(pclpic::paper_inches(r.paper, w, h));
                EXPECT_TRUE(pclpic::on_paper(r, w, h, 1.0 / 6))
                    << "raster at " << r.left_dp << "," << r.top_dp << " of " << r.width_dp() << " x "
                    << r.height_dp() << " decipoints";
            }
}

TEST_F(Pcl, LongEqualRowsTakeTwoPairs)
{
    open(3, [](uint64_t &, GDeviceModes &m) {
        m.dcxdim = 2049;
        m.dcydim = 2;
        m.ucxdim = 2100;
        m.landscape = 1;  // wide paper in landscape: not turned
    });
    std::vector<Command> cs = close();
    int v = 0;
    for (const Command &c : cs)
        if (c.group == "*b" && c.letter == 'V') {
            EXPECT_EQ(c.value, 4);  // (255, b) (0, b'): 257 bytes
            EXPECT_EQ(unpack(c.data).size(), 257u);
            v++;
        }
    EXPECT_EQ(v, 6);
}

TEST_F(Pcl, FailuresWriteNothingOrStop)
{
    // An output that cannot be opened: 4,8, -1.
    open(1, [](uint64_t &, GDeviceModes &m) { strcpy(m.filename, "/no/such/dir/out.pcl"); });
    CaptureStderr();
    EXPECT_EQ(GCloseDevice(dev), -1);
    dev = nullptr;
    GetCapturedStderr();
    EXPECT_EQ(last_error(), std::make_pair(4, 8));

    // A read the server refuses (here a rectangle beyond the pixmap): the
    // message, the output closed, -1.
    open(1);
    dev->modes.dcxdim += 50;
    CaptureStderr();
    EXPECT_EQ(GCloseDevice(dev), -1);
    dev = nullptr;
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("Failed to complete PCL output (try colour PCL)"), std::string::npos) << err;
}

}  // namespace
