// Colour tables, the colour-name database and the colour spaces.

#include "gtables.h"
#include "pelx.h"
#include "vxutil.h"

#include <cmath>
#include <cstring>

namespace {

// Copies the whole record and reports 0. It serves as the colour table's copy hook.
int copy_colour(GColour *d, const GColour *s)
{
    *d = *s;
    return 0;
}
// The free hook has no per-colour work to do.
void free_colour(GColour *) {}

// Created on the first gcolour_GReadColourDatabase with 1009 buckets. It is kept across reads, so
// a second file adds to the same table. gcolour_GCloseColourDatabase destroys it and sets it back
// to null.
GHashTable *database = nullptr;

// Truncates towards zero, then clamps to 0..65535. For example, 359.9 gives 359 and -3 gives 0.
uint16_t to16(double v)
{
    double r = std::trunc(v);
    if (r < 0)
        r = 0;
    if (r > 65535)
        r = 65535;
    return static_cast<uint16_t>(r);
}

// Needs max != min, or d is zero. Both callers skip it for greys. The result is in degrees in [0,
// 360). For example, r 1, g 0, b 0.5 gives (0 - 0.5) / 1 * 60 = -30, which becomes 330.
double hue_of(double r, double g, double b, double max, double min)
{
    double d = max - min;
    double h;
    if (r == max)
        h = (g - b) / d;
    else if (g == max)
        h = 2 + (b - r) / d;
    else
        h = 4 + (r - g) / d;
    h *= 60;
    if (h < 0)
        h += 360;
    return h;
}

// The hue is wrapped into [0, 360). The result ramps from m1 to m2 over 0..60, holds m2 up to 180,
// ramps back down over 180..240 and is m1 from 240 on.
double hls_value(double m1, double m2, double h)
{
    while (h < 0)
        h += 360;
    while (h >= 360)
        h -= 360;
    if (h < 60)
        return m1 + (m2 - m1) * h / 60;
    if (h < 180)
        return m2;
    if (h < 240)
        return m1 + (m2 - m1) * (240 - h) / 60;
    return m1;
}

}  // namespace

template <>
GTable<GColour> &gtable_of<GColour>()
{
    // A single table holds the colours, with no default list until gtable_create_default builds
    // one.
    static GTable<GColour> t{nullptr, copy_colour, free_colour};
    return t;
}

int gcolour_GCreateDefColourTable() { return gtable_create_default<GColour>(); }
GList *gcolour_GCreateDevColourTable() { return gtable_create_dev<GColour>(); }
int gcolour_GCopyDefaultColourTable(GList *table) { return gtable_copy_default<GColour>(table); }
int gcolour_GIndexColourTable() { return gtable_index<GColour>(); }
int gcolour_GDestroyColourTable(GList *table) { return gtable_destroy<GColour>(table); }
void gcolour_GCopyColour(GColour *destination, const GColour *source) { *destination = *source; }
int gcolour_GAddColour(const GColour *colour) { return gtable_add(gtable_of<GColour>().def, colour); }
int gcolour_GAddMoreColour(GList *table, const GColour *colour) { return gtable_add(table, colour); }
int gcolour_GReplaceColour(GList *table, const GColour *colour, long index)
{
    // A null table means the default table, as in GGetNumColoursIn.
    return gtable_replace(table ? table : gtable_of<GColour>().def, colour, index);
}
GColour *gcolour_GGetColour(GList *table, long index) { return gtable_get<GColour>(table, index); }
GList *gcolour_GGetDefaultColourTable() { return gtable_of<GColour>().def; }
long GGetNumColoursIn(GList *table) { return glist_GGetListLen(table ? table : gtable_of<GColour>().def); }

// ---- colour-name database ------------------------------------------------

int gcolour_GReadColourDatabase(const char *path)
{
    // A null path is handled like a file that will not open: an error is registered and -1
    // returned.
    FILE *f = path ? fopen(path, "r") : nullptr;
    if (!f) {
        gerror_GRegisterError(4, 5, 0, nullptr);
        return -1;
    }
    if (!database)
        database = ghash_GCreateHashTable(1009);
    if (!database) {
        fclose(f);
        return -1;
    }
    char line[256];
    while (fgets(line, sizeof line, f)) {
        // A line longer than the buffer: skip the rest of it.
        if (!strchr(line, '\n') && !feof(f)) {
            int c;
            while ((c = fgetc(f)) != EOF && c != '\n') {
            }
        }
        int r, g, b, n = 0;
        // Lines without three leading integers, such as comments, are skipped. %n marks where the
        // name starts.
        if (sscanf(line, "%d %d %d%n", &r, &g, &b, &n) != 3)
            continue;
        char name[256];
        strim(name, line + n);
        if (!*name)
            continue;
        // Each component keeps only its low byte, packed as 0xRRGGBB. For example, 255 128 0 gives
        // 0xFF8000, and 256 wraps to 0.
        long value = (static_cast<long>(r & 0xFF) << 16) | ((g & 0xFF) << 8) | (b & 0xFF);
        ghash_GInsertHash(database, name, static_cast<int>(strlen(name)), value);
    }
    fclose(f);
    return 0;
}

void gcolour_GCloseColourDatabase()
{
    if (database)
        ghash_GDestroyHashTable(database);
    database = nullptr;
}

int gcolour_GLookupColour(GColour *colour, char *name)
{
    // The name is trimmed in place, even when no database is loaded.
    strim(name, name);
    if (!database)
        return -1;
    long v = ghash_GHash(database, name, static_cast<int>(strlen(name)));
    if (v >= 0) {
        // Multiplying by 257 takes a byte to 16 bits with its ends exact. For example, 255 gives
        // 65535 and 0x80 gives 32896.
        colour->red = static_cast<uint16_t>(((v >> 16) & 0xFF) * 257);
        colour->green = static_cast<uint16_t>(((v >> 8) & 0xFF) * 257);
        colour->blue = static_cast<uint16_t>((v & 0xFF) * 257);
        colour->name[0] = '\0';
    }
    return -1;
}

long gcolour_GGetClosestMatch(const GColour *colour, const GColour *colours, long count)
{
    long best = 0;
    double best_d = 0;
    for (long i = 0; i < count; i++) {
        double dr = double(colour->red) - colours[i].red;
        double dg = double(colour->green) - colours[i].green;
        double db = double(colour->blue) - colours[i].blue;
        double d = dr * dr + dg * dg + db * db;
        // Squared distances are compared, so no square root is needed. On a tie the first entry is
        // kept. With a count of zero or less the loop does not run and 0 is returned.
        if (i == 0 || d < best_d) {
            best = i;
            best_d = d;
        }
    }
    return best;
}

// ---- colour spaces -------------------------------------------------------

void GRGBtoHSV(const uint16_t in[3], uint16_t out[3])
{
    double r = in[0] / GCOLOUR_FULL_SCALE, g = in[1] / GCOLOUR_FULL_SCALE, b = in[2] / GCOLOUR_FULL_SCALE;
    double max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    // Black gives saturation 0, which avoids a division by zero. Any grey has s of 0, so hue_of is
    // never called with max == min.
    double s = max == 0 ? 0 : (max - min) / max;
    double h = s == 0 ? 0 : hue_of(r, g, b, max, min);
    // Hue comes out in whole degrees, and saturation and value in whole percent.
    out[0] = to16(h);
    out[1] = to16(s * 100);
    out[2] = to16(max * 100);
}

void GHSVtoRGB(const uint16_t in[3], uint16_t out[3])
{
    double h = in[0], s = in[1] / 100.0, v = in[2] / 100.0;
    double r, g, b;
    if (s == 0) {
        r = g = b = v;
    } else {
        // A hue of 360 or more turns round the circle.
        h = std::fmod(h, 360.0);
        // The input is unsigned, so after fmod h lies in [0, 360) and i in 0..5. For example, h
        // 200 gives i 3 and f about 0.333.
        int i = static_cast<int>(std::floor(h / 60));
        double f = h / 60 - i;
        double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
        switch (i) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
        }
    }
    out[0] = to16(r * GCOLOUR_FULL_SCALE);
    out[1] = to16(g * GCOLOUR_FULL_SCALE);
    out[2] = to16(b * GCOLOUR_FULL_SCALE);
}

void GRGBtoHLS(const uint16_t in[3], uint16_t out[3])
{
    double r = in[0] / GCOLOUR_FULL_SCALE, g = in[1] / GCOLOUR_FULL_SCALE, b = in[2] / GCOLOUR_FULL_SCALE;
    double max = std::fmax(r, std::fmax(g, b)), min = std::fmin(r, std::fmin(g, b));
    double l = (max + min) / 2, s = 0, h = 0;
    if (max != min) {
        double d = max - min;
        // Lightness below one half divides by max + min, otherwise by 2 - max - min.
        s = l < 0.5 ? d / (max + min) : d / (2 - max - min);
        h = hue_of(r, g, b, max, min);
    }
    // The order is hue, lightness, saturation, so index 1 means lightness here but saturation for
    // HSV.
    out[0] = to16(h);
    out[1] = to16(l * 100);
    out[2] = to16(s * 100);
}

void GHLStoRGB(const uint16_t in[3], uint16_t out[3])
{
    double h = in[0], l = in[1] / 100.0, s = in[2] / 100.0;
    // For example, l 0.5 and s 1 give m2 1 and m1 0.
    double m2 = l < 0.5 ? l * (1 + s) : l + s - l * s;
    double m1 = 2 * l - m2;
    double r, g, b;
    if (s == 0) {
        r = g = b = l;
    } else {
        // Red and blue take the hue 120 degrees either side; hls_value wraps it back into range.
        r = hls_value(m1, m2, h + 120);
        g = hls_value(m1, m2, h);
        b = hls_value(m1, m2, h - 120);
    }
    out[0] = to16(r * GCOLOUR_FULL_SCALE);
    out[1] = to16(g * GCOLOUR_FULL_SCALE);
    out[2] = to16(b * GCOLOUR_FULL_SCALE);
}

// Directions 0 and 2 fill conv from the RGB and leave the RGB alone. Directions 1 and 3 read conv
// and overwrite the RGB. Any other direction returns -1 with nothing changed.
int gcolour_GColourConvert(GColour *colour, int direction)
{
    uint16_t rgb[3] = {colour->red, colour->green, colour->blue};
    uint16_t out[3];
    switch (direction) {
    case 0: GRGBtoHSV(rgb, colour->conv); return 0;
    case 2: GRGBtoHLS(rgb, colour->conv); return 0;
    case 1: GHSVtoRGB(colour->conv, out); break;
    case 3: GHLStoRGB(colour->conv, out); break;
    default: return -1;
    }
    colour->red = out[0];
    colour->green = out[1];
    colour->blue = out[2];
    return 0;
}

// ---- shadows and bounding box --------------------------------------------

namespace {
// The table's length just after the last pair of shadow colours was appended, or -1 before any. It
// is one value shared by every table.
long shadow_count = -1;
long shadow_light = -1, shadow_dark = -1;
}  // namespace

int gcolour_GGetShadowColours(GCanvasRecord *canvas, long index, long *light, long *dark)
{
    GList *table = canvas->device->tables[GT_COLOURS];
    GColour *base = gcolour_GGetColour(table, index);
    if (!base)
        return -1;
    GColour c = *base;
    gcolour_GColourConvert(&c, 0);
    uint16_t v = c.conv[2];
    // Clamping to 20..80 keeps the light and dark shades apart. For example, value 50 gives 65 and
    // 35, value 80 gives 104, capped at 99, and 56, and value 5 is raised to 20, giving 26 and 14.
    if (v < 20)
        v = 20;
    if (v > 80)
        v = 80;
    GColour l = c, d = c;
    long lv = static_cast<long>(1.3 * v);
    l.conv[2] = static_cast<uint16_t>(lv > 99 ? 99 : lv);
    d.conv[2] = static_cast<uint16_t>(static_cast<long>(0.7 * v));
    gcolour_GColourConvert(&l, 1);
    gcolour_GColourConvert(&d, 1);
    // The shades carry neither the base colour's name nor its pixel.
    l.name[0] = d.name[0] = '\0';
    l.pixel = d.pixel = -1;
    long n = GGetNumColoursIn(table);
    // When the table has not grown since the last pair was appended, that pair is overwritten in
    // place; otherwise a new pair is appended and remembered as the last two entries.
    if (n == shadow_count && shadow_light >= 0) {
        if (gcolour_GReplaceColour(table, &l, shadow_light) != 0 ||
            gcolour_GReplaceColour(table, &d, shadow_dark) != 0)
            return -1;
    } else {
        if (gcolour_GAddMoreColour(table, &l) != 0 || gcolour_GAddMoreColour(table, &d) != 0)
            return -1;
        shadow_count = GGetNumColoursIn(table);
        shadow_light = shadow_count - 2;
        shadow_dark = shadow_count - 1;
    }
    *light = shadow_light;
    *dark = shadow_dark;
    return 0;
}

int gbits_GComputeBoundingBox(GDeviceRecord *device, long box[4])
{
    const GDeviceModes &m = device->modes;
    double dcx = static_cast<double>(m.dcxdim), dcy = static_cast<double>(m.dcydim);
    double ucx = static_cast<double>(m.ucxdim), ucy = static_cast<double>(m.ucydim);
    // Without fillpage, the box is the device's position and size, unscaled: box[0] and box[1] are
    // the corner and box[2] and box[3] the opposite corner.
    if (!m.fillpage) {
        box[0] = m.dcxpos;
        box[1] = m.dcypos;
        box[2] = m.dcxpos + m.dcxdim;
        box[3] = m.dcypos + m.dcydim;
        return 0;
    }
    // A device of no size has no picture to scale.
    if (dcx <= 0 || dcy <= 0) {
        box[0] = box[1] = box[2] = box[3] = 0;
        return -1;
    }
    // In landscape the device's x runs along the user's y, and the smaller of the two scales is
    // chosen so that the picture fits.
    if (m.landscape) {
        double a = ucy / dcx, e = ucx / dcy;
        box[0] = box[1] = 0;
        if (a <= e) {
            box[2] = static_cast<long>(a * dcy);
            box[3] = static_cast<long>(ucy);
        } else {
            box[2] = static_cast<long>(ucx);
            box[3] = static_cast<long>(e * dcx);
        }
    } else {
        double e = ucx / dcx, a = ucy / dcy;
        // For example, device 100 by 50 on user 200 by 200 gives e 2 and a 4. The picture is
        // scaled by 2 to 200 by 100 and placed from y 100 up to 200.
        if (e <= a) {
            box[0] = 0;
            box[1] = static_cast<long>(ucy - e * dcy);
            box[2] = static_cast<long>(ucx);
            box[3] = static_cast<long>(ucy);
        } else {
            box[0] = box[1] = 0;
            box[2] = static_cast<long>(a * dcx);
            box[3] = static_cast<long>(ucy);
        }
    }
    return 0;
}
