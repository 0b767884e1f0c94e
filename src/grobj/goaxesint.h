// What the 2-D frame (goaxes) and the 3-D box axes (goaxes3d) share: the
// graph's properties read with a fallback, an axis's forward procedure,
// division walks, the canvas's coordinate selector and line style, the
// division labels' text modes and angle, and the limits of a 2-D frame.
// Inside the graph model only.
#pragma once

#include "gomain.h"
#include "pelx.h"

#include <vector>

namespace goaxes_detail {

// An integer property, or `fallback` when the graph has none.
int iprop(GoGraph *g, int p, int q = 0, int fallback = 0);
// A value through the block's forward scale procedure (none: itself).
double forward(GoAxisBlock *b, double v);
// Equal, or within [lo, hi] either way round, to a billionth of the span.
bool same(double a, double b, double span);
bool within(double v, double lo, double hi, double span);
// The division positions of a scale (data units): at most count + 1.
std::vector<double> divisions(ScaleRec *s, int count);
// The small divisions of a scale that are not divisions.
std::vector<double> small_divisions(ScaleRec *s, const std::vector<double> &divs);
GVector point2(double *p);
// Sets the canvas's coordinate selector, keeping the one before in `was`.
void set_selector(GCanvasRecord *c, int selector, int *was);
void line_style(GCanvasRecord *c, long style);
// The division labels' font, colour and size.
void label_text_modes(GoGraph *g);
// Sets the label angle of an axis (from the properties of axis type
// `axis_type`, secondary y axis `y_axis`) and the origin for labels on the
// reversed side or not.
void set_label_modes(GoGraph *graph, int axis_direction, int axis_type, int y_axis, bool reversed);

// Limits and scale facts of one 2-D axis pair.
struct Frame {
    GoAxisBlock *h, *v;  // horizontal (x) and vertical blocks
    double hf, hl, vf, vl, horg, vorg;
    bool zoomed;
};
Frame frame_of(GoGraph *g, GoAxisBlock *v);

}  // namespace goaxes_detail
