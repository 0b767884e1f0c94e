// What the kinds that grid their first dataset on the x-z plane share (the
// contour, map and wafer-map kinds): the grid's size and extent, the
// canvas's cached grid and the test for reusing it, the point surface of
// later datasets, and the pieces of the value read-out.
#pragma once

#include "ggrid.h"
#include "goskel.h"

#include <string>

// The grid's nodes along x (GP_GRIDX) or z (GP_GRIDZ), held to 3 .. 512.
long gz_nodes(GoGraph *graph, int property);

// A grid of nx x nz nodes over [x0, x1] x [z0, z1]; an empty range is
// widened by 1.0.  Null when the grid cannot be made.
GGrid *gz_create_grid(double x0, double x1, double z0, double z1, long nx, long nz);

// The extent of the first dataset's grid: the x and z data ranges through
// the axes' forward procedures, an empty one widened by 1.0.
struct GzExtent {
    double x0, x1, z0, z1;
    long nx, nz;
};
GzExtent gz_data_extent(GoGraph *graph, long nx, long nz);

// The canvas's cached grid when it was made over this extent and these
// node counts under this method and aggregation; else null.
GGrid *gz_cached_grid(GCanvasRecord *canvas, const GzExtent &e, int method, int aggregation);
// Keeps the grid as the canvas's cached grid (the canvas owns it).
void gz_cache_grid(GCanvasRecord *canvas, GGrid *grid, int method, int aggregation);

// The grid modes from `binmethod` (or the given method when not -1) and
// `aggregation`, held to their ranges; returns the method and aggregation.
void gz_grid_modes(GoGraph *graph, GCanvasRecord *canvas, uint64_t mask, int method, int *used_method,
                   int *used_aggregation);

// Line colour of dataset q, and its marker modes when it is drawn as
// markers (`asline` 0); true when drawn as markers.
bool gz_series_modes(GoGraph *graph, GCanvasRecord *canvas, int q);

// A later dataset as a point surface (null when it cannot be made): plain
// points, a new row at a null tuple under `mdata_gaps` and after an array
// row's last point under `aend_gaps`.
GSurface *gz_surface(GoGraph *graph, GoTupleReader reader, int dataset, ScaleProc fx, ScaleProc fy, ScaleProc fz);
// Draws the surface as markers or lines and destroys it.
void gz_draw_surface(GCanvasRecord *canvas, GSurface *surface, bool markers);

// Fills the grid with the dataset's non-null tuples; false when the grid
// refused a point (the caller shows the message and destroys the grid).
// With sums, the values are added to them as well; with an extent, points
// outside it are left out.
struct GzSums {
    double sum = 0, squares = 0;
    double minimum = 0, maximum = 0;
    long n = 0;
};
// The point a grid refused and why: -2 off every node under binning
// method 0, -1 outside the grid (or not a number).  Off the nodes: the
// grid's nodes, and the nodes over the same extent that would put every
// point on one (0 when no count up to 512 does).
struct GzRefused {
    int code = 0;
    double x = 0, z = 0;
    long nx = 0, nz = 0, fit_nx = 0, fit_nz = 0;
};
bool gz_fill_grid(GoGraph *graph, GCanvasRecord *canvas, GoTupleReader reader, int dataset, GGrid *grid,
                  ScaleProc fx, ScaleProc fy, ScaleProc fz, GzSums *sums, const GzExtent *only = nullptr,
                  GzRefused *refused = nullptr);
// The box that says why the grid refused the point (named by the data's
// own x and z).
void gz_show_refused(const GzRefused &refused);

// Whether a value lies in a scale [minimum, maximum] spread over `cells`
// cells, the last cell's far edge included (fewer than 2 cells count as 2).
bool gz_check_in_range(double minimum, double maximum, double value, long cells);

// The map and wafer-map read-out: the grid cell under the pointer.
int gz_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                   const DozColDesc **ytype, char *text);

// The tuple reader of the graph's kind.
GoTupleReader gz_reader(GoGraph *graph);

// The read-out text (catalogue set 67, 24), at most 80 characters.
std::string gz_readout(const std::string &y, const std::string &x, const std::string &z);
