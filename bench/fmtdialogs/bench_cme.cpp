// The colour-map editor's two busy paths on an X server, beside what X
// itself needs for the same pixels: the palette's 128-cell redraw (the
// library's palette drawing to XSync) beside 128 XFillRectangle calls and
// an XSync; a 256-step slider drag (256 cell settings, each stored into
// the X colour map, the cell filled afresh where the screen's colours are
// fixed and every setting takes a new pixel) beside 256 XStoreColor calls
// (a writable colour map) or 256 XAllocColor calls (fixed colours).
// Medians of nine rounds, each side in turn within a round, with the
// spread of the rounds' ratios and the load average.  Run on an X server:
//   xvfb-run -s "-screen 0 1280x1024x24" build-bench/bench/fmtdialogs/bench_cme
// and with -screen 0 1280x1024x8 for the 8-bit server.
// Usage: bench_cme [--depth D] [--out FILE]
//   --depth D: the server must have that default depth; with D = 8 the
//   server named by VX_BENCH_DISPLAY8 is used when it is set (bench/run-all.sh
//   starts one), $DISPLAY otherwise.

#include "gdriver.h"
#include "gx11.h"
#include "pelx.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

std::string load_average()
{
    std::string text;
    if (FILE *f = fopen("/proc/loadavg", "r")) {
        char line[128] = {};
        if (fgets(line, sizeof line, f))
            text = line;
        fclose(f);
    }
    const size_t cut = text.find(' ', text.find(' ', text.find(' ') + 1) + 1);
    return cut == std::string::npos ? text : text.substr(0, cut);
}

// The least and greatest of the rounds' ratios.
std::pair<double, double> spread(const std::vector<double> &a, const std::vector<double> &b)
{
    double lo = 1e300, hi = 0;
    for (size_t i = 0; i < a.size(); i++) {
        lo = std::min(lo, a[i] / b[i]);
        hi = std::max(hi, a[i] / b[i]);
    }
    return {lo, hi};
}

}  // namespace

int main(int argc, char **argv)
{
    int depth = 0;
    const char *out = nullptr;
    for (int i = 1; i < argc; i++) {
        if (!strcmp(argv[i], "--depth") && i + 1 < argc)
            depth = atoi(argv[++i]);
        else if (!strcmp(argv[i], "--out") && i + 1 < argc)
            out = argv[++i];
        else {
            fprintf(stderr, "usage: bench_cme [--depth D] [--out FILE]\n");
            return 2;
        }
    }
    const char *eight = getenv("VX_BENCH_DISPLAY8");
    Display *dpy = XOpenDisplay(depth == 8 && eight && *eight ? eight : nullptr);
    if (!dpy) {
        fprintf(stderr, "bench_cme: no X display\n");
        return 1;
    }
    if (depth && DefaultDepth(dpy, DefaultScreen(dpy)) != depth) {
        fprintf(stderr, "bench_cme: the server's depth is %d, not %d\n", DefaultDepth(dpy, DefaultScreen(dpy)), depth);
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
    gpalette_GDrawColourMapPalette(canvas, 8, 16);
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
            gpalette_GDrawColourMapPalette(canvas, 8, 16);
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
            GColour *c = gcolour_GGetColour(gstyle_GGetColourMap(nullptr, 0)->colours, 5);
            for (long v = 0; v < 256; v++) {
                const long before = c->pixel;
                const long in[3] = {v, 255 - v, 40};
                long out[3];
                gpalette_GColourMapSetPaletteEntry(canvas, 5, 0, in, out);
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
    const auto [plo, phi] = spread(palette, fills);
    const auto [dlo, dhi] = spread(drag, xcolours);
    char text[1024];
    snprintf(text, sizeof text,
             "colour-map editor, screen depth %d, %s colours (medians of 9 rounds in turn; load average %s)\n"
             "palette redraw   %8.3f ms   128 XFillRectangle %8.3f ms   %.2fx [%.2f-%.2f]\n"
             "256-step drag    %8.3f ms   256 %s %8.3f ms   %.2fx [%.2f-%.2f]\n",
             DefaultDepth(dpy, screen), writable ? "writable" : "fixed", load_average().c_str(), p * 1e3, f * 1e3,
             p / f, plo, phi, d * 1e3, have_cell ? "XStoreColor" : "XAllocColor", x * 1e3, d / x, dlo, dhi);
    fputs(text, stdout);
    if (out) {
        FILE *o = fopen(out, "w");
        if (!o || fputs(text, o) < 0 || fclose(o) != 0) {
            fprintf(stderr, "bench_cme: cannot write %s\n", out);
            return 1;
        }
    }
    GCloseCanvas(canvas);
    GCloseDevice(device);
    XFreeGC(dpy, gc);
    XCloseDisplay(dpy);
    return 0;
}
