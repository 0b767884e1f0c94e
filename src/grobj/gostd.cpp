// The standard methods of the graph classes: create and destroy, set-data,
// the cursor read-out in both directions, the zoom stack and mutate.

#include "gokeep.h"
#include "gomain.h"
#include "goshell.h"
#include "gsformat.h"
#include "seams.h"

#include "dsmgr.h"
#include "dsput.h"
#include "vxutil.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

// Implements the standard graph-class methods on a GoGraph: create fills in the placement, opens a
// canvas and marks the dataset range empty with -1, and destroy undoes that and removes the graph
// from other registries. Set-data gathers dataset statistics into the x, y and z axis blocks, or
// into one extra y axis block. The read-out then uses those blocks' scale procs: input maps a
// canvas point back to data values, and output maps data values forward and formats labels.
// Zooming keeps the current window in graph->zoom and a singly linked history in graph->zoomstack,
// whose last node is the newest. A graph with several y axes is refused by input and zoom here,
// and go_canvas_window holds the canvas window passed to the latest create.
Widget go_canvas_window = nullptr;

namespace {

// A missing scale proc is treated as the identity, so an unscaled axis passes values through
// unchanged.
double through(ScaleProc p, double v) { return p ? p(v) : v; }

void copy_text(char *out, const char *text)
{
    if (!out)
        return;
    // A null text becomes an empty label, and the copy is bounded by GO_LABEL_TEXT.
    safe_strcpy(out, text ? text : "", GO_LABEL_TEXT);
}

// A value as the data printer writes it: one wider than the column, one
// more decimal for a real column, blanks trimmed.
void print_value(const DozColDesc *type, double value, char *out)
{
    if (!out)
        return;
    // With no column description the width defaults to 10, so the field is 11 wide; the width is
    // later capped at GO_LABEL_TEXT-1.
    const int width = (type ? type->width : 10) + 1;
    // A real column with precision 2 prints with 3 decimals; every other column type gets 1.
    int precision = type && type->type == DOZ_T_REAL ? type->precision + 1 : 1;
    // Precision becomes 0 only when a real column carries precision -1, and that case is passed on
    // as -1.
    if (precision == 0)
        precision = -1;
    const char *p = dsprint_ds_sprint(&value, std::min(width, GO_LABEL_TEXT - 1), precision, DOZ_T_REAL);
    char trimmed[GO_LABEL_TEXT];
    safe_strcpy(trimmed, p ? p : "", sizeof trimmed);
    strbtrim(out, trimmed);
}

void free_stack(GoGraph *g)
{
    // The next pointer is read before each node is freed, because the node is gone afterwards.
    for (GoZoomStack *n = g->zoomstack; n;) {
        GoZoomStack *next = n->next;
        vx_free(n);
        n = next;
    }
    g->zoomstack = nullptr;
}

void unzoom(GoGraph *g)
{
    // Drops both the current window and the whole history, leaving the graph with no zoom state.
    if (g->zoom)
        vx_free(g->zoom);
    g->zoom = nullptr;
    free_stack(g);
}

void push(GoGraph *g, const GoZoomWindow &w)
{
    // Each node copies the window's limits, so later changes to graph->zoom do not alter the
    // history.
    auto *n = static_cast<GoZoomStack *>(vx_malloc(sizeof(GoZoomStack), 1));
    *n = GoZoomStack{w.ymax, w.ymin, w.xmax, w.xmin, nullptr};
    if (!g->zoomstack) {
        g->zoomstack = n;
        return;
    }
    // New nodes are appended at the tail, so the last node is always the most recent window.
    GoZoomStack *last = g->zoomstack;
    while (last->next)
        last = last->next;
    last->next = n;
}

// Sets the window (and *previous) to the next-to-last node's limits; with
// remove set the last node goes.  False with fewer than two nodes.
bool pop(GoGraph *g, GoZoomWindow *window, GoZoomWindow *previous, bool remove)
{
    GoZoomStack *n = g->zoomstack;
    // With one node there is no earlier window to go back to, so the caller unzooms instead.
    if (!n || !n->next)
        return false;
    GoZoomStack *before = nullptr;
    // The copy runs on every node except the last, so the values left behind are the next-to-last
    // node's. For nodes A, B, C the window ends at B, and with remove set C is freed.
    while (n->next) {
        window->ymax = n->ymax;
        window->ymin = n->ymin;
        window->xmax = n->xmax;
        window->xmin = n->xmin;
        if (previous) {
            previous->ymax = n->ymax;
            previous->ymin = n->ymin;
            previous->xmax = n->xmax;
            previous->xmin = n->xmin;
        }
        before = n;
        n = n->next;
    }
    if (remove) {
        vx_free(n);
        // before is non-null here because the guard above ensures at least two nodes.
        before->next = nullptr;
    }
    return true;
}

int parmsetdata(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale, int axis_mode)
{
    if (!graph)
        return 0;
    // A graph with one y axis takes statistics only from its first dataset; any other dataset is
    // ignored and reports 0.
    if (!graph->multiy && dataset != graph->first)
        return 0;
    const int axis = gomy_go_multiy_for_dataset(graph, dataset);
    // A dataset without its own y axis fills the shared x, y and z blocks; otherwise only that
    // axis's y block is filled.
    if (axis < 0)
        std_dataset_stats(graph, dataset, &graph->xblock, &graph->yblock, &graph->zblock, 1);
    else
        std_dataset_stats(graph, dataset, nullptr, gomy_go_multiy_axis(graph, axis), nullptr, 1);
    // The shared y block's count decides the no-data state, and the flag is also cleared on
    // success so an earlier null does not persist.
    if (graph->yblock.count == 0) {
        go_show_error(GO_NO_Y_DATA);
        dsmgr_ds_set_datanull(1);
    } else {
        dsmgr_ds_set_datanull(0);
    }
    // Auto-scaling runs only for an enabled axis with a proc supplied; otherwise set-data reports
    // 1 without rescaling.
    if (gomy_go_multiy_axis_enabled(graph, axis) && auto_scale)
        return auto_scale(graph, axis_mode);
    return 1;
}

}  // namespace

// ---- create, destroy, mutate -----------------------------------------------------------

int gostd_std_create_graph(GoGraph **graph, Widget canvas_window, const int placement[4])
{
    if (!graph || !placement)
        return 0;
    auto *g = static_cast<GoGraph *>(vx_malloc(sizeof(GoGraph), 1));
    // Zeroing the block leaves every pointer (zoom, zoomstack, canvas) null and every flag clear
    // before the chosen fields are set.
    memset(static_cast<void *>(g), 0, sizeof *g);
    g->kind = 0;
    g->x = placement[0];
    g->y = placement[1];
    g->width = placement[2];
    g->height = placement[3];
    go_canvas_window = canvas_window;
    g->canvas = go_open_canvas(canvas_window, placement);
    // -1 in first, last and kept means no dataset is attached; later methods test first < 0 for
    // that.
    g->first = g->last = g->kept = -1;
    // The counter is shared by every graph in the process, so serials start at 1 and are never
    // reused.
    static uint64_t made = 0;
    g->serial = ++made;
    *graph = g;
    return 1;
}

int gostd_std_create_2dz_graph(GoGraph **graph, Widget canvas_window, const int placement[4])
{
    if (!gostd_std_create_graph(graph, canvas_window, placement))
        return 0;
    (*graph)->kind2dz = 1;
    return 1;
}

void gostd_std_destroy_graph(GoGraph *graph)
{
    if (!graph)
        return;
    // The canvas is closed before the graph's other resources are released.
    if (graph->canvas)
        GCloseCanvas(graph->canvas);
    graph->canvas = nullptr;
    // The zoom window is freed here only for a graph with one y axis.
    if (!graph->multiy && graph->zoom)
        unzoom(graph);
    gomy_term_multiy(graph);  // the extra y axes' blocks share the zoom window's place
    gobj_go_destroy_objects(graph);
    gokeep_go_forget(graph);
    goprop_forget_graph_reports(graph);
    gomain_go_forget_rows_refused(graph);
    // Runs last, because each forget call above still receives the graph pointer.
    vx_free(graph);
}

int gostd_std_mutate_graph(GoGraph *graph, int)
{
    if (!graph)
        return 0;
    // Statistics are refreshed from the first dataset into the shared blocks; a graph with no data
    // skips this. The previous kind argument is not used.
    if (graph->first >= 0)
        std_dataset_stats(graph, graph->first, &graph->xblock, &graph->yblock, &graph->zblock, 1);
    graph->kind2dz = 0;
    return 1;
}

int gostd_std_mutate_2dz_graph(GoGraph *graph, int previous_kind)
{
    if (!gostd_std_mutate_graph(graph, previous_kind))
        return 0;
    graph->kind2dz = 1;
    return 1;
}

// ---- a change of kind ----------------------------------------------------------------------

namespace {

// What a data character says: the text of each of its bits.
std::string shapes(int character)
{
    // The order of this table gives the bit each text describes: bit 0 is the first entry, up to
    // bit 10.
    static const VxMsg<> *const texts[] = {&GO_SHAPE_0, &GO_SHAPE_1, &GO_SHAPE_2, &GO_SHAPE_3,
                                           &GO_SHAPE_4, &GO_SHAPE_5, &GO_SHAPE_6, &GO_SHAPE_7,
                                           &GO_SHAPE_8, &GO_SHAPE_9, &GO_SHAPE_10};
    std::vector<std::string> said;
    // Bits above 10 are ignored, and a character of 0 yields an empty string.
    for (int bit = 0; bit < 11; bit++)
        if (character & (1 << bit))
            said.push_back(vx_msgf(go_dy_nlsfd(), *texts[bit]));
    if (said.empty())
        return "";
    std::string out = said[0];
    // Joins parts with the NEXT separator, and uses the LAST separator before the final part. With
    // bits 0, 3 and 5 the result is part0, NEXT, part3, LAST, part5.
    for (size_t i = 1; i < said.size(); i++)
        out += vx_msgf(go_dy_nlsfd(), i + 1 == said.size() ? GO_SHAPES_LAST : GO_SHAPES_NEXT) + said[i];
    return out;
}

}  // namespace

int gostd_std_may_become(GoGraph *graph, int kind, int report)
{
    // An out-of-range kind or a missing class is refused silently, even when report is set.
    const GoClass *nc = kind >= 0 && kind < GO_CLASSES ? gomain_graph_class[kind] : nullptr;
    if (!graph || !nc)
        return 0;
    const std::string name = gomain_kind_name ? gomain_kind_name(kind) : std::to_string(kind);
    // Every refusal goes through this helper, so a message is shown only when report is non-zero
    // while 0 is returned either way.
    auto refuse = [&](auto say) {
        if (report)
            say();
        return 0;
    };
    if (graph->zoomed && !nc->zoom_allowed)
        return refuse([&] { go_show_error(GO_KIND_ZOOMED, name.c_str()); });
    if (graph->multiy && !nc->multiy_capable)
        return refuse([&] { go_show_error(GO_KIND_SEVERAL_Y, name.c_str()); });
    if (nc->multiy_capable && graph->zoomed && gomy_go_multiy_needed(graph))
        return refuse([&] { go_show_error(GO_KIND_ZOOMED_SEVERAL_Y, name.c_str()); });
    // A graph with no data passes once the zoom and axis checks are satisfied.
    if (graph->first < 0)
        return 1;
    for (int d = graph->first; d <= graph->last; d++) {
        const int character = dsmgr_ds_character(d);
        // A dataset whose character is 0 blocks any change of kind.
        if (character == 0)
            return refuse([&] { go_show_error(GO_KIND_NO_COLUMNS, name.c_str()); });
        // When kept is -1, every dataset is tested against the class mask and multi_dataset is
        // never consulted. Otherwise only the first is tested, and each later dataset needs a
        // class that accepts several datasets.
        if (graph->kept == -1 || d == graph->first) {
            // A match on any one bit of the mask is enough to accept the dataset.
            if (!(character & nc->character_mask))
                return refuse([&] {
                    go_show_error(GO_KIND_DATA_SHAPE, name.c_str(), shapes(character).c_str(),
                                  shapes(nc->character_mask).c_str());
                });
        } else if (!nc->multi_dataset) {
            return refuse([&] { go_show_error(GO_KIND_ONE_DATASET, name.c_str(), graph->last - graph->first + 1); });
        }
    }
    return 1;
}

void gostd_std_say_data_refused(GoGraph *graph, int character)
{
    const GoClass *c = graph ? gomain_go_class(graph) : nullptr;
    if (!c)
        return;
    const std::string name = gomain_kind_name ? gomain_kind_name(graph->kind) : std::to_string(graph->kind);
    go_show_error(GO_DATA_SHAPE, name.c_str(), shapes(character).c_str(), shapes(c->character_mask).c_str());
}

std::string gostd_std_data_refused_text(GoGraph *graph, int character)
{
    const GoClass *c = graph ? gomain_go_class(graph) : nullptr;
    if (!c)
        return "";
    const std::string name = gomain_kind_name ? gomain_kind_name(graph->kind) : std::to_string(graph->kind);
    // Builds the same message that gostd_std_say_data_refused shows, but returns it as text
    // instead of displaying it.
    return vx_msgf(go_dy_nlsfd(), GO_DATA_SHAPE, name.c_str(), shapes(character).c_str(),
                   shapes(c->character_mask).c_str());
}

// ---- set-data ------------------------------------------------------------------------------

int gostd_std_parmsetdata_scalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale)
{
    return parmsetdata(graph, dataset, auto_scale, GO_AXES_SCALAR);
}
int gostd_std_parmsetdata_x_nonscalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale)
{
    return parmsetdata(graph, dataset, auto_scale, GO_AXES_CATEGORY_X);
}
int gostd_std_parmsetdata_y_nonscalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale)
{
    return parmsetdata(graph, dataset, auto_scale, GO_AXES_CATEGORY_Y);
}
int gostd_std_parmsetdata_block_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale)
{
    return parmsetdata(graph, dataset, auto_scale, GO_AXES_BLOCK);
}
int gostd_std_setdata_scalar_graph(GoGraph *graph, int dataset)
{
    // The plain set-data entry points bind the standard auto-scale proc to the matching axis mode.
    return gostd_std_parmsetdata_scalar_graph(graph, dataset, std_auto_scale);
}
int gostd_std_setdata_x_nonscalar_graph(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_x_nonscalar_graph(graph, dataset, std_auto_scale);
}
int gostd_std_setdata_y_nonscalar_graph(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_y_nonscalar_graph(graph, dataset, std_auto_scale);
}

// ---- the read-out ------------------------------------------------------------------------

int gostd_std_input_graph(GoGraph *graph, const int point[2], int clamp, double **values,
                          const DozColDesc **xtype, const DozColDesc **ytype, char *text)
{
    // The pair is static, so the pointer given out through values stays valid after return but is
    // overwritten by the next input call from any graph.
    static double pair[2];
    if (values)
        *values = nullptr;
    if (text)
        *text = '\0';
    if (!graph || !point)
        return 0;
    if (graph->multiy) {
        go_say(GO_INPUT_MULTIY);
        return 0;
    }
    if (graph->first < 0 || !graph->canvas)
        return 0;
    double w[2];
    // If the point falls outside the canvas, a non-zero clamp still goes on with whatever world
    // position the mapping left in w.
    if (!gofill_go_map_to_world(graph->canvas, point, w) && !clamp)
        return 0;
    // World coordinates are sent through each axis's reverse scale proc to recover data values.
    pair[1] = through(scale_GGetReverseScaleProc(&graph->yblock.scale), w[1]);
    pair[0] = through(scale_GGetReverseScaleProc(&graph->xblock.scale), w[0]);
    // Only the x and y column types are reported; text is cleared above but never filled in here.
    gostat_go_get_tinfos(graph, graph->first, xtype, ytype, nullptr);
    if (values)
        *values = pair;
    return 1;
}

void gostd_std_get_label(GoGraph *graph, const char *format, const DozColDesc *type, double value, int,
                         char *text)
{
    if (!text)
        return;
    // A label with no format, no column type or a string column falls back to the data printer's
    // layout.
    if (!format || !*format || !type || type->type == DOZ_T_STRING) {
        print_value(type, value, text);
        return;
    }
    format_GSetupLabelFormat(format, type->type, 80, type->width, type->precision, -1);
    // While zoomed, the larger of the zoom window's two extents is passed along to adjust the
    // label format.
    if (graph && graph->zoomed && !graph->multiy && graph->zoom)
        format_GSetupZoomLabelAdjustment(std::max(graph->zoom->xextent, graph->zoom->yextent));
    char out[96] = {};
    format_GFormatLabel(out, &value, type->type);
    copy_text(text, out);
}

namespace {

const char *label_format(GoGraph *graph, int property)
{
    const char *f = static_cast<const char *>(goprop_go_property(graph, property, 0, 0));
    return f ? f : "";
}

int output(GoGraph *graph, GoReadout *r, int dataset, char *xtext, char *ytext, char *ztext, bool multiy,
           bool three)
{
    // Only mode 0 with request 0 and a values array is handled; the array is read and written as
    // three entries.
    if (!graph || !r || r->mode != 0 || r->request != 0 || !r->values)
        return 0;
    double *v = r->values;
    if (graph->first < 0)
        return 0;
    GoAxisBlock *y = &graph->yblock;
    // When multiy is set for a graph with several y axes, the dataset's own y axis block replaces
    // the shared one, if that dataset has one.
    if (multiy && graph->multiy) {
        const int axis = gomy_go_multiy_for_dataset(graph, dataset);
        gomy_go_set_multiy_coord(graph, dataset);
        if (GoAxisBlock *b = gomy_go_multiy_axis(graph, axis))
            y = b;
    }
    // The original data values are kept because the labels are printed from them after the array
    // is overwritten with forward-scaled values.
    const double x0 = v[0], y0 = v[1], z0 = v[2];
    v[1] = through(scale_GGetForwardScaleProc(&y->scale), y0);
    v[0] = through(scale_GGetForwardScaleProc(&graph->xblock.scale), x0);
    v[2] = through(scale_GGetForwardScaleProc(&graph->zblock.scale), z0);
    if (three)
        r->count = 3;
    // With no x text the call only converts the values; the count is left unchanged unless three
    // is set.
    if (!xtext)
        return 1;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    const int n = gostat_go_get_tinfos(graph, dataset, &xt, &yt, &zt);
    gostd_std_get_label(graph, label_format(graph, GP_YLABELFORMAT), yt, y0, 0, ytext);
    gostd_std_get_label(graph, label_format(graph, GP_XLABELFORMAT), xt, x0, 0, xtext);
    // The z label is made when the caller asks for three values or the dataset has three column
    // types; otherwise the z text is cleared and the count is 2.
    if (three || n == 3) {
        r->count = 3;
        gostd_std_get_label(graph, label_format(graph, GP_ZLABELFORMAT), zt, z0, 0, ztext);
    } else {
        r->count = 2;
        copy_text(ztext, "");
    }
    return 1;
}

}  // namespace

int gostd_std_input_kept(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                         const DozColDesc **ytype, char *text, GoInputRead &got)
{
    // The results are stored in got first, so the caller keeps them even when the separate output
    // pointers are null.
    const int r = gostd_std_input_graph(graph, point, clamp, &got.values, &got.xtype, &got.ytype, text);
    if (values)
        *values = got.values;
    if (xtype)
        *xtype = got.xtype;
    if (ytype)
        *ytype = got.ytype;
    return r;
}

int gostd_std_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                           char *ztext)
{
    // The 2D read-out follows a dataset's own y axis but only reports z when the dataset has a
    // third column.
    return output(graph, request, dataset, xtext, ytext, ztext, true, false);
}

int gostd_std_3d_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                              char *ztext)
{
    // The 3D read-out always reports three values and uses only the shared y block.
    return output(graph, request, dataset, xtext, ytext, ztext, false, true);
}

int gostd_std_2dz_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                               char *ztext)
{
    if (!graph || !request || request->mode != 0 || request->request != 0 || !request->values)
        return 0;
    // The count is set to 2 before the no-data check, so it is already 2 even when 0 is returned.
    request->count = 2;
    if (graph->first < 0)
        return 0;
    double *v = request->values;
    const double x0 = v[0], y0 = v[1], z0 = v[2];
    const double x = through(scale_GGetForwardScaleProc(&graph->xblock.scale), x0);
    const double y = through(scale_GGetForwardScaleProc(&graph->yblock.scale), y0);
    const double z = through(scale_GGetForwardScaleProc(&graph->zblock.scale), z0);
    // x and z make the canvas plane; y is the colour value.
    v[0] = x;
    v[1] = z;
    // In this example-free swap, the converted z lands in slot 1 and y in slot 2: values (x, y, z)
    // become (x, z, y) after scaling.
    v[2] = y;
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, dataset, &xt, &yt, &zt);
    // Labels here ignore the label format properties and always use the data printer's layout of
    // the unscaled values.
    print_value(xt, x0, xtext);
    print_value(yt, y0, ytext);
    print_value(zt, z0, ztext);
    return 1;
}

// ---- zooming ---------------------------------------------------------------------------------

int gostd_std_zoom_graph(GoGraph *graph, const double corner1[2], const double corner2[2],
                         GoZoomWindow *previous, int operation)
{
    if (!graph)
        return 0;
    if (graph->multiy) {
        go_say(GO_ZOOM_MULTIY_METHOD);
        return 0;
    }
    if (operation == 3) {
        if (!graph->zoom)
            return 0;
        // Operation 3 steps back through the history: it removes the newest node when corner1 is
        // null and otherwise only peeks at the next-to-last one. Fewer than two nodes ends zooming
        // altogether.
        if (!pop(graph, graph->zoom, previous, corner1 == nullptr)) {
            unzoom(graph);
            graph->zoomed = 0;
        }
        return 1;
    }
    // A missing corner drops all zoom state, but the zoomed flag is left as it is.
    if (!corner1 || !corner2) {
        unzoom(graph);
        return 1;
    }
    if (!graph->zoom) {
        graph->zoom = static_cast<GoZoomWindow *>(vx_malloc(sizeof(GoZoomWindow), 1));
        *graph->zoom = GoZoomWindow{};
    }
    GoZoomWindow &w = *graph->zoom;
    // corner1 supplies xmin and ymax and corner2 supplies xmax and ymin, so corner1 is the
    // top-left and corner2 the bottom-right.
    w.ymax = corner1[1];
    w.ymin = corner2[1];
    w.xmax = corner2[0];
    w.xmin = corner1[0];
    // Operation 2 replaces the current window without adding a history node; every other operation
    // records it.
    if (operation != 2)
        push(graph, w);
    return 1;
}

int gostd_graph_multi_zoomed(GoGraph *graph)
{
    // True only when the history holds at least two windows, which is when stepping back can stay
    // zoomed.
    return graph && !graph->multiy && graph->zoomstack && graph->zoomstack->next ? 1 : 0;
}

int gostd_zoom_stack_depth(const GoGraph *graph)
{
    int n = 0;
    // A graph with several y axes reports a depth of 0 whatever its stack holds.
    if (graph && !graph->multiy)
        for (const GoZoomStack *s = graph->zoomstack; s; s = s->next)
            n++;
    return n;
}

int gomain_go_get_zoom_limits(GoGraph *graph, char *xmin, char *xmax, char *vmin, char *vmax)
{
    if (!graph || !graph->zoomed || graph->multiy || !graph->zoom)
        return 0;
    GoClass *c = gomain_go_class(graph);
    if (!c || !c->output)
        return 0;
    char scratch[GO_LABEL_TEXT], scratch2[GO_LABEL_TEXT];
    // With coords2dz set, the window's vertical limits are z values rather than y, as in the 2dz
    // read-out.
    const bool vertical_z = graph->coords2dz != 0;
    const double corners[2][2] = {{graph->zoom->xmin, graph->zoom->ymin}, {graph->zoom->xmax, graph->zoom->ymax}};
    char *xs[2] = {xmin, xmax}, *vs[2] = {vmin, vmax};
    for (int i = 0; i < 2; i++) {
        // The vertical limit goes in slot 1 normally or slot 2 for a vertical z. Corner (2, 5)
        // with coords2dz set gives v = {2, 0, 5}.
        double v[3] = {corners[i][0], vertical_z ? 0 : corners[i][1], vertical_z ? corners[i][1] : 0};
        GoReadout r{0, 0, 0, v};
        char *x = xs[i] ? xs[i] : scratch;
        // Texts the caller does not want, or that belong to the unused axis, are written to
        // scratch buffers. The vertical limit's text is taken from the z output or the y output to
        // match slot 1 or slot 2.
        char *y = vertical_z ? scratch2 : (vs[i] ? vs[i] : scratch2);
        char *z = vertical_z ? (vs[i] ? vs[i] : scratch2) : scratch;
        // The class's own output method formats each corner, so the limits are labelled exactly as
        // that kind's read-out would label them.
        c->output(graph, &r, graph->first, x, y, z);
    }
    return 1;
}
