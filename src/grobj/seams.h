// The annotation objects of a graph (goobj.h), its overlays (goover.h),
// colour bar (gocolbar.h) and legend.
#pragma once

#include "gocolbar.h"
#include "goobj.h"
#include "goover.h"

#include <cstdio>

struct GoGraph;

// The symbol a legend draws before each entry's text, by the kind of
// graph it is drawn for (with legend style 2: sample symbols).
enum GoLegendKind : int {
    GO_LEGEND_LINES = 0,     // a line
    GO_LEGEND_MARKERS = 1,   // a marker, or a line for an entry drawn as a line
    GO_LEGEND_HATCHES = 2,   // a hatched box, or a line for an entry drawn as a line
    GO_LEGEND_TEXTS = 3,     // none: the texts alone (so for any other number)
    GO_LEGEND_CONTOURS = 4,  // the first dataset's and the thresholds' a line, the others' as GO_LEGEND_MARKERS
    GO_LEGEND_MAP = 5,       // the first dataset's and the thresholds' a hatched box, the others' a marker, or a
                             // hatched box for an entry drawn as a line
};

// The legend (goleg.cpp), drawn when `lgenable` is set.
void goleg_go_draw_legend(GoGraph *graph, int legend_kind);
