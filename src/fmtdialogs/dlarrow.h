// The arrows dialog (56): the arrows of one annotation text, held while the
// dialog is open, and the pieces that need no display, open for tests.
#pragma once

#include <X11/Intrinsic.h>

#include <string>
#include <vector>

// One arrow's settings as the dialog holds them between its filling and
// its OK.  The coordinate texts are held whole, however long.
struct ArrowInfo {
    int id = -1;
    int origin = 0;
    std::string x, y, z;
    int colour = 0;
    int tip = 0;  // 0 a line, 1 a head
    int angle = 0;
    int size = 0;
    int thickness = 0;
    int opaque = 0;
};

inline constexpr int DLARROW_TIP_CHARS = 12;  // what a coordinate field shows

// The position (from 1) selected after the item at position `s` of `n`
// items was deleted: the item that took its place, the first when it was
// the last; 0 when no item is left.
int dlarrow_after_delete(int n, int s);

// A coordinate as its field gives it back: the held text whole while the
// field still shows what it was given (`shown`, the held text cut to the
// field), else the field's text without blanks at both ends.
std::string dlarrow_tip_from_field(const std::string &held, const std::string &shown, const std::string &field);

// What the dialog holds: one entry per list item, in the list's order.
const std::vector<ArrowInfo> &dlarrow_entries();
// The arrows of the text as the opening found them; false when no opening
// holds one (none was filled, or it ended).
bool dlarrow_snapshot_held();
// The list, its Add and Delete buttons.
Widget dlarrow_list();
Widget dlarrow_add_button();
Widget dlarrow_delete_button();
