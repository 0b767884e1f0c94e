// What the polar and pie kinds share: the polar state of a graph, the
// conversions between (angle, radius) and the plane, the auto-scale and
// the isotropic coordinate routine, the circles and radii of the axes,
// and the read-out and output in polar terms.
//
// The state is worked out from the graph's own settings at every use, so
// that two polar graphs never read out with each other's start angle,
// orientation or centre offset.
#pragma once

#include "gomain.h"

#include <array>
#include <vector>

struct GkPolar {
    double centre = 0;     // a data radius r is drawn at r - centre from the middle
    double startdeg = 0;   // the start angle as set (degrees unless radians)
    double start = 0;      // the start angle in radians, added to every angle
    double direct = 1;     // 1 anticlockwise, -1 clockwise
    bool radians = false;  // `polar_output` 1: read-out and output in radians
    bool label_theta = false;  // the five angle labels are written
    int max_circles = -1;  // `ynumdivs` when `ydivision` is set, else -1 (no limit)
};

// The polar kind's state from the graph's settings; the pie's is the
// fixed one (no offset, start 0, anticlockwise).
GkPolar gk_polar_state(GoGraph *graph);
GkPolar gk_pie_state();

// Data angle (radians) and radius to the plane, and back.
void from_polar(const GkPolar &p, double angle, double radius, double *x, double *y);
void to_polar(const GkPolar &p, double *radius, double *angle, double x, double y);

// The auto-scale of the polar kind and of the pie (radius scale on y, the
// plane's other direction on x with the same division size); 1, or 0
// when a scale could not be repaired.
int polar_auto_scale(GoGraph *graph, int axis_mode);
int pie_auto_scale(GoGraph *graph, int axis_mode);
// The coordinate routine: an isotropic window centred on the plot area.
void set_polar_coordinates(GoGraph *graph);

// Whether the graph's radius scale was ever scaled.
bool gk_polar_scaled(GoGraph *graph);
// The outer radius: the largest division of the scales from the middle.
double gk_polar_outer(GoGraph *graph);

// The lines of the axes in world coordinates: the straight axes that are
// drawn (x then y), the radii of the circles drawn at the divisions, and
// the radial lines through the middle.  With `pie` only the circles and
// the radial lines.
struct GkPolarLines {
    std::vector<std::array<double, 4>> axes;
    std::vector<double> circles;
    std::vector<std::array<double, 4>> radii;
};
GkPolarLines gk_polar_lines(GoGraph *graph, const GkPolar &p, bool pie);
// The axes: with `pie` only the circles and the radii.
void draw_polar_axes(GoGraph *graph, const GkPolar &p, bool pie);

// The read-out (cursor) and output (data to world) methods of both kinds.
int gopolar_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                        const DozColDesc **ytype, char *text);
int gopolar_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext);
int gopie_input_graph(GoGraph *graph, const int point[2], int clamp, double **values, const DozColDesc **xtype,
                      const DozColDesc **ytype, char *text);
int gopie_output_graph(GoGraph *graph, GoReadout *request, int dataset, char *xtext, char *ytext, char *ztext);

// An angle in whole degrees, rounded half away from zero.
long gk_whole_degrees(double radians);
