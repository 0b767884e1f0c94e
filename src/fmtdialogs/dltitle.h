// The titles dialog's pieces that need no display: the y-axis records
// and their property qualifiers, title positions between the properties
// and the scales, the texts a field gives back, and the module state for
// tests.
#pragma once

#include <X11/Intrinsic.h>

#include <string>

// Record 0 is the primary y axis, record r (1 to 215) the secondary y
// axis numbered r + 1.
inline constexpr int DLTITLE_RECORDS = 216, DLTITLE_PER_CASCADE = 20, DLTITLE_LINES = 5;
inline constexpr int DLTITLE_TITLE_LENGTH = 100, DLTITLE_AXIS_TITLE_LENGTH = 50;

// The qualifier of the secondary-axis properties of record r, -1 for
// record 0 and records out of range.
int dltitle_qualifier(int record);
// The record of the chooser's entry for secondary axis n (2 to 216).
int dltitle_record_of_axis(int n);

// A title position property holds the scale's value times 100: the scale
// shows property / 100 (cut toward zero).  The scale shows 0 to 100; a
// property outside 0 to 10099 is one it cannot show.
int dltitle_scale_of(int property);
bool dltitle_scale_shows(int property);
// The property written back for a scale value: the property as read when
// the scale could not show it and its value is the one read, else the
// scale value times 100.
int dltitle_position_property(int read, int scale);

// The text a field gives back: its trimmed text, or the whole text it was
// given when the field could show that only cut and still shows what it
// showed.
std::string dltitle_stored_text(const std::string &whole, const std::string &shown, const std::string &field);

// One y axis's title, orientation and position.
struct DltitleRecord {
    std::string title;
    int horizontal = 0;
    int position = 0;       // the scale's value
    int read_position = 0;  // the property as read
};
const DltitleRecord &dltitle_record(int r);
// The record shown (-1 before the first setval).
int dltitle_shown_record();
// The chooser's entry of a record, and the cascades in order.
Widget dltitle_entry(int record);
Widget dltitle_cascade(int j);
