// Coordinate transforms: composition, the y flip, point vectors between
// the coordinate systems of a canvas, lengths and user transforms.

#include "pelx.h"
#include "vxutil.h"

#include <cmath>
#include <cstring>

namespace {

// Zero origin and offset around an identity matrix, so gcoords_GApplyPart leaves every point as it
// is; it seeds new transforms and stands in for the inverse of a singular forward part.
const GXformPart IDENTITY = {{0, 0, 0}, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {0, 0, 0}};

// Inverse of a 3-by-3 matrix; false when it is singular.
bool invert3(const double *m, double *r)
{
    // Cofactors of the first row; the determinant is expanded along that row from them.
    double c00 = m[4] * m[8] - m[5] * m[7];
    double c01 = m[5] * m[6] - m[3] * m[8];
    double c02 = m[3] * m[7] - m[4] * m[6];
    double det = m[0] * c00 + m[1] * c01 + m[2] * c02;
    // Only an exact zero counts as singular.
    if (det == 0.0)
        return false;
    // The adjugate divided by the determinant, in the same row-major order as m.
    double t[9] = {c00 / det, (m[2] * m[7] - m[1] * m[8]) / det, (m[1] * m[5] - m[2] * m[4]) / det,
                   c01 / det, (m[0] * m[8] - m[2] * m[6]) / det, (m[2] * m[3] - m[0] * m[5]) / det,
                   c02 / det, (m[1] * m[6] - m[0] * m[7]) / det, (m[0] * m[4] - m[1] * m[3]) / det};
    // Built in t before copying, so r may be the same array as m.
    memcpy(r, t, sizeof t);
    return true;
}

}  // namespace

// Sets a transform's inverse part from its forward part (identity when the
// forward part is singular).
void gcoords_GInvertForward(GXform *t)
{
    // A part maps p to m (p - origin) + offset, so its inverse is m^-1 q + (origin - m^-1 offset)
    // with no origin of its own. For example, m = 2I, zero origin and offset (4, 0, 0) give an
    // inverse with m = 0.5I and offset (-2, 0, 0), which takes (6, 0, 0) back to (1, 0, 0).
    double inv[9];
    // A singular forward part gets the identity as its inverse; no error is registered.
    if (!invert3(t->forward.m, inv)) {
        t->inverse = IDENTITY;
        return;
    }
    memcpy(t->inverse.m, inv, sizeof inv);
    double o[3];
    gmatrix_GMultiply3DMatWithVec(o, inv, t->forward.offset);
    for (int i = 0; i < 3; i++) {
        t->inverse.offset[i] = t->forward.origin[i] - o[i];
        t->inverse.origin[i] = 0;
    }
}

void gcoords_GApplyPart(const GXformPart *part, const double in[3], double out[3])
{
    // The origin is taken away before the matrix product and the offset added after it.
    const double p[3] = {in[0] - part->origin[0], in[1] - part->origin[1], in[2] - part->origin[2]};
    double r[3];
    gmatrix_GMultiply3DMatWithVec(r, part->m, p);
    for (int i = 0; i < 3; i++)
        out[i] = r[i] + part->offset[i];
}

void gcoords_GInitialiseTransform(GXform *transform)
{
    transform->forward = IDENTITY;
    transform->inverse = IDENTITY;
}

GXform *gcoords_GCreateTransform()
{
    // Allocated uninitialised, then set to identity in both parts.
    GXform *t = static_cast<GXform *>(vx_malloc(sizeof(GXform), 0));
    if (!t) {
        // A failed allocation registers an error and yields null.
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    gcoords_GInitialiseTransform(t);
    return t;
}

// Plain struct assignment copies both the forward and the inverse part.
void gcoords_GCopyTransform(GXform *destination, const GXform *source) { *destination = *source; }

void gcoords_GDestroyTransform(GXform *transform) { vx_free(transform); }

namespace {

// `a` then `b`: b.m (a.m (p - a.origin) + a.offset - b.origin) + b.offset,
// which keeps a's origin, so that the points are taken from it before any
// product.
GXformPart then(const GXformPart &a, const GXformPart &b)
{
    // Expanding gives b.m a.m (p - a.origin) + b.m (a.offset - b.origin) + b.offset, hence the
    // matrix product b.m a.m and this offset.
    GXformPart r;
    gmatrix_GMultiply3DMatrices(r.m, b.m, a.m);
    double d[3];
    for (int i = 0; i < 3; i++)
        d[i] = a.offset[i] - b.origin[i];
    gmatrix_GMultiply3DMatWithVec(r.offset, b.m, d);
    gmatrix_GAdd3DVectors(r.offset, r.offset, b.offset);
    memcpy(r.origin, a.origin, sizeof r.origin);
    return r;
}

}  // namespace

void gcoords_GCombineTransforms(GXform *result, const GXform *first, const GXform *second)
{
    // The inverse of first-then-second is second's inverse then first's. Both parts are built in r
    // before the store, so result may be first or second, as gcoords_GCreateUserTransform uses it.
    const GXform r{then(first->forward, second->forward), then(second->inverse, first->inverse)};
    *result = r;
}

void gcoords_GHackXformToInvertYdim(GXform *t, double height)
{
    // The forward y becomes height minus the old y: the offset's y is reflected and row 1's x and
    // y coefficients negated, while m[5] is left as it is. For an identity forward part and height
    // 100, y maps to 100 - y.
    t->forward.offset[1] = height - t->forward.offset[1];
    t->forward.m[3] = -t->forward.m[3];
    t->forward.m[4] = -t->forward.m[4];
    double inv[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Only the 2-by-2 x-y block is inverted. A nonzero return registers an error, and the inverse
    // part is then left as it was while the forward part is already flipped.
    if (gmatrix_GInvert2DMatrix(inv, t->forward.m) != 0) {
        gerror_GRegisterError(2, 2, 0, nullptr);
        return;
    }
    // The inverse's x-y entries are replaced at the same indices as the forward's; its z row and
    // column stay.
    t->inverse.m[0] = inv[0];
    t->inverse.m[1] = inv[1];
    t->inverse.m[3] = inv[3];
    t->inverse.m[4] = inv[4];
    double o[2];
    gmatrix_GMultiply2DMatWithVec(o, inv, t->forward.offset);
    // As in gcoords_GInvertForward, this is origin minus inverse times offset, in x and y.
    // Continuing the identity example, the inverse y coefficient is -1 and its offset 100, so 100
    // - y goes back to y.
    t->inverse.offset[0] = t->forward.origin[0] - o[0];
    t->inverse.offset[1] = t->forward.origin[1] - o[1];
}

void gcoords_GScaleTransformIsotropic(GXform *transform, double factor)
{
    // Only the forward matrix is scaled; its offset is not, so the offset is added after scaling.
    gmatrix_GScaleMatrix(transform->forward.m, factor);
    // A zero factor collapses the forward part; the inverse is left untouched rather than divided
    // by zero.
    if (factor == 0.0)
        return;
    // The inverse undoes the scale: with factor 2 and zero offsets, 3 goes to 6 and 6 back to 3.
    gmatrix_GScaleMatrix(transform->inverse.m, 1.0 / factor);
    for (double &o : transform->inverse.offset)
        o /= factor;
}

// ---- typed converters ----------------------------------------------------

namespace {

template <class Out>
inline Out store(double v);
template <>
inline short store<short>(double v)
{
    // Saturated, then truncated toward zero; a value that is not a number
    // has no place: 0, as it always came out.  Written without branches
    // (the comparisons leave a NaN as it is), so that the loops over
    // separate arrays below run a few points at once.
    double c = v >= 32767.0 ? 32767.0 : v;
    c = c <= -32768.0 ? -32768.0 : c;
    // c == c is false only for NaN. For example, 40000.7 gives 32767 and -3.9 gives -3.
    return c == c ? static_cast<short>(static_cast<int>(c)) : static_cast<short>(0);
}
template <>
inline double store<double>(double v)
{
    // Double output takes the value as computed, without rounding or limits.
    return v;
}

// Points at a fixed stride (1: separate arrays; 2 or 3: interleaved), so
// that the compiler sees plain strided loops.  With `Shift` the points are
// taken from the part's origin first (`at`); most parts have none, and
// their loop is the plain one.
template <class In, class Out, int Step, bool Shift>
void convert2(Out *__restrict o, const In *__restrict xs, const In *__restrict ys, long n, const double *m,
              const double *at, double tx, double ty)
{
    // Coefficients and origin are read once into locals. Only the x-y block of m is used; the rest
    // is folded into tx and ty by the caller. Element i of an input lies at index i * Step, and
    // the output is always x-y pairs, two values a point.
    const double m0 = m[0], m1 = m[1], m3 = m[3], m4 = m[4], ax = at[0], ay = at[1];
    for (long i = 0; i < n; i++) {
        double x = static_cast<double>(xs[i * Step]), y = static_cast<double>(ys[i * Step]);
        if constexpr (Shift) {
            x -= ax;
            y -= ay;
        }
        o[2 * i] = store<Out>(m0 * x + m1 * y + tx);
        o[2 * i + 1] = store<Out>(m3 * x + m4 * y + ty);
    }
}

template <class In, class Out, int Step>
void convert2(Out *o, const In *xs, const In *ys, long n, const double *m, const double *at, double tx, double ty)
{
    // Only the origin's x and y decide; a zero origin takes the loop without the subtraction.
    if (at[0] != 0 || at[1] != 0)
        convert2<In, Out, Step, true>(o, xs, ys, n, m, at, tx, ty);
    else
        convert2<In, Out, Step, false>(o, xs, ys, n, m, at, tx, ty);
}

template <class In, class Out, int Step, int OD>
void convert3(Out *__restrict o, const In *__restrict xs, const In *__restrict ys, const In *__restrict zs, long n,
              const double *m, const double *at, const double *t)
{
    // The third matrix row is read only when three output coordinates are wanted; with OD 2 the z
    // result is not computed and each output point is x, y.
    const double m0 = m[0], m1 = m[1], m2 = m[2], m3 = m[3], m4 = m[4], m5 = m[5];
    for (long i = 0; i < n; i++) {
        const double x = static_cast<double>(xs[i * Step]) - at[0], y = static_cast<double>(ys[i * Step]) - at[1],
                     z = static_cast<double>(zs[i * Step]) - at[2];
        o[OD * i] = store<Out>(m0 * x + m1 * y + m2 * z + t[0]);
        o[OD * i + 1] = store<Out>(m3 * x + m4 * y + m5 * z + t[1]);
        if constexpr (OD == 3)
            o[OD * i + 2] = store<Out>(m[6] * x + m[7] * y + m[8] * z + t[2]);
    }
}

template <class In, class Out, int Step>
void convert3(Out *o, const In *xs, const In *ys, const In *zs, long n, const double *m, const double *at,
              const double *t, int od)
{
    // Any od other than 3 is taken as 2.
    if (od == 3)
        convert3<In, Out, Step, 3>(o, xs, ys, zs, n, m, at, t);
    else
        convert3<In, Out, Step, 2>(o, xs, ys, zs, n, m, at, t);
}

template <class In, class Out>
int convert(GVector *output, const GVector *input, const GXformPart *p, int dimensions)
{
    // The output is one interleaved buffer in data[0]; the input's data[1] and data[2] are read
    // only when its coordinates are in separate arrays.
    const double *m = p->m;
    const long n = input->count;
    Out *o = static_cast<Out *>(output->data[0]);
    const In *xs = static_cast<const In *>(input->data[0]);
    if (input->dims == 2) {
        // A plane point's z is 0: its term is a constant.
        const double tx = gcoords_GPlaneOffset(*p, 0), ty = gcoords_GPlaneOffset(*p, 1);
        if (input->separate)
            convert2<In, Out, 1>(o, xs, static_cast<const In *>(input->data[1]), n, m, p->origin, tx, ty);
        else
            convert2<In, Out, 2>(o, xs, xs + 1, n, m, p->origin, tx, ty);
        return 0;
    }
    // Only 2 and 3 dimensions are handled; gcoords_GTransformVector rejects others before calling.
    if (input->dims != 3)
        return -1;
    // A 2-D input always gives two output coordinates, whatever dimensions asks for.
    const int od = dimensions == 3 ? 3 : 2;
    if (input->separate)
        convert3<In, Out, 1>(o, xs, static_cast<const In *>(input->data[1]), static_cast<const In *>(input->data[2]),
                             n, m, p->origin, p->offset, od);
    else
        convert3<In, Out, 3>(o, xs, xs + 1, xs + 2, n, m, p->origin, p->offset, od);
    return 0;
}

}  // namespace

using GConverter = int (*)(GVector *, const GVector *, const GXformPart *, int);

// Each pairs one input element type with one output type, with the signature the table below
// stores.
int GTransformDoubleShort(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<double, short>(o, i, p, d); }
int GTransformFloatShort(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<float, short>(o, i, p, d); }
int GTransformLongShort(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<int64_t, short>(o, i, p, d); }
int GTransformShortShort(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<int16_t, short>(o, i, p, d); }
int GTransformDoubleDouble(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<double, double>(o, i, p, d); }
int GTransformFloatDouble(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<float, double>(o, i, p, d); }
int GTransformLongDouble(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<int64_t, double>(o, i, p, d); }
int GTransformShortDouble(GVector *o, const GVector *i, const GXformPart *p, int d) { return convert<int16_t, double>(o, i, p, d); }

namespace {
// By input element type (0 double, 1 float, 2 64-bit, 3 16-bit), then
// output: [type][0] 16-bit, [type][1] double.
const GConverter converters[4][2] = {{GTransformDoubleShort, GTransformDoubleDouble},
                                     {GTransformFloatShort, GTransformFloatDouble},
                                     {GTransformLongShort, GTransformLongDouble},
                                     {GTransformShortShort, GTransformShortDouble}};
}  // namespace

void *gcoords_GGetXformMemory(GVector *vector, int element_type)
{
    // The byte count is count times dims times the element size, so 10 points of 3 doubles take
    // 240. A size of 0 or less allocates nothing and registers the same error as a failed
    // allocation.
    long size = gbits_GSimpleSize(element_type);
    void *p = size > 0 ? vx_malloc(vector->count * vector->dims * size, 0) : nullptr;
    if (!p)
        gerror_GRegisterError(4, 3, 0, nullptr);
    return p;
}

int gcoords_GTransformVector(GVector *output, const GVector *input, const GXform *transform, int part,
                             int output_type, int dimensions)
{
    // Checked before output is touched, so a rejected call leaves it as it was. The input type
    // indexes the converter table, hence its limit of 3.
    if ((output_type != GV_SHORT && output_type != GV_DOUBLE) || input->type > 3 ||
        (input->dims != 2 && input->dims != 3))
        return -1;
    // Three output coordinates come only when the input has three and three are asked for; a 3-D
    // input with dimensions 2 is projected to x, y.
    int od = input->dims == 3 && dimensions == 3 ? 3 : 2;
    *output = GVector{static_cast<unsigned char>(output_type), 0, static_cast<unsigned char>(od), input->count,
                      {nullptr, nullptr, nullptr}};
    // An empty input yields an output with the count and no data, and success.
    if (input->count <= 0)
        return 0;
    output->data[0] = gcoords_GGetXformMemory(output, output_type);
    if (!output->data[0])
        return -1;
    // Part 0 selects the forward part; any other value selects the inverse.
    const GXformPart *p = part == 0 ? &transform->forward : &transform->inverse;
    int r = converters[input->type][output_type == GV_SHORT ? 0 : 1](output, input, p, dimensions);
    // A failed conversion frees the output's data, so the caller has nothing to free.
    if (r != 0)
        gvector_GFreeVectorData(output);
    return r;
}

namespace {

const GXform *system_transform(GCanvasRecord *c, int system, const GXform *identity)
{
    switch (system) {
    // Device coordinates are the systems' common reference: no transform, only the caller's
    // identity.
    case GCS_DC: return identity;
    case GCS_VDC: return &c->xf[GX_VDC];
    case GCS_CC: return &c->xf[GX_CC];
    case GCS_PS: return &c->xf[GX_PS];
    case GCS_WC: return &c->xf[GX_WC];
    case GCS_FIFTH: return &c->xf[GX_FIFTH];
    // The canvas's current transform, as a pointer; any other system number gives null.
    case GCS_CURRENT: return c->current;
    default: return nullptr;
    }
}

}  // namespace

int GTransformPoints(GCanvasRecord *canvas, int from, int to, const GVector *input, GVector *output)
{
    // The identity lives on this frame only; the composite below copies what it needs before
    // return.
    GXform identity;
    gcoords_GInitialiseTransform(&identity);
    const GXform *f = system_transform(canvas, from, &identity);
    const GXform *t = system_transform(canvas, to, &identity);
    *output = GVector{};
    if (!f || !t)
        return -1;
    // From the source system to device coordinates, then back out to the
    // target system.
    GXform to_inverse{t->inverse, t->forward};
    GXform composite;
    gcoords_GCombineTransforms(&composite, f, &to_inverse);
    // Device targets get 16-bit output and all others doubles, keeping the input's dimensions.
    return gcoords_GTransformVector(output, input, &composite, 0, to == GCS_DC ? GV_SHORT : GV_DOUBLE, input->dims);
}

// ---- lengths -------------------------------------------------------------

double GTransformLength(GCanvasRecord *canvas, int unit, int axis, double length)
{
    // The third axis is accepted only for unit 6, which measures through the VDC-to-WC point
    // transform.
    if (axis < 0 || axis > 2 || (axis == 2 && unit != 6))
        return -1;
    const GDeviceModes &dm = canvas->device->modes;
    const GCanvasModes &cm = canvas->modes;
    // For axis 2 the device and canvas extents of x are used; only the world range is taken per
    // axis.
    int a = axis == 2 ? 0 : axis;
    double dc = static_cast<double>(a == 0 ? dm.dcxdim : dm.dcydim);
    double vdc = a == 0 ? dm.vdcxdim : dm.vdcydim;
    double cc = cm.ccextent[a];
    double size = cm.size[a];
    double plot = cm.pssize[a];
    long bx, by;
    gdev_GGetBaseDevLimits(&bx, &by);
    double base = static_cast<double>(a == 0 ? bx : by);
    // world holds three minima, then three maxima.
    double mn = cm.world[axis], mx = cm.world[axis + 3];
    // A zero divisor has no sensible answer: -1 as for an unknown unit.
    auto div = [](double n, double d) { return d == 0.0 ? NAN : n / d; };
    double r;
    switch (unit) {
    // For example, with a device dimension of 1000 and a vdc dimension of 3999, a length of 10
    // becomes 10 * 4000 / 1000 = 40; unit 1 is the reverse.
    case 0: r = div(length * (vdc + 1), dc); break;
    case 1: r = div(length * dc, vdc + 1); break;
    case 2: r = div(length * (cc + 1), size); break;
    case 3: r = div(length * size, cc + 1); break;
    case 4: r = div(div(length * size, cc + 1) * dc, vdc + 1); break;
    case 5: r = div(length * (vdc + 1), base); break;
    case 6: {
        // Two 3-D points are built, the origin and one lying the scaled length along the axis.
        // Their transformed difference along that axis is the result, so any offset of the
        // transform cancels.
        double p[6] = {0, 0, 0, 0, 0, 0};
        p[3 + axis] = div(length * vdc, base - 1);
        // A base dimension of 1 leaves the division undefined.
        if (std::isnan(p[3 + axis]))
            return -1;
        GVector in{GV_DOUBLE, 0, 3, 2, {p, nullptr, nullptr}}, out;
        if (GTransformPoints(canvas, GCS_VDC, GCS_WC, &in, &out) != 0)
            return -1;
        double *o = static_cast<double *>(out.data[0]);
        r = o[3 + axis] - o[axis];
        gvector_GFreeVectorData(&out);
        break;
    }
    case 7:
        // Redirects by the canvas's coordinate system to unit 1, 4 or 8. Each of those computes
        // directly, so this goes one level deep.
        switch (cm.coords) {
        case GCS_VDC: return GTransformLength(canvas, 1, axis, length);
        case GCS_CC: return GTransformLength(canvas, 4, axis, length);
        case GCS_PS: return GTransformLength(canvas, 8, axis, length);
        default: return -1;
        }
    case 8: r = div(div(div(length * plot, cc + 1) * size, cc + 1) * dc, vdc + 1); break;
    // Units 9 and 10 divide by the canvas extent itself, not extent plus one as the others do, and
    // scale by the world range.
    case 9: r = div(length * cc, mx - mn); break;
    case 10: r = div(length * (mx - mn), cc); break;
    case 11: r = div(length * base, vdc + 1); break;
    default: return -1;
    }
    return std::isnan(r) ? -1 : r;
}

int GTransformBaseToVdcPoints(const GVector *input, GVector *output, int keep, const GDeviceModes *modes)
{
    // Goes through the base transform's inverse part, to doubles of the input's dimensions; keep
    // skips the aspect correction below.
    if (gcoords_GTransformVector(output, input, gdev_GGetBaseTransform(), 1, GV_DOUBLE, input->dims) != 0)
        return -1;
    if (keep || output->count < 1)
        return 0;
    long bx, by;
    gdev_GGetBaseDevLimits(&bx, &by);
    // e is the base limits' x-to-y ratio and g the device's y-to-x ratio, each from limits minus
    // one.
    double bd = static_cast<double>(by - 1), dd = static_cast<double>(modes->dcxdim - 1);
    if (bd == 0.0 || dd == 0.0)
        return 0;  // no aspect to correct for
    double e = static_cast<double>(bx - 1) / bd;
    double g = static_cast<double>(modes->dcydim - 1) / dd;
    // Only the first point's x and y are corrected. For example, e = 1 and g = 0.75 fall in the
    // first case, and a y of 100 becomes 75.
    double *p = static_cast<double *>(output->data[0]);
    if (e <= 1 && g <= 1) {
        p[1] = p[1] * g / e;
    } else if (e <= 1) {
        p[0] = p[0] / g;
        p[1] = p[1] / e;
    } else if (g <= 1) {
        p[0] = p[0] * e;
        p[1] = p[1] * g;
    } else {
        p[0] = p[0] * e / g;
    }
    return 0;
}

// ---- user transforms -----------------------------------------------------

GXform *gcoords_GCreateUserTransform(GCanvasRecord *canvas, const double *origin, const double *position,
                                     const long *angles, const double *scales, const double *flips, int mode)
{
    // The result is allocated first; a failed allocation returns null before any work.
    GXform *result = gcoords_GCreateTransform();
    if (!result)
        return nullptr;
    GXform F, T, R;
    gcoords_GInitialiseTransform(&F);
    gcoords_GInitialiseTransform(&T);
    gcoords_GInitialiseTransform(&R);
    // A null flips array, or a zero entry, leaves that axis unflipped; a flipped axis maps v to
    // flips[i] - v.
    if (flips)
        for (int i = 0; i < 3; i++)
            if (flips[i] != 0) {
                F.forward.m[4 * i] = -1;
                F.forward.offset[i] = flips[i];
            }
    // Each piece gets its inverse from its forward part now, since gcoords_GCombineTransforms
    // composes both parts.
    gcoords_GInvertForward(&F);
    if (origin)
        for (int i = 0; i < 3; i++)
            T.forward.offset[i] = origin[i];
    gcoords_GInvertForward(&T);
    // Angles are in 64ths of a degree, so 5760 is 90 degrees. A null angles array means no
    // rotation, and a null scales array means unit scale.
    double a = angles ? angles[0] / 64.0 * M_PI / 180 : 0, b = angles ? angles[1] / 64.0 * M_PI / 180 : 0,
           w = angles ? angles[2] / 64.0 * M_PI / 180 : 0;
    double rx[9] = {1, 0, 0, 0, cos(a), -sin(a), 0, sin(a), cos(a)};
    double ry[9] = {cos(b), 0, -sin(b), 0, 1, 0, sin(b), 0, cos(b)};
    double rz[9] = {cos(w), -sin(w), 0, sin(w), cos(w), 0, 0, 0, 1};
    double s[9] = {scales ? scales[0] : 1, 0, 0, 0, scales ? scales[1] : 1, 0, 0, 0, scales ? scales[2] : 1};
    double t1[9], t2[9];
    // R.forward.m = s * rz * ry * rx: a point is rotated about x, then y, then z, then scaled,
    // then moved by position.
    gmatrix_GMultiply3DMatrices(t1, rz, ry);
    gmatrix_GMultiply3DMatrices(t2, t1, rx);
    gmatrix_GMultiply3DMatrices(R.forward.m, s, t2);
    if (position)
        for (int i = 0; i < 3; i++)
            R.forward.offset[i] = position[i];
    gcoords_GInvertForward(&R);
    GXform acc;
    // Mode 0 applies the origin shift, the rotation, then the flip. Mode 1 applies the flip, the
    // shift and the rotation. Any other mode applies the flip, shift, rotation and the flip again.
    // acc is combined in place, which works because each combination is built before it is stored.
    switch (mode) {
    case 0:
        gcoords_GCombineTransforms(&acc, &T, &R);
        gcoords_GCombineTransforms(&acc, &acc, &F);
        break;
    case 1:
        gcoords_GCombineTransforms(&acc, &F, &T);
        gcoords_GCombineTransforms(&acc, &acc, &R);
        break;
    default:
        gcoords_GCombineTransforms(&acc, &F, &T);
        gcoords_GCombineTransforms(&acc, &acc, &R);
        gcoords_GCombineTransforms(&acc, &acc, &F);
        break;
    }
    // Last comes the canvas's CC transform, whose forward part leads to device coordinates as
    // GTransformPoints uses it.
    gcoords_GCombineTransforms(result, &acc, &canvas->xf[GX_CC]);
    return result;
}

// Freed like any transform from gcoords_GCreateTransform.
void gcoords_GFreeUserTransform(GXform *transform) { gcoords_GDestroyTransform(transform); }
