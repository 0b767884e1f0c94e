// The installed program driven from outside as a user drives it: xdotool
// on the test X server, its windows found by their properties and their
// place in the window tree, its pixels read back from the screen.  Shared
// by the window tests and the road tests of tests/main.
#pragma once

#include "vxtest.h"
#include "vxtest_x.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <csignal>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace xwin {

using namespace std::chrono_literals;

inline std::string launcher() { return vxtest::install_dir() + "/bin/vostrelane"; }

using vxtest::xdotool;

inline int ignore_x_errors(Display *, XErrorEvent *) { return 0; }

struct Rect {
    int x = 0, y = 0, w = 0, h = 0;
    bool meets(const Rect &o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
    Rect grown(int by) const { return {x - by, y - by, w + 2 * by, h + 2 * by}; }
};

inline std::ostream &operator<<(std::ostream &os, const Rect &r)
{
    return os << r.w << "x" << r.h << "+" << r.x << "+" << r.y;
}

inline Rect root_rect(Display *dpy, Window w)
{
    Window root, child;
    int x = 0, y = 0, rx = 0, ry = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, w, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    XTranslateCoordinates(dpy, w, root, 0, 0, &rx, &ry, &child);
    return {rx, ry, static_cast<int>(width), static_cast<int>(height)};
}

// What a window takes on the screen: the window manager's frame round it
// (the root's child that holds it, with its border), or the window itself.
inline Rect frame_rect(Display *dpy, Window w)
{
    Window top = w;
    for (int depth = 0; depth < 16; depth++) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned n = 0;
        if (!XQueryTree(dpy, top, &root, &parent, &children, &n))
            return {};
        if (children)
            XFree(children);
        if (!parent || parent == root)
            break;
        top = parent;
    }
    if (top == w)
        return root_rect(dpy, w);
    Window root = 0;
    int x = 0, y = 0;
    unsigned width = 0, height = 0, border = 0, depth = 0;
    if (!XGetGeometry(dpy, top, &root, &x, &y, &width, &height, &border, &depth))
        return {};
    return {x, y, static_cast<int>(width + 2 * border), static_cast<int>(height + 2 * border)};
}

// True when `r` lies wholly on a screen `s`.
inline bool inside(const Rect &r, const Rect &s)
{
    return r.x >= s.x && r.y >= s.y && r.x + r.w <= s.x + s.w && r.y + r.h <= s.y + s.h;
}

inline bool viewable(Display *dpy, Window w)
{
    XWindowAttributes a{};
    return XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable;
}

// A window's title (WM_NAME), empty when it has none.
inline std::string window_title(Display *dpy, Window w)
{
    char *name = nullptr;
    std::string title;
    if (XFetchName(dpy, w, &name) && name)
        title = name;
    if (name)
        XFree(name);
    return title;
}

// The program's shown top-level windows (by WM_CLASS), with their titles;
// with `with_help`, the help window its help server shows as well.
inline void program_windows(Display *dpy, Window w, std::vector<std::pair<Window, std::string>> &out,
                            bool with_help = false)
{
    XClassHint hint;
    if (XGetClassHint(dpy, w, &hint)) {
        const bool ours = std::string(hint.res_class) == "Vostrelane" ||
                          (with_help && std::string(hint.res_name) == "qelhelp");
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (ours && viewable(dpy, w))
            out.emplace_back(w, window_title(dpy, w));
        return;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; i++)
            program_windows(dpy, children[i], out, with_help);
        if (children)
            XFree(children);
    }
}

// The application shell (the query window): the one with WM_COMMAND.
inline Window query_window(Display *dpy)
{
    std::vector<std::pair<Window, std::string>> all;
    program_windows(dpy, DefaultRootWindow(dpy), all);
    for (auto &[w, title] : all) {
        char **argv = nullptr;
        int argc = 0;
        if (XGetCommand(dpy, w, &argv, &argc)) {
            if (argv)
                XFreeStringList(argv);
            return w;
        }
    }
    return 0;
}

inline Window titled(Display *dpy, const std::string &prefix)
{
    std::vector<std::pair<Window, std::string>> all;
    program_windows(dpy, DefaultRootWindow(dpy), all);
    for (auto &[w, title] : all)
        if (title.rfind(prefix, 0) == 0)
            return w;
    return 0;
}

// The help window its help server shows, 0 while none is shown.
inline Window titled_help(Display *dpy)
{
    std::vector<std::pair<Window, std::string>> all;
    program_windows(dpy, DefaultRootWindow(dpy), all, true);
    for (auto &[w, title] : all)
        if (title.rfind("Vostrelane Help", 0) == 0)
            return w;
    return 0;
}

// The biggest window inside `w` (the query window's scrolled canvas, the
// display window's canvas), in root coordinates.
inline Rect biggest_inside(Display *dpy, Window w, int depth = 0)
{
    Rect best{};
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (depth > 12 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
        return best;
    for (unsigned i = 0; i < n; i++) {
        if (!viewable(dpy, children[i]))
            continue;
        Rect r = root_rect(dpy, children[i]);
        Rect inner = biggest_inside(dpy, children[i], depth + 1);
        for (const Rect &c : {r, inner})
            if (depth > 0 && static_cast<long>(c.w) * c.h > static_cast<long>(best.w) * best.h)
                best = c;
        if (depth == 0 && static_cast<long>(inner.w) * inner.h > static_cast<long>(best.w) * best.h)
            best = inner;
    }
    if (children)
        XFree(children);
    return best;
}

// The query window's tools: its top, down to where its scrolled canvas begins.
inline Rect tools_of(Display *dpy, Window query)
{
    const Rect q = root_rect(dpy, query);
    const Rect canvas = biggest_inside(dpy, query);
    return {q.x, q.y, q.w, std::max(0, canvas.y - q.y)};
}

// The query window's Run and New buttons (gadgets, without windows of their
// own): the strip under the target button, the one window of the tools
// smaller than the tool buttons.
inline Rect run_and_new(Display *dpy, Window query)
{
    const Rect tools = tools_of(dpy, query);
    Rect target{};
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (depth > 12 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
            return;
        for (unsigned i = 0; i < n; i++) {
            if (!viewable(dpy, children[i]))
                continue;
            const Rect r = root_rect(dpy, children[i]);
            if (r.w > 20 && r.w < 50 && r.h > 20 && r.h < 36 && r.y >= tools.y && r.y + r.h <= tools.y + tools.h)
                target = r;
            walk(children[i], depth + 1);
        }
        if (children)
            XFree(children);
    };
    walk(query, 0);
    if (!target.w)
        return {};
    return {target.x, target.y + target.h, target.w, 52};
}

// The Run button alone: the upper of the two.
inline Rect run_button(Display *dpy, Window query)
{
    const Rect both = run_and_new(dpy, query);
    return {both.x, both.y, both.w, both.h / 2};
}

// The widest leaf window of the height of a text line inside `w` (the
// DOZ dialog's statement field).
inline Window text_line(Display *dpy, Window w, int depth = 0)
{
    Window best = 0;
    int best_w = 0;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (depth > 12 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
        return 0;
    for (unsigned i = 0; i < n; i++) {
        if (!viewable(dpy, children[i]))
            continue;
        const Rect r = root_rect(dpy, children[i]);
        Window inner = text_line(dpy, children[i], depth + 1);
        if (inner && root_rect(dpy, inner).w > best_w) {
            best = inner;
            best_w = root_rect(dpy, inner).w;
        }
        Window kr, kp, *kids = nullptr;
        unsigned kn = 0;
        const bool leaf = XQueryTree(dpy, children[i], &kr, &kp, &kids, &kn) && kn == 0;
        if (kids)
            XFree(kids);
        if (leaf && r.h >= 20 && r.h <= 40 && r.w >= 200 && r.w > best_w) {
            best = children[i];
            best_w = r.w;
        }
    }
    if (children)
        XFree(children);
    return best;
}

// The part of `r` on the screen (a window manager's frame may push a
// window past an edge).
inline Rect on_screen(Display *dpy, const Rect &r)
{
    const int sw = DisplayWidth(dpy, DefaultScreen(dpy)), sh = DisplayHeight(dpy, DefaultScreen(dpy));
    const int x = std::max(r.x, 0), y = std::max(r.y, 0);
    return {x, y, std::max(0, std::min(r.x + r.w, sw) - x), std::max(0, std::min(r.y + r.h, sh) - y)};
}

// The screen's pixels in `r` (its part on the screen).
inline std::vector<unsigned long> pixels(Display *dpy, const Rect &in)
{
    const Rect r = on_screen(dpy, in);
    std::vector<unsigned long> out;
    if (r.w <= 0 || r.h <= 0)
        return out;
    XImage *im = XGetImage(dpy, DefaultRootWindow(dpy), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
    if (!im)
        return out;
    out = vxtest::image_pixels(im);
    XDestroyImage(im);
    return out;
}

inline void type_keys(Window w, const std::vector<std::string> &keys)
{
    const std::string id = std::to_string(w);
    vxtest::run({xdotool, "mousemove", "--window", id, "5", "5"});
    vxtest::run({xdotool, "windowfocus", "--sync", id});
    std::vector<std::string> argv{xdotool, "key", "--clearmodifiers"};
    argv.insert(argv.end(), keys.begin(), keys.end());
    vxtest::run(argv);
}

inline void send_delete(Display *dpy, Window w)
{
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(dpy, w, False, NoEventMask, &ev);
    XFlush(dpy);
}

// The viewable override-redirect windows at the top (posted menus).
inline int posted_menus(Display *dpy)
{
    int n = 0;
    Window root, parent, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &count))
        return 0;
    for (unsigned i = 0; i < count; i++) {
        XWindowAttributes a{};
        if (XGetWindowAttributes(dpy, children[i], &a) && a.override_redirect && a.map_state == IsViewable)
            n++;
    }
    if (children)
        XFree(children);
    return n;
}

// ---- the canvas's tables, found in its pixels --------------------------------------------

// A pixel of the lines and letters (black on the canvas's white).
inline bool ink(unsigned long p)
{
    return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255) < 200;
}

// A table's column headers: the band between the two lines that run the
// table's width, and the x of each vertical line across the band (the
// first and last are the table's sides).
struct Header {
    int top = 0, bottom = 0;
    std::vector<int> edges;
    // The middle of column `i`, in root coordinates.
    int x(int i) const { return (edges[i] + edges[i + 1]) / 2; }
    int y() const { return (top + bottom) / 2; }
    Rect cell(int i) const { return {edges[i] + 2, top + 1, edges[i + 1] - edges[i] - 3, bottom - top - 1}; }
};

struct Image {
    Rect at;
    std::vector<unsigned long> p;
    bool ink_at(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < at.w && y < at.h && ink(p[static_cast<size_t>(y) * at.w + x]);
    }
};

inline Image grab(Display *dpy, const Rect &r) { return {on_screen(dpy, r), pixels(dpy, r)}; }

// The headers of the tables the rectangle shows, top to bottom.
inline std::vector<Header> headers(Display *dpy, const Rect &view)
{
    const Image im = grab(dpy, view);
    struct Line {
        int y0, y1, x0, x1;
    };
    std::vector<Line> lines;
    for (int y = 0; y < im.at.h; y++) {
        for (int x = 0; x < im.at.w;) {
            if (!im.ink_at(x, y)) {
                x++;
                continue;
            }
            int end = x;
            while (end < im.at.w && im.ink_at(end, y))
                end++;
            if (end - x >= 80) {
                // A line one pixel below another of the same extent is the same line.
                auto same = std::find_if(lines.begin(), lines.end(), [&](const Line &l) {
                    return l.y1 == y - 1 && std::abs(l.x0 - x) <= 1 && std::abs(l.x1 - (end - 1)) <= 1;
                });
                if (same != lines.end())
                    same->y1 = y;
                else
                    lines.push_back({y, y, x, end - 1});
            }
            x = end;
        }
    }
    std::vector<Header> found;
    for (size_t i = 0; i + 1 < lines.size(); i++) {
        const Line &a = lines[i];
        for (size_t j = i + 1; j < lines.size(); j++) {
            const Line &b = lines[j];
            if (b.y0 - a.y1 > 40)
                break;
            if (b.y0 - a.y1 < 10 || std::abs(a.x0 - b.x0) > 1 || std::abs(a.x1 - b.x1) > 1)
                continue;
            Header h;
            h.top = a.y1 + 1;
            h.bottom = b.y0 - 1;
            for (int x = a.x0; x <= a.x1; x++) {
                bool across = true;
                for (int y = h.top; y <= h.bottom && across; y++)
                    across = im.ink_at(x, y);
                if (across && (h.edges.empty() || h.edges.back() < x - 1))
                    h.edges.push_back(x);
            }
            for (int &e : h.edges)
                e += im.at.x;
            h.top += im.at.y;
            h.bottom += im.at.y;
            if (h.edges.size() >= 2)
                found.push_back(h);
            i = j;
            break;
        }
    }
    return found;
}

// The share of a rectangle's pixels that are ink (a selected column's
// header is drawn inverted).
inline double ink_share(Display *dpy, const Rect &r)
{
    const std::vector<unsigned long> p = pixels(dpy, r);
    if (p.empty())
        return 0;
    return static_cast<double>(std::count_if(p.begin(), p.end(), ink)) / static_cast<double>(p.size());
}

// ---- windows inside a dialog -------------------------------------------------------------

// The viewable windows inside `w` that have no windows inside them, in
// root coordinates.
inline void leaves(Display *dpy, Window w, std::vector<std::pair<Window, Rect>> &out, int depth = 0)
{
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (depth > 14 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
        return;
    for (unsigned i = 0; i < n; i++) {
        if (!viewable(dpy, children[i]))
            continue;
        Window r2, p2, *kids = nullptr;
        unsigned kn = 0;
        XQueryTree(dpy, children[i], &r2, &p2, &kids, &kn);
        if (kids)
            XFree(kids);
        if (kn == 0)
            out.emplace_back(children[i], root_rect(dpy, children[i]));
        else
            leaves(dpy, children[i], out, depth + 1);
    }
    if (children)
        XFree(children);
}

// The text fields of a dialog (leaf windows of a text line's height),
// top to bottom, left to right.
inline std::vector<Rect> text_fields(Display *dpy, Window dialog)
{
    std::vector<std::pair<Window, Rect>> all;
    leaves(dpy, dialog, all);
    std::vector<Rect> fields;
    for (auto &[w, r] : all)
        if (r.h >= 20 && r.h <= 40 && r.w >= 40)
            fields.push_back(r);
    std::sort(fields.begin(), fields.end(), [](const Rect &a, const Rect &b) {
        return a.y != b.y ? a.y < b.y : a.x < b.x;
    });
    return fields;
}

// What the program offers as PRIMARY (as a string), asked for by a window
// of the test's own; empty when nobody answers within the bound.
inline std::string primary(Display *dpy)
{
    Window w = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom prop = XInternAtom(dpy, "VX_ROAD_SELECTION", False);
    XConvertSelection(dpy, XA_PRIMARY, XA_STRING, prop, w, CurrentTime);
    XFlush(dpy);
    XEvent ev{};
    std::string text;
    if (vxtest::wait_for([&] { return XCheckTypedWindowEvent(dpy, w, SelectionNotify, &ev) == True; }, 10s) &&
        ev.xselection.property != None) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char *data = nullptr;
        XGetWindowProperty(dpy, w, prop, 0, 1 << 16, True, AnyPropertyType, &type, &format, &n, &after, &data);
        if (data) {
            text.assign(reinterpret_cast<char *>(data), n);
            XFree(data);
        }
    }
    XDestroyWindow(dpy, w);
    return text;
}

// The text of a text field: a triple click selects it all, PRIMARY reads it.
inline std::string field_text(Display *dpy, const Rect &field)
{
    vxtest::pointer_to(0, field.x + 6, field.y + field.h / 2);
    vxtest::run({xdotool, "click", "--repeat", "3", "--delay", "60", "1"});
    return primary(dpy);
}

// A field's text once it reads `want` (else the last reading): a read's
// clicks that follow another's within the multi-click time go on with its
// cycle (a word, the line, the whole text), so a reading is taken again.
inline std::string field_reading(Display *dpy, const Rect &field, const std::string &want)
{
    std::string got;
    vxtest::wait_for([&] { return (got = field_text(dpy, field)) == want; }, 10s);
    return got;
}

// A text field's text replaced by `text` (its window's shell holding the
// keyboard focus): a triple click selects the text, the typing replaces it.
// A triple click is one only while each click follows the last within the
// multi-click time, which a busy machine can miss (the typing then goes in
// beside the old text): the field is read back, and typed again until it
// holds the text (a bounded number of times).
inline void retype(Display *dpy, const Rect &field, const std::string &text)
{
    for (int attempt = 0; attempt < 5; attempt++) {
        vxtest::pointer_to(0, field.x + 6, field.y + field.h / 2);
        vxtest::run({xdotool, "click", "--repeat", "3", "--delay", "60", "1"});
        vxtest::run({xdotool, "type", text});
        std::string got;
        if (vxtest::wait_for([&] { return (got = field_text(dpy, field)) == text; }, 3s))
            return;
    }
}

inline void click(int x, int y, int button = 1)
{
    vxtest::pointer_to(0, x, y);
    vxtest::run({xdotool, "click", std::to_string(button)});
}

// ---- a dialog's buttons, found in its pixels ---------------------------------------------

// Where a dialog's foot begins (a root y): below its windows as wide as
// its work area (wider than any button of the row).  The foot's separator
// and buttons are no windows but drawn by the dialog's own window when the
// program takes its exposure, which a busy program may do well after its
// work area's windows are drawn: until then the foot is blank, and a line
// of the work area (a scale's) above it must not pass for a button.  The
// window filling the whole dialog is the one the foot is drawn in.
inline int foot_top(Display *dpy, Window dialog, const Rect &whole)
{
    int top = whole.y;
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (depth > 4 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
            return;
        for (unsigned i = 0; i < n; i++) {
            const Rect r = root_rect(dpy, children[i]);
            if (!viewable(dpy, children[i]))
                continue;
            if (r.w >= whole.w && r.h >= whole.h)
                walk(children[i], depth + 1);
            else if (r.w > whole.w * 70 / 100)
                top = std::max(top, r.y + r.h);
        }
        if (children)
            XFree(children);
    };
    walk(dialog, 0);
    return top;
}

// The push buttons along a dialog's foot (OK, Apply, Cancel, Help; a help
// window's Close), as the screen shows them: a button's bottom shadow is a
// line of one colour, not the dialog's own, as wide as the button, and
// every button of the row has it on the same line.  The line searched is
// the one below the foot's separator (a line across the whole dialog)
// that crosses the most such lines, in the foot (below the work area's
// windows; see foot_top); each button is given as its shadow's span, one
// pixel high.  Empty when the foot on the screen shows no button (not yet
// drawn; a dialog cut short at the screen's edge shows its controls there).
inline std::vector<Rect> button_row(Display *dpy, Window dialog)
{
    const Rect whole = root_rect(dpy, dialog);
    const int top_y = std::max(whole.y + whole.h - std::min(whole.h, 110), foot_top(dpy, dialog, whole));
    const Rect seen = on_screen(dpy, {whole.x, top_y, whole.w, whole.y + whole.h - top_y});
    if (seen.w < 40 || seen.h < 20)
        return {};
    const std::vector<unsigned long> px = pixels(dpy, seen);
    if (px.size() != static_cast<size_t>(seen.w) * static_cast<size_t>(seen.h))
        return {};
    std::map<unsigned long, size_t> counts;
    for (unsigned long p : px)
        counts[p]++;
    const unsigned long background =
        std::max_element(counts.begin(), counts.end(), [](auto &a, auto &b) { return a.second < b.second; })->first;
    // The runs of one colour other than the background along a line.
    auto runs = [&](int y) {
        std::vector<Rect> out;
        const unsigned long *line = px.data() + static_cast<size_t>(y) * static_cast<size_t>(seen.w);
        for (int x = 0; x < seen.w;) {
            int end = x + 1;
            while (end < seen.w && line[end] == line[x])
                end++;
            if (line[x] != background)
                out.push_back({seen.x + x, seen.y + y, end - x, 1});
            x = end;
        }
        return out;
    };
    // Below the lowest separator, if the foot has one (above the shadow
    // round the whole dialog, which its last lines may show).
    int top = 0;
    for (int y = seen.h - 7; y >= 0 && !top; y--)
        for (const Rect &r : runs(y))
            if (r.w >= whole.w * 85 / 100)
                top = y + 1;
    std::vector<Rect> best;
    for (int y = seen.h - 1; y >= top; y--) {
        std::vector<Rect> found;
        for (const Rect &r : runs(y))
            if (r.w >= 24 && r.w <= whole.w * 70 / 100)
                found.push_back(r);
        if (found.size() > best.size())
            best = found;
    }
    return best;
}

// The buttons that may close a dialog without doing anything, the likelier
// first: Cancel (or a Close where there is no Cancel) stands before Help,
// which ends the framework's rows (OK, Apply, Cancel, Help; OK, Cancel,
// Help; Reset, Close, Help; Close, Help); a file selection's row (OK,
// Filter, Cancel) ends with it; a row of one button is that button.
inline std::vector<Rect> closing_buttons(const std::vector<Rect> &row)
{
    if (row.size() < 2)
        return row;
    return {row[row.size() - 2], row.back()};
}

// The query tools (the 9 buttons of the query tool box), in the order they
// stand: expression, statistic, sort, join, transfer; condition, variable,
// group, row edit.
enum Tool { EXPRESSION, STATISTIC, SORT, JOIN, TRANSFER, CONDITION, VARIABLE, GROUP, ROW_EDIT };

inline std::vector<Rect> query_tools(Display *dpy, Window query)
{
    std::vector<Rect> tools;
    std::function<void(Window, int)> walk = [&](Window w, int depth) {
        Window root, parent, *children = nullptr;
        unsigned n = 0;
        if (depth > 12 || !XQueryTree(dpy, w, &root, &parent, &children, &n))
            return;
        if (n == 9 && tools.empty()) {
            for (unsigned i = 0; i < n; i++)
                tools.push_back(root_rect(dpy, children[i]));
        }
        for (unsigned i = 0; i < n && tools.empty(); i++)
            walk(children[i], depth + 1);
        if (children)
            XFree(children);
    };
    walk(query, 0);
    std::sort(tools.begin(), tools.end(), [](const Rect &a, const Rect &b) {
        return std::abs(a.y - b.y) > 4 ? a.y < b.y : a.x < b.x;
    });
    return tools;
}

// A query tool pressed, dragged onto a root point and let go; false when
// the tool box was not found.
inline bool drop_tool(Display *dpy, Window query, Tool tool, int x, int y)
{
    const std::vector<Rect> tools = query_tools(dpy, query);
    if (tools.size() != 9)
        return false;
    const Rect &t = tools[tool];
    vxtest::pointer_to(0, t.x + t.w / 2, t.y + t.h / 2);
    vxtest::run({xdotool, "mousedown", "1"});
    for (int step = 1; step <= 4; step++) {
        const int sx = t.x + t.w / 2 + (x - t.x - t.w / 2) * step / 4;
        const int sy = t.y + t.h / 2 + (y - t.y - t.h / 2) * step / 4;
        vxtest::pointer_to(0, sx, sy);
    }
    vxtest::run({xdotool, "mouseup", "1"});
    return true;
}

class ProgramWindows : public ::testing::Test {
protected:
    Display *dpy = nullptr;
    void SetUp() override
    {
        XSetErrorHandler(ignore_x_errors);
        dpy = XOpenDisplay(nullptr);
        ASSERT_NE(dpy, nullptr);
    }
    void TearDown() override
    {
        if (dpy)
            XCloseDisplay(dpy);
    }
    Rect screen() const
    {
        return {0, 0, DisplayWidth(dpy, DefaultScreen(dpy)), DisplayHeight(dpy, DefaultScreen(dpy))};
    }
    // Both windows of a program started with `args`, shown.
    bool both_windows(const std::string &title, Window &query, Window &display)
    {
        vxtest::wait_for([&] { return (display = titled(dpy, title)) != 0 && (query = query_window(dpy)) != 0; },
                         60s);
        return query && display && vxtest::wait_for([&] { return viewable(dpy, query) && viewable(dpy, display); }, 30s);
    }
    // A program window shown that is none of `known` (a tool's tip, which
    // the window manager does not place, is none).
    Window new_window(const std::set<Window> &known, std::chrono::milliseconds bound)
    {
        Window found = 0;
        vxtest::wait_for(
            [&] {
                std::vector<std::pair<Window, std::string>> all;
                program_windows(dpy, DefaultRootWindow(dpy), all, true);
                for (auto &[w, title] : all) {
                    XWindowAttributes a{};
                    if (!known.count(w) && XGetWindowAttributes(dpy, w, &a) && !a.override_redirect)
                        found = w;
                }
                return found != 0;
            },
            bound);
        return found;
    }
    // Closes `w` by `key` typed into it, else (no key, or the key left it
    // shown) by the window manager's close.
    bool close_window(Window w, const char *key)
    {
        for (int attempt = 0; attempt < 3 && viewable(dpy, w); attempt++) {
            if (key) {
                vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(w)});
                vxtest::run({xdotool, "key", key});
                if (vxtest::wait_for([&] { return !viewable(dpy, w); }, 5s))
                    return true;
            }
            send_delete(dpy, w);
            vxtest::wait_for([&] { return !viewable(dpy, w); }, 5s);
        }
        return !viewable(dpy, w);
    }
    // Closes a dialog or box as a user does: Escape, or the window manager's
    // close for the windows that take no Escape (the DOZ dialog, a command
    // box with a Close button of its own, and the help window), where the
    // key would only leave them shown.
    bool dismiss(Window w)
    {
        const std::string title = window_title(dpy, w);
        const bool no_escape = title == "DOZ Query" || title.rfind("Vostrelane Help", 0) == 0;
        return close_window(w, no_escape ? nullptr : "Escape");
    }
    // A dialog's button row once it is drawn (the same row found twice in
    // a row); empty when its foot on the screen shows none.
    std::vector<Rect> buttons_of(Window w)
    {
        std::vector<Rect> row, last;
        auto same = [](const std::vector<Rect> &a, const std::vector<Rect> &b) {
            return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const Rect &p, const Rect &q) {
                       return p.x == q.x && p.y == q.y && p.w == q.w;
                   });
        };
        vxtest::wait_for(
            [&] {
                row = button_row(dpy, w);
                const bool steady = !row.empty() && same(row, last);
                last = row;
                return steady;
            },
            10s);
        return row;
    }
    // Closes a dialog as a user does with the mouse: a click on its Cancel
    // (or Close) button, which must lie on the screen; false, with the
    // reason, when there is none or the click leaves the dialog shown.
    bool click_cancel(Window w, std::string &why)
    {
        const std::vector<Rect> row = buttons_of(w);
        const Rect at = root_rect(dpy, w), s{0, 0, DisplayWidth(dpy, DefaultScreen(dpy)),
                                              DisplayHeight(dpy, DefaultScreen(dpy))};
        if (row.empty()) {
            why = "no button row on the screen at the foot of " + rect_text(at);
            return false;
        }
        // (The row is found by the buttons' bottom shadows: a click goes a
        // little above.)  The button before the last first; where that one
        // leaves the dialog shown (a file selection's Filter), the last.
        std::string tried;
        for (const Rect &cancel : closing_buttons(row)) {
            const Rect face{cancel.x + 2, cancel.y - 8, cancel.w - 4, 6};
            if (!inside(face, s)) {
                why = "Cancel at " + rect_text(face) + " off the screen";
                return false;
            }
            click(face.x + face.w / 2, face.y + face.h / 2);
            if (vxtest::wait_for([&] { return !viewable(dpy, w); }, tried.empty() ? 5s : 10s))
                return true;
            tried += " " + rect_text(face);
        }
        why = "clicks on" + tried + " (of a row of " + std::to_string(row.size()) + ") left " + rect_text(at) +
              " shown";
        return false;
    }
    static std::string rect_text(const Rect &r)
    {
        std::ostringstream os;
        os << r;
        return os.str();
    }
    // A statement typed into the DOZ dialog (opened by its key on the query
    // window) and run with Return.
    bool type_statement(Window query, const std::string &statement)
    {
        Window doz = 0;
        for (int attempt = 0; attempt < 3 && !doz; attempt++) {
            type_keys(query, {"ctrl+q"});
            vxtest::wait_for([&] { return (doz = titled(dpy, "DOZ Query")) != 0; }, 10s);
        }
        if (!doz)
            return false;
        Window line = 0;
        if (!vxtest::wait_for([&] { return (line = text_line(dpy, doz)) != 0; }, 10s))
            return false;
        vxtest::run({xdotool, "windowfocus", "--sync", std::to_string(doz)});
        vxtest::pointer_to(line, 6, 6);
        vxtest::run({xdotool, "click", "1"});
        vxtest::run({xdotool, "key", "End"});
        vxtest::run({xdotool, "key", "--repeat", "60", "BackSpace"});
        vxtest::run({xdotool, "type", statement});
        vxtest::run({xdotool, "key", "Return"});
        return true;
    }
    static int end(vxtest::Child &child, int sig = SIGTERM)
    {
        if (sig)
            kill(child.pid, sig);
        vxtest::Result r;
        if (!child.wait(30s, r))
            return -100;
        return r.status;
    }
};

}  // namespace xwin
