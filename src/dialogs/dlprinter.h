// The print settings dialog (41): table and graph formats and outputs,
// their files, the image scale, page size and orientation, margins, the
// page border and centring.  It edits the Print menu's PrinterValue
// (dlvalues.h).  What the fields show for a value and what a value the
// fields give back are worked out headless (dlprintval.cpp).
#pragma once

#include "dlmain.h"
#include "dlvalues.h"
#include "vxfilter.h"

#include <span>
#include <string>

// The built-in graph formats' buttons: 0 PostScript ... 4 PNG image; the
// conversions follow from 5.
inline constexpr int DLPRINTER_PNG_BUTTON = 4;

// What the widgets show: option menus by button position, texts as typed
// ("heightT" and "widthT" as they stand on the screen: exchanged in
// landscape).
struct DlPrinterFields {
    int table_format = 0;  // 0 plain text, 1 PostScript
    int table_output = 0;  // 0 printer, 1 file, 2 e-mail
    std::string table_file;
    int graph_format = 0;  // button position
    int graph_output = 0;
    std::string graph_file;
    std::string image_scale, height, width;
    int orientation = 0;   // 0 portrait, 1 landscape
    std::string top, left, right, bottom;
    bool border = false, centre = false;
};

// The largest image scale: the image device draws the picture that many
// times its size in memory, at most 32767 pixels a side.
inline constexpr int PRINT_MAX_IMAGE_SCALE = 8;

// Whether margins in inches leave room on a page of `width` by `height`
// inches (upright): left and right together less than the width, top and
// bottom less than the height.  A margin of -1, whichever it is, means no
// margins at all.
bool dlprinter_margins_leave_page(double width, double height, double left, double right, double top,
                                  double bottom);
// The same for the fields as typed (a blank or unreadable number counts
// as none; blank margins are no margins).
bool dlprinter_fields_leave_page(const DlPrinterFields &f);

// A real as the fields show it: "%8.3f" without its blanks.
std::string dlprinter_real_text(double value);
// The fields for a value, with `conversions` conversion buttons: a
// conversion whose button is not there shows PostScript.
DlPrinterFields dlprinter_fields(const PrinterValue &v, int conversions);
// The value the fields give: the fields' own entries are replaced; a
// conversion button takes its command; `mail` (none: empty) is the
// e-mail command.  A number that does not scan leaves its field as it was.
void dlprinter_store(const DlPrinterFields &f, std::span<const FilterEntry> conversions, const char *mail,
                     PrinterValue &v);

void dlprinter_initialise_printer_dialog(DialogRecord *rec);
