// A graph's format on a user's road: the demo database's revenue of
// department 10, formatted away from its defaults in every group with its
// annotation objects, recorded in a procedure with its query and replayed
// by the installed program (-procedure, the demo database, user BRASK) on
// the test X server.  The graph the program made is saved as a format
// file by the program itself (its display-server request), read back here
// into a fresh graph and compared with the recorded one property by
// property and object by object, and written again byte for byte.

#include "goformat.h"  // first: gtest before the X headers

#include "dserverkit.h"
#include "qysched.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

using namespace gofmt;
using namespace std::chrono_literals;

// A file's text.
std::string slurp(const std::string &path)
{
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first line where two formats part, with its number; empty when they
// are the same.
std::string first_difference(const std::string &a, const std::string &b)
{
    if (a == b)
        return "";
    size_t at = 0;
    int line = 1;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        if (a[at++] == '\n')
            line++;
    const size_t from = a.rfind('\n', at ? at - 1 : 0);
    const size_t start = from == std::string::npos ? 0 : from + 1;
    return "line " + std::to_string(line) + ": \"" + a.substr(start, a.find('\n', start) - start) + "\" against \"" +
           b.substr(start, b.find('\n', start) - start) + "\"";
}

// The program's error box over its display window, when one is shown; 0
// when none.
Window error_box(Display *dpy, Window display_window)
{
    // Other programs on the display may destroy a window between the list
    // and its reading: such a window is no box of ours, not a fatal error.
    struct IgnoreXErrors {
        XErrorHandler previous = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        Display *dpy;
        ~IgnoreXErrors()
        {
            XSync(dpy, False);
            XSetErrorHandler(previous);
        }
    } ignore{.dpy = dpy};
    Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    if (!display_window || !XQueryTree(dpy, DefaultRootWindow(dpy), &root, &parent, &children, &n))
        return 0;
    Window box = 0;
    for (unsigned i = 0; i < n && !box; i++) {
        Window over = 0;
        XClassHint hint{};
        XWindowAttributes a{};
        if (!XGetTransientForHint(dpy, children[i], &over) || over != display_window ||
            !XGetClassHint(dpy, children[i], &hint))
            continue;
        if (std::string(hint.res_name ? hint.res_name : "") == "error_popup" &&
            XGetWindowAttributes(dpy, children[i], &a) && a.map_state == IsViewable)
            box = children[i];
        XFree(hint.res_name);
        XFree(hint.res_class);
    }
    XFree(children);
    return box;
}

// Return pressed in a box, which takes it as OK.
void press_return(Display *dpy, Window box)
{
    XKeyEvent k{};
    k.display = dpy;
    k.window = box;
    k.root = DefaultRootWindow(dpy);
    k.same_screen = True;
    k.keycode = XKeysymToKeycode(dpy, XK_Return);
    for (int type : {KeyPress, KeyRelease}) {
        k.type = type;
        XSendEvent(dpy, box, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, reinterpret_cast<XEvent *>(&k));
    }
    XFlush(dpy);
}

TEST_F(DemoFormats, ReplayedByTheProgramFromAProcedure)
{
    Graph a(dataset, dataset);
    dress(&a);
    const std::string format = written(&a);
    const char *query = "DISPLAY REVENUE, SDATE FROM SALES WHERE DEPTNO=10 SEQUENCE BY SDATE";
    std::string procedure;
    ASSERT_NO_FATAL_FAILURE(procedure = recorded_procedure(&a, query));
    ASSERT_NE(procedure.find(format), std::string::npos);

    // The procedure in BRASK's folder of the demo database, as the
    // procedure commands keep it.
    const std::string name = "FMTROAD" + std::to_string(getpid());
    const std::string procedures = vxtest::install_dir() + "/etc/procedures/DEMO.BRASK";
    std::filesystem::create_directories(procedures);
    const std::string file = procedures + "/" + name;
    std::ofstream(file) << procedure;
    const std::string dir = vxtest::temp_dir("gofile-road");
    // Both go whatever the outcome.
    struct Cleanup {
        std::string file, dir;
        ~Cleanup()
        {
            std::filesystem::remove(file);
            std::filesystem::remove_all(dir);
        }
    } cleanup{file, dir};

    vxtest::Options o;
    o.set_env["QYUSER"] = "BRASK";
    auto server = dskit::start({"-procedure", name, "-database", "DEMO", "-displayname", "format-road"}, "fmt", o);
    ASSERT_TRUE(server->running()) << server->child().err();
    // The client lends the program this test's interpreter connection for
    // its requests, as a display-server client does.
    const int cid = qymgr_qy_connection();
    pid_t pid = 0;
    int msqid = -1, shmid = -1;
    ASSERT_EQ(doz_get_server_details(cid, &pid, &msqid, &shmid), 0);
    vxclient::Client c(pid, msqid, shmid, doz_get_qbuffer(cid), static_cast<size_t>(doz_get_qbuffersize(cid)));
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(c.connect(server->instance), 0) << server->child().err();

    // The replay made the graph and kept the query's rows in it; until
    // then a request that does nothing tells how far it is.  The format's
    // limits draw with error boxes (crossed limits exchanged, an origin
    // outside them, an expression without data yet), which the program
    // shows until this client's first request turns its boxes off: a
    // replay that reaches its data first waits at each box for its OK,
    // given here as the user would.
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    const Window display_window = vxclient::server_window(dpy, server->instance);
    const bool replayed = vxtest::wait_for(
        [&] {
            c.clear();
            c.type(dskit::DOP);
            c.put32(0, 0);
            if (c.request() == 0 && c.graphs() == 1 && c.keeps() == 1)
                return true;
            if (const Window box = error_box(dpy, display_window))
                press_return(dpy, box);
            return false;
        },
        120s);
    XCloseDisplay(dpy);
    ASSERT_TRUE(replayed) << "graphs " << c.graphs() << ", keeps " << c.keeps() << "\n" << server->child().err();

    // Saved under the graph's own name, so that the name it takes stays.
    const std::string saved = dir + "/revenue";
    c.clear();
    c.type(dskit::GSAVE);
    c.put64(0, c.graph_id(0));
    c.putstr(8, saved);
    c.put32(264, 2);
    ASSERT_EQ(c.request(), 0) << server->child().err();

    const std::string back = slurp(saved);
    Graph b(dataset, dataset);
    std::string errors;
    int result = -1;
    errors = gokit::stderr_of([&] { result = read_into(&b, back); });
    ASSERT_EQ(result, 1) << back;
    EXPECT_EQ(errors, "");
    expect_same_properties(&a, &b);
    EXPECT_EQ(first_difference(back, format), "");
    EXPECT_EQ(first_difference(written(&b), format), "");

    dskit::stop(*server);
    // A replay without faults says nothing on standard error.
    EXPECT_EQ(server->child().err(), "");
}

}  // namespace
