// The messages of the graph formatting dialogs.
#pragma once

#include "vxmsg.h"

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "fmtdialogs_msgs.def"
#undef VXMSG
