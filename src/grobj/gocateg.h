// The categories of a bar graph's category axis (x for vertical bars, y
// for horizontal ones), merged over every series of the graph: the bars
// of each series stand in their own category's slot and the axis writes
// each category's label in the middle of that slot, whatever the order of
// a series' rows or the categories missing from it.  The bar kinds place
// their bars and the axis its labels through these alone, so that bars
// and labels share their positions on every road that draws a bar graph.
#pragma once

#include "gomain.h"

#include <string>
#include <vector>

struct GoCategory {
    double value = 0;      // its number (a text's: none)
    std::string text;      // a text category's text
    bool is_text = false;
    int repeat = 0;        // 0 the first time a series has it, 1 the second time...
};

struct GoCategories {
    // Where the categories stand on the axis: a slot each (0, 1, 2... in
    // the list's order), at their numbers on a linear axis, or at their
    // numbers on a logarithmic one.  A row whose value is missing keeps
    // its category's slot on vertical bars (left empty), not on horizontal
    // ones.
    enum Place { SLOTS, NUMBERS, LOG_NUMBERS };
    Place place = SLOTS;
    std::vector<GoCategory> list;  // in the axis's order
    // Per dataset of the graph (d - first): the category of each point the
    // bar kinds draw (points not missing, counted from 0), -1 for none.
    // Empty for a dataset of another shape, spread over the axis instead.
    std::vector<std::vector<int>> of;
    // A logarithmic axis: half a slot, in decades.
    double log_half = 0.5;
    // Per dataset, as `of`: each point's how-manieth row of its series in
    // its category (0 the first), and the most rows the series has in one
    // category (at least 1).  A number twice in a series is one category on
    // a logarithmic axis: side by side its rows stand in columns of their
    // own, so that neither hides the other.
    std::vector<std::vector<int>> nth;
    std::vector<int> most;
};

// Whether a graph's category axis is placed by these (the bar kinds).
bool gocateg_used(const GoGraph *graph);

// The categories of a bar graph: `on_y` for horizontal bars (categories
// from y), `logarithmic` when the axis is (or is to be scaled) logarithmic.
// Categories stand at their numbers on a logarithmic axis only when every
// number is above 0 (others leave the axis linear).
GoCategories gocateg_of(GoGraph *graph, bool on_y, bool logarithmic);

// The category of point `index` (counted as the bar kinds count) of dataset
// d, or -1 when it has none.
int gocateg_of_point(const GoCategories &c, const GoGraph *graph, int d, long index);

// Point `index`'s how-manieth row of its series in its category, and the
// most rows dataset d has in one category.
int gocateg_nth_of_point(const GoCategories &c, const GoGraph *graph, int d, long index);
int gocateg_most(const GoCategories &c, const GoGraph *graph, int d);

// The axis position of category i (data units, before the axis's forward
// procedure): its slot's lower end on a linear axis, its middle on a
// logarithmic one.
double gocateg_position(const GoCategories &c, size_t i);

// Category i's slot along the axis in world coordinates: its lower and
// upper ends.  `shift` is half a slot of the linear axis (the non-scalar
// shift).  False when the slot has no finite position.
bool gocateg_slot(const GoCategories &c, size_t i, GoAxisBlock *axis, double shift, double *lo, double *hi);
