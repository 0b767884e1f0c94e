// Drawing primitives: points, lines, rectangles, polygons, arcs and copies.
// Every primitive draws with the GC's foreground and writes only pixels
// that pass the destination's bounds and clip test.
#include "imagelib_msgs.h"
#include "imagelib_private.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace imagelib;

namespace {

// Lines are walked outside the image only as far as they need to be: a walk
// that starts far off the image jumps to its edge (keeping the dash phase)
// and one that has left it for good stops.  This keeps absurd coordinates
// from costing billions of steps.
constexpr double kMargin = 4.0;

// Writes the pixel pattern for one line step. Width 2 writes a 2x2 block that reaches up and left
// of (px, py). Width 3 writes five pixels around it. Any other width, including 0, 1 and anything
// above 3, writes only (px, py).
void plot_wide(IImage *image, const IColor &c, long px, long py, int width)
{
    switch (width) {
    case 2:
        put_pixel(image, c, px, py);
        put_pixel(image, c, px - 1, py);
        put_pixel(image, c, px - 1, py - 1);
        put_pixel(image, c, px, py - 1);
        break;
    case 3:
        put_pixel(image, c, px, py);
        put_pixel(image, c, px - 1, py);
        put_pixel(image, c, px + 1, py - 1);
        put_pixel(image, c, px, py - 1);
        put_pixel(image, c, px, py + 1);
        break;
    default:
        put_pixel(image, c, px, py);
        break;
    }
}

// Walks the line one unit at a time along its faster-changing axis and plots each step with
// plot_wide. The coordinates are doubles, so the minor axis advances by the slope or by its
// inverse.
void draw_line(IImage *image, IGC *gc, long x1, long y1, long x2, long y2)
{
    // Puts the ends in left-to-right order (bottom-to-top for a vertical line). After this, x
    // never decreases, so only the sign of m decides which way y moves.
    if (x2 < x1 || (x1 == x2 && y2 < y1)) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const IColor &c = gc->foreground;
    const int width = gc->line_width;
    const bool vertical = x1 == x2;
    // A vertical line keeps m at 0 and is told apart by `vertical`, never by m.
    const double m = vertical ? 0.0 : static_cast<double>(y2 - y1) / static_cast<double>(x2 - x1);
    double x = static_cast<double>(x1), y = static_cast<double>(y1);
    const double ex = static_cast<double>(x2), ey = static_cast<double>(y2);
    // The far edges of the region the walk may cross, kMargin beyond the image; the near edges are
    // -kMargin.
    const double right = image->width + kMargin, bottom = image->height + kMargin;

    // The start pixel is written here, outside the loop, and only for widths 0 and 1. Every later
    // step is plotted after the loop advances, so the loop's first plot is one unit past the
    // start.
    if (width == 0 || width == 1)
        put_pixel(image, c, x1, y1);

    const bool dashed = gc->line_style == 1;
    // The dash period in steps. When the truncated |m| is between 1 and 10 it shrinks toward 3:
    // for example, k = 1 gives 3.41 and k = 10 gives 3.041.
    double period = 3.0;
    if (!vertical) {
        long k = std::labs(trunc_long(m));
        if (k >= 1 && k <= 10)
            period = 3.0 + 0.41 / static_cast<double>(k);
    }
    double counter = 0.0;

    for (;;) {
        // Steep rising lines step y up, steep falling ones (m < -1) step y down, and the rest,
        // including m = -1, step x.
        if (vertical || m >= 1.0) {
            if (y < -kMargin) {
                // The jump stops at -kMargin or at the end, whichever is nearer. For y = -1000 and
                // ey = 50, k = floor(-4 + 1000) = 996, so y lands on -4. The jump is also added to
                // counter so the dash phase is unchanged.
                double k = std::floor(std::min(-kMargin, ey) - y);
                if (k > 1.0) {
                    y += k;
                    if (!vertical)
                        x += k / m;
                    counter += k;
                }
            } else if (y > bottom) {
                // y only grows in this branch, so once it is past the bottom margin no later step
                // can come back onto the image.
                break;
            }
            // Stops once the major coordinate reaches the end. With y1 = 0 and y2 = 3 the loop
            // plots y = 1, 2 and 3.
            if (!(y < ey))
                break;
            y += 1.0;
            if (!vertical)
                x += 1.0 / m;
        } else if (m < -1.0) {
            if (y > bottom) {
                double k = std::floor(y - std::max(bottom, ey));
                if (k > 1.0) {
                    y -= k;
                    x -= k / m;
                    counter += k;
                }
            } else if (y < -kMargin) {
                break;
            }
            if (!(y > ey))
                break;
            y -= 1.0;
            x -= 1.0 / m;
        } else {
            if (x < -kMargin) {
                double k = std::floor(std::min(-kMargin, ex) - x);
                if (k > 1.0) {
                    x += k;
                    y += k * m;
                    counter += k;
                }
            } else if (x > right) {
                break;
            }
            if (!(x < ex))
                break;
            x += 1.0;
            y += m;
        }
        if (dashed) {
            counter += 1.0;
            // Steps whose count lies in an odd period are skipped. With period 3, counts 1 and 2
            // draw, 3 to 5 are skipped and 6 to 8 draw.
            if (static_cast<long>(std::floor(counter / period)) & 1)
                continue;
        }
        plot_wide(image, c, trunc_long(x), trunc_long(y), width);
    }
}

// One polygon side, from the previous vertex to this one, with its slope (0 when the side is
// vertical).
struct Edge {
    long x1, y1, x2, y2;
    double m;
};

// Fills each scan line from the leftmost to the rightmost crossing of the edges that span it. A
// row therefore fills its whole extent even where a concave polygon has a notch in it.
void fill_polygon(IImage *image, IGC *gc, const long *pts, int count)
{
    int saved_width = gc->line_width;
    // Each span must be one pixel tall. The caller's width is restored at the end.
    gc->line_width = 1;

    std::vector<Edge> edges(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) {
        // Edge 0 runs from the last vertex to the first, which closes the outline.
        int a = i == 0 ? count - 1 : i - 1;
        Edge &e = edges[static_cast<size_t>(i)];
        e.x1 = pts[2 * a];
        e.y1 = pts[2 * a + 1];
        e.x2 = pts[2 * i];
        e.y2 = pts[2 * i + 1];
        e.m = e.x1 == e.x2 ? 0.0 : static_cast<double>(e.y2 - e.y1) / static_cast<double>(e.x2 - e.x1);
    }
    long ymin = pts[1], ymax = pts[1];
    for (int i = 1; i < count; i++) {
        ymin = std::min(ymin, pts[2 * i + 1]);
        ymax = std::max(ymax, pts[2 * i + 1]);
    }
    // Scan lines off the image would draw nothing.
    ymin = std::max(ymin, 0L);
    ymax = std::min(ymax, static_cast<long>(image->height) - 1);

    for (long y = ymin; y <= ymax; y++) {
        int contributing = 0;
        long least = LONG_MAX, greatest = LONG_MIN;
        for (const Edge &e : edges) {
            if (y < std::min(e.y1, e.y2) || y > std::max(e.y1, e.y2))
                continue;
            contributing++;
            // A horizontal edge lying on this row adds both of its ends to the span.
            if (e.y1 == e.y2) {
                least = std::min({least, e.x1, e.x2});
                greatest = std::max({greatest, e.x1, e.x2});
                continue;
            }
            // The side's line solved for x at this row, with intercept b = y2 - m*x2. For the edge
            // (0,0)-(4,8), m = 2 and b = 0, so row 5 gives 5 / 2 = 2.5 before trunc_long.
            long x = e.x1 == e.x2 ? e.x1
                                  : trunc_long((static_cast<double>(y) -
                                                (static_cast<double>(e.y2) - e.m * static_cast<double>(e.x2))) /
                                               e.m);
            least = std::min(least, x);
            greatest = std::max(greatest, x);
        }
        if (contributing == 0)
            continue;
        // A single crossing gives a one-pixel span. A lone contributor whose ends differ is
        // reported instead of drawn.
        if (contributing >= 2 || least == greatest)
            draw_line(image, gc, least, y, greatest, y);
        else
            imagelib_warn(IMG_POLYGON_EDGE, least, greatest, y);
    }
    gc->line_width = saved_width;
}

// The GC is tested first, so when both the GC and the image are bad the result is IERR_INVALID_GC.
int check(IImage *image, IGC *gc)
{
    if (!valid_gc(gc))
        return IERR_INVALID_GC;
    if (!valid_image(image))
        return IERR_INVALID_IMAGE;
    return 0;
}

// The points of an arc: angles reflected for y pointing down, then n
// points evenly spread from the start to the end angle.
int arc_points(int cx, int cy, int rx, int ry, double a1, double a2, int extra, std::vector<long> &pts,
               double &d)
{
    if (!std::isfinite(a1) || !std::isfinite(a2))
        return IERR_INVALID_ARGUMENT;
    // d works out to a1 - a2. For a1 = 0 and a2 = 90, s = 360, e = 270 and d = -90, which gives 98
    // points when extra is 8.
    double s = 360.0 - a1, e = 360.0 - a2;
    d = e - s;
    // A hundred turns is far beyond any arc a caller means.
    if (!std::isfinite(d) || std::fabs(d) > 36000.0)
        return IERR_INVALID_ARGUMENT;
    // Because extra is at least 8 in both callers, n - 1 below is never zero. The 36000 bound
    // keeps n at most 36009.
    int n = static_cast<int>(std::fabs(d)) + extra;
    const double to_rad = 2.0 * M_PI / 360.0;
    pts.clear();
    pts.reserve(static_cast<size_t>(n) * 2 + 2);
    for (int j = 0; j < n; j++) {
        // The j-th point lies j/(n-1) of the way from s to e, so the first point sits at s and the
        // last exactly at e.
        double t = s * to_rad + j * (d * to_rad) / (n - 1);
        pts.push_back(cx + trunc_long(rx * std::cos(t)));
        pts.push_back(cy + trunc_long(ry * std::sin(t)));
    }
    return 0;
}

// Joins consecutive arc points with lines. When enclosed is set, it also draws the two radii from
// the centre to the arc's ends, closing it as a pie outline.
int draw_arc(IImage *image, IGC *gc, int cx, int cy, int rx, int ry, double a1, double a2, bool enclosed)
{
    if (int rc = check(image, gc))
        return rc;
    std::vector<long> pts;
    double d;
    if (int rc = arc_points(cx, cy, rx, ry, a1, a2, 8, pts, d))
        return rc;
    size_t n = pts.size() / 2;
    for (size_t j = 1; j < n; j++)
        draw_line(image, gc, pts[2 * j - 2], pts[2 * j - 1], pts[2 * j], pts[2 * j + 1]);
    if (enclosed && n > 0) {
        draw_line(image, gc, cx, cy, pts[0], pts[1]);
        draw_line(image, gc, cx, cy, pts[2 * n - 2], pts[2 * n - 1]);
    }
    return 0;
}

// The source pixel's colour, or false where there is none to copy (outside
// the source image, or the source's transparent colour).
bool source_colour(const IImage *src, long x, long y, IColor &c)
{
    if (x < 0 || y < 0 || x >= src->width || y >= src->height)
        return false;
    // Pixels are stored row after row. In a 10-wide image, (3,2) is pixel 23: byte 23 when grey,
    // bytes 69 to 71 when RGB.
    size_t at = static_cast<size_t>(y) * static_cast<size_t>(src->width) + static_cast<size_t>(x);
    if (src->grey) {
        c.red = c.green = c.blue = src->pixels[at];
        return true;
    }
    const unsigned char *p = src->pixels + at * 3;
    // Only colour images with a transparent colour set (magic) skip pixels; grey pixels are always
    // copied.
    if (src->transparent.magic && p[0] == src->transparent.red && p[1] == src->transparent.green &&
        p[2] == src->transparent.blue)
        return false;
    c.red = p[0];
    c.green = p[1];
    c.blue = p[2];
    return true;
}

// Runs one copy with a temporary colour as the GC's foreground, restoring
// the previous one afterwards.
template <class Body>
int with_copy_colour(IImage *src, IImage *dst, IGC *gc, Body body)
{
    if (!valid_gc(gc))
        return IERR_INVALID_GC;
    if (!valid_image(src) || !valid_image(dst))
        return IERR_INVALID_IMAGE;
    // The foreground starts as the colour of a freshly allocated handle. body then receives
    // gc->foreground itself, so source_colour writes each copied pixel's colour straight into the
    // GC before put_pixel uses it.
    IColor saved = gc->foreground;
    int handle = IAllocColor(0, 0, 0);
    gc->foreground = *IGetColor(handle);
    body(gc->foreground);
    IFreeColor(handle);
    gc->foreground = saved;
    return 0;
}

}  // namespace

int IDrawPoint(IImage *image, IGC *gc, int x, int y)
{
    if (int rc = check(image, gc))
        return rc;
    put_pixel(image, gc->foreground, x, y);
    return 0;
}

int IDrawLine(IImage *image, IGC *gc, int x1, int y1, int x2, int y2)
{
    if (int rc = check(image, gc))
        return rc;
    draw_line(image, gc, x1, y1, x2, y2);
    return 0;
}

int IFillRectangle(IImage *image, IGC *gc, int x, int y, int width, int height)
{
    if (int rc = check(image, gc))
        return rc;
    // The rectangle cut to the image and the clip box once (the test
    // put_pixel makes of each pixel), then written a row at a time: the
    // first row pixel by pixel, the others copied from it.
    long x0 = std::max(static_cast<long>(x), 0L), y0 = std::max(static_cast<long>(y), 0L);
    // Negative or zero sizes leave x1 <= x0 or y1 <= y0, and the fill writes nothing. The clip
    // ends are inclusive, hence the +1 below.
    long x1 = std::min(static_cast<long>(x) + width, static_cast<long>(image->width));
    long y1 = std::min(static_cast<long>(y) + height, static_cast<long>(image->height));
    if (image->clip) {
        x0 = std::max(x0, static_cast<long>(image->clip_x1));
        y0 = std::max(y0, static_cast<long>(image->clip_y1));
        x1 = std::min(x1, static_cast<long>(image->clip_x2) + 1);
        y1 = std::min(y1, static_cast<long>(image->clip_y2) + 1);
    }
    if (x0 >= x1 || y0 >= y1)
        return 0;
    const size_t depth = image->grey ? 1 : 3, stride = static_cast<size_t>(image->width) * depth;
    const size_t span = static_cast<size_t>(x1 - x0) * depth;
    unsigned char *first = image->pixels + static_cast<size_t>(y0) * stride + static_cast<size_t>(x0) * depth;
    const IColor &c = gc->foreground;
    if (image->grey) {
        memset(first, c.red, span);
    } else {
        for (size_t k = 0; k < span; k += 3) {
            first[k] = c.red;
            first[k + 1] = c.green;
            first[k + 2] = c.blue;
        }
    }
    // Each later row gets the same bytes at the same column, one stride further on.
    for (long r = y0 + 1; r < y1; r++)
        memcpy(first + static_cast<size_t>(r - y0) * stride, first, span);
    return 0;
}

int IFillPolygon(IImage *image, IGC *gc, const int *points, int count)
{
    if (int rc = check(image, gc))
        return rc;
    // This returns before the null test, so a null points array with count 0 or 1 is accepted.
    if (count <= 1)
        return 0;
    if (!points)
        return IERR_INVALID_ARGUMENT;
    // points holds count (x, y) pairs, widened to long for fill_polygon.
    std::vector<long> pts(points, points + 2 * static_cast<size_t>(count));
    fill_polygon(image, gc, pts.data(), count);
    return 0;
}

int IDrawArc(IImage *image, IGC *gc, int cx, int cy, int rx, int ry, double a1, double a2)
{
    return draw_arc(image, gc, cx, cy, rx, ry, a1, a2, false);
}

int IDrawEnclosedArc(IImage *image, IGC *gc, int cx, int cy, int rx, int ry, double a1, double a2)
{
    return draw_arc(image, gc, cx, cy, rx, ry, a1, a2, true);
}

int IFillArc(IImage *image, IGC *gc, int cx, int cy, int rx, int ry, double a1, double a2)
{
    if (int rc = check(image, gc))
        return rc;
    std::vector<long> pts;
    double d;
    if (int rc = arc_points(cx, cy, rx, ry, a1, a2, 9, pts, d))
        return rc;
    // Appending the centre makes the fill a pie slice. It is left out only when d reaches 359.9,
    // where the points already close a full ellipse.
    if (d < 359.9) {
        pts.push_back(cx);
        pts.push_back(cy);
    }
    fill_polygon(image, gc, pts.data(), static_cast<int>(pts.size() / 2));
    return 0;
}

int ICopyImage(IImage *src, IImage *dst, IGC *gc, int sx, int sy, int width, int height, int dx, int dy)
{
    return with_copy_colour(src, dst, gc, [&](IColor &c) {
        // Only the part that lands on the destination can show.
        long c0 = std::max(0L, -static_cast<long>(dx));
        long r0 = std::max(0L, -static_cast<long>(dy));
        long c1 = std::min(static_cast<long>(width), static_cast<long>(dst->width) - dx);
        long r1 = std::min(static_cast<long>(height), static_cast<long>(dst->height) - dy);
        for (long r = r0; r < r1; r++)
            for (long col = c0; col < c1; col++)
                if (source_colour(src, sx + col, sy + r, c))
                    put_pixel(dst, c, dx + col, dy + r);
    });
}

int ICopyImageScaled(IImage *src, IImage *dst, IGC *gc, int sx, int sy, int sw, int sh, int dx, int dy, int dw,
                     int dh)
{
    // Sizes are checked only when the GC and images are valid, so those errors still come from
    // with_copy_colour. A zero source size that passes has dw or dh at 0, so the loops write
    // nothing.
    if (valid_gc(gc) && valid_image(src) && valid_image(dst) &&
        (sw < 0 || sh < 0 || dw < 0 || dh < 0 || ((sw == 0 || sh == 0) && dw > 0 && dh > 0)))
        return IERR_INVALID_ARGUMENT;
    return with_copy_colour(src, dst, gc, [&](IColor &c) {
        // Destination column col reads source column sx + col*sw/dw. For sw = 10 and dw = 20, col
        // 7 maps to sx + 3.5 before trunc_long.
        const double fx = static_cast<double>(dw) / sw, fy = static_cast<double>(dh) / sh;
        long c0 = std::max(0L, -static_cast<long>(dx));
        long r0 = std::max(0L, -static_cast<long>(dy));
        long c1 = std::min(static_cast<long>(dw), static_cast<long>(dst->width) - dx);
        long r1 = std::min(static_cast<long>(dh), static_cast<long>(dst->height) - dy);
        for (long r = r0; r < r1; r++) {
            // The source row depends only on r, so it is computed once per destination row.
            long y = trunc_long(sy + r / fy);
            for (long col = c0; col < c1; col++)
                if (source_colour(src, trunc_long(sx + col / fx), y, c))
                    put_pixel(dst, c, dx + col, dy + r);
        }
    });
}
