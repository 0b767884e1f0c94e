// The messages the display-server protocol formats.
#pragma once

#include "vxmsg.h"

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "dserver_msgs.def"
#undef VXMSG
