// The wafer-map kind: a map of die values over a round wafer.  The grid is
// the map kind's, filled by the format's binning method; with the outline
// on, the grid spans the wafer, a cell whose middle lies outside its
// circle is never filled, empty dies wholly inside are filled in
// `wfmisscolour`, and the outline is drawn with its flat.  The plot area
// is square so that the wafer stays round.
//
// A die at (x, z) is the cell from its node one die size up and right.
// Where the diameter is unset, the wafer is the one that holds the dies of
// the data: centred on them, through the corner of the die farthest out,
// with one node per die; where only the centre is unset, it is the dies'
// middle.

#include "gomap.h"

#include "grkind.h"

#include "goaxes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

struct Wafer {
    double diameter = 0;
    bool outline = false;  // the outline is on and the diameter known
    double die_x = 1, die_y = 1, cx = 0, cz = 0;
    int fspot = 0;
    int64_t miss = 0;
    bool labels = false;
    // What the dies must give: the diameter (with the centre and one node
    // per die), or only the centre.
    bool derive_diameter = false, derive_centre = false;
    // One node per die: the first node and the node counts along x and z.
    bool lattice = false;
    double x0 = 0, z0 = 0;
    long nx = 0, nz = 0;
    // The nodes of a new grid that the data reached (node i * nz + k).
    std::vector<char> reached;
    // The data ranges the draw replaced, put back at every exit.
    bool saved = false;
    double xmin = 0, xmax = 0, zmin = 0, zmax = 0;
};

// A double property that is a limit text (null: the fallback).
double limit(GoGraph *g, int p, double fallback, bool *set = nullptr)
{
    const double *v = static_cast<const double *>(goprop_go_property(g, p, 0, 1));
    if (set)
        *set = v != nullptr && std::isfinite(*v);
    return v && std::isfinite(*v) ? *v : fallback;
}

Wafer read_wafer(GoGraph *g)
{
    Wafer w;
    bool has = false, has_x = false, has_z = false;
    w.diameter = limit(g, GP_WFDIAMETER, 0, &has);
    const bool on = gk_iprop(g, GP_WFOUTLINE) != 0;
    w.die_x = limit(g, GP_DIE_X, 1.0);
    w.die_y = limit(g, GP_DIE_Y, 1.0);
    if (!(w.die_x > 0))
        w.die_x = 1.0;
    if (!(w.die_y > 0))
        w.die_y = 1.0;
    w.cx = limit(g, GP_WFCENTRE_X, 0.0, &has_x);
    w.cz = limit(g, GP_WFCENTRE_Y, 0.0, &has_z);
    w.derive_diameter = on && !(has && w.diameter > 0);
    w.derive_centre = on && (w.derive_diameter || !has_x || !has_z);
    w.outline = on && has && w.diameter > 0;
    w.fspot = gk_iprop(g, GP_WFFSPOT);
    w.miss = gk_iprop(g, GP_WFMISSCOLOUR);
    w.labels = gk_iprop(g, GP_LABELDIE) != 0;
    return w;
}

// The wafer from the first dataset's dies, where the format leaves it
// unset; false when there are no dies.
bool from_dies(GoGraph *g, Wafer &w)
{
    const GoTupleReader reader = gz_reader(g);
    double x_lo = HUGE_VAL, x_hi = -HUGE_VAL, z_lo = HUGE_VAL, z_hi = -HUGE_VAL;
    std::vector<std::array<double, 2>> dies;
    GoTuple t{};
    t.dataset = g->first;
    for (;;) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        goprop_go_next_point(&t);
        if (goprop_null_tuple(&t) || !t.x || !t.y || !t.z || !std::isfinite(*t.x) || !std::isfinite(*t.z))
            continue;
        dies.push_back({*t.x, *t.z});
        x_lo = std::min(x_lo, *t.x);
        x_hi = std::max(x_hi, *t.x);
        z_lo = std::min(z_lo, *t.z);
        z_hi = std::max(z_hi, *t.z);
    }
    if (dies.empty())
        return false;
    if (w.derive_centre) {
        w.cx = (x_lo + x_hi + w.die_x) * 0.5;
        w.cz = (z_lo + z_hi + w.die_y) * 0.5;
    }
    if (!w.derive_diameter)
        return true;
    // Through the farthest corner of a die.
    double far = 0;
    for (const auto &d : dies) {
        const double a = std::max(std::fabs(d[0] - w.cx), std::fabs(d[0] + w.die_x - w.cx));
        const double b = std::max(std::fabs(d[1] - w.cz), std::fabs(d[1] + w.die_y - w.cz));
        far = std::max(far, std::hypot(a, b));
    }
    w.diameter = 2 * far;
    // One node per die, from the die lowest along each axis, over the
    // wafer's square.
    const double r = far;
    auto nodes = [](double lowest, double size, double from, double to, double *first, long *count) {
        const double i0 = std::floor((from - lowest) / size + 1e-9), i1 = std::floor((to - lowest) / size + 1e-9);
        *first = lowest + i0 * size;
        *count = static_cast<long>(i1 - i0) + 1;
        return *count >= 2 && *count <= 512;
    };
    w.lattice = nodes(x_lo, w.die_x, w.cx - r, w.cx + r, &w.x0, &w.nx) &&
                nodes(z_lo, w.die_y, w.cz - r, w.cz + r, &w.z0, &w.nz);
    return w.diameter > 0;
}

void label_modes(GoGraph *g, GCanvasRecord *c)
{
    GTextModes t{};
    t.font = gk_iprop(g, GP_LABELFONT);
    long colour = 1;
    gomain_go_get_colour(g, &colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    t.colour = colour;
    t.scale = gk_dprop(g, GP_LABELSIZE);
    t.angle = 0;
    t.alignment = 4;  // centred
    GSetTextModes(c, GTM_FONT | GTM_COLOUR | GTM_SCALE | GTM_ANGLE | GTM_ALIGNMENT, &t);
}

// The middle of the flat, in degrees, by its position (1 to 4), and half
// the angle its chord cuts off the circle.
constexpr double FLAT_MIDDLE[5] = {0, 90, 270, 0, 180};
constexpr double FLAT_HALF = 20;

// Whether the cell of half sizes (hx, hz) whose middle lies at (a, b) from
// the wafer's centre lies past the flat of position `spot` on a wafer of
// radius r: its corner nearest the centre along the flat's middle farther
// than the chord (half sizes 0: its middle).
bool beyond_flat(int spot, double a, double b, double hx, double hz, double r)
{
    if (spot < 1 || spot > 4)
        return false;
    const double m = FLAT_MIDDLE[spot] / 180 * std::numbers::pi, c = std::cos(m), s = std::sin(m);
    const double nearest = a * c + b * s - std::fabs(c) * hx - std::fabs(s) * hz;
    return nearest > r * std::cos(FLAT_HALF / 180 * std::numbers::pi);
}

Wafer &own(GzMapDraw &s) { return *static_cast<Wafer *>(s.own); }

void prepare(GzMapDraw &s)
{
    GoGraph *g = s.graph;
    Wafer &w = own(s);
    if (w.derive_centre && from_dies(g, w) && w.diameter > 0)
        w.outline = true;
    if (!w.outline)
        return;
    const double r = w.diameter * 0.5;
    // The farthest the data reach from the centre along x or z.
    const double reach = std::max({std::fabs(g->xblock.min - w.cx), std::fabs(g->xblock.max - w.cx),
                                   std::fabs(g->zblock.min - w.cz), std::fabs(g->zblock.max - w.cz)});
    w.saved = true;
    w.xmin = g->xblock.min;
    w.xmax = g->xblock.max;
    w.zmin = g->zblock.min;
    w.zmax = g->zblock.max;
    g->xblock.min = w.cx - r;
    g->xblock.max = w.cx + r;
    g->zblock.min = w.cz - r;
    g->zblock.max = w.cz + r;
    if (w.diameter > 2 * reach && wafer_auto_scale(g))
        set_wafer_coordinates(g);
}

// The grid over the wafer that holds the dies: one node per die where the
// grid's size is the format's default, else the size the user set over
// the same span (nearest-node binning then refuses dies off its nodes).
GzExtent extent(GzMapDraw &s)
{
    const Wafer &w = own(s);
    if (!w.outline || !w.lattice)
        return gz_data_extent(s.graph, s.nx, s.nz);
    GoGraph *g = s.graph;
    const ScaleProc fx = scale_GGetForwardScaleProc(&g->xblock.scale);
    const ScaleProc fz = scale_GGetForwardScaleProc(&g->zblock.scale);
    const GoFormat *standard = goprop_go_default_graph_format();
    const bool set = standard && (gk_iprop(g, GP_GRIDX) != standard->gridx || gk_iprop(g, GP_GRIDZ) != standard->gridz);
    return GzExtent{gk_through(fx, w.x0), gk_through(fx, w.x0 + w.die_x * static_cast<double>(w.nx - 1)),
                    gk_through(fz, w.z0), gk_through(fz, w.z0 + w.die_y * static_cast<double>(w.nz - 1)),
                    set ? s.nx : w.nx, set ? s.nz : w.nz};
}

bool may_reuse(GzMapDraw &s) { return !own(s).labels; }

int64_t special(GzMapDraw &s) { return own(s).miss; }

void completed(GzMapDraw &s)
{
    Wafer &w = own(s);
    if (!w.outline || !s.grid)
        return;
    GoGraph *g = s.graph;
    const double cx = gk_through(scale_GGetForwardScaleProc(&g->xblock.scale), w.cx);
    const double cz = gk_through(scale_GGetForwardScaleProc(&g->zblock.scale), w.cz);
    const double r = w.diameter * 0.5;
    ggrid_GGridMaskValues(g->canvas, s.grid, cx, cz, r);
    // Only dies of the data are drawn: a node the completion gave a value
    // is left empty (a die without data, in `wfmisscolour` inside the
    // wafer), and so is a cell off the wafer: its middle outside the
    // circle or past the flat.
    GGrid &grid = *s.grid;
    // On a grid of one node per die each cell is a die of the data, drawn
    // unless it lies wholly past the flat (the chord may cross the dies of
    // the row next to it); on any other grid a cell is the grid's, and one
    // whose middle lies past the flat is off the wafer.
    const bool per_die = std::fabs(grid.dx - w.die_x) <= 1e-9 * w.die_x && std::fabs(grid.dz - w.die_y) <= 1e-9 * w.die_y;
    const double hx = per_die ? 0.5 * grid.dx : 0, hz = per_die ? 0.5 * grid.dz : 0;
    const bool known = w.reached.size() == static_cast<size_t>(grid.nx) * static_cast<size_t>(grid.nz);
    for (long i = 0; i < grid.nx; i++)
        for (long k = 0; k < grid.nz; k++) {
            const double a = grid.x0 + (static_cast<double>(i) + 0.5) * grid.dx - cx;
            const double b = grid.z0 + (static_cast<double>(k) + 0.5) * grid.dz - cz;
            if (a * a + b * b > r * r || beyond_flat(w.fspot, a, b, hx, hz, r) ||
                (known && !w.reached[static_cast<size_t>(i * grid.nz + k)]))
                grid.values[i][k] = GGridCell{0.0, 0.0};
        }
    w.reached.clear();
}

void filled(GzMapDraw &s, const GGrid *grid)
{
    Wafer &w = own(s);
    w.reached.assign(static_cast<size_t>(grid->nx) * static_cast<size_t>(grid->nz), 0);
    for (long i = 0; i < grid->nx; i++)
        for (long k = 0; k < grid->nz; k++)
            w.reached[static_cast<size_t>(i * grid->nz + k)] = grid->values[i][k].weight != 0.0;
}

// The axis lines taken as the drawing's first boxes: a die's value that
// would stand on one is left out as one over another value is.
void take_axis_lines(GoGraph *g)
{
    for (int axis : {0, 2}) {
        double from[2], to[2], away[2];
        if (!go_axis_line(g, axis, from, to, away))
            continue;
        double p[4] = {from[0], from[1], to[0], to[1]};
        GVector in{GV_DOUBLE, 0, 2, 2, {p, nullptr, nullptr}}, out{};
        if (GTransformPoints(g->canvas, GCS_CC, GCS_DC, &in, &out) == 0 && out.data[0] && out.count == 2) {
            const double ax = gvector_GGetValue(&out, 0, 0), ay = gvector_GGetValue(&out, 0, 1);
            const double bx = gvector_GGetValue(&out, 1, 0), by = gvector_GGetValue(&out, 1, 1);
            const double box[4] = {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
            goaxes_take_box(g->canvas, box);
        }
        gvector_GFreeVectorData(&out);
    }
}

// Every die's value at its cell's centre: the cells the mesh map draws,
// the last row and column (one step past the last node) included; a value
// that would meet one put before it, or leave the plot, is left out.
void first_drawn(GzMapDraw &s)
{
    if (!own(s).labels || !s.grid || !s.grid->values)
        return;
    GoGraph *g = s.graph;
    // The dies' values are the first texts of this drawing.
    goaxes_forget_text_boxes(g->canvas);
    take_axis_lines(g);
    const GGrid *grid = s.grid;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(g, g->first, &xt, &yt, &zt);
    const char *format = static_cast<const char *>(goprop_go_property(g, GP_YLABELFORMAT, 0, 0));
    const ScaleProc back = scale_GGetReverseScaleProc(&g->yblock.scale);
    // The labels take the label colour from the device's own colours: the
    // colour map the cells were filled from is still in use, and would
    // give its own colour of that number.
    GDeviceRecord *device = g->canvas->device;
    const int16_t in_use = device->modes.colourmap;
    device->modes.colourmap = -1;
    label_modes(g, g->canvas);
    for (long i = 0; i < grid->nx; i++)
        for (long k = 0; k < grid->nz; k++) {
            const GGridCell &node = grid->values[i][k];
            if (node.weight == 0.0)
                continue;
            char text[GO_LABEL_TEXT] = "";
            gostd_std_get_label(g, format ? format : "", yt, gk_through(back, node.value), 0, text);
            // Dies too small for their values get every value that
            // meets none put before it, inside the plot.
            goaxes_put_if_clear(g->canvas, grid->x0 + (static_cast<double>(i) + 0.5) * grid->dx,
                                grid->z0 + (static_cast<double>(k) + 0.5) * grid->dz, text, GO_PUT_IN_PLOT);
        }
    device->modes.colourmap = in_use;
}

void walked(GzMapDraw &s)
{
    const Wafer &w = own(s);
    if (w.outline)
        draw_wafer_outline(s.graph, w.cx, w.cz, w.diameter, w.fspot);
}

void finish(GzMapDraw &s)
{
    Wafer &w = own(s);
    before_return(s.graph, w.saved, w.xmin, w.xmax, w.zmin, w.zmax);
    w.saved = false;
}

int preamble_auto_scale(GoGraph *graph, int axis_mode) { return gostd_std_3d_auto_scale(graph, axis_mode); }

const GzMapKind wafer_kind = {preamble_auto_scale, set_wafer_coordinates, -1, prepare, extent, may_reuse,
                              special, filled, completed, first_drawn, walked, finish};

}  // namespace

void before_return(GoGraph *graph, bool restore, double xmin, double xmax, double zmin, double zmax)
{
    if (!graph || !restore)
        return;
    graph->xblock.min = xmin;
    graph->xblock.max = xmax;
    graph->zblock.min = zmin;
    graph->zblock.max = zmax;
}

int wafer_auto_scale(GoGraph *graph) { return graph ? gostd_std_3d_auto_scale(graph, GO_AXES_BLOCK) : 0; }

void set_wafer_coordinates(GoGraph *graph)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasRecord *c = graph->canvas;
    gomain_go_open_device_id();
    GCanvasModes m{};
    GGetCanvasModes(c, &m);
    int64_t margin[4] = {0, 0, 0, 0};
    gomain_go_process_margins(graph, &m, margin);
    double width = static_cast<double>(m.ccextent[0] - margin[0] - margin[1]);
    double height = static_cast<double>(m.ccextent[1] - margin[2] - margin[3]);
    double left = static_cast<double>(margin[0]), bottom = static_cast<double>(margin[2]);
    const ScaleProc fx = scale_GGetForwardScaleProc(&graph->xblock.scale);
    const ScaleProc fz = scale_GGetForwardScaleProc(&graph->zblock.scale);
    double w[4] = {0, 0, 0, 0};  // x first, z first, x last, z last
    scale_GetFirstDiv(&graph->xblock.scale, &w[0]);
    scale_GetLastDiv(&graph->xblock.scale, &w[2]);
    scale_GetFirstDiv(&graph->zblock.scale, &w[1]);
    scale_GetLastDiv(&graph->zblock.scale, &w[3]);
    w[0] = gk_through(fx, w[0]);
    w[2] = gk_through(fx, w[2]);
    w[1] = gk_through(fz, w[1]);
    w[3] = gk_through(fz, w[3]);
    if (graph->zoomed && !graph->multiy && graph->zoom) {
        w[0] = graph->zoom->xmin;
        w[1] = graph->zoom->ymin;
        w[2] = graph->zoom->xmax;
        w[3] = graph->zoom->ymax;
    } else {
        // Half a small division more at each end.
        const double widen = scale_GetDivSize(&graph->zblock.scale) /
                             (2.0 * std::max(1, scale_GetNumSDivs(&graph->zblock.scale)));
        if (std::isfinite(widen)) {
            w[0] -= widen;
            w[1] -= widen;
            w[2] += widen;
            w[3] += widen;
        }
    }
    // Device units per data unit across and up; the larger brought down to
    // the smaller, the plot area centred.  An empty window keeps the area.
    const double across = width / (w[2] - w[0]), up = height / (w[3] - w[1]);
    if (std::isfinite(across) && std::isfinite(up) && across > 0 && up > 0) {
        if (across > up) {
            const double ratio = up / across;
            left += (1 - ratio) * width * 0.5 + 0.5;
            width = ratio * width + 0.5;
        } else if (up > across) {
            const double ratio = across / up;
            bottom += (1 - ratio) * height * 0.5 + 0.5;
            height = ratio * height + 0.5;
        }
    }
    auto clamp16 = [](double v) {
        return static_cast<int16_t>(std::clamp(std::isfinite(v) ? v : 0, -32768.0, 32767.0));
    };
    m.dimension = 2;
    m.psorigin[0] = clamp16(left);
    m.psorigin[1] = clamp16(bottom);
    m.pssize[0] = clamp16(width);
    m.pssize[1] = clamp16(height);
    m.pssize[2] = clamp16(width);
    m.fit[0] = m.fit[1] = -1;
    m.angle1 = m.angle2 = 0;
    m.world[0] = m.axisbox[0] = w[0];
    m.world[3] = m.axisbox[3] = w[2];
    m.world[1] = m.axisbox[1] = w[1];
    m.world[4] = m.axisbox[4] = w[3];
    GSetCanvasModes(c, GCM_DIMENSION | GCM_PSORIGIN | GCM_PSSIZE | GCM_ANGLE1 | GCM_ANGLE2 | GCM_FIT | GCM_WORLD |
                    GCM_AXISBOX, &m);
    graph->coords2dz = 1;
}

void draw_wafer_outline(GoGraph *graph, double cx, double cz, double diameter, int spot)
{
    if (!graph || !graph->canvas || !(diameter > 0))
        return;
    GCanvasRecord *c = graph->canvas;
    GLineModes kept{};
    GGetLineModes(c, &kept);
    GLineModes lm{};
    lm.colour = gk_iprop(graph, GP_AXISCOLOUR);
    GSetLineModes(c, GLM_COLOUR, &lm);
    cx = gk_through(scale_GGetForwardScaleProc(&graph->xblock.scale), cx);
    cz = gk_through(scale_GGetForwardScaleProc(&graph->zblock.scale), cz);
    const double r = diameter * 0.5, pi = std::numbers::pi;
    gk_clip_selector(c, 1);
    if (spot >= 1 && spot <= 4) {
        const double a0 = (FLAT_MIDDLE[spot] - FLAT_HALF) / 180 * pi, a1 = (FLAT_MIDDLE[spot] + FLAT_HALF) / 180 * pi;
        // Round from the flat's far end to its near end, then the chord.
        goaxes_go_draw_circular_arc(c, cx, cz, r, a1, a0 + 2 * pi);
        gk_line(c, cx + r * std::cos(a0), cz + r * std::sin(a0), cx + r * std::cos(a1), cz + r * std::sin(a1));
    } else {
        goaxes_go_draw_circular_arc(c, cx, cz, r, 0, 2 * pi);
    }
    GSetLineModes(c, GLM_COLOUR, &kept);
}

int gowafer_draw_graph(GoGraph *graph, int reason, uint64_t *flags)
{
    Wafer w = graph ? read_wafer(graph) : Wafer{};
    return gz_map_draw(graph, reason, flags, wafer_kind, &w);
}

int gowafer_setdata_graph(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_block_graph(graph, dataset, gostd_std_3d_auto_scale);
}
