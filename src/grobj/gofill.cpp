// Services around drawing: fill modes from a hatch style, canvas points to
// world coordinates, zoom rectangles kept inside the world window, colour
// maps that colour data by one axis (with thresholds), and colour-map files.

#include "gomain.h"
#include <X11/Intrinsic.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// Shared by every canvas: 1 clamps mapped points to the world window, 2 to the axis box, and any
// other value leaves them unclamped.
int world_clip_mode = 1;

// Identity when the scale has no procedure.
double through(ScaleProc p, double v) { return p ? p(v) : v; }

// Whether threshold k holds a value: set, and not blanks only.
bool has_value(GoGraph *graph, int k)
{
    const char *text = static_cast<const char *>(goprop_go_property(graph, GP_THRESH_VAL, k, 0));
    // A null text, or one of only spaces and tabs, has no value: "  " gives false and " 3" gives
    // true.
    return text && text[strspn(text, " \t")] != '\0';
}

}  // namespace

void gofill_go_setup_fill_modes(GCanvasRecord *canvas, int style, long colour)
{
    if (!canvas)
        return;
    GFillModes f{};
    uint64_t mask = 0x3;
    f.colour = colour;
    // Style 0 or below gives fill style 0, style 1 gives 1, and every higher style gives style 2
    // with hatch style-2 (style 5 gives hatch 3); the wider mask is used only when a hatch is set.
    if (style <= 0) {
        f.style = 0;
    } else if (style == 1) {
        f.style = 1;
    } else {
        f.style = 2;
        f.hatch = style - 2;
        mask = 0x7;
    }
    GSetFillModes(canvas, mask, &f);
}

// Read by later calls of gofill_go_map_to_world.
void gofill_go_set_world_clip(int mode) { world_clip_mode = mode; }

int gofill_go_map_to_world(GCanvasRecord *canvas, const int point[2], double world[2])
{
    if (!canvas)
        return 0;
    // The int device point is widened for the GV_LONG vector; a failed transform or missing output
    // returns 0 and leaves world unchanged.
    int64_t p[2] = {point[0], point[1]};
    GVector in{GV_LONG, 0, 2, 1, {p, nullptr, nullptr}};
    GVector out{};
    if (GTransformPoints(canvas, GCS_DC, GCS_WC, &in, &out) != 0 || !out.data[0])
        return 0;
    const double *o = static_cast<const double *>(out.data[0]);
    world[0] = o[0];
    world[1] = o[1];
    // The output data is freed once the two coordinates are copied.
    gvector_GFreeVectorData(&out);
    const double *box;
    if (world_clip_mode == 1)
        box = canvas->modes.world;
    else if (world_clip_mode == 2)
        box = canvas->modes.axisbox;
    else
        return 1;
    int inside = 1;
    for (int a = 0; a < 2; a++) {
        // Elements a and a+3 are opposite corners of the box, so min and max accept them in either
        // order.
        const double lo = std::min(box[a], box[a + 3]), hi = std::max(box[a], box[a + 3]);
        if (world[a] < lo) {
            world[a] = lo;
            inside = 0;
        } else if (world[a] > hi) {
            world[a] = hi;
            inside = 0;
        }
    }
    // 1 when the point lay inside the box, 0 when any coordinate was clamped.
    return inside;
}

int gofill_go_clip_zoom_to_world(GCanvasRecord *canvas, GoZoomWindow *zoom)
{
    if (!canvas || !zoom)
        return 0;
    // The graph's whole world: a zoomed graph's world window is its zoom
    // window, its axis box stays the world a zoom narrows.
    const double *w = canvas->modes.world;
    const double *a = canvas->modes.axisbox;
    // The axis box is used only when it has extent in both x and y.
    if (a[0] != a[3] && a[1] != a[4])
        w = a;
    const double left = std::min(w[0], w[3]), right = std::max(w[0], w[3]);
    const double bottom = std::min(w[1], w[4]), top = std::max(w[1], w[4]);
    // The size is kept from before clamping, so a zoom pushed past an edge is slid back inside
    // rather than shrunk.
    const double width = zoom->xmax - zoom->xmin, height = zoom->ymax - zoom->ymin;
    zoom->xmin = std::clamp(zoom->xmin, left, right);
    zoom->xmax = std::clamp(zoom->xmax, left, right);
    zoom->ymin = std::clamp(zoom->ymin, bottom, top);
    zoom->ymax = std::clamp(zoom->ymax, bottom, top);
    // A zoom that collapses to zero width or height returns 0 with its clamped limits left in
    // place.
    if (zoom->xmin == zoom->xmax || zoom->ymin == zoom->ymax)
        return 0;
    // Example with a world of 0 to 100: a zoom from -20 to 10 clamps to 0 to 10 and then widens to
    // 0 to 30; one from 90 to 120 clamps to 90 to 100 and then becomes 70 to 100.
    if (zoom->xmin == left && zoom->xmax - zoom->xmin < width)
        zoom->xmax = std::min(left + width, right);
    if (zoom->ymin == bottom && zoom->ymax - zoom->ymin < height)
        zoom->ymax = std::min(bottom + height, top);
    if (zoom->xmax == right && zoom->xmax - zoom->xmin < width)
        zoom->xmin = std::max(right - width, left);
    if (zoom->ymax == top && zoom->ymax - zoom->ymin < height)
        zoom->ymin = std::max(top - height, bottom);
    return 1;
}

int gofill_go_get_colourmap_for_axis(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds, int axis)
{
    if (!graph || !graph->canvas)
        return 0;
    GCanvasRecord *canvas = graph->canvas;
    // Axis 0 uses the x block, 1 the given block or the y block, and any other value the z block.
    GoAxisBlock *b = axis == 0 ? &graph->xblock : axis == 1 ? (block ? block : &graph->yblock) : &graph->zblock;
    GThresholdModes th{};
    th.selector = static_cast<unsigned char>(b == &graph->zblock ? 4 : 1);
    // A default record has a count of 0, so every call first clears the thresholds of any earlier
    // call.
    gthresh_GSetThresholdModes(canvas, GTHM_COUNT | GTHM_SELECTOR, &th);

    const ScaleProc fwd = scale_GGetForwardScaleProc(&b->scale);
    // Data and scale limits go through the forward procedure before they reach
    // gcolval_GCheckForColourMap.
    const double dmin = through(fwd, b->min), dmax = through(fwd, b->max);
    const double smax = through(fwd, b->scale.max), smin = through(fwd, b->scale.min);

    GColourMapModes cm{};
    gcolval_GGetColourMapModes(canvas, &cm);
    long series = 0;
    // The first dataset takes the canvas's current line colour; every other dataset reads
    // GP_COLOUR at its offset from the first.
    if (dataset == graph->first) {
        GLineModes lm{};
        GGetLineModes(canvas, &lm);
        series = lm.colour;
    } else {
        const int *c = static_cast<const int *>(goprop_go_property(graph, GP_COLOUR, dataset - graph->first, 0));
        series = c ? *c : 0;
    }
    // Colouring by value for a series colour of -1, or when the mesh modes
    // ask for shaded colouring.
    GMeshModes mesh{};
    gmesh_GGetMeshModes(canvas, &mesh);
    int enabled = series == -1 || mesh.colouring == 2 ? 1 : 0;
    const int *range = static_cast<const int *>(goprop_go_property(graph, GP_CMAPRANGE, 0, 0));
    // A missing GP_CMAPRANGE or GP_AXISCOLOUR reads as 0.
    cm.range = static_cast<unsigned char>(range ? *range : 0);
    const int *axc = static_cast<const int *>(goprop_go_property(graph, GP_AXISCOLOUR, 0, 0));
    cm.special = axc ? *axc : 0;

    const int *usethresh = static_cast<const int *>(goprop_go_property(graph, GP_USETHRESH, 0, 0));
    // Thresholds apply only when GP_USETHRESH is set and the caller asks for them; they force
    // colouring on with range 2.
    if (usethresh && *usethresh && use_thresholds) {
        enabled = 1;
        cm.range = 2;
        th = GThresholdModes{};
        int n = 0;
        for (int k = 0; k < GTH_MAX; k++) {
            const double *v = nullptr;
            // Entry 0 is the base band: without a value of its own (the
            // thresholds dialog gives it none) it reaches down to the
            // lowest value, and nothing is evaluated or reported.
            static const double lowest = std::numeric_limits<double>::lowest();
            if (k == 0 && !has_value(graph, 0))
                v = &lowest;
            else
                v = static_cast<const double *>(goprop_go_property(graph, GP_THRESH_VAL, k, 1));
            // The list ends at the first missing value or at a value below the one before, so
            // stored values never decrease and count is the number kept.
            if (!v || (n > 0 && *v < th.values[n - 1]))
                break;
            th.values[n] = *v;
            // A missing colour, hatch, line style or marker property reads as 0 and is narrowed to
            // 16 bits.
            auto int16 = [&](int property) {
                const int *x = static_cast<const int *>(goprop_go_property(graph, property, k, 0));
                return static_cast<int16_t>(x ? *x : 0);
            };
            th.colours[n] = int16(GP_THRESH_COLOUR);
            th.fills[n] = int16(GP_THRESH_HATCH);
            th.lines[n] = int16(GP_THRESH_LSTYLE);
            th.markers[n] = int16(GP_THRESH_MARKER);
            n++;
        }
        th.count = static_cast<int16_t>(n);
        uint64_t mask = 0x3F;
        ScaleRec *xs = &graph->xblock.scale, *cs = &b->scale, *zs = &graph->zblock.scale;
        // The scale procedures are handed over only when any of the three scales has a reverse
        // procedure, and then all six are set, including null ones.
        if (scale_GGetReverseScaleProc(xs) || scale_GGetReverseScaleProc(cs) || scale_GGetReverseScaleProc(zs)) {
            th.x_forward = scale_GGetForwardScaleProc(xs);
            th.x_back = scale_GGetReverseScaleProc(xs);
            th.y_forward = scale_GGetForwardScaleProc(cs);
            th.y_back = scale_GGetReverseScaleProc(cs);
            th.z_forward = scale_GGetForwardScaleProc(zs);
            th.z_back = scale_GGetReverseScaleProc(zs);
            th.to_linear = gthresh_GThreshToLinear;
            th.from_linear = gthresh_GThreshFromLinear;
            mask |= GTHM_TOLINEAR | GTHM_FROMLINEAR | GTHM_XFORWARD | GTHM_XBACK | GTHM_YFORWARD | GTHM_YBACK |
                    GTHM_ZFORWARD | GTHM_ZBACK;
        }
        gthresh_GSetThresholdModes(canvas, mask, &th);
    }
    cm.mode = static_cast<unsigned char>(enabled);
    gcolval_GSetColourMapModes(canvas, GCMM_MODE | GCMM_RANGE | GCMM_SPECIAL, &cm);
    gcolval_GCheckForColourMap(canvas, 0, dmax, dmin, smax, smin);
    // Returns whether colouring by value was enabled.
    return enabled;
}

int gofill_go_get_colourmap(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds)
{
    return gofill_go_get_colourmap_for_axis(graph, block, dataset, use_thresholds, 1);
}

int gofill_go_get_colourmap_x(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds)
{
    return gofill_go_get_colourmap_for_axis(graph, block, dataset, use_thresholds, 0);
}

void gofill_go_forget_colourmap(GoGraph *graph)
{
    if (!graph || !graph->canvas)
        return;
    GColourMapModes cm{};
    cm.fixed = 0;
    // The fixed flag is cleared before the map is forgotten.
    gcolval_GSetColourMapModes(graph->canvas, GCMM_FIXED, &cm);
    GForgetColourMap(graph->canvas);
}

int gofill_go_allow_colourmap() { return gcolmap_GIsColourMapWorthIt(); }

int gofill_go_reset_y_axis_scaling(GoGraph *graph, int axis_mode, GoAutoScaleProc auto_scale,
                                   GoCoordinateProc coordinates)
{
    if (!graph || !graph->canvas || !auto_scale)
        return 0;
    GColourMapModes cm{};
    gcolval_GGetColourMapModes(graph->canvas, &cm);
    // The y block's data limits are replaced by the colour map's before autoscaling and stay
    // replaced if autoscaling fails.
    graph->yblock.min = cm.datamin;
    graph->yblock.max = cm.datamax;
    if (!auto_scale(graph, axis_mode))
        return 0;
    if (coordinates)
        coordinates(graph);
    // After rescaling and recomputing coordinates, the colour map's lower and upper limits follow
    // the new scale.
    cm.upper = graph->yblock.scale.max;
    cm.lower = graph->yblock.scale.min;
    gcolval_GSetColourMapModes(graph->canvas, GCMM_LOWER | GCMM_UPPER, &cm);
    return 1;
}

int go_split_path(const char *path, char directory[256], char name[256])
{
    // Paths longer than 255 characters are refused so both pieces fit their 256-byte buffers.
    if (!path || strlen(path) > 255)
        return 0;
    const char *slash = strrchr(path, '/');
    // "map" gives "./" and "map", "/map" gives "/" and "map", "a/b/map" gives "a/b" and "map", and
    // "dir/" gives "dir" and an empty name.
    if (!slash) {
        strcpy(directory, "./");
        strcpy(name, path);
    } else if (slash == path) {
        strcpy(directory, "/");
        strcpy(name, path + 1);
    } else {
        memcpy(directory, path, static_cast<size_t>(slash - path));
        directory[slash - path] = '\0';
        strcpy(name, slash + 1);
    }
    return 1;
}

int gofill_go_read_colourmap(Widget canvas_window, const char *path)
{
    char directory[256], name[256];
    if (!go_split_path(path, directory, name))
        return 0;
    GDeviceEntry entry{};
    if (GGetDevice(0, &entry) != 0) {
        go_say(GO_DEVICE_FAILED);
        return 0;
    }
    // The device is opened from entry 0 with basedevice 0, and on the widget's window and display
    // when a widget is given.
    uint64_t mask = entry.mask | GDM_BASEDEVICE;
    GDeviceModes m = entry.modes;
    m.basedevice = 0;
    if (canvas_window) {
        m.window = XtWindow(canvas_window);
        m.displayconn = XtDisplay(canvas_window);
        mask |= GDM_WINDOW | GDM_DISPLAYCONN;
    }
    GDeviceRecord *device = GOpenDevice(mask, &m, entry.tables);
    if (!device) {
        gdev_GFreeDeviceEntry(&entry);
        go_say(GO_DEVICE_FAILED);
        return 0;
    }
    const int r = gcolmap_GReadColourMapFile(device, directory, name);
    GCloseDevice(device);
    // 1 when the colour-map reader returns 0, else 0.
    return r == 0 ? 1 : 0;
}

int gofill_go_write_colourmap(const void *, const char *path)
{
    // A null or overlong path gives -1; otherwise the library's result is returned and the first
    // argument is not used.
    if (!path || strlen(path) > 255)
        return -1;
    return gcolmap_GWriteColourMapFile(path);
}
