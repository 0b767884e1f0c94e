// The server's lifecycle and its connections: client ids, a client that
// leaves, one whose window is gone, one whose segment is gone, the end by
// SIGTERM (every client told 18, the window property withdrawn, the blob
// file removed) and by the last client's dterm (acknowledged, then exit 0),
// and servers under one instance name ended in turn.

#include "dserverkit.h"

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using vxclient::Client;

namespace {

// A client directory of the installed tree with a blob classes file, so
// that the program fixes its blob file's name.
std::string client_dir_with_blobclass()
{
    const std::string dir = vxtest::temp_dir("dserver-client");
    for (const fs::directory_entry &e : fs::directory_iterator(vxtest::install_dir()))
        if (e.path().filename() != "etc")
            fs::create_directory_symlink(e.path(), dir + "/" + e.path().filename().string());
    fs::create_directories(dir + "/etc");
    for (const fs::directory_entry &e : fs::directory_iterator(vxtest::install_dir() + "/etc"))
        if (e.path().filename() != "blobclass")
            fs::create_symlink(e.path(), dir + "/etc/" + e.path().filename().string());
    std::ofstream(dir + "/etc/blobclass") << "* * cat\n";
    return dir;
}

std::string blob_file_of(int pid) { return "/tmp/vxblob" + std::to_string(pid); }

TEST(DisplayServerLife, ConnectionsComeAndGoAndSigtermTellsEveryClient)
{
    vxtest::Options o;
    o.set_env["DOZ_CLIENT_DIR"] = client_dir_with_blobclass();
    auto server = dskit::start({"-tsl", "-nomap"}, "life", o);
    ASSERT_TRUE(server->running());
    Client a, b;
    ASSERT_EQ(a.connect(server->instance), 0);
    ASSERT_EQ(b.connect(server->instance), 0);
    EXPECT_EQ(a.cid, 1);
    EXPECT_EQ(b.cid, 2);
    // Under -nomap the window is not shown until the first raise pops it up.
    for (const auto &[op, unmapped] : {std::pair{-1, 1}, std::pair{5, 0}}) {
        a.clear();
        a.type(op < 0 ? dskit::DSTATUS : dskit::DOP);
        a.put32(0, op);
        ASSERT_EQ(a.request(), 0) << op;
        if (op < 0) {
            EXPECT_EQ(a.get32(12), unmapped);
        } else {
            a.clear();
            a.type(dskit::DSTATUS);
            ASSERT_EQ(a.request(), 0);
            EXPECT_EQ(a.get32(12), unmapped);
        }
    }
    // Client 1 leaves while 2 stays: acknowledged 0, the server goes on;
    // the next client gets 3.
    a.clear();
    a.type(dskit::DTERM);
    EXPECT_EQ(a.request(), 0);
    Client c;
    ASSERT_EQ(c.connect(server->instance), 0);
    EXPECT_EQ(c.cid, 3);
    // A request under the id that left is not answered.
    b.clear();
    b.type(dskit::DOP);
    a.notify();
    EXPECT_EQ(b.request(), 0);
    EXPECT_FALSE(a.ack_waiting());

    // A client whose window is gone: its acknowledgement cannot be sent,
    // and the connection is dropped instead of the server ending.
    {
        Client gone;
        ASSERT_EQ(gone.connect(server->instance), 0);
        XDestroyWindow(gone.dpy, gone.window);
        XSync(gone.dpy, False);
        gone.clear();
        gone.type(dskit::DOP);
        gone.notify();
        XSync(gone.dpy, False);
        gone.window = XCreateSimpleWindow(gone.dpy, DefaultRootWindow(gone.dpy), 0, 0, 1, 1, 0, 0, 0);
    }
    EXPECT_EQ(b.request(), 0);
    // A client whose segment was removed gets 10.
    {
        Client lost;
        ASSERT_EQ(lost.connect(server->instance), 0);
        shmdt(lost.shm);
        shmctl(lost.shmid, IPC_RMID, nullptr);
        lost.shm = nullptr;
        lost.own_segment = false;
        EXPECT_EQ(lost.request(), 10);
    }
    EXPECT_EQ(b.request(), 0);
    ASSERT_TRUE(server->running());
    EXPECT_NE(server->child().err().find("has no window any more"), std::string::npos) << server->child().err();

    // SIGTERM: every client hears 18, the property goes, the blob file too.
    const std::string blob = blob_file_of(server->child().pid);
    std::ofstream(blob) << "left over";
    vxtest::Result r = dskit::stop(*server);
    EXPECT_EQ(r.status, 0) << r.err;
    for (Client *k : {&b, &c}) {
        int id = -1, status = -1;
        ASSERT_TRUE(k->wait_ack(&id, &status));
        EXPECT_EQ(id, k->cid);
        EXPECT_EQ(status, 18);
    }
    // The server deletes the property just before it ends; the X server may
    // read that request after the acknowledgements reached us.
    EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(b.dpy, server->instance) == 0u; },
                                 std::chrono::seconds(30)));
    EXPECT_FALSE(fs::exists(blob));
}

// Every ending signal withdraws the published window before the program
// ends with status 0, in each server run mode (no client connected); a
// hang-up is ignored: the server stays and keeps its window published.
TEST(DisplayServerLife, EndingSignalsWithdrawThePublishedWindow)
{
    struct Case {
        int sig;
        std::vector<std::string> args;
    } cases[] = {
        {SIGTERM, {"-tslnowin"}},
        {SIGTERM, {"-tsledit", "-nomap"}},
        {SIGINT, {"-tslnomenu"}},
        {SIGQUIT, {"-tsl"}},
        {SIGHUP, {"-tslnomenu", "-nomap"}},
    };
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "signal " << k.sig << " to " << k.args.front());
        auto server = dskit::start(k.args, "sig" + std::to_string(k.sig));
        ASSERT_TRUE(server->running());
        const Window published = vxclient::server_window(dpy, server->instance);
        ASSERT_NE(published, 0u);
        kill(server->child().pid, k.sig);
        if (k.sig == SIGHUP) {
            // A request answered after the hang-up: it was taken and ignored.
            Client a;
            ASSERT_EQ(a.connect(server->instance), 0);
            a.clear();
            a.type(dskit::DSTATUS);
            EXPECT_EQ(a.request(), 0);
            EXPECT_TRUE(server->running());
            EXPECT_EQ(vxclient::server_window(dpy, server->instance), published);
        }
        vxtest::Result r = dskit::stop(*server);
        EXPECT_EQ(r.signal, 0) << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        // The property's removal may reach the X server after the end.
        EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(dpy, server->instance) == 0u; }, 30s))
            << "the window left published";
    }
    XCloseDisplay(dpy);
}

// The server ends with status 0 and takes its window property and its blob
// file with it: after the last client's dterm (acknowledged first) and
// when its window is closed (the client is told 18).
TEST(DisplayServerLife, TheLastDtermOrAClosedWindowEndsTheServer)
{
    vxtest::Options o;
    o.set_env["DOZ_CLIENT_DIR"] = client_dir_with_blobclass();
    for (const bool close_window : {false, true}) {
        SCOPED_TRACE(close_window ? "window closed" : "last dterm");
        auto server = dskit::start({"-tslnomenu"}, close_window ? "close" : "last", o);
        ASSERT_TRUE(server->running());
        const std::string blob = blob_file_of(server->child().pid);
        std::ofstream(blob) << "left over";
        Client a;
        ASSERT_EQ(a.connect(server->instance), 0);
        int id = -1, status = -1;
        if (close_window) {
            XClientMessageEvent ev{};
            ev.type = ClientMessage;
            ev.window = a.server;
            ev.message_type = a.atom("WM_PROTOCOLS");
            ev.format = 32;
            ev.data.l[0] = static_cast<long>(a.atom("WM_DELETE_WINDOW"));
            ev.data.l[1] = CurrentTime;
            XSendEvent(a.dpy, a.server, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
            XFlush(a.dpy);
            ASSERT_TRUE(a.wait_ack(&id, &status));
            EXPECT_EQ(status, 18);
        } else {
            a.clear();
            a.type(dskit::DTERM);
            EXPECT_EQ(a.request(), 0);
        }
        vxtest::Result r;
        ASSERT_TRUE(server->child().wait(120s, r));
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(vxclient::server_window(a.dpy, server->instance), 0u);
        EXPECT_FALSE(fs::exists(blob));
    }
}

// Three servers under one instance name, ended two at a time in each
// order, by SIGTERM (the server withdraws its window) or by SIGKILL (it
// withdraws nothing: the servers still running take the name back when
// its window is destroyed): after each end the newest server still
// running is the one published (within 10 s) and it serves a new client
// (its run mode tells which one answered); when the last ends, nothing is
// left published.
TEST(DisplayServerLife, OfThreeServersUnderOneNameTheNewestRunningIsFound)
{
    struct Case {
        const char *name;
        int ends[2];
        int sig;
    } cases[] = {
        {"the middle, then the newest", {1, 2}, SIGTERM},
        {"the newest, then the middle", {2, 1}, SIGTERM},
        {"the oldest, then the newest", {0, 2}, SIGTERM},
        {"the newest killed, then the middle", {2, 1}, SIGKILL},
        {"the middle killed, then the newest", {1, 2}, SIGKILL},
        {"the oldest killed, then the middle", {0, 1}, SIGKILL},
    };
    // The middle server runs under -tsledit (run mode 3), the others
    // under -tsl (2).
    const std::vector<std::string> args[3] = {{"-tsl", "-nomap"}, {"-tsledit", "-nomap"}, {"-tsl", "-nomap"}};
    const int modes[3] = {2, 3, 2};
    Display *dpy = XOpenDisplay(nullptr);
    ASSERT_NE(dpy, nullptr);
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<dskit::Server> servers[3];
        Window windows[3] = {};
        for (int i = 0; i < 3; i++) {
            servers[i] = i == 0 ? dskit::start(args[0], "three") : dskit::start_beside(*servers[0], args[i]);
            ASSERT_TRUE(servers[i]->running());
            windows[i] = vxclient::server_window(dpy, servers[0]->instance);
        }
        const std::string name = servers[0]->instance;
        bool running[3] = {true, true, true};
        for (const int end : k.ends) {
            SCOPED_TRACE(testing::Message() << "server " << end << " ended");
            vxtest::Result r;
            kill(servers[end]->child().pid, k.sig);
            ASSERT_TRUE(servers[end]->child().wait(120s, r));
            if (k.sig == SIGTERM) {
                EXPECT_EQ(r.status, 0) << r.err;
            }
            running[end] = false;
            int newest = 2;
            while (!running[newest])
                newest--;
            EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(dpy, name) == windows[newest]; }, 10s))
                << "published: " << vxclient::server_window(dpy, name) << ", newest running: " << windows[newest];
            Client c(4096);
            ASSERT_EQ(c.connect(name), 0);
            c.clear();
            c.type(dskit::DSTATUS);
            EXPECT_EQ(c.request(10s), 0);
            EXPECT_EQ(c.get32(0), modes[newest]);
        }
        for (int i = 0; i < 3; i++)
            if (running[i])
                dskit::stop(*servers[i]);
        EXPECT_TRUE(vxtest::wait_for([&] { return vxclient::server_window(dpy, name) == 0u; }, 10s));
    }
    XCloseDisplay(dpy);
}

}  // namespace
