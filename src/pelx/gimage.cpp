// Raster images of values: a rectangle of device pixels whose colours stand
// for data values through colour map 0 and, when set, the thresholds.  The
// caller creates the image, fills it cell by cell and hands it to the
// driver's DrawImage.

#include "gdriver.h"
#include "gimagehook.h"
#include "pelx.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

constexpr int TABLE = 256;

bool hpgl(const GDeviceRecord *d) { return d->modes.protocol == GP_HPGL || d->modes.protocol == GP_HPGL2; }

// Depth and storage bits of the device's pixels.
void depth_of(const GDeviceRecord *d, int16_t *depth, int16_t *bits)
{
    switch (d->modes.protocol) {
    case GP_X:
    case GP_PCL: {
        long bd = d->modes.bitdepth;
        // Monochrome PCL keeps each pixel's colour (0xRRGGBB), which its
        // driver dithers into the one-bit picture.
        if (d->modes.protocol == GP_PCL && d->modes.clr_planes == 1) {
            *depth = 24;
            *bits = 32;
            return;
        }
        *depth = static_cast<int16_t>(bd);
        // X keeps 15- and 16-bit pixels in 16 bits, 24 and 32 in 32.
        *bits = bd == 1 ? 1 : bd > 16 ? 32 : bd > 8 ? 16 : 8;
        return;
    }
    case GP_POSTSCRIPT:
    case GP_EPS: {
        GList *colours = d->tables[GT_COLOURS];
        GColour *third = glist_GGetListLen(colours) > 2 ? gcolour_GGetColour(colours, 2) : nullptr;
        if (third && strcmp(third->name, "black") == 0) {
            *depth = *bits = 8;
            return;
        }
        break;
    }
    default: break;
    }
    *depth = 24;
    *bits = 32;
}

size_t data_size(const GRasterImage *im)
{
    size_t w = static_cast<size_t>(im->width), h = static_cast<size_t>(im->height);
    if (im->bits == 1)
        return (w + 7) / 8 * h;
    return w * h * static_cast<size_t>(im->bits / 8);
}

// The image's scale for a value range; 0 for a flat or unusable range, so
// that every value takes colour 0.
double scale_of(double minimum, double maximum, long colours)
{
    if (colours < 2 || !std::isfinite(minimum) || !std::isfinite(maximum) || maximum == minimum)
        return 0.0;
    double s = static_cast<double>(colours - 1) / (maximum - minimum);
    return std::isfinite(s) ? s : 0.0;
}



bool is_set(const GRasterImage *im, long at)
{
    switch (im->bits) {
    case 8: return static_cast<const uint8_t *>(im->data)[at] != 0;
    case 16: return static_cast<const uint16_t *>(im->data)[at] != 0;
    case 32: return static_cast<const uint32_t *>(im->data)[at] != 0;
    default: return false;
    }
}


// The background's pixel in the image's depth: on X the canvas colour is
// a pixel already; elsewhere it is an index of the device colour table.
long background_pixel(GCanvasRecord *c)
{
    long colour = 0;
    GGetCanvasColour(c, &colour, 0);
    colour = std::labs(colour);
    if (c->device->modes.protocol == GP_X)
        return colour;
    long table[TABLE];
    if (gcolval_GGetPixelValues(c->device, table, c->device->tables[GT_COLOURS]) != 0 || colour >= TABLE)
        return 0;
    return table[colour] < 0 ? 0 : table[colour];
}

// Bit (row, column) of the mask set where the pixel is not 0.
int build_mask(GRasterImage *im)
{
    long bytes = (im->width - 1) / 8 + 1;
    vx_free(im->mask);
    im->mask = static_cast<unsigned char *>(vx_malloc(bytes * im->height, 0));
    if (!im->mask)
        return -1;
    memset(im->mask, 0, static_cast<size_t>(bytes * im->height));
    for (long r = 0; r < im->height; r++)
        for (long k = 0; k < im->width; k++)
            if (is_set(im, r * im->width + k))
                im->mask[r * bytes + k / 8] |= static_cast<unsigned char>(1u << (k % 8));
    im->mask_width = static_cast<int16_t>(bytes * 8);
    im->mask_height = im->height;
    return 0;
}

short to_short(double v) { return static_cast<short>(std::clamp(std::lround(v), -32768L, 32767L)); }

// The table of buckets of the bands: images of at least BUCKETS_FROM cells
// get BUCKETS of them.
constexpr long BUCKETS = 4096, BUCKETS_FROM = 16 * BUCKETS;
const int64_t NO_BUCKETS[1] = {-1};

// Where a value falls: its band and its place in the band's table.
struct Place {
    int band;
    long index;
    bool operator==(const Place &) const = default;
};

Place place_of(const GImageBands &b, double value)
{
    Place p{};
    p.index = gimage_GBandPlace(b, b.count, value, &p.band);
    return p;
}

// The range over which the bands' pixels change, when the bands allow a
// table: edges in order, everything finite.  Then the place of a value
// never goes back as the value grows (nor does its bucket), so a bucket
// whose least and greatest values have one place has one pixel.
bool bucket_range(const GImageBands &b, double *lo, double *hi)
{
    double low = HUGE_VAL, high = -HUGE_VAL;
    for (int i = 1; i < b.count; i++) {
        if (!std::isfinite(b.edges[i]) || (i > 1 && b.edges[i] < b.edges[i - 1]))
            return false;
        low = std::min(low, b.edges[i]);
        high = std::max(high, b.edges[i]);
    }
    for (int i = 0; i < b.count; i++) {
        if (b.steps[i] == 0)
            continue;
        const double upper = b.lower[i] + b.span[i];
        if (!std::isfinite(b.lower[i]) || !std::isfinite(b.span[i]) || !std::isfinite(b.steps[i]) ||
            !std::isfinite(b.top[i]) || !std::isfinite(upper))
            return false;
        low = std::min({low, b.lower[i], upper});
        high = std::max({high, b.lower[i], upper});
    }
    // A little room on either side, so that the first and last buckets
    // hold only values below and above every change.
    const double room = (high - low) / 64;
    *lo = low - room;
    *hi = high + room;
    return low < high && std::isfinite(*lo) && std::isfinite(*hi);
}

// The doubles in their order as integers, and back (NaN never comes here).
int64_t ordinal(double v)
{
    int64_t i;
    memcpy(&i, &v, sizeof i);
    return i < 0 ? -(i & INT64_MAX) : i;
}

double from_ordinal(int64_t o)
{
    const uint64_t bits = o < 0 ? static_cast<uint64_t>(-o) | (uint64_t{1} << 63) : static_cast<uint64_t>(o);
    double v;
    memcpy(&v, &bits, sizeof v);
    return v;
}

// The least value whose bucket is k or above (k > 0): first a few steps of
// the doubles from a guess, which nearly always end there; else a bracket
// around the guess, widened until it holds the change, then halved.
double bucket_start(const GImageBands &b, long k, double guess)
{
    double v = guess;
    const bool above = gimage_GBucket(b, v) >= k;
    for (int i = 0; i < 8; i++) {
        const double next = std::nextafter(v, above ? -HUGE_VAL : HUGE_VAL);
        if ((gimage_GBucket(b, next) >= k) != above)
            return above ? v : next;
        v = next;
    }
    double reach = 1 / b.bucket_scale, low = guess, high = guess;
    while (gimage_GBucket(b, low) >= k) {
        low = std::isfinite(reach) ? guess - reach : -HUGE_VAL;
        reach *= 2;
    }
    reach = 1 / b.bucket_scale;
    while (gimage_GBucket(b, high) < k) {
        high = std::isfinite(reach) ? guess + reach : HUGE_VAL;
        reach *= 2;
    }
    // Bucket below k at `below`, k or above at `at`; the gap between them
    // may pass the largest signed integer.
    int64_t below = ordinal(low), at = ordinal(high);
    for (uint64_t gap = static_cast<uint64_t>(at) - static_cast<uint64_t>(below); gap > 1;
         gap = static_cast<uint64_t>(at) - static_cast<uint64_t>(below)) {
        const int64_t mid = static_cast<int64_t>(static_cast<uint64_t>(below) + gap / 2);
        (gimage_GBucket(b, from_ordinal(mid)) >= k ? at : below) = mid;
    }
    return from_ordinal(at);
}

// Fills the table of buckets, or leaves the bands without one.
void make_buckets(GImageBands &b)
{
    double lo, hi;
    if (!bucket_range(b, &lo, &hi))
        return;
    const double scale = static_cast<double>(BUCKETS) / (hi - lo);
    if (!std::isfinite(scale) || !(scale > 0))
        return;
    if (!b.bucket_store)
        b.bucket_store = static_cast<int64_t *>(vx_malloc(BUCKETS * static_cast<long>(sizeof(int64_t)), 0));
    if (!b.bucket_store)
        return;
    GImageBands t = b;
    t.bucket_lower = lo;
    t.bucket_scale = scale;
    t.bucket_top = static_cast<double>(BUCKETS - 1);
    // Bucket k holds the values from its start up to the next bucket's
    // start; the first from -infinity, the last to +infinity.
    double start = -HUGE_VAL;
    for (long k = 0; k < BUCKETS; k++) {
        const double next =
            k + 1 < BUCKETS
                ? bucket_start(t, k + 1, lo + (hi - lo) / static_cast<double>(BUCKETS) * static_cast<double>(k + 1))
                : HUGE_VAL;
        int64_t pixel = -1;
        if (next > start) {
            const double last = k + 1 < BUCKETS ? std::nextafter(next, -HUGE_VAL) : HUGE_VAL;
            const Place first = place_of(t, start);
            if (first == place_of(t, last))
                pixel = static_cast<int64_t>(static_cast<uint32_t>(t.table[first.band][first.index]));
        }
        b.bucket_store[k] = pixel;
        start = next;
    }
    // NaN falls in bucket 0 but takes the place of band 0's first entry.
    if (b.bucket_store[0] >= 0 && !(place_of(t, NAN) == place_of(t, -HUGE_VAL)))
        b.bucket_store[0] = -1;
    b.buckets = b.bucket_store;
    b.bucket_lower = lo;
    b.bucket_scale = scale;
    b.bucket_top = t.bucket_top;
}

// GCreateImage, its pixels zeroed or, for a caller that clears the image
// itself straight away, left as the allocation gives them.
GRasterImage *create_image(GCanvasRecord *canvas, long width, long height, const GVector *position,
                           const void *range, int value_type, bool zeroed)
{
    if (!canvas)
        return nullptr;
    GDeviceRecord *d = canvas->device;
    if (hpgl(d)) {
        gerror_GRegisterError(4, 21, 0, nullptr);
        return nullptr;
    }
    bool known_type = value_type == GIMG_DOUBLE || value_type == GIMG_SHORT || value_type == GIMG_INDEX;
    if (width < 1 || height < 1 || width > 32767 || height > 32767 || !known_type || !position ||
        position->count < 1 || (value_type != GIMG_INDEX && !range)) {
        gerror_GRegisterError(3, 22, 0, nullptr);
        return nullptr;
    }
    auto *im = static_cast<GRasterImage *>(vx_malloc(sizeof(GRasterImage), 0));
    long *tables = static_cast<long *>(vx_malloc(3 * TABLE * static_cast<long>(sizeof(long)), 0));
    if (!im || !tables) {
        vx_free(im);
        vx_free(tables);
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    *im = GRasterImage{};
    im->bands.stamp = ~uint64_t{0};
    memset(tables, 0, 3 * TABLE * sizeof(long));
    im->pixels = tables;
    im->threshold_pixels = tables + TABLE;
    im->band_pixels = tables + 2 * TABLE;

    double in[3] = {gvector_GGetValue(position, 0, 0), position->dims > 1 ? gvector_GGetValue(position, 0, 1) : 0.0,
                    0.0}, out[3] = {in[0], in[1], 0.0};
    if (canvas->modes.coords != GCS_DC)
        gcoords_GApplyPart(&canvas->current->forward, in, out);
    im->x = to_short(out[0]);
    im->y = to_short(out[1]);
    im->width = static_cast<int16_t>(width);
    im->height = static_cast<int16_t>(height);
    im->spare = -1;
    im->invert_y = static_cast<unsigned char>(gep_GDeviceEntryPoints(d)->InvertYDim(d) == 1);
    im->thresholds = canvas->colourmap.range == 2;
    depth_of(d, &im->depth, &im->bits);

    // Pixels start as 0, whatever the caller fills (unless it clears them).
    const long size = static_cast<long>(std::max<size_t>(data_size(im), 1));
    im->data = zeroed ? vx_calloc(size, 0) : vx_malloc(size, 0);
    if (!im->data) {
        GDestroyImage(im);
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    long n = 0;
    gcolval_GColourMapInfo(canvas, &n, im->pixels, im->threshold_pixels, im->band_pixels);
    im->colours = static_cast<int16_t>(std::clamp<long>(n, 0, TABLE));

    im->value_type = static_cast<unsigned char>(value_type);
    if (value_type == GIMG_DOUBLE) {
        const double *r = static_cast<const double *>(range);
        im->offset = std::isfinite(r[0]) ? r[0] : 0.0;
        im->scale = scale_of(r[0], r[1], n);
    } else if (value_type == GIMG_SHORT) {
        const int16_t *r = static_cast<const int16_t *>(range);
        im->offset = r[0];
        im->scale = scale_of(r[0], r[1], n);
    } else {
        im->indices = 1;
    }
    im->plain32 = !im->indices && !im->thresholds && im->bits == 32;
    im->banded32 = !im->indices && im->thresholds && im->bits == 32;
    im->top = static_cast<float>(im->colours - 1);
    return im;
}

}  // namespace

GRasterImage *GCreateImage(GCanvasRecord *canvas, long width, long height, const GVector *position,
                           const void *range, int value_type)
{
    return create_image(canvas, width, height, position, range, value_type, true);
}

GRasterImage *gimage_GCreateImageToClear(GCanvasRecord *canvas, long width, long height, const GVector *position,
                                         const void *range, int value_type)
{
    return create_image(canvas, width, height, position, range, value_type, false);
}

int GDestroyImage(GRasterImage *image)
{
    if (!image)
        return -1;
    vx_free(image->bands.bucket_store);
    vx_free(image->mask);
    vx_free(image->data);
    vx_free(image->pixels);
    vx_free(image);
    return 0;
}


// 32-bit pixels are cleared as wide characters: the C library's fill of
// those runs in vectors, as memset does.
static_assert(sizeof(wchar_t) == sizeof(uint32_t));

int GClearImageData(GCanvasRecord *canvas, GRasterImage *image)
{
    if (!canvas || !image || !image->data)
        return -1;
    size_t size = data_size(image);
    if (canvas->mesh.border) {
        memset(image->data, 0, size);
        image->mask_flag = 1;
        return 0;
    }
    if (image->bits == 1) {
        memset(image->data, 0, size);
        return 0;
    }
    long pixel = background_pixel(canvas);
    size_t n = static_cast<size_t>(image->width) * static_cast<size_t>(image->height);
    if (image->bits == 8)
        memset(image->data, static_cast<unsigned char>(pixel), size);
    else if (image->bits == 16)
        std::fill_n(static_cast<uint16_t *>(image->data), n, static_cast<uint16_t>(pixel));
    else
        wmemset(static_cast<wchar_t *>(image->data), static_cast<wchar_t>(static_cast<uint32_t>(pixel)), n);
    return 0;
}

int GDrawImage(GCanvasRecord *canvas, GRasterImage *image)
{
    if (!canvas || !image)
        return -1;
    if (hpgl(canvas->device)) {
        gerror_GRegisterError(4, 21, 0, nullptr);
        return -1;
    }
    // Without memory for the mask the image is drawn whole.
    if (image->mask_flag && image->depth > 1 && image->data && build_mask(image) != 0)
        image->mask_flag = 0;
    return gep_GCanvasEntryPoints(canvas)->DrawImage(canvas, image);
}

long GImageMethod(long value) { return value; }

void gimage_GPrepareBands(const GCanvasRecord *canvas, GRasterImage *image)
{
    GImageBands &b = image->bands;
    int64_t *store = b.bucket_store;
    b = GImageBands{};
    b.bucket_store = store;
    b.buckets = NO_BUCKETS;
    b.stamp = canvas->threshold_stamp;
    const GThresholdModes &t = canvas->threshold;
    const int count = std::min<int>(t.count, GTH_MAX);
    b.count = std::max(count, 1);
    if (count <= 0) {
        b.table[0] = image->pixels;
        b.lower[0] = image->offset;
        b.steps[0] = image->scale;
        b.span[0] = 1;
        b.top[0] = static_cast<double>(std::min<long>(image->colours, TABLE) - 1);
        return;
    }
    const GColourMapModes &m = canvas->colourmap;
    const long levels = std::min<long>(m.levels, image->colours);
    const long held = levels > 0 ? levels : image->colours;
    for (int i = 0; i < count; i++) {
        b.edges[i] = t.values[i];
        b.lower[i] = 0;
        b.steps[i] = 0;
        b.span[i] = 1;
        b.top[i] = 0;
        if (t.colours[i] != -1) {
            b.table[i] = image->threshold_pixels + i;
            continue;
        }
        // The colour map spread over the band.
        const double lower = i == 0 ? m.datamin : t.values[i];
        const double upper = i == count - 1 ? m.datamax : t.values[i + 1];
        b.table[i] = image->pixels;
        b.lower[i] = lower;
        b.top[i] = static_cast<double>(std::min<long>(held, TABLE) - 1);
        if (levels > 1 && upper != lower) {
            b.steps[i] = static_cast<double>(levels - 1);
            b.span[i] = upper - lower;
        }
    }
    if (image->banded32 && static_cast<long>(image->width) * image->height >= BUCKETS_FROM)
        make_buckets(b);
}

void gimage_GBandedCell(const GCanvasRecord *canvas, GRasterImage *image, long at, double value)
{
    if (image->bands.stamp != canvas->threshold_stamp)
        gimage_GPrepareBands(canvas, image);
    static_cast<uint32_t *>(image->data)[at] = static_cast<uint32_t>(gimage_GBandPixel(image->bands, value));
}

namespace {

// A run of one row through the bands, their count a constant so that the
// band search unrolls; the bands copied first, where the stores into the
// row cannot reach them, so that they stay in registers.
template <class T, int N>
void band_run(T *out, const double *values, long n, const GImageBands &bands)
{
    const GImageBands b = bands;
    for (long i = 0; i < n; i++)
        out[i] = static_cast<T>(gimage_GBandPixelOf(b, N, values[i]));
}

template <class T>
void bands_run(T *out, const double *values, long n, const GImageBands &b)
{
    switch (b.count) {
    case 1: band_run<T, 1>(out, values, n, b); break;
    case 2: band_run<T, 2>(out, values, n, b); break;
    case 3: band_run<T, 3>(out, values, n, b); break;
    case 4: band_run<T, 4>(out, values, n, b); break;
    case 5: band_run<T, 5>(out, values, n, b); break;
    case 6: band_run<T, 6>(out, values, n, b); break;
    case 7: band_run<T, 7>(out, values, n, b); break;
    default: band_run<T, GTH_MAX>(out, values, n, b); break;
    }
}

// The roads of GDoubleToPixel, taken once for the run.
template <class T>
void pixel_run(const GCanvasRecord *canvas, GRasterImage *im, T *out, const double *values, long n)
{
    const long *pixels = im->pixels;
    const long colours = im->colours;
    if (im->indices) {
        for (long i = 0; i < n; i++)
            out[i] = static_cast<T>(pixels[gimage_GClampIndex(values[i], colours)]);
    } else if (im->thresholds) {
        if (im->bands.stamp != canvas->threshold_stamp)
            gimage_GPrepareBands(canvas, im);
        bands_run(out, values, n, im->bands);
    } else {
        const double offset = im->offset, scale = im->scale;
        for (long i = 0; i < n; i++)
            out[i] = static_cast<T>(pixels[gimage_GClampIndex((values[i] - offset) * scale, colours)]);
    }
}

}  // namespace

void gimage_GDoubleRowToPixels(GCanvasRecord *canvas, GRasterImage *image, long column, long row,
                               const double *values, long count)
{
    if (!canvas || !image || !values || count <= 0 || !image->data ||
        static_cast<unsigned long>(row) >= static_cast<unsigned long>(image->height))
        return;
    // The part of the run inside the image.
    if (column < 0) {
        if (column <= -count)
            return;
        values -= column;
        count += column;
        column = 0;
    }
    const long width = image->width;
    if (column >= width)
        return;
    count = std::min(count, width - column);
    const long at = column + row * width;
    switch (image->bits) {
    case 8: pixel_run(canvas, image, static_cast<uint8_t *>(image->data) + at, values, count); break;
    case 16: pixel_run(canvas, image, static_cast<uint16_t *>(image->data) + at, values, count); break;
    case 32: pixel_run(canvas, image, static_cast<uint32_t *>(image->data) + at, values, count); break;
    default: break;  // a bitmap stores nothing
    }
}
