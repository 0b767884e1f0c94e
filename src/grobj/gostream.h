// The line through a dataset too large to keep its points (gokeep.h),
// drawn straight from its rows: read a run at a time (goprop_go_read_run), put
// through the axes' forward procedures and the canvas's transform, and
// handed to the device as the polylines the line kind's point surface
// would have made, without the surface.  Only the device points are held,
// 4 bytes a point, for the draw's length.
#pragma once

#include "gomain.h"

struct GoStreamLine {
    GoTupleReader reader = nullptr;
    int dataset = -1;
    long rows = 0;  // for the room the device points take
    ScaleProc fx = nullptr, fy = nullptr, fz = nullptr;
    bool gaps = false;       // a missing point breaks the line
    bool end_point = false;  // a line of one point goes on to end_x
    double end_x = 0;        // in world coordinates
};

// Starts the line through the dataset as `reader` reads it; false when it
// is not drawn so (another reader than the point readers, a column of
// arrays): the caller walks its points.
bool gostream_go_start(GoTupleReader reader, int dataset, GoStreamLine *line);
// Whether the line would be drawn so on the canvas as it is set now: a
// line the canvas clips itself (to a volume, to a region) or colours by
// value goes through the point surface (gostream_go_surface).
bool gostream_go_direct(const GCanvasRecord *canvas);
// Draws the line into device points; false when the memory was not there
// (nothing drawn).
bool gostream_go_draw(GCanvasRecord *canvas, GoStreamLine &line);
// The line's point surface, as the line kind builds it point by point
// (null when the memory was not there); the caller draws and destroys it.
GSurface *gostream_go_surface(GoStreamLine &line);
