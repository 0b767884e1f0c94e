// The display-server protocol's X side: the atoms, the window property,
// the connections, the handler of client messages and the
// acknowledgements.

#include "prproto.h"

#include "dlmess.h"
#include "dsvmsgs.h"
#include "dymain.h"
#include "prproto_int.h"
#include "qymgr.h"
#include "xtrap.h"

#include <X11/StringDefs.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

PrState pr;

namespace {

bool started = false;
Atom window_id_atom = 0, client_id_atom = 0, ack_atom = 0, connect_atom = 0, notify_atom = 0;
// Newest first.
std::vector<PrConnection> connections;
// The id of the connection whose request is handled: taken while it runs,
// even when the connection goes meanwhile.
int handling_cid = 0;
// That connection's window, and the message boxes shown when its request
// began: a box the request shows for it (-tsledit) waits for someone to
// read it, and while it does every other client is answered busy.  When
// the client is gone no one reads it: the boxes the request showed are
// taken down, and it shows no more.
Window handling_window = 0;
int handling_boxes = 0;
bool boxes_withdrawn = false;
// Set while a request is handled.  A request runs with the query manager
// attached to its client's interpreter and segment, so no other request
// can run inside it: a notify that comes meanwhile (through the nested
// event loop of a drawing request or a replay) is answered at once with
// status 19, busy, and the client sends it again.  Nothing waits behind
// another client's request.
bool handling = false;
// The window this server published (see publish_window).
Window published = 0;

// A request that waits for a click on the canvas (gcursor) waits only
// while someone can make one and someone waits for the answer: the wait
// ends when the canvas stops being shown (a client unmaps the display or
// its window manager's frame, the user iconifies it, it is moved off the
// screen), when the window of the client that asked is gone, and when
// another client asks to show or hide it (dop 5 or 6), whose request is
// then handled as soon as the waiting one is answered.  Each event of the
// shell's structure (unmapped, moved, reparented; a window manager's
// synthetic notice of a move of its frame) is followed by a look at the
// canvas; as what hides it may be a window that is not ours (a frame, a
// virtual root), whose changes reach us by no event, the canvas and the
// client's window are also looked at every POINT_WAIT_LOOK.
constexpr unsigned long POINT_WAIT_LOOK = 100;  // milliseconds
struct PointWait {
    bool active = false, ended = false;
    Widget canvas = nullptr;
    Window client = 0;
    XtIntervalId look = 0;
} point_wait;
// The show or hide request that ended a wait, handled after it.
std::optional<XClientMessageEvent> deferred;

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

// Requests about windows that are not ours (another server's, a client's)
// fail with BadWindow when the window went meanwhile: each is made under an
// XErrorTrap, so that the error never reaches Xlib's default handler, which
// would end the program.

// The windows of an XA_WINDOW property in format 32 (at most `most`), or
// none when the property is missing or of another kind.  `w` may be a
// window that is not ours: it is read under the trap.
std::vector<Window> read_windows(Window w, Atom property, long most)
{
    std::vector<Window> out;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char *data = nullptr;
    XErrorTrap trap(pr.display);
    const int r = XGetWindowProperty(pr.display, w, property, 0, most, False, XA_WINDOW, &type, &format, &items,
                                     &after, &data);
    const bool gone = trap.lost();
    if (!gone && r == Success && type == XA_WINDOW && format == 32 && data)
        for (unsigned long i = 0; i < items; i++)
            out.push_back(static_cast<Window>(reinterpret_cast<unsigned long *>(data)[i]));
    if (data && r == Success)
        XFree(data);
    return out;
}

// A window from a one-item XA_WINDOW property of the root window.
bool read_window_property(Atom property, Window *out)
{
    const std::vector<Window> got = read_windows(DefaultRootWindow(pr.display), property, 2);
    if (got.size() != 1)
        return false;
    *out = got[0];
    return true;
}

// Run mode 6: the client's window from the root window's "VX_CLIENT_ID".
bool read_client_window(Window *out) { return read_window_property(client_id_atom, out); }

// ---- the clients' windows --------------------------------------------------------------

// A client that ends without dterm (it crashed, it was killed) says
// nothing, and its window goes with it.  Its connection must go then too:
// an id held by a client that no longer exists would be refused to a new
// client for good once every id is taken, and a request of it that waits
// (gcursor) would hold every other client.  So the server asks to hear of
// the destruction of each client's window (StructureNotify, added to the
// events it already hears of there), and drops the connections of a
// window destroyed; the event comes before any message of a later client
// that the window's id may be given to.

// The events this program hears of on `w`, or -1 when the window is gone.
long own_event_mask(Window w)
{
    XWindowAttributes a{};
    XErrorTrap trap(pr.display);
    const Status got = XGetWindowAttributes(pr.display, w, &a);
    if (trap.lost() || got == 0)
        return -1;
    return a.your_event_mask;
}

// Asks to hear of the destruction of a client's window; false when it is
// gone.  `added`: whether the request added it to what was heard of.
bool watch_client_window(Window w, bool *added)
{
    *added = false;
    const long mask = own_event_mask(w);
    if (mask < 0)
        return false;
    if (mask & StructureNotifyMask)
        return true;
    XErrorTrap trap(pr.display);
    XSelectInput(pr.display, w, mask | StructureNotifyMask);
    if (trap.lost())
        return false;
    *added = true;
    return true;
}

void unwatch_client_window(Window w)
{
    const long mask = own_event_mask(w);
    if (mask < 0 || !(mask & StructureNotifyMask))
        return;
    XErrorTrap trap(pr.display);
    XSelectInput(pr.display, w, mask & ~StructureNotifyMask);
}

void end_point_wait();

// The clients of a window that is gone have ended: their connections go,
// their ids are free, and a wait for a click that one of them asked for
// ends.
void client_window_gone(Window w)
{
    if (!w)
        return;
    if (point_wait.active && point_wait.client == w)
        end_point_wait();
    if (handling && handling_window == w && !boxes_withdrawn) {
        boxes_withdrawn = true;
        dlmess_dialog_withdraw_boxes(handling_boxes);
    }
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->window == w) {
            say(vx_msgf(catd(), DSV_CLIENT_GONE, it->cid));
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
}

// Looks at every connection's window and drops those of windows gone (a
// destruction not heard of: the window went before it could be watched).
void drop_ended_connections()
{
    std::vector<Window> windows;
    for (const PrConnection &c : connections)
        if (std::find(windows.begin(), windows.end(), c.window) == windows.end())
            windows.push_back(c.window);
    for (Window w : windows)
        if (own_event_mask(w) < 0)
            client_window_gone(w);
}

// The client id for a new connection: ids held by clients whose window is
// gone are freed before any is refused.  0: every id is held by a client
// that still exists.
int free_client_id()
{
    auto taken = [] {
        std::vector<int> ids;
        for (const PrConnection &c : connections)
            ids.push_back(c.cid);
        // The request being handled keeps its id while it runs, even when
        // its connection went meanwhile: its answer goes out under it.
        if (handling && handling_cid)
            ids.push_back(handling_cid);
        return ids;
    };
    int cid = pr_next_client_id(taken());
    if (cid == 0) {
        drop_ended_connections();
        cid = pr_next_client_id(taken());
    }
    return cid;
}

// Whether `w` is a window whose end the server could never see: a root
// window (never destroyed) or one of this program's own (destroyed only
// with it).  A client has a window of its own, which goes when it ends.
bool unwatchable(Window w)
{
    for (int i = 0; i < ScreenCount(pr.display); i++)
        if (w == RootWindow(pr.display, i))
            return true;
    return w == published || XtWindowToWidget(pr.display, w) != nullptr;
}

void handle_connect(const XClientMessageEvent &ev)
{
    if (ev.format != 32) {
        say(vx_msgf(catd(), DSV_CONNECT_FORMAT));
        return;
    }
    const Window window = static_cast<Window>(ev.data.l[0]);
    // Its connection would hold a client id for good, and a request of it
    // that waits (gcursor, a box) every other client, after it ended.  Not
    // answered: an answer to that window goes to its maker (the X server
    // for a root window, this program for its own), not to the client.
    if (unwatchable(window)) {
        say(vx_msgf(catd(), DSV_WINDOW_UNWATCHABLE, static_cast<unsigned long>(window)));
        return;
    }
    const int cid = free_client_id();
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
    // A client whose window went before it was heard has ended already:
    // there is no one to answer.
    if (!watch_client_window(window, &c.watching)) {
        say(vx_msgf(catd(), DSV_CLIENT_GONE, cid));
        return;
    }
    int status = PR_OK;
    if (pr.run_mode == RUN_TSL_NOWIN && !read_client_window(&c.draw_window))
        status = PR_NOT_POSSIBLE;
    connections.insert(connections.begin(), c);
    prproto_acknowledge(cid, window, status);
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
    handling_cid = cid;
    handling_window = conn.window;
    handling_boxes = dlmess_dialog_boxes_open();
    int status = prrequest_handle(conn, m, &acknowledged);
    handling = false;
    handling_cid = 0;
    handling_window = 0;
    if (boxes_withdrawn) {
        boxes_withdrawn = false;
        dlmess_dialog_withdraw_boxes(-1);
    }
    // The client may have ended meanwhile (its window gone): no one to
    // answer.
    PrConnection *still = find(cid);
    if (still && still->window != conn.window)
        still = nullptr;
    if (!still)
        return;
    still->named = conn.named;
    still->user = conn.user;
    still->database = conn.database;
    if (!acknowledged)
        prproto_acknowledge(cid, conn.window, status);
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

void end_point_wait()
{
    if (!point_wait.active || point_wait.ended)
        return;
    point_wait.ended = true;
    dymain_dy_cancel_wait();
}

void shell_changed(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (event && (event->type == UnmapNotify || !prproto_canvas_shown(point_wait.canvas)))
        end_point_wait();
}

// The look at the canvas and the client's window while a wait lasts.  A
// wait that ended is told again at each look: the display's loop may not
// have begun to wait when it was first told.
void look_at_point_wait(XtPointer, XtIntervalId *)
{
    point_wait.look = 0;
    if (!point_wait.active)
        return;
    if (!point_wait.ended &&
        (!prproto_canvas_shown(point_wait.canvas) || (point_wait.client && own_event_mask(point_wait.client) < 0)))
        end_point_wait();
    else if (point_wait.ended)
        dymain_dy_cancel_wait();
    point_wait.look = XtAppAddTimeOut(XtWidgetToApplicationContext(pr.toplevel), POINT_WAIT_LOOK,
                                      look_at_point_wait, nullptr);
}

// Whether a notify that comes while a request is handled asks to show or
// hide the display: read from its client's buffer, as its handling would.
bool shows_or_hides(const XClientMessageEvent &ev)
{
    const PrConnection *c = find(static_cast<unsigned char>(ev.data.b[0]));
    vxmsg m{};
    if (!c || !prrequest_read_record(*c, m) || m.type != PR_DOP)
        return false;
    const int operation = pr_get_int(m, prbody::DOP_OPERATION);
    return operation == 5 || operation == 6;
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
            if (point_wait.active && !deferred && shows_or_hides(ev)) {
                deferred = ev;
                end_point_wait();
                return;
            }
            answer_busy(ev);
            return;
        }
        handle_notify(ev);
        while (deferred) {
            const XClientMessageEvent next = *deferred;
            deferred.reset();
            handle_notify(next);
        }
    }
}

void tsl_cb(Widget, XtPointer, XEvent *event, Boolean *)
{
    if (!event || event->type != ClientMessage)
        return;
    handle(event->xclient);
}

// Servers of one instance name: each publishes its window in the root
// window's property while it runs, and records on its own window, under
// the same property name, its window followed by the windows of the
// servers it replaced, newest first (a bounded list).  The record is what
// tells a running server of this name from a window that is gone or whose
// id was given to another program.
constexpr long RECORD_MOST = 32;

// The record on a server's window, its own window first; empty for a
// window that is gone or is no server's of this name.
std::vector<Window> server_record(Window w)
{
    if (!w)
        return {};
    std::vector<Window> r = read_windows(w, window_id_atom, RECORD_MOST);
    if (r.empty() || r[0] != w)
        return {};
    return r;
}

// Publishes this server's window and records on it the servers it
// replaces: the one the property names and those that one replaced.
void publish_window()
{
    XGrabServer(pr.display);
    std::vector<unsigned long> record{published};
    Window before = 0;
    if (read_window_property(window_id_atom, &before) && before != published)
        for (Window w : server_record(before))
            if (w != published && static_cast<long>(record.size()) < RECORD_MOST)
                record.push_back(w);
    XChangeProperty(pr.display, published, window_id_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(record.data()), static_cast<int>(record.size()));
    unsigned long window = published;
    XChangeProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<unsigned char *>(&window), 1);
    XUngrabServer(pr.display);
    XFlush(pr.display);
}

// Withdraws the published window, but only while the property still
// names it: another server of the same instance name that published since
// keeps its publication.  The newest of the servers this one replaced
// that still runs is published in its place.  This server's record goes
// first, so that no other server ending meanwhile publishes it again.
// The X server is grabbed so that no other client changes the property
// in between.
void withdraw_window()
{
    XGrabServer(pr.display);
    const std::vector<Window> record = server_record(published);
    XDeleteProperty(pr.display, published, window_id_atom);
    Window now = 0;
    if (read_window_property(window_id_atom, &now) && now == published) {
        Window running = 0;
        for (size_t i = 1; i < record.size() && !running; i++)
            if (record[i] != published && !server_record(record[i]).empty())
                running = record[i];
        if (running) {
            unsigned long w = running;
            XChangeProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom, XA_WINDOW, 32,
                            PropModeReplace, reinterpret_cast<unsigned char *>(&w), 1);
        } else {
            XDeleteProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom);
        }
    }
    XUngrabServer(pr.display);
}

// A server that ends by a signal it cannot catch (SIGKILL) leaves the
// root property naming its destroyed window, and withdraws nothing.  So
// every server of the name follows the publication: it keeps the record
// of the server published (that server and those it replaced, newest
// first) and watches that window; when the window is destroyed, or the
// property names a window that is gone or is deleted, the first server to
// see it publishes the newest server of that record still running, else
// itself.  The X server is grabbed meanwhile, so that the others find the
// name taken back and leave it.
std::vector<Window> followed;
Window watched = 0;
XtEventDispatchProc destroy_dispatcher = nullptr, property_dispatcher = nullptr;

void take_name_back()
{
    if (!started)
        return;
    XGrabServer(pr.display);
    Window now = 0;
    if (!read_window_property(window_id_atom, &now) || server_record(now).empty()) {
        Window newest = published;
        for (Window w : followed)
            if (w == published || !server_record(w).empty()) {
                newest = w;
                break;
            }
        unsigned long window = newest;
        XChangeProperty(pr.display, DefaultRootWindow(pr.display), window_id_atom, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<unsigned char *>(&window), 1);
    }
    XUngrabServer(pr.display);
    XFlush(pr.display);
}

// Watches `w` (0: none) for its destruction; false when it is gone.
bool watch(Window w)
{
    if (w == watched)
        return true;
    XErrorTrap trap(pr.display);
    if (watched)
        XSelectInput(pr.display, watched, NoEventMask);
    watched = w;
    if (w)
        XSelectInput(pr.display, w, StructureNotifyMask);
    XSync(pr.display, False);
    // A BadWindow of the old window's release says nothing of the new one:
    // ask again.
    if (!trap.lost() || !w)
        return true;
    XWindowAttributes a;
    return XGetWindowAttributes(pr.display, w, &a) != 0 && !trap.lost();
}

// The root property changed: the server it names is followed.
void follow_published()
{
    if (!started)
        return;
    Window now = 0;
    std::vector<Window> record;
    if (read_window_property(window_id_atom, &now))
        record = server_record(now);
    if (record.empty()) {
        take_name_back();
        return;
    }
    followed = record;
    if (!watch(now == published ? 0 : now))
        take_name_back();
}

Boolean dispatch_destroy(XEvent *e)
{
    if (started)
        client_window_gone(e->xdestroywindow.window);
    if (started && watched && e->xdestroywindow.window == watched) {
        watched = 0;
        take_name_back();
        return True;
    }
    return destroy_dispatcher(e);
}

Boolean dispatch_property(XEvent *e)
{
    if (started && e->xproperty.window == DefaultRootWindow(pr.display) && e->xproperty.atom == window_id_atom) {
        follow_published();
        return True;
    }
    return property_dispatcher(e);
}

void follow_the_name()
{
    // A second start in one process (or on a second display) finds its own
    // dispatchers in place: what they pass on stays the toolkit's.
    XtEventDispatchProc old = XtSetEventDispatcher(pr.display, DestroyNotify, dispatch_destroy);
    if (old != dispatch_destroy)
        destroy_dispatcher = old;
    old = XtSetEventDispatcher(pr.display, PropertyNotify, dispatch_property);
    if (old != dispatch_property)
        property_dispatcher = old;
    const Window root = DefaultRootWindow(pr.display);
    XWindowAttributes a{};
    XGetWindowAttributes(pr.display, root, &a);
    XSelectInput(pr.display, root, a.your_event_mask | PropertyChangeMask);
    followed = server_record(published);
}

}  // namespace

bool prproto_acknowledge(int cid, Window window, int status)
{
    if (send_ack(window, cid, status))
        return true;
    // Only the connection this answer was for: its id may have gone to
    // another client since.
    if (const PrConnection *c = find(cid); c && c->window == window) {
        say(vx_msgf(catd(), DSV_CLIENT_GONE, cid));
        prproto_remove_connection(cid);
    }
    return false;
}

void prproto_remove_connection(int cid)
{
    std::vector<Window> released;
    for (auto it = connections.begin(); it != connections.end();) {
        if (it->cid == cid) {
            if (it->watching)
                released.push_back(it->window);
            it = connections.erase(it);
        } else {
            ++it;
        }
    }
    // A window no other connection has is no longer watched.
    for (Window w : released)
        if (std::none_of(connections.begin(), connections.end(), [w](const PrConnection &c) { return c.window == w; }))
            unwatch_client_window(w);
}

int prproto_connection_count() { return static_cast<int>(connections.size()); }

bool prproto_window_viewable(Window w)
{
    if (!w || !pr.display)
        return false;
    XWindowAttributes a{};
    XErrorTrap trap(pr.display);
    const Status got = XGetWindowAttributes(pr.display, w, &a);
    return !trap.lost() && got != 0 && a.map_state == IsViewable;
}

bool prproto_canvas_shown(Widget canvas)
{
    if (!canvas || !XtIsRealized(canvas) || !prproto_window_viewable(XtWindow(canvas)))
        return false;
    // Viewable, yet wholly off the screen: no click reaches it either.
    Display *d = XtDisplay(canvas);
    Window child = 0;
    int x = 0, y = 0;
    Dimension w = 0, h = 0;
    XtVaGetValues(canvas, XtNwidth, &w, XtNheight, &h, nullptr);
    Screen *screen = XtScreen(canvas);
    XErrorTrap trap(d);
    const bool placed = XTranslateCoordinates(d, XtWindow(canvas), RootWindowOfScreen(screen), 0, 0, &x, &y, &child);
    if (trap.lost() || !placed)
        return false;
    return x < WidthOfScreen(screen) && y < HeightOfScreen(screen) && x + int(w) > 0 && y + int(h) > 0;
}

void prproto_begin_point_wait(Widget canvas, Window client)
{
    point_wait = {};
    point_wait.active = true;
    point_wait.canvas = canvas;
    point_wait.client = client;
    XtAddEventHandler(pr.toplevel, StructureNotifyMask, False, shell_changed, nullptr);
    point_wait.look = XtAppAddTimeOut(XtWidgetToApplicationContext(pr.toplevel), POINT_WAIT_LOOK,
                                      look_at_point_wait, nullptr);
}

bool prproto_end_point_wait()
{
    XtRemoveEventHandler(pr.toplevel, StructureNotifyMask, False, shell_changed, nullptr);
    if (point_wait.look)
        XtRemoveTimeOut(point_wait.look);
    const bool ended = point_wait.ended;
    point_wait = {};
    return ended;
}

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
    published = XtWindow(toplevel);
    publish_window();
    started = true;
    follow_the_name();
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
