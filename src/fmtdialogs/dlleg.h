// The legend dialog's module state, for tests: its seven controls and the
// entries of its two option menus in value order.
#pragma once

#include <X11/Intrinsic.h>

inline constexpr int DLLEG_GRAVITIES = 4, DLLEG_STYLES = 3;

struct DllegWidgets {
    Widget enable, gravity, xoffset, yoffset, style, columns, border;
    Widget gravity_buttons[DLLEG_GRAVITIES];
    Widget style_buttons[DLLEG_STYLES];
};
const DllegWidgets &dlleg_widgets();
