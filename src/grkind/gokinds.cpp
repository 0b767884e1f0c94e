// The table of graph kinds: one row per kind, in the order of their
// numbers, with the kind's name, format file, data characters, options
// mask and its methods; `gokinds_go_initialise_objects` makes each kind's
// class record from its row.

#include "grkind.h"

#include "gopolgeo.h"

#include "goshell.h"
#include "vxadata.h"
#include "vxutil.h"

#include <cstring>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

using Draw = decltype(GoClass::draw);
using SetData = decltype(GoClass::setdata);
using Input = decltype(GoClass::input);
using Output = decltype(GoClass::output);

// Create and mutate: the plain methods, or the ones of kinds that draw a z
// over a 2-D grid (Z2D).
enum Shape : bool { PLAIN = false, Z2D = true };

struct Kind {
    GoKind kind;
    const VxMsg<> *name;
    const char *file;
    int32_t chars, multi, modes, zoom, multiy, options, qualifier;
    Shape shape;
    Draw draw;
    SetData setdata;
    Input input;
    Output output;
};

constexpr SetData SCALAR = gostd_std_setdata_scalar_graph;
constexpr Input STD_IN = gostd_std_input_graph;
constexpr Output STD_OUT = gostd_std_output_graph;
constexpr Output OUT_3D = gostd_std_3d_output_graph;
constexpr Output OUT_2DZ = gostd_std_2dz_output_graph;

// clang-format off
constexpr Kind kinds[GK_KINDS] = {
 {GK_LINE, &GK_NAME_0, "line.graph", 0x7FF, 1, 7, 1, 1, 0x1000000, 0, PLAIN,
  goline_draw_graph, SCALAR, STD_IN, STD_OUT},
 {GK_SCATTER, &GK_NAME_1, "scat.graph", 0x7FF, 1, 7, 1, 1, 0x1, 0, PLAIN,
  gopoint_scatter_draw, SCALAR, STD_IN, STD_OUT},
 {GK_IMPULSE, &GK_NAME_2, "imp.graph", 0x7FF, 1, 7, 1, 0, 0x2, 0, PLAIN,
  gopoint_impulse_draw, SCALAR, STD_IN, STD_OUT},
 {GK_HIGHLOW, &GK_NAME_3, "hilo.graph", 0x7E2, 1, 3, 1, 0, 0, 1, PLAIN,
  gopoint_highlow_draw, SCALAR, STD_IN, STD_OUT},
 {GK_VECTOR, &GK_NAME_4, "vector.graph", 0x7FF, 1, 7, 1, 0, 0, 0, PLAIN,
  gopoint_vector_draw, SCALAR, STD_IN, STD_OUT},
 {GK_BAR, &GK_NAME_5, "bar.graph", 0x7FF, 1, 0, 1, 1, 0x200004, 0, PLAIN,
  gobar_bar_draw, gostd_std_setdata_x_nonscalar_graph, STD_IN, STD_OUT},
 {GK_HBAR, &GK_NAME_6, "hbar.graph", 0x7FF, 0, 0, 0, 0, 0x4, 0, PLAIN,
  gobar_hbar_draw, gostd_std_setdata_y_nonscalar_graph, STD_IN, STD_OUT},
 {GK_POLAR, &GK_NAME_7, "polar.graph", 0x7F3, 1, 5, 1, 0, 0x1060040, 0, PLAIN,
  gopolar_draw_graph, gopolar_setdata, gopolar_input_graph, gopolar_output_graph},
 {GK_SURFACE, &GK_NAME_8, "surf.graph", 0x730, 1, 4, 0, 0, 0x1000008, 0, PLAIN,
  gosurf3d_surface_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_IMPULSE3D, &GK_NAME_9, "imp3.graph", 0x730, 1, 4, 0, 0, 0x1000000, 0, PLAIN,
  gosurf3d_impulse_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_WORM, &GK_NAME_10, "worm.graph", 0x440, 1, 4, 0, 0, 0x1000000, 0, PLAIN,
  gosurf3d_worm_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_TREND, &GK_NAME_11, "trend.graph", 0x7E2, 1, 5, 1, 1, 0x1400003, 0, PLAIN,
  gotrend_draw_graph, gotrend_setdata, gotrend_input_graph, gotrend_output_graph},
 {GK_CONTOUR, &GK_NAME_12, "cont.graph", 0x572, 1, 5, 1, 0, 0x1090490, 0, Z2D,
  gocont_draw_graph, gocont_setdata_graph, gocont_input_graph, OUT_2DZ},
 {GK_PROBABILITY, &GK_NAME_13, "prob.graph", 0x11, 1, 3, 0, 1, 0x40020, 0, PLAIN,
  goprob_draw_graph, goprob_setdata, STD_IN, STD_OUT},
 {GK_HISTOGRAM, &GK_NAME_14, "hist.graph", 0x11, 1, 0, 0, 0, 0x800, 0, PLAIN,
  gohist_draw_graph, gohist_setdata, STD_IN, STD_OUT},
 {GK_SHADED, &GK_NAME_15, "surf3d.graph", 0x770, 1, 0, 0, 0, 0x1012710, 0, PLAIN,
  goshade_draw_graph, goshade_setdata_graph, STD_IN, STD_OUT},
 {GK_MAP, &GK_NAME_16, "map.graph", 0x772, 1, 5, 1, 0, 0x1010490, 0, Z2D,
  gomap_draw_graph, gomap_setdata_graph, gomap_input_graph, OUT_2DZ},
 {GK_IMAGE, &GK_NAME_17, "image.graph", 0x10, 1, 1, 0, 0, 0x80, 0, PLAIN,
  goimage_draw_graph, goimage_setdata_graph, goimage_input_graph, OUT_2DZ},
 {GK_BOX, &GK_NAME_18, "box.graph", 0x6, 1, 0, 0, 1, 0x101000, 0, PLAIN,
  gobox_draw_graph, gobox_setdata, STD_IN, STD_OUT},
 {GK_WAFER, &GK_NAME_19, "wafer.graph", 0x440, 1, 5, 1, 0, 0x1018410, 0, Z2D,
  gowafer_draw_graph, gowafer_setdata_graph, gomap_input_graph, OUT_2DZ},
 {GK_TRENDBAR, &GK_NAME_20, "trendbar.graph", 0x7E2, 1, 5, 1, 1, 0x1600004, 0, PLAIN,
  gotrendbar_draw_graph, gotrendbar_setdata, gotrend_input_graph, gotrend_output_graph},
 {GK_PIE, &GK_NAME_21, "pie.graph", 0x727, 0, 0, 0, 0, 0x800000, 0, PLAIN,
  gopie_draw_graph, gopie_setdata, gopie_input_graph, gopie_output_graph},
};
// clang-format on

constexpr bool in_number_order()
{
    for (int k = 0; k < GK_KINDS; k++)
        if (kinds[k].kind != k)
            return false;
    return true;
}
static_assert(in_number_order(), "the kinds' rows stand in the order of their numbers");

GoClass *make(const Kind &k)
{
    auto *c = static_cast<GoClass *>(vx_malloc(sizeof(GoClass), 1));
    memset(static_cast<void *>(c), 0, sizeof *c);
    c->kind = k.kind;
    c->format_file = k.file;
    c->character_mask = k.chars;
    c->multi_dataset = k.multi;
    c->modes = k.modes;
    c->zoom_allowed = k.zoom;
    c->multiy_capable = k.multiy;
    c->options_mask = k.options;
    c->datafunc_qualifier = k.qualifier;
    c->create = k.shape == Z2D ? gostd_std_create_2dz_graph : gostd_std_create_graph;
    c->destroy = gostd_std_destroy_graph;
    c->setdata = k.setdata;
    c->draw = k.draw;
    c->input = k.input;
    c->output = k.output;
    c->zoom = gostd_std_zoom_graph;
    c->mutate = k.shape == Z2D ? gostd_std_mutate_2dz_graph : gostd_std_mutate_graph;
    c->coordinates = nullptr;
    return c;
}

}  // namespace

std::string gokind_name(int kind)
{
    if (kind < 0 || kind >= GK_KINDS)
        return "?";
    return vx_msgf(go_dy_nlsfd(), *kinds[kind].name);
}

void gokinds_go_initialise_objects(const AppData *resources)
{
    gomain_kind_name = gokind_name;
    for (int k = 0; k < GO_CLASSES; k++) {
        if (k < GK_KINDS) {
            // Started once; a second call keeps the records it made.
            if (!gomain_graph_class[k] || gomain_graph_class[k]->kind != k)
                gomain_graph_class[k] = make(kinds[k]);
        } else {
            gomain_graph_class[k] = nullptr;
        }
    }
    if (!resources)
        return;
    gomain_go_set_run_mode(resources->runMode);
    skip_text_eval_errors = resources->skipTextEvalErrors ? 1 : 0;
}
