// The graph kinds: one class record per kind (GoKind, 0-21) made from the
// kinds' table, and the kinds' names.
#pragma once

#include "gomain.h"

#include <string>
#include <vector>

// Fills `gomain_graph_class` (22-29 none) and takes the run mode and the
// text-evaluation switch from the resource record.
struct AppData;
void gokinds_go_initialise_objects(const AppData *resources);

// The kind's name (catalogue set 68).
std::string gokind_name(int kind);

// The draw methods: the line kind (goline), the scatter, impulse, high-low
// and vector kinds (gopoint), the bar and horizontal bar kinds (gobar).
int goline_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gopoint_scatter_draw(GoGraph *graph, int reason, uint64_t *flags);
int gopoint_impulse_draw(GoGraph *graph, int reason, uint64_t *flags);
int gopoint_highlow_draw(GoGraph *graph, int reason, uint64_t *flags);
int gopoint_vector_draw(GoGraph *graph, int reason, uint64_t *flags);
int gopoint_highlow_setdata(GoGraph *graph, int dataset);
int gobar_bar_draw(GoGraph *graph, int reason, uint64_t *flags);
int gobar_hbar_draw(GoGraph *graph, int reason, uint64_t *flags);
// The bar kind's auto-scaling: the x range one category wider.
int vbar_auto_scale(GoGraph *graph, int axis_mode);
// The bar kinds' setdata: the axes scaled as their draws scale them.
int gobar_bar_setdata(GoGraph *graph, int dataset);
int gobar_hbar_setdata(GoGraph *graph, int dataset);

// The 3-D surface, 3-D impulse and worm kinds (gosurf3d) and their setdata.
int gosurf3d_surface_draw(GoGraph *graph, int reason, uint64_t *flags);
int gosurf3d_impulse_draw(GoGraph *graph, int reason, uint64_t *flags);
int gosurf3d_worm_draw(GoGraph *graph, int reason, uint64_t *flags);
int gosurf3d_setdata_graph(GoGraph *graph, int dataset);

// The image kind (goimage): its draw, setdata and input methods, its
// auto-scale and coordinate routines and the fixed linear scale of x and z.
int goimage_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int goimage_setdata_graph(GoGraph *graph, int dataset);
int goimage_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                        const DozColDesc **ytype, char *text);
int goimage_auto_scale(GoGraph *graph, int axis_mode);
void goimage_set_image_coordinates(GoGraph *graph);
int goimage_scale_axis(GoGraph *graph, GoAxisBlock *block, const double *minimum, const double *maximum);

// The shaded surface kind (goshade): its draw and setdata methods, and an
// overlay dataset's own y scale.
int goshade_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int goshade_setdata_graph(GoGraph *graph, int dataset);
int goshade_scale_overlay_axis(GoGraph *graph, int dataset, GoAxisBlock *block);
// The contour kind (gocont), the map kind (gomap) and the wafer-map kind
// (gowafer): draw, setdata and read-out methods, and the wafer's pieces.
int gocont_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gocont_setdata_graph(GoGraph *graph, int dataset);
int gocont_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                       const DozColDesc **ytype, char *text);
int gomap_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gomap_setdata_graph(GoGraph *graph, int dataset);
int gomap_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                      const DozColDesc **ytype, char *text);
int gowafer_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gowafer_setdata_graph(GoGraph *graph, int dataset);
// The saved x and z data ranges put back (when restore is set).
void before_return(GoGraph *graph, bool restore, double xmin, double xmax, double zmin, double zmax);
// y, x and z scaled over the blocks' ranges (the wafer's); nonzero done.
int wafer_auto_scale(GoGraph *graph);
// The 2-D+z coordinates with a square plot area, centred.
void set_wafer_coordinates(GoGraph *graph);
// The wafer's circle and its flat (position 1-4, else none) in the axis
// colour.
void draw_wafer_outline(GoGraph *graph, double cx, double cz, double diameter, int spot);

// The trend kind (gotrend) with the time read-out and output it shares
// with the trend-bar kind (gotrendbar), and the probability kind (goprob).
int gotrend_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gotrend_setdata(GoGraph *graph, int dataset);
int gotrend_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                        const DozColDesc **ytype, char *text);
int gotrend_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext);
int gotrendbar_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gotrendbar_setdata(GoGraph *graph, int dataset);
int goprob_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int goprob_setdata(GoGraph *graph, int dataset);
// The polar kind (gopolar) and the pie kind (gopie); their read-out and
// output methods are in gopolgeo.h.
int gopolar_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gopolar_setdata(GoGraph *graph, int dataset);
int gopie_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gopie_setdata(GoGraph *graph, int dataset);
// The probability kind's plotting position in per cent of the value of
// rank i (from 0) among n (the median rank on Weibull paper, else the
// mean rank), and its ascending order of two doubles (for qsort).
double ranked_cdf(long i, long n, int weibull);
int creal(const void *a, const void *b);
// The histogram kind (gohist): its draw and setdata methods, and the bins
// of the first dataset's values as its draw counts them (the first bin's
// left edge and the bin size in *first and *size).
int gohist_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gohist_setdata(GoGraph *graph, int dataset);
std::vector<double> gohist_bins(GoGraph *graph, double *first, double *size);
// The box kind (gobox): its draw and setdata methods, a dataset's groups
// (runs of equal x) with their statistics and values sorted, and a
// group's lower and upper percentiles of rank p (p <= 0 the minimum and
// maximum, 50 or more the median).
struct GoBoxGroup {
    double mean = 0, sd = 0, se = 0, minimum = 0, maximum = 0;
    std::string label;  // the x text (an x that is not a number)
    double x = 0;       // the x value
    std::vector<double> values;
    int count = 0;
};
int gobox_draw_graph(GoGraph *graph, int reason, uint64_t *flags);
int gobox_setdata(GoGraph *graph, int dataset);
std::vector<GoBoxGroup> gobox_statistics(GoGraph *graph, int dataset);
void gobox_get_percentiles(const GoBoxGroup &group, double p, double *lower, double *upper);
int do_sort(const void *a, const void *b);
