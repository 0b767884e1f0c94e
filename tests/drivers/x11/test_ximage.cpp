// Raster images of values and the colour-map palette on a real X window
// (a 24-bit and a 16-bit TrueColor server), read back with XGetImage: the
// image shows the colour map's colours, and a palette cell set to red
// shows red once the palette is drawn again.  A colour-map ramp sent as
// one image shows the pixels of its band lines (on an 8-bit PseudoColor
// server too).

#include "pelxtest.h"
#include "vxutil.h"

// After gtest: Xlib defines names gtest uses.
#include "gx11.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

using namespace pelxtest;

namespace {

using RGB = std::array<int, 3>;

RGB rgb_of(const GColour *c) { return {c->red >> 8, c->green >> 8, c->blue >> 8}; }

// The colour of a TrueColor pixel, 0..255 per channel.
RGB colour_of(const Visual *v, unsigned long p)
{
    auto channel = [p](unsigned long mask) {
        int shift = __builtin_ctzl(mask);
        unsigned long top = mask >> shift;
        return static_cast<int>(((p & mask) >> shift) * 255 / top);
    };
    return {channel(v->red_mask), channel(v->green_mask), channel(v->blue_mask)};
}

class XPictures : public testing::Test {
protected:
    GDeviceRecord *dev = nullptr;
    GCanvasRecord *cv = nullptr;
    int slack = 2;  // per channel: the server's precision

    void SetUp() override
    {
        x11_GInstallDriver();
        GColourMapParams(1, 0, 1);
        std::string etc = etc_dir();
        ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", catalogue().c_str(), (etc + "/pelx.rgb").c_str()), 0);
    }
    void TearDown() override
    {
        if (dev)
            GCloseDevice(dev);
        GTerminate();
        gep_GSetDriver(GDRV_X11, nullptr);
        gcolmap_GSetColourCells(nullptr);
    }
    // The screen device in a window of its own, 384 x 192, raised; a canvas
    // whose plot space covers it, drawing in plot space.
    void window()
    {
        GDeviceEntry e{};
        ASSERT_EQ(GGetDevice(0, &e), 0);
        e.modes.dcxdim = 384;
        e.modes.dcydim = 192;
        e.modes.dcxpos = 620;
        e.modes.dcypos = 540;
        dev = GOpenDevice(e.mask | GDM_PROTOCOL | GDM_DCXDIM | GDM_DCYDIM | GDM_DCXPOS | GDM_DCYPOS, &e.modes, e.tables);
        if (!dev)
            gdev_GFreeDeviceEntry(&e);
        ASSERT_NE(dev, nullptr);
        GCanvasModes cm{};
        cm.clip = 0;
        cm.coords = GCS_PS;
        cm.size[0] = dev->modes.vdcxdim, cm.size[1] = dev->modes.vdcydim, cm.size[2] = dev->modes.vdcxdim;
        cm.pssize[0] = cm.size[0], cm.pssize[1] = cm.size[1], cm.pssize[2] = cm.size[0];
        cv = GOpenCanvas(dev, GCM_CLIP | GCM_COORDS | GCM_ORIGIN | GCM_SIZE | GCM_PSORIGIN | GCM_PSSIZE, &cm);
        ASSERT_NE(cv, nullptr);
        XRaiseWindow(display(), drawable());
        XSync(display(), False);
        int depth = DefaultDepth(display(), DefaultScreen(display()));
        slack = depth <= 16 ? 9 : 2;
    }
    Display *display() { return static_cast<Display *>(dev->modes.displayconn); }
    Drawable drawable() { return static_cast<Drawable>(dev->modes.window); }
    Visual *visual() { return DefaultVisual(display(), DefaultScreen(display())); }
    GList *map0() { return gstyle_GGetColourMap(nullptr, 0)->colours; }

    bool close_to(RGB a, RGB b) const
    {
        for (int i = 0; i < 3; i++)
            if (std::abs(a[size_t(i)] - b[size_t(i)]) > slack)
                return false;
        return true;
    }
    std::string text(RGB c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }
};

TEST_F(XPictures, ImageShowsTheColourMapsColours)
{
    window();
    if (visual()->c_class != TrueColor)
        GTEST_SKIP() << "needs a TrueColor server";
    long n = GUseColourMap(dev, 0);
    ASSERT_GE(n, 8);
    const int W = 64, H = 48;
    double origin[2] = {0, 0}, range[2] = {0, 7};
    GVector at{GV_DOUBLE, 0, 2, 1, {origin, nullptr, nullptr}};
    GRasterImage *im = GCreateImage(cv, W, H, &at, range, GIMG_DOUBLE);
    ASSERT_NE(im, nullptr);
    int depth = DefaultDepth(display(), DefaultScreen(display()));
    EXPECT_EQ(im->depth, depth);
    EXPECT_EQ(im->bits, depth > 16 ? 32 : 16);
    GClearImageData(cv, im);
    for (int r = 0; r < H; r++)
        for (int k = 0; k < W; k++)
            GDoubleToPixel(cv, im, k, r, k / 8);
    int x0 = im->x, top = im->y - H;
    ASSERT_EQ(GDrawImage(cv, im), 0);
    EXPECT_EQ(im->data, nullptr);  // the driver took the pixels
    EXPECT_EQ(GDestroyImage(im), 0);
    XSync(display(), False);

    XImage *got = XGetImage(display(), drawable(), 0, 0, 384, 192, AllPlanes, ZPixmap);
    ASSERT_NE(got, nullptr);
    for (int r = 4; r < H; r += 8)
        for (int k = 4; k < W; k += 8) {
            RGB want = rgb_of(gcolour_GGetColour(map0(), (k / 8) * (n - 1) / 7));
            RGB seen = colour_of(visual(), XGetPixel(got, x0 + k, top + (H - 1 - r)));
            EXPECT_TRUE(close_to(seen, want)) << k << "," << r << " wants " << text(want) << " has " << text(seen);
        }
    XDestroyImage(got);
}

// A colour-map ramp on an X device is sent as one image: its pixels are
// those of its bands drawn a line each (as a canvas that clips draws
// them), in a few requests instead of two a band.  Where an image could
// differ (lines of no length, a rectangle past the device) the bands stay
// lines.
TEST_F(XPictures, ColouredRectangleImageIsItsBandLines)
{
    window();
    // World units of a pixel each, y upwards.
    GCanvasModes m{};
    ASSERT_EQ(GGetCanvasModes(cv, &m), 0);
    m.coords = GCS_WC;
    m.world[0] = m.world[1] = m.world[2] = 0;
    m.world[3] = 384;
    m.world[4] = 192;
    m.world[5] = 1;
    ASSERT_EQ(GSetCanvasModes(cv, GCM_COORDS | GCM_WORLD, &m), 0);
    auto grab = [&] {
        XSync(display(), False);
        XImage *got = XGetImage(display(), drawable(), 0, 0, 384, 192, AllPlanes, ZPixmap);
        std::vector<unsigned long> px;
        if (!got)
            return px;
        for (int y = 0; y < 192; y++)
            for (int x = 0; x < 384; x++)
                px.push_back(XGetPixel(got, x, y));
        XDestroyImage(got);
        return px;
    };
    // Draws the rectangle on a cleared window with the canvas clipping or
    // not: the window's pixels and the requests the drawing took.
    auto draw = [&](double x1, double y1, double x2, double y2, int direction, unsigned char clip,
                    unsigned long *requests) {
        m.clip = clip;
        GSetCanvasModes(cv, GCM_CLIP, &m);
        XClearArea(display(), drawable(), 0, 0, 0, 0, False);
        XSync(display(), False);
        double a[2] = {x1, y1}, b[2] = {x2, y2};
        GVector va{GV_DOUBLE, 0, 2, 1, {a, nullptr, nullptr}}, vb{GV_DOUBLE, 0, 2, 1, {b, nullptr, nullptr}};
        const unsigned long before = XNextRequest(display());
        EXPECT_EQ(gdraw_GDrawColouredRectangle(cv, &va, &vb, direction), 0);
        *requests = XNextRequest(display()) - before;
        return grab();
    };
    struct Case {
        const char *what;
        double x1, y1, x2, y2;
        int direction;
        long bands, inked;  // pixels
        bool image;
    } cases[] = {
        {"bands along x", 10, 20, 187, 36, 0, 177, 177 * 17, true},
        {"along x, leftwards", 187, 36, 10, 20, 0, 177, 177 * 17, true},
        {"bands along y", 30, 40, 70, 140, 1, 100, 41 * 100, true},
        {"along y, downwards", 70, 140, 30, 40, 1, 100, 41 * 100, true},
        {"one band", 50, 50, 51, 80, 0, 1, 31, true},
        {"two pixels across", 60, 100, 200, 101, 0, 140, 280, true},
        {"more bands than the map's colours", 5, 150, 380, 170, 0, 375, 375 * 21, true},
        {"lines of no length", 60, 100, 200, 100, 0, 140, 140, false},
        // World x 80 lands on device x 79 (the world starts a pixel left).
        {"past the device's left edge", -40, 10, 80, 30, 0, 120, 79 * 21, false},
    };
    for (const Case &c : cases) {
        unsigned long as_lines = 0, as_drawn = 0;
        const std::vector<unsigned long> lines = draw(c.x1, c.y1, c.x2, c.y2, c.direction, 1, &as_lines);
        const std::vector<unsigned long> drawn = draw(c.x1, c.y1, c.x2, c.y2, c.direction, 0, &as_drawn);
        ASSERT_EQ(lines.size(), size_t{384 * 192}) << c.what;
        ASSERT_EQ(drawn.size(), lines.size()) << c.what;
        long differ = 0;
        for (size_t i = 0; i < lines.size(); i++)
            differ += lines[i] != drawn[i];
        EXPECT_EQ(differ, 0) << c.what;
        // Across the bands the rectangle's both edges; along them the
        // first corner but not the second.
        std::set<unsigned long> colours(drawn.begin(), drawn.end());
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), drawn[0]), 384 * 192 - c.inked) << c.what;
        EXPECT_GE(colours.size(), std::min<size_t>(static_cast<size_t>(c.bands), 100) / 5) << c.what << ": a ramp";
        if (c.image)
            EXPECT_LE(as_drawn, 8u) << c.what << ": one image";
        else
            EXPECT_GT(as_drawn, 8u) << c.what << ": lines";
    }
}

TEST_F(XPictures, PaletteCellSetToRedShowsRed)
{
    window();
    if (visual()->c_class != TrueColor)
        GTEST_SKIP() << "needs a TrueColor server";
    ASSERT_GE(glist_GGetListLen(map0()), 8);
    ASSERT_EQ(gpalette_GDrawColourMapPalette(cv, 8, 16), 0);
    long x1, y1, x2, y2;
    ASSERT_EQ(gpalette_GColourMapCellBox(cv, 5, &x1, &y1, &x2, &y2), 0);
    EXPECT_EQ(x2 - x1, 23);
    EXPECT_EQ(y2 - y1, 23);
    RGB six = rgb_of(gcolour_GGetColour(map0(), 6));

    long red[3] = {255, 0, 0}, out[3];
    ASSERT_EQ(gpalette_GColourMapSetPaletteEntry(cv, 5, 0, red, out), 0);
    ASSERT_EQ(gpalette_GDrawColourMapPalette(cv, 8, 16), 0);
    XSync(display(), False);
    XImage *got = XGetImage(display(), drawable(), 0, 0, 384, 192, AllPlanes, ZPixmap);
    ASSERT_NE(got, nullptr);
    int wrong = 0;
    for (long y = y1 + 1; y < y2; y++)
        for (long x = x1 + 1; x < x2; x++)
            wrong += !close_to(colour_of(visual(), XGetPixel(got, int(x), int(y))), RGB{255, 0, 0});
    EXPECT_EQ(wrong, 0);
    // The next cell keeps its colour.
    RGB next = colour_of(visual(), XGetPixel(got, int(x2 + 12), int(y1 + 12)));
    EXPECT_TRUE(close_to(next, six)) << text(next) << " against " << text(six);
    XDestroyImage(got);
}

}  // namespace

namespace {

// Every cell of the palette covers its box and the right and lower edges
// the box shares with its neighbours, each cell drawn over the ones before:
// the window read back against that painting done here, on every server.
TEST_F(XPictures, PaletteCellsCoverTheirBoxesInDrawingOrder)
{
    window();
    const long n = glist_GGetListLen(map0());
    ASSERT_GE(n, 8);
    for (const auto &[rows, columns] : {std::pair{8L, 16L}, std::pair{5L, 7L}}) {
        SCOPED_TRACE(std::to_string(rows) + " x " + std::to_string(columns));
        XSetWindowBackground(display(), drawable(), BlackPixel(display(), DefaultScreen(display())));
        XClearWindow(display(), drawable());
        ASSERT_EQ(gpalette_GDrawColourMapPalette(cv, rows, columns), 0);
        XSync(display(), False);
        std::vector<long> painted(384 * 192, -1);
        // Every colour is drawn, in rows of `columns` past the last row too.
        for (long k = 0; k < n; k++) {
            long x1, y1, x2, y2;
            ASSERT_EQ(gpalette_GColourMapCellBox(cv, k, &x1, &y1, &x2, &y2), 0);
            for (long y = std::max(y1, 0L); y <= std::min(y2 + 1, 191L); y++)
                for (long x = x1; x <= std::min(x2 + 1, 383L); x++)
                    painted[static_cast<size_t>(y * 384 + x)] = gcolour_GGetColour(map0(), k)->pixel;
        }
        XImage *got = XGetImage(display(), drawable(), 0, 0, 384, 192, AllPlanes, ZPixmap);
        ASSERT_NE(got, nullptr);
        long wrong = 0, checked = 0;
        for (long y = 0; y < 192; y++)
            for (long x = 0; x < 384; x++)
                if (long want = painted[static_cast<size_t>(y * 384 + x)]; want >= 0) {
                    checked++;
                    wrong += static_cast<long>(XGetPixel(got, int(x), int(y))) != want;
                }
        XDestroyImage(got);
        EXPECT_GT(checked, 0);
        EXPECT_EQ(wrong, 0);
    }
}

// On a visual whose cells can change, a palette entry set again and again
// keeps one pixel, whose cell holds the colour last set and is what the
// palette shows; on fixed colours each setting has the pixel of its colour.
TEST_F(XPictures, PaletteEntrySetAgainKeepsItsCellWhereCellsCanChange)
{
    window();
    ASSERT_GE(glist_GGetListLen(map0()), 8);
    ASSERT_EQ(gpalette_GDrawColourMapPalette(cv, 8, 16), 0);
    const bool writable = visual()->c_class == PseudoColor;
    GColour *five = gcolour_GGetColour(map0(), 5);
    std::set<long> pixels;
    for (long v = 0; v < 256; v += 15) {
        const long in[3] = {v, 255 - v, 40};
        long out[3];
        ASSERT_EQ(gpalette_GColourMapSetPaletteEntry(cv, 5, 0, in, out), 0);
        ASSERT_GE(five->pixel, 0);
        pixels.insert(five->pixel);
        if (writable) {
            XColor x{};
            x.pixel = static_cast<unsigned long>(five->pixel);
            XQueryColor(display(), gx_device(dev)->colourmap ? gx_device(dev)->colourmap
                                                             : DefaultColormap(display(), DefaultScreen(display())),
                        &x);
            EXPECT_EQ(RGB({x.red >> 8, x.green >> 8, x.blue >> 8}), RGB({int(v), int(255 - v), 40})) << v;
        }
    }
    if (writable) {
        EXPECT_EQ(pixels.size(), 1u);
    } else if (visual()->c_class == TrueColor) {
        EXPECT_GT(pixels.size(), 10u);
    }
    // The palette drawn again shows the cell in that pixel.
    ASSERT_EQ(gpalette_GDrawColourMapPalette(cv, 8, 16), 0);
    XSync(display(), False);
    long x1, y1, x2, y2;
    ASSERT_EQ(gpalette_GColourMapCellBox(cv, 5, &x1, &y1, &x2, &y2), 0);
    XImage *got = XGetImage(display(), drawable(), int(x1 + 5), int(y1 + 5), 1, 1, AllPlanes, ZPixmap);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(static_cast<long>(XGetPixel(got, 0, 0)), five->pixel);
    XDestroyImage(got);
}

}  // namespace

namespace {

// The driver's rectangle: its outline of the box from (x, y) to (x + w,
// y + h) in the line colour, the inside in the fill colour, nothing around
// it; thin and one-pixel lines, one colour for both or two, sizes down to
// a line.  The window read back against the box worked out here.
TEST_F(XPictures, RectangleCoversItsBoxOutlineAndInside)
{
    window();
    ASSERT_GE(glist_GGetListLen(map0()), 8);
    const GEntryPoints *ep = gep_GCanvasEntryPoints(cv);
    const unsigned long black = BlackPixel(display(), DefaultScreen(display()));
    struct Case {
        short w, h;
        long width, line, fill;
    };
    const Case cases[] = {{24, 24, 0, 5, 5}, {24, 24, 1, 5, 5}, {24, 24, 0, 2, 5}, {24, 24, 1, 2, 5},
                          {1, 1, 0, 3, 3},   {1, 6, 1, 3, 3},   {6, 1, 0, 3, 3},   {2, 2, 1, 4, 6},
                          {0, 5, 0, 3, 3},   {5, 0, 0, 6, 6}};
    for (const Case &k : cases) {
        SCOPED_TRACE(std::to_string(k.w) + " x " + std::to_string(k.h) + " width " + std::to_string(k.width) +
                     " colours " + std::to_string(k.line) + "/" + std::to_string(k.fill));
        XSetWindowBackground(display(), drawable(), black);
        XClearWindow(display(), drawable());
        GLineModes lm = cv->line;
        lm.style = 0;
        lm.colour = k.line;
        lm.width = k.width;
        lm.function = GFN_COPY;
        GSetLineModes(cv, GLM_STYLE | GLM_COLOUR | GLM_WIDTH | GLM_FUNCTION, &lm);
        GFillModes fm = cv->fill;
        fm.style = 1;
        fm.colour = k.fill;
        fm.function = GFN_COPY;
        GSetFillModes(cv, GFM_STYLE | GFM_COLOUR | GFM_FUNCTION, &fm);
        const short x = 40, y = 30;
        short corner[2] = {x, y}, size[2] = {k.w, k.h};
        GVector at{GV_SHORT, 0, 2, 1, {corner, nullptr, nullptr}};
        GVector extent{GV_SHORT, 0, 2, 1, {size, nullptr, nullptr}};
        ASSERT_EQ(ep->DrawRectangle(cv, &at, &extent), 0);
        XSync(display(), False);
        const long line = gxbits_GXModePixel(dev, k.line), fill = gxbits_GXModePixel(dev, k.fill);
        XImage *got = XGetImage(display(), drawable(), x - 3, y - 3, unsigned(k.w + 7), unsigned(k.h + 7), AllPlanes,
                                ZPixmap);
        ASSERT_NE(got, nullptr);
        long wrong = 0;
        for (int j = y - 3; j <= y + k.h + 3; j++)
            for (int i = x - 3; i <= x + k.w + 3; i++) {
                const bool in = i >= x && i <= x + k.w && j >= y && j <= y + k.h;
                const bool edge = i == x || i == x + k.w || j == y || j == y + k.h;
                const long want = !in ? static_cast<long>(black) : edge ? line : fill;
                wrong += static_cast<long>(XGetPixel(got, i - (x - 3), j - (y - 3))) != want;
            }
        XDestroyImage(got);
        EXPECT_EQ(wrong, 0);
    }
}

}  // namespace
