// The PostScript driver's device: defaults and modes, the document's
// header, prolog, set-up and placement, and its end.

#include "gpdriver.h"
#include "ghout.h"
#include "vxutil.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <pwd.h>
#include <string>
#include <unistd.h>

namespace {

// The fields this driver takes from a modes record, by mask.
constexpr uint64_t PS_MODES = GDM_DCXDIM | GDM_DCYDIM | GDM_UCXDIM | GDM_UCYDIM | GDM_DCXPOS | GDM_DCYPOS |
                              GDM_BGCOLOUR | GDM_COLOURMAP | GDM_LANDSCAPE | GDM_OUTPUT | GDM_FILLPAGE |
                              GDM_SPOOLCMD | GDM_FILENAME | GDM_PROLOG | GDM_EPILOG | GDM_DRIVERFLAG | GDM_CENTRE;

// The revision the prolog file must carry. gpdev_GPOpenDevice refuses to open the device when
// grev_GCheckFileRevision rejects the file against this number.
constexpr int PROLOG_REVISION = 2;

// The name for the %%For comment: the login name of the effective user, else $USER, else "unknown"
// when both are missing or empty.
std::string user_name()
{
    if (const passwd *pw = getpwuid(geteuid()))
        if (pw->pw_name && *pw->pw_name)
            return pw->pw_name;
    const char *u = getenv("USER");
    return u && *u ? u : "unknown";
}

// A font name as a PostScript name: characters that would end the name
// become "_".
std::string ps_name(const char *name)
{
    std::string s = name ? name : "";
    for (char &ch : s) {
        unsigned char u = static_cast<unsigned char>(ch);
        // Control bytes, space, DEL and the bytes above it, and PostScript's delimiters would end
        // or break the name. For example, "Times Roman" becomes "Times_Roman".
        if (u <= 32 || u >= 127 || strchr("()<>[]{}/%", ch))
            ch = '_';
    }
    return s;
}

GList *font_table(GDeviceRecord *d)
{
    // Uses the device's own font table when it has one, else the library default. The header's
    // needed resources and the set-up's included ones therefore come from the same list.
    return d->tables[GT_FONTS] ? d->tables[GT_FONTS] : gfont_GGetDefaultFontTable();
}

// Device fonts (no stroke characters) that have a name, as PostScript names.
template <class F>
void each_device_font(GDeviceRecord *d, F f)
{
    GList *t = font_table(d);
    long n = glist_GGetListLen(t);
    for (long i = 0; i < n; i++) {
        const GFont *font = gfont_GGetFont(t, i);
        // Fonts that carry glyphs are skipped, and so are nameless ones. Only the remaining fonts
        // are named to the document as resources.
        if (font && !font->glyphs && font->name && *font->name)
            f(ps_name(font->name));
    }
}

// The prolog's path: a relative one is taken in the configuration
// directory.
std::string prolog_path(const GDeviceModes &m)
{
    std::string p = m.prolog;
    const char *dir = gerror_GLibraryDirectory();
    // An absolute path or an empty name is kept as given, and so is any name when no library
    // directory is known. For example, "pelx.pro" with the directory /opt/v/lib becomes
    // /opt/v/lib/pelx.pro.
    if (!p.empty() && p[0] != '/' && dir && *dir)
        p = std::string(dir) + "/" + p;
    return p;
}

// Device units are tenths of a point (write_size scales by 0.1). These helpers turn them into
// whole points, rounding outward even for negative values: -15 gives -2 from floor_div10 and -1
// from ceil_div10, and 15 gives 1 and 2.
long floor_div10(long v) { return static_cast<long>(std::floor(v / 10.0)); }
long ceil_div10(long v) { return static_cast<long>(std::ceil(v / 10.0)); }

// The bounding box comment: the box of the picture as placed and of all
// that was drawn, in points, rounded outward; the picture's box widened by
// the half width of the lines drawn along its edges.
std::string bounding_box(const GPDevicePart *p, long ucxdim)
{
    const GPPlacement &pl = p->place;
    // Puts two points of margin on every side of the placed picture. With the default placement
    // (box 0 0 6120 7920) this gives -2 -2 614 794.
    long box[4] = {floor_div10(pl.box[0]) - 2, floor_div10(pl.box[1]) - 2, ceil_div10(pl.box[2]) + 2,
                   ceil_div10(pl.box[3]) + 2};
    if (p->inked) {
        // The drawing's frame on the paper: moved by the picture's place,
        // and turned a quarter anticlockwise when the picture is.
        const long *k = p->ink;
        long ink[4] = {pl.dcxpos + k[0], pl.dcypos + k[1], pl.dcxpos + k[2], pl.dcypos + k[3]};
        // When the picture is rotated, its x runs up the page and its y runs leftward from ucxdim,
        // matching write_size's rotate and translate. For example, ink at x 100..200 of a picture
        // at dcxpos 0 lands at page y 100..200.
        if (pl.rotated) {
            ink[0] = ucxdim - pl.dcypos - k[3];
            ink[1] = pl.dcxpos + k[0];
            ink[2] = ucxdim - pl.dcypos - k[1];
            ink[3] = pl.dcxpos + k[2];
        }
        // The ink can only widen the box. A picture whose drawing stays inside the margins keeps
        // the placed box.
        box[0] = std::min(box[0], floor_div10(ink[0]));
        box[1] = std::min(box[1], floor_div10(ink[1]));
        box[2] = std::max(box[2], ceil_div10(ink[2]));
        box[3] = std::max(box[3], ceil_div10(ink[3]));
    }
    char line[128];
    snprintf(line, sizeof line, "%%%%BoundingBox: %ld %ld %ld %ld", box[0], box[1], box[2], box[3]);
    return line;
}

void write_header(GPDevicePart *p, GDeviceRecord *d)
{
    const GDeviceModes &m = d->modes;
    // EPS output announces itself as EPSF, and gpdev_GPCloseDevice also leaves out its showpage.
    gp_puts(p, m.protocol == GP_EPS ? "%!PS-Adobe-3.0 EPSF-3.0\n" : "%!PS-Adobe-3.0\n");
    gp_puts(p, "%%Title: Vostrelane Graph\n");
    gp_puts(p, "%%Creator: Vostrelane\n");
    char date[128] = "";
    time_t now = time(nullptr);
    struct tm tmv;
    if (localtime_r(&now, &tmv))
        strftime(date, sizeof date, "%c", &tmv);
    gp_printf(p, "%%%%CreationDate: %s\n", date);
    gp_printf(p, "%%%%For: %s\n", user_name().c_str());
    gp_puts(p, "%%LanguageLevel: 1\n");
    gp_puts(p, "%%Pages: 1\n");
    gp_puts(p, m.landscape ? "%%Orientation: Landscape\n" : "%%Orientation: Portrait\n");
    // The picture's box for now: completed by what is drawn at close.
    gp_printf(p, "%s\n", bounding_box(p, static_cast<long>(m.ucxdim)).c_str());
    bool first = true;
    // The first font opens the list and each later one continues it with %%+. For example, two
    // fonts give "%%DocumentNeededResources: font Times-Roman" and then "%%+ font Courier". With
    // no device fonts, the comment is left out.
    each_device_font(d, [&](const std::string &name) {
        gp_printf(p, "%s font %s\n", first ? "%%DocumentNeededResources:" : "%%+", name.c_str());
        first = false;
    });
    gp_puts(p, "%%DocumentSuppliedResources: procset QuorvathPelx 2 0\n");
    gp_puts(p, "%%EndComments\n\n");
}

void write_prolog(GPDevicePart *p, const std::string &path)
{
    gp_puts(p, "\n%%BeginProlog\n\n%%BeginResource: procset QuorvathPelx 2 0\n");
    fflush(p->out);
    // A missing or unreadable prolog is registered as an error, but the document goes on and the
    // resource section is still closed.
    if (ghout_GHWriteIncludedFile(p->out, path.c_str()) != 0)
        gerror_GRegisterError(4, 9, 0, path.c_str());
    gp_puts(p, "%%EndResource\n\n%%EndProlog\n\n");
}

void write_setup(GPDevicePart *p, GDeviceRecord *d)
{
    gp_puts(p, "%%BeginSetup\n");
    each_device_font(d, [&](const std::string &name) { gp_printf(p, "%%%%IncludeResource: font %s\n", name.c_str()); });
    gp_puts(p, "%%EndSetup\n\n");
    // This is the single page that the header's "%%Pages: 1" announces.
    gp_puts(p, "\n%%Page: one 1\n\n");
}

void write_defaults(GPDevicePart *p)
{
    // This gsave is matched by the grestore written in gpdev_GPCloseDevice.
    gp_puts(p, "% Set up default graphics state\n"
               "\tgsave\n"
               "\t0.0 0.0 0.0 setrgbcolor\n"
               "\tnewpath\n"
               "\t5.00 setlinewidth\n"
               "\t0 setlinecap\n"
               "\t0 setlinejoin\n"
               "\t10 setmiterlimit\n"
               "\t[] 0 setdash\n"
               "\n");
    // The cached state starts afresh together with the document's default state, so the lazy
    // writers in gpdraw.cpp compare against it. There is no clip and the save stack is empty.
    p->cur = GPState{0, 0, 0, -1, -1, 0, 0};
    p->clip = GP_CLIP_NONE;
    p->depth = 0;
}

void write_size(GPDevicePart *p, const GDeviceModes &m, const GPPlacement &pl)
{
    gp_puts(p, "\n% Set up device size stuff\n\t0.1 0.1 scale\n");
    // Passes the page size, then the placed size and position, to setdims, all in tenths of a
    // point.
    gp_printf(p, "\t%ld %ld %ld %ld %ld %ld setdims\n\n", static_cast<long>(m.ucxdim), static_cast<long>(m.ucydim),
              pl.dcxdim, pl.dcydim, pl.dcxpos, pl.dcypos);
    // When rotated, the axes turn a quarter anticlockwise and the translate is taken in the turned
    // frame. There y runs negative across the paper, and subtracting ucxdim brings the picture
    // back onto the page.
    if (pl.rotated) {
        gp_puts(p, "\t90 rotate\n");
        gp_printf(p, "\t%ld %ld translate\n", pl.dcxpos, pl.dcypos - static_cast<long>(m.ucxdim));
    } else {
        gp_printf(p, "\t%ld %ld translate\n", pl.dcxpos, pl.dcypos);
    }
}

}  // namespace

GPPlacement gp_place(const GDeviceModes &m)
{
    GPPlacement pl{};
    // Traced with the defaults (page and picture 6120 x 7920, landscape, centred, PostScript). The
    // page is not wide, so landscape rotates, and the swap gives dcx 7920 and dcy 6120 at 0,0.
    // Both scales come to 0.9, centring leaves ypos at (6120 - 6120) / 2 = 0, and the box is 0 0
    // 6120 7920.
    long dcx = m.dcxdim, dcy = m.dcydim, xpos = m.dcxpos, ypos = m.dcypos;
    const long ucx = m.ucxdim, ucy = m.ucydim;
    bool wide = ucx >= ucy;
    // The picture is rotated when the page's shape disagrees with the orientation asked for: a
    // wide page in portrait, or a tall one in landscape.
    bool rotated = (wide && !m.landscape) || (!wide && m.landscape);
    // Without fill-page, the picture keeps its size but is turned: width and height swap and the
    // position is mirrored into the turned frame. A sized fill-page picture gets its position
    // computed below instead.
    if (rotated && !m.fillpage) {
        std::swap(dcx, dcy);
        long old_ypos = ypos;
        ypos = xpos;
        xpos = ucy - (old_ypos + dcx);
    }
    // A picture of no size is left where it is: there is nothing to scale.
    bool sized = dcx > 0 && dcy > 0;
    // A printed page uses nine tenths of the page for the scales, and EPS uses all of it.
    double k = m.protocol == GP_EPS ? 1.0 : 0.9;
    double sx = 0, sy = 0;
    if (sized) {
        sx = (rotated ? double(ucy) / dcx : double(ucx) / dcx) * k;
        sy = (rotated ? double(ucx) / dcy : double(ucy) / dcy) * k;
    }
    if (sized && m.fillpage) {
        // The smaller scale keeps the proportions. For example, unrotated EPS with a 3000 x 2000
        // picture on the 6120 x 7920 page gives sx 2.04 and sy 3.96. The picture becomes 6120 x
        // 4080 at xpos 0 and ypos 7920 - 4080 = 3840.
        double f = sx <= sy ? sx : sy;
        dcx = static_cast<long>(dcx * f);
        dcy = static_cast<long>(dcy * f);
        if (!rotated) {
            if (sx <= sy) {
                xpos = (ucx - dcx) / 2;
                ypos = ucy - (dcy + xpos);
            } else {
                ypos = (ucy - dcy) / 2;
                xpos = ucx - (dcx + ypos);
            }
        } else if (sx <= sy) {
            xpos = (ucy - dcx) / 2;
            ypos = ucx - (dcy + xpos);
        } else {
            ypos = (ucx - dcy) / 2;
            xpos = ucy - (dcx + ypos);
        }
    }
    // Centring moves the picture only along the axis with room to spare, the one whose scale was
    // not the limiting one.
    if (sized && m.centre) {
        if (!rotated) {
            if (sx > sy)
                xpos = (ucx - dcx) / 2;
            else
                ypos = (ucy - dcy) / 2;
        } else if (sx > sy) {
            xpos = (ucy - dcx) / 2;
        } else {
            ypos = (ucx - dcy) / 2;
        }
    }
    pl.dcxdim = dcx;
    pl.dcydim = dcy;
    pl.dcxpos = xpos;
    pl.dcypos = ypos;
    pl.rotated = rotated;
    // The box is kept in the page's unturned frame for the bounding box comment. When rotated, the
    // picture's height runs along page x, leftward from ucxdim - ypos.
    if (rotated) {
        pl.box[0] = ucx - ypos - dcy;
        pl.box[1] = xpos;
        pl.box[2] = ucx - ypos;
        pl.box[3] = xpos + dcx;
    } else {
        pl.box[0] = xpos;
        pl.box[1] = ypos;
        pl.box[2] = xpos + dcx;
        pl.box[3] = ypos + dcy;
    }
    return pl;
}

int gpdev_GPSetDefaultDeviceModes(GDeviceModes *m)
{
    *m = GDeviceModes{};
    m->protocol = GP_POSTSCRIPT;
    m->dcxdim = 6120;
    m->dcydim = 7920;
    m->ucxdim = 6120;
    m->ucydim = 7920;
    m->vdcxdim = m->vdcydim = 4095;
    m->bg_colour = 1;
    // A colour map of -1 means no map, because gp_colour_of consults a map only for values of 0 or
    // more.
    m->colourmap = -1;
    m->landscape = 1;
    m->centre = 1;
    m->supports = 0xFFFFFFFFu;
    return 0;
}

int gpdev_GPSetDeviceModes(GDeviceRecord *device, uint64_t mask, const GDeviceModes *modes)
{
    // Only the fields in PS_MODES are applied. Other mask bits are dropped silently and the call
    // still returns 0.
    gdev_GApplyDeviceModes(device, mask & PS_MODES, modes);
    return 0;
}

int gpdev_GPGetDeviceModes(GDeviceRecord *device, GDeviceModes *modes)
{
    *modes = device->modes;
    return 0;
}

int gpdev_GPOpenDevice(GDeviceRecord *device, uint64_t mask)
{
    // The part is allocated and zeroed. Every failure path below frees it and leaves
    // device->driver unset.
    GPDevicePart *p = static_cast<GPDevicePart *>(vx_malloc(sizeof(GPDevicePart), 0));
    if (!p) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        return -1;
    }
    *p = GPDevicePart{};
    GDeviceModes &m = device->modes;
    std::string prolog = prolog_path(m);
    int reason = 0;
    // The prolog is checked before the output is opened, so a rejected prolog leaves no file
    // truncated or spool command started. A reason of 1 is registered under a different error from
    // the other reasons.
    if (grev_GCheckFileRevision(prolog.c_str(), PROLOG_REVISION, &reason) != 0) {
        if (reason == 1)
            gerror_GRegisterError(4, 9, 0, prolog.c_str());
        else
            gerror_GRegisterError(3, reason == 2 ? 16 : 17, 0, prolog.c_str());
        vx_free(p);
        return -1;
    }
    // The output is opened now, so that a name that cannot be written is
    // told before anything is drawn.
    p->kind = m.output;
    // A spool command is run through ghout's shell pipe, and any other kind is treated as a file
    // name.
    p->sink = ghout_GHOpenOutput(m.output == GHOUT_SPOOL ? m.spoolcmd : m.filename, m.output);
    if (!p->sink) {
        gerror_GRegisterError(4, 8, 0, m.output == GHOUT_SPOOL ? m.spoolcmd : m.filename);
        vx_free(p);
        return -1;
    }
    // The document is built in memory rather than in the sink, because the header's bounding box
    // is only complete at close. Under open_memstream, p->doc and p->doc_size are only valid after
    // a flush or close of p->out.
    p->out = open_memstream(&p->doc, &p->doc_size);
    if (!p->out) {
        gerror_GRegisterError(4, 3, 0, nullptr);
        ghout_GHCloseOutput(p->sink, p->kind);
        vx_free(p);
        return -1;
    }
    device->driver = p;
    // The placement is kept in the part for the bounding box. It is also written back into the
    // modes below, so that callers see the placed size and position.
    GPPlacement pl = gp_place(m);
    p->place = pl;
    write_header(p, device);
    write_prolog(p, prolog);
    write_setup(p, device);
    write_defaults(p);
    write_size(p, m, pl);
    m.dcxdim = pl.dcxdim;
    m.dcydim = pl.dcydim;
    m.dcxpos = pl.dcxpos;
    m.dcypos = pl.dcypos;
    // The virtual device extents depend on the placed dimensions, so they are recomputed after the
    // write-back.
    gdev_GComputeVdcExtents(&m);
    // The border is written only when the open's mask includes the driver flag and the flag is
    // set.
    if ((mask & GDM_DRIVERFLAG) && m.driverflag)
        gp_puts(p, "% Draw a border around the Pelx device\n% Comment out this line if you wish\n\tdevborder\n\n");
    return 0;
}

int gpdev_GPCloseDevice(GDeviceRecord *device)
{
    GPDevicePart *p = gp_part(device);
    if (!p)
        return -1;
    // Any clip in force is taken off and the save stack is emptied before the grestore that
    // matches write_defaults' gsave.
    gp_remove_clip(p);
    p->depth = 0;
    gp_puts(p, "\tgrestore\n");
    if (device->modes.protocol != GP_EPS)
        gp_puts(p, "\tshowpage\n");
    gp_puts(p, "%%Trailer\n%%EOF\n");
    // Closing the memory stream finalises its buffer. A failed close, or no buffer at all, fails
    // the result, but the sink is still closed below.
    int r = fclose(p->out) == 0 && p->doc ? 0 : -1;
    if (r != 0)
        gerror_GRegisterError(4, 3, 0, nullptr);
    // The buffer is copied and then released with free, as open_memstream requires.
    std::string doc(p->doc ? p->doc : "", p->doc ? p->doc_size : 0);
    free(p->doc);
    // The header's box, now that all that was drawn is known.
    const size_t at = doc.find("%%BoundingBox: ");
    // The replacement runs from the comment's start to the end of its line, and the newline itself
    // is kept.
    if (at != std::string::npos)
        doc.replace(at, doc.find('\n', at) - at, bounding_box(p, static_cast<long>(device->modes.ucxdim)));
    // Nothing is sent if the document could not be finished, but the sink is still closed. A
    // failure to close it also fails the result.
    if (r == 0 && ghout_GHWriteOutput(p->sink, doc.data(), doc.size()) != 0)
        r = -1;
    if (ghout_GHCloseOutput(p->sink, p->kind) != 0)
        r = -1;
    // The part is freed and detached from the device whatever the result.
    vx_free(p);
    device->driver = nullptr;
    return r;
}
