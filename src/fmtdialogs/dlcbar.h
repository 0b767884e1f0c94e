// The colour bar dialog's controls, for tests.
#pragma once

#include <X11/Intrinsic.h>

struct DlcbarWidgets {
    Widget enable, position, xoffset, width;
    Widget positions[2];  // positions 1 and 2
};
const DlcbarWidgets &dlcbar_widgets();
