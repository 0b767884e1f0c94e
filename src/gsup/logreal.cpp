// The logarithmic scale: divisions min, min x div, min x div^2, ... max,
// where div is a factor above 1 (2, 4, 10, 100, ... unless fixed).

#include "gsscalint.h"

#include <cfloat>
#include <cmath>

// Position of the major-division walk, shared by GetFirstDiv, GetLastDiv and GetNextDiv; being
// module state, only one walk over a logarithmic scale can run at a time.
static int log_div_index = 0;
static int log_sdiv_index = 0;
static double log_sdiv_low = 0;   // lower end of the interval being walked
static double log_sdiv_step = 0;  // its small step

static double factor_of(const ScaleRec *r) { return scalsup_PfloatToDouble(r->div); }

// The decades from lo up to hi: the logarithm of their ratio, taken as a
// difference, so that a ratio past the largest double (1e-300 to 1e300,
// a subnormal to a huge value) does not overflow.
static double decades(double hi, double lo) { return std::log10(hi) - std::log10(lo); }

// Multiplies the factor by itself as a double `power` times, or divides for a negative power, then
// keeps ten digits; power 0 gives 1, and a factor of 4 to the 5th gives 1024.
static pfloat RaisePfloatToPower(pfloat p, int power)
{
    double f = scalsup_PfloatToDouble(p), v = 1;
    for (int i = power; i > 0; i--)
        v *= f;
    for (int i = power; i < 0; i++)
        v /= f;
    return scalsup_SplitDouble(v);
}

static double power_of(const ScaleRec *r, int power) { return scalsup_PfloatToDouble(RaisePfloatToPower(r->div, power)); }
// The ratio max / min that ndivs divisions span.
static double range_of(const ScaleRec *r) { return power_of(r, r->ndivs); }

// A factor of 1 or less never grows, so max would never get past min; refused with error 1.
static int factor_check(const ScaleRec *r)
{
    if (factor_of(r) <= 1)
        return scalsup_SetScaleErrno(SCERR_LOG_FACTOR), -1;
    return 0;
}

// The ndivs-th root of max / min, taken as 10^(decades / n) and cut to its leading digit: 1 to 32
// over five divisions gives 2, and 1 to 3 gives 1.2457 cut to 1, which is raised to 2 so the
// factor exceeds 1.
static void best_factor(ScaleRec *r)
{
    int n = r->ndivs > 0 ? r->ndivs : 1;
    pfloat p = scalsup_SplitDouble(std::pow(10.0, decades(r->max, r->min) / n));
    while (p.mant > 9) {
        p.mant /= 10;
        p.exp++;
    }
    if (p.mant == 1 && p.exp == 0)
        p.mant = 2;
    r->div = p;
}

// Below 10 the factor becomes 2 (digit up to 3), 4 (up to 6) or 10; from 10 up it becomes a power
// of ten: 30 stays 10, 50 becomes 100.
static void PickNiceDiv(pfloat *p)
{
    int64_t d = p->mant;
    int e = p->exp;
    if (d <= 3)
        *p = e == 0 ? pfloat{2, 0} : pfloat{1, static_cast<int16_t>(e)};
    else if (d <= 6)
        *p = e == 0 ? pfloat{4, 0} : pfloat{1, static_cast<int16_t>(e + 1)};
    else
        *p = pfloat{1, static_cast<int16_t>(e + 1)};
}

// 2, 4, 10, 100, 1000 ...
static void IncreaseDivSize(pfloat *p)
{
    // Steps 2 (or less) to 4, 3 through 9 to 10, and anything larger to the next power of ten
    // strictly above it.
    if (p->exp == 0 && p->mant <= 2) {
        *p = pfloat{4, 0};
    } else if (p->exp == 0 && p->mant < 10) {
        *p = pfloat{1, 1};
    } else {
        // The next power of ten above the factor.
        double v = scalsup_PfloatToDouble(*p);
        int e = static_cast<int>(std::floor(std::log10(v))) + 1;
        // Corrects a log10 that rounds below an exact power: for 1000 read as 2.9999..., e is 3
        // and 10^3 <= 1000, so e becomes 4.
        if (scalsup_MyExp10(e) <= v)
            e++;
        *p = pfloat{1, static_cast<int16_t>(e)};
    }
}

// min = div^p with p = floor(log10(min) / log10(div)).
static void floor_min(ScaleRec *r)
{
    // Moves min down onto a power of the factor: factor 10, min 350 gives p = 2 and min 100.
    int p = static_cast<int>(std::floor(std::log10(r->min) / std::log10(factor_of(r))));
    r->min = power_of(r, p);
}

static int count_for_factor(ScaleRec *r)
{
    // Fewest divisions that reach max: 1 to 5000 with factor 10 is ceil(3.699), 4.
    return scalsup_CountFromDouble(std::ceil(decades(r->max, r->min) / std::log10(factor_of(r))), &r->ndivs);
}

// Keeps min and the count, growing the factor until the end reaches max, and puts max on that end.
static void grow_max(ScaleRec *r, double x)
{
    while (x < r->max) {
        IncreaseDivSize(&r->div);
        x = r->min * range_of(r);
    }
    r->max = x;
}

// The mirror of grow_max: keeps max and divides down from it.
static void grow_min(ScaleRec *r, double x)
{
    while (x > r->min) {
        IncreaseDivSize(&r->div);
        x = r->max / range_of(r);
    }
    r->min = x;
}

// Min is re-floored after each growth because it must stay a power of the new factor.
static void grow_both(ScaleRec *r, double x)
{
    while (x < r->max) {
        IncreaseDivSize(&r->div);
        floor_min(r);
        x = r->min * range_of(r);
    }
    r->max = x;
}

// Max on the last division: where the divisions already reach it, the
// fewest that do; otherwise the factor grown by `grow` or the count
// raised, the narrower range winning.
static int cover_max(ScaleRec *r, void (*grow)(ScaleRec *, double))
{
    if (r->max <= r->min * range_of(r)) {
        if (count_for_factor(r) < 0)
            return -1;
        r->max = r->min * range_of(r);
        return 0;
    }
    // Candidate a grows the factor, b keeps it and raises the count; on equal spans in decades b
    // wins.
    ScaleRec a = *r, b = *r;
    grow(&a, a.min * range_of(&a));
    if (count_for_factor(&b) < 0)
        return -1;
    b.max = b.min * range_of(&b);
    *r = (decades(a.max, a.min) < decades(b.max, b.min)) ? a : b;
    return 0;
}

static bool count_requested(const ScaleRec *r) { return sc_requested(r, SC_NDIVS_A, SC_NDIVS_F); }

// Everything given: max must equal min times factor^ndivs exactly as doubles, else error 9.
static int case1(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    if (r->max != r->min * range_of(r))
        return scalsup_SetScaleErrno(SCERR_DISAGREE), -1;
    return 0;
}

static int case2(ScaleRec *r)
{
    // The count comes from the fixed factor, rounded up; the ends must then meet exactly.
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0 || count_for_factor(r) < 0)
        return -1;
    if (r->max != r->min * range_of(r))
        return scalsup_SetScaleErrno(SCERR_DISAGREE), -1;
    return scalsup_CountCheck(r);
}

// The factor acts only as a hint for the count: 1 to 1000 with hint 4 gives ceil(4.98) = 5
// divisions, then the factor becomes the exact fifth root, 3.98.
static int case3(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0 || count_for_factor(r) < 0)
        return -1;
    if (r->ndivs <= 0)
        return scalsup_SetScaleErrno(SCERR_COUNT_NOT_POSITIVE), -1;
    if (scalsup_CountCheck(r) < 0)
        return -1;
    r->div = scalsup_SplitDouble(std::pow(10.0, decades(r->max, r->min) / r->ndivs));
    return 0;
}

// Both ends fixed: the factor is the exact root, over five divisions unless a count was asked for.
static int case4(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    if (!count_requested(r))
        r->ndivs = 5;
    r->div = scalsup_SplitDouble(std::pow(10.0, decades(r->max, r->min) / r->ndivs));
    return 0;
}

// Min fixed, max free: with a requested count only the factor may grow; otherwise five divisions
// and cover_max chooses.
static int case5(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    if (count_requested(r)) {
        best_factor(r);
        PickNiceDiv(&r->div);
        grow_max(r, r->min * range_of(r));
        return 0;
    }
    r->ndivs = 5;
    best_factor(r);
    PickNiceDiv(&r->div);
    return cover_max(r, grow_max);
}

// Max fixed, min free, mirroring case5; on equal spans b wins.
static int case6(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    if (count_requested(r)) {
        best_factor(r);
        PickNiceDiv(&r->div);
        grow_min(r, r->max / range_of(r));
        return 0;
    }
    r->ndivs = 5;
    best_factor(r);
    PickNiceDiv(&r->div);
    if (r->min >= r->max / range_of(r)) {
        if (count_for_factor(r) < 0)
            return -1;
        r->min = r->max / range_of(r);
        return 0;
    }
    ScaleRec a = *r, b = *r;
    grow_min(&a, a.max / range_of(&a));
    if (count_for_factor(&b) < 0)
        return -1;
    b.min = b.max / range_of(&b);
    *r = (decades(a.max, a.min) < decades(b.max, b.min)) ? a : b;
    return 0;
}

// A fixed factor of 1 or less would put max below min: refused as in the
// other cases with a fixed factor.
static int case7(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0)
        return -1;
    r->max = r->min * range_of(r);
    return 0;
}

static int case8(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0)
        return -1;
    r->min = r->max / range_of(r);
    return 0;
}

// The count needed to reach max from min is used, and max moves onto the last division.
static int case9(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0 || count_for_factor(r) < 0)
        return -1;
    if (r->ndivs <= 0)
        return scalsup_SetScaleErrno(SCERR_COUNT_NOT_POSITIVE), -1;
    r->max = r->min * range_of(r);
    return scalsup_CountCheck(r);
}

static int case10(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0 || count_for_factor(r) < 0)
        return -1;
    if (r->ndivs <= 0)
        return scalsup_SetScaleErrno(SCERR_COUNT_NOT_POSITIVE), -1;
    r->min = r->max / range_of(r);
    return scalsup_CountCheck(r);
}

static int case11(ScaleRec *r)
{
    // The factor first: with a factor of 1 nothing can be covered.
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0)
        return -1;
    // Compared in decades so that a span past the largest double does not overflow.
    if (std::log10(range_of(r)) < decades(r->max, r->min))
        return scalsup_SetScaleErrno(SCERR_CANNOT_COVER), -1;
    // Min snaps down to a power of the factor only when ndivs divisions from that power still pass
    // max; otherwise it stays as given.
    int p = static_cast<int>(std::floor(std::log10(r->min) / std::log10(factor_of(r))));
    if (power_of(r, p + r->ndivs) > r->max)
        r->min = power_of(r, p);
    r->max = r->min * range_of(r);
    return 0;
}

// Factor fixed: min snaps to a power of it, then the count grows until max is covered.
static int case12(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0 || factor_check(r) < 0)
        return -1;
    floor_min(r);
    if (count_for_factor(r) < 0)
        return -1;
    if (r->ndivs <= 0)
        return scalsup_SetScaleErrno(SCERR_COUNT_NOT_POSITIVE), -1;
    r->max = r->min * range_of(r);
    return scalsup_CountCheck(r);
}

// Count given, ends free: a rounded factor grows until the floored min plus ndivs divisions covers
// max.
static int case13(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    best_factor(r);
    PickNiceDiv(&r->div);
    floor_min(r);
    grow_both(r, r->min * range_of(r));
    return 0;
}

static int case14(ScaleRec *r)
{
    if (scalsup_LogRangeCheck(r) < 0)
        return -1;
    if (!count_requested(r))
        r->ndivs = 5;
    best_factor(r);
    PickNiceDiv(&r->div);
    floor_min(r);
    return cover_max(r, grow_both);
}

// Four small steps for a factor led by 2, otherwise five; sdiv is the nsdivs-th root of the
// factor, though GetNextSDiv steps linearly without it.
static int ComputeSDiv(ScaleRec *r)
{
    scalsup_SmallDivCheck(r);
    if (!sc_requested(r, SC_SDIVS_A, SC_SDIVS_F))
        r->nsdivs = r->div.mant == 2 ? 4 : 5;
    r->sdiv = scalsup_SplitDouble(std::pow(10.0, std::log10(factor_of(r)) / r->nsdivs));
    return 0;
}

static double GetDivSize(ScaleRec *r) { return factor_of(r); }

static int GetFirstDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMin(&log_div_index, r, v); }

static int GetLastDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMax(&log_div_index, r, v); }

// Division k lies at min times factor^k, each power rounded to ten digits.
static int GetNextDiv(ScaleRec *r, double *v)
{
    if (!scalsup_WalkStep(&log_div_index, r->ndivs))
        return -1;
    *v = r->min * power_of(r, log_div_index);
    return 0;
}

static int GetFirstSDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMin(&log_sdiv_index, r, v); }

// Linear steps inside each major interval; the last step of an interval
// lands on the next major division.
static int GetNextSDiv(ScaleRec *r, double *v)
{
    int count = r->nsdivs;
    if (count <= 0 || static_cast<long>(log_sdiv_index) >= static_cast<long>(r->ndivs) * count)
        return -1;
    int k = log_sdiv_index / count;
    // The interval's low end and step are set only on its first small step, so calls must run in
    // order from GetFirstSDiv.
    if (log_sdiv_index % count == 0) {
        double lo = power_of(r, k), hi = power_of(r, k + 1);
        log_sdiv_low = r->min * lo;
        // Equal linear steps between two majors: min 1 with factor 10 and five steps gives 1.8, so
        // 2.8, 4.6, 6.4, 8.2 and 10.
        log_sdiv_step = (hi - lo) / count * r->min;
    }
    log_sdiv_index++;
    int j = log_sdiv_index - k * count;
    *v = log_sdiv_low + log_sdiv_step * j;
    return 0;
}

// Zero or a negative value maps to -DBL_MAX instead of log10's minus infinity or not a number.
static double log_forward(double x) { return x > 0 ? std::log10(x) : -DBL_MAX; }
static double log_reverse(double x) { return std::pow(10.0, x); }
static ScaleProc forward() { return log_forward; }
static ScaleProc reverse() { return log_reverse; }

static const ScaleRoutines logreal_routines = {
    {case1, case2, case3, case4, case5, case6, case7, case8, case9, case10, case11, case12, case13, case14},
    ComputeSDiv,
    GetDivSize,
    scalsup_NumDivs,
    scalsup_NumSDivs,
    GetFirstDiv,
    GetLastDiv,
    GetNextDiv,
    GetFirstSDiv,
    GetNextSDiv,
    forward,
    reverse,
};

// Makes this table the current routine set; every later scaling and walk goes through it until
// another set is installed.
void logreal_InstallLogRealRoutines() { scalsup_current = &logreal_routines; }
