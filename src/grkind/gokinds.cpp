// The table of graph kinds: one row per kind, in the order of their
// numbers, with the kind's name, format file, data characters, modes,
// option groups and its methods; `gokinds_go_initialise_objects` makes
// each kind's class record from its row.

#include "grkind.h"

#include "gopolgeo.h"

#include "dsmgr.h"
#include "goshell.h"
#include "vxadata.h"
#include "vxutil.h"

#include <cstring>

// Each message listed in grkind_msgs.def becomes an inline constexpr VxMsg holding its set, number
// and fallback text, typed by the message's argument types. Being inline, the same definitions can
// appear in every file that includes the list, and the macro is undefined straight after so the
// name is free again.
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

// Whether a graph of the kind takes several datasets, may be zoomed, and
// may have several y axes.
enum Datasets : int32_t { ONE_DATASET = 0, DATASETS = 1 };
// These enums are unscoped, so a row's value goes into the class record's integer fields without a
// cast, while a row that swaps two flags fails to compile.
enum Zoom : int32_t { NO_ZOOM = 0, ZOOMS = 1 };
enum MultiY : int32_t { ONE_Y = 0, MULTI_Y = 1 };

// The data characters a kind takes (dsmgr.h's DS_CH_ bits).
constexpr int32_t ANY_DATA = 2 * DS_CH_XYZARRAY - 1;  // every character
constexpr int32_t Y_VALUES = DS_CH_Y | DS_CH_YARRAY;  // y with no numeric x
constexpr int32_t X_AND_Y = DS_CH_XY | DS_CH_XYARRAY | DS_CH_XYZ | DS_CH_XY_ZOTHER | DS_CH_XYARRAY_Z |
                            DS_CH_XYARRAY_ZOTHER | DS_CH_XYZARRAY;  // numeric x and y
// The characters that carry an array of y values, with or without x and z.
constexpr int32_t ARRAYS = DS_CH_YARRAY | DS_CH_XYARRAY | DS_CH_XYARRAY_Z | DS_CH_XYARRAY_ZOTHER | DS_CH_XYZARRAY;
constexpr int32_t XYZ = DS_CH_XYZ | DS_CH_XYZARRAY;  // numeric x, y and z

// The modes a kind's graph offers (GO_MODE_ bits).
constexpr int32_t NO_MODES = 0, READOUT = GO_MODE_READOUT, MEASURE = GO_MODE_MEASURE, MARKERS = GO_MODE_MARKERS,
                  ALL_MODES = READOUT | MEASURE | MARKERS;

// The option groups of the options dialog (GO_OPT_ bits).
constexpr int32_t NO_OPTIONS = 0;

// The reader of a kind's points.
constexpr int32_t TRIPLES = GO_READER_TRIPLE, MULTIY_READER = GO_READER_MULTIY;

// One row of the table. The fields stand in the order the rows list them, and `make` copies them
// into a class record. The name is kept as a message, not as text, so `gokind_name` formats it
// anew on each call. `reader` becomes the record's data-function qualifier, and `shape` chooses
// between the create and mutate methods.
struct Kind {
    GoKind kind;
    const VxMsg<> *name;
    const char *file;
    int32_t chars;
    Datasets multi;
    int32_t modes;
    Zoom zoom;
    MultiY multiy;
    int32_t reader;
    int32_t options;
    Shape shape;
    // The method types come from the class record's own members, so a row naming a function of the
    // wrong signature does not compile.
    Draw draw;
    SetData setdata;
    Input input;
    Output output;
};

// Short names for the methods many rows share.
constexpr SetData SCALAR = gostd_std_setdata_scalar_graph;
constexpr Input STD_IN = gostd_std_input_graph;
constexpr Output STD_OUT = gostd_std_output_graph;
constexpr Output OUT_3D = gostd_std_3d_output_graph;
constexpr Output OUT_2DZ = gostd_std_2dz_output_graph;

// Each row: the kind, its name and format file; its data characters,
// datasets, modes, zoom, y axes and reader; its option groups; then its
// shape and methods.
// clang-format off
constexpr Kind kinds[GK_KINDS] = {
 {GK_LINE, &GK_NAME_0, "line.graph", ANY_DATA, DATASETS, ALL_MODES, ZOOMS, MULTI_Y, TRIPLES,
  GO_OPT_MISSING_GAPS,
  PLAIN, goline_draw_graph, SCALAR, STD_IN, STD_OUT},
 {GK_SCATTER, &GK_NAME_1, "scat.graph", ANY_DATA, DATASETS, ALL_MODES, ZOOMS, MULTI_Y, TRIPLES,
  GO_OPT_JOIN,
  PLAIN, gopoint_scatter_draw, SCALAR, STD_IN, STD_OUT},
 {GK_IMPULSE, &GK_NAME_2, "imp.graph", ANY_DATA, DATASETS, ALL_MODES, ZOOMS, ONE_Y, TRIPLES,
  GO_OPT_MARKERS,
  PLAIN, gopoint_impulse_draw, SCALAR, STD_IN, STD_OUT},
 {GK_HIGHLOW, &GK_NAME_3, "hilo.graph", X_AND_Y, DATASETS, READOUT | MEASURE, ZOOMS, ONE_Y, MULTIY_READER,
  NO_OPTIONS,
  PLAIN, gopoint_highlow_draw, gopoint_highlow_setdata, STD_IN, STD_OUT},
 {GK_VECTOR, &GK_NAME_4, "vector.graph", ANY_DATA, DATASETS, ALL_MODES, ZOOMS, ONE_Y, TRIPLES,
  NO_OPTIONS,
  PLAIN, gopoint_vector_draw, SCALAR, STD_IN, STD_OUT},
 {GK_BAR, &GK_NAME_5, "bar.graph", ANY_DATA, DATASETS, NO_MODES, ZOOMS, MULTI_Y, TRIPLES,
  GO_OPT_BAR_TYPE | GO_OPT_BAR_WIDTH,
  PLAIN, gobar_bar_draw, gobar_bar_setdata, STD_IN, STD_OUT},
 {GK_HBAR, &GK_NAME_6, "hbar.graph", ANY_DATA & ~DS_CH_Y_XOTHER, ONE_DATASET, NO_MODES, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_BAR_WIDTH,
  PLAIN, gobar_hbar_draw, gobar_hbar_setdata, STD_IN, STD_OUT},
 {GK_POLAR, &GK_NAME_7, "polar.graph", ANY_DATA & ~(DS_CH_Y_XOTHER | DS_CH_YOTHER_X), DATASETS, READOUT | MARKERS,
  ZOOMS, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_LINE_SCATTER | GO_OPT_POLAR | GO_OPT_RADIAL,
  PLAIN, gopolar_draw_graph, gopolar_setdata, gopolar_input_graph, gopolar_output_graph},
 {GK_SURFACE, &GK_NAME_8, "surf.graph", ARRAYS, DATASETS, MARKERS, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_NET,
  PLAIN, gosurf3d_surface_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_IMPULSE3D, &GK_NAME_9, "imp3.graph", ARRAYS, DATASETS, MARKERS, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS,
  PLAIN, gosurf3d_impulse_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_WORM, &GK_NAME_10, "worm.graph", XYZ, DATASETS, MARKERS, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS,
  PLAIN, gosurf3d_worm_draw, gosurf3d_setdata_graph, STD_IN, OUT_3D},
 {GK_TREND, &GK_NAME_11, "trend.graph", X_AND_Y, DATASETS, READOUT | MARKERS, ZOOMS, MULTI_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_TIME | GO_OPT_MARKERS | GO_OPT_JOIN,
  PLAIN, gotrend_draw_graph, gotrend_setdata, gotrend_input_graph, gotrend_output_graph},
 {GK_CONTOUR, &GK_NAME_12, "cont.graph", DS_CH_XY | XYZ | (ARRAYS & ~DS_CH_XYARRAY_ZOTHER), DATASETS,
  READOUT | MARKERS, ZOOMS, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_THRESHOLD_LINES | GO_OPT_AGGREGATE | GO_OPT_BIN_BY | GO_OPT_MAP_RANGE | GO_OPT_GRID,
  Z2D, gocont_draw_graph, gocont_setdata_graph, gocont_input_graph, OUT_2DZ},
 {GK_PROBABILITY, &GK_NAME_13, "prob.graph", Y_VALUES, DATASETS, READOUT | MEASURE, NO_ZOOM, MULTI_Y, TRIPLES,
  GO_OPT_LINE_SCATTER | GO_OPT_PROBABILITY,
  PLAIN, goprob_draw_graph, goprob_setdata, STD_IN, STD_OUT},
 {GK_HISTOGRAM, &GK_NAME_14, "hist.graph", Y_VALUES, DATASETS, NO_MODES, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_HISTOGRAM,
  PLAIN, gohist_draw_graph, gohist_setdata, STD_IN, STD_OUT},
 {GK_SHADED, &GK_NAME_15, "surf3d.graph", ARRAYS | XYZ, DATASETS, NO_MODES, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_AGGREGATE | GO_OPT_SHADE_BY | GO_OPT_BIN_BY | GO_OPT_COLOUR_BY |
  GO_OPT_SURFACE_GRID | GO_OPT_GRID,
  PLAIN, goshade_draw_graph, goshade_setdata_graph, STD_IN, STD_OUT},
 {GK_MAP, &GK_NAME_16, "map.graph", ARRAYS | XYZ | DS_CH_XY, DATASETS, READOUT | MARKERS, ZOOMS, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_AGGREGATE | GO_OPT_BIN_BY | GO_OPT_MAP_RANGE | GO_OPT_GRID,
  Z2D, gomap_draw_graph, gomap_setdata_graph, gomap_input_graph, OUT_2DZ},
 {GK_IMAGE, &GK_NAME_17, "image.graph", DS_CH_YARRAY, DATASETS, READOUT, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_MAP_RANGE,
  PLAIN, goimage_draw_graph, goimage_setdata_graph, goimage_input_graph, OUT_2DZ},
 {GK_BOX, &GK_NAME_18, "box.graph", DS_CH_XY | DS_CH_Y_XOTHER, DATASETS, NO_MODES, NO_ZOOM, MULTI_Y, TRIPLES,
  GO_OPT_THRESHOLD_BY | GO_OPT_BOX,
  PLAIN, gobox_draw_graph, gobox_setdata, STD_IN, STD_OUT},
 {GK_WAFER, &GK_NAME_19, "wafer.graph", XYZ, DATASETS, READOUT | MARKERS, ZOOMS, ONE_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_AGGREGATE | GO_OPT_WAFER | GO_OPT_BIN_BY | GO_OPT_GRID,
  Z2D, gowafer_draw_graph, gowafer_setdata_graph, gomap_input_graph, OUT_2DZ},
 {GK_TRENDBAR, &GK_NAME_20, "trendbar.graph", X_AND_Y, DATASETS, READOUT | MARKERS, ZOOMS, MULTI_Y, TRIPLES,
  GO_OPT_MISSING_GAPS | GO_OPT_TIME | GO_OPT_BAR_TYPE | GO_OPT_BAR_WIDTH,
  PLAIN, gotrendbar_draw_graph, gotrendbar_setdata, gotrend_input_graph, gotrend_output_graph},
 {GK_PIE, &GK_NAME_21, "pie.graph", DS_CH_Y | DS_CH_XY | DS_CH_Y_XOTHER | (ARRAYS & ~DS_CH_YARRAY), ONE_DATASET,
  NO_MODES, NO_ZOOM, ONE_Y, TRIPLES,
  GO_OPT_PIE,
  PLAIN, gopie_draw_graph, gopie_setdata, gopie_input_graph, gopie_output_graph},
};
// clang-format on

constexpr bool in_number_order()
{
    for (int k = 0; k < GK_KINDS; k++)
        if (kinds[k].kind != k)
            return false;
    return true;
}
// `gokind_name` and `gokinds_go_initialise_objects` both index `kinds` by kind number. Because of
// this check, a row moved out of place stops the build instead of giving a kind another kind's
// methods.
static_assert(in_number_order(), "the kinds' rows stand in the order of their numbers");

// Builds one kind's class record from its row. Every field is zeroed first, so any field not set
// below starts at zero. `destroy` and `zoom` are the same for every kind.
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
    c->datafunc_qualifier = k.reader;
    // Only the rows marked Z2D, which are contour, map and wafer, get the 2-D z create method. The
    // image kind uses the 2-D z output method but is PLAIN, so it gets the plain create and mutate
    // methods.
    c->create = k.shape == Z2D ? gostd_std_create_2dz_graph : gostd_std_create_graph;
    c->destroy = gostd_std_destroy_graph;
    c->setdata = k.setdata;
    c->draw = k.draw;
    c->input = k.input;
    c->output = k.output;
    c->zoom = gostd_std_zoom_graph;
    c->mutate = k.shape == Z2D ? gostd_std_mutate_2dz_graph : gostd_std_mutate_graph;
    // No kind has its own coordinates method here.
    c->coordinates = nullptr;
    return c;
}

}  // namespace

// Gives the kind's name from the message catalogue. Any number outside 0 to GK_KINDS - 1 gives
// "?". For example, 17 gives the text of GK_NAME_17, the image kind's name.
std::string gokind_name(int kind)
{
    if (kind < 0 || kind >= GK_KINDS)
        return "?";
    return vx_msgf(go_dy_nlsfd(), *kinds[kind].name);
}

void gokinds_go_initialise_objects(const AppData *resources)
{
    // Installs the name lookup above as the program's hook, before the class records are built.
    gomain_kind_name = gokind_name;
    // Slots from GK_KINDS up to GO_CLASSES hold no kind and are set to null. A slot below GK_KINDS
    // keeps its record only when that record's kind matches the slot's number; otherwise it gets a
    // new one from its row.
    for (int k = 0; k < GO_CLASSES; k++) {
        if (k < GK_KINDS) {
            // Started once; a second call keeps the records it made.
            if (!gomain_graph_class[k] || gomain_graph_class[k]->kind != k)
                gomain_graph_class[k] = make(kinds[k]);
        } else {
            gomain_graph_class[k] = nullptr;
        }
    }
    // With no resources, the class table is still built, but the run mode and the text-evaluation
    // flag keep whatever values they had.
    if (!resources)
        return;
    gomain_go_set_run_mode(resources->runMode);
    // Any non-zero setting is stored as 1.
    skip_text_eval_errors = resources->skipTextEvalErrors ? 1 : 0;
}
