// The scale front end: setters, the scaling run with its floating-point
// trap guard, the case choice, the origin rule, the registers and the
// decimal numbers shared by every scale type.

#include "gsscalint.h"
#include "vxcat.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <cfenv>
#include <cfloat>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <csignal>
#include <cstdio>

const ScaleRoutines *scalsup_current = nullptr;

void gsup_diagnostic(const VxMsg<> &m)
{
    // Argument-less: no formatting, so nothing here needs destruction and
    // it is safe inside the scaling run.  The texts are the built-in ones.
    fputs(vx_msg(NL_NO_CATALOGUE, m), stderr);
}

// ---- registers -------------------------------------------------------------

// Written by the trap handler as well.
static volatile sig_atomic_t scale_errno_set = 0, scale_errno = 0;
static volatile sig_atomic_t scale_warning_set = 0, scale_warning = 0;

int scalsup_SetScaleErrno(int code)
{
    if (!scale_errno_set) {
        scale_errno = code;
        scale_errno_set = 1;
    }
    return code;
}

int scalsup_SetScaleWarning(int code)
{
    if (!scale_warning_set) {
        scale_warning = code;
        scale_warning_set = 1;
    }
    return code;
}

void scalsup_ClearScaleErrno()
{
    scale_errno_set = 0;
    scale_warning_set = 0;
}

int scalsup_GetScaleErrno() { return scale_errno_set ? scale_errno : 0; }
int scalsup_GetScaleWarning() { return scale_warning_set ? scale_warning : 0; }

// ---- decimal numbers ---------------------------------------------------------

static const double LONG_MAX_DIV10 = 214748364.0;
static const int64_t MANT_FLOOR = 214748364;

namespace {

// A decimal m x 10^e held wide enough for the sums and quotients of two
// pfloats or of a double's shortest decimal.
struct Wide {
    __int128 m = 0;
    int e = 0;
};

constexpr __int128 WIDE_MOST = static_cast<__int128>(1) << 120;

// The shortest decimal that reads back as v (at most 17 digits): the
// digits a user typed for a limit, not the binary value's expansion.
Wide wide_of(double v)
{
    char text[48];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, v, std::chars_format::scientific);
    *r.ptr = '\0';
    Wide w;
    const char *p = text;
    const bool negative = *p == '-';
    if (negative)
        p++;
    int fraction = 0;
    bool after_point = false;
    for (; *p && *p != 'e'; p++) {
        if (*p == '.') {
            after_point = true;
            continue;
        }
        w.m = w.m * 10 + (*p - '0');
        fraction += after_point;
    }
    w.e = (*p == 'e' ? std::atoi(p + 1) : 0) - fraction;
    if (negative)
        w.m = -w.m;
    return w;
}

__int128 magnitude(__int128 m) { return m < 0 ? -m : m; }

// Brings both to the smaller exponent; false when a mantissa would leave
// the wide range.
bool align(Wide &a, Wide &b)
{
    Wide &big = a.e > b.e ? a : b;
    const int to = std::min(a.e, b.e);
    for (; big.e > to; big.e--) {
        if (magnitude(big.m) > WIDE_MOST / 10)
            return false;
        big.m *= 10;
    }
    return true;
}

// The double nearest to the decimal, as a literal of its digits reads.
double double_of(const Wide &w)
{
    if (w.m == 0)
        return 0;
    char digits[48];
    char *p = digits + sizeof digits;
    *--p = '\0';
    __int128 m = magnitude(w.m);
    do {
        *--p = static_cast<char>('0' + static_cast<int>(m % 10));
        m /= 10;
    } while (m > 0);
    char text[96];
    snprintf(text, sizeof text, "%s%se%d", w.m < 0 ? "-" : "", p, w.e);
    double v = 0;
    const std::from_chars_result r = std::from_chars(text, text + strlen(text), v);
    if (r.ec == std::errc::result_out_of_range)
        return w.e > 0 ? (w.m > 0 ? DBL_MAX : -DBL_MAX) : 0.0;
    return v;
}

// w / n rounded to the nearest (halves away from 0) at 17 significant
// digits, as a pfloat whose trailing zeros are dropped down to the usual
// width of a split value.
pfloat quotient(Wide w, long n)
{
    if (w.m == 0 || n == 0)
        return pfloat{0, 0};
    if (n < 0) {
        n = -n;
        w.m = -w.m;
    }
    const __int128 digits17 = static_cast<__int128>(n) * 10000000000000000LL;
    while (magnitude(w.m) < digits17 && magnitude(w.m) <= WIDE_MOST / 10) {
        w.m *= 10;
        w.e--;
    }
    // Past 18 digits the quotient would not fit a mantissa: fewer digits.
    while (magnitude(w.m) / n >= 100000000000000000LL) {
        w.m /= 10;
        w.e++;
    }
    __int128 q = w.m / n;
    const __int128 rest = magnitude(w.m % n);
    if (2 * rest >= n)
        q += w.m < 0 ? -1 : 1;
    while (q != 0 && q % 10 == 0 && magnitude(q) / 10 >= MANT_FLOOR) {
        q /= 10;
        w.e++;
    }
    if (w.e > INT16_MAX || w.e < INT16_MIN)
        return pfloat{0, 0};
    return pfloat{static_cast<int64_t>(q), static_cast<int16_t>(w.e)};
}

}  // namespace

// Nine or ten significant digits, rounded to the nearest: the digits of a correctly rounded
// decimal, not of repeated products in binary, which would turn 0.22 into
// 0.219999999.
pfloat scalsup_SplitDouble(double value)
{
    pfloat p{0, 0};
    if (std::isnan(value) || value == 0)
        return p;
    if (std::isinf(value))
        value = value > 0 ? DBL_MAX : -DBL_MAX;
    // Below LONG_MAX_DIV10 the mantissa reaches it (nine or ten digits);
    // from it upwards it stays at or below it (eight or nine).
    const bool small = std::fabs(value) < LONG_MAX_DIV10;
    const int most = small ? 9 : 8;
    const int64_t top = small ? 10 * MANT_FLOOR : MANT_FLOOR;
    for (int places : {most, most - 1}) {
        char text[48];
        const std::to_chars_result r =
            std::to_chars(text, text + sizeof text - 1, std::fabs(value), std::chars_format::scientific, places);
        *r.ptr = '\0';
        int64_t m = 0;
        const char *c = text;
        for (; *c && *c != 'e'; c++)
            if (*c != '.')
                m = m * 10 + (*c - '0');
        const int exp = (*c == 'e' ? std::atoi(c + 1) : 0) - places;
        if (places == most && m > top)
            continue;
        p.mant = value < 0 ? -m : m;
        p.exp = static_cast<int16_t>(exp);
        break;
    }
    return p;
}

pfloat scalsup_DecimalQuotient(double max, double min, long n)
{
    Wide a = wide_of(max), b = wide_of(min);
    if (!std::isfinite(max) || !std::isfinite(min) || !align(a, b))
        return scalsup_SplitDouble((max - min) / static_cast<double>(n));
    return quotient(Wide{a.m - b.m, a.e}, n);
}

pfloat scalsup_DividePfloat(pfloat p, long n) { return quotient(Wide{p.mant, p.exp}, n); }

double scalsup_AddPfloat(double base, pfloat offset)
{
    if (offset.mant == 0)
        return base;
    Wide a = wide_of(base), b{offset.mant, offset.exp};
    if (!std::isfinite(base) || offset.exp > 308 || offset.exp < -307 || !align(a, b))
        return base + scalsup_PfloatToDouble(offset);
    return double_of(Wide{a.m + b.m, a.e});
}

double scalsup_DecimalRatio(double max, double min, pfloat div, bool up)
{
    const double binary = (max - min) / scalsup_PfloatToDouble(div);
    Wide a = wide_of(max), b = wide_of(min), d{div.mant, div.exp};
    if (div.mant == 0 || !std::isfinite(max) || !std::isfinite(min) || !(std::fabs(binary) < 1e15) || !align(a, b) ||
        !align(a, d) || !align(b, d))
        return up ? std::ceil(binary) : std::trunc(binary);
    const __int128 span = a.m - b.m;
    __int128 q = span / d.m;
    if (up && span % d.m != 0 && (span < 0) == (d.m < 0))
        q++;
    return static_cast<double>(q);
}

double scalsup_PfloatToDouble(pfloat p)
{
    if (p.mant == 0 || p.exp < -307)
        return 0;
    if (p.exp > 308)
        return p.mant > 0 ? DBL_MAX : -DBL_MAX;
    return double_of(Wide{p.mant, p.exp});
}

pfloat scalsup_MultPfloat(pfloat p, long n)
{
    if (n == 0 || p.mant == 0)
        return pfloat{0, 0};
    bool negative = (p.mant < 0) != (n < 0);
    uint64_t mag = p.mant < 0 ? 0 - static_cast<uint64_t>(p.mant) : static_cast<uint64_t>(p.mant);
    uint64_t nmag = n < 0 ? 0 - static_cast<uint64_t>(n) : static_cast<uint64_t>(n);
    int exp = p.exp;
    uint64_t limit = static_cast<uint64_t>(INT64_MAX) / nmag;
    while (mag > limit) {
        mag /= 10;
        exp++;
    }
    uint64_t prod = mag * nmag;
    while (prod != 0 && prod < static_cast<uint64_t>(LONG_MAX_DIV10)) {
        prod *= 10;
        exp--;
    }
    if (exp > INT16_MAX)
        exp = INT16_MAX;
    if (exp < INT16_MIN)
        exp = INT16_MIN;
    int64_t m = static_cast<int64_t>(prod);
    return pfloat{negative ? -m : m, static_cast<int16_t>(exp)};
}

double scalsup_MyExp10(int power)
{
    if (power > 308)
        return DBL_MAX;
    if (power < -307)
        return 0;
    double v = 1;
    for (int i = power; i > 0; i--)
        v *= 10;
    for (int i = power; i < 0; i++)
        v /= 10;
    return v;
}

// ---- checks shared by the scale types ------------------------------------------

void scalsup_LinearRangeCheck(ScaleRec *r)
{
    if (r->min != r->max)
        return;
    if (r->min == 0) {
        r->min = 0;
        r->max = 1;
    } else {
        r->max = r->min + 1;
    }
}

int scalsup_LogRangeCheck(ScaleRec *r)
{
    if (r->max <= 0)
        return scalsup_SetScaleErrno(SCERR_LOG_MAX), -1;
    if (r->min <= 0)
        return scalsup_SetScaleErrno(SCERR_LOG_MIN), -1;
    if (r->min == r->max) {
        r->min = r->max * 0.5;
        r->max = r->max * 2;
    }
    return 0;
}

void scalsup_SmallDivCheck(ScaleRec *r)
{
    if (sc_requested(r, SC_SDIVS_A, SC_SDIVS_F) && (r->nsdivs == 0 || r->nsdivs > 100)) {
        scalsup_SetScaleWarning(SCWARN_SDIVS_IGNORED);
        r->flags &= static_cast<uint16_t>(~(SC_SDIVS_A | SC_SDIVS_F));
    }
}

int scalsup_CountCheck(const ScaleRec *r)
{
    if (r->ndivs > 1000)
        return scalsup_SetScaleErrno(SCERR_TOO_MANY), -1;
    return 0;
}

int scalsup_CountFromDouble(double q, int32_t *count)
{
    // Far beyond the 1000 divisions any axis draws; the count checks that
    // follow report such counts as error 17.
    if (!(q >= -1e6 && q <= 1e6))
        return scalsup_SetScaleErrno(SCERR_TOO_MANY), -1;
    *count = static_cast<int32_t>(q);
    return 0;
}

// ---- routine sets ------------------------------------------------------------------

int InstallScaleRoutines(ScaleRec *rec)
{
    switch (rec->type) {
    case SCALE_LINEAR: linreal_InstallLinRealRoutines(); return 0;
    case SCALE_LOG: logreal_InstallLogRealRoutines(); return 0;
    case SCALE_TIMEDATE: linreal_InstallLinTdRoutines(); return 0;
    case SCALE_DISCRETE: discrt_InstallDiscreetRoutines(); return 0;
    case SCALE_NORMAL: normal_InstallNormalRoutines(); return 0;
    case SCALE_WEIBULL: normal_InstallWeibullRoutines(); return 0;
    default: scalsup_SetScaleErrno(SCERR_BAD_TYPE); return -1;
    }
}

// ---- setters -------------------------------------------------------------------

void scale_ClearScaleStuff(ScaleRec *rec)
{
    rec->flags = 0;
    rec->orgrule = 0;
}

int scale_SetScaleType(ScaleRec *rec, int type)
{
    rec->type = type;
    return 0;
}

// Mode 1 or 2 sets that mode's bit and clears the other; 0 clears both.
static bool set_mode(ScaleRec *rec, int mode, uint16_t a, uint16_t f)
{
    switch (mode) {
    case 0: rec->flags &= static_cast<uint16_t>(~(a | f)); return false;
    case 1: rec->flags = static_cast<uint16_t>((rec->flags & ~f) | a); return true;
    case 2: rec->flags = static_cast<uint16_t>((rec->flags & ~a) | f); return true;
    default: return false;
    }
}

void scale_SetScaleMax(ScaleRec *rec, double value, int mode)
{
    if (set_mode(rec, mode, SC_MAX_A, SC_MAX_F))
        rec->max = value;
}

void scale_SetScaleMin(ScaleRec *rec, double value, int mode)
{
    if (set_mode(rec, mode, SC_MIN_A, SC_MIN_F))
        rec->min = value;
}

void scale_SetScaleNdivs(ScaleRec *rec, int count, int mode)
{
    if (set_mode(rec, mode, SC_NDIVS_A, SC_NDIVS_F))
        rec->ndivs = count;
}

void scale_SetScaleDiv(ScaleRec *rec, double size, int mode)
{
    if (set_mode(rec, mode, SC_DIV_A, SC_DIV_F))
        rec->div = scalsup_SplitDouble(size);
}

void scale_SetScaleNumSmallDivs(ScaleRec *rec, int count, int mode)
{
    if (set_mode(rec, mode, SC_SDIVS_A, SC_SDIVS_F))
        rec->nsdivs = count;
}

void scale_SetScaleOrg(ScaleRec *rec, double value, int mode, int rule)
{
    if (mode == 1 || mode == 2) {
        set_mode(rec, mode, SC_ORG_A, SC_ORG_F);
        rec->origin = value;
        rec->orgrule = 0;
    } else if (mode == 0) {
        set_mode(rec, 0, SC_ORG_A, SC_ORG_F);
        rec->orgrule = static_cast<uint8_t>(rule);
    }
}

// ---- the scaling run ------------------------------------------------------------------

// Case number by key (flags & 0xdbdb).
static const struct {
    uint16_t key;
    uint8_t ncase;
} case_keys[] = {
    {0x1b00, 1},  {0x1300, 2},  {0x1308, 2},  {0x0310, 3},  {0x0300, 4},  {0x0308, 4},  {0x0318, 4},
    {0x0b00, 4},  {0x0b10, 4},  {0x0201, 5},  {0x0209, 5},  {0x0219, 5},  {0x0a01, 5},  {0x0a11, 5},
    {0x0102, 6},  {0x010a, 6},  {0x011a, 6},  {0x0902, 6},  {0x0912, 6},  {0x1a01, 7},  {0x1902, 8},
    {0x1201, 9},  {0x1209, 9},  {0x0211, 9},  {0x1102, 10}, {0x110a, 10}, {0x0112, 10}, {0x1803, 11},
    {0x1003, 12}, {0x100b, 12}, {0x0803, 13}, {0x0813, 13}, {0x0003, 14}, {0x000b, 14}, {0x0013, 14},
    {0x001b, 14},
};

static int select_case(uint16_t flags)
{
    uint16_t key = flags & 0xdbdb;
    // An end that was not requested at all is taken as a hint, like a data
    // value: the scaler may move it.
    if (!(key & (SC_MAX_A | SC_MAX_F)))
        key |= SC_MAX_A;
    if (!(key & (SC_MIN_A | SC_MIN_F)))
        key |= SC_MIN_A;
    for (auto &k : case_keys)
        if (k.key == key)
            return k.ncase;
    return 0;
}

static void swap_modes(ScaleRec *r)
{
    double t = r->min;
    r->min = r->max;
    r->max = t;
    uint16_t maxbits = r->flags & (SC_MAX_A | SC_MAX_F);
    uint16_t minbits = r->flags & (SC_MIN_A | SC_MIN_F);
    r->flags = static_cast<uint16_t>((r->flags & ~(SC_MAX_A | SC_MAX_F | SC_MIN_A | SC_MIN_F)) | (maxbits << 1) |
                                     (minbits >> 1));
}

// Min, max, division and count, worked out on a copy.
static int compute_divisions(ScaleRec *rec)
{
    ScaleRec c = *rec;
    // Comparing with a NaN would trap; limits that are not finite cannot
    // be scaled, except on probability paper, which ignores them.
    if (!std::isfinite(c.min) || !std::isfinite(c.max)) {
        if (c.type != SCALE_NORMAL && c.type != SCALE_WEIBULL)
            return scalsup_SetScaleErrno(SCERR_FPE), -1;
        c.min = 0;
        c.max = 0;
    }

    if (c.min > c.max) {
        swap_modes(&c);
        scalsup_SetScaleWarning(SCWARN_SWAPPED);
    }
    if (sc_requested(&c, SC_ORG_A, SC_ORG_F)) {
        if (sc_requested(&c, SC_MIN_A, SC_MIN_F) && c.origin < c.min) {
            c.min = c.origin;
            if (c.flags & SC_MIN_F) {
                c.flags = static_cast<uint16_t>((c.flags & ~SC_MIN_F) | SC_MIN_A);
                scalsup_SetScaleWarning(SCWARN_MIN_TO_ORIGIN);
            }
        }
        if (sc_requested(&c, SC_MAX_A, SC_MAX_F) && c.origin > c.max) {
            c.max = c.origin;
            if (c.flags & SC_MAX_F) {
                c.flags = static_cast<uint16_t>((c.flags & ~SC_MAX_F) | SC_MAX_A);
                scalsup_SetScaleWarning(SCWARN_MAX_TO_ORIGIN);
            }
        }
    }
    if (sc_requested(&c, SC_NDIVS_A, SC_NDIVS_F)) {
        if (c.ndivs < 0)
            c.ndivs = c.ndivs == INT32_MIN ? INT32_MAX : -c.ndivs;
        if (c.ndivs == 0) {
            scalsup_SetScaleWarning(SCWARN_COUNT_ZERO);
            c.flags &= static_cast<uint16_t>(~(SC_NDIVS_A | SC_NDIVS_F));
        } else if (c.ndivs > 1000) {
            scalsup_SetScaleWarning(SCWARN_COUNT_TOO_BIG);
            c.flags &= static_cast<uint16_t>(~(SC_NDIVS_A | SC_NDIVS_F));
        }
    }
    // A negative division size is taken by its size, as a negative count
    // is; the walks only step upwards.
    if (sc_requested(&c, SC_DIV_A, SC_DIV_F) && c.div.mant < 0)
        c.div.mant = -c.div.mant;
    int n = select_case(c.flags);
    if (n == 0 || scalsup_current->HandleCase[n - 1](&c) != 0)
        return -1;
    *rec = c;
    return 0;
}

// The walks of the time/date scale hand the last division over with -1.
static int next_div_in_walk(ScaleRec *rec, double *v)
{
    int rc = scalsup_current->GetNextDiv(rec, v);
    if (rc != 0 && rec->type == SCALE_TIMEDATE)
        return 1;
    return rc == 0 ? 0 : -1;
}

static int pick_origin(ScaleRec *rec)
{
    if (rec->flags & SC_ORG_F)
        return scalsup_SetScaleErrno(SCERR_EXACT_ORIGIN), -1;
    if (rec->flags & SC_ORG_A) {
        double prev, cur;
        scalsup_current->GetFirstDiv(rec, &cur);
        prev = cur;
        bool first = true;
        for (int guard = 0; cur < rec->origin && guard <= 100000; guard++) {
            double next;
            int rc = next_div_in_walk(rec, &next);
            if (rc < 0)
                break;
            prev = cur;
            cur = next;
            first = false;
            if (rc > 0)
                break;
        }
        if (cur < rec->origin || first)
            rec->origin = cur;
        else
            rec->origin = (rec->origin - prev < cur - rec->origin) ? prev : cur;
        return 0;
    }
    double first, last;
    scalsup_current->GetFirstDiv(rec, &first);
    scalsup_current->GetLastDiv(rec, &last);
    if (rec->orgrule != 5 && first <= 0 && last >= 0) {
        rec->origin = 0;
        return 0;
    }
    switch (rec->orgrule) {
    case 1:
    case 5: rec->origin = first; break;
    case 2: rec->origin = last; break;
    case 3: rec->origin = rec->min; break;
    case 4: rec->origin = rec->max; break;
    default: break;
    }
    return 0;
}

// The run proper.  Only plain data lives here: a trap leaves it by a jump.
static int scale_run(ScaleRec *rec)
{
    if (InstallScaleRoutines(rec) < 0)
        return -1;
    if (compute_divisions(rec) < 0)
        return -1;
    if (scalsup_current->ComputeSDiv(rec) < 0)
        return -1;
    return pick_origin(rec);
}

static sigjmp_buf scale_jump;
static volatile sig_atomic_t scale_guard_armed = 0;

static void scale_fpe_handler(int sig)
{
    if (!scale_guard_armed) {
        // Not ours any more: the default action ends the process.
        signal(sig, SIG_DFL);
        raise(sig);
        return;
    }
    scale_guard_armed = 0;
    scalsup_SetScaleErrno(SCERR_FPE);
    siglongjmp(scale_jump, 1);
}

// Division by zero, invalid operations and overflow trap inside the run;
// the jump lands here, in a frame that holds nothing to destroy.
static int guarded_run(ScaleRec *rec)
{
    if (sigsetjmp(scale_jump, 1) != 0)
        return -1;
    feclearexcept(FE_ALL_EXCEPT);
    scale_guard_armed = 1;
    feenableexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW);
    int rc = scale_run(rec);
    fedisableexcept(FE_ALL_EXCEPT);
    scale_guard_armed = 0;
    return rc;
}

int scale_ScaleAxis(ScaleRec *rec, int *code)
{
    scalsup_ClearScaleErrno();

    struct sigaction sa {}, old {};
    sa.sa_handler = scale_fpe_handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGFPE, &sa, &old);
    int traps = fegetexcept();
    fexcept_t raised;
    fegetexceptflag(&raised, FE_ALL_EXCEPT);
    fedisableexcept(FE_ALL_EXCEPT);

    int rc = guarded_run(rec);

    scale_guard_armed = 0;
    fedisableexcept(FE_ALL_EXCEPT);
    feclearexcept(FE_ALL_EXCEPT);
    fesetexceptflag(&raised, FE_ALL_EXCEPT);
    if (traps > 0)
        feenableexcept(traps);
    sigaction(SIGFPE, &old, nullptr);

    int result;
    if (rc == 0) {
        *code = scalsup_GetScaleWarning();
        result = *code ? 1 : 0;
    } else {
        *code = scalsup_GetScaleErrno();
        result = *code ? 2 : 0;
    }
    return result;
}

// ---- queries -----------------------------------------------------------------------

int scale_GetNumDivs(ScaleRec *rec) { return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetNumDivs(rec); }

int scale_GetNumSDivs(ScaleRec *rec)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetNumSDivs(rec);
}

double scale_GetDivSize(ScaleRec *rec) { return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetDivSize(rec); }

int scale_GetFirstDiv(ScaleRec *rec, double *v)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetFirstDiv(rec, v);
}

int scale_GetLastDiv(ScaleRec *rec, double *v)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetLastDiv(rec, v);
}

int scale_GetNextDiv(ScaleRec *rec, double *v)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetNextDiv(rec, v);
}

int scale_GetFirstSDiv(ScaleRec *rec, double *v)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetFirstSDiv(rec, v);
}

int scale_GetNextSDiv(ScaleRec *rec, double *v)
{
    return InstallScaleRoutines(rec) < 0 ? -1 : scalsup_current->GetNextSDiv(rec, v);
}

int scale_GetOrg(ScaleRec *rec, double *v)
{
    *v = rec->origin;
    return 0;
}

ScaleProc scale_GGetForwardScaleProc(ScaleRec *rec)
{
    return InstallScaleRoutines(rec) < 0 ? nullptr : scalsup_current->GetForwardScale();
}

ScaleProc scale_GGetReverseScaleProc(ScaleRec *rec)
{
    return InstallScaleRoutines(rec) < 0 ? nullptr : scalsup_current->GetReverseScale();
}

int scale_GetTDUnits(ScaleRec *rec) { return rec->reqtdunits == TD_AUTO_DATETIME ? static_cast<int>(TD_AUTO_DATETIME) : rec->tdunits; }
