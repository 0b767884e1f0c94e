// The installed program, as a display server whose boxes are shown
// (-tsledit), ended by SIGTERM or SIGINT while the box of a print whose
// conversion failed is up: the print's private conversion folder in
// $TMPDIR is gone (its PostScript is kept beside the file asked for, as
// the box says), though the program ends without unwinding.

#include "dserverkit.h"

#include <X11/Xutil.h>

#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

// The first viewable window at most three levels below `w` named `title`
// at its start and a transient of `owner`; 0 when none.
Window shown_named(Display *dpy, Window w, const std::string &title, Window owner, int depth = 0)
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

// The server's error box on the screen, over its display window.
Window error_box(Client &c)
{
    XSync(c.dpy, False);
    XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window w = shown_named(c.dpy, DefaultRootWindow(c.dpy), "Error", c.server);
    XSync(c.dpy, False);
    XSetErrorHandler(before);
    return w;
}

void rect(Client &c, size_t at, int x, int y, int w, int h)
{
    c.put32(at, x);
    c.put32(at + 4, y);
    c.put32(at + 8, w);
    c.put32(at + 12, h);
}

// Sends one request built by `fill`: its status.
int ask(Client &c, const std::function<void(Client &)> &fill)
{
    c.clear();
    fill(c);
    return c.request(60s);
}

// The names in `dir` that begin with `head`.
std::vector<std::string> named(const std::string &dir, const std::string &head)
{
    std::vector<std::string> out;
    for (const auto &e : fs::directory_iterator(dir))
        if (e.path().filename().string().rfind(head, 0) == 0)
            out.push_back(e.path().filename().string());
    return out;
}

TEST(PrintEnds, AFailedConversionsFolderGoesWhenTheProgramIsEndedUnderItsBox)
{
    const std::string dir = vxtest::temp_dir("dyprint-ends");
    const std::string filters = dir + "/filters", tmp = dir + "/tmp";
    vxtest::write_file(filters, "CONV : FAIL : echo 'no such page size' >&2; exit 3\n");
    chmod(filters.c_str(), 0644);
    fs::create_directories(tmp);
    chmod(tmp.c_str(), 0700);
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        vxtest::Options o;
        o.set_env["VX_FILTERS_FILE"] = filters;
        o.set_env["TMPDIR"] = tmp;
        auto server = dskit::start({"-tsledit", "-displayname", "dyprint-ends"}, "ends", o);
        ASSERT_TRUE(server->running());
        Client c(1 << 16), watch(4096);
        ASSERT_TRUE(c.ready());
        ASSERT_EQ(c.connect(server->instance), 0);
        ASSERT_EQ(watch.connect(server->instance), 0);
        uint64_t graph = 0;
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::GNEW); rect(k, 8, 10, 10, 200, 150); }), 0);
        graph = c.get64(0);
        const std::vector<unsigned char> data = dskit::full_buffer({{1, 10}, {2, 30}, {3, 20}});
        ASSERT_EQ(ask(c,
                      [&](Client &k) {
                          k.type(dskit::GDATA);
                          k.put64(0, graph);
                          k.put32(12, 3);
                          k.put32(16, static_cast<int32_t>(data.size()));
                          memcpy(k.shm + 4096, data.data(), data.size());
                      }),
                  0);
        const std::string out = dir + "/graph" + std::to_string(sig) + ".out";
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 3); k.put64(8, 6); }), 0);
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 4); k.put64(8, 1); }), 0);
        ASSERT_EQ(ask(c, [&](Client &k) { k.type(dskit::DSETHC); k.put32(0, 5); k.putstr(8, out); }), 0);
        // The print: its conversion fails, and its box holds the request.
        c.clear();
        c.type(dskit::DOP);
        c.put32(0, 4);
        c.notify();
        XSync(c.dpy, False);
        ASSERT_TRUE(vxtest::wait_for([&] { return error_box(watch) != 0; }, 120s)) << server->child().err();
        EXPECT_TRUE(fs::exists(out + ".tmp")) << "the PostScript kept beside the file asked for";
        ASSERT_EQ(kill(server->process->pid, sig), 0);
        vxtest::Result r;
        ASSERT_TRUE(server->process->wait(120s, r)) << "the program did not end";
        EXPECT_TRUE(named(tmp, "vostrelane-convert-").empty()) << named(tmp, "vostrelane-convert-").front();
        EXPECT_EQ(vxtest::read_file(out + ".tmp").rfind("%!PS-Adobe-3.0", 0), 0u);
        EXPECT_FALSE(fs::exists(out));
    }
}

}  // namespace
