// Display-server round trips: a client sends dop 0 (nothing to do) and
// waits for its acknowledgement, again and again.  Beside it, in the same
// run, the floor such a round trip stands on: two plain Xlib clients
// bouncing a client message (one to the other and back) plus the one
// shmat and shmdt the server makes of the client's segment per request.
//
//   bench_dserver [--trips N] [--out FILE]

#include "vxclient.h"

#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <signal.h>
#include <string>

namespace {

using clk = std::chrono::steady_clock;

double seconds_since(clk::time_point t) { return std::chrono::duration<double>(clk::now() - t).count(); }

// The ping-pong partner: answers every client message with one of its own.
void echo_loop(Window peer_window_target)
{
    // The child opens a connection of its own rather than using the parent's Display.
    Display *d = XOpenDisplay(nullptr);
    if (!d)
        _exit(1);
    Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    // Tell the parent our window through a root property.
    Atom where = XInternAtom(d, "BENCH_DSERVER_ECHO", False);
    // Xlib takes format-32 property data as an array of long, so the window id is widened before
    // it is stored.
    unsigned long v = w;
    XChangeProperty(d, DefaultRootWindow(d), where, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&v), 1);
    XFlush(d);
    for (;;) {
        XEvent e;
        XNextEvent(d, &e);
        // Other events that reach this window are read and dropped.
        if (e.type != ClientMessage)
            continue;
        // A first data byte of 'q' is the parent's signal to stop; the ping messages leave that
        // byte zero.
        if (e.xclient.data.b[0] == 'q')
            _exit(0);
        // The reply is the received message with its window changed to the parent's, so type and
        // data come back unchanged.
        XClientMessageEvent r = e.xclient;
        r.window = peer_window_target;
        XSendEvent(d, peer_window_target, False, NoEventMask, reinterpret_cast<XEvent *>(&r));
        XFlush(d);
    }
}

// Polls the root property up to 10000 times, 1 ms apart (about 10 s), and returns 0 if the echo
// never published its window. The property is read with delete set, so it is removed once taken.
Window wait_echo_window(Display *d)
{
    Atom where = XInternAtom(d, "BENCH_DSERVER_ECHO", False);
    for (int i = 0; i < 10000; i++) {
        Atom type;
        int format;
        unsigned long n, after;
        unsigned char *data = nullptr;
        Window w = 0;
        if (XGetWindowProperty(d, DefaultRootWindow(d), where, 0, 1, True, XA_WINDOW, &type, &format, &n, &after,
                               &data) == Success &&
            n == 1)
            w = static_cast<Window>(reinterpret_cast<unsigned long *>(data)[0]);
        if (data)
            XFree(data);
        if (w)
            return w;
        usleep(1000);
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    int trips = 2000;
    std::string out = std::string(VX_RESULTS_DIR) + "/dserver.txt";
    // Options are read as flag-value pairs: a lone trailing flag is ignored, and an unknown flag
    // is skipped together with its value.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--trips"))
            trips = atoi(argv[i + 1]);
        else if (!strcmp(argv[i], "--out"))
            out = argv[i + 1];
    }
    // Installs the build tree under bench-install so that the launcher run below exists at
    // install/bin.
    const std::string build = VX_BENCH_BUILD, install = build + "/bench-install";
    const std::string cmd = std::string(VX_CMAKE) + " --install " + build + " --prefix " + install + " >/dev/null";
    if (system(cmd.c_str()) != 0) {
        fprintf(stderr, "bench_dserver: cannot install into %s\n", install.c_str());
        return 1;
    }
    if (!getenv("DISPLAY")) {
        fprintf(stderr, "bench_dserver: needs an X server (DISPLAY)\n");
        return 1;
    }
    // The process id in the instance name keeps the server of one run apart from that of another.
    const std::string instance = "BENCH" + std::to_string(getpid());
    pid_t server = fork();
    if (server == 0) {
        const std::string launcher = install + "/bin/vostrelane";
        execl(launcher.c_str(), launcher.c_str(), "-tsl", "-nomap", "-displayid", instance.c_str(),
              static_cast<char *>(nullptr));
        // Reached only if execl fails; 127 is the shell's code for a command that cannot be run.
        _exit(127);
    }
    vxclient::Client c(1 << 16);
    if (!c.ready())
        return 1;
    // Waits up to 60000 × 1 ms (about a minute) for the server to show its window, and then tries
    // the connection either way.
    for (int i = 0; i < 60000 && !vxclient::server_window(c.dpy, instance); i++)
        usleep(1000);
    if (c.connect(instance) != 0) {
        fprintf(stderr, "bench_dserver: the server did not answer\n");
        kill(server, SIGTERM);
        return 1;
    }
    // One request of type 21, timed as the dop 0 round trip; true when request() returns 0.
    auto dop0 = [&] {
        c.clear();
        c.type(21);
        return c.request() == 0;
    };
    // Fifty untimed warm-up trips, whose failures are not checked.
    for (int i = 0; i < 50; i++)
        dop0();
    clk::time_point t0 = clk::now();
    for (int i = 0; i < trips; i++)
        if (!dop0()) {
            fprintf(stderr, "bench_dserver: a request failed\n");
            return 1;
        }
    // A mean over all trips, not a median: for example, 2000 trips in 0.06 s give 30 us each.
    const double dop_s = seconds_since(t0) / trips;

    // The floor: a client-message ping-pong plus one shmat and shmdt.
    Display *d = XOpenDisplay(nullptr);
    // The window the echo replies to, flushed before the fork so that it exists when the child
    // first sends to it.
    Window mine = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XFlush(d);
    pid_t echo = fork();
    if (echo == 0)
        echo_loop(mine);
    Window peer = wait_echo_window(d);
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.window = peer;
    m.message_type = XInternAtom(d, "BENCH_PING", False);
    m.format = 8;
    // The shmat and shmdt of the client's segment stand for the server's per-request attach. The
    // loop then blocks until a ClientMessage comes back, dropping any other event.
    auto ping = [&] {
        void *at = shmat(c.shmid, nullptr, 0);
        shmdt(at);
        XSendEvent(d, peer, False, NoEventMask, reinterpret_cast<XEvent *>(&m));
        XFlush(d);
        XEvent e;
        do
            XNextEvent(d, &e);
        while (e.type != ClientMessage);
    };
    for (int i = 0; i < 50; i++)
        ping();
    t0 = clk::now();
    for (int i = 0; i < trips; i++)
        ping();
    const double ping_s = seconds_since(t0) / trips;
    // The same message, with its first byte set to 'q', ends the echo child.
    m.data.b[0] = 'q';
    XSendEvent(d, peer, False, NoEventMask, reinterpret_cast<XEvent *>(&m));
    XFlush(d);
    waitpid(echo, nullptr, 0);

    c.clear();
    c.type(20);
    c.request();  // the last client leaves: the server ends
    int st = 0;
    // Blocks until the server process exits; its status is not looked at.
    waitpid(server, &st, 0);

    FILE *f = fopen(out.c_str(), "w");
    // Writes to stdout, and also to the file when it could be opened.
    for (FILE *o : {stdout, f}) {
        if (!o)
            continue;
        fprintf(o, "display-server round trips (dop 0, shared segment only, run mode 2), %d trips\n", trips);
        fprintf(o, "  dop 0 round trip:                      %8.1f us\n", dop_s * 1e6);
        fprintf(o, "  ping-pong of two Xlib clients + shmat/shmdt: %8.1f us\n", ping_s * 1e6);
        // Above 1 means dop 0 costs more than the floor: 30 us against 20 us gives 1.50.
        fprintf(o, "  ratio:                                 %8.2f (aim: within 2)\n", dop_s / ping_s);
    }
    if (f)
        fclose(f);
    return 0;
}
