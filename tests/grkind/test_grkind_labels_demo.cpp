// The texts of every gallery kind over the demo database kept apart and on
// the canvas: division labels, axis titles and the kinds' own labels (slice
// names, group names, contour levels, values on bars and dies), on the
// recording driver at 640 x 480, 800 x 600 and 1280 x 1024 and on the EPS,
// PNG and HP-GL devices.  No two texts meet (on the recording driver not
// even edge to edge), and on the recording driver none meets an axis line.  Each text's box is what
// the device itself makes of it: the bounds of a stroke text's segments,
// and a device-font text's own measure round the origin it is put at.

#include "kindpictures.h"  // first: gtest before the X headers
#include "godemotest.h"

#include "kindcases.h"

#include "gdriver.h"
#include "giinit.h"
#include "glinit.h"
#include "gpinit.h"
#include "grkind.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

// Boxes in device units; two that share no more than an edge meet too
// (the lowest y label standing on the first x label).
struct Box {
    double x0, y0, x1, y1;
    bool meets(const Box &o) const { return x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    bool overlaps(const Box &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    // Whether the segment from (ax, ay) to (bx, by) reaches into or onto
    // the box (clipped against it, Liang-Barsky).
    bool crossed_by(double ax, double ay, double bx, double by) const
    {
        double t0 = 0, t1 = 1;
        const double dx = bx - ax, dy = by - ay;
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {ax - x0, x1 - ax, ay - y0, y1 - ay};
        for (int e = 0; e < 4; e++) {
            if (p[e] == 0) {
                if (q[e] < 0)
                    return false;
                continue;
            }
            const double t = q[e] / p[e];
            if (p[e] < 0)
                t0 = std::max(t0, t);
            else
                t1 = std::min(t1, t);
        }
        return t0 <= t1;
    }
};

// An axis line as the driver got it: device points, the axis named.
struct Segment {
    double ax, ay, bx, by;
    std::string axis;
};

struct Text {
    Box box;
    std::string what;  // the text, or "strokes" for a stroke-font text
};

std::vector<Text> &texts()
{
    static std::vector<Text> t;
    return t;
}

std::vector<Segment> &axis_lines()
{
    static std::vector<Segment> a;
    return a;
}

// A circle as the driver got an arc of it: device centre and radius.
struct Circle {
    double cx, cy, r;
    std::string axis;
};

std::vector<Circle> &axis_circles()
{
    static std::vector<Circle> c;
    return c;
}

// The axis whose line the frame draws now ("X", "Y", "Z"; a polar graph's
// "circles" and "radii" too), empty elsewhere: the output comments
// "Drawing X Axis" .. "Drawing X Axis Ticks" hold it, and a polar graph's
// "Drawing line Theta=0", "Drawing Circular Divisions", "Drawing Radial
// Divisions" and "Drawing Outer Circle".
std::string &drawing_axis()
{
    static std::string a;
    return a;
}

// The drivers' own tables, and copies of them whose text slots note each
// text's box before passing the call on.
const GEntryPoints *real[GDRV_COUNT];
GEntryPoints noting[GDRV_COUNT];

template <int D>
int note_put_text(GCanvasRecord *c, const char *text, const GVector *at)
{
    short k[8];
    if (real[D]->GetRelativeTextLimits(c, text, k) == 0 && at && at->count > 0) {
        const double x = gvector_GGetValue(at, 0, 0), y = gvector_GGetValue(at, 0, 1);
        const bool down = real[D]->InvertYDim(c->device) == 1;
        Box b{1e9, 1e9, -1e9, -1e9};
        for (int i = 0; i < 4; i++) {
            const double px = x + k[2 * i], py = y + (down ? -k[2 * i + 1] : k[2 * i + 1]);
            b = {std::min(b.x0, px), std::min(b.y0, py), std::max(b.x1, px), std::max(b.y1, py)};
        }
        if (b.x0 < b.x1 && b.y0 < b.y1)
            texts().push_back({b, text});
    }
    return real[D]->PutText(c, text, at);
}

template <int D>
int note_text_lines(GCanvasRecord *c, const GVector *pairs)
{
    if (pairs && pairs->count > 0) {
        Box b{1e9, 1e9, -1e9, -1e9};
        for (long i = 0; i < pairs->count; i++) {
            const double x = gvector_GGetValue(pairs, i, 0), y = gvector_GGetValue(pairs, i, 1);
            b = {std::min(b.x0, x), std::min(b.y0, y), std::max(b.x1, x), std::max(b.y1, y)};
        }
        texts().push_back({b, "strokes"});
    }
    return real[D]->DrawTextLines(c, pairs);
}

template <int D>
int note_comment(GCanvasRecord *c, const char *text)
{
    const std::string t = text ? text : "";
    const std::string head = "Drawing ", tail = " Axis";
    static const std::pair<const char *, const char *> polar[] = {{"Drawing line Theta=0", "X"},
                                                                  {"Drawing line Theta=90", "Y"},
                                                                  {"Drawing Circular Divisions", "circles"},
                                                                  {"Drawing Outer Circle", "circles"},
                                                                  {"Drawing Radial Divisions", "radii"}};
    drawing_axis().clear();
    if (t.size() == head.size() + 1 + tail.size() && t.starts_with(head) && t.ends_with(tail))
        drawing_axis() = t.substr(head.size(), 1);
    for (const auto &[comment, axis] : polar)
        if (t == comment)
            drawing_axis() = axis;
    return real[D]->CommentOutput(c, text);
}

void note_segment(const GVector *v, long a, long b)
{
    axis_lines().push_back({gvector_GGetValue(v, a, 0), gvector_GGetValue(v, a, 1), gvector_GGetValue(v, b, 0),
                            gvector_GGetValue(v, b, 1), drawing_axis()});
}

template <int D>
int note_line(GCanvasRecord *c, const GVector *from, const GVector *to)
{
    if (!drawing_axis().empty() && from && to && from->count > 0 && to->count > 0)
        axis_lines().push_back({gvector_GGetValue(from, 0, 0), gvector_GGetValue(from, 0, 1),
                                gvector_GGetValue(to, 0, 0), gvector_GGetValue(to, 0, 1), drawing_axis()});
    return real[D]->DrawLine(c, from, to);
}

template <int D>
int note_lines(GCanvasRecord *c, const GVector *pairs)
{
    if (!drawing_axis().empty() && pairs)
        for (long i = 0; i + 1 < pairs->count; i += 2)
            note_segment(pairs, i, i + 1);
    return real[D]->DrawLines(c, pairs);
}

template <int D>
int note_polyline(GCanvasRecord *c, const GVector *points)
{
    if (!drawing_axis().empty() && points)
        for (long i = 0; i + 1 < points->count; i++)
            note_segment(points, i, i + 1);
    return real[D]->DrawPolyLine(c, points);
}

template <int D>
int note_arc(GCanvasRecord *c, const GVector *corner, const GVector *opposite, long start, long extent)
{
    if (!drawing_axis().empty() && corner && opposite && corner->count > 0 && opposite->count > 0) {
        const double x0 = gvector_GGetValue(corner, 0, 0), y0 = gvector_GGetValue(corner, 0, 1),
                     x1 = gvector_GGetValue(opposite, 0, 0), y1 = gvector_GGetValue(opposite, 0, 1);
        axis_circles().push_back({(x0 + x1) / 2, (y0 + y1) / 2, std::fabs(x1 - x0) / 2, drawing_axis()});
    }
    return real[D]->DrawArc(c, corner, opposite, start, extent);
}

template <int D>
void note_driver()
{
    const GEntryPoints *was = gep_GSetDriver(D, nullptr);
    real[D] = was == &noting[D] ? real[D] : was;
    noting[D] = *real[D];
    noting[D].PutText = note_put_text<D>;
    noting[D].DrawTextLines = note_text_lines<D>;
    noting[D].CommentOutput = note_comment<D>;
    noting[D].DrawLine = note_line<D>;
    noting[D].DrawLines = note_lines<D>;
    noting[D].DrawPolyLine = note_polyline<D>;
    noting[D].DrawArc = note_arc<D>;
    gep_GSetDriver(D, &noting[D]);
}

// Every driver installed now gets its texts noted.
void note_texts()
{
    note_driver<GDRV_X11>();
    note_driver<GDRV_POSTSCRIPT>();
    note_driver<GDRV_HPGL>();
    note_driver<GDRV_IMAGE>();
    texts().clear();
    axis_lines().clear();
    axis_circles().clear();
    drawing_axis().clear();
}

void unnote_texts()
{
    for (int d = 0; d < GDRV_COUNT; d++)
        if (real[d])
            gep_GSetDriver(d, real[d]);
}

// The canvas in device units, a unit wider on each side.
Box canvas_of(GoGraph *g)
{
    double cc[4] = {0, 0, static_cast<double>(g->canvas->modes.ccextent[0]),
                    static_cast<double>(g->canvas->modes.ccextent[1])};
    GVector in{GV_DOUBLE, 0, 2, 2, {cc, nullptr, nullptr}}, out{};
    EXPECT_EQ(GTransformPoints(g->canvas, GCS_CC, GCS_DC, &in, &out), 0);
    const Box b{std::min(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)) - 1,
                std::min(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)) - 1,
                std::max(gvector_GGetValue(&out, 0, 0), gvector_GGetValue(&out, 1, 0)) + 1,
                std::max(gvector_GGetValue(&out, 0, 1), gvector_GGetValue(&out, 1, 1)) + 1};
    gvector_GFreeVectorData(&out);
    return b;
}

std::string describe(const Text &t)
{
    std::ostringstream s;
    s << '"' << t.what << "\" " << t.box.x0 << ".." << t.box.x1 << " x " << t.box.y0 << ".." << t.box.y1;
    return s.str();
}

// No two texts meet (with `edges`, not even edge to edge), and each lies
// inside the canvas.
void expect_apart_and_inside(const std::vector<Text> &all, const Box &canvas, bool edges = true)
{
    for (size_t i = 0; i < all.size(); i++) {
        const Box &a = all[i].box;
        EXPECT_TRUE(a.x0 >= canvas.x0 && a.x1 <= canvas.x1 && a.y0 >= canvas.y0 && a.y1 <= canvas.y1)
            << describe(all[i]) << " leaves the canvas " << canvas.x0 << ".." << canvas.x1 << " x " << canvas.y0
            << ".." << canvas.y1;
        for (size_t j = 0; j < i; j++)
            EXPECT_FALSE(edges ? a.meets(all[j].box) : a.overlaps(all[j].box))
                << describe(all[j]) << " and " << describe(all[i]) << " meet";
    }
}

// No text meets an axis line, nor a circle of a polar graph's axes: a
// circle meets a box when its radius lies between the box's nearest and
// farthest distance from its centre.
void expect_off_the_axes(const std::vector<Text> &all, const std::vector<Segment> &lines,
                         const std::vector<Circle> &circles = {})
{
    for (const Text &t : all) {
        for (const Segment &l : lines)
            EXPECT_FALSE(t.box.crossed_by(l.ax, l.ay, l.bx, l.by))
                << describe(t) << " on the " << l.axis << " axis line " << l.ax << "," << l.ay << " .. " << l.bx << ","
                << l.by;
        const Box &b = t.box;
        for (const Circle &c : circles) {
            const double near = std::hypot(std::clamp(c.cx, b.x0, b.x1) - c.cx, std::clamp(c.cy, b.y0, b.y1) - c.cy);
            const double far = std::hypot(std::max(std::fabs(b.x0 - c.cx), std::fabs(b.x1 - c.cx)),
                                          std::max(std::fabs(b.y0 - c.cy), std::fabs(b.y1 - c.cy)));
            EXPECT_FALSE(near <= c.r && c.r <= far)
                << describe(t) << " on the circle of radius " << c.r << " about " << c.cx << "," << c.cy;
        }
    }
}

// The gallery's kinds and the line kind, which the gallery leaves out.
std::vector<const kindcase::Case *> every_kind()
{
    static const kindcase::Case line{
        nullptr, "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 AND SDATE<STRTODATE('01/01/24')+60", GK_LINE,
        nullptr, nullptr, 60};
    std::vector<const kindcase::Case *> all{&line};
    for (const kindcase::Case &c : kindcase::cases)
        all.push_back(&c);
    return all;
}

class LabelsDemo : public godemo::DemoGraphTest {
protected:
    // The datasets of a gallery case: its query and any overlay.
    static std::pair<int, int> data_of(const kindcase::Case &c)
    {
        if (c.before)
            statement(c.before);
        const int d = query(c.query);
        return {d, c.overlay ? query(c.overlay) : d};
    }
    void TearDown() override
    {
        unnote_texts();
        DemoGraphTest::TearDown();
    }
};

// A graph of `kind` over datasets first..last on a canvas of w x h, as the
// display window makes one, with the gallery's properties and axis titles,
// drawn once on the current device; `inspect` sees it before it goes.
struct Fonts {
    int label, title;
    const char *what;
};
// The format's own fonts (labels in the stroke font, titles in the
// device's), everything in the device's fonts, everything stroked.
constexpr Fonts fonts[] = {{1, 0, "the format's fonts"}, {0, 0, "device fonts"}, {1, 1, "stroke fonts"}};

void draw_kind(const kindcase::Case &c, int first, int last, int w, int h, const Fonts &font,
               const std::function<void(GoGraph *)> &inspect)
{
    GoFormat format = *goprop_go_default_graph_format();
    GoGraph *g = nullptr;
    const int placement[4] = {0, 0, w, h};
    ASSERT_EQ(gomain_graph_class[0]->create(&g, nullptr, placement), 1);
    g->format = &format;
    g->kind = c.kind;
    gomain_graph_class[c.kind]->mutate(g, 0);
    g->first = first;
    g->last = last;
    for (int d = first; d <= last; d++)
        gomain_graph_class[c.kind]->setdata(g, d);
    if (c.properties)
        c.properties(g);
    // Values on where the kind has them: the contour's levels (the
    // gallery's probes turn them off) take the value axis's format.
    if (c.kind == GK_CONTOUR)
        goprop_go_set_property(g, GP_YLABELFORMAT, 0, "");
    kindcase::set_int(g, GP_LABELFONT, font.label);
    kindcase::set_int(g, GP_TITLEFONT, font.title);
    goprop_go_set_property(g, GP_XTITLE, 0, "Across the data");
    goprop_go_set_property(g, GP_YTITLE, 0, "Up the data");
    goprop_go_set_property(g, GP_ZTITLE, 0, "Into the data");
    uint64_t flags = 0;
    gomain_graph_class[c.kind]->draw(g, GO_PROPERTIES, &flags);
    if (inspect)
        inspect(g);
    gostd_std_destroy_graph(g);
    gomain_go_close_device();
}

// On the recording driver, every gallery kind at the three window sizes,
// in the stroke font (texts measured by their own segments) and in the
// device font (measured as the driver measures them), and as the format
// mixes them: texts apart, on the canvas and off the axis lines.
TEST_F(LabelsDemo, EveryKindKeepsItsTextsApartOffItsAxesAndOnTheCanvasAtEachSize)
{
    struct Size {
        int w, h;
    } sizes[] = {{640, 480}, {800, 600}, {1280, 1024}};
    for (const kindcase::Case *kind : every_kind()) {
        const kindcase::Case &c = *kind;
        SCOPED_TRACE(gokind_name(c.kind));
        const auto [d, last] = data_of(c);
        for (const Size &s : sizes)
            for (const Fonts &font : fonts) {
                SCOPED_TRACE(std::to_string(s.w) + " x " + std::to_string(s.h) + ", " + font.what);
                note_texts();
                Box canvas{};
                draw_kind(c, d, last, s.w, s.h, font, [&](GoGraph *g) { canvas = canvas_of(g); });
                unnote_texts();
                EXPECT_GE(texts().size(), 4u) << "labels and titles drawn";
                expect_apart_and_inside(texts(), canvas);
                // The polar kind's texts keep off its circles and radial
                // lines too.
                std::vector<Segment> lines = axis_lines();
                if (c.kind != GK_POLAR)
                    std::erase_if(lines, [](const Segment &l) { return l.axis == "radii" || l.axis == "circles"; });
                expect_off_the_axes(texts(), lines, c.kind == GK_POLAR ? axis_circles() : std::vector<Circle>{});
                if (c.kind == GK_POLAR) {
                    EXPECT_FALSE(axis_circles().empty()) << "the polar circles noted";
                    EXPECT_TRUE(std::any_of(axis_lines().begin(), axis_lines().end(),
                                            [](const Segment &l) { return l.axis == "radii"; }))
                        << "the radial lines noted";
                }
            }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        gokit::boxes().clear();
    }
}

// On paper and in image files: every gallery kind written as EPS, PNG and
// HP-GL, in the stroke font, as the format mixes the fonts and, where the
// driver measures its own fonts (the image's and the plotter's), in the
// device's fonts throughout.  The PostScript driver cannot measure the
// printer's fonts, so its texts in them have no box to test.
TEST_F(LabelsDemo, EveryKindKeepsItsTextsApartAndOnThePageOfEachDevice)
{
    char tmpl[] = "/tmp/vx-grlabels-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    grec::remove();
    gpinit_GInstallDriver();
    giinit_GInstallDriver();
    glinit_GInstallDriver();
    static std::string prolog, hpgl_prolog, hpgl_epilog;
    prolog = gokit::build_dir() + "/etc/prolog.ps";
    hpgl_prolog = gokit::build_dir() + "/etc/prolog.hpgl";
    hpgl_epilog = gokit::build_dir() + "/etc/epilog.hpgl";
    GoDisplayHooks h{};
    h.show_error = gokit::record_box;
    h.ps_prolog = [] { return prolog.c_str(); };
    h.hpgl_prolog = [] { return hpgl_prolog.c_str(); };
    h.hpgl_epilog = [] { return hpgl_epilog.c_str(); };
    go_set_display_hooks(&h);
    struct Device {
        const char *name;
        int type;
        const char *file;
        bool own_fonts;
    } devices[] = {{"EPS", 2, "graph.eps", false}, {"PNG", 5, "graph.png", true}, {"HP-GL", 3, "graph.hpgl", true}};
    for (const kindcase::Case *kind : every_kind()) {
        const kindcase::Case &c = *kind;
        SCOPED_TRACE(gokind_name(c.kind));
        const auto [d, last] = data_of(c);
        for (const Device &v : devices)
            for (const Fonts &font : fonts) {
                if (font.label == 0 && !v.own_fonts)
                    continue;
                SCOPED_TRACE(std::string(v.name) + ", " + font.what);
                GoPrintSettings ps = kindpic::file_settings(v.type, dir + "/" + v.file);
                ASSERT_EQ(gomain_go_set_device_type(v.type, &ps, 0), 1);
                note_texts();
                Box canvas{};
                draw_kind(c, d, last, 600, 450, font, [&](GoGraph *g) { canvas = canvas_of(g); });
                unnote_texts();
                gomain_go_set_device_type(0, nullptr, 0);
                EXPECT_GE(texts().size(), 4u) << "labels and titles drawn";
                expect_apart_and_inside(texts(), canvas, false);
            }
        EXPECT_TRUE(gokit::boxes().empty()) << gokit::boxes().front();
        gokit::boxes().clear();
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
