// The linear scale: divisions min, min + div, ... max, with a division of
// 1, 2 or 5 times a power of ten unless the user fixed it.

#include "gsscalint.h"

#include <cfloat>
#include <cmath>

static int lin_div_index = 0;
static int lin_sdiv_index = 0;

static double div_of(const ScaleRec *r) { return scalsup_PfloatToDouble(r->div); }

// div x ndivs, exactly in decimal.
static double ComputeAxisRange(const ScaleRec *r) { return scalsup_PfloatToDouble(scalsup_MultPfloat(r->div, r->ndivs)); }

// The ends ndivs divisions above min and below max, added in decimal: 0.1
// and two divisions of 0.1 end on 0.3, not on 0.30000000000000004.
static double end_above(const ScaleRec *r) { return scalsup_AddPfloat(r->min, scalsup_MultPfloat(r->div, r->ndivs)); }
static double end_below(const ScaleRec *r) { return scalsup_AddPfloat(r->max, scalsup_MultPfloat(r->div, -static_cast<long>(r->ndivs))); }

static bool zero_div(const ScaleRec *r)
{
    if (r->div.mant != 0)
        return false;
    scalsup_SetScaleErrno(SCERR_ZERO_DIV);
    return true;
}

// The leading digit of (max - min) / ndivs with its power of ten.  A span
// past the largest double is twice the difference of the halves.
static void best_div(ScaleRec *r)
{
    const double half = r->max / 2 - r->min / 2;
    pfloat p = half < DBL_MAX / 2 ? scalsup_SplitDouble(r->max - r->min) : scalsup_MultPfloat(scalsup_SplitDouble(half), 2);
    p.mant /= r->ndivs > 0 ? r->ndivs : 1;
    while (p.mant > 9) {
        p.mant /= 10;
        p.exp++;
    }
    r->div = p;
}

static void IncreaseDivSize(pfloat *p);
static void pick_digit(pfloat *p);

// 1, 2 or 5 times a power of ten; among the smallest subnormals, the
// first such size that is not 0 as a double (1e-324 is).
static void PickOneTwoFive(pfloat *p)
{
    pick_digit(p);
    while (p->mant != 0 && scalsup_PfloatToDouble(*p) == 0)
        IncreaseDivSize(p);
}

static void pick_digit(pfloat *p)
{
    if (p->mant <= 1)
        p->mant = 1;
    else if (p->mant <= 3)
        p->mant = 2;
    else if (p->mant <= 7)
        p->mant = 5;
    else {
        p->mant = 1;
        p->exp++;
    }
}

static void IncreaseDivSize(pfloat *p)
{
    if (p->mant == 1)
        p->mant = 2;
    else if (p->mant == 2)
        p->mant = 5;
    else if (p->mant == 5) {
        p->mant = 1;
        p->exp++;
    } else {
        // A size the pickers did not make: on to the next 1, 2 or 5 above it.
        double v = scalsup_PfloatToDouble(*p);
        pfloat q = scalsup_SplitDouble(v);
        while (q.mant > 9) {
            q.mant /= 10;
            q.exp++;
        }
        pick_digit(&q);
        while (scalsup_PfloatToDouble(q) <= v)
            IncreaseDivSize(&q);
        *p = q;
    }
}

// The spacing of the doubles a little past the axis's larger end: a
// division smaller than that would fall between doubles, two divisions on
// one (an axis a few units in the last place wide at 1 has decimal
// divisions of 5e-17).  Ends moved out by a division stay within it.
static double doubles_spacing(const ScaleRec *r)
{
    const double a = std::fmax(std::fabs(r->min), std::fabs(r->max));
    if (!std::isfinite(a))
        return 0;
    // At the largest double, the spacing below it (the same; the step up
    // would raise the overflow the scaling watches for).
    return a < DBL_MAX ? std::nextafter(a, HUGE_VAL) - a : a - std::nextafter(a, 0.0);
}

// An automatic division, 1, 2 or 5 times a power of ten, no finer than
// the doubles of the axis.
static void pick_div(ScaleRec *r)
{
    best_div(r);
    PickOneTwoFive(&r->div);
    const double spacing = doubles_spacing(r);
    while (r->div.mant != 0 && scalsup_PfloatToDouble(r->div) < spacing)
        IncreaseDivSize(&r->div);
}

// min = floor(min / div) x div.  The floor is taken in floating point: a
// 32-bit integer would overflow for large values such as times in seconds
// with small divisions.
// The multiple k x div is taken in decimal, so that 3 x 0.1 is 0.3 and a
// min already on a division (0.7 over 0.1, though 0.7 / 0.1 is
// 6.999999999999999 in binary) stays where it is.
static void floor_min(ScaleRec *r)
{
    const double d = div_of(r);
    const double k = std::floor(r->min / d);
    if (!(std::fabs(k) < 1e15)) {
        r->min = k * d;
        return;
    }
    auto at = [r](double n) { return scalsup_PfloatToDouble(scalsup_MultPfloat(r->div, static_cast<long>(n))); };
    double best = k;
    if (at(k + 1) <= r->min)
        best = k + 1;
    else if (at(k) > r->min)
        best = k - 1;
    r->min = at(best);
}

static void AdjustMaxUsingDivSize(ScaleRec *r, double x)
{
    while (x < r->max) {
        IncreaseDivSize(&r->div);
        x = end_above(r);
    }
    r->max = x;
}

static void AdjustMinUsingDivSize(ScaleRec *r, double x)
{
    while (x > r->min) {
        IncreaseDivSize(&r->div);
        x = end_below(r);
    }
    r->min = x;
}

static void AdjustMinMaxUsingDivSize(ScaleRec *r, double x)
{
    while (x < r->max) {
        IncreaseDivSize(&r->div);
        floor_min(r);
        x = end_above(r);
    }
    r->max = x;
}

// ndivs = ceiling of (max - min) / div.
static int count_ceil(ScaleRec *r)
{
    return scalsup_CountFromDouble(scalsup_DecimalRatio(r->max, r->min, r->div, true), &r->ndivs);
}

// Max on the last division: where the divisions already reach it, the
// fewest that do; otherwise the division grown by `grow` or the count
// raised, the shorter axis winning.  With `keep_origin`, an origin the
// user asked for must stay on the axis.  (Without a request the origin
// field holds whatever an earlier run left.)
static int cover_max(ScaleRec *r, void (*grow)(ScaleRec *, double), bool keep_origin)
{
    if (r->max <= end_above(r)) {
        if (count_ceil(r) < 0)
            return -1;
        r->max = end_above(r);
        return 0;
    }
    ScaleRec a = *r, b = *r;
    grow(&a, end_above(&a));
    if (count_ceil(&b) < 0)
        return -1;
    b.max = end_above(&b);
    bool origin_off_b =
        keep_origin && sc_requested(r, SC_ORG_A, SC_ORG_F) && (r->origin < b.min || r->origin > b.max);
    *r = (a.max - a.min < b.max - b.min || origin_off_b) ? a : b;
    return 0;
}

static bool count_requested(const ScaleRec *r) { return sc_requested(r, SC_NDIVS_A, SC_NDIVS_F); }

static int case1(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    if (r->max != end_above(r))
        return scalsup_SetScaleErrno(SCERR_DISAGREE), -1;
    return 0;
}

static int case2(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    if (scalsup_CountFromDouble(scalsup_DecimalRatio(r->max, r->min, r->div, false), &r->ndivs) < 0)
        return -1;
    if (r->max != end_above(r))
        return scalsup_SetScaleErrno(SCERR_DISAGREE), -1;
    return scalsup_CountCheck(r);
}

static int case3(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    if (count_ceil(r) < 0)
        return -1;
    if (r->ndivs <= 0)
        return scalsup_SetScaleErrno(SCERR_COUNT_NOT_POSITIVE), -1;
    // A hint of a division that would need more than 1000 divisions
    // cannot be drawn either.
    if (scalsup_CountCheck(r) < 0)
        return -1;
    r->div = scalsup_DecimalQuotient(r->max, r->min, r->ndivs);
    return 0;
}

// Whether the divisions of r, as GetNextDiv makes them, are each a
// double above the last.
static bool divisions_apart(const ScaleRec *r)
{
    double last = r->min;
    for (long k = 1; k <= r->ndivs; k++) {
        const double v = k == r->ndivs ? r->max : scalsup_AddPfloat(r->min, scalsup_MultPfloat(r->div, k));
        if (!(v > last))
            return false;
        last = v;
    }
    return true;
}

// Both ends fixed: five divisions, or the count the user gave; fewer
// where that many would put two divisions on one double (an axis a few
// units in the last place wide), unless the count was fixed.
static int case4(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (!count_requested(r))
        r->ndivs = 5;
    r->div = scalsup_DecimalQuotient(r->max, r->min, r->ndivs);
    while (!(r->flags & SC_NDIVS_F) && r->ndivs > 1 && !divisions_apart(r)) {
        r->ndivs--;
        r->div = scalsup_DecimalQuotient(r->max, r->min, r->ndivs);
    }
    return 0;
}

// Max free, min fixed.
static int case5(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (count_requested(r)) {
        pick_div(r);
        AdjustMaxUsingDivSize(r, end_above(r));
        return 0;
    }
    r->ndivs = 5;
    pick_div(r);
    return cover_max(r, AdjustMaxUsingDivSize, false);
}

// Max fixed, min free: case 5 mirrored.
static int case6(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (count_requested(r)) {
        pick_div(r);
        AdjustMinUsingDivSize(r, end_below(r));
        return 0;
    }
    r->ndivs = 5;
    pick_div(r);
    if (r->min >= end_below(r)) {
        if (count_ceil(r) < 0)
            return -1;
        r->min = end_below(r);
        return 0;
    }
    ScaleRec a = *r, b = *r;
    AdjustMinUsingDivSize(&a, end_below(&a));
    if (count_ceil(&b) < 0)
        return -1;
    b.min = end_below(&b);
    *r = (b.max - b.min > a.max - a.min) ? a : b;
    return 0;
}

static int case7(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    r->max = end_above(r);
    return 0;
}

static int case8(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    r->min = end_below(r);
    return 0;
}

static int case9(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r) || count_ceil(r) < 0)
        return -1;
    r->max = end_above(r);
    return scalsup_CountCheck(r);
}

static int case10(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r) || count_ceil(r) < 0)
        return -1;
    r->min = end_below(r);
    return scalsup_CountCheck(r);
}

static int case11(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    double range = ComputeAxisRange(r);
    if (range < r->max - r->min)
        return scalsup_SetScaleErrno(SCERR_CANNOT_COVER), -1;
    double d = div_of(r);
    double k = std::trunc(r->min / d);
    if (r->max < (k + r->ndivs) * d)
        r->min = std::fabs(k) < 1e15 ? scalsup_PfloatToDouble(scalsup_MultPfloat(r->div, static_cast<long>(k))) : k * d;
    r->max = end_above(r);
    return 0;
}

static int case12(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (zero_div(r))
        return -1;
    floor_min(r);
    if (count_ceil(r) < 0)
        return -1;
    r->max = end_above(r);
    return scalsup_CountCheck(r);
}

static int case13(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    pick_div(r);
    floor_min(r);
    double x = end_above(r);
    if (r->max > x)
        AdjustMinMaxUsingDivSize(r, x);
    else
        r->max = x;
    return 0;
}

// Both ends free: the usual automatic axis.
static int case14(ScaleRec *r)
{
    scalsup_LinearRangeCheck(r);
    if (!count_requested(r))
        r->ndivs = 5;
    pick_div(r);
    floor_min(r);
    return cover_max(r, AdjustMinMaxUsingDivSize, true);
}

static int ComputeSDiv(ScaleRec *r)
{
    scalsup_SmallDivCheck(r);
    if (!sc_requested(r, SC_SDIVS_A, SC_SDIVS_F))
        r->nsdivs = r->div.mant == 2 ? 4 : 5;
    r->sdiv = scalsup_DividePfloat(r->div, r->nsdivs);
    return 0;
}

static double GetDivSize(ScaleRec *r) { return div_of(r); }

static int GetFirstDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMin(&lin_div_index, r, v); }

static int GetLastDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMax(&lin_div_index, r, v); }

// The last division is max itself: with both ends fixed the division is
// their quotient rounded, and ndivs of it may miss max by the rounding.
static int GetNextDiv(ScaleRec *r, double *v)
{
    if (!scalsup_WalkStep(&lin_div_index, r->ndivs))
        return -1;
    *v = lin_div_index == r->ndivs ? r->max : scalsup_AddPfloat(r->min, scalsup_MultPfloat(r->div, lin_div_index));
    return 0;
}

static int GetFirstSDiv(ScaleRec *r, double *v) { return scalsup_WalkFromMin(&lin_sdiv_index, r, v); }

static int GetNextSDiv(ScaleRec *r, double *v)
{
    if (!scalsup_WalkStep(&lin_sdiv_index, static_cast<long>(r->ndivs) * r->nsdivs))
        return -1;
    const long end = static_cast<long>(r->ndivs) * r->nsdivs;
    *v = lin_sdiv_index == end ? r->max : scalsup_AddPfloat(r->min, scalsup_MultPfloat(r->sdiv, lin_sdiv_index));
    return 0;
}

static const ScaleRoutines linreal_routines = {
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
    scalsup_NoTransform,
    scalsup_NoTransform,
};

void linreal_InstallLinRealRoutines() { scalsup_current = &linreal_routines; }
