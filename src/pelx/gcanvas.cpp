// Canvases, canvas modes and the transform pipeline.

#include "ggrid.h"
#include "pelx.h"
#include "vxutil.h"

#include <cmath>
#include <cstring>

namespace {

// Set only by GSetCanvasColour; GGetCanvasColour hands it back negated for X protocol devices,
// whatever the canvas.
long canvas_colour = 0;

// Truncates toward zero before the cast, so 0.1 * 1023 = 102.3 gives 102 and -2.7 gives -2.
int16_t t16(double v) { return static_cast<int16_t>(std::trunc(v)); }

// 4095 on the longer of x and y, the other in proportion; z as x.
void extents_of(const int16_t size[3], int16_t ext[3])
{
    // Held as long so 4096 * y cannot overflow 16 bits; for a size of 800 by 600, x gets 4095 and
    // y gets 4096 * 600 / 800 - 1 = 3071, and a zero or negative side gives 4095 on both.
    long x = size[0], y = size[1];
    if (x <= 0 || y <= 0) {
        ext[0] = ext[1] = 4095;
    } else if (x >= y) {
        ext[0] = 4095;
        ext[1] = static_cast<int16_t>(4096 * y / x - 1);
    } else {
        ext[1] = 4095;
        ext[0] = static_cast<int16_t>(4096 * x / y - 1);
    }
    ext[2] = ext[0];
}

void default_modes(GCanvasRecord *c)
{
    GCanvasModes &m = c->modes;
    const GDeviceModes &d = c->device->modes;
    // Resetting first leaves every field not set below, such as the angles and flags, at zero.
    m = GCanvasModes{};
    m.dimension = 2;
    m.clip = 1;
    m.coords = GCS_CC;
    m.origin[0] = t16(0.1 * d.vdcxdim);
    m.origin[1] = t16(0.1 * d.vdcydim);
    m.size[0] = static_cast<int16_t>(t16(0.9 * d.vdcxdim) - m.origin[0]);
    m.size[1] = static_cast<int16_t>(t16(0.9 * d.vdcydim) - m.origin[1]);
    m.size[2] = m.size[0];
    extents_of(m.size, m.ccextent);
    m.psorigin[0] = m.psorigin[1] = 0;
    for (int i = 0; i < 3; i++)
        m.pssize[i] = t16(0.8 * m.size[i]);
    extents_of(m.pssize, m.psextent);
    // -1 in fit[0] makes GComputePsToCc skip GFudgePlotspaceTransform.
    m.fit[0] = m.fit[1] = -1;
    for (int i = 0; i < 3; i++) {
        m.world[i] = m.axisbox[i] = 0;
        m.world[i + 3] = m.axisbox[i + 3] = 4095;
    }
    m.extra = -1;
}

void scale_part(GXformPart &p, double sx, double sy, double sz)
{
    // The scales go on the diagonal of the 3x3 matrix (m[0], m[4], m[8]); the origin and offset
    // are zero.
    p = GXformPart{{0, 0, 0}, {sx, 0, 0, 0, sy, 0, 0, 0, sz}, {0, 0, 0}};
}

// A zero denominator gives 1, so a zero-sized axis maps one to one instead of dividing by zero.
double ratio(double n, double d) { return d == 0.0 ? 1.0 : n / d; }

}  // namespace

// ---- transforms ----------------------------------------------------------

int GComputeVdcToDc(GCanvasRecord *c)
{
    GDeviceRecord *dev = c->device;
    const GDeviceModes &d = dev->modes;
    GXform &t = c->xf[GX_VDC];
    // Maps VDC onto pixels 0..dcdim-1: a vdcxdim of 1000 and a dcxdim of 501 give sx = 500 / 1000
    // = 0.5; z takes the x scale.
    double sx = ratio(static_cast<double>(d.dcxdim - 1), d.vdcxdim);
    double sy = ratio(static_cast<double>(d.dcydim - 1), d.vdcydim);
    scale_part(t.forward, sx, sy, sx);
    scale_part(t.inverse, ratio(1, sx), ratio(1, sy), ratio(1, sx));
    // When the driver reports an inverted y axis, the transform is adjusted using dcydim - 1, the
    // last pixel row.
    if (gep_GDeviceEntryPoints(dev)->InvertYDim(dev) == 1)
        gcoords_GHackXformToInvertYdim(&t, static_cast<double>(d.dcydim - 1));
    if (d.basedevice)
        gdev_GSetBaseTransform(&t);
    return 0;
}

int GComputeCcToVdc(GCanvasRecord *c)
{
    const GCanvasModes &m = c->modes;
    GXform cc2vdc{};
    double s[3];
    for (int i = 0; i < 3; i++)
        s[i] = ratio(m.size[i], m.ccextent[i]);
    scale_part(cc2vdc.forward, s[0], s[1], s[2]);
    cc2vdc.forward.offset[0] = m.origin[0];
    cc2vdc.forward.offset[1] = m.origin[1];
    scale_part(cc2vdc.inverse, ratio(1, s[0]), ratio(1, s[1]), ratio(1, s[2]));
    // The inverse takes the origin off after scaling: -origin * (1 / s).
    cc2vdc.inverse.offset[0] = -m.origin[0] * cc2vdc.inverse.m[0];
    cc2vdc.inverse.offset[1] = -m.origin[1] * cc2vdc.inverse.m[4];
    // Combined with xf[GX_VDC], so GComputeVdcToDc must have run first.
    gcoords_GCombineTransforms(&c->xf[GX_CC], &cc2vdc, &c->xf[GX_VDC]);
    return 0;
}

int GGetPlotspaceBoundingBox(GCanvasRecord *c, const GXformPart *ps_to_cc, double box[4])
{
    const int16_t *e = c->modes.psextent;
    box[0] = box[1] = INFINITY;
    box[2] = box[3] = -INFINITY;
    // The bits of k pick each of the eight corners of the 0..psextent box, e.g. k = 5 is (e0, 0,
    // e2); box holds min x, min y, max x, max y of their images.
    for (int k = 0; k < 8; k++) {
        double p[3] = {(k & 1) ? double(e[0]) : 0.0, (k & 2) ? double(e[1]) : 0.0, (k & 4) ? double(e[2]) : 0.0};
        double q[3];
        gcoords_GApplyPart(ps_to_cc, p, q);
        box[0] = std::fmin(box[0], q[0]);
        box[1] = std::fmin(box[1], q[1]);
        box[2] = std::fmax(box[2], q[0]);
        box[3] = std::fmax(box[3], q[1]);
    }
    return 0;
}

int GFudgePlotspaceTransform(GCanvasRecord *c, GXformPart *p)
{
    const GCanvasModes &m = c->modes;
    double box[4];
    GGetPlotspaceBoundingBox(c, p, box);
    // Scales the x and y rows so the box spans fit[0] by fit[1]: a box 2000 wide with fit[0] =
    // 1000 gives fx = 0.5.
    double fx = ratio(m.fit[0], box[2] - box[0]), fy = ratio(m.fit[1], box[3] - box[1]);
    for (int j = 0; j < 3; j++) {
        p->m[j] *= fx;
        p->m[3 + j] *= fy;
    }
    p->offset[0] *= fx;
    p->offset[1] *= fy;
    // Scaling moved the box, so it is measured again before its low corner is shifted onto
    // psorigin.
    GGetPlotspaceBoundingBox(c, p, box);
    p->offset[0] += m.psorigin[0] - box[0];
    p->offset[1] += m.psorigin[1] - box[1];
    return 0;
}

int GComputePsToCc(GCanvasRecord *c)
{
    const GCanvasModes &m = c->modes;
    // Angles are in 64ths of a degree: 5760 is 90 degrees.
    double a = m.angle1 / 64.0 * M_PI / 180, b = m.angle2 / 64.0 * M_PI / 180;
    double rx[9] = {1, 0, 0, 0, cos(a), -sin(a), 0, sin(a), cos(a)};
    double ry[9] = {cos(b), 0, -sin(b), 0, 1, 0, sin(b), 0, cos(b)};
    double s[9] = {ratio(m.pssize[0], m.psextent[0]), 0, 0, 0, ratio(m.pssize[1], m.psextent[1]), 0,
                   0, 0, ratio(m.pssize[2], m.psextent[2])};
    double r[9];
    gmatrix_GMultiply3DMatrices(r, rx, ry);
    GXform ps2cc{};
    // The scale of pssize over psextent is applied to the product of the x rotation (angle1) and
    // the y rotation (angle2).
    gmatrix_GMultiply3DMatrices(ps2cc.forward.m, s, r);
    ps2cc.forward.offset[0] = m.psorigin[0];
    ps2cc.forward.offset[1] = m.psorigin[1];
    ps2cc.forward.offset[2] = 0;
    // Only fit[0] is tested; fit[1] is used without its own check.
    if (m.fit[0] != -1)
        GFudgePlotspaceTransform(c, &ps2cc.forward);
    // The inverse is derived from the finished forward part, so it also reflects any fitting.
    gcoords_GInvertForward(&ps2cc);
    gcoords_GCombineTransforms(&c->xf[GX_PS], &ps2cc, &c->xf[GX_CC]);
    return 0;
}

int GComputeWcToPs(GCanvasRecord *c)
{
    const GCanvasModes &m = c->modes;
    GXform wc2ps{};
    gcoords_GInitialiseTransform(&wc2ps);
    for (int i = 0; i < 3; i++) {
        double range = m.world[i + 3] - m.world[i];
        // A range past the largest double (-1.7e308 to 1.7e308) is
        // scaled by its halves, whose difference does not overflow.
        const double half = m.world[i + 3] / 2 - m.world[i] / 2;
        // An empty range maps one to one (for every axis: x and y as z).
        if (range == 0.0 || !std::isfinite(half))
            continue;
        // With range overflowing, s comes from the halves: world -1e308..1e308 gives half 1e308
        // and s = 4095 / 2 / 1e308.
        double s = std::isfinite(range) ? m.psextent[i] / range : m.psextent[i] / 2.0 / half;
        // A zero psextent leaves that axis at the identity from GInitialiseTransform.
        if (m.psextent[i] == 0)
            continue;
        wc2ps.forward.m[4 * i] = s;
        // A first value large beside the span is taken away before the
        // scaling: x s + (-first s) rounds both products at the size of
        // first s (a span of two units in the last place at 1 has first s
        // near 1e19, one unit of which is 2048 plot units), where x - first
        // is exact.  Other axes keep the plain sum, which is as good there.
        if (std::isfinite(range) && std::fabs(m.world[i]) > std::fabs(range) * 0x1p20)
            wc2ps.forward.origin[i] = m.world[i];
        else
            wc2ps.forward.offset[i] = -m.world[i] * s;
        wc2ps.inverse.m[4 * i] = 1 / s;
        // The inverse maps plot units back as p / s + world[i]: with world 0..4095 and psextent
        // 4095, s is 1 and the offset is 0.
        wc2ps.inverse.offset[i] = m.world[i];
    }
    gcoords_GCombineTransforms(&c->xf[GX_WC], &wc2ps, &c->xf[GX_PS]);
    return 0;
}

int GComputeAllTransformations(GCanvasRecord *c)
{
    // The order matters: each step combines with the transform computed just before it (VDC with
    // DC, then CC, PS, WC); the driver's CreateTransforms sees the finished set.
    GComputeVdcToDc(c);
    GComputeCcToVdc(c);
    GComputePsToCc(c);
    GComputeWcToPs(c);
    gep_GCanvasEntryPoints(c)->CreateTransforms(c);
    return 0;
}

// ---- canvases ------------------------------------------------------------

GCanvasRecord *GOpenCanvas(GDeviceRecord *device, uint64_t mask, const GCanvasModes *modes)
{
    // A null device returns null without registering an error.
    if (!device)
        return nullptr;
    GCanvasRecord *c = static_cast<GCanvasRecord *>(vx_malloc(sizeof(GCanvasRecord), 0));
    if (!c) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return nullptr;
    }
    memset(static_cast<void *>(c), 0, sizeof *c);
    for (GXform &t : c->xf)
        gcoords_GInitialiseTransform(&t);
    // current stays on the world transform until GSetCanvasModes is given GCM_COORDS.
    c->current = &c->xf[GX_WC];
    c->reserved = nullptr;
    c->driver = nullptr;
    c->device = device;
    c->line = GLineModes{-1, 1, GFN_COPY, 0, 0};
    c->fill = GFillModes{0, 0, 0, 0, 1, GFN_COPY};
    c->text = GTextModes{0, 1, 1.0, 0, 6};
    c->marker = GMarkerModes{0, 1.0};
    default_modes(c);
    // With no modes the mask is cleared, so the transforms below are always computed.
    if (modes)
        GSetCanvasModes(c, mask, modes);
    else
        mask = 0;
    // When the mask has transform bits, GSetCanvasModes has already computed them.
    if (!(mask & GCM_TRANSFORMS))
        GComputeAllTransformations(c);
    const GEntryPoints *ep = gep_GCanvasEntryPoints(c);
    // The driver opens the canvas after the transforms exist and before the per-kind defaults are
    // set.
    ep->OpenCanvas(c);
    gtext_GSetDefaultTextModes(c);
    gmarker_GSetDefaultMarkerModes(c);
    gline_GSetDefaultLineModes(c);
    gfill_GSetDefaultFillModes(c);
    gsurf_GSetDefaultSurfaceModes(c);
    GSetDefaultContourModes(c);
    gcolval_GSetDefaultColourMapModes(c);
    ggrid_GSetDefaultGridModes(c);
    glight_GSetDefaultLightModes(c);
    gmesh_GSetDefaultMeshModes(c);
    gthresh_GSetDefaultThresholdModes(c);
    // On failure to join the device's list, the driver closes the canvas and it is freed, so the
    // caller only ever gets a listed canvas or null.
    if (glist_GAppendToList(device->canvases, c, 1) != 0) {
        ep->CloseCanvas(c);
        vx_free(c);
        return nullptr;
    }
    return c;
}

int GCloseCanvas(GCanvasRecord *canvas)
{
    if (!canvas)
        return -1;
    // Taken off the device's list before freeing, so the device never keeps a freed pointer.
    glist_GDeleteByValFromList(canvas->device->canvases, canvas);
    ggrid_GDestroyCanvasGrid(canvas);
    gep_GCanvasEntryPoints(canvas)->CloseCanvas(canvas);
    vx_free(canvas);
    return 0;
}

int GSetCanvasModes(GCanvasRecord *c, uint64_t mask, const GCanvasModes *s)
{
    // Only the fields named in mask are copied; an unknown coords value leaves current as it was.
    GCanvasModes &m = c->modes;
    if (mask & GCM_DIMENSION) m.dimension = s->dimension;
    if (mask & GCM_CLIP) m.clip = s->clip;
    if (mask & GCM_COORDS) {
        m.coords = s->coords;
        switch (m.coords) {
        case GCS_VDC: c->current = &c->xf[GX_VDC]; break;
        case GCS_CC: c->current = &c->xf[GX_CC]; break;
        case GCS_PS: c->current = &c->xf[GX_PS]; break;
        case GCS_WC: c->current = &c->xf[GX_WC]; break;
        default: break;
        }
    }
    if (mask & GCM_ORIGIN) memcpy(m.origin, s->origin, sizeof m.origin);
    if (mask & GCM_SIZE) memcpy(m.size, s->size, sizeof m.size);
    if (mask & GCM_CCEXTENT) memcpy(m.ccextent, s->ccextent, sizeof m.ccextent);
    if (mask & GCM_PSORIGIN) memcpy(m.psorigin, s->psorigin, sizeof m.psorigin);
    if (mask & GCM_PSSIZE) memcpy(m.pssize, s->pssize, sizeof m.pssize);
    if (mask & GCM_ANGLE1) m.angle1 = s->angle1;
    if (mask & GCM_ANGLE2) m.angle2 = s->angle2;
    if (mask & GCM_PSEXTENT) memcpy(m.psextent, s->psextent, sizeof m.psextent);
    if (mask & GCM_FIT) memcpy(m.fit, s->fit, sizeof m.fit);
    if (mask & GCM_WORLD) memcpy(m.world, s->world, sizeof m.world);
    if (mask & GCM_AXISBOX) memcpy(m.axisbox, s->axisbox, sizeof m.axisbox);
    if (mask & GCM_FLAG1) m.flag1 = s->flag1;
    if (mask & GCM_FLAG3D) m.flag3d = s->flag3d;
    if (mask & GCM_EXTRA) m.extra = s->extra;
    // A new size without an explicit extent recomputes ccextent by extents_of, e.g. 800 by 600
    // gives 4095 by 3071.
    if ((mask & GCM_SIZE) && !(mask & GCM_CCEXTENT))
        extents_of(m.size, m.ccextent);
    if (mask & GCM_TRANSFORMS)
        GComputeAllTransformations(c);
    // The driver is told the mask last, after any transforms are recomputed.
    gep_GCanvasEntryPoints(c)->SetCanvasModes(c, mask);
    return 0;
}

int GGetCanvasModes(GCanvasRecord *canvas, GCanvasModes *modes)
{
    *modes = canvas->modes;
    return 0;
}

int GClearCanvas(GCanvasRecord *canvas)
{
    gep_GCanvasEntryPoints(canvas)->ClearCanvas(canvas);
    return 0;
}

int GFlushCanvas(GCanvasRecord *canvas)
{
    gep_GCanvasEntryPoints(canvas)->FlushCanvas(canvas);
    return 0;
}

GDeviceRecord *GDeviceFromCanvas(GCanvasRecord *canvas) { return canvas->device; }

int GGetCanvasColour(GCanvasRecord *canvas, long *colour, unsigned char selector)
{
    // X protocol devices skip the driver and always return 0.
    if (canvas->device->modes.protocol == GP_X) {
        *colour = -canvas_colour;
        return 0;
    }
    return gep_GCanvasEntryPoints(canvas)->GetCanvasColour(canvas, colour, selector);
}

long GSetCanvasColour(long colour)
{
    // Returns the value it was given.
    canvas_colour = colour;
    return colour;
}

long GGetNumColoursCanv(GCanvasRecord *canvas) { return GGetNumColours(canvas->device); }
