// Style pixmaps: each picture is an X pixmap of the screen's depth holding
// what the graphics library draws, on the colour widget's background,
// through an X device opened on a pixmap of the picture's size (the
// installed X11 driver does the drawing; this layer links no driver).

#include "gopix.h"

#include "gomain.h"
#include "goshell.h"

#include "pelx.h"

#include <X11/StringDefs.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

int gopix_num_colour_entries = 0, gopix_num_linestyle_entries = 0, gopix_num_marker_entries = 0,
    gopix_num_hatch_entries = 0, gopix_num_font_entries = 0;

namespace {

constexpr int PICTURE_WIDTH = 38, PICTURE_HEIGHT = 16, WIDE_RAMP_WIDTH = 177;
constexpr double MARKER_SCALE = 7.0;

// The five tables and the display their pixmaps live on.
struct Pictures {
    Display *display = nullptr;
    std::vector<long> colours, lines, markers, hatches, fonts;
};
Pictures pictures;

// A device kept open on a scratch pixmap of one picture size, with one
// canvas on it: every picture of that size is drawn there, on the
// background, and copied into a pixmap of its own.  The device sees the
// drawable a device of the picture's own would see (its size, depth and
// screen) and each picture starts from the canvas's modes as it opened,
// so the picture is the same; what is saved is a device and a canvas
// opened for every picture (the drawable's geometry asked of the server,
// the tables, graphics contexts and colour map's colours set up).
struct Scratch {
    Pixmap pixmap = 0;
    GDeviceRecord *device = nullptr;
    GCanvasRecord *canvas = nullptr;
    int width = 0, height = 0;
    bool failed = false;  // its device would not open (said once)
    // The canvas's modes as it opened.
    GLineModes line{};
    GFillModes fill{};
    GMarkerModes marker{};
    GTextModes text{};
};

// What every picture is made with.
struct Painter {
    Display *display;
    Screen *screen;
    unsigned long background;
    GC gc = nullptr;  // the background fill and the copies (no exposure events)
    Scratch small, wide;
};

// A picture being drawn: its canvas on the scratch device.
struct Picture {
    Scratch *scratch = nullptr;
    GCanvasRecord *canvas = nullptr;
    double width = 0, height = 0;  // world units: the pixmap's pixels
};

// Opens an X device of the configured screen entry on the pixmap, giving
// its size and depth (the driver then need not ask the server for them).
GDeviceRecord *open_device(Display *display, Pixmap pixmap, int width, int height, int depth)
{
    GDeviceEntry entry{};
    if (GGetDevice(0, &entry) != 0)
        return nullptr;
    GDeviceModes m = entry.modes;
    m.protocol = GP_X;
    m.window = pixmap;
    m.displayconn = display;
    m.iswindow = 0;
    m.basedevice = 0;
    m.dcxdim = width;
    m.dcydim = height;
    m.bitdepth = depth;
    const uint64_t mask = entry.mask | GDM_PROTOCOL | GDM_WINDOW | GDM_DISPLAYCONN | GDM_ISWINDOW | GDM_BASEDEVICE |
                          GDM_DCXDIM | GDM_DCYDIM | GDM_BITDEPTH;
    GDeviceRecord *device = GOpenDevice(mask, &m, entry.tables);
    if (!device)
        gdev_GFreeDeviceEntry(&entry);
    return device;
}

Pixmap new_pixmap(const Painter &painter, int width, int height)
{
    return XCreatePixmap(painter.display, RootWindowOfScreen(painter.screen), static_cast<unsigned>(width),
                         static_cast<unsigned>(height), static_cast<unsigned>(DefaultDepthOfScreen(painter.screen)));
}

// The scratch device of a size, opened at its first picture; null when it
// cannot be (said so the first time).
GDeviceRecord *scratch_device(Painter &painter, Scratch &s, int width, int height)
{
    if (s.device || s.failed)
        return s.device;
    s.width = width;
    s.height = height;
    if (!painter.gc) {
        // No exposure events for the copies: a pixmap has no part to
        // expose, and each copy would have the server send a NoExpose
        // event that the connection then reads.
        XGCValues v{};
        v.foreground = painter.background;
        v.graphics_exposures = False;
        painter.gc =
            XCreateGC(painter.display, RootWindowOfScreen(painter.screen), GCForeground | GCGraphicsExposures, &v);
    }
    s.pixmap = new_pixmap(painter, width, height);
    s.device = s.pixmap ? open_device(painter.display, s.pixmap, width, height, DefaultDepthOfScreen(painter.screen))
                        : nullptr;
    if (!s.device) {
        s.failed = true;
        go_say(GO_PIXMAP_DEVICE_FAILED);
    }
    return s.device;
}

void close_scratch(Painter &painter, Scratch &s)
{
    if (s.device)
        GCloseDevice(s.device);  // and its canvas
    if (s.pixmap)
        XFreePixmap(painter.display, s.pixmap);
    s = Scratch{};
}

// The modes a picture changed given back: only the fields that differ
// are set (a hatch set again makes its stipple again, so a picture that
// sets its own hatch next does not have the first one's set back).
void restore_modes(const Scratch &s, bool sets_hatch)
{
    auto bit = [](bool differs, uint64_t b) { return differs ? b : uint64_t(0); };
    GLineModes l{};
    GGetLineModes(s.canvas, &l);
    const uint64_t line = bit(l.style != s.line.style, GLM_STYLE) | bit(l.colour != s.line.colour, GLM_COLOUR) |
                          bit(l.function != s.line.function, GLM_FUNCTION) | bit(l.flag != s.line.flag, GLM_CLOSE) |
                          bit(l.width != s.line.width, GLM_WIDTH);
    if (line)
        GSetLineModes(s.canvas, line, &s.line);
    GFillModes f{};
    GGetFillModes(s.canvas, &f);
    const uint64_t fill = bit(f.style != s.fill.style, GFM_STYLE) | bit(f.colour != s.fill.colour, GFM_COLOUR) |
                          bit(f.hatch != s.fill.hatch && !sets_hatch, GFM_HATCH) |
                          bit(f.rule != s.fill.rule, GFM_RULE) | bit(f.arc != s.fill.arc, GFM_ARC) |
                          bit(f.function != s.fill.function, GFM_FUNCTION);
    if (fill)
        GSetFillModes(s.canvas, fill, &s.fill);
    GMarkerModes m{};
    GGetMarkerModes(s.canvas, &m);
    const uint64_t marker = bit(m.index != s.marker.index, GMM_INDEX) | bit(m.scale != s.marker.scale, GMM_SCALE);
    if (marker)
        GSetMarkerModes(s.canvas, marker, &s.marker);
    GTextModes t{};
    GGetTextModes(s.canvas, &t);
    const uint64_t text = bit(t.font != s.text.font, GTM_FONT) | bit(t.colour != s.text.colour, GTM_COLOUR) |
                          bit(t.scale != s.text.scale, GTM_SCALE) | bit(t.angle != s.text.angle, GTM_ANGLE) |
                          bit(t.alignment != s.text.alignment, GTM_ALIGNMENT);
    if (text)
        GSetTextModes(s.canvas, text, &s.text);
}

// The scratch's canvas, opened at its first picture with its world the
// picture's pixels, y upwards; at the next ones given back the modes it
// opened with (but the hatch for a picture that sets its own).  Null when
// it cannot be opened (said so).
GCanvasRecord *scratch_canvas(Scratch &s, bool sets_hatch)
{
    if (s.canvas) {
        restore_modes(s, sets_hatch);
        return s.canvas;
    }
    GDeviceModes dm{};
    GGetDeviceModes(s.device, &dm);
    GCanvasModes cm{};
    cm.clip = 0;
    cm.coords = GCS_WC;
    cm.size[0] = cm.size[2] = cm.pssize[0] = cm.pssize[2] = dm.vdcxdim;
    cm.size[1] = cm.pssize[1] = dm.vdcydim;
    cm.world[3] = s.width;
    cm.world[4] = s.height;
    cm.world[5] = 1;
    s.canvas = GOpenCanvas(s.device, GCM_CLIP | GCM_COORDS | GCM_ORIGIN | GCM_SIZE | GCM_PSORIGIN | GCM_PSSIZE | GCM_WORLD,
                           &cm);
    if (!s.canvas) {
        go_say(GO_PIXMAP_CANVAS_FAILED);
        return nullptr;
    }
    GGetLineModes(s.canvas, &s.line);
    GGetFillModes(s.canvas, &s.fill);
    GGetMarkerModes(s.canvas, &s.marker);
    GGetTextModes(s.canvas, &s.text);
    return s.canvas;
}

// Closes the scratch devices and the painter's graphics context.
void close_painter(Painter &painter)
{
    close_scratch(painter, painter.small);
    close_scratch(painter, painter.wide);
    if (painter.gc)
        XFreeGC(painter.display, painter.gc);
    painter.gc = nullptr;
}

// One picture begun: the scratch of its size cleared to the background
// and its canvas ready; `sets_hatch` when the picture sets a hatch of its
// own.  The canvas is null when the device or canvas failed (said so);
// the picture then shows the background alone.
Picture create_pixmap_canvas(Painter &painter, int width, int height, bool sets_hatch = false)
{
    Picture p;
    p.scratch = width == PICTURE_WIDTH ? &painter.small : &painter.wide;
    GDeviceRecord *device = scratch_device(painter, *p.scratch, width, height);
    if (!p.scratch->pixmap)
        return p;
    XFillRectangle(painter.display, p.scratch->pixmap, painter.gc, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height));
    if (!device)
        return p;
    p.canvas = scratch_canvas(*p.scratch, sets_hatch);
    p.width = width;
    p.height = height;
    return p;
}

// The picture drawn: the scratch copied into a pixmap of its own, which is
// returned (-1 when there is none).
long finish(Painter &painter, Picture &p)
{
    const Scratch &s = *p.scratch;
    if (!s.pixmap)
        return -1;
    const Pixmap out = new_pixmap(painter, s.width, s.height);
    if (!out)
        return -1;
    XCopyArea(painter.display, s.pixmap, out, painter.gc, 0, 0, static_cast<unsigned>(s.width),
              static_cast<unsigned>(s.height), 0, 0);
    return static_cast<long>(out);
}

GVector point2(double *xy) { return GVector{GV_DOUBLE, 0, 2, 1, {xy, nullptr, nullptr}}; }

void set_colour(GCanvasRecord *c, long colour)
{
    GLineModes l{};
    l.style = 0;
    l.colour = colour;
    GSetLineModes(c, GLM_STYLE | GLM_COLOUR, &l);
}

// The box of `text` at `at` in the picture's pixels by the canvas's text
// modes; false when it cannot be measured.
bool sample_box(const Picture &p, const char *text, const GVector *at, double &w, double &h)
{
    short k[8];
    if (GGetTextLimits(p.canvas, text, at, k) != 0)
        return false;
    short x0 = k[0], x1 = k[0], y0 = k[1], y1 = k[1];
    for (int i = 1; i < 4; i++) {
        x0 = std::min(x0, k[2 * i]), x1 = std::max(x1, k[2 * i]);
        y0 = std::min(y0, k[2 * i + 1]), y1 = std::max(y1, k[2 * i + 1]);
    }
    w = x1 - x0;
    h = y1 - y0;
    return true;
}

// Shrinks the text scale until the sample fits inside its picture with two
// pixels to spare each side (a stroke text's ink starts up to its first
// glyph's left bearing before its box): text of any font follows the
// scale, and at the sample's scale a long name runs past the picture's
// ends.  The sizes a device font comes in are steps, so the fit is
// measured again after each change (a few times at most).
void fit_sample(const Picture &p, const char *text, const GVector *at)
{
    const double room_w = p.width - 4, room_h = p.height - 4;
    GTextModes t = p.canvas->text;
    for (int tries = 0; tries < 4; tries++) {
        double w = 0, h = 0;
        if (!sample_box(p, text, at, w, h) || (w <= room_w && h <= room_h))
            return;
        const double f = std::min(w > 0 ? room_w / w : 1.0, h > 0 ? room_h / h : 1.0);
        t.scale *= tries == 0 ? f : std::min(f, 0.9);
        GSetTextModes(p.canvas, GTM_SCALE, &t);
    }
}

// The whole picture as one rectangle.
void fill_rectangle(const Picture &p, bool ramp)
{
    double a[2] = {0, 0}, b[2] = {p.width, p.height};
    GVector va = point2(a), vb = point2(b);
    if (ramp)
        gdraw_GDrawColouredRectangle(p.canvas, &va, &vb, 0);
    else
        gdraw_GDrawRectangle(p.canvas, &va, &vb);
}

long draw_colour(Painter &painter, int index, int count)
{
    const bool ramp = index >= count - 2;
    Picture p = create_pixmap_canvas(painter, index == count - 1 ? WIDE_RAMP_WIDTH : PICTURE_WIDTH, PICTURE_HEIGHT);
    if (p.canvas) {
        if (!ramp) {
            set_colour(p.canvas, index);
            gofill_go_setup_fill_modes(p.canvas, 1, index);
        }
        fill_rectangle(p, ramp);
    }
    return finish(painter, p);
}

long draw_line_style(Painter &painter, int style)
{
    Picture p = create_pixmap_canvas(painter, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (p.canvas) {
        GLineModes l{};
        l.style = style;
        l.colour = 1;
        GSetLineModes(p.canvas, GLM_STYLE | GLM_COLOUR, &l);
        double a[2] = {0, p.height / 2}, b[2] = {p.width, p.height / 2};
        GVector va = point2(a), vb = point2(b);
        gdraw_GDrawLine(p.canvas, &va, &vb);
    }
    return finish(painter, p);
}

long draw_marker(Painter &painter, int marker)
{
    Picture p = create_pixmap_canvas(painter, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (p.canvas) {
        set_colour(p.canvas, 1);
        GMarkerModes m{};
        m.index = marker;
        m.scale = MARKER_SCALE;
        GSetMarkerModes(p.canvas, GMM_INDEX | GMM_SCALE, &m);
        double at[2] = {p.width / 2, p.height / 2};
        GVector v = point2(at);
        gdraw_GDrawMarkers(p.canvas, &v);
    }
    return finish(painter, p);
}

long draw_hatch(Painter &painter, int style)
{
    Picture p = create_pixmap_canvas(painter, PICTURE_WIDTH, PICTURE_HEIGHT, style >= 2);
    if (p.canvas) {
        set_colour(p.canvas, 1);
        gofill_go_setup_fill_modes(p.canvas, style, 1);
        fill_rectangle(p, false);
    }
    return finish(painter, p);
}

long draw_font(Painter &painter, int font)
{
    Picture p = create_pixmap_canvas(painter, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (p.canvas) {
        std::string sample = font == 1 ? "stroke" : "font";
        const GFont *f = gfont_GGetCanvasFont(p.canvas, font);
        if (f && f->name && f->name[0])
            sample.assign(f->name, strnlen(f->name, 6));
        GTextModes t{};
        t.font = font;
        t.colour = 1;
        t.scale = font == 1 ? 2.5 : 3.5;
        t.angle = 0;
        t.alignment = 4;  // centred
        GSetTextModes(p.canvas, GTM_FONT | GTM_COLOUR | GTM_SCALE | GTM_ANGLE | GTM_ALIGNMENT, &t);
        double at[2] = {p.width / 2, p.height / 2};
        GVector v = point2(at);
        fit_sample(p, sample.c_str(), &v);
        GPutText(p.canvas, &v, sample.c_str());
    }
    return finish(painter, p);
}

// The counts from the picture device (the scratch device of the small
// pictures, which stays open for them); false when none opens.
bool count_on_picture_device(Painter &painter)
{
    GDeviceRecord *device = scratch_device(painter, painter.small, PICTURE_WIDTH, PICTURE_HEIGHT);
    if (!device)
        return false;
    gopix_num_colour_entries = static_cast<int>(GGetNumColours(device)) + 2;
    gopix_num_linestyle_entries = static_cast<int>(GGetNumLines(device));
    gopix_num_marker_entries = std::max(0, static_cast<int>(GGetNumMarkers(device)) - 4);
    gopix_num_hatch_entries = static_cast<int>(GGetNumHatches(device)) + 2;
    gopix_num_font_entries = static_cast<int>(GGetNumFonts(device));
    return true;
}

long picture(const std::vector<long> &table, int index)
{
    return index >= 0 && static_cast<size_t>(index) < table.size() ? table[static_cast<size_t>(index)] : -1;
}

}  // namespace

int gopix_go_count_styles()
{
    if (gdev_GNumDevices() < 1)
        return 0;
    GDeviceEntry entry{};
    if (GGetDevice(0, &entry) != 0)
        return 0;
    auto length = [&](int t) { return entry.tables[t] ? static_cast<int>(entry.tables[t]->length) : 0; };
    gopix_num_colour_entries = static_cast<int>(GGetNumColoursIn(entry.tables[GT_COLOURS])) + 2;
    gopix_num_linestyle_entries = length(GT_LINES);
    gopix_num_marker_entries = std::max(0, length(GT_MARKERS) - 4);
    gopix_num_hatch_entries = length(GT_HATCHES) + 2;
    gopix_num_font_entries = length(GT_FONTS);
    gdev_GFreeDeviceEntry(&entry);
    return 1;
}

void gopix_go_free_pixmaps()
{
    for (std::vector<long> *t : {&pictures.colours, &pictures.lines, &pictures.markers, &pictures.hatches,
                                 &pictures.fonts}) {
        for (long p : *t)
            if (p != -1 && pictures.display)
                XFreePixmap(pictures.display, static_cast<Pixmap>(p));
        t->clear();
    }
    pictures.display = nullptr;
}

void gopix_go_initialise_pixmaps(Widget widget, Widget colour_widget)
{
    gopix_go_free_pixmaps();
    if (!widget) {
        gopix_go_count_styles();
        return;
    }
    Painter painter{XtDisplay(widget), XtScreen(widget), 0};
    Pixel background = WhitePixelOfScreen(painter.screen);
    XtVaGetValues(colour_widget ? colour_widget : widget, XtNbackground, &background, nullptr);
    painter.background = background;
    if (!count_on_picture_device(painter)) {
        close_painter(painter);
        gopix_go_count_styles();
        return;
    }
    pictures.display = painter.display;
    for (int i = 0; i < gopix_num_colour_entries; i++)
        pictures.colours.push_back(draw_colour(painter, i, gopix_num_colour_entries));
    for (int i = 0; i < gopix_num_linestyle_entries; i++)
        pictures.lines.push_back(draw_line_style(painter, i));
    for (int i = 0; i < gopix_num_marker_entries; i++)
        pictures.markers.push_back(draw_marker(painter, i));
    for (int i = 0; i < gopix_num_hatch_entries; i++)
        pictures.hatches.push_back(draw_hatch(painter, i));
    for (int i = 0; i < gopix_num_font_entries; i++)
        pictures.fonts.push_back(draw_font(painter, i));
    close_painter(painter);
    XFlush(painter.display);
}

long gopix_go_pelx_colour(int index, int wide, int *wide_out)
{
    const int ramp = gopix_num_colour_entries - 2;
    if (index == -1)
        index = ramp;
    if (index < 0 || index >= gopix_num_colour_entries - 1)
        return -1;
    if (index == ramp && wide) {
        if (wide_out)
            *wide_out = 1;
        return picture(pictures.colours, ramp + 1);
    }
    return picture(pictures.colours, index);
}

long gopix_go_pelx_linestyle(int index) { return index < gopix_num_linestyle_entries ? picture(pictures.lines, index) : -1; }
long gopix_go_pelx_marker(int index) { return index < gopix_num_marker_entries ? picture(pictures.markers, index) : -1; }
long gopix_go_pelx_hatch(int index) { return index < gopix_num_hatch_entries ? picture(pictures.hatches, index) : -1; }
long gopix_go_pelx_font(int index) { return index < gopix_num_font_entries ? picture(pictures.fonts, index) : -1; }
