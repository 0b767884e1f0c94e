// The shaded renderer's switch for the tests: the widest build of its
// direct fill of grid patches it may take (0 the plain build, 1 the AVX
// build, 2 the AVX-512 build; it takes the widest the processor has within
// this).  Read when a rendering starts.
#pragma once

extern int grender_widest_fill;
