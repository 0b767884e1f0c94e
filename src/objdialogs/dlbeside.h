// Where a schema editor of one table (the index and column editors)
// opens: beside the table's box on the canvas, whose columns it may ask
// the user to click, wholly on the screen and clear of the query window's
// Run button.
#pragma once

#include <X11/Intrinsic.h>

// The root place of the dialog's top left corner beside table `table`;
// false when the table is not in view (the caller's own place stands).
bool dlbeside_table_place(Widget dialog, const char *table, int *x, int *y);

// The pure part: the first of right of, left of, below and above `avoid`
// (a gap of 8) where a `width` by `height` box lies wholly on the screen
// and meets neither `avoid` nor `keep`; false when none does.
bool dlbeside_place(const XRectangle &avoid, const XRectangle &keep, int width, int height, int screen_width,
                    int screen_height, int *x, int *y);
