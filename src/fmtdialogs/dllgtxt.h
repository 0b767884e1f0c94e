// The legend text dialog's module state, for tests: the text fields of the
// 216 datasets and of the 9 overlays in qualifier order.
#pragma once

#include <X11/Intrinsic.h>

inline constexpr int DLLGTXT_DATASETS = 216, DLLGTXT_OVERLAYS = 9;

Widget dllgtxt_dataset_field(int q);
Widget dllgtxt_overlay_field(int q);
