// The graph options dialog's groups as data, their stacking for a kind's
// options mask, and the conversions that are not one field to one control.

#include "dlgopt.h"
#include "gomain.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

// Short aliases so the table rows below fit on one line; they are the header's three placings
// unchanged.
constexpr DlgoptPlace FIRST = DLGOPT_FIRST, BELOW = DLGOPT_BELOW, BESIDE = DLGOPT_BESIDE;

// A label holds no value: no property, DLGOPT_NONE and zero detail, so nothing in the format
// record is read or written for it.
constexpr DlgoptWidget label(const char *name, DlgoptPlace place, int message)
{
    return {name, DLGOPT_LABEL, place, message, nullptr, DLGOPT_NONE, 0, 0, 0, 0, nullptr, nullptr, nullptr};
}
// Toggles store a plain integer (DLGOPT_INT); `detail` and `maximum` stay 0 because only scales
// and pie bits use them.
constexpr DlgoptWidget toggle(const char *name, DlgoptPlace place, int message, const char *property)
{
    return {name, DLGOPT_TOGGLE, place, message, property, DLGOPT_INT, 0, 0, 0, 0, nullptr, nullptr, nullptr};
}
// A pie bit is a toggle always placed beside the widget before it, all on the `pie_label`
// property; `detail` carries the bit, so the PIE group gets bits 4, 2 and 1 from its three
// toggles.
constexpr DlgoptWidget pie_bit(const char *name, int message, int bit)
{
    return {name, DLGOPT_TOGGLE, BESIDE, message, "pie_label", DLGOPT_PIEBIT, bit, 0, 0, 0, nullptr, nullptr, nullptr};
}
// `minimum` goes into `detail`, the field the header gives a scale's minimum; with DLGOPT_REAL100
// the range is in hundredths, so 5 to 100 shows 0.05 to 1.00.
constexpr DlgoptWidget scale(const char *name, DlgoptPlace place, int message, const char *property, DlgoptValue v,
                             int minimum, int maximum)
{
    return {name, DLGOPT_SCALE, place, message, property, v, minimum, maximum, 0, 0, nullptr, nullptr, nullptr};
}
// `entries` counts the menu's entries: they are taken from `list` when one is given, else numbered
// up from `first_entry` (97 with 2 gives 97 and 98). `v` is other than DLGOPT_INT only for the
// colour-by menu.
constexpr DlgoptWidget option(const char *name, DlgoptPlace place, int message, const char *property,
                              int first_entry, int entries, const char *button, const char *pulldown,
                              const int *list = nullptr, DlgoptValue v = DLGOPT_INT)
{
    return {name, DLGOPT_OPTION, place, message, property, v, 0, 0, first_entry, entries, list, button, pulldown};
}
// A text field has no message of its own and is always placed beside the label before it; it goes
// through DLGOPT_LIMIT, the text with its set flag.
constexpr DlgoptWidget text(const char *name, const char *property)
{
    return {name, DLGOPT_TEXT, BESIDE, 0, property, DLGOPT_LIMIT, 0, 0, 0, 0, nullptr, nullptr, nullptr};
}
// A colour button is likewise placed beside its label and carries a colour index (DLGOPT_STYLE).
constexpr DlgoptWidget colour(const char *name, const char *property)
{
    return {name, DLGOPT_COLOUR, BESIDE, 0, property, DLGOPT_STYLE, 0, 0, 0, 0, nullptr, nullptr, nullptr};
}

// The time units' entries: the eighth came later and has a later number.
constexpr int TIME_UNITS[] = {109, 110, 111, 112, 113, 114, 115, 130};

// The only widget shown for a kind whose mask is 0 (see GROUPS).
constexpr DlgoptWidget NONE[] = {label("noneL", FIRST, 22)};
constexpr DlgoptWidget MISSING_GAPS[] = {toggle("mdata_gaP", FIRST, 131, "mdata_gaps")};
constexpr DlgoptWidget END_GAPS[] = {toggle("aend_gaP", FIRST, 132, "aend_gaps")};
// Both grid scales run from 3 to 512, and the z scale shares the x scale's row.
constexpr DlgoptWidget GRID[] = {scale("xgridSC", FIRST, 10, "gridx", DLGOPT_INT, 3, 512),
                                 scale("zgridSC", BESIDE, 11, "gridz", DLGOPT_INT, 3, 512)};
constexpr DlgoptWidget MARKERS[] = {toggle("umarkerT", FIRST, 4, "usemarkers")};
// Bar width is a real shown times 100: a scale at 50 stands for 0.5.
constexpr DlgoptWidget BAR_WIDTH[] = {scale("barwidthSC", FIRST, 21, "barwidth", DLGOPT_REAL100, 5, 100),
                                      toggle("blabT", BELOW, 50, "labelbars")};
constexpr DlgoptWidget BAR_TYPE[] = {option("bartO", FIRST, 96, "bartype", 97, 2, "bartB", "pulldown17"),
                                     toggle("bcenT", BELOW, 129, "barcentred")};
constexpr DlgoptWidget RADIAL[] = {scale("radialSC", FIRST, 5, "numradialdivs", DLGOPT_INT, 1, 18)};
constexpr DlgoptWidget POLAR[] = {label("centreOffsetL", FIRST, 71),
                                  text("centreOffset", "centre_offset"),
                                  option("polaro", BELOW, 105, "polar_output", 106, 2, "polaroB", "pulldown19"),
                                  label("thetaStartAngleL", BELOW, 75),
                                  text("thetaStartAngle", "theta_start"),
                                  option("thetaOrient", BELOW, 72, "theta_orient", 73, 2, "orientB", "pulldown12")};
// Three entries, messages 7 to 9.
constexpr DlgoptWidget NET[] = {option("netO", FIRST, 6, "surfacetype", 7, 3, "netB", "pulldown2")};
constexpr DlgoptWidget JOIN[] = {option("joinO", FIRST, 12, "markerjoin", 13, 5, "joinB", "pulldown3")};
// First entry 0 is not used here, because TIME_UNITS lists the messages.
constexpr DlgoptWidget TIME[] = {option("timeuO", FIRST, 108, "timeunits", 0, 8, "timeuB", "pulldown20", TIME_UNITS)};
constexpr DlgoptWidget PROBABILITY[] = {option("distO", FIRST, 18, "probdist", 19, 2, "distB", "pulldown4"),
                                        option("paxisO", BELOW, 42, "probaxis", 43, 2, "paxisB", "pulldown8")};
constexpr DlgoptWidget SURFACE_GRID[] = {toggle("drawgridT", FIRST, 26, "drawgrid"),
                                         toggle("drawskirtT", BESIDE, 27, "drawskirt")};
constexpr DlgoptWidget MAP_RANGE[] = {option("cmrO", FIRST, 23, "cmaprange", 24, 2, "cmrB", "pulldown5")};
constexpr DlgoptWidget COLOUR_BY[] = {
    option("cbyO", FIRST, 29, "coloursurf", 30, 4, "cmethodB", "pulldown6", nullptr, DLGOPT_COLOURBY)};
constexpr DlgoptWidget SHADE_BY[] = {option("sbyO", FIRST, 47, "shademethod", 48, 2, "smethodB", "pulldown9")};
constexpr DlgoptWidget BIN_BY[] = {option("binbyO", FIRST, 34, "binmethod", 35, 5, "binbyB", "pulldown7")};
constexpr DlgoptWidget HISTOGRAM[] = {label("hbinsizeL", FIRST, 40), text("hbinsizeT", "hbinsize"),
                                      toggle("hrfreqT", BESIDE, 41, "hrelfreq")};
// The box width scale writes `boxsdx`, shown times 100 like the bar width; each limit text sits
// beside the label on its own row.
constexpr DlgoptWidget BOX[] = {
    scale("boxwidthSC", FIRST, 45, "boxsdx", DLGOPT_REAL100, 5, 100),
    toggle("connectMeans", BELOW, 76, "connect_means"),
    option("boxLimitTypes", BELOW, 77, "limit_type", 78, 3, "limTypeB", "pulldown13"),
    label("boxLimitL", BELOW, 81),
    text("boxLimit", "box_limit"),
    option("tailLimitTypes", BELOW, 99, "tailtype", 100, 3, "tailTypeB", "pulldown18"),
    label("tailLimitL", BELOW, 103),
    text("tailLimit", "tail_limit"),
    option("drawPoints", BELOW, 91, "drawbox", 92, 4, "drawpB", "pulldown16"),
};
// Die and centre pairs each take one row: X beside the label, Y beside X.
constexpr DlgoptWidget WAFER[] = {
    label("wdiameterL", FIRST, 51),
    text("waferdiam", "wfdiameter"),
    label("diedimL", BELOW, 52),
    text("diedimX", "die_x"),
    text("diedimY", "die_y"),
    label("waferCentreL", BELOW, 53),
    text("waferCentreX", "wfcentre_x"),
    text("waferCentreY", "wfcentre_y"),
    toggle("outline", BELOW, 54, "wfoutline"),
    toggle("labeldie", BESIDE, 104, "labeldie"),
    option("fspot", BELOW, 55, "wffspot", 56, 5, "fspotB", "pulldown10"),
    label("misscolL", BELOW, 61),
    colour("misscolour", "wfmisscolour"),
};
constexpr DlgoptWidget AGGREGATE[] = {
    option("aggregate", FIRST, 62, "aggregation", 63, 8, "aggregateB", "pulldown11")};
constexpr DlgoptWidget LINE_SCATTER[] = {
    option("drawOption", FIRST, 82, "linescat_opt", 83, 3, "drawoptB", "pulldown14")};
constexpr DlgoptWidget THRESHOLD_LINES[] = {toggle("threshAtLine", FIRST, 86, "thresh_lines")};
constexpr DlgoptWidget THRESHOLD_BY[] = {
    option("threshBy", FIRST, 87, "threshold_by", 88, 3, "threshByB", "pulldown15")};
// The names stay as they were first given: "pie_threshold" holds whether
// slices are pulled out, "pie_style" their colouring, "pie_polaro" the
// style.
constexpr DlgoptWidget PIE[] = {
    option("pie_threshold", FIRST, 116, "pie_explode", 117, 2, "pieB", "pulldown21"),
    option("pie_style", BELOW, 119, "pie_colour", 120, 2, "pieB", "pulldown21"),
    option("pie_polaro", BELOW, 122, "pie_style", 123, 2, "pieB", "pulldown21"),
    label("pie_labelL", BELOW, 125),
    pie_bit("pie_label_nam", 126, 4),
    pie_bit("pie_label_valueL", 127, 2),
    pie_bit("pie_label_percL", 128, 1),
};

// Used by every group that is shown by a mask bit, that is all but the first and third.
constexpr DlgoptWhen BIT = DLGOPT_MASK_BIT;

// Order here is the stacking order from top to bottom. Each anchor names a widget of its own
// group, and dlgopt_stack hands it on as `under` to the next group shown. The missing-gaps toggle
// is the only group that can stand above the end-gaps toggle, which is always shown.
const DlgoptGroup GROUPS[] = {
    {DLGOPT_MASK_ZERO, 0, NONE, "noneL"},
    {BIT, GO_OPT_MISSING_GAPS, MISSING_GAPS, "mdata_gaP"},
    {DLGOPT_ALWAYS, 0, END_GAPS, "aend_gaP"},
    {BIT, GO_OPT_GRID, GRID, "xgridSC"},
    {BIT, GO_OPT_MARKERS, MARKERS, "umarkerT"},
    {BIT, GO_OPT_BAR_WIDTH, BAR_WIDTH, "blabT"},
    {BIT, GO_OPT_BAR_TYPE, BAR_TYPE, "bcenT"},
    {BIT, GO_OPT_RADIAL, RADIAL, "radialSC"},
    {BIT, GO_OPT_POLAR, POLAR, "thetaOrient"},
    {BIT, GO_OPT_NET, NET, "netO"},
    {BIT, GO_OPT_JOIN, JOIN, "joinO"},
    {BIT, GO_OPT_TIME, TIME, "timeuO"},
    {BIT, GO_OPT_PROBABILITY, PROBABILITY, "paxisO"},
    {BIT, GO_OPT_SURFACE_GRID, SURFACE_GRID, "drawgridT"},
    {BIT, GO_OPT_MAP_RANGE, MAP_RANGE, "cmrO"},
    {BIT, GO_OPT_COLOUR_BY, COLOUR_BY, "cbyO"},
    {BIT, GO_OPT_SHADE_BY, SHADE_BY, "sbyO"},
    {BIT, GO_OPT_BIN_BY, BIN_BY, "binbyO"},
    {BIT, GO_OPT_HISTOGRAM, HISTOGRAM, "hbinsizeL"},
    {BIT, GO_OPT_BOX, BOX, "drawPoints"},
    {BIT, GO_OPT_WAFER, WAFER, "misscolour"},
    {BIT, GO_OPT_AGGREGATE, AGGREGATE, "aggregate"},
    {BIT, GO_OPT_LINE_SCATTER, LINE_SCATTER, "drawOption"},
    {BIT, GO_OPT_THRESHOLD_LINES, THRESHOLD_LINES, "threshAtLine"},
    {BIT, GO_OPT_THRESHOLD_BY, THRESHOLD_BY, "threshBy"},
    {BIT, GO_OPT_PIE, PIE, "pie_threshold"},
};

// DLGOPT_MASK_BIT falls to the default: the group shows when its bit is set in the mask. A mask of
// 0 shows only the "none" label and the end-gaps group.
bool shown(const DlgoptGroup &g, uint32_t mask)
{
    switch (g.when) {
    case DLGOPT_MASK_ZERO: return mask == 0;
    case DLGOPT_ALWAYS: return true;
    default: return (mask & g.bit) != 0;
    }
}

}  // namespace

// The span covers the whole table, shown or not, in stacking order.
std::span<const DlgoptGroup> dlgopt_groups() { return GROUPS; }

// Each shown group hangs under the anchor of the last shown group before it, so hidden groups
// leave no gap. With only GO_OPT_GRID set, the end-gaps group comes first with `under` null (the
// form's top), and the grid group follows under "aend_gaP". With mask 0, "noneL" comes first and
// the end-gaps group hangs under it.
std::vector<DlgoptStacked> dlgopt_stack(uint32_t mask)
{
    std::vector<DlgoptStacked> out;
    const char *under = nullptr;
    for (const DlgoptGroup &g : GROUPS) {
        if (!shown(g, mask))
            continue;
        // `front()` needs at least one widget in the group; every group in GROUPS has one.
        out.push_back(DlgoptStacked{&g, g.widgets.front().name, under, g.anchor});
        under = g.anchor;
    }
    return out;
}

// Hidden groups give no names, and shown ones give all their widgets, labels and text fields
// included, each in table order within its group.
std::vector<std::string> dlgopt_shown_names(uint32_t mask)
{
    std::vector<std::string> names;
    for (const DlgoptStacked &s : dlgopt_stack(mask))
        for (const DlgoptWidget &w : s.group->widgets)
            names.emplace_back(w.name);
    return names;
}

// Entries 0 and 1 are the two map ranges and entries 2 and 3 the other two colourings: coloursurf
// 0 with cmaprange 1 gives 1, coloursurf 2 gives 3.
int dlgopt_colour_by_entry(int coloursurf, int cmaprange) { return coloursurf == 0 ? cmaprange : coloursurf + 1; }

// The inverse of dlgopt_colour_by_entry. Entry 3 gives coloursurf 2. Entry 1 gives coloursurf 0,
// and cmaprange 1 only for kind 15; for other kinds cmaprange is left as it was.
bool dlgopt_colour_by_store(int entry, int kind, int32_t *coloursurf, int32_t *cmaprange)
{
    if (entry < 0 || entry > 3)
        return false;
    if (entry <= 1) {
        *coloursurf = 0;
        if (kind == DLGOPT_SHADED_SURFACE)
            *cmaprange = entry;
    } else {
        *coloursurf = entry - 1;
    }
    return true;
}

std::string dlgopt_box_width_text(double value)
{
    char buf[64];
    // Right-aligned to at least seven characters with four decimals: 0.5 becomes " 0.5000".
    snprintf(buf, sizeof buf, "%7.4f", value);
    return buf;
}

bool dlgopt_box_width_read(const std::string &text, double *value)
{
    double v = 0;
    // "%lf" skips leading blanks and stops at the first character that is not part of a number, so
    // "2.5 mm" reads 2.5. An empty text gives EOF rather than 1 and is refused; "inf" and "nan"
    // scan but fail isfinite. `*value` is written only on success.
    if (sscanf(text.c_str(), "%lf", &v) != 1 || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}
