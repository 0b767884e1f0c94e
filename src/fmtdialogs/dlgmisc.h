// The miscellaneous graph dialog's tick-length limit, for tests.
#pragma once

// The top of the tick-length scales as init_max_tick_pixels left it (0
// before it ran).
int dlgmisc_max_tick_pixels();
