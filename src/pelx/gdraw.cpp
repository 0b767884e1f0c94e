// Drawing primitives and fill modes.

#include "gdriver.h"
#include "pelx.h"
#include "vxutil.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <vector>

int GSetFillModes(GCanvasRecord *canvas, uint64_t mask, const GFillModes *modes)
{
    // style and the five int64_t fields after it are walked as one array of six. Bit i of mask
    // copies field i, so a mask of 3 copies style and the field after it. The driver is told the
    // same mask, and its result is returned.
    int64_t *d = &canvas->fill.style;
    const int64_t *s = &modes->style;
    for (int i = 0; i < 6; i++)
        if (mask & (uint64_t(1) << i))
            d[i] = s[i];
    return gep_GCanvasEntryPoints(canvas)->SetFillModes(canvas, mask);
}

int gfill_GSetDefaultFillModes(GCanvasRecord *canvas)
{
    // All six fields are set at once; the driver's result is not checked and 0 is always returned.
    canvas->fill = GFillModes{0, 0, 0, 0, 1, GFN_COPY};
    gep_GCanvasEntryPoints(canvas)->SetFillModes(canvas, GMASK_ALL);
    return 0;
}

int GGetFillModes(GCanvasRecord *canvas, GFillModes *modes)
{
    *modes = canvas->fill;
    return 0;
}

// ---- primitives ----------------------------------------------------------

namespace {

// Points to device coordinates through a transform: 16-bit, 2-D.  The
// caller frees the output's data.
int to_dc(const GVector *in, GVector *out, const GXform *xf)
{
    *out = GVector{};
    // A null input gives -1 with out already cleared, so DcPoints can free it either way.
    if (!in)
        return -1;
    return gcoords_GTransformVector(out, in, xf, 0, GV_SHORT, 2);
}

// Frees the converted points' data when it leaves scope, on every return path of the callers.
struct DcPoints {
    GVector v{};
    ~DcPoints() { gvector_GFreeVectorData(&v); }
};

// The driver's int result is narrowed to the short these functions return.
short result(int r) { return static_cast<short>(r); }

// Volume clipping needs both clip mode 3 and the 3-D flag.
bool clips_to_volume(const GCanvasRecord *c) { return c->modes.clip == 3 && c->modes.flag3d == 1; }

// Corner and size of a rectangle of two device points, smaller corner
// first; with `saturate`, an overflowed second y is pulled in to +-20000.
void normalise(const GVector &a, const GVector &b, short corner[2], short size[2], bool saturate)
{
    // Only each vector's first point is used.
    const short *p = static_cast<const short *>(a.data[0]);
    const short *q = static_cast<const short *>(b.data[0]);
    long x1 = p[0], y1 = p[1], x2 = q[0], y2 = q[1];
    // Only the second y is saturated, and only when it sits exactly at a 16-bit limit, where the
    // converter's saturation leaves an overflowed value.
    if (saturate) {
        if (y2 == 32767)
            y2 = 20000;
        else if (y2 == -32768)
            y2 = -20000;
    }
    if (x2 < x1)
        std::swap(x1, x2);
    if (y2 < y1)
        std::swap(y1, y2);
    corner[0] = static_cast<short>(x1);
    corner[1] = static_cast<short>(y1);
    // Sizes over 32767 are capped: x from -32768 to 32767 spans 65535, stored as 32767. For points
    // (10, 50) and (4, 32767) with saturate, the corner is (4, 50) and the size (6, 19950).
    size[0] = static_cast<short>(std::min(x2 - x1, 32767L));
    size[1] = static_cast<short>(std::min(y2 - y1, 32767L));
}

short rectangle_op(GCanvasRecord *c, const GVector *first, const GVector *second, bool saturate, int slot)
{
    DcPoints a, b;
    if (to_dc(first, &a.v, c->current) != 0 || to_dc(second, &b.v, c->current) != 0)
        return -1;
    // An empty conversion draws nothing and fails.
    if (a.v.count < 1 || b.v.count < 1)
        return -1;
    short corner[2], size[2];
    normalise(a.v, b.v, corner, size, saturate);
    // The vectors point at the local arrays, which last through the driver call.
    GVector cv{GV_SHORT, 0, 2, 1, {corner, nullptr, nullptr}}, sv{GV_SHORT, 0, 2, 1, {size, nullptr, nullptr}};
    const GEntryPoints *ep = gep_GCanvasEntryPoints(c);
    return result(slot == GEP_DRAW_RECTANGLE ? ep->DrawRectangle(c, &cv, &sv) : ep->ClearArea(c, &cv, &sv));
}

// Expands the canvas's current marker at each point into stroke segments.
short expand_markers(GCanvasRecord *c, const GVector *points)
{
    GDeviceRecord *dev = c->device;
    // Uses the device's marker table when it has one, otherwise the default table.
    GMarker *m = gmarker_GGetMarker(dev->tables[GT_MARKERS] ? dev->tables[GT_MARKERS] : gmarker_GGetDefaultMarkerTable(),
                                    c->marker.index);
    // No marker, or one without vertices, is success with nothing drawn.
    if (!m || m->count < 1 || !m->data[0])
        return 0;
    DcPoints p;
    if (to_dc(points, &p.v, c->current) != 0)
        return -1;
    long nv = m->count, np = p.v.count;
    if (np < 1)
        return 0;
    // Checked once; every y offset is negated for a device whose y runs the other way.
    bool invert = gep_GDeviceEntryPoints(dev)->InvertYDim(dev) == 1;
    const int16_t *mv = static_cast<const int16_t *>(m->data[0]);
    std::vector<long> off(static_cast<size_t>(2 * nv));
    for (long v = 0; v < nv; v++)
        for (int axis = 0; axis < 2; axis++) {
            double coord = mv[2 * v + axis];
            // The vertex's size, scaled by ten times the marker scale and truncated, is measured
            // in device units by GTransformLength with unit 4, and its -1 on failure becomes 0.
            // The sign is put back afterwards: scale 1 and coordinate -3 give a length of 30 and,
            // if that measures 12 units, an offset of -12.
            double len = std::trunc(c->marker.scale * 10 * std::fabs(coord));
            double dc = GTransformLength(c, 4, axis, len);
            long o = static_cast<long>(std::trunc(dc < 0 ? 0 : dc));
            if (coord < 0)
                o = -o;
            if (axis == 1 && invert)
                o = -o;
            off[static_cast<size_t>(2 * v + axis)] = o;
        }
    // Every point gets all nv vertices, point after point, nv times np in all.
    long n = nv * np;
    short *out = static_cast<short *>(vx_malloc(2 * n * static_cast<long>(sizeof(short)), 0));
    if (!out) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return -1;
    }
    const short *pp = static_cast<const short *>(p.v.data[0]);
    for (long i = 0; i < np; i++)
        for (long v = 0; v < nv; v++)
            for (int axis = 0; axis < 2; axis++) {
                long s = pp[2 * i + axis] + off[static_cast<size_t>(2 * v + axis)];
                // Clamped to +-32000: a point at 31990 with an offset of 20 gives 32000.
                out[2 * (i * nv + v) + axis] = static_cast<short>(std::clamp(s, -32000L, 32000L));
            }
    GVector lines{GV_SHORT, 0, 2, n, {out, nullptr, nullptr}};
    short r = result(gep_GCanvasEntryPoints(c)->DrawLines(c, &lines));
    // Freed after the driver call, whatever it returned.
    vx_free(out);
    return r;
}

}  // namespace

short gdraw_GDrawLineSupp(GCanvasRecord *canvas, const GVector *first, const GVector *second)
{
    // Both points go through the current transform; either failing returns -1 before the driver is
    // called.
    DcPoints a, b;
    if (to_dc(first, &a.v, canvas->current) != 0 || to_dc(second, &b.v, canvas->current) != 0)
        return -1;
    return result(gep_GCanvasEntryPoints(canvas)->DrawLine(canvas, &a.v, &b.v));
}

namespace {

// Colour map mode 1 is colouring by value.
bool by_value(const GCanvasRecord *c) { return c->colourmap.mode == 1; }

GRegion *clip_region(const GCanvasRecord *c)
{
    // Clip mode 4 carries a region pointer in the extra field; zero or less means no region.
    return c->modes.clip == 4 && c->modes.extra > 0 ? reinterpret_cast<GRegion *>(c->modes.extra) : nullptr;
}

// A polyline after clipping: graded, or in one colour.
short draw_polyline(GCanvasRecord *c, GVector *points)
{
    if (by_value(c)) {
        // An unfixed colour map draws the untransformed points itself through its polyline
        // callback, and the driver is not called.
        if (!c->colourmap.fixed)
            return result(c->colourmap.polyline(c, points));
        // A fixed value sets one colour, and the line then draws as usual.
        gcolval_GColourByValue(c, c->colourmap.fixed_value, 0, 0, 0);
    }
    DcPoints p;
    if (to_dc(points, &p.v, c->current) != 0)
        return -1;
    return result(gep_GCanvasEntryPoints(c)->DrawPolyLine(c, &p.v));
}

double mean_y(const GVector *points)
{
    // The last point is left out of the mean, so y values 1, 3 and 5 give 2. A single point gives
    // its own y, and no points give 0.
    long n = points->count - 1;
    if (n < 1)
        return points->count == 1 ? gvector_GGetValue(points, 0, 1) : 0.0;
    double sum = 0;
    for (long i = 0; i < n; i++)
        sum += gvector_GGetValue(points, i, 1);
    return sum / static_cast<double>(n);
}

}  // namespace

void gdraw_GDrawLine(GCanvasRecord *canvas, const GVector *first, const GVector *second)
{
    // Clipped on copies: the caller's points stay as they were.
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    // Three-coordinate doubles, with missing coordinates left 0, the form the volume clipper
    // takes.
    GVector va{GV_DOUBLE, 0, 3, 1, {a, nullptr, nullptr}}, vb{GV_DOUBLE, 0, 3, 1, {b, nullptr, nullptr}};
    const GVector *p = first, *q = second;
    if (clips_to_volume(canvas)) {
        for (int c = 0; c < 3 && c < first->dims; c++)
            a[c] = gvector_GGetValue(first, 0, c);
        for (int c = 0; c < 3 && c < second->dims; c++)
            b[c] = gvector_GGetValue(second, 0, c);
        // A non-double or empty input, or a line clipped away entirely, draws nothing.
        if (first->type != GV_DOUBLE || second->type != GV_DOUBLE || first->count < 1 || second->count < 1 ||
            gclip_GClipOneLineToVolume(canvas, &va, &vb) == -1)
            return;
        p = &va;
        q = &vb;
    }
    // Colouring by value needs a point at each end.
    if (by_value(canvas) && p->count >= 1 && q->count >= 1) {
        if (!canvas->colourmap.fixed) {
            // Graded along its length by the colour-polyline operation.
            double two[6] = {0, 0, 0, 0, 0, 0};
            for (int c = 0; c < 3; c++) {
                two[c] = c < p->dims ? gvector_GGetValue(p, 0, c) : 0.0;
                two[3 + c] = c < q->dims ? gvector_GGetValue(q, 0, c) : 0.0;
            }
            GVector line{GV_DOUBLE, 0, 3, 2, {two, nullptr, nullptr}};
            canvas->colourmap.polyline(canvas, &line);
            return;
        }
        // A fixed colour map sets the line's colour from the first point before it is drawn.
        GColourValue(canvas, p, 0, 0, 0);
    }
    gdraw_GDrawLineSupp(canvas, p, q);
}

short gdraw_GDrawLines(GCanvasRecord *canvas, const GVector *points)
{
    DcPoints p;
    if (to_dc(points, &p.v, canvas->current) != 0)
        return -1;
    return result(gep_GCanvasEntryPoints(canvas)->DrawLines(canvas, &p.v));
}

short gdraw_GDrawPolyLine(GCanvasRecord *canvas, GVector *points)
{
    if (clips_to_volume(canvas)) {
        double *clipped = nullptr;
        long n = 0;
        // -1 means nothing remains to draw, and 1 that a clipped copy was made; any other result
        // draws the caller's points unchanged below.
        int r = gclip_GClipLineToVolume(canvas, points, &clipped, &n);
        if (r == -1)
            return 0;
        if (r == 1) {
            // The clipped copy is drawn; the caller's vector keeps its data.
            GVector cv{GV_DOUBLE, 0, 3, n, {clipped, nullptr, nullptr}};
            short s = draw_polyline(canvas, &cv);
            vx_free(clipped);
            return s;
        }
    } else if (clip_region(canvas)) {
        double *kept = nullptr;
        long n = 0, *pieces = nullptr;
        // Returns the count of pieces kept, with their points packed three doubles each in kept
        // and each piece's point count in pieces; a negative count is failure.
        long count = GClipLine(canvas, points, &kept, &n, &pieces);
        if (count < 0)
            return -1;
        short s = 0;
        double *at = kept;
        // Each piece starts where the previous one's points end. The result is the last piece's,
        // or 0 when none were kept.
        for (long k = 0; k < count; k++) {
            GVector piece{GV_DOUBLE, 0, 3, pieces[k], {at, nullptr, nullptr}};
            s = draw_polyline(canvas, &piece);
            at += 3 * pieces[k];
        }
        vx_free(kept);
        vx_free(pieces);
        return s;
    }
    return draw_polyline(canvas, points);
}

short gdraw_GDrawFilledPolygon(GCanvasRecord *canvas, GVector *points, const long *colour_index)
{
    DcPoints p;
    std::vector<double> copy;
    GVector cv = *points;
    if (clips_to_volume(canvas)) {
        // Clipped in a copy with room for what the cut adds.
        long room = std::max<long>(2 * points->count + 6, 100);
        copy.assign(static_cast<size_t>(3 * room), 0.0);
        for (long i = 0; i < points->count; i++)
            for (int c = 0; c < 3 && c < points->dims; c++)
                copy[static_cast<size_t>(3 * i + c)] = gvector_GGetValue(points, i, c);
        cv = GVector{GV_DOUBLE, 0, 3, points->count, {copy.data(), nullptr, nullptr}};
        // A non-double input, or a polygon clipped away, draws nothing and returns 0.
        if (points->type != GV_DOUBLE || gclip_GClipToVolume(canvas, &cv) == -1)
            return 0;
    }
    if (to_dc(&cv, &p.v, canvas->current) != 0)
        return -1;
    const GEntryPoints *ep = gep_GCanvasEntryPoints(canvas);
    // Colouring by value needs doubles. Style 1 is set through GSetFillModes with only the style
    // bit, and it stays set after the draw.
    if (by_value(canvas) && points->type == GV_DOUBLE) {
        GFillModes solid = canvas->fill;
        solid.style = 1;
        GSetFillModes(canvas, GFM_STYLE, &solid);
        if (colour_index)
            gcolval_GSetColour(canvas, *colour_index, 1, 0);
        else
            gcolval_GColourByValue(canvas, mean_y(&cv), 1, 0, 0);
        return result(ep->DrawFilledPolygon(canvas, &p.v, 0));
    }
    // A filled style, or colouring by value of non-double points, draws with the fill modes as
    // they are.
    if (canvas->fill.style != 0 || by_value(canvas))
        return result(ep->DrawFilledPolygon(canvas, &p.v, 0));
    // A polygon without fill is filled in the canvas's background colour,
    // hiding what lies behind it; the fill modes are put back afterwards.
    GFillModes saved = canvas->fill, bg = canvas->fill;
    long colour = 0;
    // The canvas's colour, read into colour, becomes the fill colour below.
    GGetCanvasColour(canvas, &colour, 0);
    bg.style = 1;
    bg.colour = colour;
    GSetFillModes(canvas, GFM_STYLE | GFM_COLOUR, &bg);
    short r = result(ep->DrawFilledPolygon(canvas, &p.v, 0));
    // Style and colour both go back to their saved values, whether or not the draw succeeded.
    GSetFillModes(canvas, GFM_STYLE | GFM_COLOUR, &saved);
    return r;
}

short gdraw_GDraw2DFilledPolygon(GCanvasRecord *canvas, const GVector *points, int colour_by_value, const double *value)
{
    if (!points || points->count < 1)
        return 0;
    // The colour comes from value when given, else from the mean y; the last argument is set when
    // the colour map's range mode is 2.
    if (colour_by_value && by_value(canvas) && points->type == GV_DOUBLE) {
        gcolval_GColourByValue(canvas, value ? *value : mean_y(points), 1, 0, canvas->colourmap.range == 2);
    } else {
        // Outline only: no fill style and colour.
        GFillModes none = canvas->fill;
        none.style = 0;
        none.colour = 0;
        GSetFillModes(canvas, GFM_STYLE | GFM_COLOUR, &none);
    }
    // Projected onto x and z (x and y for 2-D points).
    long n = points->count;
    // The second projected coordinate is z for 3-D points and y for 2-D.
    int zc = points->dims >= 3 ? 2 : 1;
    // Up to five points fit on the stack. More take a heap buffer, with xs in its first n doubles
    // and zs in the next n.
    double stack[2][5];
    double *xs = stack[0], *zs = stack[1];
    std::vector<double> heap;
    if (n > 5) {
        heap.resize(static_cast<size_t>(2 * n));
        xs = heap.data();
        zs = heap.data() + n;
    }
    for (long i = 0; i < n; i++) {
        xs[i] = gvector_GGetValue(points, i, 0);
        zs[i] = gvector_GGetValue(points, i, zc);
    }
    // Separate arrays, so the converter's stride-1 path reads them.
    GVector proj{GV_DOUBLE, 1, 2, n, {xs, zs, nullptr}};
    DcPoints p;
    if (to_dc(&proj, &p.v, canvas->current) != 0)
        return -1;
    GLineModes close = canvas->line;
    close.flag = 1;
    // The close flag is set for this one driver call so the outline is closed. It is then cleared,
    // not put back to what it was.
    GSetLineModes(canvas, GLM_CLOSE, &close);
    short r = result(gep_GCanvasEntryPoints(canvas)->DrawPolyLine(canvas, &p.v));
    close.flag = 0;
    GSetLineModes(canvas, GLM_CLOSE, &close);
    return r;
}

short gdraw_GDrawRectangle(GCanvasRecord *canvas, const GVector *first, const GVector *second)
{
    // The plain path is taken unless the canvas colours by value with double points and has a
    // second point to colour from.
    if (!by_value(canvas) || first->type != GV_DOUBLE || second->type != GV_DOUBLE || second->count < 1)
        return rectangle_op(canvas, first, second, true, GEP_DRAW_RECTANGLE);
    const GColourMapModes &m = canvas->colourmap;
    GFillModes saved = canvas->fill;
    // The colour comes from the fixed value or the second point's y.
    gcolval_GColourByValue(canvas, m.fixed ? m.fixed_value : gvector_GGetValue(second, 0, 1), 1, 0, 0);
    short r = rectangle_op(canvas, first, second, true, GEP_DRAW_RECTANGLE);
    // Only the fill style is put back from the saved modes.
    GSetFillModes(canvas, GFM_STYLE, &saved);
    return r;
}

short GClearArea(GCanvasRecord *canvas, const GVector *first, const GVector *second)
{
    // Unlike a drawn rectangle, the second y is not pulled in from a 16-bit limit.
    return rectangle_op(canvas, first, second, false, GEP_CLEAR_AREA);
}

short gdraw_GDrawArc(GCanvasRecord *canvas, const GVector *first, const GVector *second, long a, long b)
{
    DcPoints p, q;
    if (to_dc(first, &p.v, canvas->current) != 0 || to_dc(second, &q.v, canvas->current) != 0)
        return -1;
    // a and b reach the driver unchanged.
    return result(gep_GCanvasEntryPoints(canvas)->DrawArc(canvas, &p.v, &q.v, a, b));
}

short gdraw_GDrawMarkers(GCanvasRecord *canvas, const GVector *points)
{
    if (!by_value(canvas))
        return expand_markers(canvas, points);
    GFillModes saved = canvas->fill;
    // Coloured from the points, with the last argument 1; only the fill style is put back
    // afterwards.
    GColourValue(canvas, points, 0, 0, 1);
    short r = expand_markers(canvas, points);
    GSetFillModes(canvas, GFM_STYLE, &saved);
    return r;
}

namespace {

// One horizontal (or vertical) band of device units, straight to the driver.
void band_line(GCanvasRecord *c, long x1, long y1, long x2, long y2)
{
    // The ends come from 16-bit device points and steps between them, so they fit a short.
    short a[2] = {static_cast<short>(x1), static_cast<short>(y1)}, b[2] = {static_cast<short>(x2), static_cast<short>(y2)};
    GVector va{GV_SHORT, 0, 2, 1, {a, nullptr, nullptr}}, vb{GV_SHORT, 0, 2, 1, {b, nullptr, nullptr}};
    gep_GCanvasEntryPoints(c)->DrawLine(c, &va, &vb);
}

bool device_corners(GCanvasRecord *c, const GVector *first, const GVector *second, long out[4])
{
    // Only each vector's first point is used; out holds x1, y1, x2, y2.
    DcPoints a, b;
    if (to_dc(first, &a.v, c->current) != 0 || to_dc(second, &b.v, c->current) != 0 || a.v.count < 1 ||
        b.v.count < 1)
        return false;
    const short *p = static_cast<const short *>(a.v.data[0]), *q = static_cast<const short *>(b.v.data[0]);
    out[0] = p[0];
    out[1] = p[1];
    out[2] = q[0];
    out[3] = q[1];
    return true;
}

// The colour index of `value` among `levels` colours spread over 0 ..
// upper, the first colour from 0 and the last at upper (colouring by
// value's spread over the data range).
long spread_index(double value, double upper, long levels)
{
    // Fewer than two levels, a zero upper or a NaN value gives the first colour.
    if (levels < 2 || !(upper != 0) || std::isnan(value))
        return 0;
    value = std::clamp(value, std::min(0.0, upper), std::max(0.0, upper));
    const double step = upper / static_cast<double>(levels - 1);
    // With upper 10 and 3 levels the step is 5: 0 to 4.9 give 0, 5 to 9.9 give 1, and 10 gives 2.
    return std::clamp(static_cast<long>(std::floor(value / step)), 0L, levels - 1);
}

// Whether the canvas draws a band line as a thin, solid, copying line of
// its colour with nothing clipping it: then the bands of a rectangle are
// exactly the rectangle's pixels, one colour a band.
bool plain_bands(const GCanvasRecord *c)
{
    const GLineModes &l = c->line;
    // A locked line colour, a function other than copy, or any clipping rules the image out.
    if (c->grid.line_colour_lock || l.function != GFN_COPY || c->modes.clip != 0)
        return false;
    long width = l.width;
    // Style -1 keeps the line modes' own width. A table style with dashes is not plain, and its
    // nonzero width replaces the modes' width.
    if (l.style != -1) {
        const GLineStyle *ls = glines_GGetLine(c->device->tables[GT_LINES], l.style);
        if (ls && ls->dashes.count > 0 && ls->dashes.data[0])
            return false;
        if (ls && ls->width != 0)
            width = ls->width;
    }
    // Only width 0 counts as thin.
    return width == 0;
}

// The bands of a coloured rectangle as one image of device pixels, for an
// X device: the pixels each band line would set, with each band's pixel
// from the colour map just loaded.  Only where that is certain: a plain
// band line (above), a rectangle of some extent across the bands lying
// inside the device, and every colour of the map given a pixel.  The
// canvas's line colour ends as the band loop leaves it (the last band's).
// False when the bands are to be drawn as lines.
bool bands_as_image(GCanvasRecord *c, const long d[4], int direction, long count)
{
    GDeviceRecord *dev = c->device;
    const GDeviceModes &dm = dev->modes;
    // Only X devices of depth 2 to 32 take the image.
    if (dm.protocol != GP_X || !plain_bands(c) || dm.bitdepth < 2 || dm.bitdepth > 32)
        return false;
    // The band lines cover from the first corner up to, not including, the
    // second along the bands, and both corners across them.
    const long along0 = direction ? d[1] : d[0], along1 = direction ? d[3] : d[2];
    const long across0 = direction ? std::min(d[0], d[2]) : std::min(d[1], d[3]);
    const long across1 = direction ? std::max(d[0], d[2]) : std::max(d[1], d[3]);
    const long step = along1 >= along0 ? 1 : -1;
    // first is the lowest along-coordinate drawn. For direction 0 with corners (14, 5) and (10,
    // 20), count is 4 and step -1: lines run at x 14 down to 11, first is 11, and the image spans
    // x 11 to 14 and y 5 to 20.
    const long first = step > 0 ? along0 : along0 - (count - 1);
    // A zero extent across the bands is drawn as lines.
    if (across1 == across0)
        return false;
    const long x0 = direction ? across0 : first, x1 = direction ? across1 : first + count - 1;
    const long y0 = direction ? first : across0, y1 = direction ? first + count - 1 : across1;
    // The image must lie wholly inside the device.
    if (x0 < 0 || y0 < 0 || x1 >= dm.dcxdim || y1 >= dm.dcydim)
        return false;
    long n = 0, pixels[256];
    // At most 256 pixels are taken, and the colour map's levels may not exceed the number the map
    // reports.
    gcolval_GColourMapInfo(c, &n, pixels, nullptr, nullptr);
    n = std::min(n, 256L);
    if (n < 1 || c->colourmap.levels > n)
        return false;
    for (long k = 0; k < n; k++)
        if (pixels[k] < 0)
            return false;
    // Each band's pixel: the colour the band loop would give its line, the
    // map's levels spread over the values 0 .. count.  The first and last
    // bands are coloured by value as the loop colours them (which leaves
    // the line colour where the loop leaves it): a spread that differs
    // from theirs draws lines.
    const long levels = c->colourmap.levels;
    std::vector<long> band(static_cast<size_t>(count));
    // Band i takes the pixel of the colour its value i maps to over the range 0 to count, as
    // gdraw_GDrawColouredRectangle sets that range.
    for (long i = 0; i < count; i++) {
        const long colour = spread_index(static_cast<double>(i), static_cast<double>(count), levels);
        if (colour < 0 || colour >= n)
            return false;
        band[static_cast<size_t>(i)] = pixels[colour];
    }
    // The check runs the real colour-by-value for the first and last bands; with one band, both
    // are band 0.
    for (long i : {0L, count - 1}) {
        gcolval_GColourByValue(c, static_cast<double>(i), 0, 0, 0);
        if (c->line.colour != spread_index(static_cast<double>(i), static_cast<double>(count), levels))
            return false;
    }
    // The record is zeroed before its fields are set, so its data pointer is null if the pixel
    // allocation fails.
    GRasterImage *im = static_cast<GRasterImage *>(vx_malloc(sizeof(GRasterImage), 0));
    if (!im)
        return false;
    *im = GRasterImage{};
    const long w = x1 - x0 + 1, h = y1 - y0 + 1;
    im->x = static_cast<int16_t>(x0);
    im->y = static_cast<int16_t>(y1 + 1);  // the lower-left corner: below the last row
    im->width = static_cast<int16_t>(w);
    im->height = static_cast<int16_t>(h);
    im->spare = -1;
    im->depth = static_cast<int16_t>(dm.bitdepth);
    im->bits = dm.bitdepth > 16 ? 32 : dm.bitdepth > 8 ? 16 : 8;  // the storage X keeps the depth in
    im->invert_y = 0;  // rows from the top, as the device counts them
    im->data = vx_malloc(w * h * (im->bits / 8), 0);
    if (!im->data) {
        GDestroyImage(im);
        return false;
    }
    // The first row, then the others: copies of it (bands along x) or
    // rows of their band's pixel (bands along y).
    auto band_of = [&](long along) { return band[static_cast<size_t>(step > 0 ? along - along0 : along0 - along)]; };
    for (long x = 0; x < w; x++)
        gimage_GStore(im, x, direction ? band_of(y0) : band_of(x0 + x));
    const size_t row = static_cast<size_t>(w) * static_cast<size_t>(im->bits / 8);
    unsigned char *data = static_cast<unsigned char *>(im->data);
    // Direction 0 repeats the first row byte for byte; direction 1 fills each row with its own
    // band's pixel.
    for (long y = 1; y < h; y++) {
        if (!direction) {
            memcpy(data + static_cast<size_t>(y) * row, data, row);
            continue;
        }
        for (long x = 0; x < w; x++)
            gimage_GStore(im, y * w + x, band_of(y0 + y));
    }
    const int r = GDrawImage(c, im);
    GDestroyImage(im);
    // The image is destroyed either way; only a zero result from GDrawImage counts as drawn.
    return r == 0;
}

}  // namespace

short gdraw_GDrawColouredRectangle(GCanvasRecord *canvas, const GVector *first, const GVector *second, int direction)
{
    long d[4];
    if (!device_corners(canvas, first, second, d))
        return -1;
    // The band count is the corners' distance along the bands; equal coordinates draw nothing and
    // leave the colours untouched.
    long count = direction ? std::labs(d[3] - d[1]) : std::labs(d[2] - d[0]);
    if (count == 0)
        return 0;
    GDeviceRecord *dev = canvas->device;
    GColourMapModes saved = canvas->colourmap, m = canvas->colourmap;
    // The device's colours are freed and colour map 0 is loaded. Its colour count, limited to a
    // short, becomes the levels.
    GFreeColours(dev);
    long n = GUseColourMap(dev, 0);
    m.mode = 1;
    m.levels = static_cast<int16_t>(std::clamp(n, 0L, 32767L));
    m.range = 0;
    m.datamin = 0;
    // The data range is 0 to count, so band i's value is i.
    m.datamax = static_cast<double>(count);
    gcolval_GSetColourMapModes(canvas, GCMM_MODE | GCMM_LEVELS | GCMM_RANGE | GCMM_DATAMIN | GCMM_DATAMAX, &m);
    // Bands step from the first corner toward the second.
    long step = direction ? (d[3] >= d[1] ? 1 : -1) : (d[2] >= d[0] ? 1 : -1);
    // The image is tried first. When it declines, one line is drawn per band, each coloured by its
    // index.
    if (!bands_as_image(canvas, d, direction, count))
        for (long i = 0; i < count; i++) {
            gcolval_GColourByValue(canvas, static_cast<double>(i), 0, 0, 0);
            if (direction)
                band_line(canvas, d[0], d[1] + i * step, d[2], d[1] + i * step);
            else
                band_line(canvas, d[0] + i * step, d[1], d[0] + i * step, d[3]);
        }
    GForgetColourMap(canvas);
    // The caller's colour map modes come back after the map is forgotten, and 0 is returned
    // however the bands were drawn.
    gcolval_GSetColourMapModes(canvas, GCMM_MODE | GCMM_LEVELS | GCMM_RANGE | GCMM_DATAMIN | GCMM_DATAMAX, &saved);
    return 0;
}

short gdraw_GDrawColouredBar(GCanvasRecord *canvas, const GVector *first, const GVector *second)
{
    long d[4];
    if (!device_corners(canvas, first, second, d))
        return -1;
    // Bars always band along y.
    long count = std::labs(d[3] - d[1]);
    if (count == 0)
        return 0;
    // The lock is cleared and the fill style set hollow; neither is restored.
    canvas->grid.line_colour_lock = 0;
    GFillModes hollow = canvas->fill;
    hollow.style = 0;
    GSetFillModes(canvas, GFM_STYLE, &hollow);
    GDeviceRecord *dev = canvas->device;
    GFreeColours(dev);
    long n = GUseColourMap(dev, 0);
    GColourMapModes m = canvas->colourmap;
    m.mode = 1;
    m.levels = static_cast<int16_t>(std::clamp(n, 0L, 32767L));
    gcolval_GSetColourMapModes(canvas, GCMM_MODE | GCMM_LEVELS, &m);
    // Values run evenly from the colour map's lower to its upper bound: lower 0, upper 10 and 6
    // bands give 0, 2, 4, 6, 8 and 10. A single band takes lower alone.
    double value = m.lower, inc = count > 1 ? (m.upper - m.lower) / static_cast<double>(count - 1) : 0.0;
    long step = d[3] >= d[1] ? 1 : -1;
    for (long i = 0; i < count; i++, value += inc) {
        gcolval_GColourByValue(canvas, value, 0, 0, 0);
        band_line(canvas, d[0], d[1] + i * step, d[2], d[1] + i * step);
    }
    // Only the map is forgotten; the mode and levels set above stay on the canvas.
    GForgetColourMap(canvas);
    return 0;
}

short gdraw_GDrawSelectMarker(GCanvasRecord *canvas, const GVector *points, long n)
{
    // Both functions are set to XOR for the draw, so drawing the same markers a second time takes
    // them away again; the saved modes are restored afterwards.
    GLineModes line = canvas->line;
    GFillModes fill = canvas->fill;
    GLineModes lx = line;
    GFillModes fx = fill;
    lx.function = GFN_XOR;
    fx.function = GFN_XOR;
    GSetLineModes(canvas, GLM_FUNCTION, &lx);
    GSetFillModes(canvas, GFM_FUNCTION, &fx);
    // Markers are counted back from the end of the device's table, so n of 1 selects the last. The
    // index stays changed afterwards.
    canvas->marker.index = GGetNumMarkers(canvas->device) - n;
    short r = expand_markers(canvas, points);
    GSetLineModes(canvas, GLM_FUNCTION, &line);
    GSetFillModes(canvas, GFM_FUNCTION, &fill);
    return r;
}

short gdraw_GDrawTextLines(GCanvasRecord *canvas, const GVector *points)
{
    DcPoints p;
    // Text lines go through the CC transform, not the canvas's current one.
    if (to_dc(points, &p.v, &canvas->xf[GX_CC]) != 0)
        return -1;
    return result(gep_GCanvasEntryPoints(canvas)->DrawTextLines(canvas, &p.v));
}

short gdraw_GDrawGrid(GCanvasRecord *canvas, const GVector *p1, const GVector *p2, long n, const GVector *p3)
{
    DcPoints a, b, c;
    // All three vectors must convert, or -1 is returned before the driver is called; n is passed
    // through.
    if (to_dc(p1, &a.v, canvas->current) != 0 || to_dc(p2, &b.v, canvas->current) != 0 ||
        to_dc(p3, &c.v, canvas->current) != 0)
        return -1;
    return result(gep_GCanvasEntryPoints(canvas)->DrawGrid(canvas, &a.v, &b.v, n, &c.v));
}

short GCommentOutput(GCanvasRecord *canvas, const char *text)
{
    // A null text is sent as an empty string.
    return result(gep_GCanvasEntryPoints(canvas)->CommentOutput(canvas, text ? text : ""));
}
