// The colour-map editor's two busy paths on an X server, beside what X
// itself needs for the same pixels: the palette's 128-cell redraw (the
// library's palette drawing to XSync) beside 128 XFillRectangle calls and
// an XSync; a 256-step slider drag (256 cell settings, each stored into
// the X colour map, the cell filled afresh where the screen's colours are
// fixed and every setting takes a new pixel) beside 256 XStoreColor calls
// (a writable colour map) or 256 XAllocColor calls (fixed colours).
// Medians of nine, in turn.  Run on an X server:
//   xvfb-run -s "-screen 0 1280x1024x24" build-bench/bench/fmtdialogs/bench_cme
// and with -screen 0 1280x1024x8 for the 8-bit server.

#include "gdriver.h"
#include "gx11.h"
#include "pelx.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
double timed(F f)
{
    const auto t = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t).count();
}

}  // namespace

int main()
{
    Display *dpy = XOpenDisplay(nullptr);
    if (!dpy) {
        fprintf(stderr, "bench_cme: no X display\n");
        return 1;
    }
    x11_GInstallDriver();
    const std::string build = VX_BENCH_BUILD;
    const std::string etc = build + "/etc";
    if (GInitialise(etc.c_str(), "pelx.cfg", (build + "/messages/SUN4SOLARIS/C/pelx.cat").c_str(),
                    (etc + "/pelx.rgb").c_str()) != 0) {
        fprintf(stderr, "bench_cme: graphics library not started\n");
        return 1;
    }
    const int screen = DefaultScreen(dpy);
    Window win = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 384, 192, 0, BlackPixel(dpy, screen),
                                     WhitePixel(dpy, screen));
    XMapWindow(dpy, win);
    XSync(dpy, False);
    GDeviceEntry entry{};
    if (GGetDevice(0, &entry) != 0)
        return 1;
    GDeviceModes m = entry.modes;
    m.displayconn = dpy;
    m.window = win;
    m.iswindow = 1;
    GDeviceRecord *device = GOpenDevice(entry.mask | 0xB000, &m, entry.tables);
    GCanvasRecord *canvas = device ? GOpenCanvas(device, 0, nullptr) : nullptr;
    if (!canvas) {
        fprintf(stderr, "bench_cme: device or canvas not opened\n");
        return 1;
    }
    gcolmap_GDrawColourMapPalette(canvas, 8, 16);
    GC gc = XCreateGC(dpy, win, 0, nullptr);
    const Visual *visual = DefaultVisual(dpy, screen);
    const bool writable = visual->c_class == PseudoColor || visual->c_class == GrayScale ||
                          visual->c_class == DirectColor;
    Colormap cmap = DefaultColormap(dpy, screen);
    unsigned long cell = 0;
    const bool have_cell = writable && XAllocColorCells(dpy, cmap, False, nullptr, 0, &cell, 1);

    std::vector<double> palette, fills, drag, xcolours;
    for (int round = 0; round < 9; round++) {
        palette.push_back(timed([&] {
            gcolmap_GDrawColourMapPalette(canvas, 8, 16);
            XSync(dpy, False);
        }));
        fills.push_back(timed([&] {
            for (int c = 0; c < 128; c++) {
                XSetForeground(dpy, gc, static_cast<unsigned long>(c));
                XFillRectangle(dpy, win, gc, 24 * (c % 16), 24 * (c / 16), 24, 24);
            }
            XSync(dpy, False);
        }));
        drag.push_back(timed([&] {
            GColour *c = gcolour_GGetColour(gcolmap_GGetColourMap(nullptr, 0)->colours, 5);
            for (long v = 0; v < 256; v++) {
                const long before = c->pixel;
                const long in[3] = {v, 255 - v, 40};
                long out[3];
                gcolmap_GColourMapSetPaletteEntry(canvas, 5, 0, in, out);
                if (c->pixel != before) {
                    // As the editor does: the changed cell filled afresh.
                    XSetForeground(dpy, gc, static_cast<unsigned long>(c->pixel));
                    XFillRectangle(dpy, win, gc, 120, 0, 24, 24);
                }
            }
            XSync(dpy, False);
        }));
        xcolours.push_back(timed([&] {
            for (int v = 0; v < 256; v++) {
                XColor x{};
                x.red = static_cast<unsigned short>(v * 257);
                x.green = static_cast<unsigned short>((255 - v) * 257);
                x.blue = 40 * 257;
                x.flags = DoRed | DoGreen | DoBlue;
                if (have_cell) {
                    x.pixel = cell;
                    XStoreColor(dpy, cmap, &x);
                } else {
                    XAllocColor(dpy, cmap, &x);
                }
            }
            XSync(dpy, False);
        }));
    }
    const double p = median(palette), f = median(fills), d = median(drag), x = median(xcolours);
    printf("screen depth %d, %s colours\n", DefaultDepth(dpy, screen), writable ? "writable" : "fixed");
    printf("palette redraw   %8.3f ms   128 XFillRectangle %8.3f ms   %.2fx\n", p * 1e3, f * 1e3, p / f);
    printf("256-step drag    %8.3f ms   256 %s %8.3f ms   %.2fx\n", d * 1e3,
           have_cell ? "XStoreColor" : "XAllocColor", x * 1e3, d / x);
    GCloseCanvas(canvas);
    GCloseDevice(device);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}
