// Device fonts follow the text scale as the stroke font does: the same
// digits drawn through the kernel in the device font (font 0) and in the
// stroke font (font 1) at the graphs' label, legend and title sizes, on an
// X pixmap read back with XGetImage and on the PNG image device (its BDF
// font), stand as tall as each other within a fifth, and in proportion to
// the scale.  They stood at the configured 12 pixels whatever the size.

#include "giinit.h"
#include "imagelib.h"
#include "pelxtest.h"
#include "vxtest.h"

// After gtest: Xlib defines names gtest uses.
#include "gx11.h"

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace pelxtest;

namespace {

constexpr int W = 600, H = 450;

// The rows a text's ink spans in a picture.
struct Ink {
    int top = H, bottom = -1;
    int height() const { return bottom < top ? 0 : bottom - top + 1; }
};

class FontSizes : public testing::Test {
protected:
    GDeviceRecord *dev = nullptr;
    GCanvasRecord *cv = nullptr;
    std::string dir;

    void SetUp() override
    {
        x11_GInstallDriver();
        giinit_GInstallDriver();
        GColourMapParams(1, 0, 1);
        std::string etc = etc_dir();
        ASSERT_EQ(GInitialise(etc.c_str(), "pelx.cfg", catalogue().c_str(), (etc + "/pelx.rgb").c_str()), 0);
        dir = vxtest::temp_dir("fontsize");
    }
    void TearDown() override
    {
        close();
        GTerminate();
        gep_GSetDriver(GDRV_X11, nullptr);
        gep_GSetDriver(GDRV_IMAGE, nullptr);
        gcolmap_GSetColourCells(nullptr);
        std::filesystem::remove_all(dir);
    }
    void close()
    {
        if (dev)
            GCloseDevice(dev);
        dev = nullptr;
        cv = nullptr;
    }
    // Configured device `index` (0 the screen, 5 the PNG) as a W x H
    // picture.
    void open(int index)
    {
        GDeviceEntry e{};
        ASSERT_EQ(GGetDevice(index, &e), 0);
        uint64_t mask = e.mask | GDM_PROTOCOL | GDM_DCXDIM | GDM_DCYDIM;
        e.modes.dcxdim = W;
        e.modes.dcydim = H;
        if (index == 0) {
            mask |= GDM_ISWINDOW;
            e.modes.iswindow = 0;
        } else {
            mask |= GDM_FILENAME | GDM_OUTPUT;
            e.modes.output = 0;
            e.modes.scale = 1;
            snprintf(e.modes.filename, sizeof e.modes.filename, "%s/out.png", dir.c_str());
        }
        dev = GOpenDevice(mask, &e.modes, e.tables);
        if (!dev)
            gdev_GFreeDeviceEntry(&e);
        ASSERT_NE(dev, nullptr);
        GCanvasModes cm{};
        cm.clip = 0;
        cv = GOpenCanvas(dev, GCM_CLIP, &cm);
        ASSERT_NE(cv, nullptr);
    }
    // "500" in `font` at `scale`, its bottom left at VDC x, y.
    void digits(long font, double scale, double x, double y)
    {
        GTextModes t = cv->text;
        t.font = font;
        t.colour = 2;
        t.scale = scale;
        t.angle = 0;
        t.alignment = 6;
        ASSERT_EQ(GSetTextModes(cv, GTM_FONT | GTM_COLOUR | GTM_SCALE | GTM_ANGLE | GTM_ALIGNMENT, &t), 0);
        double p[2] = {x, y};
        GVector v{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}};
        ASSERT_EQ(GPutText(cv, &v, "500"), 0);
    }
};

// The rows the ink spans in a picture, given which pixels are ink.
Ink measure(const std::function<bool(int, int)> &is_ink)
{
    Ink k;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (is_ink(x, y)) {
                k.top = std::min(k.top, y);
                k.bottom = std::max(k.bottom, y);
            }
    return k;
}

struct Case {
    const char *what;
    double scale;
};
const Case cases[] = {{"legend", 0.15}, {"labels", 0.2}, {"title", 0.3}};

// The device font's digits against the stroke font's; at the label size
// the stroke font's aim of 2.5 to 3.5% of the picture's height, widened by
// the same fifth; the other sizes in proportion to the label size.
void check(const char *device, const Case &k, const Ink &dev_font, const Ink &stroke, double &label_height)
{
    SCOPED_TRACE(std::string(device) + ", " + k.what);
    ASSERT_GT(stroke.height(), 0) << "stroke digits drawn";
    ASSERT_GT(dev_font.height(), 0) << "device digits drawn";
    const double ratio = static_cast<double>(dev_font.height()) / stroke.height();
    EXPECT_GE(ratio, 0.8) << dev_font.height() << " against " << stroke.height();
    EXPECT_LE(ratio, 1.2) << dev_font.height() << " against " << stroke.height();
    if (k.scale == 0.2) {
        label_height = dev_font.height();
        EXPECT_GE(dev_font.height(), 0.025 * H * 0.8);
        EXPECT_LE(dev_font.height(), 0.035 * H * 1.2);
    } else if (label_height > 0) {
        EXPECT_NEAR(dev_font.height() / label_height, k.scale / 0.2, 0.25 * k.scale / 0.2) << "in proportion";
    }
}

TEST_F(FontSizes, XFontsStandAsTallAsTheStrokeFont)
{
    double label_height = 0;
    for (const Case &k : cases) {
        Ink ink[2];
        for (long font : {0L, 1L}) {
            ASSERT_NO_FATAL_FAILURE(open(0));
            // The pixmap starts in colour 0; the text in colour 2.
            digits(font, k.scale, cv->device->modes.vdcxdim * 0.1, cv->device->modes.vdcydim * 0.4);
            Display *d = static_cast<Display *>(dev->modes.displayconn);
            XSync(d, False);
            XImage *img = XGetImage(d, static_cast<Drawable>(dev->modes.window), 0, 0, W, H, AllPlanes, ZPixmap);
            ASSERT_NE(img, nullptr);
            const unsigned long red = gxbits_GXGetXPixel(dev, 0, 2);
            ink[font] = measure([&](int x, int y) { return XGetPixel(img, x, y) == red; });
            XDestroyImage(img);
            close();
        }
        check("X", k, ink[0], ink[1], label_height);
    }
}

// A font named by an alias ("fixed") has no XLFD fields of its own to
// size: it kept the alias's 13 pixels at every text size.  It is sized as
// the XLFD name the server resolves it to: the loaded font's pixel size is
// the kernel's size (nearest listed within a tenth, or the scalable form),
// and its digits grow with the scale.
TEST_F(FontSizes, AnAliasIsSizedAsTheXlfdNameItStandsFor)
{
    double label_height = 0;
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_NO_FATAL_FAILURE(open(0));
        GFont f = *gfont_GGetCanvasFont(cv, 0);
        ASSERT_EQ(f.glyphs, nullptr) << "a device font";
        f.name = const_cast<char *>("fixed");
        gfont_GReplaceFont(dev->tables[GT_FONTS], &f, 0);
        digits(0, k.scale, cv->device->modes.vdcxdim * 0.1, cv->device->modes.vdcydim * 0.4);
        Display *d = static_cast<Display *>(dev->modes.displayconn);
        const XFontStruct *font = gx_canvas(cv)->font;
        ASSERT_NE(font, nullptr);
        unsigned long pixels = 0;
        ASSERT_TRUE(XGetFontProperty(const_cast<XFontStruct *>(font), XInternAtom(d, "PIXEL_SIZE", False), &pixels));
        const long want = gtext_GDeviceFontHeight(cv);
        ASSERT_GT(want, 0);
        EXPECT_LE(std::labs(static_cast<long>(pixels) - want) * 10, want) << pixels << " pixels for " << want;
        XSync(d, False);
        XImage *img = XGetImage(d, static_cast<Drawable>(dev->modes.window), 0, 0, W, H, AllPlanes, ZPixmap);
        ASSERT_NE(img, nullptr);
        const unsigned long red = gxbits_GXGetXPixel(dev, 0, 2);
        const Ink ink = measure([&](int x, int y) { return XGetPixel(img, x, y) == red; });
        XDestroyImage(img);
        close();
        ASSERT_GT(ink.height(), 0) << "digits drawn";
        if (k.scale == 0.2) {
            label_height = ink.height();
        } else if (label_height > 0) {
            EXPECT_NEAR(ink.height() / label_height, k.scale / 0.2, 0.25 * k.scale / 0.2) << "in proportion";
        }
    }
}

TEST_F(FontSizes, ImageDeviceFontsStandAsTallAsTheStrokeFont)
{
    double label_height = 0;
    for (const Case &k : cases) {
        Ink ink[2];
        for (long font : {0L, 1L}) {
            ASSERT_NO_FATAL_FAILURE(open(5));
            digits(font, k.scale, cv->device->modes.vdcxdim * 0.1, cv->device->modes.vdcydim * 0.4);
            close();
            FILE *f = fopen((dir + "/out.png").c_str(), "rb");
            ASSERT_NE(f, nullptr);
            IImage *im = nullptr;
            ASSERT_EQ(IReadImageFile(f, IFORMAT_PNG, 0, &im), 0);
            fclose(f);
            ASSERT_EQ(im->width, W);
            ink[font] = measure([&](int x, int y) {
                const unsigned char *p = im->pixels + (static_cast<size_t>(y) * W + x) * 3;
                return p[0] > 200 && p[1] < 80 && p[2] < 80;
            });
            IFreeImage(im);
        }
        check("image", k, ink[0], ink[1], label_height);
    }
}

// The kernel's measure: 0 for a stroke font (drawn by the library), the
// device units of 0.9 of the stroke font's line for a device font, in
// proportion to the scale.
TEST_F(FontSizes, TheKernelsSizeOfADeviceFont)
{
    ASSERT_NO_FATAL_FAILURE(open(0));
    const GFont *stroke = gfont_GGetCanvasFont(cv, 1);
    ASSERT_TRUE(stroke && stroke->glyphs);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(gtext_GDeviceFontHeightAt(cv, 1, k.scale), 0) << "a stroke font";
        const long h = gtext_GDeviceFontHeightAt(cv, 0, k.scale);
        EXPECT_NEAR(h, GTransformLength(cv, 4, 1, 0.9 * stroke->height * 5 * k.scale), 1);
        EXPECT_NEAR(static_cast<double>(h) / gtext_GDeviceFontHeightAt(cv, 0, 0.2), k.scale / 0.2, 0.05);
    }
    EXPECT_EQ(gtext_GDeviceFontHeightAt(cv, 0, 0), 0) << "no scale, the configured size";
}

}  // namespace
