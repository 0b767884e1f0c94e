// The PCL device: the X11 driver draws into a pixmap at 75 dots per inch,
// and at close the pixmap is read back and written as PCL raster through
// the output channel: one bit per pixel in monochrome, run-length coded
// planes of palette indices in colour.

#include "gx11.h"
#include "ghout.h"
#include "x11_msgs.h"
#include "vxutil.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// A scoped trap for the requests of the PCL device: an error the server
// sends for them is counted, never taken to the default handler (which
// would end the program).  Pending requests are settled before and after.
class Trap {
public:
    explicit Trap(Display *d) : d_(d)
    {
        XSync(d_, False);
        errors_ = 0;
        previous_ = XSetErrorHandler(count);
    }
    ~Trap()
    {
        XSync(d_, False);
        XSetErrorHandler(previous_);
    }
    Trap(const Trap &) = delete;
    Trap &operator=(const Trap &) = delete;
    // Whether an error came so far (pending requests settled first).
    bool failed()
    {
        XSync(d_, False);
        return errors_ != 0;
    }

private:
    static int count(Display *, XErrorEvent *)
    {
        errors_++;
        return 0;
    }
    static inline int errors_ = 0;
    Display *d_;
    XErrorHandler previous_ = nullptr;
};

void put(FILE *out, const std::string &s) { ghout_GHWriteOutput(out, s.data(), s.size()); }

std::string esc(const char *format, long a)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, a);
    return std::string("\033") + buf;
}

std::string esc(const char *format, long a, long b)
{
    char buf[64];
    snprintf(buf, sizeof buf, format, a, b);
    return std::string("\033") + buf;
}

// The pixels of one raster row: a pixmap row, or (rotated) a pixmap column
// from the right read top to bottom.
template <class F>
void raster_row(XImage *img, bool rotated, long row, long length, F &&each)
{
    for (long i = 0; i < length; i++) {
        unsigned long px = rotated ? XGetPixel(img, static_cast<int>(img->width - 1 - row), static_cast<int>(i))
                                   : XGetPixel(img, static_cast<int>(i), static_cast<int>(row));
        each(i, px);
    }
}

int write_monochrome(GDeviceRecord *device, FILE *out, bool rotated)
{
    Display *d = gx_display(device);
    long w = device->modes.dcxdim, h = device->modes.dcydim;
    put(out, "\033*r1A");
    XImage *img = nullptr;
    {
        // A read the server refuses (a pixmap of another depth, a size
        // past the pixmap) stops the output, never the program.
        Trap trap(d);
        img = XGetImage(d, gx_drawable(device), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), 1,
                        XYPixmap);
        if (trap.failed() && img) {
            XDestroyImage(img);
            img = nullptr;
        }
    }
    if (!img) {
        gx_report(GX_PCL_FAILED);
        return -1;
    }
    long rows = rotated ? w : h, length = rotated ? h : w;
    long bytes = (length + 7) / 8;
    std::vector<unsigned char> row(static_cast<size_t>(bytes));
    for (long r = 0; r < rows; r++) {
        std::fill(row.begin(), row.end(), 0);
        raster_row(img, rotated, r, length, [&](long i, unsigned long px) {
            if (px & 1)
                row[static_cast<size_t>(i / 8)] |= static_cast<unsigned char>(0x80 >> (i % 8));
        });
        put(out, esc("*b%ldW", bytes));
        ghout_GHWriteOutput(out, row.data(), row.size());
    }
    XDestroyImage(img);
    return 0;
}

// Run-length pairs (repeat - 1, byte) of a row of bytes.
void run_length(const std::vector<unsigned char> &in, std::vector<unsigned char> &out)
{
    out.clear();
    for (size_t i = 0; i < in.size();) {
        size_t n = 1;
        while (i + n < in.size() && in[i + n] == in[i] && n < 256)
            n++;
        out.push_back(static_cast<unsigned char>(n - 1));
        out.push_back(in[i]);
        i += n;
    }
}

// The 16-bit full scale a palette entry's components are taken against:
// 65576, not 65536.  Printed colours depend on it (printers are set up for
// the levels it gives, and stored PCL output holds them): it stays as it is.
constexpr double PCL_COMPONENT_FULL_SCALE = 65576.0;

// The palette: Configure Image Data (long form) makes a palette of
// 2^planes entries indexed by plane whose components run from the black
// reference to the white one; the component levels written below are on
// the scale of those references (red 4..90, green 4..88, blue 6..85).
void configure_palette(FILE *out, int planes)
{
    static const unsigned char refs[12] = {0, 90, 0, 88, 0, 85, 0, 4, 0, 4, 0, 6};  // white, then black
    unsigned char cid[18] = {0, 0, static_cast<unsigned char>(planes), 8, 8, 8};
    std::copy(std::begin(refs), std::end(refs), cid + 6);
    put(out, esc("*v%ldW", static_cast<long>(sizeof cid)));
    ghout_GHWriteOutput(out, cid, sizeof cid);
}

struct Entry {
    long index;
    long red, green, blue;  // 16-bit
};

// The palette entry of the colour nearest to the pixel's.
long nearest_entry(const std::vector<Entry> &entries, const XColor &c)
{
    long best = 0;
    double best_d = -1;
    for (const Entry &e : entries) {
        const double dr = double(e.red) - c.red, dg = double(e.green) - c.green, db = double(e.blue) - c.blue;
        const double d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) {
            best_d = d;
            best = e.index;
        }
    }
    return best;
}

// The map positions of n palette entries spread over a colour map's ramp:
// both ends, then each time the colour farthest from those taken, so that
// every colour of the ramp has an entry near it (a rainbow's blue, green
// and yellow as well as its violet and red ends).  In ramp order.
std::vector<long> ramp_positions(GList *colours, long count, long n)
{
    std::vector<long> taken;
    if (count <= 0 || n <= 0)
        return taken;
    auto rgb = [&](long i) {
        const GColour *c = gcolour_GGetColour(colours, i);
        return c ? std::array<double, 3>{double(c->red), double(c->green), double(c->blue)}
                 : std::array<double, 3>{0, 0, 0};
    };
    auto distance = [](const std::array<double, 3> &a, const std::array<double, 3> &b) {
        return (a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]);
    };
    // The distance of each colour to the nearest taken so far.
    std::vector<double> nearest(static_cast<size_t>(count), -1);
    auto take = [&](long i) {
        taken.push_back(i);
        const auto c = rgb(i);
        for (long k = 0; k < count; k++) {
            const double d = distance(rgb(k), c);
            if (nearest[static_cast<size_t>(k)] < 0 || d < nearest[static_cast<size_t>(k)])
                nearest[static_cast<size_t>(k)] = d;
        }
    };
    take(0);
    if (n > 1 && count > 1)
        take(count - 1);
    while (static_cast<long>(taken.size()) < n && static_cast<long>(taken.size()) < count) {
        const long far = static_cast<long>(std::max_element(nearest.begin(), nearest.end()) - nearest.begin());
        if (nearest[static_cast<size_t>(far)] <= 0)
            break;  // every colour of the map has its entry
        take(far);
    }
    std::sort(taken.begin(), taken.end());
    return taken;
}

int write_colour(GDeviceRecord *device, FILE *out, bool rotated, int planes)
{
    Display *d = gx_display(device);
    long w = device->modes.dcxdim, h = device->modes.dcydim;
    long size = 1L << planes;
    configure_palette(out, planes);
    // Palette entries: colours 0 and 1 of the device, the rest from the
    // colour map used for drawing (spread over its ramp) or the device's table.
    GList *table = device->tables[GT_COLOURS];
    long used = gcolmap_GColourMapWasUsed();
    GColourMap *map = used >= 0 ? gstyle_GGetColourMap(device->tables[GT_COLOURMAPS], used) : nullptr;
    long map_count = map ? GGetNumColoursIn(map->colours) : 0;
    std::map<unsigned long, long> entry_of;
    std::vector<Entry> entries;
    const std::vector<long> positions = map ? ramp_positions(map->colours, map_count, size - 2) : std::vector<long>{};
    for (long e = 0; e < size; e++) {
        const GColour *c = nullptr;
        if (e < 2 || !map || map_count == 0)
            c = gcolour_GGetColour(table, e);
        else if (static_cast<size_t>(e - 2) < positions.size())
            c = gcolour_GGetColour(map->colours, positions[static_cast<size_t>(e - 2)]);
        if (!c || c->pixel < 0)
            continue;
        entry_of[static_cast<unsigned long>(c->pixel)] = e;
        entries.push_back({e, c->red, c->green, c->blue});
        put(out, esc("*v%ldA", static_cast<long>(c->red * 86 / PCL_COMPONENT_FULL_SCALE + 4.5)));
        put(out, esc("*v%ldB", static_cast<long>(c->green * 84 / PCL_COMPONENT_FULL_SCALE + 4.5)));
        put(out, esc("*v%ldC", static_cast<long>(c->blue * 79 / PCL_COMPONENT_FULL_SCALE + 6.5)));
        put(out, esc("*v%ldI", e));
    }
    if (map)
        for (long i = 2; i < GGetNumColoursIn(table); i++)
            if (const GColour *c = gcolour_GGetColour(table, i); c && c->pixel >= 0)
                entry_of.emplace(static_cast<unsigned long>(c->pixel), 1);
    XImage *img = nullptr;
    {
        Trap trap(d);
        img = XGetImage(d, gx_drawable(device), 0, 0, static_cast<unsigned>(w), static_cast<unsigned>(h), AllPlanes,
                        ZPixmap);
        if (trap.failed() && img) {
            XDestroyImage(img);
            img = nullptr;
        }
    }
    if (!img)
        return -1;
    // Any other pixel (a colour of the map between the sampled entries)
    // takes the entry nearest to its colour.
    Colormap cmap = gx_device(device)->colourmap;
    if (!cmap)
        cmap = DefaultColormap(d, DefaultScreen(d));
    auto entry_for = [&](unsigned long px) {
        if (auto it = entry_of.find(px); it != entry_of.end())
            return it->second;
        XColor c{};
        c.pixel = px;
        XQueryColor(d, cmap, &c);
        const long e = entries.empty() ? 0 : nearest_entry(entries, c);
        entry_of.emplace(px, e);
        return e;
    };
    put(out, "\033*r1A\033*b1M");
    long rows = rotated ? w : h, length = rotated ? h : w;
    long bytes = (length + 7) / 8;
    std::vector<long> index(static_cast<size_t>(length));
    std::vector<unsigned char> bits(static_cast<size_t>(bytes)), coded;
    unsigned long last_px = ~0UL;
    long last_entry = 0;
    for (long r = 0; r < rows; r++) {
        raster_row(img, rotated, r, length, [&](long i, unsigned long px) {
            if (px != last_px) {
                last_entry = entry_for(px);
                last_px = px;
            }
            index[static_cast<size_t>(i)] = last_entry;
        });
        for (int m = 0; m < planes; m++) {
            std::fill(bits.begin(), bits.end(), 0);
            for (long i = 0; i < length; i++)
                if (index[static_cast<size_t>(i)] >> m & 1)
                    bits[static_cast<size_t>(i / 8)] |= static_cast<unsigned char>(0x80 >> (i % 8));
            run_length(bits, coded);
            put(out, esc("*b%ldV", static_cast<long>(coded.size())));
            ghout_GHWriteOutput(out, coded.data(), coded.size());
        }
        put(out, "\033*b0W");
    }
    XDestroyImage(img);
    return 0;
}

// An ordered dither of 8 x 8 cells: the lightness (0..255) below which a
// pixel at (x, y) takes ink.
int dither_threshold(int x, int y)
{
    static const unsigned char bayer[8][8] = {
        {0, 32, 8, 40, 2, 34, 10, 42},  {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
        {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},  {51, 19, 59, 27, 49, 17, 57, 25},
        {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
    return bayer[y & 7][x & 7] * 4 + 2;
}

// The stored pixel (x, y) of an image of 8, 16 or 32 bits a pixel.
unsigned long stored_pixel(const GRasterImage *im, long x, long y)
{
    const size_t at = static_cast<size_t>(y) * static_cast<size_t>(im->width) + static_cast<size_t>(x);
    switch (im->bits) {
    case 8: return static_cast<const uint8_t *>(im->data)[at];
    case 16: return static_cast<const uint16_t *>(im->data)[at];
    default: return static_cast<const uint32_t *>(im->data)[at];
    }
}

}  // namespace

bool gxpcl_monochrome(const GDeviceRecord *device)
{
    return device && device->modes.protocol == GP_PCL && device->modes.clr_planes == 1;
}

int gxpcl_GXDrawImageMonochrome(GCanvasRecord *c, GRasterImage *im)
{
    GDeviceRecord *device = c->device;
    GXDevicePart *part = gx_device(device);
    Display *d = gx_display(device);
    if (!d || !part || !im->data || im->width <= 0 || im->height <= 0 ||
        (im->bits != 8 && im->bits != 16 && im->bits != 32))
        return -1;
    const long w = im->width, h = im->height;
    // The pixels are colours (0xRRGGBB): their lightness, 0 to 255.
    auto lightness = [](unsigned long rgb) {
        return static_cast<int>((299 * (rgb >> 16 & 0xff) + 587 * (rgb >> 8 & 0xff) + 114 * (rgb & 0xff)) / 1000);
    };
    // Rows from the top: an image stored bottom row first is read upwards.
    auto row_of = [&](long y) { return im->invert_y ? h - 1 - y : y; };
    XImage *x = XCreateImage(d, part->visual, 1, XYBitmap, 0, nullptr, static_cast<unsigned>(w),
                             static_cast<unsigned>(h), 8, 0);
    if (!x)
        return -1;
    x->data = static_cast<char *>(calloc(static_cast<size_t>(x->bytes_per_line) * static_cast<size_t>(h), 1));
    if (!x->data) {
        XDestroyImage(x);
        return -1;
    }
    for (long y = 0; y < h; y++)
        for (long col = 0; col < w; col++)
            if (lightness(stored_pixel(im, col, row_of(y))) < dither_threshold(int(im->x + col), int(y)))
                XPutPixel(x, static_cast<int>(col), static_cast<int>(y), 1);
    const int top = im->y - im->height;
    Trap trap(d);
    // Ink is 1 in the one-bit pixmap, paper 0.
    GC gc = XCreateGC(d, gx_drawable(device), 0, nullptr);
    XSetForeground(d, gc, 1);
    XSetBackground(d, gc, 0);
    Pixmap mask = 0;
    if (im->mask_flag && im->mask && im->mask_width > 0 && im->mask_height > 0) {
        const long row = (im->mask_width + 7) / 8;
        std::vector<unsigned char> bits(static_cast<size_t>(row * im->mask_height));
        for (long r = 0; r < im->mask_height; r++)
            memcpy(&bits[static_cast<size_t>(r * row)], im->mask + (im->invert_y ? im->mask_height - 1 - r : r) * row,
                   static_cast<size_t>(row));
        mask = XCreateBitmapFromData(d, gx_drawable(device), reinterpret_cast<const char *>(bits.data()),
                                     static_cast<unsigned>(im->mask_width), static_cast<unsigned>(im->mask_height));
        XSetClipMask(d, gc, mask);
        XSetClipOrigin(d, gc, im->x, top);
    }
    XPutImage(d, gx_drawable(device), gc, x, 0, 0, im->x, top, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XFreeGC(d, gc);
    if (mask)
        XFreePixmap(d, mask);
    XDestroyImage(x);
    // The buffer is the kernel's: freed by its own allocator.
    vx_free(im->data);
    im->data = nullptr;
    return trap.failed() ? -1 : 0;
}

// The printable area of the paper: a quarter inch in from every edge.  A
// PCL 5 printer's logical page begins about a quarter inch in from the
// paper's left edge and ends as far from its right edge, and no printer
// marks the outermost sixth of an inch at the top and bottom.
constexpr int64_t kPrintableInset = 19;        // pixels at 75 dots per inch, rounded up

namespace {

// The papers a PCL 5 printer is asked for by Page Size (ESC&l#A), upright,
// in hundredths of an inch, with the left edge of their portrait logical
// page in decipoints from the paper's edge.
struct Paper {
    int code;
    int width, height;
    long logical_left;
};
constexpr Paper kPapers[] = {
    {25, 583, 827, 170},    // A5
    {1, 725, 1050, 180},    // Executive
    {26, 827, 1169, 170},   // A4
    {2, 850, 1100, 180},    // Letter
    {3, 850, 1400, 180},    // Legal
    {6, 1100, 1700, 180},   // Ledger
    {27, 1169, 1654, 170},  // A3
};

// The paper of a page of `across` by `down` pixels at 75 dots per inch:
// the one of its size, else the smallest that holds it; none when none
// holds it (no Page Size is sent, the printer's paper stays).
const Paper *paper_of(int64_t across, int64_t down)
{
    const double w = static_cast<double>(std::min(across, down)) * 100 / 75,
                 h = static_cast<double>(std::max(across, down)) * 100 / 75;
    constexpr double slack = 8;  // hundredths: the page came through whole pixels
    for (const Paper &p : kPapers)
        if (std::abs(p.width - w) <= slack && std::abs(p.height - h) <= slack)
            return &p;
    const Paper *best = nullptr;
    for (const Paper &p : kPapers)
        if (p.width + slack >= w && p.height + slack >= h &&
            (!best || p.width * p.height < best->width * best->height))
            best = &p;
    return best;
}

// Centring as the PostScript device centres: on the one axis whose paper
// is the larger for the picture's extent along it, the axis with room to
// spare.  `across` and `down` are the picture's extents on the paper.
void centre_on_paper(GDeviceModes &m, bool rotated, int64_t across, int64_t down)
{
    const double room_across = double(m.ucxdim) / double(across), room_down = double(m.ucydim) / double(down);
    // The comparison is of the picture's x axis with its y axis, and the
    // x axis runs down the paper when the picture is turned.
    const bool centre_across = rotated ? !(room_down > room_across) : room_across > room_down;
    if (centre_across)
        m.dcxpos = (m.ucxdim - across) / 2;
    else
        m.dcypos = (m.ucydim - down) / 2;
}

}  // namespace

int gxpcl_GXSetupPCL(GDeviceRecord *device)
{
    GDeviceModes &m = device->modes;
    GXDevicePart *part = gx_device(device);
    m.iswindow = 0;
    if (m.clr_planes == 1)
        m.bitdepth = 1;
    else if (m.bitdepth == 1)
        m.bitdepth = 8;  // any depth but 1: the screen's
    bool wide = m.ucxdim >= m.ucydim;
    bool rotated = (wide && !m.landscape) || (!wide && m.landscape);
    part->landscape = rotated;
    // The printable area.  Once set up, dcxdim and dcydim are the pixmap's
    // (the picture's) size; turned, the pixmap's x runs down the paper.
    const int64_t across = m.ucxdim - 2 * kPrintableInset, down = m.ucydim - 2 * kPrintableInset;
    if (across < 1 || down < 1 || m.dcxdim < 1 || m.dcydim < 1) {
        gerror_GRegisterError(4, 22, 0, nullptr);
        return -1;
    }
    if (m.fillpage) {
        double px = rotated ? down : across, py = rotated ? across : down;
        double s = std::min(px / m.dcxdim, py / m.dcydim);
        m.dcxdim = std::max<int64_t>(1, static_cast<int64_t>(m.dcxdim * s));
        m.dcydim = std::max<int64_t>(1, static_cast<int64_t>(m.dcydim * s));
        m.dcxpos = m.dcypos = kPrintableInset;
    } else if (rotated) {
        // Turned as the PostScript device turns it, a quarter turn
        // anticlockwise: the picture's x runs up the paper and its y to the
        // left, so the given left margin lies at the paper's right edge
        // and the bottom one at its top.
        std::swap(m.dcxdim, m.dcydim);
        m.dcxpos = m.ucxdim - (m.dcxpos + m.dcydim);
    } else {
        // From the bottom edge to the top edge of the paper.
        m.dcypos = m.ucydim - (m.dcypos + m.dcydim);
    }
    // The picture's extents across and down the paper.
    int64_t &w = rotated ? m.dcydim : m.dcxdim, &h = rotated ? m.dcxdim : m.dcydim;
    if (m.centre)
        centre_on_paper(m, rotated, w, h);
    // Sized and moved into the printable area.
    w = std::min(w, across);
    h = std::min(h, down);
    m.dcxpos = std::clamp(m.dcxpos, kPrintableInset, kPrintableInset + across - w);
    m.dcypos = std::clamp(m.dcypos, kPrintableInset, kPrintableInset + down - h);
    return 0;
}

int gxpcl_GXWritePCLOutput(GDeviceRecord *device)
{
    GDeviceModes &m = device->modes;
    GXDevicePart *part = gx_device(device);
    unsigned char kind = m.output == 1 ? GHOUT_SPOOL : GHOUT_FILE;
    const char *name = m.output == 1 ? m.spoolcmd : m.filename;
    FILE *out = ghout_GHOpenOutput(name, kind);
    if (!out) {
        gerror_GRegisterError(4, 8, 0, name);
        return -1;
    }
    part->output = out;
    part->output_kind = kind;
    int planes = m.clr_planes;
    bool rotated = part->landscape != 0;
    // The set's paper, then no top margin: the vertical position counts
    // from the paper's top edge; the horizontal one from the logical page's
    // left edge, which lies by the paper.
    const Paper *paper = paper_of(m.ucxdim, m.ucydim);
    put(out, "\033E");
    if (paper)
        put(out, esc("&l%ldA", static_cast<long>(paper->code)));
    put(out, "\033&l0E");
    const long logical_left = paper ? paper->logical_left : 180;
    put(out, esc("&a%ldh%ldV", static_cast<long>(m.dcxpos * 720 / 75 - logical_left),
                 static_cast<long>(m.dcypos * 720 / 75)));
    put(out, rotated ? esc("*r%lds%ldT", static_cast<long>(m.dcydim), static_cast<long>(m.dcxdim))
                     : esc("*r%lds%ldT", static_cast<long>(m.dcxdim), static_cast<long>(m.dcydim)));
    put(out, esc("*t%ldR", 75L));
    put(out, "\033*r3F");
    int r = planes > 1 ? write_colour(device, out, rotated, std::min(planes, 8))
                       : write_monochrome(device, out, rotated);
    part->output = nullptr;
    if (r != 0) {
        ghout_GHCloseOutput(out, kind);
        return -1;
    }
    put(out, "\033*rB\033E");
    return ghout_GHCloseOutput(out, kind);
}
