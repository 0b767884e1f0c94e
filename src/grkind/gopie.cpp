// The pie kind: the first dataset as a pie, each row a slice of its share
// of the total, clockwise from the top of the turn; slices coloured and
// hatched in turn, pulled out on request, labelled with the row's text,
// its value and its percentage.  The value is the row's y; the label the
// text of x when x is a text column.

#include "grkind.h"

#include "gopolgeo.h"
#include "goskel.h"

#include "goaxes.h"
#include "gopix.h"
#include "seams.h"

#include "gsformat.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <string>
#include <vector>

#define VXMSG(name, set, num, fb, ...) inline constexpr VxMsg<__VA_ARGS__> name{set, num, fb};
#include "grkind_msgs.def"
#undef VXMSG

namespace {

constexpr double PI = std::numbers::pi;
constexpr int MAX_SLICES = 100;

// The four pie settings, an invalid one said on standard error and taken
// as 0.
struct Settings {
    int explode = 0, colour = 0, style = 0, label = 0;
};

Settings settings_of(GoGraph *g)
{
    Settings s;
    auto take = [&](int property, int most, const VxMsg<int> &bad, int &to) {
        const int v = gk_iprop(g, property);
        if (v < 0 || v > most) {
            go_say(bad, v);
            to = 0;
        } else {
            to = v;
        }
    };
    take(GP_PIE_EXPLODE, 1, GK_PIE_BAD_EXPLODE, s.explode);
    take(GP_PIE_COLOUR, 1, GK_PIE_BAD_COLOUR, s.colour);
    take(GP_PIE_STYLE, 1, GK_PIE_BAD_STYLE, s.style);
    take(GP_PIE_LABEL, 7, GK_PIE_BAD_LABEL, s.label);
    return s;
}

struct Slice {
    double value;
    std::string label;  // the text of x, trimmed (empty when x is no text)
};

// The slices: the first 100 rows with a value of 0 or more; rows whose
// value is below 0 or no number are left out (and said once).
std::vector<Slice> read_slices(GoGraph *g)
{
    const GoClass *cls = gomain_go_class(g);
    auto reader = reinterpret_cast<GoTupleReader>(
        goprop_go_property(g, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 1));
    if (!reader)
        reader = goprop_triple_reader;
    std::vector<Slice> out;
    bool left_out = false;
    const char *fmt = static_cast<const char *>(goprop_go_property(g, GP_YLABELFORMAT, 0, 0));
    GoTuple t{};
    t.dataset = g->first;
    for (long guard = 0; out.size() < MAX_SLICES && guard < 100000000; guard++) {
        reader(&t);
        if (t.status & GT_S_END)
            break;
        goprop_go_next_point(&t);
        if (goprop_null_tuple(&t) || !t.y)
            continue;
        const double v = *t.y;
        if (!std::isfinite(v) || v < 0) {
            left_out = true;
            continue;
        }
        Slice s{v, {}};
        if (t.xtext && t.xtype && t.xtype->type == DOZ_T_STRING) {
            // The text through the label format of its axis, 80 characters at most.
            char raw[GO_LABEL_TEXT] = {}, buf[GO_LABEL_TEXT] = {}, trimmed[GO_LABEL_TEXT] = {};
            snprintf(raw, sizeof raw, "%.80s", t.xtext);
            format_GSetupLabelFormat(fmt && *fmt ? fmt : "%v", VT_STRING, 80, 80, -1, -1);
            format_GSetupZoomLabelAdjustment(0);
            format_GFormatLabel(buf, raw, VT_STRING);
            strbtrim(trimmed, buf);
            s.label = trimmed;
        }
        out.push_back(std::move(s));
    }
    if (left_out)
        go_show_error_once(GK_PIE_LEFT_OUT);
    return out;
}

// The room the labels take, in per cent of the outer radius.
int label_width(const std::vector<Slice> &slices, int label)
{
    size_t l = 0, h = 0;
    for (const Slice &s : slices) {
        l = std::max(l, s.label.size());
        char value[400];
        snprintf(value, sizeof value, "%f", s.value);
        h = std::max(h, strlen(value));
    }
    switch (label) {
    case 0: return 1;
    case 1: return 15;
    case 2: return h > 14 ? int(h) : 15;
    case 3: return h > 14 ? int(h) + 5 : 15;
    case 4:
    case 5: return l > 14 ? int(l) : 15;
    default: return l >= 15 ? int(l) : h > 14 ? int(h) + 5 : 15;
    }
}

// Alignment and label radius (times r) of the twelve 30-degree sectors.
struct Sector {
    int alignment;
    double base;
};
// Each label lies away from the pie: on the right its box's left edge is
// on the label's point, on the left its right edge; above the pie its
// bottom, below it its top; straight up and down centred, further out.
constexpr Sector sectors[12] = {{6, 1.1}, {6, 1.1}, {4, 1.2}, {8, 1.1}, {8, 1.1}, {8, 1.1},
                                {2, 1.1}, {2, 1.1}, {4, 1.2}, {0, 1.1}, {0, 1.1}, {0, 1.1}};

const Sector &sector_of(double angle)
{
    for (int k = 0; k < 12; k++)
        if ((k + 1) * 2 * PI / 12 >= angle)
            return sectors[k];
    return sectors[11];
}

// The entries of the colour and hatch tables: the style tables' counts,
// or the device's own before the style tables are made.
int colour_entries(GCanvasRecord *c)
{
    return gopix_num_colour_entries > 2 ? gopix_num_colour_entries : int(GGetNumColoursCanv(c)) + 2;
}
int hatch_entries(GCanvasRecord *c)
{
    return gopix_num_hatch_entries > 2 ? gopix_num_hatch_entries : int(GGetNumHatches(GDeviceFromCanvas(c))) + 2;
}

// The next colour of the cycle: within the colour table, never a multiple
// of 20 nor the starting one.
int next_colour(int colour, int start, int n)
{
    for (int i = 0; i < 1000; i++) {
        colour++;
        if (n > 1 && colour >= n)
            colour = 1;
        if (colour % 20 != 0 && colour != start)
            return colour;
    }
    return start;
}

// The n-th hatch style of the cycle (2 on: hollow and solid left out).
int hatch_style(int n, int entries)
{
    const int hatches = std::max(1, entries - 2);
    return 2 + n % hatches;
}

std::string slice_text(GoGraph *g, const Slice &s, double percent, int label)
{
    const bool with_label = label >= 4, with_value = label == 2 || label == 3 || label >= 6,
               with_percent = label & 1;
    std::string front;
    if (with_label)
        front = s.label;
    if (with_value) {
        const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
        gostat_go_get_tinfos(g, g->first, &xt, &yt, &zt);
        const char *fmt = static_cast<const char *>(goprop_go_property(g, GP_XLABELFORMAT, 0, 0));
        char value[GO_LABEL_TEXT] = {};
        gostd_std_get_label(g, fmt && *fmt ? fmt : "%v", yt, s.value, 0, value);
        front = with_label ? front + " " + value : std::string(value);
    }
    char text[3 * GO_LABEL_TEXT];
    if (with_percent && (with_label || with_value))
        snprintf(text, sizeof text, "%s   %2.2f%%", front.c_str(), percent);
    else if (with_percent)
        snprintf(text, sizeof text, "%2.2f%%", percent);
    else
        snprintf(text, sizeof text, "%s", front.c_str());
    char trimmed[3 * GO_LABEL_TEXT];
    strbtrim(trimmed, text);
    return trimmed;
}

// Whether a device box lies wholly outside the disk of radius r about the
// world origin: its nearest point in world coordinates further than r.
bool clear_of_disk(GCanvasRecord *c, const double b[4], double r)
{
    double p[4] = {b[0], b[1], b[2], b[3]};
    GVector in{GV_DOUBLE, 0, 2, 2, {p, nullptr, nullptr}}, o{};
    bool ok = GTransformPoints(c, GCS_DC, GCS_WC, &in, &o) == 0;
    if (ok) {
        const double x0 = std::min(gvector_GGetValue(&o, 0, 0), gvector_GGetValue(&o, 1, 0)),
                     x1 = std::max(gvector_GGetValue(&o, 0, 0), gvector_GGetValue(&o, 1, 0)),
                     y0 = std::min(gvector_GGetValue(&o, 0, 1), gvector_GGetValue(&o, 1, 1)),
                     y1 = std::max(gvector_GGetValue(&o, 0, 1), gvector_GGetValue(&o, 1, 1));
        const double nx = std::clamp(0.0, x0, x1), ny = std::clamp(0.0, y0, y1);
        ok = std::hypot(nx, ny) > r;
    }
    gvector_GFreeVectorData(&o);
    return ok;
}

// Moves a world point by dx device units across.
void shift_across(GCanvasRecord *c, double dx, double &x, double &y)
{
    double p[2] = {x, y};
    GVector in{GV_DOUBLE, 0, 2, 1, {p, nullptr, nullptr}}, d{}, w{};
    if (GTransformPoints(c, GCS_WC, GCS_DC, &in, &d) == 0) {
        double q[2] = {gvector_GGetValue(&d, 0, 0) + dx, gvector_GGetValue(&d, 0, 1)};
        GVector back{GV_DOUBLE, 0, 2, 1, {q, nullptr, nullptr}};
        if (GTransformPoints(c, GCS_DC, GCS_WC, &back, &w) == 0) {
            x = gvector_GGetValue(&w, 0, 0);
            y = gvector_GGetValue(&w, 0, 1);
        }
    }
    gvector_GFreeVectorData(&d);
    gvector_GFreeVectorData(&w);
}

// A slice's label at its sector's distance, or moved outwards along the
// slice's middle in steps of a twentieth of the radius until it meets
// neither the pie nor a label put before it; a label the canvas's side
// would cut moves across to lie inside it.  One that finds no such place
// is left out.
void put_pie_label(GCanvasRecord *c, const GkPolar &p, double r, double middle, const std::string &text)
{
    const Sector &sec = sector_of(middle);
    GTextModes at{};
    at.alignment = sec.alignment;
    GSetTextModes(c, GTM_ALIGNMENT, &at);
    double edge[4];
    const bool has_edge = goaxes_canvas_box(c, edge);
    for (int step = 0; step <= 20; step++) {
        double x, y, b[4];
        from_polar(p, middle, (sec.base + 0.05 * step) * r + p.centre, &x, &y);
        if (!has_edge || !goaxes_text_box(c, x, y, text.c_str(), b)) {
            gk_text(c, x, y, text.c_str());  // a device that cannot measure
            return;
        }
        if (b[2] - b[0] > edge[2] - edge[0])
            return;
        const double dx = b[2] > edge[2] ? edge[2] - b[2] - 1 : b[0] < edge[0] ? edge[0] - b[0] + 1 : 0;
        if (dx != 0) {
            shift_across(c, dx, x, y);
            if (!goaxes_text_box(c, x, y, text.c_str(), b))
                return;
        }
        if (b[0] < edge[0] || b[2] > edge[2] || b[1] < edge[1] || b[3] > edge[3])
            return;
        if (clear_of_disk(c, b, r + p.centre) && goaxes_box_is_clear(c, b)) {
            gk_text(c, x, y, text.c_str());
            goaxes_take_box(c, b);
            return;
        }
    }
}

void draw_pie_graph(GoGraph *g, const GkPolar &p)
{
    GCanvasRecord *c = g->canvas;
    const Settings set = settings_of(g);
    const std::vector<Slice> slices = read_slices(g);
    double total = 0;
    for (const Slice &s : slices)
        total += s.value;
    const double outer = gk_polar_outer(g) + p.centre;
    const int width = label_width(slices, set.label);
    double r = set.label ? outer * (100 - width) / 100 - outer * 0.25 : set.explode ? outer : outer * 0.95;
    // Labels too long for the room: the pie keeps a tenth of the radius.
    r = std::max(r, outer * 0.1);
    if (!(total > 0) || !std::isfinite(total))
        return;
    GTextModes tm{};
    tm.font = gk_iprop(g, GP_LABELFONT);
    gomain_go_get_colour(g, &tm.colour, GP_LABELCOLOUR, GP_AXISCOLOUR);
    tm.scale = gk_dprop(g, GP_LABELSIZE);
    GSetTextModes(c, GTM_FONT | GTM_COLOUR | GTM_SCALE | GTM_ALIGNMENT, &tm);
    const int64_t style = gk_iprop(g, GP_LONGTICKSTYLE);
    int start_colour = std::max(gk_iprop(g, GP_COLOUR, 0), 1);
    if (start_colour % 20 == 0)
        start_colour++;
    int colour = start_colour;
    const int colours = colour_entries(c), hatches = hatch_entries(c);
    double from = 2 * PI;
    struct Label {
        double middle;
        std::string text;
    };
    std::vector<Label> labels;
    for (size_t i = 0; i < slices.size(); i++) {
        const Slice &s = slices[i];
        if (i > 0 && set.colour == 1)
            colour = next_colour(colour, start_colour, colours);
        GLineModes lm{};
        lm.style = style;
        lm.colour = colour;
        GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
        gofill_go_setup_fill_modes(c, set.style == 1 ? hatch_style(int(i), hatches) : 1, colour);
        const double percent = s.value / total * 100;
        const double extent = percent * 2 * PI / 100, to = from - extent;
        const bool whole = percent >= 100 - 1e-9;
        const double middle = whole ? PI * 0.25 : (from + to) / 2;
        if (whole) {
            goaxes_go_draw_circular_arc(c, 0, 0, r, 0, 2 * PI);
        } else if (extent > 0) {
            double ax = 0, ay = 0, rr = r;
            if (set.explode == 1) {
                const double turned = middle + (middle <= PI / 2 || middle >= 1.5 * PI ? 1 : -1) * PI / 18;
                from_polar(p, turned, 0.1 * r + p.centre, &ax, &ay);
                rr = 0.9 * r;
            }
            goaxes_go_draw_circular_arc(c, ax, ay, rr, to, from);
            for (double a : {from, to}) {
                double x, y;
                from_polar(p, a, rr + p.centre, &x, &y);
                goaxes_go_draw_line(c, ax, ay, ax + x, ay + y, GCS_WC);
            }
        }
        if (set.label)
            labels.push_back({middle, slice_text(g, s, percent, set.label)});
        from = to;
    }
    // The labels after the slices, so that no slice covers one; they may
    // reach past the square of the pie into the margins.
    gk_clip_selector(c, 0);
    goaxes_forget_text_boxes(c);
    for (const Label &l : labels)
        put_pie_label(c, p, r, l.middle, l.text);
}

int pie_draw(GoGraph *graph, int reason, uint64_t *flags)
{
    if (!graph)
        return 0;
    uint64_t none = 0;
    if (!flags)
        flags = &none;
    const GkPolar p = gk_pie_state();
    int has_data = 0, character = 0;
    gostd_std_draw_preamble(graph, reason, flags, &has_data, &character, GO_AXES_SCALAR, pie_auto_scale,
                            set_polar_coordinates);
    if (reason == GO_REOPEN && (*flags & GO_PREAMBLE_ONLY))
        return 0;
    if (!has_data || !graph->canvas || graph->first < 0 || !gk_polar_scaled(graph))
        return 0;
    GCanvasRecord *c = graph->canvas;
    const bool full = !(reason == GO_NEW_DATA && *flags != 0);
    gomain_go_use_world_coordinates(c);
    const int was_autoinc = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    gk_clip_selector(c, 1);
    if (full)
        draw_polar_axes(graph, p, true);
    gk_clip_selector(c, 2);
    draw_pie_graph(graph, p);
    gk_clip_selector(c, 0);
    goprop_go_tuple_autoinc(was_autoinc);
    goleg_go_draw_legend(graph, GO_LEGEND_LINES);
    GTextModes t{};
    GSetTextModes(c, GTM_ALIGNMENT, &t);
    if (full)
        goaxes_go_draw_all_titles(graph);
    GLineModes lm{};
    GSetLineModes(c, GLM_STYLE | GLM_COLOUR | GLM_WIDTH, &lm);
    gofill_go_setup_fill_modes(c, 0, 0);
    return 0;
}

}  // namespace

int gopie_draw_graph(GoGraph *graph, int reason, uint64_t *flags) { return pie_draw(graph, reason, flags); }

int gopie_setdata(GoGraph *graph, int dataset)
{
    return gostd_std_parmsetdata_scalar_graph(graph, dataset, pie_auto_scale);
}
