// The graph view's zoom, pan, value cursor and measuring line.  A zoom
// narrows a graph to a window of data values chosen with a rubber band or
// given by the zoom tool; each is pushed on the graph's zoom stack (the
// graph model keeps it) so that it can be popped; a pan shifts the
// selected graph's own window by a share of its size.  The value cursor
// shows the values under clicked points in the footer; the measuring line
// shows the differences, slope and intercept between two points.
#pragma once

#include "gomain.h"

#include <X11/Intrinsic.h>

#include <string>

// What the zoom reaches in the menus: the zoom tool's values refreshed
// after every zoom and pan.  Start-up fills it; an empty member is skipped.
struct DyZoomHooks {
    void (*zoom_values_changed)();
};
extern DyZoomHooks dyzoom_hooks;

// ---- zoom ----------------------------------------------------------------------

// The user marks a rectangle; the graph under both corners is zoomed to
// the data values there.  1 when zoomed.
int dyzoom_dy_zoom_graph();
// The selected graph zoomed to the window (clipped to its world).
int dy_zoom_graph_absolute(const GoZoomWindow *window);
int dyzoom_dy_popzoom_graph();
int dyzoom_dy_unzoom_graph(int redraw);
int dyzoom_dy_is_multi_zoomed();
// The selected graph's zoom window: 1 when it is zoomed, else 0 and `box`
// untouched.
int dyzoom_dy_zoom_box(GoZoomWindow *box);
// The selected zoomed graph's window corners as texts of 80 bytes.
int dyzoom_dy_get_zoom_limits(char *xmin, char *xmax, char *ymin, char *ymax);

// Pans: 1 left, 2 right, 3 up, 4 down.  Only a zoomed selected graph
// moves; 1 when it did.
enum { DY_PAN_LEFT = 1, DY_PAN_RIGHT, DY_PAN_UP, DY_PAN_DOWN };
int dyzoom_dy_zoom_pan(int direction);
// The pans as toolkit actions.
void dyzoom_dy_zoom_pan_left_action(Widget w, XEvent *event, String *params, Cardinal *count);
void dyzoom_dy_zoom_pan_right_action(Widget w, XEvent *event, String *params, Cardinal *count);
void dyzoom_dy_zoom_pan_up_action(Widget w, XEvent *event, String *params, Cardinal *count);
void dyzoom_dy_zoom_pan_down_action(Widget w, XEvent *event, String *params, Cardinal *count);

// ---- value cursor and measuring line ------------------------------------------------

// Takes points until another button or a key; 0 when it ended with an
// error box (a graph that cannot be read), else 1.
int dyzoom_dy_use_cursor();
// One point without a prompt: 0 with the values, 1 when nothing was
// picked (or the point gave no values, or the graph went during the
// wait), 2 when the graph refused.
int dygraph_dy_use_cursor_once(GoGraph *graph, double *x, double *y, double *z);
// The user draws a line (type 1 vertical, 2 horizontal, else free) in the
// selected graph; 1 when measured.
int dyzoom_dy_use_measure(int type);

// ---- the arithmetic and texts, headless -----------------------------------------------

// The window shifted by `percent` of its extent in the direction.
GoZoomWindow dyzoom_pan_window(const GoZoomWindow &window, int direction, int percent);

// The cursor's texts of one point: each value formatted as a real for its
// column (width + 1; precision + 1 for real columns, else 1), trimmed.
struct DyCursorTexts {
    std::string x, y;
};
DyCursorTexts dyzoom_cursor_texts(double x, double y, const DozColDesc *xtype, const DozColDesc *ytype);

// The measuring line's texts between (x1, y1) and (x2, y2); "???" for an
// undefined slope and intercept.
struct DyMeasureTexts {
    std::string dx, dy, slope, intercept;
};
DyMeasureTexts dyzoom_measure_texts(double x1, double y1, double x2, double y2, const DozColDesc *xtype,
                                    const DozColDesc *ytype);
