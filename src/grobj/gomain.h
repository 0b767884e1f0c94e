// The graph record: one graph on the display canvas, with its placement,
// canvas, dataset range, flags, the three axis blocks, its format and its
// zoom window (or, in multi-y mode, its secondary y axis blocks).
#pragma once

#include <string>

#include "goprop.h"
#include "goshell.h"
#include "gsscale.h"
#include "pelx.h"

#include <cstdint>

// Xlib's display, without its macros.
typedef struct _XDisplay Display;

// An axis scale followed by the statistics of its data.
struct GoAxisBlock {
    ScaleRec scale;
    double min;
    double max;
    double count;
    double changes;  // how often the extremes moved
};

struct GoZoomWindow {
    double ymax, ymin, xmax, xmin;
    int32_t xextent, yextent;  // decades finer than one division, 0..6
};

// One zoom window on the zoom stack (oldest first; the top is the last).
struct GoZoomStack {
    double ymax, ymin, xmax, xmin;
    GoZoomStack *next;
};

// A read-out request: both request bytes 0 ask for data values to be mapped
// to canvas coordinates; the method writes how many it produced.
struct GoReadout {
    unsigned char mode, request, count;
    double *values;  // x, y, z in, the canvas coordinates out
};

// Read-out texts hold at least this many bytes.
inline constexpr int GO_LABEL_TEXT = 128;

// The graph kinds, by the number a graph's kind and a format's "graphtype"
// hold (stored in format files: the numbers never change).
enum GoKind : int32_t {
    GK_LINE = 0, GK_SCATTER = 1, GK_IMPULSE = 2, GK_HIGHLOW = 3, GK_VECTOR = 4, GK_BAR = 5, GK_HBAR = 6,
    GK_POLAR = 7, GK_SURFACE = 8, GK_IMPULSE3D = 9, GK_WORM = 10, GK_TREND = 11, GK_CONTOUR = 12,
    GK_PROBABILITY = 13, GK_HISTOGRAM = 14, GK_SHADED = 15, GK_MAP = 16, GK_IMAGE = 17, GK_BOX = 18,
    GK_WAFER = 19, GK_TRENDBAR = 20, GK_PIE = 21,
    GK_KINDS = 22
};

struct GoGraph {
    int32_t kind;  // a GoKind
    int32_t x, y, width, height;  // placement in window pixels
    GCanvasRecord *canvas;         // null when opening failed
    int32_t first, last, kept;     // dataset range; -1 none
    int32_t selected, focused, zoomed, multiy, coords2dz, kind2dz, pending;
    int32_t statopts;              // GO_STAT_STACKED
    GoAxisBlock xblock, yblock, zblock;
    GoFormat *format;
    union {
        GoZoomWindow *zoom;        // outside multi-y mode
        GoAxisBlock *secy;         // in multi-y mode: GO_SECY blocks
    };
    GoZoomStack *zoomstack;
    GoGraph *next;
    // Its number in the run, given to no other graph: a graph made where a
    // deleted one lay is told from it.
    uint64_t serial;
};

enum { GO_STAT_STACKED = 1 };

// ---- graph classes and the draw protocol ---------------------------------------------

using GoAutoScaleProc = int (*)(GoGraph *graph, int axis_mode);
using GoCoordinateProc = void (*)(GoGraph *graph);

// One graph kind: its data and its eight methods, then the coordinate
// routine the draw preamble writes at every draw (null before the first).
struct GoClass {
    int32_t kind;
    const char *format_file;
    int32_t character_mask;     // data characters the kind accepts (dsmgr.h's DS_CH_ bits)
    int32_t multi_dataset;
    int32_t modes;              // GO_MODE_ bits
    int32_t zoom_allowed;
    int32_t multiy_capable;
    int32_t options_mask;       // GO_OPT_ bits
    int32_t datafunc_qualifier; // GO_READER_TRIPLE or GO_READER_MULTIY
    int (*create)(GoGraph **graph, Widget canvas_window, const int placement[4]);
    void (*destroy)(GoGraph *graph);
    int (*setdata)(GoGraph *graph, int dataset);
    int (*draw)(GoGraph *graph, int reason, uint64_t *flags);
    int (*input)(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                 const DozColDesc **ytype, char *text);
    int (*output)(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext);
    int (*zoom)(GoGraph *graph, const double corner1[2], const double corner2[2], GoZoomWindow *previous,
                int operation);
    int (*mutate)(GoGraph *graph, int previous_kind);
    GoCoordinateProc coordinates;
};

// What a kind's graph offers (GoClass::modes): the read-out of values under
// the pointer, measuring between two points, and data markers.
enum : int32_t { GO_MODE_READOUT = 0x1, GO_MODE_MEASURE = 0x2, GO_MODE_MARKERS = 0x4 };

// The groups of options the graph options dialog shows for a kind, one bit
// each (GoClass::options_mask); a mask of 0 shows that the kind has none.
enum : int32_t {
    GO_OPT_JOIN = 0x1,                 // how markers are joined
    GO_OPT_MARKERS = 0x2,              // markers used
    GO_OPT_BAR_WIDTH = 0x4,            // the bars' width and labels
    GO_OPT_NET = 0x8,                  // the surface's kind of net
    GO_OPT_GRID = 0x10,                // the grid's x and z sizes
    GO_OPT_PROBABILITY = 0x20,         // the distribution and its axis
    GO_OPT_RADIAL = 0x40,              // the radial divisions
    GO_OPT_MAP_RANGE = 0x80,           // the colour map's range
    GO_OPT_SURFACE_GRID = 0x100,       // the surface's grid and skirt
    GO_OPT_COLOUR_BY = 0x200,          // what the surface is coloured by
    GO_OPT_BIN_BY = 0x400,             // how points are binned into the grid
    GO_OPT_HISTOGRAM = 0x800,          // the bins' size and relative frequency
    GO_OPT_BOX = 0x1000,               // the boxes, their limits and points
    GO_OPT_SHADE_BY = 0x2000,          // the shading's method
    GO_OPT_WAFER = 0x8000,             // the wafer and its dies
    GO_OPT_AGGREGATE = 0x10000,        // how a cell's values are aggregated
    GO_OPT_POLAR = 0x20000,            // the centre, output and angles
    GO_OPT_LINE_SCATTER = 0x40000,     // lines, points or both drawn
    GO_OPT_THRESHOLD_LINES = 0x80000,  // lines at the thresholds
    GO_OPT_THRESHOLD_BY = 0x100000,    // the statistic the thresholds test
    GO_OPT_BAR_TYPE = 0x200000,        // the bars' type and centring
    GO_OPT_TIME = 0x400000,            // the time units
    GO_OPT_PIE = 0x800000,             // the slices' pull, colours, style and labels
    GO_OPT_MISSING_GAPS = 0x1000000,   // gaps at missing data
};

inline constexpr int GO_CLASSES = 30;
extern GoClass *gomain_graph_class[GO_CLASSES];
// The name a user knows a kind by, from the kinds' table once it is made;
// null before.
extern std::string (*gomain_kind_name)(int kind);
// Says plainly that the graph's kind needs at least two rows of data, and
// notes that its draw refused them.
void gomain_go_say_too_few_rows(GoGraph *graph);
// Whether the graph's last draw refused its data for too few rows: it drew
// none of them, which whoever sent the data is told (a display server's
// client, a procedure's replay).  Forgotten when its next draw begins and
// when it goes.
bool gomain_go_rows_refused(const GoGraph *graph);
void gomain_go_forget_rows_refused(const GoGraph *graph);
// A kind whose draw stopped before it drew what its data asks (a contour
// map whose grid could not be made or completed, said in its own box)
// notes it: the data was refused, not shown.  Forgotten with the rows'
// refusal above.
void gomain_go_note_draw_refused(const GoGraph *graph);
bool gomain_go_draw_refused(const GoGraph *graph);
// The words of that refusal, for whoever says it in place of the box.
std::string gomain_go_too_few_rows_text(const GoGraph *graph);
// While held (a procedure's replay, which says why it stopped itself), the
// refusal shows no box; the hold there was before is returned.
int gomain_go_hold_too_few_rows(int hold);
// The column a histogram's frequency axis is labelled as: a number with
// the places the scale's division needs (a count of 2 by 1 has none, per
// cents by 2.5 one), never the value column's.
DozColDesc gostat_go_frequency_format(const ScaleRec *s);

// Draw reasons.
enum { GO_REDRAW = 1, GO_NEW_DATA = 2, GO_ZOOM = 3, GO_PROPERTIES = 4, GO_REPOSITION = 5, GO_REOPEN = 6 };
// Draw flags at reason 6.
enum : uint64_t { GO_KEEP_DEVICE = 0x1, GO_PREAMBLE_ONLY = 0x2 };
// Axis modes: the data layout of a kind.
enum { GO_AXES_SCALAR = 0, GO_AXES_CATEGORY_X = 1, GO_AXES_CATEGORY_Y = 2, GO_AXES_TIME = 3, GO_AXES_BLOCK = 4,
       GO_AXES_BINS = 5 };

// The class of the graph's kind, or null.
GoClass *gomain_go_class(const GoGraph *graph);
void gostd_std_draw_preamble(GoGraph *graph, int reason, uint64_t *flags, int *has_data, int *character,
                             int axis_mode, GoAutoScaleProc auto_scale, GoCoordinateProc coordinates);
int gomain_go_graph_drawable(GoGraph *graph, int reason);
// Keeps the run mode of the resource record (6: draw into a client's window).
void gomain_go_set_run_mode(int mode);

// ---- the graph device and canvases -------------------------------------------------

int gomain_go_set_device_type(int type, const GoPrintSettings *settings, int reopen);
int gomain_go_device_type();
// Margins are given when all four are set: a margin of -1, whichever it
// is, means no margins (the picture sized like the display canvas).
int gomain_go_margins_given(const GoPrintSettings *settings);
// 1 when the page less the given margins leaves room for a picture.
int gomain_go_page_has_room(const GoPrintSettings *settings);
GDeviceRecord *gomain_go_device_id(Widget canvas_window);
GDeviceRecord *gomain_go_open_device_id();
// 1 when the device closed cleanly (or none was open), 0 when its output
// failed.
int gomain_go_close_device();
GCanvasRecord *go_open_canvas(Widget canvas_window, const int placement[4]);
void gomain_go_position_canvas(GCanvasRecord *canvas, const int placement[4]);
// Left, right, top and bottom margins in canvas units.
void gomain_go_process_margins(GoGraph *graph, const GCanvasModes *modes, int64_t margins[4]);
void gomain_go_set_wid(unsigned long window);
unsigned long gomain_go_get_wid();
void gomain_go_clear_area(Display *display, unsigned long window, int x, int y, unsigned width, unsigned height,
                          int exposures);
void gomain_go_set_background(long colour);
void gomain_go_get_colour(GoGraph *graph, long *colour, int property, int fallback_property);
void gomain_go_use_world_coordinates(GCanvasRecord *canvas);
void gomain_go_set_world_clipping(GCanvasRecord *canvas);

// ---- statistics, auto-scaling and coordinates ----------------------------------------

void gostat_get_dataset_stats(GoTupleReader reader, int dataset, GoAxisBlock *x, GoAxisBlock *y, GoAxisBlock *z);
void gostat_get_multi_dataset_stats(GoGraph *graph, GoTupleReader reader, int first, int last, GoAxisBlock *x,
                                    int xall, GoAxisBlock *y, int yall, GoAxisBlock *z, int zall);
int std_dataset_stats(GoGraph *graph, int first, GoAxisBlock *x, GoAxisBlock *y, GoAxisBlock *z, int force);
int gostat_go_auto_scale(const int *logarithmic, const double *origin, const double *maximum, const double *minimum,
                         const double *division, const int *ndivs, const int *nticks, const DozColDesc *type,
                         GoAxisBlock *block);
void gostat_go_show_autoscale_error(int code);
// The end of the slot of a category axis's one category, which starts it.
double gostat_one_category_end(double category);

// What a scale run came to (gostat_run_scale).
enum GoScaleRun : int {
    GO_SCALED_DONE,           // ran, perhaps with a warning
    GO_SCALED_REPAIRED,       // an error repaired, and the second run did not fail
    GO_SCALED_FAILED,         // failed again after the repair
    GO_SCALED_BEYOND_REPAIR,  // an error that no axis setting caused
};
// Runs the scaling of `s` and shows its warning or error (*code).  An error
// that one of the axis's own settings caused is repaired by giving that
// setting back to the scale (the division, with the maximum too when
// `division_max` names the one to use; the origin; the count of divisions)
// and running once more.
GoScaleRun gostat_run_scale(ScaleRec *s, int *code, const double *division_max = nullptr);

int std_auto_scale(GoGraph *graph, int axis_mode);
int gostd_std_3d_auto_scale(GoGraph *graph, int axis_mode);
void go_set_2d_graph_coordinates(GoGraph *graph, int twodz);
void gostat_go_set_2d_coordinates(GoGraph *graph);
void gostat_go_set_2dz_coordinates(GoGraph *graph);
void gostat_go_set_3d_coordinates(GoGraph *graph);
int gostat_go_get_tinfos(GoGraph *graph, int dataset, const DozColDesc **x, const DozColDesc **y,
                         const DozColDesc **z);
void gostat_go_correct_y_origin(GoGraph *graph);
// True when the x or y axis of the graph is a linear one too short to be
// drawn, or one whose scaling stopped on an arithmetic error (each said
// so in a box): the graph then draws nothing.
bool gostat_go_axis_too_short(const GoGraph *graph);
void gostat_go_get_non_scalar_shift(GoGraph *graph, GoAxisBlock *x, GoAxisBlock *y, int axis_mode, double *xshift,
                                    double *yshift, double *xused, double *yused);
int where_is_xval(double x, double **table, int *capacity, int *count, double **table2, double **table3);

// ---- multiple y axes ----------------------------------------------------------------------

int gomy_go_multiy_for_dataset(GoGraph *graph, int dataset);
GoAxisBlock *gomy_go_multiy_axis(GoGraph *graph, int axis);
int gomy_go_multiy_axis_enabled(GoGraph *graph, int axis);
int gomy_go_multiy_axis_on_left(GoGraph *graph, int axis);
int gomy_go_multiy_needed(GoGraph *graph);
void gomy_init_multiy(GoGraph *graph);
void gomy_term_multiy(GoGraph *graph);
int gomy_go_multiy_has_x(GoGraph *graph, int axis);
int gomy_go_multiy_is_first(GoGraph *graph, int axis, int *left, int *right);
int gomy_go_multiy_axis_above(GoGraph *graph, int axis);
double gomy_go_multiy_axis_spacing(GoGraph *graph, int axis, int convert, double fallback);
void gomy_go_set_multiy_coord(GoGraph *graph, int dataset);
void gomy_go_set_myaxis_coord(GoGraph *graph, int axis);
int gomy_stack_count(GoGraph *graph);
int gomy_stack_position(GoGraph *graph, int axis);
void multiy_dataset_stats(GoGraph *graph);

// ---- standard class methods and the zoom stack --------------------------------------------

int gostd_std_create_graph(GoGraph **graph, Widget canvas_window, const int placement[4]);
int gostd_std_create_2dz_graph(GoGraph **graph, Widget canvas_window, const int placement[4]);
void gostd_std_destroy_graph(GoGraph *graph);
int gostd_std_parmsetdata_scalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale);
int gostd_std_parmsetdata_x_nonscalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale);
int gostd_std_parmsetdata_y_nonscalar_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale);
int gostd_std_parmsetdata_block_graph(GoGraph *graph, int dataset, GoAutoScaleProc auto_scale);
int gostd_std_setdata_scalar_graph(GoGraph *graph, int dataset);
int gostd_std_setdata_x_nonscalar_graph(GoGraph *graph, int dataset);
int gostd_std_setdata_y_nonscalar_graph(GoGraph *graph, int dataset);
// The read-out: *values = (x, y), valid until the next call; none when the
// point is outside the world window and clamp is 0.
int gostd_std_input_graph(GoGraph *graph, const int point[2], int clamp, double **values,
                          const DozColDesc **xtype, const DozColDesc **ytype, char *text);
// The same read-out kept in `got` for a kind's own read-out whatever the
// caller asked for, the caller's outputs (each may be null) set from it.
struct GoInputRead {
    double *values = nullptr;
    const DozColDesc *xtype = nullptr, *ytype = nullptr;
};
int gostd_std_input_kept(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                         const DozColDesc **ytype, char *text, GoInputRead &got);
int gostd_std_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                           char *ztext);
int gostd_std_3d_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                              char *ztext);
int gostd_std_2dz_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext,
                               char *ztext);
// Corners (x, y): 1 = (x minimum, y maximum), 2 = (x maximum, y minimum).
// Operation 3 pops, 2 replaces the window, any other pushes.
int gostd_std_zoom_graph(GoGraph *graph, const double corner1[2], const double corner2[2],
                         GoZoomWindow *previous, int operation);
int gostd_std_mutate_graph(GoGraph *graph, int previous_kind);
int gostd_std_mutate_2dz_graph(GoGraph *graph, int previous_kind);
// Whether the graph may become a graph of `kind`: 1, or 0 with the cause
// (its zoom, its several y axes or its data) and what would allow the
// change said in a message box when `report` is set.
int gostd_std_may_become(GoGraph *graph, int kind, int report);
// The message box of data of `character` that a graph of its kind does
// not draw: the kind, the data's shape and the shapes the kind draws.
void gostd_std_say_data_refused(GoGraph *graph, int character);
// The text of that box (empty without a graph of a known kind).
std::string gostd_std_data_refused_text(GoGraph *graph, int character);
int gostd_graph_multi_zoomed(GoGraph *graph);
int gostd_zoom_stack_depth(const GoGraph *graph);
int gomain_go_get_zoom_limits(GoGraph *graph, char *xmin, char *xmax, char *vmin, char *vmax);
void gostd_std_get_label(GoGraph *graph, const char *format, const DozColDesc *type, double value, int unused,
                         char *text);
extern Widget go_canvas_window;

// ---- fill modes, world mapping and colour maps by axis ------------------------------------

void gofill_go_setup_fill_modes(GCanvasRecord *canvas, int style, long colour);
void gofill_go_set_world_clip(int mode);
// 1 when the point needed no clamping (the clamped point is stored anyway).
int gofill_go_map_to_world(GCanvasRecord *canvas, const int point[2], double world[2]);
int gofill_go_clip_zoom_to_world(GCanvasRecord *canvas, GoZoomWindow *zoom);
// Axis 0 the x block, 1 the given block (or y), other the z block.
int gofill_go_get_colourmap_for_axis(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds,
                                     int axis);
int gofill_go_get_colourmap(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds);
int gofill_go_get_colourmap_x(GoGraph *graph, GoAxisBlock *block, int dataset, int use_thresholds);
void gofill_go_forget_colourmap(GoGraph *graph);
int gofill_go_allow_colourmap();
int gofill_go_reset_y_axis_scaling(GoGraph *graph, int axis_mode, GoAutoScaleProc auto_scale,
                                   GoCoordinateProc coordinates);
// 1 when the file was read into the colour maps; 0 (and nothing read) for
// a path over 255 characters.
int gofill_go_read_colourmap(Widget canvas_window, const char *path);
int gofill_go_write_colourmap(const void *unused, const char *path);
// Directory and file name of a colour-map path ("./" for a bare name, "/"
// for a name whose only slash leads); 0 for a path over 255 characters.
int go_split_path(const char *path, char directory[256], char name[256]);
