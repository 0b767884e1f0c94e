// The zoom and pan dialog's pieces open for tests: how a limit text is
// shown and read, and the dialog's fields and buttons.
#pragma once

#include "gomain.h"

#include <X11/Intrinsic.h>

#include <string>

// The longest limit text a field takes.
inline constexpr int DLZOOM_FIELD_MAX = 40;

// The text a field shows for a limit: the display window's own text when
// it fits the field and reads as a number, else the value itself as
// "%.17g" (which always fits and reads back exactly): a field never holds
// a cut number, nor a date or other label that Set zoom could not read.
std::string dlzoom_limit_text(const char *text, double value);

// One limit as typed: a finite number, blanks around it allowed.  False
// for an empty field and for anything else ("NULL", "abc", "inf", "1e999").
bool dlzoom_read_limit(const char *text, double *value);

// The zoom window of four typed limits (x lower, x upper, y lower, y
// upper); a lower limit above its upper one is swapped with it.  1 when
// all four read as numbers; else 0, and a limit that did not read is
// left as `window` held it.
int dlzoom_read_window(const char *const texts[4], GoZoomWindow *window);

// The widgets, once the dialog is made.
struct DlzoomWidgets {
    Widget fields[4];       // x lower, x upper, y lower, y upper
    Widget setzoom, zoom, pop, unzoom;
    Widget pan[4];          // left, right, up, down
};
const DlzoomWidgets &dlzoom_widgets();
