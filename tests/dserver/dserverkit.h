// The installed program started as a display server on the test X
// server, under an instance name of its own, and the hand-made data a
// client puts into its buffer.
#pragma once

#include <gtest/gtest.h>  // before the X headers, which define None

#include "vxclient.h"
#include "vxtest.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <csignal>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace dskit {

using namespace std::chrono_literals;

inline std::string launcher() { return vxtest::install_dir() + "/bin/vostrelane"; }

// Request types and body offsets, as the protocol gives them.
enum : int16_t {
    PROCEDURE = 1, DTERM = 20, DOP = 21, DSTATUS = 22, DSETHC = 23, DGETHC = 24, DLOADCMAP = 25, DLOADHC = 26,
    TQLSTATUS = 40, GNEW = 50, GPOS = 51, GLOAD = 52, GSETPROP = 53, GGETPROP = 54, GDRAW = 55, GSTAT = 56,
    GSAVE = 57, GCURSOR = 58, GDATA = 59, GNAMEVAL = 60, DRESIZE = 61,
};

struct Server {
    std::string instance;
    // Made in place: a Child ends its program when it is destroyed.
    std::unique_ptr<vxtest::Child> process;
    vxtest::Child &child() { return *process; }
    bool running() const { return process && process->pid > 0 && kill(process->pid, 0) == 0; }
};

// The command line of the program with `args`, run in the directory
// `cwd` when one is given (where the snapshot writes its file).
inline std::vector<std::string> command(const std::vector<std::string> &args, const std::string &cwd = "")
{
    std::vector<std::string> argv;
    if (!cwd.empty())
        argv = {"/bin/sh", "-c", "cd \"$0\" && exec \"$@\"", cwd};
    argv.push_back(launcher());
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

// Starts the program with `args` (in `cwd` when given) and waits until
// its window is published.
inline std::unique_ptr<Server> start(const std::vector<std::string> &args, const std::string &tag,
                                     vxtest::Options o = {}, const std::string &cwd = "")
{
    auto s = std::make_unique<Server>();
    s->instance = "T" + tag + std::to_string(getpid());
    std::vector<std::string> argv = command(args, cwd);
    argv.push_back("-displayid");
    argv.push_back(s->instance);
    o.timeout = std::chrono::milliseconds(600000);
    // A server of the same instance ended before (by a signal, which leaves
    // its window's publication behind) must not be taken for this one.
    Display *dpy = XOpenDisplay(nullptr);
    if (dpy) {
        const Atom published = XInternAtom(dpy, (s->instance + "_VX_WINDOW_ID").c_str(), True);
        if (published != None)
            XDeleteProperty(dpy, DefaultRootWindow(dpy), published);
        XSync(dpy, False);
    }
    s->process.reset(new vxtest::Child(vxtest::start(argv, o)));
    bool up = dpy && vxtest::wait_for([&] { return vxclient::server_window(dpy, s->instance) != 0; }, 120s);
    if (dpy)
        XCloseDisplay(dpy);
    EXPECT_TRUE(up) << s->child().err();
    return s;
}

// Starts another server under the instance name of `first` and waits
// until it has published its window in place of the one published now.
inline std::unique_ptr<Server> start_beside(const Server &first, const std::vector<std::string> &args)
{
    auto s = std::make_unique<Server>();
    s->instance = first.instance;
    std::vector<std::string> argv = command(args);
    argv.push_back("-displayid");
    argv.push_back(s->instance);
    vxtest::Options o;
    o.timeout = std::chrono::milliseconds(600000);
    Display *dpy = XOpenDisplay(nullptr);
    const Window before = dpy ? vxclient::server_window(dpy, s->instance) : 0;
    s->process.reset(new vxtest::Child(vxtest::start(argv, o)));
    bool up = dpy && vxtest::wait_for(
                         [&] {
                             const Window w = vxclient::server_window(dpy, s->instance);
                             return w != 0 && w != before;
                         },
                         120s);
    if (dpy)
        XCloseDisplay(dpy);
    EXPECT_TRUE(up) << s->child().err();
    return s;
}

// The first viewable window at most three levels below `w` (a window
// manager's frame between) whose name begins with `title` and that is a
// transient of `owner`; 0 when none.
inline Window shown_named(Display *dpy, Window w, const std::string &title, Window owner, int depth = 0)
{
    XWindowAttributes a{};
    char *name = nullptr;
    if (XGetWindowAttributes(dpy, w, &a) && a.map_state == IsViewable && XFetchName(dpy, w, &name) && name) {
        const bool named = std::string(name).rfind(title, 0) == 0;
        XFree(name);
        Window over = 0;
        if (named && XGetTransientForHint(dpy, w, &over) && over == owner)
            return w;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    Window found = 0;
    if (depth < 3 && XQueryTree(dpy, w, &root, &parent, &children, &n))
        for (unsigned i = 0; i < n && !found; i++)
            found = shown_named(dpy, children[i], title, owner, depth + 1);
    if (children)
        XFree(children);
    return found;
}

// The server's error box on the screen: the message boxes' "Error" title,
// over the display window (other programs on the X server may show boxes
// of their own).
inline Window error_box(vxclient::Client &c)
{
    Display *dpy = c.dpy;
    XSync(dpy, False);
    XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window w = shown_named(dpy, DefaultRootWindow(dpy), "Error", c.server);
    XSync(dpy, False);
    XSetErrorHandler(before);
    return w;
}

// Closes a box as the window manager's close does.
inline void close_box(Display *dpy, Window box)
{
    XClientMessageEvent ev{};
    ev.type = ClientMessage;
    ev.window = box;
    ev.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
    ev.format = 32;
    ev.data.l[0] = static_cast<long>(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
    ev.data.l[1] = CurrentTime;
    XSendEvent(dpy, box, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
    XFlush(dpy);
}

// Waits, within `bound`, for `c`'s acknowledgement while closing every
// error box that comes meanwhile (the request's own, and those a redraw of
// a graph refused before raises again as a box goes): true with its status.
inline bool ack_closing_boxes(vxclient::Client &c, int *status, std::chrono::seconds bound)
{
    const auto end = std::chrono::steady_clock::now() + bound;
    int id = -1;
    while (std::chrono::steady_clock::now() < end) {
        if (c.wait_ack(&id, status, std::chrono::seconds(1)))
            return true;
        if (const Window box = error_box(c))
            close_box(c.dpy, box);
    }
    return false;
}

// Ends a server with SIGTERM and waits for it.
inline vxtest::Result stop(Server &s)
{
    vxtest::Result r;
    if (s.process && s.process->pid > 0) {
        kill(s.process->pid, SIGTERM);
        s.process->wait(120s, r);
    }
    return r;
}

// A Full result buffer of REAL columns named `names` made by hand: the
// descriptor table (64 bytes a column: type, width, precision, count,
// name at 12) with its terminator (type -1, the row alignment as its
// precision), then each row: per column a presence byte, padding to 8,
// the value.
inline std::vector<unsigned char> full_buffer(const std::vector<std::vector<double>> &rows,
                                              const std::vector<std::string> &names)
{
    std::vector<unsigned char> b(64 * (names.size() + 1), 0);
    auto desc = [&](size_t at, int16_t type, int16_t width, int16_t precision, const std::string &name) {
        memcpy(&b[at], &type, 2);
        memcpy(&b[at + 2], &width, 2);
        memcpy(&b[at + 4], &precision, 2);
        memcpy(&b[at + 12], name.data(), std::min<size_t>(name.size(), 50));
    };
    for (size_t i = 0; i < names.size(); i++)
        desc(64 * i, 3, 10, 2, names[i]);
    desc(64 * names.size(), -1, 0, 8, "");
    for (const auto &r : rows)
        for (size_t i = 0; i < names.size(); i++) {
            unsigned char cell[16] = {};
            cell[0] = 1;
            memcpy(cell + 8, &r[i], 8);
            b.insert(b.end(), cell, cell + 16);
        }
    return b;
}

// The same of two columns X and Y.
inline std::vector<unsigned char> full_buffer(const std::vector<std::pair<double, double>> &rows)
{
    std::vector<std::vector<double>> columns;
    for (const auto &r : rows)
        columns.push_back({r.first, r.second});
    return full_buffer(columns, {"X", "Y"});
}

}  // namespace dskit
