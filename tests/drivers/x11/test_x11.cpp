// The X11 driver against a real X server (24-bit TrueColor and 8-bit
// PseudoColor): devices, drawing read back with XGetImage, fonts and text,
// colour cells and the pointer.

#include "pelxtest.h"
#include "vxtest.h"
#include "vxutil.h"

// After gtest: Xlib defines names gtest uses.
#include "gx11.h"

#include <X11/Xatom.h>
#include <dlfcn.h>

#include <clocale>
#include <cmath>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <vector>

using namespace pelxtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

// Every geometry asked of the server passes here: counted, then handed on.
namespace {
// Counts every XGetGeometry call made anywhere in the process; tests read it before and after an
// open and compare the difference, so only the change matters, never the absolute value.
long geometries = 0;
}
// The executable defines XGetGeometry itself, so calls resolved by the dynamic linker reach this
// wrapper first. The wrapper finds Xlib's own definition with dlsym(RTLD_NEXT, ...), which
// searches the objects loaded after this one.
extern "C" Status XGetGeometry(Display *dpy, Drawable d, Window *root, int *x, int *y, unsigned *w, unsigned *h,
                               unsigned *border, unsigned *depth)
{
    using Real = Status (*)(Display *, Drawable, Window *, int *, int *, unsigned *, unsigned *, unsigned *, unsigned *);
    // A function-local static, so the lookup runs once, on the first call, and later calls reuse
    // the pointer.
    static Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "XGetGeometry"));
    geometries++;
    return real(dpy, d, root, x, y, w, h, border, depth);
}

namespace {

// The driver's primitive entry points; tests call these directly with a canvas rather than going
// through higher-level drawing calls.
const GEntryPoints *ep() { return gxinit_GXPrimitives(); }

// A one- or more-point vector of device points.
struct Pts {
    // Flat x,y pairs, so the point count is size/2. For {20,100,70,100,45,60} that gives three
    // points, and an odd trailing coordinate is dropped by the integer division.
    std::vector<short> v;
    // Its first data pointer aims into v's buffer, so fix() must run after v is filled or moved.
    GVector g{};
    Pts(std::initializer_list<short> xy) : v(xy) { fix(); }
    explicit Pts(std::vector<short> xy) : v(std::move(xy)) { fix(); }
    void fix() { g = GVector{GV_SHORT, 0, 2, static_cast<int64_t>(v.size() / 2), {v.data(), nullptr, nullptr}}; }
    // Overloading unary & makes `&pts` yield the GVector pointer the entry points take, not a Pts
    // pointer.
    const GVector *operator&() const { return &g; }
};

// Every pixel of a drawable, read once.
struct Picture {
    XImage *img = nullptr;
    Picture(Display *d, Drawable w, int width, int height)
    {
        // Reads the whole rectangle in one request in ZPixmap format with AllPlanes, so XGetPixel
        // returns full pixel values comparable with pixel().
        img = XGetImage(d, w, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height), AllPlanes, ZPixmap);
    }
    ~Picture()
    {
        // img stays null if XGetImage failed, and only a non-null image is destroyed.
        if (img)
            XDestroyImage(img);
    }
    unsigned long at(int x, int y) const { return XGetPixel(img, x, y); }
    // Both corners are inclusive: (10,10)-(60,10) covers 51 pixels.
    int count(unsigned long p, int x0, int y0, int x1, int y1) const
    {
        int n = 0;
        for (int y = y0; y <= y1; y++)
            for (int x = x0; x <= x1; x++)
                n += at(x, y) == p;
        return n;
    }
};

class X11 : public testing::Test {
protected:
    GDeviceRecord *dev = nullptr;
    GCanvasRecord *cv = nullptr;

    // Every test starts from an installed X11 driver, colour map parameters set and the library
    // initialised from the etc files; a failed GInitialise stops the test there.
    void SetUp() override
    {
        x11_GInstallDriver();
        GColourMapParams(1, 0, 1);
        std::string etc = etc_dir();
        ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", catalogue().c_str(), (etc + "/pelx.rgb").c_str()), 0);
    }
    // Closes dev only if the test left it open, which is why tests that close it themselves set it
    // to nullptr first. The driver and colour cells are then cleared so the next test starts
    // fresh.
    void TearDown() override
    {
        if (dev)
            GCloseDevice(dev);
        GTerminate();
        gep_GSetDriver(GDRV_X11, nullptr);
        gcolmap_GSetColourCells(nullptr);
    }

    // The configured screen device, changed by `adjust` before it opens.
    GDeviceRecord *open(const std::function<void(uint64_t &, GDeviceModes &)> &adjust = nullptr)
    {
        GDeviceEntry e{};
        EXPECT_EQ(GGetDevice(0, &e), 0);
        // GDM_PROTOCOL is always added, whatever `adjust` later changes.
        uint64_t mask = e.mask | GDM_PROTOCOL;
        if (adjust)
            adjust(mask, e.modes);
        GDeviceRecord *d = GOpenDevice(mask, &e.modes, e.tables);
        // Only on failure is the entry freed here.
        if (!d)
            gdev_GFreeDeviceEntry(&e);
        return d;
    }
    // A pixmap device of the given size, its canvas unclipped.
    void pixmap(long w = 200, long h = 150)
    {
        // iswindow 0 with both dimensions set makes the device draw into an offscreen w×h drawable
        // rather than a window.
        dev = open([&](uint64_t &mask, GDeviceModes &m) {
            mask |= GDM_ISWINDOW | GDM_DCXDIM | GDM_DCYDIM;
            m.iswindow = 0;
            m.dcxdim = w;
            m.dcydim = h;
        });
        ASSERT_NE(dev, nullptr);
        canvas();
    }
    void canvas(unsigned char clip = 0)
    {
        GCanvasModes cm{};
        cm.clip = clip;
        // Only the clip mode is set; the canvas keeps its other defaults.
        cv = GOpenCanvas(dev, GCM_CLIP, &cm);
        ASSERT_NE(cv, nullptr);
    }
    // The driver records its connection and drawable in the device modes; these two casts read
    // them back for direct Xlib calls.
    Display *display() { return static_cast<Display *>(dev->modes.displayconn); }
    Drawable drawable() { return static_cast<Drawable>(dev->modes.window); }
    Picture picture() { return Picture(display(), drawable(), int(dev->modes.dcxdim), int(dev->modes.dcydim)); }
    // Maps a colour index to the X pixel value the driver uses for it, so expected pixels follow
    // the server's visual.
    unsigned long pixel(long index) { return gxbits_GXGetXPixel(dev, 0, index); }
    void line_colour(long colour, int16_t function = GFN_COPY)
    {
        // Copies the current modes so that only colour and function change, and only those two
        // mask bits are passed.
        GLineModes lm = cv->line;
        lm.colour = colour;
        lm.function = function;
        GSetLineModes(cv, GLM_COLOUR | GLM_FUNCTION, &lm);
    }
    void fill(long style, long colour, long hatch = 0)
    {
        GFillModes fm = cv->fill;
        fm.style = style;
        fm.colour = colour;
        fm.hatch = hatch;
        GSetFillModes(cv, GFM_STYLE | GFM_COLOUR | GFM_HATCH, &fm);
    }
    int visual_class()
    {
        // Uses a connection of its own, so it works before any device is open; that connection is
        // closed before returning.
        Display *d = XOpenDisplay(nullptr);
        int c = DefaultVisual(d, DefaultScreen(d))->c_class;
        XCloseDisplay(d);
        return c;
    }
};

// ---- devices -------------------------------------------------------------

TEST_F(X11, OwnWindowIsMappedWithTitleGeometryBorderAndBackingStore)
{
    dev = open([](uint64_t &mask, GDeviceModes &m) {
        // Border colour and position apply to the device's own window; size comes from the
        // configured device.
        mask |= GDM_BORDERCOLOUR | GDM_DCXPOS | GDM_DCYPOS;
        m.bordercolour = 2;  // red
        m.dcxpos = 40;
        m.dcypos = 30;
    });
    ASSERT_NE(dev, nullptr);
    Display *d = display();
    XWindowAttributes a{};
    ASSERT_TRUE(XGetWindowAttributes(d, drawable(), &a));
    EXPECT_EQ(a.map_state, IsViewable);  // open waited for the Expose
    EXPECT_EQ(a.backing_store, WhenMapped);
    EXPECT_EQ(a.width, 600);
    EXPECT_EQ(a.height, 450);
    EXPECT_EQ(a.border_width, 3);
    // The longer side (600) maps to 4095; the other is scaled: 450*4096/600 = 3072, minus 1 gives
    // 3071.
    EXPECT_EQ(dev->modes.vdcxdim, 4095);
    EXPECT_EQ(dev->modes.vdcydim, 3071);
    char *name = nullptr;
    ASSERT_TRUE(XFetchName(d, drawable(), &name));
    std::string title = name;
    XFree(name);
    EXPECT_EQ(title.rfind("Pelx Device ", 0), 0u) << title;
    // The border, seen on the root window, is the border colour's pixel
    // (raised first: other tests share the server).
    unsigned long border = 0;
    // wait_for retries the predicate until it holds or ten seconds pass. Raising and syncing
    // inside each try lets the border win against other clients' windows.
    EXPECT_TRUE(vxtest::wait_for(
        [&] {
            XRaiseWindow(d, drawable());
            XSync(d, False);
            // With the window placed at (40,30) and a 3-pixel border, root pixel (41,31) lies
            // inside the border.
            XImage *img = XGetImage(d, DefaultRootWindow(d), 41, 31, 1, 1, AllPlanes, ZPixmap);
            border = img ? XGetPixel(img, 0, 0) : 0;
            if (img)
                XDestroyImage(img);
            return border == pixel(2);
        },
        std::chrono::seconds(10)));
    EXPECT_EQ(border, pixel(2));

    // A second window has another title.
    GDeviceRecord *second = open();
    ASSERT_NE(second, nullptr);
    char *other = nullptr;
    ASSERT_TRUE(XFetchName(static_cast<Display *>(second->modes.displayconn), static_cast<Window>(second->modes.window),
                           &other));
    EXPECT_NE(title, other);
    XFree(other);
    GCloseDevice(second);
}

TEST_F(X11, PixmapStartsInColourZeroWithItsOutline)
{
    dev = open([](uint64_t &mask, GDeviceModes &m) {
        // The driver flag set to 1 makes the pixmap start with an outline in colour 1, as the
        // checks below expect.
        mask |= GDM_ISWINDOW | GDM_DRIVERFLAG;
        m.iswindow = 0;
        m.driverflag = 1;
    });
    ASSERT_NE(dev, nullptr);
    Picture p = picture();
    EXPECT_EQ(p.at(0, 0), pixel(1));      // the outline
    EXPECT_EQ(p.at(599, 449), pixel(1));
    EXPECT_EQ(p.at(300, 0), pixel(1));
    EXPECT_EQ(p.at(1, 1), pixel(0));      // inside: colour 0
    EXPECT_EQ(p.at(300, 200), pixel(0));
}

TEST_F(X11, VdcExtentsFollowTheLongerSide)
{
    struct Case {
        long w, h;
        int vx, vy;
    } cases[] = {{600, 450, 4095, 3071}, {450, 600, 3071, 4095}, {300, 300, 4095, 4095}};
    for (const Case &c : cases) {
        pixmap(c.w, c.h);
        EXPECT_EQ(dev->modes.vdcxdim, c.vx) << c.w;
        EXPECT_EQ(dev->modes.vdcydim, c.vy) << c.w;
        // Closed and nulled on each pass so the next pixmap() can take dev and TearDown does not
        // close it twice.
        GCloseDevice(dev);
        dev = nullptr;
    }
}

TEST_F(X11, CallersWindowOutlivesTheDevice)
{
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0);
    XMapWindow(d, w);
    XSync(d, False);
    // The device is handed both the caller's connection and window, so it must not create or
    // destroy either.
    dev = open([&](uint64_t &mask, GDeviceModes &m) {
        mask |= GDM_WINDOW | GDM_DISPLAYCONN;
        m.window = w;
        m.displayconn = d;
    });
    ASSERT_NE(dev, nullptr);
    EXPECT_EQ(dev->modes.dcxdim, 300);
    // The width (300) is the longer side and maps to 4095; height 200*4096/300 = 2730, minus 1
    // gives 2729.
    EXPECT_EQ(dev->modes.vdcydim, 200 * 4096 / 300 - 1);
    canvas();
    Pts a{10, 10}, b{100, 10};
    EXPECT_EQ(ep()->DrawLine(cv, &a, &b), 0);
    GCloseDevice(dev);
    dev = nullptr;
    XWindowAttributes attr{};
    // The window must still exist after GCloseDevice.
    EXPECT_TRUE(XGetWindowAttributes(d, w, &attr));  // still there, still ours
    XDestroyWindow(d, w);
    // Tells the driver to drop d before the caller closes the connection.
    x11_GForgetDisplay(d);
    XCloseDisplay(d);
}

// The size of the caller's drawable: a pixmap given with its size and depth
// is taken as given (its geometry not asked); one given without its depth is
// asked, and so is a window, which may have been resized since the size
// the caller holds.
TEST_F(X11, CallersDrawableSizeIsAskedUnlessAPixmapComesWithIt)
{
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    const unsigned depth = static_cast<unsigned>(DefaultDepth(d, DefaultScreen(d)));
    struct Case {
        const char *what;
        bool window, with_depth;
        bool asks;
    } cases[] = {
        {"pixmap with size and depth", false, true, false},
        {"pixmap without its depth", false, false, true},
        {"resized window with size and depth", true, true, true},
    };
    for (const Case &c : cases) {
        Drawable drawable = 0;
        if (c.window) {
            drawable = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 300, 200, 0, 0, 0);
            XMapWindow(d, drawable);
            XResizeWindow(d, drawable, 120, 80);
        } else {
            drawable = XCreatePixmap(d, DefaultRootWindow(d), 120, 80, depth);
        }
        XSync(d, False);
        // Snapshot of the counter, so only geometry requests made during this open are counted.
        const long before = geometries;
        dev = open([&](uint64_t &mask, GDeviceModes &m) {
            mask |= GDM_WINDOW | GDM_DISPLAYCONN | GDM_ISWINDOW | GDM_DCXDIM | GDM_DCYDIM | GDM_BITDEPTH;
            // The second case removes the depth, which forces the server to be asked.
            if (!c.with_depth)
                mask &= ~uint64_t(GDM_BITDEPTH);
            m.window = drawable;
            m.displayconn = d;
            m.iswindow = c.window;
            // Where the server is asked, the caller passes a stale 300x200, and the result must
            // still be 120x80.
            m.dcxdim = c.asks ? 300 : 120;  // what the caller holds: stale where the server is asked
            m.dcydim = c.asks ? 200 : 80;
            m.bitdepth = depth;
        });
        ASSERT_NE(dev, nullptr) << c.what;
        EXPECT_EQ(geometries - before, c.asks ? 1 : 0) << c.what;
        EXPECT_EQ(dev->modes.dcxdim, 120) << c.what;
        EXPECT_EQ(dev->modes.dcydim, 80) << c.what;
        EXPECT_EQ(dev->modes.bitdepth, depth) << c.what;
        // 80*4096/120 = 2730 (integer division), minus 1 gives 2729.
        EXPECT_EQ(dev->modes.vdcydim, 80 * 4096 / 120 - 1) << c.what;
        canvas();
        fill(1, 1);
        Pts corner{0, 0}, size{120, 80};
        EXPECT_EQ(ep()->DrawRectangle(cv, &corner, &size), 0);
        {
            Picture p = picture();
            // Filling the full 120x80 rectangle must ink all 9600 pixels, which shows the device
            // draws over the drawable's real size.
            EXPECT_EQ(p.count(pixel(1), 0, 0, 119, 79), 120 * 80) << c.what;
        }
        GCloseDevice(dev);
        dev = nullptr;
        if (c.window)
            XDestroyWindow(d, drawable);
        else
            XFreePixmap(d, drawable);
    }
    x11_GForgetDisplay(d);
    XCloseDisplay(d);
}

TEST_F(X11, OwnWindowOnTheCallersConnectionLeavesItsEventsQueued)
{
    Display *d = XOpenDisplay(nullptr);
    ASSERT_NE(d, nullptr);
    Window mine = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 50, 50, 0, 0, 0);
    XSelectInput(d, mine, ExposureMask);
    XMapWindow(d, mine);
    XSync(d, False);  // its Expose is queued, not read
    // Only the connection is passed, so the driver creates its own window on the caller's
    // connection.
    dev = open([&](uint64_t &mask, GDeviceModes &m) {
        mask |= GDM_DISPLAYCONN;
        m.displayconn = d;
    });
    ASSERT_NE(dev, nullptr);
    EXPECT_NE(drawable(), mine);
    XEvent ev;
    // The Expose for `mine`, queued before open, must still be in the queue; XCheckWindowEvent
    // does not block.
    EXPECT_TRUE(XCheckWindowEvent(d, mine, ExposureMask, &ev));
    Window own = drawable();
    GCloseDevice(dev);
    dev = nullptr;
    XWindowAttributes a{};
    EXPECT_TRUE(XGetWindowAttributes(d, mine, &a));  // the connection stays open
    XSync(d, False);
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    // Lists the root's children to show the device's own window was destroyed on close.
    XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &n);
    EXPECT_EQ(std::count(children, children + n, own), 0);  // the device's window is gone
    XFree(children);
    x11_GForgetDisplay(d);
    XCloseDisplay(d);
}

TEST_F(X11, UnknownDisplayIsRefused)
{
    // Captures stderr to keep the driver's message out of the test output; the text itself is
    // discarded.
    CaptureStderr();
    GDeviceRecord *d = open([](uint64_t &mask, GDeviceModes &m) {
        mask |= GDM_DISPLAY;
        strcpy(m.display, ":9999");
    });
    GetCapturedStderr();
    EXPECT_EQ(d, nullptr);
    EXPECT_EQ(last_error(), std::make_pair(4, 6));
}

// ---- drawing -------------------------------------------------------------

TEST_F(X11, LinesRectanglesAndPolygons)
{
    pixmap();
    line_colour(2);
    fill(1, 3);
    // A horizontal line from x=10 to x=60 at y=10, which gives the 51 pixels counted below.
    Pts a{10, 10}, b{60, 10};
    ep()->DrawLine(cv, &a, &b);
    // A rectangle one pixel wide is outlined, not filled.
    Pts c1{80, 20}, s1{1, 30}, c2{100, 20}, s2{30, 30};
    ep()->DrawRectangle(cv, &c1, &s1);
    ep()->DrawRectangle(cv, &c2, &s2);
    Pts tri{20, 100, 70, 100, 45, 60};
    ep()->DrawFilledPolygon(cv, &tri, 0);
    // Waits until the server has handled the drawing before the image is read.
    XSync(display(), False);
    Picture p = picture();
    EXPECT_EQ(p.count(pixel(2), 10, 10, 60, 10), 51);
    // The 1-wide rectangle is drawn as an outline over columns 80 and 81, 31 rows each (20..50),
    // which makes 62 pixels, and none of it in the fill colour.
    EXPECT_EQ(p.count(pixel(2), 80, 20, 81, 50), 62);
    EXPECT_EQ(p.count(pixel(3), 79, 19, 82, 51), 0);
    EXPECT_EQ(p.at(100, 20), pixel(2));
    EXPECT_EQ(p.at(115, 35), pixel(3));
    // Triangle (20,100),(70,100),(45,60): (45,90) is inside, (45,100) lies on its bottom edge,
    // which is drawn in the line colour, and (20,70) is outside.
    EXPECT_EQ(p.at(45, 90), pixel(3));   // inside the triangle
    EXPECT_EQ(p.at(45, 100), pixel(2));  // its outline
    EXPECT_EQ(p.at(20, 70), pixel(0));   // outside
}

TEST_F(X11, ClipModesLeaveOutsidePixelsAlone)
{
    pixmap(200, 150);
    // Canvas: the middle of the device; plot space: part of it.
    GCloseCanvas(cv);
    GCanvasModes cm{};
    // With 4095 VDC units over 200 pixels, origin 1024 lands at about pixel 50 and size 2048 spans
    // about 100 pixels, so the canvas sits in the middle of the device.
    cm.origin[0] = 1024;
    cm.origin[1] = 768;
    cm.size[0] = cm.size[1] = cm.size[2] = 2048;
    cm.dimension = 2;
    cv = GOpenCanvas(dev, GCM_ORIGIN | GCM_SIZE | GCM_DIMENSION, &cm);
    ASSERT_NE(cv, nullptr);
    fill(1, 2);
    Pts all{0, 0}, size{200, 150};
    struct Case {
        unsigned char clip;
        int inked_min, inked_max;  // pixels of the fill colour
    } cases[] = {{0, 199 * 149, 200 * 150}, {1, 1000, 199 * 149 / 2}, {2, 100, 199 * 149 / 2}};
    int canvas_ink = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.clip));
        // Each case starts from a cleared device, so the counts are per case.
        GClearDevice(dev);
        cm.clip = c.clip;
        GSetCanvasModes(cv, GCM_CLIP, &cm);
        ep()->DrawRectangle(cv, &all, &size);
        XSync(display(), False);
        Picture p = picture();
        int ink = p.count(pixel(2), 0, 0, 199, 149);
        EXPECT_GE(ink, c.inked_min);
        EXPECT_LE(ink, c.inked_max);
        if (c.clip != 0) {
            // Compared with a raw 0, the value these pixels hold after the clear.
            EXPECT_EQ(p.at(2, 2), 0u);        // outside the canvas: as cleared
            EXPECT_EQ(p.at(197, 147), 0u);
            EXPECT_EQ(p.at(100, 75), pixel(2));
        }
        if (c.clip == 1)
            canvas_ink = ink;
        if (c.clip == 2) {
            // canvas_ink was taken in the clip 1 case, so this relies on the cases running in
            // their listed order.
            EXPECT_LT(ink, canvas_ink);
        }  // the plot space lies inside the canvas
    }
}

TEST_F(X11, HatchStipplesFollowTheirAngleAndSpacing)
{
    pixmap(240, 240);
    // Replaces hatch 0 with a single (angle, spacing) pair; fill(2, 2, 0) then selects hatch
    // style, colour 2 and hatch 0.
    auto hatch_of = [&](int16_t angle, int16_t spacing) {
        int16_t grid[2] = {angle, spacing};
        GHatch h{GV_SHORT, 0, 2, 1, {grid, nullptr, nullptr}};
        ghatch_GReplaceHatch(dev->tables[GT_HATCHES], &h, 0);
    };
    Pts corner{0, 0}, size{240, 240};
    struct Case {
        int16_t angle, spacing;
        std::function<bool(int, int)> inked;  // where ink must be (inside the rectangle)
        std::function<bool(int, int)> blank;
    } cases[] = {
        {0, 16, [](int, int y) { return y % 16 == 0; }, [](int, int y) { return y % 16 == 8; }},
        {90, 16, [](int x, int) { return x % 16 == 0; }, [](int x, int) { return x % 16 == 8; }},
        // One period at least: a spacing beyond the 128-pixel stipple.
        {0, 200, [](int, int y) { return y == 200; }, [](int, int y) { return y == 100; }},
    };
    for (const Case &c : cases) {
        // Angle and spacing folded into one number, e.g. 90 and 16 give 90016.
        SCOPED_TRACE(c.angle * 1000 + c.spacing);
        GClearDevice(dev);
        hatch_of(c.angle, c.spacing);
        fill(2, 2, 0);
        ep()->DrawRectangle(cv, &corner, &size);
        XSync(display(), False);
        Picture p = picture();
        int ink = 0, blank = 0;
        // A 2-pixel margin is skipped, so the rectangle's outline does not count as hatch ink.
        for (int y = 2; y < 238; y++)
            for (int x = 2; x < 238; x++) {
                if (c.inked(x, y))
                    ink += p.at(x, y) == pixel(2);
                if (c.blank(x, y))
                    blank += p.at(x, y) != pixel(2);
            }
        // Counts every position each predicate selects, so every such pixel must match, not just
        // most.
        int want_ink = 0, want_blank = 0;
        for (int y = 2; y < 238; y++)
            for (int x = 2; x < 238; x++) {
                want_ink += c.inked(x, y);
                want_blank += c.blank(x, y);
            }
        EXPECT_EQ(ink, want_ink);
        EXPECT_EQ(blank, want_blank);
    }
    // A hatch without steps fills solid.
    GClearDevice(dev);
    // Spacing 0 fills solid: all 238x238 interior pixels inside the outline are inked.
    hatch_of(0, 0);
    fill(2, 2, 0);
    ep()->DrawRectangle(cv, &corner, &size);
    XSync(display(), False);
    EXPECT_EQ(picture().count(pixel(2), 1, 1, 238, 238), 238 * 238);

    // 45 degrees: rising lines, each inked pixel continued up and right.
    GClearDevice(dev);
    hatch_of(45, 16);
    fill(2, 2, 0);
    ep()->DrawRectangle(cv, &corner, &size);
    XSync(display(), False);
    Picture p = picture();
    int inked = 0, continued = 0;
    for (int y = 10; y < 230; y++)
        for (int x = 10; x < 230; x++)
            if (p.at(x, y) == pixel(2)) {
                inked++;
                // In screen coordinates y grows downward, so an inked neighbour at (x+1,y-1),
                // (x+1,y) or (x,y-1) means the line rises to the right.
                continued += p.at(x + 1, y - 1) == pixel(2) || p.at(x + 1, y) == pixel(2) || p.at(x, y - 1) == pixel(2);
            }
    // Ink must cover between 1/40 and 1/4 of the 220x220 area checked.
    EXPECT_GT(inked, 220 * 220 / 40);
    EXPECT_LT(inked, 220 * 220 / 4);
    EXPECT_EQ(continued, inked);
    EXPECT_EQ(p.at(5, 5) == pixel(2) && p.at(6, 6) == pixel(2) && p.at(7, 7) == pixel(2), false);  // not falling
}

TEST_F(X11, XorTwiceRestoresThePicture)
{
    pixmap();
    line_colour(2);
    Pts a{0, 50}, b{199, 50}, c{100, 0}, d{100, 149};
    ep()->DrawLine(cv, &a, &b);
    XSync(display(), False);
    // Taken after the horizontal line at y=50 is drawn, so the crossing point is part of what the
    // second XOR must restore.
    Picture before = picture();
    line_colour(4, GFN_XOR);
    ep()->DrawLine(cv, &c, &d);
    XSync(display(), False);
    Picture once = picture();
    EXPECT_EQ(once.at(100, 10), pixel(4));  // over the background: the colour itself
    ep()->DrawLine(cv, &c, &d);
    XSync(display(), False);
    Picture twice = picture();
    // The whole x=100 column, including the crossing at y=50, must match its state before the two
    // XORs.
    for (int y = 0; y < 150; y++)
        ASSERT_EQ(twice.at(100, y), before.at(100, y)) << y;
}

TEST_F(X11, ArcsQuartersAndLargeOutlines)
{
    pixmap(200, 150);
    line_colour(2);
    fill(1, 3);
    // Start 0, extent 90: the upper-right quarter, filled.
    Pts a{50, 50}, b{150, 130};
    // Angles are in 64ths of a degree. The box (50,50)-(150,130) centres on (100,90), so a 0 to 90
    // degree arc occupies x 100..150, y 50..90.
    ep()->DrawArc(cv, &a, &b, 0, 90 * 64);
    XSync(display(), False);
    {
        Picture p = picture();
        // No line colour left of x=100 or below y=90, i.e. outside the upper-right quarter.
        EXPECT_EQ(p.count(pixel(2), 0, 0, 99, 149) + p.count(pixel(2), 100, 91, 199, 149), 0);
        EXPECT_GT(p.count(pixel(2), 100, 50, 150, 90), 30);
        EXPECT_EQ(p.at(120, 80), pixel(3));
    }
    // Larger than the device's smaller side: a gap-free outline, unfilled.
    GClearDevice(dev);
    // The box is 180x170 and runs past the 150-pixel height, giving centre (100,85) with radii 90
    // and 85.
    Pts c{10, 0}, d{190, 170};
    ep()->DrawArc(cv, &c, &d, 0, 360 * 64);
    XSync(display(), False);
    Picture p = picture();
    double cx = 100, cy = 85, rx = 90, ry = 85;
    int checked = 0;
    // Samples every 0.25 degrees, 1440 points. Each point inside the 1..198, 1..148 border must
    // have outline ink within its 3x3 neighbourhood.
    for (double t = 0; t < 360; t += 0.25) {
        int x = int(cx + rx * cos(t * M_PI / 180)), y = int(cy - ry * sin(t * M_PI / 180));
        if (x < 1 || x > 198 || y < 1 || y > 148)
            continue;
        int near = 0;
        for (int dy = -1; dy <= 1; dy++)
            for (int dx = -1; dx <= 1; dx++)
                near += p.at(x + dx, y + dy) == pixel(2);
        EXPECT_GT(near, 0) << t;
        checked++;
    }
    EXPECT_GT(checked, 900);
    EXPECT_EQ(p.count(pixel(3), 0, 0, 199, 149), 0);  // no fill
}

TEST_F(X11, LongRequestsAreSplitWithoutGaps)
{
    pixmap(200, 150);
    // Limits requests to 10 points, so the 45-point polyline and the 30 segments must be split
    // across several requests.
    gxdraw_GXLimitPoints(dev, 10);
    line_colour(2);
    fill(1, 3);
    std::vector<short> zig;
    for (short i = 0; i < 45; i++) {
        // x runs 5, 9, ..., 181 while y alternates between 40 and 20.
        zig.push_back(static_cast<short>(4 * i + 5));
        zig.push_back(static_cast<short>(i % 2 ? 20 : 40));
    }
    Pts line(zig);
    ep()->DrawPolyLine(cv, &line);
    // Twelve points: over the limit, so outlined only.
    std::vector<short> ring;
    // Twelve points exceed the limit of 10, so the polygon is drawn as an outline only, which the
    // no-fill-colour check relies on.
    for (int i = 0; i < 12; i++) {
        ring.push_back(static_cast<short>(100 + 40 * cos(i * M_PI / 6)));
        ring.push_back(static_cast<short>(100 + 40 * sin(i * M_PI / 6)));
    }
    Pts polygon(ring);
    ep()->DrawFilledPolygon(cv, &polygon, 0);
    std::vector<short> segs;
    for (short i = 0; i < 30; i++) {
        // Vertical segments at x = 5 + 6i from y=140 to 146; row 143 crosses each one once, which
        // gives exactly 30 pixels.
        segs.insert(segs.end(), {static_cast<short>(5 + 6 * i), 140, static_cast<short>(5 + 6 * i), 146});
    }
    Pts pairs(segs);
    ep()->DrawLines(cv, &pairs);
    XSync(display(), False);
    Picture p = picture();
    // Every column the zigzag spans is inked somewhere between its rows.
    for (int x = 5; x <= 4 * 44 + 5; x++)
        EXPECT_GT(p.count(pixel(2), x, 20, x, 40), 0) << x;
    EXPECT_EQ(p.count(pixel(3), 0, 0, 199, 149), 0);
    EXPECT_EQ(p.count(pixel(2), 0, 143, 199, 143), 30);
}

TEST_F(X11, DrawImageKeepsRowOrderAndMask)
{
    pixmap(100, 100);
    GXDevicePart *part = static_cast<GXDevicePart *>(dev->driver);
    // Pixels deeper than 8 bits are stored as 32-bit words, otherwise as bytes.
    int bits = part->depth > 8 ? 32 : 8;
    GRasterImage im{};
    im.x = 10;
    im.y = 40;  // the bottom-left corner; rows 36..39 on screen
    im.width = 9;
    im.height = 4;
    im.depth = static_cast<int16_t>(part->depth);
    im.bits = static_cast<int16_t>(bits);
    im.invert_y = 1;
    long colours[4] = {2, 3, 4, 5};  // bottom row first
    // 9 by 4 pixels: 144 bytes at 32 bits, 36 bytes at 8.
    im.data = vx_malloc(9 * 4 * bits / 8, 0);
    for (int r = 0; r < 4; r++)
        for (int c = 0; c < 9; c++) {
            unsigned long px = pixel(colours[r]);
            if (bits == 32)
                static_cast<uint32_t *>(im.data)[r * 9 + c] = static_cast<uint32_t>(px);
            else
                static_cast<uint8_t *>(im.data)[r * 9 + c] = static_cast<uint8_t>(px);
        }
    // Mask rows of two bytes; the ninth pixel of the top row is left out.
    im.mask_flag = 1;
    // A 16-bit mask row is two bytes per image row.
    im.mask_width = 16;
    im.mask_height = 4;
    im.mask = static_cast<unsigned char *>(vx_malloc(8, 0));
    // Each row's first byte covers pixels 1 to 8 and bit 0x01 of the second byte the ninth. The
    // top row's 0x00 leaves out pixel (18,36).
    unsigned char mask[8] = {0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x01, 0xFF, 0x00};  // bottom row first
    memcpy(im.mask, mask, 8);
    EXPECT_EQ(ep()->DrawImage(cv, &im), 0);
    // DrawImage takes the pixel data and nulls the pointer; the mask stays with the caller and is
    // freed below.
    EXPECT_EQ(im.data, nullptr);  // consumed
    XSync(display(), False);
    Picture p = picture();
    EXPECT_EQ(p.at(10, 39), pixel(2));  // the bottom row
    EXPECT_EQ(p.at(18, 39), pixel(2));
    EXPECT_EQ(p.at(10, 36), pixel(5));  // the top row
    EXPECT_EQ(p.at(17, 36), pixel(5));
    EXPECT_EQ(p.at(18, 36), pixel(0));  // masked out
    EXPECT_EQ(p.at(10, 35), pixel(0));
    vx_free(im.mask);

    // A pad the server cannot take is refused, not a crash.
    GRasterImage odd{};
    odd.width = odd.height = 2;
    odd.depth = 24;
    odd.bits = 24;
    odd.data = vx_malloc(12, 0);
    // A 24-bit pad is refused with -1; the data is not consumed, so the test frees it.
    EXPECT_EQ(ep()->DrawImage(cv, &odd), -1);
    vx_free(odd.data);
}

TEST_F(X11, PolylineClipKeepsDrawingInsideItsPolygon)
{
    pixmap(100, 100);
    fill(1, 2);
    // Triangle (10,10),(90,10),(10,90): (20,20) is inside, while (80,80) lies beyond the edge
    // x+y=100 and (5,50) lies left of x=10.
    Pts clip{10, 10, 90, 10, 10, 90};
    ASSERT_EQ(ep()->SetPolylineClip(cv, &clip), 0);
    Pts corner{0, 0}, size{99, 99};
    ep()->DrawRectangle(cv, &corner, &size);
    XSync(display(), False);
    Picture p = picture();
    EXPECT_EQ(p.at(20, 20), pixel(2));
    EXPECT_EQ(p.at(80, 80), pixel(0));
    EXPECT_EQ(p.at(5, 50), pixel(0));
    gxdraw_GXLimitPoints(dev, 2);
    // With the limit at 2, three clip points no longer fit in one request.
    EXPECT_EQ(ep()->SetPolylineClip(cv, &clip), -1);  // more points than a request holds
}

TEST_F(X11, DeviceTransformScalesByTheScreenResolution)
{
    pixmap(100, 80);
    Display *d = display();
    int s = DefaultScreen(d);
    // 0.03937 inches per millimetre, so this is pixels per inch across the screen's width.
    double dpi = DisplayWidth(d, s) / (DisplayWidthMM(d, s) * 0.03937);
    const GXform &t = cv->xf[GX_FIFTH];
    EXPECT_NEAR(t.forward.m[0], dpi, 1e-9);
    EXPECT_NEAR(t.forward.m[4], -DisplayHeight(d, s) / (DisplayHeightMM(d, s) * 0.03937), 1e-9);  // y flipped
    // The y axis is flipped around the bottom row, 79 in an 80-pixel pixmap.
    EXPECT_NEAR(t.forward.offset[1], 79, 1e-9);
}

// ---- fonts and text ------------------------------------------------------

TEST_F(X11, MissingFontIsReportedOnceAndDrawnInFixed)
{
    pixmap(200, 150);
    GFont f{};
    f.flags = GF_NAME;
    // A font name no server provides, so GSetTextModes must still succeed, report (4,7) and fall
    // back.
    f.name = const_cast<char *>("-nobody-nofont-medium-r-normal--12-*-*-*-*-*-iso8859-1");
    gfont_GReplaceFont(dev->tables[GT_FONTS], &f, 0);
    GTextModes tm = cv->text;
    tm.font = 0;
    tm.colour = 2;
    CaptureStderr();
    EXPECT_EQ(GSetTextModes(cv, GTM_FONT | GTM_COLOUR, &tm), 0);
    std::string first = GetCapturedStderr();
    EXPECT_NE(first.find("(4,7)"), std::string::npos) << first;
    // The first and last occurrence are the same, so the error is reported exactly once.
    EXPECT_EQ(first.find("(4,7)"), first.rfind("(4,7)"));
    Pts at{20, 50};
    EXPECT_EQ(ep()->PutText(cv, "Hello", &at), 0);
    XSync(display(), False);
    // Ink near the baseline shows the text was drawn in the fallback font.
    EXPECT_GT(picture().count(pixel(2), 20, 30, 80, 55), 5);
    CaptureStderr();
    GSetTextModes(cv, GTM_FONT, &tm);
    // Selecting the same missing font again prints nothing.
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(X11, TextLimitsAndTwoLines)
{
    pixmap(300, 150);
    GTextModes tm = cv->text;
    tm.colour = 2;
    // The device font follows the text scale: about 12 pixels here, so
    // that both lines fit the pixmap.
    tm.scale = 0.25;
    GSetTextModes(cv, GTM_FONT | GTM_COLOUR | GTM_SCALE, &tm);
    GXCanvasPart *cp = static_cast<GXCanvasPart *>(cv->driver);
    ASSERT_NE(cp->font, nullptr);
    short c[8];
    ASSERT_EQ(ep()->GetRelativeTextLimits(cv, "Limits", c), 0);
    int dir, asc, desc;
    XCharStruct all;
    XTextExtents(cp->font, "Limits", 6, &dir, &asc, &desc, &all);
    // Corners relative to the text origin with y upward: bottom-left (0,-descent), top-left,
    // top-right at the text width, bottom-right.
    short want[8] = {0, short(-desc), 0, short(asc), all.width, short(asc), all.width, short(-desc)};
    EXPECT_EQ(std::vector<short>(c, c + 8), std::vector<short>(want, want + 8));

    // Two lines: the short one centred under the long one.
    Pts at{20, 40};
    ep()->PutText(cv, "A long first line\nshort", &at);
    XSync(display(), False);
    Picture p = picture();
    // Line pitch is ascent plus descent, so the second baseline sits at y=40+line.
    int line = asc + desc;
    int w1 = XTextWidth(cp->font, "A long first line", 17), w2 = XTextWidth(cp->font, "short", 5);
    // Finds the leftmost and rightmost inked x within a band of rows; hi stays -1 when the band is
    // empty.
    auto extent = [&](int y0, int y1, int &lo, int &hi) {
        lo = 10000, hi = -1;
        for (int y = y0; y <= y1; y++)
            for (int x = 0; x < 300; x++)
                if (p.at(x, y) == pixel(2))
                    lo = std::min(lo, x), hi = std::max(hi, x);
    };
    int lo1, hi1, lo2, hi2;
    extent(40 - asc, 40 + desc - 1, lo1, hi1);
    extent(40 + line - asc, 40 + line + desc - 1, lo2, hi2);
    ASSERT_GE(hi2, 0);
    // Centring puts the short line (w1-w2)/2 to the right of the first line's start, within 3
    // pixels.
    EXPECT_NEAR(lo2 - 20, (w1 - w2) / 2, 3);
    EXPECT_NEAR((lo1 + hi1) / 2.0, (lo2 + hi2) / 2.0, 4);
}

TEST_F(X11, FontSetUnderUtf8AndItsFailure)
{
    // Font sets need a UTF-8 locale Xlib supports; without one the test is skipped.
    if (!setlocale(LC_ALL, "C.UTF-8") || !XSupportsLocale())
        GTEST_SKIP() << "no UTF-8 locale";
    // Sets the locale modifiers from the environment before the font set is created.
    XSetLocaleModifiers("");
    pixmap(300, 150);
    GFont f{};
    f.flags = GF_NAME | GF_NLS;
    f.nls = 1;
    f.name = const_cast<char *>("-misc-fixed-medium-r-normal--13-*-*-*-*-*-*-*");
    gfont_GReplaceFont(dev->tables[GT_FONTS], &f, 0);
    GTextModes tm = cv->text;
    tm.font = 0;
    tm.colour = 2;
    CaptureStderr();
    EXPECT_EQ(GSetTextModes(cv, GTM_FONT | GTM_COLOUR, &tm), 0);
    GetCapturedStderr();
    GXCanvasPart *cp = static_cast<GXCanvasPart *>(cv->driver);
    EXPECT_EQ(cp->nls, 1);
    ASSERT_NE(cp->fontset, nullptr);
    Pts at{20, 50};
    // Non-ASCII text encoded in UTF-8, drawn through the font set.
    EXPECT_EQ(ep()->PutText(cv, "gr\xc3\xbc\xc3\x9f", &at), 0);
    XSync(display(), False);
    EXPECT_GT(picture().count(pixel(2), 20, 30, 120, 55), 5);
    short c[8];
    ASSERT_EQ(ep()->GetRelativeTextLimits(cv, "ab", c), 0);
    EXPECT_GT(c[4], 0);
    // Under a font set the bottom limit is the negative of the top limit.
    EXPECT_EQ(c[1], -c[3]);

    // A font set that cannot be made: 4,7, the entry's nls cleared for good.
    f.name = const_cast<char *>("-nobody-noset-*-*-*--*-*-*-*-*-*-*-*");
    gfont_GReplaceFont(dev->tables[GT_FONTS], &f, 0);
    CaptureStderr();
    GSetTextModes(cv, GTM_FONT, &tm);
    std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("(4,7)"), std::string::npos) << err;
    // The failure is written back into the font table entry, so later selections do not retry the
    // font set.
    EXPECT_EQ(gfont_GGetFont(dev->tables[GT_FONTS], 0)->nls, 0);
    EXPECT_EQ(cp->nls, 0);
    EXPECT_NE(cp->font, nullptr);  // drawing goes on in "fixed"
    // Restores the C locale so later tests do not run under UTF-8.
    setlocale(LC_ALL, "C");
}

// ---- colour cells --------------------------------------------------------

GList *map0() { return gstyle_GGetColourMap(nullptr, 0)->colours; }

void expect_cells(Display *d, Colormap cm, GList *colours)
{
    // Every colour must already have a pixel (not negative). The server's cells are then read in
    // one XQueryColors call and compared on the top 8 bits of red and blue.
    long n = GGetNumColoursIn(colours);
    std::vector<XColor> xc(static_cast<size_t>(n));
    for (long i = 0; i < n; i++) {
        ASSERT_GE(gcolour_GGetColour(colours, i)->pixel, 0) << i;
        xc[static_cast<size_t>(i)].pixel = static_cast<unsigned long>(gcolour_GGetColour(colours, i)->pixel);
    }
    XQueryColors(d, cm, xc.data(), static_cast<int>(n));
    for (long i = 0; i < n; i++) {
        const GColour *c = gcolour_GGetColour(colours, i);
        EXPECT_EQ(xc[size_t(i)].red >> 8, c->red >> 8) << i;
        EXPECT_EQ(xc[size_t(i)].blue >> 8, c->blue >> 8) << i;
    }
}

TEST_F(X11, ColourCellsOnPseudoColor)
{
    if (visual_class() != PseudoColor)
        GTEST_SKIP() << "needs an 8-bit PseudoColor server";
    // Forty colours: writable cells in the library's map, freed again.
    gcolmap_GPruneColourMap(nullptr, 0, 40);
    pixmap(50, 50);
    GXDevicePart *part = static_cast<GXDevicePart *>(dev->driver);
    EXPECT_EQ(part->usable_colours, 40);
    ASSERT_EQ(GXAllocateColours(dev, map0()), 0);
    EXPECT_EQ(gcolmap_GIsPrivateColourMap(), 0);
    expect_cells(display(), part->colourmap, map0());
    GColour *c5 = gcolour_GGetColour(map0(), 5);
    c5->red = 0x1200;
    c5->blue = 0xAB00;
    // Only colour 5 is written; the second check shows the server's cell took the new value.
    EXPECT_EQ(gxbits_GXSetColours(dev, map0(), 5, 1), 0);
    expect_cells(display(), part->colourmap, map0());
    // Returns 1 for cells freed from the shared map, and every pixel reads -1 afterwards.
    EXPECT_EQ(GXFreeColours(dev, map0()), 1);
    for (long i = 0; i < 40; i++)
        EXPECT_EQ(gcolour_GGetColour(map0(), i)->pixel, -1) << i;
}

TEST_F(X11, PseudoColorFallsBackToPrivateCells)
{
    if (visual_class() != PseudoColor)
        GTEST_SKIP() << "needs an 8-bit PseudoColor server";
    // All 128 colours do not fit beside the cells the library reserved:
    // the kernel is switched to the private map.
    pixmap(50, 50);
    GXDevicePart *part = static_cast<GXDevicePart *>(dev->driver);
    // All 128 colours are usable, more than fit beside the reserved cells, which forces the
    // private map.
    ASSERT_EQ(part->usable_colours, 128);
    ASSERT_EQ(GXAllocateColours(dev, map0()), 0);
    EXPECT_EQ(gcolmap_GIsPrivateColourMap(), 1);
    EXPECT_NE(part->colourmap, DefaultColormap(display(), DefaultScreen(display())));
    expect_cells(display(), part->colourmap, map0());
    // Returns 0 here because the cells live in the private map and are kept.
    EXPECT_EQ(GXFreeColours(dev, map0()), 0);  // private cells stay
}

TEST_F(X11, PseudoColorWithoutCellsDrawsWhiteAndBlack)
{
    if (visual_class() != PseudoColor)
        GTEST_SKIP() << "needs an 8-bit PseudoColor server";
    gcolmap_GPruneColourMap(nullptr, 0, 20);
    pixmap(50, 50);
    // Twenty colours are refused on PseudoColor with -1.
    EXPECT_EQ(GXAllocateColours(dev, map0()), -1);  // twenty colours: refused
    // Another client takes every free cell of the default map.
    Display *hog = XOpenDisplay(nullptr);
    Colormap cm = DefaultColormap(hog, DefaultScreen(hog));
    unsigned long cell;
    // Allocates one cell at a time until the default map is full, so the colours added next cannot
    // get a cell of their own.
    while (XAllocColorCells(hog, cm, False, nullptr, 0, &cell, 1)) {
    }
    GColour odd{};
    odd.red = 0x1234;
    odd.green = 0x5678;
    odd.blue = 0x9abc;
    // A pixel of -1 marks a colour with no cell yet.
    odd.pixel = -1;
    gcolour_GAddMoreColour(dev->tables[GT_COLOURS], &odd);
    odd.red = odd.green = odd.blue = 0;
    gcolour_GAddMoreColour(dev->tables[GT_COLOURS], &odd);
    // Re-indexes the colour table so the two new colours are the last two indices.
    glist_GIndexList(dev->tables[GT_COLOURS]);
    long n = GGetNumColours(dev);
    EXPECT_EQ(pixel(n - 2), WhitePixel(display(), DefaultScreen(display())));
    EXPECT_EQ(pixel(n - 1), BlackPixel(display(), DefaultScreen(display())));
    // Closing the hog's connection releases the cells it took.
    XCloseDisplay(hog);
}

TEST_F(X11, TrueColorGivesSharedPixels)
{
    if (visual_class() != TrueColor)
        GTEST_SKIP() << "needs a TrueColor server";
    pixmap(50, 50);
    ASSERT_EQ(GXAllocateColours(dev, map0()), 0);
    GXDevicePart *part = static_cast<GXDevicePart *>(dev->driver);
    expect_cells(display(), part->colourmap, map0());
    // Read-only cells cannot be stored into: a changed colour gets a pixel
    // of its own afresh.
    GColour *c2 = gcolour_GGetColour(map0(), 2);
    int64_t before = c2->pixel;
    c2->red = 0xFF00, c2->green = 0, c2->blue = 0x4000;
    // Rewrites colours 0 to 3. On TrueColor a read-only cell cannot be changed, so colour 2 gets a
    // different pixel.
    EXPECT_EQ(gxbits_GXSetColours(dev, map0(), 0, 4), 0);
    EXPECT_NE(c2->pixel, before);
    expect_cells(display(), part->colourmap, map0());
    EXPECT_EQ(gcolmap_GIsColourMapWorthIt(), 0);
    GCloseDevice(dev);
    dev = nullptr;

    // Colour map parameters are reset before the second pixmap, as in SetUp.
    GColourMapParams(1, 0, 1);
    gcolmap_GPruneColourMap(nullptr, 0, 20);
    pixmap(50, 50);
    // Twenty colours are too few and are refused, as on PseudoColor.
    EXPECT_EQ(GXAllocateColours(dev, map0()), -1);  // too few colours
}

// ---- pointer -------------------------------------------------------------

TEST_F(X11, SamplePointerAnswersOverAChildOnly)
{
    dev = open();
    ASSERT_NE(dev, nullptr);
    Display *d = display();
    // The child sits at (100,50) inside the device window, 80x60.
    Window child = XCreateSimpleWindow(d, drawable(), 100, 50, 80, 60, 0, 0, 0);
    XMapWindow(d, child);
    XSync(d, False);
    // Other tests share the server and its pointer: warp and sample until
    // the answer settles, within a bound.
    GPointerSample s{};
    int r = 1;
    // r and s are captured by reference, so after wait_for they hold the last sample taken.
    auto sample_at = [&](Window w, int x, int y) {
        return vxtest::wait_for(
            [&] {
                XRaiseWindow(d, drawable());
                XWarpPointer(d, None, w, 0, 0, 0, 0, x, y);
                XSync(d, False);
                r = ep()->SamplePointer(dev, &s);
                // Over the child, (7,9) becomes (107,59) in device coordinates with result 0. Over
                // the device window itself the result is -1, yet the position is still filled in.
                return w == child ? r == 0 && s.x == 107 && s.y == 59 : r == -1 && s.x == 20 && s.y == 20;
            },
            std::chrono::seconds(10));
    };
    EXPECT_TRUE(sample_at(child, 7, 9));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(s.x, 107);
    EXPECT_EQ(s.y, 59);
    EXPECT_TRUE(sample_at(drawable(), 20, 20));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(s.x, 20);
}

}  // namespace
