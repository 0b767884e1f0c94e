// The shaded renderer's switch for the tests: true keeps it to the plain
// build of its direct fill of grid patches, which it otherwise takes only
// on a processor without the wider instruction set.  Read when a rendering
// starts.
#pragma once

extern bool grender_plain_fill;
