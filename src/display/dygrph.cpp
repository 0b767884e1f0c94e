// The graph view's list of graphs, their placement on the canvas, and the
// guarded drawing of one graph.

#include "dygrph.h"

#include "dlmess.h"
#include "dsmgr.h"
#include "dyheap.h"
#include "dymain.h"
#include "dymark.h"
#include "dymsgs.h"
#include "goobjdrw.h"
#include "goprop.h"
#include "goshell.h"
#include "gotvar.h"
#include "seams.h"
#include "vxutil.h"

#include <Xm/Xm.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Singly linked through `next`; new graphs are appended at the tail, so walking the list goes in
// creation order, which is also the order in which graphs are redrawn.
GoGraph *graphs = nullptr;  // in creation order
// `selected` is the graph with the select box that property changes and texts apply to; `focussed`
// is the graph new data goes to; `maximised` is the graph enlarged to fill the canvas.
GoGraph *selected = nullptr, *previous_selected = nullptr, *focussed = nullptr, *maximised = nullptr;
// The maximised graph's x, y, width and height from before it was enlarged, put back by the
// restore functions.
int saved_rect[4] = {0, 0, 0, 0};
// Written by new_graph and at the end of resize; resize uses the previous values as the base of
// its ratios.
int canvas_w = 0, canvas_h = 0;  // the size the rectangles were laid out for
int graph_mode = 0;
int backing_store = 0;
volatile sig_atomic_t stop_flag = 0;
// Read and written only while dygrph_hooks offers no getter or setter for the order.
int own_data_order = 3;  // while no menu holds the order

int data_order() { return dygrph_hooks.data_order ? dygrph_hooks.data_order() : own_data_order; }
void store_data_order(int order)
{
    if (dygrph_hooks.set_data_order)
        dygrph_hooks.set_data_order(order);
    else
        own_data_order = order;
}

// In the action handler's part below.
void select_box(bool draw);
void bell();
void clear_canvas();
void clear_area(int x, int y, int width, int height);

// Null for a null graph, a kind outside 0..GO_CLASSES-1 or an empty class slot; callers use this
// to skip destroying, drawing or checking graphs without a class.
const GoClass *class_of(const GoGraph *g)
{
    return g && g->kind >= 0 && g->kind < GO_CLASSES ? gomain_graph_class[g->kind] : nullptr;
}

// A property that is not there reads as 0.
int iprop(GoGraph *g, int p, int q = 0)
{
    const int *v = static_cast<const int *>(goprop_go_property(g, p, q, 0));
    return v ? *v : 0;
}

void set_iprop(GoGraph *g, int p, int v, int q = 0) { goprop_go_set_property(g, p, q, &v); }

// The live size while a canvas widget exists, otherwise the size the rectangles were last laid out
// for.
void canvas_size(int *w, int *h)
{
    if (dymain_dy_canvas()) {
        dymain_dy_get_canvas_size(w, h);
        return;
    }
    *w = canvas_w;
    *h = canvas_h;
}

// A linear scan, used to reject a null or unknown graph and to skip graphs that have left the
// list.
bool in_list(const GoGraph *g)
{
    for (GoGraph *p = graphs; p; p = p->next)
        if (p == g)
            return true;
    return false;
}

// Margins in absolute units follow the graph's size: top and bottom by
// the height ratio, left and right by the width ratio.
void scale_margins(GoGraph *g, double wr, double hr, bool round)
{
    // Only margin units 0 are scaled; margins in any other unit stay as they are.
    if (iprop(g, GP_MARGIN_UNITS) != 0)
        return;
    const int props[4] = {GP_TOPMARGIN, GP_BOTTOMMARGIN, GP_LEFTMARGIN, GP_RIGHTMARGIN};
    for (int i = 0; i < 4; i++) {
        const double r = i < 2 ? hr : wr;
        const double v = iprop(g, props[i]) * r;
        // With rounding, a margin of 7 scaled by 1.5 becomes 11; without it, 10. Resize rounds,
        // while maximise, restore and position truncate.
        set_iprop(g, props[i], static_cast<int>(round ? std::lround(v) : std::trunc(v)));
    }
}

// The graph's size changed by these ratios: absolute margins and the
// annotation objects follow.
void follow_size(GoGraph *g, double wr, double hr, bool round, int absolute)
{
    scale_margins(g, wr, hr, round);
    // The repositioning call takes the height ratio before the width ratio.
    gobjdrw_reposition_objects(g, hr, wr, absolute);
}

void set_rect(GoGraph *g, const int r[4])
{
    g->x = r[0];
    g->y = r[1];
    g->width = r[2];
    g->height = r[3];
}

// Used after one graph is drawn anew, so that graphs it overlaps are painted again; a null
// `except2` excepts nothing more.
void draw_others(GoGraph *except1, GoGraph *except2, int reason)
{
    for (GoGraph *p = graphs; p; p = p->next)
        if (p != except1 && p != except2)
            dygrph_dy_draw_graph(p, reason, 0);
}

// Whether the data ranges of the graph can be drawn at all.
bool ranges_usable(GoGraph *g)
{
    auto finite = [](const GoAxisBlock &b) { return std::isfinite(b.min) && std::isfinite(b.max); };
    // A block still holding the pair max -DBL_MAX, min DBL_MAX has taken no data, and counts as
    // unusable like a non-finite one.
    auto empty = [](const GoAxisBlock &b) { return b.max == -DBL_MAX && b.min == DBL_MAX; };
    if (g->multiy) {
        // Every dataset from first to last whose multi-y axis is enabled needs a finite, non-empty
        // axis block; when `first` is -1 the loop does not run.
        for (int d = g->first; d >= 0 && d <= g->last; d++) {
            const int axis = gomy_go_multiy_for_dataset(g, d);
            if (!gomy_go_multiy_axis_enabled(g, axis))
                continue;
            const GoAxisBlock *b = gomy_go_multiy_axis(g, axis);
            if (!b || !finite(*b) || empty(*b))
                return false;
        }
    }
    // The x, y and z blocks are checked in every case, multi-y or not.
    for (const GoAxisBlock *b : {&g->xblock, &g->yblock, &g->zblock})
        if (!finite(*b) || empty(*b))
            return false;
    return true;
}

}  // namespace

// Every hook is optional; each call site tests its hook before calling it.
DyGraphHooks dygrph_hooks{};

// ---- list, selection and focus ----------------------------------------------

GoGraph *dygrph_dy_selected_graph() { return selected; }
GoGraph *dygrph_dy_focussed_graph() { return focussed; }
int dygraph_dy_is_focussed_graph(GoGraph *graph) { return graph && graph == focussed; }

// Returns 0 only for a graph not in the list, null included; choosing the graph already selected
// returns 1 and changes nothing, hooks included.
int dygraph_dy_select_graph(GoGraph *graph, int select)
{
    if (!in_list(graph))
        return 0;
    if (select && graph != selected) {
        // All flags are cleared first, so at most one listed graph has `selected` set.
        for (GoGraph *p = graphs; p; p = p->next)
            p->selected = 0;
        graph->selected = 1;
        previous_selected = selected;
        selected = graph;
        // The markers follow the class of the new graph.
        if (dymark_dy_selection_enabled()) {
            const GoClass *c = class_of(graph);
            const bool markers = c && (c->modes & GO_MODE_MARKERS);
            if (markers)
                dymark_dy_unsupress_markers();
            else
                dymark_dy_supress_markers();
            if (markers)
                dy_select_action(DY_MARK_NEW_SELECTION, nullptr, 0);
        }
        if (dygrph_hooks.selection_changed)
            dygrph_hooks.selection_changed();
    }
    return 1;
}

// Leaves exactly one graph with `focused` set; the graph is not checked for null.
static void focus(GoGraph *graph)
{
    for (GoGraph *p = graphs; p; p = p->next)
        p->focused = 0;
    graph->focused = 1;
    focussed = graph;
}

void dygraph_dy_get_graph_state(int *count, GoGraph **sel, GoGraph **foc, int *keeps)
{
    int n = 0;
    for (GoGraph *p = graphs; p; p = p->next)
        n++;
    if (count)
        *count = n;
    if (sel)
        *sel = selected;
    if (foc)
        *foc = focussed;
    if (keeps)
        *keeps = focussed && focussed->kept != -1;
}

// The caller must give `ids` room for the count dygraph_dy_get_graph_state reports.
void dygraph_dy_get_graph_ids(GoGraph **ids)
{
    int i = 0;
    for (GoGraph *p = graphs; p; p = p->next)
        ids[i++] = p;
}

int dygrph_dy_graph_has_data() { return focussed && focussed->kept != -1; }

namespace {

// Why a graph does not draw a dataset.
enum Refusal { DRAWS, NO_GRAPH, NO_CHARACTER, SHAPE, ONE_DATASET };

// Checks in order: a null graph, a graph with no class or dataset -1 gives NO_GRAPH, leaving
// `*character` untouched; a dataset of character 0 gives NO_CHARACTER; a graph keeping nothing, or
// the graph's first dataset, must share a bit with the class's character mask (else SHAPE); any
// further dataset is accepted only by multi-dataset classes.
Refusal refusal(GoGraph *graph, int dataset, int *character)
{
    const GoClass *c = class_of(graph);
    if (!graph || !c || dataset == -1)
        return NO_GRAPH;
    *character = dsmgr_ds_character(dataset);
    if (*character == 0)
        return NO_CHARACTER;
    if (graph->kept == -1 || dataset == graph->first)
        return *character & c->character_mask ? DRAWS : SHAPE;
    return c->multi_dataset ? DRAWS : ONE_DATASET;
}

// While nonzero, new_data does not show refusals in a box.
int held_refusals = 0;

}  // namespace

int dygrph_dy_graph_dataset_compatible(GoGraph *graph, int dataset, int report)
{
    int character = 0;
    const Refusal r = refusal(graph, dataset, &character);
    // NO_GRAPH is never reported, even with `report` set.
    if (report) {
        switch (r) {
        case NO_CHARACTER: go_show_error(DY_NO_CHARACTER); break;
        // The box says why, as the kind's choice does: the data's shape
        // and the shapes the kind draws.
        case SHAPE: gostd_std_say_data_refused(graph, character); break;
        case ONE_DATASET: go_show_error(DY_ONE_DATASET_ONLY); break;
        default: break;
        }
    }
    return r == DRAWS ? 1 : 0;
}

// Gives the reason as text, for callers that show it themselves; DRAWS and NO_GRAPH both give an
// empty string.
std::string dygrph_dy_graph_refusal(GoGraph *graph, int dataset)
{
    int character = 0;
    switch (refusal(graph, dataset, &character)) {
    case NO_CHARACTER: return vx_msgf(go_dy_nlsfd(), DY_NO_CHARACTER);
    case SHAPE: return gostd_std_data_refused_text(graph, character);
    case ONE_DATASET: return vx_msgf(go_dy_nlsfd(), DY_ONE_DATASET_ONLY);
    default: return "";
    }
}

int dygrph_dy_hold_refusals(int hold)
{
    // The previous setting is returned so a caller can put it back.
    const int was = held_refusals;
    held_refusals = hold;
    return was;
}

int dygrph_dy_take_format_kind(GoGraph *g)
{
    // Returns 0, changing nothing, when the format names a kind with no class.
    const int kind = g->format->graphtype;
    GoClass *c = kind >= 0 && kind < GO_CLASSES ? gomain_graph_class[kind] : nullptr;
    if (!c)
        return 0;
    if (kind != g->kind) {
        const int old = g->kind;
        g->kind = kind;
        // `kind` is stored before mutate runs, and mutate is given the old kind.
        c->mutate(g, old);
    }
    // Multi-y is switched on once a capable class needs it; nothing here switches it off.
    if (c->multiy_capable && !g->multiy && gomy_go_multiy_needed(g)) {
        g->multiy = 1;
        gomy_init_multiy(g);
    }
    return 1;
}

GoGraph *dygrph_dy_new_graph(int with_data, int interactive, int redraw, const int *rect)
{
    dymain_dy_show_raw_message("");
    int w = 0, h = 0;
    canvas_size(&w, &h);
    // The size at creation becomes the base for the next resize's ratios.
    canvas_w = w;
    canvas_h = h;
    // Class 0 creates every graph; take_format_kind then turns it into the default format's kind.
    const GoClass *c0 = gomain_graph_class[0];
    if (!c0)
        return nullptr;
    // The canvas inset by 5 on each side: an 800 by 600 canvas gives 5, 5, 790, 590.
    int r[4] = {5, 5, w - 10, h - 10};
    bool have = false;
    if (interactive) {
        XRectangle x{};
        // When no rectangle is drawn the given `rect`, and after it the default, are used instead.
        if (dymain_dy_get_rectangle(&x, 0)) {
            r[0] = x.x, r[1] = x.y, r[2] = x.width, r[3] = x.height;
            have = true;
        }
    }
    if (!have && rect)
        std::copy_n(rect, 4, r);
    GoGraph *g = nullptr;
    if (c0->create(&g, dymain_dy_canvas(), r) != 1 || !g)
        return nullptr;
    // Each graph owns its own copy of the default format; clear_graph deletes it.
    g->format = new GoFormat(*goprop_go_default_graph_format());
    dygrph_dy_take_format_kind(g);
    dygrph_dy_restore_graph(redraw);
    GoGraph *old_focus = focussed;
    // The graph that had the focus keeps the data it shows; one that has
    // shown none (a graph just made) has nothing to keep, and nothing
    // stands in the way of the new one.
    if (old_focus && old_focus->kept == -1 && old_focus->last != -1) {
        const int shown = old_focus->last;
        if (dygrph_dy_graph_dataset_compatible(old_focus, shown, 0)) {
            dsmgr_ds_retain();
            old_focus->kept = shown;
        } else if (graph_mode) {
            go_show_error(DY_CANNOT_KEEP);
        }
    }
    // Appending at the tail keeps the list in creation order.
    GoGraph **tail = &graphs;
    while (*tail)
        tail = &(*tail)->next;
    *tail = g;
    g->next = nullptr;
    focus(g);
    // The box is erased around the old selection before the selection moves, then drawn around the
    // new graph.
    if (redraw)
        select_box(false);
    dygraph_dy_select_graph(g, 1);
    if (redraw)
        select_box(true);
    // A result not kept by the old graph goes to the new one; after the
    // old graph kept its data the archive's current slot is empty.
    if (redraw && with_data && dsmgr_ds_current_exists()) {
        // The old graph is drawn again with its kept dataset as its last one before the current
        // data goes to the new focus.
        if (old_focus && old_focus->kept != -1) {
            old_focus->last = old_focus->kept;
            dygrph_dy_draw_graph(old_focus, GO_NEW_DATA, 0);
        }
        dygrph_dy_new_data(1);
    }
    return g;
}

void dygrph_dy_clear_graph(int redraw, int new_graph)
{
    // The hook runs while the graphs still exist.
    if (dygrph_hooks.graphs_clearing)
        dygrph_hooks.graphs_clearing();
    for (GoGraph *p = graphs; p;) {
        // The next link and the format are read before destroy, which may release the graph.
        GoGraph *next = p->next;
        GoFormat *f = p->format;
        if (const GoClass *c = class_of(p))
            c->destroy(p);
        delete f;
        p = next;
    }
    // All pointers are cleared, so no stale graph stays selected, focussed or maximised.
    graphs = selected = previous_selected = focussed = maximised = nullptr;
    gotvar_go_clear_expression_cache(nullptr);
    dy_select_action(DY_MARK_DESTROY, nullptr, 0);
    if (new_graph)
        dygrph_dy_new_graph(0, 0, redraw, nullptr);
    if (redraw) {
        clear_canvas();
        select_box(true);
    }
}

int dygrph_dy_keep_graph()
{
    if (!focussed)
        return 0;
    // Compatibility is judged against the current dataset, while `kept` takes the graph's last
    // shown dataset.
    const int current = dsmgr_ds_current();
    if (!dygrph_dy_graph_dataset_compatible(focussed, current, 0)) {
        if (graph_mode)
            go_show_error(DY_CANNOT_KEEP);
        return 0;
    }
    focussed->kept = focussed->last;
    return 1;
}

// ---- placement ----------------------------------------------------------------

void dygrph_dy_canvas_size(int *width, int *height)
{
    *width = canvas_w;
    *height = canvas_h;
}

void dygrph_dy_get_display_values(int rect[4])
{
    int w = 0, h = 0;
    canvas_size(&w, &h);
    // Canvases 10 pixels or smaller leave `rect` as it was.
    if (w <= 10 || h <= 10)
        return;
    // Percentages of the canvas inset by 5: with w = 210, x = 50 gives 50 * 200 / 100 + 5 = 105.
    rect[0] = static_cast<int>(rect[0] * (w - 10.0) / 100 + 5);
    rect[1] = static_cast<int>(rect[1] * (h - 10.0) / 100 + 5);
    rect[2] = static_cast<int>(rect[2] * (w - 10.0) / 100);
    rect[3] = static_cast<int>(rect[3] * (h - 10.0) / 100);
}

void dygraph_dy_get_percent_values(GoGraph *graph, int rect[4])
{
    int w = 0, h = 0;
    canvas_size(&w, &h);
    if (!graph || w <= 10 || h <= 10)
        return;
    // The inverse of get_display_values, rounded: x = 105 on w = 210 gives 0.5 * 100 + 0.5, i.e.
    // 50.
    rect[0] = static_cast<int>((graph->x - 5) / (w - 10.0) * 100 + 0.5);
    rect[1] = static_cast<int>((graph->y - 5) / (h - 10.0) * 100 + 0.5);
    rect[2] = static_cast<int>(graph->width / (w - 10.0) * 100 + 0.5);
    rect[3] = static_cast<int>(graph->height / (h - 10.0) * 100 + 0.5);
}

void dygrph_dy_resize(int wn, int hn)
{
    // The maximised graph is restored first, so its saved rectangle is scaled rather than the
    // full-canvas one.
    if (maximised)
        dygrph_dy_restore_graph(0);
    dymain_dy_show_raw_message("");
    const int wo = canvas_w, ho = canvas_h;
    // A canvas of no size yet (or a window not mapped) gives no ratio.
    const bool rescale = wo > 1 && ho > 1 && wn > 0 && hn > 0;
    bool first = true;
    for (GoGraph *g = graphs; g; g = g->next) {
        if (rescale) {
            const int ow = g->width, oh = g->height;
            // Positions scale by (new - 1) / (old - 1), rounded: x = 100 with 201 to 401 gives
            // (100 + 100 * 400) / 200 = 200.
            g->x = static_cast<int>(((wo - 1L) / 2 + static_cast<long>(g->x) * (wn - 1)) / (wo - 1));
            g->y = static_cast<int>(((ho - 1L) / 2 + static_cast<long>(g->y) * (hn - 1)) / (ho - 1));
            // Sizes scale by new / old, rounded half up: width 100 with 200 to 300 gives (100 +
            // 30000) / 200 = 150.
            g->width = static_cast<int>((wo / 2L + static_cast<long>(g->width) * wn) / wo);
            g->height = static_cast<int>((ho / 2L + static_cast<long>(g->height) * hn) / ho);
            if (ow > 0 && oh > 0)
                follow_size(g, static_cast<double>(g->width) / ow, static_cast<double>(g->height) / oh, true, 1);
            // Legend offsets follow the canvas ratio, not the graph's.
            set_iprop(g, GP_LGXOFFSET, static_cast<int>(std::lround(iprop(g, GP_LGXOFFSET) * double(wn) / wo)));
            set_iprop(g, GP_LGYOFFSET, static_cast<int>(std::lround(iprop(g, GP_LGYOFFSET) * double(hn) / ho)));
        }
        // Every graph is clamped into the canvas, whether rescaled or not.
        g->x = std::max(g->x, 0);
        g->y = std::max(g->y, 0);
        if (wn > 0)
            g->width = std::max(0, std::min(g->width, wn - g->x));
        if (hn > 0)
            g->height = std::max(0, std::min(g->height, hn - g->y));
        // Only the first graph drawn gets flag 0; each later one gets 1.
        dygrph_dy_draw_graph(g, GO_REOPEN, first ? 0 : 1);
        first = false;
    }
    // Stored last, because the loop needs the old size as its base.
    canvas_w = wn;
    canvas_h = hn;
}

GoGraph *dygrph_dy_pick_graph(int x, int y)
{
    auto inside = [&](const GoGraph *g) {
        return x >= g->x && x < g->x + g->width && y >= g->y && y < g->y + g->height;
    };
    // A maximised selected graph takes every point inside it.
    if (maximised && selected && inside(selected))
        return selected;
    GoGraph *best = nullptr;
    double best_d = 0;
    for (GoGraph *g = graphs; g; g = g->next) {
        if (!inside(g))
            continue;
        // The mean distance from the point to the nearest vertical and horizontal edges: graph
        // 0,0,100,100 and point 10,50 give (10 + 50) / 2 = 30. The lowest wins, ties going to the
        // earlier graph.
        const double d = (std::min(x - g->x, g->x + g->width - x) + std::min(y - g->y, g->y + g->height - y)) / 2.0;
        if (!best || d < best_d) {
            best = g;
            best_d = d;
        }
    }
    return best;
}

int dygraph_dy_explicit_pos_graph(GoGraph *graph, int redraw, const int rect[4])
{
    dygrph_dy_restore_graph(redraw);
    if (!dygraph_dy_select_graph(graph, 1))
        return 0;
    set_rect(graph, rect);
    if (redraw)
        dygrph_dy_draw_graph(graph, GO_REPOSITION, 0);
    return 1;
}

int dygrph_dy_is_maximised() { return maximised != nullptr; }
GoGraph *dygrph_dy_maximised_graph() { return maximised; }

int dygrph_dy_maximise_graph()
{
    // Returns 0 when nothing is selected or a graph is already maximised.
    if (!selected || maximised)
        return 0;
    int w = 0, h = 0;
    canvas_size(&w, &h);
    GoGraph *g = selected;
    clear_canvas();
    saved_rect[0] = g->x, saved_rect[1] = g->y, saved_rect[2] = g->width, saved_rect[3] = g->height;
    maximised = g;
    const int r[4] = {5, 5, w - 10, h - 10};
    set_rect(g, r);
    if (saved_rect[2] > 0 && saved_rect[3] > 0)
        follow_size(g, double(g->width) / saved_rect[2], double(g->height) / saved_rect[3], false, 0);
    dygrph_dy_draw_graph(g, GO_REPOSITION, 0);
    select_box(true);
    if (dygrph_hooks.dview_sensitivity)
        dygrph_hooks.dview_sensitivity();
    return 1;
}

void dygrph_dy_restore_graph(int redraw)
{
    GoGraph *g = maximised;
    // Acts only while the maximised graph is still selected; otherwise maybe_restore handles it.
    if (!g || g != selected)
        return;
    if (redraw) {
        select_box(false);
        clear_canvas();
    }
    // The ratio is saved over current, the inverse of the one maximise used.
    if (g->width > 0 && g->height > 0)
        follow_size(g, double(saved_rect[2]) / g->width, double(saved_rect[3]) / g->height, false, 0);
    set_rect(g, saved_rect);
    maximised = nullptr;
    if (redraw) {
        dygrph_dy_draw_graph(g, GO_REPOSITION, 0);
        select_box(true);
        draw_others(g, nullptr, GO_REDRAW);
    }
    if (dygrph_hooks.dview_sensitivity)
        dygrph_hooks.dview_sensitivity();
}

// Acts only when the maximised graph is not the focussed one.
void dygrph_dy_maybe_restore_graph(int redraw)
{
    GoGraph *g = maximised;
    if (!g || g == focussed)
        return;
    GoGraph *was = selected;
    // During its redraw the maximised graph counts as selected, so draw_graph's marker step sees
    // it; the selection is put back afterwards.
    selected = g;
    set_rect(g, saved_rect);
    maximised = nullptr;
    if (redraw) {
        clear_canvas();
        dygrph_dy_draw_graph(g, GO_REPOSITION, 0);
        draw_others(g, focussed, GO_REDRAW);
    }
    selected = was;
}

// ---- drawing and data -----------------------------------------------------------

int dygrph_dy_draw_graph(GoGraph *graph, int reason, uint64_t flag)
{
    const GoClass *c = class_of(graph);
    if (!c)
        return 0;
    // Unusable ranges are checked only for a graph that has data and is drawable for this reason.
    if (graph->first != -1 && gomain_go_graph_drawable(graph, reason) && !ranges_usable(graph)) {
        go_show_error_once(DY_UNUSABLE_RANGES);
        return 0;
    }
    // Nothing with a destructor lives between the save point and the jump.
    struct sigaction before {};
    // The SIGFPE disposition is saved so it can be put back after the draw.
    sigaction(SIGFPE, nullptr, &before);
    init_fpe_handling();
    sigjmp_buf here;
    // The previous guard is kept and reinstated after the draw, so guarded draws can nest.
    sigjmp_buf *const outer = fpe_set_guard(&here);
    // Volatile so the value set after the jump is read reliably once sigsetjmp returns again.
    volatile int trapped = 0;
    uint64_t f = flag;
    // A savemask of 1 makes the jump restore the signal mask as well.
    if (sigsetjmp(here, 1) == 0)
        c->draw(graph, reason, &f);
    else
        trapped = 1;
    fpe_set_guard(outer);
    sigaction(SIGFPE, &before, nullptr);
    if (trapped)
        go_show_error_once(DY_DRAW_TRAP);
    if (Widget canvas = dymain_dy_canvas())
        dyheap_dy_after_draw(XtWidgetToApplicationContext(canvas));
    // Only the selected graph tells the markers it was drawn, passing bit 0 of the caller's flag.
    if (graph == selected) {
        const DyMarkData drawn{0, 0, 0, reason};
        dy_select_action(DY_MARK_GRAPH_DRAWN, &drawn, static_cast<int>(flag & 1));
    }
    return trapped ? 0 : 1;
}

void dygrph_dy_new_data(int draw)
{
    dlmess_reset_error_suppression();
    dymain_dy_show_raw_message("");
    GoGraph *g = focussed;
    // Data with no focussed graph is only reported.
    if (!g) {
        go_say(DY_NO_FOCUS);
        return;
    }
    // Another graph's maximised view is undone so the focussed graph can be seen.
    if (maximised && maximised != g)
        dygrph_dy_maybe_restore_graph(1);
    const int current = dsmgr_ds_current();
    // The current dataset is characterised with the data order before its compatibility is
    // checked.
    dscol_ds_characterise(data_order());
    // Only a graph that shows exactly the data it keeps, with its
    // properties as drawn, adds the new data to its picture.
    uint64_t flag = 0;
    // Flag 1 is an incremental draw: the graph keeps exactly the data it shows and has no pending
    // property change; a current dataset on an enabled multi-y axis forces a full draw.
    if (g->last != -1 && g->kept == g->last && !g->pending) {
        flag = 1;
        if (g->multiy && gomy_go_multiy_axis_enabled(g, gomy_go_multiy_for_dataset(g, current)))
            flag = 0;
    }
    // The first data a graph gets becomes its first dataset.
    if (g->first == -1)
        g->first = current;
    // `last` is set before the check, so it also takes data that is then refused.
    g->last = current;
    // Refused data is said in a box, unless whoever sent it says why itself.
    if (!dygrph_dy_graph_dataset_compatible(g, current, !held_refusals))
        return;
    // The draw can take long: the workspace is busy and Stop sets the flag.
    int mode = 0;
    if (draw) {
        // The mode is saved, set to 2 for the draw and put back afterwards.
        mode = dy_hooks.get_mode ? dy_hooks.get_mode() : 0;
        if (dy_hooks.set_mode)
            dy_hooks.set_mode(2);
        stop_flag = 0;
        if (dy_hooks.set_stop_proc)
            dy_hooks.set_stop_proc([] { stop_flag = 1; });
    }
    // The expression cache is cleared when the current dataset is the graph's first.
    if (current == g->first)
        gotvar_go_clear_expression_cache(g);
    // The class exists here, since the compatibility check passed.
    class_of(g)->setdata(g, current);
    if (draw) {
        dygrph_dy_draw_graph(g, GO_NEW_DATA, flag);
        if (dy_hooks.set_stop_proc)
            dy_hooks.set_stop_proc(nullptr);
        if (dy_hooks.enable_stop)
            dy_hooks.enable_stop(0);
        if (dy_hooks.set_mode)
            dy_hooks.set_mode(mode);
        draw_others(g, nullptr, GO_REDRAW);
    } else if (g == selected && dymark_dy_selection_enabled()) {
        dy_select_action(DY_MARK_NEW_DATA, nullptr, 0);
    }
}

int dygrph_dy_set_new_data_order(int order)
{
    GoGraph *g = focussed;
    // With nothing focussed or no current dataset, the order is only stored.
    if (!g || !dsmgr_ds_current_exists()) {
        store_data_order(order);
        return 1;
    }
    const int old = data_order();
    const int current = dsmgr_ds_current();
    dscol_ds_characterise(order);
    // A refused order puts back the old characterisation and leaves the stored order unchanged.
    if (!dygrph_dy_graph_dataset_compatible(g, current, 0)) {
        if (graph_mode)
            go_show_error(DY_ORDER_REFUSED);
        dscol_ds_characterise(old);
        return 0;
    }
    store_data_order(order);
    dygrph_dy_new_data(1);
    return 1;
}

int dygrph_dy_notify_property_change(int redraw, int reload, int *kind_changed)
{
    if (kind_changed)
        *kind_changed = 0;
    GoGraph *g = selected;
    // Returns 0 when nothing is selected or the selected graph has no format.
    if (!g || !g->format)
        return 0;
    const int kind = g->format->graphtype;
    if (kind != g->kind) {
        const GoClass *nc = kind >= 0 && kind < GO_CLASSES ? gomain_graph_class[kind] : nullptr;
        // The box says which of the zoom, the axes or the data stands in the way.
        if (!nc || !gostd_std_may_become(g, kind, 1)) {
            if (!nc)
                go_show_error(DY_KIND_CHANGE_REFUSED);
            // A refused kind is undone in the format, so format and graph agree again.
            g->format->graphtype = g->kind;
            return 0;
        }
        if (nc->modes & GO_MODE_MARKERS)
            dymark_dy_unsupress_markers();
        else
            dymark_dy_supress_markers();
        const int old = g->kind;
        g->kind = kind;
        nc->mutate(g, old);
        if (kind_changed)
            *kind_changed = 1;
    }
    const GoClass *c = class_of(g);
    // With reload, the first dataset is loaded again, and for multi-y each later dataset on an
    // enabled axis.
    if (reload && g->first != -1) {
        c->setdata(g, g->first);
        if (g->multiy)
            for (int d = g->first + 1; d <= g->last; d++)
                if (gomy_go_multiy_axis_enabled(g, gomy_go_multiy_for_dataset(g, d)))
                    c->setdata(g, d);
    }
    if (redraw) {
        dygrph_dy_draw_graph(g, GO_PROPERTIES, 0);
        draw_others(g, nullptr, GO_REDRAW);
        g->pending = 0;
    } else {
        // Pending changes stop new_data from adding data to the picture.
        g->pending = 1;
    }
    return 1;
}

GoFormat *dygrph_dy_selected_graph_format()
{
    if (!selected || !selected->format) {
        go_say(DY_NO_SELECTED_GRAPH);
        return nullptr;
    }
    return selected->format;
}

void dy_set_selected_graph_format(const GoFormat *format)
{
    GoFormat *mine = dygrph_dy_selected_graph_format();
    // A copy of the format is assigned into the selected graph's own; assigning a format to itself
    // is skipped.
    if (mine && format && format != mine)
        *mine = *format;
}

// ---- annotation texts of the selected graph ---------------------------------------

int dygrph_dy_get_text(int x, int y, int *id, const char **text, int outline[8], GoTextAdjust *adjust)
{
    return selected ? go_find_text_object(selected, x, y, id, text, outline, adjust) : 0;
}

// -1 when nothing is selected.
int dygrph_dy_new_text() { return selected ? gobj_go_create_text(selected) : -1; }

int dygrph_dy_set_text(int id, const char *text, const int *point, int redraw)
{
    if (!selected)
        return 0;
    if (redraw && gomain_go_graph_drawable(selected, GO_PROPERTIES))
        dymain_dy_refresh_display();
    gobj_go_set_text_object(selected, id, text, point);
    return 1;
}

int dygraph_dy_have_graph_with_non_opaque_legend()
{
    for (GoGraph *g = graphs; g; g = g->next)
        if (iprop(g, GP_LGENABLE) && !iprop(g, GP_LGBORDER))
            return 1;
    return 0;
}

int dygrph_dy_freshen_up()
{
    for (GoGraph *g = graphs; g; g = g->next)
        if (g->kind == GK_BAR || g->kind == GK_BOX)
            return 1;
    return 0;
}

// ---- the action handler ---------------------------------------------------------

namespace {

// Flipped by DY_TOGGLE_BOX; erasing the box ignores it.
int select_box_flag = 1;
// Gathers the rectangles of a series of exposes until the last of them arrives.
Region exposed = nullptr;

bool box_run_mode()
{
    const int mode = dymain_resources().run_mode;
    return mode == 0 || mode == 3;
}

// The select box around the selected graph: drawn in the graph foreground,
// erased in the background; drawn only while the flag is set.
void select_box(bool draw)
{
    Widget canvas = dymain_dy_canvas();
    GoGraph *g = selected;
    // Erasing is still done with the flag off, so a box drawn earlier can be removed.
    if (!canvas || !XtIsRealized(canvas) || !g || !box_run_mode() || (draw && !select_box_flag))
        return;
    GC gc = dymain_dy_graph_gc();
    if (!gc)
        return;
    Display *d = XtDisplay(canvas);
    XGCValues v{};
    XGetGCValues(d, gc, GCForeground | GCBackground, &v);
    XSetForeground(d, gc, draw ? v.foreground : v.background);
    // Two pixels outside the graph on every side: x = 10, width = 100 covers 8 to 111, the outline
    // spanning width + 1 pixels.
    XDrawRectangle(d, XtWindow(canvas), gc, g->x - 2, g->y - 2, static_cast<unsigned>(std::max(0, g->width + 3)),
                   static_cast<unsigned>(std::max(0, g->height + 3)));
    // The GC is shared with graph drawing, so its foreground is put back.
    XSetForeground(d, gc, v.foreground);
}

void bell()
{
    if (Widget canvas = dymain_dy_canvas())
        XBell(XtDisplay(canvas), 0);
}

void clear_area(int x, int y, int width, int height)
{
    Widget canvas = dymain_dy_canvas();
    if (!canvas || !XtIsRealized(canvas) || width < 0 || height < 0)
        return;
    XClearArea(XtDisplay(canvas), XtWindow(canvas), x, y, static_cast<unsigned>(width),
               static_cast<unsigned>(height), False);
}

void clear_canvas()
{
    Widget canvas = dymain_dy_canvas();
    // Zero width and height make XClearArea clear the whole window.
    if (canvas && XtIsRealized(canvas))
        XClearArea(XtDisplay(canvas), XtWindow(canvas), 0, 0, 0, 0, False);
}

// The canvas window's background, and the graph model's copy of it.
void set_window_background(unsigned long pixel)
{
    Widget canvas = dymain_dy_canvas();
    if (canvas && XtIsRealized(canvas))
        XSetWindowBackground(XtDisplay(canvas), XtWindow(canvas), pixel);
    if (dy_hooks.set_graph_background)
        dy_hooks.set_graph_background(pixel);
}

void expose(const DyRectData *r)
{
    if (!exposed)
        exposed = XCreateRegion();
    XRectangle x{static_cast<short>(r->x), static_cast<short>(r->y), static_cast<unsigned short>(std::max(0, r->width)),
                 static_cast<unsigned short>(std::max(0, r->height))};
    XUnionRectWithRegion(&x, exposed, exposed);
    const XEvent *ev = dymain_dy_last_expose_event();
    // A nonzero count means more exposes follow; drawing waits for the last one.
    if (ev && ev->type == Expose && ev->xexpose.count != 0)
        return;
    // A draw may show an error box, whose own loop takes further exposes:
    // they gather in a region of their own.
    Region area = exposed;
    exposed = nullptr;
    std::vector<GoGraph *> hit;
    for (GoGraph *g = graphs; g; g = g->next) {
        // While a graph is maximised, only it is redrawn.
        if (maximised && g != maximised)
            continue;
        if (XRectInRegion(area, g->x, g->y, static_cast<unsigned>(std::max(0, g->width)),
                          static_cast<unsigned>(std::max(0, g->height))) != RectangleOut)
            hit.push_back(g);
    }
    XDestroyRegion(area);
    for (GoGraph *g : hit)
        if (in_list(g))
            dygrph_dy_draw_graph(g, GO_REDRAW, 0);
    select_box(true);
}

void click(int action, const DyRectData *r)
{
    dymain_dy_show_raw_message("");
    GoGraph *g = r ? dygrph_dy_pick_graph(r->x, r->y) : nullptr;
    // A click outside every graph only rings the bell.
    if (!g) {
        bell();
        return;
    }
    if (g != selected)
        dygrph_dy_restore_graph(1);
    select_box(false);
    dygraph_dy_select_graph(g, 1);
    select_box(true);
    if (action == DY_DOUBLE_CLICK && dygrph_hooks.setup_format)
        dygrph_hooks.setup_format(dymain_dy_canvas());
    // A hold starts moving the graph from the press point, only in run modes 0 and 3.
    if (action == DY_HOLD && box_run_mode()) {
        const XPoint press{static_cast<short>(r->x), static_cast<short>(r->y)};
        dygrph_dy_move_graph(&press);
    }
}

}  // namespace

int dygrph_dy_select_box_flag() { return select_box_flag; }
void dygrph_dy_select_box(int draw) { select_box(draw != 0); }

void dygrph_dy_action(Widget, int action, void *data)
{
    const auto *r = static_cast<const DyRectData *>(data);
    switch (action) {
    case DY_EXPOSE:
        if (r)
            expose(r);
        break;
    case DY_RESIZE: {
        int w = 0, h = 0;
        canvas_size(&w, &h);
        clear_canvas();
        dygrph_dy_resize(w, h);
        select_box(true);
        break;
    }
    case DY_SINGLE_CLICK:
    case DY_DOUBLE_CLICK:
    case DY_HOLD: click(action, r); break;
    // `data` points to the draw flag; null means draw.
    case DY_NEW_DATA: dygrph_dy_new_data(data ? *static_cast<const int *>(data) : 1); break;
    case DY_TOGGLE_BOX:
        select_box(false);
        select_box_flag = !select_box_flag;
        select_box(true);
        break;
    default: go_say(DY_UNEXPECTED_GRAPH_ACTION); break;
    }
}

// ---- mode ---------------------------------------------------------------------

int dygrph_dy_graph_mode() { return graph_mode; }

int dygrph_dy_has_bs(int refresh)
{
    Widget canvas = dymain_dy_canvas();
    if (refresh && canvas && XtIsRealized(canvas)) {
        XWindowAttributes wa{};
        if (XGetWindowAttributes(XtDisplay(canvas), XtWindow(canvas), &wa))
            backing_store = wa.backing_store != NotUseful;
    }
    return backing_store;
}

void dygrph_dy_enable_graph_mode(int on)
{
    Widget canvas = dymain_dy_canvas();
    if (!on) {
        dymain_dy_show_raw_message("");
        graph_mode = 0;
        dymain_dy_set_action_handler(nullptr);
        dymain_dy_set_action_mask(0);
        dymain_dy_enable_scrollbars(0);
        if (canvas) {
            Pixel own = 0;
            // Leaving graph mode gives the window back the widget's own background.
            XtVaGetValues(canvas, XmNbackground, &own, nullptr);
            set_window_background(own);
        }
        clear_canvas();
        return;
    }
    graph_mode = 1;
    dymain_dy_set_action_handler(dygrph_dy_action);
    dymain_dy_set_action_mask(DY_GRAPH_MASK);
    dymain_dy_enable_scrollbars(0);
    for (int bar : {1, 2})
        dymain_dy_set_scrollbar(bar, 100, 100, 0);
    select_box_flag = 1;
    // In run mode 0 a first graph is made when there is none.
    if (dymain_resources().run_mode == 0 && !graphs)
        dygrph_dy_new_graph(0, 0, 0, nullptr);
    if (dsmgr_ds_current_exists() && focussed)
        dygrph_dy_new_data(0);
    if (GC gc = canvas ? dymain_dy_graph_gc() : nullptr) {
        XGCValues v{};
        XGetGCValues(XtDisplay(canvas), gc, GCBackground, &v);
        set_window_background(v.background);
    }
    dygrph_dy_action(canvas, DY_RESIZE, nullptr);
    // Bit 0 of the server flags makes the backing-store answer refresh here.
    if (dymain_dy_server_bugs() & 1)
        dygrph_dy_has_bs(1);
}

// ---- position and move -----------------------------------------------------------

int dygrph_dy_position_graph()
{
    GoGraph *g = selected;
    if (!g)
        return 0;
    if (maximised) {
        bell();
        return 0;
    }
    XRectangle r{};
    if (!dymain_dy_get_rectangle(&r, 0))
        return 0;
    select_box(false);
    // The old area is cleared with its 2-pixel box margin.
    clear_area(g->x - 2, g->y - 2, g->width + 4, g->height + 4);
    const int ow = g->width, oh = g->height;
    // The drawn rectangle includes the box margin, so it is inset by 2: 10,10,104,104 becomes
    // 12,12,100,100.
    const int rect[4] = {r.x + 2, r.y + 2, std::max(0, r.width - 4), std::max(0, r.height - 4)};
    set_rect(g, rect);
    if (ow > 0 && oh > 0)
        follow_size(g, double(g->width) / ow, double(g->height) / oh, false, 0);
    dygrph_dy_draw_graph(g, GO_REPOSITION, 0);
    select_box(true);
    draw_others(g, nullptr, GO_REDRAW);
    return 1;
}

int dygrph_dy_move_graph(const XPoint *press)
{
    GoGraph *g = selected;
    if (!g)
        return 0;
    if (maximised) {
        bell();
        return 0;
    }
    XRectangle outline{static_cast<short>(g->x - 2), static_cast<short>(g->y - 2),
                       static_cast<unsigned short>(std::max(0, g->width + 4)),
                       static_cast<unsigned short>(std::max(0, g->height + 4))};
    // With a press point the move starts from it; otherwise the move takes its own start.
    const int moved = press ? dymain_dy_move_pressed_rectangle(&outline, *press) : dymain_dy_move_rectangle(&outline);
    if (!moved)
        return 0;
    select_box(false);
    clear_area(g->x - 2, g->y - 2, g->width + 4, g->height + 4);
    // The outline holds the 2-pixel margin, so the graph sits 2 pixels inside it.
    g->x = outline.x + 2;
    g->y = outline.y + 2;
    dygrph_dy_draw_graph(g, GO_REPOSITION, 0);
    select_box(true);
    draw_others(g, nullptr, GO_REDRAW);
    return 1;
}
