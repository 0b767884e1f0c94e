// The display-server protocol's X side: the atoms, the window property,
// the connections, the handler of client messages and the
// acknowledgements.

#include "prproto.h"

#include "dsvmsgs.h"
#include "prproto_int.h"
#include "qymgr.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

PrState pr;

namespace {

bool started = false;
Atom window_id_atom = 0, client_id_atom = 0, ack_atom = 0, connect_atom = 0, notify_atom = 0;
// Newest first.
std::vector<PrConnection> connections;
// Set while a request is handled.  A request runs with the query manager
// attached to its client's interpreter and segment, so no other request
// can run inside it: a notify that comes meanwhile (through the nested
// event loop of a drawing request or a replay) is answered at once with
// status 19, busy, and the client sends it again.  Nothing waits behind
// another client's request.
bool handling = false;
// The window this server published, and the value the property had
// before (another server of the same instance name), given back at the
// end when its window is still there.
Window published = 0, published_before = 0;

void say(const std::string &text)
{
    fputs(text.c_str(), stderr);
    fflush(stderr);
}

nl_catd catd() { return pr.resources ? pr.resources->catd : reinterpret_cast<nl_catd>(-1); }

PrConnection *find(int cid)
{
    for (PrConnection &c : connections)
        if (c.cid == cid)
            return &c;
    return nullptr;
}

// An acknowledgement to a window that is gone fails with BadWindow; it
// must not reach Xlib's default handler, which would end the program.
// Only the failure of that one request is taken; any other error goes to
// the handler there was.
int send_error = 0;
Window send_target = 0;
XErrorHandler previous_handler = nullptr;
int catch_send_error(Display *d, XErrorEvent *e)
{
    if (e->request_code == X_SendEvent && e->resourceid == send_target) {
        send_error = e->error_code;
        return 0;
    }
    return previous_handler ? previous_handler(d, e) : 0;
}

bool send_ack(Window window, int cid, int status)
{
    send_error = 0;
    send_target = window;
    previous_handler = XSetErrorHandler(catch_send_error);
    XClientMessageEvent ev{};
    ev.type = ClientMessage;
    ev.send_event = True;
    ev.display = pr.display;
    ev.window = window;
    ev.message_type = ack_atom;
    ev.format = 8;
    ev.data.b[0] = static_cast<char>(cid);
    ev.data.b[1] = static_cast<char>(status);
    XSendEvent(pr.display, window, False, NoEventMask, reinterpret_cast<XEvent *>(&ev));
    XSync(pr.display, False);
    XSetErrorHandler(previous_handler);
    previous_handler = nullptr;
    return send_error == 0;
}

// A window from a one-item XA_WINDOW property of the root window.
bool read_window_property(Atom property, Window *out)
{
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    int r = XGetWindowProperty(pr.display, DefaultRootWindow(pr.display), property, 0, 2, False, XA_WINDOW, &type,
                               &format, &items, &after, &data);
    bool ok = r == Success && type == XA_WINDOW && format == 32 && items == 1 && data;
    if (ok)
        *out = static_cast<Window>(reinterpret_cast<unsigned long *>(data)[0]);
    if (data)
        XFree(data);
    return ok;
}

// Whether a window exists: asking for its attributes fails with
// BadWindow for one that is gone, which must not reach Xlib's default
// handler.
int window_error = 0;
int catch_window_error(Display *, XErrorEvent *e)
{
    window_error = e->error_code;
    return 0;
}
bool window_exists(Window w)
{
    if (!w)
        return false;
    XSync(pr.display, False);
    window_error = 0;
    XErrorHandler previous = XSetErrorHandler(catch_window_error);
    XWindowAttributes a;
    const Status got = XGetWindowAttributes(pr.display, w, &a);
    XSync(pr.display, False);
    XSetErrorHandler(previous);
    return got != 0 && window_error == 0;
}

// Run mode 6: the client's window from the root window's "VX_CLIENT_ID".
bool read_client_window(Window *out) { return read_window_property(client_id_atom, out); }

void handle_connect(const XClientMessageEvent &ev)
{
    if (ev.format != 32) {
        say(vx_msgf(catd(), DSV_CONNECT_FORMAT));
        return;
    }
    std::vector<int> ids;
    for (const PrConnection &c : connections)
        ids.push_back(c.cid);
    const Window window = static_cast<Window>(ev.data.l[0]);
    const int cid = pr_next_client_id(ids);
    if (cid == 0) {
        say(vx_msgf(catd(), DSV_NO_FREE_CID));
        send_ack(window, 0, PR_NOT_POSSIBLE);
        return;
    }
    PrConnection c;
    c.cid = cid;
    c.window = window;
    c.pid = static_cast<pid_t>(ev.data.l[1]);
    c.msqid = static_cast<int>(ev.data.l[2]);
    c.shmid = static_cast<int>(ev.data.l[3]);
    int status = PR_OK;
    if (pr.run_mode == RUN_TSL_NOWIN && !read_client_window(&c.draw_window))
        status = PR_NOT_POSSIBLE;
    connections.insert(connections.begin(), c);
    if (!send_ack(window, cid, status)) {
        say(vx_msgf(catd(), DSV_CLIENT_GONE, cid));
        prproto_remove_connection(cid);
    }
}

void handle_notify(const XClientMessageEvent &ev)
{
    const int cid = static_cast<unsigned char>(ev.data.b[0]);
    PrConnection *c = find(cid);
    if (!c) {
        say(vx_msgf(catd(), DSV_UNKNOWN_CID));
        return;
    }
    // The connection may go while its request runs (request 20): work on
    // a copy.
    PrConnection conn = *c;
    vxmsg m{};
    bool acknowledged = false;
    handling = true;
    int status = prrequest_handle(conn, m, &acknowledged);
    handling = false;
    if (PrConnection *still = find(cid)) {
        still->named = conn.named;
        still->user = conn.user;
        still->database = conn.database;
    }
    if (!acknowledged && find(cid) && !prproto_acknowledge(cid, conn.window, status))
        return;
}

void answer_busy(const XClientMessageEvent &ev)
{
    const int cid = static_cast<unsigned char>(ev.data.b[0]);
    const PrConnection *c = find(cid);
    if (!c) {
        say(vx_msgf(catd(), DSV_UNKNOWN_CID));
        return;
    }
    // The request being handled may drop this connection on a failed
    // acknowledgement: work on the id and window alone.
    const Window window = c->window;
    prproto_acknowledge(cid, window, PR_BUSY);
}

void handle(const XClientMessageEvent &ev)
{
    if (ev.message_type == connect_atom) {
        handle_connect(ev);
    } else if (ev.message_type == notify_atom) {
        if (ev.format != 8) {
            say(vx_msgf(catd(), DSV_NOTIFY_FORMAT));
            return;
        }
        if (handling) {
            answer_busy(ev);
            return;
        }
        handle_notify(ev);
    }
}

void tsl_cb(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (!event || event->type != ClientMessage)
        return;
    handle(event->xclient);
}

// Withdraws the published window, but only while the property still
// names it: another server of the same instance name that published since
// keeps its publication.  The window published before this one comes
// back when it is still there (that server still runs).  The server is
// grabbed so that no other client changes the property in between.
void withdraw_window()
{
    XGrabServer(pr.display);
    Window now = 0;
    if (read_window_property(window_id_atom, &now) && now == published) {
        if (published_before && published_before != published && window_exists(published_before)) {
            unsigned long before = published_before;
            XChangeProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom, XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<unsigned char *>(&before), 1);
        } else {
            XDeleteProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom);
        }
    }
    XUngrabServer(pr.display);
}

}  // namespace

bool prproto_acknowledge(int cid, Window window, int status)
{
    if (send_ack(window, cid, status))
        return true;
    say(vx_msgf(catd(), DSV_CLIENT_GONE, cid));
    prproto_remove_connection(cid);
    return false;
}

void prproto_remove_connection(int cid)
{
    connections.erase(std::remove_if(connections.begin(), connections.end(),
                                     [cid](const PrConnection &c) { return c.cid == cid; }),
                      connections.end());
}

int prproto_connection_count() { return static_cast<int>(connections.size()); }

void prproto_pr_protocol_init(AppData *resources, Widget toplevel)
{
    pr.resources = resources;
    pr.toplevel = toplevel;
    pr.display = XtDisplay(toplevel);
    pr.run_mode = resources ? resources->runMode : 0;
    pr.graphics_server = pr.run_mode != RUN_INTERACTIVE;
    const char *instance = resources && resources->displayId && resources->displayId[0] ? resources->displayId : nullptr;
    const std::string name = instance ? std::string(instance) + "_VX_WINDOW_ID" : std::string("VX_WINDOW_ID");
    window_id_atom = XInternAtom(pr.display, name.c_str(), False);
    client_id_atom = XInternAtom(pr.display, "VX_CLIENT_ID", False);
    ack_atom = XInternAtom(pr.display, "VX_ACK_MSG", False);
    connect_atom = XInternAtom(pr.display, "VX_CONNECT_MSG", False);
    notify_atom = XInternAtom(pr.display, "VX_NOTIFY_MSG", False);
    XtAddEventHandler(toplevel, NoEventMask, True, tsl_cb, nullptr);
    published_before = 0;
    read_window_property(window_id_atom, &published_before);
    unsigned long window = XtWindow(toplevel);
    published = static_cast<Window>(window);
    XChangeProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&window), 1);
    XFlush(pr.display);
    started = true;
}

void prproto_pr_protocol_term()
{
    if (!started)
        return;
    started = false;
    // Acknowledging may drop a connection whose window is gone.
    std::vector<PrConnection> all = connections;
    for (const PrConnection &c : all)
        send_ack(c.window, c.cid, PR_TERMINATING);
    connections.clear();
    withdraw_window();
    // Synced, not only flushed: the program ends right after, and an X
    // server that meets the closed connection while writing to it drops
    // the requests it has not read yet, leaving the window published.
    XSync(pr.display, False);
}

void prproto_pr_notify_data_handled() { pr.data_handled = 1; }

void prproto_pr_set_run_mode(int mode) { pr.run_mode = mode; }
