// The road kit from outside; see fdroadout.h.

#include "fdroadout.h"

#include "vxtest_demo.h"
#include "vxtest_x.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>

using namespace std::chrono_literals;

namespace fdroad::outside {

std::string launcher() { return vxtest::install_dir() + "/bin/vostrelane"; }
// A window as decimal text, the form xdotool takes it in.
std::string id(Window w) { return std::to_string(w); }

namespace {
// Installed for the display in SetUp: windows found by walking the tree may go away before they
// are read.
int ignore_x_errors(Display *, XErrorEvent *) { return 0; }
}  // namespace

// A depth-first search from w, in the order XQueryTree gives the children. It returns the first
// viewable window whose class is Vostrelane, that has a WM_COMMAND when with_command is set, and
// whose name begins with the title when one is given.
Window find_window(Display *dpy, Window w, const char *title, bool with_command)
{
    XClassHint hint;
    if (XGetClassHint(dpy, w, &hint)) {
        bool match = std::string(hint.res_class) == "Vostrelane";
        XFree(hint.res_name);
        XFree(hint.res_class);
        if (match && with_command) {
            char **argv = nullptr;
            int argc = 0;
            match = XGetCommand(dpy, w, &argv, &argc) != 0;
            if (argv)
                XFreeStringList(argv);
        }
        char *name = nullptr;
        if (match && title) {
            // rfind at 0 is a prefix test: a window named "DOZ Query - DEMO" matches the title
            // "DOZ Query".
            match = XFetchName(dpy, w, &name) && name && std::string(name).rfind(title, 0) == 0;
            if (name)
                XFree(name);
        }
        XWindowAttributes a{};
        if (match && XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable)
            return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n && !found; i++)
            found = find_window(dpy, children[i], title, with_command);
        if (children)
            XFree(children);
    }
    return found;
}

std::vector<Window> mapped_children(Display *dpy, Window w)
{
    std::vector<Window> out;
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, w, &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a{};
            // Anything not unmapped counts, including windows that are mapped under an unmapped
            // ancestor.
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state != IsUnmapped)
                out.push_back(children[i]);
        }
        if (children)
            XFree(children);
    }
    return out;
}

// The first window, w itself before its mapped descendants, with exactly count mapped children; 0
// when there is none.
Window with_children(Display *dpy, Window w, size_t count)
{
    const std::vector<Window> kids = mapped_children(dpy, w);
    if (kids.size() == count)
        return w;
    for (Window k : kids)
        if (Window f = with_children(dpy, k, count))
            return f;
    return 0;
}

Window parent_of(Display *dpy, Window w)
{
    Window root, parent = 0, *children = nullptr;
    unsigned n = 0;
    // When the query fails, the parent stays 0.
    XQueryTree(dpy, w, &root, &parent, &children, &n);
    if (children)
        XFree(children);
    return parent;
}

Box box_of(Display *dpy, Window w)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    // The position is relative to the window's parent.
    return {w, a.x, a.y, a.width, a.height};
}

void sort_by_rows(std::vector<Box> &boxes)
{
    // Top to bottom, and left to right within a row of equal y.
    std::sort(boxes.begin(), boxes.end(),
              [](const Box &a, const Box &b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
}

Window text_line(Display *dpy, Window w, int low, int high, int wide)
{
    for (Window k : mapped_children(dpy, w)) {
        const Box b = box_of(dpy, k);
        if (b.height >= low && b.height <= high && b.width >= wide && mapped_children(dpy, k).empty())
            return k;
        if (Window f = text_line(dpy, k, low, high, wide))
            return f;
    }
    return 0;
}

// The offsets add up on the way down, so the boxes come out relative to w: a child at (10, 5)
// holding a leaf at (3, 4) gives (13, 9).
void leaves(Display *dpy, Window w, int ox, int oy, std::vector<Box> &out)
{
    for (Window k : mapped_children(dpy, w)) {
        Box b = box_of(dpy, k);
        b.x += ox;
        b.y += oy;
        if (mapped_children(dpy, k).empty())
            out.push_back(b);
        else
            leaves(dpy, k, b.x, b.y, out);
    }
}

Pixels picture(Display *dpy, Window w)
{
    XWindowAttributes a{};
    if (!XGetWindowAttributes(dpy, w, &a))
        return {};
    // Empty when the window cannot be read; otherwise three bytes for each pixel, taken from its
    // bits 16, 8 and 0.
    XImage *im = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    if (!im)
        return {};
    Pixels out;
    out.reserve(static_cast<size_t>(a.width) * a.height * 3);
    for (const unsigned long p : vxtest::image_pixels(im)) {
        out.push_back(static_cast<unsigned char>(p >> 16));
        out.push_back(static_cast<unsigned char>(p >> 8));
        out.push_back(static_cast<unsigned char>(p));
    }
    XDestroyImage(im);
    return out;
}

bool white_at(const Pixels &pic, int width, int x, int y)
{
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    // A point outside the picture reads as not white; all three channels must be at least 240.
    return i + 2 < pic.size() && pic[i] >= 240 && pic[i + 1] >= 240 && pic[i + 2] >= 240;
}

std::string primary(Display *dpy, Window field)
{
    // The selection is read only after the field owns PRIMARY.
    vxtest::wait_for([&] { return XGetSelectionOwner(dpy, XA_PRIMARY) == field; }, 10s);
    // A window of our own receives the conversion's property.
    const Window me = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 1, 1, 0, 0, 0);
    const Atom prop = XInternAtom(dpy, "VX_ROAD_PRIMARY", False);
    XConvertSelection(dpy, XA_PRIMARY, XA_STRING, prop, me, CurrentTime);
    XFlush(dpy);
    std::string out;
    bool done = false;
    vxtest::wait_for(
        [&] {
            XEvent ev;
            while (XCheckTypedWindowEvent(dpy, me, SelectionNotify, &ev)) {
                done = true;
                // A refused conversion leaves the text empty.
                if (ev.xselection.property == None)
                    return true;
                Atom type;
                int format;
                unsigned long n, left;
                unsigned char *data = nullptr;
                // Read with delete set, which removes the property from our window.
                if (XGetWindowProperty(dpy, me, prop, 0, 4096, True, AnyPropertyType, &type, &format, &n, &left,
                                       &data) == Success && data) {
                    out.assign(reinterpret_cast<char *>(data), n);
                    XFree(data);
                }
            }
            return done;
        },
        10s);
    XDestroyWindow(dpy, me);
    return out;
}

// Middle rows of the buttons in the columns x0 to x1. The background is the most frequent pixel
// there; a row counts when all its pixels in the span are one colour other than that background,
// and runs of such rows are paired. Runs starting at rows 10 and 30, for example, give 20; an
// unpaired last run is dropped.
std::vector<int> button_rows(Display *dpy, Window w, int x0, int x1)
{
    XWindowAttributes a{};
    XGetWindowAttributes(dpy, w, &a);
    XImage *im = XGetImage(dpy, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
    std::vector<int> out;
    if (!im)
        return out;
    std::map<unsigned long, int> count;
    for (int y = 0; y < a.height; y++)
        for (int x = x0; x < x1; x++)
            count[XGetPixel(im, x, y)]++;
    unsigned long bg = 0;
    int most = -1;
    for (auto &[p, n] : count)
        if (n > most)
            most = n, bg = p;
    std::vector<int> runs;  // first row of each run of shadow rows
    bool in = false;
    for (int y = 0; y < a.height; y++) {
        const unsigned long p = XGetPixel(im, x0, y);
        // A row whose first pixel is the background is never uniform.
        bool uniform = p != bg;
        for (int x = x0; x < x1 && uniform; x++)
            uniform = XGetPixel(im, x, y) == p;
        if (uniform && !in)
            runs.push_back(y);
        in = uniform;
    }
    XDestroyImage(im);
    for (size_t i = 0; i + 1 < runs.size(); i += 2)
        out.push_back((runs[i] + runs[i + 1]) / 2);
    return out;
}

namespace {

std::vector<std::vector<std::string>> rows_once(const std::string &statement, vxtest::Result &r)
{
    const std::string dir = vxtest::temp_dir("viewroad"), script = dir + "/q.doz";
    std::vector<std::vector<std::string>> rows;
    vxtest::write_file(script, "OPEN DEMO\n" + statement + "\n");
    const std::string server = vxtest::install_dir() + "/server";
    // Runs dozdemo as the user BRASK on a script that opens DEMO and holds the statement; each
    // non-empty output line is split into whitespace-separated words.
    r = vxtest::run({server + "/dozdemo", "-u", "BRASK", server, script});
    std::istringstream in(r.out);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::vector<std::string> row;
        for (std::string w; words >> w;)
            row.push_back(w);
        if (!row.empty())
            rows.push_back(row);
    }
    std::filesystem::remove_all(dir);
    return rows;
}

}  // namespace

std::vector<std::vector<std::string>> demo_rows(const std::string &statement, size_t at_least)
{
    std::vector<std::vector<std::string>> rows;
    vxtest::Result r;
    // Retried for up to 60 s until at least at_least rows come; r keeps the last run's status and
    // standard error for the message.
    vxtest::wait_for([&] { return (rows = rows_once(statement, r)).size() >= at_least; }, 60s);
    if (rows.size() < at_least)
        fprintf(stderr, "dozdemo gave %zu rows (status %d): %s\n", rows.size(), r.status, r.err.c_str());
    return rows;
}

// ---- the fixture ---------------------------------------------------------------------------

void Road::SetUp()
{
    XSetErrorHandler(ignore_x_errors);
    dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // The Xkb event base is kept in xkb_event, and bell notifications are selected below so that
    // bells can count them.
    ASSERT_TRUE(XkbQueryExtension(dpy, &opcode, &xkb_event, &error, &major, &minor));
    XkbSelectEvents(dpy, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
    XSync(dpy, False);
}

void Road::TearDown()
{
    // A user's run leaves nothing on standard error.
    if (child) {
        EXPECT_EQ(child->err(), "") << "lines on standard error";
    }
    child.reset();
    if (dpy)
        XCloseDisplay(dpy);
}

void Road::start(const std::string &name, const std::vector<std::string> &extra)
{
    vxtest::ensure_demo();
    vxtest::Options o;
    // A fixed user, the C locale and UTC, with the LC_ variables removed so that they cannot
    // override LANG.
    o.set_env["QYUSER"] = "BRASK";
    o.set_env["LANG"] = "C";
    o.set_env["TZ"] = "UTC";
    o.unset_env = {"LC_ALL", "LC_CTYPE", "LC_NUMERIC"};
    o.timeout = 300s;
    std::vector<std::string> argv = {launcher(), "-database", "DEMO", "-displayname", name};
    argv.insert(argv.end(), extra.begin(), extra.end());
    // Made in place: a copy's end would kill the program.
    child.reset(new vxtest::Child(vxtest::start(argv, o)));
    // The display window is the one titled with the name; the query window is found by its
    // WM_COMMAND.
    display = wait_window(name.c_str());
    ASSERT_NE(display, 0u) << err();
    query = wait_window(nullptr, true);
    ASSERT_NE(query, 0u) << err();
    // The windows are placed and sized so that positions and pictures are the same from run to
    // run.
    vxtest::run({xdotool, "windowmove", "--sync", id(query), "700", "600"});
    vxtest::run({xdotool, "windowmove", "--sync", id(display), "0", "0"});
    vxtest::run({xdotool, "windowsize", "--sync", id(display), "640", "480"});
    // The display window's settled picture before any query, for later comparisons.
    empty = settled(display, {});
}

void Road::stop()
{
    if (!child)
        return;
    // SIGTERM, then up to 30 s for the program to end.
    kill(child->pid, SIGTERM);
    vxtest::Result r;
    EXPECT_TRUE(child->wait(30s, r)) << err();
    child.reset();
    display = query = 0;
}

std::string Road::err() const
{
    if (!child)
        return {};
    // What a failed wait on the program needs told: its own words, the
    // windows it shows, where the keyboard goes and what it is doing.
    std::string out = child->err() + "\nshown:";
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n)) {
        for (unsigned i = 0; i < n; i++) {
            XWindowAttributes a{};
            char *name = nullptr;
            if (XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable &&
                XFetchName(dpy, children[i], &name) && name)
                out += " \"" + std::string(name) + "\"";
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
    }
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(dpy, &focus, &revert);
    return out + "\nfocus: " + id(focus) + "\nprocess: " + vxtest::process_state(child->pid);
}

int Road::bells()
{
    // After the round trip every event the X server queued for us is here; all of them are
    // drained, and only the Xkb bell notifications are counted.
    XSync(dpy, False);
    int n = 0;
    while (XPending(dpy)) {
        XEvent ev;
        XNextEvent(dpy, &ev);
        if (ev.type == xkb_event && reinterpret_cast<XkbAnyEvent *>(&ev)->xkb_type == XkbBellNotify)
            n++;
    }
    return n;
}

Window Road::wait_window(const char *title, bool with_command)
{
    Window w = 0;
    // Up to 60 s; 0 when no such window came.
    vxtest::wait_for([&] { return (w = find_window(dpy, DefaultRootWindow(dpy), title, with_command)) != 0; }, 60s);
    return w;
}

void Road::keys(Window w, const std::vector<std::string> &names)
{
    // The pointer is put inside the window before the focus is given to it, so that the keys go
    // there.
    vxtest::pointer_to(w, 5, 5);
    vxtest::run({xdotool, "windowfocus", "--sync", id(w)});
    // --clearmodifiers keeps any held modifiers out of the typed keys.
    std::vector<std::string> argv = {xdotool, "key", "--clearmodifiers"};
    argv.insert(argv.end(), names.begin(), names.end());
    vxtest::run(argv);
}

Window Road::open_by_keys(Window w, const std::vector<std::string> &names, const char *title)
{
    Window found = 0;
    // Up to three tries of the keys, each waiting 10 s for a window with the title.
    for (int attempt = 0; attempt < 3 && !found; attempt++) {
        keys(w, names);
        vxtest::wait_for([&] { return (found = find_window(dpy, DefaultRootWindow(dpy), title)) != 0; }, 10s);
    }
    return found;
}

void Road::click(Window w) { click_at(w, 6, 6); }

void Road::click_at(Window w, int x, int y)
{
    vxtest::pointer_to(w, x, y);
    vxtest::run({xdotool, "click", "1"});
}

void Road::retype(Window shell, Window field, const std::string &text)
{
    vxtest::run({xdotool, "windowfocus", "--sync", id(shell)});
    click(field);
    vxtest::run({xdotool, "key", "End"});
    // The field is emptied by 45 BackSpaces from its end before the new text is typed; empty text
    // leaves it empty.
    vxtest::run({xdotool, "key", "--repeat", "45", "BackSpace"});
    if (!text.empty())
        vxtest::run({xdotool, "type", text});
}

void Road::select_all(Window shell, Window field)
{
    vxtest::run({xdotool, "windowfocus", "--sync", id(shell)});
    click(field);
    vxtest::run({xdotool, "key", "Home"});
    // Home, then Shift and End, selects the field's line.
    vxtest::run({xdotool, "key", "shift+End"});
}

Pixels Road::settled(Window w, const Pixels &from)
{
    Pixels last;
    int same = 0;
    vxtest::wait_for(
        [&] {
            Pixels now = picture(dpy, w);
            // A picture still equal to from resets the count, so the wait is for a change and then
            // four equal reads in a row; the last one is returned, even when the 30 s run out.
            if (now == from) {
                same = 0;
                return false;
            }
            same = now == last ? same + 1 : 0;
            last = std::move(now);
            return same >= 3;
        },
        30s);
    return last;
}

bool Road::becomes(Window w, const Pixels &want)
{
    return vxtest::wait_for([&] { return picture(dpy, w) == want; }, 30s);
}

Pixels Road::run_query(const std::string &statement, const Pixels &before)
{
    // An empty picture when the statement could not be typed.
    return type_query(statement) ? settled(display, before) : Pixels{};
}

bool Road::type_query(const std::string &statement)
{
    // Ctrl-Q in the query window brings up the DOZ Query window.
    const Window doz = open_by_keys(query, {"ctrl+q"}, "DOZ Query");
    EXPECT_NE(doz, 0u) << err();
    // Out of the display window's way (it comes up over the window that
    // has the focus).
    if (doz)
        vxtest::run({xdotool, "windowmove", "--sync", id(doz), "660", "520"});
    const Window line = doz ? text_line(dpy, doz, 20, 40, 200) : 0;
    EXPECT_NE(line, 0u);
    if (!line)
        return false;
    // The statement line emptied (it may hold the last statement) and typed.
    vxtest::run({xdotool, "windowfocus", "--sync", id(doz)});
    click(line);
    vxtest::run({xdotool, "key", "End"});
    // 200 BackSpaces from the end of the line, then the statement, then Return to run it.
    vxtest::run({xdotool, "key", "--repeat", "200", "BackSpace"});
    vxtest::run({xdotool, "type", statement});
    vxtest::run({xdotool, "key", "Return"});
    return true;
}

}  // namespace fdroad::outside
