// Dataset statistics, auto-scaling of the axes, and the coordinate set-up
// that makes a graph's world coordinates its scaled axis values.

#include "gomain.h"
#include "goaxes.h"

#include "dsmgr.h"
#include "gsformat.h"
#include "vxutil.h"

#include <algorithm>
#include <charconv>
#include <cfloat>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// NaN gives 0, and any other value saturates at the int range before the cast, because converting
// an out-of-range double to int is undefined behaviour; -1e12 gives -2147483648.
int clamp_int(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// The same saturation into 16 bits for the values set on the canvas: 40000.0 gives 32767, and NaN
// gives 0.
int16_t clamp16(double v)
{
    if (std::isnan(v))
        return 0;
    return static_cast<int16_t>(std::clamp(v, -32768.0, 32767.0));
}

// The minimum starts at DBL_MAX and the maximum at -DBL_MAX, so the first value counted replaces
// both. A null block, for an axis the caller does not want, is left alone.
void start_block(GoAxisBlock *b)
{
    if (!b)
        return;
    b->min = DBL_MAX;
    b->max = -DBL_MAX;
    b->count = 0;
    b->changes = 0;
}

// A block that counted no value gets the range 0 to 1 in place of its inverted start values, so
// the scaling is given a real range.
void empty_if_unused(GoAxisBlock *b)
{
    if (b && b->count == 0) {
        b->min = 0;
        b->max = 1;
    }
}

// Walks the points of a dataset that are not missing (without
// auto-increment), a run at a time: f(v) with v[c] the point's x, y or z,
// null where the reader gave none.
template <class F>
void each_point(GoTupleReader reader, int dataset, F f)
{
    // Value-initialising the tuple zeroes the step count, as the readers require, before the
    // dataset is set.
    GoTuple t{};
    t.dataset = dataset;
    // The run is allocated on the heap because it holds arrays of 512 entries for each coordinate
    // plus the places, about 24 KB.
    auto run = std::make_unique<GoPointRun>();
    while (goprop_go_read_run(&t, reader, run.get()) > 0)
        for (int i = 0; i < run->count; i++) {
            // A point that the reader marks null is skipped whole, so none of its coordinates
            // reaches the callback.
            if (run->null[i])
                continue;
            const double *v[3];
            // A coordinate that the reader gave no value for is passed as null, so each callback
            // must test every pointer.
            for (int c = 0; c < 3; c++)
                v[c] = run->has[c][i] ? &run->value[c][i] : nullptr;
            f(v);
        }
}

// The data function is read without evaluation, using the graph class's qualifier (0 when there is
// no class). A null answer falls back to the triple reader.
GoTupleReader reader_of(GoGraph *graph)
{
    const GoClass *cls = gomain_go_class(graph);
    void *r = goprop_go_property(graph, GP_DATAFUNC, cls ? cls->datafunc_qualifier : 0, 0);
    return r ? reinterpret_cast<GoTupleReader>(r) : goprop_triple_reader;
}

// An int property is read without evaluation; a null answer (automatic or unknown) reads as 0.
int int_property(GoGraph *graph, int p, int q = 0)
{
    const int *v = static_cast<const int *>(goprop_go_property(graph, p, q, 0));
    return v ? *v : 0;
}

// A data value is mapped into world coordinates through the scale's forward procedure where it has
// one; otherwise the value is returned unchanged.
double forward(GoAxisBlock &b, double v)
{
    ScaleProc f = scale_GGetForwardScaleProc(&b.scale);
    return f ? f(v) : v;
}

// These are the scale's first and last divisions. The defaults 0 and 1 remain wherever a getter
// leaves its out value unwritten.
void divisions(GoAxisBlock &b, double *first, double *last)
{
    *first = 0;
    *last = 1;
    scale_GetFirstDiv(&b.scale, first);
    scale_GetLastDiv(&b.scale, last);
}

}  // namespace

// ---- statistics ------------------------------------------------------------------------

void gostat_get_dataset_stats(GoTupleReader reader, int dataset, GoAxisBlock *x, GoAxisBlock *y, GoAxisBlock *z)
{
    // For each axis this gathers the count of values, the minimum, the maximum, and the number of
    // times the minimum or maximum moved. Only the points of this one dataset are read.
    GoAxisBlock *blocks[3] = {x, y, z};
    for (GoAxisBlock *b : blocks)
        start_block(b);
    each_point(reader, dataset, [&](const double *const *v) {
        for (int c = 0; c < 3; c++) {
            GoAxisBlock *b = blocks[c];
            if (!b || !v[c])
                continue;
            b->count += 1;
            if (*v[c] < b->min) {
                b->min = *v[c];
                b->changes += 1;
            }
            if (*v[c] > b->max) {
                b->max = *v[c];
                b->changes += 1;
            }
        }
    });
    // The first value moves both ends, so one move is taken off. Values 1, 2, 3 make 2+1+1 = 4
    // moves, leaving 3, which is the count of rising distinct values that scale_categories uses.
    // An axis with no values ends at -1.
    for (GoAxisBlock *b : blocks) {
        empty_if_unused(b);
        if (b)
            b->changes -= 1;
    }
}

// This gathers the single-dataset statistics over datasets first to last. An axis takes values
// beyond the first dataset only when its all-scale flag is set, or for y on a stacked graph. The
// count covers the first dataset's values alone.
void gostat_get_multi_dataset_stats(GoGraph *graph, GoTupleReader reader, int first, int last, GoAxisBlock *x,
                                    int xall, GoAxisBlock *y, int yall, GoAxisBlock *z, int zall)
{
    GoAxisBlock *blocks[3] = {x, y, z};
    const int all[3] = {xall, yall, zall};
    for (GoAxisBlock *b : blocks)
        start_block(b);
    const bool stacked = graph && (graph->statopts & GO_STAT_STACKED);
    std::vector<double> pos, neg;
    std::vector<char> pos_set, neg_set;
    bool any_pos = false, any_neg = false;
    int most_points = 0;
    // A negative first reads no dataset at all.
    for (int d = first; d <= last && d >= 0; d++) {
        // This is the range held before this dataset starts, used to count the values of this
        // dataset that widen it.
        double begin_min[3], begin_max[3];
        for (int c = 0; c < 3; c++)
            if (blocks[c]) {
                begin_min[c] = blocks[c]->min;
                begin_max[c] = blocks[c]->max;
            }
        // k is the point's position among the dataset's non-null points. The same position in
        // every dataset therefore adds into one stacked sum.
        int k = 0;
        each_point(reader, d, [&](const double *const *v) {
            for (int c = 0; c < 3; c++) {
                GoAxisBlock *b = blocks[c];
                if (!b || !v[c])
                    continue;
                const bool stack = c == 1 && stacked;
                if (!(all[c] || d == first || stack))
                    continue;
                if (d == first)
                    b->count += 1;
                if (stack) {
                    // The sum tables grow in steps of 1024 entries: position 1500 grows them to
                    // (1500/1024 + 1) * 1024 = 2048.
                    if (static_cast<size_t>(k) >= pos.size()) {
                        const size_t n = (static_cast<size_t>(k) / 1024 + 1) * 1024;
                        pos.resize(n, 0);
                        neg.resize(n, 0);
                        pos_set.resize(n, 0);
                        neg_set.resize(n, 0);
                    }
                    const size_t i = static_cast<size_t>(k);
                    // Positive values add to the position's positive stack, and zero or negative
                    // values add to its negative stack. The set flags mark the slots that received
                    // any value.
                    if (*v[c] > 0) {
                        pos[i] = pos_set[i] ? pos[i] + *v[c] : *v[c];
                        pos_set[i] = 1;
                        any_pos = true;
                    } else {
                        neg[i] = neg_set[i] ? neg[i] + *v[c] : *v[c];
                        neg_set[i] = 1;
                        any_neg = true;
                    }
                    // Stacked y values leave the minimum and maximum untouched here; those ends
                    // come from the sums once all datasets are read.
                    b->changes += 1;
                    continue;
                }
                // Each value outside the range held before this dataset counts as a change. For
                // the first dataset that range is still the inverted start, so every one of its
                // values counts.
                if (*v[c] < begin_min[c] || *v[c] > begin_max[c])
                    b->changes += 1;
                b->min = std::min(b->min, *v[c]);
                b->max = std::max(b->max, *v[c]);
            }
            k++;
        });
        most_points = std::max(most_points, k);
    }
    // This needs at least one y value in the first dataset. With both signs present, the axis runs
    // from the lowest negative sum to the highest positive sum. With one sign only, it runs from
    // that sign's lowest sum to its highest: positive sums 4 and 9 give 4 to 9.
    if (stacked && y && y->count != 0) {
        double pmin = DBL_MAX, pmax = -DBL_MAX, nmin = DBL_MAX, nmax = -DBL_MAX;
        for (size_t i = 0; i < static_cast<size_t>(most_points) && i < pos.size(); i++) {
            if (pos_set[i]) {
                pmin = std::min(pmin, pos[i]);
                pmax = std::max(pmax, pos[i]);
            }
            if (neg_set[i]) {
                nmin = std::min(nmin, neg[i]);
                nmax = std::max(nmax, neg[i]);
            }
        }
        if (any_pos && any_neg) {
            y->max = pmax;
            y->min = nmin;
        } else if (any_pos) {
            y->max = pmax;
            y->min = pmin;
        } else if (any_neg) {
            y->max = nmax;
            y->min = nmin;
        }
    }
    for (GoAxisBlock *b : blocks)
        empty_if_unused(b);
}

// Returns 0 without touching the blocks when no axis scales over all datasets and force is 0.
// Otherwise it gathers statistics from first to the graph's last dataset, adds the secondary y
// axes' statistics on a multi-y graph, and returns 1.
int std_dataset_stats(GoGraph *graph, int first, GoAxisBlock *x, GoAxisBlock *y, GoAxisBlock *z, int force)
{
    if (!graph)
        return 0;
    GoTupleReader reader = reader_of(graph);
    const int xall = int_property(graph, GP_XALLSCALE);
    // A stacked graph always scales y over all datasets, because the height of each stack depends
    // on every dataset.
    const int yall = int_property(graph, GP_YALLSCALE) || (graph->statopts & GO_STAT_STACKED) ? 1 : 0;
    const int zall = int_property(graph, GP_ZALLSCALE);
    if (!force && !xall && !yall && !zall)
        return 0;
    gostat_get_multi_dataset_stats(graph, reader, first, graph->last, x, xall, y, yall, z, zall);
    if (graph->multiy)
        multiy_dataset_stats(graph);
    return 1;
}

// ---- auto-scaling ----------------------------------------------------------------------

void gostat_go_show_autoscale_error(int code)
{
    // Several scale codes share one message, and any code not listed gets the general
    // scaling-failure message.
    switch (code) {
    case SCERR_LOG_FACTOR:
    case SCERR_COUNT_NOT_POSITIVE:
    case SCERR_DISAGREE:
    case SCERR_ZERO_DIV: go_show_error(GO_SCALE_DIVISION); break;
    case SCERR_LOG_MAX: go_show_error(GO_SCALE_LOG_MAX); break;
    case SCERR_LOG_MIN: go_show_error(GO_SCALE_LOG_MIN); break;
    case SCWARN_MIN_TO_ORIGIN: go_show_error(GO_SCALE_MIN_TO_ORIGIN); break;
    case SCERR_CANNOT_COVER:
    case SCERR_CANNOT_REACH: go_show_error(GO_SCALE_NDIVS); break;
    case SCWARN_SDIVS_IGNORED: go_show_error(GO_SCALE_TICKS); break;
    case SCWARN_MAX_TO_ORIGIN: go_show_error(GO_SCALE_MAX_TO_ORIGIN); break;
    case SCWARN_SWAPPED: go_show_error(GO_SCALE_SWAPPED); break;
    case SCWARN_COUNT_TOO_BIG:
    case SCWARN_COUNT_ZERO: go_show_error(GO_SCALE_NDIVS_RANGE); break;
    case SCERR_TOO_MANY: go_show_error(GO_SCALE_TOO_MANY); break;
    case SCERR_FPE: go_show_error(GO_SCALE_ARITHMETIC); break;
    default: go_show_error(GO_SCALE_FAILED); break;
    }
}

namespace {

// The axis setting that an error of a scale run comes from.
enum class ScaleRepair { none, division, origin, division_count };

// Maps a failing code to the one axis setting that is made automatic before a second try; none
// means there is no retry.
ScaleRepair repair_for(int code)
{
    switch (code) {
    case SCERR_LOG_FACTOR:
    case SCERR_COUNT_NOT_POSITIVE:
    case SCERR_DISAGREE:
    case SCERR_ZERO_DIV:
    case SCERR_TOO_MANY: return ScaleRepair::division;
    case SCWARN_MIN_TO_ORIGIN: return ScaleRepair::origin;
    case SCERR_CANNOT_COVER:
    case SCERR_CANNOT_REACH:
    case SCWARN_COUNT_TOO_BIG:
    case SCWARN_COUNT_ZERO: return ScaleRepair::division_count;
    default: return ScaleRepair::none;
    }
}

}  // namespace

// The scaling runs once, and the code of any nonzero result is shown. Only result 2 gets a repair:
// the setting named by the code becomes automatic and the scaling runs again without showing its
// code. DONE covers results 0 and 1, REPAIRED a retry that did not return 2, and FAILED one that
// did.
GoScaleRun gostat_run_scale(ScaleRec *s, int *code, const double *division_max)
{
    *code = 0;
    const int r = scale_ScaleAxis(s, code);
    if (r != 0)
        gostat_go_show_autoscale_error(*code);
    if (r != 2)
        return GO_SCALED_DONE;
    switch (repair_for(*code)) {
    case ScaleRepair::division:
        // A refused division is cleared. Where a division maximum is given, it becomes the axis
        // maximum with flag 1, the flag under which gostat_go_auto_scale sets data ends.
        scale_SetScaleDiv(s, 0, 0);
        if (division_max)
            scale_SetScaleMax(s, *division_max, 1);
        break;
    case ScaleRepair::origin: scale_SetScaleOrg(s, 0, 0, 1); break;
    case ScaleRepair::division_count: scale_SetScaleNdivs(s, 0, 0); break;
    case ScaleRepair::none: return GO_SCALED_BEYOND_REPAIR;
    }
    // The retry's code goes to a local variable, so *code keeps the first run's code for the
    // caller's fatal message.
    int again = 0;
    return scale_ScaleAxis(s, &again) == 2 ? GO_SCALED_FAILED : GO_SCALED_REPAIRED;
}

// Below SMALLEST_SPAN a linear axis cannot be mapped onto a device: a
// device unit's share of it would be no normal double, and the factor
// from the axis to the device none at all (an axis 0 to 1e-306 fell onto
// one device point).  Such an axis is refused with its ends, not drawn.
static constexpr double SMALLEST_SPAN = 1e-301;
// The division count of an axis whose scaling stopped on an arithmetic
// error (never one a scaling leaves).
static constexpr int32_t REFUSED_AXIS = -1;

// A refused axis is always too short. Otherwise only a linear axis with divisions is checked, and
// a span of exactly 0 does not count as too short.
static bool too_short(const ScaleRec *s)
{
    if (s->ndivs == REFUSED_AXIS)
        return true;
    if (s->type != SCALE_LINEAR || s->ndivs <= 0)
        return false;
    const double span = std::fabs(s->max - s->min);
    return span > 0 && span < SMALLEST_SPAN;
}

// True when the x or the y axis cannot be drawn; z is not checked.
bool gostat_go_axis_too_short(const GoGraph *graph)
{
    return graph && (too_short(&graph->xblock.scale) || too_short(&graph->yblock.scale));
}

// Returns 1 when the axis can be drawn; otherwise it shows the axis ends and returns 0.
static int drawable_span(ScaleRec *s)
{
    if (!too_short(s))
        return 1;
    // to_chars may write 31 of the 32 characters, so the NUL after the digits always fits; a
    // double's shortest form is far shorter than that.
    double first = 0, last = 0;
    scale_GetFirstDiv(s, &first);
    scale_GetLastDiv(s, &last);
    // The shortest digits that read back as each end.
    char from[32] = "", to[32] = "";
    *std::to_chars(from, from + sizeof from - 1, first).ptr = '\0';
    *std::to_chars(to, to + sizeof to - 1, last).ptr = '\0';
    go_show_error(GO_SCALE_SPAN_TINY, from, to);
    return 0;
}

// The block's scale is built from the axis settings (null means automatic) and from the data range
// already in the block, then scaled with at most one repair. Returns 1 when the graph may go on to
// draw and 0 when it may not.
int gostat_go_auto_scale(const int *logarithmic, const double *origin, const double *maximum, const double *minimum,
                         const double *division, const int *ndivs, const int *nticks, const DozColDesc *type,
                         GoAxisBlock *block)
{
    if (!block)
        return 0;
    ScaleRec *s = &block->scale;
    scale_ClearScaleStuff(s);
    // A null type counts as scalar. A non-scalar column gets a discrete scale, which takes only
    // the axis ends from the settings.
    const bool scalar = !type || format_GIsScalar(type->type);
    int kind = SCALE_LINEAR;
    if (!scalar) {
        kind = SCALE_DISCRETE;
    } else if (logarithmic && *logarithmic) {
        // A logarithmic request on data that reaches 0 or below falls back to a linear axis, with
        // a message.
        if (block->min > 0)
            kind = SCALE_LOG;
        else
            go_show_error(GO_LOG_DATA);
    }
    scale_SetScaleType(s, kind);
    if (scalar) {
        if (kind == SCALE_LOG) {
            bool dropped = false;
            // On a log axis, a user maximum, minimum or origin that is not above 0 (NaN included)
            // is dropped to automatic, with one message for all of them.
            for (const double **p : {&maximum, &minimum, &origin})
                if (*p && !(**p > 0)) {
                    *p = nullptr;
                    dropped = true;
                }
            if (dropped)
                go_show_error(GO_LOG_LIMITS);
        }
        // Data of one value (one row) on a linear axis whose ends are both
        // free: a range around the value, so that its mark stands inside
        // the plot rather than on the axis's end.
        double lo = block->min, hi = block->max;
        // Near the ends of the doubles the range lies on the side that
        // stays inside them (a value of 1.7976931348623157e308 would
        // widen to infinity).
        if (kind == SCALE_LINEAR && !maximum && !minimum && lo == hi && std::isfinite(lo)) {
            // For example, the single value 50 gives half 5 and the range 45 to 55, and 0 gives -1
            // to 1. For 1.7976931348623157e308, half is about 1.8e307, so lo moves down by two
            // halves and hi stays at the value.
            const double half = lo == 0 ? 1 : std::fabs(lo) / 10;
            if (hi > DBL_MAX - half) {
                lo -= 2 * half;
            } else if (lo < -DBL_MAX + half) {
                hi += 2 * half;
            } else {
                lo -= half;
                hi += half;
            }
        }
        // User ends go in with flag 2 and data ends with flag 1.
        if (maximum)
            scale_SetScaleMax(s, *maximum, 2);
        else
            scale_SetScaleMax(s, hi, 1);
        if (minimum)
            scale_SetScaleMin(s, *minimum, 2);
        else
            scale_SetScaleMin(s, lo, 1);
        if (origin)
            scale_SetScaleOrg(s, *origin, 1, 0);
        else
            scale_SetScaleOrg(s, 0, 0, 1);
        // A negative division is taken by its size.
        if (division)
            scale_SetScaleDiv(s, std::fabs(*division), 2);
        if (ndivs)
            scale_SetScaleNdivs(s, std::abs(std::max(*ndivs, -2147483647)), 2);
        if (nticks)
            scale_SetScaleNumSmallDivs(s, clamp_int(std::fabs(double(*nticks)) + 1), 2);
    } else {
        // Discrete user ends are kept only between the data minimum and one past the data maximum;
        // any other end falls back to the data's end with flag 1. The origin, division and counts
        // are not used on this path.
        const bool max_ok = maximum && *maximum >= block->min && *maximum <= block->max + 1;
        const bool min_ok = minimum && *minimum >= block->min && *minimum <= block->max + 1;
        scale_SetScaleMax(s, max_ok ? *maximum : block->max, max_ok ? 2 : 1);
        scale_SetScaleMin(s, min_ok ? *minimum : block->min, min_ok ? 2 : 1);
    }
    int code = 0;
    switch (gostat_run_scale(s, &code)) {
    case GO_SCALED_FAILED: return 0;
    // A scaling beyond repair is reported and still returns 1, so the caller goes on.
    case GO_SCALED_BEYOND_REPAIR:
        go_say(GO_FATAL_SCALING, code);
        // An arithmetic error (a logarithmic axis from a subnormal value
        // to a huge one, whose ratio passes the doubles) leaves no scale
        // to draw in: the graph draws nothing, as for an axis too short.
        if (code == SCERR_FPE)
            s->ndivs = REFUSED_AXIS;
        return 1;
    // Otherwise, whether the span can be drawn decides the result.
    default: return drawable_span(s);
    }
}

// One category's slot: as wide as its distance from 0, on the side away
// from 0 (-3 to 0, 3 to 6; twice -3 put the end below the start).  Past
// the doubles the scaling stops on its arithmetic error, and says so.
double gostat_one_category_end(double category) { return category + std::fabs(category); }

namespace {

// The axis settings of x (0), y (1), z (2) or secondary y axis n (3 + n).
struct AxisSettings {
    // A null pointer means the getter gave no value for that setting, that is, automatic or not
    // evaluable.
    const int *log = nullptr;
    const double *origin = nullptr, *max = nullptr, *min = nullptr, *div = nullptr;
    const int *ndivs = nullptr, *nticks = nullptr;
    // Copies: the getter's statics are shared with other graphs.
    int log_v = 0, ndivs_v = 0, nticks_v = 0;
    double origin_v = 0, max_v = 0, min_v = 0, div_v = 0;
};

// Reads one axis's seven settings with evaluation. Each row of props holds the x, y or z property
// numbers in the order log, origin, maximum, minimum, division, division count and tick count; for
// y these are 22, 18, 19, 20, 21, 23, 24. A secondary axis uses the secondary-y properties with
// qualifier axis - 3.
AxisSettings settings_of(GoGraph *graph, int axis)
{
    static const int props[3][7] = {{12, 8, 9, 10, 11, 13, 14}, {22, 18, 19, 20, 21, 23, 24}, {32, 28, 29, 30, 31, 33, 34}};
    static const int secy[7] = {GP_SYLOGARITHMIC, GP_SYORIGIN, GP_SYMAXIMUM, GP_SYMINIMUM, GP_SYDIVISION,
                                GP_SYNUMDIVS, GP_SYNUMTICKS};
    const int *p = axis < 3 ? props[axis] : secy;
    const int q = axis < 3 ? 0 : axis - 3;
    AxisSettings a;
    // Each value is copied as soon as it is read, because the getter's storage is overwritten by
    // the next call for the same property.
    auto i = [&](int prop, int *store) -> const int * {
        const int *v = static_cast<const int *>(goprop_go_property(graph, prop, q, 1));
        if (!v)
            return nullptr;
        *store = *v;
        return store;
    };
    auto d = [&](int prop, double *store) -> const double * {
        const double *v = static_cast<const double *>(goprop_go_property(graph, prop, q, 1));
        if (!v)
            return nullptr;
        *store = *v;
        return store;
    };
    a.log = i(p[0], &a.log_v);
    a.origin = d(p[1], &a.origin_v);
    a.max = d(p[2], &a.max_v);
    a.min = d(p[3], &a.min_v);
    a.div = d(p[4], &a.div_v);
    a.ndivs = i(p[5], &a.ndivs_v);
    a.nticks = i(p[6], &a.nticks_v);
    return a;
}

int scale_from_settings(GoGraph *graph, int axis, const DozColDesc *type, GoAxisBlock *block)
{
    const AxisSettings a = settings_of(graph, axis);
    return gostat_go_auto_scale(a.log, a.origin, a.max, a.min, a.div, a.ndivs, a.nticks, type, block);
}

// A category axis: the data minimum to one category past the maximum, in
// as many divisions as there are categories.
int scale_categories(GoGraph *graph, int axis, const DozColDesc *type, GoAxisBlock *block)
{
    // n is the category count taken from the statistics' changes, at least 1. The maximum is set
    // one category past the data: data 1 to 5 in 5 categories gives 5 + 4/4 = 6, which is 5
    // divisions of 1. A single category uses gostat_one_category_end instead. The ends and the
    // count go in as user settings, and the ticks stay automatic.
    const AxisSettings a = settings_of(graph, axis);
    const int n = std::max(1, clamp_int(block->changes));
    const double min = block->min;
    const double max = n == 1 ? gostat_one_category_end(block->max)
                              : block->max + (block->max - block->min) / (n - 1);
    return gostat_go_auto_scale(a.log, a.origin, &max, &min, a.div, &n, nullptr, type, block);
}

int auto_scale_2d(GoGraph *graph, int mode, bool z_when_three)
{
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    // The column types come from the graph's first dataset; coords is how many of x, y and z that
    // dataset has.
    const int coords = gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    // Using ok &= lets every axis be scaled even after one fails; the result is 0 if any axis
    // failed.
    int ok = 1;
    if (mode == GO_AXES_CATEGORY_X) {
        ok &= scale_categories(graph, 0, xt, &graph->xblock);
        ok &= scale_from_settings(graph, 1, yt, &graph->yblock);
    } else if (mode == GO_AXES_CATEGORY_Y) {
        ok &= scale_categories(graph, 1, yt, &graph->yblock);
        ok &= scale_from_settings(graph, 0, xt, &graph->xblock);
    } else {
        ok &= scale_from_settings(graph, 0, xt, &graph->xblock);
        ok &= scale_from_settings(graph, 1, yt, &graph->yblock);
        if (z_when_three && coords == 3)
            ok &= scale_from_settings(graph, 2, zt, &graph->zblock);
    }
    if (!ok)
        return 0;
    if (graph->multiy) {
        // On a multi-y graph, each dataset after the first scales the secondary axis it maps to,
        // using its own y type. A negative, out-of-range or disabled axis is skipped, and the
        // first failure returns 0. An axis shared by several datasets is scaled once for each of
        // them.
        for (int d = graph->first + 1; d <= graph->last && d >= 0; d++) {
            const int axis = gomy_go_multiy_for_dataset(graph, d);
            if (axis < 0 || axis >= GO_SECY || !gomy_go_multiy_axis_enabled(graph, axis))
                continue;
            gostat_go_get_tinfos(graph, d, &xt, &yt, &zt);
            if (!scale_from_settings(graph, 3 + axis, yt, gomy_go_multiy_axis(graph, axis)))
                return 0;
        }
    }
    return 1;
}

}  // namespace

// Runs the full 2D scaling, and includes z when the first dataset has three coordinates.
int std_auto_scale(GoGraph *graph, int axis_mode)
{
    if (!graph)
        return 0;
    return auto_scale_2d(graph, axis_mode, true);
}

int gostd_std_3d_auto_scale(GoGraph *graph, int axis_mode)
{
    if (!graph)
        return 0;
    // Outside block mode, x and y get the 2D scaling and z is then scaled whatever the column
    // count.
    if (axis_mode != GO_AXES_BLOCK) {
        if (!auto_scale_2d(graph, axis_mode, false))
            return 0;
        const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
        gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
        return scale_from_settings(graph, 2, zt, &graph->zblock);
    }
    const DozColDesc *xt = nullptr, *yt = nullptr, *zt = nullptr;
    gostat_go_get_tinfos(graph, graph->first, &xt, &yt, &zt);
    // In block mode, y is scaled from its settings as usual, while x and z are each raised by one
    // grid cell.
    if (!scale_from_settings(graph, 1, yt, &graph->yblock))
        return 0;
    // One grid cell more at the top of x and z, for the last cell's width.
    auto raised = [&](int axis, int prop, const DozColDesc *type, GoAxisBlock &b) {
        // For example, a grid count of 5 over x from 0 to 8 is scaled as 0 to 10, one more cell of
        // 2. The maximum then returns to 8 so the block keeps the data's end. A count of 1 or less
        // raises nothing.
        const int n = int_property(graph, prop);
        const double kept = b.max;
        if (n > 1)
            b.max += (b.max - b.min) / (n - 1);
        const int ok = scale_from_settings(graph, axis, type, &b);
        b.max = kept;
        return ok;
    };
    if (!raised(0, GP_GRIDX, xt, graph->xblock))
        return 0;
    return raised(2, GP_GRIDZ, zt, graph->zblock);
}

// ---- coordinates -----------------------------------------------------------------------

// The canvas's modes with the plot frame inside the graph's margins: its
// origin and size (the depth as wide as the frame) and the dimension.
static void plot_frame(GoGraph *graph, GCanvasModes &m, int dimension, double &width, double &height)
{
    // The frame is the canvas extent less the margins: the width less margin[0] and margin[1], the
    // height less margin[2] and margin[3], with the origin at margin[0] and margin[2]. Values are
    // clamped into 16 bits, so a large extent saturates rather than wrapping.
    GGetCanvasModes(graph->canvas, &m);
    int64_t margin[4];
    gomain_go_process_margins(graph, &m, margin);
    width = double(m.ccextent[0] - margin[0] - margin[1]);
    height = double(m.ccextent[1] - margin[2] - margin[3]);
    m.dimension = dimension;
    m.psorigin[0] = clamp16(double(margin[0]));
    m.psorigin[1] = clamp16(double(margin[2]));
    m.pssize[0] = clamp16(width);
    m.pssize[1] = clamp16(height);
    // The depth is given the frame's width.
    m.pssize[2] = clamp16(width);
}

// Sets up a 2D view. The world window comes from the zoom window or the division ends, while the
// axis box is always the division ends; both pass through forward scaling. With twodz set, z
// stands on the vertical axis.
void go_set_2d_graph_coordinates(GoGraph *graph, int twodz)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasModes m{};
    double width, height;
    plot_frame(graph, m, 2, width, height);
    m.angle1 = m.angle2 = 0;
    m.fit[0] = m.fit[1] = -1;
    GoAxisBlock &h = graph->xblock;
    GoAxisBlock &v = twodz ? graph->zblock : graph->yblock;
    double hf, hl, vf, vl;
    divisions(h, &hf, &hl);
    divisions(v, &vf, &vl);
    double world[4] = {hf, vf, hl, vl};
    // A zoomed flag without a zoom window counts as not zoomed.
    if (graph->zoomed && !graph->multiy && graph->zoom) {
        // The zoom window's y limits go to the vertical axis even when that axis is z.
        world[0] = graph->zoom->xmin;
        world[2] = graph->zoom->xmax;
        world[1] = graph->zoom->ymin;
        world[3] = graph->zoom->ymax;
    }
    // Both the world and axis-box arrays hold the lower ends at indices 0 and 1 and the upper ends
    // at 3 and 4.
    m.world[0] = forward(h, world[0]);
    m.world[3] = forward(h, world[2]);
    m.world[1] = forward(v, world[1]);
    m.world[4] = forward(v, world[3]);
    m.axisbox[0] = forward(h, hf);
    m.axisbox[3] = forward(h, hl);
    m.axisbox[1] = forward(v, vf);
    m.axisbox[4] = forward(v, vl);
    GSetCanvasModes(graph->canvas, GCM_DIMENSION | GCM_PSORIGIN | GCM_PSSIZE | GCM_ANGLE1 | GCM_ANGLE2 | GCM_FIT |
                    GCM_WORLD | GCM_AXISBOX, &m);
}

void gostat_go_set_2d_coordinates(GoGraph *graph)
{
    // Records which axis stands vertical, in coords2dz, for code that reads it later.
    go_set_2d_graph_coordinates(graph, 0);
    if (graph)
        graph->coords2dz = 0;
}

void gostat_go_set_2dz_coordinates(GoGraph *graph)
{
    go_set_2d_graph_coordinates(graph, 1);
    if (graph)
        graph->coords2dz = 1;
}

// The view's box is fitted into the plot frame, so an axis's division
// labels stand outside the frame: beyond the canvas when they are wider
// than the margin (the y labels of "1000.000" on a 640 x 480 window lost
// their first digits).  The box is fitted into a frame made smaller by the
// labels' overreach on each side, again while the labels, moved with the
// box, still reach beyond; never below half the frame (the labels that
// still reach beyond are then left out where they are drawn).
static void fit_3d_labels(GoGraph *graph, GCanvasModes &m)
{
    // For example, in a 600-pixel frame with labels 12.3 pixels past the left edge, taken[0]
    // becomes 13, the origin moves 13 to the right and the fit width becomes 587. The next pass
    // measures the labels again with the moved box. The amounts taken accumulate from the first
    // frame, over at most three passes.
    const double origin[2] = {double(m.psorigin[0]), double(m.psorigin[1])};
    const double frame[2] = {double(m.fit[0]), double(m.fit[1])};
    double taken[4] = {0, 0, 0, 0};  // left, right, bottom, top
    for (int pass = 0; pass < 3; pass++) {
        double over[4];
        if (!go_3d_labels_beyond_canvas(graph, over))
            return;
        bool beyond = false;
        for (int i = 0; i < 4; i++)
            if (over[i] >= 1) {
                taken[i] += std::ceil(over[i]);
                beyond = true;
            }
        const double width = frame[0] - taken[0] - taken[1], height = frame[1] - taken[2] - taken[3];
        if (!beyond || width < frame[0] / 2 || height < frame[1] / 2)
            return;
        m.psorigin[0] = clamp16(origin[0] + taken[0]);
        m.psorigin[1] = clamp16(origin[1] + taken[2]);
        m.fit[0] = clamp16(width);
        m.fit[1] = clamp16(height);
        GSetCanvasModes(graph->canvas, GCM_DIMENSION | GCM_PSORIGIN | GCM_PSSIZE | GCM_ANGLE1 | GCM_ANGLE2 | GCM_FIT |
                        GCM_WORLD, &m);
    }
}

// Sets up a 3D view. The fit is the whole frame, and the world box comes from the division ends,
// with x and y taken from the zoom window when the graph is zoomed and not multi-y. Rotations are
// then applied and the labels fitted; the fitting measures the labels under the modes just set, so
// it must come last.
void gostat_go_set_3d_coordinates(GoGraph *graph)
{
    if (!graph || !graph->canvas)
        return;
    GCanvasModes m{};
    double width, height;
    plot_frame(graph, m, 3, width, height);
    m.fit[0] = clamp16(width);
    m.fit[1] = clamp16(height);
    GoAxisBlock *b[3] = {&graph->xblock, &graph->yblock, &graph->zblock};
    double first[3], last[3];
    for (int i = 0; i < 3; i++)
        divisions(*b[i], &first[i], &last[i]);
    if (graph->zoomed && !graph->multiy && graph->zoom) {
        first[0] = graph->zoom->xmin;
        last[0] = graph->zoom->xmax;
        first[1] = graph->zoom->ymin;
        last[1] = graph->zoom->ymax;
    }
    for (int i = 0; i < 3; i++) {
        m.world[i] = forward(*b[i], first[i]);
        m.world[i + 3] = forward(*b[i], last[i]);
    }
    // The rotation properties are multiplied by 64 for the canvas: 30 becomes 1920.
    m.angle1 = int64_t(int_property(graph, GP_XROTATION)) * 64;
    m.angle2 = int64_t(int_property(graph, GP_YROTATION)) * 64;
    GSetCanvasModes(graph->canvas, GCM_DIMENSION | GCM_PSORIGIN | GCM_PSSIZE | GCM_ANGLE1 | GCM_ANGLE2 | GCM_FIT |
                    GCM_WORLD, &m);
    fit_3d_labels(graph, m);
}

// Reads one point of the dataset with auto-increment off, then restores the earlier setting.
// Returns how many of the point's columns are not negative: with x and y set and z at -1, it
// returns 2.
int gostat_go_get_tinfos(GoGraph *graph, int dataset, const DozColDesc **x, const DozColDesc **y,
                         const DozColDesc **z)
{
    GoTuple t{};
    t.dataset = dataset;
    const int was = goprop_go_tuple_autoinc_get();
    goprop_go_tuple_autoinc(0);
    reader_of(graph)(&t);
    goprop_go_tuple_autoinc(was);
    if (x)
        *x = t.xtype;
    if (y)
        *y = t.ytype;
    if (z)
        *z = t.ztype;
    return (t.xcol >= 0) + (t.ycol >= 0) + (t.zcol >= 0);
}

// Acts only when the scale's origin sits on the data minimum, the y origin property is set, and
// the data range is positive.
void gostat_go_correct_y_origin(GoGraph *graph)
{
    if (!graph)
        return;
    GoAxisBlock &b = graph->yblock;
    ScaleRec &s = b.scale;
    if (s.origin != b.min || !goprop_go_property(graph, GP_YORIGIN, 0, 0) || !(b.max > b.min))
        return;
    const double m = b.min;
    // A negative minimum moves the origin and the scale minimum half way towards 0; otherwise they
    // move to 0. For example, with data from -10 to 10, a scale maximum of 10 and 4 divisions,
    // they move to -5, and the division count becomes 4 / 20 * 15 = 3.
    const double moved = m < 0 ? s.origin - 0.5 * m : 0.0;
    s.origin = moved;
    s.min = moved;
    s.ndivs = clamp_int(s.ndivs / (b.max - b.min) * (s.max - s.min));
}

void gostat_go_get_non_scalar_shift(GoGraph *graph, GoAxisBlock *x, GoAxisBlock *y, int axis_mode, double *xshift,
                                    double *yshift, double *xused, double *yused)
{
    double xs = 0, ys = 0;
    // Half a division, so that ticks, labels and bars sit in the middle of
    // each category's slot.
    auto half = [](GoAxisBlock *b, bool small) {
        // For example, divisions at 0 and 2 give a shift of 1; a failing division getter gives 0.
        // Trend bars measure with the small divisions on x.
        double first = 0, next = 0;
        if (!b)
            return 0.0;
        if (small) {
            if (scale_GetFirstSDiv(&b->scale, &first) < 0 || scale_GetNextSDiv(&b->scale, &next) < 0)
                return 0.0;
        } else if (scale_GetFirstDiv(&b->scale, &first) < 0 || scale_GetNextDiv(&b->scale, &next) < 0) {
            return 0.0;
        }
        return (next - first) * 0.5;
    };
    if (axis_mode == GO_AXES_CATEGORY_Y)
        ys = half(y, false);
    else if (axis_mode == GO_AXES_CATEGORY_X)
        xs = half(x, graph && graph->kind == GK_TRENDBAR);
    // The used shifts equal the shifts only when bars are centred and are 0 otherwise; the plain
    // shifts are returned either way.
    const bool centred = int_property(graph, GP_BARCENTRED) != 0;
    if (xshift)
        *xshift = xs;
    if (yshift)
        *yshift = ys;
    if (xused)
        *xused = centred ? xs : 0;
    if (yused)
        *yused = centred ? ys : 0;
}

// Returns x's index in the table, appending x when it is new; the search is linear with exact
// equality. The table grows by 1024 slots at a time. table2 and table3 (null to skip) grow with it
// and have their new slots zeroed, so they stay parallel. For example, the first x put into an
// empty table of capacity 0 grows all three to 1024 and returns 0.
int where_is_xval(double x, double **table, int *capacity, int *count, double **table2, double **table3)
{
    for (int i = 0; i < *count; i++)
        if ((*table)[i] == x)
            return i;
    if (*count >= *capacity) {
        const int grown = *capacity + 1024;
        const size_t bytes = sizeof(double) * static_cast<size_t>(grown);
        *table = static_cast<double *>(vx_realloc(*table, bytes, 1));
        for (double **t : {table2, table3}) {
            if (!t)
                continue;
            *t = static_cast<double *>(vx_realloc(*t, bytes, 1));
            std::fill(*t + *capacity, *t + grown, 0.0);
        }
        *capacity = grown;
    }
    (*table)[*count] = x;
    return (*count)++;
}

// Builds a real format with as many decimals as the division needs. Trailing decimal zeros are
// stripped from the mantissa, and minus the exponent, kept within 0 to 15, gives the precision. A
// division with mantissa 250 and exponent -3 becomes 25 with exponent -2, so the precision is 2; a
// zero mantissa keeps its exponent.
DozColDesc gostat_go_frequency_format(const ScaleRec *s)
{
    DozColDesc d{};
    d.type = DOZ_T_REAL;
    d.width = 10;
    pfloat div = s->div;
    while (div.mant != 0 && div.mant % 10 == 0) {
        div.mant /= 10;
        div.exp++;
    }
    d.precision = static_cast<int16_t>(std::clamp(-static_cast<int>(div.exp), 0, 15));
    return d;
}
