// Colouring by value: the colour-map modes of a canvas, loading a colour
// map into a device, the value-to-colour mapping (with or without
// thresholds), device pixel values and the colour-graded lines.

#include "gdriver.h"
#include "pelx.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

bool x_cells(const GDeviceRecord *d) { return d->modes.protocol == GP_X || d->modes.protocol == GP_PCL; }

// The device's colour map `index` when it exists (no wrapping round).
GColourMap *map_of(GDeviceRecord *d, long index)
{
    GList *table = d ? d->tables[GT_COLOURMAPS] : gstyle_GGetDefaultColourMapTable();
    if (!table || index < 0 || index >= glist_GGetListLen(table))
        return nullptr;
    GColourMap *m = gstyle_GGetColourMap(table, index);
    return m && m->colours ? m : nullptr;
}

void set_in_use(GCanvasRecord *c, long index) { c->device->modes.colourmap = static_cast<int16_t>(index); }

void line_colour(GCanvasRecord *c, long index)
{
    if (c->grid.line_colour_lock || c->line.colour == index)
        return;
    GLineModes m = c->line;
    m.colour = index;
    GSetLineModes(c, GLM_COLOUR, &m);
}

void fill_colour(GCanvasRecord *c, long index, bool solid)
{
    GFillModes f = c->fill;
    f.style = 1;
    f.colour = index;
    GSetFillModes(c, solid ? GFM_STYLE | GFM_COLOUR : GFM_COLOUR, &f);
}

void text_colour(GCanvasRecord *c, long index)
{
    GTextModes t = c->text;
    t.colour = index;
    GSetTextModes(c, GTM_COLOUR, &t);
}

// Index of a value among `levels` colours spread from lower to upper (the
// value clamped to them); 0 for fewer than two levels or an empty range.
long spread_index(double value, double lower, double upper, long levels, long divisions)
{
    if (levels < 2 || divisions < 1 || !(upper != lower) || std::isnan(value))
        return 0;
    value = std::clamp(value, std::min(lower, upper), std::max(lower, upper));
    double step = (upper - lower) / static_cast<double>(divisions);
    double k = std::floor((value - lower) / step);
    return std::clamp(static_cast<long>(k), 0L, levels - 1);
}

// The band of a value: the largest threshold index whose value is at most
// it, band 0 taking everything below threshold 1.
int band_of(const GThresholdModes &t, double value)
{
    int b = 0;
    for (int i = 1; i < t.count; i++)
        if (t.values[i] <= value)
            b = i;
    return b;
}

double forward(GScalarOp op, double v) { return op ? op(v) : v; }

// Threshold space: the value through the to-linear operation.
double linear_value(GCanvasRecord *c, double value)
{
    const GThresholdModes &t = c->threshold;
    if (!t.to_linear)
        return value;
    double p[2] = {0, value};
    GVector v{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}};
    t.to_linear(c, &v);
    return p[1];
}

struct Range {
    double lower, upper, datamin, datamax;
};
Range range_of(const GCanvasRecord *c, bool thresholds)
{
    const GColourMapModes &m = c->colourmap;
    Range r{m.lower, m.upper, m.datamin, m.datamax};
    if (thresholds) {
        GScalarOp f = c->threshold.y_forward;
        r = Range{forward(f, r.lower), forward(f, r.upper), forward(f, r.datamin), forward(f, r.datamax)};
    }
    return r;
}

// A point's value by the threshold modes' selector.
double point_value(const GCanvasRecord *c, const GVector *v, long i)
{
    double x = gvector_GGetValue(v, i, 0), y = v->dims > 1 ? gvector_GGetValue(v, i, 1) : 0.0;
    double z = v->dims > 2 ? gvector_GGetValue(v, i, 2) : 0.0;
    switch (c->threshold.selector) {
    case 2: return std::hypot(x, y);
    case 3: return std::sqrt(x * x + y * y + z * z);
    case 4: return z;
    case 5: return c->colourmap.fixed_value;
    default: return y;
    }
}

// ---- graded lines --------------------------------------------------------

struct Boundary {
    double value;
    long colour;
    bool from_map;
};

// The boundaries of the colour bands, ascending, each with the colour of
// the values from it up to the next.
std::vector<Boundary> boundaries(const GCanvasRecord *c)
{
    const GColourMapModes &m = c->colourmap;
    std::vector<Boundary> b;
    b.reserve(256);
    long levels = m.levels;
    if (m.range == 2) {
        const GThresholdModes &t = c->threshold;
        Range r = range_of(c, true);
        int bands = std::max<int>(t.count, 1);
        for (int i = 0; i < bands; i++) {
            double start = i == 0 ? r.datamin : t.values[i];
            double end = i + 1 < t.count ? t.values[i + 1] : r.datamax;
            if (t.colours[i] == -1) {
                // All the map's colours inside the band.
                long n = std::max(levels, 1L);
                for (long k = 0; k < n; k++)
                    b.push_back({start + (end - start) * static_cast<double>(k) / static_cast<double>(n), k, true});
            } else {
                b.push_back({i == 0 ? start : t.values[i], t.colours[i], false});
            }
        }
    } else {
        Range r = range_of(c, false);
        double lower = m.range == 1 ? r.lower : r.datamin, upper = m.range == 1 ? r.upper : r.datamax;
        if (levels < 2 || upper == lower) {
            b.push_back({lower, 0, true});
        } else {
            double step = (upper - lower) / static_cast<double>(levels - 1);
            for (long k = 0; k < levels; k++)
                b.push_back({lower + step * static_cast<double>(k), k, true});
        }
    }
    std::stable_sort(b.begin(), b.end(), [](const Boundary &x, const Boundary &y) { return x.value < y.value; });
    return b;
}

// The band holding a value: the last boundary at or below it (the first
// for values below them all), found by binary search.
size_t find_band(const std::vector<Boundary> &b, double v)
{
    auto it = std::upper_bound(b.begin(), b.end(), v, [](double x, const Boundary &y) { return x < y.value; });
    return it == b.begin() ? 0 : static_cast<size_t>(it - b.begin() - 1);
}

// The same band as find_band, looked for from band `near` outwards: a
// polyline's next point mostly lies in the band of the one before or a
// neighbour of it.
size_t step_band(const std::vector<Boundary> &b, size_t near, double v)
{
    if (v != v || near >= b.size())
        return find_band(b, v);
    size_t i = near;
    while (i + 1 < b.size() && b[i + 1].value <= v)
        i++;
    while (i > 0 && b[i].value > v)
        i--;
    return i;
}

struct Piece {
    GCanvasRecord *c;
    bool thresholds;
    const GEntryPoints *ep = gep_GCanvasEntryPoints(c);
    long colour = -2;
    int in_use = -2;

    void use(const Boundary &band)
    {
        if (band.colour != colour) {
            colour = band.colour;
            if (!c->grid.line_colour_lock) {
                // What GSetLineModes does for the colour alone, through the
                // driver's table held for the whole line: a crossing costs
                // no record copy and no table look-up.
                c->line.colour = colour;
                ep->SetLineModes(c, GLM_COLOUR);
            }
        }
        int u = band.from_map ? 0 : -1;
        if (u != in_use) {
            in_use = u;
            set_in_use(c, u);
        }
    }
    // A point to 16-bit device units through the current transform, as the
    // drawing primitives take it.
    void to_dc(const double *p, short out[2]) const
    {
        const GXformPart &f = c->current->forward;
        const double d[3] = {p[0] - f.origin[0], p[1] - f.origin[1], p[2] - f.origin[2]};
        for (int j = 0; j < 2; j++) {
            double v = f.m[3 * j] * d[0] + f.m[3 * j + 1] * d[1] + f.m[3 * j + 2] * d[2] + f.offset[j];
            out[j] = v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<short>(v);
        }
    }
    GVector va{GV_SHORT, 0, 2, 1, {nullptr, nullptr, nullptr}}, vb{GV_SHORT, 0, 2, 1, {nullptr, nullptr, nullptr}};
    void line(short *from, short *to)
    {
        va.data[0] = from;
        vb.data[0] = to;
        ep->DrawLine(c, &va, &vb);
    }
    // A line from each of `count` device points to the next: a run of
    // pieces in one band, each its own driver line.
    void lines(short *points, long count)
    {
        if (count > 0)
            draw_run(ep->DrawLine, c, points, count);
    }
    [[gnu::noinline]] static void draw_run(int (*draw)(GCanvasRecord *, const GVector *, const GVector *),
                                           GCanvasRecord *c, short *points, long count)
    {
        GVector a{GV_SHORT, 0, 2, 1, {points, nullptr, nullptr}}, b{GV_SHORT, 0, 2, 1, {points + 2, nullptr, nullptr}};
        for (long k = 0; k < count; k++) {
            draw(c, &a, &b);
            a.data[0] = points + 2 * k + 2;
            b.data[0] = points + 2 * k + 4;
        }
    }
    // A piece in threshold space: back through the from-linear operation
    // first when there is one.
    void draw(const double *from, const double *to, const Boundary &band)
    {
        use(band);
        double p[6] = {from[0], from[1], from[2], to[0], to[1], to[2]};
        if (thresholds && c->threshold.from_linear) {
            GVector back{GV_DOUBLE, 0, 3, 2, {p, nullptr, nullptr}};
            c->threshold.from_linear(c, &back);
        }
        short a[2], b[2];
        to_dc(p, a);
        to_dc(p + 3, b);
        line(a, b);
    }
};

// The points as 3-D doubles (z 0 for 2-D), taken into threshold space.
std::vector<double> working_points(GCanvasRecord *c, const GVector *v, bool thresholds)
{
    std::vector<double> p(static_cast<size_t>(3 * std::max<int64_t>(v->count, 0)), 0.0);
    if (v->type == GV_DOUBLE && !v->separate && (v->dims == 2 || v->dims == 3)) {
        const double *d = static_cast<const double *>(v->data[0]);
        for (long i = 0; i < v->count; i++)
            for (int k = 0; k < v->dims; k++)
                p[static_cast<size_t>(3 * i + k)] = d[v->dims * i + k];
    } else {
        for (long i = 0; i < v->count; i++)
            for (int k = 0; k < 3 && k < v->dims; k++)
                p[static_cast<size_t>(3 * i + k)] = gvector_GGetValue(v, i, k);
    }
    if (thresholds && c->threshold.to_linear && v->count > 0) {
        GVector w{GV_DOUBLE, 0, 3, v->count, {p.data(), nullptr, nullptr}};
        c->threshold.to_linear(c, &w);
    }
    return p;
}

// Where segment a-b meets `level` on `axis` (span is b[axis] - a[axis]):
// the point of the segment at that level, as gclip_GSplitLine and
// gclip_GSplitZLine give it; the origin for a segment level on that axis.
void cut_at(const double *a, const double *b, int axis, double span, double level, double cut[3])
{
    if (std::fabs(span) > 1e-6) {
        double t = (level - a[axis]) / span;
        for (int k = 0; k < 3; k++)
            cut[k] = a[k] + t * (b[k] - a[k]);
        cut[axis] = level;
    }
}

// Plane points (x, y), `stride` doubles apart, to 16-bit device units by
// the transform's x and y columns, as the primitives take them: each
// coordinate m[0] * (x - origin x) + m[1] * (y - origin y) + the row's
// plane offset (gcoords_GPlaneOffset), 32767 at or above 32767,
// -32768 at or below -32768, else truncated towards zero (NaN gives 0).
// With `Shift` the points are taken from the part's origin first; most
// parts have none, and theirs is the plain loop.
template <bool Shift>
void plane_to_dc(const GXformPart &f, const double *q, long stride, long count, short *out)
{
    long k = 0;
#ifdef __SSE2__
    // Both coordinates of a point in the two lanes of one vector, two
    // points packed at a time.
    const __m128d mx = _mm_set_pd(f.m[3], f.m[0]), my = _mm_set_pd(f.m[4], f.m[1]);
    const __m128d off = _mm_set_pd(gcoords_GPlaneOffset(f, 1), gcoords_GPlaneOffset(f, 0));
    const __m128d at = _mm_set_pd(f.origin[1], f.origin[0]);
    const __m128d top = _mm_set1_pd(32767.0), bottom = _mm_set1_pd(-32768.0);
    auto one = [&](const double *p) {
        __m128d xy = _mm_loadu_pd(p);
        if constexpr (Shift)
            xy = _mm_sub_pd(xy, at);
        __m128d v = _mm_add_pd(_mm_mul_pd(mx, _mm_unpacklo_pd(xy, xy)), _mm_mul_pd(my, _mm_unpackhi_pd(xy, xy)));
        v = _mm_add_pd(v, off);
        // max and min keep a NaN (their second operand), which is then
        // masked to 0.
        __m128d c = _mm_min_pd(top, _mm_max_pd(bottom, v));
        __m128i t = _mm_cvttpd_epi32(c);
        return _mm_and_si128(t, _mm_shuffle_epi32(_mm_castpd_si128(_mm_cmpord_pd(v, v)), 0x08));
    };
    for (; k + 2 <= count; k += 2, q += 2 * stride) {
        __m128i a = one(q), b = one(q + stride);
        __m128i both = _mm_packs_epi32(_mm_unpacklo_epi64(a, b), a);
        _mm_storel_epi64(reinterpret_cast<__m128i *>(out + 2 * k), both);
    }
#endif
    for (; k < count; k++, q += stride)
        for (int j = 0; j < 2; j++) {
            double v = f.m[3 * j] * (q[0] - f.origin[0]) + f.m[3 * j + 1] * (q[1] - f.origin[1]) +
                       gcoords_GPlaneOffset(f, j);
            out[2 * k + j] = v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<short>(v);
        }
}

void plane_to_dc(const GXformPart &f, const double *q, long stride, long count, short *out)
{
    if (f.origin[0] != 0 || f.origin[1] != 0)
        plane_to_dc<true>(f, q, stride, count, out);
    else
        plane_to_dc<false>(f, q, stride, count, out);
}

// A graded polyline whose points go to device units by the transform
// alone.  The points are converted a block at a time in a tight loop of
// their own, then walked: a segment inside one band is one line between
// two converted points; a segment that crosses boundaries is cut there,
// each cut converted on its own.  The points are `Dims` doubles apart (z 0
// when two) and `axis` is below `Dims`.
template <int Dims>
void graded_direct(Piece &piece, const std::vector<Boundary> &bands, const double *src, long n, int axis)
{
    auto fetch = [src](long i, double out[3]) {
        const double *q = src + static_cast<size_t>(Dims) * static_cast<size_t>(i);
        out[0] = q[0];
        out[1] = q[1];
        out[2] = Dims > 2 ? q[2] : 0.0;
    };
    // The transform in locals: the walk converts every point and cut.
    const GXformPart f = piece.c->current->forward;
    auto to_dc = [&f](const double *q, short out[2]) {
        const double d[3] = {q[0] - f.origin[0], q[1] - f.origin[1], q[2] - f.origin[2]};
        for (int j = 0; j < 2; j++) {
            double v = f.m[3 * j] * d[0] + f.m[3 * j + 1] * d[1] + f.m[3 * j + 2] * d[2] + f.offset[j];
            out[j] = v >= 32767.0 ? 32767 : v <= -32768.0 ? -32768 : static_cast<short>(v);
        }
    };
    // A plane point's z is 0: with a finite z column its terms are a
    // constant, which the block loop takes into the offset.
    const bool plane = Dims == 2 && std::isfinite(f.m[2]) && std::isfinite(f.m[5]);
    auto convert = [&](long first, long count, short *out) {
        const double *q = src + static_cast<size_t>(Dims) * static_cast<size_t>(first);
        if (plane)
            plane_to_dc(f, q, Dims, count, out);
        else
            for (long k = 0; k < count; k++) {
                double p[3];
                fetch(first + k, p);
                to_dc(p, out + 2 * k);
            }
    };
    const size_t count = bands.size();
    size_t from = find_band(bands, src[axis]);
    // The current band's range: a value in [lower, upper) stays in it.
    double lower = 0, upper = 0;
    auto band_range = [&] {
        lower = bands[from].value;
        upper = from + 1 < count ? bands[from + 1].value : HUGE_VAL;
    };
    band_range();
    piece.use(bands[from]);
    constexpr long block = 256;
    short dc[2 * (block + 1)];
    convert(0, 1, dc);
    for (long i = 0; i + 1 < n;) {
        // Points i + 1 .. i + m after point i, which dc begins with.
        const long m = std::min(block, n - 1 - i);
        convert(i + 1, m, dc + 2);
        const double *value = src + static_cast<size_t>(Dims) * static_cast<size_t>(i + 1) + axis;
        for (long k = 0; k < m; k++) {
            // Mostly the points stay in the band of the one before: the
            // run up to the first that leaves it is drawn at once.
            long end = k;
            while (end < m && value[Dims * end] >= lower && value[Dims * end] < upper)
                end++;
            piece.lines(dc + 2 * k, end - k);
            if (end == m)
                break;
            k = end;
            const double v = value[Dims * k];
            short *a_dc = dc + 2 * k, *b_dc = a_dc + 2;
            const size_t to = step_band(bands, from, v);
            if (to == from) {
                piece.line(a_dc, b_dc);
                continue;
            }
            double a[3], b[3];
            fetch(i + k, a);
            fetch(i + k + 1, b);
            short start_dc[2] = {a_dc[0], a_dc[1]};
            double span = b[axis] - a[axis];
            do {
                size_t next = to > from ? from + 1 : from - 1;
                double cut[3] = {0, 0, 0};
                cut_at(a, b, axis, span, bands[to > from ? next : from].value, cut);
                short cut_dc[2];
                to_dc(cut, cut_dc);
                piece.use(bands[from]);
                piece.line(start_dc, cut_dc);
                start_dc[0] = cut_dc[0];
                start_dc[1] = cut_dc[1];
                from = next;
            } while (from != to);
            piece.use(bands[to]);
            piece.line(start_dc, b_dc);
            band_range();
        }
        dc[0] = dc[2 * m];
        dc[1] = dc[2 * m + 1];
        i += m;
    }
}

}  // namespace

// ---- tables, modes and loading -------------------------------------------

long GGetNumColourMaps(GDeviceRecord *device) { return glist_GGetListLen(device->tables[GT_COLOURMAPS]); }
long GGetNumColourMapsCanv(GCanvasRecord *canvas) { return GGetNumColourMaps(canvas->device); }

int gcolval_GColourMapIsPrivate(void *display, unsigned char *use_private)
{
    unsigned char flag = static_cast<unsigned char>(gcolmap_GIsPrivateColourMap());
    unsigned long colourmap = 0;
    gcolmap_GColourCells()->CMInfo(display, &flag, &colourmap);
    gcolmap_GUsePrivateColourMap(flag);
    if (use_private)
        *use_private = flag;
    return flag;
}

long GUseColourMap(GDeviceRecord *device, long index)
{
    if (!device)
        return 0;
    GColourMap *m = map_of(device, index);
    switch (device->modes.protocol) {
    case GP_X:
    case GP_PCL:
        if (!m || gcolmap_GColourCells()->AllocateColours(device, m->colours) != 0)
            return 0;
        break;
    case GP_POSTSCRIPT:
    case GP_EPS:
    case GP_IMAGE:
        if (!m)
            return 0;
        break;
    default:
        return GGetNumColours(device);
    }
    device->modes.colourmap = static_cast<int16_t>(index);
    return glist_GGetListLen(m->colours);
}

int GFreeColours(GDeviceRecord *device)
{
    if (!device || !x_cells(device))
        return 0;
    GColourMap *m = map_of(device, 0);
    return m ? gcolmap_GColourCells()->FreeColours(device, m->colours) : 0;
}

int GForgetColourMap(GCanvasRecord *canvas)
{
    if (canvas->colourmap.mode != 0)
        canvas->colourmap.mode = 0;
    if (canvas->device->modes.protocol == GP_PCL)
        gcolmap_GSetColourMapUsed(canvas->device->modes.colourmap);
    set_in_use(canvas, -1);
    return 0;
}

int gcolval_GSetColourMapModes(GCanvasRecord *canvas, uint64_t mask, const GColourMapModes *s)
{
    GColourMapModes &m = canvas->colourmap;
    if (mask & GCMM_MODE) m.mode = s->mode;
    if (mask & GCMM_RANGE) m.range = s->range;
    if (mask & GCMM_LEVELS) m.levels = s->levels;
    if (mask & GCMM_DATUM) m.datum = s->datum;
    if (mask & GCMM_DATAMIN) m.datamin = s->datamin;
    if (mask & GCMM_DATAMAX) m.datamax = s->datamax;
    if (mask & GCMM_LOWER) m.lower = s->lower;
    if (mask & GCMM_UPPER) m.upper = s->upper;
    if (mask & GCMM_SPARE) m.spare = s->spare;
    if (mask & GCMM_SPECIAL) m.special = s->special;
    if (mask & GCMM_FIXED) m.fixed = s->fixed;
    if (mask & GCMM_FIXEDVALUE) m.fixed_value = s->fixed_value;
    if (mask & GCMM_POLYLINE) m.polyline = s->polyline ? s->polyline : gcolval_GColourPolyLine;
    gthresh_GStampThresholds(canvas);
    return 0;
}

int gcolval_GGetColourMapModes(GCanvasRecord *canvas, GColourMapModes *modes)
{
    *modes = canvas->colourmap;
    return 0;
}

int gcolval_GSetDefaultColourMapModes(GCanvasRecord *canvas)
{
    canvas->colourmap = GColourMapModes{};
    canvas->colourmap.polyline = gcolval_GColourPolyLine;
    gthresh_GStampThresholds(canvas);
    return 0;
}

int gcolval_GCheckForColourMap(GCanvasRecord *canvas, long datum, double maximum, double minimum, double upper,
                               double lower)
{
    GColourMapModes &m = canvas->colourmap;
    m.datamin = minimum;
    m.datamax = maximum;
    m.lower = lower;
    m.upper = upper;
    gthresh_GStampThresholds(canvas);
    if (m.mode != 1 && canvas->line.colour != -1)
        return 0;
    GFreeColours(canvas->device);
    long n = GUseColourMap(canvas->device, 0);
    // A map that did not load, or one of more than 255 colours, leaves
    // colouring by value off.
    if (n >= 1 && n <= 255) {
        m.mode = 1;
        m.levels = static_cast<int16_t>(n);
        m.datum = datum;
    }
    return 0;
}

// ---- colour by value -----------------------------------------------------

int gcolval_GColourByValue(GCanvasRecord *canvas, double value, int fill, int text, int full_style)
{
    const GColourMapModes &m = canvas->colourmap;
    if (m.mode == 0)
        return 0;
    if (m.range != 2) {
        Range r = range_of(canvas, false);
        double lower = m.range == 1 ? r.lower : r.datamin, upper = m.range == 1 ? r.upper : r.datamax;
        long index = spread_index(value, lower, upper, m.levels, m.levels - 1);
        set_in_use(canvas, 0);
        line_colour(canvas, index);
        if (fill)
            fill_colour(canvas, index, true);
        if (text)
            text_colour(canvas, index);
        return 0;
    }
    const GThresholdModes &t = canvas->threshold;
    value = linear_value(canvas, value);
    Range r = range_of(canvas, true);
    int band = band_of(t, value);
    long index;
    if (t.colours[band] == -1) {
        // Every colour of the map lies inside the band; the first band
        // starts at the data's minimum, whatever its threshold holds.
        double lower = band == 0 ? r.datamin : t.values[band];
        double upper = band + 1 < t.count ? t.values[band + 1] : r.upper;
        index = spread_index(value, lower, upper, m.levels, m.levels);
        set_in_use(canvas, 0);
    } else {
        index = t.colours[band];
        set_in_use(canvas, -1);
    }
    int code = t.fills[band];
    if (!full_style) {
        line_colour(canvas, index);
        GFillModes f = canvas->fill;
        f.colour = index;
        f.hatch = code >= 2 ? code - 2 : f.hatch;
        GSetFillModes(canvas, GFM_COLOUR | (code >= 2 ? GFM_HATCH : uint64_t(0)), &f);
    } else {
        GMarkerModes mk = canvas->marker;
        mk.index = t.markers[band];
        GSetMarkerModes(canvas, GMM_INDEX, &mk);
        GLineModes l = canvas->line;
        l.style = t.lines[band];
        l.colour = canvas->grid.line_colour_lock ? l.colour : index;
        l.width = 0;
        GSetLineModes(canvas, GLM_STYLE | GLM_WIDTH | (canvas->grid.line_colour_lock ? uint64_t(0) : GLM_COLOUR), &l);
        GFillModes f = canvas->fill;
        f.style = code >= 2 ? 2 : code;
        f.colour = index;
        f.hatch = code >= 2 ? code - 2 : f.hatch;
        GSetFillModes(canvas, GFM_STYLE | GFM_COLOUR | (code >= 2 ? GFM_HATCH : uint64_t(0)), &f);
    }
    if (text)
        text_colour(canvas, index);
    return 0;
}

int GColourValue(GCanvasRecord *canvas, const GVector *points, int fill, int text, int full_style)
{
    if (canvas->colourmap.mode == 0)
        return 0;
    if (!points || points->type != GV_DOUBLE || points->count < 1)
        return -1;
    return gcolval_GColourByValue(canvas, point_value(canvas, points, 0), fill, text, full_style);
}

int gcolval_GSetColour(GCanvasRecord *canvas, long index, int fill, int text)
{
    line_colour(canvas, index);
    if (fill)
        fill_colour(canvas, index, true);
    if (text)
        text_colour(canvas, index);
    return 0;
}

int GSetSpecialColour(GCanvasRecord *canvas, int line, int fill)
{
    if (canvas->colourmap.mode == 0)
        return 0;
    set_in_use(canvas, -1);
    long special = canvas->colourmap.special;
    if (line) {
        GLineModes m = canvas->line;
        m.colour = special;
        GSetLineModes(canvas, GLM_COLOUR, &m);
    }
    if (fill)
        fill_colour(canvas, special, true);
    return 0;
}

// ---- pixels --------------------------------------------------------------

int gcolval_GGetPixelValues(GDeviceRecord *device, long values[256], GList *colours)
{
    for (int i = 0; i < 256; i++)
        values[i] = 0;
    if (!colours) {
        GColourMap *m = map_of(device, 0);
        colours = m ? m->colours : nullptr;
    }
    long n = std::min<long>(glist_GGetListLen(colours), 256);
    if (!colours || n <= 0)
        return -1;
    // Monochrome PCL draws images through their colours (0xRRGGBB), which
    // its driver dithers: it holds no colour cells.
    const bool rgb = device && device->modes.protocol == GP_PCL && device->modes.clr_planes == 1;
    bool x = !rgb && device && x_cells(device);
    GColour *third = n > 2 ? gcolour_GGetColour(colours, 2) : nullptr;
    bool by_index = !rgb && !x && third && strcmp(third->name, "black") == 0;
    auto byte = [](uint16_t c) { return static_cast<long>(static_cast<unsigned char>(static_cast<int>(c / GCOLOUR_FULL_SCALE * 255))); };
    for (long i = 0; i < n; i++) {
        GColour *c = gcolour_GGetColour(colours, i);
        if (x)
            values[i] = static_cast<long>(c->pixel);
        else if (by_index)
            values[i] = i;
        else
            values[i] = byte(c->red) * 65536 + byte(c->green) * 256 + byte(c->blue);
    }
    return 0;
}

int gcolval_GColourMapInfo(GCanvasRecord *canvas, long *count, long pixels[256], long threshold_pixels[GTH_MAX],
                           long band_pixels[256])
{
    GDeviceRecord *d = canvas->device;
    GColourMap *m = map_of(d, 0);
    *count = m ? glist_GGetListLen(m->colours) : 0;
    gcolval_GGetPixelValues(d, pixels, m ? m->colours : nullptr);
    if (canvas->colourmap.range != 2 || !threshold_pixels || !band_pixels)
        return 0;
    for (int i = 0; i < GTH_MAX; i++)
        threshold_pixels[i] = 0;
    for (int i = 0; i < 256; i++)
        band_pixels[i] = 0;
    long table[256];
    gcolval_GGetPixelValues(d, table, d->tables[GT_COLOURS]);
    const GThresholdModes &t = canvas->threshold;
    long n = 0, map_count = std::min<long>(*count, 256);
    for (int i = 0; i < t.count && n < 256; i++) {
        long colour = t.colours[i];
        if (colour == -1) {
            threshold_pixels[i] = 0;
            if (n + map_count <= 256)
                for (long k = 0; k < map_count; k++)
                    band_pixels[n++] = pixels[k];
        } else {
            long p = colour >= 0 && colour < 256 ? table[colour] : 0;
            threshold_pixels[i] = p;
            band_pixels[n++] = p;
        }
    }
    return 0;
}

int gcolval_GRemoveColourMapColours(GDeviceRecord *device, long index)
{
    GColourMap *m = map_of(device, index);
    if (!m)
        return -1;
    GList *l = m->colours;
    while (glist_GGetListLen(l) > 0) {
        long last = glist_GGetListLen(l) - 1;
        void *item = glist_GGetListItem(l, last);
        bool owned = l->last && l->last->owned;
        glist_GDeleteFromList(l, last);
        if (owned) {
            if (l->free_item)
                l->free_item(item);
            else
                vx_free(item);
        }
    }
    return 0;
}

// ---- graded lines --------------------------------------------------------

int gcolval_GColourPolyLine(GCanvasRecord *canvas, GVector *points)
{
    const GColourMapModes &m = canvas->colourmap;
    if (m.mode == 0)
        return 0;
    if (!points || points->type != GV_DOUBLE)
        return -1;
    bool thresholds = m.range == 2;
    std::vector<Boundary> bands = boundaries(canvas);
    int selector = canvas->threshold.selector;
    int axis = selector == 4 ? 2 : 1;
    // The caller's points are read in place when they are interleaved
    // doubles holding the value's coordinate and no operation takes them
    // into threshold space.
    bool in_place = !(thresholds && (canvas->threshold.from_linear || canvas->threshold.to_linear)) &&
                    !points->separate && (points->dims == 3 || (points->dims == 2 && axis < 2));
    bool copy = selector == 5 || !in_place;
    std::vector<double> p = copy ? working_points(canvas, points, thresholds) : std::vector<double>();
    long n = static_cast<long>(points->count);
    Piece piece{canvas, thresholds};
    if (n < 2)
        return 0;
    if (selector == 5) {
        const Boundary &band = bands[find_band(bands, m.fixed_value)];
        for (long i = 0; i + 1 < n; i++)
            piece.draw(&p[static_cast<size_t>(3 * i)], &p[static_cast<size_t>(3 * i + 3)], band);
        return 0;
    }
    if (!(thresholds && canvas->threshold.from_linear)) {
        const double *src = static_cast<const double *>(points->data[0]);
        if (!in_place)
            graded_direct<3>(piece, bands, p.data(), n, axis);
        else if (points->dims == 2)
            graded_direct<2>(piece, bands, src, n, axis);
        else
            graded_direct<3>(piece, bands, src, n, axis);
        return 0;
    }
    size_t from = find_band(bands, p[static_cast<size_t>(axis)]);
    for (long i = 0; i + 1 < n; i++) {
        const double *a = &p[static_cast<size_t>(3 * i)], *b = a + 3;
        size_t to = step_band(bands, from, b[axis]);
        double start[3] = {a[0], a[1], a[2]};
        double span = b[axis] - a[axis];
        while (from != to) {
            size_t next = to > from ? from + 1 : from - 1;
            double cut[3] = {0, 0, 0};
            cut_at(a, b, axis, span, bands[to > from ? next : from].value, cut);
            piece.draw(start, cut, bands[from]);
            std::copy(cut, cut + 3, start);
            from = next;
        }
        piece.draw(start, b, bands[to]);
    }
    return 0;
}

int gcolval_GColourPolarLine(GCanvasRecord *canvas, GVector *points)
{
    const GColourMapModes &m = canvas->colourmap;
    if (m.mode == 0)
        return 0;
    if (!points || points->type != GV_DOUBLE)
        return -1;
    std::vector<Boundary> bands = boundaries(canvas);
    std::vector<double> p = working_points(canvas, points, false);
    Piece piece{canvas, false};
    for (long i = 0; i + 1 < points->count; i++) {
        const double *a = &p[static_cast<size_t>(3 * i)], *b = a + 3;
        double dx = b[0] - a[0], dy = b[1] - a[1];
        // Where the segment meets each boundary circle: |a + t d| = r.
        double qa = dx * dx + dy * dy, qb = a[0] * dx + a[1] * dy, qc0 = a[0] * a[0] + a[1] * a[1];
        std::vector<double> cuts = {0.0, 1.0};
        if (qa > 0)
            for (const Boundary &band : bands) {
                double r = band.value;
                if (r < 0)
                    continue;
                double disc = qb * qb - qa * (qc0 - r * r);
                if (disc < 0)
                    continue;
                double root = std::sqrt(disc);
                for (double t : {(-qb - root) / qa, (-qb + root) / qa})
                    if (t > 0 && t < 1)
                        cuts.push_back(t);
            }
        std::sort(cuts.begin(), cuts.end());
        cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
        for (size_t k = 0; k + 1 < cuts.size(); k++) {
            double t0 = cuts[k], t1 = cuts[k + 1], tm = (t0 + t1) / 2;
            double s[3], e[3];
            for (int c = 0; c < 3; c++) {
                s[c] = a[c] + t0 * (b[c] - a[c]);
                e[c] = a[c] + t1 * (b[c] - a[c]);
            }
            double radius = std::hypot(a[0] + tm * dx, a[1] + tm * dy);
            piece.draw(s, e, bands[find_band(bands, radius)]);
        }
    }
    return 0;
}
