// The property table, the built-in and user default formats, and reading,
// setting and checking properties by number.

#include "goprop.h"
#include "gomain.h"
#include "goshell.h"
#include "gotvar.h"
#include "seams.h"

#include "dsmgr.h"
#include "pelx.h"
#include "vxutil.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <map>
#include <string>
#include <utility>

// Rows are indexed by property number, so their order must match the GP_ numbers. The x, y and z
// axes take ten rows each in the same order, which is what lets axis_of split a number into axis
// and offset. The second column is the qualifier kind. For the ranged rows it is also the count
// that qualifier_in_range folds by, so a colour row of 216 takes qualifiers 0 to 215. Every row
// after graphname belongs to the annotation objects.
const GoPropertyInfo property_info[GO_NUM_PROPERTIES] = {
    {"graphtype", 0, 1, 1},
    {"datafunc", 2, 0, 1},
    {"datacharacter", 0, 0, 1},
    {"colour", 216, 1, 1},
    {"linestyle", 216, 1, 1},
    {"markerstyle", 216, 1, 1},
    {"hatchstyle", 216, 1, 1},
    {"asline", 216, 1, 1},
    {"xorigin", 0, 1, 0},
    {"xmaximum", 0, 1, 0},
    {"xminimum", 0, 1, 0},
    {"xdivision", 0, 1, 0},
    {"xlogarithmic", 0, 1, 1},
    {"xnumdivs", 0, 1, 0},
    {"xnumticks", 0, 1, 0},
    {"xlongticks", 0, 1, 1},
    {"xlabelangle", 0, 1, 1},
    {"xlabelformat", 0, 1, 0},
    {"yorigin", 0, 1, 0},
    {"ymaximum", 0, 1, 0},
    {"yminimum", 0, 1, 0},
    {"ydivision", 0, 1, 0},
    {"ylogarithmic", 0, 1, 1},
    {"ynumdivs", 0, 1, 0},
    {"ynumticks", 0, 1, 0},
    {"ylongticks", 0, 1, 1},
    {"ylabelangle", 0, 1, 1},
    {"ylabelformat", 0, 1, 0},
    {"zorigin", 0, 1, 0},
    {"zmaximum", 0, 1, 0},
    {"zminimum", 0, 1, 0},
    {"zdivision", 0, 1, 0},
    {"zlogarithmic", 0, 1, 1},
    {"znumdivs", 0, 1, 0},
    {"znumticks", 0, 1, 0},
    {"zlongticks", 0, 1, 1},
    {"zlabelangle", 0, 1, 1},
    {"zlabelformat", 0, 1, 0},
    {"xtitle", 0, 2, 0},
    {"xangle", 0, 0, 1},
    {"xtitlex", 0, 2, 1},
    {"xtitley", 0, 2, 1},
    {"ytitle", 0, 2, 0},
    {"yangle", 0, 2, 1},
    {"ytitlex", 0, 2, 1},
    {"ytitley", 0, 2, 1},
    {"ztitle", 0, 2, 0},
    {"zangle", 0, 2, 1},
    {"ztitlex", 0, 2, 1},
    {"ztitley", 0, 2, 1},
    {"title", 10, 2, 0},
    {"titlex", 10, 2, 1},
    {"titley", 10, 2, 1},
    {"overlayon", 9, 1, 1},
    {"ovlcolour", 9, 1, 1},
    {"ovlstyle", 9, 1, 1},
    {"ovlval", 9, 1, 1},
    {"leftmargin", 0, 1, 1},
    {"rightmargin", 0, 1, 1},
    {"topmargin", 0, 1, 1},
    {"bottommargin", 0, 1, 1},
    {"longticklen", 0, 1, 1},
    {"smallticklen", 0, 1, 1},
    {"xangledegs", 0, 1, 1},
    {"yangledegs", 0, 1, 1},
    {"zangledegs", 0, 1, 1},
    {"labelfont", 0, 1, 1},
    {"labelcolour", 0, 1, 1},
    {"labelsize", 0, 1, 3},
    {"titlefont", 0, 1, 1},
    {"titlecolour", 0, 1, 1},
    {"titlesize", 0, 1, 3},
    {"titleangle", 0, 0, 1},
    {"titleorigin", 0, 0, 1},
    {"markersize", 0, 1, 3},
    {"longtickstyle", 0, 1, 1},
    {"notesfont", 0, 1, 1},
    {"barwidth", 0, 1, 3},
    {"tickspace", 0, 0, 1},
    {"hilowidth", 0, 0, 1},
    {"arrowsize", 0, 0, 1},
    {"arrowangle", 0, 0, 1},
    {"numradialdivs", 0, 1, 1},
    {"xrotation", 0, 1, 1},
    {"yrotation", 0, 1, 1},
    {"surfacetype", 0, 1, 1},
    {"canvasborder", 0, 1, 1},
    {"plotborder", 0, 1, 1},
    {"drawaxes", 3, 1, 1},
    {"axiscolour", 0, 1, 1},
    {"axisstyle", 0, 1, 1},
    {"axiswidth", 0, 0, 1},
    {"gridx", 0, 1, 1},
    {"gridz", 0, 1, 1},
    {"markerjoin", 0, 1, 1},
    {"secyaxis", 215, 1, 1},
    {"syorigin", 215, 1, 0},
    {"symaximum", 215, 1, 0},
    {"syminimum", 215, 1, 0},
    {"sydivision", 215, 1, 0},
    {"sylogarithmic", 215, 1, 1},
    {"synumdivs", 215, 1, 0},
    {"synumticks", 215, 1, 0},
    {"sylongticks", 215, 1, 1},
    {"sylabelangle", 215, 1, 1},
    {"sylabelformat", 215, 1, 0},
    {"sytitle", 215, 1, 0},
    {"syangle", 215, 1, 1},
    {"sytitlex", 215, 1, 1},
    {"sytitley", 215, 1, 1},
    {"sytype", 215, 1, 1},
    {"syspacing", 215, 1, 1},
    {"xscale", 0, 1, 3},
    {"xoffset", 0, 1, 3},
    {"zscale", 0, 1, 3},
    {"zoffset", 0, 1, 3},
    {"probdist", 0, 1, 1},
    {"lgenable", 0, 1, 1},
    {"lggravity", 0, 1, 1},
    {"lgxoffset", 0, 1, 1},
    {"lgyoffset", 0, 1, 1},
    {"lgstyle", 0, 1, 1},
    {"lgcolumns", 0, 1, 1},
    {"lgborder", 0, 1, 1},
    {"lgtextfont", 0, 1, 1},
    {"lgtextsize", 0, 1, 3},
    {"lgdstext", 216, 1, 0},
    {"lgdolext", 9, 1, 0},
    {"usemarkers", 0, 1, 1},
    {"cmaprange", 0, 1, 1},
    {"drawgrid", 0, 1, 1},
    {"drawskirt", 0, 1, 1},
    {"drawunder", 0, 1, 1},
    {"coloursurf", 0, 1, 1},
    {"binmethod", 0, 1, 1},
    {"hbinsize", 0, 1, 0},
    {"hrelfreq", 0, 1, 1},
    {"cbenable", 0, 1, 1},
    {"cbxoffset", 0, 1, 1},
    {"cbwidth", 0, 1, 1},
    {"cbgravity", 0, 1, 1},
    {"cbborder", 0, 0, 1},
    {"probaxis", 0, 1, 1},
    {"boxwidth", 0, 1, 3},
    {"boxsdx", 0, 1, 3},
    {"shademethod", 0, 1, 1},
    {"xlightangle", 0, 1, 1},
    {"ylightangle", 0, 1, 1},
    {"ambint", 0, 1, 3},
    {"lightint", 0, 1, 3},
    {"labelbars", 0, 1, 1},
    {"usethresh", 0, 1, 1},
    {"thresh_val", 8, 1, 0},
    {"thresh_colour", 8, 1, 1},
    {"thresh_hatch", 8, 1, 1},
    {"thresh_lstyle", 8, 1, 1},
    {"thresh_marker", 8, 1, 1},
    {"wfdiameter", 0, 1, 0},
    {"die_x", 0, 1, 0},
    {"die_y", 0, 1, 0},
    {"wfcentre_x", 0, 1, 0},
    {"wfcentre_y", 0, 1, 0},
    {"wfoutline", 0, 1, 1},
    {"wffspot", 0, 1, 1},
    {"wfmisscolour", 0, 1, 1},
    {"aggregation", 0, 1, 1},
    {"centre_offset", 0, 1, 0},
    {"theta_orient", 0, 1, 1},
    {"theta_start", 0, 1, 0},
    {"connect_means", 0, 1, 1},
    {"limit_type", 0, 1, 1},
    {"box_limit", 0, 1, 0},
    {"linescat_opt", 0, 1, 1},
    {"thresh_lines", 0, 1, 1},
    {"threshold_by", 0, 1, 1},
    {"xallscale", 0, 1, 1},
    {"yallscale", 0, 1, 1},
    {"zallscale", 0, 1, 1},
    {"syallscale", 215, 1, 1},
    {"drawbox", 0, 1, 1},
    {"bartype", 0, 1, 1},
    {"barcentred", 0, 1, 1},
    {"tailtype", 0, 1, 1},
    {"tail_limit", 0, 1, 0},
    {"auto_redraw", 0, 1, 1},
    {"overlay_vars", 0, 1, 1},
    {"labeldie", 0, 1, 1},
    {"polar_output", 0, 1, 1},
    {"timeunits", 0, 1, 1},
    {"margin_units", 0, 1, 1},
    {"pie_explode", 0, 1, 1},
    {"pie_colour", 0, 1, 1},
    {"pie_style", 0, 1, 1},
    {"pie_label", 0, 1, 1},
    {"mdata_gaps", 0, 1, 1},
    {"aend_gaps", 0, 1, 1},
    {"graphname", 0, 1, 0},
    {"objtype", -1, 1, 1},
    {"position", -1, 1, 1},
    {"origin", -1, 1, 1},
    {"hattach", -1, 1, 1},
    {"hoffset", -1, 1, 3},
    {"hunit", -1, 1, 1},
    {"vattach", -1, 1, 1},
    {"voffset", -1, 1, 3},
    {"vunit", -1, 1, 1},
    {"reference", -1, 1, 1},
    {"opaque", -1, 1, 1},
    {"fgcol", -1, 1, 1},
    {"bgcol", -1, 1, 1},
    {"linew", -1, 1, 1},
    {"border", -1, 1, 1},
    {"annot", 0, 1, 1},
    {"annotbody", -1, 1, 0},
    {"annotfont", -1, 1, 1},
    {"annotsize", -1, 1, 3},
    {"annotangle", -1, 1, 1},
    {"annotlheight", -1, 1, 1},
    {"annotblheight", -1, 1, 1},
    {"arrow_x", -1, 1, 0},
    {"arrow_y", -1, 1, 0},
    {"arrow_z", -1, 1, 0},
    {"arrow_tip", -1, 1, 1},
    {"arrow_scale", -1, 1, 1},
    {"arrow_hangle", -1, 1, 1},
};

// While nonzero, goprop_eval_text still expands the text but reports no failure.
int skip_text_eval_errors = 0;

namespace {

// ---- numbers in the C locale ------------------------------------------------------

struct CNumeric {
    // newlocale may fail and leave c null. In that case nothing is switched and the destructor
    // does nothing, so parsing falls back to the current locale.
    locale_t c = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    // uselocale changes only the calling thread's locale. The previous one is kept so the
    // destructor can put it back before the C locale is freed.
    locale_t previous = c ? uselocale(c) : nullptr;
    ~CNumeric()
    {
        // Restoring must come before freelocale, because the thread must not be left using a freed
        // locale.
        if (c) {
            uselocale(previous);
            freelocale(c);
        }
    }
};

// Exactly one number and nothing after it.
bool one_number(const char *text, double *value)
{
    // Reads in the C locale, so "1.5" parses with a point whatever the user's locale says.
    CNumeric cn;
    char rest[2];
    // The space skips blanks, and %1s then takes any non-blank character into rest. A result of
    // exactly 1 means nothing but blanks follows. "2.5 " gives 1, "2.5x" gives 2, and "" gives
    // EOF, so only the first is accepted.
    return sscanf(text, "%lf %1s", value, rest) == 1;
}

// Turns an evaluated divisions count into an int. It saturates instead of overflowing: 3e9 gives
// 2147483647, NaN gives 0, and 4.9 and -2.5 truncate toward zero to 4 and -2.
int clamp_int(double v)
{
    if (std::isnan(v))
        return 0;
    if (v >= 2147483647.0)
        return 2147483647;
    // Written as a difference so that the constant stays an int; the literal 2147483648 would not
    // fit in one.
    if (v <= -2147483648.0)
        return -2147483647 - 1;
    return static_cast<int>(v);
}

// ---- default formats ----------------------------------------------------------------

void put_limit(GoFlaggedLimit &l, const char *text)
{
    // The flag marks the text as given, so readers evaluate it instead of treating the limit as
    // unset.
    l.set = 1;
    safe_strcpy(l.text, text, GO_LIMIT_LENGTH);
}

void default_axis(GoAxisFormat &a)
{
    // Resets every member first, so only the label format and angle differ from zero.
    a = GoAxisFormat{};
    strcpy(a.labelformat, "%v");
    a.labelangle = 1;
}

// Builds the built-in defaults on the heap. builtin() calls it once, and the record is never
// freed.
GoFormat *make_builtin()
{
    auto *f = new GoFormat{};
    // Dataset d takes its colour from this cycle at d % 18, so dataset 20 gets cycle[2], which is
    // 5, and the pattern repeats every 18 datasets.
    static const int cycle[18] = {3, 4, 5, 6, 7, 1, 2, 9, 10, 11, 12, 13, 14, 15, 8, 17, 18, 19};
    for (int d = 0; d < GO_DATASETS; d++)
        f->dataset[d] = GoDatasetStyle{cycle[d % 18], 0, 0, 1, d == 0 ? 0 : 1};
    for (GoAxisFormat &a : f->axis)
        default_axis(a);
    for (GoSecondaryY &s : f->secy) {
        default_axis(s.axis);
        // Each secondary y axis starts with the same label format and angle as the main axes, plus
        // these two values.
        s.sytype = 2;
        s.syspacing = 20;
    }
    static const int ovl_colour[9] = {4, 5, 6, 7, 1, 2, 3, 4, 4};
    for (int o = 0; o < GO_OVERLAYS; o++)
        f->overlay[o] = GoOverlay{0, ovl_colour[o], 0, o == 8 ? 2 : 0};
    f->leftmargin = 80;
    f->rightmargin = 30;
    f->topmargin = 40;
    f->bottommargin = 30;
    f->longticklen = 10;
    f->smallticklen = 5;
    // The three axis label angles share one default.
    f->xangledegs = f->yangledegs = f->zangledegs = 315;
    f->labelfont = 1;
    f->labelcolour = 1;
    f->labelsize = 0.2;
    f->titlefont = 0;
    f->titlecolour = 1;
    f->titlesize = 0.3;
    f->markersize = 0.25;
    f->longtickstyle = 1;
    f->notesfont = 2;
    f->barwidth = 0.8;
    f->numradialdivs = 3;
    f->xrotation = 30;
    f->yrotation = 30;
    f->drawaxes[0] = f->drawaxes[1] = f->drawaxes[2] = 1;
    f->axiscolour = 1;
    f->gridx = f->gridz = 16;
    f->xscale = 1.0;
    f->zscale = 1.0;
    f->lggravity = 1;
    f->lgxoffset = f->lgyoffset = 10;
    f->lgstyle = 2;
    f->lgcolumns = 1;
    f->lgborder = 1;
    f->lgtextfont = 1;
    f->lgtextsize = 0.15;
    f->binmethod = 3;
    f->cbxoffset = 10;
    f->cbwidth = 15;
    f->cbgravity = 1;
    f->boxwidth = 2.0;
    f->boxsdx = 0.5;
    f->ambint = 0.3;
    f->lightint = 0.9;
    for (int t = 0; t < GO_THRESHOLDS; t++)
        f->threshold[t] = GoThreshold{0, {}, 3 + t, 1, 0, 0};
    // These limits are stored as text and marked set, so readers evaluate them like user input
    // rather than reading a number.
    put_limit(f->die_x, "1.0");
    put_limit(f->die_y, "1.0");
    put_limit(f->wfcentre_x, "0.0");
    put_limit(f->wfcentre_y, "0.0");
    f->wfoutline = 1;
    f->wffspot = 3;
    f->theta_orient = 1;
    put_limit(f->box_limit, "2.0");
    f->barcentred = 1;
    f->tailtype = 1;
    put_limit(f->tail_limit, "0.0");
    f->auto_redraw = 1;
    f->timeunits = 6;
    f->pie_colour = 1;
    f->aend_gaps = 1;
    return f;
}

// The function-local static is initialised on the first call only, so every caller shares one
// record.
GoFormat *builtin()
{
    static GoFormat *f = make_builtin();
    return f;
}

// Owned here. The setter installs a copy and the forget function deletes it; while it is null, the
// built-in record serves as the default.
GoFormat *user_default = nullptr;

// ---- where a property lives -----------------------------------------------------------

struct Limit {
    // Both members point into a GoFormat, so a Limit is valid only while that record lives.
    char *text;
    int32_t *set;
};

// Limit slot of an axis property by its distance from the axis's origin
// property (origin, maximum, minimum, division, logarithmic, divisions,
// ticks); -1 for one that is no limit.
int limit_slot(int offset)
{
    // Offset 4 is the logarithmic row, which is an int field and not a limit, so it maps to -1.
    static const int slot[7] = {GL_ORIGIN, GL_MAX, GL_MIN, GL_DIVISION, -1, GL_NDIVS, GL_NTICKS};
    return offset >= 0 && offset < 7 ? slot[offset] : -1;
}

// The axis format and the distance from its origin property of an axis
// property (x 8-17, y 18-27, z 28-37, secondary y 96-105), else null.
GoAxisFormat *axis_of(GoFormat *f, int p, int q, int *offset)
{
    // Ten rows per axis. For p = GP_XORIGIN + 13 the axis is 13 / 10 = 1 (y) and the offset is 3,
    // the division row.
    if (p >= GP_XORIGIN && p <= GP_ZLABELFORMAT) {
        *offset = (p - GP_XORIGIN) % 10;
        return &f->axis[(p - GP_XORIGIN) / 10];
    }
    // The secondary y rows are a single block whose axis is picked by the qualifier. q must
    // already have passed qualifier_in_range, because it indexes secy.
    if (p >= GP_SYORIGIN && p <= GP_SYLABELFORMAT) {
        *offset = p - GP_SYORIGIN;
        return &f->secy[q].axis;
    }
    return nullptr;
}

// Finds the text and set flag of a property stored as an evaluable limit, whether axis or
// free-standing. It returns false for every other property, and callers then try field_of.
bool limit_of(GoFormat *f, int p, int q, Limit *out)
{
    int offset = 0;
    if (GoAxisFormat *a = axis_of(f, p, q, &offset)) {
        const int s = limit_slot(offset);
        if (s < 0)
            return false;
        *out = {a->limit[s], &a->set[s]};
        return true;
    }
    GoFlaggedLimit *l = nullptr;
    switch (p) {
    // The bin size keeps its text and flag as separate members of the record, not in a
    // GoFlaggedLimit.
    case GP_HBINSIZE: *out = {f->hbinsize, &f->hbinsize_set}; return true;
    case GP_WFDIAMETER: l = &f->wfdiameter; break;
    case GP_DIE_X: l = &f->die_x; break;
    case GP_DIE_Y: l = &f->die_y; break;
    case GP_WFCENTRE_X: l = &f->wfcentre_x; break;
    case GP_WFCENTRE_Y: l = &f->wfcentre_y; break;
    case GP_CENTRE_OFFSET: l = &f->centre_offset; break;
    case GP_THETA_START: l = &f->theta_start; break;
    case GP_BOX_LIMIT: l = &f->box_limit; break;
    case GP_TAIL_LIMIT: l = &f->tail_limit; break;
    default: return false;
    }
    *out = {l->text, &l->set};
    return true;
}

// These limits count divisions or ticks, so the reader hands them back as clamped ints instead of
// doubles.
bool is_divisions(int p)
{
    switch (p) {
    case GP_XNUMDIVS:
    case GP_XNUMTICKS:
    case GP_YNUMDIVS:
    case GP_YNUMTICKS:
    case GP_ZNUMDIVS:
    case GP_ZNUMTICKS:
    case GP_SYNUMDIVS:
    case GP_SYNUMTICKS: return true;
    default: return false;
    }
}

// The field of a property that the record holds as an int, a double or a
// plain text (not a limit text), for a qualifier already in range.
void *field_of(GoFormat *f, int p, int q)
{
    // Axis rows with offsets 0 to 3, 5 and 6 are limits that limit_of handles, so they return null
    // here.
    int offset = 0;
    if (GoAxisFormat *a = axis_of(f, p, q, &offset)) {
        switch (offset) {
        case 4: return &a->logarithmic;
        case 7: return &a->longticks;
        case 8: return &a->labelangle;
        case 9: return a->labelformat;
        default: return nullptr;
        }
    }
    // q indexes an array only when p belongs to that group. For any other property the unused
    // reference falls on element 0, so an unrelated qualifier cannot run past the array.
    GoDatasetStyle &ds = f->dataset[p >= GP_COLOUR && p <= GP_ASLINE ? q : 0];
    GoOverlay &ov = f->overlay[p >= GP_OVERLAYON && p <= GP_OVLVAL ? q : 0];
    GoThreshold &th = f->threshold[p >= GP_THRESH_COLOUR && p <= GP_THRESH_MARKER ? q : 0];
    GoSecondaryY &sy = f->secy[p == GP_SECYAXIS || p == GP_SYTYPE || p == GP_SYSPACING || p == GP_SYALLSCALE ? q : 0];
    switch (p) {
    case GP_GRAPHTYPE: return &f->graphtype;
    case GP_COLOUR: return &ds.colour;
    case GP_LINESTYLE: return &ds.linestyle;
    case GP_MARKERSTYLE: return &ds.markerstyle;
    case GP_HATCHSTYLE: return &ds.hatchstyle;
    case GP_ASLINE: return &ds.asline;
    case GP_OVERLAYON: return &ov.overlayon;
    case GP_OVLCOLOUR: return &ov.ovlcolour;
    case GP_OVLSTYLE: return &ov.ovlstyle;
    case GP_OVLVAL: return &ov.ovlval;
    case GP_LEFTMARGIN: return &f->leftmargin;
    case GP_RIGHTMARGIN: return &f->rightmargin;
    case GP_TOPMARGIN: return &f->topmargin;
    case GP_BOTTOMMARGIN: return &f->bottommargin;
    case GP_LONGTICKLEN: return &f->longticklen;
    case GP_SMALLTICKLEN: return &f->smallticklen;
    case GP_XANGLEDEGS: return &f->xangledegs;
    case GP_YANGLEDEGS: return &f->yangledegs;
    case GP_ZANGLEDEGS: return &f->zangledegs;
    case GP_LABELFONT: return &f->labelfont;
    case GP_LABELCOLOUR: return &f->labelcolour;
    case GP_LABELSIZE: return &f->labelsize;
    case GP_TITLEFONT: return &f->titlefont;
    case GP_TITLECOLOUR: return &f->titlecolour;
    case GP_TITLESIZE: return &f->titlesize;
    case GP_MARKERSIZE: return &f->markersize;
    case GP_LONGTICKSTYLE: return &f->longtickstyle;
    case GP_NOTESFONT: return &f->notesfont;
    case GP_BARWIDTH: return &f->barwidth;
    case GP_NUMRADIALDIVS: return &f->numradialdivs;
    case GP_XROTATION: return &f->xrotation;
    case GP_YROTATION: return &f->yrotation;
    case GP_SURFACETYPE: return &f->surfacetype;
    case GP_CANVASBORDER: return &f->canvasborder;
    case GP_PLOTBORDER: return &f->plotborder;
    // q is below 3 here, because qualifier_in_range checks drawaxes separately.
    case GP_DRAWAXES: return &f->drawaxes[q];
    case GP_AXISCOLOUR: return &f->axiscolour;
    case GP_AXISSTYLE: return &f->axisstyle;
    case GP_GRIDX: return &f->gridx;
    case GP_GRIDZ: return &f->gridz;
    case GP_MARKERJOIN: return &f->markerjoin;
    case GP_SECYAXIS: return &sy.secyaxis;
    case GP_SYTYPE: return &sy.sytype;
    case GP_SYSPACING: return &sy.syspacing;
    case GP_XSCALE: return &f->xscale;
    case GP_XOFFSET: return &f->xoffset;
    case GP_ZSCALE: return &f->zscale;
    case GP_ZOFFSET: return &f->zoffset;
    case GP_PROBDIST: return &f->probdist;
    case GP_LGENABLE: return &f->lgenable;
    case GP_LGGRAVITY: return &f->lggravity;
    case GP_LGXOFFSET: return &f->lgxoffset;
    case GP_LGYOFFSET: return &f->lgyoffset;
    case GP_LGSTYLE: return &f->lgstyle;
    case GP_LGCOLUMNS: return &f->lgcolumns;
    case GP_LGBORDER: return &f->lgborder;
    case GP_LGTEXTFONT: return &f->lgtextfont;
    case GP_LGTEXTSIZE: return &f->lgtextsize;
    // The legend texts are char arrays, so the array itself is returned, not a pointer to a
    // pointer.
    case GP_LGDSTEXT: return f->lgdstext[q];
    case GP_LGDOLEXT: return f->lgdolext[q];
    case GP_USEMARKERS: return &f->usemarkers;
    case GP_CMAPRANGE: return &f->cmaprange;
    case GP_DRAWGRID: return &f->drawgrid;
    case GP_DRAWSKIRT: return &f->drawskirt;
    case GP_DRAWUNDER: return &f->drawunder;
    case GP_COLOURSURF: return &f->coloursurf;
    case GP_BINMETHOD: return &f->binmethod;
    case GP_HRELFREQ: return &f->hrelfreq;
    case GP_CBENABLE: return &f->cbenable;
    case GP_CBXOFFSET: return &f->cbxoffset;
    case GP_CBWIDTH: return &f->cbwidth;
    case GP_CBGRAVITY: return &f->cbgravity;
    case GP_CBBORDER: return &f->cbborder;
    case GP_PROBAXIS: return &f->probaxis;
    case GP_BOXWIDTH: return &f->boxwidth;
    case GP_BOXSDX: return &f->boxsdx;
    case GP_SHADEMETHOD: return &f->shademethod;
    case GP_XLIGHTANGLE: return &f->xlightangle;
    case GP_YLIGHTANGLE: return &f->ylightangle;
    case GP_AMBINT: return &f->ambint;
    case GP_LIGHTINT: return &f->lightint;
    case GP_LABELBARS: return &f->labelbars;
    case GP_USETHRESH: return &f->usethresh;
    case GP_THRESH_COLOUR: return &th.colour;
    case GP_THRESH_HATCH: return &th.hatch;
    case GP_THRESH_LSTYLE: return &th.lstyle;
    case GP_THRESH_MARKER: return &th.marker;
    case GP_WFOUTLINE: return &f->wfoutline;
    case GP_WFFSPOT: return &f->wffspot;
    case GP_WFMISSCOLOUR: return &f->wfmisscolour;
    case GP_AGGREGATION: return &f->aggregation;
    case GP_THETA_ORIENT: return &f->theta_orient;
    case GP_CONNECT_MEANS: return &f->connect_means;
    case GP_LIMIT_TYPE: return &f->limit_type;
    case GP_LINESCAT_OPT: return &f->linescat_opt;
    case GP_THRESH_LINES: return &f->thresh_lines;
    case GP_THRESHOLD_BY: return &f->threshold_by;
    // The allscale flags live in the axis records, not among the graph-wide fields.
    case GP_XALLSCALE: return &f->axis[0].allscale;
    case GP_YALLSCALE: return &f->axis[1].allscale;
    case GP_ZALLSCALE: return &f->axis[2].allscale;
    case GP_SYALLSCALE: return &sy.axis.allscale;
    case GP_DRAWBOX: return &f->drawbox;
    case GP_BARTYPE: return &f->bartype;
    case GP_BARCENTRED: return &f->barcentred;
    case GP_TAILTYPE: return &f->tailtype;
    case GP_AUTO_REDRAW: return &f->auto_redraw;
    case GP_OVERLAY_VARS: return &f->overlay_vars;
    case GP_LABELDIE: return &f->labeldie;
    case GP_POLAR_OUTPUT: return &f->polar_output;
    case GP_TIMEUNITS: return &f->timeunits;
    case GP_MARGIN_UNITS: return &f->margin_units;
    case GP_PIE_EXPLODE: return &f->pie_explode;
    case GP_PIE_COLOUR: return &f->pie_colour;
    case GP_PIE_STYLE: return &f->pie_style;
    case GP_PIE_LABEL: return &f->pie_label;
    case GP_MDATA_GAPS: return &f->mdata_gaps;
    case GP_AEND_GAPS: return &f->aend_gaps;
    case GP_GRAPHNAME: return f->graphname;
    // Limits, the threshold value, the constants and the object properties end here with null.
    default: return nullptr;
    }
}

// The read-only constants.
bool constant_of(int p, int *value)
{
    // The reader returns these fixed values. The setter excludes them from the record path and
    // passes them to the object layer instead.
    switch (p) {
    case GP_TITLEANGLE: *value = 0; return true;
    case GP_TITLEORIGIN: *value = 7; return true;
    case GP_TICKSPACE: *value = 4; return true;
    case GP_HILOWIDTH: *value = 8; return true;
    case GP_ARROWSIZE: *value = 8; return true;
    case GP_ARROWANGLE: *value = 30; return true;
    case GP_AXISWIDTH: *value = 0; return true;
    default: return false;
    }
}

// Properties that the annotation objects hold.
bool in_objects(int p)
{
    // Covers the main title rows from xtitle through titley, including the angle rows between
    // them, the secondary y title rows, and every row after graphname.
    return (p >= GP_XTITLE && p <= GP_TITLEY) || (p >= GP_SYTITLE && p <= GP_SYTITLEY) || p > GP_GRAPHNAME;
}

// Qualifier range of a row for reading (reduced) and setting: false for
// one the row cannot take.  `reduce` folds it into range the way the
// reader does.
bool qualifier_in_range(int p, int *q, bool setting)
{
    // Properties without an indexed qualifier accept any qualifier unchanged.
    const int kind = property_info[p].qualifiers;
    if (kind == GQ_SINGLE || kind == GQ_OBJECT || kind == GQ_DATAFUNC || kind == GQ_TITLE)
        return true;
    if (*q < 0)
        return false;
    // drawaxes indexes a three-element array, so it is neither folded nor allowed past 2.
    if (p == GP_DRAWAXES)
        return *q < 3;
    // Setting a dataset or overlay property takes the qualifier as it is.
    const bool unreduced = setting && ((kind == GQ_DATASET && p != GP_LGDSTEXT) ||
                                       (kind == GQ_OVERLAY && p != GP_LGDOLEXT));
    // For setting, an out-of-range dataset or overlay qualifier is refused rather than folded onto
    // another dataset.
    if (unreduced)
        return *q < kind;
    *q %= kind;
    return true;
}

// Readers return pointers into these statics, so a result stays valid only until the same property
// is read again. Each property has its own slot, while thresh_value and static_int are shared by
// every threshold and constant.
double limit_value[GO_NUM_PROPERTIES];
int limit_int[GO_NUM_PROPERTIES];
double thresh_value;
int static_int;

// Evaluates a limit text; reports a failure unless it came from an
// evaluation nested in another.
bool evaluate_limit(GoGraph *graph, const char *text, double *value)
{
    // A successful evaluation is returned without any report.
    if (goprop_eval_rstr(graph, text, value))
        return true;
    // A failure inside a nested evaluation is left unreported here.
    if (!gotvar_go_last_was_nested())
        go_show_error(GO_LIMIT_EVAL_FAILED, text);
    return false;
}

// A threshold value is read at every redraw, and several times in one: a
// text that cannot be evaluated is reported once for its graph and
// threshold, again only when the text changes or once it has been read.
std::map<std::pair<const GoGraph *, int>, std::string> told_thresholds;

bool evaluate_threshold(GoGraph *graph, int q, const char *text, double *value)
{
    auto &told = told_thresholds;
    const auto key = std::make_pair(static_cast<const GoGraph *>(graph), q);
    // Success erases the entry, so the same text failing later is reported again.
    if (goprop_eval_rstr(graph, text, value)) {
        told.erase(key);
        return true;
    }
    // A nested failure leaves the map untouched, so it neither reports nor counts as told.
    if (gotvar_go_last_was_nested())
        return false;
    // try_emplace stores the text only for a new key. For example, "a+" failing is reported once,
    // the next redraw with "a+" stays silent, and an edit to "b+" is reported and stored.
    auto [at, fresh] = told.try_emplace(key, text);
    if (fresh || at->second != text) {
        at->second = text;
        // The threshold is shown one-based.
        go_show_error(GO_THRESHOLD_EVAL_FAILED, text, q + 1);
    }
    return false;
}

}  // namespace

void goprop_forget_graph_reports(const GoGraph *graph)
{
    // Drops every entry for the graph. Without this, a later graph at the same address would
    // inherit its silences.
    std::erase_if(told_thresholds, [graph](const auto &entry) { return entry.first.first == graph; });
}

// ---- the record's fields, for the formatting dialogs -------------------------------------

void *goprop_go_format_field(GoFormat *format, int property, int qualifier)
{
    // Uses the setting range so that out-of-range dataset and overlay qualifiers give null instead
    // of being folded. Limits and object properties also give null.
    int q = qualifier;
    if (!format || property < 0 || property >= GO_FORMAT_PROPERTIES || in_objects(property) ||
        !qualifier_in_range(property, &q, true))
        return nullptr;
    return field_of(format, property, q);
}

int goprop_go_format_limit(GoFormat *format, int property, int qualifier, char **text, int32_t **set)
{
    int q = qualifier;
    if (!format || property < 0 || property >= GO_FORMAT_PROPERTIES || in_objects(property) ||
        !qualifier_in_range(property, &q, true))
        return 0;
    // The threshold value is not in limit_of, so its text and flag are handed out directly for
    // threshold q.
    if (property == GP_THRESH_VAL) {
        *text = format->threshold[q].value;
        *set = &format->threshold[q].set;
        return 1;
    }
    Limit lim{};
    if (!limit_of(format, property, q, &lim))
        return 0;
    *text = lim.text;
    *set = lim.set;
    return 1;
}

// The buffer size of a text property, used when the setter copies text into a field. Any text not
// listed here is treated as a limit.
size_t goprop_go_format_text_length(int property)
{
    switch (property) {
    case GP_LGDSTEXT:
    case GP_LGDOLEXT: return GO_LEGEND_LENGTH;
    case GP_GRAPHNAME: return GO_GRAPHNAME_LENGTH;
    case GP_XLABELFORMAT:
    case GP_YLABELFORMAT:
    case GP_ZLABELFORMAT:
    case GP_SYLABELFORMAT: return GO_LABELFORMAT_LENGTH;
    default: return GO_LIMIT_LENGTH;
    }
}

// ---- the table -----------------------------------------------------------------------

int goprop_go_inquire_property(int index, const char **name, int *qualifiers, int *access, int *type)
{
    // Each output pointer is optional; a null one is skipped.
    if (index < 0 || index >= GO_NUM_PROPERTIES)
        return 0;
    const GoPropertyInfo &r = property_info[index];
    if (name)
        *name = r.name;
    if (qualifiers)
        *qualifiers = r.qualifiers;
    if (access)
        *access = r.access;
    if (type)
        *type = r.type;
    return 1;
}

int goprop_go_property_in_objects(int property) { return in_objects(property) ? 1 : 0; }

int goprop_go_lookup_property(const char *name, int *index, int *qualifiers, int *access, int *type)
{
    if (!name)
        return 0;
    // A linear, case-sensitive search. The first row with that exact name wins.
    for (int i = 0; i < GO_NUM_PROPERTIES; i++) {
        if (strcmp(property_info[i].name, name) == 0) {
            if (index)
                *index = i;
            // Sets index before filling the rest, and returns the inquire result, which is 1 for a
            // found row.
            return goprop_go_inquire_property(i, nullptr, qualifiers, access, type);
        }
    }
    return 0;
}

// ---- default formats -------------------------------------------------------------------

void goprop_go_set_default_graph_format(const GoFormat *format)
{
    if (!format)
        return;
    // The copy is made before the old record is deleted, so passing the current user default in is
    // well defined.
    auto *copy = new GoFormat(*format);
    delete user_default;
    user_default = copy;
}

GoFormat *goprop_go_default_graph_format()
{
    // The built-in record's objects pointer is reset to null on every call, so whatever a caller
    // stored there is dropped.
    builtin()->objects = nullptr;
    return user_default ? user_default : builtin();
}

void goprop_go_forget_default_graph_format()
{
    // Later callers of the default get the built-in record again.
    delete user_default;
    user_default = nullptr;
}

// ---- reading ---------------------------------------------------------------------------

void *goprop_go_property(GoGraph *graph, int property, int qualifier, int evaluate)
{
    const int p = property;
    int q = qualifier;
    // With no graph there is no record. Only the constants, the data character and the data
    // function can still be read.
    GoFormat *f = graph ? graph->format : nullptr;
    // xangle, the object rows and numbers outside the table skip this block and go to the object
    // layer.
    if (p >= 0 && p < GO_FORMAT_PROPERTIES && !in_objects(p) && p != GP_XANGLE) {
        if (!qualifier_in_range(p, &q, false)) {
            // The caller's original qualifier is reported, not the folded one.
            go_say(GO_ILLEGAL_QUALIFIER, qualifier, p);
            return nullptr;
        }
        int constant = 0;
        if (constant_of(p, &constant)) {
            static_int = constant;
            return &static_int;
        }
        if (p == GP_DATACHARACTER) {
            static int character;
            // Copied into a static so that the returned pointer outlives the call; the next read
            // overwrites it.
            character = dsmgr_ds_character(q);
            return &character;
        }
        if (p == GP_DATAFUNC) {
            // The graph's x and z scale and offset are installed before the reader is handed out,
            // so the returned reader uses this graph's settings.
            if (f)
                set_scale_offset(f->xscale, f->xoffset, f->zscale, f->zoffset);
            // Returns a function, not a field. The multiple-y reader is chosen only for
            // GO_READER_MULTIY; any other qualifier gets the triple reader.
            return reinterpret_cast<void *>(q == GO_READER_MULTIY ? &goprop_multiy_reader : &goprop_triple_reader);
        }
        if (!f)
            return nullptr;
        if (p == GP_GRAPHTYPE) {
            static int kind;
            // A copy is returned, so writing through the result does not change the record.
            kind = f->graphtype;
            return &kind;
        }
        Limit lim{};
        if (limit_of(f, p, q, &lim)) {
            // An unset limit reads as null, whether or not evaluation is asked for.
            if (!*lim.set)
                return nullptr;
            // Without evaluation the raw text is returned; it points into the record.
            if (!evaluate)
                return lim.text;
            double v = 0;
            if (!evaluate_limit(graph, lim.text, &v))
                return nullptr;
            if (is_divisions(p)) {
                // Division counts come back as ints: "4.7" evaluates to 4.7 and is returned as 4.
                limit_int[p] = clamp_int(v);
                return &limit_int[p];
            }
            limit_value[p] = v;
            return &limit_value[p];
        }
        if (p == GP_THRESH_VAL) {
            GoThreshold &t = f->threshold[q];
            if (!t.set)
                return nullptr;
            if (!evaluate)
                return t.value;
            // Reporting goes through the per-graph memory, so a failing threshold does not repeat
            // its error on every redraw.
            if (!evaluate_threshold(graph, q, t.value, &thresh_value))
                return nullptr;
            return &thresh_value;
        }
        if ((p == GP_LGDSTEXT || p == GP_LGDOLEXT) && evaluate)
            return goprop_eval_text(graph, static_cast<char *>(field_of(f, p, q)));
        if (void *field = field_of(f, p, q))
            return field;
    }
    void *v = nullptr;
    // Anything the record does not hold is tried on the graph's objects before being called
    // unknown.
    if (gobj_go_get_obj_property(graph, property, qualifier, evaluate, &v))
        return v;
    go_say(GO_UNKNOWN_PROPERTY, property);
    return nullptr;
}

// ---- setting ---------------------------------------------------------------------------

namespace {

// While non-null, refusals are counted into it instead of being said one by one.
GoSetTally *tally = nullptr;

// A value the setter cannot take: said on standard error, or counted
// while a tally is kept.
void refuse(int property)
{
    if (!tally) {
        go_say(GO_ILLEGAL_SET, property);
        return;
    }
    // Only the first refused property is kept, alongside the count.
    if (tally->refused++ == 0)
        tally->first = property;
}

}  // namespace

// Passing null ends the tally; from then on refusals are said again.
void goprop_go_tally_refusals(GoSetTally *t) { tally = t; }

void goprop_go_set_property(GoGraph *graph, int property, int qualifier, const void *value)
{
    const int p = property;
    int q = qualifier;
    GoFormat *f = graph ? graph->format : nullptr;
    int constant = 0;
    // Properties routed to the object layer are the data function, the data character, xangle, the
    // constants and the object rows.
    const bool own = p >= 0 && p < GO_FORMAT_PROPERTIES && !in_objects(p) && p != GP_XANGLE &&
                     p != GP_DATAFUNC && p != GP_DATACHARACTER && !constant_of(p, &constant);
    if (!own) {
        // Null is "not set": a property that cannot be unset keeps its value.
        if (!gobj_go_set_obj_property(graph, property, qualifier, value)) {
            // A refused null is not counted, since unsetting something that cannot be unset is not
            // an error.
            if (value)
                refuse(property);
            return;
        }
        if ((p == GP_YANGLE || p == GP_SYANGLE) && value) {
            // A y title across its axis hangs from its middle, one along it
            // from its foot.
            const int origin = *static_cast<const int *>(value) == 1 ? 3 : 1;
            // Each secondary y axis has its own title object, picked by the qualifier modulo
            // GO_SECY.
            const int id = p == GP_YANGLE ? OBJ_YAXIS_TITLE : OBJ_SECY_TITLE + qualifier % GO_SECY;
            gobj_go_set_obj_property(graph, GP_ORIGIN, id, &origin);
        }
        return;
    }
    // Out-of-range dataset and overlay qualifiers are refused here, not folded.
    if (!f || !qualifier_in_range(p, &q, true)) {
        refuse(property);
        return;
    }
    Limit lim{};
    if (limit_of(f, p, q, &lim)) {
        const char *text = static_cast<const char *>(value);
        *lim.set = text ? 1 : 0;
        if (text)
            safe_strcpy(lim.text, text, GO_LIMIT_LENGTH);
        else
            lim.text[0] = '\0';
        return;
    }
    if (p == GP_THRESH_VAL) {
        const char *text = static_cast<const char *>(value);
        GoThreshold &t = f->threshold[q];
        // Unlike a limit, an empty string also unsets a threshold.
        t.set = text && *text ? 1 : 0;
        if (t.set)
            safe_strcpy(t.value, text, GO_LIMIT_LENGTH);
        else
            t.value[0] = '\0';
        return;
    }
    // The field is looked up before the null check, but a null value returns before the field is
    // used, so nothing is refused or written.
    void *field = field_of(f, p, q);
    if (!value)
        return;  // not set: the property keeps its value
    if (!field) {
        refuse(property);
        return;
    }
    switch (property_info[p].type) {
    // The value must point to a 32-bit int or a double matching the row's type, because the bytes
    // are copied without any check.
    case GT_INT: memcpy(field, value, sizeof(int32_t)); break;
    case GT_DOUBLE: memcpy(field, value, sizeof(double)); break;
    default:
        // Text fields are copied with the size that goprop_go_format_text_length gives for this
        // property.
        safe_strcpy(static_cast<char *>(field), static_cast<const char *>(value),
                    goprop_go_format_text_length(p));
        break;
    }
    // The box width is also written into box_limit as text, so the two stay in step: 2.0 becomes
    // "2.000000" (at least 4 wide, 6 decimals), marked set.
    if (p == GP_BOXWIDTH) {
        char text[64];
        int n;
        {
            // The C locale keeps a point as the decimal mark, so the limit evaluator can read the
            // text back.
            CNumeric cn;
            n = snprintf(text, sizeof text, "%*.*lf", 4, 6, f->boxwidth);
        }
        // On a formatting failure the text is emptied but the set flag keeps whatever it had.
        if (n < 0) {
            f->box_limit.text[0] = '\0';
        } else {
            safe_strcpy(f->box_limit.text, text, GO_LIMIT_LENGTH);
            f->box_limit.set = 1;
        }
    }
}

// ---- checking --------------------------------------------------------------------------

int goprop_go_check_property_value(GoGraph *graph, int property, int qualifier, const void *value)
{
    const int p = property;
    // Negative numbers and every row after graphname are checked by the object layer.
    if (p > GP_GRAPHNAME || p < 0)
        return gobj_go_check_obj_property(graph, property, qualifier, value);
    // Made unsigned so that a negative qualifier becomes huge and fails every upper bound; -1
    // becomes 4294967295.
    const unsigned uq = static_cast<unsigned>(qualifier);
    const int *iv = static_cast<const int *>(value);
    const double *dv = static_cast<const double *>(value);
    const char *tv = static_cast<const char *>(value);
    // A null value fails each numeric check, while a null text passes tlen because null means
    // unset.
    auto ival = [&](int lo, int hi) { return iv && *iv >= lo && *iv <= hi; };
    // Unlike ival, the upper bound is excluded, so a count n allows indices 0 to n - 1.
    auto below = [&](int lo, int n) { return iv && *iv >= lo && *iv < n; };
    auto dval = [&](double lo, double hi) { return dv && *dv >= lo && *dv <= hi; };
    auto tlen = [&](size_t n) { return !tv || strlen(tv) <= n; };
    switch (p) {
    case GP_GRAPHTYPE: return ival(GK_LINE, GK_KINDS - 1);
    // A dataset colour may be -1, which the picture list shows as colour by the colour map.
    case GP_COLOUR: return uq <= 215 && ival(-1, gopix_num_colour_entries - 1);
    case GP_LINESTYLE: return uq <= 215 && below(0, gopix_num_linestyle_entries);
    case GP_MARKERSTYLE: return uq <= 215 && below(0, gopix_num_marker_entries);
    case GP_HATCHSTYLE: return uq <= 215 && below(0, gopix_num_hatch_entries);
    case GP_ASLINE:
    // Only the qualifier is checked for these two; their values are not.
    case GP_THRESH_VAL: return uq <= 215;
    case GP_XORIGIN:
    case GP_XMAXIMUM:
    case GP_XMINIMUM:
    case GP_XDIVISION:
    case GP_XNUMDIVS:
    case GP_XNUMTICKS:
    case GP_YORIGIN:
    case GP_YMAXIMUM:
    case GP_YMINIMUM:
    case GP_YDIVISION:
    case GP_YNUMDIVS:
    case GP_YNUMTICKS:
    case GP_ZORIGIN:
    case GP_ZMAXIMUM:
    case GP_ZMINIMUM:
    case GP_ZDIVISION:
    case GP_ZNUMDIVS:
    case GP_ZNUMTICKS:
    case GP_HBINSIZE: return tlen(GO_LIMIT_LENGTH);
    case GP_XLABELFORMAT:
    case GP_YLABELFORMAT:
    case GP_ZLABELFORMAT: return tlen(GO_LABELFORMAT_LENGTH);
    case GP_OVERLAYON: return uq <= 8;
    case GP_OVLCOLOUR: return below(0, gopix_num_colour_entries) && uq <= 8;
    case GP_OVLSTYLE: return below(0, gopix_num_linestyle_entries) && uq <= 8;
    case GP_LEFTMARGIN:
    case GP_RIGHTMARGIN:
    case GP_TOPMARGIN:
    case GP_BOTTOMMARGIN:
    case GP_LGXOFFSET:
    case GP_LGYOFFSET:
    case GP_CBXOFFSET: return ival(0, 1000);
    case GP_LONGTICKLEN:
    case GP_SMALLTICKLEN:
    case GP_NUMRADIALDIVS:
    case GP_CBWIDTH: return ival(0, 100);
    case GP_LABELFONT:
    case GP_TITLEFONT:
    case GP_NOTESFONT:
    case GP_LGTEXTFONT: return below(0, gopix_num_font_entries);
    case GP_LABELCOLOUR:
    case GP_TITLECOLOUR:
    case GP_AXISCOLOUR: return below(0, gopix_num_colour_entries);
    case GP_THRESH_COLOUR: return uq <= 215 && below(-1, gopix_num_colour_entries);
    case GP_WFMISSCOLOUR: return below(-1, gopix_num_colour_entries);
    case GP_AXISSTYLE: return below(0, gopix_num_linestyle_entries);
    case GP_THRESH_LSTYLE: return uq <= 215 && below(0, gopix_num_linestyle_entries);
    case GP_THRESH_HATCH: return uq <= 215 && below(0, gopix_num_hatch_entries);
    case GP_THRESH_MARKER: return uq <= 215 && below(0, gopix_num_marker_entries);
    case GP_LABELSIZE:
    case GP_TITLESIZE:
    case GP_MARKERSIZE:
    case GP_BARWIDTH:
    case GP_AMBINT:
    case GP_LIGHTINT:
    case GP_BOXSDX: return dval(0, 1);
    case GP_BOXWIDTH: return dval(0, 5);
    case GP_LGTEXTSIZE: return dval(0, 100);
    case GP_THETA_START:
        // A limit text like the others: any angle, in either unit, is a
        // turn's worth of rotation to the polar kind.
        return tlen(GO_LIMIT_LENGTH);
    case GP_XROTATION:
    case GP_XLIGHTANGLE:
    case GP_YLIGHTANGLE: return ival(-90, 90);
    case GP_YROTATION: return ival(-180, 180);
    case GP_SURFACETYPE:
    case GP_COLOURSURF:
    case GP_LIMIT_TYPE:
    case GP_LINESCAT_OPT:
    case GP_THRESHOLD_BY:
    case GP_LGSTYLE:
    case GP_TAILTYPE: return ival(0, 2);
    case GP_CBGRAVITY: return ival(1, 2);
    case GP_DRAWAXES: return uq <= 2;
    case GP_GRIDX:
    case GP_GRIDZ: return ival(3, 512);
    case GP_MARKERJOIN:
    case GP_BINMETHOD: return ival(0, 4);
    case GP_SYORIGIN:
    case GP_SYMAXIMUM:
    case GP_SYMINIMUM:
    case GP_SYDIVISION:
    case GP_SYNUMDIVS:
    // The secondary y rows take qualifiers 0 to 214, one fewer than the dataset rows.
    case GP_SYNUMTICKS: return tlen(GO_LIMIT_LENGTH) && uq <= 214;
    case GP_SYLOGARITHMIC:
    case GP_SYLONGTICKS:
    case GP_SYLABELANGLE: return uq <= 214;
    case GP_SYLABELFORMAT: return tlen(GO_LABELFORMAT_LENGTH) && uq <= 214;
    case GP_SYTYPE: return ival(0, 3) && uq <= 214;
    case GP_SYSPACING: return ival(0, 1000) && uq <= 214;
    case GP_PROBDIST:
    case GP_CBBORDER:
    case GP_CMAPRANGE:
    case GP_PROBAXIS:
    case GP_SHADEMETHOD:
    case GP_USETHRESH:
    case GP_THETA_ORIENT:
    case GP_BARTYPE:
    case GP_BARCENTRED:
    case GP_AUTO_REDRAW:
    case GP_OVERLAY_VARS:
    case GP_PIE_COLOUR:
    case GP_PIE_STYLE:
    case GP_MDATA_GAPS:
    case GP_AEND_GAPS: return ival(0, 1);
    case GP_LGGRAVITY:
    case GP_DRAWBOX:
    case GP_PIE_EXPLODE: return ival(0, 3);
    case GP_LGCOLUMNS: return ival(1, 8);
    case GP_LGDSTEXT: return tlen(GO_LEGEND_LENGTH) && uq <= 215;
    case GP_LGDOLEXT: return tlen(GO_LEGEND_LENGTH) && uq <= 8;
    case GP_AGGREGATION:
    case GP_TIMEUNITS:
    case GP_PIE_LABEL: return ival(0, 7);
    case GP_GRAPHNAME: return tlen(GO_GRAPHNAME_LENGTH);
    case GP_XTITLE:
    case GP_XTITLEX:
    case GP_XTITLEY:
    case GP_YTITLE:
    case GP_YTITLEX:
    case GP_YTITLEY:
    case GP_ZTITLE:
    case GP_ZTITLEY:
    case GP_TITLE:
    case GP_TITLEX:
    case GP_TITLEY:
    case GP_SYTITLE:
    case GP_SYANGLE:
    case GP_SYTITLEX:
    case GP_SYTITLEY:
    case GP_WFDIAMETER:
    case GP_DIE_X:
    case GP_DIE_Y:
    case GP_WFCENTRE_X:
    case GP_WFCENTRE_Y:
    case GP_WFOUTLINE:
    case GP_WFFSPOT:
    case GP_CENTRE_OFFSET:
    case GP_CONNECT_MEANS:
    case GP_BOX_LIMIT:
    case GP_THRESH_LINES:
    case GP_TAIL_LIMIT:
    case GP_LABELDIE:
    // These properties are checked by the object layer.
    case GP_POLAR_OUTPUT: return gobj_go_check_obj_property(graph, property, qualifier, value);
    // Any property not listed, such as the flag and angle rows without a case, is accepted with
    // any value.
    default: return 1;
    }
}

// ---- texts -----------------------------------------------------------------------------

char *goprop_eval_text(GoGraph *graph, const char *text)
{
    // One shared buffer: each call overwrites the text returned by the last one.
    static char expanded[GOTVAR_EXPANDED + 1];
    const char *failed = nullptr;
    // A null text expands as empty. A failure is reported only when not suppressed and not nested,
    // and go_show_error_once limits repeats.
    if (!gotvar_go_expand_text_vars(graph, text ? text : "", expanded, &failed) && !skip_text_eval_errors &&
        !gotvar_go_last_was_nested()) {
        // The failing part is shown when the expander names one, and the whole text otherwise.
        go_show_error_once(GO_TEXT_EVAL_FAILED, failed ? failed : (text ? text : ""));
    }
    // The buffer is returned even after a failure, holding whatever the expander wrote.
    return expanded;
}

int goprop_eval_rstr(GoGraph *graph, const char *text, double *value)
{
    // Without a text or a place for the result there is nothing to evaluate, and 0 is returned.
    if (!text || !value)
        return 0;
    // A plain number is read directly in the C locale: "2" returns 2 without the variable
    // evaluator, while "2 x" goes on to it.
    if (one_number(text, value))
        return 1;
    // Returns the evaluator's own result; its reports are left to the callers above.
    return gotvar_go_eval_real(graph, text, value);
}
