// A display-server client written from the protocol's description: plain
// Xlib for the client messages and System V shared memory for the request
// record, with none of the program's own headers.  The record is the first
// 2056 bytes of the shared buffer: a 16-bit type at 0, the body from 8;
// after each request the server leaves the graph state at 2024 (count),
// 2032 (selected id), 2040 (focussed id), 2048 (keeps) and the ids from
// 2056.  The acknowledgement is a client message "VX_ACK_MSG" in format
// 8: client id, status.
#pragma once

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>

namespace vxclient {

// Body offsets are counted from 8.
inline constexpr size_t BODY = 8;

// The server's window from the root window's property, or 0.
inline Window server_window(Display *dpy, const std::string &instance)
{
    const std::string name = instance.empty() ? "VX_WINDOW_ID" : instance + "_VX_WINDOW_ID";
    Atom a = XInternAtom(dpy, name.c_str(), True);
    if (a == None)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    Window w = 0;
    if (XGetWindowProperty(dpy, DefaultRootWindow(dpy), a, 0, 1, False, XA_WINDOW, &type, &format, &n, &after,
                           &data) == Success &&
        type == XA_WINDOW && n == 1)
        w = static_cast<Window>(reinterpret_cast<unsigned long *>(data)[0]);
    if (data)
        XFree(data);
    return w;
}

// Whether `w` is a running server's window: it carries the server's
// record under the name's property, its own window first.  Read with
// errors ignored, as the window may be gone.
inline bool server_running(Display *dpy, const std::string &instance, Window w)
{
    const std::string name = instance.empty() ? "VX_WINDOW_ID" : instance + "_VX_WINDOW_ID";
    Atom a = XInternAtom(dpy, name.c_str(), True);
    if (a == None || !w)
        return false;
    XSync(dpy, False);
    XErrorHandler before = XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
    Atom type = None;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    bool running = false;
    if (XGetWindowProperty(dpy, w, a, 0, 1, False, XA_WINDOW, &type, &format, &n, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && n == 1)
        running = static_cast<Window>(reinterpret_cast<unsigned long *>(data)[0]) == w;
    if (data)
        XFree(data);
    XSync(dpy, False);
    XSetErrorHandler(before);
    return running;
}

class Client {
public:
    Display *dpy = nullptr;
    Window window = 0, server = 0;
    unsigned char *shm = nullptr;  // the shared buffer (the record at its start)
    size_t size = 0;
    int shmid = -1, msqid = -1, cid = -1;
    long pid = 0;                  // the interpreter's, 0: shared segment only
    bool own_segment = false;

    // A client with a segment of its own of `bytes` (no interpreter).
    explicit Client(size_t bytes = 65536) : Client(nullptr)
    {
        shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        void *at = shmid >= 0 ? shmat(shmid, nullptr, 0) : reinterpret_cast<void *>(-1);
        if (at != reinterpret_cast<void *>(-1)) {
            shm = static_cast<unsigned char *>(at);
            size = bytes;
            memset(shm, 0, size);
        }
        own_segment = true;
    }
    // A client over an interpreter connection another part of the test
    // made: its process, queue, segment and the segment's address.
    Client(long interpreter, int queue, int segment, void *buffer, size_t bytes) : Client(nullptr)
    {
        pid = interpreter;
        msqid = queue;
        shmid = segment;
        shm = static_cast<unsigned char *>(buffer);
        size = bytes;
    }
    ~Client()
    {
        if (own_segment && shm) {
            shmdt(shm);
            shmctl(shmid, IPC_RMID, nullptr);
        }
        if (dpy) {
            XDestroyWindow(dpy, window);
            XCloseDisplay(dpy);
        }
    }
    Client(const Client &) = delete;
    Client &operator=(const Client &) = delete;

    bool ready() const { return dpy && shm; }
    // Ends as a client that crashes or is killed ends: no dterm, its
    // connection to the X server closed, which destroys its window.
    void vanish()
    {
        if (dpy)
            XCloseDisplay(dpy);
        dpy = nullptr;
    }

    // ---- the record ------------------------------------------------------------------
    void clear() { memset(shm, 0, 2056); }
    void type(int16_t t) { memcpy(shm, &t, 2); }
    void put32(size_t body_offset, int32_t v) { memcpy(shm + BODY + body_offset, &v, 4); }
    void put64(size_t body_offset, uint64_t v) { memcpy(shm + BODY + body_offset, &v, 8); }
    void putd(size_t body_offset, double v) { memcpy(shm + BODY + body_offset, &v, 8); }
    void putstr(size_t body_offset, const std::string &s) { memcpy(shm + BODY + body_offset, s.c_str(), s.size() + 1); }
    int16_t get16(size_t body_offset) const { return get<int16_t>(BODY + body_offset); }
    int32_t get32(size_t body_offset) const { return get<int32_t>(BODY + body_offset); }
    uint64_t get64(size_t body_offset) const { return get<uint64_t>(BODY + body_offset); }
    double getd(size_t body_offset) const { return get<double>(BODY + body_offset); }
    std::string gets(size_t body_offset) const { return reinterpret_cast<const char *>(shm + BODY + body_offset); }
    // The graph state.
    int32_t graphs() const { return get<int32_t>(2024); }
    uint64_t selected() const { return get<uint64_t>(2032); }
    uint64_t focussed() const { return get<uint64_t>(2040); }
    int32_t keeps() const { return get<int32_t>(2048); }
    uint64_t graph_id(int i) const { return get<uint64_t>(2056 + 8 * size_t(i)); }

    // ---- messages ---------------------------------------------------------------------
    // Connects; the acknowledgement's status, or -1 when none came.  A
    // window published that is gone (its server was killed) is passed
    // over: the servers still running under the name take the name back,
    // and the property is read again until it names a running one (at
    // most `bound`).
    int connect(const std::string &instance, int format = 32, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        while (!server_running(dpy, instance, server = server_window(dpy, instance))) {
            if (std::chrono::steady_clock::now() >= end)
                return -1;
            poll(nullptr, 0, 20);
        }
        XClientMessageEvent ev = message(atom("VX_CONNECT_MSG"), format);
        if (format == 32) {
            ev.data.l[0] = static_cast<long>(window);
            ev.data.l[1] = pid;
            ev.data.l[2] = msqid;
            ev.data.l[3] = shmid;
        }
        send(ev);
        // A connect in another format is not answered: nothing to wait for.
        int id = -1, status = -1;
        if (format != 32 || !wait_ack(&id, &status))
            return -1;
        cid = id;
        return status;
    }
    // Sends the record as it stands under client id `as` (default: ours).
    void notify(int as = -1, int format = 8)
    {
        XClientMessageEvent ev = message(atom("VX_NOTIFY_MSG"), format);
        ev.data.b[0] = static_cast<char>(as < 0 ? cid : as);
        send(ev);
    }
    // One request: its status, or -1 when no acknowledgement came within
    // the bound.
    int request(std::chrono::seconds bound = std::chrono::seconds(60))
    {
        notify();
        int id = -1, status = -1;
        if (!wait_ack(&id, &status, bound) || id != cid)
            return -1;
        return status;
    }
    // One request, sent again while the server answers 19 (busy: another
    // client's request is being handled), at most `tries` times.
    int request_until_served(int tries = 200)
    {
        int status = -1;
        for (int i = 0; i < tries; i++) {
            status = request();
            if (status != 19)
                return status;
            poll(nullptr, 0, 50);
        }
        return status;
    }
    // The next acknowledgement (bounded wait for the event).
    bool wait_ack(int *id, int *status, std::chrono::seconds bound = std::chrono::seconds(60))
    {
        const auto end = std::chrono::steady_clock::now() + bound;
        const Atom ack = atom("VX_ACK_MSG");
        for (;;) {
            XEvent e;
            while (XPending(dpy)) {
                XNextEvent(dpy, &e);
                if (e.type == ClientMessage && e.xclient.message_type == ack && e.xclient.format == 8) {
                    *id = static_cast<unsigned char>(e.xclient.data.b[0]);
                    *status = static_cast<unsigned char>(e.xclient.data.b[1]);
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return false;
            pollfd p{ConnectionNumber(dpy), POLLIN, 0};
            poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 1000)));
        }
    }
    Atom atom(const char *name) { return XInternAtom(dpy, name, False); }
    // Whether an acknowledgement has arrived: after a round trip, every
    // event the X server queued for us before is here.
    bool ack_waiting()
    {
        XSync(dpy, False);
        XEvent e;
        const Atom ack = atom("VX_ACK_MSG");
        while (XPending(dpy)) {
            XPeekEvent(dpy, &e);
            if (e.type == ClientMessage && e.xclient.message_type == ack)
                return true;
            XNextEvent(dpy, &e);
        }
        return false;
    }

private:
    explicit Client(std::nullptr_t)
    {
        dpy = XOpenDisplay(nullptr);
        if (dpy)
            window = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 10, 10, 0, 0, 0);
    }
    template <class T> T get(size_t at) const
    {
        T v{};
        memcpy(&v, shm + at, sizeof v);
        return v;
    }
    XClientMessageEvent message(Atom type, int format)
    {
        XClientMessageEvent ev{};
        ev.type = ClientMessage;
        ev.display = dpy;
        ev.window = server;
        ev.message_type = type;
        ev.format = format;
        return ev;
    }
    void send(XClientMessageEvent &ev)
    {
        XSendEvent(dpy, server, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
        XFlush(dpy);
    }
};

}  // namespace vxclient
