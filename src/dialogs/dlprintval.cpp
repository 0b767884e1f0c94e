// The print settings dialog's fields for a value and back, without widgets.

#include "dlkit.h"
#include "dlprinter.h"

#include <cstdio>

std::string dlprinter_real_text(double value)
{
    // For example, 8.5 prints as "   8.500" and is trimmed to "8.500".
    char buf[64];
    snprintf(buf, sizeof buf, "%8.3f", value);
    return dl_trim(buf);
}

// An out-of-range code falls back to 0 rather than the nearest end: clamp_option(3, 2) and
// clamp_option(-1, 2) both give 0.
static int clamp_option(int value, int last) { return value < 0 || value > last ? 0 : value; }

DlPrinterFields dlprinter_fields(const PrinterValue &v, int conversions)
{
    DlPrinterFields f;
    f.table_format = v.tableformat == 0 ? 0 : 1;
    f.table_output = clamp_option(v.tableoutput, 2);
    f.table_file = std::string(dl_view(v.tablefile));
    // Formats count from 1, buttons from 0.
    const int button = v.graphformat - 1;
    // graphformat 1 shows button 0; a value below 1 or past the last conversion button also shows
    // button 0.
    f.graph_format = button >= 0 && button < PRINT_BUILTIN_FORMATS + conversions ? button : 0;
    f.graph_output = clamp_option(v.graphoutput, 2);
    f.graph_file = std::string(dl_view(v.graphfile));
    f.image_scale = std::to_string(v.imagescale);
    f.orientation = v.orientation == 1 ? 1 : 0;
    const std::string height = dlprinter_real_text(v.pageheight), width = dlprinter_real_text(v.pagewidth);
    // In landscape (1) the stored 11 by 8.5 page shows height "8.500" and width "11.000".
    f.height = f.orientation ? width : height;
    f.width = f.orientation ? height : width;
    // Margins show when all four are set: a margin of -1 means none.
    if (v.leftmargin != -1 && v.rightmargin != -1 && v.topmargin != -1 && v.bottommargin != -1) {
        f.left = dlprinter_real_text(v.leftmargin);
        f.right = dlprinter_real_text(v.rightmargin);
        f.top = dlprinter_real_text(v.topmargin);
        f.bottom = dlprinter_real_text(v.bottommargin);
    }
    f.border = v.pageborder != 0;
    f.centre = v.centretopage != 0;
    return f;
}

static void scan_real(const std::string &text, double &out)
{
    double d = 0;
    // A failed scan leaves `out` untouched; %lf skips leading blanks and stops at junk, so "2.5in"
    // reads as 2.5.
    if (sscanf(text.c_str(), "%lf", &d) == 1)
        out = d;
}

bool dlprinter_margins_leave_page(double width, double height, double left, double right, double top,
                                  double bottom)
{
    if (left == -1 || right == -1 || top == -1 || bottom == -1)
        return true;  // no margins: the picture takes the page
    // A width of 8.5 with margins of 4.5 and 4 leaves 0, which does not fit.
    return width - left - right > 0 && height - top - bottom > 0;
}

bool dlprinter_fields_leave_page(const DlPrinterFields &f)
{
    double height = 0, width = 0, left = 0, right = 0, top = 0, bottom = 0;
    // The margins are checked against the page as the fields show it
    // (turned in landscape): top and bottom against the height shown, left
    // and right against the width shown.
    scan_real(f.height, height);
    scan_real(f.width, width);
    // A blank or unreadable size stays 0 and is passed here.
    if (height <= 0 || width <= 0)
        return true;  // the page size's own checks refuse it
    // Blank margins scan nothing and stay 0, so they take no room.
    scan_real(dl_trim(f.left), left);
    scan_real(dl_trim(f.right), right);
    scan_real(dl_trim(f.top), top);
    scan_real(dl_trim(f.bottom), bottom);
    return dlprinter_margins_leave_page(width, height, left, right, top, bottom);
}

void dlprinter_store(const DlPrinterFields &f, std::span<const FilterEntry> conversions, const char *mail,
                     PrinterValue &v)
{
    // A null mail command is stored as empty.
    dl_copy(v.mail, mail ? mail : "");
    v.tableformat = f.table_format == 0 ? 0 : 1;
    v.tableoutput = f.table_output;
    dl_copy(v.tablefile, dl_trim(f.table_file));
    if (f.graph_format >= 0 && f.graph_format < PRINT_BUILTIN_FORMATS) {
        v.graphformat = f.graph_format + 1;
    } else if (size_t n = static_cast<size_t>(f.graph_format - PRINT_BUILTIN_FORMATS); n < conversions.size()) {
        v.graphformat = static_cast<int>(n) + PRINT_BUILTIN_FORMATS + 1;
        dl_copy(v.conversion, dl_view(conversions[n].command));
    }
    v.graphoutput = f.graph_output;
    dl_copy(v.graphfile, dl_trim(f.graph_file));
    int scale = 0;
    // "%d" takes the leading integer, so "3x" stores 3; an unreadable scale keeps the old value.
    if (sscanf(f.image_scale.c_str(), "%d", &scale) == 1)
        v.imagescale = scale;
    v.orientation = f.orientation;
    // In landscape the height field holds the page width and the width field the page height,
    // undoing the exchange in dlprinter_fields.
    scan_real(f.height, f.orientation ? v.pagewidth : v.pageheight);
    scan_real(f.width, f.orientation ? v.pageheight : v.pagewidth);
    const std::string top = dl_trim(f.top), left = dl_trim(f.left), right = dl_trim(f.right),
                      bottom = dl_trim(f.bottom);
    if (top.empty() && left.empty() && right.empty() && bottom.empty()) {
        v.leftmargin = v.rightmargin = v.topmargin = v.bottommargin = -1.0;
    } else {
        // Zeroed first, so among margins not all blank, a blank or unreadable one stores 0.
        v.leftmargin = v.rightmargin = v.topmargin = v.bottommargin = 0;
        scan_real(left, v.leftmargin);
        scan_real(right, v.rightmargin);
        scan_real(top, v.topmargin);
        scan_real(bottom, v.bottommargin);
    }
    v.pageborder = f.border ? 1 : 0;
    v.centretopage = f.centre ? 1 : 0;
}
