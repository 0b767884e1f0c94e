// The graph class table, the draw preamble, and the one graph device with
// the graphs' canvases on it.

#include "gomain.h"

#include "gocateg.h"

#include "dsmgr.h"
#include "vxutil.h"

#include <X11/Intrinsic.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

GoClass *gomain_graph_class[GO_CLASSES];
std::string (*gomain_kind_name)(int kind) = nullptr;

namespace {

GDeviceRecord *current_device = nullptr;
int device_type = 0;
const GoPrintSettings *print_settings = nullptr;
unsigned long client_window = 0;
int run_mode = 0;
Widget canvas_window_seen = nullptr;  // the display canvas the screen device was last asked for

long clamp_long(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<long>(std::clamp(v, -9.2e18, 9.2e18));
}

int16_t clamp16(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

}  // namespace

// ---- classes and the draw protocol -------------------------------------------------

GoClass *gomain_go_class(const GoGraph *graph)
{
    if (!graph || graph->kind < 0 || graph->kind >= GO_CLASSES)
        return nullptr;
    return gomain_graph_class[graph->kind];
}

void gomain_go_set_run_mode(int mode) { run_mode = mode; }

namespace {

// The graphs whose last draw refused their data for too few rows, and
// those whose kind stopped its draw short.
std::vector<const GoGraph *> rows_refused, draw_refused;
int too_few_rows_held = 0;

std::string kind_name(const GoGraph *graph)
{
    return gomain_kind_name ? gomain_kind_name(graph->kind) : std::to_string(graph->kind);
}

}  // namespace

std::string gomain_go_too_few_rows_text(const GoGraph *graph)
{
    if (!graph)
        return "";
    return vx_msgf(go_dy_nlsfd(), GO_TOO_FEW_VALUES, kind_name(graph).c_str(),
                   static_cast<int>(graph->yblock.count));
}

int gomain_go_hold_too_few_rows(int hold)
{
    const int was = too_few_rows_held;
    too_few_rows_held = hold;
    return was;
}

bool gomain_go_rows_refused(const GoGraph *graph)
{
    return graph && std::find(rows_refused.begin(), rows_refused.end(), graph) != rows_refused.end();
}

void gomain_go_forget_rows_refused(const GoGraph *graph)
{
    std::erase(rows_refused, graph);
    std::erase(draw_refused, graph);
}

void gomain_go_note_draw_refused(const GoGraph *graph)
{
    if (graph && !gomain_go_draw_refused(graph))
        draw_refused.push_back(graph);
}

bool gomain_go_draw_refused(const GoGraph *graph)
{
    return graph && std::find(draw_refused.begin(), draw_refused.end(), graph) != draw_refused.end();
}

void gomain_go_say_too_few_rows(GoGraph *graph)
{
    if (!graph)
        return;
    if (!gomain_go_rows_refused(graph))
        rows_refused.push_back(graph);
    if (too_few_rows_held)
        return;
    go_show_error(GO_TOO_FEW_VALUES, kind_name(graph).c_str(), static_cast<int>(graph->yblock.count));
}

void gostd_std_draw_preamble(GoGraph *graph, int reason, uint64_t *flags, int *has_data, int *character,
                             int axis_mode, GoAutoScaleProc auto_scale, GoCoordinateProc coordinates)
{
    int dummy_has = 0, dummy_char = 0;
    uint64_t dummy_flags = 0;
    if (!has_data)
        has_data = &dummy_has;
    if (!character)
        character = &dummy_char;
    if (!flags)
        flags = &dummy_flags;
    *has_data = 0;
    GoClass *cls = gomain_go_class(graph);
    if (!graph || !cls)
        return;
    gomain_go_forget_rows_refused(graph);
    cls->coordinates = coordinates;
    goprop_go_property(graph, GP_DATAFUNC, cls->datafunc_qualifier, 0);
    // Lines are open unless the kind closes them: a close flag another
    // kind left on this canvas (the graph's kind switched) is not this one's.
    // At a reopen the canvas held may belong to a device already closed; the
    // new one starts with open lines.
    if (graph->canvas && reason != GO_REOPEN) {
        GLineModes open{};
        GSetLineModes(graph->canvas, GLM_CLOSE, &open);
    }

    int has = graph->first != -1;
    if (has) {
        *character = dsmgr_ds_character(graph->first);
        has = (cls->character_mask & *character) != 0 && graph->yblock.count != 0;
        // A category axis holds one category as well as many: one row
        // draws one bar, upright or lying.
        if (axis_mode == GO_AXES_CATEGORY_X || axis_mode == GO_AXES_CATEGORY_Y) {
            has = has && graph->yblock.count > 0;
        } else if (axis_mode != GO_AXES_SCALAR && has && !(graph->yblock.count > 1)) {
            has = 0;
            gomain_go_say_too_few_rows(graph);
        }
    }
    *has_data = has;
    auto coordinate = [&] {
        if (coordinates)
            coordinates(graph);
    };

    auto clear = [&] {
        if (graph->canvas)
            GClearCanvas(graph->canvas);
    };
    switch (reason) {
    case GO_REDRAW: break;
    case GO_NEW_DATA: {
        bool cleared = false;
        if (*flags == 0) {
            clear();
            cleared = true;
        }
        // Bars stand on the categories of every series: a series added to
        // them scales the axes again and draws them whole (the series' bars
        // share each slot), whatever the scaling switches say of the value
        // axis.  Drawn on the first series' axes, a category only a later
        // series has lost its bars and its label.
        const bool categories = gocateg_used(graph) && graph->last > graph->first;
        if (std_dataset_stats(graph, graph->first, &graph->xblock, &graph->yblock, &graph->zblock, 0) ||
            categories) {
            if (!cleared)
                clear();
            if (auto_scale && auto_scale(graph, axis_mode)) {
                if (*has_data)
                    coordinate();
                *flags = 0;
            }
        } else if (*has_data && graph->first == graph->last) {
            coordinate();
        }
        break;
    }
    case GO_ZOOM:
        if (graph->multiy) {
            go_say(GO_ZOOM_MULTIY);
            *has_data = 0;
            return;
        }
        clear();
        if (*has_data)
            coordinate();
        break;
    case GO_PROPERTIES:
        clear();
        if (cls->multiy_capable) {
            const int needed = gomy_go_multiy_needed(graph);
            if (needed && !graph->multiy) {
                graph->multiy = 1;
                gomy_init_multiy(graph);
                if (*has_data)
                    multiy_dataset_stats(graph);
            } else if (!needed && graph->multiy) {
                gomy_term_multiy(graph);
                graph->multiy = 0;
            }
        }
        if (*has_data) {
            std_dataset_stats(graph, graph->first, &graph->xblock, &graph->yblock, &graph->zblock, 0);
            if (auto_scale && auto_scale(graph, axis_mode))
                coordinate();
        }
        break;
    case GO_REPOSITION: {
        clear();
        const int placement[4] = {graph->x, graph->y, graph->width, graph->height};
        gomain_go_position_canvas(graph->canvas, placement);
        if (*has_data)
            coordinate();
        break;
    }
    case GO_REOPEN: {
        if (!(*flags & GO_KEEP_DEVICE))
            gomain_go_close_device();
        const int placement[4] = {graph->x, graph->y, graph->width, graph->height};
        graph->canvas = go_open_canvas(canvas_window_seen, placement);
        if (*has_data && graph->canvas)
            coordinate();
        break;
    }
    default: break;
    }
    // An axis refused as too short to draw has no device mapping at all.
    if (*has_data && gostat_go_axis_too_short(graph))
        *has_data = 0;
}

int gomain_go_graph_drawable(GoGraph *graph, int reason)
{
    if (reason != GO_PROPERTIES)
        return 1;
    const int *redraw = static_cast<const int *>(goprop_go_property(graph, GP_AUTO_REDRAW, 0, 0));
    return !redraw || *redraw != 0;
}

// ---- the graph device ------------------------------------------------------------------

namespace {

// The print kinds: protocol and device units per inch.
struct PrintKind {
    unsigned char protocol;
    double resolution;
};
const PrintKind print_kinds[6] = {{0, 0}, {GP_POSTSCRIPT, 720}, {GP_EPS, 720}, {GP_HPGL, 1021}, {GP_PCL, 75},
                                  {GP_IMAGE, 72}};

void copy_text(char (&field)[255], const char *text) { safe_strcpy(field, text ? text : "", sizeof field - 1); }

// Printing before any screen device was opened (headless, batch): the
// base device limits and transform, on which lengths in window pixels
// depend, are those the screen device would have at the canvas size (y
// downwards, as on the screen).
void ensure_base_device()
{
    long bx = 0, by = 0;
    gdev_GGetBaseDevLimits(&bx, &by);
    if (bx > 0 && by > 0)
        return;
    int w = 0, h = 0;
    go_dy_canvas_size(&w, &h);
    if (w < 2 || h < 2)
        return;
    GDeviceModes m{};
    GDeviceEntry screen{};
    if (GGetDevice(0, &screen) == 0) {
        m = screen.modes;
        gdev_GFreeDeviceEntry(&screen);
    }
    m.dcxdim = w;
    m.dcydim = h;
    gdev_GComputeVdcExtents(&m);
    GXform t{};
    const double sx = m.vdcxdim ? (w - 1.0) / m.vdcxdim : 1.0, sy = m.vdcydim ? (h - 1.0) / m.vdcydim : 1.0;
    t.forward = GXformPart{{0, 0, 0}, {sx, 0, 0, 0, sy, 0, 0, 0, sx}, {0, 0, 0}};
    t.inverse = GXformPart{{0, 0, 0}, {1 / sx, 0, 0, 0, 1 / sy, 0, 0, 0, 1 / sx}, {0, 0, 0}};
    gcoords_GHackXformToInvertYdim(&t, h - 1.0);
    gdev_GSetBaseTransform(&t);
    gdev_GSetBaseDevLimits(w, h);
}

GDeviceRecord *open_device(Widget canvas_window)
{
    GDeviceEntry entry{};
    // The library's list would wrap an index past its end round to another device.
    if (device_type < 0 || device_type >= gdev_GNumDevices() || GGetDevice(device_type, &entry) != 0) {
        go_say(GO_DEVICE_FAILED);
        return nullptr;
    }
    uint64_t mask = entry.mask | GDM_BASEDEVICE;
    GDeviceModes m = entry.modes;
    m.basedevice = 0;
    if (device_type == 0) {
        m.window = run_mode == 6 ? client_window : (canvas_window ? XtWindow(canvas_window) : 0);
        m.displayconn = canvas_window ? XtDisplay(canvas_window) : nullptr;
        m.basedevice = 1;
        mask |= GDM_WINDOW | GDM_DISPLAYCONN;
    } else if (device_type == 4) {
        m.displayconn = canvas_window ? XtDisplay(canvas_window) : nullptr;
        mask |= GDM_DISPLAYCONN;
    }
    if (device_type >= 1 && device_type <= 5) {
        const GoPrintSettings *ps = print_settings;
        const int kind = ps ? ps->kind : 0;
        if (kind < 1 || kind > 5) {
            gdev_GFreeDeviceEntry(&entry);
            go_say(GO_DEVICE_FAILED);
            return nullptr;
        }
        ensure_base_device();
        const GoDisplayHooks &h = go_display_hooks();
        if (kind == 5)
            m.scale = ps->image_option;
        if (ps->destination == 1) {
            copy_text(m.filename, ps->filename);
            m.output = 0;
            mask |= GDM_FILENAME;
        } else {
            const int command = kind <= 2 ? 1 : kind;  // the PostScript command serves EPS too
            const char *c = h.printer_command(command);
            if (!c || !*c)
                c = h.default_printer_command(command);
            copy_text(m.spoolcmd, c);
            m.output = 1;
            mask |= GDM_SPOOLCMD;
        }
        mask |= GDM_OUTPUT;
        const PrintKind &pk = print_kinds[kind];
        const double res = pk.resolution;
        if (kind == 3) {
            // An entry configured for HP-GL/2 stays HP-GL/2.
            if (m.protocol != GP_HPGL && m.protocol != GP_HPGL2)
                m.protocol = GP_HPGL;
            copy_text(m.prolog, h.hpgl_prolog());
            copy_text(m.epilog, h.hpgl_epilog());
            mask |= GDM_PROLOG | GDM_EPILOG;
        } else {
            m.protocol = pk.protocol;
            if (kind <= 2) {
                copy_text(m.prolog, h.ps_prolog());
                mask |= GDM_PROLOG;
            }
        }
        mask |= GDM_PROTOCOL;
        m.ucxdim = clamp_long(ps->page_width * res);
        m.ucydim = clamp_long(ps->page_height * res);
        m.landscape = ps->landscape ? 1 : 0;
        m.driverflag = ps->options[0];
        m.centre = ps->options[1];
        mask |= GDM_UCXDIM | GDM_UCYDIM | GDM_LANDSCAPE | GDM_DRIVERFLAG | GDM_CENTRE;
        if (gomain_go_margins_given(ps)) {
            // The page less the margins: a page with no room left is not
            // opened (the device would draw a strip or a mirror image).
            const double left = ps->left, right = ps->right, top = ps->top, bottom = ps->bottom;
            if (!gomain_go_page_has_room(ps)) {
                gdev_GFreeDeviceEntry(&entry);
                go_say(GO_DEVICE_FAILED);
                return nullptr;
            }
            m.fillpage = 0;
            m.dcxpos = clamp_long(left * res);
            m.dcypos = clamp_long(bottom * res);
            m.dcxdim = clamp_long(res * (ps->page_width - left - right));
            m.dcydim = clamp_long(res * (ps->page_height - top - bottom));
            mask |= 0x410A007E;
        } else {
            m.fillpage = 1;
            int w = 0, hgt = 0;
            go_dy_canvas_size(&w, &hgt);
            m.dcxdim = w;
            m.dcydim = hgt;
            mask |= GDM_DCXDIM | GDM_DCYDIM | GDM_FILLPAGE;
        }
    }
    GDeviceRecord *d = GOpenDevice(mask, &m, entry.tables);
    if (!d) {
        gdev_GFreeDeviceEntry(&entry);
        go_say(GO_DEVICE_FAILED);
        return nullptr;
    }
    if (device_type == 0) {
        GDeviceModes back{};
        GGetDeviceModes(d, &back);
        gdev_GSetBaseDevLimits(back.dcxdim, back.dcydim);
    }
    return d;
}

}  // namespace

int gomain_go_margins_given(const GoPrintSettings *ps)
{
    return ps && ps->left != -1 && ps->right != -1 && ps->top != -1 && ps->bottom != -1;
}

int gomain_go_page_has_room(const GoPrintSettings *ps)
{
    if (!ps)
        return 0;
    if (!gomain_go_margins_given(ps))
        return ps->page_width > 0 && ps->page_height > 0;
    return ps->page_width - ps->left - ps->right > 0 && ps->page_height - ps->top - ps->bottom > 0;
}

int gomain_go_set_device_type(int type, const GoPrintSettings *settings, int reopen)
{
    device_type = type;
    print_settings = settings;
    if (!(reopen & 0xff))
        return 1;
    gomain_go_close_device();
    current_device = open_device(canvas_window_seen);
    return current_device ? 1 : 0;
}

int gomain_go_device_type() { return device_type; }

GDeviceRecord *gomain_go_device_id(Widget canvas_window)
{
    if (canvas_window)
        canvas_window_seen = canvas_window;
    if (!current_device)
        current_device = open_device(canvas_window ? canvas_window : canvas_window_seen);
    return current_device;
}

GDeviceRecord *gomain_go_open_device_id() { return current_device; }

int gomain_go_close_device()
{
    // A file device reports here whether its output was written in full
    // and its spool command ended well.
    const int r = current_device ? GCloseDevice(current_device) : 0;
    current_device = nullptr;
    return r == 0 ? 1 : 0;
}

GCanvasRecord *go_open_canvas(Widget canvas_window, const int placement[4])
{
    GDeviceRecord *d = gomain_go_device_id(canvas_window);
    GCanvasRecord *c = d ? GOpenCanvas(d, 0, nullptr) : nullptr;
    if (!c) {
        go_say(GO_CANVAS_FAILED);
        return nullptr;
    }
    gomain_go_position_canvas(c, placement);
    return c;
}

void gomain_go_position_canvas(GCanvasRecord *canvas, const int placement[4])
{
    if (!canvas || !placement)
        return;
    GCanvasModes m{};
    long bx = 0, by = 0;
    gdev_GGetBaseDevLimits(&bx, &by);
    if (canvas->device->modes.basedevice || by <= 0) {
        // The screen device is the base device itself: no aspect to correct.
        double base[2] = {static_cast<double>(placement[0]), static_cast<double>(placement[1] + placement[3] - 1)};
        GVector in{GV_DOUBLE, 0, 2, 1, {base, nullptr, nullptr}}, out{};
        if (GTransformBaseToVdcPoints(&in, &out, 1, &canvas->device->modes) == 0 && out.data[0]) {
            const double *p = static_cast<const double *>(out.data[0]);
            m.origin[0] = clamp16(p[0]);
            m.origin[1] = clamp16(p[1]);
        }
        gvector_GFreeVectorData(&out);
    } else {
        // On another device the window's rectangles keep their places: the
        // origin is scaled along each axis as the size is, from the window's
        // bottom edge up.  The base-device aspect correction multiplies the
        // origin by the window's aspect (or its inverse), which is no
        // placement at all: only a graph at the window's left and bottom
        // edges stayed in its place.
        m.origin[0] = clamp16(GTransformLength(canvas, 5, 0, placement[0]));
        m.origin[1] = clamp16(GTransformLength(canvas, 5, 1, static_cast<double>(by - placement[1] - placement[3])));
    }
    m.size[0] = clamp16(GTransformLength(canvas, 5, 0, placement[2]));
    m.size[1] = clamp16(GTransformLength(canvas, 5, 1, placement[3]));
    m.size[2] = m.size[0];
    GSetCanvasModes(canvas, GCM_ORIGIN | GCM_SIZE, &m);
}

namespace {

// The height of a line of text in font `font` at `scale`, canvas units,
// measured in the stroke font whatever the font: a device's own font is
// drawn at an em that follows the stroke font's line at the same scale, so
// the one measure holds either, and the frame it sets is the same for every
// font and on every device (the device rounds nothing here).  A stroke font
// measures itself; a device font the first stroke font of the canvas's
// table.  0 when there is no stroke font.
double text_line_height(GCanvasRecord *c, int64_t font, double scale)
{
    if (!c || !c->device || !(scale > 0) || !std::isfinite(scale))
        return 0;
    const GFont *f = gfont_GGetCanvasFont(c, static_cast<long>(font));
    if (!f || !f->glyphs) {
        f = nullptr;
        GList *table = c->device->tables[GT_FONTS];
        const long n = glist_GGetListLen(table ? table : gfont_GGetDefaultFontTable());
        for (long i = 0; i < n && !f; i++)
            if (const GFont *s = gfont_GGetCanvasFont(c, i); s && s->glyphs && s->height > 0)
                f = s;
    }
    if (!f || !f->glyphs)
        return 0;
    long w = 0, h = 0, d = 0, b = 0;
    if (GFontMetrics("0Ag", f, 5 * scale, &w, &h, &d, &b) != 0)
        return 0;
    return std::max(0L, h + d);
}

int int_of(GoGraph *g, int property)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, property, 0, 0));
    return v ? *v : 0;
}

double double_of(GoGraph *g, int property)
{
    const double *v = static_cast<const double *>(goprop_go_property(g, property, 0, 0));
    return v && std::isfinite(*v) ? *v : 0;
}

// A title's line, in its font at its size.
double title_line_height(GoGraph *g)
{
    return text_line_height(g->canvas, int_of(g, GP_TITLEFONT), double_of(g, GP_TITLESIZE));
}

bool has_text(GoGraph *g, int property)
{
    const char *t = static_cast<const char *>(goprop_go_property(g, property, 0, 0));
    return t && t[strspn(t, " \t")] != '\0';
}

// The bottom margin a graph's texts need below its plot: the ticks, the
// gap and a line of x division labels, and beneath them a line of x title
// when there is one.  Division labels of the stroke fonts grow with the
// canvas, so a margin fixed in window pixels that holds them on a small
// window cuts them on a large one.
double bottom_text_room(GoGraph *g)
{
    GCanvasRecord *c = g->canvas;
    const double label = text_line_height(c, int_of(g, GP_LABELFONT), double_of(g, GP_LABELSIZE));
    double room = std::max(0, int_of(g, GP_LONGTICKLEN)) + std::max(0, int_of(g, GP_TICKSPACE)) + 1.75 * label;
    if (has_text(g, GP_XTITLE))
        room += 1.5 * title_line_height(g);
    return room;
}

// The top margin a vertical axis's title needs above the plot, where it
// goes level when the labels beside the axis leave it no room: half a line
// of the top division label and a line of title.
double top_text_room(GoGraph *g)
{
    if (!has_text(g, GP_YTITLE) && !has_text(g, GP_ZTITLE))
        return 0;
    GCanvasRecord *c = g->canvas;
    return 0.75 * text_line_height(c, int_of(g, GP_LABELFONT), double_of(g, GP_LABELSIZE)) +
           1.75 * title_line_height(g);
}

}  // namespace

void gomain_go_process_margins(GoGraph *graph, const GCanvasModes *modes, int64_t margins[4])
{
    static const int props[4] = {GP_LEFTMARGIN, GP_RIGHTMARGIN, GP_TOPMARGIN, GP_BOTTOMMARGIN};
    const int *units = static_cast<const int *>(goprop_go_property(graph, GP_MARGIN_UNITS, 0, 0));
    for (int i = 0; i < 4; i++) {
        const int *v = static_cast<const int *>(goprop_go_property(graph, props[i], 0, 0));
        const double margin = v ? *v : 0;
        const int axis = i < 2 ? 0 : 1;
        if (units && *units == 1) {
            const double size = modes ? modes->ccextent[axis] : 0;
            margins[i] = clamp_long(size / 100 * margin);
        } else if (graph && graph->canvas) {
            // Units 0 (and any other): a length in window pixels.
            const double vdc = GTransformLength(graph->canvas, 5, axis, margin);
            margins[i] = clamp_long(GTransformLength(graph->canvas, 2, axis, vdc));
        } else {
            margins[i] = 0;
        }
    }
    // Room below the plot for the labels and the x title however large the
    // canvas (the first of the vertical pair: canvas y runs upwards); the
    // margin set is the least kept.
    if (graph && graph->canvas && graph->first >= 0) {
        margins[2] = std::max<int64_t>(margins[2], clamp_long(bottom_text_room(graph)));
        margins[3] = std::max<int64_t>(margins[3], clamp_long(top_text_room(graph)));
    }
    // The plot keeps at least half the canvas along each axis: on a narrow
    // or low picture (half an inch of paper) the texts' room and the
    // margins set could take all of it, or more, and the plot then had no
    // size, or a negative one that put the drawing off its frame, off the
    // paper.  Both margins of the axis give up room in their proportion;
    // the texts then stand over the plot's edges, inside the picture.
    const int16_t *extent = modes ? modes->ccextent : graph && graph->canvas ? graph->canvas->modes.ccextent : nullptr;
    for (int axis = 0; extent && axis < 2; axis++) {
        int64_t &first = margins[2 * axis], &second = margins[2 * axis + 1];
        const double room = 0.5 * std::max(0.0, static_cast<double>(extent[axis]));
        const double taken = static_cast<double>(first) + static_cast<double>(second);
        if (first >= 0 && second >= 0 && taken > room) {
            first = clamp_long(std::floor(static_cast<double>(first) * room / taken));
            second = clamp_long(std::floor(static_cast<double>(second) * room / taken));
        }
    }
}

void gomain_go_set_wid(unsigned long window) { client_window = window; }
unsigned long gomain_go_get_wid() { return client_window; }

void gomain_go_clear_area(Display *display, unsigned long window, int x, int y, unsigned width, unsigned height,
                          int exposures)
{
    if (run_mode == 6)
        window = client_window;
    if (!display || window == 0)
        return;
    XClearArea(display, window, x, y, width, height, exposures ? True : False);
}

void gomain_go_set_background(long colour) { GSetCanvasColour(colour); }

void gomain_go_get_colour(GoGraph *graph, long *colour, int property, int fallback_property)
{
    const int *v = static_cast<const int *>(goprop_go_property(graph, property, 0, 0));
    long c = v ? *v : 0;
    if (c == -1) {
        const int *f = static_cast<const int *>(goprop_go_property(graph, fallback_property, 0, 0));
        c = f ? *f : 0;
    }
    if (colour)
        *colour = c;
}

void gomain_go_use_world_coordinates(GCanvasRecord *canvas)
{
    if (!canvas)
        return;
    GCanvasModes m{};
    m.coords = GCS_WC;
    GSetCanvasModes(canvas, GCM_COORDS, &m);
}

void gomain_go_set_world_clipping(GCanvasRecord *canvas)
{
    if (!canvas)
        return;
    GCanvasModes m{};
    m.clip = 3;
    GSetCanvasModes(canvas, GCM_CLIP, &m);
}
