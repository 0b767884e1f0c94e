// The frame of a graph: borders, axes, ticks, grid lines, division labels
// and titles, in 2-D (also with z as the vertical axis, and per stack of
// secondary y axes) and in 3-D.  Axes are drawn in world coordinates; the
// lengths of ticks and the label gap are canvas length units.
#pragma once

#include "gomain.h"

void goaxes_go_draw_borders(GoGraph *graph);
// The axis line modes: `axisstyle`, `axiscolour`, width 0.
void goaxes_go_draw_borders_modes(GoGraph *graph);
void goaxes_go_draw_2d_axes(GoGraph *graph, int axis_mode);
void go_draw_2dz_axes(GoGraph *graph, int axis_mode);
void goaxes_go_draw_2d_multiy_axes(GoGraph *graph, int dataset, int axis_mode);
void goaxes_go_draw_division_labels(GoGraph *graph, int axis_mode);
// A drawing of the canvas begins: the division labels put so far no
// longer stand in a new label's way.
void goaxes_forget_text_boxes(const GCanvasRecord *canvas);
// Puts a division label at (x, y), current coordinates, with the text
// modes set: moved along its axis (y when `vertical`) to lie inside the
// canvas, moved clear of a label put before it that it meets by less than
// half its extent, else left out where it would meet one.
void goaxes_put_clear(GCanvasRecord *canvas, double x, double y, const char *text, bool vertical);
// Puts a data label (a value on a bar or a die) at (x, y), current
// coordinates, with the text modes set, only where its box meets no text
// put before it in this drawing and lies inside the canvas, and with
// `within` GO_PUT_IN_PLOT or GO_PUT_MOVED_INTO_PLOT inside the world window
// too (the plot; with the latter moved into it where it fits there: a value
// over a bar up to the frame); its box is taken for the texts after it.
// Crowded labels are so thinned in the order put.  Returns whether it was
// put.
enum GoPutWithin : int { GO_PUT_ON_CANVAS, GO_PUT_IN_PLOT, GO_PUT_MOVED_INTO_PLOT };
bool goaxes_put_if_clear(GCanvasRecord *canvas, double x, double y, const char *text, GoPutWithin within);
// A label of axis `axis` at a point of the world volume (the current
// coordinates, the text modes set), put only where its box meets no text
// put before it and no kept-off line of another axis (the z labels ran
// over the y labels where the two axes meet); the box taken is kept for
// the texts after it.  Returns whether it was put.
bool goaxes_put_if_clear_3d(GCanvasRecord *canvas, const double at[3], const char *text, int axis);
// Whether a box (x0, y0, x1, y1, device units) meets no label or title
// put on the canvas in this drawing; and a box taken by a title, which
// later labels keep clear of.
bool goaxes_box_is_clear(const GCanvasRecord *canvas, const double box[4]);
void goaxes_take_box(const GCanvasRecord *canvas, const double box[4]);
// Whether a line (device points) comes nearer a box (device units) than
// texts stand from lines.
bool goaxes_line_meets_box(const double from[2], const double to[2], const double box[4]);
// The line of axis `axis` (device points) that the boxes found clear keep
// off too, until the drawing's boxes are forgotten.
void goaxes_keep_off_line(const GCanvasRecord *canvas, const double from[2], const double to[2], int axis);
// The canvas's device box; and the device box of
// `text` put at (x, y), current coordinates, with the text modes set
// (false when the device cannot say).
bool goaxes_canvas_box(GCanvasRecord *canvas, double box[4]);
bool goaxes_text_box(GCanvasRecord *canvas, double x, double y, const char *text, double box[4]);
void go_draw_2dz_division_labels(GoGraph *graph, int axis_mode);
// The same after texts put in the plot in this drawing (the values on a
// wafer's dies), which the labels keep clear of: the drawing forgot the
// texts of the one before when it began.
void go_draw_2dz_division_labels_after_texts(GoGraph *graph, int axis_mode);
void goaxes_go_draw_multiy_division_labels(GoGraph *graph, int dataset, int axis_mode);
// The main y axis's division labels alone (a kind that labels x itself,
// after its own labels: their boxes, kept, stand in the way of these).
void go_draw_2d_y_division_labels(GoGraph *graph, int axis_mode);
void go_draw_3d_axes_supp(GoGraph *graph, int axis_mode, int draw_axes, int draw_long_ticks);
void goaxes_go_draw_3d_axes(GoGraph *graph, int axis_mode);
void goaxes_go_draw_3d_axes_only(GoGraph *graph, int axis_mode);
void goaxes_go_draw_3d_axes_long_ticks(GoGraph *graph, int axis_mode);
void goaxes_go_draw_3d_division_labels(GoGraph *graph);
// How far the division labels of a 3-D graph, put as they are drawn, reach
// beyond its canvas on the left, right, bottom and top (canvas units, 0
// where they stay inside); 0 when the graph has no canvas or data.
int go_3d_labels_beyond_canvas(GoGraph *graph, double over[4]);
double go_pick_zlabel_xypos(int z_back_first, double xfirst, double xlast);

// One line; the canvas's coordinate selector is `selector` for the line
// and put back after it.
void goaxes_go_draw_line(GCanvasRecord *canvas, double x1, double y1, double x2, double y2, int selector);
// Direction 1 a horizontal tick (of a y axis), 0 a vertical one; outward
// negates the length.
void goaxes_go_draw_tick(GCanvasRecord *canvas, double x, double y, double length, int direction, int outward);
// Angles in radians; the driver gets start and extent in 1/64 degree.
void goaxes_go_draw_circular_arc(GCanvasRecord *canvas, double cx, double cy, double radius, double start,
                                 double end);

// Text origin (0-8) of labels at `angle` degrees along an axis whose
// direction is `axis_direction` degrees; axis type 0 x, 1 y, 2 z.
int go_pick_text_org(int axis_direction, int angle, int axis_type, int right_side);
// Sets the text angle and origin (mask 0x18) of the labels of an axis;
// y_axis is the secondary axis number, -1 the main axis.
void go_set_label_angle_and_org(GoGraph *graph, int axis_direction, int axis_type, int y_axis);
// How many decades finer than the whole axis the zoomed range is (0-6).
int determine_zoom_extent(ScaleRec *scale, double zoomed_range);

// The line along which an axis is drawn, in canvas units, and the unit
// direction across it away from the plot: axis 0 x, 1 y, 2 z, 3 + n the
// extra y axis n.  0 when the graph has no such axis (z only in 3-D and
// with z upwards, where y has none; extra y axes only in multi-y mode).
// The canvas's coordinates are left as they were.
int go_axis_line(GoGraph *graph, int axis, double from[2], double to[2], double away[2]);

void goaxes_go_draw_all_titles(GoGraph *graph);
void goaxes_go_draw_2dz_titles(GoGraph *graph);
void goaxes_go_draw_y_axis_title(GoGraph *graph, int axis);
