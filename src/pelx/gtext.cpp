// Text modes, measuring and output of text.

#include "pelx.h"
#include "vxutil.h"

#include <cmath>
#include <algorithm>
#include <cstring>
#include <cwchar>
#include <string>

// Only masked fields change. The device is told with the same mask, and its result is ignored, so
// this always returns 0.
int GSetTextModes(GCanvasRecord *canvas, uint64_t mask, const GTextModes *modes)
{
    if (mask & GTM_FONT) canvas->text.font = modes->font;
    if (mask & GTM_COLOUR) canvas->text.colour = modes->colour;
    if (mask & GTM_SCALE) canvas->text.scale = modes->scale;
    if (mask & GTM_ANGLE) canvas->text.angle = modes->angle;
    if (mask & GTM_ALIGNMENT) canvas->text.alignment = modes->alignment;
    gep_GCanvasEntryPoints(canvas)->SetTextModes(canvas, mask);
    return 0;
}

int gtext_GSetDefaultTextModes(GCanvasRecord *canvas)
{
    // Resets every field. GMASK_ALL then makes the device take all of them.
    canvas->text = GTextModes{0, 1, 1.0, 0, 6};
    gep_GCanvasEntryPoints(canvas)->SetTextModes(canvas, GMASK_ALL);
    return 0;
}

int GGetTextModes(GCanvasRecord *canvas, GTextModes *modes)
{
    *modes = canvas->text;
    return 0;
}

// ---- measuring -----------------------------------------------------------

namespace {

// A glyph's second buffer holds its metrics. GFontMetrics reads them as advance [0], bearing [1],
// top [2] and bottom [3]. A null glyph gives no metrics.
const int16_t *metrics_of(const GVector *glyph)
{
    return glyph ? static_cast<const int16_t *>(glyph->data[1]) : nullptr;
}

// Code 0, codes at or above numchars and a font with no glyph array all give null.
GVector *glyph_of(const GFont *font, long code)
{
    if (!font->glyphs || code <= 0 || code >= font->numchars)
        return nullptr;
    return font->glyphs[code];
}

// Uses only the upper-left 2x2 of a row-major 3x3 matrix, so no translation is applied.
void rotate(const double *m, double x, double y, double &ox, double &oy)
{
    ox = m[0] * x + m[1] * y;
    oy = m[3] * x + m[4] * y;
}

// Rotates the box corners (x, y pairs) in place, as 16-bit values.
void rotate_corners(const double *m, short corners[8])
{
    for (int i = 0; i < 4; i++)
        gmatrix_GRotateShortPoint(m, &corners[2 * i]);
}

short clamp_short(double v) { return static_cast<short>(std::clamp(std::trunc(v), -32768.0, 32767.0)); }

// One point through one part of a transform.
void apply(const GXformPart &p, double &x, double &y)
{
    // The point is given z 0, and the z that comes out is dropped.
    double in[3] = {x, y, 0}, out[3];
    gcoords_GApplyPart(&p, in, out);
    x = out[0];
    y = out[1];
}

// A text's position in device coordinates by the current transform; a
// three-dimensional position keeps its z (dropping it put the labels of
// 3-D axes on the box's z = 0 plane).
void device_position(GCanvasRecord *canvas, const GVector *position, double &x, double &y)
{
    // A two-dimensional position is given z 0.
    double in[3] = {gvector_GGetValue(position, 0, 0), gvector_GGetValue(position, 0, 1),
                    position->dims >= 3 ? gvector_GGetValue(position, 0, 2) : 0},
           out[3];
    gcoords_GApplyPart(&canvas->current->forward, in, out);
    x = out[0];
    y = out[1];
}

}  // namespace

// The device measures the text's box relative to the text origin.
int GGetRelativeTextLimits(GCanvasRecord *canvas, const char *text, short corners[8])
{
    return gep_GCanvasEntryPoints(canvas)->GetRelativeTextLimits(canvas, text, corners);
}

// Picks the point that a 0..8 alignment names, as the midpoint of two of the four (x, y) corners,
// one axis at a time. The corners are ordered as GGetTextLimits builds them: 0 lower left, 1 upper
// left, 2 upper right, 3 lower right.
int GGetTextOrgOffset(short *x, short *y, long alignment, const short c[8])
{
    auto mid = [&](int a, int b, int axis) {
        int va = c[2 * a + axis], vb = c[2 * b + axis];
        // Integer halving truncates. With c0 = (0, -5) and c2 = (100, 20), alignment 4 gives (50,
        // -5 + 25 / 2) = (50, 7).
        return static_cast<short>(va + (vb - va) / 2);
    };
    // Row by row, the entries give top left, top centre and top right, then middle left, centre
    // and middle right, then bottom left, bottom centre and bottom right. So the default alignment
    // 6 is corner 0.
    static const int pairs[9][2] = {{1, 1}, {1, 2}, {2, 2}, {0, 1}, {0, 2}, {3, 2}, {0, 0}, {0, 3}, {3, 3}};
    // An alignment outside 0..8 gives offset (0, 0) and still returns 0.
    if (alignment < 0 || alignment > 8) {
        *x = *y = 0;
        return 0;
    }
    *x = mid(pairs[alignment][0], pairs[alignment][1], 0);
    *y = mid(pairs[alignment][0], pairs[alignment][1], 1);
    return 0;
}

void GSetupRotationMatrix(double *m, long angle)
{
    // Indices 0, 4 and 8 make a 3x3 identity.
    for (int i = 0; i < 9; i++)
        m[i] = (i % 4 == 0) ? 1 : 0;
    if (angle == 0)
        return;
    // The angle is taken in 64ths of a degree. For example, 5760 is 90 degrees.
    double a = angle * M_PI / 180.0 / 64.0;
    m[0] = cos(a);
    m[1] = -sin(a);
    m[3] = sin(a);
    m[4] = cos(a);
}

// Walks the text as multibyte characters of the current locale and sums per-glyph metrics scaled
// by size. top and bottom start at 0, so the baseline always lies inside the height. Codes outside
// 1..numchars-1 add nothing.
int GFontMetrics(const char *text, const GFont *font, double size, long *width, long *height, long *depth,
                 long *bearing)
{
    long w = 0, top = 0, bottom = 0, bear = 0;
    bool any_metrics = false;
    bool first = true;
    mbstate_t st{};
    size_t len = strlen(text);
    const char *p = text;
    while (len > 0) {
        wchar_t wc;
        // At most MB_CUR_MAX bytes are offered, and never more than remain.
        size_t n = mbrtowc(&wc, p, std::min(len, static_cast<size_t>(MB_CUR_MAX)), &st);
        if (n == 0)
            break;
        // An invalid or incomplete sequence is taken one byte at a time, and the conversion state
        // is reset so that the next byte starts fresh.
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // Not a character of the locale: the byte stands for itself.
            wc = static_cast<unsigned char>(*p);
            n = 1;
            st = mbstate_t{};
        }
        long code = static_cast<long>(wc);
        if (code > 0 && code < font->numchars) {
            const GVector *g = glyph_of(font, code);
            const int16_t *m = metrics_of(g);
            if (g && m) {
                any_metrics = true;
                // Width is truncated after each character, so fractions are lost per glyph. For
                // example, at size 2.5, advances of 3 and 3 give 7 and then 14, not 15.
                w = static_cast<long>(std::trunc(w + m[0] * size));
                top = std::max(top, static_cast<long>(std::trunc(m[2] * size)));
                bottom = std::min(bottom, static_cast<long>(std::trunc(m[3] * size)));
                // Only the first character sets the bearing, and only when it is a single byte.
                if (first && n == 1)
                    bear = static_cast<long>(std::trunc(-(m[1] * size)));
            } else {
                // A glyph with no metrics, or a missing glyph, advances by the font's own width.
                w = static_cast<long>(std::trunc(w + font->width * size));
            }
        }
        first = false;
        p += n;
        len -= n;
    }
    *width = w;
    *height = any_metrics ? top - bottom : static_cast<long>(std::trunc(font->height * size));
    *depth = -bottom;
    *bearing = bear;
    return 0;
}

int gtext_GIsStrokeFont(GCanvasRecord *canvas, long index)
{
    // A stroke font is one with a glyph array. A missing font gives 0.
    GFont *f = gfont_GGetCanvasFont(canvas, index);
    return f && f->glyphs ? 1 : 0;
}

// ---- device font size ----------------------------------------------------

long gtext_GDeviceFontHeightAt(GCanvasRecord *canvas, long index, double scale)
{
    // Returns 0 for any case it cannot measure.
    if (!canvas || !canvas->device)
        return 0;
    const GFont *font = gfont_GGetCanvasFont(canvas, index);
    // Only device fonts (those with no glyph array) are sized here. The !(scale > 0) test also
    // rejects NaN.
    if (!font || font->glyphs || !(scale > 0))
        return 0;
    // The stroke font of the canvas's table gives the measure: a device
    // font's em is 0.9 of the stroke font's line at the same text scale,
    // so that capitals and digits of both stand about as tall.
    const GFont *stroke = nullptr;
    GList *table = canvas->device->tables[GT_FONTS];
    // Looks through as many indices as the table in use holds, taking the first stroke font whose
    // height is positive.
    const long n = glist_GGetListLen(table ? table : gfont_GGetDefaultFontTable());
    for (long i = 0; i < n && !stroke; i++)
        if (const GFont *f = gfont_GGetCanvasFont(canvas, i); f && f->glyphs && f->height > 0)
            stroke = f;
    if (!stroke)
        return 0;
    // For example, a stroke height of 20 at scale 1 gives 0.9 * 20 * 5 = 90 before the transform.
    const double em = 0.9 * stroke->height * 5 * scale;
    const double h = GTransformLength(canvas, 4, 1, em);
    if (!std::isfinite(h) || h <= 0)
        return 0;
    // Rounded, then kept within 1..32767, so a small positive h such as 0.3 still gives 1.
    return static_cast<long>(std::clamp(std::lround(h), 1L, 32767L));
}

long gtext_GDeviceFontHeight(GCanvasRecord *canvas)
{
    // Uses the canvas's current font and text scale.
    return canvas ? gtext_GDeviceFontHeightAt(canvas, canvas->text.font, canvas->text.scale) : 0;
}

// ---- text box ------------------------------------------------------------

int GGetTextLimits(GCanvasRecord *canvas, const char *text, const GVector *position, short corners[8])
{
    const GTextModes &tm = canvas->text;
    double px, py;
    device_position(canvas, position, px, py);
    GFont *font = gfont_GGetCanvasFont(canvas, tm.font);
    GDeviceRecord *dev = canvas->device;
    // Stroke fonts are measured in canvas coordinates. The position is taken back through the
    // inverse of the GX_CC transform, and each corner goes forward through it again.
    if (font && font->glyphs) {
        apply(canvas->xf[GX_CC].inverse, px, py);
        double size = 5 * tm.scale;
        long w, h, d, b;
        GFontMetrics(text, font, size, &w, &h, &d, &b);
        // The box runs from depth below the baseline up to height, and from 0 to the width, in
        // corner order lower left, upper left, upper right, lower right.
        short c[8] = {0, clamp_short(-d), 0, clamp_short(h), clamp_short(w), clamp_short(h), clamp_short(w),
                      clamp_short(-d)};
        double rot[9];
        GSetupRotationMatrix(rot, tm.angle);
        rotate_corners(rot, c);
        short ox, oy;
        GGetTextOrgOffset(&ox, &oy, tm.alignment, c);
        for (int i = 0; i < 4; i++) {
            // Each corner is placed so the alignment point lands on the position.
            double x = c[2 * i] - ox + px, y = c[2 * i + 1] - oy + py;
            apply(canvas->xf[GX_CC].forward, x, y);
            corners[2 * i] = clamp_short(x);
            corners[2 * i + 1] = clamp_short(y);
        }
        return 0;
    }
    short c[8];
    // A device font's box comes from the device, relative to the origin. A failure there ends the
    // call with -1.
    if (GGetRelativeTextLimits(canvas, text, c) == -1)
        return -1;
    short ox, oy;
    GGetTextOrgOffset(&ox, &oy, tm.alignment, c);
    // When the device inverts y, the box's y values and the alignment offset are mirrored.
    bool invert = gep_GDeviceEntryPoints(dev)->InvertYDim(dev) == 1;
    double x = px - ox, y = invert ? py + oy : py - oy;
    for (int i = 0; i < 4; i++) {
        corners[2 * i] = clamp_short(c[2 * i] + x);
        corners[2 * i + 1] = clamp_short((invert ? -c[2 * i + 1] : c[2 * i + 1]) + y);
    }
    return 0;
}

// Clears the axis-aligned box that encloses the text's corners, which may be rotated.
int GClearText(GCanvasRecord *canvas, const GVector *position, const char *text)
{
    short c[8];
    if (GGetTextLimits(canvas, text, position, c) != 0)
        return -1;
    short minx = std::min({c[0], c[2], c[4], c[6]}), maxx = std::max({c[0], c[2], c[4], c[6]});
    short miny = std::min({c[1], c[3], c[5], c[7]}), maxy = std::max({c[1], c[3], c[5], c[7]});
    short corner[2] = {minx, miny}, size[2] = {static_cast<short>(maxx - minx), static_cast<short>(maxy - miny)};
    // The lower corner and the size are each passed as a one-point vector of shorts.
    GVector cv{GV_SHORT, 0, 2, 1, {corner, nullptr, nullptr}}, sv{GV_SHORT, 0, 2, 1, {size, nullptr, nullptr}};
    return gep_GCanvasEntryPoints(canvas)->ClearArea(canvas, &cv, &sv);
}

// ---- output --------------------------------------------------------------

namespace {

// Draws one line of stroke text with its box's alignment point at (px, py)
// in canvas coordinates; -1 when the vertices cannot be stored.
int stroke_line(GCanvasRecord *canvas, const GFont *font, const std::string &line, double px, double py,
                const double *rot, double size, long *line_height)
{
    long w, h, d, b;
    // Only the line's height is reported back. Unlike GGetTextLimits, the box here has no depth
    // and starts at the baseline.
    GFontMetrics(line.c_str(), font, size, &w, &h, &d, &b);
    *line_height = h;
    short box[8] = {0, 0, 0, clamp_short(h), clamp_short(w), clamp_short(h), clamp_short(w), 0};
    rotate_corners(rot, box);
    short ox, oy;
    GGetTextOrgOffset(&ox, &oy, canvas->text.alignment, box);
    double bx, by;
    // The pen starts offset by the rotated bearing and depth from the aligned origin.
    rotate(rot, static_cast<double>(b), static_cast<double>(d), bx, by);
    double pen_x = px + bx - ox, pen_y = py + by - oy;
    double adv_x, adv_y;
    // The rotated step used by a space, and by glyphs that have no metrics.
    rotate(rot, font->width * size, 0, adv_x, adv_y);

    // First pass: how many vertices; an unknown character is reported once.
    long vertices = 0;
    bool reported = false;
    for (int i = 0; i < static_cast<int>(line.size());) {
        long code = mb_charadvi(line.c_str(), &i);
        // A code out of range registers error (4, 10) once per line and is skipped. An in-range
        // code whose glyph is null adds no vertices.
        if (code <= 0 || code >= font->numchars) {
            if (!reported)
                gerror_GRegisterError(4, 10, 0, nullptr);
            reported = true;
            continue;
        }
        if (const GVector *g = glyph_of(font, code))
            vertices += g->count;
    }
    // A line with nothing to draw, such as all spaces, returns 0 without drawing.
    if (vertices == 0)
        return 0;
    // Two shorts per vertex, in one buffer for the whole line.
    short *out = static_cast<short *>(vx_malloc(2 * vertices * static_cast<long>(sizeof(short)), 0));
    if (!out) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return -1;
    }
    long k = 0;
    for (int i = 0; i < static_cast<int>(line.size());) {
        long code = mb_charadvi(line.c_str(), &i);
        const GVector *g = (code > 0 && code < font->numchars) ? glyph_of(font, code) : nullptr;
        if (!g) {
            // Among characters with no glyph, only a space moves the pen; the others take no room.
            if (code == ' ') {
                pen_x += adv_x;
                pen_y += adv_y;
            }
            continue;
        }
        const int16_t *v = static_cast<const int16_t *>(g->data[0]);
        for (long j = 0; j < g->count; j++) {
            // Glyph vertices are scaled and truncated before they are rotated and shifted to the
            // pen.
            double vx = std::trunc(v[2 * j] * size), vy = std::trunc(v[2 * j + 1] * size);
            double rx, ry;
            rotate(rot, vx, vy, rx, ry);
            out[2 * k] = clamp_short(rx + pen_x);
            out[2 * k + 1] = clamp_short(ry + pen_y);
            k++;
        }
        // The pen advances by the glyph's own rotated width when it has metrics.
        if (const int16_t *m = metrics_of(g)) {
            double ax, ay;
            rotate(rot, m[0] * size, 0, ax, ay);
            pen_x += ax;
            pen_y += ay;
        } else {
            pen_x += adv_x;
            pen_y += adv_y;
        }
    }
    GVector pts{GV_SHORT, 0, 2, vertices, {out, nullptr, nullptr}};
    // All glyphs of the line are drawn in one call, whose result is ignored.
    gdraw_GDrawTextLines(canvas, &pts);
    vx_free(out);
    return 0;
}

}  // namespace

int GPutText(GCanvasRecord *canvas, const GVector *position, const char *text)
{
    // Empty or null text draws nothing and returns 0.
    if (!text || !*text)
        return 0;
    GTextModes tm = canvas->text;
    double px, py;
    device_position(canvas, position, px, py);
    GFont *font = gfont_GGetCanvasFont(canvas, tm.font);
    GDeviceRecord *dev = canvas->device;
    const GEntryPoints *ep = gep_GCanvasEntryPoints(canvas);
    // Device fonts are placed by the device: the position is shifted by the alignment offset, and
    // the y offset is flipped on devices that invert y.
    if (!font || !font->glyphs) {
        short c[8];
        if (ep->GetRelativeTextLimits(canvas, text, c) == -1)
            return -1;
        short ox, oy;
        GGetTextOrgOffset(&ox, &oy, tm.alignment, c);
        if (ep->InvertYDim(dev) == 1)
            oy = static_cast<short>(-oy);
        short pos[2] = {clamp_short(px - ox), clamp_short(py - oy)};
        GVector pv{GV_SHORT, 0, 2, 1, {pos, nullptr, nullptr}};
        return ep->PutText(canvas, text, &pv);
    }
    double rot[9];
    GSetupRotationMatrix(rot, tm.angle);
    double size = 5 * tm.scale;
    // Stroke text is laid out in canvas coordinates, so the position is taken back through the
    // inverse of GX_CC.
    apply(canvas->xf[GX_CC].inverse, px, py);
    std::string all(text);
    // At most two lines are drawn. Any later newline stays inside the second line, whose
    // characters are handled like the rest of that line.
    size_t nl = all.find('\n');
    std::string first = all.substr(0, nl);
    long h = 0;
    if (stroke_line(canvas, font, first, px, py, rot, size, &h) != 0)
        return -1;
    if (nl != std::string::npos) {
        std::string rest = all.substr(nl + 1);
        // Leading spaces of the second line are dropped, so a second line made only of spaces
        // draws nothing.
        rest.erase(0, rest.find_first_not_of(' '));
        if (!rest.empty()) {
            // The second line sits its own height lower in canvas y.
            long h2 = 0, w2, height2, d2, b2;
            GFontMetrics(rest.c_str(), font, size, &w2, &height2, &d2, &b2);
            // The shift is by the second line's own height and is along canvas y, whatever the
            // text angle.
            if (stroke_line(canvas, font, rest, px, py - height2, rot, size, &h2) != 0)
                return -1;
        }
    }
    return 0;
}
