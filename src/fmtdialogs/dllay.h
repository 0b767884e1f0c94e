// The layout dialog's margin units, worked out without a display.
#pragma once

// The range and value of the four margin scales.
struct DllayMarginRange {
    int minimum, maximum, value;
};

// What a change to margin units `units` makes of scales now at `current`:
// units 0 (lengths) give 10 in 10-200, units 1 (percent) 10 in 5-45, and
// any other units leave the scales as they are.
DllayMarginRange dllay_unit_range(int units, DllayMarginRange current);
// The units the dialog holds now (set by every unit change and by setval).
int dllay_margin_units();
