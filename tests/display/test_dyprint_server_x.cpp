// The installed program as a display server printing for a client.  The
// table's print is answered as the graph's: 0 when written, 10 when the
// file cannot be (a name the system takes for a folder's, a folder not
// there), with its box under -tsledit, where boxes are shown.  Ended by SIGTERM or SIGINT while the box of a print
// whose conversion failed is up, the program leaves no private conversion
// folder in $TMPDIR (its PostScript is kept beside the file asked for, as
// the box says), though it ends without unwinding.

#include "dserverkit.h"

#include <X11/Xutil.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

// The server's error box on the screen, over its display window.
Window error_box(Client &c)
{
    XSync(c.dpy, False);
    XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    const Window w = dskit::shown_named(c.dpy, DefaultRootWindow(c.dpy), "Error", c.server);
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

// Keys typed into the window `w` as a user types them.
void type_keys(Window w, const std::string &keys)
{
    const std::string id = std::to_string(w);
    vxtest::run({vxtest::xdotool, "mousemove", "--window", id, "5", "5"});
    vxtest::run({vxtest::xdotool, "windowfocus", "--sync", id});
    vxtest::run({vxtest::xdotool, "key", "--clearmodifiers", keys});
}

// The window manager's close, sent to the box `w`.
void close_box(Display *dpy, Window w)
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

// The display's print into the table file `file` (the display showing
// the table): the answer, and whether a box was up meanwhile (closed,
// as the user would, for the answer to come).
int print_table(Client &c, Client &watch, const std::string &file, bool *boxed)
{
    *boxed = false;
    if (ask(c, [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 1); k.put64(8, 1); }) != 0 ||
        ask(c, [&](Client &k) { k.type(dskit::DSETHC); k.put32(0, 2); k.putstr(8, file); }) != 0)
        return -2;
    c.clear();
    c.type(dskit::DOP);
    c.put32(0, 4);
    c.notify();
    XSync(c.dpy, False);
    int id = -1, status = -1;
    Window box = 0;
    const bool answered = vxtest::wait_for(
        [&] {
            if (c.wait_ack(&id, &status, 0s))
                return true;
            if (!box && (box = error_box(watch)) != 0) {
                *boxed = true;
                close_box(watch.dpy, box);
            }
            return false;
        },
        120s);
    return answered && id == c.cid ? status : -1;
}

// Under -tsledit, where boxes are shown, the display turned to the table
// (Ctrl-T, as the user does): its print into a file is answered 0 when
// written, and 10 with its box when the file cannot be written, as the
// graph's print is; the user's file stays as it was.
TEST(PrintServer, ATableFileNotWrittenIsAFailureWithItsBox)
{
    const std::string dir = vxtest::temp_dir("dyprint-table");
    vxtest::write_file(dir + "/kept.txt", "older\n");
    auto server = dskit::start({"-tsledit", "-displayname", "dyprint-table"}, "table");
    ASSERT_TRUE(server->running());
    Client c(1 << 16), watch(4096);
    ASSERT_TRUE(c.ready());
    ASSERT_EQ(c.connect(server->instance), 0);
    ASSERT_EQ(watch.connect(server->instance), 0);
    // The table shown: a print then writes its file (the graph view's
    // print, of no graph, writes none).
    bool boxed = false;
    ASSERT_TRUE(vxtest::wait_for(
        [&] {
            type_keys(c.server, "ctrl+t");
            return print_table(c, watch, dir + "/t.txt", &boxed) == 0 && fs::exists(dir + "/t.txt");
        },
        60s))
        << server->child().err();
    EXPECT_FALSE(boxed);
    const struct {
        const char *what;
        std::string file;
    } cases[] = {
        {"a file with \"/\" after its name", dir + "/kept.txt/"},
        {"a new name with \"/\" after it", dir + "/new.txt/"},
        {"a folder not there", dir + "/no/such/t.txt"},
    };
    for (const auto &k : cases) {
        SCOPED_TRACE(k.what);
        EXPECT_EQ(print_table(c, watch, k.file, &boxed), 10);
        EXPECT_TRUE(boxed) << "no box";
    }
    EXPECT_EQ(vxtest::read_file(dir + "/kept.txt"), "older\n");
    EXPECT_FALSE(fs::exists(dir + "/new.txt"));
    EXPECT_FALSE(fs::exists(dir + "/no"));
    EXPECT_TRUE(server->running());
    dskit::stop(*server);
}

// A filters file of one conversion line and a private $TMPDIR, in a
// folder of the test's own; the program started with both.
struct FilterWorld {
    std::string dir, filters, tmp;
    FilterWorld(const char *name, const std::string &line) : dir(vxtest::temp_dir(name))
    {
        filters = dir + "/filters";
        tmp = dir + "/tmp";
        vxtest::write_file(filters, line);
        chmod(filters.c_str(), 0644);
        fs::create_directories(tmp);
        chmod(tmp.c_str(), 0700);
    }
    vxtest::Options options() const
    {
        vxtest::Options o;
        o.set_env["VX_FILTERS_FILE"] = filters;
        o.set_env["TMPDIR"] = tmp;
        return o;
    }
};

TEST(PrintServer, AFailedConversionsFolderGoesWhenTheProgramIsEndedUnderItsBox)
{
    const FilterWorld w("dyprint-ends", "CONV : FAIL : echo 'no such page size' >&2; exit 3\n");
    const std::string &dir = w.dir, &tmp = w.tmp;
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        vxtest::Options o = w.options();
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

// A signal that would end the program arrives while a print is being
// made (its conversion sends it to the program): the print is finished
// whole, nothing is left hidden beside the file asked for nor in
// $TMPDIR, and then SIGTERM ends the program by its exit steps; SIGINT
// during a conversion goes to the conversion's process group, and the
// program goes on.
TEST(PrintServer, AnEndingSignalDuringAPrintLeavesNothingBeside)
{
    const FilterWorld w("dyprint-signalled",
                        "CONV : SIGNALLED : kill -$VX_TEST_SIGNAL $PPID; cat \"$INFILE\" > \"$OUTFILE\"\n");
    const std::string &dir = w.dir, &tmp = w.tmp;
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(strsignal(sig));
        vxtest::Options o = w.options();
        o.set_env["VX_TEST_SIGNAL"] = sig == SIGTERM ? "TERM" : "INT";
        auto server = dskit::start({"-tsledit", "-displayname", "dyprint-signalled"}, "signalled", o);
        ASSERT_TRUE(server->running());
        Client c(1 << 16);
        ASSERT_TRUE(c.ready());
        ASSERT_EQ(c.connect(server->instance), 0);
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::GNEW); rect(k, 8, 10, 10, 200, 150); }), 0);
        const uint64_t graph = c.get64(0);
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
        vxtest::write_file(out, "older\n");
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 3); k.put64(8, 6); }), 0);
        ASSERT_EQ(ask(c, [](Client &k) { k.type(dskit::DSETHC); k.put32(0, 4); k.put64(8, 1); }), 0);
        ASSERT_EQ(ask(c, [&](Client &k) { k.type(dskit::DSETHC); k.put32(0, 5); k.putstr(8, out); }), 0);
        EXPECT_EQ(ask(c, [](Client &k) { k.type(dskit::DOP); k.put32(0, 4); }), 0) << server->child().err();
        if (sig == SIGTERM) {
            vxtest::Result r;
            ASSERT_TRUE(server->process->wait(120s, r)) << "the program did not end";
            EXPECT_EQ(r.signal, 0) << "ended by its own exit steps";
        } else {
            EXPECT_TRUE(server->running());
            dskit::stop(*server);
        }
        EXPECT_EQ(vxtest::read_file(out).rfind("%!PS-Adobe-3.0", 0), 0u) << "the print whole";
        EXPECT_TRUE(named(dir, ".vx").empty()) << named(dir, ".vx").front();
        EXPECT_TRUE(named(tmp, "").empty()) << named(tmp, "").front();
    }
}

}  // namespace
